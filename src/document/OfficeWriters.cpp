// Runs of writes made inside the office: a record's bookmarks, or several
// cells of one table, in one trip over the bridge instead of several an item.
#include "document/LibreOfficeHost.h"

#include "base/Error.h"
#include "document/LibreOfficeHostImpl.h"

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/theMasterScriptProviderFactory.hpp>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// The office's side of runs of writes: the very calls the host makes for one
// bookmark (SetBookmarkText, WriterEditing.cpp) or one table cell (SetTableCellText), made
// inside the office for every item of the run, so that a run costs one trip
// over the bridge instead of several an item. Their errors are caught here:
// uncaught, the office would show its own message box. Each returns -1 when
// all is written, else the index of the item that could not be (-2: the table
// is not there), what came before it written.
const char OfficeWritersSource[] = R"(Option Explicit

Function WriteMarks(oDoc As Object, aNames As Variant, aValues As Variant) As Long
    Dim i As Long, oMarks As Object, oMark As Object, oAnchor As Object
    Dim oText As Object, oCursor As Object, oFresh As Object
    Dim sNow As String, sValue As String
    i = 0
    On Error GoTo Failed
    oMarks = oDoc.getBookmarks()
    For i = 0 To UBound(aNames)
        If oMarks.hasByName(aNames(i)) Then
            oMark = oMarks.getByName(aNames(i))
            oAnchor = oMark.getAnchor()
            sNow = oAnchor.getString()
            sValue = aValues(i)
            If Len(sNow) <> Len(sValue) Or StrComp(sNow, sValue, 0) <> 0 Then
                If Len(sValue) > 0 And Len(sNow) > 0 Then
                    oAnchor.setString(sValue)
                Else
                    oText = oAnchor.getText()
                    oCursor = oText.createTextCursorByRange(oAnchor)
                    oCursor.setString(sValue)
                    oText.removeTextContent(oMark)
                    oFresh = oDoc.createInstance("com.sun.star.text.Bookmark")
                    oFresh.setName(aNames(i))
                    oText.insertTextContent(oCursor, oFresh, True)
                End If
            End If
        End If
    Next i
    WriteMarks = -1
    Exit Function
Failed:
    WriteMarks = i
End Function

Function WriteCells(oDoc As Object, nTable As Long, aRows As Variant, aColumns As Variant, aTexts As Variant) As Long
    Dim i As Long, nSeen As Long, oParts As Object, oPart As Object, oTable As Object, oCell As Object
    i = -2
    On Error GoTo Failed
    oParts = oDoc.getText().createEnumeration()
    nSeen = 0
    Do While oParts.hasMoreElements()
        oPart = oParts.nextElement()
        If oPart.supportsService("com.sun.star.text.TextTable") Then
            nSeen = nSeen + 1
            If nSeen = nTable Then
                oTable = oPart
                Exit Do
            End If
        End If
    Loop
    If IsNull(oTable) Then
        WriteCells = -2
        Exit Function
    End If
    For i = 0 To UBound(aRows)
        oCell = oTable.getCellByPosition(aColumns(i) - 1, aRows(i) - 1)
        oCell.setString(aTexts(i))
    Next i
    WriteCells = -1
    Exit Function
Failed:
    WriteCells = i
End Function
)";

const OUString WritersLibrary("ChengFengHost");
const OUString WritersModule("Writers");

// The writers in the office of context; empty where its Basic is not there.
LibreOfficeHost::Impl::OfficeWriters makeOfficeWriters(const Reference<css::uno::XComponentContext> &context)
{
    LibreOfficeHost::Impl::OfficeWriters writers;
    writers.context = context;
    try {
        const Reference<css::script::XLibraryContainer> libraries(
            context->getServiceManager()->createInstanceWithContext(
                OUString("com.sun.star.script.ApplicationScriptLibraryContainer"), context),
            UNO_QUERY_THROW);
        if (!libraries->hasByName(WritersLibrary))
            libraries->createLibrary(WritersLibrary);
        libraries->loadLibrary(WritersLibrary);
        const Reference<css::container::XNameContainer> library(libraries->getByName(WritersLibrary), UNO_QUERY_THROW);
        // Always this program's own text, whatever an earlier one left in the profile.
        const Any source {OUString::createFromAscii(OfficeWritersSource)};
        if (library->hasByName(WritersModule))
            library->replaceByName(WritersModule, source);
        else
            library->insertByName(WritersModule, source);
        const Reference<css::script::provider::XScriptProvider> provider(
            css::script::provider::theMasterScriptProviderFactory::get(context)->createScriptProvider(Any(OUString())),
            UNO_QUERY_THROW);
        const auto url = [](const char *function) {
            return OUString::createFromAscii("vnd.sun.star.script:ChengFengHost.Writers.") + OUString::createFromAscii(function)
                + OUString::createFromAscii("?language=Basic&location=application");
        };
        writers.marks = provider->getScript(url("WriteMarks"));
        writers.cells = provider->getScript(url("WriteCells"));
        // An office that keeps its Basic from running (a policy) fails here,
        // not in the middle of a document's writes: without a document the
        // writer only answers that the table is not there.
        Sequence<Any> probe(5);
        probe.getArray()[0] <<= Reference<css::uno::XInterface>();
        probe.getArray()[1] <<= sal_Int32(1);
        probe.getArray()[2] <<= Sequence<sal_Int32>();
        probe.getArray()[3] <<= Sequence<sal_Int32>();
        probe.getArray()[4] <<= Sequence<OUString>();
        Sequence<sal_Int16> outIndex;
        Sequence<Any> out;
        sal_Int32 answer = 0;
        if (!(writers.cells->invoke(probe, outIndex, out) >>= answer) || answer != -2)
            throw css::uno::RuntimeException();
    } catch (const css::uno::Exception &) {
        writers.marks.clear();
        writers.cells.clear();
    }
    return writers;
}

} // namespace

// The office's writers, made once for each office; null where it has none.
static const LibreOfficeHost::Impl::OfficeWriters *officeWriters(LibreOfficeHost::Impl &d, OfficeProcess *office,
                                                                  bool wanted)
{
    if (!wanted)
        return nullptr;
    Reference<css::uno::XComponentContext> context;
    try {
        context = office->context();
    } catch (const Error &) {
        return nullptr;
    }
    if (d.writers.context != context) {
        OfficeProcess::CallGuard guard(office);
        d.writers = makeOfficeWriters(context);
    }
    return d.writers.marks.is() && d.writers.cells.is() ? &d.writers : nullptr;
}

// The index a writer gave back (-1: all written).
static sal_Int32 runWriter(OfficeProcess *office, const QString &what,
                           const Reference<css::script::provider::XScript> &writer, const Sequence<Any> &arguments)
{
    return officeCall(office, what, [&] {
        Sequence<sal_Int16> outIndex;
        Sequence<Any> out;
        const Any result = writer->invoke(arguments, outIndex, out);
        sal_Int32 index = -1;
        if (!(result >>= index))
            throw Error(what);
        return index;
    });
}

bool LibreOfficeHost::writeMarksInOffice(const QList<std::pair<QString, QString>> &entries)
{
    const Impl::OfficeWriters *writers = officeWriters(*d, m_office, m_writesInOffice);
    if (!writers)
        return false;
    Sequence<OUString> names(sal_Int32(entries.size())), values(sal_Int32(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        names.getArray()[i] = ou(entries[i].first);
        values.getArray()[i] = ou(entries[i].second);
    }
    Sequence<Any> arguments(3);
    arguments.getArray()[0] <<= d->doc;
    arguments.getArray()[1] <<= names;
    arguments.getArray()[2] <<= values;
    const QString what = entries.size() == 1 ? QStringLiteral("无法写入书签 %1").arg(entries.front().first)
                                             : QStringLiteral("无法写入书签");
    const sal_Int32 failed = runWriter(m_office, what, writers->marks, arguments);
    if (failed >= 0)
        throw Error(QStringLiteral("无法写入书签 %1").arg(failed < entries.size() ? entries[failed].first : QString()));
    return true;
}

void LibreOfficeHost::SetTableCellTexts(int table, const QList<CellText> &cells)
{
    requireEditable();
    if (cells.isEmpty())
        return;
    const Impl::OfficeWriters *writers = officeWriters(*d, m_office, m_writesInOffice);
    qsizetype from = 0;
    if (writers) {
        Sequence<sal_Int32> rows(sal_Int32(cells.size())), columns(sal_Int32(cells.size()));
        Sequence<OUString> texts(sal_Int32(cells.size()));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            rows.getArray()[i] = cells[i].row;
            columns.getArray()[i] = cells[i].column;
            texts.getArray()[i] = ou(cells[i].text);
        }
        Sequence<Any> arguments(5);
        arguments.getArray()[0] <<= d->doc;
        arguments.getArray()[1] <<= sal_Int32(table);
        arguments.getArray()[2] <<= rows;
        arguments.getArray()[3] <<= columns;
        arguments.getArray()[4] <<= texts;
        const sal_Int32 failed = runWriter(m_office, QStringLiteral("无法写入表格"), writers->cells, arguments);
        if (failed == -1)
            return;
        // A cell the plain grid does not have (merged cells), or no such
        // table: from there on as one cell at a time, with its own answer.
        from = failed < 0 ? 0 : failed;
    }
    for (qsizetype i = from; i < cells.size(); ++i)
        SetTableCellText(table, cells[i].row, cells[i].column, cells[i].text);
}

void LibreOfficeHost::SetBookmarkTexts(const QList<std::pair<QString, QString>> &entries)
{
    requireDocument();
    if (entries.isEmpty())
        return;
    // Locked, each one says whether it may be written.
    if (m_locked || !writeMarksInOffice(entries))
        DocumentHost::SetBookmarkTexts(entries);
}

} // namespace cf

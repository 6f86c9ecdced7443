/*
 * Fills a word-processing form with texts and table rows through the UNO interface and exports it
 * as PDF. writeFormPdf makes sure the office is running, loads the form as a hidden template copy,
 * sets the bookmarked texts, lets fillRows extend the table, and then exports. The steps depend on
 * this order, as the export takes the document as it stands. Both kinds of place are found by
 * bookmark, and one that is absent is passed over. UNO exceptions are turned into Error before
 * they reach the caller.
 */
#include "records/VolumeForms.h"

#include "base/Error.h"
#include "document/OfficeProcess.h"
#include "document/RefusingHandler.h"
#include "document/UnoSupport.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFileInfo>
#include <QRegularExpression>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// The result is an empty reference when the bookmark is missing or is not text content, so callers
// test it with is().
Reference<css::text::XTextRange> anchorOf(const Reference<css::container::XNameAccess> &marks, const QString &name)
{
    if (!marks->hasByName(ou(name)))
        return {};
    Reference<css::text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY);
    return mark.is() ? mark->getAnchor() : Reference<css::text::XTextRange>();
}

// Lets a head spaced out for looks, such as "页 次", match the name 页次. Only the head is treated
// this way, so the names in FormFill::columns must contain no spaces themselves.
QString squeezed(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

void fillRows(const Reference<css::text::XTextRange> &at, const QStringList &names, const std::vector<QStringList> &rows)
{
    // Both properties are empty when the bookmark lies outside a table; the form is then left
    // without rows and no error is raised.
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(propsOf(at), "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(propsOf(at), "Cell");
    if (!table.is() || !cell.is())
        return;
    // "A2": the column's letters, then the row's number.
    const QString name = qs(getProp<OUString>(propsOf(cell), "CellName"));
    static const QRegularExpression cellName(QStringLiteral("^([A-Za-z]+)(\\d+)$"));
    const QRegularExpressionMatch m = cellName.match(name);
    // Cells made by splitting have names such as A1.1.2, which do not match, and the table is left
    // as it is.
    if (!m.hasMatch())
        return;
    // Cell names count rows from 1 and the table interface from 0, so A2 gives row 1. The column
    // letters play no part: rows are filled from the first column.
    const sal_Int32 row = m.captured(2).toInt() - 1;
    const sal_Int32 columns = table->getColumns()->getCount();
    // Which value each column takes: by the heads above, else in order.
    std::vector<int> take(static_cast<size_t>(columns));
    for (sal_Int32 c = 0; c < columns; ++c)
        take[size_t(c)] = c;
    if (row > 0) {
        setProp(propsOf(table), "RepeatHeadline", true);
        setProp(propsOf(table), "HeaderRowCount", row);
        const Reference<css::table::XCellRange> range(table, UNO_QUERY_THROW);
        // With the names 序号, 题名, 页次 and the heads 题名, 序号, 备注, this becomes 1, 0, -1: the first two
        // columns are swapped and the third stays blank. If no head matches, the plain order set
        // above is kept.
        std::vector<int> byHead(size_t(columns), -1);
        bool any = false;
        for (sal_Int32 c = 0; c < columns; ++c) {
            const Reference<css::text::XText> head(range->getCellByPosition(c, row - 1), UNO_QUERY);
            const int i = head.is() ? int(names.indexOf(squeezed(qs(head->getString())))) : -1;
            byHead[size_t(c)] = i;
            any |= i >= 0;
        }
        if (any)
            take = byHead;
    }
    // With no rows the form's own row stays as it was, though the repeating heads are already set.
    if (rows.empty())
        return;
    const sal_Int32 count = sal_Int32(rows.size());
    // The form's own row takes the first record, so one row fewer is inserted: three records at
    // row 1 add two rows at 2 and fill rows 1 to 3.
    if (count > 1)
        table->getRows()->insertByIndex(row + 1, count - 1);
    Sequence<Sequence<Any>> data(count);
    for (sal_Int32 r = 0; r < count; ++r) {
        Sequence<Any> cells(columns);
        // value() gives an empty string past the end, so a record with fewer values than the table
        // has columns is allowed.
        for (sal_Int32 c = 0; c < columns; ++c)
            cells.getArray()[c] <<= ou(take[size_t(c)] < 0 ? QString() : rows[size_t(r)].value(take[size_t(c)]));
        data.getArray()[r] = cells;
    }
    // setDataArray needs an array of exactly the range's size, which is why every column is
    // filled, unmatched ones with empty text.
    Reference<css::sheet::XCellRangeData>(
        Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)->getCellRangeByPosition(0, row, columns - 1, row + count - 1),
        UNO_QUERY_THROW)
        ->setDataArray(data);
}

} // namespace

void writeFormPdf(OfficeProcess *office, const QString &form, const FormFill &fill, const QString &pdf, bool pdfA)
{
    if (!QFileInfo(form).isFile())
        throw Error(QStringLiteral("找不到表格文件：%1").arg(form));
    if (!office)
        throw Error(OfficeProcess::notRunningMessage());
    // An office that is not ready is started here, and the call blocks for up to 60 seconds.
    if (!office->isReady()) {
        office->start();
        if (!office->waitUntilReady(60000))
            throw Error(office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : office->errorString());
    }
    const QString failed = QStringLiteral("无法填写表格 %1").arg(QFileInfo(form).fileName());
    // Declared outside the try block so that the handlers can ask it whether the time limit ended
    // the call.
    OfficeProcess::CallGuard guard(office);
    try {
        LoadedDocument loaded;
        auto *handler = new RefusingHandler;
        // UNO objects are reference counted; this reference keeps the handler alive for as long as
        // the load may use it.
        Reference<css::task::XInteractionHandler> keep(handler);
        // As a template: a copy of the form, which is never stored.
        loaded.doc = office->desktop()->loadComponentFromURL(
            fileUrl(QFileInfo(form).absoluteFilePath()), OUString("_blank"), 0,
            props({prop("Hidden", Any(true)), prop("AsTemplate", Any(true)),
                   prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                   prop("InteractionHandler", Any(keep))}));
        // The query also comes back empty when nothing was loaded, so both cases end in this
        // message.
        if (!Reference<css::text::XTextDocument>(loaded.doc, UNO_QUERY).is())
            throw Error(QStringLiteral("表格文件不是文字处理文档：%1").arg(form));
        Reference<css::container::XNameAccess> marks
            = Reference<css::text::XBookmarksSupplier>(loaded.doc, UNO_QUERY_THROW)->getBookmarks();
        for (auto it = fill.bookmarks.cbegin(); it != fill.bookmarks.cend(); ++it) {
            const Reference<css::text::XTextRange> at = anchorOf(marks, it.key());
            if (!at.is())
                continue;
            // Replaces the text the bookmark spans; at a bookmark that is a mere point the text is
            // inserted.
            at->getText()->createTextCursorByRange(at)->setString(ou(it.value()));
        }
        if (!fill.rowsAt.isEmpty())
            if (const Reference<css::text::XTextRange> at = anchorOf(marks, fill.rowsAt); at.is())
                fillRows(at, fill.columns, fill.rows);
        Sequence<css::beans::PropertyValue> filterData = props({prop("SelectPdfVersion", Any(sal_Int32(pdfA ? 2 : 0)))});
        Reference<css::frame::XStorable>(loaded.doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(pdf), props({prop("FilterName", Any(OUString("writer_pdf_Export"))),
                                              prop("FilterData", Any(filterData)), prop("Overwrite", Any(true))}));
    } catch (const css::lang::DisposedException &) {
        // A disposed connection means the office is gone, so its owner is told before the error is
        // thrown. This handler has to stand before the general one, which would catch the
        // exception too.
        office->connectionLost();
        throw Error(guard.timedOut() ? QStringLiteral("文字处理程序处理它的时间过长，已被结束")
                                     : QStringLiteral("文字处理程序意外退出"));
    } catch (const css::uno::Exception &) {
        if (guard.timedOut())
            throw Error(QStringLiteral("文字处理程序处理它的时间过长，已被结束"));
        throw Error(failed);
    }
}

} // namespace cf

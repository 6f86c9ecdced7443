#include "document/OutputHost.h"

#include "base/Error.h"
#include "base/WordCheck.h"
#include "document/OfficeProcess.h"
#include "document/RefusingHandler.h"
#include "document/UnoSupport.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <QFileInfo>
#include <QSet>
#include <QPrinterInfo>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// This host's words for an office that ended under the call.
const OfficeCallMessages OutputMessages {QStringLiteral("文字处理程序意外退出"),
                                         QStringLiteral("文字处理程序处理它的时间过长，已被结束")};

word::Verdict loadOnly(OfficeProcess *office, const QString &path, LoadedDocument &loaded);
word::Verdict loadChecked(OfficeProcess *office, const QString &path, LoadedDocument &loaded);

// Loads path for output; a file the office does not open as a text document throws.
void load(OfficeProcess *office, const QString &path, LoadedDocument &loaded)
{
    if (QFileInfo(path).size() == 0)
        throw Error(QStringLiteral("没有保存的文档"));
    const word::Verdict verdict = loadChecked(office, path, loaded);
    if (verdict != word::Verdict::Whole)
        throw Error(verdict == word::Verdict::Encrypted ? OutputHost::PasswordMessage : OutputHost::DamagedMessage);
}

word::Verdict loadChecked(OfficeProcess *office, const QString &path, LoadedDocument &loaded)
{
    // Only what the load itself raises means the file is at fault.
    try {
        return loadOnly(office, path, loaded);
    } catch (const css::lang::DisposedException &) {
        throw;
    } catch (const css::uno::Exception &) {
        if (!office->isAlive())
            throw;
        return word::Verdict::Damaged;
    }
}

word::Verdict loadOnly(OfficeProcess *office, const QString &path, LoadedDocument &loaded)
{
    auto *handler = new RefusingHandler;
    Reference<css::task::XInteractionHandler> keep(handler);
    loaded.doc = office->desktop()->loadComponentFromURL(
        fileUrl(path), OUString("_blank"), 0,
        props({prop("Hidden", Any(true)), prop("ReadOnly", Any(true)),
               // Documents come from project files and imports: never run their macros.
               prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
               prop("InteractionHandler", Any(keep))}));
    if (!loaded.doc.is())
        return handler->passwordAsked ? word::Verdict::Encrypted : word::Verdict::Damaged;
    if (!Reference<css::text::XTextDocument>(loaded.doc, UNO_QUERY).is())
        return word::Verdict::NotWord;
    // A file the office cannot read as a document it opens as plain text:
    // that is a damaged record, not one to print as a page of noise.
    OUString filter;
    for (const css::beans::PropertyValue &a : Reference<css::frame::XModel>(loaded.doc, UNO_QUERY_THROW)->getArgs())
        if (a.Name == "FilterName")
            a.Value >>= filter;
    if (filter.startsWith("Text"))
        return word::Verdict::NotWord;
    return word::Verdict::Whole;
}

void readBookmarkTexts(const LoadedDocument &loaded, QHash<QString, QString> &texts)
{
    const Reference<css::container::XNameAccess> marks
        = Reference<css::text::XBookmarksSupplier>(loaded.doc, UNO_QUERY_THROW)->getBookmarks();
    // One call for the names: most of those asked for are not there.
    QSet<QString> present;
    for (const OUString &name : marks->getElementNames())
        present.insert(qs(name));
    for (auto it = texts.begin(); it != texts.end();) {
        Reference<css::text::XTextContent> mark;
        if (present.contains(it.key()))
            mark.set(marks->getByName(ou(it.key())), UNO_QUERY);
        if (!mark.is()) {
            it = texts.erase(it);
            continue;
        }
        it.value() = qs(mark->getAnchor()->getString());
        ++it;
    }
}

} // namespace

OutputHost::OutputHost(OfficeProcess *office)
    : m_office(office)
{
}

word::Verdict OutputHost::inspect(const QString &path)
{
    word::Verdict verdict = word::Verdict::Damaged;
    officeCall(m_office, QStringLiteral("文字处理程序无法打开文档"), [&] {
        LoadedDocument loaded;
        // A user's file may be named relative to the current folder; the office takes URLs.
        verdict = loadChecked(m_office, QFileInfo(path).absoluteFilePath(), loaded);
    }, OutputMessages);
    return verdict;
}

void OutputHost::exportPdf(const QString &path, const QString &pdfPath, bool pdfA, QHash<QString, QString> *texts)
{
    officeCall(m_office, QStringLiteral("无法转换为 PDF"), [&] {
        LoadedDocument loaded;
        load(m_office, path, loaded);
        if (texts)
            readBookmarkTexts(loaded, *texts);
        Sequence<css::beans::PropertyValue> filterData
            = props({prop("SelectPdfVersion", Any(sal_Int32(pdfA ? 2 : 0)))});
        Reference<css::frame::XStorable>(loaded.doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(pdfPath), props({prop("FilterName", Any(OUString("writer_pdf_Export"))),
                                                  prop("FilterData", Any(filterData)),
                                                  prop("Overwrite", Any(true))}));
    }, OutputMessages);
}

int OutputHost::print(const QString &path, const PrintOptions &options)
{
    int pages = 0;
    officeCall(m_office, QStringLiteral("无法打印"), [&] {
        LoadedDocument loaded;
        load(m_office, path, loaded);
        Reference<css::view::XPrintable> printable(loaded.doc, UNO_QUERY_THROW);
        if (!options.printer.isEmpty()) {
            printable->setPrinter(props({prop("Name", Any(ou(options.printer)))}));
            // The office takes a name it does not know without a word and prints elsewhere.
            OUString taken;
            for (const css::beans::PropertyValue &p : printable->getPrinter())
                if (p.Name == "Name")
                    p.Value >>= taken;
            if (qs(taken) != options.printer)
                throw Error(QStringLiteral("文字处理程序找不到打印机“%1”").arg(options.printer));
        }
        Reference<css::frame::XController> controller
            = Reference<css::frame::XModel>(loaded.doc, UNO_QUERY_THROW)->getCurrentController();
        Reference<css::text::XTextViewCursorSupplier> cursors(controller, UNO_QUERY);
        if (cursors.is()) {
            Reference<css::text::XPageCursor> page(cursors->getViewCursor(), UNO_QUERY);
            if (page.is() && page->jumpToLastPage())
                pages = page->getPage();
        }
        std::vector<css::beans::PropertyValue> args {prop("Wait", Any(true)),
                                                      prop("CopyCount", Any(sal_Int16(std::max(1, options.copies)))),
                                                      prop("Collate", Any(options.collate))};
        if (!options.toFile.isEmpty())
            args.push_back(prop("FileName", Any(fileUrl(options.toFile))));
        printable->print(Sequence<css::beans::PropertyValue>(args.data(), sal_Int32(args.size())));
    }, OutputMessages);
    return pages;
}

QStringList OutputHost::systemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString OutputHost::systemDefaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

} // namespace cf

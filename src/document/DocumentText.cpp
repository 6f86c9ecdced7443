#include "document/DocumentText.h"

#include "base/Error.h"
#include "document/OfficeProcess.h"
#include "document/RefusingHandler.h"
#include "document/UnoSupport.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

QStringList documentText(OfficeProcess *office, const QString &path, const QString &scratchFolder)
{
    if (!office)
        throw Error(QStringLiteral("文字处理程序没有运行，无法读出文档的文字。"));
    const QString name = QFileInfo(path).fileName();
    const QString text = QDir(scratchFolder).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".text.txt"));
    OfficeProcess::CallGuard guard(office);
    try {
        auto *handler = new RefusingHandler;
        Reference<css::task::XInteractionHandler> keep(handler);
        Reference<css::lang::XComponent> doc = office->desktop()->loadComponentFromURL(
            fileUrl(QFileInfo(path).absoluteFilePath()), OUString("_blank"), 0,
            props({prop("Hidden", Any(true)), prop("ReadOnly", Any(true)),
                   prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                   prop("InteractionHandler", Any(keep))}));
        // What the office reads only as plain text is no record: its bytes would show as noise.
        OUString filter;
        if (doc.is())
            for (const css::beans::PropertyValue &a : Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)->getArgs())
                if (a.Name == "FilterName")
                    a.Value >>= filter;
        if (!doc.is() || !Reference<css::text::XTextDocument>(doc, UNO_QUERY).is() || filter.startsWith("Text")) {
            if (doc.is())
                Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
            throw Error(QStringLiteral("“%1”已损坏或不是文字处理文档，无法读出文字。").arg(name));
        }
        try {
            // The plain-text export writes table cells as paragraphs too.
            Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
                ->storeToURL(fileUrl(text), props({prop("FilterName", Any(OUString("Text (encoded)"))),
                                                  prop("FilterOptions", Any(OUString("UTF8,LF"))),
                                                  prop("Overwrite", Any(true))}));
        } catch (...) {
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
            throw;
        }
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    } catch (const css::lang::DisposedException &) {
        office->connectionLost();
        throw Error(QStringLiteral("文字处理程序意外退出，无法读出文档的文字。"));
    } catch (const css::uno::Exception &) {
        throw Error(QStringLiteral("文字处理程序无法读出“%1”的文字。").arg(name));
    }
    QFile f(text);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("文字处理程序无法读出“%1”的文字。").arg(name));
    QString all = QString::fromUtf8(f.readAll());
    f.close();
    QFile::remove(text);
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = all.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace cf

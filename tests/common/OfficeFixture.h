#pragma once

// One hidden office per test executable, with a temporary profile, shared by
// all test functions of that executable.
//
//   void initTestCase() { QVERIFY2(cf::test::office(), qPrintable(cf::test::officeFailure())); }
//   cf::LibreOfficeHost host(cf::test::office(), cf::LibreOfficeHost::Mode::Hidden);
//
// Test documents are written as flat ODT (fodt() below) and turned into Word
// files by the office itself (makeDocument), so no binary fixtures are kept.
#include "base/Error.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace cf::test {

namespace detail {
inline OfficeProcess *&officeSlot()
{
    static OfficeProcess *office = nullptr;
    return office;
}
inline QString &officeError()
{
    static QString error;
    return error;
}
inline QTemporaryDir &profileDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/cf-office-profile-XXXXXX"));
    return dir;
}
} // namespace detail

// The shared office, started on the first call and waited for (bounded).
// nullptr when it cannot start; officeFailure() then says why.
inline OfficeProcess *office(int waitMs = 120000)
{
    OfficeProcess *&slot = detail::officeSlot();
    if (!slot) {
        OfficeProcess::Options options;
        options.profileDir = detail::profileDir().path();
        options.headless = true;
        slot = new OfficeProcess(options);
        // Ended while the application object still exists.
        qAddPostRoutine([] {
            delete detail::officeSlot();
            detail::officeSlot() = nullptr;
        });
    }
    if (!slot->isReady() && !slot->waitUntilReady(waitMs)) {
        detail::officeError() = slot->errorString().isEmpty() ? QStringLiteral("office did not start in time")
                                                              : slot->errorString();
        return nullptr;
    }
    return slot;
}

inline QString officeFailure()
{
    return detail::officeError();
}

inline QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A flat ODT document whose office:text holds body.
inline QByteArray fodt(const QString &body)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
               " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
               "<office:body><office:text>%1</office:text></office:body></office:document>\n")
        .arg(body)
        .toUtf8();
}

// Paragraph helpers for fodt bodies.
inline QString para(const QString &inner)
{
    return QStringLiteral("<text:p>%1</text:p>").arg(inner);
}
inline QString bookmark(const QString &name, const QString &text)
{
    return QStringLiteral("<text:bookmark-start text:name=\"%1\"/>%2<text:bookmark-end text:name=\"%1\"/>")
        .arg(xmlEscaped(name), xmlEscaped(text));
}
inline QString collapsedBookmark(const QString &name)
{
    return QStringLiteral("<text:bookmark text:name=\"%1\"/>").arg(xmlEscaped(name));
}
// A table; cells[r][c] is the inner XML of a cell's paragraph.
inline QString table(const QString &name, const QList<QStringList> &cells)
{
    const int columns = cells.isEmpty() ? 1 : cells.first().size();
    QString xml = QStringLiteral("<table:table table:name=\"%1\"><table:table-column table:number-columns-repeated=\"%2\"/>")
                      .arg(name)
                      .arg(columns);
    for (const QStringList &row : cells) {
        xml += QStringLiteral("<table:table-row>");
        for (const QString &cell : row)
            xml += QStringLiteral("<table:table-cell office:value-type=\"string\">%1</table:table-cell>").arg(para(cell));
        xml += QStringLiteral("</table:table-row>");
    }
    return xml + QStringLiteral("</table:table>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes body as flat ODT next to target and lets the office store it in
// target's format (.doc: Word 97). Returns target. Throws cf::Error.
inline QString makeDocument(const QString &target, const QString &body)
{
    const QString source = target + QStringLiteral(".src.fodt");
    if (!writeFile(source, fodt(body)))
        throw Error(QStringLiteral("cannot write ") + source);
    OfficeProcess *o = office();
    if (!o)
        throw Error(QStringLiteral("no office: ") + officeFailure());
    o->convert(source, target);
    QFile::remove(source);
    return target;
}

// The office's save of source (any file it opens) as target in filter ("MS Word 97",
// "writer8", ...), with an opening password when given.
inline QString officeSaveAs(const QString &source, const QString &target, const char *filter,
                            const QString &password = QString())
{
    using namespace cf::uno;
    namespace css = ::com::sun::star;
    OfficeProcess *o = office();
    if (!o)
        throw Error(QStringLiteral("no office: ") + officeFailure());
    auto doc = o->desktop()->loadComponentFromURL(fileUrl(source), OUString("_blank"), 0,
                                                  props({prop("Hidden", css::uno::Any(true))}));
    auto args = props({prop("FilterName", css::uno::Any(OUString::createFromAscii(filter))),
                       prop("Overwrite", css::uno::Any(true))});
    if (!password.isEmpty()) {
        args.realloc(3);
        args.getArray()[2] = prop("Password", css::uno::Any(ou(password)));
    }
    css::uno::Reference<css::frame::XStorable>(doc, css::uno::UNO_QUERY_THROW)->storeToURL(fileUrl(target), args);
    css::uno::Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
    return target;
}

// body as a flat ODT, saved by the office as target in filter, locked when a password is given.
inline QString officeSaveBody(const QString &target, const QString &body, const char *filter,
                              const QString &password = QString())
{
    const QString source = target + QStringLiteral(".src.fodt");
    if (!writeFile(source, fodt(body)))
        throw Error(QStringLiteral("cannot write ") + source);
    officeSaveAs(source, target, filter, password);
    QFile::remove(source);
    return target;
}

// The flat ODF the shared office makes of a stored Word file's bytes, read
// through the files stored.doc and stored.fodt in folder.
inline QString storedFlatText(const QByteArray &bytes, const QString &folder)
{
    const QString doc = QDir(folder).filePath(QStringLiteral("stored.doc"));
    const QString flat = QDir(folder).filePath(QStringLiteral("stored.fodt"));
    writeFile(doc, bytes);
    QFile::remove(flat);
    office()->convert(doc, flat);
    return QString::fromUtf8(readFile(flat));
}

// Word 97 files are OLE compound files.
inline bool isWord97File(const QString &path)
{
    return readFile(path).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

} // namespace cf::test

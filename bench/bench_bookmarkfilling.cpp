// The pours on a record form in the hidden office: 20 information fields into
// a form that has 20 of their bookmarks, and into one that has none. Compared
// with the same writes without the screen-updating lock and with an existence
// check before every write. Prints medians in milliseconds and ratios.
#include "BenchCommon.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace cf;
using bench::median;

namespace {

constexpr int Fields = 20;
constexpr int Rounds = 15;

QByteArray form(bool withBookmarks)
{
    QString body;
    for (int i = 0; i < Fields; ++i) {
        body += QStringLiteral("<text:p>字段%1：").arg(i);
        if (withBookmarks)
            body += QStringLiteral("<text:bookmark-start text:name=\"字段%1\"/>原值<text:bookmark-end text:name=\"字段%1\"/>").arg(i);
        body += QStringLiteral("</text:p>");
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                           " office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                           "<office:body><office:text>")
            + body + QStringLiteral("</office:text></office:body></office:document>"))
        .toUtf8();
}

// Opens the form, times action only, closes without saving.
double timed(LibreOfficeHost &host, const QString &file, const std::function<void()> &action)
{
    std::vector<double> times;
    for (int r = 0; r < Rounds; ++r) {
        host.OpenDocument(file);
        QElapsedTimer t;
        t.start();
        action();
        times.push_back(t.nsecsElapsed() / 1e6);
        host.CloseDocument();
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    OfficeProcess office(bench::officeOptions(dir));
    if (!bench::startOffice(office))
        return 1;
    QStringList files;
    for (bool marks : {true, false}) {
        const QString source = dir.filePath(marks ? QStringLiteral("marks.fodt") : QStringLiteral("plain.fodt"));
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(form(marks));
        f.close();
        files << dir.filePath(marks ? QStringLiteral("marks.doc") : QStringLiteral("plain.doc"));
        office.convert(source, files.last());
    }
    QStringList entries;
    for (int i = 0; i < Fields; ++i)
        entries << QStringLiteral("字段%1=新的值%1").arg(i);

    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);
    std::printf("%d fields, median of %d rounds, ms\n", Fields, Rounds);
    for (int k = 0; k < 2; ++k) {
        const QString &file = files[k];
        const double pour = timed(host, file, [&] { PourAllInfo(host, entries, false); });
        const double unlocked = timed(host, file, [&] {
            for (const QString &e : entries)
                host.SetBookmarkText(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1), DocumentHost::ReplaceMode);
        });
        const double checked = timed(host, file, [&] {
            ScreenUpdatingOff off(host);
            for (const QString &e : entries) {
                const QString name = e.section(QLatin1Char('='), 0, 0);
                if (host.BookmarkExists(name))
                    host.SetBookmarkText(name, e.section(QLatin1Char('='), 1), DocumentHost::ReplaceMode);
            }
        });
        std::printf("%s\n  PourAllInfo            %7.2f\n  without screen lock    %7.2f  (%.2fx)\n"
                    "  check before each write %6.2f  (%.2fx)\n  per field              %7.3f\n",
                    k == 0 ? "form with the 20 bookmarks" : "form without any of them", pour, unlocked, unlocked / pour,
                    checked, checked / pour, pour / Fields);
    }
    return 0;
}

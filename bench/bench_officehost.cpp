// The document host's cost against the office's own: one form opened, 20
// bookmarks poured, stored and closed through LibreOfficeHost, next to the same
// load, 20 bookmark writes, store and close in plain UNO calls, run in turns;
// and one bookmark write.
// Run by hand: build/bin/bench_officehost [rounds]
#include "BenchCommon.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace cf;
using namespace cf::uno;

namespace {

constexpr int Bookmarks = 20;

QByteArray formXml()
{
    QString body;
    for (int i = 0; i < Bookmarks; ++i)
        body += QStringLiteral("<text:p>字段%1：<text:bookmark-start text:name=\"字段%1\"/>旧值"
                               "<text:bookmark-end text:name=\"字段%1\"/></text:p>")
                    .arg(i);
    body += QStringLiteral("<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"4\"/>");
    for (int r = 0; r < 8; ++r) {
        body += QStringLiteral("<table:table-row>");
        for (int c = 0; c < 4; ++c)
            body += QStringLiteral("<table:table-cell><text:p>格%1-%2</text:p></table:table-cell>").arg(r).arg(c);
        body += QStringLiteral("</table:table-row>");
    }
    body += QStringLiteral("</table:table>");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
               " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
               "<office:body><office:text>%1</office:text></office:body></office:document>\n")
        .arg(body)
        .toUtf8();
}

// Median of rounds runs, in milliseconds.
double median(int rounds, const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    OfficeProcess office(bench::officeOptions(dir));
    QElapsedTimer startClock;
    startClock.start();
    if (!bench::startOffice(office))
        return 1;
    const double startMs = startClock.elapsed();

    const QString source = dir.filePath(QStringLiteral("form.fodt"));
    const QString form = dir.filePath(QStringLiteral("form.doc"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly) || f.write(formXml()) < 0)
        return 1;
    f.close();
    office.convert(source, form);
    const QString work = dir.filePath(QStringLiteral("TempGc.tmp"));
    const auto fresh = [&] {
        QFile::remove(work);
        QFile::copy(form, work);
    };

    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);
    const auto hostCycle = [&] {
        host.OpenDocument(work);
        host.SetScreenUpdating(false);
        for (int i = 0; i < Bookmarks; ++i)
            host.SetBookmarkText(QStringLiteral("字段%1").arg(i), QStringLiteral("新值%1").arg(i),
                                 DocumentHost::ReplaceMode);
        host.SetScreenUpdating(true);
        host.SaveDocument();
        host.CloseDocument();
    };
    const auto bareCycle = [&] {
        css::uno::Reference<css::lang::XComponent> doc = office.desktop()->loadComponentFromURL(
            fileUrl(work), OUString("_blank"), 0,
            props({prop("Hidden", css::uno::Any(true)),
                   prop("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE))}));
        css::uno::Reference<css::container::XNameAccess> marks
            = css::uno::Reference<css::text::XBookmarksSupplier>(doc, css::uno::UNO_QUERY_THROW)->getBookmarks();
        for (int i = 0; i < Bookmarks; ++i) {
            css::uno::Reference<css::text::XTextContent> mark(marks->getByName(ou(QStringLiteral("字段%1").arg(i))),
                                                              css::uno::UNO_QUERY_THROW);
            mark->getAnchor()->setString(ou(QStringLiteral("新值%1").arg(i)));
        }
        css::uno::Reference<css::frame::XStorable>(doc, css::uno::UNO_QUERY_THROW)->store();
        css::uno::Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
    };

    // Warm both paths once before measuring.
    fresh();
    hostCycle();
    fresh();
    bareCycle();

    // In turns, so that a slower phase of the machine weighs on both alike.
    std::vector<double> hostRuns, bareRuns;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        fresh();
        t.start();
        hostCycle();
        hostRuns.push_back(t.nsecsElapsed() / 1e6);
        fresh();
        t.restart();
        bareCycle();
        bareRuns.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(hostRuns.begin(), hostRuns.end());
    std::sort(bareRuns.begin(), bareRuns.end());
    const double hostMs = hostRuns[hostRuns.size() / 2];
    const double bareMs = bareRuns[bareRuns.size() / 2];

    fresh();
    host.OpenDocument(work);
    const int writes = 200;
    const double writeMs = median(rounds, [&] {
        for (int i = 0; i < writes; ++i)
            host.SetBookmarkText(QStringLiteral("字段%1").arg(i % Bookmarks), QStringLiteral("值%1").arg(i),
                                 DocumentHost::ReplaceMode);
    }) / writes;
    const double missingMs = median(rounds, [&] {
        for (int i = 0; i < writes; ++i)
            host.SetBookmarkText(QStringLiteral("没有%1").arg(i), QStringLiteral("值"), DocumentHost::ReplaceMode);
    }) / writes;
    host.CloseDocument();

    // Where the host's cycle goes.
    double openMs = 0, pourMs = 0, storeMs = 0, closeMs = 0;
    for (int i = 0; i < rounds; ++i) {
        fresh();
        QElapsedTimer t;
        t.start();
        host.OpenDocument(work);
        openMs += t.nsecsElapsed() / 1e6;
        t.restart();
        host.SetScreenUpdating(false);
        for (int b = 0; b < Bookmarks; ++b)
            host.SetBookmarkText(QStringLiteral("字段%1").arg(b), QStringLiteral("新值%1").arg(b),
                                 DocumentHost::ReplaceMode);
        host.SetScreenUpdating(true);
        pourMs += t.nsecsElapsed() / 1e6;
        t.restart();
        host.SaveDocument();
        storeMs += t.nsecsElapsed() / 1e6;
        t.restart();
        host.CloseDocument();
        closeMs += t.nsecsElapsed() / 1e6;
    }

    // A template is shown locked: the host reopens it read-only.
    const double openCloseMs = median(rounds, [&] { host.OpenDocument(work); host.CloseDocument(); });
    const double openLockCloseMs = median(rounds, [&] {
        host.OpenDocument(work);
        host.ProtectDocument(1, 1, QStringLiteral("000"));
        host.CloseDocument();
    });

    QTextStream out(stdout);
    out << "host cycle parts (mean): open " << openMs / rounds << " ms, pour " << pourMs / rounds << " ms, store "
        << storeMs / rounds << " ms, close " << closeMs / rounds << " ms\n";
    out << "office start (new profile)\t" << startMs << " ms\n";
    out << "host: open, " << Bookmarks << " bookmarks, store, close\t" << hostMs << " ms (median of " << rounds
        << ")\n";
    out << "office alone: load, " << Bookmarks << " bookmark writes, store, close\t" << bareMs << " ms\n";
    out << "ratio host / office alone\t" << hostMs / bareMs << "\n";
    out << "one bookmark write\t" << writeMs << " ms\n";
    out << "one write to a missing bookmark\t" << missingMs << " ms\n";
    out << "open, close\t" << openCloseMs << " ms; open, lock, close\t" << openLockCloseMs << " ms\n";
    return 0;
}

// The store of an open record as the window makes it (Ctrl+S, the same store
// as leaving the record): the office saves the edited document, the save is
// checked whole, then the project file takes it. With history against the
// same store with history switched off, one of each in turn (the order
// turning each pair), on a real Word 97 record in an embedded office.
// Needs an X server:
//   tests/xvfb-run.sh build/bin/bench_windowstore [pairs]
#include "BenchCommon.h"
#include "BenchWindow.h"
#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cf;
using bench::cli;
using bench::median;

namespace {

std::pair<double, double> spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 10], v[v.size() * 9 / 10]};
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
try {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server: tests/xvfb-run.sh %s\n", argv[0]);
        return 1;
    }
    const int pairs = argc > 1 ? std::max(20, atoi(argv[1])) : 1000;
    constexpr int Round = 50;
    initResources();
    AppFolder::setPath(QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    WorkDir::setPath(dir.filePath(QStringLiteral("work/")));
    QDir().mkpath(WorkDir::path());

    const QString project = dir.filePath(QStringLiteral("样例工程.GZL"));
    cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
    const QString folder = cli({QStringLiteral("folder"), project, QStringLiteral("1"), QStringLiteral("质量控制")});
    const qint64 id = cli({QStringLiteral("import"), project, folder, QStringLiteral(CF_SAMPLE_DOC)}).toLongLong();

    OfficeProcess office(bench::embeddingOfficeOptions(dir));
    bench::startEmbeddingOffice(office);
    TFrmChild *window = bench::openProjectWindow(office, project);
    TreeNode *node = nullptr;
    for (TreeNode *n : window->session().projectModel().tree().displayOrder())
        if (n->id == QString::number(id))
            node = n;
    if (!node)
        throw Error(QStringLiteral("imported record %1 is not in the tree").arg(id));
    window->cycle().openProjectNode(node);
    DocumentHost *host = window->host();
    ProjectFile &file = window->session().project();

    const auto storeOnce = [&](bool keep) {
        host->InsertAfter(QStringLiteral("改"));
        QCoreApplication::processEvents();
        history::setKeeping(keep);
        QElapsedTimer t;
        t.start();
        window->cycle().saveRequested();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        history::setKeeping(true);
        return ms;
    };
    // The form filled in until the office saves about 100 KB of it, as a
    // record in use is: lines of text in its first cell.
    const QString line = QStringLiteral("钢筋原材料试验报告，合格，见附件。");
    for (int k = 0; k < 40 && file.documentBytes(id).size() < 100 * 1024; ++k) {
        host->InsertAfter(line.repeated(40) + QLatin1Char('\n'));
        window->cycle().saveRequested();
    }
    // Warm-up: the office's first saves of a document cost more.
    for (int i = 0; i < 5; ++i)
        storeOnce(i % 2);
    const size_t before = history::versions(file.connection(), id).size();
    std::vector<double> on, off, roundRatio;
    const double load0 = loadAverage();
    for (int done = 0; done < pairs; done += Round) {
        std::vector<double> a, b;
        for (int i = 0; i < std::min(Round, pairs - done); ++i) {
            if (i % 2) {
                b.push_back(storeOnce(true));
                a.push_back(storeOnce(false));
            } else {
                a.push_back(storeOnce(false));
                b.push_back(storeOnce(true));
            }
        }
        roundRatio.push_back(median(b) / median(a));
        on.insert(on.end(), b.begin(), b.end());
        off.insert(off.end(), a.begin(), a.end());
    }
    const size_t kept = history::versions(file.connection(), id).size() - before;
    const qint64 size = file.documentBytes(id).size();
    std::printf("window store of an open record (%lld bytes, Word 97), %d pairs in turns, load %.2f .. %.2f\n",
                size, pairs, load0, loadAverage());
    for (const auto &[name, v] : {std::pair {"history off", &off}, std::pair {"history on", &on}}) {
        const auto [lo, hi] = spread(*v);
        std::printf("  %-12s %8.3f ms  (p10 %.3f, p90 %.3f)\n", name, median(*v), lo, hi);
    }
    std::printf("  history adds %7.1f %%  (rounds of %d pairs: %.1f .. %.1f %%)\n", (median(on) / median(off) - 1) * 100,
                Round, (*std::min_element(roundRatio.begin(), roundRatio.end()) - 1) * 100,
                (*std::max_element(roundRatio.begin(), roundRatio.end()) - 1) * 100);
    std::printf("  versions kept by the stores with history: %zu of %zu\n", kept, on.size());
    delete window;
    TFrmChild::setHostFactory({});
    return kept == on.size() ? 0 : 1;
} catch (const Error &e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
}

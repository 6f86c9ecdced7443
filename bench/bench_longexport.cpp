// A long export (--each) of a project of many records, through ProjectOutput
// as the tool and the window call it, with the office each of them has:
//   cli     the tool's hidden office, renewable: renewed in place;
//   window  the window's office, not renewable: the run takes an office of its own;
//   kept    the window's office with renewal out of reach (what the window did
//           before its long runs had an office of their own).
// Measured: the time of every record and, after every block of 200, the
// memory of the bench's soffice.bin processes (RSS and PSS from /proc; the
// window's own office apart from the run's). Printed per block: ms/record,
// its ratio to the first block, the run's office MB, the window's office MB;
// at the end of a run, the first and last 200 records compared (mean, the
// median and the 10th–90th percentile of the records' times), the highest
// memory, the renewals and the load average before and after.
// Usage: bench_longexport [RECORDS] [cli|window|kept|pair] [RUNS]
//   (default 2000 window 1; pair: window and kept, interleaved, RUNS of each).
#include "BenchCommon.h"
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/OfficeProcess.h"
#include "document/RunOffice.h"
#include "project/ProjectSession.h"
#include "records/ProjectOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

using namespace cf;

namespace {

QString procText(qint64 pid, const char *what)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

qint64 parentOf(qint64 pid)
{
    const QString stat = procText(pid, "stat");
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

bool below(qint64 pid, qint64 ancestor)
{
    for (qint64 p = pid; p > 1; p = parentOf(p))
        if (p == ancestor)
            return true;
    return false;
}

// The soffice.bin processes below the bench.
std::vector<qint64> offices()
{
    std::vector<qint64> out;
    const qint64 self = getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 pid = entry.toLongLong();
        if (pid > 0 && procText(pid, "comm").trimmed() == QLatin1String("soffice.bin") && below(pid, self))
            out.push_back(pid);
    }
    return out;
}

// kB of a field ("VmRSS:" of status, "Pss:" of smaps_rollup) in MB.
double field(qint64 pid, const char *file, const QString &name)
{
    for (const QString &line : procText(pid, file).split(QLatin1Char('\n')))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(QLatin1Char(' ')).value(0).toDouble() / 1024.0;
    return 0;
}

struct Memory
{
    double rss = 0, pss = 0;
};

Memory memoryOf(const std::vector<qint64> &pids)
{
    Memory m;
    for (qint64 pid : pids) {
        m.rss += field(pid, "status", QStringLiteral("VmRSS:"));
        m.pss += field(pid, "smaps_rollup", QStringLiteral("Pss:"));
    }
    return m;
}

QString loadNow()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

double mean(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / double(v.size());
}

class Blocks : public OutputObserver
{
public:
    Blocks(qint64 windowOffice) : m_windowOffice(windowOffice) { m_clock.start(); }
    void finished(const OutputResult &r) override
    {
        if (!r.error.isEmpty())
            ++errors;
        const qint64 now = m_clock.nsecsElapsed();
        times.push_back(double(now - m_last) / 1e6);
        m_last = now;
        // Memory is looked at more often than printed: a renewed office is at
        // its largest just before it is renewed.
        if (times.size() % 10 != 0)
            return;
        std::vector<qint64> run, window;
        for (qint64 pid : offices())
            (below(pid, m_windowOffice) ? window : run).push_back(pid);
        const Memory ours = memoryOf(run), w = memoryOf(window);
        highestRss = std::max(highestRss, ours.rss);
        highestPss = std::max(highestPss, ours.pss);
        highestWindowRss = std::max(highestWindowRss, w.rss);
        // Its own time is left out of the records' times.
        m_last = m_clock.nsecsElapsed();
        m_blockNs += now - m_blockStart;
        m_blockStart = m_last;
        if (times.size() % 200 != 0)
            return;
        const double ms = double(m_blockNs) / 1e6 / 200;
        m_blockNs = 0;
        if (first == 0)
            first = ms;
        worst = std::max(worst, ms / first);
        std::printf("%6zu %10.1f %8.2f %8.0f %8.0f %8.0f %8.0f\n", times.size(), ms, ms / first, ours.rss, ours.pss, w.rss, w.pss);
        std::fflush(stdout);
    }
    std::vector<double> times;
    double first = 0, worst = 0, highestRss = 0, highestPss = 0, highestWindowRss = 0;
    int errors = 0;

private:
    qint64 m_windowOffice;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_blockStart = 0, m_blockNs = 0;
};

struct Summary
{
    double ratioMean = 0, ratioMedian = 0, highestRss = 0, highestWindowRss = 0;
};

Summary runOnce(ProjectSession &session, const QTemporaryDir &dir, const QString &mode, int index)
{
    // The window's office is the application's shared one: not renewable; the tool's is.
    OfficeProcess::Options options = bench::officeOptions(dir);
    options.profileDir += QLatin1Char('-') + mode;
    options.renewable = mode == QLatin1String("cli");
    RunOffice::setRenewEvery(mode == QLatin1String("kept") ? INT_MAX : 0);
    OfficeProcess office(options);
    if (!bench::startOffice(office))
        std::exit(1);
    const QString loadBefore = loadNow();
    std::printf("\n%s, run %d: %zu records, load %s\n%6s %10s %8s %8s %8s %8s %8s\n", qPrintable(mode), index,
                size_t(session.projectModel().tree().size()) - 1, qPrintable(loadBefore), "done", "ms/rec", "ratio",
                "run RSS", "run PSS", "win RSS", "win PSS");
    // In the cli mode the tool's office is the run's: it is counted as such.
    Blocks blocks(mode == QLatin1String("cli") ? -1 : office.processId());
    ProjectOutput output(session, &office);
    output.select({});
    const QString out = dir.filePath(QStringLiteral("out-%1-%2").arg(mode).arg(index));
    const OutputRun run = output.exportEach(out, false, blocks);
    QDir(out).removeRecursively();

    const size_t n = blocks.times.size(), k = std::min<size_t>(200, n);
    const std::vector<double> head(blocks.times.begin(), blocks.times.begin() + long(k));
    const std::vector<double> tail(blocks.times.end() - long(k), blocks.times.end());
    Summary s;
    s.ratioMean = mean(tail) / mean(head);
    s.ratioMedian = bench::median(tail) / bench::median(head);
    s.highestRss = blocks.highestRss;
    s.highestWindowRss = blocks.highestWindowRss;
    std::printf("first 200: mean %.1f, median %.1f (p10 %.1f, p90 %.1f) ms/record\n", mean(head), bench::median(head),
                percentile(head, 0.1), percentile(head, 0.9));
    std::printf("last 200:  mean %.1f, median %.1f (p10 %.1f, p90 %.1f) ms/record\n", mean(tail), bench::median(tail),
                percentile(tail, 0.1), percentile(tail, 0.9));
    std::printf("last/first: mean %.2f, median %.2f; slowest block %.2f x the first\n", s.ratioMean, s.ratioMedian,
                blocks.worst);
    std::printf("highest run office RSS %.0f MB (PSS %.0f MB), window office RSS %.0f MB; renewed %d times; %d failed of "
                "%zu; load %s -> %s\n",
                blocks.highestRss, blocks.highestPss, blocks.highestWindowRss, run.renewals, blocks.errors,
                run.results.size(), qPrintable(loadBefore), qPrintable(loadNow()));
    std::fflush(stdout);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int Records = argc > 1 ? std::max(200, std::atoi(argv[1])) : 2000;
    const QString mode = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("window");
    const int Runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    if (!QStringList({QStringLiteral("cli"), QStringLiteral("window"), QStringLiteral("kept"), QStringLiteral("pair")})
             .contains(mode)) {
        std::fprintf(stderr, "usage: bench_longexport [RECORDS] [cli|window|kept|pair] [RUNS]\n");
        return 2;
    }
    QTemporaryDir dir;
    bench::useFolders(QStringLiteral(CF_APP_DIR), dir);
    // The run's own office takes its profile from the configuration folder: the bench's, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

    // The seed, a root and the records, each a filled-in form of the sample library.
    const QString path = dir.filePath(QStringLiteral("p.GZL"));
    {
        ProjectFile pf;
        bench::seedProject(pf, path);
        const QString forms[] = {QStringLiteral("模板库/分项工程质量验收表.doc"), QStringLiteral("模板库/分部工程验收记录.doc"),
                                 QStringLiteral("模板库/子分部工程验收记录.doc")};
        for (int k = 0; k < Records; ++k) {
            NodeRow doc;
            doc.pid = QStringLiteral("1");
            doc.sid = QStringLiteral("2");
            doc.name = QStringLiteral("记录%1").arg(k + 1);
            pf.insertDocument(k + 2, k + 1, doc, AppFolder::file(forms[k % 3]));
        }
        pf.connection().commit();
    }
    ProjectSession session;
    session.projectPath = path;
    if (session.openProject() != ProjectSession::OpenResult::Opened) {
        std::fprintf(stderr, "cannot open the project\n");
        return 1;
    }
    session.loadProjectTree();

    const QStringList modes = mode == QLatin1String("pair") ? QStringList {QStringLiteral("window"), QStringLiteral("kept")}
                                                            : QStringList {mode};
    std::map<QString, std::vector<Summary>> all;
    for (int r = 0; r < Runs; ++r)
        for (const QString &m : modes)
            all[m].push_back(runOnce(session, dir, m, r + 1));
    if (Runs > 1) {
        std::printf("\nover %d runs (median, min-max):\n", Runs);
        for (const auto &[m, list] : all) {
            std::vector<double> means, medians, rss;
            for (const Summary &s : list) {
                means.push_back(s.ratioMean);
                medians.push_back(s.ratioMedian);
                rss.push_back(s.highestRss + (m == QLatin1String("kept") ? s.highestWindowRss : 0));
            }
            std::printf("%-7s last/first mean %.2f (%.2f-%.2f), median %.2f (%.2f-%.2f); highest office RSS of the "
                        "run %.0f MB (%.0f-%.0f)\n",
                        qPrintable(m), bench::median(means), *std::min_element(means.begin(), means.end()),
                        *std::max_element(means.begin(), means.end()), bench::median(medians),
                        *std::min_element(medians.begin(), medians.end()),
                        *std::max_element(medians.begin(), medians.end()), bench::median(rss),
                        *std::min_element(rss.begin(), rss.end()), *std::max_element(rss.begin(), rss.end()));
        }
    }
    return 0;
}

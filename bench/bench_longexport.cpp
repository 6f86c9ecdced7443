// A long export (--each) of a project of many records in the tool's hidden
// office: the office's memory (VmRSS of soffice.bin, from /proc) and the time
// per record, block by block, renewed now and then as the tool's office is, or
// never ("keep"). Prints each block of 200 records: ms/record, its ratio to the
// first block, the office's RSS after it; at the end the highest RSS.
// Usage: bench_longexport [RECORDS] [renew|keep] (default 2000 renew).
#include "BenchCommon.h"
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "records/ProjectOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace cf;

namespace {

QString procText(qint64 pid, const char *what)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// soffice.bin is the launched process or one of its children.
qint64 officeBinary(qint64 pid)
{
    if (procText(pid, "comm").trimmed() == QLatin1String("soffice.bin"))
        return pid;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const qint64 child = entry.toLongLong();
        if (child <= 0)
            continue;
        const QString stat = procText(child, "stat");
        const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1].toLongLong() == pid && procText(child, "comm").trimmed() == QLatin1String("soffice.bin"))
            return child;
    }
    return 0;
}

double rssMb(qint64 pid)
{
    for (const QString &line : procText(pid, "status").split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("VmRSS:")))
            return line.mid(6).trimmed().split(QLatin1Char(' ')).value(0).toDouble() / 1024.0;
    return 0;
}

class Blocks : public OutputObserver
{
public:
    Blocks(OfficeProcess &office) : m_office(office) { m_clock.start(); }
    void finished(const OutputResult &r) override
    {
        if (!r.error.isEmpty())
            ++errors;
        if (++m_done % 200 != 0)
            return;
        const double ms = m_clock.nsecsElapsed() / 1e6 / 200;
        m_clock.restart();
        if (first == 0)
            first = ms;
        const double rss = rssMb(officeBinary(m_office.processId()));
        highest = std::max(highest, rss);
        worst = std::max(worst, ms / first);
        std::printf("%6d %10.1f %8.2f %10.0f\n", m_done, ms, ms / first, rss);
        std::fflush(stdout);
    }
    double first = 0, highest = 0, worst = 0;
    int errors = 0;

private:
    OfficeProcess &m_office;
    QElapsedTimer m_clock;
    int m_done = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int Records = argc > 1 ? std::max(200, std::atoi(argv[1])) : 2000;
    const bool renew = !(argc > 2 && QLatin1String(argv[2]) == QLatin1String("keep"));
    QTemporaryDir dir;
    bench::useFolders(QStringLiteral(CF_APP_DIR), dir);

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

    OfficeProcess::Options options = bench::officeOptions(dir);
    options.renewable = renew;
    OfficeProcess office(options);
    if (!bench::startOffice(office))
        return 1;
    std::printf("%d records, %s\n%6s %10s %8s %10s\n", Records, renew ? "renewed" : "kept", "done", "ms/rec", "ratio",
                "office MB");
    ProjectOutput output(session, &office);
    output.select({});
    Blocks blocks(office);
    const OutputRun run = output.exportEach(dir.filePath(QStringLiteral("out")), false, blocks);
    std::printf("highest office RSS %.0f MB, slowest block %.2f x the first, %d failed of %zu\n", blocks.highest,
                blocks.worst, blocks.errors, run.results.size());
    return 0;
}

// The PDF archive of a project of 200 records made from the sample library's
// forms, in the hidden office. Against it, in the same run and interleaved
// (A B A B): the office converting the same files to PDF by itself, one load,
// export and close per record. Prints milliseconds per record, the ratio, the
// share of merging and the outline, and the peak memory of this process for
// 50, 100 and 200 records (memory should not grow with the records).
// Usage: bench_pdfexport [ROUNDS] (default 3).
#include "BenchCommon.h"
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"
#include "records/ProjectOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

using namespace cf;

namespace {

constexpr int Records = 200;
constexpr int Folders = 10;
constexpr int GroupsPerFolder = 2;

// kB of this process's memory: now, and the peak since the last reset.
qint64 status(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Bytes this process has allocated and not freed (what RSS hides: freed memory stays mapped).
qint64 inUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// The most allocated at any record of a run, and just before the merged file is written.
class MemoryWatch : public OutputObserver
{
public:
    qint64 peak = 0;
    void finished(const OutputResult &) override { peak = std::max(peak, inUse()); }
    void merging() override { peak = std::max(peak, inUse()); }
};

class MergeClock : public OutputObserver
{
public:
    QElapsedTimer clock;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
    const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    bench::useFolders(QStringLiteral(CF_APP_DIR), dir);

    // The forms: the first templates of the library, one file each.
    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    std::vector<TemplateRow> forms;
    library.readRows([&](TemplateRow &r) {
        if (r.sid == QLatin1String("1") && forms.size() < Folders * GroupsPerFolder)
            forms.push_back(r);
    });
    QStringList formFiles;
    for (const TemplateRow &r : forms) {
        const QString f = dir.filePath(QStringLiteral("form-%1.doc").arg(r.id));
        library.unpackTemplate(r.id.toLongLong(), f);
        formFiles << f;
    }

    // 工程 { 10 folders { 2 groups { 10 records } } }
    const QString project = dir.filePath(QStringLiteral("p.GZL"));
    QStringList floorFiles; // the same bytes the records hold, for the office's own conversion
    {
        ProjectFile pf;
        bench::seedProject(pf, project);
        qint64 id = 1;
        const int perGroup = Records / (Folders * GroupsPerFolder);
        for (int f = 0; f < Folders; ++f) {
            const qint64 folder = ++id;
            pf.insertFolder(folder, id - 1, QStringLiteral("1"), QStringLiteral("分部%1").arg(f + 1));
            for (int g = 0; g < GroupsPerFolder; ++g) {
                const TemplateRow &form = forms[size_t(f * GroupsPerFolder + g)];
                NodeRow group;
                group.pid = QString::number(folder);
                group.sid = QStringLiteral("1");
                group.name = form.name;
                const qint64 groupId = ++id;
                pf.insertNode(groupId, id - 1, group);
                for (int d = 0; d < perGroup; ++d) {
                    NodeRow doc = group;
                    doc.pid = QString::number(groupId);
                    doc.sid = QStringLiteral("2");
                    doc.name = QStringLiteral("%1层").arg(d + 1);
                    pf.insertDocument(++id, id - 1, doc, formFiles[f * GroupsPerFolder + g]);
                    floorFiles << formFiles[f * GroupsPerFolder + g];
                }
            }
        }
        pf.connection().commit();
    }

    OfficeProcess office(bench::officeOptions(dir));
    if (!bench::startOffice(office))
        return 1;
    ProjectSession session;
    session.projectPath = project;
    session.project().open(project, ProjectFile::Access::Read);
    session.loadProjectTree();
    ProjectOutput output(session, &office);
    const QString floorDir = dir.filePath(QStringLiteral("floor"));
    QDir().mkpath(floorDir);
    // The copies the floor converts, one file per record as ours has.
    for (int i = 0; i < floorFiles.size(); ++i)
        QFile::copy(floorFiles[i], QDir(floorDir).filePath(QStringLiteral("%1.doc").arg(i)));
    // Warm-up: the office's first PDF export loads its filters.
    office.convert(QDir(floorDir).filePath(QStringLiteral("0.doc")), dir.filePath(QStringLiteral("warm.pdf")));

    std::printf("%-6s %8s %12s %12s %7s %9s %10s\n", "round", "records", "ours ms/rec", "floor ms/rec", "ratio",
                "merge %", "PDF kB");
    double oursTotal = 0, floorTotal = 0, mergeTotal = 0;
    for (int round = 0; round < Rounds; ++round) {
        MergeClock clock;
        const QString pdf = dir.filePath(QStringLiteral("archive.pdf"));
        clock.clock.start();
        const OutputRun run = output.exportMerged(pdf, false, clock);
        const double oursNs = double(clock.clock.nsecsElapsed());
        if (!run.failures().empty() || int(run.results.size()) != Records) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(run.failureReport()));
            return 1;
        }
        // Merging is copying each record's pages as it comes and writing the file with its outline.
        const double mergeShare = double(run.mergeNs) / oursNs;

        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Records; ++i)
            office.convert(QDir(floorDir).filePath(QStringLiteral("%1.doc").arg(i)),
                           QDir(floorDir).filePath(QStringLiteral("%1.pdf").arg(i)));
        const double floorNs = double(t.nsecsElapsed());

        oursTotal += oursNs;
        floorTotal += floorNs;
        mergeTotal += mergeShare;
        std::printf("%-6d %8d %12.1f %12.1f %7.3f %8.1f%% %10lld\n", round + 1, Records, oursNs / 1e6 / Records,
                    floorNs / 1e6 / Records, oursNs / floorNs, mergeShare * 100, QFileInfo(pdf).size() / 1024);
        std::fflush(stdout);
    }
    std::printf("%-6s %8d %12.1f %12.1f %7.3f %8.1f%%\n", "all", Records, oursTotal / 1e6 / Records / Rounds,
                floorTotal / 1e6 / Records / Rounds, oursTotal / floorTotal, mergeTotal / Rounds * 100);

    // Memory: what this process holds while exporting 50, 100 and 200 records.
    std::printf("\n%8s %14s %16s %14s\n", "records", "peak RSS kB", "held at merge kB", "per record B");
    QStringList all;
    for (const TreeNode *n : output.records())
        all << n->id;
    for (const int n : {50, 100, 200}) {
        output.select(all.mid(0, n));
        resetPeak();
        const qint64 before = inUse();
        MemoryWatch watch;
        output.exportMerged(dir.filePath(QStringLiteral("m.pdf")), false, watch);
        std::printf("%8d %14lld %16lld %14lld\n", n, status("VmHWM:"), (watch.peak - before) / 1024,
                    (watch.peak - before) / n);
    }
    return 0;
}

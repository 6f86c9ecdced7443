// Archive volumes of a project of 2,000 records in ten divisions, made from
// the sample library's inspection-lot forms, in the hidden office. Against it,
// in the same run and interleaved (A B C A B C): the plain merged PDF of the
// same records (ProjectOutput), and a floor that owes nothing to our code —
// the office converting each record's file by itself, then the qpdf program
// joining the PDFs into one. Each run starts on a fresh office (it keeps what
// it converted) and gives it back every 250 records as the program does; the
// order turns round every round. Prints seconds per run and the ratios.
// Usage: bench_volumes [RECORDS] [ROUNDS] (default 2000 1).
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ContentIndex.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "records/ArchiveVolumes.h"
#include "records/Progress.h"
#include "records/ProjectOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace cf;

namespace {
// This is both the cap on the forms picked and the number of volume files a run must yield, so a
// library offering fewer than ten divisions ends the benchmark at the first volumes run.
constexpr int Divisions = 10;
}

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
    // atoi gives 0 for text that is no number, which the lower bound turns into 10, so each of the
    // ten divisions gets at least one record. The rounds are held at 1 or more because the totals
    // are divided by them.
    const int Records = argc > 1 ? std::max(Divisions, std::atoi(argv[1])) : 2000;
    const int Rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    AppFolder::setPath(QStringLiteral(CF_APP_DIR));
    QTemporaryDir dir;
    WorkDir::setPath(dir.filePath(QStringLiteral("work")) + QLatin1Char('/'));
    QDir().mkpath(WorkDir::path());

    // One lot form of each of the first ten divisions.
    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    std::vector<TemplateRow> forms;
    QSet<QString> divisions;
    library.readRows([&](TemplateRow &r) {
        // The first row with SID 1 for each new two-character code prefix is taken: after a code
        // 010203, a later 010501 is passed over and 020101 is taken. The callback cannot stop the
        // reading, so the size test turns away the rows that come after the tenth form.
        if (r.sid == QLatin1String("1") && r.code.size() >= 2 && !divisions.contains(r.code.left(2))
            && forms.size() < Divisions) {
            divisions.insert(r.code.left(2));
            forms.push_back(r);
        }
    });
    QStringList formFiles;
    for (const TemplateRow &r : forms) {
        const QString f = dir.filePath(QStringLiteral("form-%1.doc").arg(r.id));
        library.unpackTemplate(r.id.toLongLong(), f);
        // Stays parallel to forms: formFiles[g] is the unpacked file of forms[g], and the
        // insertion loop below relies on that.
        formFiles << f;
    }

    // 工程 { a group per division { Records / 10 records } }
    const QString project = dir.filePath(QStringLiteral("p.GZL"));
    QFile::copy(AppFolder::file(QStringLiteral("模板库/StandardFile.GDB")), project);
    // QFile::copy carries the source's permissions over, so a seed installed read-only would give
    // a project that cannot be written.
    QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString floorDir = dir.filePath(QStringLiteral("floor"));
    QDir().mkpath(floorDir);
    QStringList floorFiles;
    {
        // The writing connection lives only in this block and is gone before the session opens the
        // same file for reading.
        ProjectFile pf;
        pf.open(project);
        pf.setTemplateName(QStringLiteral("建筑工程.GMB"));
        // One transaction for all the rows; otherwise SQLite would commit, and sync to disk, for
        // each insert.
        pf.connection().beginTransaction();
        NodeRow root;
        root.pid = QStringLiteral("0");
        root.sid = QStringLiteral("-1");
        root.name = QStringLiteral("工程");
        pf.insertNode(1, 0, root);
        qint64 id = 1;
        for (int g = 0; g < int(forms.size()); ++g) {
            NodeRow group;
            group.pid = QStringLiteral("1");
            group.sid = QStringLiteral("1");
            group.name = forms[size_t(g)].name;
            group.code = forms[size_t(g)].code;
            // IDs run on through groups and records alike. With 2000 records the root is 1, the
            // first group 2 and its 200 records 3 to 202, so the second group is 203.
            const qint64 groupId = ++id;
            pf.insertNode(groupId, id - 1, group);
            for (int d = 0; d < Records / int(forms.size()); ++d) {
                // Starts as a copy of the group's row, so the record carries its group's code;
                // only parent, SID and name are changed.
                NodeRow doc = group;
                doc.pid = QString::number(groupId);
                doc.sid = QStringLiteral("2");
                doc.name = QStringLiteral("%1段").arg(d + 1);
                pf.insertDocument(++id, id - 1, doc, formFiles[g]);
                // The list's size before the append serves as a running number (0.doc, 1.doc and
                // so on), so every record has a file of its own for the floor to convert.
                const QString copy = QDir(floorDir).filePath(QStringLiteral("%1.doc").arg(floorFiles.size()));
                QFile::copy(formFiles[g], copy);
                floorFiles << copy;
            }
        }
        pf.connection().commit();
        // A project in use: its content index brought up to date by a check or a search.
        content::update(pf.connection());
    }

    OfficeProcess::Options options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    options.renewable = true;
    OfficeProcess office(options);
    office.start();
    if (!office.waitUntilReady(120000)) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.errorString()));
        return 1;
    }
    ProjectSession session;
    session.projectPath = project;
    session.project().open(project, ProjectFile::Access::Read);
    session.loadProjectTree();
    {
        QList<qint64> ids;
        // Root, ten groups and the records: for 2000 records, IDs 1 to 2011.
        for (qint64 i = 1; i <= qint64(Records) + Divisions + 1; ++i)
            ids << i;
        std::printf("records whose dates the content index holds current: %lld\n",
                    qlonglong(content::currentFacts(session.project().connection(), ids).size()));
    }
    // Each run calls this before starting its timer, so neither the restart nor the new office's
    // first conversion is counted.
    const auto fresh = [&] {
        if (!office.renew()) {
            std::fprintf(stderr, "office did not restart: %s\n", qPrintable(office.errorString()));
            std::exit(1);
        }
        office.convert(floorFiles.first(), dir.filePath(QStringLiteral("warm.pdf")));
    };

    std::printf("%-6s %8s %12s %12s %12s %9s %9s %8s\n", "round", "records", "volumes s", "merged s", "floor s",
                "vol/merged", "vol/floor", "volumes");
    double volTotal = 0, mergedTotal = 0, floorTotal = 0;
    for (int round = 0; round < Rounds; ++round) {
        double volS = 0, mergedS = 0, floorS = 0;
        size_t made = 0;
        // A: the volumes, one per division.
        const auto volumesRun = [&] {
            fresh();
            QElapsedTimer t;
            t.start();
            // Built inside the timed part, as ProjectOutput is below, so each run pays for its own
            // set-up and carries no object over from the round before.
            ArchiveVolumes volumes(session, &office);
            volumes.select({});
            VolumeObserver quiet;
            const OutputRun run = volumes.convert(false, quiet);
            const std::vector<VolumeFile> files = volumes.write(volumes.plan(VolumeRule::Division, 100000),
                                                                dir.filePath(QStringLiteral("volumes")), false,
                                                                VolumeSettings(), quiet);
            volS = double(t.nsecsElapsed()) / 1e9;
            made = files.size();
            // A run that lost records would look faster than it is, so a failure or a wrong number
            // of files ends the benchmark instead of being printed as a time.
            if (!run.failures().empty() || int(files.size()) != Divisions) {
                std::fprintf(stderr, "volumes failed: %s\n", qPrintable(run.failureReport()));
                std::exit(1);
            }
        };
        // B: the merged archive of the same records.
        const auto mergedRun = [&] {
            fresh();
            QElapsedTimer t;
            t.start();
            ProjectOutput output(session, &office);
            OutputObserver none;
            const OutputRun merged = output.exportMerged(dir.filePath(QStringLiteral("merged.pdf")), false, none);
            mergedS = double(t.nsecsElapsed()) / 1e9;
            if (!merged.failures().empty()) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(merged.failureReport()));
                std::exit(1);
            }
        };
        // C: the floor.
        const auto floorRun = [&] {
            fresh();
            QElapsedTimer t;
            t.start();
            QStringList pdfs;
            for (int i = 0; i < floorFiles.size(); ++i) {
                // File 0 is skipped because fresh() has just renewed the office. At one renewal
                // per 250 files, 2000 records make seven, before files 250, 500 and on to 1750,
                // and their time counts towards the floor.
                if (i > 0 && i % ProjectOutput::RenewEvery == 0 && !office.renew())
                    std::exit(1);
                // Takes off the four characters of ".doc", so 17.doc becomes 17.pdf beside it.
                const QString pdf = floorFiles[i].chopped(4) + QStringLiteral(".pdf");
                office.convert(floorFiles[i], pdf);
                pdfs << pdf;
            }
            QProcess qpdf;
            // --empty stands in for a primary input file, and the lone -- closes the page list so
            // that the last argument is read as the output.
            qpdf.start(QStringLiteral("qpdf"), QStringList {QStringLiteral("--empty"), QStringLiteral("--pages")} + pdfs
                                                   + QStringList {QStringLiteral("--"), dir.filePath(QStringLiteral("floor.pdf"))});
            // -1 waits without limit; the default of 30 seconds could cut off a long join.
            qpdf.waitForFinished(-1);
            floorS = double(t.nsecsElapsed()) / 1e9;
            if (qpdf.exitCode() != 0) {
                std::fprintf(stderr, "qpdf failed: %s\n", qpdf.readAllStandardError().constData());
                std::exit(1);
            }
        };
        // Even rounds run A B C and odd ones C B A, so a slow drift of the machine weighs on
        // volumes and floor in turn while the merged run stays in the middle. The balance needs an
        // even number of rounds.
        if (round % 2 == 0) {
            volumesRun();
            mergedRun();
            floorRun();
        } else {
            floorRun();
            mergedRun();
            volumesRun();
        }
        volTotal += volS;
        mergedTotal += mergedS;
        floorTotal += floorS;
        std::printf("%-6d %8d %12.1f %12.1f %12.1f %9.3f %9.3f %8zu\n", round + 1, Records, volS, mergedS, floorS,
                    volS / mergedS, volS / floorS, made);
        // Standard output is block-buffered when redirected; flushing shows each round as soon as
        // it is done.
        std::fflush(stdout);
    }
    // The ratios here are of the totals, not averages of the rounds' ratios: volumes of 10 and 30
    // s against merged runs of 10 and 20 s give 40 / 30 = 1.333, where the average would be 1.250.
    std::printf("%-6s %8d %12.1f %12.1f %12.1f %9.3f %9.3f\n", "all", Records, volTotal / Rounds, mergedTotal / Rounds,
                floorTotal / Rounds, volTotal / mergedTotal, volTotal / floorTotal);
    return 0;
}

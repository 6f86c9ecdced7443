// What a writer's opening costs on a large project (3,000 documents of 100 KB,
// about 300 MB): ProjectFile::open for writing (schema, small tables, ZLTable's
// first page, free-page count) and for reading, against PRAGMA quick_check,
// which reads every page, and the integrity check the window runs on a thread
// of its own after opening (projectcheck::damage). Prints medians and ratios.
#include "BenchCommon.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectCheck.h"
#include "data/ProjectFile.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace cf;
using bench::median;
using bench::timeIt;

namespace {

// 3000 blobs of 102,400 bytes make 307,200,000 bytes, so the size printed in main, shifted down by
// 20 bits, comes out at 292 or a little more.
constexpr int Documents = 3000;
constexpr int DocumentBytes = 100 * 1024;

// Writes the rows by plain SQL over a bare Connection, in one transaction, so ProjectFile's own
// code runs only in the timed parts.
void makeProject(const QString &path)
{
    Connection db;
    bench::createDatabase(db, path, PasswordKind::Project);
    schema::createProjectTables(db);
    db.beginTransaction();
    db.execute(QStringLiteral("INSERT INTO Config VALUES('ProjectTemplet', 'x.GMB');"
                              "INSERT INTO GCInfo VALUES(1, '工程名称', '', -1, -1, 'GCName');"
                              "INSERT INTO ZLTable VALUES(1, 0, -1, 0, '', '', '工程', null, '')"));
    // The recursion starts at 2 because row 1 is the root inserted above, and stops at Documents +
    // 1: x runs from 2 to 3001, which is 3000 rows. The second column, x - 1, names the row
    // before, carrying on from the root's 0. SQLite makes the blobs itself, so no document passes
    // through this process's code.
    db.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < %1)"
                              " INSERT INTO ZLTable SELECT x, x - 1, 2, 1, '', '', '记录' || x, randomblob(%2), '' FROM c")
                   .arg(Documents + 1)
                   .arg(DocumentBytes));
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.GZL"));
    makeProject(path);
    std::vector<double> writing, reading, quick, damage;
    // Each round times all four ways once, so a slow spell of the machine falls on all of them and
    // not on one.
    for (int round = 0; round < 5; ++round) {
        // The ProjectFile lives inside the lambda, so closing the file is part of the time here
        // and in the next two.
        writing.push_back(timeIt([&] {
            ProjectFile pf;
            pf.open(path, ProjectFile::Access::ReadWrite);
        }));
        reading.push_back(timeIt([&] {
            ProjectFile pf;
            pf.open(path, ProjectFile::Access::Read);
        }));
        quick.push_back(timeIt([&] {
            ProjectFile pf;
            pf.open(path, ProjectFile::Access::Repair);
            Query q(pf.connection());
            q.exec(QStringLiteral("PRAGMA quick_check"));
        }));
        // Takes the path and not an open file, so its own opening is in the figure. A non-empty
        // answer means damage, and the abort keeps such a run from printing times.
        damage.push_back(timeIt([&] {
            if (!projectcheck::damage(path).isEmpty())
                std::abort();
        }));
    }
    std::printf("project of %lld MB, %d documents\n", QFileInfo(path).size() >> 20, Documents);
    std::printf("open for writing   %8.1f ms\n", median(writing));
    std::printf("open for reading   %8.1f ms\n", median(reading));
    std::printf("open + quick_check %8.1f ms (%.0fx the writing open)\n", median(quick), median(quick) / median(writing));
    std::printf("open + integrity   %8.1f ms (%.0fx the writing open; spread %.1f-%.1f ms)\n", median(damage),
                median(damage) / median(writing), *std::min_element(damage.begin(), damage.end()),
                *std::max_element(damage.begin(), damage.end()));
    return 0;
}

// A chain of 100,000 nested folders: the project tree load and a display-order
// walk with depths (what `chengfeng-cli tree` prints) against the bare SQLite
// query of the same columns, interleaved. Prints medians and the ratio.
#include "BenchCommon.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace cf;
using bench::median;
using bench::timeIt;

namespace {

constexpr int Depth = 100000;

void makeChain(const QString &path)
{
    Connection db;
    bench::createDatabase(db, path, PasswordKind::Project);
    schema::createProjectTables(db);
    db.beginTransaction();
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,'','',:f,null,'')"));
    for (int id = 1; id <= Depth; ++id) {
        q.setInt(QStringLiteral("i"), id);
        q.setInt(QStringLiteral("a"), id - 1);
        q.setInt(QStringLiteral("b"), id == 1 ? -1 : 0);
        q.setInt(QStringLiteral("c"), id - 1);
        q.setText(QStringLiteral("f"), QStringLiteral("第%1层").arg(id));
        q.open();
    }
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("chain.GZL"));
    makeChain(project);
    const QByteArray key = Passwords::password(PasswordKind::Project);
    std::vector<double> ours, bare;
    for (int run = 0; run < 5; ++run) {
        bare.push_back(timeIt([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(project.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_key(db, key.constData(), int(key.size()));
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, "Select ID, PID, SID, TID, MBID, Name, Code from ZLTable Order By ID", -1, &stmt, nullptr);
            size_t bytes = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < 7; ++c) {
                    sqlite3_column_text(stmt, c);
                    bytes += size_t(sqlite3_column_bytes(stmt, c));
                }
            sqlite3_finalize(stmt);
            sqlite3_close(db);
            if (bytes == 0)
                std::fprintf(stderr, "bare query read nothing\n");
        }));
        ours.push_back(timeIt([&] {
            ProjectSession s;
            s.project().open(project, ProjectFile::Access::Read);
            s.loadProjectTree();
            const NodeTree &tree = s.projectModel().tree();
            qint64 sum = 0;
            for (const TreeNode *n : tree.displayOrder())
                sum += tree.depth(n);
            if (sum != qint64(Depth) * (Depth - 1) / 2)
                std::fprintf(stderr, "wrong depths\n");
        }));
    }
    std::printf("chain of %d folders: load + walk %.0f ms, bare query %.0f ms, ratio %.1f\n", Depth, median(ours),
                median(bare), median(ours) / median(bare));
    return 0;
}

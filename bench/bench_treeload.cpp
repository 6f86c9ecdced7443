// Project and template tree loads against the bare SQLite query of the same
// columns, on a generated project of 20,000 nodes (2,000 stored documents of
// ~100 KB) and a library of 20,000 templates. Prints medians and ratios.
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace cf;

namespace {

constexpr int Nodes = 20000;
constexpr int Documents = 2000;
constexpr int DocumentBytes = 100 * 1024;
constexpr int Templates = 20000;

QByteArray pseudoDocument(int seed)
{
    QByteArray bytes(DocumentBytes, Qt::Uninitialized);
    QRandomGenerator rng {quint32(seed)};
    for (int i = 0; i < bytes.size(); i += 4) {
        const quint32 v = rng.generate();
        memcpy(bytes.data() + i, &v, std::min(4, int(bytes.size()) - i));
    }
    return bytes;
}

void makeProject(const QString &path)
{
    Connection::createEmpty(path, Passwords::password(PasswordKind::Project));
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.connect();
    schema::createProjectTables(db);
    db.beginTransaction();
    Query q(db);
    // Root, 200 folders, each with groups holding documents; 2,000 of the documents hold ~100 KB.
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,:e,:f,:g,:h)"));
    int id = 0;
    auto insert = [&](int pid, int sid, const QString &name, const QByteArray *doc) {
        q.setInt(QStringLiteral("i"), ++id);
        q.setInt(QStringLiteral("a"), id - 1);
        q.setInt(QStringLiteral("b"), sid);
        q.setInt(QStringLiteral("c"), pid);
        q.setText(QStringLiteral("d"), sid >= 1 ? QStringLiteral("T%1").arg(id % 97) : QString());
        q.setText(QStringLiteral("e"), sid >= 1 ? QString::number(id % 5000) : QString());
        q.setText(QStringLiteral("f"), name);
        if (doc)
            q.setBlob(QStringLiteral("g"), *doc);
        else
            q.setNull(QStringLiteral("g"));
        q.setText(QStringLiteral("h"), sid >= 1 ? QStringLiteral("0102%1").arg(id % 90, 2, 10, QLatin1Char('0')) : QString());
        q.open();
        return id;
    };
    insert(0, -1, QStringLiteral("基准工程"), nullptr);
    int documentsWithBytes = 0;
    const QByteArray small("small");
    while (id < Nodes) {
        const int folder = insert(1, 0, QStringLiteral("第%1分部").arg(id), nullptr);
        for (int g = 0; g < 9 && id < Nodes; ++g) {
            const int group = insert(folder, 1, QStringLiteral("检验批质量验收记录%1").arg(id), nullptr);
            for (int d = 0; d < 10 && id < Nodes; ++d) {
                if (documentsWithBytes < Documents && (id % 9) == 0) {
                    const QByteArray doc = pseudoDocument(id);
                    insert(group, 2, QStringLiteral("%1#楼%2层").arg(id).arg(d), &doc);
                    ++documentsWithBytes;
                } else {
                    insert(group, 2, QStringLiteral("%1#楼%2层").arg(id).arg(d), &small);
                }
            }
        }
    }
    while (documentsWithBytes < Documents) { // top up if the pattern fell short
        const QByteArray doc = pseudoDocument(id);
        insert(1, 2, QStringLiteral("补充%1").arg(id), &doc);
        ++documentsWithBytes;
    }
    db.commit();
}

void makeLibrary(const QString &path)
{
    Connection::createEmpty(path, Passwords::password(PasswordKind::Library));
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Library));
    db.connect();
    schema::createLibraryTables(db);
    db.beginTransaction();
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO Templet VALUES(:i,:p,:n,:s,:t,:c,:g)"));
    const QByteArray stream = deflateBytes(pseudoDocument(7).left(8 * 1024) + QByteArray(24 * 1024, 'x'));
    int folder = 0;
    for (int id = 1; id <= Templates; ++id) {
        const bool isFolder = id % 20 == 1;
        q.setInt(QStringLiteral("i"), id);
        q.setInt(QStringLiteral("p"), isFolder ? 0 : folder);
        q.setText(QStringLiteral("n"), QStringLiteral("模板%1").arg(id));
        q.setInt(QStringLiteral("s"), isFolder ? 0 : 1);
        q.setText(QStringLiteral("t"), isFolder ? QString() : QStringLiteral("T%1").arg(id));
        q.setText(QStringLiteral("c"), isFolder ? QString() : QStringLiteral("010%1").arg(id % 1000, 3, 10, QLatin1Char('0')));
        if (isFolder) {
            q.setNull(QStringLiteral("g"));
            folder = id;
        } else {
            q.setBlob(QStringLiteral("g"), stream);
        }
        q.open();
    }
    db.commit();
}

// The floor: step the same query and touch every column's text.
double bareQuery(const QString &path, PasswordKind kind, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = Passwords::password(kind);
    sqlite3_key(db, key.constData(), int(key.size()));
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    size_t bytes = 0;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            sqlite3_column_text(stmt, c);
            bytes += size_t(sqlite3_column_bytes(stmt, c));
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    if (rows == 0 || bytes == 0)
        std::fprintf(stderr, "bare query read nothing\n");
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeIt(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("bench.GZL"));
    const QString library = dir.filePath(QStringLiteral("bench.GMB"));
    std::printf("generating %d nodes (%d documents of %d KB) and %d templates...\n", Nodes, Documents,
                DocumentBytes / 1024, Templates);
    const double genMs = timeIt([&] { makeProject(project); makeLibrary(library); });
    std::printf("generated in %.0f ms; project file %.0f MB\n", genMs, double(QFileInfo(project).size()) / 1e6);

    const int runs = 7;
    std::vector<double> ours, bare, oursT, bareT;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(bareQuery(project, PasswordKind::Project,
                                 "Select ID, PID, SID, TID, MBID, Name, Code from ZLTable Order By ID"));
        ours.push_back(timeIt([&] {
            ProjectSession s;
            s.project().open(project);
            s.loadProjectTree();
            if (s.projectModel().tree().size() < size_t(Nodes))
                std::fprintf(stderr, "short project tree\n");
        }));
        bareT.push_back(bareQuery(library, PasswordKind::Library, "Select ID, ParentID, Name, SID, TypeID, Code from Templet"));
        oursT.push_back(timeIt([&] {
            ProjectSession s;
            s.library().open(library);
            s.loadTemplateTree();
            if (s.templateModel().tree().size() != size_t(Templates))
                std::fprintf(stderr, "short template tree\n");
        }));
    }
    std::printf("project tree load:  %7.1f ms   bare query %6.1f ms   ratio %.2f\n", median(ours), median(bare),
                median(ours) / median(bare));
    std::printf("template tree load: %7.1f ms   bare query %6.1f ms   ratio %.2f\n", median(oursT), median(bareT),
                median(oursT) / median(bareT));
    return 0;
}

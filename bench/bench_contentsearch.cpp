// The content index on a project of 2,000 records (the shipped inspection-lot
// forms, each stored under several names): a search against the plain scan of
// the same stored texts (a floor written on the engine's own API, reading every
// text and comparing in the program), the cost the index adds to a store
// (against the same store written without it), and 资料检查 of all records.
// Runs interleaved; prints medians and ratios.
#include "data/ContentIndex.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "data/Schema.h"
#include "project/ProjectSession.h"
#include "records/RecordLint.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cf;

namespace {

constexpr int Records = 2000;
constexpr int Rounds = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The floor of a search: every stored text read and compared, nothing else.
size_t scanStoredTexts(sqlite3 *db, const QString &text)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, Body FROM CFRecordText", -1, &stmt, nullptr);
    size_t found = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString body = QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(stmt, 1)), sqlite3_column_bytes(stmt, 1));
        if (body.contains(text, Qt::CaseInsensitive))
            ++found;
    }
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.GZL"));
    const QDir forms(QStringLiteral(CF_BINARY_DIR "/content/stage/doc"));
    QStringList files;
    for (const QString &f : forms.entryList({QStringLiteral("L*.doc")}, QDir::Files, QDir::Name))
        files << forms.filePath(f);
    if (files.isEmpty()) {
        std::printf("no forms in %s: build the target content first\n", qPrintable(forms.path()));
        return 1;
    }
    Connection::createEmpty(path, Passwords::password(PasswordKind::Project));
    {
        Connection db;
        db.setPath(path);
        db.setPassword(Passwords::password(PasswordKind::Project));
        db.connect();
        schema::createProjectTables(db);
        db.execute(QStringLiteral("INSERT INTO Config VALUES('ProjectTemplet','建筑工程.GMB')"));
    }
    ProjectFile project;
    project.open(path);
    QElapsedTimer t;
    t.start();
    {
        WriteTransaction transaction(project.connection());
        NodeRow root;
        root.sid = QStringLiteral("-1");
        root.pid = QStringLiteral("0");
        root.name = QStringLiteral("bench");
        project.insertNode(1, 0, root);
        for (int i = 0; i < Records; ++i) {
            NodeRow r;
            r.sid = QStringLiteral("2");
            r.pid = QStringLiteral("1");
            r.name = QStringLiteral("%1 一层%2区").arg(i).arg(i % 7);
            r.code = QFileInfo(files[i % files.size()]).baseName().mid(1, 6);
            project.insertDocument(i + 2, i + 1, r, files[i % files.size()]);
        }
        transaction.commit();
    }
    const double made = ms(t);
    t.restart();
    content::update(project.connection()); // the first writing use reads the texts in
    std::printf("records %d from %lld forms, made in %.0f ms, their texts read into the index in %.0f ms; file %.1f MB\n",
                Records, qint64(files.size()), made, ms(t), double(QFileInfo(path).size()) / 1e6);

    const QStringList queries {QStringLiteral("GB 50204"), QStringLiteral("钢筋保护层"), QStringLiteral("灰土"),
                               QStringLiteral("检查记录"), QStringLiteral("一层东区")};
    sqlite3 *raw = project.connection().handle();
    for (const QString &q : queries) {
        std::vector<double> ours, floor, bytes;
        size_t hits = 0, floorHits = 0;
        for (int r = 0; r < Rounds; ++r) {
            t.restart();
            const auto found = content::search(project.connection(), q);
            ours.push_back(ms(t));
            QSet<qint64> ids;
            for (const auto &h : found)
                ids.insert(h.id);
            hits = size_t(ids.size());
            t.restart();
            floorHits = scanStoredTexts(raw, q);
            floor.push_back(ms(t));
            if (r < 3) {
                t.restart();
                content::scan(project.connection(), q);
                bytes.push_back(ms(t));
            }
        }
        std::printf("search %-12s %4zu records  %7.2f ms   floor (stored texts) %7.2f ms  x%5.1f   every record's bytes %7.0f ms%s\n",
                    qPrintable(QLatin1Char('"') + q + QLatin1Char('"')), hits, median(ours), median(floor),
                    median(floor) / median(ours), median(bytes), hits == floorHits ? "" : "  (different answer!)");
    }

    // A store of one record, against the same store without the index: the
    // floor, on the engine's own API, reads the saved file, checks what the row
    // holds against what was loaded and writes it, in one write transaction.
    {
        const QString fileA = dir.filePath(QStringLiteral("a.doc")), fileB = dir.filePath(QStringLiteral("b.doc"));
        QFile::copy(files[0], fileA);
        QFile::copy(files[1], fileB);
        auto read = [](const QString &f) {
            QFile file(f);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        };
        auto plainStore = [&](qint64 id, const QString &file, const QByteArray &loaded) {
            const QByteArray bytes = read(file);
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(raw, "SELECT GridFile FROM ZLTable WHERE ID=?", -1, &stmt, nullptr);
            sqlite3_bind_int64(stmt, 1, id);
            bool same = false;
            if (sqlite3_step(stmt) == SQLITE_ROW)
                same = ProjectFile::contentHash(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                                           sqlite3_column_bytes(stmt, 0))) == loaded;
            sqlite3_finalize(stmt);
            sqlite3_prepare_v2(raw, "UPDATE ZLTable SET GridFile=? WHERE ID=?", -1, &stmt, nullptr);
            sqlite3_bind_blob(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 2, id);
            sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            sqlite3_exec(raw, same ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
            if (!same)
                std::printf("floor store: the row held something else\n");
        };
        const QByteArray a = read(fileA), b = read(fileB);
        std::vector<double> ours, floor;
        // Record 2 holds a; record 3 (another lot form) is the floor's.
        QByteArray loaded = ProjectFile::contentHash(a);
        QByteArray floorLoaded = ProjectFile::contentHash(read(files[1]));
        bool holdsA = true, floorHoldsB = true;
        for (int r = 0; r < 4 * Rounds; ++r) {
            t.restart();
            loaded = project.storeDocument(2, holdsA ? fileB : fileA, loaded);
            ours.push_back(ms(t));
            holdsA = !holdsA;
            t.restart();
            plainStore(3, floorHoldsB ? fileA : fileB, floorLoaded);
            floor.push_back(ms(t));
            floorLoaded = ProjectFile::contentHash(floorHoldsB ? a : b);
            floorHoldsB = !floorHoldsB;
        }
        std::printf("store of one record (%lld KB)  %6.2f ms   the same store without the index %6.2f ms   %+.0f %%\n",
                    qint64(a.size() / 1024), median(ours), median(floor), (median(ours) / median(floor) - 1) * 100);
    }

    // 资料检查 of every record, from the index, without the office.
    {
        ProjectSession session;
        session.projectPath = path;
        session.openProject();
        session.loadProjectTree();
        std::vector<double> times;
        size_t findings = 0;
        for (int r = 0; r < 5; ++r) {
            t.restart();
            bool complete = false;
            findings = RecordLint::run(session, nullptr, {true, true}, &complete).size();
            times.push_back(ms(t));
        }
        std::printf("资料检查 of %d records   %7.0f ms   (%zu findings)\n", Records, median(times), findings);
    }
    return 0;
}

// What the record history costs.
// 1. A store: ProjectFile::storeDocument, which keeps the replaced version,
//    against the same call with history switched off, and against a floor
//    written here on the bare engine that does what a store without history
//    does (take the write lock, read the row's document to compare it, update
//    it, commit): 1,000 stores of a 100 KB record each, one of each in turn.
// 2. Opening a 20,000-node project: open and tree load of a file without
//    history against the same file with 5 versions of every record.
// Prints medians per store and per load, their spread, and the ratios.
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/SavedDocument.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sqlite3.h>

using namespace cf;

namespace {

// Generates project files with SQL, then runs two measurements on them. The store measurement
// keeps three files of the same shape and writes the same bytes to the same record of each,
// carrying the content hash from one storeDocument call to the next. The load measurement copies
// one file, adds versions to the copy and opens both in turn. History keeping is a process-wide
// switch here: it is turned off around the one case that needs it off and must be on again for
// whatever follows.
constexpr int Stores = 1000;
// Stores must be a multiple of this: the loop advances by whole rounds, and the printed count is
// Stores / Round = 1000 / 50 = 20.
constexpr int Round = 50;
constexpr int RecordBytes = 100 * 1024;
constexpr int TreeNodes = 20000;
constexpr int VersionsPerRecord = 5;

// Numbers the rows without gaps: 1 is the root, 2 to folders + 1 are folders, and the documents
// follow up to folders + 1 + documents. Callers work out record ids from this layout. Both counts
// must be at least 1, because a recursive query emits its starting row before its limit is tested.
void makeProject(const QString &path, int documents, int bytes, int folders)
{
    Connection::createEmpty(path, Passwords::password(PasswordKind::Project));
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.connect();
    schema::createProjectTables(db);
    // One transaction for all the inserts, so that filling a 20,000-row tree does not pay for a
    // commit per statement.
    db.beginTransaction();
    db.execute(QStringLiteral("INSERT INTO Config VALUES('ProjectTemplet', 'x.GMB');"
                              "INSERT INTO GCInfo VALUES(1, '工程名称', '', -1, -1, 'GCName');"
                              "INSERT INTO ZLTable VALUES(1, 0, -1, 0, '', '', '工程', null, '')"));
    db.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM c WHERE x < %1)"
                              " INSERT INTO ZLTable SELECT x, x - 1, 0, 1, '', '', '目录' || x, null, '' FROM c")
                   .arg(folders + 1));
    // The fourth value, 2 + x % folders, stays within 2 to folders + 1, so it names a folder row.
    // With one folder it is 2 for any x; with 4,000 folders, row 4002 gets 2 + 2 = 4.
    db.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT %1 UNION ALL SELECT x + 1 FROM c WHERE x < %2)"
                              " INSERT INTO ZLTable SELECT x, x - 1, 2, 2 + x % %3, '', '', '记录' || x, randomblob(%4), '0101' FROM c")
                   .arg(folders + 2)
                   .arg(folders + 1 + documents)
                   .arg(folders)
                   .arg(bytes));
    db.commit();
}

// Stops the bench on a short write, since a truncated record would make the timings that follow
// meaningless.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// fillRange counts 32-bit words, not bytes, hence size / 4; size must be a multiple of 4, or the
// last bytes stay uninitialized. 102,400 bytes are 25,600 words.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    return b;
}

// Takes a copy, so sorting leaves the caller's series in its order. The series must not be empty;
// with an even count the upper of the two middle values is returned, index 25 of 50.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: a store without history on the bare engine.
struct FloorStore
{
    sqlite3 *db = nullptr;
    explicit FloorStore(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        Connection::applyKey(db, Passwords::password(PasswordKind::Project), path);
    }
    ~FloorStore() { sqlite3_close(db); }
    void store(qint64 id, const QString &file)
    {
        // Reading the file belongs to the timed store, because storeDocument is given a path as
        // well and not the bytes.
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // IMMEDIATE takes the write lock before the read, so no other writer can change the row
        // between the read and the update.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(db, "Select GridFile From ZLTable Where ID=?", -1, &read, nullptr);
        sqlite3_bind_int64(read, 1, id);
        // The digest is thrown away: it stands for the cost of comparing the stored document.
        // fromRawData wraps SQLite's own memory without copying, so the hash has to be done before
        // the statement is finalized.
        if (sqlite3_step(read) == SQLITE_ROW)
            QCryptographicHash::hash(QByteArray::fromRawData(static_cast<const char *>(sqlite3_column_blob(read, 0)),
                                                             sqlite3_column_bytes(read, 0)),
                                     QCryptographicHash::Sha256);
        sqlite3_finalize(read);
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(db, "Update ZLTable Set GridFile=? Where ID=?", -1, &update, nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, so the floor includes one
        // copy of the record.
        sqlite3_bind_blob64(update, 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, id);
        if (sqlite3_step(update) != SQLITE_DONE)
            std::abort();
        sqlite3_finalize(update);
        // COMMIT also fails when no transaction is open, so a BEGIN that did not succeed ends the
        // bench here.
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
};

// A record as the office saves it: a real Word 97 form of the sample library
// (86.5 KB), with a small edit each store that leaves it a whole file.
QByteArray sampleRecord()
{
    QFile f(QStringLiteral(CF_SAMPLE_DOC));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites 64 bytes at a random place until saved::isWhole accepts the result. A try starts
// again from the unchanged record, so rejected edits do not pile up. The place lies between 2048
// and 2047 + size / 2, which needs a record of at least 4,222 bytes to keep the 64 bytes inside;
// for 88,576 bytes the last index touched is 46,398.
QByteArray edited(QByteArray record)
{
    static const QString probe = QDir::temp().filePath(QStringLiteral("bench-history-probe.doc"));
    for (;;) {
        QByteArray out = record;
        const int at = 2048 + int(QRandomGenerator::global()->bounded(out.size() / 2));
        for (int i = 0; i < 64; ++i)
            out[at + i] = char(QRandomGenerator::global()->generate());
        writeFile(probe, out);
        if (saved::isWhole(probe))
            return out;
    }
}

// The spread of a series: its 10th and 90th percentile.
std::pair<double, double> spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For 1,000 values these are indexes 100 and 900 of the sorted series.
    return {v[v.size() / 10], v[v.size() * 9 / 10]};
}

void storeBench(const QTemporaryDir &dir, const QByteArray &record0, const char *what)
{
    // The label becomes part of the file names ("Word-97", "random-bytes"), so two calls in the
    // same folder do not meet each other's projects.
    const QString tag = QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString floorPath = dir.filePath(QStringLiteral("floor-%1.GZL").arg(tag));
    const QString offPath = dir.filePath(QStringLiteral("off-%1.GZL").arg(tag));
    const QString onPath = dir.filePath(QStringLiteral("on-%1.GZL").arg(tag));
    makeProject(floorPath, 1, RecordBytes, 1);
    makeProject(offPath, 1, RecordBytes, 1);
    makeProject(onPath, 1, RecordBytes, 1);
    // With one folder and one document, makeProject gives the root id 1, the folder id 2 and the
    // document id 3.
    const qint64 record = 3;
    FloorStore floor(floorPath);
    ProjectFile off, on;
    off.open(offPath);
    on.open(onPath);
    // storeDocument takes the hash of the content it is to replace and returns the one for the
    // next call. The chain starts from what the new file holds, one chain per project.
    QByteArray offHash = ProjectFile::contentHash(off.documentBytes(record));
    QByteArray onHash = ProjectFile::contentHash(on.documentBytes(record));
    // Per store, in turns (the order turning each store): the floor, our store
    // with history off, the same with history on, each of the same bytes.
    std::vector<double> floorMs, offMs, onMs;
    // Ratios are taken within a round of 50 and their median is reported, so a slow phase of the
    // machine touches both sides of a ratio rather than one.
    std::vector<double> roundOnOff, roundOnFloor;
    const QString file = dir.filePath(record0.isEmpty() ? QStringLiteral("record.bin") : QStringLiteral("record.doc"));
    QElapsedTimer t;
    for (int done = 0; done < Stores; done += Round) {
        std::vector<double> f, a, b;
        for (int i = 0; i < Round; ++i) {
            // New bytes for each turn, written before any clock starts; all three stores of the
            // turn then read this same file. An empty record0 selects random bytes.
            writeFile(file, record0.isEmpty() ? randomBytes(RecordBytes) : edited(record0));
            for (int k = 0; k < 3; ++k) {
                // Rotates who goes first: turn 0 runs cases 0, 1, 2, turn 1 runs 1, 2, 0, turn 2
                // runs 2, 0, 1. No store always gets the file cache cold or warm.
                switch ((i + k) % 3) {
                case 0:
                    t.start();
                    floor.store(record, file);
                    f.push_back(double(t.nsecsElapsed()) / 1e6);
                    break;
                case 1:
                    // Switched outside the timed part, and back on before the next case, which
                    // relies on history being kept.
                    history::setKeeping(false);
                    t.start();
                    offHash = off.storeDocument(record, file, offHash);
                    a.push_back(double(t.nsecsElapsed()) / 1e6);
                    history::setKeeping(true);
                    break;
                default:
                    t.start();
                    onHash = on.storeDocument(record, file, onHash);
                    b.push_back(double(t.nsecsElapsed()) / 1e6);
                    break;
                }
            }
        }
        roundOnOff.push_back(median(b) / median(a));
        roundOnFloor.push_back(median(b) / median(f));
        floorMs.insert(floorMs.end(), f.begin(), f.end());
        offMs.insert(offMs.end(), a.begin(), a.end());
        onMs.insert(onMs.end(), b.begin(), b.end());
    }
    const auto line = [](const char *name, const std::vector<double> &v) {
        const auto [lo, hi] = spread(v);
        std::printf("  %-34s %8.3f ms  (p10 %.3f, p90 %.3f)\n", name, median(v), lo, hi);
    };
    // Prints a ratio as what it adds: 1.25 becomes 25.0 %. The range shown is the lowest and
    // highest round.
    const auto ratio = [](const char *name, const std::vector<double> &v) {
        std::printf("  %-34s %7.1f %%  (rounds: %.1f .. %.1f %%)\n", name, (median(v) - 1) * 100,
                    (*std::min_element(v.begin(), v.end()) - 1) * 100, (*std::max_element(v.begin(), v.end()) - 1) * 100);
    };
    std::printf("store of a 100 KB record (%s), %d stores each, %d rounds of %d, median:\n", what, Stores,
                Stores / Round, Round);
    line("bare engine, no history (floor)", floorMs);
    line("storeDocument, history off", offMs);
    line("storeDocument, history on", onMs);
    ratio("history adds to storeDocument", roundOnOff);
    ratio("storeDocument with history / floor", roundOnFloor);
    std::printf("  versions kept                      %8zu\n", history::versions(on.connection(), record).size());
}

void openBench(const QTemporaryDir &dir)
{
    const QString plain = dir.filePath(QStringLiteral("tree.GZL"));
    const QString withHistory = dir.filePath(QStringLiteral("tree-history.GZL"));
    // 4,000 folders and 15,999 documents, with the root, make the 20,000 rows that load checks
    // for.
    const int folders = TreeNodes / 5;
    const int documents = TreeNodes - folders - 1;
    makeProject(plain, documents, 2048, folders);
    // Copied before any history is added, so both files start with the same tree and the same
    // documents.
    QFile::copy(plain, withHistory);
    {
        // Five stores of every record, as the window makes them.
        ProjectFile pf;
        pf.open(withHistory);
        Connection &db = pf.connection();
        // One transaction for all 5 x 15,999 = 79,995 calls; the file is released at the end of
        // the block, before loads are timed.
        WriteTransaction transaction(db);
        for (int k = 0; k < VersionsPerRecord; ++k) {
            // Covers exactly the document rows, 4002 to 20000. A whole pass over the records comes
            // before the next version, so versions of one record are not made back to back.
            for (qint64 id = folders + 2; id <= folders + 1 + documents; ++id)
                history::keepReplaced(db, id);
        }
        transaction.commit();
    }
    // Times construction, open and a full read of the tree, but not the closing, as the result is
    // computed before pf is destroyed. The row count guards against timing an incomplete load.
    const auto load = [](const QString &path) {
        QElapsedTimer t;
        t.start();
        ProjectFile pf;
        pf.open(path);
        qint64 rows = 0;
        pf.readTreeText([&](const NodeRowText &) { ++rows; });
        if (rows != TreeNodes)
            std::abort();
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> a, b;
    for (int round = 0; round < 15; ++round) {
        a.push_back(load(plain));
        b.push_back(load(withHistory));
    }
    const double p = median(a), h = median(b);
    std::printf("open and tree load of %d nodes, median of 15:\n", TreeNodes);
    std::printf("  without history          %8.2f ms  (%lld MB)\n", p, QFile(plain).size() >> 20);
    std::printf("  with %d versions a record %8.2f ms  (%lld MB)\n", VersionsPerRecord, h, QFile(withHistory).size() >> 20);
    std::printf("  ratio                    %8.3f\n", h / p);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The first argument chooses the folder for the projects, which lets the stores be measured on
    // a particular disk; without it the system's temporary folder is used.
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench-history-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench-history-XXXXXX"));
    storeBench(dir, sampleRecord(), "Word 97");
    storeBench(dir, {}, "random bytes");
    openBench(dir);
    return 0;
}

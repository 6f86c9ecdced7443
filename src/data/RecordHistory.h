#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace cf {

class Connection;

// Every version a store replaces, kept in the project file beside ZLTable in
// tables of this program's own (ZLTable itself stays as every reader knows it).
// The tables are made by the first write that needs them, inside its
// transaction; a file without them reads as one without history.
namespace history {

// Which store made a document's content.
enum class Kind { New, Edit, Pour, Statistics, Import, Recovery, Restore };
QString kindName(Kind kind); // "edit", as the tool prints it
QString kindText(Kind kind); // "编辑", as the window shows it
Kind kindFromName(const QString &name);

// The kind of store (and of insert) this thread makes while it lives; without
// one a store is an edit and an insert is new.
class StoreKind
{
public:
    explicit StoreKind(Kind kind);
    ~StoreKind();
    StoreKind(const StoreKind &) = delete;
    StoreKind &operator=(const StoreKind &) = delete;

private:
    int m_previous;
};

// The kind the innermost StoreKind of this thread names, or otherwise.
Kind scopedKind(Kind otherwise);

// The machine user's login name.
QString userName();

// Creates the history and recycle-bin tables where missing. Only inside a
// write transaction: a look at the file never changes it.
void ensureTables(Connection &db);
bool hasTables(Connection &db);

// Whether stores keep the versions they replace: always in the program; off
// only where a measurement weighs what keeping them costs.
void setKeeping(bool on);
bool keeping();

// The packed form of a record's content, made on a worker thread once the
// content is loaded or stored, so that the store replacing it finds its
// version ready instead of packing it while the file is locked. Known by the
// content's hash: a version is only ever made of the bytes it replaces.
class PackAhead
{
public:
    PackAhead();
    ~PackAhead(); // waits for the packing under way
    PackAhead(const PackAhead &) = delete;
    PackAhead &operator=(const PackAhead &) = delete;

    // Starts packing bytes, the content of record id whose hash is hash.
    void prepare(qint64 id, const QByteArray &hash, const QByteArray &bytes);
    // The packed form of record id's content of that hash and size, waited
    // for while it is being made; nullopt when none was prepared for those
    // bytes or its packing has not begun (the caller packs them then). Empty
    // when the bytes do not pack (kept as they are). The entry goes either way.
    std::optional<QByteArray> take(qint64 id, const QByteArray &hash, qint64 size);
    void clear();

private:
    struct Job;
    std::vector<std::shared_ptr<Job>> m_jobs;
    std::unique_ptr<QThreadPool> m_pool;
};

// What a store's check read of the content it is about to replace, valid
// while that read is open.
struct Replaced
{
    QByteArrayView bytes;
    QByteArray hash;
};

// In the store's transaction, before the row is updated: the row's present
// content becomes a version, and the content about to be written is noted as
// made now, by this thread's kind of store.
void keepReplaced(Connection &db, qint64 id);
// The same with the content the store's check has read (a row with a
// document), packed ahead when ahead has it.
void keepReplaced(Connection &db, qint64 id, const Replaced &old, PackAhead *ahead = nullptr);
// In the insert's transaction: a new document's content noted as made now.
void noteMade(Connection &db, qint64 id);
// The highest node ID the history and the bin know, so a new row never takes
// the ID of a deleted one (whose versions would pass to it).
qint64 highestNodeId(Connection &db);

struct Version
{
    qint64 id = 0;     // the version number, unique in the file
    qint64 nodeId = 0;
    Kind kind = Kind::New;
    QDateTime madeAt;  // when this content was stored (invalid: not known)
    QString madeBy;
    QDateTime replacedAt;
    qint64 size = 0;
};
// The versions of a record, oldest first.
std::vector<Version> versions(Connection &db, qint64 nodeId);
// Writes the version's bytes to path; false when the record has no such version.
bool writeVersion(Connection &db, qint64 nodeId, qint64 versionId, const QString &path);
QByteArray versionBytes(Connection &db, qint64 nodeId, qint64 versionId);
// The present content's origin (kind, when, who); kind New and invalid times when not known.
Version current(Connection &db, qint64 nodeId);

inline const QString NoSuchVersionMessage = QStringLiteral("节点 %1 没有版本 %2。");

// Rows of the history without the bytes, for trimming.
struct Entry
{
    qint64 id = 0, nodeId = 0, size = 0;
    qint64 atMs = 0; // when the content was made (the replacement's time when not known)
};
// Which versions the retention rule lets go: every version of the last
// keepAllDays is kept; before that, one a day (the last of each local day) of
// each record; and while the total exceeds budgetBytes the oldest go, never
// below minPerRecord versions of any record.
struct Retention
{
    int keepAllDays = 30;
    qint64 budgetBytes = 0; // 0: no bound
    int minPerRecord = 50;
};
QList<qint64> plan(std::vector<Entry> entries, const QDateTime &now, const Retention &rule);
std::vector<Entry> entries(Connection &db);
// The budget the settings give: percent of the file's size.
qint64 budgetOf(Connection &db, int percent);
// Deletes what plan() lets go, a few versions per write transaction, so that a
// store waits at most for one of them. Returns how many went.
qint64 trim(Connection &db, const Retention &rule, const QDateTime &now = QDateTime::currentDateTime());
// The rule with the budget of percent of db's file.
Retention retention(Connection &db, int percent);
// trim() on a connection of its own to the project file at path, for a thread
// beside the window's: a file without history is not touched.
qint64 trimFile(const QString &path, int percent);

// For check: version and origin rows whose record is neither in the tree nor
// in the bin.
QList<qint64> orphanVersions(Connection &db);
// The IDs a query of these tables lists (its first column); none where the
// tables are not there.
QList<qint64> idList(Connection &db, const QString &sql);
QList<qint64> orphanOrigins(Connection &db);
// Erases the versions and origins of those nodes (a record erased for good).
void eraseOf(Connection &db, const QList<qint64> &nodeIds);

} // namespace history
} // namespace cf

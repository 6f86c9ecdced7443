/*
 * Keeps earlier contents of a project's documents in extra tables of the same database, next to
 * the live rows in ZLTable. When a document is about to be overwritten, keepReplaced copies the
 * old content into a version row along with the origin recorded for it, then records a new origin
 * for the content that takes its place. Packing is the slow part, so PackAhead does it on a worker
 * thread after a load, and the later store collects the result by record and hash. The read
 * functions treat a file without these tables as one with no history; the tables are created by
 * the first write. Trimming first plans which versions go, without touching the database, and then
 * deletes them in small transactions.
 */
#include "data/RecordHistory.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>

#include <pwd.h>
#include <sqlite3.h>
#include <zlib.h>
#include <unistd.h>

namespace cf::history {

namespace {

// name is what the Kind columns hold and what kindFromName looks up, so changing one makes rows
// already written read as Edit. text is never read back here and can change freely.
struct KindInfo
{
    Kind kind;
    const char *name;
    const char *text;
};
const KindInfo Kinds[] = {
    {Kind::New, "new", "新建"},           {Kind::Edit, "edit", "编辑"},         {Kind::Pour, "pour", "刷新信息"},
    {Kind::Statistics, "statistics", "统计"}, {Kind::Import, "import", "导入"},   {Kind::Recovery, "recovery", "恢复副本"},
    {Kind::Restore, "restore", "恢复版本"},
};

// -1: no scope; else the Kind.
thread_local int t_kind = -1;

// Shared by all threads, hence atomic, whereas t_kind belongs to one thread. keepReplaced and
// noteMade do not look at it, so a caller that honours the switch asks keeping() before calling
// them.
std::atomic<bool> g_keeping {true};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// A NULL time gives an invalid QDateTime instead of 1970. MadeAt is NULL in a version whose
// content had no origin row.
QDateTime timeOf(const Query &q, const QString &name)
{
    if (q.isNull(name))
        return {};
    return QDateTime::fromMSecsSinceEpoch(q.fieldInt(name));
}

// Without a StoreKind scope, overwriting counts as Edit and inserting as New; inside a scope both
// take the scope's kind.
Kind storeKind() { return t_kind < 0 ? Kind::Edit : Kind(t_kind); }
Kind insertKind() { return t_kind < 0 ? Kind::New : Kind(t_kind); }

// NodeID is the primary key, so REPLACE leaves one origin row per node and the previous origin is
// lost. Whoever still needs that one must read it first, as insertVersion does. The table must
// already exist.
void noteOrigin(Connection &db, qint64 id, Kind kind)
{
    Query q(db);
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CfRecordOrigin(NodeID, Kind, MadeAt, MadeBy) VALUES(:i,:k,:t,:u)"));
    q.setInt(QStringLiteral("i"), id);
    q.setText(QStringLiteral("k"), kindName(kind));
    q.setInt(QStringLiteral("t"), nowMs());
    q.setText(QStringLiteral("u"), userName());
    q.open();
}

} // namespace

QString kindName(Kind kind)
{
    for (const KindInfo &k : Kinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return QStringLiteral("edit");
}

QString kindText(Kind kind)
{
    for (const KindInfo &k : Kinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.text);
    return QString();
}

// An unknown name reads as Edit instead of failing, so a file holding kinds this table lacks can
// still be listed.
Kind kindFromName(const QString &name)
{
    for (const KindInfo &k : Kinds)
        if (name == QLatin1String(k.name))
            return k.kind;
    return Kind::Edit;
}

// Scopes nest: each remembers the kind it found and puts it back on destruction. They must
// therefore end in reverse order of creation and on the thread that made them, which holds when
// they are local variables.
StoreKind::StoreKind(Kind kind) : m_previous(t_kind)
{
    t_kind = int(kind);
}

StoreKind::~StoreKind()
{
    t_kind = m_previous;
}

Kind scopedKind(Kind otherwise)
{
    return t_kind < 0 ? otherwise : Kind(t_kind);
}

QString userName()
{
    // Asked once: a store should not wait for the user database each time.
    static const QString name = [] {
        struct passwd pw {};
        struct passwd *found = nullptr;
        char buffer[4096];
        // getpwuid_r returns 0 even when the user has no entry, leaving found null, so both are
        // checked. The fallbacks are the USER variable and then the numeric user ID, so the name
        // stored in MadeBy is not empty.
        if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
            return QString::fromLocal8Bit(found->pw_name);
        const QString user = qEnvironmentVariable("USER");
        return user.isEmpty() ? QString::number(::getuid()) : user;
    }();
    return name;
}

void setKeeping(bool on)
{
    g_keeping = on;
}

bool keeping()
{
    return g_keeping;
}

// One table stands for all of them: ensureTables creates the whole set in a single transaction, so
// CfRecordVersion is not there without the others.
bool hasTables(Connection &db)
{
    Query q(db);
    q.exec(QStringLiteral("Select count(*) From sqlite_master Where type='table' And name='CfRecordVersion'"));
    return q.intAt(0) > 0;
}

void ensureTables(Connection &db)
{
    // Joins the writer's transaction; a lone statement gets one of its own.
    WriteTransaction transaction(db);
    // Checked inside the transaction, so another writer cannot create the tables between this test
    // and the statements below.
    if (hasTables(db))
        return;
    // Versions: the content a store replaced, with where that content came from.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS CfRecordVersion(VersionID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " NodeID INTEGER NOT NULL, Kind TEXT NOT NULL, MadeAt INTEGER, MadeBy TEXT,"
        " ReplacedAt INTEGER NOT NULL, Size INTEGER NOT NULL, Packed INTEGER NOT NULL DEFAULT 0, Content BLOB)"));
    // Serves versions(), which selects by NodeID and sorts by VersionID, without scanning the
    // stored contents.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS CfRecordVersionNode ON CfRecordVersion(NodeID, VersionID)"));
    // Where the present content of a record came from.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CfRecordOrigin(NodeID INTEGER PRIMARY KEY,"
                              " Kind TEXT NOT NULL, MadeAt INTEGER NOT NULL, MadeBy TEXT NOT NULL)"));
    // The recycle bin: one entry per deleted subtree, its ZLTable rows as they were.
    db.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS CfBin(BinID INTEGER PRIMARY KEY AUTOINCREMENT, RootID INTEGER NOT NULL,"
        " ParentID TEXT, Name TEXT, Path TEXT, Kind TEXT NOT NULL, DeletedAt INTEGER NOT NULL,"
        " DeletedBy TEXT NOT NULL, Size INTEGER NOT NULL, Nodes INTEGER NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CfBinRow(BinID INTEGER NOT NULL, ID, NodeIndex, SID, PID,"
                              " TID, MBID, Name, GridFile, Code)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS CfBinRowBin ON CfBinRow(BinID)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS CfBinRowID ON CfBinRow(ID)"));
    transaction.commit();
}

namespace {
// A Word 97 record shrinks to about a tenth at the fastest level, so a version
// writes a few pages where a copy would write them all; zip packages (.docx,
// .odt) are compressed already. Beyond this size the copy stays in the engine.
constexpr qint64 PackLimit = 64LL * 1024 * 1024;

bool worthPacking(const QByteArray &bytes)
{
    if (bytes.startsWith("PK\x03\x04"))
        return false;
    // A sample tells bytes that do not pack (pictures, encrypted files) before
    // the whole is compressed for nothing.
    const QByteArray sample = bytes.left(8192);
    // Below 1024 bytes the sample says too little, so such content is always tried. A full sample
    // of 8192 bytes must shrink below 7372 bytes, that is by about a tenth, before the whole is
    // compressed.
    return sample.size() < 1024 || deflateBytes(sample, 1).size() < sample.size() * 9 / 10;
}

// Returns an empty array when the stream is broken or does not unpack to exactly size bytes.
// Callers compare the result's length with the Size column to detect damage. An empty document
// does not get here, because packOf never returns a packed form for it.
QByteArray unpack(const QByteArray &stream, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = uLongf(size);
    if (size > PackLimit
        || ::uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(stream.constData()),
                        uLong(stream.size()))
               != Z_OK
        || qint64(length) != size)
        return {};
    return out;
}

// The packed form of bytes at level; empty when they do not pack.
QByteArray packOf(const QByteArray &bytes, int level)
{
    if (bytes.size() > PackLimit || !worthPacking(bytes))
        return {};
    QByteArray packed = deflateBytes(bytes, level);
    // Packing that saves nothing is discarded, and the empty result makes keepReplaced store the
    // content as it is.
    if (packed.size() >= bytes.size())
        packed.clear();
    return packed;
}

// The version row, with the origin of the content it keeps, in one statement.
// packed null: the row's content copied inside the engine, as it is.
void insertVersion(Connection &db, qint64 id, qint64 size, const QByteArray *packed)
{
    Query insert(db);
    if (packed) {
        // Selecting from a single constant row with a left join inserts the version even when the
        // node has no origin row; Kind is then 'new' and MadeAt and MadeBy stay NULL.
        insert.setSql(QStringLiteral("INSERT INTO CfRecordVersion(NodeID, Kind, MadeAt, MadeBy, ReplacedAt, Size, Packed, Content)"
                                     " Select :i, coalesce(o.Kind, 'new'), o.MadeAt, o.MadeBy, :t, :s, 1, :c"
                                     " From (Select 1) Left Join CfRecordOrigin o On o.NodeID = :i"));
        insert.setBlob(QStringLiteral("c"), *packed);
    } else {
        // The old document never passes through memory.
        insert.setSql(QStringLiteral("INSERT INTO CfRecordVersion(NodeID, Kind, MadeAt, MadeBy, ReplacedAt, Size, Packed, Content)"
                                     " Select :i, coalesce(o.Kind, 'new'), o.MadeAt, o.MadeBy, :t, :s, 0, z.GridFile"
                                     " From ZLTable z Left Join CfRecordOrigin o On o.NodeID = :i Where z.ID = :i"));
    }
    insert.setInt(QStringLiteral("i"), id);
    insert.setInt(QStringLiteral("t"), nowMs());
    insert.setInt(QStringLiteral("s"), size);
    insert.open();
}
} // namespace

// One packing task, owned jointly by the m_jobs list and the worker's lambda, so either may let go
// first. id, hash and size are set before the worker sees the job and do not change, so they are
// read without the lock; state and packed are guarded by mutex.
struct PackAhead::Job
{
    qint64 id = 0;
    QByteArray hash;
    qint64 size = 0;
    std::mutex mutex;
    std::condition_variable ready;
    // Dropped: no longer wanted before it began, so the worker skips it.
    enum State { Queued, Running, Done, Dropped } state = Queued;
    QByteArray packed;

    // Drops it unless it has begun; whether it has.
    bool dropUnlessBegun()
    {
        // Deciding and marking happen under one lock, so the worker either sees Dropped and skips
        // the job or has already moved it to Running. Running and Done both return true.
        std::lock_guard lock(mutex);
        if (state == Queued)
            state = Dropped;
        return state != Dropped;
    }
};

PackAhead::PackAhead() = default;

// Queued jobs are dropped first, so the wait lasts no longer than the one job that may be running.
PackAhead::~PackAhead()
{
    clear();
    if (m_pool)
        m_pool->waitForDone();
}

// Replaces any earlier job for the same record, since only its latest content can be the one
// replaced next. m_jobs has no lock, so prepare, take and clear must be called from one thread.
// The lambda shares the data of bytes without copying it, so an array made with fromRawData would
// have to outlive the job.
void PackAhead::prepare(qint64 id, const QByteArray &hash, const QByteArray &bytes)
{
    if (bytes.size() > PackLimit)
        return;
    // The comma expression drops the job if it is still queued and then yields true, so it leaves
    // the list either way. A job already running finishes, but nobody collects its result.
    std::erase_if(m_jobs, [id](const std::shared_ptr<Job> &j) { return j->id == id && (j->dropUnlessBegun(), true); });
    // A few records open in turn; older ones are packed at their store if it comes.
    constexpr size_t Kept = 8;
    // With eight jobs listed the oldest makes room, so the list never exceeds eight.
    if (m_jobs.size() >= Kept) {
        m_jobs.front()->dropUnlessBegun();
        m_jobs.erase(m_jobs.begin());
    }
    auto job = std::make_shared<Job>();
    job->id = id;
    job->hash = hash;
    job->size = bytes.size();
    m_jobs.push_back(job);
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(1);
    }
    // Off the store's path, packing harder costs a store nothing and its
    // version writes fewer pages; a large record, which a store may follow
    // soon after its load, is packed fast.
    const int level = bytes.size() > 8 * 1024 * 1024 ? 1 : Z_DEFAULT_COMPRESSION;
    m_pool->start([job, bytes, level] {
        {
            // The lock covers only the change of state. Holding it while packing would make
            // dropUnlessBegun, and with it the calling thread, wait for the whole compression.
            std::lock_guard lock(job->mutex);
            if (job->state != Job::Queued)
                return;
            job->state = Job::Running;
        }
        QByteArray packed = packOf(bytes, level);
        std::lock_guard lock(job->mutex);
        job->packed = std::move(packed);
        job->state = Job::Done;
        job->ready.notify_all();
    });
}

// Nullopt means nothing usable was prepared and the caller must pack itself; an empty array means
// packing was tried and does not pay. The job leaves the list in every case, so a result is handed
// out once. If the worker has begun on matching content, this blocks until it is done.
std::optional<QByteArray> PackAhead::take(qint64 id, const QByteArray &hash, qint64 size)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [id](const std::shared_ptr<Job> &j) { return j->id == id; });
    if (it == m_jobs.end())
        return std::nullopt;
    const std::shared_ptr<Job> job = *it;
    m_jobs.erase(it);
    // Not yet begun: packing it here is sooner than waiting for its turn.
    if (!job->dropUnlessBegun() || job->hash != hash || job->size != size)
        return std::nullopt;
    std::unique_lock lock(job->mutex);
    // The condition is tested before sleeping, so a job that finished earlier returns at once.
    job->ready.wait(lock, [&] { return job->state == Job::Done; });
    return job->packed;
}

void PackAhead::clear()
{
    for (const std::shared_ptr<Job> &job : m_jobs)
        job->dropUnlessBegun();
    m_jobs.clear();
}

void keepReplaced(Connection &db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("Select GridFile From ZLTable Where ID=:i And GridFile Is Not Null"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (q.eof())
        return; // no document yet: nothing is replaced
    // The hash can stay empty because it only serves to match a prepared job, and none is passed.
    keepReplaced(db, id, {q.blobAt(0), {}}, nullptr);
}

// Opens no transaction of its own around the two writes, so the caller should hold one that also
// covers its update of GridFile; otherwise a failure could leave a version for a store that never
// happened. old.bytes must stay valid until this returns, as it is used without a copy.
void keepReplaced(Connection &db, qint64 id, const Replaced &old, PackAhead *ahead)
{
    ensureTables(db);
    const qint64 size = old.bytes.size();
    std::optional<QByteArray> packed = ahead ? ahead->take(id, old.hash, size) : std::nullopt;
    if (!packed)
        packed = packOf(QByteArray::fromRawData(old.bytes.constData(), old.bytes.size()), 1);
    // The version must be inserted before noteOrigin overwrites the origin it copies. For a node
    // made as New at 9:00 and edited at 10:00, the version row gets kind new, MadeAt 9:00 and
    // ReplacedAt 10:00, and the origin row then says edit, 10:00.
    insertVersion(db, id, size, packed->isEmpty() ? nullptr : &*packed);
    noteOrigin(db, id, storeKind());
}

void noteMade(Connection &db, qint64 id)
{
    WriteTransaction transaction(db);
    ensureTables(db);
    noteOrigin(db, id, insertKind());
    transaction.commit();
}

// The highest node ID the history or the recycle bin still mentions. A new node given such an ID
// would take over a deleted record's versions. With 40 the highest live ID and 45 in the bin, this
// returns 45, so a caller has to go above both.
qint64 highestNodeId(Connection &db)
{
    if (!hasTables(db))
        return 0;
    Query q(db);
    // Each part needs its coalesce, because SQLite's max with several arguments is NULL as soon as
    // one of them is. CfBinRow.ID has no declared type and may hold text, hence the cast, without
    // which 9 would sort above 10.
    q.exec(QStringLiteral("Select max(coalesce((Select max(NodeID) From CfRecordVersion), 0),"
                          " coalesce((Select max(NodeID) From CfRecordOrigin), 0),"
                          " coalesce((Select max(CAST(ID AS INTEGER)) From CfBinRow), 0))"));
    return q.eof() ? 0 : q.intAt(0);
}

namespace {
// readVersion reads most of these by position, so the order here and its indexes must change
// together.
const QString VersionColumns = QStringLiteral("VersionID, NodeID, Kind, MadeAt, MadeBy, ReplacedAt, Size");

Version readVersion(const Query &q)
{
    Version v;
    v.id = q.intAt(0);
    v.nodeId = q.intAt(1);
    v.kind = kindFromName(q.textAt(2));
    v.madeAt = timeOf(q, QStringLiteral("MadeAt"));
    v.madeBy = q.textAt(4);
    v.replacedAt = timeOf(q, QStringLiteral("ReplacedAt"));
    v.size = q.intAt(6);
    return v;
}
} // namespace

std::vector<Version> versions(Connection &db, qint64 nodeId)
{
    std::vector<Version> out;
    if (!hasTables(db))
        return out;
    Query q(db);
    q.setSql(QStringLiteral("Select %1 From CfRecordVersion Where NodeID=:n Order By VersionID").arg(VersionColumns));
    q.setInt(QStringLiteral("n"), nodeId);
    for (q.open(); !q.eof(); q.next())
        out.push_back(readVersion(q));
    return out;
}

// Describes the content now in the live row. Without an origin row only nodeId is filled in and
// the rest keeps the defaults of Version.
Version current(Connection &db, qint64 nodeId)
{
    Version v;
    v.nodeId = nodeId;
    if (!hasTables(db))
        return v;
    Query q(db);
    q.setSql(QStringLiteral("Select Kind, MadeAt, MadeBy From CfRecordOrigin Where NodeID=:n"));
    q.setInt(QStringLiteral("n"), nodeId);
    q.open();
    if (!q.eof()) {
        v.kind = kindFromName(q.textAt(0));
        v.madeAt = timeOf(q, QStringLiteral("MadeAt"));
        v.madeBy = q.textAt(2);
    }
    return v;
}

// Returns false when this node has no such version, and throws when the version is damaged or the
// file cannot be written. The version must match both IDs, so one record's version cannot be
// written out for another.
bool writeVersion(Connection &db, qint64 nodeId, qint64 versionId, const QString &path)
{
    if (!hasTables(db))
        return false;
    Query q(db);
    q.setSql(QStringLiteral("Select Content, Size, length(Content), Packed From CfRecordVersion Where VersionID=:v And NodeID=:n"));
    q.setInt(QStringLiteral("v"), versionId);
    q.setInt(QStringLiteral("n"), nodeId);
    q.open();
    if (q.eof())
        return false;
    const QString damaged = QStringLiteral("节点 %1 的版本 %2 已损坏，内容无法完整读出。").arg(nodeId).arg(versionId);
    if (q.intAt(3) != 0) {
        const QByteArray bytes = unpack(q.fieldBlob(QStringLiteral("Content")), q.intAt(1));
        // Checked before the file is opened, so a damaged version does not truncate what is
        // already at path.
        if (bytes.size() != q.intAt(1))
            throw DatabaseError(damaged, SQLITE_CORRUPT);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
            throw Error(QStringLiteral("无法写入文件：%1").arg(path));
        f.close();
        // Some write errors only show up when the file is closed, so the state is looked at once
        // more.
        if (f.error() != QFileDevice::NoError)
            throw Error(QStringLiteral("无法写入文件：%1").arg(path));
        return true;
    }
    if (q.intAt(1) != q.intAt(2) || q.fieldBlobSize(QStringLiteral("Content")) != q.intAt(1))
        throw DatabaseError(damaged, SQLITE_CORRUPT);
    q.fieldBlobToFile(QStringLiteral("Content"), path);
    return true;
}

// An empty result means either that there is no such version or that the version itself is empty;
// a packed one that does not unpack to its recorded size throws.
QByteArray versionBytes(Connection &db, qint64 nodeId, qint64 versionId)
{
    if (!hasTables(db))
        return {};
    Query q(db);
    q.setSql(QStringLiteral("Select Content, Size, Packed From CfRecordVersion Where VersionID=:v And NodeID=:n"));
    q.setInt(QStringLiteral("v"), versionId);
    q.setInt(QStringLiteral("n"), nodeId);
    q.open();
    if (q.eof())
        return {};
    if (q.intAt(2) == 0)
        return q.fieldBlob(QStringLiteral("Content"));
    const QByteArray bytes = unpack(q.fieldBlob(QStringLiteral("Content")), q.intAt(1));
    if (bytes.size() != q.intAt(1))
        throw DatabaseError(QStringLiteral("节点 %1 的版本 %2 已损坏，内容无法完整读出。").arg(nodeId).arg(versionId),
                            SQLITE_CORRUPT);
    return bytes;
}

std::vector<Entry> entries(Connection &db)
{
    std::vector<Entry> out;
    if (!hasTables(db))
        return out;
    Query q(db);
    // The room a version takes is what it holds in the file.
    q.exec(QStringLiteral("Select VersionID, NodeID, length(Content), coalesce(MadeAt, ReplacedAt) From CfRecordVersion"));
    for (; !q.eof(); q.next())
        out.push_back({q.intAt(0), q.intAt(1), q.intAt(2), q.intAt(3)});
    return out;
}

// Works on the list alone. First, each record keeps everything newer than keepAllDays and, of
// older versions, the last one of each day: of three made on one old day at 9:00, 12:00 and 17:00,
// only the 17:00 one stays. Then, if the rest exceeds the budget, the oldest go across all
// records, sparing the newest minPerRecord of each.
QList<qint64> plan(std::vector<Entry> all, const QDateTime &now, const Retention &rule)
{
    // Newest first within each record.
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        if (a.nodeId != b.nodeId)
            return a.nodeId < b.nodeId;
        if (a.atMs != b.atMs)
            return a.atMs > b.atMs;
        return a.id > b.id;
    });
    const qint64 recent = now.addDays(-rule.keepAllDays).toMSecsSinceEpoch();
    QList<qint64> gone;
    struct Kept
    {
        const Entry *entry;
        int rank; // 0 for the newest kept version of its record
    };
    std::vector<Kept> kept;
    qint64 total = 0;
    for (size_t i = 0; i < all.size();) {
        size_t j = i;
        int rank = 0;
        QDate lastDay;
        for (; j < all.size() && all[j].nodeId == all[i].nodeId; ++j) {
            const Entry &e = all[j];
            if (e.atMs < recent) {
                const QDate day = QDateTime::fromMSecsSinceEpoch(e.atMs).date();
                // Entries run from newest to oldest, so the first one met on a day is that day's
                // last. lastDay starts null, which equals no real day, and recent versions do not
                // set it, so they never displace an older one of the same day. Days are counted in
                // local time.
                if (day == lastDay) {
                    gone << e.id;
                    continue;
                }
                lastDay = day;
            }
            // Only kept versions advance the rank, so minPerRecord counts survivors of the daily
            // thinning. The pointer into all stays valid because the list is not changed after
            // sorting.
            kept.push_back({&e, rank++});
            total += e.size;
        }
        i = j;
    }
    // A budget of zero means no limit on size.
    if (rule.budgetBytes > 0 && total > rule.budgetBytes) {
        std::vector<const Kept *> spare;
        for (const Kept &k : kept)
            if (k.rank >= rule.minPerRecord)
                spare.push_back(&k);
        std::sort(spare.begin(), spare.end(), [](const Kept *a, const Kept *b) {
            if (a->entry->atMs != b->entry->atMs)
                return a->entry->atMs < b->entry->atMs;
            return a->entry->id < b->entry->id;
        });
        for (const Kept *k : spare) {
            // Stops as soon as the rest fits. With a total of 120, a budget of 100 and spare
            // versions of 15, 10 and 30 from the oldest on, the first two go and 95 remains. If
            // the spared versions alone exceed the budget, the total stays above it.
            if (total <= rule.budgetBytes)
                break;
            gone << k->entry->id;
            total -= k->entry->size;
        }
    }
    std::sort(gone.begin(), gone.end());
    return gone;
}

qint64 budgetOf(Connection &db, int percent)
{
    if (percent <= 0)
        return 0;
    Query q(db);
    q.exec(QStringLiteral("PRAGMA page_count"));
    const qint64 pages = q.intAt(0);
    q.exec(QStringLiteral("PRAGMA page_size"));
    // Dividing before multiplying keeps the product small at the cost of a little rounding: 25600
    // pages of 4096 bytes at 20 percent give 1048576 times 20, or 20971520 bytes.
    return pages * q.intAt(0) / 100 * percent;
}

// Deletes in batches, so 40 versions take transactions of 16, 16 and 8 and, unless the caller
// holds a transaction, other writers get a turn in between. A failure keeps the batches already
// committed, and the next run plans afresh. Version IDs are not reused thanks to AUTOINCREMENT, so
// a planned ID cannot hit a version added meanwhile.
qint64 trim(Connection &db, const Retention &rule, const QDateTime &now)
{
    const QList<qint64> gone = plan(entries(db), now, rule);
    constexpr int Batch = 16;
    Query q(db);
    for (qsizetype i = 0; i < gone.size(); i += Batch) {
        WriteTransaction transaction(db);
        q.setSql(QStringLiteral("Delete From CfRecordVersion Where VersionID=:v"));
        for (qsizetype k = i; k < std::min(gone.size(), i + Batch); ++k) {
            q.setInt(QStringLiteral("v"), gone[k]);
            q.open();
        }
        q.close();
        transaction.commit();
    }
    return gone.size();
}

// Only the size budget depends on the file; the days and the minimum per record keep the defaults
// of Retention.
Retention retention(Connection &db, int percent)
{
    Retention rule;
    rule.budgetBytes = budgetOf(db, percent);
    return rule;
}

// Uses a connection of its own, so the caller needs no open project. A file without history is
// left as it is and gives 0.
qint64 trimFile(const QString &path, int percent)
{
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.setKind(FileKind::Project);
    db.connect();
    if (!hasTables(db))
        return 0;
    return trim(db, retention(db, percent));
}

// The statement must return the ID in its first column. It may name the history tables freely,
// because it is not run when they do not exist.
QList<qint64> idList(Connection &db, const QString &sql)
{
    QList<qint64> out;
    if (!hasTables(db))
        return out;
    Query q(db);
    for (q.exec(sql); !q.eof(); q.next())
        out << q.intAt(0);
    return out;
}

// A version is an orphan only when its node is neither in ZLTable nor in the recycle bin; a binned
// record keeps its history in case it comes back.
QList<qint64> orphanVersions(Connection &db)
{
    return idList(db, QStringLiteral("Select VersionID From CfRecordVersion v Where Not Exists"
                                     " (Select 1 From ZLTable z Where z.ID = v.NodeID)"
                                     " And Not Exists (Select 1 From CfBinRow b Where b.ID = v.NodeID) Order By VersionID"));
}

QList<qint64> orphanOrigins(Connection &db)
{
    return idList(db, QStringLiteral("Select NodeID From CfRecordOrigin o Where Not Exists"
                                     " (Select 1 From ZLTable z Where z.ID = o.NodeID)"
                                     " And Not Exists (Select 1 From CfBinRow b Where b.ID = o.NodeID) Order By NodeID"));
}

// Removes both the versions and the origin of each node, leaving ZLTable and the bin alone. It
// opens no transaction, so a caller that needs all or nothing must hold one. Repeated or unknown
// IDs simply match no rows.
void eraseOf(Connection &db, const QList<qint64> &nodeIds)
{
    if (nodeIds.isEmpty() || !hasTables(db))
        return;
    Query versions(db);
    versions.setSql(QStringLiteral("Delete From CfRecordVersion Where NodeID=:n"));
    Query origins(db);
    origins.setSql(QStringLiteral("Delete From CfRecordOrigin Where NodeID=:n"));
    for (const qint64 id : nodeIds) {
        versions.setInt(QStringLiteral("n"), id);
        versions.open();
        origins.setInt(QStringLiteral("n"), id);
        origins.open();
    }
}

} // namespace cf::history

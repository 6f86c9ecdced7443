#include "data/RecycleBin.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/RecordHistory.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace cf::recycle {

namespace {

thread_local bool t_erasing = false;

QString sqlList(const QList<qint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The names from the root down to the row with that ID, the row included.
QString pathOf(Connection &db, const QString &id)
{
    QStringList names;
    QSet<QString> seen;
    Query q(db);
    q.setSql(QStringLiteral("Select PID, Name From ZLTable Where ID=:i"));
    for (QString at = id; !at.isEmpty() && at != QLatin1String("0") && !seen.contains(at);) {
        seen.insert(at);
        q.setIntOrText(QStringLiteral("i"), at);
        q.open();
        if (q.eof())
            break;
        names.prepend(q.textAt(1));
        at = q.textAt(0);
    }
    return names.join(QLatin1Char('/'));
}

qint64 rootId(Connection &db)
{
    Query q(db);
    q.exec(QStringLiteral("Select ID From ZLTable Where SID=-1 Or SID='-1' Order By ID Limit 1"));
    if (q.eof())
        throw Error(QStringLiteral("工程中没有根节点，无法还原。"));
    return q.intAt(0);
}

bool rowExists(Connection &db, const QString &id)
{
    Query q(db);
    q.setSql(QStringLiteral("Select 1 From ZLTable Where ID=:i"));
    q.setIntOrText(QStringLiteral("i"), id);
    q.open();
    return !q.eof();
}

bool entryExists(Connection &db, qint64 binId)
{
    if (!history::hasTables(db))
        return false;
    Query q(db);
    q.setSql(QStringLiteral("Select 1 From CfBin Where BinID=:b"));
    q.setInt(QStringLiteral("b"), binId);
    q.open();
    return !q.eof();
}

QList<qint64> entryNodeIds(Connection &db, qint64 binId)
{
    QList<qint64> ids;
    Query q(db);
    q.setSql(QStringLiteral("Select ID From CfBinRow Where BinID=:b Order By CAST(ID AS INTEGER)"));
    q.setInt(QStringLiteral("b"), binId);
    for (q.open(); !q.eof(); q.next())
        ids << q.intAt(0);
    return ids;
}

void eraseEntry(Connection &db, qint64 binId)
{
    // The versions of rows that a live row does not share an ID with.
    QList<qint64> nodes;
    for (const qint64 id : entryNodeIds(db, binId))
        if (!rowExists(db, QString::number(id)))
            nodes << id;
    history::eraseOf(db, nodes);
    Query q(db);
    q.setSql(QStringLiteral("Delete From CfBinRow Where BinID=:b"));
    q.setInt(QStringLiteral("b"), binId);
    q.open();
    q.setSql(QStringLiteral("Delete From CfBin Where BinID=:b"));
    q.setInt(QStringLiteral("b"), binId);
    q.open();
}
} // namespace

Erasing::Erasing() : m_previous(t_erasing)
{
    t_erasing = true;
}

Erasing::~Erasing()
{
    t_erasing = m_previous;
}

bool erasing()
{
    return t_erasing;
}

QList<qint64> storedSubtree(Connection &db, qint64 id)
{
    QList<qint64> ids;
    Query q(db);
    // Union, not Union All: a loop of parents ends.
    q.setSql(QStringLiteral("WITH RECURSIVE below(i) AS (Select ID From ZLTable Where ID=:i"
                            " Union Select z.ID From ZLTable z Join below On z.PID = below.i)"
                            " Select i From below"));
    q.setInt(QStringLiteral("i"), id);
    for (q.open(); !q.eof(); q.next())
        ids << q.intAt(0);
    return ids;
}

qint64 keep(Connection &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return 0;
    if (t_erasing) {
        history::eraseOf(db, ids);
        return 0;
    }
    WriteTransaction transaction(db);
    history::ensureTables(db);
    const QString top = QString::number(ids.front());
    Query q(db);
    q.setSql(QStringLiteral("Select PID, Name From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), ids.front());
    q.open();
    if (q.eof())
        return 0; // gone already: nothing to keep
    const QString parent = q.textAt(0);
    const QString name = q.textAt(1);
    q.close();
    const QString list = sqlList(ids);
    q.exec(QStringLiteral("Select coalesce(sum(length(GridFile)), 0) + coalesce((Select sum(Size) From CfRecordVersion"
                          " Where NodeID In (%1)), 0) From ZLTable Where ID In (%1)")
               .arg(list));
    const qint64 size = q.intAt(0);
    q.setSql(QStringLiteral("INSERT INTO CfBin(RootID, ParentID, Name, Path, Kind, DeletedAt, DeletedBy, Size, Nodes)"
                            " VALUES(:r,:p,:n,:w,:k,:t,:u,:s,:c)"));
    q.setInt(QStringLiteral("r"), ids.front());
    q.setText(QStringLiteral("p"), parent);
    q.setText(QStringLiteral("n"), name);
    q.setText(QStringLiteral("w"), pathOf(db, parent));
    q.setText(QStringLiteral("k"), history::scopedKind(history::Kind::Edit) == history::Kind::Statistics
                                       ? QStringLiteral("statistics")
                                       : QStringLiteral("delete"));
    q.setInt(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    q.setText(QStringLiteral("u"), history::userName());
    q.setInt(QStringLiteral("s"), size);
    q.setInt(QStringLiteral("c"), ids.size());
    q.open();
    const qint64 binId = db.lastInsertRowId();
    // The rows as they are, every column, the documents copied inside the engine.
    q.setSql(QStringLiteral("INSERT INTO CfBinRow Select :b, ID, NodeIndex, SID, PID, TID, MBID, Name, GridFile, Code"
                            " From ZLTable Where ID=:i"));
    for (const qint64 id : ids) {
        q.setInt(QStringLiteral("b"), binId);
        q.setInt(QStringLiteral("i"), id);
        q.open();
    }
    transaction.commit();
    return binId;
}

QString kindText(const QString &kind)
{
    return kind == QLatin1String("statistics") ? QStringLiteral("统计替换") : QStringLiteral("删除");
}

std::vector<Entry> entries(Connection &db)
{
    std::vector<Entry> out;
    if (!history::hasTables(db))
        return out;
    Query q(db);
    q.exec(QStringLiteral("Select BinID, RootID, ParentID, Name, Path, Kind, DeletedAt, DeletedBy, Size, Nodes"
                          " From CfBin Order By BinID Desc"));
    for (; !q.eof(); q.next()) {
        Entry e;
        e.id = q.intAt(0);
        e.rootId = q.intAt(1);
        e.parentId = q.textAt(2);
        e.name = q.textAt(3);
        e.path = q.textAt(4);
        e.kind = q.textAt(5);
        e.deletedAt = QDateTime::fromMSecsSinceEpoch(q.intAt(6));
        e.deletedBy = q.textAt(7);
        e.size = q.intAt(8);
        e.nodes = q.intAt(9);
        out.push_back(e);
    }
    return out;
}

Restored restore(Connection &db, qint64 binId)
{
    WriteTransaction transaction(db);
    if (!entryExists(db, binId))
        throw Error(NoSuchEntryMessage.arg(binId));
    struct Row
    {
        qint64 rowid;
        QString id, pid, sid, tid;
    };
    std::vector<Row> rows;
    {
        Query q(db);
        q.setSql(QStringLiteral("Select rowid, ID, PID, SID, TID From CfBinRow Where BinID=:b Order By CAST(ID AS INTEGER)"));
        q.setInt(QStringLiteral("b"), binId);
        for (q.open(); !q.eof(); q.next())
            rows.push_back({q.intAt(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4)});
    }
    if (rows.empty())
        throw Error(QStringLiteral("回收站项目 %1 是空的，无法还原。").arg(binId));
    QSet<QString> inEntry;
    for (const Row &r : rows)
        inEntry.insert(r.id);
    // Taken IDs: the whole entry is numbered anew above every ID the file knows,
    // in the old order, so parents stay before children.
    QHash<QString, QString> renamed;
    bool clash = false;
    for (const Row &r : rows)
        clash = clash || rowExists(db, r.id);
    if (clash) {
        Query q(db);
        q.exec(QStringLiteral("Select MAX(ID) From ZLTable"));
        qint64 next = std::max(q.intAt(0), history::highestNodeId(db)) + 1;
        for (const Row &r : rows)
            renamed.insert(r.id, QString::number(next++));
    }
    const auto newId = [&](const QString &id) { return renamed.value(id, id); };
    bool statisticsThere = false;
    {
        Query q(db);
        q.exec(QStringLiteral("Select 1 From ZLTable Where TID='-1' And (SID=0 Or SID='0') Limit 1"));
        statisticsThere = !q.eof();
    }
    Restored out;
    Query insert(db);
    insert.setSql(QStringLiteral("INSERT INTO ZLTable Select :i, NodeIndex, SID, :p, CASE WHEN :c THEN '' ELSE TID END,"
                                 " MBID, Name, GridFile, Code From CfBinRow Where rowid=:r"));
    QString root;
    for (const Row &r : rows) {
        QString pid = r.pid;
        if (inEntry.contains(pid)) {
            pid = newId(pid);
        } else if (!rowExists(db, pid)) {
            if (root.isEmpty())
                root = QString::number(rootId(db));
            pid = root;
            out.atRoot = true;
        }
        const bool plainFolder = statisticsThere && r.tid == QLatin1String("-1") && r.sid == QLatin1String("0");
        insert.setIntOrText(QStringLiteral("i"), newId(r.id));
        insert.setIntOrText(QStringLiteral("p"), pid);
        insert.setInt(QStringLiteral("c"), plainFolder ? 1 : 0);
        insert.setInt(QStringLiteral("r"), r.rowid);
        insert.open();
        out.ids << newId(r.id).toLongLong();
    }
    if (clash) {
        Query q(db);
        for (auto it = renamed.constBegin(); it != renamed.constEnd(); ++it) {
            for (const QString &table : {QStringLiteral("CfRecordVersion"), QStringLiteral("CfRecordOrigin")}) {
                q.setSql(QStringLiteral("Update %1 Set NodeID=:n Where NodeID=:o").arg(table));
                q.setInt(QStringLiteral("n"), it.value().toLongLong());
                q.setInt(QStringLiteral("o"), it.key().toLongLong());
                q.open();
            }
        }
    }
    {
        Query q(db);
        q.setSql(QStringLiteral("Select RootID From CfBin Where BinID=:b"));
        q.setInt(QStringLiteral("b"), binId);
        q.open();
        out.topId = newId(QString::number(q.intAt(0))).toLongLong();
        q.setSql(QStringLiteral("Delete From CfBinRow Where BinID=:b"));
        q.setInt(QStringLiteral("b"), binId);
        q.open();
        q.setSql(QStringLiteral("Delete From CfBin Where BinID=:b"));
        q.setInt(QStringLiteral("b"), binId);
        q.open();
    }
    std::sort(out.ids.begin(), out.ids.end());
    transaction.commit();
    return out;
}

void purge(Connection &db, qint64 binId)
{
    {
        WriteTransaction transaction(db);
        if (!entryExists(db, binId))
            throw Error(NoSuchEntryMessage.arg(binId));
        eraseEntry(db, binId);
        transaction.commit();
    }
    giveBackSpace(db);
}

qint64 purgeEntries(Connection &db, const QList<qint64> &binIds)
{
    if (!history::hasTables(db) || binIds.isEmpty())
        return 0;
    qint64 count = 0;
    {
        WriteTransaction transaction(db);
        for (const qint64 id : binIds)
            if (entryExists(db, id)) {
                eraseEntry(db, id);
                ++count;
            }
        transaction.commit();
    }
    giveBackSpace(db);
    return count;
}

qint64 purgeAll(Connection &db)
{
    if (!history::hasTables(db))
        return 0;
    qint64 count = 0;
    {
        WriteTransaction transaction(db);
        QList<qint64> ids;
        Query q(db);
        for (q.exec(QStringLiteral("Select BinID From CfBin")); !q.eof(); q.next())
            ids << q.intAt(0);
        q.close();
        for (const qint64 id : ids)
            eraseEntry(db, id);
        // Rows without an entry go too: the bin is empty afterwards.
        db.execute(QStringLiteral("Delete From CfBinRow"));
        count = ids.size();
        transaction.commit();
    }
    giveBackSpace(db);
    return count;
}


QList<qint64> orphanRowEntries(Connection &db)
{
    return history::idList(db, QStringLiteral("Select Distinct BinID From CfBinRow r Where Not Exists"
                                     " (Select 1 From CfBin b Where b.BinID = r.BinID) Order By BinID"));
}

QList<qint64> emptyEntries(Connection &db)
{
    return history::idList(db, QStringLiteral("Select BinID From CfBin b Where Not Exists"
                                     " (Select 1 From CfBinRow r Where r.BinID = b.BinID) Order By BinID"));
}

void dropOrphans(Connection &db, const QList<qint64> &rowEntries, const QList<qint64> &empty)
{
    Query q(db);
    for (const qint64 id : rowEntries) {
        // Their documents' versions go with them, unless a live row has the ID.
        QList<qint64> nodes;
        for (const qint64 node : entryNodeIds(db, id))
            if (!rowExists(db, QString::number(node)))
                nodes << node;
        history::eraseOf(db, nodes);
        q.setSql(QStringLiteral("Delete From CfBinRow Where BinID=:b"));
        q.setInt(QStringLiteral("b"), id);
        q.open();
    }
    for (const qint64 id : empty) {
        q.setSql(QStringLiteral("Delete From CfBin Where BinID=:b"));
        q.setInt(QStringLiteral("b"), id);
        q.open();
    }
}

void giveBackSpace(Connection &db)
{
    Query q(db);
    q.exec(QStringLiteral("PRAGMA auto_vacuum"));
    const bool incremental = !q.eof() && q.intAt(0) == 2;
    q.close();
    if (incremental)
        db.execute(QStringLiteral("PRAGMA incremental_vacuum"));
}

} // namespace cf::recycle

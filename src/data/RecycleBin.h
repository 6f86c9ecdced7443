#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

namespace cf {

class Connection;

// 回收站: a deleted subtree keeps its ZLTable rows, documents and history in
// tables of this program's own until it is restored or erased for good.
namespace recycle {

// While one lives on this thread, deletes erase for good, history included
// (delete --purge).
class Erasing
{
public:
    Erasing();
    ~Erasing();
    Erasing(const Erasing &) = delete;
    Erasing &operator=(const Erasing &) = delete;

private:
    bool m_previous;
};
bool erasing();

// The node's subtree as the file holds it, the node first and every
// descendant after its parent; empty when the row is gone. What a delete of
// id takes, whatever a view of the tree shows.
QList<qint64> storedSubtree(Connection &db, qint64 id);

// In the delete's write transaction, before the rows go: ids (the subtree,
// its top first, as the tree lists it) become one bin entry. Under Erasing
// their history goes instead. Returns the entry's ID, 0 when erased.
qint64 keep(Connection &db, const QList<qint64> &ids);

struct Entry
{
    qint64 id = 0;
    qint64 rootId = 0;
    QString parentId;
    QString name;
    QString path;      // the parent's path from the root, "工程/基础"
    QString kind;      // "delete" or "statistics"
    QDateTime deletedAt;
    QString deletedBy;
    qint64 size = 0;   // documents and their versions, bytes
    qint64 nodes = 0;
};
QString kindText(const QString &kind);
// Newest first.
std::vector<Entry> entries(Connection &db);

inline const QString NoSuchEntryMessage = QStringLiteral("回收站中没有编号为 %1 的项目。");

struct Restored
{
    QList<qint64> ids;    // the rows put back, in ID order (new IDs when the old were taken)
    qint64 topId = 0;     // the entry's top node
    bool atRoot = false;  // its parent had gone: it went under the root
};
// The entry's rows back in ZLTable in one write transaction, under their old
// parent, or under the root when that has gone. A second statistics folder
// comes back as a plain folder. IDs another row took meanwhile are renumbered,
// their history with them.
Restored restore(Connection &db, qint64 binId);
// Erases the entry with its documents and history, in one write transaction.
void purge(Connection &db, qint64 binId);
// 清空回收站; returns how many entries went.
qint64 purgeAll(Connection &db);
// The entries named, those still there, in one transaction (清空回收站 of
// the entries a window showed: one another writer put there meanwhile stays);
// returns how many went.
qint64 purgeEntries(Connection &db, const QList<qint64> &binIds);

// For check: bin rows whose entry is gone, and entries without rows.
QList<qint64> orphanRowEntries(Connection &db);
QList<qint64> emptyEntries(Connection &db);
// Removes those (inside the caller's transaction).
void dropOrphans(Connection &db, const QList<qint64> &rowEntries, const QList<qint64> &emptyEntries);

// Gives the freed pages back to the file system where the file keeps them
// for incremental vacuum (FULL auto-vacuum gives them back at each commit).
void giveBackSpace(Connection &db);

} // namespace recycle
} // namespace cf

#include "data/TreeJournal.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/RecordHistory.h"
#include "data/RecycleBin.h"
#include "data/SiblingOrder.h"

#include <QHash>

#include <algorithm>
#include <optional>

#include <sqlite3.h>

namespace cf::treejournal {

namespace {

// The journals of this process by connection handle; a connection lives on one thread.
QHash<sqlite3 *, Journal *> &journals()
{
    static QHash<sqlite3 *, Journal *> map;
    return map;
}

Journal *journalOf(Connection &db)
{
    if (!db.handle())
        return nullptr;
    Journal *j = journals().value(db.handle());
    return j && !j->suspended() ? j : nullptr;
}

// The hooks carry the handle, not the journal: a journal gone before its
// connection leaves hooks that find nothing.
int onCommit(void *handle)
{
    if (Journal *j = journals().value(static_cast<sqlite3 *>(handle)))
        j->committed();
    return 0; // the commit goes on
}

void onRollback(void *handle)
{
    if (Journal *j = journals().value(static_cast<sqlite3 *>(handle)))
        j->rolledBack();
}

bool storedSince(Connection &db, const QList<qint64> &ids)
{
    if (!history::hasTables(db))
        return false;
    Query q(db);
    q.setSql(QStringLiteral("Select 1 From CfRecordVersion Where NodeID=:i Limit 1"));
    for (const qint64 id : ids) {
        q.setInt(QStringLiteral("i"), id);
        q.open();
        if (!q.eof())
            return true;
    }
    return false;
}

// The chosen sibling order as it was: each parent's ordered children written
// again, rows chosen since dropped.
void restoreOrder(Connection &db, const QHash<qint64, qint64> &before)
{
    std::vector<qint64> dropped;
    const QHash<qint64, qint64> now = siblingorder::read(db);
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (!before.contains(it.key()))
            dropped.push_back(it.key());
    siblingorder::forget(db, dropped);
    QHash<QString, std::vector<std::pair<qint64, qint64>>> byParent; // parent -> (position, node)
    Query q(db);
    q.setSql(QStringLiteral("Select PID From ZLTable Where ID=:i"));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        q.setInt(QStringLiteral("i"), it.key());
        q.open();
        if (!q.eof())
            byParent[q.textAt(0)].push_back({it.value(), it.key()});
    }
    for (auto &children : byParent) {
        std::sort(children.begin(), children.end());
        std::vector<qint64> ids;
        for (const auto &c : children)
            ids.push_back(c.second);
        siblingorder::write(db, ids);
    }
}

QString parentOf(Connection &db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("Select PID From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    return q.eof() ? QString() : q.textAt(0);
}
} // namespace

Journal::Journal(Connection &db) : m_db(db), m_handle(db.handle())
{
    if (!m_handle)
        throw Error(QStringLiteral("内部错误：撤销记录需要打开的工程。"));
    journals().insert(m_handle, this);
    sqlite3_commit_hook(m_handle, onCommit, m_handle);
    sqlite3_rollback_hook(m_handle, onRollback, m_handle);
}

Journal::~Journal()
{
    // The connection may have closed already: only the map is touched.
    if (journals().value(m_handle) == this)
        journals().remove(m_handle);
}

void Journal::committed()
{
    // A write of the statistics run replaces its folder in ways these notes
    // do not follow: it is no step to take back.
    if (!m_pending.changes.empty() && !m_discard)
        m_steps.push_back(std::move(m_pending));
    m_pending = {};
    m_discard = false;
}

void Journal::rolledBack()
{
    m_pending = {};
    m_discard = false;
}

void Journal::note(Change change)
{
    if (history::scopedKind(history::Kind::Edit) == history::Kind::Statistics)
        m_discard = true;
    m_pending.changes.push_back(std::move(change));
}

Journal::Undone Journal::undo()
{
    if (m_steps.empty())
        throw Error(NothingMessage);
    Step step = std::move(m_steps.back());
    m_steps.pop_back();
    m_suspended = true;
    struct Resume
    {
        bool &flag;
        ~Resume() { flag = false; }
    } resume {m_suspended};
    qint64 show = 0;
    bool renamed = false;
    WriteTransaction transaction(m_db);
    Query q(m_db);
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
        const Change &c = *it;
        switch (c.kind) {
        case Change::Added: {
            const QList<qint64> ids = recycle::storedSubtree(m_db, c.id);
            if (ids.isEmpty())
                break;
            show = parentOf(m_db, c.id).toLongLong();
            // Nothing lost: what was stored into the new rows since goes to the bin.
            std::optional<recycle::Erasing> erase;
            if (!storedSince(m_db, ids) && ids.size() == 1)
                erase.emplace();
            recycle::keep(m_db, ids);
            q.setSql(QStringLiteral("Delete From ZLTable Where ID=:i"));
            for (const qint64 id : ids) {
                q.setInt(QStringLiteral("i"), id);
                q.open();
            }
            break;
        }
        case Change::Renamed:
            q.setSql(QStringLiteral("Update ZLTable Set Name=:n Where ID=:i"));
            q.setText(QStringLiteral("n"), c.name);
            q.setInt(QStringLiteral("i"), c.id);
            q.open();
            show = c.id;
            renamed = true;
            break;
        case Change::Moved:
            // Back only when the old parent is still there.
            q.setSql(QStringLiteral("Update ZLTable Set PID=:p, NodeIndex=:a Where ID=:i And Exists"
                                    " (Select 1 From ZLTable Where ID=:p)"));
            q.setIntOrText(QStringLiteral("p"), c.pid);
            q.setInt(QStringLiteral("a"), c.nodeIndex);
            q.setInt(QStringLiteral("i"), c.id);
            q.open();
            restoreOrder(m_db, c.order);
            show = c.id;
            break;
        case Change::Deleted: {
            bool there = false;
            for (const recycle::Entry &e : recycle::entries(m_db))
                there = there || e.id == c.id;
            if (there)
                show = recycle::restore(m_db, c.id).topId;
            break;
        }
        }
    }
    q.close();
    transaction.commit();
    return {show, renamed};
}

void added(Connection &db, qint64 id)
{
    if (Journal *j = journalOf(db))
        j->note({Change::Added, id, {}, {}, 0});
}

void renamed(Connection &db, qint64 id)
{
    Journal *j = journalOf(db);
    if (!j)
        return;
    Query q(db);
    q.setSql(QStringLiteral("Select Name From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (!q.eof())
        j->note({Change::Renamed, id, q.textAt(0), {}, 0});
}

void moved(Connection &db, qint64 id)
{
    Journal *j = journalOf(db);
    if (!j)
        return;
    Query q(db);
    q.setSql(QStringLiteral("Select PID, NodeIndex From ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (!q.eof())
        j->note({Change::Moved, id, {}, q.textAt(0), q.intAt(1), siblingorder::read(db)});
}

void deleted(Connection &db, qint64 binId)
{
    if (binId <= 0)
        return;
    if (Journal *j = journalOf(db))
        j->note({Change::Deleted, binId, {}, {}, 0});
}

} // namespace cf::treejournal

#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;

namespace cf {

class Connection;

// 撤销 of tree edits while a project is open: what each committed write did
// to the tree (rows added, renamed, moved, deleted into the bin), one step per
// transaction, taken back newest first. Only a connection with a Journal
// records; the notes below cost nothing elsewhere.
namespace treejournal {

struct Change
{
    enum Kind { Added, Renamed, Moved, Deleted } kind = Added;
    qint64 id = 0;       // the node; for Deleted the bin entry
    QString name;        // Renamed: the name before
    QString pid;         // Moved: the parent before
    qint64 nodeIndex = 0; // Moved: the position before
    QHash<qint64, qint64> order; // Moved: the chosen sibling order before
};

struct Step
{
    std::vector<Change> changes;
};

class Journal
{
public:
    // Records the writes of db from now on, until destroyed.
    explicit Journal(Connection &db);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    bool canUndo() const { return !m_steps.empty(); }
    // Every step goes: another writer changed the file, and a step taken back
    // over its changes could undo them or leave rows under a missing parent.
    void forgetSteps() { m_steps.clear(); }
    size_t depth() const { return m_steps.size(); }
    // Takes the last step back in one write transaction; what another writer
    // changed meanwhile is left (a renamed node renamed again keeps its name).
    // Rows it added go for good when nothing was stored into them since,
    // otherwise into the bin. Nothing to undo throws.
    struct Undone
    {
        qint64 show = 0;      // a node to show (0: the root)
        bool renamed = false; // show got its old name back
    };
    Undone undo();
    static inline const QString NothingMessage = QStringLiteral("没有可以撤销的工程树操作。");

    // The hooks' side: on commit the pending changes become a step.
    void committed();
    void rolledBack();
    void note(Change change);
    bool suspended() const { return m_suspended; }

private:
    Connection &m_db;
    sqlite3 *m_handle;
    std::vector<Step> m_steps;
    Step m_pending;
    bool m_suspended = false;
    bool m_discard = false;
};

// In the write, before the row changes.
void added(Connection &db, qint64 id);
void renamed(Connection &db, qint64 id);
void moved(Connection &db, qint64 id);
// binId 0 (erased for good, nothing kept) is no change that can be undone.
void deleted(Connection &db, qint64 binId);

} // namespace treejournal
} // namespace cf

#include "data/SiblingOrder.h"

#include "data/Database.h"

namespace cf::siblingorder {

namespace {
const QString Table = QStringLiteral("CfSiblingOrder");

bool exists(Connection &db)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :n"));
    q.setText(QStringLiteral("n"), Table);
    q.open();
    return !q.eof();
}
} // namespace

QHash<qint64, qint64> read(Connection &db)
{
    QHash<qint64, qint64> positions;
    if (!exists(db))
        return positions;
    Query q(db);
    q.exec(QStringLiteral("SELECT ID, Position FROM CfSiblingOrder"));
    for (; !q.eof(); q.next())
        positions.insert(q.intAt(0), q.intAt(1));
    return positions;
}

void write(Connection &db, const std::vector<qint64> &children)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CfSiblingOrder"
                              "(ID INTEGER PRIMARY KEY, Position INTEGER NOT NULL)"));
    Query q(db);
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CfSiblingOrder(ID, Position) VALUES(:i, :p)"));
    for (size_t i = 0; i < children.size(); ++i) {
        q.setInt(QStringLiteral("i"), children[i]);
        q.setInt(QStringLiteral("p"), qint64(i));
        q.open();
    }
}

void forget(Connection &db, const std::vector<qint64> &nodes)
{
    if (nodes.empty() || !exists(db))
        return;
    Query q(db);
    q.setSql(QStringLiteral("DELETE FROM CfSiblingOrder WHERE ID = :i"));
    for (qint64 id : nodes) {
        q.setInt(QStringLiteral("i"), id);
        q.open();
    }
}

bool chosenFor(Connection &db, qint64 parent)
{
    if (!exists(db))
        return false;
    Query q(db);
    q.setSql(QStringLiteral("SELECT 1 FROM CfSiblingOrder o JOIN ZLTable z ON z.ID = o.ID WHERE z.PID = :p LIMIT 1"));
    q.setInt(QStringLiteral("p"), parent);
    q.open();
    return !q.eof();
}

std::vector<qint64> orphans(Connection &db)
{
    std::vector<qint64> ids;
    if (!exists(db))
        return ids;
    Query q(db);
    q.exec(QStringLiteral("SELECT o.ID FROM CfSiblingOrder o LEFT JOIN ZLTable z ON z.ID = o.ID "
                          "WHERE z.ID IS NULL ORDER BY o.ID"));
    for (; !q.eof(); q.next())
        ids.push_back(q.intAt(0));
    return ids;
}

} // namespace cf::siblingorder

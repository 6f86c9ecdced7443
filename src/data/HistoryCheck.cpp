#include "data/HistoryCheck.h"

#include "data/Database.h"
#include "data/RecordHistory.h"
#include "data/RecycleBin.h"

#include <QMap>

namespace cf::historycheck {

namespace {
// Node ID -> how many rows of versions and origins point at it.
QMap<qint64, int> orphanNodes(Connection &db)
{
    QMap<qint64, int> nodes;
    if (!history::hasTables(db))
        return nodes;
    Query q(db);
    for (const qint64 v : history::orphanVersions(db)) {
        q.setSql(QStringLiteral("Select NodeID From CfRecordVersion Where VersionID=:v"));
        q.setInt(QStringLiteral("v"), v);
        q.open();
        if (!q.eof())
            ++nodes[q.intAt(0)];
    }
    for (const qint64 n : history::orphanOrigins(db))
        nodes[n] += 0;
    return nodes;
}
} // namespace

std::vector<Finding> check(Connection &db)
{
    std::vector<Finding> problems;
    if (!history::hasTables(db))
        return problems;
    const QMap<qint64, int> nodes = orphanNodes(db);
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
        problems.push_back({QStringLiteral("history-orphan"), QString::number(it.key()),
                            QStringLiteral("节点 %1 已不存在（不在工程树中，也不在回收站中），却还有它的历史记录（%2 个版本）")
                                .arg(it.key())
                                .arg(it.value())});
    for (const qint64 bin : recycle::orphanRowEntries(db))
        problems.push_back({QStringLiteral("bin-orphan-rows"), QString::number(bin),
                            QStringLiteral("回收站中有属于已不存在的项目 %1 的节点").arg(bin)});
    for (const qint64 bin : recycle::emptyEntries(db))
        problems.push_back({QStringLiteral("bin-empty-entry"), QString::number(bin),
                            QStringLiteral("回收站项目 %1 没有任何节点").arg(bin)});
    return problems;
}

QStringList repair(Connection &db)
{
    QStringList done;
    if (!history::hasTables(db))
        return done;
    const QList<qint64> rows = recycle::orphanRowEntries(db);
    const QList<qint64> empty = recycle::emptyEntries(db);
    recycle::dropOrphans(db, rows, empty);
    for (const qint64 bin : rows)
        done << QStringLiteral("删除了回收站中属于已不存在的项目 %1 的节点").arg(bin);
    for (const qint64 bin : empty)
        done << QStringLiteral("删除了没有节点的回收站项目 %1").arg(bin);
    // After the bin's rows: versions of the records they held now point at nothing too.
    const QMap<qint64, int> nodes = orphanNodes(db);
    history::eraseOf(db, nodes.keys());
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
        done << QStringLiteral("删除了已不存在的节点 %1 的历史记录").arg(it.key());
    return done;
}

} // namespace cf::historycheck

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace cf {
class Connection;

// check and check --repair for the history and the recycle bin: rows that
// point at nothing.
namespace historycheck {

// history-orphan: versions or an origin whose record is neither in the tree
// nor in the bin; bin-orphan-rows: bin rows whose entry has gone;
// bin-empty-entry: an entry without rows.
struct Finding
{
    QString kind, id, detail;
};
std::vector<Finding> check(Connection &db);
// Removes what check reports, inside the caller's transaction; returns what was done.
QStringList repair(Connection &db);

} // namespace historycheck
} // namespace cf

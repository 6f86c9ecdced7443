#pragma once

#include "data/ProjectCheck.h"

namespace cf {
class Connection;

// check and check --repair for the history and the recycle bin: rows that
// point at nothing.
namespace historycheck {

// history-orphan: versions or an origin whose record is neither in the tree
// nor in the bin; bin-orphan-rows: bin rows whose entry has gone;
// bin-empty-entry: an entry without rows.
void check(Connection &db, std::vector<projectcheck::Problem> &problems);
// Removes what check reports, inside the caller's transaction; returns what was done.
QStringList repair(Connection &db);

} // namespace historycheck
} // namespace cf

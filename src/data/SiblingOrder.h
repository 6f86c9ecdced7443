#pragma once

#include <QHash>
#include <QtGlobal>

#include <vector>

namespace cf {

class Connection;

// The order of siblings the user chose (上移/下移, a drop between two nodes).
// The project table keeps no sibling order of its own: the tree loads its rows
// in ID order, and NodeIndex is written once and never read. So the chosen
// order lives in a table of ours, one row per node whose place was chosen; a
// node without a row keeps its load order after those with one, so a file
// never reordered loads exactly as before, and a program that reads only the
// project table still sees every node.
namespace siblingorder {

// Position among its siblings of every node that has one; empty when the table
// is not there (a look creates nothing).
QHash<qint64, qint64> read(Connection &db);

// Records children as the order of their parent's children. Runs inside the
// caller's write transaction; creates the table on first use.
void write(Connection &db, const std::vector<qint64> &children);

// Drops the rows of nodes that are gone or moved elsewhere (their new parent's
// order is written by the caller). Inside the caller's write transaction.
void forget(Connection &db, const std::vector<qint64> &nodes);

// Whether the user chose the order of parent's children (any of them has a row).
bool chosenFor(Connection &db, qint64 parent);

// Rows of nodes the project table no longer holds.
std::vector<qint64> orphans(Connection &db);

} // namespace siblingorder
} // namespace cf

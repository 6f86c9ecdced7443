#pragma once

#include <QString>

namespace cf {
class ProjectSession;
struct TreeNode;
}

namespace cf::cli {

// Connects session's project file at path; a missing file, a wrong password or
// a foreign file throws a readable cf::Error naming the file. For writing, a
// file whose first pages do not read back is refused too; forReading: a
// write-protected file is fine, and a write that was cut off is rolled back first.
void openProject(ProjectSession &session, const QString &path, bool forReading = false);
// For check --repair: for writing, but a damaged file is what it is there for.
void openProjectToRepair(ProjectSession &session, const QString &path);
// The same, then lastId from MAX(ID) and the project tree, as the window has them.
void openProjectWithTree(ProjectSession &session, const QString &path, bool forReading = false);
// A template library given on the command line: a path to the file, or the
// name of one in the application's or the user's template folder (as new
// --library takes it). Throws when there is none.
QString libraryPath(const QString &argument);
// A node ID given on the command line.
qint64 parseId(const QString &text);
// The project tree node with that ID; throws when there is none.
TreeNode *findNode(ProjectSession &session, const QString &id);

} // namespace cf::cli

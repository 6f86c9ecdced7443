#pragma once

#include <QString>

namespace cf {
class ProjectSession;
struct TreeNode;
}

namespace cf::cli {

// Connects session's project file at path; a missing file, a wrong password or
// a foreign file throws a readable cf::Error. forReading: a write-protected file is fine.
void openProject(ProjectSession &session, const QString &path, bool forReading = false);
// The same, then LastID from MAX(ID) and the project tree, as the window has them.
void openProjectWithTree(ProjectSession &session, const QString &path);
// A node ID given on the command line.
qint64 parseId(const QString &text);
// The project tree node with that ID; throws when there is none.
TreeNode *findNode(ProjectSession &session, const QString &id);

} // namespace cf::cli

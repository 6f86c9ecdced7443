#pragma once

#include <QString>

namespace cf {
class ProjectSession;
struct TreeNode;
}

namespace cf::cli {

// A project is opened by ProjectSession::open, with what the verb needs of it.

// A template library given on the command line: a path to the file, or the
// name of one in the application's or the user's template folder (as new
// --library takes it). Throws when there is none.
QString libraryPath(const QString &argument);
// A node ID given on the command line.
qint64 parseId(const QString &text);
// The project tree node with that ID; throws when there is none.
TreeNode *findNode(ProjectSession &session, const QString &id);

} // namespace cf::cli

#pragma once

#include <QList>

class QWidget;

namespace cf {

class ProjectSession;
struct TreeNode;

// What a project window looked like when it closed, kept per project file in
// the user's layout settings: the splitters, the open folders of the project
// tree and the record shown.
namespace windowlayout {

// window: the project window with its splitters; focused: its project tree's
// focused node. recordBack false: the record shown last time has not been
// brought back yet, so it stays the one to bring back.
void save(QWidget &window, ProjectSession &session, const TreeNode *focused, bool recordBack = true);
void restoreSplitters(QWidget &window);
// The folders that were open, to open again; the tree is loaded.
QList<TreeNode *> openFolders(ProjectSession &session);
// The record shown last, when the tree still has it and no question is open.
TreeNode *lastRecord(ProjectSession &session);

} // namespace windowlayout
} // namespace cf

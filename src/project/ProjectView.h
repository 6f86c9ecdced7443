#pragma once

#include <QString>

namespace cf {

struct TreeNode;

// What the project's operations (the document cycle, additions, the statistics
// run) ask of the window around the project tree. Every member does nothing
// unless overridden: the command-line tool, the benchmarks and most tests have
// nothing to show and use this as it is; the project window overrides them all.
class ProjectView
{
public:
    virtual ~ProjectView() = default;

    // Hides the document tab and makes the index tab the active page.
    virtual void hideDocumentTab() {}
    // Shows the document tab with that caption and makes it the active page.
    virtual void showDocumentTab(const QString &) {}
    // The toolbar's document command group.
    virtual void setOfficeGroupEnabled(bool) {}
    // "新建此表格" on the document toolbar.
    virtual void setNewTableVisible(bool) {}
    // The main window's first status bar panel.
    virtual void setSelectionText(const QString &) {}

    // node becomes the focused, selected node of the project tree.
    virtual void focusNode(TreeNode *) {}
    // One level, the node's own children.
    virtual void expandNode(TreeNode *) {}
    // Lets the tree repaint during a long run (no user input is taken).
    virtual void repaint() {}
    // The project tree click on node, focused first.
    virtual void openFocused(TreeNode *) {}
};

} // namespace cf

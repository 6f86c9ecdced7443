#pragma once

class QTreeView;
class QWidget;

namespace cf::shownreport {

// With CHENGFENG_TREE_SHOWN set, the first paint of the main window and the
// first paint of the project tree with its nodes each write a line
// "window-shown <ns>" / "tree-shown <ns>" (steady clock) to standard error once
// that paint has gone out, so a start can be timed from outside
// (bench_windowstart). Unset, nothing is installed.
void watchMainWindow(QWidget *window);
void watchProjectTree(QTreeView *tree);

} // namespace cf::shownreport

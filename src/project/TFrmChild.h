#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class QMimeData;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;

namespace cf {

class DocumentCycle;
class DocumentHost;
class ProjectView;
class ProjectSession;
struct TreeNode;

// Makes the word processor for a project window. panel is the area below the
// document toolbar; it has an empty QVBoxLayout without margins for the host's
// own widget (LibreOfficeHost::panel()).
using DocumentHostFactory = std::function<std::unique_ptr<DocumentHost>(QWidget *panel)>;

// The window of one open project: both trees, the document area with its
// toolbar, and the host. The state lives in ProjectSession and DocumentCycle;
// this class builds the widgets and forwards their events. What its items do
// is bound from outside, by name (shell/ProjectWindowCommands.cpp); an item
// nobody bound does nothing (toolbar) or says it is not built yet (tree menus).
// Closing the window destroys it (Qt::WA_DeleteOnClose): hold it in a QPointer.
class TFrmChild : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmChild(const QString &projectPath, QWidget *parent = nullptr);
    ~TFrmChild() override;

    // The host every new window gets; the application installs the embedded office.
    // Without one the window shows trees only.
    static void setHostFactory(DocumentHostFactory factory);
    static DocumentHostFactory hostFactory();

    void setNewProject(const QString &templateFileName); // before the window is shown
    QString caption() const;                             // the project file path
    void closeProject();                                 // the close step: stores the open document
    bool isDocumentPageActive() const;                   // "文档   " is the active page
    bool projectTreeHasFocus() const;
    bool templateTreeHasFocus() const;
    ProjectSession &session();
    void refreshInfo();                                  // 刷新工程信息 (document page only)

    DocumentHost *host() const;
    DocumentCycle &cycle();
    QTreeView *projectTree() const { return m_treeGC; }
    QTreeView *templateTree() const { return m_treeMB; }
    QTabWidget *documentTabs() const { return m_tabDocuments; }
    QToolBar *documentToolBar() const { return m_toolBar; }
    QMenu *projectMenu() const { return m_menuGC; }
    QMenu *templateMenu() const { return m_menuMB; }

    // Toolbar and menu items by name (dxBarRefGcInfo, dxBarQuickAdd, ...). A
    // toolbar item without a handler stays disabled, a tree menu item says it is
    // not built yet; giving it one enables it (toolbar items then follow the
    // document command group).
    QAction *action(const QString &name) const;
    void setActionHandler(const QString &name, std::function<void()> handler);
    // Runs the item's handler whether or not the item is enabled now (the main
    // window's menu reaches a shown template too); false when it has none.
    bool runCommand(const QString &name);

    // The focused node of either tree, or null.
    TreeNode *focusedProjectNode() const;
    TreeNode *focusedTemplateNode() const;
    // Makes node the focused, selected node of its tree (no click action).
    void focusProjectNode(TreeNode *node);
    void focusTemplateNode(TreeNode *node);
    // Expands node one level without moving the focus to it.
    void expandProjectNode(TreeNode *node);
    // Expands node and everything below it, the focus staying where it is.
    void expandProjectSubtree(TreeNode *node);
    // The project tree read again from the file (a restore, an undo), the open
    // folders open again, the node with focusId focused (0: the root).
    void reloadProjectTree(qint64 focusId);
    // When another writer (chengfeng-cli, another window) committed to the
    // file since the tree was read: the tree is read again, the open folders,
    // focus, selection and scroll kept where their nodes still exist (the
    // focus goes to the nearest ancestor that does), and treeReread is
    // emitted. Every bound item runs this first. True when it reread.
    bool syncWithFile();
    // A bound item whose focused node another writer deleted runs not at all.
    static inline const QString FocusedNodeGoneMessage = QStringLiteral(
        "所选节点已被另一处（chengfeng-cli 或另一个窗口）删除，工程树已重新读入，命令没有执行。");
    // "导入WORD文档" of path with focused as the node it was asked on; false
    // when the node refuses it.
    bool importWordInto(TreeNode *focused, const QString &path);
    // The window as the project's operations see it: the document tab, the
    // toolbar state and the project tree.
    ProjectView &view();

    // The click actions of both trees, as a mouse click runs them.
    void openProjectNode();
    void showTemplateNode();
    void expandAll(QTreeView *tree);
    void collapseAll(QTreeView *tree);
    // The keyboard into the shown document (Enter, a double click, F6), and
    // back to the tree it was shown from (F6, Esc in the document).
    void enterDocument();
    void leaveDocument();
    // A drop on the project tree at pos (viewport coordinates): a node of the
    // tree moves there, Word files are imported there. False when refused.
    bool dropOnProjectTree(const QMimeData &data, const QPoint &pos);
    static QString nodeMimeType();

    // Opens the project and reads its tree before the window is first shown
    // (behind the splash), so it shows them with its first paint. Silent: a
    // project that does not open is said once the window is shown, as then.
    void prepareProject();
    // After prepareProject, behind the splash: the template library's tree
    // read too, without the progress window.
    void prepareTemplateTree();
    // The deferred opening steps; the window starts TimerGc when first shown,
    // or finishes the opening at once when prepareProject (or its own first
    // show) has read the tree. The second emits newProjectOpened for a new project.
    void openProjectTree();
    void openTemplateTree();

signals:
    void treeLoaded();                          // re-evaluate dxBarGroupMain; the project opened
    void damageChecked(const QStringList &findings); // the opened file's integrity check is done; empty: whole
    void openRefused();                         // the file could not be opened; the window closes
    void selectionChanged(const QString &text); // status panel 1 text ("当前选择：" + name)
    void projectClosed();                       // clear panel 2, re-evaluate the group
    void newProjectOpened();                    // a new project's template tree is loaded
    void treeReread();                          // syncWithFile read another writer's changes

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Private;
    friend struct Private;

    void buildLayout();
    // The engine's integrity check of the opened file, on a thread of its own
    // (it reads every page); damage found stops the window's writes and is said.
    void checkForDamage();
    void buildToolBar();
    void buildMenus();
    QTreeView *makeTree(bool projectTree);
    void closeWindow();
    void treeExpanded(QTreeView *tree, const QModelIndex &index, bool expanded);
    void focusNode(QTreeView *tree, const QModelIndex &index);
    bool treeKeyPressed(QTreeView *tree, QKeyEvent *event);
    bool projectTreeDragEvent(QEvent *event);
    void documentKeyPressed(int key);
    void syncWhenIdle();

    std::unique_ptr<Private> d;
    QTreeView *m_treeGC = nullptr;
    QTreeView *m_treeMB = nullptr;
    QTabWidget *m_tabDocuments = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_menuGC = nullptr;
    QMenu *m_menuMB = nullptr;
};

} // namespace cf

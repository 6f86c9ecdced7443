#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;

namespace cf {

class DocumentCycle;
class DocumentHost;
class ProjectSession;

// Makes the word processor for a project window; panel is the widget it fills.
using DocumentHostFactory = std::function<std::unique_ptr<DocumentHost>(QWidget *panel)>;

// The window of one open project: both trees, the document area with its
// toolbar, and the host. The state lives in ProjectSession and DocumentCycle;
// this class builds the widgets and forwards their events.
class TFrmChild : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmChild(const QString &projectPath, QWidget *parent = nullptr);
    ~TFrmChild() override;

    // The host every new window gets; the application installs the embedded office.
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

signals:
    void treeLoaded();                          // re-evaluate dxBarGroupMain
    void selectionChanged(const QString &text); // status panel 1 text ("当前选择：" + name)
    void projectClosed();                       // clear panel 2, re-evaluate the group

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QTreeView *m_treeGC = nullptr;
    QTreeView *m_treeMB = nullptr;
    QTabWidget *m_tabDocuments = nullptr;
    QToolBar *m_toolBar = nullptr;
};

} // namespace cf

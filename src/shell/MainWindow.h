#pragma once

#include "shell/RecentList.h"
#include "shell/ShellRules.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace cf {

class TFrmChild;

// The frame window: menus, the large-button toolbar, the status bar and the
// one project window. The rules it follows live in RecentList, CommandGroup
// and the shell:: functions; this class builds the widgets and forwards.
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The file named on the command line, opened when the window is first shown.
    void setCommandLineFile(const QString &path) { m_commandLineFile = path; }
    // Whether the .GZL type is written on first show (off in tests).
    void setRegisterFileType(bool on) { m_registerFileType = on; }

    // The system asks the program to end (log-out, shutdown): store the open
    // document, then quit without asking. A store that
    // fails keeps the program running with the error shown, so nothing is lost.
    void endSession();
    // Shows the window where and as large as it was when it last closed;
    // false (nothing shown) the first time.
    bool showAsLastTime();

    TFrmChild *projectWindow() const;
    RecentList &recentList() { return m_recent; }
    const CommandGroup &commandGroup() const { return m_group; }
    QAction *action(const QString &objectName) const;
    QLabel *statusPanel(int number) const; // 1..4
    QMenu *recentMenuHost() const { return m_fileMenu; }

    // Handlers of the file commands.
    void newFile();
    void openFile();
    void closeFile();
    void saveFileAs();
    void exitProgram();
    void openRecent(int index);
    // Opens path as 打开 does after its dialog: the already-open check, closing the
    // open project window, the new window, the recent list.
    void openProjectFile(const QString &path);
    void openCommandLineFile();
    // The command line's project window made and its project read before the
    // window is first shown (behind the splash, and the library's tree too; else
    // at the first show), so the window first appears with the project's tree.
    // What cannot be read so is
    // left to openCommandLineFile and the project window, which say why.
    void prepareCommandLineFile();

    // Another copy was started: restore and raise this window.
    void restoreFromOtherCopy();
    // Another copy was started with a file (a double click in the file manager):
    // open it as the command line does; while a dialog or a long run holds the
    // window the request is kept and carried out once it is free.
    void openFromOtherCopy(const QString &path);
    QString pendingOpen() const { return m_pendingOpen; }
    void updateCommandGroup();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A project file (.GZL) dropped from the file manager opens as 打开 opens it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void takePendingOpen();
    QString m_pendingOpen;
    QTimer *m_pendingOpenTimer = nullptr;
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, bool inGroup,
                     std::function<void()> handler, const QKeySequence &key = {});
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void loadResourceLists();
    void rebuildRecentMenu();
    // To the top of the recent list, and the list to Info.SYS.
    void rememberRecent(const QString &path);

    TFrmChild *createProjectWindow(const QString &path, const QString &newTemplate = {});
    // Runs the project window's close step and closes it; false when the step failed
    // (the window then stays, with its document).
    bool closeProjectWindow();
    bool activateIfOpen(const QString &path);

    void onDocumentPage(const std::function<void(TFrmChild &)> &f);
    void showHostDialog(int dialog);
    void notYet();
    void runChildCommand(TFrmChild &child, const QString &name);
    void runInfoDialog();
    void runSigningCommand(const QString &name); // 签名人, 签名, 签名检查 of the project window
    void runBatchPrint();
    void runVolumes();
    void runFind();
    void runLint();
    void openResourceFile(const QString &folder, const QString &item);
    void runTechnics();
    void openHelp();

    QMdiArea *m_mdi = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_recentEnd = nullptr;
    QList<QAction *> m_recentActions;
    QToolBar *m_toolBar = nullptr;
    QList<QLabel *> m_panels;
    CommandGroup m_group;
    RecentList m_recent;
    QString m_commandLineFile;
    bool m_registerFileType = true;
    bool m_shownOnce = false;
    QPointer<QMdiSubWindow> m_unshownWindow; // made before this window was shown
    bool m_endingSession = false;
};

} // namespace cf

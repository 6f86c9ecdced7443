// The frame window on the offscreen platform: its menus, the command group with
// and without a project window, opening and the already-open check, the recent
// list's missing-file message and the close query.
#include "DamagedFiles.h"
#include "Fixtures.h"
#include "RecordingPrompter.h"

#include "base/AppFolder.h"
#include "data/ProjectFile.h"
#include "project/ChildCommands.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "base/Prompter.h"
#include "records/Progress.h"
#include "records/TFrmLint.h"
#include "shell/MainWindow.h"
#include "shell/OpenExternal.h"
#include "shell/SelectMB.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QTabWidget>
#include <QMenu>
#include <QTreeView>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace cf;

namespace {
// Records the word-processor commands that reach it.
class DialogHost : public test::TextHost
{
public:
    static inline QList<int> *dialogs = nullptr;
    void ShowDialog(int dialog) override { dialogs->append(dialog); }
    void SeekFooter() override { dialogs->append(-1); }
};

// Shows the print preview as the office does, and tells of it.
class PreviewHost : public test::TextHost
{
public:
    void ShowDialog(int dialog) override
    {
        if (dialog == DlgPrintPreview)
            setPreview(!preview);
    }
    bool InPrintPreview() const override { return preview; }
    void ClosePrintPreview() override { setPreview(false); }
    void setPreview(bool on)
    {
        if (on == preview)
            return;
        preview = on;
        emit printPreviewChanged(on);
    }
    bool preview = false;
};

QAction *findItem(QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == caption)
            return a;
        if (a->menu()) {
            if (QAction *inner = findItem(a->menu(), caption))
                return inner;
        }
    }
    return nullptr;
}

// The sample project open in a main window on the text host, both trees loaded.
struct SampleWindow
{
    QTemporaryDir dir;
    test::Sample sample;
    DocumentHostFactory before = TFrmChild::hostFactory();
    TFrmMain w;

    SampleWindow()
    {
        sample.create(dir.path());
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<test::TextHost>(); });
        w.setRegisterFileType(false);
        w.show();
    }
    ~SampleWindow()
    {
        if (w.projectWindow())
            w.closeFile();
        TFrmChild::setHostFactory(before);
    }
    bool open(const QString &path)
    {
        w.openProjectFile(path);
        return QTest::qWaitFor([&] {
            return w.projectWindow() && w.projectWindow()->session().templateModel().rowCount() > 0;
        });
    }
    test::TextHost *show(const QString &id)
    {
        TFrmChild *child = w.projectWindow();
        child->focusProjectNode(child->session().projectModel().tree().find(id));
        child->openProjectNode();
        return static_cast<test::TextHost *>(child->host());
    }
};

QMenu *topMenu(QMainWindow &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menus_data();
    void menus();
    void menuOrder_data();
    void menuOrder();
    void layout();
    void toolTips();
    void lintFromMenuAndToolbar();
    void fileDialogs_data();
    void fileDialogs();
    void openAndClose();
    void droppedProjectOpens();
    void newProject();
    void commandLine();
    void documentCommandsRouting();
    void printPreviewHasAWayBack();
    void failedOpeningIsReported_data();
    void failedOpeningIsReported();
    void desktopOpenerAnswerIsReported_data();
    void desktopOpenerAnswerIsReported();
    void saveAsHoldsTheEditInProgress();
    void saveAsOntoItselfSaysSo_data();
    void saveAsOntoItselfSaysSo();
    void selectionPanelFollowsTheProject();
    void missingRecentFile();
    void closeQuery();
    void refusedOpenLeavesNoWindow_data();
    void refusedOpenLeavesNoWindow();
    void otherCopysRequestWaitsForTheDialog();
    void firstPaintShowsTheTree_data();
    void firstPaintShowsTheTree();

private:
    QTemporaryDir m_home;
};

// Every toolbar button, of the main window and of the project window, says
// what it does, beyond its caption.
void TestMainWindow::toolTips()
{
    SampleWindow sw;
    QVERIFY(sw.open(sw.sample.project));
    QList<QToolBar *> bars {sw.w.findChild<QToolBar *>(QStringLiteral("工具栏")), sw.w.projectWindow()->documentToolBar()};
    int buttons = 0;
    for (QToolBar *bar : bars) {
        QVERIFY(bar);
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            ++buttons;
            const QString caption = QString(a->text()).remove(QLatin1Char('&')).trimmed();
            QVERIFY2(!a->toolTip().isEmpty() && a->toolTip() != caption,
                     qPrintable(a->objectName() + QStringLiteral(": ") + a->toolTip()));
        }
    }
    QVERIFY(buttons > 15);
}

// 资料检查 from the toolbar and the 工程 menu: one list beside the project
// window, whose rows open their records.
void TestMainWindow::lintFromMenuAndToolbar()
{
    test::TestPrompter prompter;
    SampleWindow sw;
    QVERIFY(sw.open(sw.sample.project));
    TFrmChild *child = sw.w.projectWindow();
    sw.w.action(QStringLiteral("BtnLint"))->trigger();
    sw.w.action(QStringLiteral("dxBarLint"))->trigger();
    const QList<TFrmLint *> lists = child->findChildren<TFrmLint *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(lists.size(), 1);
    TFrmLint *list = lists.first();
    QVERIFY(list->isVisible());
    int row = -1;
    for (int r = 0; r < list->rows().rowCount(); ++r)
        if (list->rows().index(r, 1).data().toString() == QStringLiteral("文档B"))
            row = r;
    QVERIFY2(row >= 0, "the sample's records are no Word documents: each is listed as not checked");
    list->list()->setCurrentIndex(list->rows().index(row, 0));
    QTest::keyClick(list->list(), Qt::Key_Return);
    QCOMPARE(child->session().currentDocId, qint64(5));
    list->close();
}

void TestMainWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    AppFolder::setPath(m_home.path());
    initResources();
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("模板库"))));
    test::makeLibrary(m_home.filePath(QStringLiteral("模板库/Lib.GMB")), {{1, 0, QStringLiteral("土建"), 0, {}, {}, {}}});
}

void TestMainWindow::init()
{
    AppFolder::setPath(m_home.path()); // a sample project brings its own
    QFile::remove(m_home.filePath(QStringLiteral("Info.SYS")));
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<bool>("visible");

    const QString f = QStringLiteral("文件(&F)"), e = QStringLiteral("编辑(&E)"), g = QStringLiteral("工程(&G)"),
                  s = QStringLiteral("资源(&S)"), h = QStringLiteral("帮助(&H)");
    struct Row { QString menu, item, key; bool group, visible; };
    const Row rows[] = {
        {f, "新建(&N)", "Ctrl+N", false, true}, {f, "打开(&O)", "Ctrl+O", false, true},
        {f, "关闭(&C)", "", true, true}, {f, "另存为(&A)...", "", true, true},
        {f, "页面设置(&U)", "", true, true}, {f, "打印预览(&V)", "Ctrl+Shift+P", true, true}, {f, "打印(&P)", "Ctrl+P", true, true},
        {f, "批量打印(&L)", "", true, true}, {f, "导出PDF(&D)…", "", true, true}, {f, "组卷(&J)…", "", true, true},
        {f, "退出(&X)", "Ctrl+X", false, true},
        {e, "查找(&F)", "Ctrl+F", true, true}, {e, "符号(&S)", "", true, true}, {e, "插入图片(&I)", "", true, true},
        {e, "来自文件(&F)", "", true, true}, {e, "捕捉图片(&B)", "", true, true},
        {e, "Word查找(&W)", "", true, true}, {e, "字体(&O)", "", true, true}, {e, "段落(&P)", "", true, true},
        {e, "边框和底纹(&B)", "", true, true}, {e, "项目符号和编号(&N)", "", true, true},
        {e, "页眉页脚(&H)", "", true, true}, {e, "带圈文字(&E)", "", true, true},
        {g, "工程信息(&I)", "", true, true}, {g, "刷新工程信息(&R)", "", true, true},
        {g, "条文规范库(&P)", "", false, true}, {g, "条文评语库(&T)", "", false, true},
        {g, "常用词语(&C)", "", false, false}, {g, "系统设置(&S)", "", false, true},
        {s, "施工工艺(Y)", "", false, true}, {s, "施工交底(&T)", "", false, false},
        {s, "法规资料(&F)", "", false, true}, {s, "管理规程(&M)", "", false, true},
        {s, "施工组织设计(&Z)", "", false, true}, {s, "平台工作环境(&E)", "", false, true},
        {h, "帮助(&H)", "F1", false, true}, {h, "更新说明(&U)", "", false, true},
        {h, "软件主页(&W)", "", false, true}, {h, "关于(&A)", "", false, true},
    };
    for (const Row &r : rows)
        QTest::newRow(qPrintable(r.menu + QLatin1Char(' ') + r.item)) << r.menu << r.item << r.key << r.group << r.visible;
}

void TestMainWindow::menus()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, shortcut);
    QFETCH(bool, inGroup);
    QFETCH(bool, visible);

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    QMenu *m = topMenu(w, menu);
    QVERIFY(m);
    QAction *a = findItem(m, item);
    QVERIFY2(a, qPrintable(item));
    QCOMPARE(a->shortcut().toString(), shortcut);
    QCOMPARE(a->isVisible(), visible);
    QCOMPARE(w.commandGroup().actions().contains(a), inGroup);
    // Without a project window the group is off and everything else is on.
    if (visible)
        QCOMPARE(a->isEnabled(), !inGroup);
}

void TestMainWindow::menuOrder_data()
{
    QTest::addColumn<QString>("menu"); // empty: the menu bar itself
    QTest::addColumn<QString>("items"); // "|" for a separator, hidden items left out
    QTest::newRow("bar") << "" << "文件(&F) 编辑(&E) 工程(&G) 资源(&S) 帮助(&H)";
    QTest::newRow("file") << "文件(&F)"
                          << "新建(&N) 打开(&O) 关闭(&C) | 另存为(&A)... | 页面设置(&U) 打印预览(&V) 打印(&P) | "
                             "批量打印(&L) 导出PDF(&D)… 组卷(&J)… | | 退出(&X)";
    QTest::newRow("edit") << "编辑(&E)"
                          << "查找(&F) 符号(&S) 插入图片(&I) | Word查找(&W) 字体(&O) 段落(&P) | "
                             "边框和底纹(&B) 项目符号和编号(&N) 页眉页脚(&H) | 带圈文字(&E) | 回收站(&Y)...";
    QTest::newRow("picture") << "插入图片(&I)" << "来自文件(&F) 捕捉图片(&B)";
    QTest::newRow("project") << "工程(&G)"
                             << "工程信息(&I) 刷新工程信息(&R) 资料检查(&L) | 签名人(&Q)… 签名(&N)… 签名检查(&K)… | "
                                "条文规范库(&P) 条文评语库(&T) | | 系统设置(&S)";
    QTest::newRow("resources") << "资源(&S)"
                               << "施工工艺(Y) | 法规资料(&F) 管理规程(&M) 施工组织设计(&Z) | 平台工作环境(&E)";
    QTest::newRow("help") << "帮助(&H)" << "帮助(&H) | 更新说明(&U) 软件主页(&W) | 关于(&A)";
}

void TestMainWindow::menuOrder()
{
    QFETCH(QString, menu);
    QFETCH(QString, items);

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    QList<QAction *> actions = w.menuBar()->actions();
    if (!menu.isEmpty()) {
        QMenu *m = topMenu(w, menu);
        if (!m) {
            for (QAction *a : w.menuBar()->actions()) {
                if (QAction *inner = a->menu() ? findItem(a->menu(), menu) : nullptr)
                    m = inner->menu();
            }
        }
        QVERIFY(m);
        actions = m->actions();
    }
    QStringList shown;
    for (QAction *a : actions) {
        if (a->isSeparator())
            shown << QStringLiteral("|");
        else if (a->isVisible())
            shown << a->text();
    }
    QCOMPARE(shown.join(QLatin1Char(' ')), items);
}

void TestMainWindow::layout()
{
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    QCOMPARE(w.windowTitle(), QStringLiteral("澄枫工程资料软件(Word版) 2011"));
    QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("当前选择："));
    QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("内核版本：V1.99"));
    QVERIFY(!w.statusPanel(4)->text().isEmpty());
    const int widths[] = {280, 260, 260, 200};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.statusPanel(i + 1)->width(), widths[i]);
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("工具栏"));
    QVERIFY(bar);
    QStringList captions;
    for (QAction *a : bar->actions())
        captions << (a->isSeparator() ? QStringLiteral("|") : a->text());
    QCOMPARE(captions.join(QLatin1Char(' ')), QStringLiteral("新建 打开 | 预览 打印 批量打 组卷 | 信息 查找 检查 | 签名人 签名 | 模板 | 退出"));
    QCOMPARE(w.menuBar()->windowTitle(), QStringLiteral("菜单栏"));
    QCOMPARE(bar->windowTitle(), QStringLiteral("工具栏"));
    std::unique_ptr<QMenu> custom(static_cast<QMainWindow &>(w).createPopupMenu());
    QVERIFY(findItem(custom.get(), QStringLiteral("添加或删除按钮(&A)")));
}

void TestMainWindow::fileDialogs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("inProjectFolder"); // else no start folder
    QTest::newRow("new") << "Act_NewFile" << "另保存" << "GZL" << true;
    QTest::newRow("open") << "Act_OpenFile" << "打开工程" << "" << true;
    QTest::newRow("save as") << "Act_SaveAs" << "另保存" << "GZL" << false;
}

void TestMainWindow::fileDialogs()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, suffix);
    QFETCH(bool, inProjectFolder);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("对话框.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    w.openProjectFile(path);
    QTRY_VERIFY(w.projectWindow() && w.projectWindow()->session().project().isOpen());

    w.action(command)->trigger(); // cancelled: the prompter gives no file
    QCOMPARE(p.dialogs.size(), 1);
    const QString start = inProjectFolder ? m_home.filePath(QStringLiteral("我的工程")) : QString();
    QCOMPARE(p.dialogs[0], (QStringList {title, QStringLiteral("澄枫资料软件(*.GZL)|*.GZL"), suffix, start}));
    QCOMPARE(w.projectWindow()->caption(), path);
    w.closeFile();
}

// A project file dropped from the file manager onto the window, the project
// tree included, opens as 打开 opens it.
void TestMainWindow::droppedProjectOpens()
{
    SampleWindow sw;
    test::TestPrompter p;
    QVERIFY(sw.open(sw.sample.project));
    const QString other = sw.dir.filePath(QStringLiteral("拖入.GZL"));
    test::makeProjectFile(other, test::standardInfo(), QStringLiteral("lib.GMB"));
    QWidget *tree = sw.w.projectWindow()->projectTree()->viewport();
    const QPoint at = tree->rect().center();

    auto drop = [&](const QString &file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree, &dropped);
        return accepted && dropped.isAccepted();
    };
    QVERIFY(drop(other));
    QTRY_VERIFY(sw.w.projectWindow() && sw.w.projectWindow()->caption() == other);
}

void TestMainWindow::openAndClose()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("工程一.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    QAction *close = w.action(QStringLiteral("Act_CloseFile"));
    QVERIFY(!close->isEnabled());

    w.openProjectFile(path);
    QVERIFY(w.projectWindow());
    QCOMPARE(w.projectWindow()->caption(), path);
    QVERIFY(close->isEnabled());
    QTRY_COMPARE(w.recentList().entries(), QStringList {path});
    QVERIFY(w.action(QStringLiteral("Recent0")));
    QCOMPARE(w.action(QStringLiteral("Recent0"))->text(), QStringLiteral("&1 ") + path);
    // On disk at once: a crash later does not lose it.
    RecentList onDisk;
    onDisk.load(m_home.filePath(QStringLiteral("Info.SYS")));
    QCOMPARE(onDisk.entries(), QStringList {path});

    // Opening it again activates it and opens nothing new.
    TFrmChild *first = w.projectWindow();
    w.openProjectFile(path);
    QCOMPARE(w.projectWindow(), first);
    QCOMPARE(p.texts(), QStringList {QStringLiteral("此文件当前已打开,已为你激活此文件的窗口")});
    QCOMPARE(w.findChildren<TFrmChild *>().size(), 1);

    // Save As copies the open project; the window stays on its own file.
    const QString copy = dir.filePath(QStringLiteral("副本.GZL"));
    p.files << copy;
    QTRY_VERIFY(w.projectWindow() && w.projectWindow()->session().project().isOpen()); // opened after showing
    w.saveFileAs();
    QCOMPARE(p.dialogs.last().at(0), QStringLiteral("另保存"));
    QCOMPARE(w.projectWindow()->caption(), path);
    {
        ProjectFile copied;
        copied.open(copy);
        QCOMPARE(copied.templateName(), QStringLiteral("Lib.GMB"));
    }

    w.closeFile();
    QVERIFY(!w.projectWindow());
    QTRY_VERIFY(!close->isEnabled());
    for (QAction *a : w.commandGroup().actions())
        QVERIFY(!a->isEnabled());
}

void TestMainWindow::newProject()
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("旧.GZL"));
    test::makeProjectFile(old, test::standardInfo(), QStringLiteral("Lib.GMB"));
    test::makeProjectFile(m_home.filePath(QStringLiteral("模板库/StandardFile.GDB")), test::standardInfo());
    const QString fresh = dir.filePath(QStringLiteral("新.GZL"));

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    w.openProjectFile(old);
    QTRY_VERIFY(w.projectWindow() && w.projectWindow()->session().project().isOpen());

    p.files << fresh;
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TFrmSelectMB *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The open project window was closed before the dialog came up.
        QVERIFY(!w.projectWindow());
        dialogSeen = true;
        dialog->libraryList()->setCurrentRow(0);
        dialog->create();
    });
    w.newFile();
    QVERIFY(dialogSeen);
    QCOMPARE(p.dialogs.first().at(0), QStringLiteral("另保存"));
    QVERIFY(w.projectWindow());
    QCOMPARE(w.projectWindow()->caption(), fresh);
    QTRY_VERIFY(w.projectWindow()->session().project().isOpen());
    QCOMPARE(w.projectWindow()->session().project().templateName(), QStringLiteral("Lib.GMB"));
    // The new project heads the recent list, on disk too.
    QTRY_COMPARE(w.recentList().entries(), (QStringList {fresh, old}));
    QCOMPARE(w.action(QStringLiteral("Recent0"))->text(), QStringLiteral("&1 ") + fresh);
    RecentList onDisk;
    onDisk.load(m_home.filePath(QStringLiteral("Info.SYS")));
    QCOMPARE(onDisk.entries(), (QStringList {fresh, old}));
    w.closeFile();
}

void TestMainWindow::commandLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("命令行.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.setCommandLineFile(path);
    w.show(); // the command line is opened once the window is up
    QTRY_VERIFY(w.projectWindow());
    QCOMPARE(w.projectWindow()->caption(), path);
    QTRY_COMPARE(w.recentList().entries(), QStringList {path});
    QVERIFY(p.log.isEmpty());

    w.setCommandLineFile(path);
    w.openCommandLineFile();
    QCOMPARE(p.texts(), QStringList {QStringLiteral("此文件当前已打开,已为你激活此文件的窗口")});
    QCOMPARE(w.findChildren<TFrmChild *>().size(), 1);

    p.log.clear();
    w.setCommandLineFile(dir.filePath(QStringLiteral("没有.GZL"))); // a missing file is ignored
    w.openCommandLineFile();
    QVERIFY(p.log.isEmpty());
    QCOMPARE(w.projectWindow()->caption(), path);

    // A folder in the file's place is no missing file: the user is told what it is.
    const QString folder = dir.filePath(QStringLiteral("文件夹.GZL"));
    QVERIFY(QDir().mkpath(folder));
    w.setCommandLineFile(folder);
    w.openCommandLineFile();
    QTRY_COMPARE(p.log.size(), 1);
    QVERIFY2(p.log[0].text.contains(folder) && p.log[0].text.contains(QStringLiteral("文件夹")), qPrintable(p.log[0].text));
}

void TestMainWindow::printPreviewHasAWayBack()
{
    const DocumentHostFactory before = TFrmChild::hostFactory();
    TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<PreviewHost>(); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("预览.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    w.openProjectFile(path);
    QTRY_VERIFY(w.projectWindow() && w.projectWindow()->session().project().isOpen());
    TFrmChild *child = w.projectWindow();
    auto *host = static_cast<PreviewHost *>(child->host());
    QTabWidget *tabs = child->documentTabs();
    tabs->setTabVisible(1, true);
    tabs->setCurrentIndex(1);
    QAction *back = child->action(QStringLiteral("dxBarClosePreview"));
    QVERIFY(back);
    QCOMPARE(back->text(), QStringLiteral("关闭预览"));
    QVERIFY(!back->isVisible());

    // Entered from the main window's toolbar, left with the document toolbar's button.
    w.action(QStringLiteral("BtnPreview"))->trigger();
    QVERIFY(host->preview);
    QVERIFY(back->isVisible());
    QWidget *button = child->documentToolBar()->widgetForAction(back);
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!host->preview);
    QVERIFY(!back->isVisible());

    // Esc on the document page leaves it too; without a preview Esc does nothing.
    w.action(QStringLiteral("dxBarPrintPreview"))->trigger();
    QVERIFY(host->preview);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(button->isVisible());
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Escape);
    QVERIFY(!host->preview);
    QVERIFY(!back->isVisible());

    // The office leaving the preview by itself hides the button as well.
    host->setPreview(true);
    QVERIFY(back->isVisible());
    host->setPreview(false);
    QVERIFY(!back->isVisible());

    // A document command works on the page: the preview gives way first.
    host->setPreview(true);
    QVERIFY(child->runCommand(QStringLiteral("dxBarTexts_0")));
    QVERIFY(!host->preview);
    QVERIFY(p.messages.isEmpty());
    w.closeFile();
    TFrmChild::setHostFactory(before);
}

void TestMainWindow::failedOpeningIsReported_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::newRow("软件主页") << QStringLiteral("dxBarHomePage") << QStringLiteral("https://");
    QTest::newRow("帮助") << QStringLiteral("dxBarHelp") << QStringLiteral("帮助/使用说明.html");
    QTest::newRow("法规资料") << QStringLiteral("法规资料") << QStringLiteral("法规资料/条例.html");
}

void TestMainWindow::failedOpeningIsReported()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("帮助"))));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("法规资料"))));
    for (const QString &f : {QStringLiteral("帮助/使用说明.html"), QStringLiteral("法规资料/条例.html")}) {
        QFile file(m_home.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>x</p>");
    }
    {
        QFile list(m_home.filePath(QStringLiteral("法规资料/FileList.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("\xcc\xf5\xc0\xfd.html\r\n"); // 条例.html in GBK
    }
    QList<QUrl> asked;
    bool opens = false;
    shell::setUrlOpener([&](const QUrl &url) {
        asked << url;
        return opens;
    });
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    auto run = [&] {
        if (command == QStringLiteral("法规资料")) {
            QMenu *menu = w.findChild<QMenu *>(command);
            QVERIFY(menu && !menu->actions().isEmpty());
            menu->actions().constFirst()->trigger();
        }
        else
            w.action(command)->trigger();
    };

    // No browser, no program for the file: the user is told, not left waiting.
    run();
    QCOMPARE(asked.size(), 1);
    const QString where = asked[0].isLocalFile() ? asked[0].toLocalFile() : asked[0].toString();
    QVERIFY2(target.startsWith(QLatin1String("https")) ? where.startsWith(target)
                                                         : where == QFileInfo(m_home.filePath(target)).absoluteFilePath(),
             qPrintable(where));
    QCOMPARE(p.log.size(), 1);
    QCOMPARE(p.log[0].kind, QStringLiteral("error"));
    QCOMPARE(p.log[0].text, shell::openFailedMessage(asked[0]));
    QVERIFY(p.log[0].text.startsWith(QStringLiteral("无法打开")));
    QVERIFY(p.log[0].text.contains(QDir::toNativeSeparators(where)));

    // Opened: nothing to say.
    opens = true;
    run();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(p.log.size(), 1);
    shell::setUrlOpener({});
}

void TestMainWindow::desktopOpenerAnswerIsReported_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("reported");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("no program for it") << 3 << true;
    QTest::newRow("the program failed") << 4 << true;
}

void TestMainWindow::desktopOpenerAnswerIsReported()
{
    QFETCH(int, exitCode);
    QFETCH(bool, reported);
    // A desktop opener of our own making, first on the path, answering as told.
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1\"\nexit %2\n").arg(bin.filePath(QStringLiteral("asked")))
                    .arg(exitCode).toUtf8());
    }
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    test::TestPrompter p;
    const QUrl url(QStringLiteral("https://www.chengfeng-records.example/"));
    QVERIFY(shell::openExternally(url));
    // Its answer comes when it ends; the process is gone then.
    QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
    qputenv("PATH", path);
    QFile asked(bin.filePath(QStringLiteral("asked")));
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(asked.readAll()).trimmed(), url.toString());
    QCOMPARE(p.log.size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(p.log[0].text, shell::openFailedMessage(url));
}

void TestMainWindow::documentCommandsRouting()
{
    QList<int> dialogs;
    DialogHost::dialogs = &dialogs;
    const DocumentHostFactory before = TFrmChild::hostFactory();
    TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<DialogHost>(); });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("路由.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    w.openProjectFile(path);
    QTRY_VERIFY(w.projectWindow() && w.projectWindow()->session().project().isOpen());

    const QStringList documentOnly {"dxBarFont", "dxBarParagraph", "dxBarWordFind", "dxBarBKFrame", "dxBarBullets",
                                    "dxBarPageFooter", "dxBarCharacters", "dxBarInsImage", "dxBarRefGcInfo",
                                    "dxBarPageSetup", "dxBarPrintPreview", "dxBarPrint", "dxBarSign"};
    for (const QString &name : documentOnly)
        w.action(name)->trigger();
    QCOMPARE(dialogs, QList<int>()); // the start page is active
    QVERIFY(p.log.isEmpty());

    QTabWidget *tabs = w.projectWindow()->documentTabs();
    tabs->setTabVisible(1, true);
    tabs->setCurrentIndex(1);
    QVERIFY(w.projectWindow()->isDocumentPageActive());
    w.action(QStringLiteral("dxBarFont"))->trigger();
    w.action(QStringLiteral("dxBarBullets"))->trigger();
    w.action(QStringLiteral("dxBarPageFooter"))->trigger();
    w.action(QStringLiteral("BtnPreview"))->trigger();
    QCOMPARE(dialogs, (QList<int> {DocumentHost::DlgFont, DocumentHost::DlgBullets, -1, DocumentHost::DlgPrintPreview}));

    // Commands of the project window run there once they are built.
    p.log.clear();
    // An item without a handler says it is not built yet.
    w.projectWindow()->setActionHandler(QStringLiteral("dxBarGcInfo"), {});
    w.action(QStringLiteral("dxBarGcInfo"))->trigger();
    QCOMPARE(p.texts(), QStringList {QStringLiteral("此功能将在后续版本提供")});
    int infoDialogs = 0;
    w.projectWindow()->setActionHandler(QStringLiteral("dxBarGcInfo"), [&infoDialogs] { ++infoDialogs; });
    w.action(QStringLiteral("dxBarGcInfo"))->trigger();
    w.action(QStringLiteral("BtnInfo"))->trigger();
    QCOMPARE(infoDialogs, 2);
    QCOMPARE(p.log.size(), 1);

    // Members of the document command group are off while no project document
    // is shown, yet the menu reaches them: 符号 on the document page (a template
    // shows there), 捕捉图片 on any page.
    QStringList ran;
    w.projectWindow()->setActionHandler(QStringLiteral("ActSign"), [&ran] { ran << QStringLiteral("sign"); });
    w.projectWindow()->setActionHandler(commands::CaptureImage, [&ran] { ran << QStringLiteral("capture"); });
    QVERIFY(!w.projectWindow()->action(QStringLiteral("ActSign"))->isEnabled());
    QVERIFY(!w.projectWindow()->action(commands::CaptureImage)->isEnabled());
    w.action(QStringLiteral("dxBarSign"))->trigger();
    tabs->setCurrentIndex(0);
    w.action(QStringLiteral("dxBarSign"))->trigger(); // the start page: nothing
    w.action(QStringLiteral("dxBarCatchImage"))->trigger();
    QCOMPARE(ran, (QStringList {QStringLiteral("sign"), QStringLiteral("capture")}));
    QCOMPARE(p.log.size(), 1);

    w.closeFile();
    TFrmChild::setHostFactory(before);
    DialogHost::dialogs = nullptr;
}

// Save As copies what is being typed too: the open document is stored first,
// and stays open.
void TestMainWindow::saveAsHoldsTheEditInProgress()
{
    test::TestPrompter p;
    SampleWindow s;
    QVERIFY(s.open(s.sample.project));
    test::TextHost *host = s.show(QStringLiteral("5"));
    QVERIFY(host->HasDocument());
    host->type(QStringLiteral(" 另存前的修改"));

    const QString copy = s.dir.filePath(QStringLiteral("副本.GZL"));
    p.files << copy;
    s.w.saveFileAs();
    {
        ProjectFile copied;
        copied.open(copy);
        QCOMPARE(QString::fromUtf8(copied.documentBytes(5)), QStringLiteral("文档B 另存前的修改"));
    }
    QCOMPARE(QString::fromUtf8(s.sample.stored(5)), QStringLiteral("文档B 另存前的修改"));
    QVERIFY(host->HasDocument());
    QCOMPARE(s.w.projectWindow()->session().currentDocId, 5);
    QCOMPARE(s.w.projectWindow()->caption(), s.sample.project);
    QVERIFY(p.log.isEmpty());
}

// Save As onto the open project, by its name or through a link to it, is
// said in a message box and writes nothing.
void TestMainWindow::saveAsOntoItselfSaysSo_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("its own name") << false;
    QTest::newRow("a link to it") << true;
}

void TestMainWindow::saveAsOntoItselfSaysSo()
{
    QFETCH(bool, throughLink);
    test::TestPrompter p;
    SampleWindow s;
    QVERIFY(s.open(s.sample.project));
    QFile f(s.sample.project);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QString link = s.dir.filePath(QStringLiteral("链接.GZL"));
    if (throughLink)
        QVERIFY(QFile::link(s.sample.project, link));
    p.files << (throughLink ? link : s.sample.project);
    s.w.saveFileAs();
    QCOMPARE(p.log.size(), 1);
    QVERIFY2(p.log[0].text.contains(QStringLiteral("工程文件本身")), qPrintable(p.log[0].text));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(s.w.projectWindow()->caption(), s.sample.project);
}

// "当前选择：" names the shown node only while its project is open.
void TestMainWindow::selectionPanelFollowsTheProject()
{
    test::TestPrompter p;
    SampleWindow s;
    QVERIFY(s.open(s.sample.project));
    s.show(QStringLiteral("5"));
    QCOMPARE(s.w.statusPanel(1)->text(), QStringLiteral("当前选择：文档B"));

    // Another project opens in its place.
    const QString other = s.dir.filePath(QStringLiteral("另一个.GZL"));
    QVERIFY(QFile::copy(s.sample.project, other));
    QVERIFY(s.open(other));
    QCOMPARE(s.w.statusPanel(1)->text(), QStringLiteral("当前选择："));

    s.show(QStringLiteral("4"));
    QCOMPARE(s.w.statusPanel(1)->text(), QStringLiteral("当前选择：文档A"));
    s.w.closeFile();
    QCOMPARE(s.w.statusPanel(1)->text(), QStringLiteral("当前选择："));
    QVERIFY(p.log.isEmpty());
}

void TestMainWindow::missingRecentFile()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("不存在.GZL"));
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.recentList().moveToFront(gone);
    w.openRecent(0);
    QCOMPARE(p.log.size(), 1);
    QCOMPARE(p.log[0].kind, QStringLiteral("error"));
    QCOMPARE(p.log[0].caption, QStringLiteral("询问"));
    QCOMPARE(p.log[0].text, QStringLiteral("文件：\n\r%1\n\r文件不存在,请重新检查后再试？").arg(gone));
    QCOMPARE(w.recentList().entries(), QStringList {gone});
    QVERIFY(!w.projectWindow());
}

void TestMainWindow::closeQuery()
{
    // A list written elsewhere, with a blank line and bare line feeds.
    const QByteArray listed = "/p/\xb1\xa3\xb4\xe6.GZL\n\n/p/two.GZL\n";
    QFile info(m_home.filePath(QStringLiteral("Info.SYS")));
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write(listed);
    info.close();

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    QCOMPARE(w.recentList().entries(), (QStringList {QStringLiteral("/p/保存.GZL"), QStringLiteral("/p/two.GZL")}));

    // While a long command runs under the progress window the window stays.
    ShowProgress(QStringLiteral("统计"), 3);
    w.close();
    QVERIFY(w.isVisible());
    QVERIFY(p.log.isEmpty());
    CloseProgress();

    p.answer = false;
    w.exitProgram();
    QVERIFY(w.isVisible());
    QCOMPARE(p.log.size(), 1);

    p.answer = true;
    w.exitProgram();
    QVERIFY(!w.isVisible());
    // The list is written when it changes; a run that only looked leaves it as it was.
    QVERIFY(info.open(QIODevice::ReadOnly));
    QCOMPARE(info.readAll(), listed);
}

QTEST_MAIN(TestMainWindow)
// A file the window cannot open: the user is told, no project window is
// left on it (no caption, the project commands disabled), and it never enters
// the recent list, where it would push real projects out.
void TestMainWindow::refusedOpenLeavesNoWindow_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("truncated") << int(test::Damage::Truncated);
    QTest::newRow("bit-flipped header") << int(test::Damage::FlippedHeader);
    QTest::newRow("zero-length") << int(test::Damage::ZeroLength);
}

void TestMainWindow::refusedOpenLeavesNoWindow()
{
    QFETCH(int, how);
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("好的.GZL"));
    test::makeProjectFile(sound, test::standardInfo(), QStringLiteral("Lib.GMB"));
    const QString bad = dir.filePath(QStringLiteral("坏的.GZL"));
    test::damage(test::Damage(how), sound, bad, PasswordKind::Project, QString(), QString());

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    w.openProjectFile(sound);
    QTRY_COMPARE(w.recentList().entries(), QStringList {sound});

    w.openProjectFile(bad);
    QTRY_VERIFY(!p.log.isEmpty());
    QVERIFY2(p.log.last().text.contains(bad), qPrintable(p.log.last().text));
    QTRY_VERIFY(!w.projectWindow());
    QVERIFY(w.findChildren<TFrmChild *>().isEmpty());
    QVERIFY(!w.action(QStringLiteral("Act_CloseFile"))->isEnabled());
    QVERIFY(!w.action(QStringLiteral("Act_SaveAs"))->isEnabled());
    QCOMPARE(w.recentList().entries(), QStringList {sound});
    RecentList onDisk;
    onDisk.load(m_home.filePath(QStringLiteral("Info.SYS")));
    QCOMPARE(onDisk.entries(), QStringList {sound});
}

// A second start asks for a file while a dialog is up: the file opens once
// the dialog has closed, not never.
void TestMainWindow::otherCopysRequestWaitsForTheDialog()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("另一个.GZL"));
    test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.show();
    QDialog dialog(&w);
    bool askedMeanwhile = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        w.openFromOtherCopy(path);
        QTest::qWait(300);
        askedMeanwhile = w.projectWindow() != nullptr;
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(!askedMeanwhile);
    QTRY_VERIFY(w.projectWindow());
    QCOMPARE(w.projectWindow()->caption(), path);
    QVERIFY(w.pendingOpen().isEmpty());
}

namespace {
// The rows a tree view shows, top to bottom, two spaces a level.
QStringList shownRows(QTreeView *tree)
{
    QStringList rows;
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
        int depth = 0;
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            ++depth;
        rows << QString(depth * 2, QLatin1Char(' ')) + i.data().toString();
    }
    return rows;
}

// What the project tree of the main window shows when the window (or a part of
// it) next paints: no project window is no rows.
class NextPaint : public QObject
{
public:
    explicit NextPaint(TFrmMain &w) : m_w(w) { qApp->installEventFilter(this); }
    ~NextPaint() override { qApp->removeEventFilter(this); }
    void reset() { painted = false; rows.clear(); templates.clear(); }
    bool painted = false;
    QStringList rows, templates;
    // A project window shown while the main window's own show walks its
    // children: the opening it runs then changes those children under Qt.
    bool projectShownInsideMainShow = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget == &m_w)
            m_mainShown = true;
        if (event->type() == QEvent::Show && qobject_cast<TFrmChild *>(widget) && !m_mainShown)
            projectShownInsideMainShow = true;
        if (!painted && event->type() == QEvent::Paint && widget && widget->window() == &m_w) {
            painted = true;
            if (TFrmChild *child = m_w.projectWindow()) {
                rows = shownRows(child->projectTree());
                templates = shownRows(child->templateTree());
            }
        }
        return false;
    }

private:
    TFrmMain &m_w;
    bool m_mainShown = false;
};
} // namespace

// The project named on the command line, or opened once the window is up, is
// on screen with its tree from the window's first paint, never as an empty
// frame filled in later; a file that does not open is still said once and
// leaves no window.
void TestMainWindow::firstPaintShowsTheTree_data()
{
    QTest::addColumn<QString>("how");  // commandLine, prepared (behind the splash), opened (打开)
    QTest::addColumn<QString>("file"); // sound, damaged, noLibrary
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("templates"); // else under its progress window, after the first paint
    const QStringList tree {QStringLiteral("工程"), QStringLiteral("  地基")};
    const QStringList none;
    QTest::newRow("command line") << QStringLiteral("commandLine") << QStringLiteral("sound") << tree << none;
    QTest::newRow("opened from the menu") << QStringLiteral("opened") << QStringLiteral("sound") << tree << none;
    QTest::newRow("read behind the splash") << QStringLiteral("prepared") << QStringLiteral("sound") << tree
                                            << QStringList {QStringLiteral("土建")};
    // A file that does not open: its window, empty, goes once the user is told.
    QTest::newRow("damaged, behind the splash") << QStringLiteral("prepared") << QStringLiteral("damaged") << none << none;
    QTest::newRow("no library, behind the splash") << QStringLiteral("prepared") << QStringLiteral("noLibrary")
                                                   << none << none;
    QTest::newRow("damaged, command line") << QStringLiteral("commandLine") << QStringLiteral("damaged") << none << none;
}

void TestMainWindow::firstPaintShowsTheTree()
{
    QFETCH(QString, how);
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, templates);
    QTemporaryDir dir;
    test::Sample sample;
    sample.create(dir.path());
    QString path = sample.project;
    if (file == QLatin1String("damaged")) {
        path = dir.filePath(QStringLiteral("坏的.GZL"));
        test::damage(test::Damage::Truncated, sample.project, path, PasswordKind::Project, QString(), QString());
    } else if (file == QLatin1String("noLibrary")) {
        ProjectFile pf;
        pf.open(path);
        pf.setTemplateName(QStringLiteral("没有的库.GMB"));
    }

    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    NextPaint paint(w);
    if (how == QLatin1String("opened")) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(paint.painted);
        paint.reset();
        w.openProjectFile(path);
    } else {
        w.setCommandLineFile(path);
        if (how == QLatin1String("prepared"))
            w.prepareCommandLineFile();
        if (how == QLatin1String("prepared") && file == QLatin1String("sound")) // read before any window shows
            QCOMPARE(w.projectWindow()->session().projectModel().rowCount(), 1);
        QVERIFY(!paint.painted);
        w.show();
    }
    QTRY_VERIFY(paint.painted);
    QCOMPARE(paint.rows, rows);
    QCOMPARE(paint.templates, templates);
    QVERIFY(!paint.projectShownInsideMainShow);
    if (file == QLatin1String("sound")) {
        QTRY_COMPARE(shownRows(w.projectWindow()->templateTree()), QStringList {QStringLiteral("土建")});
        QTRY_COMPARE(w.recentList().entries(), QStringList {path});
        QVERIFY(p.log.isEmpty());
        w.closeFile();
        return;
    }
    QTRY_COMPARE(p.log.size(), 1);
    QVERIFY2(p.log[0].text.contains(path), qPrintable(p.log[0].text));
    QTRY_VERIFY(!w.projectWindow());
    QTest::qWait(50);
    QCOMPARE(p.log.size(), 1);
    QVERIFY(w.recentList().entries().isEmpty());
}

#include "tst_mainwindow.moc"

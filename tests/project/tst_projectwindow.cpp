// The project window on real project files: its opening timers, the tree
// behaviours of mouse and focus, the close step, and the toolbar's state.
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "DamagedFiles.h"

#include "base/OpenWindows.h"
#include "base/Gbk.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "shell/ProjectWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QSet>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

using namespace cf;
using test::Sample;
using test::TextHost;

class TestProjectWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    test::RecordingPrompter m_prompter;
    QPointer<TFrmChild> m_window;
    int m_infoDialogs = 0;

    TextHost &host() { return *static_cast<TextHost *>(m_window->host()); }
    QModelIndex gc(const QString &id)
    {
        TreeModel &m = m_window->session().projectModel();
        return m.indexOf(m.tree().find(id));
    }
    QModelIndex mb(const QString &id)
    {
        TreeModel &m = m_window->session().templateModel();
        return m.indexOf(m.tree().find(id));
    }

    // A window with its items bound; the project information dialog only counts.
    void makeWindow(const QString &path)
    {
        m_window = new TFrmChild(path);
        bindProjectWindowCommands(*m_window);
        m_window->setActionHandler(QStringLiteral("dxBarGcInfo"), [this] { ++m_infoDialogs; });
    }
    // Opens path in a shown window and waits until both timers have run.
    bool openWindow(const QString &path, const QString &newTemplate = QString())
    {
        makeWindow(path);
        if (!newTemplate.isEmpty())
            m_window->setNewProject(newTemplate);
        m_window->resize(1000, 700);
        m_window->show();
        // A window that closes itself (its library is missing) may be gone
        // before it was ever exposed.
        return QTest::qWaitFor([&] {
            return !m_window || (m_window->windowHandle() && m_window->windowHandle()->isExposed());
        });
    }
    bool waitLoaded()
    {
        return QTest::qWaitFor([&] { return m_window && m_window->session().templateModel().rowCount() > 0; });
    }

    static void clickAt(QTreeView *tree, const QModelIndex &index, Qt::MouseButton button)
    {
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualRect(index).center());
    }

private slots:
    void initTestCase()
    {
        initResources();
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<TextHost>(); });
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path());
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
        m_infoDialogs = 0;
    }
    void cleanup()
    {
        delete m_window;
        setPrompter(nullptr);
        m_dir.reset();
    }

    void existingProjectOpens()
    {
        makeWindow(m_sample.project);
        QSignalSpy loaded(m_window.data(), &TFrmChild::treeLoaded);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(waitLoaded());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(m_window->caption(), m_sample.project);
        QTreeView *tree = m_window->projectTree();
        QCOMPARE(m_window->focusWidget(), tree);
        // The root is open one level: its folder shows, the folder itself stays shut.
        QVERIFY(tree->isExpanded(gc(QStringLiteral("1"))));
        QVERIFY(!tree->isExpanded(gc(QStringLiteral("2"))));
        QCOMPARE(m_window->session().lastId, 6);
        QCOMPARE(m_window->session().flaggedInfoBookmarks,
                 (QStringList{QStringLiteral("GCName="), QStringLiteral("SGDW=某建设集团")}));
        QVERIFY(!m_window->templateTree()->isExpanded(mb(QStringLiteral("1"))));
        QVERIFY(!m_window->documentTabs()->isTabVisible(1));
        QVERIFY(!m_window->isDocumentPageActive());
        QCOMPARE(m_infoDialogs, 0);
        QVERIFY(m_prompter.messages.isEmpty());
        // The start page draws its pictures (they come from the resources).
        const QImage page = m_window->documentTabs()->widget(0)->grab().toImage();
        if (qEnvironmentVariableIsSet("CF_SAVE_GRAB"))
            m_window->grab().save(qEnvironmentVariable("CF_SAVE_GRAB"));
        QVERIFY(page.pixelColor(page.width() / 2, page.height() / 2) != QColor(Qt::white));
    }

    // A project whose library is gone: the message, and no window remains.
    void missingLibraryClosesTheWindow()
    {
        QVERIFY(QFile::remove(m_sample.app + QStringLiteral("/模板库/lib.GMB")));
        QVERIFY(openWindow(m_sample.project));
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(m_prompter.messages,
                 QStringList{QStringLiteral("提示|警告：您打开的工程文件：\n\n      %1\n\n      对应的资料模板：<lib.GMB>\n\n"
                                            "无法找到,请确认安装包是否完整？")
                                 .arg(m_sample.project)});
    }

    // A library name with a folder in it leads out of 模板库: treated as missing,
    // even where the file it points at exists.
    void libraryOutsideTheFolderIsMissing_data()
    {
        QTest::addColumn<QString>("name"); // "@" stands for the application folder
        QTest::newRow("up a folder") << "../outside.GMB";
        QTest::newRow("absolute") << "@/outside.GMB";
        QTest::newRow("backslash") << "..\\outside.GMB";
    }
    void libraryOutsideTheFolderIsMissing()
    {
        QFETCH(QString, name);
        name.replace(QLatin1Char('@'), m_sample.app);
        QVERIFY(QFile::copy(m_sample.app + QStringLiteral("/模板库/lib.GMB"), m_sample.app + QStringLiteral("/outside.GMB")));
        QVERIFY(QFile::copy(m_sample.app + QStringLiteral("/模板库/lib.GMB"), m_sample.app + QStringLiteral("/模板库/..\\outside.GMB")));
        {
            ProjectFile file;
            file.open(m_sample.project);
            file.setTemplateName(name);
        }
        QVERIFY(openWindow(m_sample.project));
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY(m_prompter.messages[0].contains(QStringLiteral("<") + name + QStringLiteral(">")));
    }

    // A file that cannot be opened: the window stays with empty trees, and the
    // user reads in Chinese why, and which file.
    void fileThatCannotBeOpenedIsTold_data()
    {
        QTest::addColumn<int>("how"); // -1: missing, -2: the library opened as a project
        QTest::newRow("missing") << -1;
        QTest::newRow("a library") << -2;
        for (const auto &[name, how] : test::allDamage())
            QTest::newRow(name) << int(how);
    }
    void fileThatCannotBeOpenedIsTold()
    {
        QFETCH(int, how);
        QString path = m_dir->path() + QStringLiteral("/没有/这个.GZL");
        if (how == -2)
            path = m_sample.app + QStringLiteral("/模板库/lib.GMB");
        if (how >= 0) {
            path = m_dir->path() + QStringLiteral("/坏工程.GZL");
            test::damage(test::Damage(how), m_sample.project, path, PasswordKind::Project, QStringLiteral("GCInfo"),
                         QStringLiteral("CREATE TABLE GCInfo (ID, Name, Value, IsShow, RefFlag, BookMark);"
                                        "CREATE TABLE Config (Variable, sValue)"));
        }
        QVERIFY(openWindow(path));
        QTRY_COMPARE(m_prompter.messages.size(), 1);
        const QString message = m_prompter.messages[0];
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(!test::hasEnglish(test::withoutNames(message, path)), qPrintable(message));
        // No window is left on a file that did not open.
        QTRY_VERIFY(!m_window);
    }

    // A file that opens but whose pages do not all read back: the window says
    // so once the check behind it is done, in Chinese, with what to do, and
    // writes nothing more into it; an edit left goes to a listed recovery copy.
    void damagedFileIsToldAfterOpening_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole") << false;
        QTest::newRow("a page of a stored document") << true;
    }
    void damagedFileIsToldAfterOpening()
    {
        QFETCH(bool, damaged);
        // Record 4 large enough that the middle of the file lies inside it.
        m_sample.create(m_dir->path() + QStringLiteral("/large"),
                        {{4, QByteArray(60 * 1024, 'x')}, {5, QByteArray("文档B")}, {6, QByteArray()}});
        const QString path = m_dir->path() + QStringLiteral("/large/打开后才发现.GZL");
        if (damaged)
            test::damage(test::Damage::FlippedPage, m_sample.project, path, PasswordKind::Project, QString(), QString());
        else
            QVERIFY(QFile::copy(m_sample.project, path));
        makeWindow(path);
        QSignalSpy checked(m_window.data(), &TFrmChild::damageChecked);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(waitLoaded());
        QVERIFY(checked.wait(60000) || checked.count() == 1);
        QCOMPARE(checked.front().front().toStringList().isEmpty(), !damaged);
        QCOMPARE(m_prompter.messages.size(), damaged ? 1 : 0);
        if (damaged) {
            const QString message = m_prompter.messages.front();
            for (const QString &part : {path, QStringLiteral("已损坏"), QStringLiteral("不再写入"), QStringLiteral("导出"),
                                        QStringLiteral("chengfeng-cli dump"), QStringLiteral("chengfeng-cli check --repair")})
                QVERIFY2(message.contains(part), qPrintable(part + QStringLiteral(" / ") + message));
            QVERIFY2(!test::hasEnglish(test::withoutNames(message, path)),
                     qPrintable(message));
        }
        const QByteArray before = test::readAll(path);
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, 5);
        host().type(QStringLiteral(" 损坏后"));
        clickAt(m_window->projectTree(), gc(QStringLiteral("2")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, -1);
        ProjectFile file;
        file.open(path, ProjectFile::Access::Read);
        if (!damaged) {
            QCOMPARE(file.documentBytes(5), QByteArray("文档B 损坏后"));
            return;
        }
        QCOMPARE(file.documentBytes(5), QByteArray("文档B"));
        QCOMPARE(test::readAll(path), before);
        QCOMPARE(m_prompter.messages.size(), 2);
        QVERIFY2(m_prompter.messages.back().contains(QStringLiteral("不再写入")), qPrintable(m_prompter.messages.back()));
        std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
        std::erase_if(copies, [&](const RecoveryCopy &c) { return c.projectPath != QFileInfo(path).absoluteFilePath(); });
        QCOMPARE(copies.size(), size_t(1));
        QCOMPARE(copies.front().id, 5);
        QCOMPARE(test::readAll(copies.front().file), QByteArray("文档B 损坏后"));
    }

    void newProjectGetsItsRoot()
    {
        const QString path = m_dir->path() + QStringLiteral("/新工程.GZL");
        test::makeProjectFile(path, test::standardInfo(), QString());
        QVERIFY(openWindow(path, QStringLiteral("lib.GMB")));
        QVERIFY(waitLoaded());
        const TreeNode *root = m_window->session().projectModel().tree().first();
        QVERIFY(root);
        QCOMPARE(root->name, QStringLiteral("新工程"));
        QCOMPARE(root->id, QStringLiteral("1"));
        QVERIFY(root->children.empty());
        QCOMPARE(m_window->projectTree()->currentIndex().isValid(), false);
        QCOMPARE(m_infoDialogs, 1);
        ProjectFile file;
        file.open(path);
        QCOMPARE(file.templateName(), QStringLiteral("lib.GMB"));
        QCOMPARE(file.infoValue(ProjectFile::ProjectNameField), QStringLiteral("新工程"));
        QVERIFY(m_window->session().infoBookmarks.isEmpty());
    }

    // A right press focuses and selects the node under it and runs its tree's
    // click action before the menu comes.
    void rightPressClicksFirst_data()
    {
        QTest::addColumn<bool>("projectTree");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("docId");
        QTest::addColumn<QString>("templateId");
        QTest::newRow("project document") << true << "4" << qint64(4) << "";
        QTest::newRow("project folder") << true << "2" << qint64(-1) << "";
        QTest::newRow("template folder") << false << "1" << qint64(-1) << "-1";
        QTest::newRow("template") << false << "2" << qint64(-1) << "2";
    }
    void rightPressClicksFirst()
    {
        QFETCH(bool, projectTree);
        QFETCH(QString, id);
        QFETCH(qint64, docId);
        QFETCH(QString, templateId);
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QTreeView *tree = projectTree ? m_window->projectTree() : m_window->templateTree();
        m_window->expandAll(tree);
        const QModelIndex index = projectTree ? gc(id) : mb(id);
        QMenu *menu = projectTree ? m_window->projectMenu() : m_window->templateMenu();
        QTimer::singleShot(200, menu, &QMenu::close);
        tree->scrollTo(index);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualRect(index).center());
        QCOMPARE(tree->currentIndex(), index);
        QVERIFY(tree->selectionModel()->isSelected(index));
        QCOMPARE(m_window->focusWidget(), tree);
        QCOMPARE(m_window->session().currentDocId, docId);
        QCOMPARE(m_window->session().currentTemplateId, templateId);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, tree->visualRect(index).center());
    }

    // Opening a node on its expander moves the focus to it without its click
    // action; the node image follows the expanded state.
    void expanderFocusesWithoutOpening()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        clickAt(m_window->templateTree(), mb(QStringLiteral("1")), Qt::LeftButton);
        m_window->expandAll(m_window->templateTree());
        clickAt(m_window->templateTree(), mb(QStringLiteral("2")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentTemplateId, QStringLiteral("2"));

        QTreeView *tree = m_window->projectTree();
        const QModelIndex folder = gc(QStringLiteral("2"));
        const QRect rect = tree->visualRect(folder);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
        QVERIFY(tree->isExpanded(folder));
        QCOMPARE(tree->currentIndex(), folder);
        QCOMPARE(m_window->session().currentTemplateId, QStringLiteral("2")); // the template stays shown
        QVERIFY(m_window->isDocumentPageActive());
        TreeModel &model = m_window->session().projectModel();
        QCOMPARE(TreeModel::imageFor(TreeModel::ProjectTree, *model.node(folder)), NodeImage::FolderOpen);

        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
        QVERIFY(!tree->isExpanded(folder));
        QCOMPARE(TreeModel::imageFor(TreeModel::ProjectTree, *model.node(folder)), NodeImage::FolderClosed);
    }

    // The keyboard stays in the project tree after a click: arrow keys walk it
    // and show each node as a click does, Enter and F6 hand the keyboard to the
    // document, Delete and F2 are the tree's own, never the document's.
    void keysInTheProjectTree_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("docId");     // shown afterwards
        QTest::addColumn<int>("activations"); // keyboard handed to the document
        QTest::addColumn<QString>("asked");   // the question, empty when none
        QTest::newRow("down shows the next") << "4" << int(Qt::Key_Down) << qint64(5) << 0 << "";
        QTest::newRow("up to a group shows none") << "4" << int(Qt::Key_Up) << qint64(-1) << 0 << "";
        QTest::newRow("enter") << "4" << int(Qt::Key_Return) << qint64(4) << 1 << "";
        QTest::newRow("F6") << "4" << int(Qt::Key_F6) << qint64(4) << 1 << "";
        QTest::newRow("delete asks") << "6" << int(Qt::Key_Delete) << qint64(6) << 0
                                     << "当前选择的表格：<文档C> ，您真的要删除此表格吗？";
    }
    void keysInTheProjectTree()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(qint64, docId);
        QFETCH(int, activations);
        QFETCH(QString, asked);
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTreeView *tree = m_window->projectTree();
        m_window->expandAll(tree);
        clickAt(tree, gc(start), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, start.toLongLong());
        QCOMPARE(QApplication::focusWidget(), tree);
        m_prompter.answer = false;
        QTest::keyClick(tree, Qt::Key(key));
        QTRY_COMPARE(m_window->session().currentDocId, docId);
        QCOMPARE(host().activations, activations);
        QCOMPARE(m_prompter.questions.join(QString()), asked);
        QVERIFY(host().calls.isEmpty());
        QVERIFY(m_window->session().projectModel().tree().find(start));
    }

    // F2 renames the node the keyboard is on.
    void f2Renames()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTreeView *tree = m_window->projectTree();
        m_window->expandAll(tree);
        clickAt(tree, gc(QStringLiteral("2")), Qt::LeftButton);
        m_prompter.answers << QStringLiteral("基础");
        QTest::keyClick(tree, Qt::Key_F2);
        QCOMPARE(m_window->session().projectModel().tree().find(QStringLiteral("2"))->name, QStringLiteral("基础"));
        QCOMPARE(m_window->action(QStringLiteral("dxBarReName"))->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(m_window->action(QStringLiteral("dxBarDeleteNode"))->shortcut(), QKeySequence(QKeySequence::Delete));
    }

    void expandAllAndCollapseAll()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QTreeView *tree = m_window->projectTree();
        m_window->action(QStringLiteral("dxBarNodeExpand"))->trigger();
        for (const char *id : {"1", "2", "3"}) {
            QVERIFY(tree->isExpanded(gc(QLatin1String(id))));
            QVERIFY(m_window->session().projectModel().tree().find(QLatin1String(id))->expanded);
        }
        m_window->action(QStringLiteral("dxBarNodeCollapse"))->trigger();
        for (const char *id : {"1", "2", "3"}) {
            QVERIFY(!tree->isExpanded(gc(QLatin1String(id))));
            QVERIFY(!m_window->session().projectModel().tree().find(QLatin1String(id))->expanded);
        }
    }

    // Closing stores the loaded document even when the keyboard has moved the
    // focus to a folder since it was opened.
    void closingStoresTheLoadedDocument()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, 5);
        QVERIFY(m_window->isDocumentPageActive());
        host().type(QStringLiteral(" 关窗前"));
        m_window->focusProjectNode(m_window->session().projectModel().tree().find(QStringLiteral("2")));
        QSignalSpy closed(m_window.data(), &TFrmChild::projectClosed);
        m_window->close();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(m_window.isNull());
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 关窗前"));
    }

    // A store refused on leaving the document leaves it open, and the tree's
    // current node goes back to it rather than staying on the one clicked.
    void refusedStoreKeepsTheTreeOnTheDocument()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, 5);
        host().type(QStringLiteral(" 存不进"));
        QFile cut(QStringLiteral(CF_APP_DIR "/模板库/报验表.doc"));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        host().cutSave = cut.read(10240);
        m_window->focusProjectNode(m_window->session().projectModel().tree().find(QStringLiteral("6")));
        QVERIFY_THROWS_EXCEPTION(StoreFailed, m_window->openProjectNode());
        QCOMPARE(m_window->session().currentDocId, 5);
        QCOMPARE(m_window->projectTree()->currentIndex(), gc(QStringLiteral("5")));
        QVERIFY(m_window->projectTree()->selectionModel()->isSelected(gc(QStringLiteral("5"))));
        host().cutSave.clear();
    }

    // While the project is open the window holds its file: nothing that
    // replaces it in place gets the file to itself, whatever its environment.
    void openProjectIsHeld()
    {
        QVERIFY(instance::ExclusiveHold(m_sample.project).held());
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QVERIFY(!instance::ExclusiveHold(m_sample.project).held());
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(instance::ExclusiveHold(m_sample.project).held());
    }

    // Ctrl+S in the editor stores into the project file at once and says nothing;
    // an office restart is told to the user.
    void hostSignals()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->expandAll(m_window->projectTree());
        QSignalSpy selection(m_window.data(), &TFrmChild::selectionChanged);
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(selection.value(0).value(0).toString(), QStringLiteral("当前选择：文档B"));
        host().type(QStringLiteral(" 存"));
        host().saveRequestedByUser();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 存"));
        QVERIFY(m_prompter.messages.isEmpty());
        host().restartedOffice(QStringLiteral("文字处理程序已重新启动。"));
        QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|文字处理程序已重新启动。")});
    }

    // The toolbar: built commands follow the document command group, the others
    // stay off; "新建此表格" shows after a template folder was clicked.
    void toolbarFollowsTheDocument()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QAction *refresh = m_window->action(QStringLiteral("dxBarRefGcInfo"));
        QAction *unbound = m_window->action(QStringLiteral("dxBarRandom"));
        QAction *addGrid = m_window->action(QStringLiteral("dxBarMBAddGrid"));
        QVERIFY(!refresh->isEnabled());
        QVERIFY(!addGrid->isVisible());

        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("4")), Qt::LeftButton);
        QVERIFY(refresh->isEnabled());
        QVERIFY(!unbound->isEnabled());

        clickAt(m_window->templateTree(), mb(QStringLiteral("1")), Qt::LeftButton);
        QVERIFY(!refresh->isEnabled());
        QVERIFY(addGrid->isVisible());
        m_window->expandAll(m_window->templateTree());
        clickAt(m_window->templateTree(), mb(QStringLiteral("2")), Qt::LeftButton);
        QVERIFY(addGrid->isVisible()); // opening a template leaves it as it was
        QVERIFY(!refresh->isEnabled());
        clickAt(m_window->projectTree(), gc(QStringLiteral("4")), Qt::LeftButton);
        QVERIFY(!addGrid->isVisible());
    }

    // The trees' menu items nobody bound say so, as the main menu's do, instead
    // of being greyed out without a word; the bound ones run.
    void unbuiltMenuItemsSaySo()
    {
        // A bare window: no item is bound, each answers rather than does nothing.
        m_window = new TFrmChild(m_sample.project);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(waitLoaded());
        const QList<QAction *> items = m_window->projectMenu()->actions() + m_window->templateMenu()->actions();
        for (QAction *a : items) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
            m_prompter.messages.clear();
            a->trigger();
            QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|此功能将在后续版本提供")});
        }
        delete m_window;

        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_prompter.messages.clear();
        for (const char *name : {"dxBarNodeExpand", "dxBarNodeCollapse", "dxBarMBExpand", "dxBarMBCollapse", "dxBarGcInfo"})
            m_window->action(QLatin1String(name))->trigger();
        QVERIFY(m_prompter.messages.isEmpty());
        QCOMPARE(m_infoDialogs, 1);
        // 上移/下移 are shown with their keys.
        QVERIFY(m_window->action(QStringLiteral("dxBarMoveUp"))->isVisible());
        QCOMPARE(m_window->action(QStringLiteral("dxBarMoveUp"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
        QCOMPARE(m_window->action(QStringLiteral("dxBarMoveDown"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
    }

    // Each toolbar item of the document menus does its one thing in the host.
    void toolbarItemsReachTheHost_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("call");
        QTest::newRow("来自文件") << "dxBarInsImageFile" << "dialog 163";
        QTest::newRow("三角") << "dxBarSymbolsTriangle" << "behind Images/三角.wmf";
        QTest::newRow("圆圈") << "dxBarSymbolsCircle" << "behind Images/圆形.wmf";
        QTest::newRow("方框") << "dxBarSymbolsSquare" << "behind Images/方框.wmf";
        QTest::newRow("双线条") << "dxBarSymbolsDoubleLine" << "double strike 1";
        QTest::newRow("画左斜线") << "dxBarSymbolsDrawLeftDiagonal" << "diagonal -8 1";
        QTest::newRow("画右斜线") << "dxBarSymbolsDrawRightDiagonal" << "diagonal -7 1";
        QTest::newRow("抹左斜线") << "dxBarSymbolsClearLeftDiagonal" << "diagonal -8 0";
        QTest::newRow("抹右斜线") << "dxBarSymbolsClearRightDiagonal" << "diagonal -7 0";
        QTest::newRow("／") << "dxBarTexts_2" << "insert ／";
        QTest::newRow("抽样检测合格") << "dxBarTexts_6" << "insert 抽样检测合格";
        QTest::newRow("不完整") << "dxBarTexts_8" << "insert 不完整";
        QTest::newRow("standard with &") << "dxBarMRUListStand_0" << "insert GB/T 50375 质量评价 & 验收";
        QTest::newRow("查找") << "dxBarWordFunctionsFind" << "dialog 112";
        QTest::newRow("字体") << "dxBarWordFunctionsFont" << "dialog 174";
        QTest::newRow("段落") << "dxBarWordFunctionsParagraph" << "dialog 175";
        QTest::newRow("边框和底纹") << "dxBarWordFunctionsBorders" << "dialog 189";
        QTest::newRow("页眉页脚") << "dxBarWordFunctionsHeaderFooter" << "footer";
        QTest::newRow("带圈文字") << "dxBarWordFunctionsEnclosedCharacters" << "dialog 1162";
    }
    void toolbarItemsReachTheHost()
    {
        QFETCH(QString, item);
        QFETCH(QString, call);
        Sample::writeFile(m_sample.app + QStringLiteral("/模板库/ZXBZ.GDB"),
                          gbk::encode(QStringLiteral("GB/T 50375 质量评价 & 验收\r\n")));
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QAction *a = m_window->action(item);
        QVERIFY(a);
        QVERIFY(!a->isEnabled()); // no document yet
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QVERIFY(a->isEnabled());
        host().calls.clear();
        a->trigger();
        QCOMPARE(host().calls, QStringList{call});

        // With a template shown the item is off, but the main menu still reaches it.
        m_window->expandAll(m_window->templateTree());
        clickAt(m_window->templateTree(), mb(QStringLiteral("2")), Qt::LeftButton);
        QVERIFY(!a->isEnabled());
        host().calls.clear();
        QVERIFY(m_window->runCommand(item));
        QCOMPARE(host().calls, QStringList{call});
    }

    // A name reaches one item only: the main window and the handlers find items by it.
    void dropDownItemsHaveOwnNames()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QSet<QString> seen;
        for (const QString &menu : {QStringLiteral("dxBarInsImage"), QStringLiteral("dxBarSymbols"),
                                    QStringLiteral("dxBarTexts"), QStringLiteral("dxBarMRUListStand"),
                                    QStringLiteral("dxBarWordFunctions")}) {
            QAction *drop = m_window->action(menu);
            QVERIFY2(drop && drop->menu(), qPrintable(menu));
            for (QAction *a : drop->menu()->actions()) {
                if (a->isSeparator())
                    continue;
                QVERIFY2(!a->objectName().isEmpty(), qPrintable(a->text()));
                QVERIFY2(!seen.contains(a->objectName()), qPrintable(a->objectName()));
                seen.insert(a->objectName());
                QCOMPARE(m_window->action(a->objectName()), a);
            }
        }
    }

    // "刷新工程信息" pours every shown field, only on the document page.
    void refreshInfoPoursAll()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->expandAll(m_window->projectTree());
        m_window->session().infoBookmarks = {QStringLiteral("SGDW=另一家")};
        clickAt(m_window->projectTree(), gc(QStringLiteral("4")), Qt::LeftButton);
        m_window->refreshInfo();
        QCOMPARE(host().text, QStringLiteral("文档A {SGDW:另一家}"));
        QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|刷新所有工程信息完成!")});
    }

    // "新增下级目录(&X)": the folder goes last inside the focused node, which is
    // opened all the way down; the new folder takes the focus.
    void addChildFolder()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        TreeModel &model = m_window->session().projectModel();
        m_window->focusProjectNode(model.tree().find(QStringLiteral("2")));
        m_prompter.answers = {QStringLiteral("  新文件夹\r\n")};
        m_window->action(QStringLiteral("dxBarAddChildDir"))->trigger();
        TreeNode *folder = model.tree().find(QStringLiteral("7"));
        QVERIFY(folder);
        QCOMPARE(folder->name, QStringLiteral("新文件夹"));
        QCOMPARE(folder->parent, model.tree().find(QStringLiteral("2")));
        QCOMPARE(m_window->focusedProjectNode(), folder);
        for (const char *id : {"2", "3"}) {
            QVERIFY(m_window->projectTree()->isExpanded(gc(QLatin1String(id))));
            QVERIFY(model.tree().find(QLatin1String(id))->expanded);
        }
    }

    // "导入WORD文档(&I)" beside the open document: the open document's edits
    // go back first, then the imported one opens.
    // Word files dropped from the file manager onto a node are imported there,
    // as "导入WORD文档(&I)" imports them; on the root they are refused.
    void droppedFilesAreImported_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("parent"); // of the new documents, empty when refused
        QTest::newRow("folder") << "2" << "2";
        QTest::newRow("document") << "6" << "2";
        QTest::newRow("root") << "1" << "";
    }
    void droppedFilesAreImported()
    {
        QFETCH(QString, target);
        QFETCH(QString, parent);
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        QTreeView *tree = m_window->projectTree();
        m_window->expandAll(tree);
        QList<QUrl> urls;
        for (const char *name : {"甲.doc", "乙.doc"}) {
            const QString file = m_dir->filePath(QString::fromUtf8(name));
            Sample::writeFile(file, QByteArray("{\\rtf1 外来内容}"));
            urls << QUrl::fromLocalFile(file);
        }
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = tree->visualRect(gc(target)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        TreeModel &model = m_window->session().projectModel();
        if (parent.isEmpty()) {
            QTRY_COMPARE(m_prompter.messages.size(), 1);
            QVERIFY(!model.tree().find(QStringLiteral("7")));
            return;
        }
        QTRY_VERIFY(model.tree().find(QStringLiteral("8")));
        QCOMPARE(model.tree().find(QStringLiteral("7"))->name, QStringLiteral("甲"));
        QCOMPARE(model.tree().find(QStringLiteral("8"))->name, QStringLiteral("乙"));
        QCOMPARE(model.tree().find(QStringLiteral("8"))->parent->id, parent);
        QCOMPARE(m_window->session().currentDocId, 8);
    }

    void importKeepsTheOpenDocumentsEdits()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        host().type(QStringLiteral(" 导入前"));
        // A whole RTF passes the look at the container; this host has no office to ask.
        const QString file = m_dir->filePath(QStringLiteral("外来表格.doc"));
        Sample::writeFile(file, QByteArray("{\\rtf1 外来内容}"));
        m_prompter.files = {file};
        m_window->action(QStringLiteral("dxBarImportWord"))->trigger();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 导入前"));
        TreeNode *imported = m_window->session().projectModel().tree().find(QStringLiteral("7"));
        QVERIFY(imported);
        QCOMPARE(imported->name, QStringLiteral("外来表格"));
        QCOMPARE(imported->parent->id, QStringLiteral("3"));
        QCOMPARE(m_window->focusedProjectNode(), imported);
        QCOMPARE(m_window->session().currentDocId, 7);
        QCOMPARE(host().text, QStringLiteral("{\\rtf1 外来内容}"));
    }

    // A file that is no Word document is refused with the reason; nothing is made.
    void importRefusesOtherFiles()
    {
        QVERIFY(openWindow(m_sample.project));
        QVERIFY(waitLoaded());
        const QString file = m_dir->filePath(QStringLiteral("图片.doc"));
        Sample::writeFile(file, QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"));
        m_prompter.files = {file};
        m_window->expandAll(m_window->projectTree());
        clickAt(m_window->projectTree(), gc(QStringLiteral("5")), Qt::LeftButton);
        QCOMPARE(m_window->session().currentDocId, 5);
        const qint64 rows = m_window->session().project().rowCount();
        QString message;
        try {
            m_window->action(QStringLiteral("dxBarImportWord"))->trigger();
        } catch (const Error &e) {
            message = e.message(); // the application's guard shows it
        }
        QCOMPARE(m_window->session().project().rowCount(), rows);
        QVERIFY2(message.contains(QStringLiteral("“图片.doc”不是 Word 文档")), qPrintable(message));
        // The open document stays open.
        QCOMPARE(m_window->session().currentDocId, 5);
        QVERIFY(m_window->host()->HasDocument());
    }

    // The standards menu lists 模板库/ZXBZ.GDB, a GBK text file, line by line.
    void standardsReadAsGbk()
    {
        const QStringList lines {QStringLiteral("GB 50300-2013 建筑工程施工质量验收统一标准"),
                                 QStringLiteral("GB 50204-2015 混凝土结构工程施工质量验收规范")};
        Sample::writeFile(m_sample.app + QStringLiteral("/模板库/ZXBZ.GDB"),
                          gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        m_window = new TFrmChild(m_sample.project);
        QMenu *menu = m_window->action(QStringLiteral("dxBarMRUListStand"))->menu();
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, lines);
    }
};

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"

// Paths on which a user's typing could be lost or land in the wrong row, with
// the real office and a real project file: closing while the file refuses the
// write, importing beside an open document, the system ending the program under
// the progress window, a document whose stored bytes are empty, and an office
// that dies while a document is open.
#include "OfficeFixture.h"
#include "TestGuard.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "shell/ProjectWindowCommands.h"
#include "project/TreeEditing.h"
#include "records/Progress.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"

#include <QTimer>
#include <QAction>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <signal.h>

using namespace cf;
using test::Sample;

class TestDocumentCycleAudit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_forms;
    QByteArray m_docB;
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    test::RecordingPrompter m_prompter;

    // The text of a stored Word file, as the office reads it.
    QString storedText(qint64 id) { return test::storedFlatText(m_sample.stored(id), m_forms.path()); }

    // Another program holds the file: every write meets "database is locked".
    struct Lock
    {
        ProjectFile file;
        explicit Lock(const QString &path)
        {
            file.open(path);
            file.connection().execute(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        ~Lock()
        {
            file.connection().execute(QStringLiteral("ROLLBACK"));
            file.close();
        }
    };

    // A project window inside an MDI area, both trees loaded, on the real office.
    struct Window
    {
        QMdiArea area;
        QPointer<TFrmChild> child;
        QPointer<QMdiSubWindow> sub;
        explicit Window(const QString &path)
        {
            child = new TFrmChild(path);
            bindProjectWindowCommands(*child);
            sub = area.addSubWindow(child);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            area.resize(1000, 700);
            area.show();
            sub->showMaximized();
        }
        bool loaded()
        {
            return QTest::qWaitFor([&] { return child && child->session().templateModel().rowCount() > 0; });
        }
        void open(const QString &id)
        {
            child->focusProjectNode(child->session().projectModel().tree().find(id));
            child->openProjectNode();
        }
    };

    // The sample project open in a main window, document 5 shown and edited.
    void editInMainWindow(TFrmMain &main, QPointer<TFrmChild> &child, const QString &text)
    {
        main.setRegisterFileType(false);
        main.show();
        main.openProjectFile(m_sample.project);
        child = main.projectWindow();
        QVERIFY(child);
        QVERIFY(QTest::qWaitFor([&] { return child->session().templateModel().rowCount() > 0; }));
        child->focusProjectNode(child->session().projectModel().tree().find(QStringLiteral("5")));
        child->openProjectNode();
        static_cast<LibreOfficeHost *>(child->host())->InsertAfter(text);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        initResources();
        TFrmChild::setHostFactory([](QWidget *) -> std::unique_ptr<DocumentHost> {
            return std::make_unique<LibreOfficeHost>(test::office(), LibreOfficeHost::Mode::Hidden);
        });
        m_docB = test::readFile(test::makeDocument(m_forms.filePath(QStringLiteral("b.doc")),
                                                   test::para(QStringLiteral("文档B"))));
    }
    CF_TEST_GUARD
    void init()
    CF_TRY {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path(), {{4, m_docB}, {5, m_docB}, {6, QByteArray()}});
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
    }
    CF_TEST_GUARD
    void cleanup()
    CF_TRY {
        setPrompter(nullptr);
        m_dir.reset();
    }
    CF_TEST_GUARD

    // The project window is closed (the close box of its sub-window, its
    // Ctrl+F4, or the window itself) while the file refuses the write: the error
    // is shown, the window and its edited document stay, also once the deferred
    // deletions have run; once the file is free the next close stores the edits.
    void closingWhileTheFileRefusesTheWrite_data()
    CF_TRY {
        QTest::addColumn<QString>("how");
        QTest::newRow("sub-window close box") << "box";
        QTest::newRow("sub-window Ctrl+F4") << "ctrl+f4";
        QTest::newRow("project window close") << "window";
    }
    CF_TEST_GUARD
    void closingWhileTheFileRefusesTheWrite()
    CF_TRY {
        QFETCH(QString, how);
        Window w(m_sample.project);
        QVERIFY(w.loaded());
        w.open(QStringLiteral("5"));
        auto *host = static_cast<LibreOfficeHost *>(w.child->host());
        QVERIFY(host->HasDocument());
        host->InsertAfter(QStringLiteral("关窗前的修改"));

        QAction *ctrlF4 = nullptr;
        for (QAction *a : w.sub->systemMenu()->actions())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4))
                ctrlF4 = a;
        QVERIFY(ctrlF4);
        auto close = [&] {
            if (how == QLatin1String("box"))
                w.sub->close();
            else if (how == QLatin1String("ctrl+f4"))
                ctrlF4->trigger();
            else
                w.child->close();
        };

        auto lock = std::make_unique<Lock>(m_sample.project);
        close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.child);
        QVERIFY(w.sub);
        QVERIFY(w.child->isVisible());
        QVERIFY(host->HasDocument());
        QCOMPARE(m_prompter.messages.size(), 1);

        lock.reset();
        QVERIFY(!storedText(5).contains(QStringLiteral("关窗前的修改")));
        close();
        QTRY_VERIFY(!w.child);
        QVERIFY(storedText(5).contains(QStringLiteral("关窗前的修改")));
    }
    CF_TEST_GUARD

    // "导入WORD文档(&I)" while a document is open. On the root it is refused and
    // the open document stays as it was; on a folder whose branch is shut the
    // imported document opens, after the open one's edits went into the file.
    void importWhileADocumentIsOpen_data()
    CF_TRY {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("imported");
        QTest::newRow("root") << "1" << false;
        QTest::newRow("closed folder") << "2" << true;
    }
    CF_TEST_GUARD
    void importWhileADocumentIsOpen()
    CF_TRY {
        QFETCH(QString, target);
        QFETCH(bool, imported);
        Window w(m_sample.project);
        QVERIFY(w.loaded());
        w.open(QStringLiteral("5"));
        auto *host = static_cast<LibreOfficeHost *>(w.child->host());
        host->InsertAfter(QStringLiteral("导入前的修改"));
        w.child->collapseAll(w.child->projectTree());
        // The keyboard moves the focus without opening anything.
        TreeModel &model = w.child->session().projectModel();
        w.child->focusProjectNode(model.tree().find(target));
        QCOMPARE(w.child->focusedProjectNode(), model.tree().find(target));

        m_prompter.files = {m_forms.filePath(QStringLiteral("b.doc"))};
        w.child->runCommand(QStringLiteral("dxBarImportWord"));
        QVERIFY(host->HasDocument());
        if (imported) {
            TreeNode *document = model.tree().find(QStringLiteral("7"));
            QVERIFY(document);
            QCOMPARE(document->parent, model.tree().find(target));
            QCOMPARE(w.child->focusedProjectNode(), document);
            QCOMPARE(w.child->session().currentDocId, 7);
            QVERIFY(w.child->isDocumentPageActive());
            QVERIFY(m_prompter.messages.isEmpty());
            QVERIFY(storedText(5).contains(QStringLiteral("导入前的修改")));
        } else {
            QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|") + NoImportOnRootMessage});
            QCOMPARE(w.child->session().currentDocId, 5);
            QVERIFY(host->IsModified());
            QVERIFY(w.child->isDocumentPageActive());
        }
        w.child->close();
        QTRY_VERIFY(!w.child);
        QVERIFY(storedText(5).contains(QStringLiteral("导入前的修改")));
    }
    CF_TEST_GUARD

    // The system asks the program to end while the progress window holds the
    // main window: it ends once the long command is done, storing the open
    // document, instead of ignoring the request.
    void endingTheSessionUnderTheProgressWindow()
    CF_TRY {
        TFrmMain main;
        QPointer<TFrmChild> child;
        editInMainWindow(main, child, QStringLiteral("结束前的修改"));
        QVERIFY(child);

        ShowProgress(QStringLiteral("统计"), 10);
        QVERIFY(!main.isEnabled());
        main.endSession();
        QTest::qWait(300);
        QVERIFY(main.isVisible());
        QVERIFY(child);
        CloseProgress();
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(!child);
        QVERIFY(storedText(5).contains(QStringLiteral("结束前的修改")));
        QVERIFY(m_prompter.messages.isEmpty());
    }
    CF_TEST_GUARD

    // The same while a command's dialog is open: the dialog is dismissed first,
    // so nothing is destroyed under its running exec(), and the edit is stored.
    void endingTheSessionUnderADialog()
    CF_TRY {
        TFrmMain main;
        QPointer<TFrmChild> child;
        editInMainWindow(main, child, QStringLiteral("对话框中结束"));
        QVERIFY(child);

        bool childAliveAfterDialog = false;
        QTimer::singleShot(100, &main, [&main] { main.endSession(); });
        {
            QDialog dialog(child);
            dialog.exec();
            childAliveAfterDialog = !child.isNull();
        }
        QVERIFY(childAliveAfterDialog);
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(!child);
        QVERIFY(storedText(5).contains(QStringLiteral("对话框中结束")));
    }
    CF_TEST_GUARD

    // A row whose stored bytes are empty opens as an empty document; what the
    // user types in it is stored as a Word file under that row.
    void emptyStoredDocument()
    CF_TRY {
        ProjectSession session;
        session.projectPath = m_sample.project;
        QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
        session.loadProjectTree();
        QVERIFY(session.openLibrary());
        session.loadTemplateTree();
        LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
        ProjectView view;
        DocumentCycle cycle(session, &host, view);
        TreeNode *empty = session.projectModel().tree().find(QStringLiteral("6"));
        cycle.openProjectNode(empty);
        QCOMPARE(session.currentDocId, 6);
        QVERIFY(host.HasDocument());
        QVERIFY(!host.IsLocked());
        host.InsertAfter(QStringLiteral("空白表格的内容"));
        cycle.openProjectNode(session.projectModel().tree().find(QStringLiteral("2")));
        const QByteArray stored = m_sample.stored(6);
        QVERIFY(stored.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        QVERIFY(storedText(6).contains(QStringLiteral("空白表格的内容")));

        // And it opens again with that text.
        cycle.openProjectNode(empty);
        QVERIFY(host.HasDocument());
        cycle.closeStep();
        QVERIFY(m_prompter.messages.isEmpty());
    }
    CF_TEST_GUARD

    // The office dies while a document is open: the user is told, the document
    // comes back as last stored (Ctrl+S) under the same node, and what is typed
    // afterwards goes into that node's row.
    void officeDiesWhileADocumentIsOpen()
    CF_TRY {
        Window w(m_sample.project);
        QVERIFY(w.loaded());
        w.open(QStringLiteral("5"));
        auto *host = static_cast<LibreOfficeHost *>(w.child->host());
        host->InsertAfter(QStringLiteral("已存的"));
        host->dispatchCommand(QStringLiteral(".uno:Save"));
        QTRY_VERIFY(!host->IsModified());
        QVERIFY(storedText(5).contains(QStringLiteral("已存的")));
        host->InsertAfter(QStringLiteral("未存的"));

        QCOMPARE(::kill(pid_t(test::office()->processId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_prompter.messages.isEmpty(), 60000);
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY(m_prompter.messages.first().contains(QStringLiteral("重新打开")));
        QVERIFY(host->HasDocument());
        QCOMPARE(w.child->session().currentDocId, 5);
        QVERIFY(!host->IsLocked());

        host->InsertAfter(QStringLiteral("重启后的"));
        w.open(QStringLiteral("2"));
        const QString text = storedText(5);
        QVERIFY(text.contains(QStringLiteral("已存的")));
        QVERIFY(text.contains(QStringLiteral("重启后的")));
        QVERIFY(!text.contains(QStringLiteral("未存的")));
        QCOMPARE(m_sample.stored(4), m_docB);
    }
    CF_TEST_GUARD

    // Ctrl+S saved the document but the file refused it, and then the office
    // died: leaving the node before the office is back still stores what was
    // saved.
    void officeDiesAfterARefusedStore()
    CF_TRY {
        Window w(m_sample.project);
        QVERIFY(w.loaded());
        w.open(QStringLiteral("5"));
        auto *host = static_cast<LibreOfficeHost *>(w.child->host());
        host->InsertAfter(QStringLiteral("存不进去的"));
        auto lock = std::make_unique<Lock>(m_sample.project);
        host->dispatchCommand(QStringLiteral(".uno:Save"));
        QTRY_COMPARE_WITH_TIMEOUT(m_prompter.messages.size(), 1, 10000);
        lock.reset();

        QCOMPARE(::kill(pid_t(test::office()->processId()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!host->HasDocument(), 20000);
        w.open(QStringLiteral("2"));
        QVERIFY(storedText(5).contains(QStringLiteral("存不进去的")));
        QTRY_VERIFY_WITH_TIMEOUT(test::office()->isReady(), 60000);
    }
    CF_TEST_GUARD
};

// The application object that turns an error escaping a handler into the
// general error report, as in the program.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestDocumentCycleAudit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentcycle_audit.moc"

// The document cycle on a real project file and library, with a text host:
// which document the host shows and when an edited one goes back into the file.
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"
#include "TestGuard.h"
#include "SmallDisk.h"
#include "DamagedFiles.h"

#include "base/WorkDir.h"
#include "data/ProjectCheck.h"
#include "data/TemplateLibrary.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::Sample;
using test::TextHost;

namespace {

class RecordingView : public ProjectView
{
public:
    bool tabVisible = false;
    QString tabCaption;
    bool groupEnabled = false;
    bool newTableVisible = false;
    QString selection;

    void hideDocumentTab() override { tabVisible = false; }
    void showDocumentTab(const QString &caption) override
    {
        tabVisible = true;
        tabCaption = caption;
    }
    void setOfficeGroupEnabled(bool enabled) override { groupEnabled = enabled; }
    void setNewTableVisible(bool visible) override { newTableVisible = visible; }
    void setSelectionText(const QString &text) override { selection = text; }
};

} // namespace

class TestDocumentCycle : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    std::unique_ptr<ProjectSession> m_session;
    std::unique_ptr<TextHost> m_host;
    RecordingView m_view;
    std::unique_ptr<DocumentCycle> m_cycle;
    test::RecordingPrompter m_prompter;

    TreeNode *gc(const QString &id) { return m_session->projectModel().tree().find(id); }
    TreeNode *mb(const QString &id) { return m_session->templateModel().tree().find(id); }
    // A click on a node of either tree: "gc:4", "mb:2".
    void click(const QString &where)
    {
        const QString id = where.mid(3);
        if (where.startsWith(QLatin1String("gc:")))
            m_cycle->openProjectNode(gc(id));
        else
            m_cycle->showTemplateNode(mb(id));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path());
        m_session = std::make_unique<ProjectSession>();
        m_session->projectPath = m_sample.project;
        QCOMPARE(m_session->openProject(), ProjectSession::OpenResult::Opened);
        m_session->loadProjectTree();
        QVERIFY(m_session->openLibrary());
        m_session->loadTemplateTree();
        m_host = std::make_unique<TextHost>();
        m_view = RecordingView();
        m_cycle = std::make_unique<DocumentCycle>(*m_session, m_host.get(), m_view);
        m_prompter.messages.clear();
        m_prompter.questions.clear();
        m_prompter.replies.clear();
        setPrompter(&m_prompter);
        QDir(WorkDir::recoveryFolder()).removeRecursively();
    }
    void cleanup()
    {
        setPrompter(nullptr);
        m_cycle.reset();
        m_host.reset();
        m_session.reset();
        m_dir.reset();
    }

    // A project document opens unlocked, with the flagged fields poured in and the
    // host's own file commands off; the tab and the status text name it.
    void projectDocumentOpens()
    {
        click(QStringLiteral("gc:4"));
        QCOMPARE(m_session->currentDocId, 4);
        QCOMPARE(m_host->text, QStringLiteral("文档A {SGDW:某建设集团}"));
        QVERIFY(!m_host->locked);
        QCOMPARE(m_host->zoom, 100);
        QVERIFY(!m_host->paragraphsShown);
        QList<int> commands = m_host->disabledCommands;
        std::sort(commands.begin(), commands.end());
        QCOMPARE(commands, (QList<int>{0, 1, 2, 3, 4, 5, 8}));
        QVERIFY(m_view.tabVisible);
        QCOMPARE(m_view.tabCaption, QStringLiteral(" 文档A  "));
        QVERIFY(m_view.groupEnabled);
        QCOMPARE(m_view.selection, QStringLiteral("当前选择：文档A"));
    }

    // Leaving a document for any other node stores it only when it changed.
    void leavingStoresOnlyEdits_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("tabAfter");
        QTest::newRow("edited, folder") << "gc:5" << true << "gc:2" << false;
        QTest::newRow("edited, group") << "gc:5" << true << "gc:3" << false;
        QTest::newRow("edited, root") << "gc:5" << true << "gc:1" << false;
        QTest::newRow("edited, other document") << "gc:5" << true << "gc:6" << true;
        QTest::newRow("edited, template") << "gc:5" << true << "mb:2" << true;
        QTest::newRow("edited, template folder") << "gc:5" << true << "mb:1" << false;
        QTest::newRow("unedited, folder") << "gc:5" << false << "gc:2" << false;
        QTest::newRow("unedited, template") << "gc:5" << false << "mb:2" << true;
        // The on-open pour changed it: that is stored like an edit.
        QTest::newRow("poured, folder") << "gc:4" << false << "gc:2" << false;
    }
    void leavingStoresOnlyEdits()
    {
        QFETCH(QString, open);
        QFETCH(bool, edit);
        QFETCH(QString, next);
        QFETCH(bool, tabAfter);
        const qint64 id = open.mid(3).toLongLong();
        const QByteArray before = m_sample.stored(id);
        click(open);
        if (edit)
            m_host->type(QStringLiteral(" 已填写"));
        const QString shown = m_host->text;
        const bool changed = m_host->modified;
        click(next);
        QCOMPARE(m_sample.stored(id), changed ? shown.toUtf8() : before);
        QCOMPARE(m_host->saves, changed ? 1 : 0);
        QCOMPARE(m_view.tabVisible, tabAfter);
        QVERIFY(m_session->currentDocId != id);
    }

    // The node already open: no store, no reload, no second pour.
    void clickingTheOpenDocumentDoesNothing()
    {
        click(QStringLiteral("gc:4"));
        m_host->type(QStringLiteral(" 未存"));
        click(QStringLiteral("gc:4"));
        QCOMPARE(m_host->opens, 1);
        QCOMPARE(m_host->saves, 0);
        QVERIFY(m_host->modified);
        QVERIFY(m_host->text.endsWith(QStringLiteral(" 未存")));
    }

    // A template shown in between: the document comes from the file again and
    // carries the edits made before; the template shows again afterwards.
    void templateThenDocumentAgain()
    {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 第一次"));
        click(QStringLiteral("mb:2"));
        QCOMPARE(m_host->text, Sample::TemplateText); // never poured into
        QVERIFY(m_host->locked);
        QVERIFY(!m_view.groupEnabled);
        QCOMPARE(m_session->currentDocId, -1);
        QCOMPARE(m_session->currentTemplateId, QStringLiteral("2"));

        click(QStringLiteral("gc:5"));
        QCOMPARE(m_host->opens, 3);
        QCOMPARE(m_host->text, QStringLiteral("文档B 第一次"));
        QVERIFY(!m_host->locked);
        QCOMPARE(m_host->saves, 1); // the template was closed without a store

        click(QStringLiteral("mb:2"));
        QCOMPARE(m_host->text, Sample::TemplateText);
        QCOMPARE(m_view.tabCaption, QStringLiteral(" 模板甲  "));
    }

    void templateFolderShowsNewTable()
    {
        click(QStringLiteral("mb:2"));
        click(QStringLiteral("mb:1"));
        QCOMPARE(m_session->currentTemplateId, QStringLiteral("-1"));
        QVERIFY(m_view.newTableVisible);
        QVERIFY(!m_view.tabVisible);
        QVERIFY(!m_host->HasDocument());
        click(QStringLiteral("gc:4"));
        QVERIFY(!m_view.newTableVisible);
    }

    // A template shown offers to make a record from it, whatever was shown before.
    void templateShowsNewTable()
    {
        click(QStringLiteral("gc:4"));
        QVERIFY(!m_view.newTableVisible);
        click(QStringLiteral("mb:2"));
        QCOMPARE(m_session->currentTemplateId, QStringLiteral("2"));
        QVERIFY(m_view.newTableVisible);
    }

    // The close step stores the loaded document whatever node has the focus.
    void closeStepStores()
    {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 关闭前"));
        m_cycle->closeStep();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 关闭前"));
        QVERIFY(!m_host->HasDocument());
        QCOMPARE(m_session->currentDocId, -1);
    }

    // Ctrl+S: stored at once, the document stays; nothing more to store on leaving.
    void saveRequestStoresAtOnce()
    {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 保存"));
        m_cycle->saveRequested();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 保存"));
        QVERIFY(m_host->HasDocument());
        QCOMPARE(m_session->currentDocId, 5);
        QCOMPARE(m_host->opens, 1);
        click(QStringLiteral("gc:2"));
        QCOMPARE(m_host->saves, 1);
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // With a template shown there is nothing of the project's to save.
    void saveRequestOnTemplateDoesNothing()
    {
        click(QStringLiteral("mb:2"));
        m_host->type(QStringLiteral("x"));
        m_cycle->saveRequested();
        QCOMPARE(m_host->saves, 0);
    }

    void damagedTemplateIsReported()
    {
        click(QStringLiteral("mb:3"));
        QCOMPARE(m_prompter.messages, QStringList{QStringLiteral("提示|当前资料表格已损坏，程序无法加载!")});
        QVERIFY(m_host->HasDocument()); // what was written is still handed to the host
        QCOMPARE(m_session->currentTemplateId, QStringLiteral("3"));
    }

    // An empty GridFile opens as an empty file, not as the previous document.
    void emptyDocumentIsNotThePreviousOne()
    {
        click(QStringLiteral("gc:5"));
        click(QStringLiteral("gc:6"));
        QCOMPARE(m_host->text, QString());
        QCOMPARE(QFileInfo(DocumentCycle::projectDocumentFile()).size(), 0);
    }

    // A received name with bidi controls is shown without them in the tree,
    // the tab caption and the status bar; the node keeps its name.
    void namesShowWithoutBidiControls()
    CF_TRY {
        const QString name = QStringLiteral("记录\u202efdp.exe");
        m_session->projectModel().renameNode(gc(QStringLiteral("5")), name);
        click(QStringLiteral("gc:5"));
        QCOMPARE(m_view.tabCaption, QStringLiteral(" 记录fdp.exe  "));
        QCOMPARE(m_view.selection, DocumentCycle::SelectionPrefix + QStringLiteral("记录fdp.exe"));
        const QModelIndex index = m_session->projectModel().indexOf(gc(QStringLiteral("5")));
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
            QCOMPARE(index.data(role).toString(), QStringLiteral("记录fdp.exe"));
        QCOMPARE(gc(QStringLiteral("5"))->name, name);
    }
    CF_TEST_GUARD

    // A node whose row another writer deleted: a click opens nothing, says so
    // once, and takes the node and its subtree out of the tree; the document
    // that was open is stored as usual.
    void goneNodeLeavesTheTree_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QStringList>("leaving");
        QTest::newRow("document") << QStringLiteral("5") << QStringList{QStringLiteral("5")};
        QTest::newRow("folder") << QStringLiteral("3")
                                << QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    }
    void goneNodeLeavesTheTree()
    CF_TRY {
        QFETCH(QString, gone);
        QFETCH(QStringList, leaving);
        QVERIFY(gc(QStringLiteral("5")) && gc(QStringLiteral("5"))->parent == gc(QStringLiteral("3")));
        click(QStringLiteral("gc:6"));
        m_host->type(QStringLiteral(" 之前"));
        {
            ProjectFile other;
            other.open(m_sample.project);
            other.deleteRow(gone.toLongLong());
        }
        click(QStringLiteral("gc:") + gone);
        QCOMPARE(m_sample.stored(6), QByteArray(" 之前"));
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY2(m_prompter.messages.first().contains(QStringLiteral("已不在工程文件中")), qPrintable(m_prompter.messages.first()));
        QVERIFY(!m_host->HasDocument());
        QCOMPARE(m_session->currentDocId, -1);
        QVERIFY(!m_view.tabVisible);
        for (const QString &id : leaving)
            QVERIFY2(!gc(id), qPrintable(id));
        QVERIFY(gc(QStringLiteral("6")));
    }
    CF_TEST_GUARD

    // When the write into the file fails the edited document stays open, so the
    // user loses nothing and can try again.
    void failedStoreKeepsTheDocument()
    {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 重要"));
        m_session->project().close();
        QVERIFY_THROWS_EXCEPTION(Error, click(QStringLiteral("gc:2")));
        QVERIFY(m_host->HasDocument());
        QVERIFY(m_view.tabVisible);
        QCOMPARE(m_session->currentDocId, 5);
        // Should the program end now, a recovery copy holds the edits.
        QCOMPARE(DocumentCycle::recoveryCopies().size(), size_t(1));
        m_session->project().open(m_sample.project);
        m_cycle->closeStep();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 重要"));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }

    // Another writer (chengfeng-cli, a second window) stored the open document
    // meanwhile: its change stays, and the user's version is kept in a private
    // recovery copy that the message names.
    void anotherWritersStoreIsNotOverwritten_data()
    {
        QTest::addColumn<bool>("saveRequest");
        QTest::newRow("leaving the document") << false;
        QTest::newRow("Ctrl+S") << true;
    }
    void anotherWritersStoreIsNotOverwritten()
    CF_TRY {
        QFETCH(bool, saveRequest);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 窗口的修改"));
        {
            ProjectFile other;
            other.open(m_sample.project);
            const QString file = m_dir->filePath(QStringLiteral("other.doc"));
            QByteArray loaded;
            QVERIFY(other.readDocument(5, file, &loaded));
            Sample::writeFile(file, QByteArray("命令行的修改"));
            other.storeDocument(5, file, loaded);
        }
        if (saveRequest)
            m_cycle->saveRequested();
        else
            click(QStringLiteral("gc:2"));
        QCOMPARE(m_sample.stored(5), QByteArray("命令行的修改"));
        QCOMPARE(m_prompter.messages.size(), 1);
        const QString message = m_prompter.messages.first();
        QVERIFY2(message.contains(QStringLiteral("另存为")), qPrintable(message));
        const QString copy = message.section(QLatin1Char('\n'), -1);
        QFile kept(copy);
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(copy));
        QCOMPARE(kept.readAll(), QByteArray("文档B 窗口的修改"));
        // Nobody but the user reads the folder (group and others have no bits).
        QCOMPARE(int(QFileInfo(QFileInfo(copy).path()).permissions() & 0x0077), 0);
        QCOMPARE(m_session->currentDocId, saveRequest ? 5 : -1);
    }
    CF_TEST_GUARD

    // A store refused while the user moves to a group (another writer stored
    // or deleted the record, or the file is damaged): the copy kept aside is
    // listed with its record and why, and the next start offers it naming the
    // record it was made from; a put-back goes only over what the row held then.
    void refusedStoreCopiesAreListed_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("record"); // as the offer names it
        QTest::newRow("stored elsewhere") << QStringLiteral("store") << QStringLiteral("另一处") << QStringLiteral("记录：文档B");
        QTest::newRow("deleted elsewhere") << QStringLiteral("delete") << QStringLiteral("没有 ID 为 5")
                                           << QStringLiteral("副本保存时名为“文档B”");
        QTest::newRow("damaged file") << QStringLiteral("damaged") << QStringLiteral("已损坏") << QStringLiteral("记录：文档B");
        QTest::newRow("damaged pages") << QStringLiteral("damaged pages") << QStringLiteral("已损坏")
                                       << QStringLiteral("记录：文档B");
    }
    void refusedStoreCopiesAreListed()
    CF_TRY {
        QFETCH(QString, meanwhile);
        QFETCH(QString, why);
        QFETCH(QString, record);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 拒绝前"));
        QByteArray other = "文档B";
        if (meanwhile == QLatin1String("store")) {
            ProjectFile writer;
            writer.open(m_sample.project);
            const QString file = m_dir->filePath(QStringLiteral("other.doc"));
            QByteArray loaded;
            QVERIFY(writer.readDocument(5, file, &loaded));
            other = "命令行的修改";
            Sample::writeFile(file, other);
            writer.storeDocument(5, file, loaded);
        } else if (meanwhile == QLatin1String("delete")) {
            ProjectFile writer;
            writer.open(m_sample.project);
            writer.deleteRow(5);
        } else {
            m_session->stopWritesForDamage();
        }
        if (meanwhile == QLatin1String("damaged pages")) {
            // A page no read of record 5 touches: the index of parents.
            const qint64 page = test::rootPage(m_sample.project, PasswordKind::Project, QStringLiteral("ZLTable_PID")) - 1;
            test::flipByte(m_sample.project, page * 1024 + 200);
            QVERIFY(!projectcheck::damage(m_sample.project).isEmpty());
        }
        const QByteArray before = contentOf(m_sample.project);
        // To a group: the document goes, its copy stays.
        click(QStringLiteral("gc:3"));
        QCOMPARE(m_session->currentDocId, -1);
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY2(m_prompter.messages.first().contains(why), qPrintable(m_prompter.messages.first()));
        QCOMPARE(contentOf(m_sample.project), before);

        const std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
        QCOMPARE(copies.size(), size_t(1));
        const RecoveryCopy &copy = copies.front();
        QCOMPARE(copy.id, 5);
        QCOMPARE(copy.projectPath, QFileInfo(m_sample.project).absoluteFilePath());
        QCOMPARE(copy.name, QStringLiteral("文档B"));
        QVERIFY2(copy.why().contains(why), qPrintable(copy.why()));
        QCOMPARE(contentOf(copy.file), QByteArray("文档B 拒绝前"));

        // The next start.
        m_cycle.reset();
        m_session.reset();
        m_prompter.messages.clear();
        m_prompter.replies = {true};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        const QString offer = m_prompter.questions.first();
        for (const QString &part : {record, QStringLiteral("节点 ID：5"), why})
            QVERIFY2(offer.contains(part), qPrintable(part + QStringLiteral(" / ") + offer));
        QVERIFY2(!offer.contains(QStringLiteral("检验批")), qPrintable(offer));
        if (meanwhile == QLatin1String("delete") || meanwhile == QLatin1String("damaged pages")) {
            // Nothing to put it back into, or pages it must not be written over:
            // it stays, and is not offered again; the file is as it was.
            QCOMPARE(contentOf(m_sample.project), before);
            QCOMPARE(DocumentCycle::recoveryCopies().size(), size_t(1));
            QVERIFY(DocumentCycle::recoveryCopies().front().declined);
            return;
        }
        // Over the other writer's version, which the row still holds.
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 拒绝前"));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }
    CF_TEST_GUARD

    // Edits kept as a recovery copy survive a crash (nothing stored, nothing
    // closed) and are offered at the next start.
    void crashLeavesTheEditsForTheNextStart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("restored");
        QTest::newRow("put back") << QStringLiteral("yes") << true;
        QTest::newRow("declined") << QStringLiteral("no") << false;
        QTest::newRow("stored elsewhere meanwhile") << QStringLiteral("changed") << false;
    }
    void crashLeavesTheEditsForTheNextStart()
    CF_TRY {
        QFETCH(QString, answer);
        QFETCH(bool, restored);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 崩溃前"));
        m_cycle->keepRecoveryNow();
        QVERIFY(!m_host->modified);
        // The crash: the window and the office go without a store.
        m_cycle.reset();
        m_session.reset();
        QCOMPARE(m_sample.stored(5), QByteArray("文档B"));
        if (answer == QLatin1String("changed")) {
            ProjectFile other;
            other.open(m_sample.project);
            const QString file = m_dir->filePath(QStringLiteral("other.doc"));
            QByteArray loaded;
            QVERIFY(other.readDocument(5, file, &loaded));
            Sample::writeFile(file, QByteArray("别处的修改"));
            other.storeDocument(5, file, loaded);
        }

        const std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
        QCOMPARE(copies.size(), size_t(1));
        QCOMPARE(copies.front().id, 5);
        QCOMPARE(copies.front().projectPath, QFileInfo(m_sample.project).absoluteFilePath());
        QCOMPARE(QFileInfo(QFileInfo(copies.front().file).path()).permissions() & 0x0077, QFileDevice::Permissions());
        m_prompter.replies = {answer != QLatin1String("no")};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        QVERIFY2(m_prompter.questions.first().contains(m_sample.project), qPrintable(m_prompter.questions.first()));
        if (restored) {
            QCOMPARE(m_sample.stored(5), QByteArray("文档B 崩溃前"));
            QVERIFY(DocumentCycle::recoveryCopies().empty());
            return;
        }
        QCOMPARE(m_sample.stored(5), answer == QLatin1String("changed") ? QByteArray("别处的修改") : QByteArray("文档B"));
        // Kept until discarded, and not asked about again.
        const std::vector<RecoveryCopy> kept = DocumentCycle::recoveryCopies();
        QCOMPARE(kept.size(), size_t(1));
        QVERIFY(kept.front().declined);
        QFile copy(kept.front().file);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("文档B 崩溃前"));
        QVERIFY(m_prompter.messages.last().contains(kept.front().file));
        m_prompter.questions.clear();
        DocumentCycle::offerRecoveryCopies();
        QVERIFY(m_prompter.questions.isEmpty());
    }
    CF_TEST_GUARD

    // The offer names the record and its project as the project file has them
    // now, read without writing to it; a project or record that has gone is
    // said to be gone, the ID still given.
    void offerNamesTheRecord_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("as it was") << QString() << QStringList {QStringLiteral("记录：文档B"), QStringLiteral("样例工程.GZL")};
        QTest::newRow("renamed") << QStringLiteral("rename")
                                 << QStringList {QStringLiteral("记录：新名字"), QStringLiteral("样例工程.GZL")};
        QTest::newRow("record deleted") << QStringLiteral("delete")
                                        << QStringList {QStringLiteral("工程中已没有这个节点"), QStringLiteral("样例工程.GZL")};
        QTest::newRow("project gone") << QStringLiteral("remove")
                                      << QStringList {QStringLiteral("工程文件已不在"), QStringLiteral("样例工程.GZL")};
    }
    void offerNamesTheRecord()
    CF_TRY {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, said);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 崩溃前"));
        m_cycle->keepRecoveryNow();
        m_cycle.reset();
        m_session.reset();
        if (meanwhile == QLatin1String("rename") || meanwhile == QLatin1String("delete")) {
            ProjectFile other;
            other.open(m_sample.project);
            if (meanwhile == QLatin1String("rename"))
                other.rename(5, QStringLiteral("新名字"));
            else
                other.deleteRow(5);
        } else if (meanwhile == QLatin1String("remove")) {
            QVERIFY(QFile::remove(m_sample.project));
        }
        const QByteArray before = contentOf(m_sample.project);
        const QDateTime written = QFileInfo(m_sample.project).lastModified();
        m_prompter.replies = {false};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        const QString offer = m_prompter.questions.first();
        for (const QString &part : said + QStringList {QStringLiteral("节点 ID：5"), QStringLiteral("没有正常结束")})
            QVERIFY2(offer.contains(part), qPrintable(part + QStringLiteral(" / ") + offer));
        // The look left the file as it was.
        QCOMPARE(contentOf(m_sample.project), before);
        QCOMPARE(QFileInfo(m_sample.project).lastModified(), written);
        QCOMPARE(QFileInfo::exists(m_sample.project), meanwhile != QLatin1String("remove"));
    }
    CF_TEST_GUARD

    // A copy that a program still running keeps is its own, not a leftover.
    void copiesOfRunningProgramsAreNotOffered()
    CF_TRY {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 另一个程序"));
        m_cycle->keepRecoveryNow();
        const std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
        QCOMPARE(copies.size(), size_t(1));
        auto setPid = [&](qint64 pid) {
            QFile f(copies.front().record);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            f.close();
            o[QStringLiteral("pid")] = pid;
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QJsonDocument(o).toJson());
        };
        QProcess running;
        running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        setPid(running.processId());
        QVERIFY(DocumentCycle::recoveryCopies().empty());
        running.kill();
        running.waitForFinished();
        QCOMPARE(DocumentCycle::recoveryCopies().size(), size_t(1));
    }
    CF_TEST_GUARD

    // Stored as usual, the recovery copy has done its work and goes.
    void storedEditsLeaveNoRecoveryCopy()
    CF_TRY {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 存好"));
        m_cycle->keepRecoveryNow();
        QCOMPARE(DocumentCycle::recoveryCopies().size(), size_t(1));
        m_host->type(QStringLiteral(" 再改"));
        click(QStringLiteral("gc:2"));
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 存好 再改"));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
        // Saved for the copy and then left unchanged: still stored on leaving.
        click(QStringLiteral("gc:4"));
        m_host->type(QStringLiteral(" 只存副本"));
        m_cycle->keepRecoveryNow();
        click(QStringLiteral("gc:2"));
        QVERIFY(m_sample.stored(4).endsWith(QByteArray(" 只存副本")));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }
    CF_TEST_GUARD

    // What the office saves on a nearly full disk: a Word file cut short.
    static QByteArray cutWordFile()
    {
        QFile f(QStringLiteral(CF_APP_DIR "/模板库/报验表.doc"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.read(10240);
    }
    static QString namedCopy(const QString &message)
    {
        return message.section(QLatin1Char('\n'), -1);
    }
    static QByteArray contentOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing: ") + file.toUtf8() + ')';
    }

    // A cut save never replaces the row: the store says it is cut and
    // names a copy that holds the edit, the office's own save into the
    // recovery folder, or, when that fails too, the last whole copy.
    void cutSaveKeepsTheRow_data()
    {
        QTest::addColumn<bool>("copiesFail");
        QTest::newRow("saved again into the recovery folder") << false;
        QTest::newRow("the last whole copy") << true;
    }
    void cutSaveKeepsTheRow()
    CF_TRY {
        QFETCH(bool, copiesFail);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 上午"));
        m_cycle->keepRecoveryNow(); // the timer's copy, while the disk had room
        m_host->type(QStringLiteral(" 下午"));
        m_host->cutSave = cutWordFile();
        QVERIFY(m_host->cutSave.size() == 10240);
        m_host->copiesFail = copiesFail;
        try {
            click(QStringLiteral("gc:2"));
            QFAIL("a cut save was stored");
        } catch (const StoreFailed &e) {
            const QString message = e.message();
            QVERIFY2(message.contains(QStringLiteral("不完整")), qPrintable(message));
            QCOMPARE(contentOf(namedCopy(message)),
                     copiesFail ? QByteArray("文档B 上午") : QByteArray("文档B 上午 下午"));
            QCOMPARE(message.contains(QStringLiteral("最近一份完整的副本")), copiesFail);
        }
        QCOMPARE(m_sample.stored(5), QByteArray("文档B"));
        // Still open: once there is room the next store goes through.
        QCOMPARE(m_session->currentDocId, 5);
        QVERIFY(m_host->HasDocument());
        m_host->cutSave.clear();
        click(QStringLiteral("gc:2"));
        QCOMPARE(m_sample.stored(5), QByteArray("文档B 上午 下午"));
        QVERIFY(DocumentCycle::recoveryCopies().empty());
    }
    CF_TEST_GUARD

    // A store that keeps failing does not hold the window: closing says so
    // once, names the copy that holds the edit (offered again at the next
    // start), and goes.
    void failingStoreLetsTheWindowClose()
    CF_TRY {
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 关闭前"));
        m_host->cutSave = cutWordFile();
        QVERIFY_THROWS_EXCEPTION(StoreFailed, click(QStringLiteral("gc:2")));
        m_cycle->closeStep();
        QCOMPARE(m_prompter.messages.size(), 1);
        const QString message = m_prompter.messages.first();
        QVERIFY2(message.contains(QStringLiteral("不完整")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("窗口现在关闭")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("腾出空间后再试")), qPrintable(message));
        const QString copy = message.section(QLatin1Char('\n'), -3, -3);
        QCOMPARE(contentOf(copy), QByteArray("文档B 关闭前"));
        QVERIFY(!m_host->HasDocument());
        QCOMPARE(m_session->currentDocId, -1);
        QCOMPARE(m_sample.stored(5), QByteArray("文档B"));
        m_cycle->closeStep();
        QCOMPARE(m_prompter.messages.size(), 1);
        // Under a name of its own: opening the document again in this run
        // neither renews nor drops it.
        m_host->cutSave.clear();
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 又改"));
        click(QStringLiteral("gc:2"));
        QCOMPARE(contentOf(copy), QByteArray("文档B 关闭前"));
        const std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
        QCOMPARE(copies.size(), size_t(1));
        QCOMPARE(copies.front().file, copy);
        QCOMPARE(copies.front().id, 5);
        // Offered at the next start for what it is: no crash, a refused store.
        m_prompter.replies = {false};
        DocumentCycle::offerRecoveryCopies();
        QCOMPARE(m_prompter.questions.size(), 1);
        const QString offer = m_prompter.questions.first();
        QVERIFY2(!offer.contains(QStringLiteral("没有正常结束")), qPrintable(offer));
        QVERIFY2(offer.contains(QStringLiteral("上次关闭窗口时")) && offer.contains(QStringLiteral("不完整")),
                 qPrintable(offer));
    }
    CF_TEST_GUARD

    // No copy holds the latest edit (the office's save elsewhere fails too):
    // closing asks before the edit goes; No keeps the window and its document.
    void latestEditOnlyInTheWindow_data()
    {
        QTest::addColumn<bool>("olderCopy");
        QTest::addColumn<bool>("close");
        QTest::newRow("no copy, kept open") << false << false;
        QTest::newRow("no copy, closed") << false << true;
        QTest::newRow("older copy, kept open") << true << false;
        QTest::newRow("older copy, closed") << true << true;
    }
    void latestEditOnlyInTheWindow()
    CF_TRY {
        QFETCH(bool, olderCopy);
        QFETCH(bool, close);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 上午"));
        if (olderCopy)
            m_cycle->keepRecoveryNow();
        m_host->type(QStringLiteral(" 下午"));
        m_host->cutSave = cutWordFile();
        m_host->copiesFail = true;
        QVERIFY_THROWS_EXCEPTION(StoreFailed, click(QStringLiteral("gc:2")));
        m_prompter.replies = {close};
        if (close) {
            m_cycle->closeStep();
            QVERIFY(!m_host->HasDocument());
        } else {
            QVERIFY_THROWS_EXCEPTION(Error, m_cycle->closeStep());
            QCOMPARE(m_session->currentDocId, 5);
            QVERIFY(m_host->HasDocument());
        }
        QCOMPARE(m_prompter.questions.size(), 1);
        const QString question = m_prompter.questions.first();
        QVERIFY2(question.contains(QStringLiteral("最新的修改只在打开的窗口中")), qPrintable(question));
        QCOMPARE(question.contains(QStringLiteral("最近一份完整的副本")), olderCopy);
        QVERIFY(m_prompter.messages.isEmpty());
        QCOMPARE(m_sample.stored(5), QByteArray("文档B"));
        if (!close) {
            // Room again: the kept window stores the edit.
            m_host->cutSave.clear();
            m_cycle->closeStep();
            QCOMPARE(m_sample.stored(5), QByteArray("文档B 上午 下午"));
        }
    }
    CF_TEST_GUARD

    // The open document's row deleted from outside: said once, with the copy
    // that keeps the edit, and the cycle goes on.
    void deletedRecordIsSaidOnce_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("click") << QStringLiteral("click");
        QTest::newRow("Ctrl+S") << QStringLiteral("save");
        QTest::newRow("close") << QStringLiteral("close");
    }
    void deletedRecordIsSaidOnce()
    CF_TRY {
        QFETCH(QString, leave);
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 删除前"));
        {
            ProjectFile other;
            other.open(m_sample.project);
            other.deleteRow(5);
        }
        if (leave == QLatin1String("click"))
            click(QStringLiteral("gc:2"));
        else if (leave == QLatin1String("save"))
            m_cycle->saveRequested();
        else
            m_cycle->closeStep();
        QCOMPARE(m_prompter.messages.size(), 1);
        const QString message = m_prompter.messages.first();
        QVERIFY2(message.contains(QStringLiteral("没有 ID 为 5")), qPrintable(message));
        QCOMPARE(contentOf(namedCopy(message)), QByteArray("文档B 删除前"));
        click(QStringLiteral("gc:4"));
        m_host->type(QStringLiteral(" 别的"));
        click(QStringLiteral("gc:2"));
        m_cycle->closeStep();
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY(m_sample.stored(4).endsWith(QByteArray(" 别的")));
    }
    CF_TEST_GUARD

    // A working folder without room: the office is not asked to save into it
    // (a save into a full disk may never return); the edit goes into the
    // recovery folder, and closing still says so once and goes.
    void noRoomToSave()
    CF_TRY {
        test::SmallDisk disk(m_dir->filePath(QStringLiteral("smallwork")), 2048);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system for a full disk: ") + disk.failure()));
        WorkDir::setPath(disk.path() + QLatin1Char('/'));
        click(QStringLiteral("gc:5"));
        m_host->type(QStringLiteral(" 没有空间"));
        {
            QFile filler(disk.path() + QStringLiteral("/.filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(disk.freeBytes() - 100 * 1024, '\0'));
        }
        const int saves = m_host->saves;
        try {
            click(QStringLiteral("gc:2"));
            QFAIL("stored without room");
        } catch (const StoreFailed &e) {
            QVERIFY2(e.message().contains(QStringLiteral("磁盘已满")), qPrintable(e.message()));
            QCOMPARE(contentOf(namedCopy(e.message())), QByteArray("文档B 没有空间"));
        }
        m_cycle->keepRecoveryNow();
        QCOMPARE(m_host->saves, saves);
        m_cycle->closeStep();
        QCOMPARE(m_host->saves, saves);
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY(!m_host->HasDocument());
        QCOMPARE(m_sample.stored(5), QByteArray("文档B"));
        WorkDir::setPath(m_sample.work);
    }
    CF_TEST_GUARD

    // The project file's own disk full: said in Chinese, with the copy.
    void fullProjectDisk()
    CF_TRY {
        test::SmallDisk disk(m_dir->filePath(QStringLiteral("small")), 512);
        if (!disk.mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system for a full disk: ") + disk.failure()));
        const QString project = disk.path() + QStringLiteral("/满.GZL");
        QVERIFY(QFile::copy(m_sample.project, project));
        m_cycle.reset();
        m_session = std::make_unique<ProjectSession>();
        m_session->projectPath = project;
        QCOMPARE(m_session->openProject(), ProjectSession::OpenResult::Opened);
        m_session->loadProjectTree();
        m_cycle = std::make_unique<DocumentCycle>(*m_session, m_host.get(), m_view);
        click(QStringLiteral("gc:5"));
        QString more;
        for (int i = 0; i < 20000; ++i)
            more += QString::number(i * 7919 % 100003);
        m_host->type(more);
        // The file itself may not grow: the rest is filler.
        const qint64 free = disk.freeBytes();
        {
            QFile filler(disk.path() + QStringLiteral("/.filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(free, '\0'));
        }
        try {
            click(QStringLiteral("gc:2"));
            QFAIL("stored on a full disk");
        } catch (const StoreFailed &e) {
            const QString message = e.message();
            QVERIFY2(message.contains(QStringLiteral("磁盘已满")), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("disk is full")), qPrintable(message));
            QCOMPARE(contentOf(namedCopy(message)), (QStringLiteral("文档B") + more).toUtf8());
        }
        m_cycle->closeStep();
        m_cycle.reset();
        m_session.reset();
        ProjectFile file;
        file.open(project, ProjectFile::Access::Read);
        QCOMPARE(file.documentBytes(5), QByteArray("文档B"));
    }
    CF_TEST_GUARD

    // A document that cannot be opened leaves no ID behind that a later store
    // would write the wrong content under.
    void failedOpenLeavesNoDocument()
    {
        QFile::remove(DocumentCycle::projectDocumentFile());
        // A file where the working folder was: what cannot be written cannot be read.
        QDir(m_sample.work).removeRecursively();
        const QString blocker = QDir::cleanPath(m_sample.work);
        Sample::writeFile(blocker, QByteArray("not a folder"));
        QVERIFY_THROWS_EXCEPTION(Error, click(QStringLiteral("gc:5")));
        QCOMPARE(m_session->currentDocId, -1);
        QFile::remove(blocker);
        QDir().mkpath(m_sample.work);
        click(QStringLiteral("gc:5"));
        QCOMPARE(m_host->text, QStringLiteral("文档B"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentCycle)
#include "tst_documentcycle.moc"

// Editing the project tree through the window's popup commands on real
// project files with a text host: which node kinds each command accepts, the
// rows written and deleted, the open document's fate, cloning and switching
// the template library.
#include "NamesDialog.h"
#include "TestGuard.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "shell/ProjectWindowCommands.h"
#include "project/TreeCommands.h"
#include "project/TreeEditing.h"
#include "project/TFrmCreateGrid.h"
#include "data/RecycleBin.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace cf;
using test::Sample;
using test::TextHost;

namespace {

// Records questions too and answers them from a queue (No when empty).
class AskingPrompter : public test::RecordingPrompter
{
public:
    // One entry per question, as "caption|text", so a test can compare the whole dialog in one
    // string; an empty list shows that nothing was asked.
    QStringList questions;
    // Answers in the order the questions will come. Each is used up once: with {true} the first
    // question gets Yes and a second one gets No.
    QList<bool> replies;
    bool question(const QString &text, const QString &caption) override
    {
        questions << caption + QLatin1Char('|') + text;
        // The emptiness test has to come first, since takeFirst() on an empty list is not allowed;
        // the short circuit turns an empty queue into No.
        return !replies.isEmpty() && replies.takeFirst();
    }
};

// Content of the sample's document rows, by row id. The {CheckPosition} marker in 4 and 5 lets the
// tests see a name arrive in the text, as in {CheckPosition:改名A}. Row 6 starts empty, so whatever
// is typed there is its whole text.
const QMap<int, QByteArray> Documents {
    {4, QByteArray("文档A {CheckPosition}")}, {5, QByteArray("文档B {CheckPosition}")}, {6, QByteArray()}};

} // namespace

// Each test runs on a fresh sample project whose tree is 1 (root) > 2 (folder) > 3 (group) >
// documents 4 and 5, with document 6 beside the group under 2; the next free id is therefore 7. A
// test queues its answers in m_prompter, opens a window, runs commands by action name, and then
// compares two views: the window's tree through node() and treeIds(), and the file through row()
// and storedIds(), which open it separately. Many tests finish by opening a second window, which
// shows whether the change was really written.
class TestTreeEditing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    AskingPrompter m_prompter;
    // A QPointer because a window may go away by itself after close(); it then reads as null, and
    // a later delete of it does nothing.
    QPointer<TFrmChild> m_window;

    // The cast holds because initTestCase() installs a factory that makes a TextHost for the
    // windows. Needs an open window, as session() and node() do.
    TextHost &host() { return *static_cast<TextHost *>(m_window->host()); }
    ProjectSession &session() { return m_window->session(); }
    // Looks the id up in the window's current tree. Tests use a null result as "no such node", and
    // look nodes up again by id after a command instead of relying on an earlier pointer.
    TreeNode *node(const QString &id) { return session().projectModel().tree().find(id); }

    // Puts a new window on the sample project and returns once it can be used. It does not remove
    // an earlier window: tests that reopen close or delete that one first. A failed QVERIFY in
    // here leaves only this helper, not the calling test.
    void open()
    {
        m_window = new TFrmChild(m_sample.project);
        bindProjectWindowCommands(*m_window);
        // Replaces this action's handler with one that does nothing, so that triggering it has no
        // effect in these tests.
        m_window->setActionHandler(QStringLiteral("dxBarGcInfo"), [] {});
        m_window->resize(1000, 700);
        m_window->show();
        // The template rows arrive while the event loop runs, so their presence is the sign that
        // loading is done. m_window is tested first because it could become null during the wait.
        QVERIFY(QTest::qWaitFor([&] { return m_window && m_window->session().templateModel().rowCount() > 0; }));
        m_window->expandAll(m_window->projectTree());
    }
    // A click on the node, as the mouse gives it.
    void click(const QString &id)
    {
        // Focusing and opening are separate steps. Tests that call only focusProjectNode() imitate
        // the keyboard: the focus moves while the document opened earlier stays open, and several
        // cases below depend on that difference.
        m_window->focusProjectNode(node(id));
        m_window->openProjectNode();
    }
    // The command has finished when this returns, so callers check results on the next line. An
    // exception thrown by the command also comes out here, which the locked file test relies on.
    void run(const char *action) { m_window->action(QLatin1String(action))->trigger(); }

    // One row of ZLTable as text. A default value, with exists false, stands for a row that is not
    // there.
    struct Stored
    {
        bool exists = false;
        QString name, pid, sid, code;
    };
    Stored row(qint64 id) const
    {
        // A separate connection to the file sees only what has been committed, so a change that
        // reached just the window's tree cannot pass for a stored one.
        ProjectFile file;
        file.open(m_sample.project);
        Query q(file.connection());
        q.setSql(QStringLiteral("Select * from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), id);
        q.open();
        if (q.eof())
            return {};
        return {true, q.fieldText(QStringLiteral("Name")), q.fieldText(QStringLiteral("PID")),
                q.fieldText(QStringLiteral("SID")), q.fieldText(QStringLiteral("Code"))};
    }
    // The ids come in the order readTree() delivers them and are not sorted here, yet callers
    // compare them with ascending lists; a change to that read order would show up in these
    // comparisons.
    QList<qint64> storedIds() const
    {
        QList<qint64> ids;
        ProjectFile file;
        file.open(m_sample.project);
        file.readTree([&](NodeRow &r) { ids << r.id.toLongLong(); });
        return ids;
    }
    QList<qint64> treeIds()
    {
        QList<qint64> ids;
        for (TreeNode *n : session().projectModel().tree().nodeOrder())
            ids << n->id.toLongLong();
        // The tree's own order depends on how its nodes were added and moved. Sorting makes the
        // result comparable with storedIds() and with the literal lists.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Rows whose parent the file does not hold (the root's parent is 0).
    QList<qint64> orphans() const
    {
        // Ids and parent links are collected first and compared afterwards, since a child may be
        // read before its parent and would otherwise count as lost.
        QSet<QString> ids;
        QList<std::pair<qint64, QString>> links;
        ProjectFile file;
        file.open(m_sample.project);
        file.readTree([&](NodeRow &r) {
            ids.insert(r.id);
            links.append({r.id.toLongLong(), r.pid});
        });
        QList<qint64> lost;
        for (const auto &[id, pid] : std::as_const(links))
            if (pid != QLatin1String("0") && !ids.contains(pid))
                lost << id;
        return lost;
    }
    // The children of parent as the next opening shows them.
    QStringList loadedChildren(const QString &parent) const
    {
        // A new session reads the file from scratch, so neither the window's tree nor its chosen
        // order can influence the answer. The parent has to exist in the file, because the result
        // of find() is used unchecked.
        ProjectSession fresh;
        fresh.open(m_sample.project, ProjectSession::ReadTree);
        QStringList ids;
        for (const TreeNode *c : fresh.projectModel().tree().find(parent)->children)
            ids << c->id;
        return ids;
    }
    // To be called before the command that asks for names, as in the "template" case below, where
    // the line 四 becomes the name of the new record.
    void answerNames(const QString &lines) { test::answerNames(this, lines); }

private slots:
    void initTestCase()
    {
        initResources();
        // Has to be set before the first window is built. It replaces the office with a plain text
        // host, whose text, modified flag and type() the tests use directly.
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<TextHost>(); });
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path(), Documents);
        // A new prompter for each data row: answers left unused or messages recorded by the
        // previous one would otherwise falsify the next checks.
        m_prompter = AskingPrompter();
        setPrompter(&m_prompter);
    }
    void cleanup()
    {
        // The window goes first, while the prompter and the project file it may still use exist;
        // the directory goes last. Deleting a null m_window is harmless, so tests may have closed
        // it themselves.
        delete m_window;
        setPrompter(nullptr);
        m_dir.reset();
    }

    // Moving a node (a drop in the tree) follows the kinds' rules of the menus:
    // the row's parent changes, the subtree goes along; a refusal writes nothing.
    void moveNode_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("message");
        QTest::newRow("document into a folder") << "4" << "2" << true << "";
        QTest::newRow("group to the root") << "3" << "1" << true << "";
        // Node 3 lies below 2, so this move would hang a folder under its own descendant and cut
        // both off from the root. It is refused without a message, as is the move to the present
        // parent in the last row; the other refusals explain themselves.
        QTest::newRow("folder into its own group") << "2" << "3" << false << "";
        QTest::newRow("document under a document") << "4" << "6" << false << "提示|表格只能移到文件夹或表格组中？";
        QTest::newRow("document to the root") << "6" << "1" << false << "提示|表格只能移到文件夹或表格组中？";
        QTest::newRow("the root") << "1" << "2" << false << "提示|系统不允许移动工程名称节点？";
        QTest::newRow("where it is") << "6" << "2" << false << "";
    }
    void moveNode()
    {
        QFETCH(QString, node);
        QFETCH(QString, target);
        QFETCH(bool, moved);
        QFETCH(QString, message);
        open();
        // Taken from the file before the move, so that a refusal can be shown to have left the
        // stored parent alone.
        const QString before = row(node.toLongLong()).pid;
        QCOMPARE(TreeEditing(session()).moveNode(this->node(node), this->node(target)), moved);
        QCOMPARE(row(node.toLongLong()).pid, moved ? target : before);
        QCOMPARE(this->node(node)->pid, moved ? target : before);
        // For an accepted move this demands that the node really hangs under the target and does
        // not merely carry its id in pid. For a refusal the two pid comparisons above decide.
        QCOMPARE(this->node(node)->parent == this->node(target), moved || this->node(node)->parent == this->node(target));
        QCOMPARE(m_prompter.messages.join(QString()), message);
        if (node == QLatin1String("3") && moved) {
            // The group's documents go along, still its children.
            QCOMPARE(row(4).pid, QStringLiteral("3"));
            // The levels have to be recomputed for the whole subtree: group 3 goes from level 2 to
            // level 1 when it moves under the root, and its document 4 from 3 to 2.
            QCOMPARE(this->node(QStringLiteral("4"))->level, this->node(QStringLiteral("3"))->level + 1);
            QCOMPARE(this->node(QStringLiteral("3"))->level, 1);
        }
        // What the next opening shows is what the tree shows now.
        std::vector<QString> shown;
        // Only ids are kept, not node pointers, because the nodes belong to the window that is
        // closed next.
        for (TreeNode *n : session().projectModel().tree().displayOrder())
            shown.push_back(n->id);
        m_window->close();
        open();
        std::vector<QString> reloaded;
        for (TreeNode *n : session().projectModel().tree().displayOrder())
            reloaded.push_back(n->id);
        QCOMPARE(reloaded, shown);
    }

    // Ctrl+Z in the project tree takes tree edits back, newest first, in the
    // file and the tree; a deleted subtree comes back with its document.
    void undoInTheTree_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("rename") << "rename";
        QTest::newRow("delete") << "delete";
        QTest::newRow("move") << "move";
        QTest::newRow("folder") << "folder";
    }
    void undoInTheTree()
    CF_TRY {
        QFETCH(QString, edit);
        open();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // One "id:pid:name" line per node in display order, so a single comparison notices a
        // changed name, parent or position as well as a missing or extra node.
        const auto state = [&] {
            QStringList rows;
            for (TreeNode *n : session().projectModel().tree().displayOrder())
                rows << n->id + QLatin1Char(':') + n->pid + QLatin1Char(':') + n->name;
            return rows;
        };
        const QStringList before = state();
        // Document 5 lies in group 3, which the "delete" case removes, so its hash shows that the
        // undo brings back the content and not just the row.
        const QByteArray document = ProjectFile::contentHash(Documents.value(5));
        if (edit == QLatin1String("rename")) {
            m_window->focusProjectNode(node(QStringLiteral("2")));
            m_prompter.answers = {QStringLiteral("改过的名字")};
            run("dxBarReName");
        } else if (edit == QLatin1String("delete")) {
            m_window->focusProjectNode(node(QStringLiteral("3")));
            m_prompter.replies = {true};
            run("dxBarDeleteNode");
        } else if (edit == QLatin1String("move")) {
            // Called without a menu command, as a drop would do it; the step must still be there
            // for Ctrl+Z to take back.
            QVERIFY(TreeEditing(session()).moveNode(node(QStringLiteral("5")), node(QStringLiteral("2"))));
        } else {
            m_window->focusProjectNode(node(QStringLiteral("2")));
            m_prompter.answers = {QStringLiteral("新目录")};
            run("dxBarAddChildDir");
        }
        // Without this check an edit that did nothing would let the comparison after the undo pass
        // for the wrong reason.
        QVERIFY(state() != before);
        QTreeView *tree = m_window->projectTree();
        // The key has to reach the project tree, which is why the window was made active first: a
        // widget gets the keyboard focus only in an active window.
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(state(), before);
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        ProjectFile file;
        file.open(m_sample.project);
        QCOMPARE(ProjectFile::contentHash(file.documentBytes(5)), document);
        file.close();
        // Nothing more to take back: said, and nothing changes.
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(state(), before);
        QVERIFY(m_prompter.messages.join(QString()).contains(QStringLiteral("没有可以撤销")));
        // A second window proves that the undo was written to the file and did not only repair the
        // tree in memory.
        delete m_window;
        open();
        QCOMPARE(state(), before);
    }
    CF_TEST_GUARD

    // 上移/下移 and drops between two nodes give an order of their own that
    // the next opening shows too; a node moved into a parent whose order was
    // chosen goes last, where the next load puts it.
    void siblingOrder_data()
    {
        QTest::addColumn<QStringList>("steps"); // "up N", "down N", "place N PARENT ROW", "into N PARENT"
        QTest::addColumn<QString>("display");
        // 6 and 3 are the two children of folder 2. Moving 6 up puts it before group 3, and
        // documents 4 and 5 still follow their group, which gives 1 2 6 3 4 5.
        QTest::newRow("up") << QStringList {"up 6"} << "1 2 6 3 4 5";
        QTest::newRow("down") << QStringList {"down 4"} << "1 2 3 5 4 6";
        // 3 is already the first child of 2, so nothing changes. The node neither wraps round to
        // the end nor leaves its parent; the same holds for 6 at the bottom.
        QTest::newRow("up at the top") << QStringList {"up 3"} << "1 2 3 4 5 6";
        QTest::newRow("down at the bottom") << QStringList {"down 6"} << "1 2 3 4 5 6";
        QTest::newRow("up and back") << QStringList {"up 6", "down 6"} << "1 2 3 4 5 6";
        QTest::newRow("dropped before a sibling") << QStringList {"place 6 3 0"} << "1 2 3 6 4 5";
        // The row counts among the siblings left once the node is taken out. Group 3 holds 4 and
        // 5; without 4 only 5 remains, and row 1 is the place after it, giving 5 4. Counted with 4
        // still in place, row 1 would have meant no move at all.
        QTest::newRow("dropped after its own sibling") << QStringList {"place 4 3 1"} << "1 2 3 5 4 6";
        // After "up 6" folder 2 has the chosen order 6, 3. Document 5 then joins as its last
        // child, so 2 holds 6, 3, 5; the flat list ends in 3 4 5 because 4 is still inside group
        // 3.
        QTest::newRow("into a chosen order") << QStringList {"up 6", "into 5 2"} << "1 2 6 3 4 5";
        // The line looks like the starting one, but 6 is now the third child of group 3 and no
        // longer a child of 2. It stands behind 4 and 5.
        QTest::newRow("into an unchosen order") << QStringList {"into 6 3"} << "1 2 3 4 5 6";
    }
    void siblingOrder()
    CF_TRY {
        QFETCH(QStringList, steps);
        QFETCH(QString, display);
        open();
        const QList<qint64> ids = storedIds();
        for (const QString &step : steps) {
            // w[0] is the verb, w[1] the node, w[2] the new parent and w[3] the row in that
            // parent. "into" has no row and leaves the position to moveNode().
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("up") || w[0] == QLatin1String("down")) {
                m_window->focusProjectNode(node(w[1]));
                run(w[0] == QLatin1String("up") ? "dxBarMoveUp" : "dxBarMoveDown");
                // The focus must follow the moved node, so that repeating the command moves the
                // same node another step.
                QCOMPARE(m_window->focusedProjectNode(), node(w[1]));
            } else if (w[0] == QLatin1String("place")) {
                QVERIFY(TreeEditing(session()).moveNode(node(w[1]), node(w[2]), w[3].toInt()));
            } else {
                QVERIFY(TreeEditing(session()).moveNode(node(w[1]), node(w[2])));
            }
        }
        auto shown = [&] {
            QStringList out;
            for (TreeNode *n : session().projectModel().tree().displayOrder())
                out << n->id;
            return out.join(QLatin1Char(' '));
        };
        QCOMPARE(shown(), display);
        // A move past either end is ignored quietly; it is not reported as an error.
        QVERIFY(m_prompter.messages.isEmpty());
        m_window->close();
        delete m_window;
        open();
        QCOMPARE(shown(), display);
        QCOMPARE(storedIds(), ids); // no row made or lost
    }
    CF_TEST_GUARD

    // "新增同级目录" adds beside a folder only; on every other kind it asks nothing.
    void siblingFolderOnlyBesideAFolder_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("adds");
        QTest::newRow("root") << "1" << false;
        QTest::newRow("folder") << "2" << true;
        QTest::newRow("group") << "3" << false;
        QTest::newRow("document") << "4" << false;
    }
    void siblingFolderOnlyBesideAFolder()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(bool, adds);
        open();
        m_window->focusProjectNode(node(focused));
        // The leading blank and the line break at the end are there to be trimmed: the stored name
        // has to be 旁边.
        m_prompter.answers = {QStringLiteral(" 旁边\r\n")};
        run("dxBarAddNodeDir");
        // 7 is the first id free after the sample's six rows, so its presence alone tells whether
        // a folder was made, in the tree here and in the file on the next line.
        QCOMPARE(bool(node(QStringLiteral("7"))), adds);
        QCOMPARE(row(7).exists, adds);
        // An answer that is still queued means the name box never asked for it.
        QCOMPARE(m_prompter.answers.isEmpty(), adds); // the box is shown only when it applies
        // Where it does not apply it says so.
        QCOMPARE(m_prompter.messages, adds ? QStringList() : QStringList {QStringLiteral("提示|请先选择一个文件夹，再新增同级目录。")});
        if (adds) {
            QCOMPARE(node(QStringLiteral("7"))->parent, node(QStringLiteral("1")));
            QCOMPARE(row(7).name, QStringLiteral("旁边"));
            QCOMPARE(row(7).pid, QStringLiteral("1"));
            QCOMPARE(row(7).sid, QStringLiteral("0"));
            // Focus stays where it was.
            QCOMPARE(m_window->focusedProjectNode(), node(focused));
        }
    }
    CF_TEST_GUARD

    // A generated statistics folder (TID -1) is a folder like any other here.
    void siblingBesideTheStatisticsFolder()
    CF_TRY {
        {
            // The row is changed before open(), so the window reads the folder with its TID
            // already set. The inner block closes this connection before the window opens the
            // file.
            ProjectFile file;
            file.open(m_sample.project);
            file.connection().execute(QStringLiteral("Update ZLTable Set TID='-1' Where ID=2"));
        }
        open();
        m_window->focusProjectNode(node(QStringLiteral("2")));
        m_prompter.answers = {QStringLiteral("普通")};
        run("dxBarAddNodeDir");
        QCOMPARE(row(7).name, QStringLiteral("普通"));
        // The new folder must not take over the TID of the folder it was added beside, or it would
        // count as a generated one too.
        QVERIFY(node(QStringLiteral("7"))->tid.isEmpty());
    }
    CF_TEST_GUARD

    void childFolderInADocumentIsRefused()
    CF_TRY {
        open();
        m_window->focusProjectNode(node(QStringLiteral("5")));
        // An answer is queued although none should be needed: if the command did ask, it would get
        // a usable name and row 7 would appear in the check below.
        m_prompter.answers = {QStringLiteral("不该有")};
        run("dxBarAddChildDir");
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|系统不允许在用户表格新增下级目录？")});
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // Names are data: kept as given, trimmed outside, on one line (inner line
    // breaks become a blank), and they survive reopening.
    void renameKeepsTheName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("root") << "1" << "新工程名\r\n" << "新工程名";
        // The outer blanks and line breaks are dropped and the CR LF between the two lines becomes
        // a single blank, not two.
        QTest::newRow("folder lines") << "2" << "\r\n  第一行\r\n第二行 \r\n" << "第一行 第二行";
        // The quotes and the semicolon would end or break a statement put together from text. The
        // name has to arrive in the row character for character, and all six rows have to survive.
        QTest::newRow("group quotes") << "3" << "O'Brien\"; DROP TABLE ZLTable; --" << "O'Brien\"; DROP TABLE ZLTable; --";
        QTest::newRow("document path") << "5" << "../../etc/passwd" << "../../etc/passwd";
        // 600 equal characters show that the name is cut neither in the tree nor in the file.
        QTest::newRow("long") << "6" << QString(600, QChar(0x6865)) << QString(600, QChar(0x6865));
    }
    void renameKeepsTheName()
    CF_TRY {
        QFETCH(QString, id);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        open();
        m_window->focusProjectNode(node(id));
        m_prompter.answers = {typed};
        run("dxBarReName");
        QCOMPARE(node(id)->name, stored);
        QCOMPARE(row(id.toLongLong()).name, stored);
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        delete m_window;
        open();
        QCOMPARE(node(id)->name, stored);
    }
    CF_TEST_GUARD

    // 新增下级目录 and 新增同级目录 store a one-line name, as 重命名 does.
    void newFolderNamesAreOneLine_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Both commands accept the focused folder 2, one adding below it and the other beside it,
        // so the same names and expected results serve for both.
        for (const char *action : {"dxBarAddChildDir", "dxBarAddNodeDir"}) {
            QTest::addRow("%s, CR LF", action) << action << "2" << "新\r\n目录\r\n" << "新 目录";
            // A run of breaks counts as one: the two LF between 乙 and 丙 give a single blank, just
            // like the lone CR before 乙.
            QTest::addRow("%s, lone CR and LF", action) << action << "2" << "甲\r乙\n\n丙" << "甲 乙 丙";
            // Vertical tab, form feed, next line, line separator and paragraph separator also
            // break a line in Qt's text handling, so each has to become a blank as well.
            QTest::addRow("%s, other line breaks", action) << action << "2" << "甲\v乙\f丙\u0085丁\u2028戊\u2029己"
                                                           << "甲 乙 丙 丁 戊 己";
        }
    }
    void newFolderNamesAreOneLine()
    CF_TRY {
        QFETCH(QString, action);
        QFETCH(QString, focused);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        open();
        m_window->focusProjectNode(node(focused));
        m_prompter.answers = {typed};
        run(action.toLatin1().constData());
        QVERIFY(storedIds().contains(7));
        QCOMPARE(row(7).name, stored);
        QCOMPARE(node(QStringLiteral("7"))->name, stored);
    }
    CF_TEST_GUARD

    void blankRenameChangesNothing()
    CF_TRY {
        open();
        m_window->focusProjectNode(node(QStringLiteral("2")));
        // Nothing is left of this name after trimming. It counts as no name at all, and the
        // command ends without a message.
        m_prompter.answers = {QStringLiteral(" \r\n\t \r\n")};
        run("dxBarReName");
        QCOMPARE(row(2).name, QStringLiteral("地基"));
        QCOMPARE(node(QStringLiteral("2"))->name, QStringLiteral("地基"));
        QVERIFY(m_prompter.messages.isEmpty());
    }
    CF_TEST_GUARD

    // The open document takes its new name into CheckPosition; a document
    // focused by keyboard while another is open leaves the open one alone.
    void renameWritesCheckPositionOfItsOwnDocument()
    CF_TRY {
        open();
        click(QStringLiteral("4"));
        m_prompter.answers = {QStringLiteral("改名A")};
        run("dxBarReName");
        QCOMPARE(host().text, QStringLiteral("文档A {CheckPosition:改名A}"));
        // The name was written into the open text only, so the document has to be marked as
        // modified or the next store would leave it out.
        QVERIFY(host().modified);
        // Only the focus moves to 5; document 4 stays open. The rename must therefore compare the
        // focused node with the open document before it touches the text.
        m_window->focusProjectNode(node(QStringLiteral("5")));
        m_prompter.answers = {QStringLiteral("改名B")};
        run("dxBarReName");
        QCOMPARE(row(5).name, QStringLiteral("改名B"));
        QCOMPARE(host().text, QStringLiteral("文档A {CheckPosition:改名A}"));
        QCOMPARE(session().currentDocId, 4);
    }
    CF_TEST_GUARD

    void deletingTheRootIsRefused()
    CF_TRY {
        open();
        m_window->focusProjectNode(node(QStringLiteral("1")));
        // Yes is queued on purpose: if the question were asked, the whole project would be
        // deleted. The empty questions list below shows that the refusal comes before it.
        m_prompter.replies = {true};
        run("dxBarDeleteNode");
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|系统不允许删除工程名称节点？")});
        QVERIFY(m_prompter.questions.isEmpty());
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // The question names the node; Yes deletes it with all below it, in file
    // and tree, and focuses the former parent; No changes nothing.
    void deleteAsksThenDeletesTheSubtree_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QList<qint64>>("left");
        QTest::addColumn<QString>("parent");
        const QString folder = QStringLiteral("提示|当前选择的文件夹：<%1> ，您真的要删除此文件夹及下一级所有的表格吗？");
        const QString table = QStringLiteral("提示|当前选择的表格：<%1> ，您真的要删除此表格吗？");
        // Folder 2 contains 3, 4, 5 and 6, so only the root is left and the focus goes there.
        QTest::newRow("folder") << "2" << true << folder.arg(QStringLiteral("地基")) << QList<qint64> {1} << "1";
        QTest::newRow("group") << "3" << true << folder.arg(QStringLiteral("检验批")) << QList<qint64> {1, 2, 6} << "2";
        QTest::newRow("document") << "5" << true << table.arg(QStringLiteral("文档B")) << QList<qint64> {1, 2, 3, 4, 6}
                                  << "3";
        // After No the focus stays put, so the parent column holds the node's own id here.
        QTest::newRow("no") << "3" << false << folder.arg(QStringLiteral("检验批")) << QList<qint64> {1, 2, 3, 4, 5, 6}
                            << "3";
    }
    void deleteAsksThenDeletesTheSubtree()
    CF_TRY {
        QFETCH(QString, id);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QList<qint64>, left);
        QFETCH(QString, parent);
        open();
        m_window->focusProjectNode(node(id));
        m_prompter.replies = {yes};
        run("dxBarDeleteNode");
        QCOMPARE(m_prompter.questions, QStringList {question});
        QCOMPARE(storedIds(), left);
        QCOMPARE(treeIds(), left);
        QCOMPARE(m_window->focusedProjectNode(), node(parent));
        delete m_window;
        open();
        QCOMPARE(treeIds(), left);
    }
    CF_TEST_GUARD

    // The open document keeps its edits: outside the deleted part they are
    // stored; inside it they are stored first, so 撤销 brings them back, and
    // the document is closed without another store.
    void deleteAndTheOpenDocument()
    CF_TRY {
        open();
        click(QStringLiteral("4"));
        host().type(QStringLiteral(" 改过"));
        // Document 4 is open and edited while 5 is the one deleted. The edits of 4 have to be in
        // the file afterwards although its row was not part of the delete.
        m_window->focusProjectNode(node(QStringLiteral("5")));
        m_prompter.replies = {true};
        run("dxBarDeleteNode");
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 改过"));
        QVERIFY(!row(5).exists);

        click(QStringLiteral("4"));
        host().type(QStringLiteral(" 再改"));
        m_window->focusProjectNode(node(QStringLiteral("3")));
        m_prompter.replies = {true};
        run("dxBarDeleteNode");
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 6}));
        // -1 means that no document is open. Were the id of a deleted row still set, the next
        // store would aim at a row that is gone.
        QCOMPARE(session().currentDocId, -1);
        QVERIFY(!host().HasDocument());
        QVERIFY(m_prompter.messages.isEmpty());
        // Moving on stores nothing anywhere.
        click(QStringLiteral("6"));
        QCOMPARE(session().currentDocId, 6);
        run("dxBarUndoTree");
        // The undo takes back only the newest step, the delete of group 3, so 3 and 4 return while
        // 5, deleted one step earlier, stays away.
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 6}));
        // Both edits are there: 改过 was stored with the first delete and 再改 just before the second,
        // so the removed copy already held the latest text.
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 改过 再改"));
    }
    CF_TEST_GUARD

    // Edits that cannot be stored (the file is locked by another writer) stop
    // the delete: the rows, the tree and the typed text stay.
    void deleteStopsWhenTheOpenEditsCannotBeStored()
    CF_TRY {
        open();
        click(QStringLiteral("4"));
        host().type(QStringLiteral(" 改过"));
        m_window->focusProjectNode(node(QStringLiteral("3")));
        ProjectFile other;
        other.open(m_sample.project);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Others can
        // still read, but the window cannot store its edits until the rollback below.
        other.connection().execute(QStringLiteral("BEGIN IMMEDIATE"));
        m_prompter.replies = {true};
        // The error must come out before any row is removed. If the delete went ahead after a
        // failed store, the text just typed would be lost.
        QVERIFY_THROWS_EXCEPTION(Error, run("dxBarDeleteNode"));
        other.connection().rollback();
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(session().currentDocId, 4);
        QCOMPARE(host().text, QStringLiteral("文档A {CheckPosition} 改过"));
    }
    CF_TEST_GUARD

    // Another connection holds the write lock: the delete fails with the
    // engine's message and file, tree and open document stay as they were.
    void failedDeleteLeavesFileAndTree()
    CF_TRY {
        open();
        // The open document 6 lies outside the group to be deleted, so its unsaved text must
        // survive the failure unchanged.
        click(QStringLiteral("6"));
        host().type(QStringLiteral("编辑中"));
        ProjectFile other;
        other.open(m_sample.project);
        other.connection().execute(QStringLiteral("BEGIN IMMEDIATE"));
        m_window->focusProjectNode(node(QStringLiteral("3")));
        TreeEditing editing(session());
        // DeleteSubtree() is called directly, without the command's question and its store of the
        // open document, so the failure tested here is that of the delete itself.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, editing.DeleteSubtree(node(QStringLiteral("3"))));
        other.connection().rollback();
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(host().text, QStringLiteral("编辑中"));
        QCOMPARE(session().currentDocId, 6);
    }
    CF_TEST_GUARD

    // Inside the caller's transaction the rows join it: its rollback keeps them.
    void deleteSubtreeJoinsTheCallersTransaction()
    CF_TRY {
        open();
        Connection &db = session().project().connection();
        // The caller's transaction is already open on the window's own connection. DeleteSubtree()
        // may neither begin another one nor commit this one; the inTransaction() check below shows
        // that it is still open afterwards.
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        const QList<qint64> ids = TreeEditing(session()).DeleteSubtree(node(QStringLiteral("3")));
        QCOMPARE(ids, (QList<qint64> {3, 4, 5}));
        QVERIFY(db.inTransaction());
        db.rollback();
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // Another writer (chengfeng-cli, a second window) changes the file while
    // the window still shows the tree it read; the next command works on what
    // the file holds, and leaves no row under a missing parent.
    void commandsAfterAnotherWriter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("delete takes the rows the window never showed") << "delete";
        QTest::newRow("move down keeps the other writer's order") << "move";
        QTest::newRow("new record joins the other writer's group") << "template";
        QTest::newRow("a node the other writer deleted is not replaced by its parent") << "clone";
        QTest::newRow("subtree delete on the tree as it was read") << "stale delete";
    }
    void commandsAfterAnotherWriter()
    CF_TRY {
        QFETCH(QString, command);
        open();
        // Opened after the window, this second session plays the other writer. What it changes is
        // in the file but not yet in the tree the window has read.
        ProjectSession other;
        other.open(m_sample.project, ProjectSession::WritableTree);
        TreeEditing editing(other);
        auto otherNode = [&](const char *id) { return other.projectModel().tree().find(QLatin1String(id)); };
        Connection &db = session().project().connection();
        if (command == QLatin1String("delete")) {
            QCOMPARE(editing.addChildFolder(otherNode("3"), QStringLiteral("B1"))->id, QStringLiteral("7"));
            // The group now holds 5 and 7 in the file, whereas the window still shows 4 and 5.
            editing.DeleteSubtree(otherNode("4"));
            m_window->focusProjectNode(node(QStringLiteral("3")));
            m_prompter.replies = {true};
            run("dxBarDeleteNode");
            QCOMPARE(storedIds(), (QList<qint64> {1, 2, 6}));
            QCOMPARE(treeIds(), (QList<qint64> {1, 2, 6}));
            // The entry counts 3, 5 and 7, the rows the file held, and not the 3, 4 and 5 the
            // window showed.
            QCOMPARE(recycle::entries(db).front().nodes, 3);
            run("dxBarUndoTree");
            // Undo returns what this delete took, including the other writer's 7. Row 4 stays
            // away, since the other writer had deleted it before.
            QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 5, 6, 7}));
            QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 5, 6, 7}));
        } else if (command == QLatin1String("move")) {
            editing.addChildFolder(otherNode("3"), QStringLiteral("B1"));
            // The new folder 7 is added last, giving 4 5 7, and one step up makes it 4 7 5.
            QVERIFY(editing.moveAmongSiblings(otherNode("7"), -1));
            QCOMPARE(loadedChildren(QStringLiteral("3")), (QStringList {"4", "7", "5"}));
            m_window->focusProjectNode(node(QStringLiteral("4")));
            run("dxBarMoveDown");
            // 4 has to pass its neighbour in the file, which is 7. Working on the old tree, where
            // the neighbour was 5, would have overwritten the other writer's order.
            QCOMPARE(loadedChildren(QStringLiteral("3")), (QStringList {"7", "4", "5"}));
            // Compared by id, because reading the file again may have replaced the node objects.
            // The group must also still be expanded afterwards.
            QCOMPARE(m_window->focusedProjectNode()->id, QStringLiteral("4"));
            QVERIFY(m_window->projectTree()->isExpanded(session().projectModel().indexOf(node(QStringLiteral("3")))));
        } else if (command == QLatin1String("template")) {
            TreeNode cells;
            cells.name = QStringLiteral("模板甲");
            cells.pid = QStringLiteral("1");
            cells.sid = QStringLiteral("1");
            cells.mbid = QStringLiteral("2");
            // The callback receives the node with its new id and writes the matching row, so tree
            // and file agree on the id, here 7.
            other.makeNode(otherNode("1"), cells, [&](TreeNode *n) {
                NodeRow row {n->id, n->pid, n->sid, {}, n->mbid, n->name, {}};
                other.project().insertNode(n->id.toLongLong(), 6, row);
            });
            m_window->focusTemplateNode(session().templateModel().tree().find(QStringLiteral("2")));
            answerNames(QStringLiteral("四"));
            // A group for template 2 already exists under the root as row 7, but the window has
            // not seen it. The command has to find it there and not make a second group.
            run("dxBarMBAddNew");
            int groups = 0;
            QString parentOfNew;
            ProjectFile file;
            file.open(m_sample.project);
            file.readTree([&](NodeRow &r) {
                // The comparison adds 0 or 1, so this counts the rows with SID 1 that were made
                // from template 2.
                groups += r.sid == QLatin1String("1") && r.mbid == QLatin1String("2");
                if (r.name == QStringLiteral("四"))
                    parentOfNew = r.pid;
            });
            QCOMPARE(groups, 1);
            QCOMPARE(parentOfNew, QStringLiteral("7"));
        } else if (command == QLatin1String("stale delete")) {
            // Not through a command: no reread first, the tree is as it was read.
            editing.addChildFolder(otherNode("3"), QStringLiteral("B1"));
            editing.DeleteSubtree(otherNode("4"));
            // The ids come from the file and not from the tree in memory: the stale tree knows 3,
            // 4 and 5, but the rows actually deleted are 3, 5 and 7.
            QCOMPARE(TreeEditing(session()).DeleteSubtree(node(QStringLiteral("3"))), (QList<qint64> {3, 5, 7}));
            QCOMPARE(storedIds(), (QList<qint64> {1, 2, 6}));
            QCOMPARE(recycle::entries(db).front().nodes, 3);
            QCOMPARE(recycle::restore(db, recycle::entries(db).front().id).ids, (QList<qint64> {3, 5, 7}));
        } else {
            editing.DeleteSubtree(otherNode("3"));
            m_window->focusProjectNode(node(QStringLiteral("4")));
            run("dxBarCloneGrid");
            // The focused document 4 vanished together with its group. The user is told so exactly
            // once, and no other node is cloned in its place.
            QCOMPARE(m_prompter.messages.join(QString()).count(TFrmChild::FocusedNodeGoneMessage), 1);
            QCOMPARE(storedIds(), (QList<qint64> {1, 2, 6}));
            QCOMPARE(treeIds(), (QList<qint64> {1, 2, 6}));
        }
        // Holds for every branch above: whichever writer acted first, no row may be left pointing
        // at a parent that is gone.
        QCOMPARE(orphans(), QList<qint64>());
    }
    CF_TEST_GUARD

    // Another writer's commit that leaves the tree as the window shows it (a
    // record's content, a table of its own) keeps the undo steps; one that
    // changes the tree drops them, since undoing could overwrite its nodes.
    void anotherWritersCommitAndUndo_data()
    {
        QTest::addColumn<bool>("treeChanged");
        QTest::newRow("a record's content") << false;
        QTest::newRow("a rename") << true;
    }
    void anotherWritersCommitAndUndo()
    CF_TRY {
        QFETCH(bool, treeChanged);
        open();
        m_window->focusProjectNode(node(QStringLiteral("5")));
        m_prompter.replies = {true};
        run("dxBarDeleteNode");
        QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 6}));
        // Opened after the window's delete, so the other session starts from the tree without 5
        // and its commit comes on top of the undo step.
        ProjectSession other;
        other.open(m_sample.project, ProjectSession::WritableTree);
        if (treeChanged)
            QVERIFY(TreeEditing(other).rename(other.projectModel().tree().find(QStringLiteral("4")), QStringLiteral("改名")));
        else
            other.project().connection().execute(QStringLiteral("UPDATE ZLTable SET GridFile = GridFile || x'00' WHERE ID = 6"));
        m_prompter.messages.clear();
        run("dxBarUndoTree");
        if (treeChanged) {
            QVERIFY(m_prompter.messages.join(QString()).contains(QStringLiteral("没有可以撤销")));
            QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 6}));
            // The undo step is dropped, yet the command has read the file again and the window now
            // shows the other writer's name.
            QCOMPARE(node(QStringLiteral("4"))->name, QStringLiteral("改名"));
        } else {
            QVERIFY(m_prompter.messages.isEmpty());
            QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
            QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        }
    }
    CF_TEST_GUARD

    // Left alone, the window shows another writer's rows by itself; the open
    // folders, the focus and the open record stay.
    void idleWindowFollowsAnotherWriter()
    CF_TRY {
        open();
        click(QStringLiteral("6"));
        // Everything is closed first and then only 1 and 2 are opened, so there is both an open
        // folder (2) and a closed one (3) whose state must survive the reread.
        m_window->collapseAll(m_window->projectTree());
        m_window->expandProjectNode(node(QStringLiteral("1")));
        m_window->expandProjectNode(node(QStringLiteral("2")));
        QVERIFY(!m_window->projectTree()->isExpanded(session().projectModel().indexOf(node(QStringLiteral("3")))));
        ProjectSession other;
        other.open(m_sample.project, ProjectSession::WritableTree);
        TreeEditing(other).addChildFolder(other.projectModel().tree().find(QStringLiteral("3")), QStringLiteral("B1"));
        // No command is run. The wait only keeps the event loop going, so the new node can appear
        // only if the window notices the commit itself. The node is looked up afresh on each turn.
        QVERIFY(QTest::qWaitFor([&] { return node(QStringLiteral("7")) != nullptr; }));
        QTreeView *tree = m_window->projectTree();
        TreeModel &model = session().projectModel();
        QVERIFY(tree->isExpanded(model.indexOf(node(QStringLiteral("2")))));
        QVERIFY(!tree->isExpanded(model.indexOf(node(QStringLiteral("3")))));
        QCOMPARE(m_window->focusedProjectNode(), node(QStringLiteral("6")));
        QCOMPARE(session().currentDocId, 6);
        QVERIFY(host().HasDocument());
    }
    CF_TEST_GUARD

    // A subtree of thousands of nodes goes in one transaction.
    void deleteThousands()
    CF_TRY {
        {
            ProjectFile file;
            file.open(m_sample.project);
            file.connection().beginTransaction();
            // 3000 folders with ids 100 to 3099. Id 100 hangs under folder 2, and every later one
            // under 100 + (id - 100) / 10: 101 to 109 under 100, 110 to 119 under 101, and 3099
            // under 399. A parent's id is always lower than its child's, so it is already in the
            // file, and the subtree is several levels deep.
            for (qint64 id = 100; id < 3100; ++id)
                file.insertFolder(id, id, id == 100 ? QStringLiteral("2") : QString::number(100 + (id - 100) / 10 * 1),
                                  QStringLiteral("批量%1").arg(id));
            file.connection().commit();
        }
        open();
        // The six sample rows plus the 3000 added ones.
        QCOMPARE(session().projectModel().tree().size(), size_t(3006));
        m_window->focusProjectNode(node(QStringLiteral("100")));
        m_prompter.replies = {true};
        run("dxBarDeleteNode");
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(treeIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // The clone: "复件 " + name, last child of the same parent, the stored
    // content of the source (its edits stored first), the parent's code; the
    // open document becomes the clone's and the next store writes there.
    void cloneTakesTheOpenDocument()
    CF_TRY {
        {
            ProjectFile file;
            file.open(m_sample.project);
            // Group and source get different codes, so the clone's code shows which of the two it
            // was taken from.
            file.connection().execute(QStringLiteral("Update ZLTable Set Code='010101' Where ID=3"));
            file.connection().execute(QStringLiteral("Update ZLTable Set Code='999' Where ID=4"));
        }
        open();
        click(QStringLiteral("4"));
        host().type(QStringLiteral(" 克隆前"));
        run("dxBarCloneGrid");
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 克隆前"));
        TreeNode *clone = node(QStringLiteral("7"));
        QVERIFY(clone);
        QCOMPARE(clone->name, QStringLiteral("复件 文档A"));
        QCOMPARE(clone->parent, node(QStringLiteral("3")));
        // Rows count from 0: documents 4 and 5 hold 0 and 1, so the clone comes last.
        QCOMPARE(clone->row, 2);
        QCOMPARE(clone->code, QStringLiteral("010101"));
        QCOMPARE(row(7).code, QStringLiteral("010101"));
        QCOMPARE(row(7).pid, QStringLiteral("3"));
        // The clone's row starts as an exact copy of the stored source, with the marker still
        // unfilled. The new name stands only in the open text, checked below, until the next
        // store.
        QCOMPARE(m_sample.stored(7), QByteArray("文档A {CheckPosition} 克隆前"));
        QCOMPARE(session().currentDocId, 7);
        QCOMPARE(m_window->focusedProjectNode(), clone);
        QCOMPARE(host().text, QStringLiteral("文档A {CheckPosition:复件 文档A} 克隆前"));
        // The next store goes into the clone, the source keeps its row.
        click(QStringLiteral("5"));
        // Leaving the clone stores the open text, now with its name filled in, into row 7. Had the
        // open id still been 4, this text would have overwritten the source.
        QCOMPARE(m_sample.stored(7), QByteArray("文档A {CheckPosition:复件 文档A} 克隆前"));
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 克隆前"));
        // Cloning a clone adds the prefix again.
        click(QStringLiteral("7"));
        run("dxBarCloneGrid");
        QCOMPARE(node(QStringLiteral("8"))->name, QStringLiteral("复件 复件 文档A"));
        delete m_window;
        open();
        QCOMPARE(node(QStringLiteral("8"))->name, QStringLiteral("复件 复件 文档A"));
    }
    CF_TEST_GUARD

    // Focus moved by keyboard: the open document is stored into its own row,
    // and the clone is of the focused document's stored content.
    // On anything but a record the clone says it needs one, and makes nothing.
    void cloneOnAFolderSaysSo()
    CF_TRY {
        open();
        m_window->focusProjectNode(node(QStringLiteral("2")));
        run("dxBarCloneGrid");
        QVERIFY(!node(QStringLiteral("7")));
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|请先选择一张表格，再克隆。")});
    }
    CF_TEST_GUARD

    void cloneOfAKeyboardFocusedDocument()
    CF_TRY {
        open();
        click(QStringLiteral("4"));
        host().type(QStringLiteral(" 打开的"));
        m_window->focusProjectNode(node(QStringLiteral("5")));
        run("dxBarCloneGrid");
        // The unsaved text belongs to 4 and has to go there, although the clone is made from 5.
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 打开的"));
        QCOMPARE(m_sample.stored(7), QByteArray("文档B {CheckPosition}"));
        QCOMPARE(node(QStringLiteral("7"))->name, QStringLiteral("复件 文档B"));
        QCOMPARE(session().currentDocId, 7);
        QCOMPARE(host().text, QStringLiteral("文档B {CheckPosition:复件 文档B}"));
        // Opening 6 stores the clone that is open now. The two checks below show that neither 4
        // nor 5 was hit by that store.
        click(QStringLiteral("6"));
        QCOMPARE(m_sample.stored(4), QByteArray("文档A {CheckPosition} 打开的"));
        QCOMPARE(m_sample.stored(5), QByteArray("文档B {CheckPosition}"));
    }
    CF_TEST_GUARD

    void cloneDoesNothingOnOtherKinds()
    CF_TRY {
        open();
        for (const char *id : {"1", "2", "3"}) {
            m_window->focusProjectNode(node(QLatin1String(id)));
            run("dxBarCloneGrid");
        }
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // Import with the root focused is refused before anything is closed or made.
    void importOnTheRootIsRefused()
    CF_TRY {
        open();
        click(QStringLiteral("4"));
        const QString file = m_dir->filePath(QStringLiteral("外来.docx"));
        Sample::writeFile(file, QByteArray("外来"));
        m_prompter.files = {file};
        m_window->focusProjectNode(node(QStringLiteral("1")));
        run("dxBarImportWord");
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|不能在根节点上导入WORD文档？")});
        QCOMPARE(storedIds(), (QList<qint64> {1, 2, 3, 4, 5, 6}));
    }
    CF_TEST_GUARD

    // The switch shows the other library; the project keeps its own for the
    // next opening.
    void otherLibraryReplacesTheTemplateTree()
    CF_TRY {
        const QString other = m_sample.app + QStringLiteral("/模板库/other.GMB");
        // This library has none of the sample's ids, so finding 11 and missing 2 proves that the
        // tree was replaced and not merged.
        test::makeLibrary(other, {{10, 0, QStringLiteral("市政"), 0, QString(), QString(), {}},
                                  {11, 10, QStringLiteral("模板乙"), 1, QStringLiteral("T2"), QString(),
                                   deflateBytes(QByteArray("乙"))}});
        open();
        // Set by hand, as if template 2 were being shown. The switch has to clear it, because that
        // id means nothing in the other library.
        session().currentTemplateId = QStringLiteral("2");
        m_prompter.files = {other};
        run("dxBarOpenOtherMB");
        QVERIFY(m_prompter.messages.isEmpty());
        TreeModel &mb = session().templateModel();
        QVERIFY(mb.tree().find(QStringLiteral("11")));
        QVERIFY(!mb.tree().find(QStringLiteral("2")));
        QCOMPARE(session().library().path(), other);
        QVERIFY(session().currentTemplateId.isEmpty());
        // The project still names lib.GMB, which is why the window opened again below shows
        // template 2 once more.
        QCOMPARE(session().project().templateName(), QStringLiteral("lib.GMB"));
        delete m_window;
        open();
        QVERIFY(session().templateModel().tree().find(QStringLiteral("2")));
    }
    CF_TEST_GUARD

    // A file that is no library leaves the old library and tree, and says why.
    void badLibraryKeepsTheOldOne_data()
    {
        QTest::addColumn<QString>("kind");
        // "missing" has no branch in the test: the file is simply never made. "project" is a copy
        // of the sample project, whose key is not the library's, and "empty" opens with the right
        // key but has no tables.
        QTest::newRow("not a database") << "junk";
        QTest::newRow("wrong key") << "project";
        QTest::newRow("no Templet") << "empty";
        QTest::newRow("missing") << "missing";
    }
    void badLibraryKeepsTheOldOne()
    CF_TRY {
        QFETCH(QString, kind);
        const QString path = m_dir->filePath(QStringLiteral("bad.GMB"));
        if (kind == QLatin1String("junk"))
            Sample::writeFile(path, QByteArray(4096, 'x'));
        else if (kind == QLatin1String("project"))
            QVERIFY(QFile::copy(m_sample.project, path));
        else if (kind == QLatin1String("empty"))
            Connection::createEmpty(path, Passwords::password(PasswordKind::Library));
        open();
        const QString before = session().library().path();
        m_prompter.files = {path};
        // The new file must be opened and checked before the old library is let go. With the
        // reverse order an error would leave the window without any library.
        QVERIFY_THROWS_EXCEPTION(Error, openOtherTemplateLibrary(*m_window));
        QCOMPARE(session().library().path(), before);
        QVERIFY(session().library().isOpen());
        QVERIFY(session().templateModel().tree().find(QStringLiteral("2")));
        // A query shows that the old connection still works, which isOpen() alone would not prove.
        QVERIFY(session().library().rowCount() > 0);
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestTreeEditing)
#include "tst_treeediting.moc"

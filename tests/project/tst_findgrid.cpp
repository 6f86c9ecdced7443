// 查找表格: the rules of finding and filtering on a tree, and the dialog on a
// project window.
#include "TestGuard.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "project/FindGrid.h"
#include "project/NodeTree.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "shell/ProjectWindowCommands.h"
#include "project/TFrmFindGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace cf;

namespace {

// Node order differs from display order: 5 is made after 4 but shown before it.
//   1 工程 (-1) ─ 2 地基 (0) ─ 3 土方开挖 (1) ─ 4 土方开挖记录 (2)
//              │            └ 6 土方 (0, a folder)
//              └ 5 Abc%_'"土方 (2), placed under 1 before 2
void buildTree(NodeTree &tree)
{
    // Nodes enter the tree in the order of the calls below, and that order, not the ids or the
    // display order, is the one the expected lists follow.
    auto node = [&](const char *id, const char *pid, const char *sid, const QString &name) {
        TreeNode n;
        n.id = QString::fromLatin1(id);
        n.pid = QString::fromLatin1(pid);
        n.sid = QString::fromLatin1(sid);
        n.name = name;
        tree.add(n);
    };
    node("1", "0", "-1", QStringLiteral("工程"));
    node("2", "1", "0", QStringLiteral("地基"));
    node("3", "2", "1", QStringLiteral("土方开挖"));
    node("4", "3", "2", QStringLiteral("土方开挖记录"));
    // A folder bearing the searched text itself: project mode has to return it, template mode has
    // to leave it out, so a match by name alone is not enough to pass.
    node("6", "2", "0", QStringLiteral("土方"));
    // One name serves several rows of filterMatches(): it mixes letter case and holds the
    // characters a query language would treat as wildcards or quotes. It is added after 6, so
    // results read "6 5" rather than rising by id.
    node("5", "1", "2", QStringLiteral("Abc%_'\"土方"));
    tree.finish();
}

// Joins the ids in the order given, so one string comparison checks both the members and their
// order. No matches give an empty string.
QString ids(const std::vector<TreeNode *> &nodes)
{
    QStringList out;
    for (const TreeNode *n : nodes)
        out << n->id;
    return out.join(QLatin1Char(' '));
}

} // namespace

// Two kinds of test share this class. The window tests call openWindow() and drive a real
// TFrmFindGrid over the sample project, with a TextHost in place of the office; the others build a
// small NodeTree and call FindGrid directly, without a window.
class TestFindGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    test::Sample m_sample;
    test::RecordingPrompter m_prompter;
    // A QPointer, so it turns null by itself when the window is destroyed, whoever destroys it.
    QPointer<TFrmChild> m_window;

    // The cast holds because initTestCase() installs a factory that makes a TextHost for each
    // window. Call it only after openWindow(), as it dereferences m_window.
    test::TextHost &host() { return *static_cast<test::TextHost *>(m_window->host()); }

    // Gives true once the window is on screen and its template tree has rows. Both waits run the
    // event loop and give up after a time limit, so callers wrap the call in QVERIFY.
    bool openWindow()
    {
        m_window = new TFrmChild(m_sample.project);
        bindProjectWindowCommands(*m_window);
        m_window->resize(1000, 700);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window)
               && QTest::qWaitFor([&] { return m_window && m_window->session().templateModel().rowCount() > 0; });
    }

    static void type(QComboBox *box, const QString &text)
    {
        // What typing does; QTest can only type Latin-1 keys.
        box->lineEdit()->selectAll();
        // insert() replaces the selection made above, so the box ends up holding exactly this
        // text, whatever it held before.
        box->lineEdit()->insert(text);
    }

    // The id of the project tree's focused node, or an empty string when there is none, so a
    // comparison fails with a readable value instead of following a null pointer.
    QString focusedProjectId() const
    {
        const TreeNode *n = m_window->focusedProjectNode();
        return n ? n->id : QString();
    }

private slots:
    void initTestCase()
    {
        initResources();
        // Set once, before the first window is made. The parent widget passed to the factory is
        // not needed, since TextHost draws nothing.
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<test::TextHost>(); });
    }
    // Each test gets its own folder, project and library, so documents opened or changed by one
    // test cannot show in the next. Assigning a new RecordingPrompter drops the messages recorded
    // earlier.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path());
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
    }
    void cleanup()
    {
        // The window goes first: the project it has open lies in m_dir, and a message shown during
        // its destruction still finds m_prompter installed. For tests that opened no window this
        // deletes null, which does nothing.
        delete m_window;
        setPrompter(nullptr);
        m_dir.reset();
    }

    // Each press opens the next match as a click on it would; then the end is reported.
    void dialogStepsThroughTheProject()
    CF_TRY {
        QVERIFY(openWindow());
        // The dialog lives on the stack although the window is its parent. It has to go out of
        // scope before cleanup() deletes the window, because a parent deletes its remaining
        // children and this one is not on the heap.
        TFrmFindGrid dialog(*m_window, FindGrid::Mode::ProjectTree, m_window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("查找表格"));
        QCOMPARE(dialog.pages()->tabText(0), QStringLiteral(" 查找(&D) "));
        QCOMPARE(dialog.pages()->tabText(1), QStringLiteral(" 过滤(&G) "));
        QCOMPARE(dialog.btnFind()->text(), QStringLiteral("查找(&F)"));
        type(dialog.comBoxFind(), QStringLiteral("文档"));
        QStringList opened;
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
            // Records the focused row together with the text in the host, so a press that only
            // moves the focus without opening the document is noticed.
            opened << focusedProjectId() + QLatin1Char(':') + host().text;
        }
        // Document 4 is stored as "{SGDW}"; opening it fills the field, which TextHost writes as
        // "{SGDW:value}". Document 6 is stored empty, so nothing follows its colon.
        QCOMPARE(opened, (QStringList {"4:文档A {SGDW:某建设集团}", "5:文档B", "6:"}));
        QCOMPARE(m_window->session().currentDocId, 6);
        QCOMPARE(dialog.btnFind()->text(), QStringLiteral("查找下一个(&N)"));
        QVERIFY(m_prompter.messages.isEmpty());
        // The three matches are used up. Two more presses give the same message twice, and the
        // focus stays on the last match instead of wrapping round to the first.
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QCOMPARE(m_prompter.messages, (QStringList {"提示|查找完毕!", "提示|查找完毕!"}));
        QCOMPARE(focusedProjectId(), QStringLiteral("6"));
        QCOMPARE(dialog.btnFind()->text(), QStringLiteral("查找下一个(&N)"));

        // Typing starts over from the top.
        m_prompter.messages.clear();
        // 地基 is node 2, above the position the last search stopped at. It can be reached only if
        // the new text sends the search back to the start.
        type(dialog.comBoxFind(), QStringLiteral("地"));
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QCOMPARE(focusedProjectId(), QStringLiteral("2"));
        // With no match since the restart the message is the one for nothing found, not the one
        // for the end of the search, and the focus stays on node 2.
        type(dialog.comBoxFind(), QStringLiteral("主体"));
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QCOMPARE(m_prompter.messages, QStringList {"提示|没有找到您要查询的表格?"});
        QCOMPARE(focusedProjectId(), QStringLiteral("2"));

        // The history holds each text once, whatever its letter case.
        type(dialog.comBoxFind(), QStringLiteral("WENDANG"));
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        type(dialog.comBoxFind(), QStringLiteral("wendang"));
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QStringList history;
        for (int i = 0; i < dialog.comBoxFind()->count(); ++i)
            history << dialog.comBoxFind()->itemText(i);
        // Texts are kept in the order first searched, also those that found nothing. "wendang"
        // equals the stored "WENDANG" apart from case, so it adds no entry, yet the box keeps the
        // spelling typed last, as the next check shows.
        QCOMPARE(history, (QStringList {"文档", "地", "主体", "WENDANG"}));
        QCOMPARE(dialog.comBoxFind()->currentText(), QStringLiteral("wendang"));
    }
    CF_TEST_GUARD

    // The dialog opens ready for typing: what is typed goes into 查找内容, Enter finds it.
    void typedTextAndEnterFind()
    CF_TRY {
        QVERIFY(openWindow());
        TFrmFindGrid dialog(*m_window, FindGrid::Mode::ProjectTree, m_window);
        dialog.show();
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The focus may be reported on the combo box or on the line edit inside it; either one
        // takes the typing.
        QVERIFY2(focus == dialog.comBoxFind() || focus == dialog.comBoxFind()->lineEdit(),
                 qPrintable(focus->objectName()));
        // A key event carrying its own text, sent to the focused widget, delivers Chinese
        // characters as an input method would, without a key code for them.
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QStringLiteral("文档"), Qt::NoModifier);
        QCOMPARE(dialog.comBoxFind()->currentText(), QStringLiteral("文档"));
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(m_prompter.messages.isEmpty());
        QCOMPARE(focusedProjectId(), QStringLiteral("4"));
        // Enter must run the search and leave the dialog open; in a QDialog the key can also
        // trigger a default button that closes it.
        QVERIFY(dialog.isVisible());
        // The filter page likewise.
        dialog.pages()->setCurrentIndex(1);
        // Asked for again because changing the page moves the focus; the earlier pointer belongs
        // to the find page.
        focus = QApplication::focusWidget();
        QVERIFY(focus == dialog.comBoxGL() || focus == dialog.comBoxGL()->lineEdit());
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QStringLiteral("文档"), Qt::NoModifier);
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(dialog.results().rowCount(), 3);
    }
    CF_TEST_GUARD

    // Template mode: only template documents, shown locked through the template tree's click.
    void dialogFindsTemplates()
    CF_TRY {
        QVERIFY(openWindow());
        TFrmFindGrid dialog(*m_window, FindGrid::Mode::TemplateTree, m_window);
        type(dialog.comBoxFind(), QStringLiteral("土建")); // a folder
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        // The text does match library row 1, but that row is a folder, which template mode passes
        // over, so the press ends with nothing found.
        QCOMPARE(m_prompter.messages, QStringList {"提示|没有找到您要查询的表格?"});
        type(dialog.comBoxFind(), QStringLiteral("模板"));
        QTest::mouseClick(dialog.btnFind(), Qt::LeftButton);
        QCOMPARE(m_window->focusedTemplateNode()->id, QStringLiteral("2"));
        QCOMPARE(m_window->session().currentTemplateId, QStringLiteral("2"));
        // TextHost clears this flag whenever it opens a file and sets it on protection, so true
        // means the template was protected after it was loaded.
        QVERIFY(host().locked);
    }
    CF_TEST_GUARD

    // The filter page adds each press's matches and counts them; a double click opens one.
    void dialogFilters()
    CF_TRY {
        QVERIFY(openWindow());
        TFrmFindGrid dialog(*m_window, FindGrid::Mode::ProjectTree, m_window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Taken before any page change, so the check further down covers the height the dialog
        // first opens with, not just the one it returns to.
        const int findHeight = dialog.frameGeometry().height();
        dialog.pages()->setCurrentIndex(1);
        QCOMPARE(dialog.frameGeometry().height(), TFrmFindGrid::FilterPageHeight);
        dialog.pages()->setCurrentIndex(0);
        QCOMPARE(dialog.frameGeometry().height(), TFrmFindGrid::FindPageHeight);
        QCOMPARE(findHeight, TFrmFindGrid::FindPageHeight);
        dialog.pages()->setCurrentIndex(1);

        QLabel *footer = dialog.findChild<QLabel *>(QStringLiteral("cxTreeGLFooter"));
        QVERIFY(!footer->isVisible());
        type(dialog.comBoxGL(), QStringLiteral("没有"));
        QTest::mouseClick(dialog.btnGL(), Qt::LeftButton);
        QVERIFY(footer->isVisible());
        // With no matches the number is left out altogether rather than written as 0. The footer
        // is the only report: the filter page shows no message box, as the check on
        // m_prompter.messages confirms.
        QCOMPARE(footer->text(), QStringLiteral("共找到：张表格"));
        type(dialog.comBoxGL(), QStringLiteral("文档"));
        QTest::mouseClick(dialog.btnGL(), Qt::LeftButton);
        QTest::mouseClick(dialog.btnGL(), Qt::LeftButton);
        // Results pile up instead of being replaced: the text matches documents 4, 5 and 6, and
        // two presses give 3 + 3 = 6 rows. Row 4, counted from 0, is therefore the second press's
        // 文档B.
        QCOMPARE(dialog.results().rowCount(), 6);
        QCOMPARE(footer->text(), QStringLiteral("共找到：6张表格"));
        QCOMPARE(dialog.results().index(4, 0).data().toString(), QStringLiteral("文档B"));
        QCOMPARE(dialog.results().headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
        QVERIFY(dialog.resultList()->isColumnHidden(1));
        // Three presses but two texts: repeating 文档 adds nothing to the history.
        QCOMPARE(dialog.comBoxGL()->count(), 2);
        QVERIFY(m_prompter.messages.isEmpty());

        QTreeView *list = dialog.resultList();
        dialog.openMatch(); // no row focused: nothing
        // The sample's rows are numbered from 1, so both 0 and -1 mean that no project document is
        // open.
        QVERIFY(!m_window->session().currentDocId || m_window->session().currentDocId == -1);
        const QModelIndex row = dialog.results().index(4, 0);
        list->setCurrentIndex(row);
        // A real double click is a press and release, then the double-click press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QCOMPARE(focusedProjectId(), QStringLiteral("5"));
        QCOMPARE(host().text, QStringLiteral("文档B"));
    }
    CF_TEST_GUARD

    // Both popups open the dialog modally in their mode.
    void popupsOpenTheDialog_data()
    {
        QTest::addColumn<QString>("item");
        // The mode travels as an int, which QTest can store and print without registering the enum
        // as a metatype.
        QTest::addColumn<int>("mode");
        QTest::newRow("project tree") << "dxBarFindUserDoc" << int(FindGrid::Mode::ProjectTree);
        QTest::newRow("template tree") << "dxBarFindMB" << int(FindGrid::Mode::TemplateTree);
    }
    void popupsOpenTheDialog()
    {
        QFETCH(QString, item);
        QFETCH(int, mode);
        QVERIFY(openWindow());
        QAction *a = m_window->action(item);
        QVERIFY(a->isEnabled());
        int seenMode = -1;
        bool modal = false;
        // Queued before trigger(), because the modal dialog runs its own event loop and trigger()
        // does not return until it closes. The timer fires inside that loop, notes what is on
        // screen and presses Cancel to end it.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TFrmFindGrid *>(QApplication::activeModalWidget());
            if (dialog) {
                seenMode = int(dialog->find().mode());
                modal = dialog->isModal();
                dialog->btnCancel()->click();
            }
        });
        a->trigger();
        // seenMode starts at -1, which is no valid mode here, so the comparison also fails when no
        // dialog appeared.
        QCOMPARE(seenMode, mode);
        QVERIFY(modal);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void filterMatches_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int project = int(FindGrid::Mode::ProjectTree);
        const int templ = int(FindGrid::Mode::TemplateTree);
        QTest::newRow("every node, node order") << project << "土方" << "3 4 6 5";
        // The four nodes containing 土方 have sid 1, 2, 0 and 2. In template mode only sid 1 counts
        // as a document, which leaves node 3.
        QTest::newRow("template documents only") << templ << "土方" << "3";
        // An empty text selects nothing, although a plain substring test would find it in every
        // name.
        QTest::newRow("empty text") << project << "" << "";
        // Finding is case-sensitive, unlike the search history, where "Abc" and "aBC" count as the
        // same text.
        QTest::newRow("case counts") << project << "abc" << "";
        QTest::newRow("same case") << project << "Abc" << "5";
        // Read as a wildcard this would select all six nodes; taken literally it occurs only in
        // the name of node 5. The same goes for the underscore below.
        QTest::newRow("percent is data") << project << "%" << "5";
        QTest::newRow("underscore is data") << project << "_" << "5";
        QTest::newRow("quotes are data") << project << "'\"" << "5";
        QTest::newRow("nothing") << project << "主体" << "";
    }
    void filterMatches()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        NodeTree tree;
        buildTree(tree);
        const FindGrid find(tree, FindGrid::Mode(mode));
        QCOMPARE(ids(find.filter(text)), expected);
    }

    // The match is by bytes of the system's code page: the last byte of 啊 and
    // the first of the next 啊 together are the bytes of “.
    void matchIsByBytes()
    {
        // In GBK 啊 is B0 A1 and “ is A1 B0. Two 啊 give B0 A1 B0 A1, which holds A1 B0 from the
        // second byte on; a single 啊 does not. The result depends on a Chinese system code page.
        QVERIFY(FindGrid::matches(QStringLiteral("啊啊"), QStringLiteral("“")));
        QVERIFY(!FindGrid::matches(QStringLiteral("啊"), QStringLiteral("“")));
        QVERIFY(FindGrid::matches(QStringLiteral("土方开挖"), QStringLiteral("方开")));
        QVERIFY(!FindGrid::matches(QStringLiteral("土方"), QString()));
    }

    void stepsThroughEveryMatch()
    {
        NodeTree tree;
        buildTree(tree);
        FindGrid find(tree, FindGrid::Mode::ProjectTree);
        QStringList seen;
        TreeNode *n = nullptr;
        // Each call continues behind the previous match. The call that finds no more ends the loop
        // and sets n to null, which is checked after it.
        while (find.findNext(QStringLiteral("土方"), &n) == FindGrid::Step::Found)
            seen << n->id;
        QCOMPARE(seen, (QStringList {"3", "4", "6", "5"}));
        QVERIFY(!n);
        // The cursor has passed all six nodes of the tree, not just the four that matched.
        QCOMPARE(find.cursor(), 6);
        // Further presses repeat the end until the text changes.
        QCOMPARE(find.findNext(QStringLiteral("土方"), &n), FindGrid::Step::Finished);
        // 工程 is in the tree, but findNext() does not notice that the text differs and goes on from
        // the end. Whoever changes the text has to call restart(), after which the same search
        // succeeds.
        QCOMPARE(find.findNext(QStringLiteral("工程"), &n), FindGrid::Step::Finished);
        find.restart();
        QCOMPARE(find.findNext(QStringLiteral("工程"), &n), FindGrid::Step::Found);
        QCOMPARE(n->id, QStringLiteral("1"));
        QCOMPARE(FindGrid::message(FindGrid::Step::Finished), QStringLiteral("查找完毕!"));

        FindGrid fresh(tree, FindGrid::Mode::TemplateTree);
        // A search that has found nothing since its start gives NotFound and leaves the cursor at
        // 0; Finished is kept for running out after earlier matches.
        QCOMPARE(fresh.findNext(QStringLiteral("地基"), &n), FindGrid::Step::NotFound); // a folder
        QCOMPARE(fresh.cursor(), 0);
        QCOMPARE(FindGrid::message(FindGrid::Step::NotFound), QStringLiteral("没有找到您要查询的表格?"));
        QCOMPARE(fresh.nodeById(QStringLiteral("6"))->name, QStringLiteral("土方"));
        QVERIFY(!fresh.nodeById(QStringLiteral("99")));
    }

    void historyAndFooter()
    {
        // remember() returns whether it added the text. Duplicates are judged without regard to
        // case, the first spelling stays, and an empty text is refused.
        QStringList history;
        QVERIFY(FindGrid::remember(history, QStringLiteral("Abc")));
        QVERIFY(!FindGrid::remember(history, QStringLiteral("aBC")));
        QVERIFY(FindGrid::remember(history, QStringLiteral("土方")));
        QVERIFY(!FindGrid::remember(history, QStringLiteral("土方")));
        QVERIFY(!FindGrid::remember(history, QString()));
        QCOMPARE(history, (QStringList {"Abc", "土方"}));
        QCOMPARE(FindGrid::footer(0), QStringLiteral("共找到：张表格"));
        QCOMPARE(FindGrid::footer(12), QStringLiteral("共找到：12张表格"));
    }
};

QTEST_MAIN(TestFindGrid)
#include "tst_findgrid.moc"

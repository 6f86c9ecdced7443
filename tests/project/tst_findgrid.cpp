// 查找表格: the rules of finding and filtering on a tree, and the dialog on a
// project window.
#include "TestGuard.h"

#include "project/FindGrid.h"
#include "project/NodeTree.h"

#include <QTest>

using namespace cf;

namespace {

// Node order differs from display order: 5 is made after 4 but shown before it.
//   1 工程 (-1) ─ 2 地基 (0) ─ 3 土方开挖 (1) ─ 4 土方开挖记录 (2)
//              │            └ 6 土方 (0, a folder)
//              └ 5 Abc%_'"土方 (2), placed under 1 before 2
void buildTree(NodeTree &tree)
{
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
    node("6", "2", "0", QStringLiteral("土方"));
    node("5", "1", "2", QStringLiteral("Abc%_'\"土方"));
    tree.finish();
}

QString ids(const std::vector<TreeNode *> &nodes)
{
    QStringList out;
    for (const TreeNode *n : nodes)
        out << n->id;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestFindGrid : public QObject
{
    Q_OBJECT

private slots:
    void filterMatches_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int project = int(FindGrid::Mode::ProjectTree);
        const int templ = int(FindGrid::Mode::TemplateTree);
        QTest::newRow("every node, node order") << project << "土方" << "3 4 6 5";
        QTest::newRow("template documents only") << templ << "土方" << "3";
        QTest::newRow("empty text") << project << "" << "";
        QTest::newRow("case counts") << project << "abc" << "";
        QTest::newRow("same case") << project << "Abc" << "5";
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
        while (find.findNext(QStringLiteral("土方"), &n) == FindGrid::Step::Found)
            seen << n->id;
        QCOMPARE(seen, (QStringList {"3", "4", "6", "5"}));
        QVERIFY(!n);
        QCOMPARE(find.cursor(), 6);
        // Further presses repeat the end until the text changes.
        QCOMPARE(find.findNext(QStringLiteral("土方"), &n), FindGrid::Step::Finished);
        QCOMPARE(find.findNext(QStringLiteral("工程"), &n), FindGrid::Step::Finished);
        find.restart();
        QCOMPARE(find.findNext(QStringLiteral("工程"), &n), FindGrid::Step::Found);
        QCOMPARE(n->id, QStringLiteral("1"));
        QCOMPARE(FindGrid::message(FindGrid::Step::Finished), QStringLiteral("查找完毕!"));

        FindGrid fresh(tree, FindGrid::Mode::TemplateTree);
        QCOMPARE(fresh.findNext(QStringLiteral("地基"), &n), FindGrid::Step::NotFound); // a folder
        QCOMPARE(fresh.cursor(), 0);
        QCOMPARE(FindGrid::message(FindGrid::Step::NotFound), QStringLiteral("没有找到您要查询的表格?"));
        QCOMPARE(fresh.nodeById(QStringLiteral("6"))->name, QStringLiteral("土方"));
        QVERIFY(!fresh.nodeById(QStringLiteral("99")));
    }

    void historyAndFooter()
    {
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

/*
 * Builds node trees from flat rows of ID and parent ID, then checks their order, lookup, removal
 * and the Qt item model laid over them. Most tests take their cases from a matching _data
 * function, make rows with cells, and compare the tree as text through walk or link by link
 * through checkLinks. A tree is filled by build in one go, or by add for each row followed by
 * finish; append then adds single nodes to the loaded tree. Direct changes to a model's tree sit
 * between beginLoad and endLoad, while later edits go through the model's own methods.
 */
#include "project/NodeTree.h"
#include "project/Resources.h"
#include "project/TreeModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace cf;

namespace {
// Makes one input row. The default sid "0" gives a plain folder, and the name is derived from the
// ID, so "5" is called "n5".
TreeNode cells(const QString &id, const QString &pid, const QString &sid = QStringLiteral("0"), const QString &tid = {})
{
    TreeNode n;
    n.id = id;
    n.pid = pid;
    n.sid = sid;
    n.tid = tid;
    n.name = QStringLiteral("n") + id;
    return n;
}

// Every node sits at its row among its parent's children, one level below it,
// and is found by its ID; node order holds exactly the nodes of the walk.
void checkLinks(const NodeTree &tree)
{
    // A failed check in this helper returns from the helper alone: the test is marked as failed,
    // but its caller carries on with the next line.
    const std::vector<TreeNode *> nodes = tree.nodeOrder();
    QCOMPARE(nodes.size(), tree.size());
    QCOMPARE(tree.displayOrder().size(), nodes.size());
    for (const TreeNode *n : nodes) {
        // A node without a parent has its siblings in the top-level list, so the row check covers
        // roots as well.
        const std::vector<TreeNode *> &siblings = n->parent ? n->parent->children : tree.topLevel();
        // The cast turns a negative row into a huge number, so this one comparison catches both
        // ends of the range before the row is used as an index.
        QVERIFY(size_t(n->row) < siblings.size());
        QCOMPARE(siblings[size_t(n->row)], n);
        QCOMPARE(n->level, n->parent ? n->parent->level + 1 : 0);
        QCOMPARE(tree.find(n->id), n);
    }
}

// Writes each node as depth:id, separated by spaces. "0:1 1:2 2:4" is root 1, its child 2 and
// grandchild 4, so a single string comparison covers both order and nesting.
QString walk(const NodeTree &tree, const std::vector<TreeNode *> &nodes)
{
    QStringList out;
    for (const TreeNode *n : nodes)
        out << QStringLiteral("%1:%2").arg(tree.depth(n)).arg(n->id);
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestNodeTree : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<QList<QStringList>>("rows"); // {id, pid}
        QTest::addColumn<QString>("display");
        // The order in which nodes joined the tree, which differs from display order. In "parent
        // later", 5 is read second but waits for 9, so it joins last: 1 2 9 5. An orphan joins
        // after all the rows that found their parent.
        QTest::addColumn<QString>("nodeOrder");
        // Node 4 is read last but belongs under 2. It is therefore displayed before 3, while node
        // order keeps it at the end.
        QTest::newRow("parents first") << QList<QStringList>{{"1", "0"}, {"2", "1"}, {"3", "1"}, {"4", "2"}}
                                       << "0:1 1:2 2:4 1:3" << "1 2 3 4";
        // A child read before its parent waits for it and then keeps its place among siblings.
        QTest::newRow("parent later") << QList<QStringList>{{"1", "0"}, {"5", "9"}, {"2", "1"}, {"9", "1"}}
                                      << "0:1 1:2 1:9 2:5" << "1 2 9 5";
        // A row whose parent never comes is shown at the top level rather than hidden.
        QTest::newRow("orphan") << QList<QStringList>{{"1", "0"}, {"7", "42"}, {"2", "1"}}
                                << "0:1 1:2 0:7" << "1 2 7";
        // No rows must give an empty tree whose two orders are empty as well.
        QTest::newRow("empty") << QList<QStringList>{} << "" << "";
    }
    void build()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, display);
        QFETCH(QString, nodeOrder);
        std::vector<TreeNode> input;
        for (const QStringList &r : rows)
            input.push_back(cells(r[0], r[1]));
        NodeTree tree;
        tree.build(input);
        QCOMPARE(walk(tree, tree.displayOrder()), display);
        QStringList order;
        for (const TreeNode *n : tree.nodeOrder())
            order << n->id;
        QCOMPARE(order.join(QLatin1Char(' ')), nodeOrder);
        for (const TreeNode *n : tree.nodeOrder())
            QCOMPARE(tree.find(n->id), n);
    }

    // 100,000 nested folders: loading, display order and depths stay linear
    // and need no deep stack, whichever way the rows come.
    void deepChain_data()
    {
        QTest::addColumn<bool>("childrenFirst");
        QTest::newRow("parents first") << false;
        QTest::newRow("children first") << true;
    }
    void deepChain()
    {
        QFETCH(bool, childrenFirst);
        constexpr int Depth = 100000;
        NodeTree tree;
        for (int k = 0; k < Depth; ++k) {
            // Node i has parent i - 1, and node 1 has parent 0, the top. Children first, k = 0
            // gives node 100000 and the last step gives node 1, so every node but that one arrives
            // before its parent.
            const int i = childrenFirst ? Depth - k : k + 1;
            tree.add(cells(QString::number(i), QString::number(i - 1)));
        }
        // Must follow the last add. After it the chain has to hang from a single top node, even
        // when that node came last.
        tree.finish();
        QCOMPARE(tree.topLevel().size(), size_t(1));
        const std::vector<TreeNode *> display = tree.displayOrder();
        QCOMPARE(display.size(), size_t(Depth));
        // In a pure chain, display position and depth are the same number: position 0 is node 1 at
        // depth 0, position 99999 is node 100000 at depth 99999.
        for (int i = 0; i < Depth; ++i) {
            if (display[size_t(i)]->id != QString::number(i + 1) || tree.depth(display[size_t(i)]) != i)
                QFAIL(qPrintable(QStringLiteral("node %1 is out of place").arg(i)));
        }
        // A null parent puts the node at the top level, after the whole chain. Its index is
        // therefore 100000, and the deepest node keeps 99999.
        TreeNode *after = tree.append(nullptr, cells(QStringLiteral("x"), QStringLiteral("0")));
        QCOMPARE(tree.nodeIndex(after), qint64(Depth));
        QCOMPARE(tree.nodeIndex(display.back()), qint64(Depth - 1));
    }

    // The order the user chose comes back on load; nodes without a place keep
    // their load order after the placed ones, and a node appended since goes last.
    void siblingOrder_data()
    {
        // Each position ranks a node among its own siblings and is not a place in the whole tree.
        QTest::addColumn<QList<QList<qint64>>>("positions"); // {id, position}
        QTest::addColumn<QString>("display");
        // The base tree has 2, 3 and 4 under 1, and 5 and 6 under 4. With no positions, the load
        // order stands.
        QTest::newRow("none") << QList<QList<qint64>>{} << "0:1 1:2 1:3 1:4 2:5 2:6";
        // Node 4 moves to the front and takes 5 and 6 with it. Those two have no position, so they
        // keep their load order.
        QTest::newRow("reversed") << QList<QList<qint64>>{{4, 0}, {3, 1}, {2, 2}} << "0:1 1:4 2:5 2:6 1:3 1:2";
        QTest::newRow("some placed") << QList<QList<qint64>>{{4, 0}} << "0:1 1:4 2:5 2:6 1:2 1:3";
        // Swaps 5 and 6 inside node 4 while its own level, which has no positions, stays as
        // loaded.
        QTest::newRow("inner level") << QList<QList<qint64>>{{6, 0}, {5, 1}} << "0:1 1:2 1:3 1:4 2:6 2:5";
        // Rows of nodes that are gone change nothing.
        QTest::newRow("stale") << QList<QList<qint64>>{{99, 0}, {3, 1}} << "0:1 1:3 1:2 1:4 2:5 2:6";
    }
    void siblingOrder()
    {
        QFETCH(QList<QList<qint64>>, positions);
        QFETCH(QString, display);
        NodeTree tree;
        tree.build(std::vector<TreeNode>{cells("1", "0"), cells("2", "1"), cells("3", "1"), cells("4", "1"),
                                         cells("5", "4"), cells("6", "4")});
        QHash<qint64, qint64> byId;
        for (const QList<qint64> &p : positions)
            byId.insert(p[0], p[1]);
        // Runs on the finished tree. The link check afterwards matters because reordering children
        // must also renumber their rows.
        tree.applySiblingOrder(byId);
        QCOMPARE(walk(tree, tree.displayOrder()), display);
        checkLinks(tree);
        // Node 7 has no position and becomes the last child of 1. As 1 is the only root, that is
        // also the end of the display order.
        TreeNode *added = tree.append(tree.find(QStringLiteral("1")), cells("7", "1"));
        QCOMPARE(tree.displayOrder().back(), added);
    }

    void nodeIndexIsDisplayPosition()
    {
        NodeTree tree;
        // The rows are already in display order, so nodes 1 to 7 have the indexes 0 to 6.
        tree.build(std::vector<TreeNode>{cells("1", "0"), cells("2", "1"), cells("3", "2"), cells("4", "2"),
                                         cells("5", "1"), cells("6", "5"), cells("7", "0")});
        const std::vector<TreeNode *> display = tree.displayOrder();
        for (size_t i = 0; i < display.size(); ++i)
            QCOMPARE(tree.nodeIndex(display[i]), qint64(i));
        // A node appended later lands after its parent's last descendant.
        TreeNode *added = tree.append(tree.find(QStringLiteral("2")), cells("8", "2"));
        // Node 2 is at 1, with its children 3 and 4 at 2 and 3, so the new child 8 lands at 4 and
        // pushes 5 down. In node order it still comes last.
        QCOMPARE(tree.nodeIndex(added), qint64(4));
        QCOMPARE(tree.nodeOrder().back(), added);
    }

    void removeTakesTheSubtree()
    {
        NodeTree tree;
        tree.build(std::vector<TreeNode>{cells("1", "0"), cells("2", "1"), cells("3", "2"), cells("4", "1"), cells("5", "1")});
        const std::vector<QString> ids = tree.remove(tree.find(QStringLiteral("2")));
        // The removed IDs are returned with the branch's own node first, then its descendants.
        QCOMPARE(ids, (std::vector<QString>{QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(walk(tree, tree.displayOrder()), QStringLiteral("0:1 1:4 1:5"));
        QCOMPARE(tree.find(QStringLiteral("3")), nullptr);
        // Node 5 was the third child, at row 2. With 2 gone it moves up to row 1, behind 4.
        QCOMPARE(tree.find(QStringLiteral("5"))->row, 1);
        QCOMPARE(tree.size(), size_t(3));
    }

    // IDs of every spelling find their own node: small and far-off numbers,
    // a far-off one that the growing index later covers, text, and numbers
    // written with a leading zero (another ID than the plain number).
    void findsEveryKindOfId()
    {
        std::vector<TreeNode> rows {cells("1", "0"), cells("50000", "1"), cells("007", "1"), cells("x7", "1"),
                                    cells("7", "1"), cells("-3", "1"), cells("1000000000000", "1"),
                                    cells("99999999999999999999", "1"), cells("8", "007")};
        // Adds 19,990 more numeric IDs, so the lookup has to grow after the odd ones above are
        // already in it.
        for (int i = 10; i < 20000; ++i)
            rows.push_back(cells(QString::number(i), QStringLiteral("50000")));
        NodeTree tree;
        tree.build(rows);
        checkLinks(tree);
        QVERIFY(tree.find(QStringLiteral("007")) != tree.find(QStringLiteral("7")));
        // Parent IDs are matched by their exact text: 8 names "007" and must not end up under 7.
        QCOMPARE(tree.find(QStringLiteral("8"))->parent, tree.find(QStringLiteral("007")));
        QCOMPARE(tree.find(QStringLiteral("19999"))->parent, tree.find(QStringLiteral("50000")));
        // Near misses that a lookup by numeric value could confuse with real nodes: "07", "+7" and
        // " 7" all read as 7. "2" is a gap among small IDs, and "50001" and "1000000000001" sit
        // right next to IDs that exist.
        for (const char *absent : {"07", "2", "50001", "+7", " 7", "-0", "1000000000001", ""})
            QCOMPARE(tree.find(QString::fromLatin1(absent)), nullptr);
    }

    // Branches removed one after another, nodes made in their place, then the
    // whole tree: links, IDs and node order stay right throughout.
    void removalAndTearDown()
    {
        std::vector<TreeNode> rows {cells("1", "0", "-1")};
        int id = 1;
        // Each folder takes one ID and its 30 documents the next 30. Folder f is therefore 2 + f *
        // 31: 2, 33, 64 and so on, and the tree holds 621 nodes.
        for (int f = 0; f < 20; ++f) {
            const QString folder = QString::number(++id);
            rows.push_back(cells(folder, "1"));
            for (int d = 0; d < 30; ++d)
                rows.push_back(cells(QString::number(++id), folder, "2"));
        }
        NodeTree tree;
        tree.build(rows);
        QStringList gone;
        // Removes every second folder, so the gaps lie between branches that stay and the
        // remaining siblings have to be renumbered each time.
        for (int f = 0; f < 20; f += 2) {
            const QString folder = QString::number(2 + f * 31);
            const std::vector<QString> ids = tree.remove(tree.find(folder));
            QCOMPARE(ids.size(), size_t(31));
            QCOMPARE(ids.front(), folder);
            for (const QString &i : ids)
                gone << i;
        }
        checkLinks(tree);
        // The root and the ten folders left, each with its 30 documents: 311 nodes.
        QCOMPARE(tree.size(), size_t(1 + 10 * 31));
        for (const QString &i : gone)
            QCOMPARE(tree.find(i), nullptr);
        // IDs go on from 621, so the new folder is 622 and its documents run from 623 to 662. None
        // of them reuses a removed ID.
        TreeNode *folder = tree.append(tree.first(), cells(QString::number(++id), "1"));
        for (int d = 0; d < 40; ++d)
            tree.append(folder, cells(QString::number(++id), folder->id, "2"));
        checkLinks(tree);
        QCOMPARE(tree.nodeOrder().back()->id, QString::number(id));
        QCOMPARE(tree.first()->children.back(), folder);
        QCOMPARE(folder->children.size(), size_t(40));

        // Removing the root takes everything: the 311 nodes left, the new folder and its 40
        // documents, 352 in all.
        QCOMPARE(tree.remove(tree.first()).size(), size_t(1 + 10 * 31 + 1 + 40));
        QVERIFY(tree.isEmpty());
        QVERIFY(tree.topLevel().empty());
        QCOMPARE(tree.find(QStringLiteral("1")), nullptr);
        // The same IDs are loaded again into the emptied tree, so leftovers in the lookup from the
        // first round would show up here.
        tree.build(rows);
        checkLinks(tree);
        tree.clear();
        QVERIFY(tree.isEmpty());
        QCOMPARE(tree.find(QStringLiteral("2")), nullptr);
    }

    void images_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("tid");
        // Sets the expanded flag and adds a child together, so the cases do not cover one without
        // the other.
        QTest::addColumn<bool>("expandedWithChildren");
        QTest::addColumn<int>("image");
        // The picture follows from the kind of tree, the sid and, for some records, the tid. Sid
        // "1" gives 5 in the project tree but 3 in the template tree.
        QTest::newRow("root") << int(TreeModel::ProjectTree) << "-1" << "" << false << 0;
        QTest::newRow("folder") << int(TreeModel::ProjectTree) << "0" << "" << false << 1;
        QTest::newRow("open folder") << int(TreeModel::ProjectTree) << "0" << "-1" << true << 2;
        QTest::newRow("group") << int(TreeModel::ProjectTree) << "1" << "T1" << false << 5;
        QTest::newRow("document") << int(TreeModel::ProjectTree) << "2" << "T1" << false << 4;
        // With sid "2", the tids -2, -3 and -4 select the pictures 6, 7 and 8; the ordinary tid
        // above gives 4.
        QTest::newRow("division record") << int(TreeModel::ProjectTree) << "2" << "-2" << false << 6;
        QTest::newRow("sub-division record") << int(TreeModel::ProjectTree) << "2" << "-3" << false << 7;
        QTest::newRow("sub-item record") << int(TreeModel::ProjectTree) << "2" << "-4" << false << 8;
        // A sid the tree does not know gives -1, no picture, and the test then skips the icon
        // checks.
        QTest::newRow("unknown kind") << int(TreeModel::ProjectTree) << "5" << "" << false << -1;
        QTest::newRow("template folder") << int(TreeModel::TemplateTree) << "0" << "" << false << 1;
        QTest::newRow("template open folder") << int(TreeModel::TemplateTree) << "0" << "" << true << 2;
        QTest::newRow("template") << int(TreeModel::TemplateTree) << "1" << "" << false << 3;
        QTest::newRow("template kind 2") << int(TreeModel::TemplateTree) << "2" << "" << false << -1;
    }
    void images()
    {
        QFETCH(int, kind);
        QFETCH(QString, sid);
        QFETCH(QString, tid);
        QFETCH(bool, expandedWithChildren);
        QFETCH(int, image);
        NodeTree tree;
        TreeNode *n = tree.append(nullptr, cells("1", "0", sid, tid));
        if (expandedWithChildren) {
            n->expanded = true;
            tree.append(n, cells("2", "1"));
        }
        QCOMPARE(int(TreeModel::imageFor(TreeModel::Kind(kind), *n)), image);
        if (image >= 0) {
            initResources();
            QVERIFY(!nodeIcon(NodeImage(image)).pixmap(16, 16).isNull());
            // What a view of the model shows: the same picture.
            TreeModel model {TreeModel::Kind(kind)};
            model.beginLoad();
            TreeNode *shown = model.tree().append(nullptr, cells("1", "0", sid, tid));
            if (expandedWithChildren) {
                shown->expanded = true;
                model.tree().append(shown, cells("2", "1"));
            }
            model.endLoad();
            const QIcon icon = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
            // QIcon has no equality operator, so the cache keys are compared. They match when both
            // are copies of one icon, which means nodeIcon must not build a new icon on each call.
            QCOMPARE(icon.cacheKey(), nodeIcon(NodeImage(image)).cacheKey());
        }
    }

    // Both trees hint a name the narrow pane cuts off.
    void namesAsHints_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("project tree") << int(TreeModel::ProjectTree);
        QTest::newRow("template tree") << int(TreeModel::TemplateTree);
    }
    void namesAsHints()
    {
        QFETCH(int, kind);
        TreeModel model{TreeModel::Kind(kind)};
        model.beginLoad();
        TreeNode long_ = cells("1", "0");
        long_.name = QStringLiteral("地基与基础分部工程土方开挖检验批质量验收记录（一）");
        model.tree().build(std::vector<TreeNode>{long_});
        model.endLoad();
        // The hint is the full name. No view or column width is involved, so the model gives it
        // whether or not the name is cut off.
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), long_.name);
    }

    void modelStaysConsistent()
    {
        TreeModel model(TreeModel::ProjectTree);
        // Attached before the first load, the tester follows the model's signals through every
        // later step and turns an inconsistency into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.beginLoad();
        model.tree().build(std::vector<TreeNode>{cells("1", "0", "-1"), cells("2", "1"), cells("3", "2", "2")});
        model.endLoad();
        QCOMPARE(model.rowCount(), 1);
        // Taken after endLoad and used to the end of the test. The edits below touch its children
        // alone, so the root stays at row 0 and the index remains good.
        const QModelIndex root = model.index(0, 0);
        QCOMPARE(model.data(root, TreeModel::SidRole).toString(), QStringLiteral("-1"));
        // Goes through the model rather than its tree, so that attached views are told of the new
        // row. Node 4 lands at row 1, behind 2.
        TreeNode *added = model.appendNode(model.tree().find(QStringLiteral("1")), cells("4", "1", "2"));
        QCOMPARE(model.rowCount(root), 2);
        QCOMPARE(model.indexOf(added).row(), 1);
        model.renameNode(added, QStringLiteral("新名称"));
        QCOMPARE(model.data(model.indexOf(added), Qt::DisplayRole).toString(), QStringLiteral("新名称"));
        // Takes node 3 along with its parent 2. The pointer to node 4 stays usable, and its row
        // drops from 1 to 0.
        model.removeNode(model.tree().find(QStringLiteral("2")));
        QCOMPARE(model.rowCount(root), 1);
        QCOMPARE(model.indexOf(added).row(), 0);
        QCOMPARE(model.parent(model.indexOf(added)), root);
    }
};

QTEST_MAIN(TestNodeTree)
#include "tst_nodetree.moc"

#include "project/NodeTree.h"
#include "project/Resources.h"
#include "project/TreeModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace cf;

namespace {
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
        QTest::addColumn<QString>("nodeOrder");
        QTest::newRow("parents first") << QList<QStringList>{{"1", "0"}, {"2", "1"}, {"3", "1"}, {"4", "2"}}
                                       << "0:1 1:2 2:4 1:3" << "1 2 3 4";
        // A child read before its parent waits for it and then keeps its place among siblings.
        QTest::newRow("parent later") << QList<QStringList>{{"1", "0"}, {"5", "9"}, {"2", "1"}, {"9", "1"}}
                                      << "0:1 1:2 1:9 2:5" << "1 2 9 5";
        // A row whose parent never comes is shown at the top level rather than hidden.
        QTest::newRow("orphan") << QList<QStringList>{{"1", "0"}, {"7", "42"}, {"2", "1"}}
                                << "0:1 1:2 0:7" << "1 2 7";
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
            const int i = childrenFirst ? Depth - k : k + 1;
            tree.add(cells(QString::number(i), QString::number(i - 1)));
        }
        tree.finish();
        QCOMPARE(tree.topLevel().size(), size_t(1));
        const std::vector<TreeNode *> display = tree.displayOrder();
        QCOMPARE(display.size(), size_t(Depth));
        for (int i = 0; i < Depth; ++i) {
            if (display[size_t(i)]->id != QString::number(i + 1) || tree.depth(display[size_t(i)]) != i)
                QFAIL(qPrintable(QStringLiteral("node %1 is out of place").arg(i)));
        }
        TreeNode *after = tree.append(nullptr, cells(QStringLiteral("x"), QStringLiteral("0")));
        QCOMPARE(tree.nodeIndex(after), qint64(Depth));
        QCOMPARE(tree.nodeIndex(display.back()), qint64(Depth - 1));
    }

    void nodeIndexIsDisplayPosition()
    {
        NodeTree tree;
        tree.build(std::vector<TreeNode>{cells("1", "0"), cells("2", "1"), cells("3", "2"), cells("4", "2"),
                                         cells("5", "1"), cells("6", "5"), cells("7", "0")});
        const std::vector<TreeNode *> display = tree.displayOrder();
        for (size_t i = 0; i < display.size(); ++i)
            QCOMPARE(tree.nodeIndex(display[i]), qint64(i));
        // A node appended later lands after its parent's last descendant.
        TreeNode *added = tree.append(tree.find(QStringLiteral("2")), cells("8", "2"));
        QCOMPARE(tree.nodeIndex(added), qint64(4));
        QCOMPARE(tree.nodeOrder().back(), added);
    }

    void removeTakesTheSubtree()
    {
        NodeTree tree;
        tree.build(std::vector<TreeNode>{cells("1", "0"), cells("2", "1"), cells("3", "2"), cells("4", "1"), cells("5", "1")});
        const std::vector<QString> ids = tree.remove(tree.find(QStringLiteral("2")));
        QCOMPARE(ids, (std::vector<QString>{QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(walk(tree, tree.displayOrder()), QStringLiteral("0:1 1:4 1:5"));
        QCOMPARE(tree.find(QStringLiteral("3")), nullptr);
        QCOMPARE(tree.find(QStringLiteral("5"))->row, 1);
        QCOMPARE(tree.size(), size_t(3));
    }

    void images_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("tid");
        QTest::addColumn<bool>("expandedWithChildren");
        QTest::addColumn<int>("image");
        QTest::newRow("root") << int(TreeModel::ProjectTree) << "-1" << "" << false << 0;
        QTest::newRow("folder") << int(TreeModel::ProjectTree) << "0" << "" << false << 1;
        QTest::newRow("open folder") << int(TreeModel::ProjectTree) << "0" << "-1" << true << 2;
        QTest::newRow("group") << int(TreeModel::ProjectTree) << "1" << "T1" << false << 5;
        QTest::newRow("document") << int(TreeModel::ProjectTree) << "2" << "T1" << false << 4;
        QTest::newRow("division record") << int(TreeModel::ProjectTree) << "2" << "-2" << false << 6;
        QTest::newRow("sub-division record") << int(TreeModel::ProjectTree) << "2" << "-3" << false << 7;
        QTest::newRow("sub-item record") << int(TreeModel::ProjectTree) << "2" << "-4" << false << 8;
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
        QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), long_.name);
    }

    void modelStaysConsistent()
    {
        TreeModel model(TreeModel::ProjectTree);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.beginLoad();
        model.tree().build(std::vector<TreeNode>{cells("1", "0", "-1"), cells("2", "1"), cells("3", "2", "2")});
        model.endLoad();
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex root = model.index(0, 0);
        QCOMPARE(model.data(root, TreeModel::SidRole).toString(), QStringLiteral("-1"));
        TreeNode *added = model.appendNode(model.tree().find(QStringLiteral("1")), cells("4", "1", "2"));
        QCOMPARE(model.rowCount(root), 2);
        QCOMPARE(model.indexOf(added).row(), 1);
        model.renameNode(added, QStringLiteral("新名称"));
        QCOMPARE(model.data(model.indexOf(added), Qt::DisplayRole).toString(), QStringLiteral("新名称"));
        model.removeNode(model.tree().find(QStringLiteral("2")));
        QCOMPARE(model.rowCount(root), 1);
        QCOMPARE(model.indexOf(added).row(), 0);
        QCOMPARE(model.parent(model.indexOf(added)), root);
    }
};

QTEST_MAIN(TestNodeTree)
#include "tst_nodetree.moc"

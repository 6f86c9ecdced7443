// The codes and counts of the statistics run from a project tree: code lists
// without regard to case and blanks, the number of steps, and what each
// record's rows count.
#include "project/NodeTree.h"
#include "records/StatisticsRun.h"

#include <QTest>

using namespace cf;

namespace {
// "sid:code:name" per node, all beneath one root; a group's documents follow it
// as "2:..." entries and go beneath the last group.
void build(NodeTree &tree, const QStringList &nodes)
{
    TreeNode root;
    root.id = QStringLiteral("1");
    root.sid = QStringLiteral("-1");
    TreeNode *r = tree.append(nullptr, root);
    TreeNode *group = r;
    int id = 1;
    for (const QString &entry : nodes) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        TreeNode cells;
        cells.id = QString::number(++id);
        cells.sid = parts[0];
        cells.code = parts[1];
        cells.name = parts.value(2);
        TreeNode *n = tree.append(cells.sid == QLatin1String("2") ? group : r, cells);
        if (cells.sid == QLatin1String("1"))
            group = n;
    }
}
} // namespace

class TestStatisticsCounts : public QObject
{
    Q_OBJECT

private slots:
    void codeLists_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("subItems");
        QTest::addColumn<QStringList>("subDivisions");
        QTest::addColumn<QStringList>("divisions");
        QTest::addColumn<int>("steps");
        QTest::newRow("none") << QStringList {QStringLiteral("0::目录"), QStringLiteral("2:010101:散件")} << QStringList()
                              << QStringList() << QStringList() << 0;
        QTest::newRow("blank codes") << QStringList {QStringLiteral("1::组"), QStringLiteral("1:  :组")} << QStringList()
                                     << QStringList() << QStringList() << 0;
        // Two codes that share two characters, not four: 5 records in 7 steps.
        QTest::newRow("third character") << QStringList {QStringLiteral("1:010201:乙"), QStringLiteral("1:010101:甲")}
                                         << QStringList {QStringLiteral("010101"), QStringLiteral("010201")}
                                         << QStringList {QStringLiteral("0101"), QStringLiteral("0102")}
                                         << QStringList {QStringLiteral("01")} << 7;
        QTest::newRow("case and blanks") << QStringList {QStringLiteral("1:0a01:甲"), QStringLiteral("1: 0A01 :乙"), QStringLiteral("1:0b02:丙")}
                                         << QStringList {QStringLiteral("0a01"), QStringLiteral("0b02")}
                                         << QStringList {QStringLiteral("0a01"), QStringLiteral("0b02")}
                                         << QStringList {QStringLiteral("0a"), QStringLiteral("0b")} << 2 + 4 + 4;
        QTest::newRow("2 3 5") << QStringList {QStringLiteral("1:010101"), QStringLiteral("1:010102"), QStringLiteral("1:010201"),
                                               QStringLiteral("1:020101"), QStringLiteral("1:020102")}
                               << QStringList {QStringLiteral("010101"), QStringLiteral("010102"), QStringLiteral("010201"),
                                               QStringLiteral("020101"), QStringLiteral("020102")}
                               << QStringList {QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0201")}
                               << QStringList {QStringLiteral("01"), QStringLiteral("02")} << 23;
    }
    void codeLists()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, subItems);
        QFETCH(QStringList, subDivisions);
        QFETCH(QStringList, divisions);
        QFETCH(int, steps);
        NodeTree tree;
        build(tree, nodes);
        const StatisticsCounts counts(tree);
        QCOMPARE(counts.subItems(), subItems);
        QCOMPARE(counts.subDivisions(), subDivisions);
        QCOMPARE(counts.divisions(), divisions);
        QCOMPARE(counts.steps(), steps);
    }

    // A group without documents counts 0; a longer code counts in its
    // sub-item's row of the sub-division record but is no row of the sub-item
    // record; documents anywhere count, in node order.
    void counts()
    {
        NodeTree tree;
        build(tree, {QStringLiteral("1:010101:甲组"), QStringLiteral("2:010101:一层"), QStringLiteral("2:01010101:细分"),
                     QStringLiteral("2:010101 :二层"), QStringLiteral("1:010102:空组"), QStringLiteral("0::目录"),
                     QStringLiteral("2:010101:散件")});
        const StatisticsCounts counts(tree);
        QCOMPARE(counts.subItemCount(QStringLiteral("0101")), 2);
        QCOMPARE(counts.documentsBeginningWith(QStringLiteral("010101")), 4);
        QCOMPARE(counts.documentsBeginningWith(QStringLiteral("010102")), 0);
        QStringList names;
        for (const TreeNode *d : counts.documentsOf(QStringLiteral("010101")))
            names << d->name;
        QCOMPARE(names, QStringList({QStringLiteral("一层"), QStringLiteral("二层"), QStringLiteral("散件")}));
        QVERIFY(counts.documentsOf(QStringLiteral("010102")).empty());
    }
};

QTEST_GUILESS_MAIN(TestStatisticsCounts)
#include "tst_statisticscounts.moc"

// 查找表格 on a tree of 20,000 nodes: one filter press and a find that walks
// to the last node, against the floor of the same walk comparing QStrings
// without the code-page bytes. Runs interleaved; prints medians and ratios.
#include "BenchCommon.h"
#include "project/FindGrid.h"
#include "project/NodeTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cf;
using bench::median;

namespace {

constexpr int Nodes = 20000;
constexpr int Rounds = 21;

void buildTree(NodeTree &tree)
{
    const QStringList names {QStringLiteral("土方开挖检验批质量验收记录"), QStringLiteral("钢筋安装检验批质量验收记录"),
                             QStringLiteral("混凝土施工记录"), QStringLiteral("隐蔽工程验收记录"),
                             QStringLiteral("Floor slab")};
    for (int i = 1; i <= Nodes; ++i) {
        TreeNode n;
        n.id = QString::number(i);
        n.pid = i == 1 ? QStringLiteral("0") : QString::number(1 + (i - 2) / 50);
        n.sid = i % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1");
        n.name = names[i % names.size()] + QStringLiteral("（%1）").arg(i);
        tree.add(n);
    }
    tree.finish();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NodeTree tree;
    buildTree(tree);
    const QString text = QStringLiteral("检验批");
    const QString last = QStringLiteral("（%1）").arg(Nodes);
    std::vector<double> filter, floorFilter, findLast, floorFind;
    size_t sink = 0;
    for (int r = 0; r < Rounds; ++r) {
        QElapsedTimer t;
        t.start();
        sink += FindGrid(tree, FindGrid::Mode::ProjectTree).filter(text).size();
        filter.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        size_t n = 0;
        for (const TreeNode *node : tree.nodeOrder())
            n += node->name.contains(text) ? 1 : 0;
        sink += n;
        floorFilter.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        FindGrid find(tree, FindGrid::Mode::ProjectTree);
        TreeNode *found = nullptr;
        find.findNext(last, &found);
        sink += found ? 1 : 0;
        findLast.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        for (const TreeNode *node : tree.nodeOrder())
            if (node->name.contains(last)) {
                ++sink;
                break;
            }
        floorFind.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("nodes %d, rounds %d (sink %zu)\n", Nodes, Rounds, sink);
    std::printf("filter \"检验批\"        %7.2f ms   floor %7.2f ms   ratio %.1f\n", median(filter), median(floorFilter),
                median(filter) / median(floorFilter));
    std::printf("find to the last node  %7.2f ms   floor %7.2f ms   ratio %.1f\n", median(findLast), median(floorFind),
                median(findLast) / median(floorFind));
    return 0;
}

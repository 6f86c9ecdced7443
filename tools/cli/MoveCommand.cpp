// move: a drop in the project tree, or 上移/下移, without the window.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL NODE_ID (TARGET_ID [--position N] | --up | --down)");

int runMove(const QStringList &argsIn)
{
    // Flags and options are taken from a copy first, so that expectArgs sees only the project and
    // the node, plus the target when neither --up nor --down is given.
    QStringList args = argsIn;
    const bool up = takeFlag(args, QStringLiteral("--up"));
    const bool down = takeFlag(args, QStringLiteral("--down"));
    const QString position = takeOption(args, QStringLiteral("--position"));
    if (up && down)
        throw UsageError(QStringLiteral("--up 和 --down 只能选一个"));
    const bool step = up || down;
    if (step && !position.isEmpty())
        throw UsageError(QStringLiteral("--position 只能和 TARGET_ID 一起用"));
    expectArgs(args, step ? 2 : 3, QStringLiteral("move"), Usage);
    // -1 stands for no position given. It can't be typed, because negative numbers are refused
    // below, while 0 is a real position: the first child.
    int row = -1;
    if (!position.isEmpty()) {
        bool ok = false;
        row = position.toInt(&ok);
        if (!ok || row < 0)
            throw UsageError(QStringLiteral("--position 要一个不小于 0 的整数：%1").arg(position));
    }
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *node = findNode(session, args[1]);
    TreeEditing editing(session);
    if (step) {
        if (node->isRoot())
            throw Error(QStringLiteral("系统不允许移动工程名称节点？"));
        // The step is -1 towards the front and 1 towards the end. A false result is reported as
        // the node being at that end already, which is why the message depends on the direction.
        if (!editing.moveAmongSiblings(node, up ? -1 : 1))
            throw Error(up ? QStringLiteral("节点 %1 已经在同级的最前面").arg(node->id)
                           : QStringLiteral("节点 %1 已经在同级的最后面").arg(node->id));
    } else {
        TreeNode *target = findNode(session, args[2]);
        // Walks from the target up to the root, starting at the target itself, so dropping a node
        // on itself is caught along with dropping it on a descendant. The root is above every node
        // and would match each time, so it is exempt and its refusal is left to moveNode.
        for (const TreeNode *t = target; t; t = t->parent)
            if (t == node && !node->isRoot())
                throw Error(QStringLiteral("节点 %1 不能移到它自己或它的下级之下").arg(node->id));
        // A refusal by the kinds' rules has been told through the prompter (standard error).
        if (!editing.moveNode(node, target, row)) {
            // Separates a move that changes nothing from a refusal. For a node at row 2 under 7,
            // both "7" and "7 --position 2" end here with a message. Other refusals have been
            // explained already, so they only return 1.
            if (node->parent == target && (row < 0 || row == node->row))
                throw Error(QStringLiteral("节点 %1 已经在那里").arg(node->id));
            return 1;
        }
    }
    // Read after the move, so the parent ID and row printed are the new ones.
    printLine(QStringLiteral("%1\t%2\t%3").arg(node->id, node->pid).arg(node->row));
    return 0;
}

const Registrar reg({QStringLiteral("move"), Usage,
                     QStringLiteral("移动工程节点（如同在目录树中拖放，或上移、下移）"),
                     QStringLiteral("TARGET_ID：移到这个节点之下，规则与拖放相同（表格只能进文件夹或表格组）；\n"
                                    "--position N：成为 TARGET_ID 的第 N 个下级（从 0 数起），TARGET_ID 可以是原来的上级；\n"
                                    "--up、--down：与上面或下面的同级节点交换位置。\n"
                                    "选定的顺序保存在工程文件中，下次打开仍然如此。输出 ID、PID 和在同级中的位置。"),
                     runMove});

} // namespace
} // namespace cf::cli

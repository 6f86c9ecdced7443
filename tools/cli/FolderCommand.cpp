// folder: "新增下级目录" (or with --beside "新增同级目录") on a node, without the window.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL NODE_ID NAME [--beside]");

int runFolder(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool beside = takeFlag(args, QStringLiteral("--beside"));
    expectArgs(args, 3, QStringLiteral("folder"), Usage);
    const QString name = TreeEditing::trimName(args[2]);
    if (name.isEmpty())
        throw Error(QStringLiteral("文件夹名称不能为空"));
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *focused = findNode(session, args[1]);
    TreeEditing editing(session);
    if (beside) {
        if (!TreeEditing::canAddSiblingFolder(focused))
            throw Error(QStringLiteral("节点 %1 不是文件夹：新增同级目录只能在文件夹上").arg(focused->id));
        printLine(editing.addSiblingFolder(focused, name)->id);
        return 0;
    }
    // A refusal has already been told through the prompter (standard error).
    TreeNode *folder = editing.addChildFolder(focused, name);
    if (!folder)
        return 1;
    printLine(folder->id);
    return 0;
}

const Registrar reg({QStringLiteral("folder"), Usage,
                     QStringLiteral("在节点下新增下级目录（--beside：新增同级目录）"),
                     QStringLiteral("NODE_ID 是工程根节点、文件夹或表格组；--beside 时是文件夹，新文件夹放在它的上级末尾。\n"
                                    "名称去掉首尾空白。输出新文件夹的 ID。"),
                     runFolder});

} // namespace
} // namespace cf::cli

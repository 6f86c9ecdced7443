// folder: "新增下级目录" on a node, without the window.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL NODE_ID NAME");

int runFolder(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("folder"), Usage);
    const QString name = TreeEditing::trimName(args[2]);
    if (name.isEmpty())
        throw Error(QStringLiteral("文件夹名称不能为空"));
    ProjectSession session;
    openProjectWithTree(session, args[0]);
    TreeNode *focused = findNode(session, args[1]);
    // A refusal has already been told through the prompter (standard error).
    TreeNode *folder = TreeEditing(session).addChildFolder(focused, name);
    if (!folder)
        return 1;
    printLine(folder->id);
    return 0;
}

const Registrar reg({QStringLiteral("folder"), Usage,
                     QStringLiteral("在节点下新增下级目录"),
                     QStringLiteral("NODE_ID 是工程根节点、文件夹或表格组；名称去掉首尾空白。输出新文件夹的 ID。"),
                     runFolder});

} // namespace
} // namespace cf::cli

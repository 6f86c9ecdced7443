// find: the nodes of a project or the template documents of a library whose names contain a text.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "data/Database.h"
#include "project/FindGrid.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

const QString UsageFind = QStringLiteral("PROJECT.GZL|LIBRARY.GMB TEXT [--json]");

int runFind(const QStringList &args)
{
    const bool json = takeFlag(QStringLiteral("--json"));
    expectArgs(args, 2, QStringLiteral("find"), UsageFind);
    ProjectSession session;
    const bool library = QFileInfo(args[0]).suffix().compare(QLatin1String("GMB"), Qt::CaseInsensitive) == 0;
    const QString path = library ? libraryPath(args[0]) : args[0];
    if (library) {
        // Its messages name the library and say what is wrong with it.
        session.library().open(path);
        session.loadTemplateTree();
    } else {
        session.open(path, ProjectSession::ReadTree);
    }
    const TreeModel &model = library ? session.templateModel() : session.projectModel();
    const FindGrid find(model.tree(), library ? FindGrid::Mode::TemplateTree : FindGrid::Mode::ProjectTree);
    JsonRows rows({QStringLiteral("id"), QStringLiteral("name")});
    for (const TreeNode *n : find.filter(args[1])) {
        if (json)
            rows.add({jsonId(n->id), n->name});
        else
            printRow({n->id, n->name});
    }
    if (json)
        rows.print();
    return 0;
}

const Registrar regFind({QStringLiteral("find"), UsageFind,
                         QStringLiteral("列出名称包含 TEXT 的节点（如同“查找表格”的过滤）"),
                         QStringLiteral("每行一个节点，按节点顺序，制表符分隔：ID、名称。区分大小写；\n"
                                        "模板库（.GMB）只查模板文档，不查文件夹；LIBRARY.GMB 也可以是模板库文件夹中的名称。\n"
                                        "没有找到时什么都不输出，退出状态为 0。--json：一个 JSON 数组，每个节点一个对象 {id, name}。"),
                         runFind});

} // namespace
} // namespace cf::cli

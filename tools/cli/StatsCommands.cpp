// stats, inspect: the statistics run and the inspection application, as the
// project window runs them, in the hidden office.
#include "Cli.h"
#include "HiddenOffice.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/Settings.h"
#include "base/WorkDir.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/InspectionApplication.h"
#include "records/StatisticsRun.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace cf::cli {

namespace {

const QString UsageStats = QStringLiteral("PROJECT.GZL");
const QString UsageInspect = QStringLiteral("PROJECT.GZL DOC_ID");

int runStats(const QStringList &args)
{
    expectArgs(args, 1, QStringLiteral("stats"), UsageStats);
    ProjectSession session;
    session.open(args[0], ProjectSession::OfficeWithLibrary);
    // Nothing to count: no office, nothing changes.
    if (StatisticsCounts(session.projectModel().tree()).subItems().isEmpty())
        return 0;
    HiddenOffice office;
    ProjectView documentView;
    DocumentCycle cycle(session, &office.host(), documentView);
    ProjectView view;
    StatisticsRun run(session, cycle, view);
    run.setAutoDate(AppSettings::current().AutoDate);
    TreeNode *folder = run.run();
    if (!folder)
        return 0;
    const NodeTree &tree = session.projectModel().tree();
    std::vector<const TreeNode *> stack {folder};
    while (!stack.empty()) {
        const TreeNode *n = stack.back();
        stack.pop_back();
        printRow({QString::number(tree.depth(n)), n->id, n->pid, n->sid, n->tid, n->mbid, n->code, n->name});
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
    return 0;
}

int runInspect(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("inspect"), UsageInspect);
    ProjectSession session;
    session.open(args[0], ProjectSession::OfficeWithLibrary);
    TreeNode *node = findNode(session, args[1]);
    if (!node->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(args[1]));
    HiddenOffice office;
    ProjectView documentView;
    DocumentCycle cycle(session, &office.host(), documentView);
    buildInspectionApplication(session, cycle, node);
    cycle.storeOpenDocument(node->id.toLongLong());
    printRow({node->id, QStringLiteral("stored")});
    return 0;
}

const Registrar regStats({QStringLiteral("stats"), UsageStats,
                          QStringLiteral("一次性统计：生成分部、子分部、分项验收记录"),
                          QStringLiteral("按表格组的分项编码统计，生成新的“分部(子分部)分项统计”文件夹，替换上一次的统计结果；\n"
                                         "上次文件夹中不是统计生成的节点移入新文件夹；名称取自本工程的模板库。\n"
                                         "全部写入或全部不写。输出新文件夹的子树，格式同 tree。没有表格组时什么都不做。"),
                          runStats});
const Registrar regInspect({QStringLiteral("inspect"), UsageInspect,
                            QStringLiteral("生成报验表：把 模板库/报验表.doc 插入文档并填写"),
                            QStringLiteral("DOC_ID 是工程文档；插入报验表并填写六个字段后保存。输出 ID 和 stored。"),
                            runInspect});

} // namespace
} // namespace cf::cli

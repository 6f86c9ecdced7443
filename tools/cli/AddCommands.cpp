// add, quickadd: making documents from a template or as copies, as the project
// window does, in the hidden office.
#include "Cli.h"
#include "HiddenOffice.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/Settings.h"
#include "base/WorkDir.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TableList.h"
#include "project/TreeEditing.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace cf::cli {

namespace {

const QString UsageAdd = QStringLiteral("PROJECT.GZL TEMPLATE_ID [--at NODE_ID] [NAME ...] [--names FILE.GMC] [--library OTHER.GMB]");
const QString UsageQuickAdd = QStringLiteral("PROJECT.GZL DOC_ID [NAME ...] [--names FILE.GMC]");

void requireWorkDir()
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
}

void printNode(const TreeNode *n) { printRow({n->id, n->sid, n->name}); }

// The names of --names: a table-list file, or standard input for "-".
QStringList namesFrom(const QString &file)
{
    if (isStandardStream(file))
        return tablelist::read(standardInputFile(QStringLiteral("标准输入.GMC"), tablelist::MaxFileBytes));
    return tablelist::read(file);
}

int runAdd(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString at = takeOption(args, QStringLiteral("--at"));
    const QString namesFile = takeOption(args, QStringLiteral("--names"));
    const QString otherLibrary = takeOption(args, QStringLiteral("--library"));
    if (args.size() < 2)
        throw UsageError(QStringLiteral("参数个数不对\n用法：chengfeng-cli add %1").arg(UsageAdd));

    // Everything is checked before the office starts and before anything is written.
    ProjectSession session;
    // As "打开其他模板": the templates come from OTHER, the project keeps its own library.
    session.open(args[0], otherLibrary.isEmpty() ? ProjectSession::OfficeWithLibrary : ProjectSession::Office);
    if (!otherLibrary.isEmpty())
        session.switchLibrary(libraryPath(otherLibrary));
    else
        session.loadTemplateTree();
    TreeNode *templateNode = session.templateModel().tree().find(QString::number(parseId(args[1])));
    if (!templateNode)
        throw Error(QStringLiteral("模板库中没有 ID 为 %1 的节点").arg(args[1]));
    if (!templateNode->isGroup())
        throw Error(QStringLiteral("模板库节点 %1 不是模板表格").arg(args[1]));
    TreeNode *focused = at.isEmpty() ? nullptr : findNode(session, at);
    QStringList names = args.mid(2);
    if (!namesFile.isEmpty())
        names += namesFrom(namesFile);
    else if (names.isEmpty())
        names << QStringLiteral("第1份");
    // Blank names are passed over: with none left the group would be made empty.
    if (std::all_of(names.cbegin(), names.cend(), [](const QString &n) { return TreeEditing::trimName(n).isEmpty(); }))
        throw UsageError((namesFile.isEmpty() ? QStringLiteral("没有名称：给出的名称都是空白")
                                              : QStringLiteral("没有名称：表格目录文件 %1 中没有名称").arg(namesFile))
                         + QStringLiteral("\n用法：chengfeng-cli add %1").arg(UsageAdd));

    requireWorkDir();
    HiddenOffice office;
    ProjectView documentView;
    DocumentCycle cycle(session, &office.host(), documentView);
    ProjectView view;
    DocumentAddition addition(session, cycle, view);
    addition.setAutoDate(AppSettings::current().AutoDate);
    const DocumentAddition::Result result = addition.AddTemplateDocuments(templateNode, focused, names);
    if (result.newGroup)
        printNode(result.group);
    for (const TreeNode *d : result.documents)
        printNode(d);
    return 0;
}

int runQuickAdd(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString namesFile = takeOption(args, QStringLiteral("--names"));
    if (!namesFile.isEmpty())
        args += namesFrom(namesFile);
    if (args.size() < 3)
        throw UsageError(QStringLiteral("参数个数不对\n用法：chengfeng-cli quickadd %1").arg(UsageQuickAdd));
    ProjectSession session;
    session.open(args[0], ProjectSession::Office);
    TreeNode *document = findNode(session, args[1]);
    if (!document->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(args[1]));

    requireWorkDir();
    HiddenOffice office;
    ProjectView documentView;
    DocumentCycle cycle(session, &office.host(), documentView);
    ProjectView view;
    DocumentAddition addition(session, cycle, view);
    const DocumentAddition::Result result = addition.QuickAddDocuments(document, args.mid(2));
    for (const TreeNode *d : result.documents)
        printLine(d->id);
    return 0;
}

const Registrar regAdd({QStringLiteral("add"), UsageAdd,
                        QStringLiteral("从模板新建工程文档（新建此表格）"),
                        QStringLiteral("TEMPLATE_ID 是模板库中的模板表格；--library OTHER.GMB 如“打开其他模板”，从另一模板库取模板"
                                       "（路径或模板库文件夹中的名称），工程的模板库不变；--at 给出当前选中的工程节点（默认无，即根节点）。\n"
                                       "名称依次来自 NAME 参数和 --names 的表格目录文件（.GMC，每行一个名称；- 为标准输入）；都没有时为“第1份”。\n"
                                       "表格目录文件是有效的 UTF-8（可带 BOM）时按 UTF-8 读，否则按 GBK 读。\n"
                                       "文档放入该模板已有的表格组，没有时新建表格组。全部写入或全部不写。\n"
                                       "每个新节点输出一行：ID、SID、名称；新建的表格组在最前。"),
                        runAdd});
const Registrar regQuickAdd({QStringLiteral("quickadd"), UsageQuickAdd,
                             QStringLiteral("在文档旁复制出新文档（快速增加）"),
                             QStringLiteral("每个 NAME 一份 DOC_ID 文档的复件，放在它旁边，验收部位写入名称。\n"
                                            "名称也可来自 --names 的表格目录文件（.GMC，- 为标准输入），排在 NAME 之后。\n"
                                            "全部写入或全部不写。每个新文档输出一行 ID。"),
                             runQuickAdd});

} // namespace
} // namespace cf::cli

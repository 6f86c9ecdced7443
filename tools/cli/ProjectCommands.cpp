// new, tree, templates, dump: the project file and the template library without windows.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Texts.h"
#include "data/Database.h"
#include "data/ProjectCopy.h"
#include "data/ProjectFile.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QFileInfo>

namespace cf::cli {

namespace {

const QString UsageNew = QStringLiteral("PROJECT.GZL --library NAME.GMB [--force]");
const QString UsageTree = QStringLiteral("PROJECT.GZL [--json]");
const QString UsageTemplates = QStringLiteral("LIBRARY.GMB [--json]");
const QString UsageDump = QStringLiteral("PROJECT.GZL ID OUT");

void printTree(const TreeModel &model, bool project, bool json)
{
    const NodeTree &tree = model.tree();
    if (json) {
        JsonRows rows(project ? QStringList {QStringLiteral("depth"), QStringLiteral("id"), QStringLiteral("pid"), QStringLiteral("sid"),
                                             QStringLiteral("tid"), QStringLiteral("mbid"), QStringLiteral("code"), QStringLiteral("name")}
                              : QStringList {QStringLiteral("depth"), QStringLiteral("id"), QStringLiteral("parentId"), QStringLiteral("sid"),
                                             QStringLiteral("typeId"), QStringLiteral("code"), QStringLiteral("name")});
        for (const TreeNode *n : tree.displayOrder()) {
            QVariantList values {qint64(tree.depth(n)), jsonId(n->id), jsonId(n->pid), jsonId(n->sid), n->tid};
            if (project)
                values << n->mbid;
            values << n->code << n->name;
            rows.add(values);
        }
        rows.print();
        return;
    }
    RowWriter out;
    for (const TreeNode *n : tree.displayOrder()) {
        out.number(tree.depth(n));
        for (const QString *cell : {&n->id, &n->pid, &n->sid, &n->tid})
            out.field(*cell);
        if (project)
            out.field(n->mbid);
        out.field(n->code);
        out.field(n->name);
        out.endRow();
    }
}

int runNew(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString library = takeOption(args, QStringLiteral("--library"));
    const bool force = takeFlag(args, QStringLiteral("--force"));
    expectArgs(args, 1, QStringLiteral("new"), UsageNew);
    if (library.isEmpty())
        throw UsageError(QStringLiteral("缺少 --library NAME.GMB"));
    const QString target = QFileInfo(args[0]).absoluteFilePath();
    const QString libraryName = QFileInfo(library).fileName();
    const QString libraryPath = AppFolder::templateLibrary(libraryName);
    if (!QFileInfo(libraryPath).isFile())
        throw Error(QStringLiteral("模板库中没有资料模板：%1").arg(libraryPath));
    const QString seed = projectcopy::seedPath();
    // Said before --force is looked at: the seed is never a target.
    if (fs::sameFile(target, seed))
        throw Error(texts::SeedIsTarget.arg(target));
    if (QFileInfo::exists(target) && !force)
        throw Error(QStringLiteral("文件已存在：%1（用 --force 覆盖）").arg(target));
    // --force replaces an old project, never a library or anything else.
    if (QFileInfo::exists(target) && !ProjectFile::isProjectFile(target))
        throw Error(QStringLiteral("目标不是工程文件，不能覆盖：%1").arg(target));
    projectcopy::createProject(seed, target, libraryName);
    printLine(target);
    return 0;
}

int runTree(const QStringList &args)
{
    const bool json = takeFlag(QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("tree"), UsageTree);
    ProjectSession session;
    session.open(args[0], ProjectSession::ReadTree);
    printTree(session.projectModel(), true, json);
    return 0;
}

int runTemplates(const QStringList &args)
{
    const bool json = takeFlag(QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("templates"), UsageTemplates);
    const QString path = libraryPath(args[0]);
    ProjectSession session;
    // Its messages name the library and say what is wrong with it.
    session.library().open(path);
    session.loadTemplateTree();
    printTree(session.templateModel(), false, json);
    return 0;
}

int runDump(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("dump"), UsageDump);
    const qint64 id = parseId(args[1]);
    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    const ProjectFile::StoredDocument stored = session.project().storedDocument(id);
    if (!stored.found)
        throw Error(texts::NoSuchNode.arg(id));
    if (!stored.document)
        throw Error(QStringLiteral("节点 %1 不是文档，没有可导出的内容").arg(id));
    if (isStandardStream(args[2])) {
        writeOutput(stored.bytes.constData(), size_t(stored.bytes.size()));
        return 0;
    }
    // Written through a link or under another name, OUT would replace the project with one document.
    if (fs::sameFile(args[2], args[0]))
        throw Error(QStringLiteral("输出文件就是工程文件本身，不能覆盖：%1").arg(args[2]));
    writeFileAtomically(args[2], stored.bytes);
    return 0;
}

const Registrar regNew({QStringLiteral("new"), UsageNew,
                        QStringLiteral("从模板库新建工程（复制种子文件，写入模板名、根节点和工程名称）"),
                        QStringLiteral("NAME.GMB 是应用程序文件夹“模板库”中的资料模板，其次是用户数据文件夹中的“模板库”（~/.local/share/chengfeng/模板库）。目标已存在时需要 --force。"),
                        runNew});
const Registrar regTree({QStringLiteral("tree"), UsageTree,
                         QStringLiteral("按显示顺序列出工程目录树"),
                         QStringLiteral("每行一个节点，制表符分隔：深度、ID、PID、SID、TID、MBID、Code、Name。\n"
                                        "--json：一个 JSON 数组，每个节点一个对象 {depth, id, pid, sid, tid, mbid, code, name}。"),
                         runTree});
const Registrar regTemplates({QStringLiteral("templates"), UsageTemplates,
                              QStringLiteral("按显示顺序列出模板树"),
                              QStringLiteral("每行一个节点，制表符分隔：深度、ID、ParentID、SID、TypeID、Code、Name。\n"
                                             "LIBRARY.GMB 是文件路径，或如 new --library 一样是模板库文件夹中的名称。\n"
                                             "--json：一个 JSON 数组，每个节点一个对象 {depth, id, parentId, sid, typeId, code, name}。"),
                              runTemplates});
const Registrar regDump({QStringLiteral("dump"), UsageDump,
                         QStringLiteral("把工程中保存的文档原样写到文件"),
                         QStringLiteral("OUT 只在成功时写出；OUT 为 - 时写到标准输出。"), runDump});

} // namespace
} // namespace cf::cli

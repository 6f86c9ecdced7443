// new, tree, templates, dump: the project file and the template library without windows.
#include "Cli.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "data/Database.h"
#include "data/ProjectFile.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace cf::cli {

namespace {

const QString UsageNew = QStringLiteral("PROJECT.GZL --library NAME.GMB [--force]");
const QString UsageTree = QStringLiteral("PROJECT.GZL");
const QString UsageTemplates = QStringLiteral("LIBRARY.GMB");
const QString UsageDump = QStringLiteral("PROJECT.GZL ID OUT");

void openProjectFile(ProjectSession &session, const QString &path)
{
    ProjectFile::checkPath(path);
    try {
        // tree and dump only read: a write-protected project is fine.
        session.project().open(path, ProjectFile::Access::Read);
        session.project().maxId(); // a wrong password or a foreign file fails here
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("无法打开工程文件 %1：%2").arg(path, e.message()));
    }
}

void printTree(const TreeModel &model, bool project)
{
    const NodeTree &tree = model.tree();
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
        throw Error(QStringLiteral("缺少 --library NAME.GMB"));
    const QString target = QFileInfo(args[0]).absoluteFilePath();
    const QString libraryName = QFileInfo(library).fileName();
    const QString libraryPath = AppFolder::templateLibrary(libraryName);
    if (!QFileInfo(libraryPath).isFile())
        throw Error(QStringLiteral("模板库中没有资料模板：%1").arg(libraryPath));
    const QString seed = AppFolder::file(QStringLiteral("模板库/StandardFile.GDB"));
    if (!QFileInfo(seed).isFile())
        throw Error(QStringLiteral("找不到工程种子文件：%1").arg(seed));
    if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == QFileInfo(seed).canonicalFilePath())
        throw Error(QStringLiteral("不能把新工程保存为工程种子文件：%1").arg(target));
    if (QFileInfo::exists(target) && !force)
        throw Error(QStringLiteral("文件已存在：%1（用 --force 覆盖）").arg(target));
    // --force replaces an old project, never a library or anything else.
    if (QFileInfo::exists(target) && !ProjectFile::isProjectFile(target))
        throw Error(QStringLiteral("目标不是工程文件，不能覆盖：%1").arg(target));

    // Build the project in a side file and move it into place only when complete.
    // Named with our process id, so a later run can tell what a killed one left.
    fs::removeLeftovers(QFileInfo(target).absolutePath(), QStringLiteral(".cf-new-"));
    QTemporaryFile side(QFileInfo(target).absolutePath()
                        + QStringLiteral("/.cf-new-%1-XXXXXX.GZL").arg(QCoreApplication::applicationPid()));
    if (!side.open())
        throw Error(QStringLiteral("无法在 %1 中创建文件").arg(QFileInfo(target).absolutePath()));
    QFile seedFile(seed);
    if (!seedFile.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取工程种子文件：%1").arg(seed));
    const QByteArray bytes = seedFile.readAll();
    if (side.write(bytes) != bytes.size() || !side.flush())
        throw Error(QStringLiteral("无法写入文件：%1").arg(side.fileName()));
    side.close();
    {
        ProjectSession session;
        session.projectPath = target;
        session.openPath = side.fileName();
        session.TemplateFileName = libraryName;
        session.IsNewProject = true;
        try {
            if (session.openProject() != ProjectSession::OpenResult::Opened)
                throw Error(QStringLiteral("无法打开工程种子文件的副本"));
        } catch (const DatabaseError &e) {
            throw Error(QStringLiteral("工程种子文件不可用：%1").arg(e.message()));
        }
        session.project().close();
    }
    fs::replaceWith(side.fileName(), target);
    side.setAutoRemove(false);
    printLine(target);
    return 0;
}

int runTree(const QStringList &args)
{
    expectArgs(args, 1, QStringLiteral("tree"), UsageTree);
    ProjectSession session;
    openProjectFile(session, args[0]);
    session.loadProjectTree();
    printTree(session.projectModel(), true);
    return 0;
}

int runTemplates(const QStringList &args)
{
    expectArgs(args, 1, QStringLiteral("templates"), UsageTemplates);
    const QString path = args[0];
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("模板库文件不存在：%1").arg(path));
    ProjectSession session;
    try {
        session.library().open(path);
        session.loadTemplateTree();
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("无法读取模板库 %1：%2").arg(path, e.message()));
    }
    printTree(session.templateModel(), false);
    return 0;
}

int runDump(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("dump"), UsageDump);
    bool ok = false;
    const qint64 id = args[1].toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("ID 必须是数字：%1").arg(args[1]));
    ProjectSession session;
    openProjectFile(session, args[0]);
    Query q(session.project().connection());
    q.setSql(QStringLiteral("Select SID, GridFile from ZLTable Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (q.eof())
        throw Error(QStringLiteral("工程中没有 ID 为 %1 的节点").arg(id));
    if (q.isNull(QStringLiteral("GridFile")))
        throw Error(QStringLiteral("节点 %1 不是文档，没有可导出的内容").arg(id));
    // Written through a link or under another name, OUT would replace the project with one document.
    if (fs::sameFile(args[2], args[0]))
        throw Error(QStringLiteral("输出文件就是工程文件本身，不能覆盖：%1").arg(args[2]));
    writeFileAtomically(args[2], q.fieldBlob(QStringLiteral("GridFile")));
    return 0;
}

const Registrar regNew({QStringLiteral("new"), UsageNew,
                        QStringLiteral("从模板库新建工程（复制种子文件，写入模板名、根节点和工程名称）"),
                        QStringLiteral("NAME.GMB 是应用程序文件夹“模板库”中的资料模板，其次是用户数据文件夹中的“模板库”（~/.local/share/chengfeng/模板库）。目标已存在时需要 --force。"),
                        runNew});
const Registrar regTree({QStringLiteral("tree"), UsageTree,
                         QStringLiteral("按显示顺序列出工程目录树"),
                         QStringLiteral("每行一个节点，制表符分隔：深度、ID、PID、SID、TID、MBID、Code、Name。"),
                         runTree});
const Registrar regTemplates({QStringLiteral("templates"), UsageTemplates,
                              QStringLiteral("按显示顺序列出模板树"),
                              QStringLiteral("每行一个节点，制表符分隔：深度、ID、ParentID、SID、TypeID、Code、Name。"),
                              runTemplates});
const Registrar regDump({QStringLiteral("dump"), UsageDump,
                         QStringLiteral("把工程中保存的文档原样写到文件"),
                         QStringLiteral("OUT 只在成功时写出。"), runDump});

} // namespace
} // namespace cf::cli

#include "ProjectAccess.h"
#include "Cli.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Texts.h"
#include "data/ProjectCheck.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf::cli {

void openProject(ProjectSession &session, const QString &path, bool forReading)
{
    ProjectFile::checkPath(path);
    projectcheck::removeLeftovers(path);
    session.projectPath = path;
    // Its messages name the file and say what is wrong with it.
    session.project().open(path, forReading ? ProjectFile::Access::Read : ProjectFile::Access::ReadWrite);
}

void openProjectToRepair(ProjectSession &session, const QString &path)
{
    session.projectPath = path;
    session.project().open(path, ProjectFile::Access::Repair);
}

void openProjectWithTree(ProjectSession &session, const QString &path, bool forReading)
{
    openProject(session, path, forReading);
    session.lastId = session.project().maxId();
    session.loadProjectTree();
}

QString libraryPath(const QString &argument)
{
    if (QFileInfo(argument).isFile())
        return argument;
    if (!argument.contains(QLatin1Char('/'))) {
        const QString named = AppFolder::templateLibrary(argument);
        if (QFileInfo(named).isFile())
            return named;
    }
    throw Error(QStringLiteral("模板库文件不存在：%1").arg(argument));
}

qint64 parseId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("ID 必须是数字：%1").arg(text));
    return id;
}

TreeNode *findNode(ProjectSession &session, const QString &id)
{
    TreeNode *node = session.projectModel().tree().find(QString::number(parseId(id)));
    if (!node)
        throw Error(texts::NoSuchNode.arg(id));
    return node;
}

} // namespace cf::cli

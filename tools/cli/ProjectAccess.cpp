#include "ProjectAccess.h"
#include "Cli.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Texts.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf::cli {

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

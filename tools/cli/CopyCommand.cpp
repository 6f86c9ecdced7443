// copy: a consistent copy of a project, as 另存为 makes it.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Texts.h"
#include "data/Passwords.h"
#include "data/ProjectCopy.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL OUT.GZL [--force]");

int runCopy(const QStringList &argsIn)
{
    QStringList args = argsIn;
    // The flag is taken out first, so the count below sees just the two paths, wherever the flag
    // was typed.
    const bool force = takeFlag(args, QStringLiteral("--force"));
    expectArgs(args, 2, QStringLiteral("copy"), Usage);
    const QString &target = args[1];
    // Tested before the existence checks, so --force cannot lead to a project being replaced by
    // its own copy.
    if (fs::sameFile(args[0], target))
        throw Error(texts::TargetIsTheProject.arg(target));
    // An existing target has to pass two tests: --force must be given, and the file must be a
    // project. A target that does not exist yet passes both.
    if (QFileInfo::exists(target) && !force)
        throw Error(QStringLiteral("文件已存在：%1（用 --force 覆盖）").arg(target));
    // --force replaces an old project, never a library or anything else.
    if (QFileInfo::exists(target) && !ProjectFile::isProjectFile(target))
        throw Error(QStringLiteral("目标不是工程文件，不能覆盖：%1").arg(target));
    ProjectSession session;
    // The source is only read, so a copy can be made while a window has the project open.
    session.open(args[0], ProjectSession::ReadOnly);
    projectcopy::backup(session.project().connection(), target, Passwords::password(PasswordKind::Project));
    return 0;
}

const Registrar reg({QStringLiteral("copy"), Usage,
                     QStringLiteral("把工程复制为另一个工程文件（另存为）"),
                     QStringLiteral("在一个读事务中复制，即使窗口正在写这个工程，副本也是某一时刻的完整状态；\n"
                                    "写在 OUT.GZL 旁边，完整后一步换上。OUT.GZL 已存在时需要 --force，且只覆盖工程文件。"),
                     runCopy});

} // namespace
} // namespace cf::cli

// fill: pours into a stored document in the hidden office, as the project window would.
#include "Cli.h"
#include "HiddenOffice.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/SavedDocument.h"
#include "document/BookmarkFilling.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL ID [--all | --flagged] [--date]");

int runFill(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool flagged = takeFlag(args, QStringLiteral("--flagged"));
    const bool date = takeFlag(args, QStringLiteral("--date"));
    expectArgs(args, 2, QStringLiteral("fill"), Usage);
    if (all && flagged)
        throw UsageError(QStringLiteral("--all 和 --flagged 只能选一个"));
    if (!all && !flagged && !date)
        throw UsageError(QStringLiteral("请指定 --all、--flagged 或 --date"));

    ProjectSession session;
    session.open(args[0], ProjectSession::Office);
    TreeNode *node = findNode(session, args[1]);
    const qint64 id = node->id.toLongLong();
    if (!node->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(id));

    // A folder of this run inside the working folder, so parallel runs never share a file.
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    QTemporaryDir work(WorkDir::path() + QStringLiteral("fill-XXXXXX"));
    if (!work.isValid())
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(WorkDir::path()));
    const QString file = work.filePath(QStringLiteral("TempGc.tmp"));
    QByteArray loadedHash;
    if (!session.project().readDocument(id, file, &loadedHash) || QFileInfo(file).size() == 0)
        throw Error(QStringLiteral("节点 %1 没有保存的文档").arg(id));

    HiddenOffice office;
    LibreOfficeHost &host = office.host();
    host.OpenDocument(file);
    if (all)
        PourAllInfo(host, session.infoBookmarks, date);
    else if (flagged)
        PourFlaggedInfo(host, session.flaggedInfoBookmarks);
    // Alone, or beside the flagged pour (which never writes dates): "填写日期".
    if (date && !all)
        writeDates(host);
    const bool modified = host.IsModified();
    if (modified) {
        saved::requireRoom(file);
        host.SaveDocument();
        try {
            session.project().storeDocument(id, file, loadedHash);
        } catch (const Error &e) {
            // The row keeps what it held; the filled document is kept beside.
            QString reason = saved::diskFullText(e, session.projectPath);
            if (reason.isEmpty())
                reason = e.message();
            const QString copy = DocumentCycle::keepRecoveryCopy(file, session.projectPath, id, &host);
            throw Error(reason + (copy.isEmpty() ? DocumentCycle::NoCopyMessage : DocumentCycle::RecoveryCopyMessage + copy));
        }
    }
    printRow({QString::number(id), modified ? QStringLiteral("stored") : QStringLiteral("unchanged")});
    return 0;
}

const Registrar reg({QStringLiteral("fill"), Usage,
                     QStringLiteral("把工程信息写入保存的文档（在隐藏的文字处理器中）"),
                     QStringLiteral("--all：全部工程信息（刷新工程信息），加 --date 时同时写四个日期书签；\n"
                                    "--flagged：实时刷新的工程信息（打开文档时的写入），不写日期；\n"
                                    "--date 单独使用或与 --flagged 一起：七个日期书签（填写日期）。\n"
                                    "文档有改动时才写回工程文件。输出 ID 和 stored 或 unchanged。"),
                     runFill});

} // namespace
} // namespace cf::cli

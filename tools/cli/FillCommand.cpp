// fill: pours into a stored document in the hidden office, as the project window would.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL ID [--all | --flagged] [--date]");

// The office profile of this run. Never the window's profile: an office already
// running on it would take our documents over. One fixed profile for the tool,
// so later runs start warm; a run that finds it busy takes a temporary one.
struct CliProfile
{
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<QTemporaryDir> temporary;
    QString path;

    CliProfile()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(config);
        path = QDir(config).filePath(QStringLiteral("office-profile-cli"));
        lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            return;
        lock.reset();
        temporary = std::make_unique<QTemporaryDir>(WorkDir::path() + QStringLiteral("profile-XXXXXX"));
        if (!temporary->isValid())
            throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(WorkDir::path()));
        path = temporary->path();
    }
};

// Closes the host's document however the command ends.
struct OpenDocumentGuard
{
    DocumentHost &host;
    ~OpenDocumentGuard()
    {
        try {
            host.CloseDocument();
        } catch (...) {
        }
    }
};

int runFill(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool flagged = takeFlag(args, QStringLiteral("--flagged"));
    const bool date = takeFlag(args, QStringLiteral("--date"));
    expectArgs(args, 2, QStringLiteral("fill"), Usage);
    if (all && flagged)
        throw Error(QStringLiteral("--all 和 --flagged 只能选一个"));
    if (!all && !flagged && !date)
        throw Error(QStringLiteral("请指定 --all、--flagged 或 --date"));

    ProjectSession session;
    openProjectWithTree(session, args[0]);
    TreeNode *node = findNode(session, args[1]);
    const qint64 id = node->id.toLongLong();
    if (!node->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(id));
    session.BuildInfoLists();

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

    CliProfile profile;
    OfficeProcess::Options options;
    options.profileDir = profile.path;
    options.headless = true;
    OfficeProcess office(options);
    office.start();
    if (!office.waitUntilReady(options.startTimeoutMs))
        throw Error(office.errorString().isEmpty() ? OfficeProcess::notRunningMessage() : office.errorString());
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);
    host.OpenDocument(file);
    bool modified = false;
    {
        OpenDocumentGuard guard {host};
        if (all)
            PourAllInfo(host, session.InfoBookmarks, date);
        else if (flagged)
            PourFlaggedInfo(host, session.FlaggedInfoBookmarks);
        // Alone, or beside the flagged pour (which never writes dates): "填写日期".
        if (date && !all)
            dxBarWriteDateClick(host);
        modified = host.IsModified();
        if (modified) {
            host.SaveDocument();
            session.project().storeDocument(id, file, loadedHash);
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

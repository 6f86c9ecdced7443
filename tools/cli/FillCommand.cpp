// fill: pours into a stored document in the hidden office, as the project window would.
#include "Cli.h"
#include "ProjectAccess.h"
#include "StoredDocumentEdit.h"

#include "data/RecordHistory.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "project/ProjectSession.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL ID [--all | --flagged] [--date] [--result]");

int runFill(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool all = takeFlag(args, QStringLiteral("--all"));
    const bool flagged = takeFlag(args, QStringLiteral("--flagged"));
    const bool date = takeFlag(args, QStringLiteral("--date"));
    const bool result = takeFlag(args, QStringLiteral("--result"));
    expectArgs(args, 2, QStringLiteral("fill"), Usage);
    if (all && flagged)
        throw UsageError(QStringLiteral("--all 和 --flagged 只能选一个"));
    if (!all && !flagged && !date && !result)
        throw UsageError(QStringLiteral("请指定 --all、--flagged、--date 或 --result"));

    ProjectSession session;
    session.open(args[0], ProjectSession::Office);
    const history::StoreKind kind(history::Kind::Pour);
    const bool stored = editStoredDocument(session, args[1], [&](LibreOfficeHost &host) {
        if (all)
            PourAllInfo(host, session.infoBookmarks, date);
        else if (flagged)
            PourFlaggedInfo(host, session.flaggedInfoBookmarks);
        // Alone, or beside the flagged pour (which never writes dates): "填写日期".
        if (date && !all)
            writeDates(host);
        // "评定".
        if (result)
            writeResultMark(host);
    });
    printStoreResult(parseId(args[1]), stored);
    return 0;
}

const Registrar reg({QStringLiteral("fill"), Usage,
                     QStringLiteral("把工程信息写入保存的文档（在隐藏的文字处理器中）"),
                     QStringLiteral("--all：全部工程信息（刷新工程信息），加 --date 时同时写四个日期书签；\n"
                                    "--flagged：实时刷新的工程信息（打开文档时的写入），不写日期；\n"
                                    "--date 单独使用或与 --flagged 一起：七个日期书签（填写日期）；\n"
                                    "--result：评定，把“合格”写入书签 ResultCell，可与以上各项一起用。\n"
                                    "文档有改动时才写回工程文件。输出 ID 和 stored 或 unchanged。"),
                     runFill});

} // namespace
} // namespace cf::cli

// history, trash, restore, purge: the versions of a record and the recycle bin.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Settings.h"
#include "base/Texts.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/VersionRestore.h"
#include "data/RecycleBin.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QFile>

namespace cf::cli {

namespace {

const QString UsageHistory = QStringLiteral("PROJECT.GZL ID [--show V OUT] [--restore V] [--json]");
const QString UsageTrash = QStringLiteral("PROJECT.GZL [--json]");
const QString UsageRestore = QStringLiteral("PROJECT.GZL TRASH_ID");
const QString UsagePurge = QStringLiteral("PROJECT.GZL [TRASH_ID]");

// Times are shown in the local zone. An invalid time gives an empty string, so a row keeps its
// number of fields.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Accepts whole numbers from 1 up. Text such as "12a", a number too large for 64 bits, 0 and
// negatives all end in a usage error, with the label saying which argument was meant.
qint64 parseNumber(const QString &text, const QString &what)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n <= 0)
        throw UsageError(QStringLiteral("%1不是正整数：%2").arg(what, text));
    return n;
}

// Creates the run's working folder on first need and reuses it afterwards. Only the path is made
// here, not the file.
QString workFile(const QString &name)
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    return QDir(WorkDir::path()).filePath(name);
}

int runHistory(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString show = takeOption(args, QStringLiteral("--show"));
    const QString restore = takeOption(args, QStringLiteral("--restore"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (!show.isEmpty() && !restore.isEmpty())
        throw UsageError(QStringLiteral("--show 和 --restore 不能同时使用"));
    // The version number is consumed with --show, but OUT stays behind as a third argument: "P 12
    // --show 3 out.doc" leaves P, 12 and out.doc. Listing and --restore leave two.
    expectArgs(args, show.isEmpty() ? 2 : 3, QStringLiteral("history"), UsageHistory);
    const qint64 id = parseId(args[1]);
    ProjectSession session;
    // Only a restore changes the project. Listing and showing open it read-only.
    session.open(args[0], restore.isEmpty() ? ProjectSession::ReadOnly : ProjectSession::Writable);
    ProjectFile &project = session.project();
    // Looked up first so that an unknown ID is an error, while a known record without versions
    // just gives an empty list.
    const ProjectFile::StoredDocument stored = project.storedDocument(id);
    if (!stored.found)
        throw Error(texts::NoSuchNode.arg(id));
    if (!restore.isEmpty()) {
        const qint64 version = parseNumber(restore, QStringLiteral("版本号"));
        // The file in the working folder is scratch space for the version on its way back into the
        // record.
        history::restoreVersion(project, id, version, workFile(QStringLiteral("version.bin")));
        printLine(QString::number(id));
        // After the store, which it never holds up: the versions the rule lets go.
        AppSettings settings;
        // The settings must be loaded first, because the share they allow for history goes into
        // the retention rule. By now the ID is printed, so the restore has been reported whatever
        // trimming does.
        settings.load(AppSettings::iniPath());
        history::trim(project.connection(), history::retention(project.connection(), settings.HistoryPercent));
        return 0;
    }
    if (!show.isEmpty()) {
        const qint64 version = parseNumber(show, QStringLiteral("版本号"));
        bool found = false;
        // The number has to belong to this record. A version of some other record is refused here,
        // before any bytes are read.
        for (const history::Version &v : history::versions(project.connection(), id))
            found = found || v.id == version;
        if (!found)
            throw Error(history::NoSuchVersionMessage.arg(id).arg(version));
        const QByteArray bytes = history::versionBytes(project.connection(), id, version);
        // The stored bytes go out unchanged, with no row or line end added, so the output can be
        // redirected straight into a file.
        if (isStandardStream(args[2])) {
            writeOutput(bytes.constData(), size_t(bytes.size()));
            return 0;
        }
        // OUT is replaced without asking, so the one file that must not be lost, the project being
        // read, is ruled out first.
        if (fs::sameFile(args[2], args[0]))
            throw Error(QStringLiteral("输出文件就是工程文件本身，不能覆盖：%1").arg(args[2]));
        writeFileAtomically(args[2], bytes);
        return 0;
    }
    JsonRows rows({QStringLiteral("version"), QStringLiteral("time"), QStringLiteral("kind"), QStringLiteral("user"),
                   QStringLiteral("size")});
    for (const history::Version &v : history::versions(project.connection(), id)) {
        const QString kind = history::kindName(v.kind);
        // An unknown time is null in the JSON and an empty field in the plain row, so a JSON
        // reader can tell it from a real text.
        if (json)
            rows.add({v.id, v.madeAt.isValid() ? QVariant(timeText(v.madeAt)) : QVariant(), kind, v.madeBy, v.size});
        else
            printRow({QString::number(v.id), timeText(v.madeAt), kind, v.madeBy, QString::number(v.size)});
    }
    if (json)
        rows.print();
    return 0;
}

int runTrash(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("trash"), UsageTrash);
    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    JsonRows rows({QStringLiteral("trash"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("path"),
                   QStringLiteral("kind"), QStringLiteral("time"), QStringLiteral("user"), QStringLiteral("size"),
                   QStringLiteral("nodes")});
    // Each entry carries two numbers: its own in the recycle bin, printed first, and the ID its
    // top node had. Restoring and purging take the first one.
    for (const recycle::Entry &e : recycle::entries(session.project().connection())) {
        if (json)
            rows.add({e.id, e.rootId, e.name, e.path, e.kind, timeText(e.deletedAt), e.deletedBy, e.size, e.nodes});
        else
            printRow({QString::number(e.id), QString::number(e.rootId), e.name, e.path, e.kind, timeText(e.deletedAt),
                      e.deletedBy, QString::number(e.size), QString::number(e.nodes)});
    }
    if (json)
        rows.print();
    return 0;
}

int runRestore(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("restore"), UsageRestore);
    // Parsed before the project is opened, so a mistyped number never leads to a writable session.
    const qint64 entry = parseNumber(args[1], QStringLiteral("回收站编号"));
    ProjectSession session;
    session.open(args[0], ProjectSession::Writable);
    const recycle::Restored back = recycle::restore(session.project().connection(), entry);
    // The remark goes to standard error, leaving only IDs on standard output. Landing under the
    // root still counts as success.
    if (back.atRoot)
        std::fprintf(stderr, "%s\n", QStringLiteral("原来的上级节点已不存在，已还原到工程根节点下。").toLocal8Bit().constData());
    // These are the IDs the nodes have now. They can differ from the ones listed in the bin when
    // an old ID was taken in the meantime.
    for (const qint64 id : back.ids)
        printLine(QString::number(id));
    return 0;
}

int runPurge(const QStringList &args)
{
    // One or two arguments are both right. Any other count is handed to the check for two, which
    // it is bound to fail, so the usual usage message appears.
    if (args.size() != 1 && args.size() != 2)
        expectArgs(args, 2, QStringLiteral("purge"), UsagePurge);
    // 0 stands for the whole bin. It cannot come from the user, because parseNumber rejects a
    // typed 0, so a slip like that ends in an error and does not empty the bin.
    const qint64 entry = args.size() == 2 ? parseNumber(args[1], QStringLiteral("回收站编号")) : 0;
    ProjectSession session;
    session.open(args[0], ProjectSession::Writable);
    if (entry > 0) {
        recycle::purge(session.project().connection(), entry);
        printLine(QString::number(entry));
    } else {
        // The printed number means something else here: how many entries were removed, where the
        // branch above prints the number of the one entry.
        printLine(QString::number(recycle::purgeAll(session.project().connection())));
    }
    return 0;
}

// These constants register the commands while they are constructed, during static initialization,
// so no other line here has to name the run functions.
const Registrar regHistory({QStringLiteral("history"), UsageHistory,
                            QStringLiteral("文档的历史版本：列出、取出或恢复"),
                            QStringLiteral("每个版本一行：版本号、保存时间、保存方式（new 新建、edit 编辑、pour 刷新信息、\n"
                                           "statistics 统计、import 导入、recovery 恢复副本、restore 恢复版本）、用户、字节数，\n"
                                           "从旧到新。--show V OUT 把版本 V 写入 OUT（- 为标准输出）；--restore V 把版本 V\n"
                                           "作为一次新的保存写回（当前内容也成为一个版本），输出 ID。\n"
                                           "--json 的键：version、time、kind、user、size。"),
                            runHistory});
const Registrar regTrash({QStringLiteral("trash"), UsageTrash,
                          QStringLiteral("列出回收站"),
                          QStringLiteral("每个删除的子树一行，新的在前：回收站编号、节点 ID、名称、所在位置、来源（delete 删除、\n"
                                         "statistics 一次性统计替换）、删除时间、用户、字节数（文档及其历史版本）、节点数。\n"
                                         "--json 的键：trash、id、name、path、kind、time、user、size、nodes。"),
                          runTrash});
const Registrar regRestore({QStringLiteral("restore"), UsageRestore,
                            QStringLiteral("从回收站还原"),
                            QStringLiteral("一次写入：子树连同文档和历史回到原来的上级节点下；上级已不存在时回到工程根节点下。\n"
                                           "每个还原的节点输出一行 ID（原 ID 已被占用时换新 ID）。"),
                            runRestore});
const Registrar regPurge({QStringLiteral("purge"), UsagePurge,
                          QStringLiteral("彻底删除回收站中的项目"),
                          QStringLiteral("给出 TRASH_ID 时只删除这一项并输出它；不给时清空回收站，输出删除的项目数。\n"
                                         "文档和历史版本一并删除，空出的空间还给文件系统。"),
                          runPurge});

} // namespace
} // namespace cf::cli

#include "data/DatabaseMessages.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace cf::dbmessages {

QString kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Project:
        return QStringLiteral("工程文件");
    case FileKind::Library:
        return QStringLiteral("模板库");
    case FileKind::Reference:
        return QStringLiteral("参考资料库");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("数据库文件");
}

namespace {

// What the user can do about a damaged file of that kind.
QString damagedAdvice(FileKind kind)
{
    switch (kind) {
    case FileKind::Project:
        return projectDamagedAdvice();
    case FileKind::Library:
        return QStringLiteral("请重新安装这个模板库，或用 chengfeng-cli mklib 重新生成。");
    case FileKind::Reference:
        return QStringLiteral("请重新安装软件，或用 chengfeng-cli mkref 重新生成它。");
    case FileKind::Other:
        break;
    }
    return QString();
}

QString missingTable(const QString &engineText)
{
    static const QString prefix = QStringLiteral("no such table: ");
    return engineText.startsWith(prefix) ? engineText.mid(prefix.size()) : QString();
}

} // namespace

QString projectDamagedAdvice()
{
    return QStringLiteral("可以用 chengfeng-cli check 查看损坏的情况，或者从备份恢复。");
}

QString checkDamagedAdvice(const QString &path, bool repairing)
{
    if (repairing)
        return QStringLiteral("它无法修复，请从备份恢复。");
    return QStringLiteral("可以用 chengfeng-cli check --repair %1 试着修复（修复前先在它旁边写一份备份），或者从备份恢复。")
        .arg(path);
}

QString notConnected(const QString &path, FileKind kind)
{
    if (path.isEmpty())
        return QStringLiteral("没有打开的%1，这个操作无法进行。").arg(kindName(kind));
    return QStringLiteral("%1 %2 没有打开（打开时被拒绝或已经关闭），这个操作无法进行。").arg(kindName(kind), path);
}

QString needsRecovery(const QString &path, FileKind kind)
{
    const QString what = kindName(kind);
    return QStringLiteral("%1 %2 上次写入时中断，需要先撤销那次没有完成的写入，"
                          "但这个文件（或它所在的文件夹）只能读不能写。请让它可写，再运行 chengfeng-cli check --repair %2。")
        .arg(what, path);
}

QString forCode(int code, const QString &engineText, const QString &path, FileKind kind)
{
    const QString what = kindName(kind);
    const int primary = code & 0xff;
    switch (primary) {
    case SQLITE_NOTADB:
        return QStringLiteral("无法打开%1 %2：它不是加密的%1，或者密码不对，或者文件开头已损坏。").arg(what, path);
    case SQLITE_CORRUPT:
        return QStringLiteral("%1 %2 已损坏（数据库结构有错误）。").arg(what, path) + damagedAdvice(kind);
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开%1 %2：文件不存在、没有读取权限，或者它所在的文件夹无法访问。").arg(what, path);
    case SQLITE_IOERR:
        return QStringLiteral("读写%1 %2 时发生磁盘错误：磁盘或文件系统出了问题，文件可能没有读全或写全。").arg(what, path);
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，无法写入%1 %2：请腾出磁盘空间后再试，这次的修改没有写入。").arg(what, path);
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_ROLLBACK)
            return needsRecovery(path, kind);
        return QStringLiteral("%1 %2 是只读的，无法写入：请检查文件和它所在文件夹的权限。").arg(what, path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("%1 %2 正被另一个程序（另一个窗口或 chengfeng-cli）写入，等待超时：请稍后再试。").arg(what, path);
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，无法处理%1 %2。").arg(what, path);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有权限访问%1 %2。").arg(what, path);
    case SQLITE_NOLFS:
        return QStringLiteral("%1 %2 太大，这个文件系统无法处理。").arg(what, path);
    case SQLITE_ERROR: {
        const QString table = missingTable(engineText);
        if (!table.isEmpty())
            return QStringLiteral("%1 %2 不是完整的%1：缺少表 %3。").arg(what, path, table);
        // The engine's plain text for the code, without a word of its own:
        // here a page whose encryption does not check out.
        if (engineText.isEmpty() || engineText == QString::fromUtf8(sqlite3_errstr(SQLITE_ERROR)))
            return QStringLiteral("%1 %2 已损坏：有数据页无法解密。").arg(what, path) + damagedAdvice(kind);
        break;
    }
    default:
        break;
    }
    // A statement the engine refused: a fault of the program, whose details
    // are the engine's.
    return QStringLiteral("处理%1 %2 时数据库出错（错误代码 %3）：%4").arg(what, path).arg(code).arg(engineText);
}

} // namespace cf::dbmessages

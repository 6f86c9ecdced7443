#include "data/ProjectCopy.h"

#include "base/Error.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>

namespace cf::projectcopy {

namespace {
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

QString engineText(sqlite3 *db, int rc)
{
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}
} // namespace

void backup(Connection &source, const QString &target, const QByteArray &password)
{
    if (!source.isConnected())
        throw Error(QStringLiteral("没有打开的工程文件。"));
    if (sameFile(source.path(), target))
        return;
    const QFileInfo info(target);
    QTemporaryFile side(info.absoluteDir().filePath(QStringLiteral(".cf-copy-XXXXXX.GZL")));
    if (!side.open())
        throw Error(QStringLiteral("无法在文件夹中创建文件：%1").arg(info.absolutePath()));
    side.close();
    const QFile::Permissions perms = QFileInfo(source.path()).permissions();

    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(side.fileName()).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(dest, password.constData(), int(password.size()));
    if (rc == SQLITE_OK) {
        sqlite3_backup *job = sqlite3_backup_init(dest, "main", source.handle(), "main");
        if (!job) {
            rc = sqlite3_errcode(dest);
        } else {
            rc = sqlite3_backup_step(job, -1);
            const int finish = sqlite3_backup_finish(job);
            rc = rc == SQLITE_DONE ? finish : (rc == SQLITE_OK ? SQLITE_ERROR : rc);
        }
    }
    const QString message = rc == SQLITE_OK ? QString() : engineText(dest, rc);
    sqlite3_close(dest);
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("另存为失败：%1").arg(message));

    side.setPermissions(perms);
    if (std::rename(QFile::encodeName(side.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw Error(QStringLiteral("另存为失败：无法写入文件 %1").arg(target));
    side.setAutoRemove(false);
}

void copySeed(const QString &seed, const QString &target)
{
    QFile in(seed);
    if (!QFileInfo(seed).isFile() || !in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("找不到工程种子文件：%1\n无法新建工程文件。").arg(seed));
    // The new project would then be the seed, and every later project would inherit its rows.
    if (sameFile(seed, target))
        throw Error(QStringLiteral("不能把新工程保存为工程种子文件：%1").arg(target));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件：%1").arg(target));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            throw Error(QStringLiteral("无法读取工程种子文件：%1").arg(seed));
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit())
        throw Error(QStringLiteral("无法写入文件：%1").arg(target));
}

} // namespace cf::projectcopy

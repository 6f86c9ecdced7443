#include "data/ProjectCopy.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/OpenWindows.h"
#include "base/Texts.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectCheck.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace cf::projectcopy {

namespace {
QString engineText(sqlite3 *db, int rc, const QString &path)
{
    const char *msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    return dbmessages::forCode((extended & 0xff) == (rc & 0xff) ? extended : rc,
                               QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)), path, FileKind::Project);
}
} // namespace

void backup(Connection &source, const QString &target, const QByteArray &password)
{
    if (!source.isConnected())
        throw Error(QStringLiteral("没有打开的工程文件。"));
    if (fs::sameFile(source.path(), target))
        throw Error(texts::TargetIsTheProject.arg(target));
    // Refused, too, when a window has the target open.
    fs::OutputFile out(target);
    const QString side = out.handOver();

    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(side).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        try {
            Connection::applyKey(dest, password, target);
        } catch (const Error &e) {
            sqlite3_close(dest);
            throw Error(QStringLiteral("另存为失败：%1").arg(e.message()));
        }
    }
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
    const int systemError = dest ? sqlite3_system_errno(dest) : 0;
    const QString message = rc == SQLITE_OK ? QString() : engineText(dest, rc, target);
    if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK)
        throw Error(QStringLiteral("另存为失败：%1").arg(texts::CannotWriteFile.arg(target)));
    if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && systemError))
        throw Error(QStringLiteral("另存为失败：%1").arg(fs::writeError(target, systemError ? systemError : ENOSPC)));
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("另存为失败：%1").arg(message));
    out.commit();
}

void copyBytes(Connection &source, const QString &target)
{
    if (!source.isConnected())
        throw Error(QStringLiteral("没有打开的工程文件。"));
    const QString path = source.path();
    const QString failed = QStringLiteral("备份失败：无法读取工程文件 %1").arg(path);
    // Nothing is written into the file while its bytes are copied.
    WriteTransaction held(source);
    QCryptographicHash read(QCryptographicHash::Sha256);
    qint64 total = 0;
    fs::OutputFile out(target);
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw Error(failed);
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0)
                throw Error(failed);
            if (n == 0)
                break;
            read.addData(QByteArrayView(buffer.constData(), n));
            out.write(buffer.constData(), n);
            total += n;
        }
        if (total != QFileInfo(path).size())
            throw Error(failed);
    }
    const QByteArray expected = read.result();
    out.commit([&](const QString &written) {
        QFile back(written);
        if (!back.open(QIODevice::ReadOnly) || back.size() != total)
            throw Error(texts::CannotWriteFile.arg(target));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&back) || hash.result() != expected)
            throw Error(texts::CannotWriteFile.arg(target));
    });
    held.commit();
}

QString seedPath()
{
    return AppFolder::file(QStringLiteral("模板库/StandardFile.GDB"));
}

void createProject(const QString &seed, const QString &target, const QString &templateName)
{
    QFile in(seed);
    if (!QFileInfo(seed).isFile() || !in.open(QIODevice::ReadOnly))
        throw Error(texts::SeedMissing.arg(seed) + QStringLiteral("\n无法新建工程文件。"));
    // The new project would then be the seed, and every later project would inherit its rows.
    if (fs::sameFile(seed, target))
        throw Error(texts::SeedIsTarget.arg(target));
    // A window that has the old project open would go on writing into the file replaced.
    const instance::ReplacingHold hold(target, QStringLiteral("覆盖"));

    // The library is read through before anything is made from it: a project
    // whose every later addition would fail is never made.
    Passwords::check(PasswordKind::Library);
    TemplateLibrary().openChecked(AppFolder::templateLibrary(templateName));

    // Named with our process id, so a later run can tell what a killed one left.
    const QString folder = QFileInfo(target).absolutePath();
    fs::removeLeftovers(folder, QStringLiteral(".cf-new-"));
    QTemporaryFile side(folder + QStringLiteral("/.cf-new-%1-XXXXXX.GZL").arg(QCoreApplication::applicationPid()));
    if (!side.open())
        throw Error(texts::CannotWriteFile.arg(target));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(QStringLiteral("无法读取工程种子文件：%1").arg(seed));
        if (n == 0)
            break;
        if (side.write(buffer, n) != n)
            throw Error(texts::CannotWriteFile.arg(target));
    }
    if (!side.flush())
        throw Error(texts::CannotWriteFile.arg(target));
    side.close();
    // The project is the user's file, not a private side file: it keeps the
    // permissions of the file it replaces, or gets those of any new file.
    if (QFileInfo::exists(target)) {
        side.setPermissions(QFileInfo(target).permissions());
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(side.fileName()).constData(), 0666 & ~mask);
    }
    // A malformed key is the settings' fault, not the seed's: that is said.
    Passwords::check(PasswordKind::Project);
    try {
        ProjectFile file;
        file.open(side.fileName());
        file.makeNew(templateName, target);
        file.close();
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("工程种子文件 %1 不可用：%2").arg(seed, e.message()));
    }
    fs::replaceWith(side.fileName(), target);
    side.setAutoRemove(false);
}

} // namespace cf::projectcopy

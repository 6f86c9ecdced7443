#include "base/WorkDir.h"

#include "base/Error.h"
#include "base/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace cf {

namespace {
QString &current()
{
    static QString value;
    return value;
}

// A folder we may use: a real directory (not a link), owned by us, private.
bool isOurs(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString ownPrefix()
{
    return QStringLiteral("CFTemp-%1-").arg(::geteuid());
}

QString temporaryFolder()
{
    const QString temp = QDir::tempPath();
    return temp.trimmed().isEmpty() ? QStringLiteral("/tmp") : temp;
}
} // namespace

void WorkDir::removeLeftovers()
{
    const QString temp = temporaryFolder();
    QStringList inTemp {ownPrefix(), CliFolderPrefix, LinkFolderPrefix};
    // The office makes its pipe in /tmp whatever TMPDIR says, and leaves it
    // behind when it is killed; ours are named for the process that started it.
    const QString pipes = QStringLiteral("/tmp");
    if (QDir::cleanPath(temp) == pipes)
        inTemp << officePipePrefix();
    else
        fs::removeLeftovers(pipes, officePipePrefix());
    fs::removeLeftovers(temp, inTemp);
}

QString WorkDir::officePipePrefix()
{
    return QStringLiteral("OSL_PIPE_%1_chengfeng-").arg(::geteuid());
}

QString WorkDir::create()
{
    const QString temp = temporaryFolder();
    // Named with the process id, so that what a killed run left is told
    // from a running one's folder (removeLeftovers).
    const QByteArray wanted = QFile::encodeName(QDir(temp).filePath(ownPrefix() + QString::number(::getpid())));
    if (::mkdir(wanted.constData(), 0700) == 0 || (errno == EEXIST && isOurs(wanted))) {
        ::chmod(wanted.constData(), 0700);
        if (isOurs(wanted)) {
            setPath(QFile::decodeName(wanted));
            return path();
        }
    }
    // Someone else holds the usual name: take a fresh private one instead.
    QByteArray pattern = QFile::encodeName(QDir(temp).filePath(ownPrefix() + QString::number(::getpid())
                                                                 + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(pattern.data()))
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(temp));
    setPath(QFile::decodeName(pattern));
    return path();
}

QString WorkDir::recoveryFolder()
{
    // Not in the temporary folder: that goes with a restart of the machine.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("chengfeng/recovery"));
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(folder));
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        ::chmod(name.constData(), 0700);
    if (!isOurs(name))
        throw Error(QStringLiteral("文件夹不是当前用户私有的：%1").arg(folder));
    return folder + QLatin1Char('/');
}

QString WorkDir::path()
{
    return current();
}

std::unique_ptr<QTemporaryDir> WorkDir::folder(const QString &prefix)
{
    if (path().isEmpty())
        create();
    auto dir = std::make_unique<QTemporaryDir>(path() + prefix + QStringLiteral("XXXXXX"));
    if (!dir->isValid())
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(path()));
    return dir;
}

QString WorkDir::file(const QString &name)
{
    if (current().isEmpty()) {
        create();
    } else {
        // Made again, privately, when something removed it: the office would
        // otherwise make it itself when it saves there, readable by everyone.
        const QByteArray folder = QFile::encodeName(current().chopped(1));
        struct stat st {};
        if (::lstat(folder.constData(), &st) != 0 && errno == ENOENT && ::mkdir(folder.constData(), 0700) != 0)
            create();
    }
    return current() + name;
}

void WorkDir::remove()
{
    if (current().isEmpty())
        return;
    QDir(current()).removeRecursively();
    current().clear();
}

void WorkDir::setPath(const QString &path)
{
    QString p = QDir(path).absolutePath();
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    current() = p;
}

} // namespace cf

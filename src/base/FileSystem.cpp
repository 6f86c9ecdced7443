#include "base/FileSystem.h"

#include "base/Error.h"
#include "base/OpenWindows.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cf::fs {

namespace {

const QString PartPrefix = QStringLiteral(".cf-part-");
constexpr qsizetype BufferBytes = 256 * 1024;
// Less than this left on the disk after another program failed to write means it ran out.
constexpr quint64 LowSpaceBytes = 1024 * 1024;

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemText(int error)
{
    return systemErrorText(error);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("文件夹");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("设备");
    if (S_ISFIFO(mode))
        return QStringLiteral("命名管道");
    if (S_ISSOCK(mode))
        return QStringLiteral("套接字");
    return QStringLiteral("特殊文件");
}

Error notRegular(const QString &given, mode_t mode)
{
    return Error(QStringLiteral("无法写入 %1：它是%2，不是普通文件，不能用文件替换它。").arg(shown(given), kindOf(mode)));
}

Error isLink(const QString &given)
{
    return Error(QStringLiteral("无法写入 %1：它是符号链接，不是普通文件；不会替换它，也不会写到它指向的地方。").arg(shown(given)));
}

// The file that writing given replaces, never through a link at its name.
// Throws for what may not be replaced; exists tells whether it does.
QString resolveTarget(const QString &given, struct stat &st, bool &exists)
{
    if (given.isEmpty())
        throw Error(texts::CannotWriteFile.arg(given));
    const QString absolute = QFileInfo(given).absoluteFilePath();
    exists = false;
    if (::lstat(local(absolute).constData(), &st) != 0) {
        if (errno != ENOENT)
            throw Error(texts::CannotWriteFile.arg(shown(given)) + QStringLiteral("（%1）").arg(systemText(errno)));
        const QString folder = QFileInfo(absolute).absolutePath();
        if (!QFileInfo(folder).isDir())
            throw Error(QStringLiteral("无法写入 %1：文件夹 %2 不存在。").arg(shown(given), shown(folder)));
        return absolute;
    }
    // A link may point anywhere (another folder, a file of someone else's): it is no file of ours to replace.
    if (S_ISLNK(st.st_mode))
        throw isLink(given);
    if (!S_ISREG(st.st_mode))
        throw notRegular(given, st.st_mode);
    if (::access(local(absolute).constData(), W_OK) != 0)
        throw Error(QStringLiteral("无法写入 %1：文件是只读的，或没有写入它的权限。").arg(shown(given)));
    exists = true;
    return absolute;
}

// Temporary files that killed runs left, removed once per folder and run.
void removePartsLeftOnce(const QString &folder)
{
    static QMutex mutex;
    static QSet<QString> done;
    const QMutexLocker lock(&mutex);
    if (done.contains(folder))
        return;
    done.insert(folder);
    removeLeftovers(folder, PartPrefix);
}

// What SQLite, writing by name, may leave beside the file.
void removeCompanions(const QString &temp)
{
    QFile::remove(temp + QStringLiteral("-journal"));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // the rename is done; a folder that cannot be synced changes nothing now
    ::close(fd);
}

} // namespace

QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case ENOENT: return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case EROFS: return QStringLiteral("只读文件系统");
    case EIO: return QStringLiteral("读写错误");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case ENOTDIR: return QStringLiteral("不是文件夹");
    case EISDIR: return QStringLiteral("是一个文件夹");
    case EEXIST: return QStringLiteral("文件已存在");
    case EFBIG: return QStringLiteral("文件太大");
    case ENOTEMPTY: return QStringLiteral("文件夹不是空的");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("文件正被使用");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case ELOOP: return QStringLiteral("符号链接层数太多");
    case EXDEV: return QStringLiteral("不能跨磁盘移动");
    case ENOMEM: return QStringLiteral("内存不足");
    case EPIPE: return QStringLiteral("读取的一方已关闭");
    default:
        return QStringLiteral("系统错误 %1（%2）").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString writeError(const QString &path, int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满，无法写入文件：%1").arg(shown(path));
    case EFBIG:
        return QStringLiteral("磁盘已满或文件超过了允许的大小，无法写入文件：%1").arg(shown(path));
    default:
        return texts::CannotWriteFile.arg(shown(path)) + QStringLiteral("（%1）").arg(systemText(error));
    }
}

QString spaceProblem(const QString &written, const QString &target)
{
    struct stat st {};
    struct rlimit limit {};
    if (::stat(local(written).constData(), &st) == 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0
        && limit.rlim_cur != RLIM_INFINITY && quint64(st.st_size) >= quint64(limit.rlim_cur))
        return writeError(target, EFBIG);
    struct statvfs vfs {};
    if (::statvfs(local(QFileInfo(written).absolutePath()).constData(), &vfs) == 0
        && quint64(vfs.f_bavail) * quint64(vfs.f_frsize) < LowSpaceBytes)
        return writeError(target, ENOSPC);
    return {};
}

QString checkTarget(const QString &target)
{
    struct stat st {};
    bool exists = false;
    return resolveTarget(target, st, exists);
}

OutputFile::OutputFile(const QString &target)
    : m_given(target)
{
    struct stat st {};
    m_target = resolveTarget(target, st, m_replaces);
    if (m_replaces) {
        // A project a window has open (it holds the file shared) is never
        // replaced under it: the window would go on writing into the old file.
        m_hold = std::make_unique<instance::ReplacingHold>(m_target, QStringLiteral("覆盖"));
        m_mode = st.st_mode & 0777;
        m_uid = st.st_uid;
        m_gid = st.st_gid;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        m_mode = 0666 & ~mask;
    }
    const QFileInfo info(m_target);
    const QString folder = info.absolutePath();
    removePartsLeftOnce(folder);
    // The target's suffix stays: some writers go by it.
    QString suffix = info.suffix();
    if (suffix.size() > 16)
        suffix.clear();
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = QDir(folder).filePath(QStringLiteral("%1%2-%3%4")
                                           .arg(PartPrefix)
                                           .arg(::getpid())
                                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                           .arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
        // Private until it is complete; it gets its mode at the end.
        m_fd = ::open(local(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int error = errno;
        m_temp.clear();
        throw Error(error == ENOSPC || error == EDQUOT
                        ? writeError(target, error)
                        : QStringLiteral("无法在文件夹 %1 中创建文件（%2）").arg(shown(folder), systemText(error)));
    }
}

OutputFile::~OutputFile()
{
    if (!m_committed)
        discard();
}

void OutputFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty()) {
        ::unlink(local(m_temp).constData());
        removeCompanions(m_temp);
    }
}

void OutputFile::write(const char *data, qint64 size)
{
    if (m_fd < 0 || m_handedOver)
        throw Error(texts::CannotWriteFile.arg(shown(m_given)));
    if (m_buffer.size() + size > BufferBytes)
        flush();
    if (size >= BufferBytes) {
        const QByteArray big = QByteArray::fromRawData(data, size);
        m_buffer = big;
        flush();
        return;
    }
    m_buffer.append(data, size);
}

void OutputFile::flush()
{
    const char *p = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            m_buffer.clear();
            throw Error(writeError(m_given, error));
        }
        p += n;
        left -= n;
    }
    m_buffer.clear();
}

QString OutputFile::handOver()
{
    if (!m_handedOver) {
        ::close(m_fd);
        m_fd = -1;
        m_handedOver = true;
    }
    return m_temp;
}

void OutputFile::commit(const std::function<void(const QString &)> &check)
{
    if (m_committed || m_temp.isEmpty())
        throw Error(texts::CannotWriteFile.arg(shown(m_given)));
    if (m_handedOver) {
        // What the other writer left, which may be another file by now.
        m_fd = ::open(local(m_temp).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw Error(texts::CannotWriteFile.arg(shown(m_given)));
    } else {
        flush();
    }
    if (::fsync(m_fd) != 0)
        throw Error(writeError(m_given, errno));
    if (::fchmod(m_fd, m_mode) != 0)
        throw Error(writeError(m_given, errno));
    if (m_replaces && (m_uid != ::geteuid() || m_gid != ::getegid()))
        (void)!::fchown(m_fd, m_uid, m_gid); // allowed only to some; the mode is kept anyway
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throw Error(writeError(m_given, errno));
    if (check)
        check(m_temp);
    // What became of the target meanwhile: still nothing or a regular file.
    struct stat st {};
    if (::lstat(local(m_target).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw S_ISLNK(st.st_mode) ? isLink(m_given) : notRegular(m_given, st.st_mode);
    if (std::rename(local(m_temp).constData(), local(m_target).constData()) != 0)
        throw Error(writeError(m_given, errno));
    m_committed = true;
    removeCompanions(m_temp);
    syncFolder(QFileInfo(m_target).absolutePath());
}

void writeFile(const QString &target, const QByteArray &bytes)
{
    OutputFile file(target);
    file.write(bytes);
    file.commit();
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void replaceWith(const QString &from, const QString &to)
{
    struct stat st {};
    if (::lstat(local(to).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw S_ISLNK(st.st_mode) ? isLink(to) : notRegular(to, st.st_mode);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        throw Error(texts::CannotWriteFile.arg(QDir::toNativeSeparators(to)) + QStringLiteral("（%1）").arg(systemText(error)));
    }
}

void makeFolder(const QString &path)
{
    if (::mkdir(local(path).constData(), 0777) == 0)
        return;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::lstat(local(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return;
        if (S_ISLNK(st.st_mode))
            throw Error(QStringLiteral("无法创建文件夹 %1：那里是一个符号链接；不会把文件写到它指向的地方。").arg(shown(path)));
        throw Error(QStringLiteral("无法创建文件夹 %1：那里是%2，不是文件夹。").arg(shown(path), kindOf(st.st_mode)));
    }
    throw Error(QStringLiteral("无法创建文件夹：%1（%2）").arg(shown(path), systemText(error)));
}

void removeLeftovers(const QString &folder, const QString &prefix)
{
    removeLeftovers(folder, QStringList {prefix});
}

void removeLeftovers(const QString &folder, const QStringList &prefixes)
{
    // Every run of the tool reads the shared temporary folder, which may hold
    // thousands of entries: one pass of readdir, names compared as bytes.
    std::vector<QByteArray> wanted;
    for (const QString &p : prefixes)
        wanted.push_back(QFile::encodeName(p));
    std::vector<QByteArray> names;
    std::vector<qsizetype> prefixSizes;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        for (const QByteArray &p : wanted) {
            if (name.startsWith(p)) {
                names.emplace_back(name.toByteArray());
                prefixSizes.push_back(p.size());
                break;
            }
        }
    }
    ::closedir(dir);
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray &name = names[i];
        qsizetype end = prefixSizes[i];
        while (end < name.size() && name.at(end) >= '0' && name.at(end) <= '9')
            ++end;
        bool ok = false;
        const qint64 pid = name.mid(prefixSizes[i], end - prefixSizes[i]).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running (or not ours to ask)
        const QString path = base + QFile::decodeName(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (S_ISDIR(st.st_mode))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

QString wordSuffixOf(const QByteArray &head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) // an OLE compound file
        return QStringLiteral("doc");
    if (head.startsWith("{\\rtf"))
        return QStringLiteral("rtf");
    if (head.startsWith("PK\x03\x04")) // a zip; an OpenDocument names its type first
        return head.contains("application/vnd.oasis.opendocument.text") ? QStringLiteral("odt")
                                                                        : QStringLiteral("docx");
    return {};
}

} // namespace cf::fs

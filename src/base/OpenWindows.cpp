/*
 * Tells whether a project file is open in a window, by two independent routes: a question over a
 * Unix socket and flock locks on the file itself. isProjectOpen connects to the path socketName
 * gives, checks folder and peer, then exchanges one line each way. ProjectHold's shared lock and
 * ExclusiveHold's exclusive one refuse each other, and ReplacingHold turns that refusal into an
 * Error.
 */
#include "base/OpenWindows.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace cf::instance {

namespace {

constexpr int AnswerTimeoutMs = 3000;

// Closes the descriptor on each early return of isProjectOpen; a negative one is left alone. Don't
// copy it: both copies would close the same number.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    // lstat looks at the path itself, so a link to a private folder is refused.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // No group or other bit may be set: 0700 passes, 0750 leaves 050 and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString socketName()
{
    const QString forced = qEnvironmentVariable("CHENGFENG_INSTANCE");
    if (!forced.isEmpty())
        return forced;
    const QString name = QStringLiteral("chengfeng-records.sock");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QDir(runtime).filePath(name);
    // The user's own cache folder, in a folder of ours that nobody else may enter.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = QDir(cache).filePath(QStringLiteral("chengfeng-%1").arg(::geteuid()));
    QDir().mkpath(cache);
    const QByteArray encoded = QFile::encodeName(folder);
    // EEXIST is the normal case after the first run. The chmod then restores 0700, but only on a
    // real directory of this user. The path is returned whatever happens here, as isProjectOpen
    // checks the folder again.
    if (::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        if (::lstat(encoded.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            ::chmod(encoded.constData(), 0700);
    }
    return QDir(folder).filePath(name);
}

bool isProjectOpen(const QString &path, const QString &socket)
{
    // Only a socket in a folder nobody else can enter is the program's own.
    if (!QFileInfo(socket).isAbsolute() || !isPrivateFolder(QFileInfo(socket).path()))
        return false;
    const QByteArray address = QFile::encodeName(socket);
    sockaddr_un addr {};
    // Equal length is refused too: the zeroed addr must keep one byte to end the path.
    if (size_t(address.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, address.constData(), size_t(address.size()));
    const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        return false;
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A line break ends the request, so such a path would arrive cut short.
    if (absolute.contains(QLatin1Char('\n')))
        return false;
    const QByteArray request = ProjectRequest + absolute.toUtf8() + '\n';
    // send may take only part of the request. MSG_NOSIGNAL makes a closed peer an error here
    // instead of a SIGPIPE that ends the process.
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd.get(), request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    QByteArray answer;
    // The answer may come in pieces, such as "op" and "en\n". The size bound ends the loop when no
    // line break comes.
    while (!answer.endsWith('\n') && answer.size() < 64) {
        pollfd p {fd.get(), POLLIN, 0};
        if (::poll(&p, 1, AnswerTimeoutMs) <= 0)
            return false;
        char buffer[64];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        answer.append(buffer, n);
    }
    return answer == OpenAnswer;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    // A name that is not there yet is one file with another only when spelled alike.
    return (!QFileInfo::exists(a) || !QFileInfo::exists(b))
           && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

ProjectHold::ProjectHold(const QString &path)
{
    // O_CLOEXEC matters for the lock: a started program inheriting the descriptor would keep the
    // lock alive after this object closes it.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // Never waits: a repair running at this moment holds it exclusively, and
    // the window still opens (its socket still answers for it).
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ProjectHold::~ProjectHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ExclusiveHold::ExclusiveHold(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return;
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    // A lock held through another descriptor gives false, even one in this same process, since
    // flock belongs to the open file.
    m_held = rc == 0;
}

ExclusiveHold::~ExclusiveHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString openInWindowMessage(const QString &path, const QString &action)
{
    // Both arguments go in at once, so a "%2" inside the path stays as it is.
    return QStringLiteral("工程正在程序的窗口中打开，不能%2：%1\n请先在窗口中关闭这个工程。").arg(path, action);
}

ReplacingHold::ReplacingHold(const QString &path, const QString &action)
    : m_hold(path)
{
    // m_hold is already built here, so the throw still closes its descriptor.
    if (!m_hold.held())
        throw Error(openInWindowMessage(path, action));
}

} // namespace cf::instance

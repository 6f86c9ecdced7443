#include "shell/SingleInstance.h"

#include "base/OpenWindows.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cf {

namespace {
const QByteArray RaiseRequest = "raise\n";
// Followed by the path in UTF-8 and a line feed (a path holding one is not passed).
const QByteArray OpenRequest = "open ";
const QByteArray Acknowledged = "ok\n";
constexpr int ConnectTimeoutMs = 1000;
// A first copy busy for a moment still answers within this.
constexpr int AnswerTimeoutMs = 3000;

// The user id at the other end of a connected local socket; -1 when unknown.
qint64 peerUid(qintptr fd)
{
    ucred cred {};
    socklen_t size = sizeof cred;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return -1;
    return cred.uid;
}
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    return instance::socketName();
}

SingleInstance::Answer SingleInstance::askRunningCopy(const QString &file)
{
    // Asked in a local event loop, so a first copy in this very thread (tests)
    // can answer too.
    QLocalSocket socket;
    QEventLoop loop;
    Answer answer = Answer::NoCopy;
    bool connected = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::connected, &loop, [&] {
        connected = true;
        if (peerUid(socket.socketDescriptor()) != qint64(::geteuid())) {
            answer = Answer::NotOurs;
            loop.quit();
            return;
        }
        // Only the answer makes it ours; it also tells that the first copy has seen the request.
        answer = Answer::NotOurs;
        if (!file.isEmpty() && !file.contains(QLatin1Char('\n')))
            socket.write(OpenRequest + file.toUtf8() + '\n');
        else
            socket.write(RaiseRequest);
        timer.start(AnswerTimeoutMs);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (!socket.canReadLine())
            return;
        answer = socket.readLine() == Acknowledged ? Answer::Ours : Answer::NotOurs;
        loop.quit();
    });
    timer.start(ConnectTimeoutMs); // before: a local connect may complete at once
    socket.connectToServer(m_name);
    if (socket.state() != QLocalSocket::UnconnectedState || connected)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    socket.disconnect(&loop);
    socket.abort();
    return connected ? answer : Answer::NoCopy;
}

bool SingleInstance::claim(const QString &file)
{
    // The folder must be private to us, or someone else could sit on the name.
    if (!QFileInfo(m_name).isAbsolute() || !instance::isPrivateFolder(QFileInfo(m_name).path()))
        return true; // run without protection
    switch (askRunningCopy(file)) {
    case Answer::Ours:
        return false;
    case Answer::NotOurs:
        return true; // run, and leave that socket alone
    case Answer::NoCopy:
        break;
    }
    // Nobody answered: a socket file left by a crashed copy is stale.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (m_server->listen(m_name))
        return true;
    // Another first copy won the race in between.
    delete m_server;
    m_server = nullptr;
    return askRunningCopy(file) != Answer::Ours;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only this user's own copies may ask.
        if (peerUid(socket->socketDescriptor()) != qint64(::geteuid())) {
            socket->disconnectFromServer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            // chengfeng-cli asks, before it replaces a project file, whether a window has it open.
            if (line.startsWith(instance::ProjectRequest) && line.endsWith('\n')) {
                const QString path = QString::fromUtf8(line.mid(instance::ProjectRequest.size()).chopped(1));
                socket->write(m_projectQuery && m_projectQuery(path) ? instance::OpenAnswer : instance::ClosedAnswer);
                socket->flush();
                socket->disconnectFromServer();
                return;
            }
            const bool open = line.startsWith(OpenRequest) && line.endsWith('\n');
            const bool ours = line == RaiseRequest || open;
            // One request a connection: the socket is done with before anybody
            // hears of it. What the window does next may show a box, whose event
            // loop sees the other copy hang up and this socket deleted.
            socket->disconnect(this);
            if (ours) {
                socket->write(Acknowledged);
                socket->flush();
            }
            socket->disconnectFromServer();
            if (!ours)
                return;
            const QString path = open ? QString::fromUtf8(line.mid(OpenRequest.size()).chopped(1)) : QString();
            QMetaObject::invokeMethod(
                this,
                [this, open, path] {
                    emit activationRequested();
                    if (open)
                        emit openRequested(path);
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace cf

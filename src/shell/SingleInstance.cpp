#include "shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace cf {

namespace {
const QByteArray RaiseRequest = "raise\n";
// Followed by the path in UTF-8 and a line feed (a path holding one is not passed).
const QByteArray OpenRequest = "open ";
const QByteArray Acknowledged = "ok\n";
constexpr int ConnectTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    const QString forced = qEnvironmentVariable("CHENGFENG_INSTANCE");
    if (!forced.isEmpty())
        return forced;
    // The runtime folder is private to the user, so nobody else can sit on the name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("chengfeng-records.sock"));
    return QStringLiteral("chengfeng-records-%1").arg(::geteuid());
}

bool SingleInstance::askRunningCopy(const QString &file)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    if (!file.isEmpty() && !file.contains(QLatin1Char('\n')))
        socket.write(OpenRequest + file.toUtf8() + '\n');
    else
        socket.write(RaiseRequest);
    socket.waitForBytesWritten(ConnectTimeoutMs);
    // Wait for the answer so the first copy has seen the request before we end.
    while (!socket.canReadLine() && socket.waitForReadyRead(ConnectTimeoutMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim(const QString &file)
{
    if (askRunningCopy(file))
        return false;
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
    if (askRunningCopy(file))
        return false;
    return true; // run without protection
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            const bool open = line.startsWith(OpenRequest) && line.endsWith('\n');
            if (line == RaiseRequest || open) {
                socket->write(Acknowledged);
                socket->flush();
                emit activationRequested();
                if (open)
                    emit openRequested(QString::fromUtf8(line.mid(OpenRequest.size()).chopped(1)));
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace cf

// One copy per user: a second start of the real program asks the first to come
// forward and ends, also with a project file on its command line; a socket
// left by a crashed copy does not block the next start.
#include "shell/SingleInstance.h"
#include "TestGuard.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace cf;

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondProgramRaisesFirst_data();
    void secondProgramRaisesFirst();
    void boxOverTheRequest();
    void staleSocket();
    void nameLiesInAPrivateFolder_data();
    void nameLiesInAPrivateFolder();
    void silentSocketIsNotObeyed();
};

void TestSingleInstance::secondProgramRaisesFirst_data()
CF_TRY {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");
    QTest::newRow("plain") << QStringList() << QString();
    QTest::newRow("with a project file") << QStringList {QStringLiteral("/tmp/某工程.GZL")}
                                         << QStringLiteral("/tmp/某工程.GZL");
    // The running copy gets the file as the second one saw it, made absolute.
    QTest::newRow("relative, with a space") << QStringList {QStringLiteral("某 工程.GZL")}
                                            << QDir::current().absoluteFilePath(QStringLiteral("某 工程.GZL"));
}
CF_TEST_GUARD

void TestSingleInstance::secondProgramRaisesFirst()
CF_TRY {
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance.sock"));
    SingleInstance first(name);
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    QSignalSpy opens(&first, &SingleInstance::openRequested);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CHENGFENG_INSTANCE"), name);
    env.insert(QStringLiteral("CHENGFENG_HOME"), dir.path());
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(CF_APP_DIR "/chengfeng"), arguments);
    QVERIFY(second.waitForStarted());
    QVERIFY(raised.wait(15000));
    // The request is answered before it is heard of: the second copy may be gone already.
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(raised.size(), 1);
    QCOMPARE(opens.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(opens.first().first().toString(), opened);
    // It ended before doing any work of a first copy.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Info.SYS"))));
}
CF_TEST_GUARD

// The running copy answers a file it has open with a message box: its event loop
// runs while the second copy ends and its connection goes away. Nothing may use
// that connection once the box is closed.
void TestSingleInstance::boxOverTheRequest()
CF_TRY {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance.sock"));
    SingleInstance first(name);
    QVERIFY(first.claim());
    QProcess second;
    int boxes = 0;
    connect(&first, &SingleInstance::openRequested, this, [&] {
        ++boxes;
        QList<QPointer<QLocalSocket>> sockets;
        for (QLocalSocket *s : first.findChildren<QLocalSocket *>())
            sockets << s;
        auto finished = [&] {
            for (const QPointer<QLocalSocket> &s : sockets)
                if (s && s->state() != QLocalSocket::UnconnectedState)
                    return false;
            return true;
        };
        // A connection still open under the box is seen to its end: gone, as a
        // box's loop lets it go.
        const bool openUnderTheBox = !finished();
        auto gone = [&] {
            for (const QPointer<QLocalSocket> &s : sockets)
                if (s)
                    return false;
            return true;
        };
        QEventLoop box;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &box, [&] {
            if (second.state() == QProcess::NotRunning && (openUnderTheBox ? gone() : finished()))
                box.quit();
        });
        poll.start(10);
        QTimer::singleShot(15000, &box, &QEventLoop::quit);
        box.exec();
    });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CHENGFENG_INSTANCE"), name);
    env.insert(QStringLiteral("CHENGFENG_HOME"), dir.path());
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(CF_APP_DIR "/chengfeng"), {QStringLiteral("/tmp/已打开.GZL")});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 15000);
    // It ended under the box already.
    QCOMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitCode(), 0);
    // The running copy goes on serving later starts.
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    SingleInstance third(name);
    QVERIFY(!third.claim());
    QTRY_COMPARE(raised.size(), 1);
}
CF_TEST_GUARD

void TestSingleInstance::staleSocket()
CF_TRY {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("stale.sock"));
    // A bound socket file nobody listens on any more: what a crash leaves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    QVERIFY(QFile::exists(name));

    SingleInstance next(name);
    QVERIFY(next.claim());
    QSignalSpy raised(&next, &SingleInstance::activationRequested);
    SingleInstance another(name);
    QVERIFY(!another.claim());
    // The answer is part of the claim, so the request may be seen before it returns.
    QTRY_COMPARE(raised.size(), 1);
}
CF_TEST_GUARD

void TestSingleInstance::nameLiesInAPrivateFolder_data()
CF_TRY {
    QTest::addColumn<QString>("runtime");
    QTest::newRow("no runtime folder") << QString();
    QTest::newRow("a runtime folder open to all") << QStringLiteral("OPEN");
    QTest::newRow("a private runtime folder") << QStringLiteral("PRIVATE");
}
CF_TEST_GUARD

void TestSingleInstance::nameLiesInAPrivateFolder()
CF_TRY {
    QFETCH(QString, runtime);
    // Short: a socket path has room for 107 bytes.
    QTemporaryDir dir(QStringLiteral("/tmp/cf-XXXXXX"));
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedForced = qgetenv("CHENGFENG_INSTANCE");
    qunsetenv("CHENGFENG_INSTANCE");
    const QString folder = dir.filePath(QStringLiteral("runtime"));
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, runtime == QLatin1String("OPEN") ? QFileDevice::Permissions(0x7777)
                                                                                : QFileDevice::Permissions(0x7700)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    const QString name = SingleInstance::defaultName();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (!savedForced.isEmpty())
        qputenv("CHENGFENG_INSTANCE", savedForced);

    // An absolute path (a bare name would go to the shared temporary folder) in
    // a folder that is ours and closed to everybody else.
    QVERIFY2(QFileInfo(name).isAbsolute(), qPrintable(name));
    const QString parent = QFileInfo(name).path();
    QVERIFY2(!QFileInfo(parent).isSymLink(), qPrintable(parent));
    QCOMPARE(QFileInfo(parent).ownerId(), ::geteuid());
    QCOMPARE(int(QFileInfo(parent).permissions() & 0x0077), 0);
    QCOMPARE(parent == folder, runtime == QLatin1String("PRIVATE"));
    QVERIFY(!parent.startsWith(QDir::tempPath()) || parent.startsWith(dir.path()));

    SingleInstance first(name);
    QVERIFY(first.claim());
    SingleInstance second(name);
    QVERIFY(!second.claim());
}
CF_TEST_GUARD

void TestSingleInstance::silentSocketIsNotObeyed()
CF_TRY {
    // Something listens on the name but does not answer as a copy of ours.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("taken.sock"));
    QLocalServer squatter;
    QVERIFY(squatter.listen(name));
    SingleInstance next(name);
    QVERIFY(next.claim());
    // Its socket is left alone.
    QVERIFY(QFile::exists(name));
}
CF_TEST_GUARD

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

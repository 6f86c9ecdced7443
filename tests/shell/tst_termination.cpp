// The system ending the program (log-out, shutdown, kill) is not a crash: the
// real program stores what it holds and ends without asking.
#include "Fixtures.h"
#include "TestGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace cf;

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void endsCleanlyOnSignal_data()
    CF_TRY {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    CF_TEST_GUARD
    void endsCleanlyOnSignal()
    CF_TRY {
        QFETCH(int, signal);
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral("模板库")));
        QDir().mkpath(home.filePath(QStringLiteral("tmp")));
        test::makeLibrary(home.filePath(QStringLiteral("模板库/Lib.GMB")), {});
        const QString project = home.filePath(QStringLiteral("Site.GZL"));
        test::makeProjectFile(project, test::standardInfo(), QStringLiteral("Lib.GMB"));

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CHENGFENG_INSTANCE"), home.filePath(QStringLiteral("instance.sock")));
        env.insert(QStringLiteral("CHENGFENG_HOME"), home.path());
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(CF_APP_DIR "/chengfeng"), {project});
        QVERIFY(app.waitForStarted());

        // Up and working: its private working folder exists and the project window has loaded.
        QDir tmp(home.filePath(QStringLiteral("tmp")));
        QTRY_VERIFY_WITH_TIMEOUT(!tmp.entryList({QStringLiteral("CFTemp*")}, QDir::Dirs).isEmpty(), 15000);
        QTest::qWait(2500);

        ::kill(pid_t(app.processId()), signal);
        QVERIFY2(app.waitForFinished(20000), "the program asked something or hung instead of ending");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The recent list was saved and the working folder removed, as on a normal exit.
        QFile recent(home.filePath(QStringLiteral("Info.SYS")));
        QVERIFY(recent.open(QIODevice::ReadOnly));
        QVERIFY(recent.readAll().contains(QFile::encodeName(project)));
        QVERIFY(tmp.entryList({QStringLiteral("CFTemp*")}, QDir::Dirs).isEmpty());
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"

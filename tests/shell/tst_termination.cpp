// The system ending the program (log-out, shutdown, kill) is not a crash: the
// real program stores what it holds and ends without asking.
#include "Fixtures.h"
#include "TestGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace cf;

namespace {
// Whether process pid holds file open: the program keeps a project's file and
// its template library open while the project window shows them.
bool holdsOpen(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : entries)
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            return true;
    return false;
}
} // namespace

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

        // Up and working: its private working folder exists and the project window holds
        // the project and its library open.
        QDir tmp(home.filePath(QStringLiteral("tmp")));
        QTRY_VERIFY_WITH_TIMEOUT(!tmp.entryList({QStringLiteral("CFTemp*")}, QDir::Dirs).isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(app.processId(), project), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(app.processId(), home.filePath(QStringLiteral("模板库/Lib.GMB"))), 30000);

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

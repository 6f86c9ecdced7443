// Starting and supervising the office process itself.
#include "base/Error.h"
#include "TestGuard.h"
#include "document/OfficeProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestOfficeProcess : public QObject
{
    Q_OBJECT

private slots:
    void startReturnsAtOnceOnPrivateProfile();
    void defaultProfileIsOurs();
    void missingOfficeFailsReadably();
};

void TestOfficeProcess::startReturnsAtOnceOnPrivateProfile()
CF_TRY {
    QTemporaryDir dir;
    OfficeProcess::Options options;
    options.profileDir = dir.filePath(QStringLiteral("fresh profile 新")); // a new profile: exit 81, then again
    OfficeProcess office(options);
    QSignalSpy ready(&office, &OfficeProcess::ready);
    QElapsedTimer clock;
    clock.start();
    office.start();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!office.isReady());
    QVERIFY(ready.wait(120000));
    QVERIFY(office.isReady());
    QVERIFY(office.processId() > 0);
    QVERIFY(office.desktop().is());
    QVERIFY(QDir(options.profileDir + QStringLiteral("/user")).exists());
    // The user's own office profile is never created or joined.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(!QDir(config + QStringLiteral("/libreoffice")).exists());
}
CF_TEST_GUARD

void TestOfficeProcess::defaultProfileIsOurs()
CF_TRY {
    OfficeProcess office(OfficeProcess::Options {});
    QCOMPARE(office.profileDir(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/office-profile"));
}
CF_TEST_GUARD

void TestOfficeProcess::missingOfficeFailsReadably()
CF_TRY {
    QTemporaryDir empty;
    qputenv("CHENGFENG_OFFICE_DIR", empty.path().toLocal8Bit());
    OfficeProcess::Options options;
    options.profileDir = empty.filePath(QStringLiteral("profile"));
    OfficeProcess office(options);
    QSignalSpy failed(&office, &OfficeProcess::failed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!office.waitUntilReady(20000));
    qunsetenv("CHENGFENG_OFFICE_DIR");
    QVERIFY(clock.elapsed() < 10000); // known at once, not at the start timeout
    QCOMPARE(failed.count(), 1);
    QVERIFY(!office.errorString().isEmpty());
    QVERIFY_THROWS_EXCEPTION(Error, office.desktop());
}
CF_TEST_GUARD

QTEST_MAIN(TestOfficeProcess)
#include "tst_officeprocess.moc"

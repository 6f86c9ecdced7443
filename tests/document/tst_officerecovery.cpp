// A dead office is noticed, started again, and the open document comes back
// from its last stored state.
#include "OfficeFixture.h"

#include "base/Error.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace cf;
using namespace cf::test;

class TestOfficeRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(office(), qPrintable(officeFailure())); }
    void recoversAfterKill();
    void restartWithoutDocumentSaysNothing();
};

void TestOfficeRecovery::recoversAfterKill()
{
    QTemporaryDir dir;
    const QString file = makeDocument(dir.filePath(QStringLiteral("TempGc.doc")),
                                      para(bookmark(QStringLiteral("CF工程名称"), QStringLiteral("初始"))));
    LibreOfficeHost host(office(), LibreOfficeHost::Mode::Hidden);
    host.OpenDocument(file);
    host.SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("已保存"), DocumentHost::ReplaceMode);
    host.SaveDocument();
    host.SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("未保存"), DocumentHost::ReplaceMode);

    QSignalSpy restarted(&host, &DocumentHost::officeRestarted);
    const qint64 oldPid = office()->processId();
    QVERIFY(oldPid > 0);
    QCOMPARE(::kill(pid_t(oldPid), SIGKILL), 0);
    // A call that meets the dead office fails with a readable error, no crash.
    try {
        host.BookmarkText(QStringLiteral("CF工程名称"));
    } catch (const Error &e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(restarted.count() > 0 || restarted.wait(60000));
    QVERIFY(!restarted.first().first().toString().isEmpty());
    QVERIFY(office()->isReady());
    QVERIFY(office()->processId() != oldPid);

    QVERIFY(host.HasDocument());
    QCOMPARE(host.documentPath(), QFileInfo(file).absoluteFilePath());
    QCOMPARE(host.BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("已保存"));
    QVERIFY(!host.IsModified());
    host.SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("之后"), DocumentHost::ReplaceMode);
    host.SaveDocument();
    host.CloseDocument();
    host.OpenDocument(file);
    QCOMPARE(host.BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("之后"));
}

void TestOfficeRecovery::restartWithoutDocumentSaysNothing()
{
    LibreOfficeHost host(office(), LibreOfficeHost::Mode::Hidden);
    QSignalSpy restarted(&host, &DocumentHost::officeRestarted);
    QCOMPARE(::kill(pid_t(office()->processId()), SIGKILL), 0);
    QVERIFY(restarted.wait(60000));
    QVERIFY(restarted.first().first().toString().isEmpty());
    QVERIFY(office()->isReady());
}

QTEST_MAIN(TestOfficeRecovery)
#include "tst_officerecovery.moc"

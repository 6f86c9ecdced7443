// A dead office is noticed, started again, and the open document comes back
// from its last stored state.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/Error.h"

#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace cf;
using namespace cf::test;

namespace {
// Whether process pid is stopped by a signal (state T in /proc/PID/stat).
bool isStopped(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "T";
}
} // namespace

class TestOfficeRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(office(), qPrintable(officeFailure())); }
    void recoversAfterKill();
    void restartWithoutDocumentSaysNothing();
    void hungOfficeIsEnded();
    void failedCallNamesItsCause_data();
    void failedCallNamesItsCause();
};

void TestOfficeRecovery::recoversAfterKill()
CF_TRY {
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
CF_TEST_GUARD

void TestOfficeRecovery::restartWithoutDocumentSaysNothing()
CF_TRY {
    LibreOfficeHost host(office(), LibreOfficeHost::Mode::Hidden);
    QSignalSpy restarted(&host, &DocumentHost::officeRestarted);
    QCOMPARE(::kill(pid_t(office()->processId()), SIGKILL), 0);
    QVERIFY(restarted.wait(60000));
    QVERIFY(restarted.first().first().toString().isEmpty());
    QVERIFY(office()->isReady());
}
CF_TEST_GUARD

void TestOfficeRecovery::hungOfficeIsEnded()
CF_TRY {
    QTemporaryDir dir;
    OfficeProcess::Options options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    options.callTimeoutMs = 3000;
    OfficeProcess hanging(options);
    QVERIFY2(hanging.waitUntilReady(120000), qPrintable(hanging.errorString()));
    const QString source = dir.filePath(QStringLiteral("form.fodt"));
    QVERIFY(writeFile(source, fodt(para(bookmark(QStringLiteral("a"), QStringLiteral("stored"))))));
    const QString file = dir.filePath(QStringLiteral("form.doc"));
    hanging.convert(source, file);

    LibreOfficeHost host(&hanging, LibreOfficeHost::Mode::Hidden);
    host.OpenDocument(file);
    QSignalSpy restarted(&host, &DocumentHost::officeRestarted);
    const qint64 pid = hanging.processId();
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0); // alive but answering nothing
    // The stop is delivered on the office's own time: call only once it has taken.
    QTRY_VERIFY(isStopped(pid));
    QElapsedTimer clock;
    clock.start();
    try {
        host.IsModified();
        QFAIL("a hung office answered");
    } catch (const Error &e) {
        // The document is the cause: not a transient failure to retry.
        QVERIFY2(e.message().contains(QStringLiteral("无法处理")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("请稍后再试")), qPrintable(e.message()));
    }
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(restarted.count() > 0 || restarted.wait(60000));
    QVERIFY(hanging.processId() != pid);
    QCOMPARE(host.BookmarkText(QStringLiteral("a")), QStringLiteral("stored"));
}
CF_TEST_GUARD

void TestOfficeRecovery::failedCallNamesItsCause_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("officeStays");
    // A document closed under us is no dead office: the office goes on.
    QTest::newRow("closed document") << "closed" << "写入失败：文档已被关闭。" << true;
    QTest::newRow("refused call") << "refused" << "写入失败" << true;
    QTest::newRow("office killed") << "killed" << "lost" << false;
}

void TestOfficeRecovery::failedCallNamesItsCause()
CF_TRY {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, officeStays);
    OfficeProcess *office = cf::test::office();
    QVERIFY(office);
    QSignalSpy lost(office, &OfficeProcess::lost);
    const qint64 pid = office->processId();
    using namespace cf::uno;
    using css::uno::Reference;
    Reference<css::util::XModifiable> doc(
        office->desktop()->loadComponentFromURL(OUString("private:factory/swriter"), OUString("_blank"), 0,
                                                props({prop("Hidden", css::uno::Any(true))})),
        css::uno::UNO_QUERY_THROW);
    if (fault == QLatin1String("closed"))
        Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
    else if (fault == QLatin1String("killed"))
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    try {
        officeCall(
            office, QStringLiteral("写入失败"),
            [&] {
                if (fault == QLatin1String("refused"))
                    throw css::lang::IllegalArgumentException();
                doc->setModified(true);
            },
            OfficeCallMessages {QStringLiteral("lost"), QStringLiteral("hung")});
        QFAIL("the call did not fail");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    if (officeStays) {
        QCOMPARE(lost.count(), 0);
        QCOMPARE(office->processId(), pid);
        QVERIFY(office->isReady());
        if (fault != QLatin1String("closed"))
            Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
    } else {
        QVERIFY(lost.count() > 0);
        QVERIFY(office->waitUntilReady(120000));
        QVERIFY(office->processId() != pid);
    }
}
CF_TEST_GUARD

QTEST_MAIN(TestOfficeRecovery)
#include "tst_officerecovery.moc"

// What the pours and the code cells do when the word processor fails part-way:
// faults a real office does not produce on demand.
#include "NullHost.h"
#include "RecordingPrompter.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"

#include <QTest>

using namespace cf;

namespace {

// Bookmarks as a name -> text map; a call on failOn throws as the host would.
class FailingHost : public test::NullHost
{
public:
    QStringList bookmarks;
    QHash<QString, QString> texts;
    QString failOn;          // bookmark name whose write fails
    bool failTables = false; // SelectionTablesCount / SetTableCellText fail
    int tablesInSelection = 1;
    QStringList screen;      // "off"/"on" in call order

    // The failure test comes first, so a write to failOn throws before texts changes, whether or
    // not the bookmark is listed. Other writes are kept only in ReplaceMode and only for names in
    // bookmarks; the rest are dropped silently.
    void SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode) override
    {
        if (bookmark == failOn)
            throw Error(QStringLiteral("office failed"));
        if (mode == ReplaceMode && bookmarks.contains(bookmark))
            texts.insert(bookmark, value);
    }
    bool BookmarkExists(const QString &name) override { return bookmarks.contains(name); }
    int SelectionTablesCount() override
    {
        if (failTables)
            throw Error(QStringLiteral("office failed"));
        return tablesInSelection;
    }
    // Throws whatever failTables holds, so the "writing a cell" row gets its failure with the flag
    // left false.
    void SetTableCellText(int, int, int, const QString &) override { throw Error(QStringLiteral("office failed")); }
    // Logs each switch instead of acting on it, so a test can compare both the order and the
    // number of calls.
    void SetScreenUpdating(bool on) override { screen << (on ? QStringLiteral("on") : QStringLiteral("off")); }

    bool HasDocument() const override { return true; }
};

} // namespace

class TestBookmarkFillingErrors : public QObject
{
    Q_OBJECT

private slots:
    void dateTextIsZeroPadded_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("single digits") << QDate(2008, 3, 7) << QStringLiteral("2008年03月07日");
        QTest::newRow("two digits") << QDate(2026, 12, 23) << QStringLiteral("2026年12月23日");
        // A year below 1000 is padded to four digits: 987 gives 0987.
        QTest::newRow("early year") << QDate(987, 1, 31) << QStringLiteral("0987年01月31日");
    }
    void dateTextIsZeroPadded()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(dateText(date), text);
    }

    void aFailingWriteEndsThePourButScreenComesBack_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("PourAllInfo") << true;
        QTest::newRow("PourFlaggedInfo") << false;
    }
    void aFailingWriteEndsThePourButScreenComesBack()
    {
        QFETCH(bool, all);
        FailingHost host;
        // C and 日期 exist in the host, so their absence from texts later means the pour never
        // reached them, not that their bookmarks were missing.
        host.bookmarks = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("日期")};
        host.failOn = QStringLiteral("B");
        const QStringList entries {QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")};
        // A=1 is stored, B=2 throws, and the error must reach the caller with C=3 unwritten. Both
        // pours are held to the same result.
        QVERIFY_THROWS_EXCEPTION(Error, all ? PourAllInfo(host, entries, true) : PourFlaggedInfo(host, entries));
        QCOMPARE(host.texts.value(QStringLiteral("A")), QStringLiteral("1"));
        QVERIFY(!host.texts.contains(QStringLiteral("C")));
        QVERIFY(!host.texts.contains(QStringLiteral("日期")));
        // Exactly one off and one on: updating is restored although the pour left by an exception.
        QCOMPARE(host.screen, (QStringList {QStringLiteral("off"), QStringLiteral("on")}));
    }

    void refreshReportsOnlyWhenThePourFinished()
    {
        test::RecordingPrompter prompts;
        setPrompter(&prompts);
        FailingHost host;
        refreshProjectInfo(host, {QStringLiteral("A=1")}, false);
        QCOMPARE(prompts.messages, QStringList {QStringLiteral("提示|刷新所有工程信息完成!")});
        // The same host and prompter are used again, now with A failing. The count stays at 1
        // because the message from the first refresh is still in the list and the failed one adds
        // none.
        host.failOn = QStringLiteral("A");
        QVERIFY_THROWS_EXCEPTION(Error, refreshProjectInfo(host, {QStringLiteral("A=1")}, false));
        QCOMPARE(prompts.messages.size(), 1);
        setPrompter(nullptr);
    }

    void codeCellErrorsAreSwallowed_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<bool>("failTables");
        QTest::addColumn<QStringList>("screen");
        // Each row fails at a later step. The first two expect an empty log, as screen updating is
        // not yet touched when they fail; the third fails between off and on.
        QTest::newRow("locating the bookmark") << QStringLiteral("CodeCell0") << false << QStringList {};
        QTest::newRow("counting tables") << QString() << true << QStringList {};
        QTest::newRow("writing a cell") << QString() << false << QStringList {QStringLiteral("off"), QStringLiteral("on")};
    }
    void codeCellErrorsAreSwallowed()
    {
        QFETCH(QString, failOn);
        QFETCH(bool, failTables);
        QFETCH(QStringList, screen);
        FailingHost host;
        host.bookmarks = {QStringLiteral("CodeCell0")};
        host.failOn = failOn;
        host.failTables = failTables;
        // Nothing is caught here, so an error escaping WriteCodeCells would itself fail the test.
        WriteCodeCells(host, 12);
        QCOMPARE(host.screen, screen);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBookmarkFillingErrors)
#include "tst_bookmarkfilling_errors.moc"

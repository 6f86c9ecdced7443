// A place found in a record's text, selected in the open document: the n-th
// occurrence from the start, letter case ignored, in paragraphs and cells.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "document/LibreOfficeHost.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;

// The document is made once, and each row opens it in a host of its own, so no selection carries
// over from one row to the next.
class TestSelectText : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Set by initTestCase; the rows only read the file, so they can share it.
    QString m_doc;

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // The order of the parts fixes the numbers: C30 in the paragraph is 0, C30 in the cell 1,
        // c30 in the last paragraph 2.
        m_doc = test::makeDocument(m_dir.filePath(QStringLiteral("t.doc")),
                                   test::para(QStringLiteral("混凝土 C30，一层东区")) +
                                       test::table(QStringLiteral("T"), {{QStringLiteral("强度"), QStringLiteral("C30")}}) +
                                       test::para(QStringLiteral("复测 c30 合格")));
    }
    CF_TEST_GUARD

    void selects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QString>("selected"); // empty: not found
        QTest::newRow("first, in a paragraph") << QStringLiteral("c30") << 0 << QStringLiteral("C30");
        QTest::newRow("second, in a cell") << QStringLiteral("C30") << 1 << QStringLiteral("C30");
        // The selection gives the document's own letters, not those searched for.
        QTest::newRow("third, another case") << QStringLiteral("C30") << 2 << QStringLiteral("c30");
        // The three matches are 0 to 2, so 3 is the first number with nothing behind it.
        QTest::newRow("fewer than asked") << QStringLiteral("C30") << 3 << QString();
        QTest::newRow("chinese, part of a word") << QStringLiteral("一层东") << 0 << QStringLiteral("一层东");
        QTest::newRow("nowhere") << QStringLiteral("三层") << 0 << QString();
    }
    void selects()
    CF_TRY {
        QFETCH(QString, text);
        QFETCH(int, occurrence);
        QFETCH(QString, selected);
        LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
        host.OpenDocument(m_doc);
        const bool found = host.SelectText(text, occurrence);
        QCOMPARE(found, !selected.isEmpty());
        if (found)
            QCOMPARE(host.SelectionText(), selected);
        // Selecting must not count as a change.
        QVERIFY(!host.IsModified());
        host.CloseDocument();
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestSelectText)
#include "tst_selecttext.moc"

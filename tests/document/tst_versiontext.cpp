// Comparing two versions of a record: the documents' text through the office, and the line comparison.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/TextDiff.h"
#include "document/DocumentText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;

// The compare rows test the line comparison alone, without an office. The last test asks for the
// office itself instead of in an initTestCase, so a missing office fails that test and not the
// others.
class TestVersionText : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Puts a comparison into one string, so that a row can state kind, text and order at once: a
    // space for a line in both, a minus for a removed one, a plus for an added one.
    static QString marked(const std::vector<textdiff::Line> &lines)
    {
        QStringList out;
        for (const textdiff::Line &l : lines)
            out << (l.kind == textdiff::Line::Same ? QStringLiteral(" ") : l.kind == textdiff::Line::Removed ? QStringLiteral("-") : QStringLiteral("+")) + l.text;
        // The lines are joined with a bar, so the rows' own texts must not contain one.
        return out.join(QLatin1Char('|'));
    }

private slots:
    void compare_data()
    {
        QTest::addColumn<QStringList>("older");
        QTest::addColumn<QStringList>("newer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same") << QStringList {"a", "b"} << QStringList {"a", "b"} << " a| b";
        // A changed line is no kind of its own: it is one removed and one added, in that order.
        QTest::newRow("changed line") << QStringList {"a", "b", "c"} << QStringList {"a", "B", "c"} << " a|-b|+B| c";
        QTest::newRow("added at end") << QStringList {"a"} << QStringList {"a", "b"} << " a|+b";
        QTest::newRow("removed at start") << QStringList {"a", "b"} << QStringList {"b"} << "-a| b";
        QTest::newRow("from nothing") << QStringList {} << QStringList {"x"} << "+x";
        // Three of the four lines can be kept in order only if the first y goes; matching less
        // well would report more changes.
        QTest::newRow("repeated lines") << QStringList {"x", "y", "x", "y"} << QStringList {"x", "x", "y"} << " x|-y| x| y";
    }
    void compare()
    {
        QFETCH(QStringList, older);
        QFETCH(QStringList, newer);
        QFETCH(QString, expected);
        QCOMPARE(marked(textdiff::compare(older, newer)), expected);
    }

    void textOfWordDocumentsIncludesTables()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        const QString older = test::makeDocument(m_dir.filePath(QStringLiteral("v1.doc")),
                                                 test::para(QStringLiteral("检验批质量验收记录"))
                                                     + test::table(QStringLiteral("T"), {{QStringLiteral("部位"), QStringLiteral("一层")}}));
        const QString newer = test::makeDocument(m_dir.filePath(QStringLiteral("v2.doc")),
                                                 test::para(QStringLiteral("检验批质量验收记录"))
                                                     + test::table(QStringLiteral("T"), {{QStringLiteral("部位"), QStringLiteral("二层")}}));
        const QStringList a = documentText(test::office(), older, m_dir.path());
        const QStringList b = documentText(test::office(), newer, m_dir.path());
        // contains() on a list wants a whole entry, so the cell's text has to be a line of its own
        // and not part of a longer one.
        QVERIFY2(a.contains(QStringLiteral("一层")), qPrintable(a.join(QLatin1Char('|'))));
        QVERIFY(a.contains(QStringLiteral("检验批质量验收记录")));
        QStringList changed;
        for (const textdiff::Line &l : textdiff::compare(a, b))
            if (l.kind != textdiff::Line::Same)
                changed << l.text;
        // Just the changed cell, old text before new. The label cell next to it and the paragraph
        // are equal in both and must not show up.
        QCOMPARE(changed, (QStringList {QStringLiteral("一层"), QStringLiteral("二层")}));
        // No text document: said, not read as noise.
        test::writeFile(m_dir.filePath(QStringLiteral("bad.doc")), "not a document");
        QVERIFY_THROWS_EXCEPTION(Error, documentText(test::office(), m_dir.filePath(QStringLiteral("bad.doc")), m_dir.path()));
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestVersionText)
#include "tst_versiontext.moc"

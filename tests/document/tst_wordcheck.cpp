// The cheap look at a word file's container, on files the office itself wrote:
// whole ones in every format we take, cut ones, damaged ones and ones with an
// opening password.
#include "OfficeFixture.h"
#include "base/WordCheck.h"

#include <QTest>

#include <sys/stat.h>

using namespace cf;
using word::Verdict;

namespace {

// The office's save of the test text as suffix, with an opening password when given.
QString officeSave(const QString &dir, const QString &suffix, const QString &password = QString())
{
    static const QHash<QString, const char *> filters = {{"doc", "MS Word 97"},
                                                         {"docx", "MS Word 2007 XML"},
                                                         {"odt", "writer8"},
                                                         {"rtf", "Rich Text Format"}};
    const QString target = dir + QStringLiteral("/saved%1.%2").arg(password.isEmpty() ? "" : "-locked", suffix);
    return test::officeSaveBody(target,
                                test::para(QStringLiteral("检查记录 C30 一层东区"))
                                    + test::table(QStringLiteral("T"), {{QStringLiteral("a"), QStringLiteral("b")}}),
                                filters.value(suffix), password);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(test::writeFile(path, bytes));
}

} // namespace

class TestWordCheck : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
    }

    void savedFiles_data()
    {
        QTest::addColumn<QString>("suffix");
        for (const char *s : {"doc", "docx", "odt", "rtf"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }

    // A whole save is whole, with the size it has; every cut of it is not.
    void savedFiles()
    {
        QFETCH(QString, suffix);
        const QString saved = officeSave(m_dir.path(), suffix);
        const QByteArray bytes = test::readFile(saved);
        const word::Check whole = word::checkFile(saved, bytes.size());
        QCOMPARE(whole.verdict, Verdict::Whole);
        QCOMPARE(whole.suffix, suffix);
        QCOMPARE(word::checkFile(saved, bytes.size() + 1).verdict, Verdict::Short);

        const QString cut = m_dir.filePath(QStringLiteral("cut.") + suffix);
        for (const double part : {0.0, 0.1, 0.5, 0.9, 0.99}) {
            const qsizetype keep = qMax<qsizetype>(qsizetype(bytes.size() * part), part > 0 ? 1 : 0);
            writeBytes(cut, bytes.left(keep));
            const Verdict v = word::checkFile(cut).verdict;
            QVERIFY2(v == Verdict::Short || v == Verdict::Damaged || (keep < 80 && v == Verdict::NotWord),
                     qPrintable(QStringLiteral("%1 of %2 bytes passed").arg(keep).arg(bytes.size())));
        }
        // A save cut at a sector's end, as a full disk leaves it.
        if (suffix == QLatin1String("doc")) {
            writeBytes(cut, bytes.left(bytes.size() - 512));
            QCOMPARE(word::checkFile(cut).verdict, Verdict::Short);
        }
    }

    // The office writes Word 97's own encryption; the verdict comes from the FIB.
    void locked()
    {
        const QString saved = officeSave(m_dir.path(), QStringLiteral("doc"), QStringLiteral("secret"));
        QCOMPARE(word::checkFile(saved).verdict, Verdict::Encrypted);
    }

    void others_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("empty") << QByteArray() << Verdict::Short;
        QTest::newRow("text") << QByteArray("just some text\n") << Verdict::NotWord;
        QTest::newRow("png") << QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") << Verdict::NotWord;
        QTest::newRow("ole zeroed header") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(1024, '\0')
                                           << Verdict::Damaged;
        QTest::newRow("rtf unclosed") << QByteArray("{\\rtf1 {\\b bold} text") << Verdict::Short;
        QTest::newRow("rtf escaped brace") << QByteArray("{\\rtf1 a \\} b}") << Verdict::Whole;
        QTest::newRow("rtf junk after") << QByteArray("{\\rtf1 a}}x") << Verdict::Damaged;
        QTest::newRow("zip no directory") << QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x') << Verdict::Short;
    }

    void others()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Verdict, verdict);
        const QString path = m_dir.filePath(QStringLiteral("other"));
        writeBytes(path, bytes);
        QCOMPARE(word::checkFile(path).verdict, verdict);
    }

    void notAFile()
    {
        QCOMPARE(word::checkFile(m_dir.path()).verdict, Verdict::Damaged);
        QCOMPARE(word::checkFile(m_dir.filePath(QStringLiteral("missing.doc"))).verdict, Verdict::Damaged);
        // A pipe in a file's place is looked at, not waited on.
        const QString fifo = m_dir.filePath(QStringLiteral("pipe.doc"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(word::checkFile(fifo).verdict, Verdict::Damaged);
        QFile::remove(fifo);
    }
};

QTEST_GUILESS_MAIN(TestWordCheck)
#include "tst_wordcheck.moc"

// The PDFs the office writes are taken only whole: one cut short (a full disk,
// a writer that stopped) is refused even where qpdf could rebuild it.
#include "TestGuard.h"

#include "base/Error.h"
#include "records/PdfArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

namespace {

// A PDF of the given number of empty pages, with a correct cross-reference table.
QByteArray makePdf(int pages)
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

class TestPdfArchive : public QObject
{
    Q_OBJECT

private slots:
    void onlyWholeFilesCount_data()
    {
        QTest::addColumn<int>("cut"); // bytes cut off the end; -1: half the file, -2: all of it
        QTest::newRow("whole") << 0;
        QTest::newRow("without its last line") << 6;
        QTest::newRow("without the trailer") << 60;
        QTest::newRow("half") << -1;
        QTest::newRow("empty") << -2;
    }
    void onlyWholeFilesCount()
    CF_TRY {
        QFETCH(int, cut);
        const bool whole = cut == 0;
        const QTemporaryDir dir;
        const QByteArray pdf = makePdf(3);
        const QByteArray bytes = pdf.left(cut == -1 ? pdf.size() / 2 : cut == -2 ? 0 : pdf.size() - cut);
        const QString file = dir.filePath(QStringLiteral("record.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        int pages = -1;
        QString error;
        try {
            pages = PdfMerge::pageCount(file);
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(pages, whole ? 3 : -1);
        if (!whole)
            QVERIFY2(error.contains(QStringLiteral("record.pdf")), qPrintable(error));

        // Merging takes the same files only.
        PdfMerge merge;
        bool added = true;
        try {
            merge.add(file);
        } catch (const Error &) {
            added = false;
        }
        QCOMPARE(added, whole);
    }
    CF_TEST_GUARD

    // The merged file, read back before it replaces the target, has every page.
    void mergedReadsBackWhole()
    CF_TRY {
        const QTemporaryDir dir;
        const QString one = dir.filePath(QStringLiteral("1.pdf")), two = dir.filePath(QStringLiteral("2.pdf"));
        for (const auto &[path, pages] : {std::pair {one, 2}, std::pair {two, 3}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(makePdf(pages));
        }
        PdfMerge merge;
        QCOMPARE(merge.add(one), 0);
        QCOMPARE(merge.add(two), 2);
        const QString out = dir.filePath(QStringLiteral("all.pdf"));
        merge.write(out, QStringLiteral("工程"), {{QStringLiteral("一"), 0, {}}, {QStringLiteral("二"), 2, {}}}, false);
        QCOMPARE(PdfMerge::pageCount(out), 5);
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestPdfArchive)
#include "tst_pdfarchive.moc"

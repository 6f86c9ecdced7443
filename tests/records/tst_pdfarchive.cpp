// The PDFs the office writes are taken only whole: one cut short (a full disk,
// a writer that stopped) is refused even where qpdf could rebuild it.
#include "TestGuard.h"

#include "base/Error.h"
#include "records/PdfArchive.h"

#include "PdfText.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

namespace {

// A PDF of the given number of empty pages, with a correct cross-reference table.
QByteArray makePdf(int pages, const QByteArray &box = "[0 0 595 842]", int rotate = 0)
{
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (int i = 0; i < pages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Rotate " + QByteArray::number(rotate) + " >>";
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

    // A PDF/A archive's metadata says what its document information says, and is left unfiltered.
    void archiveMetadataMatchesTheInformation()
    CF_TRY {
        const QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("out.pdf"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(makePdf(1));
        f.close();
        PdfMerge merge;
        merge.add(in);
        const QString title = QStringLiteral("滨江<3号楼> & 地基");
        merge.write(out, title, {}, true);
        QPDF q;
        q.processFile(QFile::encodeName(out).constData());
        QPDFObjectHandle metadata = q.getRoot().getKey("/Metadata");
        QVERIFY(metadata.isStream());
        QVERIFY(!metadata.getDict().hasKey("/Filter"));
        const QString xmp = QString::fromUtf8([&] { auto b = metadata.getRawStreamData(); return QByteArray(reinterpret_cast<const char *>(b->getBuffer()), qsizetype(b->getSize())); }());
        QPDFObjectHandle info = q.getTrailer().getKey("/Info");
        QCOMPARE(QString::fromStdString(info.getKey("/Title").getUTF8Value()), title);
        QVERIFY2(xmp.contains(QStringLiteral("<rdf:li xml:lang=\"x-default\">%1</rdf:li>").arg(title.toHtmlEscaped())), qPrintable(xmp));
        QVERIFY2(xmp.contains(QStringLiteral("<pdf:Producer>%1</pdf:Producer>")
                                  .arg(QString::fromStdString(info.getKey("/Producer").getUTF8Value()))),
                 qPrintable(xmp));
        QVERIFY(xmp.contains(QStringLiteral("<pdfaid:part>2</pdfaid:part>")));
    }
    CF_TEST_GUARD

    // A stamped number reads upright at the bottom right of the page as a
    // viewer shows it, whatever the page's box and turn.
    void stampedNumberAtTheBottomRight_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<int>("rotate");
        QTest::newRow("portrait") << QByteArray("[0 0 595 842]") << 0;
        QTest::newRow("landscape box") << QByteArray("[0 0 842 595]") << 0;
        QTest::newRow("box off the origin") << QByteArray("[100 50 695 892]") << 0;
        QTest::newRow("turned 90") << QByteArray("[0 0 595 842]") << 90;
        QTest::newRow("turned 180") << QByteArray("[0 0 595 842]") << 180;
        QTest::newRow("turned 270") << QByteArray("[0 0 595 842]") << 270;
    }
    void stampedNumberAtTheBottomRight()
    CF_TRY {
        QFETCH(QByteArray, box);
        QFETCH(int, rotate);
        const QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.pdf")), out = dir.filePath(QStringLiteral("out.pdf"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(makePdf(2, box, rotate));
        f.close();
        PdfMerge merge;
        merge.add(in);
        merge.stampNumber(0, 7);
        merge.stampNumber(1, 128);
        merge.write(out, QStringLiteral("工程"), {}, false);
        const test::PdfText text = test::pdfText(out);
        QCOMPARE(text.pages.size(), 2);
        QCOMPARE(text.words.size(), 2);
        for (int p = 0; p < 2; ++p) {
            const test::PdfWord &w = text.words[p];
            // pdftotext gives the box unturned and the words as shown.
            const QSizeF page = rotate % 180 ? text.pages[p].transposed() : text.pages[p];
            QCOMPARE(w.text, p == 0 ? QStringLiteral("7") : QStringLiteral("128"));
            QVERIFY2(w.xMax > page.width() - 60 && w.xMax < page.width() - 20 && w.yMax > page.height() - 40
                         && w.yMax < page.height() - 10,
                     qPrintable(QStringLiteral("%1,%2 on %3x%4").arg(w.xMax).arg(w.yMax).arg(page.width()).arg(page.height())));
            // Upright: the word is as tall as one line.
            QVERIFY(w.yMax - w.yMin < 15);
        }
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestPdfArchive)
#include "tst_pdfarchive.moc"

// chengfeng-cli volumes, run as a process on a project made from the sample
// library with the real office: the volumes' catalogues are read back from
// the PDFs with pdftotext and held against the numbers stamped on the pages
// and against where each record really begins; the project file stays as it was.
#include "CliRunner.h"
#include "OfficeFixture.h"
#include "PdfText.h"
#include "TestGuard.h"

#include "data/Database.h"
#include "records/ArchiveVolumes.h"
#include "data/ProjectFile.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace cf;

namespace {

QList<QStringList> rows(const QString &out)
{
    QList<QStringList> list;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list << line.split(QLatin1Char('\t'));
    return list;
}

QString pageText(const QString &pdf, int page)
{
    return test::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                       QString::number(page), pdf, QStringLiteral("-")});
}

// What a volume's PDF says of itself and what its pages hold.
struct VolumeRead
{
    int pages = 0;
    QStringList stamped;      // per page: the lowest word, rightmost of its line
    QList<int> cataloguePages; // 1-based
    QStringList pageColumn;   // the catalogue's 页次, row by row
    QStringList texts;        // per page, the whole text
    int notesTotal = -1;      // 本案卷共有文件材料 N 页
    QList<QPair<QString, int>> outline; // top-level entries: title, page (1-based)
};

VolumeRead readVolume(const QString &pdf)
{
    VolumeRead v;
    const test::PdfText t = test::pdfText(pdf);
    v.pages = int(t.pages.size());
    for (int p = 1; p <= v.pages; ++p) {
        const test::PdfWord *low = nullptr;
        for (const test::PdfWord &w : t.words)
            if (w.page == p && (!low || w.yMax > low->yMax + 1 || (qAbs(w.yMax - low->yMax) <= 1 && w.xMax > low->xMax)))
                low = &w;
        v.stamped << (low ? low->text : QString());
        v.texts << pageText(pdf, p);
        // A catalogue page: its column heads, repeated on every page.
        if (v.texts.back().contains(QStringLiteral("文件题名")) && v.texts.back().contains(QStringLiteral("责任者")))
            v.cataloguePages << p;
    }
    // The 页次 column: the words below its heading, between its edges, in reading order.
    for (int p : v.cataloguePages) {
        const test::PdfWord *head = nullptr;
        for (const test::PdfWord &w : t.words)
            if (w.page == p && w.text == QStringLiteral("页次"))
                head = &w;
        if (!head)
            continue;
        QList<const test::PdfWord *> column;
        const double left = head->xMin - 8, right = head->xMax + 8;
        for (const test::PdfWord &w : t.words)
            if (w.page == p && w.yMin > head->yMin + 5 && w.xMin >= left && w.xMax <= right && w.yMax < t.pages[p - 1].height() - 40)
                column << &w;
        std::sort(column.begin(), column.end(), [](auto *a, auto *b) { return a->yMin < b->yMin; });
        for (auto *w : column)
            v.pageColumn << w->text;
    }
    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData());
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
    QPDFOutlineDocumentHelper outlines(q);
    for (QPDFOutlineObjectHelper &o : outlines.getTopLevelOutlines()) {
        int page = 0;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == o.getDestPage().getObjGen())
                page = int(i) + 1;
        v.outline.append({QString::fromStdString(o.getTitle()), page});
    }
    static const QRegularExpression total(QStringLiteral("共有文件材料\\s*(\\d+)\\s*页"));
    const QRegularExpressionMatch m = total.match(v.texts.value(v.pages - 1));
    if (m.hasMatch())
        v.notesTotal = m.captured(1).toInt();
    return v;
}

} // namespace

class TestCliVolumes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_project;
    QMap<QString, QString> m_names; // record ID -> its lot name, printed on its first page
    int m_longestCatalogue = 0;     // pages, of the volumes checked last
    QString m_dated;                // the record whose date bookmark holds a date

    test::CliRun cli(const QStringList &args) { return test::runCli(QStringLiteral(CF_APP_DIR), args, 600000); }

    // A record of several pages: its name on the first, filler after.
    void makeLong(const QString &id, const QString &name)
    {
        QString body = test::para(name);
        for (int i = 0; i < 420; ++i)
            body += test::para(QStringLiteral("续 %1").arg(i));
        const QString file = m_dir.filePath(QStringLiteral("long-%1.doc").arg(id));
        test::makeDocument(file, body);
        const test::CliRun r = cli({QStringLiteral("put"), m_project, id, file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // Every volume of a run checked against itself; returns the files by label order.
    void checkVolumes(const QList<QStringList> &planned, const QList<QStringList> &written)
    {
        QCOMPARE(written.size(), planned.size());
        for (int v = 0; v < written.size(); ++v) {
            const QString file = written[v][0];
            const QStringList ids = planned[v][3].split(QLatin1Char(','));
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
            QCOMPARE(written[v][1].toInt(), ids.size());
            const VolumeRead read = readVolume(file);
            QCOMPARE(read.pages, written[v][2].toInt());
            // Opens with the cover and the catalogue, ends with the notes sheet.
            QVERIFY2(read.texts.value(0).contains(QStringLiteral("案卷题名")), qPrintable(file));
            QVERIFY(!read.cataloguePages.isEmpty());
            QCOMPARE(read.cataloguePages.first(), 2);
            QCOMPARE(read.cataloguePages.last(), read.cataloguePages.size() + 1);
            m_longestCatalogue = std::max(m_longestCatalogue, int(read.cataloguePages.size()));
            QVERIFY(QString(read.texts.value(read.pages - 1)).remove(QLatin1Char(' ')).contains(QStringLiteral("卷内备考表")));
            QCOMPARE(read.notesTotal, read.pages);
            // Every page carries its number at the bottom right.
            for (int p = 1; p <= read.pages; ++p)
                QCOMPARE(read.stamped.value(p - 1), QString::number(p));
            // One 页次 per record, each where the record's first page is.
            QCOMPARE(read.pageColumn.size(), ids.size());
            QCOMPARE(read.outline.size(), ids.size() + 3);
            QCOMPARE(read.outline.first(), (QPair<QString, int>(QStringLiteral("案卷封面"), 1)));
            QCOMPARE(read.outline.value(1), (QPair<QString, int>(QStringLiteral("卷内目录"), 2)));
            QCOMPARE(read.outline.last(), (QPair<QString, int>(QStringLiteral("卷内备考表"), read.pages)));
            for (int k = 0; k < ids.size(); ++k) {
                const QString name = m_names.value(ids[k]);
                int first = 0;
                for (int p = 1; p <= read.pages && !first; ++p)
                    if (!read.cataloguePages.contains(p) && read.texts[p - 1].contains(name))
                        first = p;
                const QStringList range = read.pageColumn[k].split(QLatin1Char('-'));
                QVERIFY2(first > 0, qPrintable(name));
                QCOMPARE(range[0].toInt(), first);
                // The outline lists the row, pointing at the same page.
                QCOMPARE(read.outline.value(k + 2).second, first);
                QVERIFY2(read.outline.value(k + 2).first.contains(name), qPrintable(read.outline.value(k + 2).first));
                // The last row gives the range, ending before the notes sheet.
                if (k == ids.size() - 1)
                    QCOMPARE(range.value(1, range[0]).toInt(), read.pages - 1);
            }
        }
    }

private slots:
    // Five divisions: the first with forty records, a catalogue of more than
    // one page; two records in each of the others, those of the second of
    // several pages each.
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        m_project = m_dir.filePath(QStringLiteral("档案楼.GZL"));
        test::CliRun r = cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList firstOfDivision;
        QSet<QString> seen;
        for (const QStringList &t : rows(cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).out))
            if (t.value(4) == QStringLiteral("JYP") && !seen.contains(t.value(5).left(2)) && firstOfDivision.size() < 5) {
                seen.insert(t[5].left(2));
                firstOfDivision << t[1];
            }
        QCOMPARE(firstOfDivision.size(), 5);
        for (int d = 0; d < 5; ++d) {
            QStringList names;
            for (int i = 0; i < (d == 0 ? 40 : 2); ++i)
                names << QStringLiteral("D%1R%2").arg(d + 1).arg(i + 1, 2, 10, QLatin1Char('0'));
            const QList<QStringList> made
                = rows(cli(QStringList {QStringLiteral("add"), m_project, firstOfDivision[d]} + names).out);
            QCOMPARE(made.size(), names.size() + 1);
            for (int i = 0; i < names.size(); ++i)
                m_names.insert(made[i + 1][0], names[i]);
            const QString a = names[0], b = names[1];
            if (d == 1) {
                makeLong(made[1][0], a);
                makeLong(made[2][0], b);
            }
            if (d == 2)
                m_dated = made[1][0];
        }
        // A record signed on a day of its own.
        const QString file = m_dir.filePath(QStringLiteral("dated.doc"));
        test::makeDocument(file, test::para(QStringLiteral("D3R01")) + test::para(test::bookmark(QStringLiteral("日期"), QStringLiteral("2023年05月06日"))));
        r = cli({QStringLiteral("put"), m_project, m_dated, file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    CF_TEST_GUARD

    // The plan and the volumes of one rule and page limit; the project file is
    // not written, not even touched.
    void volumesMatchTheirPages_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("volumes");
        QTest::addColumn<int>("split"); // divisions in two parts
        QTest::newRow("by division") << QStringList() << 5 << 0;
        QTest::newRow("by division, 20 pages") << QStringList {QStringLiteral("--pages"), QStringLiteral("20")} << 7 << 2;
        QTest::newRow("one volume") << QStringList {QStringLiteral("--by"), QStringLiteral("one")} << 1 << 0;
    }
    void volumesMatchTheirPages()
    CF_TRY {
        QFETCH(QStringList, options);
        QFETCH(int, volumes);
        QFETCH(int, split);
        const QByteArray before = test::readFile(m_project);
        const QDateTime modified = QFileInfo(m_project).lastModified();
        const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(QTest::currentDataTag()));

        test::CliRun r = cli(QStringList {QStringLiteral("volumes"), m_project, out, QStringLiteral("--plan")} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> planned = rows(r.out);
        QCOMPARE(planned.size(), volumes);
        QVERIFY2(!QFileInfo::exists(out), "a plan writes nothing");
        int parts = 0;
        for (const QStringList &p : planned)
            parts += p[0].contains(QStringLiteral("第2册"));
        QCOMPARE(parts, split);
        for (const QStringList &p : planned)
            if (split && p[0].contains(QStringLiteral("册")))
                QVERIFY2(p[2].toInt() <= 20 || p[1] == QLatin1String("1"), qPrintable(p.join(QLatin1Char(' '))));

        r = cli(QStringList {QStringLiteral("volumes"), m_project, out} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        m_longestCatalogue = 0;
        checkVolumes(planned, rows(r.out));
        // Forty records take the catalogue over a page, and its pages count.
        if (!split)
            QVERIFY(m_longestCatalogue > 1);
        QCOMPARE(test::readFile(m_project), before);
        QCOMPARE(QFileInfo(m_project).lastModified(), modified);
    }
    CF_TEST_GUARD

    // A record's date goes into its catalogue row, and the volume's last dated
    // record's onto the cover; a volume without one is dated today.
    void datesFromTheRecords()
    CF_TRY {
        const QString out = m_dir.filePath(QStringLiteral("dates"));
        const test::CliRun r = cli({QStringLiteral("volumes"), m_project, out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> files = rows(r.out);
        QCOMPARE(files.size(), 5);
        const auto squeezed = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
        for (int v = 0; v < files.size(); ++v) {
            const QString cover = squeezed(pageText(files[v][0], 1)), catalogue = squeezed(pageText(files[v][0], 2));
            const bool dated = v == 2;
            QVERIFY2(cover.contains(dated ? QStringLiteral("2023年05月06日") : today), qPrintable(cover));
            QCOMPARE(cover.contains(today), !dated);
            QCOMPARE(catalogue.contains(QStringLiteral("20230506")), dated);
        }
    }
    CF_TEST_GUARD

    // Dates come from the content index where its entry is current, and from
    // the record itself wherever the entry is behind it.
    void datesAgainstTheIndex_data()
    {
        QTest::addColumn<QString>("change"); // after the copy is indexed
        QTest::addColumn<QString>("expected");
        QTest::newRow("indexed") << QString() << QStringLiteral("2023年05月06日");
        QTest::newRow("entry read, not the office") << QStringLiteral("facts") << QStringLiteral("2022年01月02日");
        QTest::newRow("stored since") << QStringLiteral("put") << QStringLiteral("2024年07月08日");
        QTest::newRow("changed behind the index") << QStringLiteral("row") << QStringLiteral("2024年07月08日");
        QTest::newRow("never indexed") << QStringLiteral("unindexed") << QStringLiteral("2023年05月06日");
    }
    void datesAgainstTheIndex()
    CF_TRY {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        const QString copy = m_dir.filePath(QStringLiteral("index-%1.GZL").arg(QTest::currentDataTag()));
        QVERIFY(QFile::copy(m_project, copy));
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        test::CliRun r;
        if (change != QLatin1String("unindexed")) {
            r = cli({QStringLiteral("index"), copy});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        const QString later = m_dir.filePath(QStringLiteral("later.doc"));
        test::makeDocument(later, test::para(QStringLiteral("D3R01")) + test::para(QStringLiteral("复查"))
                                      + test::para(test::bookmark(QStringLiteral("日期"), QStringLiteral("2024年07月08日"))));
        if (change == QLatin1String("put")) {
            r = cli({QStringLiteral("put"), copy, m_dated, later});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        } else if (change == QLatin1String("facts") || change == QLatin1String("row")) {
            // Written past the program, as another tool would.
            ProjectFile pf;
            pf.open(copy);
            Query q(pf.connection());
            if (change == QLatin1String("facts")) {
                q.setSql(QStringLiteral("UPDATE CFRecordText SET Facts=replace(Facts, '2023年05月06日', '2022年01月02日') WHERE ID=:i"));
            } else {
                q.setSql(QStringLiteral("UPDATE ZLTable SET GridFile=:a WHERE ID=:i"));
                q.setBlobFromFile(QStringLiteral("a"), later);
            }
            q.setInt(QStringLiteral("i"), m_dated.toLongLong());
            q.open();
            QCOMPARE(pf.connection().changes(), 1);
        }
        const QString out = m_dir.filePath(QStringLiteral("index-out-%1").arg(QTest::currentDataTag()));
        r = cli({QStringLiteral("volumes"), copy, out, QStringLiteral("--by"), QStringLiteral("one"), QStringLiteral("--node"), m_dated});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = rows(r.out).value(0).value(0);
        const auto squeezed = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
        QVERIFY2(squeezed(pageText(file, 1)).contains(expected), qPrintable(pageText(file, 1)));
        const QString compact = QDate::fromString(expected, QStringLiteral("yyyy年MM月dd日")).toString(QStringLiteral("yyyyMMdd"));
        QVERIFY2(squeezed(pageText(file, 2)).contains(compact), qPrintable(pageText(file, 2)));
    }
    CF_TEST_GUARD

    // The acceptance records of the statistics go into the volumes of their
    // divisions, after the division's own records.
    void acceptanceRecordsJoinTheirDivision()
    CF_TRY {
        const QString copy = m_dir.filePath(QStringLiteral("统计.GZL"));
        QVERIFY(QFile::copy(m_project, copy));
        test::CliRun r = cli({QStringLiteral("stats"), copy});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // ID -> the name of the division record above it.
        QMap<QString, QString> division;
        QMap<QString, QString> names;
        for (const QStringList &n : rows(cli({QStringLiteral("tree"), copy}).out)) {
            names.insert(n[1], n.value(7));
            if (n.value(4) == QLatin1String("-2"))
                division.insert(n[1], n.value(7));
            else if (n.value(4) == QLatin1String("-3") || n.value(4) == QLatin1String("-4"))
                division.insert(n[1], division.value(n[2]));
        }
        QCOMPARE(division.size(), 15);
        r = cli({QStringLiteral("volumes"), copy, m_dir.filePath(QStringLiteral("stats")), QStringLiteral("--plan")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> plan = rows(r.out);
        QCOMPARE(plan.size(), 5);
        for (const QStringList &volume : plan) {
            const QStringList ids = volume[3].split(QLatin1Char(','));
            QStringList generated;
            for (const QString &id : ids)
                if (division.contains(id))
                    generated << id;
            QCOMPARE(generated.size(), 3);
            QCOMPARE(ids.mid(ids.size() - 3), generated);
            for (const QString &id : generated)
                QCOMPARE(division.value(id), volume[0]);
        }
    }
    CF_TEST_GUARD

    // A region's own catalogue, its columns in another order and some left
    // out, takes each value under its own head.
    void aRegionsOwnCatalogue()
    CF_TRY {
        const QString home = m_dir.filePath(QStringLiteral("region"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/模板库")));
        for (const QString &f : {QStringLiteral("建筑工程.GMB"), QStringLiteral("案卷封面.doc"), QStringLiteral("卷内备考表.doc")})
            QVERIFY(QFile::copy(QStringLiteral(CF_APP_DIR "/模板库/") + f, home + QStringLiteral("/模板库/") + f));
        test::makeDocument(home + QStringLiteral("/模板库/卷内目录.doc"),
                           test::para(QStringLiteral("本地目录")) + test::para(test::bookmark(QStringLiteral("ML题名"), QString()))
                               + test::table(QStringLiteral("目录"), {{QStringLiteral("页 次"), QStringLiteral("序号"), QStringLiteral("文件题名")},
                                                                       {test::collapsedBookmark(QStringLiteral("MLRows")), QString(), QString()}}));
        const QString out = m_dir.filePath(QStringLiteral("region-out"));
        const test::CliRun r = test::runCli(home, {QStringLiteral("volumes"), m_project, out, QStringLiteral("--by"), QStringLiteral("one"),
                                                  QStringLiteral("--node"), m_names.key(QStringLiteral("D3R01")), QStringLiteral("--node"),
                                                  m_names.key(QStringLiteral("D3R02"))},
                                            600000);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = rows(r.out).value(0).value(0);
        QVERIFY(pageText(file, 2).contains(QStringLiteral("本地目录")));
        // The words centred under a head (its words first to last), top to bottom.
        const test::PdfText text = test::pdfText(file);
        const auto column = [&](const QString &first, const QString &last) {
            const test::PdfWord *a = nullptr, *b = nullptr;
            for (const test::PdfWord &w : text.words) {
                if (w.page == 2 && w.text == first)
                    a = &w;
                if (w.page == 2 && w.text == last)
                    b = &w;
            }
            QStringList below;
            if (!a || !b)
                return below;
            QList<const test::PdfWord *> found;
            for (const test::PdfWord &w : text.words) {
                const double centre = (w.xMin + w.xMax) / 2;
                if (w.page == 2 && w.yMin > b->yMin + 5 && centre > a->xMin - 12 && centre < b->xMax + 12
                    && w.yMax < text.pages[1].height() - 40)
                    found << &w;
            }
            std::sort(found.begin(), found.end(), [](auto *a, auto *b) { return a->yMin < b->yMin; });
            for (auto *w : found)
                below << w->text;
            return below;
        };
        QCOMPARE(column(QStringLiteral("序号"), QStringLiteral("序号")).join(QLatin1Char(' ')), QStringLiteral("1 2"));
        QCOMPARE(column(QStringLiteral("页"), QStringLiteral("次")).join(QLatin1Char(' ')), QStringLiteral("3 4"));
    }
    CF_TEST_GUARD

    // The cover: title from the project information, the volume's place in its series, and the given fields.
    void coverFields_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected"); // on the first volume's cover, spaces aside
        QTest::newRow("defaults") << QStringList {QStringLiteral("--pages"), QStringLiteral("20")}
                                  << QStringList {QStringLiteral("档案楼"), QStringLiteral("永久"), QStringLiteral("共2册"),
                                                  QStringLiteral("第1册")};
        QTest::newRow("given") << QStringList {QStringLiteral("--archive-no"), QStringLiteral("GC-2024-017"), QStringLiteral("--retention"),
                                               QStringLiteral("长期"), QStringLiteral("--secrecy"), QStringLiteral("内部")}
                               << QStringList {QStringLiteral("GC-2024-017"), QStringLiteral("长期"), QStringLiteral("内部"),
                                               QStringLiteral("共1册")};
    }
    void coverFields()
    CF_TRY {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        const QString out = m_dir.filePath(QStringLiteral("cover-%1").arg(QTest::currentDataTag()));
        const test::CliRun r = cli(QStringList {QStringLiteral("volumes"), m_project, out} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString cover = pageText(rows(r.out).value(0).value(0), 1).remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &text : expected)
            QVERIFY2(cover.contains(text), qPrintable(text + QLatin1Char(' ') + cover));
    }
    CF_TEST_GUARD

    // Marked records count as photographs on the notes sheet.
    void photosOnTheNotesSheet()
    CF_TRY {
        const QString photo = m_names.key(QStringLiteral("D3R02"));
        const QString out = m_dir.filePath(QStringLiteral("photos"));
        const test::CliRun r = cli({QStringLiteral("volumes"), m_project, out, QStringLiteral("--by"), QStringLiteral("one"),
                                    QStringLiteral("--photos"), photo});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const VolumeRead read = readVolume(rows(r.out).value(0).value(0));
        const QString notes = read.texts.value(read.pages - 1).simplified();
        QVERIFY2(notes.contains(QStringLiteral("照片 1 张")), qPrintable(notes));
        QVERIFY2(notes.contains(QStringLiteral("文字材料 %1 页").arg(read.pages - 1)), qPrintable(notes));
    }
    CF_TEST_GUARD

    // A volume that cannot be put in place ends the run with the reason; what
    // was written before it is said, and what is in the way (a folder, a link
    // and the file it points to) is left alone.
    void blockedVolumeEndsTheRun_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("link to a read-only file") << QStringLiteral("link");
    }
    void blockedVolumeEndsTheRun()
    CF_TRY {
        QFETCH(QString, standing);
        const QString out = m_dir.filePath(QStringLiteral("blocked-") + standing);
        test::CliRun r = cli({QStringLiteral("volumes"), m_project, out, QStringLiteral("--plan")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString second = QDir(out).filePath(QStringLiteral("02 %1.pdf").arg(rows(r.out).value(1).value(0)));
        const QString victim = m_dir.filePath(QStringLiteral("victim-") + standing);
        if (standing == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(second));
        } else {
            QVERIFY(QDir().mkpath(out));
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
            f.close();
            QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            QVERIFY(QFile::link(victim, second));
        }
        r = cli({QStringLiteral("volumes"), m_project, out});
        QCOMPARE(r.code, 1);
        const QList<QStringList> written = rows(r.out);
        QCOMPARE(written.size(), 1);
        QVERIFY(written[0][0].contains(QStringLiteral("01 ")));
        QVERIFY2(r.err.contains(QFileInfo(second).fileName()), qPrintable(r.err));
        if (standing == QLatin1String("folder")) {
            QVERIFY(QFileInfo(second).isDir());
        } else {
            QVERIFY(QFileInfo(second).isSymLink());
            QCOMPARE(test::readFile(victim), QByteArray("old"));
        }
    }
    CF_TEST_GUARD

    // A run into the folder of an earlier one removes that run's volumes whose
    // names no longer occur, only while they are what it wrote, and only once
    // its own are all in place; no other file is touched.
    void earlierVolumesThatNoLongerOccur_data()
    {
        QTest::addColumn<QString>("change"); // to the earlier run's first volume, or to the new run
        QTest::addColumn<bool>("removed");   // the earlier run's volumes that are still as written
        QTest::newRow("as written") << QString() << true;
        QTest::newRow("edited since") << QStringLiteral("edited") << true;
        QTest::newRow("now a link") << QStringLiteral("link") << true;
        QTest::newRow("new run fails") << QStringLiteral("blocked") << false;
        QTest::newRow("list edited") << QStringLiteral("list") << true;
    }
    void earlierVolumesThatNoLongerOccur()
    CF_TRY {
        QFETCH(QString, change);
        QFETCH(bool, removed);
        const QDir out(m_dir.filePath(QStringLiteral("rerun-%1").arg(QTest::currentDataTag())));
        test::CliRun r = cli({QStringLiteral("volumes"), m_project, out.path(), QStringLiteral("--pages"), QStringLiteral("20")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList earlier;
        for (const QStringList &v : rows(r.out))
            earlier << QFileInfo(v[0]).fileName();
        QCOMPARE(earlier.size(), 7);
        const QString own = out.filePath(QStringLiteral("自己的.pdf"));
        test::writeFile(own, "%PDF-1.4 mine");
        const QString first = out.filePath(earlier[0]);
        const QByteArray firstBytes = test::readFile(first);
        if (change == QLatin1String("edited")) {
            test::writeFile(first, firstBytes + "\n% annotated");
        } else if (change == QLatin1String("link")) {
            const QString copy = m_dir.filePath(QStringLiteral("copy-of-first.pdf"));
            QVERIFY(QFile::copy(first, copy));
            QVERIFY(QFile::remove(first));
            QVERIFY(QFile::link(copy, first));
        } else if (change == QLatin1String("list")) {
            // A list that names a file the program never wrote, with that file's hash.
            QFile list(out.filePath(ArchiveVolumes::ManifestName));
            QVERIFY(list.open(QIODevice::ReadOnly));
            QByteArray text = list.readAll();
            list.close();
            const QByteArray hash = QCryptographicHash::hash(test::readFile(own), QCryptographicHash::Sha256).toHex();
            text.replace("\"files\": {", "\"files\": {\"自己的.pdf\": \"" + hash + "\",");
            test::writeFile(list.fileName(), text);
        }
        r = cli({QStringLiteral("volumes"), m_project, out.path(), QStringLiteral("--plan")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList planned;
        for (const QStringList &v : rows(r.out))
            planned << QStringLiteral("%1 %2.pdf").arg(planned.size() + 1, 2, 10, QLatin1Char('0')).arg(v[0]);
        QCOMPARE(planned.size(), 5);
        for (const QString &name : planned)
            QVERIFY2(!earlier.contains(name), qPrintable(name));
        if (change == QLatin1String("blocked"))
            QVERIFY(QDir().mkpath(out.filePath(planned[2])));

        r = cli({QStringLiteral("volumes"), m_project, out.path()});
        QCOMPARE(r.code, change == QLatin1String("blocked") ? 1 : 0);
        QStringList expected {QFileInfo(own).fileName()};
        for (const QStringList &v : rows(r.out))
            expected << QFileInfo(v[0]).fileName();
        const bool firstChanged = change == QLatin1String("edited") || change == QLatin1String("link");
        for (const QString &name : earlier)
            if (!removed || (firstChanged && name == earlier[0]))
                expected << name;
        if (change == QLatin1String("blocked"))
            expected << planned[2];
        expected.sort();
        QStringList there = out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        there.sort();
        QCOMPARE(there, expected);
        QVERIFY(QFileInfo::exists(out.filePath(ArchiveVolumes::ManifestName)));
        QCOMPARE(test::readFile(own), QByteArray("%PDF-1.4 mine"));
        if (firstChanged) {
            QVERIFY2(r.err.contains(QStringLiteral("没有删除")) && r.err.contains(earlier[0]), qPrintable(r.err));
            QCOMPARE(QFileInfo(first).isSymLink(), change == QLatin1String("link"));
        }
        if (removed)
            QVERIFY2(r.err.contains(QStringLiteral("已删除")) && r.err.contains(earlier[1]), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QFileInfo(own).fileName()), qPrintable(r.err));
    }
    CF_TEST_GUARD

    // A wrong command line is refused before anything is read.
    void refused_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("rule") << QStringList {QStringLiteral("--by"), QStringLiteral("year")} << 2 << "--by";
        QTest::newRow("limit") << QStringList {QStringLiteral("--pages"), QStringLiteral("0")} << 2 << "--pages";
        QTest::newRow("node") << QStringList {QStringLiteral("--node"), QStringLiteral("9999")} << 1 << "9999";
    }
    void refused()
    CF_TRY {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString out = m_dir.filePath(QStringLiteral("refused"));
        const test::CliRun r = cli(QStringList {QStringLiteral("volumes"), m_project, out} + options);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(out));
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliVolumes)
#include "tst_cli_volumes.moc"

// The text of records without the office: the Word 97 reader on files the
// office wrote, what a form marks as to be filled, and the content index kept
// by the writers of a real project file, against a plain reading of every record.
#include "Fixtures.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "data/ContentIndex.h"
#include "data/ProjectFile.h"
#include "data/WordText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::collapsedBookmark;
using test::para;

namespace {

// A cell's string is document body, not only plain words: the cases below also pass whole
// bookmarks as cells. An empty string gives an empty cell.
QString cells(const QList<QStringList> &rows) { return test::table(QStringLiteral("T"), rows); }

// Flattens the blanks to "column@row:item" joined by '|', so one string comparison covers their
// order as well as their content. Rows count from 1 with the heading row included, so the first
// row under a heading reads "@2". A blank without an item ends in the colon, and no blanks at all
// give an empty string.
QString blanksText(const content::Facts &f)
{
    QStringList out;
    for (const auto &b : f.blanks)
        out << QStringLiteral("%1@%2:%3").arg(b.column).arg(b.row).arg(b.item);
    return out.join(QLatin1Char('|'));
}

} // namespace

class TestContentIndex : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Shared by doc() and project() and raised before each use, so no two files in the directory
    // get the same name, whichever test asks for them.
    int m_n = 0;

    QString doc(const QString &body)
    {
        return test::makeDocument(m_dir.filePath(QStringLiteral("d%1.doc").arg(++m_n)), body);
    }

    // Returns the path only, with no file held open, so each test chooses when and with which
    // access to open it.
    QString project()
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        test::makeProjectFile(path, test::standardInfo(), QStringLiteral("Lib.GMB"));
        return path;
    }

    // Carries no id, because insertDocument() takes that as its own first argument.
    static NodeRow docRow(const QString &name, const QString &code = {})
    {
        NodeRow r;
        r.sid = QStringLiteral("2");
        r.pid = QStringLiteral("1");
        r.name = name;
        r.code = code;
        return r;
    }

    // Several hits in one record count once, at the place of the first. The order of the hits is
    // kept, so comparing two of these lists also compares the order of the records.
    static QStringList ids(const std::vector<content::Hit> &hits)
    {
        QStringList out;
        for (const auto &h : hits)
            out << QString::number(h.id);
        out.removeDuplicates();
        return out;
    }

private slots:
    // A failure here makes Qt Test skip every test of the class, which is wanted because doc() has
    // the office write the sample documents.
    void initTestCase() { QVERIFY2(test::office(), qPrintable(test::officeFailure())); }

    // What the reader gives of documents the office wrote: paragraphs, the
    // table's rows and cells, and where each bookmark lies with its text.
    void readsOfficeDocuments_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("lines");     // joined by '|'
        QTest::addColumn<QString>("table");     // rows by '/', cells by ','; first table
        QTest::addColumn<QString>("bookmarks"); // name=text@table.row.cell, by ' '
        QTest::newRow("plain text") << para(QStringLiteral("C30 混凝土")) + para(QStringLiteral("一层东区"))
                                    << QStringLiteral("C30 混凝土|一层东区") << QString() << QString();
        // The empty cell after 丙 still counts as a line of its own, hence the double bar before 后,
        // and as an empty last cell, hence the comma that ends the table's text.
        QTest::newRow("table and text") << para(QStringLiteral("前")) + cells({{QStringLiteral("甲"), QStringLiteral("乙")}, {QStringLiteral("丙"), QString()}}) + para(QStringLiteral("后"))
                                        << QStringLiteral("前|甲|乙|丙||后") << QStringLiteral("甲,乙/丙,") << QString();
        // A bookmark outside any table has -1 for table, row and cell; inside one all three count
        // from 0, so 0.0.1 is the second cell of the first row. The collapsed bookmark keeps its
        // place but has no text, and its empty cell at the end is missing from the expected lines
        // because the test trims the tail.
        QTest::newRow("bookmarks in and out of cells")
            << para(test::bookmark(QStringLiteral("日期"), QStringLiteral("2027年01月02日")))
                   + cells({{QStringLiteral("部位"), test::bookmark(QStringLiteral("CheckPosition"), QStringLiteral("一层"))},
                            {QStringLiteral("结果"), collapsedBookmark(QStringLiteral("ResultCell"))}})
            << QStringLiteral("2027年01月02日|部位|一层|结果") << QStringLiteral("部位,一层/结果,")
            << QStringLiteral("日期=2027年01月02日@-1.-1.-1 CheckPosition=一层@0.0.1 ResultCell=@0.1.1");
    }
    void readsOfficeDocuments()
    CF_TRY {
        QFETCH(QString, body);
        QFETCH(QString, lines);
        QFETCH(QString, table);
        QFETCH(QString, bookmarks);
        const WordContent c = readWordDocument(test::readFile(doc(body)));
        QVERIFY(c.readable);
        QStringList got = c.lines;
        // Only empty lines at the tail are dropped, so the expected text need not spell out an
        // empty last cell or closing paragraph. Empty lines in the middle stay and are compared.
        while (!got.isEmpty() && got.last().isEmpty())
            got.removeLast();
        QCOMPARE(got.join(QLatin1Char('|')), lines);
        QStringList rows;
        // A document without tables leaves the list empty, which joins to an empty string and
        // equals the null QString of the data row.
        if (!c.tables.empty())
            for (const auto &r : c.tables[0].rows)
                rows << r.cells.join(QLatin1Char(','));
        QCOMPARE(rows.join(QLatin1Char('/')), table);
        QStringList marks;
        for (const auto &b : c.bookmarks)
            marks << QStringLiteral("%1=%2@%3.%4.%5").arg(b.name, b.text).arg(b.table).arg(b.row).arg(b.cell);
        QCOMPARE(marks.join(QLatin1Char(' ')), bookmarks);
    }
    CF_TEST_GUARD

    void refusesWhatIsNoWordDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("C30 一层东区");
        // The 8 leading bytes and 504 zeros make 512 in all: the start looks right but nothing
        // usable follows, so a check of the first bytes alone would not pass this case.
        QTest::newRow("compound header only") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    }
    void refusesWhatIsNoWordDocument()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!readWordDocument(bytes).readable);
    }

    // Cut short anywhere, or with a byte spoilt anywhere, a real form never
    // crashes the reader (nor makes it run without end).
    void survivesDamagedForms()
    {
        const QByteArray form = test::readFile(QStringLiteral(CF_APP_DIR "/模板库/分项工程质量验收表.doc"));
        QVERIFY(!form.isEmpty());
        // Samples the lengths 0, 997, 1994 and so on, beginning with the empty file. The result is
        // ignored, since a shortened form may count as readable or not; what matters is that the
        // call returns.
        for (qsizetype n = 0; n < form.size(); n += 997)
            readWordDocument(form.left(n));
        for (qsizetype n = 0; n < form.size(); n += 251) {
            // A new copy each round keeps the damage to one byte. XOR with a value other than zero
            // changes whatever byte is there, for example 0x00 to 0xA5.
            QByteArray spoilt = form;
            spoilt[n] = char(spoilt[n] ^ 0xA5);
            readWordDocument(spoilt);
        }
        QVERIFY(readWordDocument(form).readable);
    }

    // The places a form marks as to be filled and finds empty.
    void marksPlacesToFill_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("blanks");
        const QStringList head {QStringLiteral("序号"), QStringLiteral("项目"), QStringLiteral("检查记录"), QStringLiteral("检查\n结果")};
        // Row 2 lacks both entries and gives two blanks named after its 项目 cell, not its number.
        // Row 3 is filled, and row 4 has no item at all, so neither gives any.
        QTest::newRow("empty record and result cells of item rows")
            << cells({{QStringLiteral("序号"), QStringLiteral("项目"), QStringLiteral("检查记录"), QStringLiteral("检查结果")},
                      {QStringLiteral("1"), QStringLiteral("钢筋品种"), QString(), QString()},
                      {QStringLiteral("2"), QStringLiteral("模板安装"), QStringLiteral("符合要求"), QStringLiteral("合格")},
                      {QString(), QString(), QString(), QString()}})
            << QStringLiteral("检查记录@2:钢筋品种|检查结果@2:钢筋品种");
        QTest::newRow("a label first in its row marks nothing")
            << cells({{QStringLiteral("检查结果"), QString()}, {QStringLiteral("说明"), QString()}}) << QString();
        // The heading is reported whole, not just the ending that was recognised, and the item
        // here comes from the 名称 column.
        QTest::newRow("heading that ends in 验收结论")
            << cells({{QStringLiteral("名称"), QStringLiteral("监理单位验收结论")}, {QStringLiteral("主体结构"), QString()}})
            << QStringLiteral("监理单位验收结论@2:主体结构");
        // There is no heading row here, so the label beside the ResultCell bookmark serves as the
        // column, the row is 1 and the item stays empty.
        QTest::newRow("result place empty, with its row label")
            << cells({{QStringLiteral("检查结论"), collapsedBookmark(QStringLiteral("ResultCell"))}})
            << QStringLiteral("检查结论@1:");
        QTest::newRow("result place filled")
            << cells({{QStringLiteral("检查结论"), test::bookmark(QStringLiteral("ResultCell"), QStringLiteral("合格"))}})
            << QString();
        // An empty cell alone is not a blank; its heading 内容 does not ask for a check result.
        QTest::newRow("a form that marks nothing")
            << cells({{QStringLiteral("名称"), QStringLiteral("内容")}, {QStringLiteral("甲"), QString()}}) << QString();
    }
    // Each body goes through the whole chain: written by the office, read back, reduced to facts.
    // The blanks must also survive the trip through JSON, while the other facts are not compared
    // there.
    void marksPlacesToFill()
    CF_TRY {
        QFETCH(QString, body);
        QFETCH(QString, blanks);
        const content::Facts f = content::factsOf(readWordDocument(test::readFile(doc(body))));
        QVERIFY(f.readable);
        QCOMPARE(blanksText(f), blanks);
        // What is stored is what is read back.
        QCOMPARE(blanksText(content::Facts::fromJson(f.toJson())), blanks);
    }
    CF_TEST_GUARD

    // The forms the program ships: an inspection-lot form lists its item rows,
    // the sub-item record its date places and statistics rows.
    void shippedForms()
    {
        // This form comes from the build tree, so the step that stages it must have run before the
        // test; the other two are read from the application directory.
        const content::Facts lot = content::factsOf(readWordDocument(
            test::readFile(QStringLiteral(CF_BINARY_DIR "/content/stage/doc/L020302_1.doc"))));
        QVERIFY(lot.readable);
        QVERIFY2(blanksText(lot).contains(QStringLiteral("检查记录@6:成品进场")), qPrintable(blanksText(lot)));
        QVERIFY(blanksText(lot).contains(QStringLiteral("检查结果@6:成品进场")));
        QVERIFY(blanksText(lot).contains(QStringLiteral("施工单位检查结果@13:")));
        // The at sign and the colon are both part of the search, so a blank in row 15, "@15:",
        // would not match by accident.
        QVERIFY(!blanksText(lot).contains(QStringLiteral("@5:"))); // the heading row itself
        // Space around the date is trimmed, but the gaps inside it must match exactly: an unfilled
        // date place is reported with the pattern that stands in it.
        QCOMPARE(lot.dates.value(QStringLiteral("日期")).trimmed(), QStringLiteral("年    月    日"));
        const content::Facts record = content::factsOf(readWordDocument(
            test::readFile(QStringLiteral(CF_APP_DIR "/模板库/分项工程质量验收表.doc"))));
        QCOMPARE(blanksText(record), QString()); // no statistics rows yet
        QVERIFY(record.hasLotCount);
        QVERIFY(record.dates.contains(QStringLiteral("日期0")));
        const content::Facts application = content::factsOf(readWordDocument(
            test::readFile(QStringLiteral(CF_APP_DIR "/模板库/报验表.doc"))));
        QVERIFY(application.application);
        QVERIFY(!lot.application);
    }

    void terms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grams");
        // Pairs overlap, so three characters give two: C30 becomes "c3" and "30".
        QTest::newRow("latin and digits fold case") << QStringLiteral("C30") << QStringLiteral("c3 30");
        QTest::newRow("chinese pairs") << QStringLiteral("一层东区") << QStringLiteral("一层 层东 东区");
        // No pair spans the comma, and a run of a single character is kept as a gram by itself.
        QTest::newRow("breaks at punctuation") << QStringLiteral("东区，C") << QStringLiteral("东区 c");
        QTest::newRow("nothing to index") << QStringLiteral("　，。 ") << QString();
    }
    void terms()
    {
        QFETCH(QString, text);
        QFETCH(QString, grams);
        QCOMPARE(content::grams(text), grams);
    }

    // The index the writers keep finds what a plain reading of every record
    // finds; a look at a file without it writes nothing and still finds all.
    void indexKeptByWriters()
    CF_TRY {
        // The texts are chosen to overlap in part: a and b share C30 in different case, a and c
        // share 一层东, only a goes on to 一层东区, and c has C35, which shares the pair "c3" with C30
        // but must not be found for it.
        const QString path = project();
        const QString a = doc(para(QStringLiteral("混凝土强度等级 C30，一层东区")));
        const QString b = doc(cells({{QStringLiteral("部位"), QStringLiteral("二层西区")}, {QStringLiteral("强度"), QStringLiteral("c30")}}));
        const QString c = doc(para(QStringLiteral("C35 一层东")));
        {
            // Made before the index: rows written without the hooks' tables.
            ProjectFile p;
            // The block ends the query first and then the project, so this connection is gone
            // before the file is opened for reading below.
            p.open(path);
            Query q(p.connection());
            q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,0,2,1,'','',:n,:g,'')"));
            q.setInt(QStringLiteral("i"), 10);
            q.setText(QStringLiteral("n"), QStringLiteral("旧"));
            q.setBlob(QStringLiteral("g"), test::readFile(a));
            q.open();
        }
        // The index's answer, checked against the plain reading; "+" when the index covered all.
        auto check = [&](ProjectFile &p, const QString &text) {
            bool complete = false;
            const QStringList found = ids(content::search(p.connection(), text, &complete));
            const QStringList floor = ids(content::scan(p.connection(), text));
            // Ids come back only when both ways agree; otherwise the text names both lists, so the
            // failed comparison shows them. "10,11+" means two records and a complete index, a
            // bare "+" a complete index with no match.
            return found == floor ? found.join(QLatin1Char(',')) + (complete ? QStringLiteral("+") : QString())
                                  : QStringLiteral("index %1 against %2").arg(found.join(QLatin1Char(',')), floor.join(QLatin1Char(',')));
        };
        {
            ProjectFile look;
            look.open(path, ProjectFile::Access::Read);
            QCOMPARE(check(look, QStringLiteral("C30")), QStringLiteral("10"));
            // Searching through a read-only opening must not create the index tables.
            QVERIFY(!content::hasTables(look.connection()));
        }
        ProjectFile p;
        p.open(path);
        p.insertDocument(11, 1, docRow(QStringLiteral("乙")), b);
        p.insertDocument(12, 2, docRow(QStringLiteral("丙")), c);
        // The tables exist once a writer has stored something. Record 10, put in by plain SQL, has
        // to be listed as stale too, or its text would never reach the index.
        QVERIFY(content::hasTables(p.connection()));
        // The stores are noted; their texts wait for a writing use.
        QCOMPARE(content::staleRecords(p.connection()), QList<qint64>({10, 11, 12}));
        // No plus yet: the records are still stale, but the answer must already be right.
        QCOMPARE(check(p, QStringLiteral("C30")), QStringLiteral("10,11"));
        QCOMPARE(content::update(p.connection()), 3);
        QVERIFY(content::staleRecords(p.connection()).isEmpty());

        QCOMPARE(check(p, QStringLiteral("C30")), QStringLiteral("10,11+"));
        QCOMPARE(check(p, QStringLiteral("一层东")), QStringLiteral("10,12+"));
        QCOMPARE(check(p, QStringLiteral("一层东区")), QStringLiteral("10+"));
        // One character is shorter than any pair, yet it must be found, and by the index.
        QCOMPARE(check(p, QStringLiteral("西")), QStringLiteral("11+"));
        // Record 10 holds both 东区 and C, but not in this sequence. Matching grams are therefore
        // not enough; the text itself has to contain the words searched for.
        QCOMPARE(check(p, QStringLiteral("东区，C")), QStringLiteral("+"));
        QCOMPARE(check(p, QStringLiteral("三层")), QStringLiteral("+"));
        const auto hits = content::search(p.connection(), QStringLiteral("c30"));
        QCOMPARE(hits.front().line, QStringLiteral("混凝土强度等级 C30，一层东区"));
        // Columns count from 0: seven characters and a space stand before the C. The line above
        // keeps its own capital letter although the search was in lower case.
        QCOMPARE(hits.front().column, 8);

        // A store replaces the record's text; a delete takes it away.
        const QByteArray loaded = ProjectFile::contentHash(test::readFile(c));
        // The hash must be that of the content now stored for record 12, which was inserted from
        // c; another one is refused with StoreConflict, as failedStoreKeepsIndex() shows.
        p.storeDocument(12, doc(para(QStringLiteral("三层 C30"))), loaded);
        // The plus is there without another update(), so this store brought the index up to date
        // itself, unlike the first inserts.
        QCOMPARE(check(p, QStringLiteral("一层东")), QStringLiteral("10+"));
        QCOMPARE(check(p, QStringLiteral("C30")), QStringLiteral("10,11,12+"));
        p.deleteRows({10, 11});
        QCOMPARE(check(p, QStringLiteral("C30")), QStringLiteral("12+"));

        // Stamps follow the stores; what the index found already there has none.
        QList<qint64> stamps;
        content::forEachRecord(p.connection(), [&](const content::Record &r) { stamps << r.stamp; });
        // Records 10 and 11 were deleted above, so only 12 may be visited; one left behind in the
        // index would show here.
        QCOMPARE(stamps.size(), 1);
        QVERIFY(stamps[0] > 0);
    }
    CF_TEST_GUARD

    // A store that fails leaves the index as it was with the record.
    void failedStoreKeepsIndex()
    CF_TRY {
        const QString path = project();
        ProjectFile p;
        p.open(path);
        const QString a = doc(para(QStringLiteral("一层东区")));
        p.insertDocument(5, 0, docRow(QStringLiteral("甲")), a);
        // "stale" is not the hash of what record 5 holds, so the store is refused before 二层 may
        // replace 一层东区.
        QVERIFY_THROWS_EXCEPTION(StoreConflict, p.storeDocument(5, doc(para(QStringLiteral("二层"))), QByteArray("stale")));
        // No update() has run, so this also checks that a record still waiting for the index is
        // found by its stored text.
        QCOMPARE(ids(content::search(p.connection(), QStringLiteral("一层"))), QStringList({QStringLiteral("5")}));
        QVERIFY(content::search(p.connection(), QStringLiteral("二层")).empty());
    }
    CF_TEST_GUARD
};

// Runs without a GUI application object, since nothing here needs a window.
QTEST_GUILESS_MAIN(TestContentIndex)
#include "tst_contentindex.moc"

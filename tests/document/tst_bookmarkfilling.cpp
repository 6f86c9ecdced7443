// Bookmark filling against the real office, each result read back from the saved Word file.
#include "FormReading.h"
#include "TestGuard.h"

#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"

#include <QTest>

#include <functional>

using namespace cf;
using test::para;

namespace {

// The order matters: datesFollowTheCommand expects the first so many of this list to be dated, so
// 4 means 日期, 日期0, 日期1 and 日期2.
const QStringList DateMarks {QStringLiteral("日期"), QStringLiteral("日期0"), QStringLiteral("日期1"), QStringLiteral("日期2"),
                             QStringLiteral("日期3"), QStringLiteral("日期4"), QStringLiteral("日期5")};

// A bookmark around text, or a collapsed one without.
QString mark(const QString &name, const QString &text = QString())
{
    // Filling has to handle both kinds: a bookmark with text gets it replaced, a collapsed one has
    // nothing to replace and only marks a place.
    return text.isEmpty() ? test::collapsedBookmark(name) : test::bookmark(name, text);
}

// The sequence-number table: row 3 holds x, y, z in columns 3, 5, 7 until numbered.
QString numberTable(const QString &row2column1 = QString())
{
    // The counter gives each table its own name, as one form holds two of them.
    static int tables = 0;
    return test::table(QStringLiteral("编号表%1").arg(++tables),
                       {{{}, {}, {}, {}, {}, {}, {}},
                        {row2column1, {}, {}, {}, {}, {}, {}},
                        {{}, {}, QStringLiteral("x"), {}, QStringLiteral("y"), {}, QStringLiteral("z")}});
}

} // namespace

// Runs each filling command on a fresh copy of a prepared form in one hidden office, then checks
// the file on disk. initTestCase() builds the forms and starts the host, run() does the round of
// copy, open, act, save and close, and the tests compare the bookmarks and cells read back.
class TestBookmarkFilling : public QObject
{
    Q_OBJECT

private:
    // Holds the forms under forms/ and the working copies run1.doc, run2.doc and so on beside
    // them.
    QTemporaryDir m_dir;
    // One host serves all tests, so each run must close its document before the next one opens.
    std::unique_ptr<LibreOfficeHost> m_host;
    int m_runs = 0;

    QString form(const QString &name) const { return m_dir.filePath(QStringLiteral("forms/") + name + QStringLiteral(".doc")); }

    // When nothing was modified no save took place, and saved then describes the unchanged copy of
    // the form.
    struct Result
    {
        bool modified = false;
        test::SavedDocument saved;
    };

    // Opens a copy of the form, runs the action, saves only when the host reports
    // changes, closes, and reads the file back.
    Result run(const QString &formName, const std::function<void(DocumentHost &)> &action)
    {
        // A new number for each run keeps the forms themselves untouched and one test's edits out
        // of the next.
        const QString file = m_dir.filePath(QStringLiteral("run%1.doc").arg(++m_runs));
        // QFile::copy does not overwrite, so a file already at that path would make the copy fail.
        QFile::remove(file);
        // qFatal ends the whole program: this helper returns a value, so the QVERIFY macros, which
        // return without one, cannot be used in it.
        if (!QFile::copy(form(formName), file))
            qFatal("form %s missing", qPrintable(formName));
        DocumentHost &host = *m_host;
        Result result;
        host.OpenDocument(file);
        try {
            action(host);
            // Asked before the save, so it tells what the action did to the document.
            result.modified = host.IsModified();
            if (result.modified)
                host.SaveDocument();
        } catch (...) {
            // The host is shared, so a throwing action must not leave its document open for the
            // following tests. The exception then goes on to the caller.
            host.CloseDocument();
            throw;
        }
        host.CloseDocument();
        // Read only after the close, from the file itself, so text that showed in the office but
        // was not saved does not count.
        result.saved = test::readSaved(file);
        if (!result.saved.ok)
            qFatal("could not read back %s", qPrintable(file));
        return result;
    }

    // Midnight may pass between the start of the test and the check, so both the date before the
    // run and the present one are accepted.
    static bool isToday(const QString &text, const QDate &before)
    {
        return text == dateText(before) || text == dateText(QDate::currentDate());
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        // Without an office no test here can run; the message carries the reason it failed to
        // start.
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        m_host = std::make_unique<LibreOfficeHost>(test::office(), LibreOfficeHost::Mode::Hidden);
        // Form name to body. "info" mixes bookmarks with text and collapsed ones, "record" holds
        // text of its own that must survive, and the "code" forms differ in where CodeCell0 and
        // CodeCell1 stand: in row 2 of the number table, or in a paragraph outside it.
        const QHash<QString, QString> bodies {
            {QStringLiteral("info"),
             para(QStringLiteral("工程名称：") + mark(QStringLiteral("GCName"), QStringLiteral("旧名称")))
                 + para(QStringLiteral("施工单位：") + mark(QStringLiteral("施工单位")))
                 + para(QStringLiteral("监理单位：") + mark(QStringLiteral("监理单位"), QStringLiteral("某某")))
                 + para(mark(QStringLiteral("日期")) + QStringLiteral(" | ") + mark(QStringLiteral("日期0"), QStringLiteral("原0")))
                 + para(mark(QStringLiteral("日期1")) + QStringLiteral(" | ") + mark(QStringLiteral("日期2")))
                 + para(mark(QStringLiteral("日期3")) + QStringLiteral(" | ") + mark(QStringLiteral("日期4"))
                        + QStringLiteral(" | ") + mark(QStringLiteral("日期5")))
                 + para(QStringLiteral("评定：") + mark(QStringLiteral("ResultCell")))},
            {QStringLiteral("record"),
             para(QStringLiteral("检验批部位：") + mark(QStringLiteral("CheckPosition"), QStringLiteral("三层东段")))
                 + para(QStringLiteral("工程名称：") + mark(QStringLiteral("GCName"), QStringLiteral("旧名称")))
                 + para(QStringLiteral("施工单位：") + mark(QStringLiteral("施工单位"), QStringLiteral("手填的单位")))},
            {QStringLiteral("plain"), para(QStringLiteral("没有书签的记录")) + numberTable()},
            {QStringLiteral("code0"), para(QStringLiteral("编号")) + numberTable(mark(QStringLiteral("CodeCell0")))},
            {QStringLiteral("code1"), para(QStringLiteral("编号")) + numberTable(mark(QStringLiteral("CodeCell1")))},
            {QStringLiteral("code0-outside"), para(mark(QStringLiteral("CodeCell0"))) + numberTable()},
            {QStringLiteral("code0-in-code1-out"), para(mark(QStringLiteral("CodeCell1"))) + numberTable(mark(QStringLiteral("CodeCell0")))},
            {QStringLiteral("code0-out-code1-in"), para(mark(QStringLiteral("CodeCell0"))) + numberTable(mark(QStringLiteral("CodeCell1")))},
            {QStringLiteral("code0-second-table"),
             numberTable() + para(QStringLiteral("第二个表")) + numberTable(mark(QStringLiteral("CodeCell0")))},
        };
        // form() points into this subfolder, which must exist before the first form is written.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("forms"))));
        // The tests are about Word 97 files, so a form saved in another format stops the run here.
        for (auto it = bodies.begin(); it != bodies.end(); ++it)
            QVERIFY(test::isWord97File(test::makeDocument(form(it.key()), it.value())));
    }
    CF_TEST_GUARD

    void bookmarksAreReplacedEachTime_data()
    {
        QTest::addColumn<QString>("bookmark");
        QTest::newRow("spanning bookmark") << QStringLiteral("GCName");
        QTest::newRow("collapsed, Chinese name") << QStringLiteral("施工单位");
        QTest::newRow("spanning, Chinese name") << QStringLiteral("监理单位");
    }
    void bookmarksAreReplacedEachTime()
    {
        QFETCH(QString, bookmark);
        // Pours twice into the same open document. The second value is shorter, so leftovers of
        // the first would show, and a collapsed bookmark must still be found, now around the first
        // value, to be replaced again.
        const Result r = run(QStringLiteral("info"), [&](DocumentHost &host) {
            PourAllInfo(host, {bookmark + QStringLiteral("=第一次的值")}, false);
            PourAllInfo(host, {bookmark + QStringLiteral("=第二次")}, false);
        });
        QVERIFY(r.modified);
        QCOMPARE(r.saved.bookmarks.value(bookmark), QStringLiteral("第二次"));
        // Nothing else moved.
        if (bookmark != QLatin1String("GCName"))
            QCOMPARE(r.saved.bookmarks.value(QStringLiteral("GCName")), QStringLiteral("旧名称"));
        // AutoDate is false in both pours, so the date bookmark keeps its text.
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("日期0")), QStringLiteral("原0"));
    }

    void theFirstEntryOfANameGivesTheValue()
    {
        // GCName comes twice and the first entry counts. 监理单位=乙=丙 is split at its first equals
        // sign only, giving the value 乙=丙. An entry whose bookmark the form lacks is passed over,
        // and no bookmark is made for it.
        const Result r = run(QStringLiteral("info"), [](DocumentHost &host) {
            PourFlaggedInfo(host, {QStringLiteral("GCName=一号楼"), QStringLiteral("施工单位=甲公司"), QStringLiteral("GCName=二号楼"),
                                   QStringLiteral("没有的书签=x"), QStringLiteral("监理单位=乙=丙")});
        });
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("GCName")), QStringLiteral("一号楼"));
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("施工单位")), QStringLiteral("甲公司"));
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("监理单位")), QStringLiteral("乙=丙"));
        QVERIFY(!r.saved.bookmarks.contains(QStringLiteral("没有的书签")));
    }

    // The record's own lot name and the text it holds where the project has no
    // value stay, whichever pour runs and whatever the information lists say.
    void theRecordsOwnTextStays_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("刷新工程信息") << QStringLiteral("refresh");
        QTest::newRow("PourFlaggedInfo") << QStringLiteral("flagged");
    }
    void theRecordsOwnTextStays()
    {
        QFETCH(QString, command);
        // An empty value must not wipe text already there. The last entry names CheckPosition in
        // lower case with a real value: a lookup that ignores case would reach the lot name
        // through it, and that must stay as well.
        const QStringList entries {QStringLiteral("CheckPosition="), QStringLiteral("GCName=教学楼"),
                                   QStringLiteral("施工单位="), QStringLiteral("checkposition=别的部位")};
        const Result r = run(QStringLiteral("record"), [&](DocumentHost &host) {
            if (command == QLatin1String("refresh"))
                refreshProjectInfo(host, entries, false);
            else
                PourFlaggedInfo(host, entries);
        });
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("三层东段"));
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("施工单位")), QStringLiteral("手填的单位"));
        // GCName does change, which shows that the pour ran and the two texts above were spared,
        // not simply missed.
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("GCName")), QStringLiteral("教学楼"));
    }

    void datesFollowTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("datedMarks"); // how many of DateMarks get today's date
        QTest::newRow("PourAllInfo, AutoDate 0") << QStringLiteral("all0") << 0;
        // Only the first four of DateMarks are dated by a pour; 日期3 to 日期5 are left to writeDates,
        // which dates all seven.
        QTest::newRow("PourAllInfo, AutoDate 1") << QStringLiteral("all1") << 4;
        QTest::newRow("PourFlaggedInfo") << QStringLiteral("flagged") << 0;
        QTest::newRow("填写日期") << QStringLiteral("dates") << 7;
    }
    void datesFollowTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, datedMarks);
        // Taken before the office starts writing, for isToday() to allow for a change of day.
        const QDate before = QDate::currentDate();
        const QStringList entries {QStringLiteral("GCName=教学楼")};
        const Result r = run(QStringLiteral("info"), [&](DocumentHost &host) {
            if (command == QLatin1String("all0"))
                PourAllInfo(host, entries, false);
            else if (command == QLatin1String("all1"))
                PourAllInfo(host, entries, true);
            else if (command == QLatin1String("flagged"))
                PourFlaggedInfo(host, entries);
            else
                writeDates(host);
        });
        // With datedMarks 4, indexes 0 to 3 must hold today's date, and 4 to 6 must be as the form
        // had them.
        for (int i = 0; i < DateMarks.size(); ++i) {
            const QString text = r.saved.bookmarks.value(DateMarks[i]);
            if (i < datedMarks)
                QVERIFY2(isToday(text, before), qPrintable(DateMarks[i] + QLatin1Char('=') + text));
            else
                QCOMPARE(text, DateMarks[i] == QStringLiteral("日期0") ? QStringLiteral("原0") : QString());
        }
        // writeDates touches nothing but dates, so the old name stays; each of the pours replaces
        // it.
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("GCName")),
                 command == QLatin1String("dates") ? QStringLiteral("旧名称") : QStringLiteral("教学楼"));
    }

    void pingDingWritesTheResult()
    {
        // ResultCell is collapsed in the form, so the whole text read back was written by this
        // call.
        const Result r = run(QStringLiteral("info"), [](DocumentHost &host) { writeResultMark(host); });
        QCOMPARE(r.saved.bookmarks.value(QStringLiteral("ResultCell")), QStringLiteral("合格"));
    }

    void codeCells_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("first");  // row 3, columns 3, 5, 7 of the first table after the run
        QTest::addColumn<bool>("modified");
        const QStringList untouched {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
        // The number fills three cells, one digit each, with zeros in front: 7 becomes 0, 0, 7 and
        // 12 becomes 0, 1, 2.
        QTest::newRow("one digit") << QStringLiteral("code0") << 7 << QStringList {"0", "0", "7"} << true;
        QTest::newRow("two digits") << QStringLiteral("code0") << 12 << QStringList {"0", "1", "2"} << true;
        QTest::newRow("three digits") << QStringLiteral("code0") << 305 << QStringList {"3", "0", "5"} << true;
        // Four digits do not fit three cells. Nothing is written, not even a part of the number,
        // and the document stays unmodified.
        QTest::newRow("four digits") << QStringLiteral("code0") << 1000 << untouched << false;
        // CodeCell1 is used when the form has no CodeCell0.
        QTest::newRow("CodeCell1 alone") << QStringLiteral("code1") << 4 << QStringList {"0", "0", "4"} << true;
        QTest::newRow("CodeCell0 outside a table") << QStringLiteral("code0-outside") << 7 << untouched << false;
        QTest::newRow("CodeCell0 before CodeCell1") << QStringLiteral("code0-in-code1-out") << 12 << QStringList {"0", "1", "2"} << true;
        // CodeCell0 decides as soon as it exists: standing outside a table it stops the numbering,
        // even though CodeCell1 is inside one.
        QTest::newRow("CodeCell0 outside wins") << QStringLiteral("code0-out-code1-in") << 12 << untouched << false;
        // The table is counted over the whole document: one table in the selection means the first.
        QTest::newRow("bookmark in the second table") << QStringLiteral("code0-second-table") << 5 << QStringList {"0", "0", "5"} << true;
        // The form does have a number table, but without either bookmark it must not be touched.
        QTest::newRow("no code cells") << QStringLiteral("plain") << 7 << untouched << false;
    }
    void codeCells()
    {
        QFETCH(QString, form);
        QFETCH(int, number);
        QFETCH(QStringList, first);
        QFETCH(bool, modified);
        const Result r = run(form, [&](DocumentHost &host) { WriteCodeCells(host, number); });
        QCOMPARE(r.modified, modified);
        // Table, row and column count from 1, so this reads columns 3, 5 and 7 of row 3 in the
        // first table.
        const QStringList cells {r.saved.cell(1, 3, 3), r.saved.cell(1, 3, 5), r.saved.cell(1, 3, 7)};
        QCOMPARE(cells, first);
        // The bookmark stands in the second table, yet the digits went to the first; the second
        // must keep its letters.
        if (form == QLatin1String("code0-second-table")) {
            const QStringList second {r.saved.cell(2, 3, 3), r.saved.cell(2, 3, 5), r.saved.cell(2, 3, 7)};
            QCOMPARE(second, (QStringList {"x", "y", "z"}));
        }
    }

    void aFormWithoutTheBookmarksIsNotModified()
    {
        // All five commands run on a form that has none of their bookmarks. AutoDate is on, so the
        // dates are looked for as well.
        const Result r = run(QStringLiteral("plain"), [](DocumentHost &host) {
            const QStringList entries {QStringLiteral("GCName=教学楼"), QStringLiteral("施工单位=甲"), QStringLiteral("CheckPosition=一层")};
            PourFlaggedInfo(host, entries);
            PourAllInfo(host, entries, true);
            writeDates(host);
            writeResultMark(host);
            WriteCodeCells(host, 3);
        });
        // One needless edit by any of the five would set the flag and make run() save the file.
        QVERIFY(!r.modified);
        QVERIFY(r.saved.bookmarks.isEmpty());
    }

    void cleanupTestCase()
    {
        // Releases the host before the test object goes, and with it the temporary folder holding
        // the documents.
        m_host.reset();
    }
};

// Creates a full application object, where the guiless variant would give only a QCoreApplication.
QTEST_MAIN(TestBookmarkFilling)
#include "tst_bookmarkfilling.moc"

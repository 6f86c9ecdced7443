// chengfeng-cli fill, run as a process on a real project file with the real office.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"
#include "FormReading.h"

#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::para;

namespace {
// An empty text gives a collapsed bookmark, a position with nothing in it, so anything later found
// there was put in by a fill. A non-empty text is wrapped by the bookmark and is what a pour would
// have to replace.
QString mark(const QString &name, const QString &text = QString())
{
    return text.isEmpty() ? test::collapsedBookmark(name) : test::bookmark(name, text);
}

// The order matters: fillPoursAndStores expects the first datedMarks entries to hold the date and
// the rest to be empty. With 4, the entries 日期, 日期0, 日期1 and 日期2 are dated and 日期3 to 日期5 stay
// empty.
const QStringList DateMarks {QStringLiteral("日期"), QStringLiteral("日期0"), QStringLiteral("日期1"), QStringLiteral("日期2"),
                             QStringLiteral("日期3"), QStringLiteral("日期4"), QStringLiteral("日期5")};
}

// Each test builds its own project, runs the command line program on it, then opens the project
// file again to see what was really kept. The two form files are made once in initTestCase and
// only go into the projects as sources.
class TestCliFill : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole class: it is the program's home folder and holds the forms, the projects
    // and the scratch copy written by readStored. It is deleted with the test object.
    QTemporaryDir m_dir;
    // Numbers the projects p1.GZL, p2.GZL and so on, so no test or data row starts from a project
    // that an earlier one has filled.
    int m_count = 0;

    using Run = test::CliRun;

    Run cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }

    // Only builds the path. The file exists once initTestCase has run, which must be before
    // makeProject names it as a source.
    QString form(const QString &name) const { return m_dir.filePath(QStringLiteral("forms/") + name + QStringLiteral(".doc")); }

    // root 1 { folder 2 { 3 the information form, 4 a form without bookmarks } }.
    QString makeProject()
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count));
        // The third value is the flag that --flagged goes by: 0 keeps 工程名称 out of that pour, -1
        // lets a field in. The last value, given only for 监理单位, is 0 and hides that field. The
        // fourth is the bookmark the field fills, which may differ from the field's name, as
        // GCName does.
        test::makeProjectFile(path, {{QStringLiteral("工程名称"), QStringLiteral("教学楼"), 0, QStringLiteral("GCName")},
                                     {QStringLiteral("施工单位"), QStringLiteral("甲建设公司"), -1, QStringLiteral("施工单位")},
                                     {QStringLiteral("监理单位"), QStringLiteral("隐藏的值"), -1, QStringLiteral("监理单位"), 0},
                                     // Empty, as a new project has them: the record's own text stays.
                                     {QStringLiteral("验收部位"), QString(), -1, QStringLiteral("CheckPosition")},
                                     {QStringLiteral("建设单位"), QString(), -1, QStringLiteral("建设单位")}});
        ProjectFile pf;
        pf.open(path);
        // Parents go in before their children. The second argument is not the parent: it runs 0,
        // 1, 2, 3 over the four inserts, while both documents name folder 2 through the "2" in
        // their records.
        pf.insertNode(1, 0, {QString(), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
        pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("资料"));
        pf.insertDocument(3, 2, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("记录"), {}}, form(QStringLiteral("info")));
        pf.insertDocument(4, 3, {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("白表"), {}}, form(QStringLiteral("plain")));
        return path;
    }

    // Opens the project afresh on each call, so the bytes come from the file as the other process
    // left it and not from an object that was open before the run.
    QByteArray stored(const QString &project, qint64 id)
    {
        ProjectFile pf;
        pf.open(project);
        return pf.documentBytes(id);
    }

    test::SavedDocument readStored(const QString &project, qint64 id)
    {
        // One scratch name serves every call: opening for writing empties the previous copy. The
        // file is closed before it is read so that no bytes are still waiting in the buffer.
        const QString file = m_dir.filePath(QStringLiteral("stored.doc"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(stored(project, id));
        f.close();
        return test::readSaved(file);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        // Checked before the forms are made, so that a machine without a working office fails once
        // here, with the reason. Qt Test runs no test function after initTestCase has failed.
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // Texts in the form differ from the project's values (旧名称 against 教学楼, 原监理 against 隐藏的值),
        // so a pour and a missing pour can be told apart. 日期 and 日期0 sit side by side with nothing
        // between them, which checks that filling one does not swallow the other.
        const QString info = para(mark(QStringLiteral("GCName"), QStringLiteral("旧名称"))) + para(mark(QStringLiteral("施工单位")))
            + para(mark(QStringLiteral("监理单位"), QStringLiteral("原监理"))) + para(mark(QStringLiteral("日期")) + mark(QStringLiteral("日期0")))
            + para(mark(QStringLiteral("CheckPosition"), QStringLiteral("一层东段")))
            + para(mark(QStringLiteral("建设单位"), QStringLiteral("手填的建设单位")))
            + para(mark(QStringLiteral("日期1")) + QStringLiteral(" ") + mark(QStringLiteral("日期2")))
            + para(mark(QStringLiteral("日期3")) + QStringLiteral(" ") + mark(QStringLiteral("日期4")) + QStringLiteral(" ")
                   + mark(QStringLiteral("日期5")));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("forms"))));
        test::makeDocument(form(QStringLiteral("info")), info);
        test::makeDocument(form(QStringLiteral("plain")), para(QStringLiteral("没有书签")));
    }
    CF_TEST_GUARD

    void fillPoursAndStores_data()
    CF_TRY {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("projectName"); // GCName afterwards (RefFlag 0)
        // A count of leading DateMarks entries, not a set of names. It is 4 when --all goes with
        // --date, and 7 when --date is alone or goes with --flagged.
        QTest::addColumn<int>("datedMarks");
        QTest::newRow("--flagged") << QStringList {"--flagged"} << QStringLiteral("旧名称") << 0;
        QTest::newRow("--all") << QStringList {"--all"} << QStringLiteral("教学楼") << 0;
        QTest::newRow("--all --date") << QStringList {"--all", "--date"} << QStringLiteral("教学楼") << 4;
        QTest::newRow("--date") << QStringList {"--date"} << QStringLiteral("旧名称") << 7;
        QTest::newRow("--flagged --date") << QStringList {"--flagged", "--date"} << QStringLiteral("旧名称") << 7;
    }
    CF_TEST_GUARD
    void fillPoursAndStores()
    CF_TRY {
        QFETCH(QStringList, options);
        QFETCH(QString, projectName);
        QFETCH(int, datedMarks);
        const QString project = makeProject();
        const QByteArray before = stored(project, 4);
        // Taken before the run. If midnight passes while the program works, the document may carry
        // the next day, so the check below accepts this date or the current one.
        const QDate today = QDate::currentDate();
        const Run r = cli(QStringList {QStringLiteral("fill"), project, QStringLiteral("3")} + options);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tstored\n"));

        // Still a Word 97 file, as it came in.
        QVERIFY(stored(project, 3).startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
        const test::SavedDocument doc = readStored(project, 3);
        QVERIFY(doc.ok);
        QCOMPARE(doc.bookmarks.value(QStringLiteral("GCName")), projectName);
        // False only for --date alone: the list contains it and has one entry. {"--flagged",
        // "--date"} has two entries, so the fields are expected to be poured as well.
        const bool poured = !options.contains(QStringLiteral("--date")) || options.size() > 1;
        // The form has this bookmark collapsed, so without a pour its text is empty, which
        // compares equal to a null QString.
        QCOMPARE(doc.bookmarks.value(QStringLiteral("施工单位")), poured ? QStringLiteral("甲建设公司") : QString());
        // Hidden fields are never poured.
        QCOMPARE(doc.bookmarks.value(QStringLiteral("监理单位")), QStringLiteral("原监理"));
        // The lot name is the record's; an empty field erases nothing.
        QCOMPARE(doc.bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("一层东段"));
        QCOMPARE(doc.bookmarks.value(QStringLiteral("建设单位")), QStringLiteral("手填的建设单位"));
        for (int i = 0; i < DateMarks.size(); ++i) {
            const QString text = doc.bookmarks.value(DateMarks[i]);
            if (i < datedMarks)
                QVERIFY2(text == dateText(today) || text == dateText(QDate::currentDate()), qPrintable(DateMarks[i] + text));
            else
                QVERIFY2(text.isEmpty(), qPrintable(DateMarks[i] + text));
        }
        // The other document's row is left alone.
        QCOMPARE(stored(project, 4), before);
    }
    CF_TEST_GUARD

    void aChangedFieldIsPouredNextTime()
    CF_TRY {
        const QString project = makeProject();
        // The change goes through the program's own info command. Finding 乙建设公司 instead of
        // makeProject's 甲建设公司 shows that fill takes the value from the project at the time it
        // runs.
        Run r = cli({QStringLiteral("info"), project, QStringLiteral("--set"), QStringLiteral("施工单位=乙建设公司")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = cli({QStringLiteral("fill"), project, QStringLiteral("3"), QStringLiteral("--flagged")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readStored(project, 3).bookmarks.value(QStringLiteral("施工单位")), QStringLiteral("乙建设公司"));
    }
    CF_TEST_GUARD

    // A second pour finds every field already holding its value: it stores
    // nothing and says so.
    void aRepeatedFillIsNotStored_data()
    CF_TRY {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("--flagged") << QStringList {"--flagged"};
        QTest::newRow("--all") << QStringList {"--all"};
    }
    CF_TEST_GUARD
    void aRepeatedFillIsNotStored()
    CF_TRY {
        QFETCH(QStringList, options);
        const QString project = makeProject();
        const QStringList args = QStringList {QStringLiteral("fill"), project, QStringLiteral("3")} + options;
        Run r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tstored\n"));
        // Copied between the two runs. The output alone would not prove that the second run left
        // the row as it was; equal bytes do.
        const QByteArray first = stored(project, 3);
        r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3\tunchanged\n"));
        QVERIFY(stored(project, 3) == first);
    }
    CF_TEST_GUARD

    void aDocumentWithoutTheBookmarksIsNotStored()
    CF_TRY {
        const QString project = makeProject();
        const QByteArray before = stored(project, 4);
        // Both a pour and the date are asked for, yet the form has no bookmark to take either.
        // That counts as success: exit code 0 with "unchanged".
        const Run r = cli({QStringLiteral("fill"), project, QStringLiteral("4"), QStringLiteral("--all"), QStringLiteral("--date")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("4\tunchanged\n"));
        QCOMPARE(stored(project, 4), before);
    }
    CF_TEST_GUARD

    // Two fills on one document at once: a run that says "stored" has its change
    // in the file; a run that would overwrite the other's refuses and says why.
    void twoFillsAtOnceLoseNothing()
    CF_TRY {
        const QString project = makeProject();
        // The two runs change different bookmarks of the same document, so if one store overwrote
        // the other, a missing text would show it.
        const QStringList flagged {QStringLiteral("fill"), project, QStringLiteral("3"), QStringLiteral("--flagged")};
        const QStringList dated {QStringLiteral("fill"), project, QStringLiteral("3"), QStringLiteral("--date")};
        // Started directly because cli() hands back a run that has already ended, and these two
        // must overlap.
        QProcess a, b;
        a.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), m_dir.path()} + flagged);
        b.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), m_dir.path()} + dated);
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        // Read only after both processes have ended, so it is the final state. If both report
        // "stored", this one document must hold both changes.
        const test::SavedDocument doc = readStored(project, 3);
        QVERIFY(doc.ok);
        int stores = 0;
        for (QProcess *p : {&a, &b}) {
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            const QString err = QString::fromUtf8(p->readAllStandardError());
            const bool isFlagged = p == &a;
            if (p->exitCode() == 0) {
                QCOMPARE(out, QStringLiteral("3\tstored\n"));
                ++stores;
                if (isFlagged)
                    QCOMPARE(doc.bookmarks.value(QStringLiteral("施工单位")), QStringLiteral("甲建设公司"));
                else
                    QVERIFY(!doc.bookmarks.value(QStringLiteral("日期")).isEmpty());
            } else {
                QCOMPARE(p->exitCode(), 1);
                QVERIFY2(err.contains(QStringLiteral("已被另一处")), qPrintable(err));
                QVERIFY(out.isEmpty());
            }
        }
        // One or two stores are both fine, depending on how the runs overlap. Two refusals are
        // not, since then neither change would have been kept.
        QVERIFY(stores >= 1);
    }
    CF_TEST_GUARD

    // A run leaves nothing in the temporary folder: no working copy, no office temp folder.
    void aRunLeavesNoTemporaryFiles()
    CF_TRY {
        const QString project = makeProject();
        QTemporaryDir temp;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets a temporary folder of its own, so whatever is found there afterwards came
        // from this run. The rest of the environment is kept, and it must be set before start().
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"),
                {QStringLiteral("--home"), m_dir.path(), QStringLiteral("fill"), project, QStringLiteral("3"),
                 QStringLiteral("--all")});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Hidden entries are listed too, so a leftover dot file also fails the test; "." and ".."
        // are left out because they are always there.
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    CF_TEST_GUARD

    void refusals_data()
    CF_TRY {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder") << QStringList {"2", "--all"} << QStringLiteral("不是文档");
        // makeProject creates the nodes 1 to 4, so 9 is free.
        QTest::newRow("no such node") << QStringList {"9", "--all"} << QStringLiteral("没有 ID 为 9");
        QTest::newRow("nothing to do") << QStringList {"3"} << QStringLiteral("--flagged");
        QTest::newRow("both pours") << QStringList {"3", "--all", "--flagged"} << QStringLiteral("只能选一个");
    }
    CF_TEST_GUARD
    void refusals()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString project = makeProject();
        const QByteArray before = stored(project, 3);
        const Run r = cli(QStringList {QStringLiteral("fill"), project} + args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Node 3 is compared in every row, including those that name node 2 or 9: a refused run
        // must not touch the one document that could have been filled.
        QCOMPARE(stored(project, 3), before);
    }
    CF_TEST_GUARD
};

// The program starts without a GUI application object, so the test itself needs no display. The
// moc file is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestCliFill)
#include "tst_cli_fill.moc"

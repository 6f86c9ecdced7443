// chengfeng-cli history, trash, restore, purge and delete --purge, run as processes on real project files.
#include "CliRunner.h"
#include "Fixtures.h"
#include "TestGuard.h"

#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {
// The text goes in unescaped, with 12 bytes before it and one after, so rtf("first") is 18 bytes.
// Equal text gives equal bytes, which lets the tests rebuild the content they expect.
QByteArray rtf(const QByteArray &text)
{
    return "{\\rtf1\\ansi " + text + "}";
}
} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counted up before use, giving p1.GZL, p2.GZL and so on, so no test or data row works on a
    // project another has changed.
    int m_count = 0;

    test::CliRun cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }

    QString makeProject()
    {
        return test::makeSmallProject(m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count)), rtf("first"));
    }

    // Names are reused between puts: Truncate drops the old bytes, so a shorter text leaves no
    // tail of a longer one. The file is closed on return, before the tool is started on it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw Error(QStringLiteral("cannot write ") + path);
        return path;
    }

    // Reads the record in this process, so a test does not rely on the tool to judge its own
    // writes. The tests expect empty bytes for a deleted record.
    static QByteArray stored(const QString &project, qint64 id)
    {
        ProjectFile pf;
        pf.open(project, ProjectFile::Access::Read);
        return pf.documentBytes(id);
    }

    // Empty parts are skipped, so the last newline adds no entry: "2\n3\n" gives two lines and
    // empty output gives none.
    static QStringList lines(const QString &out) { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // On a nonzero exit the tool's error output becomes the failure message. The check returns
    // from this helper only, not from the calling test.
    void expectOk(const test::CliRun &r)
    {
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

private slots:
    void historyListsShowsAndRestores()
    CF_TRY {
        const QString p = makeProject();
        // Each put replaces the content and keeps what was there before. After three puts the
        // record holds "fourth", and the history holds "first", "second" and "third", oldest
        // first.
        for (const char *text : {"second", "third", "fourth"})
            expectOk(cli({QStringLiteral("put"), p, QStringLiteral("3"), file(QStringLiteral("in.rtf"), rtf(text))}));
        test::CliRun r = cli({QStringLiteral("history"), p, QStringLiteral("3")});
        expectOk(r);
        const QStringList versions = lines(r.out);
        QCOMPARE(versions.size(), 3);
        // version, time, kind, user, size: the first came with the record, the others by put.
        const QStringList first = versions[0].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), 5);
        QCOMPARE(first[2], QStringLiteral("new"));
        QCOMPARE(first[4], QString::number(rtf("first").size()));
        QCOMPARE(versions[1].split(QLatin1Char('\t'))[2], QStringLiteral("import"));

        const QString out = m_dir.filePath(QStringLiteral("v1.rtf"));
        expectOk(cli({QStringLiteral("history"), p, QStringLiteral("3"), QStringLiteral("--show"), first[0], out}));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), rtf("first"));
        r = cli({QStringLiteral("history"), p, QStringLiteral("3"), QStringLiteral("--show"), first[0], QStringLiteral("-")});
        QCOMPARE(r.out.toUtf8(), rtf("first"));

        expectOk(cli({QStringLiteral("history"), p, QStringLiteral("3"), QStringLiteral("--restore"), first[0]}));
        QCOMPARE(stored(p, 3), rtf("first"));
        // The restore kept the replaced "fourth" as a version too, so three entries have become
        // four, counted by their "version" keys.
        r = cli({QStringLiteral("history"), p, QStringLiteral("3"), QStringLiteral("--json")});
        QVERIFY(r.out.contains(QStringLiteral("\"kind\":\"import\"")));
        QCOMPARE(r.out.count(QStringLiteral("\"version\"")), 4);
    }
    CF_TEST_GUARD

    void historyRefusals_data()
    {
        // "P" at index 1 stands for the project's path, which is not known until the test runs; a
        // new row must keep it there. Code 1 is for a well-formed request about something that
        // does not exist, code 2 for unusable arguments.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no such node") << QStringList {QStringLiteral("history"), QStringLiteral("P"), QStringLiteral("99")} << 1;
        QTest::newRow("no such version") << QStringList {QStringLiteral("history"), QStringLiteral("P"), QStringLiteral("3"),
                                                         QStringLiteral("--show"), QStringLiteral("77"), QStringLiteral("-")} << 1;
        QTest::newRow("restore no such version") << QStringList {QStringLiteral("history"), QStringLiteral("P"), QStringLiteral("3"),
                                                                 QStringLiteral("--restore"), QStringLiteral("77")} << 1;
        QTest::newRow("version not a number") << QStringList {QStringLiteral("history"), QStringLiteral("P"), QStringLiteral("3"),
                                                              QStringLiteral("--restore"), QStringLiteral("x")} << 2;
        QTest::newRow("show without out") << QStringList {QStringLiteral("history"), QStringLiteral("P"), QStringLiteral("3"),
                                                          QStringLiteral("--show"), QStringLiteral("1")} << 2;
        QTest::newRow("no such bin entry") << QStringList {QStringLiteral("restore"), QStringLiteral("P"), QStringLiteral("5")} << 1;
        QTest::newRow("purge no such entry") << QStringList {QStringLiteral("purge"), QStringLiteral("P"), QStringLiteral("5")} << 1;
    }
    void historyRefusals()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const QString p = makeProject();
        args.replace(1, p);
        const QByteArray before = stored(p, 3);
        const test::CliRun r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(stored(p, 3), before);
    }
    CF_TEST_GUARD

    void deleteGoesToTrashAndRestoreBringsItBack()
    CF_TRY {
        const QString p = makeProject();
        // Gives record 3 an earlier version, so the test can see that history survives the delete
        // and the restore.
        expectOk(cli({QStringLiteral("put"), p, QStringLiteral("3"), file(QStringLiteral("in.rtf"), rtf("second"))}));
        test::CliRun r = cli({QStringLiteral("delete"), p, QStringLiteral("2")});
        expectOk(r);
        // Deleting folder 2 takes document 3 with it and prints both IDs, yet the bin gets a
        // single entry for the branch.
        QCOMPARE(lines(r.out), (QStringList {QStringLiteral("2"), QStringLiteral("3")}));
        QVERIFY(stored(p, 3).isEmpty());
        r = cli({QStringLiteral("trash"), p});
        expectOk(r);
        QCOMPARE(lines(r.out).size(), 1);
        const QStringList entry = lines(r.out)[0].split(QLatin1Char('\t'));
        QCOMPARE(entry.mid(1, 3), (QStringList {QStringLiteral("2"), QStringLiteral("基础"), QStringLiteral("工程")}));
        QCOMPARE(entry[4], QStringLiteral("delete"));
        QCOMPARE(entry[8], QStringLiteral("2"));

        // restore takes the bin entry's own ID, from the first column, not the deleted node's ID,
        // which is in the second.
        r = cli({QStringLiteral("restore"), p, entry[0]});
        expectOk(r);
        QCOMPARE(lines(r.out), (QStringList {QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(stored(p, 3), rtf("second"));
        r = cli({QStringLiteral("history"), p, QStringLiteral("3")});
        QCOMPARE(lines(r.out).size(), 1);
        QVERIFY(lines(cli({QStringLiteral("trash"), p}).out).isEmpty());
        r = cli({QStringLiteral("check"), p});
        QVERIFY2(!r.out.contains(QStringLiteral("history")) && !r.out.contains(QStringLiteral("bin-")), qPrintable(r.out));
    }
    CF_TEST_GUARD

    void purgeErases_data()
    {
        // With atDelete set there is no bin entry to purge, so that row's value for whole is not
        // used.
        QTest::addColumn<bool>("atDelete");
        QTest::addColumn<bool>("whole");
        QTest::newRow("delete --purge") << true << false;
        QTest::newRow("purge one entry") << false << false;
        QTest::newRow("purge the whole bin") << false << true;
    }
    void purgeErases()
    CF_TRY {
        QFETCH(bool, atDelete);
        QFETCH(bool, whole);
        const QString p = makeProject();
        expectOk(cli({QStringLiteral("put"), p, QStringLiteral("8"), file(QStringLiteral("in.rtf"), rtf("second"))}));
        QStringList del {QStringLiteral("delete"), p, QStringLiteral("7")};
        if (atDelete)
            del << QStringLiteral("--purge");
        expectOk(cli(del));
        if (!atDelete) {
            const QString id = lines(cli({QStringLiteral("trash"), p}).out).value(0).section(QLatin1Char('\t'), 0, 0);
            const test::CliRun r = cli(whole ? QStringList {QStringLiteral("purge"), p}
                                             : QStringList {QStringLiteral("purge"), p, id});
            expectOk(r);
            // Without an ID, purge prints how many entries it erased, here 1; with one, it prints
            // that ID back.
            QCOMPARE(r.out.trimmed(), whole ? QStringLiteral("1") : id);
        }
        QVERIFY(lines(cli({QStringLiteral("trash"), p}).out).isEmpty());
        QVERIFY(lines(cli({QStringLiteral("history"), p, QStringLiteral("3")}).out).isEmpty());
        ProjectFile pf;
        pf.open(p, ProjectFile::Access::Read);
        Query q(pf.connection());
        // Node 8 went with group 7, and history refuses a node that does not exist, so the table
        // itself is read. The put made a version for 8, so zero rows show that it was erased.
        q.exec(QStringLiteral("Select count(*) From CfRecordVersion Where NodeID=8"));
        QCOMPARE(q.intAt(0), qint64(0));
        const test::CliRun r = cli({QStringLiteral("check"), p});
        QCOMPARE(r.code, 0);
    }
    CF_TEST_GUARD
};

// Runs without a GUI application object. The .moc include is needed because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"

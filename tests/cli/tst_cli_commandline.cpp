// The command line every chengfeng-cli verb shares: options, "--", help, exit
// status, standard streams.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "base/Gbk.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

// Runs the built command-line tool as a child process and checks its exit status, standard output
// and standard error. Setup builds one temporary application folder holding a template library, a
// project whose record 2 stores a large document, and two reference libraries; later slots share
// them. Calls go either straight to the tool with an argument list, or through bash when a test
// needs a pipe, a redirection or standard input. Qt Test runs the slots in the order they are
// declared and feeds each one the rows of its _data twin. A slot that changes shared state
// therefore has to put it back, and the one that overwrites record 2 comes last.
class TestCliCommandLine : public QObject
{
    Q_OBJECT

private:
    // Removed with everything in it when the test object is destroyed. Tests that write files here
    // must use names of their own, or remove them when done.
    QTemporaryDir m_home;
    // The bytes stored in record 2, kept to compare with what dump returns: 20 bytes repeated
    // 100000 times, 2,000,000 in all. The unit ends in a zero byte and a 1, so output cut at the
    // first zero would show.
    QByteArray m_doc;
    // Full path of the shared project. Tests that replace a document work on a copy, except the
    // last one.
    QString m_project;

    using Run = test::CliRun;

    Run cli(const QStringList &args) { return test::runCli(m_home.path(), args); }
    QString lib() { return m_home.filePath(QStringLiteral("模板库")); }

    // The verbs --help lists.
    QStringList verbs()
    {
        const Run all = cli({QStringLiteral("--help")});
        QStringList names;
        // Takes lines indented by exactly two spaces whose first word is lower-case letters
        // followed by a space. Exit status lines such as "  0 ..." start with a digit and drop
        // out. A verb spelled with a hyphen or digit would not be picked up.
        static const QRegularExpression line(QStringLiteral("^  ([a-z]+) "), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(all.out); it.hasNext();)
            names << it.next().captured(1);
        return names;
    }

    // Runs a shell line with the tool as $CLI; standard error kept apart.
    Run shell(const QString &script, const QByteArray &input = {})
    {
        // The script reaches bash as it stands, so callers put quotes around "$CLI" and around
        // paths themselves.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CLI"), QStringLiteral(CF_APP_DIR "/chengfeng-cli"));
        // Here the application folder is given through the environment, so scripts need no option
        // for it.
        env.insert(QStringLiteral("CHENGFENG_HOME"), m_home.path());
        p.setProcessEnvironment(env);
        // With pipefail a pipeline reports the failure of an earlier command: if the tool exits 1
        // in front of a sha1sum that exits 0, the result is 1, not 0.
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("set -o pipefail; ") + script});
        p.write(input);
        // Gives the script end of file on standard input. Without it a command that reads to the
        // end, such as put with "-", would wait until the timeout.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Reads the name back through the tree verb, so callers compare what the project file holds
    // and not what rename printed. Gives an empty string when no row has the id.
    QString nameOf(const QString &id)
    {
        for (const QString &line : cli({QStringLiteral("tree"), m_project}).out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // A row has eight tab-separated fields, the id second and the name last. The size test
            // comes first because the split leaves an empty piece after the last line break, which
            // has no f[1].
            if (f.size() == 8 && f[1] == id)
                return f[7];
        }
        return {};
    }

private slots:
    // Runs once before the other slots; if a check fails directly in here, Qt Test skips them all.
    // The library has to be in place before new is called, since new is given its bare name.
    void initTestCase()
    CF_TRY {
        QDir().mkpath(lib());
        test::makeProjectFile(QDir(lib()).filePath(QStringLiteral("StandardFile.GDB")), test::standardInfo());
        test::makeLibrary(QDir(lib()).filePath(QStringLiteral("建筑工程.GMB")),
                          {{1, 0, QStringLiteral("地基与基础"), 0, {}, {}, {}}});
        m_project = m_home.filePath(QStringLiteral("工程.GZL"));
        const Run r = cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Larger than a pipe holds, so a reader that goes away is met while writing.
        m_doc = QByteArray("a stored word file\x00\x01", 20).repeated(100000);
        const QString docFile = m_home.filePath(QStringLiteral("doc.bin"));
        QFile f(docFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_doc);
        // Closing flushes the bytes to disk before insertDocument is handed the path.
        f.close();
        ProjectFile pf;
        pf.open(m_project);
        NodeRow doc {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("T01"), QStringLiteral("2"),
                     QStringLiteral("记录"), QStringLiteral("010201")};
        // Later tests address this row as record 2 and expect the name 记录.
        pf.insertDocument(2, 1, doc, docFile);
        // Closed here because the tool opens the same project from a process of its own.
        pf.close();

        // Reference libraries for clauses and phrases.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            // Opening a QFile for writing does not create missing folders, so twk and pyk are made
            // first.
            QDir().mkpath(QFileInfo(m_home.filePath(name)).path());
            QFile t(m_home.filePath(name));
            // A failed check here leaves the lambda and not initTestCase; the failure is still
            // recorded against the setup.
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(bytes);
        };
        write(QStringLiteral("twk/TW.txt"), "# 地基与基础\n## 土方开挖\n开挖前复核标高。\n");
        write(QStringLiteral("twk/TWPY.txt"), "# 评语\n符合要求。\n");
        write(QStringLiteral("pyk/P_Yanshou.txt"), "# 主控项目\n合格。\n");
        // mkref turns a folder of text files into one library file. The clauses and phrases rows
        // of json_data read these two.
        QCOMPARE(cli({QStringLiteral("mkref"), m_home.filePath(QStringLiteral("twk")), m_home.filePath(QStringLiteral("TWK.GDB"))}).code, 0);
        QCOMPARE(cli({QStringLiteral("mkref"), m_home.filePath(QStringLiteral("pyk")), m_home.filePath(QStringLiteral("PYK.GDB"))}).code, 0);
    }
    CF_TEST_GUARD

    void program_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // a pattern standard output matches
        QTest::addColumn<QString>("err"); // text standard error holds
        // Anchored at both ends, so the version line must be the whole output: "chengfeng-cli 1.2"
        // and "chengfeng-cli 1.2.3-rc1" would both match.
        QTest::newRow("--version") << QStringList {"--version"} << 0 << "^chengfeng-cli \\d+\\.\\d+\\S*\\n$" << "";
        QTest::newRow("--help lists exit status") << QStringList {"--help"} << 0 << "退出状态[^\\n]*\\n  0 [^\\n]+\\n  1 [^\\n]+\\n  2 " << "";
        QTest::newRow("-h") << QStringList {"-h"} << 0 << "^用法：chengfeng-cli" << "";
        // The rows with status 2 are mistakes in the command line itself. They must leave standard
        // output empty, so that a script reading it never takes an error for data.
        QTest::newRow("no command") << QStringList {} << 2 << "^$" << "缺少命令";
        QTest::newRow("unknown command") << QStringList {"nosuch"} << 2 << "^$" << "未知命令";
        QTest::newRow("unknown program option") << QStringList {"--nosuch", "tree", "x"} << 2 << "^$" << "未知选项：--nosuch";
        // Status 1 against 2: the command line is well formed, but the file cannot be opened. The
        // message has to name that file.
        QTest::newRow("a failed operation") << QStringList {"tree", "/nonexistent/a.GZL"} << 1 << "^$" << "a.GZL";
    }
    void program()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = cli(args);
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2").arg(r.code).arg(r.err)));
        QVERIFY2(QRegularExpression(out).match(r.out).hasMatch(), qPrintable(r.out));
        // Each string contains the empty string, so rows with "" for err say nothing about
        // standard error.
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }
    CF_TEST_GUARD

    // The same rules for every verb --help lists.
    void everyVerb_data()
    {
        QTest::addColumn<QString>("verb");
        const QStringList names = verbs();
        // Guards the parsing in verbs(). If the layout of --help changed and the pattern found few
        // or no names, the rules below would otherwise go unchecked without notice.
        QVERIFY(names.size() > 20);
        for (const QString &v : names)
            QTest::newRow(qPrintable(v)) << v;
    }
    void everyVerb()
    CF_TRY {
        QFETCH(QString, verb);
        for (const QString &help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Run r = cli({verb, help});
            QCOMPARE(r.code, 0);
            QVERIFY(r.out.startsWith(QStringLiteral("用法：chengfeng-cli ") + verb));
            QVERIFY2(r.out.contains(QStringLiteral("退出状态")), qPrintable(r.out));
        }
        // Help where an option may stand, between arguments too.
        QCOMPARE(cli({verb, QStringLiteral("x"), QStringLiteral("--help")}).code, 0);
        // After "--" it is an argument like any other.
        const Run asArgument = cli({verb, QStringLiteral("--"), QStringLiteral("--help")});
        // Which of the two depends on the verb. One that accepts a single argument takes "--help"
        // as a name that does not exist and fails with 1; one that takes none, or needs more,
        // reports a usage error with 2.
        QVERIFY(asArgument.code == 1 || asArgument.code == 2);
        QVERIFY(!asArgument.out.contains(QStringLiteral("用法")));

        // Three bad calls per verb: an unknown long option, an unknown short option after an
        // argument, and a wrong number of arguments. The last is picked by verb, for example "env
        // x", "symbols a b", "settings a b c", or a bare "tree".
        const QList<QStringList> wrong {
            {QStringLiteral("--no-such-option")},
            {QStringLiteral("x"), QStringLiteral("-q")},
            // env and recovery take no arguments, symbols at most one, settings at most two,
            // every other verb at least one.
            verb == QLatin1String("env") || verb == QLatin1String("recovery") ? QStringList {QStringLiteral("x")}
            : verb == QLatin1String("symbols") ? QStringList {QStringLiteral("a"), QStringLiteral("b")}
            : verb == QLatin1String("settings") ? QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
                                                : QStringList {},
        };
        for (const QStringList &args : wrong) {
            const Run r = cli(QStringList {verb} + args);
            QVERIFY2(r.code == 2, qPrintable(QStringLiteral("%1 %2: %3 %4").arg(verb, args.join(' ')).arg(r.code).arg(r.err)));
            // The usage text is the same one help prints, but for a mistake it goes to standard
            // error and standard output stays empty.
            QVERIFY2(r.err.contains(QStringLiteral("用法：chengfeng-cli ") + verb), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }
    CF_TEST_GUARD

    void namesStartingWithADash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help") << "--help";
        // Gives "rename ... 2 -- --": the first "--" ends the options, the second is the new name.
        QTest::newRow("--") << "--";
        // dump and put read "-" as a standard stream; in rename it is a plain name.
        QTest::newRow("-") << "-";
    }
    void namesStartingWithADash()
    CF_TRY {
        QFETCH(QString, name);
        // Read before the call so that the comparison shows help left the project untouched.
        const QString before = nameOf(QStringLiteral("2"));
        // Where an option may stand, -h is help and nothing is written.
        Run r = cli({QStringLiteral("rename"), m_project, QStringLiteral("2"), QStringLiteral("-h")});
        QCOMPARE(r.code, 0);
        QCOMPARE(nameOf(QStringLiteral("2")), before);
        r = cli({QStringLiteral("rename"), m_project, QStringLiteral("2"), QStringLiteral("--"), name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // rename prints the id and the new name, for example "2", a tab and "-h". The next check
        // reads the project again, since the printed line alone does not prove the name was
        // stored.
        QCOMPARE(r.out, QStringLiteral("2\t%1\n").arg(name));
        QCOMPARE(nameOf(QStringLiteral("2")), name);
        r = cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("--"), name, QStringLiteral("--beside")});
        QCOMPARE(r.code, 2); // --beside after -- is a fourth argument
        // Puts back the name that the find row of json_data and the listing in recoveryCopies
        // expect.
        QCOMPARE(cli({QStringLiteral("rename"), m_project, QStringLiteral("2"), QStringLiteral("记录")}).code, 0);
    }
    CF_TEST_GUARD

    void optionValuesAreNotOptions()
    CF_TRY {
        // -h as the value of --set: not help, and not a 名称=值.
        Run r = cli({QStringLiteral("info"), m_project, QStringLiteral("--set"), QStringLiteral("-h")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("名称=值")), qPrintable(r.err));
        // Nothing follows --set here, which is reported as a missing value; above, a value was
        // there but had no "=" in it.
        r = cli({QStringLiteral("info"), m_project, QStringLiteral("--set")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("缺少取值")), qPrintable(r.err));
        // --repair takes no value, so one attached with "=" is a usage error and must not be
        // dropped silently.
        r = cli({QStringLiteral("check"), m_project, QStringLiteral("--repair=yes")});
        QCOMPARE(r.code, 2);
    }
    CF_TEST_GUARD

    // --json: one document, an array with an object per row the plain form prints.
    void json_data()
    {
        // In the rows "@P" stands for the project path and "@H" for the application folder; json()
        // fills them in. keys lists an object's keys in sorted order with single spaces; an empty
        // one marks a row where only the counts are compared.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("keys");
        QTest::newRow("tree") << QStringList {"tree", "@P"} << "code depth id mbid name pid sid tid";
        QTest::newRow("templates") << QStringList {"templates", "建筑工程.GMB"} << "code depth id name parentId sid typeId";
        QTest::newRow("info") << QStringList {"info", "@P"} << "bookmark id name refFlag value";
        QTest::newRow("find") << QStringList {"find", "@P", "记录"} << "id name";
        QTest::newRow("codes") << QStringList {"codes", "@H/模板库/建筑工程.GMB"} << "";
        QTest::newRow("clauses") << QStringList {"clauses", "@H/TWK.GDB", "1"} << "depth id name";
        QTest::newRow("clause text") << QStringList {"clauses", "@H/TWK.GDB", "1", "--id", "2"} << "id text";
        QTest::newRow("phrases") << QStringList {"phrases", "@H/PYK.GDB"} << "depth id name";
        QTest::newRow("env") << QStringList {"env", "--no-office"} << "name value";
        QTest::newRow("check") << QStringList {"check", "@P"} << "";
    }
    void json()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QString, keys);
        args.replaceInStrings(QStringLiteral("@P"), m_project).replaceInStrings(QStringLiteral("@H"), m_home.path());
        // The plain run is the yardstick: --json must end with the same status and hold as many
        // objects as the plain form has rows.
        const Run plain = cli(args);
        const Run r = cli(args + QStringList {QStringLiteral("--json")});
        QCOMPARE(r.code, plain.code);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isArray(), qPrintable(r.out));
        const QJsonArray array = doc.array();
        // Each plain row ends in a line break, so counting the breaks counts the rows.
        const qsizetype lines = plain.out.count(QLatin1Char('\n'));
        // The text of a clause may run over several lines but is one object, so the line count
        // does not apply to it.
        if (keys == QLatin1String("id text"))
            QCOMPARE(array.size(), 1);
        else
            QCOMPARE(array.size(), lines);
        if (keys.isEmpty())
            return; // nothing to list in this fixture
        QVERIFY(!array.isEmpty());
        QStringList got = array.first().toObject().keys();
        got.sort();
        // Comparing the joined list catches a key too many as well as one missing. Only the first
        // object is looked at.
        QCOMPARE(got.join(QLatin1Char(' ')), keys);
        // toInteger gives 0 for anything that is not a JSON number, so these checks also fail if
        // the ids are written as strings.
        if (args.first() == QLatin1String("tree")) {
            QCOMPARE(array.first()[QStringLiteral("id")].toInteger(), 1);
            QCOMPARE(array.first()[QStringLiteral("sid")].toInteger(), -1);
            QCOMPARE(array.last()[QStringLiteral("name")].toString(), nameOf(QStringLiteral("2")));
        }
    }
    CF_TEST_GUARD

    void nothingFound_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("out"); // a pattern
        QTest::newRow("--home not there") << QStringList {"--home", "/nonexistent", "tree", "@P"} << 1 << "应用程序文件夹不存在" << "^$";
        QTest::newRow("no such record") << QStringList {"dump", "@P", "99999", "-"} << 1 << "99999" << "^$";
        QTest::newRow("no match is no error") << QStringList {"find", "@P", "没有这个"} << 0 << "" << "^$";
        // A bare library name is looked up in the 模板库 folder of the application folder. json_data
        // passes codes the full path of the same file, so both forms are covered.
        QTest::newRow("library by name") << QStringList {"templates", "建筑工程.GMB"} << 0 << "" << "^0\t1\t";
        // An empty pattern matches whatever is printed; this row checks the exit status alone.
        QTest::newRow("codes by name") << QStringList {"codes", "建筑工程.GMB"} << 0 << "" << "";
        QTest::newRow("find by library name") << QStringList {"find", "建筑工程.GMB", "地基"} << 0 << "" << "^$";
        QTest::newRow("no such library") << QStringList {"templates", "没有.GMB"} << 1 << "模板库文件不存在" << "^$";
    }
    void nothingFound()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        QFETCH(QString, out);
        // For a row starting with --home, the runner is given the folder in args[1] and the
        // arguments from the third on, so the option itself is not passed along twice.
        args.replaceInStrings(QStringLiteral("@P"), m_project);
        // A --home of the row's own replaces the test's folder.
        const Run real = args.first() == QLatin1String("--home") ? test::runCli(args[1], args.mid(2)) : cli(args);
        QVERIFY2(real.code == code, qPrintable(QStringLiteral("%1: %2").arg(real.code).arg(real.err)));
        QVERIFY2(real.err.contains(err), qPrintable(real.err));
        QVERIFY2(QRegularExpression(out).match(real.out).hasMatch(), qPrintable(real.out));
    }
    CF_TEST_GUARD

    // The README's example, run where there is no 模板库 folder yet.
    void mkseedAsTheReadmeSaysIt()
    CF_TRY {
        // A separate folder, because the shared one already has a 模板库 and would hide a failure to
        // create it.
        QTemporaryDir work;
        QDir().mkpath(work.filePath(QStringLiteral("content/seed")));
        QVERIFY(QFile::copy(QStringLiteral(CF_SOURCE_DIR "/content/seed/StandardFile.csv"),
                            work.filePath(QStringLiteral("content/seed/StandardFile.csv"))));
        // The cd makes the relative paths resolve inside the work folder. The quotes around it
        // keep a path with spaces in one piece.
        const Run r = shell(QStringLiteral("cd '%1' && \"$CLI\" mkseed content/seed/StandardFile.csv 模板库/StandardFile.GDB")
                                .arg(work.path()));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(ProjectFile::isProjectFile(work.filePath(QStringLiteral("模板库/StandardFile.GDB"))));
        // A source that is not there makes no folder.
        const Run bad = shell(QStringLiteral("cd '%1' && \"$CLI\" mkseed none.csv 新/StandardFile.GDB").arg(work.path()));
        QCOMPARE(bad.code, 1);
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("新"))));
    }
    CF_TEST_GUARD

    void dumpToStandardOutput()
    CF_TRY {
        // Comparing checksums keeps the stored bytes out of any text decoding. A failing dump
        // still shows in the status, through pipefail.
        const Run r = shell(QStringLiteral("\"$CLI\" dump '%1' 2 - | sha1sum").arg(m_project));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The expected line comes from the same program reading standard input, so both lines end
        // in "-" for the file name and can be compared whole.
        QProcess sum;
        sum.start(QStringLiteral("sha1sum"), {});
        sum.write(m_doc);
        sum.closeWriteChannel();
        sum.waitForFinished();
        QCOMPARE(r.out, QString::fromUtf8(sum.readAllStandardOutput()));
    }
    CF_TEST_GUARD

    void closedPipeEndsQuietly_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("dump") << "dump '@P' 2 -";
        QTest::newRow("tree") << "tree '@P'";
    }
    void closedPipeEndsQuietly()
    CF_TRY {
        QFETCH(QString, command);
        command.replace(QStringLiteral("@P"), m_project);
        // The reader goes before the output is all written.
        const Run r = shell(QStringLiteral("\"$CLI\" %1 | (exec 0<&-; true); echo \"${PIPESTATUS[0]}\"").arg(command));
        // The right side of the pipe closes its standard input and ends at once. The script prints
        // the status of the tool alone, taken from PIPESTATUS, and no message may appear.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // 141 is 128 + 13, bash's status for a process ended by SIGPIPE. 0 is accepted too,
        // because a short output such as that of tree can fit in the pipe before the reader is
        // gone.
        QVERIFY2(r.out == QStringLiteral("141\n") || r.out == QStringLiteral("0\n"), qPrintable(r.out));
    }
    CF_TEST_GUARD

    // Said once, in Chinese, whichever way the output failed.
    void aFullOutputIsAFailure_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("tree") << "tree '@P'";
        QTest::newRow("dump") << "dump '@P' 2 -";
    }
    void aFullOutputIsAFailure()
    CF_TRY {
        QFETCH(QString, command);
        command.replace(QStringLiteral("@P"), m_project);
        // On Linux each write to /dev/full fails as if the disk were full. tree has a few lines to
        // write and dump 2,000,000 bytes, so the error can come up at different points of the
        // output.
        const Run r = shell(QStringLiteral("\"$CLI\" %1 > /dev/full").arg(command));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("标准输出")), qPrintable(r.err));
        QVERIFY2(r.err.count(QStringLiteral("磁盘空间不足")) == 1, qPrintable(r.err));
        // trimmed() drops the final line break, so any break left means a second line of message.
        QVERIFY2(r.err.trimmed().count(QLatin1Char('\n')) == 0, qPrintable(r.err));
        // Looks behind the first colon, which leaves out the program name in front. Three Latin
        // letters in a row there would mean an untranslated system text such as "No space left on
        // device".
        QVERIFY2(!r.err.section(QLatin1Char(':'), 1).contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))),
                 qPrintable(r.err));
    }
    CF_TEST_GUARD

    // put replaces one record's document, from a file or standard input.
    void putReplacesTheDocument()
    CF_TRY {
        // Works on a copy: recoveryCopies needs record 2 of the shared project to hold m_doc
        // still.
        const QString project = m_home.filePath(QStringLiteral("put.GZL"));
        QCOMPARE(cli({QStringLiteral("copy"), m_project, project}).code, 0);
        const QByteArray rtf("{\\rtf1\\ansi 新的内容\\par}");
        const QString file = m_home.filePath(QStringLiteral("新.rtf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rtf);
        f.close();
        Run r = cli({QStringLiteral("put"), project, QStringLiteral("2"), file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(shell(QStringLiteral("\"$CLI\" dump '%1' 2 -").arg(project)).out.toUtf8(), rtf);
        const QByteArray other("{\\rtf1\\ansi 从标准输入\\par}");
        // The "-" makes put read the document from standard input, which shell() fills with the
        // second argument and then closes.
        r = shell(QStringLiteral("\"$CLI\" put '%1' 2 -").arg(project), other);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(shell(QStringLiteral("\"$CLI\" dump '%1' 2 -").arg(project)).out.toUtf8(), other);

        const QString text = m_home.filePath(QStringLiteral("纯文字.txt"));
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("plain text");
        t.close();
        // Three calls that must be refused: record 1, the first node of the tree; a file of plain
        // text; and an id that does not exist. After each, record 2 must still hold the last good
        // document.
        for (const QStringList &args : {QStringList {project, QStringLiteral("1"), file}, QStringList {project, QStringLiteral("2"), text},
                                        QStringList {project, QStringLiteral("99"), file}}) {
            r = cli(QStringList {QStringLiteral("put")} + args);
            QVERIFY2(r.code == 1, qPrintable(args.join(' ') + r.err));
            QCOMPARE(shell(QStringLiteral("\"$CLI\" dump '%1' 2 -").arg(project)).out.toUtf8(), other);
        }
    }
    CF_TEST_GUARD

    // settings: the options dialog's keys through the INI code that keeps every other line.
    void settings()
    CF_TRY {
        const QString ini = m_home.filePath(QStringLiteral("InfoConfig.ini"));
        // Holds what a careless rewrite would lose: a comment line, CRLF line ends, spaces around
        // "=", quotes around a value and a section the verb does not show.
        const QByteArray before("; 程序设置\r\n[System]\r\nAutoDate=0\r\nHomePage = \"https://example.org/\"\r\n"
                                "[Database]\r\nProtectPassword=123\r\n");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        Run r = cli({QStringLiteral("settings")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Values are printed without their quotes, and nothing from [Database] appears.
        QCOMPARE(r.out, QStringLiteral("System\tAutoDate\t0\nSystem\tHomePage\thttps://example.org/\n"));
        QCOMPARE(cli({QStringLiteral("settings"), QStringLiteral("HomePage")}).out, QStringLiteral("https://example.org/\n"));
        r = cli({QStringLiteral("settings"), QStringLiteral("AutoDate"), QStringLiteral("1")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compares the whole file byte for byte, so the single digit of AutoDate is the one change
        // allowed.
        QCOMPARE(f.readAll(), QByteArray(before).replace("AutoDate=0", "AutoDate=1"));
        f.close();
        // A folder whose name holds line breaks would write lines of its own into the file.
        const QString brokenFolder = m_home.filePath(QStringLiteral("y\nAutoDate=1\r\n[Database]\nProtectPassword=injected"));
        // The folder must really exist; otherwise the call would fail for a missing folder, like
        // the row before it, and not for the line breaks.
        QVERIFY(QDir().mkpath(brokenFolder));
        struct Case { QStringList args; int code; };
        // A key that is not offered, or a folder that cannot be used, gives 1; a value the key
        // does not accept gives 2.
        for (const Case &c : {Case {{QStringLiteral("Nope")}, 1}, Case {{QStringLiteral("Database.ProtectPassword")}, 1},
                              Case {{QStringLiteral("AutoDate"), QStringLiteral("2")}, 2},
                              Case {{QStringLiteral("HomePage"), QStringLiteral("x")}, 2},
                              Case {{QStringLiteral("FilePath"), QStringLiteral("/no/such/folder")}, 1},
                              Case {{QStringLiteral("FilePath"), brokenFolder}, 1}}) {
            r = cli(QStringList {QStringLiteral("settings")} + c.args);
            QVERIFY2(r.code == c.code, qPrintable(c.args.join(' ') + r.err));
            // 123 is the password in the file above, which must not leak into any answer.
            QVERIFY(!r.out.contains(QStringLiteral("123")));
            if (c.args.contains(brokenFolder))
                QVERIFY2(r.err.contains(QStringLiteral("换行")), qPrintable(r.err));
        }
        // After all the refused calls the file must still be as the one accepted change left it.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(before).replace("AutoDate=0", "AutoDate=1"));
        f.close();
        // The tests that follow use the same application folder and start without this file.
        QVERIFY(f.remove());
    }
    CF_TEST_GUARD

    // symbols: the 符号 window's sets, from the application folder's SpecialSign.ini.
    void symbols()
    CF_TRY {
        QDir().mkpath(m_home.filePath(QStringLiteral("特殊字符")));
        QFile f(m_home.filePath(QStringLiteral("特殊字符/SpecialSign.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A value past the reader's 2047 bytes: 136 items of 15 bytes (a four-byte
        // character among them), then the cut leaves three characters of the next.
        QStringList longItems;
        // In GBK an item takes 5 x 2 + 4 = 14 bytes, 15 with its semicolon. 136 items fill 2040 of
        // the 2047 bytes; the 7 left hold three two-byte characters and half of a fourth, which is
        // dropped.
        for (int i = 0; i < 150; ++i)
            longItems << QStringLiteral("工工工工工\U00020000");
        f.write(gbk::encode(QStringLiteral("[SpecialSign]\r\nUnitString=m;mm;\"m;2\"\r\nMathString=")
                            + longItems.join(QLatin1Char(';')) + QStringLiteral("\r\n")));
        f.close();
        Run r = cli({QStringLiteral("symbols")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Columns are number, Chinese name, key and item count. AxesSign is not in the file and
        // counts 0. UnitString counts 3, as the quotes keep "m;2" in one piece.
        QVERIFY2(r.out.startsWith(QStringLiteral("0\t建筑轴号\tAxesSign\t0\n1\t单位符号\tUnitString\t3\n")), qPrintable(r.out));
        // 137 is the 136 whole items plus the cut one.
        QVERIFY2(r.out.contains(QStringLiteral("\n5\t数学符号\tMathString\t137\n")), qPrintable(r.out));
        QCOMPARE(cli({QStringLiteral("symbols"), QStringLiteral("MathString")}).out,
                 longItems.mid(0, 136).join(QLatin1Char('\n')) + QStringLiteral("\n工工工\n"));
        // A set can be asked for by number, by Chinese name or by key, and the case of the key
        // does not matter.
        for (const QString &set : {QStringLiteral("1"), QStringLiteral("单位符号"), QStringLiteral("unitstring")})
            QCOMPARE(cli({QStringLiteral("symbols"), set}).out, QStringLiteral("m\nmm\nm;2\n"));
        r = cli({QStringLiteral("symbols"), QStringLiteral("没有")});
        QCOMPARE(r.code, 1);
        QVERIFY(f.remove());
    }
    CF_TEST_GUARD

    // Last: it replaces the stored record. A copy a run left is listed and put
    // back as the offer at the start does, only over what the row held.
    void recoveryCopies()
    CF_TRY {
        // Passed to the tool as XDG_DATA_HOME, so the test neither sees nor touches recovery
        // copies of the user running it.
        QTemporaryDir data;
        const QString folder = data.filePath(QStringLiteral("chengfeng/recovery"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray edited("{\\rtf1\\ansi 改过的记录\\par}");
        QFile copy(folder + QStringLiteral("/auto-工程-2.rtf"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(edited);
        copy.close();
        // Writes the note that describes the copy. storedHash is the hash of the document the
        // edits were made over. Opening for writing truncates, so the second call replaces the
        // first note.
        const auto record = [&](const QString &name, const QByteArray &hash) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject {{QStringLiteral("project"), m_project}, {QStringLiteral("id"), 2},
                                               {QStringLiteral("storedHash"), QString::fromLatin1(hash.toHex())},
                                               {QStringLiteral("file"), QStringLiteral("auto-工程-2.rtf")},
                                               {QStringLiteral("time"), QStringLiteral("2026-12-31T08:00:00")}})
                        .toJson());
        };
        // Like cli(), but with the data folder set in the environment.
        const auto run = [&](const QStringList &args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), m_home.path()} + args);
            p.waitForFinished(60000);
            return Run {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        };
        // Made over other bytes than the row holds: not put back.
        record(QStringLiteral("/auto-工程-2.json"), ProjectFile::contentHash("something else"));
        Run r = run({QStringLiteral("recovery")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("1\t2026-12-31T08:00:00\t%1\t2\toffered\t%2\t记录\t程序没有正常结束，修改没有保存进工程\n")
                            .arg(m_project, copy.fileName()));
        // The list has one entry, so number 2 names nothing.
        QCOMPARE(run({QStringLiteral("recovery"), QStringLiteral("--restore"), QStringLiteral("2")}).code, 1);
        r = run({QStringLiteral("recovery"), QStringLiteral("--restore"), QStringLiteral("1")});
        // The hash in the note differs from that of the stored document, so restoring would
        // overwrite something the edits were not based on. It must fail, leave the record alone
        // and keep the copy for another try.
        QCOMPARE(r.code, 1);
        QCOMPARE(cli({QStringLiteral("dump"), m_project, QStringLiteral("2"), QStringLiteral("-")}).out.toUtf8(), m_doc);
        QVERIFY(copy.exists());

        // Now the note carries the hash of what record 2 holds, and the same call goes through.
        // This relies on no earlier test having replaced that document.
        record(QStringLiteral("/auto-工程-2.json"), ProjectFile::contentHash(m_doc));
        r = run({QStringLiteral("recovery"), QStringLiteral("--restore"), QStringLiteral("1")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const Run dumped = shell(QStringLiteral("\"$CLI\" dump '%1' 2 -").arg(m_project));
        QCOMPARE(dumped.out.toUtf8(), edited);
        // Once the edits are in the project the copy is deleted, and the list below is empty.
        QVERIFY(!copy.exists());
        QCOMPARE(run({QStringLiteral("recovery")}).out, QString());
    }
    CF_TEST_GUARD
};

// Creates a main with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCliCommandLine)
#include "tst_cli_commandline.moc"

// chengfeng-cli on damaged files, on a file whose last write was cut off, and
// on libraries that cannot be read: refused in Chinese naming the file, never
// written to, and read again once the cut-off write is rolled back.
#include "CliRunner.h"
#include "DamagedFiles.h"
#include "Fixtures.h"
#include "TestGuard.h"

#include "data/ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace cf;
using test::Damage;

namespace {

const QByteArray WordFile = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(300 * 1024, 'w');
const char *const WriterVariable = "CF_TEST_KILLED_WRITER";

const QString ProjectTablesButZLTable = QStringLiteral(
    "CREATE TABLE GCInfo (ID INTEGER PRIMARY KEY, Name TEXT, Value TEXT, IsShow INTEGER, RefFlag INTEGER, BookMark TEXT);"
    "CREATE TABLE Config (Variable TEXT PRIMARY KEY, sValue TEXT)");
const QString LibraryTablesButFX = QStringLiteral(
    "CREATE TABLE Templet (ID INTEGER PRIMARY KEY, ParentID INTEGER, Name TEXT, SID INTEGER, TypeID TEXT, Code TEXT,"
    " GridFile BLOB);"
    "CREATE TABLE F_Fb (Code TEXT PRIMARY KEY, Name TEXT);CREATE TABLE F_ZFb (ZFbCode TEXT PRIMARY KEY, Name TEXT)");

// The child's part: a write transaction left open, its pages partly in the
// file already, until the parent kills it.
int writeAndWait(const QString &path)
{
    try {
        Connection db;
        db.setPath(path);
        db.setPassword(Passwords::password(PasswordKind::Project));
        db.connect();
        db.execute(QStringLiteral("PRAGMA cache_size = 2"));
        db.beginImmediate();
        db.execute(QStringLiteral("Update ZLTable Set Name = '被中断的写入', GridFile = zeroblob(400000) Where ID = 3;"
                                  "Insert Into ZLTable Values (10, 9, 0, 1, '', '', '中断', null, '')"));
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

} // namespace

class TestCliDamaged : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_sound;
    QString m_soundLibrary;
    int m_count = 0;

    test::CliRun cli(const QStringList &args) { return test::runCli(m_home.path(), args); }
    QString lib() const { return m_home.filePath(QStringLiteral("模板库")); }
    QString next(const QString &suffix = QStringLiteral(".GZL"))
    {
        const QString folder = m_home.filePath(QStringLiteral("f%1").arg(++m_count));
        QDir().mkpath(folder);
        return QDir(folder).filePath(QStringLiteral("工程") + suffix);
    }

    // Root 1, folder 2 with document 3 (of many pages).
    void makeProject(const QString &path)
    {
        test::makeProjectFile(path, test::standardInfo(), QStringLiteral("建筑工程.GMB"));
        ProjectFile pf;
        pf.open(path);
        pf.insertRoot(path);
        pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("甲文件夹"));
        const QString doc = m_home.filePath(QStringLiteral("doc.doc"));
        QVERIFY(test::writeAll(doc, WordFile));
        NodeRow row;
        row.sid = QStringLiteral("2");
        row.pid = QStringLiteral("2");
        row.name = QStringLiteral("甲记录");
        pf.insertDocument(3, 2, row, doc);
    }

    // A hot journal beside path: the writer was killed inside its transaction.
    void killWriter(const QString &path)
    {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(WriterVariable), path);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        while (!out.contains("ready") && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(10000);
            out += writer.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready"), writer.readAllStandardError().constData());
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        QVERIFY(QFileInfo(path + QStringLiteral("-journal")).size() > 0);
    }

    static QString unexplained(const test::CliRun &r, const QString &verb, const QString &path)
    {
        QString err = r.err;
        err.remove(QStringLiteral("chengfeng-cli ") + verb + QLatin1Char(':'));
        return test::withoutNames(err, path);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QDir().mkpath(lib());
        test::makeProjectFile(QDir(lib()).filePath(QStringLiteral("StandardFile.GDB")), test::standardInfo());
        m_soundLibrary = QDir(lib()).filePath(QStringLiteral("建筑工程.GMB"));
        QByteArray stream(200 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < stream.size(); ++i)
            stream[i] = char((i * 7919) >> 3);
        test::makeLibrary(m_soundLibrary,
                          {{1, 0, QStringLiteral("地基与基础"), 0, {}, {}, {}},
                           {2, 1, QStringLiteral("土方开挖检验批"), 1, QStringLiteral("T01"), QStringLiteral("010201"),
                            deflateBytes(stream, 0)}},
                          {{QStringLiteral("F_FX"), QStringLiteral("010201"), QStringLiteral("土方开挖")}});
        m_sound = m_home.filePath(QStringLiteral("sound.GZL"));
        makeProject(m_sound);
    }
    CF_TEST_GUARD

    // Every verb on every kind of damage: a refusal says in Chinese what is
    // wrong with which file, and a writer leaves the file as it was. A writer
    // refuses even a damage the reading verbs pass by (a page of GCInfo).
    void damagedFilesAreRefusedInChinese_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("args"); // P: the project
        QTest::addColumn<bool>("writes");
        const QList<std::pair<QStringList, bool>> verbs {
            {{"tree", "P"}, false},          {{"check", "P"}, false},           {{"find", "P", "甲"}, false},
            {{"dump", "P", "3", "OUT"}, false}, {{"info", "P"}, false},            {{"rename", "P", "2", "新名"}, true},
            {{"folder", "P", "1", "新文件夹"}, true}, {{"delete", "P", "2"}, true}, {{"clone", "P", "3"}, true},
            {{"info", "P", "--set", "监理单位=某公司"}, true}};
        for (const auto &[name, how] : test::allDamage())
            for (const auto &[args, writes] : verbs)
                QTest::addRow("%s, %s", name, qPrintable(args.join(QLatin1Char(' ')))) << int(how) << args << writes;
    }
    void damagedFilesAreRefusedInChinese()
    CF_TRY {
        QFETCH(int, how);
        QFETCH(QStringList, args);
        QFETCH(bool, writes);
        const QString path = next();
        test::damage(Damage(how), m_sound, path, PasswordKind::Project, QStringLiteral("GCInfo"), ProjectTablesButZLTable);
        const QByteArray before = test::readAll(path);
        const QString out = QFileInfo(path).dir().filePath(QStringLiteral("out.doc"));
        args.replaceInStrings(QStringLiteral("P"), path);
        args.replaceInStrings(QStringLiteral("OUT"), out);
        const test::CliRun r = cli(args);
        const QString left = unexplained(r, args[0], path);
        QVERIFY2(!test::hasEnglish(left), qPrintable(r.err));
        // check reports what it finds on its output, a refusal goes to standard error.
        if (r.code != 0 && !(args[0] == QLatin1String("check") && r.err.isEmpty()))
            QVERIFY2(r.err.contains(path), qPrintable(r.err));
        if (args[0] == QLatin1String("check") && r.err.isEmpty())
            QVERIFY2(r.code == 0 || r.out.startsWith(QStringLiteral("integrity\t")), qPrintable(r.out));
        // check does not send the user back to check, but on to its repair.
        if (args[0] == QLatin1String("check")) {
            QVERIFY2(!r.err.contains(QStringLiteral("用 chengfeng-cli check 查看")), qPrintable(r.err));
            if (r.err.contains(QStringLiteral("数据库结构有错误")))
                QVERIFY2(r.err.contains(QStringLiteral("chengfeng-cli check --repair ") + path)
                             && r.err.contains(QStringLiteral("备份")), qPrintable(r.err));
        }
        if (writes) {
            QVERIFY2(r.code != 0, qPrintable(r.out));
            QCOMPARE(test::readAll(path), before);
            if (Damage(how) == Damage::FlippedPage)
                QVERIFY2(r.err.contains(QStringLiteral("chengfeng-cli check")), qPrintable(r.err));
        }
        // Reading verbs read past a damaged page of GCInfo where they can; the rest refuse.
        if (!writes && Damage(how) != Damage::FlippedPage)
            QVERIFY2(r.code != 0, qPrintable(r.out));
    }
    CF_TEST_GUARD

    // A changed byte in one page: check says in Chinese, one problem a line,
    // what the engine found; --repair backs the file up byte for byte first and
    // goes on; a document whose bytes cannot be read whole is never written out.
    void flippedPagesAreToldAndRepaired_data()
    {
        QTest::addColumn<QString>("page"); // a table's first page; empty: the middle; "last": the last
        QTest::newRow("middle of the file") << QString();
        QTest::newRow("ZLTable") << QStringLiteral("ZLTable");
        QTest::newRow("last page") << QStringLiteral("last");
    }
    void flippedPagesAreToldAndRepaired()
    CF_TRY {
        QFETCH(QString, page);
        const QString path = next();
        if (page == QLatin1String("last")) {
            QVERIFY(QFile::copy(m_sound, path));
            test::flipByte(path, QFileInfo(path).size() - 1024 + 200);
        } else {
            test::damage(Damage::FlippedPage, m_sound, path, PasswordKind::Project, page, QString());
        }
        const QByteArray damaged = test::readAll(path);
        const test::CliRun checked = cli({QStringLiteral("check"), path});
        QCOMPARE(checked.code, 1);
        const QStringList lines = checked.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() > 1 && lines.front().contains(QStringLiteral("发现")), qPrintable(checked.out));
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith(QStringLiteral("integrity\t")), qPrintable(line));
            QVERIFY2(!test::hasEnglish(test::withoutNames(line.section(QLatin1Char('\t'), 2), path)), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("可以用")), qPrintable(line));
        }
        // The document lies across the damage: no reader writes it out.
        const QString out = QFileInfo(path).dir().filePath(QStringLiteral("out.doc"));
        const test::CliRun dumped = cli({QStringLiteral("dump"), path, QStringLiteral("3"), out});
        QCOMPARE(dumped.code, 1);
        QVERIFY2(dumped.err.contains(QStringLiteral("已损坏")), qPrintable(dumped.err));
        QVERIFY2(!test::hasEnglish(unexplained(dumped, QStringLiteral("dump"), path)), qPrintable(dumped.err));
        QVERIFY(!QFileInfo::exists(out));
        const test::CliRun cloned = cli({QStringLiteral("clone"), path, QStringLiteral("3")});
        QCOMPARE(cloned.code, 1);
        QVERIFY2(!test::hasEnglish(unexplained(cloned, QStringLiteral("clone"), path)), qPrintable(cloned.err));
        QCOMPARE(test::readAll(path), damaged);

        const test::CliRun repaired = cli({QStringLiteral("check"), path, QStringLiteral("--repair")});
        QVERIFY2(!repaired.err.contains(QStringLiteral("另存为失败")), qPrintable(repaired.err));
        QVERIFY2(!repaired.err.contains(QStringLiteral("可以用 chengfeng-cli check")), qPrintable(repaired.err));
        QVERIFY2(!test::hasEnglish(unexplained(repaired, QStringLiteral("check"), path)), qPrintable(repaired.err));
        QVERIFY2(repaired.err.contains(QStringLiteral("备份：")), qPrintable(repaired.err));
        const QStringList backups = QFileInfo(path).dir().entryList({QStringLiteral("*.备份")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(test::readAll(QFileInfo(path).dir().filePath(backups.front())), damaged);
        // Pages that cannot be mended: the advice names readers that take out
        // what is left, and they do read it without writing.
        if (repaired.err.contains(QStringLiteral("修复无法进行"))) {
            for (const QString &verb : {QStringLiteral("chengfeng-cli tree"), QStringLiteral("chengfeng-cli dump")})
                QVERIFY2(repaired.err.contains(verb), qPrintable(repaired.err));
            if (page != QLatin1String("ZLTable")) {
                const test::CliRun tree = cli({QStringLiteral("tree"), path});
                QVERIFY2(tree.code == 0 && tree.out.contains(QStringLiteral("甲记录")), qPrintable(tree.err + tree.out));
            }
            QCOMPARE(test::readAll(path), damaged);
        }
    }
    CF_TEST_GUARD

    // A writer killed inside its transaction leaves a hot journal: every
    // reading verb rolls it back and reads the file as the last commit left it.
    void cutOffWriteIsRolledBackForReaders_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // in the output
        QTest::newRow("tree") << QStringList {"tree", "P"} << QStringLiteral("甲记录");
        QTest::newRow("check") << QStringList {"check", "P"} << QString();
        QTest::newRow("find") << QStringList {"find", "P", "甲"} << QStringLiteral("3\t甲记录");
        QTest::newRow("dump") << QStringList {"dump", "P", "3", "OUT"} << QString();
        QTest::newRow("info") << QStringList {"info", "P"} << QStringLiteral("某监理公司");
    }
    void cutOffWriteIsRolledBackForReaders()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const QString path = next();
        makeProject(path);
        killWriter(path);
        const QString out = QFileInfo(path).dir().filePath(QStringLiteral("out.doc"));
        args.replaceInStrings(QStringLiteral("P"), path);
        args.replaceInStrings(QStringLiteral("OUT"), out);
        const test::CliRun r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        QVERIFY2(r.out.contains(expected), qPrintable(r.out));
        if (args[0] == QLatin1String("dump"))
            QCOMPARE(test::readAll(out), WordFile);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        const test::CliRun tree = cli({QStringLiteral("tree"), path});
        QVERIFY(!tree.out.contains(QStringLiteral("中断")));
        QCOMPARE(cli({QStringLiteral("check"), path}).code, 0);
    }
    CF_TEST_GUARD

    // A cut-off write in a file that cannot be written is not read around:
    // the user is told it needs check --repair once it can be written.
    void cutOffWriteInAProtectedFileIsTold()
    CF_TRY {
        const QString path = next();
        makeProject(path);
        killWriter(path);
        const bool root = ::geteuid() == 0;
        const QStringList protect = root ? QStringList {QStringLiteral("chattr"), QStringLiteral("+i"), path}
                                         : QStringList {QStringLiteral("chmod"), QStringLiteral("0444"), path};
        if (QProcess::execute(protect[0], protect.mid(1)) != 0)
            QSKIP("cannot write-protect a file here");
        const test::CliRun r = cli({QStringLiteral("tree"), path});
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("check --repair")) && r.err.contains(path), qPrintable(r.err));
        QVERIFY2(!test::hasEnglish(unexplained(r, QStringLiteral("tree"), path)), qPrintable(r.err));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));
        QCOMPARE(cli({QStringLiteral("tree"), path}).code, 0);
    }
    CF_TEST_GUARD

    // find only reads: a write-protected project is found in, and a writer is
    // refused with the reason.
    void findReadsAWriteProtectedProject()
    CF_TRY {
        const QString path = next();
        makeProject(path);
        const bool root = ::geteuid() == 0;
        const QStringList protect = root ? QStringList {QStringLiteral("chattr"), QStringLiteral("+i"), path}
                                         : QStringList {QStringLiteral("chmod"), QStringLiteral("0444"), path};
        if (QProcess::execute(protect[0], protect.mid(1)) != 0)
            QSKIP("cannot write-protect a file here");
        const test::CliRun found = cli({QStringLiteral("find"), path, QStringLiteral("甲")});
        const test::CliRun renamed = cli({QStringLiteral("rename"), path, QStringLiteral("2"), QStringLiteral("乙")});
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QVERIFY2(found.code == 0, qPrintable(found.err));
        QCOMPARE(found.out, QStringLiteral("2\t甲文件夹\n3\t甲记录\n"));
        QVERIFY(renamed.code != 0);
        QVERIFY2(renamed.err.contains(QStringLiteral("只读")), qPrintable(renamed.err));
    }
    CF_TEST_GUARD

    // new reads the library through first: a project that no addition could
    // use is never made.
    void newRefusesAnUnreadableLibrary_data()
    {
        QTest::addColumn<int>("how"); // -1: the sound library
        QTest::newRow("sound") << -1;
        for (const auto &[name, how] : test::allDamage())
            QTest::newRow(name) << int(how);
        QTest::newRow("a project file renamed") << 100;
    }
    void newRefusesAnUnreadableLibrary()
    CF_TRY {
        QFETCH(int, how);
        static int count = 0;
        const QString name = QStringLiteral("库%1.GMB").arg(++count);
        const QString library = QDir(lib()).filePath(name);
        if (how == 100)
            QVERIFY(QFile::copy(m_sound, library));
        else if (how >= 0)
            test::damage(Damage(how), m_soundLibrary, library, PasswordKind::Library, QString(), LibraryTablesButFX);
        else
            QVERIFY(QFile::copy(m_soundLibrary, library));
        const QString target = next();
        const test::CliRun r = cli({QStringLiteral("new"), target, QStringLiteral("--library"), name});
        if (how < 0) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(QFileInfo::exists(target));
            return;
        }
        QVERIFY2(r.code != 0, qPrintable(r.out));
        QVERIFY2(r.err.contains(name), qPrintable(r.err));
        QVERIFY2(!test::hasEnglish(unexplained(r, QStringLiteral("new"), library)), qPrintable(r.err));
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    CF_TEST_GUARD
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(WriterVariable))
        return writeAndWait(qEnvironmentVariable(WriterVariable));
    QCoreApplication app(argc, argv);
    TestCliDamaged test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli_damaged.moc"

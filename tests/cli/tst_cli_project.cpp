// chengfeng-cli new, tree, templates and dump, run as a user would run them.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "data/ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace cf;

class TestCliProject : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home; // an application folder of its own
    QByteArray m_doc;

    using Run = test::CliRun;

    Run cli(const QStringList &args) { return test::runCli(m_home.path(), args); }

    QString lib() { return m_home.filePath(QStringLiteral("模板库")); }

private slots:
    void initTestCase()
    CF_TRY {
        QDir().mkpath(lib());
        test::makeProjectFile(QDir(lib()).filePath(QStringLiteral("StandardFile.GDB")), test::standardInfo());
        m_doc = QByteArray("a stored word file\x00\x01", 20).repeated(50);
        test::makeLibrary(QDir(lib()).filePath(QStringLiteral("建筑工程.GMB")),
                          {{1, 0, QStringLiteral("地基与基础"), 0, {}, {}, {}},
                           {2, 1, QStringLiteral("土方开挖检验批"), 1, QStringLiteral("T01"), QStringLiteral("010201"),
                            deflateBytes(m_doc)}});
    }
    CF_TEST_GUARD

    void newMakesAProjectAsTheWindowWould()
    CF_TRY {
        const QString target = m_home.filePath(QStringLiteral("我的工程/教学楼.GZL"));
        QDir().mkpath(QFileInfo(target).path());
        Run r = cli({QStringLiteral("new"), target, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        ProjectFile pf;
        pf.open(target);
        QCOMPARE(pf.templateName(), QStringLiteral("建筑工程.GMB"));
        QCOMPARE(pf.infoValue(QStringLiteral("工程名称")), QStringLiteral("教学楼"));
        pf.close();

        r = cli({QStringLiteral("tree"), target});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("0\t1\t0\t-1\t\t\t\t教学楼\n"));

        // No accidental overwrite; no side files left behind.
        r = cli({QStringLiteral("new"), target, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("已存在")));
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("教学楼.GZL")});
    }
    CF_TEST_GUARD

    void treeAndDump()
    CF_TRY {
        const QString target = m_home.filePath(QStringLiteral("dump.GZL"));
        QCOMPARE(cli({QStringLiteral("new"), target, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        const QString docFile = m_home.filePath(QStringLiteral("doc.bin"));
        QFile f(docFile);
        f.open(QIODevice::WriteOnly);
        f.write(m_doc);
        f.close();
        {
            ProjectFile pf;
            pf.open(target);
            NodeRow group {QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("T01"), QStringLiteral("2"),
                           QStringLiteral("土方开挖检验批"), QStringLiteral("010201")};
            pf.insertNode(2, 1, group);
            NodeRow doc = group;
            doc.pid = QStringLiteral("2");
            doc.sid = QStringLiteral("2");
            doc.name = QStringLiteral("1#楼基坑");
            pf.insertDocument(3, 2, doc, docFile);
        }
        Run r = cli({QStringLiteral("tree"), target});
        QCOMPARE(r.out, QStringLiteral("0\t1\t0\t-1\t\t\t\tdump\n"
                                       "1\t2\t1\t1\tT01\t2\t010201\t土方开挖检验批\n"
                                       "2\t3\t2\t2\tT01\t2\t010201\t1#楼基坑\n"));
        const QString out = m_home.filePath(QStringLiteral("out.doc"));
        r = cli({QStringLiteral("dump"), target, QStringLiteral("3"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), m_doc);
    }
    CF_TEST_GUARD

    void dumpNeverReplacesItsProject_data()
    CF_TRY {
        QTest::addColumn<QString>("how");
        QTest::newRow("the same path") << QStringLiteral("same");
        QTest::newRow("another spelling") << QStringLiteral("spelling");
        QTest::newRow("a symbolic link") << QStringLiteral("symlink");
        QTest::newRow("a hard link") << QStringLiteral("hardlink");
    }
    CF_TEST_GUARD
    void dumpNeverReplacesItsProject()
    CF_TRY {
        QFETCH(QString, how);
        const QString project = m_home.filePath(QStringLiteral("self-%1.GZL").arg(how));
        QCOMPARE(cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        {
            const QString docFile = m_home.filePath(QStringLiteral("self.bin"));
            QFile f(docFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(m_doc);
            f.close();
            ProjectFile pf;
            pf.open(project);
            NodeRow doc {QString(), QStringLiteral("1"), QStringLiteral("2"), {}, {}, QStringLiteral("文档"), {}};
            pf.insertDocument(2, 1, doc, docFile);
        }
        QString out = project;
        if (how == QLatin1String("spelling")) {
            out = m_home.filePath(QStringLiteral("模板库/../self-%1.GZL").arg(how));
        } else if (how == QLatin1String("symlink")) {
            out = m_home.filePath(QStringLiteral("link-to-project"));
            QVERIFY(QFile::link(project, out));
        } else if (how == QLatin1String("hardlink")) {
            out = m_home.filePath(QStringLiteral("hard-link-to-project"));
            QCOMPARE(::link(QFile::encodeName(project).constData(), QFile::encodeName(out).constData()), 0);
        }
        QFile before(project);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        const Run r = cli({QStringLiteral("dump"), project, QStringLiteral("2"), out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("工程文件本身")), qPrintable(r.err));
        QFile after(project);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
        QCOMPARE(cli({QStringLiteral("tree"), project}).code, 0);
    }
    CF_TEST_GUARD

    void newForceReplacesOnlyProjects_data()
    CF_TRY {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("an old project") << QStringLiteral("project") << true;
        QTest::newRow("a template library") << QStringLiteral("library") << false;
        QTest::newRow("a plain file") << QStringLiteral("plain") << false;
        QTest::newRow("a folder") << QStringLiteral("folder") << false;
    }
    CF_TEST_GUARD
    void newForceReplacesOnlyProjects()
    CF_TRY {
        QFETCH(QString, target);
        QFETCH(bool, replaced);
        const QString folder = m_home.filePath(QStringLiteral("force-") + target);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("目标.GZL"));
        if (target == QLatin1String("project")) {
            QCOMPARE(cli({QStringLiteral("new"), path, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
            ProjectFile pf;
            pf.open(path);
            pf.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("旧的文件夹"));
        } else if (target == QLatin1String("library")) {
            QVERIFY(QFile::copy(QDir(lib()).filePath(QStringLiteral("建筑工程.GMB")), path));
        } else if (target == QLatin1String("plain")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notes of the user\n");
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        QByteArray before;
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            before = f.readAll();
        }
        // Watch the folder: a replacement in one step never deletes the name.
        const int watch = ::inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_DELETE | IN_MOVED_TO) >= 0);

        const Run r = cli({QStringLiteral("new"), path, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB"),
                           QStringLiteral("--force")});
        QStringList deleted, movedIn;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                (e->mask & IN_DELETE ? deleted : movedIn) << name;
                p += sizeof(inotify_event) + e->len;
            }
        }
        ::close(watch);
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList {QStringLiteral("目标.GZL")});
        if (replaced) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY2(!deleted.contains(QStringLiteral("目标.GZL")), qPrintable(deleted.join(QLatin1Char(' '))));
            QVERIFY(movedIn.contains(QStringLiteral("目标.GZL")));
            QCOMPARE(cli({QStringLiteral("tree"), path}).out, QStringLiteral("0\t1\t0\t-1\t\t\t\t目标\n"));
            return;
        }
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("不是工程文件")), qPrintable(r.err));
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        } else {
            QVERIFY(QFileInfo(path).isDir());
        }
    }
    CF_TEST_GUARD

    // What killed runs left (side files, plain working copies) goes at the next start.
    void leftoversOfEndedRunsAreRemoved()
    CF_TRY {
        const QString folder = m_home.filePath(QStringLiteral("leftovers"));
        QVERIFY(QDir().mkpath(folder));
        const QString dead = QString::number(test::endedProcessId());
        const QString alive = QString::number(QCoreApplication::applicationPid());
        auto touch = [](const QString &path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left");
        };
        touch(QDir(folder).filePath(QStringLiteral(".cf-new-%1-abc123.GZL").arg(dead)));
        touch(QDir(folder).filePath(QStringLiteral(".cf-new-%1-abc123.GZL-journal").arg(dead)));
        touch(QDir(folder).filePath(QStringLiteral(".cf-new-%1-def456.GZL").arg(alive)));
        const QString work = QDir::temp().filePath(QStringLiteral("CFTemp-cli-%1-Qx7abc").arg(dead));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/fill-abc")));
        touch(work + QStringLiteral("/fill-abc/TempGc.tmp"));
        const QString running = QDir::temp().filePath(QStringLiteral("CFTemp-cli-%1-Qx7def").arg(alive));
        QVERIFY(QDir().mkpath(running));

        const QString target = QDir(folder).filePath(QStringLiteral("新.GZL"));
        const Run r = cli({QStringLiteral("new"), target, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList {QStringLiteral(".cf-new-%1-def456.GZL").arg(alive), QStringLiteral("新.GZL")}));
        QVERIFY(!QFileInfo::exists(work));
        QVERIFY(QFileInfo(running).isDir());
        QDir(running).removeRecursively();
    }
    CF_TEST_GUARD

    // Every run, a reading one too, removes what ended runs of this user left:
    // working folders, the host's link folders, the office's pipes and a
    // conversion's copy beside the project. What a running process holds stays.
    void leftoversGoAtEveryRun()
    CF_TRY {
        const QString folder = m_home.filePath(QStringLiteral("leftovers-read"));
        QVERIFY(QDir().mkpath(folder));
        const QString project = QDir(folder).filePath(QStringLiteral("读.GZL"));
        QCOMPARE(cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        const QString dead = QString::number(test::endedProcessId());
        const QString alive = QString::number(QCoreApplication::applicationPid());
        const QString uid = QString::number(::geteuid());
        auto touch = [](const QString &path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left");
        };
        const QDir temp = QDir::temp();
        const QStringList deadFolders {temp.filePath(QStringLiteral("CFTemp-cli-%1-Qx7abc").arg(dead)),
                                       temp.filePath(QStringLiteral("CFTemp-%1-%2").arg(uid, dead)),
                                       temp.filePath(QStringLiteral("CFLinks-%1-Ab12cd").arg(dead))};
        const QStringList liveFolders {temp.filePath(QStringLiteral("CFTemp-cli-%1-Qx7def").arg(alive)),
                                       temp.filePath(QStringLiteral("CFTemp-%1-%2").arg(uid, alive)),
                                       temp.filePath(QStringLiteral("CFLinks-%1-Ef34gh").arg(alive))};
        for (const QString &f : deadFolders + liveFolders) {
            QVERIFY(QDir().mkpath(f + QStringLiteral("/links")));
            touch(f + QStringLiteral("/TempGc.tmp"));
        }
        // The office's pipes are in /tmp whatever the temporary folder is.
        const QString deadPipe = QStringLiteral("/tmp/OSL_PIPE_%1_chengfeng-%2-5eed").arg(uid, dead);
        const QString livePipe = QStringLiteral("/tmp/OSL_PIPE_%1_chengfeng-%2-5eed").arg(uid, alive);
        touch(deadPipe);
        touch(livePipe);
        const QString deadSide = QDir(folder).filePath(QStringLiteral(".cf-convert-%1-aB3dE5.GZL").arg(dead));
        const QString liveSide = QDir(folder).filePath(QStringLiteral(".cf-convert-%1-fG6hI7.GZL").arg(alive));
        touch(deadSide);
        touch(deadSide + QStringLiteral("-journal"));
        touch(liveSide);
        // A killed check --repair's backup in the making.
        const QString deadCopy = QDir(folder).filePath(QStringLiteral(".cf-copy-%1-xY1zW2.GZL").arg(dead));
        touch(deadCopy);

        const Run r = cli({QStringLiteral("tree"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const QString &f : deadFolders)
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        for (const QString &f : liveFolders) {
            QVERIFY2(QFileInfo(f + QStringLiteral("/TempGc.tmp")).isFile(), qPrintable(f));
            QDir(f).removeRecursively();
        }
        QVERIFY(!QFileInfo::exists(deadPipe));
        QVERIFY(QFileInfo::exists(livePipe));
        QFile::remove(livePipe);
        QVERIFY(!QFileInfo::exists(deadSide));
        QVERIFY(!QFileInfo::exists(deadSide + QStringLiteral("-journal")));
        QVERIFY(QFileInfo::exists(liveSide));
        QVERIFY(!QFileInfo::exists(deadCopy));
    }
    CF_TEST_GUARD

    // Reading commands work on a write-protected project; only writes are refused.
    void readOnlyProjectIsReadNotWritten()
    CF_TRY {
        const QString project = m_home.filePath(QStringLiteral("只读.GZL"));
        QCOMPARE(cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        {
            const QString docFile = m_home.filePath(QStringLiteral("ro.bin"));
            QFile f(docFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(m_doc);
            f.close();
            ProjectFile pf;
            pf.open(project);
            pf.insertDocument(2, 1, {QString(), QStringLiteral("1"), QStringLiteral("2"), {}, {}, QStringLiteral("文档"), {}},
                              docFile);
        }
        const bool root = ::geteuid() == 0;
        const QStringList protect = root ? QStringList {QStringLiteral("chattr"), QStringLiteral("+i"), project}
                                         : QStringList {QStringLiteral("chmod"), QStringLiteral("0444"), project};
        if (QProcess::execute(protect[0], protect.mid(1)) != 0)
            QSKIP("cannot write-protect a file here");
        const QString out = m_home.filePath(QStringLiteral("ro-out.doc"));
        const Run tree = cli({QStringLiteral("tree"), project});
        const Run info = cli({QStringLiteral("info"), project});
        const Run dump = cli({QStringLiteral("dump"), project, QStringLiteral("2"), out});
        const Run folder = cli({QStringLiteral("folder"), project, QStringLiteral("1"), QStringLiteral("新文件夹")});
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), project});
        QVERIFY2(tree.code == 0, qPrintable(tree.err));
        QVERIFY(tree.out.contains(QStringLiteral("文档")));
        QVERIFY2(info.code == 0, qPrintable(info.err));
        QVERIFY(info.out.contains(QStringLiteral("工程名称")));
        QVERIFY2(dump.code == 0, qPrintable(dump.err));
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), m_doc);
        QVERIFY(folder.code != 0);
        QVERIFY2(folder.err.contains(QStringLiteral("只读")), qPrintable(folder.err));
    }
    CF_TEST_GUARD

    void projectPathsThatAreNoProjectFiles_data()
    CF_TRY {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("文件夹");
        QTest::newRow("a loop of links") << QStringLiteral("loop") << QStringLiteral("循环的符号链接");
        QTest::newRow("an unencrypted database") << QStringLiteral("plain") << QStringLiteral("未加密");
    }
    CF_TEST_GUARD
    void projectPathsThatAreNoProjectFiles()
    CF_TRY {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = m_home.filePath(QStringLiteral("not-%1.GZL").arg(kind));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("loop")) {
            QVERIFY(QFile::link(path + QStringLiteral(".other"), path));
            QVERIFY(QFile::link(path, path + QStringLiteral(".other")));
        } else {
            // The right tables, but no encryption.
            Connection::createEmpty(path, QByteArray());
            Connection db;
            db.setPath(path);
            db.connect();
            schema::createProjectTables(db);
        }
        for (const QStringList &args : {QStringList {QStringLiteral("tree"), path},
                                        QStringList {QStringLiteral("info"), path}}) {
            const Run r = cli(args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            QVERIFY2(!r.err.contains(QStringLiteral("不存在")), qPrintable(r.err));
        }
    }
    CF_TEST_GUARD

    void templatesListsTheTree()
    CF_TRY {
        const Run r = cli({QStringLiteral("templates"), QDir(lib()).filePath(QStringLiteral("建筑工程.GMB"))});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("0\t1\t0\t0\t\t\t地基与基础\n1\t2\t1\t1\tT01\t010201\t土方开挖检验批\n"));
    }
    CF_TEST_GUARD

    void failuresAreReadableAndLeaveNothing_data()
    CF_TRY {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("NONE");
        QTest::newRow("missing project") << QStringList{"tree", "/no/such.GZL"} << QStringLiteral("不存在");
        QTest::newRow("library as project") << QStringList{"tree", "LIB"} << QStringLiteral("或者密码不对");
        QTest::newRow("unknown library") << QStringList{"new", "OUT", "--library", "无.GMB"} << QStringLiteral("模板库中没有");
        QTest::newRow("seed as project") << QStringList{"new", "SEED", "--library", "建筑工程.GMB", "--force"}
                                         << QStringLiteral("工程种子文件");
        QTest::newRow("no such node") << QStringList{"dump", "PROJECT", "99", "OUT"} << QStringLiteral("没有 ID 为 99");
        QTest::newRow("folder has no document") << QStringList{"dump", "PROJECT", "1", "OUT"} << QStringLiteral("不是文档");
        QTest::newRow("bad id") << QStringList{"dump", "PROJECT", "x", "OUT"} << QStringLiteral("数字");
        QTest::newRow("unknown option") << QStringList{"tree", "PROJECT", "--bogus"} << QStringLiteral("未知选项");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QStringLiteral("未知命令");
    }
    CF_TEST_GUARD
    void failuresAreReadableAndLeaveNothing()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString project = m_home.filePath(QStringLiteral("fail.GZL"));
        if (!QFile::exists(project))
            QCOMPARE(cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        const QString out = m_home.filePath(QStringLiteral("should-not-exist"));
        for (QString &a : args) {
            if (a == QLatin1String("PROJECT"))
                a = project;
            else if (a == QLatin1String("OUT"))
                a = out;
            else if (a == QLatin1String("SEED"))
                a = QDir(lib()).filePath(QStringLiteral("StandardFile.GDB"));
            else if (a == QLatin1String("LIB"))
                a = QDir(lib()).filePath(QStringLiteral("建筑工程.GMB"));
        }
        const Run r = cli(args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(out));
    }
    CF_TEST_GUARD

    // copy is 另存为: the same tree and information in a file of its own.
    void copyAsSaveAs()
    CF_TRY {
        const QString source = m_home.filePath(QStringLiteral("源.GZL"));
        QCOMPARE(cli({QStringLiteral("new"), source, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        QCOMPARE(cli({QStringLiteral("info"), source, QStringLiteral("--set"), QStringLiteral("工程名称=副本之源")}).code, 0);
        const QString copy = m_home.filePath(QStringLiteral("副本.GZL"));
        Run r = cli({QStringLiteral("copy"), source, copy});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(cli({QStringLiteral("tree"), copy}).out, cli({QStringLiteral("tree"), source}).out);
        QCOMPARE(cli({QStringLiteral("info"), copy}).out, cli({QStringLiteral("info"), source}).out);

        const QString other = m_home.filePath(QStringLiteral("别的.txt"));
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        struct Refusal { QStringList args; QString message; };
        for (const Refusal &c : {Refusal {{copy}, QStringLiteral("已存在")},
                                 Refusal {{other, QStringLiteral("--force")}, QStringLiteral("不是工程文件")},
                                 Refusal {{source, QStringLiteral("--force")}, QStringLiteral("工程文件本身")}}) {
            r = cli(QStringList {QStringLiteral("copy"), source} + c.args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(c.message), qPrintable(r.err));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
        QCOMPARE(cli({QStringLiteral("copy"), source, copy, QStringLiteral("--force")}).code, 0);
    }
    CF_TEST_GUARD

    // Whatever replaces a whole project file waits for the window that has it
    // open (it holds the file: a shared flock, seen whatever its HOME): the
    // window would go on writing into the file replaced.
    void replacingAProjectOpenInAWindowIsRefused_data()
    {
        QTest::addColumn<QStringList>("args"); // TARGET stands for the open project, SOURCE for another one
        QTest::newRow("new --force") << QStringList {"new", "TARGET", "--library", "建筑工程.GMB", "--force"};
        QTest::newRow("copy --force") << QStringList {"copy", "SOURCE", "TARGET", "--force"};
        QTest::newRow("check --repair") << QStringList {"check", "TARGET", "--repair"};
    }
    void replacingAProjectOpenInAWindowIsRefused()
    CF_TRY {
        QFETCH(QStringList, args);
        const QString folder = m_home.filePath(QStringLiteral("open-") + QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0));
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(QStringLiteral("打开的.GZL"));
        const QString source = QDir(folder).filePath(QStringLiteral("另一个.GZL"));
        for (const QString &p : {target, source})
            QCOMPARE(cli({QStringLiteral("new"), p, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB"), QStringLiteral("--force")}).code, 0);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QTemporaryDir elsewhere;
        QProcess holder;
        QVERIFY(test::holdAsAWindow(holder, target, elsewhere.path()));
        for (QString &a : args)
            a = a == QLatin1String("TARGET") ? target : a == QLatin1String("SOURCE") ? source : a;
        const Run r = cli(args);
        holder.kill();
        holder.waitForFinished(20000);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("工程正在程序的窗口中打开")), qPrintable(r.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList {QStringLiteral("另一个.GZL"), QStringLiteral("打开的.GZL")}));
    }
    CF_TEST_GUARD

    void everyCommandHasHelp()
    CF_TRY {
        const Run all = cli({QStringLiteral("--help")});
        QCOMPARE(all.code, 0);
        for (const QString &c : {QStringLiteral("new"), QStringLiteral("tree"), QStringLiteral("templates"), QStringLiteral("dump")}) {
            QVERIFY(all.out.contains(QStringLiteral("  ") + c + QLatin1Char(' ')));
            const Run r = cli({c, QStringLiteral("--help")});
            QCOMPARE(r.code, 0);
            QVERIFY(r.out.startsWith(QStringLiteral("用法：chengfeng-cli ") + c));
        }
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliProject)
#include "tst_cli_project.moc"

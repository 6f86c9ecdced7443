// chengfeng-cli new, tree, templates and dump, run as a user would run them.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        QTest::newRow("library as project") << QStringList{"tree", "LIB"} << QStringLiteral("not a database");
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

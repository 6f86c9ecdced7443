// chengfeng-cli mkref, clauses, phrases and find, run as a user would.
#include "CliRunner.h"
#include "TestGuard.h"
#include "SampleProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestCliReference : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_home;
    QString m_twk, m_pyk;

    test::CliRun cli(const QStringList &args) { return test::runCli(m_home, args); }

private slots:
    void initTestCase()
    {
        m_home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        writeFile(m_dir.filePath("twk/TW.txt"), "# 地基与基础\n## 土方开挖\n开挖前复核标高。\n\n分层开挖。\n# 主体结构\n");
        writeFile(m_dir.filePath("twk/TWPY.txt"), "# 评语\n符合要求。\n");
        writeFile(m_dir.filePath("pyk/P_Yanshou.txt"), "# 主控项目\n## 合格\n  主控项目全部合格。\n");
        writeFile(m_dir.filePath("pyk/P_CYFA.txt"), "# 方案\n专项方案已审批。\n");
        m_twk = m_dir.filePath(QStringLiteral("TWK.GDB"));
        m_pyk = m_dir.filePath(QStringLiteral("PYK.GDB"));
        const test::CliRun a = cli({QStringLiteral("mkref"), m_dir.filePath("twk"), m_twk});
        QVERIFY2(a.code == 0, qPrintable(a.err));
        const test::CliRun b = cli({QStringLiteral("mkref"), m_dir.filePath("pyk"), m_pyk});
        QVERIFY2(b.code == 0, qPrintable(b.err));
    }

    void lists_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("clause titles") << QStringList {"clauses", "@twk", "1"} << "0\t1\t地基与基础\n1\t2\t土方开挖\n0\t3\t主体结构\n";
        QTest::newRow("clause text") << QStringList {"clauses", "@twk", "1", "--id", "2"} << "开挖前复核标高。\n\n分层开挖。\n";
        QTest::newRow("clause comments") << QStringList {"clauses", "@twk", "2"} << "0\t1\t评语\n";
        QTest::newRow("first page by default") << QStringList {"phrases", "@pyk"} << "0\t1\t主控项目\n1\t2\t合格\n";
        QTest::newRow("phrase with blanks") << QStringList {"phrases", "@pyk", "0", "--id", "2"} << "  主控项目全部合格。\n";
        QTest::newRow("page by number") << QStringList {"phrases", "@pyk", "4"} << "0\t1\t方案\n";
        QTest::newRow("page by table") << QStringList {"phrases", "@pyk", "P_CYFA", "--id", "1"} << "专项方案已审批。\n";
        QTest::newRow("empty page") << QStringList {"phrases", "@pyk", "2"} << "";
    }
    void lists()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        args.replaceInStrings(QStringLiteral("@twk"), m_twk).replaceInStrings(QStringLiteral("@pyk"), m_pyk);
        const test::CliRun r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, out);
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("code"); // 2: the command line was wrong
        QTest::newRow("mode 3") << QStringList {"clauses", "@twk", "3"} << "模式必须是 1" << 2;
        QTest::newRow("page 5") << QStringList {"phrases", "@pyk", "5"} << "页必须是 0 到 4" << 2;
        QTest::newRow("missing file") << QStringList {"clauses", "@dir/none.GDB", "1"} << "文件不存在" << 1;
        QTest::newRow("other library's tables") << QStringList {"phrases", "@twk"} << "缺少表 P_Yanshou" << 1;
        QTest::newRow("not a reference library") << QStringList {"clauses", "@dir/home/x.GZL", "1"}
                                                 << "或者密码不对" << 1;
        QTest::newRow("ID not a number") << QStringList {"clauses", "@twk", "1", "--id", "x"} << "ID 必须是数字" << 2;
        QTest::newRow("no such clause") << QStringList {"clauses", "@twk", "1", "--id", "99"} << "没有 ID 为 99" << 1;
        QTest::newRow("no such phrase") << QStringList {"phrases", "@pyk", "0", "--id", "99"} << "没有 ID 为 99" << 1;
        QTest::newRow("bad source") << QStringList {"mkref", "@dir/home", "@dir/out.GDB"} << "文件夹中没有表文件" << 1;
    }
    void refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QFETCH(int, code);
        writeFile(m_dir.filePath("home/x.GZL"), QByteArray(4096, 'x'));
        args.replaceInStrings(QStringLiteral("@twk"), m_twk)
            .replaceInStrings(QStringLiteral("@pyk"), m_pyk)
            .replaceInStrings(QStringLiteral("@dir"), m_dir.path());
        const test::CliRun r = cli(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("out.GDB")));
    }

    void find()
    CF_TRY {
        QTemporaryDir dir;
        test::Sample sample;
        sample.create(dir.path());
        const QString library = sample.app + QStringLiteral("/模板库/lib.GMB");
        struct Case
        {
            QString file, text, out;
        };
        const QList<Case> cases {
            {sample.project, QStringLiteral("文档"), QStringLiteral("4\t文档A\n5\t文档B\n6\t文档C\n")},
            {sample.project, QStringLiteral("文档a"), QString()},
            {sample.project, QStringLiteral("%"), QString()},
            {sample.project, QStringLiteral("工程"), QStringLiteral("1\t工程\n")},
            {library, QStringLiteral("模板"), QStringLiteral("2\t模板甲\n")},
            {library, QStringLiteral("土建"), QString()}, // a folder
        };
        for (const Case &c : cases) {
            const test::CliRun r = cli({QStringLiteral("find"), c.file, c.text});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(r.out, c.out);
        }
        const test::CliRun missing = cli({QStringLiteral("find"), dir.filePath("无.GZL"), QStringLiteral("x")});
        QCOMPARE(missing.code, 1);
        QVERIFY(missing.err.contains(QStringLiteral("工程文件不存在")));
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliReference)
#include "tst_cli_reference.moc"

// chengfeng-cli move: the drop of the window and 上移/下移, on a real project file.
#include "CliRunner.h"
#include "Fixtures.h"
#include "TestGuard.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

// Moves nodes of a small project with the command line tool and checks the exit code, whether an
// error was printed, and the order of the nodes afterwards. Each row builds its own project, runs
// move once and then reads the order through the tree command. Refused moves must leave the
// starting order, "1 2 3 7 8".
class TestCliMove : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    test::CliRun cli(const QStringList &args) { return test::runCli(m_home.path(), args); }

    // The IDs in the order `tree` lists them, which is the window's display order.
    QString order(const QString &project)
    {
        // The ID is the second tab-separated field; the first is the depth, so nesting does not
        // show in the result.
        const test::CliRun run = cli({QStringLiteral("tree"), project});
        QStringList ids;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ids << line.section(QLatin1Char('\t'), 1, 1);
        return ids.join(QLatin1Char(' '));
    }

private slots:
    // Small project: 1 { 2 folder { 3 document }, 7 group { 8 document } }.
    void move_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("order");
        QTest::newRow("up") << QStringList {"7", "--up"} << 0 << "1 7 8 2 3";
        QTest::newRow("down") << QStringList {"2", "--down"} << 0 << "1 7 8 2 3";
        QTest::newRow("up at the top") << QStringList {"2", "--up"} << 1 << "1 2 3 7 8";
        // Without --position the node becomes the first child: 3 lands before 8.
        QTest::newRow("document into a group") << QStringList {"3", "7"} << 0 << "1 2 7 3 8";
        // Positions count from 0, so 1 puts 3 after 8, the only child there.
        QTest::newRow("document between two") << QStringList {"3", "7", "--position", "1"} << 0 << "1 2 7 8 3";
        QTest::newRow("folder into itself") << QStringList {"2", "2"} << 1 << "1 2 3 7 8";
        QTest::newRow("group under its document") << QStringList {"7", "8"} << 1 << "1 2 3 7 8";
        QTest::newRow("document to the root") << QStringList {"3", "1"} << 1 << "1 2 3 7 8";
        QTest::newRow("the root") << QStringList {"1", "--down"} << 1 << "1 2 3 7 8";
        QTest::newRow("no such node") << QStringList {"99", "--up"} << 1 << "1 2 3 7 8";
        // From here on the command line itself is wrong, which gives 2 instead of 1.
        QTest::newRow("both ways") << QStringList {"7", "--up", "--down"} << 2 << "1 2 3 7 8";
        QTest::newRow("a step and a place") << QStringList {"7", "1", "--up"} << 2 << "1 2 3 7 8";
        QTest::newRow("place not a number") << QStringList {"7", "1", "--position", "x"} << 2 << "1 2 3 7 8";
    }
    void move()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, order);
        // The row's name becomes the file name, which keeps the projects apart.
        const QString project = test::makeSmallProject(QDir(m_home.path()).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".GZL")));
        const test::CliRun run = cli(QStringList {QStringLiteral("move"), project} + args);
        QCOMPARE(run.code, code);
        QCOMPARE(run.err.isEmpty(), code == 0);
        // The fetched value hides the method of the same name, hence this->.
        QCOMPARE(this->order(project), order);
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliMove)
#include "tst_cli_move.moc"

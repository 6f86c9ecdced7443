// The main window's rules without its window: recent list, command group,
// already-open check, routing decisions and the close query.
#include "RecordingPrompter.h"

#include "base/Gbk.h"
#include "shell/RecentList.h"
#include "shell/ShellRules.h"
#include "shell/WidgetPrompter.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace cf;

// Checks the decisions behind the main window as plain calls, with no window built. Most tests are
// table driven: a function ending in _data fills the rows, and its partner runs once for each row
// and fetches the columns by the same names. The recent list and the command group are small
// objects with state, so their tests follow a sequence of steps. The close query takes its
// prompter as an argument, which lets the test give the answer and count the questions.
class TestShellRules : public QObject
{
    Q_OBJECT
private slots:
    void moveToFront_data();
    void moveToFront();
    void recentFileRoundTrip();
    void recentCaptions();
    void commandGroup();
    void alreadyOpen_data();
    void alreadyOpen();
    void routing_data();
    void routing();
    void closeQuery_data();
    void closeQuery();
    void fileFilter_data();
    void fileFilter();
};

void TestShellRules::moveToFront_data()
{
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("expected");

    // The two lists run in opposite directions: files are opened 1 to 11, while the result starts
    // with the newest. It reads 11 down to 2, because the eleventh entry pushes 1 out.
    QStringList eleven, lastTen;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("/p/工程%1.GZL").arg(i);
    for (int i = 11; i >= 2; --i)
        lastTen << QStringLiteral("/p/工程%1.GZL").arg(i);
    QTest::newRow("eleventh pushes the oldest out") << eleven << lastTen;
    // Step by step the list is a, then b a, then c b a; opening a again takes it out of the last
    // place and puts it first, giving a c b.
    QTest::newRow("reopen moves to top without duplicate")
        << QStringList {"/a.GZL", "/b.GZL", "/c.GZL", "/a.GZL"} << QStringList {"/a.GZL", "/c.GZL", "/b.GZL"};
    // File names differing in letter case are different files here.
    QTest::newRow("letter case counts")
        << QStringList {"/x/A.GZL", "/x/b.GZL", "/x/a.GZL"} << QStringList {"/x/a.GZL", "/x/b.GZL", "/x/A.GZL"};
    QTest::newRow("top entry reopened stays single")
        << QStringList {"/a.GZL", "/a.GZL", "/A.GZL", "/A.GZL"} << QStringList {"/A.GZL", "/a.GZL"};
}

void TestShellRules::moveToFront()
{
    QFETCH(QStringList, opened);
    QFETCH(QStringList, expected);
    RecentList list;
    // Paths are fed in the order they were opened, so the last one must end up first.
    for (const QString &p : opened)
        list.moveToFront(p);
    QCOMPARE(list.entries(), expected);
}

void TestShellRules::recentFileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Info.SYS"));

    // A file that does not exist gives an empty list and no failure, as on a first start.
    RecentList missing;
    missing.load(path);
    QCOMPARE(missing.size(), 0);

    // A file written elsewhere: GBK, CRLF, a blank line, more than ten entries.
    QByteArray bytes;
    for (int i = 1; i <= 12; ++i) {
        // The encoded path has to come back as the same text, which holds only if loading decodes
        // GBK and strips the whole CRLF.
        bytes += gbk::encode(QStringLiteral("D:\\资料\\工程%1.GZL").arg(i)) + "\r\n";
        if (i == 3)
            bytes += "\r\n";
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    RecentList list;
    list.load(path);
    QCOMPARE(list.size(), RecentList::MaxEntries);
    QCOMPARE(list.at(0), QStringLiteral("D:\\资料\\工程1.GZL"));
    // This also proves that the blank line is skipped: counted as an entry, it would take place 3
    // and leave 工程9 here. Entries 11 and 12 fall away, and the top of the file is the newest.
    QCOMPARE(list.at(9), QStringLiteral("D:\\资料\\工程10.GZL"));

    // The list is full, so this entry pushes 工程10 out before the save.
    list.moveToFront(QStringLiteral("/home/用户/新工程.GZL"));
    QVERIFY(list.save(path));
    RecentList again;
    again.load(path);
    QCOMPARE(again.entries(), list.entries());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only the start is compared because readLine() keeps the line ending.
    QVERIFY(f.readLine().startsWith(gbk::encode(QStringLiteral("/home/用户/新工程.GZL"))));
    f.close();

    // Something other than a file in its place is left as it is.
    const QString fifo = dir.filePath(QStringLiteral("fifo.SYS"));
    // A pipe without a reader is a hard case: opening it for writing would block, and renaming a
    // new file over it would replace it. save() has to refuse instead.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!list.save(fifo));
    struct stat st {};
    // lstat() looks at the entry itself and does not follow a link, so a link put in the pipe's
    // place would be noticed.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    const QString folder = dir.filePath(QStringLiteral("folder.SYS"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!list.save(folder));
    QVERIFY(QFileInfo(folder).isDir());
}

void TestShellRules::recentCaptions()
{
    RecentList list;
    list.moveToFront(QStringLiteral("/b/R&D.GZL"));
    list.moveToFront(QStringLiteral("/a/工程.GZL"));
    // The number after the first ampersand is the menu's access key. An ampersand in the path is
    // doubled, R&D to R&&D, or the menu would take it for another access key and not show it.
    QCOMPARE(list.captions(), (QStringList {"&1 /a/工程.GZL", "&2 /b/R&&D.GZL"}));
}

void TestShellRules::commandGroup()
{
    QAction close(QStringLiteral("关闭(&C)"));
    QAction saveAs(QStringLiteral("另存为(&A)..."));
    CommandGroup group;
    group.add(&close);
    // A new QAction is enabled, so it was add() that switched it off: the group starts disabled
    // and passes its state on at once.
    QVERIFY(!close.isEnabled());

    group.update(true);
    group.add(&saveAs); // joins in the group's current state
    QVERIFY(close.isEnabled());
    QVERIFY(saveAs.isEnabled());

    group.update(false);
    QVERIFY(!close.isEnabled());
    QVERIFY(!saveAs.isEnabled());
    QVERIFY(!group.isEnabled());
}

void TestShellRules::alreadyOpen_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("open");
    QTest::newRow("same text") << "/p/工程.GZL" << "/p/工程.GZL" << true;
    QTest::newRow("case differs") << "/p/工程.GZL" << "/p/工程.gzl" << false;
    // An empty caption stands for no project window and must match no path.
    QTest::newRow("no window") << "" << "/p/工程.GZL" << false;
}

void TestShellRules::alreadyOpen()
{
    QFETCH(QString, caption);
    QFETCH(QString, path);
    QFETCH(bool, open);
    QCOMPARE(shell::isAlreadyOpen(caption, path), open);
}

void TestShellRules::routing_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("documentPage");
    QTest::addColumn<bool>("projectFocus");
    QTest::addColumn<bool>("templateFocus");
    QTest::addColumn<bool>("documentActs");
    QTest::addColumn<int>("find");
    // The targets travel as int, so the enum needs no metatype registration to be a column of the
    // table.
    const int none = int(shell::FindTarget::None), project = int(shell::FindTarget::Project),
              templ = int(shell::FindTarget::Template);
    QTest::newRow("no window") << false << false << false << false << false << none;
    QTest::newRow("start page") << true << false << false << false << false << none;
    QTest::newRow("document page") << true << true << false << false << true << none;
    QTest::newRow("project tree focus") << true << false << true << false << false << project;
    // The two decisions are independent: with a document page in front and the focus in the
    // template tree, document commands act and find still goes to the templates.
    QTest::newRow("template tree focus") << true << true << false << true << true << templ;
}

void TestShellRules::routing()
{
    QFETCH(bool, window);
    QFETCH(bool, documentPage);
    QFETCH(bool, projectFocus);
    QFETCH(bool, templateFocus);
    QFETCH(bool, documentActs);
    QFETCH(int, find);
    QCOMPARE(shell::documentCommandActs(window, documentPage), documentActs);
    QCOMPARE(int(shell::findTarget(window, projectFocus, templateFocus)), find);
}

void TestShellRules::closeQuery_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no project, yes") << false << true << true << true;
    QTest::newRow("no project, no") << false << false << true << false;
    // The prepared answer is no, yet the window closes: with a project open the question is not
    // put at all.
    QTest::newRow("project open") << true << false << false << true;
}

void TestShellRules::closeQuery()
{
    QFETCH(bool, window);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    test::TestPrompter p;
    p.answer = answer;
    QCOMPARE(shell::mayCloseMainWindow(window, p), closes);
    // The log is counted even when no question is expected, so a needless one fails the test.
    QCOMPARE(p.log.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(p.log[0].text, QStringLiteral("你真的要退出\"澄枫工程资料软件(Word版)\"吗？"));
        QCOMPARE(p.log[0].caption, QStringLiteral("提示"));
    }
}

void TestShellRules::fileFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    // The input is pairs of name and patterns split by bars. This name already carries its pattern
    // in brackets, so it is not added a second time.
    QTest::newRow("project files") << "澄枫资料软件(*.GZL)|*.GZL" << "澄枫资料软件(*.GZL)";
    // Each pair becomes one entry and the entries are joined by two semicolons. 所有文件 has no
    // brackets of its own and gets its pattern added.
    QTest::newRow("two kinds") << "表格清单(*.GMC)|*.GMC|所有文件|*.*" << "表格清单(*.GMC);;所有文件 (*.*)";
    // Qt separates the patterns inside the brackets by blanks, so the semicolon has to be turned
    // into one.
    QTest::newRow("several patterns") << "Word文档|*.doc;*.rtf" << "Word文档 (*.doc *.rtf)";
    // Without a bar there are no pairs to convert, and the text passes through unchanged.
    QTest::newRow("already Qt's form") << "图片 (*.png *.jpg)" << "图片 (*.png *.jpg)";
}

void TestShellRules::fileFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(WidgetPrompter::qtFilter(filter), qt);
}

QTEST_MAIN(TestShellRules)
#include "tst_shellrules.moc"

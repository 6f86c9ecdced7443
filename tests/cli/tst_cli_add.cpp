// chengfeng-cli add and quickadd, run as processes on a project made from the
// sample library, with the real office; each result is read back from the
// stored documents.
#include "CliRunner.h"
#include "Fixtures.h"
#include "TestGuard.h"
#include "FormReading.h"

#include "data/ProjectFile.h"

#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {
// A template of the sample library by name, as chengfeng-cli templates lists it:
// its ID, or its folder's. IDs move as forms are added to the library.
QString sampleTemplate(const QString &name, bool folder = false)
{
    const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR),
                                        {QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")});
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // The cell count is tested before cells[6] is read, so a heading or message line of
        // another shape is passed over. The first line with the name wins; cells[1] is the
        // template's own ID and cells[2] that of its folder.
        if (cells.size() == 7 && cells[6] == name)
            return cells[folder ? 2 : 1];
    }
    // A name that is not listed gives a null string, and so does a run that printed nothing. A
    // caller that passes the ID on to a command should test it with isEmpty() first, or the
    // command gets an empty argument.
    return {};
}
// 素土、灰土地基检验批质量验收记录 (code 010101) and its template folder.
QString lotTemplate()
{
    // The static is filled on the first call, so the templates command runs once for this name
    // however many tests ask for it.
    static const QString id = sampleTemplate(QStringLiteral("素土、灰土地基检验批质量验收记录"));
    return id;
}
QString templateFolder()
{
    // Same listing and same name as lotTemplate(), but the third cell is kept. It needs a static
    // of its own, since the two results differ.
    static const QString id = sampleTemplate(QStringLiteral("素土、灰土地基检验批质量验收记录"), true);
    return id;
}
} // namespace

// Tests share one temporary folder but not a project: a test makes its own with newProject(), runs
// the program on it through cli(), takes the new IDs from the printed rows and reads the documents
// back with readStored(). They can therefore run singly or in any order.
class TestCliAdd : public QObject
{
    Q_OBJECT

private:
    // Removed with all its content when the test object is destroyed. List files and the scratch
    // document have fixed names here and are overwritten from test to test.
    QTemporaryDir m_dir;
    // Number of the latest project. addTwice also builds the expected project name from it, so it
    // must not move between newProject() and that comparison.
    int m_count = 0;

    // The sample application folder: its library and seed, read only.
    test::CliRun cli(const QStringList &args) { return test::runCli(QStringLiteral(CF_APP_DIR), args); }

    QString newProject()
    {
        // The counter goes up before use, so the first project is 样板楼1.GZL and no two tests meet
        // the same file.
        const QString path = m_dir.filePath(QStringLiteral("样板楼%1.GZL").arg(++m_count));
        const test::CliRun r = cli({QStringLiteral("new"), path, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        // QVERIFY returns without a value and cannot stand in a function that returns a string, so
        // a failure is only warned about here. The path is returned all the same, and the caller's
        // next command on it is what fails the test.
        if (r.code != 0)
            qWarning("%s", qPrintable(r.err));
        return path;
    }

    // Cuts the program's output into lines and tab-separated cells. Empty lines are dropped, so
    // the final line feed adds no row; empty cells are kept, so "a", nothing, "b" stays three
    // cells and the column numbers hold.
    static QList<QStringList> rows(const QString &out)
    {
        QList<QStringList> list;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            list << line.split(QLatin1Char('\t'));
        return list;
    }

    // Goes round the command line: the bytes are taken from the project through ProjectFile, put
    // in a scratch file and parsed from there. A test thus sees what was stored, not what the
    // program reported.
    test::SavedDocument readStored(const QString &project, const QString &id)
    {
        ProjectFile pf;
        pf.open(project);
        const QString file = m_dir.filePath(QStringLiteral("stored.doc"));
        // One scratch file serves all calls, so it holds the document of the latest call only.
        test::writeFile(file, pf.documentBytes(id.toLongLong()));
        return test::readSaved(file);
    }

    // The running number is spread over three cells of the form. Joined, they read "001" for the
    // first document of a group.
    static QString ordinal(const test::SavedDocument &d)
    {
        return d.cell(1, 3, 3) + d.cell(1, 3, 5) + d.cell(1, 3, 7);
    }

private slots:
    void initTestCase()
    CF_TRY {
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing folder or
        // office is reported once and not by test after test.
        QVERIFY(m_dir.isValid());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
    }
    CF_TEST_GUARD

    // Three names make a group and three numbered documents carrying the
    // project information, the sub-item and their names; a second addition
    // lands in the same group and numbers on.
    void addTwice()
    CF_TRY {
        const QString project = newProject();
        test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("一层"), QStringLiteral("二层"),
                              QStringLiteral("三层")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QList<QStringList> made = rows(r.out);
        // Three names give four rows: the new group first, then the documents in the order of the
        // names.
        QCOMPARE(made.size(), 4);
        QCOMPARE(made[0][1], QStringLiteral("1"));
        QCOMPARE(made[0][2], QStringLiteral("素土、灰土地基检验批质量验收记录"));
        // Copied out now, because made is replaced by the rows of the second addition and the
        // group's ID is needed again at the end.
        const QString group = made[0][0];
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(made[i][1], QStringLiteral("2"));
            const test::SavedDocument d = readStored(project, made[i][0]);
            QVERIFY(d.ok);
            // The third cell of a row is the name as printed; comparing it with the bookmark ties
            // the output, the tree and the document's text together.
            QCOMPARE(d.bookmarks.value(QStringLiteral("CheckPosition")), made[i][2]);
            QCOMPARE(d.bookmarks.value(QStringLiteral("SubEntry")), QStringLiteral("素土、灰土地基"));
            // The project takes its name from the file without the extension: 样板楼1.GZL gives 样板楼1.
            // m_count still belongs to this project, since newProject() ran once in this test.
            QCOMPARE(d.bookmarks.value(QStringLiteral("GC工程名称")), QStringLiteral("样板楼%1").arg(m_count));
            QCOMPARE(ordinal(d), QStringLiteral("00%1").arg(i));
        }

        // The focused node is the second document, not the group itself. The new documents must
        // still become its siblings and not its children.
        r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("--at"), made[2][0], QStringLiteral("四层"),
                 QStringLiteral("五层")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        made = rows(r.out);
        // Two names and two rows: no group was made, so none is printed, and the documents start
        // at index 0 here instead of 1.
        QCOMPARE(made.size(), 2);
        ProjectFile pf;
        pf.open(project);
        for (int i = 0; i < 2; ++i) {
            const test::SavedDocument d = readStored(project, made[i][0]);
            QCOMPARE(d.bookmarks.value(QStringLiteral("CheckPosition")), made[i][2]);
            QCOMPARE(d.bookmarks.value(QStringLiteral("SubEntry")), QStringLiteral("素土、灰土地基"));
            // The group already holds 001 to 003, so i = 0 expects 004 and i = 1 expects 005.
            QCOMPARE(ordinal(d), QStringLiteral("00%1").arg(4 + i));
        }
        // Both went into the first group.
        const test::CliRun tree = cli({QStringLiteral("tree"), project});
        // Counts the children of the group over the whole tree by the third cell, the parent's ID:
        // three from the first addition and two from the second make 5.
        int inGroup = 0;
        for (const QStringList &node : rows(tree.out))
            if (node[2] == group)
                ++inGroup;
        QCOMPARE(inGroup, 5);
    }
    CF_TEST_GUARD

    // A document named like its template is no group: read back from the
    // file, a later addition from that template still goes into the group.
    void documentNamedLikeItsTemplate()
    CF_TRY {
        const QString project = newProject();
        const QString name = QStringLiteral("图纸会审记录");
        const QString templateId = sampleTemplate(name);
        // An unknown name would come back empty and be handed to add as an empty argument;
        // stopping here names the real cause.
        QVERIFY(!templateId.isEmpty());
        test::CliRun r = cli({QStringLiteral("add"), project, templateId, name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QList<QStringList> made = rows(r.out);
        // Group and document now carry the same name, the template's, so the name alone can no
        // longer tell them apart.
        QCOMPARE(made.size(), 2);
        const QString group = made[0][0];
        // This is a new process and knows nothing of the first one. It must find the group again
        // from what the project file holds.
        r = cli({QStringLiteral("add"), project, templateId, QStringLiteral("第二份")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        made = rows(r.out);
        // A second row here would mean that another group had been made.
        QCOMPARE(made.size(), 1);
        ProjectFile pf;
        pf.open(project);
        Query q(pf.connection());
        q.setSql(QStringLiteral("Select PID, SID from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), made[0][0].toLongLong());
        q.open();
        QVERIFY(!q.eof());
        // The parent must be the group and not the document of the same name, which the first
        // command put under it.
        QCOMPARE(q.textAt(0), group);
        QCOMPARE(q.textAt(1), QStringLiteral("2"));
    }
    CF_TEST_GUARD

    // Copies of a document beside it, each with its own name.
    void quickAdd()
    CF_TRY {
        const QString project = newProject();
        test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("原件")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Row 0 is the group made for the first addition, row 1 the document; quickadd wants the
        // document's ID where add takes a template's.
        const QString source = rows(r.out)[1][0];
        // The second name from a table list (UTF-8), after the names given.
        const QString list = m_dir.filePath(QStringLiteral("quick.GMC"));
        test::writeFile(list, QStringLiteral("复件 二\r\n").toUtf8());
        r = cli({QStringLiteral("quickadd"), project, source, QStringLiteral("复件 原件"), QStringLiteral("--names"), list});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> made = rows(r.out);
        // The copies go beside their source, in a group that exists, so there is no group row
        // before them.
        QCOMPARE(made.size(), 2);
        const QStringList names {QStringLiteral("复件 原件"), QStringLiteral("复件 二")};
        for (int i = 0; i < 2; ++i) {
            const test::SavedDocument d = readStored(project, made[i][0]);
            QCOMPARE(d.bookmarks.value(QStringLiteral("CheckPosition")), names[i]);
            // The source is 001, so the first copy, i = 0, expects 002 and the second 003.
            QCOMPARE(ordinal(d), QStringLiteral("00%1").arg(i + 2)); // numbered on in the group
        }
        // Writing the new names must touch the copies only; the document they were made from keeps
        // its own.
        QCOMPARE(readStored(project, source).bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("原件"));
    }
    CF_TEST_GUARD

    // A name is one line in the tree and in CheckPosition, however it was given.
    void namesAreOneLine_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        // Written to the program as one argument with the break inside it. The stored column holds
        // what both the tree and the bookmark must show: one space where the break was.
        QTest::newRow("add, line feed") << "add" << QStringLiteral("多\n行") << QStringLiteral("多 行");
        QTest::newRow("add, line separator") << "add" << QStringLiteral("甲\u2028乙") << QStringLiteral("甲 乙");
        QTest::newRow("add, vertical tab") << "add" << QStringLiteral("丙\x0b丁") << QStringLiteral("丙 丁");
        // Carriage return and line feed count as one break and leave one space, not two.
        QTest::newRow("quickadd, CR LF") << "quickadd" << QStringLiteral("快\r\n加") << QStringLiteral("快 加");
    }
    void namesAreOneLine()
    CF_TRY {
        QFETCH(QString, verb);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const QString project = newProject();
        test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("原件")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The first document exists for both verbs: quickadd needs it as its source, and for add
        // it means that the group is already there.
        const QString source = rows(r.out)[1][0];
        r = cli({verb, project, verb == QLatin1String("add") ? lotTemplate() : source, name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The last row is the new document whichever verb ran, and would be so even with a group
        // row before it.
        const QString made = rows(r.out).last()[0];
        ProjectFile pf;
        pf.open(project, ProjectFile::Access::Read);
        Query q(pf.connection());
        q.setSql(QStringLiteral("Select Name from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), made.toLongLong());
        q.open();
        QVERIFY(!q.eof());
        QCOMPARE(q.textAt(0), stored);
        // The query ends before its connection, and the project is closed before readStored()
        // opens the same file again.
        q.close();
        pf.close();
        QCOMPARE(readStored(project, made).bookmarks.value(QStringLiteral("CheckPosition")), stored);
    }
    CF_TEST_GUARD

    // clone and rename, as 克隆表格 and 重命名 with the document open: CheckPosition takes the name.
    void cloneAndRenameWriteCheckPosition()
    CF_TRY {
        const QString project = newProject();
        test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("原件")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString source = rows(r.out)[1][0];
        r = cli({QStringLiteral("clone"), project, source});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // clone prints the bare ID and a line feed, not a row of cells, so trimming is enough.
        const QString clone = r.out.trimmed();
        QCOMPARE(readStored(project, clone).bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("复件 原件"));
        QCOMPARE(readStored(project, source).bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("原件"));
        // rename, as 重命名 with the document open.
        r = cli({QStringLiteral("rename"), project, clone, QStringLiteral("二层")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The tree row alone would not do: rename must also have rewritten the stored document for
        // the bookmark to change.
        QCOMPARE(readStored(project, clone).bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("二层"));
    }
    CF_TEST_GUARD

    // Names from a table-list file: CR, LF and CR LF line ends, blank lines
    // (skipped under a new group); without names, "第1份".
    void namesFile()
    CF_TRY {
        const QString project = newProject();
        const QString list = m_dir.filePath(QStringLiteral("names.GMC"));
        test::writeFile(list, QByteArray("\xD2\xBB\xB2\xE3\r\n\r\nB\rC\n")); // 一层
        const test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("--names"), list});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> made = rows(r.out);
        // The bytes split into a first name in GBK, an empty line, B ended by a lone CR and C
        // ended by LF. The empty line makes no document, so there are three names and the group, 4
        // rows.
        QCOMPARE(made.size(), 4);
        QCOMPARE(made[1][2], QStringLiteral("一层"));
        QCOMPARE(made[2][2], QStringLiteral("B"));
        QCOMPARE(made[3][2], QStringLiteral("C"));

        // No names at all: the dialog's starting list.
        const test::CliRun plain = cli({QStringLiteral("add"), project, QStringLiteral("8")});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        // The group and a single document: leaving out the names is not an error.
        QCOMPARE(rows(plain.out).size(), 2);
        QCOMPARE(rows(plain.out)[1][2], QStringLiteral("第1份"));
    }
    CF_TEST_GUARD

    // A list saved as UTF-8 by another editor is read as UTF-8; "-" reads standard input.
    void namesInUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("standardInput");
        // The list ends with a line break, which must not count as a third, empty name.
        const QByteArray names = QStringLiteral("一层\r\n二层\r\n").toUtf8();
        QTest::newRow("utf-8") << names << false;
        // The mark must be taken off before the names are cut, or the first would be 一层 with an
        // invisible character before it and the comparison would fail.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF" + names) << false;
        QTest::newRow("standard input") << names << true;
    }
    void namesInUtf8()
    CF_TRY {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, standardInput);
        const QString project = newProject();
        const QString list = m_dir.filePath(QStringLiteral("utf8.GMC"));
        test::writeFile(list, bytes);
        // Started by hand and not through cli(), because one row has to feed the program's
        // standard input.
        QProcess p;
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"),
                {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR), QStringLiteral("add"), project, lotTemplate(), QStringLiteral("--names"),
                 standardInput ? QStringLiteral("-") : list});
        if (standardInput)
            p.write(bytes);
        // Closing the channel gives the program its end of input; without it, a read of "-" would
        // wait for more until the time below ran out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QList<QStringList> made = rows(QString::fromUtf8(p.readAllStandardOutput()));
        QCOMPARE(made.size(), 3);
        QCOMPARE(made[1][2], QStringLiteral("一层"));
        QCOMPARE(made[2][2], QStringLiteral("二层"));
    }
    CF_TEST_GUARD

    // --library is "打开其他模板": the template from another library, the project's own kept.
    void fromAnotherLibrary()
    CF_TRY {
        const QString project = newProject();
        const QString other = m_dir.filePath(QStringLiteral("其他.GMB"));
        // QFile::copy does not replace an existing file, so one left by an earlier run of this
        // test would make the copy fail.
        QFile::remove(other);
        QVERIFY(QFile::copy(QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB"), other));
        const QByteArray before = test::readFile(project);
        test::CliRun r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("--library"),
                              m_dir.filePath(QStringLiteral("没有.GMB"))});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("模板库文件不存在")), qPrintable(r.err));
        // The missing library has to be noticed before anything is written: the project is
        // compared byte for byte.
        QCOMPARE(test::readFile(project), before);
        // The ID found in the sample library is good here too, as the other library is a copy of
        // that file.
        r = cli({QStringLiteral("add"), project, lotTemplate(), QStringLiteral("一层"), QStringLiteral("--library"), other});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(r.out).size(), 2);
        ProjectFile pf;
        pf.open(project, ProjectFile::Access::Read);
        QCOMPARE(pf.templateName(), QStringLiteral("建筑工程.GMB"));
    }
    CF_TEST_GUARD

    // Wrong kinds and unknown IDs are refused with a message, writing nothing.
    void refusals_data()
    {
        // P, BIN, EMPTY and BLANK in the arguments are placeholders. refusals() puts the real
        // paths in, since the project is made anew for each row.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("template folder") << QStringList {QStringLiteral("add"), QStringLiteral("P"), templateFolder()}
                                         << "不是模板表格";
        QTest::newRow("unknown template") << QStringList {QStringLiteral("add"), QStringLiteral("P"), QStringLiteral("99999")}
                                          << "模板库中没有";
        QTest::newRow("unknown focused node")
            << QStringList {QStringLiteral("add"), QStringLiteral("P"), lotTemplate(), QStringLiteral("--at"), QStringLiteral("777")}
            << "工程中没有";
        QTest::newRow("names file not text")
            << QStringList {QStringLiteral("add"), QStringLiteral("P"), lotTemplate(), QStringLiteral("--names"), QStringLiteral("BIN")}
            << "不是表格目录文件";
        QTest::newRow("empty names file")
            << QStringList {QStringLiteral("add"), QStringLiteral("P"), lotTemplate(), QStringLiteral("--names"), QStringLiteral("EMPTY")}
            << "没有名称";
        QTest::newRow("names file of blank lines")
            << QStringList {QStringLiteral("add"), QStringLiteral("P"), lotTemplate(), QStringLiteral("--names"), QStringLiteral("BLANK")}
            << "没有名称";
        QTest::newRow("quick add on the root") << QStringList {QStringLiteral("quickadd"), QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("x")}
                                               << "不是文档";
        QTest::newRow("quick add unknown") << QStringList {QStringLiteral("quickadd"), QStringLiteral("P"), QStringLiteral("55"), QStringLiteral("x")}
                                           << "工程中没有";
        // Node 1 is the root, which the row above refuses as no document. Here the message is
        // about the number of arguments, so that is looked at first.
        QTest::newRow("quick add without names") << QStringList {QStringLiteral("quickadd"), QStringLiteral("P"), QStringLiteral("1")}
                                                 << "参数个数不对";
        QTest::newRow("id not a number") << QStringList {QStringLiteral("add"), QStringLiteral("P"), QStringLiteral("七")}
                                         << "ID 必须是数字";
    }
    void refusals()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString project = newProject();
        const QString binary = m_dir.filePath(QStringLiteral("binary.GMC"));
        // The length is given because the array would otherwise end at the zero byte and hold just
        // "a", which is good text.
        test::writeFile(binary, QByteArray("a\0b", 3));
        // The anchors make it match a whole argument. A bare P would also be replaced inside
        // EMPTY, and the later replacement would no longer find its word.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^P$")), project);
        args.replaceInStrings(QRegularExpression(QStringLiteral("^BIN$")), binary);
        const QString empty = m_dir.filePath(QStringLiteral("empty.GMC"));
        test::writeFile(empty, QByteArray());
        args.replaceInStrings(QRegularExpression(QStringLiteral("^EMPTY$")), empty);
        const QString blank = m_dir.filePath(QStringLiteral("blank.GMC"));
        // Three lines, one empty, one of spaces and one with a tab: a file with content that still
        // holds no name.
        test::writeFile(blank, QByteArray("\r\n  \r\n\t\r\n"));
        args.replaceInStrings(QRegularExpression(QStringLiteral("^BLANK$")), blank);
        const QByteArray before = test::readFile(project);
        const test::CliRun r = cli(args);
        QVERIFY(r.code > 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Rows are printed for nodes that were made, so a refusal leaves standard output empty and
        // puts its message on standard error.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(test::readFile(project), before);
    }
    CF_TEST_GUARD
};

// Makes main() and runs the private slots as tests. The moc file is included after it because a
// class with Q_OBJECT defined in a .cpp needs its generated code in the same unit.
QTEST_MAIN(TestCliAdd)
#include "tst_cli_add.moc"

// chengfeng-cli info, folder, rename, delete and clone, run as processes on real project files
// (import: tst_cli_import).
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace cf;

namespace {

// One ZLTable row as the tests compare it. gridNull stands beside grid because a NULL GridFile and
// an empty one would both read as empty bytes.
struct Row
{
    qint64 nodeIndex;
    QString sid, pid, tid, mbid, name, code;
    bool gridNull;
    QByteArray grid;
};

} // namespace

// The tests run a command as a process on a project file, then open that file here to check what
// was really stored, not only what was printed. Each run of a test makes its own project, so edits
// by one cannot reach another and the fixed IDs and counts hold.
class TestCliEditing : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the files in m_dir. makeProject and the second project in infoStoresWhatItIsGiven
    // share it, so a test may get p1.GZL and then other2.GZL, and no name is used twice.
    int m_count = 0;

    using Run = test::CliRun;

    Run cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }

    // See test::makeSmallProject.
    QString makeProject()
    {
        return test::makeSmallProject(m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count)));
    }

    // Reads one row by ID through a connection of its own. A missing ID gives nodeIndex -1, empty
    // texts and gridNull true, so gridNull alone does not show that the row exists; compare
    // another field too.
    static Row row(const QString &project, qint64 id)
    {
        ProjectFile pf;
        pf.open(project);
        Query q(pf.connection());
        q.setSql(QStringLiteral("Select * from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), id);
        q.open();
        if (q.eof())
            return {-1, {}, {}, {}, {}, {}, {}, true, {}};
        // The values follow the order in which Row declares its fields. Six of them in a row are
        // QString, so a swap here would still compile and only show as odd test results.
        return {q.fieldInt(QStringLiteral("NodeIndex")), q.fieldText(QStringLiteral("SID")), q.fieldText(QStringLiteral("PID")),
                q.fieldText(QStringLiteral("TID")), q.fieldText(QStringLiteral("MBID")), q.fieldText(QStringLiteral("Name")),
                q.fieldText(QStringLiteral("Code")), q.isNull(QStringLiteral("GridFile")), q.fieldBlob(QStringLiteral("GridFile"))};
    }

    static qint64 rowCount(const QString &project)
    {
        ProjectFile pf;
        pf.open(project);
        return pf.rowCount();
    }

    // Tells NULL from empty text, which the strings in Row do not show. It does not check for a
    // missing row, so call it only with an ID known to exist.
    static bool hasNull(const QString &project, const QString &column, qint64 id)
    {
        ProjectFile pf;
        pf.open(project);
        Query q(pf.connection());
        // A column name cannot be bound as a parameter, so it is put into the statement text; pass
        // only fixed names. The ID is bound.
        q.setSql(QStringLiteral("Select %1 from ZLTable Where ID=:i").arg(column));
        q.setInt(QStringLiteral("i"), id);
        q.open();
        return q.isNull(column);
    }

private slots:
    void infoListsTheShownFields()
    CF_TRY {
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("info"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The columns are number, name, value, flag and key. The whole output is compared, so an
        // extra, missing or reordered field fails as well as a wrong value; 工程名称 has no value yet,
        // hence its two tabs in a row.
        QCOMPARE(r.out, QStringLiteral("1\t工程名称\t\t-1\tGCName\n"
                                       "2\t监理单位\t某监理公司\t0\tJLDW\n"
                                       "3\t施工单位\t某建设集团\t-1\tSGDW\n"));
    }
    CF_TEST_GUARD

    void infoSetChangesValuesTogether()
    CF_TRY {
        const QString project = makeProject();
        // Only the first equals sign separates name from value: 监理单位=新监理=有限公司 sets 监理单位 to
        // 新监理=有限公司. The two options also cover both spellings, "--set x" and "--set=x", and a
        // value with spaces.
        const Run r = cli({QStringLiteral("info"), project, QStringLiteral("--set"), QStringLiteral("监理单位=新监理=有限公司"),
                           QStringLiteral("--set=工程名称=教学楼 A 座")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("2\t监理单位\t新监理=有限公司\t0\tJLDW\n")), qPrintable(r.out));
        ProjectFile pf;
        pf.open(project);
        QCOMPARE(pf.infoValue(QStringLiteral("监理单位")), QStringLiteral("新监理=有限公司"));
        QCOMPARE(pf.infoValue(QStringLiteral("工程名称")), QStringLiteral("教学楼 A 座"));
        // A field not named on the command line keeps its value.
        QCOMPARE(pf.infoValue(QStringLiteral("施工单位")), QStringLiteral("某建设集团"));
        // The flags are kept as they were.
        const std::vector<InfoField> fields = pf.shownInfo();
        QCOMPARE(fields[0].refFlag, QStringLiteral("-1"));
        QCOMPARE(fields[1].refFlag, QStringLiteral("0"));
    }
    CF_TEST_GUARD

    // --flag is the dialog's 实时刷新 box: stored with the values, in one save.
    void infoFlags()
    CF_TRY {
        const QString project = makeProject();
        Run r = cli({QStringLiteral("info"), project, QStringLiteral("--flag"), QStringLiteral("监理单位=-1"),
                     QStringLiteral("--flag=工程名称=0"), QStringLiteral("--set"), QStringLiteral("施工单位=新")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Only the flag of 监理单位 changes, from 0 to -1; its value is printed as before.
        QVERIFY2(r.out.contains(QStringLiteral("2\t监理单位\t某监理公司\t-1\tJLDW\n")), qPrintable(r.out));
        {
            // The inner block ends this connection before the refusals below run the command on
            // the same file.
            ProjectFile pf;
            pf.open(project);
            const std::vector<InfoField> fields = pf.shownInfo();
            QCOMPARE(fields[0].refFlag, QStringLiteral("0"));
            QCOMPARE(fields[1].refFlag, QStringLiteral("-1"));
            // 施工单位 was given only a new value, so its flag stays at the -1 it started with.
            QCOMPARE(fields[2].refFlag, QStringLiteral("-1"));
            QCOMPARE(fields[2].value, QStringLiteral("新"));
        }
        // A flag other than 0 or -1 and a missing equals sign are command line errors with code 2.
        // An unknown field is found out only against the project, with code 1.
        for (const QString &bad : {QStringLiteral("监理单位=1"), QStringLiteral("监理单位"), QStringLiteral("无此字段=0")}) {
            const auto bytes = [&] {
                QFile f(project);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            // Taken afresh for each bad argument, after the successful run above has changed the
            // file. Comparing whole files also catches a rewrite that leaves the field values
            // alone.
            const QByteArray before = bytes();
            r = cli({QStringLiteral("info"), project, QStringLiteral("--flag"), bad});
            QVERIFY2(r.code == (bad.startsWith(QStringLiteral("无此")) ? 1 : 2), qPrintable(bad + r.err));
            QCOMPARE(bytes(), before);
        }
    }
    CF_TEST_GUARD

    void infoSetRefusals_data()
    CF_TRY {
        // Qt Test runs infoSetRefusals once for each row added here. The column names and types
        // must match its QFETCH lines.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code"); // 2: the command line was wrong
        QTest::newRow("unknown field") << QStringLiteral("无此字段=x") << QStringLiteral("没有名为“无此字段”") << 1;
        QTest::newRow("hidden field") << QStringLiteral("内部备注=x") << QStringLiteral("没有名为“内部备注”") << 1;
        QTest::newRow("no equals sign") << QStringLiteral("施工单位") << QStringLiteral("名称=值") << 2;
    }
    CF_TEST_GUARD
    void infoSetRefusals()
    CF_TRY {
        QFETCH(QString, set);
        QFETCH(QString, message);
        QFETCH(int, code);
        const QString project = makeProject();
        // A valid change before the bad one must not be written either.
        const Run r = cli({QStringLiteral("info"), project, QStringLiteral("--set"), QStringLiteral("监理单位=改过"),
                           QStringLiteral("--set"), set});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused change prints no field list, so a script reading the output cannot take it for
        // success.
        QVERIFY(r.out.isEmpty());
        ProjectFile pf;
        pf.open(project);
        // 监理单位=改过 is valid by itself and comes first, so the old value here shows that the options
        // are applied all together or not at all.
        QCOMPARE(pf.infoValue(QStringLiteral("监理单位")), QStringLiteral("某监理公司"));
        QCOMPARE(pf.infoValue(QStringLiteral("施工单位")), QStringLiteral("某建设集团"));
    }
    CF_TEST_GUARD

    // An emptied value is stored as empty, its flag kept; "导入" alone writes
    // what it took, as the dialog's "确定(&O)" does.
    void infoStoresWhatItIsGiven_data()
    CF_TRY {
        // The other project's path is known only when the test runs, so the rows hold a
        // placeholder that the test replaces.
        QTest::addColumn<QStringList>("args"); // "OTHER" stands for the other project
        QTest::addColumn<QStringList>("values"); // 工程名称, 监理单位, 施工单位 afterwards
        // 工程名称 is empty here because the fixture leaves it so; only 施工单位 is emptied by the
        // command.
        QTest::newRow("emptied") << QStringList {"--set", "施工单位="}
                                 << QStringList {"", "某监理公司", ""};
        QTest::newRow("--from alone") << QStringList {"--from", "OTHER"}
                                      << QStringList {"别的楼", "别的监理", "某建设集团"};
        // The --set value wins over the imported one: 监理单位 would be 别的监理 from --from alone, and
        // ends up empty.
        QTest::newRow("--from, then emptied") << QStringList {"--from", "OTHER", "--set=监理单位="}
                                              << QStringList {"别的楼", "", "某建设集团"};
    }
    CF_TEST_GUARD
    void infoStoresWhatItIsGiven()
    CF_TRY {
        QFETCH(QStringList, args);
        QFETCH(QStringList, values);
        const QString project = makeProject();
        const QString other = m_dir.filePath(QStringLiteral("other%1.GZL").arg(++m_count));
        // No 施工单位 there: that field keeps its value.
        test::makeProjectFile(other, {{QStringLiteral("工程名称"), QStringLiteral("别的楼"), 0, QStringLiteral("GCName")},
                                      {QStringLiteral("监理单位"), QStringLiteral("别的监理"), -1, QStringLiteral("JLDW")}});
        args.replaceInStrings(QStringLiteral("OTHER"), other);
        const Run r = cli(QStringList {QStringLiteral("info"), project} + args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        ProjectFile pf;
        pf.open(project);
        const std::vector<InfoField> fields = pf.shownInfo();
        // Checked before the lists are built, so that a missing field is reported as a wrong
        // count.
        QCOMPARE(fields.size(), size_t(3));
        QStringList stored, flags;
        for (const InfoField &f : fields) {
            stored << f.value;
            flags << f.refFlag;
        }
        QCOMPARE(stored, values);
        // The other project holds the opposite flags, 0 for 工程名称 and -1 for 监理单位, so a flag copied
        // along with its value would show here.
        QCOMPARE(flags, QStringList({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("-1")}));
        QVERIFY2(r.out.contains(QStringLiteral("3\t施工单位\t%1\t-1\tSGDW\n").arg(values[2])), qPrintable(r.out));
    }
    CF_TEST_GUARD

    void folderAddsInside_data()
    CF_TRY {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<qint64>("nodeIndex");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        // Blanks and line breaks at both ends go, while the single space inside the name stays.
        const QString typed = QStringLiteral(" \t新 文件夹\r\n");
        const QString trimmed = QStringLiteral("新 文件夹");
        // Display order: 工程 0, 基础 1, 记录A 2, 土方开挖 3, 1#楼 4.
        QTest::newRow("root") << QStringLiteral("1") << qint64(5) << typed << trimmed;
        // The new index is one past the last node inside the focused one. Folder 2 ends with 记录A
        // at 2, which gives 3; the root and group 7 both end with 1#楼 at 4, which gives 5.
        QTest::newRow("folder") << QStringLiteral("2") << qint64(3) << typed << trimmed;
        QTest::newRow("group") << QStringLiteral("7") << qint64(5) << typed << trimmed;
        // The inner line break, two characters long, becomes one space, and the one at the end is
        // dropped.
        QTest::newRow("inner line break folded") << QStringLiteral("2") << qint64(3)
                                                 << QStringLiteral("第一行\r\n第二行\r\n") << QStringLiteral("第一行 第二行");
        // The ordinary space at the end is trimmed but U+3000 at the start is not.
        // QString::trimmed would remove both, so it cannot stand in for this rule.
        QTest::newRow("full-width space kept") << QStringLiteral("2") << qint64(3)
                                               << QStringLiteral("\u3000甲 ") << QStringLiteral("\u3000甲");
    }
    CF_TEST_GUARD
    void folderAddsInside()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(qint64, nodeIndex);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("folder"), project, focused, name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The command prints the new node's ID. The fixture's highest ID is 8, so the first node
        // added is 9.
        QCOMPARE(r.out, QStringLiteral("9\n"));
        const Row f = row(project, 9);
        QCOMPARE(f.name, stored);
        QCOMPARE(f.sid, QStringLiteral("0"));
        QCOMPARE(f.pid, focused);
        QCOMPARE(f.nodeIndex, nodeIndex);
        // A folder has no document, template or code. GridFile must be NULL.
        QVERIFY(f.gridNull);
        QVERIFY(f.tid.isEmpty() && f.mbid.isEmpty() && f.code.isEmpty());
        // Code, by contrast, must be empty text and not NULL; isEmpty above would accept either.
        QVERIFY(!hasNull(project, QStringLiteral("Code"), 9));
        // The tree shows it as the last child of the focused node.
        const Run t = cli({QStringLiteral("tree"), project});
        QVERIFY(t.out.contains(QStringLiteral("\t9\t%1\t0\t\t\t\t").arg(focused)));
    }
    CF_TEST_GUARD

    void folderRefusals_data()
    CF_TRY {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("document") << QStringLiteral("3") << QStringLiteral("子目录") << QStringLiteral("系统不允许在用户表格新增下级目录？");
        // The name has only blanks and line breaks, so nothing is left after trimming and it
        // counts as empty.
        QTest::newRow("blank name") << QStringLiteral("2") << QStringLiteral(" \r\n\t") << QStringLiteral("不能为空");
        QTest::newRow("no such node") << QStringLiteral("99") << QStringLiteral("x") << QStringLiteral("没有 ID 为 99");
    }
    CF_TEST_GUARD
    void folderRefusals()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("folder"), project, focused, name});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The fixture has five rows, so a refused folder has left none behind.
        QCOMPARE(rowCount(project), qint64(5));
    }
    CF_TEST_GUARD

    void folderBesideOnlyOnAFolder_data()
    CF_TRY {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("adds");
        // With --beside the new folder goes under the parent of the focused one. The root, a group
        // and a document are refused, although the root and a group do take a folder inside them.
        QTest::newRow("folder") << QStringLiteral("2") << true;
        QTest::newRow("root") << QStringLiteral("1") << false;
        QTest::newRow("group") << QStringLiteral("7") << false;
        QTest::newRow("document") << QStringLiteral("3") << false;
    }
    CF_TEST_GUARD
    void folderBesideOnlyOnAFolder()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(bool, adds);
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("folder"), project, focused, QStringLiteral("同级"), QStringLiteral("--beside")});
        // The rows that must be refused end here; what follows is for the folder row alone.
        if (!adds) {
            QVERIFY(r.code != 0);
            QVERIFY2(r.err.contains(QStringLiteral("不是文件夹")), qPrintable(r.err));
            QCOMPARE(rowCount(project), qint64(5));
            return;
        }
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("9\n"));
        const Row f = row(project, 9);
        QCOMPARE(f.name, QStringLiteral("同级"));
        QCOMPARE(f.pid, QStringLiteral("1"));
        QCOMPARE(f.sid, QStringLiteral("0"));
        // Beside means last under the same parent, not directly after the focused folder: that
        // would be index 3, whereas the end of the root's children is 5.
        QCOMPARE(f.nodeIndex, qint64(5));
        QVERIFY(f.gridNull);
    }
    CF_TEST_GUARD

    // Names are data, never statements or paths.
    void renameStoresTheName_data()
    CF_TRY {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("root") << QStringLiteral("1") << QStringLiteral("新工程") << QStringLiteral("新工程");
        // Pasted into a statement, this name would close the string and empty the table. It must
        // come back unchanged, and the row count below must still be five.
        QTest::newRow("quotes") << QStringLiteral("7") << QStringLiteral("a'); DELETE FROM ZLTable; --\"")
                                << QStringLiteral("a'); DELETE FROM ZLTable; --\"");
        // The leading break and the trailing blank with its break are dropped, and the break
        // between the two words becomes one space.
        QTest::newRow("lines") << QStringLiteral("3") << QStringLiteral("\r\n上\r\n下 \r\n") << QStringLiteral("上 下");
        QTest::newRow("path") << QStringLiteral("8") << QStringLiteral("../x/..") << QStringLiteral("../x/..");
    }
    CF_TEST_GUARD
    void renameStoresTheName()
    CF_TRY {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("rename"), project, id, name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(row(project, id.toLongLong()).name, stored);
        QCOMPARE(rowCount(project), qint64(5));
        // Renaming changes no document content. The "path" row renames node 8 itself, so there it
        // is the renamed node's own content that is compared.
        QCOMPARE(row(project, 8).grid, QByteArray("stored"));
    }
    CF_TEST_GUARD

    // A received project's names never reach the terminal raw: control and
    // bidi characters come out as escapes, in tree and find alike.
    void namesShowEscapes()
    CF_TRY {
        const QString project = makeProject();
        QCOMPARE(cli({QStringLiteral("rename"), project, QStringLiteral("3"),
                      QStringLiteral("记录\x1b[2J\x1b]0;x\x07\u202eA\u009b")}).code, 0);
        const QString shown = QStringLiteral("记录\\x1b[2J\\x1b]0;x\\x07\\u202eA\\x9b");
        const Run tree = cli({QStringLiteral("tree"), project});
        const Run find = cli({QStringLiteral("find"), project, QStringLiteral("记录")});
        for (const Run &r : {tree, find}) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            // Tab and line feed are let through because they separate columns and lines. Otherwise
            // no C0 control, DEL, C1 control or U+202E may appear anywhere in the output.
            for (const QChar c : r.out)
                QVERIFY2(c == QLatin1Char('\t') || c == QLatin1Char('\n') || (c.unicode() >= 0x20 && c.unicode() != 0x7F
                             && !(c.unicode() >= 0x80 && c.unicode() <= 0x9F) && c.unicode() != 0x202E),
                         qPrintable(QString::number(c.unicode(), 16)));
        }
        QVERIFY2(tree.out.contains(QStringLiteral("\t") + shown + QStringLiteral("\n")), qPrintable(tree.out));
        // Only node 3 matches, and find searches the stored name but prints the escaped one.
        QCOMPARE(find.out, QStringLiteral("3\t") + shown + QStringLiteral("\n"));
        // The name itself is stored as given.
        QCOMPARE(row(project, 3).name, QStringLiteral("记录\x1b[2J\x1b]0;x\x07\u202eA\u009b"));
    }
    CF_TEST_GUARD

    void deleteRemovesTheSubtree_data()
    CF_TRY {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QList<qint64>>("left");
        // The output lists each deleted ID on its own line, the named node before those under it.
        // Deleting folder 2 takes record 3 along and leaves 1, 7 and 8.
        QTest::newRow("folder") << QStringLiteral("2") << QStringLiteral("2\n3\n") << QList<qint64> {1, 7, 8};
        QTest::newRow("group") << QStringLiteral("7") << QStringLiteral("7\n8\n") << QList<qint64> {1, 2, 3};
        QTest::newRow("document") << QStringLiteral("3") << QStringLiteral("3\n") << QList<qint64> {1, 2, 7, 8};
    }
    CF_TEST_GUARD
    void deleteRemovesTheSubtree()
    CF_TRY {
        QFETCH(QString, id);
        QFETCH(QString, out);
        QFETCH(QList<qint64>, left);
        const QString project = makeProject();
        const Run r = cli({QStringLiteral("delete"), project, id});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, out);
        QList<qint64> ids;
        ProjectFile pf;
        pf.open(project);
        // readTree hands over the nodes one by one, and the comparison covers their order as well
        // as which ones remain.
        pf.readTree([&](NodeRow &n) { ids << n.id.toLongLong(); });
        QCOMPARE(ids, left);
    }
    CF_TEST_GUARD

    void deleteRefusals_data()
    CF_TRY {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        QTest::newRow("root") << QStringLiteral("1") << false << QStringLiteral("系统不允许删除工程名称节点？");
        QTest::newRow("no such node") << QStringLiteral("99") << false << QStringLiteral("没有 ID 为 99");
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without a change being made, so the
        // command meets a project that another connection is writing to.
        QTest::newRow("locked by another connection") << QStringLiteral("2") << true << QStringLiteral("正被另一个程序");
    }
    CF_TEST_GUARD
    void deleteRefusals()
    CF_TRY {
        QFETCH(QString, id);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        const QString project = makeProject();
        ProjectFile other;
        other.open(project);
        if (locked)
            other.connection().execute(QStringLiteral("BEGIN IMMEDIATE"));
        const Run r = cli({QStringLiteral("delete"), project, id});
        // Released before the checks, because a failed QVERIFY leaves the function at once, and so
        // that the row count below is read without the lock.
        if (locked)
            other.connection().rollback();
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(rowCount(project), qint64(5));
    }
    CF_TEST_GUARD

    // The clone: last child of the source's parent, its stored content, its
    // parent's code; "复件 " once per clone.
    void cloneCopiesTheStoredDocument()
    CF_TRY {
        const QString project = makeProject();
        Run r = cli({QStringLiteral("clone"), project, QStringLiteral("8")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("9\n"));
        Row c = row(project, 9);
        QCOMPARE(c.name, QStringLiteral("复件 1#楼"));
        QCOMPARE(c.pid, QStringLiteral("7"));
        QCOMPARE(c.sid, QStringLiteral("2"));
        QCOMPARE(c.tid, QStringLiteral("T01"));
        QCOMPARE(c.mbid, QStringLiteral("5"));
        QCOMPARE(c.code, QStringLiteral("010201"));
        // 1#楼 is the last child of group 7 at index 4, so its clone follows at 5.
        QCOMPARE(c.nodeIndex, qint64(5));
        QCOMPARE(c.grid, QByteArray("stored"));
        // Cloning the clone adds the prefix again and does not recognise the one already there.
        r = cli({QStringLiteral("clone"), project, QStringLiteral("9")});
        QCOMPARE(r.out, QStringLiteral("10\n"));
        QCOMPARE(row(project, 10).name, QStringLiteral("复件 复件 1#楼"));
        // In a folder without a code the clone has none, whatever its source held.
        {
            ProjectFile pf;
            // Record 3 gets a code of its own that its folder lacks. An empty code in the clone
            // then shows that the source's was not copied.
            pf.open(project);
            pf.connection().execute(QStringLiteral("Update ZLTable Set Code='0102' Where ID=3"));
        }
        r = cli({QStringLiteral("clone"), project, QStringLiteral("3")});
        QCOMPARE(r.out, QStringLiteral("11\n"));
        QCOMPARE(row(project, 11).code, QString());
        QCOMPARE(row(project, 11).pid, QStringLiteral("2"));
        // Node 2 is a folder, and only documents can be cloned.
        r = cli({QStringLiteral("clone"), project, QStringLiteral("2")});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("不是文档")), qPrintable(r.err));
        // The five rows of the fixture plus the three clones 9, 10 and 11; the refused clone added
        // none.
        QCOMPARE(rowCount(project), qint64(8));
    }
    CF_TEST_GUARD

    void commandsHaveHelp()
    CF_TRY {
        for (const QString &c : {QStringLiteral("info"), QStringLiteral("folder"), QStringLiteral("import"), QStringLiteral("fill"),
                                QStringLiteral("rename"), QStringLiteral("delete"), QStringLiteral("clone")}) {
            // No project is given: --help must work without the arguments a command otherwise
            // needs, and print to standard output with code 0.
            const Run r = cli({c, QStringLiteral("--help")});
            QCOMPARE(r.code, 0);
            QVERIFY(r.out.startsWith(QStringLiteral("用法：chengfeng-cli ") + c));
        }
    }
    CF_TEST_GUARD
};

// A main without a GUI application, so the tests need no display. The class with Q_OBJECT is
// declared in this source file, so moc's output has to be included below it.
QTEST_GUILESS_MAIN(TestCliEditing)
#include "tst_cli_editing.moc"

// chengfeng-cli check [--repair] on crafted damaged project files.
#include "CliRunner.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "base/OpenWindows.h"
#include "data/ProjectCheck.h"
#include "data/ProjectFile.h"
#include "shell/SingleInstance.h"

#include <sqlite3.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace cf;

namespace {

// One ZLTable row: ID (as bound: a number or text), PID, SID, TID, Name, GridFile.
struct Craft
{
    // A QVariant, so that a row can carry a text ID such as "x7" as well as a number; craft()
    // binds it by its type.
    QVariant id;
    qint64 pid;
    // In these rows -1 is the root, 0 a folder and 2 a document.
    int sid;
    QString tid, name;
    // Left out, the array is null and the column becomes NULL; a stored document is bound as a
    // blob.
    QByteArray grid;
};

// The signature of an OLE compound file, as Word 97 documents start with, and then filler. It
// passes the check for a stored document but is no file that an office could open.
const QByteArray WordFile = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray("word 97 body");

// A project file with the given rows. foreign: a ZLTable without a key, as
// files from elsewhere may have, where IDs can repeat or be text.
void craft(const QString &path, const QList<Craft> &rows, bool foreign = false)
{
    if (foreign) {
        Connection::createEmpty(path, Passwords::password(PasswordKind::Project));
        Connection db;
        db.setPath(path);
        db.setPassword(Passwords::password(PasswordKind::Project));
        db.connect();
        // The columns have no type and no key. SQLite then keeps "3" bound as text as text,
        // without turning it into a number, and accepts the same ID twice; the ordinary table
        // would not let these rows in.
        db.execute(QStringLiteral("CREATE TABLE ZLTable (ID, NodeIndex, SID, PID, TID, MBID, Name, GridFile, Code);"
                                  "CREATE TABLE GCInfo (ID, Name, Value, IsShow, RefFlag, BookMark);"
                                  "CREATE TABLE Config (Variable, sValue);"));
    } else {
        test::makeProjectFile(path, test::standardInfo());
    }
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.connect();
    Query q(db);
    qint64 index = 0;
    for (const Craft &r : rows) {
        // There is no column list, so the values follow the table's order, in which SID comes
        // before PID. Craft has them the other way round: :b takes sid and :c takes pid. MBID and
        // Code stay empty.
        q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,'',:f,:g,'')"));
        // Binding by type matters: a text ID sent through setInt would arrive as a number and the
        // damage would be gone.
        if (r.id.typeId() == QMetaType::QString)
            q.setText(QStringLiteral("i"), r.id.toString());
        else
            q.setInt(QStringLiteral("i"), r.id.toLongLong());
        // Nodes are numbered from 0 in the order of the list, so the crafted order is also the
        // order of the tree.
        q.setInt(QStringLiteral("a"), index++);
        q.setInt(QStringLiteral("b"), r.sid);
        q.setInt(QStringLiteral("c"), r.pid);
        q.setText(QStringLiteral("d"), r.tid);
        q.setText(QStringLiteral("f"), r.name);
        // Null and empty differ here: a null array means no document at all and is stored as NULL.
        if (r.grid.isNull())
            q.setNull(QStringLiteral("g"));
        else
            q.setBlob(QStringLiteral("g"), r.grid);
        q.open();
    }
}

// ID 1, no parent, SID -1. Rows that are to be reachable lead back to parent 1.
const Craft Root {1, 0, -1, {}, QStringLiteral("工程"), {}};

// Opens the caller's connection and hands the same object back, so that a statement or a Query can
// follow in one expression. The caller owns it and must keep it alive as long as the Query.
Connection &connectTo(Connection &db, const QString &path)
{
    db.setPath(path);
    db.setPassword(Passwords::password(PasswordKind::Project));
    db.connect();
    return db;
}

// As files made elsewhere are: without auto-vacuum's pointer map.
void dropAutoVacuum(const QString &path)
{
    Connection db;
    connectTo(db, path).execute(QStringLiteral("PRAGMA auto_vacuum = NONE; VACUUM;"));
}

qint64 autoVacuum(const QString &path)
{
    // Declared before the query, so it is destroyed after it.
    Connection db;
    Query q(connectTo(db, path));
    // SQLite answers 0 for none, 1 for full and 2 for incremental.
    q.exec(QStringLiteral("PRAGMA auto_vacuum"));
    return q.intAt(0);
}

// Every table's schema and rows, value by value with its type, in rowid order.
QByteArray dump(const QString &path)
{
    // Made to compare two files whose pages differ: a conversion moves the content about, so the
    // bytes of the files cannot be compared, while equal dumps show equal schema and values.
    Connection db;
    connectTo(db, path);
    QByteArray out;
    QStringList tables;
    {
        Query q(db);
        // Sorted by name, so the order in which the schema is stored plays no part. The root page
        // numbers are left out because a rebuild changes them.
        q.exec(QStringLiteral("Select name, sql From sqlite_master Order By name"));
        for (; !q.eof(); q.next()) {
            out += q.textAt(0).toUtf8() + '\0' + q.textAt(1).toUtf8() + '\n';
            // Indexes and other entries add their schema text above but have no rows of their own
            // to read.
            if (q.textAt(1).startsWith(QLatin1String("CREATE TABLE")))
                tables << q.textAt(0);
        }
    }
    for (const QString &table : tables) {
        // The plain SQLite interface is used here for the type of each value, which tells the
        // number 3 from the text "3".
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("Select * From \"%1\" Order By rowid").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return "unreadable " + table.toUtf8();
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The type is read before the value: asking for an integer as a blob converts it,
                // and its type is undefined from then on.
                out += char('0' + sqlite3_column_type(stmt, c));
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                // The length goes first, so neighbouring values cannot run together. The integer
                // 12 is written as 1, then 2:12; a NULL is 5, then 0: and nothing more.
                out += QByteArray::number(sqlite3_column_bytes(stmt, c)) + ':'
                    + QByteArray(bytes, sqlite3_column_bytes(stmt, c));
            }
            out += '\n';
        }
        // An unfinished statement would keep the connection from closing.
        sqlite3_finalize(stmt);
    }
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A test crafts a project with known damage, runs check as a process and then looks at the exit
// code, the printed lines and the file itself. Repairs are also judged by what is left beside the
// project, so each file gets a name of its own from next().
class TestCliCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    // The temporary folder stands in as the application folder; checking needs nothing from a
    // template library.
    test::CliRun cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }
    // Gives a new name and creates nothing; craft() makes the file.
    QString next() { return m_dir.filePath(QStringLiteral("c%1.GZL").arg(++m_count)); }

private slots:
    void findsEachKindOfDamage_data()
    CF_TRY {
        QTest::addColumn<QList<Craft>>("rows");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("kind");
        // The base that the rows below damage in one place: a folder, a document of either format
        // and a single statistics folder, marked by TID -1.
        const QList<Craft> sound {Root, {2, 1, 0, {}, QStringLiteral("文件夹"), {}}, {3, 2, 2, {}, QStringLiteral("记录"), WordFile},
                                  {4, 2, 2, {}, QStringLiteral("docx"), QByteArray("PK\x03\x04 zip", 8)},
                                  {5, 1, 0, QStringLiteral("-1"), QStringLiteral("分部(子分部)分项统计"), {}}};
        // An empty kind stands for no damage, and findsEachKindOfDamage() then asks for exit code
        // 0 and no output.
        QTest::newRow("a sound file") << sound << false << QString();
        QTest::newRow("a missing parent") << (sound + QList<Craft> {{6, 9, 0, {}, QStringLiteral("孤儿"), {}}}) << false
                                          << QStringLiteral("missing-parent");
        // 6 lies under 7 and 7 under 6. Both parents exist, so only a walk upwards shows that
        // neither reaches the root.
        QTest::newRow("a parent cycle")
            << (sound + QList<Craft> {{6, 7, 0, {}, QStringLiteral("甲"), {}}, {7, 6, 0, {}, QStringLiteral("乙"), {}}}) << false
            << QStringLiteral("cycle");
        QTest::newRow("a stored text") << (sound + QList<Craft> {{6, 2, 2, {}, QStringLiteral("文本"), QByteArray("plain text")}})
                                       << false << QStringLiteral("not-a-document");
        // Node 5 of the base is already a statistics folder; a second with TID -1 is the damage.
        QTest::newRow("two statistics folders")
            << (sound + QList<Craft> {{6, 1, 0, QStringLiteral("-1"), QStringLiteral("分部(子分部)分项统计"), {}}}) << false
            << QStringLiteral("statistics-folders");
        // Needs the table without a key, as a second row with ID 3 would not go into the ordinary
        // one.
        QTest::newRow("a repeated ID") << (sound + QList<Craft> {{3, 2, 0, {}, QStringLiteral("重复"), {}}}) << true
                                       << QStringLiteral("duplicate-id");
        QTest::newRow("a non-numeric ID") << (sound + QList<Craft> {{QStringLiteral("x7"), 2, 0, {}, QStringLiteral("字母"), {}}})
                                          << true << QStringLiteral("non-numeric-id");
        // mid(0, 2) keeps just the root and folder 2, so the IDs are 1, 2, the text "3" and 20.
        // SQLite sorts text after numbers, so MAX(ID) is "3", which as a number lies behind 20.
        QTest::newRow("an ID stored as text")
            << (sound + QList<Craft> {{QStringLiteral("3"), 2, 0, {}, QStringLiteral("文字"), {}}}).mid(0, 2)
                   + QList<Craft> {{QStringLiteral("3"), 2, 0, {}, QStringLiteral("文字"), {}}, {20, 2, 0, {}, QStringLiteral("大"), {}}}
            << true << QStringLiteral("lastid-behind");
    }
    CF_TEST_GUARD
    void findsEachKindOfDamage()
    CF_TRY {
        QFETCH(QList<Craft>, rows);
        QFETCH(bool, foreign);
        QFETCH(QString, kind);
        const QString path = next();
        craft(path, rows, foreign);
        const test::CliRun r = cli({QStringLiteral("check"), path});
        if (kind.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
            QCOMPARE(r.out, QString());
            return;
        }
        // Problems found give exit code 1 even though the check itself ran through.
        QCOMPARE(r.code, 1);
        // One problem a line; a text ID also puts MAX(ID) behind, so other lines may follow from it.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The tab belongs to the test: it ends the first cell, so a kind that merely begins with
        // the same letters does not match.
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(kind + QLatin1Char('\t')); }),
                 qPrintable(r.out));
        QVERIFY2(lines.size() <= 2, qPrintable(r.out));
    }
    CF_TEST_GUARD

    // Repaired in one go, after a backup beside the file: check then passes,
    // and every row is still there, the unreachable ones under "恢复的节点".
    void repairLeavesAFileThatPasses()
    CF_TRY {
        const QString path = next();
        // Three kinds at once: 3 names a parent that does not exist, 4 and 5 are each other's
        // parent with document 6 below them, and 7 and 8 are both statistics folders.
        craft(path, {Root,
                     {2, 1, 0, {}, QStringLiteral("文件夹"), {}},
                     {3, 9, 2, {}, QStringLiteral("失去父节点"), WordFile},
                     {4, 5, 0, {}, QStringLiteral("环甲"), {}},
                     {5, 4, 0, {}, QStringLiteral("环乙"), {}},
                     {6, 5, 2, {}, QStringLiteral("环下文档"), WordFile},
                     {7, 1, 0, QStringLiteral("-1"), QStringLiteral("统计一"), {}},
                     {8, 1, 0, QStringLiteral("-1"), QStringLiteral("统计二"), {}}});
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        const test::CliRun r = cli({QStringLiteral("check"), path, QStringLiteral("--repair")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // The cycle of 4 and 5 counts as one problem, beside the missing parent and the statistics
        // folders, so 3 lines.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // what was found
        const QStringList backups = QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*.备份")});
        QCOMPARE(backups.size(), 1);
        // The backup must still have the damage, which shows that it was taken before the repair.
        QCOMPARE(cli({QStringLiteral("check"), m_dir.filePath(backups.first())}).code, 1);

        const test::CliRun again = cli({QStringLiteral("check"), path});
        QVERIFY2(again.code == 0, qPrintable(again.out + again.err));
        const test::CliRun tree = cli({QStringLiteral("tree"), path});
        QCOMPARE(tree.code, 0);
        // Eight crafted rows and the new folder make 9 lines, so no row was dropped to get a clean
        // result.
        QCOMPARE(tree.out.count(QLatin1Char('\n')), 9);
        // The cells start with level, ID, parent and SID. The folder gets 9, the next free ID
        // after 8, and hangs under the root; row 3 is found below it.
        QVERIFY2(tree.out.contains(QStringLiteral("1\t9\t1\t0\t\t\t\t恢复的节点\n"
                                                  "2\t3\t9\t2\t\t\t\t失去父节点\n")), qPrintable(tree.out));
        // The ring is opened at one place: 4 moves under the new folder, while 5 stays under 4 and
        // document 6 under 5, at levels 2, 3 and 4.
        QVERIFY2(tree.out.contains(QStringLiteral("2\t4\t9\t0\t\t\t\t环甲\n3\t5\t4\t0\t\t\t\t环乙\n4\t6\t5\t2\t\t\t\t环下文档\n")),
                 qPrintable(tree.out));
        // The surplus statistics folder is kept where it was, under the root.
        QVERIFY(tree.out.contains(QStringLiteral("1\t8\t1\t0\t\t\t\t统计二\n")));
        QVERIFY(before.size() > 0);
    }
    CF_TEST_GUARD

    // A repair replaces the file: refused while a window of the running
    // program has that project open (asked over its single-instance socket),
    // whatever path names it; another project open, or none, does not stop it.
    void repairWaitsForTheWindow_data()
    CF_TRY {
        QTest::addColumn<QString>("open"); // what the window has open
        QTest::addColumn<bool>("refused");
        QTest::newRow("this project") << QStringLiteral("this") << true;
        QTest::newRow("this project by another path") << QStringLiteral("link") << true;
        QTest::newRow("another project") << QStringLiteral("other") << false;
        QTest::newRow("no project") << QString() << false;
    }
    CF_TEST_GUARD
    void repairWaitsForTheWindow()
    CF_TRY {
        QFETCH(QString, open);
        QFETCH(bool, refused);
        const QString path = next();
        // Node 2 has no parent, so a repair that is let through has something to change.
        craft(path, {Root, {2, 9, 0, {}, QStringLiteral("失去父节点"), {}}});
        const QByteArray before = fileBytes(path);
        QString shown;
        if (open == QLatin1String("this"))
            shown = path;
        else if (open == QLatin1String("link")) {
            // A symbolic link to the project: the paths differ as text, yet the file is the same
            // and the repair must be refused.
            shown = m_dir.filePath(QStringLiteral("link-%1.GZL").arg(m_count));
            QVERIFY(QFile::link(path, shown));
        } else if (open == QLatin1String("other")) {
            shown = next();
            craft(shown, {Root});
        }

        QTemporaryDir folder; // private: the socket is obeyed only there
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString socket = folder.filePath(QStringLiteral("instance.sock"));
        // The test process plays the part of the running program: it owns the socket and answers
        // the question which project is open.
        SingleInstance running(socket);
        QVERIFY(running.claim());
        // Compares files and not path strings, which is what makes the link count. The lambda
        // refers to shown, which must outlive it.
        running.setProjectQuery([&](const QString &asked) { return !shown.isEmpty() && instance::sameFile(shown, asked); });

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leads the child process to this test's socket and not to that of a program the user may
        // have running.
        env.insert(QStringLiteral("CHENGFENG_INSTANCE"), socket);
        p.setProcessEnvironment(env);
        // The question from the child is answered in this thread. Blocking in waitForFinished()
        // would leave the socket unserved, so an event loop runs until the child is done.
        QEventLoop loop;
        connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        // A program that cannot be started reports an error and never finishes, so this signal
        // must end the loop as well.
        connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"),
                {QStringLiteral("--home"), m_dir.path(), QStringLiteral("check"), path, QStringLiteral("--repair")});
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec(); // the running copy answers from here
        // If the time ran out first, the child is still running and the test stops here, before
        // its exit code is read.
        QCOMPARE(p.state(), QProcess::NotRunning);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (refused) {
            QCOMPARE(p.exitCode(), 1);
            QVERIFY2(err.contains(QStringLiteral("窗口中关闭")), qPrintable(err));
            QCOMPARE(fileBytes(path), before);
            // The refusal has to come before the backup is made, or a stray copy would lie beside
            // the project.
            QVERIFY(QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*.备份")}).isEmpty());
        } else {
            QVERIFY2(p.exitCode() == 0, qPrintable(err));
            QVERIFY(fileBytes(path) != before);
        }
    }
    CF_TEST_GUARD

    // The window also holds the file itself (a shared flock): a window whose
    // socket is not found, under another HOME and runtime folder, still stops
    // a repair; a reading check goes on.
    void repairWaitsForAHeldFile_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("repair") << true;
        QTest::newRow("check only") << false;
    }
    void repairWaitsForAHeldFile()
    CF_TRY {
        QFETCH(bool, repair);
        const QString path = next();
        craft(path, {Root, {2, 9, 0, {}, QStringLiteral("失去父节点"), {}}});
        const QByteArray before = fileBytes(path);
        QTemporaryDir elsewhere;
        QProcess holder;
        // A second process holds the project under a home folder of its own, so the program cannot
        // learn of it through the socket, only from the lock on the file.
        QVERIFY(test::holdAsAWindow(holder, path, elsewhere.path()));
        QStringList args = {QStringLiteral("check"), path};
        if (repair)
            args << QStringLiteral("--repair");
        const test::CliRun r = cli(args);
        // Stopped before the comparisons, since a failing one returns from the function at once.
        holder.kill();
        holder.waitForFinished(20000);
        // The code is 1 in both rows for different reasons: a refused repair, or damage found by a
        // check that was allowed to read. The text on standard error or output tells them apart.
        QCOMPARE(r.code, 1);
        if (repair)
            QVERIFY2(r.err.contains(QStringLiteral("窗口中关闭")), qPrintable(r.err));
        else
            QVERIFY2(r.out.contains(QStringLiteral("missing-parent")), qPrintable(r.out));
        QCOMPARE(fileBytes(path), before);
        QVERIFY(QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*.备份")}).isEmpty());
    }
    CF_TEST_GUARD

    // A file without the pointer map is said to be slow, and --repair converts
    // it: the same rows, values and schema, the same key, now with auto-vacuum.
    void repairConvertsAFileWithoutAutoVacuum()
    CF_TRY {
        const QString path = next();
        QByteArray large(300 * 1024, Qt::Uninitialized);
        // A fixed pattern, the same on each run: byte 1 is 7919 shifted right by 3, 989, of which
        // the low eight bits, 221, are kept. At this size the document is spread over many pages.
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 7919) >> 3);
        craft(path, {Root,
                     {2, 1, 0, {}, QStringLiteral("文件夹"), {}},
                     {3, 2, 2, QStringLiteral("T1"), QStringLiteral("记录"), WordFile + large},
                     {4, 2, 2, {}, QStringLiteral("小记录"), WordFile}});
        dropAutoVacuum(path);
        // Makes sure that the preparation took effect; otherwise the conversion would have nothing
        // to do and the test would prove nothing.
        QCOMPARE(autoVacuum(path), qint64(0));
        const QByteArray before = dump(path);

        const test::CliRun found = cli({QStringLiteral("check"), path});
        QCOMPARE(found.code, 1);
        // The whole output is compared, so this must be the one finding: the kind, an empty cell
        // and the message.
        QCOMPARE(found.out, QStringLiteral("no-auto-vacuum\t\t") + projectcheck::NoAutoVacuumMessage + QLatin1Char('\n'));

        const test::CliRun r = cli({QStringLiteral("check"), path, QStringLiteral("--repair")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(autoVacuum(path), qint64(1));
        // Content is compared and not bytes, because the conversion lays the pages out anew.
        QCOMPARE(dump(path), before);
        const test::CliRun again = cli({QStringLiteral("check"), path});
        QVERIFY2(again.code == 0, qPrintable(again.out + again.err));
        // The backup is the file as it was; nothing else is left beside it.
        const QStringList left = QDir(m_dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral("*"),
                                                              QStringLiteral(".cf-*")},
                                                             QDir::Files | QDir::Hidden);
        // The project and its backup. The listing includes hidden files and the .cf- pattern, so a
        // side file left over from the conversion would make it three.
        QCOMPARE(left.size(), 2);
        const QString backup = m_dir.filePath(left.filter(QStringLiteral("备份")).value(0));
        QCOMPARE(autoVacuum(backup), qint64(0));
        QCOMPARE(dump(backup), before);
    }
    CF_TEST_GUARD

    // A conversion that fails part-way (here a damaged page of a document)
    // leaves the file byte for byte as it was, and no side file.
    void failedConversionLeavesTheFile()
    CF_TRY {
        // A folder of its own, so that the listing at the end can ask for exactly one file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.GZL"));
        QByteArray large(400 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 104729) >> 5);
        craft(path, {Root, {2, 1, 2, {}, QStringLiteral("记录"), WordFile + large}});
        dropAutoVacuum(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The document makes up nearly the whole file, so the middle falls among its pages and
            // away from the start, which is needed to open the database.
            QVERIFY(f.seek(f.size() / 2));
            QVERIFY(f.write(QByteArray(64, '\x5a')) == 64);
        }
        // Taken after the damage was written and the file closed: this state, and not the sound
        // one, has to survive.
        const QByteArray before = fileBytes(path);
        ProjectFile project;
        project.open(path);
        // Called directly and not through the program, so that the thrown Error itself can be
        // tested. The project opened without complaint before, so it is the conversion that meets
        // the damage.
        QVERIFY_THROWS_EXCEPTION(Error, projectcheck::convertToAutoVacuum(project));
        project.close();
        QCOMPARE(fileBytes(path), before);
        // The exact listing rules out a half-written copy as well as any other remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("damaged.GZL")});
    }
    CF_TEST_GUARD

    void hasHelp()
    CF_TRY {
        const test::CliRun r = cli({QStringLiteral("check"), QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        // Help that was asked for goes to standard output with code 0, unlike a usage error.
        QVERIFY(r.out.startsWith(QStringLiteral("用法：chengfeng-cli check")));
    }
    CF_TEST_GUARD
};

// Runs with a QCoreApplication: the event loop, processes and sockets used here need no display.
QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_cli_check.moc"

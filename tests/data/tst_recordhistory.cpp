/*
 * Exercises the record history, the recycle bin, the tree journal and the project check against
 * small project files on disk, mostly through ProjectFile. Most tests make a fresh project whose
 * records hold "first", change it through stores, deletes or raw SQL, and then read versions, bin
 * entries or tree rows back to compare them. A store needs the hash of the content it replaces, so
 * the helpers and steps below pass that base along. StoreKind and Erasing act by scope: they
 * affect the stores or deletes made while the object lives. Retention is tested twice, as a pure
 * plan over invented entries and as a trim of real rows.
 */
#include "Fixtures.h"
#include "TestGuard.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/ProjectCheck.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/VersionRestore.h"
#include "data/RecycleBin.h"
#include "data/TreeJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace cf;

// Lets a Retention travel in a QVariant, which addColumn and QFETCH need for the "rule" column of
// the retention test.
Q_DECLARE_METATYPE(history::Retention)

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A short write throws as well as a failed open, and the explicit flush brings out errors that
    // closing in the destructor would swallow. Without this a test could go on to store the work
    // file's earlier content.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw Error(QStringLiteral("cannot write ") + path);
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened gives empty bytes, just as an empty file does, so compare the
    // result with content known not to be empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList tables(Connection &db)
{
    // The cursor already stands on the first row after exec, so the loop body reads before next()
    // moves on, and an empty result skips the body.
    QStringList names;
    Query q(db);
    for (q.exec(QStringLiteral("Select name From sqlite_master Where type='table' Order By name")); !q.eof(); q.next())
        names << q.textAt(0);
    return names;
}

QStringList liveIds(ProjectFile &pf)
{
    // The IDs keep the order in which readTree delivers the rows, and callers compare them as
    // ordered lists.
    QStringList ids;
    pf.readTree([&](const NodeRow &r) { ids << r.id; });
    return ids;
}

// One store over what the row holds now.
void store(ProjectFile &pf, qint64 id, const QString &file, const QByteArray &bytes)
{
    writeFile(file, bytes);
    // The base is hashed from the row just before the store, so this helper does not run into
    // StoreConflict even when another connection stored in between. Tests of the conflict itself
    // call storeDocument directly with a base of their own.
    pf.storeDocument(id, file, ProjectFile::contentHash(pf.documentBytes(id)));
}

// What check finds, but the fixture's contents, which are no word-processor files.
QStringList problems(ProjectFile &pf)
{
    // Kind and detail are joined into one string, so that a failed comparison with an empty list
    // shows what was found.
    QStringList kinds;
    for (const projectcheck::Problem &p : projectcheck::check(pf))
        if (p.kind != QLatin1String("not-a-document"))
            kinds << p.kind + QLatin1Char(' ') + p.detail;
    return kinds;
}

} // namespace

class TestRecordHistory : public QObject
{
    Q_OBJECT

private:
    // Holds the project and work files of all the tests and is removed with the test object, so
    // files from earlier tests stay on disk until the end.
    QTemporaryDir m_dir;
    // Numbers both the project and its work file. It must go up before a new project is made, or
    // the test would write over an earlier one.
    int m_counter = 0;

    QString freshProject()
    {
        // Raises the counter first, so later calls of work() carry the number of the newest
        // project.
        return test::makeSmallProject(m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_counter)), "first");
    }
    // Returns the same path until the next project is made. Successive stores in one test
    // therefore overwrite a single work file, and its content is only what was written last.
    QString work() { return m_dir.filePath(QStringLiteral("work%1.bin").arg(m_counter)); }

    // Deletes ids as the tree's delete does: in one transaction.
    static void deleteInTransaction(ProjectFile &pf, const QList<qint64> &ids)
    {
        // Rows deleted in one call come out as one bin entry, while two calls make two. Tests that
        // count entries depend on this grouping.
        WriteTransaction t(pf.connection());
        pf.deleteRows(ids);
        t.commit();
    }

private slots:
    void storesKeepEveryVersion()
    CF_TRY {
        // Three stores over "first" leave the versions "first", "second" and "third", oldest
        // first. "fourth" is the present content and is not among the versions until something
        // replaces it.
        ProjectFile pf;
        pf.open(freshProject());
        const QString file = work();
        store(pf, 3, file, "second");
        {
            // The kind belongs to the content being stored, not to the version made at that
            // moment. "third" is stored as Pour, and this shows once "fourth" has turned it into a
            // version. The block ends the scope, so the store of "fourth" is no longer a Pour.
            history::StoreKind kind(history::Kind::Pour);
            store(pf, 3, file, "third");
        }
        store(pf, 3, file, "fourth");
        const std::vector<history::Version> versions = history::versions(pf.connection(), 3);
        QCOMPARE(versions.size(), size_t(3));
        // Each version is the content a store replaced, with the store that made it.
        const QList<QByteArray> contents {"first", "second", "third"};
        // "first" came from the fixture and counts as New, "second" was a plain store and counts
        // as Edit.
        const QList<history::Kind> kinds {history::Kind::New, history::Kind::Edit, history::Kind::Pour};
        for (size_t i = 0; i < versions.size(); ++i) {
            QCOMPARE(history::versionBytes(pf.connection(), 3, versions[i].id), contents[int(i)]);
            QCOMPARE(versions[i].kind, kinds[int(i)]);
            QCOMPARE(versions[i].size, qint64(contents[int(i)].size()));
            QCOMPARE(versions[i].madeBy, history::userName());
            QVERIFY(versions[i].madeAt.isValid());
        }
        // The comparison of madeBy above would also hold if both names were empty, so the name
        // itself is checked here.
        QVERIFY(!history::userName().isEmpty());
        // Another record's history is its own.
        QVERIFY(history::versions(pf.connection(), 8).empty());
        QCOMPARE(history::versions(pf.connection(), 99).size(), size_t(0));

        // Restoring the first is a store of its own: the present content becomes a version too.
        history::restoreVersion(pf, 3, versions[0].id, file);
        // The record holds "first" again, while the old version of it stays in the list. Three
        // versions plus the replaced "fourth" make four.
        QCOMPARE(pf.documentBytes(3), QByteArray("first"));
        const std::vector<history::Version> after = history::versions(pf.connection(), 3);
        QCOMPARE(after.size(), size_t(4));
        QCOMPARE(history::versionBytes(pf.connection(), 3, after.back().id), QByteArray("fourth"));
        QCOMPARE(history::current(pf.connection(), 3).kind, history::Kind::Restore);
        // A version of another record is not this record's.
        QVERIFY_THROWS_EXCEPTION(Error, history::restoreVersion(pf, 8, versions[0].id, file));
        // The same mismatch of record and version is reported in two ways: restoreVersion throws,
        // writeVersion returns false.
        QVERIFY(!history::writeVersion(pf.connection(), 8, versions[0].id, file));
    }
    CF_TEST_GUARD

    // However a version is kept (packed or as it is), it reads back byte for byte.
    void versionsReadBackWhole_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray random(200 * 1024, Qt::Uninitialized);
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + (i >> 5) * 104729) & 0xff);
        QTest::newRow("short") << QByteArray("short");
        QTest::newRow("content that packs") << (QByteArray("text ") + QByteArray(200 * 1024, 'a'));
        QTest::newRow("bytes that do not pack") << random;
    }
    void versionsReadBackWhole()
    CF_TRY {
        QFETCH(QByteArray, content);
        ProjectFile pf;
        pf.open(freshProject());
        const QString file = work();
        store(pf, 3, file, content);
        store(pf, 3, file, "next");
        // The store of "next" is what turns the content into a version. Versions come oldest
        // first, so back() is the one just made.
        const qint64 v = history::versions(pf.connection(), 3).back().id;
        QCOMPARE(history::versionBytes(pf.connection(), 3, v), content);
        QCOMPARE(history::versions(pf.connection(), 3).back().size, qint64(content.size()));
        // The work file still holds "next" here, so finding the content in it afterwards proves
        // that writeVersion wrote it.
        QVERIFY(history::writeVersion(pf.connection(), 3, v, file));
        QCOMPARE(fileBytes(file), content);
        // The same version is now taken through a full restore, which must put the identical bytes
        // back into the record.
        history::restoreVersion(pf, 3, v, file);
        QCOMPARE(pf.documentBytes(3), content);
    }
    CF_TEST_GUARD

    // A version holds the bytes its store replaced, whatever this connection
    // loaded or stored before: another writer may have stored in between.
    // Steps: "load X" reads the record for a change (the window's open) and
    // expects X; "other X" stores X through a second connection; "look" takes
    // what the row holds as the base of the next store, without loading it;
    // "store X" stores X over the base.
    void aVersionIsTheContentItReplaced_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("stores in a row") << QStringList {"load first", "store a", "store b", "store c"}
                                         << QStringList {"first", "a", "b"};
        QTest::newRow("another writer stored after the load")
            << QStringList {"load first", "other x", "look", "store a"} << QStringList {"first", "x"};
        // Traced: "store a" replaces "first", the other connection's x replaces a, and "store b"
        // replaces x, which gives first, a, x. A version taken from what this connection last
        // stored would wrongly give a in place of x.
        QTest::newRow("another writer stored after our store")
            << QStringList {"load first", "store a", "other x", "look", "store b"} << QStringList {"first", "a", "x"};
        // There is no "look" here. The row holds the loaded bytes again, so the base from the load
        // still matches and "store a" is accepted. The history must nevertheless show x and the
        // second "first".
        QTest::newRow("another writer stored the loaded bytes back")
            << QStringList {"load first", "other x", "other first", "store a"} << QStringList {"first", "x", "first"};
        // Starts with a store and no load, which works because the base is taken from the row
        // before the steps begin.
        QTest::newRow("loaded again after another writer")
            << QStringList {"store a", "other x", "load x", "store b"} << QStringList {"first", "a", "x"};
    }
    void aVersionIsTheContentItReplaced()
    CF_TRY {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, versions);
        // Big enough to be kept packed.
        const auto content = [](const QString &tag) { return tag.toLatin1() + ':' + QByteArray(20 * 1024, 'x'); };
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_counter));
        test::makeSmallProject(path, content(QStringLiteral("first")));
        ProjectFile pf, other;
        pf.open(path);
        other.open(path);
        const QString file = work();
        // Gives the first step a valid base, for rows that store without loading.
        QByteArray base = ProjectFile::contentHash(pf.documentBytes(3));
        for (const QString &step : steps) {
            // "other x" splits into the action "other" and the tag "x"; "look" has no second word
            // and leaves the tag empty.
            const QString what = step.section(QLatin1Char(' '), 0, 0), tag = step.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("load")) {
                // Writes the record to the work file and sets base to match it, so the next store
                // counts as made over what was loaded.
                QVERIFY(pf.readDocument(3, file, &base));
                QCOMPARE(fileBytes(file), content(tag));
            } else if (what == QLatin1String("other")) {
                // Also overwrites the work file, which both connections share here. The "store"
                // step therefore writes its own content first. The base of pf stays as it was, as
                // it would for a window that knows nothing of the other writer.
                store(other, 3, file, content(tag));
            } else if (what == QLatin1String("look")) {
                base = ProjectFile::contentHash(pf.storedDocument(3).bytes);
            } else {
                writeFile(file, content(tag));
                // The returned hash is that of the content just stored. Keeping it as the base
                // lets "store a", "store b", "store c" follow one another without a look in
                // between.
                base = pf.storeDocument(3, file, base);
            }
        }
        QStringList kept;
        for (const history::Version &v : history::versions(pf.connection(), 3)) {
            const QByteArray bytes = history::versionBytes(pf.connection(), 3, v.id);
            QCOMPARE(v.size, qint64(bytes.size()));
            kept << QString::fromLatin1(bytes.left(bytes.indexOf(':')));
            // Comparing the tags alone would miss a version with the right start and a damaged
            // body, so the full bytes are compared too.
            QCOMPARE(bytes, content(kept.back()));
        }
        QCOMPARE(kept, versions);
        // Kept packed: a few pages where the record takes twenty.
        Query q(pf.connection());
        // A minimum of 1 means that every version is packed, and the maximum bounds the largest of
        // them, so one query covers all rows.
        q.exec(QStringLiteral("Select min(Packed), max(length(Content)) From CfRecordVersion"));
        QCOMPARE(q.intAt(0), qint64(1));
        QVERIFY(q.intAt(1) < 2048);
    }
    CF_TEST_GUARD

    void refusedStoreKeepsNoVersion()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        const QString file = work();
        writeFile(file, "edit");
        // The work file exists and is readable, so the refusal comes from the base hash alone. The
        // row is there but holds other content, which gives StoreConflict; a row that is not there
        // gives RowGone below.
        QVERIFY_THROWS_EXCEPTION(StoreConflict, pf.storeDocument(3, file, ProjectFile::contentHash("not what is there")));
        QVERIFY(history::versions(pf.connection(), 3).empty());
        QVERIFY_THROWS_EXCEPTION(RowGone, pf.storeDocument(42, file, ProjectFile::contentHash("x")));
        QVERIFY(history::versions(pf.connection(), 42).empty());
    }
    CF_TEST_GUARD

    void aLookNeverCreatesTheTables()
    CF_TRY {
        const QString path = freshProject();
        {
            // The fixture's inserts made the tables: start from a file without them.
            Connection db;
            // A bare Connection is used because these tables have to be dropped beneath
            // ProjectFile. The block ends it before the file's bytes are read.
            db.setPath(path);
            db.setPassword(Passwords::password(PasswordKind::Project));
            db.connect();
            for (const QString &t : {QStringLiteral("CfRecordVersion"), QStringLiteral("CfRecordOrigin"),
                                     QStringLiteral("CfBin"), QStringLiteral("CfBinRow")})
                db.execute(QStringLiteral("DROP TABLE %1").arg(t));
        }
        // Taken after the tables are dropped and before the project is opened. Comparing whole
        // files shows any write at all, not just a new table.
        const QByteArray before = fileBytes(path);
        ProjectFile pf;
        pf.open(path, ProjectFile::Access::Read);
        QVERIFY(history::versions(pf.connection(), 3).empty());
        QVERIFY(recycle::entries(pf.connection()).empty());
        // With no tables there is no highest number, and the answer is 0 rather than an error.
        QCOMPARE(history::highestNodeId(pf.connection()), qint64(0));
        QCOMPARE(problems(pf), QStringList());
        // Closed before the comparison, so that anything the connection might write on closing
        // counts too.
        pf.close();
        QCOMPARE(fileBytes(path), before);
        // The first store makes them, in its own transaction.
        pf.open(path);
        store(pf, 3, work(), "second");
        QVERIFY(tables(pf.connection()).contains(QStringLiteral("CfRecordVersion")));
        QCOMPARE(history::versions(pf.connection(), 3).size(), size_t(1));
    }
    CF_TEST_GUARD

    void deleteGoesToTheBinAndComesBack()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        store(pf, 3, work(), "second");
        // Folder 2 and its document 3 go together and make one entry, named after the folder, with
        // the name of its parent as the path.
        deleteInTransaction(pf, {2, 3});
        QCOMPARE(liveIds(pf), (QStringList {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("8")}));
        const std::vector<recycle::Entry> bin = recycle::entries(pf.connection());
        QCOMPARE(bin.size(), size_t(1));
        QCOMPARE(bin[0].name, QStringLiteral("基础"));
        QCOMPARE(bin[0].path, QStringLiteral("工程"));
        QCOMPARE(bin[0].nodes, qint64(2));
        QCOMPARE(bin[0].kind, QStringLiteral("delete"));
        // The document and its version.
        QCOMPARE(bin[0].size, qint64(QByteArray("second").size() + QByteArray("first").size()));
        // A deleted node's ID is not given out again while the bin holds it.
        QCOMPARE(pf.nextFreeId(0), qint64(9));
        // The highest live ID is now 7, yet 9 is still the next free one because the bin holds 8.
        // Giving out 8 would collide with the row when it is restored.
        deleteInTransaction(pf, {8});
        QCOMPARE(pf.nextFreeId(0), qint64(9));

        const recycle::Restored back = recycle::restore(pf.connection(), bin[0].id);
        QCOMPARE(back.ids, (QList<qint64> {2, 3}));
        QVERIFY(!back.atRoot);
        QCOMPARE(pf.documentBytes(3), QByteArray("second"));
        QCOMPARE(history::versions(pf.connection(), 3).size(), size_t(1));
        // Restoring used up the entry for 2 and 3; the one left is that of record 8.
        QCOMPARE(recycle::entries(pf.connection()).size(), size_t(1));
        QCOMPARE(problems(pf), QStringList());
    }
    CF_TEST_GUARD

    void restoreWhereThePlaceHasChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("atRoot");
        QTest::addColumn<bool>("renumbered");
        QTest::newRow("parent deleted for good") << "erase-parent" << true << false;
        QTest::newRow("parent in the bin itself") << "bin-parent" << true << false;
        QTest::newRow("ID taken meanwhile") << "take-id" << false << true;
    }
    void restoreWhereThePlaceHasChanged()
    CF_TRY {
        QFETCH(QString, change);
        QFETCH(bool, atRoot);
        QFETCH(bool, renumbered);
        ProjectFile pf;
        pf.open(freshProject());
        store(pf, 8, work(), "second");
        deleteInTransaction(pf, {8});
        const qint64 entry = recycle::entries(pf.connection()).front().id;
        if (change == QLatin1String("erase-parent")) {
            // While this object lives, a delete bypasses the bin, so the old parent is gone for
            // good and not merely waiting there.
            recycle::Erasing erase;
            deleteInTransaction(pf, {7});
        } else if (change == QLatin1String("bin-parent")) {
            deleteInTransaction(pf, {7});
        } else {
            // Another program (one without the bin) took the ID.
            Query q(pf.connection());
            q.exec(QStringLiteral("INSERT INTO ZLTable VALUES(8,9,0,2,'','','别人的',null,'')"));
        }
        const recycle::Restored back = recycle::restore(pf.connection(), entry);
        QCOMPARE(back.atRoot, atRoot);
        QCOMPARE(back.ids.size(), 1);
        const qint64 id = back.ids.front();
        // The record keeps its number 8 unless another row has taken it meanwhile; only then does
        // it get a new one.
        QCOMPARE(id != 8, renumbered);
        QCOMPARE(pf.documentBytes(id), QByteArray("second"));
        // The history follows the record to its new number.
        QCOMPARE(history::versions(pf.connection(), id).size(), size_t(1));
        // Stays empty if the restored row is not in the tree, and then fails the comparison below,
        // which expects 1 or 7.
        QString pid;
        pf.readTree([&](const NodeRow &r) {
            if (r.id == QString::number(id))
                pid = r.pid;
        });
        // With its parent 7 gone the record comes back under node 1. When only its number was
        // taken, the parent is still live and the record returns to it.
        QCOMPARE(pid, atRoot ? QStringLiteral("1") : QStringLiteral("7"));
        // In the remaining case the row inserted by hand stays in the project, so a clean check is
        // asked for only in the other two.
        if (!renumbered)
            QCOMPARE(problems(pf), QStringList());
    }
    CF_TEST_GUARD

    void secondStatisticsFolderComesBackPlain()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        NodeRow folder {QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("-1"), QString(),
                        QStringLiteral("分部(子分部)分项统计"), QString()};
        pf.insertNode(10, 5, folder);
        {
            // The kind in force also labels deletes: the bin entry says "statistics" where a plain
            // delete says "delete".
            history::StoreKind kind(history::Kind::Statistics);
            deleteInTransaction(pf, {10});
        }
        QCOMPARE(recycle::entries(pf.connection()).front().kind, QStringLiteral("statistics"));
        // An equal folder now stands in the tree while the first waits in the bin, so restoring
        // would make two of them. Folder 10 must come back as a plain folder, with its tid empty.
        pf.insertNode(11, 5, folder);
        recycle::restore(pf.connection(), recycle::entries(pf.connection()).front().id);
        // Starts with a value that differs from the expected empty string, so a row missing from
        // the tree fails the test instead of passing it.
        QString tid = QStringLiteral("unread");
        pf.readTree([&](const NodeRow &r) {
            if (r.id == QLatin1String("10"))
                tid = r.tid;
        });
        QCOMPARE(tid, QString());
        QCOMPARE(problems(pf), QStringList());
    }
    CF_TEST_GUARD

    void purgeErasesDocumentsAndHistory()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        // Documents large enough that their pages show in the file's size.
        const QByteArray big(600 * 1024, 'x');
        store(pf, 3, work(), big);
        store(pf, 3, work(), big + "y");
        deleteInTransaction(pf, {2, 3});
        deleteInTransaction(pf, {7, 8});
        Query q(pf.connection());
        const auto pages = [&] {
            q.exec(QStringLiteral("PRAGMA page_count"));
            return q.intAt(0);
        };
        const qint64 full = pages();
        const std::vector<recycle::Entry> bin = recycle::entries(pf.connection());
        QCOMPARE(bin.size(), size_t(2));
        // Entries come newest first, so back() is the earlier of the two deletes.
        recycle::purge(pf.connection(), bin.back().id); // the folder 基础
        QVERIFY(history::versions(pf.connection(), 3).empty());
        QCOMPARE(recycle::entries(pf.connection()).size(), size_t(1));
        // An entry that has been purged can be neither restored nor purged again; both throw.
        QVERIFY_THROWS_EXCEPTION(Error, recycle::restore(pf.connection(), bin.back().id));
        QVERIFY_THROWS_EXCEPTION(Error, recycle::purge(pf.connection(), bin.back().id));
        // The space is given back to the file system.
        QVERIFY2(pages() < full / 2, qPrintable(QStringLiteral("%1 of %2 pages").arg(pages()).arg(full)));
        // Returns the number of entries purged: only the one for 7 and 8 was left.
        QCOMPARE(recycle::purgeAll(pf.connection()), qint64(1));
        QVERIFY(recycle::entries(pf.connection()).empty());
        QCOMPARE(liveIds(pf), QStringList {QStringLiteral("1")});
        QCOMPARE(problems(pf), QStringList());

        // Erasing at once keeps nothing.
        ProjectFile other;
        // A new project raises the counter, so work() now names another file than the one used
        // above.
        other.open(freshProject());
        store(other, 8, work(), "second");
        {
            recycle::Erasing erase;
            deleteInTransaction(other, {7, 8});
        }
        QVERIFY(recycle::entries(other.connection()).empty());
        QVERIFY(history::versions(other.connection(), 8).empty());
    }
    CF_TEST_GUARD

    void retention_data()
    {
        QTest::addColumn<QList<qint64>>("nodes");   // per version
        QTest::addColumn<QList<qint64>>("ages");    // hours before now
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<history::Retention>("rule");
        QTest::addColumn<QList<qint64>>("gone");    // version IDs (1-based positions)
        // Versions older than 30 days are thinned to one a day, 0 sets no size budget, and 50 is
        // the count a record keeps against the budget.
        const history::Retention plain {30, 0, 50};
        QTest::newRow("all recent") << QList<qint64> {1, 1, 1} << QList<qint64> {1, 2, 3} << QList<qint64> {10, 10, 10}
                                    << plain << QList<qint64> {};
        // Day 40 holds three versions (hours 960..962 before now): the last of the day stays.
        QTest::newRow("one a day when old") << QList<qint64> {1, 1, 1, 1} << QList<qint64> {962, 961, 960, 24 * 45}
                                            << QList<qint64> {1, 1, 1, 1} << plain << QList<qint64> {1, 2};
        // Both versions fall on the same old day, but they belong to different records, so each is
        // the last of its day and stays.
        QTest::newRow("days counted per record") << QList<qint64> {1, 2} << QList<qint64> {961, 960} << QList<qint64> {1, 1}
                                                 << plain << QList<qint64> {};
        // Over the budget the oldest go, but a record keeps its newest minPerRecord.
        QTest::newRow("budget takes the oldest") << QList<qint64> {1, 1, 1, 2} << QList<qint64> {4, 3, 2, 1}
                                                 << QList<qint64> {100, 100, 100, 100}
                                                 << history::Retention {30, 250, 1} << QList<qint64> {1, 2};
        // The total of 400 is far over the budget of 10, but each record has just the two versions
        // its floor protects, so nothing goes.
        QTest::newRow("floor beats the budget") << QList<qint64> {1, 1, 2, 2} << QList<qint64> {4, 3, 2, 1}
                                                << QList<qint64> {100, 100, 100, 100}
                                                << history::Retention {30, 10, 2} << QList<qint64> {};
        // Two versions of 1 GiB each: a budget of 0 means no limit, not that everything must go.
        QTest::newRow("no budget no bound") << QList<qint64> {1, 1} << QList<qint64> {2, 1} << QList<qint64> {1 << 30, 1 << 30}
                                            << history::Retention {30, 0, 1} << QList<qint64> {};
    }
    void retention()
    {
        QFETCH(QList<qint64>, nodes);
        QFETCH(QList<qint64>, ages);
        QFETCH(QList<qint64>, sizes);
        QFETCH(history::Retention, rule);
        QFETCH(QList<qint64>, gone);
        // Noon, so that hours before it stay on one day.
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        std::vector<history::Entry> entries;
        // IDs are positions counted from 1, as the "gone" column expects. Ages of 962, 961 and 960
        // hours become 10:00, 11:00 and 12:00 on the day 40 days back.
        for (int i = 0; i < nodes.size(); ++i)
            entries.push_back({i + 1, nodes[i], sizes[i], now.addSecs(-3600 * ages[i]).toMSecsSinceEpoch()});
        QCOMPARE(history::plan(entries, now, rule), gone);
    }

    void trimDeletesWhatThePlanLetsGo()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        // Leaves the versions "first", "a", "b" and "c", with "d" as the present content.
        for (const char *content : {"a", "b", "c", "d"})
            store(pf, 3, work(), content);
        // The oldest two made 40 days ago on one day.
        pf.connection().execute(QStringLiteral("Update CfRecordVersion Set MadeAt = MadeAt - 40*86400000"
                                               " Where VersionID In (Select VersionID From CfRecordVersion Order By VersionID Limit 2)"));
        // Returns how many versions were deleted: here only "first", leaving a, b and c.
        QCOMPARE(history::trim(pf.connection(), history::Retention {}), qint64(1));
        const std::vector<history::Version> left = history::versions(pf.connection(), 3);
        QCOMPARE(left.size(), size_t(3));
        QCOMPARE(history::versionBytes(pf.connection(), 3, left.front().id), QByteArray("a"));
    }
    CF_TEST_GUARD

    void checkFindsAndRepairsDanglingRows()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        store(pf, 3, work(), "second");
        deleteInTransaction(pf, {8});
        // Rows that point at nothing, as a program that knows nothing of these tables leaves them.
        pf.connection().execute(QStringLiteral("Delete From ZLTable Where ID=3"));
        pf.connection().execute(QStringLiteral("Delete From CfBin"));
        pf.connection().execute(QStringLiteral("INSERT INTO CfBin(RootID, Kind, DeletedAt, DeletedBy, Size, Nodes)"
                                               " VALUES(2, 'delete', 0, 'x', 0, 1)"));
        QStringList kinds;
        for (const projectcheck::Problem &p : projectcheck::check(pf))
            if (p.kind != QLatin1String("not-a-document"))
                kinds << p.kind;
        // Sorted so that the test does not depend on the order in which check reports its
        // findings.
        kinds.sort();
        QCOMPARE(kinds, (QStringList {QStringLiteral("bin-empty-entry"), QStringLiteral("bin-orphan-rows"),
                                      QStringLiteral("history-orphan")}));
        const QStringList done = projectcheck::repair(pf);
        QVERIFY(!done.isEmpty());
        QCOMPARE(problems(pf), QStringList());
        QVERIFY(history::versions(pf.connection(), 3).empty());
    }
    CF_TEST_GUARD

    // Each edit is undone by one step, newest first, back to the file as it was.
    void undoTakesTreeEditsBack()
    CF_TRY {
        ProjectFile pf;
        pf.open(freshProject());
        // A row is described by ID, parent and name. Document contents are not part of it and are
        // checked separately at the end.
        const auto state = [&] {
            QStringList rows;
            pf.readTree([&](const NodeRow &r) { rows << r.id + QLatin1Char(':') + r.pid + QLatin1Char(':') + r.name; });
            return rows;
        };
        // Made before the first edit, since its depth is counted against the edits that follow.
        treejournal::Journal journal(pf.connection());
        QVERIFY(!journal.canUndo());
        QVERIFY_THROWS_EXCEPTION(Error, journal.undo());
        // states[0] is the untouched tree and states[k] the tree after edit k, so there is always
        // one state more than there are edits.
        QList<QStringList> states {state()};
        const QString file = work();
        writeFile(file, "imported");
        const QList<std::function<void()>> edits {
            [&] { pf.insertFolder(9, 5, QStringLiteral("1"), QStringLiteral("新目录")); },
            [&] { pf.rename(3, QStringLiteral("改名")); },
            [&] {
                WriteTransaction t(pf.connection());
                pf.moveRow(3, QStringLiteral("9"), 6);
                t.commit();
            },
            [&] { deleteInTransaction(pf, {7, 8}); },
            [&] {
                // An import, then a store into it: undone, the edit waits in the bin.
                WriteTransaction t(pf.connection());
                pf.insertDocument(10, 7, NodeRow {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {},
                                                   QStringLiteral("导入"), {}}, file);
                t.commit();
                // This edit contains both an import and a store, yet the depth check below expects
                // one step more, not two: storing content is not a tree edit.
                store(pf, 10, file, "edited");
            },
        };
        for (const auto &edit : edits) {
            edit();
            states << state();
            QCOMPARE(journal.depth(), size_t(states.size() - 1));
        }
        // A refused write is no step.
        QVERIFY_THROWS_EXCEPTION(Error, pf.moveRow(99, QStringLiteral("1"), 0));
        // The failed move must leave the depth at 5, or the first undo below would take back a
        // step that changed nothing.
        QCOMPARE(journal.depth(), size_t(edits.size()));
        // Undoing edit k must give states[k - 1]. For k = 5 the import goes and the tree after the
        // fourth edit returns; for k = 1 the new folder goes and states[0] is back.
        for (qsizetype k = edits.size(); k > 0; --k) {
            const treejournal::Journal::Undone undone = journal.undo();
            QCOMPARE(state(), states[k - 1]);
            // The rename (the second edit) names the node it gave back its name.
            QCOMPARE(undone.renamed, k == 2);
            if (k == 2)
                QCOMPARE(undone.show, qint64(3));
        }
        QVERIFY(!journal.canUndo());
        // Record 8 was deleted by the fourth edit, and undoing that must bring back its content as
        // well as its row.
        QCOMPARE(pf.documentBytes(8), QByteArray("first"));
        // The imported record held an edit: it is in the bin, not gone.
        const std::vector<recycle::Entry> bin = recycle::entries(pf.connection());
        // One entry also shows that undoing the delete of 7 and 8 used up the entry that delete
        // had made.
        QCOMPARE(bin.size(), size_t(1));
        QCOMPARE(bin[0].name, QStringLiteral("导入"));
        QCOMPARE(problems(pf), QStringList());
    }
    CF_TEST_GUARD

    // A store killed at any moment leaves either the new content with the old
    // one as its version, or the file as it was.
    void killedStoreIsWholeOrAbsent()
    CF_TRY {
        const QString path = freshProject();
        const QString file = work();
        // The number before the colon tells which store wrote the content, and the letter changes
        // with it: content(27) is "27:" followed by b's. A mix of two stores would therefore not
        // compare equal.
        const auto content = [](int i) {
            QByteArray b = QByteArray::number(i) + ':';
            b += QByteArray(100 * 1024, char('a' + i % 26));
            return b;
        };
        // The child sends one byte for each finished store, so the parent knows a lower bound of
        // what must be in the file.
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // The project is opened only after the fork, because an SQLite connection must not be
            // carried across one. The child leaves through _exit alone: returning would run the
            // remaining tests twice, and normal cleanup could remove the temporary directory the
            // parent still uses.
            try {
                ProjectFile pf;
                pf.open(path);
                for (int i = 1;; ++i) {
                    store(pf, 3, file, content(i));
                    const char done = 1;
                    if (::write(fds[1], &done, 1) != 1)
                        ::_exit(2);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(fds[1]);
        // Some stores through, then the kill lands wherever the child is.
        char c = 0;
        int stores = 0;
        // The parent has closed its own write end, so read returns 0 if the child dies early and
        // the loop ends instead of waiting forever.
        while (stores < 20 && ::read(fds[0], &c, 1) == 1)
            ++stores;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        // The child must have ended by the signal. Had a store thrown, it would have left with an
        // exit code and the test would fail here.
        QVERIFY(WIFSIGNALED(status));

        ProjectFile pf;
        // The first opening after the kill, where SQLite rolls back whatever transaction was left
        // unfinished.
        pf.open(path);
        QCOMPARE(problems(pf), QStringList());
        const QByteArray now = pf.documentBytes(3);
        const int last = now.left(now.indexOf(':')).toInt();
        // Not an equality: the child may have finished more stores after the last byte the parent
        // read.
        QVERIFY(last >= stores);
        QCOMPARE(now, content(last));
        const std::vector<history::Version> versions = history::versions(pf.connection(), 3);
        // Each store leaves one version. If the last was 23, there are 23 versions: "first" at
        // index 0 and content(1) to content(22) after it, with content(23) as the present content.
        QCOMPARE(int(versions.size()), last);
        QCOMPARE(history::versionBytes(pf.connection(), 3, versions.front().id), QByteArray("first"));
        for (int i = 1; i < last; ++i)
            QCOMPARE(history::versionBytes(pf.connection(), 3, versions[size_t(i)].id), content(i));
    }
    CF_TEST_GUARD
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRecordHistory)
#include "tst_recordhistory.moc"

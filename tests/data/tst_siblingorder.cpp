/*
 * Exercises the stored order of sibling nodes on small project files built in a temporary folder.
 * One test shows that reading the order, listing orphans and forgetting a node leave an unordered
 * file byte for byte the same. The other takes a single file through write, rollback, replacement
 * and cleanup. Writes run inside a WriteTransaction on the open project's connection, and count
 * only once that is committed.
 */
#include "Fixtures.h"
#include "TestGuard.h"

#include "data/Database.h"
#include "data/ProjectFile.h"
#include "data/SiblingOrder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

class TestSiblingOrder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static QByteArray fileHash(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    // A file never reordered has no table, and reading its order leaves the file as it was.
    void aLookWritesNothing()
    {
        const QString path = test::makeSmallProject(m_dir.filePath(QStringLiteral("look.GZL")));
        const QByteArray before = fileHash(path);
        {
            // The inner scope destroys the project before the second hash, so anything written
            // while closing would show up too.
            ProjectFile pf;
            pf.open(path);
            QVERIFY(siblingorder::read(pf.connection()).isEmpty());
            QVERIFY(siblingorder::orphans(pf.connection()).empty());
            // Node 3 has no stored order here; forgetting it must neither throw nor create the
            // table.
            siblingorder::forget(pf.connection(), {3});
        }
        QCOMPARE(fileHash(path), before);
    }

    // A written order reads back; rewriting a parent's order replaces it; a
    // rolled-back write leaves no trace; rows of deleted nodes are found.
    void writeReadForget()
    {
        const QString path = test::makeSmallProject(m_dir.filePath(QStringLiteral("order.GZL")));
        ProjectFile pf;
        pf.open(path);
        Connection &db = pf.connection();
        {
            WriteTransaction t(db);
            siblingorder::write(db, {7, 2});
            t.commit();
        }
        // Keys are node IDs and values are places in the written list: {7, 2} puts 7 at 0 and 2 at
        // 1.
        QHash<qint64, qint64> expected {{7, 0}, {2, 1}};
        QCOMPARE(siblingorder::read(db), expected);
        {
            WriteTransaction t(db);
            siblingorder::write(db, {2, 7});
            // no commit: the old order stays
        }
        QCOMPARE(siblingorder::read(db), expected);
        {
            WriteTransaction t(db);
            siblingorder::write(db, {2, 7});
            t.commit();
        }
        expected = {{2, 0}, {7, 1}};
        QCOMPARE(siblingorder::read(db), expected);

        // Plain SQL goes past siblingorder, so the order row of node 7 stays behind for orphans to
        // find.
        db.execute(QStringLiteral("DELETE FROM ZLTable WHERE ID = 7"));
        QCOMPARE(siblingorder::orphans(db), std::vector<qint64>{7});
        {
            WriteTransaction t(db);
            siblingorder::forget(db, siblingorder::orphans(db));
            t.commit();
        }
        expected = {{2, 0}};
        QCOMPARE(siblingorder::read(db), expected);
    }
};

QTEST_GUILESS_MAIN(TestSiblingOrder)
#include "tst_siblingorder.moc"

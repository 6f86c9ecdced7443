// Signers of a project: pictures sealed with their own password, nothing
// changed by a wrong one, nothing created by a look.
#include "../common/Fixtures.h"

#include "data/Signers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// A small PNG whose bytes are its own (noise), so a search finds only it.
QByteArray noisePng(int seed)
{
    // Only these eight signature bytes are real PNG; no decodable chunks follow. The length is
    // given explicitly.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The seed shifts the start and each step adds 62 modulo 251, so seed 1 gives 138, 200, 11 and
    // so on. Different seeds used here give different pictures.
    for (int i = 0; i < 400; ++i)
        png.append(char((seed * 7919 + i * 104729) % 251));
    return png;
}

// Sorted by name, so two lists are equal exactly when the same tables exist, whatever order they
// were created in.
QStringList tableNames(Connection &db)
{
    QStringList out;
    Query q(db);
    for (q.exec(QStringLiteral("Select name From sqlite_master Where type='table' Order By name")); !q.eof(); q.next())
        out << q.fieldText(QStringLiteral("name"));
    return out;
}

} // namespace

class TestSigners : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts the project files made, so that each init() works on a new name (p1.GZL, p2.GZL) in
    // the shared folder.
    int m_n = 0;
    QString m_path;
    ProjectFile m_project;

    // Makes a new store for each call, on whatever file init() opened last. What a test reads back
    // thus comes through the connection, not from a store object kept since the write.
    SignerStore store() { return SignerStore(m_project.connection()); }
    // The ID is 0 because the record is not stored yet; tests that need the real ID read it back
    // through signer().
    Signer supervisor() { return {0, QStringLiteral("王工"), {QStringLiteral("专业监理工程师")}, QStringLiteral("某监理公司")}; }

private slots:
    // Qt Test runs this before each test function and each data row, so every row starts with a
    // project without signers. The project member outlives a test, hence the close before the next
    // file is opened.
    void init()
    {
        m_project.close();
        m_path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        test::makeProjectFile(m_path, test::standardInfo());
        m_project.open(m_path);
    }

    void lookCreatesNothing()
    {
        // Taken before the first store call, so a table made by any of the lookups, even by the
        // one that throws, shows in the last comparison.
        const QStringList before = tableNames(m_project.connection());
        QVERIFY(store().signers().empty());
        QVERIFY(store().signatures().empty());
        QVERIFY(!store().signer(QStringLiteral("王工")));
        QVERIFY(!store().signatureAt(1, QStringLiteral("专业监理工程师")));
        QVERIFY_THROWS_EXCEPTION(Error, store().unlockPicture(QStringLiteral("王工"), "secret1"));
        QCOMPARE(tableNames(m_project.connection()), before);
    }

    // Near misses of "secret1": they fail only if the password is compared in full, with its case
    // and its length.
    void sealedWithOwnPassword_data()
    {
        QTest::addColumn<QByteArray>("tried");
        QTest::newRow("another word") << QByteArray("secret2");
        QTest::newRow("other case") << QByteArray("Secret1");
        QTest::newRow("a prefix") << QByteArray("secret");
        // The trailing blank counts: trimming the password would let this one open the picture.
        QTest::newRow("longer") << QByteArray("secret1 ");
        QTest::newRow("empty") << QByteArray();
    }
    void sealedWithOwnPassword()
    {
        QFETCH(QByteArray, tried);
        const QByteArray png = noisePng(1);
        store().add(supervisor(), png, "secret1");
        // The same picture and password for a second signer seal to other bytes.
        Signer other = supervisor();
        other.name = QStringLiteral("李工");
        store().add(other, png, "secret1");

        QCOMPARE(store().unlockPicture(QStringLiteral("王工"), "secret1").bytes(), png);
        QVERIFY_THROWS_EXCEPTION(WrongPassword, store().unlockPicture(QStringLiteral("王工"), tried));

        Query q(m_project.connection());
        // Reads the stored rows directly, past SignerStore, to see what really lies in the file.
        q.exec(QStringLiteral("Select Name, Salt, Nonce, Picture, Rounds From SignerTable Order By ID"));
        QList<QByteArray> pictures, salts;
        for (; !q.eof(); q.next()) {
            const QByteArray sealed = q.fieldBlob(QStringLiteral("Picture"));
            // Skips the eight signature bytes that all PNG files share and looks for 64 bytes of
            // noise, which would appear only if the picture were stored in the clear.
            QVERIFY(!sealed.contains(png.mid(8, 64)));
            // The round count is kept with each signer, and a new one must not get fewer than the
            // current constant.
            QVERIFY(q.fieldInt(QStringLiteral("Rounds")) >= sealing::Rounds);
            pictures << sealed;
            salts << q.fieldBlob(QStringLiteral("Salt"));
        }
        QCOMPARE(pictures.size(), 2);
        // Equal pictures or salts would let a reader of the file see that two signers share a
        // picture and a password.
        QVERIFY(pictures[0] != pictures[1]);
        QVERIFY(salts[0] != salts[1]);
    }

    void tamperedBytesRefused()
    {
        store().add(supervisor(), noisePng(2), "secret1");
        // substr counts from 1: bytes 1 to 20 and those from 22 on are kept, and byte 21 becomes
        // zero.
        m_project.connection().execute(QStringLiteral(
            "Update SignerTable Set Picture = substr(Picture, 1, 20) || X'00' || substr(Picture, 22)"));
        // The password is the right one, so damage is reported with the same exception as a wrong
        // password.
        QVERIFY_THROWS_EXCEPTION(WrongPassword, store().unlockPicture(QStringLiteral("王工"), "secret1"));
    }

    // Each row breaks one rule and is otherwise valid, so a refusal can be traced to that rule.
    void refusedAdditions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QByteArray>("png");
        QTest::addColumn<QByteArray>("password");
        const QStringList role {QStringLiteral("专业工长")};
        QTest::newRow("no name") << QStringLiteral("  ") << role << noisePng(3) << QByteArray("secret1");
        QTest::newRow("no role") << QStringLiteral("赵工") << QStringList() << noisePng(3) << QByteArray("secret1");
        QTest::newRow("role with a blank") << QStringLiteral("赵工") << QStringList {QStringLiteral("专业 工长")}
                                           << noisePng(3) << QByteArray("secret1");
        QTest::newRow("role too long") << QStringLiteral("赵工") << QStringList {QString(32, QChar(0x5de5))}
                                       << noisePng(3) << QByteArray("secret1");
        // Five characters are refused while the seven of "secret1" pass; the exact limit between
        // them is not pinned down here.
        QTest::newRow("short password") << QStringLiteral("赵工") << role << noisePng(3) << QByteArray("12345");
        QTest::newRow("not a PNG") << QStringLiteral("赵工") << role << QByteArray("GIF89a....") << QByteArray("secret1");
        // Relies on the test body, which stores a signer of this name before trying the row.
        QTest::newRow("name taken") << QStringLiteral("王工") << role << noisePng(3) << QByteArray("secret1");
    }
    void refusedAdditions()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, roles);
        QFETCH(QByteArray, png);
        QFETCH(QByteArray, password);
        store().add(supervisor(), noisePng(4), "secret1");
        QVERIFY_THROWS_EXCEPTION(Error, store().add({0, name, roles, QString()}, png, password));
        QCOMPARE(int(store().signers().size()), 1);
        // The "name taken" row brings another role, so an addition that overwrote the existing
        // signer would be caught here, though the count stayed 1.
        QCOMPARE(store().signers().front().roles, supervisor().roles);
    }

    void changeNeedsPassword()
    {
        const QByteArray png = noisePng(5), other = noisePng(6);
        store().add(supervisor(), png, "secret1");
        // The fields of a Change are optional, and the ones left unset keep what is stored. Here
        // roles, picture and password all change at once.
        SignerStore::Change c;
        c.roles = QStringList {QStringLiteral("总监理工程师")};
        c.png = other;
        c.newPassword = QByteArray("secret9");
        QVERIFY_THROWS_EXCEPTION(WrongPassword, store().change(QStringLiteral("王工"), "wrong99", c));
        // A refused change must be refused whole: neither the roles nor the picture may have been
        // written before the password was found wrong.
        QCOMPARE(store().signer(QStringLiteral("王工"))->roles, supervisor().roles);
        QCOMPARE(store().unlockPicture(QStringLiteral("王工"), "secret1").bytes(), png);

        store().change(QStringLiteral("王工"), "secret1", c);
        QCOMPARE(store().signer(QStringLiteral("王工"))->roles, *c.roles);
        QCOMPARE(store().unlockPicture(QStringLiteral("王工"), "secret9").bytes(), other);
        // The old password must stop working, not merely be joined by the new one.
        QVERIFY_THROWS_EXCEPTION(WrongPassword, store().unlockPicture(QStringLiteral("王工"), "secret1"));

        // A new password alone keeps the picture.
        SignerStore::Change p;
        p.newPassword = QByteArray("secret3");
        store().change(QStringLiteral("王工"), "secret9", p);
        QCOMPARE(store().unlockPicture(QStringLiteral("王工"), "secret3").bytes(), other);
    }

    // A deleted record takes its signatures with it: an ID used again starts
    // unsigned, and the signer can be removed.
    void deletedRecordsForgetTheirSignatures()
    {
        const QStringList before = tableNames(m_project.connection());
        // No signer has been added yet, so clearing signatures has to cope with that and must not
        // create tables on the way.
        m_project.deleteRows({7});
        QCOMPARE(tableNames(m_project.connection()), before);

        store().add(supervisor(), noisePng(8), "secret1");
        const qint64 id = store().signer(QStringLiteral("王工"))->id;
        {
            WriteTransaction t(m_project.connection());
            // Node 7 was already passed to deleteRows above; a signature under its ID must still
            // be cleared by the next deletion.
            for (const qint64 node : {5, 6, 7})
                store().addSignature({node, QStringLiteral("专业监理工程师"), id, QStringLiteral("王工"), QString()});
            t.commit();
        }
        {
            // Both ways of deleting are covered: several rows inside the caller's transaction
            // here, and a single row without an outer one below.
            WriteTransaction t(m_project.connection());
            m_project.deleteRows({5, 7});
            t.commit();
        }
        m_project.deleteRow(6);
        QVERIFY(store().signatures().empty());
        // Passes only because no signature refers to the signer any more; one left behind would
        // make remove throw.
        store().remove(QStringLiteral("王工"), "secret1");
    }

    void removeNeedsPasswordAndNoSignatures()
    {
        store().add(supervisor(), noisePng(7), "secret1");
        const qint64 id = store().signer(QStringLiteral("王工"))->id;
        QVERIFY_THROWS_EXCEPTION(WrongPassword, store().remove(QStringLiteral("王工"), "secret2"));
        {
            WriteTransaction t(m_project.connection());
            store().addSignature({5, QStringLiteral("专业监理工程师"), id, QStringLiteral("王工"), QString()});
            t.commit();
        }
        // The password is right this time, so it is the signature on node 5 that blocks the
        // removal.
        QVERIFY_THROWS_EXCEPTION(Error, store().remove(QStringLiteral("王工"), "secret1"));
        QVERIFY(store().signer(QStringLiteral("王工")));
        QCOMPARE(store().signatureAt(5, QStringLiteral("专业监理工程师"))->signerName, QStringLiteral("王工"));
        {
            WriteTransaction t(m_project.connection());
            // A signature is found by its node and role together; once it is gone the same remove
            // call succeeds.
            store().removeSignature(5, QStringLiteral("专业监理工程师"));
            t.commit();
        }
        store().remove(QStringLiteral("王工"), "secret1");
        QVERIFY(!store().signer(QStringLiteral("王工")));
    }
};

QTEST_GUILESS_MAIN(TestSigners)
#include "tst_signers.moc"

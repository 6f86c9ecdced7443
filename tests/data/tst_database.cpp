/*
 * Runs the encrypted SQLite layer against real files in a temporary folder: creating and opening,
 * cipher settings, named parameters, value and blob round trips, error messages, transactions and
 * the decoding of keys. initTestCase makes one database with a table T, and many cases reach it
 * through the connect helper. T keeps its rows from one case to the next, so a case that depends
 * on its contents deletes them first. The engine defaults and the project key are process-wide; a
 * case that changes one puts it back before it ends.
 */
#include "Fixtures.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/ProjectCheck.h"
#include "data/ProjectCopy.h"
#include "data/ProjectFile.h"
#include "data/Unscrambler.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {
// The settings the engine uses for a file it is given no others for: the
// process-wide defaults of SQLCipher 3 (SQLCipher 4's defaults are other
// values again).
void setEngineDefaults(int pageSize, int kdfIterations)
{
    Connection db;
    sqlite3 *handle = nullptr;
    sqlite3_open(":memory:", &handle);
    const QByteArray sql = "PRAGMA cipher_default_page_size = " + QByteArray::number(pageSize)
        + "; PRAGMA cipher_default_kdf_iter = " + QByteArray::number(kdfIterations) + ";";
    sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// Runs SQL in the sqlcipher shell on path; its output.
QString shell(const QString &path, const QByteArray &key, const QByteArray &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
    // The text returned here matches no expected output, so without the tool a comparison fails
    // and prints this reason.
    if (!p.waitForStarted())
        return QStringLiteral("no sqlcipher shell");
    // The settings of the program's files, as another tool would state them.
    p.write("PRAGMA key = '" + QByteArray(key).replace('\'', "''") + "';\n"
            "PRAGMA cipher_page_size = 1024;\nPRAGMA kdf_iter = 64000;\n"
            "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;\nPRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;\n"
            + sql + "\n");
    // End of input makes the shell finish the script and exit. Without it the wait below would run
    // into its timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    // Error output is joined to normal output, so a failed statement shows up in the compared
    // text. Trimming drops the final newline, and a script that prints nothing gives an empty
    // string.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}
} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // Deletes the folder and the files of the cases when the test object goes.
    QTemporaryDir m_dir;
    QString m_path;
    // Key of the shared database and of several files that cases make for themselves.
    const QByteArray m_key = QByteArrayLiteral("k3y-for-tests");

    // Path and key have to be set before connect. A wrong key is not noticed here but at the first
    // statement, see wrongKeyFailsAtFirstStatement. The name hides QObject::connect inside this
    // class.
    void connect(Connection &db, const QByteArray &key)
    {
        db.setPath(m_path);
        db.setPassword(key);
        db.connect();
    }

private slots:
    // Qt Test runs this once before the cases. The cases insert by position, so the column order
    // ID, S, N, B matters to them. INTEGER PRIMARY KEY makes ID unique, which the constraint check
    // in statementErrorsCarryTheMessage needs.
    void initTestCase()
    {
        m_path = m_dir.filePath(QStringLiteral("t.db"));
        Connection::createEmpty(m_path, m_key);
        Connection db;
        connect(db, m_key);
        db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, S TEXT, N INTEGER, B BLOB)"));
    }

    // SQLite's plain open call would create a missing file. The case therefore checks both the
    // exception and that nothing appeared on disk.
    void connectNeverCreates()
    {
        Connection db;
        db.setPath(m_dir.filePath(QStringLiteral("missing.db")));
        db.setPassword(m_key);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.connect());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.db"))));
    }

    // The builders' new file: made encrypted and connected; never over a file there.
    void createEncryptedConnects()
    {
        const QString path = m_dir.filePath(QStringLiteral("made.db"));
        Connection db;
        db.createEncrypted(path, m_key);
        QVERIFY(db.isConnected());
        QCOMPARE(db.path(), path);
        db.execute(QStringLiteral("CREATE TABLE T (X)"));
        // Closed before the raw bytes are read, so that the check and the reopening below work on
        // what reached the disk.
        db.disconnect();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A plain SQLite file starts with this text. In an encrypted one the first 16 bytes hold
        // something else, so finding the text would mean the key was not applied.
        QVERIFY(!f.read(16).startsWith("SQLite format 3"));
        f.close();
        Connection again;
        again.setPath(path);
        again.setPassword(m_key);
        again.connect();
        // Connecting alone proves nothing about the key. Counting the rows of T makes the engine
        // decrypt the file.
        Query q(again);
        q.exec(QStringLiteral("Select count(*) From T"));
        QCOMPARE(q.intAt(0), 0);

        // The whole file as it stands before the refused call, to be compared byte for byte
        // afterwards. If it cannot be read this is empty, and the comparison fails.
        const QByteArray before = [&] { QFile g(path); return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray(); }();
        Connection other;
        // A path that is already taken must give an error, leave the connection closed and leave
        // the file untouched, even when another key is given.
        QVERIFY_THROWS_EXCEPTION(Error, other.createEncrypted(path, "another key"));
        QVERIFY(!other.isConnected());
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), before);
    }

    void wrongKeyFailsAtFirstStatement_data()
    {
        // Empty content means the shared database is used; other content is written to junk.db
        // first.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("wrong password") << QByteArray() << QByteArrayLiteral("not-the-key");
        // The key is the right one for the shared database, so here the contents are to blame. 35
        // characters times 200 give 7000 bytes, more than one page of 1024.
        QTest::newRow("not a database") << QByteArray("plain text, not a database at all. ").repeated(200)
                                        << QByteArrayLiteral("k3y-for-tests");
    }
    void wrongKeyFailsAtFirstStatement()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, key);
        QString path = m_path;
        if (!content.isEmpty()) {
            path = m_dir.filePath(QStringLiteral("junk.db"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
        Connection db;
        db.setPath(path);
        db.setPassword(key);
        db.connect(); // applying the key never fails by itself
        Query q(db);
        try {
            // sqlite_master begins on the first page, so this count forces the engine to read and
            // decrypt it.
            q.exec(QStringLiteral("Select Count(*) as c from sqlite_master"));
            QFAIL("the first statement should fail");
        } catch (const DatabaseError &e) {
            // 26 is SQLite's code for "not a database". The engine reports a wrong key and a
            // foreign file alike, which is why the message has to mention the password as one
            // possibility.
            QCOMPARE(e.code(), 26);
            QVERIFY2(e.message().contains(QStringLiteral("或者密码不对")), qPrintable(e.message()));
        }
    }

    // The file format is the program's, not the engine's: with other defaults
    // in force a file made with the program's settings by another tool opens,
    // and a file the program makes opens in that tool.
    void cipherSettingsArePinned()
    {
        // Both values differ from the 1024 and 64000 that the shell helper states. A connection
        // that relied on the defaults could not read the shell's file.
        setEngineDefaults(4096, 256000);
        // Runs on an early return from a failed comparison too. Otherwise later cases would work
        // under the changed defaults.
        const auto restore = qScopeGuard([] { setEngineDefaults(1024, 64000); });
        const QString made = m_dir.filePath(QStringLiteral("shell.db"));
        // Empty output means the script ran without an error message.
        QCOMPARE(shell(made, m_key, "CREATE TABLE T (S TEXT); INSERT INTO T VALUES ('由外部工具写入');"), QString());
        {
            Connection db;
            db.setPath(made);
            db.setPassword(m_key);
            db.connect();
            Query q(db);
            q.exec(QStringLiteral("Select S From T"));
            QCOMPARE(q.textAt(0), QStringLiteral("由外部工具写入"));
        }
        const QString ours = m_dir.filePath(QStringLiteral("ours.db"));
        Connection::createEmpty(ours, m_key);
        {
            Connection db;
            db.setPath(ours);
            db.setPassword(m_key);
            db.connect();
            db.execute(QStringLiteral("CREATE TABLE T (S TEXT); INSERT INTO T VALUES ('程序写入')"));
        }
        // The opposite direction: the shell states its settings itself, so it can read this file
        // only if the program wrote it with the same ones.
        QCOMPARE(shell(ours, m_key, "SELECT S FROM T;"), QStringLiteral("程序写入"));
        QCOMPARE(QFileInfo(ours).size() % 1024, 0);

        // The copies the program makes of a project: Save As, and the
        // conversion to auto-vacuum (an attached file, which takes the engine's
        // defaults unless told).
        const QByteArray projectKey = Passwords::password(PasswordKind::Project);
        const QString project = m_dir.filePath(QStringLiteral("p.GZL"));
        test::makeProjectFile(project, test::standardInfo(), QStringLiteral("A.GMB"));
        {
            ProjectFile pf;
            pf.open(project);
            // Adds the root row, named after the file. For p.GZL the name is "p", which the shell
            // looks for below.
            pf.insertRoot(project);
            // SQLite changes auto_vacuum on an existing file only when a VACUUM follows. Switching
            // it off first gives convertToAutoVacuum something to change.
            pf.connection().execute(QStringLiteral("PRAGMA auto_vacuum = NONE; VACUUM;"));
            const QString saved = m_dir.filePath(QStringLiteral("saved.GZL"));
            projectcopy::backup(pf.connection(), saved, projectKey);
            QCOMPARE(shell(saved, projectKey, "SELECT Name FROM ZLTable;"), QStringLiteral("p"));
            projectcheck::convertToAutoVacuum(pf);
        }
        // The first line is the auto_vacuum mode, 1 for full, the second the root's name. So the
        // conversion took effect, the row survived and the file still opens with the pinned
        // settings.
        QCOMPARE(shell(project, projectKey, "PRAGMA auto_vacuum; SELECT Name FROM ZLTable;"), QStringLiteral("1\np"));
    }

    void parameterNamesFollowTheText()
    {
        Connection db;
        connect(db, m_key);
        Query q(db);
        q.setSql(QStringLiteral("INSERT INTO T VALUES(:i, ':notparam', :a, :I) -- :comment"));
        QCOMPARE(q.parameterNames(), QStringList({QStringLiteral("i"), QStringLiteral("a")}));
        // New text replaces the old list, so "i" is unknown from here on and setting it throws
        // instead of being dropped silently.
        q.setSql(QStringLiteral("Select * from T where S=:x"));
        QCOMPARE(q.parameterNames(), QStringList({QStringLiteral("x")}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.setText(QStringLiteral("i"), QStringLiteral("gone")));
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QByteArray>("blob");
        // The quotes and the :x would upset a statement if the value were pasted into its text.
        // The blob has a zero byte, so its length is given; without it the array would stop before
        // that byte.
        QTest::newRow("chinese") << QStringLiteral("澄枫资料 ' \" :x") << qint64(-1) << QByteArray("\x00\x01\xff", 3);
        // 300000 bytes do not fit one page, so the blob spreads over many.
        QTest::newRow("large") << QString(5000, QLatin1Char('x')) << qint64(1) << QByteArray(300000, '\x7f');
        QTest::newRow("empty") << QString() << qint64(0) << QByteArray();
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QFETCH(QByteArray, blob);
        Connection db;
        connect(db, m_key);
        Query q(db);
        q.exec(QStringLiteral("Delete from T"));
        q.setSql(QStringLiteral("INSERT INTO T VALUES(:i,:s,:n,:b)"));
        // Parameter names are accepted with the colon and, as in the next lines, without it.
        q.setInt(QStringLiteral(":i"), 1);
        q.setText(QStringLiteral("s"), text);
        q.setInt(QStringLiteral("n"), number);
        const QString file = m_dir.filePath(QStringLiteral("blob.bin"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(blob);
        f.close();
        q.setBlobFromFile(QStringLiteral("b"), file);
        // open also runs statements that return no rows; after an INSERT it stands at the end at
        // once.
        q.open();
        QVERIFY(q.eof());

        q.setSql(QStringLiteral("Select * from T where ID=:i"));
        q.setInt(QStringLiteral("i"), 1);
        q.open();
        QVERIFY(!q.eof());
        // Field names ignore case: the column is S and is asked for as "s". The number below is
        // read as "N" and as "n", once as an integer and once as its decimal text.
        QCOMPARE(q.fieldText(QStringLiteral("s")), text);
        QCOMPARE(q.fieldInt(QStringLiteral("N")), number);
        QCOMPARE(q.fieldText(QStringLiteral("n")), QString::number(number));
        QCOMPARE(q.fieldBlob(QStringLiteral("B")), blob);
        const QString out = m_dir.filePath(QStringLiteral("out.bin"));
        q.fieldBlobToFile(QStringLiteral("B"), out);
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QCOMPARE(o.readAll(), blob);
        // One row matches ID=1, so a single step reaches the end.
        q.next();
        QVERIFY(q.eof());
    }

    // A disk that fills up: a blob small enough to wait in the file's buffer
    // fails only when it is flushed, and that must not pass unnoticed.
    void blobToAFullDiskFails_data()
    {
        QTest::addColumn<QByteArray>("blob");
        // 16 bytes stay in the buffer until the flush, while the 300000 of the next row overflow
        // it and hit the full device during the write.
        QTest::newRow("buffered") << QByteArray("a short document");
        QTest::newRow("large") << QByteArray(300000, '\x7f');
    }
    void blobToAFullDiskFails()
    {
        QFETCH(QByteArray, blob);
        // On Linux this device opens normally and fails writes with "no space left", so the error
        // has to come from writing or flushing, not from opening.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        Connection db;
        connect(db, m_key);
        Query q(db);
        q.exec(QStringLiteral("Delete from T"));
        q.setSql(QStringLiteral("INSERT INTO T VALUES(1, null, null, :b)"));
        const QString file = m_dir.filePath(QStringLiteral("full.bin"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(blob);
        f.close();
        q.setBlobFromFile(QStringLiteral("b"), file);
        q.open();
        q.exec(QStringLiteral("Select * from T"));
        QVERIFY_THROWS_EXCEPTION(Error, q.fieldBlobToFile(QStringLiteral("B"), QStringLiteral("/dev/full")));
    }

    // A null reads as an empty or zero value without an error; isNull tells it from a stored one.
    // A column that does not exist throws, so a misspelt name is not taken for a null.
    void nullsReadAsEmptyAndZero()
    {
        Connection db;
        connect(db, m_key);
        Query q(db);
        q.exec(QStringLiteral("Delete from T"));
        q.exec(QStringLiteral("INSERT INTO T VALUES(5, null, null, null)"));
        q.exec(QStringLiteral("Select * from T"));
        QVERIFY(q.isNull(QStringLiteral("S")));
        QCOMPARE(q.fieldText(QStringLiteral("S")), QString());
        QCOMPARE(q.fieldInt(QStringLiteral("N")), qint64(0));
        QCOMPARE(q.fieldBlob(QStringLiteral("B")), QByteArray());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.fieldText(QStringLiteral("NoSuchField")));
    }

    void statementErrorsCarryTheMessage()
    {
        Connection db;
        connect(db, m_key);
        Query q(db);
        try {
            q.exec(QStringLiteral("Select * from NoSuchTable"));
            QFAIL("expected an error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("NoSuchTable")), qPrintable(e.message()));
        }
        try {
            q.exec(QStringLiteral("INSERT INTO T VALUES(1,'a',1,null)"));
            // Repeats ID 1. Should the table already hold that row, the insert above fails in the
            // same way and the case still passes.
            q.exec(QStringLiteral("INSERT INTO T VALUES(1,'b',2,null)"));
            QFAIL("expected a constraint error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)
                         || e.message().contains(QLatin1String("constraint")), qPrintable(e.message()));
        }
    }

    // A connection that never opened (a refused file) says so in Chinese, naming the file.
    void commandsWithoutAConnectionSaySo()
    {
        // connect is not called, so the path is mere text for the message and need not exist.
        Connection db;
        db.setPath(QStringLiteral("/p/工程.GZL"));
        db.setKind(FileKind::Project);
        Query q(db);
        // Gives the message of the error thrown by f, or an empty string if f throws nothing,
        // which then fails the checks on the message.
        const auto said = [](const std::function<void()> &f) -> QString {
            try {
                f();
            } catch (const DatabaseError &e) {
                return e.message();
            }
            return QString();
        };
        // Three ways to reach the engine, each needing its own check for an open handle.
        for (const QString &message : {said([&] { q.exec(QStringLiteral("Select 1")); }),
                                       said([&] { db.execute(QStringLiteral("Select 1")); }),
                                       said([&] { db.pinCipher(QStringLiteral("main")); })}) {
            QVERIFY2(message.contains(QStringLiteral("没有打开")) && message.contains(QStringLiteral("/p/工程.GZL")),
                     qPrintable(message));
            // The engine layer's English wording must not leak into a message meant for the user.
            QVERIFY2(!message.contains(QLatin1String("connected")), qPrintable(message));
        }
    }

    // After the rollback the count is taken on the same connection, which would still see the row
    // if it were there.
    void transactionCommitAndRollback()
    {
        Connection db;
        connect(db, m_key);
        Query q(db);
        q.exec(QStringLiteral("Delete from T"));
        db.beginTransaction();
        q.exec(QStringLiteral("INSERT INTO T VALUES(1,'a',1,null)"));
        db.rollback();
        q.exec(QStringLiteral("Select Count(*) as c from T"));
        QCOMPARE(q.fieldInt(QStringLiteral("c")), qint64(0));
        db.beginTransaction();
        q.exec(QStringLiteral("INSERT INTO T VALUES(2,'b',1,null)"));
        db.commit();
        // A connection sees its own uncommitted rows, so the commit is checked from a second one.
        Connection other;
        connect(other, m_key);
        Query r(other);
        r.exec(QStringLiteral("Select Count(*) as c from T"));
        QCOMPARE(r.fieldInt(QStringLiteral("c")), qint64(1));
    }

    void unscramble_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QString() << QByteArray() << true;
        QTest::newRow("pairs") << scramble("abcdefghij") << QByteArray("abcdefghij") << true;
        // A digit left over after the last whole pair is dropped, not reported.
        QTest::newRow("trailing digit ignored") << scramble("abc") + QLatin1Char('7') << QByteArray("abc") << true;
        QTest::newRow("lower case hex") << scramble("xyz").toLower() << QByteArray("xyz") << true;
        QTest::newRow("bad hex") << QStringLiteral("3G00") << QByteArray() << false;
        // Number parsers commonly accept a sign, so "+1" would slip through if each pair were just
        // handed to one.
        QTest::newRow("sign is not hex") << QStringLiteral("+1") << QByteArray() << false;
    }
    void unscramble()
    {
        QFETCH(QString, hex);
        QFETCH(QByteArray, plain);
        QFETCH(bool, valid);
        if (!valid) {
            // The cf:: is needed because the slot of the same name hides the function inside this
            // class.
            QVERIFY_THROWS_EXCEPTION(Error, cf::unscramble(hex));
            return;
        }
        QCOMPARE(cf::unscramble(hex), plain);
    }

    void passwordsAreSettings()
    {
        // The built-in values have the documented shapes and decode to distinct keys.
        QCOMPARE(Passwords::builtInScrambled(PasswordKind::Project).size(), 22);
        QCOMPARE(Passwords::builtInScrambled(PasswordKind::Library).size(), 22);
        QCOMPARE(Passwords::builtInScrambled(PasswordKind::Reference).size(), 30);
        const QByteArray project = Passwords::password(PasswordKind::Project);
        QVERIFY(project != Passwords::password(PasswordKind::Library));
        // The override has to show at the next call of password, with no restart.
        Passwords::setScrambled(PasswordKind::Project, scramble("other"));
        // Compared without printing: a failure must not show a key.
        QVERIFY(Passwords::password(PasswordKind::Project) == QByteArray("other"));
        // An empty setting brings the built-in value back, which also leaves the process as later
        // code expects it.
        Passwords::setScrambled(PasswordKind::Project, QString());
        QVERIFY(Passwords::password(PasswordKind::Project) == project);
    }
};

// Builds a main with a core application, so no display is needed. The moc file has to be included
// here because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"

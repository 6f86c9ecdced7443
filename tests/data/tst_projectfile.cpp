/*
 * Exercises project files on disk, through ProjectFile's row and document calls and through
 * ProjectSession, which opens a project, loads its tree and numbers new nodes. initTestCase points
 * the application folder at a temporary directory and puts a template library there, because the
 * result of openProject depends on finding the library the project names. Cases that need a
 * working project take one from freshProject, in a folder of its own, so they share no rows. A
 * session gets its path and, for a new project, its template name and flag before openProject;
 * loadProjectTree comes after that and before any use of the tree.
 */
#include "Fixtures.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace cf;

class TestProjectFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Number of the last folder handed out; the first is p1.
    int m_counter = 0;

    // A project file in the application folder's 我的工程, its library present in 模板库.
    QString freshProject(const QString &name, const QString &library = QStringLiteral("Lib.GMB"))
    {
        // A folder for each call lets cases use the same file name, as two do with Ids.GZL,
        // without meeting each other's file.
        const QString folder = m_dir.filePath(QStringLiteral("p%1").arg(++m_counter));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        // The library is given by name and is not created here. Lib.GMB exists because
        // initTestCase makes it; another name, such as Gone.GMB, makes a project whose library is
        // missing.
        test::makeProjectFile(path, test::standardInfo(), library);
        return path;
    }

    // The checks return from this helper, not from the case that called it: after a failure the
    // case is marked failed but runs on. The file is closed, and so flushed, on return.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // The id stays unset, because insertNode and insertDocument take it as an argument of their
    // own. Mind the order: the node's kind comes first, then its parent.
    NodeRow row(const QString &sid, const QString &pid, const QString &name, const QString &tid = {})
    {
        NodeRow r;
        r.sid = sid;
        r.pid = pid;
        r.name = name;
        r.tid = tid;
        return r;
    }

private slots:
    // The path has to be set first, since templateFolder is asked for right after it and has to
    // lie in the temporary directory.
    void initTestCase()
    {
        AppFolder::setPath(m_dir.path());
        QDir().mkpath(AppFolder::templateFolder());
        test::makeLibrary(QDir(AppFolder::templateFolder()).filePath(QStringLiteral("Lib.GMB")), {});
    }

    void projectName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Site1.GZL") << QStringLiteral("Site1");
        // The name is the file name less its last four characters, wherever the dot is. "Site1.GZ"
        // has 8 characters and leaves "Site"; "Site1.GZLX" has 10 and leaves "Site1." with the
        // dot.
        QTest::newRow("two-letter extension") << QStringLiteral("Site1.GZ") << QStringLiteral("Site");
        QTest::newRow("four-letter extension") << QStringLiteral("Site1.GZLX") << QStringLiteral("Site1.");
        QTest::newRow("chinese") << QStringLiteral("城南小学教学楼.GZL") << QStringLiteral("城南小学教学楼");
    }
    void projectName()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // The folder does not exist: the name is worked out from the text of the path alone.
        QCOMPARE(ProjectFile::projectNameFromPath(QStringLiteral("/any/folder/") + file), name);

        // The new-project sequence names the root and the 工程名称 field the same way.
        ProjectSession s;
        s.projectPath = freshProject(file);
        s.templateFileName = QStringLiteral("Lib.GMB");
        // Makes openProject run the new-project sequence, which writes the root and the name field
        // checked below.
        s.isNewProject = true;
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::Opened);
        QCOMPARE(s.project().infoValue(QStringLiteral("工程名称")), name);
        s.loadProjectTree();
        QCOMPARE(s.projectModel().tree().first()->name, name);
    }

    void newProjectRootRow()
    {
        ProjectSession s;
        // The file names no library, so the name found after opening must have come from the
        // session's templateFileName.
        s.projectPath = freshProject(QStringLiteral("Root.GZL"), QString());
        s.templateFileName = QStringLiteral("建筑工程.GMB");
        s.isNewProject = true;
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::Opened);
        // The root takes id 1, and numbering goes on from there.
        QCOMPARE(s.lastId, qint64(1));
        QCOMPARE(s.project().templateName(), QStringLiteral("建筑工程.GMB"));
        // A new project's lists stay empty until its information is confirmed.
        QVERIFY(s.infoBookmarks.isEmpty());
        Query q(s.project().connection());
        q.exec(QStringLiteral("Select * from ZLTable"));
        QCOMPARE(q.fieldInt(QStringLiteral("ID")), qint64(1));
        QCOMPARE(q.fieldInt(QStringLiteral("NodeIndex")), qint64(0));
        QCOMPARE(q.fieldText(QStringLiteral("SID")), QStringLiteral("-1"));
        QCOMPARE(q.fieldText(QStringLiteral("PID")), QStringLiteral("0"));
        QCOMPARE(q.fieldText(QStringLiteral("TID")), QString());
        QCOMPARE(q.fieldText(QStringLiteral("MBID")), QString());
        // A node without a document holds a real null here, not an empty blob.
        QVERIFY(q.isNull(QStringLiteral("GridFile")));
        QCOMPARE(q.fieldText(QStringLiteral("Name")), QStringLiteral("Root"));
        // The root must be the one row of a new project.
        q.next();
        QVERIFY(q.eof());
    }

    // Numbering goes on from the highest id still in the file, not from the highest ever given.
    void numberingContinuesAfterReopen()
    {
        const QString path = freshProject(QStringLiteral("Ids.GZL"));
        {
            ProjectSession s;
            s.projectPath = path;
            s.templateFileName = QStringLiteral("Lib.GMB");
            s.isNewProject = true;
            s.openProject();
            s.loadProjectTree();
            TreeNode *root = s.projectModel().tree().first();
            for (int i = 0; i < 5; ++i)
                s.addFolder(root, QStringLiteral("F%1").arg(i));
            // The root is 1 and the five folders are 2 to 6.
            QCOMPARE(s.lastId, qint64(6));
            // Removing the two highest leaves 1 to 4, so the session opened next must start from 4
            // and give out 5 again.
            s.project().deleteRow(6);
            s.project().deleteRow(5);
        }
        ProjectSession s;
        s.projectPath = path;
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::Opened);
        QCOMPARE(s.lastId, qint64(4));
        s.loadProjectTree();
        TreeNode *folder = s.addFolder(s.projectModel().tree().first(), QStringLiteral("again"));
        QCOMPARE(folder->id, QStringLiteral("5"));
        // NodeIndex of the new folder: root + three remaining folders precede it.
        Query q(s.project().connection());
        q.exec(QStringLiteral("Select NodeIndex, GridFile from ZLTable where ID=5"));
        QCOMPARE(q.fieldInt(QStringLiteral("NodeIndex")), qint64(4));
        QVERIFY(q.isNull(QStringLiteral("GridFile")));
    }

    // Kinds may be stored as integers or as text, depending on who wrote the row. readTree must
    // give the same string for both.
    void kindsReadBackAsText_data()
    {
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("tid");
        QTest::newRow("integers") << QStringLiteral("2") << QStringLiteral("-3");
        QTest::newRow("root") << QStringLiteral("-1") << QString();
        QTest::newRow("text type") << QStringLiteral("1") << QStringLiteral("JY-01");
    }
    void kindsReadBackAsText()
    {
        QFETCH(QString, sid);
        QFETCH(QString, tid);
        ProjectFile pf;
        pf.open(freshProject(QStringLiteral("Kinds.GZL")));
        // Row 1 goes through the program's own insert; row 2 below binds the same two values as
        // text.
        pf.insertNode(1, 0, row(sid, QStringLiteral("0"), QStringLiteral("n"), tid));
        // The same values written as text by another writer.
        Query q(pf.connection());
        q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(2,1,:b,'1',:d,'','t',null,'')"));
        q.setText(QStringLiteral("b"), sid);
        q.setText(QStringLiteral("d"), tid);
        q.open();
        int seen = 0;
        pf.readTree([&](const NodeRow &r) {
            // A failed comparison returns from the lambda before the counter moves, so the count
            // of 2 below also catches a row that read back wrong.
            QCOMPARE(r.sid, sid);
            QCOMPARE(r.tid, tid);
            ++seen;
        });
        QCOMPARE(seen, 2);
    }

    // Follows a document through its life: inserted from a file, read back, replaced, refused for
    // a missing row. The hash that readDocument reports is what storeDocument later takes as proof
    // of what the caller had loaded.
    void documentsRoundTrip()
    {
        ProjectFile pf;
        pf.open(freshProject(QStringLiteral("Docs.GZL")));
        const QString src = m_dir.filePath(QStringLiteral("doc.bin"));
        QByteArray bytes(120000, '\0');
        // The pattern runs through all byte values, zero included, since 7 and 256 share no
        // factor. A store that stopped at a zero byte would be caught at once: byte 0 is zero.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        pf.insertNode(1, 0, row(QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("root")));
        pf.insertDocument(2, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("doc")), src);
        QCOMPARE(pf.documentBytes(2), bytes);
        const QString out = m_dir.filePath(QStringLiteral("back.bin"));
        QByteArray loaded;
        QVERIFY(pf.readDocument(2, out, &loaded));
        QCOMPARE(loaded, ProjectFile::contentHash(bytes));
        QFile o(out);
        o.open(QIODevice::ReadOnly);
        QCOMPARE(o.readAll(), bytes);
        // Closed because the next reads write to the same path.
        o.close();
        // A folder row gives an empty file, a missing row nothing.
        QVERIFY(pf.readDocument(1, out));
        QCOMPARE(QFileInfo(out).size(), 0);
        // A missing row is told by the return value, while a store to one throws, as shown below.
        QVERIFY(!pf.readDocument(99, out));

        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("changed");
        f.close();
        // The third argument is the hash of the content last loaded. The result is the hash of
        // what was just stored, to be passed to the next store.
        QCOMPARE(pf.storeDocument(2, src, loaded), ProjectFile::contentHash("changed"));
        QCOMPARE(pf.documentBytes(2), QByteArray("changed"));
        QVERIFY_THROWS_EXCEPTION(Error, pf.storeDocument(99, src, loaded));
        pf.rename(2, QStringLiteral("改名"));
        pf.readTree([](const NodeRow &r) {
            if (r.id == QLatin1String("2"))
                QCOMPARE(r.name, QStringLiteral("改名"));
        });
    }

    // storeDocument replaces a document only while the row still holds what the caller loaded. A
    // and B load the same bytes and B stores first, so A's hash no longer matches and A is refused
    // until it loads again.
    void storeNeverOverwritesWhatItDidNotLoad()
    CF_TRY {
        // Two writers on one document: the window and chengfeng-cli, say.
        const QString path = freshProject(QStringLiteral("Two.GZL"));
        const QString original = m_dir.filePath(QStringLiteral("two-original.bin"));
        writeFile(original, "original");
        // Two objects with a connection each, standing in for two processes.
        ProjectFile a, b;
        a.open(path);
        a.insertNode(1, 0, row(QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("root")));
        a.insertDocument(2, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("doc")), original);
        b.open(path);
        QByteArray loadedA, loadedB;
        QVERIFY(a.readDocument(2, m_dir.filePath(QStringLiteral("two-a.bin")), &loadedA));
        QVERIFY(b.readDocument(2, m_dir.filePath(QStringLiteral("two-b.bin")), &loadedB));

        const QString changeA = m_dir.filePath(QStringLiteral("two-change-a.bin"));
        const QString changeB = m_dir.filePath(QStringLiteral("two-change-b.bin"));
        writeFile(changeA, "change of A");
        writeFile(changeB, "change of B");
        // The returned hash is kept because loadedB is out of date from here on; B's second store
        // below has to pass storedB.
        const QByteArray storedB = b.storeDocument(2, changeB, loadedB);
        // The refusal has its own exception type, so a caller can tell a conflict from other
        // errors. B's text must still be in the row.
        QVERIFY_THROWS_EXCEPTION(StoreConflict, a.storeDocument(2, changeA, loadedA));
        QCOMPARE(a.documentBytes(2), QByteArray("change of B"));
        // Nothing of the refused store is left pending: the other writer goes on.
        QVERIFY(!a.connection().inTransaction());
        writeFile(changeB, "second change of B");
        b.storeDocument(2, changeB, storedB);
        // Loaded again, A stores over what it now has.
        QVERIFY(a.readDocument(2, m_dir.filePath(QStringLiteral("two-a.bin")), &loadedA));
        a.storeDocument(2, changeA, loadedA);
        QCOMPARE(b.documentBytes(2), QByteArray("change of A"));
    }
    CF_TEST_GUARD

    void idsFollowRowsOfOtherWriters()
    CF_TRY {
        // The window holds lastId while chengfeng-cli adds rows to the same file.
        ProjectSession window, other;
        // The table starts empty: the first session to open it writes the root, the second finds
        // it there. Both then hold 1 as their last id.
        window.projectPath = other.projectPath = freshProject(QStringLiteral("Ids.GZL"));
        QCOMPARE(window.openProject(), ProjectSession::OpenResult::Opened);
        window.loadProjectTree();
        QCOMPARE(other.openProject(), ProjectSession::OpenResult::Opened);
        other.loadProjectTree();
        TreeNode *otherFolder = other.addFolder(other.projectModel().tree().first(), QStringLiteral("命令行添加"));
        QCOMPARE(otherFolder->id, QStringLiteral("2"));
        TreeNode *windowFolder = window.addFolder(window.projectModel().tree().first(), QStringLiteral("窗口添加"));
        // The window still held 1, so counting on from its own value would give 2, which the other
        // session has taken. The next id has to be looked up in the file.
        QCOMPARE(windowFolder->id, QStringLiteral("3"));
        QCOMPARE(window.lastId, qint64(3));
        // The root and one folder from each session; neither insert replaced the other's row.
        QCOMPARE(window.project().rowCount(), qint64(3));
    }
    CF_TEST_GUARD

    // A large document goes into its row in pieces: the process never holds
    // the file (let alone two copies of it), and the row has every byte.
    // Pipes and folders in the file's place are refused, not waited on.
    void documentsAreStreamedIn()
    CF_TRY {
        const QString path = freshProject(QStringLiteral("Stream.GZL"));
        const QString big = m_dir.filePath(QStringLiteral("stream.doc"));
        // 160 MiB, large enough for a copy held in memory to stand out clearly from the ordinary
        // growth of the process.
        constexpr qint64 size = qint64(160) << 20;
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The test writes in pieces of 1 MiB, because building the file in memory would raise
            // the very peak it measures. Bytes left uninitialised do no harm, as the copy is
            // compared with the file itself.
            QByteArray piece(1 << 20, Qt::Uninitialized);
            for (qint64 at = 0; at < size; at += piece.size()) {
                // Marks one byte in 4096. The step i adds nothing modulo 256, so the mark is the
                // piece's number: piece 5 carries 5 throughout, and pieces lost or swapped would
                // show.
                for (int i = 0; i < piece.size(); i += 4096)
                    piece[i] = char((at >> 20) + i);
                QCOMPARE(f.write(piece), qint64(piece.size()));
            }
        }
        // Largest resident size the process has had, in KiB, or -1 where it cannot be read. A line
        // such as "VmHWM:   12345 kB" loses its label of six characters, is trimmed and gives
        // 12345.
        const auto peakKiB = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toLongLong();
            return qint64(-1);
        };
        ProjectFile pf;
        pf.open(path);
        pf.insertNode(1, 0, row(QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("root")));
        // The peak does not go down again, so it is read right before the insert; the difference
        // then belongs to the insert.
        const qint64 before = peakKiB();
        if (before < 0)
            QSKIP("no /proc/self/status here");
        pf.insertDocument(2, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("big")), big);
        const qint64 grown = peakKiB() - before;
        // The file is 163840 KiB, so the limit is 81920 KiB. One whole copy in memory would
        // already go past it.
        QVERIFY2(grown < (size >> 10) / 2, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
        const QString back = m_dir.filePath(QStringLiteral("stream-back.doc"));
        QVERIFY(pf.readDocument(2, back));
        QCOMPARE(QFileInfo(back).size(), size);
        QFile a(big), b(back);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compared piece by piece, with QVERIFY rather than QCOMPARE, so a difference does not
        // print a megabyte of data.
        while (!a.atEnd())
            QVERIFY(a.read(1 << 20) == b.read(1 << 20));
        a.close();
        b.close();
        QFile::remove(back);
        QFile::remove(big);

        const QString fifo = m_dir.filePath(QStringLiteral("pipe.doc"));
        // Nothing writes to this pipe, so an ordinary open for reading would block and the test
        // would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &odd : {fifo, m_dir.path()}) {
            try {
                pf.insertDocument(3, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("odd")), odd);
                QFAIL(qPrintable(QStringLiteral("inserted from ") + odd));
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(QStringLiteral("无法读取")), qPrintable(e.message()));
            }
        }
        QFile::remove(fifo);
        // The root and the large document: the two refused inserts left no row behind.
        QCOMPARE(pf.rowCount(), qint64(2));
    }
    CF_TEST_GUARD

    void oversizedDocumentsAreRefusedNotCut_data()
    {
        // The sizes bracket the places where a length could go wrong. SQLite's default limit for
        // one value is 1000000000 bytes, and the first row is one byte past it.
        QTest::addColumn<qint64>("size");
        // Sparse files: the test writes next to nothing.
        QTest::newRow("just over the engine's limit") << qint64(1000000001);
        // Past 2147483647, where a signed 32-bit length turns negative.
        QTest::newRow("over 2 GiB") << qint64(2500000000);
        // Past 4294967296: cut to 32 bits this length would look like 5032704, and a document of
        // some 5 MB would be stored as if it were whole.
        QTest::newRow("over 4 GiB") << qint64(4300000000);
    }
    // Both ways into a row, inserting and storing, must refuse the file with the same message and
    // leave the existing rows as they were.
    void oversizedDocumentsAreRefusedNotCut()
    CF_TRY {
        QFETCH(qint64, size);
        const QString path = freshProject(QStringLiteral("Big.GZL"));
        const QString big = m_dir.filePath(QStringLiteral("big.doc"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Extends the file without writing data, so it takes up hardly any disk space where
            // sparse files are supported.
            if (!f.resize(size))
                QSKIP("no sparse files here");
        }
        ProjectFile pf;
        pf.open(path);
        pf.insertNode(1, 0, row(QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("root")));
        const QString small = m_dir.filePath(QStringLiteral("small.doc"));
        writeFile(small, "small");
        pf.insertDocument(2, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("doc")), small);
        try {
            pf.insertDocument(3, 1, row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("big")), big);
            QFAIL("an oversized insert went through");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("文件太大")), qPrintable(e.message()));
        }
        try {
            // The hash matches what the row holds, so the refusal must be about the size and not a
            // StoreConflict.
            pf.storeDocument(2, big, ProjectFile::contentHash("small"));
            QFAIL("an oversized store went through");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("文件太大")), qPrintable(e.message()));
        }
        // The root and the small document: the refused insert added nothing, and the refused store
        // left the old bytes.
        QCOMPARE(pf.rowCount(), qint64(2));
        QCOMPARE(pf.documentBytes(2), QByteArray("small"));
        QFile::remove(big);
    }
    CF_TEST_GUARD

    void openingExistingProjects_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("result");
        QTest::newRow("library present") << QStringLiteral("Lib.GMB") << int(ProjectSession::OpenResult::Opened);
        QTest::newRow("library missing") << QStringLiteral("Gone.GMB") << int(ProjectSession::OpenResult::LibraryMissing);
        // A project that names no library counts as one whose library is missing; the message then
        // shows an empty pair of brackets.
        QTest::newRow("no library named") << QString() << int(ProjectSession::OpenResult::LibraryMissing);
    }
    void openingExistingProjects()
    {
        QFETCH(QString, library);
        QFETCH(int, result);
        ProjectSession s;
        s.projectPath = freshProject(QStringLiteral("Open.GZL"), library);
        // Compared as integers because the data column is declared as int.
        QCOMPARE(int(s.openProject()), result);
        if (result == int(ProjectSession::OpenResult::LibraryMissing)) {
            const QString message = s.missingLibraryMessage();
            QVERIFY(message.contains(QStringLiteral("<") + library + QStringLiteral(">")));
            QVERIFY(message.startsWith(QStringLiteral("警告：您打开的工程文件：\n\n      ") + s.projectPath + QLatin1Char('\n')));
            QVERIFY(message.endsWith(QStringLiteral("\n\n无法找到,请确认安装包是否完整？")));
        }
    }

    // A malformed key setting is named, not taken for a file that cannot be
    // opened (which would show an empty window without a word); the bad value
    // itself is not repeated.
    void malformedKeySettingIsNamed_data()
    {
        // The kind travels as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("setting");
        QTest::newRow("project") << int(PasswordKind::Project) << QStringLiteral("ProjectKey");
        QTest::newRow("library") << int(PasswordKind::Library) << QStringLiteral("LibraryKey");
        QTest::newRow("reference") << int(PasswordKind::Reference) << QStringLiteral("ReferenceKey");
    }
    void malformedKeySettingIsNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, setting);
        const auto k = PasswordKind(kind);
        ProjectSession s;
        s.projectPath = freshProject(QStringLiteral("Key.GZL"));
        // Z and Q are not hexadecimal digits, so decoding must fail.
        Passwords::setScrambled(k, QStringLiteral("39ZQ75"));
        // The setting is process-wide. Left in place after a failed check, it would break the
        // cases that follow.
        const auto restore = qScopeGuard([k] { Passwords::setScrambled(k, QString()); });
        try {
            // Each key is reported where it is first needed. A bad library key leaves openProject
            // working and shows up in openLibrary; the reference key is asked for directly.
            switch (k) {
            case PasswordKind::Project:
                s.openProject();
                break;
            case PasswordKind::Library:
                QCOMPARE(s.openProject(), ProjectSession::OpenResult::Opened);
                s.openLibrary();
                break;
            case PasswordKind::Reference:
                Passwords::password(k);
                break;
            }
            QFAIL("the malformed setting was not reported");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("[Database] ") + setting), qPrintable(e.message()));
            // "ZQ" comes from the bad value, so finding it would mean the message repeats the
            // setting.
            QVERIFY2(!e.message().contains(QStringLiteral("ZQ")), qPrintable(e.message()));
        }
    }

    void emptyZLTableGetsItsRoot()
    {
        // A creation that stopped before its root row: opening completes it.
        ProjectSession s;
        // isNewProject stays unset, so it is the empty table that makes openProject add the root.
        s.projectPath = freshProject(QStringLiteral("Half.GZL"));
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::Opened);
        QCOMPARE(s.lastId, qint64(1));
        s.loadProjectTree();
        QCOMPARE(s.projectModel().tree().size(), size_t(1));
        QCOMPARE(s.projectModel().tree().first()->name, QStringLiteral("Half"));
    }

    // A file that is not there is reported by the result, not by an exception, and must not be
    // created by the attempt.
    void connectFailureIsQuiet()
    {
        ProjectSession s;
        s.projectPath = m_dir.filePath(QStringLiteral("nowhere.GZL"));
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::ConnectFailed);
        QVERIFY(!QFile::exists(s.projectPath));
    }

    void writeProtectedFileIsRefused()
    {
        // SQLite would open it read-only without a word and every later store would fail.
        const QString path = freshProject(QStringLiteral("Locked.GZL"));
        // Permission bits do not stop root from writing, so for root the file is made immutable
        // instead.
        const bool root = ::geteuid() == 0;
        const QStringList protect = root ? QStringList {QStringLiteral("chattr"), QStringLiteral("+i"), path}
                                         : QStringList {QStringLiteral("chmod"), QStringLiteral("0444"), path};
        // The tool may be absent or the file system may not support the attribute; the case is
        // then skipped, not failed.
        if (QProcess::execute(protect[0], protect.mid(1)) != 0)
            QSKIP("cannot write-protect a file here");
        ProjectSession s;
        s.projectPath = path;
        // The result is kept and the protection lifted before anything is compared. A failed
        // comparison returns at once, and an immutable file could not be deleted with the
        // temporary folder.
        const auto result = s.openProject();
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        QCOMPARE(result, ProjectSession::OpenResult::ReadOnly);
        QVERIFY(!s.project().isOpen());
    }

    void foreignFileIsRefusedNamingIt()
    {
        // Another password: refused at once, with a sentence naming the file.
        const QString path = m_dir.filePath(QStringLiteral("Foreign.GZL"));
        // A sound database under another key. Connecting to it succeeds, so openProject must read
        // from it to notice.
        Connection::createEmpty(path, "some other password");
        ProjectSession s;
        s.projectPath = path;
        QCOMPARE(s.openProject(), ProjectSession::OpenResult::ConnectFailed);
        QVERIFY2(s.openError.contains(path) && s.openError.contains(QStringLiteral("密码不对")), qPrintable(s.openError));
        QVERIFY(!s.project().isOpen());
    }

    // Every user of a project file opens it the one way, saying what it needs.
    void openGivesWhatIsNeeded_data()
    {
        QTest::addColumn<int>("needs"); // index into neededOf
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("writeProtected");
        QTest::addColumn<QString>("failure"); // empty: it opens
        const QString missing = QStringLiteral("无法找到");
        // The first eight characters are enough to recognise the message, whatever follows them.
        const QString readOnly = ProjectFile::ReadOnlyMessage.left(8);
        // Needs that just read must open a protected file; the row that asks for writing must be
        // refused.
        QTest::newRow("look, protected") << 0 << QStringLiteral("Lib.GMB") << true << QString();
        QTest::newRow("look at the tree, protected") << 1 << QStringLiteral("Lib.GMB") << true << QString();
        QTest::newRow("write, protected") << 2 << QStringLiteral("Lib.GMB") << true << readOnly;
        QTest::newRow("write the tree") << 3 << QStringLiteral("Lib.GMB") << false << QString();
        // The same missing library is no obstacle to Office but stops OfficeWithLibrary, which the
        // rows with index 5 show.
        QTest::newRow("office, no library") << 4 << QStringLiteral("Gone.GMB") << false << QString();
        QTest::newRow("office with library") << 5 << QStringLiteral("Lib.GMB") << false << QString();
        QTest::newRow("office with library gone") << 5 << QStringLiteral("Gone.GMB") << false << missing;
        QTest::newRow("office with no library named") << 5 << QString() << false << missing;
    }
    void openGivesWhatIsNeeded()
    {
        // The order has to match the indices in the data rows; a new entry belongs at the end.
        static const ProjectSession::Needs neededOf[] = {ProjectSession::ReadOnly, ProjectSession::ReadTree,
                                                         ProjectSession::Writable, ProjectSession::WritableTree,
                                                         ProjectSession::Office, ProjectSession::OfficeWithLibrary};
        QFETCH(int, needs);
        QFETCH(QString, library);
        QFETCH(bool, writeProtected);
        QFETCH(QString, failure);
        const ProjectSession::Needs &need = neededOf[needs];
        const QString path = freshProject(QStringLiteral("Needs.GZL"), library);
        {
            ProjectFile pf;
            pf.open(path);
            pf.insertRoot(path);
            // Id 7 leaves a gap on purpose: the file has two rows but its highest id is 7, so the
            // check on lastId cannot pass by counting rows.
            pf.insertFolder(7, 1, QStringLiteral("1"), QStringLiteral("f"));
        }
        const bool root = ::geteuid() == 0;
        if (writeProtected) {
            const QStringList protect = root ? QStringList {QStringLiteral("chattr"), QStringLiteral("+i"), path}
                                             : QStringList {QStringLiteral("chmod"), QStringLiteral("0444"), path};
            if (QProcess::execute(protect[0], protect.mid(1)) != 0)
                QSKIP("cannot write-protect a file here");
        }
        // Set up before the checks so that it also covers the early return of the rows that expect
        // a failure.
        const auto unprotect = qScopeGuard([&] {
            if (writeProtected && root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        });
        // Read before the session touches the file, for the comparison at the end.
        const QByteArray before = [&] { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();

        ProjectSession s;
        QString error;
        try {
            s.open(path, need);
        } catch (const Error &e) {
            error = e.message();
        }
        if (!failure.isEmpty()) {
            // The message must give both the reason and the file. A failed open must not leave the
            // library open either.
            QVERIFY2(error.contains(failure) && error.contains(path), qPrintable(error));
            QVERIFY(!s.library().isOpen());
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(s.projectPath, path);
        QVERIFY(s.project().isOpen());
        // The tree and lastId are filled only when the need asks for the tree; otherwise both stay
        // at zero.
        QCOMPARE(s.projectModel().tree().size(), size_t(need.tree ? 2 : 0));
        QCOMPARE(s.lastId, qint64(need.tree ? 7 : 0));
        QCOMPARE(s.templateFileName, need.office ? library : QString());
        QCOMPARE(s.infoBookmarks.isEmpty(), !need.office);
        QCOMPARE(s.library().isOpen(), need.library);
        // Closed first, so that anything the session would still write has reached the file.
        s.project().close();
        // Opening to read must not change a single byte, not even in a file that could be written.
        if (need.access == ProjectFile::Access::Read) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    void statisticsStatements()
    {
        ProjectFile pf;
        pf.open(freshProject(QStringLiteral("Stats.GZL")));
        pf.insertNode(1, 0, row(QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("root")));
        pf.insertNode(2, 1, row(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("a")));
        pf.insertNode(3, 2, row(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("b")));
        // Id 4, NodeIndex 3, parent 1.
        pf.insertStatisticsFolder(4, 3, QStringLiteral("1"), QStringLiteral("统计"));
        {
            Query q(pf.connection());
            // typeof shows how a value is stored, which reading it as text would hide: SID and PID
            // must be integers, while GridFile and Code must be null and not empty.
            q.exec(QStringLiteral("Select NodeIndex, typeof(SID), SID, typeof(PID), PID, TID, MBID, Name,"
                                  " GridFile Is Null, Code Is Null From ZLTable Where ID=4"));
            QVERIFY(!q.eof());
            QCOMPARE(q.intAt(0), qint64(3));
            QCOMPARE(q.textAt(1), QStringLiteral("integer"));
            QCOMPARE(q.intAt(2), qint64(0));
            QCOMPARE(q.textAt(3), QStringLiteral("integer"));
            QCOMPARE(q.intAt(4), qint64(1));
            QCOMPARE(q.textAt(5), QStringLiteral("-1"));
            QCOMPARE(q.textAt(6), QString());
            QCOMPARE(q.textAt(7), QStringLiteral("统计"));
            QCOMPARE(q.intAt(8), qint64(1));
            QCOMPARE(q.intAt(9), qint64(1));
        }
        // Moves rows 2 and 3 under the new folder. Row 3 was a child of 2 and becomes its sibling;
        // row 4 itself stays under 1.
        pf.setParent({2, 3}, 4);
        QMap<QString, QString> parents;
        pf.readParentLinks([&](const QString &id, const QString &pid) { parents.insert(id, pid); });
        QCOMPARE(parents, (QMap<QString, QString> {{QStringLiteral("1"), QStringLiteral("0")},
                                                   {QStringLiteral("2"), QStringLiteral("4")},
                                                   {QStringLiteral("3"), QStringLiteral("4")},
                                                   {QStringLiteral("4"), QStringLiteral("1")}}));
        Query q(pf.connection());
        q.exec(QStringLiteral("Select NodeIndex From ZLTable Where ID=3"));
        // Moving a row changes its parent and leaves its NodeIndex alone.
        QCOMPARE(q.intAt(0), qint64(2));
    }

    void buildInfoLists()
    {
        ProjectSession s;
        s.projectPath = freshProject(QStringLiteral("Lists.GZL"));
        s.openProject();
        // Hidden fields are never used; flagged ones are in both lists, in query order.
        QCOMPARE(s.infoBookmarks, QStringList({QStringLiteral("GCName=Lists"), QStringLiteral("JLDW=某监理公司"),
                                               QStringLiteral("SGDW=某建设集团")}));
        // JLDW is in the full list above but not flagged, so it is absent here; the order of the
        // others is kept.
        QCOMPARE(s.flaggedInfoBookmarks, QStringList({QStringLiteral("GCName=Lists"), QStringLiteral("SGDW=某建设集团")}));
        QCOMPARE(ProjectSession::infoValue(s.infoBookmarks, QStringLiteral("JLDW")), QStringLiteral("某监理公司"));
        // An entry is split at its first equals sign and the first match wins: "A=1=2" gives
        // "1=2", and "A=3" is not reached.
        QCOMPARE(ProjectSession::infoValue({QStringLiteral("A=1=2"), QStringLiteral("A=3")}, QStringLiteral("A")),
                 QStringLiteral("1=2"));
        // An unknown name gives an empty string, not an error.
        QCOMPARE(ProjectSession::infoValue(s.infoBookmarks, QStringLiteral("None")), QString());
    }
};

QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"

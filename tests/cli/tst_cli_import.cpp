// chengfeng-cli import, run as a process on real project files with files the
// office wrote: what it takes, where it puts it, and what it refuses and why.
#include "CliRunner.h"
#include "OfficeFixture.h"
#include "TestGuard.h"
#include "Fixtures.h"

#include "data/ProjectFile.h"
#include "document/UnoSupport.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace cf;

namespace {

// A copy of one ZLTable row that stays usable after the project is closed. row() fills it by
// position, so the order of the fields here must match the order of the values there; two swapped
// strings would still compile.
struct Row
{
    // -1 when the table has no row with the ID asked for.
    qint64 nodeIndex;
    // The IDs are held as text, so the tests compare them with strings such as "2", not with
    // numbers.
    QString sid, pid, tid, mbid, name, code;
    QByteArray grid;
};

} // namespace

// The tests share one pattern: build a fresh project of five rows, run the tool on it as a
// process, then open the project here and look at the rows. The expected values rest on that
// fixture: the next free ID is 9, and a refused import leaves the count at 5.
class TestCliImport : public QObject
{
    Q_OBJECT

private:
    // Holds the projects and the input files, and is also the folder passed to the tool as its
    // home. It is removed with the test object.
    QTemporaryDir m_dir;
    int m_count = 0;

    using Run = test::CliRun;
    Run cli(const QStringList &args) { return test::runCli(m_dir.path(), args); }

    // See test::makeSmallProject.
    QString makeProject()
    {
        return test::makeSmallProject(m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count)));
    }

    // Opens the project anew for each call, so it sees what the finished tool process wrote and
    // holds nothing open during the next run.
    static Row row(const QString &project, qint64 id)
    {
        ProjectFile pf;
        pf.open(project);
        Query q(pf.connection());
        q.setSql(QStringLiteral("Select * from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), id);
        q.open();
        // Checked before the fields are read, since there is no current row to read them from. The
        // test then fails on its comparisons.
        if (q.eof())
            return {-1, {}, {}, {}, {}, {}, {}, {}};
        return {q.fieldInt(QStringLiteral("NodeIndex")), q.fieldText(QStringLiteral("SID")), q.fieldText(QStringLiteral("PID")),
                q.fieldText(QStringLiteral("TID")), q.fieldText(QStringLiteral("MBID")), q.fieldText(QStringLiteral("Name")),
                q.fieldText(QStringLiteral("Code")), q.fieldBlob(QStringLiteral("GridFile"))};
    }

    // Shows whether a refused import wrote anything: a row under an unexpected ID or parent would
    // still change the count.
    static qint64 rowCount(const QString &project)
    {
        ProjectFile pf;
        pf.open(project);
        return pf.rowCount();
    }

    // The office's save of a short record as path's format, with an opening password when given.
    QString officeFile(const QString &name, const QString &password = QString())
    {
        // A folder of their own keeps these files apart from the projects. A name may begin with
        // "./", which still leads to the same folder here, so the relative path row can use it.
        const QString target = m_dir.filePath(QStringLiteral("外部/") + name);
        QDir().mkpath(QFileInfo(target).path());
        // The file's name is part of the text, so files with different names differ in content.
        // The concurrent test needs that to tell the imports apart.
        if (password.isEmpty())
            return test::makeDocument(target, test::para(QStringLiteral("外来记录 ") + name));
        // The filter follows the ending: .odt is saved as OpenDocument, anything else as Word 97.
        // A password with a .docx name would thus give a Word 97 file.
        return test::officeSaveBody(target, test::para(QStringLiteral("加密记录")),
                                    name.endsWith(QLatin1String(".odt")) ? "writer8" : "MS Word 97", password);
    }

private slots:
    void initTestCase()
    CF_TRY {
        // The inputs are written by a real office, so it is asked for first. When this fails, Qt
        // Test runs none of the test functions and reports the reason once.
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
    }
    CF_TEST_GUARD

    // Word 97, Word 2007, OpenDocument and RTF go in as they are, placed as the window places them.
    void importPlacesTheDocument_data()
    CF_TRY {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<qint64>("nodeIndex");
        QTest::addColumn<QString>("name");
        // A focused folder or group becomes the parent itself. With a document focused, the parent
        // is that document's own: focus 3 leads to parent 2, and focus 8 to parent 7.
        QTest::newRow("inside a folder") << QStringLiteral("2") << QStringLiteral("隐蔽工程验收.doc") << QStringLiteral("2") << qint64(3)
                                         << QStringLiteral("隐蔽工程验收");
        QTest::newRow("inside a group") << QStringLiteral("7") << QStringLiteral("X.DOC") << QStringLiteral("7") << qint64(5)
                                        << QStringLiteral("X");
        QTest::newRow("beside a document") << QStringLiteral("3") << QStringLiteral("报告.docx") << QStringLiteral("2")
                                           << qint64(3) << QStringLiteral("报告");
        // Just the last suffix goes, so the dot in "记录.v2" stays.
        QTest::newRow("odt") << QStringLiteral("8") << QStringLiteral("记录.v2.odt") << QStringLiteral("7") << qint64(5)
                             << QStringLiteral("记录.v2");
        // Not a .doc: still the last four bytes, as the window does.
        QTest::newRow("other extension") << QStringLiteral("2") << QStringLiteral("说明.rtf") << QStringLiteral("2") << qint64(3)
                                         << QStringLiteral("说明");
        // A right-to-left override in the file's name does not reach the tree.
        QTest::newRow("relative path") << QStringLiteral("2") << QStringLiteral("./相对.odt") << QStringLiteral("2") << qint64(3)
                                       << QStringLiteral("相对");
        // The escape takes exactly four hex digits, so the name holds U+202E followed by "xcod".
        // Dropping the override leaves "记录xcod".
        QTest::newRow("bidi in the name") << QStringLiteral("2") << QStringLiteral("记录\u202excod.doc") << QStringLiteral("2")
                                          << qint64(3) << QStringLiteral("记录xcod");
        // A name is one line, whatever the file's name holds.
        QTest::newRow("line breaks in the name") << QStringLiteral("2") << QStringLiteral("一层\n\n二层.doc") << QStringLiteral("2")
                                                 << qint64(3) << QStringLiteral("一层 二层");
    }
    CF_TEST_GUARD
    void importPlacesTheDocument()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(QString, fileName);
        QFETCH(QString, parent);
        QFETCH(qint64, nodeIndex);
        QFETCH(QString, name);
        const QString project = makeProject();
        QString file = officeFile(fileName);
        // Read before the import, so the stored bytes are compared with the file as it was handed
        // over.
        const QByteArray bytes = test::readFile(file);
        QVERIFY(!bytes.isEmpty());
        // Named from the folder the tool runs in.
        const QString before = QDir::currentPath();
        // The child process inherits the current folder, so moving there makes "./相对.odt" resolve
        // for the tool. The project's path must not depend on the current folder.
        if (fileName.startsWith(QLatin1String("./"))) {
            QDir::setCurrent(QFileInfo(file).path());
            file = fileName;
        }
        const Run r = cli({QStringLiteral("import"), project, focused, file});
        // Put back before the first check: a failed check returns at once and would leave the
        // later tests in the wrong folder.
        QDir::setCurrent(before);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("9\n"));
        const Row d = row(project, 9);
        QCOMPARE(d.name, name);
        // SID is "2" in every row, even where the parent is group 7, so it does not follow PID.
        QCOMPARE(d.sid, QStringLiteral("2"));
        QCOMPARE(d.pid, parent);
        QCOMPARE(d.nodeIndex, nodeIndex);
        // Byte for byte, so a conversion or a new save on the way in would fail here.
        QCOMPARE(d.grid, bytes);
        QVERIFY(d.tid.isEmpty() && d.mbid.isEmpty() && d.code.isEmpty());
        // check finds nothing wrong with what came in (the fixture's own rows are not documents).
        const Run check = cli({QStringLiteral("check"), project});
        // Findings on other rows are let through. The tabs on both sides keep 9 from matching
        // inside a longer number such as 19.
        QVERIFY2(check.err.isEmpty() && !check.out.contains(QStringLiteral("\t9\t")), qPrintable(check.out + check.err));
    }
    CF_TEST_GUARD

    // "-" reads the file from standard input. A stream has no file name to
    // name the record by, so --name is asked for; with a file it names the
    // record instead of the file's name.
    void importNamedOrFromStandardInput_data()
    CF_TRY {
        QTest::addColumn<QString>("fileName"); // the office's file, given as "-" when stdin
        QTest::addColumn<bool>("standardInput");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // The option is given both as two arguments and, in the next row, as one with "=", where
        // the blank inside the name must survive.
        QTest::newRow("word 97 from standard input") << QStringLiteral("入.doc") << true
                                                     << QStringList {"--name", "隐蔽工程验收记录"} << 0
                                                     << QStringLiteral("隐蔽工程验收记录");
        QTest::newRow("opendocument from standard input") << QStringLiteral("入.odt") << true << QStringList {"--name=一层 东段"}
                                                          << 0 << QStringLiteral("一层 东段");
        // Blanks at both ends go: " \t二层\n" becomes "二层". A name of blanks alone is refused, just
        // as a missing one is for standard input.
        QTest::newRow("blanks around the name") << QStringLiteral("入.doc") << true << QStringList {"--name", " \t二层\n"} << 0
                                                << QStringLiteral("二层");
        QTest::newRow("a file named otherwise") << QStringLiteral("原名.doc") << false << QStringList {"--name", "新名"} << 0
                                                << QStringLiteral("新名");
        QTest::newRow("standard input without a name") << QStringLiteral("入.doc") << true << QStringList {} << 2 << QString();
        QTest::newRow("a blank name") << QStringLiteral("入.doc") << true << QStringList {"--name", "  "} << 2 << QString();
    }
    CF_TEST_GUARD
    void importNamedOrFromStandardInput()
    CF_TRY {
        QFETCH(QString, fileName);
        QFETCH(bool, standardInput);
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QString, name);
        const QString project = makeProject();
        const QString file = officeFile(fileName);
        const QByteArray bytes = test::readFile(file);
        QVERIFY(!bytes.isEmpty());
        const QStringList args = QStringList {QStringLiteral("import"), project, QStringLiteral("2"),
                                              standardInput ? QStringLiteral("-") : file} + options;
        const Run r = standardInput ? test::runCliWithInput(m_dir.path(), args, bytes) : cli(args);
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2").arg(r.code).arg(r.err)));
        // Refused rows end here, because there is no row 9 to read. The message has to name the
        // option that would help, and nothing may reach standard output, where a caller expects
        // the new ID.
        if (code != 0) {
            QVERIFY2(r.err.contains(QStringLiteral("--name")), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
            QCOMPARE(rowCount(project), qint64(5));
            return;
        }
        QCOMPARE(r.out, QStringLiteral("9\n"));
        const Row d = row(project, 9);
        QCOMPARE(d.name, name);
        QCOMPARE(d.pid, QStringLiteral("2"));
        // For the standard input rows this also shows that binary data passes through the stream
        // unchanged.
        QCOMPARE(d.grid, bytes);
    }
    CF_TEST_GUARD

    // Only what the office opens as a text document comes in; the rest is
    // refused with its real reason, in Chinese, and nothing is written.
    void importRefusals_data()
    CF_TRY {
        QTest::addColumn<QString>("focused");
        // Either a word that the test turns into a file of that kind, or a real path such as
        // /dev/null, which is used as it stands.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("project root") << QStringLiteral("1") << QStringLiteral("DOC") << QStringLiteral("不能在根节点上导入WORD文档？");
        QTest::newRow("missing file") << QStringLiteral("2") << QStringLiteral("/no/such.doc") << QStringLiteral("不存在");
        // The wrong node is paired with a good document, so the node is the one thing left to
        // refuse.
        QTest::newRow("no such node") << QStringLiteral("42") << QStringLiteral("DOC") << QStringLiteral("没有 ID 为 42");
        QTest::newRow("not a number") << QStringLiteral("x") << QStringLiteral("DOC") << QStringLiteral("数字");
        // Sparse: 2.5 GB that take no room; once stored as 0 bytes with exit 0.
        QTest::newRow("larger than the engine holds") << QStringLiteral("2") << QStringLiteral("BIG") << QStringLiteral("文件太大");
        QTest::newRow("picture") << QStringLiteral("2") << QStringLiteral("PNG") << QStringLiteral("不是 Word 文档");
        QTest::newRow("metafile") << QStringLiteral("2") << QStringLiteral("WMF") << QStringLiteral("不是 Word 文档");
        QTest::newRow("plain text") << QStringLiteral("2") << QStringLiteral("TXT") << QStringLiteral("不是 Word 文档");
        QTest::newRow("word 2.0") << QStringLiteral("2") << QStringLiteral("WORD2") << QStringLiteral("不是 Word 文档");
        QTest::newRow("folder") << QStringLiteral("2") << QStringLiteral("FOLDER") << QStringLiteral("是文件夹");
        QTest::newRow("pipe") << QStringLiteral("2") << QStringLiteral("FIFO") << QStringLiteral("不是普通文件");
        QTest::newRow("device") << QStringLiteral("2") << QStringLiteral("/dev/null") << QStringLiteral("不是普通文件");
        QTest::newRow("no read permission") << QStringLiteral("2") << QStringLiteral("UNREADABLE") << QStringLiteral("没有读取");
        QTest::newRow("word 97 with a password") << QStringLiteral("2") << QStringLiteral("LOCKEDDOC") << QStringLiteral("密码");
        // Only the office sees this one's password.
        QTest::newRow("opendocument with a password") << QStringLiteral("2") << QStringLiteral("LOCKEDODT") << QStringLiteral("密码");
        QTest::newRow("cut word 97") << QStringLiteral("2") << QStringLiteral("CUT") << QStringLiteral("损坏");
    }
    CF_TEST_GUARD
    void importRefusals()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString project = makeProject();
        // file is overwritten with a path below, while the word is needed again for the cleanup.
        const QString kind = file;
        auto bytesFile = [this](const QString &name, const QByteArray &bytes) {
            const QString path = m_dir.filePath(name);
            test::writeFile(path, bytes);
            return path;
        };
        if (kind == QLatin1String("DOC")) {
            file = officeFile(QStringLiteral("a.doc"));
        } else if (kind == QLatin1String("BIG")) {
            file = m_dir.filePath(QStringLiteral("big.doc"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 2500000000 is above 2147483647, the largest signed 32-bit number, but still fits in
            // 32 unsigned bits. resize sets the length without writing the data.
            if (!f.resize(2500000000))
                QSKIP("no sparse files here");
        } else if (kind == QLatin1String("PNG")) {
            // The false .doc ending is deliberate, here and for the kinds that follow: the refusal
            // has to come from the content, not from the name.
            file = bytesFile(QStringLiteral("图.doc"), QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000001000000010806000000"));
        } else if (kind == QLatin1String("WMF")) {
            file = bytesFile(QStringLiteral("图元.doc"), QByteArray::fromHex("D7CDC69A0000000000000010001000600000") + QByteArray(200, '\0'));
        } else if (kind == QLatin1String("TXT")) {
            file = bytesFile(QStringLiteral("说明.doc"), QByteArray("只是一段文字\n"));
        } else if (kind == QLatin1String("WORD2")) {
            // Word for Windows 2.0 begins with its own FIB, not a compound file.
            file = bytesFile(QStringLiteral("旧.doc"), QByteArray::fromHex("DBA52D0000000000") + QByteArray(1024, 'w'));
        } else if (kind == QLatin1String("FOLDER")) {
            file = m_dir.filePath(QStringLiteral("文件夹.doc"));
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QLatin1String("FIFO")) {
            file = m_dir.filePath(QStringLiteral("管道.doc"));
            // mkfifo fails when the name already exists, so a leftover is removed first.
            QFile::remove(file);
            // Nothing ever writes to this pipe. A plain open for reading would wait for a writer,
            // so the tool has to see what kind of file it is before it opens it.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == QLatin1String("UNREADABLE")) {
            // Permission bits do not stop root, so the refusal could not occur.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            file = officeFile(QStringLiteral("不可读.doc"));
            // Taken away after the office has written the file. The owner keeps the right to write
            // but not to read.
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("LOCKEDDOC")) {
            file = officeFile(QStringLiteral("加密.doc"), QStringLiteral("mima"));
        } else if (kind == QLatin1String("LOCKEDODT")) {
            file = officeFile(QStringLiteral("加密.odt"), QStringLiteral("mima"));
        } else if (kind == QLatin1String("CUT")) {
            // The first half keeps the beginning that marks a Word 97 file, so this tests damage,
            // not an unknown format.
            const QByteArray whole = test::readFile(officeFile(QStringLiteral("整.doc")));
            file = bytesFile(QStringLiteral("截断.doc"), whole.left(whole.size() / 2));
        }
        const Run r = cli({QStringLiteral("import"), project, focused, file});
        // Removed before the checks, since a failed check returns at once and would leave them
        // behind.
        if (kind == QLatin1String("BIG") || kind == QLatin1String("FIFO"))
            QFile::remove(file);
        // The exact code is left open; the message shows that the refusal came for the expected
        // reason.
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(rowCount(project), qint64(5));
    }
    CF_TEST_GUARD

    // Writers on one file wait for each other and each takes an ID of its own.
    void concurrentImportsAllSucceed()
    CF_TRY {
        const QString project = makeProject();
        constexpr int Runs = 6;
        QList<QByteArray> contents;
        // A QProcess cannot be copied or moved, so the list holds pointers. They also end any
        // process still running when a failed check leaves the test early.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < Runs; ++i) {
            const QString file = officeFile(QStringLiteral("并发%1.doc").arg(i));
            contents << test::readFile(file);
            auto p = std::make_unique<QProcess>();
            // Started directly because cli() returns only when its run has ended, while start()
            // does not wait, so the imports can overlap on one project.
            p->start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"),
                     {QStringLiteral("--home"), m_dir.path(), QStringLiteral("import"), project, QStringLiteral("2"), file});
            runs.push_back(std::move(p));
        }
        QSet<QString> ids;
        for (auto &p : runs) {
            // Up to two minutes for each process, which leaves room for writers that wait for
            // their turn.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            ids.insert(QString::fromUtf8(p->readAllStandardOutput()).trimmed());
        }
        // A set drops duplicates: if two runs both printed 9, it would hold five IDs instead of
        // six.
        QCOMPARE(ids.size(), Runs);
        // Six runs on five rows must give 11, so an import that printed an ID without storing its
        // row is noticed.
        QCOMPARE(rowCount(project), qint64(5 + Runs));
        // The order in which the writers got their turn is not known, so an ID cannot be tied to a
        // file. It is enough that each new row holds one of the contents unchanged.
        for (const QString &id : ids)
            QVERIFY(contents.contains(row(project, id.toLongLong()).grid));
    }
    CF_TEST_GUARD
};

// The office is reached through the fixture, so the test itself needs no GUI application object.
QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cli_import.moc"

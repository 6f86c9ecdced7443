// chengfeng-cli export and print, run as processes on a project made from the
// sample library, with the real office; the PDFs are read back with qpdf and
// pdftotext, and the project file is checked to be untouched.
#include "CliRunner.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "data/ProjectFile.h"
#include "document/UnoSupport.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cf;

namespace {

// Default page -1 means that no page of the file matched the entry's destination. The kids make it
// a tree of any depth.
struct Outline
{
    QString title;
    int page = -1; // 0-based
    QList<Outline> kids;
};

// The defaults stand for a file that could not be read. A check on a single field means little
// unless ok is true, since reading may stop halfway with some fields already filled.
struct ReadPdf
{
    bool ok = false;
    int pages = 0;
    QString title;
    QList<Outline> outline;
    bool outputIntent = false;
};

// Turns one level of qpdf outline items into plain values and calls itself for the kids. The full
// page list goes down unchanged, so a page index counts from the start of the file at every depth.
QList<Outline> readOutline(std::vector<QPDFOutlineObjectHelper> items, const std::vector<QPDFPageObjectHelper> &pages)
{
    QList<Outline> out;
    for (QPDFOutlineObjectHelper &o : items) {
        Outline e;
        e.title = QString::fromStdString(o.getTitle());
        // Object number and generation identify a page within one PDF. The loop looks for the page
        // with the same pair and takes its position, so a destination on the third page gives 2.
        const QPDFObjGen dest = o.getDestPage().getObjGen();
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == dest)
                e.page = int(i);
        e.kids = readOutline(o.getKids(), pages);
        out << e;
    }
    return out;
}

// Gathers what the tests compare. Exceptions end here as a warning and ok stays false, so callers
// test ok or a value that an unread file cannot have, such as a page count of at least 1.
ReadPdf readPdf(const QString &path)
{
    ReadPdf r;
    try {
        QPDF q;
        // The test files have Chinese names, so the path is encoded the way Qt encodes file names
        // for the system before qpdf opens it.
        q.processFile(QFile::encodeName(path).constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        r.pages = int(pages.size());
        QPDFObjectHandle info = q.getTrailer().getKey("/Info");
        // A PDF need not have an information dictionary or a title; without them the title stays
        // empty and the read still succeeds.
        if (info.isDictionary() && info.hasKey("/Title"))
            r.title = QString::fromStdString(info.getKey("/Title").getUTF8Value());
        QPDFOutlineDocumentHelper outlines(q);
        r.outline = readOutline(outlines.getTopLevelOutlines(), pages);
        // Tests that the catalog has the key, not what the intent contains.
        r.outputIntent = q.getRoot().hasKey("/OutputIntents");
        // Set last, so that an exception in any step above leaves it false.
        r.ok = true;
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
    return r;
}

// "title@page[kids]" for every entry, so a wrong order, title or page shows in one comparison.
QString describe(const QList<Outline> &items)
{
    // An entry A on the first page with one kid B on the second gives "A@0[B@1]". Siblings are
    // joined by a space, and an entry without kids gets no brackets.
    QStringList parts;
    for (const Outline &o : items)
        parts << QStringLiteral("%1@%2").arg(o.title).arg(o.page)
                     + (o.kids.isEmpty() ? QString() : QStringLiteral("[%1]").arg(describe(o.kids)));
    return parts.join(QLatin1Char(' '));
}

// The page counts from 1 here, as pdftotext wants it, while Outline::page counts from 0. First and
// last page are the same, so text from a neighbouring page cannot satisfy a check. If the tool
// fails to start, the result is empty.
QString pageText(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// What lstat says the entry is: "file", "folder", "link", "fifo" or "none".
QString kindOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    return S_ISLNK(st.st_mode) ? QStringLiteral("link")
         : S_ISDIR(st.st_mode) ? QStringLiteral("folder")
         : S_ISFIFO(st.st_mode) ? QStringLiteral("fifo")
                                : QStringLiteral("file");
}

// Temporary files of the program's writers left in a folder tree.
QStringList partsLeft(const QString &dir)
{
    QStringList left;
    QDirIterator it(dir, {QStringLiteral(".cf-*"), QStringLiteral("*.part*"), QStringLiteral("*.tmp"),
                          QStringLiteral(".~lock*")},
                    QDir::AllEntries | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    return left;
}

// Splits tab-separated output into fields. Empty lines are dropped but empty fields are kept, so
// column numbers stay right: "7\t\tx" gives three fields, the middle one empty.
QList<QStringList> rows(const QString &out)
{
    QList<QStringList> list;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list << line.split(QLatin1Char('\t'));
    return list;
}

} // namespace

class TestCliExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_project;
    qint64 m_pdfBytes = 0, m_docBytes = 0; // a record's PDF and its stored document
    // Node IDs by role.
    QString m_folderA, m_folderB, m_group1, m_group2, m_doc1, m_doc2, m_doc3, m_damaged, m_locked;

    test::CliRun cli(const QStringList &args) { return test::runCli(QStringLiteral(CF_APP_DIR), args); }

    // For commands whose output is a single value, such as the new node's ID from folder or clone.
    // A failed command only logs a warning here; the text it printed is still returned, so a
    // caller that depends on an ID checks it.
    QString cliLine(const QStringList &args)
    {
        const test::CliRun r = cli(args);
        if (r.code != 0)
            qWarning("%s: %s", qPrintable(args.join(QLatin1Char(' '))), qPrintable(r.err));
        return r.out.trimmed();
    }

    // Every stored document's bytes, to show that nothing was written back.
    QMap<qint64, QByteArray> storedDocuments()
    {
        // Keyed by node ID, so two snapshots taken at different times compare equal only if each
        // document's bytes are the same.
        QMap<qint64, QByteArray> all;
        ProjectFile pf;
        pf.open(m_project, ProjectFile::Access::Read);
        for (const QString &id : {m_doc1, m_doc2, m_doc3, m_damaged, m_locked})
            all.insert(id.toLongLong(), pf.documentBytes(id.toLongLong()));
        return all;
    }

    // Planted past the store's own check, which refuses a cut file.
    void replaceStored(const QString &id, const QString &file)
    {
        ProjectFile pf;
        pf.open(m_project);
        Query q(pf.connection());
        q.setSql(QStringLiteral("Update ZLTable Set GridFile=:a Where ID=:i"));
        q.setBlobFromFile(QStringLiteral("a"), file);
        q.setInt(QStringLiteral("i"), id.toLongLong());
        q.open();
        QCOMPARE(pf.connection().changes(), 1);
    }

    // The stored record as an ODF text with an opening password, written by the office.
    void lockWithPassword(const QString &id)
    {
        const QString plain = m_dir.filePath(QStringLiteral("plain.doc"));
        const QString locked = m_dir.filePath(QStringLiteral("locked.odt"));
        {
            ProjectFile pf;
            pf.open(m_project, ProjectFile::Access::Read);
            QVERIFY(pf.readDocument(id.toLongLong(), plain));
        }
        test::officeSaveAs(plain, locked, "writer8", QStringLiteral("secret"));
        replaceStored(id, locked);
    }

private slots:
    // 样板楼 { 地基 { 素土…记录 { 一层, 二层 (renamed 一层), 复件 一层 (damaged), 加密 (password) } },
    //          主体 { 技术交底记录 { 交底/东:侧 } } }
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        m_project = m_dir.filePath(QStringLiteral("样板楼.GZL"));
        test::CliRun r = cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        m_folderA = cliLine({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("地基")});
        m_folderB = cliLine({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("主体")});
        // The template IDs of the sample library: 素土、灰土地基检验批质量验收记录 and 技术交底记录.
        QString lot, briefing;
        for (const QStringList &t : rows(cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).out)) {
            if (t.value(6) == QStringLiteral("素土、灰土地基检验批质量验收记录"))
                lot = t[1];
            if (t.value(6) == QStringLiteral("技术交底记录"))
                briefing = t[1];
        }
        QVERIFY(!lot.isEmpty() && !briefing.isEmpty());
        QList<QStringList> made = rows(cli({QStringLiteral("add"), m_project, lot, QStringLiteral("--at"), m_folderA,
                                            QStringLiteral("一层"), QStringLiteral("二层")}).out);
        QCOMPARE(made.size(), 3);
        m_group1 = made[0][0];
        m_doc1 = made[1][0];
        m_doc2 = made[2][0];
        made = rows(cli({QStringLiteral("add"), m_project, briefing, QStringLiteral("--at"), m_folderB, QStringLiteral("交底")}).out);
        QCOMPARE(made.size(), 2);
        m_group2 = made[0][0];
        m_doc3 = made[1][0];
        m_damaged = cliLine({QStringLiteral("clone"), m_project, m_doc1});
        m_locked = cliLine({QStringLiteral("clone"), m_project, m_doc1});
        QVERIFY(!m_damaged.isEmpty() && !m_locked.isEmpty());
        // Only the row's name: its page still says 二层, which tells the two apart.
        {
            ProjectFile pf;
            pf.open(m_project);
            pf.rename(m_doc2.toLongLong(), QStringLiteral("一层"));
        }
        cliLine({QStringLiteral("rename"), m_project, m_doc3, QStringLiteral("交底/东:侧")});
        cliLine({QStringLiteral("rename"), m_project, m_locked, QStringLiteral("加密")});

        // A Word file cut short after its header: what a broken copy leaves.
        QFile good(m_dir.filePath(QStringLiteral("good.doc")));
        {
            ProjectFile pf;
            pf.open(m_project, ProjectFile::Access::Read);
            QVERIFY(pf.readDocument(m_doc1.toLongLong(), good.fileName()));
        }
        QVERIFY(good.open(QIODevice::ReadOnly));
        QFile cut(m_dir.filePath(QStringLiteral("cut.doc")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(good.read(1536));
        cut.close();
        replaceStored(m_damaged, cut.fileName());
        lockWithPassword(m_locked);
    }
    CF_TEST_GUARD

    // The whole project as one PDF: one line per record in display order, the
    // two that cannot be read with their reasons, the rest merged with an
    // outline that mirrors the tree; the project file is left as it was.
    void mergedWithOutline()
    CF_TRY {
        // Taken before the export and compared again as the last check.
        const QMap<qint64, QByteArray> before = storedDocuments();
        const QString pdf = m_dir.filePath(QStringLiteral("样板楼.pdf"));
        const test::CliRun r = cli({QStringLiteral("export"), m_project, pdf});
        // Two records fail, so the exit code is 1 although the PDF with the other three is
        // written.
        QCOMPARE(r.code, 1);
        const QList<QStringList> lines = rows(r.out);
        QCOMPARE(lines.size(), 5);
        // Both clones follow the two original records of their group, and the record of the other
        // folder comes last.
        const QStringList order {m_doc1, m_doc2, m_damaged, m_locked, m_doc3};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(lines[i][0], order[i]);
        // The second column holds either the page count or the word "error"; in the second case
        // the reason follows in the third.
        QCOMPARE(lines[2][1], QStringLiteral("error"));
        QVERIFY2(lines[2].value(2).contains(QStringLiteral("损坏")), qPrintable(lines[2].join(QLatin1Char(' '))));
        QCOMPARE(lines[3][1], QStringLiteral("error"));
        QVERIFY2(lines[3].value(2).contains(QStringLiteral("密码")), qPrintable(lines[3].join(QLatin1Char(' '))));
        QVERIFY(r.err.contains(QStringLiteral("复件 一层")));

        // toInt gives 0 for text that is no number, so the check below also catches a record that
        // failed unexpectedly.
        const int p1 = lines[0][1].toInt(), p2 = lines[1][1].toInt(), p3 = lines[4][1].toInt();
        QVERIFY(p1 >= 1 && p2 >= 1 && p3 >= 1);
        const ReadPdf read = readPdf(pdf);
        QVERIFY(read.ok);
        QCOMPARE(read.pages, p1 + p2 + p3);
        QCOMPARE(read.title, QStringLiteral("样板楼"));
        // A folder or group points to the first page of its first record. With one page per
        // record, the second 一层 is at 1 and everything under 主体 at 2. The two failed records have
        // no entry.
        QCOMPARE(describe(read.outline),
                 QStringLiteral("地基@0[素土、灰土地基检验批质量验收记录@0[一层@0 一层@%1]] "
                                "主体@%2[技术交底记录@%2[交底/东:侧@%2]]")
                     .arg(p1)
                     .arg(p1 + p2));
        // The pages are the records' own, in order.
        QVERIFY(pageText(pdf, 1).contains(QStringLiteral("一层")));
        // pageText counts from 1, so the second record starts at p1 + 1. Its text still says 二层,
        // which shows that the pages were not swapped under equal titles.
        QVERIFY(pageText(pdf, p1 + 1).contains(QStringLiteral("二层")));
        QVERIFY(pageText(pdf, p1 + p2 + 1).contains(QStringLiteral("技术交底记录")));
        QCOMPARE(storedDocuments(), before);
    }
    CF_TEST_GUARD

    // --node takes the nodes' records only; an unknown node writes nothing.
    void chosenNodes_data()
    {
        QTest::addColumn<QString>("which"); // roles, as the slot maps them
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("outline");
        // Choosing a group still brings in the folder above it, so the outline keeps the whole
        // path to the record.
        QTest::newRow("one group") << "group2" << 1 << "主体@0[技术交底记录@0[交底/东:侧@0]]";
        QTest::newRow("two records") << "doc2 doc3" << 2 << "地基@0[素土、灰土地基检验批质量验收记录@0[一层@0]] "
                                                           "主体@1[技术交底记录@1[交底/东:侧@1]]";
        // The record is reached twice, through its folder and by itself, but must be exported
        // once.
        QTest::newRow("folder and a record in it") << "folderB doc3" << 1 << "主体@0[技术交底记录@0[交底/东:侧@0]]";
    }
    void chosenNodes()
    CF_TRY {
        QFETCH(QString, which);
        QFETCH(int, records);
        QFETCH(QString, outline);
        // The IDs are only known once the setup has run, so the data rows use role names and this
        // map resolves them.
        const QMap<QString, QString> ids {{QStringLiteral("group2"), m_group2}, {QStringLiteral("doc2"), m_doc2},
                                          {QStringLiteral("doc3"), m_doc3}, {QStringLiteral("folderB"), m_folderB}};
        // Each row gets its own file. The one for "one group" is read again by pdfA.
        const QString pdf = m_dir.filePath(QStringLiteral("part-%1.pdf").arg(QTest::currentDataTag()));
        QStringList args {QStringLiteral("export"), m_project, pdf};
        for (const QString &w : which.split(QLatin1Char(' ')))
            args << QStringLiteral("--node") << ids.value(w);
        const test::CliRun r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(r.out).size(), records);
        const ReadPdf read = readPdf(pdf);
        QVERIFY(read.ok);
        QCOMPARE(read.pages, records); // the sample forms are one page each
        QCOMPARE(describe(read.outline), outline);
    }
    CF_TEST_GUARD

    // "-": the PDF on standard output, the record lines on standard error.
    void toStandardOutput()
    CF_TRY {
        QProcess p;
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR), QStringLiteral("export"),
                                                             m_project, QStringLiteral("-"), QStringLiteral("--node"), m_doc2});
        QVERIFY(p.waitForFinished(300000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0, err.constData());
        const QString pdf = m_dir.filePath(QStringLiteral("stdout.pdf"));
        writeBytes(pdf, p.readAllStandardOutput());
        const ReadPdf read = readPdf(pdf);
        QVERIFY(read.ok);
        QCOMPARE(read.pages, 1);
        QCOMPARE(QString::fromUtf8(err), m_doc2 + QStringLiteral("\t1\n"));
    }
    CF_TEST_GUARD

    void unknownNode()
    CF_TRY {
        const QString pdf = m_dir.filePath(QStringLiteral("none.pdf"));
        const test::CliRun r = cli({QStringLiteral("export"), m_project, pdf, QStringLiteral("--node"), QStringLiteral("9999")});
        QVERIFY(r.code != 0);
        QVERIFY(r.err.contains(QStringLiteral("9999")));
        // The unknown ID must be noticed before an output file is created.
        QVERIFY(!QFile::exists(pdf));
    }
    CF_TEST_GUARD

    // PDF/A keeps the output intent the office wrote.
    void pdfA()
    CF_TRY {
        const QString pdf = m_dir.filePath(QStringLiteral("pdfa.pdf"));
        const test::CliRun r = cli({QStringLiteral("export"), m_project, pdf, QStringLiteral("--node"), m_group2,
                                    QStringLiteral("--pdfa")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(readPdf(pdf).outputIntent);
        // The same group exported without --pdfa, left by chosenNodes. It shows that the intent
        // comes from the option and is not in every export.
        QVERIFY(!readPdf(m_dir.filePath(QStringLiteral("part-one group.pdf"))).outputIntent);
    }
    CF_TEST_GUARD

    // One file per record in folders that mirror the tree: names made safe,
    // clashing names numbered (records and folders alike), failures left out.
    void eachRecord()
    CF_TRY {
        // Gives both top folders the same name for the length of one export, to make the folders
        // clash as well.
        cliLine({QStringLiteral("rename"), m_project, m_folderB, QStringLiteral("地基")});
        const QString dir = m_dir.filePath(QStringLiteral("归档"));
        const test::CliRun r = cli({QStringLiteral("export"), m_project, QStringLiteral("--each"), dir});
        // Done before the first check, because a failing check leaves the slot at once and the
        // shared project would stay renamed.
        cliLine({QStringLiteral("rename"), m_project, m_folderB, QStringLiteral("主体")});
        QCOMPARE(r.code, 1);
        QCOMPARE(rows(r.out).size(), 5);
        QStringList files;
        // Hidden files are listed too, so a leftover with a leading dot would also fail the
        // comparison.
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir).relativeFilePath(it.next());
        // The iterator promises no order. Sorted, a space comes before both a slash and a dot,
        // which puts the numbered names ahead of the plain ones.
        files.sort();
        QCOMPARE(files, QStringList({QStringLiteral("地基 (2)/技术交底记录/交底_东_侧.pdf"),
                                     QStringLiteral("地基/素土、灰土地基检验批质量验收记录/一层 (2).pdf"),
                                     QStringLiteral("地基/素土、灰土地基检验批质量验收记录/一层.pdf")}));
        for (const QString &f : files)
            QVERIFY(readPdf(QDir(dir).filePath(f)).pages >= 1);
        // files[1] is "一层 (2).pdf". Finding 二层 in it proves that the later record of the two got
        // the number.
        QVERIFY(pageText(QDir(dir).filePath(files[1]), 1).contains(QStringLiteral("二层")));
    }
    CF_TEST_GUARD

    // Stopped while the records are rendered: the run's working folder, with
    // the PDFs made so far, goes with it, and the run ends by that signal.
    void interrupted_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addRow("SIGINT") << int(SIGINT);
        QTest::addRow("SIGTERM") << int(SIGTERM);
        QTest::addRow("SIGHUP") << int(SIGHUP);
    }
    void interrupted()
    CF_TRY {
        QFETCH(int, sig);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        // The office works in a folder beside the recovery copies.
        env.insert(QStringLiteral("XDG_DATA_HOME"), temp.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"),
                {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR), QStringLiteral("export"), m_project,
                 QStringLiteral("--each"), m_dir.filePath(QStringLiteral("停下"))});
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        const QString prefix = QStringLiteral("CFTemp-cli-%1-").arg(pid);
        const auto leftovers = [&] {
            return QDir(temp.path()).entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden);
        };
        const auto rendering = [&] {
            for (const QString &work : leftovers())
                if (!QDir(QDir(temp.path()).filePath(work)).entryList({QStringLiteral("output-*")}, QDir::Dirs).isEmpty())
                    return true;
            return false;
        };
        // Not a timing: the run is stopped as soon as its output folder is there.
        while (!rendering() && p.state() == QProcess::Running)
            p.waitForFinished(10);
        QVERIFY2(p.state() == QProcess::Running, "the export ended before its output folder was seen");
        ::kill(pid_t(pid), sig);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), sig);
        QCOMPARE(leftovers(), QStringList());
        const QDir recovery(temp.filePath(QStringLiteral("data/chengfeng/recovery")));
        QVERIFY(recovery.exists());
        QCOMPARE(recovery.entryList({QStringLiteral("office-tmp-%1-*").arg(pid)}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }
    CF_TEST_GUARD

    // Printing into files (no printer needed): one job per record, the record's pages in it.
    void printToFile()
    CF_TRY {
        const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
        const test::CliRun r = cli({QStringLiteral("print"), m_project, QStringLiteral("--node"), m_group1,
                                    QStringLiteral("--file"), out});
        // The group holds four records, and the two unreadable ones make the code 1 while the
        // others are still printed.
        QCOMPARE(r.code, 1); // the damaged and the locked record
        const QList<QStringList> lines = rows(r.out);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0][0], m_doc1);
        QCOMPARE(lines[0][1], QStringLiteral("1"));
        QCOMPARE(lines[2][1], QStringLiteral("error"));
        // The given name serves as a pattern: the record's ID goes in before the suffix, so
        // printed.pdf becomes printed-7.pdf for record 7.
        const QString first = m_dir.filePath(QStringLiteral("printed-%1.pdf").arg(m_doc1));
        const QString second = m_dir.filePath(QStringLiteral("printed-%1.pdf").arg(m_doc2));
        QCOMPARE(readPdf(first).pages, 1);
        QVERIFY(pageText(first, 1).contains(QStringLiteral("一层")));
        QVERIFY(pageText(second, 1).contains(QStringLiteral("二层")));
        // A record that fails must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("printed-%1.pdf").arg(m_damaged))));
    }
    CF_TEST_GUARD

private:
    // Where each output verb writes for one record (--node doc1) into dir.
    struct Output
    {
        QStringList args;
        QString file;       // the record's file
        QString secondFile; // the second record's, with --node group1
    };
    Output outputOf(const QString &verb, const QString &dir, bool both = false)
    {
        const QStringList nodes {QStringLiteral("--node"), both ? m_group1 : m_doc1};
        const QString lot = QStringLiteral("地基/素土、灰土地基检验批质量验收记录/");
        if (verb == QLatin1String("export"))
            return {QStringList {QStringLiteral("export"), m_project, dir + QStringLiteral("/archive.pdf")} + nodes,
                    dir + QStringLiteral("/archive.pdf"), {}};
        if (verb == QLatin1String("each"))
            return {QStringList {QStringLiteral("export"), m_project, QStringLiteral("--each"), dir} + nodes,
                    dir + QLatin1Char('/') + lot + QStringLiteral("一层.pdf"),
                    dir + QLatin1Char('/') + lot + QStringLiteral("一层 (2).pdf")};
        if (verb == QLatin1String("print"))
            return {QStringList {QStringLiteral("print"), m_project, QStringLiteral("--file"), dir + QStringLiteral("/p.pdf")} + nodes,
                    dir + QStringLiteral("/p-%1.pdf").arg(m_doc1), dir + QStringLiteral("/p-%1.pdf").arg(m_doc2)};
        return {{QStringLiteral("dump"), m_project, m_doc1, dir + QStringLiteral("/record.doc")},
                dir + QStringLiteral("/record.doc"), {}};
    }

private slots:
    // What stands at the output's name: a folder, a pipe or a link (to a
    // pipe, to a file, to a read-only file) is refused and left as it is, and
    // so is what a link points to. For --each, a link standing where the
    // record's folder goes is never written through.
    void outputOntoWhatStandsThere_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("standing");
        for (const char *v : {"export", "each", "print", "dump"})
            for (const char *k : {"folder", "fifo", "link to a pipe", "link to a file", "link to a read-only file"})
                QTest::addRow("%s onto %s", v, k) << QString::fromLatin1(v) << QString::fromLatin1(k);
        QTest::addRow("each into a linked folder") << QStringLiteral("each") << QStringLiteral("linked folder");
    }
    void outputOntoWhatStandsThere()
    CF_TRY {
        QFETCH(QString, verb);
        QFETCH(QString, standing);
        const QTemporaryDir dir;
        const Output o = outputOf(verb, dir.path());
        const QString pointed = dir.filePath(QStringLiteral("pointed"));
        // The linked folder stands in for the record's folder inside the chosen one.
        const QString linkedFolder = QFileInfo(o.file).absolutePath();
        const QTemporaryDir outside;
        if (standing == QLatin1String("linked folder")) {
            QDir().mkpath(QFileInfo(linkedFolder).absolutePath());
            QVERIFY(QFile::link(outside.path(), linkedFolder));
        } else {
            QDir().mkpath(linkedFolder);
        }
        int reader = -1; // a reader on the pipe, so that no write into it blocks
        if (standing == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(o.file + QStringLiteral("/inside")));
        } else if (standing == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(o.file).constData(), 0644), 0);
            reader = ::open(QFile::encodeName(o.file).constData(), O_RDONLY | O_NONBLOCK);
        } else if (standing == QLatin1String("link to a pipe")) {
            // Never a link to a real device: a writer that replaced what the
            // link points to would replace /dev/null for the whole machine.
            QCOMPARE(::mkfifo(QFile::encodeName(pointed).constData(), 0644), 0);
            reader = ::open(QFile::encodeName(pointed).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(QFile::link(pointed, o.file));
        } else if (standing.startsWith(QLatin1String("link to a"))) {
            writeBytes(pointed, "old");
            ::chmod(QFile::encodeName(pointed).constData(), standing.contains(QLatin1String("read-only")) ? 0444 : 0604);
            QVERIFY(QFile::link(pointed, o.file));
        }
        const QString kind = kindOf(o.file);

        const test::CliRun r = cli(o.args);
        if (reader >= 0)
            ::close(reader);
        QCOMPARE(r.code, 1);
        QVERIFY2((r.out + r.err).contains(standing.contains(QLatin1String("link")) ? QStringLiteral("符号链接")
                                                                                    : QStringLiteral("不是普通文件")),
                 qPrintable(r.out + r.err));
        if (standing == QLatin1String("linked folder")) {
            QCOMPARE(kindOf(linkedFolder), QStringLiteral("link"));
            QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        } else {
            QCOMPARE(kindOf(o.file), kind);
        }
        if (standing == QLatin1String("folder"))
            QVERIFY(QFileInfo::exists(o.file + QStringLiteral("/inside")));
        if (standing == QLatin1String("link to a pipe"))
            QCOMPARE(kindOf(pointed), QStringLiteral("fifo"));
        if (standing == QLatin1String("link to a file") || standing == QLatin1String("link to a read-only file"))
            QCOMPARE(readAll(pointed), QByteArray("old"));
        QCOMPARE(partsLeft(dir.path()), QStringList());
    }
    CF_TEST_GUARD

    // The archive named as the project, or through a link to it: the project stays.
    void exportOntoTheProject_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("direct") << false;
        QTest::newRow("through a link") << true;
    }
    void exportOntoTheProject()
    CF_TRY {
        QFETCH(bool, throughLink);
        const QString link = m_dir.filePath(QStringLiteral("link.pdf"));
        if (throughLink)
            QVERIFY(QFile::link(m_project, link));
        const QByteArray before = readAll(m_project);
        const test::CliRun r = cli({QStringLiteral("export"), m_project, throughLink ? link : m_project,
                                    QStringLiteral("--node"), m_doc1});
        QFile::remove(link);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("工程文件本身")), qPrintable(r.err));
        QCOMPARE(readAll(m_project), before);
    }
    CF_TEST_GUARD

    // A new output gets the mode the umask leaves, not a private one.
    void newOutputMode_data()
    {
        QTest::addColumn<QString>("verb");
        for (const char *v : {"export", "each", "print", "dump"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void newOutputMode()
    CF_TRY {
        QFETCH(QString, verb);
        const QTemporaryDir dir;
        const Output o = outputOf(verb, dir.path());
        const mode_t mask = ::umask(022);
        const test::CliRun r = cli(o.args);
        ::umask(mask);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(o.file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
    }
    CF_TEST_GUARD

    // A disk that fills up, as a file size limit (RLIMIT_FSIZE by prlimit,
    // which the office inherits) or a small tmpfs of its own (in a user
    // and mount namespace, where the machine allows one). The verb fails
    // saying the disk is full, nothing is left half-written and an earlier
    // file of that name stays as it was; records before the full disk are kept.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("how");
        for (const char *v : {"export", "print", "dump"})
            QTest::addRow("%s, size limit", v) << QString::fromLatin1(v) << "limit";
        for (const char *v : {"export", "each", "print", "dump"})
            QTest::addRow("%s, tmpfs", v) << QString::fromLatin1(v) << "tmpfs";
    }
    void fullDisk()
    CF_TRY {
        QFETCH(QString, verb);
        QFETCH(QString, how);
        // The limit lies between what must still fit and what must not: the
        // stored record (read into the private folder) and a record's PDF
        // fit, the two-page archive does not; dump's record does not.
        if (m_pdfBytes == 0) {
            const QString one = m_dir.filePath(QStringLiteral("one.pdf"));
            QCOMPARE(cli({QStringLiteral("export"), m_project, one, QStringLiteral("--node"), m_doc1}).code, 0);
            m_pdfBytes = QFileInfo(one).size();
            ProjectFile pf;
            pf.open(m_project, ProjectFile::Access::Read);
            m_docBytes = pf.documentBytes(m_doc1.toLongLong()).size();
        }
        qint64 bytes = m_pdfBytes * 3 / 2;
        if (verb == QLatin1String("dump"))
            bytes = m_docBytes / 2;
        else if (verb == QLatin1String("print") && how == QLatin1String("limit"))
            bytes = (m_docBytes + m_pdfBytes) / 2;
        if (how == QLatin1String("tmpfs") && verb != QLatin1String("export") && verb != QLatin1String("dump"))
            bytes += 4096; // the old file's page
        QVERIFY2(m_docBytes < m_pdfBytes, "the record's PDF is expected to be larger than the record");
        const int kib = int((bytes + 1023) / 1024);
        const QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        const Output o = outputOf(verb, disk, true);
        const QString old = o.secondFile.isEmpty() ? o.file : o.secondFile;
        const QString report = dir.filePath(QStringLiteral("report"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISK"), disk);
        env.insert(QStringLiteral("OLD"), old);
        env.insert(QStringLiteral("REPORT"), report);
        env.insert(QStringLiteral("KIB"), QString::number(kib));
        env.insert(QStringLiteral("BYTES"), QString::number(bytes));
        p.setProcessEnvironment(env);
        // The tmpfs lives only as long as its namespace: the shell there reports
        // what the disk holds afterwards.
        const QString script = QStringLiteral(
            "{ [ \"$HOW\" = limit ] || mount -t tmpfs -o size=${KIB}k cf-full \"$DISK\"; } || exit 97\n"
            "mkdir -p \"$(dirname \"$OLD\")\" && printf old > \"$OLD\" || exit 98\n"
            "if [ \"$HOW\" = limit ]; then prlimit --fsize=$BYTES \"$@\"; else \"$@\"; fi > \"$REPORT.out\" 2> \"$REPORT.err\"\n"
            "echo $? > \"$REPORT.code\"\n"
            "cat \"$OLD\" > \"$REPORT.old\"\n"
            "find \"$DISK\" -name '.cf-*' -o -name '*.tmp' -o -name '*.part*' > \"$REPORT.left\"\n"
            "find \"$DISK\" -type f -size +0 ! -name \"$(basename \"$OLD\")\" > \"$REPORT.made\"\n");
        env.insert(QStringLiteral("HOW"), how);
        p.setProcessEnvironment(env);
        QStringList command {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                             QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringLiteral("--home"),
                             QStringLiteral(CF_APP_DIR)};
        command += o.args;
        if (how == QLatin1String("tmpfs"))
            command = QStringList {QStringLiteral("-r"), QStringLiteral("-m")} + command;
        p.start(how == QLatin1String("tmpfs") ? QStringLiteral("unshare") : command.takeFirst(), command);
        QVERIFY(p.waitForFinished(180000));
        if (how == QLatin1String("tmpfs") && p.exitCode() != 0)
            QSKIP("no tmpfs of our own here (user and mount namespaces)");
        QCOMPARE(p.exitCode(), 0);
        const QString said = QString::fromUtf8(readAll(report + QStringLiteral(".out")) + readAll(report + QStringLiteral(".err")));
        QCOMPARE(readAll(report + QStringLiteral(".code")).trimmed(), QByteArray("1"));
        QVERIFY2(said.contains(QStringLiteral("磁盘已满")), qPrintable(said));
        QCOMPARE(readAll(report + QStringLiteral(".old")), QByteArray("old"));
        QCOMPARE(readAll(report + QStringLiteral(".left")), QByteArray());
        // On a tmpfs the first record's file still fits beside the old one.
        const QByteArray made = readAll(report + QStringLiteral(".made")).trimmed();
        if (how == QLatin1String("tmpfs") && !o.secondFile.isEmpty())
            QCOMPARE(made, QFile::encodeName(o.file));
        else
            QCOMPARE(made, QByteArray());
    }
    CF_TEST_GUARD

    void missingPrinter()
    CF_TRY {
        const test::CliRun r = cli({QStringLiteral("print"), m_project, QStringLiteral("--printer"), QStringLiteral("没有这台")});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("没有名为“没有这台”的打印机")), qPrintable(r.err));
        // No record line at all: the printer is looked up before any record is reported.
        QVERIFY(r.out.isEmpty());
    }
    CF_TEST_GUARD
};

// Runs with a core application only, so the test process itself needs no display. The moc file is
// included below because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cli_export.moc"

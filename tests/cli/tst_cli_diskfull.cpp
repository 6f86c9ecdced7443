// chengfeng-cli's stores with a nearly full working folder: the office's save
// comes out cut, and nothing of it may reach the project file. Run as processes
// with TMPDIR on a small tmpfs of their own, with the real office.
#include "CliRunner.h"
#include "SmallDisk.h"
#include "TestGuard.h"

#include "base/WordCheck.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// Every row of the project: the tree's columns and the document's bytes.
QMap<QString, QByteArray> rowsOf(const QString &project)
{
    QMap<QString, QByteArray> rows;
    ProjectFile file;
    file.open(project, ProjectFile::Access::Read);
    QList<NodeRow> tree;
    file.readTree([&](NodeRow &r) { tree << r; });
    for (const NodeRow &r : tree)
        rows.insert(r.id, QStringList {r.pid, r.sid, r.tid, r.mbid, r.name, r.code}.join(QLatin1Char('|')).toUtf8()
                              + '\n' + file.documentBytes(r.id.toLongLong()));
    return rows;
}

QList<QStringList> lines(const QString &out)
{
    QList<QStringList> list;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list << line.split(QLatin1Char('\t'));
    return list;
}

} // namespace

class TestCliDiskFull : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<test::SmallDisk> m_disk;
    QString m_base; // the project every case starts from
    QString m_document, m_codeTemplate;
    int m_count = 0;

    test::CliRun cli(const QStringList &args, const QString &tmp = QString())
    {
        QProcess p;
        if (!tmp.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), tmp);
            p.setProcessEnvironment(env);
        }
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR)} + args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_disk = std::make_unique<test::SmallDisk>(m_dir.filePath(QStringLiteral("small")), 2048);
        if (!m_disk->mounted())
            QSKIP(qPrintable(QStringLiteral("no small file system for a full disk: ") + m_disk->failure()));

        // A template with a sub-item code, so stats has something to count.
        for (const QStringList &row : lines(cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).out))
            if (row.size() == 7 && row[3] == QLatin1String("1") && !row[5].isEmpty()) {
                m_codeTemplate = row[1];
                break;
            }
        QVERIFY(!m_codeTemplate.isEmpty());

        m_base = m_dir.filePath(QStringLiteral("base.GZL"));
        QCOMPARE(cli({QStringLiteral("new"), m_base, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")}).code, 0);
        const test::CliRun added = cli({QStringLiteral("add"), m_base, QStringLiteral("3"), QStringLiteral("一层")});
        QVERIFY2(added.code == 0, qPrintable(added.err));
        m_document = lines(added.out).last().value(0);
        const test::CliRun lot = cli({QStringLiteral("add"), m_base, m_codeTemplate, QStringLiteral("一段"), QStringLiteral("二段")});
        QVERIFY2(lot.code == 0, qPrintable(lot.err));
    }

    void storesCheckTheSave_data()
    {
        QTest::addColumn<QStringList>("args"); // PROJECT stands for the project
        QTest::addColumn<QList<int>>("freeKb");
        // Up to a little room the office is not even asked to save; above, the save goes through.
        const QList<int> sizes {20, 50, 110, 130, 400, 700};
        QTest::newRow("fill") << QStringList {"fill", "PROJECT", "DOC", "--all", "--date"} << sizes;
        QTest::newRow("add") << QStringList {"add", "PROJECT", "3", "三层", "四层", "五层"} << sizes;
        QTest::newRow("quickadd") << QStringList {"quickadd", "PROJECT", "DOC", "甲", "乙", "丙"} << sizes;
        QTest::newRow("inspect") << QStringList {"inspect", "PROJECT", "DOC"} << sizes;
        QTest::newRow("stats") << QStringList {"stats", "PROJECT"} << sizes;
    }

    // At every amount of free space the command either stores whole documents
    // or fails with every row as it was; some amount must make it refuse
    // saying the disk is full, or the disk was not small enough to show anything.
    void storesCheckTheSave()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, freeKb);
        const QString tmp = m_disk->path() + QStringLiteral("/tmp");
        int refused = 0;
        for (const int kb : freeKb) {
            const QString project = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count));
            QVERIFY(QFile::copy(m_base, project));
            const QMap<QString, QByteArray> before = rowsOf(project);
            QStringList run = args;
            run.replaceInStrings(QStringLiteral("PROJECT"), project);
            run.replaceInStrings(QStringLiteral("DOC"), m_document);
            m_disk->leaveFree(kb);
            QVERIFY(QDir().mkpath(tmp));
            const test::CliRun r = cli(run, tmp);
            const QMap<QString, QByteArray> after = rowsOf(project);
            const QString where = QStringLiteral("%1 KB free: exit %2, %3").arg(kb).arg(r.code).arg(r.err.trimmed());
            qInfo("%s", qPrintable(where));
            if (r.code == 0) {
                // Whatever went in is a whole document.
                for (auto it = after.begin(); it != after.end(); ++it) {
                    if (before.value(it.key()) == it.value())
                        continue;
                    const QByteArray bytes = it.value().mid(it.value().indexOf('\n') + 1);
                    if (bytes.isEmpty())
                        continue;
                    const QString file = m_dir.filePath(QStringLiteral("row.doc"));
                    QFile out(file);
                    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    out.write(bytes);
                    out.close();
                    QVERIFY2(word::checkFile(file, bytes.size()).verdict == word::Verdict::Whole,
                             qPrintable(where + QStringLiteral(": row %1 holds a cut document").arg(it.key())));
                }
                continue;
            }
            // Short of room the office may also fail to load at all: then too nothing changes.
            QVERIFY2(r.code == 1, qPrintable(where));
            QVERIFY2(after == before, qPrintable(where + QStringLiteral(": the rows changed")));
            if (r.err.contains(QStringLiteral("磁盘已满")))
                ++refused;
        }
        QVERIFY2(refused > 0, "no amount of free space made the command refuse");
    }
};

QTEST_GUILESS_MAIN(TestCliDiskFull)
#include "tst_cli_diskfull.moc"

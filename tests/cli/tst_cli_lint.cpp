// chengfeng-cli lint, index and find --content on a project made by the tool
// itself: what a look prints, that it never writes, and what the writers keep.
#include "CliRunner.h"
#include "Fixtures.h"
#include "TestGuard.h"

#include "data/ContentIndex.h"
#include "data/ProjectFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// Runs find --content, index, check --repair and lint as processes and compares what they print
// with the known records of one sample project. The tool itself builds that project once, in
// initTestCase. The search and index tests work on copies that they first damage or write-protect,
// while lint runs on the sample itself and must switch back the setting it changes. The helpers
// reach into the file between runs: a hash shows whether a run wrote anything, and direct access
// to the index tables removes them or asks whether they exist. An unreadable file hashes to an
// empty array.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Makes a file look as if it had never been indexed, by dropping both the stored texts and the
// search table. The connection ends with the function, so the tool meets a closed file.
void dropIndex(const QString &path)
{
    ProjectFile p;
    p.open(path);
    p.connection().execute(QStringLiteral("DROP TABLE CFRecordText; DROP TABLE CFTextIndex;"));
}

// Opens for reading only, so that asking does not alter the file under test.
bool indexed(const QString &path)
{
    ProjectFile p;
    p.open(path, ProjectFile::Access::Read);
    return content::hasTables(p.connection());
}

} // namespace

class TestCliLint : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The other tests copy this file, so it has to keep the state initTestCase gave it.
    QString m_project;

private slots:
    void initTestCase()
    CF_TRY {
        m_project = m_dir.filePath(QStringLiteral("检查.GZL"));
        test::sampleCli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        // Template 21: an inspection-lot form of sub-item 010101.
        test::sampleCli({QStringLiteral("add"), m_project, QStringLiteral("21"), QStringLiteral("一层东区"),
                         QStringLiteral("二层西区"), QStringLiteral("C30基础")});
        test::sampleCli({QStringLiteral("info"), m_project, QStringLiteral("--set"), QStringLiteral("建设单位=某建设单位"),
                         QStringLiteral("--set"), QStringLiteral("监理单位=某监理公司"), QStringLiteral("--set"),
                         QStringLiteral("施工单位=某建设集团")});
    }
    CF_TEST_GUARD

    void findsInContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        // The three records added in initTestCase have the IDs 3, 4 and 5 in the order of their
        // names, so "C30基础" is 5.
        QTest::newRow("latin, any case") << QStringLiteral("c30") << QStringList {QStringLiteral("5")};
        QTest::newRow("part of a word") << QStringLiteral("一层东") << QStringList {QStringLiteral("3")};
        QTest::newRow("the form's own text, every record") << QStringLiteral("地基承载力")
                                                         << QStringList {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
        // No match is still a success: the run ends with 0 and an empty list.
        QTest::newRow("nowhere") << QStringLiteral("三层北区") << QStringList();
    }
    void findsInContent()
    CF_TRY {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        // Each search runs with and without the index, and both must give the same records.
        for (const bool withIndex : {true, false}) {
            const QString path = m_dir.filePath(QStringLiteral("look.GZL"));
            // QFile::copy does not overwrite, so the copy of the previous pass has to go first.
            QFile::remove(path);
            QVERIFY(QFile::copy(m_project, path));
            if (!withIndex)
                dropIndex(path);
            // Protected only after dropIndex, which has to write. The hash is taken later still,
            // so it covers the file exactly as the tool finds it.
            QFile::setPermissions(path, QFile::ReadOwner);
            const QByteArray before = fileHash(path);
            const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR),
                                                {QStringLiteral("find"), path, text, QStringLiteral("--content"), QStringLiteral("--json")});
            QCOMPARE(r.code, 0);
            QStringList got;
            for (const QJsonValue &v : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
                const QJsonObject o = v.toObject();
                got << QString::number(o.value(QStringLiteral("id")).toInteger());
                QVERIFY(o.value(QStringLiteral("text")).toString().contains(text, Qt::CaseInsensitive));
            }
            // A record may be found in several places. Dropping repeats keeps the first of each,
            // so the order of the records is still compared.
            got.removeDuplicates();
            QCOMPARE(got, ids);
            // A look writes nothing, and says when it had to read every record.
            QCOMPARE(fileHash(path), before);
            // The note must appear on the error stream exactly when the index is missing, and so
            // stays out of the JSON.
            QCOMPARE(r.err.contains(content::NotIndexedNote), !withIndex);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    CF_TEST_GUARD

    // index builds what an older file lacks; a rebuild and check --repair mend
    // an index that a writer without it left behind.
    void buildsTheIndex_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("dropped"); // else: the index holds another text of the same record
        QTest::newRow("index") << QStringList {QStringLiteral("index")} << true;
        QTest::newRow("index --rebuild") << QStringList {QStringLiteral("index"), QStringLiteral("--rebuild")} << false;
        QTest::newRow("check --repair") << QStringList {QStringLiteral("check"), QStringLiteral("--repair")} << false;
    }
    void buildsTheIndex()
    CF_TRY {
        QFETCH(QStringList, command);
        QFETCH(bool, dropped);
        const QString path = m_dir.filePath(QStringLiteral("old.GZL"));
        QFile::remove(path);
        QVERIFY(QFile::copy(m_project, path));
        if (dropped) {
            dropIndex(path);
            QVERIFY(!indexed(path));
        } else {
            ProjectFile p;
            p.open(path);
            // The tables stay but record 4 loses its text and its search entry. Their mere
            // existence then proves nothing, and only a search for that record's text shows the
            // repair.
            p.connection().execute(QStringLiteral("UPDATE CFRecordText SET Body='' WHERE ID=4; DELETE FROM CFTextIndex WHERE docid=4;"));
        }
        // The project path goes between the command and its options, giving for example "check
        // old.GZL --repair".
        const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR), QStringList {command[0], path} + command.mid(1));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(indexed(path));
        // Three is the number of documents; check prints something else, so its output is not
        // compared.
        if (command[0] == QLatin1String("index"))
            QCOMPARE(r.out.trimmed(), QStringLiteral("indexed\t3"));
        const test::CliRun again = test::runCli(QStringLiteral(CF_APP_DIR),
                                                {QStringLiteral("find"), path, QStringLiteral("二层西"), QStringLiteral("--content")});
        // An empty error stream means the search had no need to say that it read every record.
        QCOMPARE(again.err, QString());
        QVERIFY2(again.out.startsWith(QStringLiteral("4\t二层西区\t")), qPrintable(again.out));
    }
    CF_TEST_GUARD

    void lint()
    CF_TRY {
        // Turns each finding into kind@id, such as "栏目未填@3", and merges repeats, since one record
        // can have several empty fields. If the run fails, the list holds the error text instead,
        // so a failed comparison shows the reason.
        auto kinds = [&](const QStringList &extra) {
            const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR),
                                                QStringList {QStringLiteral("lint"), m_project, QStringLiteral("--json")} + extra);
            QStringList out;
            for (const QJsonValue &v : QJsonDocument::fromJson(r.out.toUtf8()).array())
                out << v[QStringLiteral("kind")].toString() + QLatin1Char('@') + QString::number(v[QStringLiteral("id")].toInteger());
            out.removeDuplicates();
            return r.code == 0 ? out : QStringList {r.err};
        };
        const QByteArray before = fileHash(m_project);
        const QStringList plain {QStringLiteral("栏目未填@3"), QStringLiteral("栏目未填@4"), QStringLiteral("栏目未填@5"),
                                 QStringLiteral("尚未统计@1")};
        QCOMPARE(kinds({}), plain);
        QCOMPARE(fileHash(m_project), before);
        // The project's setting: every lot without its application is listed, until it is off again.
        QCOMPARE(kinds({QStringLiteral("--applications"), QStringLiteral("yes")}),
                 QStringList({QStringLiteral("栏目未填@3"), QStringLiteral("缺报验表@3"), QStringLiteral("栏目未填@4"),
                              QStringLiteral("缺报验表@4"), QStringLiteral("栏目未填@5"), QStringLiteral("缺报验表@5"),
                              QStringLiteral("尚未统计@1")}));
        // Runs without the option and still gets seven findings, two for each of three records and
        // one for the project, so the setting was stored in the file.
        QCOMPARE(kinds({}).size(), 7);
        // Switching it off brings back the first list, which the CSV run below then starts from.
        QCOMPARE(kinds({QStringLiteral("--applications"), QStringLiteral("no")}), plain);

        const QString csv = m_dir.filePath(QStringLiteral("检查.csv"));
        const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR), {QStringLiteral("lint"), m_project, QStringLiteral("--csv"), csv});
        QCOMPARE(r.code, 0);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Skips three bytes, the length of a UTF-8 byte order mark, so that the header can be
        // compared from its first character.
        const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The file has one line for each printed line, and the header on top.
        QCOMPARE(lines.size(), r.out.trimmed().split(QLatin1Char('\n')).size() + 1);
        QVERIFY(lines[0].startsWith(QStringLiteral("序号,类别,ID,资料")));

        const test::CliRun wrong = test::runCli(QStringLiteral(CF_APP_DIR),
                                                {QStringLiteral("lint"), m_project, QStringLiteral("--applications"), QStringLiteral("maybe")});
        // A value other than yes or no is a usage error, not a finding.
        QCOMPARE(wrong.code, 2);
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliLint)
#include "tst_cli_lint.moc"

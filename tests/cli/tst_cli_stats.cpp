// chengfeng-cli stats and inspect, run as processes on projects made from the
// sample library with the real office; the generated records are read back
// from the stored documents.
#include "CliRunner.h"
#include "Fixtures.h"
#include "PdfText.h"
#include "TestGuard.h"
#include "FormReading.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/StatisticsRun.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {
// Template IDs of the sample library by code, as chengfeng-cli templates lists them.
QString templateOf(const QString &code)
{
    static QHash<QString, QString> ids;
    if (ids.isEmpty()) {
        const test::CliRun r = test::runCli(QStringLiteral(CF_APP_DIR),
                                            {QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")});
        for (const QString &line : r.out.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() == 7 && cells[3] == QLatin1String("1") && !cells[5].isEmpty() && !ids.contains(cells[5]))
                ids.insert(cells[5], cells[1]);
        }
    }
    return ids.value(code);
}

QList<QStringList> rows(const QString &out)
{
    QList<QStringList> list;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        list << line.split(QLatin1Char('\t'));
    return list;
}
} // namespace

class TestCliStats : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    test::CliRun cli(const QStringList &args, const QString &home = QStringLiteral(CF_APP_DIR))
    {
        return test::runCli(home, args);
    }

    QString newProject()
    {
        const QString path = m_dir.filePath(QStringLiteral("样板楼%1.GZL").arg(++m_count));
        const test::CliRun r = cli({QStringLiteral("new"), path, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        if (r.code != 0)
            qWarning("%s", qPrintable(r.err));
        return path;
    }

    // Documents of the given names from the template of code; their IDs.
    QStringList add(const QString &project, const QString &code, const QStringList &names)
    {
        const test::CliRun r = cli(QStringList {QStringLiteral("add"), project, templateOf(code)} + names);
        if (r.code != 0)
            qWarning("%s", qPrintable(r.err));
        QStringList ids;
        for (const QStringList &row : rows(r.out))
            if (row.value(1) == QLatin1String("2"))
                ids << row[0];
        return ids;
    }

    test::SavedDocument readStored(const QString &project, const QString &id)
    {
        ProjectFile pf;
        pf.open(project);
        const QString file = m_dir.filePath(QStringLiteral("stored.doc"));
        test::writeFile(file, pf.documentBytes(id.toLongLong()));
        return test::readSaved(file);
    }

    static QByteArray readStoredBytes(const QString &project, const QString &id)
    {
        ProjectFile pf;
        pf.open(project);
        return pf.documentBytes(id.toLongLong());
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // An application folder like the sample one, its 模板库 linked file by file;
    // form is left out, or replaced by replacement when that is given.
    QString homeWithout(const QString &form, const QString &replacement)
    {
        const QString home = m_dir.filePath(QStringLiteral("home%1").arg(++m_count));
        QDir().mkpath(home + QStringLiteral("/模板库"));
        const QDir sample(QStringLiteral(CF_APP_DIR "/模板库"));
        for (const QString &name : sample.entryList(QDir::Files)) {
            const QString target = home + QStringLiteral("/模板库/") + name;
            if (name == form) {
                if (!replacement.isEmpty())
                    QFile::copy(sample.filePath(replacement), target);
                continue;
            }
            QFile::link(sample.filePath(name), target);
        }
        return home;
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        QVERIFY(!templateOf(QStringLiteral("010101")).isEmpty());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
    }
    CF_TEST_GUARD

    // Two sub-items of one sub-division and one of another: a folder with one
    // division record, two sub-division records and three sub-item records,
    // each counting what the project holds; a second run replaces them all.
    void generatedRecords()
    CF_TRY {
        const QString project = newProject();
        const QStringList lots = add(project, QStringLiteral("010101"), {QStringLiteral("一层"), QStringLiteral("二层")});
        QCOMPARE(lots.size(), 2);
        QCOMPARE(add(project, QStringLiteral("010102"), {QStringLiteral("三层")}).size(), 1);
        QCOMPARE(add(project, QStringLiteral("010201"), {QStringLiteral("基础A")}).size(), 1);

        test::CliRun r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QList<QStringList> made = rows(r.out);
        // depth, ID, PID, SID, TID, MBID, Code, Name
        QCOMPARE(made.size(), 7);
        const QStringList shape {QStringLiteral("1 0 -1 分部(子分部)分项统计"), QStringLiteral("2 2 -2 地基与基础"),
                                 QStringLiteral("3 2 -3 地基"), QStringLiteral("4 2 -4 素土、灰土地基"),
                                 QStringLiteral("4 2 -4 砂和砂石地基"), QStringLiteral("3 2 -3 基础"),
                                 QStringLiteral("4 2 -4 无筋扩展基础")};
        for (int i = 0; i < made.size(); ++i) {
            QCOMPARE(made[i].size(), 8);
            QCOMPARE(QStringList({made[i][0], made[i][3], made[i][4], made[i][7]}).join(QLatin1Char(' ')), shape[i]);
            QVERIFY(made[i][5].isEmpty() && made[i][6].isEmpty());
        }
        QCOMPARE(made[1][2], made[0][1]);
        QCOMPARE(made[3][2], made[2][1]);
        QCOMPARE(made[6][2], made[5][1]);

        const QString projectName = QStringLiteral("样板楼%1").arg(m_count);
        const test::SavedDocument division = readStored(project, made[1][1]);
        QVERIFY(division.ok);
        QCOMPARE(division.bookmarks.value(QStringLiteral("FBZFBTitle")), QStringLiteral("地基与基础"));
        QCOMPARE(division.bookmarks.value(QStringLiteral("GC工程名称")), projectName);
        QCOMPARE(QStringList({division.cell(2, 2, 1), division.cell(2, 2, 2), division.cell(2, 2, 3)}),
                 QStringList({QStringLiteral("地基"), QStringLiteral("2"), QStringLiteral("合格")}));
        QCOMPARE(QStringList({division.cell(2, 3, 1), division.cell(2, 3, 2), division.cell(2, 3, 3)}),
                 QStringList({QStringLiteral("基础"), QStringLiteral("1"), QStringLiteral("合格")}));
        QCOMPARE(division.cell(2, 4, 1), QString());

        const test::SavedDocument subDivision = readStored(project, made[2][1]);
        QCOMPARE(subDivision.bookmarks.value(QStringLiteral("FBZFBTitle")), QStringLiteral("地基"));
        QCOMPARE(QStringList({subDivision.cell(2, 2, 1), subDivision.cell(2, 2, 2), subDivision.cell(2, 2, 3)}),
                 QStringList({QStringLiteral("素土、灰土地基"), QStringLiteral("2"), QStringLiteral("合格")}));
        QCOMPARE(QStringList({subDivision.cell(2, 3, 1), subDivision.cell(2, 3, 2), subDivision.cell(2, 3, 3)}),
                 QStringList({QStringLiteral("砂和砂石地基"), QStringLiteral("1"), QStringLiteral("合格")}));

        const test::SavedDocument subItem = readStored(project, made[3][1]);
        QCOMPARE(subItem.bookmarks.value(QStringLiteral("SubEntry")), QStringLiteral("素土、灰土地基"));
        QCOMPARE(subItem.bookmarks.value(QStringLiteral("检验批数")), QStringLiteral("2"));
        QCOMPARE(QStringList({subItem.cell(2, 2, 1), subItem.cell(2, 2, 2)}),
                 QStringList({QStringLiteral("一层"), QStringLiteral("合格")}));
        QCOMPARE(QStringList({subItem.cell(2, 3, 1), subItem.cell(2, 3, 2)}),
                 QStringList({QStringLiteral("二层"), QStringLiteral("合格")}));
        QCOMPARE(subItem.cell(2, 4, 1), QString());

        // Again: the earlier folder and everything beneath it go, new IDs come.
        r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> again = rows(r.out);
        QCOMPARE(again.size(), 7);
        QVERIFY(again[0][1].toLongLong() > made[6][1].toLongLong());
        ProjectFile pf;
        pf.open(project);
        for (const QStringList &old : made)
            QVERIFY(pf.documentBytes(old[1].toLongLong()).isEmpty());
        const QList<QStringList> tree = rows(cli({QStringLiteral("tree"), project}).out);
        int folders = 0;
        for (const QStringList &n : tree)
            folders += n.value(4) == QLatin1String("-1");
        QCOMPARE(folders, 1);
        // The folder is the root's last child and ends the display order.
        QCOMPARE(tree[tree.size() - 7][1], again[0][1]);
        QCOMPARE(tree[tree.size() - 7][2], QStringLiteral("1"));
        // Every new row's NodeIndex is its position in display order.
        Query q(pf.connection());
        for (int i = tree.size() - 7; i < tree.size(); ++i) {
            q.setSql(QStringLiteral("Select NodeIndex from ZLTable Where ID=:i"));
            q.setInt(QStringLiteral("i"), tree[i][1].toLongLong());
            q.open();
            QCOMPARE(q.intAt(0), qint64(i));
        }
    }
    CF_TEST_GUARD

    // What the user put into the statistics folder survives the next run: an
    // imported document and a folder of the user's (with its own document)
    // move into the new folder with their content; a document imported beside
    // a sub-item record, whose record goes, moves there too. Only the records
    // the run made are replaced.
    void theUsersNodesStay()
    CF_TRY {
        const QString project = newProject();
        QCOMPARE(add(project, QStringLiteral("010101"), {QStringLiteral("一层")}).size(), 1);
        test::CliRun r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> first = rows(r.out); // folder, division, sub-division, sub-item
        QCOMPARE(first.size(), 4);
        const QString word = m_dir.filePath(QStringLiteral("外来记录.doc"));
        QVERIFY(QFile::copy(QStringLiteral(CF_APP_DIR "/模板库/报验表.doc"), word));
        auto one = [&](const QStringList &args) {
            const test::CliRun made = cli(args);
            if (made.code != 0)
                qWarning("%s", qPrintable(made.err));
            return made.out.trimmed();
        };
        const QString imported = one({QStringLiteral("import"), project, first[0][1], word});
        const QString userFolder = one({QStringLiteral("folder"), project, first[0][1], QStringLiteral("我的资料")});
        const QString inFolder = one({QStringLiteral("import"), project, userFolder, word});
        const QString besideRecord = one({QStringLiteral("import"), project, first[3][1], word});
        for (const QString &id : {imported, userFolder, inFolder, besideRecord})
            QVERIFY(id.toLongLong() > 0);
        const QByteArray content = fileBytes(word);

        r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QList<QStringList> again = rows(r.out);
        const QString folder = again[0][1];
        QVERIFY(folder.toLongLong() > first[0][1].toLongLong());
        // depth, ID, PID, SID, TID, MBID, Code, Name: the records first, then
        // the user's nodes by ID, each with what was beneath it.
        QStringList shape;
        for (const QStringList &n : again)
            shape << QStringList({n[0], n[1], n[2], n[4], n[7]}).join(QLatin1Char(' '));
        const QStringList expected {
            QStringLiteral("1 %1 1 -1 分部(子分部)分项统计").arg(folder),
            QStringLiteral("2 %1 %2 -2 地基与基础").arg(again[1][1], folder),
            QStringLiteral("3 %1 %2 -3 地基").arg(again[2][1], again[1][1]),
            QStringLiteral("4 %1 %2 -4 素土、灰土地基").arg(again[3][1], again[2][1]),
            QStringLiteral("2 %1 %2  外来记录").arg(imported, folder),
            QStringLiteral("2 %1 %2  我的资料").arg(userFolder, folder),
            QStringLiteral("3 %1 %2  外来记录").arg(inFolder, userFolder),
            QStringLiteral("2 %1 %2  外来记录").arg(besideRecord, folder)};
        QCOMPARE(shape, expected);
        // The file reads back the same tree.
        const QList<QStringList> tree = rows(cli({QStringLiteral("tree"), project}).out);
        QCOMPARE(tree.mid(tree.size() - again.size()), again);
        for (const QString &id : {imported, inFolder, besideRecord})
            QCOMPARE(readStoredBytes(project, id), content);
        ProjectFile pf;
        pf.open(project);
        for (const QStringList &old : first)
            QVERIFY(pf.documentBytes(old[1].toLongLong()).isEmpty());
    }
    CF_TEST_GUARD

    // A writer beside this one (the window and the tool share the file) added a
    // folder to the statistics folder after this session read its tree: the
    // run keeps that row too, moved into the new folder.
    void aRowAddedElsewhereStays()
    CF_TRY {
        const QString project = newProject();
        QCOMPARE(add(project, QStringLiteral("010101"), {QStringLiteral("一层")}).size(), 1);
        test::CliRun r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString oldFolder = rows(r.out).value(0).value(1);

        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
        ProjectSession session;
        session.projectPath = project;
        QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
        session.loadProjectTree();
        QVERIFY(session.openLibrary());
        qint64 elsewhere = 0;
        {
            ProjectFile other;
            other.open(project);
            elsewhere = other.maxId() + 1;
            other.insertFolder(elsewhere, 99, oldFolder, QStringLiteral("别处加的"));
        }
        LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
        ProjectView view;
        DocumentCycle cycle(session, &host, view);
        StatisticsRun run(session, cycle, view);
        TreeNode *folder = run.run();
        QVERIFY(folder);
        QVERIFY(folder->id.toLongLong() > elsewhere);
        session.project().close();

        const QList<QStringList> tree = rows(cli({QStringLiteral("tree"), project}).out);
        const auto it = std::find_if(tree.begin(), tree.end(),
                                     [&](const QStringList &n) { return n.value(1) == QString::number(elsewhere); });
        QVERIFY(it != tree.end());
        QCOMPARE(it->value(2), folder->id);
        QCOMPARE(it->value(7), QStringLiteral("别处加的"));
    }
    CF_TEST_GUARD

    // Without document groups nothing is printed and the file stays as it was.
    void nothingToCount()
    CF_TRY {
        const QString project = newProject();
        const QByteArray before = fileBytes(project);
        const test::CliRun r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(fileBytes(project), before);
    }
    CF_TEST_GUARD

    // A fixed form that is missing or has no TJTable fails the run with a
    // message naming it, and the earlier results stay as they were.
    void brokenForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("子分部工程验收记录.doc") << QString()
                                 << QStringLiteral("子分部工程验收记录.doc");
        QTest::newRow("no TJTable") << QStringLiteral("分项工程质量验收表.doc") << QStringLiteral("报验表.doc")
                                    << QStringLiteral("TJTable");
    }
    void brokenForm()
    CF_TRY {
        QFETCH(QString, form);
        QFETCH(QString, replacement);
        QFETCH(QString, message);
        const QString project = newProject();
        QCOMPARE(add(project, QStringLiteral("010101"), {QStringLiteral("一层")}).size(), 1);
        test::CliRun r = cli({QStringLiteral("stats"), project});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString treeBefore = cli({QStringLiteral("tree"), project}).out;

        r = cli({QStringLiteral("stats"), project}, homeWithout(form, replacement));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(cli({QStringLiteral("tree"), project}).out, treeBefore);
        for (const QStringList &n : rows(treeBefore))
            if (n.value(3) == QLatin1String("2"))
                QVERIFY(readStored(project, n[1]).ok);
    }
    CF_TEST_GUARD

    // 报验表 into a document: the six fields from the information, the code
    // table and the tree; a folder is refused.
    void inspectionApplication()
    CF_TRY {
        const QString project = newProject();
        const QStringList lots = add(project, QStringLiteral("010101"), {QStringLiteral("一层")});
        QCOMPARE(lots.size(), 1);
        QVERIFY(cli({QStringLiteral("info"), project, QStringLiteral("--set"), QStringLiteral("监理单位=某监理公司")}).code == 0);
        test::CliRun r = cli({QStringLiteral("inspect"), project, lots[0]});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), lots[0] + QStringLiteral("\tstored"));
        const test::SavedDocument d = readStored(project, lots[0]);
        QVERIFY(d.ok);
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF工程名称")), QStringLiteral("样板楼%1").arg(m_count));
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF监理单位")), QStringLiteral("某监理公司"));
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF分项名称")), QStringLiteral("素土、灰土地基"));
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF验收部位")), QStringLiteral("一层  素土、灰土地基"));
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF附件5")), QStringLiteral("一层  素土、灰土地基检验批质量验收记录"));
        QCOMPARE(d.bookmarks.value(QStringLiteral("CF日期")), dateText(QDate::currentDate()));
        // The document's own content is still there.
        QCOMPARE(d.bookmarks.value(QStringLiteral("CheckPosition")), QStringLiteral("一层"));

        // Printed, the form begins on a page of its own, title and table together.
        const QString pdf = m_dir.filePath(QStringLiteral("inspect.pdf"));
        r = cli({QStringLiteral("export"), project, pdf, QStringLiteral("--node"), lots[0]});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const test::PdfText printed = test::pdfText(pdf);
        const test::PdfWord *record = printed.find(QStringLiteral("素土、灰土地基检验批质量验收记录"));
        const test::PdfWord *title = printed.find(QStringLiteral("报审、报验表"));
        const test::PdfWord *table = printed.find(QStringLiteral("审查或验收意见"));
        QVERIFY(record && title && table);
        QCOMPARE(title->page, record->page + 1); // and no blank page between
        QCOMPARE(table->page, title->page);
        const double height = printed.pages[title->page - 1].height();
        const test::PdfWord *firstOnPage = nullptr;
        for (const test::PdfWord &w : printed.words)
            if (w.page == title->page && (!firstOnPage || w.yMin < firstOnPage->yMin))
                firstOnPage = &w;
        QCOMPARE(firstOnPage->yMin, title->yMin);
        QVERIFY2(title->yMin < height / 4, qPrintable(QString::number(title->yMin)));

        r = cli({QStringLiteral("inspect"), project, QStringLiteral("1")});
        QCOMPARE(r.code, 1);
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestCliStats)
#include "tst_cli_stats.moc"

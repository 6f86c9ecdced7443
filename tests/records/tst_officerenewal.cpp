// A long run on an office of its own (the command-line tool's): the office is
// started anew every so many records, and the run goes on across it — an
// export of every record, and 一次性统计 with its records all made; and the
// same run on the window's office, which takes an office of its own for it.
#include "SeedProject.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "document/DocumentText.h"
#include "document/OfficeProcess.h"
#include "document/RunOffice.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"
#include "records/ProjectOutput.h"
#include "records/StatisticsRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

// One group of each of the first sub-item codes of the sample library, a record under each.
QString makeProject(const QString &folder, int groups)
{
    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    const auto codes = library.codes(CodeTable::SubItem);
    const QString path = QDir(folder).filePath(QStringLiteral("p.GZL"));
    ProjectFile pf;
    test::seedProject(pf, path);
    qint64 id = 1;
    for (int g = 0; g < groups && size_t(g) < codes.size(); ++g) {
        NodeRow group;
        group.pid = QStringLiteral("1");
        group.sid = QStringLiteral("1");
        group.mbid = QStringLiteral("0");
        group.name = QStringLiteral("表格组%1").arg(g);
        group.code = codes[size_t(g)].first;
        const qint64 groupId = ++id;
        pf.insertNode(groupId, id - 1, group);
        NodeRow doc = group;
        doc.pid = QString::number(groupId);
        doc.sid = QStringLiteral("2");
        doc.name = QStringLiteral("一层");
        pf.insertDocument(++id, id - 1, doc, AppFolder::file(QStringLiteral("模板库/分项工程质量验收表.doc")));
    }
    pf.connection().commit();
    return path;
}

} // namespace

class TestOfficeRenewal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetProgressWindowEnabled(false);
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
        OfficeProcess::Options options;
        options.profileDir = m_dir.filePath(QStringLiteral("profile"));
        options.renewable = true;
        m_office = std::make_unique<OfficeProcess>(options);
        m_office->start();
        QVERIFY2(m_office->waitUntilReady(120000), qPrintable(m_office->errorString()));
        m_session.projectPath = makeProject(m_dir.path(), int(ProjectOutput::RenewEvery) + 10);
        QCOMPARE(m_session.openProject(), ProjectSession::OpenResult::Opened);
        QVERIFY(m_session.openLibrary());
        m_session.loadProjectTree();
    }

    void exportGoesOnAcrossRenewal()
    CF_TRY {
        const qint64 before = m_office->processId();
        ProjectOutput output(m_session, m_office.get());
        output.select({});
        QVERIFY(output.records().size() > size_t(ProjectOutput::RenewEvery));
        OutputObserver observer;
        const OutputRun run = output.exportEach(m_dir.filePath(QStringLiteral("out")), false, observer);
        QCOMPARE(run.results.size(), output.records().size());
        QVERIFY2(run.failures().empty(), qPrintable(run.failureReport()));
        for (const OutputResult &r : run.results)
            QVERIFY(r.pages > 0 && QFileInfo(r.file).size() > 0);
        QVERIFY(m_office->processId() != before);
    }
    CF_TEST_GUARD

    void statisticsGoOnAcrossRenewal()
    CF_TRY {
        const qint64 before = m_office->processId();
        LibreOfficeHost host(m_office.get(), LibreOfficeHost::Mode::Hidden);
        ProjectView view;
        DocumentCycle cycle(m_session, &host, view);
        StatisticsRun run(m_session, cycle, view);
        TreeNode *folder = run.run();
        QVERIFY(folder);
        size_t records = 0;
        std::vector<const TreeNode *> stack {folder};
        while (!stack.empty()) {
            const TreeNode *n = stack.back();
            stack.pop_back();
            stack.insert(stack.end(), n->children.begin(), n->children.end());
            if (n != folder) {
                ++records;
                QVERIFY(!m_session.project().documentBytes(n->id.toLongLong()).isEmpty());
            }
        }
        QVERIFY(records > StatisticsRun::RenewEvery);
        QVERIFY(m_office->processId() != before);
        QVERIFY(m_office->isReady());
    }
    CF_TEST_GUARD

    // 一次性统计 from the window, whose host is on an office others use: with
    // more records than the interval the records are made in an office of the
    // run's own, started anew between them, and each record has the text a
    // run on the window's office gives it; the window's office stays as it was.
    void statisticsOfWindowInOfficeOfItsOwn()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        const qint64 windowOffice = test::office()->processId();
        struct Interval
        {
            ~Interval() { RunOffice::setRenewEvery(0); }
        } interval;
        QStringList texts[2];
        int renewals[2] = {-1, -1};
        for (const int every : {100000, 100}) {
            RunOffice::setRenewEvery(every);
            LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
            ProjectView view;
            DocumentCycle cycle(m_session, &host, view);
            StatisticsRun run(m_session, cycle, view);
            TreeNode *folder = run.run();
            QVERIFY(folder);
            QStringList &text = texts[every == 100];
            std::vector<const TreeNode *> stack(folder->children.rbegin(), folder->children.rend());
            while (!stack.empty()) {
                const TreeNode *n = stack.back();
                stack.pop_back();
                stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
                const QString file = m_dir.filePath(QStringLiteral("record.doc"));
                QVERIFY(m_session.project().readDocument(n->id.toLongLong(), file));
                text << n->name + QLatin1Char('\n')
                            + documentText(test::office(), file, m_dir.filePath(QStringLiteral("scratch"))).join(QLatin1Char('\n'));
            }
            renewals[every == 100] = run.renewals();
            QVERIFY(!host.HasDocument());
        }
        QVERIFY(texts[0].size() > 200);
        QCOMPARE(renewals[0], 0);
        QCOMPARE(renewals[1], (int(texts[1].size()) - 1) / 100);
        QCOMPARE(texts[1].size(), texts[0].size());
        for (int i = 0; i < texts[0].size(); ++i)
            QVERIFY2(texts[0][i].contains(QStringLiteral("验收")), qPrintable(texts[0][i].left(200)));
        for (int i = 0; i < texts[0].size(); ++i)
            QVERIFY2(texts[1][i] == texts[0][i], qPrintable(QStringLiteral("record %1: %2").arg(i).arg(texts[1][i].left(200))));
        QCOMPARE(test::office()->processId(), windowOffice);
    }
    CF_TEST_GUARD

    void cleanupTestCase()
    {
        m_session.project().close();
        m_office.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OfficeProcess> m_office;
    ProjectSession m_session;
};

QTEST_MAIN(TestOfficeRenewal)
#include "tst_officerenewal.moc"

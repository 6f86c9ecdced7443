// 一次性统计 on a project of a few hundred nodes with the real office: the
// records' tables are written without moving the cursor cell by cell, and
// every record reads as it does when the cursor types it (the reference run
// below goes through that cell-by-cell path).
#include "SeedProject.h"
#include "OfficeFixture.h"
#include "TestGuard.h"
#include "FormReading.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"
#include "records/StatisticsRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace cf;

namespace {

// Counts the cursor's cell-by-cell calls; typeByCursor: the tables are typed
// through them, as the generic host does.
class CursorCountingHost : public LibreOfficeHost
{
public:
    CursorCountingHost(OfficeProcess *office, bool typeByCursor)
        : LibreOfficeHost(office, Mode::Hidden), m_typeByCursor(typeByCursor)
    {
    }
    int moves = 0;
    void InsertAfter(const QString &text) override
    {
        ++moves;
        LibreOfficeHost::InsertAfter(text);
    }
    void MoveRightCell() override
    {
        ++moves;
        LibreOfficeHost::MoveRightCell();
    }
    void MoveLeftCell() override
    {
        ++moves;
        LibreOfficeHost::MoveLeftCell();
    }
    void MoveDown() override
    {
        ++moves;
        LibreOfficeHost::MoveDown();
    }
    void FillTableAtBookmark(const QString &bookmark, const std::vector<QStringList> &rows) override
    {
        if (m_typeByCursor)
            DocumentHost::FillTableAtBookmark(bookmark, rows);
        else
            LibreOfficeHost::FillTableAtBookmark(bookmark, rows);
    }

private:
    bool m_typeByCursor;
};

// The seed with the sample library, groups of sub-item codes spread over its
// code table (whole sub-divisions of them, and a division with more
// sub-divisions than its form has rows), documents under each; one group has
// more documents than the sub-item form has rows.
QString makeProject(const QString &folder, const QString &name)
{
    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    const auto codes = library.codes(CodeTable::SubItem);
    const QString path = QDir(folder).filePath(name);
    const QString blob = QDir(folder).filePath(QStringLiteral("blob"));
    QFile f(blob);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(64, 'x'));
    f.close();
    ProjectFile pf;
    test::seedProject(pf, path);
    qint64 id = 1;
    const int groups = 60;
    for (int g = 0; g < groups; ++g) {
        const QString code = codes[size_t(g) * codes.size() / groups].first;
        NodeRow group;
        group.pid = QStringLiteral("1");
        group.sid = QStringLiteral("1");
        group.mbid = QStringLiteral("0");
        group.name = QStringLiteral("表格组%1").arg(g);
        group.code = g % 7 == 3 ? code.toLower() + QStringLiteral(" ") : code;
        const qint64 groupId = ++id;
        pf.insertNode(groupId, id - 1, group);
        const int count = g == 5 ? 34 : 2 + g % 6;
        for (int d = 0; d < count; ++d) {
            NodeRow doc = group;
            doc.pid = QString::number(groupId);
            doc.sid = QStringLiteral("2");
            doc.name = d % 5 == 4 ? QStringLiteral("第%1层 轴线①～⑧ 梁、板、柱及楼梯间的钢筋安装与隐蔽验收").arg(d + 1)
                                  : QStringLiteral("%1层").arg(d + 1);
            pf.insertDocument(++id, id - 1, doc, blob);
        }
    }
    pf.connection().commit();
    return path;
}

// Every record of the run's folder in tree order: its name and what it reads
// (each table's cells, row by row, and each bookmark's text).
QList<std::pair<QString, QString>> recordTexts(ProjectSession &session, const TreeNode *folder, const QString &scratch)
{
    QList<std::pair<QString, QString>> texts;
    std::vector<const TreeNode *> stack(folder->children.rbegin(), folder->children.rend());
    while (!stack.empty()) {
        const TreeNode *r = stack.back();
        stack.pop_back();
        stack.insert(stack.end(), r->children.rbegin(), r->children.rend());
        const QString file = QDir(scratch).filePath(QStringLiteral("record.doc"));
        QFile::remove(file);
        if (!session.project().readDocument(r->id.toLongLong(), file))
            throw Error(QStringLiteral("no document in ") + r->id);
        const test::SavedDocument doc = test::readSaved(file);
        if (!doc.ok)
            throw Error(QStringLiteral("unreadable record ") + r->name);
        QString text;
        for (const auto &table : doc.tables) {
            for (const QStringList &row : table)
                text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
            text += QLatin1Char('\f');
        }
        QStringList marks = doc.bookmarks.keys();
        marks.removeAll(QStringLiteral("TJTable")); // a place, not a field
        std::sort(marks.begin(), marks.end());
        for (const QString &m : marks)
            text += m + QLatin1Char('=') + doc.bookmarks.value(m) + QLatin1Char('\n');
        texts.append({r->name, text});
    }
    return texts;
}

} // namespace

class TestStatisticsTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        SetProgressWindowEnabled(false);
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QVERIFY(QDir().mkpath(WorkDir::path()));
    }

    void recordsReadAsTypedCellByCell()
    CF_TRY {
        QList<std::pair<QString, QString>> texts[2];
        int moves[2] = {0, 0};
        for (int typed = 0; typed < 2; ++typed) {
            ProjectSession session;
            session.projectPath = makeProject(m_dir.path(), QStringLiteral("p%1.GZL").arg(typed));
            QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
            QVERIFY(session.openLibrary());
            session.loadProjectTree();
            QVERIFY(session.projectModel().tree().size() > 300);
            CursorCountingHost host(test::office(), typed == 1);
            ProjectView view;
            DocumentCycle cycle(session, &host, view);
            StatisticsRun run(session, cycle, view);
            TreeNode *folder = run.run();
            QVERIFY(folder);
            texts[typed] = recordTexts(session, folder, m_dir.path());
            moves[typed] = host.moves;
        }
        QCOMPARE(moves[0], 0);
        QVERIFY(moves[1] > 0);
        QCOMPARE(texts[0].size(), texts[1].size());
        QVERIFY(texts[0].size() > 40);
        for (qsizetype i = 0; i < texts[0].size(); ++i) {
            QCOMPARE(texts[0][i].first, texts[1][i].first);
            QCOMPARE(texts[0][i].second, texts[1][i].second);
        }
        // Not two empty tables alike: the rows are there, clipped where the form ends.
        const auto longest = std::max_element(texts[0].begin(), texts[0].end(), [](const auto &a, const auto &b) {
            return a.second.count(QStringLiteral("合格")) < b.second.count(QStringLiteral("合格"));
        });
        QCOMPARE(longest->second.count(QStringLiteral("合格")), 30);
        QVERIFY(longest->second.contains(QStringLiteral("第5层 轴线①～⑧ 梁、板、柱及楼梯间的钢筋安装与隐蔽验收")));
    }
    CF_TEST_GUARD

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestStatisticsTables)
#include "tst_statisticstables.moc"

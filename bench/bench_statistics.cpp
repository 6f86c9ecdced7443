// 一次性统计 on a project of 20,000 nodes with 600 document groups over all ten
// divisions of the sample library, in the hidden office. Against it, in the
// same run and interleaved: the office opening, filling (the same cells) and
// storing the same fixed forms by itself, once per record. Prints milliseconds
// per record, the ratio, and the share of the run the counting takes.
// Usage: bench_statistics [ROUNDS] (default 2; a round takes several minutes).
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"
#include "records/StatisticsRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace cf;

namespace {

constexpr int Nodes = 20000;
constexpr int Groups = 600;

class NoView : public DocumentView
{
public:
    void hideDocumentTab() override {}
    void showDocumentTab(const QString &) override {}
    void setOfficeGroupEnabled(bool) override {}
    void setNewTableVisible(bool) override {}
    void setSelectionText(const QString &) override {}
};

// The seed with the sample library, a root, 600 groups of sub-item codes spread
// over the code table, and documents of the group's code under each.
QString makeProject(const QString &folder, const std::vector<std::pair<QString, QString>> &codes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("p.GZL"));
    QFile::copy(AppFolder::file(QStringLiteral("模板库/StandardFile.GDB")), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString blob = QDir(folder).filePath(QStringLiteral("blob"));
    QFile f(blob);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4096, 'x'));
    f.close();
    ProjectFile pf;
    pf.open(path);
    pf.setTemplateName(QStringLiteral("建筑工程.GMB"));
    pf.connection().beginTransaction();
    NodeRow root;
    root.pid = QStringLiteral("0");
    root.sid = QStringLiteral("-1");
    root.name = QStringLiteral("工程");
    pf.insertNode(1, 0, root);
    qint64 id = 1;
    const int perGroup = (Nodes - 1 - Groups) / Groups;
    for (int g = 0; g < Groups; ++g) {
        const QString code = codes[size_t(g) * codes.size() / Groups].first;
        NodeRow group;
        group.pid = QStringLiteral("1");
        group.sid = QStringLiteral("1");
        group.mbid = QStringLiteral("0");
        group.name = QStringLiteral("表格组%1").arg(g);
        group.code = code;
        const qint64 groupId = ++id;
        pf.insertNode(groupId, id - 1, group);
        const int count = g + 1 == Groups ? int(Nodes - id) : perGroup;
        for (int d = 0; d < count; ++d) {
            NodeRow doc = group;
            doc.pid = QString::number(groupId);
            doc.sid = QStringLiteral("2");
            doc.name = QStringLiteral("%1层").arg(d + 1);
            pf.insertDocument(++id, id - 1, doc, blob);
        }
    }
    pf.connection().commit();
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
    const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    AppFolder::setPath(QStringLiteral(CF_APP_DIR));
    QTemporaryDir dir;
    WorkDir::setPath(dir.filePath(QStringLiteral("work")) + QLatin1Char('/'));
    QDir().mkpath(WorkDir::path());
    OfficeProcess::Options options;
    options.profileDir = dir.filePath(QStringLiteral("profile"));
    OfficeProcess office(options);
    office.start();
    if (!office.waitUntilReady(120000)) {
        std::fprintf(stderr, "office did not start: %s\n", qPrintable(office.errorString()));
        return 1;
    }
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);

    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    const QString project = makeProject(dir.path(), library.codes(CodeTable::SubItem));
    ProjectSession session;
    session.projectPath = project;
    if (session.openProject() != ProjectSession::OpenResult::Opened || !session.openLibrary()) {
        std::fprintf(stderr, "cannot open the project or the library\n");
        return 1;
    }
    session.loadProjectTree();
    NoView documentView;
    DocumentCycle cycle(session, &host, documentView);
    StatisticsView view;

    std::printf("%-6s %8s %8s %12s %12s %8s %10s\n", "round", "nodes", "records", "ours ms/rec", "floor ms/rec", "ratio",
                "counting");
    for (int round = 0; round < Rounds; ++round) {
        const qint64 nodes = qint64(session.projectModel().tree().size());
        QElapsedTimer t;
        t.start();
        StatisticsRun run(session, cycle, view);
        TreeNode *folder = run.dxBarFBFxSumClick();
        const double runMs = t.nsecsElapsed() / 1e6;
        std::vector<const TreeNode *> records;
        std::vector<const TreeNode *> stack(folder->children.rbegin(), folder->children.rend());
        while (!stack.empty()) {
            const TreeNode *r = stack.back();
            stack.pop_back();
            records.push_back(r);
            stack.insert(stack.end(), r->children.rbegin(), r->children.rend());
        }

        // The counting alone, on the tree as the run found it (less the new folder).
        t.restart();
        qint64 sink = 0;
        {
            const StatisticsCounts counts(session.projectModel().tree());
            for (const QString &d : counts.divisions())
                for (const QString &s : counts.subDivisions())
                    if (StatisticsCounts::beginsWith(s, d))
                        sink += counts.subItemCount(s);
            for (const QString &s : counts.subDivisions())
                for (const QString &i : counts.subItems())
                    if (StatisticsCounts::beginsWith(i, s))
                        sink += counts.documentsBeginningWith(i) + qint64(counts.documentsOf(i).size());
        }
        const double countMs = t.nsecsElapsed() / 1e6;

        // The floor: the office alone, the same form and the same cells per record.
        const QString copy = dir.filePath(QStringLiteral("floor.doc"));
        t.restart();
        for (const TreeNode *r : records) {
            const StatisticsRun::Kind kind = r->tid == QLatin1String("-2") ? StatisticsRun::Kind::Division
                : r->tid == QLatin1String("-3")                              ? StatisticsRun::Kind::SubDivision
                                                                              : StatisticsRun::Kind::SubItem;
            QFile::remove(copy);
            QFile::copy(StatisticsRun::formPath(kind), copy);
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            host.OpenDocument(copy);
            PourAllInfo(host, session.InfoBookmarks, false);
            host.SetBookmarkText(kind == StatisticsRun::Kind::SubItem ? bookmarks::SubEntry : bookmarks::FBZFBTitle, r->name,
                                 bookmarks::ReplaceMode);
            host.SetBookmarkText(bookmarks::TJTable, QString(), bookmarks::GetMarkMode);
            const int rows = kind == StatisticsRun::Kind::SubItem ? 32 : std::max<int>(1, int(r->children.size()));
            const int cells = kind == StatisticsRun::Kind::SubItem ? 2 : 3;
            for (int i = 0; i < rows && host.SelectionTablesCount() > 0; ++i) {
                for (int c = 0; c < cells; ++c) {
                    host.InsertAfter(QStringLiteral("合格"));
                    if (c + 1 < cells)
                        host.MoveRightCell();
                }
                for (int c = 1; c < cells; ++c)
                    host.MoveLeftCell();
                host.MoveDown();
            }
            host.SaveDocument();
            host.CloseDocument();
        }
        const double floorMs = t.nsecsElapsed() / 1e6;
        const double n = double(records.size());
        std::printf("%-6d %8lld %8zu %12.1f %12.1f %8.2f %9.2f%%%s\n", round + 1, nodes, records.size(), runMs / n,
                    floorMs / n, runMs / floorMs, 100.0 * countMs / runMs, sink < 0 ? "!" : "");
        std::fflush(stdout);
    }
    return 0;
}

// Adding 100 documents from one template of the sample library in one
// addition, on projects of 2,000 and 20,000 nodes, in the hidden office.
// Against it, in the same run and interleaved: the office opening, filling and
// storing the same form 100 times by itself. Prints milliseconds per document
// and the ratio; the per-document cost should not grow with the project.
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace cf;

namespace {

constexpr int Documents = 100;
constexpr int Rounds = 3;
const QString TemplateId = QStringLiteral("7"); // 素土、灰土地基检验批质量验收记录

class NoView : public DocumentView
{
public:
    void hideDocumentTab() override {}
    void showDocumentTab(const QString &) override {}
    void setOfficeGroupEnabled(bool) override {}
    void setNewTableVisible(bool) override {}
    void setSelectionText(const QString &) override {}
};

// The seed file with the sample library's name, a root and nodes - 1 more
// rows: folders of 99 documents each, every document a small stored file.
QString makeProject(const QString &folder, int nodes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("p%1.GZL").arg(nodes));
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
    qint64 folderId = 0;
    while (id < nodes) {
        if ((id - 1) % 100 == 0) {
            folderId = ++id;
            pf.insertFolder(folderId, id - 1, QStringLiteral("1"), QStringLiteral("目录%1").arg(folderId));
            continue;
        }
        NodeRow d;
        d.pid = QString::number(folderId);
        d.sid = QStringLiteral("2");
        d.name = QStringLiteral("文档%1").arg(++id);
        pf.insertDocument(id, id - 1, d, blob);
    }
    pf.connection().commit();
    return path;
}

struct Measured
{
    std::vector<double> addition, floor;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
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

    QStringList names;
    for (int i = 1; i <= Documents; ++i)
        names << QStringLiteral("%1层").arg(i);

    std::printf("%-8s %-10s %12s %12s %8s\n", "nodes", "path", "ours ms/doc", "floor ms/doc", "ratio");
    for (int nodes : {2000, 20000}) {
        const QString project = makeProject(dir.path(), nodes);
        ProjectSession session;
        session.projectPath = project;
        if (session.openProject() != ProjectSession::OpenResult::Opened || !session.openLibrary()) {
            std::fprintf(stderr, "cannot open the project or the library\n");
            return 1;
        }
        session.loadProjectTree();
        session.loadTemplateTree();
        NoView documentView;
        DocumentCycle cycle(session, &host, documentView);
        AdditionView view;
        DocumentAddition addition(session, cycle, view);
        TreeNode *templateNode = session.templateModel().tree().find(TemplateId);
        const QString copy = dir.filePath(QStringLiteral("floor.doc"));

        for (int round = 0; round < Rounds; ++round) {
            QElapsedTimer t;
            t.start();
            const auto result = addition.AddTemplateDocuments(templateNode, nullptr, names);
            const double ours = t.nsecsElapsed() / 1e6 / Documents;
            if (host.HasDocument())
                host.CloseDocument();
            session.CurrentDocID = -1;

            // The floor: the office alone opens, fills and stores the same form.
            QFile::remove(copy);
            session.library().unpackTemplate(TemplateId.toLongLong(), copy);
            t.restart();
            for (int i = 0; i < Documents; ++i) {
                host.OpenDocument(copy);
                PourAllInfo(host, session.InfoBookmarks, false);
                host.SetBookmarkText(bookmarks::CheckPosition, names[i], bookmarks::ReplaceMode);
                WriteCodeCells(host, i + 1);
                host.SetBookmarkText(bookmarks::SubEntry, QStringLiteral("素土、灰土地基"), bookmarks::ReplaceMode);
                host.SaveDocument();
                host.CloseDocument();
            }
            const double floor = t.nsecsElapsed() / 1e6 / Documents;
            std::printf("%-8d %-10s %12.1f %12.1f %8.2f\n", nodes, result.newGroup ? "new group" : "existing", ours,
                        floor, ours / floor);
            std::fflush(stdout);
        }
    }
    return 0;
}

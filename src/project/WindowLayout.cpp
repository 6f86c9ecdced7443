/*
 * Keeps a project window's look between runs in the user's layout settings. Splitter states are
 * stored once for all projects, while the open folders and the last record go into a group derived
 * from the project's path. save writes all of it; restoreSplitters needs only the window, but
 * openFolders and lastRecord look saved IDs up in the project tree, so they need it loaded first.
 */
#include "project/WindowLayout.h"

#include "base/UserLayout.h"
#include "project/NodeTree.h"
#include "project/ProjectSession.h"
#include "project/TreeModel.h"

#include <QApplication>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace cf::windowlayout {

namespace {
const QString MainKey = QStringLiteral("ProjectWindow/mainSplitter");
const QString LeftKey = QStringLiteral("ProjectWindow/leftPane");
const QString ExpandedKey = QStringLiteral("expanded");
const QString RecordKey = QStringLiteral("record");
const QString PathKey = QStringLiteral("path");

QSplitter *splitter(QWidget &window, const QString &name)
{
    // Null when the window has no splitter of that name; callers then skip it.
    return window.findChild<QSplitter *>(name);
}
} // namespace

void save(QWidget &window, ProjectSession &session, const TreeNode *focused, bool recordBack)
{
    auto settings = userlayout::open();
    if (QSplitter *s = splitter(window, QStringLiteral("mainSplitter")))
        settings->setValue(MainKey, s->saveState());
    if (QSplitter *s = splitter(window, QStringLiteral("leftPane")))
        settings->setValue(LeftKey, s->saveState());

    // A window whose tree never loaded has nothing to say about it.
    if (session.projectModel().tree().isEmpty())
        return;
    QStringList expanded;
    // Nodes flagged as expanded but without children are left out, matching the test openFolders
    // makes when reading.
    for (TreeNode *n : session.projectModel().tree().nodeOrder())
        if (n->expanded && !n->children.empty())
            expanded << n->id;
    settings->beginGroup(userlayout::projectGroup(session.projectPath));
    settings->setValue(PathKey, session.projectPath);
    settings->setValue(ExpandedKey, expanded);
    if (!recordBack) {
        // The saved record stands.
    } else if (session.currentDocId != -1) {
        // An open document, any ID other than -1, wins over the focused node. With neither a
        // document open nor one focused, the key is removed so that an older record does not come
        // back.
        settings->setValue(RecordKey, QString::number(session.currentDocId));
    } else if (focused && focused->isDocument()) {
        settings->setValue(RecordKey, focused->id);
    } else {
        settings->remove(RecordKey);
    }
    settings->endGroup();
}

void restoreSplitters(QWidget &window)
{
    auto settings = userlayout::open();
    // With nothing saved the byte array is empty, and restoreState leaves the splitter as it is.
    if (QSplitter *s = splitter(window, QStringLiteral("mainSplitter")))
        s->restoreState(settings->value(MainKey).toByteArray());
    if (QSplitter *s = splitter(window, QStringLiteral("leftPane")))
        s->restoreState(settings->value(LeftKey).toByteArray());
}

QList<TreeNode *> openFolders(ProjectSession &session)
{
    auto settings = userlayout::open();
    settings->beginGroup(userlayout::projectGroup(session.projectPath));
    const QStringList expanded = settings->value(ExpandedKey).toStringList();
    settings->endGroup();
    const NodeTree &tree = session.projectModel().tree();
    QList<TreeNode *> folders;
    // Folders deleted or emptied since the save are passed over without an error.
    for (const QString &id : expanded)
        if (TreeNode *n = tree.find(id); n && !n->children.empty())
            folders << n;
    return folders;
}

TreeNode *lastRecord(ProjectSession &session)
{
    // A question is open (the recovery offer at start may be about this very
    // record): the user's answer comes first, the record waits for a click.
    if (QApplication::activeModalWidget())
        return nullptr;
    auto settings = userlayout::open();
    settings->beginGroup(userlayout::projectGroup(session.projectPath));
    const QString id = settings->value(RecordKey).toString();
    settings->endGroup();
    if (id.isEmpty())
        return nullptr;
    TreeNode *n = session.projectModel().tree().find(id);
    // An ID that now belongs to no node, or to one that is not a document, counts as no record.
    return n && n->isDocument() ? n : nullptr;
}

} // namespace cf::windowlayout

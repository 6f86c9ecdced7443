#pragma once

#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "project/TreeModel.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace cf {

// One open project: its file, its template library, both trees, the last-ID
// counter, the document state and the project-information lists. The project
// window observes it; the command-line tool and tests drive it directly.
class ProjectSession : public QObject
{
    Q_OBJECT
public:
    enum class OpenResult { Opened, ConnectFailed, ReadOnly, LibraryMissing };

    explicit ProjectSession(QObject *parent = nullptr);

    // Set by the creator before openProject().
    QString projectPath;   // the window caption
    QString openPath;      // the file to connect to, when not projectPath (the CLI builds in a side file)
    QString TemplateFileName;
    bool IsNewProject = false;

    qint64 LastID = 0;
    qint64 CurrentDocID = -1;
    QString CurrentTemplateID;
    QStringList InfoBookmarks;         // "name=value", every shown field
    QStringList FlaggedInfoBookmarks;  // the same for RefFlag -1

    ProjectFile &project() { return m_project; }
    TemplateLibrary &library() { return *m_library; }
    TreeModel &projectModel() { return m_projectModel; }
    TreeModel &templateModel() { return m_templateModel; }

    // Opens the project file and, for a new one, writes its template name and
    // root row; for an existing one reads the template name, checks that the
    // library exists, sets LastID and builds the info lists. A file that cannot
    // be opened (ProjectFile::open: missing, a folder, not a project file,
    // damaged) gives ConnectFailed, one that can only be read ReadOnly, with
    // openError saying why; statement errors throw.
    // An existing file whose ZLTable is empty (a creation that stopped before its
    // root row) gets its root row now, as a new project would.
    OpenResult openProject();
    QString openError;
    // Reads ZLTable into the project model (one model reset).
    void loadProjectTree();
    // Opens TemplateFileName in 模板库; false (silently) when it cannot be opened.
    bool openLibrary();
    bool openLibraryFile(const QString &path);
    // Loads the template tree under the progress window.
    void loadTemplateTree();

    // openOtherTemplateLibrary's work once the file is chosen: path is opened
    // and read whole first; only then do the library connection and the
    // template tree switch to it, and CurrentTemplateID is reset. On an error
    // (not a library, wrong key, no Templet) the old library and tree stay.
    // The project's own library name is not changed.
    void switchLibrary(const QString &path);

    // The missing-library message, line by line.
    QString missingLibraryMessage() const;
    QString libraryPath() const;

    // Empties and refills InfoBookmarks and FlaggedInfoBookmarks from GCInfo.
    void BuildInfoLists();
    // First entry with that name, or empty.
    static QString infoValue(const QStringList &entries, const QString &name);
    static QString entryName(const QString &entry);

    // The ID of a new row, inside the caller's write transaction: above LastID
    // and above every ID in the file (another writer may have added rows).
    qint64 nextId() { return LastID = m_project.nextFreeId(LastID); }

    // The one way a single node is made: cells get the next ID and become the
    // last child of parent, then write(node) writes its row, all inside one
    // write transaction; when the write fails the node goes again, so the tree
    // never shows a row the file does not have.
    TreeNode *makeNode(TreeNode *parent, TreeNode cells, const std::function<void(TreeNode *)> &write);

    // Adds a folder as the last child of parent, writes its row; returns the node.
    TreeNode *addFolder(TreeNode *parent, const QString &name);

private:
    void createRootRow();

    ProjectFile m_project;
    std::unique_ptr<TemplateLibrary> m_library = std::make_unique<TemplateLibrary>();
    TreeModel m_projectModel {TreeModel::ProjectTree};
    TreeModel m_templateModel {TreeModel::TemplateTree};
};

} // namespace cf

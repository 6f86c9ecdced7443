#pragma once

#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "project/TreeModel.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace cf {

// What a user of a project file needs of it: the window and every
// chengfeng-cli verb say which, and ProjectSession::open gives it.
struct ProjectNeeds
{
    ProjectFile::Access access = ProjectFile::Access::ReadWrite;
    bool tree = false;    // lastId and the project tree
    bool office = false;  // documents are written: the library's name and the info lists
    bool library = false; // the project's own template library is opened too
};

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
    QString templateFileName;
    bool isNewProject = false;

    qint64 lastId = 0;
    qint64 currentDocId = -1;
    QString currentTemplateId;
    QStringList infoBookmarks;         // "name=value", every shown field
    QStringList flaggedInfoBookmarks;  // the same for RefFlag -1

    ProjectFile &project() { return m_project; }
    TemplateLibrary &library() { return *m_library; }
    TreeModel &projectModel() { return m_projectModel; }
    TreeModel &templateModel() { return m_templateModel; }

    using Needs = ProjectNeeds;
    // Looks only: a write-protected file is fine and nothing is ever written.
    static constexpr Needs ReadOnly {ProjectFile::Access::Read};
    static constexpr Needs ReadTree {ProjectFile::Access::Read, true};
    // For writing: a write-protected or damaged file is refused.
    static constexpr Needs Writable {ProjectFile::Access::ReadWrite};
    static constexpr Needs WritableTree {ProjectFile::Access::ReadWrite, true};
    // For check --repair: for writing, but a damaged file is what it is for.
    static constexpr Needs Repair {ProjectFile::Access::Repair};
    // For the office's work on documents, with or without the project's library.
    static constexpr Needs Office {ProjectFile::Access::ReadWrite, true, true};
    static constexpr Needs OfficeWithLibrary {ProjectFile::Access::ReadWrite, true, true, true};

    // Connects to path as needs say (path is the caption when projectPath is
    // empty), after taking away what a killed run left beside it (not for a
    // repair). A missing file, a wrong password or a foreign file throws a
    // readable cf::Error naming the file; see ProjectFile::open for each
    // access. A missing or unreadable library throws missingLibraryMessage().
    void open(const QString &path, const Needs &needs);

    // The window's open: open() for writing, then for a new project writes its
    // template name and root row; for an existing one reads the template name,
    // checks that the library exists, sets lastId and builds the info lists. A file that cannot
    // be opened (ProjectFile::open: missing, a folder, not a project file,
    // damaged) gives ConnectFailed, one that can only be read ReadOnly, with
    // openError saying why; statement errors throw.
    // An existing file whose ZLTable is empty (a creation that stopped before its
    // root row) gets its root row now, as a new project would.
    OpenResult openProject();
    QString openError;
    // A file the integrity check found damaged: from now on every write on
    // it is refused with DamagedWritesMessage (a store then keeps the edit
    // as a recovery copy), so that nothing is written over damaged pages.
    void stopWritesForDamage();
    // What the user is told: what is damaged (findings, the check's lines),
    // that nothing more is written, and how to save what can still be read.
    static QString damagedMessage(const QString &path, const QStringList &findings);
    static inline const QString DamagedWritesMessage = QStringLiteral(
        "工程文件 %1 已损坏，为免损坏扩大，程序不再写入它，这次的修改没有存入工程。");

    // Reads ZLTable into the project model (one model reset).
    void loadProjectTree();
    // Whether another writer (chengfeng-cli, another window) changed the
    // project tree in the file since it was last read: a commit of theirs
    // that leaves every node as this tree shows it (a document's content, the
    // history's trimming, the content index) does not count, nor do this
    // session's own writes.
    bool fileChangedElsewhere();
    // Opens templateFileName in 模板库; false (silently) when it cannot be opened.
    bool openLibrary();
    bool openLibraryFile(const QString &path);
    // Loads the template tree under the progress window (without it: behind
    // the splash, where nothing else is on screen).
    void loadTemplateTree(bool showProgress = true);

    // openOtherTemplateLibrary's work once the file is chosen: path is opened
    // and read whole first; only then do the library connection and the
    // template tree switch to it, and currentTemplateId is reset. On an error
    // (not a library, wrong key, no Templet) the old library and tree stay.
    // The project's own library name is not changed.
    void switchLibrary(const QString &path);

    // The missing-library message, line by line.
    QString missingLibraryMessage() const;
    QString libraryPath() const;

    // Empties and refills infoBookmarks and flaggedInfoBookmarks from GCInfo.
    void buildInfoLists();
    // First entry with that name, or empty.
    static QString infoValue(const QStringList &entries, const QString &name);
    static QString entryName(const QString &entry);

    // The ID of a new row, inside the caller's write transaction: above lastId
    // and above every ID in the file (another writer may have added rows).
    qint64 nextId() { return lastId = m_project.nextFreeId(lastId); }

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
    qint64 m_treeVersion = -1; // data_version when the tree was read
    std::unique_ptr<TemplateLibrary> m_library = std::make_unique<TemplateLibrary>();
    TreeModel m_projectModel {TreeModel::ProjectTree};
    TreeModel m_templateModel {TreeModel::TemplateTree};
};

} // namespace cf

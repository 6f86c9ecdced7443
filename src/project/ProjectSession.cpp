#include "project/ProjectSession.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Progress.h"
#include "data/Passwords.h"
#include "data/ProjectCheck.h"
#include "data/SiblingOrder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>

namespace cf {

namespace {
constexpr int ReadOnlyCode = 8; // SQLITE_READONLY

// One tree load: the model is reset once, and however the load ends the rows
// that waited for a parent are placed and the model is usable again.
struct TreeLoad
{
    TreeLoad(TreeModel &m, QHash<qint64, qint64> order = {})
        : model(m), tree(m.tree()), siblingOrder(std::move(order))
    {
        model.beginLoad();
    }
    ~TreeLoad()
    {
        tree.finish();
        tree.applySiblingOrder(siblingOrder);
        model.endLoad();
    }
    TreeModel &model;
    NodeTree &tree;
    QHash<qint64, qint64> siblingOrder;
};

// The progress window is up for one scope, and goes however the scope ends.
struct ProgressScope
{
    explicit ProgressScope(const QString &title) { ShowProgress(title, 0); }
    ~ProgressScope() { CloseProgress(); }
};
} // namespace

ProjectSession::ProjectSession(QObject *parent)
    : QObject(parent)
{
}

QString ProjectSession::libraryPath() const
{
    // The name comes from the project file: one with a folder in it would lead
    // out of 模板库, so it names no library at all.
    const QString &name = templateFileName;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return {};
    return AppFolder::templateLibrary(name);
}

QString ProjectSession::missingLibraryMessage() const
{
    return QStringLiteral("警告：您打开的工程文件：\n\n      ") + projectPath
        + QStringLiteral("\n\n      对应的资料模板：<") + templateFileName
        + QStringLiteral(">\n\n无法找到,请确认安装包是否完整？");
}

void ProjectSession::createRootRow()
{
    lastId = m_project.insertRoot(projectPath);
}

void ProjectSession::open(const QString &path, const Needs &needs)
{
    // A malformed key is the settings' fault, not the file's: that is said.
    Passwords::check(PasswordKind::Project);
    if (projectPath.isEmpty())
        projectPath = path;
    if (needs.access != ProjectFile::Access::Repair) {
        ProjectFile::checkPath(path);
        projectcheck::removeLeftovers(path);
    }
    // Its messages name the file and say what is wrong with it.
    m_project.open(path, needs.access);
    if (needs.tree) {
        lastId = m_project.maxId();
        loadProjectTree();
    }
    if (needs.office || needs.library) {
        templateFileName = m_project.templateName();
        if (needs.library && (templateFileName.isEmpty() || !QFileInfo(libraryPath()).isFile() || !openLibrary()))
            throw Error(missingLibraryMessage());
        buildInfoLists();
    }
}

ProjectSession::OpenResult ProjectSession::openProject()
{
    // Thrown, not taken for a file that cannot be opened.
    Passwords::check(PasswordKind::Project);
    openError.clear();
    try {
        open(openPath.isEmpty() ? projectPath : openPath, Writable);
    } catch (const DatabaseError &e) {
        openError = e.message();
        return e.code() == ReadOnlyCode ? OpenResult::ReadOnly : OpenResult::ConnectFailed;
    } catch (const Error &e) {
        openError = e.message();
        return OpenResult::ConnectFailed;
    }
    if (isNewProject) {
        // projectcopy::createProject made it whole; a bare copy of the seed is made so here.
        if (m_project.rowCount() == 0) {
            lastId = m_project.makeNew(templateFileName, projectPath);
        } else {
            templateFileName = m_project.templateName();
            lastId = m_project.maxId();
        }
        return OpenResult::Opened;
    }
    templateFileName = m_project.templateName();
    if (templateFileName.isEmpty() || !QFileInfo(libraryPath()).isFile())
        return OpenResult::LibraryMissing;
    lastId = m_project.maxId();
    if (lastId == 0 && m_project.rowCount() == 0)
        createRootRow();
    buildInfoLists();
    return OpenResult::Opened;
}

void ProjectSession::stopWritesForDamage()
{
    m_project.connection().stopWrites(DamagedWritesMessage.arg(projectPath));
}

QString ProjectSession::damagedMessage(const QString &path, const QStringList &findings)
{
    // A long report is cut: the first lines say what kind of damage it is.
    constexpr int Shown = 6;
    QStringList lines = findings.mid(0, Shown);
    if (findings.size() > Shown)
        lines << QStringLiteral("……（其余的由 chengfeng-cli check 列出）");
    return QStringLiteral("工程文件已损坏：\n%1\n\n完整性检查发现：\n%2\n\n"
                          "损坏处的资料可能读不出来，保存也可能失败。为免损坏扩大，这个窗口不再写入这个文件："
                          "离开或关闭文档时修改不会存入工程，而是另存为恢复副本。\n\n"
                          "请先把还能读出的资料导出（文件 → 导出PDF，或 chengfeng-cli export、chengfeng-cli dump），"
                          "再关闭这个工程，运行 chengfeng-cli check --repair %1 修复，或者从备份恢复。")
        .arg(path, lines.join(QLatin1Char('\n')));
}

void ProjectSession::loadProjectTree()
{
    // Taken before the rows: a commit in between shows as a change next time.
    m_treeVersion = m_project.dataVersion();
    const TreeLoad load(m_projectModel, siblingorder::read(m_project.connection()));
    m_project.readTreeText([&](const NodeRowText &row) { load.tree.add(row); });
}

namespace {

// Whether both trees show the same nodes, in the same places, with the same texts.
bool sameTree(const NodeTree &a, const NodeTree &b)
{
    if (a.size() != b.size())
        return false;
    const std::vector<TreeNode *> x = a.displayOrder();
    const std::vector<TreeNode *> y = b.displayOrder();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        const TreeNode &m = *x[i];
        const TreeNode &n = *y[i];
        if (m.level != n.level || m.id != n.id || m.pid != n.pid || m.sid != n.sid || m.tid != n.tid || m.mbid != n.mbid
            || m.name != n.name || m.code != n.code)
            return false;
    }
    return true;
}

} // namespace

bool ProjectSession::fileChangedElsewhere()
{
    if (!m_project.isOpen() || m_treeVersion < 0)
        return false;
    // Taken before the rows, as at a load: a commit in between shows next time.
    const qint64 version = m_project.dataVersion();
    if (version == m_treeVersion)
        return false;
    NodeTree file;
    m_project.readTreeText([&](const NodeRowText &row) { file.add(row); });
    file.finish();
    file.applySiblingOrder(siblingorder::read(m_project.connection()));
    if (!sameTree(file, m_projectModel.tree()))
        return true;
    // Nothing the tree shows changed: no re-read, and undo keeps its steps.
    m_treeVersion = version;
    return false;
}

bool ProjectSession::openLibrary()
{
    return openLibraryFile(libraryPath());
}

bool ProjectSession::openLibraryFile(const QString &path)
{
    Passwords::check(PasswordKind::Library);
    try {
        m_library->open(path);
        return true;
    } catch (const Error &) {
        return false;
    }
}

void ProjectSession::loadTemplateTree(bool showProgress)
{
    const TreeLoad load(m_templateModel);
    std::optional<ProgressScope> progress;
    if (showProgress) {
        progress.emplace(QStringLiteral("正在准备加载"));
        SetProgressTitleMax(QStringLiteral("开始加载模板...."), int(m_library->rowCount()));
    }
    int number = 0;
    bool titled = !showProgress;
    auto title = [&] {
        if (!titled)
            SetProgressTitle(QStringLiteral("正在加载工程模板"));
        titled = true;
    };
    m_library->readRows([&](TemplateRow &r) {
        title();
        TreeNode cells;
        cells.name = std::move(r.name);
        cells.id = std::move(r.id);
        cells.pid = std::move(r.parentId);
        cells.sid = std::move(r.sid);
        cells.tid = std::move(r.typeId);
        cells.code = std::move(r.code);
        load.tree.add(std::move(cells));
        if (showProgress)
            SetProgressPosition(++number);
    });
    title();
}

void ProjectSession::switchLibrary(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("模板文件不存在：") + path);
    Passwords::check(PasswordKind::Library);
    auto next = std::make_unique<TemplateLibrary>();
    std::vector<TreeNode> rows;
    try {
        next->open(path);
        const ProgressScope progress(QStringLiteral("正在准备加载"));
        const qint64 count = next->rowCount(); // a wrong key or a foreign file fails here
        SetProgressTitleMax(QStringLiteral("正在加载工程模板"), int(std::min<qint64>(count, INT_MAX)));
        rows.reserve(size_t(std::max<qint64>(count, 0)));
        int number = 0;
        next->readRows([&](TemplateRow &r) {
            TreeNode cells;
            cells.name = std::move(r.name);
            cells.id = std::move(r.id);
            cells.pid = std::move(r.parentId);
            cells.sid = std::move(r.sid);
            cells.tid = std::move(r.typeId);
            cells.code = std::move(r.code);
            rows.push_back(std::move(cells));
            SetProgressPosition(++number);
        });
    } catch (const Error &e) {
        throw Error(QStringLiteral("无法打开模板文件 %1：%2").arg(path, e.message()));
    }
    // Read whole: only now does the window let go of its library.
    m_library.swap(next);
    next.reset();
    {
        const TreeLoad load(m_templateModel);
        for (TreeNode &cells : rows)
            load.tree.add(std::move(cells));
    }
    currentTemplateId.clear();
}

QString ProjectSession::entryName(const QString &entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString ProjectSession::infoValue(const QStringList &entries, const QString &name)
{
    for (const QString &e : entries) {
        const int eq = e.indexOf(QLatin1Char('='));
        if ((eq < 0 ? e : e.left(eq)) == name)
            return eq < 0 ? QString() : e.mid(eq + 1);
    }
    return {};
}

void ProjectSession::buildInfoLists()
{
    infoBookmarks.clear();
    flaggedInfoBookmarks.clear();
    for (const InfoField &f : m_project.shownInfo()) {
        const QString entry = f.bookMark + QLatin1Char('=') + f.value;
        infoBookmarks << entry;
        if (f.refFlag == QLatin1String("-1"))
            flaggedInfoBookmarks << entry;
    }
}

TreeNode *ProjectSession::makeNode(TreeNode *parent, TreeNode cells, const std::function<void(TreeNode *)> &write)
{
    WriteTransaction transaction(m_project.connection());
    // Another writer may have deleted the parent since the tree was read.
    if (parent && !m_project.hasRow(parent->id.toLongLong()))
        throw Error(QStringLiteral("上级节点（ID %1）已被另一处删除，没有新增。").arg(parent->id));
    cells.id = QString::number(nextId());
    TreeNode *node = m_projectModel.appendNode(parent, std::move(cells));
    try {
        write(node);
        transaction.commit();
    } catch (...) {
        m_projectModel.removeNode(node);
        throw;
    }
    return node;
}

TreeNode *ProjectSession::addFolder(TreeNode *parent, const QString &name)
{
    TreeNode cells;
    cells.name = name;
    cells.pid = parent ? parent->id : QStringLiteral("0");
    cells.sid = nodekind::Folder;
    return makeNode(parent, std::move(cells), [&](TreeNode *node) {
        m_project.insertFolder(node->id.toLongLong(), m_projectModel.tree().nodeIndex(node), node->pid, name);
    });
}

} // namespace cf

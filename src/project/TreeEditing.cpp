#include "project/TreeEditing.h"

#include "data/SiblingOrder.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/VisibleText.h"
#include "base/WordCheck.h"
#include "data/Database.h"
#include "data/RecordHistory.h"
#include "data/RecycleBin.h"
#include "data/SiblingOrder.h"
#include "document/OutputHost.h"
#include "project/ProjectSession.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cf {

namespace {

// CR, LF, VT, FF, NEL and the Unicode line and paragraph separators.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString TreeEditing::oneLine(QStringView text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i]))
            name += text[i];
        else if (i == 0 || !isLineBreak(text[i - 1]))
            name += QLatin1Char(' ');
    }
    return name;
}

QString TreeEditing::trimName(const QString &text)
{
    // Blank and below, as the name box's text is trimmed; full-width spaces are kept.
    auto blank = [](QChar c) { return c.unicode() <= 0x20 || isLineBreak(c); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return oneLine(QStringView(text).sliced(begin, end - begin));
}

QString TreeEditing::importedName(const QString &path)
{
    const QFileInfo info(path);
    // A right-to-left override in an outside file's name would turn the tree's line around.
    const QString fileName = text::withoutBidi(info.fileName());
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("docx") || suffix == QLatin1String("odt"))
        return fileName.left(fileName.size() - info.suffix().size() - 1);
    return gbk::chopBytes(fileName, 4);
}

bool TreeEditing::canAddChildFolder(TreeNode *focused)
{
    if (!focused)
        return false;
    if (focused->isDocument()) {
        prompter().information(NoChildFolderInDocumentMessage);
        return false;
    }
    return focused->isRoot() || focused->isFolder() || focused->isGroup();
}

TreeNode *TreeEditing::addChildFolder(TreeNode *focused, const QString &name)
{
    if (!canAddChildFolder(focused))
        return nullptr;
    const QString trimmed = trimName(name);
    if (trimmed.isEmpty())
        return nullptr;
    return m_session.addFolder(focused, trimmed);
}

bool TreeEditing::canAddSiblingFolder(const TreeNode *focused)
{
    return focused && focused->isFolder();
}

TreeNode *TreeEditing::addSiblingFolder(TreeNode *focused, const QString &name)
{
    if (!canAddSiblingFolder(focused))
        return nullptr;
    const QString trimmed = trimName(name);
    if (trimmed.isEmpty())
        return nullptr;
    return m_session.addFolder(focused->parent, trimmed);
}

bool TreeEditing::rename(TreeNode *node, const QString &name)
{
    if (!node)
        return false;
    const QString trimmed = trimName(name);
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const qint64 id = node->id.toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("节点 ID 无效：%1").arg(node->id));
    m_session.project().rename(id, trimmed);
    m_session.projectModel().renameNode(node, trimmed);
    return true;
}

bool TreeEditing::canDelete(const TreeNode *node)
{
    if (!node)
        return false;
    if (node->isRoot()) {
        prompter().information(NoDeleteRootMessage);
        return false;
    }
    return node->isFolder() || node->isGroup() || node->isDocument();
}

QString TreeEditing::deleteQuestion(const TreeNode *node)
{
    if (node->isDocument())
        return QStringLiteral("当前选择的表格：<") + node->name + QStringLiteral("> ，您真的要删除此表格吗？");
    return QStringLiteral("当前选择的文件夹：<") + node->name + QStringLiteral("> ，您真的要删除此文件夹及下一级所有的表格吗？");
}

QList<qint64> TreeEditing::subtreeIds(const TreeNode *node)
{
    QList<qint64> ids;
    if (!node)
        return ids;
    std::vector<const TreeNode *> stack {node};
    while (!stack.empty()) {
        const TreeNode *n = stack.back();
        stack.pop_back();
        bool ok = false;
        const qint64 id = n->id.toLongLong(&ok);
        if (!ok)
            throw Error(QStringLiteral("节点 ID 无效：%1").arg(n->id));
        ids << id;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
    return ids;
}

QList<qint64> TreeEditing::DeleteSubtree(TreeNode *node, TreeNode **parent)
{
    if (!node)
        return {};
    const QList<qint64> shown = subtreeIds(node);
    Connection &db = m_session.project().connection();
    // A long delete shows that it runs, and the window takes no input meanwhile.
    struct Progress
    {
        bool shown = false;
        void show() { shown = true; ShowProgress(QStringLiteral("正在删除"), 0); }
        ~Progress() { if (shown) CloseProgress(); }
    } progress;
    QList<qint64> ids;
    {
        // Inside the caller's transaction (the statistics run) its commit decides.
        WriteTransaction transaction(db);
        // The file says what lies below: another writer may have added rows the
        // tree never showed, and none may stay behind under a parent that went.
        const QList<qint64> stored = recycle::storedSubtree(db, shown.front());
        const QSet<qint64> inFile(stored.begin(), stored.end());
        // In display order where the tree knows them, the rest after (each below its parent).
        for (const qint64 id : shown)
            if (inFile.contains(id))
                ids << id;
        const QSet<qint64> known(ids.begin(), ids.end());
        for (const qint64 id : stored)
            if (!known.contains(id))
                ids << id;
        if (ids.size() > 2000)
            progress.show();
        if (!ids.isEmpty())
            m_session.project().deleteRows(ids);
        transaction.commit();
    }
    TreeNode *former = node->parent;
    m_session.projectModel().removeNode(node);
    if (parent)
        *parent = former;
    return ids;
}

bool TreeEditing::canMove(const TreeNode *node, const TreeNode *target)
{
    if (!node || !target || node == target || node->parent == target)
        return false;
    if (node->isRoot()) {
        prompter().information(QStringLiteral("系统不允许移动工程名称节点？"));
        return false;
    }
    for (const TreeNode *t = target; t; t = t->parent)
        if (t == node)
            return false;
    if (node->isDocument()) {
        if (target->isFolder() || target->isGroup())
            return true;
        prompter().information(QStringLiteral("表格只能移到文件夹或表格组中？"));
        return false;
    }
    if (node->isFolder() || node->isGroup()) {
        if (target->isRoot() || target->isFolder() || target->isGroup())
            return true;
        prompter().information(QStringLiteral("系统不允许把文件夹移到用户表格中？"));
        return false;
    }
    return false;
}

namespace {
// The order of parent's children to keep: as the tree shows them where the
// file still holds them, then those another writer put there since, by ID.
std::vector<qint64> childOrder(ProjectFile &file, const TreeNode *parent)
{
    const std::vector<qint64> stored = file.childIds(parent->id.toLongLong());
    const QSet<qint64> inFile(stored.begin(), stored.end());
    std::vector<qint64> ids;
    ids.reserve(stored.size());
    QSet<qint64> shown;
    for (const TreeNode *c : parent->children) {
        const qint64 id = c->id.toLongLong();
        shown.insert(id);
        if (inFile.contains(id))
            ids.push_back(id);
    }
    for (const qint64 id : stored)
        if (!shown.contains(id))
            ids.push_back(id);
    return ids;
}
} // namespace

bool TreeEditing::moveNode(TreeNode *node, TreeNode *target, int row)
{
    const bool reorder = row >= 0 && node && target && node->parent == target;
    if (!reorder && !canMove(node, target))
        return false;
    bool ok = false;
    const qint64 id = node->id.toLongLong(&ok);
    if (!ok)
        throw Error(QStringLiteral("节点 ID 无效：%1").arg(node->id));
    Connection &db = m_session.project().connection();
    const bool chosen = row >= 0 || siblingorder::chosenFor(db, target->id.toLongLong());
    if (row < 0 && chosen) {
        row = int(target->children.size());
    } else if (row < 0) {
        // Siblings stand in ID order after the next load: the node takes its place there now.
        row = 0;
        while (row < int(target->children.size()) && target->children[size_t(row)]->id.toLongLong() < id)
            ++row;
    }
    row = std::clamp(row, 0, int(target->children.size()) - (reorder ? 1 : 0));
    if (reorder && row == node->row)
        return false;
    TreeModel &model = m_session.projectModel();
    TreeNode *oldParent = node->parent;
    const int oldRow = node->row;
    try {
        WriteTransaction transaction(db);
        // A target another writer deleted would leave the node under a missing parent.
        if (!m_session.project().hasRow(target->id.toLongLong()))
            throw Error(QStringLiteral("目标节点（ID %1）已被删除。").arg(target->id));
        model.moveNode(node, target, row);
        if (!reorder)
            m_session.project().moveRow(id, target->id, model.tree().nodeIndex(node));
        // Kept even where the order was not chosen: a node read before its
        // new parent would otherwise load after the parent's other children.
        siblingorder::write(db, childOrder(m_session.project(), target));
        transaction.commit();
    } catch (...) {
        if (node->parent != oldParent || node->row != oldRow)
            model.moveNode(node, oldParent, oldRow);
        throw;
    }
    return true;
}

bool TreeEditing::moveAmongSiblings(TreeNode *node, int step)
{
    if (!node || !node->parent)
        return false;
    const int row = node->row + step;
    if (row < 0 || row >= int(node->parent->children.size()))
        return false;
    return moveNode(node, node->parent, row);
}

TreeNode *TreeEditing::importParent(TreeNode *focused)
{
    if (!focused)
        return nullptr;
    bool ok = false;
    const int sid = focused->sid.trimmed().toInt(&ok);
    if (!ok)
        return nullptr;
    switch (sid) {
    case -1:
        prompter().information(NoImportOnRootMessage);
        return nullptr;
    case 0:
    case 1:
        return focused;
    case 2:
        return focused->parent;
    default:
        return nullptr;
    }
}

void TreeEditing::checkImportFile(const QString &path, OfficeProcess *office)
{
    const QString name = QFileInfo(path).fileName();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == EACCES)
            throw Error(QStringLiteral("没有读取“%1”的权限。").arg(path));
        throw Error(QStringLiteral("文件不存在：%1").arg(path));
    }
    if (!S_ISREG(st.st_mode))
        throw Error(S_ISDIR(st.st_mode) ? QStringLiteral("“%1”是文件夹，不是 Word 文档。").arg(path)
                                        : QStringLiteral("“%1”不是普通文件（管道、设备或套接字），不能导入。").arg(path));
    // Asked of the file itself: root reads what its mode bits forbid.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(errno == EACCES ? QStringLiteral("没有读取“%1”的权限。").arg(path)
                                    : QStringLiteral("无法读取文件：%1").arg(path));
    ::close(fd);
    const qint64 limit = m_session.project().connection().maxValueBytes();
    if (qint64(st.st_size) > limit)
        throw Error(Query::tooLargeMessage(qint64(st.st_size), limit) + QStringLiteral("\n") + path);
    // The container first: a picture, a text or a Word 2.0 file never reaches the office.
    const word::Verdict verdict = word::checkFile(path).verdict;
    if (verdict != word::Verdict::Whole)
        throw Error(word::describe(verdict == word::Verdict::Short ? word::Verdict::Damaged : verdict, name));
    if (!office)
        return;
    const word::Verdict opened = OutputHost(office).inspect(path);
    if (opened != word::Verdict::Whole)
        throw Error(word::describe(opened, name));
}

TreeNode *TreeEditing::ImportWordFile(TreeNode *parent, const QString &path, OfficeProcess *office, const QString &name)
{
    if (!parent)
        return nullptr;
    checkImportFile(path, office);
    const history::StoreKind kind(history::Kind::Import);
    TreeNode cells;
    // A file name may hold line breaks too.
    cells.name = oneLine(name.isEmpty() ? importedName(path) : name);
    cells.pid = parent->id;
    cells.sid = nodekind::Document;
    return m_session.makeNode(parent, std::move(cells), [&](TreeNode *node) {
        NodeRow row;
        row.pid = node->pid;
        row.sid = node->sid;
        row.name = node->name;
        m_session.project().insertDocument(node->id.toLongLong(),
                                           m_session.projectModel().tree().nodeIndex(node), row, path);
    });
}

} // namespace cf

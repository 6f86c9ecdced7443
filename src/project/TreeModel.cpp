#include "project/TreeModel.h"

#include "base/VisibleText.h"

namespace cf {

namespace {
TreeModel::Decoration &decoration()
{
    static TreeModel::Decoration value = nullptr;
    return value;
}
} // namespace

void TreeModel::setDecoration(Decoration d)
{
    decoration() = d;
}

TreeModel::TreeModel(Kind kind, QObject *parent)
    : QAbstractItemModel(parent)
    , m_kind(kind)
{
}

void TreeModel::beginLoad()
{
    beginResetModel();
    m_loading = true;
    m_tree.clear();
}

void TreeModel::endLoad()
{
    if (!m_loading)
        return;
    m_loading = false;
    endResetModel();
}

TreeNode *TreeModel::appendNode(TreeNode *parent, TreeNode cells)
{
    if (m_loading)
        return m_tree.append(parent, std::move(cells));
    const int row = int(parent ? parent->children.size() : m_tree.topLevel().size());
    beginInsertRows(indexOf(parent), row, row);
    TreeNode *n = m_tree.append(parent, std::move(cells));
    endInsertRows();
    return n;
}

void TreeModel::removeNode(TreeNode *node)
{
    if (!node)
        return;
    beginRemoveRows(indexOf(node->parent), node->row, node->row);
    m_tree.remove(node);
    endRemoveRows();
}

void TreeModel::moveNode(TreeNode *node, TreeNode *parent, int row)
{
    const QModelIndex from = indexOf(node->parent);
    const QModelIndex to = indexOf(parent);
    // Qt counts the destination before the node leaves its place.
    const int destination = node->parent == parent && row > node->row ? row + 1 : row;
    if (!beginMoveRows(from, node->row, node->row, to, destination))
        return;
    m_tree.move(node, parent, row);
    endMoveRows();
}

void TreeModel::renameNode(TreeNode *node, const QString &name)
{
    node->name = name;
    const QModelIndex i = indexOf(node);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::ToolTipRole});
}

void TreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    if (TreeNode *n = node(index)) {
        n->expanded = expanded;
        emit dataChanged(index, index, {Qt::DecorationRole});
    }
}

TreeNode *TreeModel::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TreeNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::indexOf(const TreeNode *n) const
{
    return n ? createIndex(n->row, 0, const_cast<TreeNode *>(n)) : QModelIndex();
}

NodeImage TreeModel::imageFor(Kind kind, const TreeNode &n)
{
    const bool open = n.expanded && !n.children.empty();
    if (kind == TemplateTree) {
        if (n.isFolder())
            return open ? NodeImage::FolderOpen : NodeImage::FolderClosed;
        if (n.isGroup())
            return NodeImage::Template;
        return NodeImage::None;
    }
    if (n.isRoot())
        return NodeImage::ProjectRoot;
    if (n.isFolder())
        return open ? NodeImage::FolderOpen : NodeImage::FolderClosed;
    if (n.isGroup())
        return NodeImage::Group;
    if (n.isDocument()) {
        if (n.tid == QLatin1String("-2"))
            return NodeImage::DivisionRecord;
        if (n.tid == QLatin1String("-3"))
            return NodeImage::SubDivisionRecord;
        if (n.tid == QLatin1String("-4"))
            return NodeImage::SubItemRecord;
        return NodeImage::Document;
    }
    return NodeImage::None;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parentIndex) const
{
    if (column != 0 || row < 0)
        return {};
    const TreeNode *p = node(parentIndex);
    const std::vector<TreeNode *> &children = p ? p->children : m_tree.topLevel();
    if (size_t(row) >= children.size())
        return {};
    return createIndex(row, 0, children[size_t(row)]);
}

QModelIndex TreeModel::parent(const QModelIndex &child) const
{
    const TreeNode *n = node(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex &parentIndex) const
{
    if (parentIndex.column() > 0)
        return 0;
    const TreeNode *p = node(parentIndex);
    return int(p ? p->children.size() : m_tree.topLevel().size());
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    const TreeNode *n = node(index);
    if (!n)
        return {};
    switch (role) {
    // A received name must not turn itself around on screen ("记录\u202efdp.exe"
    // shown as "记录exe.pdf"); the name itself stays as stored.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text::withoutBidi(n->name);
    case Qt::DecorationRole:
        return decoration() ? decoration()(imageFor(m_kind, *n)) : QVariant();
    case NodeRole:
        return QVariant::fromValue(static_cast<void *>(const_cast<TreeNode *>(n)));
    case IdRole:
        return n->id;
    case PidRole:
        return n->pid;
    case SidRole:
        return n->sid;
    case TidRole:
        return n->tid;
    case MbidRole:
        return n->mbid;
    case CodeRole:
        return n->code;
    default:
        return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace cf

#pragma once

#include "project/NodeTree.h"

#include <QAbstractItemModel>

namespace cf {

// The nine node images shared by both trees.
enum class NodeImage {
    ProjectRoot = 0,
    FolderClosed = 1,
    FolderOpen = 2,
    Template = 3,
    Document = 4,
    Group = 5,
    DivisionRecord = 6,
    SubDivisionRecord = 7,
    SubItemRecord = 8,
    None = -1
};

// A QAbstractItemModel over one NodeTree, for QTreeView. One column: the name.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Kind { ProjectTree, TemplateTree };
    enum Roles { NodeRole = Qt::UserRole + 1, IdRole, PidRole, SidRole, TidRole, MbidRole, CodeRole };

    explicit TreeModel(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    NodeTree &tree() { return m_tree; }
    const NodeTree &tree() const { return m_tree; }

    // Loading: fill tree() between these; the model is reset once.
    void beginLoad();
    void endLoad();

    // Structural changes made through the model keep the views in step.
    TreeNode *appendNode(TreeNode *parent, TreeNode cells);
    void removeNode(TreeNode *node);
    // node with its subtree becomes child number row of parent.
    void moveNode(TreeNode *node, TreeNode *parent, int row);
    void renameNode(TreeNode *node, const QString &name);
    void setExpanded(const QModelIndex &index, bool expanded);

    TreeNode *node(const QModelIndex &index) const;
    QModelIndex indexOf(const TreeNode *node) const;

    static NodeImage imageFor(Kind kind, const TreeNode &node);
    // What Qt::DecorationRole gives for an image (the pictures, once they are
    // registered: initResources); the model itself needs QtCore alone.
    using Decoration = QVariant (*)(NodeImage image);
    static void setDecoration(Decoration decoration);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Kind m_kind;
    NodeTree m_tree;
    bool m_loading = false;
};

} // namespace cf

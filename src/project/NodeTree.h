#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace cf {

// The hidden cells every tree node carries beside its visible name.
// Project tree: ID, PID, SID, TID, MBID, Code. Template tree: ID, ParentID, SID, TypeID, Code (no MBID).
struct TreeNode
{
    QString name, id, pid, sid, tid, mbid, code;

    TreeNode *parent = nullptr;
    std::vector<TreeNode *> children;
    int row = 0;           // position among its siblings
    int level = 0;         // number of ancestors (rows are never re-parented)
    bool expanded = false; // kept by the view; drives the open-folder image

    bool isFolder() const { return sid == QLatin1String("0"); }
    bool isDocument() const { return sid == QLatin1String("2"); }
};

// One structure for both trees. Nodes are owned by the flat list in creation
// order ("node order"); display order is the pre-order walk of the top-level nodes.
class NodeTree
{
public:
    void clear();
    bool isEmpty() const { return m_nodes.empty(); }
    size_t size() const { return m_nodes.size(); }

    // Appends a new node as the last child of parent (nullptr: a new top-level node).
    TreeNode *append(TreeNode *parent, TreeNode cells);
    // Removes node and everything below it; returns the removed nodes' IDs, parents first.
    std::vector<QString> remove(TreeNode *node);

    TreeNode *find(const QString &id) const { return m_byId.value(id, nullptr); }
    const std::vector<TreeNode *> &topLevel() const { return m_top; }
    TreeNode *first() const { return m_top.empty() ? nullptr : m_top.front(); }
    // Node order: creation order, including nodes made since the load.
    std::vector<TreeNode *> nodeOrder() const;
    std::vector<TreeNode *> displayOrder() const;
    // The number of nodes before node in display order (the root is 0).
    qint64 nodeIndex(const TreeNode *node) const;
    int depth(const TreeNode *node) const;

    // Builds the tree from rows read parents first. A row whose parent has not
    // been read yet waits until it has; a row whose parent never comes goes to
    // the top level, so no stored row is hidden.
    template<typename Rows>
    void build(const Rows &rows);

    // The same, fed one row at a time; finish() places the waiting rows.
    void add(TreeNode cells);
    void finish();

private:
    void place(TreeNode cells);

    std::vector<std::unique_ptr<TreeNode>> m_nodes;
    std::vector<TreeNode *> m_top;
    QHash<QString, TreeNode *> m_byId;
    std::vector<TreeNode> m_waiting;
    QHash<QString, std::vector<size_t>> m_waitingFor; // pid -> indexes into m_waiting, in read order
};

template<typename Rows>
void NodeTree::build(const Rows &rows)
{
    clear();
    for (const TreeNode &cells : rows)
        add(cells);
    finish();
}

} // namespace cf

#pragma once

#include "data/NodeKind.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace cf {

struct NodeRowText;

// The hidden cells every tree node carries beside its visible name.
// Project tree: ID, PID, SID, TID, MBID, Code. Template tree: ID, ParentID, SID, TypeID, Code (no MBID).
struct TreeNode
{
    QString name, id, pid, sid, tid, mbid, code;

    TreeNode *parent = nullptr;
    std::vector<TreeNode *> children;
    int row = 0;           // position among its siblings
    int level = 0;         // number of ancestors
    bool expanded = false; // kept by the view; drives the open-folder image
    std::uint32_t loadCount = 0; // NodeTree's own: children read but not linked yet

    bool isRoot() const { return nodekind::isRoot(sid); }
    bool isFolder() const { return nodekind::isFolder(sid); }
    bool isGroup() const { return nodekind::isGroup(sid); }
    bool isDocument() const { return nodekind::isDocument(sid); }
};

// One structure for both trees. Node order is creation order; display order is
// the pre-order walk of the top-level nodes. Nodes live in blocks owned by the
// tree, so a load makes few allocations and the whole tree goes in one sweep.
class NodeTree
{
public:
    NodeTree() = default;
    ~NodeTree();
    NodeTree(const NodeTree &) = delete;
    NodeTree &operator=(const NodeTree &) = delete;

    void clear();
    bool isEmpty() const { return m_nodes.empty(); }
    size_t size() const { return m_nodes.size(); }

    // Appends a new node as the last child of parent (nullptr: a new top-level node).
    TreeNode *append(TreeNode *parent, TreeNode cells);
    // Moves node with everything below it to be child number row of parent.
    void move(TreeNode *node, TreeNode *parent, int row);
    // Removes node and everything below it; returns the removed nodes' IDs, parents first.
    std::vector<QString> remove(TreeNode *node);

    TreeNode *find(const QString &id) const;
    const std::vector<TreeNode *> &topLevel() const { return m_top; }
    TreeNode *first() const { return m_top.empty() ? nullptr : m_top.front(); }
    // Node order: creation order, including nodes made since the load.
    std::vector<TreeNode *> nodeOrder() const { return m_nodes; }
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
    // A row as the engine holds it: its cells are made once, straight from the
    // bytes, and the many repeated kinds, types and codes share one string each.
    void add(const NodeRowText &row);
    void finish();

    // Puts each parent's children in the order the user chose: those with a
    // position first, by position, the rest after them in their load order.
    // Keys are node IDs as numbers.
    void applySiblingOrder(const QHash<qint64, qint64> &positions);

private:
    // A short text by its bytes: the documents of a group follow each other
    // with the group's type, template and code, so most rows find the text
    // of the row before with two compares.
    struct RecentText
    {
        quint64 bytes[2] = {0, 0};
        QString text;
    };

    TreeNode *newNode();
    void release(TreeNode *node);
    void enter(TreeNode *node);
    void forget(TreeNode *node);
    TreeNode *parentFor(QByteArrayView pid, bool &waits);
    void adopt(TreeNode *node, TreeNode *parent);
    void linkPending();
    void place(TreeNode cells);
    QString shared(QByteArrayView text, RecentText *recent = nullptr);

    static constexpr size_t BlockSize = 512;
    std::vector<std::unique_ptr<TreeNode[]>> m_blocks;
    size_t m_blockUsed = BlockSize;
    std::vector<TreeNode *> m_free;

    std::vector<TreeNode *> m_nodes;
    size_t m_linked = 0; // m_nodes from here on are read but not yet among their siblings
    std::vector<TreeNode *> m_top;
    std::uint32_t m_topPending = 0;
    // Decimal IDs by number (no string to build for a lookup): the small ones a
    // row counter hands out by position, others hashed; any other text by text.
    TreeNode **numberSlot(qint64 number, bool create);
    std::vector<TreeNode *> m_byPosition;
    QHash<qint64, TreeNode *> m_byNumber;
    QHash<QString, TreeNode *> m_byText;
    TreeNode *m_lastParent = nullptr;
    qint64 m_lastPid = 0;
    QHash<QByteArray, QString> m_shared; // during a load only
    // Before that, the column's text of the row before (see RecentText).
    RecentText m_recent[3]; // TID, MBID, Code
    std::vector<char16_t> m_decode;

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

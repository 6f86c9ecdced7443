#include "project/NodeTree.h"

#include <algorithm>

namespace cf {

void NodeTree::clear()
{
    m_top.clear();
    m_byId.clear();
    m_nodes.clear();
    m_waiting.clear();
    m_waitingFor.clear();
}

TreeNode *NodeTree::append(TreeNode *parent, TreeNode cells)
{
    auto node = std::make_unique<TreeNode>(std::move(cells));
    node->parent = parent;
    node->level = parent ? parent->level + 1 : 0;
    node->children.clear();
    std::vector<TreeNode *> &siblings = parent ? parent->children : m_top;
    node->row = int(siblings.size());
    siblings.push_back(node.get());
    TreeNode *raw = node.get();
    // The first node made for an ID keeps the map entry, as the load's lookups expect.
    auto slot = m_byId.find(raw->id);
    if (slot == m_byId.end())
        m_byId.insert(raw->id, raw);
    m_nodes.push_back(std::move(node));
    return raw;
}

std::vector<QString> NodeTree::remove(TreeNode *node)
{
    std::vector<QString> ids;
    if (!node)
        return ids;
    std::vector<TreeNode *> doomed;
    std::vector<TreeNode *> stack {node};
    while (!stack.empty()) {
        TreeNode *n = stack.back();
        stack.pop_back();
        doomed.push_back(n);
        ids.push_back(n->id);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
    std::vector<TreeNode *> &siblings = node->parent ? node->parent->children : m_top;
    siblings.erase(siblings.begin() + node->row);
    for (size_t i = size_t(node->row); i < siblings.size(); ++i)
        siblings[i]->row = int(i);
    for (TreeNode *n : doomed)
        if (m_byId.value(n->id) == n)
            m_byId.remove(n->id);
    std::sort(doomed.begin(), doomed.end());
    std::erase_if(m_nodes, [&](const std::unique_ptr<TreeNode> &p) {
        return std::binary_search(doomed.begin(), doomed.end(), p.get());
    });
    return ids;
}

std::vector<TreeNode *> NodeTree::nodeOrder() const
{
    std::vector<TreeNode *> out;
    out.reserve(m_nodes.size());
    for (const auto &n : m_nodes)
        out.push_back(n.get());
    return out;
}

std::vector<TreeNode *> NodeTree::displayOrder() const
{
    std::vector<TreeNode *> out;
    out.reserve(m_nodes.size());
    std::vector<TreeNode *> stack(m_top.rbegin(), m_top.rend());
    while (!stack.empty()) {
        TreeNode *n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

namespace {
// Iterative: a chain of folders may be deeper than the stack.
qint64 subtreeSize(const TreeNode *n)
{
    qint64 count = 0;
    std::vector<const TreeNode *> stack {n};
    while (!stack.empty()) {
        const TreeNode *t = stack.back();
        stack.pop_back();
        ++count;
        stack.insert(stack.end(), t->children.begin(), t->children.end());
    }
    return count;
}
} // namespace

qint64 NodeTree::nodeIndex(const TreeNode *node) const
{
    // Everything in earlier siblings' subtrees, plus each ancestor itself, precedes the node.
    qint64 index = 0;
    for (const TreeNode *n = node; n; n = n->parent) {
        const std::vector<TreeNode *> &siblings = n->parent ? n->parent->children : m_top;
        for (int i = 0; i < n->row; ++i)
            index += subtreeSize(siblings[size_t(i)]);
        if (n->parent)
            index += 1;
    }
    return index;
}

int NodeTree::depth(const TreeNode *node) const
{
    return node ? node->level : 0;
}

void NodeTree::place(TreeNode cells)
{
    TreeNode *parent = nullptr;
    if (cells.pid != QLatin1String("0") && !cells.pid.isEmpty())
        parent = find(cells.pid);
    append(parent, std::move(cells));
}

void NodeTree::add(TreeNode cells)
{
    TreeNode *parent = nullptr;
    if (cells.pid != QLatin1String("0") && !cells.pid.isEmpty()) {
        parent = find(cells.pid);
        if (!parent) {
            m_waitingFor[cells.pid].push_back(m_waiting.size());
            m_waiting.push_back(std::move(cells));
            return;
        }
    }
    append(parent, std::move(cells));
}

void NodeTree::finish()
{
    // A waiting row goes in once its parent is placed, its waiting children
    // right after it, in the order they were read: linear however deep.
    std::vector<bool> placed(m_waiting.size(), false);
    std::vector<size_t> queue;
    auto release = [&](const QString &id) {
        auto it = m_waitingFor.find(id);
        if (it == m_waitingFor.end())
            return;
        queue.insert(queue.end(), it->begin(), it->end());
        m_waitingFor.erase(it);
    };
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        if (placed[i] || !find(m_waiting[i].pid))
            continue;
        queue.push_back(i);
        for (size_t q = queue.size() - 1; q < queue.size(); ++q) {
            const size_t k = queue[q];
            if (placed[k])
                continue;
            placed[k] = true;
            const QString id = m_waiting[k].id;
            place(std::move(m_waiting[k]));
            release(id);
        }
        queue.clear();
    }
    for (size_t i = 0; i < m_waiting.size(); ++i)
        if (!placed[i])
            append(nullptr, std::move(m_waiting[i]));
    m_waiting.clear();
    m_waitingFor.clear();
}

} // namespace cf

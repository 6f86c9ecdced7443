#include "project/NodeTree.h"

#include "data/ProjectFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace cf {

namespace {
// The number a decimal ID stands for, when the text is that number's only
// spelling ("12", "-3"; not "012", "+1", " 1"): then text and number find the same node.
template<typename Char>
bool decimalId(const Char *s, qsizetype n, qint64 &value)
{
    qsizetype i = 0;
    bool negative = false;
    if (n > 0 && s[0] == Char('-')) {
        negative = true;
        i = 1;
    }
    const qsizetype digits = n - i;
    if (digits < 1 || digits > 18 || (s[i] == Char('0') && (digits > 1 || negative)))
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (s[i] < Char('0') || s[i] > Char('9'))
            return false;
        v = v * 10 + (s[i] - Char('0'));
    }
    value = negative ? -v : v;
    return true;
}

bool decimalId(const QString &id, qint64 &value)
{
    return decimalId(id.utf16(), id.size(), value);
}

bool isTopLevel(QByteArrayView pid)
{
    return pid.isEmpty() || (pid.size() == 1 && pid[0] == '0');
}

bool isTopLevel(const QString &pid)
{
    return pid.isEmpty() || pid == QLatin1String("0");
}

// More distinct texts than this in one load are not worth sharing.
constexpr qsizetype SharedLimit = 1 << 16;
} // namespace

NodeTree::~NodeTree() = default;

void NodeTree::clear()
{
    // One sweep: the blocks go whole, no node is looked up or unlinked.
    m_top.clear();
    m_topPending = 0;
    m_byPosition = {};
    m_byNumber.clear();
    m_byText.clear();
    m_lastParent = nullptr;
    m_nodes.clear();
    m_linked = 0;
    m_free.clear();
    m_blocks.clear();
    m_blockUsed = BlockSize;
    m_waiting.clear();
    m_waitingFor.clear();
    m_shared.clear();
    for (RecentText &r : m_recent)
        r = RecentText();
}

TreeNode *NodeTree::newNode()
{
    if (!m_free.empty()) {
        TreeNode *n = m_free.back();
        m_free.pop_back();
        return n;
    }
    if (m_blockUsed == BlockSize) {
        m_blocks.push_back(std::make_unique<TreeNode[]>(BlockSize));
        m_blockUsed = 0;
    }
    return &m_blocks.back()[m_blockUsed++];
}

void NodeTree::release(TreeNode *node)
{
    *node = TreeNode();
    m_free.push_back(node);
}

TreeNode **NodeTree::numberSlot(qint64 number, bool create)
{
    if (number >= 0 && size_t(number) < m_byPosition.size())
        return &m_byPosition[size_t(number)];
    // IDs come from a counter: while they stay near the node count they index a
    // vector; a far-off one is hashed, so one large ID costs no memory.
    const size_t bound = 4 * m_nodes.size() + 4096;
    if (create && number >= 0 && size_t(number) < bound) {
        const size_t size = std::min(bound, std::max(size_t(number) + 1, 2 * m_byPosition.size()));
        m_byPosition.resize(size, nullptr);
        // Hashed ones that now fall inside move over, so each number has one place.
        for (auto it = m_byNumber.begin(); it != m_byNumber.end();) {
            if (it.key() >= 0 && size_t(it.key()) < size) {
                m_byPosition[size_t(it.key())] = it.value();
                it = m_byNumber.erase(it);
            } else {
                ++it;
            }
        }
        return &m_byPosition[size_t(number)];
    }
    if (create)
        return &m_byNumber[number];
    auto it = m_byNumber.find(number);
    return it == m_byNumber.end() ? nullptr : &it.value();
}

void NodeTree::enter(TreeNode *node)
{
    // The first node made for an ID keeps the map entry, as the load's lookups expect.
    qint64 number = 0;
    TreeNode *&slot = decimalId(node->id, number) ? *numberSlot(number, true) : m_byText[node->id];
    if (!slot)
        slot = node;
}

void NodeTree::forget(TreeNode *node)
{
    qint64 number = 0;
    if (decimalId(node->id, number)) {
        TreeNode **slot = numberSlot(number, false);
        if (slot && *slot == node)
            *slot = nullptr;
    } else {
        auto it = m_byText.find(node->id);
        if (it != m_byText.end() && *it == node)
            m_byText.erase(it);
    }
    if (m_lastParent == node)
        m_lastParent = nullptr;
}

TreeNode *NodeTree::find(const QString &id) const
{
    qint64 number = 0;
    if (decimalId(id, number)) {
        TreeNode *const *slot = const_cast<NodeTree *>(this)->numberSlot(number, false);
        return slot ? *slot : nullptr;
    }
    return m_byText.value(id, nullptr);
}

void NodeTree::adopt(TreeNode *node, TreeNode *parent)
{
    // Linked to its siblings later, in one pass that sizes every children list once.
    node->parent = parent;
    node->level = parent ? parent->level + 1 : 0;
    ++(parent ? parent->loadCount : m_topPending);
    m_nodes.push_back(node);
    enter(node);
}

void NodeTree::linkPending()
{
    for (size_t i = m_linked; i < m_nodes.size(); ++i) {
        TreeNode *n = m_nodes[i];
        std::vector<TreeNode *> &siblings = n->parent ? n->parent->children : m_top;
        std::uint32_t &coming = n->parent ? n->parent->loadCount : m_topPending;
        if (coming) {
            siblings.reserve(siblings.size() + coming);
            coming = 0;
        }
        n->row = int(siblings.size());
        siblings.push_back(n);
    }
    m_linked = m_nodes.size();
}

TreeNode *NodeTree::append(TreeNode *parent, TreeNode cells)
{
    linkPending();
    TreeNode *node = newNode();
    *node = std::move(cells);
    node->children.clear();
    node->loadCount = 0;
    adopt(node, parent);
    linkPending();
    return node;
}

void NodeTree::move(TreeNode *node, TreeNode *parent, int row)
{
    linkPending();
    std::vector<TreeNode *> &from = node->parent ? node->parent->children : m_top;
    from.erase(from.begin() + node->row);
    for (size_t i = size_t(node->row); i < from.size(); ++i)
        from[i]->row = int(i);
    std::vector<TreeNode *> &to = parent ? parent->children : m_top;
    row = std::clamp(row, 0, int(to.size()));
    to.insert(to.begin() + row, node);
    for (size_t i = size_t(row); i < to.size(); ++i)
        to[i]->row = int(i);
    node->parent = parent;
    node->pid = parent ? parent->id : QStringLiteral("0");
    std::vector<TreeNode *> stack {node};
    while (!stack.empty()) {
        TreeNode *n = stack.back();
        stack.pop_back();
        n->level = n->parent ? n->parent->level + 1 : 0;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
}

std::vector<QString> NodeTree::remove(TreeNode *node)
{
    std::vector<QString> ids;
    if (!node)
        return ids;
    linkPending();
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
    // Marked, so node order drops them in one pass without a search per node.
    for (TreeNode *n : doomed) {
        forget(n);
        n->level = -1;
    }
    std::erase_if(m_nodes, [](const TreeNode *n) { return n->level < 0; });
    m_linked = m_nodes.size();
    for (TreeNode *n : doomed)
        release(n);
    return ids;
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
    if (!isTopLevel(cells.pid))
        parent = find(cells.pid);
    append(parent, std::move(cells));
}

void NodeTree::add(TreeNode cells)
{
    TreeNode *parent = nullptr;
    if (!isTopLevel(cells.pid)) {
        parent = find(cells.pid);
        if (!parent) {
            m_waitingFor[cells.pid].push_back(m_waiting.size());
            m_waiting.push_back(std::move(cells));
            return;
        }
    }
    TreeNode *node = newNode();
    *node = std::move(cells);
    node->children.clear();
    node->loadCount = 0;
    adopt(node, parent);
}

TreeNode *NodeTree::parentFor(QByteArrayView pid, bool &waits)
{
    waits = false;
    if (isTopLevel(pid))
        return nullptr;
    TreeNode *parent = nullptr;
    qint64 number = 0;
    if (decimalId(pid.data(), pid.size(), number)) {
        // Rows come in ID order: the documents of one group follow each other.
        if (m_lastParent && m_lastPid == number)
            return m_lastParent;
        TreeNode **slot = numberSlot(number, false);
        parent = slot ? *slot : nullptr;
        if (parent) {
            m_lastParent = parent;
            m_lastPid = number;
        }
    } else {
        parent = m_byText.value(QString::fromUtf8(pid), nullptr);
    }
    waits = !parent;
    return parent;
}

QString NodeTree::shared(QByteArrayView text, RecentText *recent)
{
    if (text.isEmpty())
        return QString::fromUtf8(text); // null stays null, empty stays empty; neither allocates
    // The node kinds, without a lookup.
    static const QString kinds[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    static const QString rootKind = QStringLiteral("-1");
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '2')
        return kinds[text[0] - '0'];
    if (text.size() == 2 && text[0] == '-' && text[1] == '1')
        return rootKind;
    quint64 key[2] = {0, 0};
    if (text.size() >= 16) {
        recent = nullptr;
    } else if (recent) {
        memcpy(key, text.data(), size_t(text.size()));
        key[1] |= quint64(text.size()) << 56; // the length in the last byte, free below 16
        if (recent->bytes[0] == key[0] && recent->bytes[1] == key[1])
            return recent->text;
    }
    QString s;
    const auto it = m_shared.constFind(QByteArray::fromRawData(text.data(), text.size()));
    if (it != m_shared.constEnd()) {
        s = *it;
    } else {
        s = QString::fromUtf8(text);
        if (m_shared.size() < SharedLimit)
            m_shared.insert(text.toByteArray(), s);
    }
    if (recent) {
        recent->bytes[0] = key[0];
        recent->bytes[1] = key[1];
        recent->text = s;
    }
    return s;
}

void NodeTree::add(const NodeRowText &row)
{
    bool waits = false;
    TreeNode *parent = parentFor(row.pid, waits);
    TreeNode scratch;
    TreeNode *node = waits ? &scratch : newNode();
    node->id = QString::fromUtf8(row.id);
    node->pid = parent ? parent->id : QString::fromUtf8(row.pid);
    node->sid = shared(row.sid);
    node->tid = shared(row.tid, &m_recent[0]);
    node->mbid = shared(row.mbid, &m_recent[1]);
    node->code = shared(row.code, &m_recent[2]);
    // Decoded into scratch space first, so the name takes exactly its own length
    // (Chinese text is a third of its UTF-8 size).
    if (row.name.isEmpty()) {
        node->name = QString::fromUtf8(row.name);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        m_decode.resize(size_t(decoder.requiredSpace(row.name.size())));
        const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(m_decode.data()), row.name);
        node->name = QString(reinterpret_cast<const QChar *>(m_decode.data()),
                             end - reinterpret_cast<const QChar *>(m_decode.data()));
    }
    if (waits)
        add(std::move(scratch));
    else
        adopt(node, parent);
}

void NodeTree::finish()
{
    linkPending();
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
    m_shared.clear();
    m_shared.squeeze();
    for (RecentText &r : m_recent)
        r = RecentText();
    m_lastParent = nullptr;
    m_decode = {};
}

void NodeTree::applySiblingOrder(const QHash<qint64, qint64> &positions)
{
    if (positions.isEmpty())
        return;
    linkPending();
    constexpr qint64 Unplaced = std::numeric_limits<qint64>::max();
    auto order = [&](std::vector<TreeNode *> &siblings) {
        bool any = false;
        std::vector<std::pair<qint64, TreeNode *>> keyed;
        keyed.reserve(siblings.size());
        for (TreeNode *n : siblings) {
            bool ok = false;
            const qint64 id = n->id.toLongLong(&ok);
            const auto it = ok ? positions.constFind(id) : positions.constEnd();
            any = any || it != positions.constEnd();
            keyed.emplace_back(it != positions.constEnd() ? *it : Unplaced, n);
        }
        if (!any)
            return;
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i) {
            siblings[i] = keyed[i].second;
            siblings[i]->row = int(i);
        }
    };
    order(m_top);
    for (TreeNode *n : m_nodes)
        order(n->children);
}

} // namespace cf

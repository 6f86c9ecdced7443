#include "project/FindGrid.h"

#include "base/Gbk.h"
#include "project/NodeTree.h"

namespace cf {

FindGrid::FindGrid(const NodeTree &tree, Mode mode)
    : m_tree(tree)
    , m_mode(mode)
{
}

bool FindGrid::isSearched(Mode mode, const TreeNode &node)
{
    return mode == Mode::ProjectTree || node.isGroup();
}

bool FindGrid::matches(const QString &name, const QString &text)
{
    if (text.isEmpty())
        return false;
    return gbk::encode(name).contains(gbk::encode(text));
}

FindGrid::Step FindGrid::findNext(const QString &text, TreeNode **found)
{
    if (found)
        *found = nullptr;
    const std::vector<TreeNode *> nodes = m_tree.nodeOrder();
    const QByteArray needle = gbk::encode(text);
    if (!needle.isEmpty()) {
        for (qint64 p = m_cursor; p < qint64(nodes.size()); ++p) {
            TreeNode *n = nodes[size_t(p)];
            if (isSearched(m_mode, *n) && gbk::encode(n->name).contains(needle)) {
                m_cursor = p + 1;
                if (found)
                    *found = n;
                return Step::Found;
            }
        }
    }
    return m_cursor > 0 ? Step::Finished : Step::NotFound;
}

QString FindGrid::message(Step step)
{
    switch (step) {
    case Step::Finished:
        return FinishedMessage;
    case Step::NotFound:
        return NotFoundMessage;
    case Step::Found:
        break;
    }
    return {};
}

std::vector<TreeNode *> FindGrid::filter(const QString &text) const
{
    std::vector<TreeNode *> out;
    const QByteArray needle = gbk::encode(text);
    if (needle.isEmpty())
        return out;
    for (TreeNode *n : m_tree.nodeOrder())
        if (isSearched(m_mode, *n) && gbk::encode(n->name).contains(needle))
            out.push_back(n);
    return out;
}

TreeNode *FindGrid::nodeById(const QString &id) const
{
    for (TreeNode *n : m_tree.nodeOrder())
        if (n->id == id)
            return n;
    return nullptr;
}

bool FindGrid::remember(QStringList &history, const QString &text)
{
    // An empty entry would only be a blank line in the drop-down list.
    if (text.isEmpty())
        return false;
    for (const QString &entry : history)
        if (entry.compare(text, Qt::CaseInsensitive) == 0)
            return false;
    history.append(text);
    return true;
}

QString FindGrid::footer(qsizetype rows)
{
    return QStringLiteral("共找到：%1张表格").arg(rows > 0 ? QString::number(rows) : QString());
}

} // namespace cf

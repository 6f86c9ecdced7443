#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace cf {

class NodeTree;
struct TreeNode;

// The state and the rules of 查找表格, without its window: which nodes are
// searched, when a name matches, the find cursor in node order, and the
// histories of the two text boxes.
class FindGrid
{
public:
    enum class Mode { TemplateTree, ProjectTree };
    enum class Step { Found, Finished, NotFound };

    static inline const QString Caption = QStringLiteral("查找表格");
    static inline const QString FindCaption = QStringLiteral("查找(&F)");
    static inline const QString FindNextCaption = QStringLiteral("查找下一个(&N)");
    static inline const QString FinishedMessage = QStringLiteral("查找完毕!");
    static inline const QString NotFoundMessage = QStringLiteral("没有找到您要查询的表格?");

    FindGrid(const NodeTree &tree, Mode mode);

    Mode mode() const { return m_mode; }

    // Template mode searches template documents only; project mode every node.
    static bool isSearched(Mode mode, const TreeNode &node);
    // The text occurs in the name as a run of GBK bytes, letter case counting;
    // an empty text matches nothing.
    static bool matches(const QString &name, const QString &text);

    // One press of 查找: the next match at or after the cursor, in node order.
    // On a match the cursor moves past it; otherwise it stays.
    Step findNext(const QString &text, TreeNode **found);
    // The text of the find box changed: start again from the first node.
    void restart() { m_cursor = 0; }
    qint64 cursor() const { return m_cursor; }
    static QString message(Step step); // the message for Finished and NotFound

    // Every searched node that matches, in node order.
    std::vector<TreeNode *> filter(const QString &text) const;
    // The first node in node order with that ID.
    TreeNode *nodeById(const QString &id) const;

    // Adds text to a history unless an entry differs from it only in letter case.
    static bool remember(QStringList &history, const QString &text);
    // "共找到：N张表格"; no digit at all for an empty list.
    static QString footer(qsizetype rows);

private:
    const NodeTree &m_tree;
    Mode m_mode;
    qint64 m_cursor = 0;
};

} // namespace cf

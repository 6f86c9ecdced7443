#pragma once

#include <QList>
#include <QString>

namespace cf {

class OfficeProcess;

class ProjectSession;
struct TreeNode;

inline const QString NoChildFolderInDocumentMessage = QStringLiteral("系统不允许在用户表格新增下级目录？");
inline const QString NoImportOnRootMessage = QStringLiteral("不能在根节点上导入WORD文档？");
inline const QString NoDeleteRootMessage = QStringLiteral("系统不允许删除工程名称节点？");

// Adding folders and imported documents to the project tree of a session: where
// the new node goes, its row, and the refusals. The window adds the name box,
// the file dialog, focus and expansion; the command-line tool calls the same.
class TreeEditing
{
public:
    explicit TreeEditing(ProjectSession &session) : m_session(session) {}

    // Leading and trailing blanks and control characters removed; each run of
    // line breaks inside (CR, LF, VT, FF, NEL, U+2028, U+2029) becomes one blank.
    static QString trimName(const QString &text);
    // text with each run of line breaks as one blank: a name is one line (a tree
    // row, a CheckPosition, a row of the CLI's output).
    static QString oneLine(QStringView text);
    // The document name for an imported file: the file name without its folder
    // and without its last four bytes (".doc"); a ".docx" or ".odt" file loses
    // its whole extension.
    static QString importedName(const QString &path);

    // Whether "新增下级目录" applies to focused (root, folder, group) and so the
    // name box should be shown; a document is refused with the message.
    bool canAddChildFolder(TreeNode *focused);
    // "新增下级目录" on focused: a folder named trimName(name) as its last child.
    // A document is refused with the message; a blank name makes nothing.
    // Returns the new node or nullptr.
    TreeNode *addChildFolder(TreeNode *focused, const QString &name);

    // "新增同级目录" on focused, a folder only: a folder named trimName(name) as
    // the last child of its parent. Anything else, or a blank name, makes nothing.
    static bool canAddSiblingFolder(const TreeNode *focused);
    TreeNode *addSiblingFolder(TreeNode *focused, const QString &name);

    // "重命名": node's name becomes trimName(name) in its row and the tree.
    // False (nothing written) for a blank name.
    bool rename(TreeNode *node, const QString &name);

    // Whether "删除" applies to node: the root is refused with the message;
    // folders, groups and documents can go.
    static bool canDelete(const TreeNode *node);
    // The question "删除" asks before deleting node.
    static QString deleteQuestion(const TreeNode *node);
    // The node's ID and those of every node below it, in display order.
    static QList<qint64> subtreeIds(const TreeNode *node);

    // Deletes node and everything below it, rows first in one transaction; the
    // tree changes only once that is committed, so a failure leaves file and
    // tree as they were. What lies below is read from the file inside the
    // transaction: rows another writer added that the tree never showed go
    // too, rows it already deleted are not counted. Returns the IDs removed
    // (display order, those the tree did not show after) and leaves
    // the former parent in *parent when given. Neither asks nor touches a host.
    // Inside a transaction the caller holds, the rows join that one instead
    // and the tree changes at once: a caller that rolls back reloads the tree.
    QList<qint64> DeleteSubtree(TreeNode *node, TreeNode **parent = nullptr);

    // Whether node may go under target, as the menus' rules for what each
    // kind holds say: documents into folders and groups, folders and groups
    // into the root, folders and groups; never the root, nor into its own
    // subtree. A refused kind says why; a move to where it is says nothing.
    static bool canMove(const TreeNode *node, const TreeNode *target);
    // Moves node with everything below it under target, in one transaction;
    // the tree follows once the row is written. Without a row it goes among
    // target's children by ID, or last where the user chose their order; with
    // a row (a drop between two nodes) it becomes child number row of target,
    // and target may be its own parent. Either way target's order is kept, so
    // the next load shows what the tree shows now.
    bool moveNode(TreeNode *node, TreeNode *target, int row = -1);
    // 上移/下移: node changes places with the sibling step rows away (-1 up, 1
    // down); false at the end of its siblings.
    bool moveAmongSiblings(TreeNode *node, int step);

    // Where "导入WORD文档" on focused puts the new document: inside a folder or
    // group, beside a document. The root is refused with the message; other
    // kinds give nullptr without one.
    TreeNode *importParent(TreeNode *focused);
    // ImportWordFile: a document holding the file's bytes, as the last child
    // of parent, after checkImportFile; named name, or importedName(path)
    // when name is empty (a file read from a stream has no name of its own).
    TreeNode *ImportWordFile(TreeNode *parent, const QString &path, OfficeProcess *office, const QString &name = QString());
    // Throws cf::Error with the reason unless path is what the office opens as
    // a text document: a regular, readable file, a whole word-processor file
    // without an opening password, which office (when given) loads hidden as
    // a text document; one larger than the project file can hold is refused
    // before it is read.
    void checkImportFile(const QString &path, OfficeProcess *office);

private:
    ProjectSession &m_session;
};

} // namespace cf

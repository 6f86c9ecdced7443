#pragma once

#include "project/ProjectView.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace cf {

class DocumentCycle;
class DocumentHost;
class ProjectSession;
struct TreeNode;

// Making project documents: from a template (AddTemplateDocuments) and as
// copies of a project document (QuickAddDocuments). The window and the
// command-line tool run these same operations.
//
// Every addition is one write transaction: either all its rows reach the
// project file or none does, and then the nodes it made leave the tree again.
class DocumentAddition
{
public:
    struct Result
    {
        TreeNode *group = nullptr; // the group the documents went into
        bool newGroup = false;     // made by this addition
        std::vector<TreeNode *> documents;
    };

    DocumentAddition(ProjectSession &session, DocumentCycle &cycle, ProjectView &view);

    // AutoDate: the pour writes the dates too.
    void setAutoDate(bool on) { m_autoDate = on; }

    // The documents of names, in order, from templateNode (a template document),
    // with focused the focused project node (null: the project root). The
    // template's document is read from the library afresh for every addition,
    // so earlier additions never leak into later ones. A damaged template
    // throws before anything is made.
    Result AddTemplateDocuments(TreeNode *templateNode, TreeNode *focused, const QStringList &names);

    // One copy of document per name, beside it. The copies take the document's
    // content as it is open in the host; when the host shows another document,
    // that one is stored and this one opened first.
    Result QuickAddDocuments(TreeNode *document, const QStringList &names);

    // "克隆表格": a copy of document named "复件 " + its name, as the last child
    // of its parent, holding the document's stored content (the open document
    // is stored first) and its parent's code. The host's document then counts
    // as the clone's: currentDocId moves to it and its CheckPosition names it,
    // so the next store writes into the clone. When the host shows another
    // document, the clone is opened instead. Null for anything but a document.
    TreeNode *CloneDocument(TreeNode *document);

    // The group the documents of templateNode go into: the last group in node
    // order whose MBID is the template's ID and whose name is the template's.
    // Every match (and a folder above it) is expanded one level.
    TreeNode *findGroup(const TreeNode &templateNode);
    // The parent of a new group for the focused node t (null: the root).
    TreeNode *parentForNewGroup(TreeNode *t) const;

    // The sub-item name of code into the bookmark SubEntry (empty when unknown).
    void WriteSubEntry(const QString &code);

private:
    class Batch;
    DocumentHost &host() const;
    void openTemplate(const TreeNode &templateNode);
    void closeAfterFailure(TreeNode *focused);

    ProjectSession &m_session;
    DocumentCycle &m_cycle;
    ProjectView &m_view;
    bool m_autoDate = false;
};

} // namespace cf

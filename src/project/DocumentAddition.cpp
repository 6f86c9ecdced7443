#include "project/DocumentAddition.h"

#include "base/DiskSpace.h"
#include "base/Error.h"
#include "base/Texts.h"
#include "data/Inflate.h"
#include "data/SavedDocument.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace cf {

namespace {

void replaceFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw Error(disk::writeFailure(to, QFileInfo(from).size()));
}

qint64 subtreeSize(const TreeNode *n)
{
    qint64 count = 1;
    for (const TreeNode *c : n->children)
        count += subtreeSize(c);
    return count;
}

bool isBlank(const QString &text) { return TreeEditing::trimName(text).isEmpty(); }

} // namespace

// The rows of one addition in one write transaction, and the nodes made for
// them. Left without commit() it rolls the rows back and takes its nodes out
// of the tree again, so the tree never shows a row the file does not have.
class DocumentAddition::Batch
{
public:
    explicit Batch(ProjectSession &session)
        : m_session(session), m_model(session.projectModel()), m_transaction(session.project().connection())
    {
        // The transaction is immediate: the IDs taken below stay ours until
        // the commit, whoever else writes to the file.
        m_session.lastId = std::max(m_session.lastId, m_session.project().maxId());
    }
    ~Batch()
    {
        if (m_committed)
            return;
        // The rows go with m_transaction, after the nodes.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            m_model.removeNode(*it);
    }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // A childless node as the last child of parent (null: the top level); its
    // display position comes from the parent's, counted once per parent.
    TreeNode *append(TreeNode *parent, TreeNode cells, qint64 &nodeIndex)
    {
        cells.id = QString::number(m_session.nextId());
        if (parent != m_slotParent || !m_slotValid) {
            m_slotParent = parent;
            m_slotValid = true;
            if (parent) {
                m_slotBase = m_model.tree().nodeIndex(parent);
                m_slotSize = subtreeSize(parent);
            } else {
                m_slotBase = -1;
                m_slotSize = qint64(m_model.tree().size()) + 1;
            }
        }
        TreeNode *node = m_model.appendNode(parent, std::move(cells));
        m_made.push_back(node);
        ++m_slotSize;
        nodeIndex = m_slotBase + m_slotSize - 1;
        return node;
    }

    void commit()
    {
        m_transaction.commit();
        m_committed = true;
    }

private:
    ProjectSession &m_session;
    TreeModel &m_model;
    WriteTransaction m_transaction;
    std::vector<TreeNode *> m_made;
    bool m_committed = false;
    TreeNode *m_slotParent = nullptr;
    bool m_slotValid = false;
    qint64 m_slotBase = 0;
    qint64 m_slotSize = 0;
};

DocumentAddition::DocumentAddition(ProjectSession &session, DocumentCycle &cycle, ProjectView &view)
    : m_session(session), m_cycle(cycle), m_view(view)
{
}

DocumentHost &DocumentAddition::host() const
{
    DocumentHost *h = m_cycle.host();
    if (!h)
        throw Error(QStringLiteral("没有可用的文字处理器，无法新建文档"));
    return *h;
}

void DocumentAddition::WriteSubEntry(const QString &code)
{
    host().SetBookmarkText(bookmarks::SubEntry, m_session.library().codeName(CodeTable::SubItem, code),
                           bookmarks::ReplaceMode);
}

TreeNode *DocumentAddition::findGroup(const TreeNode &templateNode)
{
    TreeNode *group = nullptr;
    for (TreeNode *n : m_session.projectModel().tree().nodeOrder()) {
        // Only groups: a document named like its template carries the
        // template's ID in its row too, and must not take documents in.
        if (!n->isGroup() || n->mbid != templateNode.id || n->name != templateNode.name)
            continue;
        m_view.expandNode(n);
        if (n->parent && n->parent->isFolder())
            m_view.expandNode(n->parent);
        group = n;
    }
    return group;
}

TreeNode *DocumentAddition::parentForNewGroup(TreeNode *t) const
{
    TreeNode *root = m_session.projectModel().tree().first();
    if (!t)
        return root;
    TreeNode *parent = t->parent;
    auto orRoot = [root](TreeNode *n) { return n ? n : root; };
    if (t->isDocument()) {
        if (parent && parent->isGroup())
            return orRoot(parent->parent);
        if (!parent || parent->tid.toUtf8() < QByteArray("0"))
            return root;
        return parent;
    }
    if (t->isGroup())
        return orRoot(parent);
    if (t->isFolder() && t->tid == QLatin1String("-1"))
        return root;
    return t;
}

void DocumentAddition::openTemplate(const TreeNode &templateNode)
{
    DocumentHost &h = host();
    // Whatever the host shows goes first, an edited project document into its row.
    m_cycle.storeAndCloseDocument(-1);
    if (h.HasDocument())
        h.CloseDocument();
    m_session.currentTemplateId.clear();
    const QString file = DocumentCycle::templateDocumentFile();
    bool ok = false;
    const qint64 id = templateNode.id.toLongLong(&ok);
    if (!ok || !inflateToFile(m_session.library().templateStream(id), file))
        throw Error(TemplateLibrary::DamagedMessage);
    h.OpenDocument(file);
}

void DocumentAddition::closeAfterFailure(TreeNode *focused)
{
    // The template's working copy holds half-made content: it must not stay on
    // view as if it were something. What was focused before is shown again.
    try {
        DocumentHost &h = host();
        if (h.HasDocument())
            h.CloseDocument();
        m_view.focusNode(focused);
        m_view.openFocused(focused);
    } catch (...) {
    }
}

namespace {
// Names come from a names box, a names file or the command line; each is one line.
QStringList oneLineNames(const QStringList &names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out << TreeEditing::oneLine(name);
    return out;
}
} // namespace

DocumentAddition::Result DocumentAddition::AddTemplateDocuments(TreeNode *templateNode, TreeNode *focused,
                                                                const QStringList &givenNames)
{
    const QStringList names = oneLineNames(givenNames);
    if (!templateNode || !templateNode->isGroup())
        throw Error(QStringLiteral("请先选择一个模板表格"));
    TreeNode *root = m_session.projectModel().tree().first();
    if (!root)
        throw Error(QStringLiteral("工程目录是空的，无法新建文档"));
    const TreeNode m = *templateNode; // the template tree may change under a long addition
    TreeNode *t = focused ? focused : root;

    try {
        openTemplate(m);
    } catch (...) {
        closeAfterFailure(focused);
        throw;
    }
    DocumentHost &h = host();
    m_view.setOfficeGroupEnabled(true);
    m_view.setNewTableVisible(false);
    const QString password = protectionPassword();
    const QString templateFile = DocumentCycle::templateDocumentFile();
    const QString projectFile = DocumentCycle::projectDocumentFile();

    Result result;
    TreeNode *group = findGroup(m);
    result.group = group;
    try {
        if (group) {
            Batch batch(m_session);
            for (const QString &name : names) {
                TreeNode cells;
                cells.name = name;
                cells.pid = group->id;
                cells.sid = nodekind::Document;
                cells.tid = group->tid;
                cells.mbid = group->id;
                cells.code = group->code;
                qint64 index = 0;
                TreeNode *d = batch.append(group, cells, index);
                m_view.focusNode(d);
                h.ProtectDocument(0, 1, password);
                // The pour leaves the lot name alone: it is the new document's own.
                PourAllInfo(h, m_session.infoBookmarks, m_autoDate, {{bookmarks::CheckPosition, name}});
                WriteCodeCells(h, int(group->children.size()));
                if (!isBlank(d->code))
                    WriteSubEntry(d->code);
                saved::requireRoom(templateFile);
                h.SaveDocument();
                replaceFile(templateFile, projectFile);
                saved::requireWhole(projectFile);
                NodeRow row;
                row.sid = nodekind::Document;
                row.pid = group->id;
                row.name = name;
                row.code = group->code;
                m_session.project().insertDocument(d->id.toLongLong(), index, row, projectFile);
                result.documents.push_back(d);
            }
            batch.commit();
        }
    } catch (...) {
        closeAfterFailure(focused);
        throw;
    }
    if (group) {
        m_view.openFocused(result.documents.empty() ? focused : result.documents.back());
        return result;
    }

    try {
        TreeNode *parent = parentForNewGroup(t);
        Batch batch(m_session);
        TreeNode cells;
        cells.name = m.name;
        cells.pid = parent->id;
        cells.sid = nodekind::Group;
        cells.tid = m.tid;
        cells.mbid = m.id;
        cells.code = m.code;
        qint64 groupIndex = 0;
        group = batch.append(parent, cells, groupIndex);
        result.group = group;
        result.newGroup = true;
        m_view.focusNode(group);
        NodeRow groupRow;
        groupRow.sid = group->sid;
        groupRow.pid = group->pid;
        groupRow.tid = group->tid;
        groupRow.mbid = group->mbid;
        groupRow.name = group->name;
        groupRow.code = group->code;
        m_session.project().insertNode(group->id.toLongLong(), groupIndex, groupRow);

        h.ProtectDocument(0, 1, password);
        PourAllInfo(h, m_session.infoBookmarks, m_autoDate);
        if (!isBlank(group->code))
            WriteSubEntry(group->code);
        if (parent->isFolder())
            m_view.expandNode(parent);

        for (const QString &name : names) {
            if (isBlank(name))
                continue;
            TreeNode docCells;
            docCells.name = name;
            docCells.pid = group->id;
            docCells.sid = nodekind::Document;
            docCells.tid = group->tid;
            docCells.mbid = group->id;
            docCells.code = group->code;
            qint64 index = 0;
            TreeNode *d = batch.append(group, docCells, index);
            m_view.focusNode(d);
            h.SetBookmarkText(bookmarks::CheckPosition, name, bookmarks::ReplaceMode);
            WriteCodeCells(h, int(group->children.size()));
            saved::requireRoom(templateFile);
            h.SaveDocument();
            replaceFile(templateFile, projectFile);
            saved::requireWhole(projectFile);
            NodeRow row = groupRow;
            row.sid = nodekind::Document;
            row.pid = group->id;
            row.name = name;
            m_session.project().insertDocument(d->id.toLongLong(), index, row, projectFile);
            result.documents.push_back(d);
            m_view.expandNode(parent);
            m_view.expandNode(group);
            m_view.repaint();
        }
        batch.commit();
    } catch (...) {
        closeAfterFailure(focused);
        throw;
    }
    m_view.expandNode(group);
    m_view.openFocused(result.documents.empty() ? group : result.documents.back());
    return result;
}

DocumentAddition::Result DocumentAddition::QuickAddDocuments(TreeNode *document, const QStringList &givenNames)
{
    const QStringList names = oneLineNames(givenNames);
    if (!document || !document->isDocument())
        throw Error(QStringLiteral("请先选择一个表格"));
    DocumentHost &h = host();
    const qint64 sourceId = document->id.toLongLong();
    // The copies carry the document's own content: the one on view when it is
    // this one, else its stored content (the one on view is stored first).
    if (m_session.currentDocId == sourceId && h.HasDocument()) {
        m_cycle.storeOpenDocument(sourceId);
    } else {
        m_cycle.storeAndCloseDocument(-1);
        m_cycle.openProjectNode(document);
    }
    // The copies start unsigned: a signature is the signer's own, on one record.
    h.ClearSignaturePlaces();
    const TreeNode n = *document;
    TreeNode *parent = document->parent;
    const QString workFile = DocumentCycle::projectDocumentFile();
    const QString saveFile = DocumentCycle::saveCopyFile();

    Result result;
    result.group = parent;
    try {
        Batch batch(m_session);
        for (const QString &name : names) {
            TreeNode cells;
            cells.name = name;
            cells.pid = n.pid;
            cells.sid = nodekind::Document;
            cells.tid = n.tid;
            cells.mbid = n.mbid;
            cells.code = n.code;
            qint64 index = 0;
            TreeNode *d = batch.append(parent, cells, index);
            m_view.focusNode(d);
            h.SetBookmarkText(bookmarks::CheckPosition, name, bookmarks::ReplaceMode);
            // A copy in a group takes the next sequence number, as an added one does.
            if (parent && parent->isGroup())
                WriteCodeCells(h, int(parent->children.size()));
            saved::requireRoom(workFile);
            h.SaveDocument();
            replaceFile(workFile, saveFile);
            saved::requireWhole(saveFile);
            NodeRow row;
            row.sid = nodekind::Document;
            row.pid = n.pid;
            row.tid = n.tid;
            row.mbid = n.mbid;
            row.name = name;
            row.code = n.code;
            m_session.project().insertDocument(d->id.toLongLong(), index, row, saveFile);
            result.documents.push_back(d);
            m_view.repaint();
        }
        batch.commit();
    } catch (...) {
        // The source's working file now holds a copy's name: shown on, its next
        // store would put that name into the source's row. Show the row again.
        try {
            m_session.currentDocId = -1;
            if (h.HasDocument())
                h.CloseDocument();
            if (TreeNode *source = m_session.projectModel().tree().find(n.id)) {
                m_view.focusNode(source);
                m_cycle.openProjectNode(source);
            }
        } catch (...) {
        }
        throw;
    }
    TreeNode *last = result.documents.empty() ? m_session.projectModel().tree().find(n.id) : result.documents.back();
    m_view.openFocused(last);
    m_view.setOfficeGroupEnabled(true);
    m_view.setNewTableVisible(false);
    return result;
}

TreeNode *DocumentAddition::CloneDocument(TreeNode *document)
{
    if (!document || !document->isDocument())
        return nullptr;
    DocumentHost *h = m_cycle.host();
    // The open document's edits reach its own row first; the clone then takes
    // the focused document's stored content, never another one's.
    if (m_session.currentDocId != -1)
        m_cycle.storeOpenDocument(m_session.currentDocId);
    const qint64 sourceId = document->id.toLongLong();
    const QString saveFile = DocumentCycle::saveCopyFile();
    if (!m_session.project().readDocument(sourceId, saveFile))
        throw Error(QStringLiteral("工程中已没有 ID 为 %1 的节点").arg(document->id));
    // The clone starts unsigned: its signature places are emptied in the host
    // before its first store, and the tab then shows the clone.
    if (h) {
        if (m_session.currentDocId != sourceId || !h->HasDocument()) {
            m_cycle.storeAndCloseDocument(-1);
            m_cycle.openProjectNode(document);
        }
        if (h->HasDocument() && h->ClearSignaturePlaces()) {
            const QString workFile = DocumentCycle::projectDocumentFile();
            saved::requireRoom(workFile);
            h->SaveDocument();
            replaceFile(workFile, saveFile);
            saved::requireWhole(saveFile);
        }
    }
    const TreeNode n = *document;
    TreeNode *parent = document->parent;

    TreeNode *d = nullptr;
    {
        Batch batch(m_session);
        TreeNode cells;
        cells.name = QStringLiteral("复件 ") + n.name;
        cells.pid = parent ? parent->id : n.pid;
        cells.sid = nodekind::Document;
        cells.tid = n.tid;
        cells.mbid = n.mbid;
        cells.code = parent ? parent->code : QString();
        qint64 index = 0;
        d = batch.append(parent, cells, index);
        NodeRow row;
        row.pid = cells.pid;
        row.sid = cells.sid;
        row.tid = cells.tid;
        row.mbid = cells.mbid;
        row.name = cells.name;
        row.code = cells.code;
        m_session.project().insertDocument(d->id.toLongLong(), index, row, saveFile);
        batch.commit();
    }
    m_view.focusNode(d);
    if (!h)
        return d;
    if (m_session.currentDocId == sourceId && h->HasDocument()) {
        // The tab keeps showing the same document, which is the clone's now.
        m_session.currentDocId = d->id.toLongLong();
    } else {
        m_cycle.openProjectNode(d);
    }
    h->SetBookmarkText(bookmarks::CheckPosition, d->name, bookmarks::ReplaceMode);
    if (parent && parent->isGroup())
        WriteCodeCells(*h, int(parent->children.size()));
    return d;
}

} // namespace cf

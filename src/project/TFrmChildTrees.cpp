// The project window's trees: the focused node, expansion, the keys, the
// right button, dragging nodes and dropping nodes or Word files.
#include "project/TFrmChild.h"
#include "project/TFrmChildPrivate.h"

#include "document/LibreOfficeHost.h"
#include "project/ChildCommands.h"
#include "project/TreeEditing.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace cf {

namespace {

// Runs both trees of the window: keys, clicks, drags and drops come in through eventFilter or
// queued calls, set the view's current node, and then openProjectNode or showTemplateNode hands
// that node to the DocumentCycle. Because those two read the current index, the focus has to be
// moved before they are called. Expansion is kept twice, in the QTreeView and as a flag in the
// TreeModel. Expansions the window makes itself are mostly bracketed by the programmaticExpand
// counter, which stops treeExpanded from moving the focus. Across a reread of the file, nodes are
// remembered by id and looked up again.
bool isNavigationKey(int key)
{
    // Left and Right are included although they may only fold a row; treeKeyPressed compares the
    // current index before and after, so a mere fold opens nothing.
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

// The view opens the rows, then a walk sets the model's flag on each node below that has children.
// node must not be null here: the walk reads its children at once.
void TFrmChild::expandProjectSubtree(TreeNode *node)
{
    ++d->programmaticExpand;
    TreeModel &model = d->session.projectModel();
    m_treeGC->expandRecursively(model.indexOf(node));
    // The vector serves as a stack, so deep trees need no recursion. For a folder A holding B and
    // C, A is taken first, then C, then B; the order does not matter, as each node is flagged on
    // its own.
    std::vector<TreeNode *> below {node};
    while (!below.empty()) {
        TreeNode *n = below.back();
        below.pop_back();
        if (!n->children.empty())
            model.setExpanded(model.indexOf(n), true);
        below.insert(below.end(), n->children.begin(), n->children.end());
    }
    --d->programmaticExpand;
}

// Both checks come before the open document is closed. A null parent gives false; checkImportFile
// has its result unused, so it can stop the import only by throwing.
bool TFrmChild::importWordInto(TreeNode *focused, const QString &path)
{
    // A refused target leaves the open document as it was.
    TreeEditing editing(d->session);
    TreeNode *parent = editing.importParent(focused);
    if (!parent)
        return false;
    // A file that is plainly no document leaves the open one as it was.
    editing.checkImportFile(path, nullptr);
    // Whatever edits the open document has go back before it is closed.
    d->cycle->storeAndCloseDocument(-1);
    // The office the window's host drives checks that the file is a text document.
    auto *office = dynamic_cast<LibreOfficeHost *>(d->host.get());
    // The office pointer is null when there is no host or the host is of another kind.
    TreeNode *document = editing.ImportWordFile(parent, path, office ? office->office() : nullptr);
    focusProjectNode(document);
    openProjectNode();
    return true;
}

// The current index counts, not the selection, so with several rows selected this still gives one
// node.
TreeNode *TFrmChild::focusedProjectNode() const
{
    return d->session.projectModel().node(m_treeGC->currentIndex());
}

TreeNode *TFrmChild::focusedTemplateNode() const
{
    return d->session.templateModel().node(m_treeMB->currentIndex());
}

// Moves the current index and the selection together, but opens nothing; callers that want the
// document shown call openProjectNode or showTemplateNode afterwards.
void TFrmChild::focusNode(QTreeView *tree, const QModelIndex &index)
{
    // Scrolling to the node opens its shut parents; that must not move the focus to them.
    ++d->programmaticExpand;
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree->scrollTo(index);
    --d->programmaticExpand;
}

void TFrmChild::focusProjectNode(TreeNode *node) { focusNode(m_treeGC, d->session.projectModel().indexOf(node)); }
void TFrmChild::focusTemplateNode(TreeNode *node) { focusNode(m_treeMB, d->session.templateModel().indexOf(node)); }

void TFrmChild::expandProjectNode(TreeNode *node)
{
    if (!node)
        return;
    TreeModel &model = d->session.projectModel();
    const QModelIndex index = model.indexOf(node);
    ++d->programmaticExpand;
    m_treeGC->expand(index);
    // Set directly because the view sends no signal for a row that is already open.
    model.setExpanded(index, true);
    --d->programmaticExpand;
}

// Private itself implements ProjectView, so the reference is good only as long as the window
// lives.
ProjectView &TFrmChild::view() { return *d; }

void TFrmChild::openProjectNode()
{
    try {
        d->cycle->openProjectNode(focusedProjectNode());
    } catch (...) {
        // A refused store keeps the old document open: the tree shows that one again.
        if (d->session.currentDocId != -1)
            if (TreeNode *shown = d->session.projectModel().tree().find(QString::number(d->session.currentDocId)))
                focusProjectNode(shown);
        // The failure still reaches the caller, so the steps after this call are skipped: after
        // Enter, for example, the keyboard does not go into the document.
        throw;
    }
}
// Unlike openProjectNode, this puts no focus back when the cycle throws.
void TFrmChild::showTemplateNode() { d->cycle->showTemplateNode(focusedTemplateNode()); }

void TFrmChild::treeExpanded(QTreeView *tree, const QModelIndex &index, bool expanded)
{
    // The cast relies on both views having a TreeModel set directly, with no proxy model between.
    auto *model = static_cast<TreeModel *>(tree->model());
    model->setExpanded(index, expanded);
    // Opening a row by hand makes it the current one; shutting a row moves nothing here. While
    // programmaticExpand is above zero only the model's flag is updated.
    if (expanded && !d->programmaticExpand && tree->currentIndex() != index)
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

namespace {
// Nodes without children keep their flag as it is.
void setAllExpanded(TreeModel &model, bool expanded)
{
    for (TreeNode *n : model.tree().nodeOrder())
        if (!n->children.empty())
            model.setExpanded(model.indexOf(n), expanded);
}
} // namespace

void TFrmChild::expandAll(QTreeView *tree)
{
    ++d->programmaticExpand;
    tree->expandAll();
    setAllExpanded(*static_cast<TreeModel *>(tree->model()), true);
    --d->programmaticExpand;
}

// Needs no programmaticExpand, since treeExpanded moves the focus only when a row opens.
void TFrmChild::collapseAll(QTreeView *tree)
{
    tree->collapseAll();
    setAllExpanded(*static_cast<TreeModel *>(tree->model()), false);
}

// Does nothing without a host, without a document or on another page, so the key handlers call it
// without checking first.
void TFrmChild::enterDocument()
{
    if (d->host && d->host->HasDocument() && isDocumentPageActive())
        d->host->ActivateDocument();
}

// The template tree is chosen only when no project document is open (currentDocId is -1) and a
// template node is focused; every other case goes to the project tree.
void TFrmChild::leaveDocument()
{
    // Back to the tree the shown document came from.
    QTreeView *tree = d->session.currentDocId == -1 && focusedTemplateNode() ? m_treeMB : m_treeGC;
    tree->setFocus(Qt::OtherFocusReason);
}

// key holds the key code and its modifiers in one number, as in Qt::CTRL | Qt::Key_F. The
// comparisons are exact, so Shift+F6 does not count as F6.
void TFrmChild::documentKeyPressed(int key)
{
    if (key == Qt::Key_F6 || key == Qt::Key_Escape) {
        leaveDocument();
        return;
    }
    if (key == (Qt::CTRL | Qt::Key_F)) {
        runCommand(commands::WordFind);
        return;
    }
    QWidget *top = window();
    const QKeySequence sequence(key);
    // Only Alt alone counts as a menu key; Ctrl+Alt combinations go on to the shortcut search
    // below.
    if ((key & Qt::KeyboardModifierMask) == Qt::AltModifier) {
        if (auto *bar = top->findChild<QMenuBar *>()) {
            // A menu titled "&File" has the mnemonic Alt+F, which is compared with the key typed.
            for (QAction *a : bar->actions())
                if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == sequence) {
                    bar->setActiveAction(a);
                    return;
                }
        }
        // An Alt key that fits no menu ends here and is not tried as a shortcut.
        return;
    }
    // The main window's own item for the key, as if typed outside the document.
    for (QAction *a : top->findChildren<QAction *>())
        if (a->isEnabled() && a->shortcuts().contains(sequence)
            && (a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut)) {
            a->trigger();
            return;
        }
}

// True means the key is used up; false lets the tree handle it as well, which the navigation keys
// depend on to move the current row.
bool TFrmChild::treeKeyPressed(QTreeView *tree, QKeyEvent *event)
{
    const bool gc = tree == m_treeGC;
    const int key = event->key();
    // The Enter key of the number pad carries KeypadModifier; without removing it the NoModifier
    // tests would fail.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (!tree->currentIndex().isValid())
            return false;
        gc ? openProjectNode() : showTemplateNode();
        enterDocument();
        return true;
    }
    if (key == Qt::Key_F6 && modifiers == Qt::NoModifier) {
        enterDocument();
        return true;
    }
    if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        const QRect row = tree->visualRect(tree->currentIndex());
        // The menu opens at the row's lower left, moved right by one row height: a row at left 20,
        // top 40 and height 20 gives (40, 59). With no visible current row it opens at the
        // viewport's corner.
        const QPoint at = row.isValid() ? row.bottomLeft() + QPoint(row.height(), 0) : QPoint(0, 0);
        (gc ? m_menuGC : m_menuMB)->popup(tree->viewport()->mapToGlobal(at));
        return true;
    }
    if (isNavigationKey(key)) {
        // Each step shows its node, as a click on it does, once the view has moved.
        const QPersistentModelIndex before = tree->currentIndex();
        // The filter sees the key before the view does, so the current index is still the old one;
        // the queued call runs after the view has moved.
        QMetaObject::invokeMethod(
            this, [this, tree, before, gc] {
                // Up on the first row changes nothing and so reopens nothing. A tree that has lost
                // the focus meanwhile is left alone.
                if (tree->currentIndex() != before && tree->hasFocus())
                    gc ? openProjectNode() : showTemplateNode();
            },
            Qt::QueuedConnection);
    }
    return false;
}

// The data under this type is the node's id in UTF-8, written when a drag starts and looked up in
// the model on the drop.
QString TFrmChild::nodeMimeType() { return QStringLiteral("application/x-chengfeng-node"); }

bool TFrmChild::dropOnProjectTree(const QMimeData &data, const QPoint &pos)
{
    TreeModel &model = d->session.projectModel();
    TreeNode *target = model.node(m_treeGC->indexAt(pos));
    if (!target)
        return false;
    if (data.hasFormat(nodeMimeType())) {
        TreeNode *node = model.tree().find(QString::fromUtf8(data.data(nodeMimeType())));
        TreeEditing editing(d->session);
        // Near the top or bottom edge of a row (anywhere on a document, which
        // holds nothing) the node goes before or after it; in the middle, into it.
        const QRect rect = m_treeGC->visualRect(m_treeGC->indexAt(pos));
        // For a folder row at top 100 with height 20, edge is 5: y below 105 means before, 115 and
        // more means after, and between them into. On a document edge is 10, so y below 110 means
        // before and the rest after.
        const int edge = target->isDocument() ? rect.height() / 2 : rect.height() / 4;
        const bool before = pos.y() < rect.top() + edge;
        const bool after = pos.y() >= rect.bottom() + 1 - edge;
        // The root takes no siblings, so a drop at its edges falls through to the move into it.
        if (node && target->parent && !target->isRoot() && (before || after)) {
            TreeNode *parent = target->parent;
            int row = target->row + (after ? 1 : 0);
            // With siblings A, B, C in rows 0, 1, 2, dropping A after C gives row 3, reduced to 2
            // because A leaves a gap above. Dropping C before A gives row 0 and needs no
            // correction.
            if (node->parent == parent && node->row < row)
                --row; // counted once the node has left its place
            if (!editing.moveNode(node, parent, row))
                return false;
            focusProjectNode(node);
            openProjectNode();
            return true;
        }
        if (!node || !editing.moveNode(node, target))
            return false;
        expandProjectNode(target);
        focusProjectNode(node);
        openProjectNode();
        return true;
    }
    bool any = false;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // One file at a time, as the menu imports it; a refused one stops the rest.
        if (!importWordInto(target, url.toLocalFile()))
            break;
        any = true;
    }
    // True as soon as one file went in. If the second of three is refused, the first stays
    // imported, the third is not tried and the result is still true.
    return any;
}

// True means the event is used up; false leaves it to the view and the rest of eventFilter.
bool TFrmChild::projectTreeDragEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            d->dragStart = mouse->position().toPoint();
            d->dragIndex = m_treeGC->indexAt(d->dragStart);
        }
        // Only noted here; the view still needs the press to select the row.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !d->dragIndex.isValid()
            || (mouse->position().toPoint() - d->dragStart).manhattanLength() < QApplication::startDragDistance())
            return false;
        TreeNode *node = d->session.projectModel().node(d->dragIndex);
        // Cleared before the drag begins, so one press starts at most one drag. Pressing on the
        // root starts none.
        d->dragIndex = QPersistentModelIndex();
        if (!node || node->isRoot())
            return false;
        auto *drag = new QDrag(m_treeGC);
        auto *data = new QMimeData;
        data->setData(nodeMimeType(), node->id.toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = drag->mimeData();
        // Ids mean something only in their own project, so a node dragged from another window's
        // tree is refused.
        const bool ours = data->hasFormat(nodeMimeType()) && drag->source() == m_treeGC;
        // Project files go on to the main window, which opens them.
        const QList<QUrl> urls = data->urls();
        const bool files = !data->hasFormat(nodeMimeType()) && std::any_of(urls.begin(), urls.end(), [](const QUrl &u) {
            return u.isLocalFile() && !u.toLocalFile().endsWith(QLatin1String(".GZL"), Qt::CaseInsensitive);
        });
        const bool onNode = m_treeGC->indexAt(drag->position().toPoint()).isValid();
        // The enter event is accepted even off a row, because a widget that refuses it gets no
        // move events; the moves then decide row by row.
        if ((ours || files) && (onNode || event->type() == QEvent::DragEnter))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        const QList<QUrl> urls = data->urls();
        const bool files = std::any_of(urls.begin(), urls.end(), [](const QUrl &u) {
            return u.isLocalFile() && !u.toLocalFile().endsWith(QLatin1String(".GZL"), Qt::CaseInsensitive);
        });
        // A node is judged by its source alone, other data by holding at least one local file that
        // is not a .GZL.
        if (data->hasFormat(nodeMimeType()) ? drop->source() != m_treeGC : !files) {
            drop->ignore();
            return true;
        }
        // Taken before the work: a message box inside the drop would hold the drag's source.
        drop->acceptProposedAction();
        // The original data belongs to the drag and may be gone when the queued call runs, so the
        // formats are copied and the lambda keeps the copy alive.
        auto copy = std::make_shared<QMimeData>();
        for (const QString &format : data->formats())
            copy->setData(format, data->data(format));
        const QPoint at = drop->position().toPoint();
        // Queued with the window as context, so the call is dropped if the window is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this, copy, at] { dropOnProjectTree(*copy, at); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

bool TFrmChild::eventFilter(QObject *watched, QEvent *event)
{
    // Key events arrive at the tree itself, mouse and drag events at its viewport, hence the
    // different comparisons. The null test keeps a tree not yet made from matching.
    if (event->type() == QEvent::KeyPress && watched && (watched == m_treeGC || watched == m_treeMB))
        return treeKeyPressed(static_cast<QTreeView *>(watched), static_cast<QKeyEvent *>(event));
    if (m_treeGC && watched == m_treeGC->viewport() && projectTreeDragEvent(event))
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool gc = watched == m_treeGC->viewport();
        const bool mb = watched == m_treeMB->viewport();
        if (mouse->button() == Qt::RightButton && (gc || mb)) {
            QTreeView *tree = gc ? m_treeGC : m_treeMB;
            const QModelIndex index = tree->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                tree->setFocus(Qt::MouseFocusReason);
                tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                // Reads the current index set just above, so the order of these lines matters.
                gc ? openProjectNode() : showTemplateNode();
            }
            // Used up even beside the rows, where the focus and the shown document stay as they
            // are.
            return true;
        }
    }
    // The release of that press must not count as a click of the view as well.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
        && (watched == m_treeGC->viewport() || watched == m_treeMB->viewport()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFrmChild::reloadProjectTree(qint64 focusId)
{
    QStringList open;
    TreeModel &model = d->session.projectModel();
    // Ids are collected before loading because the nodes are looked up anew afterwards; an id that
    // no longer exists is passed over.
    for (TreeNode *n : model.tree().nodeOrder())
        if (m_treeGC->isExpanded(model.indexOf(n)))
            open << n->id;
    d->session.loadProjectTree();
    ++d->programmaticExpand;
    for (const QString &id : std::as_const(open))
        if (TreeNode *n = model.tree().find(id))
            m_treeGC->expand(model.indexOf(n));
    --d->programmaticExpand;
    // An id of 0, or one that is gone from the file, falls back to the first node of the tree.
    TreeNode *focus = focusId > 0 ? model.tree().find(QString::number(focusId)) : nullptr;
    if (!focus)
        focus = model.tree().first();
    if (focus) {
        // These expansions are not counted in programmaticExpand, so the focus may pass through
        // the ancestors; focusProjectNode comes last and settles it.
        for (TreeNode *p = focus->parent; p; p = p->parent)
            m_treeGC->expand(model.indexOf(p));
        focusProjectNode(focus);
    }
}

bool TFrmChild::syncWithFile()
{
    ProjectSession &session = d->session;
    // With no foreign commit nothing is touched, so this can run before each command.
    if (!session.fileChangedElsewhere())
        return false;
    TreeModel &model = session.projectModel();
    QStringList open;
    for (TreeNode *n : model.tree().nodeOrder())
        if (m_treeGC->isExpanded(model.indexOf(n)))
            open << n->id;
    QStringList focusChain; // the focused node, then its ancestors
    for (const TreeNode *n = focusedProjectNode(); n; n = n->parent)
        focusChain << n->id;
    QStringList selected;
    for (const QModelIndex &index : m_treeGC->selectionModel()->selectedRows())
        if (const TreeNode *n = model.node(index))
            selected << n->id;
    const int vertical = m_treeGC->verticalScrollBar()->value();
    const int horizontal = m_treeGC->horizontalScrollBar()->value();

    session.loadProjectTree();

    ++d->programmaticExpand;
    for (const QString &id : std::as_const(open))
        if (TreeNode *n = model.tree().find(id))
            m_treeGC->expand(model.indexOf(n));
    QItemSelectionModel *selection = m_treeGC->selectionModel();
    for (const QString &id : std::as_const(focusChain))
        if (TreeNode *n = model.tree().find(id)) {
            // For a focus chain of 12, 5, 1 where 12 was deleted, 5 becomes current. NoUpdate
            // leaves the selection to the step below.
            selection->setCurrentIndex(model.indexOf(n), QItemSelectionModel::NoUpdate);
            break;
        }
    QItemSelection kept;
    for (const QString &id : std::as_const(selected))
        if (TreeNode *n = model.tree().find(id))
            kept.select(model.indexOf(n), model.indexOf(n));
    // When none of the selected rows survived, the current row is selected in their place.
    if (kept.isEmpty() && m_treeGC->currentIndex().isValid())
        kept.select(m_treeGC->currentIndex(), m_treeGC->currentIndex());
    selection->select(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    --d->programmaticExpand;
    // Set last, since opening rows and changing the current index can scroll the view. The scroll
    // bar limits the value if the tree has become shorter.
    m_treeGC->verticalScrollBar()->setValue(vertical);
    m_treeGC->horizontalScrollBar()->setValue(horizontal);
    // Sent once focus, selection and scroll are back, so receivers see the finished tree.
    emit treeReread();
    return true;
}

} // namespace cf

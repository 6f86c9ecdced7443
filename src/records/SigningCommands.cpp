/*
 * Connects the project window to the signature dialogs. The signing and checking dialogs get hooks
 * back into the window: one stores and closes the shown document before a write, one opens the
 * focused node again afterwards, and one jumps to a record by its ID.
 */
#include "records/SigningCommands.h"

#include "base/Prompter.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/TreeModel.h"
#include "records/TFrmSigners.h"
#include "records/TFrmSigning.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeView>

namespace cf {

namespace {

SigningHooks hooksFor(TFrmChild &window)
{
    // A QPointer turns null when the window is destroyed, so the hooks test it before use.
    const QPointer<TFrmChild> w(&window);
    SigningHooks hooks;
    hooks.beforeWrite = [w] {
        if (!w)
            return false;
        try {
            w->cycle().storeAndCloseDocument(-1);
        } catch (const Error &e) {
            // The user sees why storing failed, and false reports it to the dialog.
            prompter().information(e.message());
            return false;
        }
        return true;
    };
    hooks.afterWrite = [w] {
        if (w)
            w->cycle().openProjectNode(w->focusedProjectNode());
    };
    hooks.openRecord = [w](qint64 id) {
        if (!w)
            return;
        // The node is looked up at the time of the call; an ID no longer in the tree does nothing.
        if (TreeNode *node = w->session().projectModel().tree().find(QString::number(id))) {
            w->focusProjectNode(node);
            w->cycle().openProjectNode(node);
        }
    };
    return hooks;
}

OfficeProcess *office()
{
    return LibreOfficeHost::startShared();
}

} // namespace

void showSigners(TFrmChild &window)
{
    TFrmSigners::run(window.session().project(), &window);
}

void signRecords(TFrmChild &window)
{
    QStringList selected;
    QTreeView *tree = window.projectTree();
    const TreeModel &model = window.session().projectModel();
    if (tree->selectionModel())
        for (const QModelIndex &index : tree->selectionModel()->selectedRows())
            if (const TreeNode *node = model.node(index))
                selected << node->id;
    const TreeNode *focused = window.focusedProjectNode();
    TFrmSigning dialog(window.session(), office(), selected, focused ? focused->id : QString(), hooksFor(window), &window);
    dialog.exec();
}

void checkSignatures(TFrmChild &window)
{
    TFrmSignCheck dialog(window.session(), office(), hooksFor(window), &window);
    dialog.show();
    // exec() returns only when the dialog closes, so the list is filled before it, with the dialog
    // already visible.
    dialog.refresh();
    dialog.exec();
}

} // namespace cf

#include "project/TreeCommands.h"

#include "base/AppFolder.h"
#include "base/Prompter.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/TreeEditing.h"

namespace cf {

void addSiblingFolder(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!TreeEditing::canAddSiblingFolder(focused)) {
        prompter().information(QStringLiteral("请先选择一个文件夹，再新增同级目录。"));
        return;
    }
    const QString id = focused->id;
    QString text;
    if (!prompter().inputText(QStringLiteral("新增同级文件夹"), QStringLiteral("请输入新增的文件夹名称"), text))
        return;
    TreeNode *node = window.session().projectModel().tree().find(id);
    if (!node)
        return;
    // Focus, selection and expansion stay as they were.
    TreeEditing(window.session()).addSiblingFolder(node, text);
}

void renameNode(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused)
        return;
    ProjectSession &session = window.session();
    const QString id = focused->id;
    QString text = focused->name;
    if (!prompter().inputText(QStringLiteral("重命名"), QStringLiteral("请输入新的名称"), text))
        return;
    TreeNode *node = session.projectModel().tree().find(id);
    if (!node || !TreeEditing(session).rename(node, text))
        return;
    // Only the document's own content may take its new name: with the focus
    // moved by keyboard the host may show another one.
    DocumentHost *host = window.host();
    if (node->isDocument() && host && host->HasDocument() && session.currentDocId == node->id.toLongLong())
        host->SetBookmarkText(bookmarks::CheckPosition, node->name, bookmarks::ReplaceMode);
}

void deleteNode(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!TreeEditing::canDelete(focused))
        return;
    const QString id = focused->id;
    if (!prompter().question(TreeEditing::deleteQuestion(focused)))
        return;
    ProjectSession &session = window.session();
    TreeNode *node = session.projectModel().tree().find(id);
    if (!node)
        return;
    // The open record's edits go into the file first, wherever it lies: one
    // deleted with the rest comes back from the bin and by 撤销 as the user
    // had it. A store that fails throws, and nothing is deleted.
    const qint64 open = session.currentDocId;
    if (open != -1)
        window.cycle().storeOpenDocument(open);
    TreeNode *parent = nullptr;
    const QList<qint64> ids = TreeEditing(session).DeleteSubtree(node, &parent);
    if (open != -1 && ids.contains(open)) {
        // Its row is gone (its edits with it, in the bin): it is closed without another store.
        session.currentDocId = -1;
        if (DocumentHost *host = window.host(); host && host->HasDocument())
            host->CloseDocument();
    }
    if (parent) {
        window.focusProjectNode(parent);
        window.openProjectNode();
    }
}

namespace {
void moveAmongSiblings(TFrmChild &window, int step)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused || focused->isRoot()) {
        prompter().information(QStringLiteral("请先选择要移动的节点。"));
        return;
    }
    // At the end of its siblings there is nowhere to go: nothing to say.
    if (TreeEditing(window.session()).moveAmongSiblings(focused, step))
        window.focusProjectNode(focused);
}
} // namespace

void moveNodeUp(TFrmChild &window) { moveAmongSiblings(window, -1); }
void moveNodeDown(TFrmChild &window) { moveAmongSiblings(window, 1); }

void cloneDocument(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused || !focused->isDocument()) {
        prompter().information(QStringLiteral("请先选择一张表格，再克隆。"));
        return;
    }
    DocumentAddition(window.session(), window.cycle(), window.view()).CloneDocument(focused);
}

void openOtherTemplateLibrary(TFrmChild &window)
{
    const QString path = prompter().openFileName(QStringLiteral("打开模板文件"), QStringLiteral("澄枫资料模板软件 (*.GMB)"),
                                                 AppFolder::templateFolder());
    if (path.isEmpty())
        return;
    window.session().switchLibrary(path);
}

void addChildFolder(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused)
        return;
    TreeEditing editing(window.session());
    if (!editing.canAddChildFolder(focused))
        return;
    QString text;
    if (!prompter().inputText(QStringLiteral("新增下级文件夹"), QStringLiteral("请输入新增的下级文件夹名称"), text))
        return;
    TreeNode *folder = editing.addChildFolder(focused, text);
    if (!folder)
        return;
    window.expandProjectSubtree(focused);
    window.focusProjectNode(folder);
}

void importWord(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused)
        return;
    // The program stores .docx and .odt documents too.
    const QString path = prompter().openFileName(QStringLiteral("导入Word文档"),
                                                 QStringLiteral("Word 文档 (*.doc *.docx *.odt)"), QString());
    if (path.isEmpty())
        return;
    window.importWordInto(focused, path);
}

} // namespace cf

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

namespace {

// The clone moves the focus; nothing else of the window changes.
class CloneView : public AdditionView
{
public:
    explicit CloneView(TFrmChild &window) : m_window(window) {}
    void focusNode(TreeNode *node) override
    {
        if (node)
            m_window.focusProjectNode(node);
    }

private:
    TFrmChild &m_window;
};

} // namespace

void dxBarAddNodeDirClick(TFrmChild &window)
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

void dxBarReNameClick(TFrmChild &window)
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

void dxBarDeleteNodeClick(TFrmChild &window)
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
    const QList<qint64> ids = TreeEditing::subtreeIds(node);
    const bool openInside = session.currentDocId != -1 && ids.contains(session.currentDocId);
    // A document outside the deleted part keeps its edits.
    if (!openInside && session.currentDocId != -1)
        window.cycle().StoreOpenDocument(session.currentDocId);
    TreeNode *parent = nullptr;
    TreeEditing(session).DeleteSubtree(node, &parent);
    if (openInside) {
        // Its row is gone: it is closed without being stored.
        session.currentDocId = -1;
        if (DocumentHost *host = window.host(); host && host->HasDocument())
            host->CloseDocument();
    }
    if (parent) {
        window.focusProjectNode(parent);
        window.cxTreeGCClick();
    }
}

void dxBarCloneGridClick(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused || !focused->isDocument()) {
        prompter().information(QStringLiteral("请先选择一张表格，再克隆。"));
        return;
    }
    CloneView view(window);
    DocumentAddition(window.session(), window.cycle(), view).CloneDocument(focused);
}

void OpenOtherTemplateLibrary(TFrmChild &window)
{
    const QString path = prompter().openFileName(QStringLiteral("打开模板文件"), QStringLiteral("澄枫资料模板软件 (*.GMB)"),
                                                 AppFolder::templateFolder());
    if (path.isEmpty())
        return;
    window.session().switchLibrary(path);
}

void installTreeCommands(TFrmChild &window)
{
    TFrmChild *w = &window;
    window.setActionHandler(QStringLiteral("dxBarAddNodeDir"), [w] { dxBarAddNodeDirClick(*w); });
    window.setActionHandler(QStringLiteral("dxBarReName"), [w] { dxBarReNameClick(*w); });
    window.setActionHandler(QStringLiteral("dxBarDeleteNode"), [w] { dxBarDeleteNodeClick(*w); });
    window.setActionHandler(QStringLiteral("dxBarCloneGrid"), [w] { dxBarCloneGridClick(*w); });
    window.setActionHandler(QStringLiteral("dxBarOpenOtherMB"), [w] { OpenOtherTemplateLibrary(*w); });
}

} // namespace cf

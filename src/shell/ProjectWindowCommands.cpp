/*
 * Connects the menu and toolbar items of a project window to the functions that carry them out.
 * Most handlers are small adapters that give a tree, dialog or document host call the common shape
 * of a function taking the window, so one binding table can hold them beside functions from other
 * modules. The table comes in two parts: items that can be used without a document host are bound
 * first, and the rest follow after a check that the window has one. The adapters of the second
 * part rely on that check and dereference the host directly. The history items differ in sharing
 * one object per window, which also listens to the window's tree signals.
 */
#include "shell/ProjectWindowCommands.h"

#include "base/AppFolder.h"
#include "base/Settings.h"
#include "capture/ScreenCapture.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"
#include "document/LibreOfficeHost.h"
#include "libraries/TFrmPingYu.h"
#include "project/ChildCommands.h"
#include "project/HistoryCommands.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/TFrmCreateGrid.h"
#include "project/TFrmFindGrid.h"
#include "project/TreeCommands.h"
#include "records/QualityCommands.h"
#include "records/SigningCommands.h"
#include "records/TFrmLint.h"
#include "shell/RecordCommands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

namespace cf {

namespace {

using Command = void (*)(TFrmChild &);

// ---- the trees
void expandProjectTree(TFrmChild &w) { w.expandAll(w.projectTree()); }
void collapseProjectTree(TFrmChild &w) { w.collapseAll(w.projectTree()); }
void expandTemplateTree(TFrmChild &w) { w.expandAll(w.templateTree()); }
void collapseTemplateTree(TFrmChild &w) { w.collapseAll(w.templateTree()); }
void findInProjectTree(TFrmChild &w) { TFrmFindGrid::execMode(w, FindGrid::Mode::ProjectTree); }
void findInTemplateTree(TFrmChild &w) { TFrmFindGrid::execMode(w, FindGrid::Mode::TemplateTree); }

// ---- the document toolbar
void refreshInfo(TFrmChild &w) { w.refreshInfo(); }
// The cf:: prefix picks the function declared directly in the namespace. Without it, this wrapper
// of the same name would be among the candidates.
void writeDates(TFrmChild &w) { cf::writeDates(*w.host()); }
void writeResultMark(TFrmChild &w) { cf::writeResultMark(*w.host()); }
void closePreview(TFrmChild &w) { w.host()->ClosePrintPreview(); }
// AutoDate is read at each run, not when the item is bound, so the statistics go by the setting as
// it stands at the click.
void statistics(TFrmChild &w) { runStatistics(w, AppSettings::current().AutoDate); }
void openPhraseLibrary(TFrmChild &w) { TFrmPingYu::open(w.window()); }

void captureImage(TFrmChild &window)
{
    // The picture goes into this window's document, if it is still open when
    // the cut is made (the capture's dialogs hold the main window meanwhile).
    const QPointer<TFrmChild> target(&window);
    ScreenCapture::captureImages(window.window(), [target]() -> DocumentHost * {
        // Null stands for a window that was destroyed meanwhile as well as for one without a host.
        // The second case is possible because this item is bound before the host check.
        return target ? target->host() : nullptr;
    });
}

// ---- the drop-down items on the open document
template <int Dialog>
void showDialog(TFrmChild &w) { w.host()->ShowDialog(Dialog); }

// Takes a bare file name and adds the folder: 圆形.wmf becomes 特殊字符/Images/圆形.wmf, which
// AppFolder::file then turns into the path given to the host.
void pictureBehindText(TFrmChild &w, const QString &file)
{
    w.host()->AddPictureBehindText(AppFolder::file(QStringLiteral("特殊字符/Images/") + file));
}
void insertTriangle(TFrmChild &w) { pictureBehindText(w, QStringLiteral("三角.wmf")); }
void insertCircle(TFrmChild &w) { pictureBehindText(w, QStringLiteral("圆形.wmf")); }
void insertSquare(TFrmChild &w) { pictureBehindText(w, QStringLiteral("方框.wmf")); }
void doubleStrikeThrough(TFrmChild &w) { w.host()->SetDoubleStrikeThrough(true); }
// Left means DiagonalUp and right means DiagonalDown. The two clearing functions below must keep
// the same pairing, or an item would remove the other line than the one its partner draws.
void drawLeftDiagonal(TFrmChild &w) { w.host()->SetCellDiagonal(DocumentHost::DiagonalUp, true); }
void drawRightDiagonal(TFrmChild &w) { w.host()->SetCellDiagonal(DocumentHost::DiagonalDown, true); }
void clearLeftDiagonal(TFrmChild &w) { w.host()->SetCellDiagonal(DocumentHost::DiagonalUp, false); }
void clearRightDiagonal(TFrmChild &w) { w.host()->SetCellDiagonal(DocumentHost::DiagonalDown, false); }

void editFooter(TFrmChild &w)
{
    w.host()->SeekFooter();
    // The caret is seen in the footer only while the document has the keyboard.
    w.host()->ActivateDocument();
}

// The items of 文字 and 执行标准 insert their own text.
void bindInsertingItems(TFrmChild &window, const QString &menu)
{
    QAction *dropDown = window.action(menu);
    // A missing item, or one without a drop-down menu, leaves nothing to bind and is no error.
    if (!dropDown || !dropDown->menu())
        return;
    // The pointer is fetched once and kept by each handler, whereas the adapters above ask the
    // window at every run. The host must therefore live as long as these handlers can be called.
    DocumentHost *host = window.host();
    // Handlers are set for the items present now, with their text copied from data() at this
    // moment. The menu must be filled before this runs; an item added or changed later needs
    // binding again.
    for (QAction *item : dropDown->menu()->actions())
        if (!item->isSeparator())
            window.setActionHandler(item->objectName(),
                                    [host, text = item->data().toString()] { host->InsertAfter(text); });
}

// 历史版本, 回收站 and 撤销: one set of them per window, started once the project is open.
void bindHistoryCommands(TFrmChild &window)
{
    TFrmChild *w = &window;
    // The cast gives null for a window without a host and for a host of another kind. The history
    // object is then made with a null office, so this function can run before the host check.
    auto *office = dynamic_cast<LibreOfficeHost *>(window.host());
    auto *history = new HistoryCommands(
        window.session(), window.cycle(), window.view(), office ? office->office() : nullptr, w,
        [w](qint64 id) {
            // openProjectNode takes no id, so the reload, which does, has to come first.
            w->reloadProjectTree(id);
            w->openProjectNode();
        },
        [w](qint64 id) { w->focusProjectNode(w->session().projectModel().tree().find(QString::number(id))); });
    // A signal sent before this connection is lost, so the window has to be bound before its tree
    // is loaded for projectOpened to run.
    QObject::connect(w, &TFrmChild::treeLoaded, history, &HistoryCommands::projectOpened);
    QObject::connect(w, &TFrmChild::treeReread, history, &HistoryCommands::fileChangedElsewhere);
    // The focused node is asked for at the click, so the history shown belongs to the node focused
    // then and not to the one focused at binding.
    window.setActionHandler(QStringLiteral("dxBarHistory"), [w, history] { history->showHistory(w->focusedProjectNode()); });
    window.setActionHandler(QStringLiteral("dxBarRecycleBin"), [history] { history->showRecycleBin(); });
    window.setActionHandler(QStringLiteral("dxBarUndoTree"), [history] { history->undoTreeEdit(); });
}

} // namespace

void bindProjectWindowCommands(TFrmChild &window)
{
    TFrmChild *w = &window;
    // Command is a plain function pointer, so free functions fit here but lambdas with captures do
    // not. Handlers that carry state of their own call setActionHandler directly.
    auto bind = [w](const QString &name, Command run) { w->setActionHandler(name, [w, run] { run(*w); }); };

    // 工程目录's menu
    bind(QStringLiteral("dxBarQuickAdd"), quickAddDocuments);
    bind(QStringLiteral("dxBarCloneGrid"), cloneDocument);
    bind(QStringLiteral("dxBarFindUserDoc"), findInProjectTree);
    bind(QStringLiteral("dxBarAddNodeDir"), addSiblingFolder);
    bind(QStringLiteral("dxBarAddChildDir"), addChildFolder);
    bind(QStringLiteral("dxBarReName"), renameNode);
    bind(QStringLiteral("dxBarDeleteNode"), deleteNode);
    bind(QStringLiteral("dxBarImportWord"), importWord);
    bind(QStringLiteral("dxBarMoveUp"), moveNodeUp);
    bind(QStringLiteral("dxBarMoveDown"), moveNodeDown);
    bind(QStringLiteral("dxBarNodeExpand"), expandProjectTree);
    bind(QStringLiteral("dxBarNodeCollapse"), collapseProjectTree);
    bind(QStringLiteral("dxBarGcInfo"), showProjectInfo);
    bindHistoryCommands(window);
    bind(QStringLiteral("dxBarSigners"), showSigners);
    bind(QStringLiteral("dxBarLint"), TFrmLint::openFor);
    // 系统模板's menu, and a double click on a template
    bind(QStringLiteral("dxBarMBAddNew"), addFromTemplate);
    bind(QStringLiteral("dxBarOpenOtherMB"), openOtherTemplateLibrary);
    bind(QStringLiteral("dxBarFindMB"), findInTemplateTree);
    bind(QStringLiteral("dxBarMBExpand"), expandTemplateTree);
    bind(QStringLiteral("dxBarMBCollapse"), collapseTemplateTree);
    // The clicked index is not passed on: addFromTemplate works on the focused template node.
    // Running the command by its item name keeps the double click and the menu item on one
    // handler.
    QObject::connect(window.templateTree(), &QTreeView::doubleClicked, w,
                     [w] { w->runCommand(QStringLiteral("dxBarMBAddNew")); });
    // The document toolbar, where it works without a document
    bind(QStringLiteral("dxBarMBAddGrid"), addFromTemplate);
    bind(QStringLiteral("dxBarPingYu"), openPhraseLibrary);
    bind(commands::CaptureImage, captureImage);

    // A new project asks for its information first, as "工程信息(&I)" does.
    QObject::connect(w, &TFrmChild::newProjectOpened, w, [w] { w->runCommand(QStringLiteral("dxBarGcInfo")); });
    // Set on the class and not on a dialog object, so each bound window simply sets the same
    // function again. It stands before the host check because addFromTemplate, which opens the
    // names dialog, is bound without a host too.
    TFrmCreateGrid::setSignPicker(pickSignForNames);

    // Bindings whose function dereferences window.host() unchecked belong below this return; those
    // above it must cope with a null host.
    if (!window.host())
        return;
    // The commands on the open document
    bind(QStringLiteral("dxBarBuildBYB"), buildInspectionApplication);
    bind(QStringLiteral("dxBarFBFxSum"), statistics);
    // Signing loads the records in the office
    bind(QStringLiteral("dxBarSignRecords"), signRecords);
    bind(QStringLiteral("dxBarSignCheck"), checkSignatures);
    bind(QStringLiteral("dxBarClosePreview"), closePreview);
    bind(QStringLiteral("dxBarRefGcInfo"), refreshInfo);
    bind(QStringLiteral("dxBarWriteDate"), writeDates);
    bind(QStringLiteral("dxBarPingDing"), writeResultMark);
    bind(QStringLiteral("ActSign"), pickSignForDocument);
    // 插入图片
    bind(commands::InsertPictureFile, showDialog<DocumentHost::DlgInsertPicture>);
    // 常用符号
    bind(commands::SymbolTriangle, insertTriangle);
    bind(commands::SymbolCircle, insertCircle);
    bind(commands::SymbolSquare, insertSquare);
    bind(commands::SymbolDoubleLine, doubleStrikeThrough);
    bind(commands::DrawLeftDiagonal, drawLeftDiagonal);
    bind(commands::DrawRightDiagonal, drawRightDiagonal);
    bind(commands::ClearLeftDiagonal, clearLeftDiagonal);
    bind(commands::ClearRightDiagonal, clearRightDiagonal);
    // 文字, 执行标准
    bindInsertingItems(window, QStringLiteral("dxBarTexts"));
    bindInsertingItems(window, QStringLiteral("dxBarMRUListStand"));
    // Word功能
    bind(commands::WordFind, showDialog<DocumentHost::DlgFind>);
    // The dialog constant is a template argument, which yields a separate plain function for each
    // dialog, as Command requires.
    bind(commands::WordFont, showDialog<DocumentHost::DlgFont>);
    bind(commands::WordParagraph, showDialog<DocumentHost::DlgParagraph>);
    bind(commands::WordBorders, showDialog<DocumentHost::DlgBorders>);
    bind(commands::WordHeaderFooter, editFooter);
    bind(commands::WordEnclosedCharacters, showDialog<DocumentHost::DlgEnclosedCharacters>);
    bind(commands::WordPageSetup, showDialog<DocumentHost::DlgPageSetup>);
}

} // namespace cf

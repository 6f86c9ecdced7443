#include "shell/RecordCommands.h"

#include "base/Prompter.h"
#include "base/Settings.h"
#include "document/DocumentHost.h"
#include "libraries/TFrmSign.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/TFrmCreateGrid.h"

#include <QPointer>
#include <QTreeView>

namespace cf {

void pickSignForNames(TFrmCreateGrid &dialog)
{
    TFrmSign::runForNames(
        [](const QString &text) {
            if (TFrmCreateGrid *names = TFrmCreateGrid::instance())
                names->insertText(text);
        },
        &dialog);
}

void addFromTemplate(TFrmChild &window)
{
    TreeNode *templateNode = window.focusedTemplateNode();
    if (!templateNode || !templateNode->isGroup()) {
        prompter().information(QStringLiteral("请先在系统模板中选择一张表格。"));
        return;
    }
    const QString templateId = templateNode->id;
    QStringList names;
    if (!TFrmCreateGrid::run(TFrmCreateGrid::Mode::Template, QString(), &window, names))
        return;
    templateNode = window.session().templateModel().tree().find(templateId);
    if (!templateNode)
        return;
    DocumentAddition addition(window.session(), window.cycle(), window.view());
    addition.setAutoDate(AppSettings::current().AutoDate);
    addition.AddTemplateDocuments(templateNode, window.focusedProjectNode(), names);
}

void quickAddDocuments(TFrmChild &window)
{
    TreeNode *focused = window.focusedProjectNode();
    if (!focused || !focused->isDocument()) {
        prompter().information(QStringLiteral("请先选择一张表格，再快速增加。"));
        return;
    }
    ProjectSession &session = window.session();
    if (session.currentDocId != -1)
        window.cycle().storeOpenDocument(session.currentDocId);
    const QString id = focused->id;
    QStringList names;
    if (!TFrmCreateGrid::run(TFrmCreateGrid::Mode::QuickAdd, focused->name, &window, names))
        return;
    TreeNode *document = session.projectModel().tree().find(id);
    if (!document)
        return;
    DocumentAddition addition(session, window.cycle(), window.view());
    addition.QuickAddDocuments(document, names);
}

void pickSignForDocument(TFrmChild &window)
{
    const QPointer<TFrmChild> target(&window);
    TFrmSign::showForDocument(
        [target](const QString &text) {
            if (!target)
                return;
            if (DocumentHost *host = target->host(); host && host->HasDocument())
                host->InsertAfter(text);
        },
        window.window());
}

} // namespace cf

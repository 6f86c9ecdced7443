#include "records/InspectionApplication.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/StatisticsRun.h"

#include <QDate>
#include <QFileInfo>

namespace cf {

QString inspectionFormPath() { return AppFolder::file(QStringLiteral("模板库/报验表.doc")); }

bool buildInspectionApplication(ProjectSession &session, DocumentCycle &cycle, TreeNode *node)
{
    DocumentHost *h = cycle.host();
    if (!node || !node->isDocument() || !h)
        return false;
    const qint64 id = node->id.toLongLong();
    if (session.currentDocId != id || !h->HasDocument()) {
        cycle.storeAndCloseDocument(-1);
        cycle.openProjectNode(node);
    }
    if (session.currentDocId != id || !h->HasDocument())
        throw Error(QStringLiteral("无法打开“%1”的文档，没有生成报验表。").arg(node->name));
    DocumentHost &host = *h;
    // A missing form inserts nothing; whatever fields the document has are still filled.
    const QString form = inspectionFormPath();
    if (QFileInfo(form).isFile())
        host.InsertFile(form, 2);
    // The node's code is one of the project's own library, whichever the template tree shows.
    QString subItem;
    if (session.library().isOpen()) {
        const std::unique_ptr<TemplateLibrary> own = openOwnLibrary(session);
        subItem = (own ? *own : session.library()).codeName(CodeTable::SubItem, node->code);
    }
    ProjectFile &project = session.project();
    const QString projectName = project.infoValue(ProjectFile::ProjectNameField);
    const QString supervisor = project.infoValue(ProjectFile::SupervisorField);
    const QString parentName = node->parent ? node->parent->name : QString();
    const QString gap = QStringLiteral("  ");
    using namespace bookmarks;
    host.SetBookmarkText(CFProjectName, projectName, ReplaceMode);
    host.SetBookmarkText(CFSupervisor, supervisor, ReplaceMode);
    host.SetBookmarkText(CFSubItemName, subItem, ReplaceMode);
    host.SetBookmarkText(CFAcceptancePart, node->name + gap + subItem, ReplaceMode);
    host.SetBookmarkText(CFAttachment5, node->name + gap + parentName, ReplaceMode);
    host.SetBookmarkText(CFDate, dateText(QDate::currentDate()), ReplaceMode);
    return true;
}

} // namespace cf

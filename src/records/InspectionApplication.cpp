#include "records/InspectionApplication.h"

#include "base/AppFolder.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/ProjectSession.h"

#include <QDate>
#include <QFileInfo>

namespace cf {

QString inspectionFormPath() { return AppFolder::file(QStringLiteral("模板库/报验表.doc")); }

bool dxBarBuildBYBClick(ProjectSession &session, DocumentHost &host, const TreeNode *node)
{
    if (!node || node->sid != QLatin1String("2") || !host.HasDocument())
        return false;
    // A missing form inserts nothing; whatever fields the document has are still filled.
    const QString form = inspectionFormPath();
    if (QFileInfo(form).isFile())
        host.InsertFile(form, 2);
    const QString subItem = session.library().isOpen() ? session.library().codeName(CodeTable::SubItem, node->code)
                                                       : QString();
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

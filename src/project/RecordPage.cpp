/*
 * Switches the window's one document page between a project record and a version file opened
 * locked. Each switch first has the cycle store and close what is open, and only then touches the
 * host, the view or the tree. The session, cycle and view are held by reference and must outlive
 * the page; the two callbacks may be empty.
 */
#include "project/RecordPage.h"

#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/ProjectView.h"

namespace cf {

RecordPage::RecordPage(ProjectSession &session, DocumentCycle &cycle, ProjectView &view, OfficeProcess *office,
                       std::function<void(qint64)> reload, std::function<void(qint64)> focus)
    : m_session(session), m_cycle(cycle), m_view(view), m_office(office), m_reload(std::move(reload)), m_focus(std::move(focus))
{
}

void RecordPage::releaseRecord()
{
    m_cycle.storeAndCloseDocument(-1);
    m_view.hideDocumentTab();
    m_view.setOfficeGroupEnabled(false);
}

void RecordPage::showVersion(const QString &file, const QString &caption)
{
    DocumentHost *host = m_cycle.host();
    // Tested before the store, so without a host the open document stays as it was.
    if (!host)
        return;
    // Whatever was open goes back first; the version is no project document.
    m_cycle.storeAndCloseDocument(-1);
    // A document the host still holds after the cycle's close is closed directly, with no store
    // asked for here.
    if (host->HasDocument())
        host->CloseDocument();
    m_session.currentTemplateId.clear();
    m_cycle.showNamedDocumentTab(caption);
    host->setDocumentName(caption);
    host->OpenLockedDocument(file, protectionPassword());
    host->SetZoom(100);
    // Locked, as a template is: the document commands have nothing to work on.
    m_view.setOfficeGroupEnabled(false);
}

void RecordPage::showRecord(qint64 id)
{
    m_cycle.storeAndCloseDocument(-1);
    if (DocumentHost *host = m_cycle.host(); host && host->HasDocument())
        host->CloseDocument();
    // node points into blocks the tree owns and is taken before m_focus runs, so that callback
    // must not reload the tree or remove the record.
    TreeNode *node = m_session.projectModel().tree().find(QString::number(id));
    if (m_focus)
        m_focus(id);
    m_cycle.openProjectNode(node);
}

void RecordPage::reloadTree(qint64 focusId)
{
    if (m_reload)
        m_reload(focusId);
}

} // namespace cf

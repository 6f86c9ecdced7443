#include "project/DocumentCycle.h"

namespace cf {

namespace {
QString &passwordSlot()
{
    static QString password;
    return password;
}
} // namespace

QString protectionPassword()
{
    const QString &p = passwordSlot();
    return p.isEmpty() ? QStringLiteral("516") : p;
}

void setProtectionPassword(const QString &password) { passwordSlot() = password; }

DocumentCycle::DocumentCycle(ProjectSession &session, DocumentHost *host, DocumentView &view)
    : m_session(session), m_host(host), m_view(view)
{
}

void DocumentCycle::cxTreeGCClick(TreeNode *) {}
void DocumentCycle::cxTreeMBClick(TreeNode *) {}
void DocumentCycle::StoreAndCloseDocument(qint64) {}
void DocumentCycle::StoreOpenDocument(qint64) {}
void DocumentCycle::ShowDocumentTab(const QString &) {}
bool DocumentCycle::UnpackTemplate(const QByteArray &) { return true; }
void DocumentCycle::closeStep() {}
void DocumentCycle::saveRequested() {}
QString DocumentCycle::documentTabCaption(const QString &name) { return QLatin1Char(' ') + name + QStringLiteral("  "); }
QString DocumentCycle::projectDocumentFile() { return {}; }
QString DocumentCycle::templateDocumentFile() { return {}; }
QString DocumentCycle::saveCopyFile() { return {}; }
void DocumentCycle::setUpHost() {}
void DocumentCycle::pourFlaggedInfo() {}

} // namespace cf

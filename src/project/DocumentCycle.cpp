#include "project/DocumentCycle.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/WorkDir.h"
#include "data/Inflate.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"
#include "project/ProjectSession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace cf {

namespace {

QString &passwordSlot()
{
    static QString password;
    return password;
}

// A node ID that is not a number counts as no document.
qint64 nodeId(const TreeNode &node)
{
    bool ok = false;
    const qint64 id = node.id.toLongLong(&ok);
    return ok ? id : -1;
}

void replaceFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw Error(QStringLiteral("无法写入文件：") + to);
}

void writeEmptyFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("无法写入文件：") + path);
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

QString DocumentCycle::projectDocumentFile() { return WorkDir::file(QStringLiteral("TempGc.tmp")); }
QString DocumentCycle::templateDocumentFile() { return WorkDir::file(QStringLiteral("TempMB.tmp")); }
QString DocumentCycle::saveCopyFile() { return WorkDir::file(QStringLiteral("TempSave.tmp")); }

QString DocumentCycle::documentTabCaption(const QString &name)
{
    return QLatin1Char(' ') + name + QStringLiteral("  ");
}

void DocumentCycle::cxTreeGCClick(TreeNode *focused)
{
    if (!focused)
        return;
    const qint64 id = nodeId(*focused);
    if (id != -1 && id == m_session.CurrentDocID)
        return;

    const QString &sid = focused->sid;
    if (sid == QLatin1String("-1") || sid == QLatin1String("0") || sid == QLatin1String("1")) {
        // Stored first: when that fails the document stays in view.
        StoreAndCloseDocument(-1);
        m_view.hideDocumentTab();
        // Whatever template was shown is gone from the host now.
        m_session.CurrentTemplateID.clear();
        return;
    }
    if (sid != QLatin1String("2") || !m_host)
        return;

    StoreAndCloseDocument(id);
    m_session.CurrentTemplateID.clear();
    const QString file = projectDocumentFile();
    try {
        // A row that has gone must not show the previous document's bytes.
        if (!m_session.project().readDocument(id, file, &m_loadedHash)) {
            writeEmptyFile(file);
            m_loadedHash = ProjectFile::contentHash({});
        }
        m_host->OpenDocument(file);
    } catch (...) {
        // Nothing is loaded, so nothing may be stored under this ID later.
        m_session.CurrentDocID = -1;
        throw;
    }
    pourFlaggedInfo();
    m_host->SetZoom(100);
    ShowDocumentTab(focused->name);
    m_host->ProtectDocument(0, 1, protectionPassword());
    setUpHost();
    m_view.setOfficeGroupEnabled(true);
    m_view.setNewTableVisible(false);
    m_view.setSelectionText(SelectionPrefix + focused->name);
}

void DocumentCycle::cxTreeMBClick(TreeNode *focused)
{
    if (!focused || focused->id == m_session.CurrentTemplateID)
        return;

    const QString &sid = focused->sid;
    if (sid == QLatin1String("0")) {
        StoreAndCloseDocument(-1);
        m_view.hideDocumentTab();
        m_session.CurrentTemplateID = QStringLiteral("-1");
        m_view.setOfficeGroupEnabled(false);
        m_view.setNewTableVisible(true);
        return;
    }
    if (sid != QLatin1String("1") || !m_host)
        return;

    StoreAndCloseDocument(-1);
    if (m_host->HasDocument())
        m_host->CloseDocument();
    m_view.hideDocumentTab();
    m_view.setOfficeGroupEnabled(false);
    m_session.CurrentTemplateID.clear();

    UnpackTemplate(m_session.library().templateStream(nodeId(*focused)));
    m_host->OpenDocument(templateDocumentFile());
    m_host->SetZoom(100);
    ShowDocumentTab(focused->name);
    m_host->ProtectDocument(1, 1, protectionPassword());
    setUpHost();
    m_session.CurrentTemplateID = focused->id;
}

void DocumentCycle::StoreAndCloseDocument(qint64 newId)
{
    if (m_host) {
        // A saved but unstored document lost with the office is still in its file.
        const bool loaded = m_host->HasDocument();
        if (m_session.CurrentDocID != -1 && (m_unstored || (loaded && m_host->IsModified()))) {
            if (loaded)
                m_host->SaveDocument();
            // Stored before the host lets go of it: if the write fails the
            // document is still open and the edits are not lost.
            m_unstored = true;
            store(m_session.CurrentDocID, projectDocumentFile());
            m_unstored = false;
        }
        if (m_host->HasDocument())
            m_host->CloseDocument();
    }
    m_unstored = false;
    m_session.CurrentDocID = newId;
}

void DocumentCycle::StoreOpenDocument(qint64 id)
{
    if (!m_host || !m_host->HasDocument() || !(m_unstored || m_host->IsModified()))
        return;
    m_host->SaveDocument();
    // Saved but not yet in the file: the host no longer reports it as changed.
    m_unstored = true;
    replaceFile(projectDocumentFile(), saveCopyFile());
    store(id, saveCopyFile());
    m_unstored = false;
}

void DocumentCycle::store(qint64 id, const QString &file)
{
    try {
        m_loadedHash = m_session.project().storeDocument(id, file, m_loadedHash);
    } catch (const StoreConflict &e) {
        const QString copy = keepRecoveryCopy(file, m_session.projectPath, id);
        prompter().information(e.message() + RecoveryCopyMessage + copy);
    }
}

QString DocumentCycle::keepRecoveryCopy(const QString &file, const QString &projectPath, qint64 id)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：") + file);
    const QByteArray head = in.read(80);
    in.close();
    // The name says what the bytes are, so the copy opens in any word processor.
    QString suffix = QStringLiteral(".doc");
    if (head.startsWith("PK"))
        suffix = head.contains("opendocument.text") ? QStringLiteral(".odt") : QStringLiteral(".docx");
    const QString stem = QStringLiteral("%1-%2-%3")
                             .arg(QFileInfo(projectPath).completeBaseName())
                             .arg(id)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString folder = WorkDir::recoveryFolder();
    QString copy = folder + stem + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = folder + stem + QStringLiteral("-%1").arg(n) + suffix;
    if (!QFile::copy(file, copy))
        throw Error(QStringLiteral("无法写入文件：") + copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

void DocumentCycle::ShowDocumentTab(const QString &name)
{
    m_view.showDocumentTab(documentTabCaption(name));
}

bool DocumentCycle::UnpackTemplate(const QByteArray &blob)
{
    if (inflateToFile(blob, templateDocumentFile()))
        return true;
    prompter().information(TemplateLibrary::DamagedMessage);
    return false;
}

void DocumentCycle::closeStep()
{
    StoreAndCloseDocument(-1);
    m_session.CurrentTemplateID.clear();
}

void DocumentCycle::saveRequested()
{
    if (m_session.CurrentDocID != -1)
        StoreOpenDocument(m_session.CurrentDocID);
}

void DocumentCycle::setUpHost()
{
    for (int command : {DocumentHost::CmdNew, DocumentHost::CmdOpen, DocumentHost::CmdClose, DocumentHost::CmdSave,
                        DocumentHost::CmdSaveAs, DocumentHost::CmdPrintPreview, DocumentHost::CmdPrint})
        m_host->SetFileCommandEnabled(command, false);
    m_host->SetShowParagraphs(false);
}

void DocumentCycle::pourFlaggedInfo()
{
    PourFlaggedInfo(*m_host, m_session.FlaggedInfoBookmarks);
}

} // namespace cf

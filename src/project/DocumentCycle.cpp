#include "project/DocumentCycle.h"
#include "project/SignedPlaces.h"

#include "base/DiskSpace.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Prompter.h"
#include "base/Texts.h"
#include "base/WordCheck.h"
#include "base/VisibleText.h"
#include "base/WorkDir.h"
#include "data/Inflate.h"
#include "data/ProjectCheck.h"
#include "data/RecordHistory.h"
#include "data/SavedDocument.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <sqlite3.h>
#include <csignal>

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
        throw Error(disk::writeFailure(to, QFileInfo(from).size()));
}

} // namespace

QString protectionPassword()
{
    const QString &p = passwordSlot();
    return p.isEmpty() ? QStringLiteral("516") : p;
}

void setProtectionPassword(const QString &password) { passwordSlot() = password; }

DocumentCycle::DocumentCycle(ProjectSession &session, DocumentHost *host, ProjectView &view)
    : m_session(session), m_host(host), m_view(view)
{
    if (!m_host)
        return;
    m_recoveryTimer.setInterval(RecoveryIntervalMs);
    QObject::connect(&m_recoveryTimer, &QTimer::timeout, [this] {
        try {
            keepRecoveryNow();
        } catch (const Error &) {
            // The next store tells the user; a missed copy is renewed next time.
        }
    });
    m_recoveryTimer.start();
}

QString DocumentCycle::recoveryStem() const
{
    // One copy per project document: the project's path and the node ID name it.
    const QByteArray project = QCryptographicHash::hash(QFileInfo(m_session.projectPath).absoluteFilePath().toUtf8(),
                                                        QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("auto-%1-%2").arg(QString::fromLatin1(project)).arg(m_session.currentDocId);
}

void DocumentCycle::keepRecoveryNow()
{
    if (!m_host || m_session.currentDocId == -1 || !m_host->HasDocument() || !m_host->IsModified())
        return;
    if (!roomToSave()) {
        // The office saves it straight into the recovery folder.
        writeRecoveryCopy(QString());
        return;
    }
    m_host->SaveDocument();
    // Saved but not in the file yet: leaving the document still stores it.
    m_unstored = true;
    writeRecoveryCopy(projectDocumentFile());
}

namespace {

// A whole copy of the edit at target: file itself when it is whole, else the
// host's save of its document straight into target (the working folder's disk
// may be full while the recovery folder's is not).
bool copyWhole(const QString &file, const QString &target, DocumentHost *host)
{
    QFile::remove(target);
    if (!file.isEmpty() && saved::isWhole(file) && QFile::copy(file, target) && saved::isWhole(target))
        return true;
    QFile::remove(target);
    if (host && host->HasDocument()) {
        try {
            host->SaveCopyAs(target);
            if (saved::isWhole(target))
                return true;
        } catch (const Error &) {
        }
    }
    QFile::remove(target);
    return false;
}

} // namespace

bool DocumentCycle::writeRecoveryCopy(const QString &file)
{
    const QString folder = WorkDir::recoveryFolder();
    const QString stem = recoveryStem();
    const QString copy = folder + stem + QStringLiteral(".doc");
    const QString part = copy + QStringLiteral(".part");
    // A cut copy never replaces a whole one.
    if (!copyWhole(file, part, m_host))
        return false;
    QFile::remove(copy);
    if (!QFile::rename(part, copy)) {
        QFile::remove(part);
        return false;
    }
    QJsonObject record;
    record[QStringLiteral("project")] = QFileInfo(m_session.projectPath).absoluteFilePath();
    record[QStringLiteral("id")] = m_session.currentDocId;
    if (const TreeNode *node = m_session.projectModel().tree().find(QString::number(m_session.currentDocId)))
        record[QStringLiteral("name")] = node->name;
    record[QStringLiteral("storedHash")] = QString::fromLatin1(m_loadedHash.toHex());
    record[QStringLiteral("file")] = QFileInfo(copy).fileName();
    record[QStringLiteral("time")] = QDateTime::currentDateTime().toString(Qt::ISODate);
    record[QStringLiteral("pid")] = QCoreApplication::applicationPid();
    QSaveFile out(folder + stem + QStringLiteral(".json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(record).toJson()) >= 0 && out.commit();
}

DocumentCycle::KeptCopy DocumentCycle::keepRunningCopy(const QString &file)
{
    KeptCopy kept;
    QString folder;
    try {
        folder = WorkDir::recoveryFolder();
        if (writeRecoveryCopy(file)) {
            kept.path = folder + recoveryStem() + QStringLiteral(".doc");
            return kept;
        }
    } catch (const Error &) {
        return kept;
    }
    // The copy the timer made last, when it is whole, holds the edit as it was then.
    const QString last = folder + recoveryStem() + QStringLiteral(".doc");
    if (QFileInfo(folder + recoveryStem() + QStringLiteral(".json")).isFile() && QFileInfo(last).isFile()
        && saved::isWhole(last)) {
        kept.path = last;
        kept.time = QFileInfo(last).lastModified();
    }
    return kept;
}

QString DocumentCycle::copyText(const KeptCopy &kept)
{
    if (kept.path.isEmpty())
        return NoCopyMessage;
    if (kept.time.isValid())
        return OlderCopyMessage.arg(kept.time.toString(QStringLiteral("HH:mm:ss"))) + kept.path;
    return RecoveryCopyMessage + kept.path;
}

QString DocumentCycle::detachRecoveryCopy(const QString &path, const QString &because)
{
    const QString folder = WorkDir::recoveryFolder();
    const QString stem = recoveryStem();
    if (path != folder + stem + QStringLiteral(".doc"))
        return path;
    QString own = stem + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
    for (int n = 2; QFileInfo::exists(folder + own + QStringLiteral(".doc")); ++n)
        own = stem + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss")) + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, folder + own + QStringLiteral(".doc")))
        return path;
    QFile in(folder + stem + QStringLiteral(".json"));
    QJsonObject record;
    if (in.open(QIODevice::ReadOnly))
        record = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    record[QStringLiteral("file")] = own + QStringLiteral(".doc");
    record[QStringLiteral("keptBecause")] = because;
    QSaveFile out(folder + own + QStringLiteral(".json"));
    if (out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(record).toJson()) >= 0 && out.commit())
        in.remove();
    return folder + own + QStringLiteral(".doc");
}

bool DocumentCycle::roomToSave() const
{
    return saved::roomToSave(projectDocumentFile());
}

void DocumentCycle::saveIntoWorkFile()
{
    // On a full disk the office cuts a save short, and a second save into it
    // may never return: it is not asked to; the edit goes into the recovery
    // folder instead and the store fails as a cut save does.
    if (!roomToSave()) {
        const KeptCopy kept = keepRunningCopy(QString());
        throw StoreFailed(saved::NoRoomMessage.arg(QFileInfo(projectDocumentFile()).absolutePath()), copyText(kept),
                          kept.path, kept.time);
    }
    m_host->SaveDocument();
}

void DocumentCycle::abandonDocument()
{
    try {
        if (m_host && m_host->HasDocument())
            m_host->CloseDocument();
    } catch (const Error &) {
    }
    m_unstored = false;
    m_session.currentDocId = -1;
}

void DocumentCycle::dropRecoveryCopy()
{
    if (m_session.currentDocId == -1)
        return;
    QString folder;
    try {
        folder = WorkDir::recoveryFolder();
    } catch (const Error &) {
        return;
    }
    const QString stem = recoveryStem();
    QFile::remove(folder + stem + QStringLiteral(".json"));
    QFile::remove(folder + stem + QStringLiteral(".doc"));
}

std::vector<RecoveryCopy> DocumentCycle::recoveryCopies()
{
    std::vector<RecoveryCopy> copies;
    const QDir folder(WorkDir::recoveryFolder());
    // Every copy has its record: the running ones, those detached at a close, those kept aside by a refused store.
    for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        RecoveryCopy c;
        c.record = info.filePath();
        c.file = folder.filePath(QFileInfo(o.value(QStringLiteral("file")).toString()).fileName());
        c.projectPath = o.value(QStringLiteral("project")).toString();
        c.id = o.value(QStringLiteral("id")).toInteger(-1);
        c.storedHash = QByteArray::fromHex(o.value(QStringLiteral("storedHash")).toString().toLatin1());
        c.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
        c.declined = o.value(QStringLiteral("declined")).toBool();
        c.keptBecause = o.value(QStringLiteral("keptBecause")).toString();
        c.name = o.value(QStringLiteral("name")).toString();
        c.keptAside = o.value(QStringLiteral("keptAside")).toBool();
        const qint64 pid = o.value(QStringLiteral("pid")).toInteger(0);
        // A copy that a running program keeps is not left over.
        if (pid > 0 && pid != QCoreApplication::applicationPid() && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue;
        if (c.id < 0 || c.projectPath.isEmpty() || !QFileInfo(c.file).isFile())
            continue;
        copies.push_back(c);
    }
    return copies;
}

void DocumentCycle::restoreRecoveryCopy(const RecoveryCopy &copy)
{
    ProjectFile project;
    project.open(copy.projectPath);
    // Nothing is written over damaged pages: the copy waits for a repair.
    if (!projectcheck::damage(project).isEmpty())
        throw Error(DamagedNotRestoredMessage.arg(copy.projectPath));
    const history::StoreKind kind(history::Kind::Recovery);
    project.storeDocument(copy.id, copy.file, copy.storedHash);
    project.close();
    discardRecoveryCopy(copy);
}

void DocumentCycle::declineRecoveryCopy(const RecoveryCopy &copy)
{
    QFile f(copy.record);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    o[QStringLiteral("declined")] = true;
    QSaveFile out(copy.record);
    if (out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(o).toJson()) >= 0)
        out.commit();
}

void DocumentCycle::discardRecoveryCopy(const RecoveryCopy &copy)
{
    QFile::remove(copy.file);
    QFile::remove(copy.record);
}

QString RecoveryCopy::why() const
{
    if (!keptBecause.isEmpty())
        return keptBecause;
    return QStringLiteral("程序没有正常结束，修改没有保存进工程");
}

// Which record a copy is of, as the project file names it now: read only,
// as the user has not yet said whether anything goes back.
QString RecoveryCopy::recordNow() const
{
    if (!QFileInfo::exists(projectPath))
        return QStringLiteral("（工程文件已不在了）");
    const QString then = name.isEmpty() ? QString()
                                        : QStringLiteral("；副本保存时名为“%1”").arg(text::withoutBidi(name));
    try {
        ProjectFile project;
        project.open(projectPath, ProjectFile::Access::Read);
        const std::optional<QString> now = project.nodeName(id);
        project.close();
        return now ? text::withoutBidi(*now) : QStringLiteral("（工程中已没有这个节点%1）").arg(then);
    } catch (const Error &e) {
        return QStringLiteral("（无法读取工程文件：%1%2）").arg(e.message(), then);
    }
}

void DocumentCycle::offerRecoveryCopies()
{
    for (const RecoveryCopy &copy : recoveryCopies()) {
        if (copy.declined)
            continue;
        const QString where = QStringLiteral("工程：%1\n记录：%2\n节点 ID：%3\n保存时间：%4")
                                  .arg(copy.projectPath, copy.recordNow())
                                  .arg(copy.id)
                                  .arg(copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        const QString what = copy.keptAside
                                 ? QStringLiteral("有一份文档的修改没能存入工程，另存为了恢复副本：\n") + copy.keptBecause
                                       + QStringLiteral("\n\n")
                             : copy.keptBecause.isEmpty()
                                 ? QStringLiteral("程序上次没有正常结束，有一份文档的修改没有保存进工程：\n\n")
                                 : QStringLiteral("上次关闭窗口时，有一份文档的修改没能存入工程：\n") + copy.keptBecause
                                       + QStringLiteral("\n\n");
        if (!prompter().question(what + where
                                 + QStringLiteral("\n\n要把恢复的内容写回这个节点吗？"))) {
            declineRecoveryCopy(copy);
            prompter().information(QStringLiteral("恢复的文档保留在：\n") + copy.file
                                   + QStringLiteral("\n不再需要时可以删除它。"));
            continue;
        }
        try {
            restoreRecoveryCopy(copy);
            prompter().information(QStringLiteral("恢复的内容已写回：\n") + where);
        } catch (const Error &e) {
            declineRecoveryCopy(copy);
            prompter().information(e.message() + QStringLiteral("\n\n恢复的文档保留在：\n") + copy.file);
        }
    }
}

// A record that the office could not open without a question (a password)
// or at all is refused before it is asked to: the load held the window until
// the watchdog ended the office.
void DocumentCycle::refuseUnreadable(const QString &file, const QString &name, bool passwordOnly)
{
    if (QFileInfo(file).size() == 0)
        return; // opened as a new document
    const word::Verdict verdict = word::checkFile(file).verdict;
    if (verdict == word::Verdict::Encrypted
        || (!passwordOnly && (verdict == word::Verdict::Damaged || verdict == word::Verdict::Short)))
        throw Error(word::describe(verdict == word::Verdict::Short ? word::Verdict::Damaged : verdict, name));
}

QString DocumentCycle::projectDocumentFile() { return WorkDir::file(QStringLiteral("TempGc.tmp")); }
QString DocumentCycle::templateDocumentFile() { return WorkDir::file(QStringLiteral("TempMB.tmp")); }
QString DocumentCycle::saveCopyFile() { return WorkDir::file(QStringLiteral("TempSave.tmp")); }

QString DocumentCycle::documentTabCaption(const QString &name)
{
    return QLatin1Char(' ') + text::withoutBidi(name) + QStringLiteral("  ");
}

void DocumentCycle::openProjectNode(TreeNode *focused)
{
    if (!focused)
        return;
    const qint64 id = nodeId(*focused);
    if (id != -1 && id == m_session.currentDocId)
        return;

    if (focused->isRoot() || focused->isFolder() || focused->isGroup()) {
        // Stored first: when that fails the document stays in view.
        storeAndCloseDocument(-1);
        if (!focused->isRoot() && id != -1 && !m_session.project().storedDocument(id).found) {
            m_view.hideDocumentTab();
            m_session.currentTemplateId.clear();
            dropGoneNode(focused);
            return;
        }
        m_view.hideDocumentTab();
        // Whatever template was shown is gone from the host now.
        m_session.currentTemplateId.clear();
        return;
    }
    if (!focused->isDocument() || !m_host)
        return;

    storeAndCloseDocument(id);
    m_session.currentTemplateId.clear();
    const QString file = projectDocumentFile();
    // The tab names the document at once; its page follows when loaded.
    showNamedDocumentTab(focused->name);
    try {
        // A row that has gone (deleted or replaced by another writer) opens
        // nothing: a blank page would be stored as a new row's content.
        if (!m_session.project().readDocument(id, file, &m_loadedHash)) {
            m_session.currentDocId = -1;
            m_view.hideDocumentTab();
            dropGoneNode(focused);
            return;
        }
        refuseUnreadable(file, focused->name);
        m_host->setDocumentName(focused->name);
        m_host->OpenDocument(file);
    } catch (...) {
        // Nothing is loaded, so nothing may be stored under this ID later.
        m_session.currentDocId = -1;
        m_view.hideDocumentTab();
        throw;
    }
    pourFlaggedInfo();
    m_host->SetZoom(100);
    m_host->ProtectDocument(0, 1, protectionPassword());
    setUpHost();
    m_view.setOfficeGroupEnabled(true);
    m_view.setNewTableVisible(false);
    m_view.setSelectionText(SelectionPrefix + text::withoutBidi(focused->name));
}

void DocumentCycle::dropGoneNode(TreeNode *node)
{
    const QString message = GoneNodeMessage.arg(text::withoutBidi(node->name), node->id);
    m_session.projectModel().removeNode(node);
    prompter().information(message);
}

void DocumentCycle::showTemplateNode(TreeNode *focused)
{
    if (!focused || focused->id == m_session.currentTemplateId)
        return;

    if (focused->isFolder()) {
        storeAndCloseDocument(-1);
        m_view.hideDocumentTab();
        m_session.currentTemplateId = QStringLiteral("-1");
        m_view.setOfficeGroupEnabled(false);
        m_view.setNewTableVisible(true);
        return;
    }
    if (!focused->isGroup() || !m_host)
        return;

    storeAndCloseDocument(-1);
    if (m_host->HasDocument())
        m_host->CloseDocument();
    m_view.setOfficeGroupEnabled(false);
    m_session.currentTemplateId.clear();

    // The tab names the template at once; its page follows when loaded.
    showNamedDocumentTab(focused->name);
    try {
        UnpackTemplate(m_session.library().templateStream(nodeId(*focused)));
        refuseUnreadable(templateDocumentFile(), focused->name, true);
        m_host->setDocumentName(focused->name);
        m_host->OpenLockedDocument(templateDocumentFile(), protectionPassword());
    } catch (...) {
        m_view.hideDocumentTab();
        throw;
    }
    m_host->SetZoom(100);
    setUpHost();
    m_session.currentTemplateId = focused->id;
    // A template shown, however it was reached, offers a record made from it.
    m_view.setNewTableVisible(true);
}

void DocumentCycle::storeAndCloseDocument(qint64 newId)
{
    if (m_host) {
        // A saved but unstored document lost with the office is still in its file.
        const bool loaded = m_host->HasDocument();
        if (m_session.currentDocId != -1 && (m_unstored || (loaded && m_host->IsModified()))) {
            if (loaded)
                saveIntoWorkFile();
            // Stored before the host lets go of it: if the write fails the
            // document is still open and the edits are not lost.
            m_unstored = true;
            store(m_session.currentDocId, projectDocumentFile());
            m_unstored = false;
        }
        if (m_host->HasDocument())
            m_host->CloseDocument();
    }
    m_unstored = false;
    // Stored or kept as a recovery copy of its own: the running copy has done its work.
    dropRecoveryCopy();
    m_session.currentDocId = newId;
}

void DocumentCycle::storeOpenDocument(qint64 id)
{
    if (!m_host || !m_host->HasDocument() || !(m_unstored || m_host->IsModified()))
        return;
    saveIntoWorkFile();
    // Saved but not yet in the file: the host no longer reports it as changed.
    m_unstored = true;
    try {
        replaceFile(projectDocumentFile(), saveCopyFile());
    } catch (const Error &e) {
        const KeptCopy kept = keepRunningCopy(projectDocumentFile());
        throw StoreFailed(e.message(), copyText(kept), kept.path, kept.time);
    }
    store(id, saveCopyFile());
    m_unstored = false;
}

void DocumentCycle::store(qint64 id, const QString &file)
{
    try {
        requireSignaturesKept(m_session.project(), m_host, id);
        m_loadedHash = m_session.project().storeDocument(id, file, m_loadedHash);
        dropRecoveryCopy();
    } catch (const StoreConflict &e) {
        // Another writer stored it, or deleted it: said once, the edit kept
        // beside, and the cycle goes on.
        const TreeNode *node = m_session.projectModel().tree().find(QString::number(id));
        const QString copy = keepRecoveryCopy(file, m_session.projectPath, id, m_host, e.message(),
                                              node ? node->name : QString());
        dropRecoveryCopy();
        prompter().information(e.message() + (copy.isEmpty() ? NoCopyMessage : RecoveryCopyMessage + copy));
    } catch (const Error &e) {
        // A damaged file takes no more writes, now or later: the edit is kept
        // beside as for a conflict, and the user may leave the document.
        if (m_session.project().connection().writesStopped()) {
            const TreeNode *node = m_session.projectModel().tree().find(QString::number(id));
            const QString copy = keepRecoveryCopy(file, m_session.projectPath, id, m_host, e.message(),
                                                  node ? node->name : QString());
            if (!copy.isEmpty()) {
                dropRecoveryCopy();
                prompter().information(e.message() + RecoveryCopyMessage + copy);
                return;
            }
        }
        // Not stored: should the program end before a store succeeds, the edits are still there.
        QString reason = saved::diskFullText(e, m_session.projectPath);
        if (reason.isEmpty())
            reason = e.message();
        const KeptCopy kept = keepRunningCopy(file);
        const auto *db = dynamic_cast<const DatabaseError *>(&e);
        const bool busy = db && ((db->code() & 0xFF) == SQLITE_BUSY || (db->code() & 0xFF) == SQLITE_LOCKED);
        throw StoreFailed(reason, copyText(kept), kept.path, kept.time, busy);
    }
}

QString DocumentCycle::keepRecoveryCopy(const QString &file, const QString &projectPath, qint64 id, DocumentHost *host,
                                        const QString &because, const QString &name)
{
    QFile in(file);
    QByteArray head;
    if (in.open(QIODevice::ReadOnly))
        head = in.read(80);
    in.close();
    // The name says what the bytes are, so the copy opens in any word processor.
    const QString known = fs::wordSuffixOf(head);
    const QString suffix = QLatin1Char('.') + (known.isEmpty() ? QStringLiteral("doc") : known);
    const QString stem = QStringLiteral("%1-%2-%3")
                             .arg(text::withoutBidi(QFileInfo(projectPath).completeBaseName()))
                             .arg(id)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString folder;
    try {
        folder = WorkDir::recoveryFolder();
    } catch (const Error &) {
        return {};
    }
    QString copy = folder + stem + suffix;
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = folder + stem + QStringLiteral("-%1").arg(n) + suffix;
    if (!copyWhole(file, copy, host))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // The record says what the copy is; a put-back goes only over what the
    // row holds now, read through a connection of its own that only reads.
    QJsonObject record;
    record[QStringLiteral("project")] = QFileInfo(projectPath).absoluteFilePath();
    record[QStringLiteral("id")] = id;
    record[QStringLiteral("file")] = QFileInfo(copy).fileName();
    record[QStringLiteral("time")] = QDateTime::currentDateTime().toString(Qt::ISODate);
    record[QStringLiteral("keptBecause")] = because;
    record[QStringLiteral("keptAside")] = true;
    if (!name.isEmpty())
        record[QStringLiteral("name")] = name;
    try {
        ProjectFile project;
        project.open(projectPath, ProjectFile::Access::Read);
        if (const std::optional<QString> now = project.nodeName(id)) {
            record[QStringLiteral("name")] = *now;
            const ProjectFile::StoredDocument stored = project.storedDocument(id);
            record[QStringLiteral("storedHash")] = QString::fromLatin1(ProjectFile::contentHash(stored.bytes).toHex());
        }
    } catch (const Error &) {
        // Unreadable now: the copy is still listed, and a put-back is refused.
    }
    QSaveFile out(copy.left(copy.size() - suffix.size()) + QStringLiteral(".json"));
    if (out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(record).toJson()) >= 0)
        out.commit();
    return copy;
}

void DocumentCycle::showNamedDocumentTab(const QString &name)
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
    try {
        storeAndCloseDocument(-1);
    } catch (const Error &e) {
        // A store that keeps failing must not hold the window: said once, the
        // edit left in a recovery copy of its own, and the window may go.
        const auto *failed = dynamic_cast<const StoreFailed *>(&e);
        // A file another writer holds for a moment: the window stays, to try again.
        if (failed && failed->transient())
            throw;
        KeptCopy kept;
        if (failed) {
            kept.path = failed->copy();
            kept.time = failed->copyTime();
        } else {
            // The host's save itself failed: only its own save elsewhere can hold the edit.
            kept = keepRunningCopy(QString());
        }
        // The window goes now: the advice to free space and try again no longer fits.
        QStringList lines = (failed ? failed->reason() : e.message()).split(QLatin1Char('\n'));
        lines.removeIf([](const QString &line) { return line.contains(QStringLiteral("腾出空间后再试")); });
        const QString reason = lines.join(QLatin1Char('\n'));
        // No copy holds the latest edit: it lives only in the open document,
        // and closing must not drop it unasked.
        if ((kept.path.isEmpty() || kept.time.isValid())
            && !prompter().question(reason + copyText(kept) + LatestOnlyInWindowQuestion))
            throw Error(KeptOpenMessage);
        if (!kept.path.isEmpty()) {
            try {
                kept.path = detachRecoveryCopy(kept.path, reason);
            } catch (const Error &) {
            }
        }
        abandonDocument();
        if (!kept.path.isEmpty() && !kept.time.isValid())
            prompter().information(reason + copyText(kept) + ClosingMessage);
    }
    m_session.currentTemplateId.clear();
}

void DocumentCycle::saveRequested()
{
    if (m_session.currentDocId != -1)
        storeOpenDocument(m_session.currentDocId);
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
    PourFlaggedInfo(*m_host, m_session.flaggedInfoBookmarks);
}

} // namespace cf

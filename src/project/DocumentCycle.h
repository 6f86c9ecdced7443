#pragma once

#include "base/Error.h"
#include "project/ProjectView.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <vector>

namespace cf {

class DocumentHost;
class ProjectSession;
struct TreeNode;

// The password of ProtectDocument: three decimal digits, the same to lock and unlock.
QString protectionPassword();
// Replaces it for this run (empty restores the default).
void setProtectionPassword(const QString &password);

// A copy of an edited document kept while it is open, so a crash of the
// program, the office or the machine loses nothing: found at the next start.
struct RecoveryCopy
{
    QString record;      // the small record beside the copy
    QString file;        // the document's bytes
    QString projectPath;
    qint64 id = -1;
    QByteArray storedHash; // what the row held when the edits began
    QDateTime time;
    bool declined = false;
    QString keptBecause; // a store that failed at a normal close: why; empty after a crash
    QString name;        // the record's name when the copy was made (empty for older copies)
    bool keptAside = false; // kept by a store that was refused (another writer, a damaged file), not a running copy
    // Why the copy exists, for the user.
    QString why() const;
    // The record as the project file names it now, read only; said when the
    // project or the record has gone.
    QString recordNow() const;
};

// A store that did not go through (a full disk, a failing disk or engine):
// the row keeps what it held. copy is the recovery copy that holds the edit
// (or the last whole one), empty when none could be made.
class StoreFailed : public Error
{
public:
    StoreFailed(const QString &reason, const QString &copyText, const QString &copy, const QDateTime &copyTime,
                bool transient = false)
        : Error(reason + copyText), m_reason(reason), m_copy(copy), m_copyTime(copyTime), m_transient(transient)
    {
    }
    // Another writer holds the file for the moment: trying again later may work.
    bool transient() const { return m_transient; }
    QString reason() const { return m_reason; }
    QString copy() const { return m_copy; }
    // Valid when the copy is older than the edit.
    QDateTime copyTime() const { return m_copyTime; }

private:
    QString m_reason, m_copy;
    QDateTime m_copyTime;
    bool m_transient = false;
};

// Moves documents between the project file, the template library, the working
// folder and the host: which document the host shows, and when an edited
// project document goes back into the project file.
class DocumentCycle
{
public:
    static inline const QString SelectionPrefix = QStringLiteral("当前选择：");

    // host may be null: then nothing is ever shown and nothing needs storing.
    DocumentCycle(ProjectSession &session, DocumentHost *host, ProjectView &view);

    DocumentHost *host() const { return m_host; }

    // A click on the project tree (also a right-button press and the callers
    // that changed the tree): focused is the focused node or null.
    void openProjectNode(TreeNode *focused);
    // A click on the template tree.
    void showTemplateNode(TreeNode *focused);

    // Writes the loaded project document back when it changed, closes the
    // host's document and makes newId the currentDocId.
    void storeAndCloseDocument(qint64 newId);
    // Writes the loaded project document back when it changed; it stays open.
    void storeOpenDocument(qint64 id);
    // The document tab becomes " name  ", visible and active.
    void showNamedDocumentTab(const QString &name);
    // Inflates blob into TempMB.tmp; false (after the message) when it is damaged.
    bool UnpackTemplate(const QByteArray &blob);

    // The window's close step: whatever project document is loaded goes back.
    void closeStep();
    // Ctrl+S in the editor: the loaded project document goes back at once.
    void saveRequested();

    static QString documentTabCaption(const QString &name);
    static QString projectDocumentFile();  // WorkDir TempGc.tmp
    static QString templateDocumentFile(); // WorkDir TempMB.tmp
    static QString saveCopyFile();         // WorkDir TempSave.tmp
    // Throws the reason when the record name's document in file is one the
    // window does not open for editing: one with an opening password, or a
    // damaged or cut one (a template only for a password: a partly inflated
    // one is still shown as far as it goes). An empty file opens as a new
    // document. Whoever opens a stored record for a change asks this first.
    static void refuseUnreadable(const QString &file, const QString &name, bool passwordOnly = false);
    // Copies file into the recovery folder under a name that tells project, node
    // and time, with a record beside it that recoveryCopies() lists (because:
    // why the store was refused; name: the record's, for when its row has
    // gone); returns the copy's path. A file that is not
    // whole is not copied: host (when given) saves its document there itself
    // instead. Empty when no whole copy could be made.
    static QString keepRecoveryCopy(const QString &file, const QString &projectPath, qint64 id,
                                    DocumentHost *host = nullptr, const QString &because = QString(),
                                    const QString &name = QString());
    static inline const QString RecoveryCopyMessage = QStringLiteral("\n\n您的修改没有丢失，已另存为：\n");
    static inline const QString OlderCopyMessage = QStringLiteral(
        "\n\n最新的修改无法另存；最近一份完整的副本（%1 保存）在：\n");
    static inline const QString NoCopyMessage = QStringLiteral("\n\n修改也无法另存为副本（恢复文件夹所在的磁盘可能也已满）。");
    static inline const QString LatestOnlyInWindowQuestion = QStringLiteral(
        "\n\n最新的修改只在打开的窗口中。关闭窗口，这些修改就会丢失。\n\n"
        "要关闭窗口并放弃最新的修改吗？\n（选“否”窗口保持打开：腾出空间后再切换节点或关闭，修改会再存一次。）");
    static inline const QString KeptOpenMessage = QStringLiteral(
        "窗口没有关闭，最新的修改仍在打开的文档中。腾出空间后再切换节点或关闭窗口，修改会再存一次。");
    static inline const QString GoneNodeMessage = QStringLiteral(
        "“%1”（ID %2）已不在工程文件中，可能已被其他程序删除或替换。\n它（连同下级节点）已从树中移去，没有打开任何文档。");
    static inline const QString ClosingMessage = QStringLiteral("\n\n工程中保留的是原来的文档，窗口现在关闭。");

    // While a project document is open and modified: how often its recovery copy is renewed.
    static constexpr int RecoveryIntervalMs = 30000;
    // Saves the open, modified project document and keeps it as its recovery
    // copy (the timer's work; the copy goes once the document is stored).
    void keepRecoveryNow();
    // Recovery copies left by runs that ended without storing, oldest first;
    // copies of a program still running are not among them.
    static std::vector<RecoveryCopy> recoveryCopies();
    // Puts the copy back into its row when the row still holds what it held
    // when the edits began (else StoreConflict, and the copy stays); then the
    // copy goes.
    // A damaged project file (the integrity check finds damage) is not written.
    static void restoreRecoveryCopy(const RecoveryCopy &copy);
    static inline const QString DamagedNotRestoredMessage = QStringLiteral(
        "工程文件 %1 已损坏，为免损坏扩大，恢复的内容没有写回。请先用 chengfeng-cli check --repair %1 修复，"
        "再用 chengfeng-cli recovery 放回。");
    // Keeps the copy but does not offer it again.
    static void declineRecoveryCopy(const RecoveryCopy &copy);
    static void discardRecoveryCopy(const RecoveryCopy &copy);
    // At start: offers every recovery copy through the prompter (yes: put back).
    static void offerRecoveryCopies();

private:
    void setUpHost();
    void pourFlaggedInfo();
    // A node whose row another writer took out of the file: said once, and it
    // goes from the tree with its subtree.
    void dropGoneNode(TreeNode *node);
    // Stores file as the document id over what was loaded; when someone else
    // stored it meanwhile, keeps file as a recovery copy and says where.
    void store(qint64 id, const QString &file);
    QString recoveryStem() const;
    // The running recovery copy takes the edit, from file when it is whole,
    // else from the host's own save; false (and the old copy stays) when neither works.
    bool writeRecoveryCopy(const QString &file);
    struct KeptCopy
    {
        QString path;   // empty: none
        QDateTime time; // when it is an older copy than the edit: when it was made
    };
    // After a failed store: the running recovery copy with the edit in it, or the last whole one.
    KeptCopy keepRunningCopy(const QString &file);
    static QString copyText(const KeptCopy &kept);
    // The running copy under a name of its own, so nothing later in this run
    // renews or drops it; it is offered at the next start.
    // because: why the store failed, kept in its record for the offer.
    QString detachRecoveryCopy(const QString &path, const QString &because);
    // Whether the working folder has room for the host's save of the document.
    bool roomToSave() const;
    // The host's save into the working file; StoreFailed (the edit kept) when there is no room.
    void saveIntoWorkFile();
    // Lets go of the document without storing it.
    void abandonDocument();
    void dropRecoveryCopy();

    ProjectSession &m_session;
    DocumentHost *m_host;
    ProjectView &m_view;
    bool m_unstored = false; // the host saved the document but the file does not have it yet
    QByteArray m_loadedHash; // of the bytes currentDocId had when it was loaded or last stored
    QTimer m_recoveryTimer;
};

} // namespace cf

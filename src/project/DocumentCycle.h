#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <vector>

namespace cf {

class DocumentHost;
class ProjectSession;
struct TreeNode;

// What the document cycle asks of the window around the host.
class DocumentView
{
public:
    virtual ~DocumentView() = default;
    // Hides the document tab and makes the index tab the active page.
    virtual void hideDocumentTab() = 0;
    // Shows the document tab with that caption and makes it the active page.
    virtual void showDocumentTab(const QString &caption) = 0;
    // The toolbar's document command group.
    virtual void setOfficeGroupEnabled(bool enabled) = 0;
    // "新建此表格" on the document toolbar.
    virtual void setNewTableVisible(bool visible) = 0;
    // The main window's first status bar panel.
    virtual void setSelectionText(const QString &text) = 0;
};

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
};

// Moves documents between the project file, the template library, the working
// folder and the host: which document the host shows, and when an edited
// project document goes back into the project file.
class DocumentCycle
{
public:
    static inline const QString SelectionPrefix = QStringLiteral("当前选择：");

    // host may be null: then nothing is ever shown and nothing needs storing.
    DocumentCycle(ProjectSession &session, DocumentHost *host, DocumentView &view);

    DocumentHost *host() const { return m_host; }

    // A click on the project tree (also a right-button press and the callers
    // that changed the tree): focused is the focused node or null.
    void cxTreeGCClick(TreeNode *focused);
    // A click on the template tree.
    void cxTreeMBClick(TreeNode *focused);

    // Writes the loaded project document back when it changed, closes the
    // host's document and makes newId the CurrentDocID.
    void StoreAndCloseDocument(qint64 newId);
    // Writes the loaded project document back when it changed; it stays open.
    void StoreOpenDocument(qint64 id);
    // The document tab becomes " name  ", visible and active.
    void ShowDocumentTab(const QString &name);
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
    // Copies file into the recovery folder under a name that tells project, node
    // and time; returns the copy's path.
    static QString keepRecoveryCopy(const QString &file, const QString &projectPath, qint64 id);
    static inline const QString RecoveryCopyMessage = QStringLiteral("\n\n您的修改没有丢失，已另存为：\n");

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
    static void restoreRecoveryCopy(const RecoveryCopy &copy);
    // Keeps the copy but does not offer it again.
    static void declineRecoveryCopy(const RecoveryCopy &copy);
    static void discardRecoveryCopy(const RecoveryCopy &copy);
    // At start: offers every recovery copy through the prompter (yes: put back).
    static void offerRecoveryCopies();

private:
    void setUpHost();
    void pourFlaggedInfo();
    // Stores file as the document id over what was loaded; when someone else
    // stored it meanwhile, keeps file as a recovery copy and says where.
    void store(qint64 id, const QString &file);
    QString recoveryStem() const;
    void writeRecoveryCopy(const QString &file);
    void dropRecoveryCopy();

    ProjectSession &m_session;
    DocumentHost *m_host;
    DocumentView &m_view;
    bool m_unstored = false; // the host saved the document but the file does not have it yet
    QByteArray m_loadedHash; // of the bytes CurrentDocID had when it was loaded or last stored
    QTimer m_recoveryTimer;
};

} // namespace cf

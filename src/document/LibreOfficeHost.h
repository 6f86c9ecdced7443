#pragma once

#include "document/DocumentHost.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <rtl/ustring.hxx>

#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QString>
#include <QWidget>

#include <memory>

namespace cf {

class OfficeProcess;
class OfficePreview;
class OfficeDialogs;

// DocumentHost on LibreOffice Writer.
//
// Use from the application:
//   1. While the splash is up, call LibreOfficeHost::startShared(). It returns at
//      once; the office starts in the background (about 1.5 s). Its mode follows
//      the Qt platform: embedded on xcb, hidden otherwise.
//   2. The project window creates a LibreOfficeHost(LibreOfficeHost::sharedOffice(),
//      Mode::Embedded, window) and puts panel() on its document tab. The first
//      OpenDocument waits (bounded) for the office if it is not up yet.
//   3. Connect officeRestarted(message) to a message box and saveRequested() to
//      the store of the open document into the project file.
//   4. At exit nothing is needed: the shared office ends with the application.
// The CLI and tests create an OfficeProcess with headless options and a host in
// Mode::Hidden; the behaviour is the same without a window.
class LibreOfficeHost : public DocumentHost
{
    Q_OBJECT
public:
    enum class Mode { Hidden, Embedded };
    enum class EncloseStyle { Circled, Border };

    // office is not owned and must outlive the host.
    LibreOfficeHost(OfficeProcess *office, Mode mode, QObject *parent = nullptr);
    OfficeProcess *office() const { return m_office; }
    ~LibreOfficeHost() override;

    // The one office of the application, started on first use. profileDir empty:
    // the user's configuration folder + "/office-profile".
    static OfficeProcess *startShared(const QString &profileDir = QString());
    // Ends the shared office (before its temporary folder, inside the working folder, goes).
    static void endShared();
    static OfficeProcess *sharedOffice();

    // How long an operation waits for an office that is still starting.
    static constexpr int ReadyWaitMs = 30000;

    // The widget the document is shown in (Mode::Embedded); nullptr when hidden.
    // Put it into a layout; it may be deleted by its new parent.
    QWidget *panel();
    Mode mode() const { return m_mode; }
    QString documentPath() const { return m_path; }
    // The open document's model for inspection (tests, tools); empty when none.
    css::uno::Reference<css::lang::XComponent> document() const;

    void OpenDocument(const QString &path) override;
    void OpenLockedDocument(const QString &path, const QString &password) override;
    void SaveDocument() override;
    void SaveCopyAs(const QString &path) override;
    void CloseDocument() override;
    bool IsModified() override;
    void ActivateDocument() override;
    void setOpenTakesKeyboard(bool on) override { m_openTakesKeyboard = on; }
    bool documentHasKeyboard() const override;
    // The office's own Save (Ctrl+S) never writes the file: it always becomes
    // saveRequested(); its Close (Ctrl+F4) becomes closeRequested(). Disabled
    // commands do nothing; the office's Quit never runs.
    void SetFileCommandEnabled(int command, bool enabled) override;
    // Any mode other than "::GETMARK::" replaces the text.
    void SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode) override;
    // One call into the office for the whole run where its Basic can take it.
    void SetBookmarkTexts(const QList<std::pair<QString, QString>> &entries) override;
    std::optional<QSet<QString>> BookmarkNames() override;
    int SignaturePictures(const QString &role) override;
    bool ClearSignaturePlaces() override;
    std::optional<QString> SignatureDateText(const QString &role) override;
    // Locking shows the document read-only (typing and our editing operations
    // are refused; the file is not touched); unlocking needs the same password.
    void ProtectDocument(int on, int kind, const QString &password) override;
    // Position 2 (and any other) puts the file at the end of the document.
    void InsertFile(const QString &path, int position) override;
    bool HasDocument() const override;

    void SetShowParagraphs(bool show) override;
    void SetZoom(int percentage) override;
    void SeekFooter() override;
    void InsertAfter(const QString &text) override;
    void SetDoubleStrikeThrough(bool on) override;
    void SetCellDiagonal(Diagonal which, bool on) override;
    void MoveDown() override;
    void MoveLeftCell() override;
    void MoveRightCell() override;
    int SelectionTablesCount() override;
    void AddInlinePicture(const QString &file) override;
    void AddPictureBehindText(const QString &file) override;
    bool BookmarkExists(const QString &name) override;
    bool SelectText(const QString &text, int occurrence) override;
    void SetTableCellText(int table, int row, int column, const QString &text) override;
    void SetTableCellTexts(int table, const QList<CellText> &cells) override;
    QString TableCellText(int table, int row, int column) override;
    void FillTableAtBookmark(const QString &bookmark, const std::vector<QStringList> &rows) override;
    void SetScreenUpdating(bool on) override;
    void RenewOffice() override;
    void ShowDialog(int dialog) override;
    bool InPrintPreview() const override;
    void ClosePrintPreview() override;

    // Off: runs of writes go one call at a time over the bridge, as they do
    // where the office cannot run its writers (on by default).
    void setWritesInOffice(bool on) { m_writesInOffice = on; }

    // The text of a bookmark (empty for a missing one).
    QString BookmarkText(const QString &name);
    // The selected text; when nothing is selected, the character after the cursor.
    QString SelectionText();
    // Encloses the selection: Circled replaces it by its circled form (see
    // enclosedForm), Border draws a character border around it.
    void EncloseSelection(EncloseStyle style);
    bool IsLocked() const { return m_locked; }

    // Runs an office command as if the user gave it in the document (so the
    // file-command rules apply), e.g. ".uno:Save".
    void dispatchCommand(const QString &command);

    // The name of the diagonal line this host draws in a cell ("B3").
    static QString diagonalShapeName(const QString &cell, Diagonal which);

    struct Impl; // the office objects of the open document (LibreOfficeHostImpl.h)

    // The frame's word that a document's view is in place; during a load of
    // ours it comes inside the load, on our thread.
    void onViewAttached(const css::uno::Reference<css::frame::XFrame> &frame) noexcept;

private:

    void ensureOffice();
    // The bookmarks written inside the office, as SetBookmarkText writes them
    // one call at a time; false (nothing written) where the office cannot run
    // the writer. Throws naming the bookmark that failed.
    bool writeMarksInOffice(const QList<std::pair<QString, QString>> &entries);
    void requireDocument() const;
    void requireEditable() const;
    // Shows the document in path, read-only when locked, in place of the one shown.
    void openFile(const QString &path, bool locked, const QString &password);
    void loadDocument(const QString &path, bool readOnly);
    void ensureFrame();
    void closeFrame();
    void closeOfficeFrame(const css::uno::Reference<css::frame::XFrame> &frame);
    void closeOfficeDocument(const css::uno::Reference<css::lang::XComponent> &doc);
    void closeOutgoing();
    void closeComponent();
    void updateGate();
    rtl::OUString storeFilter() const;
    // The controller shown, or its view settings, when the caller has them at
    // hand; returns the view settings.
    css::uno::Reference<css::beans::XMultiPropertySet>
    applyViewSettings(css::uno::Reference<css::frame::XController> controller = {},
                      css::uno::Reference<css::beans::XMultiPropertySet> view = {});
    void hideSidebar(const css::uno::Reference<css::frame::XController> &controller);
    // A loaded document's view made ready for the panel: clicks relayed, view
    // settings, the office's chrome off, the preview watched.
    void setUpView(const css::uno::Reference<css::frame::XController> &controller);
    // After a load (the menu bar known hidden since the frame's first one), or
    // after the office changed the view on its own.
    void hideChrome(bool loaded);
    rtl::OUString loadUrl(const QString &path);
    void onOfficeLost();
    void onOfficeReady();
    void restoreViewAfterPreview();
    Q_INVOKABLE void emitSaveRequested();
    Q_INVOKABLE void emitCloseRequested();
    Q_INVOKABLE void onDocumentClicked();
    // The document's own window in the frame (embedded mode), if any.
    css::uno::Reference<css::awt::XWindow> componentWindow() const;
    Q_INVOKABLE void emitKeyForwarded(int key);

    OfficeProcess *m_office;
    Mode m_mode;
    std::unique_ptr<Impl> d;
    QPointer<QWidget> m_panel;
    QString m_path;
    QString m_source;   // the file shown: m_path, or a private copy while locked with changes
    QString m_lostPath; // the document to reopen after a restart
    bool m_changedBeforeLock = false;
    std::unique_ptr<QTemporaryDir> m_scratch;
    void ensureScratch();
    // What messages call the document in path: its name as set, else the file's.
    QString shownName(const QString &path) const;
    QString m_shownName; // of the document loaded last
    bool m_locked = false;
    bool m_openTakesKeyboard = true;
    bool m_restartPending = false;
    bool m_writesInOffice = true;
    QString m_lockPassword;
    int m_updatesOff = 0;
    bool m_showParagraphs = false;
    int m_zoom = 100;
    bool m_viewJustApplied = false;
    QSet<int> m_disabledCommands;
    OfficePreview *m_preview = nullptr;
    OfficeDialogs *m_dialogs = nullptr;
};

} // namespace cf

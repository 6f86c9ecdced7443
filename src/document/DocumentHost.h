#pragma once

#include "base/Error.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cf {

// The word processor that shows one document at a time. Every failing call
// throws cf::Error with a message the user can read.
class DocumentHost : public QObject
{
    Q_OBJECT
public:
    // Host file commands for SetFileCommandEnabled.
    enum FileCommand { CmdNew = 0, CmdOpen = 1, CmdClose = 2, CmdSave = 3, CmdSaveAs = 4, CmdPrint = 5, CmdPrintPreview = 8 };
    // Word processor dialogs by their classic numbers.
    enum Dialog { DlgFind = 112, DlgInsertPicture = 163, DlgFont = 174, DlgParagraph = 175,
                  DlgBorders = 189, DlgBullets = 824, DlgEnclosedCharacters = 1162,
                  DlgPageSetup = 178, DlgPrintPreview = 1000, DlgPrint = 88, DlgHeaderFooter = 1001 };
    // Cell diagonals: -7 top left to bottom right, -8 bottom left to top right.
    enum Diagonal { DiagonalDown = -7, DiagonalUp = -8 };

    static inline const QString ReplaceMode = QStringLiteral(" ");
    static inline const QString GetMarkMode = QStringLiteral("::GETMARK::");

    using QObject::QObject;
    ~DocumentHost() override = default;

    // Control operations.
    virtual void OpenDocument(const QString &path) = 0;
    // Opens a document already locked, as OpenDocument + ProtectDocument(1, …) would;
    // a host that can loads it read-only once.
    virtual void OpenLockedDocument(const QString &path, const QString &password)
    {
        OpenDocument(path);
        ProtectDocument(1, 1, password);
    }
    virtual void SaveDocument() = 0;
    // Saves the document, as it is now, into another file (a recovery copy when
    // its own file cannot take it); the document still belongs to its own file
    // and keeps its modified state.
    // A host that cannot throws cf::Error.
    virtual void SaveCopyAs(const QString &path)
    {
        throw Error(QStringLiteral("无法另存文档：%1").arg(path));
    }
    virtual void CloseDocument() = 0;
    virtual bool IsModified() = 0;
    virtual void ActivateDocument() = 0;
    virtual void SetFileCommandEnabled(int command, bool enabled) = 0;
    // mode " ": replace the text, the bookmark then spans it; "::GETMARK::": select it.
    // A missing bookmark is no error.
    virtual void SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode) = 0;
    // A run of bookmarks (name, value), first to last, each written as
    // SetBookmarkText(name, value, " ") writes it; missing ones are skipped.
    // A failure ends the run, what was written before stays. A host that can
    // writes the run in one trip to the word processor.
    virtual void SetBookmarkTexts(const QList<std::pair<QString, QString>> &entries)
    {
        for (const auto &[name, value] : entries)
            SetBookmarkText(name, value, ReplaceMode);
    }
    // The names of the document's bookmarks in one call, so that a run of
    // writes can leave out the forms' missing fields; nullopt when the host
    // cannot tell.
    virtual std::optional<QSet<QString>> BookmarkNames() { return std::nullopt; }
    // How many pictures the signature place of role holds; -1 when this host cannot tell.
    virtual int SignaturePictures(const QString &role) { Q_UNUSED(role); return -1; }
    // Empties every signature place that holds a picture, and its date place
    // (the bookmarks stay): a copy of a record starts unsigned. True when
    // something was taken out; a host without signature places does nothing.
    virtual bool ClearSignaturePlaces() { return false; }
    // The text of the role's signature date place; nullopt when the form has
    // none or this host cannot tell.
    virtual std::optional<QString> SignatureDateText(const QString &role) { Q_UNUSED(role); return std::nullopt; }
    virtual void ProtectDocument(int on, int kind, const QString &password) = 0;
    // The file goes in at the end, on a page of its own; its bookmarks keep
    // their names, taking them from the document's own (whose text stays).
    virtual void InsertFile(const QString &path, int position) = 0;
    virtual bool HasDocument() const = 0;
    // Selects the place where text occurs for the (occurrence + 1)-th time from
    // the document's start, letter case ignored; false when it occurs fewer times.
    virtual bool SelectText(const QString &text, int occurrence)
    {
        (void)text;
        (void)occurrence;
        return false;
    }

    // Object-model members.
    virtual void SetShowParagraphs(bool show) = 0;
    virtual void SetZoom(int percentage) = 0;
    virtual void SeekFooter() = 0;
    virtual void InsertAfter(const QString &text) = 0;
    virtual void SetDoubleStrikeThrough(bool on) = 0;
    virtual void SetCellDiagonal(Diagonal which, bool on) = 0;
    virtual void MoveDown() = 0;      // one line
    virtual void MoveLeftCell() = 0;  // one table cell
    virtual void MoveRightCell() = 0; // one table cell
    virtual int SelectionTablesCount() = 0;
    virtual void AddInlinePicture(const QString &file) = 0;
    virtual void AddPictureBehindText(const QString &file) = 0;
    virtual bool BookmarkExists(const QString &name) = 0;
    // Table n (1-based, document order), row and column 1-based.
    virtual void SetTableCellText(int table, int row, int column, const QString &text) = 0;
    virtual QString TableCellText(int table, int row, int column) = 0;
    // Cells of table n written in one go, each as SetTableCellText writes it,
    // in order; a failure ends the run, what was written before stays. A host
    // that can makes it one trip to the word processor.
    struct CellText
    {
        int row = 0, column = 0;
        QString text;
    };
    virtual void SetTableCellTexts(int table, const QList<CellText> &cells)
    {
        for (const CellText &c : cells)
            SetTableCellText(table, c.row, c.column, c.text);
    }
    // Writes rows into the table that holds bookmark, from the bookmark's
    // cell rightwards and downwards, as the cursor would type them cell by
    // cell (selecting the bookmark, then InsertAfter, MoveRightCell, back with
    // MoveLeftCell, MoveDown); rows past the table's end are left out. A host
    // that can writes a table in a few calls; this one goes cell by cell.
    virtual void FillTableAtBookmark(const QString &bookmark, const std::vector<QStringList> &rows)
    {
        SetBookmarkText(bookmark, QString(), GetMarkMode);
        for (const QStringList &cells : rows) {
            if (SelectionTablesCount() == 0)
                break;
            for (qsizetype c = 0; c < cells.size(); ++c) {
                InsertAfter(cells[c]);
                if (c + 1 < cells.size())
                    MoveRightCell();
            }
            for (qsizetype c = 1; c < cells.size(); ++c)
                MoveLeftCell();
            MoveDown();
        }
    }
    virtual void SetScreenUpdating(bool on) = 0;
    // Between documents of a long run on an office of that run alone: the
    // office is started anew to give back the memory it keeps of documents
    // closed long ago. A host without such an office does nothing.
    virtual void RenewOffice() {}
    virtual void ShowDialog(int dialog) = 0;
    // The print preview, shown in place of the page by ShowDialog(DlgPrintPreview).
    virtual bool InPrintPreview() const { return false; }
    virtual void ClosePrintPreview() {}

    // What the host's messages call the document the next OpenDocument loads
    // (a record's or a template's name), so that they never name a working
    // file; without one they name the file.
    void setDocumentName(const QString &name) { m_documentName = name; }
    QString documentName() const { return m_documentName; }

    // Whether opening a document for editing gives it the keyboard (the
    // default); a window whose trees keep the keyboard turns it off and
    // hands it over with ActivateDocument.
    virtual void setOpenTakesKeyboard(bool on) { Q_UNUSED(on); }
    // True while the keyboard is in the document.
    virtual bool documentHasKeyboard() const { return false; }
    // Keys (QKeyCombination::toCombined()) that, typed into the document,
    // go to keyForwarded() instead. Esc only while nothing but text is
    // selected, so the document keeps it for its own selections.
    void setForwardedKeys(const QSet<int> &keys)
    {
        std::lock_guard lock(m_keysMutex);
        m_forwardedKeys = keys;
    }
    // Any thread: the office asks on its own.
    bool forwardsKey(int key) const
    {
        std::lock_guard lock(m_keysMutex);
        return m_forwardedKeys.contains(key);
    }

signals:
    // The office process died and was restarted; message says what the user lost, empty when nothing.
    void officeRestarted(const QString &message);
    // The user asked to save (Ctrl+S) inside the document.
    void saveRequested();
    // The user asked to close the window (Ctrl+F4) inside the document.
    void closeRequested();
    // The print preview was entered or left (also by the office itself, Esc in it).
    void printPreviewChanged(bool on);
    // A forwarded key was typed into the document (QKeyCombination::toCombined()).
    void keyForwarded(int key);

private:
    QString m_documentName;
    mutable std::mutex m_keysMutex;
    QSet<int> m_forwardedKeys;
};

} // namespace cf

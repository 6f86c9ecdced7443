/*
 * Gives every call a neutral answer, so code that drives a DocumentHost can run in a test without
 * an office. Commands drop their arguments and queries return false, 0 or an empty string. Nothing
 * is remembered between calls.
 */
#pragma once

// A word processor that does nothing: no document, every call returns at once.
// A fake host overrides only what its test looks at.
#include "document/DocumentHost.h"

namespace cf::test {

// A derived fake must override related calls together: after OpenDocument, HasDocument still says
// false unless both are replaced.
class NullHost : public DocumentHost
{
public:
    void OpenDocument(const QString &) override {}
    void SaveDocument() override {}
    void CloseDocument() override {}
    // Stays false even after SetBookmarkText or InsertFile, so code that asks first sees nothing
    // to save.
    bool IsModified() override { return false; }
    void ActivateDocument() override {}
    void SetFileCommandEnabled(int, bool) override {}
    void SetBookmarkText(const QString &, const QString &, const QString &) override {}
    void ProtectDocument(int, int, const QString &) override {}
    void InsertFile(const QString &, int) override {}
    bool HasDocument() const override { return false; }
    void SetShowParagraphs(bool) override {}
    void SetZoom(int) override {}
    void SeekFooter() override {}
    void InsertAfter(const QString &) override {}
    void SetDoubleStrikeThrough(bool) override {}
    void SetCellDiagonal(Diagonal, bool) override {}
    void MoveDown() override {}
    void MoveLeftCell() override {}
    void MoveRightCell() override {}
    int SelectionTablesCount() override { return 0; }
    void AddInlinePicture(const QString &) override {}
    void AddPictureBehindText(const QString &) override {}
    // No bookmark is ever found, whatever SetBookmarkText was given.
    bool BookmarkExists(const QString &) override { return false; }
    void SetTableCellText(int, int, int, const QString &) override {}
    QString TableCellText(int, int, int) override { return {}; }
    void SetScreenUpdating(bool) override {}
    void ShowDialog(int) override {}
};

} // namespace cf::test

#pragma once

// A word processor without an office, for the window tests: a document is the
// text of its file, a bookmark a "{name}" token in it.
#include "NullHost.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace cf::test {

class TextHost : public NullHost
{
public:
    QString path;        // the open file; empty when none
    QString text;        // the open document
    bool modified = false;
    bool locked = false;
    bool paragraphsShown = true;
    int zoom = 0;
    QList<int> disabledCommands;
    int opens = 0, saves = 0, closes = 0;
    QStringList calls; // the editing members, one line each
    int activations = 0; // ActivateDocument: the keyboard handed to the document

    // What a user's typing does.
    void type(const QString &more)
    {
        text += more;
        modified = true;
    }

    void OpenDocument(const QString &file) override
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot open ") + file);
        path = file;
        text = QString::fromUtf8(f.readAll());
        modified = false;
        locked = false;
        ++opens;
    }
    // What a full disk makes of the saves: set, SaveDocument writes these
    // bytes (a cut Word file) and reports nothing, as the office does.
    QByteArray cutSave;
    bool copiesFail = false; // SaveCopyAs throws, as when no disk has room

    void SaveDocument() override
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("cannot save ") + path);
        f.write(cutSave.isEmpty() ? text.toUtf8() : cutSave);
        modified = false;
        ++saves;
    }
    void SaveCopyAs(const QString &file) override
    {
        QFile f(file);
        if (copiesFail || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("cannot save ") + file);
        f.write(text.toUtf8());
    }
    void CloseDocument() override
    {
        if (!path.isEmpty())
            ++closes;
        path.clear();
        text.clear();
        modified = false;
        locked = false;
    }
    bool IsModified() override { return modified; }
    bool HasDocument() const override { return !path.isEmpty(); }
    void SetFileCommandEnabled(int command, bool enabled) override
    {
        if (!enabled && !disabledCommands.contains(command))
            disabledCommands << command;
    }
    void SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode) override
    {
        if (mode != ReplaceMode)
            return;
        // The bookmark spans its new text: "{name:value}".
        const QRegularExpression re(QStringLiteral("\\{%1(:[^}]*)?\\}").arg(QRegularExpression::escape(bookmark)));
        const QString replaced = QString(text).replace(re, QStringLiteral("{%1:%2}").arg(bookmark, value));
        if (replaced != text) {
            text = replaced;
            modified = true;
        }
    }
    bool BookmarkExists(const QString &name) override
    {
        return text.contains(QRegularExpression(QStringLiteral("\\{%1(:[^}]*)?\\}").arg(QRegularExpression::escape(name))));
    }
    void ProtectDocument(int on, int, const QString &) override { locked = on == 1; }
    void SetShowParagraphs(bool show) override { paragraphsShown = show; }
    void SetZoom(int percentage) override { zoom = percentage; }

    void ActivateDocument() override { ++activations; }
    void SeekFooter() override { calls << QStringLiteral("footer"); }
    void InsertAfter(const QString &t) override
    {
        calls << QStringLiteral("insert ") + t;
        type(t);
    }
    void SetDoubleStrikeThrough(bool on) override { calls << QStringLiteral("double strike %1").arg(on); }
    void SetCellDiagonal(Diagonal which, bool on) override { calls << QStringLiteral("diagonal %1 %2").arg(int(which)).arg(on); }
    void AddPictureBehindText(const QString &file) override
    {
        calls << QStringLiteral("behind ") + QDir(QFileInfo(file).path()).dirName() + QLatin1Char('/') + QFileInfo(file).fileName();
    }
    void ShowDialog(int dialog) override { calls << QStringLiteral("dialog %1").arg(dialog); }

    void saveRequestedByUser() { emit saveRequested(); }
    void restartedOffice(const QString &message) { emit officeRestarted(message); }
};

} // namespace cf::test

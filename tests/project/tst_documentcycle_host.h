#pragma once

// A word processor without an office, for the window tests: a document is the
// text of its file, a bookmark a "{name}" token in it.
#include "Fixtures.h"
#include "RecordingPrompter.h"
#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Prompter.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/DocumentHost.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace cf::test {

class TextHost : public DocumentHost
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
    void InsertFile(const QString &, int) override {}
    void SeekFooter() override { calls << QStringLiteral("footer"); }
    void InsertAfter(const QString &t) override
    {
        calls << QStringLiteral("insert ") + t;
        type(t);
    }
    void SetDoubleStrikeThrough(bool on) override { calls << QStringLiteral("double strike %1").arg(on); }
    void SetCellDiagonal(Diagonal which, bool on) override { calls << QStringLiteral("diagonal %1 %2").arg(int(which)).arg(on); }
    void MoveDown() override {}
    void MoveLeftCell() override {}
    void MoveRightCell() override {}
    int SelectionTablesCount() override { return 0; }
    void AddInlinePicture(const QString &) override {}
    void AddPictureBehindText(const QString &file) override
    {
        calls << QStringLiteral("behind ") + QDir(QFileInfo(file).path()).dirName() + QLatin1Char('/') + QFileInfo(file).fileName();
    }
    void SetTableCellText(int, int, int, const QString &) override {}
    QString TableCellText(int, int, int) override { return {}; }
    void SetScreenUpdating(bool) override {}
    void ShowDialog(int dialog) override { calls << QStringLiteral("dialog %1").arg(dialog); }

    void saveRequestedByUser() { emit saveRequested(); }
    void restartedOffice(const QString &message) { emit officeRestarted(message); }
};

// A sample project beside a sample library, in an application folder of its own:
//   1 工程 (root) ─ 2 地基 (folder) ─ 3 检验批 (group) ─ 4 文档A {SGDW}, 5 文档B
//                                  └ 6 文档C (empty GridFile)
// Library lib.GMB: 1 土建 (folder) ─ 2 模板甲 {GCName}, 3 损坏 (not a zlib stream)
struct Sample
{
    QString app, project, work;
    static inline const QString TemplateText = QStringLiteral("模板甲 {GCName}");

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("cannot write ") + path);
        f.write(bytes);
    }

    // Document texts by row; a test host reads them as text, so UTF-8 is enough.
    void create(const QString &root, const QMap<int, QByteArray> &documents = {
                    {4, QByteArray("文档A {SGDW}")}, {5, QByteArray("文档B")}, {6, QByteArray()}},
                const QByteArray &templateBytes = TemplateText.toUtf8())
    {
        app = root + QStringLiteral("/app");
        work = root + QStringLiteral("/work/");
        QDir().mkpath(app + QStringLiteral("/模板库"));
        QDir().mkpath(work);
        AppFolder::setPath(app);
        WorkDir::setPath(work);
        // Template bytes are deflated here, while row 3 gets raw text that cannot be inflated.
        makeLibrary(app + QStringLiteral("/模板库/lib.GMB"),
                    {{1, 0, QStringLiteral("土建"), 0, QString(), QString(), {}},
                     {2, 1, QStringLiteral("模板甲"), 1, QStringLiteral("T1"), QStringLiteral("010101"),
                      deflateBytes(templateBytes)},
                     {3, 1, QStringLiteral("损坏"), 1, QStringLiteral("T1"), QString(), QByteArray("not zlib")}});

        project = root + QStringLiteral("/样例工程.GZL");
        // The library name must match the file written above.
        makeProjectFile(project, standardInfo(), QStringLiteral("lib.GMB"));
        ProjectFile file;
        file.open(project);
        const QString scratch = root + QStringLiteral("/scratch");
        auto node = [&](int id, int pid, const QString &sid, const QString &name) {
            NodeRow r;
            r.id = QString::number(id);
            r.pid = QString::number(pid);
            r.sid = sid;
            r.name = name;
            // Presence in the map decides, not size: row 6 with empty bytes still becomes a
            // document, while a row left out of the map becomes a plain node.
            if (documents.contains(id)) {
                // One scratch file serves all documents in turn, each overwriting the last.
                writeFile(scratch, documents.value(id));
                file.insertDocument(id, id - 1, r, scratch);
            } else {
                file.insertNode(id, id - 1, r);
            }
        };
        node(1, 0, QStringLiteral("-1"), QStringLiteral("工程"));
        node(2, 1, QStringLiteral("0"), QStringLiteral("地基"));
        node(3, 2, QStringLiteral("1"), QStringLiteral("检验批"));
        node(4, 3, QStringLiteral("2"), QStringLiteral("文档A"));
        node(5, 3, QStringLiteral("2"), QStringLiteral("文档B"));
        node(6, 2, QStringLiteral("2"), QStringLiteral("文档C"));
        QFile::remove(scratch);
    }

    // The row as stored now, read through a connection of its own.
    QByteArray stored(qint64 id) const
    {
        ProjectFile file;
        file.open(project);
        return file.documentBytes(id);
    }
};

} // namespace cf::test

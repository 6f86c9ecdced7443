#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace cf {

class OfficeProcess;
class ProjectSession;

// What the history and bin dialogs ask of the project window.
class HistoryPage
{
public:
    virtual ~HistoryPage() = default;
    // The open record's edits go into the file and the page lets it go, so the
    // dialog works on what is stored.
    virtual void releaseRecord() = 0;
    // A version in the page, read-only; caption for the document tab.
    virtual void showVersion(const QString &file, const QString &caption) = 0;
    // The record as stored, back in the page for editing.
    virtual void showRecord(qint64 id) = 0;
    // For the comparison of texts; null when the office is not there.
    virtual OfficeProcess *office() = 0;
    // The tree reloaded from the file, id focused (0: as it was).
    virtual void reloadTree(qint64 focusId) = 0;
};

// 历史版本 of one record: its versions (time, kind, user, size), one shown
// read-only in the page on a click, 恢复此版本 as a new store, 导出… to a file,
// and 比较 of two versions' text (one selected: against the present content).
class TFrmHistory : public QDialog
{
    Q_OBJECT
public:
    TFrmHistory(ProjectSession &session, qint64 id, const QString &name, HistoryPage &page, QWidget *parent = nullptr);

    static inline const QString Title = QStringLiteral("历史版本");
    static inline const QString RestoreQuestion = QStringLiteral(
        "把版本 %1 恢复为“%2”的当前内容吗？\n现在的内容会保存为一个新的版本，不会丢失。");
    static inline const QString NoVersionsText = QStringLiteral("这份资料还没有历史版本：每次保存修改时，被替换的内容会保存为一个版本。");

    // The list as shown, for tests: one row a version, newest first.
    QTreeWidget *list() const { return m_list; }
    void restoreSelected();
    void exportSelected();
    // The comparison's text, lines marked "－ " and "＋ " (shown in a window of its own).
    QString compareSelected(bool show = true);

private:
    void fill();
    void showSelected();
    QString versionFile(qint64 version, const QString &name);
    QList<qint64> selectedVersions() const;

    ProjectSession &m_session;
    qint64 m_id;
    QString m_name;
    HistoryPage &m_page;
    QTreeWidget *m_list = nullptr;
    QLabel *m_current = nullptr;
    QPushButton *m_restore = nullptr, *m_export = nullptr, *m_compare = nullptr;
};

// 回收站: the deleted subtrees (name, place, when, size), 还原, 彻底删除 and 清空回收站.
class TFrmRecycleBin : public QDialog
{
    Q_OBJECT
public:
    TFrmRecycleBin(ProjectSession &session, HistoryPage &page, QWidget *parent = nullptr);

    static inline const QString Title = QStringLiteral("回收站");
    static inline const QString PurgeQuestion = QStringLiteral("彻底删除“%1”吗？它的 %2 个节点连同文档和历史版本将无法恢复。");
    static inline const QString EmptyQuestion = QStringLiteral("清空回收站吗？其中的 %1 项连同文档和历史版本将无法恢复。");
    static inline const QString AtRootMessage = QStringLiteral("“%1”原来的上级节点已不存在，已还原到工程根节点下。");
    static inline const QString ChangedElsewhereMessage =
        QStringLiteral("回收站已被另一处（例如 chengfeng-cli）改动，列表已重新读入，命令没有执行。请看过列表后再选择。");

    QTreeWidget *list() const { return m_list; }
    void restoreSelected();
    void purgeSelected();
    void emptyBin();

private:
    void fill();
    // Whether the list still shows what the bin holds; when not it is read
    // again and the user told, and the command does not run.
    bool showsTheBin();

    ProjectSession &m_session;
    HistoryPage &m_page;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_restore = nullptr, *m_purge = nullptr, *m_empty = nullptr;
};

// Sizes as the lists show them: "12.3 KB".
QString sizeText(qint64 bytes);

} // namespace cf

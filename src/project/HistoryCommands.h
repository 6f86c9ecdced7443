#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace cf {

class DocumentCycle;
class HistoryTrimmer;
class OfficeProcess;
class ProjectSession;
class ProjectView;
class RecordPage;
struct TreeNode;
namespace treejournal {
class Journal;
}

// 历史版本, 回收站 and 撤销 of one open project window: the undo journal of the
// project's connection, the history trimmer, and the dialogs, each command a
// member the window binds to its menu entry or key.
class HistoryCommands : public QObject
{
    Q_OBJECT
public:
    // reload: the project tree read again from the file, then the node with
    // that ID focused (0: the root); focus: a node focused and selected.
    HistoryCommands(ProjectSession &session, DocumentCycle &cycle, ProjectView &view, OfficeProcess *office, QWidget *window,
                    std::function<void(qint64)> reload, std::function<void(qint64)> focus);
    ~HistoryCommands() override;
    // Once the project is open: the journal and the trimmer start.
    void projectOpened();

    // "历史版本(&H)" on a document: its versions; anything else does nothing.
    void showHistory(TreeNode *node);
    // "回收站(&Y)".
    void showRecycleBin();
    // "撤销(&Z)", Ctrl+Z in the project tree: the last tree edit taken back.
    void undoTreeEdit();
    bool canUndo() const;
    // Another writer committed to the file: the steps taken so far no longer undo safely.
    void fileChangedElsewhere();

    static inline const QString HistoryCaption = QStringLiteral("历史版本(&H)...");
    static inline const QString RecycleBinCaption = QStringLiteral("回收站(&Y)...");
    static inline const QString UndoCaption = QStringLiteral("撤销(&Z)");

private:
    ProjectSession &m_session;
    DocumentCycle &m_cycle;
    QWidget *m_window;
    std::function<void(qint64)> m_reload;
    std::unique_ptr<RecordPage> m_page;
    std::unique_ptr<treejournal::Journal> m_journal;
    HistoryTrimmer *m_trimmer = nullptr;
};

} // namespace cf

#include "project/HistoryCommands.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "data/TreeJournal.h"
#include "project/DocumentCycle.h"
#include "project/HistoryTrimmer.h"
#include "project/ProjectSession.h"
#include "project/RecordPage.h"
#include "project/TFrmHistory.h"

namespace cf {

HistoryCommands::HistoryCommands(ProjectSession &session, DocumentCycle &cycle, OfficeProcess *office, QWidget *window,
                                 std::function<void(qint64)> reload, std::function<void(qint64)> focus)
    : QObject(window), m_session(session), m_cycle(cycle), m_window(window), m_reload(reload),
      m_page(std::make_unique<RecordPage>(session, cycle, office, std::move(reload), std::move(focus))),
      m_journal(std::make_unique<treejournal::Journal>(session.project().connection()))
{
    const QString path = session.openPath.isEmpty() ? session.projectPath : session.openPath;
    m_trimmer = new HistoryTrimmer(path, AppSettings::current().HistoryPercent, this);
    m_trimmer->start();
}

HistoryCommands::~HistoryCommands()
{
    m_trimmer->wait();
}

void HistoryCommands::showHistory(TreeNode *node)
{
    if (!node || !node->isDocument())
        return;
    TFrmHistory dialog(m_session, node->id.toLongLong(), node->name, *m_page, m_window);
    dialog.exec();
}

void HistoryCommands::showRecycleBin()
{
    // The open record's edits go in first: a restore reloads the tree.
    m_cycle.storeOpenDocument(m_session.currentDocId);
    TFrmRecycleBin dialog(m_session, *m_page, m_window);
    dialog.exec();
}

bool HistoryCommands::canUndo() const
{
    return m_journal->canUndo();
}

void HistoryCommands::undoTreeEdit()
{
    if (!m_journal->canUndo()) {
        prompter().information(treejournal::Journal::NothingMessage);
        return;
    }
    // What the page holds goes in first; the record may be among what goes.
    m_cycle.storeAndCloseDocument(-1);
    const qint64 show = m_journal->undo();
    m_reload(show);
}

} // namespace cf

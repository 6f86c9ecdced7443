#include "project/HistoryCommands.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "data/TreeJournal.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/HistoryTrimmer.h"
#include "project/ProjectSession.h"
#include "project/RecordPage.h"
#include "project/TFrmHistory.h"

namespace cf {

HistoryCommands::HistoryCommands(ProjectSession &session, DocumentCycle &cycle, ProjectView &view, OfficeProcess *office,
                                 QWidget *window,
                                 std::function<void(qint64)> reload, std::function<void(qint64)> focus)
    : QObject(window), m_session(session), m_cycle(cycle), m_window(window), m_reload(reload),
      m_page(std::make_unique<RecordPage>(session, cycle, view, office, std::move(reload), std::move(focus)))
{
}

HistoryCommands::~HistoryCommands()
{
    if (m_trimmer)
        m_trimmer->wait();
}

void HistoryCommands::projectOpened()
{
    if (m_journal || !m_session.project().isOpen())
        return;
    m_journal = std::make_unique<treejournal::Journal>(m_session.project().connection());
    const QString path = m_session.openPath.isEmpty() ? m_session.projectPath : m_session.openPath;
    m_trimmer = new HistoryTrimmer(path, AppSettings::current().HistoryPercent, this);
    m_trimmer->start();
}

void HistoryCommands::showHistory(TreeNode *node)
{
    if (!node)
        return;
    if (!node->isDocument()) {
        prompter().information(QStringLiteral("历史版本是表格的：请选择一个表格，再查看它的历史版本。"));
        return;
    }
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

void HistoryCommands::fileChangedElsewhere()
{
    if (m_journal)
        m_journal->forgetSteps();
}

bool HistoryCommands::canUndo() const
{
    return m_journal && m_journal->canUndo();
}

void HistoryCommands::undoTreeEdit()
{
    if (!canUndo()) {
        prompter().information(treejournal::Journal::NothingMessage);
        return;
    }
    // What the page holds goes in first; the record may be among what goes.
    m_cycle.storeAndCloseDocument(-1);
    const treejournal::Journal::Undone undone = m_journal->undo();
    m_reload(undone.show);
    // A document renamed back takes its old name in its content too, as a rename writes it.
    TreeNode *node = m_session.projectModel().tree().find(QString::number(undone.show));
    DocumentHost *host = m_cycle.host();
    if (undone.renamed && node && node->isDocument() && host && host->HasDocument()
        && m_session.currentDocId == undone.show)
        host->SetBookmarkText(bookmarks::CheckPosition, node->name, bookmarks::ReplaceMode);
}

} // namespace cf

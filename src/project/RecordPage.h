#pragma once

#include "project/TFrmHistory.h"

#include <functional>

namespace cf {

class DocumentCycle;
class ProjectSession;
class ProjectView;

// The project window's side of the history and bin dialogs: the page of the
// document cycle, a version shown in it locked as a template is (nothing of
// it is ever stored), the record shown again afterwards.
class RecordPage : public HistoryPage
{
public:
    RecordPage(ProjectSession &session, DocumentCycle &cycle, ProjectView &view, OfficeProcess *office,
               std::function<void(qint64)> reload, std::function<void(qint64)> focus);

    void releaseRecord() override;
    void showVersion(const QString &file, const QString &caption) override;
    void showRecord(qint64 id) override;
    OfficeProcess *office() override { return m_office; }
    void reloadTree(qint64 focusId) override;

private:
    ProjectSession &m_session;
    DocumentCycle &m_cycle;
    ProjectView &m_view;
    OfficeProcess *m_office;
    std::function<void(qint64)> m_reload, m_focus;
};

} // namespace cf

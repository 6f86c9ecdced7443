#pragma once

#include "document/RunOffice.h"
#include "project/ProjectView.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cf {

class DocumentCycle;
class DocumentHost;
class NodeTree;
class ProjectSession;
class TemplateLibrary;
struct TreeNode;

// The project's own template library (the one its file names), opened on a
// connection of its own when the window has switched another one in; null
// when the session's library is the project's own. Throws, saying why, when
// the project's library cannot be opened.
std::unique_ptr<TemplateLibrary> openOwnLibrary(ProjectSession &session);

// The codes of one run and the counts the records show, from one walk of the
// project tree. Codes are compared without regard to letter case and without
// leading or trailing blanks.
class StatisticsCounts
{
public:
    explicit StatisticsCounts(const NodeTree &tree);

    // Sorted sub-item codes of the document groups; the division (two
    // characters) and sub-division (four) codes derived from them.
    const QStringList &subItems() const { return m_subItems; }
    const QStringList &subDivisions() const { return m_subDivisions; }
    const QStringList &divisions() const { return m_divisions; }

    // The run's steps: D + D·S + S·I.
    int steps() const;
    static bool beginsWith(const QString &code, const QString &prefix);
    // Sub-item codes that begin with subDivision.
    int subItemCount(const QString &subDivision) const;
    // Documents (anywhere) whose code begins with subItem.
    int documentsBeginningWith(const QString &subItem) const;
    // Documents whose code equals subItem, in node order.
    std::vector<const TreeNode *> documentsOf(const QString &subItem) const;

    static QString key(const QString &code);

private:
    QStringList m_subItems, m_subDivisions, m_divisions;
    // Document codes (keys) sorted, with their documents in node order.
    std::vector<std::pair<QString, std::vector<const TreeNode *>>> m_documents;
};

// "一次性统计(&S)": the acceptance records of every division, sub-division and
// sub-item of the project, generated from the fixed forms in 模板库 into a new
// statistics folder that replaces the earlier one. Names come from the
// project's own library, whichever one the template tree shows. Nodes of the
// earlier folder that no run made move into the new one.
//
// The records are all made first; then, in one write transaction, the earlier
// folder's rows go and the new rows are written. A failure anywhere leaves the
// project file and the tree as they were before the run.
class StatisticsRun
{
public:
    enum class Kind { Division, SubDivision, SubItem };

    static inline const QString FolderName = QStringLiteral("分部(子分部)分项统计");
    static inline const QString DoneTitle = QStringLiteral("统计完成！");

    StatisticsRun(ProjectSession &session, DocumentCycle &cycle, ProjectView &view);

    void setAutoDate(bool on) { m_autoDate = on; }

    // The whole run. Returns the new statistics folder, or null when the
    // project has no document group with a code (then nothing changes).
    TreeNode *run();

    // Records between two starts of an office the run has alone (RunOffice::renewEvery).
    // A run of more records than that whose host is on an office others use
    // (the window's) makes them in a hidden office of its own: the window's
    // office keeps nothing of them, and the records are not shown as they are made.
    static constexpr size_t RenewEvery = size_t(RunOffice::DefaultRenewEvery);
    // Of the last run: times its office was started anew.
    int renewals() const { return m_renewals; }

    static QString formPath(Kind kind);
    static QString tabSuffix(Kind kind);
    static QString tidOf(Kind kind);

private:
    struct Record;
    void BuildAcceptanceRecord(Record &record, const StatisticsCounts &counts, const QString &file);
    TreeNode *write(std::vector<Record> &records);
    DocumentHost &host() const;

    ProjectSession &m_session;
    DocumentCycle &m_cycle;
    ProjectView &m_view;
    bool m_autoDate = false;
    TemplateLibrary *m_library = nullptr; // the project's own, for one run
    DocumentHost *m_runHost = nullptr;    // the host of a long run's own office, for one run
    int m_renewals = 0;
};

} // namespace cf

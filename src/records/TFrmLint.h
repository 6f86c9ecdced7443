#pragma once

#include "records/RecordLint.h"

#include <QDialog>
#include <QStandardItemModel>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace cf {

class ProjectSession;
class TFrmChild;

// What the list asks of the project window around it.
struct LintWindowActions
{
    std::function<void()> storeOpenDocument; // before a check: what is being edited goes into its row
    std::function<void(qint64)> openRecord;  // a row of a record
    std::function<void()> openProjectInfo;   // a row of the project information
    std::function<void()> runStatistics;     // 一次性统计
};

// 资料检查: the list of what the records still lack, one row per record and
// kind; a double click (or Enter) opens the record. Modeless, beside the
// project window, so the user fills in and checks again.
class TFrmLint : public QDialog
{
    Q_OBJECT
public:
    static inline const QString RecheckCaption = QStringLiteral("重新检查(&R)");
    static inline const QString StatisticsCaption = QStringLiteral("一次性统计(&S)");
    static inline const QString CsvCaption = QStringLiteral("导出表格(&E)...");
    static inline const QString PdfCaption = QStringLiteral("导出 PDF(&P)...");
    static inline const QString ApplicationsCaption = QStringLiteral("本工程的检验批附报验表(&B)");
    static inline const QString NothingMissingText = QStringLiteral("没有发现缺漏。");

    TFrmLint(ProjectSession &session, LintWindowActions actions, QWidget *parent = nullptr);

    // "资料检查(&L)" of a project window: its list, shown beside it (one per
    // window; a second call checks again and raises it).
    static void openFor(TFrmChild &window);

    // Brings the index up to date (a writing use, under the progress window)
    // and lists the findings again.
    void recheck();
    void openCurrent();
    void exportCsv();
    void exportPdf();
    void setApplications(bool on);

    const std::vector<LintFinding> &findings() const { return m_findings; }
    QTreeView *list() const { return m_list; }
    QStandardItemModel &rows() { return m_rows; }
    QPushButton *statisticsButton() const { return m_statistics; }
    QCheckBox *applicationsBox() const { return m_applications; }
    QString summary() const;

private:
    void fill();

    ProjectSession &m_session;
    LintWindowActions m_actions;
    std::vector<LintFinding> m_findings;
    bool m_complete = true;
    QStandardItemModel m_rows;
    QTreeView *m_list = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_statistics = nullptr;
    QCheckBox *m_applications = nullptr;
};

} // namespace cf

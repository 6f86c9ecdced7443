#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace cf {

class Connection;
class ProjectSession;
class TemplateLibrary;

// 资料检查: one pass over the project, listing per record what is still
// missing before hand-over. It reads the records' indexed text and the stored
// tree; the office is never asked.
struct LintFinding
{
    enum class Kind { BlankCell, BlankDate, StaleStatistics, NoApplication, EmptyInfo, NotStatistics, Unreadable };
    Kind kind = Kind::BlankCell;
    qint64 id = 0;  // the record to open; 0 for the project information
    QString record; // its name
    QString path;   // its folders, from the root down, joined by " / "
    QString what;   // what is missing, for the user

    static QString kindText(Kind kind);
};

struct LintOptions
{
    bool autoDate = false;     // the settings fill dates (AutoDate): blank date places count
    bool applications = false; // the project attaches a 报验表 to every inspection lot
};

class RecordLint
{
public:
    static inline const QString Caption = QStringLiteral("资料检查");
    static inline const QString StatisticsHint = QStringLiteral("可用“一次性统计”重新统计。");

    // Whether the project says it attaches inspection applications (a setting
    // kept in the project file; a file without it does not).
    static bool usesApplications(Connection &db);
    // Writes that setting (a writing operation, in its own transaction).
    static void setUsesApplications(Connection &db, bool on);

    // The pass. library names the division and sub-division codes (the
    // project's own); without one, statistics records are matched by position.
    // *complete: whether every record's text came from the index.
    static std::vector<LintFinding> run(ProjectSession &session, TemplateLibrary *library, const LintOptions &options,
                                        bool *complete = nullptr);

    // What window and command-line tool run: the settings' AutoDate, the
    // project's own setting, and its own library for the names (when it cannot
    // be opened, statistics records are matched by position).
    static LintOptions optionsFor(ProjectSession &session);
    static std::vector<LintFinding> check(ProjectSession &session, bool *complete = nullptr);

    // The list as a table: CSV (UTF-8 with a byte-order mark, for the
    // spreadsheet programs of the site office), and a PDF page set.
    static QByteArray csv(const std::vector<LintFinding> &findings);
    static QByteArray pdf(const std::vector<LintFinding> &findings, const QString &projectName);
};

} // namespace cf

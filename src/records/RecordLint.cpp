/*
 * Checks the records of an open project and lists what is still missing or out of date. check()
 * settles the template library and the options, then run() gathers findings in a fixed order:
 * project information, the records in display order, and last the statistics. Stored documents are
 * read once into a table keyed by ID, which both the record loop and StatisticsCheck look up.
 * StatisticsCheck recounts the project and compares the result with the statistics records in the
 * tree. csv() and pdf() turn the finished list into bytes without looking at the project again.
 */
#include "records/RecordLint.h"

#include "base/Settings.h"
#include "data/ContentIndex.h"
#include "data/Database.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "project/NodeTree.h"
#include "project/ProjectSession.h"
#include "records/StatisticsRun.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>
#include <map>

namespace cf {

// The category text of the CSV and the PDF. Unreadable leaves the switch and takes the text after
// it, which a value outside the enumeration would get as well.
QString LintFinding::kindText(Kind kind)
{
    switch (kind) {
    case Kind::BlankCell:
        return QStringLiteral("栏目未填");
    case Kind::BlankDate:
        return QStringLiteral("日期未填");
    case Kind::StaleStatistics:
        return QStringLiteral("统计已过期");
    case Kind::NotStatistics:
        return QStringLiteral("尚未统计");
    case Kind::NoApplication:
        return QStringLiteral("缺报验表");
    case Kind::EmptyInfo:
        return QStringLiteral("工程概况未填");
    case Kind::Unreadable:
        break;
    }
    return QStringLiteral("无法检查");
}

namespace {

// The SQL that reads and writes this table spells its name out, so a rename has to change those
// statements together with this constant.
const QString OptionsTable = QStringLiteral("CFLintOptions");
const QString ApplicationsOption = QStringLiteral("InspectionApplications");
// The date places the settings fill (AutoDate), as the bookmark filling names them.
const QStringList AutoDatePlaces {QStringLiteral("日期"), QStringLiteral("日期0"), QStringLiteral("日期1"), QStringLiteral("日期2")};

// Tells a filled date from a bare pattern: "年 月 日" has no digit and counts as blank, while "2024年
// 月 日" already counts as filled.
bool hasDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The three levels of statistics records: -2 for a division, -3 for a sub-division, -4 for a
// sub-item. They are exempt from the check for a missing application.
bool isGenerated(const TreeNode *n)
{
    return n->tid == QLatin1String("-2") || n->tid == QLatin1String("-3") || n->tid == QLatin1String("-4");
}

// Names of the ancestors from the top down, without the node itself and without the topmost node.
// For root > A > B > record it gives "A / B"; for a record directly below the root it is empty.
QString pathOf(const TreeNode *n)
{
    QStringList parts;
    for (const TreeNode *p = n->parent; p && p->parent; p = p->parent)
        parts.prepend(p->name);
    return parts.join(QStringLiteral(" / "));
}

QString rowList(const std::vector<int> &rows)
{
    QStringList out;
    for (const int r : rows)
        out << QString::number(r);
    return out.join(QStringLiteral("、"));
}

// The statistics a run would write now, against those the project holds.
class StatisticsCheck
{
public:
    // Keeps references to the records and the findings list, so both must outlive this object. The
    // first node with tid -1 in node order is taken as the statistics folder; m_folder stays null
    // when there is none.
    StatisticsCheck(const NodeTree &tree, TemplateLibrary *library, const QHash<qint64, content::Record> &records,
                    std::vector<LintFinding> &out)
        : m_counts(tree), m_library(library), m_records(records), m_out(out)
    {
        for (const TreeNode *n : tree.nodeOrder())
            if (n->tid == QLatin1String("-1") && !m_folder)
                m_folder = n;
        m_root = tree.first();
    }

    // Walks the counted codes and the statistics records side by side through three levels:
    // division, sub-division, sub-item. At each level a code without a record is reported as
    // missing, a matched pair is compared, and records no code claimed are reported as extra.
    void run()
    {
        // With no sub-items counted there is nothing to compare, so old statistics records are not
        // reported here either.
        if (m_counts.subItems().isEmpty())
            return;
        std::vector<const TreeNode *> divisions;
        if (m_folder)
            for (const TreeNode *c : m_folder->children)
                if (c->tid == QLatin1String("-2"))
                    divisions.push_back(c);
        // Without a division record the statistics count as not made: one finding stands for them
        // all, instead of one per missing record. It points at the folder, else at the root, else
        // has ID 0.
        if (divisions.empty()) {
            LintFinding f;
            f.kind = LintFinding::Kind::NotStatistics;
            f.id = m_folder ? m_folder->id.toLongLong() : (m_root ? m_root->id.toLongLong() : 0);
            f.record = m_folder ? m_folder->name : (m_root ? m_root->name : QString());
            f.what = QStringLiteral("工程有 %1 个分项，还没有分部(子分部)分项统计记录。").arg(m_counts.subItems().size())
                     + RecordLint::StatisticsHint;
            m_out.push_back(f);
            return;
        }
        // Flags parallel to divisions; what is still false at the end goes to extra().
        std::vector<bool> seen(divisions.size(), false);
        int position = 0;
        for (const QString &d : m_counts.divisions()) {
            // The position moves on even when no record matches, so that without a library the
            // third code is still looked for in the third record.
            const TreeNode *record = match(divisions, seen, CodeTable::Division, d, position++);
            if (!record) {
                missing(QStringLiteral("分部“%1”（%2）").arg(name(CodeTable::Division, d), d));
                // The levels below a missing record are not looked at; the one finding covers
                // them.
                continue;
            }
            // A division's rows: the name of a sub-division and the number of its sub-items.
            std::vector<QStringList> rows;
            for (const QString &s : m_counts.subDivisions())
                if (StatisticsCounts::beginsWith(s, d))
                    rows.push_back({name(CodeTable::SubDivision, s), QString::number(m_counts.subItemCount(s))});
            compare(record, rows, d);
            std::vector<const TreeNode *> subDivisions;
            for (const TreeNode *c : record->children)
                if (c->tid == QLatin1String("-3"))
                    subDivisions.push_back(c);
            std::vector<bool> subSeen(subDivisions.size(), false);
            int subPosition = 0;
            for (const QString &s : m_counts.subDivisions()) {
                if (!StatisticsCounts::beginsWith(s, d))
                    continue;
                const TreeNode *sub = match(subDivisions, subSeen, CodeTable::SubDivision, s, subPosition++);
                if (!sub) {
                    missing(QStringLiteral("子分部“%1”（%2）").arg(name(CodeTable::SubDivision, s), s));
                    continue;
                }
                // A sub-division's rows: the name of a sub-item and the number of documents
                // counted under it.
                std::vector<QStringList> subRows;
                for (const QString &i : m_counts.subItems())
                    if (StatisticsCounts::beginsWith(i, s))
                        subRows.push_back({name(CodeTable::SubItem, i), QString::number(m_counts.documentsBeginningWith(i))});
                compare(sub, subRows, s);
                std::vector<const TreeNode *> items;
                for (const TreeNode *c : sub->children)
                    if (c->tid == QLatin1String("-4"))
                        items.push_back(c);
                std::vector<bool> itemSeen(items.size(), false);
                int itemPosition = 0;
                for (const QString &i : m_counts.subItems()) {
                    if (!StatisticsCounts::beginsWith(i, s))
                        continue;
                    const TreeNode *item = match(items, itemSeen, CodeTable::SubItem, i, itemPosition++);
                    if (!item) {
                        missing(QStringLiteral("分项“%1”（%2）").arg(name(CodeTable::SubItem, i), i));
                        continue;
                    }
                    // A sub-item's rows carry just the document names. The last argument of
                    // compare() tells it so, and also turns on the check of the lot count.
                    std::vector<QStringList> itemRows;
                    for (const TreeNode *doc : m_counts.documentsOf(i))
                        itemRows.push_back({doc->name});
                    compare(item, itemRows, i, true);
                }
                extra(items, itemSeen);
            }
            extra(subDivisions, subSeen);
        }
        extra(divisions, seen);
    }

private:
    // Empty without a library, which is why match() and compare() do not rely on names in that
    // case.
    QString name(CodeTable table, const QString &code) const
    {
        return m_library ? m_library->codeName(table, code) : QString();
    }

    // The record of that code: by its name when the library names it, else by position.
    const TreeNode *match(const std::vector<const TreeNode *> &records, std::vector<bool> &seen, CodeTable table,
                          const QString &code, int position) const
    {
        const QString wanted = name(table, code);
        // A record is claimed once. Two codes with the same name therefore take two records of
        // that name in turn, and a third such code finds none.
        for (size_t k = 0; k < records.size(); ++k)
            if (!seen[k] && (m_library ? records[k]->name == wanted : int(k) == position)) {
                seen[k] = true;
                return records[k];
            }
        return nullptr;
    }

    // Reported at the folder, since the record itself does not exist. m_folder is not null here:
    // run() gets this far just when it found divisions, and those are the folder's children.
    void missing(const QString &what)
    {
        LintFinding f;
        f.kind = LintFinding::Kind::StaleStatistics;
        f.id = m_folder->id.toLongLong();
        f.record = m_folder->name;
        f.path = pathOf(m_folder);
        f.what = QStringLiteral("统计之后新增了%1，没有它的验收记录。").arg(what) + RecordLint::StatisticsHint;
        m_out.push_back(f);
    }

    // Names the top record of an unclaimed branch; the records below it are not reported
    // separately.
    void extra(const std::vector<const TreeNode *> &records, const std::vector<bool> &seen)
    {
        for (size_t k = 0; k < records.size(); ++k)
            if (!seen[k])
                stale(records[k], QStringLiteral("统计之后，它所统计的资料已全部删除或改了编码。"));
    }

    void stale(const TreeNode *record, const QString &why)
    {
        LintFinding f;
        f.kind = LintFinding::Kind::StaleStatistics;
        f.id = record->id.toLongLong();
        f.record = record->name;
        f.path = pathOf(record);
        f.what = why + RecordLint::StatisticsHint;
        m_out.push_back(f);
    }

    // rows: what a run would write now (names, and the count for the upper levels).
    void compare(const TreeNode *record, const std::vector<QStringList> &rows, const QString &code, bool documents = false)
    {
        // A statistics record that has no stored document or cannot be read is passed over; the
        // unreadable one already has its own finding from RecordLint::run().
        const auto it = m_records.constFind(record->id.toLongLong());
        if (it == m_records.cend() || !it->facts.readable)
            return;
        const content::Record &stored = *it;
        const std::vector<QStringList> &tally = stored.facts.tally;
        // The forms show as many rows as they hold; more are counted but not shown.
        const bool cut = tally.size() < rows.size() && stored.facts.tallyFull;
        // The first difference found fills why and ends the search, so a record gets at most one
        // finding from compare(). Example: 12 rows counted against 10 stored is a difference if
        // the form has room left. If the form is full, the first 10 rows are compared instead.
        // More rows stored than counted is a difference in both cases.
        QString why;
        if (tally.size() != rows.size() && !cut)
            why = QStringLiteral("统计之后资料有增删：现在应有 %1 行，记录中是 %2 行。").arg(rows.size()).arg(tally.size());
        for (size_t r = 0; why.isEmpty() && r < std::min(tally.size(), rows.size()); ++r) {
            // Names are compared for documents, whose names come from the tree, or when a library
            // gives them. Otherwise the row's name is empty and would differ from any stored name,
            // so the count alone decides.
            bool same = true;
            if (documents || m_library)
                same = tally[r].value(0) == rows[r].value(0).simplified();
            // Document rows have one column and skip this; the upper levels hold the count in the
            // second.
            if (same && rows[r].size() > 1)
                same = tally[r].value(1) == rows[r].value(1);
            if (!same) {
                // Both sides are cut to the columns that were compared, so the message shows name
                // and count for the upper levels and just the name for documents.
                const QString now = rows[r].mid(0, 2).join(QLatin1Char(' ')).simplified();
                const QString then = tally[r].mid(0, rows[r].size() > 1 ? 2 : 1).join(QLatin1Char(' ')).simplified();
                why = QStringLiteral("统计之后资料有变动：第 %1 行现在应为“%2”，记录中是“%3”。").arg(r + 1).arg(now, then);
            }
        }
        // Catches what a full form hides: with 30 documents, a form of 20 rows that all agree and
        // a stored lot count of 28, the rows show no difference but the lot count does.
        if (why.isEmpty() && documents && stored.facts.hasLotCount && stored.facts.lotCount != QString::number(rows.size()))
            why = QStringLiteral("统计之后资料有增删：检验批数现在是 %1，记录中是 %2。").arg(rows.size()).arg(stored.facts.lotCount);
        if (!why.isEmpty()) {
            stale(record, why);
            return;
        }
        // A counted record stored after the statistics were made.
        if (stored.stamp <= 0)
            return;
        // Rows and counts can agree although a counted document was edited later, so the stamps
        // are compared last. This needs a positive stamp on the statistics record. Documents with
        // an equal stamp do not count as changed.
        QStringList changed;
        for (const TreeNode *n : m_documentsFor(code, documents)) {
            const auto d = m_records.constFind(n->id.toLongLong());
            if (d != m_records.cend() && d->stamp > stored.stamp)
                changed << n->name;
        }
        // Names at most five documents; with seven changed, the list shows five and ends in 等.
        if (!changed.isEmpty())
            stale(record, QStringLiteral("统计之后新增或修改了它所统计的资料：%1。").arg(changed.mid(0, 5).join(QStringLiteral("、"))
                                                                             + (changed.size() > 5 ? QStringLiteral(" 等") : QString())));
    }

    // The documents behind one statistics record. A sub-item's code is looked up exactly; for the
    // upper levels the documents of all sub-items whose code begins with the given one are joined.
    std::vector<const TreeNode *> m_documentsFor(const QString &code, bool exact) const
    {
        if (exact)
            return m_counts.documentsOf(code);
        std::vector<const TreeNode *> out;
        for (const QString &i : m_counts.subItems())
            if (StatisticsCounts::beginsWith(i, code))
                for (const TreeNode *n : m_counts.documentsOf(i))
                    out.push_back(n);
        return out;
    }

    // Built from the tree once, in the constructor; a later change of the tree calls for a new
    // StatisticsCheck.
    StatisticsCounts m_counts;
    TemplateLibrary *m_library;
    const QHash<qint64, content::Record> &m_records;
    std::vector<LintFinding> &m_out;
    const TreeNode *m_folder = nullptr;
    const TreeNode *m_root = nullptr;
};

} // namespace

// Whether this project asks for inspection applications. The answer is no when the option has not
// been stored, and reading it does not create the table.
bool RecordLint::usesApplications(Connection &db)
{
    Query q(db);
    // The table is looked up first because SQLite refuses to prepare a SELECT on a table that does
    // not exist.
    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='%1'").arg(OptionsTable));
    if (q.intAt(0) == 0)
        return false;
    q.setSql(QStringLiteral("SELECT Value FROM CFLintOptions WHERE Name=:n"));
    q.setText(QStringLiteral("n"), ApplicationsOption);
    q.open();
    return !q.eof() && q.textAt(0) == QLatin1String("1");
}

// Creates the table on first use. Table and value are written in one transaction, and the primary
// key on Name makes a second call replace the value rather than add a row.
void RecordLint::setUsesApplications(Connection &db, bool on)
{
    WriteTransaction transaction(db);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS CFLintOptions (Name TEXT PRIMARY KEY, Value TEXT)"));
    Query q(db);
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CFLintOptions VALUES(:n,:v)"));
    q.setText(QStringLiteral("n"), ApplicationsOption);
    q.setText(QStringLiteral("v"), on ? QStringLiteral("1") : QStringLiteral("0"));
    q.open();
    transaction.commit();
}

// Gathers the findings without changing the project. library may be null, which weakens the
// statistics check to positions and counts. complete is passed straight to content::forEachRecord
// and not touched here.
std::vector<LintFinding> RecordLint::run(ProjectSession &session, TemplateLibrary *library, const LintOptions &options,
                                         bool *complete)
{
    std::vector<LintFinding> out;
    ProjectFile &project = session.project();
    const NodeTree &tree = session.projectModel().tree();

    // The project information first: it goes into every record.
    for (const InfoField &field : project.shownInfo())
        if (field.refFlag.trimmed() == QLatin1String("-1") && field.value.trimmed().isEmpty()) {
            LintFinding f;
            f.kind = LintFinding::Kind::EmptyInfo;
            f.record = QStringLiteral("工程概况");
            f.what = QStringLiteral("“%1”未填（各资料都要用到它）。").arg(field.name);
            out.push_back(f);
        }

    // Loaded in full before the tree is walked, because a statistics record is compared with the
    // stamps of many other records, wherever they stand in the tree.
    QHash<qint64, content::Record> records;
    content::forEachRecord(
        project.connection(), [&](const content::Record &r) { records.insert(r.id, r); }, complete);

    for (const TreeNode *n : tree.displayOrder()) {
        if (!n->isDocument())
            continue;
        const auto it = records.constFind(n->id.toLongLong());
        if (it == records.cend())
            continue; // a document node without a stored document
        const content::Facts &facts = it->facts;
        // The finding is filled by position (kind, ID, record, path, what), so a change in the
        // order of LintFinding's fields has to be followed here.
        auto add = [&](LintFinding::Kind kind, const QString &what) {
            out.push_back({kind, n->id.toLongLong(), n->name, pathOf(n), what});
        };
        // Nothing can be said about the content, so the other checks of this record are skipped
        // rather than report blanks that may not be there.
        if (!facts.readable) {
            add(LintFinding::Kind::Unreadable, QStringLiteral("文档内容读不出（不是 Word 97 文档，或已加密、损坏），没有检查。"));
            continue;
        }
        // One line per column: the rows left empty in it.
        std::map<QString, std::pair<std::vector<int>, QString>> byColumn;
        // The map sorts by column name; this list keeps the order in which the columns first turn
        // up among the blanks.
        QStringList order;
        for (const content::Facts::Blank &b : facts.blanks) {
            if (!byColumn.count(b.column))
                order << b.column;
            // Holds the row numbers and the first item text that is not empty, which stands as the
            // example in the message.
            auto &entry = byColumn[b.column];
            entry.first.push_back(b.row);
            if (entry.second.isEmpty())
                entry.second = b.item;
        }
        for (const QString &column : std::as_const(order)) {
            const auto &[rows, item] = byColumn[column];
            // One blank without an item gets the short message. Blanks in rows 3 and 4, the first
            // with item X, read "有 2 行未填（第 3、4 行：X 等）"; 等 appears just when there is more than one
            // row.
            if (rows.size() == 1 && item.isEmpty())
                add(LintFinding::Kind::BlankCell, QStringLiteral("“%1”未填。").arg(column));
            else
                add(LintFinding::Kind::BlankCell, QStringLiteral("“%1”有 %2 行未填（第 %3 行%4）。")
                                                      .arg(column)
                                                      .arg(rows.size())
                                                      .arg(rowList(rows), item.isEmpty() ? QString() : QStringLiteral("：") + item
                                                                                                      + (rows.size() > 1 ? QStringLiteral(" 等") : QString())));
        }
        // Looked at only while the AutoDate option is on. A place the document does not have is
        // not a blank date; it must be present and without a digit.
        if (options.autoDate) {
            QStringList blankDates;
            for (const QString &place : AutoDatePlaces)
                if (facts.dates.contains(place) && !hasDigit(facts.dates.value(place)))
                    blankDates << place;
            if (!blankDates.isEmpty())
                add(LintFinding::Kind::BlankDate,
                    QStringLiteral("%1 处日期未填（%2）。").arg(blankDates.size()).arg(blankDates.join(QStringLiteral("、"))));
        }
        // Asked of records with a code that are not statistics records themselves, and just in
        // projects that have the option turned on.
        if (options.applications && !n->code.trimmed().isEmpty() && !isGenerated(n) && !facts.application)
            add(LintFinding::Kind::NoApplication, QStringLiteral("这份检验批资料还没有报验表（生成报验表）。"));
    }

    // Runs last, so the statistics findings follow those of the single records. The temporary
    // object borrows records and out for the length of this call.
    StatisticsCheck(tree, library, records, out).run();
    return out;
}

// The two options come from different places: AutoDate from the application's settings, the
// applications switch from the project file.
LintOptions RecordLint::optionsFor(ProjectSession &session)
{
    LintOptions options;
    options.autoDate = AppSettings::current().AutoDate;
    options.applications = usesApplications(session.project().connection());
    return options;
}

// The entry that needs no preparation by the caller: it finds library and options itself and then
// calls run().
std::vector<LintFinding> RecordLint::check(ProjectSession &session, bool *complete)
{
    // Remembered in the session, not just for this check, and set before the library is opened.
    if (session.templateFileName.isEmpty())
        session.templateFileName = session.project().templateName();
    // Declared outside the try block because library may point into it until run() returns. It
    // stays null when openOwnLibrary() gives nothing, and the session's own library is used then.
    std::unique_ptr<TemplateLibrary> own;
    TemplateLibrary *library = nullptr;
    try {
        own = openOwnLibrary(session);
        library = own ? own.get() : &session.library();
    } catch (const Error &) {
        library = nullptr; // named by position instead
    }
    return run(session, library, optionsFor(session), complete);
}

namespace {
// Quotes a field that contains a comma, a quote or a line feed and doubles the quotes inside it:
// 5" pipe becomes "5"" pipe". Other text goes out unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

// One line per finding, numbered from 1, in the order of the list. The fields must stay in the
// order of the header line, and a finding with ID 0, such as an empty information field, leaves
// the ID column blank.
QByteArray RecordLint::csv(const std::vector<LintFinding> &findings)
{
    QString out = QStringLiteral("序号,类别,ID,资料,位置,缺少什么\r\n");
    int n = 0;
    for (const LintFinding &f : findings)
        out += QStringList {QString::number(++n), csvField(LintFinding::kindText(f.kind)),
                            f.id ? QString::number(f.id) : QString(), csvField(f.record), csvField(f.path), csvField(f.what)}
                   .join(QLatin1Char(','))
               + QStringLiteral("\r\n");
    // The byte order mark lets spreadsheet programs recognise the text as UTF-8; without it the
    // Chinese may be read in the local code page.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// Builds the report as an HTML table, lets QTextDocument lay it out and prints it through
// QPdfWriter into memory.
QByteArray RecordLint::pdf(const std::vector<LintFinding> &findings, const QString &projectName)
{
    // Names are escaped because they go into HTML, where a "<" or "&" would otherwise be taken as
    // markup.
    QString html = QStringLiteral("<h2 align=\"center\">%1 — 资料检查</h2><p>共 %2 项。检查于 %3。</p>"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                                  "<tr><th>序号</th><th>类别</th><th>资料</th><th>位置</th><th>缺少什么</th></tr>")
                       .arg(projectName.toHtmlEscaped())
                       .arg(findings.size())
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm")));
    int n = 0;
    // The four texts go into one arg() call, which fills them in together, so a "%3" inside a
    // record's name stays as it is.
    for (const LintFinding &f : findings)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(++n)
                    .arg(LintFinding::kindText(f.kind).toHtmlEscaped(), f.record.toHtmlEscaped(), f.path.toHtmlEscaped(),
                         f.what.toHtmlEscaped());
    html += QStringLiteral("</table>");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before bytes is returned. Page size, orientation and
        // margins are set before printing starts, so they hold from the first page.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        writer.setTitle(projectName + QStringLiteral(" 资料检查"));
        QTextDocument doc;
        // Has to come before setHtml(): a default style sheet does not affect content that is
        // already in the document.
        doc.setDefaultStyleSheet(QStringLiteral("th { background: #e8e8e8; } td, th { font-size: 9pt; }"));
        doc.setHtml(html);
        doc.print(&writer);
    }
    return bytes;
}

} // namespace cf

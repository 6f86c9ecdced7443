#include "data/ContentIndex.h"

#include "data/Database.h"
#include "data/WordText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <map>

namespace cf::content {

namespace {

// Larger records (imported files with pictures) are not read whole into
// memory for their text: they stay out of the index, unreadable to the checks.
constexpr qint64 MaxReadBytes = 64 * 1024 * 1024;

const QStringList MarkedHeadings {QStringLiteral("检查记录"), QStringLiteral("检查结果"), QStringLiteral("验收结论")};
const QString ResultCellMark = QStringLiteral("ResultCell");
const QString LotCountMark = QStringLiteral("检验批数");
const QString TallyMark = QStringLiteral("TJTable");
// Bookmarks the inspection application form brings into the record it goes into.
const QStringList ApplicationMarks {QStringLiteral("CF验收部位"), QStringLiteral("CF分项名称")};

QString squeezed(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

bool blank(const QString &text) { return squeezed(text).isEmpty(); }

// The x-range of a cell: by its edges, or by its place when the row has none.
std::pair<int, int> span(const WordContent::Row &row, int cell)
{
    if (row.edges.size() == size_t(row.cells.size()) + 1)
        return {row.edges[size_t(cell)], row.edges[size_t(cell) + 1]};
    return {-1 - cell, -1 - cell}; // no edges: matched by index from the right below
}

// The cell of row under the heading cell [from, to) of heading row; -1 when none.
int cellUnder(const WordContent::Row &heading, int headingCell, const WordContent::Row &row)
{
    const auto [from, to] = span(heading, headingCell);
    if (from >= 0 && row.edges.size() == size_t(row.cells.size()) + 1) {
        for (int c = 0; c < row.cells.size(); ++c) {
            const int middle = (row.edges[size_t(c)] + row.edges[size_t(c) + 1]) / 2;
            if (middle >= from && middle < to)
                return c;
        }
        return -1;
    }
    // Without edges the columns are counted from the right, where the forms end alike.
    const int fromRight = int(heading.cells.size()) - headingCell;
    const int c = int(row.cells.size()) - fromRight;
    return c >= 0 ? c : -1;
}

// What a row is about: its first text of three characters or more (a row
// number or a group label such as "主控\n项目" is not), else its first of two.
QString firstText(const QStringList &cells, const QSet<int> &skip)
{
    for (const int least : {3, 2})
        for (int c = 0; c < cells.size(); ++c) {
            if (skip.contains(c))
                continue;
            for (const QString &line : cells[c].split(QLatin1Char('\n'))) {
                const QString t = line.trimmed();
                if (t.size() >= least && !(t.size() <= 3 && t.toInt() > 0))
                    return t.left(24);
            }
        }
    return {};
}

QString bodyOf(const WordContent &c) { return c.lines.join(QLatin1Char('\n')); }

WordContent readBytes(const QByteArray &bytes) { return readWordDocument(bytes); }

// Beside the facts: the hash of the bytes they were read from. A record
// rewritten to the same size behind the writers' backs (a .doc grows by whole
// sectors) is then still told apart by those who must never read old facts.
const QString SourceKey = QStringLiteral("source");

// The record's text and its terms, now current.
void writeEntry(Connection &db, qint64 id, qint64 length, qint64 stamp, const WordContent &c, const QByteArray &hash)
{
    const QString body = bodyOf(c);
    QJsonObject facts = factsOf(c).toJson();
    if (!hash.isEmpty())
        facts[SourceKey] = QString::fromLatin1(hash.toHex());
    Query q(db);
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CFRecordText (ID, Body, Facts) VALUES(:i,:b,:f)"));
    q.setInt(QStringLiteral("i"), id);
    q.setText(QStringLiteral("b"), body);
    q.setText(QStringLiteral("f"), QString::fromUtf8(QJsonDocument(facts).toJson(QJsonDocument::Compact)));
    q.open();
    q.setSql(QStringLiteral("DELETE FROM CFTextIndex WHERE docid=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    q.setSql(QStringLiteral("INSERT INTO CFTextIndex (docid, grams) VALUES(:i,:g)"));
    q.setInt(QStringLiteral("i"), id);
    q.setText(QStringLiteral("g"), grams(body));
    q.open();
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CFRecordState (ID, Length, Stamp, Indexed) VALUES(:i,:l,:s,1)"));
    q.setInt(QStringLiteral("i"), id);
    q.setInt(QStringLiteral("l"), length);
    q.setInt(QStringLiteral("s"), stamp);
    q.open();
}

// What a store records: the record's size and the order of the store; its
// text waits for the next writing use (update), which reads it from the row.
void noteStore(Connection &db, qint64 id, qint64 length)
{
    ensureTables(db);
    Query q(db);
    q.setSql(QStringLiteral("INSERT OR REPLACE INTO CFRecordState (ID, Length, Stamp, Indexed)"
                            " VALUES(:i, :l, (SELECT coalesce(max(Stamp), 0) + 1 FROM CFRecordState), 0)"));
    q.setInt(QStringLiteral("i"), id);
    q.setInt(QStringLiteral("l"), length);
    q.open();
}

// The document's bytes, or nothing when it is too large to read for its text.
std::optional<QByteArray> documentBytes(Connection &db, qint64 id)
{
    Query q(db);
    q.setSql(QStringLiteral("SELECT length(GridFile), GridFile FROM ZLTable WHERE ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    if (q.eof() || q.intAt(0) > MaxReadBytes)
        return std::nullopt;
    return q.fieldBlob(QStringLiteral("GridFile"));
}

struct State
{
    qint64 length = -1, stamp = 0;
    bool indexed = false;
};

// Documents with their stored length, and what the index holds for them.
struct Coverage
{
    std::vector<std::pair<qint64, qint64>> documents; // ID, length of GridFile
    QHash<qint64, State> states;
    bool tables = false;
    bool whole = false; // made whole, and kept so by the writers

    bool current(qint64 id, qint64 length) const
    {
        const auto it = states.constFind(id);
        return it != states.cend() && it->indexed && it->length == length;
    }
    qint64 stamp(qint64 id, qint64 length) const
    {
        const auto it = states.constFind(id);
        return it != states.cend() && it->length == length ? it->stamp : 0;
    }
};

// What the stored facts hold; texts read by a reader that knew less are read
// again. 2: with the hash of the bytes they were read from.
const QString FactsFormat = QStringLiteral("2");

QString stateValue(Connection &db, const QString &name)
{
    Query q(db);
    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='CFContentState'"));
    if (q.intAt(0) == 0)
        return {};
    q.setSql(QStringLiteral("SELECT Value FROM CFContentState WHERE Name=:n"));
    q.setText(QStringLiteral("n"), name);
    q.open();
    return q.eof() ? QString() : q.textAt(0);
}

// Set when every document was indexed (update); the writers' hooks keep it so.
bool markedComplete(Connection &db)
{
    return stateValue(db, QStringLiteral("Complete")) == QLatin1String("1")
           && stateValue(db, QStringLiteral("Format")) == FactsFormat;
}

// What the index covers. Once it was made whole, every writer notes its
// stores and deletes there, so its own small table says it (trusted); else,
// and for the writing use that brings it up to date, the records' rows are
// read too (a page each).
Coverage coverage(Connection &db, bool trusted)
{
    Coverage c;
    c.tables = hasTables(db);
    Query q(db);
    if (c.tables) {
        q.exec(QStringLiteral("SELECT ID, Length, Stamp, Indexed FROM CFRecordState ORDER BY ID"));
        for (; !q.eof(); q.next())
            c.states.insert(q.intAt(0), {q.intAt(1), q.intAt(2), q.intAt(3) != 0});
    }
    if (trusted && c.tables && markedComplete(db)) {
        c.whole = true;
        for (auto it = c.states.cbegin(); it != c.states.cend(); ++it)
            c.documents.emplace_back(it.key(), it->length);
        std::sort(c.documents.begin(), c.documents.end());
        return c;
    }
    // length() of a blob reads no more than the record's header.
    // (A test of GridFile itself would load it: its length says NULL as well.)
    q.exec(QStringLiteral("SELECT ID, coalesce(length(GridFile), -1) FROM ZLTable ORDER BY ID"));
    for (; !q.eof(); q.next())
        if (q.intAt(1) >= 0)
            c.documents.emplace_back(q.intAt(0), q.intAt(1));
    return c;
}

QString cutAround(const QString &line, int column, int length)
{
    constexpr int Before = 20, After = 40;
    if (line.size() <= Before + After + length)
        return line;
    const int from = std::max(0, column - Before);
    const int to = std::min<int>(int(line.size()), column + length + After);
    return (from > 0 ? QStringLiteral("…") : QString()) + line.mid(from, to - from)
           + (to < line.size() ? QStringLiteral("…") : QString());
}

// Each paragraph of body (paragraphs joined by '\n') holding text, once,
// with the number of times the text comes before it.
void hitsIn(qint64 id, const QString &body, const QString &text, std::vector<Hit> &hits)
{
    qsizetype from = 0, lineStart = 0;
    int lineNo = 0, occurrence = 0, lastLine = -1;
    for (;;) {
        const qsizetype at = body.indexOf(text, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        for (qsizetype nl = body.indexOf(QLatin1Char('\n'), lineStart); nl >= 0 && nl < at;
             nl = body.indexOf(QLatin1Char('\n'), lineStart)) {
            lineStart = nl + 1;
            ++lineNo;
        }
        qsizetype lineEnd = body.indexOf(QLatin1Char('\n'), at);
        if (lineEnd < 0)
            lineEnd = body.size();
        if (at + text.size() <= lineEnd) { // a hit across two paragraphs is none
            if (lineNo != lastLine) {
                const QString line = body.mid(lineStart, lineEnd - lineStart);
                hits.push_back({id, cutAround(line, int(at - lineStart), int(text.size())), lineNo, int(at - lineStart), occurrence});
                lastLine = lineNo;
            }
            ++occurrence;
        }
        from = at + std::max<qsizetype>(1, text.size()); // as the word processor's find goes on
    }
}

// The FTS query for text: the pairs of each of its runs as one phrase each.
// Empty when no run has two characters (the stored texts are read instead).
QString matchExpression(const QString &text)
{
    QStringList phrases;
    for (const QString &run : normalized(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (run.size() >= 2)
            phrases << QLatin1Char('"') + grams(run) + QLatin1Char('"');
    return phrases.join(QLatin1Char(' '));
}

} // namespace

// ---------------------------------------------------------------- facts

QJsonObject Facts::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("readable")] = readable;
    QJsonArray b;
    for (const Blank &x : blanks)
        b.append(QJsonObject {{QStringLiteral("column"), x.column}, {QStringLiteral("row"), x.row}, {QStringLiteral("item"), x.item}});
    o[QStringLiteral("blanks")] = b;
    QJsonObject d;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        d[it.key()] = it.value();
    o[QStringLiteral("dates")] = d;
    o[QStringLiteral("application")] = application;
    if (!signPlaces.isEmpty())
        o[QStringLiteral("signPlaces")] = QJsonArray::fromStringList(signPlaces);
    if (hasLotCount)
        o[QStringLiteral("lotCount")] = lotCount;
    QJsonArray t;
    for (const QStringList &row : tally)
        t.append(QJsonArray::fromStringList(row));
    o[QStringLiteral("tally")] = t;
    o[QStringLiteral("tallyFull")] = tallyFull;
    return o;
}

Facts Facts::fromJson(const QJsonObject &o)
{
    Facts f;
    f.readable = o.value(QStringLiteral("readable")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("blanks")).toArray()) {
        const QJsonObject x = v.toObject();
        f.blanks.push_back({x.value(QStringLiteral("column")).toString(), x.value(QStringLiteral("row")).toInt(),
                            x.value(QStringLiteral("item")).toString()});
    }
    const QJsonObject d = o.value(QStringLiteral("dates")).toObject();
    for (auto it = d.begin(); it != d.end(); ++it)
        f.dates.insert(it.key(), it.value().toString());
    f.application = o.value(QStringLiteral("application")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("signPlaces")).toArray())
        f.signPlaces << v.toString();
    f.hasLotCount = o.contains(QStringLiteral("lotCount"));
    f.lotCount = o.value(QStringLiteral("lotCount")).toString();
    f.tallyFull = o.value(QStringLiteral("tallyFull")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("tally")).toArray()) {
        QStringList row;
        for (const QJsonValue &c : v.toArray())
            row << c.toString();
        f.tally.push_back(row);
    }
    return f;
}

Facts factsOf(const WordContent &content)
{
    Facts f;
    f.readable = content.readable;
    if (!content.readable)
        return f;
    for (const WordContent::Table &table : content.tables) {
        int headingRow = -1;
        QList<int> marked;
        QStringList labels;
        for (int r = 0; r < int(table.rows.size()); ++r) {
            const WordContent::Row &row = table.rows[size_t(r)];
            if (headingRow < 0) {
                for (int c = 1; c < row.cells.size(); ++c) {
                    const QString heading = squeezed(row.cells[c]);
                    for (const QString &m : MarkedHeadings)
                        if (heading.endsWith(m)) {
                            marked << c;
                            labels << heading;
                            break;
                        }
                }
                if (!marked.isEmpty())
                    headingRow = r;
                continue;
            }
            QSet<int> under;
            for (int k = 0; k < marked.size(); ++k)
                under.insert(cellUnder(table.rows[size_t(headingRow)], marked[k], row));
            bool content = false;
            for (int c = 0; c < row.cells.size() && !content; ++c)
                content = !under.contains(c) && !blank(row.cells[c]);
            if (!content)
                continue;
            for (int k = 0; k < marked.size(); ++k) {
                const int c = cellUnder(table.rows[size_t(headingRow)], marked[k], row);
                if (c >= 0 && c < row.cells.size() && blank(row.cells[c]))
                    f.blanks.push_back({labels[k], r + 1, firstText(row.cells, under)});
            }
        }
    }
    auto cellOf = [&](const WordContent::Bookmark &b) -> const QString * {
        if (b.table < 0 || b.table >= int(content.tables.size()))
            return nullptr;
        const WordContent::Table &t = content.tables[size_t(b.table)];
        if (b.row < 0 || b.row >= int(t.rows.size()) || b.cell < 0 || b.cell >= t.rows[size_t(b.row)].cells.size())
            return nullptr;
        return &t.rows[size_t(b.row)].cells[b.cell];
    };
    for (const WordContent::Bookmark &b : content.bookmarks) {
        if (b.name == ResultCellMark) {
            const QString *cell = cellOf(b);
            const QString first = cell ? cell->section(QLatin1Char('\n'), 0, 0) : QString();
            if (blank(b.text) && blank(first)) {
                const WordContent::Row &row = content.tables[size_t(std::max(0, b.table))].rows[size_t(std::max(0, b.row))];
                QString label = cell && b.cell > 0 ? squeezed(row.cells[0]) : QString();
                if (label.isEmpty())
                    label = QStringLiteral("评定结果");
                f.blanks.push_back({label, cell ? b.row + 1 : 0, QString()});
            }
        } else if (b.name.startsWith(QStringLiteral("日期"))) {
            f.dates.insert(b.name, b.text);
        } else if (b.name.startsWith(QStringLiteral("Sign_")) && b.name.size() > 5) {
            if (!f.signPlaces.contains(b.name.mid(5)))
                f.signPlaces << b.name.mid(5);
        } else if (b.name == LotCountMark) {
            f.hasLotCount = true;
            f.lotCount = b.text.trimmed();
        } else if (b.name == TallyMark && b.table >= 0 && b.table < int(content.tables.size())) {
            const WordContent::Table &t = content.tables[size_t(b.table)];
            f.tallyFull = true;
            for (size_t r = size_t(std::max(0, b.row)); r < t.rows.size(); ++r) {
                QStringList cells;
                for (const QString &c : t.rows[r].cells)
                    cells << c.simplified();
                if (cells.isEmpty() || cells[0].isEmpty()) {
                    f.tallyFull = false;
                    break;
                }
                f.tally.push_back(cells);
            }
        }
        for (const QString &m : ApplicationMarks)
            if (b.name.startsWith(m))
                f.application = true;
    }
    return f;
}

// ---------------------------------------------------------------- terms

QString normalized(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool space = true;
    for (const QChar c : text.toCaseFolded()) {
        if (c.isLetterOrNumber()) {
            out += c;
            space = false;
        } else if (!space) {
            out += QLatin1Char(' ');
            space = true;
        }
    }
    return out;
}

QString grams(const QString &text)
{
    QString out;
    const QString n = normalized(text);
    out.reserve(n.size() * 3);
    for (const QString &run : n.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (run.size() == 1) {
            out += run;
            out += QLatin1Char(' ');
            continue;
        }
        for (qsizetype i = 0; i + 1 < run.size(); ++i) {
            out += run[i];
            out += run[i + 1];
            out += QLatin1Char(' ');
        }
    }
    out.chop(1);
    return out;
}

// ---------------------------------------------------------------- tables

bool hasTables(Connection &db)
{
    Query q(db);
    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('CFRecordState','CFRecordText','CFTextIndex')"));
    return q.intAt(0) == 3;
}

void ensureTables(Connection &db)
{
    if (hasTables(db))
        return;
    // Tables made now cover nothing yet, whatever an earlier index said.
    db.execute(QStringLiteral(
        "DROP TABLE IF EXISTS CFContentState;"
        "CREATE TABLE IF NOT EXISTS CFRecordState (ID INTEGER PRIMARY KEY, Length INTEGER, Stamp INTEGER, Indexed INTEGER);"
        "CREATE TABLE IF NOT EXISTS CFRecordText (ID INTEGER PRIMARY KEY, Body TEXT, Facts TEXT);"
        "CREATE VIRTUAL TABLE IF NOT EXISTS CFTextIndex USING fts4(grams);"
        "CREATE TABLE IF NOT EXISTS CFContentState (Name TEXT PRIMARY KEY, Value TEXT);"));
}

void recordFileStored(Connection &db, qint64 id, const QString &path)
{
    noteStore(db, id, QFileInfo(path).size());
}

void recordsDeleted(Connection &db, const QList<qint64> &ids)
{
    if (ids.isEmpty() || !hasTables(db))
        return;
    Query a(db), b(db), c(db);
    a.setSql(QStringLiteral("DELETE FROM CFRecordState WHERE ID=:i"));
    b.setSql(QStringLiteral("DELETE FROM CFRecordText WHERE ID=:i"));
    c.setSql(QStringLiteral("DELETE FROM CFTextIndex WHERE docid=:i"));
    for (const qint64 id : ids)
        for (Query *q : {&a, &b, &c}) {
            q->setInt(QStringLiteral("i"), id);
            q->open();
        }
}

bool isWhole(Connection &db)
{
    return hasTables(db) && markedComplete(db);
}

QList<qint64> staleRecords(Connection &db)
{
    const Coverage c = coverage(db, false);
    QList<qint64> out;
    for (const auto &[id, length] : c.documents)
        if (!c.current(id, length))
            out << id;
    return out;
}

qsizetype update(Connection &db, const std::function<void(qsizetype, qsizetype)> &progress)
{
    WriteTransaction transaction(db);
    ensureTables(db);
    if (stateValue(db, QStringLiteral("Format")) != FactsFormat)
        db.execute(QStringLiteral("UPDATE CFRecordState SET Indexed=0"));
    const Coverage c = coverage(db, false);
    // Rows whose document went by a way the index did not see.
    QSet<qint64> documents;
    for (const auto &[id, length] : c.documents)
        documents.insert(id);
    QList<qint64> gone;
    for (auto it = c.states.cbegin(); it != c.states.cend(); ++it)
        if (!documents.contains(it.key()))
            gone << it.key();
    recordsDeleted(db, gone);
    std::vector<std::pair<qint64, qint64>> stale;
    for (const auto &document : c.documents)
        if (!c.current(document.first, document.second))
            stale.push_back(document);
    qsizetype done = 0;
    for (const auto &[id, length] : stale) {
        const std::optional<QByteArray> bytes = documentBytes(db, id);
        // A store the hooks noted keeps its place in the order of stores;
        // what the index finds changed behind its back has none.
        writeEntry(db, id, length, c.stamp(id, length), bytes ? readBytes(*bytes) : WordContent(),
                   bytes ? Query::blobHash(*bytes) : QByteArray());
        if (progress)
            progress(++done, qsizetype(stale.size()));
    }
    db.execute(QStringLiteral("INSERT OR REPLACE INTO CFContentState VALUES('Complete', '1');"
                              "INSERT OR REPLACE INTO CFContentState VALUES('Format', '%1');").arg(FactsFormat));
    transaction.commit();
    return qsizetype(stale.size());
}

qsizetype rebuild(Connection &db, const std::function<void(qsizetype, qsizetype)> &progress)
{
    WriteTransaction transaction(db);
    ensureTables(db);
    // The order of the stores is kept: only the texts are read again.
    db.execute(QStringLiteral("DROP TABLE IF EXISTS CFTextIndex; DROP TABLE IF EXISTS CFRecordText;"
                              " UPDATE CFRecordState SET Indexed=0;"));
    ensureTables(db);
    const qsizetype n = update(db, progress);
    transaction.commit();
    return n;
}

// ---------------------------------------------------------------- reading

std::vector<Hit> search(Connection &db, const QString &text, bool *complete)
{
    std::vector<Hit> hits;
    const Coverage c = coverage(db, true);
    if (complete)
        *complete = c.whole;
    if (text.trimmed().isEmpty())
        return hits;
    QSet<qint64> candidates;
    bool all = false;
    if (c.tables) {
        const QString match = matchExpression(text);
        if (match.isEmpty()) {
            all = true;
        } else {
            Query q(db);
            q.setSql(QStringLiteral("SELECT docid FROM CFTextIndex WHERE grams MATCH :m"));
            q.setText(QStringLiteral("m"), match);
            q.open();
            for (; !q.eof(); q.next())
                candidates.insert(q.intAt(0));
        }
    }
    // Many candidates are read in one pass over the texts, few by their IDs.
    QHash<qint64, QString> bodies;
    const bool onePass = all || candidates.size() * 4 > qsizetype(c.documents.size());
    if (onePass && c.tables) {
        Query q(db);
        q.exec(QStringLiteral("SELECT ID, Body FROM CFRecordText"));
        for (; !q.eof(); q.next())
            if (all || candidates.contains(q.intAt(0)))
                bodies.insert(q.intAt(0), q.textAt(1));
    }
    Query body(db);
    body.setSql(QStringLiteral("SELECT Body FROM CFRecordText WHERE ID=:i"));
    for (const auto &[id, length] : c.documents) {
        if (c.current(id, length)) {
            if (!all && !candidates.contains(id))
                continue;
            if (onePass) {
                hitsIn(id, bodies.value(id), text, hits);
                continue;
            }
            body.setInt(QStringLiteral("i"), id);
            body.open();
            hitsIn(id, body.textAt(0), text, hits);
            continue;
        }
        // Stored since the last writing use, or not indexed at all.
        const std::optional<QByteArray> bytes = documentBytes(db, id);
        if (bytes)
            hitsIn(id, bodyOf(readBytes(*bytes)), text, hits);
    }
    return hits;
}

std::vector<Hit> scan(Connection &db, const QString &text)
{
    std::vector<Hit> hits;
    if (text.trimmed().isEmpty())
        return hits;
    for (const auto &[id, length] : coverage(db, false).documents) {
        const std::optional<QByteArray> bytes = documentBytes(db, id);
        if (bytes)
            hitsIn(id, bodyOf(readBytes(*bytes)), text, hits);
    }
    return hits;
}

void forEachRecord(Connection &db, const std::function<void(const Record &)> &visit, bool *complete)
{
    const Coverage c = coverage(db, true);
    if (complete)
        *complete = c.whole;
    Query q(db);
    q.setSql(QStringLiteral("SELECT Body, Facts FROM CFRecordText WHERE ID=:i"));
    for (const auto &[id, length] : c.documents) {
        Record r;
        r.id = id;
        r.stamp = c.stamp(id, length);
        if (c.current(id, length)) {
            q.setInt(QStringLiteral("i"), id);
            q.open();
            r.lines = q.textAt(0).split(QLatin1Char('\n'));
            r.facts = Facts::fromJson(QJsonDocument::fromJson(q.textAt(1).toUtf8()).object());
        } else {
            const std::optional<QByteArray> bytes = documentBytes(db, id);
            const WordContent w = bytes ? readBytes(*bytes) : WordContent();
            r.lines = w.lines;
            r.facts = factsOf(w);
        }
        visit(r);
    }
}

QHash<qint64, Facts> currentFacts(Connection &db, const QList<qint64> &ids)
{
    QHash<qint64, Facts> out;
    if (ids.isEmpty() || !hasTables(db) || stateValue(db, QStringLiteral("Format")) != FactsFormat)
        return out;
    // The rows' lengths now, not the writers' notes: a record changed by a
    // program that does not keep the index is read again.
    const Coverage c = coverage(db, false);
    QHash<qint64, qint64> lengths;
    for (const auto &[id, length] : c.documents)
        lengths.insert(id, length);
    // The length alone misses a rewrite of the same size: the bytes' hash
    // against the one the facts were read from (an entry without one is old).
    Query q(db);
    q.setSql(QStringLiteral("SELECT t.Facts, z.GridFile FROM CFRecordText t JOIN ZLTable z ON z.ID=t.ID WHERE t.ID=:i"));
    for (const qint64 id : ids) {
        const auto length = lengths.constFind(id);
        if (length == lengths.cend() || !c.current(id, *length))
            continue;
        q.setInt(QStringLiteral("i"), id);
        q.open();
        if (q.eof())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(q.textAt(0).toUtf8()).object();
        const QString source = o.value(SourceKey).toString();
        if (source.isEmpty() || source != QString::fromLatin1(q.fieldBlobHash(QStringLiteral("GridFile")).toHex()))
            continue;
        Facts f = Facts::fromJson(o);
        if (f.readable)
            out.insert(id, std::move(f));
    }
    return out;
}

} // namespace cf::content

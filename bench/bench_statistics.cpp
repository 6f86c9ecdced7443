// 一次性统计 on a project of 20,000 nodes with 600 document groups over all ten
// divisions of the sample library, in the hidden office. Against it, in the
// same run and interleaved: the floor, the office alone making the same
// records with the least work — each fixed form loaded, its fields set at
// their bookmarks, its statistics table written in one call over the cell
// range, stored — by direct calls, from rows counted here off the tree. The
// text of every record of ours and of the floor is compared. Prints
// milliseconds per record, the ratio, and the share of the run the counting
// takes; medians and spread at the end.
// Usage: bench_statistics [ROUNDS] [NODES] [GROUPS] (default 5 20000 600).
#include "BenchCommon.h"
#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "records/Progress.h"
#include "records/StatisticsRun.h"
#include "document/UnoSupport.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace cf;

namespace {

int Nodes = 20000;
int Groups = 600;

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using uno::ou;
using uno::qs;
using rtl::OUString;

// The seed with the sample library, a root, 600 groups of sub-item codes spread
// over the code table, and documents of the group's code under each.
QString makeProject(const QString &folder, const std::vector<std::pair<QString, QString>> &codes)
{
    const QString path = QDir(folder).filePath(QStringLiteral("p.GZL"));
    const QString blob = bench::writeFiller(folder, 4096);
    ProjectFile pf;
    bench::seedProject(pf, path);
    qint64 id = 1;
    const int perGroup = (Nodes - 1 - Groups) / Groups;
    for (int g = 0; g < Groups; ++g) {
        const QString code = codes[size_t(g) * codes.size() / Groups].first;
        NodeRow group;
        group.pid = QStringLiteral("1");
        group.sid = QStringLiteral("1");
        group.mbid = QStringLiteral("0");
        group.name = QStringLiteral("表格组%1").arg(g);
        group.code = code;
        const qint64 groupId = ++id;
        pf.insertNode(groupId, id - 1, group);
        const int count = g + 1 == Groups ? int(Nodes - id) : perGroup;
        for (int d = 0; d < count; ++d) {
            NodeRow doc = group;
            doc.pid = QString::number(groupId);
            doc.sid = QStringLiteral("2");
            doc.name = QStringLiteral("%1层").arg(d + 1);
            pf.insertDocument(++id, id - 1, doc, blob);
        }
    }
    for (const InfoField &f : pf.shownInfo())
        pf.setInfo(f.id, QStringLiteral("%1（样板）").arg(f.name), f.refFlag);
    pf.connection().commit();
    return path;
}

// What one record holds, worked out here from the tree alone.
struct FloorRecord
{
    QString form, titleMark, title;
    QString lotCount; // sub-items only
    std::vector<std::vector<QString>> rows;
};

QString key(const QString &code) { return code.trimmed().toUpper(); }

// The records in the order the run makes them; names are those of our records
// (the library's), paired by position.
std::vector<FloorRecord> floorRecords(const NodeTree &tree, const std::vector<const TreeNode *> &ours)
{
    std::map<QString, std::vector<QString>> documents; // code -> names in node order
    std::vector<QString> subItems;
    for (const TreeNode *n : tree.nodeOrder()) {
        if (n->tid == QLatin1String("-1"))
            break; // the statistics folder ends the tree
        if (n->sid == QLatin1String("1") && !key(n->code).isEmpty())
            subItems.push_back(key(n->code));
        else if (n->sid == QLatin1String("2") && !key(n->code).isEmpty())
            documents[key(n->code)].push_back(n->name);
    }
    std::sort(subItems.begin(), subItems.end());
    subItems.erase(std::unique(subItems.begin(), subItems.end()), subItems.end());
    std::vector<QString> divisions, subDivisions;
    for (const QString &i : subItems) {
        if (divisions.empty() || divisions.back() != i.left(2))
            divisions.push_back(i.left(2));
        if (subDivisions.empty() || subDivisions.back() != i.left(4))
            subDivisions.push_back(i.left(4));
    }
    std::map<QString, QString> names; // code -> record name
    std::vector<std::pair<int, QString>> order;
    for (const QString &d : divisions) {
        order.push_back({0, d});
        for (const QString &s : subDivisions)
            if (s.startsWith(d)) {
                order.push_back({1, s});
                for (const QString &i : subItems)
                    if (i.startsWith(s))
                        order.push_back({2, i});
            }
    }
    if (order.size() != ours.size()) {
        std::fprintf(stderr, "records: %zu here, %zu made\n", order.size(), ours.size());
        std::exit(1);
    }
    for (size_t k = 0; k < order.size(); ++k)
        names[order[k].second] = ours[k]->name;
    const QString pass = QStringLiteral("合格");
    std::vector<FloorRecord> records;
    for (const auto &[level, code] : order) {
        FloorRecord r;
        r.title = names[code];
        if (level == 0) {
            r.form = StatisticsRun::formPath(StatisticsRun::Kind::Division);
            r.titleMark = QStringLiteral("FBZFBTitle");
            for (const QString &s : subDivisions)
                if (s.startsWith(code))
                    r.rows.push_back({names[s],
                                      QString::number(std::count_if(subItems.begin(), subItems.end(),
                                                                    [&](const QString &i) { return i.startsWith(s); })),
                                      pass});
        } else if (level == 1) {
            r.form = StatisticsRun::formPath(StatisticsRun::Kind::SubDivision);
            r.titleMark = QStringLiteral("FBZFBTitle");
            for (const QString &i : subItems)
                if (i.startsWith(code)) {
                    qint64 count = 0;
                    for (auto it = documents.lower_bound(i); it != documents.end() && it->first.startsWith(i); ++it)
                        count += qint64(it->second.size());
                    r.rows.push_back({names[i], QString::number(count), pass});
                }
        } else {
            r.form = StatisticsRun::formPath(StatisticsRun::Kind::SubItem);
            r.titleMark = QStringLiteral("SubEntry");
            for (const QString &name : documents[code])
                r.rows.push_back({name, pass});
            r.lotCount = QString::number(r.rows.size());
        }
        records.push_back(std::move(r));
    }
    return records;
}

// The fields the project gives every record: the first value of each name,
// left out when empty (the lot name belongs to the record).
std::vector<std::pair<OUString, OUString>> infoFields(const QStringList &entries)
{
    std::vector<std::pair<OUString, OUString>> fields;
    QSet<QString> seen;
    for (const QString &e : entries) {
        const int eq = e.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? e : e.left(eq), value = eq < 0 ? QString() : e.mid(eq + 1);
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (!value.isEmpty() && name.compare(QStringLiteral("CheckPosition"), Qt::CaseInsensitive) != 0)
            fields.push_back({ou(name), ou(value)});
    }
    return fields;
}

Reference<css::lang::XComponent> loadHidden(OfficeProcess &office, const QString &path)
{
    return office.desktop()->loadComponentFromURL(uno::fileUrl(path), OUString("_blank"), 0,
                                                  uno::props({uno::prop("Hidden", Any(true))}));
}

void closeDocument(const Reference<css::lang::XComponent> &doc)
{
    Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
}

// One record by the office alone into file.
void floorRecord(OfficeProcess &office, const FloorRecord &r, const std::vector<std::pair<OUString, OUString>> &info,
                 const QString &file)
{
    QFile::remove(file);
    QFile::copy(r.form, file);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const Reference<css::lang::XComponent> doc = loadHidden(office, file);
    const Reference<css::container::XNameAccess> marks
        = Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks();
    const Sequence<OUString> present = marks->getElementNames();
    auto has = [&](const OUString &n) { return std::find(present.begin(), present.end(), n) != present.end(); };
    auto set = [&](const OUString &n, const OUString &v) {
        if (!has(n))
            return;
        // Over what the field holds; a collapsed one takes the text at its place.
        const Reference<css::text::XTextRange> anchor
            = Reference<css::text::XTextContent>(marks->getByName(n), UNO_QUERY_THROW)->getAnchor();
        anchor->getText()->insertString(anchor, v, true);
    };
    for (const auto &[name, value] : info)
        set(name, value);
    set(ou(r.titleMark), ou(r.title));
    if (!r.lotCount.isEmpty())
        set(ou(QStringLiteral("检验批数")), ou(r.lotCount));
    const Reference<css::beans::XPropertySet> at(
        Reference<css::text::XTextContent>(marks->getByName(OUString("TJTable")), UNO_QUERY_THROW)->getAnchor(),
        UNO_QUERY_THROW);
    const Reference<css::text::XTextTable> table(at->getPropertyValue(OUString("TextTable")), UNO_QUERY_THROW);
    const Reference<css::beans::XPropertySet> cell(at->getPropertyValue(OUString("Cell")), UNO_QUERY_THROW);
    const QString start = qs(cell->getPropertyValue(OUString("CellName")).get<OUString>()); // "A2": one letter
    const int column = start.at(0).unicode() - 'A', row = start.mid(1).toInt() - 1;
    const int count = std::min<int>(int(r.rows.size()), table->getRows()->getCount() - row);
    if (count > 0) {
        const int width = int(r.rows.front().size());
        Sequence<Sequence<Any>> data(count);
        for (int i = 0; i < count; ++i) {
            Sequence<Any> cells(width);
            for (int c = 0; c < width; ++c)
                cells.getArray()[c] <<= ou(r.rows[size_t(i)][size_t(c)]);
            data.getArray()[i] = cells;
        }
        Reference<css::sheet::XCellRangeData>(Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)
                                                  ->getCellRangeByPosition(column, row, column + width - 1, row + count - 1),
                                              UNO_QUERY_THROW)
            ->setDataArray(data);
    }
    Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->store();
    closeDocument(doc);
}

// The whole text of the document in path, tables and all.
QString documentText(OfficeProcess &office, const QString &path)
{
    const Reference<css::lang::XComponent> doc = loadHidden(office, path);
    const QString text = qs(Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW)->getText()->getString());
    closeDocument(doc);
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgressWindowEnabled(false);
    const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (argc > 2)
        Nodes = std::max(100, std::atoi(argv[2]));
    if (argc > 3)
        Groups = std::clamp(std::atoi(argv[3]), 1, Nodes / 3);
    QTemporaryDir dir;
    bench::useFolders(QStringLiteral(CF_APP_DIR), dir);
    OfficeProcess office(bench::officeOptions(dir));
    if (!bench::startOffice(office))
        return 1;
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Hidden);

    TemplateLibrary library;
    library.open(AppFolder::file(QStringLiteral("模板库/建筑工程.GMB")));
    const QString project = makeProject(dir.path(), library.codes(CodeTable::SubItem));
    ProjectSession session;
    session.projectPath = project;
    if (session.openProject() != ProjectSession::OpenResult::Opened || !session.openLibrary()) {
        std::fprintf(stderr, "cannot open the project or the library\n");
        return 1;
    }
    session.loadProjectTree();
    ProjectView view;
    DocumentCycle cycle(session, &host, view);

    std::printf("%-6s %8s %8s %12s %12s %8s %10s\n", "round", "nodes", "records", "ours ms/rec", "floor ms/rec", "ratio",
                "counting");
    std::vector<double> oursPer, floorPer, ratios, counting;
    for (int round = 0; round < Rounds; ++round) {
        const qint64 nodes = qint64(session.projectModel().tree().size());
        QElapsedTimer t;
        t.start();
        StatisticsRun run(session, cycle, view);
        TreeNode *folder = run.run();
        const double runMs = t.nsecsElapsed() / 1e6;
        std::vector<const TreeNode *> records;
        std::vector<const TreeNode *> stack(folder->children.rbegin(), folder->children.rend());
        while (!stack.empty()) {
            const TreeNode *r = stack.back();
            stack.pop_back();
            records.push_back(r);
            stack.insert(stack.end(), r->children.rbegin(), r->children.rend());
        }

        // The counting alone, on the tree as the run found it (less the new folder).
        t.restart();
        qint64 sink = 0;
        {
            const StatisticsCounts counts(session.projectModel().tree());
            for (const QString &d : counts.divisions())
                for (const QString &s : counts.subDivisions())
                    if (StatisticsCounts::beginsWith(s, d))
                        sink += counts.subItemCount(s);
            for (const QString &s : counts.subDivisions())
                for (const QString &i : counts.subItems())
                    if (StatisticsCounts::beginsWith(i, s))
                        sink += counts.documentsBeginningWith(i) + qint64(counts.documentsOf(i).size());
        }
        const double countMs = t.nsecsElapsed() / 1e6;

        // The floor: the office alone, the same records by direct calls.
        const std::vector<FloorRecord> wanted = floorRecords(session.projectModel().tree(), records);
        const auto info = infoFields(session.infoBookmarks);
        const QString floorDir = dir.filePath(QStringLiteral("floor"));
        QDir(floorDir).removeRecursively();
        QDir().mkpath(floorDir);
        t.restart();
        for (size_t k = 0; k < wanted.size(); ++k)
            floorRecord(office, wanted[k], info, QDir(floorDir).filePath(QString::number(k) + QStringLiteral(".doc")));
        const double floorMs = t.nsecsElapsed() / 1e6;

        // Same text, record by record (in the first round: the records are the same each round).
        int differing = 0;
        if (round == 0) {
            const QString mine = dir.filePath(QStringLiteral("ours.doc"));
            for (size_t k = 0; k < records.size(); ++k) {
                QFile::remove(mine);
                session.project().readDocument(records[k]->id.toLongLong(), mine);
                const QString a = documentText(office, mine);
                const QString b = documentText(office, QDir(floorDir).filePath(QString::number(k) + QStringLiteral(".doc")));
                if (a != b && ++differing == 1)
                    std::fprintf(stderr, "record %zu differs:\n--- ours\n%s\n--- floor\n%s\n", k, qPrintable(a), qPrintable(b));
            }
        }
        const double n = double(records.size());
        oursPer.push_back(runMs / n);
        floorPer.push_back(floorMs / n);
        ratios.push_back(runMs / floorMs);
        counting.push_back(100.0 * countMs / runMs);
        std::printf("%-6d %8lld %8zu %12.1f %12.1f %8.2f %9.2f%%%s%s\n", round + 1, nodes, records.size(), runMs / n,
                    floorMs / n, runMs / floorMs, 100.0 * countMs / runMs, sink < 0 ? "!" : "",
                    round == 0 ? (differing ? qPrintable(QStringLiteral("  TEXT DIFFERS in %1 records").arg(differing))
                                            : "  same text")
                               : "");
        std::fflush(stdout);
    }
    const auto [rmin, rmax] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("median %zu rounds: ours %.1f ms/rec (%.1f-%.1f), floor %.1f ms/rec (%.1f-%.1f), ratio %.2f (%.2f-%.2f), "
                "counting %.2f%%\n",
                ratios.size(), median(oursPer), *std::min_element(oursPer.begin(), oursPer.end()),
                *std::max_element(oursPer.begin(), oursPer.end()), median(floorPer),
                *std::min_element(floorPer.begin(), floorPer.end()), *std::max_element(floorPer.begin(), floorPer.end()),
                median(ratios), *rmin, *rmax, median(counting));
    return 0;
}

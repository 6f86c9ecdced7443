/*
 * Turns selected project records into archive volumes, each one a PDF with cover, catalogue,
 * records and closing notes. convert makes a PDF of each record in a working folder and gathers
 * title, number, date and series; planVolumes groups those entries into volumes, which moveEntry
 * can adjust; write then builds each volume and puts it into the output folder. The working folder
 * must outlive the writing, because the entries point at PDFs in it. A list of written files with
 * their hashes lets a later run remove what it no longer produces.
 */
#include "records/ArchiveVolumes.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/WorkDir.h"
#include "data/ContentIndex.h"
#include "data/ProjectFile.h"
#include "data/TemplateLibrary.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "project/ProjectSession.h"
#include "records/PdfArchive.h"
#include "records/VolumeForms.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace cf {

namespace {

// The division of a record that has neither a code nor a division record above it.
const QString OtherSeries = QStringLiteral("其他资料");

const QStringList DateBookmarks {bookmarks::Date,  bookmarks::Date0, bookmarks::Date1, bookmarks::Date2,
                                 bookmarks::Date3, bookmarks::Date4, bookmarks::Date5};

// The latest of the dates written into the bookmarks ("2024年03月07日"); a blank form's gives none.
QDate latestDate(const QHash<QString, QString> &texts)
{
    static const QRegularExpression date(QStringLiteral("(\\d{4})\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日"));
    QDate latest;
    for (const QString &text : texts) {
        const QRegularExpressionMatch m = date.match(text);
        const QDate d = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
        if (d.isValid() && (!latest.isValid() || d > latest))
            latest = d;
    }
    return latest;
}

// The key by which planVolumes groups. Rule One gives the same empty series for every entry, so
// they all fall into one group.
QString seriesOf(const VolumeEntry &e, VolumeRule rule)
{
    switch (rule) {
    case VolumeRule::Division:
        return e.division;
    case VolumeRule::Folder:
        return e.folder;
    case VolumeRule::One:
        break;
    }
    return {};
}

// Counts each series first, because every part must also know the total. Series A, A, B become
// part 1 of 2, part 2 of 2 and part 1 of 1. Call it after any change to the list of volumes.
void renumber(std::vector<Volume> &volumes)
{
    QHash<QString, int> parts;
    for (const Volume &v : volumes)
        ++parts[v.series];
    QHash<QString, int> seen;
    for (Volume &v : volumes) {
        v.part = ++seen[v.series];
        v.parts = parts[v.series];
    }
}

// The files a run wrote into an output folder: name -> SHA-256 (hex) of the bytes it left.
using Manifest = QMap<QString, QString>;

// An empty result means the file could not be read. readManifest drops entries with an empty hash,
// so such a file is never removed by a later run.
QString fileHash(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// Only names a run can have written: a volume's PDF ("03 地基与基础.pdf")
// directly in the folder.
bool manifestName(const QString &name)
{
    static const QRegularExpression volume(QStringLiteral("^\\d{2,} [^/\\\\]+\\.pdf$"));
    return volume.match(name).hasMatch();
}

// What the list in dir says; nothing when there is none or it cannot be read
// (then nothing is removed).
Manifest readManifest(const QString &dir)
{
    Manifest m;
    const QString path = QDir(dir).filePath(ArchiveVolumes::ManifestName);
    const QFileInfo info(path);
    // A link is not followed: the list counts only as a regular file in the folder itself.
    if (info.isSymLink() || !info.isFile())
        return m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    // At most 1 MiB is read; a longer list is cut off, does not parse and so counts as empty.
    const QJsonObject files = QJsonDocument::fromJson(f.read(1 << 20)).object().value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (manifestName(it.key()) && it.value().isString() && !it.value().toString().isEmpty())
            m.insert(it.key(), it.value().toString());
    return m;
}

void writeManifest(const QString &dir, const Manifest &m)
{
    QJsonObject files;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        files[it.key()] = it.value();
    fs::writeFile(QDir(dir).filePath(ArchiveVolumes::ManifestName),
                  QJsonDocument(QJsonObject {{QStringLiteral("files"), files}}).toJson());
}

} // namespace

// Empty when both lists are, so it can be appended to a message as it is.
QString leftOverText(const QStringList &removed, const QStringList &kept)
{
    QString text;
    if (!removed.isEmpty())
        text += QStringLiteral("\n\n已删除上次组卷写出、这次不再有的 %1 个文件：\n%2").arg(removed.size()).arg(removed.join(QLatin1Char('\n')));
    if (!kept.isEmpty())
        text += QStringLiteral("\n\n上次组卷写出、这次不再有的 %1 个文件已被改动（或已不是普通文件），没有删除：\n%2")
                    .arg(kept.size())
                    .arg(kept.join(QLatin1Char('\n')));
    return text;
}

// Pages of the records alone, without cover, catalogue and notes.
int Volume::recordPages() const
{
    int pages = 0;
    for (const VolumeEntry &e : entries)
        pages += e.pages;
    return pages;
}

// The part number appears only when the series has several parts: part 2 of 3 of 地基与基础 gives 地基与基础
// 第2册, and a single volume without a series gives 全部资料.
QString Volume::label() const
{
    const QString number = parts > 1 ? QStringLiteral("第%1册").arg(part) : QString();
    if (series.isEmpty())
        return number.isEmpty() ? QStringLiteral("全部资料") : number;
    return number.isEmpty() ? series : series + QLatin1Char(' ') + number;
}

// Series come in the order in which their first record appears, and records keep their order
// within a series. A pageLimit of zero or less means no limit.
std::vector<Volume> planVolumes(const std::vector<VolumeEntry> &entries, VolumeRule rule, int pageLimit)
{
    QStringList order;
    QHash<QString, std::vector<const VolumeEntry *>> bySeries;
    for (const VolumeEntry &e : entries) {
        const QString s = seriesOf(e, rule);
        if (!bySeries.contains(s))
            order << s;
        bySeries[s].push_back(&e);
    }
    std::vector<Volume> volumes;
    for (const QString &s : order) {
        Volume v;
        v.series = s;
        for (const VolumeEntry *e : bySeries[s]) {
            // The limit counts record pages and never splits a record. With a limit of 200,
            // records of 120, 70, 30 and 250 pages give volumes of 190, 30 and 250: a record above
            // the limit gets a volume of its own.
            if (!v.entries.empty() && pageLimit > 0 && v.recordPages() + e->pages > pageLimit) {
                volumes.push_back(v);
                // Only the entries are emptied; the series stays for the next part.
                v.entries.clear();
            }
            v.entries.push_back(*e);
        }
        if (!v.entries.empty())
            volumes.push_back(v);
    }
    renumber(volumes);
    return volumes;
}

// Moves the last record to the start of the next part, or the first record to the end of the part
// before, so the order of records within the series does not change. Returns false with nothing
// changed when the move is not possible.
bool moveEntry(std::vector<Volume> &volumes, int index, bool toNext)
{
    if (index < 0 || size_t(index) >= volumes.size() || volumes[size_t(index)].entries.empty())
        return false;
    Volume &from = volumes[size_t(index)];
    const int neighbour = toNext ? index + 1 : index - 1;
    // A neighbouring volume of another series does not count: records stay within their series.
    const bool there = neighbour >= 0 && size_t(neighbour) < volumes.size()
        && volumes[size_t(neighbour)].series == from.series;
    if (!there && !toNext)
        return false;
    // Past the last part: a part of its own, unless the record is the part's only one.
    if (!there && from.entries.size() == 1)
        return false;
    if (toNext) {
        VolumeEntry e = from.entries.back();
        from.entries.pop_back();
        if (!there) {
            Volume fresh;
            fresh.series = from.series;
            fresh.entries.push_back(e);
            // The insert may move the volumes in memory, so the reference from must not be used
            // after it.
            volumes.insert(volumes.begin() + neighbour, fresh);
        } else {
            std::vector<VolumeEntry> &to = volumes[size_t(neighbour)].entries;
            to.insert(to.begin(), e);
        }
    } else {
        VolumeEntry e = from.entries.front();
        from.entries.erase(from.entries.begin());
        volumes[size_t(neighbour)].entries.push_back(e);
    }
    // A part that gave away its only record disappears, so a caller's volume indexes may be out of
    // date after a move.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(), [](const Volume &v) { return v.entries.empty(); }),
                  volumes.end());
    renumber(volumes);
    return true;
}

namespace {
const QString ArchiveSection = QStringLiteral("Archive");
}

VolumeSettings VolumeSettings::fromSettings()
{
    return fromIni(IniFile(AppSettings::iniPath()));
}

VolumeSettings VolumeSettings::fromIni(const IniFile &ini)
{
    VolumeSettings s;
    // A retention missing from the file keeps the member's default, while one that is present but
    // blank replaces it.
    if (ini.contains(ArchiveSection, QStringLiteral("Retention")))
        s.retention = ini.value(ArchiveSection, QStringLiteral("Retention")).trimmed();
    s.secrecy = ini.value(ArchiveSection, QStringLiteral("Secrecy")).trimmed();
    return s;
}

// Writes only values that differ from what the file already yields, so an untouched default is not
// written into it.
void VolumeSettings::saveTo(IniFile &ini) const
{
    const VolumeSettings now = fromIni(ini);
    if (retention.trimmed() != now.retention)
        ini.setValue(ArchiveSection, QStringLiteral("Retention"), retention.trimmed());
    if (secrecy.trimmed() != now.secrecy)
        ini.setValue(ArchiveSection, QStringLiteral("Secrecy"), secrecy.trimmed());
}

ArchiveVolumes::ArchiveVolumes(ProjectSession &session, OfficeProcess *office)
    : m_session(session)
    , m_office(office)
    , m_output(session, office)
{
}

ArchiveVolumes::~ArchiveVolumes() = default;

void ArchiveVolumes::select(const QStringList &ids)
{
    m_output.select(ids);
    // The entries describe the earlier selection; convert must run again before volumes are
    // planned.
    m_entries.clear();
}

int ArchiveVolumes::selectedCount() const
{
    return int(m_output.records().size());
}

// Converts the selected records and builds an entry for each success. Failed records get no entry,
// but they remain in the returned run for the caller to report.
OutputRun ArchiveVolumes::convert(bool pdfA, OutputObserver &observer)
{
    // Stays in place after the conversion: writeVolume merges the PDFs in it and also makes its
    // forms there.
    m_folder = WorkDir::folder(QStringLiteral("volumes-"));
    m_entries.clear();
    // The dates of what the content index holds current come from its stored
    // facts; only the rest are read in the office as they are converted.
    QList<qint64> ids;
    for (const TreeNode *node : m_output.records())
        ids << node->id.toLongLong();
    const QHash<qint64, content::Facts> facts = content::currentFacts(m_session.project().connection(), ids);
    // The filter is true for records without stored facts, and only for those are bookmarks asked
    // of the conversion.
    m_output.readBookmarks(DateBookmarks, [&facts](qint64 id) { return !facts.contains(id); });
    const OutputRun run = m_output.convertInto(m_folder->path(), pdfA, observer);

    // Division names by code, from the project's library when it can be read.
    QHash<QString, QString> divisions;
    TemplateLibrary &library = m_session.library();
    if (!library.isOpen()) {
        if (m_session.templateFileName.isEmpty())
            m_session.templateFileName = m_session.project().templateName();
        if (!m_session.templateFileName.isEmpty() && QFileInfo(m_session.libraryPath()).isFile())
            m_session.openLibrary();
    }
    // Without names from the library, a division is called by its code further down; a failure to
    // read them does not stop the conversion.
    if (library.isOpen()) {
        try {
            for (const auto &[code, name] : library.codes(CodeTable::Division))
                divisions.insert(code.toLower(), name);
        } catch (const Error &) {
        }
    }
    const NodeTree &tree = m_session.projectModel().tree();
    for (const OutputResult &r : run.results) {
        if (!r.error.isEmpty() || r.file.isEmpty())
            continue;
        const TreeNode *node = tree.find(QString::number(r.id));
        if (!node)
            continue;
        VolumeEntry e;
        e.id = r.id;
        e.name = node->name;
        e.pages = r.pages;
        e.pdf = r.file;
        // Stored facts may hold other dates too, so only the known date bookmarks are taken.
        if (const auto known = facts.constFind(r.id); known != facts.cend()) {
            QHash<QString, QString> dates;
            for (const QString &b : DateBookmarks)
                if (known->dates.contains(b))
                    dates.insert(b, known->dates.value(b));
            e.date = latestDate(dates);
        } else {
            e.date = latestDate(r.bookmarks);
        }
        // A record in a group of another name is titled with both, as group（record）; otherwise its
        // own name is enough.
        const TreeNode *group = node->parent && node->parent->isGroup() ? node->parent : nullptr;
        e.title = group && group->name != node->name ? QStringLiteral("%1（%2）").arg(group->name, node->name) : node->name;
        // A generated acceptance record is named after its code's name alone.
        static const QHash<QString, QString> kinds {{QStringLiteral("-2"), QStringLiteral("分部工程质量验收记录")},
                                                    {QStringLiteral("-3"), QStringLiteral("子分部工程质量验收记录")},
                                                    {QStringLiteral("-4"), QStringLiteral("分项工程质量验收记录")}};
        if (kinds.contains(node->tid))
            e.title = node->name + kinds.value(node->tid);
        const QString code = node->code.trimmed();
        // The record's place among its siblings completes the number: code 010101 at row 4 gives
        // 010101-005.
        if (!code.isEmpty())
            e.number = QStringLiteral("%1-%2").arg(code).arg(node->row + 1, 3, 10, QLatin1Char('0'));
        // The division: of the record's code; an acceptance record of the
        // statistics goes with the division record it lies under.
        if (code.size() >= 2) {
            // The first two characters are the division code, so 010101 belongs to 01. Without a
            // library name for it, the code itself becomes the series.
            const QString d = code.left(2);
            e.division = divisions.value(d.toLower(), d);
        } else {
            // The search starts at the node itself, so a division record belongs to its own
            // division.
            for (const TreeNode *a = node; a; a = a->parent)
                if (a->tid == QLatin1String("-2")) {
                    e.division = a->name;
                    break;
                }
        }
        if (e.division.isEmpty())
            e.division = OtherSeries;
        // Climbs to the node directly below the root: for root, F1, F2, record the folder is F1. A
        // record directly below the root goes under the project's name.
        const TreeNode *top = node;
        while (top->parent && !top->parent->isRoot())
            top = top->parent;
        e.folder = top == node || !top->parent ? ProjectOutput::projectNameOf(m_session) : top->name;
        m_entries.push_back(e);
    }
    return run;
}

// Joins builder's client, project name and series with an ideographic space and leaves out the
// blank ones.
QString ArchiveVolumes::volumeTitle(const Volume &volume)
{
    QStringList parts;
    for (const QString &p : {m_session.project().infoValue(QStringLiteral("建设单位")).trimmed(),
                             ProjectOutput::projectNameOf(m_session), volume.series})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QChar(0x3000));
}

// Writes the volumes in order. The observer can stop the run before each one; stopped tells this
// apart from a complete run, and the files written so far are returned. Files of an earlier run
// are removed only after a complete run.
std::vector<VolumeFile> ArchiveVolumes::write(const std::vector<Volume> &volumes, const QString &dir, bool pdfA,
                                              const VolumeSettings &settings, VolumeObserver &observer, bool *stopped)
{
    if (stopped)
        *stopped = false;
    // Checked before the folder is made, so a missing form costs no half-done work.
    for (const QString &form : {CoverForm, CatalogueForm, NotesForm})
        if (!QFileInfo(QDir(AppFolder::templateFolder()).filePath(form)).isFile())
            throw Error(QStringLiteral("找不到表格文件：%1").arg(QDir(AppFolder::templateFolder()).filePath(form)));
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(dir));
    // Read before any volume is written, because the list in the folder is replaced at the end.
    const Manifest before = readManifest(dir);
    Manifest now;
    std::vector<VolumeFile> files;
    bool whole = true;
    try {
        for (size_t i = 0; i < volumes.size(); ++i) {
            if (!observer.writing(int(i), int(volumes.size()), volumes[i].label())) {
                if (stopped)
                    *stopped = true;
                whole = false;
                break;
            }
            files.push_back(writeVolume(volumes[i], int(i), int(volumes.size()), dir, pdfA, settings));
            observer.written(files.back()); // may sign it: hashed after
            now.insert(QFileInfo(files.back().file).fileName(), fileHash(files.back().file));
        }
    } catch (const Error &) {
        // The files of both runs are in the folder: both stay listed.
        Manifest both = before;
        // For a name in both lists the new hash wins, as this run has just replaced the file.
        both.insert(now);
        // A failure to save the list is dropped here, so the caller gets the error that ended the
        // run.
        try {
            writeManifest(dir, both);
        } catch (const Error &) {
        }
        throw;
    }
    if (!whole) {
        Manifest both = before;
        both.insert(now);
        writeManifest(dir, both);
        return files;
    }
    // Every volume is in place: what the run before wrote and this one did
    // not goes, only while its bytes are still the ones it wrote.
    QStringList removed, kept;
    Manifest still;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        const QString path = QDir(dir).filePath(it.key());
        const QFileInfo info(path);
        // A file already gone leaves the list. A dangling link does not exist by Qt's account, so
        // it is tested for separately and ends up among the kept.
        if (!info.exists() && !info.isSymLink())
            continue;
        // The old hash is never empty here, so a file that cannot be read does not match and is
        // kept.
        if (!info.isSymLink() && info.isFile() && fileHash(path) == it.value()) {
            if (QFile::remove(path)) {
                removed << it.key();
                continue;
            }
            still.insert(it.key(), it.value()); // tried again next time
        }
        // Reached for changed files and for those that could not be removed. A changed file is not
        // put into still, so later runs no longer track it.
        kept << it.key();
    }
    still.insert(now);
    writeManifest(dir, still);
    if (!removed.isEmpty() || !kept.isEmpty())
        observer.leftOver(removed, kept);
    return files;
}

// Builds one volume: the forms are filled and converted first, their page counts settle the
// numbering, then everything is merged, checked against the catalogue and written. index counts
// from zero and gives the file its number.
VolumeFile ArchiveVolumes::writeVolume(const Volume &volume, int index, int count, const QString &dir, bool pdfA,
                                       const VolumeSettings &settings)
{
    (void)count;
    if (!m_folder)
        throw Error(QStringLiteral("资料还没有转换为 PDF"));
    const QDir forms(AppFolder::templateFolder());
    const QDir work(m_folder->path());
    const QString title = volumeTitle(volume);
    const QString builder = m_session.project().infoValue(QStringLiteral("施工单位")).trimmed();
    // Taken from the last dated record in the volume's order; the cover shows today's date when
    // there is none.
    QDate lastDate;
    for (const VolumeEntry &e : volume.entries)
        if (e.date.isValid())
            lastDate = e.date;
    const QString today = dateText(QDate::currentDate());

    // Keeps the form files of different volumes apart in the shared working folder; index 0 gives
    // v1-cover.pdf.
    const QString stem = QStringLiteral("v%1-").arg(index + 1);
    const QString coverPdf = work.filePath(stem + QStringLiteral("cover.pdf"));
    const QString cataloguePdf = work.filePath(stem + QStringLiteral("catalogue.pdf"));
    const QString notesPdf = work.filePath(stem + QStringLiteral("notes.pdf"));

    FormFill cover;
    cover.bookmarks = {{QStringLiteral("AJ档号"), settings.archiveCode},
                       {QStringLiteral("AJ题名"), title},
                       {QStringLiteral("AJ编制单位"), builder},
                       {QStringLiteral("AJ编制日期"), lastDate.isValid() ? dateText(lastDate) : today},
                       {QStringLiteral("AJ保管期限"), settings.retention},
                       {QStringLiteral("AJ密级"), settings.secrecy},
                       {QStringLiteral("AJ共册"), QString::number(volume.parts)},
                       {QStringLiteral("AJ第册"), QString::number(volume.part)}};
    writeFormPdf(m_office, forms.filePath(CoverForm), cover, coverPdf, pdfA);
    const int coverPages = PdfMerge::pageCount(coverPdf);

    // The catalogue's own length moves the records' pages: written again
    // until the length it was written for is the length it has.
    const int records = volume.recordPages();
    // The first guess from the volumes before: most catalogues are then written once.
    const int rows = int(volume.entries.size());
    // Rounds up: 45 rows at 20 to a page give (45 + 19) / 20 = 3 pages. The catalogue has at least
    // one page even without rows.
    int cataloguePages = std::max(1, (rows + m_rowsPerCataloguePage - 1) / m_rowsPerCataloguePage), notesPages = 1;
    std::vector<int> firstPages;
    for (int round = 0;; ++round) {
        firstPages.clear();
        // Page numbers count from 1 and include the cover: one cover page and two catalogue pages
        // put the first record on page 4.
        int at = coverPages + cataloguePages + 1;
        FormFill catalogue;
        catalogue.bookmarks = {{QStringLiteral("ML题名"), title}};
        catalogue.rowsAt = QStringLiteral("MLRows");
        catalogue.columns = {QStringLiteral("序号"), QStringLiteral("文件编号"), QStringLiteral("责任者"), QStringLiteral("文件题名"),
                             QStringLiteral("日期"), QStringLiteral("页次"), QStringLiteral("备注")};
        for (size_t i = 0; i < volume.entries.size(); ++i) {
            const VolumeEntry &e = volume.entries[i];
            firstPages.push_back(at);
            // Only the last record shows a range, since the others end where the next begins:
            // three pages from page 40 read 40-42.
            const bool last = i + 1 == volume.entries.size();
            const QString pages = last && e.pages > 1 ? QStringLiteral("%1-%2").arg(at).arg(at + e.pages - 1)
                                                      : QString::number(at);
            catalogue.rows.push_back({QString::number(i + 1), e.number, builder, e.title,
                                      e.date.isValid() ? e.date.toString(QStringLiteral("yyyyMMdd")) : QString(), pages,
                                      QString()});
            at += e.pages;
        }
        writeFormPdf(m_office, forms.filePath(CatalogueForm), catalogue, cataloguePdf, pdfA);
        const int written = PdfMerge::pageCount(cataloguePdf);
        // A single page does not show how many rows would fit, so only longer catalogues correct
        // the estimate: 45 rows on 3 pages give 15 for the volumes that follow.
        if (written > 1)
            m_rowsPerCataloguePage = std::max(1, rows / written);
        if (written == cataloguePages)
            break;
        // The catalogue is written at most four times; a length that still changes then ends the
        // run with an error.
        if (round >= 3)
            throw Error(QStringLiteral("卷内目录的页数无法确定：%1").arg(volume.label()));
        cataloguePages = written;
    }
    for (int round = 0;; ++round) {
        // The notes state a total that includes their own pages, so they too are written again
        // until the assumed length is the real one, starting from one page.
        const int total = coverPages + cataloguePages + records + notesPages;
        int photos = 0;
        // Every page of an entry marked as photos counts as a photo, and the rest of the total
        // counts as text.
        for (const VolumeEntry &e : volume.entries)
            if (e.photos)
                photos += e.pages;
        FormFill notes;
        notes.bookmarks = {{QStringLiteral("BK题名"), title},
                           {QStringLiteral("BK总页数"), QString::number(total)},
                           {QStringLiteral("BK文字页数"), QString::number(total - photos)},
                           {QStringLiteral("BK图样页数"), QStringLiteral("0")},
                           {QStringLiteral("BK照片张数"), QString::number(photos)},
                           {QStringLiteral("BK立卷日期"), today}};
        writeFormPdf(m_office, forms.filePath(NotesForm), notes, notesPdf, pdfA);
        const int written = PdfMerge::pageCount(notesPdf);
        if (written == notesPages)
            break;
        if (round >= 3)
            throw Error(QStringLiteral("卷内备考表的页数无法确定：%1").arg(volume.label()));
        notesPages = written;
    }

    PdfMerge merge;
    merge.add(coverPdf);
    // add gives the zero-based page at which the file starts, which the outline uses as it is.
    const int catalogueAt = merge.add(cataloguePdf);
    std::vector<PdfOutline> outline {{QStringLiteral("案卷封面"), 0, {}}, {QStringLiteral("卷内目录"), catalogueAt, {}}};
    for (size_t i = 0; i < volume.entries.size(); ++i) {
        const VolumeEntry &e = volume.entries[i];
        // The catalogue counts from 1, so a record starting at index 3 must be listed as page 4.
        // The page count is compared too, because a wrong one would shift each record after it.
        const int first = merge.add(e.pdf);
        // What the catalogue says against where the record really begins.
        if (first + 1 != firstPages[i] || merge.pageCount() - first != e.pages)
            throw Error(QStringLiteral("卷内目录的页次与写出的 PDF 不符：%1").arg(e.title));
        outline.push_back({QStringLiteral("%1  %2").arg(i + 1).arg(e.title), first, {}});
    }
    const int notesAt = merge.add(notesPdf);
    outline.push_back({QStringLiteral("卷内备考表"), notesAt, {}});
    const int total = merge.pageCount();
    if (total != coverPages + cataloguePages + records + notesPages)
        throw Error(QStringLiteral("卷内备考表的页数与写出的 PDF 不符：%1").arg(volume.label()));
    // Stamped once all counts agree; the cover bears number 1, as the catalogue assumes.
    for (int p = 0; p < total; ++p)
        merge.stampNumber(p, p + 1);

    VolumeFile out;
    // Two digits keep the files in volume order, and index 2 starts the name with 03. manifestName
    // accepts only this pattern, so a change here must be made there as well.
    out.file = QDir(dir).filePath(ProjectOutput::safeFileName(QStringLiteral("%1 %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(volume.label()))
                                  + QStringLiteral(".pdf"));
    // Tested before the write, which would otherwise replace the open project.
    if (fs::sameFile(out.file, m_session.project().path()))
        throw Error(QStringLiteral("输出文件就是工程文件本身，不能覆盖：%1").arg(out.file));
    // Put in place only once it reads back whole with every page counted above.
    merge.write(out.file, title + QChar(0x3000) + volume.label(), outline, pdfA);
    out.label = volume.label();
    out.records = int(volume.entries.size());
    out.pages = total;
    out.firstPages = firstPages;
    // Only the forms go; the records' PDFs stay, so the volumes can be written again without
    // converting.
    QFile::remove(coverPdf);
    QFile::remove(cataloguePdf);
    QFile::remove(notesPdf);
    return out;
}

} // namespace cf

#include "records/StatisticsRun.h"

#include "base/AppFolder.h"
#include "base/DiskSpace.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Progress.h"
#include "base/Texts.h"
#include "base/WorkDir.h"
#include "data/RecordHistory.h"
#include "data/SavedDocument.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

namespace cf {

// ---------------------------------------------------------------- counting

QString StatisticsCounts::key(const QString &code) { return code.trimmed().toUpper(); }

bool StatisticsCounts::beginsWith(const QString &code, const QString &prefix)
{
    return key(code).startsWith(key(prefix));
}

StatisticsCounts::StatisticsCounts(const NodeTree &tree)
{
    QHash<QString, QString> groupCodes; // key -> the code as first met
    QHash<QString, std::vector<const TreeNode *>> documents;
    for (const TreeNode *n : tree.nodeOrder()) {
        const QString k = key(n->code);
        if (n->isGroup() && !k.isEmpty() && !groupCodes.contains(k))
            groupCodes.insert(k, n->code.trimmed());
        else if (n->isDocument() && !k.isEmpty())
            documents[k].push_back(n);
    }
    std::vector<QString> keys(groupCodes.keyBegin(), groupCodes.keyEnd());
    std::sort(keys.begin(), keys.end());
    for (const QString &k : keys)
        m_subItems << groupCodes.value(k);
    QString lastDivision, lastSubDivision;
    for (const QString &code : std::as_const(m_subItems)) {
        const QString d = gbk::leftBytes(code, 2);
        const QString s = gbk::leftBytes(code, 4);
        if (m_divisions.isEmpty() || key(d) != lastDivision)
            m_divisions << d;
        if (m_subDivisions.isEmpty() || key(s) != lastSubDivision)
            m_subDivisions << s;
        lastDivision = key(d);
        lastSubDivision = key(s);
    }
    m_documents.reserve(size_t(documents.size()));
    for (auto it = documents.begin(); it != documents.end(); ++it)
        m_documents.emplace_back(it.key(), std::move(it.value()));
    std::sort(m_documents.begin(), m_documents.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

int StatisticsCounts::steps() const
{
    const qint64 d = m_divisions.size(), s = m_subDivisions.size(), i = m_subItems.size();
    return int(std::min<qint64>(d + d * s + s * i, std::numeric_limits<int>::max()));
}

int StatisticsCounts::subItemCount(const QString &subDivision) const
{
    return int(std::count_if(m_subItems.begin(), m_subItems.end(),
                             [&](const QString &i) { return beginsWith(i, subDivision); }));
}

int StatisticsCounts::documentsBeginningWith(const QString &subItem) const
{
    const QString k = key(subItem);
    auto it = std::lower_bound(m_documents.begin(), m_documents.end(), k,
                               [](const auto &entry, const QString &value) { return entry.first < value; });
    qint64 count = 0;
    for (; it != m_documents.end() && it->first.startsWith(k); ++it)
        count += qint64(it->second.size());
    return int(count);
}

std::vector<const TreeNode *> StatisticsCounts::documentsOf(const QString &subItem) const
{
    const QString k = key(subItem);
    auto it = std::lower_bound(m_documents.begin(), m_documents.end(), k,
                               [](const auto &entry, const QString &value) { return entry.first < value; });
    if (it == m_documents.end() || it->first != k)
        return {};
    return it->second;
}

// ---------------------------------------------------------------- the run

struct StatisticsRun::Record
{
    Kind kind;
    QString code, name;
    int parent = -1; // index of the parent record; -1: the folder
    QString file;    // the generated document
};

namespace {

// The progress window for one run; the closing steps happen however the run ends.
class ProgressRun
{
public:
    ProgressRun() { ShowProgress(QStringLiteral("正在分析数据"), 0); }
    ~ProgressRun()
    {
        SetProgressTitle(StatisticsRun::DoneTitle);
        CloseProgress();
    }
};

CodeTable tableOf(StatisticsRun::Kind kind)
{
    switch (kind) {
    case StatisticsRun::Kind::Division:
        return CodeTable::Division;
    case StatisticsRun::Kind::SubDivision:
        return CodeTable::SubDivision;
    case StatisticsRun::Kind::SubItem:
        break;
    }
    return CodeTable::SubItem;
}

qint64 subtreeSize(const TreeNode *n)
{
    qint64 count = 1;
    for (const TreeNode *c : n->children)
        count += subtreeSize(c);
    return count;
}

bool isBelow(const TreeNode *node, const TreeNode *ancestor)
{
    for (const TreeNode *n = node; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// A record an earlier run made; everything else in its folder is the user's.
bool isGenerated(const TreeNode *n)
{
    return n->tid == QLatin1String("-2") || n->tid == QLatin1String("-3") || n->tid == QLatin1String("-4");
}

// A node's cells and those of everything beneath it, to be appended again
// once the folder they lie in has been replaced.
struct Branch
{
    TreeNode cells;
    std::vector<Branch> children;
};

Branch branchOf(const TreeNode *n)
{
    Branch b;
    b.cells.name = n->name;
    b.cells.id = n->id;
    b.cells.pid = n->pid;
    b.cells.sid = n->sid;
    b.cells.tid = n->tid;
    b.cells.mbid = n->mbid;
    b.cells.code = n->code;
    for (const TreeNode *c : n->children)
        b.children.push_back(branchOf(c));
    return b;
}

void appendBranch(TreeModel &model, TreeNode *parent, Branch &b)
{
    TreeNode *node = model.appendNode(parent, std::move(b.cells));
    for (Branch &c : b.children)
        appendBranch(model, node, c);
}

// The records a run makes, as run() builds them.
size_t recordCount(const StatisticsCounts &counts)
{
    size_t n = 0;
    for (const QString &d : counts.divisions()) {
        ++n;
        for (const QString &sd : counts.subDivisions()) {
            if (!StatisticsCounts::beginsWith(sd, d))
                continue;
            ++n;
            for (const QString &i : counts.subItems())
                n += StatisticsCounts::beginsWith(i, sd) ? 1 : 0;
        }
    }
    return n;
}

} // namespace

std::unique_ptr<TemplateLibrary> openOwnLibrary(ProjectSession &session)
{
    const QString own = session.libraryPath();
    TemplateLibrary &shown = session.library();
    const QFileInfo ownFile(own);
    if (shown.isOpen() && !own.isEmpty()
        && (shown.path() == own || QFileInfo(shown.path()).canonicalFilePath() == ownFile.canonicalFilePath()))
        return nullptr;
    if (own.isEmpty() || !ownFile.isFile())
        throw Error(QStringLiteral("找不到本工程的模板库“%1”，无法统计。统计按本工程模板库的分部、分项名称进行。")
                        .arg(session.templateFileName));
    auto library = std::make_unique<TemplateLibrary>();
    try {
        library->open(own);
        library->rowCount(); // a wrong key or a foreign file fails here
    } catch (const Error &e) {
        throw Error(QStringLiteral("无法打开本工程的模板库 %1：%2").arg(QDir::toNativeSeparators(own), e.message()));
    }
    return library;
}

StatisticsRun::StatisticsRun(ProjectSession &session, DocumentCycle &cycle, ProjectView &view)
    : m_session(session), m_cycle(cycle), m_view(view)
{
}

QString StatisticsRun::formPath(Kind kind)
{
    switch (kind) {
    case Kind::Division:
        return AppFolder::file(QStringLiteral("模板库/分部工程验收记录.doc"));
    case Kind::SubDivision:
        return AppFolder::file(QStringLiteral("模板库/子分部工程验收记录.doc"));
    case Kind::SubItem:
        break;
    }
    return AppFolder::file(QStringLiteral("模板库/分项工程质量验收表.doc"));
}

QString StatisticsRun::tabSuffix(Kind kind)
{
    switch (kind) {
    case Kind::Division:
        return QStringLiteral(" - 分部工程验收记录");
    case Kind::SubDivision:
        return QStringLiteral(" - 子分部工程验收记录");
    case Kind::SubItem:
        break;
    }
    return QStringLiteral(" - 分项工程质量验收表");
}

QString StatisticsRun::tidOf(Kind kind)
{
    switch (kind) {
    case Kind::Division:
        return QStringLiteral("-2");
    case Kind::SubDivision:
        return QStringLiteral("-3");
    case Kind::SubItem:
        break;
    }
    return QStringLiteral("-4");
}

DocumentHost &StatisticsRun::host() const
{
    DocumentHost *h = m_runHost ? m_runHost : m_cycle.host();
    if (!h)
        throw Error(QStringLiteral("没有可用的文字处理器，无法统计"));
    return *h;
}

void StatisticsRun::BuildAcceptanceRecord(Record &record, const StatisticsCounts &counts, const QString &file)
{
    DocumentHost &h = host();
    record.name = m_library->codeName(tableOf(record.kind), record.code);
    const QString form = formPath(record.kind);
    if (!QFileInfo(form).isFile())
        throw Error(QStringLiteral("找不到固定表格：") + QDir::toNativeSeparators(form));
    // Rows: the cells of one table row each, left to right.
    std::vector<QStringList> rows;
    if (record.kind == Kind::Division) {
        for (const QString &s : counts.subDivisions())
            if (StatisticsCounts::beginsWith(s, record.code))
                rows.push_back({m_library->codeName(CodeTable::SubDivision, s), QString::number(counts.subItemCount(s)),
                                bookmarks::ResultText});
    } else if (record.kind == Kind::SubDivision) {
        for (const QString &i : counts.subItems())
            if (StatisticsCounts::beginsWith(i, record.code))
                rows.push_back({m_library->codeName(CodeTable::SubItem, i),
                                QString::number(counts.documentsBeginningWith(i)), bookmarks::ResultText});
    } else {
        for (const TreeNode *d : counts.documentsOf(record.code))
            rows.push_back({d->name, bookmarks::ResultText});
    }
    const QString work = WorkDir::file(QStringLiteral("TempFB.tmp"));
    QFile::remove(work);
    if (!QFile::copy(form, work))
        throw Error(disk::writeFailure(work, QFileInfo(form).size()));
    QFile(work).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    h.OpenDocument(work);
    bool open = true;
    try {
        m_cycle.showNamedDocumentTab(record.name + tabSuffix(record.kind));
        // The record's title, and a sub-item's count of lots, in the pour's run.
        QList<std::pair<QString, QString>> fields {
            {record.kind == Kind::SubItem ? bookmarks::SubEntry : bookmarks::FBZFBTitle, record.name}};
        if (record.kind == Kind::SubItem)
            fields.append({bookmarks::InspectionLotCount, QString::number(rows.size())});
        PourAllInfo(h, m_session.infoBookmarks, m_autoDate, fields);


        const std::optional<QSet<QString>> marks = h.BookmarkNames();
        if (marks ? !marks->contains(bookmarks::TJTable) : !h.BookmarkExists(bookmarks::TJTable))
            throw Error(QStringLiteral("固定表格中没有书签 TJTable：") + QDir::toNativeSeparators(form));
        // A form with fewer rows than the record needs shows the rows that
        // fit; the counts above still count them all.
        h.FillTableAtBookmark(bookmarks::TJTable, rows);
        saved::requireRoom(work);
        h.SaveDocument();
        open = false;
        h.CloseDocument();
    } catch (...) {
        if (open) {
            try {
                h.CloseDocument();
            } catch (...) {
            }
        }
        throw;
    }
    QFile::remove(file);
    if (!QFile::rename(work, file) && !QFile::copy(work, file))
        throw Error(disk::writeFailure(file, QFileInfo(work).size()));
    record.file = file;
}

TreeNode *StatisticsRun::run()
{
    TreeModel &model = m_session.projectModel();
    TreeNode *root = model.tree().first();
    const StatisticsCounts counts(model.tree());
    TreeNode *folder = nullptr;
    auto closing = [&] {
        if (TreeNode *r = model.tree().first()) {
            m_view.focusNode(r);
            m_view.openFocused(r);
        }
    };
    if (!root || counts.subItems().isEmpty()) {
        closing();
        return nullptr;
    }
    try {
        {
            const ProgressRun progress;
            // What is being edited goes into its row first; the host then
            // shows the records one by one.
            m_cycle.storeAndCloseDocument(-1);
            DocumentHost &h = host();
            if (h.HasDocument())
                h.CloseDocument();
            m_session.currentTemplateId.clear();

            // The codes of the project's groups are those of its own library; one
            // switched in for the template tree ("打开其他模板") names other things.
            std::unique_ptr<TemplateLibrary> own = openOwnLibrary(m_session);
            m_library = own ? own.get() : &m_session.library();
            struct Reset
            {
                TemplateLibrary *&library;
                ~Reset() { library = nullptr; }
            } reset {m_library};

            // A long run keeps nothing of its records in an office others use on.
            m_renewals = 0;
            const size_t every = size_t(RunOffice::renewEvery());
            std::unique_ptr<RunOffice> runOffice;
            std::unique_ptr<LibreOfficeHost> ownHost;
            struct Forget
            {
                DocumentHost *&host;
                ~Forget() { host = nullptr; }
            } forget {m_runHost};
            const auto *shown = dynamic_cast<const LibreOfficeHost *>(&h);
            if (shown && shown->office() && !shown->office()->isRenewable() && recordCount(counts) > every) {
                runOffice = std::make_unique<RunOffice>(RunOffice::WindowProfile);
                ownHost = std::make_unique<LibreOfficeHost>(runOffice->office(), LibreOfficeHost::Mode::Hidden);
                m_runHost = ownHost.get();
            }

            QTemporaryDir staging(WorkDir::file(QStringLiteral("TempFB-XXXXXX")));
            if (!staging.isValid())
                throw Error(QStringLiteral("无法创建临时文件夹：") + WorkDir::path());
            SetProgressTitleMax(QStringLiteral("开始统计...."), counts.steps());
            std::vector<Record> records;
            auto build = [&](Kind kind, const QString &code, int parent) {
                // The office of a long run gives back what it keeps of the records made.
                if (!records.empty() && records.size() % every == 0) {
                    host().RenewOffice();
                    const auto *office = dynamic_cast<const LibreOfficeHost *>(&host());
                    if (office && office->office() && office->office()->isRenewable())
                        ++m_renewals;
                }
                records.push_back({kind, code, QString(), parent, QString()});
                BuildAcceptanceRecord(records.back(), counts,
                                      staging.filePath(QString::number(records.size()) + QStringLiteral(".doc")));
                m_view.repaint();
                return int(records.size()) - 1;
            };
            for (const QString &d : counts.divisions()) {
                SetProgressDetail(QStringLiteral("正在统计（分部）：") + d);
                StepProgress(1);
                const int division = build(Kind::Division, d, -1);
                for (const QString &s : counts.subDivisions()) {
                    SetProgressDetail(QStringLiteral("正在统计（子分部）：") + s);
                    StepProgress(1);
                    if (!StatisticsCounts::beginsWith(s, d))
                        continue;
                    const int subDivision = build(Kind::SubDivision, s, division);
                    for (const QString &i : counts.subItems()) {
                        SetProgressDetail(QStringLiteral("正在统计（分项检验批）：") + i);
                        StepProgress(1);
                        if (StatisticsCounts::beginsWith(i, s))
                            build(Kind::SubItem, i, subDivision);
                    }
                }
                m_view.repaint();
            }
            folder = write(records);
        }
    } catch (...) {
        closing();
        throw;
    }
    closing();
    return folder;
}

TreeNode *StatisticsRun::write(std::vector<Record> &records)
{
    TreeModel &model = m_session.projectModel();
    NodeTree &tree = model.tree();
    TreeNode *root = tree.first();
    ProjectFile &project = m_session.project();
    TreeNode *old = nullptr;
    for (TreeNode *n : tree.nodeOrder())
        if (n->tid == QLatin1String("-1")) {
            old = n;
            break;
        }

    // Display positions: the new folder ends the root's subtree once the old
    // folder has left it; the records follow it in the order they were built.
    qint64 folderIndex = tree.nodeIndex(root) + subtreeSize(root);
    if (old && isBelow(old, root))
        folderIndex -= subtreeSize(old);

    // Every record whole before anything is replaced.
    for (const Record &r : records)
        saved::requireWhole(r.file);

    const history::StoreKind storeKind(history::Kind::Statistics);
    const qint64 lastId = m_session.lastId;
    std::vector<QString> ids;
    std::vector<const TreeNode *> kept; // in the earlier folder, not made by a run
    try {
        // Immediate: the IDs taken below stay ours until the commit.
        WriteTransaction transaction(project.connection());
        m_session.lastId = std::max(m_session.lastId, project.maxId());
        const QString folderId = QString::number(m_session.nextId());
        if (old) {
            // The earlier folder and the records it made go; whatever else lies
            // in it (imported, added, cloned by the user) moves into the new
            // folder, its own branch with it.
            QList<qint64> doomed;
            std::vector<const TreeNode *> stack {old};
            while (!stack.empty()) {
                const TreeNode *n = stack.back();
                stack.pop_back();
                doomed << n->id.toLongLong();
                for (const TreeNode *c : n->children) {
                    if (isGenerated(c))
                        stack.push_back(c);
                    else
                        kept.push_back(c);
                }
            }
            // Rows another writer put there since the tree was read are kept too.
            std::vector<qint64> moved;
            for (const TreeNode *k : kept)
                moved.push_back(k->id.toLongLong());
            {
                // One pass over the IDs (a PID may be stored as text or number).
                QSet<QString> gone;
                for (const qint64 id : std::as_const(doomed))
                    gone.insert(QString::number(id));
                const QSet<qint64> known(moved.begin(), moved.end());
                project.readParentLinks([&](const QString &id, const QString &pid) {
                    if (gone.contains(pid) && !gone.contains(id) && !known.contains(id.toLongLong()))
                        moved.push_back(id.toLongLong());
                });
            }
            project.deleteRows(doomed);
            project.setParent(moved, folderId.toLongLong());
        }
        project.insertStatisticsFolder(folderId.toLongLong(), folderIndex, root->id, FolderName);
        ids.push_back(folderId);
        for (size_t k = 0; k < records.size(); ++k) {
            const Record &r = records[k];
            const QString id = QString::number(m_session.nextId());
            ids.push_back(id);
            NodeRow row;
            row.sid = nodekind::Document;
            row.pid = r.parent < 0 ? folderId : ids[size_t(r.parent) + 1];
            row.tid = tidOf(r.kind);
            row.name = r.name;
            project.insertDocument(id.toLongLong(), folderIndex + qint64(k) + 1, row, r.file);
        }
        transaction.commit();
    } catch (...) {
        m_session.lastId = lastId;
        throw;
    }

    // The file has it all: now the tree.
    // Kept in the order a reload shows them: after the records, by ID.
    std::sort(kept.begin(), kept.end(),
              [](const TreeNode *a, const TreeNode *b) { return a->id.toLongLong() < b->id.toLongLong(); });
    std::vector<Branch> branches;
    for (const TreeNode *k : kept)
        branches.push_back(branchOf(k));
    if (old) {
        TreeNode *parent = old->parent;
        model.removeNode(old);
        m_view.focusNode(parent);
    }
    root = tree.first();
    TreeNode cells;
    cells.name = FolderName;
    cells.id = ids[0];
    cells.pid = root->id;
    cells.sid = nodekind::Folder;
    cells.tid = QStringLiteral("-1");
    TreeNode *folder = model.appendNode(root, cells);
    std::vector<TreeNode *> made;
    for (size_t k = 0; k < records.size(); ++k) {
        const Record &r = records[k];
        TreeNode *parent = r.parent < 0 ? folder : made[size_t(r.parent)];
        TreeNode c;
        c.name = r.name;
        c.id = ids[k + 1];
        c.pid = parent->id;
        c.sid = nodekind::Document;
        c.tid = tidOf(r.kind);
        TreeNode *node = model.appendNode(parent, c);
        made.push_back(node);
        m_view.expandNode(parent);
    }
    for (Branch &b : branches) {
        b.cells.pid = folder->id;
        appendBranch(model, folder, b);
    }
    m_view.expandNode(root);
    return folder;
}

} // namespace cf

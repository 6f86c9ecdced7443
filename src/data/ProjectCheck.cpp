#include "data/ProjectCheck.h"
#include "data/ContentIndex.h"
#include "data/NodeKind.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "data/Database.h"
#include "data/HistoryCheck.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>

namespace cf::projectcheck {

namespace {

struct Row
{
    qint64 rowid = 0;
    QString id, type, pid, sid, tid;
    QByteArray head;
    qint64 size = 0;
};

std::vector<Row> readRows(Connection &db)
{
    std::vector<Row> rows;
    Query q(db);
    // rowid tells rows apart even where IDs repeat; only a document's first bytes are read.
    q.exec(QStringLiteral("Select rowid, ID, typeof(ID), PID, SID, TID, substr(GridFile, 1, 8) as head, length(GridFile)"
                          " From ZLTable Order By rowid"));
    while (!q.eof()) {
        Row r;
        r.rowid = q.intAt(0);
        r.id = q.textAt(1);
        r.type = q.textAt(2);
        r.pid = q.textAt(3);
        r.sid = q.textAt(4);
        r.tid = q.textAt(5);
        r.head = q.fieldBlob(QStringLiteral("head"));
        r.size = q.intAt(7);
        rows.push_back(std::move(r));
        q.next();
    }
    return rows;
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

struct Tree
{
    std::vector<Row> rows;
    QHash<QString, std::vector<size_t>> byId;
    std::vector<size_t> missingParent; // rows whose parent row does not exist
    std::vector<std::vector<size_t>> cycles;
    std::vector<size_t> roots;
};

Tree analyse(Connection &db)
{
    Tree t;
    t.rows = readRows(db);
    for (size_t i = 0; i < t.rows.size(); ++i)
        t.byId[t.rows[i].id].push_back(i);
    auto parentOf = [&](size_t i) -> qint64 {
        const Row &r = t.rows[i];
        if (r.pid == QLatin1String("0") || r.pid.isEmpty())
            return -1;
        auto it = t.byId.constFind(r.pid);
        return it == t.byId.constEnd() ? -2 : qint64(it->front());
    };
    // Follow each row's parents once: 0 new, 1 on the current path, 2 done.
    std::vector<char> state(t.rows.size(), 0);
    std::vector<size_t> path;
    for (size_t start = 0; start < t.rows.size(); ++start) {
        size_t i = start;
        path.clear();
        bool ended = false; // at a root or a missing parent
        while (state[i] == 0) {
            state[i] = 1;
            path.push_back(i);
            const qint64 p = parentOf(i);
            if (p < 0) {
                if (p == -1)
                    t.roots.push_back(i);
                else
                    t.missingParent.push_back(i);
                ended = true;
                break;
            }
            i = size_t(p);
        }
        if (!ended && state[i] == 1)
            t.cycles.emplace_back(std::find(path.begin(), path.end(), i), path.end());
        for (size_t k : path)
            state[k] = 2;
    }
    return t;
}

QString idOf(const Tree &t, size_t i) { return t.rows[i].id; }

QStringList cycleIds(const Tree &t, const std::vector<size_t> &cycle)
{
    QStringList ids;
    for (size_t k : cycle)
        ids << idOf(t, k);
    return ids;
}

bool isWordOrOdf(const QByteArray &head)
{
    // Word 97 files are OLE compound files; .docx and .odt are zip packages;
    // an imported RTF file is stored as it is too.
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")) || head.startsWith("PK\x03\x04")
           || head.startsWith("{\\rtf");
}

} // namespace

namespace {
void checkTree(ProjectFile &project, std::vector<Problem> &problems);
}

namespace {

// The engine's integrity report, one finding a line, said in Chinese. Pages
// the report only lists as unused are gathered into one line.
struct PageRanges
{
    std::vector<qint64> pages;
    QString text() const
    {
        QStringList parts;
        for (size_t i = 0; i < pages.size();) {
            size_t j = i;
            while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
                ++j;
            parts << (j == i ? QString::number(pages[i]) : QStringLiteral("%1–%2").arg(pages[i]).arg(pages[j]));
            i = j + 1;
        }
        return parts.join(QStringLiteral("、"));
    }
};

QString translateFinding(QString line)
{
    struct Pattern
    {
        const char *english;
        const char *chinese;
    };
    // Where in the tree the finding lies, then what it is.
    static const Pattern places[] = {
        {R"(^On tree page (\d+) cell (\d+): )", "第 %1 页（第 %2 个单元）："},
        {R"(^On page (\d+) at right child: )", "第 %1 页的右子页："},
        {R"(^Main freelist: )", "空闲页链："},
        {R"(^Freelist: )", "空闲页链："},
        {R"(^Page (\d+): )", "第 %1 页："},
    };
    static const Pattern findings[] = {
        {R"(^btreeInitPage\(\) returns error code (\d+)$)", "页面内容已损坏，无法解读（错误代码 %1）"},
        {R"(^unable to get the page\. error code=(\d+)$)", "无法读取这一页（错误代码 %1）"},
        {R"(^Failed to read ptrmap key=(\d+)$)", "第 %1 页在指针映射中的记录无法读取"},
        {R"(^Bad ptr map entry key=(\d+) expected=\((\d+),(\d+)\) got=\((\d+),(\d+)\)$)",
         "第 %1 页在指针映射中的记录不对（应为 %2,%3，实为 %4,%5）"},
        {R"(^(\d+) of (\d+) pages missing from overflow list starting at (\d+)$)",
         "从第 %3 页起的溢出页链缺少 %2 页中的 %1 页"},
        {R"(^invalid page number (\d+)$)", "引用了不存在的第 %1 页"},
        {R"(^2nd reference to page (\d+)$)", "第 %1 页被引用了两次"},
        {R"(^Pointer map page (\d+) is referenced$)", "指针映射页 %1 被当作数据页引用"},
        {R"(^freelist leaf count too big on page (\d+)$)", "第 %1 页的空闲页计数过大"},
        {R"(^Rowid (-?\d+) out of order$)", "行号 %1 的顺序错误"},
        {R"(^Child page depth differs$)", "子页的深度不一致"},
        {R"(^Multiple uses for byte (\d+) of page (\d+)$)", "第 %2 页的第 %1 字节被重复使用"},
        {R"(^Fragmentation of (\d+) bytes reported as (\d+) on page (\d+)$)", "第 %3 页的碎片字节数应为 %1，记录为 %2"},
        {R"(^Extends off end of page$)", "内容超出页尾"},
        {R"(^Corruption detected in cell (\d+) on page (\d+)$)", "第 %2 页的第 %1 个单元已损坏"},
        {R"(^row (\d+) missing from index (\S+)$)", "索引 %2 缺少第 %1 行"},
        {R"(^wrong # of entries in index (\S+)$)", "索引 %1 的条目数不对"},
        {R"(^non-unique entry in index (\S+)$)", "索引 %1 中有重复的条目"},
        {R"(^NULL value in (\S+)$)", "%1 中有不应为空的空值"},
        {R"(^max rootpage \((\d+)\) disagrees with header \((\d+)\)$)", "最大的根页 %1 与文件头记录的 %2 不一致"},
        {R"(^overflow list length is (\d+) but should be (\d+)$)", "溢出页链长 %1 页，应为 %2 页"},
    };
    const auto apply = [](const Pattern &p, QString &text, bool whole) -> QString {
        const QRegularExpression re(QString::fromUtf8(p.english));
        const QRegularExpressionMatch m = re.match(text);
        if (!m.hasMatch())
            return QString();
        QString out = QString::fromUtf8(p.chinese);
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            out = out.arg(m.captured(i));
        text = whole ? QString() : text.mid(m.capturedLength());
        return out;
    };
    QString prefix;
    for (bool found = true; found;) {
        found = false;
        for (const Pattern &p : places) {
            const QString place = apply(p, line, false);
            if (!place.isEmpty()) {
                prefix += place;
                found = true;
                break;
            }
        }
    }
    for (const Pattern &p : findings) {
        const QString what = apply(p, line, true);
        if (!what.isEmpty())
            return prefix + what;
    }
    // A finding this program does not know by its words: where it is, and that it is there.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QStringList numbers;
    for (auto it = number.globalMatch(line); it.hasNext();)
        numbers << it.next().captured();
    return prefix + (numbers.isEmpty() ? QStringLiteral("数据库结构有一处错误")
                                       : QStringLiteral("数据库结构有一处错误（涉及的数字：%1）").arg(numbers.join(QStringLiteral("、"))));
}

} // namespace

QStringList integrityFindings(const QStringList &report)
{
    static const QRegularExpression unused(QStringLiteral("^Page (\\d+) is never used$"));
    QStringList lines;
    PageRanges never;
    for (const QString &row : report)
        for (QString line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            line = line.trimmed();
            if (line.isEmpty() || line == QLatin1String("ok") || line.startsWith(QLatin1String("*** in database")))
                continue;
            const QRegularExpressionMatch m = unused.match(line);
            if (m.hasMatch())
                never.pages.push_back(m.captured(1).toLongLong());
            else
                lines << translateFinding(line);
        }
    if (!never.pages.empty()) {
        std::sort(never.pages.begin(), never.pages.end());
        lines << QStringLiteral("%1 页没有被任何表使用（多半是损坏的页之后无法到达）：第 %2 页")
                     .arg(never.pages.size())
                     .arg(never.text());
    }
    if (!lines.isEmpty())
        lines.prepend(QStringLiteral("发现 %1 处问题").arg(lines.size()));
    return lines;
}

QString unreadableMessage(const DatabaseError &e)
{
    switch (e.code() & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("读到这里停止：有数据页已损坏或无法解密，之后的内容无法检查");
    case SQLITE_IOERR:
        return QStringLiteral("读到这里停止：读取文件时发生磁盘错误");
    default:
        return QStringLiteral("读到这里停止：数据库出错（错误代码 %1）").arg(e.code());
    }
}

QStringList damage(ProjectFile &project)
{
    Connection &db = project.connection();
    // A page that cannot be read stops the engine's check: that is the finding.
    QStringList report;
    try {
        Query q(db);
        q.exec(QStringLiteral("PRAGMA integrity_check"));
        while (!q.eof()) {
            report << q.textAt(0);
            q.next();
        }
        return integrityFindings(report);
    } catch (const DatabaseError &e) {
        QStringList lines = integrityFindings(report);
        lines << unreadableMessage(e);
        return lines;
    }
}

QStringList damage(const QString &path)
{
    ProjectFile project;
    project.open(path, ProjectFile::Access::Read);
    return damage(project);
}

std::vector<Problem> check(ProjectFile &project)
{
    std::vector<Problem> problems;
    for (const QString &line : damage(project))
        problems.push_back({QStringLiteral("integrity"), QString(), QStringLiteral("数据库完整性检查：") + line});
    try {
        checkTree(project, problems);
    } catch (const DatabaseError &e) {
        // The rest of the file cannot be read: what was found so far stands.
        if (problems.empty())
            throw;
        problems.push_back({QStringLiteral("integrity"), QString(), QStringLiteral("工程树检查：") + unreadableMessage(e)});
    }
    return problems;
}

namespace {
void checkTree(ProjectFile &project, std::vector<Problem> &problems)
{
    Connection &db = project.connection();
    const Tree t = analyse(db);
    qint64 highest = 0;
    for (auto it = t.byId.constBegin(); it != t.byId.constEnd(); ++it) {
        if (it->size() > 1)
            problems.push_back({QStringLiteral("duplicate-id"), it.key(),
                                QStringLiteral("ID %1 出现在 %2 行中").arg(it.key()).arg(it->size())});
        if (!isNumber(it.key()))
            problems.push_back({QStringLiteral("non-numeric-id"), it.key(),
                                QStringLiteral("ID 不是数字：“%1”").arg(it.key())});
        else
            highest = std::max(highest, it.key().toLongLong());
    }
    // lastId is read as MAX(ID): IDs stored as text compare above every number.
    const qint64 lastId = project.maxId();
    if (lastId < highest)
        problems.push_back({QStringLiteral("lastid-behind"), QString(),
                            QStringLiteral("MAX(ID) 读出 %1，而最大的 ID 是 %2：新节点的 ID 会重复").arg(lastId).arg(highest)});
    for (size_t i : t.missingParent)
        problems.push_back({QStringLiteral("missing-parent"), idOf(t, i),
                            QStringLiteral("节点 %1 的父节点 %2 不存在").arg(idOf(t, i), t.rows[i].pid)});
    for (const std::vector<size_t> &cycle : t.cycles)
        problems.push_back({QStringLiteral("cycle"), idOf(t, cycle.front()),
                            QStringLiteral("父节点构成循环：%1").arg(cycleIds(t, cycle).join(QStringLiteral(" → ")))});
    QStringList statistics;
    for (const Row &r : t.rows) {
        if (nodekind::isDocument(r.sid) && r.size > 0 && !isWordOrOdf(r.head))
            problems.push_back({QStringLiteral("not-a-document"), r.id,
                                QStringLiteral("节点 %1 保存的内容不是 Word 或 ODF 文档").arg(r.id)});
        if (r.tid == QLatin1String("-1") && nodekind::isFolder(r.sid))
            statistics << r.id;
    }
    if (statistics.size() > 1)
        problems.push_back({QStringLiteral("statistics-folders"), QString(),
                            QStringLiteral("有 %1 个统计文件夹：%2").arg(statistics.size()).arg(statistics.join(QLatin1Char(' ')))});
    if (!hasPointerMap(db))
        problems.push_back({QStringLiteral("no-auto-vacuum"), QString(), NoAutoVacuumMessage});
    for (historycheck::Finding &f : historycheck::check(db))
        problems.push_back({std::move(f.kind), std::move(f.id), std::move(f.detail)});
}
} // namespace

QStringList repair(ProjectFile &project)
{
    Connection &db = project.connection();
    QStringList done;
    WriteTransaction transaction(db);
    Query q(db);
    {
        bool damaged = false;
        Query check(db);
        check.exec(QStringLiteral("PRAGMA integrity_check"));
        damaged = check.eof() || check.textAt(0) != QLatin1String("ok");
        check.close();
        if (damaged) {
            db.execute(QStringLiteral("REINDEX"));
            done << QStringLiteral("已重建索引");
        }
    }
    // IDs stored as numeric text: the same number, stored as a number, unless that number is taken.
    {
        const Tree t = analyse(db);
        for (const Row &r : t.rows) {
            if (r.type != QLatin1String("text") || !isNumber(r.id) || t.byId.value(r.id).size() > 1)
                continue;
            q.setSql(QStringLiteral("Update ZLTable Set ID=:n Where rowid=:r"));
            q.setInt(QStringLiteral("n"), r.id.toLongLong());
            q.setInt(QStringLiteral("r"), r.rowid);
            q.open();
            done << QStringLiteral("ID “%1” 改存为数字").arg(r.id);
        }
    }
    const Tree t = analyse(db);
    std::vector<size_t> tops = t.missingParent;
    for (const std::vector<size_t> &cycle : t.cycles)
        tops.push_back(*std::min_element(cycle.begin(), cycle.end(), [&](size_t a, size_t b) {
            return t.rows[a].id.toLongLong() < t.rows[b].id.toLongLong();
        }));
    // The root: the first row of kind -1 that the walk reached.
    qint64 rootIndex = -1;
    for (size_t i : t.roots)
        if (nodekind::isRoot(t.rows[i].sid) && (rootIndex < 0 || t.rows[i].rowid < t.rows[size_t(rootIndex)].rowid))
            rootIndex = qint64(i);
    if (!tops.empty() && rootIndex >= 0) {
        const QString rootId = t.rows[size_t(rootIndex)].id;
        QString folder;
        for (const Row &r : t.rows)
            if (r.pid == rootId && nodekind::isFolder(r.sid) && r.tid.isEmpty()) {
                q.setSql(QStringLiteral("Select Name From ZLTable Where rowid=:r"));
                q.setInt(QStringLiteral("r"), r.rowid);
                q.open();
                if (!q.eof() && q.textAt(0) == RecoveredFolderName)
                    folder = r.id;
            }
        if (folder.isEmpty()) {
            qint64 highest = 0;
            for (const Row &r : t.rows)
                if (isNumber(r.id))
                    highest = std::max(highest, r.id.toLongLong());
            const qint64 id = project.nextFreeId(highest);
            project.insertFolder(id, qint64(t.rows.size()), rootId, RecoveredFolderName);
            folder = QString::number(id);
            done << QStringLiteral("在根节点下新建文件夹“%1”（ID %2）").arg(RecoveredFolderName, folder);
        }
        for (size_t i : tops) {
            q.setSql(QStringLiteral("Update ZLTable Set PID=:p Where rowid=:r"));
            q.setInt(QStringLiteral("p"), folder.toLongLong());
            q.setInt(QStringLiteral("r"), t.rows[i].rowid);
            q.open();
            done << QStringLiteral("节点 %1（原父节点 %2）移到“%3”下").arg(t.rows[i].id, t.rows[i].pid, RecoveredFolderName);
        }
    }
    // One statistics folder: the others keep their content as plain folders.
    std::vector<const Row *> statistics;
    for (const Row &r : t.rows)
        if (r.tid == QLatin1String("-1") && nodekind::isFolder(r.sid))
            statistics.push_back(&r);
    std::sort(statistics.begin(), statistics.end(),
              [](const Row *a, const Row *b) { return a->id.toLongLong() < b->id.toLongLong(); });
    for (size_t k = 1; k < statistics.size(); ++k) {
        q.setSql(QStringLiteral("Update ZLTable Set TID=:t Where rowid=:r"));
        q.setText(QStringLiteral("t"), QString());
        q.setInt(QStringLiteral("r"), statistics[k]->rowid);
        q.open();
        done << QStringLiteral("多余的统计文件夹 %1 改为普通文件夹").arg(statistics[k]->id);
    }
    done << historycheck::repair(db);
    if (content::hasTables(db))
        content::rebuild(db);
    transaction.commit();
    if (!hasPointerMap(db)) {
        convertToAutoVacuum(project);
        done << QStringLiteral("已转换为启用自动清理（auto_vacuum）的文件");
    }
    return done;
}

bool hasPointerMap(Connection &db)
{
    Query q(db);
    q.exec(QStringLiteral("PRAGMA auto_vacuum"));
    return !q.eof() && q.intAt(0) != 0;
}

namespace {
qint64 pragmaValue(Connection &db, const QString &pragma)
{
    Query q(db);
    q.exec(QStringLiteral("PRAGMA ") + pragma);
    return q.eof() ? 0 : q.intAt(0);
}

qint64 rowCount(Connection &db, const QString &schema)
{
    Query q(db);
    q.exec(QStringLiteral("Select Count(*) From %1.ZLTable").arg(schema));
    return q.intAt(0);
}
} // namespace

void removeLeftovers(const QString &projectPath)
{
    fs::removeLeftovers(QFileInfo(projectPath).absolutePath(), SideFilePrefix);
    fs::removeLeftovers(QFileInfo(projectPath).absolutePath(), CopySideFilePrefix);
}

void convertToAutoVacuum(ProjectFile &project)
{
    Connection &db = project.connection();
    const QString path = project.path();
    // Through a link the file itself is replaced, not the link.
    const QFileInfo file(QFileInfo(path).canonicalFilePath());
    const QByteArray password = Passwords::password(PasswordKind::Project);
    const auto fail = [](const QString &why) {
        return Error(QStringLiteral("无法转换为启用自动清理的文件：%1").arg(why));
    };

    // A second connection holds the write lock from the copy to the rename,
    // so nothing another writer stores in between is left behind in the old file.
    Connection lock;
    lock.setPath(file.filePath());
    lock.setPassword(password);
    lock.connect();
    WriteTransaction held(lock);

    // Named with the process id: a killed run's copy goes at the next run.
    removeLeftovers(file.filePath());
    QTemporaryFile side(file.absoluteDir().filePath(
        SideFilePrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX.GZL")));
    if (!side.open())
        throw fail(QStringLiteral("无法在文件夹中创建文件：%1").arg(file.absolutePath()));
    side.close();
    const QString alias = QStringLiteral("cf_convert");
    {
        Query attach(db);
        attach.setSql(QStringLiteral("ATTACH DATABASE :f AS cf_convert KEY :k"));
        attach.setText(QStringLiteral("f"), side.fileName());
        attach.setBlob(QStringLiteral("k"), password);
        attach.open();
    }
    try {
        // An attached file takes the engine's defaults, not the main file's settings.
        db.pinCipher(alias);
        db.execute(QStringLiteral("PRAGMA cf_convert.auto_vacuum = FULL"));
        // Deferred, not a WriteTransaction: lock holds main's write lock, and
        // only the attached copy is written.
        db.beginTransaction();
        try {
            Query q(db);
            q.exec(QStringLiteral("Select sqlcipher_export('cf_convert')"));
            q.close();
            // What the export leaves out.
            db.execute(QStringLiteral("PRAGMA cf_convert.user_version = %1").arg(pragmaValue(db, QStringLiteral("main.user_version"))));
            db.execute(QStringLiteral("PRAGMA cf_convert.application_id = %1")
                           .arg(pragmaValue(db, QStringLiteral("main.application_id"))));
            if (pragmaValue(db, QStringLiteral("cf_convert.auto_vacuum")) == 0
                || rowCount(db, QStringLiteral("main")) != rowCount(db, alias))
                throw fail(QStringLiteral("副本与原文件不一致"));
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
        db.execute(QStringLiteral("DETACH DATABASE cf_convert"));
    } catch (const DatabaseError &e) {
        try {
            db.execute(QStringLiteral("DETACH DATABASE cf_convert"));
        } catch (...) {
        }
        throw fail(e.message());
    } catch (...) {
        try {
            db.execute(QStringLiteral("DETACH DATABASE cf_convert"));
        } catch (...) {
        }
        throw;
    }
    {
        // The copy opens as a project file does, and is sound.
        Connection check;
        check.setPath(side.fileName());
        check.setPassword(password);
        check.connect();
        Query q(check);
        q.exec(QStringLiteral("PRAGMA integrity_check"));
        if (q.eof() || q.textAt(0) != QLatin1String("ok"))
            throw fail(QStringLiteral("副本未通过完整性检查"));
    }
    QFile::setPermissions(side.fileName(), file.permissions());
    fs::replaceWith(side.fileName(), file.filePath());
    side.setAutoRemove(false);
    project.open(path);
}

} // namespace cf::projectcheck

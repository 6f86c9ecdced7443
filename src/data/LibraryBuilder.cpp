#include "data/LibraryBuilder.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "data/SideFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <sys/stat.h>

namespace cf {

namespace {

const QString ManifestFile = QStringLiteral("templates.csv");

[[noreturn]] void failAt(const QString &file, int line, const QString &message)
{
    if (line > 0)
        throw Error(QStringLiteral("%1:%2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(message));
    throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), message));
}

QByteArray readWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        failAt(path, 0, QStringLiteral("无法读取文件"));
    return f.readAll();
}

struct CodeRow
{
    QString code, name;
};

struct TemplateEntry
{
    QString name;
    bool folder = false;
    QString file; // absolute path of a document
    QString typeId, code;
    QList<TemplateEntry> children;
};

struct ManifestRow
{
    int line = 0;
    QString typeId, code;
    bool used = false;
};

QList<CodeRow> readCodeTable(const QString &path, int codeLength, const QSet<QString> *parents, int parentLength,
                             const QString &what, QSet<QString> &seen)
{
    if (!QFileInfo(path).isFile())
        failAt(path, 0, QStringLiteral("缺少编码表文件"));
    if (QFileInfo(path).isSymLink())
        failAt(path, 0, QStringLiteral("是符号链接：模板库只收源文件夹里的普通文件"));
    QList<CodeRow> rows;
    for (const LibraryBuilder::Record &r : LibraryBuilder::readCsv(path)) {
        if (r.fields.size() != 2)
            failAt(path, r.line, QStringLiteral("应有 2 列（编码,名称），实有 %1 列").arg(r.fields.size()));
        const QString code = r.fields[0].trimmed();
        const QString name = r.fields[1].trimmed();
        if (code.isEmpty())
            failAt(path, r.line, QStringLiteral("%1编码为空").arg(what));
        if (name.isEmpty())
            failAt(path, r.line, QStringLiteral("%1 %2 没有名称").arg(what, code));
        if (codeLength > 0 && code.size() != codeLength)
            failAt(path, r.line, QStringLiteral("%1编码 %2 应为 %3 位").arg(what, code).arg(codeLength));
        if (codeLength == 0 && code.size() <= parentLength)
            failAt(path, r.line, QStringLiteral("%1编码 %2 应长于 %3 位").arg(what, code).arg(parentLength));
        if (parents && !parents->contains(code.left(parentLength)))
            failAt(path, r.line, QStringLiteral("%1编码 %2 的前 %3 位不是已列出的上级编码").arg(what, code).arg(parentLength));
        if (seen.contains(code))
            failAt(path, r.line, QStringLiteral("%1编码 %2 重复").arg(what, code));
        seen.insert(code);
        rows.append({code, name});
    }
    return rows;
}

QHash<QString, ManifestRow> readManifest(const QString &root, const QSet<QString> &subItems)
{
    QHash<QString, ManifestRow> rows;
    const QString path = QDir(root).filePath(ManifestFile);
    if (!QFileInfo(path).isFile())
        return rows;
    if (QFileInfo(path).isSymLink())
        failAt(path, 0, QStringLiteral("是符号链接：模板库只收源文件夹里的普通文件"));
    for (const LibraryBuilder::Record &r : LibraryBuilder::readCsv(path)) {
        if (r.fields.size() != 3)
            failAt(path, r.line, QStringLiteral("应有 3 列（文件,TypeID,Code），实有 %1 列").arg(r.fields.size()));
        const QString file = QDir::cleanPath(r.fields[0].trimmed());
        const QString typeId = r.fields[1].trimmed();
        const QString code = r.fields[2].trimmed();
        if (file.isEmpty() || QDir::isAbsolutePath(file) || file.startsWith(QLatin1String("..")))
            failAt(path, r.line, QStringLiteral("文件名必须是模板文件夹内的相对路径：%1").arg(r.fields[0]));
        const QFileInfo target(QDir(root).filePath(file));
        if (!target.isFile())
            failAt(path, r.line, QStringLiteral("文件不存在：%1").arg(file));
        if (target.isSymLink())
            failAt(path, r.line, QStringLiteral("是符号链接，不会存入模板库：%1").arg(file));
        if (!LibraryBuilder::isDocumentFile(file))
            failAt(path, r.line, QStringLiteral("不是文档文件（.doc、.docx、.odt）：%1").arg(file));
        // These types mark the generated acceptance records in a project.
        static const QStringList reserved {QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-3"),
                                           QStringLiteral("-4")};
        if (reserved.contains(typeId))
            failAt(path, r.line, QStringLiteral("TypeID %1 为程序保留，不能用于模板").arg(typeId));
        if (!code.isEmpty() && !subItems.contains(code))
            failAt(path, r.line, QStringLiteral("编码 %1 不在 F_FX.csv 中").arg(code));
        if (rows.contains(file))
            failAt(path, r.line, QStringLiteral("文件重复列出：%1（第 %2 行已列出）").arg(file).arg(rows[file].line));
        rows.insert(file, {r.line, typeId, code});
    }
    return rows;
}

// A regular file or folder itself, not a link to one and not a device or pipe.
bool isPlainEntry(const QString &path, bool *isDir)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *isDir = S_ISDIR(st.st_mode);
    return S_ISDIR(st.st_mode) || S_ISREG(st.st_mode);
}

QList<TemplateEntry> scanFolder(const QString &root, const QString &relative, QHash<QString, ManifestRow> &manifest,
                                QStringList &skippedLinks)
{
    const QDir dir(relative.isEmpty() ? root : QDir(root).filePath(relative));
    struct Item
    {
        bool hasOrder;
        qint64 order;
        QString caption, fileName;
        bool isDir;
    };
    QList<Item> items;
    const QFileInfoList infos = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        // A link may lead out of the source folder (to the builder's own files)
        // or back up the tree: only what lies in the folder itself is stored.
        bool isDir = false;
        if (!isPlainEntry(info.filePath(), &isDir)) {
            if (info.isSymLink())
                skippedLinks << QDir::toNativeSeparators(info.filePath());
            continue;
        }

        if (!isDir && !LibraryBuilder::isDocumentFile(info.fileName()))
            continue; // code tables, the manifest, notes of the author
        qint64 order = -1;
        const QString name = LibraryBuilder::caption(info.fileName(), isDir, &order);
        if (name.isEmpty())
            failAt(info.filePath(), 0, QStringLiteral("去掉序号和扩展名后名称为空"));
        items.append({order >= 0, order, name, info.fileName(), isDir});
    }
    // Numbered entries first by number, then the rest by caption.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.hasOrder != b.hasOrder)
            return a.hasOrder;
        if (a.order != b.order)
            return a.order < b.order;
        if (a.caption != b.caption)
            return a.caption < b.caption;
        return a.fileName < b.fileName;
    });

    QList<TemplateEntry> out;
    for (const Item &item : items) {
        const QString rel = relative.isEmpty() ? item.fileName : relative + QLatin1Char('/') + item.fileName;
        TemplateEntry e;
        e.name = item.caption;
        e.folder = item.isDir;
        if (item.isDir) {
            e.children = scanFolder(root, rel, manifest, skippedLinks);
        } else {
            e.file = QDir(root).filePath(rel);
            auto it = manifest.find(rel);
            if (it != manifest.end()) {
                e.typeId = it->typeId;
                e.code = it->code;
                it->used = true;
            }
        }
        out.append(e);
    }
    return out;
}

void countEntries(const QList<TemplateEntry> &entries, LibraryBuilder::Summary &s)
{
    for (const TemplateEntry &e : entries) {
        if (e.folder) {
            ++s.folders;
            countEntries(e.children, s);
        } else {
            ++s.templates;
        }
    }
}

void insertEntries(Query &q, const QList<TemplateEntry> &entries, qint64 parentId, qint64 &lastId)
{
    for (const TemplateEntry &e : entries) {
        const qint64 id = ++lastId;
        q.setSql(QStringLiteral("INSERT INTO Templet (ID, ParentID, Name, SID, TypeID, Code, GridFile)"
                                " VALUES(:i,:p,:n,:s,:t,:c,:g)"));
        q.setInt(QStringLiteral("i"), id);
        q.setInt(QStringLiteral("p"), parentId);
        q.setText(QStringLiteral("n"), e.name);
        q.setInt(QStringLiteral("s"), e.folder ? 0 : 1);
        q.setText(QStringLiteral("t"), e.typeId);
        q.setText(QStringLiteral("c"), e.code);
        if (e.folder) {
            q.setNull(QStringLiteral("g"));
        } else {
            const QByteArray bytes = readWholeFile(e.file);
            if (bytes.isEmpty())
                failAt(e.file, 0, QStringLiteral("文档文件为空"));
            q.setBlob(QStringLiteral("g"), deflateBytes(bytes));
        }
        q.open();
        if (e.folder)
            insertEntries(q, e.children, id, lastId);
    }
}

void insertCodes(Query &q, const QString &table, const QString &keyColumn, const QList<CodeRow> &rows)
{
    q.setSql(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES(:c,:n)").arg(table, keyColumn));
    for (const CodeRow &r : rows) {
        q.setText(QStringLiteral("c"), r.code);
        q.setText(QStringLiteral("n"), r.name);
        q.open();
    }
}

// Word accepts bookmark names of up to 40 letters, digits and underscores, starting with a letter.
bool isBookmarkName(const QString &name)
{
    if (name.isEmpty() || name.size() > 40 || !name.at(0).isLetter())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
}

} // namespace

bool LibraryBuilder::isDocumentFile(const QString &fileName)
{
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".doc")) || lower.endsWith(QLatin1String(".docx"))
           || lower.endsWith(QLatin1String(".odt"));
}

QString LibraryBuilder::caption(const QString &fileName, bool isDir, qint64 *order)
{
    QString name = fileName;
    if (!isDir) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    qint64 number = -1;
    int digits = 0;
    while (digits < name.size() && digits < 18 && name.at(digits).isDigit() && name.at(digits).unicode() < 128)
        ++digits;
    if (digits > 0 && digits < name.size() && name.at(digits) == QLatin1Char('_')) {
        number = name.left(digits).toLongLong();
        name = name.mid(digits + 1);
    }
    if (order)
        *order = number;
    return name.trimmed();
}

QList<LibraryBuilder::Record> LibraryBuilder::readCsv(const QString &path)
{
    QByteArray bytes = readWholeFile(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<Record> records;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder(raw);
        if (decoder.hasError())
            failAt(path, lineNo, QStringLiteral("不是 UTF-8 文本"));
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        QStringList fields;
        QString field;
        bool quoted = false;
        bool wasQuoted = false;
        for (int k = 0; k < line.size(); ++k) {
            const QChar c = line.at(k);
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    if (k + 1 < line.size() && line.at(k + 1) == QLatin1Char('"')) {
                        field += c;
                        ++k;
                    } else {
                        quoted = false;
                    }
                } else {
                    field += c;
                }
            } else if (c == QLatin1Char(',')) {
                fields << field;
                field.clear();
                wasQuoted = false;
            } else if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
                field.clear();
                quoted = true;
                wasQuoted = true;
            } else if (wasQuoted && !c.isSpace()) {
                failAt(path, lineNo, QStringLiteral("引号之后、逗号之前有多余的文字"));
            } else {
                field += c;
            }
        }
        if (quoted)
            failAt(path, lineNo, QStringLiteral("引号没有结束"));
        fields << field;
        records.append({lineNo, fields});
    }
    return records;
}

LibraryBuilder::Summary LibraryBuilder::buildLibrary(const QString &sourceDir, const QString &outPath)
{
    const QString root = QFileInfo(sourceDir).absoluteFilePath();
    if (!QFileInfo(root).isDir())
        failAt(sourceDir, 0, QStringLiteral("模板源文件夹不存在"));

    QSet<QString> divisions, subDivisions, subItems;
    const QList<CodeRow> fb = readCodeTable(QDir(root).filePath(QStringLiteral("F_Fb.csv")), 2, nullptr, 0,
                                            QStringLiteral("分部"), divisions);
    const QList<CodeRow> zfb = readCodeTable(QDir(root).filePath(QStringLiteral("F_ZFb.csv")), 4, &divisions, 2,
                                             QStringLiteral("子分部"), subDivisions);
    const QList<CodeRow> fx = readCodeTable(QDir(root).filePath(QStringLiteral("F_FX.csv")), 0, &subDivisions, 4,
                                            QStringLiteral("分项"), subItems);
    QHash<QString, ManifestRow> manifest = readManifest(root, subItems);
    Summary summary;
    const QList<TemplateEntry> tree = scanFolder(root, QString(), manifest, summary.skippedLinks);
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it)
        if (!it->used) // a document inside a hidden folder, say
            failAt(QDir(root).filePath(ManifestFile), it->line, QStringLiteral("文件不在模板树中：%1").arg(it.key()));

    countEntries(tree, summary);
    summary.divisions = int(fb.size());
    summary.subDivisions = int(zfb.size());
    summary.subItems = int(fx.size());

    DatabaseSideFile side(outPath);
    {
        const QByteArray password = Passwords::password(PasswordKind::Library);
        Connection db;
        db.createEncrypted(side.path(), password);
        schema::createLibraryTables(db);
        WriteTransaction transaction(db);
        {
            Query q(db);
            qint64 lastId = 0;
            insertEntries(q, tree, 0, lastId);
            insertCodes(q, QStringLiteral("F_Fb"), QStringLiteral("Code"), fb);
            insertCodes(q, QStringLiteral("F_ZFb"), QStringLiteral("ZFbCode"), zfb);
            insertCodes(q, QStringLiteral("F_FX"), QStringLiteral("Code"), fx);
        }
        transaction.commit();
        db.disconnect();
    }
    side.commit();
    return summary;
}

int LibraryBuilder::buildSeed(const QString &csvPath, const QString &outPath)
{
    if (!QFileInfo(csvPath).isFile())
        failAt(csvPath, 0, QStringLiteral("文件不存在"));
    struct Row
    {
        QString name, value, bookMark;
        qint64 isShow, refFlag;
    };
    QList<Row> rows;
    QHash<QString, int> names;
    for (const Record &r : readCsv(csvPath)) {
        if (r.fields.size() != 5)
            failAt(csvPath, r.line, QStringLiteral("应有 5 列（Name,Value,IsShow,RefFlag,BookMark），实有 %1 列")
                                        .arg(r.fields.size()));
        Row row;
        row.name = r.fields[0].trimmed();
        row.value = r.fields[1].trimmed();
        row.bookMark = r.fields[4].trimmed();
        bool okShow = false, okRef = false;
        row.isShow = r.fields[2].trimmed().toLongLong(&okShow);
        row.refFlag = r.fields[3].trimmed().toLongLong(&okRef);
        if (row.name.isEmpty())
            failAt(csvPath, r.line, QStringLiteral("字段名称为空"));
        if (names.contains(row.name))
            failAt(csvPath, r.line, QStringLiteral("字段“%1”重复（第 %2 行已有）").arg(row.name).arg(names[row.name]));
        if (!okShow || !okRef)
            failAt(csvPath, r.line, QStringLiteral("IsShow 和 RefFlag 必须是整数"));
        if (!row.bookMark.isEmpty() && !isBookmarkName(row.bookMark))
            failAt(csvPath, r.line, QStringLiteral("书签名“%1”不合用：以文字开头，只含文字、数字和下划线，不超过 40 个字符")
                                        .arg(row.bookMark));
        names.insert(row.name, r.line);
        rows.append(row);
    }
    // The program looks these two fields up by caption.
    for (const QString &needed : {QStringLiteral("工程名称"), QStringLiteral("监理单位")})
        if (!names.contains(needed))
            failAt(csvPath, 0, QStringLiteral("缺少字段“%1”").arg(needed));

    DatabaseSideFile side(outPath);
    {
        const QByteArray password = Passwords::password(PasswordKind::Project);
        Connection db;
        db.createEncrypted(side.path(), password);
        schema::createProjectTables(db);
        WriteTransaction transaction(db);
        {
            Query q(db);
            q.setSql(QStringLiteral("INSERT INTO Config (Variable, sValue) VALUES(:v,:s)"));
            q.setText(QStringLiteral("v"), QStringLiteral("ProjectTemplet"));
            q.setText(QStringLiteral("s"), QString());
            q.open();
            q.setSql(QStringLiteral("INSERT INTO GCInfo (ID, Name, Value, IsShow, RefFlag, BookMark)"
                                    " VALUES(:i,:n,:v,:s,:r,:b)"));
            qint64 id = 0;
            for (const Row &row : rows) {
                q.setInt(QStringLiteral("i"), ++id);
                q.setText(QStringLiteral("n"), row.name);
                q.setText(QStringLiteral("v"), row.value);
                q.setInt(QStringLiteral("s"), row.isShow);
                q.setInt(QStringLiteral("r"), row.refFlag);
                q.setText(QStringLiteral("b"), row.bookMark);
                q.open();
            }
        }
        transaction.commit();
        db.disconnect();
    }
    side.commit();
    return int(rows.size());
}

} // namespace cf

#include "libraries/ReferenceBuilder.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "data/SideFile.h"
#include "libraries/ReferenceLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>


namespace cf {

namespace {

[[noreturn]] void failAt(const QString &file, int line, const QString &message)
{
    if (line > 0)
        throw Error(QStringLiteral("%1:%2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(message));
    throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), message));
}

struct Title
{
    qint64 id = 0, parentId = -1;
    QString name;
    QStringList text;
};

QList<Title> readSource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        failAt(path, 0, QStringLiteral("无法读取文件"));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<Title> titles;
    std::vector<qint64> open; // the ID of the last title at each depth
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder(raw);
        if (decoder.hasError())
            failAt(path, i + 1, QStringLiteral("不是 UTF-8 文本"));
        if (line.startsWith(QLatin1Char('#'))) {
            int depth = 0;
            while (depth < line.size() && line.at(depth) == QLatin1Char('#'))
                ++depth;
            const QString name = line.mid(depth).trimmed();
            if (name.isEmpty())
                failAt(path, i + 1, QStringLiteral("标题为空"));
            if (depth > int(open.size()) + 1)
                failAt(path, i + 1, QStringLiteral("标题层级跳级：上一级只有 %1 层").arg(open.size()));
            open.resize(size_t(depth - 1));
            Title t;
            t.id = titles.size() + 1;
            t.parentId = open.empty() ? -1 : open.back();
            t.name = name;
            open.push_back(t.id);
            titles.append(t);
            continue;
        }
        if (line.startsWith(QLatin1Char('\\')))
            line.remove(0, 1);
        if (titles.isEmpty()) {
            if (line.trimmed().isEmpty())
                continue;
            failAt(path, i + 1, QStringLiteral("第一个标题（# 标题）之前有正文"));
        }
        titles.last().text << line;
    }
    for (Title &t : titles) {
        while (!t.text.isEmpty() && t.text.first().trimmed().isEmpty())
            t.text.removeFirst();
        while (!t.text.isEmpty() && t.text.last().trimmed().isEmpty())
            t.text.removeLast();
    }
    return titles;
}

} // namespace

ReferenceBuilder::Summary ReferenceBuilder::build(const QString &sourceDir, const QString &outPath)
{
    const QDir dir(sourceDir);
    if (!QFileInfo(sourceDir).isDir())
        failAt(sourceDir, 0, QStringLiteral("源文件夹不存在"));
    const QStringList clauseTables = reference::clauseTables();
    const QStringList phraseTables = reference::phraseTables();

    Summary summary;
    QStringList tables; // of the kind, in order
    QHash<QString, QList<Title>> content;
    bool kindKnown = false;
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString table = info.completeBaseName();
        Kind kind;
        if (clauseTables.contains(table))
            kind = Kind::Clauses;
        else if (phraseTables.contains(table))
            kind = Kind::Phrases;
        else
            failAt(info.filePath(), 0,
                   QStringLiteral("文件名不是已知的表名（%1）").arg((clauseTables + phraseTables).join(QStringLiteral("、"))));
        if (kindKnown && kind != summary.kind)
            failAt(info.filePath(), 0, QStringLiteral("条文库（TW、TWPY）和评语库（P_…）的表不能放在同一个文件夹里"));
        summary.kind = kind;
        kindKnown = true;
        content.insert(table, readSource(info.filePath()));
    }
    if (!kindKnown)
        failAt(sourceDir, 0, QStringLiteral("文件夹中没有表文件（TW.txt、TWPY.txt 或 P_Yanshou.txt 等）"));
    tables = summary.kind == Kind::Clauses ? clauseTables : phraseTables;
    const bool bySid = summary.kind == Kind::Clauses;

    DatabaseSideFile side(outPath);
    {
        const QByteArray password = Passwords::password(PasswordKind::Reference);
        Connection db;
        db.createEncrypted(side.path(), password);
        WriteTransaction transaction(db);
        {
            Query q(db);
            for (const QString &table : tables) {
                db.execute(bySid ? QStringLiteral("CREATE TABLE %1 (ID INTEGER, SID INTEGER, PID INTEGER, Name TEXT, Value TEXT)")
                                       .arg(table)
                                 : QStringLiteral("CREATE TABLE %1 (ID INTEGER, PID INTEGER, Name TEXT, Value TEXT)").arg(table));
                q.setSql(bySid ? QStringLiteral("INSERT INTO %1 (ID, SID, PID, Name, Value) VALUES(:i,:i,:p,:n,:v)").arg(table)
                               : QStringLiteral("INSERT INTO %1 (ID, PID, Name, Value) VALUES(:i,:p,:n,:v)").arg(table));
                for (const Title &t : content.value(table)) {
                    q.setInt(QStringLiteral("i"), t.id);
                    q.setInt(QStringLiteral("p"), t.parentId);
                    q.setText(QStringLiteral("n"), t.name);
                    // Stored with the line breaks of the program's own platform.
                    q.setText(QStringLiteral("v"), t.text.join(QStringLiteral("\r\n")));
                    q.open();
                    ++summary.titles;
                }
                ++summary.tables;
            }
        }
        transaction.commit();
        db.disconnect();
    }
    side.commit();
    return summary;
}

} // namespace cf

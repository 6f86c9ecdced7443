#include "data/TemplateLibrary.h"

#include "data/Inflate.h"
#include "data/Passwords.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace cf {

void TemplateLibrary::open(const QString &path)
{
    m_db.disconnect();
    m_db.setPath(path);
    m_db.setPassword(Passwords::password(PasswordKind::Library));
    m_db.setKind(FileKind::Library);
    m_db.connect();
}

void TemplateLibrary::openChecked(const QString &path)
{
    m_db.disconnect();
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("模板库中没有资料模板：%1").arg(path));
    if (!info.isFile())
        throw Error(QStringLiteral("资料模板 %1 不是文件。").arg(path));
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            if (f.size() == 0)
                throw Error(QStringLiteral("模板库 %1 是空的（0 字节），不是模板库。").arg(path));
            if (f.read(16) == QByteArray("SQLite format 3\0", 16))
                throw Error(QStringLiteral("模板库 %1 是未加密的 SQLite 数据库，不是加密的模板库。").arg(path));
        }
    }
    open(path);
    try {
        QSet<QString> tables;
        Query q(m_db);
        q.exec(QStringLiteral("Select lower(name) From sqlite_master Where type='table'"));
        for (; !q.eof(); q.next())
            tables.insert(q.textAt(0));
        for (const CodeTable table : {CodeTable::Division, CodeTable::SubDivision, CodeTable::SubItem})
            if (!tables.contains(tableName(table).toLower()))
                throw Error(dbmessages::forCode(SQLITE_ERROR, QStringLiteral("no such table: ") + tableName(table),
                                                path, FileKind::Library));
        if (!tables.contains(QStringLiteral("templet")))
            throw Error(dbmessages::forCode(SQLITE_ERROR, QStringLiteral("no such table: Templet"), path, FileKind::Library));
        // Every page, the templates' too: they are what the project is made from.
        q.exec(QStringLiteral("PRAGMA quick_check"));
        if (q.eof() || q.textAt(0) != QLatin1String("ok"))
            throw Error(dbmessages::forCode(SQLITE_CORRUPT, {}, path, FileKind::Library));
    } catch (...) {
        m_db.disconnect();
        throw;
    }
}

qint64 TemplateLibrary::rowCount()
{
    Query q(m_db);
    q.exec(QStringLiteral("Select Count(*) as cID from Templet"));
    return q.fieldInt(QStringLiteral("cID"));
}

void TemplateLibrary::readRows(const std::function<void(TemplateRow &)> &visit)
{
    // Named columns only: GridFile stays on disk.
    Query q(m_db);
    q.exec(QStringLiteral("Select ID, ParentID, Name, SID, TypeID, Code from Templet"));
    TemplateRow row;
    while (!q.eof()) {
        row.id = q.textAt(0);
        row.parentId = q.textAt(1);
        row.name = q.textAt(2);
        row.sid = q.textAt(3);
        row.typeId = q.textAt(4);
        row.code = q.textAt(5);
        visit(row);
        q.next();
    }
}

QByteArray TemplateLibrary::templateStream(qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select GridFile from Templet Where ID=:i"));
    q.setInt(QStringLiteral("i"), id);
    q.open();
    return q.eof() ? QByteArray() : q.fieldBlob(QStringLiteral("GridFile"));
}

bool TemplateLibrary::unpackTemplate(qint64 id, const QString &path)
{
    return inflateToFile(templateStream(id), path);
}

QString TemplateLibrary::tableName(CodeTable table)
{
    switch (table) {
    case CodeTable::Division:
        return QStringLiteral("F_Fb");
    case CodeTable::SubDivision:
        return QStringLiteral("F_ZFb");
    case CodeTable::SubItem:
        return QStringLiteral("F_FX");
    }
    return {};
}

namespace {
QString keyColumn(CodeTable table)
{
    return table == CodeTable::SubDivision ? QStringLiteral("ZFbCode") : QStringLiteral("Code");
}
} // namespace

QString TemplateLibrary::codeName(CodeTable table, const QString &code)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select Name from %1 Where %2=:c").arg(tableName(table), keyColumn(table)));
    q.setText(QStringLiteral("c"), code);
    q.open();
    return q.eof() ? QString() : q.fieldText(QStringLiteral("Name"));
}

std::vector<std::pair<QString, QString>> TemplateLibrary::codes(CodeTable table)
{
    std::vector<std::pair<QString, QString>> out;
    Query q(m_db);
    q.exec(QStringLiteral("Select %2, Name from %1").arg(tableName(table), keyColumn(table)));
    while (!q.eof()) {
        out.emplace_back(q.textAt(0), q.textAt(1));
        q.next();
    }
    return out;
}

} // namespace cf

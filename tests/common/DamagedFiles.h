#pragma once

// Database files damaged the ways files are met in the field, made from a
// sound one: cut short, emptied, a byte changed, another key, no encryption,
// a folder in the file's place, a table missing.
#include "data/Database.h"
#include "data/Passwords.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cf::test {

enum class Damage { Truncated, ZeroLength, FlippedHeader, FlippedPage, WrongKey, PlainSqlite, Folder, MissingTable };

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

inline void flipByte(const QString &path, qint64 offset)
{
    QByteArray bytes = readAll(path);
    bytes[offset] = char(bytes[offset] ^ 0x5a);
    writeAll(path, bytes);
}

// The first page of a table's b-tree, from a sound file.
inline qint64 rootPage(const QString &path, PasswordKind kind, const QString &table)
{
    Connection db;
    db.setPath(path);
    db.setPassword(Passwords::password(kind));
    db.connect();
    Query q(db);
    q.setSql(QStringLiteral("Select rootpage From sqlite_master Where name=:n"));
    q.setText(QStringLiteral("n"), table);
    q.open();
    return q.eof() ? 0 : q.intAt(0);
}

// An encrypted database with that key and those tables, nothing else.
inline void makeTables(const QString &path, const QByteArray &key, const QString &sql)
{
    Connection::createEmpty(path, key);
    Connection db;
    db.setPath(path);
    db.setPassword(key);
    db.connect();
    db.execute(sql);
}

// Writes the damaged form of sound (a file of that kind) to path.
// flippedPage: the table whose first page gets the changed byte (empty: a page
// in the middle of the file); tablesButOne: the file's tables, one left out.
inline void damage(Damage how, const QString &sound, const QString &path, PasswordKind kind,
                   const QString &flippedPage, const QString &tablesButOne)
{
    constexpr qint64 PageSize = 1024;
    const QByteArray bytes = readAll(sound);
    switch (how) {
    case Damage::Truncated:
        writeAll(path, bytes.left(bytes.size() / 2 + 100));
        break;
    case Damage::ZeroLength:
        writeAll(path, {});
        break;
    case Damage::FlippedHeader:
        writeAll(path, bytes);
        flipByte(path, 40); // past the salt: the first page no longer checks out
        break;
    case Damage::FlippedPage: {
        writeAll(path, bytes);
        // No table named: a page in the middle of the file, inside a stored document.
        const qint64 page = flippedPage.isEmpty() ? bytes.size() / PageSize / 2 : rootPage(sound, kind, flippedPage) - 1;
        flipByte(path, page * PageSize + 200);
        break;
    }
    case Damage::WrongKey:
        makeTables(path, QByteArrayLiteral("another program's key"), tablesButOne + QStringLiteral(";CREATE TABLE Extra(x);"));
        break;
    case Damage::PlainSqlite:
        makeTables(path, QByteArray(), tablesButOne + QStringLiteral(";CREATE TABLE Extra(x);"));
        break;
    case Damage::Folder:
        QDir().mkpath(path);
        break;
    case Damage::MissingTable:
        makeTables(path, Passwords::password(kind), tablesButOne);
        break;
    }
}

inline QList<std::pair<const char *, Damage>> allDamage()
{
    return {{"truncated", Damage::Truncated},         {"zero-length", Damage::ZeroLength},
            {"bit-flipped header", Damage::FlippedHeader}, {"bit-flipped page", Damage::FlippedPage},
            {"wrong key", Damage::WrongKey},           {"plain SQLite", Damage::PlainSqlite},
            {"folder", Damage::Folder},                {"missing table", Damage::MissingTable}};
}

// What is left of a message once the file's path and the words the program
// names on purpose (commands, table names) are taken out: no English then.
inline QString withoutNames(QString text, const QString &path)
{
    text.remove(path);
    for (const char *word : {"chengfeng-cli", "--repair", "check", "tree", "dump", "export", "PDF", "mklib", "mkref", "SQLite", "ZLTable", "GCInfo",
                             "Config", "Templet", "F_Fb", "F_ZFb", "F_FX"})
        text.remove(QLatin1String(word));
    return text;
}

inline bool hasEnglish(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return word.match(text).hasMatch();
}

} // namespace cf::test

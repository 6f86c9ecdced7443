#pragma once

#include "base/Error.h"
#include "data/DatabaseMessages.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QFile;
struct sqlite3;
struct sqlite3_stmt;

namespace cf {

// One open encrypted database file. Every failure throws cf::DatabaseError
// with the engine's result code and a sentence for the user naming the file.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setPath(const QString &path) { m_path = path; }
    QString path() const { return m_path; }
    // The key is applied at connect time; it is never logged.
    void setPassword(const QByteArray &password) { m_password = password; }
    // What the file is to the user, for the messages.
    void setKind(FileKind kind) { m_kind = kind; }
    FileKind kind() const { return m_kind; }
    // Connects for reading only: a write-protected file can still be read.
    // A write that was cut off (a hot journal beside the file) is rolled back
    // first, as a read-write connection does; a file that cannot be written
    // then is refused with dbmessages::needsRecovery.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // From now on every write on this connection is refused with why as its
    // message (PRAGMA query_only): a damaged file must not be written further.
    void stopWrites(const QString &why);
    bool writesStopped() const { return !m_writesStopped.isEmpty(); }
    // Opens an existing file for reading and writing; never creates one.
    void connect();
    void disconnect();
    bool isConnected() const { return m_db != nullptr; }

    void beginTransaction(); // deferred
    // Takes the write lock at once, so a read inside sees what the write replaces.
    void beginImmediate();
    void commit();
    void rollback();
    // Whether a transaction is open on this connection.
    bool inTransaction() const;
    // The most bytes one value may hold in this engine.
    qint64 maxValueBytes() const;

    // Fills the blob in table.column of the row rowid, which holds a zeroblob
    // of file's size, from file in pieces: the bytes are never in memory at once.
    void writeBlobFromFile(const char *table, const char *column, qint64 rowid, QFile &file);

    // Runs statements with no parameters and no rows (schema, pragmas).
    void execute(const QString &sql);
    qint64 lastInsertRowId() const;
    // Rows changed by the last statement.
    int changes() const;
    sqlite3 *handle() const { return m_db; }

    // Creates a new empty encrypted database at path (for tools that build
    // seed files and libraries; the program itself never creates databases).
    static void createEmpty(const QString &path, const QByteArray &password);
    // createEmpty, then this connection connects to the new file with password.
    void createEncrypted(const QString &path, const QByteArray &password);

    // Keys a handle and states the cipher settings of every file of this
    // program (SQLCipher 3's: see Database.cpp), so that the file format never
    // follows the engine's defaults. schema: "main" or an attached database,
    // which ATTACH ... KEY has keyed already (only the settings are set then).
    // Throws when the engine does not take them.
    static void applyKey(sqlite3 *db, const QByteArray &password, const QString &path);
    void pinCipher(const QString &schema);

    [[noreturn]] void fail(int code) const;
    // The error for the engine's last failure on this connection.
    DatabaseError error(int code) const;

private:
    QString m_path;
    QByteArray m_password;
    FileKind m_kind = FileKind::Other;
    bool m_readOnly = false;
    QString m_writesStopped;
    sqlite3 *m_db = nullptr;
};

// One write: BEGIN IMMEDIATE now, ROLLBACK unless commit() was reached. Inside
// a transaction already open it joins that one and leaves its end to the owner.
class WriteTransaction
{
public:
    explicit WriteTransaction(Connection &connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_owner = false;
};

// A forward-only statement on one connection with named ":x" parameters.
class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Closes the query and rebuilds the parameter list from the text.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    QStringList parameterNames() const;

    void setText(const QString &name, const QString &value);
    void setInt(const QString &name, qint64 value);
    // An ID kept as text: bound as an integer when it is one, else as the text,
    // as the tree's own rows hold them.
    void setIntOrText(const QString &name, const QString &value);
    void setNull(const QString &name);
    void setBlob(const QString &name, const QByteArray &bytes);
    // The whole content of a file; a file that cannot be read throws.
    // A file larger than the engine can hold is refused before it is read.
    // Returns the bytes bound.
    const QByteArray &setBlobFromFile(const QString &name, const QString &path);

    // Runs the statement. A statement with rows is positioned on its first row;
    // any other is executed once.
    void open();
    bool eof() const { return m_eof; }
    void next();
    void close();

    int fieldIndex(const QString &name) const; // -1 when absent
    bool isNull(const QString &name) const;
    QString fieldText(const QString &name) const;   // NULL gives empty
    qint64 fieldInt(const QString &name) const;     // NULL gives 0
    QByteArray fieldBlob(const QString &name) const;
    // The field's size in bytes as read (NULL: 0).
    qint64 fieldBlobSize(const QString &name) const;
    // The hash of the field's bytes (NULL hashes as no bytes), without a copy.
    QByteArray fieldBlobHash(const QString &name) const;
    static QByteArray blobHash(const QByteArray &bytes);
    // Writes the field's bytes to path, replacing the file.
    void fieldBlobToFile(const QString &name, const QString &path) const;
    // By position, for hot loops.
    QString textAt(int column) const;
    // The column's UTF-8 bytes, valid until the next step; NULL has no data.
    QByteArrayView utf8At(int column) const;
    // The column's bytes as a blob, valid until the next step; NULL has no data.
    QByteArrayView blobAt(int column) const;
    qint64 intAt(int column) const;

    static QString tooLargeMessage(qint64 size, qint64 limit);

    // Convenience: set, bind nothing, open.
    void exec(const QString &sql) { setSql(sql); open(); }

private:
    struct Param {
        QString name;
        enum Kind { Unset, Null, Text, Int, Blob } kind = Unset;
        QByteArray bytes;
        qint64 number = 0;
    };
    Param &param(const QString &name);
    int column(const QString &name) const;

    Connection &m_connection;
    QString m_sql;
    std::vector<Param> m_params;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_eof = true;
    QHash<QString, int> m_columns; // lower-case name -> index
};

} // namespace cf

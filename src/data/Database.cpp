#include "data/Database.h"

#include "base/DiskSpace.h"
#include "base/Error.h"
#include "base/Texts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>

namespace cf {

namespace {
QString engineMessage(sqlite3 *db, int code)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

// The extended code of the failure, when the connection's last one is it.
int extendedCode(sqlite3 *db, int code)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    return (extended & 0xff) == (code & 0xff) ? extended : code;
}

constexpr int BusyTimeoutMs = 10000;

// The file format of projects, libraries and reference libraries: what
// SQLCipher 3.4.1 (the engine these files were first made with) does by
// default, stated so that an engine with other defaults (SQLCipher 4: 4096-byte
// pages, 256,000 iterations, SHA512) still reads and writes the same files.
// AES-256-CBC, the per-page HMAC, its key's 2 iterations and the salt mask are
// the same in both and stay as they are.
constexpr int CipherPageSize = 1024;
constexpr int CipherKdfIterations = 64000;

QByteArray cipherPragmas(const QByteArray &schema)
{
    // SQLCipher 3 knows no algorithm pragmas (its HMAC and KDF are SHA1 only)
    // and, as SQLite does with any unknown pragma, ignores them.
    return "PRAGMA " + schema + ".cipher_page_size = " + QByteArray::number(CipherPageSize) + ";"
        + "PRAGMA " + schema + ".kdf_iter = " + QByteArray::number(CipherKdfIterations) + ";"
        + "PRAGMA " + schema + ".cipher_hmac_algorithm = HMAC_SHA1;"
        + "PRAGMA " + schema + ".cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;";
}

qint64 pragmaNumber(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

void pinSettings(sqlite3 *db, const QByteArray &schema, const QString &path, FileKind kind)
{
    const int rc = sqlite3_exec(db, cipherPragmas(schema).constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(dbmessages::forCode(extendedCode(db, rc), engineMessage(db, rc), path, kind), rc);
    // Read back: an engine that took none of them would make files of another format.
    if (pragmaNumber(db, "PRAGMA " + schema + ".cipher_page_size") != CipherPageSize
        || pragmaNumber(db, "PRAGMA " + schema + ".kdf_iter") != CipherKdfIterations)
        throw DatabaseError(QStringLiteral("数据库引擎不接受本软件文件的加密设置（每页 %1 字节，%2 次密钥迭代），无法打开%3 %4。")
                                .arg(CipherPageSize)
                                .arg(CipherKdfIterations)
                                .arg(dbmessages::kindName(kind), path),
                            SQLITE_MISUSE);
}

void keyAndPin(sqlite3 *db, const QByteArray &password, const QString &path, FileKind kind)
{
    if (password.isEmpty())
        return;
    const int rc = sqlite3_key(db, password.constData(), int(password.size()));
    if (rc != SQLITE_OK)
        throw DatabaseError(dbmessages::forCode(extendedCode(db, rc), engineMessage(db, rc), path, kind), rc);
    pinSettings(db, "main", path, kind);
}

// A handle that closes itself, for the short connections made here.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};
} // namespace

Connection::~Connection()
{
    disconnect();
}

void Connection::applyKey(sqlite3 *db, const QByteArray &password, const QString &path)
{
    keyAndPin(db, password, path, FileKind::Other);
}

void Connection::pinCipher(const QString &schema)
{
    if (!m_db)
        throw DatabaseError(dbmessages::notConnected(m_path, m_kind), SQLITE_MISUSE);
    pinSettings(m_db, schema.toUtf8(), m_path, m_kind);
}

DatabaseError Connection::error(int code) const
{
    if ((code & 0xff) == SQLITE_READONLY && !m_writesStopped.isEmpty())
        return DatabaseError(m_writesStopped, SQLITE_READONLY);
    return DatabaseError(dbmessages::forCode(extendedCode(m_db, code), engineMessage(m_db, code), m_path, m_kind),
                         code & 0xff);
}

void Connection::stopWrites(const QString &why)
{
    execute(QStringLiteral("PRAGMA query_only=1"));
    m_writesStopped = why;
}

void Connection::fail(int code) const
{
    throw error(code);
}

void Connection::connect()
{
    disconnect();
    if (!QFileInfo(m_path).isFile())
        throw DatabaseError(dbmessages::forCode(SQLITE_CANTOPEN, {}, m_path, m_kind), SQLITE_CANTOPEN);
    const QByteArray name = QFile::encodeName(m_path);
    // A write that was cut off left its journal: only a connection that may
    // write can roll it back, and until then nothing reads the file.
    if (m_readOnly && QFileInfo::exists(m_path + QStringLiteral("-journal"))) {
        Handle recovery;
        int rc = sqlite3_open_v2(name.constData(), &recovery.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            keyAndPin(recovery.db, m_password, m_path, m_kind);
            sqlite3_busy_timeout(recovery.db, BusyTimeoutMs);
            rc = sqlite3_exec(recovery.db, "Select count(*) From sqlite_master", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK)
            throw DatabaseError(dbmessages::forCode(extendedCode(recovery.db, rc), engineMessage(recovery.db, rc),
                                                    m_path, m_kind),
                                rc & 0xff);
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db,
                                   (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
                                       | SQLITE_OPEN_NOMUTEX, // a connection lives on one thread: no lock per call
                                   nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError e(dbmessages::forCode(extendedCode(db, rc), engineMessage(db, rc), m_path, m_kind), rc & 0xff);
        sqlite3_close(db);
        throw e;
    }
    try {
        keyAndPin(db, m_password, m_path, m_kind);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // The window and chengfeng-cli write one file: a writer waits for the other.
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    m_db = db;
}

void Connection::disconnect()
{
    m_writesStopped.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::execute(const QString &sql)
{
    if (!m_db)
        throw DatabaseError(dbmessages::notConnected(m_path, m_kind), SQLITE_MISUSE);
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Connection::beginTransaction()
{
    execute(QStringLiteral("BEGIN DEFERRED"));
}

void Connection::beginImmediate()
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Connection::writeBlobFromFile(const char *table, const char *column, qint64 rowid, QFile &file)
{
    sqlite3_blob *blob = nullptr;
    const int rc = sqlite3_blob_open(m_db, "main", table, column, sqlite3_int64(rowid), 1, &blob);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        fail(rc);
    }
    const qint64 size = sqlite3_blob_bytes(blob);
    QByteArray piece(qint64(1) << 20, Qt::Uninitialized);
    qint64 done = 0;
    int written = SQLITE_OK;
    while (done < size && written == SQLITE_OK) {
        const qint64 n = file.read(piece.data(), std::min<qint64>(piece.size(), size - done));
        if (n <= 0)
            break;
        // Both fit: a value is at most SQLITE_LIMIT_LENGTH (< 2^31) bytes.
        written = sqlite3_blob_write(blob, piece.constData(), int(n), int(done));
        done += n;
    }
    // A file that changed size meanwhile is not stored cut (or padded with zeros).
    const bool whole = written == SQLITE_OK && done == size && file.read(piece.data(), 1) == 0;
    const int closed = sqlite3_blob_close(blob);
    if (written != SQLITE_OK)
        fail(written);
    if (closed != SQLITE_OK)
        fail(closed);
    if (!whole)
        throw Error(QStringLiteral("无法读取文件：%1").arg(file.fileName()));
}

qint64 Connection::maxValueBytes() const
{
    return m_db ? sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1) : 1000000000; // the engine's default
}

WriteTransaction::WriteTransaction(Connection &connection)
    : m_connection(connection)
{
    if (m_connection.inTransaction())
        return;
    m_connection.beginImmediate();
    m_owner = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_owner)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
    }
}

void WriteTransaction::commit()
{
    if (!m_owner)
        return;
    m_connection.commit();
    m_owner = false;
}

void Connection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        execute(QStringLiteral("ROLLBACK"));
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Connection::createEmpty(const QString &path, const QByteArray &password)
{
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("文件已存在：%1").arg(path));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError e(dbmessages::forCode(extendedCode(db, rc), engineMessage(db, rc), path, FileKind::Other), rc);
        sqlite3_close(db);
        throw e;
    }
    try {
        keyAndPin(db, password, path, FileKind::Other);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // Auto-vacuum keeps a pointer map of overflow pages: reading a column stored
    // after a large blob then skips the blob's pages instead of reading them all,
    // and deleted documents give their space back to the file.
    // Writing the schema cookie makes the file a real (encrypted) database.
    const int rc2 = sqlite3_exec(db, "PRAGMA auto_vacuum = FULL; CREATE TABLE cf_init(x); DROP TABLE cf_init;",
                                 nullptr, nullptr, nullptr);
    const QString message = rc2 == SQLITE_OK ? QString()
                                             : dbmessages::forCode(extendedCode(db, rc2), engineMessage(db, rc2), path,
                                                                   FileKind::Other);
    sqlite3_close(db);
    if (rc2 != SQLITE_OK)
        throw DatabaseError(message, rc2);
}

void Connection::createEncrypted(const QString &path, const QByteArray &password)
{
    createEmpty(path, password);
    setPath(path);
    setPassword(password);
    connect();
}

// ---------------------------------------------------------------- Query

Query::Query(Connection &connection)
    : m_connection(connection)
{
}

Query::~Query()
{
    close();
}

void Query::close()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
    m_columns.clear();
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_params.clear();
    // Collect ":name" outside quoted text and comments.
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < sql.size() && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql.at(i + 1).isLetterOrNumber() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            bool seen = false;
            for (const Param &p : m_params)
                seen = seen || p.name.compare(name, Qt::CaseInsensitive) == 0;
            if (!seen)
                m_params.push_back({name});
            i = j - 1;
        }
    }
}

QStringList Query::parameterNames() const
{
    QStringList names;
    for (const Param &p : m_params)
        names << p.name;
    return names;
}

Query::Param &Query::param(const QString &name)
{
    QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (Param &p : m_params)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return p;
    throw DatabaseError(QStringLiteral("parameter '%1' not found").arg(name), SQLITE_RANGE);
}

void Query::setText(const QString &name, const QString &value)
{
    Param &p = param(name);
    p.kind = Param::Text;
    p.bytes = value.toUtf8();
}

void Query::setInt(const QString &name, qint64 value)
{
    Param &p = param(name);
    p.kind = Param::Int;
    p.number = value;
}

void Query::setIntOrText(const QString &name, const QString &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (ok)
        setInt(name, n);
    else
        setText(name, value);
}

void Query::setNull(const QString &name)
{
    param(name).kind = Param::Null;
}

void Query::setBlob(const QString &name, const QByteArray &bytes)
{
    Param &p = param(name);
    p.kind = Param::Blob;
    p.bytes = bytes;
}

QString Query::tooLargeMessage(qint64 size, qint64 limit)
{
    return QStringLiteral("文件太大，无法存入数据库：%1 字节，最多可存 %2 字节").arg(size).arg(limit);
}

const QByteArray &Query::setBlobFromFile(const QString &name, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1").arg(path));
    // Refused before it is read: a file the engine cannot hold is never cut.
    const qint64 limit = m_connection.maxValueBytes();
    if (file.size() > limit)
        throw Error(tooLargeMessage(file.size(), limit) + QStringLiteral("\n") + path);
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw Error(QStringLiteral("无法读取文件：%1").arg(path));
    setBlob(name, bytes);
    return param(name).bytes;
}

void Query::open()
{
    close();
    sqlite3 *db = m_connection.handle();
    if (!db)
        throw DatabaseError(dbmessages::notConnected(m_connection.path(), m_connection.kind()), SQLITE_MISUSE);
    const QByteArray text = m_sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        close();
        m_connection.fail(rc);
    }
    if (!m_stmt) // blank statement
        return;
    for (const Param &p : m_params) {
        const int index = sqlite3_bind_parameter_index(m_stmt, (":" + p.name).toUtf8().constData());
        if (index == 0)
            continue;
        switch (p.kind) {
        case Param::Unset:
        case Param::Null:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case Param::Text:
            rc = sqlite3_bind_text64(m_stmt, index, p.bytes.constData(), sqlite3_uint64(p.bytes.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Param::Int:
            rc = sqlite3_bind_int64(m_stmt, index, p.number);
            break;
        case Param::Blob:
            rc = sqlite3_bind_blob64(m_stmt, index, p.bytes.constData(), sqlite3_uint64(p.bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        if (rc == SQLITE_TOOBIG) {
            const qint64 size = p.bytes.size();
            close();
            throw DatabaseError(tooLargeMessage(size, m_connection.maxValueBytes()), rc);
        }
        if (rc != SQLITE_OK) {
            close();
            m_connection.fail(rc);
        }
    }
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower();
        if (!m_columns.contains(name))
            m_columns.insert(name, i);
    }
    m_eof = false;
    next();
    if (count == 0) {
        // Not a row statement: it ran once; release it so locks are freed.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_eof = true;
    }
}

void Query::next()
{
    if (!m_stmt || m_eof)
        return;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return;
    m_eof = true;
    if (rc != SQLITE_DONE) {
        // The reset carries the statement's own code over to the connection.
        sqlite3_reset(m_stmt);
        const DatabaseError e = m_connection.error(rc);
        close();
        throw e;
    }
}

int Query::fieldIndex(const QString &name) const
{
    return m_columns.value(name.toLower(), -1);
}

int Query::column(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("field '%1' not found").arg(name), SQLITE_RANGE);
    if (!m_stmt || m_eof)
        throw DatabaseError(QStringLiteral("no current row"), SQLITE_MISUSE);
    return index;
}

bool Query::isNull(const QString &name) const
{
    return sqlite3_column_type(m_stmt, column(name)) == SQLITE_NULL;
}

QString Query::textAt(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)) : QString();
}

QByteArrayView Query::utf8At(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

QByteArrayView Query::blobAt(int index) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, index));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

qint64 Query::intAt(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

QString Query::fieldText(const QString &name) const
{
    return textAt(column(name));
}

qint64 Query::fieldInt(const QString &name) const
{
    return intAt(column(name));
}

QByteArray Query::fieldBlob(const QString &name) const
{
    const int index = column(name);
    const void *data = sqlite3_column_blob(m_stmt, index);
    const int size = sqlite3_column_bytes(m_stmt, index);
    return data ? QByteArray(static_cast<const char *>(data), size) : QByteArray();
}

qint64 Query::fieldBlobSize(const QString &name) const
{
    const int index = column(name);
    return sqlite3_column_blob(m_stmt, index) ? sqlite3_column_bytes(m_stmt, index) : 0;
}

QByteArray Query::fieldBlobHash(const QString &name) const
{
    const int index = column(name);
    const void *data = sqlite3_column_blob(m_stmt, index);
    const qint64 size = sqlite3_column_bytes(m_stmt, index);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (data)
        hash.addData(QByteArrayView(static_cast<const char *>(data), size));
    return hash.result();
}

QByteArray Query::blobHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void Query::fieldBlobToFile(const QString &name, const QString &path) const
{
    const int index = column(name);
    const void *data = sqlite3_column_blob(m_stmt, index);
    const qint64 size = sqlite3_column_bytes(m_stmt, index);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(disk::writeFailure(path, size));
    if (size > 0 && file.write(static_cast<const char *>(data), size) != size)
        throw Error(disk::writeFailure(path, size));
    // What is left in the buffer is written now: a full disk shows only here.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Error(disk::writeFailure(path, size));
}

} // namespace cf

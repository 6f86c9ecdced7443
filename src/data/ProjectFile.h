#pragma once

#include "base/Error.h"
#include "data/Database.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cf {

// One ZLTable row as the trees carry it: every column but GridFile, as text.
struct NodeRow
{
    QString id, pid, sid, tid, mbid, name, code;
};

// The same row as the engine holds it: UTF-8 bytes, valid only while it is
// visited; a NULL column has no data.
struct NodeRowText
{
    QByteArrayView id, pid, sid, tid, mbid, name, code;
};

// One GCInfo row.
struct InfoField
{
    qint64 id = 0;
    QString name, value, refFlag, bookMark;
};

// A store refused because the row no longer holds the document that was loaded:
// someone else (another window, chengfeng-cli) stored it in between.
class StoreConflict : public Error
{
public:
    using Error::Error;
};

// A store refused because the row has gone: deleted by someone else after the
// document was loaded.
class RowGone : public StoreConflict
{
public:
    using StoreConflict::StoreConflict;
};

namespace history {
class PackAhead;
}

// The project file (*.GZL): the one place for every statement on it.
class ProjectFile
{
public:
    ProjectFile();
    ~ProjectFile();

    static inline const QString ProjectNameField = QStringLiteral("工程名称");
    static inline const QString SupervisorField = QStringLiteral("监理单位");
    static inline const QString StoreConflictMessage = QStringLiteral(
        "文档没有保存：节点 %1 的文档在打开之后已被另一处（另一个窗口或 chengfeng-cli）修改并保存，"
        "写入会覆盖那些修改。");
    static inline const QString RowGoneMessage = QStringLiteral(
        "文档没有保存：工程中已没有 ID 为 %1 的节点（它在打开之后已被另一处删除）。");
    static inline const QString ReadOnlyMessage = QStringLiteral("工程文件是只读的，无法保存修改，请检查文件的权限：\n");

    // Repair: for writing, but a damaged file is not refused (check --repair).
    enum class Access { ReadWrite, Read, Repair };
    // Disconnects, then connects to path with the project password and reads
    // the schema: a path that is no regular file, an empty or unencrypted file,
    // a wrong key or a foreign file, a file without the project tables throw
    // (DatabaseError, the message naming the file). For writing, a file that
    // can only be read is refused (code SQLITE_READONLY, 8), and so is one
    // whose schema, small tables or free-page count do not read back (pointing
    // to chengfeng-cli check); for reading such a file is fine. For reading, a
    // write that was cut off is rolled back first (see Connection::setReadOnly).
    void open(const QString &path, Access access = Access::ReadWrite);
    // Throws cf::Error saying why path cannot be a project file: missing, a
    // folder, a loop of links, not a regular file.
    static void checkPath(const QString &path);
    static inline const QString NotEncryptedMessage = QStringLiteral("这是未加密的 SQLite 数据库，不是加密的工程文件：");
    static inline const QString NotWrittenMessage = QStringLiteral("为免损坏扩大，没有写入。");
    static inline const QString EmptyFileMessage = QStringLiteral("工程文件 %1 是空的（0 字节），不是工程文件。");
    static inline const QString MissingTableMessage = QStringLiteral("工程文件 %1 不是完整的工程文件：缺少表 %2。");
    static inline const QString ColumnCountMessage = QStringLiteral(
        "工程文件 %1 的表 ZLTable 有 %2 列，而工程文件是 9 列：不能写入。请先用 chengfeng-cli check 检查它。");
    // Connects for reading another project's information: a write-protected file
    // is fine; a file that is not a project file (or has another password) throws.
    void openForReading(const QString &path);
    void close() { m_db.disconnect(); }
    bool isOpen() const { return m_db.isConnected(); }
    QString path() const { return m_db.path(); }
    Connection &connection() { return m_db; }

    // The template library's file name ("ProjectTemplet").
    QString templateName();
    void setTemplateName(const QString &fileName);
    // Makes a fresh seed copy a project: the library's file name, the root node
    // named after projectPath and 工程名称 the same, in one write transaction.
    // Returns the root's ID.
    qint64 makeNew(const QString &templateName, const QString &projectPath);
    // The root alone, for a project file without rows. Returns its ID.
    qint64 insertRoot(const QString &projectPath);
    // MAX(ID); 0 when ZLTable has no rows.
    qint64 maxId();
    // PRAGMA data_version: changes when another connection commits to the
    // file, never for this connection's own commits.
    qint64 dataVersion();
    // Whether ZLTable holds a row with that ID.
    bool hasRow(qint64 id);
    // The IDs of the rows under pid, ascending.
    std::vector<qint64> childIds(qint64 pid);
    qint64 rowCount();

    // Every row but GridFile, in ascending ID order.
    void readTree(const std::function<void(NodeRow &)> &visit);
    // The same rows without making a string: for the tree load.
    void readTreeText(const std::function<void(const NodeRowText &)> &visit);
    // A node without a document (GridFile NULL).
    void insertNode(qint64 id, qint64 nodeIndex, const NodeRow &row);
    // A folder, with the literal-NULL statement of the folder commands.
    void insertFolder(qint64 id, qint64 nodeIndex, const QString &pid, const QString &name);
    // A document whose GridFile is the whole content of gridFilePath.
    void insertDocument(qint64 id, qint64 nodeIndex, const NodeRow &row, const QString &gridFilePath);

    // The statistics run's folder: SID 0, TID -1, no code.
    void insertStatisticsFolder(qint64 id, qint64 nodeIndex, const QString &pid, const QString &name);
    // Every row's ID and PID as text, in no order.
    void readParentLinks(const std::function<void(const QString &id, const QString &pid)> &visit);
    // Those rows go under pid, their display positions as they were.
    void setParent(const std::vector<qint64> &ids, qint64 pid);

    // Allocates the next ID inside the caller's write transaction: above lastId
    // and above every ID the file holds, so another writer's rows never collide.
    qint64 nextFreeId(qint64 lastId);

    // Writes the row's GridFile to path (empty file for NULL). False when no such row.
    // loadedHash receives the hash a later store checks against.
    bool readDocument(qint64 id, const QString &path, QByteArray *loadedHash = nullptr);
    QByteArray documentBytes(qint64 id);
    struct StoredDocument
    {
        bool found = false;    // the row exists
        bool document = false; // and holds a document (GridFile not NULL)
        QByteArray bytes;
    };
    StoredDocument storedDocument(qint64 id);
    // Update ZLTable Set GridFile=:a Where ID=:i, in one write transaction and
    // only while the row still holds what had loadedHash; otherwise StoreConflict
    // and the row is left as it is (RowGone when it has gone). The file must be
    // a whole save (saved::requireWhole). Returns the hash of the stored bytes.
    QByteArray storeDocument(qint64 id, const QString &filePath, const QByteArray &loadedHash);
    static QByteArray contentHash(const QByteArray &bytes) { return Query::blobHash(bytes); }
    void rename(qint64 id, const QString &name);
    // The row's name; nullopt when there is no such row.
    std::optional<QString> nodeName(qint64 id);
    // The row goes under parent pid at display position nodeIndex; throws when
    // the row is gone (deleted by another writer since it was read).
    void moveRow(qint64 id, const QString &pid, qint64 nodeIndex);
    void deleteRow(qint64 id);
    // Deletes those rows, one bound statement each. Opens no transaction: the
    // caller holds one, so a failure can roll all of them back.
    void deleteRows(const QList<qint64> &ids);

    // Fields with IsShow -1, in query order.
    std::vector<InfoField> shownInfo();
    QString infoValue(const QString &name);
    void setInfo(qint64 id, const QString &value, const QString &refFlag);
    void setInfoValueByName(const QString &name, const QString &value);
    // The Value of the first shown field (in ID order) named name; false when none.
    bool shownInfoValue(const QString &name, QString &value);

    // Whether path opens with the project password and holds the project tables.
    static bool isProjectFile(const QString &path);

    // The file name without folder and without its last four bytes.
    static QString projectNameFromPath(const QString &path);

    // Binds SID-like values: integers as integers, anything else as text.
    static void bindNumberOrText(Query &q, const QString &name, const QString &value);

private:
    // A loaded or stored content of a record, ready packed for the version
    // its next store makes.
    void packAhead(qint64 id, const QByteArray &hash, const QByteArray &bytes);

    Connection m_db;
    std::unique_ptr<history::PackAhead> m_packAhead;
};

} // namespace cf

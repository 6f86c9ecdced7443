#pragma once

#include "data/Database.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace cf {

// One ZLTable row as the trees carry it: every column but GridFile, as text.
struct NodeRow
{
    QString id, pid, sid, tid, mbid, name, code;
};

// One GCInfo row.
struct InfoField
{
    qint64 id = 0;
    QString name, value, refFlag, bookMark;
};

// The project file (*.GZL): the one place for every statement on it.
class ProjectFile
{
public:
    static inline const QString ProjectNameField = QStringLiteral("工程名称");
    static inline const QString SupervisorField = QStringLiteral("监理单位");
    static inline const QString ReadOnlyMessage = QStringLiteral("工程文件是只读的，无法保存修改，请检查文件的权限：\n");

    // Disconnects, then connects to path with the project password. A file that
    // can only be read is refused (DatabaseError with code SQLITE_READONLY, 8).
    void open(const QString &path);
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
    // MAX(ID); 0 when ZLTable has no rows.
    qint64 maxId();
    qint64 rowCount();

    // Every row but GridFile, in ascending ID order.
    void readTree(const std::function<void(NodeRow &)> &visit);
    // A node without a document (GridFile NULL).
    void insertNode(qint64 id, qint64 nodeIndex, const NodeRow &row);
    // A folder, with the literal-NULL statement of the folder commands.
    void insertFolder(qint64 id, qint64 nodeIndex, const QString &pid, const QString &name);
    // A document whose GridFile is the whole content of gridFilePath.
    void insertDocument(qint64 id, qint64 nodeIndex, const NodeRow &row, const QString &gridFilePath);

    // Writes the row's GridFile to path (empty file for NULL). False when no such row.
    bool readDocument(qint64 id, const QString &path);
    QByteArray documentBytes(qint64 id);
    // Update ZLTable Set GridFile=:a Where ID=<id>
    void storeDocument(qint64 id, const QString &filePath);
    void rename(qint64 id, const QString &name);
    void deleteRow(qint64 id);
    // Deletes those ZLTable rows; opens no transaction of its own (the caller holds one).
    void deleteRows(const QList<qint64> &ids);

    // Fields with IsShow -1, in query order.
    std::vector<InfoField> shownInfo();
    QString infoValue(const QString &name);
    void setInfo(qint64 id, const QString &value, const QString &refFlag);
    void setInfoValueByName(const QString &name, const QString &value);
    // The Value of the first shown field (in ID order) named name; false when none.
    bool shownInfoValue(const QString &name, QString &value);

    // The file name without folder and without its last four bytes.
    static QString projectNameFromPath(const QString &path);

    // Binds SID-like values: integers as integers, anything else as text.
    static void bindNumberOrText(Query &q, const QString &name, const QString &value);

private:
    Connection m_db;
};

} // namespace cf

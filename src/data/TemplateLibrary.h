#pragma once

#include "data/Database.h"

#include <QString>
#include <functional>

namespace cf {

// One Templet row without its document.
struct TemplateRow
{
    QString id, parentId, name, sid, typeId, code;
};

enum class CodeTable { Division, SubDivision, SubItem }; // F_Fb, F_ZFb, F_FX

// A template library (*.GMB), read only: the one place for every statement on it.
class TemplateLibrary
{
public:
    static inline const QString DamagedMessage = QStringLiteral("当前资料表格已损坏，程序无法加载!");

    // Disconnects, then connects to path with the library password.
    void open(const QString &path);
    // The same, then reads the library through: its tables and every page
    // (PRAGMA quick_check), so that a library no later read could use (missing,
    // empty, damaged, another kind of file) is refused now, with a message
    // naming it. For a new project, before anything is made from it.
    void openChecked(const QString &path);
    void close() { m_db.disconnect(); }
    bool isOpen() const { return m_db.isConnected(); }
    QString path() const { return m_db.path(); }
    Connection &connection() { return m_db; }

    qint64 rowCount(); // Select Count(*) as cID from Templet
    // Rows in stored order.
    void readRows(const std::function<void(TemplateRow &)> &visit);
    // The stored zlib stream of a template (empty for folders or a missing row).
    QByteArray templateStream(qint64 id);
    // Inflates the template into path. False when the stream is damaged.
    bool unpackTemplate(qint64 id, const QString &path);
    // A code that is not there gives an empty name.
    QString codeName(CodeTable table, const QString &code);
    // All codes of a table in stored order (code, name).
    std::vector<std::pair<QString, QString>> codes(CodeTable table);

    static QString tableName(CodeTable table);

private:
    Connection m_db;
};

} // namespace cf

#pragma once

#include "data/Database.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace cf {

// One row of a reference table as the tree needs it. key is the row's tree key
// (SID in the clause library, ID in the phrase library); parentKey names the
// parent's key, "-1" at the top level.
struct ReferenceRow
{
    qint64 id = 0;
    QString key, parentKey, name;
};

// The titles of one reference table as a tree. Siblings keep the order the rows
// were read in. A row whose parent is missing, is itself, or lies on a cycle
// of parents is shown at the top level, so every row is shown exactly once.
class ReferenceTree
{
public:
    struct Node
    {
        ReferenceRow row;
        int parent = -1;
        std::vector<int> children;
    };

    static ReferenceTree build(std::vector<ReferenceRow> rows);

    const std::vector<Node> &nodes() const { return m_nodes; } // in read order
    const std::vector<int> &topLevel() const { return m_top; }
    std::vector<int> displayOrder() const;
    int depth(int index) const;
    bool isEmpty() const { return m_nodes.empty(); }
    bool hasId(qint64 id) const;

private:
    std::vector<Node> m_nodes;
    std::vector<int> m_top;
};

// A reference database (TWK.GDB, PYK.GDB), opened with the reference-library
// password. Every failure throws the database layer's cf::DatabaseError.
class ReferenceLibrary
{
public:
    enum class Keys { BySid, ById };

    // Connects and reads the schema once, so a missing file or a wrong
    // password fails here rather than at the first click.
    void open(const QString &path);
    bool isOpen() const { return m_db.isConnected(); }
    QString path() const { return m_db.path(); }

    // The titles of a table; table is one of the fixed names below, never user text.
    ReferenceTree titles(const QString &table, Keys keys);
    // The Value of the row with that ID; empty when there is none.
    QString text(const QString &table, qint64 id);

    // A stored text as display lines: CR LF, CR and LF all break a line.
    static QStringList lines(const QString &text);

    static QString clauseLibraryPath(); // 模板库/TWK.GDB in the application folder
    static QString phraseLibraryPath(); // 模板库/PYK.GDB

private:
    Connection m_db;
};

// 条文规范库 / 条文评语库 over TWK.GDB.
namespace clauses {
struct Mode
{
    int mode;
    QString caption, table;
};
// Mode 1 and 2; nullptr for any other.
const Mode *mode(int mode);
// The window caption of a mode; other modes keep the form's own name.
QString caption(int mode);
inline const QString UnknownModeCaption = QStringLiteral("FrmTWK");
// The titles of a mode (keyed by SID) and the text of one (by ID).
ReferenceTree titles(ReferenceLibrary &library, const Mode &mode);
QString text(ReferenceLibrary &library, const Mode &mode, qint64 id);
} // namespace clauses

// The five pages of 评语库 over PYK.GDB.
namespace phrases {
struct Page
{
    QString caption, table, tree, memo;
};
const std::array<Page, 5> &pages();
// nullptr when index is not 0..4.
const Page *page(int index);
// A page given by its number or its table's name (letter case ignored); nullptr when none.
const Page *page(const QString &given);
// The titles of a page (keyed by ID) and the text of one.
ReferenceTree titles(ReferenceLibrary &library, const Page &page);
QString text(ReferenceLibrary &library, const Page &page, qint64 id);
} // namespace phrases

// The table names of each library, in order.
namespace reference {
QStringList clauseTables();
QStringList phraseTables();
} // namespace reference

} // namespace cf

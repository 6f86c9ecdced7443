#include "libraries/ReferenceLibrary.h"

#include "base/AppFolder.h"
#include "data/Passwords.h"

#include <algorithm>

#include <QHash>
#include <QRegularExpression>

namespace cf {

// ---------------------------------------------------------------- ReferenceTree

ReferenceTree ReferenceTree::build(std::vector<ReferenceRow> rows)
{
    ReferenceTree tree;
    tree.m_nodes.reserve(rows.size());
    QHash<QString, int> byKey;
    for (ReferenceRow &row : rows) {
        const int index = int(tree.m_nodes.size());
        if (!byKey.contains(row.key)) // a repeated key: the first row owns it
            byKey.insert(row.key, index);
        tree.m_nodes.push_back({std::move(row), -1, {}});
    }
    const int count = int(tree.m_nodes.size());
    for (int i = 0; i < count; ++i) {
        Node &n = tree.m_nodes[size_t(i)];
        if (n.row.parentKey == QLatin1String("-1"))
            continue;
        const int parent = byKey.value(n.row.parentKey, -1);
        if (parent != i)
            n.parent = parent;
    }
    // A chain of parents that never reaches the top is a cycle: cut it at the
    // first row (in read order) that lies on it.
    std::vector<char> state(size_t(count), 0); // 0 unknown, 1 on the current walk, 2 reaches the top
    for (int i = 0; i < count; ++i) {
        std::vector<int> walk;
        int at = i;
        while (at >= 0 && state[size_t(at)] == 0) {
            state[size_t(at)] = 1;
            walk.push_back(at);
            at = tree.m_nodes[size_t(at)].parent;
        }
        if (at >= 0 && state[size_t(at)] == 1) {
            int first = at;
            for (int k = tree.m_nodes[size_t(at)].parent; k != at; k = tree.m_nodes[size_t(k)].parent)
                first = std::min(first, k);
            tree.m_nodes[size_t(first)].parent = -1;
        }
        for (int k : walk)
            state[size_t(k)] = 2;
    }
    for (int i = 0; i < count; ++i) {
        const int parent = tree.m_nodes[size_t(i)].parent;
        if (parent < 0)
            tree.m_top.push_back(i);
        else
            tree.m_nodes[size_t(parent)].children.push_back(i);
    }
    return tree;
}

std::vector<int> ReferenceTree::displayOrder() const
{
    std::vector<int> out;
    out.reserve(m_nodes.size());
    std::vector<int> stack(m_top.rbegin(), m_top.rend());
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        out.push_back(i);
        const std::vector<int> &c = m_nodes[size_t(i)].children;
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return out;
}

int ReferenceTree::depth(int index) const
{
    int d = 0;
    for (int p = m_nodes[size_t(index)].parent; p >= 0; p = m_nodes[size_t(p)].parent)
        ++d;
    return d;
}

bool ReferenceTree::hasId(qint64 id) const
{
    return std::any_of(m_nodes.begin(), m_nodes.end(), [id](const Node &node) { return node.row.id == id; });
}

// ---------------------------------------------------------------- ReferenceLibrary

void ReferenceLibrary::open(const QString &path)
{
    m_db.disconnect();
    m_db.setPath(path);
    m_db.setPassword(Passwords::password(PasswordKind::Reference));
    m_db.setKind(FileKind::Reference);
    m_db.connect();
    try {
        // A wrong password shows only at the first statement that reads the file.
        Query q(m_db);
        q.exec(QStringLiteral("Select count(*) From sqlite_master"));
    } catch (...) {
        m_db.disconnect();
        throw;
    }
}

ReferenceTree ReferenceLibrary::titles(const QString &table, Keys keys)
{
    Query q(m_db);
    // The texts may be large: the tree reads only the titles, a click reads one text.
    q.exec(keys == Keys::BySid ? QStringLiteral("Select ID, SID, PID, Name From %1").arg(table)
                               : QStringLiteral("Select ID, PID, Name From %1").arg(table));
    const int id = q.fieldIndex(QStringLiteral("ID"));
    const int key = keys == Keys::BySid ? q.fieldIndex(QStringLiteral("SID")) : id;
    const int parent = q.fieldIndex(QStringLiteral("PID"));
    const int name = q.fieldIndex(QStringLiteral("Name"));
    std::vector<ReferenceRow> rows;
    for (; !q.eof(); q.next()) {
        ReferenceRow r;
        r.id = q.intAt(id);
        r.key = q.textAt(key).trimmed();
        r.parentKey = q.textAt(parent).trimmed();
        if (r.parentKey.isEmpty())
            r.parentKey = QStringLiteral("-1");
        r.name = q.textAt(name);
        rows.push_back(std::move(r));
    }
    return ReferenceTree::build(std::move(rows));
}

QString ReferenceLibrary::text(const QString &table, qint64 id)
{
    Query q(m_db);
    q.setSql(QStringLiteral("Select Value From %1 Where ID=:ID").arg(table));
    q.setInt(QStringLiteral("ID"), id);
    q.open();
    return q.eof() ? QString() : q.fieldText(QStringLiteral("Value"));
}

QStringList ReferenceLibrary::lines(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QString ReferenceLibrary::clauseLibraryPath()
{
    return AppFolder::file(QStringLiteral("模板库/TWK.GDB"));
}

QString ReferenceLibrary::phraseLibraryPath()
{
    return AppFolder::file(QStringLiteral("模板库/PYK.GDB"));
}

// ---------------------------------------------------------------- modes and pages

namespace clauses {
const Mode *mode(int mode)
{
    static const Mode modes[] = {{1, QStringLiteral("条文规范库"), QStringLiteral("TW")},
                                 {2, QStringLiteral("文评语库"), QStringLiteral("TWPY")}};
    for (const Mode &m : modes)
        if (m.mode == mode)
            return &m;
    return nullptr;
}

QString caption(int m)
{
    const Mode *found = mode(m);
    return found ? found->caption : UnknownModeCaption;
}

ReferenceTree titles(ReferenceLibrary &library, const Mode &mode)
{
    return library.titles(mode.table, ReferenceLibrary::Keys::BySid);
}

QString text(ReferenceLibrary &library, const Mode &mode, qint64 id)
{
    return library.text(mode.table, id);
}
} // namespace clauses

namespace phrases {
const std::array<Page, 5> &pages()
{
    static const std::array<Page, 5> list {{
        {QStringLiteral(" 验收评语 "), QStringLiteral("P_Yanshou"), QStringLiteral("cxDBTreeYS"), QStringLiteral("MemoYS")},
        {QStringLiteral(" 方案评语 "), QStringLiteral("P_fanAn"), QStringLiteral("cxDBTreeFa"), QStringLiteral("MemoFa")},
        {QStringLiteral(" 常用信息 "), QStringLiteral("P_CYInfo"), QStringLiteral("cxDBTreeXX"), QStringLiteral("MemoXX")},
        {QStringLiteral(" 常用词语 "), QStringLiteral("P_CYCY"), QStringLiteral("cxDBTreeCY"), QStringLiteral("MemoCY")},
        {QStringLiteral(" 常用方案 "), QStringLiteral("P_CYFA"), QStringLiteral("cxDBTreeCYFA"), QStringLiteral("MemoCYFA")},
    }};
    return list;
}

const Page *page(int index)
{
    return index >= 0 && index < int(pages().size()) ? &pages()[size_t(index)] : nullptr;
}

const Page *page(const QString &given)
{
    bool number = false;
    const int index = given.toInt(&number);
    if (number)
        return page(index);
    for (const Page &p : pages())
        if (p.table.compare(given, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

ReferenceTree titles(ReferenceLibrary &library, const Page &page)
{
    return library.titles(page.table, ReferenceLibrary::Keys::ById);
}

QString text(ReferenceLibrary &library, const Page &page, qint64 id)
{
    return library.text(page.table, id);
}
} // namespace phrases

namespace reference {
QStringList clauseTables()
{
    return {clauses::mode(1)->table, clauses::mode(2)->table};
}

QStringList phraseTables()
{
    QStringList out;
    for (const phrases::Page &p : phrases::pages())
        out << p.table;
    return out;
}
} // namespace reference

} // namespace cf

// index: the content index built for a project made before it; find
// --content: the records whose text holds a text. Both need the project file alone.
#include "Cli.h"
#include "ContentFind.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "data/ContentIndex.h"
#include "project/ProjectSession.h"

#include <QHash>

#include <algorithm>
#include <cstdio>

namespace cf::cli {

namespace {

const QString UsageIndex = QStringLiteral("PROJECT.GZL [--rebuild]");

// Goes to standard error in UTF-8, so a remark stays apart from the result rows that a calling
// script reads.
void note(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

int runIndex(const QStringList &given)
{
    QStringList args = given;
    const bool rebuild = takeFlag(QStringLiteral("--rebuild"));
    expectArgs(args, 1, QStringLiteral("index"), UsageIndex);
    ProjectSession session;
    // Both ways of building the index store it in the project, so even a plain update needs the
    // file open for writing.
    session.open(args[0], ProjectSession::Writable);
    Connection &db = session.project().connection();
    const qsizetype n = rebuild ? content::rebuild(db) : content::update(db);
    printRow({QStringLiteral("indexed"), QString::number(n)});
    return 0;
}

const Registrar regIndex({QStringLiteral("index"), UsageIndex, QStringLiteral("建立资料内容索引（查找资料内容、资料检查用）"),
                          QStringLiteral("为没有索引或已改变的资料建立内容索引，输出 indexed 和建立的份数。\n"
                                         "--rebuild：丢弃已有的索引，全部重建。"),
                          runIndex});

} // namespace

int runContentFind(const QString &path, const QString &text, bool json)
{
    ProjectSession session;
    session.open(path, ProjectSession::ReadTree);
    bool complete = true;
    // The flag starts out true and the search clears it when records lack an index. The hits found
    // are still listed then, and the exit code stays 0.
    std::vector<content::Hit> hits = content::search(session.project().connection(), text, &complete);
    if (!complete)
        note(content::NotIndexedNote);
    // In the order the tree shows the records, as the window lists them.
    QHash<qint64, qsizetype> shown;
    // The map's size before each insertion is the node's position: the first node gets 0, the
    // second 1, and so on.
    for (const TreeNode *n : session.projectModel().tree().displayOrder())
        shown.insert(n->id.toLongLong(), shown.size());
    // Hits in the same record compare equal, and the stable sort keeps them in the order the
    // search gave. A hit whose id is not in the tree sorts last: with three nodes at 0 to 2 it
    // gets 3.
    std::stable_sort(hits.begin(), hits.end(), [&](const content::Hit &a, const content::Hit &b) {
        return shown.value(a.id, shown.size()) < shown.value(b.id, shown.size());
    });
    JsonRows rows({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("line"), QStringLiteral("column"),
                   QStringLiteral("text")});
    const NodeTree &tree = session.projectModel().tree();
    for (const content::Hit &h : hits) {
        // A record missing from the tree still gets its row, with an empty name.
        const TreeNode *n = tree.find(QString::number(h.id));
        const QString name = n ? n->name : QString();
        if (json)
            rows.add({jsonId(QString::number(h.id)), name, qint64(h.lineNo + 1), qint64(h.column + 1), h.line});
        else
            printRow({QString::number(h.id), name, QString::number(h.lineNo + 1), h.line});
    }
    if (json)
        rows.print();
    return 0;
}

} // namespace cf::cli

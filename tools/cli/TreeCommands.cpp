// rename, delete, clone: editing the project tree without the window.
#include "Cli.h"
#include "ProjectAccess.h"

#include "HiddenOffice.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

#include <cstdio>

namespace cf::cli {

namespace {

// Makes three edits to a project tree opened for writing: rename, delete and clone. Each finds its
// node in the session, refuses what cannot be edited, leaves the change to TreeEditing or
// DocumentAddition and then prints IDs. rename and clone start the hidden office only when the
// first 80 stored bytes are recognized as a word-processor document, because its CheckPosition
// bookmark has to take the new name too.
const QString UsageRename = QStringLiteral("PROJECT.GZL NODE_ID NAME");
const QString UsageDelete = QStringLiteral("PROJECT.GZL NODE_ID");
const QString UsageClone = QStringLiteral("PROJECT.GZL DOC_ID");

int runRename(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("rename"), UsageRename);
    // Only a test, made before the project is opened: a name that trims to nothing is refused,
    // while rename below is given the text as typed.
    if (TreeEditing::trimName(args[2]).isEmpty())
        throw Error(QStringLiteral("名称不能为空"));
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *node = findNode(session, args[1]);
    // Read before the rename: whether the office has a document to name.
    const bool word = node->isDocument()
                      && !fs::wordSuffixOf(session.project().storedDocument(parseId(args[1])).bytes.left(80)).isEmpty();
    // The tree is changed before the office is started, so trouble with the document cannot undo
    // the new name.
    TreeEditing(session).rename(node, args[2]);
    if (word) {
        // As in the window with the document open: its CheckPosition takes the new name.
        if (WorkDir::path().isEmpty())
            WorkDir::create();
        session.buildInfoLists();
        HiddenOffice office;
        ProjectView documentView;
        DocumentCycle cycle(session, &office.host(), documentView);
        // Only the opening is guarded. An Error from it becomes a message and the command still
        // succeeds, as the rename stands; an Error from the bookmark or the store further down
        // reaches main and ends the run as failed.
        try {
            cycle.openProjectNode(node);
        } catch (const Error &e) {
            // As a document the window cannot show: the name is stored, the content stays.
            std::fprintf(stderr, "%s\n", QStringLiteral("已重命名，但文档打不开，验收部位没有改：%1").arg(e.message()).toLocal8Bit().constData());
            printRow({node->id, node->name});
            return 0;
        }
        // Takes node->name and not the argument, so the bookmark agrees with the name the tree
        // holds after the rename.
        office.host().SetBookmarkText(bookmarks::CheckPosition, node->name, bookmarks::ReplaceMode);
        cycle.storeAndCloseDocument(-1);
    }
    printRow({node->id, node->name});
    return 0;
}

int runDelete(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("delete"), UsageDelete);
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *node = findNode(session, args[1]);
    // The root's refusal has already been told through the prompter (standard error).
    if (!TreeEditing::canDelete(node)) {
        // Any other refused node has to throw, so that main prints a reason; for the root the
        // status alone is returned, which avoids a second message.
        if (!node->isRoot())
            throw Error(QStringLiteral("节点 %1 不能删除").arg(node->id));
        return 1;
    }
    // The range is evaluated once, before the first pass, so the deletion is over when the first
    // ID is printed, and an Error from it leaves standard output empty. The node must not be used
    // after this.
    for (const qint64 id : TreeEditing(session).DeleteSubtree(node))
        printLine(QString::number(id));
    return 0;
}

int runClone(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("clone"), UsageClone);
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *document = findNode(session, args[1]);
    if (!document->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(args[1]));
    // A word-processor document gets its new name in CheckPosition, as in the
    // window, through the hidden office; other stored content is copied as it is.
    const ProjectFile::StoredDocument stored = session.project().storedDocument(parseId(args[1]));
    // Both branches below use these views, and each cycle is declared later, so the views outlive
    // it.
    ProjectView documentView;
    ProjectView view;
    // Without a recognized suffix the clone needs no bookmark, so the cycle gets a null host and
    // no office is started.
    if (fs::wordSuffixOf(stored.bytes.left(80)).isEmpty()) {
        DocumentCycle cycle(session, nullptr, documentView);
        TreeNode *clone = DocumentAddition(session, cycle, view).CloneDocument(document);
        printLine(clone->id);
        return 0;
    }
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    session.buildInfoLists();
    HiddenOffice office;
    DocumentCycle cycle(session, &office.host(), documentView);
    TreeNode *clone = DocumentAddition(session, cycle, view).CloneDocument(document);
    // The clone's document is stored and closed before its ID is printed, so a failed store does
    // not announce a finished clone.
    cycle.storeAndCloseDocument(-1);
    printLine(clone->id);
    return 0;
}

const Registrar regRename({QStringLiteral("rename"), UsageRename,
                           QStringLiteral("重命名工程节点"),
                           QStringLiteral("名称去掉首尾空白，内部的换行保留。Word 文档的验收部位（CheckPosition）也写入新名称\n"
                                          "（文字处理程序在后台运行）。输出 ID 和新名称。"),
                           runRename});
const Registrar regDelete({QStringLiteral("delete"), UsageDelete,
                           QStringLiteral("删除工程节点及其下的所有节点"),
                           QStringLiteral("一次写入：全部删除或全部不删。工程根节点不能删除。每个删除的节点输出一行 ID。"),
                           runDelete});
const Registrar regClone({QStringLiteral("clone"), UsageClone,
                          QStringLiteral("克隆表格"),
                          QStringLiteral("在 DOC_ID 的上级末尾新增“复件 ”加原名称的文档，内容是它已保存的内容，"
                                         "编码取上级节点的编码；Word 文档的验收部位（CheckPosition）写入新名称\n"
                                         "（文字处理程序在后台运行）。输出新文档的 ID。"),
                          runClone});

} // namespace
} // namespace cf::cli

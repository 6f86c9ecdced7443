#include "project/TreeEditing.h"

#include "base/Gbk.h"
#include "base/Prompter.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf {

QString TreeEditing::trimName(const QString &text)
{
    // Blank and below, as the name box's text is trimmed; full-width spaces are kept.
    auto blank = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString TreeEditing::importedName(const QString &path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("docx") || suffix == QLatin1String("odt"))
        return fileName.left(fileName.size() - info.suffix().size() - 1);
    return gbk::chopBytes(fileName, 4);
}

bool TreeEditing::canAddChildFolder(TreeNode *focused)
{
    if (!focused)
        return false;
    if (focused->sid == QLatin1String("2")) {
        prompter().information(NoChildFolderInDocumentMessage);
        return false;
    }
    return focused->sid == QLatin1String("-1") || focused->sid == QLatin1String("0") || focused->sid == QLatin1String("1");
}

TreeNode *TreeEditing::addChildFolder(TreeNode *focused, const QString &name)
{
    if (!canAddChildFolder(focused))
        return nullptr;
    const QString trimmed = trimName(name);
    if (trimmed.isEmpty())
        return nullptr;
    return m_session.addFolder(focused, trimmed);
}

TreeNode *TreeEditing::importParent(TreeNode *focused)
{
    if (!focused)
        return nullptr;
    bool ok = false;
    const int sid = focused->sid.trimmed().toInt(&ok);
    if (!ok)
        return nullptr;
    switch (sid) {
    case -1:
        prompter().information(NoImportOnRootMessage);
        return nullptr;
    case 0:
    case 1:
        return focused;
    case 2:
        return focused->parent;
    default:
        return nullptr;
    }
}

TreeNode *TreeEditing::ImportWordFile(TreeNode *parent, const QString &path)
{
    if (!parent)
        return nullptr;
    WriteTransaction transaction(m_session.project().connection());
    TreeNode cells;
    cells.id = QString::number(m_session.nextId());
    cells.name = importedName(path);
    cells.pid = parent->id;
    cells.sid = QStringLiteral("2");
    TreeModel &model = m_session.projectModel();
    TreeNode *node = model.appendNode(parent, cells);
    try {
        NodeRow row;
        row.pid = cells.pid;
        row.sid = cells.sid;
        row.name = cells.name;
        m_session.project().insertDocument(node->id.toLongLong(), model.tree().nodeIndex(node), row, path);
        transaction.commit();
    } catch (...) {
        // The tree never shows a row the file does not have.
        model.removeNode(node);
        throw;
    }
    return node;
}

} // namespace cf

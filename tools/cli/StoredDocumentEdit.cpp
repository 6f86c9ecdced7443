#include "StoredDocumentEdit.h"
#include "Cli.h"
#include "HiddenOffice.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/SavedDocument.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace cf::cli {

bool editStoredDocument(ProjectSession &session, const QString &idText, const std::function<void(LibreOfficeHost &)> &edit)
{
    TreeNode *node = findNode(session, idText);
    const qint64 id = node->id.toLongLong();
    if (!node->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(id));

    // A folder of this run inside the working folder, so parallel runs never share a file.
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    QTemporaryDir work(WorkDir::path() + QStringLiteral("edit-XXXXXX"));
    if (!work.isValid())
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(WorkDir::path()));
    const QString file = work.filePath(QStringLiteral("TempGc.tmp"));
    QByteArray loadedHash;
    if (!session.project().readDocument(id, file, &loadedHash) || QFileInfo(file).size() == 0)
        throw Error(QStringLiteral("节点 %1 没有保存的文档").arg(id));
    // What the window does not open for editing is not changed here either.
    DocumentCycle::refuseUnreadable(file, node->name);

    HiddenOffice office;
    LibreOfficeHost &host = office.host();
    host.setDocumentName(node->name);
    host.OpenDocument(file);
    edit(host);
    if (!host.IsModified())
        return false;
    saved::requireRoom(file);
    host.SaveDocument();
    try {
        session.project().storeDocument(id, file, loadedHash);
    } catch (const Error &e) {
        // The row keeps what it held; the changed document is kept beside.
        QString reason = saved::diskFullText(e, session.projectPath);
        if (reason.isEmpty())
            reason = e.message();
        const QString copy = DocumentCycle::keepRecoveryCopy(file, session.projectPath, id, &host, reason, node->name);
        throw Error(reason + (copy.isEmpty() ? DocumentCycle::NoCopyMessage : DocumentCycle::RecoveryCopyMessage + copy));
    }
    return true;
}

void printStoreResult(qint64 id, bool stored)
{
    printRow({QString::number(id), stored ? QStringLiteral("stored") : QStringLiteral("unchanged")});
}

} // namespace cf::cli

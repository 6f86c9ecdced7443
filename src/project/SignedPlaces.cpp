#include "project/SignedPlaces.h"

#include "data/ProjectFile.h"
#include "data/Signers.h"
#include "document/DocumentHost.h"

namespace cf {

void requireSignaturesKept(ProjectFile &project, DocumentHost *host, qint64 id)
{
    if (!host || !host->HasDocument())
        return;
    QStringList roles;
    for (const Signature &s : SignerStore(project.connection()).signaturesOf(id))
        roles << s.role;
    if (roles.isEmpty())
        return;
    QStringList lost;
    for (const QString &role : roles)
        if (host->SignaturePictures(role) == 0)
            lost << role;
    if (!lost.isEmpty())
        throw StoreConflict(QStringLiteral("文档没有保存：已签名的位置“%1”的签名在表格中被删除了。"
                                           "已签名的位置是锁定的，要改请先用“签名”窗口的“取消签名”（需要签名人的密码）。")
                                .arg(lost.join(QStringLiteral("”、“"))));
}

} // namespace cf

#include "project/SignedPlaces.h"

#include "data/ProjectFile.h"
#include "data/Signers.h"
#include "document/LibreOfficeHost.h"
#include "document/SignaturePlaces.h"

namespace cf {

void requireSignaturesKept(ProjectFile &project, DocumentHost *host, qint64 id)
{
    auto *office = dynamic_cast<LibreOfficeHost *>(host);
    if (!office || !office->HasDocument())
        return;
    QStringList roles;
    for (const Signature &s : SignerStore(project.connection()).signaturesOf(id))
        roles << s.role;
    if (roles.isEmpty())
        return;
    const QStringList lost = signplaces::lost(*office, roles);
    if (!lost.isEmpty())
        throw StoreConflict(QStringLiteral("文档没有保存：已签名的位置“%1”的签名在表格中被删除了。"
                                           "已签名的位置是锁定的，要改请先用“签名”窗口的“取消签名”（需要签名人的密码）。")
                                .arg(lost.join(QStringLiteral("”、“"))));
}

} // namespace cf

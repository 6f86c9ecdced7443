/*
 * Compares the open document with the signatures stored for the record and throws StoreConflict if
 * a signed place lost its picture or had its date changed. With no host, document or signatures it
 * returns at once.
 */
#include "project/SignedPlaces.h"

#include "data/ProjectFile.h"
#include "data/Signers.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"

#include <QDateTime>

namespace cf {

void requireSignaturesKept(ProjectFile &project, DocumentHost *host, qint64 id)
{
    if (!host || !host->HasDocument())
        return;
    const std::vector<Signature> signatures = SignerStore(project.connection()).signaturesOf(id);
    if (signatures.empty())
        return;
    // Both lists are filled before anything is thrown, so the message names every role with that
    // fault; changed dates are reported ahead of lost pictures.
    QStringList lost, redated;
    for (const Signature &s : signatures) {
        if (host->SignaturePictures(s.role) == 0)
            lost << s.role;
        // The date the signing wrote, from the day it records.
        const QDate day = QDateTime::fromString(s.signedAt, Qt::ISODate).date();
        const std::optional<QString> date = host->SignatureDateText(s.role);
        // Skipped when the host gives no date text or signedAt does not parse.
        if (date && day.isValid() && *date != dateText(day))
            redated << s.role;
    }
    if (!redated.isEmpty())
        throw StoreConflict(QStringLiteral("文档没有保存：已签名的位置“%1”的签名日期在表格中被改了。"
                                           "已签名的位置是锁定的，要改请先用“签名”窗口的“取消签名”（需要签名人的密码）。")
                                .arg(redated.join(QStringLiteral("”、“"))));
    if (!lost.isEmpty())
        throw StoreConflict(QStringLiteral("文档没有保存：已签名的位置“%1”的签名在表格中被删除了。"
                                           "已签名的位置是锁定的，要改请先用“签名”窗口的“取消签名”（需要签名人的密码）。")
                                .arg(lost.join(QStringLiteral("”、“"))));
}

} // namespace cf

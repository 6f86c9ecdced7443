// The signatures of deleted records go with them. Apart from the sealing of
// pictures: the project file's own deletes need it without the crypto library.
#include "base/Error.h"
#include "data/Database.h"
#include "data/Signers.h"

namespace cf {

void SignerStore::forgetNodes(Connection &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    Query q(db);
    q.exec(QStringLiteral("Select count(*) As n From sqlite_master Where type='table' And name='SignatureTable'"));
    if (q.fieldInt(QStringLiteral("n")) == 0)
        return;
    q.setSql(QStringLiteral("Delete From SignatureTable Where NodeID=:i"));
    for (const qint64 id : ids) {
        q.setInt(QStringLiteral("i"), id);
        q.open();
    }
}

void SignerStore::requireNoSignatures(Connection &db, qint64 nodeId)
{
    Query q(db);
    q.exec(QStringLiteral("Select count(*) As n From sqlite_master Where type='table' And name='SignatureTable'"));
    if (q.fieldInt(QStringLiteral("n")) == 0)
        return;
    q.setSql(QStringLiteral("Select count(*) As n From SignatureTable Where NodeID=:i"));
    q.setInt(QStringLiteral("i"), nodeId);
    q.open();
    if (q.fieldInt(QStringLiteral("n")) > 0)
        throw Error(SignedWholeMessage);
}

} // namespace cf

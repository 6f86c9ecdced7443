#include "data/VersionRestore.h"

#include "base/Error.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/Signers.h"

namespace cf::history {

QByteArray restoreVersion(ProjectFile &project, qint64 nodeId, qint64 versionId, const QString &workFile)
{
    Connection &db = project.connection();
    // The version holds the pictures of another time: the rows would lie about it.
    SignerStore::requireNoSignatures(db, nodeId);
    if (!writeVersion(db, nodeId, versionId, workFile))
        throw Error(NoSuchVersionMessage.arg(nodeId).arg(versionId));
    const ProjectFile::StoredDocument stored = project.storedDocument(nodeId);
    if (!stored.found)
        throw RowGone(ProjectFile::RowGoneMessage.arg(nodeId));
    StoreKind kind(Kind::Restore);
    return project.storeDocument(nodeId, workFile, ProjectFile::contentHash(stored.bytes));
}

} // namespace cf::history

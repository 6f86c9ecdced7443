#pragma once

#include <QString>

#include <functional>

namespace cf {
class LibreOfficeHost;
class ProjectSession;
}

namespace cf::cli {

// A record's stored document opened in the hidden office and changed by edit,
// as the window changes the record it shows; stored back in one checked store
// over what was read, and only when the office reports a change. id is the
// command line's node ID, a document of the project session has open for
// writing. Returns whether it was stored. A failed store keeps the changed
// document as a recovery copy and says where.
bool editStoredDocument(ProjectSession &session, const QString &id, const std::function<void(LibreOfficeHost &)> &edit);

// The line of fill and insert: "ID stored" or "ID unchanged".
void printStoreResult(qint64 id, bool stored);

} // namespace cf::cli

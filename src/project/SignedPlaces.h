#pragma once

#include <QtGlobal>

namespace cf {

class DocumentHost;
class ProjectFile;

// Before the record open in host goes back into the project file: a place
// that was signed must still hold its signature. One that lost it throws
// StoreConflict (the row keeps what it holds, the edit is kept beside):
// a signature is taken back with 取消签名 and the signer's password.
void requireSignaturesKept(ProjectFile &project, DocumentHost *host, qint64 id);

} // namespace cf

#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

class ProjectFile;

namespace history {

// A version stored back as a new store (the present content becomes a
// version too), over what the row holds now. workFile receives the bytes on
// the way. Returns the stored content's hash.
QByteArray restoreVersion(ProjectFile &project, qint64 nodeId, qint64 versionId, const QString &workFile);

} // namespace history
} // namespace cf

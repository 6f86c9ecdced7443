#pragma once

#include <QString>
#include <QStringList>

namespace cf {

class OfficeProcess;

// The text of a stored document as the office reads it, one paragraph a line
// (table cells included), for comparing two versions of a record. The file is
// loaded hidden and read-only; nothing is stored.
QStringList documentText(OfficeProcess *office, const QString &path, const QString &scratchFolder);

} // namespace cf

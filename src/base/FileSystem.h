#pragma once

#include <QString>

namespace cf::fs {

// Whether both paths name one existing file, however spelled: through links,
// another spelling of the folder, or a hard link.
bool sameFile(const QString &a, const QString &b);

// Puts from in place of to in one step (rename over it), so a reader or a crash
// finds the old file or the new one, never none. Throws cf::Error.
void replaceWith(const QString &from, const QString &to);

// Removes what processes of this user that have ended left in folder: files and
// folders named prefix, a process id, then anything ("prefix1234-x"). Entries
// of running processes and of other users stay.
void removeLeftovers(const QString &folder, const QString &prefix);

// The suffix a word-processor file's first bytes (80 are enough) show it to
// have: "doc", "rtf", "odt" or "docx"; empty when they show none of these.
QString wordSuffixOf(const QByteArray &head);

} // namespace cf::fs

#pragma once

#include <QString>

namespace cf::word {

// What a cheap look at a word-processor file's container finds: enough to
// tell a short or damaged save from a whole one, and a file with an opening
// password from a readable one, without asking the office.
enum class Verdict {
    Whole,     // the container's structure is complete
    Short,     // ends before what its own tables point at (a truncated write)
    Damaged,   // the structure is unreadable
    Encrypted, // has an opening password
    NotWord,   // none of .doc, .rtf, .docx, .odt
};

struct Check {
    Verdict verdict = Verdict::NotWord;
    QString suffix;   // "doc", "rtf", "docx", "odt" as the first bytes show
    qint64 size = 0;  // bytes on disk
};

// Looks at the file at path. expectedSize, when not negative, is the size the
// writer reported; a file of another size is Short.
Check checkFile(const QString &path, qint64 expectedSize = -1);

// Chinese text for a verdict other than Whole, naming what (a record's name or
// a file). size: the file's bytes when known (0 is said to be empty); diskFull:
// whether its disk is short of room, the likely cause of a cut file.
QString describe(Verdict verdict, const QString &what, qint64 size = -1, bool diskFull = true);

} // namespace cf::word

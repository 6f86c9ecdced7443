#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// Builds a reference library (TWK.GDB or PYK.GDB) from a folder of plain texts,
// one file per table, named after the table: TW.txt and TWPY.txt make a clause
// library; P_Yanshou.txt, P_fanAn.txt, P_CYInfo.txt, P_CYCY.txt and P_CYFA.txt
// a phrase library. Tables of the kind without a file are created empty.
//
// A file is UTF-8. "# title" starts a top-level title, "## title" one below the
// last "#", and so on one level at a time; the lines up to the next title are
// its text (blank lines at its start and end dropped). A text line that begins
// with '#' or '\' is written with a '\' before it. Every malformed source
// throws cf::Error naming the file and the line; nothing is written then.
class ReferenceBuilder
{
public:
    enum class Kind { Clauses, Phrases };
    struct Summary
    {
        Kind kind = Kind::Clauses;
        int tables = 0;
        int titles = 0;
    };

    static Summary build(const QString &sourceDir, const QString &outPath);
};

} // namespace cf

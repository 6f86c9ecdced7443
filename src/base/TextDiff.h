#pragma once

#include <QStringList>
#include <vector>

namespace cf::textdiff {

// One line of a comparison: in both, only in the older text, or only in the newer.
struct Line
{
    enum Kind { Same, Removed, Added } kind = Same;
    QString text;
};

// The lines of older and newer in order, the changed ones marked: a longest
// common subsequence of whole lines, so a changed line shows as removed then added.
std::vector<Line> compare(const QStringList &older, const QStringList &newer);

} // namespace cf::textdiff

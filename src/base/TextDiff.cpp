/*
 * Compares two lists of lines by cutting off their common beginning and end, then aligning the
 * middle with a table of common subsequence lengths. The table is filled from the end, so the walk
 * that builds the output can go forward and emit lines in order.
 */
#include "base/TextDiff.h"

#include <algorithm>

namespace cf::textdiff {

std::vector<Line> compare(const QStringList &older, const QStringList &newer)
{
    // The common beginning and end need no table.
    qsizetype head = 0;
    while (head < older.size() && head < newer.size() && older[head] == newer[head])
        ++head;
    qsizetype tail = 0;
    // Subtracting head keeps the end from counting a line twice: for [a] against [a, a] head is 1
    // and tail stays 0.
    while (tail < older.size() - head && tail < newer.size() - head
           && older[older.size() - 1 - tail] == newer[newer.size() - 1 - tail])
        ++tail;
    const qsizetype n = older.size() - head - tail;
    const qsizetype m = newer.size() - head - tail;
    std::vector<Line> out;
    for (qsizetype i = 0; i < head; ++i)
        out.push_back({Line::Same, older[i]});
    // Past a few million cells the table would take too much memory: the
    // middle then shows as one block, removed and added.
    if (n * m > 4'000'000) {
        // 2000 by 2000 lines still use the table; 2001 by 2000 come here.
        for (qsizetype i = 0; i < n; ++i)
            out.push_back({Line::Removed, older[head + i]});
        for (qsizetype j = 0; j < m; ++j)
            out.push_back({Line::Added, newer[head + j]});
        for (qsizetype k = older.size() - tail; k < older.size(); ++k)
            out.push_back({Line::Same, older[k]});
        return out;
    }
    // lcs[i][j]: the common lines of older[head+i..] and newer[head+j..].
    std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    // Backwards, because each cell reads the next row and column; the extra last ones stay 0.
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            lcs[size_t(i)][size_t(j)] = older[head + i] == newer[head + j]
                                            ? lcs[size_t(i + 1)][size_t(j + 1)] + 1
                                            : std::max(lcs[size_t(i + 1)][size_t(j)], lcs[size_t(i)][size_t(j + 1)]);
    qsizetype i = 0, j = 0;
    // On a tie the removed line goes first: [A, B] against [B, A] gives A removed, B same, A
    // added. The tests on i and j come before the table is read, which keeps i + 1 and j + 1
    // inside it.
    while (i < n || j < m) {
        if (i < n && j < m && older[head + i] == newer[head + j]) {
            out.push_back({Line::Same, older[head + i]});
            ++i;
            ++j;
        } else if (i < n && (j == m || lcs[size_t(i + 1)][size_t(j)] >= lcs[size_t(i)][size_t(j + 1)])) {
            out.push_back({Line::Removed, older[head + i]});
            ++i;
        } else {
            out.push_back({Line::Added, newer[head + j]});
            ++j;
        }
    }
    for (qsizetype k = older.size() - tail; k < older.size(); ++k)
        out.push_back({Line::Same, older[k]});
    return out;
}

} // namespace cf::textdiff

#pragma once
// Whether a command that may move music right to make room kept every row's
// music: each row holds the cells it held, in their order, each equal to its
// old self but for its column and the end of its mark; its staff header
// (the clef and what stands before it) keeps its columns; the cells after it
// stay or move right by no more than `most` columns, and once one has moved
// those further right never move more than it (room is only taken out of the
// row, never put in between); a mark that ended on a cell ends on that cell
// still.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "model/modTQCell.h"
#include "model/modTQPredicates.h"

namespace tqtest {

// The columns of a row's cells that are not empty.
inline std::vector<int> FilledColumns(const TCellRow& row) {
    std::vector<int> out;
    for (int c = 0; c < static_cast<int>(row.size()); ++c)
        if (!IsEmptyCell(row[static_cast<size_t>(c)]))
            out.push_back(c);
    return out;
}

// "" when `after` holds the cells of `before` as the comment above says, else
// the first difference. *shift, when given, receives the largest move.
inline std::string RowMovedRight(const TCellRow& before, const TCellRow& after, int most, int* shift = nullptr) {
    std::ostringstream out;
    const std::vector<int> was = FilledColumns(before), now = FilledColumns(after);
    if (was.size() != now.size()) {
        out << was.size() << " cells became " << now.size();
        return out.str();
    }
    int header = -1;
    for (size_t k = 0; k < was.size() && header < 0; ++k)
        if (IsClefCell(before[static_cast<size_t>(was[k])]))
            header = static_cast<int>(k);
    int last = most;
    for (size_t k = 0; k < was.size(); ++k) {
        const TCell& a = before[static_cast<size_t>(was[k])];
        const TCell& b = after[static_cast<size_t>(now[k])];
        const int d = now[k] - was[k];
        if (static_cast<int>(k) <= header && d != 0) {
            out << "the header's cell at column " << was[k] << " moved to " << now[k];
            return out.str();
        }
        if (d < 0 || d > last) {
            out << "the cell at column " << was[k] << " moved to " << now[k];
            return out.str();
        }
        if (d > 0)
            last = d;
        if (shift)
            *shift = std::max(*shift, d);
        TCell a2 = a, b2 = b;
        a2.iEnd = b2.iEnd = 0;
        if (!(a2 == b2)) {
            out << "the cell at column " << was[k] << " (now " << now[k] << ") changed";
            return out.str();
        }
        if (a.markType == 0 || IsClefCell(a) || a.iEnd <= was[k])
            continue;
        const auto end = std::find(was.begin(), was.end(), static_cast<int>(a.iEnd));
        if (end != was.end() ? b.iEnd != now[static_cast<size_t>(end - was.begin())] : b.iEnd < now[k]) {
            out << "the mark of the cell at column " << was[k] << " ended at " << a.iEnd << ", now at " << b.iEnd;
            return out.str();
        }
    }
    return {};
}

} // namespace tqtest

/*
 * Clears the links that let Western notes share a tail on the current page and layer: the group
 * flags and partner offsets of single cells or whole groups, and the cross-staff join of a grand
 * staff. CellAt is the only way into the grid. It gives nullptr outside the grid, so every loop
 * and walk stops there. WalkToGroupEnd is the one search behind the four column-walking functions.
 * It takes a cell getter, so the live grid and a loose row go through the same flag rules. Only
 * DecombineGFTail records an undo item; ClearTailLinks and DecombineTailGroup change cells without
 * one.
 */
#include "model/modTQTailLinks.h"

#include <algorithm>

#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"

namespace {

// Start (0x2) and end (0x4) marks of a combined-tail group; a cell that carries both is passed
// over by WalkToGroupEnd.
constexpr uint32_t kGroupFlags = 0x2u | 0x4u;
constexpr uint32_t kJoinedTailFlags = 0x100u | 0x200u;

// The cell of the current page and layer; nullptr outside the grid.
TCell* CellAt(int col, int row) {
    TMainScore* s = frmMainTQ;
    if (!s || col < 0 || row < 0 || col >= s->Cols || row >= s->Rows)
        return nullptr;
    // A CurLayer other than 1 reads layer 0, and the page must exist in that layer's page set and
    // reach the row and column.
    const int layer = CurLayer == 1 ? 1 : 0;
    if (s->CurPage < 0 || s->CurPage >= int(s->PageSets[layer].size()))
        return nullptr;
    TPage& page = s->PageSets[layer][s->CurPage];
    if (row >= int(page.size()) || col >= int(page[row].size()))
        return nullptr;
    return &page[row][col];
}

// Clearing dot drops the row offset to a partner as well; UL is left as it is.
void Unlink(TCell& cell) {
    cell.option &= ~kGroupFlags;
    cell.dot = 0;
}

// A Western note whose value has a tail: an eighth or shorter.
bool HasTail(const TCell* cell) { return cell && IsWestNoteCell(*cell, 1) && cell->Note >= kWestEighth; }

} // namespace

void ClearTailLinks(int col1, int row1, int col2, int row2) {
    if (col1 > col2)
        return;
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            if (TCell* cell = CellAt(c, r))
                Unlink(*cell);
}

int DecombineTailGroup(int col, int row) {
    int first = -1, last = -1;
    // first and last start at -1 because FindTailGroupRange leaves them untouched when it finds no
    // group; the checks turn that case into -1 with nothing changed.
    if (!CellAt(col, row) || !FindTailGroupRange(col, row, first, last) || first < 0 || last < first)
        return -1;
    for (int c = first; c <= last; ++c)
        if (TCell* cell = CellAt(c, row))
            Unlink(*cell);
    return last;
}

int DecombineGFTail(int col, int row) {
    if (!frmMainTQ || !CellAt(col, row) || !IsWestRow(row, 0, -1))
        return 2;
    // GetRowGroup fills GroupRows with the rows of row's staff group; a group of fewer than two
    // rows has no second staff to join to.
    GetRowGroup(row, -1);
    if (GroupRows.size() < 2)
        return 2;
    auto it = std::find_if(GroupRows.begin(), GroupRows.end(), [&](const TGroupData& g) { return g.row == row; });
    if (it == GroupRows.end())
        return 2;
    int staffRow = row;
    // A row carrying the system mark is not the staff itself: the notes are looked for on the next
    // row of the group, and a mark on the group's last row gives 2.
    if (it->hasSystemMark) {
        if (it + 1 == GroupRows.end())
            return 2;
        staffRow = (it + 1)->row;
    }

    // The joined note: the note at the column, or a marked note close by.
    int joinedCol = -1;
    const TCell* here = CellAt(col, staffRow);
    if (here && IsWestNoteCell(*here, 1)) {
        if (here->Note < kWestEighth)
            return 2;
        joinedCol = col;
    } else {
        // Search order for col 10: 10, 10, 11, 9, 12, 8. A bar line met in either direction ends
        // the search, so a join beyond the measure's bar line is never taken.
        for (int k = 0; k <= 2 && joinedCol < 0; ++k) {
            bool stop = false;
            for (int c : {col + k, col - k}) {
                const TCell* cell = CellAt(c, staffRow);
                if (!cell)
                    continue;
                if (IsBarLineCell(*cell)) {
                    stop = true;
                    break;
                }
                if (cell->option & kJoinedTailFlags) {
                    joinedCol = c;
                    break;
                }
            }
            if (stop)
                break;
        }
        if (joinedCol < 0)
            return 2;
    }
    TCell* joined = CellAt(joinedCol, staffRow);
    // UL and dot of the joined note are the column and row offsets to its partner on the other
    // staff.
    const int partnerCol = joinedCol + joined->UL;
    const int partnerRow = staffRow + joined->dot;
    TCell* partner = CellAt(partnerCol, partnerRow);
    if (!partner)
        return 2;
    // The tail test looks at column col on both staves, not at joinedCol, so a join found by the
    // search is undone only when a tailed note stands at the column itself.
    if (!HasTail(CellAt(col, staffRow)) && !HasTail(CellAt(col, partnerRow)))
        return 1;

    // The undo item covers both staves before either flag changes.
    Undo.SaveRows(std::min(partnerRow, staffRow), std::max(partnerRow, staffRow), false);
    partner->option &= ~kJoinedTailFlags;
    joined->option &= ~kJoinedTailFlags;
    return 0;
}

namespace {

// Walks from col in direction step: the column of the first cell with
// `target`, -1 when a cell with `barrier` or a cross-staff mark comes first or
// the row ends. With ownBarrier the cell at col itself may carry the barrier.
template <typename TCellOf>
int WalkToGroupEnd(const TCellOf& cellOf, int col, int step, uint32_t target, uint32_t barrier,
                   bool ownBarrier) {
    // Example: 0x2 at column 3 and 0x4 at 5. CombineTailStartCol(5) passes its own end flag and
    // finds 0x2 at 3. CombineTailEndCol(4) returns 5. CombineTailEndCol(3) returns -1, since the
    // start flag at col is a barrier there. Going left the loop ends below 0; going right the
    // getter's nullptr ends it.
    for (int c = col; c >= 0; c += step) {
        const TCell* cell = cellOf(c);
        if (!cell)
            return -1;
        const uint32_t flags = cell->option & kGroupFlags;
        if (flags == kGroupFlags)
            continue;
        // The target is tested before the join and barrier flags, so a cell at col that carries
        // the target returns col itself.
        if (flags & target)
            return c;
        if (cell->option & kJoinedTailFlags)
            return -1;
        if ((flags & barrier) && !(ownBarrier && c == col))
            return -1;
    }
    return -1;
}

} // namespace

int CombineTailEndCol(int col, int row) {
    return WalkToGroupEnd([row](int c) { return CellAt(c, row); }, col, 1, 0x4u, 0x2u, false);
}

int CombineTailStartCol(int col, int row) {
    return WalkToGroupEnd([row](int c) { return CellAt(c, row); }, col, -1, 0x2u, 0x4u, true);
}

namespace {

// The cell of `cells` at column c; nullptr past the row's ends.
auto RowCellOf(const TCellRow& cells) {
    // The lambda holds cells by reference, so it is only valid while that row lives; both callers
    // use it at once.
    return [&cells](int c) -> const TCell* {
        return c >= 0 && c < static_cast<int>(cells.size()) ? &cells[static_cast<std::size_t>(c)] : nullptr;
    };
}

} // namespace

int CombineTailEndColIn(const TCellRow& cells, int col) {
    return WalkToGroupEnd(RowCellOf(cells), col, 1, 0x4u, 0x2u, false);
}

int CombineTailStartColIn(const TCellRow& cells, int col) {
    return WalkToGroupEnd(RowCellOf(cells), col, -1, 0x2u, 0x4u, true);
}

/*
 * Beams notes for the current selection in one of three ways. A single grace cell beams its own
 * small notes. A range that spans two Western staves becomes a cross-staff group. Any other
 * multi-column range is handed to AutoCombineTails. The helpers read grid cells through the
 * selection fields of MainControl(). CombineTails saves undo before any flag changes, and
 * afterwards it decides which selection stays.
 */
#include "edit/modTQCombineTail.h"

#include <algorithm>

#include "edit/modTQWestBeaming.h"
#include "model/modTQCellAccess.h"
#include "model/modTQKeys.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "render/modTQCrossStaff.h"
#include "edit/modTQMainControl.h"
#include "render/modTQOverlay.h"

namespace {

// The grid cell itself (current page and layer); nullptr outside the grid.
TCell* GridCell(int col, int row) {
    const TMainControl* mv = MainControl();
    if (col < 0 || col >= mv->Cols || row < 0 || row >= mv->Rows)
        return nullptr;
    return const_cast<TCell*>(CellAtAddress(col, row));
}

// The column of the first (step 1) or last (step -1) beamable note of the row
// in c0..c1, its stem set for the side; -1 when none.
int BeamableCol(TDrawEngine* d, int c0, int c1, int row, int side, int step) {
    // The scan runs c0 up to c1 when step is positive and c1 down to c0 otherwise.
    // PrepareCrossStaffNote is called on each visited cell until one succeeds, and cells outside
    // the grid are passed over.
    for (int c = step > 0 ? c0 : c1; step > 0 ? c <= c1 : c >= c0; c += step) {
        TCell* cell = GridCell(c, row);
        if (cell && PrepareCrossStaffNote(d, *cell, side))
            return c;
    }
    return -1;
}

// The first Western row from `from` up to `to`; -1 when none.
int NextWestRow(int from, int to, int limit) {
    // Rows is tested on every step, so a `to` past the grid stops at the last row. A negative
    // `from` starts at row 0, and `limit` is handed to IsWestRow unchanged.
    for (int r = std::max(0, from); r <= to && r < MainControl()->Rows; ++r)
        if (IsWestRow(r, limit, -1))
            return r;
    return -1;
}

} // namespace

// The top staff is sought in r0..r1-1 and the bottom one from t+2 on, so at least one row
// separates them. The selection fields are written only on the success path, so every false return
// leaves the selection as it was.
bool SelectCrossStaffRange(TDrawEngine* d) {
    TMainControl* mv = MainControl();
    const int c0 = mv->SelCol0, c1 = mv->SelCol1, r0 = mv->SelRow0, r1 = mv->SelRow1;
    const int t = NextWestRow(r0, r1 - 1, c0);
    if (t < 0)
        return false;
    const int b = NextWestRow(t + 2, r1, c1);
    if (b < 0)
        return false;
    int col = c0;
    // FindClefLeft takes col by reference and may move it, so col is reset before the second call.
    // The top row must yield -1 and the bottom row -2, the same side codes BeamableCol receives
    // for those rows.
    if (FindClefLeft(col, t) != -1)
        return false;
    col = c1;
    if (FindClefLeft(col, b) != -2)
        return false;
    const int a1 = BeamableCol(d, c0, c1, t, -1, 1);
    const int b1 = BeamableCol(d, c0, c1, b, -2, 1);
    if (a1 < 0 || b1 < 0)
        return false;
    const int a2 = BeamableCol(d, c0, c1, t, -1, -1);
    const int b2 = BeamableCol(d, c0, c1, b, -2, -1);
    // Each row supplies its own first and last beamable column, and the group covers both rows.
    // For example, top notes at 3..9 and bottom notes at 5..12 give 3..12. A result of first ==
    // last is a single column with nothing to join.
    const int first = std::min(a1, b1);
    const int last = std::max(a2, b2);
    if (first == last)
        return false;
    // The old selection is drawn before the fields change.
    if (mv->OutCanvas)
        DrawCurrentSelection(d);
    mv->SelCol0 = first;
    mv->SelCol1 = last;
    mv->SelRow0 = t;
    mv->SelRow1 = b;
    return true;
}

// BeamableCol is called again over c0..c1, which in CombineTails is the range
// SelectCrossStaffRange just narrowed. The start and end flags land on the first and last beamable
// note of each row. The bottom row's end cell also stores offsets that lead back to the top row's
// start.
void SetCrossStaffBeamMarks(TDrawEngine* d, int c0, int t, int c1, int b) {
    const int a = BeamableCol(d, c0, c1, t, -1, 1);
    if (a >= 0)
        GridCell(a, t)->option |= kOptCrossBeamStart;
    const int bs = BeamableCol(d, c0, c1, b, -2, 1);
    if (bs >= 0)
        GridCell(bs, b)->option |= kOptCrossBeamStart;
    const int ae = BeamableCol(d, c0, c1, t, -1, -1);
    if (ae >= 0)
        GridCell(ae, t)->option |= kOptCrossBeamEnd;
    const int e = BeamableCol(d, c0, c1, b, -2, -1);
    if (e < 0)
        return;
    TCell* end = GridCell(e, b);
    end->option |= kOptCrossBeamEnd;
    // dot holds the row offset and UL the column offset. For example, t=2, b=5, a=3, e=12 gives
    // dot=-3 and UL=-9.
    end->dot = t - b;
    end->UL = a - e;
}

void CombineTails(TDrawEngine* d) {
    TMainControl* mv = MainControl();
    // The trim happens first so that c0 and c1 are read from the trimmed selection. Undo is saved
    // before any option bits change.
    mv->TrimSelection();
    Undo.SaveUndo();
    const int c0 = mv->SelCol0, c1 = mv->SelCol1;
    bool crossStaff = false;
    if (c0 == c1) {
        TCell* cell = GridCell(c0, mv->SelRow0);
        // A grace cell needs at least two small notes. The cell carries both flags, and the first
        // and last small notes mark the group's ends.
        if (cell && IsGraceCell(*cell) && cell->CompressNotes().size() >= 2) {
            cell->option |= kOptBeamStart | kOptBeamEnd;
            cell->CompressNotes().front().option |= kOptBeamStart;
            cell->CompressNotes().back().option |= kOptBeamEnd;
        }
    } else if (SelectCrossStaffRange(d)) {
        SetCrossStaffBeamMarks(d, mv->SelCol0, mv->SelRow0, mv->SelCol1, mv->SelRow1);
        crossStaff = true;
    } else {
        // Used for any multi-column selection that is not a cross-staff pair, over the selected
        // rows.
        AutoCombineTails(c0, mv->SelRow0, c1, mv->SelRow1, 1000000);
    }
    // A cross-staff group keeps the selection on its notes.
    if (!crossStaff) {
        // Whatever the calls above left in the column fields, the trimmed columns are put back.
        mv->SelCol0 = c0;
        mv->SelCol1 = c1;
    }
    mv->SetModified(true);
    mv->RedrawSelection();
}

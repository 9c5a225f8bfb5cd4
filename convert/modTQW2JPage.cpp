// Western to Jianpu: the finish of a whole converted page, rests aligned within
// a staff group, and the one-cell conversion behind the note-name hint.
#include <algorithm>
#include <cmath>

#include "convert/modTQConvertW2J.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "render/modTQMainView.h"
#include "render/modTQViewQuery.h"

namespace {

// Searches the brace list in order and is true when v equals any of its items.
bool IsOneOf(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Returns null both for a missing row and for a column outside the row, so the loops below break
// on null and stop at the row's real end even when it is shorter than Cols.
TCell* GridCell(int layer, int row, int col) {
    TCellRow* cells = CvtGridRow(layer, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return nullptr;
    return &(*cells)[static_cast<std::size_t>(col)];
}

} // namespace

// Runs its passes in order: the selected rows get their cells tidied, every row gets its slur and
// row-end fixes, rests are lined up across each staff group, cells become Jianpu, bracket columns
// are fixed, and CopyKeyTextToStaves runs last.
void TConvertW2J::FinishConvertedPage(int /*clefCol*/) {
    TMainView* view = MainView();
    const int cols = view->Cols;
    const int rows = view->Rows;
    const int layer = CurLayer;

    // Only the selected rows, clamped to the grid: a negative SelRow0 starts at 0 and a SelRow1
    // past the grid stops at Rows - 1.
    for (int r = std::max(view->SelRow0, 0); r <= std::min(view->SelRow1, rows - 1); ++r) {
        for (int c = 0; c < cols; ++c) {
            TCell* cell = GridCell(layer, r, c);
            if (!cell)
                break;
            // An end column left of the cell's own column is dropped; a cell at column 5 with iEnd
            // 3 gets -1.
            if (cell->iEnd < c)
                cell->iEnd = -1;
            if (IsOneOf(cell->markType, {mkOctave8Up, mkOctave8UpOpen, mkOctave8Down, mkOctave8DownOpen, mkOctave15Up,
                                          mkOctave15UpOpen, mkOctave15Down, mkOctave15DownOpen}))
                cell->MarkY = -20;
            cell->EndYAdj = 0;
        }
    }
    // Unlike the pass above, this one covers every row of the grid.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            TCell* cell = GridCell(layer, r, c);
            if (!cell)
                break;
            if (cell->Note == kRowEndCode)
                cell->xAdj = 0.0f;
            if (IsOneOf(cell->markType, {mkSlur, mkSlurToRowEnd, mkSlurFromRowStart, mkRoundBracket, mkRoundBracketStart,
                                          mkRoundBracketEnd, mkTupletSlur, mkThreePointSlur, mkTupletBracket}))
                cell->option &= ~kOptMarkBelow;
        }
    }

    const bool twin = view->HasJianpuPage();
    for (int r = 0; r < rows; ++r) {
        if (!IsJianpuMusicRow(r, -1, -1))
            continue;
        // No staff system at or below the row: nothing further to align. A lone
        // staff (or the last grid row) has no partners and is passed over.
        const int group = GetRowGroup(r, -1);
        // Other negative group values, and groups of fewer than two rows, are only skipped; the
        // scan goes on with the next row.
        if (group == -1)
            break;
        if (group < 0 || GroupRows.size() < 2)
            continue;
        // GroupRows is read right after GetRowGroup; its first and last entries bound the rows
        // that AlignRestInGroup searches.
        const int first = GroupRows.front().row;
        const int last = GroupRows.back().row;
        // AlignRestInGroup reads CurLayer, so each layer of a twin page gets its own pass with
        // CurLayer set to it.
        for (int pass = 0; pass < (twin ? 2 : 1); ++pass) {
            CurLayer = pass;
            for (int c = 0; c < cols;) {
                const int next = AlignRestInGroup(c, r, first, last);
                // AlignRestInGroup returns col when nothing moved, so the loop always moves on. A
                // return of 7 from c = 4 jumps to 7; a return of 4 steps to 5.
                c = next > c ? next : c + 1;
            }
        }
        // Gives back the layer saved at the start, which the passes below also use.
        CurLayer = layer;
    }

    for (int r = 0; r < rows; ++r) {
        // Rows listed in KeptWestern keep every cell as it is.
        if (std::find(KeptWestern.begin(), KeptWestern.end(), r) != KeptWestern.end())
            continue;
        for (int c = 0; c < cols; ++c) {
            TCell* cell = GridCell(layer, r, c);
            if (!cell)
                break;
            if (cell->cellType == ctWestern) {
                // A Western clef of a comment staff ends the conversion of its row, so every cell
                // right of it keeps its type, font and note code.
                if (IsClefCell(*cell) && (cell->playDur & sbCommentStaff) != 0)
                    break;
                cell->cellType = ctJianpu;
            }
            if (cell->Note == kClefNoKey)
                cell->Note = kBlankCode;
            if (IsJianpuSound(*cell))
                cell->FontName() = "NT";
        }
    }

    // Looks for the system bracket only in the first min(Cols - 2, 10) columns; with 8 columns
    // that is columns 0 to 5.
    const int markCols = std::min(cols - 2, 10);
    for (int r = 0; r < rows; ++r) {
        int markCol = -1;
        for (int c = 0; c < markCols; ++c) {
            const TCell* cell = GridCell(layer, r, c);
            if (cell && cell->markType == mkSystemBracket) {
                markCol = c;
                break;
            }
        }
        if (markCol < 0)
            continue;
        // Only row-end cells in the bracket's own column, in the rows below it, lose their offset;
        // only the first row holding a bracket is handled.
        for (int below = r + 1; below < rows; ++below)
            if (TCell* cell = GridCell(layer, below, markCol))
                if (cell->Note == kRowEndCode)
                    cell->xAdj = 0.0f;
        break;
    }

    CopyKeyTextToStaves();
}

// Moves a rest to the first column at or right of col where some staff of the group holds a note
// or a dash. Both layers are checked on a twin page. The return is col when nothing may move, Cols
// when the scan runs off the row, and otherwise the column it stopped at.
int TConvertW2J::AlignRestInGroup(int col, int row, int firstRow, int lastRow) {
    const int layer = CurLayer;
    const bool twin = frmMainTQ->HasJianpuPage();
    // A layer-1 twin row stands one row above its layer-0 row.
    auto rowIn = [](int l, int r) { return l == 1 ? r - 1 : r; };
    // With layer 1, row 0 would map to row -1, so the search starts one row lower.
    if (layer == 1 && firstRow == 0)
        firstRow = 1;
    TCell* rest = GridCell(layer, rowIn(layer, row), col);
    // Only a Jianpu '0' or a multi-rest mark counts as a rest; for any other cell col comes back
    // at once.
    if (!rest || !((rest->cellType == ctJianpu && rest->Note == '0') || rest->markType == mkMultiRest))
        return col;

    const int cols = frmMainTQ->Cols;
    int c = col;
    for (; c < cols; ++c) {
        bool stop = false;
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int l = 0; l < (twin ? 2 : 1); ++l) {
                // On a twin page the own layer is read first, then the other (1 - layer); on a
                // single page only the own layer is read.
                const int look = twin ? (l == 0 ? layer : 1 - layer) : layer;
                const TCell* cell = GridCell(look, rowIn(look, r), c);
                if (!cell)
                    continue;
                // A row end met before any music means there is nothing in this bar to align with.
                if (cell->Note == kRowEndCode)
                    return col;
                if (IsJianpuNoteCell(*cell) || cell->Note == kJianpuDash)
                    stop = true;
            }
        }
        const TCell* own = GridCell(layer, rowIn(layer, row), c);
        // The rest may not jump over anything in its own row. Because c > col, the rest's own cell
        // is not counted.
        if (c > col && own && !IsEmptyCell(*own))
            return col;
        // The own-cell check comes before this break. So when c > col the stop column is empty in
        // the rest's row.
        if (stop)
            break;
    }
    if (c >= cols)
        return c;
    TCell* target = GridCell(layer, rowIn(layer, row), c);
    // A rest that starts before the music of that column (a staff of an
    // imported system rests in the column of its time) stays: moved, it would
    // lose the time between.
    const long at = TimeOfColumn(row, col), there = TimeOfColumn(row, c);
    // A negative TimeOfColumn counts as unknown. Only two known, different times block the move,
    // and c still comes back so the caller goes on past it.
    if (at >= 0 && there >= 0 && at != there)
        return c;
    // When the stop column is col itself (another staff has music there), nothing is copied.
    if (c > col && target && IsEmptyCell(*target)) {
        target->Note = rest->Note;
        target->FontColor = rest->FontColor;
        target->upNote = rest->upNote;
        target->cellType = rest->cellType;
        target->markType = rest->markType;
        target->markHAdj = rest->markHAdj;
        target->markWAdj = rest->markWAdj;
        target->MarkY = rest->MarkY;
        target->EndYAdj = rest->EndYAdj;
        target->UL = rest->UL;
        target->option = rest->option;
        target->color = rest->color;
        if (rest->markType == mkMultiRest)
            target->iEnd = std::max<int>(c, rest->iEnd); // the sign keeps the end of its bar
        ResetCell(*rest, false);
    }
    return c;
}

// Converts one cell under the clef that governs its column, for the note-name hint. CurKey,
// ClefCell and DoPos are set only for the conversion and then given back. CurClef stays set to the
// found clef. The result is false when the row is missing, col is negative, or no clef stands at
// or left of col.
bool TConvertW2J::ConvertW2JCell(TCell& cell, int col, int row) {
    TMainView* view = MainView();
    const TCellRow* cells = CvtGridRow(0, row);
    if (!cells || col < 0)
        return false;
    // The governing clef: the nearest clef at or left of the column; a key reset
    // between it and the column takes its key away.
    int clefCol = -1;
    bool keyReset = false;
    // Starts at col, or at the row's last cell when col is past it, and walks left.
    for (int c = std::min(col, static_cast<int>(cells->size()) - 1); c >= 0; --c) {
        const TCell& at = (*cells)[static_cast<std::size_t>(c)];
        if (at.Note == kClefNoKey && IsClefCell(at)) {
            keyReset = true;
            continue;
        }
        if (IsClefCell(at)) {
            clefCol = c;
            break;
        }
    }
    if (clefCol < 0)
        return false;
    TCell clef = (*cells)[static_cast<std::size_t>(clefCol)];
    if (keyReset)
        clef.Attr = 0;
    view->CurClef = clef.Note;
    // The key of this staff for the rewrite; the window's CurKey is given back.
    const int savedKey = view->CurKey;
    const int key = static_cast<int32_t>(clef.Attr);
    // An Attr that is not a key code falls back to C.
    view->CurKey = IsKeyCode(key) ? key : kKeyC;
    const TCell savedClef = ClefCell;
    const int savedDoPos = DoPos;
    ClefCell = clef;
    // Comes after CurClef is set at the line that assigns it, because DoPosition reads CurClef
    // through the do-position helpers.
    DoPos = DoPosition(clef);
    const TCell west = cell;
    ConvertNoteCellForHint(cell, clef.Note);
    // The row serves as both cells and source. The copy west keeps the written note, since cell
    // has been rewritten by now.
    if (IsFixedDoMode())
        AddFixedDoAccidentals(cell, west, *cells, *cells, col, row);
    view->CurKey = savedKey;
    ClefCell = savedClef;
    DoPos = savedDoPos;
    return true;
}

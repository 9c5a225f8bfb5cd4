/*
 * Edits Western chords, small notes and stems in the grid cells of the current page, reached
 * through CurLayer unless a layer is given. A chord is one cell: its yAdj is the lowest note, and
 * its chord list holds each higher note as an interval in staff steps above the note below it.
 * Making, splitting, deleting from and moving notes all keep that chain of intervals intact. Small
 * notes (CompressNotes) hold shrunk runs and grace notes; ShrinkWestNotes packs cells into the
 * first one and ExpandWestNotes spreads them back out. Several commands save undo first and end
 * with Finish, which marks the score modified and redraws the selection.
 */
#include "edit/modTQWestChord.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "edit/modTQCursorKeys.h"
#include "edit/modTQWestBeaming.h"
#include "edit/modTQWestEntry.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "edit/modTQMainControl.h"

namespace {


// There are no bounds checks, so row, page and layer must be valid indices. A layer of -1 means
// CurLayer.
TCellRow& GridRowRef(int row, int layer = -1) {
    return frmMainTQ->PageSets[size_t(layer < 0 ? CurLayer : layer)][size_t(frmMainTQ->CurPage)][size_t(row)];
}

TCell& GridCell(int col, int row, int layer = -1) {
    return GridRowRef(row, layer)[size_t(col)];
}

// kNoAttr is turned into 0 first, so a cell that had no attributes ends up with only the style
// bits cls.
void SetClass(TCell& cell, uint32_t cls) {
    if (cell.Attr == kNoAttr)
        cell.Attr = 0;
    cell.Attr = (cell.Attr & ~kStyleMask) | cls;
}

void Collapse(int col) {
    TMainScore* s = frmMainTQ;
    s->SelCol0 = s->SelCol1 = col;
    s->SelRow1 = s->SelRow0;
}

// The n cells from start are blank, apart from the cursor cell that moves.
bool IsFreeRun(int start, int n, int row, int cursorCol) {
    if (start < 0 || start + n > frmMainTQ->Cols)
        return false;
    for (int c = start; c < start + n; ++c)
        if (c != cursorCol && GridCell(c, row).Note != kBlankCode)
            return false;
    return true;
}

void Finish() {
    frmMainTQ->SetModified(true);
    MainControl()->RedrawSelection();
}

} // namespace

bool MakeWestChord() {
    TMainScore* s = frmMainTQ;
    s->SelRow1 = s->SelRow0;
    if (s->SelCol1 - s->SelCol0 < 1) {
        Collapse(s->SelCol0);
        return false;
    }
    const int row = s->SelRow0;
    struct Rec {
        int pos;
        uint32_t attr, option;
    };
    std::vector<Rec> recs;
    std::vector<int> cols;
    for (int c = s->SelCol0; c <= s->SelCol1; ++c) {
        const TCell& cell = GridCell(c, row);
        if (IsWestNoteCell(cell)) {
            recs.push_back({static_cast<int>(cell.yAdj), cell.Attr, cell.option});
            cols.push_back(c);
        }
    }
    // the first note's column is checked before anything is emptied
    if (recs.size() < 2 || cols.front() < 2)
        return false;
    Undo.SaveUndo();
    for (size_t i = 1; i < cols.size(); ++i)
        ResetCellAt(cols[i], row);
    // An ascending sort puts the highest note first and the lowest note (largest position) last.
    // The sort is stable, so notes on equal positions keep their column order.
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.pos < b.pos; });
    TCell& chord = GridCell(cols.front(), row);
    chord.yAdj = float(recs.back().pos);
    chord.Attr = recs.back().attr;
    chord.westChordArray().clear();
    // Intervals are built from the lowest note up, and each item carries the upper note's attr and
    // option. Example: positions 4, 2 and -1 give yAdj 4 and items 2 and 3. Two notes on one
    // position get interval 2, so one of them comes back two steps higher when split.
    for (int i = int(recs.size()) - 2; i >= 0; --i) {
        int interval = recs[size_t(i) + 1].pos - recs[size_t(i)].pos;
        if (interval == 0)
            interval = 2;
        chord.westChordArray().push_back({interval, recs[size_t(i)].attr, recs[size_t(i)].option});
    }
    // A chord outside a beamed group turns its stem away from the note
    // farthest from the middle line; a beamed group keeps its own direction.
    int start = -1;
    const int side = ChordStemSide(chord);
    // If FindCombineTailStart reports a start of 0 or more, the chord counts as part of a beamed
    // group.
    if (side != 0 && !IsWholeNoteValue(chord) && !(FindCombineTailStart(cols.front(), row, start) && start >= 0))
        chord.option = (chord.option & ~kOptStemUp) | (side > 0 ? kOptStemUp : 0u);
    Collapse(s->SelCol0);
    Finish();
    return true;
}

void SplitWestChord() {
    TMainScore* s = frmMainTQ;
    const int row = s->SelRow0;
    TCell chord = GridCell(s->SelCol0, row);
    const int n = GetChordNoteCount(chord);
    // A chord in grace form is not split. Only its grace bit, its grace-before style and its small
    // size are undone.
    if ((chord.option & kOptGrace) && n >= 1) {
        Undo.SaveUndo();
        TCell& c = GridCell(s->SelCol0, row);
        c.option &= ~kOptGrace;
        if (c.Attr != kNoAttr)
            c.Attr &= ~kStyleGraceBefore;
        c.fontSizeR = 1.0f;
        Finish();
        return;
    }
    if (n == 0)
        return;
    const int from = s->SelCol0;
    // n + 1 cells are needed: one for the base note and one for each chord item.
    const int start = FindSpanStartCol(n + 1);
    if (!IsFreeRun(start, n + 1, row, from)) // no free run of cells: nothing changes
        return;
    Undo.SaveBlock(std::min(start, from), row, std::max(start + n, from), row);
    if (start != from && (from < start || from > start + n))
        ResetCellAt(from, row);
    struct Rec {
        int pos;
        uint32_t attr;
    };
    std::vector<Rec> recs;
    // Positions are rebuilt by subtracting each interval from the base in turn, reversing
    // MakeWestChord. The descending sort puts the lowest note in the first cell.
    int pos = static_cast<int>(chord.yAdj);
    recs.push_back({pos, chord.Attr});
    for (const TWestChord& item : chord.westChordArray()) {
        pos -= item.interval;
        recs.push_back({pos, item.attr});
    }
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.pos > b.pos; });
    for (int i = 0; i <= n; ++i) {
        TCell& c = GridCell(start + i, row);
        // Each new cell starts as a full copy of the chord, so it keeps the chord's code, stem and
        // other fields. Only its position and attr come from one note.
        c = chord;
        c.westChordArray().clear();
        c.CompressNotes().clear();
        c.option = chord.option & ~kOptGrace;
        c.Attr = recs[size_t(i)].attr == kNoAttr ? kNoAttr : recs[size_t(i)].attr & ~kStyleGraceAfter;
        c.fontSizeR = 1.0f;
        c.yAdj = float(recs[size_t(i)].pos);
        c.cellType = ctWestern;
    }
    s->SelCol0 = start;
    s->SelCol1 = start + n;
    s->SelRow1 = row;
    Finish();
}

void AddWestChordThird(TCell& cell) {
    // A grace cell with one small note and no grace bit turns into the grace-form chord: the small
    // note's value becomes the cell's position.
    if (IsGraceCell(cell) && cell.CompressNotes().size() == 1 && !(cell.option & kOptGrace)) {
        cell.yAdj = float(cell.CompressNotes().front().value);
        cell.option |= kOptGrace;
        cell.CompressNotes().clear();
    }
    cell.westChordArray().push_back({2, 0, 0});
}

void DeleteWestChordNote(TCell& cell) {
    const int n = GetChordNoteCount(cell);
    // ChordNoteIndex numbers the notes from 1 for the base up to n + 1 for the top. An index of 0,
    // or a cell with no chord items, empties the whole cell.
    if (n == 0 || ChordNoteIndex == 0) {
        ResetCell(cell);
        return;
    }
    const int index = std::clamp(ChordNoteIndex, 1, n + 1);
    auto&& items = cell.westChordArray();
    if (index == 1) {
        // Deleting the base moves yAdj up to the first item's note and ORs that note's style and
        // accidental bits into the cell's attributes.
        cell.yAdj -= float(items[0].interval);
        if (cell.Attr == kNoAttr)
            cell.Attr = 0;
        if (items[0].attr != kNoAttr)
            cell.Attr |= items[0].attr & (kStyleMask | kAccidMask);
        items.erase(items.begin());
    } else {
        const size_t k = size_t(index - 2);
        if (k + 1 < items.size()) {
            // A middle note is removed by giving its slot the next note's attr and option and
            // adding the two intervals together, so the notes above keep their places. Example:
            // intervals 2 and 3, deleting index 2, leave one item of 5.
            items[k].attr = items[k + 1].attr;
            items[k].option = items[k + 1].option;
            items[k].interval += items[k + 1].interval;
            items.erase(items.begin() + std::ptrdiff_t(k) + 1);
        } else {
            items.pop_back();
        }
    }
    // A grace-form chord that had a single item becomes a grace cell with one small note again,
    // reversing AddWestChordThird.
    if (n == 1 && (cell.option & kOptGrace)) {
        cell.option &= ~kOptGrace;
        SetClass(cell, kStyleGraceBefore);
        TCompressNote item;
        CellToCompressNote(cell, item);
        cell.CompressNotes() = {item};
    }
}

int GetWestChordTargetIndex(TCell& cell) {
    const int count = GetChordNoteCount(cell);
    // Shift+Ctrl with two or more items targets item count - 2, the note below the top. Shift
    // alone sets ChordNoteIndex to the top note as a side effect and returns -1.
    if (ShiftDown && CtrlDown && count >= 2)
        return count - 2;
    if (ShiftDown && !CtrlDown && count >= 1)
        ChordNoteIndex = count + 1;
    return -1;
}

void MoveWestChordNote(int col, int row, float step) {
    TCell& cell = GridCell(col, row);
    const int s = static_cast<int>(std::lround(step));
    auto&& items = cell.westChordArray();
    const int count = int(items.size());
    int k = GetWestChordTargetIndex(cell);
    if (k < 0 && ChordNoteIndex >= 2 && ChordNoteIndex - 2 < count)
        k = ChordNoteIndex - 2;
    // When no item is targeted, the base note moves. Its position and the first interval change by
    // the same step, so the higher notes stay where they are. Any step other than +1 is refused
    // when the next note is less than two steps above.
    if (k < 0) {
        if (count > 0 && s != 1 && items[0].interval < 2)
            return;
        cell.yAdj += float(s);
        if (count > 0)
            items[0].interval += s;
        return;
    }
    if (s == -1 && !(k == count - 1 || items[size_t(k) + 1].interval > 1))
        return;
    if (s == 1 && items[size_t(k)].interval < 2)
        return;
    if (s != 1 && s != -1)
        return;
    // The item's interval to the note below shrinks by the step, and the next item's interval
    // grows by it. Example: intervals 2 and 3, with k 0 and step -1, become 3 and 2.
    const int next = std::max(1, items[size_t(k)].interval - s);
    if (next != items[size_t(k)].interval) {
        items[size_t(k)].interval = next;
        if (k + 1 < count)
            items[size_t(k) + 1].interval += s;
    }
}

void MoveCellNotes(float dx, float dy, int col, int row) {
    TCell& cell = GridCell(col, row);
    cell.xAdj += dx;
    const int n = MainControl()->GetKeyTargetNote(cell);
    const int d = static_cast<int>(std::lround(dy));
    // A target n below 1 moves every small note; otherwise only the n-th small note moves.
    for (size_t i = 0; i < cell.CompressNotes().size(); ++i)
        if (n < 1 || int(i) == n - 1)
            cell.CompressNotes()[i].value += d;
}

void ShiftRowCellsVert(int firstCol, int row, int step) {
    TMainScore* s = frmMainTQ;
    const int layer = CurLayer;
    const int last = s->SelCol1 > firstCol ? s->SelCol1 : s->Cols - 1;
    // Layer 1 is shifted too only when the page has a Jianpu twin. CurLayer is switched so
    // GridCell reaches each layer, then restored afterwards.
    for (int l = 0; l < (s->HasJianpuPage() ? 2 : 1); ++l) {
        CurLayer = l;
        for (int c = firstCol; c <= last && c < s->Cols; ++c) {
            TCell& cell = GridCell(c, row);
            if (!cell.CompressNotes().empty())
                MoveCellNotes(0.0f, float(step), c, row);
            cell.yAdj += float(step);
        }
    }
    CurLayer = layer;
}

int FlipStems(int layer, int col, int row, bool redraw) {
    const int saved = CurLayer;
    CurLayer = layer;
    const int end = FlipStemsInRow(col, row, GridRowRef(row, layer), redraw);
    CurLayer = saved;
    return end;
}

void AdjustStemLength(float delta) {
    TMainScore* s = frmMainTQ;
    Undo.SaveUndo();
    for (int r = s->SelRow0; r <= s->SelRow1; ++r) {
        if (!IsWestRow(r, 0, -1))
            continue;
        for (int c = s->SelCol0; c <= s->SelCol1; ++c) {
            TCell& cell = GridCell(c, r);
            const bool note = IsWestNoteCell(cell) && cell.Note != kWestWhole;
            // A cell directly after a shrunk cell is adjusted too, whatever it holds.
            const bool afterShrunk = c > 0 && IsShrinkCell(GridCell(c - 1, r));
            if (!note && !afterShrunk)
                continue;
            const int now = static_cast<int>(cell.stemAdj);
            // The limits are tested on the truncated value before delta is added. Example: stemAdj
            // 124 with delta 5 becomes 129.
            if (delta > 0 ? now < 125 : now > -123)
                cell.stemAdj += delta;
        }
    }
    Finish();
}

bool ShrinkWestNotes(int rate) {
    TMainScore* s = frmMainTQ;
    const int row = s->SelRow0;
    s->SelRow1 = row;
    const int cols = s->SelCol1 - s->SelCol0 + 1;
    // A negative rate, as used for grace notes, accepts one column; any other rate needs two.
    if (rate < 0 ? cols < 1 : cols < 2) {
        Collapse(s->SelCol0);
        return false;
    }
    Undo.SaveUndo();
    const int first = s->SelCol0;
    std::vector<TCompressNote> items;
    bool groupEnd = false;
    int tupletEnd = -1;
    for (int c = first; c <= s->SelCol1; ++c) {
        TCell& cell = GridCell(c, row);
        // The run stops at an existing shrunk cell or at any cell that is neither a note nor a
        // rest. Empty or blank cells of that kind are skipped instead.
        if (IsShrinkCell(cell))
            break;
        if (IsEmptyCell(cell) || cell.Note == kBlankCode) {
            if (!IsWestNoteOrRest(cell))
                continue;
        }
        if (!IsWestNoteOrRest(cell))
            break;
        TCompressNote item{cell.Note, static_cast<int>(cell.yAdj), 0, cell.Attr, cell.option};
        if (cell.Note < kWestEighth)
            item.option &= ~kOptBeamEnd;
        // A tuplet mark opens a slur on its item and records its end column, where the slur is
        // closed.
        if (IsTupletMarkCell(cell)) {
            item.option |= kOptSlurStart;
            tupletEnd = cell.iEnd;
        }
        if (c == tupletEnd)
            item.option |= kOptSlurEnd;
        items.push_back(item);
        const bool ends = (cell.option & kOptBeamEnd) != 0;
        if (c > first)
            ResetCell(cell);
        // A beam end is included in the run and then stops it; the target cell then carries the
        // beam end itself.
        if (ends) {
            groupEnd = true;
            break;
        }
    }
    TCell& target = GridCell(first, row);
    target.CompressNotes() = items;
    SetClass(target, kStyleShrunk);
    target.shrinkRate = rate;
    if (groupEnd)
        target.option |= kOptBeamEnd;
    s->SetModified(true);
    return true;
}

bool ToggleWestGrace() {
    TMainScore* s = frmMainTQ;
    TCell& cursor = GridCell(s->SelCol0, s->SelRow0);
    // Without chord items, the selection is shrunk into grace notes with rate -10, 0.6 size,
    // grace-before style, a flipped stem and the mark-below bit.
    if (cursor.westChordArray().empty()) {
        if (!ShrinkWestNotes(-10))
            return false;
        TCell& cell = GridCell(s->SelCol0, s->SelRow0);
        cell.fontSizeR = 0.6f;
        SetClass(cell, kStyleGraceBefore);
        cell.option |= kOptStemUp | kOptMarkBelow;
        Finish();
        return true;
    }
    Undo.SaveUndo();
    if (!(cursor.option & kOptGrace)) {
        cursor.fontSizeR = 0.6f;
        SetClass(cursor, kStyleGraceBefore);
        cursor.option |= kOptGrace | kOptStemUp;
    } else {
        cursor.fontSizeR = 1.0f;
        cursor.option &= ~kOptGrace;
        SetClass(cursor, 0u);
        // When leaving grace form, a chord centre with a positive position (below the middle line)
        // sets the stem bit.
        if (GetChordCentre(cursor) > 0)
            cursor.option |= kOptStemUp;
        else
            cursor.option &= ~kOptStemUp;
    }
    Finish();
    return true;
}

void ExpandWestNotes() {
    TMainScore* s = frmMainTQ;
    const int row = s->SelRow0;
    const TCell cell = GridCell(s->SelCol0, row);
    const int n = GetCompressNoteCount(cell);
    if (n == 0 || !(IsShrinkCell(cell) || IsGraceCell(cell)))
        return;
    const int from = s->SelCol0;
    // A single small note expands in place; more than one needs a free run found by
    // FindSpanStartCol.
    const int start = n > 1 ? FindSpanStartCol(n) : from;
    if (!IsFreeRun(start, n, row, from)) // no free run of cells: nothing changes
        return;
    Undo.SaveBlock(std::min(start, from), row, std::max(start + n - 1, from), row);
    if (start != from)
        ResetCellAt(from, row);
    for (int i = 0; i < n; ++i) {
        const TCompressNote& item = cell.CompressNotes()[size_t(i)];
        TCell& c = GridCell(start + i, row);
        c = cell;
        c.CompressNotes().clear();
        c.Note = item.code;
        c.option = item.option;
        c.Attr = item.attr;
        c.yAdj = float(item.value);
        c.cellType = ctWestern;
        c.shrinkRate = 0;
        c.fontSizeR = 1.0f;
    }
    s->SelCol0 = start;
    s->SelCol1 = start + n - 1;
    s->SelRow1 = row;
    Finish();
}

void ConnectGFTails() {
    TMainScore* s = frmMainTQ;
    int upper = -1, lower = -1;
    for (int r = s->SelRow0; r <= s->SelRow1 && upper < 0; ++r)
        if (IsWestRow(r, 0, -1))
            upper = r;
    for (int r = s->SelRow1; r >= s->SelRow0 && lower < 0; --r)
        if (IsWestRow(r, 0, -1))
            lower = r;
    // The topmost and bottommost Western rows of the selection are paired at SelCol0. The pair
    // must be two different rows with stems pointing the same way.
    if (upper < 0 || lower < 0 || upper == lower)
        return;
    const int col = s->SelCol0;
    TCell& up = GridCell(col, upper);
    TCell& lo = GridCell(col, lower);
    if ((up.option ^ lo.option) & kOptStemUp)
        return;
    Undo.SaveUndo();
    // This toggles the join. When the join is on, the lower cell's dot holds upper minus lower;
    // for example, rows 2 and 5 store -3.
    lo.option ^= kOptStemJoinedAbove;
    if (lo.option & kOptStemJoinedAbove) {
        up.option |= kOptStemJoinedBelow;
        lo.UL = 0;
        lo.dot = upper - lower;
    } else {
        up.option &= ~kOptStemJoinedBelow;
        lo.UL = 0;
        lo.dot = 0;
    }
    Finish();
}

void StepCrossBreakPoint(int direction) {
    TMainScore* s = frmMainTQ;
    int upper = -1, lower = -1;
    if (!FindGrandStaffPair(s->SelRow0, upper, lower))
        return;
    TCell& cell = GridCell(s->SelCol0, s->SelRow0);
    // A positive direction raises the value by 2 on the upper staff and lowers it by 2 on the
    // lower staff.
    if (s->SelRow0 == upper)
        cell.breakPoint += 2 * direction;
    else
        cell.breakPoint -= 2 * direction;
    if (WestEntryHooks().BreakPointHint)
        WestEntryHooks().BreakPointHint("Break Point = " + std::to_string(cell.breakPoint));
    if (WestEntryHooks().FocusMainWindow)
        WestEntryHooks().FocusMainWindow();
    s->SetModified(true);
    MainControl()->RedrawPage();
}

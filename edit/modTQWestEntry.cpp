/*
 * Handles entry of Western notation codes into the grid of the current page. AddWestNoteOrProp
 * saves undo for the selection, then sends clef and key-reset codes to PlaceClef and one-cell bar
 * lines to PlaceBarLine. Every other code goes cell by cell through WestNoteCommand, which either
 * toggles a property or falls through to PutWestCode. Cells are reached through frmMainTQ's
 * PageSets by layer, page and row, with CurLayer as shared state that several functions switch to
 * 0 or 1 and must restore. SetRowClef moves the notes of both layers by ClefShift so that they
 * keep their pitch, then refits stems.
 */
#include "edit/modTQWestEntry.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "edit/modTQCursorKeys.h"
#include "edit/modTQWestBeaming.h"
#include "edit/modTQWestChord.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQTailLinks.h"
#include "model/modTQUndo.h"
#include "model/modTQWestCommands.h"
#include "edit/modTQMainControl.h"

namespace {

// Indexes PageSets by layer, then the current page, then row. A negative layer means the current
// CurLayer, so callers that pass 0 read layer 0 whatever CurLayer holds.
TCellRow& GridRowRef(int row, int layer = -1) {
    return frmMainTQ->PageSets[size_t(layer < 0 ? CurLayer : layer)][size_t(frmMainTQ->CurPage)][size_t(row)];
}

TCell& GridCell(int col, int row, int layer = -1) {
    return GridRowRef(row, layer)[size_t(col)];
}

// One cell is selected when both corners of the selection coincide.
bool SingleCellSelected() {
    const TMainScore* s = frmMainTQ;
    return s->SelCol0 == s->SelCol1 && s->SelRow0 == s->SelRow1;
}

// Resets the layer-1 twin of the cursor cell with an undo item of its own,
// grouped with the one saved before.
void ResetTwinCell() {
    // Only pages with a second layer (HasJianpuPage) have a twin to reset.
    if (!frmMainTQ->HasJianpuPage())
        return;
    CurLayer = 1;
    Undo.SaveUndo();
    Undo.SetUndoGroup(2);
    ResetCellAt(frmMainTQ->SelCol0, frmMainTQ->SelRow0);
    // Leaves CurLayer at 0 rather than restoring an earlier value; PlaceBarLine, its caller,
    // already works on layer 0.
    CurLayer = 0;
}

// The header clef cell left of the cursor in the layer-0 row; nullptr when none.
const TCell* ClefLeftOfCursor() {
    const TMainScore* s = frmMainTQ;
    const TCellRow& cells = GridRowRef(s->SelRow0, 0);
    // Starts one column left of the cursor, clipped to the row's last cell, and walks left so the
    // nearest clef wins; a cursor in column 0 finds no clef.
    for (int c = std::min(s->SelCol0 - 1, int(cells.size()) - 1); c >= 0; --c)
        if (IsClefCell(cells[size_t(c)]))
            return &cells[size_t(c)];
    return nullptr;
}

// Twice the header's yAdj, truncated toward zero: yAdj 1.5 gives 3, and -0.7 gives -1.
int StaffShift(const TCell& header) {
    return static_cast<int>(2.0f * header.yAdj);
}

bool IsWestNoteValue(int code) {
    return IsWestNoteCode(code);
}

// Staff steps that keep a note's pitch when the clef changes from `from` to `to`.
int ClefShift(int from, int to) {
    // the middle-line step of each clef, counted from C4 downward in steps
    auto middle = [](int clef) -> int {
        switch (clef) {
        case kClefTreble:
            return -6; // B4
        case kClefBass:
            return 6; // D3
        case kClefAlto:
            return 0; // C4
        case kClefTenor:
            return 2; // A3
        default:
            // Any other clef maps to the 1000 marker, which the check below turns into a shift of
            // 0.
            return 1000;
        }
    };
    const int a = middle(from), b = middle(to);
    if (from == to || a == 1000 || b == 1000)
        return 0;
    // From treble to bass: -6 - 6 = -12 steps; from bass to alto: 6 - 0 = 6.
    return a - b;
}

} // namespace

namespace {

// The stem of a note on its own: up (flipped) below the middle line, down on it
// and above.
bool LoneStemUp(const TCell& cell) { return static_cast<int>(cell.yAdj) >= 1; }

// A note outside a beamed group written over `before`: a new note takes the stem
// of a note on its own; a note that moved takes it too, unless the user had
// turned the stem against that rule, which then stays as it was.
void SetLoneStem(const TCell& before, TCell& cell) {
    // Only Western cells with a value from kWestHalf to kWest256th carry a stem to set; other
    // cells are left untouched.
    auto stemmed = [](const TCell& c) {
        return c.cellType == ctWestern && c.Note >= kWestHalf && c.Note <= kWest256th;
    };
    if (!stemmed(cell))
        return;
    const bool wasNote = stemmed(before);
    // A cell that was already a stemmed note keeps its stem when the user had flipped it against
    // LoneStemUp, or when its position did not change.
    if (wasNote && (IsStemFlipped(before) != LoneStemUp(before) || before.yAdj == cell.yAdj))
        return;
    // Replaces only the kOptStemUp bit: yAdj 3 sets it, while yAdj 0.5 truncates to 0 and clears
    // it.
    cell.option = (cell.option & ~kOptStemUp) | (LoneStemUp(cell) ? kOptStemUp : 0u);
}

// Codes that change cells beside the selected ones: a value splits or joins
// the beam group around its note; a dash, a dot or an underline typed after a
// note acts on that note.
bool ReachesNeighbours(int code) {
    return IsWestNoteCode(code) || code == wcShorterValue || code == wcLongerValue || code == wcDotKey ||
           code == wcCycleDots;
}

} // namespace

// Chords, cells with compressed notes, and notes for which FindCombineTailStart reports a start
// column all keep their stem; only lone notes are refitted.
void FitLoneStem(const TCell& before, TCell& cell, int col, int row) {
    int start = -1;
    if (cell.westChordArray().empty() && cell.CompressNotes().empty() && !(FindCombineTailStart(col, row, start) && start >= 0))
        SetLoneStem(before, cell);
}

// A function-local static: one shared set of hooks, created on first use, that other units fill
// in.
TWestEntryHooks& WestEntryHooks() {
    static TWestEntryHooks hooks;
    return hooks;
}

bool AddWestNoteOrProp(int code, bool saveUndo, float position, bool /*redraw*/) {
    TMainScore* s = frmMainTQ;
    // CurLayer is saved because the twin reset and PlaceBarLine switch layers; it is put back
    // before returning.
    const int layer = CurLayer;
    const bool single = SingleCellSelected();
    bool result = false;
    // A bar line typed into one non-clef cell with undo goes to PlaceBarLine on layer 0, which
    // saves its own undo. Selections, calls without undo, and clef cells take the general path.
    if (IsBarLineCode(code) && single && saveUndo && !IsClefCell(GridCell(s->SelCol0, s->SelRow0))) {
        PlaceBarLine(GridCell(s->SelCol0, s->SelRow0, 0), code);
    } else {
        if (saveUndo) {
            // Decombining and flipping reach the whole tail group beyond the selection.
            if (code == wcDecombineTail || code == wcFlipStems)
                Undo.SaveSelectedRows(false);
            else if (ReachesNeighbours(code))
                Undo.SaveBlock(0, std::min(s->SelRow0, s->SelRow1), s->Cols - 1, std::max(s->SelRow0, s->SelRow1));
            else
                Undo.SaveUndo();
        }
        // Only note values from whole through kWest64th, and rests, count as entered; other codes
        // leave the cursor where it is.
        result = (code >= kWestWhole && code <= kWest64th) || IsWestRestCode(code);
        // Clefs, key resets and bar lines also clear the layer-1 twin cell, as a separate undo
        // item grouped with the one above.
        if ((IsClefOrKeyResetCode(code) || IsBarLineCode(code)) && s->HasJianpuPage()) {
            CurLayer = 1;
            Undo.SaveUndo();
            Undo.SetUndoGroup(2);
            ResetCellAt(s->SelCol0, s->SelRow0);
            CurLayer = 0;
        }
        if (IsClefOrKeyResetCode(code)) {
            PlaceClef(GridCell(s->SelCol0, s->SelRow0), code);
        } else {
            bool stop = false;
            // c is passed by reference, so wcFlipStems can move it to the last column it flipped
            // and the loop goes on after it. Decombining stops after the first cell, because that
            // call handles the whole tail group.
            for (int r = s->SelRow0; r <= s->SelRow1 && !stop; ++r)
                for (int c = s->SelCol0; c <= s->SelCol1; ++c) {
                    WestNoteCommand(code, GridCell(c, r), c, r, position);
                    if (code == wcDecombineTail) {
                        stop = true;
                        break;
                    }
                }
            // Curved marks are flipped once for the whole selection, after the stems.
            if (code == wcFlipStems && WestEntryHooks().FlipMarks)
                WestEntryHooks().FlipMarks();
        }
        // With one cell selected, the cursor advances after a note or rest, and advances again
        // when it lands on a layer-0 bar line.
        if (single && result) {
            MainControl()->AdvanceCursor();
            if (IsBarLineCell(GridCell(s->SelCol0, s->SelRow0, 0)))
                MainControl()->AdvanceCursor();
        }
    }
    if (saveUndo)
        MainControl()->RedrawSelection();
    CurLayer = layer;
    if (WestEntryHooks().FocusMainWindow)
        WestEntryHooks().FocusMainWindow();
    s->SetModified(true);
    return result;
}

void PutWestCode(int code, TCell& cell, int col, int row, int noteIndex, float position) {
    // A single bar line typed on a clef cell toggles the sbStartLine bit of its playDur instead of
    // writing a code.
    if (code == kBarSingle && IsClefCell(cell)) {
        cell.playDur = cell.playDur ^ sbStartLine;
        return;
    }
    // The cell as it was, kept so that SetLoneStem can tell a new note from a moved one.
    const TCell before = cell;
    cell.cellType = ctWestern;
    // A breve is stored as a whole note with the kOptBreve bit set.
    if (code == kWestBreve) {
        cell.Note = kWestWhole;
        cell.option |= kOptBreve;
    } else if (noteIndex >= 1 && !cell.CompressNotes().empty()) {
        // Only the indexed compressed item changes, and the index is clamped to the last item:
        // index 5 of 3 items writes item 3.
        TCompressNote& item =
            cell.CompressNotes()[size_t(std::min<int>(noteIndex, int(cell.CompressNotes().size())) - 1)];
        item.code = code;
        if (IsWestRestCode(code))
            item.value = 0;
    } else {
        // Rests sit on the middle line (yAdj 0); whole through quarter values call
        // DecombineTailGroup around the cell.
        cell.Note = code;
        if (IsWestRestCode(code))
            cell.yAdj = 0.0f;
        else if (code >= kWestWhole && code <= kWestQuarter)
            DecombineTailGroup(col, row);
    }
    // A given position overrides whatever was set above, rests included.
    if (position != kNoPosition)
        cell.yAdj = position;
    // Dots are cleared on every write.
    cell.dot = 0;
    // A whole note or breve whose stem was flipped drops kOptStemUp and skips the stem fitting
    // below.
    if (code == kWestWhole || code == kWestBreve) {
        if (IsStemFlipped(cell)) {
            cell.option &= ~kOptStemUp;
            return;
        }
    }
    int start = -1;
    // Inside a combined-tail group, a note copies the stem bit of the group's first column, and
    // the first note keeps its own. Outside such a group, a cell not written as a compressed item
    // gets the lone-note rule.
    if (FindCombineTailStart(col, row, start) && start >= 0) {
        if (start != col) {
            const TCell& first = GridCell(start, row);
            cell.option = (cell.option & ~kOptStemUp) | (first.option & kOptStemUp);
        }
    } else if (noteIndex < 1 || cell.CompressNotes().empty()) {
        SetLoneStem(before, cell);
    }
}

void PlaceClef(TCell& cell, int clef) {
    TMainScore* s = frmMainTQ;
    const bool single = SingleCellSelected();
    const int key = MainControl()->CurKey;
    // On a clef cell with one cell selected, only the clef and the key change; its reach and flags
    // stay as they were.
    if (single && IsClefCell(cell)) {
        cell.Note = clef;
        cell.Attr = uint32_t(key);
        return;
    }
    // A clef put on one cell ahead of every other clef of its row starts the
    // row's staff: its lines reach the row's end, wherever the user starts it.
    const int first = FindClefColInRow(GridRowRef(s->SelRow0), 0);
    // Example: with no clef in the row yet (first is -1), or with the first clef at or right of
    // the cursor, the new clef starts the staff.
    const bool startsStaff = single && (first < 0 || first >= s->SelCol0);
    ResetCell(cell);
    cell.cellType = ctWestern;
    cell.Note = clef;
    // iEnd and jEnd give the clef's reach: to the row's last column when it starts the staff,
    // otherwise to the selection's right edge, on the selection's top row.
    cell.iEnd = startsStaff ? s->Cols - 1 : s->SelCol1;
    cell.jEnd = s->SelRow0;
    cell.Attr = uint32_t(key);
    cell.playDur = 0;
    cell.dot = 0;
    // Only one-cell placements set fontSizeR: 0.6 for treble and 0.7 for any other clef.
    if (single)
        cell.fontSizeR = clef == kClefTreble ? 0.6f : 0.7f;
}

void PlaceBarLine(TCell& cell, int code) {
    TMainScore* s = frmMainTQ;
    // Works on layer 0 and leaves CurLayer there; AddWestNoteOrProp restores the caller's layer.
    CurLayer = 0;
    std::vector<TGroupData> group;
    // GroupRows is taken only when the row belongs to a group; otherwise group stays empty and the
    // bar line goes into this cell alone.
    if (GetRowGroup(s->SelRow0, -1) >= 0)
        group = GroupRows;
    const int mt = cell.markType;
    // A repeat start typed on a cell carrying one of the four bracket or brace marks, in a group
    // whose first row is a jianpu music row, only toggles kOptDoubleDotted on this cell.
    const bool markCase = code == kBarRepeatStart &&
                          (mt == mkStartBracketWithBar || mt == mkSystemBracket || mt == mkStaffBraceWithBar ||
                           mt == mkStaffBrace) &&
                          !group.empty() && IsJianpuMusicRow(group.front().row);
    const int col = s->SelCol0;
    // Typing on one staff never changes another: the bar line goes through the
    // group only where every other staff is free at its column.
    const auto freeFor = [&](const TCell& c) {
        // For a repeat start, a clef cell counts as free too; it gets the double-dot bit instead
        // of the code.
        return IsEmptyCell(c) || IsBarLineCode(c.Note) || (IsClefCell(c) && code == kBarRepeatStart);
    };
    const bool groupFree = std::all_of(group.begin(), group.end(), [&](const TGroupData& g) {
        return g.row == s->SelRow0 || freeFor(GridCell(col, g.row, 0));
    });
    // A bar line is placed across the whole group only when the group has two or more rows and
    // every other row is free at this column.
    if (!markCase && group.size() >= 2 && groupFree) {
        const int first = group.front().row, last = group.back().row;
        // A selection that leaves the group's rows or spans more than one cell only writes the
        // code into this cell.
        if (s->SelRow0 < first || s->SelRow1 > last || !SingleCellSelected()) {
            cell.Note = code;
            return;
        }
        // One undo block covers this column across all group rows.
        Undo.SaveBlock(col, first, col, last);
        for (const TGroupData& g : group) {
            TCell& c = GridCell(col, g.row, 0);
            if (IsClefCell(c) && code == kBarRepeatStart)
                c.option ^= kOptDoubleDotted;
            else
                c.Note = code;
        }
        // Rows between a marked group row and its markEndRow get a linking bar line when they are
        // empty or already hold one. A repeat start links as kBarThickThin, a repeat end as
        // kBarFinal, and any other code as itself.
        if (!(cell.option & kOptDoubleDotted)) {
            const int link = code == kBarRepeatStart ? kBarThickThin
                             : code == kBarRepeatEnd ? kBarFinal
                                                     : code;
            for (const TGroupData& g : group) {
                if (!g.hasSystemMark)
                    continue;
                for (int r = g.row + 1; r < g.markEndRow && r < s->Rows; ++r)
                    if (TCell& between = GridCell(col, r, 0); IsEmptyCell(between) || IsBarLineCode(between.Note))
                        between.Note = link;
            }
        }
        return;
    }
    // On the one-cell path, undo is saved first. Then either the mark bit toggles, or this cell
    // and its layer-1 twin are reset before the bar line is written.
    Undo.SaveUndo();
    if (markCase) {
        cell.option ^= kOptDoubleDotted;
        return;
    }
    ResetCell(cell);
    ResetTwinCell();
    cell.cellType = ctWestern;
    cell.Note = code;
}

int LetterToStaffPos(int letter) {
    int octave = 0;
    // Capitals A..G add 7 steps and are folded to lower case; any other character is used as it
    // is.
    if (letter >= 'A' && letter < 'H') {
        octave = 7;
        letter = std::tolower(letter);
    }
    const TCell* header = ClefLeftOfCursor();
    // With no clef left of the cursor, the result is 0.
    if (!header)
        return 0;
    int base;
    switch (header->Note) {
    case kClefBass:
        base = 100 - letter;
        break;
    case kClefAlto:
        base = 99 - letter;
        break;
    case kClefTenor:
        base = 97 - letter;
        break;
    default:
        base = 105 - letter;
        break;
    }
    // Worked with the default clef and no shift: 'c' gives 105 - 99 = 6, 'a' gives 105 - 97 - 7 =
    // 1, and 'A' gives 1 + 7 = 8.
    if (letter == 'a' || letter == 'b')
        base -= 7;
    return base + octave + StaffShift(*header);
}

int DegreeToStaffPos(int degree) {
    const TCell* header = ClefLeftOfCursor();
    if (!header)
        return 0;
    const int clef = header->Note;
    const bool bass = clef == kClefBass;
    int pos;
    // The base is a clef constant minus the degree: degree 1 in the default clef gives 6.
    switch (clef) {
    case kClefBass:
        pos = 2 - degree;
        break;
    case kClefAlto:
        pos = 8 - degree;
        break;
    case kClefTenor:
        pos = 6 - degree;
        break;
    default:
        pos = 7 - degree;
        break;
    }
    pos += StaffShift(*header);
    // header->Attr holds the key that PlaceClef stored. Some keys move the bass clef by an octave
    // less or more: key G turns degree 1 from 6 into 2 in the default clef, and from 1 into 4 in
    // bass.
    switch (header->Attr) {
    case kKeyG:
    case kKeyGFlat:
        pos += -4 + (bass ? 7 : 0);
        break;
    case kKeyD:
    case kKeyDFlat:
        pos -= 1;
        break;
    case kKeyA:
    case kKeyAFlat:
        pos += 2 - (bass ? 0 : 7);
        break;
    case kKeyE:
    case kKeyEFlat:
        pos -= 2;
        break;
    case kKeyB:
    case kKeyBFlat:
        pos += 1 - (bass ? 0 : 7);
        break;
    case kKeyF:
    case kKeyFSharp:
        pos += -3 + (bass ? 7 : 0);
        break;
    default:
        break;
    }
    return pos;
}

bool SelectionHasOtherClef(int clef) {
    const TMainScore* s = frmMainTQ;
    // Scans only the selection's top row, across its columns.
    for (int c = s->SelCol0; c <= s->SelCol1; ++c) {
        const TCell& cell = GridCell(c, s->SelRow0);
        if (IsClefCell(cell) && cell.Note != clef)
            return true;
    }
    return false;
}

bool IsSingleWestNoteSelected() {
    return SingleCellSelected() && IsWestNoteCell(GridCell(frmMainTQ->SelCol0, frmMainTQ->SelRow0));
}

void ChangeClef(int clef) {
    TMainScore* s = frmMainTQ;
    const int layer = CurLayer;
    const int c0 = s->SelCol0, r0 = s->SelRow0, c1 = s->SelCol1, r1 = s->SelRow1;
    // Whole rows are saved because SetRowClef can move notes and clear clefs up to the row's end.
    Undo.SaveRows(r0, r1, true);
    // Only rows that IsWestRow accepts change. old starts at 0 so that SetRowClef looks up each
    // row's clef in force.
    for (int r = r0; r <= r1; ++r)
        if (IsWestRow(r, 0, -1)) {
            int old = 0;
            SetRowClef(c0, r, clef, old, false);
        }
    CurLayer = layer;
    // The selection corners are put back as they were saved.
    s->SelCol0 = c0, s->SelRow0 = r0, s->SelCol1 = c1, s->SelRow1 = r1;
    s->SetModified(true);
    MainControl()->RedrawSelection();
}

void SetRowClef(int col, int row, int clef, int& oldClef, bool wholeRow) {
    TMainScore* s = frmMainTQ;
    const int layer = CurLayer;
    // Works on layer 0; every return path puts CurLayer back.
    CurLayer = 0;
    // A row with no clef at all is left unchanged.
    const int header = FindClefCol(row, 0);
    if (header < 0) {
        CurLayer = layer;
        return;
    }
    // With one cell selected on a clef cell, the change runs to the row's end, as it does with
    // wholeRow.
    const bool clefColumn = s->SelCol0 == s->SelCol1 && IsClefCell(GridCell(s->SelCol0, row));
    // end is exclusive and never past the last column.
    int end = std::min(wholeRow || clefColumn ? s->Cols : s->SelCol1 + 1, s->Cols); // exclusive
    int start = wholeRow ? col : FindClefCol(row, col, end - 1);
    // oldClef 0 is filled from the clef at start, or else from the clef FindClefColBack finds from
    // col. Finding none leaves 0, and ClefShift then gives no shift.
    if (oldClef == 0) {
        if (start >= 0 && IsClefCell(GridCell(start, row)))
            oldClef = GridCell(start, row).Note;
        else {
            const int back = FindClefColBack(row, col);
            oldClef = back >= 0 ? GridCell(back, row).Note : 0;
        }
    }
    const int shift = ClefShift(oldClef, clef);
    // The same clef, or an unknown one, leaves nothing to move: treble to treble returns at once.
    if (shift == 0) {
        CurLayer = layer;
        return;
    }
    // A clef asked for before the staff's first note or rest is the staff's
    // own clef, for the whole row as when its clef cell is chosen: a second
    // clef there would stand in the header, over the header's clef and key
    // signature.
    if (start < 0 || !IsClefCell(GridCell(start, row))) {
        bool noteBefore = false;
        for (int c = header + 1; c < col && !noteBefore; ++c)
            noteBefore = IsWestNoteOrRest(GridCell(c, row));
        // With no note or rest between the header and col, start moves to the header clef and the
        // change covers the whole row.
        if (!noteBefore && col > header) {
            start = header;
            end = s->Cols;
        }
    }
    // When start still holds no clef cell, a new clef is copied from the header cell into the
    // column NewClefColumn picks; only its clef, size and sbHideEndLine change.
    if (start < 0 || !IsClefCell(GridCell(start, row))) {
        const int at = NewClefColumn(row, col);
        // a clef is only written into a free cell: a note there is never overwritten
        if (at <= 0 || !IsEmptyCell(GridCell(at, row))) {
            CurLayer = layer;
            return;
        }
        TCell& c = GridCell(at, row);
        c = GridCell(header, row);
        c.Note = clef;
        c.fontSizeR = clef == kClefTreble ? 0.6f : 0.7f;
        c.playDur |= sbHideEndLine;
        start = at;
    } else {
        TCell& c = GridCell(start, row);
        c.Note = clef;
        // A later clef in the row is shown and hides its end line; the header clef keeps its
        // flags.
        if (start > header) {
            c.playDur &= ~sbHideClef;
            c.playDur |= sbHideEndLine;
        }
    }
    // Stemmed notes (kWestHalf..kWest128th) with yAdj > 0 are recorded before the move; whole-row
    // changes record none.
    std::vector<int> stemCols;
    TCellRow& cells = GridRowRef(row, 0);
    for (int c = start; c < end; ++c) {
        const TCell& cell = cells[size_t(c)];
        if (!wholeRow && cell.cellType == ctWestern && cell.Note >= kWestHalf && cell.Note <= kWest128th &&
            cell.yAdj > 0)
            stemCols.push_back(c);
    }
    // Both layers move when a jianpu page exists, so twin cells stay in step. Each compressed
    // note's value moves by the same shift.
    for (int l = 0; l < (s->HasJianpuPage() ? 2 : 1); ++l) {
        TCellRow& rc = GridRowRef(row, l);
        for (int c = start; c < end; ++c) {
            TCell& cell = rc[size_t(c)];
            if (!IsWestNoteCell(cell))
                continue;
            // Treble to bass gives a shift of -12, so a note at yAdj 4 goes to -8.
            cell.yAdj += float(shift);
            for (TCompressNote& n : cell.CompressNotes())
                n.value += shift;
        }
    }
    // FlipStems returns the last column it handled, so recorded columns inside a group already
    // flipped are skipped.
    int done = -1;
    for (int c : stemCols)
        if (c > done)
            done = FlipStems(0, c, row, false);
    // Later clefs in range that match the start clef are cleared as repeats; any other clef there
    // is overwritten with it.
    const int startClef = cells[size_t(start)].Note;
    for (int c = start + 1; c < end; ++c) {
        TCell& cell = cells[size_t(c)];
        if (!IsClefCell(cell))
            continue;
        if (cell.Note == startClef)
            ResetCell(cell);
        else
            cell.Note = startClef;
    }
    CurLayer = layer;
}

int NewClefColumn(int row, int col) {
    // Walks left from col - 1 down to column 1. The first empty cell wins, but meeting a note or
    // rest first, or finding no empty cell, gives col itself.
    for (int c = col - 1; c > 0; --c) {
        const TCell& cell = GridCell(c, row);
        if (IsEmptyCell(cell))
            return c;
        if (IsWestNoteOrRest(cell))
            return col;
    }
    return col;
}

void ToggleNoteFlag(TCell& cell, uint32_t bits, uint32_t clear) {
    // n comes from GetKeyTargetNote, and each branch below reads it its own way.
    const int n = MainControl()->GetKeyTargetNote(cell);
    // For compressed notes, n 0 toggles every non-blank item, and n k toggles item k (one-based)
    // when it is not blank.
    if (!cell.CompressNotes().empty()) {
        for (size_t i = 0; i < cell.CompressNotes().size(); ++i) {
            TCompressNote& item = cell.CompressNotes()[i];
            if ((n == 0 || int(i) == n - 1) && item.code != kBlankCode)
                item.option = ToggleFlagBits(item.option, bits, clear);
        }
        return;
    }
    // Plain notes, and chords with n 1 or a negative n, act on the cell's own option.
    if (cell.westChordArray().empty() || n == 1 || n < 0) {
        cell.option = ToggleFlagBits(cell.option, bits, clear);
        return;
    }
    // n 0 on a chord flips the bits on the main note without applying clear, then toggles every
    // chord note as well.
    if (n == 0) {
        cell.option ^= bits;
        for (TWestChord& item : cell.westChordArray())
            item.option = ToggleFlagBits(item.option, bits, clear);
        return;
    }
    // n 2 addresses the first chord note; an n past the end of the chord leaves everything
    // unchanged.
    if (n - 1 <= int(cell.westChordArray().size())) {
        TWestChord& item = cell.westChordArray()[size_t(n - 2)];
        item.option = ToggleFlagBits(item.option, bits, clear);
    }
}

void ToggleCellFlag(TCell& cell, uint32_t bits, uint32_t clear) {
    // A chord takes the flag on its main cell only; other cells defer to ToggleNoteFlag and its
    // note targeting.
    if (!cell.westChordArray().empty())
        cell.option = ToggleFlagBits(cell.option, bits, clear);
    else
        ToggleNoteFlag(cell, bits, clear);
}

namespace {

int StepCode(int code, int delta) {
    // kRestMultiBar is returned unchanged; other rests step within their own range.
    if (IsWestRestCode(code) && code != kRestMultiBar) {
        if (code < kRestQuarter) // multi-measure, whole and half rests enter the ring
            return delta > 0 ? 22 : std::max(19, code + delta);
        // Rests wrap between 22 and 27: 27 + 1 becomes 22, and 22 - 1 becomes 27.
        int r = code + delta;
        if (r >= 28)
            r = 22;
        if (r <= 21)
            r = 27;
        return r;
    }
    if (IsWestNoteValue(code)) {
        // Note values wrap between 3 and 8: 8 + 1 becomes 3 and 3 - 1 becomes 8. Values below the
        // ring step into it: 1 + 1 = 2 becomes 8, and 2 + 1 = 3 stays.
        int v = code + delta;
        if (v >= 9)
            v = 3;
        if (v < 3)
            v = 8;
        return v;
    }
    // Any other code is returned unchanged.
    return code;
}

} // namespace

void StepWestValue(TCell& cell, int delta) {
    const int n = MainControl()->GetKeyTargetNote(cell);
    // Compressed-note cells that are not chords, with a target n, step item n, clamped to the last
    // item; otherwise the cell's own Note steps.
    if (n >= 1 && cell.westChordArray().empty() && !cell.CompressNotes().empty()) {
        TCompressNote& item =
            cell.CompressNotes()[size_t(std::min<int>(n, int(cell.CompressNotes().size())) - 1)];
        item.code = StepCode(item.code, delta);
        return;
    }
    cell.Note = StepCode(cell.Note, delta);
}

namespace {

// The Western note or rest that codes 12, 13 and 49 act on: the cell itself, or
// with one selected cell the one left of it; nullptr when neither.
TCell* ValueTarget(TCell& cell, int col, int row) {
    if (IsWestNoteOrRest(cell))
        return &cell;
    // col >= 1 keeps the left neighbour inside the row.
    if (SingleCellSelected() && col >= 1) {
        TCell& left = GridCell(col - 1, row);
        if (IsWestNoteOrRest(left))
            return &left;
    }
    return nullptr;
}

bool IsAnyNote(const TCell& c) {
    return IsNoteCell(c) || IsWestNoteCell(c);
}

} // namespace

void WestNoteCommand(int code, TCell& cell, int& col, int row, float position) {
    const int n = MainControl()->GetKeyTargetNote(cell);
    const bool west = IsWestNoteCell(cell);
    // Values quarter..256th on a jianpu note in a non-Western row set underline counts instead,
    // with ul measured from kWestQuarter (quarter gives 0). The count goes to item n and UL, to
    // every item when n is 0, or else to UL alone.
    if (code >= kWestQuarter && code <= kWest256th && IsJianpuNoteCell(cell) && !IsWestRow(row, 0, -1)) {
        const int ul = code - kWestQuarter;
        if (n >= 1 && int(cell.CompressNotes().size()) >= n) {
            cell.CompressNotes()[size_t(n - 1)].value = ul;
            cell.UL = ul;
        } else if (n == 0 && !cell.CompressNotes().empty()) {
            for (TCompressNote& item : cell.CompressNotes())
                item.value = ul;
        } else {
            cell.UL = ul;
        }
        return;
    }
    switch (code) {
    // Shorter and longer step the target's value by +1 and -1, and the dot key cycles its dots.
    // Without a target, longer writes a jianpu dash and the dot key a jianpu dot; shorter does
    // nothing.
    case wcShorterValue:
    case wcLongerValue:
    case wcDotKey: {
        if (TCell* t = ValueTarget(cell, col, row)) {
            if (code == wcDotKey)
                t->option = CycleDotFlags(t->option);
            else
                StepWestValue(*t, code == wcShorterValue ? 1 : -1);
        } else if (code == wcLongerValue) {
            cell.Note = kJianpuDash;
        } else if (code == wcDotKey) {
            cell.Note = kJianpuDot;
        }
        return;
    }
    case wcFlipStems:
        // Only stemmed Western values flip, and col comes back as the last column FlipStems
        // handled.
        if (west && cell.Note >= kWestHalf && cell.Note <= kWest256th)
            col = FlipStems(CurLayer, col, row, false);
        return;
    case wcAddChordNote:
        if (west)
            AddWestChordThird(cell);
        return;
    case wcDeleteChordNote:
        if (west)
            DeleteWestChordNote(cell);
        return;
    case wcCycleDots:
        if (IsNoteOrRestCell(cell) || IsWestNoteOrRest(cell) || IsPercussionSyllableCell(cell)) {
            // Dots go to compressed item n when n is in range, otherwise to the cell itself.
            if (n >= 1 && !cell.CompressNotes().empty() && n <= int(cell.CompressNotes().size()))
                cell.CompressNotes()[size_t(n - 1)].option =
                    CycleDotFlags(cell.CompressNotes()[size_t(n - 1)].option);
            else
                cell.option = CycleDotFlags(cell.option);
        } else if (TCell* t = ValueTarget(cell, col, row)) {
            // the cursor moved on after the note was entered: the dot is that note's
            t->option = CycleDotFlags(t->option);
        }
        return;
    case wcStaccato:
        // Staccato and wedge exclude each other: setting one passes the other as the bit to clear,
        // as tenuto does with staccato.
        if (IsAnyNote(cell))
            ToggleCellFlag(cell, kOptStaccato, kOptWedge);
        return;
    case wcAccent:
        if (IsAnyNote(cell))
            ToggleCellFlag(cell, kOptAccent);
        return;
    case wcDiamondHead:
        // Diamond and cross heads exclude each other in the same way.
        if (west)
            ToggleNoteFlag(cell, kOptDiamondHead, kOptCrossHead);
        return;
    case wcTremoloStrokes:
        // Tremolo strokes go to every compressed item when n is 0, or to item n otherwise. A cell
        // without items changes only when n is -1 or the cell is vertical.
        if (!cell.CompressNotes().empty()) {
            for (size_t i = 0; i < cell.CompressNotes().size(); ++i)
                if (n == 0 || int(i) == n - 1)
                    cell.CompressNotes()[i].option = CycleTwoBitMark(cell.CompressNotes()[i].option);
        } else if (n == -1 || IsVerticalCell(cell)) {
            cell.option = CycleTwoBitMark(cell.option);
        }
        return;
    case wcHideStem:
        if (west)
            ToggleCellFlag(cell, kOptHideStem);
        return;
    case wcHideHead:
        if (west)
            ToggleNoteFlag(cell, kOptHideHead);
        return;
    case wcReverseHead:
        if (west)
            ToggleNoteFlag(cell, kOptReversedHead);
        return;
    case wcDecombineTail:
        // The tail group is decombined only when DecombineGFTail returns 2, and col jumps to the
        // group's end when one is found.
        if (DecombineGFTail(col, row) == 2) {
            const int end = DecombineTailGroup(col, row);
            if (end >= 0)
                col = end;
        }
        return;
    case wcNoteNameHintOn:
        if (west)
            cell.option |= kOptNoteNameHint;
        return;
    case wcNoteNameHintOff:
        // Turning the hint off needs no Western check; any cell loses the bit.
        cell.option &= ~kOptNoteNameHint;
        return;
    case wcMarksToStem:
        if (IsAnyNote(cell))
            ToggleCellFlag(cell, kOptMarksAtStem);
        return;
    case wcHeadBracket:
        if (IsAnyNote(cell))
            SetNoteAttr(cell, std::max(n, 0), kStyleBracket);
        return;
    case wcWedge:
        if (IsAnyNote(cell))
            ToggleCellFlag(cell, kOptWedge, kOptStaccato);
        return;
    case wcShiftOrnamentSign:
        if (IsAnyNote(cell))
            MoveSignToOtherSide(cell, n < 1 ? 1 : n);
        return;
    case wcTenuto:
        if (IsAnyNote(cell))
            ToggleCellFlag(cell, kOptTenuto, kOptStaccato);
        return;
    case wcBeamBreak:
        // Beam breaks apply only to Western values from kWestEighth on.
        if (west && cell.Note >= kWestEighth)
            ToggleNoteFlag(cell, kOptBeamBreak);
        return;
    case wcCrossHead:
        if (west)
            ToggleNoteFlag(cell, kOptCrossHead, kOptDiamondHead);
        return;
    case wcMoveDot:
        if (IsAnyNote(cell))
            ToggleNoteFlag(cell, kOptDotLower);
        return;
    default:
        break;
    }
    // Codes the switch does not take reach here. A Western note given a position is only moved:
    // its value stays, and a lone note refits its stem.
    if (west && position != kNoPosition) {
        const TCell before = cell;
        cell.yAdj = position;
        int start = -1;
        if (!(FindCombineTailStart(col, row, start) && start >= 0))
            SetLoneStem(before, cell);
        return;
    }
    // Everything else is written by PutWestCode, with n as the note index.
    PutWestCode(code, cell, col, row, n, position);
}

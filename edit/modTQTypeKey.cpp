// The typed-key cell writer of the main window and the key-driven edits of the
// selection: octave change, octave notes, underlines, nudging, note-name hints.
#include <algorithm>
#include <cmath>

#include "edit/modTQCursorKeys.h"
#include "edit/modTQEd.h"
#include "edit/modTQEditContext.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQSelCells.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "model/modTQUtil.h"
#include "model/modTQWestCommands.h"
#include "edit/modTQMainControl.h"

namespace {


// One octave step of a signed octave value: up with "'", down with ','. The
// two keys undo each other: a low dot goes back to the middle octave with "'",
// a high dot with ','. Cycling runs 0, 1, 2, 0 upward and 0, -1, -2, 0 downward.
int StepOctaveValue(int v, int key, bool cycle) {
    // The sign test finds a value on the side opposite the key. For example, v = -1 with "'" gives
    // -1 * 1 < 0, so the result is 0.
    const int up = key == '\'' ? 1 : -1;
    if (v * up < 0)
        return v + up;
    // Only a move further out can wrap: with cycle, 2 and "'" give 0, but -2 and "'" take the
    // branch above and give -1. Without cycle, the value keeps growing past 2.
    if (cycle && v * up >= 2)
        return 0;
    return v + up;
}

// A Jianpu cell that sounds on its own: a note character other than the
// augmentation dot, in a cell without small notes.
bool IsSoundingJianpuCell(const TCell& c) {
    return c.cellType == ctJianpu && c.CompressNotes().empty() && IsJianpuNoteChar(c.Note) && c.Note != kJianpuDot;
}

// Six typed keys stand for bar-line codes handed to AddWestNoteOrProp. Any other key gives 0,
// which TypeNoteKey reads as false and so goes on to note handling.
int BarKeyCode(int key) {
    switch (key) {
    case ':': return 58;
    case ';': return 59;
    case 'i': return 60;
    case 'I': return 61;
    case 'l': return 62;
    case '|': return 63;
    default: return 0;
    }
}

// The column of the first cell left of (col, row) that is not empty; -1 none.
int NoteLeftOf(int col, int row) {
    // A column that selcells::At returns no cell for is passed over just like an empty cell, and
    // the scan goes on down to column 0.
    for (int k = col - 1; k >= 0; --k)
        if (const TCell* left = selcells::At(k, row); left && !IsEmptyCell(*left))
            return k;
    return -1;
}

// The leftmost column a dash typed into the selection can re-value: the cell
// before the selection's first column on any of its rows.
int DashNoteColumn(const selcells::TSel& sel) {
    // Starting from sel.c0 means the result is never right of the selection. Rows with no note to
    // the left return -1 and are ignored.
    int from = sel.c0;
    for (int r = sel.r0; r <= sel.r1; ++r)
        if (const int k = NoteLeftOf(sel.c0, r); k >= 0)
            from = std::min(from, k);
    return from;
}

} // namespace

// Changes the small notes of the cell for one typed key. GetKeyTargetNote picks the note: 0 or
// less means every small note, and n > 0 means only the n-th, counted from 1. A value above -100
// sets the octave or underline count directly, while -100 means step from the current one. Keys
// not listed here leave the notes as they were.
void TMainControl::ApplyKeyToNotes(TCell& cell, int key, bool cycle, int value) {
    const int count = GetCompressNoteCount(cell);
    if (count == 0)
        return;
    const int target = GetKeyTargetNote(cell);
    for (int i = 0; i < count; ++i) {
        if (target > 0 && i != target - 1)
            continue;
        TCompressNote& n = cell.CompressNotes()[static_cast<size_t>(i)];
        if ((key >= '0' && key <= '9') || key == '-') {
            n.code = key == '-' ? kJianpuDash : key;
            // Typing a zero also resets the octave, so a 0 never keeps an octave dot from the
            // digit it replaced.
            if (key == '0')
                n.octave = 0;
        } else if (key == '.') {
            n.code = kJianpuDot;
        } else if (key == ' ') {
            n.octave = 0;
        } else if (key == ',' || key == '\'') {
            const int up = key == '\'' ? 1 : -1;
            if (value > -100)
                n.octave = value;
            else if (n.octave * up < 0)
                n.octave += up; // back towards the middle octave
            else {
                n.octave += up;
                // The wrap limit here is 3, not the 2 of StepOctaveValue: with cycle, an octave of
                // 3 stepped outward becomes 4 and then 0.
                if (cycle && std::abs(n.octave) > 3)
                    n.octave = 0;
            }
        } else if (key == '_') {
            // An explicit value below zero is raised to 0. Without one, the count is stepped by
            // one through AddWithWrap, which is passed cycle.
            if (value > -100)
                n.value = std::max(value, 0);
            else
                n.value = AddWithWrap(n.value, 1, cycle);
        }
    }
}

// The order of the tests matters: a key whose low byte is 0xA3 is dropped, bar keys go to
// AddWestNoteOrProp on any row, and then Western rows get their own keys. After that, digits in
// Gongche mode go to the callback, and only then is the key written as Jianpu into every cell of
// the selection.
void TMainControl::TypeNoteKey(int key, bool saveUndo) {
    if ((key & 0xFF) == 0xA3)
        return;
    if (const int bar = BarKeyCode(key)) {
        AddWestNoteOrProp(bar, saveUndo, kNoPosition, true);
        AdvanceCursor();
        return;
    }
    TCell cursor;
    GetCursorCell(cursor);
    // Only 0 to 7 count as digits here: 8 and 9 skip the Western degree and Gongche paths and the
    // default underline, but are still written as note characters further down.
    const bool digit = key >= '0' && key <= '7';
    if (IsWestRowAtCursor()) {
        if (key == '-') {
            AddWestNoteOrProp(wcLongerValue, saveUndo, kNoPosition, true);
            return;
        }
        if (key == '.') {
            AddWestNoteOrProp(wcDotKey, saveUndo, kNoPosition, true);
            return;
        }
        if (key == '0' && IsEmptyCell(cursor)) {
            AddWestNoteOrProp(22, saveUndo, kNoPosition, true);
            return;
        }
        if (digit) {
            // A digit on a Western note that already has chord or small notes chooses which of
            // them is the target instead of adding a note.
            if (IsWestNoteCell(cursor, 1) && (HasWestChordNotes(cursor) || !cursor.CompressNotes().empty())) {
                SelectTargetNote(key - '0');
                return;
            }
            // The staff position drops by 7 for each octave dot of the cursor cell. For example,
            // key '3' with dot 1 gives DegreeToStaffPos(3) - 7.
            const float pos = static_cast<float>(DegreeToStaffPos(key - '0') - 7 * cursor.dot);
            AddWestNoteOrProp(DefaultNoteKind + 3, saveUndo, pos, true);
            return;
        }
    }
    // In Gongche mode a digit is only handed to the callback: nothing is saved for undo and no
    // cell changes here.
    if (GongChiMode && digit) {
        if (OnEnterGongcheChar)
            OnEnterGongcheChar(key);
        return;
    }
    const selcells::TSel sel = selcells::Selection();
    if (saveUndo) {
        // A dash takes the underline off the note before it, which may stand
        // left of the selection: that note is part of the step.
        const int from = key == '-' ? DashNoteColumn(sel) : sel.c0;
        Undo.SaveBlock(from, sel.r0, sel.c1, sel.r1);
    }
    // top and right start at the selection and are widened by ExtendRangeForNotes, so the redraw
    // covers small notes that reach outside it.
    float top = static_cast<float>(sel.r0);
    int right = sel.c1;
    bool anySmall = false;
    selcells::ForEach(sel, [&](TCell& cell, int c, int r) {
        // The first matching branch wins: a dot on a note that sounds cycles its dot flags instead
        // of turning the cell into a dot.
        if (key == '.' && IsSoundingJianpuCell(cell)) {
            cell.option = CycleDotFlags(cell.option);
        } else if (key == 'x' && IsVerticalCell(cell) && !cell.CompressNotes().empty()) {
            JianpuEditor.DropLastCompressNote(cell);
        } else if (!cell.CompressNotes().empty() && IsJianpuInputChar(key)) {
            ApplyKeyToNotes(cell, key, true, -100);
        } else {
            // Every other case rebuilds the cell as Jianpu but keeps its octave dots, so retyping
            // a note in a high or low octave stays there.
            const int dots = cell.dot;
            ResetCell(cell);
            cell.dot = dots;
            cell.cellType = ctJianpu;
            if (key == '.') {
                cell.Note = kJianpuDot;
            } else if (key == '-') {
                cell.Note = kJianpuDash;
                // Only the nearest non-empty cell to the left is looked at. Its underline is
                // cleared only if it is a Jianpu sound and not itself a dash, so a run of dashes
                // leaves the note before them alone.
                const int k = NoteLeftOf(c, r);
                if (TCell* left = selcells::At(k, r); left && IsJianpuSound(*left) && left->Note != kJianpuDash)
                    left->UL = 0;
            } else if (!(key >= '0' && key <= '9') || !AltDown) {
                cell.Note = key;
                cell.FontName().clear();
                if (digit)
                    cell.UL = DefaultNoteKind;
            }
        }
        if (!cell.CompressNotes().empty()) {
            anySmall = true;
            ExtendRangeForNotes(top, c, right, cell);
        }
    });
    SetModified(true);
    // The cursor moves on only after a single-cell edit that left no small notes, and it skips one
    // bar line if it lands on one.
    const bool oneCell = sel.c0 == sel.c1 && sel.r0 == sel.r1;
    if (oneCell && !anySmall) {
        AdvanceCursor();
        TCell next;
        if (GetCursorCell(next) && IsBarLineCell(next))
            AdvanceCursor();
    }
    // A dash may have changed a note anywhere left of the selection, so the redraw then starts at
    // column 0.
    RedrawCells(sel.c0 > 0 && key == '-' ? 0 : sel.c0, static_cast<int>(top), right, sel.r1);
}

// Steps the octave of each non-empty selected cell. Western single notes and their small notes
// move by 7 staff steps (-7 for "'"), while Jianpu and other cells step a dot count through
// StepOctaveValue. The undo step covers the whole selection before any change.
void TMainControl::ChangeOctave(int key, bool cycle) {
    const selcells::TSel sel = selcells::Selection();
    Undo.SaveUndo();
    const bool westRow = IsWestRowAtCursor();
    selcells::ForEach(sel, [&](TCell& stored, int col, int row) {
        // an empty cell keeps no octave dot for a note typed later: nothing
        // would show it
        if (IsEmptyCell(stored))
            return;
        // The change is made on a copy so that FitLoneStem still sees the stored, unchanged cell
        // next to the moved one. The copy is written back only at the end.
        TCell cell = stored;
        const int steps = key == '\'' ? -7 : 7;
        if (IsWestNoteCell(cell, 1)) {
            if (!cell.CompressNotes().empty()) {
                const int t = GetKeyTargetNote(cell);
                for (int i = 0; i < GetCompressNoteCount(cell); ++i)
                    if (t <= 0 || i == t - 1)
                        cell.CompressNotes()[static_cast<size_t>(i)].value += steps;
            } else {
                cell.yAdj += static_cast<float>(steps);
                FitLoneStem(stored, cell, col, row);
            }
        } else if (cell.CompressNotes().empty() || westRow) {
            // With Alt or Ctrl held, the option field is stepped as a signed octave value instead
            // of the dot count.
            if (AltDown || CtrlDown)
                cell.option =
                    static_cast<uint32_t>(StepOctaveValue(static_cast<int32_t>(cell.option), key, cycle));
            else
                cell.dot = StepOctaveValue(cell.dot, key, cycle);
        } else {
            ApplyKeyToNotes(cell, key, cycle, -100);
        }
        stored = cell;
    });
    SetModified(true);
    RedrawCells(sel.c0, sel.r0, sel.c1, sel.r1);
}

// Adds the note an octave above, in three ways. A Western note without small notes gets a chord
// interval of 7, or has its last chord entry set to 7. A lone Jianpu digit becomes a vertical cell
// with the digit and a copy one octave higher. A vertical cell of two or more notes has its last
// note copy the code of the note before it, one octave up.
void TMainControl::AddOctaveNote() {
    const selcells::TSel sel = selcells::Selection();
    Undo.SaveUndo();
    bool changed = false;
    selcells::ForEach(sel, [&](TCell& cell, int, int) {
        if (cell.cellType == ctWestern && IsWestNoteCode(cell.Note) && cell.CompressNotes().empty()) {
            if (cell.westChordArray().empty()) {
                TWestChord item;
                item.interval = 7;
                item.attr = cell.Attr;
                item.option = cell.option;
                cell.westChordArray().push_back(item);
            } else {
                cell.westChordArray()[cell.westChordArray().size() - 1].interval = 7;
            }
            changed = true;
        } else if (cell.cellType == ctJianpu && !IsVerticalCell(cell) && IsJianpuNoteDigit(cell.Note)) {
            TCompressNote low;
            CellToCompressNote(cell, low);
            TCompressNote high = low;
            high.octave += 1;
            cell.CompressNotes() = {low, high};
            SetAttrNibble(cell.Attr, kStyleVertical);
            changed = true;
        } else if (cell.cellType == ctJianpu && IsVerticalCell(cell) && cell.CompressNotes().size() >= 2) {
            const size_t n = cell.CompressNotes().size();
            TCompressNote& last = cell.CompressNotes()[n - 1];
            const TCompressNote& before = cell.CompressNotes()[n - 2];
            last.code = before.code;
            last.octave = before.octave + 1;
            changed = true;
        }
    });
    // Undo is saved before the scan, but the cells are only marked modified and redrawn when one
    // of them changed.
    if (changed) {
        SetModified(true);
        RedrawSelection();
    }
}

// Sets or changes the duration marks of the selection: with add, value is added to the current
// count, and otherwise it replaces it. Jianpu cells change their underline count, with a floor of
// 0. Western notes and rests change their note code between quarter and 128th.
void TMainControl::SetUnderlines(int value, bool add, bool cycle) {
    const selcells::TSel sel = selcells::Selection();
    // a Western quarter note leaves its beam group, whose other notes change too
    Undo.SaveBlock(0, sel.r0, Cols - 1, sel.r1);
    float top = static_cast<float>(sel.r0);
    int right = sel.c1;
    selcells::ForEach(sel, [&](TCell& cell, int c, int r) {
        if (!cell.CompressNotes().empty()) {
            if (IsVerticalCell(cell))
                cell.UL = std::max(0, add ? AddWithWrap(cell.UL, value, cycle) : value);
            else
                ApplyKeyToNotes(cell, '_', cycle, add ? -100 : value);
            ExtendRangeForNotes(top, c, right, cell);
        } else if (IsWestNoteOrRest(cell, 1)) {
            const bool rest = IsWestRestCell(cell);
            const int base = rest ? kRestCodeOffset : 0;
            // The code is counted from the quarter note: without add, value 0 gives kWestQuarter
            // and value 1 the next shorter code. Rests first take off kRestCodeOffset and add it
            // back at the end.
            int code = add ? cell.Note - base + value : value + kWestQuarter;
            code = std::clamp(code, kWestQuarter, kWest128th);
            // A note that ends as a quarter can no longer be beamed, so the beam start and end
            // flags are cleared across the group FindTailGroupRange finds and on the cell itself.
            if (code == kWestQuarter) {
                int first = c, last = c;
                if (FindTailGroupRange(c, r, first, last))
                    for (int k = first; k <= last; ++k)
                        if (TCell* g = selcells::At(k, r))
                            g->option &= ~(kOptBeamStart | kOptBeamEnd);
                cell.option &= ~(kOptBeamStart | kOptBeamEnd);
            }
            cell.Note = base + code;
        } else {
            cell.UL = std::max(0, add ? AddWithWrap(cell.UL, value, cycle) : value);
        }
    });
    SetModified(true);
    RedrawCells(sel.c0, static_cast<int>(top), right, sel.r1);
}

// Moves the selected cells by dx and dy, first ending any text entry. A clef moved vertically
// shifts the cells of its row through ShiftRowCellsVert by twice dy, truncated to an integer.
// Chord cells move the target note, cells with small notes go through MoveCellNotes, and every
// other cell has its offsets changed directly.
void TMainControl::NudgeSelection(float dx, float dy, bool fine) {
    if (OnEndTextEntry)
        OnEndTextEntry();
    const selcells::TSel sel = selcells::Selection();
    bool clef = false;
    selcells::ForEach(sel, [&](TCell& cell, int, int) { clef = clef || IsClefCell(cell); });
    if (clef && dy != 0.0f) {
        // a clef moved up or down takes the notes of its staff along, on both layers
        const bool both = Undo.BothLayers;
        // The undo flag for both layers is set only around this one save and then put back to what
        // it was.
        Undo.BothLayers = true;
        Undo.SaveBlock(0, sel.r0, Cols - 1, sel.r1);
        Undo.BothLayers = both;
    } else {
        Undo.SaveUndo();
    }
    // Fine mode scales only purely horizontal moves, to a fifth: a dx of 1 becomes 0.2.
    if (fine && dx != 0.0f && dy == 0.0f)
        dx *= 0.2f;
    float top = static_cast<float>(sel.r0);
    int right = sel.c1;
    for (int c = sel.c0; c <= sel.c1; ++c)
        for (int r = sel.r0; r <= sel.r1; ++r) {
            TCell* p = selcells::At(c, r);
            if (!p)
                continue;
            if (IsClefCell(*p) && dy != 0.0f) {
                ShiftRowCellsVert(c, r, static_cast<int>(2.0f * dy));
                continue;
            }
            if (IsWestNoteOrRest(*p, 1) || IsWestAccidentalAt(c, r)) {
                // The first Western note moved starts the move timer once. timMoveWestNoteTimer
                // turns it off again and redraws.
                if (!timMoveWestNoteEnabled) {
                    timMoveWestNoteEnabled = true;
                    if (OnMoveWestNoteTimer)
                        OnMoveWestNoteTimer(true);
                }
            }
            if (!p->westChordArray().empty()) {
                GetKeyTargetNote(*p);
                if (dy != 0.0f)
                    MoveWestChordNote(c, r, dy);
                p = selcells::At(c, r);
                p->xAdj += dx;
            } else if (!p->CompressNotes().empty()) {
                MoveCellNotes(dx, dy, c, r);
                p = selcells::At(c, r);
                ExtendRangeForNotes(top, c, right, *p);
            } else {
                p->xAdj += dx;
                p->yAdj += dy;
            }
        }
    SetModified(true);
    // When the selection's first cell is a background image, the whole page is redrawn instead of
    // the cell range.
    if (IsBackgroundImageCell(SelCol0, SelRow0, CurLayer, CurPage))
        RedrawPage();
    else
        RedrawCells(sel.c0, static_cast<int>(top), right, sel.r1);
    if (sel.c0 == sel.c1 && sel.r0 == sel.r1 && OnShowNoteHintPanel)
        OnShowNoteHintPanel(sel.c0, sel.r0);
}

// Runs once for each time it is started: it clears its flag, tells the callback false and redraws
// the selection.
void TMainControl::timMoveWestNoteTimer() {
    if (!timMoveWestNoteEnabled)
        return;
    timMoveWestNoteEnabled = false;
    if (OnMoveWestNoteTimer)
        OnMoveWestNoteTimer(false);
    RedrawSelection();
}

namespace {

// The note-name hint property on the selection, on both layers when edits apply to both.
void HintPropertyOnSelection(TMainView& v, int code) {
    // Each layer saves its own block before the change. With both layers, CurLayer is switched to
    // the other of layers 0 and 1 for the second pass and then put back. SetUndoGroup(2) joins the
    // two saves into one step.
    const bool both = MainEd().ApplyToBothLayers();
    const selcells::TSel sel = selcells::Selection();
    SaveLayerBlock(sel.c0, sel.r0, sel.c1, sel.r1);
    AddWestNoteOrProp(code, false, kNoPosition, false);
    if (both) {
        const int saved = CurLayer;
        CurLayer = 1 - saved;
        SaveLayerBlock(sel.c0, sel.r0, sel.c1, sel.r1);
        AddWestNoteOrProp(code, false, kNoPosition, false);
        CurLayer = saved;
        Undo.SetUndoGroup(2);
    }
    v.SetModified(true);
    v.RedrawPage();
}

} // namespace

void TMainControl::mitAddHintforSelectClick() { HintPropertyOnSelection(*this, 115); }

void TMainControl::mitRemoveHintforSelectClick() { HintPropertyOnSelection(*this, 116); }

void TMainControl::mitAddHintforAllClick(int senderTag) {
    // Only sender tag 627 adds the hint, and any other tag removes it. The whole score is saved as
    // one snapshot before any page changes.
    const bool add = senderTag == 627;
    Undo.SaveScoreSnapshot(true);
    const bool both = MainEd().ApplyToBothLayers();
    const int savedPage = CurPage;
    const int savedLayer = CurLayer;
    // Layer 0 and layer 1 are both visited, but a layer other than the current one is skipped
    // unless edits apply to both.
    for (int layer = 0; layer < 2; ++layer) {
        if (layer != savedLayer && !both)
            continue;
        const int pages = static_cast<int>(PageSets[static_cast<size_t>(layer)].size());
        for (int page = 0; page < pages; ++page) {
            for (int row = 0; row < Rows; ++row) {
                if (!IsWestRow(row, 0, page))
                    continue;
                TCellRow* cells = selcells::Row(row, layer, page);
                if (!cells)
                    continue;
                for (TCell& cell : *cells) {
                    // When adding, cells on a Western row that are not Western notes still have
                    // the hint flag cleared.
                    if (add && IsWestNoteCell(cell, 1))
                        cell.option |= kOptNoteNameHint;
                    else
                        cell.option &= ~kOptNoteNameHint;
                }
            }
        }
    }
    CurPage = savedPage;
    CurLayer = savedLayer;
    SetModified(true);
    RedrawPage();
}

/*
 * Palette commands that put special symbols, accidentals, styles, octave dots and note flags on
 * the selected cells, and clear symbol slots. A symbol either changes a note (its option flags, or
 * the attribute word of the note, of a small note of a compressed cell or of a Western chord note)
 * or is stacked into one of a symbol cell's three slots, Note, FontColor and upNote, picked from
 * SymbolPosition and the held Alt and Ctrl keys. The commands that edit cells here save an undo
 * item before editing and finish with Done. A symbol that stands above notes is written into the
 * free cell over the selection's top row, so the undo block and the redraw both take in that row.
 */
#include "palettes/modTQSpecial.h"
#include "palettes/modTQPaletteCells.h"

#include <algorithm>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "model/modTQWestCommands.h"
#include "edit/modTQCursorKeys.h"
#include "edit/modTQWestEntry.h"
#include "palettes/modTQPaletteHooks.h"
#include "render/modTQMainView.h"

TSymbolPosition& SymbolPosition() {
    // Starts at spBottom; PlaceInSymbolSlot reads it to pick the preferred slot.
    static TSymbolPosition position = spBottom;
    return position;
}

namespace {

using palette_cells::Done;
using palette_cells::ForSelected;
using palette_cells::PageCell;

constexpr int kEmptySlot = kBlankCode;
// Cleared in ToggleAttrOnSelection along with toggles of a note's attribute word; on small notes
// only when an accidental of a chosen one is cleared.
constexpr uint32_t kSignSideBits = 0x800000 | 0x1000000;

bool IsNoteLike(const TCell& c) {
    // A Jianpu rest ('0') does not count as a note.
    return (c.cellType == ctJianpu && IsJianpuNoteCell(c) && c.Note != '0') || IsWestNoteCell(c) ||
           IsShrinkCell(c) || IsGraceCell(c);
}

bool NibbleHolds(uint32_t attr, uint32_t value) {
    // Values up to 0xF are accidentals, compared with the accidental field; larger values are
    // styles, compared with the style field. So value 3 matches only when the accidental field
    // holds exactly 3.
    return value <= 0xF ? (attr & kAccidMask) == value : (attr & kStyleMask) == value;
}

void SetNibble(uint32_t& attr, uint32_t value) {
    if (value <= 0xF) attr = (attr & ~kAccidMask) | value;
    else attr = (attr & ~kStyleMask) | value;
}

void ClearNibble(uint32_t& attr, uint32_t value) { attr &= value <= 0xF ? ~0xFu : ~kStyleMask; }

// Toggles value on one word; returns true when it was cleared.
bool Toggle(uint32_t& attr, uint32_t value) {
    // The same value again clears its field; a different value of the same kind replaces the one
    // held.
    if (NibbleHolds(attr, value)) {
        ClearNibble(attr, value);
        return true;
    }
    SetNibble(attr, value);
    return false;
}

void ToggleAttrOnSelection(TMainScore* s, uint32_t value);

// A symbol the note itself does not carry (a fermata, a bowing, a segno ...):
// not one of the flags a note holds, not an accidental, not a syllable.
bool SymbolStandsAboveNotes(int code) {
    switch (code) {
    // The codes ApplyNoteFlagSymbol handles, and 146, are never placed above notes; other codes
    // qualify when they lie in 1 to kSymIdEnd - 1 and are not accidentals.
    case 9: case 26: case 34: case 44: case 183: case 146: return false;
    default: return code > 0 && code < kSymIdEnd && SymbolToAccidKind(code) == 0;
    }
}

// An empty cell or a symbol cell: a symbol may be stacked into it.
bool CanHoldSymbols(const TCell& c) {
    if (c.cellType == ctSymbol)
        return true;
    // A Jianpu cell counts as empty only when all three slots hold kBlankCode and it has no text,
    // small notes or chord.
    return c.cellType == ctJianpu && c.Note == kEmptySlot && c.upNote == kEmptySlot && c.FontColor == kEmptySlot &&
           c.Text().empty() && c.CompressNotes().empty() && c.westChordArray().empty();
}

} // namespace

uint32_t ApplyNoteFlagSymbol(int code, uint32_t option) {
    // Codes other than the five listed return option unchanged.
    switch (code) {
    case 9: return option ^ kOptAccent;
    case 26: return option ^ kOptWedge;
    case 44: return option ^ kOptTenuto;
    case 183: return option ^ kOptCrossStaff;
    case 34: {
        // Stroke count 0 -> 3 -> 2 -> 1 -> 0 in bits 0x400 and 0x800.
        const uint32_t n = (option >> 10) & 3;
        // For example option holding 0x800 (count 2) comes back with 0x400 (count 1); a count of 0
        // jumps to 3, setting both bits.
        const uint32_t next = n == 0 ? 3 : n - 1;
        return (option & ~kOptStrokes) | (next << 10);
    }
    default: return option;
    }
}

void PlaceInSymbolSlot(TCell& cell, int code) {
    const TModifierKeys k = HeldModifiers();
    const TSymbolPosition p = SymbolPosition();
    TSymbolPosition target = spBottom;
    // Alt always means top; Ctrl means middle unless the remembered position is top, where it
    // changes nothing; otherwise the remembered position decides.
    if (k.alt) target = spTop;
    else if (k.ctrl && p != spTop) target = spMiddle;
    else if (p == spTop) target = spTop;
    else if (p == spMiddle) target = spMiddle;
    int32_t* order[3];
    int32_t* overwrite;
    switch (target) {
    case spBottom:
        order[0] = &cell.Note, order[1] = &cell.FontColor, order[2] = &cell.upNote;
        overwrite = &cell.Note;
        break;
    case spMiddle:
        order[0] = &cell.FontColor, order[1] = &cell.upNote, order[2] = &cell.Note;
        overwrite = &cell.FontColor;
        break;
    default:
        order[0] = &cell.upNote, order[1] = &cell.Note, order[2] = &cell.FontColor;
        overwrite = &cell.upNote;
        break;
    }
    // The preferred slot is tried first, then the other two in turn; with target middle and
    // FontColor full, upNote is tried, then Note. When all three are full the preferred slot is
    // overwritten.
    for (int32_t* slot : order)
        if (*slot == kEmptySlot) {
            *slot = code;
            return;
        }
    *overwrite = code;
}

void WriteSymbolToCell(int code, TCell& cell, bool westRow, bool single) {
    const int accid = SymbolToAccidKind(code);
    // On a Western row an accidental replaces the whole cell with a Western cell holding the code.
    if (westRow && accid != 0) {
        ResetCell(cell);
        cell.cellType = ctWestern;
        cell.Note = code;
        cell.yAdj = 0.0f;
        return;
    }
    const bool note = (cell.cellType == ctJianpu && IsJianpuSound(cell)) || IsWestNoteCell(cell);
    if (note) {
        // Only the chosen small note (ChosenNote is one-based) or, when none is chosen, every one;
        // spaces and '0' are skipped.
        if (!cell.CompressNotes().empty() && (cell.Attr & kStyleMask) == kStyleShrunk) {
            const int k = ChosenNote(cell);
            for (int i = 0; i < int(cell.CompressNotes().size()); ++i) {
                TCompressNote& n = cell.CompressNotes()[std::size_t(i)];
                if ((k == 0 || k - 1 == i) && n.code != ' ' && n.code != '0')
                    n.option = ApplyNoteFlagSymbol(code, n.option);
            }
            return;
        }
        // The Western stem strokes run once at the cursor (InsertSpecialSymbol).
        if (code == kSymStemStrokes && IsWestNoteCell(cell)) return;
        cell.option = ApplyNoteFlagSymbol(code, cell.option);
        // Turning cross-staff off also resets breakPoint.
        if (code == kSymCrossStaff && !(cell.option & kOptCrossStaff)) cell.breakPoint = 0;
        // A Jianpu note loses staccato whatever code reached here.
        if (cell.cellType == ctJianpu) cell.option &= ~kOptStaccato;
        return;
    }
    const bool ornament = cell.cellType == ctTextSymbol ? false
                          : IsOrnamentCode(cell.Note) || IsOrnamentCode(cell.FontColor) ||
                                IsOrnamentCode(cell.upNote);
    // A single selected ornament cell takes an accidental in its Attr instead: the same accidental
    // again clears it, and a held Shift sets breakPoint to 1.
    if (single && accid != 0 && ornament) {
        cell.breakPoint = HeldModifiers().shift ? 1 : 0;
        cell.Attr = cell.Attr == uint32_t(accid) ? 0 : uint32_t(accid);
        return;
    }
    cell.cellType = ctSymbol;
    // Whatever the cell held, it becomes a symbol cell without text.
    cell.Text().clear();
    // A percussion syllable overwrites Note; the sound effect goes into upNote and, with no hook
    // set, the cell keeps its slots.
    if (IsPercussionSyllableCode(code)) cell.Note = code;
    else if (code == kSymSoundEffect) {
        // The play window's sound effect; set by the play window's hook.
        if (PaletteHooks().SelectedSoundEffect) cell.upNote = PaletteHooks().SelectedSoundEffect();
    } else
        PlaceInSymbolSlot(cell, code);
}

void InsertSpecialSymbol(int code) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    // May be null; each use below checks it.
    TCell* cursor = PageCell(*s, s->SelCol0, s->SelRow0);
    // Stem strokes on a Western note are the Western note command's, with its
    // own undo item and redraw.
    if (code == kSymStemStrokes && cursor && IsWestNoteCell(*cursor)) {
        AddWestNoteOrProp(wcTremoloStrokes, true, kNoPosition, true);
        return;
    }
    const int c0 = std::min(s->SelCol0, s->SelCol1), c1 = std::max(s->SelCol0, s->SelCol1);
    const int r0 = std::min(s->SelRow0, s->SelRow1), r1 = std::max(s->SelRow0, s->SelRow1);
    const bool above = SymbolStandsAboveNotes(code);
    // The cells above the selection take the symbols of its notes: they are in the step.
    if (above && r0 > 0)
        Undo.SaveBlock(c0, r0 - 1, c1, r1, s->CurPage);
    else
        Undo.SaveUndo();
    const bool single = s->SelCol0 == s->SelCol1 && s->SelRow0 == s->SelRow1;
    const int accid = SymbolToAccidKind(code);
    // An accidental on a single note-like cell is a toggle on the note, not a symbol cell.
    if (accid != 0 && single && cursor && IsNoteLike(*cursor)) {
        ToggleAttrOnSelection(s, uint32_t(accid));
    } else {
        const bool westRow = IsWestRow(s->SelRow0, 0, -1);
        // A note keeps its head and stem: its symbol goes into the free cell
        // above it, unless that cell is selected and takes the symbol itself.
        if (above)
            for (int col = c0; col <= c1; ++col)
                for (int row = std::max(r0, 1); row <= r1; ++row) {
                    const TCell* note = PageCell(*s, col, row);
                    // Only the top selected row has its cell above outside the selection; for
                    // lower rows over is null, since the cell above is selected and handled below.
                    TCell* over = row - 1 >= r0 ? nullptr : PageCell(*s, col, row - 1);
                    if (note && over && IsNoteLike(*note) && CanHoldSymbols(*over))
                        WriteSymbolToCell(code, *over, westRow, single);
                }
        ForSelected(*s, [&](TCell& c) {
            // Note-like cells keep their heads when the symbol stands above notes.
            if (!above || !IsNoteLike(c))
                WriteSymbolToCell(code, c, westRow, single);
        });
    }
    // An Alt or Ctrl held for this symbol is not held for the next key.
    AltDown = false;
    CtrlDown = false;
    Done(*s);
    // Widened by one row, matching the undo block saved above.
    if (above && r0 > 0)
        MainView()->RedrawCells(c0, r0 - 1, c1, r0);
}

namespace {

void ToggleAttrOnSelection(TMainScore* s, uint32_t value) {
    const bool accidental = value <= 0xF;
    ForSelected(*s, [&](TCell& c) {
        const int k = ChosenNote(c);
        if (!c.CompressNotes().empty()) {
            const int count = int(c.CompressNotes().size());
            for (int i = 0; i < count; ++i) {
                // k is one-based; 0 means every small note.
                if (k != 0 && k - 1 != i) continue;
                TCompressNote& n = c.CompressNotes()[std::size_t(i)];
                if (NibbleHolds(n.attr, value)) {
                    ClearNibble(n.attr, value);
                    if (k != 0 && accidental) n.option &= ~kSignSideBits;
                } else if (n.code != ' ' && n.code != '0') {
                    SetNibble(n.attr, value);
                }
            }
            return;
        }
        if (!c.westChordArray().empty()) {
            const int count = int(c.westChordArray().size());
            // k = 1 is the cell's own note and k from 2 picks chord entry k - 2. With two chord
            // notes, k = 3 toggles entry 1 alone, k = 4 nothing, k = 1 the main note alone, k = 0
            // the main note and every chord note, each toggled on its own state.
            if (k >= 2 && k <= count + 1) {
                TWestChord& w = c.westChordArray()[std::size_t(k - 2)];
                Toggle(w.attr, value);
                w.option &= ~kSignSideBits;
                return;
            }
            if (k > count + 1) return;
            Toggle(c.Attr, value);
            c.option &= ~kSignSideBits;
            if (k == 0)
                for (TWestChord& w : c.westChordArray()) {
                    Toggle(w.attr, value);
                    w.option &= ~kSignSideBits;
                }
            return;
        }
        Toggle(c.Attr, value);
        c.option &= ~kSignSideBits;
    });
}

} // namespace

void ToggleNoteAttr(uint32_t value) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    ToggleAttrOnSelection(s, value);
    Done(*s);
}

void SetOctaveDots(int dots) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    const bool westRow = IsWestRow(s->SelRow0, 0, -1);
    const TModifierKeys k = HeldModifiers();
    bool shifted = false;
    ForSelected(*s, [&](TCell& c) {
        if (westRow && IsWestNoteCell(c)) {
            // The main window's note shift moves the whole selection once.
            if (!shifted) {
                // Only the first Western note decides: dots = 1 shifts by 7; dots = 0 shifts by 7
                // when yAdj is 9.0, by -7 when it is -8.0, and not at all within ±7.
                int steps = 7 * dots;
                if (dots == 0) steps = c.yAdj > 7.0f ? 7 : c.yAdj < -7.0f ? -7 : 0;
                if (steps != 0) {
                    // the shift saves its own undo item: one Undo takes both back
                    const std::size_t items = Undo.UndoList.size();
                    ShiftSelectedNotes(steps);
                    // Groups the shift's undo item with the one saved above, so one Undo takes
                    // both back.
                    if (Undo.UndoList.size() > items) Undo.IncUndoGroup();
                }
            }
            shifted = true;
            return;
        }
        if (c.CompressNotes().empty()) {
            if (k.alt || k.ctrl) {
                // With Alt or Ctrl held the dot count replaces every option bit and dot stays
                // unchanged.
                c.option = uint32_t(dots);
                return;
            }
            c.dot = dots;
            if (c.cellType == ctJianpu && IsJianpuNoteDigit(c.Note) && IsJianpuNoteDigit(c.upNote) &&
                c.shrinkRate == 0)
                c.option = uint32_t(c.upNote > c.Note ? c.dot : c.dot + 1);
            return;
        }
        // The main window's key ',' with the value: the chosen small note, or
        // every one when none is chosen.
        const int n = ChosenNote(c);
        for (int i = 0; i < int(c.CompressNotes().size()); ++i)
            if (n <= 0 || n - 1 == i) c.CompressNotes()[std::size_t(i)].octave = dots;
    });
    Done(*s);
}

void DeleteSymbolSlot(int slot) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    ForSelected(*s, [slot](TCell& c) {
        // A negative slot clears Note, 0 clears FontColor, any positive value clears upNote.
        int32_t& field = slot < 0 ? c.Note : slot == 0 ? c.FontColor : c.upNote;
        field = kEmptySlot;
        // The cell reverts to Jianpu when Note and upNote are empty, whatever FontColor holds.
        if (c.Note == kEmptySlot && c.upNote == kEmptySlot) c.cellType = ctJianpu;
    });
    Done(*s);
}

void MoveAccidentalSide() {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    TCell* cell = PageCell(*s, s->SelCol0, s->SelRow0);
    if (!cell) return;
    Undo.SaveUndo();
    // Only the cursor cell is changed, not the rest of the selection.
    const int k = ChosenNote(*cell);
    // A k of 0 or beyond the small notes steps the cell's own option instead.
    if (k >= 1 && k <= int(cell->CompressNotes().size())) {
        TCompressNote& n = cell->CompressNotes()[std::size_t(k - 1)];
        n.option = StepSignPosition(n.option, -1);
    } else {
        cell->option = StepSignPosition(cell->option, -1);
    }
    Done(*s);
}

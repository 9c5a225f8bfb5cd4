/*
 * Edits the marks held in score cells: inserting one over the selection, deleting, moving,
 * resizing and flipping marks, entering a multi-measure rest, and turning jianpu notes into
 * stacked chords. Each entry point reads the global score frmMainTQ and returns at once when there
 * is none. Changes are framed by Undo.SaveUndo before and by Done (or SetModified plus a redraw)
 * after. A caller that has already saved undo passes saveUndo false to InsertMark, as
 * InsertMultiMeasureRest does.
 */
#include "palettes/modTQDynMark.h"
#include "palettes/modTQPaletteCells.h"

#include <algorithm>
#include <charconv>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "palettes/modTQPaletteHooks.h"
#include "render/modTQMainView.h"

namespace {

using palette_cells::Done;
using palette_cells::ForSelected;
using palette_cells::PageCell;


// A held modifier makes a step five times larger, so a step of 2 becomes 10.
int Multiplied(int step, bool multiply) { return multiply ? step * 5 : step; }

// Works on the selected cells that carry a mark.
template <class F>
void AdjustMarks(F f) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    ForSelected(*s, [&](TCell& c) {
        // Cells without a mark are left alone; undo is saved once before the whole selection and
        // Done is called once after it.
        if (c.markType != kNoMarkType) f(c);
    });
    Done(*s);
}

bool IsJianpuSoundCell(const TCell& c) { return c.cellType == ctJianpu && IsJianpuSound(c); }

} // namespace

// The mark starts at the cell at SelCol0/SelRow0 and ends at the larger selection column and row.
// A missing start cell changes nothing, not even undo.
void InsertMark(int kind, bool saveUndo) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    // These bracket and brace kinds are always put on layer 0.
    if (kind == mkStartBracketWithBar || kind == mkSystemBracket || kind == mkStaffBraceWithBar || kind == mkBarBracket) CurLayer = 0;
    TCell* cell = PageCell(*s, s->SelCol0, s->SelRow0);
    if (!cell) return;
    if (saveUndo) Undo.SaveUndo();
    const int lastCol = std::max(s->SelCol0, s->SelCol1);
    const int lastRow = std::max(s->SelRow0, s->SelRow1);
    // A system bracket spans rows only, so its iEnd is left as it was.
    if (kind == mkSystemBracket) {
        cell->jEnd = lastRow;
    } else {
        if (kind == mkStartBracketWithBar || kind == mkStaffBraceWithBar) {
            const TCell* bottom = PageCell(*s, s->SelCol0, lastRow);
            // When the top and bottom cells of the selection are both clefs, the brace becomes a
            // grand-staff brace that spans rows only, and the method returns before the requested
            // kind is stored.
            if (IsClefCell(*cell) && bottom && IsClefCell(*bottom)) {
                cell->markType = kGrandStaffBrace;
                cell->jEnd = lastRow;
                Done(*s);
                return;
            }
        }
        cell->iEnd = lastCol;
        cell->jEnd = lastRow;
    }
    cell->markType = kind;
    // The below flag is reset for every new mark: it is cleared on jianpu sound cells, set when
    // the note's stem is flipped, and cleared otherwise.
    if (IsJianpuSoundCell(*cell))
        cell->option &= ~kOptMarkBelow;
    else if (IsStemFlipped(*cell))
        cell->option |= kOptMarkBelow;
    else
        cell->option &= ~kOptMarkBelow;
    const bool jianpuRow = IsJianpuMusicRow(s->SelRow0);
    const bool below = kind == mkOctave8Up || kind == mkOctave8UpOpen || kind == mkVoltaFirstClosed || kind == mkVoltaFirst || kind == mkVoltaSecond ||
                       kind == mkOctave15Up || kind == mkOctave15UpOpen;
    const bool above = kind == mkOctave8Down || kind == mkOctave8DownOpen || kind == mkOctave15Down || kind == mkOctave15DownOpen;
    // On a jianpu music row, the first group of octave and volta kinds gets MarkY -25 and the
    // second group gets +25. Elsewhere, some kinds get the below flag instead.
    if (jianpuRow && (below || above)) {
        cell->MarkY = below ? -25 : 25;
    } else {
        if ((kind == mkBracket || kind == mkBracketStartHook || kind == mkBracketEndHook) && IsWestNoteOrRest(*cell)) cell->option |= kOptMarkBelow;
        if ((kind == mkSlur && IsGraceNoteCell(*cell)) || kind == mkArpeggioDown) cell->option |= kOptMarkBelow;
    }
    Done(*s);
}

void DeleteMark() {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    ForSelected(*s, [](TCell& c) {
        c.markType = kNoMarkType;
        // iEnd is reset only on cells whose Note is not negative.
        if (c.Note >= 0) c.iEnd = -1;
        c.jEnd = -1;
        c.markHAdj = c.markWAdj = c.MarkY = c.EndYAdj = 0;
        // The three AdvPlay values go back to 100 along with the mark.
        c.AdvPlay[0] = c.AdvPlay[1] = c.AdvPlay[2] = 100;
    });
    s->SetModified(true);
    MainView()->RedrawPage();
}

void MoveMark(int step) {
    const TModifierKeys k = HeldModifiers();
    step = Multiplied(step, k.alt || k.shift || k.ctrl);
    AdjustMarks([step](TCell& c) {
        // A step of 0 resets both the start offset and the end offset.
        if (step == 0) c.MarkY = c.EndYAdj = 0;
        else c.MarkY += step;
    });
}

void MoveMarkEnd(int step) {
    const TModifierKeys k = HeldModifiers();
    // Unlike the other adjusters, Shift does not multiply this step.
    step = Multiplied(step, k.alt || k.ctrl);
    AdjustMarks([step](TCell& c) {
        if (step == 0) c.MarkY = c.EndYAdj = 0;
        else c.EndYAdj += step;
    });
}

void ChangeMarkWidth(int step) {
    const TModifierKeys k = HeldModifiers();
    step = Multiplied(step, k.alt || k.shift || k.ctrl);
    AdjustMarks([step](TCell& c) {
        // A step of 0 resets the height as well as the width.
        if (step == 0) c.markWAdj = c.markHAdj = 0;
        else c.markWAdj += step;
    });
}

void ChangeMarkHeight(int step) {
    const TModifierKeys k = HeldModifiers();
    step = Multiplied(step, k.alt || k.shift || k.ctrl);
    // The height adjustment stays within -100..100, so 98 plus a step of 5 gives 100. A step of 0
    // changes nothing here.
    AdjustMarks([step](TCell& c) { c.markHAdj = std::clamp(c.markHAdj + step, -100, 100); });
}

void FlipMark(bool noUndo) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    if (!noUndo) Undo.SaveUndo();
    // k is the chosen chord index less one. A k below 1 means the main note, and k from 1 up names
    // westChordArray()[k - 1]; a k past the array flips nothing.
    const int k = ChosenChordIndex() - 1;
    ForSelected(*s, [noUndo, k](TCell& c) {
        const int m = c.markType;
        if (IsWestNoteCell(c) && (m == mkTupletSlur || m == mkTupletBracket) && !c.westChordArray().empty()) {
            // The slur or tuplet of the chosen chord note flips; without one
            // (k < 1) the main note's.
            if (k < 1) c.option ^= kOptMarkBelow;
            else if (k <= int(c.westChordArray().size())) c.westChordArray()[std::size_t(k - 1)].option ^= kOptMarkBelow;
            // Tuplet marks on chords are handled wholly above and skip the general flip.
            return;
        }
        // Only the listed kinds, and every kind from mkTrillLine up, flip. An arpeggio down is
        // left unflipped when noUndo is set.
        const bool flips = (m >= mkSlur && m <= mkBracketEndHook) ||
                           (m >= mkSlantArrowUp && m <= mkCurvedArrowBowRight) || m == mkZigzagLine || m == mkZigzagArrow || m >= mkTrillLine;
        if (flips && !(noUndo && m == mkArpeggioDown)) c.option ^= kOptMarkBelow;
    });
    if (!noUndo) Done(*s);
}

// Spaces at both ends are trimmed, and the rest must be one whole number from 1 to 999, else 0 is
// returned. " 12 " gives 12, while "12a", "-5", "1000" and an empty answer give 0.
int ParseMeasureCount(const std::string& answer) {
    std::size_t b = 0, e = answer.size();
    while (b < e && answer[b] == ' ') ++b;
    while (e > b && answer[e - 1] == ' ') --e;
    int v = 0;
    const char* first = answer.data() + b;
    const char* last = answer.data() + e;
    auto r = std::from_chars(first, last, v);
    if (b == e || r.ec != std::errc() || r.ptr != last) return 0;
    return v >= 1 && v <= 999 ? v : 0;
}

bool InsertMultiMeasureRest(int count) {
    TMainScore* s = frmMainTQ;
    if (!s || count < 1 || count > 999) return false;
    TCell* cell = PageCell(*s, s->SelCol0, s->SelRow0);
    if (!cell) return false;
    Undo.SaveUndo();
    // The measure count is kept in markHAdj, which InsertMark does not overwrite. Undo is saved
    // here, so InsertMark is told not to save it again.
    cell->markHAdj = count;
    InsertMark(mkMultiRest, false);
    return true;
}

bool MakeJianpuChord(TCell& cell, int size) {
    if (!IsJianpuSoundCell(cell)) return false;
    int d1, d2;
    const bool three = size == 3;
    // Only the notes 1, 2, 3, 5 and 6 make chords. d1 and d2 are the two added notes, with one set
    // for size 3 and another for every other size.
    switch (cell.Note) {
    case '1': d1 = three ? '5' : '3', d2 = three ? '1' : '5'; break;
    case '2': d1 = three ? '6' : '5', d2 = three ? '2' : '6'; break;
    case '3': d1 = three ? '6' : '5', d2 = three ? '3' : '1'; break;
    case '5': d1 = three ? '2' : '1', d2 = three ? '5' : '3'; break;
    case '6': d1 = three ? '3' : '1', d2 = three ? '6' : '3'; break;
    default: return false;
    }
    std::vector<int> codes{cell.Note, d1, d2};
    // Size 4 repeats the root on top; size 7 then stacks the three notes again, so 1 with size 7
    // gives 1 3 5 1 3 5 1.
    if (size >= 4) codes.push_back(cell.Note);
    if (size == 7) {
        codes.push_back(d1);
        codes.push_back(d2);
        codes.push_back(cell.Note);
    }
    std::vector<TCompressNote> notes;
    int prevCode = 0, prevOctave = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        TCompressNote n;
        n.code = codes[i];
        // A code not above the one before starts the next octave. For size 3 on 1, the codes 1 5 1
        // get the octaves dot, dot and dot + 1.
        n.octave = i == 0 ? cell.dot : (codes[i] > prevCode ? prevOctave : prevOctave + 1);
        prevCode = n.code;
        prevOctave = n.octave;
        notes.push_back(n);
    }
    // The cell becomes a vertical stack of compressed notes, with its own Note replaced by the
    // blank code.
    cell.CompressNotes() = std::move(notes);
    cell.shrinkRate = 0;
    cell.Note = kBlankCode;
    cell.Attr = kStyleVertical;
    return true;
}

void AddChords(int size, bool withArpeggio) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    Undo.SaveUndo();
    const int r0 = std::min(s->SelRow0, s->SelRow1);
    const int c0 = std::min(s->SelCol0, s->SelCol1);
    const int r1 = std::max(s->SelRow0, s->SelRow1), c1 = std::max(s->SelCol0, s->SelCol1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            TCell* cell = PageCell(*s, c, r);
            // Cells that cannot become chords are skipped, and the arpeggio is added only when
            // asked for.
            if (!cell || !MakeJianpuChord(*cell, size) || !withArpeggio) continue;
            cell->markType = mkArpeggio;
            cell->jEnd = r;
            // The arpeggio spans only this cell's row. Its start and end offsets grow with the
            // chord size: -4/1 for 3 notes, -7/2 for 4, and -15/4 otherwise.
            cell->MarkY = size == 3 ? -4 : size == 4 ? -7 : -15;
            cell->EndYAdj = size == 3 ? 1 : size == 4 ? 2 : 4;
        }
    Done(*s);
}

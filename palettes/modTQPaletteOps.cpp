/*
 * Palette commands that write Gongche characters and text symbols into selected cells and set the
 * text-symbol size. Modifier keys, the chosen note and note shifts are asked of the hook table
 * first, falling back on the main control and the global key flags when a hook is unset. The cell
 * writers save one undo item, edit every second selected column, then mark the score modified and
 * redraw the selection.
 */
#include "palettes/modTQPaletteOps.h"
#include "palettes/modTQPaletteCells.h"

#include <algorithm>
#include <cstdlib>

#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQUndo.h"
#include "edit/modTQCursorKeys.h"
#include "palettes/modTQPaletteHooks.h"
#include "edit/modTQMainControl.h"

TPaletteHooks& PaletteHooks() {
    static TPaletteHooks hooks;
    return hooks;
}

TModifierKeys HeldModifiers() {
    if (PaletteHooks().HeldModifiers) return PaletteHooks().HeldModifiers();
    return {ShiftDown, AltDown, CtrlDown};
}

int ChosenNote(const TCell& cell) {
    if (PaletteHooks().ChosenNote) return PaletteHooks().ChosenNote();
    const TMainControl* v = MainControl();
    // A negative target from the control counts as 0, as does having no control.
    return v ? std::max(0, v->GetKeyTargetNote(cell)) : 0;
}

int ChosenChordIndex() {
    // Shares the ChosenNote hook, so a set hook answers for the chord index too.
    if (PaletteHooks().ChosenNote) return PaletteHooks().ChosenNote();
    return ChordNoteIndex;
}

void ShiftSelectedNotes(int steps) {
    if (PaletteHooks().ShiftSelectedNotes) PaletteHooks().ShiftSelectedNotes(steps);
    else if (TMainControl* v = MainControl()) v->ShiftNotes(steps);
}

namespace {

using palette_cells::PageCell;

// Saves the undo item, makes sure the current layer has the current page, and
// runs f on every second column of the selection, every selected row.
template <class F>
void ForEverySecondColumn(TMainScore& s, F f) {
    Undo.SaveUndo();
    // Only layers 0 and 1: a page list shorter than the current page gets that page before any
    // cell is looked up.
    if (CurLayer >= 0 && CurLayer <= 1 && int(s.PageSets[std::size_t(CurLayer)].size()) <= s.CurPage)
        s.AllocateCurrentLayerPage(s.CurPage, true, 0, 0);
    const int c0 = std::min(s.SelCol0, s.SelCol1), c1 = std::max(s.SelCol0, s.SelCol1);
    const int r0 = std::min(s.SelRow0, s.SelRow1), r1 = std::max(s.SelRow0, s.SelRow1);
    // With c0 = 3 and c1 = 7, columns 3, 5 and 7 are written; cells PageCell does not give are
    // skipped.
    for (int col = c0; col <= c1; col += 2)
        for (int row = r0; row <= r1; ++row)
            if (TCell* cell = PageCell(s, col, row)) f(*cell);
}

void Finish(TMainScore& s) {
    s.SetModified(true);
    if (TMainControl* v = MainControl()) v->RedrawSelection();
}

template <class F>
void WriteGongche(F f) {
    TMainScore* s = frmMainTQ;
    TMainControl* v = MainControl();
    // Outside Gongche mode nothing is written and no undo item is saved.
    if (!s || !v || !v->GongChiMode) return;
    ForEverySecondColumn(*s, f);
    // One character (the cursor: one cell, or its two columns) moves the cursor
    // on, as a typed Jianpu digit does.
    if (std::abs(s->SelCol1 - s->SelCol0) <= 1 && s->SelRow0 == s->SelRow1 && PaletteHooks().AdvanceCursor)
        PaletteHooks().AdvanceCursor();
    Finish(*s);
}

} // namespace

void InsertGongcheSymbol(int t) {
    WriteGongche([t](TCell& c) {
        ResetCell(c);
        c.cellType = ctGongche;
        c.option = 0;
        c.yAdj = 0.0f;
        if (t >= 1) {
            // t = 1 gives '1' with dot -2, t = 9 gives '2' with dot -1, t = 15 gives '1' with dot
            // 0; a negative t stores -t, and t = 0 leaves the reset cell.
            c.Note = '0' + ((t - 1) % 7 + 1);
            c.dot = (t - 1) / 7 - 2;
        } else if (t < 0) {
            c.Note = -t;
        }
    });
}

void ToggleGongcheMark(int mark) {
    WriteGongche([mark](TCell& c) { c.Attr = c.Attr != uint32_t(mark) ? uint32_t(mark) : 0u; });
}

void EnterGongcheChar(int ch) {
    WriteGongche([ch](TCell& c) {
        c.cellType = ctGongche;
        c.Note = ch;
        c.option = 0;
        c.yAdj = 0.0f;
    });
}

int TextSymbolCharset(int id) { return id >= 50 && id <= 79 ? 134 : 1; }

void InsertTextSymbol(int id) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    ForEverySecondColumn(*s, [id](TCell& c) {
        ResetCell(c);
        c.cellType = ctTextSymbol;
        c.FontCharset = TextSymbolCharset(id);
        c.option = 0;
        c.yAdj = 0.0f;
        c.Note = id;
    });
    Finish(*s);
}

void SetTextSymSize(int size) {
    TMainScore* s = frmMainTQ;
    if (!s) return;
    // 25 becomes 20; the size has its own undo kind and the whole page is redrawn, not only the
    // selection.
    size = std::clamp(size, 4, 20);
    Undo.SaveSymbolSize();
    s->TextSymSize = size;
    s->SetModified(true);
    if (TMainControl* v = MainControl()) v->RedrawPage();
}

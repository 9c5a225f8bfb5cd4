// Automatic Jianpu underlines by beat groups, Increase Underline, the swap of
// a beat group's underline pattern, the octave and step shifts of the
// selection and the horizontal shrink command.
#include <algorithm>
#include <string>
#include <vector>

#include "edit/modTQEd.h"
#include "edit/modTQEditContext.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQSelCells.h"
#include "edit/modTQWestBeaming.h"
#include "edit/modTQWestChord.h"
#include "model/modTQCellAccess.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "platform/core/TQStrings.h"
#include "edit/modTQMainControl.h"

namespace {


// Beat kind of a time-signature cell: 1 three-four, 2 three-eight or six-time, else 0.
int BeatKindOf(const TCell& c) {
    // upNote holds the numerator and Note the denominator. Example: 3/4 gives 1, 3/8 or any other
    // 3/x gives 2, 6/x gives 2, and everything else gives 0.
    const int num = c.upNote;
    const int den = c.Note;
    if (num == 3)
        return den == 4 ? 1 : 2;
    return num == 6 ? 2 : 0;
}

// An augmentation dot is any cell whose Note is kJianpuDot; a sounding note is a Jianpu sound
// other than that dot.
bool IsAugDot(const TCell& c) { return c.Note == kJianpuDot; }
bool IsSoundingNote(const TCell& c) { return IsJianpuSound(c) && c.Note != kJianpuDot; }

} // namespace

// Searches backwards from the row above the given row for the nearest time signature in CurLayer,
// reading each row right to left. It starts on the current page, then tries each earlier page from
// its last row, and returns 0 when none is found.
int TMainControl::FindBeatKind(int row) const {
    const int layer = CurLayer;
    auto scanPage = [&](int page, int fromRow, int& kind) {
        for (int r = fromRow; r >= 0; --r) {
            const TCellRow* cells = selcells::Row(r, layer, page);
            if (!cells)
                continue;
            for (int c = std::min(Cols, static_cast<int>(cells->size())) - 1; c >= 0; --c)
                if (IsTimeSignatureCell((*cells)[static_cast<size_t>(c)])) {
                    kind = BeatKindOf((*cells)[static_cast<size_t>(c)]);
                    return true;
                }
        }
        return false;
    };
    int kind = 0;
    // Example: row 4 scans rows 3, 2, 1 and 0 of CurPage; row 0 scans nothing on this page, so
    // only earlier pages count.
    if (scanPage(CurPage, std::min(row, Rows) - 1, kind))
        return kind;
    for (int p = CurPage - 1; p >= 0; --p)
        if (scanPage(p, Rows - 1, kind))
            return kind;
    return 0;
}

// Returns the first index in [from, to) where a dot is followed by a non-dot, or -1. The i+1 bound
// keeps the neighbour inside the row. Example: a dot at 5 and a note at 6, with from 5, returns 5.
int TMainControl::FindDotPair(const TCellRow& cells, int from, int to) {
    for (int i = std::max(from, 0); i < to && i + 1 < static_cast<int>(cells.size()); ++i)
        if (IsAugDot(cells[static_cast<size_t>(i)]) && !IsAugDot(cells[static_cast<size_t>(i + 1)]))
            return i;
    return -1;
}

// Collects runs of Jianpu notes and dots into a group. Any other cell, or the end column, closes
// the group and sets its underline counts (UL) by group size and beat kind. beatKind is a
// reference, so a time signature met here carries into later rows and pages.
void TMainControl::AutoUnderlineJianpuRow(TCellRow& cells, int row, bool selectedOnly, int& beatKind) {
    const int size = static_cast<int>(cells.size());
    // end is the rightmost selected column when selectedOnly, otherwise Cols, but never beyond
    // size-1. At col == end no cell joins a group, so a group that runs to the end still gets
    // closed.
    const int end = std::min(selectedOnly ? std::max(SelCol0, SelCol1) + 1 : Cols, size - 1);
    // Columns of the group's notes; a long cell (an upper note held on) takes
    // two places, both on its own column.
    std::vector<int> group;
    // longGroup records that the group holds a long cell, whose column was pushed twice.
    bool longGroup = false;
    // d is true just after a dot whose right neighbour is a blank; in a row with beat kind 0, the
    // next sounding note then gets one line.
    bool d = false;
    auto at = [&](int col) -> TCell& { return cells[static_cast<size_t>(col)]; };
    auto blankAt = [&](int col) { return col < size && at(col).Note == kBlankCode; };
    for (int col = 0; col <= end; ++col) {
        TCell& cell = at(col);
        if (cell.cellType == ctTimeSig)
            beatKind = BeatKindOf(cell);
        if (col < end && cell.cellType == ctJianpu && IsShrinkCell(cell)) {
            AutoUnderlineSmallNotes(cell);
            continue;
        }
        if (col < end && cell.cellType == ctJianpu && (IsSoundingNote(cell) || IsAugDot(cell))) {
            group.push_back(col);
            // A cell whose upNote is not 32 and whose shrinkRate is 1 is pushed a second time and
            // so fills two group places.
            if (cell.upNote != 32 && cell.shrinkRate == 1) {
                group.push_back(col);
                longGroup = true;
            }
            if (IsSoundingNote(cell) && d && beatKind == 0)
                cell.UL = 1;
            // d can never be true for two cells running, and a bar line below clears it.
            d = !d && IsAugDot(cell) && blankAt(col + 1);
            continue;
        }
        if (IsBarLineCell(cell))
            d = false;
        const int n = static_cast<int>(group.size());
        auto g = [&](int i) -> TCell& { return at(group[static_cast<size_t>(i)]); };
        const int first = n > 0 ? group.front() : col;
        const int last = n > 0 ? group.back() : col;
        // Two places: a dot in second place clears both lines, a dot in first place underlines
        // only the second, and two notes get one line each, or two on the second after a dotted
        // first. In a long group both places are the same cell.
        if (n == 2) {
            if (IsAugDot(g(1))) {
                g(0).UL = 0;
                g(1).UL = 0;
            } else if (IsAugDot(g(0))) {
                g(1).UL = 1;
                g(0).UL = 0;
            } else {
                g(1).UL = IsDotted(g(0)) ? 2 : 1;
                if (!longGroup)
                    g(0).UL = 1;
            }
        } else if (n == 3 && beatKind != 0) {
            for (int i = 0; i < 3; ++i)
                g(i).UL = beatKind;
            if (IsDotted(g(0)))
                g(1).UL += 1;
            if (IsDotted(g(1)))
                g(2).UL += 1;
            if (IsAugDot(g(1)))
                g(2).UL = 2;
        } else if (n == 3) {
            g(2).UL = 2;
            g(1).UL = IsAugDot(g(1)) ? 1 : 2;
            g(0).UL = 1;
            if (IsDotted(g(0)) && !IsAugDot(g(1)))
                g(1).UL += 1;
            if (IsDotted(g(1)) && !IsAugDot(g(2)))
                g(2).UL += 1;
            AddHighlight(first, last, row);
        } else if (n >= 4 && n <= 7 && beatKind != 2) {
            g(n - 1).UL = 2;
            g(n - 2).UL = 2;
            if (!longGroup)
                for (int i = 0; i < n - 2; ++i)
                    g(i).UL = i > 0 && IsDotted(g(i - 1)) ? 3 : 2;
            for (int i = FindDotPair(cells, first, last); i >= 0; i = FindDotPair(cells, i + 1, last))
                at(i + 1).UL = 3;
            // A five-place group with no dot pair before its fourth place gets 3 lines on its
            // second and third places.
            if (n == 5 && FindDotPair(cells, first, group[3]) < 0) {
                g(1).UL = 3;
                g(2).UL = 3;
            }
        } else if (n >= 4 && n <= 7) {
            for (int i = 0; i < n; ++i)
                g(i).UL = 3;
        } else if (n == 1) {
            d = IsAugDot(cell) && blankAt(col + 1);
        } else if (n >= 8) {
            for (int i = std::max(0, longGroup ? n - 4 : 0); i < n; ++i)
                g(i).UL = 3;
            for (int i = FindDotPair(cells, first, last); i >= 0; i = FindDotPair(cells, i + 1, last))
                at(i + 1).UL = 4;
        }
        group.clear();
        longGroup = false;
    }
}

// Applies the same grouping inside a packed cell. Runs of note characters in the compressed list
// are ended by any other code and then given underline values in value. The loop goes one past the
// end, where code returns 32 instead of indexing the list.
void TMainControl::AutoUnderlineSmallNotes(TCell& cell) {
    auto&& items = cell.CompressNotes();
    const int count = static_cast<int>(items.size());
    auto code = [&](int i) { return i < count ? items[static_cast<size_t>(i)].code : 32; };
    auto ul = [&](int i) -> int32_t& { return items[static_cast<size_t>(i)].value; };
    int m = 0;
    bool e = false;
    for (int i = 0; i <= count; ++i) {
        const int c = code(i);
        if (!IsJianpuNoteChar(c)) {
            const int s = i - m;
            if (m == 2) {
                const bool firstDot = code(s) == kJianpuDot, lastDot = code(s + 1) == kJianpuDot;
                if (lastDot) {
                    ul(s) = 0;
                    ul(s + 1) = 0;
                } else if (!firstDot) {
                    ul(s) = 1;
                    ul(s + 1) = 1;
                } else {
                    ul(s + 1) = 1;
                    ul(s) = 0;
                }
            } else if (m == 3) {
                ul(s + 2) = 2;
                ul(s + 1) = code(s + 1) == kJianpuDot ? 1 : 2;
                ul(s) = 1;
            } else if (m >= 4 && m <= 7) {
                // Four to seven items: only the last four of the run get 2 lines. Example: a run
                // of six ending before item 10 sets items 6 to 9.
                for (int k = i - 4; k < i; ++k)
                    ul(k) = 2;
            } else if (m >= 8) {
                // Eight or more items: only the last eight of the run get 3 lines.
                for (int k = i - 8; k < i; ++k)
                    ul(k) = 3;
            }
            m = 0;
            continue;
        }
        m += 1;
        // e marks a dot followed by code 32; the next note character then gets one line.
        if (c == kJianpuDot) {
            e = code(i + 1) == 32;
        } else {
            if (e)
                ul(i) = 1;
            e = false;
        }
    }
}

void TMainControl::SwapGroupUnderlines(TCellRow& cells, int col0, int col1) {
    const int last = std::min(col1, static_cast<int>(cells.size()) - 1);
    auto at = [&](int c) -> TCell& { return cells[static_cast<size_t>(c)]; };
    // Western value of a note or rest: eighth 4, sixteenth 5.
    auto westValue = [&](const TCell& c) {
        if (c.cellType != ctWestern)
            return 0;
        if (c.Note == kWestEighth || c.Note == kWest16th)
            return c.Note;
        if (c.Note == kRestEighth || c.Note == kRest16th)
            return c.Note - kRestCodeOffset;
        return 0;
    };
    // Keeps a rest a rest: codes at or above kRestLongest get the rest offset added back to the
    // new value.
    auto setWest = [&](TCell& c, int v) { c.Note = c.Note >= kRestLongest ? v + kRestCodeOffset : v; };
    int jCount = 0, wCount = 0;
    bool rewritten = false;
    for (int c = std::max(col0, 0); c <= last; ++c) {
        TCell& cell = at(c);
        if (cell.cellType == ctJianpu && IsSoundingNote(cell) && (cell.UL == 1 || cell.UL == 2))
            ++jCount;
        else
            jCount = 0;
        if (westValue(cell) != 0)
            ++wCount;
        else
            wCount = 0;
        bool did = false;
        if (jCount == 3) {
            TCell &a = at(c - 2), &b = at(c - 1), &z = at(c);
            if (a.UL == 1 && b.UL == 2 && z.UL == 2) {
                a.UL = 2;
                z.UL = 1;
                did = true;
            } else if (a.UL == 2 && b.UL == 2 && z.UL == 1) {
                a.UL = 1;
                z.UL = 2;
                did = true;
            }
            jCount = 0;
        }
        if (wCount == 3) {
            TCell &a = at(c - 2), &b = at(c - 1), &z = at(c);
            const int va = westValue(a), vb = westValue(b), vz = westValue(z);
            if (va == 4 && vb == 5 && vz == 5) {
                setWest(a, 5);
                setWest(z, 4);
                did = true;
            } else if (va == 5 && vb == 5 && vz == 4) {
                setWest(a, 4);
                setWest(z, 5);
                did = true;
            }
            wCount = 0;
        }
        // Only once per call, right after the first group that changed, is the next cell skipped.
        if (did && !rewritten) {
            rewritten = true;
            ++c; // the cell after the first rewritten group starts no group
        }
    }
}

// Moves a Jianpu digit character by steps degrees and leaves '0' unchanged. Reaching '8' wraps to
// '1' one octave up, and reaching '0' wraps to '7' one octave down. Example: '7' + 1 gives '8',
// which becomes '1' with the octave raised by one.
int TMainControl::StepDegree(int note, int steps, uint32_t* attr, int* octave) {
    (void)attr;
    if (note == '0')
        return note;
    int n = note + steps;
    if (n == '8') {
        n = '1';
        if (octave)
            *octave += 1;
    } else if (n == '0') {
        n = '7';
        if (octave)
            *octave -= 1;
    }
    return n;
}

// For each digit item, steps of plus or minus 7 change only its octave; other steps go through
// StepDegree with a copy of the octave that is then written back.
void TMainControl::ShiftSmallNotes(TCell& cell, int steps) {
    for (TCompressNote& n : cell.CompressNotes()) {
        if (!IsJianpuNoteDigit(n.code))
            continue;
        if (steps == 7 || steps == -7) {
            n.octave += steps / 7;
        } else {
            int oct = n.octave;
            n.code = StepDegree(n.code, steps, &n.attr, &oct);
            n.octave = oct;
        }
    }
}

// A Western note or rest moves against steps: through yAdj when unpacked, through each note item's
// value when packed. A packed Jianpu cell goes to ShiftSmallNotes. A plain Jianpu digit changes
// its dot count for plus or minus 7 and its degree for plus or minus 1, and ignores any other
// step. A digit in upNote moves along, with its octave kept in option.
void TMainControl::ShiftCell(TCell& cell, int steps) {
    if (IsWestNoteOrRest(cell, 1)) {
        if (cell.CompressNotes().empty())
            cell.yAdj -= static_cast<float>(steps);
        else
            for (TCompressNote& n : cell.CompressNotes())
                if (IsWestNoteCode(n.code))
                    n.value -= steps;
        return;
    }
    if (!cell.CompressNotes().empty()) {
        ShiftSmallNotes(cell, steps);
        return;
    }
    if (cell.cellType != ctJianpu || !IsJianpuNoteDigit(cell.Note))
        return;
    if (steps == 7 || steps == -7) {
        cell.dot += steps / 7;
        if (IsJianpuNoteDigit(cell.upNote))
            cell.option = static_cast<uint32_t>(static_cast<int32_t>(cell.option) + steps / 7);
    } else if (steps == 1 || steps == -1) {
        int oct = cell.dot;
        cell.Note = StepDegree(cell.Note, steps, &cell.Attr, &oct);
        cell.dot = oct;
        if (IsJianpuNoteDigit(cell.upNote)) {
            int upOct = static_cast<int32_t>(cell.option);
            cell.upNote = StepDegree(cell.upNote, steps, &cell.Attr, &upOct);
            cell.option = static_cast<uint32_t>(upOct);
        }
    }
}

void TMainControl::ShiftRowNotes(TCellRow& cells, int steps, int col0, int col1) {
    // The column range is clamped to columns that exist in the row.
    for (int c = std::max(col0, 0); c <= col1 && c < static_cast<int>(cells.size()); ++c)
        ShiftCell(cells[static_cast<size_t>(c)], steps);
}

// With ApplyToBothLayers, the selection is shifted on the current layer and then on the other one,
// each saved for undo first, followed by SetUndoGroup(2). CurLayer is restored afterwards.
void TMainControl::ShiftNotes(int steps) {
    const selcells::TSel sel = selcells::Selection();
    const bool both = MainEd().ApplyToBothLayers();
    const int saved = CurLayer;
    for (int pass = 0; pass < (both ? 2 : 1); ++pass) {
        CurLayer = pass == 0 ? saved : 1 - saved;
        SaveLayerBlock(sel.c0, sel.r0, sel.c1, sel.r1);
        for (int r = sel.r0; r <= sel.r1; ++r)
            if (TCellRow* cells = selcells::Row(r))
                ShiftRowNotes(*cells, steps, sel.c0, sel.c1);
    }
    CurLayer = saved;
    if (both)
        Undo.SetUndoGroup(2);
    SetModified(true);
    RedrawSelection();
}

// Auto-underlines the selected rows, first widening a one-column selection to the whole row. The
// undo block covers whole rows but records the user's own selection. The beat kind is searched
// above the topmost selected row and carries from row to row.
void TMainControl::Selected1() {
    const int user[4] = {SelCol0, SelRow0, SelCol1, SelRow1};
    if (SelCol0 == SelCol1) {
        SelCol0 = 0;
        SelCol1 = Cols - 1;
    }
    const selcells::TSel sel = selcells::Selection();
    // the rows are underlined from their first column, groups before and
    // around the selection included
    Undo.SaveBlock(0, sel.r0, Cols - 1, sel.r1);
    Undo.SetGroupSelection(user[0], user[1], user[2], user[3]);
    Undo.SetMarksHighlights();
    Highlights.clear();
    int beat = FindBeatKind(std::min(SelRow0, SelRow1));
    for (int r = sel.r0; r <= sel.r1; ++r) {
        TCellRow* cells = selcells::Row(r);
        if (!cells)
            continue;
        if (IsWestRow(r, std::max(sel.c0, 5), -1))
            AutoUnderlineRow(*cells, r, true);
        else
            AutoUnderlineJianpuRow(*cells, r, true, beat);
    }
    SetModified(true);
    RedrawSelection();
}

namespace {

// Underlines every row of the current page, Western rows through AutoUnderlineRow and the others
// through the Jianpu routine. beat is shared between rows, so a time signature carries forward.
void UnderlinePageRows(TMainControl& v, int& beat) {
    for (int r = 0; r < v.Rows; ++r) {
        TCellRow* cells = selcells::Row(r);
        if (!cells)
            continue;
        if (IsWestRow(r, 0, -1))
            AutoUnderlineRow(*cells, r, false);
        else
            v.AutoUnderlineJianpuRow(*cells, r, false, beat);
    }
}

} // namespace

void TMainControl::mitCurrentPage() {
    // The marks and highlights are saved only when the page snapshot was taken.
    if (Undo.SavePageSnapshot(CurPage))
        Undo.SetMarksHighlights();
    Highlights.clear();
    // The search starts at row 0, so only time signatures on earlier pages set the starting beat
    // kind.
    int beat = FindBeatKind(0);
    UnderlinePageRows(*this, beat);
    SetModified(true);
    RedrawPage();
}

void TMainControl::mitAutoLineAll() {
    Undo.SaveScoreSnapshot(true);
    Highlights.clear();
    CurPage = 0;
    // CurPage was just set to 0, so this search can only find a time signature in rows 9 to 0 of
    // page 0, as bounded by Rows; beat then carries across every page of the current layer.
    int beat = FindBeatKind(10);
    const int pages = static_cast<int>(PageSets[static_cast<size_t>(CurLayer)].size());
    for (int p = 0; p < pages; ++p) {
        CurPage = p;
        UnderlinePageRows(*this, beat);
    }
    CurPage = 0;
    GoToPage(0);
    SetModified(true);
    RedrawPage();
}

// Calls HalveRowValues on every row of every page, on both layers when a Jianpu page exists,
// telling it whether the row has a clef from column 0. Afterwards the layer is reset to 0 and the
// first highlighted page is shown, or the page that was current if nothing was highlighted. The
// highlight count appears in the message.
void TMainControl::mitIncreaseUnderline() {
    Undo.SaveScoreSnapshot(true);
    Highlights.clear();
    const int savedPage = CurPage;
    const int layers = HasJianpuPage() ? 2 : 1;
    for (int layer = 0; layer < layers; ++layer) {
        CurLayer = layer;
        const int pages = static_cast<int>(PageSets[static_cast<size_t>(layer)].size());
        for (int p = 0; p < pages; ++p) {
            CurPage = p;
            for (int r = 0; r < Rows; ++r) {
                const TCellRow* cells = selcells::Row(r);
                HalveRowValues(r, cells && HasClefInRow(*cells, 0));
            }
        }
    }
    CurLayer = 0;
    GoToPage(Highlights.empty() ? savedPage : Highlights.front().page);
    PageCaption();
    SetModified(true);
    RedrawPage();
    if (!Highlights.empty())
        MessageOkById(1033, std::to_string(Highlights.size()) + GetStringById(1039), mkInformation);
}

// Normalises the selection and widens it to at least three columns, within Cols, so one group
// fits. It saves undo before and after the widening and swaps the patterns. It then restores the
// right edge but redraws the widened area. Example: a selection of column 4 alone is processed as
// 4 to 6.
void TMainControl::btnSwapUnderline() {
    if (SelCol0 > SelCol1)
        std::swap(SelCol0, SelCol1);
    if (SelRow0 > SelRow1)
        std::swap(SelRow0, SelRow1);
    Undo.SaveUndo();
    const int formerLast = SelCol1;
    SelCol1 = std::max(SelCol1, std::min(SelCol0 + 2, Cols - 1));
    Undo.SaveUndo();
    const int widened = SelCol1;
    for (int r = SelRow0; r <= SelRow1; ++r)
        if (TCellRow* cells = selcells::Row(r))
            SwapGroupUnderlines(*cells, SelCol0, SelCol1);
    SetModified(true);
    SelCol1 = formerLast;
    RedrawCells(SelCol0, SelRow0, widened, SelRow1);
    Undo.SetUndoGroup(2);
}

// Ends text entry first. With a single cell selected it steps left off an empty cell and extends
// the selection over the beam group around a note or rest. On Jianpu rows a packed cell is
// expanded and anything else is packed. On Western rows without grace or chord, a packed cell is
// expanded with font ratio 1, otherwise notes are packed at the default rate with ratio 0.9. Only
// a change marks the score modified and records the user's selection for undo.
void TMainControl::btnShrinkClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    if (SelCol0 < 0 || SelCol0 >= Cols || SelRow0 < 0 || SelRow0 >= Rows)
        return;
    // the command widens or trims the selection to the notes it packs; Undo
    // gives back the one the user made
    const int user[4] = {SelCol0, SelRow0, SelCol1, SelRow1};
    TrimSelection();
    if (SelCol0 == SelCol1) {
        TCell cell;
        GetCursorCell(cell);
        if (IsEmptyCell(cell) && SelCol0 > 0) {
            --SelCol0;
            --SelCol1;
        }
        GetCursorCell(cell);
        const bool west = cell.cellType == ctWestern;
        if (IsNoteOrRestCell(cell)) {
            SelCol0 = std::max(0, FindBeamGroupEnd(SelCol0, SelRow0, west, -1));
            SelCol1 = std::max(SelCol0, FindBeamGroupEnd(SelCol1, SelRow0, west, 1));
        }
    }
    TCell cursor;
    GetCursorCell(cursor);
    bool changed = false;
    if (!IsWestRowAtCursor()) {
        if (IsShrinkCell(cursor))
            changed = JianpuEditor.ExpandPackedCell();
        else
            changed = JianpuEditor.ShrinkSelectedNotes();
    } else if ((cursor.option & kOptGrace) == 0 && !IsGraceCell(cursor) && cursor.westChordArray().empty()) {
        if (IsShrinkCell(cursor) || !cursor.CompressNotes().empty()) {
            ExpandWestNotes();
            if (TCell* p = selcells::At(SelCol0, SelRow0))
                p->fontSizeR = 1.0f;
            changed = true;
        } else {
            changed = ShrinkWestNotes(EditSettings().DefWestShrinkRate);
            if (changed)
                if (TCell* p = selcells::At(SelCol0, SelRow0))
                    p->fontSizeR = 0.9f;
        }
    }
    if (changed) {
        SetModified(true);
        Undo.SetGroupSelection(user[0], user[1], user[2], user[3]);
    }
    RedrawPage();
}

// Jianpu to Western: the row pass (header, key texts, and every kind of Jianpu
// cell), with the services the main window wires in.
#include <algorithm>
#include <cmath>

#include "convert/modTQConvertJ2W.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQCellCodes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "render/modTQMainView.h"

// Converts one Jianpu row into Western cells. ConvertJ2WRow reads the current layer's SourceRows
// entry and writes the matching conversion-grid row: it first takes a key text near the row's
// start, then builds the header cell (layer 0 only), then sends each Jianpu cell after the header
// column to the rest, grace, shrunk, chord, dot, dash or note handler. Key and clef live in the
// main view's CurKey and CurClef, with KeyOctaveShift and TonicStep kept on the converter. A key
// text met mid-row changes them, so TonicStep is recomputed there. Dots and dashes act on the
// nearest earlier converted note, so columns are taken left to right.
TJ2WServices J2WServices;

namespace {

// Null when the layer's grid row is missing or col lies outside it; every caller checks before
// writing.
TCell* GridCell(int layer, int col, int row) {
    TCellRow* cells = CvtGridRow(layer, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return nullptr;
    return &(*cells)[static_cast<size_t>(col)];
}

// layer & 1 folds any layer number onto the two source rows; an out-of-range column gives null.
const TCell* SourceCell(const std::array<TCellRow, 2>& rows, int layer, int col) {
    const TCellRow& row = rows[static_cast<size_t>(layer & 1)];
    if (col < 0 || col >= static_cast<int>(row.size()))
        return nullptr;
    return &row[static_cast<size_t>(col)];
}

} // namespace

// Searches layer 0 of the source from col (a negative col counts as 0) for a comment-staff mark;
// -1 when there is none.
int TConvertJ2W::FindNextStaffMark(int col) const {
    const TCellRow& src = SourceRows[0];
    for (int c = std::max(col, 0); c < static_cast<int>(src.size()); ++c)
        if (src[static_cast<size_t>(c)].Note == kCommentStaffMark)
            return c;
    return -1;
}

// True only when, from column from on, the row holds at least one x note and no Jianpu cell that
// IsJianpuDigitFrom accepts from '1'; one such digit anywhere, before or after the x notes, makes
// it false, and so does a missing row.
bool TConvertJ2W::IsDrumJianpuRow(int row, int from) const {
    const TCellRow* cells = CvtGridRow(CurLayer, row);
    if (!cells)
        return false;
    bool drum = false;
    for (int c = std::max(from, 0); c < static_cast<int>(cells->size()); ++c) {
        const TCell& cell = (*cells)[static_cast<size_t>(c)];
        if (cell.cellType == ctJianpu && IsJianpuDigitFrom(cell, '1'))
            return false;
        if (IsJianpuXNote(cell))
            drum = true;
    }
    return drum;
}

// With comment-staff marks after column h, each marked column gets a treble clef with clef and key
// signature hidden, and the header at h is left alone; without any mark, the header cell at h gets
// the row's clef and key.
void TConvertJ2W::MakeJ2WHeaderCells(int h, int r) {
    TMainView* view = MainView();
    bool marked = false;
    // Ends at the first column with no mark (-1) or no grid cell; a mark found at column 0 also
    // ends the loop.
    for (int c = FindNextStaffMark(h + 1); c >= 1; c = FindNextStaffMark(c + 1)) {
        TCell* cell = GridCell(0, c, r);
        if (!cell)
            break;
        marked = true;
        view->CurClef = kClefTreble;
        cell->cellType = ctWestern;
        cell->Note = kClefTreble;
        cell->playDur = sbCommentStaff | sbHideClef | sbHideKeySignature;
        if (FixedKey >= 0)
            cell->Attr = static_cast<uint32_t>(FixedKey);
    }
    if (marked)
        return;
    TCell* cell = GridCell(0, h, r);
    if (!cell)
        return;
    cell->cellType = ctWestern;
    // A row that IsDrumJianpuRow finds made of x notes from h on gets clef -4, any other row -1;
    // CurClef and the cell take the same value.
    view->CurClef = IsDrumJianpuRow(r, h) ? -4 : -1;
    cell->Note = view->CurClef;
    // The header spans to the selection's last column, capped at the grid width.
    cell->iEnd = std::min(view->Cols, view->SelCol1);
    // A fixed key (FixedKey >= 0) wins over the current key for the signature.
    cell->Attr = static_cast<uint32_t>(FixedKey >= 0 ? FixedKey : view->CurKey);
    cell->fontSizeR = 1.0f;
    cell->playDur = 0;
    cell->xAdj = 0.0f;
    cell->yAdj = 0.0f;
}

// Reads a key text at column c in row r or up to three rows above and sets CurKey and
// KeyOctaveShift from it. In layer 0 it also records the key in the grid: in the first four
// columns by rewriting the clef cells, further on by placing a key-change cell in a free column
// nearby. Returns false only when no key text is found or its pitch is outside 0..11.
bool TConvertJ2W::ApplyJianpuKeyText(int c, int r) {
    TMainView* view = MainView();
    const TCell* text = nullptr;
    int pitch = -100;
    // The search ends at the first text cell going up; if GetJianpuKeyFromText finds no key in it,
    // rows further up are not tried and the result is false.
    for (int rr = r; rr >= std::max(r - 3, 0); --rr) {
        const TCell* cell = GridCell(CurLayer, c, rr);
        if (cell && cell->cellType == ctText) {
            text = cell;
            pitch = GetJianpuKeyFromText(cell->Text(), c, rr);
            break;
        }
    }
    if (!text || pitch < 0 || pitch > 11)
        return false;
    // Taken by value, so the key text can still be read after other rows' cells are overwritten
    // with it.
    const TCell found = *text;

    // A key change over a later note of the upper staff of a grand staff also
    // governs the lower staves whose first note stands there.
    if (!GroupRows.empty() && GroupRows[0].hasSystemMark && GroupRows[0].row == r &&
        c > GroupRows[0].clefColumn + 2) {
        for (const TGroupData& g : GroupRows) {
            // Only staves below r (and not row 0) whose first note is at c get the text, copied
            // into column 0 of the row above each.
            if (g.row <= r || g.row < 1 || !IsFirstNoteInRow(c, g.row))
                continue;
            if (TCell* above = GridCell(0, 0, g.row - 1))
                *above = found;
        }
    }

    // Maps the text's pitch in semitones above C to a key code. For example, pitch 7 gives 1 (G in
    // the code order C G D A E B F Bb Eb Ab Db Gb), and pitch 6 gives 11, G flat rather than F
    // sharp.
    static constexpr int kKeyOfPitch[12] = {0, 10, 2, 8, 4, 6, 11, 1, 9, 3, 7, 5};
    const int previous = view->CurKey;
    view->CurKey = kKeyOfPitch[pitch];
    KeyOctaveShift = JianpuKeyOctaveShift(found);
    // Layer 1 only takes the key; no grid cell is written for it.
    if (CurLayer == 1)
        return true;
    // A key text in the first four columns sets the row's opening key: every clef cell at or
    // before c in layer 0 takes it, and no key-change cell is made.
    if (c < 4) {
        for (int k = c; k >= 0; --k) {
            TCell* cell = GridCell(0, k, r);
            if (cell && IsClefCell(*cell)) {
                // Under a fixed-key text the notes are read in C while the staff
                // keeps the fixed key's signature.
                cell->Attr = static_cast<uint32_t>(FixedKey >= 0 ? FixedKey : view->CurKey);
                cell->fontSizeR = 1.0f;
            }
        }
        return true;
    }
    if (TCell* cell = GridCell(0, c, r))
        cell->cellType = ctWestern;
    // A key text that repeats the key in force adds no key change.
    if (view->CurKey == previous)
        return true;
    // The key-change cell goes in the nearest free column to the left, else to the right; f is
    // passed by reference and comes back as the found column.
    int f = c - 1;
    if (!FindFreeColBack(f, r)) {
        f = c + 1;
        if (!FindFreeColForward(f, r)) {
            // With no free column on either side, the text's column is highlighted instead.
            view->AddHighlight(c, c + 1, r, -1);
            return true;
        }
    }
    TCell* keyCell = GridCell(0, f, r);
    if (!keyCell)
        return true;
    keyCell->cellType = ctWestern;
    keyCell->Attr = static_cast<uint32_t>(view->CurKey);
    // A change to C is written as kClefNoKey, any other as the current clef; iEnd and jEnd point
    // back at the key text.
    keyCell->Note = view->CurKey == kKeyC ? kClefNoKey : view->CurClef;
    keyCell->iEnd = c;
    keyCell->jEnd = r;
    keyCell->playDur = sbHideEndLine;
    keyCell->fontSizeR = view->CurClef == kClefTreble ? 0.6f : 0.7f;
    // A kClefNoKey cell also goes in the next free column to the left, but only when the backward
    // search ends left of the key cell.
    int reset = f - 1;
    if (FindFreeColBack(reset, r) && reset < f) {
        if (TCell* cell = GridCell(0, reset, r)) {
            cell->cellType = ctWestern;
            cell->Note = kClefNoKey;
        }
    }
    return true;
}

// Gives the nearest note or rest to the left one dot, or a second dot (both flags set) when it is
// already dotted, then clears the dot's own cell; the cell is cleared even when no note is found.
void TConvertJ2W::ApplyJianpuDot(TCellRow& row, int c) {
    if (c < 0 || c >= static_cast<int>(row.size()))
        return;
    for (int k = c - 1; k >= 0; --k) {
        TCell& cell = row[static_cast<size_t>(k)];
        if (IsWestNoteOrRest(cell, 1)) {
            if (cell.option & kOptDotted)
                cell.option |= kOptDoubleDotted;
            else
                cell.option |= kOptDotted;
            break;
        }
    }
    ResetCell(row[static_cast<size_t>(c)]);
}

// Counts the dash cells around c in the source, bounded on each side by a layer 0 bar line or a
// sound. It blanks them in both the source and the grid so that later columns do not count them
// again, then lengthens the nearest converted note at or left of c. For example, a quarter note
// followed by two dashes gives count 2, a dotted half.
void TConvertJ2W::ApplyJianpuDashes(TCellRow& row, int c) {
    TCellRow& src = SourceRows[static_cast<size_t>(CurLayer & 1)];
    const int n = static_cast<int>(std::min(row.size(), src.size()));
    if (c < 0 || c >= n)
        return;
    auto stops = [&](int k) {
        const TCell* bar = SourceCell(SourceRows, 0, k);
        return (bar && IsBarLineCell(*bar)) || IsJianpuSound(src[static_cast<size_t>(k)]);
    };
    auto take = [&](int k) {
        TCell& s = src[static_cast<size_t>(k)];
        if (s.cellType != ctJianpu || s.Note != kJianpuDash)
            return 0;
        s.Note = ' ';
        row[static_cast<size_t>(k)].Note = ' ';
        return 1;
    };
    int count = 0;
    for (int k = c; k >= 0 && !stops(k); --k)
        count += take(k);
    for (int k = c + 1; k < n && !stops(k); ++k)
        count += take(k);
    int at = -1;
    for (int k = std::min(c, n - 1); k >= 0; --k) {
        const TCell& cell = row[static_cast<size_t>(k)];
        // Only a cell whose value lies in kWestWhole..kWest128th is lengthened.
        if (cell.cellType == ctWestern && cell.Note >= kWestWhole && cell.Note <= kWest128th) {
            at = k;
            break;
        }
    }
    // Without a dash or a note to lengthen nothing changes, though the dashes stay blanked.
    if (at < 0 || count == 0)
        return;
    // One dash per extra quarter: 1 half, 2 dotted half, 3 whole, 5 dotted whole,
    // 6 double-dotted whole. Other counts name no value: a whole note to check.
    TCell& note = row[static_cast<size_t>(at)];
    switch (count) {
    case 1:
        note.Note = kWestHalf;
        break;
    case 2:
        note.Note = kWestHalf;
        note.option |= kOptDotted;
        break;
    case 3:
        note.Note = kWestWhole;
        break;
    case 5:
        note.Note = kWestWhole;
        note.option |= kOptDotted;
        break;
    case 6:
        note.Note = kWestWhole;
        note.option |= kOptDotted | kOptDoubleDotted;
        break;
    default:
        note.Note = kWestWhole;
        if (TMainView* view = MainView())
            view->AddHighlight(at, at, RowIndex, -1);
        break;
    }
}

// Converts the cell as one note first, and a single note that is not a grace note stays that way.
// Otherwise each small note becomes a compressed-note record of g: a Jianpu dot dots the record
// before it, and the first note sets g's value, stem side and options. The group ends marked
// shrunk, with beam start and end set for two or more records.
void TConvertJ2W::ConvertJianpuSmallNotes(TCell& g, TCell& s) {
    const int n = GetCompressNoteCount(s);
    const TMainView* view = MainView();
    const bool drum = view && view->CurClef == kClefPercussion;
    ConvertJianpuNote(g, s);
    if (n < 2 && !IsGraceCell(s))
        return;
    // o starts at 1 for one note and 5 for several; bit 0 is dropped when the first note's UL is
    // negative.
    uint32_t o = n <= 1 ? 1u : 5u;
    g.CompressNotes().clear();
    for (int i = 0; i < n; ++i) {
        TCell m;
        MakeCompressNoteCell(s, i, m);
        // A dot before any record has nothing to dot and is dropped.
        if (m.Note == kJianpuDot) {
            if (!g.CompressNotes().empty())
                g.CompressNotes().back().option |= kOptDotted;
            continue;
        }
        TCell w;
        ConvertJianpuNote(w, m);
        if (i == 0) {
            g.Note = w.Note;
            g.Attr &= w.Attr;
            // The cell's own position only tells the stem side; the small notes
            // carry their own positions.
            g.yAdj = drum ? 0.0f : static_cast<float>(m.UL);
            if (g.yAdj < 0.0f)
                o &= ~0x1u;
            g.option = o;
            g.markType = s.markType;
        }
        TCompressNote rec;
        CellToCompressNote(w, rec);
        if (m.Note == ' ')
            rec.code = ' ';
        // A Jianpu 0 becomes the rest code of its value: UL 1 gives Note 4, and so code 23.
        if (m.Note == '0')
            rec.code = RestCodeOfValue(w.Note);
        if (drum)
            rec.value = 0;
        g.CompressNotes().push_back(rec);
    }
    if (g.CompressNotes().size() < 2)
        g.option &= ~(kOptBeamStart | kOptBeamEnd);
    else
        g.option |= kOptBeamStart | kOptBeamEnd;
    g.Attr = kStyleShrunk;
    // Any record still coded as a Jianpu dot is removed.
    g.CompressNotes().erase(std::remove_if(g.CompressNotes().begin(), g.CompressNotes().end(),
                                         [](const TCompressNote& c) { return c.code == kJianpuDot; }),
                          g.CompressNotes().end());
}

void TConvertJ2W::ConvertJianpuChord(TCell& g, const TCell& s) {
    const TMainView* view = MainView();
    ConvertJianpuChord(g, s, view ? view->CurKey : 0, TonicStep);
}

// The first small note becomes the chord's base note in g; each later non-blank note is converted
// with the same key and tonic step and stored as a chord entry.
void TConvertJ2W::ConvertJianpuChord(TCell& g, const TCell& s, int key, int tonicStep) {
    TCell first;
    MakeCompressNoteCell(s, 0, first);
    ConvertJianpuNote(g, first, key, tonicStep);
    // A base that is not a degree 1..7 builds no chord; only the compressed notes are cleared.
    if (first.Note >= '1' && first.Note <= '7') {
        // Each chord note is stored as its distance from the note below it
        // (as the chord entry and the import write them, and as playback and
        // drawing read them).
        int below = static_cast<int>(g.yAdj);
        g.westChordArray().clear();
        g.option &= ~kOptStemUp;
        if (s.option & kOptDotted)
            g.option |= kOptDotted;
        else if (s.option & kOptDoubleDotted)
            g.option |= kOptDoubleDotted;
        for (int i = 1; i < GetCompressNoteCount(s); ++i) {
            TCell m;
            MakeCompressNoteCell(s, i, m);
            if (m.Note == ' ')
                continue;
            TCell w;
            ConvertJianpuNote(w, m, key, tonicStep);
            TWestChord chord;
            // yAdj is minus the staff step, so a higher note has a smaller yAdj: a base at -3
            // followed by a note at -5 gives interval 2.
            chord.interval = below - static_cast<int>(w.yAdj);
            below = static_cast<int>(w.yAdj);
            chord.attr = w.Attr;
            g.westChordArray().push_back(chord);
        }
        g.Note = s.UL + 3;
        if (s.option & kOptGrace) {
            g.option = kOptGrace;
            g.Attr = 0;
            g.fontSizeR = 0.6f;
        }
    }
    g.CompressNotes().clear();
}

// Always returns true; a missing view or grid row ends it before any change.
bool TConvertJ2W::ConvertJ2WRow(int h, int r) {
    TMainView* view = MainView();
    TCellRow* grid = CvtGridRow(CurLayer, r);
    if (!view || !grid)
        return true;
    // RowIndex is the row where ApplyJianpuDashes puts its highlight.
    RowIndex = r;
    // Bounded by the selection, the grid width and the row's last index, so g stays inside the
    // row.
    const int last = std::min({view->SelCol1, view->Cols, static_cast<int>(grid->size()) - 1});
    // Only the group's first staff, or a row with no group, reads a key text at its start (columns
    // 0..h+2, the first one found wins); the result is kept as the group's key and shift.
    if (GroupRows.empty() || GroupRows.front().row == r) {
        for (int c = 0; c <= std::min(view->Cols - 1, h + 2); ++c)
            if (ApplyJianpuKeyText(c, r))
                break;
        GroupKey = view->CurKey;
        GroupKeyShift = KeyOctaveShift;
    }
    // The row's opening shift, restored at the end when a clef column's key change is undone.
    const int rowShift = KeyOctaveShift;
    // Follows the key read above and is recomputed after every later key text.
    TonicStep = TonicStaffStep();
    if (CurLayer == 0)
        MakeJ2WHeaderCells(h, r);
    bool restoreKey = false;
    for (int c = h + 1; c <= last; ++c) {
        TCell& g = (*grid)[static_cast<size_t>(c)];
        if (g.markType == mkSystemBracket && !GroupRows.empty())
            g.markType = kNoMarkType;
        if (ApplyJianpuKeyText(c, r)) {
            TonicStep = TonicStaffStep();
            const TCell* s0 = SourceCell(SourceRows, 0, c);
            // A key change on a layer 0 clef column, while the group goes on below this row, skips
            // that column and is undone after the row.
            if (s0 && IsClefCell(*s0) && !GroupRows.empty() && GroupRows.back().row > r) {
                restoreKey = true;
                continue;
            }
        }
        // SourceCell returns const, but ConvertJianpuSmallNotes takes the source cell non-const.
        TCell* sp = const_cast<TCell*>(SourceCell(SourceRows, CurLayer, c));
        const TCell* s0 = SourceCell(SourceRows, 0, c);
        if (!sp || !s0)
            continue;
        TCell& s = *sp;
        // A blank source cell clears the grid cell's UL, which the rest branch reads.
        if (s.Note == ' ' && s.CompressNotes().empty())
            g.UL = 0;
        if (s.cellType != ctJianpu || s0->Note == kCommentStaffMark)
            continue;
        g.option = s.option & ~(kOptStemUp | kOptHideStem | kOptHideHead | kOptNoteNameHint);
        g.playDur = 0;
        if (s.Note == '0') {
            g.cellType = ctWestern;
            // The rest's value comes from the grid cell's UL: UL 1 gives kRestQuarter + 1.
            g.Note = kRestQuarter + g.UL;
        } else if (IsGraceCell(s)) {
            ConvertJianpuSmallNotes(g, s);
            g.fontSizeR = 0.6f;
            SetAttrNibble(g.Attr, kStyleGraceBefore);
        } else if (IsShrinkCell(s)) {
            ConvertJianpuSmallNotes(g, s);
        } else if (IsVerticalCell(s) && GetCompressNoteCount(s) > 0) {
            ConvertJianpuChord(g, s);
        } else if (s.Note == kJianpuDot) {
            ApplyJianpuDot(*grid, c);
        } else if (s.Note == kJianpuDash) {
            ApplyJianpuDashes(*grid, c);
        } else if (IsJianpuNoteChar(s.Note)) {
            ConvertJianpuNote(g, s);
        }
        // playDur was cleared before the handlers and takes the source value after them.
        g.playDur = s.playDur;
        if (CurLayer == 1 && r >= 1)
            if (TCell* above = GridCell(1, c, r - 1))
                ResetCell(*above);
    }
    // Undoes the key change skipped at a clef column: CurKey goes back to the header's key and
    // KeyOctaveShift to the row's opening shift.
    if (restoreKey)
        if (const TCell* header = GridCell(0, h, r)) {
            view->CurKey = static_cast<int>(header->Attr);
            KeyOctaveShift = rowShift;
        }
    return true;
}

/*
 * Provides grid helpers for a score converter and the accidental passes of TCvtRoot. The free
 * functions find rows of the current page in layer 0 or the twin layer 1, measure how far a row is
 * filled, shift cells right or left while marks ending in the moved range follow them, move sign
 * rows along with their staff, lift marks off a row and put them back, and pack a header room into
 * one int. TCvtRoot walks a row one measure at a time. It either drops accidentals that the
 * measure or the key already implies, or writes the implied accidental into notes that have none.
 * The methods share ClefShift, ClefCBase, KeyAccidentals and the Alterations list, so TakeClef
 * must run before letters are computed, and ClearMeasure must run at each bar line.
 */
#include "convert/modTQCvtRoot.h"

#include <algorithm>
#include <cmath>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUtil.h"

namespace {

// Bound for staff positions before they become ints, so a huge or infinite yAdj cannot overflow
// the conversion; values are clamped to ±100000.
constexpr double kPosLimit = 100000.0;

// Zero means the note carries no accidental; every test below relies on that.
uint32_t Accid(uint32_t attr) {
    return attr & kAccidMask;
}

// Gates all use of layer 1: it is read only when the main form exists and has a jianpu page.
bool HasTwin() {
    return frmMainTQ && frmMainTQ->HasJianpuPage();
}

// With no main form this gives 0, so every loop bounded by Cols() does nothing.
int Cols() {
    return frmMainTQ ? frmMainTQ->Cols : 0;
}

// Bounds-checked access: a column outside the row gives null instead of indexing past the end.
const TCell* RowCell(const TCellRow& cells, int col) {
    if (col < 0 || col >= static_cast<int>(cells.size()))
        return nullptr;
    return &cells[static_cast<std::size_t>(col)];
}

// Writes an accidental into the low nibble only: style, circle and grace nibbles stay.
void PutAccid(uint32_t& attr, int accid) {
    // A value outside 1..15, including 0, leaves the nibble cleared, so passing 0 removes the
    // accidental.
    ClearAttrNibble(attr, 1);
    if (accid > 0 && accid <= 0xF)
        SetAttrNibble(attr, static_cast<uint32_t>(accid));
}

// Conflict of HasNoOtherAccidentalBefore: same yAdj, a different non-zero accidental.
bool Conflicts(const TCell& other, const TCell& note) {
    return other.yAdj == note.yAdj && Accid(other.Attr) != 0 && Accid(other.Attr) != Accid(note.Attr);
}

} // namespace

// Only layers 0 and 1 of the current page are reachable. The result is null for no form, a bad
// layer, a negative row, a current page out of range, or a row past the page's end.
TCellRow* CvtGridRow(int layer, int row) {
    if (!frmMainTQ || layer < 0 || layer > 1 || row < 0)
        return nullptr;
    TLayer& pages = frmMainTQ->PageSets[static_cast<std::size_t>(layer)];
    const int page = frmMainTQ->CurPage;
    if (page < 0 || page >= static_cast<int>(pages.size()))
        return nullptr;
    TPage& cells = pages[static_cast<std::size_t>(page)];
    if (row >= static_cast<int>(cells.size()))
        return nullptr;
    return &cells[static_cast<std::size_t>(row)];
}

// Interleaves each layer-0 row r with layer-1 row r-1, so the twin layer sits one row lower in
// index. For example, rows 2..3 with twin give L0 r2, L1 r1, L0 r3, L1 r2. Missing rows are
// skipped.
std::vector<TCellRow*> CvtSystemRows(int firstRow, int lastRow, bool twin) {
    std::vector<TCellRow*> rows;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (TCellRow* cells = CvtGridRow(0, r))
            rows.push_back(cells);
        if (twin && r >= 1)
            if (TCellRow* cells = CvtGridRow(1, r - 1))
                rows.push_back(cells);
    }
    return rows;
}

// Looks only at the last usable cell, n = min(cols, size). With cols 10, an empty col 9 gives 9
// and a filled one gives 8. A one-cell row whose cell is filled gives -1, like an empty row.
int CvtLastFreeColumn(const TCellRow& cells, int cols) {
    const int n = std::min(cols, static_cast<int>(cells.size()));
    if (n <= 0)
        return -1;
    return IsEmptyCell(cells[static_cast<std::size_t>(n - 1)]) ? n - 1 : n - 2;
}

// Starts at the last free column, so a filled last cell is never reported. With cols 10 and col 9
// filled, the scan begins at 8.
int CvtLastFilledColumn(const TCellRow& cells, int cols) {
    for (int c = CvtLastFreeColumn(cells, cols); c >= 0; --c)
        if (!IsEmptyCell(cells[static_cast<std::size_t>(c)]))
            return c;
    return -1;
}

// Unlike CvtLastFilledColumn, this scans from the true last cell n-1 down.
int CvtLastUsedColumn(const TCellRow& cells, int cols) {
    for (int c = std::min(cols, static_cast<int>(cells.size())) - 1; c >= 0; --c)
        if (!IsEmptyCell(cells[static_cast<std::size_t>(c)]))
            return c;
    return -1;
}

// Moves cells [from, last] right by shift. Nothing happens unless the whole target range fits in
// the row. For example, from 2, last 4, shift 2 copies 4→6, 3→5, 2→4, then resets 2 and 3.
void CvtShiftCells(TCellRow& cells, int from, int last, int shift) {
    if (shift <= 0 || last < from || from < 0 || last + shift >= static_cast<int>(cells.size()))
        return;
    // A mark ending on a moved cell follows it; the end of a staff (a clef's
    // reach, a mark to the row end) stays.
    auto follows = [&](const TCell& cell) {
        return cell.markType != kNoMarkType && !IsClefCell(cell) && cell.iEnd >= from && cell.iEnd <= last;
    };
    // Cells left of the range keep their place, but a mark from them that ends inside the range
    // must now end shift columns later.
    for (int k = 0; k < from; ++k) {
        TCell& cell = cells[static_cast<std::size_t>(k)];
        if (follows(cell))
            cell.iEnd += shift;
    }
    // Copies from the top down so no source cell is overwritten before it is read.
    for (int k = last; k >= from; --k) {
        TCell& to = cells[static_cast<std::size_t>(k + shift)];
        to = cells[static_cast<std::size_t>(k)];
        if (follows(to))
            to.iEnd += shift;
    }
    // Clears only the vacated columns: from to from+shift-1, capped at last when shift exceeds the
    // range length.
    for (int k = from; k < from + shift && k <= last; ++k)
        ResetCell(cells[static_cast<std::size_t>(k)]);
}

// Collects text rows just above firstRow that hold fewer than two non-key texts. The search looks
// at most three rows up for a music row. If one is found, only the lower half of the gap is taken.
// For example, with firstRow 10 and music at 7, the gap is 2 and nearest is 9. With no music row,
// the search starts at firstRow-3, but never below 0.
std::vector<int> CvtSignRowsAbove(int firstRow, int cols) {
    std::vector<int> rows;
    int above = firstRow - 1;
    while (above >= 0 && firstRow - above <= 3 && !IsMusicRow(above))
        --above;
    // above: the music row over the gap, or a row out of reach
    const bool music = above >= 0 && IsMusicRow(above);
    const int nearest = music ? above + 1 + (firstRow - above - 1) / 2 : std::max(firstRow - 3, 0);
    for (int r = nearest; r < firstRow; ++r) {
        const TCellRow* cells = CvtGridRow(0, r);
        if (!cells || IsMusicRow(r))
            continue;
        int texts = 0;
        for (int c = 0; c < std::min(cols, static_cast<int>(cells->size())); ++c) {
            const TCell& cell = (*cells)[static_cast<size_t>(c)];
            texts += cell.cellType == ctText && !IsJianpuKeyTextCell(cell) ? 1 : 0;
        }
        if (texts < 2)
            rows.push_back(r);
    }
    return rows;
}

// Moves each sign in [from, last] of the given rows by shift, only where the staff cell at the
// target is filled and the sign row's target is empty. Jianpu cells, marks, key texts and time
// signatures never move. Cells beyond the shorter of the two rows are left alone.
void CvtMoveSignsWithStaff(const std::vector<int>& rows, const TCellRow& staffAfter, int from, int last, int shift) {
    if (shift == 0)
        return;
    for (const int r : rows) {
        TCellRow* cells = CvtGridRow(0, r);
        if (!cells)
            continue;
        const int n = std::min(static_cast<int>(cells->size()), static_cast<int>(staffAfter.size()));
        auto moveOne = [&](int c) {
            const int to = c + shift;
            if (c < 0 || c >= n || to < 0 || to >= n)
                return;
            TCell& sign = (*cells)[static_cast<size_t>(c)];
            if (IsEmptyCell(sign) || sign.cellType == ctJianpu || sign.markType != kNoMarkType || IsJianpuKeyTextCell(sign) ||
                IsTimeSignatureCell(sign) || IsEmptyCell(staffAfter[static_cast<size_t>(to)]))
                return;
            TCell& target = (*cells)[static_cast<size_t>(to)];
            if (!IsEmptyCell(target))
                return;
            target = sign;
            ResetCell(sign);
        };
        // Walks against the direction of the move, so a sign just moved cannot block the one
        // behind it.
        if (shift > 0)
            for (int c = last; c >= from; --c)
                moveOne(c);
        else
            for (int c = from; c <= last; ++c)
                moveOne(c);
    }
}

// Mirror of CvtShiftCells. For example, from 5, last 8, shift 2 copies 5→3 … 8→6 and resets 7 and
// 8. Marks in cells 0..2 that end in 5..8 end two columns earlier.
void CvtShiftCellsLeft(TCellRow& cells, int from, int last, int shift) {
    if (shift <= 0 || last < from || from - shift < 0 || last >= static_cast<int>(cells.size()))
        return;
    auto follows = [&](const TCell& cell) {
        return cell.markType != kNoMarkType && !IsClefCell(cell) && cell.iEnd >= from && cell.iEnd <= last;
    };
    for (int k = 0; k < from - shift; ++k) {
        TCell& cell = cells[static_cast<std::size_t>(k)];
        if (follows(cell))
            cell.iEnd -= shift;
    }
    // Copies ascending for a left move, so each source is read before it is overwritten.
    for (int k = from; k <= last; ++k) {
        TCell& to = cells[static_cast<std::size_t>(k - shift)];
        to = cells[static_cast<std::size_t>(k)];
        if (follows(to))
            to.iEnd -= shift;
    }
    // Resets only the tail that no copied cell landed on, and never a column below from.
    for (int k = std::max(from, last - shift + 1); k <= last; ++k)
        ResetCell(cells[static_cast<std::size_t>(k)]);
}

namespace {


// Of option, only the kOptMarkBelow bit comes from the source; the target's other option bits
// stay.
void MoveMarkFields(TCell& to, const TCell& from) {
    to.markType = from.markType;
    to.iEnd = from.iEnd;
    to.jEnd = from.jEnd;
    to.markHAdj = from.markHAdj;
    to.markWAdj = from.markWAdj;
    to.MarkY = from.MarkY;
    to.EndYAdj = from.EndYAdj;
    to.option = (to.option & ~kOptMarkBelow) | (from.option & kOptMarkBelow);
}

} // namespace

// Lifts marks from row where the mark runs right of its own cell (iEnd > c), the cell is not a
// jianpu sound, and the cell below in row+1 is a jianpu sound with a mark of its own. Each one is
// returned with its column and a full copy of the cell, and its mark fields are then cleared in
// the grid.
std::vector<TSecondMark> CvtTakeSecondMarks(int row, int cols) {
    std::vector<TSecondMark> marks;
    TCellRow* cells = row >= 0 ? CvtGridRow(0, row) : nullptr;
    const TCellRow* staff = CvtGridRow(0, row + 1);
    if (!cells || !staff)
        return marks;
    const int n = std::min({cols, static_cast<int>(cells->size()), static_cast<int>(staff->size())});
    for (int c = 0; c < n; ++c) {
        TCell& cell = (*cells)[static_cast<size_t>(c)];
        const TCell& sound = (*staff)[static_cast<size_t>(c)];
        if (cell.markType == kNoMarkType || cell.iEnd <= c || IsJianpuSound(cell) || !IsJianpuSound(sound) ||
            sound.markType == kNoMarkType)
            continue;
        marks.push_back({c, cell});
        // A blank cell with ends at -1 serves as the source that wipes the mark fields.
        TCell none;
        none.iEnd = -1;
        none.jEnd = -1;
        MoveMarkFields(cell, none);
        cell.markType = kNoMarkType;
    }
    return marks;
}

// Puts marks back at col+by and moves their end by the same amount. If that column is out of range
// or already marked, the mark goes back to its old column with its end unchanged. If that column
// is also marked, the mark is dropped.
void CvtPutSecondMarks(int row, const std::vector<TSecondMark>& marks, int by) {
    TCellRow* cells = CvtGridRow(0, row);
    if (!cells)
        return;
    const int n = static_cast<int>(cells->size());
    for (const TSecondMark& m : marks) {
        TCell mark = m.mark;
        int to = m.col + by;
        if (to < 0 || to >= n || (*cells)[static_cast<size_t>(to)].markType != kNoMarkType) {
            to = m.col;
        } else {
            mark.iEnd += by;
        }
        if (to >= n || (*cells)[static_cast<size_t>(to)].markType != kNoMarkType)
            continue;
        TCell& cell = (*cells)[static_cast<size_t>(to)];
        // On a text the flip bit frames it: a curve kept there is not flipped.
        if (cell.cellType == ctText)
            mark.option &= ~kOptMarkBelow;
        MoveMarkFields(cell, mark);
    }
}


// Six bits of the first column, four of the shift, three of the lyric rows,
// seven of the time signature's column + 1, two of its rows, seven of the row
// end + 1, and the tag 0b10 in the top bits, so that no other use of the
// field reads as a room kept.
namespace {
// Sets bit 30, so bits 31..29 read 010 and the packed value stays positive. Fields fill bits
// 0..28: from 0–5, shift 6–9, lyricRows 10–12, timeCol+1 13–19, timeRow 20–21, rowEnd+1 22–28.
constexpr int32_t kRoomTag = 2 << 29;
} // namespace

// Gives 0, which Unpack rejects, when nothing is kept or any field is out of range. For example,
// from 3, shift 2, lyricRows 1, timeCol -1, timeRow 0, rowEnd -1 packs to 0x40000483.
int32_t THeaderRoom::Pack() const {
    if (!Any() || from < 0 || from > 63 || shift < 0 || shift > 15 || lyricRows < 0 || lyricRows > 7 ||
        timeCol < -1 || timeCol > 126 || timeRow < 0 || timeRow > 3 || rowEnd < -1 || rowEnd > 126)
        return 0;
    return kRoomTag | from | shift << 6 | lyricRows << 10 | (timeCol + 1) << 13 | timeRow << 20 | (rowEnd + 1) << 22;
}

// Any value whose top three bits are not 010 gives a default room. Fields whose +1 was stored come
// back with it subtracted, so a stored 0 becomes -1.
THeaderRoom THeaderRoom::Unpack(int32_t v) {
    THeaderRoom room;
    if ((v >> 29) != 2)
        return room;
    room.from = v & 63;
    room.shift = v >> 6 & 15;
    room.lyricRows = v >> 10 & 7;
    room.timeCol = (v >> 13 & 127) - 1;
    room.timeRow = v >> 20 & 3;
    room.rowEnd = (v >> 22 & 127) - 1;
    return room;
}

// NaN fails y == y and gives 0; otherwise the value is clamped and then rounded.
int CvtRoundPos(double y) {
    if (!(y == y))
        return 0;
    return RoundToInt(std::clamp(y, -kPosLimit, kPosLimit));
}

// Truncates toward zero, so -2.7 gives -2 here but -3 from CvtRoundPos. The West completion pass
// reads positions this way, while simplification rounds.
int CvtTruncPos(double y) {
    if (!(y == y))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(y, -kPosLimit, kPosLimit)));
}

// Maps a staff position to a letter index 0..6 under the current clef. Each step up in p moves the
// index down by one. For example, with ClefCBase 0 and ClefShift 0, p 0 gives 72 % 7 = 2 and p 1
// gives 1. The double modulo keeps a negative v in range: -3 gives 4.
int TCvtRoot::LetterOfPosition(long long p) const {
    const long long v = 70 - p + ClefCBase + 2LL * ClefShift + 2;
    return static_cast<int>(((v % 7) + 7) % 7);
}

// Loads the key table, shift and C base from a clef. It must come before LetterOfPosition is used
// for notes under that clef.
void TCvtRoot::TakeClef(const TCell& clef) {
    SetKeyAccidTable(clef);
    ClefShift = CvtRoundPos(clef.yAdj);
    ClefCBase = GetClefCPos(clef.Note);
}

// ---------------------------------------------------------------- simplification

void TCvtRoot::SimplifyRowAccidentals(int row) {
    // The measure starts empty and ClefShift starts at 0, but ClefCBase keeps whatever the last
    // clef set.
    ClearMeasure();
    ClefShift = 0;
    TCellRow* grid0 = CvtGridRow(0, row);
    if (!grid0)
        return;
    const bool twin = HasTwin();
    TCellRow* grid1 = twin ? CvtGridRow(1, row) : nullptr;
    // Decisions read from these copies while changes go into the grid. When there is no twin, b is
    // only a placeholder, because grid1 is null.
    const TCellRow a = *grid0;
    const TCellRow b = grid1 ? *grid1 : a;
    for (int c = 0; c < static_cast<int>(a.size()); ++c) {
        const TCell& cell = a[static_cast<std::size_t>(c)];
        if (IsClefCell(cell)) {
            TakeClef(cell);
        } else if (!IsBarLineCell(cell)) {
            if (IsWestNoteCell(cell, 1))
                SimplifyCellAccidentals((*grid0)[static_cast<std::size_t>(c)], c, row);
            // Layer 1 here is the same row index, unlike CompleteJianpuAccidentals. At each
            // column, layer 0's note registers its accidental first, and layer 1 then sees it in
            // the shared measure list.
            if (grid1 && c < static_cast<int>(b.size()) && c < static_cast<int>(grid1->size()) &&
                IsWestNoteCell(b[static_cast<std::size_t>(c)], 1))
                SimplifyCellAccidentals((*grid1)[static_cast<std::size_t>(c)], c, row);
        } else {
            ClearMeasure();
        }
    }
}

// A plain or chord cell is handled through its main note and then each chord item, in that order.
// A cell with small notes is handled note by note with its index. Only items that carry an
// accidental take part. Each result is written back into that item's accidental nibble only.
void TCvtRoot::SimplifyCellAccidentals(TCell& cell, int col, int row) {
    if (cell.CompressNotes().empty()) {
        SimplifyNoteAccidental(cell, col, row, -1);
        // The chord's notes in the order they sound and are read (the main
        // note, then each item up the chord): of two notes on one line, a flat
        // and a natural, the later one holds for the rest of the measure.
        const TCell whole = cell;
        int pos = CvtTruncPos(whole.yAdj);
        for (int item = 0; item < GetChordNoteCount(whole); ++item) {
            TCell view;
            MakeWestChordNoteCell(whole, item, view, pos);
            if (Accid(view.Attr) == 0)
                continue;
            SimplifyNoteAccidental(view, col, row, -1);
            PutAccid(cell.westChordArray()[static_cast<std::size_t>(item)].attr,
                     static_cast<int>(Accid(view.Attr)));
        }
        return;
    }
    for (int i = 0; i < GetCompressNoteCount(cell); ++i) {
        TCell view;
        MakeCompressNoteCell(cell, i, view);
        if (Accid(view.Attr) == 0)
            continue;
        SimplifyNoteAccidental(view, col, row, i);
        PutAccid(cell.CompressNotes()[static_cast<std::size_t>(i)].attr, static_cast<int>(Accid(view.Attr)));
    }
}

// Decides one note against the current measure. An identical position and accidental already seen
// drops it. The same position with another accidental updates the stored entry and keeps the sign.
// An accidental the key gives, with no conflicting one earlier in the measure, is dropped without
// being recorded. An accidental of value 3 on a letter the key leaves unaltered is dropped.
// Anything else is recorded.
void TCvtRoot::SimplifyNoteAccidental(TCell& note, int col, int row, int index) {
    const int p = CvtRoundPos(note.yAdj);
    const int a = static_cast<int>(Accid(note.Attr));
    int posIndex = -1;
    const int exact = FindAlteration({p, a}, posIndex);
    if (exact >= 0 && a != 0) {
        // The measure already holds this accidental at this position: it is implied.
        ClearAttrNibble(note.Attr, 1);
        return;
    }
    if (posIndex >= 0) {
        Alterations[static_cast<std::size_t>(posIndex)].Alteration = a;
        return;
    }
    int letter = -1;
    if (KeyGivesAlteration({p, a}, letter) && HasNoOtherAccidentalBefore(note, col, row, index)) {
        ClearAttrNibble(note.Attr, 1);
        return;
    }
    if (a == 3 && KeyAccidentals[LetterOfPosition(p)] == 0) {
        ClearAttrNibble(note.Attr, 1);
        return;
    }
    Alterations.push_back({p, a});
}

// Scans from col-1 back to the previous layer-0 bar line, in both layers, for a note on the same
// yAdj with a different non-zero accidental. Reaching a bar line or column 0 gives true. A missing
// row also gives true.
bool TCvtRoot::HasNoOtherAccidentalBefore(TCell note, int col, int row, int index) const {
    const TCellRow* r0 = CvtGridRow(0, row);
    if (!r0)
        return true;
    std::vector<const TCellRow*> rows{r0};
    if (HasTwin())
        if (const TCellRow* r1 = CvtGridRow(1, row))
            rows.push_back(r1);

    // For a small note after the first, earlier small notes of the same cell count too. Its cell
    // is found by comparing small-note lists, and only grace-before or vertical cells are
    // searched.
    if (index > 0) {
        // The note's own cell: the one of the searched rows that holds its small notes.
        const TCell* own = nullptr;
        for (const TCellRow* r : rows) {
            const TCell* c = RowCell(*r, col);
            if (c && c->CompressNotes() == note.CompressNotes()) {
                own = c;
                break;
            }
        }
        if (own && (AttrHasNibble(own->Attr, kStyleGraceBefore) || AttrHasNibble(own->Attr, kStyleVertical)) &&
            own->CompressNotes().size() > 1) {
            const int top = std::min(index, static_cast<int>(own->CompressNotes().size()) - 1);
            for (int i = top; i >= 0; --i) {
                TCell view;
                MakeCompressNoteCell(*own, i, view);
                if (Conflicts(view, note))
                    return false;
            }
        }
    }
    for (int c = std::min(col - 1, static_cast<int>(r0->size()) - 1); c >= 0; --c) {
        if (IsBarLineCell((*r0)[static_cast<std::size_t>(c)]))
            return true;
        for (const TCellRow* r : rows) {
            const TCell* cell = RowCell(*r, c);
            // Only notes carry accidentals: a clef's key code in Attr is none.
            if (!cell || IsClefCell(*cell) || !IsWestNoteCell(*cell, 1))
                continue;
            if (IsVerticalCell(*cell)) {
                int pos = CvtTruncPos(cell->yAdj);
                for (int k = 0; k < GetChordNoteCount(*cell); ++k) {
                    TCell view;
                    MakeWestChordNoteCell(*cell, k, view, pos);
                    if (Conflicts(view, note))
                        return false;
                }
            } else if (IsShrinkCell(*cell) || AttrHasNibble(cell->Attr, kStyleGraceBefore)) {
                for (int i = 0; i < GetCompressNoteCount(*cell); ++i) {
                    TCell view;
                    MakeCompressNoteCell(*cell, i, view);
                    if (Conflicts(view, note))
                        return false;
                }
            } else if (Conflicts(*cell, note)) {
                return false;
            }
        }
    }
    return true;
}

// Returns the index of an entry with both position and accidental equal, or -1. posIndex ends at
// the last entry scanned with the same position, which is the exact entry itself on a match.
int TCvtRoot::FindAlteration(const TMeasueAlterater& key, int& posIndex) const {
    posIndex = -1;
    for (std::size_t i = 0; i < Alterations.size(); ++i) {
        if (Alterations[i].Position != key.Position)
            continue;
        posIndex = static_cast<int>(i);
        if (Alterations[i].Alteration == key.Alteration)
            return static_cast<int>(i);
    }
    return -1;
}

// True when the key's value for the note's letter equals the note's accidental, including both
// being 0. letter is -1 when the key leaves that letter unaltered.
bool TCvtRoot::KeyGivesAlteration(const TMeasueAlterater& key, int& letter) const {
    const int x = LetterOfPosition(key.Position);
    letter = KeyAccidentals[x] != 0 ? x : -1;
    return KeyAccidentals[x] == key.Alteration;
}

// ---------------------------------------------------------------- implied accidentals

void TCvtRoot::CompleteJianpuAccidentals(int row) {
    // Here the twin layer is row-1, unlike the West pass. Each pass handles one measure and
    // resumes after its bar line. CompleteJianpuMeasure never returns less than its start, so c
    // grows each time.
    const TCellRow* r0 = CvtGridRow(0, row);
    if (!r0)
        return;
    const TCellRow* r1 = (HasTwin() && row >= 1) ? CvtGridRow(1, row - 1) : nullptr;
    const TRowPair rows{*r0, r1 ? *r1 : *r0};
    const int layers = r1 ? 2 : 1;
    int c = 0;
    while (c < Cols())
        c = CompleteJianpuMeasure(rows, c, row, layers) + 1;
}

// Reads notes from rows and writes into the grid of layer L at row-L, through the bar line of
// layer 0 or the row's end. The returned column is that bar line, or the end. For a vertical cell,
// k is -1, so the small notes of the same cell are not searched.
int TCvtRoot::CompleteJianpuMeasure(const TRowPair& rows, int start, int row, int layers) {
    int c = start;
    for (; c < Cols() && c < static_cast<int>(rows[0].size()) &&
           !IsBarLineCell(rows[0][static_cast<std::size_t>(c)]);
         ++c) {
        for (int L = 0; L < layers; ++L) {
            const TCell* cell = RowCell(rows[static_cast<std::size_t>(L)], c);
            TCellRow* grid = CvtGridRow(L, row - L);
            if (!cell || !grid || c >= static_cast<int>(grid->size()) || !IsJianpuNoteCell(*cell))
                continue;
            TCell& target = (*grid)[static_cast<std::size_t>(c)];
            if (cell->CompressNotes().empty()) {
                if (Accid(cell->Attr) == 0)
                    PutAccid(target.Attr, ImpliedJianpuAccidental(rows, *cell, c, -1, layers));
                continue;
            }
            const bool vertical = IsVerticalCell(*cell);
            // Stops at the smaller small-note count, so a target holding fewer notes than the
            // source is never indexed past its end.
            for (int k = 0; k < GetCompressNoteCount(*cell) && k < GetCompressNoteCount(target); ++k) {
                TCell view;
                MakeCompressNoteCell(*cell, k, view);
                if (Accid(view.Attr) != 0)
                    continue;
                const int accid = ImpliedJianpuAccidental(rows, view, c, vertical ? -1 : k, layers);
                PutAccid(target.CompressNotes()[static_cast<std::size_t>(k)].attr, accid);
            }
        }
    }
    return c;
}

// A match is the same Note and dot with a non-zero accidental. Earlier small notes of the same
// cell are searched first, then earlier columns of both layers back to the bar line. Within a
// cell, the last matching note wins. With no match, or at the bar, the result is 3. Clefs do not
// stop this scan.
int TCvtRoot::ImpliedJianpuAccidental(const TRowPair& rows, const TCell& note, int col, int k,
                                      int layers) const {
    auto same = [&note](const TCell& other) {
        return other.Note == note.Note && other.dot == note.dot && Accid(other.Attr) != 0;
    };
    if (!note.CompressNotes().empty() && !IsVerticalCell(note) && k >= 1) {
        for (int i = std::min(k, GetCompressNoteCount(note)) - 1; i >= 0; --i) {
            TCell view;
            MakeCompressNoteCell(note, i, view);
            if (same(view))
                return static_cast<int>(Accid(view.Attr));
        }
    }
    for (int c = std::min(col - 1, static_cast<int>(rows[0].size()) - 1); c >= 0; --c) {
        if (IsBarLineCell(rows[0][static_cast<std::size_t>(c)]))
            return 3;
        for (int L = 0; L < layers; ++L) {
            const TCell* cell = RowCell(rows[static_cast<std::size_t>(L)], c);
            if (!cell)
                continue;
            if (cell->CompressNotes().empty()) {
                if (same(*cell))
                    return static_cast<int>(Accid(cell->Attr));
                continue;
            }
            // The last of the cell's notes read on that degree holds (a chord
            // of a flat and a natural 5 leaves the natural).
            for (int i = GetCompressNoteCount(*cell) - 1; i >= 0; --i) {
                TCell view;
                MakeCompressNoteCell(*cell, i, view);
                if (same(view))
                    return static_cast<int>(Accid(view.Attr));
            }
        }
    }
    return 3;
}

// Layer 1 uses the same row index here. start is clamped to 0. A row without a clef keeps the clef
// state left from before.
void TCvtRoot::CompleteWestAccidentals(int row, int start) {
    const TCellRow* r0 = CvtGridRow(0, row);
    if (!r0)
        return;
    const TCellRow* r1 = HasTwin() ? CvtGridRow(1, row) : nullptr;
    const TRowPair rows{*r0, r1 ? *r1 : *r0};
    const int layers = r1 ? 2 : 1;
    // The row is read under its own clef and key from its first column on, not
    // under the staff a previous row left behind.
    for (const TCell& cell : *r0)
        if (IsClefCell(cell)) {
            TakeClef(cell);
            break;
        }
    int c = std::max(start, 0);
    while (c < Cols())
        c = CompleteWestMeasure(rows, c, row, layers) + 1;
}

// Like CompleteJianpuMeasure, it returns the bar-line column, or the end. A clef met inside the
// measure changes the key and letters for the columns after it.
int TCvtRoot::CompleteWestMeasure(const TRowPair& rows, int start, int row, int layers) {
    int c = start;
    for (; c < Cols() && c < static_cast<int>(rows[0].size()); ++c) {
        // A clef is read before the bar-line test: the brace of a grand staff
        // on the clef cell makes it a bar line too, and the clef must not be
        // passed over for it.
        if (IsClefCell(rows[0][static_cast<std::size_t>(c)])) {
            TakeClef(rows[0][static_cast<std::size_t>(c)]);
            continue;
        }
        if (IsBarLineCell(rows[0][static_cast<std::size_t>(c)]))
            break;
        for (int L = 0; L < layers; ++L) {
            const TCell* cell = RowCell(rows[static_cast<std::size_t>(L)], c);
            TCellRow* grid = CvtGridRow(L, row);
            if (!cell || !grid || c >= static_cast<int>(grid->size()) || !IsWestNoteCell(*cell, 1))
                continue;
            TCell& target = (*grid)[static_cast<std::size_t>(c)];
            if (cell->CompressNotes().empty()) {
                if (Accid(cell->Attr) == 0)
                    PutAccid(target.Attr, ImpliedWestAccidental(rows, *cell, c, -1, layers));
                // Every chord note is completed, whatever the main note carries.
                if (cell->cellType == ctWestern) {
                    int pos = CvtTruncPos(cell->yAdj);
                    for (int k = 0; k < GetChordNoteCount(*cell) && k < GetChordNoteCount(target); ++k) {
                        TCell view;
                        MakeWestChordNoteCell(*cell, k, view, pos);
                        if (Accid(view.Attr) == 0)
                            PutAccid(target.westChordArray()[static_cast<std::size_t>(k)].attr,
                                     ImpliedWestAccidental(rows, view, c, k, layers));
                    }
                }
                continue;
            }
            for (int k = 0; k < GetCompressNoteCount(*cell) && k < GetCompressNoteCount(target); ++k) {
                TCell view;
                MakeCompressNoteCell(*cell, k, view);
                if (Accid(view.Attr) == 0)
                    PutAccid(target.CompressNotes()[static_cast<std::size_t>(k)].attr,
                             ImpliedWestAccidental(rows, view, c, k, layers));
            }
        }
    }
    return c;
}

// A match is the same yAdj, compared exactly, with a non-zero accidental. The scan back stops at a
// bar line or a clef. When nothing matches, a Western note takes the key's accidental for its
// letter if the key alters it, and otherwise gets 3.
int TCvtRoot::ImpliedWestAccidental(const TRowPair& rows, const TCell& note, int col, int k,
                                    int layers) const {
    auto same = [&note](const TCell& other) { return other.yAdj == note.yAdj && Accid(other.Attr) != 0; };
    if (!note.CompressNotes().empty() && !IsVerticalCell(note) && k >= 1) {
        for (int i = std::min(k, GetCompressNoteCount(note)) - 1; i >= 0; --i) {
            TCell view;
            MakeCompressNoteCell(note, i, view);
            if (same(view))
                return static_cast<int>(Accid(view.Attr));
        }
    }
    for (int c = std::min(col - 1, static_cast<int>(rows[0].size()) - 1); c >= 0; --c) {
        const TCell& head = rows[0][static_cast<std::size_t>(c)];
        if (IsBarLineCell(head) || IsClefCell(head))
            break;
        for (int L = 0; L < layers; ++L) {
            const TCell* cell = RowCell(rows[static_cast<std::size_t>(L)], c);
            // Only Western notes carry a staff position.
            if (!cell || !IsWestNoteCell(*cell, 1))
                continue;
            // Of the notes of one cell the last one read on the line holds
            // (the chord's items after its main note, small notes in turn).
            if (cell->CompressNotes().empty()) {
                if (note.cellType == ctWestern) {
                    int pos = CvtTruncPos(cell->yAdj);
                    int found = -1;
                    // The loop runs to the end and keeps the last matching chord item. Items are
                    // checked before the main note, so an item on the same line wins over it.
                    for (int i = 0; i < GetChordNoteCount(*cell); ++i) {
                        TCell view;
                        MakeWestChordNoteCell(*cell, i, view, pos);
                        if (same(view))
                            found = static_cast<int>(Accid(view.Attr));
                    }
                    if (found >= 0)
                        return found;
                }
                if (same(*cell))
                    return static_cast<int>(Accid(cell->Attr));
                continue;
            }
            for (int i = GetCompressNoteCount(*cell) - 1; i >= 0; --i) {
                TCell view;
                MakeCompressNoteCell(*cell, i, view);
                if (same(view))
                    return static_cast<int>(Accid(view.Attr));
            }
        }
    }
    if (note.cellType == ctWestern) {
        const int x = LetterOfPosition(CvtTruncPos(note.yAdj));
        if (KeyAccidentals[x] != 0)
            return KeyAccidentals[x];
    }
    return 3;
}

// ---------------------------------------------------------------- row utilities

int TCvtRoot::MoveRowEndBar(int row) {
    int first = row, last = row;
    if (!GroupRows.empty()) {
        first = GroupRows.front().row;
        last = GroupRows.back().row;
    }
    const int layers = HasTwin() ? 2 : 1;
    const int cols = Cols();
    if (cols < 3)
        return -1;
    int barCol = -1, barLayer = -1;
    for (int c = cols - 2; c >= 1 && barCol < 0; --c) {
        for (int L = 0; L < layers; ++L) {
            const TCellRow* cells = CvtGridRow(L, first);
            const TCell* cell = cells ? RowCell(*cells, c) : nullptr;
            if (!cell)
                continue;
            if (IsJianpuSound(*cell))
                return -1;
            if (IsBarLineCell(*cell)) {
                barCol = c;
                barLayer = L;
                break;
            }
        }
    }
    if (barCol < 0)
        return -1;
    // A final bar line (or any other than the row-end one) stays where the
    // music ends, and with it the lines that join it across the system's
    // rows: moved alone, they stood at the margin beside an empty stretch.
    if (IsBarLineCellNotRowEnd((*CvtGridRow(barLayer, first))[static_cast<std::size_t>(barCol)]))
        return barCol;
    // Across every row of the group, a single bar at barCol moves to the last column. Rows shorter
    // than cols, and cells that are not single bars, are skipped.
    for (int r = first; r <= last; ++r) {
        TCellRow* cells = CvtGridRow(barLayer, r);
        if (!cells || cols - 1 >= static_cast<int>(cells->size()))
            continue;
        TCell& cell = (*cells)[static_cast<std::size_t>(barCol)];
        if (cell.Note != kBarSingle)
            continue;
        (*cells)[static_cast<std::size_t>(cols - 1)] = cell;
        ResetCell(cell, false);
    }
    return barCol;
}

// Looks only at layer 0. A missing row counts as having no earlier note.
bool TCvtRoot::IsFirstNoteInRow(int col, int row) const {
    const TCellRow* cells = CvtGridRow(0, row);
    if (!cells)
        return true;
    for (int c = std::min(col, static_cast<int>(cells->size())) - 1; c >= 0; --c)
        if (IsNoteOrRestCell((*cells)[static_cast<std::size_t>(c)]))
            return false;
    return true;
}

// For each jianpu music row that belongs to a group of two or more rows, this finds the key text
// in the one or two rows above the group. It copies that text above each later row of the group,
// unless a key text already sits within two columns there. The group test reads GroupRows right
// after GetRowGroup fills it. Groups starting at row 0 are skipped.
void TCvtRoot::CopyKeyTextToStaves() {
    if (!frmMainTQ)
        return;
    // The key text under the title (the first one of page 0) belongs to the
    // first staff only.
    bool firstPage = frmMainTQ->CurPage == 0;
    const int rows = frmMainTQ->Rows;
    const int cols = Cols();
    int r = 0;
    while (r < rows) {
        if (IsJianpuMusicRow(r, -1, -1) && GetRowGroup(r, 1) >= 0 && GroupRows.size() >= 2) {
            const std::vector<TGroupData> group = GroupRows;
            const int first = group.front().row;
            const int lastRow = std::max(group.back().row, r);
            if (first == 0) {
                r = lastRow + 1;
                continue;
            }
            std::vector<int> searched{first - 1};
            if (first > 1)
                searched.push_back(first - 2);
            const TCell* key = nullptr;
            int keyCol = -1;
            // Columns are searched left to right. At the same column, the row just above the group
            // is checked before the one two rows up.
            for (int c = 0; c < cols && !key; ++c) {
                for (int sr : searched) {
                    const TCellRow* cells = CvtGridRow(CurLayer, sr);
                    const TCell* cell = cells ? RowCell(*cells, c) : nullptr;
                    if (cell && IsJianpuKeyTextCell(*cell)) {
                        key = cell;
                        keyCol = c;
                        break;
                    }
                }
            }
            if (key) {
                if (!firstPage) {
                    const TCell text = *key;
                    for (std::size_t g = 1; g < group.size(); ++g) {
                        const int t = group[g].row - 1;
                        TCellRow* cells = CvtGridRow(CurLayer, t);
                        if (!cells || keyCol >= static_cast<int>(cells->size()) || HasKeyTextNear(t, keyCol))
                            continue;
                        (*cells)[static_cast<std::size_t>(keyCol)] = text;
                    }
                }
                // Cleared only once a key text is found, so on page 0 the first group that has one
                // keeps it to itself.
                firstPage = false;
            }
            r = lastRow + 1;
            continue;
        }
        ++r;
    }
}

// The window is col-2..col+2, clamped to the row and to Cols(); col 1 gives 0..3. It checks layer
// 0 only.
bool TCvtRoot::HasKeyTextNear(int row, int col) const {
    const TCellRow* cells = CvtGridRow(0, row);
    if (!cells)
        return false;
    const int to = std::min({Cols(), col + 2, static_cast<int>(cells->size()) - 1});
    for (int c = std::max(0, col - 2); c <= to; ++c)
        if (IsJianpuKeyTextCell((*cells)[static_cast<std::size_t>(c)]))
            return true;
    return false;
}

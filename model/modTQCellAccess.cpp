/*
 * Fetches, copies and resets score cells, and edits a cell's packed attribute nibbles and option
 * flag bits. It also moves data between a cell and its two note lists: small compress notes and
 * western chord items. Chord-note positions come from the cell's yAdj minus running sums of each
 * item's interval, truncated to int through TruncPos. A note index of 0 means the whole cell and 1
 * the main note; higher values pick list items, starting at 2 for chord items and at 1 for
 * compress notes. Cells on the sheet are reached through frmMainTQ, so the selection and bounds
 * checks need that form to exist.
 */
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"

#include <algorithm>
#include <cmath>

#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"

// A found cell is copied out; otherwise the caller still gets a blank cell (compress notes
// cleared) alongside false, so the output is never left undefined.
bool GetCell(TCell& cell, int col, int row, int layer, int page) {
    if (const TCell* found = PeekCell(col, row, layer, page)) {
        cell = *found;
        return true;
    }
    ResetCell(cell, false);
    return false;
}

// Built once on first call through a function-local static and returned by reference, so callers
// can copy or compare against a blank without resetting their own.
const TCell& ResetStateCell() {
    static const TCell blank = [] {
        TCell c;
        ResetCell(c, false);
        return c;
    }();
    return blank;
}

// Reads the cell at the selection anchor SelCol0/SelRow0; with no main form it hands back a blank
// cell and false.
bool GetCursorCell(TCell& cell) {
    if (!frmMainTQ) {
        ResetCell(cell, false);
        return false;
    }
    return GetCell(cell, frmMainTQ->SelCol0, frmMainTQ->SelRow0, -1, -1);
}

// Only the compress-note list can be kept; the western chord list is always emptied. The first
// three AdvPlay bytes are the percentages written by the SetCell*Adj setters below, so they start
// at 100.
void ResetCell(TCell& cell, bool keepCompressNotes) {
    cell.Note = kBlankCode;
    cell.FontColor = kBlankCode;
    cell.upNote = kBlankCode;
    cell.cellType = ctJianpu;
    cell.UL = 0;
    cell.Attr = 0;
    cell.playDur = 0;
    cell.dot = 0;
    cell.shrinkRate = 0;
    cell.fontSizeR = 1.0f;
    cell.Text().clear();
    cell.FontName().clear();
    cell.FontStyle = 0;
    cell.FontCharset = 0;
    cell.markType = kNoMarkType;
    cell.iEnd = -1;
    cell.jEnd = -1;
    cell.xAdj = 0.0f;
    cell.yAdj = 0.0f;
    cell.option = 0;
    cell.markHAdj = 0;
    cell.markWAdj = 0;
    cell.MarkY = 0;
    cell.EndYAdj = 0;
    cell.stemAdj = 0.0f;
    cell.auxByte = 0;
    cell.color = -1;
    cell.AdvPlay = {100, 100, 100, 0};
    cell.scratch = 0;
    cell.breakPoint = 0;
    if (!keepCompressNotes)
        cell.CompressNotes().clear();
    cell.westChordArray().clear();
}

// The Cols/Rows bounds check comes before the lookup; the const_cast lets the reset write into the
// stored cell itself rather than a copy.
bool ResetCellAt(int col, int row, bool keepCompressNotes) {
    if (!frmMainTQ || col < 0 || row < 0 || col >= frmMainTQ->Cols || row >= frmMainTQ->Rows)
        return false;
    TCell* cell = const_cast<TCell*>(CellAtAddress(col, row));
    if (!cell)
        return false;
    ResetCell(*cell, keepCompressNotes);
    return true;
}

// ---- Attribute word ----

uint32_t SetAttrNibble(uint32_t& attr, uint32_t value) {
    // The nibble to replace is picked by the value's size: with attr 0x0012 and value 0x30 the
    // mask is 0xF0, giving 0x0032.
    uint32_t mask;
    if (value <= 0xFu)
        mask = 0xFu;
    else if (value <= 0xF0u)
        mask = 0xF0u;
    else if (value <= 0xF00u)
        mask = 0xF00u;
    else
        mask = 0xF000u;
    attr = (attr & ~mask) | value;
    return attr;
}

// Only the two lowest ranges clear anything; a value above 0xF0 leaves attr unchanged.
void ClearAttrNibble(uint32_t& attr, uint32_t value) {
    if (value <= 0xFu)
        attr &= ~kAccidMask;
    else if (value <= 0xF0u)
        attr &= ~kStyleMask;
}

// Whether to clear or set is decided by AttrHasNibble on the current attr.
void ToggleAttrNibble(uint32_t& attr, uint32_t value) {
    if (AttrHasNibble(attr, value))
        ClearAttrNibble(attr, value);
    else
        SetAttrNibble(attr, value);
}

// The kNoAttr sentinel never matches, even when its low bits would equal v.
bool AttrLowNibbleIs(uint32_t attr, int v) {
    return attr != kNoAttr && static_cast<int>(attr & kAccidMask) == v;
}

// Kinds 1 to 9 count as altering except kind 3.
bool IsAlteringAccid(uint32_t attr) {
    if (attr == kNoAttr)
        return false;
    const uint32_t kind = attr & kAccidMask;
    return kind >= 1 && kind <= 9 && kind != 3;
}

// The sentinel, kind 0, and kinds above 9 all count as no accidental.
bool HasNoAccidKind(uint32_t attr) {
    return attr == kNoAttr || (attr & kAccidMask) == 0 || (attr & kAccidMask) > 9;
}

// Unlisted symbol codes give kind 0, which HasNoAccidKind treats as no accidental.
int SymbolToAccidKind(int symbolCode) {
    switch (symbolCode) {
    case 14: return 1;
    case 15: return 2;
    case 41: return 3;
    case 148: return 4;
    case 120: return 5;
    case 121: return 6;
    case 147: return 7;
    case 119: return 8;
    case 149: return 9;
    default: return 0;
    }
}

// Each target is toggled on its own, so with index 0 and mixed states some notes get set while
// others get cleared. An out-of-range index changes nothing and does not fall back to the cell.
void SetNoteAttr(TCell& cell, int noteIndex, uint32_t value) {
    if (!cell.westChordArray().empty()) {
        if (noteIndex == 0) {
            ToggleAttrNibble(cell.Attr, value);
            for (TWestChord& item : cell.westChordArray())
                ToggleAttrNibble(item.attr, value);
        } else if (noteIndex == 1) {
            ToggleAttrNibble(cell.Attr, value);
        } else if (noteIndex >= 2 && noteIndex - 2 < GetChordNoteCount(cell)) {
            ToggleAttrNibble(cell.westChordArray()[static_cast<std::size_t>(noteIndex - 2)].attr, value);
        }
        return;
    }
    if (!cell.CompressNotes().empty()) {
        if (noteIndex == 0) {
            for (TCompressNote& item : cell.CompressNotes())
                if (item.code != kBlankCode)
                    ToggleAttrNibble(item.attr, value);
        } else if (noteIndex >= 1 && noteIndex - 1 < GetCompressNoteCount(cell)) {
            TCompressNote& item = cell.CompressNotes()[static_cast<std::size_t>(noteIndex - 1)];
            if (item.code != kBlankCode)
                ToggleAttrNibble(item.attr, value);
        }
        return;
    }
    ToggleAttrNibble(cell.Attr, value);
}

// ---- Flag words ----

uint32_t SetFlagBits(uint32_t value, uint32_t mask, int on) {
    // Only on == 1 sets the bits; any other value clears them.
    return on == 1 ? (value | mask) : (value & ~mask);
}

// The clear runs after the XOR, so a bit in both bits and clearMask always ends up cleared.
uint32_t ToggleFlagBits(uint32_t value, uint32_t bits, uint32_t clearMask) {
    value ^= bits;
    if (clearMask != 0)
        value &= ~clearMask;
    return value;
}

// Cycles none, dotted, double dotted, none. If both flags are set, only the double flag is cleared
// and the plain dot stays.
uint32_t CycleDotFlags(uint32_t option) {
    if (option & kOptDoubleDotted)
        return option & ~kOptDoubleDotted;
    if (option & kOptDotted)
        return (option & ~kOptDotted) | kOptDoubleDotted;
    return option | kOptDotted;
}

// Bits 10 and 11 hold the mark; adding 3 mod 4 steps it down, so mark 1 becomes (1+3)&3 = 0.
uint32_t CycleTwoBitMark(uint32_t option) {
    const uint32_t mark = (option >> 10) & 0x3u;
    const uint32_t next = (mark + 3u) & 0x3u; // 0 -> 3 -> 2 -> 1 -> 0
    return (option & ~kOptStrokes) | (next << 10);
}

// Two bits give four positions. Direction -1 steps 0, A, B, A|B, 0; direction 1 walks the same
// ring in reverse. Any other direction returns option unchanged.
uint32_t StepSignPosition(uint32_t option, int direction) {
    constexpr uint32_t A = 0x800000u;
    constexpr uint32_t B = 0x1000000u;
    const uint32_t pos = option & (A | B);
    uint32_t next;
    if (direction == -1) {
        if (pos == 0)
            next = A;
        else if (pos == A)
            next = B;
        else if (pos == B)
            next = A | B;
        else
            next = 0;
    } else if (direction == 1) {
        if (pos == 0)
            next = A | B;
        else if (pos == (A | B))
            next = B;
        else if (pos == B)
            next = A;
        else
            next = 0;
    } else {
        return option;
    }
    return (option & ~(A | B)) | next;
}

// Always steps backwards. For western cells ClampChordIndex turns noteIndex 2 into chord item 0;
// compress items are stepped without checking for an accidental. When no item qualifies, the main
// cell is stepped only if its own attr has an accidental. A western cell with neither list is left
// alone.
void MoveSignToOtherSide(TCell& cell, int noteIndex) {
    if (noteIndex == 0)
        return;
    const int k = noteIndex - 1;
    auto stepCellIfAccid = [&cell]() {
        if (IsLowNibbleSet(cell.Attr))
            cell.option = StepSignPosition(cell.option, -1);
    };
    if (IsWestNoteCell(cell, 1)) {
        if (!cell.westChordArray().empty()) {
            const int j = ClampChordIndex(cell, k);
            if (j >= 0 && j < GetChordNoteCount(cell) &&
                IsLowNibbleSet(cell.westChordArray()[static_cast<std::size_t>(j)].attr)) {
                TWestChord& item = cell.westChordArray()[static_cast<std::size_t>(j)];
                item.option = StepSignPosition(item.option, -1);
            } else {
                stepCellIfAccid();
            }
        } else if (!cell.CompressNotes().empty()) {
            if (k >= 0 && k < GetCompressNoteCount(cell)) {
                TCompressNote& item = cell.CompressNotes()[static_cast<std::size_t>(k)];
                item.option = StepSignPosition(item.option, -1);
            } else {
                stepCellIfAccid();
            }
        }
        return;
    }
    if (IsJianpuSound(cell)) {
        if (k >= 0 && k < GetCompressNoteCount(cell) &&
            IsLowNibbleSet(cell.CompressNotes()[static_cast<std::size_t>(k)].attr)) {
            TCompressNote& item = cell.CompressNotes()[static_cast<std::size_t>(k)];
            item.option = StepSignPosition(item.option, -1);
        } else {
            stepCellIfAccid();
        }
    }
}

// Sounded notes give 0 and trill text gives 1. Otherwise the first field holding an ornament code
// decides, checked in order Note (2), upNote (3), FontColor (4); none gives -1.
int GetOrnamentClass(const TCell& cell) {
    if (IsJianpuSound(cell) || IsWestNoteCell(cell, 1))
        return 0;
    if (IsTrillTextCell(cell))
        return 1;
    if (IsOrnamentCode(cell.Note))
        return 2;
    if (IsOrnamentCode(cell.upNote))
        return 3;
    if (IsOrnamentCode(cell.FontColor))
        return 4;
    return -1;
}

// ---- Play-adjustment bytes ----

// A percentage outside one byte is held at its nearest end rather than wrapped.
static uint8_t PercentByte(int percent) { return static_cast<uint8_t>(std::clamp(percent, 0, 255)); }

// Each setter writes one of the first three AdvPlay bytes; the fourth is never touched here.
void SetCellCredAdj(TCell& cell, int percent) { cell.AdvPlay[0] = PercentByte(percent); }
void SetCellVolAdj(TCell& cell, int percent) { cell.AdvPlay[1] = PercentByte(percent); }
void SetCellRitArpAdj(TCell& cell, int percent) { cell.AdvPlay[2] = PercentByte(percent); }

// ---- Small-note list ----

void CompressNoteToCell(const TCompressNote& item, TCell& cell) {
    cell.Note = item.code;
    cell.option = item.option;
    cell.Attr = item.attr;
    cell.dot = item.octave;
    cell.cellType = ctJianpu;
}

// out starts as a full copy, so a bad index yields the plain cell. The item's value goes to yAdj
// for western cells and to UL otherwise, the reverse of CellToCompressNote.
void MakeCompressNoteCell(const TCell& cell, int index, TCell& out) {
    out = cell;
    if (index < 0 || index >= GetCompressNoteCount(cell))
        return;
    const TCompressNote& item = cell.CompressNotes()[static_cast<std::size_t>(index)];
    out.Note = item.code;
    out.Attr = item.attr;
    out.option = item.option;
    out.dot = item.octave;
    if (cell.cellType == ctWestern)
        out.yAdj = static_cast<float>(item.value);
    else
        out.UL = item.value;
}

// yAdj truncated toward zero, kept inside the int range.
static int TruncPos(float y) {
    // NaN is the only value unequal to itself and maps to 0.
    if (!(y == y))
        return 0;
    // 2147483520 is the largest float below 2^31, so the cast below never sees a value outside
    // int.
    if (y >= 2147483520.0f)
        return 2147483520;
    if (y <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(y);
}

void CellToCompressNote(const TCell& cell, TCompressNote& item) {
    item.code = cell.Note;
    item.value = cell.cellType == ctWestern ? TruncPos(cell.yAdj) : cell.UL;
    item.octave = cell.dot;
    item.attr = cell.Attr;
    item.option = cell.option;
}

// n below 2 is returned as is. Otherwise the result is 1 plus the list index of the n-th
// note-bearing item, skipping non-notes and the jianpu dot. Codes [non-note, note, note] with n =
// 2 give 3; too few notes gives 1.
int FindCompressNoteIndex(int n, const TCell& cell) {
    if (n < 2)
        return n;
    const bool west = cell.cellType == ctWestern;
    int count = 0;
    for (int i = 0; i < GetCompressNoteCount(cell); ++i) {
        const int code = cell.CompressNotes()[static_cast<std::size_t>(i)].code;
        const bool isNote = west ? IsWestNoteCode(code) : (IsJianpuNoteChar(code) && code != kJianpuDot);
        if (isNote && ++count == n)
            return 1 + i;
    }
    return 1;
}

// ---- Western chord ----

int SumChordOffsets(const TCell& cell, int index) {
    const int count = GetChordNoteCount(cell);
    if (count == 0 || index < -1)
        return 0;
    if (index == -1 || index >= count)
        index = count - 1;
    int sum = 0;
    for (int i = 0; i <= index; ++i)
        sum += cell.westChordArray()[static_cast<std::size_t>(i)].interval;
    return sum;
}

// A negative index is the base note at yAdj. With yAdj 10 and intervals [2,3], item 0 sits at 8
// and item 1 at 5.
int GetChordNotePos(const TCell& cell, int index) {
    if (index < 0)
        return TruncPos(cell.yAdj);
    return TruncPos(cell.yAdj - static_cast<float>(SumChordOffsets(cell, index)));
}

// k counts back from the last item; std::min keeps a negative k from starting past the end. With
// yAdj 10 and intervals [2,3], k = 0 gives 5, k = 1 gives 8, and k = 2 runs no loop and gives 10.
int GetChordNotePosFromEnd(const TCell& cell, int k) {
    const int count = GetChordNoteCount(cell);
    int pos = TruncPos(cell.yAdj);
    const long long first = std::min<long long>(static_cast<long long>(count) - k - 1, count - 1);
    for (long long i = first; i >= 0; --i)
        pos -= cell.westChordArray()[static_cast<std::size_t>(i)].interval;
    return pos;
}

// Yields count+1 entries with the base last, each earlier entry one interval below the next. yAdj
// 10 and intervals [2,3] give [5,7,10].
void GetChordPositions(const TCell& cell, std::vector<int>& out) {
    const int count = GetChordNoteCount(cell);
    out.assign(static_cast<std::size_t>(count) + 1, 0);
    out[static_cast<std::size_t>(count)] = TruncPos(cell.yAdj);
    for (int i = count - 1; i >= 0; --i)
        out[static_cast<std::size_t>(i)] =
            out[static_cast<std::size_t>(i) + 1] - cell.westChordArray()[static_cast<std::size_t>(i)].interval;
}

// Returns i-1 when it falls in [-1, count), else the last item; an empty chord gives -2. With 3
// items, i = 0 gives -1, i = 2 gives 1 and i = 9 gives 2.
int ClampChordIndex(const TCell& cell, int i) {
    const int count = GetChordNoteCount(cell);
    if (count == 0)
        return -2;
    if (i - 1 >= -1 && i - 1 < count)
        return i - 1;
    return count - 1;
}

// The returned item index can fall outside the list, for example -1 when k equals count. In that
// case out keeps the cell's own Attr and sits at the base position.
int ExtractChordNote(const TCell& cell, int k, TCell& out) {
    const int count = GetChordNoteCount(cell);
    out = cell;
    out.westChordArray().clear();
    out.yAdj = static_cast<float>(GetChordNotePosFromEnd(cell, k));
    const int item = count - k - 1;
    if (item >= 0 && item < count)
        out.Attr = cell.westChordArray()[static_cast<std::size_t>(item)].attr;
    return item;
}

// position is a running value. Each call subtracts this item's interval, so walking index 0, 1, …
// from the base yAdj matches GetChordNotePos. A bad index leaves position and out as passed.
void MakeWestChordNoteCell(const TCell& cell, int index, TCell& out, int& position) {
    out = cell;
    if (index < 0 || index >= GetChordNoteCount(cell))
        return;
    const TWestChord& item = cell.westChordArray()[static_cast<std::size_t>(index)];
    out.Attr = item.attr;
    out.option = item.option;
    position -= item.interval;
    out.yAdj = static_cast<float>(position);
}

// The cell's truncated yAdj is stored as the interval, so that field must already hold the offset,
// not an absolute position.
void CellToWestChordItem(const TCell& cell, TWestChord& item) {
    item.interval = TruncPos(cell.yAdj);
    item.attr = cell.Attr;
    item.option = cell.option;
}

// Western-coded compress notes take priority; their values are averaged with integer division
// toward zero. Otherwise the base and chord positions are averaged: 10, 8 and 5 give 23/3 = 7. The
// long long sums avoid int overflow.
int GetChordCentre(const TCell& cell) {
    long long sum = 0;
    long long count = 0;
    for (const TCompressNote& item : cell.CompressNotes()) {
        if (IsWestNoteCode(item.code)) {
            sum += item.value;
            ++count;
        }
    }
    if (count > 0)
        return static_cast<int>(sum / count);
    sum = TruncPos(cell.yAdj);
    count = 1;
    for (int i = 0; i < GetChordNoteCount(cell); ++i) {
        sum += GetChordNotePos(cell, i);
        ++count;
    }
    return static_cast<int>(sum / count);
}

// Without compress notes, low ends up holding the largest position and high the smallest. The side
// is 1 when the largest exceeds the magnitude of the smallest. Positions 10, 8, 5 give 1;
// positions -6 and 2 give -1; a tie also gives -1.
int ChordStemSide(const TCell& cell) {
    if (!cell.CompressNotes().empty()) {
        const int centre = GetChordCentre(cell);
        return centre > 0 ? 1 : centre < 0 ? -1 : 0;
    }
    int low = TruncPos(cell.yAdj), high = low;
    for (int i = 0; i < GetChordNoteCount(cell); ++i) {
        low = std::max(low, GetChordNotePos(cell, i));
        high = std::min(high, GetChordNotePos(cell, i));
    }
    if (low == 0 && high == 0)
        return 0;
    return low > -high ? 1 : -1;
}

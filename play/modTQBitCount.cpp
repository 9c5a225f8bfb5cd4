// Bar rhythm: onsets of one bar across every staff of the group, in bits.
#include "play/modTQBitCount.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "play/modTQPlayState.h"

namespace {

constexpr int kMaxStep = 10000;

// Byte codes of the extension dash and the dot, as the cells hold them (signed or not).
bool IsByte(int note, int byte) { return note == byte || note == static_cast<int8_t>(byte); }

// The two-bar and whole-bar rests, which last their bar.
bool IsWholeBarRest(const TCell& cell) { return cell.Note == kRestLongest || cell.Note == kRestWhole; }

} // namespace

int TBitCount::BarLengthOf(int num, int den, int current) {
    if (num <= 0 || den <= 0 || den > 64 || (den & (den - 1)) != 0)
        return current;
    return num * 1024 / den;
}

void TBitCount::Clear() {
    StartColumn = -1;
    Aligned = false;
    ColumnsAtOneTime = false;
    for (auto& slot : Bits)
        slot.clear();
    Steps.clear();
}

int TBitCount::NextOnsetDistance(int t) const {
    int d = 1;
    for (int i = std::max(t, 0); i < BarLength; ++i) {
        bool onset = false;
        for (const auto& slot : Bits)
            if (static_cast<size_t>(i) < slot.size() && slot[static_cast<size_t>(i)] > 0) {
                onset = true;
                break;
            }
        if (onset)
            break;
        ++d;
    }
    return d;
}

int TBitCount::CellBits(const TCell& cell, int column, TTupletScratch& tuplet) const {
    if (!IsWestNoteOrRest(cell, 1) || IsGraceNoteCell(cell))
        return 0;
    if (IsWholeBarRest(cell))
        return BarLength;
    const int code = cell.Note;
    if (code == kRestMultiBar)
        return 0;
    int value = code;
    if (IsWestRestCode(code))
        value = code - kRestCodeOffset;
    else if (code == kWestBreve)
        value = kWestWhole;
    if (value < 1 || value > 11)
        return 0;
    int bits = 1 << (11 - value);
    if (cell.option & kOptDoubleDotted)
        bits += bits / 2 + bits / 4;
    else if (cell.option & kOptDotted)
        bits += bits / 2;
    return TupletBits(bits, column, tuplet);
}

int TBitCount::JianpuCellBits(const TCell& cell, int column, int row, int layer, TTupletScratch& tuplet) const {
    if (cell.cellType != ctJianpu || !IsJianpuSound(cell) || IsGraceCell(cell) || IsGraceNoteCell(cell))
        return 0;
    // A dash or dot cell only lengthens the note before it.
    if ((IsByte(cell.Note, kJianpuDash & 0xFF) || IsByte(cell.Note, kJianpuDot & 0xFF)) && cell.CompressNotes().empty())
        return 0;
    if (cell.markType == mkMultiRest)
        return BarLength * std::max<int>(cell.markHAdj, 1);
    int bits = 0;
    if (IsShrinkCell(cell) && !cell.CompressNotes().empty()) {
        // Small notes one after the other; a dot among them lengthens the one before.
        int last = 0;
        for (const TCompressNote& n : cell.CompressNotes()) {
            if (IsByte(n.code, kJianpuDot & 0xFF)) {
                bits += last / 2;
                continue;
            }
            if (n.code == ' ')
                continue;
            last = kBitsPerQuarter >> std::clamp(n.value, 0, 8);
            bits += last;
        }
        return TupletBits(bits, column, tuplet);
    }
    const int ones = cell.playDur % 10;
    if (cell.playDur >= 0 && cell.playDur < 31 && ones == 9)
        return 0;
    if (cell.playDur >= 0 && cell.playDur < 31 && ones >= 1 && ones <= 8) {
        const int base = kBitsPerWhole >> (ones - 1);
        const int tens = cell.playDur / 10;
        bits = tens == 1 ? base + base / 2 : tens == 2 ? base + base / 2 + base / 4 : base;
    } else {
        bits = kBitsPerQuarter >> std::clamp<int>(cell.UL, 0, 8);
    }
    if (cell.option & kOptDotted)
        bits += bits / 2;
    else if (cell.option & kOptDoubleDotted)
        bits += bits / 2 + bits / 4;
    // Dashes and dot cells after the note, as far as the next sound or bar
    // line; in a tuplet those under its mark, which are the group's time (a
    // half among triplet quarters is 1 - under the 3).
    const int last = tuplet.Count > 0 ? tuplet.LastCol : INT_MAX;
    const int base = bits;
    bool firstDot = true;
    for (int col = column + 1; frmMainTQ && col < frmMainTQ->Cols && col <= last; ++col) {
        const TCell* c = CellAtAddress(col, row, -1, layer);
        if (!c)
            break;
        if (c->cellType == ctJianpu && IsByte(c->Note, kJianpuDash & 0xFF)) {
            bits += base;
        } else if (c->cellType == ctJianpu && IsByte(c->Note, kJianpuDot & 0xFF)) {
            bits += firstDot ? base / 2 : base / 4;
            firstDot = false;
        } else if (IsJianpuSound(*c) || IsBarLineAt(col, row, -1)) {
            break;
        }
    }
    return TupletBits(bits, column, tuplet);
}

int TBitCount::TupletBits(int bits, int column, TTupletScratch& tuplet) const {
    if (tuplet.Count <= 0)
        return bits;
    // Notes of different lengths count the group's shortest value, as play
    // times them; equal notes are n in the time of n - 1 (three in two). Each
    // onset is rounded from the group's start, so that the same time in two
    // groups (triplet eighths over triplet 16ths) falls on the same bit.
    const int n = tuplet.Count;
    if (tuplet.Uneven == 0 && n % 3 != 0) {
        // Groups of equal notes that no triplet writes (five or seven in the
        // time of four or six) count as play times them: each note its share,
        // the last the rest.
        const int b = column != tuplet.LastCol ? (n - 1) * bits / n : (n - 1) * bits - tuplet.Given;
        if (column == tuplet.LastCol)
            tuplet.Count = 0;
        tuplet.Given += b;
        return b;
    }
    const double factor = tuplet.Uneven > 0 ? TupletFactor(tuplet.Uneven)
                          : n == 3          ? 2.0 / 3.0
                                            : static_cast<double>(n - 1) / n;
    tuplet.Written += bits;
    int b;
    if (column != tuplet.LastCol) {
        b = static_cast<int>(std::lround(tuplet.Written * factor)) - tuplet.Given;
    } else {
        b = (tuplet.Uneven > 0 ? static_cast<int>(std::lround(tuplet.Written * factor)) : (n - 1) * bits) -
            tuplet.Given;
        tuplet.Count = 0;
    }
    tuplet.Given += b;
    return b;
}

void TBitCount::Count(int startColumn) {
    Steps.clear();
    StartColumn = startColumn;
    Aligned = false;
    ColumnsAtOneTime = false;
    if (GroupRows.empty() || !frmMainTQ || BarLength <= 0)
        return;
    const size_t staves = std::min(GroupRows.size(), static_cast<size_t>(kPlayStaves));
    const size_t slots = 2 * staves;
    const size_t len = static_cast<size_t>(BarLength);
    Bits.assign(slots, std::vector<int>(len, 0));
    Columns.assign(len, -1);
    std::vector<int> time(slots, 0);
    std::vector<TTupletScratch> tuplets(slots);
    std::vector<bool> recorded(slots, false);
    const int layers = frmMainTQ->HasJianpuPage() ? 2 : 1;
    // A Jianpu column whose notes start at different times in different staves
    // (a figure written against another one in the same columns) is timed by
    // the steps of its columns and the syncopation rule, not by the counter.
    std::vector<int> timeOfColumn(static_cast<size_t>(std::max(frmMainTQ->Cols, 0)), -1);
    bool columnsDisagree = false;
    // The same of Western columns, both ways: a column at two times, or a
    // time in two columns (a whole-bar rest has no time of its own).
    std::vector<int> westTimeOfColumn(timeOfColumn.size(), -1);
    std::vector<int> westColumnOfTime(len, -1);
    bool westColumnsDisagree = false;
    for (size_t st = 0; st < staves; ++st) {
        const int row = GroupRows[st].row;
        for (int col = std::max(startColumn, 0); col < frmMainTQ->Cols; ++col) {
            const TCell* bar = CellAtAddress(col, row, -1, 0);
            if (bar && IsBarLineCell(*bar))
                break;
            for (int layer = 0; layer < layers; ++layer) {
                const size_t slot = st * 2 + static_cast<size_t>(layer);
                const TCell* cell = CellAtAddress(col, row, -1, layer);
                if (!cell)
                    continue;
                TTupletScratch& tup = tuplets[slot];
                if (tup.Count > 0 && tup.LastCol < col)
                    tup.Count = 0;
                if (IsTupletMarkCell(*cell)) {
                    int shortest = 0;
                    const int uneven = UnevenTupletCount(col, row, cell->iEnd, layer, shortest);
                    tup = {CountNotesForCurve(col, row, cell->iEnd, layer), cell->iEnd, 0, uneven, 0};
                }
                const bool west = GroupRows[st].isWest;
                const int b = west ? CellBits(*cell, col, tup) : JianpuCellBits(*cell, col, row, layer, tup);
                if (b > 0 && time[slot] < BarLength) {
                    Bits[slot][static_cast<size_t>(time[slot])] = b;
                    // A whole-bar rest stands anywhere in its bar: the column of
                    // the bar's first onset is that of a note or timed rest.
                    int& onsetCol = Columns[static_cast<size_t>(time[slot])];
                    const bool barRest = west ? IsWholeBarRest(*cell) : cell->markType == mkMultiRest;
                    // (rests an import set beside the notes of another staff do not count)
                    if (!west && !barRest && cell->Note != '0' && static_cast<size_t>(col) < timeOfColumn.size()) {
                        int& at = timeOfColumn[static_cast<size_t>(col)];
                        columnsDisagree = columnsDisagree || (at >= 0 && at != time[slot]);
                        at = time[slot];
                    }
                    if (west && !barRest && static_cast<size_t>(col) < westTimeOfColumn.size()) {
                        int& at = westTimeOfColumn[static_cast<size_t>(col)];
                        int& in = westColumnOfTime[static_cast<size_t>(time[slot])];
                        westColumnsDisagree =
                            westColumnsDisagree || (at >= 0 && at != time[slot]) || (in >= 0 && in != col);
                        at = time[slot];
                        in = col;
                    }
                    if (!barRest || onsetCol < 0)
                        onsetCol = col;
                    recorded[slot] = true;
                }
                if (b > 0)
                    time[slot] += b;
            }
        }
    }
    int common = -1;
    bool differ = false, any = false;
    for (size_t slot = 0; slot < slots; ++slot) {
        if (!recorded[slot])
            continue;
        any = true;
        if (common < 0)
            common = time[slot];
        else if (time[slot] != common)
            differ = true;
    }
    if (!any || differ || columnsDisagree) {
        Clear();
        // A bar that does not add up in the signature before it may in the
        // one at its head: that signature counts it again.
        StartColumn = startColumn;
        return;
    }
    if (common == 0)
        return;
    for (int i = 0; i < BarLength; ++i) {
        if (Columns[static_cast<size_t>(i)] < 0)
            continue;
        int step = 0;
        for (size_t slot = 0; slot < slots; ++slot) {
            int& b = Bits[slot][static_cast<size_t>(i)];
            if (b <= 0)
                continue;
            b = std::min(b, NextOnsetDistance(i + 1));
            if (step == 0 || b < step)
                step = b;
        }
        if (step >= 1 && step < kMaxStep)
            Steps.push_back({step, Columns[static_cast<size_t>(i)]});
    }
    ColumnsAtOneTime = !westColumnsDisagree && !Steps.empty();
    Aligned = ColumnsAtOneTime && GroupRows.front().isWest;
}

void TBitCount::ShortenSteps(size_t from) {
    const float unitsPerBit =
        static_cast<float>(owner_.PlayUnitsOfValue(3, 0)) / static_cast<float>(kBitsPerQuarter);
    std::vector<TPlayItem>& list = owner_.PlayList;
    for (size_t i = from; i < list.size(); ++i) {
        TPlayItem& item = list[i];
        if (item.Kind != pkNotes || item.Col < 0)
            continue;
        // Three against two is timed exactly by its own passage.
        if (item.Col >= owner_.Triplet.TimedFrom && item.Col <= owner_.Triplet.TimedTo)
            continue;
        for (const TPlayBitLength& st : Steps) {
            if (st.Column != item.Col)
                continue;
            // A step lasts its bits at the tempo its item was reckoned at: a
            // tempo change inside the bar does not time the bar's earlier steps.
            const float perBit = item.Tempo > 0 ? static_cast<float>(kQuarterUnitsAtTempoOne) /
                                                      (static_cast<float>(kBitsPerQuarter) * item.Tempo)
                                                : unitsPerBit;
            const float units = static_cast<float>(st.Bits) * perBit;
            if (item.Duration > 1 && static_cast<float>(item.Duration - 1) > units)
                item.Duration = static_cast<int>(std::lround(units));
            break;
        }
    }
}

void TBitCount::ApplySteps() {
    const std::vector<TPlayItem>& list = owner_.PlayList;
    size_t from = 0;
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].Kind == pkKeyboard) {
            from = i + 1;
            break;
        }
    ShortenSteps(from);
    Steps.clear();
    owner_.Triplet.TimedFrom = owner_.Triplet.TimedTo = -1;
}

// When each column of a staff system sounds, for both converters.
//
// A system of several staves is played column by column, each column one step
// of time for every staff: a cell a conversion writes on its own (the further
// rests of a half rest) or moves (a rest aligned with the other staves) has to
// stand in the column of its time. The times are read from Western staves: per
// column, the bar it lies in and the ticks from the start of that bar at which
// a note or rest of any staff starts there.
#include <algorithm>

#include "convert/modTQConvertW2J.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "render/modTQMainView.h"

namespace {

constexpr long kQuarter = 5760;     // ticks of a quarter: whole down to 1/128, dots and triplets exact
constexpr long kBarSpan = 10000000; // a time is bar x kBarSpan + ticks into the bar

// Ticks of a Western note or rest code with its dots; 0 when it has no time of
// its own here (whole-bar rests, the long note).
long WestTicks(const TCell& cell) {
    long t = 0;
    if (cell.Note >= 1 && cell.Note <= 9)
        t = 4 * kQuarter >> (cell.Note - 1);
    else if (cell.Note >= 21 && cell.Note <= 27)
        t = 2 * kQuarter >> (cell.Note - 21);
    if (cell.option & 0x40u)
        t += t / 2 + t / 4;
    else if (cell.option & 0x8u)
        t += t / 2;
    return t;
}

} // namespace

std::vector<long> CvtColumnTimes(int firstRow, int lastRow, int layer) {
    const int cols = frmMainTQ ? frmMainTQ->Cols : 0;
    std::vector<long> times(static_cast<std::size_t>(std::max(cols, 0)), -1);
    for (int r = firstRow; r <= lastRow; ++r) {
        const TCellRow* cells = CvtGridRow(layer, r);
        int clef = -1;
        if (!cells || (GetFirstClefInRow(*cells, clef, 0), clef < 0))
            continue;
        long bar = 0, t = 0;
        bool known = true;
        int tripletEnd = -1, tripletLeft = 0;
        for (int c = clef + 1; c < std::min(cols, static_cast<int>(cells->size())); ++c) {
            const TCell& x = (*cells)[static_cast<std::size_t>(c)];
            if (IsBarLineCell(x)) {
                ++bar;
                t = 0;
                known = true;
                tripletLeft = 0;
                continue;
            }
            if (x.cellType != ctWestern || IsClefCell(x) || !IsWestNoteOrRest(x, 1) || IsGraceNoteCell(x))
                continue;
            long ticks = x.CompressNotes.empty() ? WestTicks(x) : 0;
            if (IsTupletMarkCell(x) && x.iEnd > c) {
                // Three in the time of two; other tuplets are not followed.
                tripletLeft = CountNotesInSpan(c, r, x.iEnd, layer) == 3 ? 3 : -1;
                tripletEnd = x.iEnd;
            }
            if (tripletLeft != 0 && c > tripletEnd)
                tripletLeft = 0;
            if (tripletLeft < 0) {
                ticks = 0;
            } else if (tripletLeft > 0) {
                ticks = ticks * 2 / 3;
                --tripletLeft;
            }
            if (known && ticks > 0) {
                long& at = times[static_cast<std::size_t>(c)];
                const long now = bar * kBarSpan + t;
                at = at == -1 || at == now ? now : -2; // staves that disagree: not known
            }
            known = known && ticks > 0;
            t += ticks;
        }
    }
    return times;
}

void TConvertW2J::RecordSystemTimes(int firstRow, int lastRow) {
    const std::vector<long> times = CvtColumnTimes(firstRow, lastRow, 0);
    if (static_cast<int>(OnsetTimes.size()) <= lastRow)
        OnsetTimes.resize(static_cast<std::size_t>(lastRow) + 1);
    for (int r = std::max(firstRow, 0); r <= lastRow; ++r)
        OnsetTimes[static_cast<std::size_t>(r)] = times;
}

long TConvertW2J::TimeOfColumn(int row, int col) const {
    if (CurLayer != 0 || row < 0 || row >= static_cast<int>(OnsetTimes.size()))
        return -1;
    const std::vector<long>& times = OnsetTimes[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(times.size())
               ? std::max(times[static_cast<std::size_t>(col)], -1L)
               : -1;
}

void TConvertW2J::SetTimeOfColumn(int col, long time) {
    for (const TGroupData& g : GroupRows)
        if (g.row >= 0 && g.row < static_cast<int>(OnsetTimes.size()) && col >= 0 &&
            col < static_cast<int>(OnsetTimes[static_cast<std::size_t>(g.row)].size()))
            OnsetTimes[static_cast<std::size_t>(g.row)][static_cast<std::size_t>(col)] = time;
}

int TConvertW2J::ColumnOfTime(const TCellRow& cells, int row, int from, long time) const {
    if (time < 0)
        return -1;
    // Between the last column that sounds before the time and the first that
    // sounds after it; the column of the time itself when there is one.
    if (CurLayer != 0 || row < 0 || row >= static_cast<int>(OnsetTimes.size()))
        return -1;
    const std::vector<long>& times = OnsetTimes[static_cast<std::size_t>(row)];
    int best = -1;
    for (int c = std::max(from, 0);
         c < std::min(frmMainTQ ? frmMainTQ->Cols : 0, static_cast<int>(cells.size())); ++c) {
        const TCell& x = cells[static_cast<std::size_t>(c)];
        if (IsBarLineCell(x))
            break;
        const long at = c < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(c)] : -1;
        if (at == -2)
            return -1; // staves that disagree here: the time is not known
        if (at > time)
            break;
        if (at >= 0 && at < time) {
            best = -1;
            continue;
        }
        if (!IsEmptyCell(x))
            continue;
        if (at == time)
            return c;
        if (best < 0)
            best = c;
    }
    return best;
}

long TConvertW2J::QuarterTicks() {
    return kQuarter;
}

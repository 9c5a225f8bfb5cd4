// When each column of a staff system sounds, for both converters.
//
// A system of several staves is played column by column, each column one step
// of time for every staff: a cell a conversion writes on its own (the further
// rests of a half rest) or moves (a rest aligned with the other staves) has to
// stand in the column of its time. The times are read from Western staves: per
// column, the bar it lies in and the ticks from the start of that bar at which
// a note or rest of any staff starts there.
#include <algorithm>
#include <cmath>
#include <set>

#include "convert/modTQConvertW2J.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQOptionBits.h"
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
    if (IsWestNoteCode(cell.Note))
        t = 4 * kQuarter >> (cell.Note - kWestWhole);
    else if (cell.Note >= kRestHalf && cell.Note <= kRest128th)
        t = 2 * kQuarter >> (cell.Note - kRestHalf);
    if (cell.option & kOptDoubleDotted)
        t += t / 2 + t / 4;
    else if (cell.option & kOptDotted)
        t += t / 2;
    return t;
}

} // namespace

long CvtWestTicks(const TCell& cell) {
    return WestTicks(cell);
}

long CvtQuarterTicks() {
    return kQuarter;
}

int CvtBeatsAfter(const TCell& cell) {
    if (cell.cellType != ctWestern || !cell.CompressNotes().empty() || IsClefCell(cell))
        return 0;
    const int dots = (cell.option & 64u) ? 2 : (cell.option & 8u) ? 1 : 0;
    switch (cell.Note) {
    case kWestWhole:
        return dots == 2 ? 6 : dots == 1 ? 5 : 3;
    case kWestHalf:
        return dots == 0 ? 1 : dots + 1;
    case kWestBreve:
        return 6;
    case kRestHalf:
        return dots ? 2 : 1;
    default:
        return 0;
    }
}

double CvtQuarterColumns(const TCellRow& staff, int cols) {
    const int last = std::min(cols, static_cast<int>(staff.size()));
    long columns = 0, ticks = 0;
    int tupletEnd = -1;
    for (int c = 0; c < last; ++c) {
        const TCell& cell = staff[static_cast<std::size_t>(c)];
        if (IsTupletMarkCell(cell))
            tupletEnd = std::max(tupletEnd, static_cast<int>(cell.iEnd));
        const long t = WestTicks(cell);
        if (c <= tupletEnd || t <= 0 || t >= 2 * kQuarter || cell.cellType != ctWestern || IsClefCell(cell) ||
            !cell.CompressNotes().empty())
            continue;
        int d = c + 1;
        while (d < last && IsEmptyCell(staff[static_cast<std::size_t>(d)]))
            ++d;
        if (d >= last)
            break;
        const TCell& next = staff[static_cast<std::size_t>(d)];
        if (!IsBarLineCell(next) && !(next.cellType == ctWestern && IsWestNoteOrRest(next, 1) && !IsClefCell(next)))
            continue;
        columns += d - c;
        ticks += t;
    }
    if (ticks < kQuarter)
        return 0.0;
    return static_cast<double>(columns) * static_cast<double>(kQuarter) / static_cast<double>(ticks);
}

int CvtDashRoom(int beats, double quarterCols) {
    return static_cast<int>(std::lround((beats + 1) * quarterCols)) - 1;
}

int CvtDashColumn(int col, int k, double quarterCols) {
    return col + static_cast<int>(std::lround(k * quarterCols));
}

bool CvtIsBarStart(long time) { return time >= 0 && time % kBarSpan == 0; }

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
            long ticks = x.CompressNotes().empty() ? WestTicks(x) : 0;
            if (IsTupletMarkCell(x) && x.iEnd > c) {
                // Three in the time of two (three of its shortest value where
                // its notes differ); other tuplets are not followed.
                int shortest = 0;
                const int notes = CountNotesInSpan(c, r, x.iEnd, layer);
                const int uneven = UnevenTupletCount(c, r, x.iEnd, layer, shortest);
                tripletLeft = (uneven > 0 ? uneven : notes) == 3 ? std::max(notes, 1) : -1;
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

namespace {

// The Western staves among the rows (layer 0): rows with a clef.
std::vector<const TCellRow*> StavesOf(int firstRow, int lastRow) {
    std::vector<const TCellRow*> staves;
    for (int r = firstRow; r <= lastRow; ++r) {
        const TCellRow* cells = CvtGridRow(0, r);
        int clef = -1;
        if (cells && (GetFirstClefInRow(*cells, clef, 0), clef >= 0))
            staves.push_back(cells);
    }
    return staves;
}

} // namespace

int CvtStaffCount(int firstRow, int lastRow) {
    return static_cast<int>(StavesOf(firstRow, lastRow).size());
}

std::vector<TCvtBeatGap> CvtBeatGaps(int firstRow, int lastRow, const std::vector<long>& times) {
    const std::vector<const TCellRow*> staves = StavesOf(firstRow, lastRow);
    const int cols = std::min(frmMainTQ ? frmMainTQ->Cols : 0, static_cast<int>(times.size()));
    std::set<long> beats;
    for (const TCellRow* cells : staves)
        for (int c = 0; c < std::min(cols, static_cast<int>(cells->size())); ++c) {
            const long at = times[static_cast<std::size_t>(c)];
            const int n = at >= 0 ? CvtBeatsAfter((*cells)[static_cast<std::size_t>(c)]) : 0;
            for (int k = 1; k <= n; ++k)
                beats.insert(at + k * kQuarter);
        }
    for (long at : times)
        beats.erase(at);
    auto barLineAt = [&](int c) {
        for (const TCellRow* cells : staves)
            if (c < static_cast<int>(cells->size()) && IsBarLineCell((*cells)[static_cast<std::size_t>(c)]))
                return true;
        return false;
    };
    std::vector<TCvtBeatGap> gaps;
    for (long t : beats) {
        int a = -1;
        for (int c = 0; c < cols; ++c) {
            const long at = times[static_cast<std::size_t>(c)];
            if (at >= 0 && at < t && at / kBarSpan == t / kBarSpan)
                a = c;
        }
        if (a < 0)
            continue;
        int b = a + 1;
        while (b < cols && times[static_cast<std::size_t>(b)] == -1 && !barLineAt(b))
            ++b;
        if (b >= cols || times[static_cast<std::size_t>(b)] == -2 ||
            (times[static_cast<std::size_t>(b)] >= 0 && times[static_cast<std::size_t>(b)] < t))
            continue;
        if (gaps.empty() || gaps.back().after != a)
            gaps.push_back({a, b, {}});
        gaps.back().beats.push_back(t);
    }
    return gaps;
}

std::vector<int> CvtFreeColumns(int firstRow, int lastRow, const TCvtBeatGap& gap) {
    const std::vector<const TCellRow*> staves = StavesOf(firstRow, lastRow);
    std::vector<int> free;
    for (int c = gap.after + 1; c < gap.before; ++c) {
        bool empty = true;
        for (const TCellRow* cells : staves)
            empty = empty && (c >= static_cast<int>(cells->size()) || IsEmptyCell((*cells)[static_cast<std::size_t>(c)]));
        if (empty)
            free.push_back(c);
    }
    return free;
}

void TConvertW2J::AssignBeatColumns(int firstRow, int lastRow) {
    // Each beat of a gap takes a free column of its own, in time order and
    // spread over the gap: the dashes and rests written there find it.
    const std::vector<long> times = CvtColumnTimes(firstRow, lastRow, 0);
    for (const TCvtBeatGap& gap : CvtBeatGaps(firstRow, lastRow, times)) {
        const std::vector<int> free = CvtFreeColumns(firstRow, lastRow, gap);
        const std::size_t n = gap.beats.size();
        if (free.size() < n)
            continue;
        for (std::size_t k = 0; k < n; ++k) {
            const int c = free[k + (k + 1) * (free.size() - n) / (n + 1)];
            for (int r = std::max(firstRow, 0); r <= lastRow && r < static_cast<int>(OnsetTimes.size()); ++r)
                if (c < static_cast<int>(OnsetTimes[static_cast<std::size_t>(r)].size()))
                    OnsetTimes[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = gap.beats[k];
        }
    }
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

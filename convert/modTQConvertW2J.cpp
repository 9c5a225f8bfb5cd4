#include "convert/modTQConvertW2J.h"

#include <algorithm>

#include "convert/modTQVerseRoom.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQWestUtil.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "render/modTQMainView.h"
#include "render/modTQViewQuery.h"

TConvertW2J W2JConverter;

namespace {


TCell* CellOf(TCellRow& cells, int col) {
    if (col < 0 || col >= static_cast<int>(cells.size()))
        return nullptr;
    return &cells[static_cast<std::size_t>(col)];
}

bool InGrandStaffPair(int row) {
    int partner = -1;
    return GetGrandStaffPartner(row, partner);
}

void MakeKeyText(TCell& cell, const std::string& label, int key) {
    ResetCell(cell, false);
    cell.cellType = ctText;
    cell.Text() = "1=" + label;
    cell.FontStyle = 1;
    cell.Note = key;
}

// Whole-bar rests stand in the column where their bar's music starts: the
// import sets a bar rest in the middle of its bar, a column or more after the
// note that starts the bar on another staff; as Jianpu the columns are shared
// time, and the columns after that note must be free for its dashes. A column
// of bar rests (and nothing else) joins the first column of its bar when the
// columns between are empty in every row of the system.
void JoinBarRestsToTheirBarStart(int firstRow, int lastRow, const std::vector<TCellRow*>& rows, int cols) {
    const std::vector<long> times = CvtColumnTimes(firstRow, lastRow, 0);
    const int last = std::min(cols, static_cast<int>(times.size()));
    auto at = [](const TCellRow* cells, int c) -> const TCell* {
        return c < static_cast<int>(cells->size()) ? &(*cells)[static_cast<std::size_t>(c)] : nullptr;
    };
    auto emptyColumn = [&](int c) {
        for (const TCellRow* cells : rows)
            if (const TCell* x = at(cells, c); x && !IsEmptyCell(*x))
                return false;
        return true;
    };
    auto barRest = [](const TCell& x) {
        return x.cellType == ctWestern && x.Note == kRestWhole && (x.option & (8u | 64u)) == 0 &&
               x.CompressNotes().empty();
    };
    for (int c = 0; c < last; ++c) {
        if (times[static_cast<std::size_t>(c)] < 0 || !CvtIsBarStart(times[static_cast<std::size_t>(c)]))
            continue;
        int d = c + 1;
        while (d < last && emptyColumn(d))
            ++d;
        if (d >= last || times[static_cast<std::size_t>(d)] != -1)
            continue;
        bool movable = true, any = false;
        for (const TCellRow* cells : rows) {
            const TCell* from = at(cells, d);
            const TCell* to = at(cells, c);
            if (!from || IsEmptyCell(*from))
                continue;
            any = true;
            if (!barRest(*from) || !to || !IsEmptyCell(*to))
                movable = false;
        }
        if (!movable || !any)
            continue;
        for (TCellRow* cells : rows)
            if (d < static_cast<int>(cells->size()) && !IsEmptyCell((*cells)[static_cast<std::size_t>(d)])) {
                (*cells)[static_cast<std::size_t>(c)] = (*cells)[static_cast<std::size_t>(d)];
                ResetCell((*cells)[static_cast<std::size_t>(d)]);
            }
    }
}

} // namespace

// ---------------------------------------------------------------- page driver

bool TConvertW2J::StartSystem(int r, const TCellRow& row0, int& endCol, bool typed) {
    TMainView* view = MainView();
    const int last = std::max(r, GroupLastRow);
    QuarterColumns = 0.0;
    if (!Quiet) {
        // The room made for the verses on the way to Western goes out first
        // (it was made last).
        GiveBackVerseRoom(r, last);
        // A lone staff whose long notes cannot take the room of their values
        // passes the bars its row cannot hold on to the next system.
        if (!typed && last == r)
            PassBarsOn(r);
        const int lastBefore = CvtLastFilledColumn(row0, view->Cols);
        if (!MakeRoomForLongNotes(r, last, !typed)) {
            // A long note would lose beats: the system stays Western, its
            // rows marked for the closing report.
            for (int k = r; k <= last; ++k) {
                view->AddHighlight(0, view->Cols - 1, k, -1);
                KeptWestern.push_back(k);
            }
            return false;
        }
        // A system that passed bars on fills its row again, one that took
        // bars gives them the room a quarter takes on the page: the music
        // laid out by time.
        if (QuarterColumns > 0.0 && last == r) {
            int target = -1;
            for (const auto& [row, end] : JustifyTargets)
                target = row == r ? end : target;
            const bool took = std::find(TookBars.begin(), TookBars.end(), r) != TookBars.end();
            if (target >= 0 || took) {
                // (A row whose own values take more room keeps it.)
                const double page = std::max(PageQuarterColumns, QuarterColumns);
                if (const double q = LayOutByTime(r, target, target >= 0 ? 0.0 : page); q > 0.0) {
                    QuarterColumns = q;
                    PageQuarterColumns = q;
                    endCol = std::max(endCol, target);
                }
            }
        }
        // Dashes that took more room carried the row's end (its last bar
        // line) past the staff's end column: the end goes along, so that no
        // row-end mark falls inside the last measure.
        const int lastAfter = CvtLastFilledColumn(row0, view->Cols);
        if (endCol >= 0 && lastBefore <= endCol && lastAfter > endCol)
            endCol = lastAfter;
    }
    RecordSystemTimes(r, last);
    SeveralStaves = CvtStaffCount(r, last) >= 2;
    if (!Quiet && SeveralStaves)
        AssignBeatColumns(r, last);
    return true;
}

void TConvertW2J::ConvertTwinRow(int r, const TCellRow& row0) {
    TCellRow* row1 = CvtGridRow(1, r);
    TCellRow* above1 = CvtGridRow(1, r - 1);
    if (!row1 || !above1)
        return;
    CurLayer = 1;
    UnconvertedRow = *row1;
    MarkNearAccidentals(r);
    ConvertW2JRow(*row1, r);
    *above1 = *row1;
    for (std::size_t c = 0; c < above1->size() && c < row0.size(); ++c) {
        TCell& j = (*above1)[c];
        const TCell& w = row0[c];
        if (j.Note == w.Note && j.dot == w.dot) {
            ClearAttrNibble(j.Attr, 1);
            if ((w.Attr & kAccidMask) != 0)
                SetAttrNibble(j.Attr, w.Attr & kAccidMask);
        }
    }
    for (TCell& cell : *row1)
        ResetCell(cell, false);
    CurLayer = 0;
}


void TConvertW2J::ConvertW2JPage(int mode) {
    TMainView* view = MainView();
    GroupStartRow = -1;
    GroupLastRow = -1;
    int clefCol = 0;
    int endCol = -1;
    THeaderRoom room;
    int roomLast = -1;
    const bool twin = view->HasJianpuPage();
    const int lastRow = std::min(view->SelRow1, view->Rows - 1);
    OnsetTimes.clear();
    KeptWestern.clear();
    JustifyTargets.clear();
    TookBars.clear();
    PageQuarterColumns = 0.0;

    for (int r = std::max(view->SelRow0, 0); r <= lastRow; ++r) {
        DoPos = -1;
        CurLayer = 0;
        TCellRow* row0 = CvtGridRow(0, r);
        if (!row0)
            continue;
        int cc = -1;
        GetFirstClefInRow(*row0, cc, 0);
        if (cc >= 0) {
            clefCol = cc;
            const TCell clef = (*row0)[static_cast<std::size_t>(cc)];
            if (GroupLastRow < r) {
                endCol = clef.iEnd;
                GroupStartRow = r;
                if (GetRowGroup(r, -1) >= 0 && !GroupRows.empty())
                    GroupLastRow = GroupRows.back().row;
                room = THeaderRoom::Unpack(clef.scratch);
                roomLast = std::max(r, GroupLastRow);
            }
            int partner = -1;
            const bool paired = GetGrandStaffPartner(r, partner);
            if (mode == 1 && paired && partner > r) {
                r = partner;
                continue;
            }
            if (mode == 2 && !paired)
                continue;
            if (GroupStartRow == r && !StartSystem(r, *row0, endCol, room.Any())) {
                r = std::max(r, GroupLastRow);
                continue;
            }

            MarkNearAccidentals(r);
            ClefCell = clef;
            CompleteWestAccidentals(r, 0);
            SourceRow = *row0;
            UnconvertedRow = *row0;
            // A row that came from Jianpu ends where it ended then: the
            // columns up to its row-end bar line at the grid's end are no
            // room for the dashes of its last note.
            const bool endKnown = !Quiet && r <= roomLast && room.rowEnd >= 0;
            RowEndLimit = endKnown && CvtLastFilledColumn(*row0, view->Cols) < room.rowEnd ? room.rowEnd : -1;
            ConvertW2JRow(*row0, r);
            if (TCell* end = CellOf(*row0, endCol)) {
                if (end->cellType == ctWestern)
                    end->cellType = ctJianpu;
                if (IsEmptyCell(*end))
                    end->Note = kRowEndCode;
            }

            if (twin && r >= 1)
                ConvertTwinRow(r, *row0);
            RowEndLimit = -1;
        }
        JianpuEditor.RespellDoubleAccidentals(r);
        JianpuEditor.RemoveRedundantAccidentals(r);
        FillGroupEndPlaceholders(r, clefCol, endCol);
        if (cc >= 0 && !Quiet && GroupRows.size() > 1 && GroupRows.back().row == r)
            FillSilentMeasures();
        if (r == roomLast && room.Any() && !Quiet)
            GiveBackHeaderRoom(GroupStartRow, r, endCol, room);
    }

    if (mode == 0)
        FinishConvertedPage(clefCol);
    CurLayer = 0;
    if (twin) {
        for (int r = std::max(view->SelRow0, 1); r <= lastRow; ++r)
            if (IsJianpuMusicRow(r, -1, -1))
                if (TCellRow* above1 = CvtGridRow(1, r - 1))
                    ShiftDashesRight(*above1);
    }
}

namespace {

// The rows of a staff system whose long notes get room for their dashes: every
// row of the system on both layers, the nearer half of the text rows over and
// under it, and the Western staves among them.
struct TLongNoteRoom {
    int cols = 0;
    bool lone = false; // a system of one staff
    // A lone staff's columns of a quarter (CvtQuarterColumns), 0 unknown.
    double quarterCols = 0.0;
    std::vector<TCellRow*> rows;
    std::vector<TCellRow*> staves;

    // fallback: the quarter's room for a lone staff whose row gives none.
    TLongNoteRoom(int firstRow, int lastRow, double fallback = 0.0);
    bool Unused(int c) const;
    // In a system of several staves the columns are shared time: every beat
    // where a dash or a further rest is written and no note or rest starts
    // gets an empty column of its own.
    void ShareBeatColumns(int firstRow, int lastRow);
    // Empty cells a cell needs after it: one per dash of a long note, the
    // further rests of a half rest (two for each beat after it).
    static int Needed(const TCell& cell) { return (cell.Note == kRestHalf ? 2 : 1) * CvtBeatsAfter(cell); }
    // On a lone staff whose quarter's room is known, a long note wants the
    // room of its value: each dash as far from the cell before it as a
    // quarter takes elsewhere on the row, and as much again to the next cell.
    int Spread(const TCell& cell) const {
        const int beats = CvtBeatsAfter(cell);
        if (!lone || quarterCols <= 0.0 || beats == 0 || cell.Note == kRestHalf)
            return Needed(cell);
        return std::max(Needed(cell), CvtDashRoom(beats, quarterCols));
    }
    // The cells a cell cannot do without: its dashes, or its further '0's
    // written side by side.
    static int Least(const TCell& cell) {
        if (cell.cellType == ctWestern && cell.Note == kRestHalf && cell.CompressNotes().empty())
            return (cell.option & (64u | 8u)) ? 2 : 1;
        return Needed(cell);
    }
    bool Gives(int s, int c) const;
    int Spare(int c) const;
    int SpareBefore(int c) const;
    // What the cells at c ask for: their room in time, one column a further
    // cell, or what they cannot do without.
    enum class TAsk { Spread, Wanted, Least };
    int Missing(int c, TAsk ask) const;
    bool RoomAtEnd(int c, int deficit) const;
    // Each column the cells at c cannot do without, from the nearest column a
    // cell before or after it can spare; false when one is not found.
    bool TakeSpareColumns(int& c, int deficit);
};

TLongNoteRoom::TLongNoteRoom(int firstRow, int lastRow, double fallback) {
    TMainView* view = MainView();
    cols = view->Cols;
    lone = firstRow == lastRow;
    const int layers = view->HasJianpuPage() ? 2 : 1;
    // The nearer half of the text rows over and under the system (dynamics,
    // lyrics) move with it, as when a note is moved aside.
    int above = 0, below = 0;
    while (above < 4 && firstRow - above - 1 >= 0 && !IsMusicRow(firstRow - above - 1))
        ++above;
    while (below < 4 && lastRow + below + 1 < view->Rows && !IsMusicRow(lastRow + below + 1))
        ++below;
    const int top = firstRow - (firstRow <= 2 ? std::min(firstRow, above) : above / 2);
    const int bottom = lastRow + (lastRow >= view->Rows - 2 ? std::min(2, below) : below / 2);
    for (int r = top; r < firstRow; ++r)
        for (int layer = 0; layer < layers; ++layer)
            if (TCellRow* cells = CvtGridRow(layer, r))
                rows.push_back(cells);
    for (int r = lastRow + 1; r <= bottom; ++r)
        for (int layer = 0; layer < layers; ++layer)
            if (TCellRow* cells = CvtGridRow(layer, r))
                rows.push_back(cells);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int layer = 0; layer < layers; ++layer) {
            TCellRow* cells = CvtGridRow(layer, r);
            if (!cells)
                continue;
            rows.push_back(cells);
            int clef = -1;
            GetFirstClefInRow(*CvtGridRow(0, r), clef, 0);
            if (clef >= 0)
                staves.push_back(cells);
        }
    if (lone && !staves.empty())
        quarterCols = CvtQuarterColumns(*staves.front(), cols);
    if (lone && quarterCols <= 0.0)
        quarterCols = fallback;
}

bool TLongNoteRoom::Unused(int c) const {
    for (const TCellRow* cells : rows)
        if (c < static_cast<int>(cells->size()) && !IsEmptyCell((*cells)[static_cast<std::size_t>(c)]))
            return false;
    return true;
}

// A column that no row uses is taken from the gap that has the most of them
// to spare, else from the free columns at the rows' end.
void TLongNoteRoom::ShareBeatColumns(int firstRow, int lastRow) {
    JoinBarRestsToTheirBarStart(firstRow, lastRow, rows, cols);
    for (int guard = 0; guard < cols; ++guard) {
        const std::vector<long> times = CvtColumnTimes(firstRow, lastRow, 0);
        const std::vector<TCvtBeatGap> gaps = CvtBeatGaps(firstRow, lastRow, times);
        const TCvtBeatGap* tight = nullptr;
        for (const TCvtBeatGap& gap : gaps)
            if (CvtFreeColumns(firstRow, lastRow, gap).size() < gap.beats.size()) {
                tight = &gap;
                break;
            }
        if (!tight)
            break;
        // The spare columns of every run of unused columns between two
        // columns in use: those its own beats do not need.
        int donor = -1, spare = 0;
        int first = 0; // the music's first column: the header keeps its room
        while (first < static_cast<int>(times.size()) && times[static_cast<std::size_t>(first)] < 0)
            ++first;
        for (int c = first + 1; c < cols;) {
            if (!Unused(c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < cols && Unused(end + 1))
                ++end;
            if (end + 1 >= cols)
                break; // the free columns at the rows' end
            int needs = 0;
            for (const TCvtBeatGap& gap : gaps)
                if (gap.after < c && gap.before > end)
                    needs += static_cast<int>(gap.beats.size());
            const int have = end - c + 1 - needs;
            if (have > spare && !(tight->after < c && tight->before > end)) {
                spare = have;
                donor = c + (end - c) / 2;
            }
            c = end + 1;
        }
        const int at = tight->before;
        if (donor >= 0) {
            for (TCellRow* cells : rows) {
                if (donor < at)
                    CvtShiftCellsLeft(*cells, donor + 1, at - 1, 1);
                else
                    CvtShiftCells(*cells, at, donor - 1, 1);
            }
            continue;
        }
        for (const TCellRow* cells : rows) {
            const int last = CvtLastFilledColumn(*cells, cols);
            if (last >= at && last + 1 > CvtLastFreeColumn(*cells, cols))
                return; // the converter places what it can
        }
        for (TCellRow* cells : rows)
            CvtShiftCells(*cells, at, CvtLastFilledColumn(*cells, cols), 1);
    }
}

// The empty column s of every row can be given up for the long note at c: in
// each staff the cell before s keeps more empty cells than it cannot do
// without, and the long note at c is not that cell. (Before c, s stands after
// the first note or rest of every staff, so a cell before it is found.)
bool TLongNoteRoom::Gives(int s, int c) const {
    for (const TCellRow* cells : rows)
        if (!IsEmptyCell((*cells)[static_cast<std::size_t>(s)]))
            return false;
    for (const TCellRow* cells : staves) {
        int p = s - 1;
        while (p != c && IsEmptyCell((*cells)[static_cast<std::size_t>(p)]))
            --p;
        const TCell& before = (*cells)[static_cast<std::size_t>(p)];
        if (p == c) {
            if (Needed(before) != 0)
                return false;
            continue;
        }
        int run = 0;
        while (p + 1 + run < cols && IsEmptyCell((*cells)[static_cast<std::size_t>(p + 1 + run)]))
            ++run;
        if (run <= Least(before))
            return false;
    }
    return true;
}

// The nearest such column after c, short of the rows' last free column: taking
// it moves the cells between c and it one column right.
int TLongNoteRoom::Spare(int c) const {
    int limit = cols - 1;
    for (const TCellRow* cells : rows)
        limit = std::min(limit, CvtLastFreeColumn(*cells, cols));
    for (int s = c + 2; s <= limit; ++s)
        if (Gives(s, c))
            return s;
    return -1;
}

// Failing that, the nearest before c, after the staff header (the first note
// or rest of every staff): the cells from it to c move one column left.
int TLongNoteRoom::SpareBefore(int c) const {
    int first = 0;
    for (const TCellRow* cells : staves) {
        int k = 0;
        while (k < c && !IsWestNoteOrRest((*cells)[static_cast<std::size_t>(k)], 1))
            ++k;
        first = std::max(first, k);
    }
    for (int s = c - 1; s > first; --s)
        if (Gives(s, c))
            return s;
    return -1;
}

// The columns missing after the cells of column c, counted by what the cells
// want or by what they cannot do without.
int TLongNoteRoom::Missing(int c, TAsk ask) const {
    const bool wanted = ask != TAsk::Least;
    int deficit = 0;
    for (const TCellRow* cells : staves) {
        if (c >= static_cast<int>(cells->size()))
            continue;
        const TCell& cell = (*cells)[static_cast<std::size_t>(c)];
        const int need = ask == TAsk::Spread ? Spread(cell) : wanted ? Needed(cell) : Least(cell);
        if (need == 0)
            continue;
        int run = 0;
        while (c + 1 + run < std::min(cols, static_cast<int>(cells->size())) &&
               IsEmptyCell((*cells)[static_cast<std::size_t>(c + 1 + run)]) && run < need)
            ++run;
        // A lone staff's note moves left into up to two empty cells before it
        // when its dashes need them.
        for (int k = 1; !wanted && lone && k <= 2 && c - k > 2 && run < need &&
                        IsEmptyCell((*cells)[static_cast<std::size_t>(c - k)]);
             ++k)
            ++run;
        deficit = std::max(deficit, need - run);
    }
    return deficit;
}

// The free columns at the end hold deficit more columns after c, short of
// those the last cell cannot do without.
bool TLongNoteRoom::RoomAtEnd(int c, int deficit) const {
    for (const TCellRow* cells : rows) {
        const int last = CvtLastFilledColumn(*cells, cols);
        const int keep = last >= 0 ? Least((*cells)[static_cast<std::size_t>(last)]) : 0;
        if (last > c && last + deficit + keep > CvtLastFreeColumn(*cells, cols))
            return false;
    }
    return true;
}

bool TLongNoteRoom::TakeSpareColumns(int& c, int deficit) {
    for (int k = 0; k < deficit; ++k) {
        if (const int before = Spare(c) < 0 ? SpareBefore(c) : -1; before >= 0) {
            for (TCellRow* cells : rows)
                CvtShiftCellsLeft(*cells, before + 1, c, 1);
            --c;
            continue;
        }
        const int s = Spare(c);
        if (s < 0)
            return false;
        for (TCellRow* cells : rows)
            CvtShiftCells(*cells, c + 1, s - 1, 1);
    }
    return true;
}

// The columns the long notes of a lone staff lack for the room of their
// values, and whether the free columns at the rows' end hold them all.
bool SpreadFits(const TLongNoteRoom& room, int& needs) {
    needs = 0;
    for (int c = 0; c < room.cols; ++c)
        needs += room.Missing(c, TLongNoteRoom::TAsk::Spread);
    return needs == 0 || room.RoomAtEnd(-1, needs);
}

} // namespace

bool TConvertW2J::LongNotesFitTheirValues(int row) const {
    const TLongNoteRoom room(row, row, PageQuarterColumns);
    int needs = 0;
    return room.quarterCols <= 0.0 || SpreadFits(room, needs);
}

namespace {

// The columns of a lone staff's music laid out by time: each bar as wide as
// its time takes at quarterCols columns a quarter (or, with a target column,
// the bars share the columns up to it by their time), each note or rest where
// its onset falls in its bar, each bar line a column of its own after it.
// Empty when the staff holds a cell that has no time of its own here (a
// tuplet, a chord of small notes, a grace note, a symbol), a bar has no bar
// line, or two cells would share a column.
struct TTimeLayout {
    std::vector<int> from, to; // old and new columns of the staff's cells
    double quarterCols = 0.0;
};

struct TTimedBar {
    std::vector<std::pair<int, long>> onsets; // column, ticks into the bar
    std::vector<bool> sign;                   // the note carries a written sign
    int barLine = -1;
    long ticks = 0;
};

std::vector<TTimedBar> TimedBars(const TCellRow& staff, int first, int last) {
    std::vector<TTimedBar> bars(1);
    for (int c = first; c <= last; ++c) {
        const TCell& x = staff[static_cast<std::size_t>(c)];
        if (IsEmptyCell(x))
            continue;
        if (IsBarLineCell(x)) {
            bars.back().barLine = c;
            bars.emplace_back();
            continue;
        }
        const long ticks = x.cellType == ctWestern && !IsClefCell(x) && !IsGraceNoteCell(x) &&
                                   !IsTupletMarkCell(x) && x.CompressNotes().empty()
                               ? CvtWestTicks(x)
                               : 0;
        if (ticks <= 0)
            return {};
        bars.back().onsets.emplace_back(c, bars.back().ticks);
        bars.back().sign.push_back((x.Attr & kAccidMask) != 0 && x.Note <= kWest256th);
        bars.back().ticks += ticks;
    }
    bars.pop_back(); // after the last bar line
    for (const TTimedBar& bar : bars)
        if (bar.onsets.empty())
            return {};
    return bars;
}

TTimeLayout LayOutStaffByTime(const TCellRow& staff, int first, int last, int target, double quarterCols) {
    const std::vector<TTimedBar> bars = TimedBars(staff, first, last);
    if (bars.empty())
        return {};
    const double quarter = static_cast<double>(CvtQuarterTicks());
    long total = 0;
    for (const TTimedBar& bar : bars)
        total += bar.ticks;
    const int n = static_cast<int>(bars.size());
    // The bars' widths (bar line left out); with a target they add up to it.
    if (target >= 0)
        quarterCols = (target - first - n + 1) * quarter / static_cast<double>(total);
    std::vector<int> widths;
    int sum = 0;
    for (const TTimedBar& bar : bars) {
        widths.push_back(static_cast<int>(std::lround(bar.ticks * quarterCols / quarter)));
        sum += widths.back();
    }
    for (int k = 0; target >= 0 && sum != target - first - n + 1 && k < n; ++k) {
        const int step = sum < target - first - n + 1 ? 1 : -1;
        widths[static_cast<std::size_t>(k)] += step;
        sum += step;
    }
    TTimeLayout out;
    out.quarterCols = quarterCols;
    // A note with a sign keeps a column for it after the cell before.
    auto put = [&](int col, int to, bool sign = false) {
        if (sign && !out.to.empty())
            to = std::max(to, out.to.back() + 2);
        out.from.push_back(col);
        out.to.push_back(to);
    };
    int start = first;
    for (int k = 0; k < n; ++k) {
        const TTimedBar& bar = bars[static_cast<std::size_t>(k)];
        const int width = widths[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < bar.onsets.size(); ++i) {
            const auto& [col, at] = bar.onsets[i];
            put(col, start + static_cast<int>(std::lround(static_cast<double>(at) * width / bar.ticks)),
                bar.sign[i]);
        }
        put(bar.barLine, start + width);
        start = out.to.back() + 1;
    }
    for (std::size_t k = 1; k < out.to.size(); ++k)
        if (out.to[k] <= out.to[k - 1])
            return {};
    return out;
}

} // namespace

double TConvertW2J::LayOutByTime(int row, int target, double quarterCols) const {
    const TLongNoteRoom room(row, row);
    const TCellRow* staff = CvtGridRow(0, row);
    if (!staff || room.staves.size() != 1)
        return 0.0;
    const int last = CvtLastUsedColumn(*staff, room.cols);
    int first = 0;
    while (first < last && !IsWestNoteOrRest((*staff)[static_cast<std::size_t>(first)], 1))
        ++first;
    if (last <= first || !IsBarLineCell((*staff)[static_cast<std::size_t>(last)]))
        return 0.0;
    // Justified: the bars share the columns up to the target by their time
    // (a column or two fewer where the columns kept for signs take them).
    const int end = target > last ? std::min(target, room.cols - 1) : -1;
    TTimeLayout layout;
    for (int fewer = 0;
         fewer < 4 && (fewer == 0 || (end >= 0 && !layout.to.empty() && layout.to.back() > end)); ++fewer)
        layout = LayOutStaffByTime(*staff, first, last, end < 0 ? -1 : end - fewer, quarterCols);
    if (layout.to.empty() || layout.to.back() >= room.cols || (end >= 0 && layout.to.back() > end) ||
        layout.quarterCols <= 0.0)
        return 0.0;
    if (end >= 0)
        layout.to.back() = end; // the last bar line ends the row
    // A cell of the other rows goes with the staff's cell at or before it; it
    // must not reach the next one.
    auto place = [&](int c) {
        if (c < first)
            return c;
        std::size_t k = 0;
        while (k + 1 < layout.from.size() && layout.from[k + 1] <= c)
            ++k;
        return layout.to[k] + c - layout.from[k];
    };
    std::vector<TCellRow> moved;
    for (const TCellRow* cells : room.rows) {
        TCellRow next = *cells;
        for (int c = first; c < static_cast<int>(next.size()); ++c)
            ResetCell(next[static_cast<std::size_t>(c)]);
        for (int c = first; c < std::min(room.cols, static_cast<int>(cells->size())); ++c) {
            const TCell& x = (*cells)[static_cast<std::size_t>(c)];
            if (IsEmptyCell(x))
                continue;
            const int to = place(c);
            if (to >= room.cols || !IsEmptyCell(next[static_cast<std::size_t>(to)]))
                return 0.0;
            TCell& y = next[static_cast<std::size_t>(to)];
            y = x;
            if (y.markType != kNoMarkType && !IsClefCell(y) && y.iEnd >= first)
                y.iEnd = static_cast<decltype(y.iEnd)>(place(y.iEnd));
        }
        moved.push_back(std::move(next));
    }
    for (std::size_t i = 0; i < moved.size(); ++i)
        *room.rows[i] = std::move(moved[i]);
    return layout.quarterCols;
}

bool TConvertW2J::MakeRoomForLongNotes(int firstRow, int lastRow, bool spread) {
    TLongNoteRoom room(firstRow, lastRow, PageQuarterColumns);
    if (CvtStaffCount(firstRow, lastRow) >= 2)
        room.ShareBeatColumns(firstRow, lastRow);
    // What the rows held: a system that cannot make room stays as it was.
    std::vector<TCellRow> saved;
    for (const TCellRow* cells : room.rows)
        saved.push_back(*cells);
    // The long notes of a lone staff take the room of their values when the
    // free columns at the rows' end hold it for all of them (a row whose
    // first bars took it and whose last ones did without would read two
    // ways); else each further cell gets a column.
    int needs = 0;
    const bool spreads = spread && room.quarterCols > 0.0 && SpreadFits(room, needs);
    QuarterColumns = spreads ? room.quarterCols : 0.0;
    if (spreads)
        PageQuarterColumns = QuarterColumns;
    const auto ask = spreads ? TLongNoteRoom::TAsk::Spread : TLongNoteRoom::TAsk::Wanted;
    for (int c = 0; c < room.cols; ++c) {
        int deficit = room.Missing(c, ask);
        if (deficit == 0)
            continue;
        if (room.RoomAtEnd(c, deficit)) {
            for (TCellRow* cells : room.rows)
                CvtShiftCells(*cells, c + 1, CvtLastFilledColumn(*cells, room.cols), deficit);
        } else {
            // The rows end full: each column the cells cannot do without
            // comes from the nearest one a later cell can spare.
            deficit = room.Missing(c, TLongNoteRoom::TAsk::Least);
            if (!room.TakeSpareColumns(c, deficit)) {
                for (std::size_t i = 0; i < room.rows.size(); ++i)
                    *room.rows[i] = saved[i];
                QuarterColumns = 0.0;
                return false;
            }
        }
        c += deficit;
    }
    return true;
}

void TConvertW2J::FillSilentMeasures() {
    TMainView* view = MainView();
    const int cols = view->Cols;
    std::vector<int> staves;
    for (const TGroupData& g : GroupRows)
        staves.push_back(g.row);
    auto sounds = [](const TCell& c) {
        return c.cellType == ctJianpu && (IsJianpuSound(c) || c.Note == kJianpuDash || c.markType == mkMultiRest);
    };
    auto soundsIn = [&](int row, int a, int b) {
        const TCellRow* cells = CvtGridRow(0, row);
        if (!cells)
            return false;
        for (int c = std::max(a, 0); c <= b && c < static_cast<int>(cells->size()); ++c)
            if (sounds((*cells)[static_cast<std::size_t>(c)]))
                return true;
        return false;
    };
    // The measures of the system: those of its first staff (a lower staff
    // may be written without bar lines of its own).
    std::vector<int> bars;
    if (const TCellRow* top = staves.empty() ? nullptr : CvtGridRow(0, staves.front()))
        for (int c = 0; c < std::min(cols, static_cast<int>(top->size())); ++c)
            if (IsBarLineCell((*top)[static_cast<std::size_t>(c)]))
                bars.push_back(c);
    for (int row : staves) {
        TCellRow* cells = CvtGridRow(0, row);
        if (!cells || IsWestRow(row, 0, -1))
            continue;
        int start = 0;
        for (int c : bars) {
            if (c >= static_cast<int>(cells->size()))
                break;
            const int a = start, b = c - 1;
            start = c + 1;
            if (b < a || soundsIn(row, a, b))
                continue;
            bool others = false;
            for (int other : staves)
                others = others || (other != row && soundsIn(other, a, b));
            if (!others)
                continue;
            // The bar rest stands where the measure's music starts on the
            // other staves: the system is played column by column.
            auto blank = [&](int k) {
                const TCell& x = (*cells)[static_cast<std::size_t>(k)];
                return x.Note == ' ' && x.markType == kNoMarkType && x.CompressNotes().empty() && x.Text().empty();
            };
            int at = -1;
            for (int k = a; k <= b && at < 0; ++k) {
                bool music = false;
                for (int other : staves)
                    music = music || (other != row && soundsIn(other, k, k));
                if (music)
                    at = blank(k) ? k : -2;
            }
            if (at < 0)
                continue;
            TCell& rest = (*cells)[static_cast<std::size_t>(at)];
            ResetCell(rest, false);
            rest.cellType = ctJianpu;
            rest.markType = mkMultiRest;
            rest.markHAdj = 1;
            rest.iEnd = b; // the sign runs to the bar's last column
        }
    }
}

// ---------------------------------------------------------------- row pass

void TConvertW2J::ConvertW2JRow(TCellRow& cells, int row) {
    const int startBeats = BeatsPerBar;
    if (GroupLastRow < row)
        GroupLastRow = -1;
    float size = 1.0f;
    int smallEnd = -1;
    const int layer = CurLayer;
    const int cols = std::min({frmMainTQ->Cols, static_cast<int>(cells.size()),
                               static_cast<int>(SourceRow.size()), static_cast<int>(UnconvertedRow.size())});

    for (int i = 0; i < cols; ++i) {
        TCell& g = cells[static_cast<std::size_t>(i)];
        const TCell s = SourceRow[static_cast<std::size_t>(i)];
        if (smallEnd > 0 && smallEnd < i) {
            size = 1.0f;
            smallEnd = -1;
        }
        g.option &= ~kOptNoteNameHint;
        if (g.cellType != ctText)
            g.dot = 0;
        if (g.cellType == ctText || g.cellType == ctSoundEffect)
            continue;
        if (g.cellType == ctSymbol && (g.Note == kSymCutTime || g.Note == kSymCommonTime)) {
            const int n = g.Note == kSymCutTime ? 2 : 4;
            ResetCell(g, false);
            g.cellType = ctTimeSig;
            g.upNote = n;
            g.Note = n;
        }
        if (g.cellType == ctTimeSig) {
            BeatsPerBar = g.upNote;
            BeatUnit = g.Note;
        }
        const bool placeholder = IsClefOrKeyResetCode(g.Note) && GroupRows.size() > 1 && !InGrandStaffPair(row);
        if (IsClefCell(s)) {
            ConvertClefCell(cells, i, row);
            if ((s.playDur & sbCommentStaff) != 0) {
                size = 0.7f;
                smallEnd = s.iEnd;
                if (layer == 0) {
                    g.Note = kCommentStaffMark;
                    g.iEnd = s.iEnd;
                }
            }
        }
        g.fontSizeR = size;
        if (g.cellType == ctWestern) {
            bool isLong = false;
            int dots = 0;
            const TCell& before = UnconvertedRow[static_cast<std::size_t>(i)];
            const bool smallCopy = before.fontSizeR < 0.8f && (before.option & kOptGrace) == 0;
            int next = i;
            if (IsShrinkCell(g) || IsGraceCell(g) || smallCopy) {
                GetLongNoteInfo(g, isLong, dots);
                ConvertSmallNotesCell(cells, i, row, ClefCell.Note);
            } else if (g.Note == kSymSharp || g.Note == kSymFlat || g.Note == kSymNatural) {
                g.cellType = ctSymbol;
                g.yAdj = -6.0f;
            } else if (IsWestNoteCode(g.Note)) {
                GetLongNoteInfo(g, isLong, dots);
                ConvertNoteCell(g, i, row, ClefCell.Note);
            } else if (IsRestCell(g)) {
                GetLongNoteInfo(g, isLong, dots);
                next = ConvertRestCell(cells, i, row);
            }
            if (isLong)
                next = LongNoteToDashes(dots, cells, i, row);
            if (placeholder)
                g.Note = kRowEndCode;
            i = next;
            continue;
        }
        if (placeholder)
            g.Note = kRowEndCode;
    }

    FinishConvertedRow(cells, row, startBeats);

    if (layer == 0) {
        int resetCol = -1;
        if (FindKeyResetLeft(SourceRow, resetCol)) {
            TCell* cell = CellOf(cells, resetCol);
            if (cell && cell->Note == kClefNoKey) {
                ResetCell(*cell, false);
            } else if (row > 0) {
                if (TCellRow* above = CvtGridRow(layer, row - 1))
                    if (TCell* text = CellOf(*above, resetCol)) {
                        ResetCell(*text, false);
                        text->cellType = ctText;
                        text->Text() = "1=C";
                    }
            }
        }
    }

    const bool fixed = IsFixedDoMode();
    for (int c = 0; c < cols; ++c) {
        TCell& g = cells[static_cast<std::size_t>(c)];
        if (IsClefCell(SourceRow[static_cast<std::size_t>(c)])) {
            ClefCell = SourceRow[static_cast<std::size_t>(c)];
            DoPos = DoPosition(ClefCell);
        }
        if (fixed && IsWestNoteCell(UnconvertedRow[static_cast<std::size_t>(c)], 1))
            AddFixedDoAccidentals(g, UnconvertedRow[static_cast<std::size_t>(c)], cells, SourceRow, c, row);
        if (g.CompressNotes().empty())
            g.option &= ~kOptGrace;
    }
}

// ---------------------------------------------------------------- clef cells and key texts

void TConvertW2J::ConvertClefCell(TCellRow& cells, int col, int row) {
    TMainView* view = MainView();
    TCell s = SourceRow[static_cast<std::size_t>(col)];
    TCell& g = cells[static_cast<std::size_t>(col)];
    const int mark = g.markType;
    const bool brace = mark == kGrandStaffBrace;
    const int key =
        static_cast<int32_t>(s.Attr) < 0 || static_cast<int32_t>(s.Attr) > 20 ? 0 : static_cast<int>(s.Attr);
    s.Attr = static_cast<uint32_t>(key);
    const std::string label = MakeKeyLabel(key);
    const bool fixed = IsFixedDoMode();

    // Only a clef after the row's own header can stand at the end of a line:
    // the header of a staff without notes is still that staff's header.
    bool header = true;
    for (int c = 0; c < col && c < static_cast<int>(SourceRow.size()); ++c)
        if (IsClefCell(SourceRow[static_cast<std::size_t>(c)])) {
            header = false;
            break;
        }
    if (!header && IsLastNoteOfRow(col, SourceRow) && (CurLayer == 0 || IsLastNoteOfRow(col, cells))) {
        // A clef at the end of a line announces the next line's key.
        if (row > 0 && view->Cols > 10)
            if (TCellRow* above = CvtGridRow(CurLayer, row - 1))
                if (TCell* text = CellOf(*above, view->Cols - 3))
                    MakeKeyText(*text, label, key);
        ResetCell(g, false);
        return;
    }

    view->CurKey = key;
    view->CurClef = s.Note;
    ClefCell = s;
    DoPos = DoPosition(ClefCell);
    ResetCell(g, false);
    if (CurLayer != 0)
        return;

    if (brace) {
        g.markType = mkStaffBraceWithBar;
        g.jEnd = s.jEnd;
        GroupLastRow = s.jEnd;
    } else if (mark > 0) {
        g.markType = mark;
        g.jEnd = s.jEnd;
    }

    if (row > 0 && (label != KeyLabel || (fixed && key != LastFixedKey)) && !label.empty()) {
        TCellRow* above = CvtGridRow(0, row - 1);
        const TCell* over = above ? CellOf(*above, col) : nullptr;
        // A key change inside the row is announced over its own place: at
        // column 1 it would give the measures before it the new key.
        const int target = (over && over->Note == kRowEndCode) || !header ? col + 1 : 1;
        if (TCell* text = above ? CellOf(*above, target) : nullptr) {
            MakeKeyText(*text, label, key);
            if (fixed)
                text->Attr = kStyleKeyText;
            const TCell keyText = *text;
            if (!GroupRows.empty() && GroupRows.front().row == row) {
                for (std::size_t k = 1; k < GroupRows.size(); ++k)
                    if (TCellRow* other = CvtGridRow(0, GroupRows[k].row - 1))
                        if (TCell* cell = CellOf(*other, target))
                            *cell = keyText;
            }
            if (target > 3 && HasKeyTextLeft(target, row - 1) == 1)
                if (TCell* cell = CellOf(*above, 1))
                    *cell = keyText;
        }
    }
    if (fixed)
        LastFixedKey = key;
    KeyLabel = label;
}

std::string TConvertW2J::MakeKeyLabel(int key) const {
    return IsFixedDoMode() ? "C Fixed Key" : GetKeyName(key);
}

int TConvertW2J::HasKeyTextLeft(int col, int row) const {
    const TCellRow* cells = CvtGridRow(CurLayer, row);
    if (!cells)
        return 1;
    for (int c = std::min(col, static_cast<int>(cells->size())) - 1; c >= 0; --c)
        if (IsJianpuKeyTextCell((*cells)[static_cast<std::size_t>(c)]))
            return -1;
    return 1;
}

void TConvertW2J::MarkNearAccidentals(int row) {
    const TCellRow* cells = CvtGridRow(CurLayer, row);
    if (!cells)
        return;
    const int cols = std::min(frmMainTQ->Cols, static_cast<int>(cells->size()));
    for (int c = 0; c < cols; ++c)
        if (IsWestNoteCell((*cells)[static_cast<std::size_t>(c)], 1) && GetNearAccid(c, row) != kNoAlteration)
            MainView()->AddHighlight(c - 1, c, row, -1);
}

void TConvertW2J::FillGroupEndPlaceholders(int row, int clefCol, int endCol) {
    if (CurLayer != 0 || clefCol < 0 || endCol <= clefCol || GroupRows.empty() || GroupRows.back().row != row)
        return;
    for (int r = GroupRows.front().row; r <= GroupRows.back().row; ++r)
        if (TCellRow* cells = CvtGridRow(0, r))
            if (TCell* cell = CellOf(*cells, endCol))
                if (cell->Note == kBlankCode)
                    cell->Note = kRowEndCode;
}

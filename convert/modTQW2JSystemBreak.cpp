// Western to Jianpu: a lone staff whose long notes take the room of their
// values passes the bars its row cannot hold to the next system of the page.
#include <algorithm>
#include <vector>

#include "convert/modTQConvertW2J.h"
#include "model/modTQCellAccess.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQMainView.h"

namespace {

// Systems that may pass bars on in turn to make room for the bars they take.
constexpr int kPassDepth = 8;

// The clef cell that starts a staff row, or nullptr.
TCell* StaffClef(int row) {
    TCellRow* cells = CvtGridRow(0, row);
    int col = -1;
    if (!cells)
        return nullptr;
    GetFirstClefInRow(*cells, col, 0);
    return col >= 0 ? &(*cells)[static_cast<std::size_t>(col)] : nullptr;
}

// A staff alone in its system: its clef's group ends on its own row and no
// grand-staff partner goes with it.
bool IsLoneStaff(int row) {
    const TCell* clef = StaffClef(row);
    int partner = -1;
    return clef && clef->jEnd <= row && !GetGrandStaffPartner(row, partner);
}

// The staff of the next system below row: a lone staff of the same clef and
// key with only text rows between; -1 otherwise.
int NextLoneSystem(int row) {
    const TCell* clef = StaffClef(row);
    const TMainView* view = MainView();
    if (!clef)
        return -1;
    for (int r = row + 1; r < view->Rows; ++r) {
        if (!IsMusicRow(r))
            continue;
        const TCell* next = StaffClef(r);
        if (!next || !IsLoneStaff(r) || next->Note != clef->Note || next->Attr != clef->Attr)
            return -1;
        return r;
    }
    return -1;
}

// The first column of a staff's music (its first note or rest), or -1.
int FirstMusicColumn(const TCellRow& staff, int cols) {
    for (int c = 0; c < std::min(cols, static_cast<int>(staff.size())); ++c)
        if (IsWestNoteOrRest(staff[static_cast<std::size_t>(c)], 1) &&
            !IsClefCell(staff[static_cast<std::size_t>(c)]))
            return c;
    return -1;
}

// A mark that reaches from its cell at col to a later column.
bool ReachesRight(const TCell& cell, int col) {
    return cell.markType != kNoMarkType && !IsClefCell(cell) && cell.iEnd > col;
}

// The rows that move with the staffs of two systems, as offsets from each
// staff row: the text rows between them split in two halves (the upper one
// goes with the upper staff), and as many above the upper and below the lower.
struct TBand {
    int lo = 0;
    int hi = 0;
};

TBand BandBetween(int row, int next) {
    const int rows = MainView()->Rows;
    const int gap = next - row - 1;
    TBand band{-(gap + 1) / 2, gap / 2};
    while (band.lo < 0 && (row + band.lo < 0 || IsMusicRow(row + band.lo)))
        ++band.lo;
    while (band.hi > 0 && (next + band.hi >= rows || IsMusicRow(next + band.hi)))
        --band.hi;
    return band;
}

// Below the last system of the page, at row, a new system of one staff as
// far below it as it stands below the system before it (three rows when it
// is the first), where the page holds it and its rows are empty: the staff
// header of the last system without its time signature. The new staff row,
// or -1.
int NewSystemBelow(int row) {
    const TMainView* view = MainView();
    const TCellRow* staff = CvtGridRow(0, row);
    if (!staff)
        return -1;
    int above = row - 1;
    while (above >= 0 && !IsMusicRow(above))
        --above;
    const int step = above >= 0 ? row - above : 3;
    const int next = row + step;
    for (int r = row + 1; r <= std::min(next + step / 2, view->Rows - 1); ++r)
        if (const TCellRow* cells = CvtGridRow(0, r); !cells || CvtLastUsedColumn(*cells, view->Cols) >= 0)
            return -1;
    const int at = FirstMusicColumn(*staff, view->Cols);
    if (next >= view->Rows || at < 0)
        return -1;
    TCellRow& cells = *CvtGridRow(0, next);
    for (int c = 0; c < at; ++c) {
        const TCell& x = (*staff)[static_cast<std::size_t>(c)];
        if (x.cellType == ctTimeSig || (x.markType != kNoMarkType && !IsClefCell(x)))
            continue;
        cells[static_cast<std::size_t>(c)] = x;
        if (IsClefCell(x)) {
            // A last system: its staff ends where its final bar line comes.
            cells[static_cast<std::size_t>(c)].jEnd = static_cast<decltype(x.jEnd)>(next);
            cells[static_cast<std::size_t>(c)].iEnd = static_cast<decltype(x.iEnd)>(at - 1);
        }
    }
    return next;
}

// The column a staff's system ends in (its clef's reach), or -1.
int StaffEnd(int row) {
    const TCell* clef = StaffClef(row);
    return clef ? clef->iEnd : -1;
}

} // namespace

bool TConvertW2J::MoveLastBarDown(int row, int next, int depth) {
    TMainView* view = MainView();
    const int cols = view->Cols;
    TCellRow* staff = CvtGridRow(0, row);
    TCellRow* nextStaff = CvtGridRow(0, next);
    if (!staff || !nextStaff || depth <= 0)
        return false;
    // The last bar: from after the bar line before it to its own bar line,
    // with at least one bar left before it.
    const int last = CvtLastUsedColumn(*staff, cols);
    const int first = FirstMusicColumn(*staff, cols);
    if (last < 0 || first < 0 || !IsBarLineCell((*staff)[static_cast<std::size_t>(last)]))
        return false;
    int before = last - 1;
    while (before > first && !IsBarLineCell((*staff)[static_cast<std::size_t>(before)]))
        --before;
    // A new system takes the bar where the music of this one starts.
    int at = FirstMusicColumn(*nextStaff, cols);
    if (at < 0 && CvtLastUsedColumn(*nextStaff, cols) < first)
        at = first;
    if (before <= first || at < 0)
        return false;
    const int width = last - before;
    const TBand band = BandBetween(row, next);
    for (int d = band.lo; d <= band.hi; ++d) {
        const TCellRow* from = CvtGridRow(0, row + d);
        const TCellRow* to = CvtGridRow(0, next + d);
        if (!from || !to)
            return false;
        // Nothing reaches over the break, out of the bar or into the place
        // where it goes; a clef stays where it is.
        for (int c = 0; c <= last; ++c) {
            const TCell& x = (*from)[static_cast<std::size_t>(c)];
            if ((c <= before && ReachesRight(x, before)) ||
                (c > before && (IsClefCell(x) || ReachesRight(x, last))))
                return false;
        }
        for (int c = 0; c < at; ++c)
            if (ReachesRight((*to)[static_cast<std::size_t>(c)], at - 1))
                return false;
    }
    // The next system makes room: its own last bars go on while it has none.
    for (int d = band.lo; d <= band.hi; ++d) {
        while (CvtLastUsedColumn(*CvtGridRow(0, next + d), cols) + width >= cols) {
            int after = NextLoneSystem(next);
            if (after < 0)
                after = NewSystemBelow(next);
            if (after < 0 || !MoveLastBarDown(next, after, depth - 1))
                return false;
            // A system that passes bars on ends where this one does.
            if (std::none_of(JustifyTargets.begin(), JustifyTargets.end(),
                             [&](const std::pair<int, int>& t) { return t.first == next; }))
                JustifyTargets.emplace_back(next, StaffEnd(row));
            if (TCell* clef = StaffClef(next); clef && clef->iEnd < StaffEnd(row))
                clef->iEnd = static_cast<decltype(clef->iEnd)>(StaffEnd(row));
        }
    }
    // A last system ends at its final bar line: the end goes along.
    int clefCol = -1;
    GetFirstClefInRow(*nextStaff, clefCol, 0);
    if (clefCol >= 0) {
        TCell& c = (*nextStaff)[static_cast<std::size_t>(clefCol)];
        if (c.iEnd >= at - 1 && c.iEnd < cols - 1)
            c.iEnd = static_cast<decltype(c.iEnd)>(std::min(cols - 1, c.iEnd + width));
    }
    if (std::find(TookBars.begin(), TookBars.end(), next) == TookBars.end())
        TookBars.push_back(next);
    for (int d = band.lo; d <= band.hi; ++d) {
        TCellRow& from = *CvtGridRow(0, row + d);
        TCellRow& to = *CvtGridRow(0, next + d);
        CvtShiftCells(to, at, CvtLastUsedColumn(to, cols), width);
        for (int k = 0; k < width; ++k) {
            TCell& cell = to[static_cast<std::size_t>(at + k)];
            cell = from[static_cast<std::size_t>(before + 1 + k)];
            if (cell.markType != kNoMarkType && !IsClefCell(cell) && cell.iEnd > before)
                cell.iEnd = static_cast<decltype(cell.iEnd)>(cell.iEnd + at - before - 1);
            ResetCell(from[static_cast<std::size_t>(before + 1 + k)]);
        }
    }
    return true;
}

bool TConvertW2J::PassBarsOn(int row) {
    TMainView* view = MainView();
    if (view->HasJianpuPage() || !IsLoneStaff(row) || LongNotesFitTheirValues(row))
        return false;
    // A last system that passes bars on ends where the systems above end.
    int target = CvtLastUsedColumn(*CvtGridRow(0, row), view->Cols);
    for (const auto& [above, end] : JustifyTargets)
        target = std::max(target, above < row ? end : target);
    // What the page held: bars that cannot all go leave it as it was.
    const std::vector<TCellRow> saved = view->PageSets[0][static_cast<std::size_t>(view->CurPage)];
    const std::vector<std::pair<int, int>> targets = JustifyTargets;
    const std::vector<int> took = TookBars;
    int next = NextLoneSystem(row);
    if (next < 0)
        next = NewSystemBelow(row);
    bool moved = false;
    while (next >= 0 && !LongNotesFitTheirValues(row)) {
        if (!MoveLastBarDown(row, next, kPassDepth)) {
            view->PageSets[0][static_cast<std::size_t>(view->CurPage)] = saved;
            JustifyTargets = targets;
            TookBars = took;
            return false;
        }
        moved = true;
    }
    if (next >= 0 && !moved)
        view->PageSets[0][static_cast<std::size_t>(view->CurPage)] = saved;
    if (moved)
        JustifyTargets.emplace_back(row, target);
    return moved;
}

// Room for the verses under a converted system: the notes move apart where
// their syllables need it.
#include "convert/modTQVerseRoom.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "convert/modTQCvtRoot.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQMainView.h"

namespace {


// A syllable of a verse: a short plain text (no key text).
bool IsSyllableCell(const TCell& cell) {
    return cell.cellType == ctText && !cell.Text().empty() && !IsJianpuKeyTextCell(cell) &&
           cell.Text().find('=') == std::string::npos;
}

bool IsNoteOrSound(const TCell& cell) { return IsWestNoteCell(cell, 1) || IsJianpuSound(cell); }

// A row of syllables under the staff: text cells only (a blank that keeps a
// mark counts as none), one of them under a note at least.
bool IsVerseUnder(const TCellRow& row, const TCellRow& staff, int cols) {
    bool under = false;
    const int n = std::min({cols, static_cast<int>(row.size()), static_cast<int>(staff.size())});
    for (int c = 0; c < n; ++c) {
        TCell bare = row[static_cast<size_t>(c)];
        bare.markType = kNoMarkType;
        if (IsEmptyCell(bare))
            continue;
        if (!IsSyllableCell(bare))
            return false;
        under = under || IsNoteOrSound(staff[static_cast<size_t>(c)]);
    }
    return under;
}

// The scratch word of an empty cell that the conversion to Western put in
// for a verse: the conversion back takes such columns out again. Its top bits
// differ from the header room's tag (a clef typed into such a cell keeps the
// word).
constexpr int32_t kVerseRoomTag = 0x16520000;

// The last verse row under the staff at lastRow (lastRow when none).
int LastVerseRow(int lastRow, const TCellRow& staff, int cols, int rows) {
    int lastVerse = lastRow;
    while (lastVerse < lastRow + 4 && lastVerse + 1 < rows) {
        const TCellRow* row = CvtGridRow(0, lastVerse + 1);
        if (!row || !IsVerseUnder(*row, staff, cols))
            break;
        ++lastVerse;
    }
    return lastVerse;
}

// The row over a system whose blanks keep marks over its notes, or nullptr.
TCellRow* MarkRowAbove(int firstRow) {
    return firstRow >= 1 && !IsMusicRow(firstRow - 1) ? CvtGridRow(0, firstRow - 1) : nullptr;
}

bool IsKeptMark(const TCell& mark) {
    return mark.markType != kNoMarkType && mark.Note == kBlankCode && mark.Text().empty();
}

// A sign that stands over one note in the row above (a fermata): it moves with
// the columns put in before its note, as a kept mark's end does.
bool IsSignOverNote(const TCell& sign) { return sign.cellType == ctSymbol && sign.markType == kNoMarkType; }

// The key a Jianpu system whose first staff is at firstRow is converted in:
// the nearest key text over it on the page (the fixed key it names, where it
// names one: `fixed`); C without one.
int KeyOverSystem(int firstRow, bool& fixed) {
    fixed = false;
    for (int r = firstRow - 1; r >= 0; --r) {
        const TCellRow* row = CvtGridRow(0, r);
        if (!row)
            continue;
        int keyIndex = -1, code = -1, col = -1;
        FindJianpuKeyInRow(*row, keyIndex, code, col);
        if (col >= 0) {
            fixed = code >= 0;
            return fixed ? code : keyIndex;
        }
    }
    return 0;
}

// The conversion to Western staves moves a Jianpu system right to make room
// for its staff header (the clef, the key signature and the time signature,
// as wide as the drawing sets their ink): the columns at the rows' ends it
// needs for that, 0 for a system of Western staves.
int HeaderRoomToKeep(int firstRow, int lastRow, int cols) {
    std::vector<int> staves;
    for (int r = firstRow; r <= lastRow; ++r) {
        const TCellRow* row = CvtGridRow(0, r);
        if (!row || !IsMusicRow(r))
            continue;
        for (int c = 0; c < std::min(cols, static_cast<int>(row->size())); ++c) {
            const TCell& cell = (*row)[static_cast<size_t>(c)];
            if (IsWestNoteCell(cell, 1) || IsClefCell(cell))
                break;
            if (IsJianpuSound(cell) || IsTimeSignatureCell(cell) || (cell.cellType == ctJianpu && cell.Note == kJianpuDash)) {
                staves.push_back(r);
                break;
            }
        }
    }
    if (staves.empty())
        return 0;
    // The header's column, as the conversion takes it from the system's group.
    const std::vector<TGroupData> saved = GroupRows;
    GetRowGroup(staves.front(), -1);
    const int h = GroupRows.size() > 1 ? GroupRows.front().clefColumn : 0;
    GroupRows = saved;
    bool fixed = false;
    const int key = KeyOverSystem(firstRow, fixed);
    return ConvertedHeaderShift(staves, h, key, fixed);
}

} // namespace

void SpreadSystemForVerses(int firstRow, int lastRow, bool markRoom, std::vector<std::pair<int, int>>* inserted) {
    if (inserted)
        inserted->clear();
    TMainView* view = MainView();
    if (!view || firstRow < 0 || lastRow < firstRow)
        return;
    const int cols = view->Cols;
    const int cellW = view->GetCellWidth();
    const TCellRow* staff = CvtGridRow(0, lastRow);
    if (!staff || cellW <= 0)
        return;
    const int lastVerse = LastVerseRow(lastRow, *staff, cols, view->Rows);
    if (lastVerse == lastRow)
        return;

    // The columns the verses ask for after each note: where they go in, how
    // many.
    std::map<int, int> extra;
    for (int r = lastRow + 1; r <= lastVerse; ++r) {
        const TCellRow& row = *CvtGridRow(0, r);
        int before = -1;
        for (int c = 0; c < std::min(cols, static_cast<int>(row.size())); ++c) {
            if (!IsSyllableCell(row[static_cast<size_t>(c)]))
                continue;
            if (before >= 0) {
                const float span = LyricPairSpan(row[static_cast<size_t>(before)], row[static_cast<size_t>(c)]);
                // A tenth of a column to spare, for the sizes of other zooms.
                const int need = static_cast<int>(std::ceil(span / static_cast<float>(cellW) + 0.1f));
                if (need > c - before) {
                    int at = before + 1;
                    while (at < c && ((*staff)[static_cast<size_t>(at)].Note == kJianpuDot ||
                                      (*staff)[static_cast<size_t>(at)].Note == kJianpuDash))
                        ++at;
                    extra[at] = std::max(extra[at], need - (c - before));
                }
            }
            before = c;
        }
    }
    if (extra.empty())
        return;

    // The rows that move: the system and its verses (with the layer-1 twin
    // of each, a row above).
    const std::vector<TCellRow*> rows = CvtSystemRows(firstRow, lastVerse, view->HasJianpuPage());
    int room = cols;
    const int keep = HeaderRoomToKeep(firstRow, lastRow, cols);
    const int from = extra.begin()->first;
    for (const TCellRow* cells : rows) {
        const int last = CvtLastFilledColumn(*cells, cols);
        if (last >= from)
            room = std::min(room, CvtLastFreeColumn(*cells, cols) - last - keep);
    }
    int total = 0;
    for (const auto& [at, n] : extra)
        total += n;
    if (room <= 0)
        return;
    if (total > room)
        for (auto& [at, n] : extra)
            n = n * room / total;
    if (inserted)
        for (const auto& [at, n] : extra)
            if (n > 0)
                inserted->emplace_back(at, n);

    // The marks kept in the row above (a tie beside a hairpin): blanks that
    // hold only a mark over the notes.
    TCellRow* above = MarkRowAbove(firstRow);
    for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
        const auto [at, n] = *it;
        if (n <= 0)
            continue;
        for (TCellRow* cells : rows) {
            const int last = CvtLastFilledColumn(*cells, cols);
            if (last < at)
                continue;
            CvtShiftCells(*cells, at, last, n);
            if (markRoom)
                for (int c = at; c < at + n; ++c)
                    (*cells)[static_cast<size_t>(c)].scratch = kVerseRoomTag;
        }
        if (!above)
            continue;
        const int size = std::min(cols, static_cast<int>(above->size()));
        for (int c = size - 1 - n; c >= 0; --c) {
            TCell& mark = (*above)[static_cast<size_t>(c)];
            if (IsSignOverNote(mark) && c >= at) {
                if (TCell& to = (*above)[static_cast<size_t>(c + n)]; IsEmptyCell(to)) {
                    to = mark;
                    ResetCell(mark);
                }
                continue;
            }
            if (!IsKeptMark(mark) || mark.iEnd < at)
                continue;
            if (c >= at) {
                TCell& to = (*above)[static_cast<size_t>(c + n)];
                if (!IsEmptyCell(to))
                    continue;
                to = mark;
                to.iEnd += n;
                ResetCell(mark);
            } else {
                mark.iEnd += n;
            }
        }
    }
}

void GiveBackVerseRoom(int firstRow, int lastRow) {
    TMainView* view = MainView();
    if (!view || firstRow < 0 || lastRow < firstRow)
        return;
    const int cols = view->Cols;
    const TCellRow* staff = CvtGridRow(0, lastRow);
    if (!staff)
        return;
    const int lastVerse = LastVerseRow(lastRow, *staff, cols, view->Rows);
    // Every row that changes is one of the command's (its undo step holds
    // those): the system, its verses and the marks' row over it.
    const bool twin = view->HasJianpuPage();
    const int top = twin && firstRow >= 1 ? firstRow - 1 : firstRow;
    if (lastVerse == lastRow || top < std::max(view->SelRow0, 0) || lastVerse > view->SelRow1)
        return;
    const std::vector<TCellRow*> rows = CvtSystemRows(firstRow, lastVerse, twin);

    // The columns put in for the verses that are still empty in every row.
    std::vector<bool> out(static_cast<size_t>(cols), false);
    for (int c = 0; c < cols; ++c) {
        bool marked = false;
        bool empty = true;
        for (const TCellRow* cells : rows) {
            if (c >= static_cast<int>(cells->size()))
                continue;
            const TCell& cell = (*cells)[static_cast<size_t>(c)];
            marked = marked || cell.scratch == kVerseRoomTag;
            empty = empty && IsEmptyCell(cell);
        }
        out[static_cast<size_t>(c)] = marked && empty;
    }
    const auto first = std::find(out.begin(), out.end(), true);
    if (first == out.end())
        return;
    TCellRow* above = MarkRowAbove(firstRow);
    if (above && firstRow - 1 < std::max(view->SelRow0, 0)) {
        const int from = static_cast<int>(first - out.begin());
        for (int c = 0; c < static_cast<int>(above->size()); ++c) {
            const TCell& mark = (*above)[static_cast<size_t>(c)];
            if ((IsKeptMark(mark) && mark.iEnd >= from) || (IsSignOverNote(mark) && c > from))
                return;
        }
        above = nullptr;
    }

    for (int end = cols - 1; end >= 0; --end) {
        if (!out[static_cast<size_t>(end)])
            continue;
        int at = end;
        while (at > 0 && out[static_cast<size_t>(at - 1)])
            --at;
        const int n = end - at + 1;
        for (TCellRow* cells : rows) {
            const int last = CvtLastFilledColumn(*cells, cols);
            if (last > end)
                CvtShiftCellsLeft(*cells, end + 1, last, n);
            else
                for (int c = at; c <= end && c < static_cast<int>(cells->size()); ++c)
                    (*cells)[static_cast<size_t>(c)].scratch = 0;
        }
        if (above) {
            const int size = std::min(cols, static_cast<int>(above->size()));
            for (int c = 0; c < size; ++c) {
                TCell& mark = (*above)[static_cast<size_t>(c)];
                if (IsSignOverNote(mark) && c > end) {
                    if (TCell& to = (*above)[static_cast<size_t>(c - n)]; IsEmptyCell(to)) {
                        to = mark;
                        ResetCell(mark);
                    }
                    continue;
                }
                if (!IsKeptMark(mark) || mark.iEnd <= end)
                    continue;
                if (c > end) {
                    TCell& to = (*above)[static_cast<size_t>(c - n)];
                    if (!IsEmptyCell(to))
                        continue;
                    to = mark;
                    to.iEnd -= n;
                    ResetCell(mark);
                } else if (c < at) {
                    mark.iEnd -= n;
                }
            }
        }
        end = at;
    }
}

bool FindVerseSystem(int row, int& firstRow, int& lastRow) {
    for (int r = row - 1; r >= 0 && r >= row - 4; --r) {
        if (!IsMusicRow(r)) {
            const TCellRow* cells = CvtGridRow(0, r);
            if (!cells)
                return false;
            for (const TCell& cell : *cells) {
                TCell bare = cell;
                bare.markType = kNoMarkType;
                if (!IsEmptyCell(bare) && cell.cellType != ctText)
                    return false;
            }
            continue;
        }
        lastRow = firstRow = r;
        const std::vector<TGroupData> saved = GroupRows;
        if (GetRowGroup(r, -1) >= 0 && !GroupRows.empty() && GroupRows.back().row == r)
            firstRow = GroupRows.front().row;
        GroupRows = saved;
        return true;
    }
    return false;
}

bool StartsOtherSystem(int staffRow, int row) {
    if (!IsMusicRow(row))
        return false;
    const std::vector<TGroupData> saved = GroupRows;
    GroupRows.clear();
    GetRowGroup(staffRow, -1);
    const bool same =
        std::any_of(GroupRows.begin(), GroupRows.end(), [row](const TGroupData& g) { return g.row == row; });
    GroupRows = saved;
    return !same;
}

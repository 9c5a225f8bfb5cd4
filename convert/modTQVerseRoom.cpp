// Room for the verses under a converted system: the notes move apart where
// their syllables need it.
#include "convert/modTQVerseRoom.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "convert/modTQCvtRoot.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQMainView.h"

namespace {

constexpr int kDotCell = -73;
constexpr int kDashCell = -106;

// A syllable of a verse: a short plain text (no key text).
bool IsSyllableCell(const TCell& cell) {
    return cell.cellType == ctText && !cell.Text.empty() && !IsJianpuKeyTextCell(cell) &&
           cell.Text.find('=') == std::string::npos;
}

bool IsNoteOrSound(const TCell& cell) { return IsWestNoteCell(cell, 1) || IsJianpuSound(cell); }

// A row of syllables under the staff: text cells only (a blank that keeps a
// mark counts as none), one of them under a note at least.
bool IsVerseUnder(const TCellRow& row, const TCellRow& staff, int cols) {
    bool under = false;
    const int n = std::min({cols, static_cast<int>(row.size()), static_cast<int>(staff.size())});
    for (int c = 0; c < n; ++c) {
        TCell bare = row[static_cast<size_t>(c)];
        bare.markType = 0;
        if (IsEmptyCell(bare))
            continue;
        if (!IsSyllableCell(bare))
            return false;
        under = under || IsNoteOrSound(staff[static_cast<size_t>(c)]);
    }
    return under;
}

} // namespace

void SpreadSystemForVerses(int firstRow, int lastRow) {
    TMainView* view = MainView();
    if (!view || firstRow < 0 || lastRow < firstRow)
        return;
    const int cols = view->Cols;
    const int cellW = view->GetCellWidth();
    const TCellRow* staff = CvtGridRow(0, lastRow);
    if (!staff || cellW <= 0)
        return;
    int lastVerse = lastRow;
    while (lastVerse < lastRow + 4 && lastVerse + 1 < view->Rows) {
        const TCellRow* row = CvtGridRow(0, lastVerse + 1);
        if (!row || !IsVerseUnder(*row, *staff, cols))
            break;
        ++lastVerse;
    }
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
                    while (at < c && ((*staff)[static_cast<size_t>(at)].Note == kDotCell ||
                                      (*staff)[static_cast<size_t>(at)].Note == kDashCell))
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
    const bool twin = view->HasJianpuPage();
    std::vector<TCellRow*> rows;
    for (int r = firstRow; r <= lastVerse; ++r) {
        if (TCellRow* cells = CvtGridRow(0, r))
            rows.push_back(cells);
        if (twin && r >= 1)
            if (TCellRow* cells = CvtGridRow(1, r - 1))
                rows.push_back(cells);
    }
    int room = cols;
    const int from = extra.begin()->first;
    for (const TCellRow* cells : rows) {
        const int last = CvtLastFilledColumn(*cells, cols);
        if (last >= from)
            room = std::min(room, CvtLastFreeColumn(*cells, cols) - last);
    }
    int total = 0;
    for (const auto& [at, n] : extra)
        total += n;
    if (room <= 0)
        return;
    if (total > room)
        for (auto& [at, n] : extra)
            n = n * room / total;

    // The marks kept in the row above (a tie beside a hairpin): blanks that
    // hold only a mark over the notes.
    TCellRow* above = firstRow >= 1 && !IsMusicRow(firstRow - 1) ? CvtGridRow(0, firstRow - 1) : nullptr;
    for (auto it = extra.rbegin(); it != extra.rend(); ++it) {
        const auto [at, n] = *it;
        if (n <= 0)
            continue;
        for (TCellRow* cells : rows) {
            const int last = CvtLastFilledColumn(*cells, cols);
            if (last >= at)
                CvtShiftCells(*cells, at, last, n);
        }
        if (!above)
            continue;
        const int size = std::min(cols, static_cast<int>(above->size()));
        for (int c = size - 1 - n; c >= 0; --c) {
            TCell& mark = (*above)[static_cast<size_t>(c)];
            if (mark.markType == 0 || mark.Note != 32 || !mark.Text.empty() || mark.iEnd < at)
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

bool FindVerseSystem(int row, int& firstRow, int& lastRow) {
    for (int r = row - 1; r >= 0 && r >= row - 4; --r) {
        if (!IsMusicRow(r)) {
            const TCellRow* cells = CvtGridRow(0, r);
            if (!cells)
                return false;
            for (const TCell& cell : *cells) {
                TCell bare = cell;
                bare.markType = 0;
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

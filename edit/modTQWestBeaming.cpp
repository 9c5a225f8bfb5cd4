/*
 * Sets combined tails (beams) and stem directions on Western rows. SetGroupStemDirection chooses
 * one direction for a range from the staff positions (yAdj) of its stemmed notes.
 * RegroupTailsInRow first makes a range with mixed directions point one way, then walks the cells
 * and sets the beam-start and beam-end bits on runs of flagged notes. It only sets bits, so
 * AutoCombineTails clears the old tail links of the rectangle before regrouping each row of the
 * current page and layer. AutoUnderlineRow rewrites the note values of each run, then sets its
 * stems and combines its tails.
 */
#include "edit/modTQWestBeaming.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQCellCodes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQTailLinks.h"
#include "render/modTQMainView.h"

namespace {

bool InRow(const TCellRow& cells, int col) {
    return col >= 0 && col < static_cast<int>(cells.size());
}

// A Western note whose stem counts: not a rest, not a grace note.
bool StemNote(const TCell& c) {
    return IsWestNoteCell(c, 1) && !IsGraceNoteCell(c) && !IsGraceCell(c);
}

// The kWest256th code counts 1, and each longer code counts double the one after it. A code that
// is no Western note counts 0, so it never moves a group towards limit.
int Duration(int code) {
    return IsWestNoteCode(code) ? 1 << (kWest256th - code) : 0;
}

// A run holding a single flagged note gets no beam marks.
void CloseGroup(TCellRow& cells, int first, int last, int count) {
    if (count >= 2 && first >= 0 && last > first) {
        cells[static_cast<size_t>(first)].option |= kOptBeamStart;
        cells[static_cast<size_t>(last)].option |= kOptBeamEnd;
    }
}

} // namespace

int FlipStemsInRow(int col, int row, TCellRow& cells, bool redraw) {
    int start = col, end = col;
    // Inside a group, every Western cell from half to 256th is toggled rather than set, so notes
    // that pointed opposite ways still do. Outside a group, only the cell at col toggles.
    if (FindTailGroupRange(col, row, start, end)) {
        for (int c = std::max(0, start); c <= end && InRow(cells, c); ++c) {
            TCell& cell = cells[static_cast<size_t>(c)];
            if (cell.cellType == ctWestern && cell.Note >= kWestHalf && cell.Note <= kWest256th)
                cell.option ^= kOptStemUp;
        }
    } else if (InRow(cells, col)) {
        cells[static_cast<size_t>(col)].option ^= kOptStemUp;
        end = col;
    }
    if (redraw)
        MainView()->RedrawSelection();
    frmMainTQ->SetModified(true);
    return std::max(end, col);
}

void SetGroupStemDirection(int first, int last, int, TCellRow& cells, bool marksScore) {
    int lo = INT_MAX, hi = INT_MIN;
    for (int c = first; c <= last; ++c) {
        if (!InRow(cells, c) || !StemNote(cells[static_cast<size_t>(c)]))
            continue;
        const int p = static_cast<int>(cells[static_cast<size_t>(c)].yAdj);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    if (lo == INT_MAX)
        return;
    // Positions count steps down from the middle line: hi is the lowest note.
    const bool flip = hi >= 1 && (lo >= 0 || -lo <= hi);
    // Each note turns on its own cell: the row may be of a page other than
    // the current one (an import writes every page), whose groups a flip by
    // group would look up on the current page's row.
    bool changed = false;
    for (int c = first; c <= last; ++c) {
        if (!InRow(cells, c) || !StemNote(cells[static_cast<size_t>(c)]))
            continue;
        TCell& cell = cells[static_cast<size_t>(c)];
        if (IsStemFlipped(cell) != flip) {
            cell.option ^= kOptStemUp;
            changed = true;
        }
    }
    if (changed && marksScore)
        frmMainTQ->SetModified(true);
}

void RegroupTailsInRow(int first, int last, int row, TCellRow& cells, int limit, bool marksScore) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(cells.size()) - 1);
    auto isNote = [&](int c) { return IsWestNoteCell(cells[static_cast<size_t>(c)], 1); };
    // Cells at either end that are not notes are trimmed, so the direction check and the groups
    // start and end on notes. If nothing is left, the row is not changed.
    while (first <= last && !isNote(first))
        ++first;
    while (last >= first && !isNote(last))
        --last;
    if (first > last)
        return;

    bool mixed = false;
    int dir = -1;
    // Only stemmed notes without small notes vote on direction. If any one differs from the note
    // before it, the whole range is given one direction before grouping.
    for (int c = first; c <= last; ++c) {
        const TCell& cell = cells[static_cast<size_t>(c)];
        if (!StemNote(cell) || !cell.CompressNotes().empty())
            continue;
        const int d = IsStemFlipped(cell) ? 1 : 0;
        if (dir >= 0 && d != dir)
            mixed = true;
        dir = d;
    }
    if (mixed)
        SetGroupStemDirection(first, last, row, cells, marksScore);

    int start = -1, end = -1, count = 0, sum = 0;
    bool up = false;
    auto close = [&]() {
        CloseGroup(cells, start, end, count);
        start = end = -1;
        count = sum = 0;
    };
    for (int c = first; c <= last; ++c) {
        TCell& cell = cells[static_cast<size_t>(c)];
        // A Western cell of small notes ends the current group. It only gets its own beam-end bit
        // when its code is past kWestQuarter and it is at 0.8 size or more.
        if (!cell.CompressNotes().empty() && cell.cellType == ctWestern) {
            close();
            if (cell.Note > kWestQuarter && cell.fontSizeR >= 0.8f)
                cell.option |= kOptBeamEnd;
            continue;
        }
        if (cell.cellType == ctWestern && IsFlaggedWestNoteCode(cell.Note) && !IsGraceNoteCell(cell)) {
            if (count > 0 && IsStemFlipped(cell) != up)
                close();
            if (count == 0) {
                start = c;
                up = IsStemFlipped(cell);
            }
            end = c;
            ++count;
            sum += Duration(cell.Note);
            // The note that reaches limit is still part of the group. Example: with limit 4 and
            // notes of duration 1, the fourth note closes the group.
            if (sum >= limit)
                close();
            continue;
        }
        if (IsWestRestCell(cell) || IsGraceNoteCell(cell) ||
            (cell.Note == kBlankCode && cell.CompressNotes().empty()))
            continue;
        close(); // a quarter or longer note, a bar line or another mark
    }
    close();
}

void AutoCombineTails(int col0, int row0, int col1, int row1, int limit) {
    ClearTailLinks(col0, row0, col1, row1);
    // The links are cleared before this test, so a one-column rectangle is cleared but not
    // regrouped.
    if (col0 >= col1)
        return;
    TMainScore* s = frmMainTQ;
    TLayer& layer = s->PageSets[static_cast<size_t>(CurLayer)];
    if (s->CurPage < 0 || s->CurPage >= static_cast<int>(layer.size()))
        return;
    auto& page = layer[static_cast<size_t>(s->CurPage)];
    for (int r = std::max(0, row0); r <= row1 && r < static_cast<int>(page.size()); ++r)
        RegroupTailsInRow(col0, col1, r, page[static_cast<size_t>(r)], limit);
}

namespace {

void UnderlineRun(TCellRow& cells, int row, int s, int n) {
    auto at = [&](int i) -> TCell& { return cells[static_cast<size_t>(s + i)]; };
    // Example for two notes: a dotted first note gives an eighth then a 16th, and a double-dotted
    // one gives an eighth then a 32nd.
    if (n == 2) {
        const uint32_t first = at(0).option;
        at(0).Note = kWestEighth;
        at(1).Note = (first & kOptDoubleDotted) ? kWest32nd : (first & kOptDotted) ? kWest16th : kWestEighth;
    } else if (n == 3) {
        at(0).Note = kWestEighth;
        at(1).Note = kWest16th;
        at(2).Note = kWest16th;
    } else if (n >= 4) {
        const int plain = n >= 8 ? kWest32nd : kWest16th;
        // With four to seven notes, a note after a double-dotted one becomes a 64th and a note
        // after a dotted one becomes plain + 1. With eight or more notes, only the dotted bit is
        // tested.
        for (int i = 0; i < n; ++i) {
            const uint32_t prev = i > 0 ? at(i - 1).option : 0u;
            int v = plain;
            if (n < 8 && (prev & kOptDoubleDotted))
                v = kWest64th;
            else if (prev & kOptDotted)
                v = plain + 1;
            at(i).Note = v;
        }
    }
    // Stems are set even for a single note. Tails are combined only for two or more notes, with a
    // limit so large that no duration sum splits the run. AutoCombineTails regroups the current
    // page's row with this index.
    SetGroupStemDirection(s, s + n - 1, row, cells);
    if (n >= 2)
        AutoCombineTails(s, row, s + n - 1, row, 1000000);
}

} // namespace

void AutoUnderlineRow(TCellRow& cells, int row, bool selectedOnly) {
    const TMainScore* s = frmMainTQ;
    int first = 0, last = std::min(s->Cols, static_cast<int>(cells.size())) - 1;
    if (selectedOnly) {
        first = std::max(0, s->SelCol0);
        // Using SelCol1 + 1 takes one column past the selection, so a run that reaches the
        // selection's edge also takes in the next cell.
        last = std::min(last, s->SelCol1 + 1);
    }
    int start = -1, count = 0;
    auto close = [&]() {
        if (count > 0)
            UnderlineRun(cells, row, start, count);
        start = -1;
        count = 0;
    };
    for (int c = first; c <= last; ++c) {
        TCell& cell = cells[static_cast<size_t>(c)];
        const bool west = cell.cellType == ctWestern;
        // A half note with positive yAdj (below the middle line) gets the flipped stem bit.
        if (west && cell.Note == kWestHalf && cell.yAdj > 0 && !IsStemFlipped(cell))
            cell.option |= kOptStemUp;
        if (west && cell.Note >= kWestQuarter && cell.Note <= kWest32nd) {
            if (count == 0)
                start = c;
            ++count;
            continue;
        }
        close();
    }
    close();
}

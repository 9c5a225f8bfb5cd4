#include "render/modTQUnderline.h"

#include <algorithm>
#include <cmath>

#include "model/modTQAttrStyles.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {
bool HasGraceBit(const TCell* cell) { return cell && (cell->option & kOptGrace); }

// Underlines are grouped by beat: where the cell at col starts a beat and the
// cell before it is underlined too, the two lines keep a gap.
// The beats of the page's rows are found in one pass, at the first underline
// of a page draw (drawing changes no cell).
int BeatTicks(TDrawEngine* d, int row) {
    if (!d || !d->KeepBeatTicks || row < 0)
        return JianpuBeatTicks(row);
    if (d->BeatTicksByRow.empty())
        JianpuBeatTicksOfRows(d->BeatTicksByRow);
    if (d->BeatTicksByRow.empty())
        return JianpuBeatTicks(row);
    return d->BeatTicksByRow[std::min(static_cast<size_t>(row), d->BeatTicksByRow.size() - 1)];
}

// The onset of col in its measure; a row's onsets are found in one pass, at
// its first question of a page draw.
int OnsetAt(TDrawEngine* d, int col, int row) {
    if (!d || !d->KeepBeatTicks || row < 0)
        return JianpuOnsetInMeasure(col, row);
    if (d->OnsetsRow != row) {
        JianpuOnsetsOfRow(row, d->RowOnsets);
        d->OnsetsRow = row;
    }
    if (col < 0 || static_cast<size_t>(col) >= d->RowOnsets.size())
        return JianpuOnsetInMeasure(col, row);
    return d->RowOnsets[static_cast<size_t>(col)];
}

bool BeatStartsAtCell(TDrawEngine* d, int col, int row) {
    const TCell* left = CellAtAddress(col - 1, row);
    const TCell* cell = CellAtAddress(col, row);
    if (!left || !cell || left->UL < 1 || cell->UL < 1 || IsGraceNoteCell(*left) || IsGraceNoteCell(*cell) ||
        IsShrinkCell(*left) || IsShrinkCell(*cell))
        return false;
    const int onset = OnsetAt(d, col, row);
    return onset > 0 && onset % BeatTicks(d, row) == 0;
}

bool BeatStartsAt(TDrawEngine* d, int col, int row) {
    if (col <= 0)
        return false;
    // An underlined cell asks about its own column and the next; the next
    // cell then asks about the same column again.
    TDrawEngine::TBeatStart* last = d && d->KeepBeatTicks ? &d->LastBeatStart : nullptr;
    if (last && last->col == col && last->row == row)
        return last->starts;
    const bool starts = BeatStartsAtCell(d, col, row);
    if (last)
        *last = {col, row, starts};
    return starts;
}

// A cell that only keeps room between notes: blank (a mark over it, or the
// lines a key gave the whole selection, do not count: a blank draws none).
bool IsRoomBetweenNotes(const TCell* cell) { return cell && IsBlankNoteCell(*cell); }

// The lines of an underlined cell that go on over the blanks after it to the
// next note of the same beat (the room of a verse, or the user's spacing):
// their number, and the blank columns they cross (0 when none).
int JoinedLinesOverRoom(TDrawEngine* d, const TCell& cell, int lines, int col, int row, int& blanks) {
    blanks = 0;
    TMainView* mv = MainView();
    if (lines <= 0 || IsShrinkCell(cell) || !IsRoomBetweenNotes(CellAtAddress(col + 1, row)))
        return 0;
    int k = col + 1;
    while (k < mv->Cols && IsRoomBetweenNotes(CellAtAddress(k, row)))
        ++k;
    const TCell* next = k < mv->Cols ? CellAtAddress(k, row) : nullptr;
    if (!next || !IsJianpuSound(*next) || next->UL < 1 || IsGraceNoteCell(*next) || IsShrinkCell(*next))
        return 0;
    const int onset = OnsetAt(d, k, row);
    const int beat = BeatTicks(d, row);
    if (onset <= 0 || beat <= 0 || onset % beat == 0)
        return 0;
    blanks = k - col - 1;
    return std::min(lines, std::min<int>(next->UL, 5));
}
} // namespace

void DrawJianpuUnderlines(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row) {
    TMainView* mv = MainView();
    const float u = static_cast<float>(mv->GetCellHeight());
    const float v = static_cast<float>(mv->GetCellWidth());
    if (cell.markType >= mkChord4 && cell.markType <= mkChord3Wave)
        return;

    float s = cell.CompressNotes().size() > 1 ? 1.0f : cell.fontSizeR;
    float y0 = y + (0.83f + 0.3f * (s - 1.0f)) * u;
    // Whole pixels, rounded up; the small margin keeps 3.0000001 at 3.
    const float spacing = std::ceil(u * 0.1f * s - 1e-4f);
    float a = 0.0f;
    float e = 0.02f * u;
    const bool lastCol = col >= mv->Cols - 1;
    const TCell* right = lastCol ? nullptr : CellAtAddress(col + 1, row);
    if (right && IsShrinkCell(*right))
        e += 0.15f * v;
    if (IsGraceNoteCell(cell)) {
        y0 += 0.05f * u;
        a = 0.15f * v;
        e -= 0.3f * v;
        s = 0.8f;
    }

    const int lines = std::min<int>(cell.UL, 5);
    // The gap between two beats' lines, about a third of a digit, is taken
    // half from each side of the cell boundary.
    const int gap = std::max(2, static_cast<int>(std::lround(0.22f * v)));
    const bool grace = IsGraceNoteCell(cell);
    const int cutLeft = lines > 0 && !grace && BeatStartsAt(d, col, row) ? gap / 2 : 0;
    const int cutRight = lines > 0 && !grace && !lastCol && BeatStartsAt(d, col + 1, row) ? gap - gap / 2 : 0;
    int blanks = 0;
    const int joined = grace ? 0 : JoinedLinesOverRoom(d, cell, lines, col, row, blanks);
    float yL = y0;
    for (int i = 0; i < lines; ++i) {
        yL = y0 + spacing * static_cast<float>(i);
        const int width = i < joined ? static_cast<int>(v * static_cast<float>(1 + blanks) + e) - cutLeft
                                     : static_cast<int>(v + e) - cutLeft - cutRight;
        FillBar(x + a + static_cast<float>(cutLeft), yL, width, static_cast<int>(0.12f * v * s), -1);
    }

    bool hooked = IsGraceCell(cell);
    if ((cell.option & kOptGrace) && IsVerticalCell(cell)) {
        const TCell* left = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
        if (col == 0 || !HasGraceBit(left)) {
            hooked = true;
            if (HasGraceBit(right))
                x += 0.5f * v;
        }
    }

    // The right neighbour is read only for a small grace cell (most cells are not).
    auto smallGraceFollows = [&] {
        return right && right->fontSizeR <= 0.8f && AttrHasNibble(right->Attr, kStyleVertical) && (right->option & kOptGrace);
    };
    if (s <= 0.9f && hooked && (!cell.CompressNotes().empty() || IsVerticalCell(cell)) && !smallGraceFollows()) {
        SetPenWidthScaled(0.05f * s);
        const float r = 0.2f * u;
        // The hook hangs under the middle of the lines it closes.
        const float m = ((x + a) + (x + v)) / 2.0f;
        DrawArcPolyline(m + r, yL + 0.05f * u, r, 90, 180);
        SetPenWidthScaled(0.027f);
    }
}

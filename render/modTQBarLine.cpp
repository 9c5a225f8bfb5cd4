/*
 * Draws bar-line cells and reports where their ink falls. GetBarLineX places a bar within its
 * cell. DrawThickBarLine fills the single bar there, and DrawRepeatBar draws the other bar kinds
 * with their thin and thick strokes and dots. BarLineInkRight and BarLineInkAt find the ink by
 * running those same drawing calls under MeasureInk and moving the measured box by the cell's
 * origin, so measurement follows the drawing.
 */
#include "render/modTQBarLine.h"

#include <algorithm>
#include <cstdint>

#include "model/modTQGroup.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQCellOffset.h"
#include "render/modTQNotationApi.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {


// A cell colour of -1 means none of its own: the bar takes the engine's main layer colour.
TColor BarColour(const TDrawEngine* d, const TCell& cell) { return cell.color == -1 ? d->MainLayerColor : cell.color; }

// A ">" in the column where the header clef of the group's first staff ends
// its Western group: the double bar of a grand staff.
bool IsGrandStaffDoubleBar(int col, int row) {
    if (GroupRows.empty())
        return false;
    const TGroupData& first = GroupRows.front();
    const TGroupData& last = GroupRows.back();
    if (!first.isWest || row < first.row || row > last.row)
        return false;
    // Only the low byte of clefColumn is read, as signed: a byte of 0xFF gives -1, which the next
    // test rejects.
    const int clefColumn = static_cast<int8_t>(first.clefColumn & 0xFF);
    if (clefColumn < 0)
        return false;
    const TCell* clef = CellAtAddress(clefColumn, first.row, -1, 0);
    return clef && clef->iEnd == col;
}

} // namespace

float GetBarLineX(TDrawEngine* d, float x, int col) {
    TMainView* mv = MainView();
    const float v = static_cast<float>(mv->GetCellWidth());
    if (col == 0)
        return static_cast<float>(d->GetLeftMarginPx());
    // The last column's bar lies on the grid's right edge: with margin 10, cell width 20 and 40
    // columns, column 39 gives 10 + 20 * 40 = 810.
    if (col == mv->Cols - 1)
        return static_cast<float>(d->GetLeftMarginPx()) + v * static_cast<float>(col + 1);
    // An inner column puts the bar 0.52 of a cell width past x: x = 100 and width 20 give 110.4.
    return x + 0.52f * v;
}

std::optional<float> BarLineInkRight(TDrawEngine* d, float x, const TCell& cell, int col, int row) {
    const float v = static_cast<float>(MainView()->GetCellWidth());
    if (cell.Note == kBarSingle)
        return GetBarLineX(d, x, col) + static_cast<float>(static_cast<int>(0.12f * v));
    if (cell.Note < kBarRepeatStart || cell.Note > kBarDouble)
        return std::nullopt;
    // The reach given to MeasureInk is four cell heights, with the height taken as at least 8.
    const int reach = 4 * std::max(MainView()->GetCellHeight(), 8);
    const TInkBox ink = MeasureInk("", reach, InkScaleForCell(static_cast<float>(MainView()->GetCellHeight())),
                                   [&](float px, float py) { DrawRepeatBar(d, px, py, cell, col, row); });
    if (ink.empty)
        return std::nullopt;
    // The measured box is relative to the drawing origin, so its right edge is moved by x.
    return x + ink.right;
}

bool BarLineInkAt(TDrawEngine* d, int col, int row, float& left, float& top, float& right, float& bottom) {
    const TCell* cell = CellAtAddress(col, row, -1, 0);
    if (!cell || !IsBarLineCell(*cell) || MeasuringInk())
        return false;
    const TMainView* mv = MainView();
    const float u = static_cast<float>(mv->GetCellHeight());
    const int reach = 4 * std::max(mv->GetCellHeight(), 8);
    // The same choice the page makes: a kBarSingle cell through DrawThickBarLine one cell high,
    // any other bar through DrawRepeatBar.
    const TInkBox ink = MeasureInk("", reach, InkScaleForCell(u), [&](float px, float py) {
        if (cell->Note == kBarSingle)
            DrawThickBarLine(d, px, py, col, u, *cell);
        else
            DrawRepeatBar(d, px, py, *cell, col, row);
    });
    if (ink.empty)
        return false;
    // Where the page draws the cell: its corner, moved across by its offset.
    const float x = static_cast<float>(d->GetLeftMarginPx() + col * mv->GetCellWidth()) +
                    CellMovedAcross(*d, *cell, col, row);
    const float y = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit());
    // The box is relative to (px, py), so adding the cell's page corner gives page pixels.
    left = x + ink.left;
    right = x + ink.right;
    top = y + ink.top;
    bottom = y + ink.bottom;
    return true;
}

void DrawThickBarLine(TDrawEngine* d, float x, float y, int col, float height, const TCell& cell) {
    const float barX = GetBarLineX(d, x, col);
    SetPenStyle(psSolid);
    const float v = static_cast<float>(MainView()->GetCellWidth());
    // The width and the height are both truncated to whole pixels.
    FillBar(barX, y, static_cast<int>(0.12f * v), static_cast<int>(height), BarColour(d, cell));
}

void DrawRepeatBar(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row) {
    TMainView* mv = MainView();
    const float v = static_cast<float>(mv->GetCellWidth());
    const float u = static_cast<float>(mv->GetCellHeight());
    const bool westRow = IsWestRow(row, col, -1);
    const TColor colour = BarColour(d, cell);
    // t is the thin stroke's width, a tenth of a cell width; a thick stroke is twice it. Each
    // stroke fills one cell height down from y.
    const float t = 0.1f * v;
    auto thin = [&](float lx) { FillBar(lx, y, static_cast<int>(t), static_cast<int>(u), colour); };
    auto thick = [&](float lx) { FillBar(lx, y, static_cast<int>(2.0f * t), static_cast<int>(u), colour); };
    // b is the x the dots are placed from; each case below moves it to its thin stroke.
    float b = x + 0.43f * v;
    SetBrushStyle(bsSolid);

    switch (cell.Note) {
    case ';':
    case '=': {
        const TCell* next = CellAtAddress(col + 1, row);
        // A missing neighbour reads as 32, which takes the thin-and-thick pair.
        const int n = next ? next->Note : 32;
        // '<' or '4' next always gives one thin stroke; ':' or '6' next does so only when this is
        // not the last column.
        const bool single = n == '<' || n == '4' || (col != mv->Cols - 1 && (n == ':' || n == '6'));
        if (single) {
            thin(x + 0.8f * v);
            b = x + 0.8f * v;
        } else {
            thin(x + 0.6f * v);
            thick(x + 0.85f * v);
            b = x + 0.6f * v;
        }
        break;
    }
    case '>':
        // The wider pen is put back to 0.027 on both exits of this case.
        SetPenWidthScaled(0.038f);
        // At a grand staff's double bar only one thin stroke is drawn, and the function returns
        // before any dots.
        if (IsGrandStaffDoubleBar(col, row)) {
            thin(x + 0.78f * v);
            SetPenWidthScaled(0.027f);
            SetBrushStyle(bsClear);
            return;
        }
        thin(x + 0.4f * v);
        thin(x + 0.6f * v);
        SetPenWidthScaled(0.027f);
        break;
    default:
        // The thin stroke moves 0.85 t left: width 20 gives t = 2, so it stands at x + 8.6 - 1.7 =
        // x + 6.9, with the thick stroke at x.
        b -= 0.85f * t;
        thick(x);
        thin(b);
        break;
    }

    SetBrushStyle(bsClear);
    const bool brace = cell.markType == kGrandStaffBrace;
    // A brace mark suppresses the ':' and ';' dots; '7' and '6' draw dots only on a Western row.
    const bool dotsRight = (cell.Note == ':' && !brace) || (westRow && cell.Note == '7');
    const bool dotsLeft = (cell.Note == ';' && !brace) || (westRow && cell.Note == '6');
    auto dot = [&](float dx, float dy) { DrawDotGlyph(d, dx, dy, cell, 1.4f, colour); };
    // Off a Western row cell.dot chooses the dots: 1 gives three, 2 one in the middle, any other
    // value two at the given heights, each measured up from y in cell heights.
    auto jianpuDots = [&](float dx, float twoHigh, float twoLow) {
        if (cell.dot == 1) {
            dot(dx, y - 0.51f * u);
            dot(dx, y - 0.305f * u);
            dot(dx, y - 0.1f * u);
        } else if (cell.dot == 2) {
            dot(dx, y - 0.305f * u);
        } else {
            dot(dx, y - twoHigh * u);
            dot(dx, y - twoLow * u);
        }
    };
    if (dotsRight) {
        if (!westRow) {
            jianpuDots(b + 0.2f * v, 0.43f, 0.18f);
        } else {
            // On a Western row ':' places its dots half a cell width further right than '7', and
            // ';' half a width further left than '6'.
            const float dx = cell.Note == ':' ? b + 0.5f * v - 0.35f * v : b - 0.35f * v;
            dot(dx, y - 0.4f * u);
            dot(dx, y - 0.15f * u);
        }
    }
    if (dotsLeft) {
        if (!westRow) {
            jianpuDots(b - 0.55f * v, 0.4f, 0.15f);
        } else {
            const float dx = cell.Note == ';' ? b - 0.55f * v : b + 0.5f * v - 0.55f * v;
            dot(dx, y - 0.4f * u);
            dot(dx, y - 0.15f * u);
        }
    }
    SetBrushStyle(bsClear);
}

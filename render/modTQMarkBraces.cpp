/*
 * Draws the marks that join rows at a system's left edge, from the cell's row down to its end row.
 * A top is the start y moved by markHAdj and MarkY; Bottom places the foot of the end row at the
 * staff size WestStaffSizeAt finds there, then adds the row offset and adjustments. Row positions
 * use the engine's base y unit, widths the current cell width from MainView(). The system bracket
 * keeps the entry colour for its pen and brush while a scoped guard switches CurColor to the main
 * layer colour.
 */
#include "render/modTQMarkBraces.h"

#include "model/modTQClefCodes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQWestStaff.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
// Accepts jEnd up to Rows itself.
bool EndRowOk(int jEnd) { return jEnd >= 0 && jEnd <= MainView()->Rows; }
// The top of `row`: rows stand a base unit apart, whatever the size of the
// staff the mark is drawn at.
float RowTop(const TDrawEngine* d, int row) {
    return static_cast<float>(d->GetBaseYUnit()) * static_cast<float>(row) + static_cast<float>(d->GetTopMarginPx());
}
// The foot of the mark's last row, at column col: a row high at the size of
// the staff there (its bottom line on a staff drawn reduced).
float YE(const TDrawEngine* d, int col, const TCell& c) {
    // e.g. base unit 40, margin 20, jEnd 3, Zoom and VerticalRate 1, cell height 40 and a staff
    // drawn at 0.7: 140 + 28 = 168.
    return RowTop(d, c.jEnd) + static_cast<float>(MainView()->GetCellHeightAt(WestStaffSizeAt(col, c.jEnd)));
}
float Adj(int v) { return static_cast<float>(v); }

// The mark's top and bottom: g = 0.05 H h at both ends, MarkY moving the
// whole and EndYAdj the bottom.
float Bottom(const TDrawEngine* d, int col, int row, const TCell& c) {
    const float H = YUnit();
    // markHAdj lowers the bottom 0.05 H per step, just as the callers raise the top by that much.
    return YE(d, col, c) + MarkOffsetDownOnRow(*d, c, col, row) + 0.05f * H * Adj(c.markHAdj) +
           0.05f * H * Adj(c.MarkY + c.EndYAdj);
}

// Draws in the normal colour while it lives.
class TNormalColour {
public:
    // Saves CurColor and switches to MainLayerColor; the destructor puts it back, also when an
    // exception leaves the scope.
    explicit TNormalColour(TDrawEngine* d) : d_(d), saved_(d->CurColor) { d->CurColor = d->MainLayerColor; }
    ~TNormalColour() { d_->CurColor = saved_; }
    TNormalColour(const TNormalColour&) = delete;
    TNormalColour& operator=(const TNormalColour&) = delete;

private:
    TDrawEngine* d_;
    TColor saved_;
};

} // namespace

void DrawCurlyBraceMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, bool,
                        bool rightFacing) {
    if (!EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float top = y - 0.05f * H * Adj(cell.markHAdj) + 0.05f * H * Adj(cell.MarkY);
    const float bottom = Bottom(d, col, row, cell);
    const float mid = (top + bottom) / 2.0f, r = 0.3f * W, xb = x + 0.35f * W;
    SetPenColor(d->CurColor);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    // The brace is six pieces: a quarter arc at the top, a straight side, two quarter arcs meeting
    // at mid, another straight side and a quarter arc at the bottom; "{" sits 0.4 W right of xb,
    // "}" 0.2 W.
    if (!rightFacing) {
        const float xl = xb + 0.4f * W;
        DrawArcPolyline(xl + r, top + r, r, 180, 270);
        DrawLine(xl, top + r, xl, mid - r);
        DrawArcPolyline(xl - r, mid - r, r, 0, 90);
        DrawArcPolyline(xl - r, mid + r, r, 270, 360);
        DrawLine(xl, mid + r, xl, bottom - r);
        DrawArcPolyline(xl + r, bottom - r, r, 90, 180);
        // Only the "{" form adds this extra segment from wherever the last arc left the pen.
        CanvasLineTo(xl, bottom - 1.5f * r);
    } else {
        const float xl = xb + 0.2f * W;
        DrawArcPolyline(xl - r, top + r, r, 270, 360);
        DrawLine(xl, top + r, xl, mid - r);
        DrawArcPolyline(xl + r, mid - r, r, 90, 180);
        DrawArcPolyline(xl + r, mid + r, r, 180, 270);
        DrawLine(xl, mid + r, xl, bottom - r);
        DrawArcPolyline(xl - r, bottom - r, r, 0, 90);
    }
    // Puts the pen width back to 0.027 for the drawers that follow.
    SetPenWidthScaled(0.027f);
}

void DrawStartBracketMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, bool bar) {
    if (!EndRowOk(cell.jEnd) || cell.jEnd - row < 0)
        return;
    const float W = XUnit(), H = YUnit();
    // At column 0 the bracket moves a further 0.52 W left, to a full cell left of x.
    const float xl = x - 0.48f * W - (col == 0 ? 0.52f * W : 0.0f);
    const float top = y - 0.05f * H * Adj(cell.markHAdj) + 0.05f * H * Adj(cell.MarkY);
    const float bottom = Bottom(d, col, row, cell);
    // The image is 0.6 W wide and stretched to the span's height; the optional bar stands a full
    // cell right of xl.
    d->DrawSymbolBitmap(xl + 0.4f * W, top, 0.6f * W, siStartBrack, bottom - top);
    if (bar)
        FillBar(xl + W, top, static_cast<int>(0.12f * W), static_cast<int>(bottom - top), -1);
    if (IsJianpuMusicRow(row))
        DrawRepeatDotsColumn(d, xl + 1.1f * W, top, row, cell);
}

void DrawSystemBracketMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell) {
    if (!EndRowOk(cell.jEnd) || cell.jEnd - row < 0)
        return;
    const float W = XUnit(), H = YUnit();
    const bool clef = IsClefCell(cell);
    // markWAdj shifts the bracket 0.02 W per step; e.g. column 0, not a clef, markWAdj 0: xs = x -
    // 0.5 W + 0.37 W = x - 0.13 W.
    float xs = x + 0.02f * W * Adj(cell.markWAdj);
    if (clef || col == 0)
        xs -= 0.5f * W;
    xs += clef ? 0.35f * W : 0.37f * W;
    const float r = 0.3f * W;
    // The bracket is the system's: its ends stand past the outer lines by
    // rows of the page, whatever the size of the staff it is written on.
    const float B = static_cast<float>(d->GetBaseYUnit());
    const float top = y - 0.05f * H * Adj(cell.markHAdj) + 0.05f * H * Adj(cell.MarkY) - 0.15f * B;
    const float bottom = Bottom(d, col, row, cell) + (clef ? 0.2f : 0.15f) * B;
    // Pen and brush keep this entry colour; from the next line on, CurColor is the main layer
    // colour until the function returns.
    const TColor colour = d->CurColor;
    SetBrushStyle(bsSolid);
    SetBrushColor(colour);
    TNormalColour normal(d);
    FillBar(xs + 0.5f * r, top + 0.5f * r, static_cast<int>(0.12f * W), static_cast<int>(bottom - top - r), -1);
    SetPenWidthScaled(0.057f);
    SetPenColor(colour);
    SetPenStyle(psSolid);
    // Quarter arcs of radius 0.3 W form the hooks at both ends, at pen width 0.057.
    DrawArcPolyline(xs, top, r, 0, 90);
    DrawArcPolyline(xs, bottom, r, 270, 360);
    SetBrushStyle(bsClear);
    FillBar(xs - 0.2f * r, top + r, static_cast<int>(0.144f * W), static_cast<int>(bottom - top - 2.0f * r), -1);
    // A clef cell spanning rows and columns, without sbHideEndLine in playDur, also gets a closing
    // bar at its end column's right edge, from the foot of the start row to the top of the end
    // row; rows that meet give y2 <= y1 and no bar.
    if (clef && cell.jEnd > 0 && cell.iEnd > 0 && (cell.playDur & sbHideEndLine) == 0) {
        const float y1 = RowTop(d, row) + H;
        const float y2 = RowTop(d, cell.jEnd);
        const float xe = W * static_cast<float>(cell.iEnd + 1) + static_cast<float>(d->GetLeftMarginPx());
        if (y2 > y1)
            FillBar(xe, y1, static_cast<int>(0.12f * W), static_cast<int>(y2 - y1), -1);
    }
    if (IsJianpuMusicRow(row))
        DrawRepeatDotsColumn(d, xs + 0.3f * W, top, row, cell);
    SetPenWidthScaled(0.027f);
}

void DrawSquareBracketMark(TDrawEngine*, float x, float y, int col, int row, const TCell& cell) {
    if (!EndRowOk(cell.jEnd) || cell.jEnd - row < 0)
        return;
    const float W = XUnit(), H = YUnit();
    const float t = 0.12f * W;
    const bool flipped = (cell.option & kOptMarkBelow) != 0;
    float xp = x + 0.05f * W * Adj(cell.markWAdj);
    const float yp = y + 0.05f * W * Adj(cell.MarkY);
    // Unflipped at column 0 the bracket moves 0.6 W into the margin; flipped, it moves a cell
    // right and its arms reach left.
    if (!flipped && col == 0)
        xp -= 0.6f * W;
    if (flipped)
        xp += W;
    const float arm = W * (0.05f * Adj(cell.markHAdj) + 0.3f);
    // The height covers the rows from row to jEnd plus 0.99 of one, plus 0.05 H per EndYAdj step,
    // truncated; e.g. H 40, three rows apart, EndYAdj 0: 40 x 3.99 = 159.6, so 159.
    const int L = static_cast<int>(H * (static_cast<float>(cell.jEnd - row) + 0.99f) + 0.05f * H * Adj(cell.EndYAdj));
    const float fl = static_cast<float>(L);
    if (!flipped) {
        // The vertical bar is 1.5 t wide; the two arms lie along the top and at yp + L.
        FillBar(xp, yp, static_cast<int>(1.5f * t), L, -1);
        FillBar(xp, yp, static_cast<int>(arm + 1.5f * t), static_cast<int>(t), -1);
        FillBar(xp, yp + fl, static_cast<int>(arm + 1.5f * t), static_cast<int>(t), -1);
    } else {
        FillBar(xp - t, yp, static_cast<int>(1.5f * t), L, -1);
        FillBar(xp - arm - 2.0f * t, yp, static_cast<int>(arm + t), static_cast<int>(t), -1);
        FillBar(xp - arm - 2.0f * t, yp + fl, static_cast<int>(arm + 2.0f * t), static_cast<int>(t), -1);
    }
}

/*
 * Draws the arrow and line spanning marks from the dispatcher's start point to the cell's end
 * column and row. Each function takes its pixel units from MainView(), turns the end indices into
 * page pixels with the engine's margins, and adds the cell's adjustments (markHAdj, markWAdj,
 * MarkY, EndYAdj) in fractions of a unit. MarkOffsetDownOnRow and CellMovedAcross shift the far
 * end the way the start was already shifted. All drawing goes through the shared canvas pen and
 * brush.
 */
#include "render/modTQMarkArrows.h"

#include <algorithm>
#include <cmath>

#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

constexpr float kPi = 3.1415925f;

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
bool Flipped(const TCell& c) { return (c.option & kOptMarkBelow) != 0; }
// Both bounds accept iEnd == Cols and jEnd == Rows.
bool EndColumnOk(int iEnd) { return iEnd >= 0 && iEnd <= MainView()->Cols; }
bool EndRowOk(int jEnd) { return jEnd >= 0 && jEnd <= MainView()->Rows; }
// The right edge of the end column: iEnd + 1 cells past the left margin; e.g. iEnd 3, cell width
// 20, margin 30 give 110.
float XE(const TDrawEngine* d, const TCell& c) {
    return XUnit() * static_cast<float>(c.iEnd + 1) + static_cast<float>(d->GetLeftMarginPx());
}
float YE(const TDrawEngine* d, const TCell& c) {
    return YUnit() * static_cast<float>(c.jEnd + 1) + static_cast<float>(d->GetTopMarginPx());
}

} // namespace

void DrawVerticalArrowMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell,
                           bool strokes) {
    if (!EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), B = static_cast<float>(d->GetBaseYUnit());
    const float h = static_cast<float>(cell.markHAdj), m = static_cast<float>(cell.MarkY),
                e = static_cast<float>(cell.EndYAdj);
    // The stroke spacing; with B 40 and markHAdj 0, g is 8 pixels, and markHAdj 4 makes it 0.
    const float g = B * (0.2f - h * 0.05f);
    const float xc = x + 0.5f * W;
    float top = y + g + B * m * 0.05f;
    // The bottom stands g above the foot of the end row, reckoned in base units B; MarkY moves
    // both ends, EndYAdj only the bottom.
    float bottom = B * static_cast<float>(cell.jEnd + 1) + static_cast<float>(d->GetTopMarginPx()) - g +
                   MarkOffsetDownOnRow(*d, cell, col, row) + B * (m + e) * 0.05f;
    // The shaft width truncates; e.g. W 25 gives 0.06 x 25 = 1.5, so 1 pixel.
    FillBar(xc - 0.015f * W, top, static_cast<int>(0.06f * W), static_cast<int>(bottom - top), -1);
    if (!Flipped(cell)) {
        // The end that carries the head is then shortened by 0.3 B, so the strokes keep clear of
        // it.
        DrawArrowHead(xc, top - 0.05f * B, xc, bottom, 0.4f * W);
        top += 0.3f * B;
    } else {
        DrawArrowHead(xc + 0.01f * W, bottom + 0.05f * B, xc + 0.01f * W, top, 0.4f * W);
        bottom -= 0.3f * B;
    }
    // A spacing that is not positive (a large height adjustment) draws no strokes.
    if (strokes && g > 0.0f)
        for (float s = top + g; s < bottom; s += g)
            FillBar(xc - 0.2f * W, s, static_cast<int>(0.42f * W), static_cast<int>(0.03f * B), -1);
}

void DrawCurvedArrowPath(TDrawEngine*, float x1, float y1, float x2, float y2, int side, const TCell& cell) {
    const float W = XUnit(), H = YUnit();
    // Only the middle x of the two ends is used: the circle passes through (xm, y1) and, symmetric
    // about cy, (xm, y2). With both ends at one height, dd and r are 0 and the path shrinks to a
    // point.
    const float xm = (x1 + x2) / 2.0f;
    const float dd = 0.7f * std::fabs(y2 - y1);
    const float cx = side == 1 ? xm + dd : xm - dd;
    const float cy = (y1 + y2) / 2.0f;
    const float r = std::hypot(xm - cx, y1 - cy);
    const float a0 = std::atan2(cy - y1, xm - cx);
    const float start = side == 0 ? -a0 : a0;
    // e.g. y1 0, y2 100, side 0: centre 70 left of xm, r about 86, a0 about 0.62; 13 steps run
    // from -a0 to a0, from (xm, y1) to (xm, y2). Side 1 runs from (xm, y2) to (xm, y1).
    const float step = side == 0 ? 2.0f * a0 / 13.0f : 2.0f * (kPi - a0) / 13.0f;
    const auto px = [&](int i) { return cx + r * std::cos(start + static_cast<float>(i) * step); };
    const auto py = [&](int i) { return cy + r * std::sin(start + static_cast<float>(i) * step); };
    const float dx = 0.8f * 0.15f * W, dy = 0.2f * H;
    const bool flipped = Flipped(cell);
    // The tail tick, 0.12 W across and 0.2 H down, leads into the first point unflipped and leaves
    // the last point when flipped.
    if (!flipped) {
        if (side == 1)
            CanvasMoveTo(px(0) + dx, py(0) - dy);
        else
            CanvasMoveTo(px(0) - dx, py(0) + dy);
        CanvasLineTo(px(0), py(0));
    } else {
        CanvasMoveTo(px(0), py(0));
    }
    for (int i = 1; i <= 13; ++i)
        CanvasLineTo(px(i), py(i));
    if (flipped) {
        if (side == 1)
            CanvasLineTo(px(13) + dx, py(13) + dy);
        else
            CanvasLineTo(px(13) - dx, py(13) - dy);
    }
}

void DrawCurvedArrowMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int side,
                         float extra) {
    if (!EndColumnOk(cell.iEnd) || !EndRowOk(cell.jEnd))
        return;
    const float H = YUnit();
    const float h = static_cast<float>(cell.markHAdj), m = static_cast<float>(cell.MarkY),
                e = static_cast<float>(cell.EndYAdj);
    // Unlike the vertical arrow, g and the ends here use YUnit(), the current cell height.
    const float g = H * (0.2f - h * 0.05f);
    const float y1 = y + g + H * m * 0.05f;
    // extra shifts the end across by row heights H, not cell widths.
    const float x2 = XE(d, cell) + CellMovedAcross(*d, cell, col, row) + H * extra;
    const float y2 = YE(d, cell) - g + MarkOffsetDownOnRow(*d, cell, col, row) + H * (m + e) * 0.05f;
    DrawCurvedArrowPath(d, x, y1, x2, y2, side, cell);
}

void DrawHookArrowMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell) {
    if (!EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    float xa = x, xb = XE(d, cell) + CellMovedAcross(*d, cell, col, row), t = 0.2f * W;
    // Only a span of at least a cell plus 2 pixels has both ends pulled in by t = 0.2 W; a
    // narrower one keeps them and shrinks t to 0.12 W.
    if (xb - xa >= W + 2.0f) {
        xa += t;
        xb -= t;
    } else {
        t = 0.6f * t;
    }
    const float ys = y + H * static_cast<float>(cell.MarkY) * 0.05f;
    // Jianpu sound cells lift the arc's chord 0.3 H above the start; others drop it 0.7 H below.
    const float yb = IsJianpuSound(cell) ? ys - 0.3f * H : ys + 0.7f * H;
    // The centre lies the chord's width below it; e.g. a 40-pixel chord gives r = hypot(20, 40),
    // about 44.7, and a0 = atan2(40, 20), about 1.107.
    const float xm = (xa + xb) / 2.0f, cy = yb + std::fabs(xa - xb);
    const float r = std::hypot(xa - xm, yb - cy);
    const float a0 = std::atan2(cy - yb, xb - xm);
    // Ten steps sweep from a0 to pi - a0 over the top, so the path runs from xb back to xa; the
    // tick at 469 comes into xb from 2t left and t below.
    const float step = 2.0f * (1.5707963f - a0) / 10.0f;
    const auto px = [&](int i) { return xm + r * std::cos(a0 + static_cast<float>(i) * step); };
    const auto py = [&](int i) { return cy - r * std::sin(a0 + static_cast<float>(i) * step); };
    CanvasMoveTo(px(0) - 2.0f * t, py(0) + t);
    for (int i = 0; i <= 10; ++i)
        CanvasLineTo(px(i), py(i));
}

void DrawStraightLineMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int) {
    if (!EndColumnOk(cell.iEnd) || !EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float h = static_cast<float>(cell.markHAdj), m = static_cast<float>(cell.MarkY),
                e = static_cast<float>(cell.EndYAdj);
    // markHAdj lengthens the line at both ends: g raises the start and lowers the end by the same
    // amount.
    const float g = H * h * 0.05f;
    const float xs = x + 0.4f * W;
    const float ys = y - g + H * m * 0.05f;
    const float ye = YE(d, cell) + MarkOffsetDownOnRow(*d, cell, col, row) + g + H * (m + e) * 0.05f;
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    // Across columns, the line ends iEnd - col cells on, plus 0.2 cell per markWAdj step; flipped,
    // it runs from the far top down to the near bottom. A one-column mark draws two verticals at
    // 0.4 and 0.6 of the cell.
    if (col < cell.iEnd) {
        const float xe = xs + W * (static_cast<float>(cell.iEnd - col) + static_cast<float>(cell.markWAdj) * 0.2f);
        if (Flipped(cell))
            DrawLine(xe, ys, xs, ye);
        else
            DrawLine(xs, ys, xe, ye);
    } else {
        DrawLine(xs, ys, xs, ye);
        DrawLine(x + 0.6f * W, ys, x + 0.6f * W, ye);
    }
    // Puts the pen width back to 0.027 for the drawers that follow.
    SetPenWidthScaled(0.027f);
}

void DrawRingBracketMark(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row) {
    if (!EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float xe = XE(d, cell) + CellMovedAcross(*d, cell, col, row) + W * static_cast<float>(cell.markWAdj) * 0.1f;
    // k, the arm length, is held to at least 0.01 H; e.g. markHAdj -4 gives 0, raised to 0.01 H.
    float k = std::max((static_cast<float>(cell.markHAdj) * 0.05f + 0.2f) * H, 0.01f * H);
    float yl = y - k + 0.95f * H;
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    if (Flipped(cell)) {
        // Flipped, the line lands at y + k + 0.15 H and the negated k turns the arms upward.
        yl += 2.0f * k - 0.8f * H;
        k = -k;
    }
    yl += H * static_cast<float>(cell.MarkY) * 0.05f;
    // A span of less than one column gets a plain open bracket without rings.
    if (cell.iEnd - col < 1) {
        CanvasMoveTo(x, yl + k);
        CanvasLineTo(x, yl);
        CanvasLineTo(xe, yl);
        CanvasLineTo(xe, yl + k);
        return;
    }
    const float xm = (x + xe) / 2.0f, r = 0.25f * W;
    SetBrushStyle(bsClear);
    CanvasMoveTo(x, yl + k);
    CanvasLineTo(x, yl);
    CanvasLineTo(xm - 0.9f * W, yl);
    CanvasMoveTo(xm + 0.9f * W, yl);
    CanvasLineTo(xe, yl);
    CanvasLineTo(xe, yl + k);
    DrawEllipse(xm - 0.4f * W - r, yl - r, xm - 0.4f * W + r, yl + r);
    DrawEllipse(xm + 0.4f * W - r, yl - r, xm + 0.4f * W + r, yl + r);
}

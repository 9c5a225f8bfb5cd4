/*
 * Draws the marks that run from one cell to another, such as brackets, hooked lines, hairpins,
 * straight and slanted lines and arrows, slash strokes, boxes and bar brackets. Each drawer takes
 * the start point its caller worked out. It finds the far end from the cell's iEnd column or jEnd
 * row, the engine's page margins, and the cell-offset helpers. The cell's markWAdj, markHAdj,
 * MarkY and EndYAdj fields nudge length, height, start and end by small fractions of a unit.
 * Neighbouring cells are read through MarkCellAt, which looks only in the current layer's current
 * page and returns null outside it.
 */
#include "render/modTQMarkLines.h"

#include <algorithm>
#include <cmath>

#include "model/modTQCellHelpers.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "render/modTQCurves.h"
#include "render/modTQBarLine.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {


float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
// This is the engine's base row height. The hooked line, the vertical line and the slant arrow
// measure heights with it, rather than with the view's cell height.
float BUnit(const TDrawEngine* d) { return static_cast<float>(d->GetBaseYUnit()); }
float X0(const TDrawEngine* d) { return static_cast<float>(d->GetLeftMarginPx()); }
float Y0(const TDrawEngine* d) { return static_cast<float>(d->GetTopMarginPx()); }

// A set bit mirrors the mark, so its hooks, arcs and openings turn the other way.
bool Flipped(const TCell& c) { return (c.option & kOptMarkBelow) != 0; }
// An end column or row the page holds (its spare column and row included).
bool EndColumnOk(int iEnd) { return iEnd >= 0 && iEnd <= MainView()->Cols; }
bool EndRowOk(int jEnd) { return jEnd >= 0 && jEnd <= MainView()->Rows; }

bool IsSquareBracketKind(int kind) { return kind == mkBracket || kind == mkBracketStartHook || kind == mkBracketEndHook; }

// The cell's d (octave dots) and UL (underlines), 0 outside the page.
int DotsAt(int col, int row) {
    const TCell* c = MarkCellAt(col, row);
    return c ? c->dot : 0;
}
int UnderlinesAt(int col, int row) {
    const TCell* c = MarkCellAt(col, row);
    return c ? c->UL : 0;
}

// The hairpins' highlight: an adjusted crescendo rate shows in the highlight
// colour where colours are shown.
void HairpinPen(TDrawEngine* d, const TCell& cell) {
    // The pen is always made solid. The highlight colour replaces it only when all of these hold:
    // a rate adjustment, output kind 0 or colour output, a current colour other than the
    // hidden-layer colour, and ShowChangedRed set. The hairpin drawers set the pen back to
    // CurColor when they finish.
    SetPenStyle(psSolid);
    const TMainView* mv = MainView();
    if (HasCrescRateAdj(cell) && (d->GetOutputKind() == 0 || mv->OutputInColor) &&
        d->CurColor != d->HidenLayerColor && d->ShowChangedRed)
        SetPenColor(GetHighlightColor(d));
}

} // namespace

const TCell* MarkCellAt(int col, int row) {
    TMainView* mv = MainView();
    // Only layers 0 and 1 are looked up. The page is indexed by row and then by column, and each
    // index is checked against the real vector sizes, so a column past a short row's end returns
    // null.
    if (CurLayer < 0 || CurLayer > 1 || col < 0 || row < 0)
        return nullptr;
    const TLayer& layer = mv->PageSets[static_cast<size_t>(CurLayer)];
    if (mv->CurPage < 0 || static_cast<size_t>(mv->CurPage) >= layer.size())
        return nullptr;
    const TPage& page = layer[static_cast<size_t>(mv->CurPage)];
    if (static_cast<size_t>(row) >= page.size() || static_cast<size_t>(col) >= page[static_cast<size_t>(row)].size())
        return nullptr;
    return &page[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// ---- brackets ----

void DrawBracketMark(TDrawEngine* d, float x, float y, const TCell& cell, int ends, int col, int row, int mode) {
    // E is the end cell. It must exist for anything to be drawn; it sets the height when ends is
    // 2, and the join tests below read it.
    const TCell* E = MarkCellAt(cell.iEnd, row);
    if (!EndColumnOk(cell.iEnd) || !E)
        return;
    const TMainView* mv = MainView();
    const float W = XUnit(), H = YUnit();
    const bool flipped = Flipped(cell);
    const int h = cell.markHAdj, w = cell.markWAdj, m = cell.MarkY, e = cell.EndYAdj;
    const float xe0 = X0(d) + W * static_cast<float>(cell.iEnd) + CellMovedAcross(*d, cell, col, row);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);

    bool startJoin = false, endJoin = false;
    // Joins are only looked for in mode 0 for a mark below the notes. Such a mark first drops 1.5
    // rows under a music row, or 0.5 otherwise. endJoin is then set if the end cell, or the end
    // column's cell one row below (which must be flipped) or one row above, holds a square bracket
    // or a hooked line.
    if (mode == 0 && flipped) {
        bool music = IsMusicRow(row);
        y += music ? 1.5f * H : 0.5f * H;
        if (!music && row > 0)
            music = IsMusicRow(row - 1);
        if (music) {
            const auto joins = [](const TCell* c, bool needFlipped) {
                return c && (IsSquareBracketKind(c->markType) || c->markType == mkHookedLine) && (!needFlipped || Flipped(*c));
            };
            endJoin = (IsSquareBracketKind(E->markType) && Flipped(*E)) || (E->markType == mkHookedLine && !Flipped(*E));
            if (!endJoin && row < mv->Rows - 1)
                endJoin = joins(MarkCellAt(cell.iEnd, row + 1), true);
            if (!endJoin && row > 0)
                endJoin = joins(MarkCellAt(cell.iEnd, row - 1), false);
            // The rows row+1, row and row-1 are tried in that order, each scanned leftward from
            // col. startJoin is set by a flipped cell that is a hooked line or a bracket ending at
            // col, and the first hit stops both loops.
            for (int r : {row + 1, row, row - 1}) {
                if (startJoin || r < 0 || r >= mv->Rows)
                    continue;
                for (int c = col; c >= 0 && !startJoin; --c) {
                    const TCell* s = MarkCellAt(c, r);
                    if (!s || !Flipped(*s))
                        continue;
                    startJoin = ((IsSquareBracketKind(s->markType) || s->markType == mkHookedLine) && s->iEnd == col) ||
                                s->markType == mkHookedLine;
                }
            }
        }
    }

    // k is the hook depth: 0.2 H at markHAdj 0, plus 0.05 H per step, but never below 0.01 H. For
    // markHAdj -5 the sum is -0.05, so the floor gives 0.01 H.
    float k = std::max((static_cast<float>(h) * 0.05f + 0.2f) * H, 0.01f * H);
    y -= k;

    // With ends 2 the end cell decides the height; otherwise the start cell does. A cell that is
    // neither a Jianpu sound nor vertical gets a fixed 0.95 H. The others are adjusted for what
    // stands above or below the note.
    const TCell& T = ends == 2 ? *E : cell;
    if (!IsJianpuSound(T) && !IsVerticalCell(T)) {
        y += 0.95f * H;
    } else {
        y -= 0.2f * H;
        if (IsVerticalCell(T)) {
            const float n = static_cast<float>(cell.CompressNotes().size());
            // Each compressed note beyond two raises the bracket 0.55 H times fontSizeR. For
            // example, 4 notes at fontSizeR 1 rise 1.1 H beyond the base 0.1 H.
            y += -0.1f * H - std::max(0.0f, T.fontSizeR - 1.0f) * 0.9f * H - (n - 2.0f) * H * cell.fontSizeR * 0.55f;
        } else if (HasUpNote(T)) {
            y += -0.1f * H - std::max(0.0f, T.fontSizeR - 1.0f) * 0.9f * H;
        } else if (HasUpNoteKind1(cell)) {
            // no change
        } else {
            // iEnd may be the spare column, so the dot scan stops at the page's last real column.
            const int last = std::min<int>(cell.iEnd, mv->Cols - 1);
            if (!flipped) {
                int D = 0;
                for (int c = col; c <= last; ++c)
                    D = std::max(D, DotsAt(c, row));
                // Above the notes, the most dots in the span lift the bracket 0.2 H for each dot
                // beyond one. With no dots the net shift is 0.35 H down; with 2 dots it is 0.05 H
                // up.
                y += 0.15f * H - static_cast<float>(D - 1) * 0.2f * H;
            } else {
                // Below the notes, D keeps the lowest dot count and U the most underlines,
                // starting from 1. Example: D = -2 and U = 2 give 2 H + 0.26 H + 0.08 H = 2.34 H
                // down.
                int D = 0, U = 1;
                for (int c = col; c <= last; ++c) {
                    D = std::min(D, DotsAt(c, row));
                    U = std::max(U, UnderlinesAt(c, row));
                }
                y += 2.0f * H - static_cast<float>(D) * 0.13f * H + static_cast<float>(U - 1) * 0.08f * H;
            }
        }
    }

    // ends picks the hooks. With 0 both are drawn. With 1 only the start hook is drawn, and the
    // line runs to the end column's far edge. With 2 only the end hook is drawn, and the line
    // starts at x itself.
    if (ends != 2)
        x += 0.5f * W;
    float xe = xe0 + (ends == 1 ? W : 0.5f * W);
    xe += 0.1f * W * static_cast<float>(w);
    // A two-hook bracket shorter than half a column is reset to exactly 0.5 W, centred on the
    // middle of the start column.
    if (ends == 0 && xe - x < 0.5f * W) {
        x -= 0.25f * W;
        xe = x + 0.5f * W;
    }
    // A joined end turns its vertical hook into a slant 0.1 W wide.
    const float si = startJoin ? 0.1f * W : 0.0f;
    const float ei = endJoin ? 0.1f * W : 0.0f;
    // For a mark below the notes, the line moves down by 2k - 0.8 H and k is negated, so the hooks
    // point up.
    if (flipped) {
        y += 2.0f * k - 0.8f * H;
        k = -k;
    }
    const float y1 = y + 0.1f * H * static_cast<float>(m);
    const float y2 = y1 + 0.05f * H * static_cast<float>(e);
    if (ends == 2) {
        CanvasMoveTo(x, y1);
    } else {
        CanvasMoveTo(x, y1 + k);
        CanvasLineTo(x + si, y1);
    }
    CanvasLineTo(xe - ei, y2);
    if (ends != 1)
        CanvasLineTo(xe, y2 + k);

    // The note count is centred between the two ends at the line's start height. A count of 0
    // draws no number.
    if (IsTupletMarkCell(cell)) {
        const int n = CountNotesInSpan(col, row, cell.iEnd, CurLayer);
        if (n != 0)
            DrawTupletNumber(d, TupletNumberStartCentredOn(n, (x + xe) / 2.0f, W), y1, n, true);
    }
    SetPenWidthScaled(0.027f);
}

bool HasRoundBracketEndingAt(TDrawEngine*, int col, int row) {
    // Every column left of col is scanned. A both-ended or end-only round bracket whose iEnd is
    // col counts as a match.
    for (int c = col - 1; c >= 0; --c) {
        const TCell* s = MarkCellAt(c, row);
        if (s && (s->markType == mkRoundBracket || s->markType == mkRoundBracketEnd) && s->iEnd == col)
            return true;
    }
    return false;
}

bool HasRoundBracketStartingAt(TDrawEngine*, int col, int row) {
    const TCell* s = MarkCellAt(col, row);
    // Only the cell at col itself is checked. Both-ended and start-only round brackets count.
    return s && (s->markType == mkRoundBracket || s->markType == mkRoundBracketStart);
}

void DrawRoundBracketMark(TDrawEngine* d, float x, float y, const TCell& cell, int ends, int col, int row) {
    const TCell* E = MarkCellAt(cell.iEnd, row);
    if (!EndColumnOk(cell.iEnd) || !E)
        return;
    const float W = XUnit(), H = YUnit();
    const bool flipped = Flipped(cell);
    const int h = cell.markHAdj, w = cell.markWAdj, m = cell.MarkY, e = cell.EndYAdj;
    const float xe0 = X0(d) + W * static_cast<float>(cell.iEnd) + CellMovedAcross(*d, cell, col, row);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);

    float k = std::max((static_cast<float>(h) * 0.05f + 0.2f) * H, 0.01f * H);
    y -= k;
    const TCell& T = ends == 2 ? *E : cell;
    if (!IsJianpuSound(T) && !IsVerticalCell(T)) {
        y += 0.95f * H;
    } else {
        // Unlike the square bracket, the lift depends on the side: 0.4 H below the notes, 0.12 H
        // above. The vertical test reads the cell's Attr.
        y -= flipped ? 0.4f * H : 0.12f * H;
        if (IsVerticalAttr(T.Attr)) {
            const float n = static_cast<float>(cell.CompressNotes().size());
            y += -0.1f * H - std::max(0.0f, T.fontSizeR - 1.0f) * 0.9f * H - (n - 2.0f) * H * cell.fontSizeR * 0.55f;
        } else if (HasUpNote(T)) {
            y += -0.1f * H - std::max(0.0f, T.fontSizeR - 1.0f) * 0.9f * H;
        } else if (HasUpNoteKind1(cell)) {
            // no change
        } else if (!flipped) {
            // The end cells count in full, but inner columns count one dot less. Example: 1 dot at
            // each end and 3 in the middle give D = 2, for a shift of 0.05 H up.
            int D = std::max({0, DotsAt(col, row), DotsAt(cell.iEnd, row)});
            for (int c = col + 1; c < cell.iEnd; ++c)
                D = std::max(D, DotsAt(c, row) - 1);
            y += 0.15f * H - static_cast<float>(D - 1) * 0.2f * H;
        } else {
            // D and U both start at 0 here, and inner columns again count one less. Example: D =
            // -1 and U = 1 give 2 + 0.15 + 0.1 = 2.25 H down.
            int D = std::min({0, DotsAt(col, row), DotsAt(cell.iEnd, row)});
            int U = std::max({0, UnderlinesAt(col, row), UnderlinesAt(cell.iEnd, row)});
            for (int c = col + 1; c < cell.iEnd; ++c) {
                if (DotsAt(c, row) < 0)
                    D = std::min(D, DotsAt(c, row) + 1);
                if (UnderlinesAt(c, row) > 0)
                    U = std::max(U, UnderlinesAt(c, row) - 1);
            }
            y += 2.0f * H - static_cast<float>(D) * 0.15f * H + static_cast<float>(U) * 0.1f * H;
        }
    }

    if (ends != 2)
        x += 0.5f * W;
    float xe = xe0 + (ends == 1 ? W : 0.5f * W);
    xe += 0.1f * W * static_cast<float>(w);
    if (ends == 0 && xe - x < 0.5f * W) {
        x -= 0.25f * W;
        xe = x + 0.5f * W;
    }
    if (flipped) {
        y += 2.0f * k - 0.8f * H;
        k = -k;
    }
    const float y1 = y + 0.05f * H * static_cast<float>(m);
    const float y2 = y1 + 0.05f * H * static_cast<float>(e);

    // Under a Western staff, a bracket with no neighbour reaches past its columns.
    const int page = MainView()->CurPage;
    // This applies when the mark is flipped and the row one or two above is Western. An end with
    // no neighbouring round bracket, none ending at the start column or starting at the end
    // column, is stretched 0.35 W outward.
    if (flipped && row > 0 && (IsWestRow(row - 1, 5, page) || (row > 1 && IsWestRow(row - 2, 5, page)))) {
        const int kind = cell.markType;
        if ((kind == mkRoundBracket || kind == mkRoundBracketStart) && !HasRoundBracketEndingAt(d, col, row))
            x -= 0.35f * W;
        if ((kind == mkRoundBracket || kind == mkRoundBracketEnd) && !HasRoundBracketStartingAt(d, cell.iEnd, row))
            xe += 0.35f * W;
    }

    // k is already negative when flipped, so r is too. s undoes that sign, so both ends move
    // inward by |r| and the arcs sit inside the span.
    const float r = 0.7f * k;
    const float s = flipped ? -1.0f : 1.0f;
    if (ends != 2) {
        x += s * r;
        if (flipped)
            DrawArcPolyline(x, y1 + r, r, 270, 360);
        else
            DrawArcPolyline(x, y1 + r, r, 180, 270);
    }
    xe -= s * r;
    // The straight part is raised one pixel above y1 and y2.
    DrawLine(x, y1 - 1.0f, xe, y2 - 1.0f);
    if (ends != 1) {
        if (flipped)
            DrawArcPolyline(xe, y2 + r, r, 180, 270);
        else
            DrawArcPolyline(xe, y2 + r, r, 270, 360);
    }
}

void DrawHookedLineMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell) {
    if (!EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), B = BUnit(d);
    if (IsWestRow(row, 0, MainView()->CurPage))
        y += 1.35f * B;
    const float xs = x + 0.5f * W;
    // t is each hook's horizontal run, and v its vertical height, 4 t. Example with markHAdj 0 and
    // W = 20: t = 2 and v = 8.
    const float t = (static_cast<float>(cell.markHAdj) * 0.02f + 0.1f) * W;
    const float v = Flipped(cell) ? -4.0f * t : 4.0f * t;
    const float xe = X0(d) + (0.1f * static_cast<float>(cell.markWAdj) + static_cast<float>(cell.iEnd) + 0.5f) * W +
                     CellMovedAcross(*d, cell, col, row);
    // MarkY and yAdj each weigh 0.05. With both at zero the line sits 0.5 B below y.
    const float ys = y + (0.05f * static_cast<float>(cell.MarkY) + 0.05f * cell.yAdj + 1.0f) * 0.5f * B;
    const float ye = ys + 0.02f * B * static_cast<float>(cell.EndYAdj);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    // The two hooks point opposite ways: the start hook's tip is v above the line and the end
    // hook's tip is v below it; flipping reverses both.
    CanvasMoveTo(xs, ys - v);
    CanvasLineTo(xs + t, ys);
    CanvasLineTo(xe - t, ye);
    CanvasLineTo(xe, ye + v);
    SetPenWidthScaled(0.027f);
}

// ---- hairpins and lines ----

namespace {

// A hairpin's middle line stands this far below its point, in rows; its legs
// part by the half opening at the wide end (twice that for an open one).
constexpr float kHairpinMiddle = 0.5f;
float HairpinHalfOpening(const TCell& cell) {
    // The result is in rows: 0.1 plus 0.05 per markHAdj step, never below 0.01. markHAdj 2, for
    // example, gives 0.2.
    return std::max(static_cast<float>(cell.markHAdj) * 0.05f + 0.1f, 0.01f);
}

} // namespace

float HairpinReachBelow(const TCell& cell, bool open) {
    // For markHAdj 0 this is 0.6 rows for a closed hairpin and 0.7 for an open one.
    return kHairpinMiddle + (open ? 2.0f : 1.0f) * HairpinHalfOpening(cell);
}

void DrawHairpinMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int selector) {
    // Nothing is drawn while the view's CrescendoMode is set.
    if (MainView()->CrescendoMode || !EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const int w = cell.markWAdj, m = cell.MarkY, e = cell.EndYAdj;
    // The far end stands 0.7 W into the end column. markWAdj moves it 0.14 W per step, wider than
    // the 0.1 W step of the other marks.
    const float xe = X0(d) + (static_cast<float>(cell.iEnd) + 0.7f) * W + CellMovedAcross(*d, cell, col, row) +
                     0.14f * W * static_cast<float>(w);
    const float k = HairpinHalfOpening(cell) * H;
    const float xs = x + 0.3f * W;
    const float yc = y + kHairpinMiddle * H + 0.05f * H * static_cast<float>(m);
    HairpinPen(d, cell);
    float t = 0.0f;
    const float dlen = xe - xs;
    // EndYAdj turns the hairpin by t = -e·π/120 radians, and a positive e is capped at π/3. For
    // example, e = 10 gives about -0.262.
    if (e != 0)
        t = -std::min(1.0471975f, static_cast<float>(e) * 3.1415925f / 120.0f);
    // With selector 1, the legs start ±k apart at xs and meet at the far point. That point is
    // rotated about (xs, yc) by t, keeping the length dlen. Any other selector makes the legs meet
    // at xs and open to ±k at xe.
    if (selector == 1) {
        float ax = xe, ay = yc;
        if (e != 0) {
            ax = xs + dlen * std::cos(t);
            ay = yc - dlen * std::sin(t);
        }
        DrawPolyline({TPoint{RoundToInt(xs), RoundToInt(yc + k)}, TPoint{RoundToInt(ax), RoundToInt(ay)},
                      TPoint{RoundToInt(xs), RoundToInt(yc - k)}},
                     2);
    } else {
        float axp = xe, ayp = yc - k, cxp = xe, cyp = yc + k;
        if (e != 0) {
            // a is the angle from the meeting point to the upper wide corner. Each leg is rotated
            // by t from its own angle and keeps the length dlen.
            const float a = static_cast<float>(LineAngle(xs, yc, xe, yc - k));
            axp = xs + dlen * std::cos(t - a);
            ayp = e == 1 ? yc : yc - dlen * std::sin(t - a);
            cxp = xs + dlen * std::cos(t + a);
            cyp = e == -1 ? yc : yc - dlen * std::sin(t + a);
        }
        DrawPolyline({TPoint{RoundToInt(axp), RoundToInt(ayp)}, TPoint{RoundToInt(xs), RoundToInt(yc)},
                      TPoint{RoundToInt(cxp), RoundToInt(cyp)}},
                     2);
    }
    // This puts back the colour that HairpinPen may have changed.
    SetPenColor(d->CurColor);
}

void DrawOpenHairpinMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int selector) {
    if (MainView()->CrescendoMode || !EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float xe = X0(d) + (static_cast<float>(cell.iEnd) + 0.7f) * W + CellMovedAcross(*d, cell, col, row) +
                     0.1f * W * static_cast<float>(cell.markWAdj);
    const float k = HairpinHalfOpening(cell) * H;
    const float xs = x + 0.2f * W;
    const float yc = y + kHairpinMiddle * H + 0.05f * H * static_cast<float>(cell.MarkY);
    HairpinPen(d, cell);
    SetPenWidthScaled(0.038f);
    // The legs are two separate lines, from ±k at the narrow end to ±2k at the wide end, so the
    // point never closes. Selector 0 is narrow at the start; any other value is narrow at the end.
    // Example with k = 2: the legs run from yc±2 to yc±4.
    const float narrow = selector == 0 ? xs : xe, wide = selector == 0 ? xe : xs;
    DrawLine(narrow, yc + k, wide, yc + 2.0f * k);
    DrawLine(narrow, yc - k, wide, yc - 2.0f * k);
    SetPenColor(d->CurColor);
    SetPenWidthScaled(0.027f);
}

void DrawHorizontalLineMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int style) {
    if (!EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    // The line reaches the right edge of the end column.
    const float xe = X0(d) + (static_cast<float>(cell.iEnd) + 1.0f) * W + CellMovedAcross(*d, cell, col, row) +
                     0.1f * W * static_cast<float>(cell.markWAdj);
    const float y1 = y + (0.05f * static_cast<float>(cell.MarkY) + 0.5f) * H;
    const float y2 = cell.EndYAdj != 0 ? y1 + 0.05f * H * static_cast<float>(cell.EndYAdj) : y1;
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    // Style 0 is solid and style 2 uses DrawDashedHLine; any other style uses DrawDashedLine. With
    // style 3, a tick drops from the point DrawDashedLine returns, 0.2 H long plus 0.05 H per
    // markHAdj step.
    if (style == 0) {
        DrawLine(x, y1, xe, y2);
    } else if (style == 2) {
        DrawDashedHLine(x, y1, xe, y2);
    } else {
        const FloatPoint p = DrawDashedLine(x, y1, xe, y2);
        if (style == 3)
            DrawLine(p.x, p.y, p.x, p.y + (0.05f * static_cast<float>(cell.markHAdj) + 0.2f) * H);
    }
    SetPenStyle(psSolid);
}

void DrawHalfArrowMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int selector) {
    if (!EndColumnOk(cell.iEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float xs = x + 0.2f * W;
    float yl = y + (0.05f * static_cast<float>(cell.MarkY) + 0.8f) * H;
    if (cell.markHAdj != 0)
        yl -= 0.02f * H * static_cast<float>(cell.markHAdj);
    const float xe = X0(d) + (static_cast<float>(cell.iEnd) + 0.8f) * W + CellMovedAcross(*d, cell, col, row) +
                     0.1f * W * static_cast<float>(cell.markWAdj);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    DrawLine(xs, yl, xe, yl);
    // Selector 0 puts the barb at the start, rising to the right; any other value puts it at the
    // end, rising to the left. Each barb spans 0.4 W across and 0.2 H up.
    if (selector == 0)
        DrawLine(xs, yl, xs + 0.4f * W, yl - 0.2f * H);
    else
        DrawLine(xe, yl, xe - 0.4f * W, yl - 0.2f * H);
    SetPenWidthScaled(0.027f);
}

void DrawVerticalLineMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell,
                          bool dashed) {
    if (!EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit(), B = BUnit(d);
    const float g = 0.05f * H * static_cast<float>(cell.markHAdj);
    const float mb = 0.05f * B * static_cast<float>(cell.MarkY);
    const float ys = y - g + mb;
    // The line runs from y to the bottom of row jEnd in base units. markHAdj lengthens both ends
    // by 0.05 H per step, and MarkY moves both by 0.05 B.
    const float ye = Y0(d) + (static_cast<float>(cell.jEnd) + 1.0f) * B +
                     MarkOffsetDownOnRow(*d, cell, col, row) + g + mb;
    const float xs = x + (0.05f * static_cast<float>(cell.markWAdj) + 0.5f) * W;
    // EndYAdj slants the line by moving only its lower end across, 0.05 W per step.
    const float xe = cell.EndYAdj != 0 ? xs + 0.05f * W * static_cast<float>(cell.EndYAdj) : xs;
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    if (dashed)
        DrawDashedLine(xs, ys, xe, ye);
    else
        DrawLine(xs, ys, xe, ye);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.027f);
}

void DrawArrowHatching(TDrawEngine*, float x1, float y1, float x2, float y2, bool headAtFirst) {
    const float W = XUnit(), H = YUnit();
    const float dx = x2 - x1, dy = y1 - y2;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float step = H / 6.0f;
    // A shaft of zero length, or a zero cell height, returns before any division.
    if (len <= 0.0f || step <= 0.0f)
        return;
    // The shaft is cut into n parts of about H/6. Ticks run from (x1, y2) toward (x2, y1).
    // Example: length 50 and H = 18 give a step of 3 and n = 16. With headAtFirst set, ticks i =
    // 2..15 are drawn; otherwise i = 1..14.
    const int n = static_cast<int>(len / step);
    // Square to the shaft: 0.2 W to one side, 0.3 W to the other.
    const float nx = dy / len, ny = -dx / len;
    SetPenStyle(psSolid);
    const int first = headAtFirst ? 2 : 1;
    const int last = headAtFirst ? n : n - 1;
    for (int i = first; i < last; ++i) {
        const float px = x1 + dx * static_cast<float>(i) / static_cast<float>(n);
        const float py = y2 + dy * static_cast<float>(i) / static_cast<float>(n);
        CanvasMoveTo(px + 0.2f * W * nx, py + 0.2f * W * ny);
        CanvasLineTo(px - 0.3f * W * nx, py - 0.3f * W * ny);
    }
}

void DrawSlantArrowMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int heads,
                        bool hatched) {
    if (!EndColumnOk(cell.iEnd) || !EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), B = BUnit(d);
    const float m = static_cast<float>(cell.MarkY), e = static_cast<float>(cell.EndYAdj);
    const float xl = x + 0.2f * W;
    const float xr = X0(d) + (static_cast<float>(cell.iEnd) + 1.0f) * W - 0.2f * W +
                     0.1f * W * static_cast<float>(cell.markWAdj) + CellMovedAcross(*d, cell, col, row);
    // v insets both ends 0.2 B vertically, less 0.05 B per markHAdj step.
    const float v = (0.2f - 0.05f * static_cast<float>(cell.markHAdj)) * B;
    const float bottom =
        Y0(d) + (static_cast<float>(cell.jEnd) + 1.0f) * B - v + MarkOffsetDownOnRow(*d, cell, col, row);
    const bool flipped = Flipped(cell);
    // EndYAdj always moves the right-hand end: the top end when the mark is not flipped, and the
    // bottom end when it is.
    const float yt = y + v + 0.05f * B * (flipped ? m : m + e);
    const float yb = bottom + 0.05f * B * (flipped ? m + e : m);
    SetBrushColor(d->CurColor);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.038f);
    // heads 1 or 3 calls DrawArrowHead with the left end first, and heads 2 or 3 with the right
    // end first. Any other value draws no head.
    const bool first = heads == 1 || heads == 3, second = heads == 2 || heads == 3;
    if (!flipped) {
        DrawLine(xr, yt, xl, yb);
        if (first)
            DrawArrowHead(xl, yb, xr, yt, 0.5f * W);
        if (second)
            DrawArrowHead(xr, yt, xl, yb, 0.5f * W);
        if (hatched)
            DrawArrowHatching(d, xl, yt, xr, yb, heads == 1);
    } else {
        DrawLine(xr, yb, xl, yt);
        if (first)
            DrawArrowHead(xl, yt, xr, yb, 0.5f * W);
        if (second)
            DrawArrowHead(xr, yb, xl, yt, 0.5f * W);
        if (hatched)
            DrawArrowHatching(d, xl, yb, xr, yt, heads == 1);
    }
    SetPenWidthScaled(0.027f);
}

void DrawSlashStrokesMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, int count) {
    if (!EndColumnOk(cell.iEnd) || !EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float h = static_cast<float>(cell.markHAdj), m = static_cast<float>(cell.MarkY),
                e = static_cast<float>(cell.EndYAdj);
    // p is the step between strokes. At markHAdj 0 it is H(3/60 + 0.1) = 0.15 H. markHAdj also
    // moves both ends 0.1 W right per step.
    const float p = H * (std::fabs(h + 3.0f) / 60.0f + 0.1f);
    const float q = 0.06f * H;
    const float xl = x + 0.2f * W + 0.1f * W * h;
    const float xr = X0(d) + (static_cast<float>(cell.iEnd) + 1.0f) * W - 0.2f * W +
                     0.1f * W * static_cast<float>(cell.markWAdj) + 0.1f * W * h + CellMovedAcross(*d, cell, col, row);
    float ytop = y + 0.1f * H;
    float ybot = Y0(d) + (static_cast<float>(cell.jEnd) + 1.0f) * H - 0.6f * H +
                 MarkOffsetDownOnRow(*d, cell, col, row);
    const bool flipped = Flipped(cell);
    ytop += 0.05f * H * (flipped ? m + e : m);
    ybot += 0.05f * H * (flipped ? m : m + e);
    SetBrushColor(d->CurColor);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.114f);
    // count is clamped to 1–3 strokes. Each stroke is a parallel slanted bar, moved down by one
    // more step p.
    for (int i = 0; i < std::clamp(count, 1, 3); ++i) {
        const float dy = static_cast<float>(i) * p;
        if (!flipped)
            FillSlantedBar(xr, ybot + dy, xl, ytop + dy, q);
        else
            FillSlantedBar(xr, ytop + dy, xl, ybot + dy, q);
    }
    SetBrushStyle(bsClear);
    SetPenWidthScaled(0.027f);
}

void DrawBoxMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, bool half) {
    if (!EndColumnOk(cell.iEnd) || !EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float m = static_cast<float>(cell.MarkY), e = static_cast<float>(cell.EndYAdj);
    // Each markHAdj step grows the box 0.05 H at both top and bottom. MarkY moves both edges, and
    // EndYAdj moves only the bottom.
    const float v = -0.05f * H * static_cast<float>(cell.markHAdj);
    float ytop = y + v;
    float ybot =
        Y0(d) + (static_cast<float>(cell.jEnd) + 1.0f) * H - v + MarkOffsetDownOnRow(*d, cell, col, row);
    // half trims 0.5 H off the top, or off the bottom when the mark is flipped.
    if (half) {
        if (Flipped(cell))
            ybot -= 0.5f * H;
        else
            ytop += 0.5f * H;
    }
    // The frame reaches 0.1 W past the start x, and 0.1 W past the end column's right edge.
    DrawRectFrame(X0(d) + (static_cast<float>(cell.iEnd) + 1.0f) * W + CellMovedAcross(*d, cell, col, row) +
                      0.1f * W * static_cast<float>(cell.markWAdj) + 0.1f * W,
                  ybot + 0.05f * H * (m + e), x - 0.1f * W, ytop + 0.05f * H * m);
}

void DrawBarBracketMark(TDrawEngine* d, int col, int row, float x, float y, const TCell& cell) {
    if (!EndRowOk(cell.jEnd))
        return;
    const float W = XUnit(), H = YUnit();
    const float jEnd = static_cast<float>(cell.jEnd);
    const float down = MarkOffsetDownOnRow(*d, cell, col, row);
    float yt = y;
    float yb = Y0(d) + (jEnd + 1.0f) * H + down;
    x += 0.08f * W;
    // The thick bar spans from y to the bottom of row jEnd, plus 0.1 H.
    DrawThickBarLine(d, x, y, col, yb - yt + 0.1f * H, cell);
    // Unflipped, the curls span from 0.17 H above row jEnd's top to 0.17 H below its bottom.
    // Flipped, they span from 0.17 H above y to 0.17 H below the top of row jEnd-1.
    if (Flipped(cell)) {
        yt -= 0.17f * H;
        yb = Y0(d) + (jEnd - 1.0f + 0.17f) * H + down;
    } else {
        yt = Y0(d) + (jEnd - 0.17f) * H + down;
        yb += 0.17f * H;
    }
    // In column 0 the curls sit 0.2 W left of the bar instead of 0.4 W right of it.
    const float xb = x + 0.4f * W - (col == 0 ? 0.6f * W : 0.0f);
    const float r = 0.3f * W;
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    // A narrow filled strip joins the two arcs. It runs from 0.4 r left to 0.1 r right of xb, and
    // from r below yt to 0.88 r above yb.
    FillCanvasRect(TRect{static_cast<int>(xb - 0.4f * r), static_cast<int>(yt + r), static_cast<int>(xb + 0.1f * r),
                         static_cast<int>(yb - 0.88f * r)});
    SetBrushStyle(bsClear);
    SetPenWidthScaled(0.057f);
    DrawArcPolyline(xb, yt, r, 0, 90);
    DrawArcPolyline(xb, yb, r, 270, 360);
    SetPenWidthScaled(0.027f);
}

/*
 * Draws notation marks into a grid of cells. Each drawer takes the top-left of a cell in canvas
 * units and places its shape in fractions of the column width W and row height H, both read from
 * the main view. Most drawers that have a font form first try a music-font character through
 * Glyph, whose offsets grow with the cell's size factor s. Only when that glyph or its font is
 * missing do they build the mark from lines, arcs, filled bars and polygons, or from a symbol
 * picture. These fallbacks change shared canvas state such as pen width, brush style and colour,
 * and the selected font. Scoped guards put the pen width and font back, while several drawers
 * reset the brush style themselves. The common-time sign also reports its ink span in columns,
 * taken from the same glyph check its drawer uses.
 */
#include "render/modTQSymbolDrawers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQUtil.h"
#include "render/modTQCurves.h"
#include "render/modTQMarkGlyphs.h"
#include "render/modTQNotationApi.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

// Font names handed to the glyph-map check and to DrawCharGlyph; each glyph drawer picks one of
// the two.
const char* const kMusical = "MusicalSymbols";
const char* const kToccata = "Toccata";

// Column width and row height in canvas units, read from the main view on every call rather than
// cached.
float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
// x plus the integer half of the column width.
float HalfColumn(float x) { return x + static_cast<float>(MainView()->GetCellWidth() / 2); }

// Rounds both coordinates to the nearest integer, because the polygon and polyline calls take
// integer points.
TPoint P(float x, float y) { return TPoint{RoundToInt(x), RoundToInt(y)}; }

// Puts the pen width back when the drawer ends.
class TPenWidthGuard {
public:
    // Captures the width at construction; the destructor restores it on every path out of the
    // enclosing scope. Copying is deleted so the restore happens exactly once.
    TPenWidthGuard() : width_(GetPenWidth()) {}
    ~TPenWidthGuard() { SetPenWidth(width_); }
    TPenWidthGuard(const TPenWidthGuard&) = delete;
    TPenWidthGuard& operator=(const TPenWidthGuard&) = delete;

private:
    int width_;
};

// A glyph at the size-corrected place (a + k (s - 1)) W, (b + m (s - 1)) H from
// (x, y); false, drawing nothing, when the glyph map has no such glyph or its
// font is not installed.
bool Glyph(TDrawEngine* d, const char* font, int code, float x, float y, const TCell& cell, float factor, float a,
           float k, float b, float m, int style = 0, float widthFactor = 0.0f, int angle = 0) {
    // The glyph is checked first so that a missing glyph leaves the canvas untouched and the
    // caller can draw its fallback.
    if (!HasMusicGlyph(font, code))
        return false;
    // s1 is zero at size 1, so only a and b apply there. For example, with a = 0.15, k = -0.35 and
    // s = 2, the x offset is (0.15 - 0.35) W = -0.2 W, moving the larger glyph 0.35 W left of its
    // size-1 place.
    const float s1 = cell.fontSizeR - 1.0f;
    d->DrawCharGlyph(font, x + (a + k * s1) * XUnit(), y + (b + m * s1) * YUnit(), code, cell, factor, style,
                     widthFactor, angle);
    return true;
}

// Selects a created "Times New Roman" font; the previous one is put back when
// the object goes.
class TCreatedFont {
public:
    // Builds the font description on the heap and selects it into the target canvas. Whatever
    // SelectLogFont returns is kept so that the destructor can select it again.
    TCreatedFont(int height, int width, int escapement) {
        auto font = std::make_shared<TLogFont>();
        font->Height = height;
        font->Width = width;
        font->Escapement = escapement;
        font->Orientation = 0;
        font->Weight = 1200;
        font->Charset = 0;
        font->FaceName = "Times New Roman";
        previous_ = TargetCanvas(nullptr)->SelectLogFont(font);
    }
    // Because the restore happens in the destructor, callers put the object in its own braces so
    // the font ends before later drawing (see DrawCoda and DrawSegno).
    ~TCreatedFont() { TargetCanvas(nullptr)->SelectLogFont(previous_); }
    TCreatedFont(const TCreatedFont&) = delete;
    TCreatedFont& operator=(const TCreatedFont&) = delete;

private:
    // The font that was selected before this one, reselected on destruction.
    std::shared_ptr<TLogFont> previous_;
};

// A thin arrow: shaft and head in the current colour, pen 0.027 x 0.7 x s.
void SetArrowPen(const TCell& cell) { SetPenWidthScaled(0.027f * 0.7f * cell.fontSizeR); }

} // namespace

// ---- glyph or drawn form ----

void DrawFermata(TDrawEngine* d, float x, float y, TCell cell, bool inverted) {
    const float W = XUnit(), H = YUnit();
    // The inverted and upright forms use different codes and vertical offsets; success with either
    // one ends the call.
    if (inverted ? Glyph(d, kMusical, 'u', x, y, cell, 0.8f, 0.15f, -0.35f, 0.03f, -0.8f)
                 : Glyph(d, kMusical, 'U', x, y, cell, 0.8f, 0.15f, -0.35f, 0.2f, -0.63f))
        return;
    // The inverted fallback is raised 0.17 H; the arc and the dot are both placed from this base.
    const float yb = inverted ? y - 0.17f * H : y;
    // The centre and radii are rounded before use, so the arc's box and end points are whole
    // units. With W = 20, rx = 8 and the box spans cx - 8 to cx + 8.
    const int cx = RoundToInt(x + 0.5f * W), cy = RoundToInt(yb + 0.9f * H);
    const int rx = RoundToInt(0.4f * W), ry = RoundToInt(0.2f * H);
    const auto f = [](int v) { return static_cast<float>(v); };
    // Swapping the start and end points picks the opposite half of the same ellipse for the two
    // forms.
    if (inverted)
        DrawArc(f(cx - rx), f(cy - ry), f(cx + rx), f(cy + ry), f(cx - rx), f(cy), f(cx + rx), f(cy));
    else
        DrawArc(f(cx - rx), f(cy - ry), f(cx + rx), f(cy + ry), f(cx + rx), f(cy), f(cx - rx), f(cy));
    // The dot keeps its size whatever the cell's.
    cell.fontSizeR = 1.0f;
    DrawDotGlyph(d, f(cx) - 0.22f * W, yb + 0.1f * H, cell, 1.4f, -1);
}

void DrawWedgeUp(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, '^', x, y, cell, 1.35f, 0.25f, -0.2f, -0.3f, -1.2f))
        return;
    const float W = XUnit(), H = YUnit();
    // Fallback caret of two strokes. The last point is nudged one unit further along its stroke,
    // lengthening the final segment slightly.
    DrawPolyline({P(x + 0.3f * W, y + 0.93f * H), P(x + 0.5f * W, y + 0.63f * H),
                  P(x + 0.7f * W + 1.0f, y + 0.93f * H + 1.0f)},
                 2);
}

void DrawWedgeDown(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 'v', x, y, cell, 1.35f, 0.25f, -0.2f, -0.3f, -1.2f))
        return;
    const float W = XUnit(), H = YUnit();
    // Mirror of the up wedge. Here the last point moves right and up, which again continues its
    // stroke.
    DrawPolyline({P(x + 0.3f * W, y + 0.65f * H), P(x + 0.5f * W, y + 0.92f * H),
                  P(x + 0.7f * W + 1.0f, y + 0.65f * H - 1.0f)},
                 2);
}

void DrawTremoloStrokes(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 190, x, y, cell, 1.0f, 0.31f, -0.2f, 0.0f, -0.9f))
        return;
    const float W = XUnit(), H = YUnit();
    // Three parallel bars, 0.1 H apart and 0.045 H thick. Each rises 0.1 H over 0.4 W from left to
    // right.
    for (int i = 0; i < 3; ++i) {
        const float dy = 0.1f * static_cast<float>(i) * H;
        FillSlantedBar(x + 0.3f * W, y + 0.71f * H + dy, x + 0.7f * W, y + 0.61f * H + dy, 0.045f * H);
    }
}

void DrawCrossX(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 192, x, y, cell, 1.1f, 0.28f, -0.23f, -0.2f, -1.1f))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    TPenWidthGuard pen;
    SetPenWidthScaled(0.027f * s);
    // The centre moves up 0.1 H per size step while the arm half-length grows with s. At s = 2, cy
    // = y + 0.73 H and e = 0.4 W.
    const float cx = x + 0.5f * W, cy = y + (0.83f - 0.1f * (s - 1.0f)) * H, e = 0.2f * W * s;
    DrawLine(cx - e, cy - e, cx + e, cy + e);
    DrawLine(cx + e, cy - e, cx - e, cy + e);
}

void DrawPlusSign(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, '+', x, y, cell, 1.3f, 0.25f, -0.3f, -0.4f, -1.3f, fsBold))
        return;
    const float W = XUnit(), H = YUnit();
    // The centre sits at 0.2 W rather than mid-column and does not move with size; only the arm
    // length e grows with s.
    const float cx = x + 0.2f * W, cy = y + 0.75f * H, e = 0.2f * W * cell.fontSizeR;
    DrawLine(cx - e, cy, cx + e, cy);
    DrawLine(cx, cy - e, cx, cy + e);
}

void DrawCoda(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 222, x, y, cell, 1.7f, 0.0f, -0.5f, -0.93f, -1.85f))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    // The letter's origin moves left 0.4 W and up 0.45 H for each size step above 1.
    const float tx = x + (0.1f - 0.4f * s1) * W, ty = y + (0.3f - 0.45f * s1) * H;
    TSize extent;
    {
        // A tall, narrow letter, 1.4 W s high and 0.45 W s wide. The braces end this font before
        // the cross bars are filled.
        TCreatedFont font(RoundToInt(1.4f * W * s), RoundToInt(0.45f * W * s), 0);
        SetBrushStyle(bsClear);
        CanvasTextOut(tx, ty, "O");
        // The extent is measured while the created font is still selected, so w and h are the
        // drawn letter's size.
        extent = CanvasTextExtent("O");
    }
    const float w = static_cast<float>(extent.cx), h = static_cast<float>(extent.cy);
    // The cross is a horizontal bar through the letter's middle that overhangs by e on each side,
    // and a vertical bar through its centre inset by e at top and bottom. b is at least 1, so a
    // small zoom still shows both bars.
    const float e = 0.06f * H * s;
    const float b = std::max(1.0f, 0.085f * W * s);
    FillBar(tx - e + 0.3f * b, ty + 0.5f * h - 0.5f * b, static_cast<int>(w + 2.0f * e), static_cast<int>(b), -1);
    FillBar(tx + 0.5f * w - 0.3f * b, ty + e, static_cast<int>(b), static_cast<int>(h - 2.0f * e), -1);
}

void DrawSegno(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, '%', x, y, cell, 1.2f, 0.1f, -0.4f, -0.46f, -1.3f))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    const float tx = x + (-0.2f - 0.7f * s1) * W, ty = y + (0.18f - 0.55f * s1) * H;
    {
        // A taller letter than the coda's, with escapement 200 passed through to the font
        // description.
        TCreatedFont font(RoundToInt(1.7f * W * s), RoundToInt(0.5f * W * s), 200);
        SetBrushStyle(bsClear);
        CanvasTextOut(tx, ty, "S");
    }
    TPenWidthGuard pen;
    // The pen width and the slash thickness share this one value, which is at least 1.
    const int width = RoundToInt(std::max(1.0f, 0.1f * W * s));
    SetPenWidth(width);
    // The slash runs from lower left to upper right across the letter. Every offset carries an s1
    // term so it follows the letter as it grows.
    FillSlantedBarH(tx + (0.25f + 0.23f * s1) * W, ty + (0.75f + 0.74f * s1) * H, tx + (0.95f + 0.89f * s1) * W,
                    ty + (0.23f + 0.2f * s1) * H, static_cast<float>(width));
    // Two dots at fixed fractions from the letter origin, one on each side of the slash, both
    // above ty.
    DrawDotGlyph(d, tx + (0.2f + 0.18f * s1) * W, ty + (-0.08f - 0.09f * s1) * H, cell, 1.1f, -1);
    DrawDotGlyph(d, tx + (0.83f + 0.8f * s1) * W, ty + (-0.23f - 0.29f * s1) * H, cell, 1.1f, -1);
}

void DrawMeasureRepeat(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 212, x, y, cell, 1.3f, 0.0f, -0.5f, -0.48f, -1.17f))
        return;
    const float W = XUnit(), H = YUnit();
    const float y1 = y + 0.25f * H;
    TPenWidthGuard pen;
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    SetPenWidth(0);
    // A parallelogram slanting from upper right to lower left, filled in the current colour with
    // pen width 0, with an ellipse dot on each side of it.
    FillPolygon({P(x + 0.9f * W, y1 + 0.2f * H), P(x + 1.2f * W, y1 + 0.2f * H), P(x + 0.3f * W, y1 + 0.7f * H),
                 P(std::trunc(x), y1 + 0.7f * H)},
                3);
    DrawEllipse(x + 0.1f * W, y1 + 0.28f * H, x + 0.32f * W, y1 + 0.39f * H);
    DrawEllipse(x + 0.85f * W, y1 + 0.52f * H, x + 1.07f * W, y1 + 0.63f * H);
    // The brush goes back to clear and the pen style to solid for the drawers that follow; the
    // guard restores the pen width.
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
}

void DrawCaesura(TDrawEngine* d, float x, float y, const TCell& cell) {
    // The glyph is drawn bold and turned by an angle of 600, with much larger offsets than the
    // other glyphs.
    if (Glyph(d, kMusical, 34, x, y, cell, 2.5f, -1.03f, -1.4f, -0.05f, -0.45f, fsBold, 0.0f, 600))
        return;
    const float W = XUnit(), H = YUnit();
    DrawLine(x + 0.2f * W, y + 0.7f * H, x + 0.7f * W, y + 0.95f * H);
    // The second line starts 0.2 W right of and 0.2 W above the first. Both run 0.5 W across and
    // 0.25 H down, so they are parallel.
    const float x0 = x + 0.4f * W, y0 = y + 0.7f * H - 0.2f * W;
    DrawLine(x0, y0, x0 + 0.5f * W, y0 + 0.25f * H);
}

void DrawTurn(TDrawEngine* d, float x, float y, const TCell& cell, int symbolId) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    // Without the glyph, the flat symbol picture stands in. In both cases the optional bar and the
    // accidental are still drawn.
    if (!Glyph(d, kMusical, 'T', x, y, cell, 1.05f, 0.08f, -0.44f, -0.12f, -1.1f))
        d->DrawSymbolBitmap(x + (0.05f - 0.4f * s1) * W, y + (0.76f - 0.2f * s1) * H, 0.92f * W * s, siSFlat);
    // Id 141 adds a narrow vertical bar through the middle, filled in the current colour; both its
    // width and its height grow with s1.
    if (symbolId == 141) {
        SetBrushColor(d->CurColor);
        FillBar(x + 0.48f * W, y + (0.68f - 0.23f * s1) * H, static_cast<int>((0.08f + 0.05f * s1) * W),
                static_cast<int>((0.37f + 0.25f * s1) * H), -1);
    }
    // The cell's accidental is placed left of the sign, offset 0.1 H in y per size step.
    DrawAccidental(d, cell, x + (-0.05f - 0.15f * s1) * W, y + 0.1f * s1 * H);
}

void DrawDoubleHook(TDrawEngine* d, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s1 = cell.fontSizeR - 1.0f;
    // Both halves must be present in the font. If either is missing, both are drawn as arcs, so
    // the pair never mixes glyph and line.
    if (HasMusicGlyph(kToccata, 231) && HasMusicGlyph(kToccata, 232)) {
        d->DrawCharGlyph(kToccata, x - 0.5f * s1 * W, y + (0.4f - 0.5f * s1) * H, 231, cell, 0.8f);
        d->DrawCharGlyph(kToccata, x + 0.5f * W, y + (0.4f - 0.5f * s1) * H, 232, cell, 0.8f);
        return;
    }
    // Each hook is an arc of an ellipse 0.7 W wide and 1.4 W tall, plus a short tail. ry is taken
    // from W, not H.
    const float rx = 0.35f * W, ry = 0.7f * W;
    float cx = x + 0.1f * W, cy = y + 0.6f * H;
    DrawArc(cx - rx, cy - ry, cx + rx, cy + ry, cx, cy + ry, cx + rx, cy);
    DrawLine(cx + rx, cy, cx + rx - 0.25f * W, cy + 0.15f * H);
    cx = x + 0.9f * W;
    // The right hook runs from the left side to the bottom, mirroring the left hook, which runs
    // from the bottom to the right side.
    DrawArc(cx - rx, cy - ry, cx + rx, cy + ry, cx - rx, cy, cx, cy + ry);
    DrawLine(cx, cy + ry, cx - 0.05f * W, cy + ry - 0.15f * H);
}

void DrawHollowDiamond(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 225, x, y, cell, 1.8f, 0.15f, -0.35f, -0.9f, -1.78f))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // hh equals hw, so both diagonals are 0.6 W s long; the top moves up 0.3 H per size step.
    const float cx = x + 0.5f * W, y0 = y + (0.62f - 0.3f * (s - 1.0f)) * H, hw = 0.3f * W * s, hh = hw;
    TPenWidthGuard pen;
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    // A solid diamond in the current colour is drawn first, then a white one inset by g over it,
    // leaving an outline g thick.
    FillPolygon({P(cx, y0), P(cx - hw, y0 + hh), P(cx, y0 + 2.0f * hh), P(cx + hw, y0 + hh)}, 3);
    SetBrushColor(RGBColor(255, 255, 255));
    // The inset is at least a pixel: a thinner edge rounds away and the
    // diamond would vanish under its own inside.
    const float g = std::max(1.0f, 0.008f * W);
    FillPolygon({P(cx, y0 + g), P(cx - hw + g, y0 + hh), P(cx, y0 + 2.0f * hh - g), P(cx + hw - g, y0 + hh)}, 3);
    // The brush ends on the main layer colour, not on the colour found on entry.
    SetBrushColor(d->MainLayerColor);
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
}

void DrawWaveSign(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kToccata, 180, x, y, cell, 0.85f, 0.0f, -0.47f, 0.35f, -0.55f))
        return;
    const float W = XUnit(), H = YUnit();
    const float y0 = y + 0.8f * H, a = 0.14f * W;
    // Two half waves meet at mid-column, the first bending down through y0 + a and the second up
    // through y0 - a. Each ends one unit past its half so the strokes join. a is taken from W.
    DrawArcThrough3Points(d, x, y0, x + 0.5f * W + 1.0f, y0, x + 0.25f * W, y0 + a);
    DrawArcThrough3Points(d, x + 0.5f * W, y0, x + W + 1.0f, y0, x + 0.75f * W, y0 - a);
}

void DrawVerticalArrow(TDrawEngine* d, float x, float y, const TCell& cell, bool up) {
    if (Glyph(d, kToccata, up ? 'h' : 'l', x, y, cell, 1.0f, 0.3f, -0.25f, 0.25f, -0.6f, fsBold))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    TPenWidthGuard pen;
    SetArrowPen(cell);
    // The tip x is truncated to a whole unit. The shaft is then shifted left of it by a tenth of
    // the pen width.
    const float tipX = std::trunc(x + 0.5f * W);
    const float xs = tipX - 0.1f * static_cast<float>(GetPenWidth());
    // The top of the shaft rises 0.5 H per size step while the bottom stays at 0.95 H, so a larger
    // arrow lengthens upward.
    const float y1 = y + (0.55f - 0.5f * (s - 1.0f)) * H, y2 = y + 0.95f * H;
    DrawLine(xs, y1, xs, y2);
    // The head's point is at the shaft end it faces, with its base 0.25 W s back along the shaft
    // and size 0.2 W s.
    if (up)
        DrawArrowHead(tipX, y1, tipX, y1 + 0.25f * W * s, 0.2f * W * s);
    else
        DrawArrowHead(tipX, y2, tipX, y2 - 0.25f * W * s, 0.2f * W * s);
}

void DrawDownBow(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (Glyph(d, kMusical, 179, x, y, cell, 1.4f, 0.2f, -0.32f, -0.35f, -1.3f))
        return;
    const float W = XUnit(), H = YUnit();
    TPenWidthGuard pen;
    // A filled bar 0.44 W wide and 0.16 W thick is drawn across the top at pen width 1. Two legs
    // 0.44 W long hang from its ends at a width that does not scale with s.
    SetPenWidth(1);
    const float yb = y + 0.72f * H, cx = x + 0.5f * W, e = 0.22f * W;
    FillSlantedBar(cx - e, yb, cx + e, yb, 0.16f * W);
    SetPenWidthScaled(0.027f);
    DrawLine(cx - e, yb, cx - e, yb + 2.0f * e);
    DrawLine(cx + e, yb, cx + e, yb + 2.0f * e);
}

void DrawHorizontalArrow(TDrawEngine* d, float x, float y, const TCell& cell, bool left) {
    if (Glyph(d, kToccata, left ? 'f' : 'j', x, y, cell, 1.0f, 0.1f, -0.43f, 0.25f, -0.55f, fsBold))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    TPenWidthGuard pen;
    SetArrowPen(cell);
    const float y0 = y + 0.85f * H;
    // The shaft grows 0.35 W on each side per size step. At s = 2 it spans x - 0.27 W to x + 1.17
    // W, which is 1.44 W, compared with 0.74 W at s = 1.
    const float xl = x + (0.08f - 0.35f * s1) * W, xr = x + (0.82f + 0.35f * s1) * W;
    DrawLine(xl, y0, xr, y0);
    if (left)
        DrawArrowHead(xl, y0, xl + 0.25f * W * s, y0, 0.2f * W * s);
    else
        DrawArrowHead(xr, y0, xr - 0.25f * W * s, y0, 0.2f * W * s);
}

void DrawDiagonalArrow(TDrawEngine* d, float x, float y, const TCell& cell, bool rising) {
    if (Glyph(d, kToccata, rising ? 'i' : 'k', x, y, cell, 1.0f, 0.23f, -0.28f, 0.25f, -0.6f, fsBold))
        return;
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    TPenWidthGuard pen;
    SetArrowPen(cell);
    const float xl = x + (0.15f - 0.35f * s1) * W, xr = x + (0.75f + 0.35f * s1) * W;
    const float yt = y + (0.65f - 0.3f * s1) * H, yb = y + 0.95f * H, u = 0.25f * W * s;
    // A rising arrow has its head at the upper right, with the base down and to the left. A
    // falling arrow has its head at the lower right, with the base up and to the left.
    if (rising) {
        DrawArrowHead(xr, yt, xr - u, yt + u, 0.2f * W * s);
        DrawLine(xl, yb, xr, yt);
    } else {
        DrawLine(xl, yt, xr, yb);
        DrawArrowHead(xr, yb, xr - u, yb - u, 0.2f * W * s);
    }
}

namespace {

// The common-time sign: the music font's glyph at this size, set this far
// right of the point (in columns, and further a size step); or, without the
// font, the symbol picture this far right and this wide (columns at size 1).
constexpr int kCommonTimeCode = 99;
constexpr float kCommonTimeSize = 1.5f, kCommonTimeAt = 0.07f, kCommonTimeAtPerSize = -0.4f;
constexpr float kCommonTimePictureAt = 0.08f, kCommonTimePictureWidth = 0.85f;

// A multiplier on the reported ink width only, 1 unless set through CommonTimeWidthScaleForTest;
// drawing never reads it.
float commonTimeWidthScale = 1.0f;

} // namespace

// Returns a reference to the shared scale. A value set through it persists for every later
// CommonTimeInkColumns call.
float& CommonTimeWidthScaleForTest() {
    return commonTimeWidthScale;
}

// Gives the left and right edges of the sign's ink, in columns from the drawing point. It uses the
// glyph's measured ink when the font has the glyph, and the picture's span otherwise.
void CommonTimeInkColumns(const TCell& cell, float& left, float& right) {
    const float s = cell.fontSizeR, s1 = s - 1.0f;
    const TTextInkEm ink = HasMusicGlyph(kMusical, kCommonTimeCode)
                               ? LegacyGlyphInkEm(kMusical, static_cast<uint8_t>(kCommonTimeCode))
                               : TTextInkEm{};
    // Empty ink, from a missing glyph or an inkless measure, uses the picture's span; at s = 1
    // that runs from 0.08 to 0.93 columns.
    if (ink.empty) {
        left = kCommonTimePictureAt - 0.4f * s1;
        right = left + kCommonTimePictureWidth * s;
    } else {
        // A glyph of drawing size f is set in a font of f draw units, a draw
        // unit being a column in points: its em is 4/3 of a column on a
        // 96-dpi canvas, and the printer's zoom keeps that share.
        const float em = kCommonTimeSize * s * 96.0f / 72.0f;
        // At s = 1, em = 1.5 × 96/72 = 2 columns. Ink running from 0.1 to 0.6 em then gives right
        // = 0.07 + 1.2 = 1.27 and left = 1.27 - 1.0 = 0.27.
        right = kCommonTimeAt + kCommonTimeAtPerSize * s1 + ink.right * em;
        left = right - (ink.right - ink.left) * em;
    }
    // The scale acts about the right edge. With scale 0.5 and a span of 0.27 to 1.27, left becomes
    // 0.77 while right stays at 1.27.
    left = right - (right - left) * commonTimeWidthScale;
}

void DrawCommonTimeSymbol(TDrawEngine* d, float x, float y, const TCell& cell, bool cut) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR, s1 = s - 1.0f;
    // Both branches place everything from y0, which is 0.23 H above the given y.
    const float y0 = y - 0.23f * H;
    if (Glyph(d, kMusical, kCommonTimeCode, x, y0, cell, kCommonTimeSize, kCommonTimeAt, kCommonTimeAtPerSize, -0.6f,
              -1.4f)) {
        // The cut is a bar 0.12 W wide and 0.8 H tall filled over the glyph; its top moves up 1.4
        // H per size step.
        if (cut)
            FillBar(x + (0.45f - 0.4f * s1) * W, y0 + (0.4f - 1.4f * s1) * H, static_cast<int>(0.12f * W),
                    static_cast<int>(0.8f * H), -1);
        return;
    }
    // The picture's x and width match the fallback span in CommonTimeInkColumns. DrawSymbolBitmap
    // reports whether anything was drawn.
    const bool drawn =
        d->DrawSymbolBitmap(x + (kCommonTimePictureAt - 0.4f * s1) * W, y0 + (0.55f - 0.25f * s1) * H,
                            kCommonTimePictureWidth * W * s, si4_4Signature);
    // The gap is cut through the picture only; without it nothing is cleared.
    if (cut && drawn) {
        // Here the cut clears a narrow strip in the background colour instead of filling a bar.
        SetBrushColor(d->BkColor);
        ClearCanvasRect(x + 0.5f * W, y0 + (0.4f - 0.35f * s1) * H, x + (0.57f + 0.05f * s1) * W,
                        y0 + (1.2f + 0.38f * s1) * H);
    }
}

void DrawRepeatSlashDots(TDrawEngine* d, float x, float y, TCell cell, bool bar) {
    const float W = XUnit(), H = YUnit();
    // The mark is always drawn at size 1. Only this copy of the cell changes, not the caller's.
    cell.fontSizeR = 1.0f;
    const float x0 = x - 0.2f * W;
    // The slash glyph is drawn only when present, in bold italic; the two dots and the optional
    // bar are drawn in every case.
    if (HasMusicGlyph(kMusical, 34))
        d->DrawCharGlyph(kMusical, x0, y - 0.6f * H, 34, cell, 1.5f, fsBold | fsItalic);
    DrawDotGlyph(d, x0 - 0.2f * W, y - 0.7f * H, cell, 2.0f, -1);
    DrawDotGlyph(d, x0 + 0.95f * W, y - 0.5f * H, cell, 2.0f, -1);
    if (bar)
        FillBar(x0 + 0.65f * W, y, static_cast<int>(0.12f * W), static_cast<int>(H), -1);
}

// ---- drawn from lines ----

void DrawRisingSlash(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    // A slash rising 0.25 H over 0.6 W from left to right; DrawFallingSlash mirrors it.
    DrawLine(x + 0.2f * W, y + 0.85f * H, x + 0.8f * W, y + 0.6f * H);
}

void DrawFallingSlash(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    DrawLine(x + 0.2f * W, y + 0.6f * H, x + 0.8f * W, y + 0.85f * H);
}

void DrawHookRight(TDrawEngine*, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // A foot 0.8 W s long centred in the column, with a back stroke rising h up and to the left
    // from its right end.
    const float y0 = y + 0.9f * H, c = x + 0.5f * W, e = 0.4f * W * s, h = 0.35f * W * s;
    DrawPolyline({P(c - e, y0), P(c + e, y0), P(c + e - h, y0 - h)}, 2);
}

void DrawHookLeft(TDrawEngine*, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // Mirror of DrawHookRight with the back stroke at the left end, and h = 0.3 W s instead of
    // 0.35.
    const float y0 = y + 0.9f * H, c = x + 0.5f * W, e = 0.4f * W * s, h = 0.3f * W * s;
    DrawPolyline({P(c - e + h, y0 - h), P(c - e, y0), P(c + e, y0)}, 2);
}

namespace {
// The legs of a cap or cup bracket; the right one unless left out.
void BracketLegs(float xl, float xr, float yb, float yt, bool noRightLeg) {
    DrawLine(xl, yb, xl, yt);
    if (!noRightLeg)
        DrawLine(xr, yb, xr, yt);
}
} // namespace

void DrawCapBracket(TDrawEngine*, float x, float y, bool noRightLeg) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    // The legs rise 0.5 W above the base, a height tied to the column width rather than the row
    // height; the top line joins them.
    const float yb = y + 0.85f * H, xl = cx - 0.4f * W, xr = cx + 0.4f * W, yt = yb - 0.5f * W;
    BracketLegs(xl, xr, yb, yt, noRightLeg);
    DrawLine(xl, yt, xr, yt);
}

void DrawCupBracket(TDrawEngine*, float x, float y, int slashCount, bool noRightLeg) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    const float yb = y + 0.85f * H, xl = cx - 0.4f * W, xr = cx + 0.4f * W, yt = yb - 0.5f * W;
    BracketLegs(xl, xr, yb, yt, noRightLeg);
    DrawLine(xl, yb, xr, yb);
    // slashCount 0 draws no slash, 1 draws one, and 2 or more draws a crossing pair; counts above
    // 2 add nothing.
    if (slashCount >= 1)
        DrawLine(cx + 0.3f * W, yb - 0.1f * W, cx - 0.3f * W, yb - 0.6f * W);
    if (slashCount >= 2)
        DrawLine(cx - 0.3f * W, yb - 0.1f * W, cx + 0.3f * W, yb - 0.6f * W);
}

void DrawStackedArcs(TDrawEngine*, float x, float y, int count, int direction) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    // The sign of direction swaps each arc's end points and shifts the first centre 0.1 H per
    // unit. Each chord sits count × 0.05 H off the centre line, so the swept part changes with
    // count. Arcs stack downward 0.13 H apart, and a count of 0 or less draws nothing.
    const float rx = 0.45f * W, ry = 0.4f * W, dir = static_cast<float>(direction);
    float yc = y + (0.7f + 0.1f * dir) * H;
    for (int i = 0; i < count; ++i) {
        const float ye = yc - static_cast<float>(count) * 0.05f * H * dir;
        DrawArc(cx - rx, yc - ry, cx + rx, yc + ry, cx + dir * rx, ye, cx - dir * rx, ye);
        yc += 0.13f * H;
    }
}

void DrawBracketWithArc(TDrawEngine*, float x, float y, int arcDirection, bool closedTop, bool noRightLeg) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    const float yb = y + 0.85f * H, w = 0.4f * W, xl = cx - w, xr = cx + w, yt = yb - 0.5f * W;
    BracketLegs(xl, xr, yb, yt, noRightLeg);
    if (closedTop)
        DrawLine(xl, yt, xr, yt);
    else
        DrawLine(xl, yb, xr, yb);
    const float dir = static_cast<float>(arcDirection);
    // The circle centre sits 0.12 H above the base, lowered 0.08 H per unit of direction and 0.03
    // H more with a closed top. With dir = 1 and an open top it lies 0.04 H above the base.
    const float yc = yb - H * (0.12f - 0.08f * dir - 0.03f * (closedTop ? 1.0f : 0.0f));
    // The radius is 0.03 W less than the half-width, so the circle stays just inside the legs.
    const float r = w - 0.03f * W;
    DrawArc(cx - r, yc - r, cx + r, yc + r, cx + dir * r, yc, cx - dir * r, yc);
}

void DrawVeeOverBar(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x), yb = y + 0.9f * H;
    DrawLine(cx, yb, cx - 0.4f * W, yb - 0.5f * W);
    DrawLine(cx, yb, cx + 0.4f * W, yb - 0.5f * W);
    DrawLine(cx - 0.4f * W, yb, cx + 0.4f * W, yb);
}

namespace {
void GroupFrame(float x, float y) {
    const float W = XUnit(), H = YUnit();
    // The frame spans four columns plus 0.1 W beyond each end, over the lower half of the row.
    DrawRectFrame(x - 0.1f * W, y + 0.5f * H, x + 4.1f * W, y + H);
}
} // namespace

void DrawFramedGroupA(TDrawEngine* d, float x, float y, bool noRightLeg) {
    const float W = XUnit(), H = YUnit();
    // One mark per column inside the frame; the arcs in the first column are lowered 0.06 H.
    GroupFrame(x, y);
    DrawStackedArcs(d, x, y + 0.06f * H, 1, 1);
    DrawCupBracket(d, x + W, y, 0, noRightLeg);
    DrawFallingSlash(d, x + 2.0f * W, y);
    DrawCupBracket(d, x + 3.0f * W, y, 0, noRightLeg);
}

void DrawFramedGroupB(TDrawEngine* d, float x, float y, bool noRightLeg) {
    const float W = XUnit();
    GroupFrame(x, y);
    DrawBracketWithArc(d, x, y, 1, false, noRightLeg);
    DrawFallingSlash(d, x + W, y);
    DrawBracketWithArc(d, x + 2.0f * W, y, 1, false, noRightLeg);
    DrawFallingSlash(d, x + 3.0f * W, y);
}

void DrawFramedGroupC(TDrawEngine* d, float x, float y) {
    const float W = XUnit();
    GroupFrame(x, y);
    // Three stacked arcs fill the first column, followed by a falling slash in each of the next
    // three.
    DrawStackedArcs(d, x, y, 3, 1);
    for (int i = 1; i <= 3; ++i)
        DrawFallingSlash(d, x + static_cast<float>(i) * W, y);
}

void DrawSlantedStrokes(TDrawEngine* d, float x, float y) {
    const float W = XUnit(), H = YUnit();
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    // Each stroke is tilted 60 degrees (pi/3 radians). L is chosen so every long edge reaches 0.25
    // W across, and t gives a thickness of 0.02 H measured vertically.
    const float c = std::cos(1.0471975f), n = std::sin(1.0471975f);
    const float L = 0.25f * W / c, t = 0.02f * H / n;
    float x0 = x + 0.2f * W, y0 = y + 0.85f * H;
    float sx = 0.0f, sy = 0.0f, ex = 0.0f, ey = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float p2x = x0 + t * n, p2y = y0 + t * c;
        const float p3x = p2x + L * c, p3y = p2y - L * n;
        const float p4x = x0 + L * c, p4y = y0 - L * n;
        FillPolygon({P(x0, y0), P(p2x, p2y), P(p3x, p3y), P(p4x, p4y)}, 3);
        // The closing line starts 3 t beyond the middle of the first stroke's outer edge and ends
        // 3 t beyond the last stroke's outer edge; both ends are truncated to whole units.
        if (i == 0) {
            sx = std::trunc((x0 + p4x) / 2.0f - 3.0f * t * n);
            sy = std::trunc((y0 + p4y) / 2.0f - 3.0f * t * c);
        }
        if (i == 2) {
            ex = std::trunc((p2x + p3x) / 2.0f + 3.0f * t * n);
            ey = std::trunc((p2y + p3y) / 2.0f + 3.0f * t * c);
        }
        // Each next stroke moves 4 t along the edge normal, leaving 3 t of gap between strokes.
        x0 += 4.0f * t * n;
        y0 += 4.0f * t * c;
    }
    // The filled strokes leave the pen clear: the line needs it back.
    SetPenStyle(psSolid);
    // The pen width set here remains in effect after return.
    SetPenWidthScaled(0.038f);
    SetBrushStyle(bsClear);
    DrawLine(sx, sy, ex, ey);
}

void DrawThreeBarsStem(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    // Three bars 0.1 H apart, crossed through their middles by a stem running from 0.5 H to 0.9 H.
    for (float f : {0.6f, 0.7f, 0.8f})
        DrawLine(x + 0.25f * W, y + f * H, x + 0.75f * W, y + f * H);
    DrawLine(x + 0.5f * W, y + 0.5f * H, x + 0.5f * W, y + 0.9f * H);
}

void DrawThreeBarsRightStem(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    for (float f : {0.7f, 0.8f, 0.9f})
        DrawLine(x + 0.25f * W, y + f * H, x + 0.75f * W, y + f * H);
    // The stem stands at the bars' right end and spans from the first bar to the last.
    DrawLine(x + 0.75f * W, y + 0.7f * H, x + 0.75f * W, y + 0.9f * H);
}

void DrawBrokenX(TDrawEngine*, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // The two diagonals of an X, each broken by a gap reaching b = 0.1 W s from the centre, drawn
    // as four outward segments.
    const float cx = HalfColumn(x), cy = y + 0.75f * H, a = 0.35f * W * s, b = 0.1f * W * s;
    DrawLine(cx - a, cy - a, cx - b, cy - b);
    DrawLine(cx + b, cy + b, cx + a, cy + a);
    DrawLine(cx + a, cy - a, cx + b, cy - b);
    DrawLine(cx - b, cy + b, cx - a, cy + a);
}

void DrawThreeSpokes(TDrawEngine*, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    const float cx = HalfColumn(x), cy = y + 0.75f * H, a = 0.35f * W * s, b = 0.1f * W * s;
    // One spoke points up and two point down and outward, each starting b from the centre; all
    // lengths grow with s.
    DrawLine(cx, cy - a - b, cx, cy - b);
    DrawLine(cx + b, cy + b, cx + a + b, cy + a);
    DrawLine(cx - b, cy + b, cx - a - b, cy + a);
}

void DrawCircledX(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    const float cx = x + 0.5f * W, cy = y + 0.75f * H, e = 0.3f * W, r = 0.42f * W;
    DrawLine(cx - e, cy - e, cx + e, cy + e);
    DrawLine(cx + e, cy - e, cx - e, cy + e);
    // The brush is cleared before the ellipse so the circle does not fill over the X.
    SetBrushStyle(bsClear);
    DrawEllipse(cx - r, cy - r, cx + r, cy + r);
}

void DrawFilledSquare(TDrawEngine* d, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // The centre moves up 0.25 H per size step, and the half-sides are 0.2 W s and 0.23 H s. The
    // brush is left clear afterwards.
    const float cx = x + 0.5f * W, cy = y + (0.71f - 0.25f * (s - 1.0f)) * H;
    const float hw = 0.2f * W * s, hh = 0.23f * H * s;
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    FillCanvasRect(TRect{static_cast<int>(cx - hw), static_cast<int>(cy - hh), static_cast<int>(cx + hw),
                         static_cast<int>(cy + hh)});
    SetBrushStyle(bsClear);
}

void DrawZStroke(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x), cy = y + 0.75f * H;
    // A Z shape of three segments around the column middle, 0.46 H tall and 0.6 W wide.
    DrawPolyline({P(cx + 0.1f * W, cy - 0.23f * H), P(cx - 0.3f * W, cy), P(cx + 0.3f * W, cy),
                  P(cx - 0.1f * W, cy + 0.23f * H)},
                 3);
}

void DrawHatchedBox(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    // A box one column wide over the row's lower part. Three hatch lines each run from the top
    // edge to the bottom edge, 0.2 W further left at the bottom.
    DrawRectFrame(x + 0.1f * W, y + 0.65f * H, x + 1.1f * W, y + 0.9f * H);
    for (float f : {0.5f, 0.7f, 0.9f})
        DrawLine(x + f * W, y + 0.65f * H, x + (f - 0.2f) * W, y + 0.9f * H);
}

void DrawBracketedBar(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    // A horizontal bar sits between two square brackets that open toward it. All parts are filled
    // bars t thick, and the bars' widths and heights are truncated to int.
    const float yb = y + 0.8f * H, a = 0.2f * H, t1 = 0.02f * H, b = 0.1f * W, c = 0.1f * H, e = 0.12f * H;
    const int t = static_cast<int>(0.04f * H);
    // Each upright spans both arms: it runs 2e from arm to arm plus 0.04 H so it covers the lower
    // arm's thickness.
    const int upright = static_cast<int>(2.0f * e + 0.04f * H);
    FillBar(cx - a, yb, static_cast<int>(2.0f * a + t1), t, -1);
    const float xl = cx - b - c;
    FillBar(xl, yb - e, static_cast<int>(c + t1), t, -1);
    FillBar(xl, yb + e, static_cast<int>(c + t1), t, -1);
    FillBar(xl, yb - e, t, upright, -1);
    const float xr = cx + b;
    FillBar(xr + t1, yb - e, static_cast<int>(c), t, -1);
    FillBar(xr + t1, yb + e, static_cast<int>(c), t, -1);
    FillBar(xr + c, yb - e, t, upright, -1);
}

void DrawNestedCorners(TDrawEngine* d, float x, float y, bool topRight, bool arc) {
    const float W = XUnit(), H = YUnit();
    float x0 = x + 0.15f * W, x1 = x + 0.9f * W, y0 = y + 0.65f * H, y1 = y + 0.9f * H;
    // Two L-shaped corners, the second 0.2 W inside the first. They open toward the top right
    // unless topRight is set, in which case they open toward the bottom left.
    for (int i = 0; i < 2; ++i) {
        if (!topRight) {
            DrawPolyline({P(x0, y0), P(x0, y1), P(x1, y1)}, 2);
            x0 += 0.2f * W;
            y1 -= 0.2f * W;
        } else {
            DrawPolyline({P(x0, y0), P(x1, y0), P(x1, y1)}, 2);
            x1 -= 0.2f * W;
            y0 += 0.2f * W;
        }
    }
    if (arc)
        DrawArcThrough3Points(d, x + 0.1f * W, y + 0.6f * H, x + 0.9f * W, y + 0.6f * H, x + 0.5f * W, y + 0.52f * H);
}

void DrawInterlockedCorners(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    DrawPolyline({P(x + 0.15f * W, y + 0.55f * H), P(x + 0.15f * W, y + 0.8f * H), P(x + 0.9f * W, y + 0.8f * H)}, 2);
    DrawPolyline({P(x + 0.15f * W, y + 0.675f * H), P(x + 0.9f * W, y + 0.675f * H), P(x + 0.9f * W, y + 0.925f * H)},
                 2);
}

void DrawCupWithBar(TDrawEngine* d, float x, float y, bool arc) {
    const float W = XUnit(), H = YUnit(), cx = HalfColumn(x);
    const float yb = y + 0.9f * H, xl = cx - 0.4f * W, xr = cx + 0.4f * W;
    BracketLegs(xl, xr, yb, yb - 0.3f * H, false);
    DrawLine(xl, yb, xr, yb);
    DrawLine(xl, yb - 0.1f * H, xr, yb - 0.1f * H);
    if (arc) {
        const float ya = yb - 0.35f * H;
        DrawArcThrough3Points(d, cx - 0.45f * W, ya, cx + 0.45f * W, ya, cx, ya - 0.08f * H);
    }
}

void DrawTickMark(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    // The pen width set here remains in effect after return.
    SetPenWidthScaled(0.038f);
    DrawLine(x + 0.35f * W, y + 0.6f * H, x + 0.35f * W, y + 0.9f * H);
    DrawLine(x + 0.35f * W, y + 0.8f * H, x + 0.75f * W, y + 0.6f * H);
}

void DrawDownArrowBar(TDrawEngine*, float x, float y) {
    const float W = XUnit(), H = YUnit();
    const float c = x + 0.5f * W, y0 = y + 0.6f * H, y1 = y0 + 0.35f * H;
    DrawLine(c, y0, c, y1);
    // The shaft has a head at its lower end, and a crossbar 0.255 H above the tip, just above the
    // ends of the head.
    DrawLine(c - 0.2f * W, y1 - 0.15f * H, c, y1);
    DrawLine(c + 0.2f * W, y1 - 0.15f * H, c, y1);
    DrawLine(c + 0.2f * W, y1 - 0.255f * H, c - 0.2f * W, y1 - 0.255f * H);
}

void DrawVerticalTicks(TDrawEngine*, float x, float y, const TCell& cell, int symbolId) {
    const float W = XUnit(), H = YUnit(), s1 = cell.fontSizeR - 1.0f;
    const int h = static_cast<int>((0.37f + 0.4f * s1) * H);
    const int w = static_cast<int>(std::max(1.0f, (0.1f + 0.1f * s1) * W));
    const float top = y + (0.58f - 0.4f * s1) * H;
    const auto bar = [&](float a) { FillBar(x + a * W, top, w, h, -1); };
    // All bars are 0.37 H tall and at least one unit wide, both growing with s1. Id 98 draws two
    // bars, 99 draws three, and any other id draws one near the middle. At s = 1, id 98 puts its
    // bars at 0.3 W and 0.6 W.
    if (symbolId == 98) {
        bar(0.3f - 0.15f * s1);
        bar(0.6f + 0.15f * s1);
        return;
    }
    bar(0.45f - 0.05f * s1);
    if (symbolId == 99) {
        bar(0.2f - 0.3f * s1);
        bar(0.7f + 0.2f * s1);
    }
}

// ---- texts and images ----

void DrawChineseNumeral(TDrawEngine* d, float x, float y, int count, const TCell& cell) {
    const float s1 = cell.fontSizeR - 1.0f;
    // Counts 1 and 2 pick their own characters; any other count, including 0 or 4, gets the third.
    const char* text = count == 1 ? "一" : count == 2 ? "二" : "三";
    d->DrawChineseChar(x + (0.03f - 0.35f * s1) * XUnit(), y + (0.04f - 0.3f * s1) * YUnit(), text, cell);
}

void DrawTimesLabel(TDrawEngine* d, float x, float y, const TCell& cell, const std::string& text, float factor) {
    // The brush style is saved and restored around the text, so the clear style set for it does
    // not outlast the call.
    const TBrushStyle saved = GetBrushStyle();
    SetBrushStyle(bsClear);
    d->DrawTimesText(x + 0.3f * XUnit(), y + 0.5f * YUnit(), text, cell, factor);
    SetBrushStyle(saved);
}

void DrawBitmapIjSymbol(TDrawEngine* d, float x, float y, const TCell& cell) {
    const float W = XUnit(), H = YUnit(), s1 = cell.fontSizeR - 1.0f;
    // The picture is tried first at a fixed width of 0.9 W. If it is not drawn, a character
    // through the Chinese-text call stands in, moved up and to the left per size step.
    if (d->DrawSymbolBitmap(x + 0.05f * W, y + 0.5f * H, 0.9f * W, siIJ))
        return;
    d->DrawChineseChar(x + (0.05f - 0.5f * s1) * W, y + (0.05f - 0.6f * s1) * H, "廾", cell);
}

void DrawLenticularBracketSized(TDrawEngine* d, float x, float y, float sizeFactor, bool right) {
    // A fresh cell holding only the size factor; every other field keeps TCell's default.
    TCell sized;
    sized.fontSizeR = sizeFactor;
    // e grows as the size shrinks and shifts both brackets. At size 0.5 the right bracket is drawn
    // at x + 0.765 W and both at y + 0.39 H.
    const float e = 1.0f - sizeFactor;
    const float by = y + (0.38f * e + 0.2f) * YUnit();
    if (right)
        d->DrawTextInTextFont(x + (0.73f * e + 0.4f) * XUnit(), by, "】", sized, 1.0f);
    else
        d->DrawTextInTextFont(x + (0.65f * e - 0.65f) * XUnit(), by, "【", sized, 1.0f);
}

void DrawLeftLenticularBracket(TDrawEngine* d, float x, float y, int col, int row) {
    TCell cell;
    // Only fontSizeR from the fetched cell is used, to size the bracket;
    // DrawRightLenticularBracket does the same.
    GetCell(cell, col, row, -1, -1);
    DrawLenticularBracketSized(d, x, y, cell.fontSizeR, false);
}

void DrawRightLenticularBracket(TDrawEngine* d, float x, float y, int col, int row) {
    TCell cell;
    GetCell(cell, col, row, -1, -1);
    DrawLenticularBracketSized(d, x, y, cell.fontSizeR, true);
}

/*
 * Draws the small marks attached to a note. For each glyph mark it first asks HasMusicGlyph
 * whether the named music font is installed and maps the code. If so it draws that glyph through
 * the drawing engine; if not, most marks fall back to a vector shape built from polylines and
 * polygons. Every size comes from the main view's cell width and height times the cell's fontSizeR
 * and the caller's factor f. The triangles share one fill-or-outline routine that ends with a
 * clear brush and a solid pen. The style marks share one glyph-or-arrow routine driven by four
 * corner coefficients.
 */
#include "render/modTQMarkGlyphs.h"

#include <vector>

#include "model/modTQUtil.h"
#include "render/modTQArcArrows.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

const char* const kMusical = "MusicalSymbols";
const char* const kToccata = "Toccata";

// Read from the main view on every call, so a change to the view's cell size shows on the next
// draw.
float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// Every corner passes through RoundToInt here before it reaches the polygon and polyline calls.
TPoint P(float x, float y) { return TPoint{RoundToInt(x), RoundToInt(y)}; }

// Puts the pen and brush back the way the triangles leave them.
void EndShape() {
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
}

// A triangle: filled in the current colour, or edged in black.
void DrawTriangle(TDrawEngine* d, const std::vector<TPoint>& corners, bool filled, bool opaque) {
    // Filled clears the pen, so only the brush paints, in the engine's current colour. Outline
    // draws the black edge, and with opaque set it then fills the inside with the engine's
    // background colour, covering whatever lies under the triangle.
    if (filled) {
        SetPenStyle(psClear);
        SetBrushStyle(bsSolid);
        SetBrushColor(d->CurColor);
        FillPolygon(corners, 3);
    } else {
        SetPenColor(clBlack);
        SetPenStyle(psSolid);
        SetBrushColor(d->BkColor);
        SetBrushStyle(bsSolid);
        DrawPolyline(corners, 3);
        if (opaque) {
            SetBrushStyle(bsSolid);
            FillPolygon(corners, 3);
        }
    }
    EndShape();
}

// A style mark of "Toccata" (twice the factor, bold, narrowed to 0.6), or when
// the font has no such glyph the vector form of the same curved arrow, whose
// cell corner lies at (cornerA + cornerB d, cornerC + cornerD d) from (x, y).
using TArcDrawer = void (*)(TDrawEngine*, float, float, const TCell&, uint8_t, float);
void DrawStyleMark(TDrawEngine* d, float x, float y, const TCell& cell, float f, int code, TArcDrawer arc,
                   uint8_t endFlag, float ca, float cb, float cc, float cd) {
    // The font glyph wins whenever the font maps the code. Example for the vector fallback with
    // DrawAttrMark5's corners at fontSizeR 1.4: dd is 0.4, so the arrow is placed (-0.04 + 0.3 ×
    // 0.4) = 0.08 x unit right and (0.27 + 0.65 × 0.4) = 0.53 y unit below (x, y).
    if (HasMusicGlyph(kToccata, code)) {
        d->DrawCharGlyph(kToccata, x, y, code, cell, 2.0f * f, fsBold, 0.6f);
        return;
    }
    const float dd = cell.fontSizeR - 1.0f;
    arc(d, x + (ca + cb * dd) * XUnit(), y + (cc + cd * dd) * YUnit(), cell, endFlag, f);
}

} // namespace

bool HasMusicGlyph(const char* font, int code) {
    // Both tests must pass. The code is narrowed to uint8_t, so only its low eight bits are looked
    // up: 300, for example, would be looked up as 44.
    return MusicFontInstalled(font) && FindLegacyGlyph(font, static_cast<uint8_t>(code)) != nullptr;
}

void DrawGlyph174Mark(TDrawEngine* d, float x, float y, const TCell& cell, bool flag, float f) {
    const float H = YUnit();
    const float dd = cell.fontSizeR - 1.0f;
    // With flag set, it draws the glyph at 2.5 f or, failing that, a filled down triangle at
    // 1.8125 f. At fontSizeR 1 that triangle is offset 0.18 y unit left and 1.0 y unit down, and
    // both offsets grow with dd. With flag clear, glyph 177 is drawn only if the font maps it;
    // otherwise nothing is drawn.
    if (flag) {
        if (HasMusicGlyph(kMusical, 174)) {
            d->DrawCharGlyph(kMusical, x, y, 174, cell, 2.5f * f);
        } else {
            // The held-note mark's drawn twin, where the note drawers put it.
            DrawTriangleDown(d, x - (0.18f - 0.05f * dd) * H, y + (1.0f + 1.75f * dd) * H, cell, true,
                             f * 1.8125f);
        }
        return;
    }
    if (HasMusicGlyph(kMusical, 177))
        d->DrawCharGlyph(kMusical, x + 0.09f * XUnit(), y + 0.3f * dd * H, 177, cell, 2.5f * f, 0, 0.0f, 1800);
}

void DrawGlyph209Mark(TDrawEngine* d, float x, float y, const TCell& cell, bool flag, float f) {
    const float dd = cell.fontSizeR - 1.0f;
    // This function has no vector fallback, so without the music font neither branch draws
    // anything. At fontSizeR 1 the flag-clear glyph sits 0.25 x unit right of and 0.42 y unit
    // above (x, y).
    if (flag) {
        if (HasMusicGlyph(kMusical, 209))
            d->DrawCharGlyph(kMusical, x, y, 209, cell, 4.0f * f, 0, 0.28f);
        return;
    }
    if (HasMusicGlyph(kMusical, 177))
        d->DrawCharGlyph(kMusical, x + (0.25f - 0.18f * dd) * XUnit(), y + (-0.42f - 1.35f * dd) * YUnit(), 177,
                         cell, 0.92f * f);
}

void DrawTriangleDown(TDrawEngine* d, float x, float y, const TCell& cell, bool filled, float f) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // Example with W = H = 20, s = 1, f = 1: the centre is (x+10, y+15), hw is 2.2 and h is about
    // 1.8. The two upper corners lie h/2 above the centre and the apex h below it. The first
    // corner is repeated to close the outline.
    const float cx = x + 0.5f * W, cy = y + 0.75f * H;
    const float hw = 0.11f * W * s * f;
    const float h = 0.11f * 0.82f * H * s * f;
    const std::vector<TPoint> corners{P(cx - hw, cy - h / 2), P(cx, cy + h), P(cx + hw, cy - h / 2),
                                      P(cx - hw, cy - h / 2)};
    DrawTriangle(d, corners, filled, true);
}

void DrawTriangleUp(TDrawEngine* d, float x, float y, const TCell& cell, bool filled, float f) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    const float cx = x + 0.5f * W, cy = y + 0.75f * H;
    // The half width is about twice the down triangle's. With W = H = 20, s = 1, f = 1: hw is 4.6
    // and h is 3.78. The outline passes opaque as false, so whatever is under the triangle shows
    // through.
    const float hw = 0.23f * W * s * f;
    const float h = 0.21f * 0.9f * H * s * f;
    const std::vector<TPoint> corners{P(cx - hw, cy + h / 2), P(cx, cy - h), P(cx + hw, cy + h / 2),
                                      P(cx - hw, cy + h / 2)};
    DrawTriangle(d, corners, filled, false);
}

void DrawMarkBar(TDrawEngine*, float x, float y, const TCell& cell, float widthFactor, float heightFactor) {
    const float W = XUnit(), H = YUnit(), s = cell.fontSizeR;
    // f plays no part here: only widthFactor, heightFactor and fontSizeR set the size. The top
    // edge sits 0.03 y unit above y.
    FillBar(x, y - 0.03f * H, static_cast<int>(W * widthFactor * s), static_cast<int>(H * heightFactor * s), -1);
}

void DrawAccentGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    if (HasMusicGlyph(kMusical, 62)) {
        d->DrawCharGlyph(kMusical, x, y, 62, cell, f, fsBold);
        return;
    }
    const float H = YUnit(), dd = cell.fontSizeR - 1.0f;
    // Both fallback offsets are measured in y units, the horizontal one included. At fontSizeR 1
    // the vector accent is placed 0.12 H left of and 0.05 H below (x, y).
    DrawAccentVector(d, x + (-0.12f + 0.08f * dd) * H, y + (0.05f + 0.87f * dd) * H, cell, f);
}

void DrawAccentGlyphJianpu(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    if (HasMusicGlyph(kMusical, 62)) {
        d->DrawCharGlyph(kMusical, x, y, 62, cell, f, fsBold);
        return;
    }
    // The fallback is moved 0.35 cell up and to the left and enlarged by 7/6, so f = 1.2, for
    // example, becomes 1.4.
    DrawAccentVectorJianpu(d, x - 0.35f * XUnit(), y - 0.35f * YUnit(), cell, f * 7.0f / 6.0f);
}

void DrawAccentVector(TDrawEngine*, float x, float y, const TCell& cell, float f) {
    const float W = XUnit(), H = YUnit();
    const float g = cell.fontSizeR * f;
    // The caller's pen width is saved and restored around the thicker scaled pen.
    const int saved = GetPenWidth();
    SetPenWidthScaled(0.027f);
    // Example at g = 1: the arms start at (x+0.3W, y+0.87H) and (x+0.3W, y+0.73H) and meet at the
    // tip (x+0.8W, y+0.8H). A larger g lengthens the tip and spreads the arms.
    DrawPolyline({P(x + 0.3f * W, y + (0.8f + 0.07f * g) * H), P(x + (0.4f * g + 0.4f) * W, y + 0.8f * H),
                  P(x + 0.3f * W, y + (0.8f - 0.07f * g) * H)},
                 2);
    SetPenWidth(saved);
}

void DrawAccentVectorJianpu(TDrawEngine*, float x, float y, const TCell&, float f) {
    const float W = XUnit(), H = YUnit();
    DrawPolyline({P(x + 0.3f * W, y + (0.85f + 0.08f * f) * H), P(x + (0.5f * f + 0.3f) * W, y + 0.85f * H),
                  P(x + 0.3f * W, y + (0.85f - 0.08f * f) * H)},
                 2);
}

// Toccata 231 is the curved arrow of symbol 91, 246 that of symbol 92, 247 that
// of symbol 162; the corners below put the vector arrow where the glyph stands.
void DrawAttrMark2(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    DrawStyleMark(d, x, y, cell, f, 231, DrawCurvedArrowVectorC, 1, -0.1f, 0.35f, 0.27f, 0.65f);
}

void DrawAttrMark3(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    DrawStyleMark(d, x, y, cell, f, 246, DrawCurvedArrowVectorD, 0, -0.1f, 0.35f, 0.25f, 0.65f);
}

void DrawAttrMark4(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    DrawStyleMark(d, x, y, cell, f, 231, DrawCurvedArrowVectorC, 1, -0.1f, 0.35f, 0.27f, 0.65f);
}

void DrawAttrMark5(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    DrawStyleMark(d, x, y, cell, f, 247, DrawCurvedArrowVectorF, 0, -0.04f, 0.3f, 0.27f, 0.65f);
}

void DrawDiamond(TDrawEngine*, float x, float y, const TCell& cell, float f, bool filled) {
    const float W = XUnit(), H = YUnit();
    const float dd = 0.12f * (cell.fontSizeR - 1.0f);
    const float cx = x + 0.55f * W, cy = y + 0.6f * H;
    // u mixes width and height, so the diamond keeps its proportions when cells are not square. dd
    // is 0 at fontSizeR 1 and adds 0.12 per unit of size. Example with W = H = 20 at fontSizeR 1:
    // u is 13, hw is 2.34 f and hh is 2.99. The top corner is the centre point itself, and the
    // shape reaches 2 hh below it.
    const float u = 0.325f * (W + H);
    const float hw = (1.33f * dd + 0.18f) * u * f;
    const float hh = (dd + 0.23f) * u;
    const std::vector<TPoint> corners{P(cx, cy), P(cx - hw, cy + hh), P(cx, cy + 2 * hh), P(cx + hw, cy + hh),
                                      P(cx, cy)};
    // The filled diamond is always black, not the current colour, and the brush is cleared again
    // afterwards. The outline is drawn with a 0.038 scaled pen.
    if (filled) {
        SetBrushStyle(bsSolid);
        SetBrushColor(clBlack);
        FillPolygon(corners, 4);
        SetBrushStyle(bsClear);
    } else {
        SetPenWidthScaled(0.038f);
        DrawPolyline(corners, 4);
    }
}

#include "render/modTQDrawAccid.h"

#include <algorithm>
#include <cmath>

#include "model/modTQUtil.h"
#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {

const char* const kMusical = "MusicalSymbols";
const char* const kToccata = "Toccata";

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// A sign glyph, placed alike on every canvas.
void SignGlyph(TDrawEngine* d, const char* font, int code, float x, float y, const TCell& cell, float f,
               TCanvas* canvas) {
    d->DrawCharGlyph(font, x, y, code, cell, f, 0, 0.0f, 0, canvas);
}

bool HasToccataGlyph(int code) { return FindLegacyGlyph(kToccata, static_cast<uint8_t>(code)) != nullptr; }

// Without their glyphs the quarter-tone sharps are drawn in strokes: the
// one-stroke sharp this much larger than asked, and each this far right of
// where it is set (in columns, the size step included).
constexpr float kHalfSharpStrokes = 1.3f;
float HalfSharpStrokesAt(const TCell& cell) { return XUnit() * (0.1f - 0.1f * (cell.fontSizeR - 1.0f)); }
float ThreeQuarterSharpStrokesAt(const TCell& cell) { return XUnit() * (0.2f + 0.2f * (cell.fontSizeR - 1.0f)); }

// Without its glyph the reversed flat is the flat's picture turned: its
// width in columns at size 1, set this far left of where it is asked.
constexpr float kReversedFlatTurnedWidth = 0.32f;
float ReversedFlatTurnedAt() { return -0.06f * XUnit(); }

// The double flat's second picture stands this far left of the first, in
// pixels, `apart` times the step at the cell's size.
float DoubleFlatApart(const TCell& cell, float apart) {
    return XUnit() * (0.15f + 0.15f * (cell.fontSizeR - 1.0f)) * apart;
}

// A symbol image of width x unit x f x s x widthFactor.
void SignBitmap(TDrawEngine* d, int index, float widthFactor, float x, float y, const TCell& cell, float f) {
    d->DrawSymbolBitmap(x, y, XUnit() * f * cell.fontSizeR * widthFactor, index);
}

} // namespace

// ---- glyphs ----

void DrawSharpGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    SignGlyph(d, kMusical, 35, x, y, cell, f, canvas);
}

void DrawFlatGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    SignGlyph(d, kMusical, 98, x, y, cell, f, canvas);
}

void DrawNaturalGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    SignGlyph(d, kMusical, 110, x, y, cell, f, canvas);
}

void DrawDoubleFlatGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    SignGlyph(d, kMusical, 186, x, y, cell, f, canvas);
}

void DrawDoubleSharpGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    SignGlyph(d, kMusical, 220, x, y, cell, f, canvas);
}

void DrawHalfSharp(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    if (HasToccataGlyph(135)) {
        SignGlyph(d, kToccata, 135, x, y, cell, f, canvas);
        return;
    }
    const float dd = cell.fontSizeR - 1.0f;
    DrawSharpVector(d, x + HalfSharpStrokesAt(cell), y + YUnit() * (0.65f + 0.65f * dd), cell, kHalfSharpStrokes * f,
                    1);
}

void DrawReversedFlat(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    if (HasToccataGlyph(137)) {
        SignGlyph(d, kToccata, 137, x, y, cell, f, canvas);
        return;
    }
    const float dd = cell.fontSizeR - 1.0f;
    d->DrawSymbolBitmap(x + ReversedFlatTurnedAt(), y + YUnit() * (0.445f + 0.38f * dd),
                        kReversedFlatTurnedWidth * XUnit() * f * cell.fontSizeR, siFlatBack);
}

void DrawThreeQuarterSharp(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    if (HasToccataGlyph(136)) {
        SignGlyph(d, kToccata, 136, x, y, cell, f, canvas);
        return;
    }
    const float dd = cell.fontSizeR - 1.0f;
    DrawSharpVector(d, x + ThreeQuarterSharpStrokesAt(cell), y + YUnit() * (0.7f + 0.68f * dd), cell, f, 3);
}

void DrawThreeQuarterFlat(TDrawEngine* d, float x, float y, const TCell& cell, float f, TCanvas* canvas) {
    const float dd = cell.fontSizeR - 1.0f;
    const float Y = YUnit();
    DrawReversedFlat(d, x, y - 0.48f * Y, cell, 0.96f * f, canvas);
    // The step to the flat is measured in y units.
    DrawFlatGlyph(d, x + 0.2f * Y * cell.fontSizeR, y + Y * (-0.76f - 0.35f * dd), cell, f, canvas);
}

// ---- symbol images ----

namespace {

// The sign pictures' widths, in columns at size 1.
constexpr float kFlatPicture = 0.27f, kNaturalPicture = 0.3f, kDoubleSharpPicture = 0.38f,
                kReversedFlatPicture = 0.9f, kThreeQuarterFlatPicture = 0.58f;

float signPictureScale = 1.0f;

// A sign picture `width` columns wide at size 1, as wide as the test hook makes it.
void SignPicture(TDrawEngine* d, int index, float width, float x, float y, const TCell& cell, float f) {
    SignBitmap(d, index, width * signPictureScale, x, y, cell, f);
}

} // namespace

float& SignPictureScaleForTest() { return signPictureScale; }

void DrawFlatBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    SignPicture(d, siFlat, kFlatPicture, x, y, cell, f);
}

void DrawNaturalBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    SignPicture(d, siNatural, kNaturalPicture, x, y, cell, f);
}

void DrawDoubleFlatBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f, float apart) {
    DrawFlatBitmap(d, x, y, cell, f);
    DrawFlatBitmap(d, x - DoubleFlatApart(cell, apart), y, cell, f);
}

void DrawDoubleSharpBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    SignPicture(d, siDSharp, kDoubleSharpPicture, x, y, cell, f);
}

void DrawReversedFlatBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    SignPicture(d, siFlatBack, kReversedFlatPicture, x, y, cell, f);
}

void DrawThreeQuarterFlatBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    // Its two stems stand inside the picture, where a shrink may step over
    // them (the flat's stem is its picture's edge, which a shrink keeps).
    d->DrawSymbolBitmapKeepingStrokes(x, y, XUnit() * f * cell.fontSizeR * kThreeQuarterFlatPicture * signPictureScale,
                                      si3QFlat);
}

float SignPictureColumns(TSignPictureDrawer draw, float f, float s) {
    constexpr struct {
        TSignPictureDrawer draw;
        float width;
    } kPictures[] = {{DrawFlatBitmap, kFlatPicture},
                     {DrawNaturalBitmap, kNaturalPicture},
                     {DrawDoubleSharpBitmap, kDoubleSharpPicture},
                     {DrawReversedFlatBitmap, kReversedFlatPicture},
                     {DrawThreeQuarterFlatBitmap, kThreeQuarterFlatPicture}};
    for (const auto& picture : kPictures)
        if (picture.draw == draw)
            return picture.width * signPictureScale * f * s;
    return 0.0f;
}

namespace {

// The pictures of the quarter to 128th rests: their image and width factor.
struct TRestPicture {
    int index;
    float width;
};
constexpr TRestPicture kRestPictures[6] = {{siRest4th, 0.3f},  {siRest8th, 0.5f},  {siRest16th, 0.62f},
                                           {siRest32th, 0.75f}, {siRest64th, 0.9f}, {siRest128th, 1.05f}};

void RestBitmap(TDrawEngine* d, int k, float x, float y, const TCell& cell, float f) {
    SignBitmap(d, kRestPictures[k].index, kRestPictures[k].width, x, y, cell, f);
}

} // namespace

float RestPictureColumns(int code) {
    return code >= kRestQuarter && code <= kRest128th ? kRestPictures[code - kRestQuarter].width : 0.0f;
}

void DrawRest4thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 0, x, y, cell, f);
}

void DrawRest8thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 1, x, y, cell, f);
}

void DrawRest16thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 2, x, y, cell, f);
}

void DrawRest32thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 3, x, y, cell, f);
}

void DrawRest64thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 4, x, y, cell, f);
}

void DrawRest128thBitmap(TDrawEngine* d, float x, float y, const TCell& cell, float f) {
    RestBitmap(d, 5, x, y, cell, f);
}

// ---- vector sharp ----

namespace {

// The measures of the sharp drawn in strokes (n of them) about its centre,
// in pixels: its bars' half width F, their rise H and thickness T, and the
// bars' offset E from the centre; the strokes' width W, half length G, half
// spacing D and the right stroke's step Z left and up.
struct TSharpStrokes {
    float A, F, H, T, E, W, G, D, Z;
};

TSharpStrokes SharpStrokes(const TCell& cell, float f, int n) {
    const float Y = YUnit();
    const float s = cell.fontSizeR;
    TSharpStrokes m{};
    m.A = Y * f * 0.15f * s;
    const float B = Y * f * s * (n == 1 ? 0.1f : n == 3 ? 0.225f : 0.15f);
    m.T = 0.38f * m.A;
    m.F = 0.5f * B;
    m.E = 0.6f * m.A;
    m.H = (n == 3 ? 0.6f : 0.4f) * m.A;
    m.W = std::ceil(0.125f * m.A);
    m.G = 1.6f * m.A;
    m.D = static_cast<float>(RoundToInt((n == 3 ? 0.3f : 0.25f) * B));
    m.Z = (n == 1 ? 0.15f : 0.05f) * m.A;
    return m;
}

} // namespace

TSignSpan SharpVectorSpan(const TCell& cell, float f, int strokes) {
    const TSharpStrokes m = SharpStrokes(cell, f, strokes);
    return TSignSpan{-std::max(m.F, strokes == 1 ? m.Z : m.D), std::max(m.F, m.D - m.Z + m.W)};
}

void DrawSharpVector(TDrawEngine* d, float x, float y, const TCell& cell, float f, int strokes) {
    const int n = strokes;
    const TSharpStrokes m = SharpStrokes(cell, f, n);
    SetPenWidth(0);

    // Two bars rising to the right.
    FillSlantedBar(x - m.F, y - m.E, x + m.F, y - m.E - m.H, m.T);
    FillSlantedBar(x - m.F, y + m.E, x + m.F, y + m.E - m.H, m.T);

    SetBrushStyle(bsSolid);
    SetPenStyle(psClear);
    SetBrushColor(d->CurColor);

    // Upright strokes; the right one stands higher, following the bars.
    const float H = m.H / 2.0f, D = m.D, W = m.W, G = m.G, Z = m.Z;
    if (n != 1)
        FillRectColor(x - D, y - G, x - D + W, y + G, d->CurColor);
    FillRectColor(x + D - Z, y - G - H + Z, x + D - Z + W, y + G - H + Z, d->CurColor);
    if (n == 3)
        FillRectColor(x - Z, y - G - H / 2.0f + Z, x - Z + W, y + G - H / 2.0f + Z, d->CurColor);

    SetPenWidthScaled(0.027f);
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
}

// ---- accidental beside a symbol ----

float AccidentalFallbackBottom(TDrawEngine* d, const TCell& cell) {
    const int kind = static_cast<int>(cell.Attr & 15u);
    if (kind < 1 || kind > 3)
        return 0.0f;
    // The sign as DrawAccidental draws it without the music font, measured
    // from its ink: the edge under its last row of ink.
    TCell sign;
    sign.Attr = static_cast<uint32_t>(kind);
    sign.fontSizeR = cell.fontSizeR;
    const TInkBox ink = MeasureInkAnywhere(RoundToInt(3.0f * std::max(XUnit(), YUnit())),
                                           [&](float px, float py) { DrawAccidental(d, sign, px, py); });
    return ink.empty ? 0.0f : ink.bottom;
}

void DrawAccidental(TDrawEngine* d, const TCell& cell, float x, float y) {
    const float X = XUnit();
    const float Y = YUnit();
    const float dd = cell.fontSizeR - 1.0f;
    const bool font = MusicFontInstalled(kMusical);
    const bool alternate = font && cell.breakPoint == 1;
    if (alternate)
        y += 0.8f * Y;
    const int k = static_cast<int>(cell.Attr & 15u);
    if (k == 0 || k > 9)
        return;

    if (!font) {
        switch (k) {
        case 1:
            DrawSharpVector(d, x + X * (0.5f + 0.07f * dd), y + Y * (-0.25f - 1.25f * dd), cell, 1.0f, 2);
            break;
        case 2:
            DrawFlatBitmap(d, x + 0.43f * X, y + Y * (-0.5f - 1.5f * dd), cell, 1.1f);
            break;
        case 3:
            DrawNaturalBitmap(d, x + X * (0.35f - 0.07f * dd), y + Y * (-0.52f - 1.5f * dd), cell, 1.1f);
            break;
        default:
            break;
        }
        return;
    }

    using TSignDrawer = void (*)(TDrawEngine*, float, float, const TCell&, float, TCanvas*);
    struct TPlace {
        TSignDrawer drawer;
        float a, b, c, e, f;    // normal place
        float aa, ab, ac, ae;   // alternate place (same factor)
    };
    static const TPlace kPlaces[9] = {
        {DrawSharpGlyph, 0.4f, 0.0f, -0.52f, -1.4f, 1.0f, 0.35f, -0.1f, -0.43f, -0.7f},
        {DrawFlatGlyph, 0.43f, 0.02f, -0.47f, -1.45f, 1.1f, 0.43f, -0.05f, -0.4f, -0.58f},
        {DrawNaturalGlyph, 0.43f, 0.02f, -0.62f, -1.45f, 1.1f, 0.4f, -0.05f, -0.52f, -0.73f},
        {DrawHalfSharp, 0.43f, 0.02f, -0.3f, -1.45f, 1.1f, 0.43f, -0.05f, -0.25f, -0.55f},
        {DrawDoubleFlatGlyph, 0.35f, 0.02f, -0.35f, -1.45f, 1.0f, 0.35f, -0.05f, -0.4f, -0.73f},
        {DrawDoubleSharpGlyph, 0.35f, 0.02f, -0.45f, -1.45f, 1.1f, 0.35f, -0.05f, -0.65f, -1.0f},
        {DrawReversedFlat, 0.38f, -0.1f, -0.2f, -1.3f, 1.1f, 0.38f, -0.05f, -0.2f, -0.5f},
        {DrawThreeQuarterSharp, 0.35f, 0.02f, -0.3f, -1.35f, 1.1f, 0.35f, -0.05f, -0.25f, -0.55f},
        {DrawThreeQuarterFlat, 0.25f, 0.02f, 0.3f, -1.45f, 1.1f, 0.25f, -0.2f, 0.35f, -0.4f},
    };
    const TPlace& p = kPlaces[k - 1];
    if (alternate)
        p.drawer(d, x + X * (p.aa + p.ab * dd), y + Y * (p.ac + p.ae * dd), cell, p.f, nullptr);
    else
        p.drawer(d, x + X * (p.a + p.b * dd), y + Y * (p.c + p.e * dd), cell, p.f, nullptr);
}

// ---- room taken beside a note ----

namespace {

TSignSpan GlyphSpan(TDrawEngine* d, const char* font, int code, const TCell& cell, float f) {
    const TLegacyGlyph* g = FindLegacyGlyph(font, static_cast<uint8_t>(code));
    const float w = static_cast<float>(d->CharGlyphExtent(font, code, cell, f).cx);
    // The advance is the ink's width; the ink starts at the glyph's own offset.
    const float left = g && g->advance > 0.0f ? g->dx / g->advance * w : 0.0f;
    return TSignSpan{left, left + w};
}

// A sign picture as its drawer draws it at size f, from where it is set.
TSignSpan PictureSpan(TSignPictureDrawer draw, const TCell& cell, float f) {
    return TSignSpan{0.0f, SignPictureColumns(draw, f, cell.fontSizeR) * XUnit()};
}

TSignSpan Shifted(TSignSpan s, float dx) { return TSignSpan{s.left + dx, s.right + dx}; }

} // namespace

TSignSpan AccidentalSpan(TDrawEngine* d, int kind, bool withFont, const TCell& cell, float f) {
    if (kind == 9 && withFont && MusicFontInstalled(kMusical)) {
        // The glyph pair the sign drawer draws, measured from its ink.
        const TMainView* mv = MainView();
        const std::string key = "three-quarter flat|" + std::to_string(f) + "|" + std::to_string(cell.fontSizeR) +
                                "|" + std::to_string(mv->GetCellWidth()) + "x" + std::to_string(mv->GetCellHeight()) +
                                "|" + std::to_string(mv->GetDrawScale());
        const TInkBox ink = MeasureInk(key, 4 * std::max(mv->GetCellHeight(), 8),
                                       [&](float px, float py) { DrawThreeQuarterFlat(d, px, py, cell, f); });
        return ink.empty ? TSignSpan{} : TSignSpan{ink.left, ink.right + 1.0f};
    }
    if (kind == 9)
        return PictureSpan(DrawThreeQuarterFlatBitmap, cell, f);
    if (withFont) {
        switch (kind) {
        case 1: return GlyphSpan(d, kMusical, 35, cell, f);
        case 2: return GlyphSpan(d, kMusical, 98, cell, f);
        case 3: return GlyphSpan(d, kMusical, 110, cell, f);
        case 4:
            return HasToccataGlyph(135)
                       ? GlyphSpan(d, kToccata, 135, cell, f)
                       : Shifted(SharpVectorSpan(cell, kHalfSharpStrokes * f, 1), HalfSharpStrokesAt(cell));
        case 5: return GlyphSpan(d, kMusical, 186, cell, f);
        case 6: return GlyphSpan(d, kMusical, 220, cell, f);
        case 7:
            return HasToccataGlyph(137)
                       ? GlyphSpan(d, kToccata, 137, cell, f)
                       : TSignSpan{ReversedFlatTurnedAt(),
                                   ReversedFlatTurnedAt() + XUnit() * f * cell.fontSizeR * kReversedFlatTurnedWidth};
        case 8:
            return HasToccataGlyph(136) ? GlyphSpan(d, kToccata, 136, cell, f)
                                        : Shifted(SharpVectorSpan(cell, f, 3), ThreeQuarterSharpStrokesAt(cell));
        default: return TSignSpan{};
        }
    }
    switch (kind) {
    case 1: return SharpVectorSpan(cell, f, 2);
    case 2: return PictureSpan(DrawFlatBitmap, cell, f);
    case 3: return PictureSpan(DrawNaturalBitmap, cell, f);
    case 4: return SharpVectorSpan(cell, f, 1);
    case 5: {
        // DrawSign draws the double flat's pictures a step apart.
        const TSignSpan one = PictureSpan(DrawFlatBitmap, cell, f);
        return TSignSpan{-DoubleFlatApart(cell, 1.0f), one.right};
    }
    case 6: return PictureSpan(DrawDoubleSharpBitmap, cell, f);
    case 7: return PictureSpan(DrawReversedFlatBitmap, cell, f);
    case 8: return SharpVectorSpan(cell, f, 3);
    default: return TSignSpan{};
    }
}

float ClearOfDigit(TDrawEngine* d, int kind, bool withFont, const TCell& cell, float f, float x, float digitLeft) {
    if (kind < 1 || kind > 9)
        return x;
    const float gap = std::max(1.5f, 0.1f * XUnit() * cell.fontSizeR);
    // One pixel for the rounding of the sign's own position.
    const float right = x + AccidentalSpan(d, kind, withFont, cell, f).right + 1.0f;
    return right > digitLeft - gap ? x - (right - (digitLeft - gap)) : x;
}

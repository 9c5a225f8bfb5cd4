// The signs of a Western head: accidentals, free-standing accidental cells,
// parentheses, ties and the articulation marks of a chord.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQMainScore.h"
#include "model/modTQUtil.h"
#include "render/modTQCurves.h"
#include "render/modTQMarkGlyphs.h"
#include "render/modTQNotationApi.h"
#include "platform/gui/TQGlyphMap.h"
#include "platform/gui/TQSymbolImages.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

namespace {

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
float Sz(float a, float b, float f) { return a + b * (f - 1.0f); }

using TSignGlyphDrawer = void (*)(TDrawEngine*, float, float, const TCell&, float, TCanvas*);

// The music font's glyph each sign drawer below draws: its face and code
// (no face: none).
struct TDrawerGlyph {
    const char* face = nullptr;
    uint8_t code = 0;
};
TDrawerGlyph SignDrawerFace(TSignGlyphDrawer draw) {
    constexpr struct {
        TSignGlyphDrawer draw;
        const char* face;
        uint8_t code;
    } kDrawers[] = {
        {DrawSharpGlyph, "MusicalSymbols", 35},        {DrawFlatGlyph, "MusicalSymbols", 98},
        {DrawNaturalGlyph, "MusicalSymbols", 110},     {DrawDoubleFlatGlyph, "MusicalSymbols", 186},
        {DrawDoubleSharpGlyph, "MusicalSymbols", 220}, {DrawHalfSharp, "Toccata", 135},
        {DrawThreeQuarterSharp, "Toccata", 136},       {DrawReversedFlat, "Toccata", 137}};
    for (const auto& drawer : kDrawers)
        if (drawer.draw == draw)
            return {drawer.face, drawer.code};
    return {};
}

// The music font's glyph each sign drawer below draws (nullptr: none).
const TLegacyGlyph* SignDrawerGlyph(TSignGlyphDrawer draw) {
    const TDrawerGlyph glyph = SignDrawerFace(draw);
    return glyph.face ? FindLegacyGlyph(glyph.face, glyph.code) : nullptr;
}

// Text is set in whole points and whole pixels, so a sign glyph comes out up to
// a pixel larger or smaller than asked, and its baseline, far below the text's
// top, moves by that times its depth: at small zooms up to a third of a staff
// space off its note. The sign is drawn where the asked size would have put it.
float SignRoundingShift(const TCell& c, float f, const TLegacyGlyph* g) {
    if (!g || c.fontSizeR <= 0.0f)
        return 0.0f;
    float size = MainView()->GetDrawScale() * f * c.fontSizeR;
    if (ScreenTextShift != 0)
        size *= ScreenTextScale;
    const double perPoint = TargetCanvas(nullptr)->PixelsPerInch() / 72.0;
    const double asked = static_cast<double>(size) * perPoint;
    const double drawn = std::floor(RoundToInt(size) * perPoint + 0.5);
    return static_cast<float>(static_cast<double>(g->dy) * (asked - drawn));
}

void Glyph(TDrawEngine* d, float x, float y, const TCell& c, float f, void (*draw)(TDrawEngine*, float, float,
                                                                                const TCell&, float, TCanvas*)) {
    draw(d, x, y + SignRoundingShift(c, f, SignDrawerGlyph(draw)), c, f, nullptr);
}

// A sign drawn from a music font before a head: its kind, its font and code,
// where it is set left of the head's box (in columns, and further a size
// step), its glyph's size on a staff of size 1, and whether its baseline
// stands on the middle of its head or else where its text origin stands from
// the head's origin (in rows, and further a size step).
struct TSignGlyph {
    int kind;
    const char* face;
    int code;
    float at, atPerSize, size;
    bool onBaseline;
    float top, topPerSize;
};
constexpr TSignGlyph kSignGlyphs[] = {{1, "MusicalSymbols", 35, -0.5f, -0.4f, 1.1f, true, 0.0f, 0.0f},
                                      {2, "MusicalSymbols", 98, -0.45f, -0.3f, 1.2f, true, 0.0f, 0.0f},
                                      {3, "MusicalSymbols", 110, -0.4f, -0.2f, 1.1f, true, 0.0f, 0.0f},
                                      {4, "Toccata", 135, -0.4f, -0.3f, 0.95f, false, -0.82f, -0.63f},
                                      {5, "MusicalSymbols", 186, -0.78f, -0.8f, 1.25f, false, -1.37f, -1.2f},
                                      {6, "MusicalSymbols", 220, -0.6f, -0.5f, 1.3f, false, -1.41f, -1.2f},
                                      {7, "Toccata", 137, -0.55f, -0.4f, 1.2f, false, -1.05f, -0.9f},
                                      {8, "Toccata", 136, -0.55f, -0.3f, 1.0f, false, -0.87f, -0.68f}};
const TSignGlyph& SignGlyphOf(int kind) {
    for (const TSignGlyph& g : kSignGlyphs)
        if (g.kind == kind)
            return g;
    return kSignGlyphs[0];
}

// Whether the sign of kind `kind` is drawn from its font's glyph.
bool SignDrawnFromGlyph(int kind) {
    const TSignGlyph& g = SignGlyphOf(kind);
    // The reversed flat is drawn from its glyph only with the first music
    // font on as well.
    return g.kind == kind && FindLegacyGlyph(g.face, static_cast<uint8_t>(g.code)) &&
           (kind != 7 || MusicFontInstalled("MusicalSymbols"));
}

float signWidthScale = 1.0f;

// How much larger a sign before a head is drawn than before a head of its
// size on rows of the page's own height on a staff of size 1: as much larger
// as the head glyphs on stretched rows (WestNoteGlyphStretch), and at the
// staff's size on a staff drawn small (`staff`). On a staff drawn small the
// sign also stands as much nearer its head's box, as the rows carry the
// staff's size and the columns do not.
float SignDrawnScale(float staff) {
    return staff * WestNoteGlyphStretch();
}

// A sign glyph of a note of size f on stretched rows is drawn as much larger
// as the head glyphs (WestNoteGlyphStretch) and grows left of its ink's right
// edge, which keeps its white from the head: how far left its origin stands
// of where it is set, in columns of a staff of size 1 (0 on rows of the
// page's own height).
float SignGlyphGrowth(const TSignGlyph& g, float f) {
    return WestSignGlyphGrowth(g.face, g.code, f * g.size);
}

// A sharp drawn in strokes (n of them) at size f about (x, y) as on rows of
// the page's own height: drawn in rows, on stretched rows it is as much
// larger as the head glyphs already, and it grows left of its right edge, as
// a sign glyph does.
void StrokesGrownLeft(TDrawEngine* d, float x, float y, const TCell& cell, float f, int n) {
    const float right = SharpVectorSpan(cell, f, n).right;
    DrawSharpVector(d, x - right * (1.0f - 1.0f / WestNoteGlyphStretch()), y, cell, f, n);
}

// The glyph the sign of kind `kind` is drawn from and its ink in ems; nullptr
// where the sign is drawn without a glyph or its glyph has no ink.
const TSignGlyph* DrawnSignGlyph(int kind, TTextInkEm& ink) {
    if (!SignDrawnFromGlyph(kind))
        return nullptr;
    const TSignGlyph& g = SignGlyphOf(kind);
    ink = LegacyGlyphInkEm(g.face, static_cast<uint8_t>(g.code));
    return ink.empty ? nullptr : &g;
}

} // namespace

float WestSignGlyphGrowth(const char* face, int code, float size) {
    const float grown = WestNoteGlyphStretch() - 1.0f;
    const TTextInkEm ink = LegacyGlyphInkEm(face, static_cast<uint8_t>(code));
    if (grown == 0.0f || ink.empty)
        return 0.0f;
    return grown * ink.right * size * FontEmRows() * ColumnsPerRow();
}

float WestSignPictureGrowth(TSignPictureDrawer draw, float f, float s) {
    return SignPictureColumns(draw, f, s) * (WestNoteGlyphStretch() - 1.0f);
}

bool WestSignInkColumns(int kind, float& left, float& right, float f, float staff) {
    TTextInkEm ink;
    const TSignGlyph* drawn = DrawnSignGlyph(kind, ink);
    if (!drawn)
        return false;
    const TSignGlyph& g = *drawn;
    // A glyph of drawing size s is set in a font of s draw units: its em
    // in columns as the page's proportions have it.
    // A note of size f sets its glyph f times as large, and further left
    // by the glyph's step a size; on stretched rows the glyph grows left of
    // its ink's right edge. On a staff drawn small the sign and its white
    // from the head are as much smaller.
    float em = f * g.size * FontEmRows() * ColumnsPerRow();
    right = staff * (Sz(g.at, g.atPerSize, f) + ink.right * em);
    em *= SignDrawnScale(staff);
    left = right - (ink.right - ink.left) * em * signWidthScale;
    return true;
}

float& SignWidthScaleForTest() {
    return signWidthScale;
}

bool WestSignInkRows(int kind, float& top, float& bottom, float f, float staff) {
    TTextInkEm ink;
    const TSignGlyph* drawn = DrawnSignGlyph(kind, ink);
    if (!drawn)
        return false;
    const TSignGlyph& g = *drawn;
    // The glyph's em in rows, as large as the note; its ink from its text
    // origin, which stands where the drawer sets it from the head's middle.
    // The rows of a staff drawn small carry its size (FontEmRows), and the
    // glyph is drawn at its size (SignDrawnScale).
    const float em = f * g.size * SignDrawnScale(staff) * FontEmRows();
    const float baseline = FindLegacyGlyph(g.face, static_cast<uint8_t>(g.code))->dy;
    const float origin =
        g.onBaseline ? -baseline * em : Sz(g.top, g.topPerSize, f) + WestHeadMiddleAboveOrigin();
    top = origin + ink.top * em;
    bottom = origin + ink.bottom * em;
    return true;
}

namespace {

// The rows' height, in pixels, at which the signs drawn without a glyph are
// measured: fine enough that a pixel is a thirtieth of a space, whatever the
// page is looked at with.
constexpr double kSignPictureRowPixels = 128.0;

thread_local int signPicturesMeasured = 0;

// The ink of the sign of kind `kind` as DrawHeadAccidental draws it before a
// head of size f on a staff of size `staff`, measured once at
// kSignPictureRowPixels a row of a staff of size 1: in columns from the left
// edge of the head's box and in rows of the staff from the head's middle.
TWestSignInk MeasureSignPicture(int kind, float f, float staff) {
    ++signPicturesMeasured;
    TMainView* mv = MainView();
    TDrawEngine& d = mv->DrawEngine;
    const double zoom = mv->Zoom;
    const float size = mv->DrawSizeFactor;
    const TColor colour = d.CurColor;
    mv->Zoom = kSignPictureRowPixels / (mv->CellHeight * static_cast<double>(mv->VerticalRate));
    mv->DrawSizeFactor = staff;
    d.CurColor = 0;
    const float X = XUnit(), Y = YUnit();
    TCell cell;
    cell.fontSizeR = f;
    const TInkBox box = MeasureInkAnywhere(RoundToInt(3.0f * std::max(X, Y)), [&](float px, float py) {
        DrawHeadAccidental(&d, px, py, cell, kind, false);
    });
    mv->Zoom = zoom;
    mv->DrawSizeFactor = size;
    d.CurColor = colour;
    TWestSignInk ink;
    ink.empty = box.empty;
    if (box.empty)
        return ink;
    // The head's middle stands above the point it is drawn at.
    const float middle = -WestHeadMiddleAboveOrigin();
    ink.left = box.left / X;
    ink.right = box.right / X;
    ink.top = box.top / Y - middle;
    ink.bottom = box.bottom / Y - middle;
    return ink;
}

} // namespace

int SignPicturesMeasuredForTest() { return signPicturesMeasured; }

bool WestSignPictureInk(int kind, TWestSignInk& ink, float f, float staff) {
    if (kind < 1 || kind > 9 || SignDrawnFromGlyph(kind))
        return false;
    // Only a score shown in a window draws.
    const TMainView* mv = dynamic_cast<const TMainView*>(frmMainTQ);
    if (!mv)
        return false;
    // The picture drawn depends on the sign, its size, the staff's size,
    // which music fonts are on, whether the pictures made from the music font
    // can be made yet, the page's proportions and the pictures' width. One
    // that cannot be drawn is kept too: the import asks for every sign of a
    // song.
    const std::string key = std::to_string(kind) + "|" + std::to_string(f) + "|" + std::to_string(staff) + "|" +
                            std::to_string(MusicFontInstalled("MusicalSymbols")) +
                            std::to_string(MusicFontInstalled("Toccata")) +
                            std::to_string(FontSymbolImagesAvailable()) + "|" + std::to_string(mv->CellWidth) +
                            "|" + std::to_string(mv->CellHeight) + "|" + std::to_string(mv->VerticalRate) + "|" +
                            std::to_string(SignPictureScaleForTest());
    thread_local std::map<std::string, TWestSignInk> measured;
    auto it = measured.find(key);
    if (it == measured.end())
        it = measured.emplace(key, MeasureSignPicture(kind, f, staff)).first;
    if (it->second.empty)
        return false;
    ink = it->second;
    return true;
}

void DrawHeadAccidental(TDrawEngine* d, float ax, float y, const TCell& cell, int kind, bool tucked) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    // The staff's size factor: the rows (Y) already carry it, the columns
    // (X) do not, so what is set or sized in columns takes it and a drawn
    // sharp, sized in rows, does not.
    const float g = d->GetSizeFactor();
    const bool font = MusicFontInstalled("MusicalSymbols");
    const bool second = MusicFontInstalled("Toccata");
    // Every sign is drawn `scale` times as large as before a head of its size
    // on a staff of size 1 on rows of the page's own height (SignDrawnScale):
    // on stretched rows grown left of its right edge, which keeps its white
    // from the head, and on a staff drawn small set g times as far from the
    // head's box as on a staff of size 1.
    const float scale = SignDrawnScale(g);
    auto at = [&](float dxa, float dxb, float dya, float dyb, float& px, float& py) {
        px = ax + g * Sz(dxa, dxb, f) * X;
        py = y + Sz(dya, dyb, f) * Y;
    };
    float px = 0.0f, py = 0.0f;
    // A glyph on the head's middle, or set from its text origin.
    const float middle = y - WestHeadMiddleAboveOrigin() * Y;
    auto glyphAt = [&](const TSignGlyph& glyph, float dya, float dyb) {
        at(glyph.at, glyph.atPerSize, dya, dyb, px, py);
        px -= g * SignGlyphGrowth(glyph, f) * X;
    };
    auto fromTop = [&](const TSignGlyph& glyph) { glyphAt(glyph, glyph.top, glyph.topPerSize); };
    // A picture drawn without a glyph, set at its size `size`.
    auto picture = [&](TSignPictureDrawer draw, float size) {
        px -= g * WestSignPictureGrowth(draw, size, f) * X;
        draw(d, px, py, cell, size * scale);
    };
    // A sharp drawn in strokes about its centre, set `dxa` columns (and a
    // size step) left of the head's box: drawn in rows, it is as large as
    // the scale already.
    auto strokes = [&](float dxa, float dxb, float size, int n) {
        StrokesGrownLeft(d, ax + g * Sz(dxa, dxb, f) * X, y - 0.2f * Y, cell, size, n);
    };
    switch (kind) {
    case 1:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            glyphAt(glyph, -1.2f, -1.02f);
            d->DrawCharGlyphOnBaseline(glyph.face, px, middle, glyph.code, cell, glyph.size * scale);
        } else {
            strokes(-0.35f, -0.3f, 1.0f, 2);
        }
        break;
    case 2:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            glyphAt(glyph, -1.28f, -1.2f);
            if (tucked)
                Glyph(d, px, py, cell, glyph.size * scale, DrawFlatGlyph);
            else
                d->DrawCharGlyphOnBaseline(glyph.face, px, middle, glyph.code, cell, glyph.size * scale);
        } else {
            at(-0.47f, -0.3f, -0.61f, -0.45f, px, py);
            picture(DrawFlatBitmap, 1.28f);
        }
        break;
    case 3:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            glyphAt(glyph, -1.21f, -1.0f);
            d->DrawCharGlyphOnBaseline(glyph.face, px, middle, glyph.code, cell, glyph.size * scale);
        } else {
            at(-0.45f, -0.4f, -0.47f, -0.3f, px, py);
            picture(DrawNaturalBitmap, 1.1f);
        }
        break;
    case 4:
        if (second) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            fromTop(glyph);
            Glyph(d, px, py, cell, glyph.size * scale, DrawHalfSharp);
        } else {
            strokes(-0.3f, -0.3f, 0.95f, 1);
        }
        break;
    case 5:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            fromTop(glyph);
            Glyph(d, px, py, cell, glyph.size * scale, DrawDoubleFlatGlyph);
        } else {
            // The two flats, each scaled, the left one as much further left.
            at(-0.45f, -0.4f, -0.6f, -0.43f, px, py);
            px -= g * WestSignPictureGrowth(DrawFlatBitmap, 1.3f, f) * X;
            DrawDoubleFlatBitmap(d, px, py, cell, 1.3f * scale, scale);
        }
        break;
    case 6:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            fromTop(glyph);
            Glyph(d, px, py, cell, glyph.size * scale, DrawDoubleSharpGlyph);
        } else {
            at(-0.6f, -0.5f, -0.32f, -0.12f, px, py);
            picture(DrawDoubleSharpBitmap, 1.3f);
        }
        break;
    case 7:
        if (font) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            fromTop(glyph);
            Glyph(d, px, py, cell, glyph.size * scale, DrawReversedFlat);
        } else {
            at(-0.55f, -0.4f, -0.65f, -0.45f, px, py);
            picture(DrawReversedFlatBitmap, 0.45f);
        }
        break;
    case 8:
        if (second) {
            const TSignGlyph& glyph = SignGlyphOf(kind);
            fromTop(glyph);
            Glyph(d, px, py, cell, glyph.size * scale, DrawThreeQuarterSharp);
        } else {
            strokes(-0.35f, -0.2f, 1.0f, 3);
        }
        break;
    case 9:
        at(-0.8f, -0.7f, -0.605f, -0.42f, px, py);
        picture(DrawThreeQuarterFlatBitmap, 1.2f);
        break;
    default:
        break;
    }
}

void DrawAccidentalSymbolNote(TDrawEngine* d, float x, float y, const TCell& cell, float head) {
    const float X = XUnit();
    const float Y = YUnit();
    const bool font = MusicFontInstalled("MusicalSymbols");
    // The sign is drawn as a note's sign is (SignDrawnScale): at the staff's
    // size on a staff drawn small, set g times as far across from the box of
    // the head it stands before (`head` columns right of x; the rows carry
    // the staff's size, the columns do not), and on stretched rows grown with
    // the heads, a glyph left of its ink's right edge (WestSignGlyphGrowth), a
    // picture or a sharp drawn in strokes left of its right edge.
    const float g = d->GetSizeFactor();
    const float scale = SignDrawnScale(g);
    auto P = [&](float dx, float dy, float& px, float& py) {
        px = x + (dx + (1.0f - g) * (head - dx)) * X;
        py = y + dy * Y;
    };
    float px = 0.0f, py = 0.0f;
    auto glyph = [&](TSignGlyphDrawer draw, float size) {
        const TDrawerGlyph face = SignDrawerFace(draw);
        if (face.face)
            px -= g * WestSignGlyphGrowth(face.face, face.code, size * cell.fontSizeR) * X;
        draw(d, px, py, cell, size * scale, nullptr);
    };
    auto picture = [&](TSignPictureDrawer draw, float size) {
        px -= g * WestSignPictureGrowth(draw, size, cell.fontSizeR) * X;
        draw(d, px, py, cell, size * scale);
    };
    switch (cell.Note) {
    case kSymSharp:
        if (font) {
            P(-0.05f, -1.3f, px, py);
            glyph(DrawSharpGlyph, 1.2f);
        } else {
            P(0.1f, -0.175f, px, py);
            StrokesGrownLeft(d, px, py, cell, 1.2f, 2);
        }
        break;
    case kSymFlat:
        if (font) {
            P(-0.02f, -1.28f, px, py);
            glyph(DrawFlatGlyph, 1.2f);
        } else {
            P(-0.05f, -0.6f, px, py);
            picture(DrawFlatBitmap, 1.3f);
        }
        break;
    case kSymNatural:
        if (font) {
            P(-0.05f, -1.2f, px, py);
            glyph(DrawNaturalGlyph, 1.1f);
        } else {
            P(-0.1f, -0.45f, px, py);
            picture(DrawNaturalBitmap, 1.1f);
        }
        break;
    case 119:
        if (font) {
            P(-0.1f, -0.875f, px, py);
            glyph(DrawThreeQuarterSharp, 1.0f);
        } else {
            P(-0.1f, -0.2f, px, py);
            StrokesGrownLeft(d, px, py, cell, 1.0f, 3);
        }
        break;
    case 120:
        if (font) {
            P(-0.15f, -1.37f, px, py);
            glyph(DrawDoubleFlatGlyph, 1.25f);
        } else {
            P(0.05f, -0.63f, px, py);
            // The two flats, each scaled, the left one as much further left.
            px -= g * WestSignPictureGrowth(DrawFlatBitmap, 1.3f, cell.fontSizeR) * X;
            DrawDoubleFlatBitmap(d, px, py, cell, 1.3f * scale, scale);
        }
        break;
    case 121:
        if (font) {
            P(-0.1f, -1.41f, px, py);
            glyph(DrawDoubleSharpGlyph, 1.3f);
        } else {
            P(-0.1f, -0.32f, px, py);
            picture(DrawDoubleSharpBitmap, 1.3f);
        }
        break;
    case 147:
        if (font) {
            P(-0.1f, -1.03f, px, py);
            glyph(DrawReversedFlat, 1.2f);
        } else {
            P(-0.1f, -0.62f, px, py);
            picture(DrawReversedFlatBitmap, 0.45f);
        }
        break;
    case 148:
        if (font) {
            P(0.0f, -0.875f, px, py);
            glyph(DrawHalfSharp, 1.0f);
        } else {
            P(0.0f, -0.2f, px, py);
            StrokesGrownLeft(d, px, py, cell, 1.0f, 1);
        }
        break;
    case 149:
        P(-0.23f, -0.62f, px, py);
        picture(DrawThreeQuarterFlatBitmap, 1.2f);
        break;
    default:
        break;
    }
}

void DrawHeadParentheses(TDrawEngine* d, float x, float y, const TCell& cell) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    float l = 0.0f, r = 0.0f;
    if (IsWholeNoteValue(cell)) {
        l = Sz(-0.05f, -0.1f, f);
        r = Sz(0.9f, 0.7f, f);
    } else if (cell.Note == kWestHalf) {
        l = Sz(-0.1f, -0.1f, f);
        r = Sz(0.75f, 0.7f, f);
    } else {
        l = Sz(-0.15f, -0.05f, f);
        r = Sz(0.7f, 0.7f, f);
    }
    const float py = y + Sz(-0.38f, -0.175f, f) * Y;
    d->DrawGlyphString("Arial", x + l * X, py, "(", cell, 0.4f, fsBold);
    d->DrawGlyphString("Arial", x + r * X, py, ")", cell, 0.4f, fsBold);
}

void DrawWesternTie(TDrawEngine* d, int fromCol, int col, int row, const TCell& cell) {
    if (cell.markType == mkSlur || cell.markType == mkThreePointSlur)
        return;
    TCell other;
    if (!GetCell(other, col, row, -1, -1) || !IsWestNoteCell(other, 1))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    const TWestPlace to = d->WestPlaceOf(col, row), from = d->WestPlaceOf(fromCol, row);
    float x2 = static_cast<float>(to.x) - 0.2f * X;
    float y2 = static_cast<float>(to.headY) + 0.1f * Y;
    DrawSlurCrescent(d, static_cast<float>(from.x) - 0.45f * X, static_cast<float>(from.headY) + 0.05f * Y, x2, y2,
                     1, cell, 1, 0);
}

namespace {

enum TMarkPlace { mpDownHead, mpDownStem, mpUpHead, mpUpStem };

// The marks at a chord's heads, in the order they are set out from the heads
// (a fermata-like mark takes the staccato dot's place), and the room each
// takes in rows: the step to the mark after it.
constexpr uint32_t kFermataBit = 0x400000u, kStaccatoBit = 0x10u, kAccentBit = 0x20u, kTenutoBit = 0x4000000u;
constexpr float kFermataRows = 0.4f, kDotOrAccentRows = 0.25f;
float fermataGlyphScale = 1.0f, markGlyphScale = 1.0f;

// The y of a staff position (half spaces below the middle line) of a row.
float PositionY(const TDrawEngine* d, int row, float pos) {
    return static_cast<float>(row * d->GetBaseYUnit() + d->GetTopMarginPx()) + (0.5f + 0.125f * pos) * YUnit();
}

struct TOffset {
    float xa, xb, ya, yb;
};

// Where the ornaments of a chord stand: its side, its lowest or highest head
// and the limits of its staff and beam.
struct TOrnamentPlace {
    TDrawEngine* d;
    const TCell& cell;
    float x;
    TMarkPlace place;
    int p;
    int q;
    float R1;
    float X;
    float Y;
    float f;
    float g;
    bool font;
    float sNeg;
    float sAbs;
    float topLimit;
    float bottomLimit;

    // n steps of the staff (eighths of a row).
    float Steps(int n) const { return 0.125f * static_cast<float>(n) * Y; }
    // The base of a fermata or a staccato dot at the heads of a chord whose
    // stem goes up, a from the notes.
    float UpHeadBase(float a) const {
        float base = R1 + Steps(p > 2 ? 0 : q) - a;
        if (p > 1)
            base += 0.05f * Y;
        return base;
    }
};

// The point an ornament's offset gives from the base y.
TFPoint OrnamentAt(const TOrnamentPlace& c, const TOffset& off, float base) {
    return TFPoint{c.x + Sz(off.xa, off.xb, c.f) * c.X, base + Sz(off.ya, off.yb, c.f) * c.Y};
}

// The fermata-like mark, a from the notes.
void DrawFermataOrnament(const TOrnamentPlace& c, float a) {
    float base = 0.0f;
    switch (c.place) {
    case mpDownHead: {
        const int qq = c.p < -3 ? -1 : c.q;
        base = c.R1 - c.Steps(qq) - a;
        if (c.p < -1)
            base += 0.07f * c.Y;
        else if (c.p == -1 || c.p == 0)
            base -= 0.1f * c.Y;
        break;
    }
    case mpDownStem:
        base = c.bottomLimit + a - 0.2f * c.sNeg * c.Y;
        break;
    case mpUpHead:
        base = c.UpHeadBase(a);
        break;
    case mpUpStem:
        base = c.topLimit + a;
        break;
    }
    if (c.font) {
        static const TOffset off[4] = {
            {-0.03f, -0.05f, -1.97f, -1.8f}, {-0.15f, -0.1f, -1.45f, -0.87f},
            {-0.15f, -0.1f, -1.35f, -0.9f}, {-0.03f, -0.05f, -2.1f, -1.75f}};
        const TFPoint at = OrnamentAt(c, off[c.place], base);
        const float g = fermataGlyphScale * c.g;
        if (c.place == mpDownHead)
            DrawGlyph174Mark(c.d, at.x, at.y, c.cell, true, 0.7f * g);
        else if (c.place == mpUpStem)
            DrawGlyph174Mark(c.d, at.x, at.y, c.cell, true, 0.8f * g);
        else
            DrawGlyph209Mark(c.d, at.x, at.y, c.cell, true, 0.8f * g);
    } else {
        static const TOffset off[4] = {
            {-0.42f, 0.1f, -0.98f, -0.05f}, {-0.42f, 0.0f, -0.59f, 0.08f},
            {-0.42f, 0.05f, -0.43f, 0.04f}, {-0.42f, 0.1f, -1.0f, -0.1f}};
        const TFPoint at = OrnamentAt(c, off[c.place], base);
        switch (c.place) {
        case mpDownHead:
            DrawTriangleDown(c.d, at.x, at.y, c.cell, true, 1.3f * c.g);
            break;
        case mpUpStem:
            DrawTriangleDown(c.d, at.x, at.y, c.cell, true, 1.2f * c.g);
            break;
        default:
            DrawTriangleUp(c.d, at.x, at.y, c.cell, true, 0.6f * c.g);
            break;
        }
    }
}

// The staccato dot, a from the notes.
void DrawStaccatoOrnament(const TOrnamentPlace& c, float a) {
    float base = 0.0f;
    switch (c.place) {
    case mpDownHead: {
        const int qq = c.p < -2 ? 0 : c.q;
        base = c.R1 - c.Steps(qq) - a;
        if (c.p < -1)
            base -= 0.07f * c.Y;
        break;
    }
    case mpDownStem:
        base = c.bottomLimit + a - 0.25f * c.sNeg * c.Y;
        break;
    case mpUpHead:
        base = c.UpHeadBase(a);
        break;
    case mpUpStem:
        base = c.topLimit + a + 0.2f * c.sNeg * c.Y;
        break;
    }
    static const TOffset off[4] = {{-0.15f, -0.2f, -1.0f, -0.8f}, {-0.4f, -0.2f, -0.65f, -0.75f},
                                   {-0.15f, -0.2f, -0.51f, -0.8f}, {-0.15f, -0.2f, -1.0f, -0.83f}};
    const TFPoint at = OrnamentAt(c, off[c.place], base);
    DrawDotGlyph(c.d, at.x, at.y, c.cell, 1.4f * c.g, -1);
}

// The accent, a from the notes (beyond a fermata or staccato).
void DrawAccentOrnament(const TOrnamentPlace& c, float a) {
    float base = 0.0f;
    switch (c.place) {
    case mpDownHead: {
        const int qq = c.p < 0 ? 1 : c.q;
        base = c.R1 - c.Steps(qq) - a;
        if (c.p < -2)
            base += 0.2f * c.Y;
        else if (c.p == -2)
            base += 0.1f * c.Y;
        break;
    }
    case mpDownStem:
        base = c.bottomLimit + a + 0.2f * c.sAbs * c.Y;
        break;
    case mpUpHead: {
        const int qq = c.p > 2 ? 0 : c.q;
        base = c.R1 + c.Steps(qq) + a;
        if (c.p > 1)
            base += 0.07f * c.Y;
        break;
    }
    case mpUpStem:
        base = c.topLimit - a + (0.4f * c.sNeg - 0.1f) * c.Y;
        break;
    }
    if (c.font) {
        static const TOffset off[4] = {{-0.14f, -0.1f, -1.3f, -0.85f}, {-0.14f, -0.1f, -0.68f, -0.8f},
                                       {-0.14f, -0.1f, -0.56f, -0.8f}, {-0.14f, -0.1f, -0.99f, -0.95f}};
        const TFPoint at = OrnamentAt(c, off[c.place], base);
        DrawAccentGlyph(c.d, at.x, at.y, c.cell, c.g);
    } else {
        static const TOffset off[4] = {{-0.45f, -0.2f, -1.01f, -0.02f}, {-0.45f, -0.2f, -0.68f, 0.05f},
                                       {-0.45f, -0.2f, -0.52f, -0.02f}, {-0.45f, -0.2f, -0.94f, -0.1f}};
        const TFPoint at = OrnamentAt(c, off[c.place], base);
        DrawAccentVector(c.d, at.x, at.y, c.cell, c.g);
    }
}

// The tenuto bar, a from the notes (beyond the other marks).
void DrawTenutoOrnament(const TOrnamentPlace& c, float a) {
    float base = 0.0f;
    switch (c.place) {
    case mpDownHead: {
        const int qq = c.p < -3 ? 0 : c.q;
        base = c.R1 - c.Steps(qq) - a;
        if (c.p != -4)
            base -= 0.03125f * c.Y;
        break;
    }
    case mpDownStem:
        base = c.bottomLimit + a - 0.2f * c.sNeg * c.Y;
        break;
    case mpUpHead: {
        const int qq = c.p > 3 ? 0 : c.q;
        base = c.R1 + c.Steps(qq) + a;
        break;
    }
    case mpUpStem:
        base = c.topLimit - a + (0.2f * c.sNeg - 0.1f) * c.Y;
        break;
    }
    static const TOffset off[4] = {{-0.18f, -0.2f, -0.3f, -0.03f}, {-0.18f, -0.2f, 0.15f, 1.05f},
                                   {-0.18f, -0.2f, 0.27f, -0.1f}, {-0.18f, -0.2f, -0.13f, -0.18f}};
    const TFPoint at = OrnamentAt(c, off[c.place], base);
    DrawMarkBar(c.d, at.x, at.y, c.cell, 0.6f, 0.07f);
}

// The marks of a note with options o where c places them, the first a from
// the notes.
void DrawHeadMarks(const TOrnamentPlace& c, uint32_t o, float a) {
    if (o & kFermataBit) {
        DrawFermataOrnament(c, a);
        a += kFermataRows * c.Y;
    } else if (o & kStaccatoBit) {
        DrawStaccatoOrnament(c, a);
        a += kDotOrAccentRows * c.Y;
    }
    if (o & kAccentBit) {
        DrawAccentOrnament(c, a);
        a += kDotOrAccentRows * c.Y;
    }
    if (o & kTenutoBit)
        DrawTenutoOrnament(c, a);
}

// Where the drawer sets the marks at the heads of the note of `cell`: their
// column point x, set out from `from` (its stem's start at the heads). The
// limits of its stem side are left to the caller.
TOrnamentPlace HeadsPlace(TDrawEngine* d, const TCell& cell, float x, float from) {
    const bool up = IsStemFlipped(cell);
    const int p = up ? static_cast<int>(cell.yAdj) : GetChordNotePos(cell, GetChordNoteCount(cell) - 1);
    const TMarkPlace place = up ? mpUpHead : mpDownHead;
    const bool font = MusicFontInstalled("MusicalSymbols");
    return TOrnamentPlace{d, cell, x, place, p, p % 2 == 0 ? 1 : 0, from, XUnit(), YUnit(), cell.fontSizeR,
                          d->GetSizeFactor() * markGlyphScale, font, 0.0f, 0.0f, 0.0f, 0.0f};
}

// How far from the notes the first mark of the note of `cell` stands.
float FirstMarkGap(const TCell& cell) {
    return IsStemFlipped(cell) ? 0.0f : 0.05f * YUnit();
}

// The pixels of a cell the marks at the heads are measured on, at most: a
// printer's cells of more pixels are measured coarser, each measured pixel
// no more than a thirty-second of a space, so that their reach, widened
// to whole measured pixels, stays within a thirtieth of a space of the ink
// printed.
constexpr float kMarksInkCellPixels = 128.0f;

// The ink of the marks the note of `cell` draws at its heads, set out from
// `from` as the drawer sets them, relative to y (empty: it draws none). Kept
// under what the drawing depends on: the marks, their place and the outer
// head's position they are set from, the note's size and their glyphs' (the
// staff's), the fonts, the page's proportions and where `from` stands from y.
TInkBox HeadMarksInk(TDrawEngine* d, const TCell& cell, float from, float y) {
    const float Y = YUnit();
    const TMainView* mv = MainView();
    const TOrnamentPlace at = HeadsPlace(d, cell, 0.0f, from - y);
    char key[320];
    std::snprintf(key, sizeof key, "headmarks|%x|%d|%d|%g|%g|%d|%g|%dx%d|%g|%d|%g|%g",
                  cell.option & (kFermataBit | kStaccatoBit | kAccentBit | kTenutoBit), static_cast<int>(at.place),
                  at.p, at.f, at.g, at.font ? 1 : 0, fermataGlyphScale, mv->GetCellWidth(), mv->GetCellHeight(),
                  mv->GetDrawScale(), ScreenTextShift, ScreenTextScale, from - y);
    const float scale = Y > kMarksInkCellPixels ? kMarksInkCellPixels / Y : 1.0f;
    return MeasureInk(key, static_cast<int>(2.0f * Y), scale, [&](float px, float py) {
        DrawHeadMarks(HeadsPlace(d, cell, px, from - y + py), cell.option, FirstMarkGap(cell));
    });
}

// Whether the marks on the head side of the note (col, row), set out from
// `from`, would reach the note in the same column of the staff next to this
// one on that side (one or two rows away). Between two staves the upper note
// keeps its marks: marks going up meet the heads of the note above and the
// marks it drew under them; marks going down meet only the heads of the note
// below (its marks above give way). Stems of the other note stand at the side
// of its heads, clear of the marks. The marks of both notes are measured as
// their drawer sets them, each at its own note's size and place, and the
// other note's heads on its own staff at that staff's size (a reduced staff's
// smaller).
bool HeadSideTaken(TDrawEngine* d, int col, int row, const TCell& cell, float from) {
    if (!(cell.option & (kFermataBit | kStaccatoBit | kAccentBit | kTenutoBit)))
        return false;
    const bool below = IsStemFlipped(cell); // stem up: the marks hang below the heads
    const int step = below ? 1 : -1;
    int other = -1;
    for (int r : {row + step, row + 2 * step}) {
        if (r >= 0 && r < MainView()->Rows && IsWestRow(r, col, -1)) {
            other = r;
            break;
        }
    }
    const TCell* n = other >= 0 ? CellAtAddress(col, other) : nullptr;
    if (!n || !IsWestNoteCell(*n, 1) || IsCrossStaff(*n))
        return false;
    const float clear = 0.25f * SpacePixels(YUnit());
    // The other staff's heads stand on its own lines, at its own size (a
    // reduced staff's closer together and smaller): measured as its drawer
    // draws them, with the drawing set to that size.
    const float size = d->GetSizeFactor();
    const float otherSize = WestStaffSizeAt(col, other);
    const auto atOtherSize = [&](const auto& measure) {
        d->SetSizeFactor(otherSize);
        const auto answer = measure();
        d->SetSizeFactor(size);
        return answer;
    };
    // Where the other note's outer head stands on its staff as drawn, and
    // its ink there, at its size.
    const auto head = [&](int index) {
        return atOtherSize([&] {
            const float staffTop = PositionY(d, other, -4.0f);
            return WestHeadInk(d, *n, StaffStepMiddle(staffTop, GetChordNotePos(*n, index) + 4));
        });
    };
    // How far the marks' ink reaches out from the outer head at `own`,
    // measured where the marks fall in their pixels.
    const auto reach = [&](float own) {
        const float y = std::floor(own);
        const TInkBox ink = HeadMarksInk(d, cell, from, y);
        return ink.empty ? own : below ? y + ink.bottom : y + ink.top;
    };
    if (below) {
        const float own = PositionY(d, row, static_cast<float>(GetChordNotePos(cell, -1)));
        const TInkBox highest = head(GetChordNoteCount(*n) - 1);
        return !highest.empty && reach(own) + clear > highest.top;
    }
    const float own = PositionY(d, row, static_cast<float>(GetChordNotePos(cell, GetChordNoteCount(cell) - 1)));
    const TInkBox lowest = head(-1);
    float edge = lowest.bottom;
    if (lowest.empty)
        edge = atOtherSize([&] { return PositionY(d, other, static_cast<float>(GetChordNotePos(*n, -1))); });
    // The staff above is drawn already: the marks its note drew under its
    // heads, on that staff's size.
    const TWestPlace drawn = d->WestPlaceOf(col, other);
    if (IsStemFlipped(*n) && drawn.headMarks) {
        d->SetSizeFactor(drawn.marksSize);
        const TInkBox ink = HeadMarksInk(d, *n, drawn.marksFromY, edge);
        d->SetSizeFactor(size);
        if (!ink.empty)
            edge += std::max(ink.bottom, 0.0f);
    }
    return reach(own) - clear < edge;
}

} // namespace

void DrawChordOrnaments(TDrawEngine* d, int col, int row, float x, const TFPoint4& R, const TCell& cell) {
    const uint32_t o = cell.option;
    bool atStem = (o & 0x200000u) && !(o & 0x1000u);
    const bool atHead = !(o & 0x200000u) && !(o & 0x2000u);
    TWestPlace* drawn = d->WestPlaceAt(col, row);
    if (drawn)
        drawn->headMarks = false;
    if (!atStem && !atHead)
        return;
    const bool up = IsStemFlipped(cell);
    float s = 0.0f;
    const auto& points = d->BeamPoints;
    if (points.size() >= 2 && points.back().x1 != points.front().x1)
        s = (points.back().y2 - points.front().y2) / (points.back().x1 - points.front().x1);
    const float sNeg = std::min(s, 0.0f);
    const float sAbs = std::fabs(s);
    const float rowTop = static_cast<float>(row * d->GetBaseYUnit() + d->GetTopMarginPx());
    const float r3 = std::trunc(R.y2);
    const float topLimit = std::min(r3, rowTop);
    const float bottomLimit = std::max(r3, rowTop + static_cast<float>(d->GetBaseYUnit()));
    if (atHead && !(o & 0x1000u) && HeadSideTaken(d, col, row, cell, R.y1))
        atStem = true;
    TOrnamentPlace c = HeadsPlace(d, cell, x, R.y1);
    c.sNeg = sNeg;
    c.sAbs = sAbs;
    c.topLimit = topLimit;
    c.bottomLimit = bottomLimit;
    if (atStem)
        c.place = up ? mpUpStem : mpDownStem;
    else if (drawn) {
        drawn->headMarks = true;
        drawn->marksFromY = R.y1;
        drawn->marksX = x;
        drawn->marksSize = d->GetSizeFactor();
    }
    DrawHeadMarks(c, o, FirstMarkGap(cell));
}

TInkBox WestHeadMarksInk(TDrawEngine* d, const TWestPlace& drawn, const TCell& cell, float y) {
    if (!drawn.headMarks)
        return TInkBox{};
    const float size = d->GetSizeFactor();
    d->SetSizeFactor(drawn.marksSize);
    const TInkBox ink = HeadMarksInk(d, cell, drawn.marksFromY, y);
    d->SetSizeFactor(size);
    return ink;
}

float WestHeadMarksReach(TDrawEngine* d, const TWestPlace& drawn, const TCell& cell, float y) {
    const TInkBox ink = WestHeadMarksInk(d, drawn, cell, y);
    if (ink.empty)
        return 0.0f;
    return IsStemFlipped(cell) ? ink.bottom : -ink.top;
}

float& MarkGlyphScaleForTest() {
    return markGlyphScale;
}

float& FermataGlyphScaleForTest() {
    return fermataGlyphScale;
}

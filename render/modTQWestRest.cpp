#include "render/modTQWestRest.h"

#include <algorithm>

#include "model/modTQCellHelpers.h"
#include "model/modTQOptionBits.h"
#include "render/modTQNotationApi.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// One of the rests 22..27: glyph, factor, glyph offsets and picture offsets,
// each offset c + k (s - 1).
struct TRestForm {
    int glyph;
    float factor;
    float ga, gaK, gb, gbK;
    float ba, baK, bb, bbK;
    void (*picture)(TDrawEngine*, float, float, const TCell&, float);
};

const TRestForm kRests[6] = {
    {206, 1.4f, 0.07f, -0.2f, -1.1f, -0.91f, 0.18f, -0.18f, -0.39f, -0.23f, DrawRest4thBitmap},
    {228, 1.4f, 0.05f, -0.25f, -1.55f, -1.4f, 0.1f, -0.3f, -0.35f, -0.13f, DrawRest8thBitmap},
    {197, 1.4f, -0.08f, -0.2f, -1.4f, -1.2f, -0.1f, -0.3f, -0.4f, -0.18f, DrawRest16thBitmap},
    {168, 1.4f, -0.08f, -0.4f, -1.3f, -1.0f, -0.1f, -0.3f, -0.55f, -0.23f, DrawRest32thBitmap},
    {244, 1.4f, -0.1f, -0.4f, -1.15f, -0.9f, -0.1f, -0.4f, -0.64f, -0.35f, DrawRest64thBitmap},
    {229, 1.4f, -0.12f, -0.4f, -1.03f, -0.8f, -0.1f, -0.45f, -0.76f, -0.5f, DrawRest128thBitmap},
};

float restInkScale = 1.0f;

// Where the three longest rests and the others set their dots right of the
// cell's point, in columns, and the size of a dot's text.
constexpr float kBarRestDots[2] = {0.7f, 1.0f};
constexpr float kGlyphRestDots[2] = {0.5f, 0.8f};
constexpr float kRestDotFactor = 1.4f;
// Where a rest's dot k (0 the first, 1 the second) is set right of the
// cell's point, in columns, for the rest as drawn (s its size as drawn). On
// stretched rows the dots grow with the rows and the step to the second
// with them; a rest drawn from its glyph, which grows right of where it is
// set, takes its dots along.
// The short line of the three longest rests: its left from the cell's point
// and its width, in columns.
constexpr float kBarRestLineLeft = -0.15f, kBarRestLineWidth = 0.935f;
// The three longest rests are drawn in columns: on stretched rows they grow
// right of their line's left edge as the heads do, by this factor.
float BarRestGrowth() {
    return WestNoteGlyphStretch();
}
float RestDotColumns(const TCell& rest, float s, int k) {
    const bool bar = rest.Note <= kRestHalf;
    const float* dots = bar ? kBarRestDots : kGlyphRestDots;
    float from = bar ? kBarRestLineLeft : dots[0];
    if (!bar && MusicFontInstalled("MusicalSymbols")) {
        const TRestForm& form = kRests[rest.Note - kRestQuarter];
        from = form.ga + form.gaK * (s - 1.0f);
    }
    return dots[k] + (dots[k] - from) * (WestNoteGlyphStretch() - 1.0f);
}
// The size of a rest's dot's text: on stretched rows as much larger as the
// rest glyphs.
float RestDotSize() {
    return kRestDotFactor * WestNoteGlyphStretch();
}
// The size a rest's glyph or picture is drawn at: the rest's own, and
// smaller on a staff drawn small (staffSize, its size factor, under 0.9).
float DrawnRestSize(const TCell& rest, float staffSize) {
    return staffSize < 0.9f ? rest.fontSizeR * staffSize : rest.fontSizeR;
}

} // namespace

bool WestRestReach(int code, float& top, float& bottom) {
    static const float kReach[6][2] = {{-2.8f, 2.8f}, {-1.4f, 2.2f}, {-1.5f, 4.0f},
                                       {-3.5f, 4.0f}, {-5.5f, 4.2f}, {-7.5f, 4.4f}};
    if (code < kRestQuarter || code > kRest128th)
        return false;
    // A taller rest grows about its middle.
    const float grow =
        0.5f * (kReach[code - kRestQuarter][1] - kReach[code - kRestQuarter][0]) * (restInkScale - 1.0f);
    top = kReach[code - kRestQuarter][0] - grow;
    bottom = kReach[code - kRestQuarter][1] + grow;
    return true;
}

float& RestInkScaleForTest() {
    return restInkScale;
}

bool WestRestAcross(const TCell& rest, float staffSize, float& left, float& right) {
    if (rest.Note < kRestQuarter || rest.Note > kRest128th || !MusicFontInstalled("MusicalSymbols"))
        return false;
    const TRestForm& form = kRests[rest.Note - kRestQuarter];
    const TTextInkEm box = LegacyGlyphInkEm("MusicalSymbols", static_cast<uint8_t>(form.glyph));
    if (box.empty)
        return false;
    // The glyph is set where the drawer sets it from the cell's point, in a
    // font of its factor times the rest's size as drawn.
    const float s = DrawnRestSize(rest, staffSize);
    const float emColumns = FontEmRows() * form.factor * WestNoteGlyphStretch() * s * ColumnsPerRow();
    const float at = kWestCellPoint + form.ga + form.gaK * (s - 1.0f);
    left = at + box.left * emColumns;
    right = at + box.right * emColumns;
    return true;
}

float WestRestRight(const TCell& rest, float staffSize) {
    const bool bar = rest.Note <= kRestHalf;
    float left = 0.0f, right = 0.0f;
    if (bar) {
        right = kWestCellPoint + kBarRestLineLeft + kBarRestLineWidth * BarRestGrowth();
    } else if (!WestRestAcross(rest, staffSize, left, right)) {
        // The picture drawn without the music font, from its left edge.
        const TRestForm& form = kRests[rest.Note - kRestQuarter];
        const float s = DrawnRestSize(rest, staffSize);
        right = kWestCellPoint + form.ba + form.baK * (s - 1.0f) + RestPictureColumns(rest.Note) * s;
    }
    const int dots = (rest.option & kOptDoubleDotted) ? 2 : (rest.option & kOptDotted) ? 1 : 0;
    if (dots == 0)
        return right;
    const TTextInkEm dot = TextInkEm("Times New Roman", ".");
    const float dotAt = kWestCellPoint + RestDotColumns(rest, DrawnRestSize(rest, staffSize), dots - 1);
    const float em = FontEmRows() * RestDotSize() * rest.fontSizeR * ColumnsPerRow();
    return std::max(right, dotAt + (dot.empty ? 0.0f : dot.right) * em);
}

bool WestRestReach(const TCell& rest, float& top, float& bottom) {
    if (!WestRestReach(rest.Note, top, bottom))
        return false;
    top += rest.yAdj * kWestRestStepsPerUnit;
    bottom += rest.yAdj * kWestRestStepsPerUnit;
    return true;
}

void DrawWestRest(TDrawEngine* d, float x, float y, TCell cell) {
    if (cell.Note < kRestLongest || cell.Note > kRest128th)
        return;
    TMainView* mv = MainView();
    const float X = XUnit();
    const float Y = YUnit();
    if (cell.yAdj != 0.0f)
        y += Y * cell.yAdj * kWestRestYAdjRows;
    SetFontColor(d->CurColor);
    const float g = d->GetSizeFactor();
    const float s = DrawnRestSize(cell, g);
    if (g < 0.9f)
        y -= 0.3f * Y;
    const TColor saved = d->CurColor;
    if (cell.color == d->MainLayerColor || cell.color == -1) {
        if (d->ShowChangedRed && (mv->OutputKind == 0 || mv->OutputInColor) &&
            (HasNotesVolAdj(cell) || cell.playDur != 0 || HasCrescRateAdj(cell) || HasRitArpRateAdj(cell)))
            SetFontColor(GetHighlightColor(d));
    } else {
        // A rest of its own colour: its ink, glyph included, takes that colour.
        d->CurColor = cell.color;
        SetFontColor(cell.color);
    }

    const bool dotted = (cell.option & kOptDotted) || (cell.option & kOptDoubleDotted);
    const bool twoDots = (cell.option & kOptDoubleDotted) != 0;
    if (cell.Note <= kRestHalf) {
        SetBrushStyle(bsSolid);
        SetBrushColor(d->CurColor);
        y -= 0.7f * Y;
        const float r = cell.Note == kRestWhole ? -0.25f : -0.125f;
        // Its block and line are as wide, and the line as thick, as the
        // heads' columns grow; the block stands as far into the line.
        const float grow = BarRestGrowth();
        const float blockLeft = -0.02f + (-0.02f - kBarRestLineLeft) * (grow - 1.0f);
        const int barW = static_cast<int>(0.7f * X * grow);
        if (cell.Note == kRestLongest)
            FillBar(x + blockLeft * X, y + (2.0f * r + 0.5f) * Y, barW, static_cast<int>(0.265f * Y), -1);
        else
            FillBar(x + blockLeft * X, y + (0.5f + r) * Y, barW, static_cast<int>(0.18f * Y), -1);
        const int lineW = static_cast<int>(kBarRestLineWidth * X * grow);
        const int lineH = static_cast<int>(0.12f * X * grow);
        if (cell.Note == kRestHalf) {
            FillBar(x + kBarRestLineLeft * X, y + (0.625f + r) * Y, lineW, lineH, -1);
        } else if (cell.Note == kRestWhole) {
            FillBar(x + kBarRestLineLeft * X, y + (0.5f + r) * Y, lineW, lineH, -1);
        } else {
            FillBar(x + kBarRestLineLeft * X, y + (0.375f + r) * Y, lineW, lineH, -1);
            FillBar(x + kBarRestLineLeft * X, y + (0.625f + r) * Y, lineW, lineH, -1);
        }
        SetBrushStyle(bsClear);
        if (dotted)
            DrawDotGlyph(d, x + RestDotColumns(cell, s, 0) * X, y + (2.0f * r - 0.17f) * Y, cell, RestDotSize(), -1);
        if (twoDots)
            DrawDotGlyph(d, x + RestDotColumns(cell, s, 1) * X, y + (2.0f * r - 0.17f) * Y, cell, RestDotSize(), -1);
        d->CurColor = saved;
        return;
    }

    const TRestForm& form = kRests[cell.Note - kRestQuarter];
    const float k = s - 1.0f;
    if (MusicFontInstalled("MusicalSymbols")) {
        TCell sized = cell;
        sized.fontSizeR = s;
        d->DrawCharGlyph("MusicalSymbols", x + (form.ga + form.gaK * k) * X, y + (form.gb + form.gbK * k) * Y,
                         form.glyph, sized, form.factor * WestNoteGlyphStretch());
    } else {
        form.picture(d, x + (form.ba + form.baK * k) * X, y + (form.bb + form.bbK * k) * Y, cell, g);
    }
    SetFontColor(d->CurColor);
    if (dotted)
        DrawDotGlyph(d, x + RestDotColumns(cell, s, 0) * X, y - 0.865f * Y, cell, RestDotSize(), -1);
    if (twoDots)
        DrawDotGlyph(d, x + RestDotColumns(cell, s, 1) * X, y - 0.865f * Y, cell, RestDotSize(), -1);
    d->CurColor = saved;
}

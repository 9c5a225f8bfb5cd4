// Symbol cells: one to three palette symbols stacked in a cell, or a row of
// small symbol groups for a cell in list form, and the drawing of each symbol
// id. DrawSpecialSymbol, DrawStackedSymbols and DrawCellSymbolList are declared
// in render/modTQNotationApi.h.
#include <algorithm>
#include <string>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "render/modTQArcArrows.h"
#include "render/modTQMarkGlyphs.h"
#include "render/modTQNotationApi.h"
#include "render/modTQSymbolDrawers.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawJianpu.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {

// Font names passed to the glyph-map lookups, the font-installed tests and the glyph drawers.
const char* const kMusical = "MusicalSymbols";
const char* const kToccata = "Toccata";
// The slot value that means "no symbol". DrawSymbolOfCell returns at once for it, and the stacked
// and list drawers test for it before drawing the upper slots.
constexpr int kEmptySlot = kBlankCode;

// Read on every call, so they follow the zoom in force, including the one TReferenceZoomScope sets
// while ink is measured.
float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// One symbol drawn at the symbol point (x, y) with the size and attributes of
// cell, which is the cell's own copy or, in list form, a reduced copy.
class TSymbolPainter {
public:
    // Keeps cell by reference, so a painter must not outlive that cell. DrawSymbolOfCell only ever
    // builds a temporary. W_ and H_ are read once, here.
    TSymbolPainter(TDrawEngine* d, float x, float y, const TCell& cell, int col)
        : d_(d), x_(x), y_(y), cell_(cell), col_(col), f_(cell.fontSizeR), W_(XUnit()), H_(YUnit()) {}

    // Tries the five parts in order and stops at the first that recognises id.
    void Draw(int id);

private:
    // The ids of each part of the table (141 draws as 88, in the third); false
    // for an id the part does not draw.
    bool DrawIds1To42(int id);
    bool DrawIds43To72(int id);
    bool DrawIds73To113(int id);
    bool DrawIds114To147(int id);
    bool DrawIds148To177(int id);

    // The point placed at (a + c (f - 1)) W, (b + e (f - 1)) H from the symbol point.
    float PX(float a, float c = 0.0f) const { return x_ + (a + c * (f_ - 1.0f)) * W_; }
    // Offsets grow with the size factor. For example, PX(0.25, -0.3) is 0.25 W at f = 1 and 0.1 W
    // at f = 1.5.
    float PY(float b, float e = 0.0f) const { return y_ + (b + e * (f_ - 1.0f)) * H_; }

    // Has consults only the glyph map, while MusicalInstalled asks whether the font is installed.
    // Most callers test both before using a glyph.
    static bool Has(const char* font, int code) { return HasMusicGlyph(font, code); }
    bool MusicalInstalled() const { return MusicFontInstalled(kMusical); }

    // A music-font character; nothing when the glyph map lacks it.
    bool Glyph(const char* font, int code, float k, float a, float b, float c, float e, int style = 0,
               float narrow = 0.0f, int angle = 0) {
        // Returns false so the caller can draw a fallback. k scales the glyph; style, narrow and
        // angle are passed through unchanged.
        if (!Has(font, code))
            return false;
        d_->DrawCharGlyph(font, PX(a, c), PY(b, e), code, cell_, k, style, narrow, angle);
        return true;
    }
    // A Chinese character at k times the cell's size.
    void Chinese(const char* text, float k, float a, float b, float c, float e) {
        // Scales a copy, so cell_ keeps its own size for the symbols drawn after this one.
        TCell sized = cell_;
        sized.fontSizeR = cell_.fontSizeR * k;
        d_->DrawChineseChar(PX(a, c), PY(b, e), text, sized);
    }
    void Bitmap(int index, float width, float a, float b, float c = 0.0f, float e = 0.0f) {
        d_->DrawSymbolBitmap(PX(a, c), PY(b, e), width, index);
    }
    // The cell's accidental, shifted only in x; it stays at the symbol point's own y.
    void Accidental(float a, float c) { DrawAccidental(d_, cell_, PX(a, c), y_); }
    // A wave of ids 107, 108, 142 and 143: glyph, or its symbol image.
    void Wave(int code, float a, float b, float c, float e, int image, float ba, float bb, float bc, float be) {
        // Without the font and glyph, the bitmap is drawn 0.8 cell widths times the size factor
        // wide, at its own offsets ba to be.
        if (!(MusicalInstalled() && Glyph(kMusical, code, 1.2f, a, b, c, e)))
            Bitmap(image, 0.8f * W_ * f_, ba, bb, bc, be);
    }
    // A fingering digit of ids 123 to 128.
    void Digit(const char* text, float a, float c) {
        // The glyph code is the digit's character code. Without the glyph, the digit is printed as
        // a Times label at 0.7 of the cell's size.
        const int code = static_cast<unsigned char>(text[0]);
        if (!(MusicalInstalled() && Glyph(kMusical, code, 2.2f, a, -0.5f, c, -0.85f, 0, 0.6f)))
            DrawTimesLabel(d_, PX(0.0f, -0.21f), PY(0.0f, -0.43f), cell_, text, 0.7f);
    }
    void Roman(const char* text, float a, float c) {
        // Every numeral stands at the same height. a and c only shift it left, more for the wider
        // ones: VIII starts 0.55 W left of the symbol point at size 1.
        DrawTimesLabel(d_, PX(a, c), PY(0.03f, -0.4f), cell_, text, 0.7f);
    }
    // A "Toccata" arrow: the glyph when there is one, else its arc drawer.
    using TArcDrawer = void (*)(TDrawEngine*, float, float, const TCell&, uint8_t, float);
    void ToccataArrow(int code, float a, float b, float c, float e, TArcDrawer arc, uint8_t endFlag, float narrow = 0.0f,
                      int angle = 0) {
        // The fallback arc gets the plain symbol point, the cell, endFlag and scale 1.0; narrow
        // and angle apply only to the glyph.
        if (!(MusicFontInstalled(kToccata) && Glyph(kToccata, code, 1.0f, a, b, c, e, fsBold, narrow, angle)))
            arc(d_, x_, y_, cell_, endFlag, 1.0f);
    }

    TDrawEngine* d_;
    float x_, y_;
    // The caller's cell, or the reduced copy made in list form; it is never modified.
    const TCell& cell_;
    int col_;
    float f_, W_, H_;
};

// Each part draws the ids of its switch and says whether id was one of them;
// 0, 32, 37, 89, 112, 129, 138, 146 and ids above 177 draw nothing.
void TSymbolPainter::Draw(int id) {
    (void)(DrawIds1To42(id) || DrawIds43To72(id) || DrawIds73To113(id) || DrawIds114To147(id) || DrawIds148To177(id));
}

// Each part copies the painter's fields into locals and hands them to the free drawers, returning
// false from default so the next part is tried.
bool TSymbolPainter::DrawIds1To42(int id) {
    TDrawEngine* d = d_;
    const float x = x_, y = y_;
    const TCell& cell = cell_;
    switch (id) {
    case 1:
        // Ids 1 and 109 share DrawFermata and differ only in its last flag.
        DrawFermata(d, x, y, cell, false);
        break;
    case 2:
        DrawRisingSlash(d, x, y);
        break;
    case 3:
        DrawFallingSlash(d, x, y);
        break;
    case 4:
        // Drawn whenever the glyph map has code 126, with no font-installed test; otherwise
        // nothing is drawn.
        Glyph(kMusical, 126, 1.0f, 0.23f, -0.03f, -0.27f, -0.8f);
        break;
    case 5:
        DrawHookRight(d, x, y, cell);
        break;
    case 6:
        DrawHookLeft(d, x, y, cell);
        break;
    case 7:
        DrawWedgeUp(d, x, y, cell);
        break;
    case 8:
        DrawWedgeDown(d, x, y, cell);
        break;
    case 9:
        // The accent glyph needs both the font and code 62. The vector fallback uses other
        // offsets.
        if (MusicalInstalled() && Has(kMusical, 62))
            DrawAccentGlyph(d, PX(0.25f, -0.3f), PY(0.02f, -0.9f), cell, 1.0f);
        else
            DrawAccentVector(d, PX(0.25f, 0.5f), PY(0.02f, -0.1f), cell, 1.0f);
        break;
    case 10:
        // The only Chinese character drawn at twice the cell's size.
        Chinese("。", 2.0f, 0.05f, -0.3f, -0.4f, -0.65f);
        break;
    case 11:
        // DrawCupBracket's third argument takes 0, 1 or 2. Ids 21, 11 and 12 pass these with the
        // flag clear; ids 76, 69 and 70 pass the same values with it set.
        DrawCupBracket(d, x, y, 1, false);
        break;
    case 12:
        DrawCupBracket(d, x, y, 2, false);
        break;
    case 13:
        DrawTremoloStrokes(d, x, y, cell);
        break;
    case 14:
        // The fallback sharp is a vector drawing given 2 as its last argument. Ids 119 and 148 use
        // 3 and 1.
        if (MusicalInstalled() && Has(kMusical, 35))
            DrawSharpGlyph(d, PX(0.35f, -0.15f), PY(-0.21f, -1.15f), cell, 1.0f);
        else
            DrawSharpVector(d, PX(0.5f, 0.0f), PY(0.71f, -0.25f), cell, 1.0f, 2);
        break;
    case 15:
        // The glyph draws at 1.2 and the fallback bitmap at 1.25, each at its own offsets.
        if (MusicalInstalled() && Has(kMusical, 98))
            DrawFlatGlyph(d, PX(0.35f, -0.12f), PY(-0.32f, -1.25f), cell, 1.2f);
        else
            DrawFlatBitmap(d, PX(0.33f, -0.12f), PY(0.43f, -0.5f), cell, 1.25f);
        break;
    case 16:
        Chinese("宀", 1.0f, 0.03f, 0.2f, -0.35f, -0.15f);
        break;
    case 17:
    case 18:
    case 19:
        // Ids 17, 18 and 19 pass 1, 2 and 3.
        DrawChineseNumeral(d, x, y, id - 16, cell);
        break;
    case 20:
        DrawCapBracket(d, x, y, false);
        break;
    case 21:
        DrawCupBracket(d, x, y, 0, false);
        break;
    case 22:
        // Ids 22, 54, 55 and 56 differ only in the two counts passed: (1,1), (2,1), (3,1) and
        // (1,-1).
        DrawStackedArcs(d, x, y, 1, 1);
        break;
    case 23:
        // Ids 23, 64, 65, 71, 72 and 73 use six argument combinations of DrawBracketWithArc.
        DrawBracketWithArc(d, x, y, 1, false, false);
        break;
    case 24:
        Chinese("四", 1.0f, 0.03f, 0.04f, -0.35f, -0.3f);
        break;
    case 25:
        DrawVeeOverBar(d, x, y);
        break;
    case 26:
        // Ids 26 and 45 share DrawGlyph174Mark: 26 with the flag set at size 1, 45 without it at
        // 1.8.
        DrawGlyph174Mark(d, PX(0.3f, -0.25f), PY(-1.35f, -2.2f), cell, true, 1.0f);
        break;
    case 27:
        Chinese("左", 1.0f, 0.03f, 0.05f, -0.35f, -0.35f);
        break;
    case 28:
        Chinese("右", 1.0f, 0.03f, 0.05f, -0.35f, -0.35f);
        break;
    case 29:
        DrawFramedGroupA(d, x, y, false);
        break;
    case 30:
        DrawCrossX(d, x, y, cell);
        break;
    case 31:
        DrawPlusSign(d, x, y, cell);
        break;
    case 33:
        // A comma in Times New Roman at 1.5 times the cell's size.
        d->DrawGlyphString("Times New Roman", PX(0.25f, -0.23f), PY(-0.13f, -1.05f), ",", cell, 1.5f);
        break;
    case 34:
        DrawSlashMarks(d, PX(0.0f, -0.35f), PY(0.0f, -0.15f), cell, 3);
        break;
    case 35:
        Chinese("内", 1.0f, 0.03f, 0.04f, -0.35f, -0.35f);
        break;
    case 36:
        Chinese("外", 1.0f, 0.03f, 0.04f, -0.35f, -0.35f);
        break;
    case 38:
        DrawSlantedStrokes(d, x, y);
        break;
    case 39:
        DrawCoda(d, x, y, cell);
        break;
    case 40:
        DrawSegno(d, x, y, cell);
        break;
    case 41:
        // The natural glyph and its bitmap fallback both draw at 1.1.
        if (MusicalInstalled() && Has(kMusical, 110))
            DrawNaturalGlyph(d, PX(0.4f, -0.15f), PY(-0.33f, -1.26f), cell, 1.1f);
        else
            DrawNaturalBitmap(d, PX(0.35f, -0.15f), PY(0.45f, -0.5f), cell, 1.1f);
        break;
    case 42:
        DrawThreeBarsStem(d, x, y);
        break;
    default:
        return false;
    }
    return true;
}

bool TSymbolPainter::DrawIds43To72(int id) {
    TDrawEngine* d = d_;
    const float x = x_, y = y_;
    const TCell& cell = cell_;
    switch (id) {
    case 43:
        DrawThreeBarsRightStem(d, x, y);
        break;
    case 44:
        // The bar's size truncates to whole pixels. For example, W 40, H 30 and f 1 give 26 × 3.
        FillBar(PX(0.2f, -0.32f), PY(0.8f, -0.1f), static_cast<int>(0.65f * W_ * f_), static_cast<int>(0.1f * H_ * f_),
                d->CurColor);
        break;
    case 45:
        DrawGlyph174Mark(d, PX(0.65f, 0.33f), PY(1.8f, 1.15f), cell, false, 1.8f);
        break;
    case 46:
        DrawMeasureRepeat(d, x, y, cell);
        break;
    case 47:
        DrawBrokenX(d, x, y, cell);
        break;
    case 48:
        DrawThreeSpokes(d, x, y, cell);
        break;
    case 49:
        DrawCircledX(d, x, y);
        break;
    case 50:
        // The hollow diamond: the glyph, or the drawn outline.
        if (!(MusicalInstalled() && Glyph(kMusical, 225, 5.0f, 0.15f, -1.55f, -0.3f, -1.92f, 0, 0.3f)))
            DrawDiamond(d, x, y, cell, 1.0f, false);
        break;
    case 51:
        DrawFilledSquare(d, x, y, cell);
        break;
    case 52:
        DrawZStroke(d, x, y);
        break;
    case 53:
        Chinese("勹", 1.0f, 0.03f, 0.05f, -0.35f, -0.3f);
        break;
    case 54:
        DrawStackedArcs(d, x, y, 2, 1);
        break;
    case 55:
        DrawStackedArcs(d, x, y, 3, 1);
        break;
    case 56:
        DrawStackedArcs(d, x, y, 1, -1);
        break;
    case 57:
        DrawHatchedBox(d, x, y);
        break;
    case 58:
        DrawBracketedBar(d, x, y);
        break;
    case 59:
        // Ids 59, 60 and 79 pass the flag pairs (false, false), (true, false) and (false, true).
        DrawNestedCorners(d, x, y, false, false);
        break;
    case 60:
        DrawNestedCorners(d, x, y, true, false);
        break;
    case 61:
        DrawInterlockedCorners(d, x, y);
        break;
    case 62:
        // These vector arrows draw directly at scale 1, with no glyph tried.
        DrawCurvedArrowVectorJ(d, x, y, cell, 0, 1.0f);
        break;
    case 63:
        DrawCurvedArrowVectorI(d, x, y, cell, 0, 1.0f);
        break;
    case 64:
        DrawBracketWithArc(d, x, y, -1, false, false);
        break;
    case 65:
        DrawBracketWithArc(d, x, y, 1, true, false);
        break;
    case 66:
        // Ids 29 and 66 draw the framed groups with the flag clear; ids 74 and 75 draw the same
        // groups with it set.
        DrawFramedGroupB(d, x, y, false);
        break;
    case 67:
        DrawFramedGroupC(d, x, y);
        break;
    case 68:
        DrawCapBracket(d, x, y, true);
        break;
    case 69:
        DrawCupBracket(d, x, y, 1, true);
        break;
    case 70:
        DrawCupBracket(d, x, y, 2, true);
        break;
    case 71:
        DrawBracketWithArc(d, x, y, 1, false, true);
        break;
    case 72:
        DrawBracketWithArc(d, x, y, -1, false, true);
        break;
    default:
        return false;
    }
    return true;
}

bool TSymbolPainter::DrawIds73To113(int id) {
    TDrawEngine* d = d_;
    const float x = x_, y = y_;
    const TCell& cell = cell_;
    switch (id) {
    case 73:
        DrawBracketWithArc(d, x, y, 1, true, true);
        break;
    case 74:
        DrawFramedGroupA(d, x, y, true);
        break;
    case 75:
        DrawFramedGroupB(d, x, y, true);
        break;
    case 76:
        DrawCupBracket(d, x, y, 0, true);
        break;
    case 77:
        // Ids 77 and 78 differ only in the flag.
        DrawCupWithBar(d, x, y, false);
        break;
    case 78:
        DrawCupWithBar(d, x, y, true);
        break;
    case 79:
        DrawNestedCorners(d, x, y, false, true);
        break;
    case 80:
        DrawCaesura(d, x, y, cell);
        break;
    case 81:
        Chinese("勾", 1.0f, 0.03f, 0.05f, -0.35f, -0.3f);
        break;
    case 82:
        DrawTickMark(d, x, y);
        break;
    case 83:
        DrawDownArrowBar(d, x, y);
        break;
    case 84:
        // An asterisk in Arial. Id 93 draws its asterisk through DrawAsteriskSymbol instead.
        d->DrawArialText(PX(0.25f, -0.26f), PY(0.6f, -0.25f), "*", cell, 1.0f);
        break;
    case 85:
        DrawBitmapIjSymbol(d, x, y, cell);
        break;
    case 86:
        // A glyph, or the paddle bitmap one cell width wide. Id 87 uses the other paddle at 0.85
        // W.
        if (!(MusicalInstalled() && Glyph(kMusical, 161, 0.9f, 0.0f, 0.08f, -0.5f, -0.85f)))
            Bitmap(siPaddleDown, W_, 0.0f, 0.65f);
        break;
    case 87:
        if (!(MusicalInstalled() && Glyph(kMusical, '*', 1.5f, 0.14f, -0.45f, -0.35f, -1.3f)))
            Bitmap(siPaddleUp, 0.85f * W_, 0.08f, 0.58f);
        break;
    case 88:
    // 141 shares 88's drawer, which receives the id to tell the two apart.
    case 141:
        DrawTurn(d, x, y, cell, id);
        break;
    case 90:
        DrawDoubleHook(d, x, y, cell);
        break;
    case 91:
        // A bold Toccata glyph when present, else the arc drawer with end flag 1.
        ToccataArrow(231, 0.2f, 0.28f, -0.35f, -0.65f, DrawCurvedArrowVectorC, 1);
        break;
    case 92:
        ToccataArrow(246, 0.2f, 0.3f, -0.35f, -0.65f, DrawCurvedArrowVectorD, 0);
        break;
    case 93:
        DrawAsteriskSymbol(d, PX(0.28f, -0.23f), PY(0.58f, -0.3f), cell, 1.0f);
        break;
    case 94:
        DrawHollowDiamond(d, x, y, cell);
        break;
    case 95:
        DrawWaveSign(d, x, y, cell);
        break;
    case 96:
        Chinese("空", 1.0f, 0.03f, 0.04f, -0.35f, -0.35f);
        break;
    case 97:
    case 98:
    case 99:
        // Ids 97, 98 and 99 pass the id itself to DrawVerticalTicks.
        DrawVerticalTicks(d, x, y, cell, id);
        break;
    case 100:
        // Ids 100 to 103 print these signs through the Chinese-character path at the cell's size.
        Chinese("☆", 1.0f, 0.03f, 0.05f, -0.35f, -0.35f);
        break;
    case 101:
        Chinese("★", 1.0f, 0.03f, 0.05f, -0.35f, -0.35f);
        break;
    case 102:
        Chinese("◎", 1.0f, 0.03f, 0.05f, -0.35f, -0.3f);
        break;
    case 103:
        Chinese("※", 1.0f, 0.03f, 0.05f, -0.35f, -0.3f);
        break;
    case 104:
        // The flag picks between each pair of arrows: 104 and 105 vertical, 113 and 114
        // horizontal, 115 and 116 diagonal.
        DrawVerticalArrow(d, x, y, cell, true);
        break;
    case 105:
        DrawVerticalArrow(d, x, y, cell, false);
        break;
    case 106:
        // A narrowed glyph turned by angle 50. Id 166 also uses 50, while 161 and 169 use -50.
        ToccataArrow(253, 0.05f, -0.02f, -0.35f, -0.4f, DrawCurvedArrowVectorG, 1, 1.0f, 50);
        break;
    case 107:
        // The wave, then the cell's accidental. 107 and 108 differ in glyph code, image and
        // offsets.
        Wave('m', 0.05f, -0.2f, -0.4f, -1.1f, siSWave, 0.1f, 0.76f, -0.4f, -0.2f);
        Accidental(-0.05f, -0.15f);
        break;
    case 108:
        Wave('M', 0.05f, -0.17f, -0.45f, -1.11f, siSWave1, 0.12f, 0.73f, -0.4f, -0.18f);
        Accidental(0.0f, -0.2f);
        break;
    case 109:
        DrawFermata(d, x, y, cell, true);
        break;
    case 110:
        // Drawn only when the font is installed and the glyph map has the code; there is no
        // fallback. Ids 144 and 145 work the same way.
        if (MusicalInstalled())
            Glyph(kMusical, '$', 1.0f, 0.2f, -0.1f, -0.3f, -0.9f);
        break;
    case 111:
        DrawDownBow(d, x, y, cell);
        break;
    case 113:
        DrawHorizontalArrow(d, x, y, cell, true);
        break;
    default:
        return false;
    }
    return true;
}

bool TSymbolPainter::DrawIds114To147(int id) {
    TDrawEngine* d = d_;
    const float x = x_, y = y_;
    const TCell& cell = cell_;
    switch (id) {
    case 114:
        DrawHorizontalArrow(d, x, y, cell, false);
        break;
    case 115:
        DrawDiagonalArrow(d, x, y, cell, true);
        break;
    case 116:
        DrawDiagonalArrow(d, x, y, cell, false);
        break;
    case 117:
        // Ids 117 and 118 differ only in the flag.
        DrawCommonTimeSymbol(d, x, y, cell, true);
        break;
    case 118:
        DrawCommonTimeSymbol(d, x, y, cell, false);
        break;
    case 119:
        // With the font installed, the three-quarter sharp is drawn without a glyph-map check.
        if (MusicalInstalled())
            DrawThreeQuarterSharp(d, PX(0.32f, -0.2f), PY(0.05f, -0.8f), cell, 1.0f);
        else
            DrawSharpVector(d, PX(0.5f, -0.05f), PY(0.72f, -0.25f), cell, 1.0f, 3);
        break;
    case 120:
        // Glyph at 1.2 when code 186 exists, else the bitmap at 1.3.
        if (MusicalInstalled() && Has(kMusical, 186))
            DrawDoubleFlatGlyph(d, PX(0.27f, -0.2f), PY(-0.3f, -1.25f), cell, 1.2f);
        else
            DrawDoubleFlatBitmap(d, PX(0.55f, 0.1f), PY(0.42f, -0.5f), cell, 1.3f);
        break;
    case 121:
        if (MusicalInstalled() && Has(kMusical, 220))
            DrawDoubleSharpGlyph(d, PX(0.25f, -0.35f), PY(-0.4f, -1.25f), cell, 1.3f);
        else
            DrawDoubleSharpBitmap(d, PX(0.28f, -0.2f), PY(0.65f, -0.3f), cell, 1.3f);
        break;
    case 122:
        // The fallback image is 2.09 cell widths wide and unlike the other fallbacks is placed
        // with size-dependent offsets.
        if (!(MusicalInstalled() && Glyph(kMusical, 116, 1.45f, -0.03f, 1.04f, -0.53f, -1.34f)))
            Bitmap(siGita, 2.09f * W_, 0.0f, 0.06f, -0.043f, -0.85f);
        break;
    case 123:
        // Ids 123 to 128 draw the digits 0 to 5.
        Digit("0", 0.12f, -0.3f);
        break;
    case 124:
        Digit("1", 0.2f, -0.23f);
        break;
    case 125:
        Digit("2", 0.13f, -0.23f);
        break;
    case 126:
        Digit("3", 0.13f, -0.23f);
        break;
    case 127:
        Digit("4", 0.13f, -0.23f);
        break;
    case 128:
        Digit("5", 0.13f, -0.23f);
        break;
    case 130:
        Roman("I", 0.1f, -0.1f);
        break;
    case 131:
        Roman("II", -0.1f, -0.2f);
        break;
    case 132:
        Roman("III", -0.2f, -0.3f);
        break;
    case 133:
        Roman("IV", -0.28f, -0.4f);
        break;
    case 134:
        Roman("V", -0.15f, -0.35f);
        break;
    case 135:
        Roman("VI", -0.26f, -0.45f);
        break;
    case 136:
        Roman("VII", -0.38f, -0.5f);
        break;
    case 137:
        Roman("VIII", -0.55f, -0.7f);
        break;
    case 139:
        // Needs code 209 for the glyph; id 140 needs code 177 but draws the same mark without the
        // flag, at 1.8.
        if (MusicalInstalled() && Has(kMusical, 209))
            DrawGlyph209Mark(d, PX(0.25f, -0.3f), PY(-1.1f, -1.4f), cell, true, 1.0f);
        else
            DrawTriangleUp(d, PX(0.0f, 0.0f), PY(0.1f, -0.05f), cell, true, 1.0f);
        break;
    case 140:
        if (MusicalInstalled() && Has(kMusical, 177))
            DrawGlyph209Mark(d, PX(-0.05f, -0.2f), PY(-0.32f, -0.3f), cell, false, 1.8f);
        else
            DrawTriangleUp(d, x, PY(0.1f), cell, false, 1.0f);
        break;
    case 142:
    case 143:
        // 142 and 143 share the wave and differ only in the fallback image's y, 0.78 or 0.79.
        Wave(181, -0.18f, -0.2f, -0.6f, -1.1f, siLWave, 0.1f, id == 142 ? 0.78f : 0.79f, -0.4f, -0.2f);
        // Only 143 adds a bar. For example, at f = 1 with W 40 and H 30 it is 3 × 12 px (3.2
        // truncated).
        if (id == 143)
            FillBar(PX(0.5f, 0.0f), PY(0.65f, -0.25f), static_cast<int>((0.08f + 0.05f * (f_ - 1.0f)) * W_),
                    static_cast<int>((0.4f + 0.3f * (f_ - 1.0f)) * H_), d->CurColor);
        Accidental(-0.05f, -0.15f);
        break;
    case 144:
        // Only with the font installed; nothing otherwise.
        if (MusicalInstalled())
            Glyph(kMusical, 172, 1.0f, 0.33f, 0.0f, -0.2f, -0.9f);
        break;
    case 145:
        if (MusicalInstalled())
            Glyph(kMusical, 232, 1.0f, 0.33f, 0.0f, -0.2f, -0.9f);
        break;
    case 147:
        // With the font installed, the reversed flat draws at 1.2. Otherwise the bitmap is drawn
        // at 0.38.
        if (MusicalInstalled())
            DrawReversedFlat(d, PX(0.3f, -0.12f), PY(0.0f, -0.9f), cell, 1.2f);
        else
            DrawReversedFlatBitmap(d, PX(0.3f, -0.12f), PY(0.45f, -0.5f), cell, 0.38f);
        break;
    default:
        return false;
    }
    return true;
}

bool TSymbolPainter::DrawIds148To177(int id) {
    TDrawEngine* d = d_;
    const float x = x_, y = y_;
    const TCell& cell = cell_;
    switch (id) {
    case 148:
        // Half sharp when the font is installed, else the sharp vector with last argument 1.
        if (MusicalInstalled())
            DrawHalfSharp(d, PX(0.4f, -0.1f), PY(0.08f, -0.75f), cell, 1.0f);
        else
            DrawSharpVector(d, PX(0.5f, 0.0f), PY(0.73f, -0.2f), cell, 1.0f, 1);
        break;
    case 149:
        // Always the bitmap; no glyph is tried.
        DrawThreeQuarterFlatBitmap(d, PX(0.15f, -0.35f), PY(0.4f, -0.5f), cell, 1.2f);
        break;
    case kSymRepeatSlash:
        DrawRepeatSlashDots(d, x, y, cell, false);
        break;
    case 151:
        // Ids 151 to 157, 171 and 172 draw their glyph whenever the map has it, with no
        // font-installed test; otherwise nothing is drawn.
        Glyph(kMusical, 34, 1.0f, 0.17f, 0.0f, -0.38f, -0.9f, fsBold);
        break;
    case 152:
        Glyph(kToccata, 70, 1.0f, 0.1f, 0.3f, -0.4f, -0.6f, fsBold);
        break;
    case 153:
        Glyph(kToccata, 81, 1.8f, 0.25f, -0.4f, -0.25f, -1.3f);
        break;
    case 154:
        Glyph(kToccata, 72, 1.5f, 0.06f, -0.1f, -0.5f, -1.05f);
        break;
    case 155:
        Glyph(kToccata, 78, 1.5f, 0.06f, -0.1f, -0.5f, -1.05f);
        break;
    case 156:
        Glyph(kToccata, 85, 0.8f, 0.14f, 0.4f, -0.37f, -0.55f);
        break;
    case 157:
        Glyph(kToccata, 86, 0.8f, 0.14f, 0.4f, -0.37f, -0.55f);
        break;
    case 158:
        // Ids 158 to 169 that use ToccataArrow fall back to one of the lettered vector arrows,
        // with end flag 1 or 0.
        ToccataArrow(230, 0.14f, 0.28f, -0.3f, -0.65f, DrawCurvedArrowVectorE, 1);
        break;
    case 159:
        ToccataArrow(232, 0.14f, 0.28f, -0.3f, -0.65f, DrawCurvedArrowVectorD, 1);
        break;
    case 160:
        ToccataArrow(233, 0.14f, 0.28f, -0.3f, -0.65f, DrawCurvedArrowVectorF, 1);
        break;
    case 161:
        ToccataArrow(237, 0.18f, -0.05f, -0.2f, -0.4f, DrawCurvedArrowVectorG, 0, 0.0f, -50);
        break;
    case 162:
        ToccataArrow(247, 0.14f, 0.28f, -0.3f, -0.65f, DrawCurvedArrowVectorF, 0);
        break;
    case 163:
        ToccataArrow(248, 0.14f, 0.28f, -0.3f, -0.65f, DrawCurvedArrowVectorE, 0);
        break;
    case 164:
        ToccataArrow(249, 0.14f, 0.3f, -0.3f, -0.65f, DrawCurvedArrowVectorC, 0);
        break;
    case 165:
        ToccataArrow(250, 0.4f, 0.26f, -0.1f, -0.55f, DrawCurvedArrowVectorA, 1);
        break;
    case 166:
        ToccataArrow(251, 0.05f, -0.03f, -0.35f, -0.4f, DrawCurvedArrowVectorH, 1, 0.0f, 50);
        break;
    case 167:
        ToccataArrow(252, 0.35f, 0.26f, -0.15f, -0.55f, DrawCurvedArrowVectorB, 0);
        break;
    case 168:
        // Ids 168 and 170 have no glyph attempt and go straight to their drawers.
        DrawCurvedArrowA(d, x, y, cell, 0, 1.0f);
        break;
    case 169:
        ToccataArrow(255, 0.18f, -0.06f, -0.22f, -0.4f, DrawCurvedArrowVectorH, 0, 0.0f, -50);
        break;
    case 170:
        DrawCurvedArrowB(d, x, y, cell, 1, 1.0f);
        break;
    case 171:
        Glyph(kMusical, 160, 1.45f, 0.3f, -0.3f, -0.2f, -1.35f);
        break;
    case 172:
        Glyph(kMusical, 221, 1.0f, 0.17f, 0.02f, -0.35f, -0.9f, fsBold);
        break;
    case kSymRepeatDots: {
        // In the first column the dots move left, clear of the page margin.
        const float x0 = col_ == 0 ? x_ - 0.2f * W_ : x_;
        // For example, at f = 1 the dots start 0.28 W right of the symbol point, and in column 0
        // at 0.08 W. Their two heights differ by 0.26 H.
        const float dx = x0 + (0.28f - 0.2f * (f_ - 1.0f)) * W_;
        // Drawn in the main layer's colour rather than the current colour.
        DrawDotGlyph(d, dx, PY(-0.1f, -0.85f), cell, 1.4f, d->MainLayerColor);
        DrawDotGlyph(d, dx, PY(-0.36f, -0.85f), cell, 1.4f, d->MainLayerColor);
        break;
    }
    case 174:
        // Given the size factor itself rather than the cell.
        DrawLenticularBracketSized(d, x, y, f_, false);
        break;
    case 175:
        DrawLenticularBracketSized(d, x, y, f_, true);
        break;
    case 176:
        // Not scaled by the size factor: a fixed 0.1 W, 0.7 H offset and a 0.8 W width.
        d->DrawSymbolBitmap(x + 0.1f * W_, y + 0.7f * H_, 0.8f * W_, siU);
        break;
    case kSymBarRepeatSlash:
        DrawRepeatSlashDots(d, x, y, cell, true);
        break;
    default:
        return false;
    }
    return true;
}

// One symbol of a cell whose properties are those of cell.
void DrawSymbolOfCell(TDrawEngine* d, float x, float y, int id, const TCell& cell, int col) {
    // An empty slot returns before any pen or brush state is touched.
    if (id == kEmptySlot)
        return;
    // Saved so the pen style can be restored at the end.
    const TPenStyle penStyle = TargetCanvas(nullptr)->Pen.Style;
    // Filled shapes take the engine's current colour.
    SetBrushColor(d->CurColor);
    // Symbols draw with a pen width of 0.038; afterwards it is set to 0.027 whatever it was
    // before.
    SetPenWidthScaled(0.038f);
    // Ids 1 to 177 go to the painter and percussion syllable codes to the engine. Any other id
    // draws nothing but still resets pen and brush.
    if (id >= 1 && id <= 177)
        TSymbolPainter(d, x, y, cell, col).Draw(id);
    else if (IsPercussionSyllableCode(id))
        d->DrawPercussionSyllable(x, y, id, cell);
    SetPenWidthScaled(0.027f);
    SetBrushStyle(bsClear);
    // Filled shapes leave the pen clear; the next cell draws with it as it was.
    SetPenStyle(penStyle);
}

} // namespace

float SpecialSymbolInkBottomRows(TDrawEngine* d, int symbolId) {
    // One answer in rows serves every zoom and the printer, each of which
    // sets the symbol on its own pixels. Measured at 100% it fell on whole
    // pixels of a row of 30 (0.13 space each), a faint smoothed edge taken
    // for ink, and a mark set by it stood up to such a pixel too high; four
    // times finer, a pixel is a thirtieth of a space.
    constexpr double kMeasureZoom = 4.0;
    // Units, draw scale and ink are all read under zoom 4 until reference goes out of scope.
    const TReferenceZoomScope reference(kMeasureZoom);
    const TMainView* mv = MainView();
    TCell cell;
    ResetCell(cell);
    cell.cellType = ctSymbol;
    const float H = YUnit();
    // The key holds everything that changes the ink: id, draw scale, cell size and which music
    // fonts are installed. A stored measurement is reused only when all of these match.
    const std::string key = "symbolbottom|" + std::to_string(symbolId) + "|" + std::to_string(mv->GetDrawScale()) +
                            "|" + std::to_string(XUnit()) + "x" + std::to_string(H) + "|" +
                            std::to_string(MusicFontInstalled(kMusical)) + std::to_string(MusicFontInstalled(kToccata));
    // The second argument is four cell heights, at least 32 px. The symbol is drawn from a reset
    // symbol cell in column 0. For example, ink reaching 45 px with H 30 gives 1.5 rows.
    const TInkBox ink = MeasureInk(key, 4 * std::max(mv->GetCellHeight(), 8),
                                   [&](float x, float y) { DrawSymbolOfCell(d, x, y, symbolId, cell, 0); });
    // Nothing measured (no output canvas): the cell's bottom.
    return ink.empty ? 1.0f : ink.bottom / H;
}

void DrawSpecialSymbol(TDrawEngine* d, float x, float y, int symbolId, int col, int row) {
    TCell cell;
    // The cell is read afresh from the current layer. Its size and attributes, not those of the
    // caller's copy, shape the symbol.
    GetCell(cell, col, row, -1, -1);
    DrawSymbolOfCell(d, x, y, symbolId, cell, col);
}

void DrawStackedSymbols(TDrawEngine* d, float x, float y, TCell cell, int col, int row) {
    // Note is drawn at y, FontColor 0.4 H above, and upNote 1.1 k H above. That is 0.88 H when
    // FontColor holds a symbol and 0.44 H when it does not.
    const float H = YUnit();
    DrawSpecialSymbol(d, x, y, cell.Note, col, row);
    float k = 0.4f;
    if (cell.FontColor != kEmptySlot) {
        DrawSpecialSymbol(d, x, y - 0.4f * H, cell.FontColor, col, row);
        k = 0.8f;
    }
    // The top slot is drawn even when the middle one is empty; only its height changes.
    if (cell.upNote != kEmptySlot)
        DrawSpecialSymbol(d, x, y - 1.1f * k * H, cell.upNote, col, row);
}

void DrawCellSymbolList(TDrawEngine* d, float x, float y, TCell cell, int col, int row) {
    // The groups are drawn at 0.7 of the cell's size from a copy: the stored
    // cell is never changed while a page is drawn.
    TCell small;
    GetCell(small, col, row, -1, -1);
    // The size comes from the cell passed in, not from the stored cell just read.
    small.fontSizeR = 0.7f * cell.fontSizeR;
    const float W = XUnit(), H = YUnit();
    // shrinkRate widens the gap between entries by 0.007 W per unit. For example, shrinkRate 100
    // gives s = 0.5.
    const float s = 0.005f * static_cast<float>(cell.shrinkRate);
    for (size_t i = 0; i < cell.CompressNotes().size(); ++i) {
        const TCompressNote& entry = cell.CompressNotes()[i];
        const float fi = static_cast<float>(i);
        // With s = 0.5, entry 0 sits at -0.2 W and entry 1 at 0.7 - 0.2 + 0.45 = 0.95 W.
        const float xi = x + (1.4f * s * fi - 0.2f + 0.45f * fi) * W;
        DrawSymbolOfCell(d, xi, y, entry.code, small, col);
        float k = 0.3f;
        // attr is drawn 0.3 H above and option 0.6 H above. When attr is empty, option drops to
        // 0.3 H.
        if (entry.attr != static_cast<uint32_t>(kEmptySlot)) {
            DrawSymbolOfCell(d, xi, y - 0.3f * H, static_cast<int>(entry.attr), small, col);
            k = 0.6f;
        }
        if (entry.option != static_cast<uint32_t>(kEmptySlot))
            DrawSymbolOfCell(d, xi, y - k * H, static_cast<int>(entry.option), small, col);
    }
}

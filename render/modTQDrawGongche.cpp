/*
 * Draws the cells of a Gongche score onto the main view's canvas. DrawGongcheCell offsets the cell
 * and sends pitch digits to DrawGongchePitch and other codes to DrawGongcheSymbol. A pitch becomes
 * a GBK character from kPitch in the score's Chinese font. A raised octave may use its own
 * character or a radical beside a narrow character. A lowered octave adds marks placed after the
 * measured ink of the character. Every drawer that changes the canvas font restores the note font
 * afterwards, so later drawing finds it selected.
 */
#include "render/modTQDrawGongche.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>

#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {

// Cell width and height in pixels; every offset in this file is a multiple of one of these units.
float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
float DrawScale() { return MainView()->GetDrawScale(); }

std::string Decoded(const std::string& bytes, int charset) {
    // When the name cannot be decoded for display, the raw bytes are used as the face name.
    return DecodeForDisplay(bytes, charset).value_or(bytes);
}

// The score's Chinese font, the face of every Gongche character.
std::string ChineseFace() {
    const TMainView* mv = MainView();
    return Decoded(mv->ChineseFontName, mv->ChineseFontCharset);
}

// One GBK character as canvas text.
std::string GbkText(uint8_t lead, uint8_t trail) {
    // The two bytes go through the GB2312 code page; a failed conversion yields "", so the canvas
    // draws nothing for that character.
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::string out;
    if (!CharsetToUtf8(std::string_view(bytes, 2), csGB2312, out))
        return std::string();
    return out;
}

// Called after each font change in this file so that the note drawers that follow find the note
// font selected.
void RestoreNoteFont(TCanvas* canvas) {
    const TMainView* mv = MainView();
    SetCanvasFont(Decoded(mv->NoteFontName, mv->NoteFontCharset), 0, mv->NoteFontStyle, canvas);
}

// One character in the narrow font, selected for this character only.
void DrawNarrowChar(TCanvas* canvas, float x, float y, const std::string& text, const TCell& cell) {
    TCanvas* c = TargetCanvas(canvas);
    // Created heights are pixels: the size in points at the canvas's resolution
    // (points are pixels at 96 per inch on screen).
    const int b = RoundToInt(DrawScale() * cell.fontSizeR * 0.7f * static_cast<float>(c->PixelsPerInch()) / 96.0f);
    auto font = std::make_shared<TLogFont>();
    // The height is the character's em: with the Chinese font the drawers were
    // made for, cell and em heights coincide, and a substitute with a taller
    // line would otherwise draw smaller characters than the other cells.
    font->Height = -RoundToInt(1.7f * static_cast<float>(b));
    // Width 0.6·b against an em of 1.7·b makes the character narrow: with DrawScale 10, size 1 and
    // 96 pixels per inch, b = 7, the em is 12 and the width is 4.
    font->Width = RoundToInt(0.6f * static_cast<float>(b));
    font->Weight = 900;
    font->Italic = false;
    font->Underline = false;
    font->StrikeOut = false;
    font->Charset = csGB2312;
    font->FaceName = ChineseFace();
    // The previous font is selected again afterwards, so the canvas's font is left as it was.
    auto previous = c->SelectLogFont(font);
    CanvasTextOut(x + 0.1f * XUnit(), y + 0.1f * YUnit(), text, c);
    c->SelectLogFont(previous);
}

// Pitch characters by degree '1'..'7': below the middle octave, middle, one up.
struct TPitchChars {
    // Each entry is a lead and trail byte pair in GBK.
    uint8_t low[2], mid[2], up1[2];
    bool ownUp1; // one octave up has its own character (no radical)
};
// Indexed by degree − 1. Degrees 1 to 4 use one character for all three octaves, so their octave
// shows only through radicals and marks.
const TPitchChars kPitch[7] = {
    {{0xC9, 0xCF}, {0xC9, 0xCF}, {0xC9, 0xCF}, false}, // 1 上
    {{0xB3, 0xDF}, {0xB3, 0xDF}, {0xB3, 0xDF}, false}, // 2 尺
    {{0xB9, 0xA4}, {0xB9, 0xA4}, {0xB9, 0xA4}, false}, // 3 工
    {{0xB7, 0xB2}, {0xB7, 0xB2}, {0xB7, 0xB2}, false}, // 4 凡
    {{0xBA, 0xCF}, {0xC1, 0xF9}, {0xC1, 0xF9}, false}, // 5 合 / 六
    {{0xCB, 0xC4}, {0xCE, 0xE5}, {0xCE, 0xE9}, true},  // 6 四 / 五 / 伍
    {{0xD2, 0xBB}, {0xD2, 0xD2}, {0xD2, 0xDA}, true},  // 7 一 / 乙 / 亿
};

// The lower-octave marks of a character drawn at x: at the height they
// have when drawn at (mx, my), a small gap after the character's own ink (they
// belong to it, not to the character after it).
void DrawLowMarksBeside(TDrawEngine* d, float x, float mx, float my, const uint8_t (&ch)[2], const TCell& cell,
                        int count) {
    // Cache key for MeasureInk, built from everything that changes the ink. Book Antiqua is
    // included because it decides between comma text and bitmap dots for three or more marks.
    const TMainView* mv = MainView();
    const std::string key = std::to_string(ch[0]) + "." + std::to_string(ch[1]) + "|" + std::to_string(count) + "|" +
                            std::to_string(cell.fontSizeR) + "|" + std::to_string(DrawScale()) + "|" +
                            std::to_string(XUnit()) + "x" + std::to_string(YUnit()) + "|" + ChineseFace() + "|" +
                            std::to_string(FontInstalled("Book Antiqua"));
    // With a cell height of 20 this gives 80; heights below 8 count as 8.
    const int reach = 4 * std::max(mv->GetCellHeight(), 8);
    // Both boxes are measured relative to the point they are drawn at, so they can be compared
    // after offsetting by x.
    const TInkBox own = MeasureInk("gcchar|" + key, reach, [&](float px, float py) {
        DrawGongcheChar(d, MainView()->OutCanvas, px, py, ch[0], ch[1], cell, 1.0f);
    });
    const TInkBox marks =
        MeasureInk("gclow|" + key, reach, [&](float px, float py) { DrawGongcheLowMarks(d, px, py, cell, count); });
    // If either ink is empty, the caller's mx stays. Otherwise the marks' left ink edge lands a
    // gap after the character's right edge. Example: own.right 20, width 18, marks.left 5 gives a
    // gap of max(1, 1.44) = 1.44 and mx = x + 16.44.
    if (!own.empty && !marks.empty)
        mx = x + own.right + std::max(1.0f, 0.08f * own.Width()) - marks.left;
    DrawGongcheLowMarks(d, mx, my, cell, count);
}

} // namespace

// The cell origin is moved 0.2 units right and 0.1 units down before either drawer adds its own
// offsets.
void DrawGongcheCell(TDrawEngine* d, float x, float y, const TCell& cell) {
    x += 0.2f * XUnit();
    y += 0.1f * YUnit();
    if (IsJianpuDigit(cell.Note))
        DrawGongchePitch(d, x, y, cell);
    else
        DrawGongcheSymbol(d, x, y, cell);
}

void DrawGongcheBeatDot(TDrawEngine*, TCanvas* canvas, float x, float y, const TCell& cell, int mark) {
    // Only marks 2 to 5 draw a dot; any other value returns without drawing.
    if (mark < 2 || mark > 5)
        return;
    TCanvas* c = TargetCanvas(canvas);
    // The character's em square: from its text origin, centred in its line.
    SetCanvasFont(ChineseFace(), csGB2312, fsBold, c);
    // Same point size as DrawGongcheChar uses at factor 1, so the dot is placed around the
    // character actually drawn.
    const int points = RoundToInt(DrawScale() * cell.fontSizeR * 0.9f);
    SetFontSize(static_cast<float>(points), c);
    // Em in pixels: 10 points at 96 pixels per inch gives 13.33.
    const float em = static_cast<float>(points * c->PixelsPerInch()) / 72.0f;
    const float line = static_cast<float>(CanvasTextExtent(GbkText(0xC9, 0xCF), c).cy); // 上
    RestoreNoteFont(c);
    const float left = x + 0.1f * XUnit();
    // The em square is centred vertically within the measured line height of 上.
    const float top = y + 0.1f * YUnit() + 0.5f * (line - em);
    const int size = std::max(2, RoundToInt(0.25f * em));
    const float gap = std::max(1.0f, 0.15f * em);
    const float half = 0.5f * static_cast<float>(size);
    float cx = left + 0.5f * em, cy = top + 0.5f * em;
    // Mark 2 goes right of the em, 3 left, 4 below and 5 above, each a gap away. With em 13.33 the
    // size is 3, the gap 2 and half 1.5, so mark 2 sits at cx = left + 16.83.
    switch (mark) {
    case 2: cx = left + em + gap + half; break;
    case 3: cx = left - gap - half; break;
    case 4: cy = top + em + gap + half; break;
    default: cy = top - gap - half; break;
    }
    // The dot is filled in the font colour, which is still set after RestoreNoteFont.
    const TSolidFillScope fill(c, c->Font.Color);
    const int l = RoundToInt(cx - half), t = RoundToInt(cy - half);
    c->Ellipse(l, t, l + size, t + size);
}

void DrawGongcheChar(TDrawEngine*, TCanvas* canvas, float x, float y, uint8_t lead, uint8_t trail, const TCell& cell,
                     float factor) {
    TCanvas* c = TargetCanvas(canvas);
    SetCanvasFont(ChineseFace(), csGB2312, fsBold, c);
    // The size is rounded to whole points after the factor is applied, as the beat dot assumes.
    SetFontSize(static_cast<float>(RoundToInt(DrawScale() * cell.fontSizeR * 0.9f * factor)), c);
    SetBrushStyle(bsClear, c);
    CanvasTextOut(x + 0.1f * XUnit(), y + 0.1f * YUnit(), GbkText(lead, trail), c);
    RestoreNoteFont(c);
}

void DrawGongcheHighRadical(TDrawEngine*, TCanvas* canvas, float x, float y, const TCell& cell, int octave) {
    // Octave 2 takes 彳 and any other raised octave takes 亻.
    const std::string radical = octave == 2 ? GbkText(0xE1, 0xDC) : GbkText(0xD8, 0xE9); // 彳, 亻
    DrawNarrowChar(canvas, x, y, radical, cell);
}

void DrawGongcheHighChar(TDrawEngine*, TCanvas* canvas, float x, float y, uint8_t lead, uint8_t trail,
                         const TCell& cell) {
    // Moved 0.45 units right so the narrow character stands after its radical.
    DrawNarrowChar(canvas, x + 0.45f * XUnit(), y, GbkText(lead, trail), cell);
}

// Commas start 1.4 units right and follow each other every 0.25 units; n below 1 draws nothing.
void DrawGongcheCommaMarks(TDrawEngine*, TCanvas* canvas, float x, float y, const TCell& cell, int n) {
    if (n < 1)
        return;
    TCanvas* c = TargetCanvas(canvas);
    SetCanvasFont("Book Antiqua", 1, fsBold, c);
    SetFontSize(static_cast<float>(RoundToInt(DrawScale() * cell.fontSizeR * 0.9f)), c);
    SetBrushStyle(bsClear, c);
    for (int i = 0; i < n; ++i)
        CanvasTextOut(x + (1.4f + 0.25f * static_cast<float>(i)) * XUnit(), y + 0.02f * YUnit(), ",", c);
    RestoreNoteFont(c);
}

// One mark and two marks use single characters. Three or more use commas when Book Antiqua is
// installed, else bitmap dots 0.2 units apart. Drawing always goes to the output canvas.
void DrawGongcheLowMarks(TDrawEngine* d, float x, float y, const TCell& cell, int n) {
    if (n < 1)
        return;
    TCanvas* out = MainView()->OutCanvas;
    const float xu = XUnit(), yu = YUnit();
    if (n == 1) {
        DrawGongcheChar(d, out, x + 1.1f * xu, y + 0.47f * yu, 0xA3, 0xA7, cell, 1.0f); // ＇
    } else if (n == 2) {
        DrawGongcheChar(d, out, x + 0.8f * xu, y + 0.27f * yu, 0xA1, 0xA8, cell, 1.0f); // 〃
    } else if (FontInstalled("Book Antiqua")) {
        DrawGongcheCommaMarks(d, out, x, y, cell, n);
    } else {
        for (int i = 0; i < n; ++i)
            d->DrawSymbolBitmap(x + (1.37f + 0.2f * static_cast<float>(i)) * xu, y + 0.61f * yu, 0.4f * xu,
                                siGongChiLowDot);
    }
}

void DrawGongchePitch(TDrawEngine* d, float x, float y, const TCell& cell) {
    TCanvas* out = MainView()->OutCanvas;
    const float xu = XUnit(), yu = YUnit();
    // f is zero at the usual size, so every f term drops out there. At size 1.5 with xu 20, f = 10
    // and the origin moves 8 pixels up and left.
    const float f = (cell.fontSizeR - 1.0f) * xu;
    x -= 0.8f * f;
    y -= 0.8f * f;
    const int dot = cell.dot;
    // A note outside '1'..'7' draws no character but still gets its beat mark below.
    const int degree = cell.Note - '0';
    if (degree >= 1 && degree <= 7) {
        const TPitchChars& p = kPitch[degree - 1];
        // Dot 0 draws the middle character. Dot 1 draws up1 when the degree has its own. Other
        // raised octaves draw a radical plus a narrow middle character. Lowered octaves draw the
        // low character and marks.
        if (dot == 0) {
            DrawGongcheChar(d, out, x, y, p.mid[0], p.mid[1], cell, 1.0f);
        } else if (dot == 1 && p.ownUp1) {
            DrawGongcheChar(d, out, x, y, p.up1[0], p.up1[1], cell, 1.0f);
        } else if (dot > 0) {
            DrawGongcheHighRadical(d, out, x - 0.5f * f, y, cell, dot);
            // Degrees 1 and 4 move 0.1 units left of the radical.
            const float cx = (degree == 1 || degree == 4) ? x - 0.1f * xu : x;
            DrawGongcheHighChar(d, out, cx, y, p.mid[0], p.mid[1], cell);
        } else {
            DrawGongcheChar(d, out, x, y, p.low[0], p.low[1], cell, 1.0f);
            // For degrees 5 to 7 the low character already stands one octave down, so one fewer
            // mark is drawn. Degree 6 at dot −1 gets a count of 0 and draws no mark; degree 3 at
            // dot −2 gets 〃.
            const int count = degree <= 4 ? -dot : -dot - 1;
            // These are only starting positions; DrawLowMarksBeside replaces the x whenever both
            // inks measure.
            if (degree <= 4 && dot == -1)
                DrawLowMarksBeside(d, x, x + 1.15f * f, y + 1.1f * f, p.low, cell, count);
            else if (degree == 6)
                DrawLowMarksBeside(d, x, x + 1.2f * f, y + 0.7f * f, p.low, cell, count);
            else
                DrawLowMarksBeside(d, x, x + 0.82f * f, y + 0.7f * f, p.low, cell, count);
        }
    }

    // The beat mark.
    switch (cell.Attr) {
    case 1: {
        float a, b;
        // Lower octaves carry marks beside the character, so the dot moves further right and down.
        if (dot <= -2) {
            a = 1.3f * f + 0.1f * xu;
            b = 0.2f * f + 0.25f * xu;
        } else if (dot == -1) {
            a = 1.3f * f;
            b = 0.2f * f + 0.2f * xu;
        } else if (dot == 0) {
            a = 0.8f * f;
            b = 0.0f;
        } else {
            a = 0.5f * f;
            b = 0.0f;
        }
        d->DrawGlyphString("Toccata", x + xu + a, y - 0.5f * yu + b, ".", cell, 2.0f, fsBold | fsItalic);
        break;
    }
    // These values are passed on unchanged and become the side of the em where the round dot goes.
    case 2:
    case 3:
    case 4:
    case 5:
        DrawGongcheBeatDot(d, out, x, y, cell, static_cast<int>(cell.Attr));
        break;
    default:
        break;
    }
}

void DrawGongcheSymbol(TDrawEngine* d, float x, float y, const TCell& cell) {
    TMainView* mv = MainView();
    TCanvas* out = mv->OutCanvas;
    const float xu = XUnit(), yu = YUnit();
    const float s = cell.fontSizeR;
    const float f = (s - 1.0f) * xu;
    switch (cell.Note) {
    case 1: // 、
        // 、 and 。 are drawn at double size and raised by 0.65–0.7 units plus 2.3·f.
        DrawGongcheChar(d, out, x + 0.2f * xu - 0.6f * f, y - 0.65f * yu - 2.3f * f, 0xA1, 0xA2, cell, 2.0f);
        break;
    case 2: // ·
        DrawGongcheChar(d, out, x + 0.18f * xu - 0.75f * f, y + 0.1f * yu - 0.8f * f, 0xA1, 0xA4, cell, 1.0f);
        break;
    case 3: // 。
        DrawGongcheChar(d, out, x + 0.15f * xu - 0.78f * f, y - 0.7f * yu - 2.3f * f, 0xA1, 0xA3, cell, 2.0f);
        break;
    case 4: // ㄥ
        DrawGongcheChar(d, out, x + 0.3f * xu - 0.5f * f, y + 0.15f * yu - 0.7f * f, 0xA8, 0xE5, cell, 0.8f);
        break;
    case 5: // △
        DrawGongcheChar(d, out, x + 0.4f * xu - 0.5f * f, y + 0.18f * yu - 0.5f * f, 0xA1, 0xF7, cell, 0.7f);
        break;
    case kGongcheTen:
    case kGongcheNine:
        // Roman numerals are drawn as Arial text when that font is installed, else as the
        // full-width GBK numerals at 0.7 size.
        if (FontInstalled("Arial")) {
            SetCanvasFont("Arial", 0, fsBold);
            SetFontSize(DrawScale() * 0.7f * s);
            SetBrushStyle(bsClear);
            if (cell.Note == kGongcheTen)
                CanvasTextOut(x + 0.6f * xu - 0.37f * f, y + 0.2f * yu - 0.5f * f, "X");
            else
                CanvasTextOut(x + 0.5f * xu - 0.6f * f, y + 0.2f * yu - 0.6f * f, "IX");
            RestoreNoteFont(out);
        } else if (cell.Note == kGongcheTen) {
            DrawGongcheChar(d, out, x + 0.4f * xu, y + 0.18f * yu, 0xA2, 0xFA, cell, 0.7f); // Ⅹ
        } else {
            DrawGongcheChar(d, out, x + 0.4f * xu, y + 0.18f * yu, 0xA2, 0xF9, cell, 0.7f); // Ⅸ
        }
        break;
    case kGongcheHookedLine:
    case kGongcheLine: {
        // Horizontal line centred on x + xu with half-length L = 0.5·xu·s: xu 20 and s 1 give a
        // 20-pixel line.
        const int cx = static_cast<int>(x + xu);
        const int cy = static_cast<int>(y + 0.55f * yu);
        const int L = static_cast<int>(0.5f * xu * s);
        const int saved = GetPenWidth();
        // Pen at least 1 pixel, floor of 0.1 units; the previous width is restored after drawing.
        SetPenWidth(static_cast<int>(std::max(1.0f, std::floor(0.1f * xu))));
        DrawLine(static_cast<float>(cx - L), static_cast<float>(cy), static_cast<float>(cx + L), static_cast<float>(cy));
        if (cell.Note == kGongcheHookedLine) {
            // The hook rises k pixels at 45° from the left end; with L = 10 and s = 1, k = ceil(3)
            // = 3.
            const int k = std::max(1, static_cast<int>(std::ceil(0.3f * static_cast<float>(L) * s)));
            DrawLine(static_cast<float>(cx - L), static_cast<float>(cy), static_cast<float>(cx - L + k),
                     static_cast<float>(cy - k));
        }
        SetPenWidth(saved);
        break;
    }
    default:
        break;
    }
}

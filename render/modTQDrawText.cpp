// Text cells: free texts (plain, rotated or framed), the key header of a
// Jianpu staff and short key texts such as "1=bE", typeset with a real sign.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQAttrStyles.h"
#include "model/modTQKeys.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQStrings.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawBase.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawTextSym.h"
#include "render/modTQDrawWest.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {

const char* const kMusical = "MusicalSymbols";

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

std::string Decoded(const std::string& bytes, int charset) {
    return DecodeForDisplay(bytes, charset).value_or(std::string());
}

// The font a text cell asks for: its face (UTF-8) and charset.
struct TTextFont {
    std::string face;
    int charset = 0;
};

TTextFont CellTextFont(const TCell& cell) {
    const TMainView* mv = MainView();
    auto score = [](const std::string& name, int charset) {
        return TTextFont{DecodeForDisplay(name, charset).value_or(name), charset};
    };
    if (cell.FontName() == "CN")
        return score(mv->ChineseFontName, mv->ChineseFontCharset);
    if (cell.FontName() == "NT")
        return score(mv->NoteFontName, mv->NoteFontCharset);
    if (cell.FontName() == "EN" || cell.FontName().empty())
        return score(mv->EnglishFontName, mv->EnglishFontCharset);
    return score(cell.FontName(), cell.FontCharset);
}

// A free text starts this far into its cell, in columns.
constexpr float kTextInset = 0.2f;

// Where a text's frame lies around its text drawn from (bx, by) with the
// given extent, in pixels: a little before the text and past its end, from
// just under the top of its box to its bottom.
struct TTextFrame {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
TTextFrame TextFrameAround(float bx, float by, const TSize& extent) {
    const float v = XUnit();
    return {bx - 0.12f * v, by + 0.05f * v, bx + static_cast<float>(extent.cx) + 0.2f * v,
            by + static_cast<float>(extent.cy)};
}

// The score's note font, the face of the Jianpu digits.
std::string NoteFace() {
    const TMainView* mv = MainView();
    return DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName);
}

float keyTextSizeScale = 1.0f;

// A key text is set a little smaller than the digits (it leaves room for the
// octave dots of the rows around it): this share of the drawing scale.
float KeyFaceShare(const TCell& cell) {
    return keyTextSizeScale * 0.85f * cell.fontSizeR * ScreenTextScale;
}

// A key text ("1=F") in the digits' face, bold, at its share of the scale.
void KeyFaceText(float x, float y, const std::string& text, const TCell& cell) {
    SelectKeyTextFont(cell);
    SetBrushStyle(bsClear);
    CanvasTextOut(x, y, text);
}

// The top of a key text whose ink stands with its middle level with a Jianpu
// time signature's bar in a row whose top is rowTop.
float KeyTextTop(float rowTop, float fallback, const TCell& cell) {
    const TMainView* mv = MainView();
    const std::string key =
        "keytext|" + std::to_string(mv->GetDrawScale()) + "|" + std::to_string(KeyFaceShare(cell)) + "|" + NoteFace();
    const TInkBox ink = MeasureInk(key, 4 * std::max(mv->GetCellHeight(), 8),
                                   [&](float x, float y) { KeyFaceText(x, y, "1=", cell); });
    if (ink.empty)
        return fallback;
    return rowTop + kTimeSignatureBar * YUnit() - 0.5f * (ink.top + ink.bottom);
}

// The key header of a Jianpu staff: "1 = C (G)", the fixed-key words after it,
// and the sign of a two-character key name in the gap left before its letter.
void DrawKeyHeader(TDrawEngine* d, float x, float y, const TCell& cell) {
    const float v = XUnit(), u = YUnit();
    const float dd = cell.fontSizeR - 1.0f;
    SetFontSize(0.8f * static_cast<float>(GetFontSize()));
    SetCanvasFont("Times New Roman", cell.FontCharset, cell.FontStyle);

    std::string header = "1 = C ";
    const std::string name = GetKeyName(cell.Note);
    if (name.size() == 1)
        header += "(" + name + ")";
    else if (name.size() == 2)
        header += "(  " + name.substr(0, 1) + ")";

    const TSize e = CanvasTextExtent(header);
    const float hx = x + 0.2f * v;
    const float hy = y + 0.5f * u - static_cast<float>(e.cy / 2);
    SetBrushStyle(bsClear);
    CanvasTextOut(hx, hy, header);

    SetFontSize(0.5f * static_cast<float>(GetFontSize()));
    CanvasTextOut(hx + static_cast<float>(e.cx), hy + static_cast<float>(e.cy / 2), " " + GetStringById(532));

    if (name.size() != 2)
        return;
    const float end = hx + static_cast<float>(e.cx);
    if (name[1] == '#') {
        const float gx = end + (-1.4f - 1.3f * dd) * v;
        const float gy = y + (-0.6f - 1.2f * dd) * u;
        if (MusicFontInstalled(kMusical))
            DrawSharpGlyph(d, gx, gy, cell, 1.0f);
        else // the drawn sharp where the glyph would stand
            DrawSharpVector(d, gx + (0.12f + 0.25f * dd) * v, gy + (0.95f + 0.8f * dd) * u, cell, 1.0f, 2);
    } else {
        DrawFlatBitmap(d, end + (-1.4f - 1.9f * dd) * v, y + (-0.1f - 0.6f * dd) * u, cell, 1.5f);
    }
}

// The sign of a short key text (1 sharp, 2 flat) drawn with its old place as
// the point (x, y), at f of its size.
void DrawKeyTextSign(TDrawEngine* d, float x, float y, int sign, float f, const TCell& cell) {
    const bool musical = MusicFontInstalled(kMusical);
    if (sign == 2) {
        if (musical)
            DrawFlatGlyph(d, x, y, cell, 1.1f * f);
        else
            DrawFlatBitmap(d, x, y, cell, 1.1f * f);
    } else if (musical) {
        DrawSharpGlyph(d, x, y, cell, f);
    } else {
        DrawSharpVector(d, x, y, cell, f, 2);
    }
}

// The parts of a short key text with a sign as they are set: the ink of "1=",
// of the letter and of the sign at its size f, each from its own drawing
// point, and the white kept between them (pixels). Empty parts where nothing
// could be measured (no output canvas).
struct TKeyTextParts {
    TInkBox head, letter, mark;
    float f = 1.0f, gap = 0.0f;
    bool Measured() const { return !head.empty && !letter.empty && !mark.empty; }
    // Where the sign's ink starts and where the letter's ends, from the
    // point "1=" is drawn at.
    float SignLeft() const { return head.right + 2.0f * gap; }
    float LetterRight() const { return SignLeft() + mark.Width() + gap + letter.Width(); }
};

// What the measures of a key text's parts depend on besides their text.
std::string KeyTextInkKey(const TCell& cell) {
    return std::to_string(MainView()->GetDrawScale()) + "|" + std::to_string(cell.fontSizeR) + "|" +
           std::to_string(XUnit()) + "x" + std::to_string(YUnit()) + "|" +
           std::to_string(MusicFontInstalled(kMusical)) + "|" + std::to_string(KeyFaceShare(cell)) + "|" +
           std::to_string(cell.FontStyle) + "|" + NoteFace();
}

TKeyTextParts KeyTextParts(TDrawEngine* d, char letter, int sign, const TCell& cell) {
    const TMainView* mv = MainView();
    const float v = XUnit();
    const std::string letterText(1, letter);
    const std::string key = KeyTextInkKey(cell);
    const int reach = 4 * std::max(mv->GetCellHeight(), 8);
    TKeyTextParts parts;
    parts.head = MeasureInk("keyhead|" + key, reach, [&](float x, float y) { KeyFaceText(x, y, "1=", cell); });
    parts.letter = MeasureInk("keyletter|" + letterText + "|" + key, reach,
                              [&](float x, float y) { KeyFaceText(x, y, letterText, cell); });
    auto signInk = [&](float f) {
        return MeasureInk("keysign|" + std::to_string(sign) + "|" + std::to_string(f) + "|" + key, reach,
                          [&](float x, float y) { DrawKeyTextSign(d, x, y, sign, f, cell); });
    };
    parts.mark = signInk(1.0f);
    if (!parts.Measured())
        return parts;
    parts.gap = std::max(1.5f, 0.1f * v);
    const float letterH = parts.letter.Height();
    if (parts.mark.Height() > 0.9f * letterH) {
        parts.f = 0.9f * letterH / parts.mark.Height();
        parts.mark = signInk(parts.f);
    }
    return parts;
}

// A short key text with a sign, "1 = bE": "1 =", a space, then the letter with
// the sign small at its upper left, clear of the letter and of the "=", no
// higher than the row (whose top is rowTop).
void TypesetKeyText(TDrawEngine* d, float bx, float by, float rowTop, char letter, int sign, const TCell& cell) {
    const float v = XUnit(), u = YUnit();
    const float dd = cell.fontSizeR - 1.0f;
    const std::string letterText(1, letter);
    KeyFaceText(bx, by, "1=", cell);
    const TKeyTextParts parts = KeyTextParts(d, letter, sign, cell);
    if (!parts.Measured()) {
        // nothing measured (no output canvas to measure against): the sign
        // between the two at its old place
        DrawKeyTextSign(d, bx + 1.3f * v, rowTop + (-0.75f - 1.3f * dd) * u, sign, 1.0f, cell);
        KeyFaceText(bx + 2.5f * v, by, letterText, cell);
        return;
    }
    const TInkBox& ink = parts.letter;
    const TInkBox& mark = parts.mark;
    const float px = bx + parts.SignLeft() - mark.left;
    float py = by + ink.top + 0.55f * ink.Height() - mark.bottom;
    py = std::max(py, rowTop + 1.0f - mark.top);
    DrawKeyTextSign(d, px, py, sign, parts.f, cell);
    const float letterLeft = px + mark.right + parts.gap;
    KeyFaceText(letterLeft - ink.left, by, letterText, cell);
}

// The letter of a short key text ("1=D", "1 = bE") and its sign (1 sharp, 2
// flat, 0 none); false for any other text.
bool ShortKeyText(const std::string& text, char& letter, int& sign) {
    if (text.size() >= 7)
        return false;
    std::size_t p = text.find("1=");
    if (p == std::string::npos)
        p = text.find("1 =");
    if (p == std::string::npos)
        return false;
    sign = 0;
    letter = 0;
    for (std::size_t i = p + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '#')
            sign = 1;
        else if (ch == 'b')
            sign = 2;
        else if (ch >= 'A' && ch <= 'G')
            letter = ch;
    }
    return letter != 0;
}


bool IsPlainText(const TCell& cell) {
    return cell.cellType == ctText && !cell.Text().empty() && cell.Text().size() <= 16 && cell.dot == 0 &&
           !AttrHasNibble(cell.Attr, kStyleBoxedText) && !AttrHasNibble(cell.Attr, kStyleKeyText) && !(cell.option & kOptFramedText) &&
           cell.Text().find('=') == std::string::npos;
}

// The row of the note a syllable stands under: the cell of its column in the
// Jianpu row or the staff above, over the rows of other verses; -1 when the
// text is no syllable (not plain text, or no note or rest above it).
int LyricNoteRow(const TCell& cell, int col, int row) {
    if (col < 0 || !IsPlainText(cell))
        return -1;
    for (int r = row - 1; r >= 0 && r >= row - 4; --r) {
        const TCell* above = CellAtAddress(col, r);
        if (!above)
            return -1;
        if (IsJianpuMusicRow(r)) {
            const bool note = above->cellType == ctJianpu && IsJianpuSound(*above) && above->Note != kJianpuDot &&
                              above->Note != kJianpuDash;
            return note ? r : -1;
        }
        // a staff's note, as after a conversion to Western notes
        if (IsWestNoteCell(*above))
            return r;
        if (above->cellType != ctText && !IsEmptyCell(*above))
            return -1;
    }
    return -1;
}

// That note's cell; nullptr when there is none.
const TCell* LyricNoteAbove(const TCell& cell, int col, int row) {
    const int r = LyricNoteRow(cell, col, row);
    return r < 0 ? nullptr : CellAtAddress(col, r);
}

// Selects the font a text cell draws in, at the given share of its size.
void SelectTextFont(const TCell& cell, float share) {
    const TTextFont font = CellTextFont(cell);
    SetFontSize(MainView()->GetDrawScale() * cell.fontSizeR * ScreenTextScale * share);
    SetCanvasFont(font.face, font.charset, cell.FontStyle);
}

int TextWidthOf(const TCell& cell) {
    SelectTextFont(cell, 1.0f);
    return CanvasTextExtent(Decoded(cell.Text(), cell.FontCharset)).cx;
}

// How far from its note's centre a syllable at col may reach to one side
// (step -1 left, +1 right), keeping gap from what stands there: half way to
// the syllable beside it, or further where that one is short; up to where a
// plain text begins or ends; over empty cells up to four columns.
float LyricReach(int col, int row, int step, float v, float gap, bool* edge = nullptr) {
    // Texts further off may still reach this far: they are looked for further.
    constexpr int kFar = 4, kLook = 16;
    const float far = (static_cast<float>(kFar) + 0.5f) * v - gap;
    for (int k = 1; k <= kLook; ++k) {
        const int c = col + step * k;
        const TCell* cell = CellAtAddress(c, row);
        const float d = static_cast<float>(k) * v;
        if (!cell || c >= MainView()->Cols) {
            if (edge)
                *edge = true;
            return std::min(far, d - 0.5f * v);
        }
        if (IsEmptyCell(*cell) || (cell->cellType == ctText && cell->Text().empty()))
            continue;
        if (cell->cellType != ctText)
            return std::min(far, d - 0.5f * v - gap);
        const int w = TextWidthOf(*cell);
        if (LyricNoteAbove(*cell, c, row))
            return std::min(far, std::max(0.5f * (d - gap), d - gap - 0.5f * static_cast<float>(w)));
        // a text, with room for its frame, from its cell's left edge
        const TTextFrame frame = TextFrameAround(kTextInset * v, 0.0f, TSize{w, 0});
        return std::clamp(step > 0 ? d - 0.5f * v + frame.left - gap : d + 0.5f * v - frame.right - gap, 0.0f, far);
    }
    return far;
}

// No smaller than keeps a syllable legible.
constexpr float kLeastLyricShare = 0.45f;

// A syllable that ends its word's part with a hyphen ("Hap-"): the hyphen
// stands on its own between it and the next syllable.
bool EndsWithHyphen(const std::string& text) { return text.size() > 1 && text.back() == '-'; }
std::string SyllableOf(const TCell& cell) {
    std::string text = Decoded(cell.Text(), cell.FontCharset);
    if (EndsWithHyphen(text))
        text.pop_back();
    return text;
}
bool IsLatinText(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char ch) { return (ch & 0x80) != 0; });
}

// The room a hyphen takes between two parts of a word, and a space between
// two words written in letters, at the verse's size.
struct TSyllableRoom {
    float hyphen = 0.0f, space = 0.0f, gap = 0.0f;
};

TSyllableRoom SyllableRoom(const TCell& cell, float share) {
    const float gap = std::max(2.0f, 0.12f * XUnit());
    SelectTextFont(cell, share);
    const float dash = static_cast<float>(CanvasTextExtent("-").cx);
    const float space = static_cast<float>(CanvasTextExtent(" ").cx);
    return {dash + 2.0f * gap, std::max(gap, space), gap};
}

// Where a syllable stands before it moves up or down: the point its text is
// drawn from, centred under its note, in the middle of its row, and its ink
// relative to that point, at the given share of its size (selected).
struct TLyricPlace {
    float tx = 0.0f, ty = 0.0f;
    TInkBox ink;
};

TLyricPlace PlaceLyric(const TDrawEngine* d, const TCell& cell, const TCell& note, int col, int row, float share) {
    const TMainView* mv = MainView();
    const float v = XUnit(), u = YUnit();
    const float a = CellOffsetPixels(*d);
    // moved with its note, as far as the page moves the note (a small note of
    // a staff by the step at its size), and by its own offset from there
    const float noteMoved =
        note.xAdj == 0.0f ? 0.0f : CellMovedAcross(*d, note, col, LyricNoteRow(cell, col, row));
    const float noteLeft =
        static_cast<float>(d->GetLeftMarginPx() + col * mv->GetCellWidth()) + noteMoved + a * cell.xAdj;
    const float y = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit()) + a * cell.yAdj;
    const std::string text = SyllableOf(cell);
    SelectTextFont(cell, share);
    const TSize extent = CanvasTextExtent(text);
    TLyricPlace p;
    p.tx = noteLeft + 0.5f * v - 0.5f * static_cast<float>(extent.cx);
    p.ty = y + 0.5f * u - static_cast<float>(extent.cy / 2);
    const TFont& font = mv->OutCanvas->Font;
    const std::string key = "lyric|" + font.Name + "|" + std::to_string(font.Size) + "|" + std::to_string(font.Style) +
                            "|" + text;
    const int reach = std::max(4 * mv->GetCellHeight(), 2 * extent.cx + 2 * extent.cy + 16);
    p.ink = MeasureInk(key, reach, [&](float px, float py) { CanvasTextOut(px, py, text); });
    return p;
}

// A row that holds a verse: a syllable under a note at least.
bool ScanVerseRow(int row) {
    if (row < 0 || row >= MainView()->Rows)
        return false;
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (cell && LyricNoteAbove(*cell, c, row))
            return true;
    }
    return false;
}

// What a verse's layout comes to, kept while a page is drawn (the staff above
// it is drawn by then, and no cell changes).
struct TVerseLayout {
    float share = 1.0f;
    float inkBottom = 0.0f; // the lowest ink of its syllables, on their line
};
struct TVerseKey {
    int layer, page, row;
    bool operator<(const TVerseKey& o) const {
        return std::tie(layer, page, row) < std::tie(o.layer, o.page, o.row);
    }
};
int VerseCacheDepth = 0;
std::map<TVerseKey, TVerseLayout>& VerseCache() {
    static std::map<TVerseKey, TVerseLayout> cache;
    return cache;
}
TVerseLayout VerseLayout(TDrawEngine* d, int row);

// Answers kept while a page is drawn, by row.
template <class T, class Make>
T CachedByRow(std::map<TVerseKey, T>& cache, int row, Make make) {
    if (VerseCacheDepth == 0)
        return make();
    const TVerseKey key{CurLayer, MainView()->CurPage, row};
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    const T value = make();
    cache[key] = value;
    return value;
}
std::map<TVerseKey, bool>& VerseRowCache() {
    static std::map<TVerseKey, bool> cache;
    return cache;
}
bool IsVerseRow(int row) {
    return CachedByRow(VerseRowCache(), row, [row] { return ScanVerseRow(row); });
}

// The top of a verse's ink where it stands unmoved (its tallest syllable at
// full size) and the height of its ink; the row's bottom and 0 when it has
// none.
struct TVerseInk {
    float top = 0.0f, height = 0.0f;
};
std::map<TVerseKey, TVerseInk>& VerseInkCache() {
    static std::map<TVerseKey, TVerseInk> cache;
    return cache;
}
TVerseInk ScanVerseNaturalInk(TDrawEngine* d, int row) {
    const float rowBottom = static_cast<float>(d->GetTopMarginPx() + (row + 1) * d->GetBaseYUnit());
    float top = rowBottom, bottom = -1.0f;
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (const TCell* note = cell ? LyricNoteAbove(*cell, c, row) : nullptr) {
            const TLyricPlace p = PlaceLyric(d, *cell, *note, c, row, 1.0f);
            if (p.ink.empty)
                continue;
            top = std::min(top, p.ty + p.ink.top);
            bottom = std::max(bottom, p.ty + p.ink.bottom);
        }
    }
    return {top, bottom < 0.0f ? 0.0f : bottom - top};
}

TVerseInk VerseNaturalInk(TDrawEngine* d, int row) {
    return CachedByRow(VerseInkCache(), row, [d, row] { return ScanVerseNaturalInk(d, row); });
}

bool RowIsEmpty(int row) {
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (cell && !IsEmptyCell(*cell))
            return false;
    }
    return true;
}

// A quarter space.
float LyricClear() { return std::max(2.0f, 0.0625f * YUnit()); }

// How low the ink of a verse may reach over x0..x1: clear of the staff below;
// or above the verses under it, which move down as far as they may to make
// room (none of them above its own line); else its row's bottom.
float VerseFloor(TDrawEngine* d, int row, float x0, float x1) {
    const float clear = LyricClear();
    const float rowBottom = static_cast<float>(d->GetTopMarginPx() + (row + 1) * d->GetBaseYUnit());
    if (IsWestRow(row + 1, 0, -1))
        return StaffInkTopOver(d, row, x0, x1) - clear;
    if (row + 1 < MainView()->Rows && IsVerseRow(row + 1)) {
        const TVerseInk next = VerseNaturalInk(d, row + 1);
        return std::max(next.top, VerseFloor(d, row + 1, x0, x1) - next.height) - clear;
    }
    // An empty row under the last verse gives it room down to that row's
    // bottom, or to the staff under it.
    if (row + 1 < MainView()->Rows && RowIsEmpty(row + 1)) {
        if (row + 2 < MainView()->Rows && IsWestRow(row + 2, 0, -1))
            return StaffInkTopOver(d, row + 1, x0, x1) - clear;
        return rowBottom + static_cast<float>(d->GetBaseYUnit()) - clear;
    }
    return rowBottom - clear;
}

// How far a syllable moves down (up when negative) to keep clear of what
// stands over and under it: at least need (the staff above: bottom line,
// heads, stems and beams; or the verse above, where that one came down into
// this row), at most room (the staff below, the verse below where it stands,
// or the row's bottom). Both 0 away from staves.
struct TLyricBand {
    float need = 0.0f, room = 0.0f;
};

TLyricBand LyricBand(TDrawEngine* d, const TCell& cell, const TCell& note, int col, int row, float share) {
    const bool staffAbove = row > 0 && IsWestRow(row - 1, 0, -1);
    const bool staffBelow = IsWestRow(row + 1, 0, -1);
    const bool verseAbove = !staffAbove && row > 1 && IsVerseRow(row - 1);
    if (!staffAbove && !staffBelow && !verseAbove)
        return {};
    const TLyricPlace p = PlaceLyric(d, cell, note, col, row, share);
    if (p.ink.empty)
        return {};
    const float clear = LyricClear();
    const float x0 = p.tx + p.ink.left, x1 = p.tx + p.ink.right;
    TLyricBand band;
    band.room = VerseFloor(d, row, x0, x1) - (p.ty + p.ink.bottom);
    if (staffAbove) {
        band.need = StaffInkBottomOver(d, row, x0, x1) + clear - (p.ty + p.ink.top);
    } else {
        band.need = std::min(0.0f, band.room);
        if (verseAbove) {
            const float top = p.ty + p.ink.top;
            const TVerseLayout upper = VerseLayout(d, row - 1);
            band.need = std::max(band.need, upper.inkBottom + clear - top);
            // Two verses read as lines of their own: one follows the verse
            // above down as far as that came down from its own line, where
            // its room allows.
            const TVerseInk natural = VerseNaturalInk(d, row - 1);
            const float followed = upper.inkBottom - (natural.top + natural.height);
            if (followed > 0.0f)
                band.need = std::max(band.need, std::min(followed, band.room));
        }
    }
    return band;
}

// The share of its size at which the syllable of the cell at col fits
// between what stands over and under it.
float LyricFit(TDrawEngine* d, const TCell& cell, const TCell& note, int col, int row) {
    float share = 1.0f;
    for (int i = 0; i < 8 && share > kLeastLyricShare; ++i) {
        const TLyricBand band = LyricBand(d, cell, note, col, row, share);
        if (band.need <= band.room)
            break;
        share = std::max(kLeastLyricShare, 0.9f * share);
    }
    return share;
}

// The share of its size at which the syllable of the cell at col keeps within
// its reach (half way to the syllables beside it, or further where they are
// short) where the notes stay where they stand.
float LyricReachFit(const TCell& cell, int col, int row) {
    const float v = XUnit();
    // A word in letters keeps a space from the next.
    const bool latin = IsLatinText(Decoded(cell.Text(), cell.FontCharset));
    const float gap = latin ? SyllableRoom(cell, 1.0f).space : std::max(2.0f, 0.12f * v);
    bool edge = false;
    const float left = LyricReach(col, row, -1, v, gap, &edge), right = LyricReach(col, row, 1, v, gap);
    // At the page's left edge a syllable stands off its note to the right
    // as far as it has to.
    const float room = edge ? std::min(left + right, 2.0f * right) : 2.0f * std::min(left, right);
    const std::string text = SyllableOf(cell);
    float share = 1.0f;
    SelectTextFont(cell, share);
    // Sizes are whole points: step down until it fits.
    for (int i = 0; i < 8 && static_cast<float>(CanvasTextExtent(text).cx) > room && share > kLeastLyricShare; ++i) {
        const float w = static_cast<float>(CanvasTextExtent(text).cx);
        share = std::max(kLeastLyricShare, std::min(0.95f * share, share * room / w));
        SelectTextFont(cell, share);
    }
    return share;
}

// The syllables of a verse stand on one line, as low as the lowest of them
// needs to clear what stands above.
float LyricRowDrop(TDrawEngine* d, int row, float share) {
    float drop = 0.0f;
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (const TCell* note = cell ? LyricNoteAbove(*cell, c, row) : nullptr)
            drop = std::max(drop, LyricBand(d, *cell, *note, c, row, share).need);
    }
    return drop;
}

// How far a syllable of a verse at a share of its size moves down.
float LyricDrop(TDrawEngine* d, const TCell& cell, const TCell& note, int col, int row, float share, float rowDrop) {
    const TLyricBand band = LyricBand(d, cell, note, col, row, share);
    // Where even the least size leaves no room, half way between the two.
    return band.need > band.room ? 0.5f * (band.need + band.room) : std::clamp(rowDrop, band.need, band.room);
}

// Where the syllables of a verse stand along its row: each centred under its
// note where it can be; syllables that would still meet at the verse's size
// (a hyphen's room between the parts of a word, a space between words) move
// apart as a run, centred on their notes as a whole.
struct TSyllableSpot {
    int col = 0;
    float left = 0.0f, right = 0.0f; // ink, page pixels, as placed
    float shift = 0.0f;              // from its centred place
    bool hyphen = false;             // a hyphen follows it
    bool latin = false;              // a syllable of a word written in letters
};

std::vector<TSyllableSpot> LyricRowLayout(TDrawEngine* d, int row, float share) {
    std::vector<TSyllableSpot> spots;
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        const TCell* note = cell ? LyricNoteAbove(*cell, c, row) : nullptr;
        if (!note)
            continue;
        const TLyricPlace p = PlaceLyric(d, *cell, *note, c, row, share);
        if (p.ink.empty)
            continue;
        const std::string text = Decoded(cell->Text(), cell->FontCharset);
        spots.push_back({c, p.tx + p.ink.left, p.tx + p.ink.right, 0.0f, EndsWithHyphen(text), IsLatinText(text)});
    }
    TSyllableRoom room;
    if (!spots.empty())
        room = SyllableRoom(*CellAtAddress(spots.front().col, row), share);
    // After spot i: a hyphen's room, a space between two words in letters
    // (unless even the least size leaves the notes no room for it: then, as
    // characters' measured ink, its faint edge included, they may meet, never
    // overlap).
    const float space = share > kLeastLyricShare ? room.space : 0.0f;
    auto between = [&](size_t i) {
        if (spots[i].hyphen)
            return room.hyphen;
        return i + 1 < spots.size() && spots[i].latin && spots[i + 1].latin ? space : 0.0f;
    };
    // Runs of syllables that stand side by side: first and last spot, width,
    // and the mean of their centred places.
    struct TRun {
        size_t first, last;
        float width, centre;
    };
    // A run starts no further left than the page's left margin.
    const float margin = static_cast<float>(d->GetLeftMarginPx());
    auto leftOf = [&](const TRun& run) { return std::max(margin, run.centre - 0.5f * run.width); };
    std::vector<TRun> runs;
    for (size_t i = 0; i < spots.size(); ++i) {
        TRun run{i, i, spots[i].right - spots[i].left, 0.5f * (spots[i].left + spots[i].right)};
        while (!runs.empty()) {
            const TRun& before = runs.back();
            if (leftOf(before) + before.width + between(before.last) <= leftOf(run))
                break;
            const float n1 = static_cast<float>(before.last - before.first + 1);
            const float n2 = static_cast<float>(run.last - run.first + 1);
            run = {before.first, run.last, before.width + between(before.last) + run.width,
                   (before.centre * n1 + run.centre * n2) / (n1 + n2)};
            runs.pop_back();
        }
        runs.push_back(run);
    }
    for (const TRun& run : runs) {
        float x = leftOf(run);
        for (size_t i = run.first; i <= run.last; ++i) {
            const float width = spots[i].right - spots[i].left;
            spots[i].shift = x - spots[i].left;
            spots[i].left = x;
            spots[i].right = x + width;
            x += width + between(i);
        }
    }
    return spots;
}

// The syllables of a verse are set at one size: the share that fits each of
// them between what stands over and under it and within its reach beside its
// neighbours (where the notes have room, the verse keeps its full size).
TVerseLayout ComputeVerseLayout(TDrawEngine* d, int row) {
    TVerseLayout out;
    float share = 1.0f;
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (const TCell* note = cell ? LyricNoteAbove(*cell, c, row) : nullptr)
            share = std::min({share, LyricFit(d, *cell, *note, c, row), LyricReachFit(*cell, c, row)});
    }
    out.share = share;
    const float rowDrop = LyricRowDrop(d, row, share);
    out.inkBottom = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit());
    for (int c = 0; c < MainView()->Cols; ++c) {
        const TCell* cell = CellAtAddress(c, row);
        if (const TCell* note = cell ? LyricNoteAbove(*cell, c, row) : nullptr) {
            const TLyricPlace p = PlaceLyric(d, *cell, *note, c, row, share);
            if (!p.ink.empty)
                out.inkBottom = std::max(out.inkBottom, p.ty + p.ink.bottom +
                                                            LyricDrop(d, *cell, *note, c, row, share, rowDrop));
        }
    }
    return out;
}

TVerseLayout VerseLayout(TDrawEngine* d, int row) {
    return CachedByRow(VerseCache(), row, [d, row] { return ComputeVerseLayout(d, row); });
}

// A syllable under its note, at the size of its verse, apart from the
// syllables beside it, on the line of its verse where the staff below leaves
// room for it, and clear of the staff above; a hyphen after it stands in the
// middle of the room to the next syllable.
void DrawLyric(TDrawEngine* d, const TCell& cell, const TCell& note, int col, int row, const std::string& text) {
    const float share = VerseLayout(d, row).share;
    const float drop = LyricDrop(d, cell, note, col, row, share, LyricRowDrop(d, row, share));
    const std::vector<TSyllableSpot> spots = LyricRowLayout(d, row, share);
    const auto at = std::find_if(spots.begin(), spots.end(), [col](const TSyllableSpot& s) { return s.col == col; });
    const TLyricPlace p = PlaceLyric(d, cell, note, col, row, share);
    GetCellColor(d, cell);
    SetBrushStyle(bsClear);
    if (at == spots.end()) {
        CanvasTextOut(p.tx, p.ty + drop, text);
        return;
    }
    CanvasTextOut(p.tx + at->shift, p.ty + drop, SyllableOf(cell));
    if (!at->hyphen)
        return;
    // The hyphen's ink centred between this syllable and the next (or a gap
    // after this one at the end of the verse).
    const TCanvas* c = MainView()->OutCanvas;
    const std::string key = "lyric|" + c->Font.Name + "|" + std::to_string(c->Font.Size) + "|" +
                            std::to_string(c->Font.Style) + "|-";
    const TInkBox dash = MeasureInk(key, std::max(4 * MainView()->GetCellHeight(), 32),
                                    [&](float px, float py) { CanvasTextOut(px, py, "-"); });
    if (dash.empty)
        return;
    const auto next = at + 1;
    const float gap = std::max(2.0f, 0.12f * XUnit());
    const float middle = next != spots.end() ? 0.5f * (at->right + next->left)
                                             : at->right + gap + 0.5f * (dash.right - dash.left);
    CanvasTextOut(middle - 0.5f * (dash.left + dash.right), p.ty + drop, "-");
}

// A measure number: digits in a frame, in the score's note font.
bool IsNumberMark(const TCell& cell) {
    return AttrHasNibble(cell.Attr, kStyleBoxedText) && cell.FontName() == "NT" && !cell.Text().empty() &&
           std::all_of(cell.Text().begin(), cell.Text().end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// How far a measure number or a free text in row whose frame or ink spans
// x0..x1 and ends at bottom rises so that the staff under it (the next row,
// or the one after when it stands a row higher) keeps a quarter space clear
// of it: its heads, ledger lines, the stems going up and their beams; 0 when
// it is clear already.
float LiftOverStaffBelow(TDrawEngine* d, int row, float x0, float x1, float bottom) {
    for (int k = 1; k <= 2; ++k) {
        if (row + k >= MainView()->Rows || !IsWestRow(row + k, 0, -1))
            continue;
        const float top = StaffInkTopOver(d, row + k - 1, x0, x1) - LyricClear() - 1.0f;
        return std::max(0.0f, bottom - top);
    }
    return 0.0f;
}

} // namespace

float LyricPairSpan(const TCell& left, const TCell& right) {
    if (!MainView() || !MainView()->OutCanvas || !IsPlainText(left) || !IsPlainText(right))
        return 0.0f;
    auto inkWidth = [](const TCell& cell) {
        const std::string text = SyllableOf(cell);
        SelectTextFont(cell, 1.0f);
        const TFont& font = MainView()->OutCanvas->Font;
        const TSize extent = CanvasTextExtent(text);
        const std::string key = "lyric|" + font.Name + "|" + std::to_string(font.Size) + "|" +
                                std::to_string(font.Style) + "|" + text;
        const int reach = std::max(4 * MainView()->GetCellHeight(), 2 * extent.cx + 2 * extent.cy + 16);
        return MeasureInk(key, reach, [&](float px, float py) { CanvasTextOut(px, py, text); }).Width();
    };
    const std::string a = Decoded(left.Text(), left.FontCharset), b = Decoded(right.Text(), right.FontCharset);
    const TSyllableRoom room = SyllableRoom(left, 1.0f);
    const float between = EndsWithHyphen(a) ? room.hyphen : IsLatinText(a) && IsLatinText(b) ? room.space : room.gap;
    const float span = 0.5f * inkWidth(left) + between + 0.5f * inkWidth(right);
    SetCanvasFont(DecodeForDisplay(MainView()->NoteFontName, MainView()->NoteFontCharset).value_or(MainView()->NoteFontName),
                  0, MainView()->NoteFontStyle);
    return span;
}

TLyricLayoutScope::TLyricLayoutScope() { ++VerseCacheDepth; }
TLyricLayoutScope::~TLyricLayoutScope() {
    if (--VerseCacheDepth == 0) {
        VerseCache().clear();
        VerseRowCache().clear();
        VerseInkCache().clear();
    }
}

void DrawTextCell(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row) {
    if (cell.Text().empty())
        return;
    const TMainView* mv = MainView();
    const float v = XUnit(), u = YUnit();
    const float s = cell.fontSizeR;

    const TTextFont font = CellTextFont(cell);
    const bool keyHeader = AttrHasNibble(cell.Attr, kStyleKeyText) && cell.Text().size() < 15;
    // The bytes are in the code page of the cell's charset; bytes that mean
    // nothing there are not drawn as something else.
    const std::string text = Decoded(cell.Text(), cell.FontCharset);
    if (text.empty() && !keyHeader)
        return;
    SetFontSize(mv->GetDrawScale() * s * ScreenTextScale);
    GetCellColor(d, cell);
    SetCanvasFont(font.face, font.charset, cell.FontStyle);
    const TSize extent = CanvasTextExtent(text);

    if (keyHeader) {
        DrawKeyHeader(d, x, y, cell);
        return;
    }
    if (const TCell* note = LyricNoteAbove(cell, col, row)) {
        DrawLyric(d, cell, *note, col, row, text);
        SetCanvasFont(DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName), 0,
                      mv->NoteFontStyle);
        return;
    }

    float bx = TextStartX(x);
    float by = y + 0.5f * u - static_cast<float>(extent.cy / 2);
    char letter = 0;
    int sign = 0;
    const bool keyText = ShortKeyText(cell.Text(), letter, sign);
    if (IsNumberMark(cell)) {
        const TTextFrame frame = TextFrameAround(bx, by, extent);
        by -= LiftOverStaffBelow(d, row, frame.left, frame.right, frame.bottom);
    } else if (!keyText && cell.dot == 0) {
        // A free text over a staff ("Fine", words of expression) stands
        // clear of the stems and beams that rise towards it.
        const TCanvas* c = mv->OutCanvas;
        const std::string key = "freetext|" + c->Font.Name + "|" + std::to_string(c->Font.Size) + "|" +
                                std::to_string(cell.FontStyle) + "|" + text;
        const int reach = std::max(4 * mv->GetCellHeight(), 2 * extent.cx + 2 * extent.cy + 16);
        const TInkBox ink = MeasureInk(key, reach, [&](float px, float py) { CanvasTextOut(px, py, text); });
        if (!ink.empty)
            by -= LiftOverStaffBelow(d, row, bx + ink.left, bx + ink.right, by + ink.bottom);
    }
    SetBrushStyle(bsClear);

    bool drawn = false;
    if (keyText) {
        drawn = true;
        const float ky = KeyTextTop(y, by, cell);
        if (sign == 0)
            KeyFaceText(bx, ky, std::string("1=") + letter, cell);
        else
            TypesetKeyText(d, bx, ky, y, letter, sign, cell);
    }

    if (!drawn) {
        if (cell.dot != 0) {
            // A turned text keeps to its row as well as it can: its ink
            // centred on the row's middle, starting where the text would.
            const TCanvas* c = mv->OutCanvas;
            const std::string key = "turned|" + c->Font.Name + "|" + std::to_string(c->Font.Size) + "|" +
                                    std::to_string(cell.FontStyle) + "|" + std::to_string(cell.dot) + "|" +
                                    std::to_string(v) + "|" + text;
            const int reach = std::max(4 * mv->GetCellHeight(), 2 * extent.cx + 2 * extent.cy + 16);
            const TInkBox ink = MeasureInk(key, reach, [&](float px, float py) {
                DrawRotatedText(px, py, text, cell, cell.dot);
            });
            float tx = bx, ty = by;
            if (!ink.empty) {
                tx = bx - ink.left;
                ty = y + 0.5f * u - 0.5f * (ink.top + ink.bottom);
            }
            DrawRotatedText(tx, ty, text, cell, cell.dot);
        }
        else
            CanvasTextOut(bx, by, text);
    }

    if (AttrHasNibble(cell.Attr, kStyleBoxedText) || (cell.option & kOptFramedText)) {
        SetBrushStyle(bsClear);
        const TTextFrame frame = TextFrameAround(bx, by, extent);
        DrawRectFrame(frame.left, frame.top, frame.right, frame.bottom);
    }

    SetCanvasFont(DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName), 0,
                  mv->NoteFontStyle);
}

void SelectKeyTextFont(const TCell& cell) {
    SetCanvasFont(NoteFace(), 0, fsBold);
    SetFontSize(KeyFaceShare(cell) * MainView()->GetDrawScale());
}

float TextStartX(float x) {
    return x + kTextInset * XUnit();
}

float& KeyTextSizeScaleForTest() {
    return keyTextSizeScale;
}

namespace {

// Where the ink of a key text that ShortKeyText reads (its letter and sign)
// ends as DrawTextCell sets it, in pixels right of where its text starts
// (TextStartX) at the present zoom: its parts as measured and kept; nothing
// where they could not be measured (no output canvas).
std::optional<float> ShortKeyTextInkRight(const TCell& cell, char letter, int sign) {
    if (sign != 0) {
        const TKeyTextParts parts = KeyTextParts(&MainView()->DrawEngine, letter, sign, cell);
        if (parts.Measured())
            return parts.LetterRight();
        return std::nullopt;
    }
    const std::string text = std::string("1=") + letter;
    const TInkBox ink = MeasureInk("keytext|" + text + "|" + KeyTextInkKey(cell),
                                  4 * std::max(MainView()->GetCellHeight(), 8),
                                  [&](float x, float y) { KeyFaceText(x, y, text, cell); });
    if (ink.empty)
        return std::nullopt;
    return ink.right;
}

} // namespace

float KeyTextInkRight(const TCell& cell) {
    const TReferenceZoomScope reference;
    char letter = 0;
    int sign = 0;
    const float v = XUnit();
    if (!ShortKeyText(cell.Text(), letter, sign)) {
        const TTextFont font = CellTextFont(cell);
        const TTextInkEm ink = TextInkEm(font.face, Decoded(cell.Text(), cell.FontCharset));
        return kTextInset + ink.right * cell.fontSizeR * ScreenTextScale * FontEmRows() * ColumnsPerRow();
    }
    if (const std::optional<float> right = ShortKeyTextInkRight(cell, letter, sign))
        return kTextInset + *right / v;
    // Nothing measured (no output canvas): the text's own box at the size
    // the key text is set, the letter where the drawing then puts it.
    const float em = KeyFaceShare(cell) * FontEmRows() * ColumnsPerRow();
    const std::string tail(1, letter);
    return kTextInset + (sign != 0 ? 2.5f + TextInkEm(NoteFace(), tail).right * em
                                   : TextInkEm(NoteFace(), "1=" + tail).right * em);
}

std::optional<float> KeyTextInkRightPx(const TCell& cell) {
    char letter = 0;
    int sign = 0;
    if (!ShortKeyText(cell.Text(), letter, sign))
        return std::nullopt;
    return ShortKeyTextInkRight(cell, letter, sign);
}

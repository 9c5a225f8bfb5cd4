/*
 * Builds and draws the note-name hints of Western notes. CellNames turns one cell into hint text
 * through NameAt and GetNoteLetter. GetWestNoteNames adds the names of the twin cell in the other
 * layer. DrawNoteNameHint first has ReadClefKeyBefore set the main view's CurClef and CurKey from
 * the cell to the left, then places the text above the note. DrawTextWithAccidentals reads the
 * text one character at a time and writes a column downward, drawing a glyph from kAccids in place
 * of each accidental code letter.
 */
#include "render/modTQNoteHint.h"

#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQNoteLetter.h"
#include "model/modTQPredicates.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

// An accidental glyph before a letter: its drawer, its ink width and the depth
// of its middle (its bowl's, for the flats) below the point it is drawn at, in
// x and y units per unit of size factor (as the signs of Western heads are
// drawn), and its size against a sharp's.
struct THintAccid {
    // FindAccid matches this against each character of the hint text.
    char letter;
    // Called with the glyph's origin, the size factor and the canvas the hint is drawn on.
    void (*draw)(TDrawEngine*, float, float, const TCell&, float, TCanvas*);
    float width; // in x units
    float depth; // in y units
    // Multiplies the size factor for this glyph alone. Only the flat uses more than 1, so it draws
    // 10% larger.
    float size;
};

// The nine wrappers give each glyph drawer the single signature that THintAccid::draw holds, so
// every table entry has the same pointer type.
void Sharp(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawSharpGlyph(d, x, y, c, f, cv);
}
void Flat(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawFlatGlyph(d, x, y, c, f, cv);
}
void Natural(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawNaturalGlyph(d, x, y, c, f, cv);
}
void HalfSharp(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawHalfSharp(d, x, y, c, f, cv);
}
void DoubleFlat(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawDoubleFlatGlyph(d, x, y, c, f, cv);
}
void DoubleSharp(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawDoubleSharpGlyph(d, x, y, c, f, cv);
}
void ReversedFlat(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawReversedFlat(d, x, y, c, f, cv);
}
void ThreeQuarterSharp(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawThreeQuarterSharp(d, x, y, c, f, cv);
}
void ThreeQuarterFlat(TDrawEngine* d, float x, float y, const TCell& c, float f, TCanvas* cv) {
    DrawThreeQuarterFlat(d, x, y, c, f, cv);
}

// FindAccid searches this table from the start. A character not listed here is printed as a plain
// letter.
const THintAccid kAccids[] = {
    {'k', Sharp, 0.34f, 1.09f, 1.0f},
    {'l', Flat, 0.28f, 1.07f, 1.1f},
    {'n', Natural, 0.24f, 1.1f, 1.0f},
    {'p', HalfSharp, 0.3f, 0.86f, 1.0f},
    {'o', DoubleFlat, 0.5f, 1.1f, 1.0f},
    {'m', DoubleSharp, 0.32f, 1.08f, 1.0f},
    {'q', ReversedFlat, 0.28f, 0.875f, 1.0f},
    {'r', ThreeQuarterSharp, 0.4f, 0.87f, 1.0f},
    // The three-quarter flat has a form of its own (not the reversed flat).
    {'s', ThreeQuarterFlat, 0.45f, 0.5f, 1.0f},
};

// Returns the entry for an accidental code letter, or nullptr so the caller prints c as text.
const THintAccid* FindAccid(char c) {
    for (const THintAccid& a : kAccids)
        if (a.letter == c)
            return &a;
    return nullptr;
}

// Name of one staff position: the accidental glyph, then the letter.
std::string NameAt(int position, int col, int row) {
    std::string glyph;
    // GetNoteLetter returns the letter and fills glyph with the accidental's code letter, if there
    // is one. Without a letter the glyph is dropped as well.
    const std::string letter = GetNoteLetter(position, col, row, glyph);
    return letter.empty() ? std::string() : glyph + letter;
}

// A cell that is not a Western note gives empty text. When the cell has a CompressNotes list, that
// list alone makes the text: its notes are joined by blanks and rests and blank codes are skipped,
// and the chord and main note are not read.
std::string CellNames(const TCell& cell, int col, int row) {
    if (!IsWestNoteCell(cell, 1))
        return {};
    std::string out;
    if (!cell.CompressNotes().empty()) {
        for (size_t k = 0; k < cell.CompressNotes().size(); ++k) {
            const TCompressNote& n = cell.CompressNotes()[k];
            if (IsWestRestCode(n.code) || n.code == kBlankCode)
                continue;
            if (!out.empty())
                out += " ";
            out += NameAt(n.value, col, row);
        }
        return out;
    }
    // Chord notes run from the last index down to 0, each closed by 't', so the drawer lifts its
    // start one line per chord note. For example, names X at index 1 and Y at index 0 over main Z
    // give "XtYtZ".
    for (int k = GetChordNoteCount(cell) - 1; k >= 0; --k)
        out += NameAt(GetChordNotePos(cell, k), col, row) + "t";
    const std::string main = NameAt(static_cast<int>(cell.yAdj), col, row);
    // A main note without a name empties the whole text, chord names included.
    if (main.empty())
        return {};
    return out + main;
}

} // namespace

// CurClef and CurKey stay as they were when col is 0 or the layer-0 cell at column c cannot be
// read. Otherwise the clef comes from FindClefLeft and the key from that cell's Attr.
void ReadClefKeyBefore(int col, int row) {
    TMainView* mv = MainView();
    int c = col - 1;
    if (c < 0)
        return;
    const int clef = FindClefLeft(c, row);
    if (c < 0)
        return;
    TCell header;
    if (!GetCell(header, c, row, 0, -1))
        return;
    mv->CurClef = clef;
    mv->CurKey = static_cast<int>(header.Attr);
}

std::string GetWestNoteNames(int col, int row, bool accidentalsOnly) {
    (void)accidentalsOnly;
    TCell cell;
    if (!GetCell(cell, col, row, -1, -1))
        return {};
    std::string out = CellNames(cell, col, row);
    const TMainView* mv = MainView();
    // The twin layer is 1 when the current layer is 0, and 0 otherwise. Its names are appended
    // after 'u' only when the twin cell yields text.
    const int other = CurLayer == 0 ? 1 : 0;
    if (mv->HasJianpuPage()) {
        TCell twin;
        if (GetCell(twin, col, row, other, -1)) {
            const std::string names = CellNames(twin, col, row);
            if (!names.empty())
                out += "u" + names;
        }
    }
    return out;
}

std::string GetNoteHintText(int col, int row) {
    return GetWestNoteNames(col, row, true);
}

// ReadClefKeyBefore runs first, so the percussion test sees the clef of this row.
void DrawNoteNameHint(TDrawEngine* d, int col, int row) {
    TMainView* mv = MainView();
    ReadClefKeyBefore(col, row);
    if (mv->CurClef == kClefPercussion || !IsWestNoteAt(col, row, 1))
        return;
    const std::string text = GetNoteHintText(col, row);
    if (text.empty())
        return;
    TCell cell;
    GetCell(cell, col, row, -1, -1);
    const float X = static_cast<float>(mv->GetCellWidth());
    const float Y = static_cast<float>(mv->GetCellHeight());
    const float z = mv->HintSize;
    const TWestPlace drawn = d->WestPlaceOf(col, row);
    // The text starts 0.35 hint-sized cell widths to the left of the note's drawn x.
    const float x = static_cast<float>(drawn.x) - X * z * 0.35f;
    SetFontSize(mv->GetDrawScale() * z);
    // For a flipped stem the reference point is the stem end; otherwise it is the note head.
    const float e = static_cast<float>(IsStemFlipped(cell) ? drawn.stemEndY : drawn.headY);
    const float rowTop = static_cast<float>(d->GetTopMarginPx()) + static_cast<float>(row) * Y;
    // The text goes a hint's height above both the row top and the reference point. For example,
    // with Y 30, z 1, row top 300 and head 320, y = min(270, 290) = 270.
    float y = std::min(rowTop - z * Y, e - z * Y);
    // Above a stem that rises high the text still keeps to the row above this
    // staff, clear of the staff or notes over it.
    TCanvas* cv = TargetCanvas(mv->OutCanvas);
    SetFontSize(PagePixelPoints(std::trunc(X * z)), cv);
    // The lowest y allowed is row top - Y + 0.3 of the height of "C" in the hint font, so the font
    // is set on cv first. Continuing the example with a "C" height of 20, the limit is 300 - 30 +
    // 6 = 276, so y becomes 276.
    y = std::max(y, rowTop - Y + 0.3f * static_cast<float>(CanvasTextExtent("C", cv).cy));
    DrawTextWithAccidentals(d, x, y, text, mv->OutCanvas);
}

// h is the height of the first character. Each 't' or 'u' lifts the start y - 0.3 h by one line
// before anything is drawn, so the bottom line stays near y. The start never goes above 2 px.
void DrawTextWithAccidentals(TDrawEngine* d, float x, float y, const std::string& text, TCanvas* canvas) {
    TMainView* mv = MainView();
    TCanvas* cv = TargetCanvas(canvas);
    std::string s = text;
    // A trailing newline is dropped before the text is measured and drawn.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    if (s.empty())
        return;
    const float X = static_cast<float>(mv->GetCellWidth());
    SetFontSize(PagePixelPoints(std::trunc(X * mv->HintSize)), cv);
    const TSize first = CanvasTextExtent(s.substr(0, 1), cv);
    const float w = static_cast<float>(first.cx);
    const float h = static_cast<float>(first.cy);
    float y0 = y - 0.3f * h;
    for (char c : s)
        if (c == 't' || c == 'u')
            y0 -= h;
    if (y0 < 2.0f)
        y0 = 2.0f;

    // Letters draw in black with pen width 2. The saved pen width is put back at the end.
    const int savedPen = GetPenWidth(cv);
    SetFontColor(0x000000, cv);
    SetPenWidth(2, cv);
    // A default cell, handed to every glyph drawer in place of the note's own cell.
    const TCell plain;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == 't')
            continue;
        // A 'u' draws a separator line across the hint panel's width when the panel is visible.
        // The twin's names that follow are grey, and the 'u' moves down only 0.3 h.
        if (c == 'u') {
            if (mv->pnlHintVisible)
                DrawLine(0.0f, y0 + 0.15f * h, static_cast<float>(mv->pnlHintWidth), y0 + 0.15f * h, cv);
            SetFontColor(0x808080, cv);
            y0 += 0.3f * h;
            continue;
        }
        if (const THintAccid* a = FindAccid(c)) {
            // The letter after the code is printed here and consumed. A code letter at the very
            // end of the text draws its glyph only.
            if (i + 1 < s.size()) {
                ++i;
                CanvasTextOut(x, y0, std::string(1, s[i]), cv);
            }
            // The sign is as tall as the letter is, its middle on the letter's
            // middle, just left of it: the hint's own size, clear of the notes
            // and staff it stands over.
            const int size = GetFontSize(cv);
            const TBrushStyle brush = GetBrushStyle(cv);
            SetBrushStyle(bsClear, cv);
            const float Y = static_cast<float>(mv->GetCellHeight());
            // For example, HintSize 1 and a flat (size 1.1) give f = 1.54. The glyph sits 0.1 w
            // plus 0.28 × 1.54 cell widths left of the letter, centred on y0 + 0.55 h.
            const float f = 1.4f * mv->HintSize * a->size;
            const float middle = y0 + 0.55f * h;
            a->draw(d, x - 0.1f * w - a->width * f * X, middle - 0.87f * a->depth * f * Y, plain, f, cv);
            // Brush style and font size go back to what they were, so the following letters print
            // like the earlier ones.
            SetBrushStyle(brush, cv);
            SetFontSize(static_cast<float>(size), cv);
            y0 += h;
            continue;
        }
        CanvasTextOut(x, y0, std::string(1, c), cv);
        y0 += h;
    }
    SetPenWidth(savedPen, cv);
}

#include "render/modTQDrawTextSym.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUtil.h"
#include "render/modTQUnits.h"
#include "render/modTQWestStaff.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"

namespace {

const char* const kMusical = "MusicalSymbols";

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// The canvas font back to the score's note font.
void RestoreNoteFont() {
    const TMainView* mv = MainView();
    std::string face = DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName);
    SetCanvasFont(face, -1, mv->NoteFontStyle);
}

// Font and placement of a word.
enum TWordFont { wfTimes, wfArial, wfChinese, wfArialPlain };
enum TAnchor { anWord, anWordRaised };
enum TSlot { slPlain = 0, slBold = 1, slItalic = 2, slBoldItalic = 3 };
// Words whose colour shows a changed play setting: crescendo rate, rit/arpeggio rate.
enum TRateMark { rmNone, rmCresc, rmRitArp };

struct TWord {
    int id;
    const char* text;
    TWordFont font;
    float size;
    TSlot slot;
    TRateMark rate;
    TAnchor anchor;
};

const TWord kWords[] = {
    {13, "D.S.", wfTimes, 0.9f, slBoldItalic, rmNone, anWord},
    {14, "D.C.", wfTimes, 0.9f, slBoldItalic, rmNone, anWord},
    {26, "Fine", wfTimes, 0.9f, slItalic, rmNone, anWord},
    {18, "sempre", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {19, "poco", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {20, "sub.", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {21, "dim.", wfTimes, 0.8f, slItalic, rmCresc, anWord},
    {22, "cresc.", wfTimes, 0.8f, slItalic, rmCresc, anWord},
    {23, "gliss.", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {25, "decresc.", wfTimes, 0.8f, slItalic, rmCresc, anWord},
    {38, "rit.", wfTimes, 0.8f, slItalic, rmRitArp, anWord},
    {39, "tempo", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {41, "poco", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {42, "rallent", wfTimes, 0.8f, slItalic, rmRitArp, anWord},
    {43, "similar", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {48, "accel.", wfTimes, 0.8f, slItalic, rmRitArp, anWord},
    {103, "messo", wfTimes, 0.8f, slItalic, rmNone, anWord},
    {40, "Allegretto", wfTimes, 0.8f, slBold, rmNone, anWord},
    {84, "Vivo", wfTimes, 0.8f, slBold, rmNone, anWord},
    {85, "Vivace", wfTimes, 0.8f, slBold, rmNone, anWord},
    {101, "Tempo I", wfTimes, 0.8f, slBold, rmNone, anWord},
    {102, "Tempo II", wfTimes, 0.8f, slBold, rmNone, anWord},
    {79, "Coda", wfTimes, 0.9f, slBold, rmNone, anWord},
    {80, "Grave", wfTimes, 0.9f, slBold, rmNone, anWord},
    {81, "allargando", wfTimes, 0.9f, slBold, rmNone, anWord},
    {86, "Ad Libitum", wfTimes, 0.9f, slBold, rmNone, anWord},
    {87, "Agiato", wfTimes, 0.9f, slBold, rmNone, anWord},
    {88, "piu mosso", wfTimes, 0.9f, slBold, rmNone, anWord},
    {78, "sff", wfTimes, 0.9f * 1.13f, slBoldItalic, rmNone, anWordRaised},
    {30, "Largo", wfArial, 0.8f, slBold, rmNone, anWord},
    {31, "Larghetto", wfArial, 0.8f, slBold, rmNone, anWord},
    {32, "Adagio", wfArial, 0.8f, slBold, rmNone, anWord},
    {33, "Andante", wfArial, 0.8f, slBold, rmNone, anWord},
    {34, "Moderato", wfArial, 0.8f, slBold, rmNone, anWord},
    {35, "Allegro", wfArial, 0.8f, slBold, rmNone, anWord},
    {36, "Presto", wfArial, 0.8f, slBold, rmNone, anWord},
    {37, "Prestissimo", wfArial, 0.8f, slBold, rmNone, anWord},
    {44, "Lento", wfArial, 0.8f, slBold, rmNone, anWord},
    {45, "Andantino", wfArial, 0.8f, slBold, rmNone, anWord},
    {46, "vivace", wfArial, 0.8f, slBold, rmNone, anWord},
    {47, "prestissimo", wfArial, 0.8f, slBold, rmNone, anWord},
    {82, "Sostenuto", wfArial, 0.8f, slBold, rmNone, anWord},
    {83, "Comodo", wfArial, 0.8f, slBold, rmNone, anWord},
    {49, "messo", wfArial, 0.8f, slItalic, rmNone, anWord},
    {50, "庄板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {51, "慢板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {52, "中板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {53, "小快板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {54, "快板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {55, "渐快", wfChinese, 0.7f, slPlain, rmRitArp, anWord},
    {56, "加快", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {57, "渐慢", wfChinese, 0.7f, slPlain, rmRitArp, anWord},
    {58, "原速", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {59, "稍慢", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {60, "最弱", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {62, "中弱", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {64, "中强", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {65, "强", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {66, "很强", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {67, "最强", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {68, "渐弱", wfChinese, 0.7f, slPlain, rmCresc, anWord},
    {69, "渐强", wfChinese, 0.7f, slPlain, rmCresc, anWord},
    {70, "突强", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {71, "强弱", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {74, "稍快", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {76, "原速 I", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {77, "原速 II", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {90, "广板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {91, "柔板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {92, "小广板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {93, "行板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {94, "如歌的行板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {95, "慢中板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {96, "速板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {97, "快速板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {98, "急板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {99, "小行板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {100, "最急板", wfChinese, 0.7f, slPlain, rmNone, anWord},
    {61, "弱", wfArialPlain, 0.7f, slPlain, rmNone, anWord},
    {63, "稍弱", wfArialPlain, 0.7f, slPlain, rmNone, anWord},
};

const TWord* FindWord(int id) {
    for (const TWord& w : kWords)
        if (w.id == id)
            return &w;
    return nullptr;
}

// Dynamics 1..11: the glyph of the music font and the text without it.
struct TDynamic {
    int code;          // character of "MusicalSymbols"
    const char* text;  // text form
};
const TDynamic kDynamics[11] = {{184, "ppp"}, {185, "pp"}, {'p', "p"}, {'P', "mp"}, {236, "fff"}, {196, "ff"},
                                {'f', "f"},   {'F', "mf"}, {'S', "sf"}, {'Z', "fz"}, {'f', "fp"}};

// Style bits of a slot: the cell's own style for every slot when it asks for it.
int SlotStyle(const TCell& cell, TSlot slot) {
    if (cell.upNote & 1)
        return cell.FontStyle;
    switch (slot) {
    case slBold: return fsBold;
    case slItalic: return fsItalic;
    case slBoldItalic: return fsBold | fsItalic;
    default: return 0;
    }
}

// Times New Roman text in a style; the note font is restored afterwards.
void TimesText(TDrawEngine* d, float x, float y, const std::string& text, const TCell& cell, float factor, int style) {
    SetFontStyle(style);
    d->DrawTimesText(x, y, text, cell, factor);
}

void ArialText(TDrawEngine* d, float x, float y, const std::string& text, const TCell& cell, float factor, int style) {
    SetFontStyle(style);
    d->DrawArialText(x, y, text, cell, factor);
    RestoreNoteFont();
}

bool ColourOutput() {
    const TMainView* mv = MainView();
    return mv->OutputKind == 0 || mv->OutputInColor;
}

} // namespace

void GetCellColor(TDrawEngine* d, const TCell& cell) {
    const TMainView* mv = MainView();
    TColor colour = d->CurColor;
    if (ColourOutput() && d->ShowChangedRed && cell.cellType != ctText &&
        (HasNotesVolAdj(cell) || cell.playDur != 0 || HasRitArpRateAdj(cell))) {
        colour = GetHighlightColor(d);
    } else if (d->CurColor == d->HidenLayerColor) {
        colour = d->CurColor;
    } else if (cell.upNote & 2) {
        const bool plain = (mv->OutputKind == 2 && !mv->OutputInColor) || (mv->OutputKind == 3 && !mv->ColorCopyImage);
        colour = plain ? d->CurColor : cell.FontColor;
    }
    SetFontColor(colour);
}

void DrawTextSymbol(TDrawEngine* d, float x, float y, TCell cell) {
    const int id = cell.Note;
    const TWord* word = FindWord(id);
    const bool special = id >= 1 && id <= 17;
    if (!word && !special)
        return;

    const TMainView* mv = MainView();
    SetBrushStyle(bsClear);
    if (id >= 1 && id <= 12)
        cell.fontSizeR *= static_cast<float>(mv->TextSymSize) * 0.125f;
    const float s = cell.fontSizeR;
    const float u = YUnit();
    const float v = XUnit();
    const float yA = y + (0.2f - 0.4f * (s - 1.0f)) * u;
    const float yB = y + (-0.75f - 1.4f * (s - 1.0f)) * u;
    const float yC = y - 0.6f * (s - 1.0f) * u;

    // Colour.
    const bool highlightAllowed = ColourOutput() && d->ShowChangedRed && d->CurColor != d->HidenLayerColor;
    TColor colour = d->CurColor;
    if (d->CurColor != d->HidenLayerColor && (cell.upNote & 2) && cell.FontColor != 32)
        colour = cell.FontColor;
    if (word && highlightAllowed &&
        ((word->rate == rmCresc && HasCrescRateAdj(cell)) || (word->rate == rmRitArp && HasRitArpRateAdj(cell))))
        colour = GetHighlightColor(d);
    SetFontColor(colour);

    if (word) {
        const float wy = word->anchor == anWordRaised ? yA - 0.2f * u : yA;
        const std::string text = word->text;
        switch (word->font) {
        case wfTimes:
            TimesText(d, x, wy, text, cell, word->size, SlotStyle(cell, word->slot));
            break;
        case wfArial:
            ArialText(d, x, wy, text, cell, word->size, SlotStyle(cell, word->slot));
            break;
        case wfArialPlain:
            ArialText(d, x, wy, text, cell, word->size, 0);
            break;
        case wfChinese:
            d->DrawCellFontText(x, wy, text, cell, word->size, -1);
            break;
        }
        return;
    }

    const bool font = MusicFontInstalled(kMusical);
    if (id <= 11) {
        const TDynamic& dyn = kDynamics[id - 1];
        if (font) {
            const float gx = id == 3 ? x + (0.2f - 0.35f * (s - 1.0f)) * v : x;
            d->DrawCharGlyph(kMusical, gx, yB, dyn.code, cell, 1.4f);
            if (id == 11)
                d->DrawCharGlyph(kMusical, x + (0.4f + 0.4f * (s - 1.0f)) * v, yB, 'p', cell, 1.4f);
        } else {
            TimesText(d, x, yC, dyn.text, cell, 0.9f, SlotStyle(cell, slBoldItalic));
        }
        return;
    }
    switch (id) {
    case 12:
        TimesText(d, x + 0.2f * v, yC, "sfp", cell, 0.9f, SlotStyle(cell, slBoldItalic));
        break;
    case 15: {
        const float lower = cell.breakPoint == 1 ? 0.1f * u : 0.0f; // the sign's second place
        if (font) {
            d->DrawCharGlyph(kMusical, x + (0.1f - 0.4f * (s - 1.0f)) * v, y + (-0.6f - 1.3f * (s - 1.0f)) * u, 217,
                             cell, 1.4f, SlotStyle(cell, slPlain));
            DrawAccidental(d, cell, x, y - 0.37f * u + lower);
            break;
        }
        const float trY = y + (0.16f - 0.5f * (s - 1.0f)) * u;
        TimesText(d, x + (0.15f - 0.4f * (s - 1.0f)) * v, trY, "tr", cell, 1.4f * 0.65f,
                  SlotStyle(cell, slBoldItalic));
        // The drawn sign stands on the "tr" as the glyph sign stands on the trill
        // glyph: its foot a pixel above the top of the "t", 0.32 em below the
        // text's top.
        const float points = static_cast<float>(RoundToInt(mv->GetDrawScale() * s * 1.4f * 0.65f));
        const float em = points * static_cast<float>(TargetCanvas(nullptr)->PixelsPerInch()) / 72.0f;
        DrawAccidental(d, cell, x, trY + 0.32f * em - 1.0f - AccidentalFallbackBottom(d, cell) + lower);
        break;
    }
    case 16:
    case 17: {
        // "8" and then, right after it, the smaller "va" or "vb".
        TimesText(d, x, yC, "8", cell, 0.9f * 1.1f, fsBold);
        SetCanvasFont("Times New Roman", -1, fsBold);
        SetFontSize(mv->GetDrawScale() * cell.fontSizeR * 0.9f * 1.1f);
        const float w8 = static_cast<float>(CanvasTextExtent("8").cx);
        RestoreNoteFont();
        TimesText(d, x + w8, yC, id == 16 ? "va" : "vb", cell, 0.9f * 0.6f, SlotStyle(cell, slItalic));
        break;
    }
    default:
        break;
    }
}

namespace {

// Whether the ink from a to b meets the page x range x0..x1.
bool Meets(float a, float b, float x0, float x1) {
    return b >= x0 && a <= x1;
}

// The ink of the flags the flag drawer draws on the stem of a lone note of
// `note`'s value, stem direction and size, at the drawing's size, about the
// stem's left edge and end; measured once for each of these and the page's
// scale. Empty for a note without flags, and where nothing can be measured.
TInkBox FlagInk(TDrawEngine* d, const TCell& note) {
    if (!IsFlaggedWestNoteCode(note.Note))
        return TInkBox{};
    const TMainView* mv = MainView();
    TCell flagged;
    flagged.Note = note.Note;
    flagged.fontSizeR = note.fontSizeR;
    flagged.option = note.option & kOptStemUp; // the stem's direction
    const bool up = IsStemFlipped(flagged);
    const float Y = YUnit();
    const std::string key = "flags|" + std::to_string(note.Note) + "|" + (up ? "up" : "down") + "|" +
                            std::to_string(note.fontSizeR) + "|" + std::to_string(d->GetSizeFactor()) + "|" +
                            std::to_string(MusicFontInstalled(kMusical)) + "|" + std::to_string(mv->GetCellWidth()) +
                            "x" + std::to_string(mv->GetCellHeight()) + "|" + std::to_string(mv->GetDrawScale());
    return MeasureInk(key, 4 * std::max(mv->GetCellHeight(), 8), InkScaleForCell(Y), [&](float px, float py) {
        DrawNoteFlags(d, TFPoint4{px, up ? py + Y : py - Y, px, py}, flagged);
    });
}

// How much nearer than straight over or under it ink from a to b across the
// page counts for the page's x0..x1: 0 where it meets the range; where it
// stands beside it, as much as the round end of a quarter space of white
// (two pixels at least) kept from the range's ink falls short of it; nothing
// (no value) where that white does not reach across to it.
std::optional<float> NearerBeside(float a, float b, float x0, float x1) {
    const float clear = std::max(2.0f, 0.0625f * static_cast<float>(MainView()->GetCellHeightAt(1.0f)));
    const float beside = std::max({0.0f, x0 - b, a - x1});
    if (beside >= clear)
        return std::nullopt;
    return clear - std::sqrt(clear * clear - beside * beside);
}

// The top (`top`) or bottom of the ink `ink` measured about the page's
// (x, y) over the page's x0..x1, a pixel further out for the rounding of its
// place; none where no column of it meets the range. A column beside the
// range counts as NearerBeside has it.
std::optional<float> InkEdgeOver(const TInkBox& ink, float x, float y, float x0, float x1, bool top) {
    std::optional<float> edge;
    for (std::size_t i = 0; i < ink.colTop.size() && i < ink.colBottom.size(); ++i) {
        const float a = x + ink.left + static_cast<float>(i) * ink.step - 1.0f, b = a + ink.step + 2.0f;
        const std::optional<float> nearer = NearerBeside(a, b, x0, x1);
        if (ink.colTop[i] > ink.colBottom[i] || !nearer)
            continue;
        const float at = top ? y + ink.colTop[i] - 1.0f + *nearer : y + ink.colBottom[i] + 1.0f - *nearer;
        edge = !edge ? at : top ? std::min(*edge, at) : std::max(*edge, at);
    }
    return edge;
}

// Where a Western note of a staff row stands across the page, as the drawing
// sets it from its cell's left edge (moved in its cell as far as `moved`):
// its heads, and its stem with the flags that hang from it (`flags`) right
// of it, in page pixels; the stem a pixel wider either way, for the
// rounding of its place. The ink of the flags is read as drawn where it can
// be measured (`flagInk`, about the stem's left edge `stemX` and its end);
// else the stem reaches as far right as the flags do.
struct TNoteAcross {
    std::vector<TWestHeadSpan> heads;
    float stemLeft = 0.0f, stemRight = 0.0f;
    float stemX = 0.0f;
    TInkBox flagInk;
};

TNoteAcross NoteAcross(TDrawEngine* d, const TCell& note, int col, int row, float moved, bool flags) {
    const float X = XUnit();
    const float cellX = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(col) * X +
                        WestCellOffset(note, col, row) + moved;
    TNoteAcross at;
    at.heads = WestHeadSpans(d, note, cellX, X);
    const float w = static_cast<float>(GetStemWidth(d, note));
    at.stemLeft = IsStemFlipped(note) ? cellX + WestStemUpRight(note) * X - w : cellX + WestStemDownLeft(note) * X;
    at.stemRight = at.stemLeft + w;
    at.stemX = at.stemLeft;
    if (flags)
        at.flagInk = FlagInk(d, note);
    if (flags && at.flagInk.empty && IsFlaggedWestNoteCode(note.Note)) {
        // The flags reach right of the stem as far as a lone note's past its
        // stem (its ink's right edge with the flag, less that of a quarter's
        // head where the stem stands).
        const float f = note.fontSizeR;
        const float flagged = WestLoneNoteInk(std::min(note.Note, 5), 0.0f, f).right;
        const float plain = WestLoneNoteInk(3, 0.0f, f).right;
        at.stemRight = std::max(at.stemRight, at.stemLeft + (flagged - plain + WestStemWidthColumns(f)) * X);
    }
    at.stemLeft -= 1.0f;
    at.stemRight += 1.0f;
    return at;
}

// The top of a row's cells on the page.
float RowTopPixels(const TDrawEngine* d, int row) {
    return static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit());
}

// The column under the page's x.
int ColumnAt(const TDrawEngine* d, float x) {
    return std::max(0, static_cast<int>(std::floor((x - static_cast<float>(d->GetLeftMarginPx())) / XUnit())));
}

// The drawing set to the size a staff's run is drawn at while its ink is
// read (a reduced run sets its lines, heads, stems and beams closer and
// smaller), as its drawer sets it; the size it had back after.
class TStaffSizeScope {
public:
    TStaffSizeScope(TDrawEngine* d, float size) : d_(d), was_(d->GetSizeFactor()) { d->SetSizeFactor(size); }
    ~TStaffSizeScope() { d_->SetSizeFactor(was_); }
    TStaffSizeScope(const TStaffSizeScope&) = delete;
    TStaffSizeScope& operator=(const TStaffSizeScope&) = delete;

private:
    TDrawEngine* d_;
    float was_;
};

// The middle of a head of `note` of row at staff position pos where the
// drawing sets it on the lines of the staff of row `staff`; none where it is
// drawn on another staff (a cross-staff head gone over to the other staff).
std::optional<float> HeadMiddleOn(const TDrawEngine* d, const TCell& note, int row, int pos, int staff) {
    const TWestHeadStaff drawn = WestHeadStaffOf(note, row, pos);
    if (drawn.row != staff)
        return std::nullopt;
    return StaffStepMiddle(RowTopPixels(d, staff), drawn.pos + 4);
}

// How much lower than on its own staff the drawing sets a head of `note` of
// row at staff position pos, in pixels: as far as the other staff a
// cross-staff head goes over to stands, less the steps it moves along; 0 for
// a head on its own staff.
float HeadMovedDown(const TDrawEngine* d, const TCell& note, int row, int pos) {
    const TWestHeadStaff drawn = WestHeadStaffOf(note, row, pos);
    if (drawn.row == row)
        return 0.0f;
    return StaffStepMiddle(RowTopPixels(d, drawn.row), drawn.pos + 4) -
           StaffStepMiddle(RowTopPixels(d, row), pos + 4);
}

// The staff position of the highest head of a note (`high`: its box's top,
// from which a stem going up reaches) or of its lowest.
int OuterHeadPos(const TCell& note, bool high) {
    const std::vector<int> P = GetChordHeadPositions(note);
    return high ? *std::min_element(P.begin(), P.end()) : *std::max_element(P.begin(), P.end());
}

// The columns whose notes may ink the page x range x0..x1: two columns more
// either way, for heads set aside, flags and notes moved in their cells.
std::pair<int, int> ColumnsOver(const TDrawEngine* d, float x0, float x1) {
    const float X = XUnit();
    const float left = static_cast<float>(d->GetLeftMarginPx());
    return {std::max(0, static_cast<int>(std::floor((x0 - left) / X)) - 2),
            static_cast<int>(std::floor((x1 - left) / X)) + 2};
}

// The heads of column c that the cross-staff notes of the staves near the
// staff of row `staff` set on that staff's lines, handed to take(note, head,
// middle) where they stand: across from their cells as moved (moved as drawn
// in the rows before `drawnBefore`, which are drawn by now).
template <class Take>
void CrossStaffHeadsOnto(TDrawEngine* d, int staff, int c, int drawnBefore, const Take& take) {
    for (int r = std::max(0, staff - 4); r <= staff + 4; ++r) {
        const TCell* note = r == staff ? nullptr : CellOfRow(RowAtAddress(r), c);
        if (!note || !IsWestNoteCell(*note) || !IsCrossStaff(*note))
            continue;
        const float moved = r < drawnBefore ? d->WestPlaceOf(c, r).moved : 0.0f;
        for (const TWestHeadSpan& span : NoteAcross(d, *note, c, r, moved, false).heads)
            if (const std::optional<float> middle = HeadMiddleOn(d, *note, r, span.pos, staff))
                take(*note, span, *middle);
    }
}

// The lowest ink over x0..x1 of the beams of a group of stems going down, of
// the columns first..last of a drawn row: the line through its end stems'
// ends as drawn, the bar hanging below it as thick as the group's size draws
// it; `lowest` where the beams do not reach the range.
float BeamBottomOver(TDrawEngine* d, const TCellRow& cells, int row, int first, int last,
                     const TWestBeamLine& beams, float x0, float x1, float lowest) {
    const int endA = d->WestPlaceOf(first, row).stemEndY, endB = d->WestPlaceOf(last, row).stemEndY;
    if (beams.up || endA <= 0 || endB <= 0)
        return lowest;
    const auto at = [&](int c) {
        return NoteAcross(d, cells[static_cast<std::size_t>(c)], c, row, d->WestPlaceOf(c, row).moved, false);
    };
    const TNoteAcross a = at(first), b = at(last);
    const float from = std::max(x0, a.stemLeft), to = std::min(x1, b.stemRight);
    if (from > to)
        return lowest;
    const float past = WestBeamReach(false, beams.size) * SpacePixels(YUnit());
    for (const float x : {from, to}) {
        const float y = static_cast<float>(InterpolateFloat(a.stemLeft, static_cast<float>(endA), b.stemLeft,
                                                            static_cast<float>(endB),
                                                            std::clamp(x, a.stemLeft, b.stemLeft)));
        lowest = std::max(lowest, y + past);
    }
    return lowest;
}

// The highest ink over x0..x1 of the beams of a group of stems going up, of
// the columns first..last of a row not drawn yet, in steps down from its
// middle line, as the layout sets them (TWestBeamLine); none where the
// beams do not reach the range.
std::optional<float> BeamTopStepsOver(TDrawEngine* d, const TCellRow& cells, int row, int first, int last,
                                      const TWestBeamLine& beams, float x0, float x1) {
    if (!beams.up)
        return std::nullopt;
    const auto at = [&](int c) { return NoteAcross(d, cells[static_cast<std::size_t>(c)], c, row, 0.0f, false); };
    const TNoteAcross a = at(first), b = at(last);
    const float from = std::max(x0, a.stemLeft), to = std::min(x1, b.stemRight);
    if (from > to)
        return std::nullopt;
    const float across = b.stemLeft - a.stemLeft;
    float highest = std::numeric_limits<float>::max();
    for (const float x : {from, to}) {
        // The line is reckoned at its stems' columns.
        const float share = across > 0.0f ? std::clamp((x - a.stemLeft) / across, 0.0f, 1.0f) : 0.0f;
        float top = 0.0f, bottom = 0.0f;
        beams.Ink(static_cast<float>(first) + share * static_cast<float>(last - first), top, bottom);
        highest = std::min(highest, top);
    }
    return highest;
}

} // namespace

float StaffInkBottomOver(TDrawEngine* d, int row, float x0, float x1) {
    // The staff above fills its row and is drawn by now. Its lowest ink
    // over x0..x1 where the drawing set it, each column at its staff's size:
    // heads, and the ends of stems that point down with the beams or flags
    // on them (the drawn notes keep their stem ends; a beam or a lone note's
    // flag reaches past them as the drawing makes it).
    const int staff = row - 1;
    const float staffTop = RowTopPixels(d, staff);
    const TCellRow* cells = RowAtAddress(staff);
    const auto [c0, c1] = ColumnsOver(d, x0, x1);
    // Its bottom line (the top of its ink).
    float lowest = 0.0f;
    for (const float x : {x0, x1}) {
        const TStaffSizeScope size(d, WestStaffSizeAt(ColumnAt(d, x), staff));
        lowest = std::max(lowest, static_cast<float>(StaffLineTop(staffTop, 4)));
    }
    // Each head's ink as large as the note, and a pixel more for the
    // rounding of its glyph.
    const auto head = [&](const TCell& note, const TWestHeadSpan& span, float middle) {
        if (Meets(span.left, span.right, x0, x1))
            lowest = std::max(lowest, middle + WestHeadReach(note.fontSizeR) * SpacePixels(YUnit()) + 1.0f);
    };
    int beamsTo = -1; // the last column of the beams read
    for (int c = c0; c <= c1; ++c) {
        const TStaffSizeScope size(d, WestStaffSizeAt(c, staff));
        const float space = 0.25f * YUnit();
        CrossStaffHeadsOnto(d, staff, c, row, head);
        const TCell* above = CellOfRow(cells, c);
        if (!above || !IsWestNoteCell(*above))
            continue;
        const float f = above->fontSizeR;
        const TWestPlace place = d->WestPlaceOf(c, staff);
        TWestBeamLine beams;
        int first = 0, last = 0;
        const bool grouped =
            above->Note > kWestWhole && WestBeamLineAt(*cells, c, beams, &first, &last, staff);
        const bool beamed = (above->option & (kOptBeamStart | kOptBeamEnd)) != 0 || grouped;
        // The flags of a lone stem going down hang under the staff.
        const TNoteAcross at = NoteAcross(d, *above, c, staff, place.moved, !beamed && !IsStemFlipped(*above));
        for (const TWestHeadSpan& span : at.heads)
            if (const std::optional<float> middle = HeadMiddleOn(d, *above, staff, span.pos, staff))
                head(*above, span, *middle);
        // A stem going down from a head gone over to the staff below stands
        // under the text.
        if (above->Note <= kWestWhole || IsStemFlipped(*above) || place.stemEndY <= 0 ||
            WestHeadStaffOf(*above, staff, OuterHeadPos(*above, false)).row > staff)
            continue;
        const float end = static_cast<float>(place.stemEndY);
        if (const std::optional<float> nearer = NearerBeside(at.stemLeft, at.stemRight, x0, x1)) {
            // A beam as thick as its group's size draws it (the note's own
            // where the group is not found); the flags by their glyphs' box
            // where their ink is not measured.
            const float past = beamed             ? WestBeamReach(false, grouped ? beams.size : f)
                               : at.flagInk.empty ? WestFlagReach(above->Note, false, f)
                                                  : 0.0f;
            lowest = std::max(lowest, end + past * space - *nearer);
        }
        if (const std::optional<float> flags = InkEdgeOver(at.flagInk, at.stemX, end, x0, x1, false))
            lowest = std::max(lowest, *flags);
        if (grouped && last > beamsTo) {
            beamsTo = last;
            lowest = BeamBottomOver(d, *cells, staff, first, last, beams, x0, x1, lowest);
        }
    }
    return lowest;
}

float StaffInkTopOver(TDrawEngine* d, int row, float x0, float x1) {
    // The staff below is drawn after this row: its heads, stems and beams
    // over x0..x1 stand where the drawing will set them from its cells, each
    // column at its staff's size (a pixel more for the rounding of a small
    // head).
    const int staff = row + 1;
    const float staffTop = RowTopPixels(d, staff);
    // Its top line (the top of its ink).
    float highest = static_cast<float>(StaffLineTop(staffTop, 0));
    const auto head = [&](const TCell& note, const TWestHeadSpan& span, float middle) {
        if (Meets(span.left, span.right, x0, x1))
            highest = std::min(highest, middle - WestHeadReach(note.fontSizeR) * SpacePixels(YUnit()) - 1.0f);
    };
    const TCellRow* cells = RowAtAddress(staff);
    const auto [c0, c1] = ColumnsOver(d, x0, x1);
    int beamsTo = -1; // the last column of the beams read
    for (int c = c0; c <= c1; ++c) {
        const TStaffSizeScope size(d, WestStaffSizeAt(c, staff));
        const float middle = staffTop + 0.5f * YUnit();
        const auto atSteps = [&](float steps) { return middle + steps * StepPixels(YUnit()) - 1.0f; };
        CrossStaffHeadsOnto(d, staff, c, staff, head);
        const TCell* below = CellOfRow(cells, c);
        if (!below || !IsWestNoteCell(*below))
            continue;
        if (IsWestNoteGroupCell(*below) && !below->CompressNotes().empty()) {
            // The small notes of one cell, with their own stems and beams, from
            // its first note's heads to its last note's stem.
            const TNoteAcross at = NoteAcross(d, *below, c, row + 1, 0.0f, true);
            const float across =
                static_cast<float>(GetCompressNoteCount(*below) - 1) * WestGroupNoteStep(*below) * XUnit();
            float left = at.stemLeft;
            for (const TWestHeadSpan& head : at.heads)
                left = std::min(left, head.left);
            if (Meets(left, at.stemRight + across, x0, x1))
                highest = std::min(highest, atSteps(WestNoteInkTopSteps(*cells, c)));
            continue;
        }
        TWestBeamLine beams;
        int first = 0, last = 0;
        const bool grouped =
            IsFlaggedWestNoteCode(below->Note) && WestBeamLineAt(*cells, c, beams, &first, &last, staff);
        // The flags of a lone stem going up rise over the staff.
        const TNoteAcross at = NoteAcross(d, *below, c, staff, 0.0f, !grouped && IsStemFlipped(*below));
        for (const TWestHeadSpan& span : at.heads)
            if (const std::optional<float> drawn = HeadMiddleOn(d, *below, staff, span.pos, staff))
                head(*below, span, *drawn);
        // A stem going up from a head gone over to the staff above stands
        // over the text.
        const int outer = OuterHeadPos(*below, true);
        if (below->Note <= kWestWhole || !IsStemFlipped(*below) || IsWholeNoteValue(*below) ||
            WestHeadStaffOf(*below, staff, outer).row < staff)
            continue;
        if (!grouped) {
            // Its stem's end and the flags rising past it, from its highest
            // head where the drawing sets it: the flags by their glyphs' box
            // where their ink is not measured.
            const float moved = HeadMovedDown(d, *below, staff, outer);
            const float end = atSteps(WestStemEndSteps(*below, outer, OuterHeadPos(*below, false), true)) + moved;
            if (Meets(at.stemLeft, at.stemRight, x0, x1))
                highest = std::min(highest,
                                   at.flagInk.empty ? atSteps(WestNoteInkTopSteps(*cells, c)) + moved : end);
            if (const std::optional<float> flags = InkEdgeOver(at.flagInk, at.stemX, end, x0, x1, true))
                highest = std::min(highest, *flags);
        } else if (last > beamsTo) {
            beamsTo = last;
            if (const std::optional<float> top = BeamTopStepsOver(d, *cells, staff, first, last, beams, x0, x1))
                highest = std::min(highest, atSteps(*top));
        }
    }
    return highest;
}

float DynamicDropUnderStaff(TDrawEngine* d, int /*col*/, int row, float x, float y, const TCell& cell) {
    if (cell.Note < kTextSymFirstDynamic || cell.Note > kTextSymLastDynamic || row < 1 ||
        !IsWestRow(row - 1, 0, -1))
        return 0.0f;
    const TMainView* mv = MainView();
    const float Y = YUnit();
    const float space = SpacePixels(Y);
    const std::string key = "dynamic|" + std::to_string(cell.Note) + "|" + std::to_string(cell.fontSizeR) + "|" +
                            std::to_string(mv->TextSymSize) + "|" + std::to_string(MusicFontInstalled(kMusical)) +
                            "|" + std::to_string(mv->GetCellWidth()) + "x" + std::to_string(mv->GetCellHeight()) +
                            "|" + std::to_string(mv->GetDrawScale());
    const TInkBox ink = MeasureInk(key, 4 * std::max(mv->GetCellHeight(), 8),
                                   [&](float px, float py) { DrawTextSymbol(d, px, py, cell); });
    if (ink.empty)
        return 0.0f;
    const float rowTop = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit());
    const float lowest = StaffInkBottomOver(d, row, x + ink.left, x + ink.right);
    const float top = y + ink.top;
    const float drop = lowest + 0.5f * space - top;
    if (drop <= 0.0f)
        return 0.0f;
    // No further than a quarter space past the top line of the staff below
    // (a descender may reach it where the stems above leave no more room).
    const float room = rowTop + Y + 0.25f * space - (y + ink.bottom);
    return std::max(0.0f, std::min(drop, room));
}

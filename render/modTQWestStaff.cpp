#include "render/modTQWestStaff.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQTailLinks.h"
#include "model/modTQUtil.h"
#include "render/modTQCrossStaff.h"
#include "render/modTQNoteHint.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawShrink.h"
#include "render/modTQDrawWest.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

namespace {

const char* const kMusical = "MusicalSymbols";
// While set, a staff header draws its key signature alone, where it stands
// (for measuring its ink), and changes no table.
thread_local bool keySignatureOnly = false;

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
bool MusicFont() { return MusicFontInstalled(kMusical); }
bool ReducedRun(const TDrawEngine* d) { return d->GetSizeFactor() == 0.7f; }

// A staff header's yAdj moves it by whole lines of its staff, as the editor
// moves the staff's notes with it: two of the steps a note's position counts
// in a unit, on the staff at the size the header is drawn at.
float StaffHeaderDown(const TDrawEngine& d, const TCell& header) {
    return 2.0f * WestStepDownPixels(d.GetSizeFactor()) * header.yAdj;
}

// Puts the drawing colour back when a drawer returns.
class TColourGuard {
public:
    explicit TColourGuard(TDrawEngine* d) : d_(d), saved_(d->CurColor) {}
    ~TColourGuard() { d_->CurColor = saved_; }

private:
    TDrawEngine* d_;
    TColor saved_;
};

// ---- key signature tables ----

// Octave selectors: how far (in octaves of 0.85 Y) an accidental moves for the
// clef's vertical shift r.
enum TOctaveSel : int8_t { osNone, osD1, osD0, osU2, osU1 };

int OctaveMove(TOctaveSel sel, int r) {
    switch (sel) {
    case osD1:
        return r <= -2 ? 1 : 0;
    case osD0:
        return r <= -1 ? 1 : 0;
    case osU2:
        return r >= 2 ? -1 : 0;
    case osU1:
        return r >= 1 ? -1 : 0;
    default:
        return 0;
    }
}

struct TKeyStep {
    int8_t step;
    TOctaveSel sel;
};

// [accidental i - 1][clef: treble, bass, alto, tenor]
constexpr TKeyStep kSharpSteps[7][4] = {
    {{0, osD0}, {2, osNone}, {1, osD0}, {6, osU2}},  // F
    {{3, osD1}, {5, osNone}, {4, osD1}, {2, osD0}},  // C
    {{-1, osD0}, {1, osNone}, {0, osD0}, {5, osU2}}, // G
    {{2, osD1}, {4, osNone}, {3, osD1}, {1, osD0}},  // D
    {{5, osNone}, {7, osU2}, {6, osU2}, {4, osNone}}, // A
    {{1, osD1}, {3, osNone}, {2, osD1}, {0, osD0}},  // E
    {{4, osNone}, {6, osU2}, {5, osU2}, {3, osNone}}, // B
};
constexpr TKeyStep kFlatSteps[7][4] = {
    {{0, osU2}, {2, osU1}, {1, osU2}, {-1, osNone}},  // B
    {{-3, osD1}, {-1, osNone}, {-2, osD1}, {-4, osD0}}, // E
    {{1, osU2}, {3, osU1}, {2, osU2}, {0, osNone}},   // A
    {{-2, osD1}, {0, osNone}, {-1, osD1}, {-3, osD0}}, // D
    {{2, osU2}, {4, osU1}, {3, osU1}, {1, osU2}},     // G
    {{-1, osD1}, {1, osNone}, {0, osD1}, {-2, osD0}}, // C
    {{3, osU2}, {5, osU1}, {4, osU1}, {2, osU2}},     // F
};
// Letters (A = 0 .. G = 6) of the sharps F C G D A E B and the flats B E A D G C F.
constexpr int kSharpLetters[7] = {5, 2, 6, 3, 0, 4, 1};
constexpr int kFlatLetters[7] = {1, 4, 0, 3, 6, 2, 5};

// Sharps (positive) or flats (negative) of a key code; 0 for C and unknown codes.
int KeyAccidentalCount(int key) { return KeySharpCount(key) - KeyFlatCount(key); }

int ClefColumn(int clef) {
    switch (clef) {
    case kClefTreble:
        return 0;
    case kClefBass:
        return 1;
    case kClefAlto:
        return 2;
    case kClefTenor:
        return 3;
    default:
        return -1;
    }
}

} // namespace

// ---------------------------------------------------------------- staff header

namespace {
// A staff's own header (its clef cell starts the staff) stands this many
// columns right of the cell's point.
constexpr float kHeaderInset = 0.2f;

// A clef of the staff header: the music font's glyph, drawn this many
// columns right of the header's point (and further, by atPerShrink columns a
// unit the clef is drawn smaller) at this size; or, without the font, its
// picture (cropped to its ink) this far right and this wide at size 1, in
// units of kClefPictureUnit rows.
struct TClefForm {
    const char* glyph;
    float at, atPerShrink, size;
    float pictureAt, pictureAtPerShrink, pictureWidth;
};

// The rows a clef picture's size is counted in.
constexpr float kClefPictureUnit = 0.7f;

const TClefForm* ClefFormOf(int clefNote) {
    static const TClefForm treble{"&", -0.2f, 0.0f, 1.5f, -0.3f, 0.9f, 1.2f * 0.9f};
    static const TClefForm bass{"?", -0.25f, 0.8f, 1.4f, -0.3f, 0.9f, 1.1f};
    static const TClefForm c{"B", -0.2f, 0.9f, 1.45f, -0.2f, 1.0f, 1.23f};
    switch (clefNote) {
    case kClefTreble:
        return &treble;
    case kClefBass:
        return &bass;
    case kClefAlto:
    case kClefTenor:
        return &c;
    default:
        return nullptr;
    }
}

float clefWidthScale = 1.0f;

} // namespace

float& ClefWidthScaleForTest() {
    return clefWidthScale;
}

bool ClefInkColumns(int clefNote, float& left, float& right) {
    const TClefForm* form = ClefFormOf(clefNote);
    if (!form)
        return false;
    const float point = kWestCellPoint + kHeaderInset;
    const TTextInkEm ink = MusicFont() ? LegacyGlyphInkEm(kMusical, static_cast<uint8_t>(form->glyph[0]))
                                       : TTextInkEm{};
    if (ink.empty) {
        left = point + form->pictureAt;
        right = left + form->pictureWidth * kClefPictureUnit * ColumnsPerRow();
    } else {
        // A glyph of drawing size f is set in a font of f draw units.
        const float em = FontEmRows() * form->size * ColumnsPerRow();
        left = point + form->at + ink.left * em;
        right = point + form->at + ink.right * em;
    }
    right = left + (right - left) * clefWidthScale;
    return true;
}

float TrebleOrBassClefInkRight() {
    float right = 0.0f;
    for (const int clef : {-1, -2}) {
        float l = 0.0f, r = 0.0f;
        if (ClefInkColumns(clef, l, r))
            right = std::max(right, r);
    }
    return right;
}

void DrawWestStaffHeader(TDrawEngine* d, float x, float y, TCell& cell, int col, int row) {
    const float X = XUnit();
    const float Y = YUnit();
    TColourGuard colour(d);
    d->CurColor = d->MainLayerColor;
    SetFontColor(d->MainLayerColor);

    TCell c = cell;
    if (c.fontSizeR > 1.0f)
        c.fontSizeR = 1.0f;
    const float s = c.fontSizeR;
    const float dd = 1.0f - s;
    const int options = c.playDur;

    const bool keyOnly = keySignatureOnly;
    if (!keyOnly) {
        ClearKeyAccidTable();
        ClearBarAccidTable();
    }

    if (c.iEnd > col) {
        if (!keyOnly)
            DrawWestStaffLines(d, x, y, c, col, row);
        x += kHeaderInset * X;
    } else {
        x -= 0.2f * X;
    }
    if (ReducedRun(d))
        return;

    x += WestCellOffset(c, col, row);
    if (c.option & kOptRepeatDots && !keyOnly) {
        DrawDotGlyph(d, x - 0.3f * X, y - 1.1f * Y, c, 1.4f, -1);
        DrawDotGlyph(d, x - 0.3f * X, y - 0.85f * Y, c, 1.4f, -1);
    }
    if (c.option & kOptRepeatDots)
        x += 0.5f * X;

    switch (c.Note) {
    case kClefPercussion: // drum: a hollow box of four bars, no key signature
        SetBrushColor(d->CurColor);
        SetPenColor(d->CurColor);
        FillRectColor(std::min(x - 0.1f * X, x - 0.18f * X), y - 0.6f * Y, std::max(x - 0.1f * X, x - 0.18f * X),
                      y + 0.3f * Y, d->CurColor);
        FillRectColor(x + 0.22f * X, y - 0.6f * Y, x + 0.3f * X, y + 0.3f * Y, d->CurColor);
        FillRectColor(x - 0.1f * X, y - 0.6f * Y, x + 0.3f * X, y - 0.5f * Y, d->CurColor);
        FillRectColor(x - 0.1f * X, y + 0.2f * Y, x + 0.3f * X, y + 0.3f * Y, d->CurColor);
        return;
    case kClefTablature: // tablature
        SetBrushStyle(bsClear);
        d->DrawGlyphString("Arial", x, y - 0.79f * Y, "T", c, 0.65f, fsBold);
        d->DrawGlyphString("Arial", x, y - 0.45f * Y, "B", c, 0.65f, fsBold);
        d->DrawGlyphString("Arial", x, y - 0.1f * Y, "A", c, 0.65f, fsBold);
        return;
    default:
        break;
    }

    y += StaffHeaderDown(*d, c);
    if (options & sbHideClef) {
        x -= 1.3f * X;
    } else if (keyOnly) {
    } else if (const TClefForm* form = ClefFormOf(c.Note); form && MusicFont()) {
        float down = -1.1f + 1.2f * dd;
        if (c.Note == kClefBass)
            down = -1.03f + 0.65f * dd;
        else if (c.Note == kClefAlto)
            down = -1.02f + 0.95f * dd;
        else if (c.Note == kClefTenor)
            down = -1.3f + 0.95f * dd;
        d->DrawGlyphString(kMusical, x + (form->at + form->atPerShrink * dd) * X, y + down * Y, form->glyph, c,
                           form->size);
    } else if (form) {
        // The clef pictures are cropped to their ink: the F clef's top stands on
        // the top line, the C clef's middle on its line (the middle line, one
        // line higher for the tenor clef).
        const float h = kClefPictureUnit * Y;
        const float y2 = s < 0.9f ? y + 0.4f * Y : y;
        const float xp = x + (form->pictureAt + form->pictureAtPerShrink * dd) * X;
        const float w = form->pictureWidth * h * s;
        switch (c.Note) {
        case kClefTreble:
            d->DrawSymbolBitmap(xp, y2 + (-1.2f + 0.3f * dd) * Y, w, siGClef, 1.2f * 2.3f * h * s);
            break;
        case kClefBass:
            d->DrawSymbolBitmap(xp, y2 + (-0.72f - 0.15f * dd) * Y, w, siFClef);
            break;
        case kClefAlto:
            d->DrawSymbolBitmap(xp, y2 + (-0.82f + 0.2f * dd) * Y, w, siCClef);
            break;
        default:
            d->DrawSymbolBitmap(xp, y2 + (-1.07f + 0.2f * dd) * Y, w, siCClef);
            break;
        }
    }

    if (static_cast<int32_t>(c.Attr) > 0 && !(options & sbHideKeySignature))
        DrawKeySignature(d, x, y, c, false);
    if (keyOnly)
        return;

    if (c.Note == kClefTreble || c.Note == kClefBass || c.Note == kClefAlto || c.Note == kClefTenor) {
        float ox = 0.0f, oy = 0.0f;
        bool mark = true;
        if (options & sb8vaAbove) {
            if (c.Note == kClefTreble) {
                ox = x + 0.3f * X;
                oy = y - (1.7f - 1.6f * dd) * Y;
            } else {
                ox = x + (0.2f - 0.6f * dd) * X;
                oy = y + ((c.Note == kClefTenor ? -1.5f : -1.3f) + 0.7f * dd) * Y;
            }
        } else if (options & sb8vaBelow) {
            if (c.Note == kClefTreble) {
                ox = x + 0.3f * X;
                oy = y + (0.6f - 0.5f * dd) * Y;
            } else {
                ox = x + (0.1f - 0.6f * dd) * X;
                oy = y + (0.25f - 0.5f * dd) * Y;
            }
        } else {
            mark = false;
        }
        if (mark)
            d->DrawGlyphString("Times New Roman", ox, oy, "8", c, 0.8f, fsBold | fsItalic);
    }
}

void DrawWestStaffLines(TDrawEngine* d, float x, float y, const TCell& clef, int col, int row) {
    TMainView* mv = MainView();
    const float X = XUnit();
    const float Y = YUnit();
    TCell c = clef;
    const int lastCol = mv->Cols - 1;
    if (c.iEnd > lastCol)
        c.iEnd = lastCol;

    const float xEnd = static_cast<float>(d->GetLeftMarginPx()) + X * static_cast<float>(c.iEnd + 1);
    float x1 = x - 0.2f * X;
    const float y1 = y - 0.7f * Y;
    d->BraceRow = 0;
    {
        TColourGuard colour(d);
        d->CurColor = d->MainLayerColor;
        const bool coloured = mv->mitMiddleLineinRedChecked &&
                              (mv->OutputKind == 0 || (mv->OutputKind == 2 && mv->OutputInColor));
        const int width = static_cast<int>(xEnd - x1);
        // The lines as thick and where the heads are set on them.
        const int thick = StaffLineThickness();
        for (int k = 0; k <= 4; ++k) {
            if (c.Note == kClefPercussion && k != 2)
                continue;
            TColor lineColour = -1;
            if (coloured && k == 2)
                lineColour = 0x0000FF;
            else if (coloured && (k == 0 || k == 4))
                lineColour = 0x008000;
            FillBar(x1, static_cast<float>(StaffLineTop(y1, k)), width, thick, lineColour);
        }
    }

    // The end cell is read from the stored clef cell, as the staff was laid out.
    TCell stored;
    GetCell(stored, col, row, 0, -1);
    const int endCol = std::min<int>(stored.iEnd, lastCol);
    TCell endCell;
    if (endCol >= 0)
        GetCell(endCell, endCol, row, 0, -1);
    const bool endLine = !(c.playDur & sbHideEndLine) && !(endCol >= 0 && endCell.cellType == ctTimeSig);
    const int barW = static_cast<int>(0.12f * X);

    if (c.markType == kGrandStaffBrace) {
        // A partner clef below, even directly on the next row, gets the brace.
        const int r = LastRowBeforeNextClef(d, col, row);
        if (r >= 0) {
            x1 += 0.5f * X;
            d->BraceRow = r + 1;
            c.jEnd = r + 1;
            DrawStaffBraceMark(d, x1 - X, y1, -1, row, c, true);
            if (endLine)
                FillBar(xEnd, y1, barW, static_cast<int>(Y * static_cast<float>(c.jEnd - row + 1) + 0.12f * X), -1);
        } else {
            FillBar(x1, y1, static_cast<int>(0.02f * X), static_cast<int>(Y), -1);
            if (endLine)
                FillBar(xEnd, y1, barW, static_cast<int>(Y + 0.12f * X), -1);
        }
        return;
    }
    if (ReducedRun(d))
        return;
    if (c.playDur & sbStartLine)
        FillBar(x1, y1, barW, static_cast<int>(Y + 0.12f * X), -1);
    if (endLine)
        FillBar(xEnd, y1, barW, static_cast<int>(Y + 0.12f * X), -1);
}

int LastRowBeforeNextClef(TDrawEngine*, int col, int row) {
    const TMainView* mv = MainView();
    TCell cell;
    for (int r = row + 1; r < mv->Rows; ++r) {
        if (GetCell(cell, col, r, 0, -1) && IsClefCell(cell))
            return r - 1;
    }
    return -1;
}

TKeySignatureInk KeySignatureInk(TDrawEngine* d, int col, int row) {
    TCell clef;
    if (!GetCell(clef, col, row, 0, -1) || !IsClefCell(clef) || clef.Note == kClefNoKey ||
        static_cast<int32_t>(clef.Attr) <= 0 || (clef.playDur & sbHideKeySignature) || ReducedRun(d) || MeasuringInk())
        return {};
    const TMainView* mv = MainView();
    // Nothing to measure it on.
    if (!mv->OutCanvas)
        return {};
    const int ppi = mv->OutCanvas->PixelsPerInch();
    const std::string key = "keysig|" + std::to_string(MusicFont()) + "|" + std::to_string(clef.Note) + "|" +
                            std::to_string(clef.Attr) + "|" + std::to_string(clef.fontSizeR) + "|" +
                            std::to_string(WestCellOffset(clef, col, row)) + "|" + std::to_string(clef.yAdj) + "|" +
                            std::to_string(clef.option & kOptRepeatDots) + "|" + std::to_string(clef.playDur & (sbHideKeySignature | sbHideClef)) + "|" +
                            std::to_string(clef.iEnd > col) + "|" + std::to_string(XUnit()) + "x" +
                            std::to_string(YUnit()) + "|" + std::to_string(WestNoteGlyphStretch()) + "@" +
                            std::to_string(ppi);
    // Where each row of its ink ends (none for a key that draws no sign),
    // kept for every header of the same key: the first note of each system
    // asks it.
    thread_local std::map<std::string, TKeySignatureInk> known;
    auto it = known.find(key);
    if (it == known.end()) {
        const int reach = 4 * std::max(mv->GetCellHeight(), 8) + 4 * std::max(mv->GetCellWidth(), 8);
        int8_t kept[7];
        std::copy(std::begin(KeyAccidentals), std::end(KeyAccidentals), kept);
        const TInkBox ink = MeasureInk(key, reach, [&](float px, float py) {
            keySignatureOnly = true;
            DrawWestStaffHeader(d, px, py, clef, col, row);
            keySignatureOnly = false;
        });
        std::copy(std::begin(kept), std::end(kept), std::begin(KeyAccidentals));
        TKeySignatureInk found;
        found.top = ink.top;
        found.step = ink.step;
        found.grown = KeySignatureGrowth(KeyAccidentalCount(static_cast<int32_t>(clef.Attr))) * XUnit();
        for (std::size_t i = 0; i < ink.rowLeft.size(); ++i)
            found.rowRight.push_back(ink.rowLeft[i] < ink.rowRight[i] ? ink.rowRight[i] : -1.0e9f);
        if (known.size() > 256)
            known.clear();
        it = known.emplace(key, std::move(found)).first;
    }
    TKeySignatureInk found = it->second;
    found.point = WestCellPointOnPage(*d, col, row);
    return found;
}

float KeySignatureRightPx(TDrawEngine* d, int col, int row) {
    return KeySignatureInk(d, col, row).RightPx();
}

// ---------------------------------------------------------------- key signatures

namespace {

// The key signature's signs stand a fifth of a row apart; the glyph of each
// is drawn this many columns right of its sign's place, a sharp at 0.7 of
// the size of an accidental before a head (1.5), a flat at 1.3.
constexpr float kKeySignStep = 0.2f;
constexpr float kKeyGlyphAt = 1.25f;
constexpr float kKeySharpFactor = 0.7f;
constexpr float kSignGlyphSize = 1.5f;
constexpr float kKeyFlatSize = 1.3f;
// The music font's sharp, flat and natural.
constexpr uint8_t kKeySharpCode = 35, kKeyFlatCode = 98, kKeyNaturalCode = 110;

// A key signature's glyph `code` as the drawing sets it, its size on rows of
// the page's own height `size`: on stretched rows as much larger as the
// heads, grown left of its ink's right edge as a note's sign is
// (WestSignGlyphGrowth).
struct TKeyGlyph {
    float size; // its font size
    float back; // how far left of its place its origin moves, in columns
};
TKeyGlyph KeyGlyph(uint8_t code, float size) {
    return {size * WestNoteGlyphStretch(), WestSignGlyphGrowth(kMusical, code, size)};
}

// Where the first sign of a key signature stands right of the header's
// point, in columns: a tenth of a column in, a tenth more after the bass
// clef and a fifth more after the C clefs (not so the naturals of a key
// cancellation).
float KeyFirstSignAt(int clefNote, bool cancel) {
    float at = 0.1f;
    if (!cancel) {
        if (clefNote == -2)
            at += 0.1f;
        else if (clefNote == -3 || clefNote == -5)
            at += 0.2f;
    }
    return at;
}

// Where a music-font glyph's ink lies across, in em of the size asked for
// from the point it is drawn at: its glyph's box; without one (no font to
// measure) from its origin as far as it advances, as its second form is
// drawn about as wide.
void GlyphInkEm(const char* face, uint8_t code, float& left, float& right) {
    const TTextInkEm ink = LegacyGlyphInkEm(face, code);
    if (!ink.empty) {
        left = ink.left;
        right = ink.right;
        return;
    }
    left = 0.0f;
    right = 0.0f;
    for (const TLegacyGlyphEntry& entry : LegacyGlyphTable())
        if (entry.code == code && std::string(entry.face) == face)
            right = entry.glyph.advance;
}

float keySignWidthScale = 1.0f;

// Where a key signature's sharp (or flat) puts its ink across, in staff
// spaces from the point its glyph is set at: the glyph's box at the size the
// drawing sets it, on stretched rows grown left of its right edge as the
// drawing grows the glyph (KeyGlyph) and the picture drawn without it,
// widened about its left edge by the test hook.
void KeySignInk(bool sharp, float& left, float& right) {
    // A glyph of drawing size f is set in a font of f draw units: its em in
    // rows as the page's proportions have it, a row being four spaces.
    const float emSpaces = kSpacesPerRow * FontEmRows();
    const float size = sharp ? kSignGlyphSize * kKeySharpFactor : kKeyFlatSize;
    GlyphInkEm(kMusical, sharp ? kKeySharpCode : kKeyFlatCode, left, right);
    left *= size * emSpaces;
    right *= size * emSpaces;
    left = right - (right - left) * WestNoteGlyphStretch();
    right = left + (right - left) * keySignWidthScale;
}

} // namespace

float& KeySignWidthScaleForTest() {
    return keySignWidthScale;
}

float KeySignWidth(bool sharp) {
    float left = 0.0f, right = 0.0f;
    KeySignInk(sharp, left, right);
    return right - left;
}

float KeySignatureReach(int count, int clefNote) {
    const int n = std::min(std::abs(count), 7);
    if (n == 0 || ClefColumn(clefNote) < 0)
        return 0.0f;
    // The header's point stands 0.2 column into the clef cell (the cell's
    // point), and a staff's own header moves it further; a row is four
    // spaces, a column its share of them.
    const float kColumn = kSpacesPerRow / ColumnsPerRow();
    const float first = (kWestCellPoint + kHeaderInset + KeyFirstSignAt(clefNote, false) + kKeyGlyphAt) * kColumn;
    float left = 0.0f, right = 0.0f;
    KeySignInk(count > 0, left, right);
    return first + static_cast<float>(n - 1) * kKeySignStep * kSpacesPerRow + right;
}

float KeySignatureGrowth(int count) {
    const int n = std::min(std::abs(count), 7);
    // A row is ColumnsPerRow columns, on rows of the page's own height that
    // many fewer by the rows' stretch.
    const float stretch = WestNoteGlyphStretch();
    if (n < 2 || stretch <= 1.0f)
        return 0.0f;
    return static_cast<float>(n - 1) * kKeySignStep * ColumnsPerRow() * (1.0f - 1.0f / stretch);
}

float KeySignatureReachOfKey(int keyCode, int clefNote) {
    return KeySignatureReach(KeyAccidentalCount(keyCode), clefNote);
}

void DrawKeySignature(TDrawEngine* d, float x, float y, TCell clef, bool cancel) {
    if (ReducedRun(d))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    if (cancel)
        y += StaffHeaderDown(*d, clef);
    float xK = x + KeyFirstSignAt(clef.Note, cancel) * X;
    if (clef.fontSizeR < 0.9f)
        xK -= 0.3f * X;
    clef.fontSizeR = 1.0f;
    const float w = kKeySignStep * Y;
    const int column = ClefColumn(clef.Note);
    if (column < 0)
        return;
    const float yK = y;
    const int count = KeyAccidentalCount(static_cast<int32_t>(clef.Attr));
    const int r = RoundToInt(clef.yAdj);
    for (int i = std::abs(count); i >= 1; --i) {
        const float ax = xK + static_cast<float>(i - 1) * w;
        if (count > 0) {
            const TKeyStep& k = kSharpSteps[i - 1][column];
            DrawKeySharp(d, ax, yK + k.step * StepPixels(Y), OctaveMove(k.sel, r), clef, kKeySharpFactor,
                         cancel);
            KeyAccidentals[kSharpLetters[i - 1]] = 1;
        } else {
            const TKeyStep& k = kFlatSteps[i - 1][column];
            DrawKeyFlat(d, ax, yK + k.step * StepPixels(Y), OctaveMove(k.sel, r), clef, 1.0f, cancel);
            KeyAccidentals[kFlatLetters[i - 1]] = 2;
        }
    }
}

void DrawKeyCancel(TDrawEngine* d, float x, float y, int col, int row) {
    const int clefCol = FindClefColLeft(col - 1, row);
    if (clefCol < 0)
        return;
    TCell clef;
    GetCell(clef, clefCol, row, -1, -1);
    clef.fontSizeR = 1.0f;
    DrawKeySignature(d, x, y, clef, true);
}

void DrawKeySharp(TDrawEngine* d, float x, float y, int n, const TCell& clef, float f, bool natural) {
    const float X = XUnit();
    const float Y = YUnit();
    y += static_cast<float>(n) * 0.85f * Y;
    if (natural) {
        const TKeyGlyph glyph = KeyGlyph(kKeyNaturalCode, 1.5f * f);
        DrawNaturalGlyph(d, x - (0.1f + glyph.back) * X, y - 1.68f * Y, clef, glyph.size);
    } else if (MusicFont()) {
        const TKeyGlyph glyph = KeyGlyph(kKeySharpCode, kSignGlyphSize * f);
        DrawSharpGlyph(d, x + (kKeyGlyphAt - glyph.back) * X, y - 1.675f * Y, clef, glyph.size);
    } else {
        const float dx = (clef.Note == kClefTreble || clef.Note == kClefBass) ? 1.35f : 1.3f;
        DrawSharpVector(d, x + dx * X, y - 0.7f * Y, clef, 1.5f * f, 2);
    }
}

void DrawKeyFlat(TDrawEngine* d, float x, float y, int n, TCell clef, float, bool natural) {
    if (ReducedRun(d))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    y += static_cast<float>(n) * 0.85f * Y;
    if (natural) {
        const TKeyGlyph glyph = KeyGlyph(kKeyNaturalCode, 1.1f);
        DrawNaturalGlyph(d, x - 0.05f * Y - glyph.back * X, y - 1.23f * Y, clef, glyph.size);
    } else if (MusicFont()) {
        const TKeyGlyph glyph = KeyGlyph(kKeyFlatCode, kKeyFlatSize);
        DrawFlatGlyph(d, x + (kKeyGlyphAt - glyph.back) * X, y - 1.4f * Y, clef, glyph.size);
    } else {
        // Its picture grows as a note's does: left of its right edge.
        const float back = WestSignPictureGrowth(DrawFlatBitmap, kKeyFlatSize, clef.fontSizeR);
        DrawFlatBitmap(d, x + (1.25f - back) * X, y - 0.615f * Y, clef, kKeyFlatSize * WestNoteGlyphStretch());
    }
}

// ---------------------------------------------------------------- braces

void DrawStaffBraceMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, bool bar) {
    const int n = cell.jEnd - row;
    if (n < 0)
        return;
    const int c = std::min(n, 6);
    const float W = XUnit();
    const float H = YUnit();
    const float g = 0.05f * H * static_cast<float>(cell.markHAdj);
    // Rows stand one base unit apart, as the cell loop places them.
    const float YE = static_cast<float>(d->GetBaseYUnit() * (cell.jEnd + 1) + d->GetTopMarginPx());
    const float top = y - g;
    const float bottom = YE + MarkOffsetDownOnRow(*d, cell, col, row) + g +
                         0.05f * H * static_cast<float>(cell.MarkY + cell.EndYAdj);
    TColourGuard colour(d);
    d->CurColor = d->MainLayerColor;

    float xl;
    if (col != 0 && IsClefCell(cell))
        xl = x - 0.52f * W;
    else if (col != 0)
        xl = x - 0.5f * W;
    else
        xl = x - 1.02f * W;
    const float fn = static_cast<float>(n);
    const float fc = static_cast<float>(c);
    if (n >= 7 || !MusicFont()) {
        d->DrawSymbolBitmap(xl + W * (0.3f - 0.1f * fn) + 0.4f * W, top, W * (0.3f + 0.1f * fn), siBrace2,
                            bottom - top);
    } else {
        const float gx = xl + W * (0.52f - 0.01f * fc * fc);
        const float gy = y - H * (0.1f * (fn - 2.0f) + 0.85f);
        const float size = 0.97f * (fn + 1.0f);
        const float widthFactor = 1.0f / (fn + 1.0f) + 0.04f * (fc - 2.0f);
        // The brace spans the rows whatever the size of the clef it is kept
        // with: a clef typed on its own cell is drawn small.
        TCell fullSize = cell;
        fullSize.fontSizeR = 1.0f;
        d->DrawCharGlyph2(kMusical, gx, gy, 167, fullSize, size, 0, widthFactor);
        d->DrawCharGlyph2(kMusical, gx, gy + 0.5f * H * (fn - 2.0f) + 1.52f * H, 234, fullSize, size, 0, widthFactor);
    }
    if (bar)
        FillBar(xl + 1.02f * W, top, static_cast<int>(0.12f * W), static_cast<int>(bottom - top), -1);
    if (IsJianpuMusicRow(row))
        DrawRepeatDotsColumn(d, xl + 1.15f * W, y, row, cell);
}

void DrawRepeatDotsColumn(TDrawEngine* d, float x, float y, int firstRow, TCell cell) {
    const float H = YUnit();
    if (firstRow < cell.jEnd)
        y -= 0.15f * H;
    if (!(cell.option & kOptRepeatDots))
        return;
    for (int r = firstRow; r <= cell.jEnd; ++r) {
        const float i = static_cast<float>(r - firstRow);
        if (!IsJianpuMusicRow(r))
            continue;
        DrawDotGlyph(d, x, y + (i - 0.25f) * H, cell, 1.4f, -1);
        DrawDotGlyph(d, x, y + i * H, cell, 1.4f, -1);
    }
}

// ---------------------------------------------------------------- cells

namespace {

// How far left a rest moves for the accidental of the note in the next column,
// which stands left of its head and reaches back into the rest's column: the
// rest and its dots keep an eighth of a column clear of it, using the room of
// an empty column before them (at most three quarters of it); with no empty
// column before, the rest stays.
float RestRoomForNextSign(int col, int row, const TCell& rest) {
    const TCell* next = CellAtAddress(col + 1, row);
    const TCell* before = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
    if (!next || !before || !IsEmptyCell(*before))
        return 0.0f;
    const float signLeft = 1.0f + HeadSignLeft(*next);
    const float need = WestRestRight(rest, MainView()->DrawSizeFactor) + 0.125f - signLeft;
    return need > 0.0f ? std::min(need, 0.75f) * XUnit() : 0.0f;
}

} // namespace

void DrawWestCellDispatch(TDrawEngine* d, float x, float y, int col, int row, TCell& cell) {
    SetPenStyle(psSolid);
    int code = cell.Note;
    if (CurLayer == 1) {
        TCell base;
        GetCell(base, col, row, 0, -1);
        code = base.Note;
    }
    if (code == kClefNoKey) {
        if (CurLayer == 0)
            DrawKeyCancel(d, x, y, col, row);
        return;
    }
    if (code >= kBarRepeatStart && code <= kBarSingle) {
        ClearBarAccidTable();
        return;
    }
    if (cell.Note >= kRestLongest && cell.Note <= kRest128th)
        DrawWestRest(d, x + WestCellOffset(cell, col, row) - RestRoomForNextSign(col, row, cell), y, cell);
    else
        DrawWestCell(d, x, y, col, row, cell);
}

float WestCellOffset(const TCell& cell, int col, int row) {
    return CellMovedAcross(MainView()->DrawEngine, cell, col, row);
}

bool IsWestNoteGroupCell(const TCell& cell) {
    return IsShrinkCell(cell) || (IsGraceCell(cell) && !(cell.option & kOptGrace));
}

void DrawWestCell(TDrawEngine* d, float x, float y, int col, int row, TCell& cell) {
    x += WestCellOffset(cell, col, row);
    if (IsWestNoteGroupCell(cell)) {
        // A grace cell inside an open group neither joins nor breaks it.
        const bool keep = d->BeamMode != 0 && IsGraceNoteCell(cell);
        const int mode = d->BeamMode;
        const std::vector<TFPoint4> points = keep ? d->BeamPoints : std::vector<TFPoint4>();
        d->BeamPoints.clear();
        DrawWesternNoteGroup(d, x, y, col, row, cell);
        d->BeamPoints.clear();
        if (keep) {
            d->BeamMode = mode;
            d->BeamPoints = points;
        }
        if (cell.option & kOptNoteNameHint)
            DrawNoteNameHint(d, col, row);
        return;
    }

    if (cell.option & (kOptBeamStart | kOptCrossBeamStart)) {
        d->BeamPoints.clear();
        if (CombineTailEndCol(col + 1, row) > 0) {
            d->BeamStartCol = col;
            d->BeamMode = 1;
        }
        if (FindCrossStaffEndCol(d, col, row) > 0) {
            d->BeamStartCol = col;
            d->BeamMode = 2;
        }
    }
    TFPoint4 point = DrawWesternNote(d, x, y, col, row, cell, cell);
    if (cell.option & kOptStemJoinedAbove)
        DrawStemLink(d, col, row, cell);
    const bool beamed = JoinsOpenBeam(d, cell);
    if (beamed) {
        point.x2 = static_cast<float>(col);
        d->BeamPoints.push_back(point);
    }
    if (d->BeamMode == 0 && (cell.option & kOptNoteNameHint))
        DrawNoteNameHint(d, col, row);

    if (cell.option & kOptBeamEnd) {
        DrawBeamedGroup(d, row);
        OwnSmallNote(col, row, 0);
        d->BeamPoints.clear();
        d->BeamMode = 0;
    } else if (cell.option & kOptCrossBeamEnd) {
        int clefCol = col;
        if (FindClefLeft(clefCol, row) == -2)
            DrawCrossStaffGroup(d, d->BeamStartCol, col, row);
        OwnSmallNote(col, row, 0);
        d->BeamPoints.clear();
        d->BeamMode = 0;
    }

    // A slashed grace note on its own has the slash at its stem's end; the
    // beam of a group of them draws one across its first stem.
    if ((cell.option & kOptGrace) && !beamed)
        DrawGraceSlash(x, static_cast<float>(d->WestPlaceOf(col, row).stemEndY), IsStemFlipped(cell));

    // A grace note is slurred to the note after it; the grace notes of a run
    // are not slurred to each other.
    if (col > 0 && !IsGraceNoteCell(cell)) {
        TCell left;
        GetCell(left, col - 1, row, -1, -1);
        if (IsGraceNoteCell(left)) {
            DrawWesternTie(d, col, col - 1, row, cell);
        } else if (IsEmptyCell(left) && col >= 2) {
            TCell second;
            GetCell(second, col - 2, row, -1, -1);
            if (IsGraceNoteCell(second))
                DrawWesternTie(d, col, col - 2, row, cell);
        }
    }
}

TFPoint4 GraceSlashLine(float x, float h, bool up) {
    const float X = XUnit();
    const float Y = YUnit();
    if (up)
        return {x + 0.3f * X, h + 0.3f * Y, x + 0.8f * X, h + 0.15f * Y};
    return {x - 0.05f * X, h - 0.3f * Y, x + 0.4f * X, h - 0.15f * Y};
}

void DrawGraceSlash(float x, float h, bool up) {
    const TFPoint4 line = GraceSlashLine(x, h, up);
    DrawLine(line.x1, line.y1, line.x2, line.y2);
}

void DrawStemLink(TDrawEngine* d, int col, int row, const TCell& cell) {
    const TMainView* mv = MainView();
    const int dr = cell.dot;
    const int dc = cell.UL;
    if (dr > 0 || row + dr < 0 || col + dc < 0 || col + dc >= mv->Cols)
        return;
    const TCell* other = CellAtAddress(col + dc, row + dr);
    if (!other || !IsWestNoteCell(*other, 1))
        return;
    const TWestPlace there = d->WestPlaceOf(col + dc, row + dr), here = d->WestPlaceOf(col, row);
    const float X = XUnit();
    SetPenWidthScaled(0.04f * cell.fontSizeR);
    const float cOther = static_cast<float>(there.x);
    const float eOther = static_cast<float>(there.stemEndY);
    const float cThis = static_cast<float>(here.x);
    const float eThis = static_cast<float>(here.stemEndY);
    const bool up = IsStemFlipped(cell);
    if (up && !IsStemFlipped(*other)) {
        DrawLine(cOther - 0.25f * X, eOther, cThis + 0.31f * X, eThis + 1.0f);
    } else if (dc == 0) {
        const float lx = up ? cOther + 0.295f * X : cOther - 0.26f * X;
        DrawLine(lx, eOther, lx, eThis);
    }
    SetPenWidthScaled(0.027f);
}

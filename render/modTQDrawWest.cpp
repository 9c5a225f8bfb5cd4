#include "render/modTQDrawWest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQNoteLetter.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "render/modTQUnits.h"
#include "render/modTQWestStaff.h"
#include "render/modTQMarkGlyphs.h"
#include "render/modTQCrossStaff.h"
#include "render/modTQMarkWaves.h"
#include "render/modTQNoteHint.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "render/modTQDrawJianpu.h"
#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQBarLine.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQDrawScaleView.h"
#include "render/modTQMainView.h"
#include "render/modTQViewQuery.h"

namespace {

const char* const kMusical = "MusicalSymbols";

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
bool MusicFont() { return MusicFontInstalled(kMusical); }
bool StemUp(const TCell& cell) { return IsStemFlipped(cell); }
// Head glyphs are used only when zoomed in (the printer's pages are zoomed
// to its resolution, and get them too).
bool Zoomed(const TDrawEngine*) { return MainView()->Zoom > 1.2; }

// a + b (f - 1): an offset with its size term.
float Sz(float a, float b, float f) { return a + b * (f - 1.0f); }

TRect BoxOf(float l, float t, float r, float b) { return TRect{RoundToInt(l), RoundToInt(t), RoundToInt(r), RoundToInt(b)}; }

// Row tops as the cell loop places them.
float RowTop(const TDrawEngine* d, int row) {
    return static_cast<float>(row * d->GetBaseYUnit() + d->GetTopMarginPx());
}

// Positions are trusted only within this many steps of the middle line, so a
// damaged value cannot make a ledger loop run away.
constexpr int kMaxPosition = 200;
int ClampPos(int p) { return std::clamp(p, -kMaxPosition, kMaxPosition); }

// The highest a stem going up from (col, row) may reach: a quarter space
// below the lowest head's ink (WestHeadReach past its centre) of a note in
// the same column of the staff in the row above or the one above that (drawn
// already: its head's centre is stored); else no limit (a very small y).
float StemCeiling(int col, int row) {
    const int upper = row > 0 ? FindWestRowBack(row - 1) : -1;
    if (upper < 0 || row - upper > 2)
        return -1.0e9f;
    const TCell* above = CellAtAddress(col, upper);
    const int aboveHead = WestPlaceOf(col, upper).headY;
    if (!above || !IsWestNoteCell(*above) || aboveHead == 0)
        return -1.0e9f;
    int steps = 0; // from the last (highest) head drawn down to the main, lowest, one
    for (const TWestChord& item : above->westChordArray())
        steps += item.interval;
    const float step = 0.125f * YUnit();
    return static_cast<float>(aboveHead) + static_cast<float>(steps) * step + 2.0f * WestHeadReach() * step +
           0.5f * step;
}

} // namespace

TColor GetHighlightColor(const TDrawBaseObj* d) {
    return CurLayer == MainView()->btnLayerImageIndex - 60 ? d->EditLayerHighlightColor
                                                              : d->OtherLayerHighlightColor;
}

// ---------------------------------------------------------------- notes

namespace {

// The music font's black and half heads: 1.18 staff spaces wide, one high
// (at size 1).
constexpr float kHeadWidthSpaces = 1.18f, kHeadHeightSpaces = 1.0f;
float headWidthScale = 1.0f, headHeightScale = 1.0f;
// A head fills its stretched space (as the head pictures do), its box and
// the stem on its edge stand where they are set in spaces, and a flag
// hangs from its stem's end.
float NoteGlyphStretch() {
    return WestNoteGlyphStretch();
}
// The width of a black or half head's box at size 1, in staff spaces.
float HeadWidthSpaces() {
    return kHeadWidthSpaces * headWidthScale;
}
// Its height, in staff spaces.
float HeadHeightSpaces() {
    return kHeadHeightSpaces * headHeightScale;
}
// A black or half head (size 1) has the middle of its ink 0.2 row above its
// origin, and its box, which its stem and beams take, from 0.32 to 0.09 row
// above the origin.
constexpr float kHeadOriginMiddle = 0.2f, kHeadBoxTop = 0.32f, kHeadBoxBottom = 0.09f;
// Its box starts a fifth of a column left of the chord's point, a fifth
// more a size step; a black head's box rises 0.12 row a size step, a half
// head's 0.17, and its bottom falls 0.15 row a size step, a half head's 0.1.
constexpr float kHeadBoxLeft = -0.2f, kHeadBoxLeftPerSize = -0.2f;
constexpr float kBlackBoxTopPerSize = 0.12f, kHalfBoxTopPerSize = 0.17f;
constexpr float kBlackBoxBottomPerSize = 0.15f, kHalfBoxBottomPerSize = 0.1f;
// The music font's black and half head glyphs, in fonts 1.55 and 1.5 times
// the note's size; the black one's origin on its box's left, the half one's
// 0.18 column left of the chord's point (a fifth more a size step).
constexpr int kBlackHeadCode = 246, kHalfHeadCode = 250;
constexpr float kBlackHeadSize = 1.55f, kHalfHeadSize = 1.5f, kHalfGlyphX = -0.18f, kHalfGlyphXPerSize = -0.2f;
// A whole head: the music font's glyph, in a font half as large again as the
// note, its text origin kWholeGlyphX columns left of the chord's point
// (kWholeGlyphXPerSize further a size step).
constexpr int kWholeHeadCode = 119;
constexpr float kWholeHeadSize = 1.5f, kWholeGlyphX = -0.3f, kWholeGlyphXPerSize = -0.4f;
// Its box, which its sign is set from, starts kWholeBoxLeft columns left of
// the chord's point (kWholeBoxLeftPerSize further a size step).
constexpr float kWholeBoxLeft = -0.32f, kWholeBoxLeftPerSize = -0.34f;
// A factor on the head glyphs' box about its middle (1 normally).
float headInkScale = 1.0f;
// A flag on a stem going up: the music font's glyph of one flag (an
// eighth's) or of two (a 16th's, and under the further flags of shorter
// notes), kFlagSize times the staff's size, its text origin kFlagUpX columns
// right of the stem's left side and kFlagUpY rows below its end (each a
// further PerSize a size step).
constexpr int kFlagUpCode = 106, kFlagsUpCode = 107;
constexpr float kFlagSize = 1.2f;
constexpr float kFlagUpX = -0.42f, kFlagUpXPerSize = -0.41f, kFlagUpY = -0.4f, kFlagUpYPerSize = -0.4f;
float flagInkScale = 1.0f;
// An engraved staff line is about 0.13 of a staff space thick.
constexpr float kStaffLineSpaces = 0.13f;

// A note cell's drawing point stands 0.2 column into the cell (the drawers'
// point), and its chord's point 0.2 column further.
constexpr float kCellPoint = kWestCellPoint, kChordInset = 0.2f;

// Ledger lines start a tenth of a column right of the chord's point and reach
// left of there by half a head: 0.43 column for a black or half head of size
// 1, 0.48 and a further 0.02 under a whole note's wider head; 2.4 times as far
// where a second among them is set aside left of a stem going down.
constexpr float kLedgerStart = 0.1f, kLedgerAsideLeft = 2.4f;
// Right of where they start they reach half a head (times the staff's size
// factor) and a twentieth of a column, 2.5 times half a head where a second
// among them is set aside right of a stem going up.
constexpr float kLedgerRightExtra = 0.05f, kLedgerAsideRight = 2.5f;
float ledgerReachScale = 1.0f;
bool WholeHeadInk(float f, float staffSize, float& left, float& right);
// How much wider the heads of a note of size f are drawn on stretched rows
// than on rows of the page's own height, in columns: a head grows right of
// where it starts, a black or half one as its box, a whole one as its glyph.
float HeadWidening(bool whole, float f) {
    float width = f * WestHeadWidthColumns();
    float left = 0.0f, right = 0.0f;
    if (whole && WholeHeadInk(f, 1.0f, left, right))
        width = right - left;
    return width * (1.0f - 1.0f / NoteGlyphStretch());
}
// Where ledger lines start, in columns right of the chord's point: under
// the middle of the heads as drawn.
float LedgerStart(bool whole, float f) {
    return kLedgerStart + 0.5f * HeadWidening(whole, f);
}
float LedgerHalfOf(bool whole, float f) {
    return (whole ? 0.48f : 0.43f * f) * ledgerReachScale * NoteGlyphStretch();
}
float LedgerHalf(const TCell& cell) {
    return LedgerHalfOf(IsWholeNoteValue(cell), cell.fontSizeR);
}
// How far ledger lines reach right of where they start: half a head h, the
// staff's size factor g, a column X wide (in pixels, or in columns with X 1).
float LedgerRightPastStart(float h, float g, float X, bool asideRight) {
    return asideRight ? kLedgerAsideRight * h : h * g + kLedgerRightExtra * X;
}
float LedgerExtra(const TCell& cell) {
    return IsWholeNoteValue(cell) ? 0.02f : 0.0f;
}
// The white a note's ink keeps from a bar line in the column before, in
// rows (a quarter space).
constexpr float kBarWhiteRows = 1.0f / 16.0f;
// How far right the note being drawn moved in its cell to clear what stands
// before it, in pixels: its dots, placed by its column, move with it.
float gNoteMoved = 0.0f;

// Where the box of a black or half head of size f starts, which a stem going
// down stands on: in columns from where the chord is drawn (kChordInset into
// its point).
float HeadBoxLeftColumns(float f) { return Sz(kHeadBoxLeft, kHeadBoxLeftPerSize, f); }

// Where the box of a whole head of size f starts, in columns from where the
// chord is drawn: about the middle of a black head's, and wider.
float WholeHeadBoxLeftColumns(float f) { return Sz(kWholeBoxLeft, kWholeBoxLeftPerSize, f); }

// Where a head's box starts in its cell, in columns, which its sign is set
// from, as large as the note (size f).
float HeadBoxLeftInCell(bool whole, float f = 1.0f) {
    return kCellPoint + kChordInset + (whole ? WholeHeadBoxLeftColumns(f) : HeadBoxLeftColumns(f));
}

// How far a sign of kind 1..9 reaches left of the box of its head of size f
// on the staff being drawn (or one of size `staff`), in columns: where the
// music font's glyph box puts its ink as the sign is drawn, or the ink of the
// picture drawn in its place.
float SignReach(int kind, float f = 1.0f, float staff = WestDrawnStaffSize()) {
    const int k = kind >= 1 && kind <= 9 ? kind : 1;
    float left = 0.0f, right = 0.0f;
    if (WestSignInkColumns(k, left, right, f, staff))
        return -left;
    TWestSignInk ink;
    return WestSignPictureInk(k, ink, f, staff) ? -ink.left : 0.0f;
}
// A sign after a blank column stands a twentieth of a row further left (in
// rows, ColumnsPerRow columns each).
constexpr float kSignAfterBlankRows = 0.05f;
// Whether the cell before (col, row) is blank, where a sign stands further left.
bool BlankBefore(int col, int row) {
    TCell left;
    return col > 0 && GetCell(left, col - 1, row, -1, -1) && left.Note == kBlankCode;
}
float signInkScale = 1.0f;
// How far a sign of kind 1..9 before a head of size f reaches above or below
// the middle of its head, in steps: where its glyph's box puts its ink as the
// sign is drawn, or the ink of the picture drawn in its place, as tall as the
// test hook makes it.
float SignInkSteps(int kind, bool above, float f = 1.0f) {
    const int k = kind >= 1 && kind <= 9 ? kind : 1;
    float top = 0.0f, bottom = 0.0f;
    TWestSignInk ink;
    if (!WestSignInkRows(k, top, bottom, f) && WestSignPictureInk(k, ink, f)) {
        top = ink.top;
        bottom = ink.bottom;
    }
    return (above ? -top : bottom) * kStepsPerRow * signInkScale;
}
// The white two signs of one column keep between them, in steps.
constexpr float kSignColumnWhite = 0.4f;

} // namespace

int HeadSignKind(uint32_t attr, uint32_t option) {
    if (attr == kNoAttr || (option & kOptHideHead))
        return 0;
    const int kind = static_cast<int>(attr & kAccidMask);
    return kind >= 1 && kind <= 9 ? kind : 0;
}

namespace {

// How far left of its head's box a sign stands in the column the writer
// placed it in (the head's option): `columns` on a staff of size `staff`,
// where the columns do not carry the staff's size and the sign is set at it
// as its drawing is (SignDrawnScale); after a blank column `blanks` steps of
// kSignAfterBlankRows further, in rows, which carry it.
struct TSignOwnColumn {
    float columns, blanks;
};
TSignOwnColumn SignOwnColumn(uint32_t option, float staff) {
    const bool colA = (option & kOptAccidShiftA) != 0;
    const bool colB = (option & kOptAccidShiftB) != 0;
    const float column = colA && colB ? 0.5f : colB ? 0.2f : colA ? 0.1f : 0.0f;
    return {column * staff, colB && !colA ? 3.0f : colA || colB ? 2.0f : 1.0f};
}

// The left edge of a head's sign (attribute and option of the head) in
// columns from the cell's left edge, the head's box starting `head` columns
// into its cell, the sign in its column left of the head, further left after
// a blank column (`blank`), as the drawing sets it before a head of size f on
// the staff being drawn; 1 where it draws none.
float SignLeft(uint32_t attr, uint32_t option, float head, bool blank, float f) {
    const int kind = HeadSignKind(attr, option);
    if (kind == 0)
        return 1.0f;
    const TSignOwnColumn own = SignOwnColumn(option, WestDrawnStaffSize());
    const float blanks = blank ? own.blanks : 0.0f;
    return head - own.columns - blanks * kSignAfterBlankRows * ColumnsPerRow() - SignReach(kind, f);
}

// The columns of the signs of a chord cell, for each head (the main one
// first, then the chord's in order), in columns left of the column nearest
// the heads. A chord whose signs the writer placed in its own columns, a
// small, cross-staff or grace chord keeps every sign in one column.
std::vector<float> CellSignShifts(const TCell& note) {
    const std::vector<TWestChord>& chord = note.westChordArray();
    std::vector<float> shifts(chord.size() + 1, 0.0f);
    if (chord.empty() || note.fontSizeR < 0.99f || IsCrossStaff(note) || IsGraceCell(note) ||
        (note.option & kOptGrace))
        return shifts;
    constexpr uint32_t kOwnColumn = 0x800000u | 0x1000000u;
    std::vector<TChordSign> signs;
    std::vector<std::size_t> heads;
    int pos = static_cast<int>(note.yAdj);
    for (std::size_t k = 0; k <= chord.size(); ++k) {
        const uint32_t attr = k == 0 ? note.Attr : chord[k - 1].attr;
        const uint32_t option = k == 0 ? note.option : chord[k - 1].option;
        if (k > 0)
            pos -= chord[k - 1].interval;
        if (const int kind = HeadSignKind(attr, option)) {
            if (option & kOwnColumn)
                return shifts;
            signs.push_back({pos, kind});
            heads.push_back(k);
        }
    }
    const std::vector<float> placed = ChordSignShifts(signs, note.fontSizeR);
    for (std::size_t i = 0; i < heads.size(); ++i)
        shifts[heads[i]] = placed[i];
    return shifts;
}

float RoomAfterStemBefore(int col, int row, const TCell& cell);

// How far a head set aside to the other side of the stem moves, in columns:
// a whole head of size f (g the staff's size factor), or a black or half one.
float AsideColumns(bool whole, float f, float g) {
    return whole ? Sz(g < 0.9f ? 0.52f : 0.73f, 0.88f, f) : Sz(g < 0.9f ? 0.4f : 0.6f, 0.57f, f);
}

// How far left of the others a chord sets a head aside, in columns: a whole
// head always goes left, a black or half one left of a stem going down (right
// of one going up).
float AsideLeftColumns(const TCell& cell, float g) {
    const bool whole = IsWholeNoteValue(cell);
    return !WestHeadAsideGoesRight(whole, StemUp(cell)) ? AsideColumns(whole, cell.fontSizeR, g) : 0.0f;
}

// How far left of the others a chord sets a head aside, in pixels.
float HeadAsideLeft(TDrawEngine* d, const TCell& cell) {
    return AsideLeftColumns(cell, d->GetSizeFactor()) * XUnit();
}

} // namespace

bool WestHeadAsideGoesRight(bool whole, bool stemUp) {
    return !whole && stemUp;
}

float WestHeadReach(float f) {
    return 0.5f * HeadHeightSpaces() * f;
}

float WestHeadMiddleAboveOrigin() {
    return kHeadOriginMiddle;
}

float WestHeadInkDrop() {
    return 0.5f * kStaffLineSpaces;
}

float WestHeadBoxReach(bool above, float f, bool half) {
    // The head's ink moves down with the staff lines
    // and leaves its box where it was; the box grows from the head's origin
    // as the head drawers set it.
    const float drop = WestHeadInkDrop();
    const float top = Sz(kHeadBoxTop, half ? kHalfBoxTopPerSize : kBlackBoxTopPerSize, f);
    const float bottom = Sz(kHeadBoxBottom, half ? -kHalfBoxBottomPerSize : -kBlackBoxBottomPerSize, f);
    return above ? (top - kHeadOriginMiddle) * kSpacesPerRow + drop
                 : (kHeadOriginMiddle - bottom) * kSpacesPerRow - drop;
}

TWestNoteInk WestLoneNoteInk(int value, float stemAdj, float f) {
    TWestNoteInk ink;
    // The head's ink stands with its middle on its line or space as drawn
    // (WestHeadBoxReach), as large as the note.
    const float middle = -kHeadOriginMiddle + WestHeadInkDrop() / kSpacesPerRow;
    ink.left = kChordInset + HeadBoxLeftColumns(f);
    ink.right = ink.left + f * WestHeadWidthColumns();
    ink.bottom = middle + WestHeadReach(f) / kSpacesPerRow;
    // The stem's end as the stem drawer sets it from the head on the middle
    // line at the note's size, stemAdj tenths of a row longer; eight steps a
    // row.
    ink.top = middle + WestStemEndSteps(value, 0, 0, true, stemAdj, f) / kStepsPerRow;
    if (value >= 4 && value <= 5) {
        // The flag hangs from the stem's end, right of the stem, which
        // stands on the head's right edge: its glyph's box where the flag
        // drawer places it, the glyph's em a font of the note's size.
        const int code = value == 4 ? kFlagUpCode : kFlagsUpCode;
        const TTextInkEm box = LegacyGlyphInkEm(kMusical, static_cast<uint8_t>(code));
        if (!box.empty) {
            const float emRows = FontEmRows() * kFlagSize * NoteGlyphStretch() * f;
            const float emColumns = emRows * ColumnsPerRow();
            const float x = ink.right - WestStemWidthColumns(f) + Sz(kFlagUpX, kFlagUpXPerSize, f);
            const float y = ink.top + Sz(kFlagUpY, kFlagUpYPerSize, f);
            // The box as the test hook scales it, about its middle.
            const float middle = 0.5f * (box.top + box.bottom), centre = 0.5f * (box.left + box.right);
            const float half = 0.5f * (box.bottom - box.top) * flagInkScale;
            const float wide = 0.5f * (box.right - box.left) * flagInkScale;
            ink.right = std::max(ink.right, x + (centre + wide) * emColumns);
            ink.top = std::min(ink.top, y + (middle - half) * emRows);
        }
    }
    return ink;
}

float WestSignReach(int kind, bool above) {
    return SignInkSteps(kind, above) / kStepsPerSpace;
}

float& SignInkScaleForTest() {
    return signInkScale;
}

float& LedgerReachScaleForTest() {
    return ledgerReachScale;
}

float LedgerLineLeft(const TCell& note, bool asideLeft) {
    return kCellPoint + kChordInset + LedgerStart(IsWholeNoteValue(note), note.fontSizeR) -
           (asideLeft ? kLedgerAsideLeft : 1.0f) * LedgerHalf(note) - LedgerExtra(note);
}

float LedgerLineRight(bool whole, bool asideRight) {
    return kCellPoint + kChordInset + LedgerStart(whole, 1.0f) +
           LedgerRightPastStart(LedgerHalfOf(whole, 1.0f), 1.0f, 1.0f, asideRight);
}

float WestMovedClearOfBarAtMost(float inkLeft) {
    // The white is a share of a row: in the page's columns.
    return std::max(0.0f, kBarWhiteRows * ColumnsPerRow() - inkLeft);
}

namespace {

// One glyph of a note's flags: its code in the music font and where it
// stands, in rows down from the place the flags start (from the stem's end
// where `atStem`).
struct TFlagGlyph {
    int code;
    float dy;
    bool atStem;
};

// Where a note's flags start, in rows down from its stem's end: kFlagUpY
// under the end of a stem going up, 1.83 rows over the end of one going down.
float FlagStartRows(bool up, float f) {
    return up ? Sz(kFlagUpY, kFlagUpYPerSize, f) : Sz(-1.83f, -1.83f, f);
}

// The glyphs of `flags` flags (an eighth's 1 .. a 256th's 6) on a stem going
// up or down, size f: one or two flags in one glyph, the further ones stacked
// on it.
std::vector<TFlagGlyph> FlagGlyphs(int flags, bool up, float f) {
    if (up) {
        switch (flags) {
        case 1: return {{kFlagUpCode, 0.0f, false}};
        case 2: return {{kFlagsUpCode, 0.0f, false}};
        case 3: return {{kFlagsUpCode, 0.0f, false}, {251, -0.2f, false}};
        case 4: return {{kFlagsUpCode, 0.0f, false}, {kFlagsUpCode, 0.3f, false}};
        case 5: return {{kFlagsUpCode, 0.0f, false}, {kFlagsUpCode, 0.3f, false}, {251, -0.32f, true}};
        default: return {};
        }
    }
    switch (flags) {
    case 1: return {{74, 0.0f, false}};
    case 2: return {{75, 0.0f, false}};
    case 3: return {{75, 0.0f, false}, {74, Sz(-0.27f, -0.27f, f), false}};
    case 4: return {{75, 0.0f, false}, {75, Sz(-0.32f, -0.32f, f), false}};
    case 5: return {{75, 0.0f, false}, {75, Sz(-0.32f, -0.32f, f), false}, {74, Sz(-0.59f, -0.58f, f), false}};
    default: return {};
    }
}

// Where the ink of the flags of a note of `value` (size f) on a stem going up
// or down lies about the stem's end, in rows down from it: the top and the
// bottom of its glyphs' boxes where the flag drawer sets them (both 0
// without the glyphs' ink).
void FlagInkRows(int value, bool up, float& top, float& bottom, float f = 1.0f) {
    const float emRows = FontEmRows() * kFlagSize * NoteGlyphStretch() * f;
    top = bottom = 0.0f;
    for (const TFlagGlyph& g : FlagGlyphs(value - 3, up, f)) {
        const TTextInkEm box = LegacyGlyphInkEm(kMusical, static_cast<uint8_t>(g.code));
        if (box.empty)
            continue;
        // The box as the test hook scales it, about its middle.
        const float middle = 0.5f * (box.top + box.bottom), half = 0.5f * (box.bottom - box.top) * flagInkScale;
        const float y = (g.atStem ? 0.0f : FlagStartRows(up, f)) + g.dy;
        top = std::min(top, y + (middle - half) * emRows);
        bottom = std::max(bottom, y + (middle + half) * emRows);
    }
}

} // namespace

float WestFlagReach(int value, bool up, float f) {
    float top = 0.0f, bottom = 0.0f;
    FlagInkRows(value, up, top, bottom, f);
    return (up ? -top : bottom) * kSpacesPerRow;
}

float& FlagInkScaleForTest() {
    return flagInkScale;
}

namespace {

// A row's height in the score's page units (never 0).
float RowUnits() {
    const TMainView* s = &DrawScaleView();
    return std::max(static_cast<float>(s->CellHeight) * s->VerticalRate * s->DrawSizeFactor, 1.0f);
}

} // namespace

float ColumnsPerRow() {
    return RowUnits() / static_cast<float>(std::max(frmMainTQ->CellWidth, 1));
}

namespace {

// A factor on the quarter space a note's signs keep (1 normally).
float quarterSpaceScale = 1.0f;

} // namespace

float WestQuarterSpaceColumns() {
    return 0.25f * ColumnsPerRow() / kSpacesPerRow * quarterSpaceScale;
}

float& QuarterSpaceScaleForTest() {
    return quarterSpaceScale;
}

float FontEmRows() {
    // A font of the drawing scale's points, a draw unit (page units) of the
    // score times the zoom, is 96/72 as many pixels as points on the screen,
    // and the printer keeps that share of a row.
    return static_cast<float>(frmMainTQ->DrawUnit) * (96.0f / 72.0f) / RowUnits();
}

std::vector<float> ChordSignShifts(const std::vector<TChordSign>& signs, float f) {
    // The order an engraver fills the columns in: the top sign, the lowest,
    // the second from the top, the second lowest, and so on inwards.
    std::vector<std::size_t> byHeight(signs.size());
    for (std::size_t i = 0; i < signs.size(); ++i)
        byHeight[i] = i;
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](std::size_t a, std::size_t b) { return signs[a].pos < signs[b].pos; });
    std::vector<std::size_t> order;
    for (std::size_t lo = 0, hi = signs.size(); lo < hi;) {
        order.push_back(byHeight[lo++]);
        if (lo < hi)
            order.push_back(byHeight[--hi]);
    }
    auto valid = [](int kind) { return kind >= 1 && kind <= 9 ? kind - 1 : 0; };
    // Each kind's ink is asked of the drawing once: a chord of many signs
    // meets every pair of them.
    std::map<std::pair<int, bool>, float> inkSteps;
    auto ink = [&](int kind, bool above) {
        auto [it, fresh] = inkSteps.try_emplace({kind, above}, 0.0f);
        if (fresh)
            it->second = SignInkSteps(kind, above, f);
        return it->second;
    };
    // Two signs meet where the upper one's ink comes down to the lower one's.
    auto meet = [&](const TChordSign& a, const TChordSign& b) {
        const TChordSign& upper = a.pos <= b.pos ? a : b;
        const TChordSign& lower = a.pos <= b.pos ? b : a;
        return static_cast<float>(lower.pos - upper.pos) < ink(upper.kind, false) + ink(lower.kind, true) + kSignColumnWhite;
    };
    std::vector<int> column(signs.size(), 0);
    std::vector<std::vector<std::size_t>> columns;
    for (std::size_t i : order) {
        std::size_t c = 0;
        while (c < columns.size() &&
               std::any_of(columns[c].begin(), columns[c].end(), [&](std::size_t j) { return meet(signs[i], signs[j]); }))
            ++c;
        if (c == columns.size())
            columns.emplace_back();
        columns[c].push_back(i);
        column[i] = static_cast<int>(c);
    }
    // Each column stands left of the one before it by the reach of the
    // widest sign there, which keeps the white a sign keeps from its head.
    std::map<int, float> reaches;
    auto reach = [&](int kind) {
        auto [it, fresh] = reaches.try_emplace(kind, 0.0f);
        if (fresh)
            it->second = SignReach(kind, f);
        return it->second;
    };
    std::vector<float> left(columns.size() + 1, 0.0f);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        float widest = 0.0f;
        for (std::size_t j : columns[c])
            widest = std::max(widest, reach(valid(signs[j].kind) + 1));
        left[c + 1] = left[c] + widest;
    }
    std::vector<float> shifts(signs.size(), 0.0f);
    for (std::size_t i = 0; i < signs.size(); ++i)
        shifts[i] = left[static_cast<std::size_t>(column[i])];
    return shifts;
}

float ChordSignColumnsReach(const std::vector<TChordSign>& signs) {
    const std::vector<float> shifts = ChordSignShifts(signs);
    float one = 0.0f, set = 0.0f;
    for (std::size_t i = 0; i < signs.size(); ++i) {
        const float reach = signs[i].kind >= 1 && signs[i].kind <= 9 ? SignReach(signs[i].kind) : 0.0f;
        one = std::max(one, reach);
        set = std::max(set, shifts[i] + reach);
    }
    return set - one;
}

float ChordSignsLeft(const std::vector<TChordSign>& signs, bool whole, bool asideLeft) {
    if (signs.empty())
        return 1.0f;
    const std::vector<float> shifts = ChordSignShifts(signs);
    float reach = 0.0f;
    for (std::size_t i = 0; i < signs.size(); ++i)
        if (signs[i].kind >= 1 && signs[i].kind <= 9)
            reach = std::max(reach, shifts[i] + SignReach(signs[i].kind));
    // Its signs after a blank column, where they reach furthest.
    reach += kSignAfterBlankRows * ColumnsPerRow();
    return HeadBoxLeftInCell(whole) - (asideLeft ? AsideColumns(whole, 1.0f, 1.0f) : 0.0f) - reach;
}

float HeadSignLeft(const TCell& note) {
    if (!IsWestNoteCell(note, 1))
        return 1.0f;
    // The main head's sign in its first column.
    return SignLeft(note.Attr, note.option & kOptHideHead,
                    HeadBoxLeftInCell(IsWholeNoteValue(note), note.fontSizeR), true, note.fontSizeR);
}

namespace {

// Whether a chord sets one of its heads aside (a second among them, or a
// head marked so).
bool SetsAHeadAside(const TCell& note) {
    bool aside = (note.option & kOptReversedHead) != 0;
    for (const TWestChord& item : note.westChordArray())
        aside = aside || item.interval == 1 || (item.option & kOptReversedHead);
    return aside;
}

} // namespace

// Where the leftmost sign of a note or chord starts in its cell, in columns,
// before the note moves right in its cell, after a blank column (`blank`) or
// not; 1 where it draws none.
float ChordSignReach(const TCell& note, bool blank) {
    if (!IsWestNoteCell(note, 1) || !note.CompressNotes().empty())
        return 1.0f;
    const float head = HeadBoxLeftInCell(IsWholeNoteValue(note), note.fontSizeR);
    const std::vector<float> shifts = CellSignShifts(note);
    const float f = note.fontSizeR;
    float left = SignLeft(note.Attr, note.option, head, blank, f) - shifts[0];
    std::size_t k = 1;
    for (const TWestChord& item : note.westChordArray())
        left = std::min(left, SignLeft(item.attr, item.option, head, blank, f) - shifts[k++]);
    if (left >= 1.0f)
        return 1.0f;
    // A chord with a head set aside to the left: every sign stands left of it.
    return SetsAHeadAside(note) ? left - AsideLeftColumns(note, 1.0f) : left;
}

float WestHeadAsideLeft(const TCell& note) {
    if (!IsWestNoteCell(note, 1) || !note.CompressNotes().empty() || !SetsAHeadAside(note))
        return 0.0f;
    return AsideLeftColumns(note, 1.0f);
}

float WestHeadsLeft(const TCell& note) {
    return WestHeadInkLeft(note) - WestHeadAsideLeft(note);
}

float WestStemDownLeft(const TCell& note) {
    return kCellPoint + kChordInset + HeadBoxLeftColumns(note.fontSizeR);
}

namespace {

// The right edge of the heads of a black or half chord of size f, in columns
// from its cell's left edge: the heads' box, or the head set aside right of a
// stem going up (`asideRight`), which keeps its box where the others' is and
// is drawn as far right as the head drawer moves it (HeadShift).
float BlackHeadsRight(float f, bool asideRight) {
    const float right = kCellPoint + kChordInset + HeadBoxLeftColumns(f) + f * WestHeadWidthColumns();
    return right + (asideRight ? AsideColumns(false, f, 1.0f) : 0.0f);
}

} // namespace

float WestStemUpRight(const TCell& note) {
    // The stem's right side stands on the right edge of the box of the heads
    // it joins.
    return BlackHeadsRight(note.fontSizeR, false);
}

float WestHeadsRight(bool asideRight, float f) {
    return BlackHeadsRight(f, asideRight);
}

namespace {

// Where the ink of the head glyph `code`, set in a font `size` times the
// note's size f with its origin `at` columns from the cell's left edge,
// lies across, in columns (false without the glyph's ink).
bool HeadGlyphInk(int code, float at, float size, float f, float& left, float& right) {
    const TTextInkEm box = LegacyGlyphInkEm(kMusical, static_cast<uint8_t>(code));
    if (box.empty)
        return false;
    const float em = FontEmRows() * size * NoteGlyphStretch() * f * ColumnsPerRow();
    // The box as the test hook scales it, about its middle.
    const float grow = 0.5f * (box.right - box.left) * (headInkScale - 1.0f);
    left = at + (box.left - grow) * em;
    right = at + (box.right + grow) * em;
    return true;
}

// The whole head's ink of a note of size f on a staff of size factor
// staffSize, as WestWholeHeadsRight has it.
bool WholeHeadInk(float f, float staffSize, float& left, float& right) {
    // On a staff drawn small the head is drawn smaller.
    if (staffSize < 0.9f)
        f *= staffSize;
    const float at = kCellPoint + kChordInset + Sz(kWholeGlyphX, kWholeGlyphXPerSize, f);
    return HeadGlyphInk(kWholeHeadCode, at, kWholeHeadSize, f, left, right);
}

} // namespace

float WestWholeHeadsRight(float f, float staffSize) {
    float left = 0.0f, right = 0.0f;
    if (WholeHeadInk(f, staffSize, left, right))
        return right;
    // Without the glyph's ink, half as wide again as a black head.
    const float g = staffSize < 0.9f ? f * staffSize : f;
    return kCellPoint + kChordInset + Sz(kWholeGlyphX, kWholeGlyphXPerSize, g) + 1.5f * g * WestHeadWidthColumns();
}

float WestHeadInkLeft(const TCell& note) {
    const float f = note.fontSizeR;
    float left = 0.0f, right = 0.0f;
    if (IsWholeNoteValue(note))
        return WholeHeadInk(f, 1.0f, left, right) ? left : HeadBoxLeftInCell(true, f);
    const float point = kCellPoint + kChordInset;
    const bool ink =
        note.Note == kWestHalf
            ? HeadGlyphInk(kHalfHeadCode, point + Sz(kHalfGlyphX, kHalfGlyphXPerSize, f), kHalfHeadSize, f,
                           left, right)
            : HeadGlyphInk(kBlackHeadCode, point + HeadBoxLeftColumns(f), kBlackHeadSize, f, left, right);
    // Without the glyph's ink, where its box starts.
    return ink ? left : WestStemDownLeft(note);
}

TFPoint WestCellPoint(float x, float y) {
    return {x + kWestCellPoint * XUnit(), y + 0.7f * YUnit()};
}

TFPoint WestCellPointOnPage(const TDrawBaseObj& d, int col, int row) {
    return WestCellPoint(static_cast<float>(d.GetLeftMarginPx() + col * MainView()->GetCellWidth()),
                         static_cast<float>(d.GetTopMarginPx() + row * d.GetBaseYUnit()));
}

float TKeySignatureInk::RightPx(float top, float bottom) const {
    float right = -1.0e9f;
    for (std::size_t i = 0; i < rowRight.size(); ++i) {
        const float at = point.y + this->top + static_cast<float>(i) * step;
        if (at + step > top && at < bottom)
            right = std::max(right, point.x + rowRight[i]);
    }
    return right;
}

float WestNoteGlyphStretch() {
    const float rate = DrawScaleView().VerticalRate;
    return rate > 0.0f ? rate : 1.0f;
}

float WestHeadWidthColumns() {
    // A space is a quarter row: in the page's columns.
    return 0.25f * HeadWidthSpaces() * ColumnsPerRow();
}

float WestSignLeftOfHead(int kind, float f, float staff) {
    return SignReach(kind, f, staff);
}

float WestDrawnStaffSize() {
    return DrawScaleView().DrawSizeFactor;
}

float& HeadWidthScaleForTest() {
    return headWidthScale;
}

float& HeadInkScaleForTest() {
    return headInkScale;
}

float& HeadHeightScaleForTest() {
    return headHeightScale;
}

float ChordSignSetLeft(int col, int row, const TCell& note) {
    return ChordSignReach(note, BlankBefore(col, row));
}

float ChordSignLeft(int col, int row, const TCell& note) {
    const float left = ChordSignSetLeft(col, row, note);
    return left >= 1.0f ? 1.0f : left + RoomAfterStemBefore(col, row, note) / XUnit();
}

TWestHeadAcross WestHeadAcross(const TCell& note, bool aside) {
    const bool whole = IsWholeNoteValue(note);
    const float f = note.fontSizeR;
    TWestHeadAcross head;
    head.left = WestHeadInkLeft(note);
    head.right = whole ? WestWholeHeadsRight(f) : WestStemUpRight(note);
    if (aside) {
        const float by = AsideColumns(whole, f, 1.0f);
        const float shift = WestHeadAsideGoesRight(whole, StemUp(note)) ? by : -by;
        head.left += shift;
        head.right += shift;
    }
    return head;
}

// Whether the flag drawer gives a note cell's stem flags (an eighth or
// shorter, its stem not linked to the note beside it).
bool DrawsNoteFlags(const TCell& cell);

namespace {

// How far right a note may move in its cell, in columns: `most` (the cell's
// right part is free), and the empty columns after it, two at most. On
// stretched rows, where its heads are wider, no further than keeps them a
// quarter space (`white`, in spaces) clear of the heads, stem going down or
// signs of the note after them.
float RoomToMoveRight(int col, int row, float most, float white = 0.25f) {
    float room = most;
    int next = col + 1;
    for (; next <= col + 2; ++next) {
        const TCell* after = CellAtAddress(next, row);
        if (!after || !IsEmptyCell(*after))
            break;
        room += 1.0f;
    }
    const TCell* note = CellAtAddress(col, row);
    const TCell* after = CellAtAddress(next, row);
    if (NoteGlyphStretch() == 1.0f || !note || !after || !IsWestNoteCell(*note, 1) || !IsWestNoteCell(*after, 1) ||
        !after->CompressNotes().empty())
        return room;
    const float keep = 0.25f * white * ColumnsPerRow();
    const float afterLeft = static_cast<float>(next - col) +
                            std::min(WestHeadsLeft(*after), std::min(WestStemDownLeft(*after), ChordSignReach(*after, false)));
    const float free = afterLeft - keep - WestHeadAcross(*note, false).right;
    return std::min(room, std::max(0.0f, free));
}

// The staff positions of a note's heads (steps down from the middle line),
// the main head's first.
std::vector<int> HeadPositions(const TCell& note) {
    std::vector<int> pos{static_cast<int>(note.yAdj)};
    for (const TWestChord& item : note.westChordArray())
        pos.push_back(pos.back() - item.interval);
    return pos;
}

// On stretched rows the heads and their ledger lines are wider than the room
// between the columns was set for: how far a ledger line at staff position
// `line` of the note at (col, row) may reach either way, in columns from its
// cell's left edge: a quarter space clear of a head of the note in the
// column before or after that stands on the line, and short of the box of a
// black or half one in a space beside the line (its slanted ink comes down
// to the line further in; a whole head's, rounder, only about its middle).
// Unbounded on rows of the page's own height.
void LedgerRoomBeside(int col, int row, const TCell& note, int line, float& left, float& right) {
    left = -std::numeric_limits<float>::max();
    right = std::numeric_limits<float>::max();
    if (NoteGlyphStretch() == 1.0f || col < 0)
        return;
    const float quarterSpace = 0.0625f * ColumnsPerRow();
    // The white kept from the note in column c: none where no head of it
    // comes to the line.
    auto white = [&](int c) -> std::optional<float> {
        const TCell* other = c >= 0 ? CellAtAddress(c, row) : nullptr;
        if (!other || !IsWestNoteCell(*other, 1) || !other->CompressNotes().empty() || IsCrossStaff(*other))
            return std::nullopt;
        const std::vector<int> heads = HeadPositions(*other);
        if (std::find(heads.begin(), heads.end(), line) != heads.end())
            return quarterSpace;
        if (!IsWholeNoteValue(*other) &&
            std::any_of(heads.begin(), heads.end(), [&](int pos) { return std::abs(pos - line) == 1; }))
            return 0.0f;
        return std::nullopt;
    };
    // The note before stands where the drawing moved it; the note after
    // only ever moves right of where it is set.
    if (const std::optional<float> w = white(col - 1)) {
        const TCell& before = *CellAtAddress(col - 1, row);
        const float moved =
            (WestPlaceOf(col - 1, row).moved + WestCellOffset(before, col - 1, row) - WestCellOffset(note, col, row)) /
                XUnit() -
            1.0f;
        left = WestHeadAcross(before, false).right + moved + *w;
    }
    if (const std::optional<float> w = white(col + 1)) {
        const TCell& after = *CellAtAddress(col + 1, row);
        right = 1.0f + WestHeadsLeft(after) +
                (WestCellOffset(after, col + 1, row) - WestCellOffset(note, col, row)) / XUnit() - *w;
    }
}

// Where the neighbours cut short the ledger line at staff position `line`
// of the note at (col, row) (LedgerRoomBeside), in columns from its cell's
// left edge: never inside its own heads' ink, which the line still spans.
// Unbounded where nothing cuts it.
void LedgerCutBeside(int col, int row, const TCell& note, int line, float& left, float& right) {
    LedgerRoomBeside(col, row, note, line, left, right);
    if (left == -std::numeric_limits<float>::max() && right == std::numeric_limits<float>::max())
        return;
    const TWestHeadAcross own = WestHeadAcross(note, false);
    if (left > -std::numeric_limits<float>::max())
        left = std::min(left, own.left);
    if (right < std::numeric_limits<float>::max())
        right = std::max(right, own.right);
}

// Whether the note `flagged` at (col, row), its stem going up, hangs a flag
// right of its stem that comes down beside the signs of `note` in the next
// column, past the top of their ink: a lone eighth or shorter note
// the drawing gives flags (not one of a beamed group), its flags hanging
// from its stem's end as the drawing sets it.
bool FlagUpBesideSigns(int col, int row, const TCell& flagged, const TCell& note) {
    if (flagged.Note <= kWestWhole || (flagged.option & kOptHideStem) || !DrawsNoteFlags(flagged) ||
        (flagged.option & (kOptBeamStart | kOptBeamEnd)))
        return false;
    if (const TCellRow* cells = RowAtAddress(row)) {
        TWestBeamLine beams;
        if (WestBeamLineAt(*cells, col, beams))
            return false;
    }
    // In steps down from the middle line: eight a row.
    const std::vector<int> heads = HeadPositions(flagged);
    const auto [high, low] = std::minmax_element(heads.begin(), heads.end());
    float top = 0.0f, bottom = 0.0f;
    FlagInkRows(flagged.Note, true, top, bottom);
    const float flagBottom =
        WestStemEndSteps(flagged, *high, *low, true) + bottom * kStepsPerRow * flagged.fontSizeR;
    const std::vector<int> signedHeads = HeadPositions(note);
    float signTop = std::numeric_limits<float>::max();
    for (std::size_t k = 0; k < signedHeads.size(); ++k) {
        const uint32_t attr = k == 0 ? note.Attr : note.westChordArray()[k - 1].attr;
        const uint32_t option = k == 0 ? note.option : note.westChordArray()[k - 1].option;
        if (const int kind = HeadSignKind(attr, option))
            signTop = std::min(signTop,
                               static_cast<float>(signedHeads[k]) - SignInkSteps(kind, true, note.fontSizeR));
    }
    return flagBottom > signTop;
}

// Where the ink of the note in the column before (col - 1) reaches right
// that a sign in the column after it would meet, in columns from the
// left edge of the note's own cell (col), as the drawing puts it at its size
// and where it moved: the wide head of a whole note, or a stem going up on
// the right of the heads with the flag hanging right of it and a head set
// aside right of it. Nothing where it keeps within its cell's left part
// (a stem going down, or none), or is drawn elsewhere.
std::optional<float> NoteBeforeReach(int col, int row, const TCell& note) {
    const TCell* before = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
    if (!before || !IsWestNoteCell(*before, 1) || !before->CompressNotes().empty() || IsCrossStaff(*before))
        return std::nullopt;
    // Where the drawing put it (the room it took from what stands before it,
    // as it recorded it), from the note's own cell as the writer moved that.
    const float moved =
        (WestPlaceOf(col - 1, row).moved + WestCellOffset(*before, col - 1, row) - WestCellOffset(note, col, row)) /
            XUnit() -
        1.0f;
    if (IsWholeNoteValue(*before))
        return WestWholeHeadsRight(before->fontSizeR) + moved;
    if (!IsStemFlipped(*before))
        return std::nullopt;
    const std::vector<bool> aside = WestHeadsAside(&MainView()->DrawEngine, *before);
    const bool asideRight = std::find(aside.begin(), aside.end(), true) != aside.end() &&
                            WestHeadAsideGoesRight(false, true);
    const bool stem = before->Note > kWestWhole && !(before->option & kOptHideStem);
    if (!stem && !asideRight)
        return std::nullopt;
    float reach = BlackHeadsRight(before->fontSizeR, asideRight);
    // The flag's glyph where the flag drawer hangs it from the stem.
    if (stem && FlagUpBesideSigns(col - 1, row, *before, note))
        reach = std::max(reach, kCellPoint +
                                    WestLoneNoteInk(before->Note, before->stemAdj, before->fontSizeR).right);
    return reach + moved;
}

// How far the dots of the note in the column before reach right toward the
// signs of `note` at (col, row), in columns from the left edge of its own
// cell, where the dot drawer puts them (WestDotsAcross): into its cell,
// where nothing stands between them; on stretched rows, where the dots grow
// and move right with their wider heads, also from the column before that,
// past an empty column. Nothing where no dotted note stands there, or no
// note at (col, row).
std::optional<float> DotsBeforeReach(int col, int row, const TCell& note) {
    const TCell* here = CellAtAddress(col, row);
    if (!here || !IsWestNoteCell(*here, 1))
        return std::nullopt;
    int c = col - 1;
    if (NoteGlyphStretch() != 1.0f && c >= 0 && IsEmptyCellAt(c, row))
        --c;
    const TCell* before = c >= 0 ? CellAtAddress(c, row) : nullptr;
    if (!before || !IsWestNoteCell(*before, 1) || !before->CompressNotes().empty() || IsCrossStaff(*before) ||
        !(before->option & (kOptDotted | kOptDoubleDotted)) || ((before->option & kOptHideHead) && !(before->option & kOptDoubleDotted)))
        return std::nullopt;
    TDrawEngine* d = &MainView()->DrawEngine;
    const TDotsAcross dots =
        WestDotsAcross(d, c, row, *before, WestChordHeadsAside(d, *before), WestPlaceOf(c, row).moved);
    const float X = XUnit();
    const float cellLeft =
        static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(col) * X + WestCellOffset(note, col, row);
    return (static_cast<float>(dots.right) - cellLeft) / X;
}

// How far right a note with an accidental or an arpeggio moves in its cell
// so that its signs keep a quarter space clear of the ink of the note in
// the column before that reaches toward them (NoteBeforeReach), and of the
// tie coming in from it as short as the drawing draws one, and its signs and
// its arpeggio (which moves with it) of that note's dots (DotsBeforeReach):
// at most 0.3 column past a stem, 0.45 past a whole head, a tie or dots, and
// the empty columns after the note.
float RoomAfterStemBefore(int col, int row, const TCell& cell) {
    const std::optional<float> stem = NoteBeforeReach(col, row, cell);
    const std::optional<float> dots = DotsBeforeReach(col, row, cell);
    const std::optional<float> tie = WestTieInStart(col, row, cell);
    if (!stem && !dots && !tie)
        return 0.0f;
    const float quarterSpace = 0.0625f * ColumnsPerRow();
    const float signs = ChordSignSetLeft(col, row, cell);
    float need = -std::numeric_limits<float>::max(), most = 0.45f;
    if (stem) {
        need = *stem + quarterSpace - signs;
        most = IsWholeNoteValue(*CellAtAddress(col - 1, row)) ? 0.45f : 0.3f;
    }
    if (tie && signs < 1.0f && *tie + WestTieLeastLength() + quarterSpace - signs > need) {
        need = *tie + WestTieLeastLength() + quarterSpace - signs;
        most = 0.45f;
    }
    if (dots) {
        const std::optional<float> wave = ArpeggioInkLeft(&MainView()->DrawEngine, col, row, cell);
        const float left = wave ? std::min(signs, *wave) : signs;
        if (*dots + quarterSpace - left > need) {
            need = *dots + quarterSpace - left;
            most = 0.45f;
        }
    }
    // In whole pixels, as the stem's and the sign's ink fall on them.
    const float X = XUnit();
    if (need <= 0.0f)
        return 0.0f;
    const float wanted = std::ceil(need * X);
    const float room = std::floor(RoomToMoveRight(col, row, most) * X);
    if (wanted <= room)
        return wanted;
    // Where the note after it leaves too little room on a stretched row,
    // the note stands halfway: the white it lacks is shared by the ink
    // before it and the note after, none touching either.
    const float touching = std::floor(RoomToMoveRight(col, row, most, 0.0f) * X);
    return std::min({wanted, touching, std::max(room, std::floor(0.5f * (wanted + room)))});
}

// Whether a tie comes in to the note at (col, row) over the bar line in the
// column before: from the last note before that bar line, or from the row
// above it, where the tie of a note that starts a triplet stands.
bool TieInOverBarLine(int col, int row) {
    for (int k = col - 2; k >= 0; --k) {
        const TCell* note = CellAtAddress(k, row);
        if (!note || !IsWestNoteCell(*note, 1))
            continue;
        const TCell* over = row > 0 ? CellAtAddress(k, row - 1) : nullptr;
        const auto tiedHere = [col](const TCell* c) { return c && c->markType == mkSlur && c->iEnd == col; };
        return tiedHere(note) || (tiedHere(over) && !IsWestNoteCell(*over, 1));
    }
    return false;
}

// The ink of the chord of the note cell at (col, row) drawn at (x, y), from
// the whole pixel (floor(x), floor(y)): drawn on the scratch image at the same
// fraction of a pixel, so that it rounds as on the page; on a canvas of many
// pixels a cell (a printer's) measured coarser, at the same pixels a cell
// whatever the resolution.
TInkBox ChordInkAt(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, const TCell& owner) {
    const float Y = YUnit();
    const float x0 = std::floor(x), y0 = std::floor(y);
    TCell drawn = cell;
    const TWestPlace kept = d->NotePlace;
    const TInkBox ink = MeasureInk("", 2 * std::max(RoundToInt(Y), 8), InkScaleForCell(Y), [&](float px, float py) {
        DrawWestChord(d, px + x - x0, py + y - y0, col, row, drawn, owner);
    });
    d->NotePlace = kept;
    return ink;
}

// How far right a note moves in its cell so that its heads and signs keep a
// quarter space clear of the bar line in the column before: the chord is
// measured as it is drawn at (x, y), within the bar line's height and that
// white above and below it (heads, signs and ledger lines further above or
// below the staff pass the bar, but the signs of a chord that a tie comes
// in to over the bar line: the tie runs along the heads, and a sign left of
// the bar line below the staff took its room; with an empty column after
// the chord they keep three quarters of a space from it); at most 0.45
// column (the cell's right part is free) and the empty columns after it.
float RoomAfterBarBefore(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, const TCell& owner) {
    const TCell* before = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
    if (!before || !IsBarLineCell(*before) || MeasuringInk())
        return 0.0f;
    const bool tieIn = ChordSignLeft(col, row, cell) < 1.0f && TieInOverBarLine(col, row);
    const float X = XUnit();
    const float Y = YUnit();
    const float beforeLeft = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(col - 1) * X;
    const std::optional<float> bar = BarLineInkRight(d, beforeLeft, *before, col - 1, row);
    if (!bar)
        return 0.0f;
    const float x0 = std::floor(x), y0 = std::floor(y);
    const TInkBox ink = ChordInkAt(d, x, y, col, row, cell, owner);
    // The white kept from the bar line, also above and below its ends, where
    // a sign hanging past the staff would come at it from the side.
    const float white = std::max(1.5f, kBarWhiteRows * Y);
    const float top = RowTop(d, row) - y0;
    float left = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < ink.rowLeft.size(); ++i) {
        const float at = ink.top + static_cast<float>(i) * ink.step;
        if ((tieIn || (at + ink.step > top - white && at < top + Y + white)) && ink.rowLeft[i] < ink.rowRight[i])
            left = std::min(left, ink.rowLeft[i]);
    }
    if (left == std::numeric_limits<float>::max())
        return 0.0f;
    // A chord whose signs stand left of a head set aside reaches further: it
    // takes the next columns too (two at most) where they are empty.
    const float room = RoomToMoveRight(col, row, 0.45f) * X;
    // A tie coming in runs half a space past the bar line and ends a quarter
    // space before the signs, where an empty column leaves the room. In whole
    // pixels: the bar's edge and the moved ink fall on pixel edges.
    const float gap = tieIn && room > X ? 3.0f * white : white;
    const float need = std::ceil(std::ceil(*bar) + gap - (x0 + left));
    return need > 0.0f ? std::min(need, std::floor(room)) : 0.0f;
}

// How far right the first note after a staff header moves in its cell so
// that its heads and signs keep clear of the key signature's ink beside them
// (KeySignatureInkBefore, the header's ink as the drawing measures it once)
// within that white above and below each pixel row of the chord's ink: an
// eighth of a space, and on stretched rows, where the key's ink reaches
// further into the room the header was given on rows of the page's own
// height, as much more as it grew there, up to half a space. The chord is
// measured as it is drawn at (x, y) only where the key's ink reaches its
// leftmost sign, head or ledger line. At most 0.45 column and the empty
// columns after the note.
float RoomAfterKeyBefore(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, const TCell& owner) {
    const TKeySignatureInk key = KeySignatureInkBefore(d, col, row);
    const float keyRight = key.RightPx();
    if (keyRight < 0.0f)
        return 0.0f;
    const float X = XUnit();
    const float Y = YUnit();
    const float white = std::min(StepPixels(Y), 0.03125f * Y + key.grown);
    // The cell's left edge as the note is drawn (its offset and the moves
    // before included), and the leftmost of its signs, heads and ledger
    // lines (as far as they reach for a second set aside), less a pixel.
    const float cellLeft = x - (kCellPoint + kChordInset) * X;
    const float reach =
        std::min({ChordSignReach(cell, BlankBefore(col, row)), WestHeadsLeft(cell), LedgerLineLeft(cell, true)});
    if (keyRight + white <= cellLeft + reach * X - 1.0f)
        return 0.0f;
    const TInkBox ink = ChordInkAt(d, x, y, col, row, cell, owner);
    const float x0 = std::floor(x), y0 = std::floor(y);
    float need = 0.0f;
    for (std::size_t i = 0; i < ink.rowLeft.size(); ++i) {
        const float left = x0 + ink.rowLeft[i];
        if (ink.rowLeft[i] >= ink.rowRight[i] || left >= keyRight + white)
            continue;
        const float at = y0 + ink.top + static_cast<float>(i) * ink.step;
        const float beside = key.RightPx(at - white, at + ink.step + white);
        if (beside >= 0.0f)
            need = std::max(need, beside + white - left);
    }
    // In whole pixels, as the moved ink falls on them.
    need = std::ceil(need);
    return need > 0.0f ? std::min(need, std::floor(RoomToMoveRight(col, row, 0.45f) * X)) : 0.0f;
}

} // namespace

TFPoint4 DrawWesternNote(TDrawEngine* d, float x, float y, int col, int row, TCell& cell, const TCell& owner) {
    TFPoint4 R;
    // The note starts from what the grid cell at its address was left with.
    d->NotePlace = d->WestPlaceOf(col, row);
    const bool symbol = IsAccidentalSymbolCode(cell.Note);
    if (IsWestNoteCode(cell.Note) || IsWholeNoteValue(cell) || symbol) {
        const float X = XUnit();
        const float Y = YUnit();
        x += kChordInset * X;
        float moved = 0.0f;
        if (owner.CompressNotes().empty() && !IsGraceCell(owner) && !symbol) {
            moved = RoomAfterStemBefore(col, row, cell);
            moved += RoomAfterBarBefore(d, x + moved, y, col, row, cell, owner);
            moved += RoomAfterKeyBefore(d, x + moved, y, col, row, cell, owner);
            x += moved;
        }
        // A tie ending at the note ends before its signs where they moved.
        if (TWestPlace* place = d->WestPlaceAt(col, row))
            place->moved = moved;
        d->NotePlace.headY = 0;
        const float keptMove = gNoteMoved;
        gNoteMoved = moved;
        const TRect box = DrawWestChord(d, x, y, col, row, cell, owner);
        gNoteMoved = keptMove;
        if (!symbol && !IsWholeNoteValue(cell) && cell.Note > kWestWhole) {
            // A free stem going up stops short of a head hanging down from the
            // staff above, by at most a space.
            TCell stemCell = cell;
            if (d->BeamMode == 0 && IsStemFlipped(cell) && !(cell.option & kOptHideStem)) {
                TCell measured = cell;
                measured.option |= kOptHideStem;
                DrawWestStem(R, d, box.Left, box.Top, box.Right, box.Bottom, measured, col, row);
                const float over = std::min(StemCeiling(col, row) - R.y2, SpacePixels(Y));
                if (over > 0.0f)
                    stemCell.stemAdj -= over / (0.1f * Y);
            }
            DrawWestStem(R, d, box.Left, box.Top, box.Right, box.Bottom, stemCell, col, row);
            const bool graceChord = HasWestChordNotes(cell) && (cell.option & kOptGrace);
            if (!(cell.option & kOptHideStem) && (d->BeamMode == 0 || (graceChord && !JoinsOpenBeam(d, cell)))) {
                const TNotePieceScope flag(TNotePiece::Flag);
                DrawNoteFlags(d, R, cell);
            }
        }
        if (IsWholeNoteValue(cell)) {
            const float sx = static_cast<float>(box.Right) + 0.3f * X;
            const float sy = static_cast<float>(box.Bottom) - 0.5f * Y;
            DrawWestStemSlashes(d, sx, sy, sx, sy, cell, 0.7f);
            R.y1 = static_cast<float>(box.Top) + SpacePixels(Y);
            R.y2 = static_cast<float>(box.Bottom);
            DrawChordOrnaments(d, col, row, x, R, cell);
        } else if (owner.CompressNotes().empty() && d->BeamMode == 0) {
            DrawChordOrnaments(d, col, row, x, R, cell);
        }
    }
    if (TWestPlace* place = d->WestPlaceAt(col, row))
        place->stemEndY = static_cast<int32_t>(R.y2);
    return R;
}

std::vector<bool> WestHeadsAside(TDrawEngine* d, const TCell& cell, bool* anyShift) {
    const bool up = StemUp(cell);
    const int n = GetChordNoteCount(cell);
    std::vector<bool> s(static_cast<size_t>(n) + 1, false);
    bool any = false;
    // Seconds: the upper head of a second stands right of the stem, the lower
    // left. Going from the stem's head end (the lowest head of a stem up, the
    // highest of a stem down), a head a second past one on the stem's usual
    // side goes to the other side: in a run of seconds the heads alternate.
    bool previous = false;
    for (int j = 0; j < n; ++j) {
        const int k = up ? j : n - 1 - j;
        if (cell.westChordArray()[static_cast<size_t>(k)].interval == 1 && !previous && CanShiftChordSecond(d, cell, k)) {
            s[static_cast<size_t>(up ? k + 1 : k)] = true;
            previous = true;
            any = true;
        } else {
            previous = false;
        }
    }
    // Reversed heads swap sides.
    for (int k = 1; k <= n; ++k) {
        if (cell.westChordArray()[static_cast<size_t>(k) - 1].option & kOptReversedHead) {
            s[static_cast<size_t>(k)] = !s[static_cast<size_t>(k)];
            any = true;
        }
    }
    if (cell.option & kOptReversedHead) {
        s[0] = !s[0];
        any = true;
    }
    if (anyShift)
        *anyShift = any;
    return s;
}

TRect DrawWestChord(TDrawEngine* d, float x, float y, int col, int row, TCell& cell, const TCell& owner) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const bool up = StemUp(cell);
    float w = cell.Note == kWestWhole ? 0.68f * X : 0.56f * X;
    if (f != 1.0f)
        w -= (1.0f - f) * X * 0.5f;
    if (up)
        w = -w;
    const int n = GetChordNoteCount(cell);
    bool anyShift = false;
    const std::vector<bool> heads = WestHeadsAside(d, cell, &anyShift);
    std::vector<float> s(static_cast<size_t>(n) + 2, 0.0f);
    for (std::size_t k = 0; k < heads.size(); ++k)
        s[k] = heads[k] ? w : 0.0f;

    // The signs of the chord stand left of the head set furthest left.
    float aside = 0.0f;
    for (const float shift : s)
        if (shift != 0.0f)
            aside = std::max(aside, HeadAsideLeft(d, cell));

    // Signs that would meet stand in columns further left.
    const std::vector<float> columns = CellSignShifts(cell);
    const int m = static_cast<int>(cell.yAdj);
    const TRect b0 = DrawWestHead(d, x, y, -1, col, row, cell, owner, m, m, s[0], anyShift, aside + columns[0] * X);
    bool haveNormal = false, haveShifted = false;
    int normalLeft = 0, shiftedLeft = 0;
    auto remember = [&](float shift) {
        if (shift == 0.0f) {
            normalLeft = b0.Left;
            haveNormal = true;
        } else {
            shiftedLeft = b0.Left;
            haveShifted = true;
        }
    };
    remember(s[0]);
    TRect last = b0;
    int t = m;
    int sum = 0;
    for (int k = 0; k < n; ++k) {
        sum += cell.westChordArray()[static_cast<size_t>(k)].interval;
        const float yk = y - static_cast<float>(sum) * StepPixels(Y);
        const int pk = m - sum;
        d->NotePlace.headY = 0;
        last = DrawWestHead(d, x, yk, k, col, row, cell, owner, m, pk, s[static_cast<size_t>(k) + 1],
                            anyShift, aside + columns[static_cast<size_t>(k) + 1] * X);
        remember(s[static_cast<size_t>(k) + 1]);
        t = pk;
    }
    (void)haveShifted;
    TRect box;
    box.Left = haveNormal ? normalLeft : shiftedLeft;
    box.Top = std::min(b0.Top, last.Top);
    box.Bottom = std::max(b0.Bottom, last.Bottom);
    box.Right = b0.Right;
    if (up && s[0] != 0.0f)
        box.Bottom = static_cast<int>(static_cast<float>(box.Bottom) + 0.03f * Y);

    // Ledger lines: only the outermost heads draw them.
    int mm = m;
    if (!IsCrossStaff(cell)) {
        if (t < mm && t > 0)
            t = 0;
        if (t < mm && mm < 0)
            mm = 0;
    }
    if (IsWestNoteCell(cell)) {
        const float yLast = y - static_cast<float>(sum) * StepPixels(Y);
        if (t >= 6 || t <= -6)
            DrawLedgerLines(d, x, yLast, t, cell, col, row);
        if (mm != t && (mm >= 6 || mm <= -6))
            DrawLedgerLines(d, x, y, mm, cell, col, row);
    }
    if (IsCrossStaff(cell))
        DrawCrossStaffChord(d, col, row, x, cell);
    return box;
}

bool CanShiftChordSecond(TDrawEngine* d, const TCell& cell, int k) {
    if (!IsCrossStaff(cell))
        return true;
    std::vector<int> P;
    GetChordPositions(cell, P);
    const int n = GetChordNoteCount(cell);
    int B = GetCrossStaffLimit(cell);
    if (d->GetCurrentClef() != -1)
        B = -B;
    const int index = StemUp(cell) ? k + 1 : n - 1 - k;
    if (index < 0 || index >= static_cast<int>(P.size()))
        return true;
    return P[static_cast<size_t>(index)] != B;
}

int GetCrossStaffLimit(const TCell& cell) { return cell.breakPoint + 6; }

TWestHeadStaff WestHeadStaffOf(const TCell& cell, int row, int pos) {
    if (!IsCrossStaff(cell))
        return {row, pos};
    const int limit = GetCrossStaffLimit(cell);
    if (pos <= -limit) {
        const int r = FindWestRowBack(row - 1);
        if (r >= 0 && r < row)
            return {r, pos + 12};
    }
    if (pos >= limit) {
        const int r = FindRowWithClefNear(1, row, -2);
        if (r >= 0 && r > row)
            return {r, pos - 12};
    }
    return {row, pos};
}

std::vector<int> GetChordHeadPositions(const TCell& cell) {
    std::vector<int> P;
    P.push_back(static_cast<int>(cell.yAdj));
    for (const TWestChord& item : cell.westChordArray())
        P.push_back(P.back() - item.interval);
    return P;
}

int StaffLineTop(float y, int k) {
    return RoundToInt(y) + RoundToInt(static_cast<float>(k) * SpacePixels(YUnit()));
}

int StaffLineThickness() {
    return std::max(1, static_cast<int>(std::lround(kStaffLineSpaces * SpacePixels(YUnit()))));
}

float StaffStepMiddle(float y, int step) {
    const int k = step >= 0 ? step / 2 : -((1 - step) / 2);
    const float half = 0.5f * static_cast<float>(StaffLineThickness());
    if (step % 2 == 0)
        return static_cast<float>(StaffLineTop(y, k)) + half;
    return 0.5f * static_cast<float>(StaffLineTop(y, k) + StaffLineTop(y, k + 1)) + half;
}

namespace {

// The middle of a head at origin y that stands `pos` steps below its staff's
// middle line: on the line or space as drawn, when the origin is a row's (a
// whole pixel); else where the origin puts it.
float HeadMiddle(float y, int pos) {
    const float Y = YUnit();
    const float top = y - 0.7f * Y - static_cast<float>(pos) * StepPixels(Y);
    if (std::abs(top - std::round(top)) > 0.05f)
        return y - kHeadOriginMiddle * Y + 0.5f * static_cast<float>(StaffLineThickness());
    return StaffStepMiddle(top, pos + 4);
}

// The head of `cell`'s value (whole, half or black) at origin (x, y), its
// middle at `middle`; its box.
TRect DrawHeadOfValue(TDrawEngine* d, float x, float y, const TCell& cell, const TCell& owner, uint32_t option,
                      float shift, float middle) {
    if (IsWholeNoteValue(cell))
        return DrawWholeHead(d, x, y, cell, option, shift, middle);
    if (cell.Note == kWestHalf)
        return DrawHalfHead(d, x, y, cell, option, shift, middle);
    return DrawFilledHead(d, x, y, cell, owner, option, shift, middle);
}

} // namespace

TInkBox WestHeadInk(TDrawEngine* d, const TCell& note, float middle) {
    const float Y = YUnit();
    const float pixel = std::floor(middle);
    TInkBox ink = MeasureInk("", static_cast<int>(Y), InkScaleForCell(Y), [&](float x, float y) {
        // The middle where it falls in its pixel, the origin where
        // DrawWestHead puts it.
        const float m = y + middle - pixel;
        DrawHeadOfValue(d, x, m + kHeadOriginMiddle * Y, note, note, note.option, 0.0f, m);
    });
    ink.top += pixel;
    ink.bottom += pixel;
    return ink;
}

TRect DrawWestHead(TDrawEngine* d, float x, float y, int i, int col, int row, TCell& cell, const TCell& owner,
                   int m, int pos, float shift, bool anyShift, float signAside) {
    TMainView* mv = MainView();
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const bool chordNote = i >= 0 && i < GetChordNoteCount(cell);
    const uint32_t attr = chordNote ? cell.westChordArray()[static_cast<size_t>(i)].attr : cell.Attr;
    const uint32_t option = chordNote ? cell.westChordArray()[static_cast<size_t>(i)].option : cell.option;

    // A cross-staff head beyond the limit stands on the other staff.
    const TWestHeadStaff staff = WestHeadStaffOf(cell, row, pos);
    const int drawnPos = staff.pos; // the step on the staff the head stands on
    const int parity = std::abs(pos) - GetCrossStaffLimit(cell);
    if (staff.row < row)
        y -= (static_cast<float>(row - staff.row) - 1.5f) * Y;
    else if (staff.row > row)
        y += (static_cast<float>(staff.row - row) - 1.5f) * Y;
    const float middle = HeadMiddle(y, drawnPos);

    if (IsAccidentalSymbolCode(cell.Note)) {
        // A sign in a cell of its own stands before the head a column right.
        DrawAccidentalSymbolNote(d, x, y, cell, 1.0f + HeadBoxLeftColumns(f));
        return TRect{};
    }

    const TColor saved = d->CurColor;
    const int kind = mv->OutputKind;
    if (d->DrumTabRow) {
        // percussion and tablature rows keep the drawing colour
    } else if (cell.color != -1 && cell.color != d->MainLayerColor) {
        d->CurColor = cell.color;
    } else if (mv->ColorBlackkeyNote &&
               (kind == 0 || (kind == 2 && mv->OutputInColor) || (kind == 3 && mv->ColorCopyImage))) {
        bool black = false;
        TColor c = GetAccidentalNoteColor(d, pos, attr, col, row, black);
        if (!IsLayerButtonShowing(CurLayer) && kind == 0 && black)
            c = LightenColor(c);
        d->CurColor = c;
    } else if ((kind == 0 || mv->OutputInColor) && d->ShowChangedRed &&
               (HasNotesVolAdj(cell) || cell.playDur != 0 || HasRitArpRateAdj(cell))) {
        d->CurColor = GetHighlightColor(d);
    }
    SetFontColor(d->CurColor);

    // The head stands with its middle on its line or space as drawn (a
    // staff line is drawn below its place by its thickness, and on whole
    // pixels), and so do its sign and dots; its box, which the stem, ties and
    // beams take, stays where the origin puts it.
    const float drop = middle - (y - kHeadOriginMiddle * Y);
    y += drop;
    TRect box;
    {
        const TNotePieceScope head(TNotePiece::Head, i + 1);
        box = DrawHeadOfValue(d, x, y, cell, owner, option, shift, middle);
    }
    box.Top -= RoundToInt(drop);
    box.Bottom -= RoundToInt(drop);

    TWestPlace& drawn = d->NotePlace;
    if (drawn.headY == 0)
        drawn.headY = (box.Top + box.Bottom) / 2;
    drawn.x = (box.Left + box.Right) / 2;
    if (TWestPlace* place = d->WestPlaceAt(col, row)) {
        place->headY = drawn.headY;
        place->x = drawn.x;
    }
    d->CurColor = saved;
    SetFontColor(saved);

    {
        const TNotePieceScope dots(TNotePiece::Dot, i + 1);
        DrawWestDots(d, col, row, parity, i, static_cast<float>(box.Right), y, m, pos, option, anyShift, cell);
    }

    // The accidental stands left of the head, in one of three columns.
    float ax = static_cast<float>(box.Left);
    const float g = BlankBefore(col, row) ? kSignAfterBlankRows * Y : 0.0f;
    const TSignOwnColumn own = SignOwnColumn(option, d->GetSizeFactor());
    ax -= own.columns * X + (own.blanks - 1.0f) * g;
    ax -= signAside + g;

    if (option & kOptHideHead)
        return box;
    if (AttrHasNibble(attr, kStyleCircled)) {
        const TSize extent{static_cast<int>(0.5f * X), static_cast<int>(0.25f * Y)};
        if (IsGraceCell(owner))
            DrawTextCircle(d, ax - 0.95f * X, y - 1.2f * Y, cell, extent, 0.6f);
        else if (IsShrinkCell(owner))
            DrawTextCircle(d, ax - 0.8f * X, y - 1.2f * Y, cell, extent, 1.0f);
        else
            DrawTextCircle(d, ax + Sz(-0.7f, 0.5f, f) * X, y + Sz(-1.2f, 0.05f, f) * Y, cell, extent, f);
    } else if (AttrHasNibble(attr, kStyleBracket)) {
        DrawHeadParentheses(d, ax, y, cell);
    }
    if (attr != kNoAttr && (attr & kAccidMask) >= 1 && (attr & kAccidMask) <= 9) {
        // A sign stands on its note's line; a flat after a group of grace
        // notes, whose last head hangs over it, tucked lower.
        const TCell* before = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
        const bool underGrace = before && IsGraceNoteCell(*before) && before->CompressNotes().size() >= 2;
        const TNotePieceScope sign(TNotePiece::Sign, i + 1);
        DrawHeadAccidental(d, ax, y, cell, static_cast<int>(attr & kAccidMask), underGrace);
    }
    return box;
}

// ---- head families ----

namespace {

// The width of a black or half head's ink, Bravura's 1.18 staff spaces (a
// quarter row each, the row already scaled for a reduced staff), times the
// cell's size: the head box spans it from the head's left edge.
float HeadWidth(float f) {
    return HeadWidthSpaces() * SpacePixels(YUnit()) * f;
}

// The shift of a head to the other side of the stem, in pixels (negative:
// to the right).
float HeadShift(float shift, bool whole, float f, float g, const TCell& cell) {
    if (shift == 0.0f)
        return 0.0f;
    const float sigma = AsideColumns(whole, f, g) * XUnit();
    return WestHeadAsideGoesRight(whole, StemUp(cell)) ? -sigma : sigma;
}

// The cross head: glyph 192, or an Arial "x" without the music font.
void DrawCrossHead(TDrawEngine* d, float x, float y, const TCell& cell, float sigma, float glyphDx) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    if (MusicFont()) {
        d->DrawCharGlyph(kMusical, x + Sz(glyphDx, -0.23f, f) * X - 0.9f * sigma, y + Sz(-1.32f, -1.11f, f) * Y, 192,
                         cell, 1.2f * NoteGlyphStretch());
    } else {
        const float cx = StemUp(cell) ? x + Sz(0.0f, -0.14f, f) * X : x + Sz(-0.2f, -0.19f, f) * X;
        d->DrawArialText(cx - 0.7f * sigma, y + Sz(-0.5f, -0.3f, f) * Y, "x", cell, 0.7f);
    }
}

// A head's picture `h` high at (x, top), or with its middle at `middle`
// when that is known: its width as asked, its height the whole number of
// pixels nearest h that is odd for a middle on a pixel's middle, even for
// one between two pixels, so that it stands on its line or space as drawn.
void DrawHeadBitmap(TDrawEngine* d, float x, float top, int index, float h, float middle) {
    if (std::isnan(middle) || d->GetSizeFactor() < 0.9f) {
        d->DrawNoteBitmap(x, top, 0.0f, index, h);
        return;
    }
    const bool pixelMiddle = std::abs(middle - std::floor(middle) - 0.5f) < 0.25f;
    int whole = static_cast<int>(std::floor(h));
    if ((whole % 2 == 1) != pixelMiddle)
        whole = std::abs(static_cast<float>(whole - 1) - h) < std::abs(static_cast<float>(whole + 1) - h) ? whole - 1
                                                                                                        : whole + 1;
    whole = std::max(whole, 3);
    d->DrawNoteBitmap(x, std::round(middle - 0.5f * static_cast<float>(whole)), d->NoteBitmapWidth(index, h), index,
                      static_cast<float>(whole));
}

} // namespace

void DrawFilledHeadGlyph(TDrawEngine* d, float x, float y, uint32_t, const TCell& cell, float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    if (MusicFont() && Zoomed(d) && d->GetSizeFactor() > 0.9f && !std::isnan(middle))
        d->DrawCharGlyphOnBaseline(kMusical, x + HeadBoxLeftColumns(f) * X, middle, kBlackHeadCode, cell,
                                   kBlackHeadSize * NoteGlyphStretch());
    else if (MusicFont() && Zoomed(d) && d->GetSizeFactor() > 0.9f)
        d->DrawCharGlyph(kMusical, x + HeadBoxLeftColumns(f) * X, y + 0.02f * Y + Sz(-1.66f, -1.45f, f) * Y,
                         kBlackHeadCode, cell, kBlackHeadSize * NoteGlyphStretch());
    else
        DrawHeadBitmap(d, x + HeadBoxLeftColumns(f) * X, y + Sz(-0.335f, -0.12f, f) * Y, 0, 0.255f * Y * f,
                       middle);
}

void DrawHalfHeadGlyph(TDrawEngine* d, float x, float y, uint32_t, const TCell& cell, float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    if (MusicFont() && Zoomed(d) && d->GetSizeFactor() > 0.9f && !std::isnan(middle))
        d->DrawCharGlyphOnBaseline(kMusical, x + Sz(kHalfGlyphX, kHalfGlyphXPerSize, f) * X, middle, kHalfHeadCode,
                                   cell, kHalfHeadSize * NoteGlyphStretch());
    else if (MusicFont() && Zoomed(d) && d->GetSizeFactor() > 0.9f)
        d->DrawCharGlyph(kMusical, x + Sz(kHalfGlyphX, kHalfGlyphXPerSize, f) * X,
                         y + Sz(-0.15f, 0.05f, f) * Y + Sz(-1.45f, -1.46f, f) * Y, kHalfHeadCode, cell,
                         kHalfHeadSize * NoteGlyphStretch());
    else
        DrawHeadBitmap(d, x + Sz(-0.2f, -0.3f, f) * X, y + Sz(-0.34f, -0.12f, f) * Y, 1, 0.26f * Y * f, middle);
}

void DrawWholeHeadGlyph(TDrawEngine* d, float x, float y, uint32_t option, const TCell& cell, float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const bool breve = (option & kOptBreve) != 0;
    if (MusicFont() && Zoomed(d)) {
        TCell sized = cell;
        const float g = d->GetSizeFactor();
        if (g < 0.9f) {
            sized.fontSizeR = g * cell.fontSizeR;
            y -= 0.45f * Y;
            middle = std::nanf("");
        }
        const float f = sized.fontSizeR;
        const float dx = breve ? Sz(-0.48f, -0.6f, f) : Sz(kWholeGlyphX, kWholeGlyphXPerSize, f);
        const int code = breve ? 87 : kWholeHeadCode;
        if (std::isnan(middle))
            d->DrawCharGlyph(kMusical, x + dx * X, y + Sz(-1.58f, -1.4f, f) * Y, code, sized,
                             kWholeHeadSize * NoteGlyphStretch());
        else
            d->DrawCharGlyphOnBaseline(kMusical, x + dx * X, middle, code, sized,
                                       kWholeHeadSize * NoteGlyphStretch());
        return;
    }
    const float f = cell.fontSizeR;
    DrawHeadBitmap(d, x + Sz(-0.3f, -0.38f, f) * X, y + Sz(-0.33f, -0.15f, f) * Y, 2, SpacePixels(Y) * f,
                   middle);
}

TRect DrawFilledHead(TDrawEngine* d, float x, float y, const TCell& cell, const TCell&, uint32_t option,
                     float shift, float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const float g = d->GetSizeFactor();
    const float sigma = HeadShift(shift, false, f, g, cell);
    if (option & kOptHideHead) {
        // hidden: the box only
    } else if (option & kOptCrossHead) {
        DrawCrossHead(d, x, y, cell, sigma, -0.15f);
    } else if ((option & kOptDiamondHead) && MusicFont()) {
        DrawDiamond(d, x + Sz(-0.45f, -0.1f, f) * X - 0.9f * sigma, y + Sz(-0.92f, -0.05f, f) * Y, cell, 1.0f, true);
    } else {
        DrawFilledHeadGlyph(d, x - sigma, y, option, cell, middle);
    }
    const float left = x + HeadBoxLeftColumns(f) * X;
    return BoxOf(left, y + Sz(-kHeadBoxTop, -kBlackBoxTopPerSize, f) * Y, left + HeadWidth(f),
                 y + Sz(-kHeadBoxBottom, kBlackBoxBottomPerSize, f) * Y);
}

TRect DrawHalfHead(TDrawEngine* d, float x, float y, const TCell& cell, uint32_t option, float shift,
                   float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const float g = d->GetSizeFactor();
    const float sigma = HeadShift(shift, false, f, g, cell);
    if (option & kOptHideHead) {
    } else if (option & kOptCrossHead) {
        DrawCrossHead(d, x, y, cell, sigma, -0.05f);
    } else if ((option & kOptDiamondHead) && MusicFont()) {
        DrawDiamond(d, x + Sz(-0.21f, -0.01f, f) * Y - 0.95f * sigma, y + Sz(-0.92f, -0.05f, f) * Y, cell, 1.0f, false);
    } else {
        DrawHalfHeadGlyph(d, x - sigma, y, option, cell, middle);
    }
    const float left = x + HeadBoxLeftColumns(f) * X;
    return BoxOf(left, y + Sz(-kHeadBoxTop, -kHalfBoxTopPerSize, f) * Y, left + HeadWidth(f),
                 y + Sz(-kHeadBoxBottom, kHalfBoxBottomPerSize, f) * Y);
}

TRect DrawWholeHead(TDrawEngine* d, float x, float y, const TCell& cell, uint32_t option, float shift,
                    float middle) {
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const float g = d->GetSizeFactor();
    const float sigma = HeadShift(shift, true, f, g, cell);
    const TRect box = BoxOf(x + WholeHeadBoxLeftColumns(f) * X, y + Sz(-0.4f, -0.17f, f) * Y,
                            x + Sz(0.53f, 0.5f, f) * X, y + Sz(-0.03f, 0.1f, f) * Y);
    if (option & kOptHideHead)
        return box;
    if ((option & kOptDiamondHead) && MusicFont()) {
        DrawDiamond(d, x + Sz(-0.24f, 0.02f, f) * Y - 0.9f * sigma, y + Sz(-0.92f, -0.05f, f) * Y, cell, 1.0f, false);
        return box;
    }
    DrawWholeHeadGlyph(d, x - sigma, y, option, cell, middle);
    if ((option & kOptBreve) && !(MusicFont() && Zoomed(d))) {
        const int w = static_cast<int>(0.05f * Y);
        const int h = box.Bottom - box.Top;
        const float top = static_cast<float>(box.Top) + 0.03f * Y;
        const float l = static_cast<float>(box.Left);
        const float r = static_cast<float>(box.Right);
        for (float bx : {l - 0.1f * X, l - 0.25f * X, r + 0.03f * X, r + 0.18f * X})
            FillBar(bx, top, w, h, -1);
    }
    return box;
}

// ---- ledger lines, dots, flags ----

bool MarkLedgerSeconds(const TCell& cell, int pos, std::vector<int>& slots) {
    const int sigma = pos >= 0 ? 1 : -1;
    bool second = false;
    const int n = GetChordNoteCount(cell);
    if (n == 0)
        return false;
    auto mark = [&](int index, int value) {
        if (index >= 0 && index < static_cast<int>(slots.size()))
            slots[static_cast<size_t>(index)] = value;
    };
    const int m = static_cast<int>(cell.yAdj);
    mark(m * sigma - 5, std::abs(m));
    int p = m;
    for (int k = 0; k < n; ++k) {
        const int interval = cell.westChordArray()[static_cast<size_t>(k)].interval;
        p -= interval;
        mark(p * sigma - 5, std::abs(interval));
        if (std::abs(interval) == 1)
            second = true;
    }
    return second;
}

namespace {

// Whether a second among a chord's heads that stands on a ledger line widens
// that line to the left, where its head is set aside left of the stem going
// down (a whole chord sets it aside to the left always), or to the right.
bool LedgerSecondAsideLeft(const TCell& cell) {
    return cell.Note == kWestWhole || !StemUp(cell);
}

// Whether one head of a second among a chord's heads stands on its ledger
// line at staff position `line` (six steps or more from the middle line):
// that line reaches out under the head set aside.
bool LedgerLineBySecond(const TCell& cell, int line) {
    const int L = (std::abs(line) - 6) / 2 + 1;
    if (L < 1)
        return false;
    std::vector<int> slots(static_cast<size_t>(2 * L + 1), 0);
    if (!MarkLedgerSeconds(cell, line, slots))
        return false;
    // A head's slot holds its step up from the head below: slot 2L - 1 is
    // the head on the line, the upper of a second; the slot beside it the
    // head a step above the line, the upper of a second from the line.
    const int sigma = line >= 0 ? 1 : -1;
    return slots[static_cast<size_t>(2 * L - 1)] == 1 || slots[static_cast<size_t>(2 * L - 1 - sigma)] == 1;
}

} // namespace

float LedgerLineUncutLeft(const TCell& note, int line) {
    return LedgerLineLeft(note, LedgerSecondAsideLeft(note) && LedgerLineBySecond(note, line));
}

float LedgerLineLeftAt(int col, int row, const TCell& note, int line, float moved) {
    const float left = LedgerLineUncutLeft(note, line);
    float cut = 0.0f, right = 0.0f;
    LedgerCutBeside(col, row, note, line, cut, right);
    // The cut stands where the neighbour is, whatever the note moved.
    return std::max(left, cut - moved / XUnit());
}

void DrawLedgerLines(TDrawEngine* d, float x, float y, int pos, const TCell& cell, int col, int row) {
    const float X = XUnit();
    const float Y = YUnit();
    pos = ClampPos(pos);
    const int sigma = pos >= 0 ? 1 : -1;
    const int e = std::abs(pos) - 6;
    const int L = e / 2 + 1;
    if (L < 1)
        return;
    const float h = LedgerHalf(cell) * X;
    const float e2 = LedgerExtra(cell) * X;
    const float g = d->GetSizeFactor();
    const float xl = x + LedgerStart(IsWholeNoteValue(cell), cell.fontSizeR) * X;
    // The lines stand on the staff's own line places: the heads' middles
    // stand on them. The outermost is the head's line or the one inside it.
    const float staffTop = y - 0.7f * Y - static_cast<float>(pos) * StepPixels(Y);
    const bool onGrid = std::abs(staffTop - std::round(staffTop)) <= 0.05f;
    const int outer = pos + 4 >= 0 ? (pos + 4) / 2 : -(-(pos + 4) / 2);
    // About 0.16 staff space thick, never under a pixel, as thick as a
    // staff line or two pixels more, so that both have one middle.
    const int staffThick = StaffLineThickness();
    int thick = std::max(staffThick, RoundToInt(0.16f * SpacePixels(Y)));
    if ((thick - staffThick) % 2 != 0)
        --thick;
    const float yl = y - 0.2f * Y;
    const bool cross = IsCrossStaff(cell);
    // In pixels, a place `at` columns from the note's cell's left edge, and
    // where its heads' ink lies, which a line shortened by its neighbours
    // still spans.
    const auto px = [&](float at) { return x + (at - kCellPoint - kChordInset) * X - gNoteMoved; };
    for (int j = 0; j < L; ++j) {
        float left = xl - h;
        float right = xl + LedgerRightPastStart(h, g, X, false);
        const int q = 2 * L + 1 - 2 * j;
        // Line j, counted in from the outermost, stands q + 3 steps from the
        // middle line.
        if (LedgerLineBySecond(cell, sigma * (q + 3))) {
            if (LedgerSecondAsideLeft(cell))
                left = xl - kLedgerAsideLeft * h;
            else
                right = xl + LedgerRightPastStart(h, g, X, true);
        }
        if (cross && GetCrossStaffLimit(cell) - q <= 4)
            continue;
        float leftCut = 0.0f, rightCut = 0.0f;
        LedgerCutBeside(col, row, cell, sigma * (q + 3), leftCut, rightCut);
        if (leftCut > -std::numeric_limits<float>::max())
            left = std::max(left, px(leftCut) + e2);
        if (rightCut < std::numeric_limits<float>::max())
            right = std::min(right, px(rightCut));
        float lineTop;
        if (onGrid) {
            lineTop = static_cast<float>(StaffLineTop(staffTop, outer - j * sigma) - (thick - staffThick) / 2);
        } else {
            const float ly = yl - Y * (static_cast<float>(e % 2) * 0.125f + static_cast<float>(j) * 0.25f) *
                                      static_cast<float>(sigma);
            lineTop = ly + 0.06f * X - 0.5f * static_cast<float>(thick);
        }
        FillBar(left - e2, lineTop, static_cast<int>(right - left + e2), thick, -1);
    }
}

void DrawWestDots(TDrawEngine* d, int col, int row, int parity, int i, float, float y, int m, int pos,
                  uint32_t option, bool anyShift, const TCell& cell) {
    const bool dbl = (cell.option & kOptDoubleDotted) != 0;
    const bool dotted = (cell.option & kOptDotted) != 0 && !dbl;
    if (!dotted && !dbl)
        return;
    if ((option & kOptHideHead) && !dbl)
        return;
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const int n = GetChordNoteCount(cell);
    auto interval = [&](int k) {
        return k >= 0 && k < n ? cell.westChordArray()[static_cast<size_t>(k)].interval : 0;
    };
    const bool onLine = parity % 2 == 0;
    float yd = y - 0.23f * Y;
    if (onLine)
        yd -= StepPixels(Y);
    if ((i < 0 && !StemUp(cell) && n > 0 && interval(0) == 1 && onLine) || (cell.option & kOptDotLower))
        yd += SpacePixels(Y);
    if (anyShift && !StemUp(cell)) {
        if (interval(i) == 1 && interval(i + 1) == 1 && i >= 0 && i + 1 < n && std::abs(pos) % 2 == 1)
            yd += SpacePixels(Y);
    } else if (anyShift) {
        const bool secondHere = (i >= 0 && interval(i) == 1) || (i - 1 >= 0 && interval(i - 1) == 1);
        if (std::abs(m) % 2 == 0 && secondHere)
            yd += SpacePixels(Y);
    }
    if (d->GetSizeFactor() != 1.0f)
        yd -= 0.4f * Y;
    // Round dots 0.4 staff space across, in the middle of the space; the
    // second 0.3 column after the first.
    const TDotsAcross across = WestDotsAcross(d, col, row, cell, anyShift, gNoteMoved);
    const float cy = yd + Sz(0.03f, -0.75f, f) * Y;
    DrawRoundDots(d, across.left, RoundToInt(cy - 0.5f * static_cast<float>(across.size)), across.size,
                  dbl ? 2 : 1, across.step);
}

namespace {

// Where the first dot of a note of size 1 stands in its cell, in columns
// from the cell's left edge: right of its heads, further right past a head
// set aside to the right of a stem going up (`aside`: some head set aside),
// a tenth of a column further where the next cell is empty (`nextEmpty`).
float DotsMiddleColumns(bool aside, bool stemUp, bool nextEmpty) {
    return (!aside ? 1.2f : !stemUp ? 1.17f : 1.73f) + (nextEmpty ? 0.1f : 0.0f);
}
// Dots are a tenth of a row across, the second 0.3 column after the first.
constexpr float kDotRows = 0.1f, kDotStepColumns = 0.3f;
// A row of the page is two columns high.
constexpr float kRowColumns = 2.0f;
// The step from one dot to the next, in columns: on stretched rows it grows
// with the dots, which are sized in rows.
float DotStepColumns() {
    return kDotStepColumns * NoteGlyphStretch();
}

// Where the middle of the first dot of a note of size f stands, across the
// page: its cell at column c, columns X wide from `left`, the dots moved
// right by `moved` (the other arguments as DotsMiddleColumns takes them).
float FirstDotMiddle(float c, float X, float left, float moved, bool aside, bool stemUp, bool nextEmpty, float f) {
    float xd = (c + DotsMiddleColumns(aside, stemUp, nextEmpty)) * X + left;
    // On stretched rows the dots keep their white from the wider heads.
    xd += moved + HeadWidening(false, f) * X;
    return xd + Sz(-0.17f, -0.7f, f) * X;
}

} // namespace

float WestDotsRight(bool aside, bool stemUp, bool twoDots) {
    return FirstDotMiddle(0.0f, 1.0f, 0.0f, 0.0f, aside, stemUp, true, 1.0f) +
           0.5f * kDotRows * kRowColumns * NoteGlyphStretch() + (twoDots ? DotStepColumns() : 0.0f);
}

TDotsAcross WestDotsAcross(TDrawEngine* d, int col, int row, const TCell& cell, bool anyShift, float moved) {
    const float X = XUnit();
    const float f = cell.fontSizeR;
    const float c = static_cast<float>(col);
    TCell next;
    const bool nextEmpty = GetCell(next, col + 1, row, -1, -1) && next.Note == kBlankCode;
    // The dots move with the writer's offset as the head does.
    const float cx = FirstDotMiddle(c, X, static_cast<float>(d->GetLeftMarginPx()),
                                    WestCellOffset(cell, col, row) + moved, anyShift, StemUp(cell), nextEmpty, f);
    TDotsAcross across;
    across.size = std::max(2, RoundToInt(kDotRows * YUnit() * f));
    across.left = RoundToInt(cx - 0.5f * static_cast<float>(across.size));
    across.step = RoundToInt(DotStepColumns() * X);
    const bool dbl = (cell.option & kOptDoubleDotted) != 0;
    across.right = across.left + (dbl ? across.step : 0) + across.size;
    return across;
}

bool WestChordHeadsAside(TDrawEngine* d, const TCell& cell) {
    if (cell.option & kOptReversedHead)
        return true;
    const auto& chord = cell.westChordArray();
    for (std::size_t k = 0; k < chord.size(); ++k)
        if ((chord[k].option & kOptReversedHead) ||
            (chord[k].interval == 1 && CanShiftChordSecond(d, cell, static_cast<int>(k))))
            return true;
    return false;
}

const TBitmap* WestFlagImage(TDrawEngine* d, const std::string& name) {
    // One picture per name and colour, kept for the run.
    static std::map<std::pair<std::string, TColor>, std::unique_ptr<TBitmap>> cache;
    const TColor colour = d->CurColor;
    auto& slot = cache[{name, colour}];
    if (!slot) {
        auto bitmap = std::make_unique<TBitmap>();
        if (!d->LoadSymbolBitmap(name, *bitmap, colour))
            return nullptr;
        slot = std::move(bitmap);
    }
    return slot.get();
}

bool DrawsNoteFlags(const TCell& cell) {
    const bool up = StemUp(cell);
    // A stem linked to the note beside it carries no flag of its own.
    if ((cell.option & kOptStemJoinedBelow) && !up && cell.UL == 0)
        return false;
    if ((cell.option & kOptStemJoinedAbove) && up && cell.UL == 0)
        return false;
    const int F = cell.Note - kWestQuarter;
    return F >= 1 && F <= 6;
}

void DrawNoteFlags(TDrawEngine* d, const TFPoint4& R, const TCell& cell) {
    if (!DrawsNoteFlags(cell))
        return;
    const bool up = StemUp(cell);
    const int F = cell.Note - kWestQuarter;
    const float X = XUnit();
    const float Y = YUnit();
    const float f = cell.fontSizeR;
    const float g = d->GetSizeFactor();
    const float size = kFlagSize * g * NoteGlyphStretch();
    // The printer canvas places glyphs as the screen does: the flags keep
    // their screen place on paper.
    float x = R.x1;
    float y = R.y2;
    if (MusicFont()) {
        auto glyph = [&](float gx, float gy, int code) { d->DrawCharGlyph(kMusical, gx, gy, code, cell, size); };
        if (up)
            x += Sz(kFlagUpX, kFlagUpXPerSize, f) * X;
        y += FlagStartRows(up, f) * Y;
        if (g < 0.9f)
            x += (up ? 0.1f : 0.02f) * X;
        for (const TFlagGlyph& flag : FlagGlyphs(F, up, f))
            glyph(x, (flag.atStem ? R.y2 : y) + flag.dy * Y, flag.code);
        return;
    }
    // Flag pictures, the last one "1", the others "2".
    const std::string stem = up ? "UpTail" : "DnTail";
    const float t = (up ? 0.18f : -0.18f) * Y * f;
    const float o = up ? 0.0f : (F == 1 ? 0.67f : 0.55f) * Y * f;
    const float w = 0.5f * X * f;
    for (int j = 0; j < F; ++j) {
        const std::string name = F == 1 ? stem : stem + (j == F - 1 ? "1" : "2");
        const TBitmap* image = WestFlagImage(d, name);
        if (!image || image->Width() <= 0 || image->Height() <= 0)
            continue;
        const float h = static_cast<float>(RoundToInt(w * static_cast<float>(image->Height()) /
                                                      static_cast<float>(image->Width())));
        const float fy = R.y2 + static_cast<float>(j) * t - o;
        StretchDrawGraphic(BoxOf(R.x1, fy, R.x1 + w, fy + h), *image);
    }
}

TColor GetAccidentalNoteColor(TDrawEngine* d, int pos, uint32_t, int col, int row, bool& black) {
    std::string glyph;
    GetNoteLetter(pos, col, row, glyph);
    black = false;
    if (glyph == "k") {
        black = true;
        return d->SharpColor;
    }
    if (glyph == "l") {
        black = true;
        return d->FlatColor;
    }
    return d->CurColor;
}

void DrawCrossStaffChord(TDrawEngine* d, int, int row, float x, const TCell& cell) {
    int U = -1, L = -1;
    if (GroupRows.size() <= 1 || !FindGrandStaffPair(row, U, L))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    std::vector<int> P = GetChordHeadPositions(cell);
    for (int& p : P)
        p = ClampPos(p);
    const int n = static_cast<int>(P.size()) - 1;
    const bool lower = row == L;
    const float ref = lower ? RowTop(d, U + 1) : RowTop(d, L);
    const float yref = ref - 0.02f * Y;
    const float h = IsWholeNoteValue(cell) ? 0.48f * X : 0.43f * X * cell.fontSizeR;
    const float g = d->GetSizeFactor();
    const float left0 = x - h + 0.1f * X;
    const float right0 = x + h * g + 0.1f * X;
    auto isSecond = [&](int j) {
        if (j >= 0 && j < n && P[static_cast<size_t>(j) + 1] == P[static_cast<size_t>(j)] - 1)
            return true;
        return j >= 1 && j <= n && P[static_cast<size_t>(j)] == P[static_cast<size_t>(j) - 1] - 1;
    };
    auto line = [&](float yl, int j) {
        float left = left0, right = right0;
        if (isSecond(j)) {
            if (StemUp(cell))
                right += 0.6f * X;
            else
                left -= 0.6f * X;
        }
        FillBar(left, yl, static_cast<int>(right - left), static_cast<int>(0.12f * X), -1);
    };
    const int limit = GetCrossStaffLimit(cell);
    if (!lower) {
        int i = -1;
        for (int k = 0; k <= n; ++k)
            if (P[static_cast<size_t>(k)] >= limit)
                i = k;
        if (i >= 0)
            for (int p = P[static_cast<size_t>(i)]; p <= 6; ++p)
                if (p % 2 == 0)
                    line(yref + (static_cast<float>(p / 2) - 4.0f) * SpacePixels(Y), i - 1);
        if (P[0] >= 18) {
            int j = 0;
            for (int p = P[0]; p >= 18; --p, ++j)
                if (p % 2 == 0)
                    line(yref + (static_cast<float>(p / 2) - 4.0f) * SpacePixels(Y), j);
        }
    } else {
        int i = -1;
        for (int k = n; k >= 0; --k)
            if (P[static_cast<size_t>(k)] <= -6 - cell.breakPoint)
                i = k;
        if (i >= 0) {
            int j = i + 1;
            for (int p = P[static_cast<size_t>(i)]; p >= -6; --p, --j)
                if (p % 2 == 0)
                    line(yref + (static_cast<float>(p / 2) + 4.0f) * SpacePixels(Y), j);
        }
        if (P[static_cast<size_t>(n)] <= -18) {
            int j = n;
            for (int p = P[static_cast<size_t>(n)]; p <= -18; ++p, --j)
                if (p % 2 == 0)
                    line(yref + (static_cast<float>(p / 2) + 4.0f) * SpacePixels(Y), j);
        }
    }
}

// ---------------------------------------------------------------- note groups

void DrawWesternNoteGroup(TDrawEngine* d, float x, float y, int col, int row, TCell& cell) {
    const int N = GetCompressNoteCount(cell);
    if (N == 0)
        return;
    const float X = XUnit();
    const float Y = YUnit();
    const bool ends = (cell.option & kOptBeamEnd) != 0;
    d->BeamMode = ends && cell.Note >= kWestEighth && N >= 2 ? 1 : 0;
    std::vector<TCell> notes;
    d->GroupPlaces.clear();
    const float step = WestGroupNoteStep(cell) * X;
    for (int k = 0; k < N; ++k)
        DrawCompressedWestNote(d, x + static_cast<float>(k) * step, y, k, cell, notes, col, row);
    if (ends && cell.Note >= kWestEighth) {
        DrawWestBeamGroup(d, cell, notes);
    } else if (IsGraceNoteCell(cell) && notes.size() == 1) {
        DrawGraceSlash(x, static_cast<float>(d->GroupPlaces[0].stemEndY), StemUp(cell));
    }
    if (!d->GroupPlaces.empty()) {
        // The cell stands where its first small note does.
        if (TWestPlace* place = d->WestPlaceAt(col, row))
            *place = d->GroupPlaces[0];
    }
    d->BeamMode = 0;

    if (cell.markType == mkTupletBracket)
        DrawWestTupletBracket(d, x, col, row);
    else if (IsGraceNoteCell(cell))
        DrawWestSlur(d, x, col, row, cell);

    if (IsValidCellPos(col, row) && IsInCombineTailGroup(col, row)) {
        const bool up = StemUp(cell);
        const bool atStem = (cell.option & kOptMarksAtStem) != 0;
        for (size_t k = 0; k < d->BeamPoints.size(); ++k) {
            TFPoint4 point = d->BeamPoints[k];
            if (atStem && !up)
                point.y2 += 0.05f * Y;
            const float xo = up ? point.x1 - (atStem ? 0.25f : 0.3f) * X : point.x1 + 0.2f * X;
            DrawChordOrnaments(d, col, row, xo, point, k < notes.size() ? notes[k] : cell);
        }
    }
}

float WestGroupNoteStep(const TCell& cell) {
    // Small notes of a grace group stand as close as their size: they keep to
    // their own cell, clear of the main note that follows.
    const float size = IsGraceNoteCell(cell) ? std::min(1.0f, cell.fontSizeR) : 1.0f;
    return 0.6f * size + static_cast<float>(cell.shrinkRate) * 0.01f;
}

TCell WestGroupNote(const TCell& cell, int k) {
    const TCompressNote& item = cell.CompressNotes()[static_cast<size_t>(k)];
    TCell note = cell;
    note.CompressNotes().clear();
    note.westChordArray().clear();
    note.Note = item.code;
    note.yAdj = static_cast<float>(item.value);
    note.Attr = item.attr;
    note.option = (item.option & ~kOptStemUp) | (cell.option & kOptStemUp);
    return note;
}

void DrawCompressedWestNote(TDrawEngine* d, float x, float y, int k, TCell& cell, std::vector<TCell>& notes, int col,
                            int row) {
    const TCompressNote& item = cell.CompressNotes()[static_cast<size_t>(k)];
    TCell note = WestGroupNote(cell, k);
    TWestPlace place = d->WestPlaceOf(col, row); // a note not drawn keeps the cell's
    TFPoint4 R;
    if (IsWestRestCode(note.Note)) {
        DrawWestRest(d, x, y, note);
        // A rest keeps its place in the beam with its neighbour's stem.
        R = d->BeamPoints.empty() ? TFPoint4{x, y, x, y} : d->BeamPoints.back();
    } else if (note.Note == kBlankCode && !d->BeamPoints.empty()) {
        R = d->BeamPoints.back();
    } else {
        R = DrawWesternNote(d, x, y + (static_cast<float>(item.value) - cell.yAdj) * StepPixels(YUnit()), col,
                            row, note, cell);
        place = d->NotePlace;
    }
    if (!(cell.option & kOptHideStem))
        AppendBeamPoint(d, R);
    notes.push_back(note);
    d->GroupPlaces.push_back(place);
}

// Stems, stem slashes and beams of Western notes: the beam group of a row
// (notes of several cells) and the beam of the small notes of one cell.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQTailLinks.h"
#include "model/modTQUtil.h"
#include "render/modTQUnits.h"
#include "render/modTQWestStaff.h"
#include "render/modTQCrossStaff.h"
#include "render/modTQNoteHint.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawShrink.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// The slash offset: 0.3 from the cell that starts a beamed group to the one that ends it.
float SlashOffset = 0.0f;

// How far each beam below a group's first stands from the one before, in rows.
constexpr float kBeamPitch = 0.18f;

// A stem (size 1) reaches 0.8 row past its head box, and 0.13 row further for
// each flag past the second.
constexpr float kStemPastHeads = 0.8f, kStemPerFlag = 0.13f;
float stemInkScale = 1.0f;

// A beam bar stands from 0.08 row above the line through its stem ends to
// 0.04 row below it (size 1).
constexpr float kBeamAbove = 0.08f, kBeamBelow = 0.04f;
float beamInkScale = 1.0f;
float BeamAbove() {
    return kBeamAbove * beamInkScale;
}
float BeamBelow() {
    return kBeamBelow * beamInkScale;
}

// How thick a beam of a group of notes of size `size` (of grace notes:
// `grace`) is, in pixels (Y to a row) before it is rounded down to whole
// pixels: as large as the notes, and no smaller than 0.9 (a grace note's).
float BeamThicknessAtSize(float size, bool grace, float Y) {
    if (grace || size < 0.9f)
        size = 0.9f;
    return (BeamAbove() + BeamBelow()) * Y * size;
}

// How many times as far apart as at size 1 the stacked beams of a group of
// notes of size `size` (of grace notes: `grace`) stand: as many times as
// thick as BeamThicknessAtSize has them than at size 1, and never nearer.
float BeamStackGrowth(float size, bool grace) {
    return std::max(1.0f, BeamThicknessAtSize(size, grace, 1.0f) / BeamThicknessAtSize(1.0f, false, 1.0f));
}

// How far the beam `beams` bars in from a group's outer beam stands from it
// (top to top), in pixels (Y to a row), its notes of size `size` (grace
// notes: `grace`): kBeamPitch a bar at size 1, the white between the bars
// growing as the bars do.
float BeamStackDepth(int beams, float size, bool grace, float Y) {
    return static_cast<float>(beams) * kBeamPitch * Y * BeamStackGrowth(size, grace);
}

// How thick DrawWestBeamBar draws a beam of a group whose first note is of
// size `size` (a grace note: `firstGrace`) to a grace note (`lastGrace`) or
// another, in pixels (Y to a row): as BeamThicknessAtSize has it, a quarter
// thinner to a grace note; `whole`: rounded down to whole pixels first, as
// the bar is drawn.
float BeamBarThick(float size, bool firstGrace, bool lastGrace, float Y, bool whole) {
    float t = BeamThicknessAtSize(size, firstGrace, Y);
    if (whole)
        t = std::floor(t);
    return lastGrace ? t * 0.75f : t;
}

// How thick DrawWestBeamBar draws a beam from the note firstCell to the note
// lastCell, in whole pixels (BeamBarThick).
float DrawnBeamThickness(const TCell& firstCell, const TCell& lastCell, float Y) {
    return BeamBarThick(firstCell.fontSizeR, IsGraceCell(firstCell), IsGraceCell(lastCell), Y, true);
}

// How much lower than at size 1 (its top BeamAbove over the line through the
// stem ends) DrawWestBeamBar sets a bar to a shrunk or grace note, in rows:
// `drop`; and to a grace note, `lift` higher again by the size (`size`) of
// the group's first note, which the drawing rounds toward 0 in pixels.
struct TBeamBarShift {
    float drop = 0.0f, lift = 0.0f;
};
TBeamBarShift BeamBarShift(float size, bool lastGrace, bool lastShrink) {
    TBeamBarShift shift;
    if (lastShrink || lastGrace)
        shift.drop = 0.05f;
    if (lastGrace)
        shift.lift = 0.1f * (size - 1.0f);
    return shift;
}

// How many steps further a stem reaches toward the middle line than its own
// length, from its head furthest out on its side (`outerPos` steps below the
// middle line): as many as that head stands past the fourth step out of the
// staff.
float StemToMiddleSteps(float outerPos, bool up) {
    return up ? std::max(outerPos - 8.0f, 0.0f) : std::max(-outerPos - 8.0f, 0.0f);
}

// The same for the stem of `cell`: none for a cross-staff note, whose stem
// reaches for the other staff.
float StemToMiddleSteps(const TCell& cell, float outerPos, bool up) {
    return IsCrossStaff(cell) ? 0.0f : StemToMiddleSteps(outerPos, up);
}

// How far a stem of a note of `value` (size s) reaches past its head box, in
// rows, before it is carried toward the middle line: longer for a 32nd and
// shorter notes.
float StemPastBox(int value, float s) {
    const float flags = value > 5 ? static_cast<float>(value - 5) * kStemPerFlag : 0.0f;
    return (kStemPastHeads + flags) * stemInkScale * s;
}

// Where a stem starts inside its head box, in rows: above the box's bottom
// for a stem going up, below its top for one going down (a half note's a
// little higher), size 1; each size past 1 a little further in.
constexpr float kStemStartUp = 0.12f, kStemStartDown = 0.15f, kHalfStemStartDown = 0.12f;

// How far inside its head box the stem of a note of `value` and size s
// starts, in rows: above the box's bottom for a stem going up (less for a
// note smaller than 1), below its top for one going down.
float StemStartInBox(int value, bool up, float s) {
    const float dd = s - 1.0f;
    if (up)
        return kStemStartUp + 0.15f * dd - (s < 1.0f ? (1.0f - s) * 0.1f : 0.0f);
    return value == 2 ? kHalfStemStartDown + 0.2f * dd : kStemStartDown + 0.15f * dd;
}

// A copy of the grid cell at the column a beam point stores (current page and layer).
TCell PointCell(const TFPoint4& point, int row) {
    TCell cell;
    GetCell(cell, static_cast<int>(point.x2), row, -1, -1);
    return cell;
}


} // namespace

// ---------------------------------------------------------------- stems

// About 0.12 staff space (a space is half a column), never under a pixel.
int GetStemWidth(TDrawEngine* d, const TCell& cell) {
    const float f = d->GetSizeFactor() < 0.9f ? 0.85f : 1.0f;
    return std::max(1, RoundToInt(XUnit() * WestStemWidthColumns(cell.fontSizeR) * f));
}

float WestStemWidthColumns(float size) {
    return 0.06f * std::max(1.0f, size);
}

void AppendBeamPoint(TDrawEngine* d, const TFPoint4& point) { d->BeamPoints.push_back(point); }

bool JoinsOpenBeam(const TDrawEngine* d, const TCell& cell) {
    return d->BeamMode != 0 && IsFlaggedWestNoteCode(cell.Note);
}

float KeepStemInRow(const TDrawEngine* d, int col, int row, bool up, float start, float end, float beamReach) {
    const int next = up ? row - 1 : row + 1;
    if (next < 0 || !IsWestRow(next, col, -1))
        return end;
    const float top = static_cast<float>(row * d->GetBaseYUnit() + d->GetTopMarginPx());
    const float clear = 0.0625f * YUnit() + beamReach;
    // A stem that would keep less than a space and a quarter from where it
    // starts (its head at or over the row's edge) is left as it is.
    const float least = 0.3125f * YUnit();
    if (up) {
        const float limit = top + clear;
        return start - least < limit ? end : std::max(end, limit);
    }
    const float limit = top + static_cast<float>(d->GetBaseYUnit()) - clear;
    return start + least > limit ? end : std::min(end, limit);
}

void DrawWestStem(TFPoint4& out, TDrawEngine* d, int left, int top, int right, int bottom, TCell& cell, int col,
                  int row) {
    const float Y = YUnit();
    const float s = cell.fontSizeR;
    const bool up = IsStemFlipped(cell);
    // A note without a value is drawn as a quarter; the cell keeps its code.
    const int value = cell.Note < kWestWhole ? kWestQuarter : cell.Note;
    const float fl = static_cast<float>(left), ft = static_cast<float>(top), fr = static_cast<float>(right),
                fb = static_cast<float>(bottom);
    const float outer = up ? static_cast<float>(GetChordNotePos(cell, GetChordNoteCount(cell) - 1)) : cell.yAdj;
    float L = StemPastBox(value, s) * Y + (fb - ft) + StemToMiddleSteps(cell, outer, up) * StepPixels(Y);
    if (cell.stemAdj != 0.0f)
        L += (up ? 0.1f : -0.1f) * cell.stemAdj * Y;

    // The stem stands on the edge of the head box (the head's ink): its right
    // side on the box's right edge when it goes up, its left side on the
    // box's left edge when it goes down.
    const int w = GetStemWidth(d, cell);
    float stemX, startY, endY;
    if (up) {
        stemX = fr - static_cast<float>(w);
        startY = fb - StemStartInBox(value, true, s) * Y;
        endY = fb - L;
    } else {
        stemX = fl;
        startY = ft + StemStartInBox(value, false, s) * Y;
        endY = ft + L;
    }
    if (!IsCrossStaff(cell))
        endY = KeepStemInRow(d, col, row, up, startY, endY, 0.0f);
    out = TFPoint4{stemX, startY, stemX, endY};
    if ((d->BeamMode != 0 && !(cell.option & kOptGrace)) || JoinsOpenBeam(d, cell) || (cell.option & kOptHideStem))
        return;

    {
        const TNotePieceScope stem(TNotePiece::Stem);
        if (up)
            FillBar(stemX, endY, w, static_cast<int>(startY - endY), -1);
        else
            FillBar(stemX, startY, w, static_cast<int>(endY - startY), -1);
    }
    d->NotePlace.stemEndY = static_cast<int32_t>(endY);

    float slashY;
    float f;
    if (value == 2) {
        slashY = up ? startY - 0.2f * Y : startY + 0.3f * Y;
        f = 0.7f;
    } else {
        slashY = up ? startY - 0.3f * Y : startY + 0.2f * Y;
        f = up ? -0.7f : 0.7f;
    }
    DrawWestStemSlashes(d, stemX, slashY, stemX, endY, cell, f);
}

float WestStemReach(int value, int outerPos, bool up) {
    return StemPastBox(value, 1.0f) * kSpacesPerRow + WestHeadBoxReach(up) +
           StemToMiddleSteps(static_cast<float>(outerPos), up) / kStepsPerSpace;
}

// Where a stem of a note of value `value` and size f ends, in steps, its
// heads from `high` to `low`: past the heads' box as DrawWestStem sets it,
// `stemAdj` tenths of a row longer; toward the middle line as the stem of
// `cell` goes there (any note's where none is given).
static float StemEndSteps(int value, int high, int low, bool up, float stemAdj, float f = 1.0f,
                          const TCell* cell = nullptr) {
    const bool half = value == 2;
    const float outer = static_cast<float>(up ? high : low);
    const float past = StemPastBox(value, f) * kStepsPerRow +
                       (cell ? StemToMiddleSteps(*cell, outer, up) : StemToMiddleSteps(outer, up)) +
                       (up ? 0.1f : -0.1f) * stemAdj * kStepsPerRow;
    return up ? static_cast<float>(high) - kStepsPerSpace * WestHeadBoxReach(true, f, half) - past
              : static_cast<float>(low) + kStepsPerSpace * WestHeadBoxReach(false, f, half) + past;
}

float WestStemEndSteps(const TCell& cell, int high, int low, bool up) {
    return StemEndSteps(cell.Note, high, low, up, cell.stemAdj, cell.fontSizeR, &cell);
}

float WestStemEndSteps(int value, int high, int low, bool up, float stemAdj, float f) {
    return StemEndSteps(value, high, low, up, stemAdj, f);
}

float WestBeamReach(bool up, float size) {
    if (up)
        return BeamAbove() * kSpacesPerRow;
    // The bar hangs from BeamAbove over the stem's end as thick as the
    // drawing draws it at the group's size: thicker than at size 1 by this.
    const float thicker = BeamThicknessAtSize(size, false, 1.0f) - BeamThicknessAtSize(1.0f, false, 1.0f);
    return (BeamBelow() + thicker) * kSpacesPerRow;
}

float WestBeamInkPastStem(const TCell& first, bool up, float Y) {
    // The bar stands from BeamAbove over the stem's end, as far lower as
    // BeamBarShift sets it, down as thick as it is drawn (the group's first
    // note is the one its bars are drawn to).
    const bool grace = IsGraceCell(first);
    const TBeamBarShift shift = BeamBarShift(first.fontSizeR, grace, IsShrinkCell(first));
    const float over = (BeamAbove() - shift.drop + shift.lift) * Y;
    return up ? over : BeamBarThick(first.fontSizeR, grace, grace, Y, false) - over;
}

float& StemInkScaleForTest() {
    return stemInkScale;
}

float& BeamInkScaleForTest() {
    return beamInkScale;
}

void DrawWestStemSlashes(TDrawEngine* d, float x, float y, float, float y2, const TCell& cell, float f) {
    const uint32_t o = cell.option;
    if (!(o & 0xC00u))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    const float s = cell.fontSizeR;
    const float h = 0.22f * X * s;
    float r = h * 1.3f * 0.6f * (f >= 0.0f ? 1.0f : -1.0f);
    float t = 0.06f * Y;
    if (s != 1.0f)
        t *= s;
    const bool up = IsStemFlipped(cell);
    const float dir = up ? 1.0f : -1.0f;
    if (o & 0x2u)
        SlashOffset = 0.3f;
    const float g = SlashOffset;
    float y0;
    if (cell.Note == kWestWhole) {
        y0 = y - 0.2f * dir * Y * s + 0.15f * Y;
        if (up)
            y0 -= (0.1f + g) * Y;
        else
            y0 += 0.8f * g * Y;
        if (s != 1.0f)
            y0 += up ? 0.2f * Y * s : -0.3f * Y * s;
        y0 += 0.09f * Y * s;
    } else {
        y0 = y2 + 0.3f * (cell.Note == kWestBreve ? 1.0f : dir) * Y * s;
        if (cell.Note > kWestQuarter)
            y0 += up ? 0.1f * Y : -0.1f * Y;
        if (up && (cell.Note == kWestHalf || cell.Note == kWestQuarter)) {
            r = -r;
            y0 += 0.1f * Y;
        }
    }
    if (o & 0x4u)
        SlashOffset = 0.0f;
    SetBrushColor(d->CurColor);
    FillSlantedBar(x - h, y0, x + h, y0 - r, t);
    if (o & 0x800u) {
        y0 += 0.1f * dir * Y * s;
        FillSlantedBar(x - h, y0, x + h, y0 - r, t);
        if (o & 0x400u) {
            y0 += 0.1f * dir * Y * s;
            FillSlantedBar(x - h, y0, x + h, y0 - r, t);
        }
    }
    SetPenWidthScaled(0.027f);
}

// ---------------------------------------------------------------- beams

namespace {

// Where a bar of a beam from firstCell's stem to the stem at `last` (of
// lastCell's kind) ends across: past that stem's ink. The stems going down
// of the small notes of one cell stand 0.05 column right of their points
// (DrawWestBeamGroup); a group of cells has its stems on its points.
float BeamBarEndX(TDrawEngine* d, const TFPoint4& last, const TCell& firstCell, const TCell& lastCell) {
    const float X = XUnit();
    float xb = last.x1 + static_cast<float>(GetStemWidth(d, lastCell));
    if (IsStemFlipped(firstCell))
        xb += 0.01f * X;
    const bool oneCell = !lastCell.CompressNotes().empty();
    if ((IsShrinkCell(lastCell) || IsGraceCell(lastCell)) && !IsStemFlipped(lastCell) &&
        (oneCell || IsShrinkCell(lastCell)))
        xb += 0.05f * X;
    return xb;
}

// DrawWestBeamBar with the bar `t` pixels thick.
void DrawBeamBar(TDrawEngine* d, const TFPoint4& first, const TFPoint4& last, const TCell& firstCell,
                 const TCell& lastCell, float t) {
    const float X = XUnit();
    const float Y = YUnit();
    float xa = first.x1;
    const float xb = BeamBarEndX(d, last, firstCell, lastCell);
    float ya = first.y2 - BeamAbove() * Y;
    float yb = last.y2 - BeamAbove() * Y;
    const bool up = IsStemFlipped(firstCell);
    if (!up && IsShrinkCell(lastCell))
        xa -= 0.05f * X;
    const TBeamBarShift shift =
        BeamBarShift(firstCell.fontSizeR, IsGraceCell(lastCell), IsShrinkCell(lastCell));
    const bool oneCell = !lastCell.CompressNotes().empty();
    if (IsShrinkCell(lastCell) || IsGraceCell(lastCell)) {
        ya += shift.drop * Y;
        yb += shift.drop * Y;
    }
    float lift = 0.0f;
    if (IsGraceCell(lastCell)) {
        lift = std::trunc(shift.lift * Y);
        if (!up && oneCell)
            xa -= 0.05f * X;
    }
    std::vector<TPoint> quad{{RoundToInt(xa), RoundToInt(ya - lift)},
                             {RoundToInt(xa), RoundToInt(ya + t - lift)},
                             {RoundToInt(xb), RoundToInt(yb + t - lift)},
                             {RoundToInt(xb), RoundToInt(yb - lift)}};
    SetBrushColor(d->CurColor);
    SetBrushStyle(bsSolid);
    FillShapeOutline(quad, 3, PolygonOutline(quad));
    SetBrushStyle(bsClear);
}

} // namespace

void DrawWestBeamBar(TDrawEngine* d, const TFPoint4& first, const TFPoint4& last, const TCell& firstCell,
                     const TCell& lastCell) {
    DrawBeamBar(d, first, last, firstCell, lastCell, DrawnBeamThickness(firstCell, lastCell, YUnit()));
}

namespace {

// LimitBeamSlope on the stems p, Y to a row.
void LimitSlope(std::vector<TFPoint4>& p, bool stemsUp, float Y) {
    if (p.size() < 2)
        return;
    TFPoint4& a = p.front();
    TFPoint4& b = p.back();
    if (a.x1 == b.x1)
        return;
    // The interval from the first head to the last, in steps of half a space.
    // The heads that count are those nearest the beam, where each end's own
    // stem would stop a stem's length from: a chord's stem starts on its head
    // farthest from the beam, and its length holds the whole chord.
    const float space = SpacePixels(Y);
    const float heads = b.y2 - a.y2;
    const int steps = RoundToInt(std::fabs(heads) / (0.5f * space));
    const float slant = (steps == 0 ? 0.0f : steps == 1 ? 0.25f : steps == 2 ? 0.5f : 1.0f) * space;
    const float rise = heads >= 0.0f ? slant : -slant;
    // The end whose head stands nearer the beam keeps its stem; the other's
    // grows.
    if (stemsUp ? a.y2 <= b.y2 : a.y2 >= b.y2)
        b.y2 = a.y2 + rise;
    else
        a.y2 = b.y2 - rise;
}

} // namespace

void LimitBeamSlope(TDrawEngine* d, bool stemsUp) {
    LimitSlope(d->BeamPoints, stemsUp, YUnit());
}

std::vector<TWestHeadSpan> WestHeadSpans(TDrawEngine* d, const TCell& note, float cellX, float X) {
    const std::vector<bool> aside = WestHeadsAside(d, note);
    const std::vector<TWestChord>& chord = note.westChordArray();
    std::vector<TWestHeadSpan> heads;
    int pos = static_cast<int>(note.yAdj);
    for (std::size_t k = 0; k <= chord.size(); ++k) {
        if (k > 0)
            pos -= chord[k - 1].interval;
        const TWestHeadAcross across = WestHeadAcross(note, k < aside.size() && aside[k]);
        heads.push_back({cellX + across.left * X, cellX + across.right * X, pos});
    }
    return heads;
}

namespace {

// A beamed cell as the beam's place depends on it, its stem at `col`.
TWestBeamNote BeamNoteOf(const TCell& cell, float col, bool up) {
    TWestBeamNote note;
    note.col = col;
    note.value = cell.Note;
    int pos = static_cast<int>(cell.yAdj);
    note.low = note.high = pos;
    for (const TWestChord& item : cell.westChordArray()) {
        pos -= item.interval;
        note.low = std::max(note.low, pos);
        note.high = std::min(note.high, pos);
        note.chordSteps += item.interval;
    }
    note.nearAttr = up && !cell.westChordArray().empty() ? cell.westChordArray().back().attr : cell.Attr;
    return note;
}

// The slash of a beamed group of slashed grace notes across its first stem q
// (of the note `first`, y down, Y to a row, `pen` the slash's pen width): one,
// a single note's (GraceSlashLine), its middle at `middle` on the stem and
// its end toward the beams a quarter space inside the innermost bar there,
// its ink reaching toward the heads as far as `headEnd`; the bars `whole`
// pixels thick as drawn, or as thick as their size makes them.
struct TBeamedSlash {
    float middle = 0.0f, headEnd = 0.0f;
};
TBeamedSlash BeamedSlashAt(const TFPoint4& q, const TCell& first, bool up, float Y, float pen, bool whole) {
    const bool grace = IsGraceCell(first);
    const float size = first.fontSizeR;
    // The bars as DrawBeamBar and DrawBeamSegment set them at this stem: the
    // outer one from its top over the stem's end, the others stacked toward
    // the heads; drawn, the outer one's top on a whole pixel.
    float outerTop = q.y2 - WestBeamInkPastStem(first, true, Y);
    if (whole)
        outerTop = std::round(outerTop);
    const float depth = BeamStackDepth(std::max(first.Note - 4, 0), size, grace, Y);
    const float inner = up ? outerTop + depth + BeamBarThick(size, grace, grace, Y, whole) : outerTop - depth;
    // The single note's slash is set on the page's rows.
    const TFPoint4 shape = GraceSlashLine(0.0f, 0.0f, up);
    const float height = YUnit() > 0.0f ? std::fabs(shape.y2 - shape.y1) * Y / YUnit() : 0.0f;
    const float reach = 0.5f * height + 0.5f * pen + 0.0625f * Y;
    TBeamedSlash slash;
    slash.middle = up ? inner + reach : inner - reach;
    slash.headEnd = up ? slash.middle + reach - 0.0625f * Y : slash.middle - reach + 0.0625f * Y;
    return slash;
}

void DrawBeamedGraceSlash(TDrawEngine* d, const TFPoint4& q, const TCell& first, bool up, float Y) {
    const TFPoint4 shape = GraceSlashLine(0.0f, 0.0f, up);
    const float midX = 0.5f * (shape.x1 + shape.x2), midY = 0.5f * (shape.y1 + shape.y2);
    const float stemX = q.x1 + 0.5f * static_cast<float>(GetStemWidth(d, first));
    const float crossY = BeamedSlashAt(q, first, up, Y, static_cast<float>(GetPenWidth()), true).middle;
    DrawGraceSlash(stemX - midX, crossY - midY, up);
}

// How much longer the first stem q of a beamed group of slashed grace notes
// (of the note `note`, the cell `first`; y down, Y to a row) must be for the
// group's slash to end an eighth of a space clear of the note's head nearest
// it (the bars of 16ths leave it little room): the head's ink about its
// middle where the stem stands in its box (StemStartInBox), the box about
// the heads as DrawWestStem takes it (WestHeadBoxReach); 0 where it fits.
float SlashRoomShort(const TFPoint4& q, const TWestBeamNote& note, const TCell& first, bool up, float Y) {
    const float f = first.fontSizeR;
    const float step = StepPixels(Y);
    const float start = StemStartInBox(note.value, up, f) * Y;
    const float heads = static_cast<float>(note.low - note.high) * step;
    const float head = 2.0f * WestHeadReach(f) * step;
    // The slash's pen, as the drawing sets it on the page's rows.
    const float pen = YUnit() > 0.0f ? static_cast<float>(GetPenWidth()) * Y / YUnit() : 0.0f;
    // Its bars as thick as their size makes them, wherever Y is reckoned.
    const float end = BeamedSlashAt(q, first, up, Y, pen, false).headEnd;
    const float clear = 0.25f * step;
    const float headTop = q.y1 + start - 2.0f * WestHeadBoxReach(false, f) * step - heads - head;
    const float headBottom = q.y1 - start + 2.0f * WestHeadBoxReach(true, f) * step + heads + head;
    return std::max(0.0f, up ? end + clear - headTop : headBottom + clear - end);
}

// The stem of a beamed note left free of its own chord's other heads and of
// the beams below the first, as far apart as they are drawn in a group of
// size `size` (of grace notes: `grace`; Y to a row).
float FreeStem(const TFPoint4& q, const TWestBeamNote& note, bool up, float Y, float size, bool grace) {
    float L = up ? q.y1 - q.y2 : q.y2 - q.y1;
    if (note.value > 4)
        L -= BeamStackDepth(note.value - 4, size, grace, Y);
    return L - static_cast<float>(note.chordSteps) * StepPixels(Y);
}

// How much further than its head the sign `attr` of a note's head nearest
// the beam reaches toward the beam, in rows (four spaces), as the drawing
// sets the sign about its head; 0 where it draws none or stays within it.
float SignTowardBeam(uint32_t attr, bool up) {
    const int kind = HeadSignKind(attr, 0);
    if (kind == 0)
        return 0.0f;
    return std::max(0.0f, WestSignReach(kind, up) - WestHeadReach()) * 0.25f;
}

// Sets the beam over the stems p of a group's notes (`notes`, one a stem;
// x across, y down, Y to a row) as the drawing has it before it looks at
// the neighbouring staves: slanted by its end notes (LimitBeamSlope),
// straight over the inner ones, and moved away from the heads until every
// stem is a fifth of a row long (size `size`) and every inner one keeps 0.3
// row free of its own chord, its beams (of grace notes: `grace`) and the sign
// of its head nearest the beam (the beam ran through the sharp of an inner
// note close to it); where its first note is `slashed`, further until the
// group's slash keeps clear of that note's head (SlashRoomShort).
void SettleBeamLine(std::vector<TFPoint4>& p, const std::vector<TWestBeamNote>& notes, bool up, float Y,
                    float size, bool grace, const TCell* slashed) {
    const std::size_t n = std::min(p.size(), notes.size());
    if (n < 2 || Y == 0.0f)
        return;
    LimitSlope(p, up, Y);
    float Lmin = 10000.0f;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        p[i].y2 = static_cast<float>(
            InterpolateFloat(p.front().x1, p.front().y2, p.back().x1, p.back().y2, p[i].x1));
        Lmin =
            std::min(Lmin, FreeStem(p[i], notes[i], up, Y, size, grace) - SignTowardBeam(notes[i].nearAttr, up) * Y);
    }
    const float dir = up ? -1.0f : 1.0f; // away from the heads
    const float target = 0.2f * Y * size;
    float shortest = 1000000.0f;
    for (const TFPoint4& q : p)
        shortest = std::min(shortest, std::fabs(q.y2 - q.y1));
    if (shortest < target)
        for (TFPoint4& q : p)
            q.y2 += dir * (target - shortest);
    const float r = Lmin / Y;
    if (r < 0.3f)
        for (TFPoint4& q : p)
            q.y2 += dir * Y * (0.3f - r);
    if (slashed)
        if (const float grow = SlashRoomShort(p.front(), notes.front(), *slashed, up, Y); grow > 0.0f)
            for (TFPoint4& q : p)
                q.y2 += dir * grow;
}

// How far the beam of a group in `row` must come toward its own heads to
// keep a quarter space from the notes of the neighbouring staff on its side
// (the staff above for stems up, the one below for stems down) over the
// columns it spans: their heads, and for the staff above, drawn already,
// their stems reaching down. 0 when the beam is clear.
float NeighbourOverlap(TDrawEngine* d, int row, bool up, const std::vector<TFPoint4>& p) {
    const int other = up ? (row > 0 ? FindWestRowBack(row - 1) : -1) : FindWestRowForward(row + 1);
    if (other < 0 || other == row || std::abs(other - row) > 4)
        return 0.0f;
    const float X = XUnit();
    const float Y = YUnit();
    const float step = StepPixels(Y);
    // A head's ink past the middle of its ink, a space a quarter row; that
    // middle on its line or space as the staff's lines are drawn.
    const float half = WestHeadReach() * SpacePixels(Y);
    const float top = static_cast<float>(other * d->GetBaseYUnit() + d->GetTopMarginPx());
    auto middle = [&](int pos) { return StaffStepMiddle(top, pos + 4); };
    const TFPoint4& a = p.front();
    const TFPoint4& b = p.back();
    const int c0 = static_cast<int>(a.x2), c1 = static_cast<int>(b.x2);
    // The beam's edge toward the other staff at x.
    auto edge = [&](float x) {
        const float line = static_cast<float>(InterpolateFloat(a.x1, a.y2, b.x1, b.y2, std::clamp(x, a.x1, b.x1)));
        return up ? line - BeamAbove() * Y : line + BeamBelow() * Y;
    };
    // How far the beam moves away for its edge at `worst` to stand at `white`.
    float need = 0.0f;
    auto take = [&](float white, float worst) { need = std::max(need, up ? white - worst : worst - white); };
    // A head set aside in the column before or after the group's reaches
    // over its end stems.
    for (int c = c0 - 1; c <= c1 + 1; ++c) {
        const TCell* o = c >= 0 ? CellAtAddress(c, other) : nullptr;
        if (!o || !IsWestNoteCell(*o, 1) || IsCrossStaff(*o) || (o->option & kOptHideHead))
            continue;
        // Its heads where the drawing sets them: across, from its cell's left
        // edge where the note stands (moved right in its cell as drawn, in the
        // staff above), a head set aside on the other side of its stem.
        const float moved = up ? d->WestPlaceOf(c, other).moved : 0.0f;
        const float cellX = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(c) * X + moved;
        const std::vector<TWestHeadSpan> heads = WestHeadSpans(d, *o, cellX, X);
        auto farther = [&](const TWestHeadSpan& u, const TWestHeadSpan& v) { return up ? u.pos < v.pos : u.pos > v.pos; };
        const TWestHeadSpan& nearest = *std::max_element(heads.begin(), heads.end(), farther);
        for (const TWestHeadSpan& h : heads) {
            if (h.right < a.x1 || h.left > b.x1 + 0.1f * X)
                continue;
            const float worst = up ? std::min(edge(h.left), edge(h.right)) : std::max(edge(h.left), edge(h.right));
            const float y = middle(h.pos);
            take(up ? y + half + 0.5f * step : y - half - 0.5f * step, worst);
        }
        const float head = middle(nearest.pos);
        if (up && !IsStemFlipped(*o) && o->Note > kWestWhole) {
            const int stemEnd = d->WestPlaceOf(c, other).stemEndY;
            const float stemX = cellX + WestStemDownLeft(*o) * X;
            if (stemEnd > 0 && stemX >= a.x1 && stemX <= b.x1 + 0.1f * X)
                take(static_cast<float>(stemEnd) + 0.5f * step, edge(stemX));
        }
        // The sign of its head nearest the beam, before its heads as drawn,
        // reaching past the head as SignTowardBeam tells.
        const uint32_t nearAttr = BeamNoteOf(*o, 0.0f, !up).nearAttr;
        const int kind = HeadSignKind(nearAttr, 0);
        const float sign = SignTowardBeam(nearAttr, !up) * Y;
        const float left = cellX + (WestStemDownLeft(*o) - WestHeadAsideLeft(*o)) * X;
        const float signLeft = left - (kind ? WestSignLeftOfHead(kind, o->fontSizeR) : 0.0f) * X;
        const float signWorst = up ? std::min(edge(signLeft), edge(left)) : std::max(edge(signLeft), edge(left));
        if (sign > 0.0f && left > a.x1 && signLeft <= b.x1)
            // The glyph's ink ends on the pixel edge nearest its outline's
            // end, as the beam's corners do.
            take(up ? std::round(head + half + sign) + 0.5f * step
                    : std::round(head - half - sign) - 0.5f * step,
                 signWorst);
    }
    return need;
}

} // namespace

void DrawBeamedGroup(TDrawEngine* d, int row) {
    auto& p = d->BeamPoints;
    const size_t n = p.size();
    if (n < 2 || p.back().x1 == p.front().x1)
        return;
    const float X = XUnit();
    const float Y = YUnit();
    if (Y == 0.0f)
        return;
    const TCell first = PointCell(p.front(), row);
    const bool up = IsStemFlipped(first);
    std::vector<TWestBeamNote> notes;
    notes.reserve(n);
    for (const TFPoint4& q : p)
        notes.push_back(BeamNoteOf(PointCell(q, row), q.x1, up));
    const bool grace = IsGraceCell(first);
    SettleBeamLine(p, notes, up, Y, first.fontSizeR, grace, (first.option & kOptGrace) ? &first : nullptr);
    const float dir = up ? -1.0f : 1.0f; // away from the heads
    if (!IsCrossStaff(first)) {
        // The beam stays in its row.
        for (TFPoint4* end : {&p.front(), &p.back()})
            end->y2 = KeepStemInRow(d, static_cast<int>(end->x2), row, up, end->y1, end->y2,
                                    (up ? BeamAbove() : BeamBelow()) * Y);
        for (size_t i = 1; i + 1 < n; ++i)
            p[i].y2 = static_cast<float>(
                InterpolateFloat(p.front().x1, p.front().y2, p.back().x1, p.back().y2, p[i].x1));
        // Clear of the neighbouring staff's notes, as far as every stem keeps
        // 0.3 row free of its own chord and beams.
        const float need = NeighbourOverlap(d, row, up, p);
        if (need > 0.0f) {
            float room = need;
            for (const TFPoint4& q : p) {
                const TWestBeamNote note = BeamNoteOf(PointCell(q, row), q.x1, up);
                room = std::min(room, FreeStem(q, note, up, Y, first.fontSizeR, grace) - 0.3f * Y);
            }
            if (room > 0.0f)
                for (TFPoint4& q : p)
                    q.y2 -= dir * room;
        }
    }
    const float slope = -(p.back().y2 - p.front().y2) / (p.back().x1 - p.front().x1);

    // Each stem, with its slashes and marks, is its own note's ink, though
    // the group's last cell draws it.
    for (const TFPoint4& q : p) {
        const int col = static_cast<int>(q.x2);
        const TCell cell = PointCell(q, row);
        if (cell.option & kOptHideStem)
            continue;
        OwnSmallNote(col, row, 0);
        const int w = GetStemWidth(d, cell);
        if (up)
            FillBar(q.x1, q.y2, w, static_cast<int>(q.y1 - q.y2), -1);
        else
            FillBar(q.x1, q.y1, w, static_cast<int>(q.y2 - q.y1), -1);
        if (TWestPlace* place = d->WestPlaceAt(col, row))
            place->stemEndY = static_cast<int32_t>(q.y2);
        const float ys = up ? q.y1 + 0.05f * Y : q.y1 - 0.1f * Y;
        DrawWestStemSlashes(d, q.x1, ys, q.x2, q.y2, cell, slope);
        DrawChordOrnaments(d, col, row, up ? q.x1 - 0.3f * X : q.x1 + 0.3f * X, q, cell);
        if (cell.option & kOptNoteNameHint)
            DrawNoteNameHint(d, col, row);
        SetPenWidthScaled(0.027f);
    }
    if (first.option & kOptGrace) {
        OwnSmallNote(static_cast<int>(p.front().x2), row, 0);
        DrawBeamedGraceSlash(d, p.front(), first, up, Y);
    }
    OwnSmallNote(static_cast<int>(p.back().x2), row, 0);
    const TCell* firstGrid = CellAtAddress(static_cast<int>(p.front().x2), row);
    DrawWestBeamBar(d, p.front(), p.back(), firstGrid ? *firstGrid : first, first);
    d->BeamMode = 0;
    for (int level = 5; level <= 9; ++level)
        if (!DrawBeamLevel(d, level, row, first))
            break;
}

float TWestBeamLine::At(float col) const {
    return col1 == col0 ? end0 : end0 + (end1 - end0) * (col - col0) / (col1 - col0);
}

void TWestBeamLine::Ink(float col, float& top, float& bottom) const {
    const float at = At(col);
    const float stack = BeamStackDepth(levels - 1, size, grace, kStepsPerRow);
    // Each bar stands over the line and hangs from there as thick as the
    // drawing draws it at the group's size, a grace group's lower and
    // thinner (its bars are drawn to its first note).
    const TBeamBarShift shift = BeamBarShift(size, grace, false);
    const float bar = at + (shift.drop - shift.lift - BeamAbove()) * kStepsPerRow;
    top = bar - (up ? 0.0f : stack);
    bottom = bar + BeamBarThick(size, grace, grace, kStepsPerRow, false) + (up ? stack : 0.0f);
}

namespace {

// The stem of a beamed note (of `cell`) at its column, in steps: from inside
// its heads' box past it as DrawWestStem sets it at the note's size, as many
// tenths of a row longer as the cell asks.
TFPoint4 BeamNoteStem(const TWestBeamNote& note, bool up, const TCell& cell) {
    const float f = cell.fontSizeR;
    const float boxTop = static_cast<float>(note.high) - kStepsPerSpace * WestHeadBoxReach(true, f);
    const float boxBottom = static_cast<float>(note.low) + kStepsPerSpace * WestHeadBoxReach(false, f);
    const float start = StemStartInBox(note.value, up, f) * kStepsPerRow;
    const float end = StemEndSteps(note.value, note.high, note.low, up, cell.stemAdj, f, &cell);
    return up ? TFPoint4{note.col, boxBottom - start, note.col, end}
              : TFPoint4{note.col, boxTop + start, note.col, end};
}

// The line of a group's beams through its stems p (steps) once settled (its
// first note `slashed` where the group draws a slash).
void SettledBeamLine(std::vector<TFPoint4>& p, const std::vector<TWestBeamNote>& notes, float size,
                     TWestBeamLine& line, const TCell* slashed) {
    SettleBeamLine(p, notes, line.up, kStepsPerRow, size, line.grace, slashed);
    line.col0 = p.front().x1;
    line.end0 = p.front().y2;
    line.col1 = p.back().x1;
    line.end1 = p.back().y2;
}

// The heads of a cross-staff note of the page's row `at` where the drawing
// sets them (WestHeadStaffOf), in steps down from the middle line of that
// row's staff: a head gone over to another staff as much further as that
// staff stands from it, eight steps a row.
void HeadsAsDrawn(const TCell& cell, int at, TWestBeamNote& note) {
    const std::vector<int> heads = GetChordHeadPositions(cell);
    for (std::size_t k = 0; k < heads.size(); ++k) {
        const TWestHeadStaff drawn = WestHeadStaffOf(cell, at, heads[k]);
        const int steps = drawn.pos + (drawn.row - at) * kStepsPerRow;
        note.high = k == 0 ? steps : std::min(note.high, steps);
        note.low = k == 0 ? steps : std::max(note.low, steps);
    }
}

} // namespace

bool WestBeamLineOf(const TCellRow& row, int first, int last, TWestBeamLine& line, int at) {
    std::vector<TFPoint4> p;
    std::vector<TWestBeamNote> notes;
    float size = 1.0f;
    const TCell* slashed = nullptr;
    line = TWestBeamLine{};
    for (int c = std::max(first, 0); c <= last && c < static_cast<int>(row.size()); ++c) {
        const TCell& cell = row[static_cast<std::size_t>(c)];
        if (!IsWestNoteCell(cell, 1) || !IsFlaggedWestNoteCode(cell.Note) || IsWestNoteGroupCell(cell))
            continue;
        if (notes.empty()) {
            line.up = IsStemFlipped(cell);
            size = cell.fontSizeR;
            line.size = size;
            line.grace = IsGraceCell(cell);
            if (cell.option & kOptGrace)
                slashed = &cell;
        }
        notes.push_back(BeamNoteOf(cell, static_cast<float>(c), line.up));
        if (at >= 0 && IsCrossStaff(cell))
            HeadsAsDrawn(cell, at, notes.back());
        p.push_back(BeamNoteStem(notes.back(), line.up, cell));
        line.levels = std::max(line.levels, cell.Note - kWestQuarter);
    }
    if (notes.size() < 2)
        return false;
    SettledBeamLine(p, notes, size, line, slashed);
    return true;
}

bool WestBeamLineAt(const TCellRow& row, int col, TWestBeamLine& line, int* first, int* last, int at) {
    const int from = CombineTailStartColIn(row, col);
    const int to = from >= 0 ? CombineTailEndColIn(row, from + 1) : -1;
    if (to < col || !WestBeamLineOf(row, from, to, line, at))
        return false;
    if (first)
        *first = from;
    if (last)
        *last = to;
    return true;
}

namespace {

void SettleGroupBeam(std::vector<TFPoint4>& p, const std::vector<TCell>& notes, int n, bool up, float Y,
                     bool percussion);

// The highest head of a note's chord as large as the note, in steps.
float HeadTopSteps(const TCell& cell) {
    return static_cast<float>(BeamNoteOf(cell, 0.0f, true).high) - 2.0f * WestHeadReach(cell.fontSizeR);
}

// How far up a note's head, stem and flags reach, in steps, as on its own
// (no beam over it).
float LoneNoteInkTopSteps(const TCell& cell) {
    const float head = HeadTopSteps(cell);
    if (cell.Note <= kWestWhole || !IsStemFlipped(cell) || IsWholeNoteValue(cell))
        return head;
    // The flags hang from the stem's end, their glyphs' ink rising past it
    // as the drawing sets them (a 32nd's third flag well over it); two steps
    // a space.
    const TWestBeamNote note = BeamNoteOf(cell, 0.0f, true);
    const float f = cell.fontSizeR;
    const float flag = WestFlagReach(cell.Note, true, f);
    return std::min(head, StemEndSteps(cell.Note, note.high, note.low, true, cell.stemAdj, f, &cell) - 2.0f * flag);
}

// How far up the small notes of one cell reach, in steps: their heads, and
// each one's stem and flags; or where the cell beams them (DrawWesternNoteGroup)
// over their heads, the beams as DrawWestBeamGroup settles them over their
// stems, their bars as DrawWestBeamBar draws them to the cell.
float GroupInkTopSteps(const TCell& cell) {
    const int n = GetCompressNoteCount(cell);
    const bool beamed = (cell.option & kOptBeamEnd) && cell.Note >= kWestEighth && n >= 2;
    const bool up = IsStemFlipped(cell);
    const float step = WestGroupNoteStep(cell);
    float top = std::numeric_limits<float>::max();
    std::vector<TCell> notes;
    std::vector<TFPoint4> p;
    for (int k = 0; k < n; ++k) {
        notes.push_back(WestGroupNote(cell, k));
        const TCell& note = notes.back();
        const float x = static_cast<float>(k) * step;
        if (IsWestRestCode(note.Note) || note.Note == kBlankCode) {
            // It keeps its place in the beam with its neighbour's stem.
            p.push_back(p.empty() ? TFPoint4{x, 0.0f, x, 0.0f} : p.back());
            continue;
        }
        top = std::min(top, beamed ? HeadTopSteps(note) : LoneNoteInkTopSteps(note));
        p.push_back(BeamNoteStem(BeamNoteOf(note, x, up), up, note));
    }
    if (!beamed || !up)
        return top;
    SettleGroupBeam(p, notes, n, up, kStepsPerRow, false);
    TWestBeamLine line;
    line.up = true;
    line.size = cell.fontSizeR;
    line.grace = IsGraceCell(cell);
    line.col0 = p.front().x1;
    line.end0 = p.front().y2;
    line.col1 = p[static_cast<std::size_t>(n) - 1].x1;
    line.end1 = p[static_cast<std::size_t>(n) - 1].y2;
    // The line is straight: its highest ink is at one of its ends.
    for (const float at : {line.col0, line.col1}) {
        float beamTop = 0.0f, bottom = 0.0f;
        line.Ink(at, beamTop, bottom);
        top = std::min(top, beamTop);
    }
    return top;
}

} // namespace

float WestNoteInkTopSteps(const TCellRow& row, int col) {
    const TCell& cell = row[static_cast<std::size_t>(col)];
    if (IsWestNoteGroupCell(cell) && !cell.CompressNotes().empty())
        return GroupInkTopSteps(cell);
    TWestBeamLine beams;
    if (cell.Note > kWestWhole && IsStemFlipped(cell) && !IsWholeNoteValue(cell) &&
        IsFlaggedWestNoteCode(cell.Note) && WestBeamLineAt(row, col, beams)) {
        const float head = HeadTopSteps(cell);
        if (!beams.up)
            return head;
        float top = 0.0f, bottom = 0.0f;
        beams.Ink(static_cast<float>(col), top, bottom);
        return std::min(head, top);
    }
    return LoneNoteInkTopSteps(cell);
}

namespace {

// The pieces of a run of notes that reaches the group's last note: the whole
// run, or with breaks one piece from each note to the next, a broken note
// getting a piece of its own (and a break on the next-to-last note one more
// for the last).
template <typename Broken, typename Draw>
void DrawClosingRun(int start, int last, Broken broken, Draw draw) {
    bool any = false;
    for (int i = start; i < last; ++i)
        any = any || broken(i);
    if (!any) {
        draw(start, last, false);
        return;
    }
    for (int i = start; i < last; ++i) {
        if (broken(i)) {
            draw(i, i, true);
            if (i == last - 1)
                draw(last, last, true);
        } else {
            draw(i, i + 1, true);
        }
    }
}

} // namespace

bool DrawBeamLevel(TDrawEngine* d, int level, int row, const TCell& first) {
    const auto points = d->BeamPoints;
    const int n = static_cast<int>(points.size());
    std::vector<TCell> cells;
    cells.reserve(points.size());
    for (const TFPoint4& q : points)
        cells.push_back(PointCell(q, row));
    bool drawn = false;
    int start = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        if (cells[static_cast<size_t>(i)].Note >= level) {
            if (start < 0)
                start = i;
            last = i;
        } else if (start >= 0) {
            DrawBeamRun(d, level, start, last, cells[static_cast<size_t>(i)], first);
            drawn = true;
            start = -1;
        }
    }
    if (start >= 0) {
        const TCell& ref = last > start ? cells[static_cast<size_t>(last) - 1] : cells[static_cast<size_t>(start)];
        DrawClosingRun(
            start, last, [&](int i) { return (cells[static_cast<size_t>(i)].option & kOptBeamBreak) != 0; },
            [&](int a, int b, bool broken) {
                DrawBeamRun(d, level, a, b, broken ? ref : cells[static_cast<size_t>(start)], first);
            });
        drawn = true;
    }
    return drawn;
}

void DrawBeamRun(TDrawEngine* d, int level, int a, int b, const TCell& ref, const TCell& first) {
    if (a == b)
        DrawBeamStub(d, level, a, ref, first);
    else
        DrawBeamSegment(d, level, a, b, ref, first);
}

void DrawBeamSegment(TDrawEngine* d, int level, int a, int b, const TCell& ref, const TCell& first) {
    const auto& p = d->BeamPoints;
    if (a < 0 || b < 0 || a >= static_cast<int>(p.size()) || b >= static_cast<int>(p.size()))
        return;
    const float X = XUnit();
    const float Y = YUnit();
    TFPoint4 A = p[static_cast<size_t>(a)];
    TFPoint4 B = p[static_cast<size_t>(b)];
    const float dir = IsStemFlipped(first) ? 1.0f : -1.0f;
    const float move = BeamStackDepth(level - 4, first.fontSizeR, IsGraceCell(first), Y) * dir;
    A.y2 += move;
    B.y2 += move;
    if (B.x1 > A.x1) {
        if (B.x1 - A.x1 < 0.3f * X)
            B.x1 = A.x1 + 0.4f * X;
    } else if (A.x1 - B.x1 < 0.3f * X) {
        A.x1 = B.x1 + 0.4f * X;
    }
    // As thick as the group's beams.
    DrawBeamBar(d, A, B, ref, first, DrawnBeamThickness(first, first, Y));
}

void DrawBeamStub(TDrawEngine* d, int level, int a, const TCell& ref, const TCell& first) {
    const auto& p = d->BeamPoints;
    const int n = static_cast<int>(p.size());
    if (a < 0 || a >= n)
        return;
    const float X = XUnit();
    const float Y = YUnit();
    float x0 = p.front().x1, y0 = p.front().y2 - Y;
    float xn = p.back().x1, yn = p.back().y2 - Y;
    float xa = p[static_cast<size_t>(a)].x1, ya = p[static_cast<size_t>(a)].y2 - Y;
    // The small notes of one cell stand closer: a shorter stub, set 0.05
    // column right of its point (on it at the first note of stems going down
    // of a shrunk group). A group of cells has its stems on its
    // points, and its stubs start there. A grace note's stub toward the
    // notes before its own reaches across its stem as far as a beam ending
    // there does (BeamBarEndX).
    const bool oneCell = !ref.CompressNotes().empty();
    float len = 0.4f;
    if (oneCell) {
        len = 0.3f;
        xa += 0.05f * X;
    }
    const bool grace = IsGraceCell(first);
    if (grace) {
        y0 += 0.3f * Y;
        yn += 0.3f * Y;
        ya += 0.3f * Y;
    }
    const bool refUp = IsStemFlipped(ref);
    if (oneCell && !refUp && a == 0 && !grace && IsShrinkCell(first))
        xa -= 0.05f * X;
    // As thick as the group's beams.
    const float t = DrawnBeamThickness(first, first, Y);
    const float xe = a == 0 ? xa + X * len : xa - X * len;
    if (a != 0 && grace)
        xa = BeamBarEndX(d, p[static_cast<size_t>(a)], ref, first);
    const float ye = static_cast<float>(InterpolateFloat(xn, yn, x0, y0, xe));
    const float l = static_cast<float>(level - 5);
    float f;
    if (grace)
        f = refUp ? 0.9f + 0.1f * l : 0.5f - 0.15f * l;
    else if (IsShrinkCell(first))
        f = refUp ? 1.1f + 0.2f * l : 0.8f - 0.2f * l;
    else
        f = refUp ? 1.08f + 0.2f * l : 0.75f - 0.2f * l;
    const float o = Y * f;
    // The place above is the stub's at size 1: off the group's outer beam
    // (its top BeamAbove over the stem's end) it stands as many times as far
    // as the bars stacked there stand further apart.
    const float fromOuter = ya + o - (p[static_cast<size_t>(a)].y2 - BeamAbove() * Y);
    const float moved = fromOuter * (BeamStackGrowth(first.fontSizeR, grace) - 1.0f);
    SetBrushColor(d->CurColor);
    FillSlantedBar(xe, ye + o + moved, xa, ya + o + moved, t);
}

// ---------------------------------------------------------------- beams of one cell

namespace {

// Sets the beam of the first n small notes of one cell (`notes`) over their
// stems p (x across, y down, Y to a row): straight over the inner notes, away
// from the heads until each inner stem keeps half a row free of its own
// beams (on a percussion staff every stem counts a row), slanted no more than
// its end notes allow (LimitBeamSlope).
void SettleGroupBeam(std::vector<TFPoint4>& p, const std::vector<TCell>& notes, int n, bool up, float Y,
                     bool percussion) {
    auto isNote = [](const TCell& c) { return c.Note != kBlankCode && !IsWestRestCode(c.Note); };
    const TFPoint4 first = p.front();
    const TFPoint4 last = p[static_cast<size_t>(n) - 1];
    float m = 10000.0f;
    for (int i = 1; i + 1 < n; ++i) {
        const TCell& c = notes[static_cast<size_t>(i)];
        if (!isNote(c))
            continue;
        TFPoint4& q = p[static_cast<size_t>(i)];
        if (c.Note == kJianpuDot) {
            q = last;
        } else {
            q.y2 = static_cast<float>(InterpolateFloat(first.x1, first.y2, last.x1, last.y2, q.x1));
        }
        float L;
        if (percussion)
            L = Y;
        else
            L = up ? q.y1 - q.y2 : q.y2 - q.y1;
        if (c.Note > kWestEighth)
            L -= static_cast<float>(c.Note - 4) * 0.1f * Y * c.fontSizeR;
        m = std::min(m, L);
    }
    const float away = up ? -1.0f : 1.0f;
    if (m / Y < 0.5f)
        for (int i = 0; i < n; ++i)
            p[static_cast<size_t>(i)].y2 += away * (0.5f - m / Y) * Y;
    // The slope is limited over the listed notes only.
    std::vector<TFPoint4> all = p;
    p.resize(static_cast<size_t>(n));
    LimitSlope(p, up, Y);
    const TFPoint4 a = p.front(), b = p.back();
    for (TFPoint4& q : p)
        q.y2 = static_cast<float>(InterpolateFloat(a.x1, a.y2, b.x1, b.y2, q.x1));
    for (size_t i = p.size(); i < all.size(); ++i)
        p.push_back(all[i]);
}

} // namespace

void DrawWestBeamGroup(TDrawEngine* d, const TCell& owner, std::vector<TCell>& notes) {
    auto& p = d->BeamPoints;
    // One point per listed note; a list and points out of step draw no more
    // than they share.
    const int n = static_cast<int>(std::min(notes.size(), p.size()));
    if (n < 2)
        return;
    const float X = XUnit();
    const float Y = YUnit();
    const bool up = IsStemFlipped(notes.front());
    auto isNote = [](const TCell& c) { return c.Note != kBlankCode && !IsWestRestCode(c.Note); };
    SettleGroupBeam(p, notes, n, up, Y, d->GetCurrentClef() == -4);
    const float slope = p[static_cast<size_t>(n) - 1].x1 != p.front().x1
                            ? -(p[static_cast<size_t>(n) - 1].y2 - p.front().y2) /
                                  (p[static_cast<size_t>(n) - 1].x1 - p.front().x1)
                            : 0.0f;
    const bool ownerUp = IsStemFlipped(owner);
    const int w = GetStemWidth(d, owner);
    for (int i = 0; i < n; ++i) {
        TCell& c = notes[static_cast<size_t>(i)];
        if ((c.option & kOptHideStem) || !isNote(c))
            continue;
        const TFPoint4& q = p[static_cast<size_t>(i)];
        if (ownerUp)
            FillBar(q.x1, q.y2, w, static_cast<int>(q.y1 - q.y2), -1);
        else
            FillBar(q.x1 + 0.05f * X, q.y1 + 0.06f * Y, w, static_cast<int>(q.y2 - q.y1), -1);
        if (static_cast<size_t>(i) < d->GroupPlaces.size())
            d->GroupPlaces[static_cast<size_t>(i)].stemEndY = static_cast<int32_t>(q.y2);
        SetPenWidthScaled(0.027f);
        float ys = q.y1;
        if (!IsGraceCell(owner))
            ys += ownerUp ? -0.4f * Y : 0.4f * Y;
        DrawWestStemSlashes(d, q.x1, ys, q.x1, q.y2, c, slope);
    }
    TFPoint4 a = p.front();
    if (!ownerUp)
        a.x1 += 0.1f * X;
    DrawWestBeamBar(d, a, p[static_cast<size_t>(n) - 1], notes.front(), owner);
    for (int level = 5; level <= 9; ++level)
        if (!DrawWestBeamLevel(d, level, owner, notes))
            break;
}

bool DrawWestBeamLevel(TDrawEngine* d, int level, const TCell& owner, std::vector<TCell> notes) {
    auto& p = d->BeamPoints;
    const int n = static_cast<int>(std::min(notes.size(), p.size()));
    enum { kOutside, kInside, kContinuing };
    std::vector<int> kind(static_cast<size_t>(n), kOutside);
    for (int i = 0; i < n; ++i) {
        const TCell& c = notes[static_cast<size_t>(i)];
        if (c.Note == kBlankCode || IsWestRestCode(c.Note)) {
            for (int j = i + 1; j < n; ++j) {
                const TCell& next = notes[static_cast<size_t>(j)];
                if (next.Note != kBlankCode && !IsWestRestCode(next.Note)) {
                    p[static_cast<size_t>(i)] = p[static_cast<size_t>(j)];
                    break;
                }
            }
            kind[static_cast<size_t>(i)] = kContinuing;
        } else {
            kind[static_cast<size_t>(i)] = c.Note >= level ? kInside : kOutside;
        }
    }
    bool drawn = false;
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        switch (kind[static_cast<size_t>(i)]) {
        case kInside:
            last = i;
            if (first < 0)
                first = i;
            break;
        case kContinuing:
            if (first >= 0)
                last = std::min(last + 1, n - 1);
            break;
        default:
            if (first >= 0) {
                DrawBeamRun(d, level, first, last, owner, owner);
                drawn = true;
                first = -1;
            }
            break;
        }
    }
    if (first >= 0) {
        auto broken = [&](int i) {
            return i >= 0 && i < static_cast<int>(owner.CompressNotes().size()) &&
                   (owner.CompressNotes()[static_cast<size_t>(i)].option & kOptBeamBreak) != 0;
        };
        DrawClosingRun(first, last, broken, [&](int a, int b, bool) { DrawBeamRun(d, level, a, b, owner, owner); });
        drawn = true;
    }
    return drawn;
}

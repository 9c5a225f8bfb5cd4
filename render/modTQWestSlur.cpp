#include "render/modTQWestSlur.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <vector>
#include <tuple>
#include <utility>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQTailLinks.h"
#include "render/modTQBarLine.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCurves.h"
#include "render/modTQJianpuSlur.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestStaff.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

namespace {

float WUnit() {
    return static_cast<float>(MainView()->GetCellWidth());
}
float HUnit() {
    return static_cast<float>(MainView()->GetCellHeight());
}
float Top() {
    return static_cast<float>(MainView()->DrawEngine.GetTopMarginPx());
}
float Left() {
    return static_cast<float>(MainView()->DrawEngine.GetLeftMarginPx());
}
// The top of `row` below the top margin in rows of H pixels: rows stand a
// base unit apart, whatever the size of the staff's run (H at its size); at
// full size the row's number itself.
float RowsDown(int row, float H) {
    const float B = static_cast<float>(MainView()->DrawEngine.GetBaseYUnit());
    return H == B ? static_cast<float>(row) : static_cast<float>(row) * B / H;
}


bool IsWhole(const TCell& c) {
    return c.Note == kWestWhole || c.Note == kWestBreve;
}
bool HasStem(const TCell& c) {
    return c.Note >= kWestHalf;
}
bool Flipped(const TCell& c) {
    return IsStemFlipped(c);
}
bool Below(const TCell& c) {
    return (c.option & kOptMarkBelow) != 0;
}

TCell WithBelow(TCell c, bool below) {
    if (below)
        c.option |= kOptMarkBelow;
    else
        c.option &= ~kOptMarkBelow;
    return c;
}

// The cell at (col, row) of a page (-1 the current one), layer `layer` (-1
// current); false (cell reset) outside the grid.
bool GridCell(TCell& cell, int col, int row, int layer = -1, int page = -1) {
    const TMainView* mv = MainView();
    if (col < 0 || col >= mv->Cols || row < 0 || row >= mv->Rows) {
        ResetCell(cell);
        return false;
    }
    return GetCell(cell, col, row, layer, page);
}

// The end column inside the grid and not before the start.
bool EndUsable(int col, const TCell& cell) {
    return cell.iEnd >= col && cell.iEnd < MainView()->Cols;
}

// The last Western note from col2 back to (not including) col1 in a layer of
// a page (-1 the current one); -1 none.
int LastNoteBack(int col1, int col2, int row, int layer, TCell& out, int page = -1) {
    for (int c = col2; c > col1; --c) {
        if (GridCell(out, c, row, layer, page) && IsWestNoteCell(out, 1))
            return c;
    }
    return -1;
}

// The note a curve from col ends on: the last Western note from iEnd back to the
// start, else on the twin page of the other layer, else the start itself.
// place, when given, receives where that note was drawn; found whether one
// was.
TCell FindEndNote(int col, int row, const TCell& start, TWestPlace* place = nullptr, bool* found = nullptr) {
    TCell e;
    if (found)
        *found = true;
    if (const int at = LastNoteBack(col, start.iEnd, row, -1, e); at >= 0) {
        if (place)
            *place = WestPlaceOf(at, row);
        return e;
    }
    const TMainView* mv = MainView();
    const int other = CurLayer == 0 ? 1 : 0;
    if (mv->HasJianpuPage()) {
        if (const int at = LastNoteBack(col, start.iEnd, row, other, e); at >= 0) {
            if (place)
                *place = WestPlaceOf(at, row, other);
            return e;
        }
    }
    if (place)
        *place = WestPlaceOf(col, row);
    if (found)
        *found = false;
    return start;
}

// Stem side, and whether the end's height is its stem end too.
struct TSlurFlags {
    bool b, fs, fe, s, m;
};
TSlurFlags SlurFlags(const TCell& c, const TCell& e) {
    TSlurFlags f{};
    f.b = Below(c);
    f.fs = Flipped(c) && HasStem(c);
    f.fe = Flipped(e) && HasStem(e);
    f.s = f.b != f.fs;
    f.m = f.s ? f.fs == f.fe : f.fs != f.fe;
    return f;
}

// How far right of its cell the curve mark of the note c is drawn from, in
// columns: 0.2 where the mark stands over a stem going up.
float MarkShift(const TCell& c) {
    return Flipped(c) && !Below(c) ? 0.2f : 0.0f;
}

// Where the curve mark of the note c is drawn from, its cell standing at x.
float MarkPointX(float x, const TCell& c) {
    return x + MarkShift(c) * WUnit();
}

// A note of size 1 like c.
TCell AtSizeOne(TCell c) {
    c.fontSizeR = 1.0f;
    return c;
}

// How far the place `at` columns into a cell, taken against the heads of a
// note of size 1, moves against the heads of the note c as large as the
// drawing draws them, in columns: it stands as far across their ink from
// its left edge, or as far right of the stem going up on their right edge
// (`stem`). None for a note of size 1 or a cell without heads.
float SizeShift(const TCell& c, float at, bool stem = false) {
    if (c.fontSizeR == 1.0f || !IsWestNoteCell(c, 1) || !c.CompressNotes().empty())
        return 0.0f;
    if (stem)
        return WestStemUpRight(c) - WestStemUpRight(AtSizeOne(c));
    const TWestHeadAcross head = WestHeadAcross(c, false);
    const TWestHeadAcross usual = WestHeadAcross(AtSizeOne(c), false);
    if (usual.right <= usual.left)
        return 0.0f;
    return head.left + (at - usual.left) * (head.right - head.left) / (usual.right - usual.left) - at;
}

// Where a curve from the note c starts, its mark drawn from x (MarkPointX):
// over or under its heads as far across them as it starts across those of
// size 1, right of the end of a stem going up on the stem side.
float StartX(float x, const TCell& c, const TSlurFlags& f) {
    const float W = WUnit();
    const float mark = MarkShift(c);
    if (IsWhole(c))
        return x + (0.6f + SizeShift(c, mark + 0.6f)) * W;
    if (!f.fs && !f.s)
        return x + (0.5f + SizeShift(c, 0.5f)) * W;
    if (f.fs && f.s)
        return x + (0.8f + SizeShift(c, mark + 0.8f, true)) * W;
    return x + (0.3f + SizeShift(c, mark + 0.3f)) * W;
}

// Where the tie of the note c at col starts, its mark drawn from x
// (MarkPointX): at the heads on their stem side where it bends out from them
// past the stem (`atHeads`), else as a curve starts (StartX); a little
// further left to a note in the next column, neither stem going up.
float TieStartX(float x, int col, const TCell& c, const TSlurFlags& f, bool atHeads) {
    const float W = WUnit();
    // Just right of a stem going up (x already stands 0.2 W on there), or
    // under the heads of one going down.
    float x1 = !atHeads ? StartX(x, c, f)
               : f.fs   ? x + (0.65f + SizeShift(c, 0.85f, true)) * W
                        : x + (0.5f + SizeShift(c, 0.5f)) * W;
    if (c.iEnd - col == 1 && !f.fs && !f.fe)
        x1 -= 0.1f * W;
    return x1;
}

float EndXBase(const TCell& c, const TCell& e, int row) {
    const float W = WUnit();
    return Left() + (static_cast<float>(c.iEnd) + 0.4f) * W + WestCellOffset(e, c.iEnd, row);
}

// How far right a curve ending `at` columns into the cell of its end note e
// moves for e's size, in pixels: it ends as far across e's heads as it ends
// across those of size 1 (none where it ends at the row's end, no note
// found there: e then is its start).
float EndShift(const TCell& e, bool found, float at) {
    return found ? SizeShift(e, at) * WUnit() : 0.0f;
}

// A quarter space before the point `left` columns into the cell at col of the
// end note e, on the page: a quarter of a space of the staff as its rows
// are drawn (stretched rows spread it).
float QuarterSpaceBefore(int col, int row, const TCell& e, float left) {
    const float W = WUnit();
    return Left() + (static_cast<float>(col) + left - WestQuarterSpaceColumns()) * W + WestCellOffset(e, col, row);
}

// Where a tie carried over from the system before ends on the note e at
// (col, row), on the page: a fifth of a space short of where the drawing
// starts the ink of e's head (as large as the note, where the drawing moved
// it in its cell), and a quarter space short of a head set aside to the
// left, as wide as the drawing sets it (a whole head further than a black
// one).
float CarriedTieEndX(int col, int row, const TCell& e) {
    constexpr float kWhite = 0.2f;
    const float W = WUnit();
    const float space = ColumnsPerRow() / kSpacesPerRow;
    const float moved = WestPlaceOf(col, row).moved;
    const float x = Left() + (static_cast<float>(col) + WestHeadInkLeft(e) - kWhite * space) * W +
                    WestCellOffset(e, col, row) + moved;
    if (WestHeadAsideLeft(e) > 0.0f)
        return std::min(x, QuarterSpaceBefore(col, row, e, WestHeadsLeft(e)) + moved);
    return x;
}

// Where a tie carried over from the system before, level with the page
// height y at its start, starts on the page: at the left edge of its mark's
// column (col, row), or an eighth of a space clear of the ink of the key
// signature of a staff header right before, where that reaches into the
// column within half a space above and below the tie (on stretched rows its
// signs grow with the spaces, the room the header was given on rows of the
// page's own height).
float CarriedTieStartX(TDrawEngine* d, int col, int row, float y) {
    constexpr float kWhite = 0.125f, kBeside = 0.5f;
    const float space = 0.25f * HUnit();
    const float x = Left() + static_cast<float>(col) * WUnit();
    const float key = KeySignatureInkBefore(d, col, row).RightPx(y - kBeside * space, y + kBeside * space);
    return key < 0.0f ? x : std::max(x, key + kWhite * space);
}

// Where a curve ending on the note e at (col, row) ends clear of the signs
// before its heads: a quarter space left of the leftmost (the page's right
// edge where there is none).
float SignClearX(int col, int row, const TCell& e) {
    const float left = ChordSignSetLeft(col, row, e);
    if (left >= 1.0f)
        return 1.0e9f;
    // The signs stand where the drawing moved the note in its cell (clear of
    // a stem, dots or a bar line before it), once.
    return QuarterSpaceBefore(col, row, e, left) + WestPlaceOf(col, row).moved;
}

// The tie mark the note e at (col, row) starts, as a note cell with its
// below bit and end: its own, or the one in the row above where it carries a
// mark of its own; false where it starts none.
bool TieOfNote(int col, int row, const TCell& e, TCell& next) {
    next = e;
    if (e.markType == mkSlur)
        return true;
    // A note with a mark of its own carries its tie in the row above.
    TCell mark;
    if (!GridCell(mark, col, row - 1) || mark.markType != mkSlur || IsWestNoteCell(mark, 1))
        return false;
    next = WithBelow(e, Below(mark));
    next.iEnd = mark.iEnd;
    return true;
}

// Where the tie `next` (TieOfNote) of the note e at (col, row) begins.
float TieOfNoteStartX(int col, int row, const TCell& e, const TCell& next) {
    const TSlurFlags f = SlurFlags(next, FindEndNote(col, row, next));
    const float x = MarkPointX(Left() + static_cast<float>(col) * WUnit() + WestCellOffset(e, col, row), next);
    // On its stem side it starts at the heads (right of a stem going up).
    return TieStartX(x, col, next, f, f.s && HasStem(next));
}

// Where the tie that the note e at (col, row) starts itself begins, when it
// bends on the side `below` too (the page's right edge where it starts none,
// or on the other side). A chord's own tie starts at its outer head on that
// side: it counts only where the tie coming in ends there too (`outer`).
float NextTieStartX(int col, int row, const TCell& e, bool below, bool outer) {
    if (!IsWestNoteCell(e, 1) || (GetChordNoteCount(e) != 0 && !outer))
        return 1.0e9f;
    TCell next;
    if (!TieOfNote(col, row, e, next) || Below(next) != below || next.iEnd <= col)
        return 1.0e9f;
    return TieOfNoteStartX(col, row, e, next);
}

float TieBend(float H);

// Where a tie at the heads ends clear of the stem of its end note e at col
// when that stem goes down left of the heads past the tie's end: over the
// heads where e reaches above the head the tie starts from (position
// `tied`), under them always. It ends a quarter space short of the stem,
// where the drawing stands it (WestStemDownLeft), or of the ledger lines
// reaching out left of it where the tie comes in among them (the page's
// right edge where the stem is not in its way).
float StemClearX(int col, int row, const TCell& e, bool below, int tied) {
    if (!IsWestNoteCell(e, 1) || !HasStem(e) || IsWhole(e) || Flipped(e) || !e.CompressNotes().empty())
        return 1.0e9f;
    const int top = GetChordNotePosFromEnd(e, 0);
    const int bottom = static_cast<int>(e.yAdj);
    if (!below && top >= tied)
        return 1.0e9f;
    // A tie bends out from its head as far as the drawing bends it (in steps,
    // a row being eight); the first ledger line stands six steps from the
    // middle line.
    const int bend = static_cast<int>(std::lround(TieBend(8.0f)));
    const bool ledger = below ? bottom >= 6 && tied + bend >= 6 : top <= -6 && tied - bend <= -6;
    const float stem = WestStemDownLeft(e);
    // The stem and lines stand where the drawing moved the note in its cell.
    return QuarterSpaceBefore(col, row, e, ledger ? std::min(stem, LedgerLineLeft(e, false)) : stem) +
           WestPlaceOf(col, row).moved;
}

// Where a tie ending at height yEnd on the note e at (col, row) ends clear of
// e's ledger lines: a quarter space before their left end where its end
// comes within a step of one of them (the page's right edge where it comes
// in clear of them). The lines reach as far left as the drawing draws them
// (LedgerLineLeftAt), further where a head of a second on one of them is set
// aside to the left.
float LedgerClearX(int col, int row, const TCell& e, float yEnd) {
    if (!IsWestNoteCell(e, 1) || !e.CompressNotes().empty())
        return 1.0e9f;
    const int top = GetChordNotePosFromEnd(e, 0);
    const int bottom = static_cast<int>(e.yAdj);
    const float H = HUnit();
    const float u = StepPixels(H);
    const float middle = Top() + (RowsDown(row, H) + 0.5f) * H;
    float left = 1.0e9f;
    const auto near = [&](int pos) {
        if (std::fabs(yEnd - (middle + static_cast<float>(pos) * u)) <= u)
            left = std::min(left, LedgerLineLeftAt(col, row, e, pos, WestPlaceOf(col, row).moved));
    };
    for (int pos = -6; pos >= top; pos -= 2)
        near(pos);
    for (int pos = 6; pos <= bottom; pos += 2)
        near(pos);
    if (left >= 1.0e9f)
        return 1.0e9f;
    return QuarterSpaceBefore(col, row, e, left) + WestPlaceOf(col, row).moved;
}

void DrawCurveNumber(TDrawEngine* d, int col, int row, const TCell& c, const TPoint& at, bool wipe) {
    if (c.markType != mkTupletSlur)
        return;
    const int n = CountNotesForCurve(col, row, c.iEnd, CurLayer);
    if (n > 0)
        DrawTupletNumber(d, TupletNumberStartCentredOn(n, static_cast<float>(at.x), WUnit()),
                         static_cast<float>(at.y), n, wipe);
}

// Where a tuplet's number, its curve from the note at (col, row) bending
// down where `down` with its apex at `at`, stands past the ink of a slur of
// its notes kept in the row above on the same side (WestKeptCurveOutline):
// a quarter space out from that ink over the number's width. False (`at`
// kept) where no such slur stands there.
bool NumberPastKeptCurve(TDrawEngine* d, int col, int row, bool down, TPoint& at) {
    const std::vector<TPoint> slur = WestKeptCurveOutline(d, col, row);
    if (slur.empty())
        return false;
    const float W = WUnit(), H = HUnit();
    const float half = 0.5f * W;
    int outer = down ? -(1 << 30) : (1 << 30), inner = down ? (1 << 30) : -(1 << 30);
    for (const TPoint& p : slur) {
        if (std::fabs(static_cast<float>(p.x - at.x)) > half)
            continue;
        outer = down ? std::max(outer, p.y) : std::min(outer, p.y);
        inner = down ? std::min(inner, p.y) : std::max(inner, p.y);
    }
    // Only a slur bending the same way over the number's place.
    if (std::abs(outer) >= (1 << 30) ||
        (down ? inner < at.y - SpacePixels(H) : inner > at.y + SpacePixels(H)))
        return false;
    const TTupletNumberInk ink = TupletNumberInkRows();
    const float clear = 0.0625f * H + 1.0f;
    at.y = static_cast<int>(down ? std::ceil(static_cast<float>(outer) + clear + ink.above * H)
                                 : std::floor(static_cast<float>(outer) - clear - ink.below * H));
    return true;
}

// The most a tie bends, however long it runs: a space and a half (a curve
// of the slur's shape grows a fifth of its half length, and a tie over most
// of a row dipped four spaces into the staff below).
float TieBend(float H) { return 0.375f * H; }

// A tie's and a slur's stroke at its thickest, in rows.
constexpr float kCurvePen = 0.045f;

// A chord's ties start right of its heads as the drawing places them (past
// a second's head set aside to the right, on the side the drawing sets it;
// past a whole chord's wide heads, which set theirs aside to the left), a
// fiftieth of a space clear of them, and a tenth of a space clear of a stem
// going up where no head stands right of it (the stem stands on the heads'
// right edge), the heads as large as the chord's notes (size f); they run
// half a column at least.
constexpr float kLeastTie = 0.5f;
float ChordTieStartColumns(bool wholeChord, bool second, bool stemUp, float f) {
    constexpr float kHeadWhite = 0.01f, kStemWhite = 0.05f;
    if (wholeChord)
        return WestWholeHeadsRight(f) + kHeadWhite;
    const bool asideRight = second && WestHeadAsideGoesRight(false, stemUp);
    return WestHeadsRight(asideRight, f) + kHeadWhite + (stemUp && !asideRight ? kStemWhite : 0.0f);
}

// Whether a second stands among the heads of the chord c.
bool HasSecond(const TCell& c) {
    for (const TWestChord& item : c.westChordArray())
        if (item.interval == 1)
            return true;
    return false;
}

// Where the ties of the chord at (col, row) start on the page, right of its
// heads (ChordTieStartColumns), before they keep clear of its dots.
float ChordTiesStartX(int col, int row, const TCell& cell) {
    const float start =
        ChordTieStartColumns(IsWhole(cell), HasSecond(cell), HasStem(cell) && Flipped(cell), cell.fontSizeR);
    return Left() + (static_cast<float>(col) + start) * WUnit() + WestCellOffset(cell, col, row);
}

// A chord's ties end short of the end chord's heads where the drawing puts
// their ink, as large as the notes, a tenth of a space clear of them, and a
// fifth of a space short of a stem going down, which stands on the heads'
// left edge (in columns from the end chord's cell).
float ChordTieEndColumns(const TCell& e) {
    const float space = ColumnsPerRow() / kSpacesPerRow;
    const float head = WestHeadInkLeft(e) - 0.1f * space;
    if (HasStem(e) && !Flipped(e) && !IsWhole(e))
        return std::min(head, WestStemDownLeft(e) - 0.2f * space);
    return head;
}

// The rows of the stroke at the apex of a level curve, as the drawing inks
// its polygon: from the outer edge's furthest row to the inner edge's, both
// included, top first.
struct TApexRows {
    int top = 0, bottom = -1;
};
// The rows of a tie's apex stroke for its outline set at its own left edge
// and top (`left`, `high`).
TApexRows MeasureApexRows(const std::vector<TPoint>& polygon, bool down, float stroke, int left, int high) {
    int right = left, low = high;
    for (const TPoint& p : polygon) {
        right = std::max(right, p.x);
        low = std::max(low, p.y);
    }
    // The inner edge's apex lies within the stroke (and a pixel or two of
    // rounding) of the outer edge's.
    const int reach = static_cast<int>(std::ceil(stroke)) + 3;
    const int top = down ? std::max(high, low - reach) : high;
    const int bottom = down ? low + 1 : std::min(low + 1, high + reach);
    const TPolygonInk ink = PolygonInk(polygon, left, top, right + 1, bottom);
    TApexRows apex;
    int outer = down ? top - 1 : bottom, inner = down ? top - 1 : bottom;
    for (size_t i = 0; i < ink.top.size(); ++i) {
        if (ink.top[i] >= ink.bottom[i])
            continue;
        if (down) {
            outer = std::max(outer, ink.bottom[i] - 1);
            inner = std::max(inner, ink.top[i]);
        } else {
            outer = std::min(outer, ink.top[i]);
            inner = std::min(inner, ink.bottom[i] - 1);
        }
    }
    apex.top = down ? inner : outer;
    apex.bottom = down ? outer : inner;
    return apex;
}

// The rows of a tie's apex stroke as the drawing fills its outline. Ties of
// one shape repeat over a page, so each outline is measured once where it
// stands at its own left edge and top, and moved.
TApexRows ApexRows(const std::vector<TPoint>& polygon, bool down, float stroke) {
    int left = polygon.front().x, high = polygon.front().y;
    for (const TPoint& p : polygon) {
        left = std::min(left, p.x);
        high = std::min(high, p.y);
    }
    struct TKey {
        std::vector<TPoint> outline;
        bool down;
        float stroke;
        bool operator<(const TKey& o) const {
            if (down != o.down || stroke != o.stroke)
                return std::tie(down, stroke) < std::tie(o.down, o.stroke);
            return std::lexicographical_compare(outline.begin(), outline.end(), o.outline.begin(), o.outline.end(),
                                                [](const TPoint& a, const TPoint& b) {
                                                    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
                                                });
        }
    };
    static std::map<TKey, TApexRows> measured;
    TKey key{polygon, down, stroke};
    for (TPoint& p : key.outline)
        p = {p.x - left, p.y - high};
    auto at = measured.find(key);
    if (at == measured.end()) {
        if (measured.size() >= 4096)
            measured.clear();
        at = measured.emplace(key, MeasureApexRows(key.outline, down, stroke, 0, 0)).first;
    }
    return {at->second.top + high, at->second.bottom + high};
}

// The bend, as DrawSlurCrescent takes it, of a level tie from x1 to x2
// at height y (bending up, down or as the cell's below flag says, by
// `direction` as DrawSlurCrescent takes it) from `cell` at (col, row), whose
// apex keeps a quarter space of white from the staff's lines as the drawing
// inks both: where its apex ran along a line (merged with it, or a hair off
// it) it bends less, or further, whichever moves the apex the least. A tie between neighbouring
// notes, short and steep across the lines, keeps its bend.
float BendClearOfStaffLines(TDrawEngine* d, int col, int row, float x1, float x2, float y, const TCell& cell,
                            int direction, float bend, float most) {
    const bool down = direction == -1 || (direction == 0 && (cell.option & kOptMarkBelow) != 0);
    const int t = cell.iEnd - col;
    if (t <= 1)
        return bend;
    const float H = HUnit();
    const float space = SpacePixels(H);
    float depth = LevelTieDepth(x1, x2, t, cell, bend);
    // A quarter space of white, in whole pixels. It bends no more than that
    // further than it did and than a tie may (nor than `most`), and past its
    // own shape only where an exact bend draws the same stroke; flatter, it
    // keeps a quarter space of its bend.
    const int white = static_cast<int>(std::ceil(0.25f * space));
    const float natural = LevelTieDepth(x1, x2, t, cell, 0.0f);
    const float cap = std::min(depth + static_cast<float>(white),
                               LevelTieDepth(x1, x2, t, cell, -std::min(TieBend(H) + 0.25f * space, most)));
    const float deepest = CurveStroke(t, false) == CurveStroke(t, true) ? cap : std::min(cap, natural);
    const float staffTop = Top() + RowsDown(row, H) * H;
    const int thick = StaffLineThickness();
    const float stroke = CurveStroke(t, true);
    float drawn = bend;
    for (int tries = 0; tries < 4; ++tries) {
        const std::vector<TPoint> polygon = SlurCrescentPolygon(d, x1, y, x2, y, t, cell, 0, down ? -1 : 1, drawn);
        if (polygon.empty())
            return drawn;
        const TApexRows apex = ApexRows(polygon, down, stroke);
        // The line the apex runs along: how far the apex must move toward
        // its ends (flatter) or away from them (further) to stand clear.
        float flatter = 0.0f, further = 0.0f;
        for (int k = 0; k <= 4; ++k) {
            const int lineTop = StaffLineTop(staffTop, k), lineBottom = lineTop + thick - 1;
            const int over = apex.top - lineBottom - 1, under = lineTop - apex.bottom - 1;
            if (over >= white || under >= white)
                continue;
            flatter = static_cast<float>(down ? white - under : white - over);
            further = static_cast<float>(down ? white - over : white - under);
            break;
        }
        if (flatter <= 0.0f && further <= 0.0f)
            return drawn;
        const bool canFlatten = depth - flatter >= 0.25f * space;
        const bool canDeepen = depth + further <= deepest;
        if (!canFlatten && !canDeepen)
            return bend;
        depth += canDeepen && (!canFlatten || further < flatter) ? further : -flatter;
        drawn = depth <= natural ? BendForDepth(depth) : -BendForDepth(depth);
    }
    return drawn;
}

// The bend, as DrawSlurCrescent takes it, of a level tie from x1 to x2 at
// height y (bending down where `down`) from column col to column end of the
// row, that passes the time signatures standing between them a quarter space
// clear of their figures, which fill the staff's spaces: a tie coming in
// among the figures arches over (or under) them, further than it bends
// elsewhere where it must (an exact bend); one coming in clear of them
// bends no further than the room left before them; `bend` where it passes
// none or clears them so.
float BendOverTimeSignatures(TDrawEngine* d, int col, int end, int row, float x1, float x2, float y, bool down,
                             const TCell& cell, float bend) {
    // A quarter space, and the pixel its outline may move to whole pixels.
    const float clear = 0.0625f * HUnit() + 1.0f;
    const int t = end - col;
    const float stroke = CurveStroke(t, true);
    float need = 0.0f, most = 1.0e9f;
    for (int c = col + 1; c < end; ++c) {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f, least = 0.0f, rise = 0.0f;
        if (!StaffTimeSignatureInkAt(d, c, row, left, top, right, bottom) ||
            !CurveRiseAcross(x1, x2, left, right, least, rise))
            continue;
        // The room before the figures on the way out, and past them.
        const float before = down ? top - clear - y : y - (bottom + clear);
        const float past = down ? bottom + clear - y : y - (top - clear);
        if (before > 0.0f)
            most = std::min(most, std::max(0.0f, before - stroke) / rise);
        else
            need = std::max(need, (past + stroke) / least);
    }
    const float own = BendForDepth(LevelTieDepth(x1, x2, t, cell, bend));
    if (need > own)
        return -need;
    if (need <= 0.0f && most < own)
        return std::max(most, 0.01f);
    return bend;
}

// The bend, as DrawSlurCrescent takes it, of a level tie from x1 to x2 at
// height y (bending down where `down`) from column col to column end of the
// row, that passes the ends of the bar lines standing between them a quarter
// space clear: a tie whose apex would run along a bar line's end (a tie
// under heads in the staff's lowest spaces, over heads in its highest) bends
// on past it (an exact bend), as far as a tie may bend (a quarter space past
// its usual bend); `bend` where it passes none, clears them so already, or
// would have to bend further (deep in the staff the bar line crosses it).
float BendPastBarLines(TDrawEngine* d, int col, int end, int row, float x1, float x2, float y, bool down,
                       const TCell& cell, float bend) {
    const float H = HUnit();
    // A quarter space, and the pixel its outline may move to whole pixels.
    const float clear = 0.0625f * H + 1.0f;
    const int t = end - col;
    const float stroke = CurveStroke(t, true);
    float need = 0.0f;
    for (int c = col + 1; c < end; ++c) {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f, least = 0.0f, rise = 0.0f;
        if (!BarLineInkAt(d, c, row, left, top, right, bottom) || !CurveRiseAcross(x1, x2, left, right, least, rise))
            continue;
        // The room from the tie's ends to the bar line's end, and past it.
        const float past = down ? bottom + clear - y : y - (top - clear);
        need = std::max(need, (past + stroke) / least);
    }
    const float own = BendForDepth(LevelTieDepth(x1, x2, t, cell, bend));
    const float most = TieBend(H) + 0.0625f * H;
    return need > own && need <= most ? -need : bend;
}

} // namespace

float WestTieLeastLength() {
    return kLeastTie;
}

float WestTieLeastEnd(bool wholeChord, bool second, bool stemUp) {
    return ChordTieStartColumns(wholeChord, second, stemUp, 1.0f) + kLeastTie;
}

float WestRestBracketClear() {
    return 1.5f;
}

float WestTieReach() {
    return TieBend(kSpacesPerRow) + 0.5f * kCurvePen * kSpacesPerRow;
}

bool IsSlurInsideGroup(const TCell& cell, int col) {
    return IsShrinkCell(cell) && (cell.iEnd - col) * 2 <= GetCompressNoteCount(cell);
}

bool HasNoteOrRestBetween(int col1, int col2, int row) {
    TCell c;
    for (int k = col1 + 1; k < col2; ++k) {
        if (GridCell(c, k, row) && (IsWestNoteCell(c, 1) || IsWestRestCell(c)))
            return true;
    }
    return false;
}

namespace {

// A curve on the stem side starts above a stem's end, in rows: past the end
// of one going up, inside the end of one going down.
constexpr float kCurveOverStemUp = 0.2f, kCurveOverStemDown = 0.1f;

} // namespace

float WestSlurStemEndY(const TCell& cell, int stemEndY, int row, const TCell& start) {
    const float H = HUnit();
    if (IsWestRestCell(cell) && Below(start))
        return Top() + (RowsDown(row, H) + 0.6f) * H;
    const float y = IsWestNoteCell(cell, 1) ? static_cast<float>(stemEndY) : Top() + RowsDown(row, H) * H;
    return y - (Flipped(cell) ? kCurveOverStemUp : kCurveOverStemDown) * H;
}

namespace {

// Where a curve at the heads of a note of size 1 bends from, in steps past
// the middle of the outer head: over the top head, under the bottom one.
constexpr float kCurveOverHead = 2.8f, kCurveUnderHead = 1.2f;

// How much further the ink of the heads of the note c reaches past their
// middle than that of heads of size 1, in steps (WestHeadReach, as large as
// the drawing draws them): a curve at them bends from as much further out,
// and from as much nearer in at smaller heads (below 0 there).
float HeadReachPastSizeOne(float size) {
    return 2.0f * (WestHeadReach(size) - WestHeadReach());
}

float HeadReachPastSizeOne(const TCell& c) {
    return HeadReachPastSizeOne(c.fontSizeR);
}

// How many steps past the middle of the outer head of a note of size 1 the
// marks the drawing set at its heads reach before a curve there has to bend
// out further than it does from a note without marks: as far as the head's
// ink (WestHeadReach). It then keeps about a fifth of a space of white from
// their ink, whatever their size.
float MarksFreeReach() {
    return 2.0f * WestHeadReach();
}

// How much further out, in pixels, a curve at the heads of the note of
// `cell` (on `row`, drawn at `drawn`) bends from, on the side it bends out
// (`over` the top head or under the bottom one): as far as the ink of the
// marks the drawing set at those heads reaches past MarksFreeReach steps
// from the middle of the outer head, and as much further as its heads reach
// further than those of size 1 (none on the side without marks). At smaller
// heads the marks stand nearly on the heads' ink: the curve keeps the height
// it has at heads of size 1, and its white from them.
float HeadMarksRoom(const TCell& cell, const TWestPlace& drawn, int row, bool over) {
    if (over == Flipped(cell))
        return 0.0f;
    const float u = 0.125f * HUnit();
    const float pos = static_cast<float>(over ? GetChordNotePosFromEnd(cell, 0) : cell.yAdj);
    const float head = Top() + RowsDown(row, HUnit()) * HUnit() + (4.0f + pos) * u;
    const float reach = WestHeadMarksReach(&MainView()->DrawEngine, drawn, cell, head);
    if (reach <= 0.0f)
        return 0.0f;
    const float past = HeadReachPastSizeOne(cell);
    return std::max(0.0f, reach - (MarksFreeReach() + std::max(0.0f, past)) * u) + std::max(0.0f, -past) * u;
}

// The white a curve's ink keeps from the ink of the marks at the heads of
// the notes at its ends, in spaces: where the layout sets the curve's end out
// past the marks' ink (HeadMarksRoom), the end of its thin tip stands this
// far from them.
constexpr float kMarksWhite = 0.3f;

// How far a curve from the note `cell` at (col, row) to the note `e`, drawn
// at `endPlace`, moves in pixels (down the page: below 0 up), bending down
// where `below`, so that its ink (the polygon shape() gives, as the drawer
// fills it) keeps kMarksWhite of a space from the ink of the marks at the
// heads of either note on its side. It moves out as far as that takes, and
// in no further than the room the layout left for the marks (HeadMarksRoom
// of both notes), in whole pixels: its pixels are those it has unmoved. A
// curve ends in a tip thinner than a pixel, which a page of coarse pixels
// (the screen's) leaves without ink and one of fine pixels (a printer's)
// inks: counted from the pixels it fills, the white is the same on every
// page. 0 where no marks stand on its side.
float MarksWhiteMove(int col, int row, const TCell& cell, const TCell& e, const TWestPlace& endPlace, bool below,
                     const std::function<std::vector<TPoint>()>& shape) {
    const TWestPlace& start = WestPlaceOf(col, row);
    struct TMarkedEnd {
        const TCell& cell;
        const TWestPlace& place;
    };
    const TMarkedEnd ends[] = {{cell, start}, {e, endPlace}};
    if (std::none_of(std::begin(ends), std::end(ends), [&](const TMarkedEnd& end) {
            return end.place.headMarks && below == Flipped(end.cell);
        }))
        return 0.0f;
    const std::vector<TPoint> polygon = shape();
    if (polygon.empty())
        return 0.0f;
    const float H = HUnit();
    const int most = static_cast<int>(std::ceil(0.5f * H));
    const int clear = most + static_cast<int>(std::ceil(kMarksWhite * SpacePixels(H))) + 2;
    int out = 0;
    bool any = false;
    for (const TMarkedEnd& end : ends) {
        if (!end.place.headMarks || below != Flipped(end.cell))
            continue;
        const float y = std::floor(end.place.marksFromY);
        const TInkBox marks = WestHeadMarksInk(&MainView()->DrawEngine, end.place, end.cell, y);
        if (marks.empty)
            continue;
        // The curve's pixels as far round the marks as a move and the white
        // reach.
        const float x = end.place.marksX;
        const TPolygonInk curve =
            PolygonInk(polygon, static_cast<int>(std::floor(x + marks.left)) - clear,
                       static_cast<int>(std::floor(y + marks.top)) - clear,
                       static_cast<int>(std::ceil(x + marks.right)) + clear,
                       static_cast<int>(std::ceil(y + marks.bottom)) + clear);
        const int need =
            MarksWhiteOut(curve, marks, TFPoint{x, y}, below, most, kMarksWhite * SpacePixels(H));
        out = any ? std::max(out, need) : need;
        any = true;
    }
    if (!any)
        return 0.0f;
    const float room = std::min(HeadMarksRoom(cell, start, row, !below), HeadMarksRoom(e, endPlace, row, !below));
    out = std::max(out, -static_cast<int>(std::floor(room)));
    return static_cast<float>(below ? out : -out);
}

// The height a curve bends from at the heads of `cell` (on `row`, drawn at
// `drawn`): over its top head (`over`) or under its bottom head, clear of
// their ink as large as the drawing draws them and of the marks standing
// there.
float OuterHeadY(const TCell& cell, const TWestPlace& drawn, int row, bool over) {
    const float u = 0.125f * HUnit();
    const float m = Top() + RowsDown(row, HUnit()) * HUnit() + kOuterLineSteps * u;
    const float a = HeadMarksRoom(cell, drawn, row, over);
    const float reach = HeadReachPastSizeOne(cell);
    return over ? m + (static_cast<float>(GetChordNotePosFromEnd(cell, 0)) - kCurveOverHead - reach) * u - a
                : m + (cell.yAdj + kCurveUnderHead + reach) * u + a;
}

// Where the stem of the note c at (col, row) stands across, in pixels: on
// the left edge of its heads going down, on their right edge going up, where
// the drawing moved the note in its cell.
float StemX(int col, int row, const TCell& c) {
    const float W = WUnit();
    const float edge = Flipped(c) ? WestStemUpRight(c) : WestStemDownLeft(c);
    return Left() + (static_cast<float>(col) + edge) * W + WestCellOffset(c, col, row) + WestPlaceOf(col, row).moved;
}

// The first note of the beamed group the note at (col, row) belongs to,
// as large as the drawing draws the group's beams (the note itself where
// none stands before it in the group).
TCell BeamGroupFirst(int col, int row) {
    int start = -1;
    // The group's last cell marks its end, not its start.
    if (FindCombineTailStart(col, row, start) && start < 0 && col > 0)
        FindCombineTailStart(col - 1, row, start);
    TCell c;
    for (int k = std::max(start, 0); start >= 0 && k < col; ++k)
        if (GridCell(c, k, row) && IsWestNoteCell(c, 1))
            return c;
    GridCell(c, col, row);
    return c;
}

// How far a tie at the heads on the stem side of c (at col) to e (its stem
// drawn to eStemEnd), from x1 to x2 with its ends at height y, may bend
// (the depth at its middle) before it comes within a quarter space of the
// inner edge of their beams anywhere along it (a large number where c is not
// beamed; below 0 where its ends already come closer). The beams lie where
// the drawing puts their ink along the line through the two stem ends, as
// many stacked as the shorter note has, where and as thick as the group's
// size and form (grace notes) draw them, and the tie's stroke reaches past its bend as the curve draws it.
float BeamRoom(int col, int row, const TCell& c, const TCell& e, int eStemEnd, float y, bool below, float x1,
               float x2) {
    if (!IsValidCellPos(col, row) || !IsInCombineTailGroup(col, row))
        return 1.0e9f;
    const float H = HUnit();
    const float u = StepPixels(H);
    const float middle = Top() + (RowsDown(row, H) + 0.5f) * H;
    TWestBeamLine line;
    line.up = !below;
    const TCell first = BeamGroupFirst(col, row);
    line.size = first.fontSizeR;
    line.grace = IsGraceCell(first);
    line.col0 = StemX(col, row, c);
    line.col1 = line.col0;
    line.end0 = line.end1 = (static_cast<float>(WestPlaceOf(col, row).stemEndY) - middle) / u;
    int level = c.Note;
    if (IsValidCellPos(c.iEnd, row) && IsInCombineTailGroup(c.iEnd, row) && HasStem(e) &&
        Flipped(e) == Flipped(c)) {
        line.col1 = StemX(c.iEnd, row, e);
        line.end1 = (static_cast<float>(eStemEnd) - middle) / u;
        level = std::max(level, e.Note);
    }
    line.levels = std::clamp(level, 4, 9) - 3;
    const float stroke = CurveInkPastBend(c.iEnd - col, true, below);
    const float clear = 0.0625f * H + stroke;
    // The room at each of a few places along the tie, against how far the
    // curve stands off its ends' line there for each pixel it bends.
    constexpr int kPlaces = 9;
    float bend = 1.0e9f;
    for (int i = 0; i < kPlaces; ++i) {
        const float x = x1 + (x2 - x1) * static_cast<float>(i) / static_cast<float>(kPlaces - 1);
        float top = 0.0f, bottom = 0.0f, least = 0.0f, most = 0.0f;
        line.Ink(x, top, bottom);
        const float inner = middle + (below ? top : bottom) * u;
        const float room = (below ? inner - y : y - inner) - clear;
        if (!CurveRiseAcross(x1, x2, x, x, least, most))
            least = 0.0f;
        if (room < 0.0f)
            return room;
        if (least > 0.0f)
            bend = std::min(bend, room / least);
    }
    // The depth that bend reaches at the tie's middle.
    return bend >= 1.0e9f ? bend : bend / BendForDepth(1.0f);
}

} // namespace

namespace {

// How far out a curve stands from its start and from its end (in rows), by
// the way it bends and the stems at its ends.
std::pair<float, float> CurveEndsLift(const TSlurFlags& f) {
    if (f.b) {
        if (f.fs && f.fe)
            return {0.05f, 0.05f};
        if (f.fs)
            return {0.02f, 0.15f};
        if (f.fe)
            return {0.15f, 0.05f};
        return {0.1f, 0.15f};
    }
    if (f.fe && !f.fs)
        return {0.15f, 0.25f};
    return {0.15f, 0.15f};
}

// How far a curve on the stem side of the beamed note at (col, row) ends
// further out than at the end of its stem (WestSlurStemEndY), in pixels,
// bending down where `below`: past the ink of the group's outer beam as
// the drawing draws it at that stem, and a little white on: once the
// curve's end stands off its note (CurveEndsLift), a curve under the beams
// keeps 0.06 row of white from them at least, one over them 0.07 row.
float PastBeamInk(int col, int row, bool below) {
    constexpr float kWhiteUnder = 0.06f, kWhiteOver = 0.02f;
    const float H = HUnit();
    const float past = WestBeamInkPastStem(BeamGroupFirst(col, row), !below, H);
    return below ? past + kWhiteUnder * H : -(past + kWhiteOver * H);
}

} // namespace

float WestSlurHeadY(const TCell& cell, const TWestPlace& drawn, int row, bool below) {
    const float H = HUnit();
    const float u = StepPixels(H);
    const float m = Top() + RowsDown(row, H) * H + kOuterLineSteps * u;
    if (IsWhole(cell) && below)
        return m + (cell.yAdj - 3.0f + HeadReachPastSizeOne(cell)) * u + HeadMarksRoom(cell, drawn, row, false);
    if (!Flipped(cell) && !below)
        return OuterHeadY(cell, drawn, row, true);
    if (Flipped(cell))
        return OuterHeadY(cell, drawn, row, false);
    return m;
}

void DrawWestSlurToCell(TDrawEngine* d, float x, int col, int row, const TCell& cell, float yOffset,
                        float endYOffset, bool tie, int direction, std::vector<TPoint>* outline) {
    const float W = WUnit();
    const float H = HUnit();
    TWestPlace endPlace;
    bool endFound = false;
    const TCell e = FindEndNote(col, row, cell, &endPlace, &endFound);
    const TSlurFlags f = SlurFlags(cell, e);
    const int stemEnd = WestPlaceOf(col, row).stemEndY;

    // A tuplet in a beamed group, on the stem side: its number alone.
    if (cell.markType == mkTupletSlur && f.s && IsValidCellPos(col, row) && IsInCombineTailGroup(col, row)) {
        if (!outline)
            DrawWestTupletMark(d, x, col, row, true);
        return;
    }
    // A tie carried over from the system before starts at no note: it comes
    // in level with the head it ends on.
    const bool carried = tie && !IsWestNoteCell(cell, 1) && IsWestNoteCell(e, 1);
    // A tie on its note's stem side between two equal outer heads on that
    // side joins them too: it bends out from them past the stem, not from the
    // stem's end (there it ran along the beam, out among the notes of the
    // staff above or below).
    const auto outerPos = [&](const TCell& c) {
        return f.b ? static_cast<int>(c.yAdj) : GetChordNotePosFromEnd(c, 0);
    };
    // Under a beam it bends no further than the room left below the beam,
    // and not at all (its ends at the beam as a slur's) where less than half a
    // space is left.
    const float headTieY = (f.b ? 0.05f : 0.15f) * H;
    const float beamRoom = f.s && HasStem(cell)
                               ? BeamRoom(col, row, cell, e, endPlace.stemEndY,
                                          OuterHeadY(cell, WestPlaceOf(col, row), row, !f.b) + headTieY, f.b,
                                          StemX(col, row, cell), StemX(cell.iEnd, row, e))
                               : 1.0e9f;
    const bool stemSideTie = tie && !carried && f.s && HasStem(cell) && IsWestNoteCell(e, 1) &&
                             outerPos(e) == outerPos(cell) && beamRoom >= StepPixels(H);
    float y1 = carried                ? WestSlurHeadY(e, endPlace, row, f.b)
               : stemSideTie          ? OuterHeadY(cell, WestPlaceOf(col, row), row, !f.b)
               : f.s && HasStem(cell) ? WestSlurStemEndY(cell, stemEnd, row, cell)
                                      : WestSlurHeadY(cell, WestPlaceOf(col, row), row, f.b);
    // A tie at the heads joins two heads at one height, whichever way the end
    // note's stem goes: its end stands as high as its start.
    const bool level =
        tie && (carried || stemSideTie || (!f.s && static_cast<int>(e.yAdj) == static_cast<int>(cell.yAdj)));
    float y2 = level                   ? y1
               : f.m && !IsWhole(cell) ? WestSlurStemEndY(e, endPlace.stemEndY, row, cell)
                                       : WestSlurHeadY(e, endPlace, row, f.b);
    y1 += yOffset;
    y2 += yOffset + endYOffset;
    // On the stem side of beamed notes the stem end lies in the beam: the
    // curve ends out past the beam's ink, clear of it, not on it.
    if (!carried && !stemSideTie && f.s && HasStem(cell) && IsValidCellPos(col, row) &&
        IsInCombineTailGroup(col, row))
        y1 += PastBeamInk(col, row, f.b);
    if (!level && f.m && !IsWhole(cell) && IsValidCellPos(cell.iEnd, row) && IsInCombineTailGroup(cell.iEnd, row))
        y2 += PastBeamInk(cell.iEnd, row, f.b);

    const bool cw = IsWhole(cell);
    const bool ew = IsWhole(e);
    if (!cw && ew && f.b) {
        y2 += 0.1f * H;
    } else if (cw && !f.b) {
        y1 += 0.05f * H;
        y2 += 0.05f * H;
    } else if (cw && f.b) {
        y1 += 0.5f * H;
        y2 += (ew ? 0.5f : 0.1f) * H;
    }

    y1 += 0.05f * H * static_cast<float>(cell.MarkY);
    y2 += 0.05f * H * static_cast<float>(cell.MarkY + cell.EndYAdj);
    auto [a1, a2] = CurveEndsLift(f);
    if (stemSideTie) {
        // As far out from its heads as a tie on the other side of them.
        a1 = headTieY / H;
        a2 = a1;
    }
    if (level)
        a2 = a1;
    y1 += a1 * H;
    y2 += a2 * H;

    float x1 = TieStartX(x, col, cell, f, stemSideTie);
    float x2 = EndXBase(cell, e, row);
    // Over or under the end note's heads, as far across them as it runs
    // across those of size 1.
    const float across = cell.Note == kWestWhole   ? 0.1f
                         : stemSideTie    ? (f.fe ? 0.1f : 0.15f)
                         : f.fe           ? 0.1f
                         : f.m            ? -0.15f
                                          : 0.15f;
    const bool neighbours = cell.iEnd - col == 1 && !f.fs && !f.fe;
    x2 += across * W;
    x2 += 0.1f * W * static_cast<float>(cell.markWAdj);
    if (neighbours)
        x2 += 0.2f * W;
    x2 += EndShift(e, endFound, 0.4f + across + (neighbours ? 0.2f : 0.0f));
    if (carried) {
        // It runs from its mark's column level to just before the head,
        // bent away from the head.
        x1 = CarriedTieStartX(d, col, row, y1);
        x2 = CarriedTieEndX(cell.iEnd, row, e);
        y2 = y1;
    }
    // A tie ends short of the signs before its end note's heads, and short of
    // the tie its end note starts on the same side (a note tied on and on:
    // the two met under its head), as far as half a column remains of it.
    // A level tie ends short of the stem of its end note too where the stem
    // goes down past its end (into a lower head of a chord, the stem rising
    // left of the heads to the higher ones, it ran through the stem). Any tie
    // coming in among its end note's ledger lines ends short of them.
    if (tie) {
        const int tied = f.b ? static_cast<int>(cell.yAdj) : GetChordNotePosFromEnd(cell, 0);
        const float stemClear = level && !carried ? StemClearX(cell.iEnd, row, e, f.b, tied) : 1.0e9f;
        // Coming in over the heads it ends at the end chord's top head, where
        // the chord's own tie over them starts, unless it runs level from a
        // lower one; coming in under them, at its lowest head, where the
        // chord's own tie under them starts.
        const bool outer = f.b || !level || GetChordNotePosFromEnd(e, 0) == GetChordNotePosFromEnd(cell, 0);
        x2 = std::max(std::min({x2, SignClearX(cell.iEnd, row, e),
                                NextTieStartX(cell.iEnd, row, e, f.b, outer) - 0.15f * W, stemClear,
                                LedgerClearX(cell.iEnd, row, e, y2)}),
                      std::min(x2, x1 + kLeastTie * W));
    }

    float bend = tie ? std::min(TieBend(H), stemSideTie ? beamRoom : 1.0e9f) : 0.0f;
    // A level tie keeps its apex clear of the staff's lines.
    if (tie && level && !carried && std::fabs(y1 - y2) < 1.0f)
        bend = BendClearOfStaffLines(d, col, row, x1, x2, y1, cell, direction, bend, stemSideTie ? beamRoom : 1.0e9f);
    // A tie over a time signature arches over (or under) its figures.
    if (tie && !carried && std::fabs(y1 - y2) < 1.0f)
        bend = BendOverTimeSignatures(d, col, cell.iEnd, row, x1, x2, y1, direction == -1 || (direction == 0 && f.b),
                                      cell, bend);
    // A tie over a bar line passes its end clear.
    if (tie && !carried && std::fabs(y1 - y2) < 1.0f)
        bend = BendPastBarLines(d, col, cell.iEnd, row, x1, x2, y1, direction == -1 || (direction == 0 && f.b), cell,
                                bend);
    const int way =
        carried ? (y1 > Top() + (RowsDown(row, H) + 0.5f + 0.125f * e.yAdj) * H ? -1 : 1) : direction;
    if (!carried) {
        // Past the marks at the heads it keeps its white from them as filled.
        const bool down = way == -1 || (way == 0 && (cell.option & kOptMarkBelow) != 0);
        const float move = MarksWhiteMove(col, row, cell, e, endPlace, down, [&] {
            return SlurCrescentPolygon(d, x1, y1, x2, y2, cell.iEnd - col, cell, 0, way, bend);
        });
        y1 += move;
        y2 += move;
    }
    if (outline) {
        *outline = SlurCrescentPolygon(d, x1, y1, x2, y2, cell.iEnd - col, cell, 0, way, bend);
        return;
    }
    SetPenWidthScaled(kCurvePen);
    TPoint at = DrawSlurCrescent(d, x1, y1, x2, y2, cell.iEnd - col, cell, 0, way, bend);
    SetPenWidthScaled(0.027f);
    // A tuplet's number over a slur of its notes (kept in the row above)
    // stands past the slur's ink, on no white of its own.
    const bool past = cell.markType == mkTupletSlur &&
                      NumberPastKeptCurve(d, col, row, way == -1 || (way == 0 && (cell.option & kOptMarkBelow) != 0), at);
    DrawCurveNumber(d, col, row, cell, at, !past);
}


void DrawWestThreePointSlur(TDrawEngine* d, float x, int col, int row, const TCell& cell, float yOffset) {
    const float W = WUnit();
    const float H = HUnit();
    TWestPlace endPlace;
    bool endFound = false;
    const TCell e = FindEndNote(col, row, cell, &endPlace, &endFound);
    const TSlurFlags f = SlurFlags(cell, e);
    float y1 = f.s && HasStem(cell) ? WestSlurStemEndY(cell, WestPlaceOf(col, row).stemEndY, row, cell)
                                    : WestSlurHeadY(cell, WestPlaceOf(col, row), row, f.b);
    float y2 = f.m && HasStem(e) ? WestSlurStemEndY(e, endPlace.stemEndY, row, cell)
                                 : WestSlurHeadY(e, endPlace, row, f.b);
    const float x1 = StartX(x, cell, f);

    const float shift = std::trunc(yOffset - (f.b ? 0.2f : 0.3f) * H);
    y1 += shift;
    y2 += shift;
    if (f.b) {
        if (IsWhole(cell))
            y1 += 0.5f * H;
        if (IsWhole(e))
            y2 += 0.5f * H;
    }
    y1 += 0.05f * H * static_cast<float>(cell.MarkY);
    y2 += 0.05f * H * static_cast<float>(cell.MarkY + cell.EndYAdj);
    y1 += (f.b ? 0.1f : 0.25f) * H;
    y2 += (f.b ? 0.1f : 0.25f) * H;

    float x2 = EndXBase(cell, e, row);
    const float across = cell.Note == kWestWhole ? 0.1f : f.fe ? 0.25f : f.m ? -0.15f : 0.15f;
    x2 += across * W;
    x2 += 0.1f * W * static_cast<float>(cell.markWAdj);
    x2 += EndShift(e, endFound, 0.4f + across);

    const int span = cell.iEnd - col;
    const float xm = std::trunc((x1 + x2) / 2.0f);
    const float slope = x2 != x1 ? std::fabs(4.0f * (y2 - y1) / (x2 - x1)) : 0.0f;
    float g = std::max(1.0f, std::min(5.0f, slope + 1.2f * std::sqrt(static_cast<float>(std::max(span, 0)))));
    if (span == 1)
        g = g / 3.0f;
    else if (span == 2)
        g = 2.0f * g / 3.0f;
    const float lift = StepPixels(H) * g + 0.05f * H * static_cast<float>(cell.markHAdj);
    float ym = (y1 + y2) / 2.0f + (f.b ? lift : -lift);

    // Past the marks at the heads it keeps its white from them as filled.
    const float move = MarksWhiteMove(col, row, cell, e, endPlace, f.b, [&] {
        return CrescentThrough3PointsPolygon(d, x1, y1, x2, y2, xm, ym, span, 0, false);
    });
    y1 += move;
    y2 += move;
    ym += move;
    SetPenWidthScaled(kCurvePen);
    const TPoint at = DrawCrescentThrough3Points(d, x1, y1, x2, y2, xm, ym, span, 0, false);
    SetPenWidthScaled(0.027f);
    DrawCurveNumber(d, col, row, cell, at, true);
}

void DrawWestSingleTie(TDrawEngine* d, float x, int col, int row, const TCell& cell) {
    DrawWestSlurToCell(d, x, col, row, cell, 0.0f, 0.0f, true, 0);
}

namespace {

// How deep a tie of a chord from x1 to x2, its ends at height y, bends: as
// deep as a tie may, but where its middle would fall inside the staff, only
// so deep that the middle of its stroke stands in the middle of a space, not
// on a line (along the line the two ran into one), and at least three
// quarters of a space further in than the middle of the chord's tie outside
// it on its side (`last`, updated), so stacked ties keep white between them.
// A short tie bends as deep as it may.
float ChordTieDepth(float x1, float x2, float y, int col, int row, const TCell& cell, bool up, float& last) {
    const float H = HUnit();
    const float space = SpacePixels(H);
    const int t = cell.iEnd - col;
    const float most = LevelTieDepth(x1, x2, t, cell, TieBend(H));
    // A short tie (between neighbouring chords) crosses the lines steeply:
    // flatter, it came in along its end chord's heads and into them.
    if (most < 0.75f * space)
        return most;
    const float half = 0.5f * CurveStroke(t, true);
    const float sign = up ? -1.0f : 1.0f;
    const float middle = Top() + (RowsDown(row, H) + 0.5f) * H;
    // The middle of the stroke at the tie's apex for a depth, in spaces from
    // the staff's middle line, counted outwards on the tie's side (the
    // stroke stands over the curve's line, whichever way it bends).
    const auto apexAt = [&](float depth) { return sign * (y + sign * depth - half - middle) / space; };
    // The furthest out its middle may stand.
    const bool outermost = last < -1.0e8f || last > 1.0e8f;
    const float limit =
        outermost ? apexAt(most) : std::min(apexAt(most), sign * (last - middle) / space - 0.75f);
    float a = limit;
    if (limit < 2.5f) {
        // Inside the staff (or within half a space of it): the middle of
        // the furthest space it reaches.
        const float inSpace = std::floor(limit - 0.5f) + 0.5f;
        if (inSpace >= -1.5f && inSpace >= apexAt(0.25f * space))
            a = inSpace;
    }
    const float depth = std::clamp((a - apexAt(0.0f)) * space, std::min(most, 0.25f * space), most);
    last = middle + sign * apexAt(depth) * space;
    return depth;
}

// Whether the tie of the cell at (col, row) ends in the same bar: on its row,
// with no bar line before its end.
bool TieEndsInItsBar(int col, int row, const TCell& cell) {
    if (!EndUsable(col, cell))
        return false;
    TCell between;
    for (int c = col + 1; c < cell.iEnd; ++c)
        if (GridCell(between, c, row) && IsBarLineCell(between))
            return false;
    return true;
}

// Whether the head of a chord on step `pos` (k: 0 the main head, then the
// chord's in order) holds on into the end chord e: e has a head on the same
// step written the same pitch. Two heads whose own signs differ (F sharp
// before F natural) are struck again, not tied; so is a head without a sign
// before one with a sign in the same bar (`sameBar`), where the sign changes
// the step's pitch. Over a bar line a held note may carry its sign again, and
// a head without a sign of its own keeps its tie there.
bool HeadHeldInto(const TCell& cell, int k, int pos, const TCell& e, bool sameBar) {
    const auto sign = [](const TCell& c, int i) {
        if (i == 0)
            return HeadSignKind(c.Attr, c.option);
        const TWestChord& head = c.westChordArray()[static_cast<size_t>(i - 1)];
        return HeadSignKind(head.attr, head.option);
    };
    const std::vector<int> ends = GetChordHeadPositions(e);
    for (size_t i = 0; i < ends.size(); ++i) {
        if (ends[i] != pos)
            continue;
        const int endSign = sign(e, static_cast<int>(i));
        const int ownSign = sign(cell, k);
        if (endSign == 0 || endSign == ownSign || (ownSign == 0 && !sameBar))
            return true;
    }
    return false;
}

// Whether the tie of the chord at (col, row) runs to the row's end, held
// over the system break: no note stands from it to the last column.
bool ChordTiedToRowEnd(int col, int row, const TCell& cell) {
    TCell atEnd;
    return GetChordNoteCount(cell) != 0 && cell.iEnd >= MainView()->Cols - 1 &&
           !(GridCell(atEnd, cell.iEnd, row) && IsWestNoteCell(atEnd, 1)) &&
           !HasNoteOrRestBetween(col, cell.iEnd, row);
}

// The ties of the heads of a chord held on into the end chord e, the outer
// ones first on each side (each inner one keeps its middle further in): each
// at its head's step, the ties of the upper half bending up, those of the
// lower half down, a middle one away from the stem, a head marked to take its
// tie the other way taking it so.
struct THeldTie {
    int pos;
    bool up;
};
std::vector<THeldTie> HeldTies(const TCell& cell, const TCell& e, bool sameBar) {
    const std::vector<int> pos = GetChordHeadPositions(cell);
    const int n = static_cast<int>(pos.size());
    std::vector<THeldTie> ties;
    for (int k = 0; k < n; ++k) {
        if (!HeadHeldInto(cell, k, pos[static_cast<size_t>(k)], e, sameBar))
            continue;
        // Rank from the top: positions count steps down.
        int above = 0;
        for (int j = 0; j < n; ++j)
            above += pos[static_cast<size_t>(j)] < pos[static_cast<size_t>(k)] ||
                     (pos[static_cast<size_t>(j)] == pos[static_cast<size_t>(k)] && j < k);
        bool up = 2 * above + 1 < n || (2 * above + 1 == n && !Flipped(cell));
        const uint32_t option =
            k == 0 ? cell.option : cell.westChordArray()[static_cast<size_t>(k - 1)].option;
        if (option & kOptMarkBelow)
            up = !up;
        ties.push_back({pos[static_cast<size_t>(k)], up});
    }
    std::sort(ties.begin(), ties.end(), [](const THeldTie& a, const THeldTie& b) {
        return a.up != b.up ? a.up : a.up ? a.pos < b.pos : a.pos > b.pos;
    });
    return ties;
}

// Whether a head the chord e sets aside to the left stands in the way of a
// tie coming in to e's head at `pos` (steps down from the middle line),
// bending up (`up`) or down: the tie's own head, or one on the side it bends
// to (it passes over or under one the other way); a whole chord's wide heads
// set aside are in the way of every tie.
bool AsideHeadInTheWay(TDrawEngine* d, const TCell& e, int pos, bool up) {
    if (WestHeadAsideLeft(e) <= 0.0f)
        return false;
    if (IsWhole(e))
        return true;
    const std::vector<int> heads = GetChordHeadPositions(e);
    const std::vector<bool> aside = WestHeadsAside(d, e);
    for (std::size_t k = 0; k < heads.size() && k < aside.size(); ++k)
        if (aside[k] && (heads[k] == pos || (up ? heads[k] < pos : heads[k] > pos)))
            return true;
    return false;
}

} // namespace

void DrawWestChordTies(TDrawEngine* d, float /*x*/, int col, int row, const TCell& cell) {
    // Each note of the chord held on into the end chord is tied from its own
    // head to the same head there, whatever way the two chords' stems go:
    // the ties of the upper half bend up, those of the lower half down, a
    // middle one away from the stem. A tie runs beside its heads, from right of the chord's heads (and
    // of a stem up there) to left of the end chord's (and of a stem down), a
    // little off its head's middle toward its bend, so no two ties meet.
    const float W = WUnit();
    const float H = HUnit();
    const float space = SpacePixels(H);
    TWestPlace endPlace;
    const TCell e = FindEndNote(col, row, cell, &endPlace);
    // A curve spans half a column at least: between chords in neighbouring
    // columns it starts over the right of the first chord's heads.
    float x1 = ChordTiesStartX(col, row, cell);
    // The end chord's heads stand where the drawing moved them right in
    // their cell (clear of a stem or a bar line before them).
    const float endMoved = WestPlaceOf(cell.iEnd, row).moved;
    float x2 = Left() + (static_cast<float>(cell.iEnd) + ChordTieEndColumns(e)) * W + WestCellOffset(e, cell.iEnd, row) + endMoved;
    // Held over the system break, the ties run on to the row's end, as the
    // single tie does (no end chord there to stop short of).
    const bool toRowEnd = ChordTiedToRowEnd(col, row, cell);
    if (toRowEnd)
        x2 = EndXBase(cell, cell, row) + 0.15f * W;
    // A tie that a head set aside to the left is in the way of ends a
    // quarter space short of it, as wide as the drawing sets it (a whole head
    // further than a black one); the others run on past it to their heads. A
    // head set aside to the right stands past the others, out of the way.
    float pastAside = x2;
    if (WestHeadAsideLeft(e) > 0.0f)
        x2 = std::min(x2, QuarterSpaceBefore(cell.iEnd, row, e, WestHeadsLeft(e)) + endMoved);
    // Short of the signs before the end chord's heads, as far as half a
    // column remains of the ties.
    if (!toRowEnd) {
        const float signs = SignClearX(cell.iEnd, row, e);
        x2 = std::max(std::min(x2, signs), std::min(x2, x1 + kLeastTie * W));
        pastAside = std::max(std::min(pastAside, signs), std::min(pastAside, x1 + kLeastTie * W));
    }
    x1 = std::min(x1, x2 - static_cast<float>(static_cast<int>(W) / 2));
    // A dotted chord's ties start past its dots (beside the heads, the tie
    // of a head on a line ran through its dot, moved up into the space), as
    // far as half a column remains of each.
    const float pastDots =
        cell.option & (kOptDotted | kOptDoubleDotted)
            ? static_cast<float>(WestDotsAcross(d, col, row, cell, WestChordHeadsAside(d, cell)).right) +
                  0.2f * space
            : x1;

    const float middle = Top() + (RowsDown(row, H) + 0.5f) * H;
    const std::vector<THeldTie> ties = HeldTies(cell, e, TieEndsInItsBar(col, row, cell));
    SetPenWidthScaled(kCurvePen);
    float lastUp = -1.0e9f, lastDown = 1.0e9f;
    for (const THeldTie& tie : ties) {
        const float y =
            middle + StepPixels(H) * static_cast<float>(tie.pos) + (tie.up ? -0.25f : 0.25f) * space;
        // A tie coming in among the end chord's ledger lines ends short of them.
        const float to = AsideHeadInTheWay(d, e, tie.pos, tie.up) ? x2 : pastAside;
        float ex = toRowEnd ? x2
                            : std::max(std::min(to, LedgerClearX(cell.iEnd, row, e, y)),
                                       std::min(to, x1 + kLeastTie * W));
        float ey = y;
        const float sx = std::max(x1, std::min(pastDots, ex - 0.5f * W));
        float& last = tie.up ? lastUp : lastDown;
        // Into a whole chord it bends as deep as it may: flatter, it came in
        // beside the wide heads and ran into them.
        float depth = IsWhole(e) ? LevelTieDepth(sx, ex, cell.iEnd - col, cell, TieBend(H))
                                 : ChordTieDepth(sx, ex, y, col, row, cell, tie.up, last);
        // On the stem side of beamed chords it bends no further than the room
        // left before the beam (a held lower head's tie ran into the beam).
        if (HasStem(cell) && tie.up == Flipped(cell))
            depth = std::min(depth, std::max(0.0f, BeamRoom(col, row, cell, e, endPlace.stemEndY, y, !tie.up, sx, ex)));
        DrawSlurCrescent(d, sx, y, ex, ey, cell.iEnd - col, cell, 0, tie.up ? 1 : -1,
                         BendOverTimeSignatures(d, col, cell.iEnd, row, sx, ex, y, !tie.up, cell, BendForDepth(depth)));
    }
    SetPenWidthScaled(0.027f);
}

namespace {

// The chord whose tie the carried tie mark on `row` goes on with: the
// last note of the same staff of the system before, where its tie runs to
// the row's end. A system of several staves is braced or bracketed from its
// first staff's clef to its last staff's row (jEnd); the same staff of the
// system before stands as many staves up, counted on up from the last row
// of the page before where the system starts its page. False where there is
// none.
bool CarriedTieStart(int row, TCell& start) {
    TCell clef;
    std::vector<int> staves; // the staff rows above `row`, nearest first
    int perSystem = 1;
    bool inSystem = true;
    for (int r = row; r >= 0; --r) {
        if (!GridCell(clef, 0, r) || !IsClefCell(clef))
            continue;
        if (r < row)
            staves.push_back(r);
        if (inSystem && (clef.markType == mkSystemBracket || clef.markType == kGrandStaffBrace) &&
            clef.jEnd >= row) {
            const int lastStaff = clef.jEnd;
            TCell staff;
            for (int k = r + 1; k <= lastStaff; ++k)
                perSystem += GridCell(staff, 0, k) && IsClefCell(staff);
            inSystem = false;
        }
    }
    // The system starts its page: the staves go on up from the page before's end.
    int page = -1;
    if (static_cast<int>(staves.size()) < perSystem) {
        page = ResolvePage(-1) - 1;
        if (page < 0)
            return false;
        for (int r = MainView()->Rows - 1; r >= 0 && static_cast<int>(staves.size()) < perSystem; --r)
            if (GridCell(clef, 0, r, -1, page) && IsClefCell(clef))
                staves.push_back(r);
        if (static_cast<int>(staves.size()) < perSystem)
            return false;
    }
    const int from = staves[static_cast<size_t>(perSystem - 1)];
    const int last = LastNoteBack(0, MainView()->Cols - 1, from, -1, start, page);
    return last > 0 && start.markType == mkSlur && start.iEnd >= MainView()->Cols - 1 &&
           GetChordNoteCount(start) != 0;
}

// A chord's ties carried over from the system before (their mark stands at
// no note, before the chord e they end on): each head of the chord the tie
// leaves that is held on into e is tied as a chord's ties within a system
// are, on the side it takes there, level with its head a little off its
// middle toward its bend, stacked ties keeping white between them. They run
// from the mark's column (clear of a key signature before it) to short of
// e's heads, signs, stem and ledger lines.
void DrawWestCarriedChordTies(TDrawEngine* d, int col, int row, const TCell& cell, const TCell& start,
                              const TCell& e) {
    const float W = WUnit();
    const float H = HUnit();
    const float space = SpacePixels(H);
    const float x2 = std::min(CarriedTieEndX(cell.iEnd, row, e), SignClearX(cell.iEnd, row, e));
    const float middle = Top() + (RowsDown(row, H) + 0.5f) * H;
    SetPenWidthScaled(kCurvePen);
    float lastUp = -1.0e9f, lastDown = 1.0e9f;
    for (const THeldTie& tie : HeldTies(start, e, false)) {
        const float y =
            middle + StepPixels(H) * static_cast<float>(tie.pos) + (tie.up ? -0.25f : 0.25f) * space;
        const float x1 = CarriedTieStartX(d, col, row, y);
        float ex = std::max(std::min({x2, StemClearX(cell.iEnd, row, e, !tie.up, tie.pos),
                                      LedgerClearX(cell.iEnd, row, e, y)}),
                            std::min(x2, x1 + kLeastTie * W));
        float ey = y;
        float& last = tie.up ? lastUp : lastDown;
        const float depth = IsWhole(e) ? LevelTieDepth(x1, ex, cell.iEnd - col, cell, TieBend(H))
                                       : ChordTieDepth(x1, ex, y, col, row, cell, tie.up, last);
        DrawSlurCrescent(d, x1, y, ex, ey, cell.iEnd - col, cell, 0, tie.up ? 1 : -1, BendForDepth(depth));
    }
    SetPenWidthScaled(0.027f);
}

// Whether some head of the chord at (col, row) holds on into the chord its
// tie ends on.
bool ChordHoldsAHead(int col, int row, const TCell& cell, const TCell& e) {
    const bool sameBar = TieEndsInItsBar(col, row, cell);
    const std::vector<int> pos = GetChordHeadPositions(cell);
    for (std::size_t k = 0; k < pos.size(); ++k)
        if (HeadHeldInto(cell, static_cast<int>(k), pos[k], e, sameBar))
            return true;
    return false;
}

// Whether the tie of the note cell at (col, row) ending on e is drawn as a
// chord's ties, each head held on tied to its own (DrawWestChordTies): held
// over the system break, or between two chords, no note or rest between.
// Between two chords the heads held on are tied, each at its own head,
// though the others change (a tie over the chords ran level from the top
// head into a higher top head of the end chord).
bool DrawnAsChordTies(int col, int row, const TCell& cell, const TCell& e) {
    if (IsWestNoteCell(cell, 1) && ChordTiedToRowEnd(col, row, cell))
        return true;
    const bool chords = GetChordNoteCount(e) != 0 && GetChordNoteCount(cell) != 0 &&
                        !HasNoteOrRestBetween(col, cell.iEnd, row);
    return chords && (IsSameWestNotes(cell, e, false) || ChordHoldsAHead(col, row, cell, e));
}

} // namespace

std::optional<float> WestTieInStart(int col, int row, const TCell& note) {
    const TCell* before = col > 0 ? CellAtAddress(col - 1, row) : nullptr;
    if (!before || !IsWestNoteCell(*before, 1))
        return std::nullopt;
    // Most notes start no tie: looked at before the tie is taken up.
    const TCell* mark = before->markType == mkSlur ? before : row > 0 ? CellAtAddress(col - 1, row - 1) : nullptr;
    if (!mark || mark->markType != mkSlur || mark->iEnd != col)
        return std::nullopt;
    const float cellLeft = Left() + static_cast<float>(col) * WUnit() + WestCellOffset(note, col, row);
    // A chord's ties run from right of its heads, each to its own head.
    if (GetChordNoteCount(*before) != 0) {
        if (mark != before || !DrawnAsChordTies(col - 1, row, *before, note))
            return std::nullopt;
        return (ChordTiesStartX(col - 1, row, *before) - cellLeft) / WUnit();
    }
    TCell next;
    if (!TieOfNote(col - 1, row, *before, next) || next.iEnd != col)
        return std::nullopt;
    return (TieOfNoteStartX(col - 1, row, *before, next) - cellLeft) / WUnit();
}

void DrawWestTieMark(TDrawEngine* d, float x, int col, int row, const TCell& cell) {
    if (IsSlurInsideGroup(cell, col))
        return;
    TCell e;
    GridCell(e, cell.iEnd, row);
    TCell start;
    if (GetChordNoteCount(e) != 0 && !IsWestNoteCell(cell, 1) && IsWestNoteCell(e, 1) &&
        !HasNoteOrRestBetween(col, cell.iEnd, row) && CarriedTieStart(row, start) &&
        !HeldTies(start, e, false).empty())
        DrawWestCarriedChordTies(d, col, row, cell, start, e);
    else if (DrawnAsChordTies(col, row, cell, e))
        DrawWestChordTies(d, x, col, row, cell);
    else
        DrawWestSingleTie(d, x, col, row, cell);
}

void DrawWestSlurMarkSingle(TDrawEngine* d, float x, int col, int row, const TCell& cell) {
    if (IsSlurInsideGroup(cell, col))
        return;
    const float H = HUnit();
    TCell e;
    GridCell(e, cell.iEnd, row);
    if (GetChordNoteCount(cell) != 1 || GetChordNoteCount(e) != 1) {
        DrawWestThreePointSlur(d, x, col, row, cell, std::trunc(0.2f * H));
        return;
    }
    const bool same = cell.westChordArray()[0].interval == e.westChordArray()[0].interval && cell.yAdj == e.yAdj;
    if (!same || (IsWhole(cell) && !IsWhole(e))) {
        DrawWestThreePointSlur(d, x, col, row, cell, 0.0f);
        return;
    }
    // Two equal one-note chords: a curve on each side of the notes.
    const bool flip = Flipped(cell);
    if (!IsWhole(cell)) {
        DrawWestThreePointSlur(d, x, col, row, WithBelow(cell, flip), std::trunc(0.2f * H));
        DrawWestThreePointSlur(d, x, col, row, WithBelow(cell, !flip),
                               std::trunc((flip ? 0.6f : -0.65f) * H));
    } else {
        DrawWestThreePointSlur(d, x, col, row, WithBelow(cell, !flip), std::trunc(-0.1f * H));
        DrawWestThreePointSlur(
            d, x, col, row, WithBelow(cell, flip),
            std::trunc(-StepPixels(H) * static_cast<float>(cell.westChordArray()[0].interval)));
    }
}

void DrawWestSlurMark(TDrawEngine* d, float x, int col, int row, const TCell& cell, bool tie) {
    // An end before the start (or off the grid, values from files) has no curve.
    if (!EndUsable(col, cell) || !IsCurveShownBySlurMode(col, row, cell))
        return;
    x = MarkPointX(x, cell);
    if (tie)
        DrawWestTieMark(d, x, col, row, cell);
    else
        DrawWestSlurMarkSingle(d, x, col, row, cell);
    SetPenStyle(psSolid);
}

namespace {

// Calls f(column, rest, inkTop, inkBottom) for each rest of columns
// first..last (ends included) of the row, with the page heights its ink
// reaches from and to; f returns false to stop.
template <class F>
void ForEachRestInk(int first, int last, int row, F f) {
    const float H = HUnit();
    const float u = StepPixels(H); // a step: half a space
    const float middle = Top() + RowsDown(row, H) * H + kOuterLineSteps * u;
    for (int c = first; c <= last; ++c) {
        TCell rest;
        float top = 0.0f, bottom = 0.0f;
        if (GridCell(rest, c, row) && IsWestRestCell(rest) && WestRestReach(rest, top, bottom) &&
            !f(c, rest, middle + top * u, middle + bottom * u))
            return;
    }
}

// A tuplet mark on its notes' stem side, in rows: its bracket's line from
// where a curve there starts (WestSlurStemEndY), further out over stems
// going up, further down under stems going down; the number alone a little
// nearer the notes than the number on the line would stand; the line over
// rests a space past the beam of its notes.
constexpr float kTupletOverStemUp = 0.2f, kTupletUnderStemDown = 0.3f, kNumberAloneIn = 0.1f;
// On its notes' head side, in rows: the line further out than a curve at
// the heads starts, over them and under them; the number alone over them a
// little further out still (under them kNumberAloneIn further out).
constexpr float kTupletOverHeads = 0.2f, kTupletUnderHeads = 0.25f, kNumberAloneOverHeads = 0.22f;
// The number's ink across its line, in rows: standing on the line, the foot
// of its figures a little under it (0.24 space); under stems going down,
// hanging from the line, the top of its figures just over it (0.04 space).
constexpr float kNumberFootUnderLine = 0.0604f, kNumberTopOverLine = 0.0089f;
constexpr float kBracketPastBeam = 0.25f;
// How far past the heads of the one note after a group's rests the bracket
// on its stem side ends, in columns (a tenth of a space).
constexpr float kBracketPastHeads = 0.05f;
// The pen of a tuplet bracket, in rows.
constexpr float kBracketPen = 0.038f;

// How far out the bracket's line stands from where a curve starts, in rows:
// at a head (`atHead`, a stem going the other way) as on its notes' head
// side, over it or under it; at a stem's end further out over stems going up,
// further down under stems going down.
float TupletLineOut(bool below, bool atHead) {
    if (atHead)
        return below ? kTupletUnderHeads : kTupletOverHeads;
    return below ? kTupletUnderStemDown : kTupletOverStemUp;
}
// The white a tuplet number moved past a rest keeps from the rest's ink, in
// rows: a step, half a space.
constexpr float kNumberPastRest = 0.125f;
// The white the bracket's line leaves either side of its number's ink, in
// rows: a fifth of a space.
constexpr float kNumberGapWhite = 0.05f;

// Where a tuplet number stands across, in pixels: its text's start, its
// figures' ink and the gap its bracket's line leaves about that ink.
struct TNumberAcross {
    float x;
    float inkLeft, inkRight;
    float gapLeft, gapRight;
};

// The tuplet number `n` centred by its figures' ink on `middle`, its line's
// gap kNumberGapWhite clear of that ink either side, the pen's round end
// counted.
TNumberAcross NumberAcross(int n, float middle) {
    const float W = WUnit();
    const float H = HUnit();
    const TTupletNumberAcross ink = TupletNumberInkColumns(n);
    const float x = TupletNumberStartCentredOn(n, middle, W);
    const float inkLeft = x + ink.left * W, inkRight = x + ink.right * W;
    const float white = (kNumberGapWhite + 0.5f * kBracketPen) * H;
    return {x, inkLeft, inkRight, inkLeft - white, inkRight + white};
}

// How far a tuplet number's ink reaches above its height, or below it, in rows.
float NumberInk(bool below) {
    const TTupletNumberInk ink = TupletNumberInkRows();
    return below ? ink.below : ink.above;
}

// The height a tuplet number is drawn at from the middle of its bracket's
// line, in rows, growing down: hanging from the line under stems going down
// (`hanging`), else standing on it, as far across it as its figures' ink
// reaches there.
float NumberFromLine(bool hanging) {
    return hanging ? NumberInk(false) - kNumberTopOverLine : kNumberFootUnderLine - NumberInk(true);
}

// Where the edge of a tuplet number's ink toward its notes lies from the
// middle of its bracket's line, in rows, growing down: its top under notes
// (`below`), its foot over them.
float NumberInnerInkFromLine(bool below, bool hanging) {
    return NumberFromLine(hanging) + (below ? -NumberInk(false) : NumberInk(true));
}

// The height of a tuplet number drawn at ny, moved out past the rests of
// columns first..last (ends included) on its side (the import sets a rest off a beam there)
// whose ink it would touch: half a space clear of the furthest one. Its ink
// reaches NumberInk above and below ny, `across` across.
float NumberClearOfRests(float ny, const TNumberAcross& across, int first, int last, int row, bool below) {
    const float W = WUnit();
    const float H = HUnit();
    const float u = kNumberPastRest * H;
    const float above = NumberInk(false) * H, under = NumberInk(true) * H;
    ForEachRestInk(first, last, row, [&](int c, const TCell& rest, float inkTop, float inkBottom) {
        // The rest's ink across as the drawing sets its glyph; its whole
        // column where it draws no glyph.
        float from = 0.0f, to = 1.0f;
        WestRestAcross(rest, MainView()->DrawSizeFactor, from, to);
        const float at = Left() + static_cast<float>(c) * W + WestCellOffset(rest, c, row);
        if (at + from * W > across.inkRight || at + to * W < across.inkLeft)
            return true;
        if (inkBottom + u <= ny - above || inkTop - u >= ny + under)
            return true;
        ny = below ? std::max(ny, inkBottom + u + above) : std::min(ny, inkTop - u - under);
        return true;
    });
    return ny;
}

// Whether a rest of columns first..last reaches within a quarter space of
// the height y on its side of the staff (below it or over it).
bool RestReachesLevel(float y, int first, int last, int row, bool below) {
    const float u = 0.125f * HUnit(); // a step: half a space
    bool reaches = false;
    ForEachRestInk(first, last, row, [&](int, const TCell&, float inkTop, float inkBottom) {
        reaches = below ? inkBottom > y - 0.5f * u : inkTop < y + 0.5f * u;
        return !reaches;
    });
    return reaches;
}

// A tuplet group: its mark's cell (the cell at its end), its first and last
// notes (c carrying the mark's fields) and the columns they stand in, whether
// it begins or ends with a rest, and the bracket's side.
struct TTupletGroup {
    int col;
    int row;
    const TCell& mark;
    const TCell& endCell;
    const TCell& c;
    const TCell& e;
    int firstCol;
    int cCol;
    int eCol;
    bool restStart;
    bool restEnd;
    bool b; // below the notes
    bool v; // on their stem side
};

// Where the left side of the stem of the note cell at (col, row) stands, in
// pixels, as the drawing stands it (the point its beam is drawn from): going
// down (`down`) on the left edge of its heads' box, going up with its right
// side on their right edge, as large as the note and where it moved in its
// cell.
float StemX(int col, int row, const TCell& note, bool down) {
    const float W = WUnit();
    const float at = down ? WestStemDownLeft(note) : WestStemUpRight(note) - WestStemWidthColumns(note.fontSizeR);
    return Left() + (static_cast<float>(col) + at) * W + WestCellOffset(note, col, row) + WestPlaceOf(col, row).moved;
}

// Where the bracket's ends stand where its group begins or ends with a rest,
// in pixels: before a rest at the start, at the mark's point x; after one at
// the end, past the rest's column by the mark's width and where the rest
// moved. An end at a note keeps where the notes set it (x1, x2).
std::pair<float, float> BracketEndsAtRests(const TTupletGroup& g, float x, float x1, float x2) {
    const float W = WUnit();
    if (g.restStart)
        x1 = x;
    if (g.restEnd)
        x2 = Left() + (static_cast<float>(g.mark.iEnd) + WestTupletRestEndColumns(g.c.markWAdj)) * W +
             WestCellOffset(g.endCell, g.mark.iEnd, g.row);
    return {x1, x2};
}

// Over rests the bracket runs level at its notes' outer height, clear of the
// staff, where the rests are: it starts before a rest at the start and ends
// after one at the end. Sets numberOnly where the rests would cross its line.
void PlaceBracketOverRests(const TTupletGroup& g, float x, float& x1, float& y1, float& x2, float& y2,
                           bool& numberOnly) {
    const float H = HUnit();
    const int row = g.row;
    const bool b = g.b;
    const float space = SpacePixels(H);
    // Beamed notes on the bracket's side: their beam is thicker than a
    // stem's end, and the bracket's hooks keep a space from it.
    const TCellRow* cells = RowAtAddress(row);
    const int beamFrom = g.v && cells ? WestTupletBracketBeamFrom(*cells, g.col, g.mark.iEnd) : -1;
    const float beam = beamFrom >= 0 ? kBracketPastBeam * H : 0.0f;
    float outer = b ? std::max(y1, y2) + beam : std::min(y1, y2) - beam;
    // A slanted beam reaches further out toward one of its ends than at
    // the group's notes: where a hook stands over it (at a rest), the
    // bracket moves out by what the beam gains there.
    const int beamTo = beamFrom >= 0 ? WestTupletBracketBeamTo(*cells, g.col, g.mark.iEnd) : -1;
    TCell first, last;
    if (beamTo > beamFrom && GridCell(first, beamFrom, row) && GridCell(last, beamTo, row) &&
        IsWestNoteCell(first, 1) && IsWestNoteCell(last, 1)) {
        const float fx = StemX(beamFrom, row, first, b);
        const float lx = StemX(beamTo, row, last, b);
        const float fy = static_cast<float>(WestPlaceOf(beamFrom, row).stemEndY),
                    ly = static_cast<float>(WestPlaceOf(beamTo, row).stemEndY);
        auto beamY = [&](float at) {
            return lx > fx ? fy + (ly - fy) * (std::clamp(at, fx, lx) - fx) / (lx - fx) : fy;
        };
        const float cx = StemX(g.cCol, row, g.c, b);
        const float ex = StemX(g.eCol, row, g.e, b);
        const auto [hookX1, hookX2] = BracketEndsAtRests(g, x, x1, x2);
        const float atNotes = b ? std::max(beamY(cx), beamY(ex)) : std::min(beamY(cx), beamY(ex));
        const float atHooks = b ? std::max(beamY(hookX1), beamY(hookX2)) : std::min(beamY(hookX1), beamY(hookX2));
        outer += b ? std::max(0.0f, atHooks - atNotes) : std::min(0.0f, atHooks - atNotes);
    }
    const float staffEdge = Top() + (RowsDown(row, H) + (b ? 1.0f : 0.0f)) * H;
    const float clear = WestRestBracketClear() * space;
    y1 = y2 = b ? std::max(outer, staffEdge + clear) : std::min(outer, staffEdge - clear);
    std::tie(x1, x2) = BracketEndsAtRests(g, x, x1, x2);
    // Under one beam with its notes, a rest set off the beam toward the
    // bracket would stand across its line: the group shows its number
    // alone, past the rests, as notes beamed together do.
    if (!numberOnly && CombineTailStartCol(g.col, row) >= 0 && CombineTailEndCol(g.col + 1, row) >= g.mark.iEnd &&
        RestReachesLevel(y1, g.col, g.mark.iEnd, row, b))
        numberOnly = true;
    // Else the line runs a step (half a space) past the group's rests, where
    // one set off a beam hangs out of the staff further than it would stand.
    if (!numberOnly) {
        const float step = 0.125f * H;
        ForEachRestInk(g.col, g.mark.iEnd, row, [&](int, const TCell&, float inkTop, float inkBottom) {
            y1 = b ? std::max(y1, inkBottom + step) : std::min(y1, inkTop - step);
            return true;
        });
        y2 = y1;
    }
}

// How far a bracket on its notes' stem side, from (x1, y1) to (x2, y2), moves
// out to keep half a space from the stem ends (and flags) of the notes
// between its ends, and its number's ink (standing across the line, over
// the stems within its line's gap) a quarter space: drawn from the first
// note's stem end to the last one's, it ran into a middle stem reaching
// further out. Without a number (`number` null) the line runs whole.
float BracketClearOfStems(const TTupletGroup& g, float x1, float y1, float x2, float y2,
                          const TNumberAcross* number) {
    const bool b = g.b;
    // Outward from the notes, in staff spaces.
    const double space = SpacePixels(HUnit());
    auto out = [&](float y) { return (b ? y : -y) / space; };
    std::vector<TTupletInnerStem> stems;
    for (int k = g.firstCol + 1; k < g.c.iEnd; ++k) {
        TCell inner;
        if (!GridCell(inner, k, g.row) || !IsWestNoteCell(inner, 1) || !HasStem(inner) || IsWhole(inner) ||
            Flipped(inner) == b)
            continue;
        const float stemX = StemX(k, g.row, inner, b);
        const bool underNumber = number && stemX >= number->gapLeft && stemX <= number->gapRight;
        stems.push_back({stemX, out(static_cast<float>(WestPlaceOf(k, g.row).stemEndY)), underNumber});
    }
    return static_cast<float>(WestTupletInnerStemsPush(b, x1, out(y1), x2, out(y2), stems) * space);
}

// A bracket's line from (x1, y1) to (x2, y2), moved out by o, leaving the
// gap of its number (none where `number` is null): the number stands in
// the gap, drawn over nothing it has to wipe. Whether the line left the
// gap: a line too short for it runs whole, under the number.
bool DrawLineAroundNumber(float x1, float y1, float x2, float y2, float o, const TNumberAcross* number) {
    const float gapL = number ? number->gapLeft : x2, gapR = number ? number->gapRight : x1;
    if (number && x1 < gapL && gapR < x2) {
        auto lineY = [&](float at) { return y1 + (y2 - y1) * (at - x1) / (x2 - x1) + o; };
        DrawLine(x1, y1 + o, gapL, lineY(gapL));
        DrawLine(gapR, lineY(gapR), x2, y2 + o);
        return true;
    }
    DrawLine(x1, y1 + o, x2, y2 + o);
    return false;
}

// The bracket from (x1, y1) to (x2, y2), moved out by o, its line leaving
// the gap of its number (none where `number` is null), its hooks turned
// toward the notes; whether its line left the number's gap.
bool DrawTupletBracket(float x1, float y1, float x2, float y2, float o, const TNumberAcross* number, bool b,
                       float markY) {
    const float H = HUnit();
    const bool gap = DrawLineAroundNumber(x1, y1, x2, y2, o, number);
    const float my = 0.05f * markY;
    if (!b) {
        DrawLine(x1, y1 + o, x1, y1 + (0.25f + my) * H);
        DrawLine(x2, y2 + o, x2, y2 + (0.25f + my) * H);
    } else {
        DrawLine(x1, y1 + o, x1, y1 - (0.25f - my) * H);
        DrawLine(x2, y2 + o, x2, y2 - (0.25f - my) * H);
    }
    return gap;
}

} // namespace

// How far a tuplet number moved past a rest (NumberClearOfRests) reaches
// past the rest's ink, in staff spaces: its white and its whole height.
static float NumberPastRest() {
    return (kNumberPastRest + NumberInk(false) + NumberInk(true)) * kSpacesPerRow;
}

float WestTupletLinePastInnerStem(bool below, bool underNumber) {
    // Under its notes the number hangs from the line
    // (their stems go down); its ink toward the notes lies that far from the
    // line's middle, growing down.
    if (!underNumber)
        return 0.125f * kSpacesPerRow;
    const float numberInk = NumberInnerInkFromLine(below, below);
    return (0.0625f + (below ? -numberInk : numberInk)) * kSpacesPerRow;
}

double WestTupletInnerStemsPush(bool below, double x1, double first, double x2, double last,
                                const std::vector<TTupletInnerStem>& stems) {
    if (x2 <= x1)
        return 0.0;
    double push = 0.0;
    for (const TTupletInnerStem& stem : stems) {
        const double at = first + (last - first) * (stem.x - x1) / (x2 - x1);
        push = std::max(push, stem.tip + WestTupletLinePastInnerStem(below, stem.underNumber) - at);
    }
    return push;
}

TTupletBracketReach WestTupletBracketReach(bool below, double x1, double first, double x2, double last,
                                           const std::vector<TTupletInnerStem>& stems, const TTupletMarkInk& ink) {
    const double push = WestTupletInnerStemsPush(below, x1, first, x2, last, stems);
    return {std::max(first, last) + push + ink.lineInk - ink.line, (first + last) / 2.0 + push + ink.number};
}

bool WestTupletStemUnderNumber(int col, int from, int to) {
    return col >= (from + to) / 2 && col <= (from + to + 1) / 2;
}

TTupletMarkInk WestTupletMarkInk(bool below, bool overBeam, bool atHeads, float size) {
    // Out from the stems is up above them, down below.
    if (atHeads) {
        // From the outer head's middle (a step is an eighth of a row): where a
        // curve at heads of the notes' size starts, the line further out;
        // the number over the line's middle by its offset, its ink past that;
        // alone, further out.
        const float from = (below ? kCurveUnderHead : kCurveOverHead) + HeadReachPastSizeOne(size);
        const float line = from / kStepsPerRow + TupletLineOut(below, true);
        const float number = (below ? NumberFromLine(false) : -NumberFromLine(false)) + NumberInk(below);
        const float alone = line + number + (below ? kNumberAloneIn : kNumberAloneOverHeads);
        return {line * kSpacesPerRow, (line + 0.5f * kBracketPen) * kSpacesPerRow, number * kSpacesPerRow,
                alone * kSpacesPerRow, NumberPastRest()};
    }
    const float line = TupletLineOut(below, false) + (below ? -kCurveOverStemDown : kCurveOverStemUp) +
                       (overBeam ? kBracketPastBeam : 0.0f);
    const float number = (below ? NumberFromLine(true) : -NumberFromLine(false)) + NumberInk(below);
    const float alone = line - (overBeam ? kBracketPastBeam : 0.0f) - kNumberAloneIn + number;
    return {line * kSpacesPerRow, (line + 0.5f * kBracketPen) * kSpacesPerRow, number * kSpacesPerRow,
            alone * kSpacesPerRow, NumberPastRest()};
}

void WestTupletSlantMove(float& y1, float& y2, float row) {
    constexpr float kSlanted = 0.1f, kMove = 0.05f;
    if (y1 > y2 + kSlanted * row)
        y1 += kMove * row;
    else if (y1 < y2 - kSlanted * row)
        y2 += kMove * row;
}

float WestTupletRestEndColumns(int markWAdj) {
    return 0.8f + 0.05f * static_cast<float>(markWAdj);
}

TTupletRestEnds WestTupletRestEnds(const TCellRow& row, int col, int end) {
    auto rest = [&](int c) {
        return c >= 0 && c < static_cast<int>(row.size()) && IsWestRestCell(row[static_cast<std::size_t>(c)]);
    };
    return {rest(col), end > col && rest(end)};
}

bool WestTupletNumberAlone(const TCellRow& row, int col, int end) {
    return !WestTupletRestEnds(row, col, end).Any() && CombineTailStartColIn(row, col) >= 0 &&
           CombineTailEndColIn(row, col + 1) >= end;
}

namespace {

// The column of the first note of the tuplet group of a row from column `col`
// to `end`; its last column where none follows the rests it begins with.
int TupletFirstNoteCol(const TCellRow& row, int col, int end) {
    const int n = static_cast<int>(row.size());
    auto at = [&](int c) -> const TCell* { return c >= 0 && c < n ? &row[static_cast<std::size_t>(c)] : nullptr; };
    int first = col;
    for (int c = col + 1; WestTupletRestEnds(row, col, end).start && c <= end; ++c) {
        first = c;
        if (at(c) && IsWestNoteCell(*at(c), 1))
            break;
    }
    return first;
}

} // namespace

int WestTupletBracketBeamFrom(const TCellRow& row, int col, int end) {
    if (!WestTupletRestEnds(row, col, end).Any())
        return -1;
    return CombineTailStartColIn(row, TupletFirstNoteCol(row, col, end));
}

int WestTupletBracketBeamTo(const TCellRow& row, int col, int end) {
    const int from = WestTupletBracketBeamFrom(row, col, end);
    if (from < 0)
        return -1;
    // Walked from the column after the beam's first note: the note that
    // begins a beam stops a walk from its own column.
    const int to = CombineTailEndColIn(row, from + 1);
    return to > from ? to : -1;
}

void DrawWestTupletMark(TDrawEngine* d, float x, int col, int row, bool numberOnly) {
    TCell mark;
    if (!GridCell(mark, col, row) || IsShrinkCell(mark) || !EndUsable(col, mark))
        return;
    // A group may begin or end with rests: its notes' stems and heights place
    // the bracket, which still spans the rests.
    const TCellRow* cells = RowAtAddress(row);
    if (!cells)
        return;
    const TTupletRestEnds rests = WestTupletRestEnds(*cells, col, mark.iEnd);
    const bool restStart = rests.start, restEnd = rests.end;
    TCell endCell;
    GridCell(endCell, mark.iEnd, row);
    TCell c = mark; // the group's first note, with the mark's fields
    int firstCol = col;
    int cCol = col; // the column c was drawn in
    for (TCell k; restStart && firstCol < mark.iEnd;)
        if (GridCell(k, ++firstCol, row) && IsWestNoteCell(k, 1)) {
            c = k;
            cCol = firstCol;
            c.option = (c.option & ~kOptMarkBelow) | (mark.option & kOptMarkBelow);
            c.iEnd = mark.iEnd;
            c.markWAdj = mark.markWAdj;
            c.markHAdj = mark.markHAdj;
            c.MarkY = mark.MarkY;
            c.EndYAdj = mark.EndYAdj;
            break;
        }
    TCell e;
    int eCol = LastNoteBack(firstCol, c.iEnd, row, -1, e);
    if (eCol < 0) {
        if (!restStart)
            return;
        e = c; // one note among rests, or rests alone
        eCol = cCol;
    }
    // Notes beamed together show their tuplet by its number alone.
    const bool beamed = WestTupletNumberAlone(*cells, col, c.iEnd);
    if (beamed)
        numberOnly = true;
    const float W = WUnit();
    const float H = HUnit();
    SetPenWidthScaled(kBracketPen);

    const bool b = Below(c);
    const bool f = Flipped(c) && HasStem(c);
    const bool v = b != f;
    float y1, y2;
    // On the stem side, the line at a last note met at its head stands as
    // far from it as on the heads' side.
    bool endAtHead = false, endStemHere = false;
    if (v && c.Note > kWestWhole) {
        // A last note whose stem goes the other way is met at its head; in
        // one beam every stem goes the first note's way, to the beam.
        endStemHere = HasStem(e) && !IsWhole(e) && (beamed || Flipped(e) != b);
        endAtHead = !endStemHere;
        y1 = WestSlurStemEndY(c, WestPlaceOf(cCol, row).stemEndY, row, c);
        y2 = endStemHere ? WestSlurStemEndY(e, WestPlaceOf(eCol, row).stemEndY, row, c)
                         : WestSlurHeadY(e, WestPlaceOf(eCol, row), row, b);
    } else {
        y1 = WestSlurHeadY(c, WestPlaceOf(cCol, row), row, b);
        y2 = WestSlurHeadY(e, WestPlaceOf(eCol, row), row, b);
    }
    if (!v && !Flipped(c)) {
        y1 -= TupletLineOut(false, true) * H;
        y2 -= TupletLineOut(false, true) * H;
    }
    float x1 = x;
    float x2 = Left() + (static_cast<float>(c.iEnd) + 0.6f + 0.05f * static_cast<float>(c.markWAdj)) * W +
               WestCellOffset(e, eCol, row);
    if (v && f) {
        x1 += 0.7f * W;
        x2 += 0.2f * W;
        y1 -= TupletLineOut(false, false) * H;
        y2 -= TupletLineOut(false, endAtHead) * H;
    } else if (v) {
        x1 += 0.15f * W;
        x2 -= 0.3f * W;
        y1 += TupletLineOut(true, false) * H;
        y2 += TupletLineOut(true, endAtHead) * H;
    } else {
        x1 += 0.4f * W;
        if (f) {
            y1 += TupletLineOut(true, true) * H;
            y2 += TupletLineOut(true, true) * H;
        }
    }
    // The one note after the group's rests, under no beam, its stem and flag
    // going down to the bracket: the bracket reaches past its heads rather
    // than ending at its stem, where its hook ran up along the stem into the
    // flag and the bracket seemed to cover the rests alone.
    if (v && !f && restStart && eCol == cCol && endStemHere && WestTupletBracketBeamFrom(*cells, col, mark.iEnd) < 0)
        x2 = std::max(x2, Left() + (static_cast<float>(eCol) + WestHeadsRight(false, e.fontSizeR)) * W +
                              WestCellOffset(e, eCol, row) + WestPlaceOf(eCol, row).moved + kBracketPastHeads * W);
    WestTupletSlantMove(y1, y2, H);
    const TTupletGroup g{col, row, mark, endCell, c, e, firstCol, cCol, eCol, restStart, restEnd, b, v};
    if (rests.Any())
        PlaceBracketOverRests(g, x, x1, y1, x2, y2, numberOnly);

    const int n = CountNotesForCurve(col, row, mark.iEnd, CurLayer);
    const TNumberAcross across = NumberAcross(n, (x1 + x2) / 2.0f);
    const TNumberAcross* number = n > 0 ? &across : nullptr;
    // A bracket on its notes' stem side keeps clear of the stems between its ends.
    if (v && c.Note > kWestWhole && !beamed && x2 > x1) {
        const float out = BracketClearOfStems(g, x1, y1, x2, y2, number);
        y1 += b ? out : -out;
        y2 += b ? out : -out;
    }

    float o = 0.05f * H * static_cast<float>(c.MarkY);
    float hA = 0.05f * H * static_cast<float>(c.markHAdj);
    if (!b)
        hA = -hA;
    y2 += 0.05f * H * static_cast<float>(c.EndYAdj);

    // The number wipes what lies under it only where the bracket's line runs
    // on through it; in the line's gap it stands on the stems, beams and
    // staff lines there as they are.
    bool wipe = false;
    if (!numberOnly) {
        o += hA;
        wipe = !DrawTupletBracket(x1, y1, x2, y2, o, number, b, static_cast<float>(c.MarkY));
    } else {
        // The number alone stands a little further out, clear of the staff
        // line its bracket would have run along; under a beam below the
        // notes, just clear of the beam.
        if (b && !f)
            o = o - kNumberAloneIn * H + hA;
        else
            o = f ? o + kNumberAloneIn * H + hA : o - (kNumberAloneOverHeads * H + hA);
    }

    float ny = (y1 + y2) / 2.0f + o + NumberFromLine(v && c.Note > kWestWhole && !f) * H;
    if (numberOnly && n > 0)
        ny = NumberClearOfRests(ny, across, col, mark.iEnd, row, b);
    DrawTupletNumber(d, across.x, ny, n, wipe);
    SetPenWidthScaled(0.027f);
}

void DrawWestSlur(TDrawEngine* d, float x, int col, int row, const TCell& cell) {
    const TMainView* mv = MainView();
    const int n = GetCompressNoteCount(cell);
    if (n == 0 || mv->SlurMode || col < 0 || cell.iEnd <= col || cell.iEnd >= mv->Cols)
        return;
    if (cell.Attr != kNoAttr && (cell.Attr & kStyleMask) == kStyleGraceAfter)
        return;
    const float W = WUnit();
    const float H = HUnit();
    const int p1 = GetChordNotePosFromEnd(cell, 0);
    TCell e;
    int p2 = p1;
    if (GridCell(e, cell.iEnd, row) && IsWestNoteCell(e, 1))
        p2 = GetChordNotePosFromEnd(e, 0);
    float x1 = x + 0.2f * W;
    float x2 = x1 + static_cast<float>(cell.iEnd - col) * W;
    float y1 = Top() + (RowsDown(row, H) + 0.5f + 0.125f * static_cast<float>(p1) +
                        0.02f * static_cast<float>(cell.MarkY)) *
                           H;
    float y2 = Top() + (RowsDown(row, H) + 0.5f + 0.125f * static_cast<float>(p2) +
                        0.02f * static_cast<float>(cell.MarkY + cell.EndYAdj)) *
                           H;
    const bool below = Below(cell);
    if (below) {
        y1 += 0.15f * H;
        y2 += 0.15f * H;
    } else if (!Flipped(cell)) {
        y1 -= 0.1f * H;
        y2 -= 0.1f * H;
    } else {
        x1 += 0.3f * W;
        y2 -= 0.05f * H;
    }
    SetPenWidthScaled(kCurvePen);
    DrawSlurCrescent(d, x1, y1, x2, y2, (n + 1) / 2, cell, 0, 0);
    SetPenWidthScaled(0.027f);
}

namespace {

// A squeezed cell's tuplet number stands this far over its line's middle, in
// rows.
constexpr float kSqueezedNumberOverLine = 0.05f;
// Its bracket's hooks, toward the notes, in rows.
constexpr float kSqueezedHook = 0.25f;

// How far down (up: less than none) the bracket of a squeezed cell on its
// heads' side, its line from y1 to y2 as its heads set it (before the mark's
// own offsets), moves to stand clear of the staff of `row`: under the staff
// where the stems go up (`up`), else over it. Its line keeps to the outer
// side of the staff's outer line, and the number standing across its middle
// (`withNumber`) keeps half a space of white from it, as the number keeps
// from a rest.
float SqueezedBracketClearOfStaff(int row, bool up, float y1, float y2, bool withNumber) {
    const float H = HUnit();
    const float white = kNumberPastRest * H;
    // Its hooks reach toward the staff (the pen's round end counted), and so
    // does the number's ink past its height over the line.
    const float number =
        withNumber ? (up ? NumberInk(false) + kSqueezedNumberOverLine : NumberInk(true) - kSqueezedNumberOverLine)
                   : 0.0f;
    const float reach = std::max(kSqueezedHook + 0.5f * kBracketPen, number) * H;
    if (up)
        return std::max(0.0f, Top() + (RowsDown(row, H) + 1.0f) * H + white + reach - std::min(y1, y2));
    return std::min(0.0f, Top() + RowsDown(row, H) * H - white - reach - std::max(y1, y2));
}

} // namespace

void DrawWestTupletBracket(TDrawEngine* d, float x, int col, int row) {
    (void)x;
    const std::vector<TFPoint4>& points = d->BeamPoints;
    TCell c;
    if (points.empty() || !GridCell(c, col, row))
        return;
    const float W = WUnit();
    const float H = HUnit();
    const bool flip = Flipped(c);
    const bool below = Below(c);
    const float hadj = 0.05f * H * static_cast<float>(c.markHAdj);
    float e = flip ? 0.4f * H + hadj : -0.45f * H - hadj;
    float a, cx;
    if (below) {
        a = 0.2f * W;
        cx = 0.1f * W;
    } else if (!flip) {
        a = 0.25f * W;
        cx = 0.5f * W;
    } else {
        a = -0.2f * W;
        cx = 0.05f * W;
        e = 0.55f * H + hadj;
    }
    const TFPoint4& p0 = points.front();
    const TFPoint4& pk = points.back();
    const float x1 = p0.x1 - 0.3f * W + a;
    const float x2 = pk.x1 + 0.1f * W * static_cast<float>(c.markWAdj) + cx;
    const float my = 0.05f * H * static_cast<float>(c.MarkY);
    const float ey = 0.05f * H * static_cast<float>(c.MarkY + c.EndYAdj);
    float y1, y2;
    if (!below) {
        y1 = p0.y1 + e + my;
        y2 = pk.y1 + e + ey;
    } else {
        y1 = p0.y2 - e + my;
        y2 = pk.y2 - e + ey;
    }
    int n = 0;
    for (const TCompressNote& note : c.CompressNotes())
        if (note.code != kBlankCode)
            ++n;
    if (!below) {
        const float out = SqueezedBracketClearOfStaff(row, flip, y1 - my - hadj, y2 - ey - hadj, n > 0);
        y1 += out;
        y2 += out;
    }
    // The line leaves a gap for its number, as a bracket over notes does:
    // the number wipes nothing, the staff lines under it stay whole.
    const TNumberAcross across = NumberAcross(n, (x1 + x2) / 2.0f);
    if (c.markType != mkTupletSlur) {
        // The beam just filled leaves the pen clear.
        SetPenStyle(psSolid);
        float h = (kSqueezedHook + 0.05f * static_cast<float>(c.markHAdj)) * H;
        if ((!below && flip) || (below && !flip))
            h = -h;
        DrawLineAroundNumber(x1, y1, x2, y2, 0.0f, n > 0 ? &across : nullptr);
        DrawLine(x1, y1, x1, y1 + h);
        DrawLine(x2, y2, x2, y2 + h);
    }
    DrawTupletNumber(d, across.x, (y1 + y2) / 2.0f - kSqueezedNumberOverLine * H, n, false);
}

TCell KeptCurveOnNote(const TCell& mark, const TCell& note) {
    TCell kept = note;
    kept.markType = mkSlur;
    kept.iEnd = mark.iEnd;
    kept.option = (kept.option & ~kOptMarkBelow) | (mark.option & kOptMarkBelow);
    kept.markHAdj = mark.markHAdj;
    kept.markWAdj = mark.markWAdj;
    kept.MarkY = mark.MarkY;
    kept.EndYAdj = mark.EndYAdj;
    return kept;
}

std::vector<TPoint> WestKeptCurveOutline(TDrawEngine* d, int col, int row) {
    TCell mark, note, end;
    if (row < 1 || !GridCell(mark, col, row - 1) || mark.markType != mkSlur || IsWestNoteCell(mark, 1) ||
        !GridCell(note, col, row) || !IsWestNoteCell(note, 1) || note.markType == kNoMarkType ||
        !GridCell(end, mark.iEnd, row) || !IsWestNoteCell(end, 1))
        return {};
    const TCell kept = KeptCurveOnNote(mark, note);
    if (!EndUsable(col, kept) || !IsCurveShownBySlurMode(col, row, kept) || IsSlurInsideGroup(kept, col) ||
        DrawnAsChordTies(col, row, kept, end))
        return {};
    // Drawn from its mark's cell, as the page draws that cell.
    const float x = MarkPointX(Left() + static_cast<float>(col) * WUnit() + CellMovedAcross(*d, mark, col, row - 1), kept);
    std::vector<TPoint> outline;
    DrawWestSlurToCell(d, x, col, row, kept, 0.0f, 0.0f, true, 0, &outline);
    return outline;
}

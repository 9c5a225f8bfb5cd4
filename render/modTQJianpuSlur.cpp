#include "render/modTQJianpuSlur.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "render/modTQCurves.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawJianpu.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"
#include "platform/gui/TQGlyphMap.h"

namespace {

bool IsTupletKind(int markType) { return markType == mkTupletSlur || markType == mkTupletBracket; }

// The cell at (col, row) of the current page and layer when the column lies
// inside the grid; false (cell reset) otherwise.
bool GridCell(TCell& cell, int col, int row) {
    const TMainView* mv = MainView();
    if (col < 0 || col >= mv->Cols || row < 0 || row >= mv->Rows) {
        ResetCell(cell);
        return false;
    }
    return GetCell(cell, col, row, -1, -1);
}

} // namespace

namespace {

// The marks a Jianpu note draws over its digit (and its upper octave dots):
// the bar, the two marks of bits 0x10 and 0x400000, and the accent.
constexpr uint32_t kMarksOverDigit = kOptTenuto | kOptStaccato | kOptWedge | kOptAccent;

// The ink over a plain Jianpu note, relative to `at`: its cell's left edge
// on the row's origin.
struct TUpperInk {
    TInkBox ink;
    TFPoint at;
};

// The ink over the plain Jianpu notes from column `from` to column `to`, one
// per note that has any: their upper octave dots, and with `marks` the marks
// over their digits too, each measured as the note drawer draws it.
std::vector<TUpperInk> UpperNotesInk(TDrawEngine* d, int from, int to, int row, float rowY, bool marks) {
    const TMainView* mv = MainView();
    std::vector<TUpperInk> out;
    const float W = static_cast<float>(mv->GetCellWidth());
    const int reach = 4 * std::max(mv->GetCellHeight(), 8);
    for (int c = std::max(0, from); c <= std::min(to, mv->Cols - 1); ++c) {
        TCell k;
        if (!GridCell(k, c, row) || !IsJianpuSound(k) || k.Note == '0' || IsShrinkCell(k) || IsVerticalCell(k) ||
            IsGraceCell(k))
            continue;
        const uint32_t over = marks ? k.option & kMarksOverDigit : 0u;
        if (k.dot <= 0 && over == 0)
            continue;
        std::string key = "updots|" + std::to_string(k.dot) + "|" + std::to_string(k.fontSizeR) + "|" +
                          std::to_string(k.Attr) + "|" + std::to_string(W) + "x" +
                          std::to_string(mv->GetCellHeight()) + "|" + std::to_string(mv->GetDrawScale());
        // The mark drawer also sets the note's augmentation dots and slashes
        // (beside the digit, apart where a note follows) in the glyphs of the
        // music font when it is there.
        if (over != 0)
            key += "|marks|" + std::to_string(k.option & (kMarksOverDigit | kOptDotted | kOptDoubleDotted | kOptStrokeOne | kOptStrokeTwo)) + "|" +
                   std::to_string(IsJianpuSoundAt(c + 1, row, -1, -1)) + std::to_string(k.Note) +
                   std::to_string(MusicFontInstalled("MusicalSymbols"));
        TInkBox ink = MeasureInk(key, reach, [&](float px, float py) {
            DrawOctaveDots(d, px, py, k, c, row);
            if (over != 0)
                DrawJianpuNoteMarks(d, px, py, over, k.dot, c, row);
        });
        if (ink.empty)
            continue;
        const float cx = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(c) * W;
        out.push_back({std::move(ink), TFPoint{cx, rowY}});
    }
    return out;
}

} // namespace

std::vector<TInkBox> UpperOctaveDotsInk(TDrawEngine* d, int from, int to, int row, float rowY) {
    std::vector<TInkBox> out;
    for (TUpperInk& dots : UpperNotesInk(d, from, to, row, rowY, false)) {
        TInkBox& ink = dots.ink;
        ink.left += dots.at.x, ink.right += dots.at.x, ink.top += dots.at.y, ink.bottom += dots.at.y;
        out.push_back(std::move(ink));
    }
    return out;
}

bool IsCurveShownBySlurMode(int col, int row, const TCell& cell) {
    const TMainView* mv = MainView();
    if (!mv->SlurMode)
        return true;
    const bool westRow = IsWestRow(row, 0, -1);
    if (!westRow && cell.markType == mkTupletSlur)
        return true;
    if (!IsSameNotesAt(col, row, cell.iEnd, row, false))
        return false;
    for (int c = col + 1; c <= cell.iEnd - 2; ++c) {
        if (westRow ? IsWestNoteAt(c, row, 1) : IsJianpuNoteAt(c, row))
            return false;
    }
    return true;
}

namespace {

// A curve of a connecting slur: its cell, its kind and where its points stand.
struct TSlurCurve {
    TDrawEngine* d;
    TCell start;
    float W;
    float H;
    bool threePoint;
    int halfMode;
    int size;
    float x;
    float y;
    float xe;
    float ye;
    float xm;
    float throughY;
};

// Moves the slur's start (x, y) and end xe to stand over (or under) the notes
// it joins, clear of their octave dots and underlines; endDrop is how much
// lower its end stands.
void PlaceSlurOverNotes(const TCell& start, const TCell& end, bool endInGrid, int col, int row, bool threePoint,
                        float& x, float& y, float& xe, float& endDrop) {
    TMainView* mv = MainView();
    const float W = static_cast<float>(mv->GetCellWidth());
    const float H = static_cast<float>(mv->GetCellHeight());
    const int iEnd = start.iEnd;
    int depth = 0;
    if (!IsWestNoteCell(start)) {
        y += 0.1f * H;
    } else {
        y -= 0.7f * H;
        xe += 0.5f * W;
    }

    const bool below = (start.option & kOptMarkBelow) != 0;
    const bool jianpu = IsJianpuSound(start);
    const bool vertical = IsVerticalCell(start);
    if (jianpu && below) {
        // 3: under the notes, clear of their lower dots and underlines.
        int lines = 1;
        const int last = std::min(iEnd, mv->Cols - 1);
        for (int c = col; c <= last; ++c) {
            TCell k;
            if (!GridCell(k, c, row))
                continue;
            depth = std::min<int>(depth, k.dot);
            lines = std::max<int>(lines, k.UL);
        }
        y += 1.8f * H - 0.13f * H * static_cast<float>(depth) + 0.08f * H * static_cast<float>(lines - 1);
    } else if (!jianpu && !vertical) {
        y += H;
    } else {
        // 4: over a Jianpu note or a vertical chord, clear of the upper dots at
        // both ends.
        const float f = start.fontSizeR;
        if (vertical) {
            y -= 0.15f * H;
            if (!start.CompressNotes().empty() && start.CompressNotes().back().octave > 0)
                depth = start.CompressNotes().back().octave;
        } else if (start.dot > 0) {
            depth = start.dot;
        }
        const int startDepth = depth;
        if (endInGrid && end.dot > depth)
            depth = end.dot;
        // A plain slur ends over its last note's own dots: lower where that
        // note has fewer than the first.
        if (!threePoint && !vertical && endInGrid)
            endDrop = 0.1f * H * static_cast<float>(std::max(0, startDepth - std::max<int>(0, end.dot)));
        if (threePoint) {
            y -= 0.07f * H * static_cast<float>(depth - 1);
            if (depth == 0)
                y += 0.2f * H;
        } else {
            y -= 0.1f * H * static_cast<float>(depth);
            if (depth == 0)
                y += 0.1f * H;
        }
        if (vertical) {
            const float k = static_cast<float>(start.CompressNotes().size());
            y -= 0.1f * H + std::max(0.0f, f - 1.0f) * 0.9f * H + 0.55f * (k - 2.0f) * H * f;
        }
        if (HasUpNoteKind1(start)) {
            y += 0.3f * H - std::max(0.0f, f - 1.0f) * 0.15f * H;
            x -= (f - 1.0f) * 1.2f * W;
        }
        TCell upper;
        const int upperRow = start.jEnd >= 0 ? start.jEnd : row;
        if (GridCell(upper, iEnd, upperRow) && HasUpNoteKind1(upper))
            xe += (f - 1.0f) * 1.2f * W;
    }
}

// The curve's ink as drawn from its start (x, y): its shape depends only
// on where its points stand from its start (to half a pixel) and on the
// start cell's curve fields.
TInkBox SlurCurveInk(const TSlurCurve& c) {
    TDrawEngine* d = c.d;
    const TCell& start = c.start;
    const float W = c.W;
    const float H = c.H;
    const float x = c.x, y = c.y, xe = c.xe, ye = c.ye, xm = c.xm, throughY = c.throughY;
    const bool threePoint = c.threePoint;
    const int halfMode = c.halfMode;
    const int size = c.size;
    const int reach = static_cast<int>(std::max(4.0f * H, std::fabs(xe - x) + 4.0f * W));
    const float sx = x, sy = y, sxe = xe, sye = ye, sxm = xm, sthrough = throughY;
    auto half = [](float v) { return std::to_string(static_cast<int>(std::lround(2.0f * v))); };
    const std::string key = "slur|" + std::to_string(threePoint) + "|" + std::to_string(halfMode) + "|" +
                            std::to_string(size) + "|" + half(xe - x) + "," + half(ye - y) + "|" +
                            half(xm - x) + "," + half(throughY - y) + "|" + std::to_string(start.markType) +
                            "|" + std::to_string(start.markHAdj) + "|" + std::to_string(start.markWAdj) + "|" +
                            std::to_string(start.option & kOptMarkBelow) + "|" + std::to_string(start.fontSizeR) + "|" +
                            std::to_string(W) + "x" + std::to_string(H);
    return MeasureInk(key, reach, [&](float px, float py) {
        const float dx = px - sx, dy = py - sy;
        float cex = sxe + dx, cey = sye + dy;
        if (threePoint)
            DrawCrescentThrough3Points(d, sx + dx, sy + dy, cex, cey, sxm + dx, sthrough + dy, size, 0, false);
        else
            DrawSlurCrescent(d, sx + dx, sy + dy, cex, cey, size, start, halfMode, 0);
    });
}

// A curve over notes with octave dots or marks above them keeps a quarter
// space of white from every dot and mark under it, not only those of its
// ends, all along its stretch over their ink: its pixels as the drawer fills
// them where it stands, raised in whole pixels until that white stands
// between them and the ink.
void LiftSlurOverUpperDots(TSlurCurve& c, int col, int iEnd, int row, float rowY) {
    const std::vector<TUpperInk> marks = UpperNotesInk(c.d, col, iEnd, row, rowY, true);
    if (marks.empty())
        return;
    const std::vector<TPoint> polygon =
        c.threePoint ? CrescentThrough3PointsPolygon(c.d, c.x, c.y, c.xe, c.ye, c.xm, c.throughY, c.size, 0, false)
                     : SlurCrescentPolygon(c.d, c.x, c.y, c.xe, c.ye, c.size, c.start, c.halfMode, 0);
    if (polygon.empty())
        return;
    const float white = 0.0625f * c.H;
    const int most = static_cast<int>(std::ceil(c.H));
    const int clear = most + static_cast<int>(std::ceil(white)) + 2;
    int lift = 0;
    for (const TUpperInk& mark : marks) {
        const TInkBox& ink = mark.ink;
        const TPolygonInk curve = PolygonInk(polygon, static_cast<int>(std::floor(mark.at.x + ink.left)) - clear,
                                             static_cast<int>(std::floor(mark.at.y + ink.top)) - clear,
                                             static_cast<int>(std::ceil(mark.at.x + ink.right)) + clear,
                                             static_cast<int>(std::ceil(mark.at.y + ink.bottom)) + clear);
        lift = std::max(lift, MarksWhiteOut(curve, ink, mark.at, false, most, white));
    }
    const float up = static_cast<float>(lift);
    c.y -= up;
    c.ye -= up;
    c.throughY -= up;
}

bool KeptSlurInkTop(TDrawEngine* d, int col, int iEnd, int row, float from, float to, float& top);
// How many columns before a tuplet a slur kept in the row above may start.
constexpr int kKeptSlurLookBack = 16;

// The white a tuplet's number keeps from a slur over its notes, in rows: a
// quarter space.
constexpr float kNumberSlurWhite = 0.0625f;

// The number of a tuplet curve, between its ends (x and ex), over the curve
// where one is drawn, and over a slur of its notes kept in the row above.
void DrawSlurTupletNumber(const TSlurCurve& c, int col, int row, float ex, bool below, bool drawCurve) {
    TDrawEngine* d = c.d;
    const float W = c.W;
    const float H = c.H;
    const float x = c.x;
    const float y = c.y;
    const int iEnd = c.start.iEnd;
    const int n = CountNotesForCurve(col, row, iEnd, CurLayer);
    if (n <= 0)
        return;
    // Centred on the curve's ink where one is drawn, else between the ends.
    const bool measured = drawCurve && !MeasuringInk();
    const TInkBox curve = measured ? SlurCurveInk(c) : TInkBox{};
    const float middle = curve.empty ? (x + ex) / 2.0f : x + 0.5f * (curve.left + curve.right);
    const float nx = TupletNumberStartCentredOn(n, middle, W);
    float ny = below ? y - 0.6f * H : y - (0.2f + 0.04f * static_cast<float>(iEnd - col - 2)) * H;
    bool clearOfCurve = false;
    if (measured) {
        // Over the curve, not on it: its ink a gap above the curve's
        // top where it stands.
        const int reach = static_cast<int>(4.0f * H);
        const TInkBox number = MeasureInk("tupletnumber|" + std::to_string(n) + "|" + std::to_string(W) + "x" +
                                              std::to_string(H),
                                          reach, [&](float px, float py) { DrawTupletNumber(d, px, py, n, false); });
        if (!curve.empty && !number.empty) {
            float top = 1.0e9f;
            for (int i = 0; i < static_cast<int>(curve.colTop.size()); ++i) {
                const float cx = x + curve.left + static_cast<float>(i);
                if (cx >= nx + number.left - 1.0f && cx <= nx + number.right + 1.0f &&
                    curve.colTop[i] <= curve.colBottom[i])
                    top = std::min(top, y + curve.colTop[i]);
            }
            if (top < 1.0e9f) {
                ny = std::min(ny, top - std::max(2.0f, 0.05f * H) - number.bottom);
                clearOfCurve = true;
            }
        }
        // Over a slur of the same notes kept in the row above too: a quarter
        // space past its ink where it runs under the number.
        float slurTop = 0.0f;
        if (!below && !number.empty &&
            KeptSlurInkTop(d, col, iEnd, row, nx + number.left - 1.0f, nx + number.right + 1.0f, slurTop) &&
            ny + number.bottom > slurTop - kNumberSlurWhite * H - 1.0f) {
            ny = slurTop - kNumberSlurWhite * H - 1.0f - number.bottom;
            clearOfCurve = true;
        }
    }
    DrawTupletNumber(d, nx, ny, n, !clearOfCurve);
}

// Where the curve of the connected mark of the cell at (col, row) stands as
// DrawConnectSlur draws it from (x, y), raised over the octave dots under it;
// drawCurve false for a tuplet below its notes, which shows only its number.
// False where nothing is drawn. Leaves the curve's pen on the canvas.
bool LayConnectSlur(TDrawEngine* d, float x, float y, int col, int row, int elliptic, int halfMode, TSlurCurve& c,
                    bool& drawCurve) {
    TMainView* mv = MainView();
    const float rowY = y; // the cell's origin
    TCell start;
    if (!GridCell(start, col, row) || IsShrinkCell(start))
        return false;
    const int iEnd = start.iEnd;
    if (iEnd <= col)
        return false;
    if (!IsCurveShownBySlurMode(col, row, start))
        return false;

    const float W = static_cast<float>(mv->GetCellWidth());
    const float H = static_cast<float>(mv->GetCellHeight());
    const bool threePoint = elliptic == 0;
    const int size = iEnd - col;

    TCell end;
    const bool endInGrid = GridCell(end, iEnd, row);

    // 1, 2: the end, and the start by the kind of note.
    float xe = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(iEnd + 1) * W +
               0.1f * W * static_cast<float>(start.markWAdj) + CellMovedAcross(*d, start, col, row);
    float endDrop = 0.0f;
    PlaceSlurOverNotes(start, end, endInGrid, col, row, threePoint, x, y, xe, endDrop);
    const bool below = (start.option & kOptMarkBelow) != 0;
    const bool jianpu = IsJianpuSound(start);
    const bool vertical = IsVerticalCell(start);

    // 5: shape.
    const float q = W > 0.0f ? std::min(3.0f, 0.25f * (xe - x) / W) : 0.0f;
    const float rise = std::max(0.01f * H, (0.2f + 0.05f * static_cast<float>(start.markHAdj) + 0.01f * q) * H);
    const float extra = static_cast<float>(std::max(0, std::min(6, iEnd - col - 2))) * 0.03f * H;
    const float xm = (x + xe) / 2.0f;
    x += 0.3f * W;
    xe -= 0.3f * W;
    if (endInGrid && (end.markType == mkSlur || end.markType == mkTupletSlur))
        xe -= 0.3f * W;

    // 6.
    y += 0.05f * H * static_cast<float>(start.MarkY);
    const float eo = 0.05f * H * static_cast<float>(start.EndYAdj) + endDrop;
    SetPenWidthScaled(0.045f);

    // 7: a tuplet that starts on a Western rest.
    TCell next;
    const bool restStart = IsWestRestCell(start) && col < mv->Cols - 1 && GridCell(next, col + 1, row) &&
                           IsWestNoteOrRest(next, 1) && IsTupletMarkCell(start);

    // 8: grace groups (their notes keep to their own cell, however many).
    if (IsGraceCell(start)) {
        const int count = static_cast<int>(start.CompressNotes().size());
        if (count > 0 && start.CompressNotes().front().octave > 0)
            y -= 0.2f * W * static_cast<float>(start.CompressNotes().front().octave);
    }

    // 9.
    const bool tuplet = IsTupletKind(start.markType);
    drawCurve = true;
    float ye, throughY = 0.0f;
    if (!below) {
        if (restStart)
            y -= H;
        if (threePoint)
            y -= 0.15f * H;
        ye = y + eo;
        throughY = ye - rise - extra + 0.4f * eo;
    } else if (!tuplet) {
        y -= 0.9f * H;
        ye = y + eo;
        throughY = y + rise + extra + 0.4f * eo;
    } else {
        ye = y + eo;
        drawCurve = false; // a tuplet below the notes shows only its number
    }

    c = TSlurCurve{d, start, W, H, threePoint, halfMode, size, x, y, xe, ye, xm, throughY};
    if (drawCurve && !below && jianpu && !vertical && !MeasuringInk())
        LiftSlurOverUpperDots(c, col, iEnd, row, rowY);
    return true;
}

} // namespace

void DrawConnectSlur(TDrawEngine* d, float x, float y, int col, int row, int elliptic, int halfMode) {
    TSlurCurve c{d, TCell{}, 0.0f, 0.0f, false, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool drawCurve = true;
    if (!LayConnectSlur(d, x, y, col, row, elliptic, halfMode, c, drawCurve))
        return;
    const TCell& start = c.start;
    const float W = c.W;

    // 10, 11.
    float ex = c.xe, ey = c.ye;
    if (drawCurve) {
        TPoint back;
        if (c.threePoint)
            back = DrawCrescentThrough3Points(d, c.x, c.y, ex, ey, c.xm, c.throughY, c.size, 0, false);
        else
            back = DrawSlurCrescent(d, c.x, c.y, ex, ey, c.size, start, c.halfMode, 0);
        SetPenWidthScaled(0.027f);
        if (start.markType == mkArrowEndSlur || start.markType == mkArrowStartSlur)
            DrawArrowHead(ex, ey, static_cast<float>(back.x), static_cast<float>(back.y), 0.5f * W);
    }
    SetPenWidthScaled(0.027f);

    // 12.
    if (IsTupletKind(start.markType))
        DrawSlurTupletNumber(c, col, row, ex, (start.option & kOptMarkBelow) != 0, drawCurve);
}

bool ConnectSlurInkTop(TDrawEngine* d, int col, int row, int elliptic, int halfMode, float from, float to,
                       float& top) {
    TCell cell;
    if (!GridCell(cell, col, row))
        return false;
    // The cell's drawing position on a Jianpu row: moved by its offsets as
    // the page moves its cells.
    const float a = CellOffsetPixels(*d);
    const float x = static_cast<float>(d->GetLeftMarginPx() + col * MainView()->GetCellWidth()) + a * cell.xAdj;
    const float y = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit()) + a * cell.yAdj;
    const int pen = GetPenWidth();
    TSlurCurve c{d, TCell{}, 0.0f, 0.0f, false, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool drawCurve = true;
    const bool laid = LayConnectSlur(d, x, y, col, row, elliptic, halfMode, c, drawCurve);
    TInkBox ink;
    if (laid && drawCurve)
        ink = SlurCurveInk(c);
    SetPenWidth(pen);
    if (!laid || !drawCurve)
        return false;
    if (ink.empty) {
        // Not measured (a measure in progress): the highest of the points
        // the curve is drawn through.
        top = std::min({c.y, c.ye, c.throughY});
        return true;
    }
    bool any = false;
    for (std::size_t i = 0; i < ink.colTop.size(); ++i) {
        const float px = c.x + ink.left + static_cast<float>(i) * ink.step;
        if (px + ink.step < from || px > to || ink.colTop[i] > ink.colBottom[i])
            continue;
        top = any ? std::min(top, c.y + ink.colTop[i]) : c.y + ink.colTop[i];
        any = true;
    }
    return any;
}

namespace {

// The top of the ink (page pixels) of the slurs kept in the row above a
// Jianpu row's notes of columns col..iEnd over the page's columns of pixels
// from `from` to `to`, as they are drawn (ConnectSlurInkTop): a note that
// carries a mark of its own (a tuplet's curve) keeps its slur there. False
// where none runs there.
bool KeptSlurInkTop(TDrawEngine* d, int col, int iEnd, int row, float from, float to, float& top) {
    if (row < 1)
        return false;
    bool any = false;
    for (int c = std::max(0, col - kKeptSlurLookBack); c <= iEnd; ++c) {
        TCell above, here;
        if (!GridCell(above, c, row - 1) || above.markType != mkSlur || above.iEnd < col || IsWestNoteCell(above, 1) ||
            !GridCell(here, c, row) || here.markType == kNoMarkType || !IsJianpuSound(here))
            continue;
        float t = 0.0f;
        if (ConnectSlurInkTop(d, c, row - 1, 1, 0, from, to, t)) {
            top = any ? std::min(top, t) : t;
            any = true;
        }
    }
    return any;
}

} // namespace

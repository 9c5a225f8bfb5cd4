/*
 * Draws the curved marks of the score: filled crescent slurs between two points, crescents and
 * plain arcs through three points, and tuplet numbers. A crescent is a run of n sample points
 * along an arc (n from CurveSampleCount), followed by n points of a second edge: the same arc
 * walked back and moved by an offset that tapers near the tips. FillCrescent fills those 2n points
 * as one polygon in the engine's current colour. Every size scales with the main view's cell width
 * and height. A drawer that cannot build its curve draws a straight line of curve width, or
 * nothing, and returns a point for the caller to place other marks.
 */
#include "notation/modTQCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQMainView.h"

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kHalfPi = 1.5707963f;

// Read from the main view on every call; the sizes below are multiples of these two values.
int ColW() { return MainView()->GetCellWidth(); }
float RowH() { return static_cast<float>(MainView()->GetCellHeight()); }

int Round(float v) { return RoundToInt(v); }

// A point that a primitive can take: finite and well inside the int range.
bool Drawable(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e8; }

// Thickness factor of a curve of size t: 1 up to size 3, 2 from size 7.
float SizeThickness(int t) { return std::min(2.0f, std::max(1.0f, 0.3f * static_cast<float>(t))); }

// Offset length of inner-edge point k (walking back from the end): tapering
// over the last quarter at the end and the first quarter at the start.
float InnerOffset(int k, int i, int n, float step, float thickness, bool taperEnd, bool taperStart) {
    // Example with n = 30: n / 4 is 7, so the points k = 0..6 from the end get 0, step, .., 6
    // step. With the callers' step of 4T / 29 the last tapered point is about 0.83 T, just short
    // of the full thickness T.
    if (k < n / 4 && taperEnd)
        return static_cast<float>(k) * step;
    // The same taper at the start, counted by the arc index i instead of k.
    if (i < n / 4 && taperStart)
        return static_cast<float>(i) * step;
    return thickness;
}

// Fills the polygon in the current colour and puts brush and pen back.
void FillCrescent(TDrawEngine* d, const std::vector<TPoint>& polygon) {
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    FillPolygon(polygon, static_cast<int>(polygon.size()) - 1);
    // The brush goes back to clear so that shapes drawn after this are outlined only, and the pen
    // goes back to the thin 0.027 width that the other drawers leave.
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.027f);
}

// A straight line of curve width in place of a curve.
void StraightCurve(float x1, float y1, float x2, float y2) {
    SetPenStyle(psSolid);
    // A thicker pen than the 0.027 one, and afterwards back to 0.027.
    SetPenWidthScaled(0.045f);
    DrawLine(x1, y1, x2, y2);
    SetPenWidthScaled(0.027f);
}

} // namespace

// Example: size 3 gives 30 points and any size of 0 or below gives 15, never more than
// kCurveMaxSamples. The crescent drawers store 2n points, the arc and then its second edge.
int CurveSampleCount(int t) { return std::min(kCurveMaxSamples, 5 * std::max(0, t) + 15); }

void RotatePointsAboutFirst(TDrawEngine*, float x1, float y1, float x2, float y2, TFPoint* points, int count) {
    // Point 0 is the pivot, so with fewer than two points there is nothing to turn.
    if (count < 2)
        return;
    const float dx = x2 - x1, dy = y2 - y1;
    // Equal ends give the angle 0, which leaves the points where they are.
    const float angle = (dx == 0.0f && dy == 0.0f) ? 0.0f : std::atan2(dy, dx);
    const float c = std::cos(angle), s = std::sin(angle);
    const TFPoint o = points[0];
    // Each other point is turned by the rotation matrix about point 0; point 0 itself never moves.
    for (int i = 1; i < count; ++i) {
        const float px = points[i].x - o.x, py = points[i].y - o.y;
        points[i].x = o.x + px * c - py * s;
        points[i].y = o.y + px * s + py * c;
    }
}

void SlurArcPoints(TDrawEngine*, float x1, float y1, float x2, float y2, int t, TFPoint* points, int n,
                   const TCell& cell, int mode, int direction, float bend) {
    if (n <= 0)
        return;
    // The arc is built level, as a half ellipse of half-width a and height b, and is turned later
    // if the ends are slanted.
    const float H = RowH();
    // markWAdj stretches the end by 2.5% of a column per unit, for example 2 px with a 40 px
    // column and markWAdj 2. The product is formed in 64 bits before the conversion to float.
    const float x2e = x2 + 0.025f * static_cast<float>(static_cast<int64_t>(ColW()) * cell.markWAdj);
    // With nearly level ends (less than 0.8 px apart in y) a is half the horizontal span.
    // Otherwise it is half the straight distance, because DrawSlurCrescent turns the level arc
    // onto the slanted line.
    const float a = std::fabs(y2 - y1) < 0.8f
                        ? 0.5f * std::fabs(x2e - x1)
                        : 0.5f * static_cast<float>(Distance(x1, y1, x2e, y2));
    // The height is 0.2 a, plus 0.1 H, plus 0.05 H per markHAdj step, minus 0.02 H per size step
    // above 4. Example: a = 50, H = 20, markHAdj 0 and t = 3 give 10 + 2 = 12 px.
    float b = 0.2f * a + (0.1f + 0.05f * static_cast<float>(cell.markHAdj) -
                          0.02f * static_cast<float>(std::max(0, t - 4))) *
                             H;
    // A positive bend caps the height; a bend of 0 or less leaves it as computed.
    if (bend > 0.0f)
        b = std::min(b, bend);
    // direction 1 forces the arc up and -1 forces it down; any other value lets the cell's option
    // bit 0x80000 decide. Down adds to y.
    bool down;
    if (direction == 1)
        down = false;
    else if (direction == -1)
        down = true;
    else
        down = (cell.option & 0x80000u) != 0;

    // The full arc runs from 5 degrees to 175 degrees of the half ellipse.
    float span = 170.0f * kPi / 180.0f;
    float start = (kPi - span) / 2.0f;
    // Mode -1 takes only the second half (90 to 175 degrees), which starts at the apex. Mode 1
    // takes only the first half (5 to 90 degrees), which ends at the apex.
    if (mode == -1) {
        start = kPi / 2.0f;
        span = kPi / 2.0f - (180.0f - 170.0f) * kPi / 360.0f;
    } else if (mode == 1) {
        span = kPi / 2.0f - (180.0f - 170.0f) * kPi / 360.0f;
    }
    // A single point gets a step of 0 and lies at the start angle.
    const float step = n > 1 ? span / static_cast<float>(n - 1) : 0.0f;
    float theta = start;
    for (int i = 0; i < n; ++i) {
        // x = x1 - a cos(theta), so as theta grows the points run from left to right.
        points[i].x = x1 - a * std::cos(theta);
        points[i].y = down ? y1 + b * std::sin(theta) : y1 - b * std::sin(theta);
        theta += step;
    }
    // The whole run is shifted so that point 0 lies exactly at (x1, y1). Example: a = 50 puts the
    // first point at x1 - 49.8, so every point moves 49.8 to the right and the last one lands at
    // x1 + 99.6.
    const float sx = x1 - points[0].x, sy = y1 - points[0].y;
    for (int i = 0; i < n; ++i) {
        points[i].x += sx;
        points[i].y += sy;
    }
}

TPoint DrawSlurCrescent(TDrawEngine* d, float x1, float y1, float& x2, float& y2, int t, const TCell& cell,
                        int mode, int direction, float bend) {
    // A one-pixel pen for the polygon's outline.
    SetPenWidth(1);
    const int halfW = ColW() / 2;
    const float H = RowH();
    // Ends closer than half a column are pushed apart: x2 becomes x1 plus half a column, which
    // also makes the slur run rightward. Example: column 40, x1 = 100, x2 = 110 gives x2 = 120.
    if (std::fabs(x1 - x2) < static_cast<float>(halfW))
        x2 = x1 + static_cast<float>(halfW);
    // Mode 1 draws only the rising half, so the end is mirrored to 2 x2 - x1 and the full-width
    // arc then has its apex at the given end. Example: x1 = 100, x2 = 150 becomes 200, with the
    // apex at 150.
    if (mode == 1) {
        x2 = 2.0f * x2 - x1;
    } else if (mode == -1) {
        // Mode -1 also lifts both ends by (0.07 t + 0.2) H, which is 8.2 px for t = 3 and H = 20.
        const float lift = (0.07f * static_cast<float>(t) + 0.2f) * H;
        y1 -= lift;
        y2 -= lift;
        x2 = 2.0f * x2 - x1;
    }

    // No horizontal extent (a zero column width): the slope below would divide
    // by zero, so the curve is a straight line, or nothing at all.
    if (x1 == x2 || !Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2)) {
        // The straight line is drawn only between drawable, distinct ends. The point returned is
        // the end truncated to int.
        if (Drawable(x1) && Drawable(y1) && Drawable(x2) && Drawable(y2) && (x1 != x2 || y1 != y2))
            StraightCurve(x1, y1, x2, y2);
        SetPenWidthScaled(0.027f);
        return TPoint{static_cast<int>(x2), static_cast<int>(y2)};
    }

    // pts holds the arc in 0..n-1 and the second edge in n..2n-1.
    const int n = CurveSampleCount(t);
    std::array<TFPoint, kCrescentPoints> pts{};
    SlurArcPoints(d, x1, y1, x2, y2, t, pts.data(), n, cell, mode, direction, bend);

    // Steeper slurs get thicker, because the thickness adds |slope|. Example: a level slur of size
    // 3 with H = 20 has a thickness of 1 × 0.9 + 0 = 0.9 px.
    const float slope = (y2 - y1) / (x1 - x2);
    const float phi = std::atan2(y2 - y1, x1 - x2);
    const float thickness = SizeThickness(t) * (0.045f * H) + std::fabs(slope);
    // The offset direction is (sin phi, cos phi). For a level slur drawn left to right, phi is pi,
    // so the offset is (0, -len): len pixels upward.
    const float ox = std::sin(phi), oy = std::cos(phi);
    // The factor 4 over n - 1 makes the taper over a quarter of the points nearly reach the full
    // thickness: 7 × 4T / 29 is about 0.97 T when n = 30.
    const float step = 4.0f * thickness / static_cast<float>(n - 1);
    // The second edge walks the arc backwards, from its last point to its first, so the 2n points
    // go out along one edge and back along the other as one closed outline.
    for (int k = 0; k < n; ++k) {
        const int i = n - 1 - k;
        // In mode 1 the end is the apex and keeps its full thickness; in mode -1 the start does.
        const float len = InnerOffset(k, i, n, step, thickness, mode != 1, mode != -1);
        pts[static_cast<size_t>(n + k)] = TFPoint{pts[static_cast<size_t>(i)].x + ox * len,
                                                  pts[static_cast<size_t>(i)].y + oy * len};
    }
    // Slanted ends: the whole outline is turned about point 0 onto the direction of the ends.
    // Nearly level slurs stay as built.
    if (std::fabs(y1 - y2) >= 0.8f)
        RotatePointsAboutFirst(d, x1, y1, x2, y2, pts.data(), 2 * n);

    std::vector<TPoint> polygon(static_cast<size_t>(2 * n));
    for (int i = 0; i < 2 * n; ++i)
        polygon[static_cast<size_t>(i)] = TPoint{Round(pts[static_cast<size_t>(i)].x), Round(pts[static_cast<size_t>(i)].y)};
    FillCrescent(d, polygon);

    // Both the point returned and what x2, y2 become depend on the mark type. For types 56 and 86
    // the apex sample pts[n/2] is returned, truncated, and x2, y2 keep the values adjusted above.
    if (cell.markType == 56 || cell.markType == 86) {
        const TFPoint& apex = pts[static_cast<size_t>(n / 2)];
        return TPoint{static_cast<int>(apex.x), static_cast<int>(apex.y)};
    }
    // For type 94, x2 and y2 become the first polygon point, and the sixth point is returned.
    if (cell.markType == 94) {
        x2 = static_cast<float>(polygon[0].x);
        y2 = static_cast<float>(polygon[0].y);
        return polygon[5];
    }
    // Otherwise x2 and y2 become the last arc point, and the point six samples before it is
    // returned, which needs n of at least 7.
    x2 = static_cast<float>(polygon[static_cast<size_t>(n - 1)].x);
    y2 = static_cast<float>(polygon[static_cast<size_t>(n - 1)].y);
    return polygon[static_cast<size_t>(n - 7)];
}

// ---- circles through three points ----

TFPoint MidPointF(const TPoint& a, const TPoint& b) {
    // The sums are halved in float, so an odd sum keeps its .5.
    return TFPoint{static_cast<float>(a.x + b.x) * 0.5f, static_cast<float>(a.y + b.y) * 0.5f};
}

// Finds the centre where the perpendicular bisectors of the chords first-third and second-third
// cross, or returns false. Example: (0,0), (4,0), (2,2) give mA = 1 and mB = -1, midpoints (1,1)
// and (3,1), and the centre (2,0), which is 2 from each point.
bool CircleCentre(const TPoint& first, const TPoint& second, const TPoint& third, TPoint& centre) {
    // All three points lie on one vertical line, so there is no circle.
    if (first.x == third.x && second.x == third.x)
        return false;
    const TFPoint midA = MidPointF(first, third);
    const TFPoint midB = MidPointF(second, third);
    // Used only on chords whose ends have different x, so it never divides by zero.
    auto slopeOf = [](const TPoint& p, const TPoint& q) {
        return static_cast<double>(p.y - q.y) / static_cast<double>(p.x - q.x);
    };
    double cx = 0.0, cy = 0.0;
    if (first.x == third.x || second.x == third.x) {
        // One chord is vertical: its bisector is the horizontal line through its
        // midpoint; the other chord must not be level.
        const bool aVertical = first.x == third.x;
        const TFPoint vMid = aVertical ? midA : midB;
        const TFPoint oMid = aVertical ? midB : midA;
        const double m = aVertical ? slopeOf(second, third) : slopeOf(first, third);
        // A level other chord has a vertical bisector too, parallel to the horizontal one.
        if (std::fabs(m) < 0.0001)
            return false;
        cy = vMid.y;
        // The other bisector has the slope -1/m; solving it for x at the height cy gives this.
        cx = oMid.x - (cy - oMid.y) * m;
    } else {
        const double mA = slopeOf(first, third);
        const double mB = slopeOf(second, third);
        // Equal chord slopes mean the three points are collinear.
        if (std::fabs(mA - mB) < 0.001)
            return false;
        // A level chord (slope near 0) has the vertical bisector x = its midpoint's x.
        const bool aVertical = std::fabs(mA) < 0.001;
        const bool bVertical = std::fabs(mB) < 0.001;
        if (aVertical && bVertical)
            return false; // two parallel bisectors: no centre
        if (aVertical) {
            cx = midA.x;
            cy = midB.y - (cx - midB.x) / mB;
        } else if (bVertical) {
            cx = midB.x;
            cy = midA.y - (cx - midA.x) / mA;
        } else {
            // kA and kB are the bisectors' slopes; the centre is where the two lines through the
            // midpoints meet.
            const double kA = -1.0 / mA, kB = -1.0 / mB;
            cx = (midB.y - midA.y + kA * midA.x - kB * midB.x) / (kA - kB);
            cy = midA.y + kA * (cx - midA.x);
        }
    }
    // Nearly collinear points put the centre far away or at infinity, and that is refused.
    if (!Drawable(cx) || !Drawable(cy))
        return false;
    centre = TPoint{static_cast<int>(cx), static_cast<int>(cy)};
    return true;
}

void DrawArcFromCentre(const TPoint& centre, const TPoint& start, const TPoint& end) {
    // The radius is truncated to int; a radius of 0 draws nothing. DrawArc gets the bounding
    // square of the circle and the start and end points.
    const int r = static_cast<int>(Distance(centre.x, centre.y, start.x, start.y));
    if (r <= 0)
        return;
    DrawArc(static_cast<float>(centre.x - r), static_cast<float>(centre.y - r), static_cast<float>(centre.x + r),
            static_cast<float>(centre.y + r), static_cast<float>(start.x), static_cast<float>(start.y),
            static_cast<float>(end.x), static_cast<float>(end.y));
}

void SampleCircleArc(const TPoint& centre, const TPoint& first, const TPoint& second, TPoint* points, int n) {
    if (n <= 0)
        return;
    const double cx = centre.x, cy = centre.y;
    // The radius is taken from first alone; second is used only for its angle.
    const double r = Distance(cx, cy, first.x, first.y);
    double a1 = std::atan2(first.y - cy, first.x - cx);
    double a2 = std::atan2(second.y - cy, second.x - cx);
    // The arc is kept across the seam at ±pi. Example: 170 and -170 degrees become 170 and 190, a
    // 20 degree sweep through 180.
    if (a1 > 0.0 && a2 < 0.0)
        a2 += 6.283185;
    // Apart from that seam case, the smaller angle comes first, so the samples run by growing
    // angle.
    if (!(a2 > 0.0 && a1 < 0.0) && a1 > a2)
        std::swap(a1, a2);
    // n points, both ends included, are spread evenly over the angles and rounded.
    const double step = n > 1 ? (a2 - a1) / static_cast<double>(n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = a1 + static_cast<double>(i) * step;
        points[i] = TPoint{RoundToInt(cx + r * std::cos(a)), RoundToInt(cy + r * std::sin(a))};
    }
}

namespace {
TPoint Rounded(float x, float y) { return TPoint{Round(x), Round(y)}; }
} // namespace

bool ArcPointsThrough3Points(TDrawEngine*, float x1, float y1, float x2, float y2, float x3, float y3,
                             TPoint* points, int n) {
    // The points are rounded before the centre is found, so the circle passes through the rounded
    // points.
    const TPoint first = Rounded(x1, y1), second = Rounded(x2, y2), third = Rounded(x3, y3);
    TPoint centre;
    if (!CircleCentre(first, second, third, centre))
        return false;
    // The side of the third point decides which end is handed to SampleCircleArc first. On false,
    // points is left untouched.
    if (CrossProductPositive(third, first, second))
        SampleCircleArc(centre, second, first, points, n);
    else
        SampleCircleArc(centre, first, second, points, n);
    return true;
}

void DrawArcThrough3Points(TDrawEngine*, float x1, float y1, float x2, float y2, float x3, float y3) {
    const TPoint first = Rounded(x1, y1), second = Rounded(x2, y2), third = Rounded(x3, y3);
    TPoint centre;
    if (!CircleCentre(first, second, third, centre))
        return;
    if (CrossProductPositive(third, first, second))
        DrawArcFromCentre(centre, first, second);
    else
        DrawArcFromCentre(centre, second, first);
}

namespace {
// The two slopes towards the through point differ by less than 0.08; a point
// straight above or below it counts as vertical (both vertical: collinear).
bool NearlyCollinear(float x1, float y1, float x2, float y2, float x3, float y3) {
    // If only one of the two ends lies straight above the through point, the ends are not
    // collinear.
    const bool v1 = x1 == x3, v2 = x2 == x3;
    if (v1 || v2)
        return v1 && v2;
    // Example: slopes of 0.5 and 0.55 count as collinear.
    return std::fabs((y1 - y3) / (x1 - x3) - (y2 - y3) / (x2 - x3)) < 0.08f;
}
} // namespace

TPoint DrawCrescentThrough3Points(TDrawEngine* d, float x1, float y1, float& x2, float& y2, float x3, float y3,
                                  int t, int mode, bool swap) {
    // This midpoint of the ends, truncated, is what is returned whenever no crescent is drawn.
    TPoint result{static_cast<int>((x1 + x2) * 0.5f), static_cast<int>((y1 + y2) * 0.5f)};
    // A negative size draws nothing.
    if (t < 0)
        return result;
    if (!Drawable(x1) || !Drawable(y1) || !Drawable(x2) || !Drawable(y2) || !Drawable(x3) || !Drawable(y3))
        return result;
    const float H = RowH();
    // All three points within 0.55 px of y1, or nearly collinear points, give a straight line
    // instead.
    if ((std::fabs(y1 - y2) < 0.55f && std::fabs(y1 - y3) < 0.55f) || NearlyCollinear(x1, y1, x2, y2, x3, y3)) {
        StraightCurve(x1, y1, x2, y2);
        return result;
    }

    SetPenWidth(1);
    const int n = CurveSampleCount(t);
    // 0.7 of the slur's base thickness, with no slope term.
    const float thickness = SizeThickness(t) * (0.045f * H * 0.7f);
    std::array<TPoint, kCrescentPoints> pts{};
    // pts 0..n-1 get the arc samples.
    if (!ArcPointsThrough3Points(d, x1, y1, x2, y2, x3, y3, pts.data(), n)) {
        // No centre the circle can be drawn about: the chord instead.
        StraightCurve(x1, y1, x2, y2);
        return result;
    }

    const TPoint start{static_cast<int>(x1), static_cast<int>(y1)};
    const TPoint through{static_cast<int>(x3), static_cast<int>(y3)};
    const TPoint end{static_cast<int>(x2), static_cast<int>(y2)};
    // The through point's side picks which end of the samples is taken: either the last one, with
    // the point two before it returned, or the first one, with pts[3] returned. x2 and y2 are
    // moved onto that sample.
    if (CrossProductPositive(start, through, end)) {
        result = pts[static_cast<size_t>(n - 3)];
        x2 = static_cast<float>(pts[static_cast<size_t>(n - 1)].x);
        y2 = static_cast<float>(pts[static_cast<size_t>(n - 1)].y);
    } else {
        result = pts[3];
        x2 = static_cast<float>(pts[0].x);
        y2 = static_cast<float>(pts[0].y);
    }

    // The offset direction is computed from the moved end.
    const float phi = std::atan2(y2 - y1, x1 - x2);
    const float ox = std::sin(phi), oy = std::cos(phi);
    const float step = 4.0f * thickness / static_cast<float>(n - 1);
    // swap exchanges which tip keeps its full thickness in modes 1 and -1.
    const bool taperEnd = swap ? mode != -1 : mode != 1;
    const bool taperStart = swap ? mode != 1 : mode != -1;
    for (int k = 0; k < n; ++k) {
        const int i = n - 1 - k;
        const float len = InnerOffset(k, i, n, step, thickness, taperEnd, taperStart);
        // pts holds ints, so each offset is rounded point by point.
        pts[static_cast<size_t>(n + k)] =
            TPoint{pts[static_cast<size_t>(i)].x + Round(ox * len), pts[static_cast<size_t>(i)].y + Round(oy * len)};
    }
    // Only the first 2n points are copied; the rest of the array is not used.
    FillCrescent(d, std::vector<TPoint>(pts.begin(), pts.begin() + 2 * n));
    return result;
}

// ---- tuplet number ----

namespace {

// Selects the tuplet number's font: bold italic Times, in whole points on
// screen and the same size on paper.
void SelectTupletNumberFont() {
    // The size is 0.6 of the draw unit, rounded up, so on screen it is whole points.
    const TMainView* mv = MainView();
    // The draw unit in page pixels (the font's points on screen).
    const float U = static_cast<float>(mv->DrawUnit * mv->Zoom);
    SetCanvasFont("Times New Roman", 0, fsBold | fsItalic);
    SetFontSize(PagePixelPoints(std::ceil(0.6f * U)));
}

void RestoreNoteFontAfterNumber() {
    const TMainView* mv = MainView();
    // When the stored face name cannot be decoded, its raw bytes are used.
    const std::string face = DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName);
    SetCanvasFont(face, 0, mv->NoteFontStyle);
}

} // namespace

TSize TupletNumberExtent(int number) {
    // The number is measured with its own font, and the note font is put back, so the caller's
    // font state is unchanged.
    SelectTupletNumberFont();
    const TSize e = CanvasTextExtent(std::to_string(number));
    RestoreNoteFontAfterNumber();
    return e;
}

void DrawTupletNumber(TDrawEngine* d, float x, float y, int number, bool useBackground) {
    TMainView* mv = MainView();
    const float H = RowH();
    // The draw unit in page pixels (the font's points on screen).
    const float U = static_cast<float>(mv->DrawUnit * mv->Zoom);
    // The number sits 0.1 of a row higher than the given y.
    y -= 0.1f * H;
    const std::string text = std::to_string(number);
    SelectTupletNumberFont();
    SetFontColor(d->CurColor);
    const TSize e = CanvasTextExtent(text);
    const float w = static_cast<float>(e.cx), h = static_cast<float>(e.cy);
    // The cleared box reaches 0.3 of the text width to the left and 1.3 to the right; a 10 px wide
    // number clears x - 3 to x + 13. It covers 0.4 of the text height down from y.
    if (useBackground) {
        SetBrushColor(d->BkColor);
        ClearCanvasRect(x - 0.3f * w, y, x + 1.3f * w, y + 0.4f * h);
    }
    SetBrushStyle(bsClear);
    // The text is drawn 0.3 draw unit above the raised y.
    CanvasTextOut(x, y - 0.3f * U, text);
    RestoreNoteFontAfterNumber();
}

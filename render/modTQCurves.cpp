#include "render/modTQCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawScaleView.h"
#include "render/modTQMainView.h"

namespace {

constexpr float kPi = 3.1415925f;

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
    if (k < n / 4 && taperEnd)
        return static_cast<float>(k) * step;
    if (i < n / 4 && taperStart)
        return static_cast<float>(i) * step;
    return thickness;
}

// Where a crescent is thinner than this, in device pixels, a PDF file or a
// printer fills it by its pixel rows.
constexpr double kThinnestCurve = 0.8;
// How far inside its samples, in device pixels, a crescent's curves run.
constexpr double kCurveInset = 0.4;
// The longest thin end, in device pixels, whose tip the curves keep.
constexpr double kLongestSmoothTip = 3.0;

// Fills the crescent in the current colour and puts brush and pen back. The
// polygon is the ring of 2n samples, rounded: the outer edge from the start,
// then the inner edge back; samples holds them before rounding. A pixel device
// fills the polygon; a PDF file or a printer fills curves through the samples,
// except at a tapering end, which it fills by the pixels of the polygon as
// far as the crescent is thinner than kThinnestCurve (the whole crescent when
// it is that thin all along).
void FillCrescent(TDrawEngine* d, const std::vector<TPoint>& polygon, const std::vector<TFPoint>& samples, int n,
                  bool taperEnd, bool taperStart) {
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    auto sample = [&](int j) { return samples[static_cast<std::size_t>(j)]; };
    // The crescent's width at outer sample i: its inner twin's distance
    // across the edge.
    auto width = [&](int i) {
        const TFPoint a = sample(std::max(0, i - 1)), b = sample(std::min(n - 1, i + 1));
        const TFPoint in = sample(2 * n - 1 - i), out = sample(i);
        const double tx = b.x - a.x, ty = b.y - a.y, length = std::hypot(tx, ty);
        const double dx = in.x - out.x, dy = in.y - out.y;
        return length > 0.0 ? std::fabs(tx * dy - ty * dx) / length : std::hypot(dx, dy);
    };
    // Samples of a tapering end thinner than kThinnestCurve, counted from the
    // tip; -1 when the taper never gets that wide.
    auto thinSamples = [&](bool atEnd) {
        for (int m = 1; m + 1 < n / 4; ++m)
            if (width(atEnd ? n - 1 - m : m) >= kThinnestCurve)
                return m;
        return -1;
    };
    const int mStart = taperStart ? thinSamples(false) : 0;
    const int mEnd = taperEnd ? thinSamples(true) : 0;
    TOutline outline;
    if (mStart >= 0 && mEnd >= 0) {
        // Where a thin end gets kThinnestCurve wide, between its samples m - 1
        // and m from the tip: the outer point and its inner twin.
        auto cut = [&](int m, bool atEnd, TFPoint& out, TFPoint& in) {
            const int i1 = atEnd ? n - m : m - 1, i2 = atEnd ? n - 1 - m : m;
            const double w1 = width(i1), w2 = width(i2);
            const float f = static_cast<float>(w2 > w1 ? std::clamp((kThinnestCurve - w1) / (w2 - w1), 0.0, 1.0) : 1.0);
            auto between = [f](TFPoint p, TFPoint q) { return TFPoint{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)}; };
            out = between(sample(i1), sample(i2));
            in = between(sample(2 * n - 1 - i1), sample(2 * n - 1 - i2));
        };
        // The ring without its thin ends: the cut, outer samples sA..eA, the
        // cut, inner (counted from the end) kA..kB; corners at both ends of
        // each edge, beside each cut and where a taper meets the full
        // thickness (InnerOffset). A thin end left to its pixels has no cut:
        // its pixels reach from the first sample past the cut, and the curves
        // end there too (carried on to the cut, where the crescent is too
        // thin for the pixel rows to hold ink in every column, they inked
        // where the screen's gaps are).
        const int sA = mStart, eA = n - 1 - mEnd, kA = mEnd, kB = n - 1 - mStart;
        std::vector<TFPoint> ring;
        std::vector<int> corners;
        TFPoint startOut, startIn, endOut, endIn;
        // A thin end shorter than kLongestSmoothTip keeps its tip in the
        // curves, not inset; a longer one is left to its pixels.
        std::vector<bool> exact;
        auto tipLength = [&](const TFPoint& tip, const TFPoint& out, const TFPoint& in) {
            return std::hypot(0.5 * (out.x + in.x) - tip.x, 0.5 * (out.y + in.y) - tip.y);
        };
        bool pixelsStart = false, pixelsEnd = false;
        if (mStart > 0) {
            cut(mStart, false, startOut, startIn);
            pixelsStart = tipLength(sample(0), startOut, startIn) > kLongestSmoothTip;
            if (!pixelsStart) {
                corners.push_back(0);
                ring.push_back(sample(0));
                exact.resize(ring.size(), false);
                exact.back() = true;
                corners.push_back(static_cast<int>(ring.size()));
                ring.push_back(startOut);
            }
        }
        corners.push_back(static_cast<int>(ring.size()));
        for (int i = sA; i <= eA; ++i)
            ring.push_back(sample(i));
        corners.push_back(static_cast<int>(ring.size()) - 1);
        if (mEnd > 0) {
            cut(mEnd, true, endOut, endIn);
            pixelsEnd = tipLength(sample(n - 1), endOut, endIn) > kLongestSmoothTip;
            if (!pixelsEnd) {
                ring.push_back(endOut);
                corners.push_back(static_cast<int>(ring.size()) - 1);
                ring.push_back(sample(n - 1));
                exact.resize(ring.size(), false);
                exact.back() = true;
                corners.push_back(static_cast<int>(ring.size()) - 1);
                ring.push_back(endIn);
                corners.push_back(static_cast<int>(ring.size()) - 1);
            }
        }
        const int innerAt = static_cast<int>(ring.size());
        corners.push_back(innerAt);
        for (int k = kA; k <= kB; ++k)
            ring.push_back(sample(n + k));
        corners.push_back(static_cast<int>(ring.size()) - 1);
        if (mStart > 0 && !pixelsStart) {
            ring.push_back(startIn);
            corners.push_back(static_cast<int>(ring.size()) - 1);
        }
        for (int k : {n / 4 - 1, n / 4, n - 1 - n / 4, n - n / 4})
            if (k >= kA && k <= kB)
                corners.push_back(innerAt + k - kA);
        // The curves run kCurveInset inside the samples: a smooth edge inks
        // every pixel it touches, a pixel device only those whose middle it
        // covers, so the two ink the same rows and columns.
        const int count = static_cast<int>(ring.size());
        double area = 0.0;
        for (int j = 0; j < count; ++j) {
            const TFPoint p = ring[static_cast<std::size_t>(j)], q = ring[static_cast<std::size_t>((j + 1) % count)];
            area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
        }
        const double inward = (area > 0.0 ? 1.0 : -1.0) * kCurveInset;
        std::vector<TFPoint> inset(ring);
        for (int j = 0; j < count; ++j) {
            const TFPoint p = ring[static_cast<std::size_t>((j + count - 1) % count)],
                          q = ring[static_cast<std::size_t>((j + 1) % count)];
            const double tx = q.x - p.x, ty = q.y - p.y, length = std::hypot(tx, ty);
            if (length <= 0.0 || (static_cast<std::size_t>(j) < exact.size() && exact[static_cast<std::size_t>(j)]))
                continue;
            TFPoint& at = inset[static_cast<std::size_t>(j)];
            at.x += static_cast<float>(-ty / length * inward);
            at.y += static_cast<float>(tx / length * inward);
        }
        outline = OutlineThroughSamples(inset, corners, kCurveTolerance);
        // The thin ends by their pixels, to the first sample past the cut.
        auto thinEnd = [&](int m, bool atEnd) {
            std::vector<TPoint> part;
            if (m <= 0)
                return;
            const int from = atEnd ? n - 1 - m : 0, to = atEnd ? n - 1 : m;
            for (int i = from; i <= to; ++i)
                part.push_back(polygon[static_cast<std::size_t>(i)]);
            for (int i = 2 * n - 1 - to; i <= 2 * n - 1 - from; ++i)
                part.push_back(polygon[static_cast<std::size_t>(i)]);
            outline.Pixels.push_back(std::move(part));
        };
        if (pixelsStart)
            thinEnd(mStart, false);
        if (pixelsEnd)
            thinEnd(mEnd, true);
    }
    FillShapeOutline(polygon, static_cast<int>(polygon.size()) - 1, outline);
    SetBrushStyle(bsClear);
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.027f);
}

// A straight line of curve width in place of a curve.
void StraightCurve(float x1, float y1, float x2, float y2) {
    SetPenStyle(psSolid);
    SetPenWidthScaled(0.045f);
    DrawLine(x1, y1, x2, y2);
    SetPenWidthScaled(0.027f);
}

} // namespace

int CurveSampleCount(int t) { return std::min(kCurveMaxSamples, 5 * std::max(0, t) + 15); }

namespace {

TPointF Exact(const TFPoint& p) { return TPointF{p.x, p.y}; }
TPointF Whole(const TPointF& p) { return TPointF{std::round(p.x), std::round(p.y)}; }
TPointF operator+(TPointF a, TPointF b) { return {a.x + b.x, a.y + b.y}; }
TPointF operator-(TPointF a, TPointF b) { return {a.x - b.x, a.y - b.y}; }
TPointF operator*(TPointF a, double k) { return {a.x * k, a.y * k}; }

[[gnu::always_inline]] inline TPointF BezierAt(const TPointF& p0, const TPointF& c1, const TPointF& c2,
                                                const TPointF& p3, double t) {
    const double u = 1.0 - t;
    return p0 * (u * u * u) + c1 * (3.0 * u * u * t) + c2 * (3.0 * u * t * t) + p3 * (t * t * t);
}

// How far p lies from the straight step from a to b.
double DistanceToStep(const TPointF& p, const TPointF& a, const TPointF& b) {
    const TPointF v = b - a, w = p - a;
    const double length = v.x * v.x + v.y * v.y;
    const double t = length > 0.0 ? std::clamp((w.x * v.x + w.y * v.y) / length, 0.0, 1.0) : 0.0;
    return std::hypot(w.x - t * v.x, w.y - t * v.y);
}

// The ring's samples twice round, as the fitting reads them again and again
// (an edge ends at most one round on).
std::vector<TPointF> TwiceRound(const std::vector<TFPoint>& ring) {
    std::vector<TPointF> samples(2 * ring.size());
    for (size_t j = 0; j < samples.size(); ++j)
        samples[j] = Exact(ring[j % ring.size()]);
    return samples;
}

} // namespace

TOutline OutlineThroughSamples(const std::vector<TFPoint>& ring, std::vector<int> corners, double tolerance) {
    TOutline outline;
    const int count = static_cast<int>(ring.size());
    if (count < 3)
        return outline;
    corners.erase(std::remove_if(corners.begin(), corners.end(), [count](int c) { return c < 0 || c >= count; }),
                  corners.end());
    if (corners.empty())
        corners.push_back(0);
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // Sample j of the ring, j counted on past its end.
    const std::vector<TPointF> samples = TwiceRound(ring);
    auto at = [&](int j) { return samples[static_cast<size_t>(j)]; };
    auto add = [&](const TOutlineStep& step) {
        const TPointF& from = outline.Steps.empty() ? outline.From : outline.Steps.back().To;
        if (!step.Curve && step.To == from)
            return;
        outline.Steps.push_back(step);
    };
    outline.From = at(corners.front());
    for (std::size_t c = 0; c < corners.size(); ++c) {
        // One smooth edge: samples a..b, corners at both ends.
        const int a = corners[c];
        const int b = c + 1 < corners.size() ? corners[c + 1] : corners.front() + count;
        // The edge's direction at sample j, a sample step long, from the
        // samples on both sides inside the edge, from its own side at a corner
        // (differences that are exact up to a cubic through the samples).
        auto direction = [&](int j) {
            if (b - a < 3)
                return b - a < 2 ? at(b) - at(a) : (j == a ? at(a + 1) * 4.0 - at(a) * 3.0 - at(a + 2)
                                                           : at(b) * 3.0 - at(b - 1) * 4.0 + at(b - 2)) * 0.5;
            if (j - a < 2 || b - j < 2) {
                const int k = j - a < 2 ? 1 : -1; // towards the inside
                const int o = j - a < 2 ? j - a : b - j;
                // Samples j - o*k .. j + (3 - o)*k, in the order of k.
                const TPointF p0 = at(j - o * k), p1 = at(j + (1 - o) * k), p2 = at(j + (2 - o) * k),
                              p3 = at(j + (3 - o) * k);
                const TPointF d = o == 0 ? (p0 * -11.0 + p1 * 18.0 - p2 * 9.0 + p3 * 2.0) * (1.0 / 6.0)
                                         : (p0 * -2.0 - p1 * 3.0 + p2 * 6.0 - p3) * (1.0 / 6.0);
                return d * static_cast<double>(k);
            }
            return (at(j - 2) - at(j + 2) + (at(j + 1) - at(j - 1)) * 8.0) * (1.0 / 12.0);
        };
        // Samples s..e as one curve when it passes every sample near enough:
        // it leaves and reaches its ends in the edge's direction, its control
        // points as far out as fits the samples best (least squares, with
        // each sample at the place of the curve nearest to it), or, when that
        // gives nothing sound, a third of the run's direction.
        std::vector<double> params;
        auto curve = [&](int s, int e, TOutlineStep& step) {
            const TPointF p0 = at(s), p3 = at(e);
            const double third = (e - s) / 3.0;
            const TPointF d0 = direction(s) * third, d3 = direction(e) * third;
            params.resize(static_cast<std::size_t>(e - s + 1));
            for (int j = s; j <= e; ++j)
                params[static_cast<std::size_t>(j - s)] = static_cast<double>(j - s) / (e - s);
            // A second try (last) keeps no places for another: it stops at the
            // first sample the curve misses.
            auto fits = [&](bool last) {
                double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
                for (int j = s + 1; j < e; ++j) {
                    const double t = params[static_cast<std::size_t>(j - s)], u = 1.0 - t;
                    const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
                    const TPointF a0 = d0 * b1, a1 = d3 * -b2;
                    const TPointF rest = at(j) - p0 * (b0 + b1) - p3 * (b2 + b3);
                    c00 += a0.x * a0.x + a0.y * a0.y;
                    c01 += a0.x * a1.x + a0.y * a1.y;
                    c11 += a1.x * a1.x + a1.y * a1.y;
                    x0 += rest.x * a0.x + rest.y * a0.y;
                    x1 += rest.x * a1.x + rest.y * a1.y;
                }
                const double det = c00 * c11 - c01 * c01;
                double k0 = 1.0, k1 = 1.0;
                if (std::fabs(det) > 1e-12 * std::max(1.0, c00 * c11)) {
                    k0 = (x0 * c11 - x1 * c01) / det;
                    k1 = (c00 * x1 - c01 * x0) / det;
                    if (!(k0 > 0.2 && k0 < 5.0 && k1 > 0.2 && k1 < 5.0))
                        k0 = k1 = 1.0;
                }
                step = {true, p0 + d0 * k0, p3 - d3 * k1, p3};
                // The curve as a printer draws it: its points on whole pixels.
                const TPointF w0 = Whole(p0), c1 = Whole(step.C1), c2 = Whole(step.C2), w3 = Whole(p3);
                auto drawn = [&](double t) { return BezierAt(w0, c1, c2, w3, t); };
                // Each sample's nearest place on the curve (Newton's steps
                // from the last one), and how far it is. A first try that
                // misses a sample still finds the places of the rest: the
                // second starts from them.
                const TPointF e1 = c1 - w0, e2 = c2 - c1, e3 = w3 - c2;
                const TPointF f1 = c2 - c1 * 2.0 + w0, f2 = w3 - c2 * 2.0 + c1;
                const double reach = tolerance * tolerance;
                bool near = true;
                for (int j = s + 1; j < e; ++j) {
                    double& t = params[static_cast<std::size_t>(j - s)];
                    const TPointF q = at(j);
                    for (int round = 0; round < 3; ++round) {
                        const double u = 1.0 - t;
                        const TPointF off = drawn(t) - q;
                        const TPointF d1 = e1 * (3.0 * u * u) + e2 * (6.0 * u * t) + e3 * (3.0 * t * t);
                        const TPointF d2 = f1 * (6.0 * u) + f2 * (6.0 * t);
                        const double slope = d1.x * d1.x + d1.y * d1.y + off.x * d2.x + off.y * d2.y;
                        if (slope <= 0.0)
                            break;
                        t = std::clamp(t - (off.x * d1.x + off.y * d1.y) / slope, 0.0, 1.0);
                    }
                    if (near) {
                        const TPointF off = drawn(t) - q;
                        near = off.x * off.x + off.y * off.y <= reach;
                    }
                    if (!near && last)
                        return false;
                }
                // Between two samples a pixel device fills the straight
                // step from one to the next: the curve keeps as near to it.
                for (int j = s; j < e && near; ++j) {
                    const double t = 0.5 * (params[static_cast<std::size_t>(j - s)] +
                                            params[static_cast<std::size_t>(j + 1 - s)]);
                    near = DistanceToStep(drawn(t), at(j), at(j + 1)) <= tolerance;
                }
                return near;
            };
            return fits(false) || fits(true);
        };
        if (b - a < 2) {
            add({false, {}, {}, at(b)});
            continue;
        }
        // The fewest even pieces that each pass; pieces of one step are lines.
        std::vector<TOutlineStep> pieces;
        for (int k = 1; k <= b - a; ++k) {
            pieces.clear();
            bool near = true;
            for (int i = 0; i < k && near; ++i) {
                const int s = a + (b - a) * i / k, e = a + (b - a) * (i + 1) / k;
                TOutlineStep step;
                if (e - s < 2)
                    step = {false, {}, {}, at(e)};
                else
                    near = curve(s, e, step);
                pieces.push_back(step);
            }
            if (near)
                break;
        }
        for (const TOutlineStep& step : pieces)
            add(step);
    }
    return outline;
}

void RotatePointsAboutFirst(TDrawEngine*, float x1, float y1, float x2, float y2, TFPoint* points, int count) {
    if (count < 2)
        return;
    const float dx = x2 - x1, dy = y2 - y1;
    const float angle = (dx == 0.0f && dy == 0.0f) ? 0.0f : std::atan2(dy, dx);
    const float c = std::cos(angle), s = std::sin(angle);
    const TFPoint o = points[0];
    for (int i = 1; i < count; ++i) {
        const float px = points[i].x - o.x, py = points[i].y - o.y;
        points[i].x = o.x + px * c - py * s;
        points[i].y = o.y + px * s + py * c;
    }
}

namespace {

// The half height of the ellipse a curve of half length a follows.
float ArcBend(float a, int t, const TCell& cell, float bend) {
    float b = 0.2f * a + (0.1f + 0.05f * static_cast<float>(cell.markHAdj) -
                          0.02f * static_cast<float>(std::max(0, t - 4))) *
                             RowH();
    if (bend > 0.0f)
        b = std::min(b, bend);
    else if (bend < 0.0f)
        b = -bend;
    return b;
}

// A whole curve runs from 5 degrees of its ellipse to 175: its ends stand
// this much of the ellipse's half height off the ellipse's axis.
const float kArcEndRise = std::sin(5.0f * kPi / 180.0f);

} // namespace

float LevelTieDepth(float x1, float x2, int t, const TCell& cell, float bend) {
    const float x2e = x2 + 0.025f * static_cast<float>(static_cast<int64_t>(ColW()) * cell.markWAdj);
    return ArcBend(0.5f * std::fabs(x2e - x1), t, cell, bend) * (1.0f - kArcEndRise);
}

float BendForDepth(float depth) { return depth / (1.0f - kArcEndRise); }

bool CurveRiseAcross(float x1, float x2, float xa, float xb, float& least, float& most) {
    // A whole curve at angle theta of its ellipse stands b (sin theta - sin
    // 5 degrees) off its ends' line: between xa and xb least at one of them,
    // most at the middle where it lies between them.
    const float a = 0.5f * (x2 - x1);
    if (a <= 0.0f)
        return false;
    const float c0 = std::cos(5.0f * kPi / 180.0f);
    least = 1.0e9f;
    most = 0.0f;
    for (const float x : {xa, xb}) {
        const float c = c0 - (x - x1) / a;
        if (!(std::fabs(c) < c0))
            return false;
        const float rise = std::sqrt(1.0f - c * c) - kArcEndRise;
        least = std::min(least, rise);
        most = std::max(most, rise);
    }
    if (xa <= x1 + a && x1 + a <= xb)
        most = 1.0f - kArcEndRise;
    return true;
}

float CurveStroke(int t, bool tie) {
    // A tie keeps to a fifth of a space or so however long it runs: thicker,
    // the ties of a chord a space apart filled the white between them.
    return std::min(SizeThickness(t), tie ? 1.25f : 2.0f) * (0.045f * RowH());
}

float CurveInkPastBend(int t, bool tie, bool down) {
    // DrawSlurCrescent lays the stroke from the outer edge toward the top of
    // the page.
    return down ? 0.0f : CurveStroke(t, tie);
}

void SlurArcPoints(TDrawEngine*, float x1, float y1, float x2, float y2, int t, TFPoint* points, int n,
                   const TCell& cell, int mode, int direction, float bend) {
    if (n <= 0)
        return;
    const float x2e = x2 + 0.025f * static_cast<float>(static_cast<int64_t>(ColW()) * cell.markWAdj);
    const float a = std::fabs(y2 - y1) < 0.8f
                        ? 0.5f * std::fabs(x2e - x1)
                        : 0.5f * static_cast<float>(Distance(x1, y1, x2e, y2));
    const float b = ArcBend(a, t, cell, bend);
    bool down;
    if (direction == 1)
        down = false;
    else if (direction == -1)
        down = true;
    else
        down = (cell.option & kOptMarkBelow) != 0;

    float span = 170.0f * kPi / 180.0f;
    float start = (kPi - span) / 2.0f;
    if (mode == -1) {
        start = kPi / 2.0f;
        span = kPi / 2.0f - (180.0f - 170.0f) * kPi / 360.0f;
    } else if (mode == 1) {
        span = kPi / 2.0f - (180.0f - 170.0f) * kPi / 360.0f;
    }
    const float step = n > 1 ? span / static_cast<float>(n - 1) : 0.0f;
    float theta = start;
    for (int i = 0; i < n; ++i) {
        points[i].x = x1 - a * std::cos(theta);
        points[i].y = down ? y1 + b * std::sin(theta) : y1 - b * std::sin(theta);
        theta += step;
    }
    const float sx = x1 - points[0].x, sy = y1 - points[0].y;
    for (int i = 0; i < n; ++i) {
        points[i].x += sx;
        points[i].y += sy;
    }
}

namespace {

// The ends DrawSlurCrescent runs its crescent between for `mode`: a curve
// cut at a row's end runs on to twice its length, the second half of one
// lifted. False where it draws no crescent (a straight line or nothing).
bool SlurCrescentEnds(float x1, float& y1, float& x2, float& y2, int t, int mode) {
    const int halfW = ColW() / 2;
    const float H = RowH();
    if (std::fabs(x1 - x2) < static_cast<float>(halfW))
        x2 = x1 + static_cast<float>(halfW);
    if (mode == 1) {
        x2 = 2.0f * x2 - x1;
    } else if (mode == -1) {
        const float lift = (0.07f * static_cast<float>(t) + 0.2f) * H;
        y1 -= lift;
        y2 -= lift;
        x2 = 2.0f * x2 - x1;
    }
    // No horizontal extent (a zero column width): the slope would divide by
    // zero, so the curve is a straight line, or nothing at all.
    return x1 != x2 && Drawable(x1) && Drawable(y1) && Drawable(x2) && Drawable(y2);
}

// The ring of the crescent between those ends: n samples of the outer edge
// from the start, then n of the inner edge back; returns n.
int SlurCrescentRing(TDrawEngine* d, float x1, float y1, float x2, float y2, int t, const TCell& cell, int mode,
                     int direction, float bend, std::array<TFPoint, kCrescentPoints>& pts) {
    const int n = CurveSampleCount(t);
    SlurArcPoints(d, x1, y1, x2, y2, t, pts.data(), n, cell, mode, direction, bend);
    const float slope = (y2 - y1) / (x1 - x2);
    const float phi = std::atan2(y2 - y1, x1 - x2);
    const float thickness = CurveStroke(t, bend > 0.0f) + std::fabs(slope);
    const float ox = std::sin(phi), oy = std::cos(phi);
    const float step = 4.0f * thickness / static_cast<float>(n - 1);
    for (int k = 0; k < n; ++k) {
        const int i = n - 1 - k;
        const float len = InnerOffset(k, i, n, step, thickness, mode != 1, mode != -1);
        pts[static_cast<size_t>(n + k)] = TFPoint{pts[static_cast<size_t>(i)].x + ox * len,
                                                  pts[static_cast<size_t>(i)].y + oy * len};
    }
    if (std::fabs(y1 - y2) >= 0.8f)
        RotatePointsAboutFirst(d, x1, y1, x2, y2, pts.data(), 2 * n);
    return n;
}

std::vector<TPoint> RoundedRing(const std::array<TFPoint, kCrescentPoints>& pts, int n) {
    std::vector<TPoint> polygon(static_cast<size_t>(2 * n));
    for (int i = 0; i < 2 * n; ++i)
        polygon[static_cast<size_t>(i)] = TPoint{Round(pts[static_cast<size_t>(i)].x), Round(pts[static_cast<size_t>(i)].y)};
    return polygon;
}

} // namespace

TPoint DrawSlurCrescent(TDrawEngine* d, float x1, float y1, float& x2, float& y2, int t, const TCell& cell,
                        int mode, int direction, float bend) {
    SetPenWidth(1);
    if (!SlurCrescentEnds(x1, y1, x2, y2, t, mode)) {
        if (Drawable(x1) && Drawable(y1) && Drawable(x2) && Drawable(y2) && (x1 != x2 || y1 != y2))
            StraightCurve(x1, y1, x2, y2);
        SetPenWidthScaled(0.027f);
        return TPoint{static_cast<int>(x2), static_cast<int>(y2)};
    }

    std::array<TFPoint, kCrescentPoints> pts{};
    const int n = SlurCrescentRing(d, x1, y1, x2, y2, t, cell, mode, direction, bend, pts);
    const std::vector<TPoint> polygon = RoundedRing(pts, n);
    FillCrescent(d, polygon, std::vector<TFPoint>(pts.begin(), pts.begin() + 2 * n), n, mode != 1, mode != -1);

    if (cell.markType == mkTupletSlur || cell.markType == mkTupletBracket) {
        const TFPoint& apex = pts[static_cast<size_t>(n / 2)];
        return TPoint{static_cast<int>(apex.x), static_cast<int>(apex.y)};
    }
    if (cell.markType == mkArrowStartSlur) {
        x2 = static_cast<float>(polygon[0].x);
        y2 = static_cast<float>(polygon[0].y);
        return polygon[5];
    }
    x2 = static_cast<float>(polygon[static_cast<size_t>(n - 1)].x);
    y2 = static_cast<float>(polygon[static_cast<size_t>(n - 1)].y);
    return polygon[static_cast<size_t>(n - 7)];
}

std::vector<TPoint> SlurCrescentPolygon(TDrawEngine* d, float x1, float y1, float x2, float y2, int t,
                                        const TCell& cell, int mode, int direction, float bend) {
    if (!SlurCrescentEnds(x1, y1, x2, y2, t, mode))
        return {};
    std::array<TFPoint, kCrescentPoints> pts{};
    return RoundedRing(pts, SlurCrescentRing(d, x1, y1, x2, y2, t, cell, mode, direction, bend, pts));
}

TPolygonInk PolygonInk(const std::vector<TPoint>& polygon, int left, int top, int right, int bottom) {
    TPolygonInk ink;
    ink.left = left;
    if (right <= left)
        return ink;
    ink.top.assign(static_cast<size_t>(right - left), bottom);
    ink.bottom.assign(static_cast<size_t>(right - left), top);
    if (polygon.size() < 3)
        return ink;
    // Each edge walked down the middle of each pixel row in 16.16 fixed
    // point, as a pixel device fills: a row is filled from the pixel one
    // crossing falls in up to the one the next falls in, not included,
    // between odd and even crossings.
    struct TEdge {
        int64_t x, step;
        int top, bottom; // rows, the last not included
    };
    std::vector<TEdge> edges;
    for (size_t i = 0; i < polygon.size(); ++i) {
        TPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        if (b.y <= top || a.y >= bottom)
            continue;
        const auto step = static_cast<int64_t>(static_cast<double>(b.x - a.x) / (b.y - a.y) * 65536.0);
        edges.push_back({(static_cast<int64_t>(a.x) << 16) + 32768 + ((step * 32768) >> 16), step, a.y, b.y});
    }
    std::vector<int> cross;
    for (int y = top; y < bottom; ++y) {
        cross.clear();
        for (const TEdge& e : edges)
            if (e.top <= y && y < e.bottom)
                cross.push_back(static_cast<int>((e.x + e.step * (y - e.top)) >> 16));
        std::sort(cross.begin(), cross.end());
        for (size_t i = 0; i + 1 < cross.size(); i += 2) {
            const int from = std::max(left, cross[i]), to = std::min(right, cross[i + 1]);
            for (int x = from; x < to; ++x) {
                const size_t c = static_cast<size_t>(x - left);
                ink.top[c] = std::min(ink.top[c], y);
                ink.bottom[c] = std::max(ink.bottom[c], y + 1);
            }
        }
    }
    return ink;
}

int MarksWhiteOut(const TPolygonInk& curve, const TInkBox& marks, TFPoint mark, bool below, int most, float white) {
    const float want = white + 1.0f;
    // Each pair of columns, the curve's edge towards the marks and theirs
    // towards it: how far apart across, and down the page (the curve moved
    // by none) towards the curve.
    struct TPair {
        float across, apart;
    };
    std::vector<TPair> pairs;
    for (std::size_t i = 0; i < curve.top.size(); ++i) {
        if (curve.top[i] >= curve.bottom[i])
            continue;
        const float cx = static_cast<float>(curve.left + static_cast<int>(i)) + 0.5f;
        const float cy = static_cast<float>(below ? curve.top[i] : curve.bottom[i] - 1);
        for (std::size_t j = 0; j < marks.colTop.size(); ++j) {
            if (marks.colTop[j] > marks.colBottom[j])
                continue;
            const float mx = mark.x + marks.left + (static_cast<float>(j) + 0.5f) * marks.step;
            // The marks' outermost pixel row (measured coarser, the edge of
            // their ink is widened outward to the coarse pixels), less half
            // a pixel: the glyphs' edges are smoothed, their outer pixels
            // faint, the outline half a pixel inside them.
            const float my = mark.y + (below ? marks.colBottom[j] - 1.5f : marks.colTop[j] + 0.5f);
            const float across = std::max(0.0f, std::fabs(cx - mx) - 0.5f * (1.0f + marks.step) + 1.0f);
            if (across < want + 2.0f)
                pairs.push_back({across, below ? cy - my : my - cy});
        }
    }
    if (pairs.empty())
        return -most;
    const auto whiteAt = [&](int out) {
        float least = 1.0e9f;
        for (const TPair& p : pairs) {
            const float apart = p.apart + static_cast<float>(out);
            least = std::min(least, apart > 0.0f ? std::hypot(p.across, apart) : p.across);
        }
        return least - 1.0f;
    };
    // The least move that leaves the white at every pair, then the one
    // pixel less where that comes nearer.
    float need = static_cast<float>(-most);
    for (const TPair& p : pairs)
        if (p.across < want)
            need = std::max(need, std::sqrt(want * want - p.across * p.across) - p.apart);
    int out = std::clamp(static_cast<int>(std::ceil(need - 1.0e-3f)), -most, most);
    const float target = want - 1.0f;
    if (out > -most && target - whiteAt(out - 1) < whiteAt(out) - target)
        --out;
    return out;
}

// ---- circles through three points ----

TFPoint MidPointF(const TPoint& a, const TPoint& b) {
    return TFPoint{static_cast<float>(a.x + b.x) * 0.5f, static_cast<float>(a.y + b.y) * 0.5f};
}

bool ExactCircleCentre(const TPoint& first, const TPoint& second, const TPoint& third, double& cx, double& cy) {
    if (first.x == third.x && second.x == third.x)
        return false;
    const TFPoint midA = MidPointF(first, third);
    const TFPoint midB = MidPointF(second, third);
    auto slopeOf = [](const TPoint& p, const TPoint& q) {
        return static_cast<double>(p.y - q.y) / static_cast<double>(p.x - q.x);
    };
    cx = 0.0;
    cy = 0.0;
    if (first.x == third.x || second.x == third.x) {
        // One chord is vertical: its bisector is the horizontal line through its
        // midpoint; the other chord must not be level.
        const bool aVertical = first.x == third.x;
        const TFPoint vMid = aVertical ? midA : midB;
        const TFPoint oMid = aVertical ? midB : midA;
        const double m = aVertical ? slopeOf(second, third) : slopeOf(first, third);
        if (std::fabs(m) < 0.0001)
            return false;
        cy = vMid.y;
        cx = oMid.x - (cy - oMid.y) * m;
    } else {
        const double mA = slopeOf(first, third);
        const double mB = slopeOf(second, third);
        if (std::fabs(mA - mB) < 0.001)
            return false;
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
            const double kA = -1.0 / mA, kB = -1.0 / mB;
            cx = (midB.y - midA.y + kA * midA.x - kB * midB.x) / (kA - kB);
            cy = midA.y + kA * (cx - midA.x);
        }
    }
    return Drawable(cx) && Drawable(cy);
}

namespace {

// n samples of the circle of radius r about (cx, cy), at even steps of the
// angle from a1 to a2, on whole pixels (points) and exact.
void SampleAngles(double cx, double cy, double r, double a1, double a2, TPoint* points, int n, TFPoint* exact) {
    const double step = n > 1 ? (a2 - a1) / static_cast<double>(n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = a1 + static_cast<double>(i) * step;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        points[i] = TPoint{RoundToInt(x), RoundToInt(y)};
        if (exact)
            exact[i] = TFPoint{static_cast<float>(x), static_cast<float>(y)};
    }
}

void SampleArcAbout(double cx, double cy, const TPoint& first, const TPoint& second, TPoint* points, int n,
                    TFPoint* exact) {
    if (n <= 0)
        return;
    double a1 = std::atan2(first.y - cy, first.x - cx);
    double a2 = std::atan2(second.y - cy, second.x - cx);
    if (a1 > 0.0 && a2 < 0.0)
        a2 += 6.283185;
    if (!(a2 > 0.0 && a1 < 0.0) && a1 > a2)
        std::swap(a1, a2);
    SampleAngles(cx, cy, Distance(cx, cy, first.x, first.y), a1, a2, points, n, exact);
}

} // namespace

void DrawArcFromCentre(double cx, double cy, const TPoint& start, const TPoint& end) {
    const double r = Distance(cx, cy, start.x, start.y);
    if (!(r >= 0.5) || !Drawable(r))
        return;
    // Counter-clockwise on the page (y downwards): the angle falls from the
    // start's to the end's, all the way round where they meet.
    constexpr double kTurn = 6.283185307179586;
    const double a1 = std::atan2(start.y - cy, start.x - cx), a2 = std::atan2(end.y - cy, end.x - cx);
    double span = std::fmod(a1 - a2 + 2.0 * kTurn, kTurn);
    if (span <= 1e-9)
        span = kTurn;
    // Steps of at most two pixels along the circle: a chord stands off it by
    // less than a sixth of a pixel wherever the radius is more than three.
    const int n = std::clamp(static_cast<int>(std::ceil(span * r / 2.0)), 2, 4 * kCurveMaxSamples) + 1;
    std::vector<TPoint> points(static_cast<size_t>(n), TPoint{});
    SampleAngles(cx, cy, r, a1, a1 - span, points.data(), n, nullptr);
    // A thin pen leaves a line's last pixel out: one more pixel onward, so
    // that the arc reaches its end as it reaches its start.
    if (GetPenWidth() <= 1) {
        const double a = a1 - span;
        points.push_back(TPoint{points.back().x + RoundToInt(std::sin(a)), points.back().y - RoundToInt(std::cos(a))});
    }
    DrawPolyline(points, static_cast<int>(points.size()) - 1);
}

void SampleCircleArc(const TPoint& centre, const TPoint& first, const TPoint& second, TPoint* points, int n,
                     TFPoint* exact) {
    SampleArcAbout(centre.x, centre.y, first, second, points, n, exact);
}

namespace {
TPoint Rounded(float x, float y) { return TPoint{Round(x), Round(y)}; }
} // namespace

bool ArcPointsThrough3Points(TDrawEngine*, float x1, float y1, float x2, float y2, float x3, float y3,
                             TPoint* points, int n, TFPoint* exact) {
    const TPoint first = Rounded(x1, y1), second = Rounded(x2, y2), third = Rounded(x3, y3);
    // About the exact centre, so that the arc passes all three points (about
    // one on whole pixels it would pass the first only).
    double cx = 0.0, cy = 0.0;
    if (!ExactCircleCentre(first, second, third, cx, cy))
        return false;
    if (CrossProductPositive(third, first, second))
        SampleArcAbout(cx, cy, second, first, points, n, exact);
    else
        SampleArcAbout(cx, cy, first, second, points, n, exact);
    return true;
}

void DrawArcThrough3Points(TDrawEngine*, float x1, float y1, float x2, float y2, float x3, float y3) {
    const TPoint first = Rounded(x1, y1), second = Rounded(x2, y2), third = Rounded(x3, y3);
    // About the exact centre, as the crescents through three points are.
    double cx = 0.0, cy = 0.0;
    if (!ExactCircleCentre(first, second, third, cx, cy))
        return;
    if (CrossProductPositive(third, first, second))
        DrawArcFromCentre(cx, cy, first, second);
    else
        DrawArcFromCentre(cx, cy, second, first);
}

namespace {
// The two slopes towards the through point differ by less than 0.08; a point
// straight above or below it counts as vertical (both vertical: collinear).
bool NearlyCollinear(float x1, float y1, float x2, float y2, float x3, float y3) {
    const bool v1 = x1 == x3, v2 = x2 == x3;
    if (v1 || v2)
        return v1 && v2;
    return std::fabs((y1 - y3) / (x1 - x3) - (y2 - y3) / (x2 - x3)) < 0.08f;
}
} // namespace

namespace {

// The crescent DrawCrescentThrough3Points fills: its ring of n samples of
// the outer edge, then n of the inner edge back, on whole pixels (pts) and
// exact; the end it reaches (x2, y2) and the sample near it (at). Returns n,
// 0 where it draws a straight line in its place.
int Through3PointsRing(TDrawEngine* d, float x1, float y1, float& x2, float& y2, float x3, float y3, int t, int mode,
                       bool swap, std::array<TPoint, kCrescentPoints>& pts, std::vector<TFPoint>& exact, TPoint& at) {
    if ((std::fabs(y1 - y2) < 0.55f && std::fabs(y1 - y3) < 0.55f) || NearlyCollinear(x1, y1, x2, y2, x3, y3))
        return 0;
    const int n = CurveSampleCount(t);
    const float thickness = SizeThickness(t) * (0.045f * RowH() * 0.7f);
    exact.resize(static_cast<size_t>(2 * n));
    // No centre the circle can be drawn about: the chord instead.
    if (!ArcPointsThrough3Points(d, x1, y1, x2, y2, x3, y3, pts.data(), n, exact.data()))
        return 0;

    const TPoint start{static_cast<int>(x1), static_cast<int>(y1)};
    const TPoint through{static_cast<int>(x3), static_cast<int>(y3)};
    const TPoint end{static_cast<int>(x2), static_cast<int>(y2)};
    if (CrossProductPositive(start, through, end)) {
        at = pts[static_cast<size_t>(n - 3)];
        x2 = static_cast<float>(pts[static_cast<size_t>(n - 1)].x);
        y2 = static_cast<float>(pts[static_cast<size_t>(n - 1)].y);
    } else {
        at = pts[3];
        x2 = static_cast<float>(pts[0].x);
        y2 = static_cast<float>(pts[0].y);
    }

    const float phi = std::atan2(y2 - y1, x1 - x2);
    const float ox = std::sin(phi), oy = std::cos(phi);
    const float step = 4.0f * thickness / static_cast<float>(n - 1);
    const bool taperEnd = swap ? mode != -1 : mode != 1;
    const bool taperStart = swap ? mode != 1 : mode != -1;
    for (int k = 0; k < n; ++k) {
        const int i = n - 1 - k;
        const float len = InnerOffset(k, i, n, step, thickness, taperEnd, taperStart);
        pts[static_cast<size_t>(n + k)] =
            TPoint{pts[static_cast<size_t>(i)].x + Round(ox * len), pts[static_cast<size_t>(i)].y + Round(oy * len)};
        exact[static_cast<size_t>(n + k)] =
            TFPoint{exact[static_cast<size_t>(i)].x + ox * len, exact[static_cast<size_t>(i)].y + oy * len};
    }
    return n;
}

bool Through3PointsDrawable(float x1, float y1, float x2, float y2, float x3, float y3, int t) {
    return t >= 0 && Drawable(x1) && Drawable(y1) && Drawable(x2) && Drawable(y2) && Drawable(x3) && Drawable(y3);
}

} // namespace

TPoint DrawCrescentThrough3Points(TDrawEngine* d, float x1, float y1, float& x2, float& y2, float x3, float y3,
                                  int t, int mode, bool swap) {
    TPoint result{static_cast<int>((x1 + x2) * 0.5f), static_cast<int>((y1 + y2) * 0.5f)};
    if (!Through3PointsDrawable(x1, y1, x2, y2, x3, y3, t))
        return result;
    SetPenWidth(1);
    std::array<TPoint, kCrescentPoints> pts{};
    std::vector<TFPoint> exact;
    float ex = x2, ey = y2;
    TPoint at;
    const int n = Through3PointsRing(d, x1, y1, ex, ey, x3, y3, t, mode, swap, pts, exact, at);
    if (n == 0) {
        StraightCurve(x1, y1, x2, y2);
        return result;
    }
    x2 = ex;
    y2 = ey;
    FillCrescent(d, std::vector<TPoint>(pts.begin(), pts.begin() + 2 * n), exact, n, swap ? mode != -1 : mode != 1,
                 swap ? mode != 1 : mode != -1);
    return at;
}

std::vector<TPoint> CrescentThrough3PointsPolygon(TDrawEngine* d, float x1, float y1, float x2, float y2, float x3,
                                                  float y3, int t, int mode, bool swap) {
    if (!Through3PointsDrawable(x1, y1, x2, y2, x3, y3, t))
        return {};
    std::array<TPoint, kCrescentPoints> pts{};
    std::vector<TFPoint> exact;
    TPoint at;
    const int n = Through3PointsRing(d, x1, y1, x2, y2, x3, y3, t, mode, swap, pts, exact, at);
    return std::vector<TPoint>(pts.begin(), pts.begin() + 2 * n);
}

// ---- tuplet number ----

namespace {

const char* const kTupletNumberFace = "Times New Roman";
constexpr int kTupletNumberStyle = fsBold | fsItalic;
float tupletNumberSizeScale = 1.0f;

// The score's draw unit in page pixels (the font's points on screen).
float DrawUnitPixels(const TMainView& score) {
    return static_cast<float>(score.DrawUnit * score.Zoom);
}

// The tuplet number's size on screen, in whole points: at the size of the
// staff it is drawn on, as its bracket is.
float TupletNumberScreenPoints(const TMainView& score) {
    return std::ceil(0.6f * DrawUnitPixels(score) * tupletNumberSizeScale * score.DrawSizeFactor);
}

// Where a tuplet number drawn at height y clears its background from, and
// where its text starts, in pixels.
float TupletNumberBoxTop(const TMainView& score, float y) {
    return y - 0.1f * static_cast<float>(score.GetCellHeight());
}
float TupletNumberTextTop(const TMainView& score, float y) {
    return TupletNumberBoxTop(score, y) - 0.3f * DrawUnitPixels(score) * score.DrawSizeFactor;
}

// Selects the tuplet number's font: bold italic Times, in whole points on
// screen and the same size on paper.
void SelectTupletNumberFont() {
    SetCanvasFont(kTupletNumberFace, 0, kTupletNumberStyle);
    SetFontSize(PagePixelPoints(TupletNumberScreenPoints(*MainView())));
}

void RestoreNoteFontAfterNumber() {
    const TMainView* mv = MainView();
    const std::string face = DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName);
    SetCanvasFont(face, 0, mv->NoteFontStyle);
}

} // namespace

namespace {

// The tuplet number's em on the score as it is laid out (no view need draw
// it), in pixels: its screen points are 96/72 pixels.
float TupletNumberEmPixels(const TMainView& score) {
    return TupletNumberScreenPoints(score) * (96.0f / 72.0f);
}

} // namespace

TTupletNumberInk TupletNumberInkRows() {
    const TMainView& score = DrawScaleView();
    const float H = std::max(static_cast<float>(score.GetCellHeight()), 1.0f);
    const float em = TupletNumberEmPixels(score) / H;
    const float textTop = -TupletNumberTextTop(score, 0.0f) / H;
    TTextInkEm ink = TextInkEm(kTupletNumberFace, "0123456789", kTupletNumberStyle);
    if (ink.empty) {
        // Nothing measured: the whole text line, an em high.
        ink.top = 0.0f;
        ink.bottom = 1.0f;
    }
    return {textTop - ink.top * em, ink.bottom * em - textTop};
}

TTupletNumberAcross TupletNumberInkColumns(int number) {
    const TMainView& score = DrawScaleView();
    const float W = std::max(static_cast<float>(score.GetCellWidth()), 1.0f);
    const float em = TupletNumberEmPixels(score) / W;
    const std::string text = std::to_string(number);
    const TTextInkEm ink = TextInkEm(kTupletNumberFace, text, kTupletNumberStyle);
    if (ink.empty) // nothing measured: the text's advance, figures half an em wide
        return {0.0f, 0.5f * static_cast<float>(text.size()) * em};
    return {ink.left * em, ink.right * em};
}

float TupletNumberStartCentredOn(int number, float middle, float W) {
    const TTupletNumberAcross ink = TupletNumberInkColumns(number);
    return static_cast<float>(RoundToInt(middle - 0.5f * (ink.left + ink.right) * W));
}

float& TupletNumberSizeScaleForTest() {
    return tupletNumberSizeScale;
}

void DrawTupletNumber(TDrawEngine* d, float x, float y, int number, bool useBackground) {
    const TMainView& view = *MainView();
    const float top = TupletNumberTextTop(view, y);
    y = TupletNumberBoxTop(view, y);
    const std::string text = std::to_string(number);
    SelectTupletNumberFont();
    SetFontColor(d->CurColor);
    const TSize e = CanvasTextExtent(text);
    const float w = static_cast<float>(e.cx), h = static_cast<float>(e.cy);
    if (useBackground) {
        SetBrushColor(d->BkColor);
        ClearCanvasRect(x - 0.3f * w, y, x + 1.3f * w, y + 0.4f * h);
    }
    SetBrushStyle(bsClear);
    CanvasTextOut(x, top, text);
    RestoreNoteFontAfterNumber();
}

// Every special symbol leaves ink in its own cell: each id drawn on the
// recording canvas must make a call that inks the cell (a music-font character
// counts only when the font has a glyph for it), and the glyph-only symbols,
// drawn on a page image at zoom 1 and 2, must change pixels inside their cell.
// The pages are written to TQ_TEST_PNG_DIR when set.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/modTQMarkWaves.h"
#include "render/modTQNotationApi.h"
#include "platform/gui/TQGlyphMap.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

struct TBox {
    int x0, y0, x1, y1;
    bool Meets(const TBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

TBox BoxOf(const std::vector<TPoint>& points) {
    TBox b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const TPoint& p : points)
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    return b;
}

// The face a text call is written in: the created font when one is selected.
std::string FaceOf(const TCanvasCall& c) { return c.LogFont ? c.LogFont->FaceName : c.Font.Name; }

// Where a recorded call puts ink; nothing for calls that ink nothing, for blank
// text and for music-font characters without a glyph.
std::optional<TBox> InkOf(const TCanvasCall& c) {
    switch (c.Op) {
    case TCanvasOp::TextOut: {
        if (c.Text.find_first_not_of(' ') == std::string::npos || c.Extent.cx <= 0 || c.Extent.cy <= 0)
            return std::nullopt;
        const std::string face = FaceOf(c);
        if (IsLegacyMusicFont(face))
            for (char ch : c.Text)
                if (!FindLegacyGlyph(face, static_cast<uint8_t>(ch)))
                    return std::nullopt;
        // The text cell turned about its origin by the font's escapement.
        const int esc = c.LogFont ? c.LogFont->Escapement : 0;
        const double a = esc / 10.0 * 3.14159265358979 / 180.0, ca = std::cos(a), sa = std::sin(a);
        std::vector<TPoint> corners;
        for (const auto& [dx, dy] : {std::pair{0, 0}, {c.Extent.cx, 0}, {0, c.Extent.cy}, {c.Extent.cx, c.Extent.cy}})
            corners.push_back({c.Arg(0) + static_cast<int>(std::lround(dx * ca + dy * sa)),
                               c.Arg(1) + static_cast<int>(std::lround(dy * ca - dx * sa))});
        return BoxOf(corners);
    }
    case TCanvasOp::LineTo:
    case TCanvasOp::Polyline:
    case TCanvasOp::Polygon:
        return c.Points.empty() ? std::nullopt : std::optional<TBox>(BoxOf(c.Points));
    case TCanvasOp::Rectangle:
    case TCanvasOp::FillRect:
    case TCanvasOp::Ellipse:
    case TCanvasOp::Arc:
    case TCanvasOp::StretchDraw:
        return TBox{std::min(c.Arg(0), c.Arg(2)), std::min(c.Arg(1), c.Arg(3)), std::max(c.Arg(0), c.Arg(2)),
                    std::max(c.Arg(1), c.Arg(3))};
    case TCanvasOp::Draw:
        return TBox{c.Arg(0), c.Arg(1), c.Arg(0) + c.Extent.cx, c.Arg(1) + c.Extent.cy};
    case TCanvasOp::SetPixel:
        return TBox{c.Arg(0), c.Arg(1), c.Arg(0), c.Arg(1)};
    default:
        return std::nullopt;
    }
}

// Ids that have no drawing at all.
const std::set<int> kNoDrawing = {32, 37, 89, 112, 129, 138, 146};

// The symbols drawn from one music-font character and nothing else.
const std::vector<int> kGlyphOnly = {4, 110, 144, 145, 151, 152, 153, 154, 155, 156, 157, 171, 172};

} // namespace

TEST(SymbolInk, EveryIdInksItsCellOnTheRecordingCanvas) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    // x unit W = 20, y unit H = 40: the cell at (2, 1) spans the symbol point
    // (100, 200) to (120, 240).
    const float x = 100.0f, y = 200.0f;
    const TBox cell{100, 200, 120, 240};
    std::vector<int> ids;
    for (int id = 1; id <= 177; ++id)
        if (!kNoDrawing.count(id))
            ids.push_back(id);
    for (int id = 10000; id <= 10021; ++id)
        ids.push_back(id);
    for (int id : ids) {
        TViewFixture fx;
        TCell& c = fx.At(2, 1);
        c = TScoreFixture::Cell("S:" + std::to_string(id));
        DrawSpecialSymbol(&fx.view.DrawEngine, x, y, id, 2, 1);
        bool inked = false;
        for (const TCanvasCall& call : fx.canvas.Calls())
            if (auto box = InkOf(call); box && box->Meets(cell))
                inked = true;
        EXPECT_TRUE(inked) << "id " << id << " leaves no ink in its cell\n" << fx.canvas.Dump();
    }
}

TEST(SymbolInk, GlyphOnlySymbolsChangePixelsInTheirCellAtZoomOneAndTwo) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    // One symbol in every other column of row 1, the rows around it empty.
    constexpr int kCols = 2 * 13 + 1, kRows = 3;
    for (double zoom : {1.0, 2.0}) {
        TViewFixture fx(kCols, kRows);
        TMainControl& v = fx.view;
        FitPaintBox(v, kCols, kRows, zoom);
        QImage blank;
        {
            TPageImage empty(v);
            blank = empty.image;
        }
        for (size_t i = 0; i < kGlyphOnly.size(); ++i)
            fx.At(2 * static_cast<int>(i) + 1, 1) = TScoreFixture::Cell("S:" + std::to_string(kGlyphOnly[i]));
        TPageImage page(v);
        tqtest::SavePngIfWanted(page.image, zoom == 1.0 ? "symbol_glyphs_zoom1" : "symbol_glyphs_zoom2");
        const TDrawEngine& e = v.DrawEngine;
        const int W = v.GetCellWidth(), H = v.GetCellHeight();
        const int L = e.GetLeftMarginPx(), T = e.GetTopMarginPx();
        for (size_t i = 0; i < kGlyphOnly.size(); ++i) {
            const int x0 = L + W * (2 * static_cast<int>(i) + 1), y0 = T + H;
            int changed = 0;
            for (int py = y0; py < y0 + H; ++py)
                for (int px = x0; px < x0 + W; ++px)
                    if (page.image.pixel(px, py) != blank.pixel(px, py))
                        ++changed;
            // A glyph's strokes, not a stray pixel: at least a sixtieth of the cell.
            EXPECT_GE(changed, W * H / 60) << "id " << kGlyphOnly[i] << " at zoom " << zoom;
        }
    }
}

namespace {

// The ink of one pen arc drawn by `draw` (the arc-th of its arcs, counted
// from its last when negative) and the pen it was drawn with.
struct TArcInk {
    std::vector<QPoint> ink;
    int pen = 1;
};

template <class Draw>
TArcInk PenArcInk(TMainControl& v, Draw draw, int arc) {
    TRecordingCanvas rec(TSize{v.PaintBoxWidth, v.PaintBoxHeight});
    TCanvas* kept = v.OutCanvas;
    v.OutCanvas = &rec;
    draw();
    v.OutCanvas = kept;
    std::vector<TCanvasCall> arcs;
    for (const TCanvasCall& c : rec.Calls())
        if (c.Op == TCanvasOp::Arc || c.Op == TCanvasOp::Polyline)
            arcs.push_back(c);
    TArcInk out;
    const int n = static_cast<int>(arcs.size());
    const int at = arc < 0 ? n + arc : arc;
    if (at < 0 || at >= n)
        return out;
    out.pen = arcs[static_cast<size_t>(at)].Pen.Width;
    const TInkProbe probe(v, std::vector<TCanvasCall>{arcs[static_cast<size_t>(at)]});
    out.ink = InkOf(probe, [](const TInkItem&) { return true; });
    return out;
}

} // namespace

// The pen arcs of symbols and of an arpeggio's wave: the arc of the cup with
// a bar (78) and of the nested corners (79), the two arcs of the wave sign
// (95) drawn without its glyph, and the first arc of an arpeggio's column,
// each drawn through two ends and a point between them. The circle was drawn
// about a centre cut to whole pixels, with a radius cut to whole pixels
// too, so that where the centre fell between pixels the ends and the point
// it passes stood up to a pixel from where the drawer put them. Measured at
// the middle of the pen's stroke, in staff spaces, on the screen at zoom 1
// and 2 and printed, each now lies within half a pixel of it.
TEST(SymbolInk, APenArcEndsAndPassesWhereItsDrawerPutsIt) {
    TMusicFonts fonts(true, false);
    ASSERT_TRUE(fonts.loaded());
    const auto& looks = tqtest::kLooks;
    // The ends and the point between, from the cell's corner in W (across)
    // and H (down), and pixels; an arpeggio's chord runs down the page.
    struct TCase {
        const char* what;
        int id; // the symbol, or 0: the arpeggio's column
        int arc;
        bool halfColumn; // across from the column's middle
        float x1, x2, x3, y, y3;
        float px2; // pixels past the second end
    } const cases[] = {
        {"cup with a bar", 78, -1, true, -0.45f, 0.45f, 0.0f, 0.55f, 0.47f, 0.0f},
        {"nested corners", 79, -1, false, 0.1f, 0.9f, 0.5f, 0.6f, 0.52f, 0.0f},
        {"wave sign, first arc", 95, 0, false, 0.0f, 0.5f, 0.25f, 0.8f, 0.8f + 0.14f * 0.5f, 1.0f},
        {"wave sign, second arc", 95, 1, false, 0.5f, 1.0f, 0.75f, 0.8f, 0.8f - 0.14f * 0.5f, 1.0f},
        // down from 0.05 H to 0.384 W (and 2 pixels) further, bulging
        // 0.12 W to the left at 0.192 W; across at the column's middle
        {"arpeggio", 0, 0, false, 0.05f, 0.05f, 0.248f, 0.0f, -0.12f, 2.0f},
    };
    for (const TCase& c : cases)
        for (const tqtest::TLook& look : looks) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << look.name);
            TViewFixture fx(6, 3);
            TMainControl& v = fx.view;
            v.OutputKind = look.kind;
            FitPaintBox(v, 6, 3, look.zoom);
            const float W = static_cast<float>(v.GetCellWidth()), H = static_cast<float>(v.GetCellHeight());
            const float x = static_cast<float>(v.DrawEngine.GetLeftMarginPx()) + 2.0f * W;
            const float y = static_cast<float>(v.DrawEngine.GetTopMarginPx()) + H;
            const float from = c.halfColumn ? x + static_cast<float>(v.GetCellWidth() / 2) : x;
            const bool down = c.id == 0;
            // Along the chord (a, from a1 to a2) and across it (b: the
            // chord's level b1, the point between at b3 over a3).
            double a1, a2, a3, b1, b3;
            TArcInk arc;
            if (down) {
                const float q = 0.8f * 0.12f * W;
                a1 = RoundToInt(y + 0.05f * H);
                a2 = RoundToInt(y + 0.05f * H + 4.0f * q + c.px2);
                a3 = RoundToInt(y + 0.05f * H + 2.0f * q);
                b1 = RoundToInt(x + 0.5f * W);
                b3 = RoundToInt(x + (0.5f + c.y3) * W);
                arc = PenArcInk(v, [&] { DrawArcWaveColumn(&v.DrawEngine, x, y, x, y + H, 1.0f); }, c.arc);
            } else {
                a1 = RoundToInt(from + c.x1 * W);
                a2 = RoundToInt(from + c.x2 * W + c.px2);
                a3 = RoundToInt(from + c.x3 * W);
                b1 = RoundToInt(y + c.y * H);
                b3 = RoundToInt(y + c.y3 * H);
                arc = PenArcInk(v, [&] { DrawSpecialSymbol(&v.DrawEngine, x, y, c.id, 2, 1); }, c.arc);
            }
            v.OutputKind = 0;
            ASSERT_FALSE(arc.ink.empty());
            auto along = [&](const QPoint& p) { return down ? p.y() : p.x(); };
            auto across = [&](const QPoint& p) { return down ? p.x() : p.y(); };
            const double space = v.GetCellHeight() / 4.0, half = (arc.pen - 1) / 2.0;
            int first = along(arc.ink[0]), last = first;
            for (const QPoint& p : arc.ink) {
                first = std::min(first, along(p));
                last = std::max(last, along(p));
            }
            // The middle of the stroke across the chord at a place along it.
            auto middle = [&](int at) {
                int lo = INT_MAX, hi = INT_MIN;
                for (const QPoint& p : arc.ink)
                    if (along(p) == at) {
                        lo = std::min(lo, across(p));
                        hi = std::max(hi, across(p));
                    }
                return (lo + hi) / 2.0;
            };
            const double miss[] = {(first + half - a1) / space, (last - half - a2) / space,
                                   (middle(first) - b1) / space, (middle(last) - b1) / space,
                                   (middle(static_cast<int>(a3)) - b3) / space};
            tqtest::Figures("%s, %s: pen %d, ends along %.3f %.3f, across %.3f %.3f, through %.3f space (pixel %.3f)\n",
                            c.what, look.name, arc.pen, miss[0], miss[1], miss[2], miss[3], miss[4], 1.0 / space);
            const char* const names[] = {"first end along", "last end along", "first end across", "last end across",
                                         "point between"};
            for (size_t i = 0; i < std::size(miss); ++i)
                EXPECT_LE(std::fabs(miss[i]), 0.5 / space + 1e-9) << names[i] << " misses by " << miss[i] << " space";
        }
}

// The stacked beams of 16ths and 32nds at their notes' size: how thick each
// bar is, the white between the bars, where the stems end on them and where
// the layout reckons their ink, measured from the drawn ink in staff spaces
// on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render/modTQWestStaff.h"
#include "render/modTQDrawTextSym.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 9, kRows = 3, kRow = 1, kFrom = 2, kTo = 5;

using tqtest::kLooks;
using tqtest::TLook;

// One bar's ink down a column of pixels: its first and last inked rows.
struct TRun {
    int top = 0, bottom = 0;
    int Thick() const { return bottom - top + 1; }
};

// The inked rows of a beam (a polygon of the group's last note) down the
// page column x; none where it inks nothing there.
std::optional<TRun> RunAt(const TInkItem& bar, int x) {
    if (x < bar.box.left() || x > bar.box.right())
        return std::nullopt;
    std::optional<TRun> run;
    for (int y = 0; y < bar.mask.height(); ++y)
        if (qGray(bar.mask.pixel(x - bar.box.left(), y)) < 160) {
            const int at = bar.box.top() + y;
            if (!run)
                run = TRun{at, at};
            run->bottom = at;
        }
    return run;
}

// The bars of the group down the page column x, from the top down.
std::vector<TRun> StackAt(const std::vector<const TInkItem*>& bars, int x) {
    std::vector<TRun> stack;
    for (const TInkItem* bar : bars)
        if (const std::optional<TRun> run = RunAt(*bar, x))
            stack.push_back(*run);
    std::sort(stack.begin(), stack.end(), [](const TRun& a, const TRun& b) { return a.top < b.top; });
    return stack;
}

// The stem of a beamed note of the row: its column's one tall bar that is
// neither its head nor a beam.
QRect StemBox(const TInkProbe& probe, int col, double space) {
    return InkBox(probe, [&](const TInkItem& it) {
        return it.row == kRow && it.col == col && it.piece != TNotePiece::Head && it.what != "Polygon" &&
               it.box.height() > 2.0 * space && it.box.width() < 0.5 * space;
    });
}

// The bars of the group, the polygons of its last note, the widest first:
// the outer beam runs from the first stem to the last.
std::vector<const TInkItem*> BarsOf(const TInkProbe& probe) {
    std::vector<const TInkItem*> bars;
    for (const TInkItem& it : probe.Items())
        if (it.row == kRow && it.col == kTo && it.what == "Polygon")
            bars.push_back(&it);
    std::sort(bars.begin(), bars.end(),
              [](const TInkItem* a, const TInkItem* b) { return a->box.width() > b->box.width(); });
    return bars;
}

// What one look of a group shows, in pixels: the outer beam's thickness,
// each other bar's, and down each other bar's middle the white and the
// distance from top to top of each two bars stacked there.
struct TStacks {
    int outer = 0;
    std::vector<int> thick, white, apart;
};

TStacks StacksOf(const std::vector<const TInkItem*>& bars) {
    TStacks got;
    const TInkItem& outer = *bars.front();
    got.outer = RunAt(outer, outer.box.center().x())->Thick();
    for (std::size_t i = 1; i < bars.size(); ++i) {
        const int x = bars[i]->box.center().x();
        got.thick.push_back(RunAt(*bars[i], x)->Thick());
        const std::vector<TRun> stack = StackAt(bars, x);
        for (std::size_t k = 1; k < stack.size(); ++k) {
            got.white.push_back(stack[k].top - stack[k - 1].bottom - 1);
            got.apart.push_back(stack[k].top - stack[k - 1].top);
        }
    }
    return got;
}

// Each stem of the group ends on the outer beam: not past its outer edge,
// and in its ink or on the pixel row next to it on the heads' side.
void ExpectStemsEndOnTheOuterBeam(const TInkProbe& probe, const TInkItem& outer, bool up, double space) {
    for (int col = kFrom; col <= kTo; ++col) {
        SCOPED_TRACE("column " + std::to_string(col));
        const QRect stem = StemBox(probe, col, space);
        ASSERT_FALSE(stem.isNull());
        const std::optional<TRun> at = RunAt(outer, stem.center().x());
        ASSERT_TRUE(at);
        if (up) {
            EXPECT_GE(stem.top(), at->top);
            EXPECT_LE(stem.top(), at->bottom + 1);
        } else {
            EXPECT_LE(stem.bottom(), at->bottom);
            EXPECT_GE(stem.bottom(), at->top - 1);
        }
    }
}

// The layout reckons the group's stack at its last stem (TWestBeamLine, in
// steps: eight a row) as deep as it is drawn, from the outer beam's outer
// edge to the inner bar's inner edge, within a pixel and a half (each bar's
// thickness rounds down to whole pixels, each edge to the nearest).
void ExpectTheLayoutsStack(TViewFixture& fx, const TInkProbe& probe, const std::vector<const TInkItem*>& bars,
                           const std::string& what) {
    const double space = fx.view.GetCellHeight() / 4.0;
    TWestBeamLine line;
    ASSERT_TRUE(WestBeamLineOf(fx.view.PageSets[0][0][kRow], kFrom, kTo, line));
    float top = 0.0f, bottom = 0.0f;
    line.Ink(static_cast<float>(kTo), top, bottom);
    const double reckoned = (bottom - top) * fx.view.GetCellHeight() / 8.0;
    const std::vector<TRun> stack = StackAt(bars, StemBox(probe, kTo, space).center().x());
    ASSERT_EQ(static_cast<int>(stack.size()), line.levels);
    const double drawn = stack.back().bottom + 1 - stack.front().top;
    tqtest::Figures("%s: the stack %.2f space deep, reckoned %.2f\n", what.c_str(), drawn / space,
                    reckoned / space);
    EXPECT_NEAR(reckoned, drawn, 1.5);
}

// The five lines' ink of the row's staff, top to bottom.
std::vector<QRect> StaffLines(const TInkProbe& probe, double space) {
    std::vector<QRect> lines;
    for (const TInkItem& it : probe.Items())
        if (it.row == kRow && it.kind == TInkClass::Under && it.box.width() > 4 * space &&
            it.box.height() < 0.5 * space)
            lines.push_back(it.box);
    std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    return lines;
}

// Beamed groups of columns kFrom..kTo written at size 1, 0.7 and 1.5, each on
// the screen at zoom 1 and 2 and printed: `measure` gets the fixture, its
// probe, the staff space in pixels, the staff's five lines, the outer beam's
// ink, and whether the stems go up.
struct TBeamGroup {
    const char* what;
    const char* cells; // columns 2..5
    bool up;
};
constexpr TBeamGroup kLineGroups[] = {
    {"eighths rising, stems up", "W:4@4{opt=0x3} W:4@3{opt=1} W:4@2{opt=1} W:4@1{opt=0x5}", true},
    {"eighths falling, stems down", "W:4@-4{opt=0x2} W:4@-3 W:4@-2 W:4@-1{opt=0x4}", false},
    {"16ths with chords, stems up", "W:5@3+2{opt=0x3} W:5@4{opt=1} W:5@3{opt=1} W:5@2+3{opt=0x5}", true},
    {"16ths with chords, stems down", "W:5@-3+2{opt=0x2} W:5@-4 W:5@-3 W:5@-2+3{opt=0x4}", false},
};

template <typename Measure> void ForEachLineGroup(Measure measure) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (const TBeamGroup& g : kLineGroups)
        for (const float size : {1.0f, 0.7f, 1.5f}) {
            TViewFixture fx(kCols, kRows);
            fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + g.cells + " ~ ~ W:63");
            for (int col = kFrom; col <= kTo; ++col)
                fx.At(col, kRow).fontSizeR = size;
            for (const TLook& look : kLooks) {
                const std::string what =
                    std::string(g.what) + ", size " + std::to_string(size).substr(0, 3) + ", " + look.name;
                SCOPED_TRACE(what);
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<QRect> lines = StaffLines(probe, space);
                ASSERT_EQ(lines.size(), 5u);
                const std::vector<const TInkItem*> bars = BarsOf(probe);
                ASSERT_GE(bars.size(), 1u);
                measure(fx, probe, space, lines, *bars.front(), g.up, what);
            }
            fx.view.OutputKind = 0;
        }
}

// The outer beam's outer edge down the middle of the stem of column col, in
// pixels: its top over stems going up, its bottom under stems going down.
std::optional<double> OuterEdgeAtStem(const TInkProbe& probe, const TInkItem& outer, int col, bool up,
                                      double space) {
    const QRect stem = StemBox(probe, col, space);
    if (stem.isNull())
        return std::nullopt;
    const std::optional<TRun> at = RunAt(outer, stem.center().x());
    if (!at)
        return std::nullopt;
    return up ? at->top : at->bottom + 1;
}

} // namespace

// The layout reckons a group's beams (TWestBeamLine) where the drawing puts
// them, at their notes' size: eighths and 16ths (their chords among them),
// slanted and level, stems up and down, written at size 1, 0.7 and 1.5. At
// every stem the outer beam's outer edge stands within 0.15 space of where
// the layout has it, on the screen at zoom 1 and 2 and printed. The layout
// had every stem of size 1: it put the beams of notes of size 1.5 1.8 to 1.9
// spaces too near their heads, and those of size 0.7 1.0 to 1.3 spaces too
// far from them.
TEST(BeamStacks, TheLayoutsBeamLineIsWhereTheBeamIsDrawn) {
    ForEachLineGroup([](TViewFixture& fx, const TInkProbe& probe, double space,
                        const std::vector<QRect>& lines, const TInkItem& outer, bool up,
                        const std::string& what) {
        const double middle = 0.5 * (lines[2].top() + lines[2].bottom() + 1);
        TWestBeamLine line;
        ASSERT_TRUE(WestBeamLineOf(fx.view.PageSets[0][0][kRow], kFrom, kTo, line));
        ASSERT_EQ(line.up, up);
        for (int col = kFrom; col <= kTo; ++col) {
            const std::optional<double> drawn = OuterEdgeAtStem(probe, outer, col, up, space);
            ASSERT_TRUE(drawn) << "column " << col;
            float top = 0.0f, bottom = 0.0f;
            line.Ink(static_cast<float>(col), top, bottom);
            // Steps are half spaces.
            const double reckoned = 0.5 * (up ? top : bottom);
            const double off = (*drawn - middle) / space - reckoned;
            tqtest::Figures("%s, column %d: the beam's edge %.2f space off the layout's\n", what.c_str(), col,
                            off);
            EXPECT_NEAR(off, 0.0, 0.15) << "column " << col;
        }
    });
}

// What stands over and under a staff keeps clear of its beams as the layout
// has them: the highest ink of a staff whose stems go up as the row above
// sees it (StaffInkTopOver, which sets the text over it), and the lowest of
// one whose stems go down as the row below sees it (StaffInkBottomOver: the
// dynamics and verses under it), over the middle of each stem of the
// groups above, stand at the outer beam's edge as drawn at its stem, or at
// most a pixel and 0.2 space past it (a pixel inside it at most); where the
// beam keeps inside the staff, at its outer line. Over stems up of size 1.5
// the staff's top was reckoned 1.7 to 1.8 spaces inside the beam, over those
// of size 0.7 1.1 to 1.2 spaces over it (the beams' line of stems of size
// 1); under stems down of size 1.5 its bottom 0.2 to 0.3 space inside the
// beam, whose reach under its stems was taken at size 1.
TEST(BeamStacks, TheInkOverAndUnderAStaffHoldsItsBeamsAsDrawn) {
    ForEachLineGroup([](TViewFixture& fx, const TInkProbe& probe, double space,
                        const std::vector<QRect>& lines, const TInkItem& outer, bool up,
                        const std::string& what) {
        TDrawEngine* d = &fx.view.DrawEngine;
        for (int col = kFrom; col <= kTo; ++col) {
            const std::optional<double> drawn = OuterEdgeAtStem(probe, outer, col, up, space);
            ASSERT_TRUE(drawn) << "column " << col;
            // The readers hold a staff's outer line at the top of its ink.
            const double edge = up ? std::min(*drawn, static_cast<double>(lines.front().top()))
                                   : std::max(*drawn, static_cast<double>(lines.back().top()));
            // Read over the stem where the beam's edge is measured.
            const float x = static_cast<float>(StemBox(probe, col, space).center().x());
            // Outward from the heads: up the page over stems going up.
            const double seen =
                up ? StaffInkTopOver(d, kRow - 1, x, x) : StaffInkBottomOver(d, kRow + 1, x, x);
            const double past = up ? edge - seen : seen - edge;
            tqtest::Figures("%s, column %d: reckoned %.2f space past the beam's edge\n", what.c_str(), col,
                            past / space);
            EXPECT_GE(past, -1.0) << "column " << col << ": inside the beam";
            EXPECT_LE(past, 1.0 + 0.2 * space) << "column " << col;
        }
    });
}

// Groups of 16ths and 32nds, stems up and down, written at size 1, smaller
// (0.7) and half as large again (1.5), and of mixed sizes (the first note's
// size sets the group's): an eighth and three 16ths, four 32nds, and eighths
// and 16ths whose second beams are stubs. Each bar is as thick as the
// group's outer beam, within a pixel; the bars stand apart by as much more
// than at size 1 as they are thicker (half as far again at size 1.5, as far
// at 0.7, whose bars are no thinner than 0.9's), within a pixel and half a
// pixel for each time as far, with white between every two. Every stem ends
// on the outer beam, and the layout reckons the stack as deep as it is
// drawn. At size 1.5 the bars stood as far apart as at size 1 and met (no
// white at zoom 1 and 2 and printed; a stub overlapped its beam by 0.1
// space); where the first note was of size 1 and the 16ths of 1.5, their
// second beam was 0.70 space thick under an outer beam of 0.40 (zoom 1).
TEST(BeamStacks, StackedBarsStandApartAsTheyGrowWithTheirNotes) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TGroup {
        const char* what;
        const char* cells; // columns 2..5
        bool up;
        bool segments; // the last note carries every bar as a beam from the note before
    } const groups[] = {
        {"an eighth and 16ths, stems up", "W:4@3{opt=0x3} W:5@3{opt=1} W:5@3{opt=1} W:5@3{opt=0x5}", true,
         true},
        {"an eighth and 16ths, stems down", "W:4@-3{opt=0x2} W:5@-3 W:5@-3 W:5@-3{opt=0x4}", false, true},
        {"32nds, stems up", "W:6@3{opt=0x3} W:6@3{opt=1} W:6@3{opt=1} W:6@3{opt=0x5}", true, true},
        {"32nds, stems down", "W:6@-3{opt=0x2} W:6@-3 W:6@-3 W:6@-3{opt=0x4}", false, true},
        {"eighths and 16ths, stubs, stems up", "W:4@3{opt=0x3} W:5@3{opt=1} W:4@3{opt=1} W:5@3{opt=0x5}",
         true, false},
        {"eighths and 16ths, stubs, stems down", "W:4@-3{opt=0x2} W:5@-3 W:4@-3 W:5@-3{opt=0x4}", false,
         false},
    };
    struct TSizing {
        const char* what;
        float first, others; // the sizes of the group's first note and of the others
        double apart;        // the bars this many times as far apart as at size 1
    } const sizings[] = {
        {"size 1", 1.0f, 1.0f, 1.0},
        {"size 0.7", 0.7f, 0.7f, 1.0},
        {"size 1.5", 1.5f, 1.5f, 1.5},
        {"first note 1, the others 1.5", 1.0f, 1.5f, 1.0},
        {"first note 1.5, the others 1", 1.5f, 1.0f, 1.5},
    };
    for (const TGroup& g : groups)
        for (const TLook& look : kLooks) {
            TStacks usual; // at size 1
            for (const TSizing& s : sizings) {
                SCOPED_TRACE(std::string(g.what) + ", " + s.what + ", " + look.name);
                TViewFixture fx(kCols, kRows);
                fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + g.cells + " ~ ~ W:63");
                for (int col = kFrom; col <= kTo; ++col)
                    fx.At(col, kRow).fontSizeR = col == kFrom ? s.first : s.others;
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                        "beam_stack_" + std::to_string(&g - groups) + "_" +
                                            std::to_string(&s - sizings) + "_look" +
                                            std::to_string(&look - kLooks));
                const TInkProbe probe(fx.view);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<const TInkItem*> bars = BarsOf(probe);
                ASSERT_GE(bars.size(), 2u);
                const TStacks got = StacksOf(bars);
                if (&s == sizings)
                    usual = got;
                for (std::size_t i = 0; i < got.thick.size(); ++i) {
                    tqtest::Figures("%s, %s, %s: bar %zu %.2f space thick, the outer beam %.2f\n", g.what, s.what,
                                    look.name, i + 1, got.thick[i] / space, got.outer / space);
                    EXPECT_NEAR(got.thick[i], got.outer, 1) << "bar " << i + 1;
                }
                ASSERT_EQ(got.white.size(), usual.white.size());
                for (std::size_t i = 0; i < got.white.size(); ++i) {
                    tqtest::Figures("%s, %s, %s: white %.2f space, bars %.2f apart (%.2f at size 1)\n", g.what,
                                    s.what, look.name, got.white[i] / space, got.apart[i] / space,
                                    usual.apart[i] / space);
                    EXPECT_GE(got.white[i], 1) << "the bars meet";
                    // Each distance rounds to whole pixels, the one at size 1
                    // before it is multiplied.
                    EXPECT_NEAR(got.apart[i], s.apart * usual.apart[i], 1.0 + 0.5 * s.apart);
                }
                ExpectStemsEndOnTheOuterBeam(probe, *bars.front(), g.up, space);
                if (g.segments)
                    ExpectTheLayoutsStack(fx, probe, bars,
                                          std::string(g.what) + ", " + s.what + ", " + look.name);
            }
        }
}

// A tie or slur at the heads of a note that carries marks there bends out
// past the marks' ink, measured on the drawn page in staff spaces on the
// screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "render/modTQWestSlur.h"
#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 8, kRows = 3, kRow = 1, kFrom = 2;

using tqtest::kLooks;
using tqtest::TLook;

// Two equal notes at (kFrom, kRow) and the column after, both with the marks
// `marks` and written at `size`, the first tied or slurred to the second.
// A note above the staff has its stem down and its marks and curve over its
// head; one in the staff has its stem up and its marks and curve under it.
struct TMarkedCurve {
    const char* note; // value and position, as the row picture writes them
    bool up;          // stem up, the curve under the heads
    unsigned marks;   // the marks' option bits
    bool tie;
    float size;
};

std::string Name(const TMarkedCurve& c) {
    char name[96];
    std::snprintf(name, sizeof name, "%s%s marks 0x%x %s size %.1f", c.note, c.up ? " stem up" : "", c.marks,
                  c.tie ? "tie" : "slur", c.size);
    return name;
}

void Write(TViewFixture& fx, const TMarkedCurve& c) {
    char opt[32];
    std::snprintf(opt, sizeof opt, "opt=0x%x", c.marks | (c.up ? 0x80001u : 0u));
    const std::string note = std::string(c.note) + "{" + opt;
    fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + note + (c.tie ? ",mark=1" : ",mark=81") + ",iEnd=3} " +
                     note + "}");
    for (int col = kFrom; col <= kFrom + 1; ++col)
        fx.At(col, kRow).fontSizeR = c.size;
}

// The curve leaving the note at (kFrom, kRow): the polygon the note draws
// (on its row or the one above).
bool IsCurve(const TInkItem& it) {
    return (it.row == kRow || it.row == kRow - 1) && it.col == kFrom && it.what == "Polygon";
}

// The marks of that note: the rest of its own ink that is none of its head,
// stem, flag or dots.
bool IsMark(const TInkItem& it) {
    return it.row == kRow && it.col == kFrom && it.kind != TInkClass::Under && it.piece == TNotePiece::None &&
           !IsCurve(it);
}

// The white between the curve and the marks, in spaces; none where either
// is not drawn.
std::optional<double> CurveToMarksWhite(const TInkProbe& probe, double space) {
    const auto curve = InkOf(probe, IsCurve), marks = InkOf(probe, IsMark);
    if (curve.empty() || marks.empty())
        return std::nullopt;
    return Clearance(curve, marks) / space;
}

// The white between the curve and the marks of both its notes (the note at
// kFrom and the one after it), in spaces; none where either is not drawn.
std::optional<double> CurveToBothMarksWhite(const TInkProbe& probe, double space) {
    const auto curve = InkOf(probe, IsCurve), marks = InkOf(probe, [](const TInkItem& it) {
        return it.row == kRow && (it.col == kFrom || it.col == kFrom + 1) && it.kind != TInkClass::Under &&
               it.piece == TNotePiece::None && !IsCurve(it);
    });
    if (curve.empty() || marks.empty())
        return std::nullopt;
    return Clearance(curve, marks) / space;
}

} // namespace

// Staccato, accent, accent with tenuto and the fermata-like mark at the heads
// of quarter and whole notes, tied and slurred, written at size 1, half as
// large again and smaller. The curve bent out a fixed step and a half for
// each mark, as if every mark were of one height and of size 1: it ran
// through the accent at every size (at size 1 too), through a staccato dot
// half as large again, and stood a whole space off the smaller marks.
// Asking the marks' ink as the drawer sets it, about a fifth of a space of
// white stands between the curve and the marks (0.15 at least, a pixel
// less printed), and less than three quarters of a space, on the screen at
// zoom 1 and 2 and printed.
TEST(CurveMarks, ACurveAtMarkedHeadsBendsOutPastTheMarksAsDrawn) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TNote {
        const char* note;
        bool up;
    } const notes[] = {{"W:3@-5", false}, {"W:3@3", true}, {"W:1@-5", false}, {"W:1@3", true}};
    for (const TNote& n : notes)
        for (unsigned marks : {0x10u, 0x20u, 0x4000020u, 0x400000u})
            for (bool tie : {true, false})
                for (float size : {1.0f, 1.5f, 0.7f}) {
                    const TMarkedCurve c{n.note, n.up, marks, tie, size};
                    TViewFixture fx(kCols, kRows);
                    Write(fx, c);
                    for (const TLook& look : kLooks) {
                        SCOPED_TRACE(Name(c) + ", " + look.name);
                        fx.view.OutputKind = look.kind;
                        FitPaintBox(fx.view, kCols, kRows, look.zoom);
                        tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                                "curve_marks_" + std::to_string(&n - notes) + "_" +
                                                    std::to_string(marks) + (tie ? "_tie_" : "_slur_") +
                                                    std::to_string(size) + "_look" + std::to_string(&look - kLooks));
                        const TInkProbe probe(fx.view);
                        const std::optional<double> white =
                            CurveToMarksWhite(probe, fx.view.GetCellHeight() / 4.0);
                        ASSERT_TRUE(white) << "no curve or no marks";
                        EXPECT_GE(*white, 0.15);
                        EXPECT_LE(*white, 0.75);
                    }
                    fx.view.OutputKind = 0;
                }
}

// The marks' glyphs drawn 1.3 times as large: the curve follows their ink.
// Over a stem-down note with an accent (whose glyph hangs from its top, so
// the larger one reaches in towards the head) and under a stem-up note with
// a staccato dot (reaching further out), the curve's ink moves by as much as
// the marks' ink does (within a pixel and a tenth of a space), and the white
// between them stays.
TEST(CurveMarks, ACurveFollowsTheMarksGlyphsWhenTheyGrow) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const TMarkedCurve cases[] = {{"W:3@-5", false, 0x20u, true, 1.0f}, {"W:3@3", true, 0x10u, false, 1.0f}};
    for (const TMarkedCurve& c : cases)
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(Name(c) + ", " + look.name);
            // How far out the marks' ink and the curve's ink reach from the
            // head, in pixels, and the white between them in spaces, with
            // the marks' glyphs at `scale`.
            struct TReach {
                double marks = 0.0, curve = 0.0, white = 0.0, space = 0.0;
            };
            auto measure = [&](float scale) {
                struct TScale {
                    explicit TScale(float s) { MarkGlyphScaleForTest() = s; }
                    ~TScale() { MarkGlyphScaleForTest() = 1.0f; }
                } const scaled(scale);
                TViewFixture fx(kCols, kRows);
                Write(fx, c);
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                TReach r;
                r.space = fx.view.GetCellHeight() / 4.0;
                const QRect marks = InkBox(probe, IsMark), curve = InkBox(probe, IsCurve);
                r.marks = c.up ? marks.bottom() : -marks.top();
                r.curve = c.up ? curve.bottom() : -curve.top();
                const std::optional<double> white = CurveToMarksWhite(probe, r.space);
                r.white = white ? *white : -1.0;
                fx.view.OutputKind = 0;
                return r;
            };
            const TReach plain = measure(1.0f), grown = measure(1.3f);
            tqtest::Figures("%s, %s: marks out %.2f space further, curve %.2f; white %.2f -> %.2f space\n",
                            Name(c).c_str(), look.name, (grown.marks - plain.marks) / plain.space,
                            (grown.curve - plain.curve) / plain.space, plain.white, grown.white);
            EXPECT_GT(std::fabs(grown.marks - plain.marks), 0.5 * plain.space) << "the marks did not move";
            EXPECT_NEAR(grown.curve - plain.curve, grown.marks - plain.marks, 1.0 + 0.1 * plain.space);
            EXPECT_GE(grown.white, 0.15);
        }
}

// Ties and slurs over the heads of notes whose stems go down and under
// those of notes whose stems go up, written at size 1 and half as large
// again, with a staccato dot, an accent or the fermata-like mark at their
// heads. The layout set the curve's end out past the marks' ink, but the
// curve ends in a tip thinner than a pixel: at zoom 1 and 2 the screen's
// pixels left the tip without ink, printed the finer pixels inked it, and
// the white printed came up to 0.2 space short of that at zoom 2 (a tie
// over a staccato dot kept 0.55 space at zoom 2 and 0.35 printed, a tie over
// the fermata-like mark 0.50 and 0.32; at zoom 2 the white reached 0.6
// space). The curve now keeps its white from the marks of both notes
// counted from its ink as drawn: about 0.3 space (a quarter space at least,
// less than half a space), printed within a pixel of each page of zoom 2,
// and at zoom 1 within one more.
TEST(CurveMarks, ACurveKeepsTheSameWhiteFromTheMarksOnTheScreenAndPrinted) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TNote {
        const char* note;
        bool up;
    } const notes[] = {{"W:3@-3", false}, {"W:3@3", true}};
    for (const TNote& n : notes)
        for (unsigned marks : {0x10u, 0x20u, 0x400000u})
            for (bool tie : {true, false})
                for (float size : {1.0f, 1.5f}) {
                    const TMarkedCurve c{n.note, n.up, marks, tie, size};
                    TViewFixture fx(kCols, kRows);
                    Write(fx, c);
                    double white[std::size(kLooks)] = {}, pixel[std::size(kLooks)] = {};
                    for (const TLook& look : kLooks) {
                        SCOPED_TRACE(Name(c) + ", " + look.name);
                        fx.view.OutputKind = look.kind;
                        FitPaintBox(fx.view, kCols, kRows, look.zoom);
                        tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                                "curve_marks_white_" + std::to_string(&n - notes) + "_" +
                                                    std::to_string(marks) + (tie ? "_tie_" : "_slur_") +
                                                    std::to_string(size) + "_look" + std::to_string(&look - kLooks));
                        const TInkProbe probe(fx.view);
                        const double space = fx.view.GetCellHeight() / 4.0;
                        const std::optional<double> w = CurveToBothMarksWhite(probe, space);
                        ASSERT_TRUE(w) << "no curve or no marks";
                        white[&look - kLooks] = *w;
                        pixel[&look - kLooks] = 1.0 / space;
                        EXPECT_GE(*w, 0.25);
                        EXPECT_LT(*w, 0.5);
                    }
                    fx.view.OutputKind = 0;
                    tqtest::Figures("%s: %.2f space at zoom 1, %.2f at zoom 2, %.2f printed\n", Name(c).c_str(), white[0],
                                    white[1], white[2]);
                    // Within a pixel of each page: 0.05 space at zoom 2, 0.04 printed.
                    EXPECT_NEAR(white[2], white[1], pixel[1] + pixel[2]) << Name(c) << ": printed against zoom 2";
                    EXPECT_NEAR(white[0], white[1], 0.05 + pixel[0]) << Name(c) << ": zoom 1 against zoom 2";
                }
}

// How far the marks at a note's heads reach, as the layout asks it of the
// drawing (WestHeadMarksReach), against their ink on the page: staccato,
// accent, accent with tenuto and the fermata-like mark, over the head of a
// stem-down note and under that of a stem-up one, at size 1 and half as
// large again, on the screen and printed, on a printer's large cells too
// (zoom 4: 160 pixels a cell). Measured on coarse pixels for cells of more
// than 64 pixels, the reach came out up to 0.13 space past the ink printed;
// it now stays within 0.05 space of it (or a pixel, where that is more: the
// faint edge of a glyph), and never short of it by more than a pixel.
TEST(CurveMarks, TheMarksReachTheLayoutAsksIsTheirInkOnThePage) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr TLook looks[] = {kLooks[0], kLooks[1], kLooks[2], {"printed large", 1, 4.0}};
    struct TNote {
        const char* note;
        bool up;
    } const notes[] = {{"W:3@-5", false}, {"W:3@3", true}};
    for (const TNote& n : notes)
        for (unsigned marks : {0x10u, 0x20u, 0x4000020u, 0x400000u})
            for (float size : {1.0f, 1.5f}) {
                const TMarkedCurve c{n.note, n.up, marks, true, size};
                TViewFixture fx(kCols, kRows);
                Write(fx, c);
                for (const tqtest::TLook& look : looks) {
                    SCOPED_TRACE(Name(c) + ", " + look.name);
                    fx.view.OutputKind = look.kind;
                    FitPaintBox(fx.view, kCols, kRows, look.zoom);
                    const TInkProbe probe(fx.view);
                    const double space = fx.view.GetCellHeight() / 4.0;
                    const QRect ink = InkBox(probe, IsMark);
                    ASSERT_FALSE(ink.isEmpty()) << "no marks";
                    TDrawEngine* d = &fx.view.DrawEngine;
                    const TWestPlace drawn = d->WestPlaceOf(kFrom, kRow);
                    ASSERT_TRUE(drawn.headMarks);
                    const float y = std::floor(drawn.marksFromY);
                    TCell cell = fx.At(kFrom, kRow);
                    const double asked = WestHeadMarksReach(d, drawn, cell, y);
                    const double onPage = c.up ? ink.bottom() + 1 - y : y - ink.top();
                    // The glyphs' outer pixels are faint: a pixel of the
                    // screen's may be measured that the probe leaves out.
                    EXPECT_LE(asked - onPage, std::max(0.05 * space, 1.0))
                        << "reach " << asked / space << ", ink " << onPage / space;
                    EXPECT_GE(asked - onPage, -1.0) << "reach " << asked / space << ", ink " << onPage / space;
                }
                fx.view.OutputKind = 0;
            }
}

// The marks at a note's heads move a curve there out past where it bends
// from without them only as far as they reach past the heads' own ink:
// with the heads half as tall again (their test hook: their ink reaching
// three quarters of a space past their middle), a curve over the accent of
// a stem-down note and under the staccato dot of a stem-up one, tied and
// slurred, bends from a quarter space nearer the heads, on the screen at
// zoom 1 and 2 and printed (within a pixel); it bent from where it did,
// keeping the reach of the heads as they are. A curve at the heads of a note
// without marks stays where it is.
TEST(CurveMarks, ACurveAtMarkedHeadsTakesTheHeadsReachAsDrawn) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        TMarkedCurve curve;
        double nearer; // spaces
    };
    const TCase cases[] = {{{"W:3@-5", false, 0x20u, true, 1.0f}, 0.25},
                           {{"W:3@-5", false, 0x20u, false, 1.0f}, 0.25},
                           {{"W:3@3", true, 0x10u, true, 1.0f}, 0.25},
                           {{"W:3@3", true, 0x10u, false, 1.0f}, 0.25},
                           {{"W:3@-5", false, 0x0u, true, 1.0f}, 0.0},
                           {{"W:3@3", true, 0x0u, false, 1.0f}, 0.0}};
    struct THeads {
        explicit THeads(float s) { HeadHeightScaleForTest() = s; }
        ~THeads() { HeadHeightScaleForTest() = 1.0f; }
    };
    for (const TCase& c : cases)
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(Name(c.curve) + ", " + look.name);
            double space = 0.0;
            // Where the curve bends from at the first note's heads, in
            // pixels out from them (up over them, down under them).
            auto bendsFrom = [&](float scale) {
                const THeads heads(scale);
                TViewFixture fx(kCols, kRows);
                Write(fx, c.curve);
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                space = fx.view.GetCellHeight() / 4.0;
                const TWestPlace drawn = fx.view.DrawEngine.WestPlaceOf(kFrom, kRow);
                const double y = WestSlurHeadY(fx.At(kFrom, kRow), drawn, kRow, c.curve.up);
                fx.view.OutputKind = 0;
                return c.curve.up ? y : -y;
            };
            const double plain = bendsFrom(1.0f), taller = bendsFrom(1.5f);
            tqtest::Figures("%s, %s: %.2f space nearer the heads\n", Name(c.curve).c_str(), look.name,
                            (plain - taller) / space);
            EXPECT_NEAR(plain - taller, c.nearer * space, 1.0);
        }
}

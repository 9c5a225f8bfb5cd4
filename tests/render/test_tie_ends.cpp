// Where a tie ends on the drawn page, measured from the ink in staff spaces
// on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "notation/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"

// A whole note tied on and on, its ties over the heads: the tie coming in
// ends a little short of the tie going on, at least a quarter space before
// it. A whole note draws no stem, so the stem flag the editor keeps on notes
// under the middle line changes nothing: the ties stand as far apart with it
// as without it. With the flag set the ties start further right, and the tie
// coming in stopped where the tie going on would have started without it.
TEST(TieEnds, AWholeNoteTiedOnAndOnPartsItsTiesAsFarWithItsStemFlagSet) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 8, rows = 3, row = 1;
    struct TLook {
        const char* name;
        int kind;
        double zoom;
    } const looks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};
    for (const TLook& look : looks) {
        // The white between the tie into column 2 and the tie it starts, in
        // spaces, and a pixel in spaces.
        double gap[2] = {0.0, 0.0}, pixel = 0.0;
        for (int flag : {0, 1}) {
            TViewFixture fx(cols, rows);
            // E4 held through three whole notes, each tied into the next.
            const std::string e4 = "W:1@3{opt=" + std::to_string(flag);
            fx.Row(row, "&G" + WestStaffEnd(cols) + " " + e4 + ",mark=1,iEnd=2} " + e4 + ",mark=1,iEnd=3} " +
                            e4 + "}");
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            const TInkProbe probe(fx.view);
            auto tie = [&](int col) {
                return InkOf(probe, [&](const TInkItem& it) {
                    return (it.row == row || it.row == row - 1) && it.col == col && it.what == "Polygon";
                });
            };
            const std::vector<QPoint> in = tie(1), out = tie(2);
            ASSERT_FALSE(in.empty() || out.empty()) << look.name << ", stem flag " << flag;
            pixel = 4.0 / fx.view.GetCellHeight();
            gap[flag] = Clearance(in, out) * pixel;
            std::printf("stem flag %d, %s: tie in to the tie going on %.2f space\n", flag, look.name,
                        gap[flag]);
            EXPECT_GE(gap[flag], 0.25) << look.name << ", stem flag " << flag;
            fx.view.OutputKind = 0;
        }
        EXPECT_NEAR(gap[1], gap[0], pixel) << look.name;
    }
}

// A note held into a chord with a further head on the stem side, both of
// beamed 16ths, is tied on that side along the beams: its tie's ends stand
// past the stem ends, out past the beam's ink as the drawing draws it at
// those stems. Under stems going down (E5 held into C5 and E5), the notes
// written at size 1, half as large again (1.5) and smaller (0.7), and over
// stems going up (F4 held into F4 and A4); each also with the drawing's
// beams twice as thick. The ends were set a fixed 0.4 space past the stem
// ends, as if every beam were of size 1: under the beams of the larger
// notes, which reach further under the stem ends, the tie came within 0.05
// space of the beam printed, and 0.12 space under the thicker beams. On the
// screen at zoom 1 and 2 and printed, a quarter space of white stands
// between the tie and the beams.
TEST(TieEnds, ATieAlongTheBeamsStandsClearOfTheBeamsAsDrawn) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 10, rows = 3, row = 1, from = 4;
    struct TCase {
        const char* what;
        const char* cells; // columns 2..7: two beamed groups, the tie from column 4 to 5
        float size;        // the size the notes are written at
        float beams;       // the drawing's beams this many times as thick
    };
    const char* down = "W:5@-5{opt=0x2} W:5@-5 W:5@-3{mark=1,iEnd=5,opt=0x80004} "
                       "W:5@-1+2{opt=0x2} W:5@-5 W:5@-5{opt=0x4}";
    const char* up = "W:5@5{opt=0x3} W:5@5{opt=1} W:5@3{mark=1,iEnd=5,opt=0x5} "
                     "W:5@3+2{opt=0x3} W:5@5{opt=1} W:5@5{opt=0x5}";
    const TCase cases[] = {
        {"stems down", down, 1.0f, 1.0f},
        {"stems down, size 1.5", down, 1.5f, 1.0f},
        {"stems down, size 0.7", down, 0.7f, 1.0f},
        {"stems down, heavier beams", down, 1.0f, 2.0f},
        {"stems up", up, 1.0f, 1.0f},
        {"stems up, heavier beams", up, 1.0f, 2.0f},
    };
    const struct TLook {
        const char* name;
        int kind;
        double zoom;
    } looks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};
    for (const TCase& c : cases) {
        struct TBeamScale {
            explicit TBeamScale(float s) { BeamInkScaleForTest() = s; }
            ~TBeamScale() { BeamInkScaleForTest() = 1.0f; }
        } const scale(c.beams);
        TViewFixture fx(cols, rows);
        fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ " + c.cells + " ~ W:63");
        for (int col = 2; col <= 7; ++col)
            fx.At(col, row).fontSizeR = c.size;
        for (const TLook& look : looks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "tie_along_beams_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - looks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::optional<double> clear = TieToBeamsWhite(probe, row, from, space);
            ASSERT_TRUE(clear) << "no tie or no beams";
            std::printf("%s, %s: tie to the beams %.2f space\n", c.what, look.name, *clear);
            EXPECT_GE(*clear, 0.25);
        }
        fx.view.OutputKind = 0;
    }
}

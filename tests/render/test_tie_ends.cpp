// Where a tie ends on the drawn page, measured from the ink in staff spaces
// on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

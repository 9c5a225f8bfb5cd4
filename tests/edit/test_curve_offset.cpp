// A tie or slur follows its notes where the writer moves them within their
// cells, measured on the drawn page on the screen at zoom 1 and 2 and
// printed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "render/modTQMainView.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"

// A note tied or slurred to the same note in the next column (quarters,
// stems up and down, and whole notes), the writer moving the first note two
// tenths of a row right in its cell with the offset command (Shift+Right,
// twice), then the end note too. The curve starts as far right of its
// note's head as before the move (within a pixel and a tenth of a space: the
// shorter curve bends otherwise), and with both notes moved it starts and
// ends as far from their heads as before, within a pixel.
TEST(CurveOffset, ACurveFollowsItsNotesMovedInTheirCells) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 8, rows = 3, row = 1, from = 2, to = 3;
    struct TCase {
        const char* what;
        int mark; // 1 a tie, 81 a slur
        const char* note;
    } const cases[] = {
        {"tie over stems down", 1, "W:3@-3{opt=0"},   {"tie under stems up", 1, "W:3@3{opt=0x80001"},
        {"tie over stems up", 1, "W:3@3{opt=0x1"},    {"tie over whole notes", 1, "W:1@3{opt=0"},
        {"slur over stems down", 81, "W:3@-3{opt=0"}, {"slur under stems up", 81, "W:3@3{opt=0x80001"},
    };
    const struct TLook {
        const char* name;
        int kind;
        double zoom;
    } looks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};
    for (const TCase& c : cases)
        for (const TLook& look : looks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            // From the start head's left edge to the curve's left end and from
            // the curve's right end to the end head's right edge, in pixels;
            // the start head's left edge; a space in pixels: with the notes
            // of the columns `moved` moved.
            auto ends = [&](std::initializer_list<int> moved) {
                TViewFixture fx(cols, rows);
                const std::string n = c.note;
                fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ " + n + ",mark=" + std::to_string(c.mark) + ",iEnd=3} " +
                                n + "} ~ ~ W:63");
                for (int col : moved) {
                    fx.view.SelCol0 = fx.view.SelCol1 = col;
                    fx.view.SelRow0 = fx.view.SelRow1 = row;
                    fx.view.NudgeSelection(1.0f, 0.0f, false);
                    fx.view.NudgeSelection(1.0f, 0.0f, false);
                }
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, cols, rows, look.zoom);
                const TInkProbe probe(fx.view);
                auto head = [&](int col) {
                    return InkBox(probe, [&](const TInkItem& it) {
                        return it.row == row && it.col == col && it.piece == TNotePiece::Head;
                    });
                };
                const QRect start = head(from), end = head(to);
                const QRect curve = InkBox(probe, [&](const TInkItem& it) {
                    return (it.row == row || it.row == row - 1) && it.col == from && it.what == "Polygon";
                });
                EXPECT_FALSE(start.isNull() || end.isNull() || curve.isNull());
                fx.view.OutputKind = 0;
                return std::array<double, 4>{static_cast<double>(curve.left() - start.left()),
                                             static_cast<double>(end.right() - curve.right()),
                                             static_cast<double>(start.left()), fx.view.GetCellHeight() / 4.0};
            };
            const auto still = ends({}), first = ends({from}), both = ends({from, to});
            const double space = still[3];
            tqtest::Figures("%s, %s: head moved %.2f space; start %.2f space right of the head's left, %.2f with "
                            "the note moved, %.2f with both; end %.2f -> %.2f left of the end head's right\n",
                            c.what, look.name, (first[2] - still[2]) / space, still[0] / space, first[0] / space,
                            both[0] / space, still[1] / space, both[1] / space);
            EXPECT_GT(first[2] - still[2], 0.5 * space) << "the note did not move";
            // The shorter curve bends a little otherwise: its thin end's ink
            // may start a pixel or two further in.
            EXPECT_NEAR(first[0], still[0], 1.0 + 0.1 * space);
            EXPECT_NEAR(both[0], still[0], 1.0);
            EXPECT_NEAR(both[1], still[1], 1.0);
        }
}

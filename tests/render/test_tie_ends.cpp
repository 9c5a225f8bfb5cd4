// Where a tie ends on the drawn page, measured from the ink in staff spaces
// on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/modTQWestStaff.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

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
    const auto& looks = tqtest::kLooks;
    for (const tqtest::TLook& look : looks) {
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
            tqtest::Figures("stem flag %d, %s: tie in to the tie going on %.2f space\n", flag, look.name,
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
    const auto& looks = tqtest::kLooks;
    for (const TCase& c : cases) {
        struct TBeamScale {
            explicit TBeamScale(float s) { BeamInkScaleForTest() = s; }
            ~TBeamScale() { BeamInkScaleForTest() = 1.0f; }
        } const scale(c.beams);
        TViewFixture fx(cols, rows);
        fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ " + c.cells + " ~ W:63");
        for (int col = 2; col <= 7; ++col)
            fx.At(col, row).fontSizeR = c.size;
        for (const tqtest::TLook& look : looks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "tie_along_beams_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - looks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::optional<double> clear = TieToBeamsWhite(probe, row, from, space);
            ASSERT_TRUE(clear) << "no tie or no beams";
            tqtest::Figures("%s, %s: tie to the beams %.2f space\n", c.what, look.name, *clear);
            EXPECT_GE(*clear, 0.25);
        }
        fx.view.OutputKind = 0;
    }
}


namespace {

using tqtest::kLooks;
using tqtest::TLook;

// The box of a note's head and stem at (col, row).
QRect NoteBox(const TInkProbe& probe, int col, int row) {
    return InkBox(probe, [&](const TInkItem& it) {
        return it.row == row && it.col == col && (it.piece == TNotePiece::Head || it.piece == TNotePiece::Stem);
    });
}

// The box of the curve a note at (col, row) draws (on its row, or the one
// above it where it bends up).
QRect CurveBox(const TInkProbe& probe, int col, int row) {
    return InkBox(probe, [&](const TInkItem& it) {
        return (it.row == row || it.row == row - 1) && it.col == col && it.what == "Polygon";
    });
}

// A note tied (mark 1) or slurred (mark 81) over or under its heads to the
// same note in the next column, both typed as `note`.
struct TCurveAtHeads {
    const char* what;
    int mark;
    const char* note;
};
constexpr int kCurveCols = 8, kCurveRows = 3, kCurveRow = 1, kCurveFrom = 2, kCurveTo = 3;

// The curve of `c` drawn with its notes at each of `sizes` (size 1 first;
// 1.5 and 0.7 unless told), each on the screen at zoom 1 and 2 and printed
// (the pages written as `png`_<size>_look<k> where a name is given):
// `measure` gets each look's probe, its staff space in pixels, and the look's
// figure at size 1, which it sets at size 1 and holds the other sizes to.
void ForEachCurveAtHeadsSize(const TCurveAtHeads& c, const std::string& png,
                             const std::function<void(float size, const TLook& look, const TInkProbe& probe,
                                                      double space, double& usual)>& measure,
                             std::initializer_list<float> sizes = {1.0f, 1.5f, 0.7f}) {
    double usual[std::size(kLooks)] = {};
    for (float size : sizes) {
        TViewFixture fx(kCurveCols, kCurveRows);
        const std::string n = c.note;
        fx.Row(kCurveRow, "&G" + WestStaffEnd(kCurveCols) + " ~ " + n + ",mark=" + std::to_string(c.mark) +
                              ",iEnd=3} " + n + "} ~ ~ W:63");
        fx.At(kCurveFrom, kCurveRow).fontSizeR = size;
        fx.At(kCurveTo, kCurveRow).fontSizeR = size;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", size " + std::to_string(size) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCurveCols, kCurveRows, look.zoom);
            if (!png.empty())
                tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                        png + "_" + std::to_string(static_cast<int>(size * 10)) + "_look" +
                                            std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            measure(size, look, probe, fx.view.GetCellHeight() / 4.0, usual[&look - kLooks]);
        }
        fx.view.OutputKind = 0;
    }
}

} // namespace

// A quarter tied or slurred to the same quarter in the next column, both
// written at size 1, half as large again (1.5) and smaller (0.7). On the stem
// side of a stem going up the curve starts right of the stem: a tie at the
// heads 0.15 space right of it, a slur from the stem's end 0.45 space right
// of it. They started where the stem of size 1 stands: the tie ran 0.25
// space into the stem of the larger note (zoom 2) and stood 0.4 space off
// the smaller one's, the slur came within 0.05 space of the larger stem and
// stood 0.7 space off the smaller one. On the screen at zoom 1 and 2 and
// printed the curve starts as far right of the stem at every size, within a
// pixel and a tenth of a space.
TEST(TieEnds, ACurveOnTheStemSideStartsRightOfTheStemAtItsNotesSize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 8, rows = 3, row = 1, from = 2;
    struct TCase {
        const char* what;
        int mark;     // 1 a tie, 81 a slur
        double right; // spaces from the stem's right edge to the curve's start
    } const cases[] = {{"tie", 1, 0.15}, {"slur", 81, 0.45}};
    for (const TCase& c : cases)
        for (float size : {1.0f, 1.5f, 0.7f}) {
            TViewFixture fx(cols, rows);
            const std::string g4 = "W:3@3{opt=1";
            fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ " + g4 + ",mark=" + std::to_string(c.mark) + ",iEnd=3} " +
                            g4 + "} ~ ~ W:63");
            fx.At(from, row).fontSizeR = size;
            fx.At(from + 1, row).fontSizeR = size;
            for (const TLook& look : kLooks) {
                SCOPED_TRACE(std::string(c.what) + ", size " + std::to_string(size) + ", " + look.name);
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, cols, rows, look.zoom);
                tqtest::SavePngIfWanted(TPageImage(fx.view).image, std::string("stem_side_") + c.what + "_" +
                                                                       std::to_string(static_cast<int>(size * 10)) +
                                                                       "_look" + std::to_string(&look - kLooks));
                const TInkProbe probe(fx.view);
                const double space = fx.view.GetCellHeight() / 4.0;
                const QRect note = NoteBox(probe, from, row), curve = CurveBox(probe, from, row);
                ASSERT_FALSE(note.isNull() || curve.isNull());
                const double gap = (curve.left() - note.right() - 1) / space;
                tqtest::Figures("%s, size %.1f, %s: starts %.2f space right of the stem\n", c.what, size, look.name, gap);
                EXPECT_NEAR(gap, c.right, 0.1 + 1.0 / space);
            }
            fx.view.OutputKind = 0;
        }
}

// A note tied or slurred over or under its heads to the same note in the
// next column (quarters, stems up and down, and whole notes), written at
// size 1, half as large again (1.5) and smaller (0.7): the curve ends over
// (or under) the end note's head as far across its ink as it ends at size 1.
// It ended where it ends over a head of size 1: over the larger heads a
// tie over stems going down ended at 0.69 of the head's width (0.87 at size
// 1, zoom 2), a tie over whole notes at 0.62 (0.70), a slur over stems going
// down at 0.49 (0.57). On the screen at zoom 1 and 2 and printed, the end
// stands as far across the end head at every size as at size 1, within 0.06
// of the head's width and a pixel.
TEST(TieEnds, ACurveOverTheHeadsEndsAsFarAcrossThemAtItsNotesSize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const TCurveAtHeads cases[] = {
        {"tie over stems down", 1, "W:3@-3{opt=0"},       {"tie under stems up", 1, "W:3@3{opt=0x80001"},
        {"tie over whole notes", 1, "W:1@3{opt=0"},       {"slur over stems down", 81, "W:3@-3{opt=0"},
        {"slur under stems up", 81, "W:3@3{opt=0x80001"},
    };
    for (const TCurveAtHeads& c : cases)
        ForEachCurveAtHeadsSize(
            c, "", [&](float size, const TLook& look, const TInkProbe& probe, double, double& usual) {
                const QRect head = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kCurveRow && it.col == kCurveTo && it.piece == TNotePiece::Head;
                });
                const QRect curve = CurveBox(probe, kCurveFrom, kCurveRow);
                ASSERT_FALSE(head.isNull() || curve.isNull());
                const double width = head.width();
                const double across = (curve.right() - head.left()) / width;
                tqtest::Figures("%s, size %.1f, %s: ends %.2f across the end head\n", c.what, size, look.name,
                                across);
                if (size == 1.0f)
                    usual = across;
                else
                    EXPECT_NEAR(across, usual, 0.06 + 1.0 / width);
            });
}

// Beamed eighths G4 (stems up, shortened) tied over their heads, two
// columns apart: the tie bends up toward the beam, no further than leaves a
// quarter space of white under the beam as the drawing draws it. At size
// 1.5 the beam is half as thick again, reaching 0.24 space further down
// from the stem ends; the room was reckoned from a beam of size 1. On the
// screen at zoom 1 and 2 and printed, a quarter space of white stands
// between the tie and the beam at size 1, 1.5 and 0.7.
TEST(TieEnds, ATieUnderTheBeamOfLargerNotesKeepsClearOfIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 8, rows = 3, row = 1, from = 2, to = 5;
    for (float size : {1.0f, 1.5f, 0.7f}) {
        TViewFixture fx(cols, rows);
        fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ W:4@3{opt=0x3,mark=1,iEnd=5} ~ ~ W:4@3{opt=0x5} W:63");
        for (int col : {from, to}) {
            fx.At(col, row).fontSizeR = size;
            // Stems 0.8 row shorter: the beam comes down near the heads.
            fx.At(col, row).stemAdj = -8.0f;
        }
        for (const TLook& look : kLooks) {
            SCOPED_TRACE("size " + std::to_string(size) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "tie_under_beam_" +
                                                                   std::to_string(static_cast<int>(size * 10)) +
                                                                   "_look" + std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const std::optional<double> clear = TieToBeamsWhite(probe, row, from, fx.view.GetCellHeight() / 4.0);
            ASSERT_TRUE(clear) << "no tie or no beam";
            tqtest::Figures("size %.1f, %s: tie to the beam %.2f space\n", size, look.name, *clear);
            EXPECT_GE(*clear, 0.25);
        }
        fx.view.OutputKind = 0;
    }
}

// A beamed eighth and 16th: the 16th's second beam is a stub, drawn as thick
// as the group's beam, which the group's first note's size sets (0.9 at
// least). The stub took its thickness from a note beside it, at that note's
// size, below 0.9 too: under notes of size 0.7 it was 6 pixels thick at zoom
// 2 against the beam's 8, and where the first note is of size 1.5 and the
// other of size 1 (or the other way round) it was 9 pixels against 14 (14
// against 9). On the screen at zoom 1 and 2 and printed, the stub is as thick
// as the beam, within a pixel.
TEST(TieEnds, ABeamStubIsAsThickAsItsGroupsBeam) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int cols = 8, rows = 3, row = 1;
    struct TCase {
        const char* what;
        const char* cells; // columns 2 and 3, the group's last note in 3
        float first, second;
    } const cases[] = {
        {"eighth and 16th, size 0.7, stems down", "W:4@-3{opt=0x2} W:5@-3{opt=0x4}", 0.7f, 0.7f},
        {"eighth and 16th, size 1.5, stems down", "W:4@-3{opt=0x2} W:5@-3{opt=0x4}", 1.5f, 1.5f},
        {"16th of size 1.5 and eighth, stems up", "W:5@3{opt=0x3} W:4@3{opt=0x5}", 1.5f, 1.0f},
        {"eighth and 16th of size 1.5, stems up", "W:4@3{opt=0x3} W:5@3{opt=0x5}", 1.0f, 1.5f},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(cols, rows);
        fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ " + c.cells + " ~ ~ W:63");
        fx.At(2, row).fontSizeR = c.first;
        fx.At(3, row).fontSizeR = c.second;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            const TInkProbe probe(fx.view);
            // The beams are the polygons of the group's last note: the
            // longer the beam, the shorter the stub. Each is as thick as its
            // inked run down its middle column.
            std::vector<std::pair<int, int>> bars; // width, thickness
            for (const TInkItem& it : probe.Items()) {
                if (it.row != row || it.col != 3 || it.what != "Polygon")
                    continue;
                int thick = 0;
                for (int y = 0; y < it.mask.height(); ++y)
                    thick += qGray(it.mask.pixel(it.mask.width() / 2, y)) < 160;
                bars.emplace_back(it.box.width(), thick);
            }
            ASSERT_EQ(bars.size(), 2u);
            std::sort(bars.begin(), bars.end());
            tqtest::Figures("%s, %s: stub %d pixels thick, beam %d\n", c.what, look.name, bars[0].second,
                            bars[1].second);
            EXPECT_NEAR(bars[0].second, bars[1].second, 1);
        }
        fx.view.OutputKind = 0;
    }
}

// A note tied or slurred over or under its heads to the same note in the
// next column (quarters, stems up and down, and whole notes), written at
// size 1, half as large again (1.5), smaller (0.7) and at 0.6, the size the
// editor writes grace notes at. The curve bent from where the ink of heads
// of size 1 reaches: at size 1.5 a tie under stems going up touched the
// heads (0.00 space at zoom 2, 0.22 at size 1), a tie over whole notes kept
// 0.06 space (0.30), a slur over stems going down 0.13 (0.35); over and under
// smaller heads it floated off them: a tie under stems going up at 0.7 kept
// 0.40 space at zoom 2, a tie over stems going down 0.70 at zoom 1 (0.41).
// On the screen at zoom 1 and 2 and printed, the curve keeps as much white
// from the heads' ink at every size as at size 1, less a pixel and a
// twentieth of a space at most, and stands no further off than a pixel and a
// twentieth of a space more at smaller sizes, two pixels and a tenth of a
// space more at larger.
TEST(TieEnds, ACurveAtTheHeadsKeepsItsWhiteFromThemAtItsNotesSize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const TCurveAtHeads cases[] = {
        {"tie over stems down", 1, "W:3@-3{opt=0"},   {"tie under stems up", 1, "W:3@3{opt=0x80001"},
        {"tie over whole notes", 1, "W:1@3{opt=0"},   {"tie under whole notes", 1, "W:1@-3{opt=0x80000"},
        {"slur over stems down", 81, "W:3@-3{opt=0"}, {"slur under stems up", 81, "W:3@3{opt=0x80001"},
        {"slur over whole notes", 81, "W:1@3{opt=0"}, {"slur under whole notes", 81, "W:1@-3{opt=0x80000"},
    };
    for (const TCurveAtHeads& c : cases)
        ForEachCurveAtHeadsSize(
            c, "curve_at_heads_" + std::to_string(&c - cases),
            [&](float size, const TLook& look, const TInkProbe& probe, double space, double& usual) {
                const auto heads = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == kCurveRow && (it.col == kCurveFrom || it.col == kCurveTo) &&
                           it.piece == TNotePiece::Head;
                });
                const auto curve = InkOf(probe, [&](const TInkItem& it) {
                    return (it.row == kCurveRow || it.row == kCurveRow - 1) && it.col == kCurveFrom &&
                           it.what == "Polygon";
                });
                ASSERT_FALSE(heads.empty() || curve.empty());
                const double white = Clearance(curve, heads) / space;
                tqtest::Figures("%s, size %.1f, %s: %.2f space from the heads\n", c.what, size, look.name, white);
                if (size == 1.0f) {
                    usual = white;
                } else {
                    EXPECT_GE(white, usual - 0.05 - 1.0 / space);
                    EXPECT_LE(white, usual + (size < 1.0f ? 0.05 + 1.0 / space : 0.1 + 2.0 / space));
                }
            },
            {1.0f, 1.5f, 0.7f, 0.6f});
}

// A tie past a neighbouring note keeps the ink of its apex a quarter space
// of white from the staff's lines: it does not run along a line. Quarters tied over stems down
// and under stems up, on every line and space of a treble staff, the ties
// two, four and seven columns long, and eighths with their stems down tied
// over from C5 across six columns; the white between the apex's stroke and
// the nearest staff line, measured on the page drawn at zoom 1 and 2 and
// printed. Over half of these ties had run along a line, on it or a hair off
// it: as close as -0.13, -0.20 and -0.16 space (the stroke through the line)
// at zoom 1, 2 and printed, and 0 to 0.2 space for most of the others.
TEST(TieEnds, ATiesApexKeepsClearOfTheStaffLines) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 14, kRows = 4, kRow = 1, kFrom = 3;
    struct TCase {
        std::string what, note; // the note, its tie's fields to be added
        int span;
        bool under;
    };
    std::vector<TCase> cases;
    for (int pos = -4; pos <= 4; ++pos)
        for (int span : {2, 4, 7}) {
            const std::string at = "@" + std::to_string(pos);
            cases.push_back({"over stems down, step " + std::to_string(pos) + ", " + std::to_string(span) +
                                 " columns",
                             "W:3" + at + "{opt=0", span, false});
            cases.push_back({"under stems up, step " + std::to_string(pos) + ", " + std::to_string(span) +
                                 " columns",
                             "W:3" + at + "{opt=0x80001", span, true});
        }
    cases.push_back({"eighths C5 over stems down, 6 columns", "W:4@-1{opt=0", 6, false});
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        std::string row = "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.note + ",mark=1,iEnd=" +
                          std::to_string(kFrom + c.span) + "}";
        for (int k = 1; k < c.span; ++k)
            row += " ~";
        row += " " + c.note + "}";
        for (int col = kFrom + c.span + 1; col < kCols - 1; ++col)
            row += " ~";
        fx.Row(kRow, row + " W:63");
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(c.what + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::vector<QPoint> tie = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == kRow || it.row == kRow - 1) && it.col == kFrom && it.what == "Polygon";
            });
            ASSERT_FALSE(tie.empty());
            // The apex's stroke: from the outer edge's furthest row to the
            // inner edge's.
            std::map<int, std::pair<int, int>> columns;
            for (const QPoint& p : tie) {
                auto [it, fresh] = columns.try_emplace(p.x(), p.y(), p.y());
                if (!fresh) {
                    it->second.first = std::min(it->second.first, p.y());
                    it->second.second = std::max(it->second.second, p.y());
                }
            }
            int top = c.under ? -1 : 1 << 30, bottom = top;
            for (const auto& [x, rows] : columns) {
                if (c.under) {
                    top = std::max(top, rows.first);
                    bottom = std::max(bottom, rows.second);
                } else {
                    top = std::min(top, rows.first);
                    bottom = std::min(bottom, rows.second);
                }
            }
            int lines = 0;
            double white = 1e9;
            for (const TInkItem& it : probe.Items())
                if (it.row == kRow && it.kind == TInkClass::Under && it.box.width() > 8 * space &&
                    it.box.height() < 0.3 * space) {
                    ++lines;
                    white = std::min(white, std::max(top - it.box.bottom() - 1, it.box.top() - bottom - 1) / space);
                }
            ASSERT_EQ(lines, 5);
            tqtest::Figures("%s, %s: the apex %.2f space from the nearest staff line\n", c.what.c_str(), look.name,
                            white);
            EXPECT_GE(white, 0.25 - 1.0 / space);
        }
        fx.view.OutputKind = 0;
    }
}

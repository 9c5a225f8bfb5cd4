// A beam between the two staves of a grand staff keeps a quarter space from
// the note of the other staff standing over it, and comes no nearer its own
// heads than that note's ink asks: measured from the drawn ink in staff
// spaces, on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 16, kRows = 6;

// The ways a page is looked at: on the screen at zoom 1 and 2, and printed.
using tqtest::kLooks;
using tqtest::TLook;

// A grand staff in C: the treble staff in row 0, the bass staff in row 2,
// each row's cells from column 4 on.
void GrandStaff(TViewFixture& fx, const std::string& treble, const std::string& bass) {
    SetDefaultPageGeometry(fx.view);
    fx.Row(0, "&G/0" + WestBracedStaffEnd(kCols) + " ~ ~ ~ " + treble + " W:63");
    fx.Row(2, "&F/0" + WestStaffEnd(kCols) + " ~ ~ ~ " + bass + " W:63");
}

// The white between the marks (head and sign) of the note at (col, noteRow)
// and the beam the group ending at (beamCol, beamRow) draws, in spaces.
double WhiteToBeam(const TMainView& v, const TInkProbe& probe, int col, int noteRow, int beamCol, int beamRow) {
    const std::vector<QPoint> beam = InkOf(probe, [&](const TInkItem& it) {
        return it.row == beamRow && it.col == beamCol && it.what == "Polygon";
    });
    const std::vector<QPoint> marks = InkOf(probe, [&](const TInkItem& it) {
        return it.row == noteRow && it.col == col && it.kind == TInkClass::Mark && it.what != "Polygon";
    });
    if (beam.empty() || marks.empty())
        return -100.0;
    return Clearance(marks, beam) / (v.GetCellHeight() / 4.0);
}

} // namespace

// Four 16ths on the bass staff's C3, stems up, under an A3 two ledger lines
// below the treble staff, stem up, in their third column: the beam comes
// down toward its heads until it keeps a quarter space under the A's head
// and the sign before it, which hang down with the staff lines' thickness
// (it kept 0.13 to 0.21 space; a flat's bowl taken as no lower than its
// head kept as little). Four 16ths on the treble staff's B4, stems down,
// over an E4 two ledger lines above the bass staff, stem down: the beam
// rises toward its heads only as far as the E and its sign ask (a sharp
// taken as reaching 0.9 space past its head stood the beam 0.67 space off,
// its stems shorter than they need be).
TEST(BeamBetweenStaves, KeepsAQuarterSpaceFromTheOtherStaffsNoteAndNoMore) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int attr; // the other staff's note's sign
        bool beamBelow;
    };
    const TCase cases[] = {
        {"sharp over a beam", 1, true},   {"flat over a beam", 2, true},   {"natural over a beam", 3, true},
        {"sharp under a beam", 1, false}, {"flat under a beam", 2, false}, {"natural under a beam", 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sign = std::to_string(c.attr);
        TViewFixture fx(kCols, kRows);
        if (c.beamBelow)
            GrandStaff(fx, "~ W:3@-4 W:3@8{opt=1,attr=" + sign + "} W:3@-4 ~ W:3@-4",
                       "W:5@1{opt=3} W:5@1 W:5@1 W:5@1{opt=5} ~ W:3@0");
        else
            GrandStaff(fx, "W:5@0{opt=2} W:5@0 W:5@0 W:5@0{opt=4} ~ W:3@0",
                       "~ W:3@4 W:3@-8{attr=" + sign + "} W:3@4 ~ W:3@4");
        const int noteRow = c.beamBelow ? 0 : 2, beamRow = c.beamBelow ? 2 : 0;
        for (const TLook& look : kLooks) {
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const char* suffix = look.kind ? "_printed" : look.zoom > 1 ? "_z2" : "_z1";
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, std::string("beam_between_staves_") + c.what + suffix);
            const TInkProbe probe(fx.view);
            const double white = WhiteToBeam(fx.view, probe, 6, noteRow, 7, beamRow);
            tqtest::Figures("%s, %s: %.2f space between the note and the beam\n", c.what, look.name, white);
            EXPECT_GE(white, 0.25) << look.name;
            EXPECT_LE(white, 0.55) << look.name;
        }
        fx.view.OutputKind = 0;
    }
}

// The beam takes the other staff's sign as wide as the drawing says its
// glyph's box is: reported twice as wide (through the drawing's test hook),
// the sharp's ink reaches left to where the beam, falling to the right,
// stands higher, and the beam comes down further to keep its white from it.
TEST(BeamBetweenStaves, FollowsTheSignsGlyphBox) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (const TLook& look : kLooks) {
        double white[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            struct TScale {
                explicit TScale(float s) { SignWidthScaleForTest() = s; }
                ~TScale() { SignWidthScaleForTest() = 1.0f; }
            } scale(k ? 2.0f : 1.0f);
            TViewFixture fx(kCols, kRows);
            GrandStaff(fx, "~ W:3@-4 W:3@8{opt=1,attr=1} W:3@-4 ~ W:3@-4",
                       "W:5@-1{opt=3} W:5@0 W:5@1 W:5@2{opt=5} ~ W:3@0");
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            white[k] = WhiteToBeam(fx.view, probe, 6, 0, 7, 2);
        }
        tqtest::Figures("%s: %.2f space, %.2f with the sign twice as wide\n", look.name, white[0], white[1]);
        EXPECT_GE(white[0], 0.25) << look.name;
        EXPECT_GT(white[1], white[0] + 0.05) << look.name;
    }
}

// A whole chord of a second hanging under the treble staff right after the
// bass staff's beam over stems up sets its lower head aside to the left,
// over the beam's last stem: the beam comes down to keep its white under
// that head as drawn (the head sat on the beam, taken where a plain head of
// its own column would stand). The white is measured to a pixel: the
// chord's lower head stands a pixel lower than a lone head on its line.
TEST(BeamBetweenStaves, ClearsAHeadSetAsideOverItsEnd) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int bass;   // the 16ths' step
        int treble; // the chord's lower head's step
    } const cases[] = {{"A3 and B3 over 16ths on C3", 1, 8}, {"G3 and A3 over 16ths on D3", 0, 9}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string g = "W:5@" + std::to_string(c.bass);
        TViewFixture fx(kCols, kRows);
        GrandStaff(fx, "~ W:3@-4 W:3@-4 W:3@-4 W:1@" + std::to_string(c.treble) + "+1 ~",
                   g + "{opt=3} " + g + " " + g + " " + g + "{opt=5} W:3@0 ~");
        for (const TLook& look : kLooks) {
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const double white = WhiteToBeam(fx.view, probe, 8, 0, 7, 2);
            tqtest::Figures("%s, %s: %.2f space between the chord and the beam\n", c.what, look.name, white);
            EXPECT_GE(white, 0.2) << look.name;
        }
        fx.view.OutputKind = 0;
    }
}

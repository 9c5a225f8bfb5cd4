// What stands over and under a staff keeps clear of the staff's ink as it is
// drawn: a verse under notes on ledger lines below the staff, at the notes'
// size, and a measure number over a cross-staff note whose stem reaches up
// out of its staff. The white is measured on the drawn page in staff spaces,
// on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/modTQMainView.h"
#include "tests/render/TQFolkSongPage.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 8, kRows = 5, kCol = 3;

struct TLook {
    const char* name;
    int kind;
    double zoom;
};
constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

// The white between what the cell at (kCol, over) inks and the note at
// (kCol, 1) inks (its heads, stem and flag; the staff and ledger lines left
// out), in staff spaces; a pixel of it in `pixel`.
double WhiteToNote(TViewFixture& fx, const TLook& look, int over, const std::string& png, double& pixel) {
    fx.view.OutputKind = look.kind;
    FitPaintBox(fx.view, kCols, kRows, look.zoom);
    const TInkProbe probe(fx.view);
    tqtest::SavePngIfWanted(TPageImage(fx.view).image, png);
    fx.view.OutputKind = 0;
    const double space = fx.view.GetCellHeight() / 4.0;
    pixel = 1.0 / space;
    const std::vector<QPoint> text = InkOf(probe, kCol, kCol, over);
    const std::vector<QPoint> note = InkOf(probe, [](const TInkItem& it) {
        return it.row == 1 && it.col == kCol && it.kind != TInkClass::Under;
    });
    if (text.empty() || note.empty())
        return -1.0;
    return Clearance(text, note) / space;
}

} // namespace

// A verse under a quarter on the fourth ledger line below the staff (its stem
// going up), written at size 0.7, 1 and 1.5: the syllable comes down to keep
// a quarter space and a pixel from the head as large as it is drawn (at most
// two pixels more). The head was reckoned at size 1: under a head of size 1.5
// the white was 0.1 space at zoom 1 and 2 and printed less than that; under
// one of 0.7 it was 0.4 space, where a quarter space does.
TEST(StaffInk, AVerseUnderALedgerNoteKeepsAQuarterSpaceFromItsHeadAtItsSize) {
    TMusicFonts fonts(true, true);
    for (const float size : {0.7f, 1.0f, 1.5f})
        for (const TLook& look : kLooks) {
            const std::string what = "size " + std::to_string(size).substr(0, 3) + ", " + look.name;
            SCOPED_TRACE(what);
            TViewFixture fx(kCols, kRows);
            fx.Row(1, "&G" + WestStaffEnd(kCols) + " ~ ~ W:3@12{opt=1} ~ ~ ~ ~");
            fx.At(kCol, 1).fontSizeR = size;
            fx.At(kCol, 2) = LyricCell("la");
            double pixel = 0.0;
            const double white = WhiteToNote(fx, look, 2, "verse_under_ledger_note_" + what, pixel);
            std::printf("%s: %.2f space\n", what.c_str(), white);
            EXPECT_GE(white, 0.25 - pixel);
            EXPECT_LE(white, 0.25 + 3.0 * pixel);
        }
}

// A measure number over the top staff of a grand staff whose quarter at its
// column is a cross-staff note kept on the top staff (its head on the fourth
// ledger line below it, over the break point moved down), its stem going up
// lengthened so far that it ends over the staff. The drawing leaves such a
// stem at its own length; the number keeps a quarter space and a pixel from
// its end (at most two pixels more). The stem was reckoned lengthened toward
// the middle line as well, as a plain note's far below its staff: the number
// stood 2.3 to 2.5 spaces over it.
TEST(StaffInk, ANumberOverACrossStaffNoteStandsOverItsStemAsDrawn) {
    TMusicFonts fonts(true, true);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        TViewFixture fx(kCols, kRows);
        fx.Row(1, "&G" + WestBracedStaffEnd(kCols) + " ~ ~ W:3@12{opt=0x40001} ~ ~ ~ ~");
        fx.Row(3, "&F" + WestStaffEnd(kCols) + " ~ ~ ~ ~ ~ ~ ~");
        fx.At(kCol, 1).breakPoint = 10;
        fx.At(kCol, 1).stemAdj = 20.0f;
        TCell& number = fx.At(kCol, 0);
        number.cellType = ctText;
        number.Text() = "12";
        number.Attr = 0xF0;
        number.FontName() = "NT";
        number.fontSizeR = 0.8f;
        double pixel = 0.0;
        const double white =
            WhiteToNote(fx, look, 0, std::string("number_over_cross_staff_stem_") + look.name, pixel);
        std::printf("%s: %.2f space\n", look.name, white);
        EXPECT_GE(white, 0.25 - pixel);
        EXPECT_LE(white, 0.25 + 3.0 * pixel);
    }
}

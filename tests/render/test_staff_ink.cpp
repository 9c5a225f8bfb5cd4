// What stands over and under a staff keeps clear of the staff's ink as it is
// drawn: a verse under notes on ledger lines below the staff, at the notes'
// size; a measure number over a cross-staff note whose stem reaches up out of
// its staff; a number and a syllable beside notes whose ink reaches into
// their column, or stops short of it. The white is measured on the drawn page
// in staff spaces, on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/modTQPredicates.h"
#include "render/modTQWestStaff.h"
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

using tqtest::kLooks;
using tqtest::TLook;

// Draws the page in `look` (written as `png` where pages are wanted) and
// hands its ink and a staff space in pixels to `read`.
void ReadPage(TViewFixture& fx, const TLook& look, const std::string& png,
              const std::function<void(const TInkProbe&, double)>& read) {
    fx.view.OutputKind = look.kind;
    FitPaintBox(fx.view, kCols, kRows, look.zoom);
    const TInkProbe probe(fx.view);
    tqtest::SavePngIfWanted(TPageImage(fx.view).image, png);
    fx.view.OutputKind = 0;
    read(probe, fx.view.GetCellHeight() / 4.0);
}

// What a page shows of a text cell at (kCol, at) and the notes `notes` picks
// (their heads, stems, flags and beams; staff and ledger lines left out), in
// staff spaces of size 1.
struct TTextBeside {
    bool drawn = false;  // both the text and the notes have ink
    double white = -1.0; // between them
    int top = 0;         // the text's top ink, in pixels
    double pixel = 0.0;  // a pixel
};

TTextBeside TextBeside(TViewFixture& fx, const TLook& look, int at, const std::string& png,
                       const std::function<bool(const TInkItem&)>& notes) {
    TTextBeside seen;
    ReadPage(fx, look, png, [&](const TInkProbe& probe, double space) {
        seen.pixel = 1.0 / space;
        const std::vector<QPoint> text = InkOf(probe, kCol, kCol, at);
        const std::vector<QPoint> ink =
            InkOf(probe, [&](const TInkItem& it) { return notes(it) && it.kind != TInkClass::Under; });
        seen.top = InkBox(probe, [&](const TInkItem& it) { return it.row == at && it.col == kCol; }).top();
        seen.drawn = !text.empty() && !ink.empty();
        if (seen.drawn)
            seen.white = Clearance(text, ink) / space;
    });
    return seen;
}

// The text at (kCol, at) and the note at (kCol, 1).
TTextBeside TextBesideNote(TViewFixture& fx, const TLook& look, int at, const std::string& png) {
    return TextBeside(fx, look, at, png, [](const TInkItem& it) { return it.row == 1 && it.col == kCol; });
}

// Text keeps a quarter space of white from the notes, less a pixel, at most
// two pixels more.
void ExpectAQuarterSpace(const TTextBeside& seen) {
    EXPECT_GE(seen.white, 0.25 - seen.pixel);
    EXPECT_LE(seen.white, 0.25 + 3.0 * seen.pixel);
}

// A measure number at column `at` of row 0, over the staff of row 1.
void PutNumber(TViewFixture& fx, int at) {
    TCell& number = fx.At(at, 0);
    number.cellType = ctText;
    number.Text() = "12";
    number.Attr = 0xF0;
    number.FontName() = "NT";
    number.fontSizeR = 0.8f;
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
            const TTextBeside seen = TextBesideNote(fx, look, 2, "verse_under_ledger_note_" + what);
            tqtest::Figures("%s: %.2f space\n", what.c_str(), seen.white);
            ExpectAQuarterSpace(seen);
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
        PutNumber(fx, kCol);
        const TTextBeside seen =
            TextBesideNote(fx, look, 0, std::string("number_over_cross_staff_stem_") + look.name);
        tqtest::Figures("%s: %.2f space\n", look.name, seen.white);
        ExpectAQuarterSpace(seen);
    }
}

// A measure number at the column after an eighth high over the staff, its
// stem going up, whose flag reaches into the number's column: the number
// keeps a quarter space of white from the flag's ink as drawn under it (a
// pixel less, at most two more), beside the flag's top, which stands left
// of it. The reader took the number's own column only: the number stood on
// the flag (-0.10, -0.05 and -0.04 space of white at zoom 1, 2 and printed),
// 3.9 spaces under its top; then it read the flag by its box and set the
// number a quarter space over the flag's top, with 0.75, 0.67 and 0.66
// space of white.
TEST(StaffInk, ANumberBesideAFlagKeepsClearOfTheFlagReachingUnderIt) {
    TMusicFonts fonts(true, true);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        TViewFixture fx(kCols, kRows);
        fx.Row(1, "&G" + WestStaffEnd(kCols) + " ~ ~ W:4@-6{opt=1} ~ ~ ~ ~");
        PutNumber(fx, kCol + 1);
        ReadPage(fx, look, std::string("number_beside_flag_") + look.name, [&](const TInkProbe& probe, double space) {
            const std::vector<QPoint> number = InkOf(probe, kCol + 1, kCol + 1, 0);
            const std::vector<QPoint> note = InkOf(probe, kCol, kCol, 1);
            const QRect flag =
                InkBox(probe, [](const TInkItem& it) { return it.row == 1 && it.piece == TNotePiece::Flag; });
            const QRect drawn =
                InkBox(probe, [](const TInkItem& it) { return it.row == 0 && it.col == kCol + 1; });
            ASSERT_FALSE(number.empty() || note.empty() || flag.isNull());
            TTextBeside seen;
            seen.pixel = 1.0 / space;
            seen.white = Clearance(number, note) / space;
            const double over = (flag.top() - drawn.bottom() - 1) / space;
            tqtest::Figures("%s: %.2f space of white, %.2f space over the flag's top\n", look.name, seen.white, over);
            ExpectAQuarterSpace(seen);
        });
    }
}

// A verse's syllable under a quarter, wider than its column, beside a beamed
// pair of eighths moved right in their cells, whose stems go down, lengthened,
// to a beam two spaces under the staff, right of the syllable's ink: the
// syllable keeps clear of them where it stands without them. The reader took
// the pair's column whole and set the syllable under the beam, 4.4 spaces
// lower (zoom 1 and 2 and printed).
TEST(StaffInk, ASyllableBesideABeamStandsWhereItStandsWithoutIt) {
    TMusicFonts fonts(true, true);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        int top[2] = {0, 0};
        double white = 0.0, pixel = 0.0;
        for (const bool pair : {false, true}) {
            TViewFixture fx(kCols, kRows);
            fx.Row(1, "&G" + WestStaffEnd(kCols) + " ~ ~ W:3@0{opt=1}" +
                          (pair ? " W:4@0{opt=2,x=2} W:4@0{opt=4,x=2} ~ ~" : " ~ ~ ~ ~"));
            if (pair)
                fx.At(kCol + 1, 1).stemAdj = fx.At(kCol + 2, 1).stemAdj = -10.0f;
            fx.At(kCol, 2) = LyricCell("me");
            const TTextBeside seen =
                TextBeside(fx, look, 2, std::string("syllable_beside_beam_") + (pair ? "" : "alone_") + look.name,
                           [](const TInkItem& it) { return it.row == 1 && it.col >= kCol; });
            ASSERT_TRUE(seen.drawn);
            top[pair] = seen.top;
            white = seen.white;
            pixel = seen.pixel;
        }
        tqtest::Figures("%s: %.2f space of white, %d pixels lower than alone\n", look.name, white, top[1] - top[0]);
        EXPECT_GE(white, 0.25 - pixel);
        EXPECT_EQ(top[1], top[0]);
    }
}

namespace {

// The text at (kCol, at) and the notes of rows 1 and 3 from the column
// before kCol to the one after.
TTextBeside TextBesideNotes(TViewFixture& fx, const TLook& look, int at, const std::string& png) {
    return TextBeside(fx, look, at, png, [](const TInkItem& it) {
        return (it.row == 1 || it.row == 3) && std::abs(it.col - kCol) <= 1;
    });
}

// A grand staff (rows 1 and 3) with the notes `upper` and `lower` in column
// kCol of its staves ("~" for none).
void GrandStaffWithNotes(TViewFixture& fx, const std::string& upper, const std::string& lower) {
    const std::string rest = " ~ ~ ~ ~";
    fx.Row(1, "&G" + WestBracedStaffEnd(kCols) + " ~ ~ " + upper + rest);
    fx.Row(3, "&F" + WestStaffEnd(kCols) + " ~ ~ " + lower + rest);
}

} // namespace

// A cross-staff note whose head goes over to the other staff of its grand
// staff is read where it is drawn, not on its own staff's lines:
// - a quarter of the top staff two steps under its limit, drawn on the top
//   line of the bottom staff, its stem going up lengthened over the top
//   staff: the measure number over it keeps a quarter space and a pixel from
//   the stem's end (at most two pixels more); it was set as if the head stood
//   under the top staff, 2.5, 2.35 and 2.3 spaces over the stem (zoom 1, 2
//   and printed);
// - the same quarter, its stem not lengthened, over a syllable between the
//   staves: the syllable stands where it stands under a quarter on the top
//   staff's middle line; it was set under the head read on the top staff's
//   ledger lines, 19, 36 and 46 pixels lower (about 1.8 spaces);
// - a quarter of the bottom staff on its limit, drawn on the first ledger
//   line under the top staff, its stem going up, over the syllable of a
//   quarter high on the top staff: the syllable keeps a quarter space and a
//   pixel under its head; the head was not read, and the syllable stood on
//   it (0.10, -0.05 and 0.00 space of white at zoom 1, 2 and printed).
TEST(StaffInk, TextBesideACrossStaffNoteKeepsClearOfItWhereItIsDrawn) {
    TMusicFonts fonts(true, true);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        {
            TViewFixture fx(kCols, kRows);
            GrandStaffWithNotes(fx, "W:3@8{opt=0x40001}", "~");
            fx.At(kCol, 1).stemAdj = 20.0f;
            PutNumber(fx, kCol);
            const TTextBeside seen =
                TextBesideNotes(fx, look, 0, std::string("number_over_cross_staff_head_") + look.name);
            tqtest::Figures("%s: number %.2f space over the stem\n", look.name, seen.white);
            EXPECT_GE(seen.white, 0.25 - seen.pixel);
            EXPECT_LE(seen.white, 0.25 + 3.0 * seen.pixel);
        }
        int top[2] = {0, 0};
        for (const bool cross : {false, true}) {
            TViewFixture fx(kCols, kRows);
            GrandStaffWithNotes(fx, cross ? "W:3@8{opt=0x40001}" : "W:3@0{opt=1}", "~");
            fx.At(kCol, 2) = LyricCell("la");
            top[cross] = TextBesideNotes(fx, look, 2, std::string("syllable_under_cross_staff_head_") +
                                                           (cross ? "" : "plain_") + look.name)
                             .top;
        }
        tqtest::Figures("%s: syllable %d pixels lower than under a plain quarter\n", look.name, top[1] - top[0]);
        EXPECT_EQ(top[1], top[0]);
        {
            TViewFixture fx(kCols, kRows);
            GrandStaffWithNotes(fx, "W:3@-4{opt=1}", "W:3@-6{opt=0x40001}");
            fx.At(kCol, 2) = LyricCell("la");
            const TTextBeside seen =
                TextBesideNotes(fx, look, 2, std::string("syllable_over_cross_staff_head_") + look.name);
            tqtest::Figures("%s: syllable %.2f space under the head\n", look.name, seen.white);
            EXPECT_GE(seen.white, 0.25 - seen.pixel);
        }
    }
}

// A verse under a staff drawn reduced (size 0.7) keeps a quarter space and a
// pixel (at most two pixels more) from the staff's ink as it is drawn there,
// smaller and closer to the staff's top:
// - under a quarter on the fourth ledger line below the staff, its stem going
//   up: the head was read on the lines of a staff of size 1, lower than it
//   is drawn, and the syllable stood 2.9 spaces under it;
// - under a beamed pair of eighths on the staff, their stems going down
//   lengthened to a beam under the staff: the beam is read as thick as the
//   staff's size draws it.
TEST(StaffInk, AVerseUnderAReducedStaffKeepsAQuarterSpaceFromItsInkAsDrawn) {
    struct TCase {
        const char* name;
        const char* notes; // columns kCol - 1 and kCol of the staff
        float stemAdj;
    };
    const TCase cases[] = {
        {"ledger quarter", "~ W:3@12{opt=1}", 0.0f},
        {"beamed eighths", "W:4@4{opt=2} W:4@4{opt=4}", -10.0f},
    };
    TMusicFonts fonts(true, true);
    for (const TCase& k : cases)
        for (const TLook& look : kLooks) {
            const std::string what = std::string(k.name) + ", " + look.name;
            SCOPED_TRACE(what);
            TViewFixture fx(kCols, kRows);
            fx.Row(1, "&G{dur=32,iEnd=7} ~ " + std::string(k.notes) + " ~ ~ ~ ~");
            fx.At(kCol - 1, 1).stemAdj = fx.At(kCol, 1).stemAdj = k.stemAdj;
            fx.At(kCol, 2) = LyricCell("la");
            const TTextBeside seen = TextBesideNotes(fx, look, 2, "verse_under_reduced_staff_" + what);
            tqtest::Figures("%s: %.2f space\n", what.c_str(), seen.white);
            ExpectAQuarterSpace(seen);
        }
}

// A verse's syllable under an eighth, a sixteenth and a thirty-second low
// under the staff, their stems going down to flags under it, keeps a quarter
// space and a pixel (at most two pixels more) from their ink as drawn, the
// flags drawn from the music font or, without it, as pictures. The flags
// were read by their glyphs' box: without the music font there was none, and
// the syllable stood on the flags (-0.10, -0.05 and -0.04 space of white at
// zoom 1, 2 and printed). With the pictures read, the syllable beside the
// end of the stem of a sixteenth or a thirty-second, not under it, kept 0.26,
// 0.17 and 0.16 space from it: the stem's end counts where a quarter space
// of white round the syllable reaches across to it.
TEST(StaffInk, AVerseUnderDownFlagsKeepsAQuarterSpaceFromTheirInk) {
    for (const bool font : {true, false})
        for (const char* note : {"W:4@6{opt=0}", "W:5@6{opt=0}", "W:6@6{opt=0}"})
            for (const TLook& look : kLooks) {
                const std::string what =
                    std::string(note).substr(0, 3) + (font ? ", glyphs, " : ", pictures, ") + look.name;
                SCOPED_TRACE(what);
                TMusicFonts fonts(font, font);
                TViewFixture fx(kCols, kRows);
                fx.Row(1, "&G" + WestStaffEnd(kCols) + " ~ ~ " + note + " ~ ~ ~ ~");
                fx.At(kCol, 2) = LyricCell("I");
                const TTextBeside seen = TextBesideNote(fx, look, 2, "verse_under_down_flags_" + what);
                tqtest::Figures("%s: %.2f space\n", what.c_str(), seen.white);
                ExpectAQuarterSpace(seen);
            }
}

// The beams of a beamed pair of the bottom staff of a grand staff, their
// stems going up, whose first note is a cross-staff note drawn on the top
// staff, stand for the layout where the drawing sets them: over the second
// note's stem, the top of their line as the layout reads it (in steps from
// that note's head as drawn) is the top of the beams' ink within a pixel
// and a tenth of a space, at zoom 1 and 2 and printed. The layout set the
// first note's head on the bottom staff's own lines, two spaces lower than
// it is drawn, and read the beams there.
TEST(StaffInk, TheBeamsOfACrossStaffGroupStandForTheLayoutWhereTheyAreDrawn) {
    struct TPair {
        const char* notes;
        int second; // the second note's staff position
    };
    const TPair pairs[] = {{"W:4@-10{opt=0x40003} W:4@2{opt=0x40005}", 2},
                           {"W:4@-8{opt=0x40003} W:4@-2{opt=0x40005}", -2}};
    TMusicFonts fonts(true, true);
    for (const TPair& pair : pairs)
        for (const TLook& look : kLooks) {
            const std::string what = std::string(pair.notes).substr(0, 6) + ", " + look.name;
            SCOPED_TRACE(what);
            TViewFixture fx(kCols, kRows);
            GrandStaffWithNotes(fx, "~", pair.notes);
            ReadPage(fx, look, "cross_staff_beams_" + what, [&](const TInkProbe& probe, double space) {
                const auto ofSecond = [](const TInkItem& it) { return it.row == 3 && it.col == kCol + 1; };
                const QRect head =
                    InkBox(probe, [&](const TInkItem& it) { return ofSecond(it) && it.piece == TNotePiece::Head; });
                const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                    return ofSecond(it) && it.piece == TNotePiece::None && it.box.width() <= 0.5 * space;
                });
                ASSERT_FALSE(stem.isNull() || head.isNull());
                // The beams' top over the stem: the highest ink of the
                // bottom staff's notes there.
                int drawn = head.top();
                for (const QPoint& p : InkOf(probe, [](const TInkItem& it) { return it.row == 3 && it.col > 0; }))
                    if (p.x() >= stem.left() && p.x() <= stem.right())
                        drawn = std::min(drawn, p.y());
                TWestBeamLine line;
                ASSERT_TRUE(WestBeamLineAt(*RowAtAddress(3), kCol + 1, line, nullptr, nullptr, 3));
                float top = 0.0f, bottom = 0.0f;
                line.Ink(static_cast<float>(kCol + 1), top, bottom);
                // Two steps a space, from the middle of the second note's head.
                const double middle = 0.5 * (head.top() + head.bottom() + 1);
                const double read = middle + (top - static_cast<float>(pair.second)) * 0.5 * space;
                tqtest::Figures("%s: beams' top read %.2f space from the drawn\n", what.c_str(), (read - drawn) / space);
                EXPECT_NEAR(read, drawn, 1.0 + 0.1 * space);
            });
        }
}

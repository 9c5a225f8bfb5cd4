// Western chords with accidentals turned into Jianpu by the whole-score
// command: each sign of the stacked digits stands beside the digit it alters,
// on the score's cells and on the drawn page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/TQConvertFixture.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

// One stacked Jianpu chord as a musician writes it, bottom digit first:
// "#4" is a sharp 4, "b7," a flat 7 with one dot below.
struct TStackedChord {
    int col;
    std::vector<std::string> notes;
};

int SignOf(char c) { return c == '#' ? 1 : c == 'b' ? 2 : c == 'n' ? 3 : 0; }

} // namespace

// Two bars in C of four quarter chords each, signs on the bottom, middle and
// top notes, one under a note with a dot below it, one carried through its
// bar:
//   | D F# A  D F A  E G# A  E G B | Bb3 D F  C E G#  A3 C# E  C E G(natural) |]
// The Jianpu chords read 2 #4 6 | 2 4 6 (the sharp holds to the bar's end, as
// it does on the staff) | 3 #5 6 | 3 5 7 || b7, 2 4 | 1 3 #5 | 6, #1 3 | 1 3 n5,
// they sound as the staff did, and at zoom 1 and 2 and printed each sign's ink
// is centred within the height of its own digit's ink. The signs stood one
// digit too high: "#6/4/2", "b2/7," and "#3/1/6,", a sign over the top digit
// meaning its middle one.
TEST(W2JChordSigns, EachSignStandsBesideTheDigitItAlters) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 13, kRows = 4, kRow = 2;
    TConvertFixture fx(kCols, kRows);
    SetDefaultPageGeometry(fx.view);
    fx.Row(kRow, "&G{iEnd=12} ~ ~ W:3@5+2+2 W:3@5+2+2 W:3@4+2+1 W:3@4+2+2 W:63 "
                 "W:3@7+2+2{attr=2} W:3@6+2+2 W:3@8+2+2 W:3@6+2+2 W:61");
    fx.At(3, kRow).westChordArray()[0].attr = 1; // F#
    fx.At(5, kRow).westChordArray()[0].attr = 1; // G#
    fx.At(9, kRow).westChordArray()[1].attr = 1; // G#
    fx.At(10, kRow).westChordArray()[0].attr = 1; // C#
    fx.At(11, kRow).westChordArray()[1].attr = 3; // G natural
    const std::vector<TSoundedNote> western = PlayedNotes(true);

    fx.cvt.ConvertW2JAllPages(0, false);
    EXPECT_EQ(PlayedNotes(false), western);

    const std::vector<TStackedChord> chords = {
        {3, {"2", "#4", "6"}},  {4, {"2", "4", "6"}},  {5, {"3", "#5", "6"}},  {6, {"3", "5", "7"}},
        {8, {"b7,", "2", "4"}}, {9, {"1", "3", "#5"}}, {10, {"6,", "#1", "3"}}, {11, {"1", "3", "n5"}},
    };
    for (const TStackedChord& chord : chords) {
        const TCell& cell = fx.At(chord.col, kRow);
        ASSERT_EQ(cell.CompressNotes().size(), chord.notes.size()) << "column " << chord.col;
        for (std::size_t k = 0; k < chord.notes.size(); ++k) {
            const std::string& want = chord.notes[k];
            const TCompressNote& item = cell.CompressNotes()[k];
            const int sign = SignOf(want[0]);
            const std::string rest = want.substr(sign ? 1 : 0);
            SCOPED_TRACE("column " + std::to_string(chord.col) + " note " + want);
            EXPECT_EQ(item.code, rest[0]);
            EXPECT_EQ(item.octave, rest.size() > 1 ? -1 : 0);
            EXPECT_EQ(static_cast<int>(item.attr & 0xFu), sign);
        }
    }

    TMainControl& v = fx.view;
    for (const tqtest::TLook& look : tqtest::kLooks) {
        SCOPED_TRACE(look.name);
        v.OutputKind = look.kind;
        FitPaintBox(v, kCols, kRows, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(v).image, std::string("w2j_chord_signs_") +
                                                         (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(v);
        for (const TStackedChord& chord : chords) {
            for (std::size_t k = 0; k < chord.notes.size(); ++k) {
                if (!SignOf(chord.notes[k][0]))
                    continue;
                SCOPED_TRACE("column " + std::to_string(chord.col) + " note " + chord.notes[k]);
                const std::string digitText = std::string("text \"") + chord.notes[k][1] + "\"";
                const int part = static_cast<int>(k) + 1;
                const TInkItem* digit = nullptr;
                for (const TInkItem& it : probe.Items())
                    if (it.col == chord.col && it.row == kRow && it.part == part && it.what == digitText)
                        digit = &it;
                ASSERT_NE(digit, nullptr);
                // The sign: the ink of the same note left of its digit.
                const TInkItem* sign = nullptr;
                for (const TInkItem& it : probe.Items())
                    if (it.col == chord.col && it.row == kRow && it.part == part && &it != digit &&
                        it.box.right() < digit->box.center().x())
                        sign = &it;
                ASSERT_NE(sign, nullptr);
                const double middle = (sign->box.top() + sign->box.bottom() + 1) / 2.0;
                EXPECT_GE(middle, digit->box.top()) << "sign ink " << sign->box.top() << ".." << sign->box.bottom()
                                                    << ", digit ink " << digit->box.top() << ".."
                                                    << digit->box.bottom();
                EXPECT_LE(middle, digit->box.bottom() + 1)
                    << "sign ink " << sign->box.top() << ".." << sign->box.bottom() << ", digit ink "
                    << digit->box.top() << ".." << digit->box.bottom();
            }
        }
        const auto touches =
            probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(v, a, b); });
        EXPECT_TRUE(touches.empty()) << TInkProbe::Describe(touches);
    }
    v.OutputKind = 0;
}

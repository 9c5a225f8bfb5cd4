// The converter base: accidental simplification, implied accidentals, row utilities.
#include <gtest/gtest.h>

#include "tests/convert/TQConvertFixture.h"

namespace {

// Only the low nibble of Attr is compared, so the bits above it (0xC0 in the StyleNibblesStay
// case) do not change what counts as a note's accidental.
uint32_t Accid(const TCell& c) {
    return c.Attr & 0xFu;
}

// One case of a row-wide pass: the row written in the fixture's notation, with cols and want read
// in parallel, so want[i] is the value checked at column cols[i].
struct TRowCase {
    const char* name;
    const char* row;
    std::vector<int> cols;      // the notes looked at
    std::vector<uint32_t> want; // their accidental afterwards
};

// Gives googletest the case's name to print in failure messages, instead of the struct's raw
// bytes.
void PrintTo(const TRowCase& c, std::ostream* os) {
    *os << c.name;
}

class SimplifyRow : public ::testing::TestWithParam<TRowCase> {};

// Each case builds a fresh 16 by 4 fixture, writes the row on row 1, simplifies it, and compares
// only the low nibble at each listed column.
TEST_P(SimplifyRow, Accidentals) {
    const TRowCase& c = GetParam();
    TConvertFixture fx(16, 4);
    fx.Row(1, c.row);
    TCvtRoot root;
    root.SimplifyRowAccidentals(1);
    for (std::size_t i = 0; i < c.cols.size(); ++i)
        EXPECT_EQ(Accid(fx.At(c.cols[i], 1)), c.want[i]) << "column " << c.cols[i];
}

// Treble staff: F on the top line is -4, B on the middle line 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SimplifyRow,
    ::testing::Values(TRowCase{"KeyGSharpsOfTheKey", "&G/1 W:3@-4{attr=1} ~ W:3@-4{attr=1}", {1, 3}, {0, 0}},
                      TRowCase{"KeyCSharpThenNatural", "&G W:3@-4{attr=1} W:3@-4{attr=3}", {1, 2}, {1, 3}},
                      TRowCase{"KeyCLoneNatural", "&G W:3@-4{attr=3}", {1}, {0}},
                      TRowCase{"KeyFNaturalOnB", "&G/6 W:3@0{attr=3}", {1}, {3}},
                      TRowCase{
                          "BarLineClearsTheMemory", "&G W:3@-4{attr=1} N:60 W:3@-4{attr=1}", {1, 3}, {1, 1}},
                      TRowCase{"RepeatInTheMeasure", "&G W:3@-4{attr=1} W:3@-4{attr=1}", {1, 2}, {1, 0}},
                      TRowCase{"KeySharpAfterANatural", "&G/1 W:3@-4{attr=3} W:3@-4{attr=1}", {1, 2}, {3, 1}},
                      TRowCase{"StyleNibblesStay", "&G/1 W:3@-4{attr=0xC1}", {1}, {0}}),
    [](const ::testing::TestParamInfo<TRowCase>& info) { return std::string(info.param.name); });

// The accidental nibble goes to zero while the higher bits stay: 0xC1 under &G/1 becomes 0xC0, not
// 0.
TEST(SimplifyRow, OnlyTheLowNibbleIsCleared) {
    TConvertFixture fx(16, 4);
    fx.Row(1, "&G/1 W:3@-4{attr=0xC1}");
    TCvtRoot root;
    root.SimplifyRowAccidentals(1);
    EXPECT_EQ(fx.At(1, 1).Attr, 0xC0u);
}

// The positions 60, -60 and 1e9 and the clef's yAdj reach far past the staff. For every probe,
// including negatives, the letter must stay in 0..6. A plain % would give -1 for p = -1.
TEST(SimplifyRow, LetterFormulaStaysInTheTable) {
    TConvertFixture fx(16, 4);
    fx.Row(1, "&G/1 W:3@60{attr=1} W:3@-60{attr=3} W:3@1e9{attr=2}");
    fx.At(0, 1).yAdj = -45.0f;
    TCvtRoot root;
    root.SimplifyRowAccidentals(1);
    for (long long p : {-1000000000LL, -61LL, -1LL, 0LL, 59LL, 1000000000LL}) {
        const int x = root.LetterOfPosition(p);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
    }
}

class CompleteWest : public ::testing::TestWithParam<TRowCase> {};

// Unlike SimplifyRow, this compares the whole Attr, so the cases below also check that the high
// bits survive while a sign is written in.
TEST_P(CompleteWest, Accidentals) {
    const TRowCase& c = GetParam();
    TConvertFixture fx(16, 4);
    fx.Row(1, c.row);
    TCvtRoot root;
    root.CompleteWestAccidentals(1, 0);
    for (std::size_t i = 0; i < c.cols.size(); ++i)
        EXPECT_EQ(fx.At(c.cols[i], 1).Attr, c.want[i]) << "column " << c.cols[i];
}

// In KeyG, column 1 gains the key's 1, and column 3 takes the 3 from column 2 earlier in the bar.
// Column 4 (-1), a letter the key leaves alone, also ends with 3. In ClefStopsTheSearch, the 2
// before the second clef does not reach column 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CompleteWest,
    ::testing::Values(TRowCase{"KeyG", "&G/1 W:3@-4 W:3@-4{attr=3} W:3@-4 W:3@-1", {1, 3, 4}, {1, 3, 3}},
                      TRowCase{"BarLineEndsTheBar", "&G W:3@-4{attr=1} N:60 W:3@-4", {3}, {3}},
                      TRowCase{"ClefStopsTheSearch", "&G/1 W:3@-4{attr=2} &G/1 W:3@-4", {3}, {1}},
                      TRowCase{"GraceKeepsItsStyle", "&G/1 W:3@-4{attr=0xC0}", {1}, {0xC1}},
                      TRowCase{"CircleKeepsItsStyle", "&G/1 W:3@-1{attr=0x10}", {1}, {0x13}},
                      TRowCase{"FixedKeyTextStyleStays", "&G/2 W:3@-1{attr=0x90}", {1}, {0x91}}),
    [](const ::testing::TestParamInfo<TRowCase>& info) { return std::string(info.param.name); });

// The key's sign reaches the chord's upper note and both compressed notes, not only the main note.
TEST(CompleteWest, ChordNotesAndSmallNotes) {
    TConvertFixture fx(16, 4);
    // Key G: a chord on B with F above it (4 steps up), the main note sharp.
    fx.Row(1, "&G/1 W:3@0+4{attr=1}");
    TCell& small = fx.At(2, 1);
    small = TScoreFixture::Cell("W:3@0");
    // Two compressed notes on -4 with no sign, so only the key can give them one.
    small.CompressNotes() = {TCompressNote{3, -4, 0, 0, 0}, TCompressNote{3, -4, 0, 0, 0}};
    TCvtRoot root;
    root.CompleteWestAccidentals(1, 0);
    EXPECT_EQ(fx.At(1, 1).Attr, 1u);
    EXPECT_EQ(fx.At(1, 1).westChordArray()[0].attr, 1u);
    EXPECT_EQ(small.CompressNotes()[0].attr, 1u);
    EXPECT_EQ(small.CompressNotes()[1].attr, 1u);
}

// A 2 written on layer 0 column 1 reaches layer 1 column 2 and also layer 0 column 3, across the
// layers.
TEST(CompleteWest, TwinLayersInheritFromEachOther) {
    TConvertFixture fx(16, 4, 1);
    fx.Row(1, "&G W:3@-4{attr=2} ~ W:3@-4");
    fx.Row(1, "~ ~ W:3@-4", 1);
    TCvtRoot root;
    root.CompleteWestAccidentals(1, 0);
    EXPECT_EQ(fx.At(2, 1, 1).Attr, 2u);
    EXPECT_EQ(fx.At(3, 1, 0).Attr, 2u);
}

// Columns 0 to 5 hold #4, 4, |, 4, #4, 4'. Column 1 takes the 1 from column 0. After the bar line,
// column 3 gets 3. Column 5 also gets 3 despite the #4 before it, because it lies in another
// octave.
TEST(CompleteJianpu, DegreeOctaveAndBar) {
    TConvertFixture fx(16, 4);
    fx.Row(1, "#4 4 | 4 #4 4'");
    TCvtRoot root;
    root.CompleteJianpuAccidentals(1);
    EXPECT_EQ(fx.At(1, 1).Attr, 1u);
    EXPECT_EQ(fx.At(3, 1).Attr, 3u);
    EXPECT_EQ(fx.At(5, 1).Attr, 3u);
}

// Both cells hold two compressed notes of one degree. In the 0xA0 cell the second note takes the
// first's 1. In the 0xB0 cell it ends with 3, not the first's 2.
TEST(CompleteJianpu, SmallNotesOfOneCell) {
    TConvertFixture fx(16, 4);
    TCell& shrink = fx.At(1, 1);
    shrink = TScoreFixture::Cell("4{attr=0xA0}");
    shrink.CompressNotes() = {TCompressNote{'4', 0, 0, 1, 0}, TCompressNote{'4', 0, 0, 0, 0}};
    TCell& vertical = fx.At(2, 1);
    vertical = TScoreFixture::Cell("4{attr=0xB0}");
    vertical.CompressNotes() = {TCompressNote{'5', 0, 0, 2, 0}, TCompressNote{'5', 0, 0, 0, 0}};
    TCvtRoot root;
    root.CompleteJianpuAccidentals(1);
    EXPECT_EQ(shrink.CompressNotes()[1].attr, 1u);
    EXPECT_EQ(vertical.CompressNotes()[1].attr, 3u);
}

TEST(RowUtilities, MoveRowEndBar) {
    struct TCase {
        const char* name;
        const char* after; // a cell after the bar, or nullptr
        const char* bar;
        bool moves;
    };
    for (const TCase& c : {TCase{"Moves", nullptr, "?", true}, TCase{"NoteAfter", "5", "?", false},
                           TCase{"PlainBar", nullptr, "||", false}}) {
        // Each case takes a fresh 40-column fixture, so a bar moved by one case cannot carry into
        // the next.
        TConvertFixture fx(40, 4);
        fx.Row(1, "1 2 3");
        fx.Row(2, "1 2 3");
        fx.At(20, 1) = TScoreFixture::Cell(c.bar);
        fx.At(20, 2) = TScoreFixture::Cell(c.bar);
        if (c.after)
            fx.At(25, 1) = TScoreFixture::Cell(c.after);
        // GroupRows is global and set again on each pass, so rows 1 and 2 form one group and are
        // moved together.
        GroupRows = {TGroupData{}, TGroupData{}};
        GroupRows[0].row = 1;
        GroupRows[1].row = 2;
        TCvtRoot root;
        // Only a "?" bar with nothing after it moves to column 39, reading Note 63 there and
        // leaving column 20 empty. A note at column 25, or a "||" bar, keeps it in place.
        root.MoveRowEndBar(1);
        for (int r : {1, 2}) {
            EXPECT_EQ(fx.At(39, r).Note == 63, c.moves) << c.name << r;
            EXPECT_EQ(IsEmptyCell(fx.At(20, r)), c.moves) << c.name << r;
        }
    }
}

TEST(RowUtilities, IsFirstNoteInRowAndKeyTextNear) {
    TConvertFixture fx(16, 4);
    fx.Row(1, "\"t\" N:60 1 2");
    fx.Row(2, "~ ~ ~ \"1=D\"");
    TCvtRoot root;
    EXPECT_TRUE(root.IsFirstNoteInRow(0, 1));
    EXPECT_TRUE(root.IsFirstNoteInRow(2, 1));
    EXPECT_FALSE(root.IsFirstNoteInRow(3, 1));
    // The key text stands at column 3 of row 2. Columns 1 and 5 lie two away and count as near;
    // column 6 lies three away and does not.
    EXPECT_TRUE(root.HasKeyTextNear(2, 1));
    EXPECT_TRUE(root.HasKeyTextNear(2, 5));
    EXPECT_FALSE(root.HasKeyTextNear(2, 6));
}

} // namespace

namespace {

// A two-staff Jianpu group on rows 3 and 5 of page 1, its key text above row 3.
TEST(RowUtilities, CopyKeyTextToStaves) {
    // Row 3's first cell carries mark 71 and jEnd 5, tying it to row 5. The "1=D" above row 3 is
    // copied to column 1 of row 4, above the second staff, unless row 4 already holds a key text.
    for (bool taken : {false, true}) {
        TConvertFixture fx(16, 8, 0, 2);
        fx.view.CurPage = 1;
        fx.Row(2, "~ \"1=D\"", 0, 1);
        fx.Row(3, "~{mark=71,jEnd=5} 1 2 3 4 5 | 1 2 3 |", 0, 1);
        fx.Row(5, "~ 1 2 3 4 5 | 1 2 3 |", 0, 1);
        if (taken)
            fx.Row(4, "~ ~ ~ \"1=E\"", 0, 1);
        TCvtRoot root;
        root.CopyKeyTextToStaves();
        EXPECT_EQ(fx.At(1, 4, 0, 1).Text(), taken ? "" : "1=D");
        EXPECT_EQ(fx.At(3, 4, 0, 1).Text(), taken ? "1=E" : "");
    }
}

// On page 0 the key text under the title stays with the first staff.
TEST(RowUtilities, CopyKeyTextLeavesTheFirstKeyOfTheScore) {
    // On page 0 the first group's key text is not copied, so row 4 stays empty. The second group's
    // "1=F" on row 7 reaches row 9.
    TConvertFixture fx(16, 12);
    fx.Row(2, "~ \"1=D\"");
    fx.Row(3, "~{mark=71,jEnd=5} 1 2 3 4 5 | 1 2 3 |");
    fx.Row(5, "~ 1 2 3 4 5 | 1 2 3 |");
    fx.Row(7, "~ \"1=F\"");
    fx.Row(8, "~{mark=71,jEnd=10} 1 2 3 4 5 | 1 2 3 |");
    fx.Row(10, "~ 1 2 3 4 5 | 1 2 3 |");
    TCvtRoot root;
    root.CopyKeyTextToStaves();
    EXPECT_TRUE(fx.At(1, 4).Text().empty());
    EXPECT_EQ(fx.At(1, 9).Text(), "1=F");
}

} // namespace

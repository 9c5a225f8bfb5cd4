// Packing Jianpu notes into one cell and laying them out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "edit/modTQJianpu.h"
#include "model/modTQUndo.h"
#include "tests/support/TQScoreFixture.h"

namespace {

// Writes the score's selection rectangle directly, from corner (col0,row0) to corner (col1,row1).
void Select(TMainScore& s, int col0, int row0, int col1, int row1) {
    s.SelCol0 = col0;
    s.SelRow0 = row0;
    s.SelCol1 = col1;
    s.SelRow1 = row1;
}

// Collects the packed notes' octaves in their stored order, so comparing against a vector checks
// the order as well as the values.
std::vector<int> Octaves(const TCell& c) {
    std::vector<int> out;
    for (const TCompressNote& n : c.CompressNotes())
        out.push_back(n.octave);
    return out;
}

std::vector<int> Codes(const TCell& c) {
    std::vector<int> out;
    for (const TCompressNote& n : c.CompressNotes())
        out.push_back(n.code);
    return out;
}

// Clears the undo files before and after each test, so the UndoList size checks count only the
// steps taken in the current test.
class JianpuPacking : public ::testing::Test {
protected:
    void SetUp() override { Undo.ClearUndoFiles(); }
    void TearDown() override { Undo.ClearUndoFiles(); }
};

} // namespace

// Each packed note is stacked above the one before it. A code lower than the previous note's moves
// up one octave: "5 3 1" gives octaves 0, 1 and 2.
TEST_F(JianpuPacking, VerticalChordStacksOctavesUpward) {
    struct Case {
        const char* picture;
        std::vector<int> codes;
        std::vector<int> octaves;
    } cases[] = {
        {"1 3 5", {'1', '3', '5'}, {0, 0, 0}},
        {"5 3", {'5', '3'}, {0, 1}},
        {"5 3 1", {'5', '3', '1'}, {0, 1, 2}},
        {"1 1'' 3", {'1', '1', '3'}, {0, 2, 2}}, // a note's own dots win when higher
        {"1 ~ #4", {'1', '4'}, {0, 0}},          // the blank before an accidental is skipped
    };
    for (const Case& c : cases) {
        TScoreFixture fx(10, 3);
        fx.Row(1, c.picture);
        const std::string picture = c.picture;
        // Each token takes one cell, so the number of spaces is the index of the last cell: "1 ~
        // #4" has 2 spaces and selects columns 0 to 2.
        const int last = int(std::count(picture.begin(), picture.end(), ' ')); // one cell per token
        Select(fx.Score(), 0, 1, last, 2);
        ASSERT_TRUE(JianpuEditor.MakeVerticalNotes()) << c.picture;
        const TCell& chord = fx.At(0, 1);
        // The high nibble 0xB0 marks a vertical chord, while the low nibble is left to the cell.
        EXPECT_EQ(chord.Attr & 0xF0, 0xB0u) << c.picture;
        EXPECT_EQ(Codes(chord), c.codes) << c.picture;
        EXPECT_EQ(Octaves(chord), c.octaves) << c.picture;
        EXPECT_EQ(chord.shrinkRate, 15);
        // The cells emptied by packing hold 32, the space character code.
        EXPECT_EQ(fx.At(1, 1).Note, 32);
        // The selection spanned rows 1 and 2 and shrinks to the one row the chord sits on.
        EXPECT_EQ(fx.Score().SelRow1, 1); // one line high
        EXPECT_EQ(Undo.UndoList.size(), 1u);
        // SetUp runs once per TEST_F, not once per loop pass, so the undo list has to be cleared
        // by hand between cases.
        Undo.ClearUndoFiles();
    }
}

TEST_F(JianpuPacking, VerticalChordStartsAfterLeadingBlanksAndRefusesPackedCells) {
    TScoreFixture fx(10, 3);
    fx.Row(1, "~ ~ 2 4");
    Select(fx.Score(), 0, 1, 3, 1);
    ASSERT_TRUE(JianpuEditor.MakeVerticalNotes());
    // The two leading blanks are skipped: the chord is written at column 2, and the selection's
    // start column moves there too.
    EXPECT_EQ(fx.Score().SelCol0, 2);
    EXPECT_EQ(Codes(fx.At(2, 1)), (std::vector<int>{'2', '4'}));

    Select(fx.Score(), 2, 1, 3, 1);
    // A selection that starts on a cell that is already packed is refused by both packing
    // commands, and the undo list keeps only the first item.
    EXPECT_FALSE(JianpuEditor.MakeVerticalNotes());
    EXPECT_FALSE(JianpuEditor.ShrinkSelectedNotes());
    EXPECT_EQ(Undo.UndoList.size(), 1u);
}

TEST_F(JianpuPacking, ShrinkThenExpandRestoresNotesAndSlur) {
    TScoreFixture fx(12, 3);
    fx.Row(1, "| #1_{mark=1,iEnd=3} 2'_ 3,_ |");
    // The cells are copied before shrinking, because At returns references into the page that
    // shrinking rewrites.
    const std::vector<TCell> before{fx.At(1, 1), fx.At(2, 1), fx.At(3, 1)};
    Select(fx.Score(), 1, 1, 3, 1);
    ASSERT_TRUE(JianpuEditor.ShrinkSelectedNotes());
    const TCell& packed = fx.At(1, 1);
    // Shrinking uses the nibble 0xA0, unlike the 0xB0 of a vertical chord.
    EXPECT_EQ(packed.Attr & 0xF0, 0xA0u);
    ASSERT_EQ(packed.CompressNotes().size(), 3u);
    // The top two option bits are set to 01 on the first packed note and 10 on the last. After
    // expanding, the mark and iEnd stay on the first cell only.
    EXPECT_EQ(packed.CompressNotes()[0].option & 0xC0000000u, 0x40000000u);
    EXPECT_EQ(packed.CompressNotes()[2].option & 0xC0000000u, 0x80000000u);
    EXPECT_EQ(fx.At(2, 1).Note, 32);

    Select(fx.Score(), 1, 1, 1, 1);
    ASSERT_TRUE(JianpuEditor.ExpandPackedCell());
    for (int i = 0; i < 3; ++i) {
        const TCell& now = fx.At(1 + i, 1);
        EXPECT_EQ(now.Note, before[i].Note) << i;
        EXPECT_EQ(now.Attr, before[i].Attr) << i;
        EXPECT_EQ(now.dot, before[i].dot) << i;
        EXPECT_EQ(now.UL, before[i].UL) << i;
        EXPECT_EQ(now.option, before[i].option) << i;
        EXPECT_TRUE(now.CompressNotes().empty()) << i;
    }
    EXPECT_EQ(fx.At(1, 1).markType, 1);
    EXPECT_EQ(fx.At(1, 1).iEnd, 3);
    EXPECT_EQ(fx.At(2, 1).markType, 0);
    // Column 4 still holds the picture's closing bar line, so expanding did not write past the
    // three freed cells.
    EXPECT_EQ(fx.At(4, 1).Note, 63);
}

// The packed cell at column 3 holds three notes. It spreads over the blank columns 1 and 2 plus
// its own column, which gives 1 2 3 4 in columns 0 to 3, and column 4's '6' stays untouched.
TEST_F(JianpuPacking, ExpandUsesFreeCellsToTheLeftOrRefuses) {
    TScoreFixture fx(8, 3);
    fx.Row(1, "1 ~ ~ 5 6");
    TCell& packed = fx.At(3, 1);
    packed.Attr = 0xA0;
    packed.CompressNotes() = {{'2', 0, 0, 0, 0}, {'3', 0, 0, 0, 0}, {'4', 0, 0, 0, 0}};
    Select(fx.Score(), 3, 1, 3, 1);
    ASSERT_TRUE(JianpuEditor.ExpandPackedCell());
    std::vector<int> row;
    for (int c = 0; c < 5; ++c)
        row.push_back(fx.At(c, 1).Note);
    EXPECT_EQ(row, (std::vector<int>{'1', '2', '3', '4', '6'}));

    // No free run of four cells: nothing changes and nothing is saved for undo.
    TScoreFixture fx2(8, 3);
    // Here the four packed notes at column 2 have only one blank cell to their left, so there is
    // no room to lay them out.
    fx2.Row(1, "1 ~ 5 6 ~ 7");
    TCell& p2 = fx2.At(2, 1);
    p2.Attr = 0xA0;
    p2.CompressNotes() = {{'2', 0, 0, 0, 0}, {'3', 0, 0, 0, 0}, {'4', 0, 0, 0, 0}, {'5', 0, 0, 0, 0}};
    const TPage page = fx2.Score().PageSets[0][0];
    // The undo list is cleared here because the first fixture's expansion already pushed an item.
    Undo.ClearUndoFiles();
    Select(fx2.Score(), 2, 1, 2, 1);
    EXPECT_FALSE(JianpuEditor.ExpandPackedCell());
    EXPECT_EQ(fx2.Score().PageSets[0][0], page);
    EXPECT_TRUE(Undo.UndoList.empty());

    // Nor past the last column.
    TScoreFixture fx3(4, 3);
    // The packed cell sits in the last column of a 4-column page, and only column 2 is blank, so
    // laying out three notes would have to run past column 3.
    fx3.Row(1, "1 2 ~ 3");
    TCell& p3 = fx3.At(3, 1);
    p3.Attr = 0xB0;
    p3.CompressNotes() = {{'3', 0, 0, 0, 0}, {'5', 0, 0, 0, 0}, {'7', 0, 0, 0, 0}};
    const TPage page3 = fx3.Score().PageSets[0][0];
    Select(fx3.Score(), 3, 1, 3, 1);
    EXPECT_FALSE(JianpuEditor.ExpandPackedCell());
    EXPECT_EQ(fx3.Score().PageSets[0][0], page3);
}

TEST_F(JianpuPacking, GraceGroupAndGraceChord) {
    TScoreFixture fx(8, 3);
    fx.Row(1, "1_ 2_ 3");
    Select(fx.Score(), 0, 1, 1, 1);
    // The 0xC0 group packs columns 0 and 1 and stops at the selection, so column 2's '3' stays
    // where it is.
    ASSERT_TRUE(JianpuEditor.MakeGraceGroup(0xC0));
    EXPECT_EQ(fx.At(0, 1).Attr & 0xF0, 0xC0u);
    EXPECT_EQ(Codes(fx.At(0, 1)), (std::vector<int>{'1', '2'}));
    EXPECT_EQ(fx.At(1, 1).Note, 32);
    EXPECT_EQ(fx.At(2, 1).Note, '3');

    // Calling the command again on a cell that is already packed turns it into a grace chord. That
    // sets option bit 0x10000000, a 0.8 font ratio and a -7 vertical offset, and expanding clears
    // all three.
    ASSERT_TRUE(JianpuEditor.MakeGraceGroup(0xC0)); // already packed: a grace chord
    EXPECT_NE(fx.At(0, 1).option & 0x10000000u, 0u);
    EXPECT_FLOAT_EQ(fx.At(0, 1).fontSizeR, 0.8f);
    EXPECT_FLOAT_EQ(fx.At(0, 1).yAdj, -7.0f);

    Select(fx.Score(), 0, 1, 0, 1);
    ASSERT_TRUE(JianpuEditor.ExpandPackedCell());
    EXPECT_EQ(fx.At(0, 1).Note, '1');
    EXPECT_EQ(fx.At(1, 1).Note, '2');
    EXPECT_EQ(fx.At(0, 1).Attr & 0xF0, 0u);
    EXPECT_FLOAT_EQ(fx.At(0, 1).yAdj, 0.0f);
    EXPECT_EQ(fx.At(0, 1).option & 0x10000000u, 0u);
}

TEST_F(JianpuPacking, ThirdsAndDroppingNotes) {
    TScoreFixture fx(8, 3);
    fx.Row(1, "5 ~");
    Select(fx.Score(), 0, 1, 0, 1);
    // Each call adds one note a third above the chord's top note and records its own undo step. On
    // 5 this gives 7 and then 2, which lies in the next octave.
    JianpuEditor.AddThirdToChord();
    JianpuEditor.AddThirdToChord();
    const TCell& c = fx.At(0, 1);
    EXPECT_EQ(c.Attr & 0xF0, 0xB0u);
    EXPECT_EQ(Codes(c), (std::vector<int>{'5', '7', '2'}));
    EXPECT_EQ(Octaves(c), (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(fx.Score().Modified);
    EXPECT_EQ(Undo.UndoList.size(), 2u);

    TCell copy = c;
    // Works on a copy, so the page is left alone. Dropping notes down to one unpacks the cell
    // completely: the last note's code returns to Note and the packing nibble is cleared.
    JianpuEditor.DropLastCompressNote(copy);
    EXPECT_EQ(Codes(copy), (std::vector<int>{'5', '7'}));
    JianpuEditor.DropLastCompressNote(copy);
    EXPECT_TRUE(copy.CompressNotes().empty());
    EXPECT_EQ(copy.Note, '5');
    EXPECT_EQ(copy.Attr & 0xF0, 0u);
}

TEST_F(JianpuPacking, FlatFontMakesOneNoteCellsAndBack) {
    TScoreFixture fx(8, 3);
    fx.Row(1, "#2' - | ~");
    Select(fx.Score(), 0, 1, 3, 2);
    // The flat font gives every note and dash a packed list of one note; bar lines and blank cells
    // get none. 0xB1 keeps the sharp, 1, in the low nibble, and the two-row selection shrinks to
    // row 1.
    ASSERT_TRUE(JianpuEditor.ApplyFlatFont());
    EXPECT_EQ(fx.Score().SelRow1, 1);
    ASSERT_EQ(fx.At(0, 1).CompressNotes().size(), 1u);
    EXPECT_EQ(fx.At(0, 1).CompressNotes()[0].octave, 1);
    EXPECT_EQ(fx.At(0, 1).Attr, 0xB1u);
    ASSERT_EQ(fx.At(1, 1).CompressNotes().size(), 1u); // the dash too
    EXPECT_TRUE(fx.At(2, 1).CompressNotes().empty());  // not the bar line
    EXPECT_TRUE(fx.At(3, 1).CompressNotes().empty());  // nor the blank cell

    // Applying it a second time toggles the flat font off and restores the plain Attr of 1.
    ASSERT_TRUE(JianpuEditor.ApplyFlatFont());
    EXPECT_TRUE(fx.At(0, 1).CompressNotes().empty());
    EXPECT_EQ(fx.At(0, 1).Attr, 1u);

    // A chord keeps its notes.
    TCell& chord = fx.At(3, 1);
    chord.Note = '1';
    chord.Attr = 0xB0;
    chord.CompressNotes() = {{'1', 0, 0, 0, 0}, {'3', 0, 0, 0, 0}};
    const TCell before = chord;
    Select(fx.Score(), 3, 1, 3, 1);
    // A cell that already holds several packed notes counts as handled and is left exactly as it
    // was.
    ASSERT_TRUE(JianpuEditor.ApplyFlatFont());
    EXPECT_EQ(chord, before);

    // With the end column before the start column, the command returns false and leaves the
    // selection unchanged.
    Select(fx.Score(), 3, 1, 2, 1);
    EXPECT_FALSE(JianpuEditor.ApplyFlatFont());
    EXPECT_EQ(fx.Score().SelCol1, 3);
}

TEST_F(JianpuPacking, ExpandingAOneNoteCellKeepsTheNote) {
    TScoreFixture fx(6, 3);
    fx.Row(1, "2 ~");
    TCell& cell = fx.At(0, 1);
    cell.Attr = 0xB0;
    cell.UL = 1;
    // The single packed note carries dot 1 and accidental 2. On expanding, these replace the
    // cell's own values, while the cell's UL stays.
    cell.CompressNotes() = {{'5', 0, 1, 2, 0}};
    Select(fx.Score(), 0, 1, 0, 1);
    ASSERT_TRUE(JianpuEditor.ExpandPackedCell());
    EXPECT_EQ(cell.Note, '5');
    EXPECT_EQ(cell.dot, 1);
    EXPECT_EQ(cell.Attr, 2u);
    EXPECT_EQ(cell.UL, 1); // a vertical cell's own underline
    EXPECT_TRUE(cell.CompressNotes().empty());
    EXPECT_EQ(fx.At(1, 1).Note, 32);
}

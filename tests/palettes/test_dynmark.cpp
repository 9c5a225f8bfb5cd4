/*
 * Exercises the dynamic mark operations on a fixture score. It covers inserting marks over the
 * selection, changing their size and place under held modifier keys, flipping and deleting them,
 * multi-measure rests and chord building. Held keys and the chosen chord note reach the code
 * through PaletteHooks callbacks, which each test sets and then resets to nullptr so that later
 * tests do not inherit them. Undo counts rely on the fixture clearing the undo files first.
 */
#include <gtest/gtest.h>

#include "palettes/modTQDynMark.h"
#include "palettes/modTQPaletteHooks.h"
#include "tests/palettes/TQPaletteFixture.h"

namespace {

TEST(DynamicMarks, ACrescendoGoesIntoTheFirstCellOnlyAndUndoesInOneStep) {
    TPaletteFixture fx;
    fx.Row(2, "1 2 3 4 5 6 7 1 2 3");
    fx.Select(3, 2, 8, 2);
    // A mark over columns 3 to 8 is stored only in the start cell, whose iEnd and jEnd hold the
    // end column and row.
    InsertMark(4, true);
    EXPECT_EQ(fx.At(3, 2).markType, 4);
    EXPECT_EQ(fx.At(3, 2).iEnd, 8);
    EXPECT_EQ(fx.At(3, 2).jEnd, 2);
    for (int col = 4; col <= 8; ++col) EXPECT_EQ(fx.At(col, 2).markType, 0);
    // The whole insertion is one undo item, and undoing it returns iEnd to -1.
    EXPECT_EQ(Undo.UndoList.size(), 1u);
    Undo.UndoStep();
    EXPECT_EQ(fx.At(3, 2).markType, 0);
    EXPECT_EQ(fx.At(3, 2).iEnd, -1);
}

TEST(DynamicMarks, BarLineKindsAndTheGrandStaffBrace) {
    // One page is allocated on layer 1 so that the test can start on that layer.
    TPaletteFixture fx(16, 6, 1, 1);
    fx.Row(0, "&G 1").Row(3, "&F 1");
    CurLayer = 1;
    fx.Select(0, 0, 0, 3);
    // Kind 29 over the &G and &F cells in column 0 becomes kGrandStaffBrace reaching row 3, and
    // the insertion moves CurLayer back to 0.
    InsertMark(29, true);
    EXPECT_EQ(CurLayer, 0);
    EXPECT_EQ(fx.At(0, 0).markType, kGrandStaffBrace);
    EXPECT_EQ(fx.At(0, 0).jEnd, 3);
    // The same kind on ordinary cells is a plain mark.
    fx.Select(1, 0, 2, 3);
    InsertMark(29, true);
    EXPECT_EQ(fx.At(1, 0).markType, 29);
    EXPECT_EQ(fx.At(1, 0).iEnd, 2);
    // Kind 30 spans rows and leaves iEnd alone.
    fx.At(5, 1).iEnd = 7;
    fx.Select(5, 1, 9, 4);
    InsertMark(30, true);
    EXPECT_EQ(fx.At(5, 1).iEnd, 7);
    EXPECT_EQ(fx.At(5, 1).jEnd, 4);
}

TEST(DynamicMarks, AdjustmentsFollowTheModifierKeys) {
    TPaletteFixture fx;
    TModifierKeys held;
    // The lambda captures held by reference, so each later change to held is seen by the next
    // call.
    PaletteHooks().HeldModifiers = [&] { return held; };
    fx.Row(0, "1 2");
    fx.At(0, 0).markType = 4;
    fx.At(0, 0).markHAdj = 98;
    fx.Select(0, 0, 1, 0);
    held.shift = true;
    // Under Shift a step of 1 lifts markHAdj from 98 to 100.
    ChangeMarkHeight(1);
    EXPECT_EQ(fx.At(0, 0).markHAdj, 100);
    MoveMarkEnd(1); // Shift alone does not multiply here
    EXPECT_EQ(fx.At(0, 0).EndYAdj, 1);
    // Under the same Shift, MoveMark(-1) gives MarkY -5, while MoveMarkEnd above moved only by its
    // plain step.
    MoveMark(-1);
    EXPECT_EQ(fx.At(0, 0).MarkY, -5);
    held = {};
    ChangeMarkWidth(2);
    EXPECT_EQ(fx.At(0, 0).markWAdj, 2);
    EXPECT_EQ(fx.At(1, 0).markWAdj, 0); // no mark there
    // A zero argument resets: MoveMark(0) clears MarkY and EndYAdj, and ChangeMarkWidth(0) clears
    // both the width and the height adjustment.
    MoveMark(0);
    EXPECT_EQ(fx.At(0, 0).MarkY, 0);
    EXPECT_EQ(fx.At(0, 0).EndYAdj, 0);
    ChangeMarkWidth(0);
    EXPECT_EQ(fx.At(0, 0).markWAdj, 0);
    EXPECT_EQ(fx.At(0, 0).markHAdj, 0);
    held.ctrl = true;
    // Under Ctrl a step of -30 from 0 ends at -100.
    ChangeMarkHeight(-30);
    EXPECT_EQ(fx.At(0, 0).markHAdj, -100);
    // Cleared so the hook set here does not reach later tests.
    PaletteHooks().HeldModifiers = nullptr;
}

TEST(DynamicMarks, DeleteAndFlip) {
    TPaletteFixture fx;
    // Column 1 is built from the N:-1 picture, the Note -1 cell that DeleteMark treats
    // differently.
    fx.Row(0, "1 N:-1");
    for (int col : {0, 1}) {
        fx.At(col, 0).markType = 4;
        fx.At(col, 0).iEnd = 5;
        fx.At(col, 0).jEnd = 0;
        fx.At(col, 0).MarkY = 3;
        fx.At(col, 0).AdvPlay = {50, 60, 70, 0};
    }
    fx.Select(0, 0, 1, 0);
    // FlipMark(false) toggles the 0x80000 bit of option, so a second call clears it again.
    FlipMark(false);
    EXPECT_EQ(fx.At(0, 0).option & 0x80000u, 0x80000u);
    FlipMark(false);
    EXPECT_EQ(fx.At(0, 0).option & 0x80000u, 0u);
    fx.At(0, 0).markType = 66;
    // For markType 66, FlipMark(true) leaves the bit clear.
    FlipMark(true);
    EXPECT_EQ(fx.At(0, 0).option & 0x80000u, 0u);
    // Both selected cells are cleared. Column 0 gets markType 0 and iEnd -1, while the Note -1
    // cell keeps iEnd, takes jEnd -1 and MarkY 0, and has AdvPlay set back to 100, 100, 100, 0.
    DeleteMark();
    EXPECT_EQ(fx.At(0, 0).markType, 0);
    EXPECT_EQ(fx.At(0, 0).iEnd, -1);
    EXPECT_EQ(fx.At(1, 0).iEnd, 5); // Note -1 keeps its end column
    EXPECT_EQ(fx.At(1, 0).jEnd, -1);
    EXPECT_EQ(fx.At(1, 0).MarkY, 0);
    EXPECT_EQ(fx.At(1, 0).AdvPlay, (std::array<uint8_t, 4>{100, 100, 100, 0}));
}

TEST(DynamicMarks, FlippingASlurOnAChordFollowsTheChosenNote) {
    TPaletteFixture fx;
    // Column 1 holds a chord whose westChordArray has at least two entries.
    fx.Row(0, "&G W:3@2+2+2");
    fx.At(1, 0).markType = 56;
    fx.Select(1, 0, 1, 0);
    int chosen = 0;
    // Chosen note 1 is the main note and n above 1 is chord entry n - 2. Earlier flags stay set
    // from case to case, and 4 lies beyond the chord, so that case changes nothing.
    PaletteHooks().ChosenNote = [&] { return chosen; };
    struct Case {
        int chosen;
        uint32_t main, first, second;
    } cases[] = {
        {1, 0x80000, 0, 0}, // the main note
        {2, 0x80000, 0x80000, 0},
        {3, 0x80000, 0x80000, 0x80000},
        {4, 0x80000, 0x80000, 0x80000}, // beyond the chord: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        chosen = c.chosen;
        FlipMark(false);
        EXPECT_EQ(fx.At(1, 0).option & 0x80000u, c.main);
        EXPECT_EQ(fx.At(1, 0).westChordArray()[0].option & 0x80000u, c.first);
        EXPECT_EQ(fx.At(1, 0).westChordArray()[1].option & 0x80000u, c.second);
    }
    // Each flip was its own undo step. The first undo takes back case 4, which changed nothing,
    // and the second undo clears the second chord entry flipped in case 3.
    Undo.UndoStep();
    EXPECT_EQ(fx.At(1, 0).westChordArray()[1].option & 0x80000u, 0x80000u);
    Undo.UndoStep();
    EXPECT_EQ(fx.At(1, 0).westChordArray()[1].option & 0x80000u, 0u);
    PaletteHooks().ChosenNote = nullptr;
}

TEST(DynamicMarks, MultiMeasureRestAcceptsOneTo999Bars) {
    struct Case {
        const char* answer;
        int count;
    } cases[] = {{"0", 0}, {"1000", 0}, {"", 0}, {"x", 0}, {"-3", 0}, {"12a", 0},
                 {"1", 1}, {" 8 ", 8}, {"999", 999}};
    for (const Case& c : cases) EXPECT_EQ(ParseMeasureCount(c.answer), c.count) << c.answer;
    TPaletteFixture fx;
    fx.Select(2, 1, 5, 1);
    // Counts out of range return false and leave both the cells and the undo list untouched.
    EXPECT_FALSE(InsertMultiMeasureRest(0));
    EXPECT_FALSE(InsertMultiMeasureRest(1000));
    EXPECT_TRUE(Undo.UndoList.empty());
    EXPECT_EQ(fx.At(2, 1).markType, 0);
    EXPECT_TRUE(InsertMultiMeasureRest(12));
    // A rest stores markType 87 with the bar count in markHAdj.
    EXPECT_EQ(fx.At(2, 1).markType, 87);
    EXPECT_EQ(fx.At(2, 1).markHAdj, 12);
    Undo.UndoStep();
    EXPECT_EQ(fx.At(2, 1).markType, 0);
    EXPECT_EQ(fx.At(2, 1).markHAdj, 0);
}

TEST(DynamicMarks, ChordsWithAndWithoutArpeggio) {
    TPaletteFixture fx;
    fx.Row(0, "1 4 5'");
    fx.Select(0, 0, 2, 0);
    // The cell holding 1 gets three compressed notes, with codes 1, 5, 1 and the last one octave
    // up, plus mark 25 with MarkY -4 and EndYAdj 1 from the arpeggio flag; the cell holding 4 is
    // left as it was.
    AddChords(3, true);
    const TCell& c = fx.At(0, 0);
    ASSERT_EQ(c.CompressNotes().size(), 3u);
    EXPECT_EQ(c.CompressNotes()[0].code, '1');
    EXPECT_EQ(c.CompressNotes()[1].code, '5');
    EXPECT_EQ(c.CompressNotes()[1].octave, 0);
    EXPECT_EQ(c.CompressNotes()[2].code, '1');
    EXPECT_EQ(c.CompressNotes()[2].octave, 1);
    EXPECT_EQ(c.Note, 32);
    EXPECT_EQ(c.Attr, 0xB0u);
    EXPECT_EQ(c.markType, 25);
    EXPECT_EQ(c.MarkY, -4);
    EXPECT_EQ(c.EndYAdj, 1);
    EXPECT_EQ(fx.At(1, 0).Note, '4'); // '4' makes no chord
    EXPECT_EQ(fx.At(1, 0).markType, 0);

    TCell seven = TScoreFixture::Cell("5'");
    // Seven notes on 5' cycle 5, 1, 3 with the octave rising at each 1, so the octaves run 1, 2,
    // 2, 2, 3, 3, 3.
    ASSERT_TRUE(MakeJianpuChord(seven, 7));
    std::vector<int> codes, octaves;
    for (const auto& n : seven.CompressNotes()) {
        codes.push_back(n.code);
        octaves.push_back(n.octave);
    }
    EXPECT_EQ(codes, (std::vector<int>{'5', '1', '3', '5', '1', '3', '5'}));
    EXPECT_EQ(octaves, (std::vector<int>{1, 2, 2, 2, 3, 3, 3}));
    EXPECT_EQ(fx.At(2, 0).CompressNotes().size(), 3u);
    // The call without arpeggio still records its own undo item, which makes two with the first
    // call.
    AddChords(4, false);
    EXPECT_EQ(Undo.UndoList.size(), 2u);
}

} // namespace

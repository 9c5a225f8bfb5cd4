// Selection members of the menu commands, automatic Jianpu underlines,
// beat-group swaps, note shifts, Increase Underline and page backgrounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/modTQCursorKeys.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQStrings.h"
#include "tests/edit/TQEditFixture.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

// Reads the UL field of page 0, layer 0 cells in columns from..to inclusive of one row, so a call
// with to below from gives an empty vector.
std::vector<int> Underlines(TEditFixture& fx, int row, int from, int to) {
    std::vector<int> out;
    for (int c = from; c <= to; ++c)
        out.push_back(fx.At(c, row).UL);
    return out;
}

} // namespace

// Row 1 is blank, so a selection inside it keeps columns 1..8; once the selection reaches row 2,
// whose only content is '1' at column 3 and '2' at column 5, TrimSelection narrows it to columns
// 3..5.
TEST(SelectionMembers, TrimKeepsColumnsOfBlankRows) {
    TEditFixture fx(10, 6);
    fx.Row(2, "~ ~ ~ 1 ~ 2");
    fx.Select(1, 1, 8, 1);
    fx.win.TrimSelection();
    EXPECT_EQ(fx.win.SelCol0, 1);
    EXPECT_EQ(fx.win.SelCol1, 8);
    fx.Select(1, 1, 8, 2);
    fx.win.TrimSelection();
    EXPECT_EQ(fx.win.SelCol0, 3);
    EXPECT_EQ(fx.win.SelCol1, 5);
}

// Each case steps the font size of the text cell at column 0 while the note cell at column 1 keeps
// its start size: 19.5 + 1 gives 20 and 1 - 10 or 2 - 100 give 0.3, so the results stay between
// 0.3 and 20, while 1 + 0.5 gives 1.5 unclamped.
TEST(SelectionMembers, FontSizeStepsAndReset) {
    struct Case {
        float start, step, expected;
    } cases[] = {
        {19.5f, 1.0f, 20.0f}, {1.0f, -10.0f, 0.3f}, {2.0f, -100.0f, 0.3f}, {1.0f, 0.5f, 1.5f},
    };
    for (const Case& c : cases) {
        TEditFixture fx(10, 6);
        fx.Row(1, "\"ab\" 1");
        fx.At(0, 1).fontSizeR = c.start;
        fx.At(1, 1).fontSizeR = c.start;
        fx.Select(0, 1, 1, 1);
        fx.win.ChangeFontSize(c.step);
        EXPECT_FLOAT_EQ(fx.At(0, 1).fontSizeR, c.expected) << c.start << " " << c.step;
        EXPECT_FLOAT_EQ(fx.At(1, 1).fontSizeR, c.start) << "a note keeps its size";
        fx.win.ResetFontSize();
        EXPECT_FLOAT_EQ(fx.At(0, 1).fontSizeR, 1.0f);
    }
}

// The traced cases bound the rate: absolute 80 gives 65 and relative +10 on 60 gives 65 rather
// than 70, relative -50 on -20 gives -35 rather than -70, absolute 30 is kept, and absolute -1 on
// a rate of 40 gives 15.
TEST(SelectionMembers, ShrinkRatesAreClamped) {
    struct Case {
        int value;
        bool relative;
        int start, expected;
    } cases[] = {
        {80, false, 0, 65}, {-50, true, -20, -35}, {-1, false, 40, 15}, {10, true, 60, 65}, {30, false, 0, 30},
    };
    for (const Case& c : cases) {
        TEditFixture fx(10, 6);
        fx.Row(1, "1");
        fx.At(0, 1).shrinkRate = c.start;
        fx.Select(0, 1, 0, 1);
        fx.win.ChangeShrinkRate(c.value, c.relative);
        EXPECT_EQ(fx.At(0, 1).shrinkRate, c.expected) << c.value;
    }
}

// In these three calls the middle value comes back one higher when the first value is not below
// the third, as with (5,0,3) and (5,2,5), and unchanged when it is below, as with (3,0,5).
TEST(SelectionMembers, NextChordOctave) {
    EXPECT_EQ(TMainControl::NextChordOctave(3, 0, 5), 0);
    EXPECT_EQ(TMainControl::NextChordOctave(5, 0, 3), 1);
    EXPECT_EQ(TMainControl::NextChordOctave(5, 2, 5), 3);
}

// Of the six Western codes after the clef, 3, 21, 7 and 22 each go up by one while 8 and 27 stay,
// and exactly two highlights are left, starting at columns 1 and 3.
TEST(SelectionMembers, HalveRowValues) {
    TEditFixture fx(10, 6);
    fx.Row(1, "&G W:8@0 W:3@0 W:27 W:21 W:7@0 W:22");
    fx.win.HalveRowValues(1, true);
    std::vector<int> codes;
    for (int c = 1; c <= 6; ++c)
        codes.push_back(fx.At(c, 1).Note);
    EXPECT_EQ(codes, std::vector<int>({8, 4, 27, 22, 8, 23}));
    ASSERT_EQ(fx.win.Highlights.size(), 2u);
    EXPECT_EQ(fx.win.Highlights[0].col0, 1);
    EXPECT_EQ(fx.win.Highlights[1].col0, 3);

    // Jianpu: a plain note held on by a dash is highlighted up to the dash.
    fx.win.Highlights.clear();
    // Columns: 0 '1', 1 empty, 2 dash, 3 '2_', 4 dot, 5 rest, 6 bar, 7 '3'; each underline count
    // rises by one (2_ from 1 to 2, the rest and the 3 from 0 to 1), except the 1 held on by the
    // dash, which stays at 0 and is highlighted over columns 0..2.
    fx.Row(2, "1 ~ - 2_ . 0 | 3");
    fx.win.HalveRowValues(2, false);
    EXPECT_EQ(Underlines(fx, 2, 0, 7), std::vector<int>({0, 0, 0, 2, 0, 1, 0, 1}));
    ASSERT_EQ(fx.win.Highlights.size(), 1u);
    EXPECT_EQ(fx.win.Highlights[0].col0, 0);
    EXPECT_EQ(fx.win.Highlights[0].col1, 2);
    int dash = -1;
    // The 3 at column 7 is the row's last token, so no dash holds it.
    EXPECT_FALSE(fx.win.IsHeldByDash(7, 2, dash));
}

// Each row is underlined with the given beat kind: "1 2 3 |" gets one underline per note with kind
// 1 but 1,2,2 with kind 0; "1 2 3 4 |" gets 2 each with kind 0 and 3 each with kind 2; a note
// followed by a dot under kind 0 gets none.
TEST(AutoUnderline, BeatGroups) {
    struct Case {
        const char* row;
        int beatKind;
        std::vector<int> expected; // columns 0..size-1
    } cases[] = {
        {"1 2 3 |", 1, {1, 1, 1, 0}},
        {"1. 2 3 |", 1, {1, 2, 1, 0}},
        {"1 . |", 0, {0, 0, 0}},
        {"1 2 |", 0, {1, 1, 0}},
        {"1. 2 |", 0, {1, 2, 0}},
        {"1 2 3 |", 0, {1, 2, 2, 0}},
        {"1 2 3 4 |", 0, {2, 2, 2, 2, 0}},
        {"1 2 3 4 |", 2, {3, 3, 3, 3, 0}},
        {"1 2 3 4 5 6 7 1 |", 0, {3, 3, 3, 3, 3, 3, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        TEditFixture fx(12, 6);
        fx.Row(1, c.row);
        int beat = c.beatKind;
        // The row is passed as the page 0, layer 0 row vector together with its index, and the
        // beat kind goes in through a variable.
        fx.win.AutoUnderlineJianpuRow(fx.win.PageSets[0][0][1], 1, false, beat);
        EXPECT_EQ(Underlines(fx, 1, 0, static_cast<int>(c.expected.size()) - 1), c.expected) << c.row;
    }
}

// Row 2 is "1 2 3 |" in columns 0..3, then T:6/8 at column 4 and "1 2 3 4 |" in columns 5..9; the
// 3/4 signature on row 0 makes row 2's beat kind 1, so the first group gets 1 each, and after the
// 6/8 the group gets 3 each.
TEST(AutoUnderline, TimeSignatureSetsTheBeatKind) {
    TEditFixture fx(12, 6);
    fx.Row(0, "T:3/4");
    fx.Row(2, "1 2 3 | T:6/8 1 2 3 4 |");
    EXPECT_EQ(fx.win.FindBeatKind(2), 1);
    EXPECT_EQ(fx.win.FindBeatKind(0), 0);
    fx.Select(0, 2, 0, 2);
    fx.win.Selected1();
    EXPECT_EQ(Underlines(fx, 2, 0, 3), std::vector<int>({1, 1, 1, 0}));
    EXPECT_EQ(Underlines(fx, 2, 5, 8), std::vector<int>({3, 3, 3, 3}));
    EXPECT_EQ(fx.win.SelCol1, 11); // a one-column selection takes the whole row
}

// The three small notes '1', '2', '3' of the cell get underline values 1, 2, 2 in their value
// field.
TEST(AutoUnderline, SmallNotesOfAShrunkCell) {
    TEditFixture fx(12, 6);
    TCell& cell = fx.At(0, 1);
    cell.Attr = 0xA0;
    for (int code : {'1', '2', '3'}) {
        TCompressNote n;
        n.code = code;
        cell.CompressNotes().push_back(n);
    }
    fx.win.AutoUnderlineSmallNotes(cell);
    std::vector<int> ul;
    for (const TCompressNote& n : cell.CompressNotes())
        ul.push_back(n.value);
    EXPECT_EQ(ul, std::vector<int>({1, 2, 2}));
}

// Stepping past the ends of the degree range wraps and reports the octave through the last
// pointer: 7 up one gives 1 with octave +1, and 1 down one gives 7 with octave -1; 0 stays 0, and
// steps inside the range leave the octave at 0.
TEST(NoteShift, StepDegree) {
    struct Case {
        int note, steps, expected, octave;
    } cases[] = {
        {'7', 1, '1', 1}, {'1', -1, '7', -1}, {'0', 1, '0', 0}, {'3', 1, '4', 0}, {'3', -1, '2', 0},
    };
    for (const Case& c : cases) {
        int octave = 0;
        EXPECT_EQ(TMainControl::StepDegree(c.note, c.steps, nullptr, &octave), c.expected) << char(c.note);
        EXPECT_EQ(octave, c.octave) << char(c.note);
    }
}

// The selection spans columns 0..3 of rows 1 and 2: the first click turns 7 into 1 with dot 1,
// turns 2' into 3, leaves the quoted text "7" alone, and moves the Western note from position 2 to
// 1; the second click gives the 5 dot -1 and moves the Western note from 1 to 8.
TEST(NoteShift, ShiftNotesOfTheSelection) {
    TEditFixture fx(12, 6);
    fx.Row(1, "7 2' \"7\" 5");
    fx.Row(2, "&G W:3@2");
    fx.Select(0, 1, 3, 2);
    fx.win.mit1vaHigherClick();
    EXPECT_EQ(fx.At(0, 1).Note, '1');
    EXPECT_EQ(fx.At(0, 1).dot, 1);
    EXPECT_EQ(fx.At(1, 1).Note, '3');
    EXPECT_EQ(fx.At(2, 1).Text().str(), "7"); // not a note cell
    EXPECT_FLOAT_EQ(fx.At(1, 2).yAdj, 1.0f);
    fx.win.mit8vaLowerClick();
    EXPECT_EQ(fx.At(3, 1).dot, -1);
    EXPECT_FLOAT_EQ(fx.At(1, 2).yAdj, 8.0f);
    // Not cellType 0: unchanged.
    TCell other = TScoreFixture::Cell("5");
    other.cellType = 1;
    const TCell before = other;
    fx.win.ShiftCell(other, 7);
    EXPECT_EQ(other, before);
}

// With the cursor on the 1_ at column 0, the underlines 1,2,2 become 2,2,1 and the selection stays
// at column 0; a second swap gives 1,2,2 back, and on the Western row the swap moves the 5 to
// column 1 and the 4 to column 3, which one undo step reverses.
TEST(BeatSwap, SwappingTwiceRestores) {
    TEditFixture fx(12, 6);
    fx.Row(1, "1_ 2__ 3__ |");
    fx.Row(2, "&G W:4@0 W:5@0 W:5@0");
    fx.Select(0, 1, 0, 1);
    fx.win.btnSwapUnderline();
    EXPECT_EQ(Underlines(fx, 1, 0, 2), std::vector<int>({2, 2, 1}));
    EXPECT_EQ(fx.win.SelCol1, 0);
    fx.win.btnSwapUnderline();
    EXPECT_EQ(Underlines(fx, 1, 0, 2), std::vector<int>({1, 2, 2}));
    fx.Select(1, 2, 1, 2);
    fx.win.btnSwapUnderline();
    EXPECT_EQ(fx.At(1, 2).Note, 5);
    EXPECT_EQ(fx.At(3, 2).Note, 4);
    Undo.UndoStep();
    EXPECT_EQ(fx.At(1, 2).Note, 4);
    EXPECT_EQ(fx.At(3, 2).Note, 5);
}

// The Western code 4 at column 2 becomes 5, and the Jianpu underlines 0,1 become 1,2; exactly one
// message, id 1033, is shown, whose text holds the count 3 directly before string 1039, and three
// highlights are left.
TEST(IncreaseUnderline, ReportsTheShortestNotes) {
    TEditFixture fx(12, 6);
    fx.Row(1, "&G W:8@0 W:4@0 W:27 W:8@2");
    fx.Row(3, "1 2_");
    fx.win.mitIncreaseUnderline();
    EXPECT_EQ(fx.At(2, 1).Note, 5);
    EXPECT_EQ(Underlines(fx, 3, 0, 1), std::vector<int>({1, 2}));
    ASSERT_EQ(fx.messages.shown.size(), 1u);
    EXPECT_EQ(fx.messages.shown[0].id, 1033);
    // string 1033, the count, string 1039
    EXPECT_NE(fx.messages.shown[0].text.find("3" + GetStringById(1039)), std::string::npos);
    EXPECT_EQ(fx.win.Highlights.size(), 3u);
}

// Four pages; a background is an image cell at column 0, row 0 of a page with code 200119 and the
// file name as its text.
TEST(PageBackground, RemoveStopAndSet) {
    TEditFixture fx(12, 6, 4);
    auto bg = [](const char* file) {
        TCell c;
        c.cellType = ctImage;
        c.Note = 200119;
        c.Text() = file;
        return c;
    };
    fx.At(0, 0, 0) = bg("a.png");
    fx.win.CurPage = 2;
    // Page 2 has no background file of its own, though page 0 has one.
    EXPECT_EQ(fx.win.CurrentBackgroundFile(), "");
    // Called from page 2, the removal clears page 0's background cell, and one undo step brings it
    // back.
    fx.win.RemoveBackgroundImage();
    EXPECT_TRUE(IsEmptyCell(fx.At(0, 0, 0)));
    Undo.UndoStep();
    EXPECT_EQ(fx.At(0, 0, 0).Text().str(), "a.png");

    fx.win.CurPage = 2;
    // Stopping on page 2 writes a background cell with empty text at page 2's origin and leaves
    // page 0's file alone.
    fx.win.StopBackgroundImage();
    EXPECT_EQ(fx.At(0, 0, 2).Note, 200119);
    EXPECT_TRUE(fx.At(0, 0, 2).Text().empty());
    EXPECT_EQ(fx.At(0, 0, 0).Text().str(), "a.png");

    fx.win.CurPage = 3;
    fx.win.SetBackgroundImage("b.jpg", false);
    EXPECT_EQ(fx.win.CurrentBackgroundFile(), "b.jpg");
    EXPECT_EQ(fx.At(0, 0, 3).shrinkRate, 1);
    fx.win.CurPage = 1;
    fx.win.StopBackgroundImage(); // from page 0's background on
    EXPECT_EQ(fx.At(0, 0, 1).Note, 200119);
}

// Three png files and one jpg: stepping forward from c.png gives a.png rather than d.jpg, stepping
// back from a.png stays on a.png, and stepping back from c.png gives b.png.
TEST(SidePicture, StepsThroughTheFolder) {
    tqtest::TempDir dir;
    for (const char* name : {"a.png", "b.png", "c.png", "d.jpg"})
        std::ofstream(dir / name) << "x";
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string(), c = (dir / "c.png").string();
    EXPECT_EQ(TMainControl::StepSideImageFile(a, 1), b);
    EXPECT_EQ(TMainControl::StepSideImageFile(c, 1), a); // wraps to the first
    EXPECT_EQ(TMainControl::StepSideImageFile(a, -1), a); // stops at the first
    EXPECT_EQ(TMainControl::StepSideImageFile(c, -1), b);
}

// Each find returns the text or file name of the first matching cell and moves the selection start
// onto it, text "ab" at (2,1) and image "pic.png" at (1,2); over the empty area both return "",
// until a background is set, which the image find then returns.
TEST(SelectionMembers, FindTextAndImageCellsMoveTheCursor) {
    TEditFixture fx(12, 6);
    fx.Row(1, "1 ~ \"ab\"");
    TCell& img = fx.At(1, 2);
    img.cellType = ctImage;
    img.Text() = "pic.png";
    fx.Select(0, 1, 3, 2);
    EXPECT_EQ(fx.win.FindTextCellInSelection(), "ab");
    EXPECT_EQ(fx.win.SelCol0, 2);
    EXPECT_EQ(fx.win.SelRow0, 1);
    fx.Select(0, 1, 3, 2);
    EXPECT_EQ(fx.win.FindImageCellInSelection(), "pic.png");
    EXPECT_EQ(fx.win.SelCol0, 1);
    EXPECT_EQ(fx.win.SelRow0, 2);
    // no image: the page background's picture
    fx.Select(3, 3, 4, 4);
    EXPECT_EQ(fx.win.FindTextCellInSelection(), "");
    EXPECT_EQ(fx.win.FindImageCellInSelection(), "");
    fx.win.SetBackgroundImage("back.jpg", false);
    EXPECT_EQ(fx.win.FindImageCellInSelection(), "back.jpg");
}

// On page 1 the 3/4 signature from row 0 of page 0 still applies, so "1 2 3 |" gets 1,1,1 while
// page 0 stays untouched; the all-pages command also sets CurPage to 0 and leaves a single undo
// step for both pages.
TEST(AutoUnderline, CurrentPageAndAllPages) {
    TEditFixture fx(12, 6, 2);
    fx.Row(0, "T:3/4", 0);
    fx.Row(2, "1 2 3 |", 0);
    fx.Row(1, "&G W:3@0 W:3@0", 0);
    fx.Row(2, "1 2 3 |", 1);
    fx.win.CurPage = 1;
    fx.win.mitCurrentPage(); // the time signature of the earlier page counts
    std::vector<int> p1;
    for (int c = 0; c <= 3; ++c)
        p1.push_back(fx.At(c, 2, 1).UL);
    EXPECT_EQ(p1, std::vector<int>({1, 1, 1, 0}));
    EXPECT_EQ(Underlines(fx, 2, 0, 3), std::vector<int>({0, 0, 0, 0})); // page 0 untouched
    Undo.UndoStep();
    EXPECT_EQ(fx.At(0, 2, 1).UL, 0);

    fx.win.mitAutoLineAll();
    EXPECT_EQ(Underlines(fx, 2, 0, 3), std::vector<int>({1, 1, 1, 0}));
    EXPECT_EQ(fx.At(1, 2, 1).UL, 1);
    EXPECT_EQ(fx.win.CurPage, 0);
    Undo.UndoStep(); // one step takes every page back
    EXPECT_EQ(fx.At(0, 2, 0).UL, 0);
    EXPECT_EQ(fx.At(0, 2, 1).UL, 0);
}

// Columns: 0 bar, 1..3 the notes 1_ 2_ 3_, 4 empty, 5 '5'; from the empty column 4 the run at
// columns 1..3 becomes one shrink cell at column 1 holding three notes, and a click on that cell
// splits it again so that 1 and 3 stand in columns 1 and 3.
TEST(Shrink, OneColumnTakesTheNoteRunAndASecondClickSplitsIt) {
    TEditFixture fx(12, 6);
    fx.Row(1, "| 1_ 2_ 3_ ~ 5");
    // an empty cell right of the run: the cursor steps left onto it and takes the run
    fx.Select(4, 1, 4, 1);
    fx.win.btnShrinkClick();
    EXPECT_TRUE(IsShrinkCell(fx.At(1, 1)));
    EXPECT_EQ(fx.At(1, 1).CompressNotes().size(), 3u);
    EXPECT_EQ(fx.At(5, 1).Note, '5'); // not part of the run
    EXPECT_TRUE(fx.win.Modified);
    fx.Select(1, 1, 1, 1);
    fx.win.btnShrinkClick();
    EXPECT_FALSE(IsShrinkCell(fx.At(1, 1)));
    EXPECT_EQ(fx.At(1, 1).Note, '1');
    EXPECT_EQ(fx.At(3, 1).Note, '3');
}

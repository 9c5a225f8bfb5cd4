// Grand-staff commands: conversion with room made below treble staves, decoupling
// and combining.
#include <gtest/gtest.h>

#include <functional>

#include "edit/modTQGrandStaff.h"
#include "tests/edit/TQEditFixture.h"

namespace {

// Pairs a display name with the command under test, so one test body checks both conversion
// commands; the name becomes the suffix of each instantiated test.
struct ConvertCase {
    const char* name;
    std::function<void()> run;
};

class GrandStaffConvert : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(GrandStaffConvert, TrebleStaffGetsABassStaffThreeRowsBelow) {
    TEditFixture fx(12, 12);
    fx.Row(0, "\"Title\"");
    fx.Row(2, "&G/2{iEnd=9} W:3@2 W:3@1 |");
    fx.Row(3, "\"lyric\"");
    // The selection covers the whole treble row, columns 0 to 11, so the staff header in column 0
    // is inside it.
    fx.Select(0, 2, 11, 2);
    int playRule = 0; // the play window is told to play all staffs
    // Counts the calls the command makes to the play-rule hook; exactly one is expected per
    // conversion.
    GrandStaffHooks().AdjustPlayRule = [&] { ++playRule; };
    GetParam().run();
    // The lambda captures playRule by reference, so leaving it installed would let later tests
    // call into a dead local.
    GrandStaffHooks().AdjustPlayRule = nullptr;
    EXPECT_EQ(playRule, 1);
    const TCell& upper = fx.At(0, 2);
    EXPECT_EQ(upper.Note, -1);
    EXPECT_EQ(upper.markType, kGrandStaffBrace);
    // The brace reaches down to the bass header: 2 plus the three rows that separate the staves
    // gives 5.
    EXPECT_EQ(upper.jEnd, 5);
    const TCell& lower = fx.At(0, 5);
    EXPECT_EQ(lower.Note, -2);
    // Attr 2 is the key carried by the treble header's "/2", copied to the bass header.
    EXPECT_EQ(lower.Attr, 2u); // the same key
    EXPECT_EQ(lower.iEnd, 9);  // the same staff length
    EXPECT_EQ(lower.jEnd, 5);
    EXPECT_EQ(lower.markType, 0);
    // The note at column 1 of row 2 still has the value 3 written by the first "W:3" in the row
    // picture.
    EXPECT_EQ(fx.At(1, 2).Note, 3); // the treble notes stay
    EXPECT_EQ(fx.At(0, 0).Text(), "Title");
    EXPECT_EQ(fx.At(0, 3).Text(), ""); // two lines of room
    EXPECT_EQ(fx.At(0, 5 + 1).Text(), ""); // the bass header took the lyric line's old place + 2
    EXPECT_TRUE(fx.win.Modified);
    EXPECT_FALSE(Undo.UndoList.empty());
}

// The name generator returns the case name, so the two runs show up as the Selected and AllPages
// variants.
INSTANTIATE_TEST_SUITE_P(Commands, GrandStaffConvert,
                         ::testing::Values(ConvertCase{"Selected", ConvertToGrandStaffSelected},
                                           ConvertCase{"AllPages", ConvertToGrandStaffAllPages}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrandStaff, UndoTakesTheSelectedConversionBack) {
    // A 0 by 0 fixture keeps the default paper's grid, which the undo snapshot also restores.
    TEditFixture fx(0, 0); // the default paper's grid, which a snapshot keeps
    fx.Row(2, "&G{iEnd=9} W:3@2");
    const TPageSets before = fx.win.PageSets;
    fx.Select(0, 2, 9, 2);
    ConvertToGrandStaffSelected();
    ASSERT_EQ(fx.At(0, 5).Note, -2);
    // Makes sure the conversion really changed the pages; otherwise the undo comparison below
    // would pass without testing anything.
    ASSERT_FALSE(fx.win.PageSets == before);
    Undo.UndoStep();
    // (Drawing the page writes run-time fields of the staff's cells: compare the rest.)
    const TPage& page = fx.win.PageSets[0][0];
    // The check starts at row 3 because drawing writes run-time fields into row 2's staff cells.
    // Every later row must match the snapshot exactly, so the inserted rows are gone again.
    for (size_t r = 3; r < page.size(); ++r)
        EXPECT_TRUE(page[r] == before[0][0][r]) << r;
    EXPECT_EQ(page[2][0].markType, 0);
    EXPECT_EQ(page[2][0].jEnd, before[0][0][2][0].jEnd);
    EXPECT_EQ(page[2][1].Note, 3);
}

// A staff on row 10 of 12 would need its bass staff on row 13, which is past the page end. The
// whole staff therefore moves to a new page 1, where it stands on row 1 and its bass staff on row
// 4 (1 + 3).
TEST(GrandStaff, TrebleStaffInTheLastRowsMovesToTheNextPage) {
    TEditFixture fx(12, 12);
    fx.Row(10, "&G{iEnd=9} W:3@2");
    ConvertToGrandStaffAllPages();
    ASSERT_EQ(fx.win.PageSets[0].size(), 2u);
    // No treble header (Note -1) may be left on any row of page 0.
    for (int r = 0; r < 12; ++r)
        EXPECT_NE(fx.At(0, r, 0).Note, -1) << "page 0 row " << r;
    // The staff stands on page 1 with a line above it and its bass staff below.
    EXPECT_EQ(fx.At(0, 1, 1).Note, -1);
    EXPECT_EQ(fx.At(0, 1, 1).markType, kGrandStaffBrace);
    EXPECT_EQ(fx.At(0, 1, 1).jEnd, 4);
    EXPECT_EQ(fx.At(0, 4, 1).Note, -2);
    EXPECT_EQ(fx.At(1, 1, 1).Note, 3);
    // Adding the page does not move the current page.
    EXPECT_EQ(fx.win.CurPage, 0);
    EXPECT_EQ(fx.win.PageCount, 2);
}

TEST(GrandStaff, DecoupleLeavesBothStaves) {
    // The third argument gives two pages, and each page gets a braced treble staff on row 2 and a
    // bass staff on row 5.
    TEditFixture fx(12, 12, 2);
    for (int p = 0; p < 2; ++p)
        fx.Row(2, "&G{mark=54191118,jEnd=5,iEnd=9}", p).Row(5, "&F{iEnd=9}", p);
    fx.Select(0, 0, 11, 11);
    DecoupleGrandStaffSelected();
    EXPECT_EQ(fx.At(0, 2).markType, 0);
    // Once decoupled, jEnd falls back to the header's own row, 2, instead of the bass row 5.
    EXPECT_EQ(fx.At(0, 2).jEnd, 2);
    EXPECT_EQ(fx.At(0, 2).Note, -1);
    EXPECT_EQ(fx.At(0, 5).Note, -2);
    EXPECT_EQ(fx.At(0, 2, 1).markType, kGrandStaffBrace); // another page: untouched
    EXPECT_TRUE(fx.win.Modified);

    fx.win.CurPage = 1;
    DecoupleGrandStaffAll();
    EXPECT_EQ(fx.At(0, 2, 1).markType, 0);
    EXPECT_EQ(fx.At(0, 5, 1).Note, -2);
    // DecoupleGrandStaffAll goes back to page 0 after walking every page.
    EXPECT_EQ(fx.win.CurPage, 0);
    // Nothing left to decouple: no undo item, nothing changes.
    const size_t items = Undo.UndoList.size();
    // With no brace left on rows 0 to 11, the call returns false and pushes no undo item.
    EXPECT_FALSE(DecoupleGrandStaffRows(0, 11));
    EXPECT_EQ(Undo.UndoList.size(), items);
}

// Three staves sit on rows 1, 3 and 5, and the first carries a stale mark=30 and jEnd=5. Combining
// braces only the first pair, sets jEnd to 3, leaves the third staff unmarked, and records a
// single undo step.
TEST(GrandStaff, CombiningThreeStavesJoinsTheFirstTwo) {
    TEditFixture fx(12, 12);
    fx.Row(1, "&G{iEnd=9,mark=30,jEnd=5}");
    fx.Row(3, "&F{iEnd=9}");
    fx.Row(5, "&G{iEnd=9}");
    fx.Select(0, 0, 11, 11);
    mitCombineasGrandStaffClick();
    EXPECT_EQ(fx.At(0, 1).markType, kGrandStaffBrace);
    EXPECT_EQ(fx.At(0, 1).jEnd, 3);
    EXPECT_EQ(fx.At(0, 1).dot, 0);
    EXPECT_EQ(fx.At(0, 3).markType, 0);
    EXPECT_EQ(fx.At(0, 5).markType, 0);
    EXPECT_TRUE(fx.win.Modified);
    EXPECT_EQ(Undo.UndoList.size(), 1u);
}

// The selection holds only a bass staff, so there is nothing to convert: the pages, the undo list
// and the Modified flag all stay as they were.
TEST(GrandStaff, SelectionWithoutTrebleStaffChangesNothing) {
    TEditFixture fx(12, 12);
    fx.Row(2, "&F{iEnd=9} W:3@2");
    const TPageSets before = fx.win.PageSets;
    fx.Select(0, 0, 11, 11);
    ConvertToGrandStaffSelected();
    EXPECT_TRUE(fx.win.PageSets == before);
    EXPECT_TRUE(Undo.UndoList.empty());
    EXPECT_FALSE(fx.win.Modified);
}

TEST(GrandStaff, CombineNeedsHeadersInOneColumn) {
    TEditFixture fx(12, 12);
    fx.Row(1, "&G{iEnd=9}");
    // The leading "~" puts the bass header in column 1, while the treble header is in column 0.
    // Because of that, combining returns false and records no undo step.
    fx.Row(3, "~ &F{iEnd=9}");
    fx.Select(0, 0, 11, 11);
    EXPECT_FALSE(CombineAsGrandStaff());
    EXPECT_TRUE(Undo.UndoList.empty());
}

} // namespace

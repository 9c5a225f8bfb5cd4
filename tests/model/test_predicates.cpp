// Cell predicates: the code sets, the cell tests and the address forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/modTQPredicates.h"
#include "tests/support/TQScoreFixture.h"

namespace {

// A predicate over int, with codes it must accept and neighbours it must refuse. The neighbours
// mostly sit one step past a range's ends, so an off-by-one at either boundary fails a case.
struct CodeSetCase {
    const char* name;
    std::function<bool(int)> test;
    std::vector<int> members;
    std::vector<int> others;
};

TEST(CodeSets, MembersAndNeighbours) {
    // Several sets are not plain intervals. WestRestCode takes 19 to 27 and 87 but refuses 28 and
    // 86. BarLineCode takes 173 and 177 yet refuses 174 and 176. WestValueCode joins the note and
    // rest codes and refuses the 10 between them.
    const std::vector<CodeSetCase> cases = {
        {"JianpuDigit", IsJianpuDigit, {'0', '1', '7'}, {'8', '/', -73, 32}},
        {"JianpuNoteDigit", IsJianpuNoteDigit, {'1', '4', '7'}, {'0', '8'}},
        {"JianpuNoteChar", IsJianpuNoteChar, {'0', '7', -73, 'x', 'X', '*'}, {-106, '8', ' ', '-'}},
        {"JianpuInputChar", IsJianpuInputChar, {'3', ' ', '.', ',', '\'', '_', -73}, {'-', '|', '9'}},
        {"BarLineChar", IsBarLineChar, {'|', 'i', 'I', ':', ';', 'l'}, {'L', '!', '1'}},
        {"BarLineCode", IsBarLineCode, {58, 60, 63, 173, 177}, {57, 64, 172, 174, 176, 178}},
        {"BarLineMarkType", IsBarLineMarkType, {29, 30, 71, 93, 54191118}, {28, 72, 73, 0}},
        {"JianpuSystemMarkType", IsJianpuSystemMarkType, {71, 73, 25}, {72, 26, 0}},
        {"WestNoteCode", IsWestNoteCode, {1, 9}, {0, 10, 19}},
        {"WestRestCode", IsWestRestCode, {19, 23, 27, 87}, {18, 28, 86, 88}},
        {"WestValueCode", IsWestValueCode, {1, 9, 19, 87}, {0, 10, 28}},
        {"FlaggedWestNoteCode", IsFlaggedWestNoteCode, {4, 9}, {3, 10}},
        {"AccidentalSymbolCode", IsAccidentalSymbolCode, {14, 15, 41, 119, 120, 121, 147, 148, 149},
         {13, 16, 40, 42, 118, 122, 146, 150}},
        {"OrnamentCode", IsOrnamentCode, {4, 88, 107, 108, 141, 142, 143}, {5, 87, 106, 109, 140, 144}},
        {"PercussionSyllableCode", IsPercussionSyllableCode, {10000, 10029}, {9999, 10030}},
        {"KeyWithoutFlats", IsKeyWithoutFlats, {0, 5, 13, 14}, {-1, 6, 12, 15}},
        // -7 counts as a clef like the other header clefs; -8 does not.
        {"ClefCode", IsClefCode, {-1, -4, -6, -7, -15}, {0, -8, -14, -16}},
    };
    // The loop hides which row failed, so each message carries the set's name and the code.
    for (const auto& c : cases) {
        for (int code : c.members)
            EXPECT_TRUE(c.test(code)) << c.name << " " << code;
        for (int code : c.others)
            EXPECT_FALSE(c.test(code)) << c.name << " " << code;
    }
}

// The boolean changes how x and X are judged: with true a lower-case x is refused, with false an
// upper-case X is accepted. The listed digits, bar, space, dot, star, parentheses and dash pass
// either way, and 8 never does.
TEST(CodeSets, LineCharactersAndValueCodes) {
    for (int ch : {'0', '7', '|', ' ', '.', '*', '(', ')', '-'}) {
        EXPECT_TRUE(IsJianpuLineChar(ch, true)) << ch;
        EXPECT_TRUE(IsJianpuLineChar(ch, false)) << ch;
    }
    EXPECT_FALSE(IsJianpuLineChar('x', true));
    EXPECT_TRUE(IsJianpuLineChar('X', false));
    EXPECT_FALSE(IsJianpuLineChar('8', false));

    // The flag switches the kind of value tested: with true the number 20 passes and the character
    // 3 fails, with false the character 0 passes and the number 3 fails.
    EXPECT_TRUE(IsValueCode(20, true));
    EXPECT_FALSE(IsValueCode('3', true));
    EXPECT_TRUE(IsValueCode('0', false));
    EXPECT_FALSE(IsValueCode(3, false));
}

// kNoAttr, which a later message calls -1, has every bit set, so each attribute test must refuse
// it before looking at bits. Otherwise all of them would answer true.
TEST(AttrTests, NoAttributeMatchesNothing) {
    EXPECT_FALSE(IsLowNibbleSet(kNoAttr));
    EXPECT_FALSE(IsHighNibbleSet(kNoAttr));
    EXPECT_FALSE(IsLowByteSet(kNoAttr));
    EXPECT_FALSE(IsVerticalAttr(kNoAttr));
    EXPECT_FALSE(AttrHasNibble(kNoAttr, 0));
    EXPECT_FALSE(AttrHasNibble(kNoAttr, 15));

    // AttrHasNibble(0xB3, 3) matches the low nibble, and 0xB0 matches the high nibble of the low
    // byte, while 0xA0 does not. A whole byte such as 241 (0xF1) matches neither half of 0xF1.
    // IsLowByteSet looks only at the low byte, so 0x100 fails.
    EXPECT_TRUE(AttrHasNibble(0x120, 0));
    EXPECT_TRUE(AttrHasNibble(0xB3, 3));
    EXPECT_TRUE(AttrHasNibble(0xB3, 0xB0));
    EXPECT_FALSE(AttrHasNibble(0xB3, 0xA0));
    EXPECT_FALSE(AttrHasNibble(0xF1, 241));
    EXPECT_TRUE(IsVerticalAttr(0x1B5));
    EXPECT_TRUE(IsLowByteSet(0x10));
    EXPECT_FALSE(IsLowByteSet(0x100));
}

// Each row: a cell picture and the expected answers of the main cell tests.
struct CellCase {
    // The token is in TScoreFixture::Cell's notation. Each boolean is the expected answer of one
    // predicate, in the order of the column heads below.
    const char* token;
    bool sound, noteCell, note, rest, noteOrRest, barLine, empty;
};

// The predicates overlap in uneven ways. A dot sounds but is no note. W:3@2 is a note but no
// Jianpu sound. A grace-style cell with blank codes is at once a note and empty. FontColor keeps a
// Jianpu cell from being empty but not a type-8 cell.
TEST(CellTests, WhatCountsAsNoteRestBarOrEmpty) {
    const std::vector<CellCase> cases = {
        //  token              sound  noteC  note   rest   n/r    bar    empty
        {"3", true, true, true, false, true, false, false},
        {"0", true, false, false, true, true, false, false},
        {".", true, false, false, false, true, false, false},         // dot: sounding, no note
        {"-", false, false, false, false, false, false, false},       // dash
        {"x", true, false, false, false, true, false, false},
        {"N:42{type=8}", false, true, true, false, false, false, false}, // '*' whatever its kind
        {"~{attr=0xC0,type=8}", true, true, true, false, true, false, true}, // grace style, blank codes
        {"~{attr=0xA0}", true, true, true, false, true, false, true},        // shrunk cell, no small notes yet
        {"W:3@2", false, false, true, false, true, false, false},
        {"W:87", false, false, false, true, true, false, false},
        {"W:28", false, false, false, false, false, false, false},
        {"W:10", false, false, false, false, false, false, false},
        {"W:0", false, false, false, false, false, false, false},
        {"|", false, false, false, false, false, true, false},
        {"~{mark=30}", false, false, false, false, false, true, false},
        {"~{mark=72}", false, false, false, false, false, false, false},
        {"~", false, false, false, false, false, false, true},
        {"~{fc=5}", false, false, false, false, false, false, false},          // Jianpu: FontColor counts
        {"~{type=8,fc=5,up=7}", false, false, false, false, false, false, true}, // not for other kinds
        {"~{ul=1}", false, false, false, false, false, false, false},
        {"\"\"", false, false, false, false, false, false, true},             // text cell without text
        {"~{attr=-1}", false, false, false, false, false, false, true},
    };
    // The token is parsed before SCOPED_TRACE, so the trace tags all seven expectations of its
    // row.
    for (const auto& c : cases) {
        TCell cell = TScoreFixture::Cell(c.token);
        SCOPED_TRACE(c.token);
        EXPECT_EQ(IsJianpuSound(cell), c.sound);
        EXPECT_EQ(IsJianpuNoteCell(cell), c.noteCell);
        EXPECT_EQ(IsNoteCell(cell), c.note);
        EXPECT_EQ(IsRestCell(cell), c.rest);
        EXPECT_EQ(IsNoteOrRestCell(cell), c.noteOrRest);
        EXPECT_EQ(IsBarLineCell(cell), c.barLine);
        EXPECT_EQ(IsEmptyCell(cell), c.empty);
    }
}

// A compressed note makes W:22 a note cell, although 433 shows W:22 as a short rest on its own.
TEST(CellTests, WesternCells) {
    TCell group = TScoreFixture::Cell("W:22");
    group.CompressNotes().push_back(TCompressNote{3, 2, 0, 0, 0});
    EXPECT_TRUE(IsWestNoteCell(group, 1)) << "a cell with small notes is a note whatever its code";

    // Code 0 is a note only when IsWestNoteCell's second argument is 0; with 1 it is refused.
    TCell whole0 = TScoreFixture::Cell("W:0");
    EXPECT_FALSE(IsWestNoteCell(whole0, 1));
    EXPECT_TRUE(IsWestNoteCell(whole0, 0));
    whole0.Attr = 0xC0;
    EXPECT_TRUE(IsGraceNoteCell(whole0));
    whole0.Attr = kNoAttr;
    // The option bit that makes a cell small (see IsSmallNoteCell below) does not make it a grace
    // note once Attr is kNoAttr.
    whole0.option = 0x10000000;
    EXPECT_FALSE(IsGraceNoteCell(whole0)) << "Attr -1 rules the grace test out";

    // A size of 0.6 is small and 0.7 is not, so the limit lies between them.
    TCell small = TScoreFixture::Cell("W:4@1{size=0.6}");
    EXPECT_TRUE(IsSmallWestNoteCell(small));
    small.fontSizeR = 0.7f;
    EXPECT_FALSE(IsSmallWestNoteCell(small));

    EXPECT_TRUE(IsWestShortRestCell(TScoreFixture::Cell("W:22")));
    EXPECT_FALSE(IsWestShortRestCell(TScoreFixture::Cell("W:21")));
    EXPECT_TRUE(HasWestChordNotes(TScoreFixture::Cell("W:3@4+2+2")));
}

// IsClefCell judges by notation as well as by code: N:-1 is refused though -1 belongs to the
// ClefCode set, and W:-8 is refused like the -8 in that set.
TEST(CellTests, ClefCodesIncludingMinusSeven) {
    for (const char* token : {"&G", "&F", "&C", "&T", "&D", "&X", "&7", "&N"})
        EXPECT_TRUE(IsClefCell(TScoreFixture::Cell(token))) << token;
    EXPECT_FALSE(IsClefCell(TScoreFixture::Cell("W:-8")));
    EXPECT_FALSE(IsClefCell(TScoreFixture::Cell("N:-1"))) << "a Jianpu cell holds no clef";
}

TEST(CellTests, RowEndBarLineAndMarks) {
    // The bare | token stores code 63, which counts as a bar line but marks a row end.
    // IsBarLineCellNotRowEnd therefore refuses it, while || passes.
    TCell rowEnd = TScoreFixture::Cell("|");
    ASSERT_EQ(rowEnd.Note, 63);
    EXPECT_TRUE(IsBarLineCell(rowEnd));
    EXPECT_FALSE(IsBarLineCellNotRowEnd(rowEnd));
    EXPECT_TRUE(IsBarLineCellNotRowEnd(TScoreFixture::Cell("||")));

    // Marks 28, 72 and 73 are bar marks without being bar lines, while the five below are both,
    // the same five as the IsBarLineMarkType members.
    for (int mark : {28, 72, 73}) {
        TCell c = TScoreFixture::Cell("~{mark=" + std::to_string(mark) + "}");
        EXPECT_TRUE(IsBarMarkCell(c)) << mark;
        EXPECT_FALSE(IsBarLineCell(c)) << mark;
    }
    for (int mark : {29, 30, 71, 93, 54191118}) {
        TCell c = TScoreFixture::Cell("~{mark=" + std::to_string(mark) + "}");
        EXPECT_TRUE(IsBarMarkCell(c)) << mark;
        EXPECT_TRUE(IsBarLineCell(c)) << mark;
    }
    // Mark 81 is a slur, 86 a tuplet, and 56 passes the combined test, while 4 passes none.
    EXPECT_TRUE(IsSlurMarkCell(TScoreFixture::Cell("~{mark=81}")));
    EXPECT_TRUE(IsTupletMarkCell(TScoreFixture::Cell("~{mark=86}")));
    EXPECT_TRUE(IsSlurOrTupletMarkCell(TScoreFixture::Cell("~{mark=56}")));
    EXPECT_FALSE(IsSlurOrTupletMarkCell(TScoreFixture::Cell("~{mark=4}")));
}

TEST(CellTests, StylesDotsAndUpperNotes) {
    // Attr -1 also rules out shrink cells and small notes, even when the option bit for small
    // notes is set.
    EXPECT_TRUE(IsShrinkCell(TScoreFixture::Cell("3{attr=0xA2}")));
    EXPECT_FALSE(IsShrinkCell(TScoreFixture::Cell("3{attr=-1}")));
    EXPECT_TRUE(IsGraceCell(TScoreFixture::Cell("3{attr=0xD0}")));
    EXPECT_TRUE(IsSmallNoteCell(TScoreFixture::Cell("3{opt=0x10000000}")));
    EXPECT_FALSE(IsSmallNoteCell(TScoreFixture::Cell("3{opt=0x10000000,attr=-1}")));

    // A vertical attribute alone is not enough: only after one small note with code -73 is pushed
    // does the cell count as a dot.
    TCell vertical = TScoreFixture::Cell("~{attr=0xB0}");
    EXPECT_FALSE(IsDotCell(vertical)) << "a vertical cell with no small notes is no dot";
    vertical.CompressNotes().push_back(TCompressNote{-73, 0, 0, 0, 0});
    EXPECT_TRUE(IsDotCell(vertical));
    EXPECT_TRUE(IsDotCell(TScoreFixture::Cell(".")));

    EXPECT_TRUE(IsDotted(TScoreFixture::Cell("3.")));
    EXPECT_TRUE(IsDotted(TScoreFixture::Cell("3..")));
    // shrink=1 moves the upper note from HasUpNote to HasUpNoteKind1, so each test sees one kind
    // only.
    EXPECT_TRUE(HasUpNote(TScoreFixture::Cell("3{up=5}")));
    EXPECT_FALSE(HasUpNote(TScoreFixture::Cell("3{up=5,shrink=1}")));
    EXPECT_TRUE(HasUpNoteKind1(TScoreFixture::Cell("3{up=5,shrink=1}")));
    EXPECT_TRUE(IsJianpuXNote(TScoreFixture::Cell("X")));
    // IsJianpuDigitFrom accepts digits at or above its second argument, so 7 passes with 1 while 0
    // does not.
    EXPECT_TRUE(IsJianpuDigitFrom(TScoreFixture::Cell("7"), '1'));
    EXPECT_FALSE(IsJianpuDigitFrom(TScoreFixture::Cell("0"), '1'));
    EXPECT_TRUE(IsBlankNoteCell(TScoreFixture::Cell("~{mark=5,ul=2}")));
}

TEST(CellTests, SymbolsOrnamentsAndTexts) {
    // HasSymbolCode searches the slash-separated symbol codes, not other fields, so 88 as a
    // FontColor does not match.
    EXPECT_TRUE(HasSymbolCode(TScoreFixture::Cell("S:1/14/88"), 88));
    EXPECT_FALSE(HasSymbolCode(TScoreFixture::Cell("W:3{fc=88}"), 88));
    EXPECT_TRUE(IsTrillTextCell(TScoreFixture::Cell("~{type=11,note=15}")));
    EXPECT_TRUE(IsPercussionSyllableCell(TScoreFixture::Cell("S:10005")));

    // The second argument of IsOrnamentCell picks a class. With -1 a Jianpu rest counts as class 0
    // and an empty cell does not. The same S:1/2/88 cell passes with 3, where the ornament sits in
    // upNote, but fails with 2.
    EXPECT_TRUE(IsOrnamentCell(TScoreFixture::Cell("0"), -1)) << "a Jianpu rest is class 0";
    EXPECT_FALSE(IsOrnamentCell(TScoreFixture::Cell("~"), -1));
    EXPECT_TRUE(IsOrnamentCell(TScoreFixture::Cell("S:1/2/88"), 3)) << "ornament in upNote";
    EXPECT_FALSE(IsOrnamentCell(TScoreFixture::Cell("S:1/2/88"), 2));

    struct TextCase {
        const char* token;
        bool timeSig, keyText, structure;
    };
    // The time-signature text must be exactly C: lower case or a trailing space fails. A key text
    // starts with 1=, may have spaces around the sign and any key after it, but no leading space.
    // The key texts and T:3/4 are layer structure, while the text C is not.
    const std::vector<TextCase> texts = {
        {"\"C\"", true, false, false},       {"\"c\"", false, false, false},
        {"\"C \"", false, false, false},     {"\"1=\"", false, true, true},
        {"\"1=bE\"", false, true, true},     {"\"1 = G\"", false, true, true},
        {"\" 1=C\"", false, false, false},   {"\"2=C\"", false, false, false},
        {"\"Allegro\"", false, false, false}, {"T:3/4", true, false, true},
    };
    for (const auto& t : texts) {
        TCell c = TScoreFixture::Cell(t.token);
        EXPECT_EQ(IsTimeSignatureCell(c), t.timeSig) << t.token;
        EXPECT_EQ(IsJianpuKeyTextCell(c), t.keyText) << t.token;
        EXPECT_EQ(IsLayerStructureCell(c), t.structure) << t.token;
    }
    EXPECT_TRUE(IsLayerStructureCell(TScoreFixture::Cell("&G")));
    EXPECT_TRUE(IsLayerStructureCell(TScoreFixture::Cell("~{type=4}")));
    EXPECT_TRUE(IsLayerStructureCell(TScoreFixture::Cell("N:124"))) << "typed '|' in a Jianpu cell";
    EXPECT_FALSE(IsLayerStructureCell(TScoreFixture::Cell("3")));

    // A dash, an underline, a non-empty text and a type-11 cell can take a colour. An empty text
    // and a plain Western note cannot.
    EXPECT_TRUE(IsColorableCell(TScoreFixture::Cell("-")));
    EXPECT_TRUE(IsColorableCell(TScoreFixture::Cell("~{ul=1}")));
    EXPECT_TRUE(IsColorableCell(TScoreFixture::Cell("\"ab\"")));
    EXPECT_FALSE(IsColorableCell(TScoreFixture::Cell("\"\"")));
    EXPECT_TRUE(IsColorableCell(TScoreFixture::Cell("~{type=11}")));
    EXPECT_FALSE(IsColorableCell(TScoreFixture::Cell("W:3")));
}

TEST(CellTests, SameNotesForTiesAndSlurs) {
    // The last argument also compares durations. W:3@2 and W:4@2 match on pitch alone, and so do
    // 5_ and 5. Chords match only with the same items at the same offsets.
    auto same = [](const char* a, const char* b, bool dur) {
        return IsSameNotes(TScoreFixture::Cell(a), TScoreFixture::Cell(b), dur);
    };
    EXPECT_TRUE(same("W:3@2", "W:4@2", false));
    EXPECT_FALSE(same("W:3@2", "W:4@2", true));
    EXPECT_FALSE(same("W:3@2", "W:3@3", false));
    EXPECT_TRUE(same("W:3@4+2+2", "W:3@4+2+2", true));
    EXPECT_FALSE(same("W:3@4+2+2", "W:3@4+2+3", false));
    EXPECT_FALSE(same("W:3@4+2", "W:3@4", false));
    EXPECT_TRUE(same("5_", "5", false));
    EXPECT_FALSE(same("5_", "5", true));
    EXPECT_FALSE(same("5", "6", false));
    EXPECT_FALSE(same("5", "W:3@2", false)) << "different notations never match";
}

// ---- Address forms ----

TEST(AddressForms, OffGridAddressesGiveFalse) {
    TScoreFixture fx(6, 3);
    fx.Row(0, "3 W:3@2 | . ~{mark=81} &G");
    // Each axis is tried at -1 and at its size, 6 columns and 3 rows, the first values just off
    // the grid, and then far beyond them.
    const std::vector<std::pair<int, int>> bad = {{-1, 0}, {0, -1}, {6, 0}, {0, 3}, {7, 4}, {-5, -5}, {1000, 1000}};
    // Every address form, not only IsValidCellPos, must answer false here, including the forms
    // that scan beside the cell.
    for (auto [c, r] : bad) {
        SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
        EXPECT_FALSE(IsValidCellPos(c, r));
        EXPECT_FALSE(IsJianpuSoundAt(c, r, -1, -1));
        EXPECT_FALSE(IsJianpuNoteAt(c, r));
        EXPECT_FALSE(IsWestNoteAt(c, r, 1));
        EXPECT_FALSE(IsWestNoteOrRestAt(c, r, 1));
        EXPECT_FALSE(IsWestRestAt(c, r));
        EXPECT_FALSE(IsNoteOrRestAt(c, r));
        EXPECT_FALSE(IsEmptyCellAt(c, r));
        EXPECT_FALSE(IsShrinkCellAt(c, r));
        EXPECT_FALSE(HasUpNoteKind1At(c, r));
        EXPECT_FALSE(IsBarLineAt(c, r, -1));
        EXPECT_FALSE(IsSlurMarkAt(c, r, -1));
        EXPECT_FALSE(IsWestAccidentalAt(c, r));
        EXPECT_FALSE(IsClefChangeAt(c, r));
        EXPECT_FALSE(IsBackgroundImageCell(c, r, -1, -1));
        EXPECT_FALSE(IsSameNotesAt(c, r, 0, 0, false));
        EXPECT_FALSE(IsDottedAt(c, r));
        EXPECT_FALSE(IsDottedJianpuNoteAt(c, r));
        EXPECT_FALSE(IsInCombineTailGroup(c, r));
    }
    // Pages and layers that do not exist.
    EXPECT_FALSE(IsJianpuSoundAt(0, 0, 1, 0));
    // Here the third argument is the page and the fourth the layer. The fixture has no layer 1 and
    // no page 1, and -2 is no address, while -1 stands for the current one.
    EXPECT_FALSE(IsJianpuSoundAt(0, 0, 0, 1)) << "layer 1 holds no pages";
    EXPECT_FALSE(IsJianpuSoundAt(0, 0, -2, 0));
    EXPECT_FALSE(IsJianpuSoundAt(0, 0, 0, 2));
    // A page or a layer that does not exist answers false even where the cell of the current one
    // would answer true.
    EXPECT_FALSE(IsBarLineAt(2, 0, 5));
    EXPECT_FALSE(IsSlurMarkAt(4, 0, 1));
    // The forms without a page argument use CurPage, so a current page past the end must answer
    // false as well.
    fx.Score().CurPage = 9;
    EXPECT_FALSE(IsJianpuNoteAt(0, 0)) << "current page that does not exist";
    EXPECT_FALSE(IsNoteOrRestAt(0, 0));

    // And the same addresses on the grid answer.
    fx.Score().CurPage = 0;
    // The same cells on the grid answer true: a Jianpu 3 at column 0, a Western note at 1, a bar
    // line at 2 and a slur mark at 4.
    EXPECT_TRUE(IsJianpuSoundAt(0, 0, -1, -1));
    EXPECT_TRUE(IsJianpuNoteAt(0, 0));
    EXPECT_TRUE(IsWestNoteAt(1, 0, 1));
    EXPECT_TRUE(IsBarLineAt(2, 0, -1));
    EXPECT_TRUE(IsSlurMarkAt(4, 0, -1));
}

TEST(AddressForms, NoCurrentScore) {
    // The address forms reach the score through frmMainTQ. With it null they answer false, and
    // CellAtAddress gives nullptr. The pointer is put back so that later tests keep their score.
    TMainScore* saved = frmMainTQ;
    frmMainTQ = nullptr;
    EXPECT_FALSE(IsValidCellPos(0, 0));
    EXPECT_FALSE(IsJianpuNoteAt(0, 0));
    EXPECT_FALSE(IsDottedAt(0, 0));
    EXPECT_EQ(CellAtAddress(0, 0), nullptr);
    frmMainTQ = saved;
}

TEST(AddressForms, LayersAndPagesAreThoseAsked) {
    TScoreFixture fx(6, 3, 2, 1);
    // The bar line and the 3 go onto page 1 and the slur mark onto layer 1, so the third argument
    // of IsBarLineAt picks a page while that of IsSlurMarkAt picks a layer.
    fx.Row(0, "| 3", 1, 0);
    fx.Row(0, "~ ~ ~{mark=2}", 0, 1);
    EXPECT_FALSE(IsBarLineAt(0, 0, -1));
    EXPECT_TRUE(IsBarLineAt(0, 0, 1));
    EXPECT_TRUE(IsJianpuSoundAt(1, 0, 1, 0));
    EXPECT_FALSE(IsJianpuSoundAt(1, 0, 0, 0));
    EXPECT_TRUE(IsSlurMarkAt(2, 0, 1));
    // With -1 IsSlurMarkAt uses CurLayer, so the answer follows the current layer. Setting it back
    // to 0 matters because CurLayer is shared with later tests.
    CurLayer = 1;
    EXPECT_TRUE(IsSlurMarkAt(2, 0, -1));
    CurLayer = 0;
    EXPECT_FALSE(IsSlurMarkAt(2, 0, -1));
}

// Only the cell at column 0, row 0 answers true, even though column 1 and layer 1 hold the same
// image cell.
TEST(AddressForms, BackgroundImageOnlyTopLeftOfLayerZero) {
    TScoreFixture fx(4, 3, 1, 1);
    fx.Row(0, "~{type=7,note=200119} ~{type=7,note=200119}");
    fx.Row(0, "~{type=7,note=200119}", 0, 1);
    EXPECT_TRUE(IsBackgroundImageCell(0, 0, -1, -1));
    EXPECT_TRUE(IsBackgroundImageCell(0, 0, 0, 0));
    EXPECT_FALSE(IsBackgroundImageCell(1, 0, 0, 0));
    EXPECT_FALSE(IsBackgroundImageCell(0, 0, 1, 0));
    // Changing iEnd alone is enough to rule the cell out.
    fx.At(0, 0).iEnd = 2;
    EXPECT_FALSE(IsBackgroundImageCell(0, 0, 0, 0));
}

TEST(AddressForms, ClefChangeAndWesternAccidental) {
    TScoreFixture fx(8, 2);
    // Column 3 holds a clef whose iEnd names column 4, and column 4 one whose iEnd is 0. The S:14
    // at column 5 stands in a Western row, the one in row 1 in a Jianpu row.
    fx.Row(0, "&G W:3@2 ~ &F{iEnd=4} &F{iEnd=0} S:14 ~ ~");
    fx.Row(1, "3 4 S:14");
    EXPECT_FALSE(IsClefChangeAt(0, 0)) << "the row header is no change";
    EXPECT_TRUE(IsClefChangeAt(4, 0));
    EXPECT_FALSE(IsClefChangeAt(3, 0)) << "iEnd names another column";
    EXPECT_TRUE(IsWestAccidentalAt(5, 0));
    EXPECT_FALSE(IsWestAccidentalAt(2, 1)) << "not a Western row";
}

TEST(ShortScans, DottedNotes) {
    TScoreFixture fx(8, 6);
    // Each row tests one way a scan to the right for a dot ends or goes on; column 0 holds the
    // note under test.
    fx.Page({
        "3 ~ ~ . 4",      // dot after two empty cells
        "3 - . 4",        // a dash comes first
        "3 ~ ~ ~ ~ ~ ~ .", // dot in the last column
        "W:3@1 .",        // Western dots live in the option word
        "W:3@1. 4",
        "3 S:14 | .",
    });
    // IsDottedAt skips empty cells but stops at a dash. It takes a Western dot from the note's own
    // option word, not from a dot cell after it.
    EXPECT_TRUE(IsDottedAt(0, 0));
    EXPECT_FALSE(IsDottedAt(0, 1));
    EXPECT_TRUE(IsDottedAt(0, 2));
    EXPECT_FALSE(IsDottedAt(0, 3));
    EXPECT_TRUE(IsDottedAt(0, 4));

    // IsDottedJianpuNoteAt also passes over dashes and symbols but stops at a bar line. It refuses
    // Western notes and empty cells.
    EXPECT_TRUE(IsDottedJianpuNoteAt(0, 0));
    EXPECT_TRUE(IsDottedJianpuNoteAt(0, 1)) << "dashes and symbols are passed over";
    EXPECT_FALSE(IsDottedJianpuNoteAt(0, 5)) << "a bar line ends the search";
    EXPECT_FALSE(IsDottedJianpuNoteAt(0, 3)) << "not a Jianpu sounding cell";
    EXPECT_FALSE(IsDottedJianpuNoteAt(1, 0)) << "an empty cell";
}

TEST(ShortScans, CombineTailGroups) {
    TScoreFixture fx(8, 3);
    fx.Page({
        "W:4@1{opt=2} W:4@2 W:4@3{opt=4} W:4@1",
        "W:4@1{opt=2} W:4@2{opt=4} W:4@1 W:4@1",
        "~ ~ ~ ~ ~ W:4{opt=2} ~ W:4",
    });
    struct Case {
        int col, row;
        bool in;
        int start;
    };
    // In row 0, columns 0 and 1 find the start at 0, while the end cell is inside with start -1.
    // In row 1 the end flag at column 1 keeps columns 2 and 3 out. In row 2 column 7 reaches back
    // to the start at 5.
    const std::vector<Case> cases = {
        {0, 0, true, 0}, {1, 0, true, 0}, {2, 0, true, -1}, // the end cell: true, no start
        {3, 0, false, -1},
        {2, 1, false, -1}, {3, 1, false, -1}, // an end flag stands between
        {7, 2, true, 5},                      // the last column of the grid is inside as well
        {4, 2, false, -1},
    };
    for (const auto& c : cases) {
        // start is seeded with 99 so that each case shows FindCombineTailStart writes it, with -1
        // when no start is found.
        int start = 99;
        EXPECT_EQ(FindCombineTailStart(c.col, c.row, start), c.in) << c.col << "," << c.row;
        EXPECT_EQ(start, c.start) << c.col << "," << c.row;
        EXPECT_EQ(IsInCombineTailGroup(c.col, c.row), c.in);
    }
}

TEST(ShortScans, SameNotesAtAddresses) {
    TScoreFixture fx(6, 2);
    fx.Row(0, "W:3@2 W:4@2 W:3@3");
    // The address form gives the same answers as IsSameNotes on those two cells.
    EXPECT_TRUE(IsSameNotesAt(0, 0, 1, 0, false));
    EXPECT_FALSE(IsSameNotesAt(0, 0, 1, 0, true));
    EXPECT_FALSE(IsSameNotesAt(0, 0, 2, 0, false));
}

} // namespace

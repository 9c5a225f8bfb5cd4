// Dynamics to staff velocity, and the settings read above the first staff.
#include <gtest/gtest.h>

#include "model/modTQGroup.h"
#include "platform/core/TQCodec.h"
#include "play/modTQPlayState.h"
#include "tests/support/TQScoreFixture.h"

namespace {

// Two staves at rows 2 and 5 go into the global GroupRows, and each staff starts with a 20-column
// volume vector at 80. TearDown clears the global so later tests start empty.
class PlayDynamicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two staves: rows 2 and 5.
        TGroupData a, b;
        a.row = 2;
        b.row = 5;
        GroupRows = {a, b};
        play_.StaffVolume[0].assign(20, 80);
        play_.StaffVolume[1].assign(20, 80);
    }
    void TearDown() override { GroupRows.clear(); }
    // Places the cell at column 0, row 0 and reads its dynamic. Velocities come back as positive
    // numbers (ppp 40, mf 90, f 100, ff 110), hairpins and accent words as negative codes from -1
    // to -6, and anything unrecognised as 0.
    int Dyn(const TCell& c) {
        fx_.At(0, 0) = c;
        return play_.CellDynamic(0, 0, 0, -1);
    }
    TCell Text(const std::string& t, int charset = 0) {
        TCell c = TScoreFixture::Cell("\"x\"");
        c.Text() = t;
        c.FontCharset = charset;
        return c;
    }
    TScoreFixture fx_{20, 8};
    TPlayState play_;
};

// Text cells with charset 134 store their words in that encoding, so the table converts them from
// UTF-8 first.
std::string Gbk(const char* utf8) {
    std::string out;
    Utf8ToCharset(utf8, 134, out);
    return out;
}

TEST_F(PlayDynamicsTest, MarksWordsAndHairpins) {
    const struct {
        std::string text;
        int expected;
    } words[] = {{"ppp", 40},      {" ff ", 110},      {"F", 0},           {"f", 100},  {"crescendo", -2},
                 {"sfz", 0},       {"sf", -3},         {"sfp", -4},        {"dim.", -1}, {"mf", 90},
                 {Gbk("渐强"), -2}, {Gbk("最弱"), 40}, {Gbk("强"), 100},    {Gbk("弱起"), 50}};
    // Spaces around a word are dropped (" ff " gives 110), but case counts: "F" gives 0.
    for (const auto& w : words)
        EXPECT_EQ(Dyn(Text(w.text, 134)), w.expected) << w.text;
    EXPECT_EQ(Dyn(TScoreFixture::Cell("~{type=11,note=64}")), 90);
    EXPECT_EQ(Dyn(TScoreFixture::Cell("~{type=11,note=71}")), -4);
    EXPECT_EQ(Dyn(TScoreFixture::Cell("~{mark=7}")), -5);
    EXPECT_EQ(Dyn(TScoreFixture::Cell("~{mark=10}")), -6);
    EXPECT_EQ(DynamicVelocity(99), 0);
    // Row 8 lies past the fixture's eight rows, so the answer is 0, not a failure.
    EXPECT_EQ(play_.CellDynamic(0, 8, 0, -1), 0) << "beyond the rows";
}

TEST_F(PlayDynamicsTest, StaffVolumes) {
    fx_.Row(1, "~ ~ ~ \"mf\"");
    fx_.Row(2, "1 1 1 1 1 1{attr=0} 1 1 1 1");
    fx_.Row(5, "1 1 1 1 1 1 1 1 1 1");
    fx_.At(6, 2).AdvPlay[1] = 120; // volume adjustment
    fx_.At(7, 2).AdvPlay[1] = 40;  // below 50: none
    play_.StaffVolume[0].assign(20, 70);
    play_.StaffVolume[1].assign(20, 64);
    play_.StaffVolume[1].back() = 66;
    // Each staff starts from its vector's last value: staff 1 held 64 with 66 at the end, and
    // every one of its columns becomes 66. On staff 0 the mf from column 3 gives 90, and column
    // 6's adjustment of 120 gives 90 x 1.2 = 108.
    play_.BuildStaffVolumes();
    const auto& s0 = play_.StaffVolume[0];
    EXPECT_EQ(s0[2], 70) << "carried over from the last column";
    EXPECT_EQ(s0[3], 90);
    EXPECT_EQ(s0[6], 108);
    EXPECT_EQ(s0[7], 90);
    EXPECT_EQ(s0[19], 90);
    EXPECT_EQ(play_.StaffVolume[1][3], 66) << "the second staff keeps its own";
    EXPECT_EQ(play_.StaffVolume[1][19], 66);
}

TEST_F(PlayDynamicsTest, LastStaffPairedWithNoNextStaffCountsAsUnpaired) {
    GroupRows[1].hasSystemMark = true;
    // With the last staff system-marked and one highlight row below it, the pp on row 6 belongs to
    // that staff (50 from column 1 on), while the ff on row 7 does not.
    play_.HighlightBelow = 1;
    fx_.Row(2, "1 1 1 1");
    fx_.Row(5, "1 1 1 1");
    fx_.Row(6, "~ \"pp\"");
    fx_.Row(7, "~ ~ \"ff\""); // beyond HighlightBelow: not the last staff's
    play_.BuildStaffVolumes();
    EXPECT_EQ(play_.StaffVolume[1][1], 50);
    EXPECT_EQ(play_.StaffVolume[1][3], 50);
}

TEST_F(PlayDynamicsTest, Accents) {
    fx_.Row(1, "S:9 ~ S:9");
    fx_.Row(2, "1 1 1 1");
    play_.StaffVolume[0].assign(20, 100);
    play_.StaffVolume[0].back() = 100;
    // An accent multiplies the column's volume by 1.5 and caps it at 127: 100 gives 127 here, and
    // the p's 60 gives 90 in column 2.
    play_.BuildStaffVolumes();
    EXPECT_EQ(play_.StaffVolume[0][0], 127);
    EXPECT_EQ(play_.StaffVolume[0][1], 100);
    fx_.Row(1, "\"p\" ~ S:9");
    play_.BuildStaffVolumes();
    EXPECT_EQ(play_.StaffVolume[0][2], 90);
    EXPECT_EQ(play_.StaffVolume[0][3], 60) << "only that column";
}

// Every row of a staff's band counts with the row over it, blank or not: an
// accent two rows over the staff, over a blank row, accents its column as one
// right over the staff does.
TEST_F(PlayDynamicsTest, AccentOverABlankRowOfTheBand) {
    fx_.Row(0, "~ S:9");
    fx_.Row(2, "1 1 1 1");
    play_.StaffVolume[0].assign(20, 80);
    // 80 x 1.5 = 120 in column 1 only, though row 1 between the accent and the staff is blank.
    play_.BuildStaffVolumes();
    EXPECT_EQ(play_.StaffVolume[0][0], 80);
    EXPECT_EQ(play_.StaffVolume[0][1], 120);
    EXPECT_EQ(play_.StaffVolume[0][2], 80);
}

TEST_F(PlayDynamicsTest, CrescendoHairpinWithoutClosingDynamic) {
    std::string notes;
    for (int c = 0; c < 20; ++c)
        notes += "1 ";
    fx_.Row(2, notes);
    fx_.Row(1, "~ ~ ~{mark=7,iEnd=8}");
    play_.StaffVolume[0].assign(20, 60);
    // With no dynamic after the hairpin, the volume rises from 60 toward 60 x 1.5 = 90 and holds
    // there to the last column.
    play_.BuildStaffVolumes();
    const auto& v = play_.StaffVolume[0];
    EXPECT_EQ(v[2], 60);
    int end = 2;
    while (end + 1 < 20 && v[static_cast<size_t>(end + 1)] > v[static_cast<size_t>(end)])
        ++end;
    EXPECT_GT(end, 2);
    EXPECT_EQ(v[static_cast<size_t>(end)], 90);
    EXPECT_EQ(v[19], 90) << "held after the ramp";
}

TEST_F(PlayDynamicsTest, HairpinAtTheRowEndIsClosedByTheNextRow) {
    std::string notes;
    for (int c = 0; c < 20; ++c)
        notes += "1 ";
    fx_.Row(2, notes);
    fx_.Row(1, "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~{mark=7,iEnd=18}");
    fx_.Row(6, "~ \"f\"");
    fx_.Row(7, "1 2 3 4 5 |");
    play_.StaffVolume[0].assign(20, 60);
    play_.BuildStaffVolumes();
    // The hairpin starts at column 15, which keeps the old 60 before the ramp.
    EXPECT_EQ(play_.StaffVolume[0][15], 60);
    EXPECT_EQ(play_.StaffVolume[0][19], 100) << "the f of the next row is the target";
    fx_.Row(6, "~ \"pp\""); // on the wrong side of a crescendo: no target
    play_.StaffVolume[0].assign(20, 60);
    play_.BuildStaffVolumes();
    EXPECT_EQ(play_.StaffVolume[0][18], 81) << "its own target: 60 x 1.5 x 0.9 over three columns";
}

TEST_F(PlayDynamicsTest, HeaderSettings) {
    fx_.Row(2, "1 1 1 1");
    int volume = 0, tempo = 0;
    // Defaults when nothing stands above the staff: volume 80, tempo 100, and no items added.
    play_.ScanHeaderSettings(volume, tempo);
    EXPECT_EQ(volume, 80);
    EXPECT_EQ(tempo, 100);
    EXPECT_TRUE(play_.PlayList.empty());

    fx_.Row(0, "~{type=12,note=146,up=40} \"Allegro\" \"f\" ~{type=11,note=43}");
    fx_.Row(1, "~{type=11,note=43}");
    // The f gives volume 100 and the instrument cell one pkInstrument item with Duration 40 on
    // channel -1. TitleSymbol43 ends at 1 although two note-43 cells stand above the staff.
    play_.ScanHeaderSettings(volume, tempo);
    EXPECT_EQ(volume, 100);
    EXPECT_EQ(tempo, 224);
    ASSERT_EQ(play_.PlayList.size(), 1u);
    EXPECT_EQ(play_.PlayList[0].Kind, pkInstrument);
    EXPECT_EQ(play_.PlayList[0].Duration, 40);
    EXPECT_EQ(play_.PlayList[0].Notes[0].Channel, -1);
    EXPECT_EQ(play_.TitleSymbol43, 1);
}

} // namespace

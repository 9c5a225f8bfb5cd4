// Tempo words, the tempo map with its ramps, fermatas, accents and the
// Advanced page's predicates.
#include <gtest/gtest.h>

#include "model/modTQGroup.h"
#include "platform/core/TQCodec.h"
#include "play/modTQPlayState.h"
#include "tests/support/TQScoreFixture.h"

namespace {

// Converts a UTF-8 literal into the bytes of font charset 134, the charset the Chinese cases below
// are tested with; a failed conversion fails the test.
std::string Gbk(const char* utf8) {
    std::string out;
    EXPECT_TRUE(Utf8ToCharset(utf8, 134, out));
    return out;
}

class PlayTempoTest : public ::testing::Test {
  protected:
    // Registers a single group at row 1, the row that holds the notes in these tests; TearDown
    // empties the list so no other test sees it.
    void SetUp() override {
        TGroupData g;
        g.row = 1;
        GroupRows = {g};
    }
    void TearDown() override { GroupRows.clear(); }
    // Puts the cell at column 0, row 0 and reads it back through TempoWordValue; the numeric
    // output is dropped and poco is returned only when a pointer is given.
    int Value(const TCell& cell, int* pocoOut = nullptr) {
        fx_.At(0, 0) = cell;
        int numeric = 0, poco = 0;
        const int v = play_.TempoWordValue(0, 0, numeric, poco);
        if (pocoOut)
            *pocoOut = poco;
        return v;
    }
    // Starts from a text cell and then overwrites its bytes and charset, so raw byte strings that
    // are not UTF-8 can be fed to the word matcher.
    TCell Text(const std::string& bytes, int charset = 0) {
        TCell c = TScoreFixture::Cell("\"x\"");
        c.Text() = bytes;
        c.FontCharset = charset;
        return c;
    }
    TScoreFixture fx_{40, 4};
    TPlayState play_;
};

TEST_F(PlayTempoTest, WordValues) {
    TCell tempo = TScoreFixture::Cell("~{type=4,note=2,fc=60}");
    EXPECT_EQ(Value(tempo), 99) << "60 quarters a minute";
    tempo.FontColor = 120;
    EXPECT_EQ(Value(tempo), 199);
    tempo.Note = 4;
    EXPECT_EQ(Value(tempo), 99);
    tempo.Note = 7; // counts as 2
    EXPECT_EQ(Value(tempo), 199);
    tempo.FontColor = 9;
    EXPECT_EQ(Value(tempo), 0) << "below 10 bpm";
    struct Case {
        std::string text;
        int charset;
        int expected;
    } cases[] = {
        {"Largo", 0, 74},          {"  ALLEGRETTO ", 0, 183}, {"Allegro", 0, 224},  {"prestissimo", 0, 333},
        {"accelerando", 0, -7},    {"rit.", 0, -1},           {"a tempo", 0, -2},   {"poco", 0, -10},
        {"Piu messo", 0, -4},      {"poco messo", 0, -5},     {"dolce", 0, 0},
        {Gbk("慢板"), 134, 96},    {Gbk("渐慢"), 134, -1},    {Gbk("稍快"), 134, -5}, {Gbk("快"), 134, 266},
        // A mark's text is its word or begins with it; a word inside a longer
        // text (a title, a remark) is none.
        {"Allegro moderato", 0, 224}, {Gbk("快板 (活泼地)"), 134, 224}, {Gbk("祝你生日快乐"), 134, 0},
        {"sempre rit.", 0, 0},        {"Tempo I", 0, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(Text(c.text, c.charset)), c.expected) << c.text;
    // A double-byte character whose second byte is an ASCII capital is no part of a word.
    EXPECT_EQ(Value(Text("\x81\x52IT", 134)), 0);
    EXPECT_EQ(Value(Text("RIT\x81\x52", 0)), -1) << "in CP1252 a text that begins with RIT";
    int poco = 0;
    Value(Text("Poco rit", 0), &poco);
    EXPECT_EQ(poco, 1);

    // The same symbol gives half its value when the time signature's denominator is 8: 76 under a
    // denominator of 4, 38 under 8.
    TCell sym = TScoreFixture::Cell("~{type=11,note=30}");
    play_.TimeSigDen = 8;
    EXPECT_EQ(Value(sym), 38) << "Largo under 4/8";
    play_.TimeSigDen = 4;
    EXPECT_EQ(Value(sym), 76);
    sym.Note = 101;
    EXPECT_EQ(Value(sym), -8);
}

TEST_F(PlayTempoTest, PocoThenMessoAndReturns) {
    fx_.Row(0, "\"poco\" ~ \"messo\" ~ \"messo\" ~ \"Tempo\"");
    fx_.Row(1, "1 2 3 4 5 6 7 1 2 3");
    fx_.At(6, 0) = TScoreFixture::Cell("~{type=11,note=76}"); // Tempo I
    // Every column starts at 100 so each mark's effect can be read off: poco messo at column 2
    // gives 100 x 1.3 = 130, and messo alone at column 4 gives 130 x 1.6 = 208.
    play_.ColumnTempo.assign(40, 100);
    play_.PlayTempo = 100;
    play_.BuildTempoMap();
    EXPECT_EQ(play_.ColumnTempo[1], 100);
    EXPECT_EQ(play_.ColumnTempo[2], 130) << "poco messo: x 1.3";
    EXPECT_EQ(play_.ColumnTempo[4], 208) << "messo alone: x 1.6";
    EXPECT_EQ(play_.ColumnTempo[6], 130) << "Tempo I: the first tempo met";

    // With IgnoreSpeed set, the rebuilt map keeps the preset 100 where messo had raised it to 208.
    play_.IgnoreSpeed = true;
    play_.ColumnTempo.assign(40, 100);
    play_.BuildTempoMap();
    EXPECT_EQ(play_.ColumnTempo[4], 100) << "tempo signs ignored";
}

TEST_F(PlayTempoTest, RitardandoSlowsToTheBarAndReturns) {
    std::string notes;
    // The bar line is the token at column 30, so the ramp that starts at the rit. in column 10
    // runs to column 29 and the tempo is back at 100 from column 30.
    for (int c = 0; c < 40; ++c)
        notes += c == 30 ? "|| " : "1 ";
    fx_.Row(1, notes);
    fx_.At(10, 0) = TScoreFixture::Cell("\"rit.\"");
    play_.ColumnTempo.assign(40, 100);
    play_.BuildTempoMap();
    EXPECT_EQ(play_.ColumnTempo[8], 100);
    EXPECT_EQ(play_.ColumnTempo[9], 97);
    EXPECT_EQ(play_.ColumnTempo[29], 50) << "0.6 x (1 - 100/600)";
    EXPECT_EQ(play_.ColumnTempo[30], 100) << "back at the bar line";
    EXPECT_EQ(play_.ColumnTempo[39], 100);
    // A finished map leaves no ramp pending.
    EXPECT_EQ(play_.RampStartCol, -1);
}

TEST_F(PlayTempoTest, ChainedRitardandiNeverReachZero) {
    fx_.Row(1, "1 1 1 1 1 1 1 1 1 1 1 1");
    play_.ColumnTempo.assign(40, 100);
    play_.RampRate = 500;
    // RampStartCol and RampRate are set again before each of the twenty ramps over columns 5 to
    // 10; however far the slowdowns compound, no column may drop below 1, and column 10 ends at
    // exactly 1.
    for (int i = 0; i < 20; ++i) {
        play_.RampStartCol = 5;
        play_.RampRate = 500;
        play_.RampTempo(5, 10, 0, true);
        for (int16_t t : play_.ColumnTempo)
            ASSERT_GE(t, 1) << "ramp " << i;
    }
    EXPECT_EQ(play_.ColumnTempo[10], 1);
    // ColumnTempo holds int16_t, so two messo marks on 30000 must stop at 32767 rather than wrap.
    play_.PlayTempo = 30000;
    play_.ColumnTempo.assign(40, 30000);
    fx_.Row(0, "\"messo\" \"messo\"");
    play_.BuildTempoMap();
    EXPECT_EQ(play_.ColumnTempo[1], 32767) << "kept within 16 bits";
}

TEST_F(PlayTempoTest, AccentsAndAdvancedPagePredicates) {
    // Row 0 holds an S:9 symbol over column 0, cresc. at column 2, rit at column 3 and a mark 25
    // at column 4; row 1 holds two notes, the second with option bit 0x20.
    fx_.Row(0, "S:9 ~ \"cresc.\" \"rit\" ~{mark=25}");
    fx_.Row(1, "W:3@0 W:3@0{opt=0x20}");
    EXPECT_TRUE(play_.IsAccentedNote(0, 1, 0));
    EXPECT_TRUE(play_.IsAccentedNote(1, 1, 0));
    EXPECT_FALSE(play_.IsAccentedNote(2, 1, 0));
    play_.PlayList.resize(1);
    play_.PlayList[0].Volume = 100;
    // The accented velocity is scaled by 1.5 and capped at 127: 100 becomes 127 and 60 becomes 90.
    play_.AccentLastItem(fx_.At(0, 0));
    EXPECT_EQ(play_.PlayList[0].Volume, 127);
    play_.PlayList[0].Volume = 60;
    play_.AccentLastItem(fx_.At(0, 0));
    EXPECT_EQ(play_.PlayList[0].Volume, 90);
    EXPECT_EQ(ScaleVelocity(2, 1.5), 5);
    EXPECT_TRUE(play_.IsDynamicRampCell(2, 0));
    EXPECT_FALSE(play_.IsDynamicRampCell(3, 0));
    EXPECT_TRUE(play_.IsTempoRampCell(3, 0));
    // The mark at column 4 counts as near from row 1 at column 4 and from row 0 at column 5, but
    // not from column 6.
    EXPECT_TRUE(play_.IsArpRateMarkNear(4, 1));
    EXPECT_TRUE(play_.IsArpRateMarkNear(5, 0));
    EXPECT_FALSE(play_.IsArpRateMarkNear(6, 0));
}

} // namespace

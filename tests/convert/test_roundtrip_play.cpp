// Whole conversion commands both ways on real tunes: the score sounds the same
// before and after (every note's pitch, onset and length from the play list),
// and the same steps give the same cells every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "tests/convert/TQJ2WFixture.h"
#include "tests/convert/TQPlayedNotes.h"

namespace {

class RoundTripPlay : public TJ2WTest {};

} // namespace

namespace {

struct TTune {
    const char* name;
    size_t notes;                   // notes a musician counts in the tune (a tied note once)
    std::vector<const char*> rows;  // rows from 0, page 0
    std::vector<const char*> page1; // rows from 0 of a second page, if any
};

// The page pictures of a tune in a fresh fixture.
void Enter(TJ2WFixture& f, const TTune& t) {
    f.fx.view.PageCount = t.page1.empty() ? 1 : 2;
    for (size_t r = 0; r < t.rows.size(); ++r)
        f.fx.Row(static_cast<int>(r), t.rows[r]);
    for (size_t r = 0; r < t.page1.size(); ++r)
        f.fx.Row(static_cast<int>(r), t.page1[r], 0, 1);
}

std::vector<TCellRow> Cells(TJ2WFixture& f) {
    std::vector<TCellRow> out;
    for (const TPage& page : f.fx.view.PageSets[0])
        out.insert(out.end(), page.begin(), page.end());
    return out;
}

// Western tunes: the whole score to Jianpu and back.
const TTune kWestern[] = {
    {"G major grand staff in 3/4, an accidental, eighths in consecutive cells",
     12,
     {"", "",
      "&G/1{mark=54191118,jEnd=4} ~ T:3/4 W:3@-2 W:4@0 W:4@-1 | W:2@-5 W:3@-4 | W:4@4 W:4@5 "
      "W:3@-1{attr=1} W:3@0 |",
      "", "&F/1 ~ T:3/4 W:2@4. ~ ~ | W:22 W:2@1 | W:2@2. ~ ~ ~ |"},
     {}},
    // The lower staff holds one note and no bar line: as Jianpu it is still a
    // staff of the system and is heard.
    {"G major grand staff, a lower staff of one dotted half",
     10,
     {"", "",
      "&G/1{mark=54191118,jEnd=4} ~ T:3/4 W:3@-2 W:4@0 W:4@-1 | W:2@-5 W:3@-4 | W:4@4 W:4@5 "
      "W:3@-1{attr=1} W:3@0 |",
      "", "&F/1 ~ T:3/4 W:2@4."},
     {}},
    {"F major in 4/4, dotted quarter, a natural, half notes before the bar line",
     10,
     {"", "", "&G/6 ~ T:4/4 W:3@0. W:4@-1 W:3@-2 W:3@0 | W:3@1 W:3@0{attr=3} W:2@-1 | W:3@2 W:3@1 W:2@3 |"},
     {}},
    {"D minor on the bass clef in 3/4, a raised leading note, a note tied over the bar",
     7,
     {"", "",
      "&F/6 ~ T:3/4 W:3@0 W:3@-2 W:3@-1 | W:2@-4 W:3@-4{mark=1,iEnd=10} | W:3@-4 W:3@1{attr=1} W:3@0 |"},
     {}},
    {"E-flat major in 2/4 on two pages, G major on the second",
     12,
     {"", "", "&G/8 ~ T:2/4 W:4@4 W:4@3 W:3@2 | W:3@1 W:3@-1{attr=2} | W:2@4 |"},
     {"", "", "&G/1 ~ W:4@2 W:4@1 W:3@0 | W:3@-4 W:3@-3 | W:2@-5 |"}},
};

TEST_F(RoundTripPlay, WesternToJianpuAndBackSoundsTheSame) {
    for (const TTune& t : kWestern) {
        SCOPED_TRACE(t.name);
        std::vector<TCellRow> firstRun;
        for (int run = 0; run < 2; ++run) {
            TJ2WFixture f(28, 8, 0, t.page1.empty() ? 1 : 2);
            Enter(f, t);
            const std::vector<TSoundedNote> before = PlayedNotes(true);
            ASSERT_EQ(before.size(), t.notes) << testing::PrintToString(before);
            EXPECT_EQ(PlayedPageByPage(true), before);
            f.fx.cvt.ConvertW2JAllPages(0, false);
            EXPECT_EQ(PlayedPageByPage(false), before) << "as Jianpu";
            f.j2w.ConvertJ2WAllPages(0, false);
            EXPECT_EQ(PlayedNotes(true), before) << "back as Western";
            EXPECT_EQ(f.dialogs, 0);
            if (run == 0)
                firstRun = Cells(f);
            else
                EXPECT_TRUE(Cells(f) == firstRun) << "the same steps give the same cells";
        }
    }
}

// Jianpu tunes: the whole score to Western and back.
const TTune kJianpu[] = {
    {"D major in 2/4 from the first column, dotted rhythms, a sharp, octave dots",
     13,
     {"", "", "\"1=D\" T:2/4", "5_. 6__ 5_. 6__ | 5 3 | 1' 7_ 6_ | 5 - | #4 5 | 6, 0 |"},
     {}},
    {"F major in 3/4, flats and a natural, a dotted half",
     13,
     {"", "", "\"1=F\"", "1 2 b3 | 4 - 3 | 2_ 1_ 7, 6, | 5, - - | n3 4 5 |"},
     {}},
    {"E-flat major in 4/4, a flattened third and a dotted quarter",
     8,
     {"", "", "\"1=Eb\"", "1 3 5 b3 | 2. 1_ 7, - | 1 - - - |"},
     {}},
};

TEST_F(RoundTripPlay, JianpuToWesternAndBackSoundsTheSame) {
    for (const TTune& t : kJianpu) {
        SCOPED_TRACE(t.name);
        std::vector<TCellRow> firstRun;
        for (int run = 0; run < 2; ++run) {
            TJ2WFixture f(28, 8);
            Enter(f, t);
            const std::vector<TSoundedNote> before = PlayedNotes(false);
            ASSERT_EQ(before.size(), t.notes) << testing::PrintToString(before);
            f.j2w.ConvertJ2WAllPages(0, false);
            EXPECT_EQ(PlayedNotes(true), before) << "as Western";
            EXPECT_EQ(f.dialogs, 0);
            f.fx.cvt.ConvertW2JAllPages(0, false);
            EXPECT_EQ(PlayedNotes(false), before) << "back as Jianpu";
            if (run == 0)
                firstRun = Cells(f);
            else
                EXPECT_TRUE(Cells(f) == firstRun) << "the same steps give the same cells";
        }
    }
}

} // namespace

namespace {

// A note as a musician writes it down: onset in quarters, MIDI pitch.
struct TBeatNote {
    double at;
    int pitch;
    bool operator==(const TBeatNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TBeatNote& n) { return os << "{" << n.at << ", " << n.pitch << "}"; }

std::vector<TBeatNote> BeatNotes(const std::vector<TSoundedNote>& notes) {
    constexpr double kQuarter = 1280.0; // play units of a quarter at tempo 100
    std::vector<TBeatNote> out;
    for (const TSoundedNote& n : notes)
        out.push_back({n.onset / kQuarter, n.pitch});
    return out;
}

// A whole-bar rest typed on Jianpu staves (the bar-rest mark on an empty
// cell): a bar of silence of the metre in force, kept as such by Jianpu ->
// Western and by the way back.
TEST_F(RoundTripPlay, ABarRestOnEveryStaffKeepsItsBarBothWays) {
    struct TCase {
        const char* name;
        std::vector<const char*> rows;
        std::vector<TBeatNote> heard; // by hand
    } cases[] = {
        {"two staves in 4/4",
         {"", "\"1=C\" T:4/4",
          "~{mark=54191118,jEnd=4} 1 2 3 4 | ~{mark=87,hadj=1,iEnd=6,jEnd=2} ~ ~ ~ | 5 - 3 - |", "",
          "~ 1, - - - | ~{mark=87,hadj=1,iEnd=6,jEnd=4} ~ ~ ~ | 5, - 1, - |"},
         {{0, 48}, {0, 60}, {1, 62}, {2, 64}, {3, 65}, {8, 55}, {8, 67}, {10, 48}, {10, 64}}},
        {"two staves in 3/4",
         {"", "\"1=C\" T:3/4", "~{mark=54191118,jEnd=4} 1 2 3 | ~{mark=87,hadj=1,iEnd=5,jEnd=2} ~ ~ | 5 - 3 |",
          "", "~ 1, - - | ~{mark=87,hadj=1,iEnd=5,jEnd=4} ~ ~ | 5, - - |"},
         {{0, 48}, {0, 60}, {1, 62}, {2, 64}, {6, 55}, {6, 67}, {8, 64}}},
        {"one staff in 6/8",
         {"", "\"1=C\" T:6/8", "1_ 2_ 3_ 4_ 5_ 6_ | ~{mark=87,hadj=1,iEnd=7,jEnd=2} ~ ~ ~ ~ ~ | 5 . 3 . |"},
         {{0, 60}, {0.5, 62}, {1, 64}, {1.5, 65}, {2, 67}, {2.5, 69}, {6, 67}, {7.5, 64}}},
        {"one staff in 3/4",
         {"", "\"1=C\" T:3/4", "1 2 3 | ~{mark=87,hadj=1,iEnd=5,jEnd=2} ~ ~ | 5 - 3 |"},
         {{0, 60}, {1, 62}, {2, 64}, {6, 67}, {8, 64}}},
        // A rest of several bars, its count written over it: that many bars.
        {"a three-bar rest on two staves in 4/4",
         {"", "\"1=C\" T:4/4",
          "~{mark=54191118,jEnd=4} 1 2 3 4 | ~{mark=87,hadj=3,iEnd=6,jEnd=2} ~ ~ ~ | 5 - 3 - |", "",
          "~ 1, - - - | ~{mark=87,hadj=3,iEnd=6,jEnd=4} ~ ~ ~ | 5, - 1, - |"},
         {{0, 48}, {0, 60}, {1, 62}, {2, 64}, {3, 65}, {16, 55}, {16, 67}, {18, 48}, {18, 64}}},
        {"a two-bar rest on one staff in 3/4",
         {"", "\"1=C\" T:3/4", "1 2 3 | ~{mark=87,hadj=2,iEnd=5,jEnd=2} ~ ~ | 5 - 3 |"},
         {{0, 60}, {1, 62}, {2, 64}, {9, 67}, {11, 64}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJ2WFixture f(28, 8);
        Enter(f, {c.name, 0, c.rows, {}});
        EXPECT_EQ(BeatNotes(PlayedNotes(false)), c.heard) << "as typed";
        f.j2w.ConvertJ2WAllPages(0, false);
        EXPECT_EQ(BeatNotes(PlayedNotes(true)), c.heard) << "as Western";
        f.fx.cvt.ConvertW2JAllPages(0, false);
        EXPECT_EQ(BeatNotes(PlayedNotes(false)), c.heard) << "back as Jianpu";
    }
}

// A Jianpu cell as it reads: a degree with its octave marks and underlines,
// '.' a dot cell, '-' a dash, '|' a bar line, 'R' a bar rest; empty for a
// blank or another cell.
std::string JianpuToken(const TCell& cell) {
    if (cell.markType == 87)
        return "R";
    if (cell.cellType != ctJianpu)
        return "";
    if (IsBarLineCell(cell))
        return "|";
    if (cell.Note == kJianpuDot)
        return ".";
    if (cell.Note == kJianpuDash)
        return "-";
    if (cell.Note != '0' && (cell.Note < '1' || cell.Note > '7'))
        return "";
    std::string token(1, static_cast<char>(cell.Note));
    token += std::string(static_cast<size_t>(std::max<int>(cell.dot, 0)), '\'');
    token += std::string(static_cast<size_t>(std::max<int>(-cell.dot, 0)), ',');
    token += std::string(static_cast<size_t>(std::max<int>(cell.UL, 0)), '_');
    if (cell.option & 0x8u)
        token += "(dotted)";
    return token;
}

// The Jianpu row as it reads, blanks left out.
std::string JianpuReading(TJ2WFixture& f, int row) {
    std::string out;
    for (int c = 0; c < f.fx.view.Cols; ++c)
        if (const std::string token = JianpuToken(f.fx.At(c, row)); !token.empty())
            out += (out.empty() ? "" : " ") + token;
    return out;
}

// Jianpu -> Western -> Jianpu gives the dot cells back where the Jianpu had
// them: a dot after a note is a cell of its own, read as half the note again.
TEST_F(RoundTripPlay, DotCellsComeBackAsDotCells) {
    const char* const rows[] = {
        "5 . 6_ 5_ 3 - | 1 . 2_ 3 - |",
        "5_ . 6__ 5_ . 6__ | 5 3 |",
        "1 - - . 2_ | 3 - - - |",
        "1__ . 2___ 3_ 4 5 6 |",
        "1 . . 2__ 3 4 |",
        "1_ . . 2___ 3_ 4_ 5 6 |",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        TJ2WFixture f(28, 8);
        Enter(f, {row, 0, {"", "\"1=C\"", row}, {}});
        const std::string typed = JianpuReading(f, 2);
        const std::vector<TSoundedNote> heard = PlayedNotes(false);
        f.j2w.ConvertJ2WAllPages(0, false);
        f.fx.cvt.ConvertW2JAllPages(0, false);
        EXPECT_EQ(JianpuReading(f, 2), typed);
        EXPECT_EQ(PlayedNotes(false), heard);
    }
}

// The Jianpu row column by column, from its first sound to its last cell:
// the tokens of JianpuReading, '~' for an empty column, '?' for another cell.
std::string JianpuColumns(TJ2WFixture& f, int row) {
    std::vector<std::string> tokens;
    size_t filled = 0;
    for (int c = 0; c < f.fx.view.Cols; ++c) {
        const TCell& cell = f.fx.At(c, row);
        std::string token = JianpuToken(cell);
        if (tokens.empty() && (token.empty() || token[0] < '0' || token[0] > '7'))
            continue;
        if (token.empty())
            token = IsEmptyCell(cell) ? "~" : "?";
        tokens.push_back(token);
        if (token != "~")
            filled = tokens.size();
    }
    std::string out;
    for (size_t k = 0; k < filled; ++k)
        out += (k ? " " : "") + tokens[k];
    return out;
}

// A note with its length: onset and length in quarters, MIDI pitch.
struct THeldNote {
    double at;
    int pitch;
    double quarters;
    bool operator==(const THeldNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const THeldNote& n) {
    return os << "{" << n.at << ", " << n.pitch << ", " << n.quarters << "}";
}

std::vector<THeldNote> HeldNotes(const std::vector<TSoundedNote>& notes) {
    std::vector<THeldNote> out;
    for (const TSoundedNote& n : notes)
        out.push_back({n.onset / 1280.0, n.pitch, n.length / 1280.0});
    return out;
}

// Jianpu -> Western -> Jianpu puts every dash back in the column it was typed
// in, the last one of the row too (the row's end left room for more), and the
// row sounds as typed.
TEST_F(RoundTripPlay, DashesComeBackInTheirColumns) {
    struct TCase {
        const char* name;
        std::vector<const char*> rows;   // rows from 0
        std::vector<int> staves;         // the staff rows read back
        std::vector<const char*> typed;  // each staff column by column, by hand
        std::vector<THeldNote> heard;    // by hand
    } cases[] = {
        {"4/4, two half notes", {"", "\"1=C\" T:4/4", "5 - 3 - |"}, {2}, {"5 - 3 - |"}, {{0, 67, 2}, {2, 64, 2}}},
        {"4/4, the half notes in the second bar",
         {"", "\"1=C\" T:4/4", "1 2 3 4 | 5 - 3 - |"},
         {2},
         {"1 2 3 4 | 5 - 3 - |"},
         {{0, 60, 1}, {1, 62, 1}, {2, 64, 1}, {3, 65, 1}, {4, 67, 2}, {6, 64, 2}}},
        {"4/4, a dash before a bar line inside the row",
         {"", "\"1=C\" T:4/4", "5 - 3 - | 1 2 3 4 |"},
         {2},
         {"5 - 3 - | 1 2 3 4 |"},
         {{0, 67, 2}, {2, 64, 2}, {4, 60, 1}, {5, 62, 1}, {6, 64, 1}, {7, 65, 1}}},
        {"3/4, a dotted half last", {"", "\"1=C\" T:3/4", "1 2 3 | 5 - - |"}, {2}, {"1 2 3 | 5 - - |"},
         {{0, 60, 1}, {1, 62, 1}, {2, 64, 1}, {3, 67, 3}}},
        {"3/4, a quarter and a half last",
         {"", "\"1=C\" T:3/4", "1 2 3 | 5 3 - |"},
         {2},
         {"1 2 3 | 5 3 - |"},
         {{0, 60, 1}, {1, 62, 1}, {2, 64, 1}, {3, 67, 1}, {4, 64, 2}}},
        {"two staves in 4/4",
         {"", "\"1=C\" T:4/4", "~{mark=54191118,jEnd=4} 1 2 3 4 | 5 - 3 - |", "", "~ 1, - 5, - | 1, - - - |"},
         {2, 4},
         {"1 2 3 4 | 5 - 3 - |", "1, - 5, - | 1, - - - |"},
         {{0, 48, 2}, {0, 60, 1}, {1, 62, 1}, {2, 55, 2}, {2, 64, 1}, {3, 65, 1}, {4, 48, 4}, {4, 67, 2}, {6, 64, 2}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJ2WFixture f(28, 8);
        Enter(f, {c.name, 0, c.rows, {}});
        for (size_t k = 0; k < c.staves.size(); ++k)
            ASSERT_EQ(JianpuColumns(f, c.staves[k]), c.typed[k]) << "as typed";
        ASSERT_EQ(HeldNotes(PlayedNotes(false)), c.heard) << "as typed";
        f.j2w.ConvertJ2WAllPages(0, false);
        EXPECT_EQ(HeldNotes(PlayedNotes(true)), c.heard) << "as Western";
        f.fx.cvt.ConvertW2JAllPages(0, false);
        for (size_t k = 0; k < c.staves.size(); ++k)
            EXPECT_EQ(JianpuColumns(f, c.staves[k]), c.typed[k]) << "back as Jianpu, staff " << k;
        EXPECT_EQ(HeldNotes(PlayedNotes(false)), c.heard) << "back as Jianpu";
        EXPECT_EQ(f.dialogs, 0);
    }
}

} // namespace

namespace {

// A note counted in thirds of a quarter (the grid of triplet quarters and
// triplet eighths alike): onset, MIDI pitch, length; each rounded to the
// nearest third.
struct TThirdsNote {
    int at;
    int pitch;
    int thirds;
    bool operator==(const TThirdsNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TThirdsNote& n) {
    return os << "{" << n.at << ", " << n.pitch << ", " << n.thirds << "}";
}

std::vector<TThirdsNote> ThirdsNotes(const std::vector<TSoundedNote>& notes) {
    constexpr double kThird = 1280.0 / 3; // play units of a third of a quarter at tempo 100
    std::vector<TThirdsNote> out;
    for (const TSoundedNote& n : notes)
        out.push_back({static_cast<int>(std::lround(n.onset / kThird)), n.pitch,
                       static_cast<int>(std::lround(n.length / kThird))});
    return out;
}

// Triplet quarters whose notes differ in length: a half and a quarter under
// one 3, a half, then a quarter and a half under one 3, a half. Typed in
// Western (alone, and over a bass of halves or of quarters, where the
// columns are shared time) or in Jianpu (1 - 2 under the 3), and converted
// there and back, every note keeps its third of a beat and its length: as
// Jianpu the half's dash is the group's time, under the mark (it played no
// time, and the group's last half left its dash outside the mark).
TEST_F(RoundTripPlay, AHalfUnderTheTripletOfQuartersKeepsItsTimeBothWays) {
    // | 3:(C5 half, D5 quarter) E5 half | 3:(F5 quarter, G5 half) C5 half |
    const std::vector<TThirdsNote> melody = {{0, 72, 4},  {4, 74, 2},  {6, 76, 6},
                                             {12, 77, 2}, {14, 79, 4}, {18, 72, 6}};
    auto withBass = [&melody](std::vector<TThirdsNote> bass) {
        bass.insert(bass.end(), melody.begin(), melody.end());
        std::sort(bass.begin(), bass.end(), [](const TThirdsNote& a, const TThirdsNote& b) {
            return std::tie(a.at, a.pitch) < std::tie(b.at, b.pitch);
        });
        return bass;
    };
    // Under it | C3 F3 | G3 G2 |, halves, or | C3 E3 G3 E3 | twice, quarters
    // (a column of the bass in the middle of each triplet half).
    const std::vector<TThirdsNote> overHalves = withBass({{0, 48, 6}, {6, 53, 6}, {12, 55, 6}, {18, 43, 6}});
    const std::vector<TThirdsNote> overQuarters = withBass({{0, 48, 3},
                                                            {3, 52, 3},
                                                            {6, 55, 3},
                                                            {9, 52, 3},
                                                            {12, 48, 3},
                                                            {15, 52, 3},
                                                            {18, 55, 3},
                                                            {21, 52, 3}});
    const struct TCase {
        const char* name;
        bool west; // typed in Western (else Jianpu)
        std::vector<const char*> rows;
        const std::vector<TThirdsNote>& heard;
    } cases[] = {
        {"one Western staff",
         true,
         {"", "", "&G ~ T:4/4 W:2@-1{mark=86,iEnd=4} W:3@-2 W:2@-3 | W:3@-4{mark=86,iEnd=8} W:2@-5 W:2@-1 |"},
         melody},
        {"a Western grand staff",
         true,
         {"", "",
          "&G{mark=54191118,jEnd=4} ~ T:4/4 W:2@-1{mark=86,iEnd=4} W:3@-2 W:2@-3 | W:3@-4{mark=86,iEnd=8} W:2@-5 "
          "W:2@-1 |",
          "", "&F ~ T:4/4 W:2@1 ~ W:2@-2 | W:2@-3 ~ W:2@4 |"},
         overHalves},
        {"a Western grand staff over quarters",
         true,
         {"", "",
          "&G{mark=54191118,jEnd=4} ~ T:4/4 W:2@-1{mark=86,iEnd=5} ~ W:3@-2 W:2@-3 ~ | W:3@-4{mark=86,iEnd=10} "
          "W:2@-5 ~ W:2@-1 ~ |",
          "", "&F ~ T:4/4 W:3@1 W:3@-1 ~ W:3@-3 W:3@-1 | W:3@1 ~ W:3@-1 W:3@-3 W:3@-1 |"},
         overQuarters},
        {"one Jianpu staff",
         false,
         {"", "\"1=C\" T:4/4", "1'{mark=56,iEnd=2} - 2' 3' - | 4'{mark=56,iEnd=8} 5' - 1' - |"},
         melody},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TJ2WFixture f(28, 8);
        Enter(f, {c.name, 0, c.rows, {}});
        ASSERT_EQ(ThirdsNotes(PlayedNotes(c.west)), c.heard) << "as typed";
        for (bool west : {!c.west, c.west}) {
            if (west)
                f.j2w.ConvertJ2WAllPages(0, false);
            else
                f.fx.cvt.ConvertW2JAllPages(0, false);
            EXPECT_EQ(ThirdsNotes(PlayedNotes(west)), c.heard) << (west ? "as Western" : "as Jianpu");
        }
        EXPECT_EQ(f.dialogs, 0);
    }
}

} // namespace

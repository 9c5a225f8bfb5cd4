// Whole scores through the whole play-list build (and the MIDI export, read back
// with python3-mido): what a musician hears, written down by hand. Onsets and
// lengths are in play units, 1280 to a quarter note at tempo 100.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQGroup.h"
#include "play/Modmidifile.h"
#include "play/modTQPlayState.h"
#include "platform/core/TQMessage.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int Q = 1280; // a quarter note

// One note as the player starts it: when, which MIDI key, for how long.
struct TSound {
    int at = 0;
    int key = 0;
    int length = 0;
    bool operator==(const TSound&) const = default;
};

std::ostream& operator<<(std::ostream& o, const TSound& s) {
    return o << "{" << s.at << ", " << s.key << ", " << s.length << "}";
}

// The notes of a play list on the player's time line: the kinds that do not
// wait are passed over, every other item waits its Duration.
std::vector<TSound> Sounds(const std::vector<TPlayItem>& list) {
    std::vector<TSound> out;
    int t = 0;
    for (const TPlayItem& item : list) {
        if (item.Kind == pkHighlight || item.Kind == pkTimeSig || item.Kind == pkKeyboard ||
            item.Kind == pkInstrument)
            continue;
        if (item.Kind != pkRest && item.Duration > 0)
            for (int k = 0; k < kPlayNoteSlots && item.Notes[k].Pitch != -1; ++k) {
                const TPNote& n = item.Notes[k];
                if (n.Pitch < 12 && n.Length > 0 && n.Volume > 0)
                    out.push_back({t, 60 + 12 * n.Octave + n.Pitch, n.Length});
            }
        if (item.Duration > 0)
            t += item.Duration;
    }
    return out;
}

std::vector<int> Keys(const std::vector<TSound>& s) {
    std::vector<int> k;
    for (const TSound& x : s)
        k.push_back(x.key);
    return k;
}

std::vector<int> Onsets(const std::vector<TSound>& s) {
    std::vector<int> k;
    for (const TSound& x : s)
        k.push_back(x.at);
    return k;
}

// A note of an exported file as python3-mido reads it: absolute tick and key.
struct TFileNote {
    int tick = 0;
    int key = 0;
    bool operator==(const TFileNote&) const = default;
};

std::ostream& operator<<(std::ostream& o, const TFileNote& n) {
    return o << "{" << n.tick << ", " << n.key << "}";
}

// Every note-on (velocity above 0) of every track, in time order; the file's
// ticks per quarter note go to *division. Empty when mido cannot read the file.
std::vector<TFileNote> ReadWithMido(const std::string& path, int* division) {
    const tqtest::TMidoFile read = tqtest::ReadWithMido(path);
    EXPECT_TRUE(read.ok) << read.text;
    *division = read.ticksPerBeat;
    std::vector<TFileNote> notes;
    for (const tqtest::TMidoNote& n : read.notes)
        notes.push_back({static_cast<int>(n.on), n.key});
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TFileNote& a, const TFileNote& b) { return a.tick < b.tick; });
    return notes;
}

class PlayWholePathBuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GroupRows.clear();
        frmPlay = &play_;
        play_.PlayRule = prAllStaffs;
        SetMessageBoxes(&boxes_);
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        GroupRows.clear();
        frmPlay = nullptr;
    }
    static void Cursor(TScoreFixture& fx, int col, int row) {
        fx.Score().SelCol0 = fx.Score().SelCol1 = col;
        fx.Score().SelRow0 = fx.Score().SelRow1 = row;
    }
    // Types each (row, picture) and puts the cursor on the first note.
    template <class Rows>
    static void TypeRows(TScoreFixture& fx, const Rows& rows) {
        for (const auto& [row, picture] : rows)
            fx.Row(row, picture);
        Cursor(fx, 1, 1);
    }
    std::vector<TSound> Build(bool west) {
        play_.PlayWest = west;
        EXPECT_TRUE(play_.BuildPlayList(false));
        return Sounds(play_.PlayList);
    }
    // The score built and exported (read back by mido) is `keys`, one quarter
    // each, one after the other.
    void ExpectQuarters(const std::vector<int>& keys) {
        const auto heard = Build(true);
        EXPECT_EQ(Keys(heard), keys);
        std::vector<int> onsets;
        for (size_t i = 0; i < keys.size(); ++i)
            onsets.push_back(static_cast<int>(i) * Q);
        EXPECT_EQ(Onsets(heard), onsets);

        const std::string path = (dir_ / "quarters.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        const auto file = ReadWithMido(path, &division);
        ASSERT_GT(division, 0);
        std::vector<TFileNote> want;
        for (size_t i = 0; i < keys.size(); ++i)
            want.push_back({static_cast<int>(i) * division, keys[i]});
        EXPECT_EQ(file, want);
    }
    TPlayState play_;
    TMessageRecorder boxes_;
    tqtest::TempDir dir_;
};

// ---------------------------------------------------------------- chords

// A step sounds every note of its chord however many it holds: the first few
// slots of a step are kept apart from the rest, and chords of 3, 4 and 5 notes
// (and of 7, 8 and 9, where more slots were kept once) lie on either side of
// that boundary; 12 notes go well past it. The chord, a single note and the
// chord again play and export every key at its onset.
TEST_F(PlayWholePathBuildTest, AChordOfManyNotesSoundsEveryNote) {
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79}; // C4 up by steps
    for (int notes : {3, 4, 5, 7, 8, 9, 12}) {
        SCOPED_TRACE(notes);
        std::string chord = "W:3@6";
        for (int k = 1; k < notes; ++k)
            chord += "+1";
        TScoreFixture fx(20, 6);
        TypeRows(fx, std::vector<std::pair<int, std::string>>{{1, "&G " + chord + " W:3@6 " + chord + " W:3@6 |"}});
        std::vector<TSound> want;
        std::vector<TFileNote> wantFile;
        for (int step = 0; step < 4; ++step)
            for (int k = 0; k < (step % 2 == 0 ? notes : 1); ++k)
                want.push_back({step * Q, scale[k], Q});
        auto heard = Build(true);
        const auto byTimeAndKey = [](const TSound& a, const TSound& b) {
            return std::tie(a.at, a.key) < std::tie(b.at, b.key);
        };
        std::sort(heard.begin(), heard.end(), byTimeAndKey);
        EXPECT_EQ(heard, want);

        const std::string path = (dir_ / "chords.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        auto file = ReadWithMido(path, &division);
        ASSERT_GT(division, 0);
        for (const TSound& n : want)
            wantFile.push_back({n.at / Q * division, n.key});
        const auto byTickAndKey = [](const TFileNote& a, const TFileNote& b) {
            return std::tie(a.tick, a.key) < std::tie(b.tick, b.key);
        };
        std::sort(file.begin(), file.end(), byTickAndKey);
        EXPECT_EQ(file, wantFile);
    }
}

// The staves of a system sound as one step: the bass's chord joins the
// treble's in the step's slots, before, at and past the slots a step keeps
// apart from the rest. Every key of both chords plays and is exported at its
// onset, a quarter long, and so do the single notes after them.
TEST_F(PlayWholePathBuildTest, ChordsOfTheStavesOfASystemSoundInOneStep) {
    const int treble[] = {60, 62, 64, 65, 67}; // C4 up by steps
    const int bass[] = {48, 50, 52, 53, 55};   // C3 up by steps
    const struct {
        int up, down; // notes of the treble's chord and of the bass's
    } cases[] = {{2, 2}, {4, 1}, {1, 4}, {3, 3}, {5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.up) + " over " + std::to_string(c.down));
        const auto chord = [](const char* head, int notes) {
            std::string text = head;
            for (int k = 1; k < notes; ++k)
                text += "+1";
            return text;
        };
        TScoreFixture fx(20, 6);
        TypeRows(fx, std::vector<std::pair<int, std::string>>{
                         {1, "&G{mark=54191118,jEnd=3} T:2/4 " + chord("W:3@6", c.up) + " W:3@6 |"},
                         {3, "&F T:2/4 " + chord("W:3@1", c.down) + " W:3@1 |"}});
        std::vector<TSound> want;
        for (int k = 0; k < c.down; ++k)
            want.push_back({0, bass[k], Q});
        for (int k = 0; k < c.up; ++k)
            want.push_back({0, treble[k], Q});
        want.push_back({Q, bass[0], Q});
        want.push_back({Q, treble[0], Q});
        auto heard = Build(true);
        std::sort(heard.begin(), heard.end(),
                  [](const TSound& a, const TSound& b) { return std::tie(a.at, a.key) < std::tie(b.at, b.key); });
        EXPECT_EQ(heard, want);

        const std::string path = (dir_ / "system.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        auto file = ReadWithMido(path, &division);
        ASSERT_GT(division, 0);
        std::sort(file.begin(), file.end(), [](const TFileNote& a, const TFileNote& b) {
            return std::tie(a.tick, a.key) < std::tie(b.tick, b.key);
        });
        std::vector<TFileNote> wantFile;
        for (const TSound& n : want)
            wantFile.push_back({n.at / Q * division, n.key});
        EXPECT_EQ(file, wantFile);
    }
}

// ---------------------------------------------------------------- keys

TEST_F(PlayWholePathBuildTest, AWesternScoreAfterAJianpuOneSoundsAsWritten) {
    const std::vector<int> westernCDEF{60, 62, 64, 65};
    for (const char* key : {"1=G", "1=D", "1=bB"}) {
        SCOPED_TRACE(key);
        {
            TScoreFixture jianpu(12, 4);
            jianpu.Row(0, std::string("\"") + key + "\"");
            jianpu.Row(1, "1 2 3 4 |");
            Cursor(jianpu, 1, 1);
            const auto heard = Build(false);
            ASSERT_EQ(heard.size(), 4u);
            EXPECT_NE(heard[0].key, 60) << "the Jianpu score is in another key";
        }
        TScoreFixture western(12, 4);
        western.Row(1, "&G W:3@6 W:3@5 W:3@4 W:3@3 |");
        Cursor(western, 1, 1);
        EXPECT_EQ(Keys(Build(true)), westernCDEF) << "C D E F, whatever was built before";
        // The export builds again, from the score alone as well.
        const std::string path = (dir_ / "west.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        const auto file = ReadWithMido(path, &division);
        std::vector<int> keys;
        for (const TFileNote& n : file)
            keys.push_back(n.key);
        EXPECT_EQ(keys, westernCDEF);
    }
}

TEST_F(PlayWholePathBuildTest, AKeyTextHeadingALaterPageChangesTheKeyThere) {
    // Page 0 in 1=C, page 1 opens with 1=G above its first row: 1 2 3 4 on each.
    const std::vector<int> expected{60, 62, 64, 65, 67, 69, 71, 72};
    for (int cursorPage : {0, 1}) {
        SCOPED_TRACE(cursorPage);
        TScoreFixture fx(12, 6, 2);
        fx.Row(0, "\"1=C\"", 0);
        fx.Row(1, "1 2 3 4 |", 0);
        fx.Row(0, "\"1=G\"", 1);
        fx.Row(1, "1 2 3 4 |", 1);
        fx.Score().CurPage = cursorPage;
        Cursor(fx, 0, 1);
        const auto heard = Build(false);
        EXPECT_EQ(Keys(heard), expected);
        EXPECT_EQ(Onsets(heard), (std::vector<int>{0, Q, 2 * Q, 3 * Q, 4 * Q, 5 * Q, 6 * Q, 7 * Q}));
        EXPECT_EQ(fx.Score().CurPage, cursorPage) << "the page shown comes back";
    }
    // The same change on a second system of one page.
    TScoreFixture fx(12, 6);
    fx.Row(0, "\"1=C\"");
    fx.Row(1, "1 2 3 4 |");
    fx.Row(2, "\"1=G\"");
    fx.Row(3, "1 2 3 4 |");
    Cursor(fx, 0, 1);
    EXPECT_EQ(Keys(Build(false)), expected);
}

// The export carries the key of the score's start in either notation: the
// first clef's key signature, or the first key text of a Jianpu score.
TEST_F(PlayWholePathBuildTest, TheExportCarriesTheKeySignatureInEitherNotation) {
    struct TCase {
        const char* name;
        bool west;
        std::string keyText, staff;
        std::vector<int> keys; // as sharps, negative for flats
    } cases[] = {
        {"Western in D", true, "", "&G/2 W:3@6 W:3@5 W:3@4 W:3@3 |", {2}},
        {"Jianpu 1=D", false, "\"1=D\"", "1 2 3 4 |", {2}},
        {"Jianpu 1=G", false, "\"1=G\"", "1 2 3 4 |", {1}},
        {"Jianpu 1=bB", false, "\"1=bB\"", "1 2 3 4 |", {-2}},
        {"Jianpu 1=bE", false, "\"1=bE\"", "1 2 3 4 |", {-3}},
        {"Jianpu 1=A", false, "\"1=A\"", "1 2 3 4 |", {3}},
        {"Jianpu 1=C", false, "\"1=C\"", "1 2 3 4 |", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(12, 4);
        if (!c.keyText.empty())
            fx.Row(0, c.keyText);
        fx.Row(1, c.staff);
        Cursor(fx, 1, 1);
        play_.PlayWest = c.west;
        const std::string path = (dir_ / "key.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        const tqtest::TMidoFile file = tqtest::ReadWithMido(path);
        ASSERT_TRUE(file.ok) << file.text;
        EXPECT_EQ(file.keys, c.keys);
        EXPECT_EQ(file.notes.size(), 4u);
    }
}

// ---------------------------------------------------------------- navigation

TEST_F(PlayWholePathBuildTest, NavigationMarksAboveASingleStaff) {
    // C D | E F | G A |]  with the marks over it; each note a quarter.
    const char* staff = "&G W:3@6 W:3@5 | W:3@4 W:3@3 | W:3@2 W:3@1 |]";
    struct Case {
        const char* name;
        const char* marks;
        int textRow, staffRow;
        const char* title;
        std::vector<int> keys;
    } cases[] = {
        {"D.C. al Fine, staff on row 1",
         "~ ~ ~ ~ ~ ~ \"Fine\" ~ ~ \"D.C.\"",
         0,
         1,
         nullptr,
         {60, 62, 64, 65, 67, 69, 60, 62, 64, 65}},
        {"D.C. al Fine, title on row 0, staff on row 3",
         "~ ~ ~ ~ ~ ~ \"Fine\" ~ ~ \"D.C.\"",
         2,
         3,
         "\"Little Piece\"",
         {60, 62, 64, 65, 67, 69, 60, 62, 64, 65}},
        // segno over E, D.S. at the end, Fine after F: from E to Fine again
        {"D.S. al Fine",
         "~ ~ ~ ~ S:40 ~ \"Fine\" ~ ~ \"D.S.\"",
         0,
         1,
         nullptr,
         {60, 62, 64, 65, 67, 69, 64, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(14, 8);
        if (c.title)
            fx.Row(0, c.title);
        fx.Row(c.textRow, c.marks);
        fx.Row(c.staffRow, staff);
        Cursor(fx, 1, c.staffRow);
        ExpectQuarters(c.keys);
        for (const TPlayItem& i : play_.PlayList) {
            if (i.Row >= 0) {
                EXPECT_EQ(i.Row, c.staffRow) << "no row above the staff is walked as a staff";
            }
        }
    }
}

TEST_F(PlayWholePathBuildTest, AMarkBetweenTwoLinesBelongsToTheNearerLine) {
    // Line 1: C D | E F |   line 2: G A | B C |]   each note a quarter, the two
    // lines in the same columns. A mark in a row between them belongs to the
    // nearer line; the middle row of an odd gap to the line below it. D.S.
    // stands over line 2's last bar.
    const char* lineOne = "&G W:3@6 W:3@5 | W:3@4 W:3@3 |";
    const char* lineTwo = "&G W:3@2 W:3@1 | W:3@0 W:3@-1 |]";
    const std::vector<int> fromG{60, 62, 64, 65, 67, 69, 71, 72, 67, 69, 71, 72};
    const std::vector<int> fromE{60, 62, 64, 65, 67, 69, 71, 72, 64, 65, 67, 69, 71, 72};
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> rows;
        const std::vector<int>& keys;
    } cases[] = {
        // lines on rows 1 and 4: row 2 is line 1's, row 3 line 2's
        {"segno over line 2", {{1, lineOne}, {3, "~ S:40 ~ ~ ~ ~ \"D.S.\""}, {4, lineTwo}}, fromG},
        {"segno under line 1",
         {{1, lineOne}, {2, "~ ~ ~ ~ S:40"}, {3, "~ ~ ~ ~ ~ ~ \"D.S.\""}, {4, lineTwo}},
         fromE},
        // lines on rows 1 and 3: row 2, the middle, is line 2's
        {"segno in the one row between", {{1, lineOne}, {2, "~ S:40 ~ ~ ~ ~ \"D.S.\""}, {3, lineTwo}}, fromG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(14, 8);
        TypeRows(fx, c.rows);
        ExpectQuarters(c.keys);
    }
}

TEST_F(PlayWholePathBuildTest, OnlyANumberedEndingEndsTheFirstPass) {
    // |: C D | E F :| G A |]  with a bracket over E F and "2." over G A. The
    // "1." ending (open or closed) is left out on the repeat; a plain bracket of
    // the Dynamic Marks palette carries no number and is no ending, so E F
    // sound on both passes.
    const std::vector<int> withEnding{60, 62, 64, 65, 60, 62, 67, 69};
    const std::vector<int> withoutEnding{60, 62, 64, 65, 60, 62, 64, 65, 67, 69};
    const std::pair<int, const std::vector<int>*> cases[] = {
        {79, &withEnding}, {78, &withEnding}, {4, &withoutEnding}, {5, &withoutEnding}, {6, &withoutEnding}};
    for (auto [kind, keys] : cases) {
        SCOPED_TRACE(kind);
        TScoreFixture fx(14, 8);
        fx.Row(0, "~ ~ ~ ~ ~ ~{mark=" + std::to_string(kind) + ",iEnd=7} ~ ~ ~{mark=80,iEnd=10}");
        fx.Row(1, "&G |: W:3@6 W:3@5 | W:3@4 W:3@3 :| W:3@2 W:3@1 |]");
        Cursor(fx, 1, 1);
        ExpectQuarters(*keys);
    }
}

// ---------------------------------------------------------------- tempo

TEST_F(PlayWholePathBuildTest, ARitardandoEndsAtTheNextBarLine) {
    // Eight quarters with "rit." over the third, a bar line, two more quarters:
    // slower and slower up to the bar line (half the tempo on its last note; the
    // ramp takes in the note before the word), the first tempo again after it.
    TScoreFixture fx(40, 4);
    fx.Row(0, "~ ~ ~ \"rit.\"");
    fx.Row(1, "&G W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 | W:3@4 W:3@4 |");
    Cursor(fx, 1, 1);
    const auto heard = Build(true);
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_EQ(heard[0].length, Q) << "before the rit.";
    for (size_t i = 1; i < 8; ++i)
        EXPECT_GT(heard[i].length, heard[i - 1].length) << "note " << i << " slower than the one before";
    EXPECT_EQ(heard[7].length, 2 * Q) << "half the tempo on the last note before the bar line";
    EXPECT_EQ(heard[8].length, Q) << "a tempo again from the bar line";
    EXPECT_EQ(heard[9].length, Q);
    EXPECT_EQ(heard[9].at - heard[8].at, Q);
}

TEST_F(PlayWholePathBuildTest, ARitardandoSlowsItsOwnLineUpToItsOwnBarLine) {
    // Quarters everywhere. The notes before `slowFrom` keep the tempo; from it
    // on every note is slower than the one before, the last at half the tempo
    // (the ramp takes in the note before the word).
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> rows;
        size_t notes, slowFrom;
    } cases[] = {
        // "rit." in row 3, between line 1 (row 1) and line 2 (row 4), over
        // line 2's second note: line 2 slows from its first note, line 1 not.
        {"between two lines",
         {{1, "&G W:3@6 W:3@5 W:3@4 W:3@3 |"}, {3, "~ ~ \"rit.\""}, {4, "&G W:3@2 W:3@1 W:3@0 W:3@-1 |]"}},
         8,
         4},
        // A one-bar system on row 1 with its bar line in column 5; a staff on
        // row 6 with "rit." over its third note runs on to its own bar line in
        // column 9.
        {"under a one-bar system",
         {{1, "&G W:3@6 W:3@5 W:3@4 W:3@3 |"},
          {5, "~ ~ ~ \"rit.\""},
          {6, "&G W:3@2 W:3@2 W:3@2 W:3@2 W:3@2 W:3@2 W:3@2 W:3@2 |]"}},
         12,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(16, 10);
        TypeRows(fx, c.rows);
        const auto heard = Build(true);
        ASSERT_EQ(heard.size(), c.notes) << ::testing::PrintToString(heard);
        for (size_t i = 0; i < c.slowFrom; ++i)
            EXPECT_EQ(heard[i].length, Q) << "note " << i << " before the ramp";
        for (size_t i = c.slowFrom; i < c.notes; ++i)
            EXPECT_GT(heard[i].length, heard[i - 1].length) << "note " << i << " slower than the one before";
        EXPECT_EQ(heard.back().length, 2 * Q) << "half the tempo on the last note";
    }
}

} // namespace

namespace {

// ---------------------------------------------------------------- silent bars

// A bar where every staff holds a whole-bar rest is a bar of silence of the
// metre in force: the bar after it starts one whole bar later, in the player
// and in the exported file.
TEST_F(PlayWholePathBuildTest, ABarRestOnEveryStaffKeepsItsBar) {
    struct TCase {
        const char* name;
        std::vector<std::pair<int, const char*>> rows;
        std::vector<TSound> heard; // by hand, Q a quarter
    } cases[] = {
        {"one staff in 4/4",
         {{1, "&G T:4/4 W:3@6 W:3@5 W:3@4 W:3@3 | W:20 | W:3@2 W:3@1 W:2@0 |"}},
         {{0, 60, Q}, {Q, 62, Q}, {2 * Q, 64, Q}, {3 * Q, 65, Q}, {8 * Q, 67, Q}, {9 * Q, 69, Q},
          {10 * Q, 71, 2 * Q}}},
        {"one staff in 3/4",
         {{1, "&G T:3/4 W:3@6 W:3@5 W:3@4 | W:20 | W:2@2 W:3@1 |"}},
         {{0, 60, Q}, {Q, 62, Q}, {2 * Q, 64, Q}, {6 * Q, 67, 2 * Q}, {8 * Q, 69, Q}}},
        {"a grand staff in 4/4",
         {{1, "&G{mark=54191118,jEnd=3} T:4/4 W:2@6 W:2@4 | W:20 | W:1@2 |"},
          {3, "&F T:4/4 W:1@1 ~ | W:20 | W:1@4 |"}},
         {{0, 48, 4 * Q}, {0, 60, 2 * Q}, {2 * Q, 64, 2 * Q}, {8 * Q, 43, 4 * Q}, {8 * Q, 67, 4 * Q}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(20, 6);
        TypeRows(fx, c.rows);
        auto heard = Build(true);
        std::stable_sort(heard.begin(), heard.end(), [](const TSound& a, const TSound& b) {
            return std::tie(a.at, a.key) < std::tie(b.at, b.key);
        });
        EXPECT_EQ(heard, c.heard);
        const std::string path = (dir_ / "silent.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        auto file = ReadWithMido(path, &division);
        std::stable_sort(file.begin(), file.end(), [](const TFileNote& a, const TFileNote& b) {
            return std::tie(a.tick, a.key) < std::tie(b.tick, b.key);
        });
        std::vector<TFileNote> want;
        for (const TSound& s : c.heard)
            want.push_back({s.at / Q * division, s.key});
        EXPECT_EQ(file, want);
    }
}

// Played alone ("current staff"), a staff's whole-bar rest lasts its bar even
// where the staff above, not played, has notes in it.
TEST_F(PlayWholePathBuildTest, AStaffPlayedAloneKeepsTheBarOfItsWholeRest) {
    TScoreFixture fx(20, 6);
    fx.Row(1, "&G{mark=54191118,jEnd=3} T:4/4 W:3@6 W:3@5 W:3@4 W:3@3 | W:3@2 W:3@1 W:3@0 W:3@-1 | W:1@2 |");
    fx.Row(3, "&F T:4/4 W:1@1 ~ ~ ~ | W:20 ~ ~ ~ | W:1@4 |");
    Cursor(fx, 1, 3);
    play_.PlayRule = prCurrentStaff;
    EXPECT_EQ(Build(true), (std::vector<TSound>{{0, 48, 4 * Q}, {8 * Q, 43, 4 * Q}}));
}

// ---------------------------------------------------------------- percussion

// A staff with the drum clef sounds on the General MIDI percussion channel
// (channel 10, 9 counted from 0), in the player and in the file; the staff
// above it keeps its own channel.
TEST_F(PlayWholePathBuildTest, ADrumStaffSoundsOnThePercussionChannel) {
    TScoreFixture fx(20, 6);
    fx.Row(1, "&G{mark=54191118,jEnd=3} T:4/4 W:3@6 W:3@5 W:3@4 W:3@3 |");
    fx.Row(3, "&D T:4/4 W:3@0 W:3@0 W:3@0 W:3@0 |");
    Cursor(fx, 1, 1);
    play_.PlayWest = true;
    ASSERT_TRUE(play_.BuildPlayList(false));
    std::vector<int> channels;
    for (const TPlayItem& item : play_.PlayList)
        if (item.Kind == pkNotes && item.Duration > 0)
            for (int k = 0; k < NoteCount(item); ++k)
                if (item.Notes[k].Length > 0 && item.Notes[k].Volume > 0)
                    channels.push_back(MidiChannelOf(item.Notes[k]));
    EXPECT_EQ(channels, (std::vector<int>{0, 9, 0, 9, 0, 9, 0, 9}));
    const std::string path = (dir_ / "drums.mid").string();
    ASSERT_TRUE(SaveMIDIFile(path));
    const tqtest::TMidoFile file = tqtest::ReadWithMido(path);
    ASSERT_TRUE(file.ok) << file.text;
    std::vector<int> melody, drums;
    for (const tqtest::TMidoNote& n : file.notes)
        (n.channel == 9 ? drums : melody).push_back(n.key);
    EXPECT_EQ(melody, (std::vector<int>{60, 62, 64, 65}));
    EXPECT_EQ(drums.size(), 4u) << file.text;
}

// The percussion notes of a Jianpu row ('x') sound on the drums too, between
// the row's pitched notes.
TEST_F(PlayWholePathBuildTest, JianpuPercussionNotesSoundOnThePercussionChannel) {
    TScoreFixture fx(20, 6);
    fx.Row(0, "\"1=C\"");
    fx.Row(1, "1 x 2 x |");
    Cursor(fx, 0, 1);
    play_.PlayWest = false;
    const std::string path = (dir_ / "claps.mid").string();
    ASSERT_TRUE(SaveMIDIFile(path));
    const tqtest::TMidoFile file = tqtest::ReadWithMido(path);
    ASSERT_TRUE(file.ok) << file.text;
    std::vector<std::pair<long, int>> melody, drums; // (tick, key)
    for (const tqtest::TMidoNote& n : file.notes)
        (n.channel == 9 ? drums : melody).push_back({n.on, n.key});
    const long q = file.ticksPerBeat;
    EXPECT_EQ(melody, (std::vector<std::pair<long, int>>{{0, 60}, {2 * q, 62}})) << file.text;
    ASSERT_EQ(drums.size(), 2u) << file.text;
    EXPECT_EQ(drums[0].first, q);
    EXPECT_EQ(drums[1].first, 3 * q);
}

// ---------------------------------------------------------------- builds again

// Whatever one build of the play list leaves behind, the next build of the
// same score sounds as the first build of a fresh player does: a ramp that runs
// to the end of its line (no bar line closes it), a ramp closed by a bar line
// after a tempo mark; built again, and built from a later cursor (playing from
// a selection after playing the whole).
TEST_F(PlayWholePathBuildTest, EveryBuildOfAScoreSoundsAsTheFirst) {
    const std::vector<std::pair<int, const char*>> scores[] = {
        {{0, "~ ~ ~ \"rit.\""}, {1, "&G W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6"}},
        {{0, "~ ~ ~ \"accel.\""}, {1, "&G W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6"}},
        {{0, "~ \"rit.\""}, {1, "&G W:3@6 W:3@6 W:3@6 W:3@6 W:3@6 W:3@6"}, {3, "&G W:3@6 W:3@6 W:3@6 W:3@6 |"}},
        {{0, "~{type=4,note=3,fc=120} ~ ~ ~ ~ ~ \"rit.\""},
         {1, "&G W:3@6 W:3@6 W:3@6 W:3@6 | W:3@6 W:3@6 W:3@6 W:3@6 | W:3@6 W:3@6 |"}},
    };
    for (const auto& rows : scores) {
        SCOPED_TRACE(rows.front().second);
        TScoreFixture fx(20, 6);
        TypeRows(fx, rows);
        std::vector<TSound> fresh;
        {
            TPlayState first;
            first.PlayRule = prAllStaffs;
            first.PlayWest = true;
            frmPlay = &first;
            ASSERT_TRUE(first.BuildPlayList(false));
            fresh = Sounds(first.PlayList);
            frmPlay = &play_;
        }
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(Build(true), fresh) << "the first build";
        EXPECT_EQ(Build(true), fresh) << "built a second time";
        Cursor(fx, 4, 1);
        EXPECT_EQ(Build(true), fresh) << "built from a later cursor";
    }
}

// ---------------------------------------------------------------- tuplets

// A quarter and an eighth under one triplet's 3, then an eighth and a quarter,
// then two quarters: three eighths in the time of two each time, so the notes
// start at 0, 2/3, 1, 4/3 and 2 quarters, in Western notation and in Jianpu,
// in the play list (within the player's rounding of each note, a unit) and in
// the export (within a tick).
TEST_F(PlayWholePathBuildTest, ATripletOfAQuarterAndAnEighthLastsTwoEighths) {
    struct TCase {
        const char* name;
        bool west;
        const char* row;
    };
    const TCase cases[] = {
        {"Western", true, "&G W:3@6{mark=86,iEnd=2} W:4@5 W:4@4{mark=86,iEnd=4} W:3@3 W:3@2 W:3@2 |"},
        {"Jianpu", false, "1{mark=56,iEnd=1} 2_ 3_{mark=56,iEnd=3} 4 5 5 |"},
    };
    const double quarters[] = {0, 2.0 / 3, 1, 4.0 / 3, 2, 3};
    const std::vector<int> keys{60, 62, 64, 65, 67, 67};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreFixture fx(16, 4);
        TypeRows(fx, std::vector<std::pair<int, std::string>>{{1, c.row}});
        const auto heard = Build(c.west);
        ASSERT_EQ(Keys(heard), keys);
        for (std::size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i].at, quarters[i] * Q, 2.0) << "note " << i;
        const std::string path = (dir_ / "triplets.mid").string();
        ASSERT_TRUE(SaveMIDIFile(path));
        int division = 0;
        const auto file = ReadWithMido(path, &division);
        ASSERT_GT(division, 0);
        ASSERT_EQ(file.size(), keys.size());
        for (std::size_t i = 0; i < file.size(); ++i) {
            EXPECT_EQ(file[i].key, keys[i]);
            EXPECT_NEAR(file[i].tick, quarters[i] * division, 1.0) << "note " << i;
        }
    }
}

} // namespace

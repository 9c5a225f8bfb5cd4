// The time of imported notes through the whole path: a file written here by
// python3-mido is imported onto a new score, exported again (the play list the
// player sounds) and read back by mido. Every note is struck once, at the
// beat the file gives it, when that beat lies on the written grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQMidiPathTest.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace {

// A note as the export holds it: onset and length in beats, key.
using TBeatNote = std::tuple<double, int, double>;

class MidiImportTimeTest : public tqtest::TMidiPathTest {
  protected:
    // Writes the file from a mido script body (see tqtest::WriteWithMido),
    // imports it, exports the score and reads the export: its notes in order
    // of onset and key.
    std::vector<TBeatNote> RoundTrip(const std::string& body) {
        const std::string in = (dir_ / "in.mid").string(), out = (dir_ / "out.mid").string();
        EXPECT_TRUE(tqtest::WriteWithMido(dir_.path(), in, body));
        TMIDIReader reader;
        EXPECT_TRUE(reader.ImportMIDIFile(in));
        EXPECT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile read = tqtest::ReadWithMido(out);
        EXPECT_TRUE(read.ok) << read.text;
        std::vector<TBeatNote> notes;
        const double beat = read.ticksPerBeat;
        for (const auto& [on, key, len] : tqtest::NotesInTicks(read, read.ticksPerBeat))
            notes.push_back({double(on) / beat, key, double(len) / beat});
        return notes;
    }
};

std::string Describe(const std::vector<TBeatNote>& notes) {
    std::string s;
    char buf[64];
    for (const auto& [on, key, len] : notes) {
        std::snprintf(buf, sizeof buf, "(%g %d %g) ", on, key, len);
        s += buf;
    }
    return s;
}

// Each wanted onset and key is struck exactly once, within a tick of 144 a
// quarter; lengths are not looked at.
void ExpectOnsets(const std::vector<TBeatNote>& got, std::vector<std::pair<double, int>> want) {
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size()) << Describe(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(std::get<1>(got[i]), want[i].second) << i << ": " << Describe(got);
        EXPECT_NEAR(std::get<0>(got[i]), want[i].first, 1.0 / 144) << i << ": " << Describe(got);
    }
}

// Two staves of 16ths whose columns stand at one time in both: the upper
// strikes each beat and rests, the lower strikes on beat 1, a 16th before
// beat 2 and on beats 2 to 4. The upper's 16th, 16th rest and eighth rest
// over the lower's 16th, eighth rest and 16th is no syncopation to retime:
// the steps keep the written time, and the bar its four beats.
TEST_F(MidiImportTimeTest, StavesOfOneTimeKeepTheirStepsAgainstEachOther) {
    const std::vector<TBeatNote> out = RoundTrip(R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for b in range(4):
    note(1, 0, 43, b, 0.25)
for beat, key in ((0, 48), (0.75, 55), (1, 60), (2, 62), (3, 64)):
    note(2, 1, key, beat, 0.25)
)");
    ExpectOnsets(out, {{0, 43}, {1, 43}, {2, 43}, {3, 43}, {0, 48}, {0.75, 55}, {1, 60}, {2, 62}, {3, 64}});
}

// Two bars of 8/4 in 32nds, each bar wider than a row even at a column a
// note: its first part fills one system and the rest goes on in the next,
// every note in its place.
TEST_F(MidiImportTimeTest, ABarWiderThanTheRowKeepsEveryNote) {
    const std::vector<TBeatNote> out = RoundTrip(R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=8, denominator=4))
for i in range(128):
    note(1, 0, 60 + i % 5, i / 8, 1 / 8)
)");
    std::vector<std::pair<double, int>> want;
    for (int i = 0; i < 128; ++i)
        want.push_back({i / 8.0, 60 + i % 5});
    ExpectOnsets(out, want);
}

// Bars of 5/4, 6/4 and 5/4 again: in the last bar one staff rests the whole
// bar, another moves on beat 3 and the top one on beat 5. Each bar lasts the
// beats of the signature at its head, and the next bar starts on time.
TEST_F(MidiImportTimeTest, EachBarLastsTheSignatureAtItsHead) {
    const std::vector<TBeatNote> out = RoundTrip(R"(
for beat, num in ((0, 5), (5, 6), (11, 5), (16, 4)):
    at(0, beat, mido.MetaMessage('time_signature', numerator=num, denominator=4))
for beat, beats in ((0, 5), (5, 6), (11, 4), (15, 1), (16, 4)):
    note(1, 0, 72, beat, beats)
note(2, 1, 60, 0, 5)
note(2, 1, 62, 5, 6)
note(2, 1, 60, 16, 4)
for beat, beats in ((0, 5), (5, 6), (11, 2), (13, 3), (16, 4)):
    note(3, 2, 48, beat, beats)
)");
    ExpectOnsets(out, {{0, 72}, {5, 72}, {11, 72}, {15, 72}, {16, 72}, {0, 60}, {5, 62}, {16, 60},
                       {0, 48}, {5, 48}, {11, 48}, {13, 48}, {16, 48}});
}

// A timpani part at 96 ticks a quarter beats quarters and, at the end of
// each bar, a roll of four 64ths; a second staff holds quarters. The rolls
// are written in 64ths: each keeps its four strokes inside its bar, and the
// bars after it start on time.
TEST_F(MidiImportTimeTest, ARollOfSixtyFourthsKeepsItsStrokesInItsBar) {
    const std::vector<TBeatNote> out = RoundTrip(R"(
m.ticks_per_beat = 96
def at(n, beat, msg):
    track(n).append((round(beat * 96), msg))
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for bar in range(3):
    for b in range(3):
        note(1, 1, 43, bar * 4 + b, 0.25)
    for k in range(4):
        note(1, 1, 43, bar * 4 + 3.75 + k / 16, 1 / 16)
    for b in range(4):
        note(2, 2, 60 + b, bar * 4 + b, 1)
note(1, 1, 43, 12, 1)
)");
    std::vector<std::pair<double, int>> want{{12, 43}};
    for (int bar = 0; bar < 3; ++bar) {
        for (int b = 0; b < 3; ++b)
            want.push_back({bar * 4 + b, 43});
        for (int k = 0; k < 4; ++k)
            want.push_back({bar * 4 + 3.75 + k / 16.0, 43});
        for (int b = 0; b < 4; ++b)
            want.push_back({bar * 4 + b, 60 + b});
    }
    ExpectOnsets(out, want);
    int sixtyFourths = 0;
    for (const TPage& page : fx_.Score().PageSets[0])
        for (const TCellRow& row : page)
            for (const TCell& c : row)
                sixtyFourths += IsWestNoteCell(c, 1) && c.Note == 7 ? 1 : 0;
    EXPECT_EQ(sixtyFourths, 12) << "each stroke of the three rolls a 64th";
}

// Notes at both ends of the MIDI keys (a bell's C9 to G9 and a bass's G-1
// and B-1): every one is placed, sounds and is exported on its own key.
TEST_F(MidiImportTimeTest, NotesAtTheEndsOfTheKeysSound) {
    const std::vector<TBeatNote> out = RoundTrip(R"(
for i, key in enumerate((120, 124, 127, 119)):
    note(1, 0, key, i, 1)
for i, key in enumerate((7, 11, 0, 12)):
    note(2, 1, key, i, 1)
)");
    ExpectOnsets(out, {{0, 120}, {1, 124}, {2, 127}, {3, 119}, {0, 7}, {1, 11}, {2, 0}, {3, 12}});
}

} // namespace

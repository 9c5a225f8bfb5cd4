// Tuplets of one staff against straight notes of another, as the MIDI import
// writes them: each staff's own beat decides its own tuplet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQMidiPathTest.h"
#include "tests/play/TQTripletScripts.h"

namespace {

class StaffTupletImport : public tqtest::TMidiPathTest {
  protected:
    bool Import(const std::string& body) {
        const std::string path = (dir_ / "in.mid").string();
        if (!tqtest::WriteWithMido(dir_.path(), path, body))
            return false;
        TMIDIReader reader;
        return reader.ImportMIDIFile(path);
    }
    // The notes and rests of a staff row of the first page, each by value (3
    // quarter, 4 eighth, 5 16th), "." a dot, "t" under a tuplet mark (its
    // count before the first: "3:"), "~" tied on, "|" a bar line.
    std::string Written(int row) {
        std::string out;
        int groupEnd = -1;
        for (int col = 1; col < fx_.Score().Cols; ++col) {
            const TCell& cell = fx_.At(col, row);
            if (IsBarLineCell(cell)) {
                out += "| ";
                continue;
            }
            if (!IsWestNoteOrRest(cell, 1))
                continue;
            if (IsTupletMarkCell(cell)) {
                out += std::to_string(CountNotesForCurve(col, row, cell.iEnd, 0)) + ":";
                groupEnd = cell.iEnd;
            }
            const bool tied = IsSlurMarkCell(cell) || IsSlurMarkCell(fx_.At(col, row - 1));
            out += (IsWestRestCell(cell) ? "r" : "") +
                   std::to_string(IsWestRestCell(cell) ? RestCodeToValue(cell.Note) : cell.Note) +
                   ((cell.option & 0x40u) ? ".." : (cell.option & 0x8u) ? "." : "") + (col <= groupEnd ? "t" : "") +
                   (tied ? "~" : "") + " ";
        }
        return out;
    }
    // The rows holding a clef in column 0 of the first page.
    std::vector<int> StaffRows() {
        std::vector<int> rows;
        for (int r = 0; r < fx_.Score().Rows; ++r)
            if (IsClefCell(fx_.At(0, r)))
                rows.push_back(r);
        return rows;
    }
    // The exported notes as mido reads them: onset, key, length in ticks of
    // `ticksPerBeat` a quarter.
    std::vector<std::tuple<long, int, long>> Exported(long ticksPerBeat = 480) {
        const std::string out = (dir_ / "out.mid").string();
        EXPECT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile read = tqtest::ReadWithMido(out);
        EXPECT_TRUE(read.ok) << read.text;
        return tqtest::NotesInTicks(read, ticksPerBeat);
    }
};

// Triplet eighths in one hand against straight eighths in the other, the
// right hand's on beat 1 and the left's on beat 3: each hand writes its own
// beat as a triplet group, the other hand's eighths stay eighths, and every
// note keeps its tick through the play list into the export.
TEST_F(StaffTupletImport, ATripletOfOneHandAgainstEighthsOfTheOther) {
    ASSERT_TRUE(Import(R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([72, 74, 76]):
    note(0, 0, key, i / 3, 1 / 3)
for i, key in enumerate([77, 76, 74, 72, 71, 72]):
    note(0, 0, key, 1 + i / 2, 1 / 2)
for i, key in enumerate([48, 52, 55, 52]):
    note(1, 1, key, i / 2, 1 / 2)
for i, key in enumerate([48, 52, 55]):
    note(1, 1, key, 2 + i / 3, 1 / 3)
for i, key in enumerate([52, 48]):
    note(1, 1, key, 3 + i / 2, 1 / 2)
)"));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "3:4t 4t 4t 4 4 4 4 4 4 | ");
    EXPECT_EQ(Written(rows[1]), "4 4 4 4 3:4t 4t 4t 4 4 | ");
    // At 480 ticks a quarter: a triplet eighth 160, an eighth 240.
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 240},    {0, 72, 160},    {160, 74, 160},  {240, 52, 240},  {320, 76, 160},
        {480, 55, 240},  {480, 77, 240},  {720, 52, 240},  {720, 76, 240},  {960, 48, 160},
        {960, 74, 240},  {1120, 52, 160}, {1200, 72, 240}, {1280, 55, 160}, {1440, 52, 240},
        {1440, 71, 240}, {1680, 48, 240}, {1680, 72, 240}};
    EXPECT_EQ(Exported(), want);
}

// Triplets whose notes last different numbers of the group's steps, over
// halves in the left hand: a swung quarter and eighth, an eighth and a
// quarter, and a quarter's rest before an eighth. Each note or rest is one
// head of the value it lasts under one 3, and every note plays at its tick
// and for its length through the play list into the export.
TEST_F(StaffTupletImport, TripletNotesOfDifferentLengthsAreOneHeadEach) {
    ASSERT_TRUE(Import(R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for key, on, beats in [(72, 0, 2 / 3), (74, 2 / 3, 1 / 3), (76, 1, 1 / 3), (77, 4 / 3, 2 / 3),
                       (79, 8 / 3, 1 / 3), (81, 3, 1)]:
    note(0, 0, key, on, beats)
for i, key in enumerate([48, 43]):
    note(1, 1, key, 2 * i, 2)
)"));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "3:3t 4t 3:4t 3t 3:r3t 4t 3 | ");
    EXPECT_EQ(Written(rows[1]), "2 2 | ");
    // At 480 ticks a quarter: a triplet eighth 160, a triplet quarter 320.
    const std::vector<std::tuple<long, int, long>> want = {{0, 48, 960},   {0, 72, 320},    {320, 74, 160},
                                                           {480, 76, 160}, {640, 77, 320},  {960, 43, 960},
                                                           {1280, 79, 160}, {1440, 81, 480}};
    EXPECT_EQ(Exported(), want);
}

// A swung quarter and eighth under one 3, against two staves of straight
// notes: in the middle of the quarter one staff strikes an eighth and the
// other a quarter. The notes of that column sound together on the half beat;
// the eighth is not put off to a step of its own after the quarter.
TEST_F(StaffTupletImport, StraightNotesOfOneColumnAgainstATripletSoundTogether) {
    ASSERT_TRUE(Import(tqtest::kOneColumnAgainstATriplet));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Written(rows[0]), "3:3t 4t 3 2 | ");
    EXPECT_EQ(Written(rows[1]), "4 4 3 2 | ");
    EXPECT_EQ(Written(rows[2]), "4 3 4 2 | ");
    // At 480 ticks a quarter a triplet eighth is 160.
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 240},   {0, 60, 240},   {0, 72, 320},   {240, 50, 240}, {240, 64, 480},  {320, 74, 160},
        {480, 52, 480}, {480, 76, 480}, {720, 67, 240}, {960, 53, 960}, {960, 60, 960}, {960, 77, 960}};
    EXPECT_EQ(Exported(), want);
}

// Triplet 16ths whose notes last one or two of the group's steps, against
// straight eighths and 16ths in the left hand: a long-short pair, a
// short-long pair, and a rest of two steps before a 16th, while the left
// hand strikes a 16th in the middle of that rest. Each note or rest is one
// head under its 3 (an eighth where it lasts two steps), and the left hand's
// 16th sounds on its own beat, not after the triplet's next note.
TEST_F(StaffTupletImport, TripletSixteenthsOfDifferentLengthsAreOneHeadEach) {
    ASSERT_TRUE(Import(R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for key, on, beats in [(72, 0, 1 / 3), (74, 1 / 3, 1 / 6), (76, 1 / 2, 1 / 6), (77, 2 / 3, 1 / 3),
                       (79, 4 / 3, 1 / 6), (81, 3 / 2, 1 / 2), (84, 2, 2)]:
    note(0, 0, key, on, beats)
for key, on, beats in [(48, 0, 1 / 2), (52, 1 / 2, 1 / 2), (55, 1, 1 / 4), (52, 5 / 4, 1 / 4), (48, 3 / 2, 1 / 2),
                       (43, 2, 2)]:
    note(1, 1, key, on, beats)
)"));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "3:4t 5t 3:5t 4t 3:r4t 5t 4 2 | ");
    EXPECT_EQ(Written(rows[1]), "4 4 5 5 4 2 | ");
    // At 480 ticks a quarter a triplet 16th is 80.
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 240},   {0, 72, 160},   {160, 74, 80},  {240, 52, 240}, {240, 76, 80},  {320, 77, 160},
        {480, 55, 120}, {600, 52, 120}, {640, 79, 80},  {720, 48, 240}, {720, 81, 240}, {960, 43, 960},
        {960, 84, 960}};
    EXPECT_EQ(Exported(), want);
}

// Five 16ths in the time of four in the right hand, quarters in the left:
// the beat is written as five 16ths under one bracket of 5, and every note
// keeps its time. The export counts 144 ticks a quarter, where a fifth of a
// beat is 28.8: each note starts on the tick nearest to its fifth, and the
// beat after the group on its own tick.
TEST_F(StaffTupletImport, AQuintupletIsFiveSixteenthsInTheTimeOfFour) {
    ASSERT_TRUE(Import(R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for b in (0, 2):
    for i, key in enumerate([72, 74, 76, 77, 79]):
        note(0, 0, key, b + i / 5, 1 / 5)
    note(0, 0, 81, b + 1, 1)
for b, key in enumerate([48, 52, 55, 48]):
    note(1, 1, key, b, 1)
)"));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "5:5t 5t 5t 5t 5t 3 5:5t 5t 5t 5t 5t 3 | ");
    EXPECT_EQ(Written(rows[1]), "3 3 3 3 | ");
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 144},   {0, 72, 29},    {29, 74, 29},   {58, 76, 28},   {86, 77, 29},   {115, 79, 29},
        {144, 52, 144}, {144, 81, 144}, {288, 55, 144}, {288, 72, 29},  {317, 74, 29},  {346, 76, 28},
        {374, 77, 29},  {403, 79, 29},  {432, 48, 144}, {432, 81, 144}};
    EXPECT_EQ(Exported(144), want);
}

// Triplet quarters, three in the time of two beats, against straight
// quarters: each group is one bracket of three quarters (not two groups of
// triplet eighths tied over the beat), and the quarters of the other hand
// stay quarters, on the beat and on the group's middle.
TEST_F(StaffTupletImport, TripletQuartersAreOneGroupOfThreeQuarters) {
    ASSERT_TRUE(Import(R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([72, 74, 76, 77, 76, 74]):
    note(0, 0, key, i * 2 / 3, 2 / 3)
for b, key in enumerate([48, 52, 55, 52]):
    note(1, 1, key, b, 1)
)"));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "3:3t 3t 3t 3:3t 3t 3t | ");
    EXPECT_EQ(Written(rows[1]), "3 3 3 3 | ");
    // At 480 ticks a quarter a triplet quarter is 320.
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 480},    {0, 72, 320},    {320, 74, 320}, {480, 52, 480}, {640, 76, 320},
        {960, 55, 480},  {960, 77, 320},  {1280, 76, 320}, {1440, 52, 480}, {1600, 74, 320}};
    EXPECT_EQ(Exported(), want);
}

// Triplet quarters that last two of the group's steps, against straight
// quarters: a half and a quarter under one 3 on the bar's first beat, and
// on its third after a half. Each note is one head of the value it lasts (a
// half under the 3, not two tied triplet quarters), and every note plays at
// its tick and for its length through the play list into the export.
TEST_F(StaffTupletImport, TripletQuartersOfDifferentLengthsAreOneHeadEach) {
    ASSERT_TRUE(Import(tqtest::kTripletQuartersHalfAndQuarter));
    const std::vector<int> rows = StaffRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Written(rows[0]), "3:2t 3t 2 | 2 3:2t 3t | ");
    EXPECT_EQ(Written(rows[1]), "3 3 3 3 | 3 3 3 3 | ");
    // At 480 ticks a quarter: a triplet quarter 320, a triplet half 640.
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 48, 480},    {0, 72, 640},    {480, 52, 480},  {640, 74, 320},  {960, 55, 480},  {960, 76, 960},
        {1440, 52, 480}, {1920, 48, 480}, {1920, 77, 960}, {2400, 52, 480}, {2880, 55, 480}, {2880, 79, 640},
        {3360, 52, 480}, {3520, 76, 320}};
    EXPECT_EQ(Exported(), want);
}

} // namespace

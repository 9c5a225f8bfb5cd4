// Scores that came from elsewhere, converted through the window's Convert menu
// (Whole Score) on the offscreen window: a MIDI file is imported through the
// File menu, exported, converted to Jianpu, exported, converted back, exported;
// python3-mido reads every export. The notes expected are written from the
// music (key, onset and length in beats).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "model/modTQCellAccess.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "platform/core/TQCodec.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// A note of the music: its key, onset and length in quarters.
struct TNote {
    int key;
    double beat;
    double beats;
};

// The mido script lines that write notes on a track and channel.
std::string NoteLines(const std::vector<TNote>& notes, int track, int channel) {
    std::ostringstream out;
    for (const TNote& n : notes)
        out << "note(" << track << ", " << channel << ", " << n.key << ", " << n.beat << ", " << n.beats << ")\n";
    return out.str();
}

class ConvertImportsWindow : public TEnglishWindowTest {
  protected:
    // File -> Save as MIDI to a file of the test folder, read by mido.
    tqtest::TMidoFile Export(const std::string& name) {
        const std::string path = (dir / name).string();
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        tqtest::TMidoFile f = tqtest::ReadWithMido(path);
        EXPECT_TRUE(f.ok) << f.text;
        return f;
    }
    // The notes of an export: onset in quarters (to 1/96) and key, in order.
    static std::vector<std::pair<double, int>> Onsets(const tqtest::TMidoFile& f) {
        std::vector<std::pair<double, int>> out;
        for (const tqtest::TMidoNote& n : f.notes)
            out.push_back({std::round(96.0 * n.on / f.ticksPerBeat) / 96.0, n.key});
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::pair<double, int>> Onsets(std::vector<TNote> notes) {
        std::vector<std::pair<double, int>> out;
        for (const TNote& n : notes)
            out.push_back({n.beat, n.key});
        std::sort(out.begin(), out.end());
        return out;
    }
    // Imports abc2midi's MIDI of the abcmidi example `stem` through the File
    // menu; false when there is none (abcmidi is not installed).
    bool ImportAbcExample(const std::string& stem) {
        for (const auto& s : tqtest::AbcExampleSongs())
            if (s.stem() == stem) {
                ImportMIDIFromMenu(s.string());
                return true;
            }
        return false;
    }
    bool Shown(int id) const {
        return std::any_of(rec.shown.begin(), rec.shown.end(), [id](const TMessageRequest& m) { return m.id == id; });
    }
    // Two hands in 4/4 (quarter = 120) on two tracks as mido writes them,
    // imported through the File menu: the export of the import, of its
    // Jianpu and of the way back hold every note of the music at its onset.
    void ExpectTwoHandsKeptBothWays(const std::vector<TNote>& right, const std::vector<TNote>& left) {
        ExpectStavesKeptBothWays({right, left});
    }
    // The same with a track (and staff) per part, top down.
    void ExpectStavesKeptBothWays(const std::vector<std::vector<TNote>>& parts) {
        std::vector<std::pair<double, int>> expected;
        ASSERT_NO_FATAL_FAILURE(
            ImportParts("hands.mid",
                        "at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))\n"
                        "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n",
                        parts, expected));
        ASSERT_EQ(Onsets(Export("import.mid")), expected);
        Menu("mitWesternToChineseAllPages");
        EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
        Menu("mitChinesToWesternAllPages");
        EXPECT_EQ(Onsets(Export("western.mid")), expected) << "back as Western";
    }
    // The parts (a track and channel each, top down; all on channel 1 when
    // `oneChannel`, as a notation program writes the two hands of a piano)
    // after the meta lines, written by mido to `name` in the test folder and
    // imported through the File menu; expected is the music's notes as
    // Onsets gives them.
    void ImportParts(const std::string& name, const std::string& meta,
                     const std::vector<std::vector<TNote>>& parts,
                     std::vector<std::pair<double, int>>& expected, bool oneChannel = false) {
        const std::string midi = (dir / name).string();
        std::string lines;
        std::vector<TNote> music;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            lines += NoteLines(parts[k], static_cast<int>(k) + 1, oneChannel ? 0 : static_cast<int>(k));
            music.insert(music.end(), parts[k].begin(), parts[k].end());
        }
        ASSERT_TRUE(tqtest::WriteWithMido(dir.path(), midi, meta + lines));
        ImportMIDIFromMenu(midi);
        expected = Onsets(music);
    }
    // Rows of page 0 that hold Jianpu music / a staff.
    int JianpuRows() const {
        int n = 0;
        for (int r = 0; r < w->Rows; ++r)
            n += IsJianpuMusicRow(r, 0, -1) ? 1 : 0;
        return n;
    }

    tqtest::TempDir dir;
};

// Minuet in G (3/4, key G, quarter = 100), right hand and left hand on two
// tracks of a format-1 file as mido writes it. The import gives one grand
// staff on two systems; the second one holds the last bar.
const std::vector<TNote> kMinuetRight = {
    {74, 0, 1},    {67, 1, .5},    {69, 1.5, .5},  {71, 2, .5},    {72, 2.5, .5},  // D5 G4 A4 B4 C5
    {74, 3, 1},    {67, 4, 1},     {67, 5, 1},                                     // D5 G4 G4
    {76, 6, 1},    {72, 7, .5},    {74, 7.5, .5},  {76, 8, .5},    {78, 8.5, .5},  // E5 C5 D5 E5 F#5
    {79, 9, 1},    {67, 10, 1},    {67, 11, 1},                                    // G5 G4 G4
    {72, 12, 1},   {74, 13, .5},   {72, 13.5, .5}, {71, 14, .5},   {69, 14.5, .5}, // C5 D5 C5 B4 A4
    {71, 15, 1},   {72, 16, .5},   {71, 16.5, .5}, {69, 17, .5},   {67, 17.5, .5}, // B4 C5 B4 A4 G4
    {66, 18, 1},   {67, 19, .5},   {69, 19.5, .5}, {71, 20, .5},   {67, 20.5, .5}, // F#4 G4 A4 B4 G4
    {69, 21, 3},                                                                   // A4
};
const std::vector<TNote> kMinuetLeft = {
    {55, 0, 2}, {59, 0, 2}, {62, 0, 2}, {57, 2, 1}, // G3-B3-D4, A3
    {59, 3, 3},                                     // B3
    {60, 6, 3},                                     // C4
    {59, 9, 3},                                     // B3
    {57, 12, 3},                                    // A3
    {55, 15, 3},                                    // G3
    {62, 18, 2}, {59, 20, 1},                       // D4 B3
    {60, 21, 1}, {62, 22, 1}, {50, 23, 1},          // C4 D4 D3
};

} // namespace

TEST_F(ConvertImportsWindow, ImportedMinuetKeepsBothSystemsBothWays) {
    std::vector<std::pair<double, int>> expected;
    ASSERT_NO_FATAL_FAILURE(
        ImportParts("minuet.mid",
                    "at(0, 0, mido.MetaMessage('set_tempo', tempo=600000))\n"
                    "at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=4))\n"
                    "at(0, 0, mido.MetaMessage('key_signature', key='G'))\n",
                    {kMinuetRight, kMinuetLeft}, expected));
    ASSERT_EQ(expected.size(), 46u);
    ASSERT_EQ(Onsets(Export("import.mid")), expected);
    rec.Clear();

    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
    EXPECT_FALSE(Shown(1033)) << "no cell needs checking";
    // Every system starts with its key and time: a key text "1=G" over its
    // first staff and 3/4 in the same rows as over the first system.
    int keyTexts = 0;
    for (int r = 0; r < w->Rows; ++r)
        for (int c = 0; c < w->Cols; ++c)
            keyTexts += IsJianpuKeyTextCell(At(c, r)) && At(c, r).Text().str().find("G") != std::string::npos;
    EXPECT_GE(keyTexts, 2);

    Menu("mitChinesToWesternAllPages");
    EXPECT_EQ(Onsets(Export("western.mid")), expected) << "back as Western";
    EXPECT_EQ(JianpuRows(), 0) << "no system left in Jianpu";
    EXPECT_FALSE(Shown(1033));
    // The first chord reads G3 B3 D4 again, without a natural: D is in the key.
    bool found = false;
    for (int r = 0; r < w->Rows && !found; ++r)
        for (int c = 0; c < w->Cols && !found; ++c) {
            const TCell& cell = At(c, r);
            if (cell.cellType != ctWestern || cell.westChordArray().size() != 2)
                continue;
            found = true;
            for (const TWestChord& item : cell.westChordArray())
                EXPECT_EQ(item.interval, 2) << "a third above the note below it";
            EXPECT_EQ(cell.westChordArray()[1].attr & 0xFu, 0u) << "D4 needs no sign in G";
        }
    EXPECT_TRUE(found) << "the chord of bar 1";
}

// The same minuet with a left hand that walks down to D3 at the end: D3 B2
// G2 D3 and a half-note D2 in the last bars. Both ways every note keeps its
// onset, and the way back plays as Western staves.
TEST_F(ConvertImportsWindow, ImportedMinuetWalkingDownToD2KeepsItsNotesBothWays) {
    std::vector<TNote> left(kMinuetLeft.begin(), kMinuetLeft.end() - 5);
    left.insert(left.end(), {{50, 18, 1}, {47, 19, 1}, {43, 20, 1}, {50, 21, 1}, {38, 22, 2}});
    std::vector<std::pair<double, int>> expected;
    ASSERT_NO_FATAL_FAILURE(
        ImportParts("minuet.mid",
                    "at(0, 0, mido.MetaMessage('set_tempo', tempo=600000))\n"
                    "at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=4))\n"
                    "at(0, 0, mido.MetaMessage('key_signature', key='G'))\n",
                    {kMinuetRight, left}, expected));
    ASSERT_EQ(expected.size(), 46u);
    ASSERT_EQ(Onsets(Export("import.mid")), expected);
    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
    Menu("mitChinesToWesternAllPages");
    EXPECT_EQ(JianpuRows(), 0) << "no system left in Jianpu";
    EXPECT_EQ(Onsets(Export("western.mid")), expected) << "back as Western";
}

// The minuet as a notation program writes a piano: both hands on channel 1,
// a track each, both set to the piano (so the import makes one grand staff
// of them, its last bar a system of its own). Once with the right hand ending
// A4 D4 G4, its D4 a unison with the left hand's; once with the left hand
// walking down to a half-note D2. Both ways every note of both hands keeps
// its onset (the last bar's low notes too, which the Jianpu staff under the
// brace lost), the unison stays two notes, and the way back plays as Western
// staves.
TEST_F(ConvertImportsWindow, ImportedMinuetWithBothHandsOnOneChannelKeepsItsNotesBothWays) {
    std::vector<TNote> unison(kMinuetRight.begin(), kMinuetRight.end() - 1);
    unison.insert(unison.end(), {{69, 21, 1}, {62, 22, 1}, {67, 23, 1}}); // A4 D4 G4
    std::vector<TNote> walking(kMinuetLeft.begin(), kMinuetLeft.end() - 5);
    walking.insert(walking.end(), {{50, 18, 1}, {47, 19, 1}, {43, 20, 1}, {50, 21, 1}, {38, 22, 2}});
    const struct {
        const char* name;
        std::vector<TNote> right, left;
    } cases[] = {{"a unison in the last bar", unison, kMinuetLeft},
                 {"the left hand walking down to D2", kMinuetRight, walking}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, int>> expected;
        ASSERT_NO_FATAL_FAILURE(
            ImportParts("minuet.mid",
                        "at(0, 0, mido.MetaMessage('set_tempo', tempo=600000))\n"
                        "at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=4))\n"
                        "at(0, 0, mido.MetaMessage('key_signature', key='G'))\n"
                        "at(1, 0, mido.Message('program_change', channel=0, program=0))\n"
                        "at(2, 0, mido.Message('program_change', channel=0, program=0))\n",
                        {c.right, c.left}, expected, true));
        ASSERT_EQ(expected.size(), c.right.size() + c.left.size());
        ASSERT_EQ(Onsets(Export("import.mid")), expected);
        Menu("mitWesternToChineseAllPages");
        EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
        Menu("mitChinesToWesternAllPages");
        EXPECT_EQ(JianpuRows(), 0) << "no system left in Jianpu";
        EXPECT_EQ(Onsets(Export("western.mid")), expected) << "back as Western";
    }
}

// The jig "Coleraine" (6/8, A minor) of abcmidi's examples as abc2midi writes
// it: a melody and an accompaniment of three- and four-note chords (A3-C4-E4,
// E3-G#3-B3-D4, ...), stacked in one cell column by the import. Both ways the
// export holds every note at its onset; the chords keep their pitches.
TEST_F(ConvertImportsWindow, ImportedAccompanimentChordsKeepTheirPitches) {
    if (!ImportAbcExample("coleraine8"))
        GTEST_SKIP() << "abcmidi is not installed";
    const auto imported = Onsets(Export("import.mid"));
    ASSERT_EQ(imported.size(), 445u) << "melody 166 and accompaniment 279 notes; the drums are left out";
    // The chords as struck: keys sounding together at one onset.
    auto chords = [](const std::vector<std::pair<double, int>>& notes, std::vector<int> keys) {
        int n = 0;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            std::vector<int> at;
            std::size_t j = i;
            for (; j < notes.size() && notes[j].first == notes[i].first; ++j)
                at.push_back(notes[j].second);
            n += std::includes(at.begin(), at.end(), keys.begin(), keys.end()) ? 1 : 0;
            i = j - 1;
        }
        return n;
    };
    const int aMinor = chords(imported, {57, 60, 64}), eSeventh = chords(imported, {52, 56, 59, 62});
    ASSERT_GT(aMinor, 0);
    ASSERT_GT(eSeventh, 0);

    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), imported) << "as Jianpu";
    Menu("mitChinesToWesternAllPages");
    const auto back = Onsets(Export("western.mid"));
    EXPECT_EQ(back, imported) << "back as Western";
    EXPECT_EQ(chords(back, {57, 60, 64}), aMinor) << "A3-C4-E4";
    EXPECT_EQ(chords(back, {52, 56, 59, 62}), eSeventh) << "E3-G#3-B3-D4";
    EXPECT_EQ(chords(back, {57, 60, 67}), 0) << "no A3-C4-G4";
}

// Two hands in 4/4 (quarter = 120): the right hand plays a dotted quarter
// against the left hand's quarters, and the left hand rests through the first
// bar. As Jianpu, the eighth after the dotted quarter still comes half a beat
// before the left hand's next quarter, and the resting bar takes no time of
// its own: every note keeps its onset, both ways.
TEST_F(ConvertImportsWindow, ImportedTwoHandsKeepTheirTimeAsJianpu) {
    const std::vector<TNote> right = {
        {72, 0, 1}, {74, 1, 1}, {76, 2, 1.5}, {77, 3.5, .5}, // C5 D5 E5. F5
        {79, 4, 1}, {77, 5, 1}, {76, 6, 1.5}, {74, 7.5, .5}, // G5 F5 E5. D5
        {72, 8, 4},                                           // C5
    };
    const std::vector<TNote> left = {
        {48, 4, 1}, {55, 5, 1}, {52, 6, 1}, {55, 7, 1}, // bar 2: C3 G3 E3 G3
        {48, 8, 4},                                     // C3
    };
    ExpectTwoHandsKeptBothWays(right, left);
}

// Two hands in 4/4 that both rest through bar 2. The import keeps the top
// staff's rests timed there; the way back from Jianpu must too, or the silent
// bar takes no time and bar 3 comes a bar early.
TEST_F(ConvertImportsWindow, ABarSilentOnBothStavesKeepsItsTimeBothWays) {
    const std::vector<TNote> right = {
        {72, 0, 1}, {74, 1, 1}, {76, 2, 1}, {77, 3, 1}, // bar 1: C5 D5 E5 F5
        {79, 8, 2}, {76, 10, 2},                         // bar 3: G5 E5
    };
    const std::vector<TNote> left = {
        {48, 0, 4},             // bar 1: C3
        {43, 8, 2}, {48, 10, 2}, // bar 3: G2 C3
    };
    ExpectTwoHandsKeptBothWays(right, left);
}

// Two hands in 4/4 whose rests fall between the other hand's notes: the right
// hand rests on beat 3 while the left hand holds a dotted quarter into it and
// strikes an eighth on the off-beat; in bar 2 the right hand rests for a half
// while the left hand runs in sixteenths and eighths. As Jianpu each rest keeps
// its beat (the second '0' of the half rest comes on beat 2, not on the third
// sixteenth), so every later note keeps its onset.
TEST_F(ConvertImportsWindow, ImportedRestsBetweenTheOtherHandsNotesKeepTheirBeatAsJianpu) {
    const std::vector<TNote> right = {
        {72, 0, 1}, {74, 1, 1}, {76, 3, 1}, // C5 D5 - E5
        {77, 6, 1}, {79, 7, 1},             // -- F5 G5
        {84, 8, 4},                         // C6
    };
    const std::vector<TNote> left = {
        {48, 0, 1},   {52, 1, 1.5},    {55, 2.5, .5},  {48, 3, 1},      // C3 E3. G3 C3
        {48, 4, .25}, {50, 4.25, .25}, {52, 4.5, .25}, {53, 4.75, .25}, // C3 D3 E3 F3
        {55, 5, .5},  {53, 5.5, .5},   {52, 6, 1},     {50, 7, 1},      // G3 F3 E3 D3
        {36, 8, 4},                                                     // C2
    };
    ExpectTwoHandsKeptBothWays(right, left);
}

// A double-dotted eighth (7/8 of a beat) between two 32nds, as abcmidi's
// demo tune has it: as Jianpu there is room for one dot cell only before the
// next 32nd, and the note still lasts 7/8 (not 9/8), so the 32nd and the rest
// of the bar keep their onsets.
TEST_F(ConvertImportsWindow, ImportedDoubleDottedNoteKeepsItsLengthAsJianpu) {
    const std::vector<TNote> right = {
        {72, 0, 1},        {74, 1, .125}, {72, 1.125, .875}, {71, 2, .125}, // C5 D5 C5.. B4
        {69, 2.125, .375}, {67, 2.5, .5}, {65, 3, 1},                       // A4. G4 F4
        {72, 4, 4},                                                         // C5
    };
    const std::vector<TNote> left = {{48, 0, 2}, {55, 2, 2}, {48, 4, 4}}; // C3 G3 C3
    ExpectTwoHandsKeptBothWays(right, left);
}

// Eighth triplets against the other hand's quarters, the first of them
// starting with two rests (as a swung accompaniment does): as Jianpu the
// triplet that starts with a rest is still a triplet, so its note comes on
// the last third of the beat and the next beat comes on time.
TEST_F(ConvertImportsWindow, ImportedTripletStartingWithARestKeepsItsTimeAsJianpu) {
    const double third = 1.0 / 3; // (onsets as n / 3.0, the nearest doubles to the thirds)
    const std::vector<TNote> right = {
        {74, 2 / 3.0, third},                                             // - - D5
        {76, 1, third},       {77, 4 / 3.0, third}, {79, 5 / 3.0, third}, // E5 F5 G5
        {84, 2, 2},                                                       // C6
        {72, 4, 4},                                                       // C5
    };
    const std::vector<TNote> left = {
        {48, 0, 1}, {52, 1, 1}, {55, 2, 1}, {52, 3, 1}, {48, 4, 4}}; // C3 E3 G3 E3 C3
    ExpectTwoHandsKeptBothWays(right, left);
}

// abcmidi's temperament example as abc2midi writes its second tune: C4 E4 G4
// and a melody on five staves of 4/4, where the middle staves rest for the
// first half of many bars under the melody's half note and the bass's whole
// note ("0 0" as Jianpu, one empty column between the two rests). Back as
// Western the two quarter rests become one half rest at the first rest's
// column; in the column between them the system would play the half rest
// after the melody's half note, and every later note of the song would come
// two beats late.
TEST_F(ConvertImportsWindow, ImportedHalfBarRestsKeepTheirBeatBackAsWestern) {
    if (!ImportAbcExample("temperament2"))
        GTEST_SKIP() << "abcmidi is not installed";
    const auto imported = Onsets(Export("import.mid"));
    ASSERT_EQ(imported.size(), 106u);
    // Bar 23 (from beat 88): the melody's tied C5, then on beat 3 the chord
    // C4 E4 G4 and, a 32nd later, the C5 of the fourth staff.
    for (const std::pair<double, int>& note : {std::pair<double, int>{90, 60}, {90, 64}, {90, 67}, {90.125, 72}})
        ASSERT_TRUE(std::binary_search(imported.begin(), imported.end(), note)) << note.first << " " << note.second;

    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), imported) << "as Jianpu";
    Menu("mitChinesToWesternAllPages");
    EXPECT_EQ(Onsets(Export("western.mid")), imported) << "back as Western";
}

// Bar 27 of "The Fast Route" in three parts, each time after a bar of
// running sixteenths and thirty-seconds that the import spaces closely, so
// that the row is full: a dotted half on beat 2 after four sixteenths (top);
// sixteenths up to beat 2 1/2, then an eighth rest and a half rest (middle);
// a dotted half a sixteenth before beat 2, then a sixteenth (bottom). As
// Jianpu the top's dashes fall on beats 3 and 4, the middle's second rest on
// beat 4, the bottom's dashes a sixteenth before beats 3 and 4: three of
// those beats are where no part starts a note. The system plays column by
// column, so each needs a column of its own time; written by counting
// columns, the next bar came late.
TEST_F(ConvertImportsWindow, ImportedLongNotesAndHalfRestsKeepTheNextBarOnTime) {
    std::vector<TNote> top, middle, bottom;
    for (int bar = 0; bar < 12; bar += 2) {
        const double b = 4.0 * bar;
        for (int k = 0; k < 16; ++k) {
            top.push_back({72 + (k % 5), b + k / 4.0, .25}); // C5 D5 E5 ... running
            middle.push_back({60 + (k % 3), b + k / 4.0 + .125, .125});
        }
        bottom.push_back({48, b, 2});
        bottom.push_back({55, b + 2, 2}); // C3 G3
        for (int k = 0; k < 4; ++k)
            top.push_back({68 - k, b + 4 + k / 4.0, .25});
        top.push_back({77, b + 5, 3}); // G#4 F4 F5--
        middle.push_back({75, b + 4.25, .5});
        middle.push_back({77, b + 4.75, .25});
        middle.push_back({79, b + 5, .25});
        middle.push_back({77, b + 5.25, .25}); // (16th rest) Eb5 F5 G5 F5, rests
        bottom.push_back({56, b + 4, .75});
        bottom.push_back({53, b + 4.75, 3});
        bottom.push_back({52, b + 7.75, .25}); // G#3 F3-- E3
    }
    top.push_back({72, 48, 4});
    bottom.push_back({48, 48, 4}); // C5 and C3 in the last bar
    ExpectStavesKeptBothWays({top, middle, bottom});
}

namespace {

// The notes of an export by their time in seconds (to the millisecond) and key.
std::vector<std::pair<long, int>> Heard(const tqtest::TMidoFile& f) {
    std::vector<std::pair<long, int>> out;
    for (const tqtest::TMidoNote& n : f.notes) {
        double seconds = 0, micros = 500000;
        long at = 0;
        for (const auto& [tick, us] : f.tempi) {
            if (tick >= n.on)
                break;
            seconds += (tick - at) * micros / 1e6 / f.ticksPerBeat;
            at = tick;
            micros = static_cast<double>(us);
        }
        seconds += (n.on - at) * micros / 1e6 / f.ticksPerBeat;
        out.push_back({std::lround(seconds * 1000), n.key});
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// "Happy Birthday" in Jianpu with its title 祝你生日快乐 two rows above the
// song: the title is no tempo mark (快 inside 快乐 is no word of its own),
// before and after the song is converted to Western notation, and a tempo
// word that is the whole text of its mark still counts.
TEST_F(ConvertImportsWindow, ATitleIsNoTempoMarkInEitherNotation) {
    std::string title;
    ASSERT_TRUE(Utf8ToCharset("祝你生日快乐", 134, title));
    TCell text = TScoreFixture::Cell("\"x\"");
    text.Text() = title;
    text.FontCharset = 134;
    At(8, 1) = text;
    Row(2, "\"1=C\" T:3/4");
    Row(3, "~ 5_. 5__ | 6 5 1' | 7 - 5_. 5__ | 6 5 2' | 1' - - |");
    // Its lyrics under it: the syllable 快 is no tempo mark either.
    int col = 1;
    for (const char* syllable : {"祝", "你", "", "生", "日", "快", "乐"}) {
        if (*syllable) {
            TCell lyric = text;
            std::string bytes;
            ASSERT_TRUE(Utf8ToCharset(syllable, 134, bytes));
            lyric.Text() = bytes;
            At(col, 4) = lyric;
        }
        ++col;
    }
    // Without a tempo mark a quarter lasts a second; the pick-up of one beat
    // ends the file's first 3/4 bar, after two beats of silence.
    const std::vector<std::pair<long, int>> expected = {
        {2000, 67}, {2750, 67}, {3000, 69}, {4000, 67},  {5000, 72},  {6000, 71},
        {8000, 67}, {8750, 67}, {9000, 69}, {10000, 67}, {11000, 74}, {12000, 72},
    };
    EXPECT_EQ(Heard(Export("jianpu.mid")), expected) << "as Jianpu";
    Menu("mitChinesToWesternAllPages");
    ASSERT_EQ(JianpuRows(), 0);
    EXPECT_EQ(Heard(Export("western.mid")), expected) << "as Western";
    // The whole text of a mark that is a tempo word: Allegro (quarter = 135).
    TCell allegro = TScoreFixture::Cell("\"Allegro\"");
    At(1, 1) = allegro;
    const auto fast = Heard(Export("allegro.mid"));
    ASSERT_EQ(fast.size(), expected.size());
    EXPECT_NEAR(fast[2].first - fast[0].first, 1000 * 60 / 135, 5) << "the third note, a quarter after the first";
}

// The melody of "Coleraine" (6/8) after Jianpu -> Western: its eighths are
// beamed by the dotted quarter, as a jig is written. Counted on the melody
// staves (treble clef), in each bar up to its first note of a value other
// than a (dotted) quarter, an eighth or a sixteenth: every beat of three
// eighths is one beam group, and no group runs over a beat.
TEST_F(ConvertImportsWindow, ConvertedJigMelodyIsBeamedByTheDottedQuarter) {
    if (!ImportAbcExample("coleraine8"))
        GTEST_SKIP() << "abcmidi is not installed";
    Menu("mitWesternToChineseAllPages");
    Menu("mitChinesToWesternAllPages");
    int beamedBeats = 0, bars = 0;
    for (int r = 0; r < w->Rows; ++r) {
        if (!(At(0, r).cellType == ctWestern && At(0, r).Note == -1))
            continue;
        // The bars of the row: their notes (column, onset from the bar's start
        // in sixths of an eighth: an eighth 6, a sixteenth 3, a sixteenth of
        // a triplet 2).
        std::vector<std::vector<std::pair<int, int>>> measures(1);
        bool known = true;
        int onset = 0, tupletEnd = -1;
        for (int c = 1; c < w->Cols; ++c) {
            const TCell& cell = At(c, r);
            if (IsTupletMarkCell(cell))
                tupletEnd = cell.iEnd;
            if (IsBarLineCell(cell) || (cell.cellType == ctJianpu && cell.Note == 63)) {
                if (!measures.back().empty())
                    measures.emplace_back();
                known = true;
                onset = 0;
                continue;
            }
            // After a note of another value the count stops for the rest of
            // the bar.
            if (!IsWestNoteCell(cell, 1) || !known)
                continue;
            const bool dotted = (cell.option & 0x8u) != 0;
            const int length = cell.Note == 3 ? (dotted ? 18 : 12)
                               : cell.Note == 4 && !dotted ? 6
                               : cell.Note == 5 && !dotted ? (c <= tupletEnd ? 2 : 3)
                                                           : -1;
            if (length < 0) {
                known = false;
                continue;
            }
            measures.back().push_back({c, onset});
            onset += length;
        }
        for (const auto& bar : measures) {
            if (bar.empty())
                continue;
            ++bars;
            // The beam group each note is in: columns from its start to its end.
            int groupOf = -1;
            std::vector<int> group(bar.size(), -1);
            for (size_t i = 0; i < bar.size(); ++i) {
                const TCell& cell = At(bar[i].first, r);
                if (cell.option & 0x2u)
                    groupOf = static_cast<int>(i);
                group[i] = groupOf;
                if (cell.option & 0x4u)
                    groupOf = -1;
            }
            for (size_t i = 0; i < bar.size(); ++i)
                if (group[i] >= 0) {
                    EXPECT_EQ(bar[i].second / 18, bar[static_cast<size_t>(group[i])].second / 18)
                        << "row " << r << " column " << bar[i].first << ": a beam over the beat";
                }
            for (int beat : {0, 1}) {
                std::vector<size_t> in;
                for (size_t i = 0; i < bar.size(); ++i)
                    if (bar[i].second / 18 == beat)
                        in.push_back(i);
                const bool eighths = in.size() == 3 && std::all_of(in.begin(), in.end(), [&](size_t i) {
                    return At(bar[i].first, r).Note == 4;
                });
                if (!eighths)
                    continue;
                const std::string where = "row " + std::to_string(r) + " column " + std::to_string(bar[in[0]].first);
                EXPECT_TRUE(At(bar[in[0]].first, r).option & 0x2u) << where << ": three eighths not beamed";
                EXPECT_TRUE(At(bar[in[2]].first, r).option & 0x4u) << where;
                EXPECT_EQ(group[in[2]], static_cast<int>(in[0])) << where;
                ++beamedBeats;
            }
        }
    }
    EXPECT_GE(bars, 4);
    EXPECT_GE(beamedBeats, 8) << "in " << bars << " bars of eighths and quarters";
}

// Whole-note chords and half rests in 6/2, two hands, as abcmidi's
// temperament example "detune" (X:2) has them: the import fills the first
// system to its last column and left the whole notes of its last bars only
// two empty cells. As Jianpu every whole note still lasts four beats (three
// dashes), so every chord keeps its onset: one each six beats.
TEST_F(ConvertImportsWindow, ImportedWholeNotesOfAFullSystemKeepTheirLengthAsJianpu) {
    const int chords[4][3] = {{48, 64, 67}, {48, 63, 67}, {54, 66, 70}, {54, 66, 69}};
    std::vector<TNote> right, left;
    for (int k = 0; k < 8; ++k) {
        left.push_back({chords[k % 4][0], k * 6.0, 4});
        right.push_back({chords[k % 4][1], k * 6.0, 4});
        right.push_back({chords[k % 4][2], k * 6.0, 4});
    }
    std::vector<std::pair<double, int>> expected;
    ASSERT_NO_FATAL_FAILURE(
        ImportParts("chords.mid",
                    "at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))\n"
                    "at(0, 0, mido.MetaMessage('time_signature', numerator=6, denominator=2))\n",
                    {right, left}, expected));
    ASSERT_EQ(Onsets(Export("import.mid")), expected);
    rec.Clear();

    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
    EXPECT_FALSE(Shown(1033)) << "no cell needs checking";
    // Each whole note of both hands is a digit and three dashes.
    constexpr int kDash = -106;
    int wholes = 0;
    for (int r = 0; r < w->Rows; ++r)
        for (int c = 0; c + 3 < w->Cols; ++c) {
            const TCell& cell = At(c, r);
            if (cell.cellType != ctJianpu || !IsJianpuDigit(cell.Note) || At(c + 1, r).Note != kDash)
                continue;
            ++wholes;
            EXPECT_EQ(At(c + 2, r).Note, kDash) << c << ", " << r;
            EXPECT_EQ(At(c + 3, r).Note, kDash) << c << ", " << r;
        }
    EXPECT_EQ(wholes, 16);
    Menu("mitChinesToWesternAllPages");
    EXPECT_EQ(Onsets(Export("western.mid")), expected) << "back as Western";
}

// A melody and a bass line on two staves, sixteen bars of quarters in 4/4: the
// melody sings C5 to C6 for eight bars and then stays down on G3 and A3 (two
// ledger lines under a treble staff), the bass walks C2 to G2 and then climbs
// to E4 to G4. Each staff takes the clef its whole range needs (treble over
// bass), the same on every system, after the import and after Jianpu and back
// through the Convert menu, and every note keeps its pitch. (The way back gave
// the low systems of the melody a bass clef and the high ones of the bass line
// a treble clef: the two staves swapped their clefs from system to system.)
TEST_F(ConvertImportsWindow, EachStaffKeepsTheClefOfItsRangeOnEverySystemBothWays) {
    std::vector<TNote> melody, bass;
    const int high[4] = {72, 76, 79, 84}, low[4] = {55, 57, 55, 57};
    const int deep[4] = {36, 40, 43, 38}, up[4] = {64, 67, 65, 67};
    for (int beat = 0; beat < 64; ++beat) {
        const bool second = beat >= 32;
        melody.push_back({second ? low[beat % 4] : high[beat % 4], static_cast<double>(beat), 1});
        bass.push_back({second ? up[beat % 4] : deep[beat % 4], static_cast<double>(beat), 1});
    }
    std::vector<std::pair<double, int>> expected;
    ASSERT_NO_FATAL_FAILURE(
        ImportParts("ranges.mid",
                    "at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))\n"
                    "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n",
                    {melody, bass}, expected));
    // The header clef of every staff, in page order: staff k of a system is
    // entry k of each pair.
    auto clefs = [this] {
        std::vector<int> out;
        for (const TPage& page : w->PageSets[0])
            for (const TCellRow& cells : page) {
                int col = -1;
                const int clef = GetFirstClefInRow(cells, col, 0);
                if (col >= 0)
                    out.push_back(clef);
            }
        return out;
    };
    const std::vector<int> imported = clefs();
    ASSERT_GE(imported.size(), 4u) << "two systems at least";
    ASSERT_EQ(imported.size() % 2, 0u);
    for (std::size_t k = 0; k < imported.size(); ++k)
        EXPECT_EQ(imported[k], k % 2 == 0 ? -1 : -2) << "imported staff " << k;
    ASSERT_EQ(Onsets(Export("import.mid")), expected);

    Menu("mitWesternToChineseAllPages");
    EXPECT_EQ(Onsets(Export("jianpu.mid")), expected) << "as Jianpu";
    Menu("mitChinesToWesternAllPages");
    EXPECT_EQ(JianpuRows(), 0) << "no system left in Jianpu";
    EXPECT_EQ(clefs(), imported) << "treble over bass on every system";
    const tqtest::TMidoFile back = Export("western.mid");
    EXPECT_EQ(Onsets(back), expected) << "back as Western";
}

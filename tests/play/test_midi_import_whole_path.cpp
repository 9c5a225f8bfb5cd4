// Standard MIDI File import as the user meets it: a file written here is
// imported onto a new score, the placed cells are looked at, the whole play
// list is built, and the score is exported again and read back with an
// independent reader (Debian's python3-mido).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "model/modTQBinFile.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQMIDI.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/play/TQMidiFake.h"
#include "tests/play/TQMidiPathTest.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

using tqtest::SmfFile;
using tqtest::TSmfTrack;

namespace {

// A note as heard: onset and length in quarters, and its key.
struct THeard {
    double on = 0, len = 0;
    int key = 0;
};

// The notes and tempo changes of a file as python3-mido reads them: onsets and
// lengths in ticks of the file.
struct TMidoFile {
    int ticksPerBeat = 0;
    std::vector<std::tuple<long, int, long>> notes; // onset, key, length
    std::vector<std::pair<long, long>> tempi;       // tick, microseconds a quarter
    std::vector<int> keys;                          // key signatures met, as sharps
    bool ok = false;
};

// The file as mido reads it, its notes sorted by onset and key; a note no
// note-off ends is left out.
TMidoFile ReadWithMido(const std::string& path) {
    const tqtest::TMidoFile read = tqtest::ReadWithMido(path);
    EXPECT_TRUE(read.ok) << "mido: " << read.text;
    TMidoFile out;
    out.ok = read.ok;
    out.ticksPerBeat = read.ticksPerBeat;
    out.tempi = read.tempi;
    out.keys = read.keys;
    for (const tqtest::TMidoNote& n : read.notes)
        if (n.length >= 0)
            out.notes.push_back({n.on, n.key, n.length});
    std::sort(out.notes.begin(), out.notes.end());
    return out;
}

class MidiWholePathTest : public tqtest::TMidiPathTest {
  protected:
    bool Import(const std::string& bytes, const std::string& name = "in.mid") {
        path_ = (dir_ / name).string();
        tqtest::WriteBytesFile(path_, bytes);
        TMIDIReader reader;
        return reader.ImportMIDIFile(path_);
    }
    // The numbers of the tempo marks on the first page, row by row.
    std::vector<int> TempoMarks() {
        std::vector<int> marks;
        for (const TCellRow& row : fx_.Score().PageSets[0][0])
            for (const TCell& c : row)
                if (c.cellType == ctTempo)
                    marks.push_back(c.FontColor);
        return marks;
    }
    // The clefs in the first column of the first page: one a staff.
    int FirstPageClefs() {
        int clefs = 0;
        for (int r = 0; r < 40; ++r)
            clefs += IsClefCell(fx_.At(0, r));
        return clefs;
    }
    // Ten more parts, one on each channel from `channel` on (the percussion
    // channel left out), each holding a key of its own, 42 to 51, for the
    // first beat at 480 ticks a quarter; `want` gets their notes.
    static void AddTenOneBeatParts(std::vector<TSmfTrack>& tracks, int channel,
                                   std::vector<std::tuple<double, int, double>>& want) {
        for (int k = 2; k < 12; ++k, ++channel) {
            if (channel == 9)
                ++channel;
            tracks[static_cast<std::size_t>(k)]
                .Ev(0, {0x90 + channel, 40 + k, 90})
                .Ev(480, {0x80 + channel, 40 + k, 0})
                .End();
            want.push_back({0, 40 + k, 1});
        }
        std::sort(want.begin(), want.end());
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& r : boxes_.shown)
            ids.push_back(r.id);
        return ids;
    }
    // The notes the whole play list sounds: onsets and lengths in seconds.
    std::vector<THeard> Heard() {
        TMainScore& s = fx_.Score();
        s.CurPage = 0;
        s.SelCol0 = s.SelCol1 = s.SelRow0 = s.SelRow1 = 0;
        play_.PlayWest = true;
        play_.PlayRule = prAllStaffs;
        EXPECT_TRUE(play_.BuildPlayList(false));
        std::vector<THeard> out;
        double t = 0;
        for (const TPlayItem& item : play_.PlayList) {
            if (item.Kind == pkHighlight || item.Kind == pkInstrument || item.Kind == pkSilent ||
                item.Kind == pkTimeSig || item.Kind == pkKeyboard)
                continue;
            if (item.Kind != pkRest && item.Duration > 0 && item.Volume > 0)
                for (int k = 0; k < NoteCount(item); ++k) {
                    const TPNote& n = item.Notes[k];
                    if (n.Volume > 0 && n.Length > 0)
                        out.push_back({t / 1280.0, n.Length / 1280.0, n.Octave * 12 + n.Pitch + 60});
                }
            if (item.Duration > 0)
                t += item.Duration;
        }
        std::sort(out.begin(), out.end(),
                  [](const THeard& a, const THeard& b) { return std::tie(a.on, a.key) < std::tie(b.on, b.key); });
        return out;
    }
    // Exports the score and reads the file back with mido.
    TMidoFile Export() {
        const std::string out = (dir_ / "out.mid").string();
        EXPECT_TRUE(SaveMIDIFile(out));
        return ReadWithMido(out);
    }
    // Western notes and rests of layer 0 on every page (chord notes counted).
    int PlacedNotes() {
        int n = 0;
        for (const TPage& page : fx_.Score().PageSets[0])
            for (const TCellRow& row : page)
                for (const TCell& c : row)
                    n += IsWestNoteCell(c, 1) ? 1 + GetChordNoteCount(c) : 0;
        return n;
    }

    std::string path_;
};

// Seconds of a tick at a steady tempo.
double Seconds(long tick, int ppq, double bpm) { return double(tick) / ppq * 60.0 / bpm; }

// Notes given in quarters (onset, key, length) in seconds, a quarter lasting
// secondsAQuarter.
std::vector<std::tuple<double, int, double>> InSeconds(const std::vector<std::tuple<double, int, double>>& quarters,
                                                       double secondsAQuarter) {
    std::vector<std::tuple<double, int, double>> seconds;
    for (const auto& [on, key, len] : quarters)
        seconds.push_back({on * secondsAQuarter, key, len * secondsAQuarter});
    return seconds;
}

// The heard notes against the file's: same keys, onsets and lengths within
// 1 % of the time (the player's own tempo rounding) plus 10 ms.
void ExpectHeard(const std::vector<THeard>& heard, std::vector<std::tuple<double, int, double>> want) {
    std::sort(want.begin(), want.end());
    std::string got;
    for (const THeard& h : heard)
        got += "(" + std::to_string(h.on) + " " + std::to_string(h.key) + " " + std::to_string(h.len) + ") ";
    ASSERT_EQ(heard.size(), want.size()) << got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto [on, key, len] = want[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].key, key);
        EXPECT_NEAR(heard[i].on, on, 0.01 * on + 0.01);
        EXPECT_NEAR(heard[i].len, len, 0.01 * len + 0.01);
    }
}

// The exported notes (read by mido) against the file's, in quarters: onsets
// within 1/96, lengths within 1/24 (a triplet note's rounding).
void ExpectExported(const TMidoFile& out, const std::vector<std::tuple<double, int, double>>& want) {
    ASSERT_TRUE(out.ok);
    const double tpq = out.ticksPerBeat;
    std::string got;
    for (const auto& [on, key, len] : out.notes)
        got += "(" + std::to_string(on / tpq) + " " + std::to_string(key) + " " + std::to_string(len / tpq) + ") ";
    ASSERT_EQ(out.notes.size(), want.size()) << got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(got);
        EXPECT_NEAR(std::get<0>(out.notes[i]) / tpq, std::get<0>(want[i]), 1.0 / 96);
        EXPECT_EQ(std::get<1>(out.notes[i]), std::get<1>(want[i]));
        EXPECT_NEAR(std::get<2>(out.notes[i]) / tpq, std::get<2>(want[i]), 1.0 / 24);
    }
}

// Three tracks after a tempo track that holds notes too, all in 4/4 at 120:
// every track sounds from the start, together.
TEST_F(MidiWholePathTest, EveryTrackSoundsTogetherAsStavesOfOneSystem) {
    TSmfTrack t0, t1, t2, t3;
    t0.Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    t0.Note(0, 84, 960).Note(0, 83, 960).End();          // C6 half, B5 half
    for (int k : {72, 74, 76, 77})                        // C5 D5 E5 F5 quarters
        t1.Ev(0, {0x91, k, 90}).Ev(480, {0x81, k, 0});
    t1.End();
    t2.Ev(0, {0x92, 64, 80}).Ev(1920, {0x82, 64, 0}).End(); // E4 whole
    t3.Ev(0, {0x93, 36, 80}).Ev(960, {0x83, 36, 0}).Ev(0, {0x93, 43, 80}).Ev(960, {0x83, 43, 0}).End();
    ASSERT_TRUE(Import(SmfFile(1, 480, {t0, t1, t2, t3})));
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(PlacedNotes(), 2 + 4 + 1 + 2);

    // One system of four staves, a bracket over all of them, bass clef below.
    for (int r : {5, 8, 11, 14})
        EXPECT_TRUE(IsClefCell(fx_.At(0, r))) << r;
    EXPECT_EQ(fx_.At(0, 5).Note, -1);
    EXPECT_EQ(fx_.At(0, 14).Note, -2);
    EXPECT_EQ(fx_.At(0, 5).jEnd, 14);
    GroupRows.clear();
    ASSERT_GE(GetRowGroup(5, 0), 0);
    EXPECT_EQ(GroupRows.size(), 4u);
    // Stems by staff position: C6 high on the treble staff down, C2 low on the bass staff up.
    EXPECT_EQ(fx_.At(6, 5).yAdj, -8.0f);
    EXPECT_EQ(fx_.At(6, 5).option & 0x1u, 0u);
    EXPECT_EQ(fx_.At(6, 14).yAdj, 8.0f);
    EXPECT_EQ(fx_.At(6, 14).option & 0x1u, 0x1u);

    const double q = Seconds(480, 480, 120);
    ExpectHeard(Heard(), {{0, 84, 2 * q}, {2 * q, 83, 2 * q},  {0, 72, q},         {q, 74, q},
                          {2 * q, 76, q}, {3 * q, 77, q},      {0, 64, 4 * q},     {0, 36, 2 * q},
                          {2 * q, 43, 2 * q}});

    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.tempi.size(), 1u);
    EXPECT_EQ(out.tempi[0], (std::pair<long, long>{0, 500000}));
    const std::vector<std::tuple<long, int, long>> want = {
        {0, 36, 288}, {0, 64, 576}, {0, 72, 144}, {0, 84, 288}, {144, 74, 144},
        {288, 43, 288}, {288, 76, 144}, {288, 83, 288}, {432, 77, 144}};
    EXPECT_EQ(out.notes, want);
}

// A format-0 file that has two tracks: the notes of both are placed.
TEST_F(MidiWholePathTest, FormatZeroWithTwoTracksKeepsBoth) {
    TSmfTrack a, b;
    a.Note(0, 67, 480).Note(0, 69, 480).End();
    b.Note(0, 48, 960).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {a, b})));
    EXPECT_EQ(PlacedNotes(), 3);
    const double q = 0.5;
    ExpectHeard(Heard(), {{0, 67, q}, {q, 69, q}, {0, 48, 2 * q}});
}

// System messages stand between two notes of a track: a system common message
// (F1 xx, F2 xx xx, F3 xx) with its data bytes, an undefined one (F4, F5, F9,
// FD), a tune request or a real-time message. Each is skipped, the user is told
// once by string (in the interface's language, no developer's text), and every
// note of the track is read on.
TEST_F(MidiWholePathTest, SystemMessagesAreSkippedAndToldOnce) {
    const std::vector<std::vector<int>> strays = {{0xF1, 0x31}, {0xF2, 0x10, 0x02}, {0xF3, 0x05}, {0xF4}, {0xF5},
                                                  {0xF6}, {0xF8}, {0xF9}, {0xFA}, {0xFB}, {0xFC}, {0xFD}, {0xFE}};
    for (const std::vector<int>& stray : strays) {
        SCOPED_TRACE(stray[0]);
        boxes_.Clear();
        TSmfTrack t;
        for (int i = 0; i < 8; ++i) {
            t.Note(0, 60 + i, 240);
            if (i == 3 || i == 5) {
                t.Ev(0, {});
                for (int b : stray)
                    t.bytes.push_back(char(b));
            }
        }
        t.End();
        ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
        EXPECT_EQ(PlacedNotes(), 8);
        EXPECT_EQ(Ids(), std::vector<int>{4310});
        for (const auto& box : boxes_.shown)
            EXPECT_EQ(box.text.find("pretype"), std::string::npos) << box.text;
        // C4 D4 .. every eighth in its place, as the file has them.
        std::vector<std::tuple<double, int, double>> want;
        for (int i = 0; i < 8; ++i)
            want.push_back({0.25 * i, 60 + i, 0.25});
        ExpectHeard(Heard(), want);
    }
}

// A tempo change in the second bar and none at the start: 120 until the
// change, the new tempo after it; both are tempo marks and tempo events.
TEST_F(MidiWholePathTest, TempoChangesAreKeptAndNoTempoMeansOneHundredTwenty) {
    TSmfTrack t;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            t.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}); // 600000: 100 bpm
        t.Note(0, 60 + 2 * (i % 4), 480);
    }
    t.End();
    ASSERT_TRUE(Import(SmfFile(1, 480, {t})));
    EXPECT_EQ(fx_.At(3, 3).cellType, ctTempo);
    EXPECT_EQ(fx_.At(3, 3).FontColor, 120);
    const std::vector<int> marks = TempoMarks();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 100), 1);

    std::vector<std::tuple<double, int, double>> want;
    for (int i = 0; i < 8; ++i)
        want.push_back({i < 4 ? i * 0.5 : 2.0 + (i - 4) * 0.6, 60 + 2 * (i % 4), i < 4 ? 0.5 : 0.6});
    ExpectHeard(Heard(), want);

    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.tempi, (std::vector<std::pair<long, long>>{{0, 500000}, {576, 600000}}));
    ASSERT_EQ(out.notes.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.notes[static_cast<std::size_t>(i)], std::make_tuple(144L * i, 60 + 2 * (i % 4), 144L));
}

// A writer that repeats the tempo in force on every beat (120, then 100 from
// bar 5): one mark where the tempo changes, none for a repeat, and the export
// holds the two tempi and every note at its time.
TEST_F(MidiWholePathTest, ARepeatedTempoIsOneMark) {
    TSmfTrack t;
    for (int i = 0; i < 32; ++i) {
        if (i < 16)
            t.Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000: 120 bpm
        else
            t.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}); // 600000: 100 bpm
        t.Note(0, 60 + 2 * (i % 4), 480);
    }
    t.End();
    ASSERT_TRUE(Import(SmfFile(1, 480, {t})));
    EXPECT_EQ(TempoMarks(), (std::vector<int>{120, 100}));
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.tempi.size(), 2u);
    EXPECT_EQ(out.tempi[0], (std::pair<long, long>{0, 500000}));
    EXPECT_EQ(out.tempi[1].second, 600000);
    ASSERT_EQ(out.notes.size(), 32u);
    const long quarter = out.tempi[1].first / 16;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(std::get<0>(out.notes[static_cast<std::size_t>(i)]), quarter * i) << "note " << i;
}

// The silence before the first note is kept as rests, and a note that crosses
// a bar line becomes two tied notes that sound once.
TEST_F(MidiWholePathTest, LeadingSilenceAndANoteAcrossTheBarLine) {
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}); // 3/4
    t.Note(480, 67, 480).Note(0, 69, 960).Note(0, 71, 480).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    // Bar 1: a quarter rest, G4, then A4 tied over the bar line to A4; B4.
    const TCell& rest = fx_.At(6, 5);
    EXPECT_TRUE(IsWestRestCell(rest));
    EXPECT_EQ(fx_.At(8, 5).Note, 3);
    EXPECT_EQ(fx_.At(8, 5).yAdj, 2.0f) << "G4";
    EXPECT_EQ(fx_.At(10, 5).yAdj, 1.0f) << "A4";
    EXPECT_EQ(fx_.At(10, 5).markType, 1) << "tied";
    EXPECT_EQ(fx_.At(12, 5).Note, 63) << "bar line";
    EXPECT_EQ(fx_.At(10, 5).iEnd, 13);
    EXPECT_EQ(fx_.At(13, 5).yAdj, 1.0f);
    EXPECT_EQ(fx_.At(15, 5).yAdj, 0.0f) << "B4";
    ExpectHeard(Heard(), {{0.5, 67, 0.5}, {1.0, 69, 1.0}, {2.0, 71, 0.5}});

    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.notes, (std::vector<std::tuple<long, int, long>>{{144, 67, 144}, {288, 69, 288}, {576, 71, 144}}));
}

// A delta of 2^28 - 1 ticks: the sums are 64-bit, the note after it keeps its
// time (a piece of 32 notes, two of them 2,048 bars apart, fills 26 pages);
// a file whose time is far beyond any score is refused.
TEST_F(MidiWholePathTest, HugeDeltasKeepTheirTimeOrAreRefused) {
    {
        TSmfTrack t;
        t.Note(0, 60, 32767).Note(0x0FFFFFFF, 62, 32767);
        for (int i = 0; i < 30; ++i)
            t.Note(0, 64, 32767);
        t.End();
        ASSERT_TRUE(Import(SmfFile(0, 32767, {t})));
        EXPECT_TRUE(Ids().empty());
        const TMidoFile out = Export();
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.notes.size(), 32u);
        // 1 + 0x0FFFFFFF / 32767 quarters = 8193.25 (within a 32nd).
        EXPECT_EQ(std::get<0>(out.notes[1]), 8193L * 144 + 36);
        EXPECT_EQ(std::get<1>(out.notes[1]), 62);
    }
    {
        boxes_.Clear();
        fx_.Row(6, "&G W:3@2");
        TSmfTrack t;
        t.Note(0, 60, 96);
        for (int i = 0; i < 9; ++i)
            t.Ev(0x0FFFFFFF, {0xFF, 0x01, 0x00});
        t.Note(0, 62, 96).End();
        EXPECT_FALSE(Import(SmfFile(0, 96, {t})));
        EXPECT_EQ(Ids(), std::vector<int>{3721});
        EXPECT_EQ(fx_.At(1, 6).Note, 3) << "the score is as it was";
    }
}

// A note's accidental holds for its own staff position in its bar: E4 with
// G#4 above it stays E4; F#4 F5 F4 in one bar needs the natural on F4.
TEST_F(MidiWholePathTest, AccidentalsHoldForTheirOwnPosition) {
    TSmfTrack t;
    t.Ev(0, {0x90, 64, 90}).Ev(0, {0x90, 68, 90}).Ev(240, {0x80, 68, 0}).Ev(240, {0x80, 64, 0});
    t.Note(0, 66, 480).Note(0, 77, 480).Note(0, 65, 480).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    std::vector<int> keys;
    for (const auto& n : out.notes)
        keys.push_back(std::get<1>(n));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{64, 65, 66, 68, 77}));
    EXPECT_EQ(fx_.Score().PageSets[1].size(), 0u) << "no layer-1 pages";
}

// More staves than the page holds (11 on a 40-row page): tracks of one channel
// share a staff; when that is not enough, the user is told first and tracks
// share staves by pitch. Every note sounds at its time either way.
TEST_F(MidiWholePathTest, StavesThePageCannotHold) {
    auto file = [](int channels) {
        std::vector<TSmfTrack> tracks;
        for (int k = 0; k < 14; ++k) {
            TSmfTrack t;
            const int ch = k % channels < 9 ? k % channels : k % channels + 1; // channel 10 is percussion
            t.Ev(0, {0x90 + ch, 60 + k, 90}).Ev(480, {0x80 + ch, 60 + k, 0}).Note(0, 40 + k, 480).End();
            tracks.push_back(t);
        }
        return SmfFile(1, 480, tracks);
    };
    for (int channels : {7, 14}) {
        SCOPED_TRACE(channels);
        boxes_.Clear();
        fx_.Row(6, "&G W:3@2");
        ASSERT_TRUE(Import(file(channels)));
        EXPECT_EQ(Ids(), channels == 7 ? std::vector<int>{} : std::vector<int>{3720});
        EXPECT_EQ(PlacedNotes(), 28);
        EXPECT_LE(FirstPageClefs(), 11);
        const auto heard = Heard();
        ASSERT_EQ(heard.size(), 28u);
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(heard[i].on, i < 14 ? 0.0 : 0.5, 0.01) << "every track at the start";
            EXPECT_NEAR(heard[i].len, 0.5, 0.01);
        }
    }
}

// A file with no notes is not called damaged.
TEST_F(MidiWholePathTest, FileWithoutNotes) {
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).End(480);
    EXPECT_FALSE(Import(SmfFile(0, 480, {t})));
    EXPECT_EQ(Ids(), std::vector<int>{3722});
}

// A clean two-hand file in D major goes through import and export with the
// same notes, the same tempo and its key signature.
TEST_F(MidiWholePathTest, TwoHandFileRoundTrips) {
    TSmfTrack meta, right, left;
    meta.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}).Ev(0, {0xFF, 0x59, 0x02, 0x02, 0x00});
    meta.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).End();
    const int melody[] = {74, 76, 78, 79, 81, 79, 78, 76, 74, 73, 74, 76};
    const int lengths[] = {240, 240, 480, 240, 240, 480, 480, 480, 240, 240, 480, 960};
    for (int i = 0; i < 12; ++i)
        right.Note(0, melody[i], static_cast<uint32_t>(lengths[i]));
    right.End();
    for (int k : {50, 57, 54, 57, 50, 55, 57, 50})
        left.Ev(0, {0x90, k, 70}).Ev(480, {0x80, k, 0});
    left.End();
    const std::string bytes = SmfFile(1, 480, {meta, right, left});
    ASSERT_TRUE(Import(bytes));
    const TMidoFile in = ReadWithMido(path_);
    const TMidoFile out = Export();
    ASSERT_TRUE(in.ok);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.notes.size(), in.notes.size());
    for (std::size_t i = 0; i < in.notes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [on, key, len] = in.notes[i];
        EXPECT_EQ(std::get<1>(out.notes[i]), key);
        EXPECT_NEAR(std::get<0>(out.notes[i]), on * 144.0 / in.ticksPerBeat, 1.0);
        EXPECT_NEAR(std::get<2>(out.notes[i]), len * 144.0 / in.ticksPerBeat, 1.0);
    }
    EXPECT_EQ(out.tempi, (std::vector<std::pair<long, long>>{{0, 600000}}));
    EXPECT_EQ(out.keys, std::vector<int>{2});
}

} // namespace

namespace {

// Three equal notes filling a beat are a triplet; staccato eighths keep their
// values, the gap after each given to the note.
TEST_F(MidiWholePathTest, TripletsAndArticulationGaps) {
    TSmfTrack t;
    t.Note(0, 60, 480);
    t.Note(0, 62, 150).Note(10, 64, 150).Note(10, 65, 160); // a triplet played a little short
    for (int k : {67, 69, 71, 72})
        t.Note(0, k, 200).Ev(40, {0xFF, 0x01, 0x00}); // eighths held for 200 of 240 ticks
    t.End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    // The triplet makes the system one of short values, whose 16th takes a
    // column and a quarter, each doubling half as much again: C4 quarter at
    // column 6 (2.8 columns, three), then D4 E4 F4 as eighths under a
    // triplet mark, the beat four columns (a triplet eighth 1.47, one, two
    // and one), then two beats of eighths, four columns each (1.875: two and
    // two).
    EXPECT_EQ(fx_.At(6, 5).Note, 3);
    for (int c : {9, 10, 12})
        EXPECT_EQ(fx_.At(c, 5).Note, 4) << c;
    EXPECT_EQ(fx_.At(9, 5).markType, 86);
    EXPECT_EQ(fx_.At(9, 5).iEnd, 12);
    for (int c : {13, 15, 17, 19}) {
        EXPECT_EQ(fx_.At(c, 5).Note, 4) << c;
        EXPECT_EQ(fx_.At(c, 5).option & 0x48u, 0u) << "no dots";
    }
    EXPECT_EQ(fx_.At(21, 5).Note, 61) << "the final bar line";
    const double third = 0.5 / 3;
    ExpectHeard(Heard(), {{0, 60, 0.5}, {0.5, 62, third}, {0.5 + third, 64, third}, {0.5 + 2 * third, 65, third},
                          {1.0, 67, 0.25}, {1.25, 69, 0.25}, {1.5, 71, 0.25}, {1.75, 72, 0.25}});
    // A triplet note lasts two thirds of its value: every onset within one tick.
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    const std::vector<std::tuple<long, int, long>> want = {{0, 60, 144},   {144, 62, 48},  {192, 64, 48},
                                                           {240, 65, 48},  {288, 67, 72},  {360, 69, 72},
                                                           {432, 71, 72},  {504, 72, 72}};
    ASSERT_EQ(out.notes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<1>(out.notes[i]), std::get<1>(want[i]));
        EXPECT_NEAR(std::get<0>(out.notes[i]), std::get<0>(want[i]), 1);
        EXPECT_NEAR(std::get<2>(out.notes[i]), std::get<2>(want[i]), 1);
    }
}

} // namespace

#include "platform/gui/TQSymbolImages.h"
#include "render/modTQDrawWest.h"
#include "edit/modTQMainControl.h"

namespace {

// On the main window: the question about the changed score comes before the
// header dialog, and the status bar counts the imported pages.
TEST_F(MidiWholePathTest, OnTheMainWindow) {
    TMainControl view;
    view.Cols = 60;
    view.Rows = 40;
    view.AllocatePage(0, 0, true, 0, 0);
    TMainScore* previous = frmMainTQ;
    frmMainTQ = &view;
    view.SetModified(true);
    std::vector<std::string> order;
    MIDIImportHooks().ConfirmHeader = [&](const std::string&, int, int, uint8_t, uint8_t) {
        order.push_back("header after " + std::to_string(boxes_.shown.size()) + " boxes");
        return true;
    };
    TSmfTrack t;
    for (int i = 0; i < 1200; ++i)
        t.Note(0, 60 + i % 12, 240);
    path_ = (dir_ / "long.mid").string();
    tqtest::WriteBytesFile(path_, SmfFile(0, 480, {t.End()}));
    TMIDIReader reader;
    const bool ok = reader.ImportMIDIFile(path_);
    frmMainTQ = previous;
    MIDIImportHooks() = {};
    ASSERT_TRUE(ok);
    ASSERT_GE(Ids().size(), 1u);
    EXPECT_EQ(Ids().front(), 1022) << "the changed score is asked about first";
    EXPECT_EQ(order, std::vector<std::string>{"header after 1 boxes"});
    ASSERT_GT(view.PageSets[0].size(), 1u);
    EXPECT_NE(view.Controls.StatusPage.find(" of " + std::to_string(view.PageSets[0].size())), std::string::npos)
        << view.Controls.StatusPage;
    EXPECT_NE(view.Controls.StatusFile.find("long.mid"), std::string::npos);
}

// Each sign's picture is measured once for the score's proportions, also
// where it cannot be drawn (the music font's pictures not made, as here
// before the fonts are loaded): a chromatic run of 1,200 notes under three
// flats asks for its naturals, flats and sharps on every bar. While an empty
// measure was taken again each time, it was measured over 5,000 times an
// import, and an import of an openmsx song took a hundred times as long in
// the sanitizer build. A second import measures none again.
TEST_F(MidiWholePathTest, ASignsPictureIsMeasuredOnceNotForEveryNote) {
    TMainControl view;
    TMainScore* previous = frmMainTQ;
    frmMainTQ = &view;
    view.NewScore();
    MIDIImportHooks().ConfirmHeader = [](const std::string&, int, int, uint8_t, uint8_t) { return true; };
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x59, 0x02, 0xFD, 0x00}); // E flat major
    for (int i = 0; i < 1200; ++i)
        t.Note(0, 60 + i % 12, 240);
    path_ = (dir_ / "chromatic.mid").string();
    tqtest::WriteBytesFile(path_, SmfFile(0, 480, {t.End()}));
    const int before = SignPicturesMeasuredForTest();
    const bool first = TMIDIReader().ImportMIDIFile(path_);
    const int once = SignPicturesMeasuredForTest();
    const bool again = TMIDIReader().ImportMIDIFile(path_);
    const int twice = SignPicturesMeasuredForTest();
    frmMainTQ = previous;
    MIDIImportHooks() = {};
    ASSERT_TRUE(first);
    ASSERT_TRUE(again);
    tqtest::Figures("signs' pictures measured: %d on the first import, %d on the second (the font's pictures %s)\n",
                    once - before, twice - once, FontSymbolImagesAvailable() ? "made" : "not made");
    // The flat, the natural and the sharp at most, and more kinds as spelt.
    EXPECT_LE(once - before, 9);
    EXPECT_EQ(twice - once, 0);
}

} // namespace

namespace {

// A time signature that changes after the first bar: the bars follow it, the
// new signature stands before the bar it starts, and the time is kept.
TEST_F(MidiWholePathTest, TimeSignatureChange) {
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x58, 0x04, 0x02, 0x02, 0x18, 0x08}); // 2/4
    t.Note(0, 60, 480).Note(0, 62, 480);
    t.Ev(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}); // 3/4
    t.Note(0, 64, 960).Note(0, 65, 480).Note(0, 67, 1440).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    // C4 D4 | 3/4 E4 half, F4 | G4 dotted half |: a half note takes three
    // columns, a quarter two.
    EXPECT_EQ(fx_.At(10, 5).Note, 63);
    EXPECT_EQ(fx_.At(11, 5).cellType, ctTimeSig);
    EXPECT_EQ(fx_.At(11, 5).upNote, 3);
    EXPECT_EQ(fx_.At(11, 5).Note, 4);
    EXPECT_EQ(fx_.At(13, 5).Note, 2);
    EXPECT_EQ(fx_.At(16, 5).Note, 3);
    EXPECT_EQ(fx_.At(18, 5).Note, 63);
    EXPECT_EQ(fx_.At(19, 5).Note, 2);
    EXPECT_EQ(fx_.At(19, 5).option & 0x48u, 0x8u);
    ExpectHeard(Heard(), {{0, 60, 0.5}, {0.5, 62, 0.5}, {1.0, 64, 1.0}, {2.0, 65, 0.5}, {2.5, 67, 1.5}});
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.notes, (std::vector<std::tuple<long, int, long>>{
                             {0, 60, 144}, {144, 62, 144}, {288, 64, 288}, {576, 65, 144}, {720, 67, 432}}));
}

} // namespace

namespace {

// A note tied over the bar line where the system breaks sounds once.
TEST_F(MidiWholePathTest, TieOverTheSystemBreak) {
    TScoreFixture narrow(17, 30);
    TSmfTrack t;
    t.Note(0, 60, 480).Note(0, 62, 480).Note(0, 64, 1440);
    for (int k : {65, 67, 69, 71})
        t.Note(0, k, 240);
    t.Note(0, 72, 480).End();
    path_ = (dir_ / "narrow.mid").string();
    tqtest::WriteBytesFile(path_, SmfFile(0, 480, {t}));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    // Bar 1 fills the first system, spread to end on its bar line in the
    // last column; E4 goes on in the second.
    EXPECT_EQ(narrow.At(12, 6).yAdj, 4.0f);
    EXPECT_EQ(narrow.At(12, 6).markType, 1);
    EXPECT_EQ(narrow.At(16, 6).Note, 63) << "after the half note's three columns and one more";
    EXPECT_TRUE(IsClefCell(narrow.At(0, 9)));
    EXPECT_EQ(narrow.At(4, 9).yAdj, 4.0f);
    EXPECT_EQ(narrow.At(3, 9).markType, 1) << "the tie goes on before the first note";
    TMainScore& s = narrow.Score();
    s.CurPage = 0;
    s.SelCol0 = s.SelCol1 = s.SelRow0 = s.SelRow1 = 0;
    play_.PlayWest = true;
    play_.PlayRule = prAllStaffs;
    ASSERT_TRUE(play_.BuildPlayList(false));
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.notes, (std::vector<std::tuple<long, int, long>>{{0, 60, 144},
                                                                  {144, 62, 144},
                                                                  {288, 64, 432},
                                                                  {720, 65, 72},
                                                                  {792, 67, 72},
                                                                  {864, 69, 72},
                                                                  {936, 71, 72},
                                                                  {1008, 72, 144}}));
}

} // namespace

namespace {

// A chord that crosses the bar line is tied note by note and sounds once.
TEST_F(MidiWholePathTest, ChordAcrossTheBarLine) {
    TSmfTrack t;
    t.Note(0, 67, 1440);
    t.Ev(0, {0x90, 60, 90}).Ev(0, {0x90, 64, 90}).Ev(960, {0x80, 60, 0}).Ev(0, {0x80, 64, 0});
    t.Note(0, 65, 1440).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    // G4 dotted half (four columns: a half three, a whole four), the chord
    // tied over the bar line.
    EXPECT_EQ(fx_.At(10, 5).markType, 1) << "the chord's tie";
    EXPECT_EQ(GetChordNoteCount(fx_.At(10, 5)), 1);
    EXPECT_EQ(fx_.At(12, 5).Note, 63);
    EXPECT_EQ(GetChordNoteCount(fx_.At(13, 5)), 1);
    ExpectHeard(Heard(), {{0, 67, 1.5 * 0.5 * 2}, {1.5, 60, 1.0}, {1.5, 64, 1.0}, {2.5, 65, 1.5}});
}

} // namespace

namespace {

using tqtest::WriteWithMido;

// Onsets of a file's note-ons by key, in beats, as python3-mido reads them (a
// note-on counts whatever follows it). Each channel plays its own notes: a
// unison of two channels is two onsets; one channel striking a key twice at
// one time is one.
struct TOnsets {
    std::map<int, std::vector<double>> byKey;
    std::vector<int> channels;
    std::vector<long> tempi; // microseconds a quarter, in order
};
TOnsets ReadOnsets(const std::string& path) {
    const tqtest::TMidoFile read = tqtest::ReadWithMido(path);
    EXPECT_TRUE(read.ok) << "mido: " << read.text;
    TOnsets out;
    for (const auto& [tick, us] : read.tempi)
        out.tempi.push_back(us);
    std::map<int, std::set<std::pair<long, int>>> struck; // key: onset, channel
    for (const tqtest::TMidoNote& n : read.notes) {
        struck[n.key].insert({n.on, n.channel});
        out.channels.push_back(n.channel);
    }
    for (const auto& [key, onsets] : struck)
        for (const auto& [on, channel] : onsets)
            out.byKey[key].push_back(static_cast<double>(on) / read.ticksPerBeat);
    return out;
}

// A band as a sequencer writes it, at 666,667 us a quarter (90 a minute): a
// bass line of quarters from the first beat, bent between its notes, a run of 16ths in the second and
// third bars, a tune doubled on two channels that starts a third of a beat
// before bar 2 with a half note across beats (other staves move under it), a
// tempo change in the middle of bar 3, and drums on channel 10.
TEST_F(MidiWholePathTest, ABandFileKeepsEveryStaffInItsBars) {
    path_ = (dir_ / "band.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=666667))
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
at(0, 10, mido.MetaMessage('set_tempo', tempo=500000))
for b in range(16):
    note(1, 1, [36, 43, 41, 43][b % 4], b, 1)
for i in range(1, 60):
    at(1, i / 4 + 1 / 16, mido.Message('pitchwheel', channel=1, pitch=(i % 8) * 512))
for i in range(32):
    note(2, 2, [55, 57, 59, 60][i % 4], 4 + i / 4, 0.25)
tune = [(3 + 2 / 3, 72, 1 / 3), (4, 74, 2), (6, 76, 0.5), (6.5, 77, 1.5), (8, 79, 4)]
for ch in (3, 4):
    for beat, key, beats in tune:
        note(3 + ch - 3, ch, key, beat, beats)
for b in range(16):
    note(5, 9, 42, b, 0.5)
    note(5, 9, 35, b, 0.5)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    EXPECT_EQ(Ids(), std::vector<int>{4311}) << "the drums are left out, and the user is told";
    EXPECT_EQ(fx_.At(3, 3).cellType, ctTempo);
    EXPECT_EQ(fx_.At(3, 3).FontColor, 90) << "666,667 us is 89.99996 a minute";

    const std::string exported = (dir_ / "out.mid").string();
    ASSERT_TRUE(SaveMIDIFile(exported));
    const TOnsets out = ReadOnsets(exported);
    ASSERT_FALSE(out.tempi.empty());
    EXPECT_NEAR(out.tempi[0], 666667, 1);
    EXPECT_EQ(std::count(out.channels.begin(), out.channels.end(), 9), 0);
    // Every onset within one tick of the file's, on every staff, in every bar.
    std::map<int, std::vector<double>> want;
    for (int b = 0; b < 16; ++b)
        want[std::vector<int>{36, 43, 41, 43}[static_cast<std::size_t>(b % 4)]].push_back(b);
    for (int i = 0; i < 32; ++i)
        want[std::vector<int>{55, 57, 59, 60}[static_cast<std::size_t>(i % 4)]].push_back(4 + i / 4.0);
    for (int channel = 3; channel <= 4; ++channel) // the tune on two staves: two notes each time
        for (auto [beat, key] :
             std::vector<std::pair<double, int>>{{3 + 2 / 3.0, 72}, {4, 74}, {6, 76}, {6.5, 77}, {8, 79}})
            want[key].push_back(beat);
    std::map<int, std::vector<double>> got = out.byKey;
    EXPECT_EQ(got.count(35) + got.count(42), 0u) << "no drum sounds as a pitch";
    for (auto& [key, beats] : want) {
        SCOPED_TRACE(key);
        std::sort(beats.begin(), beats.end());
        const std::vector<double>& heard = got[key];
        std::string text;
        for (double h : heard)
            text += std::to_string(h) + " ";
        ASSERT_EQ(heard.size(), beats.size()) << text;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            // The pickup a third of a beat early may stand on the nearest 32nd.
            const double slack = key == 72 ? 1.0 / 8 : 1.0 / 144;
            EXPECT_NEAR(heard[i], beats[i], slack + 1e-9) << "onset " << i;
        }
    }
}

} // namespace

namespace {

// The two hands of a piano on two tracks of one program, in either order, the
// left hand's chords reaching above middle C and the right hand dipping below
// it: one grand staff, right hand above, every chord whole on its own staff.
TEST_F(MidiWholePathTest, TwoHandsCrossingMiddleCMakeOneGrandStaff) {
    for (const bool leftFirst : {false, true}) {
        SCOPED_TRACE(leftFirst);
        boxes_.Clear();
        const std::string right = leftFirst ? "2" : "1", left = leftFirst ? "1" : "2";
        path_ = (dir_ / "hands.mid").string();
        ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
R, L = )" + right + ", " + left + R"(
for n, ch in ((R, 0), (L, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([72, 71, 69, 67, 64, 62, 60, 57]):
    note(R, 0, key, i * 0.5, 0.5)
for bar, chord in enumerate([(48, 55, 64), (43, 55, 62)]):
    for key in chord:
        note(L, 1, key, bar * 2, 2)
)"));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path_));
        EXPECT_TRUE(Ids().empty());
        // Treble over bass, braced; no third staff.
        EXPECT_EQ(fx_.At(0, 5).Note, -1);
        EXPECT_EQ(fx_.At(0, 8).Note, -2);
        EXPECT_EQ(fx_.At(0, 5).markType, 54191118);
        EXPECT_FALSE(IsClefCell(fx_.At(0, 11)));
        // The first column: C5 alone above, the chord C3 G3 E4 whole below.
        EXPECT_EQ(GetChordNoteCount(fx_.At(6, 5)), 0);
        EXPECT_EQ(fx_.At(6, 5).yAdj, -1.0f) << "C5";
        EXPECT_EQ(GetChordNoteCount(fx_.At(6, 8)), 2) << "three notes in one chord";
        // A3 at the end of the right hand stays on the treble staff.
        EXPECT_EQ(PlacedNotes(), 8 + 6);
        ExpectHeard(Heard(), {{0, 72, 0.25}, {0.25, 71, 0.25}, {0.5, 69, 0.25}, {0.75, 67, 0.25},
                              {1.0, 64, 0.25}, {1.25, 62, 0.25}, {1.5, 60, 0.25}, {1.75, 57, 0.25},
                              {0, 48, 1.0}, {0, 55, 1.0}, {0, 64, 1.0}, {1.0, 43, 1.0}, {1.0, 55, 1.0},
                              {1.0, 62, 1.0}});
    }
}

} // namespace

namespace {

// Eighths and 16ths of an imported bar are beamed by the beat of its time
// signature: in 4/4 a beam to each quarter, in 6/8 a beam to each dotted
// quarter; a rest inside a beat does not break the beam, a quarter stands alone.
TEST_F(MidiWholePathTest, ImportedShortNotesAreBeamedByTheBeat) {
    struct TCase {
        int num, den;
        std::vector<double> lengths; // quarters; a negative length is a rest
        std::string beams;           // per note or rest column: [ starts, ] ends, - inside, . alone
    };
    const std::vector<TCase> cases = {
        {4, 4, {0.5, 0.5, 0.25, 0.25, 0.5, 1, 0.5, 0.5}, "[][-].[]"},
        {6, 8, {0.5, 0.5, 0.5, 0.5, -0.5, 0.5}, "[-][-]"},
        {3, 4, {0.75, 0.25, 1, 0.5, 0.5}, "[].[]"},
        // A bar counted in eighths is beamed as its signature groups them.
        {7, 8, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, "[][][-]"},
        {7, 8, {0.5, 0.5, 1, 0.5, 0.5, 0.5}, "[].[-]"},
        {9, 8, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, "[-][-][-]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.beams);
        TSmfTrack t;
        t.Ev(0, {0xFF, 0x58, 0x04, c.num, c.den == 8 ? 3 : 2, 0x18, 0x08});
        uint32_t wait = 0;
        for (double len : c.lengths) {
            const uint32_t ticks = static_cast<uint32_t>(std::abs(len) * 480);
            if (len < 0) {
                wait += ticks;
                continue;
            }
            t.Note(wait, 67, ticks);
            wait = 0;
        }
        t.End();
        ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
        std::string beams;
        for (int col = 6; col < 60 && !IsBarLineCell(fx_.At(col, 5)); ++col) {
            const TCell& cell = fx_.At(col, 5);
            if (!IsWestNoteOrRest(cell, 1))
                continue;
            if (IsWestRestCell(cell)) {
                beams += '-';
                continue;
            }
            ASSERT_TRUE(IsWestNoteCell(cell, 1)) << col;
            beams += (cell.option & 0x2u) ? '[' : (cell.option & 0x4u) ? ']' : IsFlaggedWestNoteCode(cell.Note) ? '-' : '.';
        }
        EXPECT_EQ(beams, c.beams);
    }
}

} // namespace

namespace {

// Runs of dotted eighths and 16ths at fast and slow tempi: after 32 beats every
// onset is where the file has it, within one tick of the export.
TEST_F(MidiWholePathTest, RunsOfShortValuesKeepTheBeatAtAnyTempo) {
    for (const int micros : {392157, 666667, 451128}) {
        SCOPED_TRACE(micros);
        path_ = (dir_ / "run.mid").string();
        ASSERT_TRUE(WriteWithMido(dir_.path(), path_, "at(0, 0, mido.MetaMessage('set_tempo', tempo=" +
                                                          std::to_string(micros) + R"())
for b in range(32):
    note(0, 0, 67, b, 0.75)
    note(0, 0, 69, b + 0.75, 0.25)
)"));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path_));
        const std::string exported = (dir_ / "out.mid").string();
        ASSERT_TRUE(SaveMIDIFile(exported));
        const TOnsets out = ReadOnsets(exported);
        ASSERT_EQ(out.byKey.at(67).size(), 32u);
        ASSERT_EQ(out.byKey.at(69).size(), 32u);
        for (int b = 0; b < 32; ++b) {
            EXPECT_NEAR(out.byKey.at(67)[static_cast<std::size_t>(b)], b, 1.0 / 144 + 1e-9) << b;
            EXPECT_NEAR(out.byKey.at(69)[static_cast<std::size_t>(b)], b + 0.75, 1.0 / 144 + 1e-9) << b;
        }
    }
}

} // namespace

namespace {

// A quick repeat of one key 1/32 of a beat after the first strike and a grace
// note 0.04 s before its main note: the grid puts them on one onset, yet every
// strike sounds, each within 1/8 beat of its time.
TEST_F(MidiWholePathTest, NoNoteIsLostToTheGrid) {
    path_ = (dir_ / "quick.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
note(0, 0, 64, 0, 1)
note(0, 0, 67, 1, 1 / 32)
note(0, 0, 67, 1 + 1 / 32, 0.9)
note(0, 0, 71, 2.92, 0.08)
note(0, 0, 72, 3, 1)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    const std::string exported = (dir_ / "out.mid").string();
    ASSERT_TRUE(SaveMIDIFile(exported));
    const TOnsets out = ReadOnsets(exported);
    const std::map<int, std::vector<double>> want = {{64, {0}}, {67, {1, 1 + 1 / 32.0}}, {71, {2.92}}, {72, {3}}};
    for (const auto& [key, beats] : want) {
        SCOPED_TRACE(key);
        ASSERT_EQ(out.byKey.count(key), 1u);
        const std::vector<double>& heard = out.byKey.at(key);
        ASSERT_EQ(heard.size(), beats.size());
        for (std::size_t i = 0; i < beats.size(); ++i)
            EXPECT_NEAR(heard[i], beats[i], 1.0 / 8 + 1e-9);
    }
}

// A player that strikes a key twice at one tick (as two songs of openmsx do:
// two note-ons, then two note-offs) sounds it once, as long as the longer of
// the two; the same key struck at that tick by another track, or by another
// channel of the track, is a note of its own. 96 ticks a quarter, 4/4: on
// channel 0 of track 1, C4 twice at beat 0 (ended at 1/2 and 1 beat), D4 twice
// at beat 1 (both ended at 1/2 beat), E4 twice at beat 2 (ended at 3/4 beat
// and at 1/2), F4 at beat 3; E4 at beat 2 on channel 2 of track 1; C4 at beat
// 0 on track 2. The export sounds each note once, from its onset for its
// length, the unisons twice.
TEST_F(MidiWholePathTest, AKeyStruckTwiceAtOneTickIsOneNote) {
    TSmfTrack tempo, one, two;
    tempo.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).End();
    one.Ev(0, {0x90, 60, 90}).Ev(0, {0x90, 60, 90}).Ev(48, {0x80, 60, 0}).Ev(48, {0x80, 60, 0});
    one.Ev(0, {0x90, 62, 90}).Ev(0, {0x90, 62, 90}).Ev(48, {0x80, 62, 0}).Ev(0, {0x80, 62, 0});
    one.Ev(48, {0x90, 64, 90}).Ev(0, {0x92, 64, 90}).Ev(0, {0x90, 64, 90});
    one.Ev(48, {0x80, 64, 0}).Ev(0, {0x82, 64, 0}).Ev(24, {0x80, 64, 0});
    one.Ev(24, {0x90, 65, 90}).Ev(96, {0x80, 65, 0}).End();
    two.Ev(0, {0x91, 60, 90}).Ev(96, {0x81, 60, 0}).End();
    ASSERT_TRUE(Import(SmfFile(1, 96, {tempo, one, two})));
    EXPECT_TRUE(Ids().empty());
    // In quarters: onset, key, length.
    ExpectExported(Export(), {{0, 60, 1}, {0, 60, 1}, {1, 62, 0.5}, {2, 64, 0.5}, {2, 64, 0.75}, {3, 65, 1}});
}

// Twelve tracks at 480 ticks a quarter: more staves than the page holds, so
// the first two, both on channel 0, share a staff (one instrument). The
// second doubles the first's C5 by hand, 1/10 beat late: one note, not a C5
// struck again on the next 32nd. The first strikes E5 twice, 5 ticks apart,
// 1/16 beat before beat 2 (both nearest to beat 2): two notes, the second a
// 32nd later, not one lost to the chord before it. The other ten tracks each
// hold a key of their own for a beat.
TEST_F(MidiWholePathTest, ADoubledLineOnASharedStaffIsOneNoteAndAQuickRepeatTwo) {
    std::vector<TSmfTrack> tracks(12);
    tracks[0].Note(0, 72, 480).Ev(450, {0x90, 76, 90}).Ev(5, {0x90, 76, 90}).Ev(0, {0x80, 76, 0});
    tracks[0].Ev(265, {0x80, 76, 0}).End();
    tracks[1].Note(48, 72, 432).End();
    std::vector<std::tuple<double, int, double>> want = {{0, 72, 1}, {2, 76, 0.125}, {2.125, 76, 0.375}};
    AddTenOneBeatParts(tracks, 1, want);
    ASSERT_TRUE(Import(SmfFile(1, 480, tracks)));
    EXPECT_EQ(FirstPageClefs(), 11) << "the two tracks of channel 0 share a staff";
    ExpectExported(Export(), want);
}

// Twelve tracks on twelve channels at 480 ticks a quarter: one staff must
// hold two of them. The second track (the fewest notes) plays C5 with the
// first, a unison of two players, and lies nearest to it in pitch; the other
// ten each hold a key of their own an octave and more below. A staff writes a
// key once at an onset, so the second track shares the staff of a part it
// plays no unison with, and the export strikes C5 twice, as the file does.
TEST_F(MidiWholePathTest, AUnisonOfTwoPlayersKeepsBothNotesWhenStavesRunShort) {
    std::vector<TSmfTrack> tracks(12);
    tracks[0].Note(0, 72, 480).Note(0, 74, 480).End();
    tracks[1].Ev(0, {0x91, 72, 90}).Ev(480, {0x81, 72, 0}).End();
    std::vector<std::tuple<double, int, double>> want = {{0, 72, 1}, {0, 72, 1}, {1, 74, 1}};
    AddTenOneBeatParts(tracks, 2, want);
    ASSERT_TRUE(Import(SmfFile(1, 480, tracks)));
    EXPECT_EQ(FirstPageClefs(), 11) << "two of the twelve parts share a staff";
    ExpectExported(Export(), want);
}

// A song that ends on a chord struck for 2 ticks (89 ticks a quarter, as a
// game song writes it): F3 C4 F4 from the start, then D4 added and all four
// struck again 1/32 beat before the bar's last 16th, and let go 2 ticks later.
// The last chord is a 32nd: the piece ends where its last sound does on the
// grid, not held on to the next 16th.
TEST_F(MidiWholePathTest, APieceEndsWhereItsLastShortChordEnds) {
    TSmfTrack tempo, notes;
    tempo.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).End();
    notes.Ev(0, {0x90, 53, 96}).Ev(0, {0x90, 60, 96}).Ev(0, {0x90, 65, 96});
    notes.Ev(331, {0x90, 53, 0}).Ev(0, {0x90, 60, 0}).Ev(0, {0x90, 65, 0});
    notes.Ev(0, {0x90, 53, 96}).Ev(0, {0x90, 60, 96}).Ev(0, {0x90, 62, 96}).Ev(0, {0x90, 65, 96});
    notes.Ev(2, {0x90, 53, 0}).Ev(0, {0x90, 60, 0}).Ev(0, {0x90, 62, 0}).Ev(0, {0x90, 65, 0}).End();
    ASSERT_TRUE(Import(SmfFile(1, 89, {tempo, notes})));
    ExpectExported(Export(), {{0, 53, 3.75}, {0, 60, 3.75}, {0, 65, 3.75}, {3.75, 53, 0.125}, {3.75, 60, 0.125},
                              {3.75, 62, 0.125}, {3.75, 65, 0.125}});
}

} // namespace

namespace {

// A piano file at 120 a minute, the right hand: six triplet 16ths, an eighth
// and three triplet 16ths, three triplet eighths, a quarter; then two beats of
// swung eighths (two thirds and one third of a beat), four plain 16ths with a
// grace note of 0.04 s at their end (the last 16th sounds on under it, tied
// into the grace's 32nd), and a quarter. The left hand swings with it in bar
// 2. Every figure of thirds is a triplet group, each note one head of the
// value it lasts, and sounds at its exact thirds.
TEST_F(MidiWholePathTest, TripletSixteenthsAndSwungEighthsAreWrittenAsTriplets) {
    path_ = (dir_ / "thirds.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([60, 62, 64, 65, 67, 69]):
    note(0, 0, key, i / 6, 1 / 6)
note(0, 0, 72, 1, 0.5)
for i, key in enumerate([71, 69, 67]):
    note(0, 0, key, 1.5 + i / 6, 1 / 6)
for i, key in enumerate([65, 64, 62]):
    note(0, 0, key, 2 + i / 3, 1 / 3)
note(0, 0, 60, 3, 1)
for b, (long, short) in enumerate([(67, 69), (71, 72)]):
    note(0, 0, long, 4 + b, 2 / 3)
    note(0, 0, short, 4 + b + 2 / 3, 1 / 3)
for i, key in enumerate([74, 72, 71, 69]):
    note(0, 0, key, 6 + i / 4, 0.25)
note(0, 0, 66, 6.92, 0.08)
note(0, 0, 67, 7, 1)
note(1, 1, 48, 0, 2)
note(1, 1, 43, 2, 2)
for b in range(2):
    note(1, 1, 48, 4 + b, 2 / 3)
    note(1, 1, 55, 4 + b + 2 / 3, 1 / 3)
note(1, 1, 48, 6, 2)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    // The right hand on row 6, the left on row 9: each note or rest cell by
    // value (3 quarter, 4 eighth, 5 16th, 6 32nd), "t" under a triplet group,
    // "~" tied on; "|" a bar line; and the notes counted by each group's mark.
    auto written = [&](int row, std::vector<int>& groups) {
        std::string out;
        int groupEnd = -1;
        for (int col = 6; col < 60; ++col) {
            const TCell& cell = fx_.At(col, row);
            if (IsBarLineCell(cell)) {
                out += "| ";
                continue;
            }
            if (!IsWestNoteOrRest(cell, 1))
                continue;
            if (IsTupletMarkCell(cell)) {
                EXPECT_EQ(cell.markType, 86) << "a tuplet bracket, col " << col;
                groups.push_back(CountNotesInSpan(col, row, cell.iEnd, 0));
                groupEnd = cell.iEnd;
            }
            const bool tied = IsSlurMarkCell(cell) || IsSlurMarkCell(fx_.At(col, row - 1));
            out += std::to_string(IsWestRestCell(cell) ? RestCodeToValue(cell.Note) : cell.Note) +
                   (col <= groupEnd ? "t" : "") + (tied ? "~" : "") + " ";
        }
        return out;
    };
    std::vector<int> rightGroups, leftGroups;
    // A swung pair is a quarter and an eighth under one 3, each one head.
    EXPECT_EQ(written(5, rightGroups), "5t 5t 5t 5t 5t 5t 4 5t 5t 5t 4t 4t 4t 3 | "
                                       "3t 4t 3t 4t 5 5 5 6~ 6 3 | ");
    EXPECT_EQ(rightGroups, (std::vector<int>{3, 3, 3, 3, 2, 2}));
    EXPECT_EQ(written(8, leftGroups), "2 2 | 3t 4t 3t 4t 2 | ");
    EXPECT_EQ(leftGroups, (std::vector<int>{2, 2}));

    // What the file plays, in beats: every note, the grace note too.
    std::vector<std::tuple<double, int, double>> file;
    const int right[6] = {60, 62, 64, 65, 67, 69};
    for (int i = 0; i < 6; ++i)
        file.push_back({i / 6.0, right[i], 1 / 6.0});
    file.push_back({1, 72, 0.5});
    for (int i = 0; i < 3; ++i) {
        file.push_back({1.5 + i / 6.0, std::vector<int>{71, 69, 67}[static_cast<std::size_t>(i)], 1 / 6.0});
        file.push_back({2 + i / 3.0, std::vector<int>{65, 64, 62}[static_cast<std::size_t>(i)], 1 / 3.0});
    }
    file.push_back({3, 60, 1});
    for (int b = 0; b < 2; ++b) {
        file.push_back({4 + b, b ? 71 : 67, 2 / 3.0});
        file.push_back({4 + b + 2 / 3.0, b ? 72 : 69, 1 / 3.0});
        file.push_back({4 + b, 48, 2 / 3.0});
        file.push_back({4 + b + 2 / 3.0, 55, 1 / 3.0});
    }
    for (int i = 0; i < 4; ++i)
        file.push_back({6 + i / 4.0, std::vector<int>{74, 72, 71, 69}[static_cast<std::size_t>(i)], 0.25});
    file.push_back({6.92, 66, 0.08});
    file.push_back({7, 67, 1});
    file.push_back({0, 48, 2});
    file.push_back({2, 43, 2});
    file.push_back({6, 48, 2});
    std::sort(file.begin(), file.end(),
              [](const auto& a, const auto& b) { return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b)); });
    // The grace note and the 16th before it stand on 32nds; every other note
    // sounds at its time and for its length, the tied ones whole.
    auto exact = [](double beat) { return !(beat > 6.7 && beat < 7); };

    const std::vector<THeard> heard = Heard();
    ASSERT_EQ(heard.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto [beat, key, beats] = file[i];
        SCOPED_TRACE(std::to_string(beat) + " key " + std::to_string(key));
        EXPECT_EQ(heard[i].key, key);
        // Seconds at 120 a minute, half a second a beat, within the player's
        // own tempo rounding (half a percent) and 3 ms.
        EXPECT_NEAR(heard[i].on, beat / 2, exact(beat) ? 0.005 * beat / 2 + 0.003 : 1.0 / 16);
        if (exact(beat)) {
            EXPECT_NEAR(heard[i].len, beats / 2, 0.005 * beats / 2 + 0.003);
        }
    }
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.notes.size(), file.size());
    std::vector<std::tuple<long, int, long>> got = out.notes;
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    const double tpq = out.ticksPerBeat;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto [beat, key, beats] = file[i];
        SCOPED_TRACE(std::to_string(beat) + " key " + std::to_string(key));
        EXPECT_EQ(std::get<1>(got[i]), key);
        EXPECT_NEAR(std::get<0>(got[i]) / tpq, beat, exact(beat) ? 1.0 / 96 : 1.0 / 8);
        if (exact(beat)) {
            EXPECT_NEAR(std::get<2>(got[i]) / tpq, beats, 1.0 / 96);
        }
    }
}

} // namespace

namespace {

// Triplet eighths C D E in the right hand over a half note in the left: every
// note the export sounds is switched off after its own length.
TEST_F(MidiWholePathTest, TripletOverALongerNoteEndsEveryNote) {
    path_ = (dir_ / "held.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([72, 74, 76]):
    note(0, 0, key, i / 3, 1 / 3)
note(0, 0, 77, 1, 1)
note(0, 0, 79, 2, 2)
note(1, 1, 48, 0, 2)
note(1, 1, 43, 2, 2)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    ExpectExported(Export(), {{0, 48, 2},
                              {0, 72, 1 / 3.0},
                              {1 / 3.0, 74, 1 / 3.0},
                              {2 / 3.0, 76, 1 / 3.0},
                              {1, 77, 1},
                              {2, 43, 2},
                              {2, 79, 2}});
}


// Triplet eighths with a silent third: C5, a rest, E5 on beat 1 and C5, E5, a
// rest on beat 3, over half notes. Each note lasts its third of a beat and
// the silent third is a rest of the group, in the cells, the play list and
// the export.
TEST_F(MidiWholePathTest, ASilentThirdOfATripletStaysARest) {
    path_ = (dir_ / "thirds.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
note(0, 0, 72, 0, 1 / 3)
note(0, 0, 76, 2 / 3, 1 / 3)
note(0, 0, 74, 1, 1)
note(0, 0, 72, 2, 1 / 3)
note(0, 0, 76, 2 + 1 / 3, 1 / 3)
note(0, 0, 67, 3, 1)
note(1, 1, 48, 0, 2)
note(1, 1, 43, 2, 2)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    // The treble staff's cells: two groups of three, a rest in the middle of
    // the first and at the end of the second.
    std::string groups;
    for (const TCellRow& row : fx_.Score().PageSets[0][0])
        for (std::size_t c = 0; c < row.size(); ++c)
            if (IsTupletMarkCell(row[c]) && row[c].Note != -2) {
                for (int k = static_cast<int>(c); k <= row[c].iEnd && k < static_cast<int>(row.size()); ++k) {
                    const TCell& cell = row[static_cast<std::size_t>(k)];
                    groups += IsWestRestCell(cell) ? "r" : IsWestNoteCell(cell, 1) ? "n" : "";
                }
                groups += " ";
            }
    const std::vector<std::tuple<double, int, double>> want = {
        {0, 48, 2},         {0, 72, 1 / 3.0}, {2 / 3.0, 76, 1 / 3.0},         {1, 74, 1},
        {2, 43, 2},         {2, 72, 1 / 3.0}, {2 + 1 / 3.0, 76, 1 / 3.0}, {3, 67, 1}};
    ExpectHeard(Heard(), InSeconds(want, 0.5)); // at 120 a minute
    EXPECT_NE(groups.find("nrn "), std::string::npos) << groups;
    EXPECT_NE(groups.find("nnr "), std::string::npos) << groups;
    ExpectExported(Export(), want);
}

} // namespace

namespace {

// The notes and rests of one staff, bar by bar: each a Western code with its
// dots ("21." a dotted half rest), and the column it stands in.
struct TBarCells {
    std::vector<std::string> codes;
    std::vector<int> cols;
    int from = 0, to = 0; // the bar lines around it (a time signature, or a row's header, for the first)
};
std::vector<TBarCells> StaffBars(TMainScore& s, int clef) {
    std::vector<TBarCells> bars;
    for (const TPage& page : s.PageSets[0])
        for (const TCellRow& row : page) {
            if (row.empty() || !IsClefCell(row[0]) || row[0].Note != clef)
                continue;
            TBarCells bar;
            bar.from = -1; // a row's first bar starts after its header
            for (int c = 1; c < static_cast<int>(row.size()); ++c) {
                const TCell& cell = row[static_cast<std::size_t>(c)];
                if (bar.from < 0 && (IsWestNoteOrRest(cell, 1) || cell.cellType == ctTimeSig))
                    bar.from = c - 1;
                if (cell.cellType == ctTimeSig) {
                    bar.from = c + 1; // the bar's music starts after its time signature
                } else if (cell.Note == 63 || cell.Note == 61) { // a bar line, the final one
                    bar.to = c;
                    bars.push_back(bar);
                    bar = {};
                    bar.from = c;
                } else if (IsWestNoteOrRest(cell, 1)) {
                    bar.codes.push_back(std::to_string(cell.Note) + ((cell.option & 0x40u) ? ".." : (cell.option & 0x8u) ? "." : ""));
                    bar.cols.push_back(c);
                }
            }
        }
    return bars;
}

// Two hands of a piano, the left silent in bar 2, both silent in bar 3 (4/4)
// and in bar 5 (3/4): a silent hand gets one whole-bar rest in the middle of
// each of those bars, where both hands rest too (an engraver writes no two
// half rests for a silent bar), and the bar still takes its time. A
// left-hand quarter on the first beat is followed by a quarter and a half
// rest, as no half rest starts on the second beat. Every note sounds and is
// exported at the file's time.
TEST_F(MidiWholePathTest, SilentBarsTakeTheWholeBarRest) {
    path_ = (dir_ / "rests.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
at(0, 16, mido.MetaMessage('time_signature', numerator=3, denominator=4))
for n, ch in ((1, 0), (2, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for beat, key, beats in [(0, 72, 1), (1, 74, 1), (2, 76, 2),
                         (4, 76, 0.25), (4.25, 74, 0.25), (4.5, 72, 0.5), (5, 71, 1), (6, 72, 2),
                         (12, 67, 4), (19, 69, 1), (20, 71, 1), (21, 72, 1), (22, 72, 3)]:
    note(1, 0, key, beat, beats)
for beat, key, beats in [(0, 48, 2), (2, 43, 2), (12, 48, 1), (22, 48, 3)]:
    note(2, 1, key, beat, beats)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    EXPECT_TRUE(Ids().empty());
    const std::vector<TBarCells> right = StaffBars(fx_.Score(), -1), left = StaffBars(fx_.Score(), -2);
    ASSERT_EQ(right.size(), 7u);
    ASSERT_EQ(left.size(), 7u);
    using TCodes = std::vector<std::string>;
    // Bars 3 (4/4) and 5 (3/4), silent on both staves: a whole-bar rest on
    // each, the bar timed all the same.
    for (std::size_t b : {2u, 4u}) {
        SCOPED_TRACE("bar " + std::to_string(b + 1));
        ASSERT_EQ(right[b].codes, (TCodes{"20"}));
        EXPECT_LE(std::abs(2 * right[b].cols[0] + 1 - right[b].from - right[b].to), 2) << right[b].from << " " << right[b].to;
    }
    for (std::size_t b : {1u, 2u, 4u, 5u}) {
        SCOPED_TRACE("bar " + std::to_string(b + 1));
        ASSERT_EQ(left[b].codes, (TCodes{"20"}));
        // In the middle of the bar, as far from one bar line as from the other (within a column).
        EXPECT_LE(std::abs(2 * left[b].cols[0] + 1 - left[b].from - left[b].to), 2) << left[b].from << " " << left[b].to;
    }
    EXPECT_EQ(left[3].codes, (TCodes{"3", "22", "21"}));
    for (const std::vector<TBarCells>* staff : {&right, &left})
        for (const TBarCells& bar : *staff)
            for (const std::string& code : bar.codes)
                EXPECT_EQ(code.find(".."), std::string::npos) << "a double-dotted " << code;

    const double q = 0.5;
    const std::vector<std::tuple<double, int, double>> notes = {
        {0, 72, 1},      {1, 74, 1},     {2, 76, 2},      {4, 76, 0.25},   {4.25, 74, 0.25}, {4.5, 72, 0.5},
        {5, 71, 1},      {6, 72, 2},     {12, 67, 4},     {19, 69, 1},     {20, 71, 1},      {21, 72, 1},
        {22, 72, 3},     {0, 48, 2},     {2, 43, 2},      {12, 48, 1},     {22, 48, 3}};
    std::vector<std::tuple<double, int, double>> heard;
    std::vector<std::tuple<long, int, long>> exported;
    for (const auto& [on, key, len] : notes) {
        heard.push_back({on * q, key, len * q});
        exported.push_back({std::lround(on * 144), key, std::lround(len * 144)});
    }
    ExpectHeard(Heard(), heard);
    std::sort(exported.begin(), exported.end());
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.notes, exported);
}

// Rests inside a bar follow its beat: none is double-dotted, a half rest
// starts on the first or third beat of 4/4, and in 6/8 the eighths of a beat
// are rested up to it before a beat takes its dotted quarter rest.
TEST_F(MidiWholePathTest, RestsInsideABarFollowTheBeat) {
    struct TCase {
        int num, den;
        std::vector<double> lengths; // quarters; a negative length is a rest
        std::vector<std::string> rests;
    };
    const std::vector<TCase> cases = {
        {4, 4, {-3, 1}, {"21", "22"}},
        {4, 4, {1, -3}, {"22", "21"}},
        {4, 4, {0.25, -1.75, 2}, {"24", "23", "22"}},
        {6, 8, {0.5, -2.5}, {"23", "23", "22."}},
        {2, 4, {0.25, -0.5, 0.25, 1}, {"23"}}, // 16th, eighth rest, 16th
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rests));
        TSmfTrack t;
        t.Ev(0, {0xFF, 0x58, 0x04, c.num, c.den == 8 ? 3 : 2, 0x18, 0x08});
        uint32_t wait = 0;
        double at = 0;
        std::vector<std::tuple<double, int, double>> want;
        for (double len : c.lengths) {
            const uint32_t ticks = static_cast<uint32_t>(std::abs(len) * 480);
            if (len < 0) {
                wait += ticks;
            } else {
                t.Note(wait, 72, ticks);
                wait = 0;
                want.push_back({at * 0.5, 72, len * 0.5});
            }
            at += std::abs(len);
        }
        t.Ev(wait, {0xFF, 0x01, 0x00}); // the silence at the end lasts to the bar line
        ASSERT_TRUE(Import(SmfFile(0, 480, {t.End()})));
        std::vector<std::string> rests;
        for (const TBarCells& bar : StaffBars(fx_.Score(), -1))
            for (const std::string& code : bar.codes)
                if (code.rfind("2", 0) == 0 && code.size() >= 2)
                    rests.push_back(code);
        EXPECT_EQ(rests, c.rests);
        ExpectHeard(Heard(), want);
    }
}

} // namespace

namespace {

// Six parts of quarters in 14 bars: three systems of six staves. A row less
// above the first system and two empty rows between systems let the first
// page hold two of them; the tempo sign stands two rows above the first, and
// every note keeps its time.
TEST_F(MidiWholePathTest, SixStavesTakeTwoSystemsOnTheFirstPage) {
    std::vector<TSmfTrack> tracks(7);
    tracks[0].Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).End();
    const int lowest[] = {76, 67, 60, 52, 45, 38};
    std::vector<std::tuple<double, int, double>> want;
    for (int k = 0; k < 6; ++k) {
        TSmfTrack& t = tracks[static_cast<std::size_t>(k + 1)];
        t.Ev(0, {0xC0 + k, 10 * k});
        for (int i = 0; i < 56; ++i) {
            const int key = lowest[k] + (i % 4) * 2;
            t.Ev(0, {0x90 + k, key, 80}).Ev(480, {0x80 + k, key, 0});
            want.push_back({0.5 * i, key, 0.5});
        }
        t.End();
    }
    ASSERT_TRUE(Import(SmfFile(1, 480, tracks)));
    EXPECT_TRUE(Ids().empty());
    std::vector<int> clefRows;
    for (int r = 0; r < 40; ++r)
        if (IsClefCell(fx_.At(0, r)))
            clefRows.push_back(r);
    EXPECT_EQ(clefRows, (std::vector<int>{5, 8, 11, 14, 17, 20, 23, 26, 29, 32, 35, 38}));
    EXPECT_EQ(fx_.At(3, 3).cellType, ctTempo);
    EXPECT_EQ(fx_.At(3, 3).FontColor, 120);
    ASSERT_GE(fx_.Score().PageSets[0].size(), 2u);
    EXPECT_TRUE(IsClefCell(fx_.Score().PageSets[0][1][2][0])) << "the third system on the next page";
    ExpectHeard(Heard(), want);
}

} // namespace

namespace {

// Seconds of a tick of an exported file under its tempo events.
double FileSeconds(const tqtest::TMidoFile& file, long tick) {
    double seconds = 0;
    long at = 0, micros = 500000;
    for (const auto& [t, us] : file.tempi) {
        if (t >= tick)
            break;
        seconds += double(t - at) * micros / file.ticksPerBeat / 1e6;
        at = t;
        micros = us;
    }
    return seconds + double(tick - at) * micros / file.ticksPerBeat / 1e6;
}

// The note-ons the player sends for the list last built, on a fake clock:
// seconds from the start of the play and key, in the order sent.
std::vector<std::pair<double, int>> PlayedOnsets(const std::vector<TPlayItem>& list) {
    std::vector<std::pair<double, int>> out;
    EXPECT_TRUE(tqtest::HookFakeMidi("rec")) << "fake MIDI library missing";
    TfrmMIDI midi(tqtest::FakeMidiFolder("rec"));
    tqtest::gFakeNowMs = 0;
    PlayerHooks().NowMs = [] { return tqtest::gFakeNowMs; };
    PlayerHooks().SleepMs = [](double ms) { tqtest::gFakeNowMs += ms; };
    PlayerHooks().ProcessEvents = [] {};
    tqtest::gMidiCalls.clear();
    midi.MidiPlayList(list, 0, 1);
    ResetPlayerHooks();
    for (const tqtest::TMidiCall& c : tqtest::gMidiCalls)
        if (c.name == "Ext_NoteOn")
            out.push_back({c.ms / 1000.0, c.a * 12 + c.b + 60});
    return out;
}

// The player's onsets against the music's, in seconds, and against the
// export's: each within a millisecond (the worst of each is told).
void ExpectPlayedInTime(const std::vector<std::pair<double, int>>& played, const tqtest::TMidoFile& exported,
                        std::vector<std::pair<double, int>> want) {
    std::sort(want.begin(), want.end());
    std::vector<std::pair<double, int>> got = played, file;
    std::sort(got.begin(), got.end());
    for (const tqtest::TMidoNote& n : exported.notes)
        file.push_back({FileSeconds(exported, n.on), n.key});
    std::sort(file.begin(), file.end());
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(file.size(), want.size());
    double worstPlayed = 0, worstFile = 0;
    std::size_t atPlayed = 0, atFile = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].second, want[i].second) << i;
        EXPECT_EQ(file[i].second, want[i].second) << i;
        if (std::abs(got[i].first - want[i].first) > worstPlayed)
            worstPlayed = std::abs(got[i].first - want[i].first), atPlayed = i;
        if (std::abs(file[i].first - want[i].first) > worstFile)
            worstFile = std::abs(file[i].first - want[i].first), atFile = i;
    }
    EXPECT_LT(worstPlayed, 0.001) << "played " << got[atPlayed].first << " s for " << want[atPlayed].first
                                  << " s";
    EXPECT_LT(worstFile, 0.001) << "exported " << file[atFile].first << " s for " << want[atFile].first
                                << " s";
}

// abc2midi writes 120 a minute and then the tune's own tempo at tick 0; other
// writers put two tempi at one tick later on. Tempi at one tick take effect in
// the order of the file: the last one stands, in the mark, the play and the export.
TEST_F(MidiWholePathTest, OfTwoTemposAtOneTickTheLastStands) {
    path_ = (dir_ / "two_tempi.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))
at(0, 0, mido.MetaMessage('set_tempo', tempo=750000))
at(0, 4, mido.MetaMessage('set_tempo', tempo=600000))
at(0, 4, mido.MetaMessage('set_tempo', tempo=1000000))
for i, key in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
    note(0, 0, key, i, 1)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    std::vector<int> marks = TempoMarks();
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<int>{60, 80}));

    // C D E F at 80 a minute (0.75 s), G A B C at 60 (1 s).
    std::vector<std::pair<double, int>> want;
    const int keys[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i)
        want.push_back({i < 4 ? 0.75 * i : 3.0 + (i - 4), keys[i]});
    Heard();
    const std::vector<std::pair<double, int>> played = PlayedOnsets(play_.PlayList);
    const std::string out = (dir_ / "out.mid").string();
    ASSERT_TRUE(SaveMIDIFile(out));
    const tqtest::TMidoFile exported = tqtest::ReadWithMido(out);
    ASSERT_TRUE(exported.ok) << exported.text;
    EXPECT_EQ(exported.tempi, (std::vector<std::pair<long, long>>{{0, 750000}, {576, 1000000}}));
    ExpectPlayedInTime(played, exported, want);
}

// Tempi that are not whole beats a minute keep the file's microseconds a
// quarter through the import, the play and the export, whatever the whole
// number the tempo mark shows; a minuet at a whole 120 a minute plays as its
// export does, and the tempo event that repeats its 120 is no second mark.
// Twelve bars of 3/4, a quarter, two eighths and a quarter in each, the tempo
// changing after six bars.
TEST_F(MidiWholePathTest, TempiKeepTheFilesMicrosecondsInPlayAndExport) {
    struct TCase {
        const char* name;
        long first, second; // microseconds a quarter
        std::vector<int> marks;
    };
    const std::vector<TCase> cases = {
        {"a minuet at 120", 500000, 500000, {120}},
        {"96.125 then 119.05 a minute", 624187, 503990, {96, 119}},
        {"140.06 then 96.125 a minute", 428388, 624187, {140, 96}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Clear();
        path_ = (dir_ / "tempi.mid").string();
        ASSERT_TRUE(WriteWithMido(dir_.path(), path_,
                                  R"(
first, second = )" + std::to_string(c.first) +
                                      ", " + std::to_string(c.second) + R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=4))
at(0, 0, mido.MetaMessage('set_tempo', tempo=first))
at(0, 18, mido.MetaMessage('set_tempo', tempo=second))
for bar in range(12):
    for beat, key, beats in [(0, 67, 1), (1, 72, 0.5), (1.5, 71, 0.5), (2, 69, 1)]:
        note(0, 0, key + bar % 2, 3 * bar + beat, beats)
)"));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path_));
        EXPECT_EQ(TempoMarks(), c.marks) << "the marks show whole beats a minute";

        std::vector<std::pair<double, int>> want;
        for (int bar = 0; bar < 12; ++bar)
            for (auto [beat, key] :
                 std::vector<std::pair<double, int>>{{0, 67}, {1, 72}, {1.5, 71}, {2, 69}}) {
                const double b = 3 * bar + beat;
                const double seconds =
                    b < 18 ? b * c.first / 1e6 : 18.0 * c.first / 1e6 + (b - 18) * c.second / 1e6;
                want.push_back({seconds, key + bar % 2});
            }
        Heard();
        const std::vector<std::pair<double, int>> played = PlayedOnsets(play_.PlayList);
        const std::string out = (dir_ / "out.mid").string();
        ASSERT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile exported = tqtest::ReadWithMido(out);
        ASSERT_TRUE(exported.ok) << exported.text;
        std::vector<std::pair<long, long>> tempi = {{0, c.first}};
        if (c.second != c.first)
            tempi.push_back({18 * 144, c.second});
        EXPECT_EQ(exported.tempi, tempi);
        ExpectPlayedInTime(played, exported, want);

        // Saved as a score and opened again, it plays and exports the same.
        const std::string score = (dir_ / "tempi.mus").string();
        ASSERT_TRUE(SaveBinaryScore(score, &fx_.Score(), false));
        ASSERT_TRUE(LoadBinaryScore(score, &fx_.Score(), true));
        Heard();
        const std::vector<std::pair<double, int>> replayed = PlayedOnsets(play_.PlayList);
        ASSERT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile again = tqtest::ReadWithMido(out);
        EXPECT_EQ(again.tempi, tempi);
        ExpectPlayedInTime(replayed, again, want);
    }
}

// A part doubled by two players: on two tracks, or on two channels of one
// track (two instruments a sequencer keeps together). Each player takes a
// staff, the export writes each staff on its own channel, as the player sounds
// them, and both notes of every unison are there.
TEST_F(MidiWholePathTest, ADoubledPartKeepsBothNotes) {
    struct TCase {
        const char* name;
        int secondTrack;
    } cases[] = {{"two tracks", 1}, {"two channels of one track", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        path_ = (dir_ / "doubled.mid").string();
        ASSERT_TRUE(WriteWithMido(dir_.path(), path_, "second = " + std::to_string(c.secondTrack) + R"(
for n, ch in ((0, 0), (second, 1)):
    for i, key in enumerate([72, 74, 76, 77]):
        note(n, ch, key, i, 1)
note(second, 1, 79, 4, 1)
)"));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path_));
        EXPECT_EQ(PlacedNotes(), 9);
        const std::string out = (dir_ / "out.mid").string();
        ASSERT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile exported = tqtest::ReadWithMido(out);
        ASSERT_TRUE(exported.ok) << exported.text;
        // onset and length in quarters, key, channel
        std::vector<std::tuple<double, int, double, int>> got, want;
        for (const tqtest::TMidoNote& n : exported.notes)
            got.push_back({double(n.on) / exported.ticksPerBeat, n.key,
                           double(n.length) / exported.ticksPerBeat, n.channel});
        for (int ch : {0, 1})
            for (int i = 0; i < 4; ++i)
                want.push_back({i, std::vector<int>{72, 74, 76, 77}[static_cast<std::size_t>(i)], 1.0, ch});
        want.push_back({4, 79, 1.0, 1});
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// An up-beat of an eighth and an eighth rest under 1/4, then bars of 3/4: each
// time signature of the export stands where its bar begins, the 3/4 at the
// first full bar, not inside the up-beat.
TEST_F(MidiWholePathTest, ATimeSignatureStandsWhereItsBarBegins) {
    path_ = (dir_ / "pickup.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=1, denominator=4))
at(0, 1, mido.MetaMessage('time_signature', numerator=3, denominator=4))
at(0, 7, mido.MetaMessage('time_signature', numerator=2, denominator=4))
note(0, 0, 67, 0, 0.5)
for i, key in enumerate([72, 71, 69, 67, 65]):
    note(0, 0, key, 1 + i, 1)
note(0, 0, 64, 7, 2)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    const std::string out = (dir_ / "out.mid").string();
    ASSERT_TRUE(SaveMIDIFile(out));
    // tick, numerator, denominator
    const std::string meters = tqtest::CommandOutput(
        "/usr/bin/python3 -c \"import mido\nfor t in mido.MidiFile('" + out +
        "').tracks:\n now = 0\n for m in t:\n  now += m.time\n  if m.type == 'time_signature': print(now, "
        "m.numerator, m.denominator)\"");
    EXPECT_EQ(meters, "0 1 4\n144 3 4\n" + std::to_string(7 * 144) + " 2 4\n");
}

// SMPTE time: a tick lasts 1 / (frames a second x ticks a frame) of a second,
// whatever tempo the file names. C4 half a second, D4 a quarter, E4 a second
// and a quarter after a rest of a quarter second: every note sounds and is
// exported at its second, a quarter note being half a second.
TEST_F(MidiWholePathTest, SmpteTimeIsReadAsSeconds) {
    struct TCase {
        int frames, ticksAFrame;
        double frameRate; // 29 stands for 29.97 frames a second
    };
    for (const TCase& c : {TCase{25, 40, 25.0}, TCase{24, 4, 24.0}, TCase{30, 80, 30.0}, TCase{29, 100, 29.97}}) {
        SCOPED_TRACE(c.frames);
        boxes_.Clear();
        const double perSecond = c.frameRate * c.ticksAFrame;
        auto ticks = [&](double seconds) { return static_cast<uint32_t>(std::lround(seconds * perSecond)); };
        TSmfTrack t;
        t.Ev(0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}); // 60 a minute: no time in SMPTE
        t.Note(0, 60, ticks(0.5)).Note(0, 62, ticks(0.25)).Note(ticks(0.25), 64, ticks(1.25)).End();
        ASSERT_TRUE(Import(SmfFile(0, ((256 - c.frames) << 8) | c.ticksAFrame, {t})));
        EXPECT_TRUE(Ids().empty());
        ExpectHeard(Heard(), {{0, 60, 0.5}, {0.5, 62, 0.25}, {1.0, 64, 1.25}});
        const TMidoFile out = Export();
        ASSERT_TRUE(out.ok);
        ASSERT_FALSE(out.tempi.empty());
        EXPECT_NEAR(out.tempi[0].second, 500000, 600) << "a quarter is half a second";
        ExpectExported(out, {{0, 60, 1}, {1, 62, 0.5}, {2, 64, 2.5}});
    }
}

// A format-2 file holds sequences that follow one another: the second starts
// where the first one's track ends (its end-of-track a quarter after its last
// note), each at its own tempo. A format above 2 is none there is.
TEST_F(MidiWholePathTest, FormatTwoIsItsSequencesOneAfterAnother) {
    TSmfTrack first, second;
    first.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}); // 100 a minute
    first.Note(0, 60, 480).Note(0, 62, 480).Note(0, 64, 480).End(480);
    second.Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 120 a minute
    second.Note(0, 67, 480).Note(0, 69, 960).End();
    ASSERT_TRUE(Import(SmfFile(2, 480, {first, second})));
    EXPECT_TRUE(Ids().empty());
    ExpectHeard(Heard(), {{0, 60, 0.6}, {0.6, 62, 0.6}, {1.2, 64, 0.6}, {2.4, 67, 0.5}, {2.9, 69, 1.0}});
    const TMidoFile out = Export();
    ASSERT_TRUE(out.ok);
    ExpectExported(out, {{0, 60, 1}, {1, 62, 1}, {2, 64, 1}, {4, 67, 1}, {5, 69, 2}});
    ASSERT_EQ(out.tempi.size(), 2u);
    EXPECT_EQ(out.tempi[0], (std::pair<long, long>{0, 600000}));
    EXPECT_EQ(out.tempi[1].second, 500000);
    EXPECT_NEAR(out.tempi[1].first, 4 * out.ticksPerBeat, 1);

    boxes_.Clear();
    fx_.Row(6, "&G W:3@2");
    EXPECT_FALSE(Import(SmfFile(3, 480, {first, second})));
    EXPECT_EQ(Ids(), std::vector<int>{1045});
    EXPECT_EQ(fx_.At(1, 6).Note, 3) << "the score is as it was";
}

// A file of 45 bytes whose one note is held 0x0FFFFFFF ticks, and one whose
// note follows a silence as long: neither makes a score of hundreds of pages
// of one note; both are refused alike, with the message, and the score is as
// it was.
TEST_F(MidiWholePathTest, ANoteHeldOrASilenceOfHoursIsRefusedAlike) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "silence");
        boxes_.Clear();
        fx_.Row(6, "&G W:3@2");
        TSmfTrack t;
        t.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
        if (held)
            t.Note(0, 60, 0x0FFFFFFF);
        else
            t.Note(0x0FFFFFFF, 60, 480);
        const std::string bytes = SmfFile(0, 3840, {t.End()});
        ASSERT_EQ(bytes.size(), held ? 45u : 46u);
        EXPECT_FALSE(Import(bytes));
        EXPECT_EQ(Ids(), std::vector<int>{3721});
        EXPECT_EQ(fx_.At(1, 6).Note, 3) << "the score is as it was";
        EXPECT_EQ(fx_.Score().PageSets[0].size(), 1u);
    }
}

} // namespace

namespace {

// A brass line in 2/2 at 178 a minute whose notes overlap the next note of
// their own track, as a notation program writes a legato line: B-flat 4 held a
// 16th into the C5 after it, D5 struck again before its end, F4 held under
// G4, A4 (a dotted eighth) and B-flat 4, then C5 a half. Every note sounds
// and is exported from its onset to where the file ends it; a key struck
// again ends the note before it there. No note lasts to the end of the song.
TEST_F(MidiWholePathTest, OverlappingNotesOfATrackEndWhereTheFileEndsThem) {
    path_ = (dir_ / "brass.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(178)))
at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=2))
for beat, key, beats in [(0, 70, 1.25), (1, 72, 1), (2, 74, 1.5), (3, 74, 1),
                         (4, 65, 2), (4.5, 67, 0.5), (5, 69, 0.75), (5.75, 70, 0.25), (6, 72, 2)]:
    note(1, 0, key, beat, beats)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    EXPECT_TRUE(Ids().empty());
    // In quarters: onset, key, length.
    const std::vector<std::tuple<double, int, double>> quarters = {
        {0, 70, 1.25}, {1, 72, 1}, {2, 74, 1} /* struck again at 3 */, {3, 74, 1},
        {4, 65, 2},    {4.5, 67, 0.5}, {5, 69, 0.75}, {5.75, 70, 0.25}, {6, 72, 2}};
    ExpectHeard(Heard(), InSeconds(quarters, 60.0 / 178));
    ExpectExported(Export(), quarters);
}

TEST_F(MidiWholePathTest, ANoteHeldIntoAChordThatStrikesAnotherKeyLeavesThatKeyStruck) {
    // A bass figure whose notes each sound on over the next onset: the 46 is
    // held into the chord where the 48 is struck, and the 48 into the 36's.
    // The staff above strikes a 48 with each 46.
    path_ = (dir_ / "bass.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))
for bar in range(3):
    note(1, 0, 48, bar + 0.5, 0.5)
    for beat, key in [(0, 36), (0.5, 46), (0.75, 48)]:
        note(2, 2, key, bar + beat, 0.5 - 1 / 96)
note(2, 2, 36, 3, 0.5 - 1 / 96)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    EXPECT_TRUE(Ids().empty());
    // In quarters: onset, key, length; every note struck where the file
    // strikes it and ended where the file ends it.
    const std::vector<std::tuple<double, int, double>> quarters = {
        {0, 36, 0.5},    {0.5, 46, 0.5}, {0.5, 48, 0.5}, {0.75, 48, 0.5}, {1, 36, 0.5},
        {1.5, 46, 0.5},  {1.5, 48, 0.5}, {1.75, 48, 0.5}, {2, 36, 0.5},    {2.5, 46, 0.5},
        {2.5, 48, 0.5},  {2.75, 48, 0.5}, {3, 36, 0.5}};
    ExpectHeard(Heard(), InSeconds(quarters, 0.5));
    ExpectExported(Export(), quarters);
}

// Two staves at 120 in 4/4. In the first beat the lower staff's dotted eighth
// goes on over the upper staff's second eighth, so the lower staff's 16th
// after it shortens that eighth's step; at the end of the bar the upper
// staff's chord G4 C5 (struck with the lower staff's 16ths) is tied over the
// bar line and sounds two beats. Every note ends where the file ends it: none
// is held to the end of the song, none is cut at the bar line.
TEST_F(MidiWholePathTest, ShortNotesAndTiesOverTheBarLineEndWhereTheFileEndsThem) {
    path_ = (dir_ / "held.mid").string();
    ASSERT_TRUE(WriteWithMido(dir_.path(), path_, R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for beat, key, beats in [(0, 60, 0.5), (0.5, 64, 0.5), (1, 67, 1), (2, 65, 1), (3, 64, 0.5),
                         (3.5, 67, 2), (3.5, 72, 2), (5.5, 74, 0.5), (6, 72, 2)]:
    note(1, 0, key, beat, beats)
for beat, key, beats in [(0, 48, 0.75), (0.75, 50, 0.25), (1, 43, 1), (2, 45, 1), (3, 47, 0.5),
                         (3.5, 48, 0.25), (3.75, 50, 0.25), (4, 43, 2), (6, 41, 2)]:
    note(2, 1, key, beat, beats)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path_));
    EXPECT_TRUE(Ids().empty());
    // In quarters: onset, key, length.
    const std::vector<std::tuple<double, int, double>> quarters = {
        {0, 48, 0.75},   {0, 60, 0.5},    {0.5, 64, 0.5}, {0.75, 50, 0.25}, {1, 43, 1},     {1, 67, 1},
        {2, 45, 1},      {2, 65, 1},      {3, 47, 0.5},   {3, 64, 0.5},     {3.5, 48, 0.25}, {3.5, 67, 2},
        {3.5, 72, 2},    {3.75, 50, 0.25}, {4, 43, 2},     {5.5, 74, 0.5}, {6, 41, 2},       {6, 72, 2}};
    ExpectHeard(Heard(), InSeconds(quarters, 0.5));
    ExpectExported(Export(), quarters);
}

} // namespace

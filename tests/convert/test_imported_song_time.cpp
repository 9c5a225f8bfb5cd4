// Imported songs keep every note's time through the whole path of a user: the
// import of a MIDI file written by python3-mido, its play list as Western, the
// conversion to Jianpu and its play list, the way back, and the exports read
// with mido. The times expected are those of the music: each note's beat under
// the file's tempo.
#include <array>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "convert/modTQConvertW2J.h"
#include "convert/modTQW2JWindow.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "edit/modTQMainControl.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/convert/TQConvertServices.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

class ImportedSongTime : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        previous_ = frmMainTQ;
        frmMainTQ = &view_;
        frmPlay = &play_;
        tqtest::GiveConverterTheWindowsServices();
        view_.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        Undo.ClearUndoFiles();
    }
    void TearDown() override {
        tqtest::EndConversionTest(previous_);
    }
    // Writes the mido script body to a file of the test folder and imports it.
    void Import(const std::string& body) {
        const std::string midi = (dir_.path() / "song.mid").string();
        ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), midi, body));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(midi)) << (boxes_.shown.empty() ? "" : boxes_.shown[0].text);
    }
    // The score exported in the notation it holds, read back with mido.
    tqtest::TMidoFile Export(bool west, const std::string& name) {
        const std::string out = (dir_.path() / name).string();
        play_.PlayWest = west;
        play_.PlayRule = prAllStaffs;
        EXPECT_TRUE(SaveMIDIFile(out));
        tqtest::TMidoFile f = tqtest::ReadWithMido(out);
        EXPECT_TRUE(f.ok) << f.text;
        return f;
    }
    static void ToJianpu() { W2JConverter.ConvertW2JAllPages(0, false); }
    static void ToWestern() {
        TConvertJ2W j2w;
        j2w.ConvertJ2WAllPages(0, false);
    }
    // The three exports of an imported song: as imported, after Western to
    // Jianpu, and back as Western.
    static constexpr const char* kStages[3] = {"the import", "as Jianpu", "back as Western"};
    std::array<tqtest::TMidoFile, 3> ExportThroughBothConversions() {
        std::array<tqtest::TMidoFile, 3> files;
        files[0] = Export(true, "import.mid");
        ToJianpu();
        files[1] = Export(false, "jianpu.mid");
        ToWestern();
        files[2] = Export(true, "western.mid");
        return files;
    }

    TMainControl view_;
    tqtest::TempDir dir_;
    TMessageRecorder boxes_;
    TPlayState play_;
    TMainScore* previous_ = nullptr;
};

} // namespace

// A song at 576,923 microseconds a quarter (104.00001 a minute), 64 bars of
// 4/4: a melody of eighths, a sixteenth triplet and quarters over a bass of
// quarters. Neither a quarter nor a note of the triplet is a whole number of
// play units at that tempo; as Jianpu every note still comes at the
// play-list time of its Western note, to the end (it came up to 128 units
// early by the last bar), and so in the exports, at the time of its beat.
TEST_F(ImportedSongTime, AFractionalTempoKeepsEveryNotesTimeAsJianpu) {
    const std::string body = "at(0, 0, mido.MetaMessage('set_tempo', tempo=576923))\n"
                             "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
                             "scale = [60, 62, 64, 65, 67, 65, 64, 62]\n"
                             "figure = [(0, .5), (.5, .5), (1, .5), (1.5, 1 / 6), (5 / 3, 1 / 6), (11 / 6, 1 / 6),\n"
                             "          (2, 1), (3, 1)]\n"
                             "for bar in range(64):\n"
                             "    for k, (beat, beats) in enumerate(figure):\n"
                             "        note(1, 0, scale[(bar + k) % 8] + 12, 4 * bar + beat, beats)\n"
                             "    for k in range(4):\n"
                             "        note(2, 1, scale[(bar + 2 * k) % 8] - 12, 4 * bar + k, 1)\n";
    ASSERT_NO_FATAL_FAILURE(Import(body));
    const std::vector<TSoundedNote> west = PlayedNotes(true);
    ASSERT_EQ(west.size(), 64u * 12u);
    const tqtest::TMidoFile imported = Export(true, "import.mid");
    ToJianpu();
    EXPECT_EQ(PlayedNotes(false), west) << "as Jianpu";
    const tqtest::TMidoFile asJianpu = Export(false, "jianpu.mid");
    ToWestern();
    EXPECT_EQ(PlayedNotes(true), west) << "back as Western";
    const tqtest::TMidoFile back = Export(true, "western.mid");
    // Each export strikes every note on its beat (in sixths of a beat) under
    // the file's tempo.
    const int scale[8] = {60, 62, 64, 65, 67, 65, 64, 62};
    const int figure[8] = {0, 3, 6, 9, 10, 11, 12, 18}; // sixths of a beat into the bar
    std::vector<std::pair<long, int>> want;
    for (int bar = 0; bar < 64; ++bar)
        for (int k = 0; k < 8; ++k) {
            want.push_back({24 * bar + figure[k], scale[(bar + k) % 8] + 12});
            if (k < 4)
                want.push_back({24 * bar + 6 * k, scale[(bar + 2 * k) % 8] - 12});
        }
    std::sort(want.begin(), want.end());
    const char* step[3] = {"the import", "as Jianpu", "back as Western"};
    const tqtest::TMidoFile* files[3] = {&imported, &asJianpu, &back};
    for (int s = 0; s < 3; ++s) {
        std::vector<std::pair<long, int>> got;
        for (const tqtest::TMidoNote& n : files[s]->notes)
            got.push_back({n.on * 6 % files[s]->ticksPerBeat == 0 ? n.on * 6 / files[s]->ticksPerBeat : -1, n.key});
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << step[s];
        EXPECT_EQ(files[s]->tempi, (std::vector<std::pair<long, long>>{{0, 576923}})) << step[s];
    }
}

namespace {

// Seconds from the start at a tick of a file, under its tempo changes.
double SecondsAt(const tqtest::TMidoFile& f, long tick) {
    double seconds = 0, micros = 500000;
    long at = 0;
    for (const auto& [t, us] : f.tempi) {
        if (t >= tick)
            break;
        seconds += static_cast<double>(t - at) * micros / 1e6 / f.ticksPerBeat;
        at = t;
        micros = static_cast<double>(us);
    }
    return seconds + static_cast<double>(tick - at) * micros / 1e6 / f.ticksPerBeat;
}

// The tempo changes of a file at their beats (in 48ths of a beat).
std::vector<std::pair<long, long>> TempiInBeats(const tqtest::TMidoFile& f) {
    std::vector<std::pair<long, long>> v;
    for (const auto& [tick, us] : f.tempi)
        v.push_back({tick * 48 / f.ticksPerBeat, us});
    return v;
}

} // namespace

// Two ritardandos that step the tempo every quarter of a beat, as a sequencer
// writes them, under a melody of half and whole notes over a bass of whole
// notes: beats 8 to 16 slow from 500,000 to 820,000 microseconds a quarter in
// 32 steps, then a tempo at 500,000 again; beats 24 to 28 from 500,000 to
// 660,000 in 16 steps, the last one held to the end. Every tempo event stands
// at its own time in each export (imported, as Jianpu, back as Western), not
// moved to the beat of the note it falls under, so every note comes at its
// time and the song ends when it does.
TEST_F(ImportedSongTime, ATempoRampInQuarterBeatStepsKeepsEveryEvent) {
    std::string body = "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
                       "at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))\n"
                       "for k in range(32):\n"
                       "    at(0, 8 + k / 4, mido.MetaMessage('set_tempo', tempo=510000 + 10000 * k))\n"
                       "at(0, 16, mido.MetaMessage('set_tempo', tempo=500000))\n"
                       "for k in range(16):\n"
                       "    at(0, 24 + k / 4, mido.MetaMessage('set_tempo', tempo=510000 + 10000 * k))\n"
                       "for bar in range(8):\n"
                       "    note(1, 0, 72 + bar % 3, 4 * bar, 2)\n"
                       "    note(1, 0, 76 - bar % 2, 4 * bar + 2, 2 if bar % 2 else 1)\n"
                       "    note(2, 1, 48 - bar % 4, 4 * bar, 4)\n"
                       "note(1, 0, 72, 32, 4)\n"
                       "note(2, 1, 48, 32, 4)\n";
    ASSERT_NO_FATAL_FAILURE(Import(body));
    const tqtest::TMidoFile source = tqtest::ReadWithMido((dir_.path() / "song.mid").string());
    ASSERT_EQ(source.tempi.size(), 50u);
    ASSERT_EQ(source.notes.size(), 26u);
    // The song ends with the last whole note, after 36 beats: 16 at 500,000
    // (beats 0 to 8 and 16 to 24), the first ritardando's 32 steps of a
    // quarter beat, the second's first 15, and its last step, 660,000, from
    // beat 27.75 to the end.
    double end = 16 * 0.5;
    for (int k = 0; k < 32; ++k)
        end += 0.25 * (0.51 + 0.01 * k);
    for (int k = 0; k < 15; ++k)
        end += 0.25 * (0.51 + 0.01 * k);
    end += (36 - 27.75) * 0.66;
    EXPECT_NEAR(SecondsAt(source, 36 * source.ticksPerBeat), end, 1e-6) << "the song as written";

    const std::array<tqtest::TMidoFile, 3> exported = ExportThroughBothConversions();
    const char* const* step = kStages;
    const tqtest::TMidoFile* files[3] = {&exported[0], &exported[1], &exported[2]};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(step[s]);
        const tqtest::TMidoFile& f = *files[s];
        EXPECT_EQ(TempiInBeats(f), TempiInBeats(source)) << "every tempo event at its time";
        ASSERT_EQ(f.notes.size(), source.notes.size());
        long last = 0;
        std::vector<std::pair<double, int>> got, want;
        for (const tqtest::TMidoNote& n : f.notes) {
            got.push_back({SecondsAt(f, n.on), n.key});
            last = std::max(last, n.on + n.length);
        }
        for (const tqtest::TMidoNote& n : source.notes)
            want.push_back({SecondsAt(source, n.on), n.key});
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].second, want[i].second) << i;
            EXPECT_NEAR(got[i].first, want[i].first, 0.001) << "note " << i << " (" << want[i].second << ")";
        }
        EXPECT_NEAR(SecondsAt(f, last), end, 0.001) << "the song's end";
    }
}

namespace {

// A note of a play list: the seconds from the list's start at which it is
// struck, and its key. A step lasts its play units at the tempo it carries
// (128,000 / Tempo units a quarter, a quarter of ItemQuarterMicros).
struct TStruck {
    double seconds;
    int key;
    bool operator<(const TStruck& o) const { return std::tie(seconds, key) < std::tie(o.seconds, o.key); }
};

std::vector<TStruck> StruckNotes(const std::vector<TPlayItem>& list) {
    std::vector<TStruck> out;
    double now = 0;
    for (const TPlayItem& item : list) {
        if (item.Kind == pkNotes)
            for (int k = 0; k < NoteCount(item); ++k) {
                const TPNote& n = item.Notes[k];
                if (n.Pitch >= 0 && n.Pitch < 12 && n.Length > 0 && n.Volume > 0)
                    out.push_back({now, 60 + 12 * n.Octave + n.Pitch});
            }
        if ((item.Kind == pkNotes || item.Kind == pkRest || item.Kind == pkSilent) && item.Duration > 0)
            now += item.Duration * static_cast<double>(item.Tempo) / 128000.0 * ItemQuarterMicros(item) / 1e6;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One play unit in seconds at the first tempo of a list.
double PlayUnitSeconds(const std::vector<TPlayItem>& list) {
    for (const TPlayItem& item : list)
        if (item.Tempo > 0)
            return static_cast<double>(item.Tempo) / 128000.0 * ItemQuarterMicros(item) / 1e6;
    return 0;
}

} // namespace

// Imported songs as the player's list times them, at tempi that make no
// quarter a whole number of play units: the two generated pieces of the
// import's corpus, a strummed accompaniment whose keys are struck 10 ticks
// apart and up to 6 ticks off the beat under a melody of half notes (600,000
// microseconds a quarter, 24 bars) and a tune of eighths and quarters over
// halves at 576,923 microseconds a quarter (48 bars); and a tune of dotted
// quarters, eighths and eighth triplets over a bass of halves, one tied over
// each fourth bar line, at 100 a minute and from bar 9 at 130. The melodies
// stand on their beats and each strum is written as a chord on the beat it
// is struck on, so every note is struck at the time of its beat: to the end
// of the song within one play unit, as Western and after the conversion to
// Jianpu. (A list that summed each step's rounded units drifted: 0.010 of a
// beat early by beat 94 of the strum, 0.016 late by beat 100 of the tune.)
TEST_F(ImportedSongTime, ImportedSongsStrikeEveryNoteOnItsBeatToTheEnd) {
    const std::string script = (tqtest::SourceFolder() / "tests" / "play" / "corpus" / "generated.py").string();
    tqtest::CommandOutput("/usr/bin/python3 '" + script + "' '" + dir_.str() + "' 2>&1");
    const std::string figures = "at(0, 0, mido.MetaMessage('set_tempo', tempo=600000))\n"
                                "at(0, 32, mido.MetaMessage('set_tempo', tempo=461538))\n"
                                "for bar in range(16):\n"
                                "    b = 4 * bar\n"
                                "    note(1, 0, 72, b, 1.5)\n"
                                "    note(1, 0, 74, b + 1.5, .5)\n"
                                "    for k in range(3):\n"
                                "        note(1, 0, 76 - k, b + 2 + k / 3, 1 / 3)\n"
                                "    note(1, 0, 72, b + 3, 1)\n"
                                "    if bar % 4 != 0 or bar == 0:\n"
                                "        note(2, 1, 48, b, 2)\n"
                                "    note(2, 1, 43, b + 2, 4 if bar % 4 == 3 and bar < 15 else 2)\n";
    struct TCase {
        const char* file;
        long grid;        // ticks of the file each note's time is written on
        std::string body; // the mido script that writes the file; empty: generated
    } cases[] = {{"jittered_strum.mid", 480, ""}, {"fractional_tempo.mid", 1, ""}, {"figures.mid", 1, figures}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir_.path() / c.file).string();
        if (!c.body.empty()) {
            ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), path, c.body));
        }
        const tqtest::TMidoFile source = tqtest::ReadWithMido(path);
        ASSERT_TRUE(source.ok) << source.text;
        std::vector<TStruck> want;
        for (const tqtest::TMidoNote& n : source.notes) {
            const long written = (n.on + c.grid / 2) / c.grid * c.grid;
            want.push_back({SecondsAt(source, written), n.key});
        }
        std::sort(want.begin(), want.end());
        view_.NewScore();
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path));
        for (const bool west : {true, false}) {
            SCOPED_TRACE(west ? "as Western" : "as Jianpu");
            if (!west)
                ToJianpu();
            play_.PlayWest = west;
            play_.PlayRule = prAllStaffs;
            view_.SelCol0 = view_.SelCol1 = view_.SelRow0 = view_.SelRow1 = 0;
            ASSERT_TRUE(play_.BuildPlayList(false));
            const std::vector<TStruck> got = StruckNotes(play_.PlayList);
            const double unit = PlayUnitSeconds(play_.PlayList);
            ASSERT_GT(unit, 0);
            ASSERT_EQ(got.size(), want.size());
            int late = 0;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].key, want[i].key) << "note " << i;
                if (std::abs(got[i].seconds - want[i].seconds) > unit && late++ < 5)
                    ADD_FAILURE() << "note " << i << " (" << want[i].key << ") at " << want[i].seconds
                                  << " s is struck " << (got[i].seconds - want[i].seconds) * 1000 << " ms off";
            }
            EXPECT_EQ(late, 0) << "notes struck more than a play unit off their beat";
        }
    }
}

namespace {

// The tempo map of a file: each change at its beat (in 48ths of a beat) with
// its microseconds a quarter. An event that repeats the tempo in force
// changes nothing, and of events at one time the last holds.
std::vector<std::pair<long, long>> TempoMap(const tqtest::TMidoFile& f) {
    std::vector<std::pair<long, long>> map;
    for (const auto& [tick, us] : f.tempi) {
        const long at = tick * 48 / f.ticksPerBeat;
        if (!map.empty() && map.back().first == at)
            map.pop_back();
        if (map.empty() ? us == 500000 : map.back().second == us)
            continue;
        map.push_back({at, us});
    }
    return map;
}

// The seconds at which the last note of a channel other than the drums' ends.
double PitchedEnd(const tqtest::TMidoFile& f) {
    long last = 0;
    for (const tqtest::TMidoNote& n : f.notes)
        if (n.channel != 9)
            last = std::max(last, n.on + n.length);
    return SecondsAt(f, last);
}

} // namespace

// freedoom's MESSAG slows in ritardandos that step the tempo every quarter
// of a beat: 156 tempo events, 115 of which change the tempo (the others
// repeat the tempo in force). Its export, as Western, as Jianpu and back as
// Western, keeps every change at its beat with its value, and the song's
// last note ends when it does in the file.
TEST_F(ImportedSongTime, FreedoomRitardandosKeepTheirTempoMapEventForEvent) {
    std::string song;
    for (const std::filesystem::path& p : tqtest::FreedoomSongs())
        if (p.stem() == "freedoom2_D_MESSAG")
            song = p.string();
    if (song.empty())
        GTEST_SKIP() << "freedoom is not installed";
    const tqtest::TMidoFile source = tqtest::ReadWithMido(song);
    ASSERT_TRUE(source.ok) << source.text;
    ASSERT_EQ(source.tempi.size(), 156u);
    const std::vector<std::pair<long, long>> map = TempoMap(source);
    ASSERT_EQ(map.size(), 115u);
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(song));
    const std::array<tqtest::TMidoFile, 3> exported = ExportThroughBothConversions();
    const char* const* step = kStages;
    const tqtest::TMidoFile* files[3] = {&exported[0], &exported[1], &exported[2]};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(step[s]);
        EXPECT_EQ(TempoMap(*files[s]), map);
        EXPECT_NEAR(PitchedEnd(*files[s]), PitchedEnd(source), 0.001);
    }
}

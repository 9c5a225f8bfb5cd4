// Real songs from three sources (Debian's openttd-openmsx, abc2midi's MIDI of
// every abcmidi example, and the songs of Debian's freedoom) through the whole path of a user who checks a
// conversion: import the file onto a new score, export it, convert the whole
// score Western -> Jianpu, export, convert it back Jianpu -> Western, export.
// python3-mido reads the three exports; each later export must strike every
// note-on of the first one at its tick, and no other (a unison of two staves
// is two note-ons), under the same tempo changes.
//
// The rule holds for every song of every source: the conversions add no
// rounding of their own, so every note keeps the tick the import gave it. The
// import's export holds the file's own ticks where the file's notes lie on
// 32nds (every openmsx song's notes there; abc2midi strikes its notes a tick
// after the beat) and within 1/8 beat elsewhere, which the songs test of the
// import checks against the files. Drums the import leaves out are in none of
// the exports. A table per song is printed: its notes, and for each
// conversion the note-ons of its export, those of the import it does not
// strike at their tick and those it strikes that the import does not.
// TQ_SONG_OUT keeps the exports in a folder of one's choice.
//
// Every system must find room for its staff header.
//
// A song whose key signature changes keeps its keys: the staff headers of the
// import show the file's keys in their order, and every export carries each
// change at the bar it takes effect (the first bar starting at or after it).
//
// The sanitizer build takes every third song of each list, to stay within the
// time a test may take there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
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
#include "tests/convert/TQConvertServices.h"
#include "tests/play/TQTripletScripts.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvery = 3;
#else
constexpr std::size_t kEvery = 1;
#endif

// How the note-ons of an export compare with those of the reference export,
// both ways, to the tick.
struct TKept {
    long notes = 0;   // note-ons of the export
    long missing = 0; // note-ons of the reference the export does not strike at their tick
    long extra = 0;   // note-ons of the export the reference does not strike at their tick
};

// Seconds from the start at a tick of a file, under its tempo changes.
double SecondsAt(const tqtest::TMidoFile& f, long tick) {
    double seconds = 0, micros = 500000;
    long at = 0;
    for (const auto& [t, us] : f.tempi) {
        if (t >= tick)
            break;
        seconds += (t - at) * micros / 1e6 / f.ticksPerBeat;
        at = t;
        micros = static_cast<double>(us);
    }
    return seconds + (tick - at) * micros / 1e6 / f.ticksPerBeat;
}

// Every note-on of a file as (onset, key), its onset in ticks times `scale`
// (the other file's ticks a quarter), in order.
std::vector<std::pair<long, int>> NoteOnsScaled(const tqtest::TMidoFile& f, long scale) {
    std::vector<std::pair<long, int>> v;
    for (const tqtest::TMidoNote& n : f.notes)
        v.push_back({n.on * scale, n.key});
    std::sort(v.begin(), v.end());
    return v;
}

// The tempo changes of a file, their ticks times `scale`.
std::vector<std::pair<long, long>> TempiScaled(const tqtest::TMidoFile& f, long scale) {
    std::vector<std::pair<long, long>> v;
    for (const auto& [tick, us] : f.tempi)
        v.push_back({tick * scale, us});
    return v;
}

TKept Compare(const tqtest::TMidoFile& reference, const tqtest::TMidoFile& got) {
    TKept k;
    k.notes = static_cast<long>(got.notes.size());
    const auto want = NoteOnsScaled(reference, got.ticksPerBeat);
    const auto have = NoteOnsScaled(got, reference.ticksPerBeat);
    std::vector<std::pair<long, int>> off;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(off));
    k.missing = static_cast<long>(off.size());
    off.clear();
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(off));
    k.extra = static_cast<long>(off.size());
    return k;
}

// The key changes of a file: (tick, sharps) in order of time, each key
// different from the one before; C major holds until the first.
std::vector<std::pair<long, int>> KeyChanges(const tqtest::TMidoFile& f) {
    std::vector<std::pair<long, int>> all;
    for (std::size_t i = 0; i < f.keys.size() && i < f.keyTicks.size(); ++i)
        all.push_back({f.keyTicks[i], f.keys[i]});
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<long, int>> changes;
    if (all.empty() || all.front().first > 0)
        changes.push_back({0, 0});
    for (const auto& k : all)
        if (changes.empty() || changes.back().second != k.second)
            changes.push_back(k);
    return changes;
}

// The tick of the first bar line of a file at or after tick, under its time
// signatures (4/4 until the first).
long BarAtOrAfter(const tqtest::TMidoFile& f, long tick) {
    std::vector<std::tuple<long, int, int>> meters = f.meters;
    std::stable_sort(meters.begin(), meters.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    long from = 0, bar = 4L * f.ticksPerBeat;
    for (const auto& [at, num, den] : meters) {
        if (at > tick)
            break;
        // A signature starts a bar of its own where it stands.
        from = at;
        bar = num * 4L * f.ticksPerBeat / std::max(den, 1);
    }
    const long into = (tick - from) % std::max(bar, 1L);
    return into == 0 ? tick : tick + bar - into;
}

// Sharps (negative: flats) of a staff header's key code.
int SharpsOfKeyCode(int code) {
    if (code >= 1 && code <= 5)
        return code;
    if (code == 13 || code == 14)
        return code - 7;
    if (code >= 6 && code <= 12)
        return 5 - code;
    return 0;
}

// The keys of the staff headers of the score, system by system in the order
// of the pages, each different from the one before.
std::vector<int> HeaderKeys(const TMainScore& score) {
    std::vector<int> keys;
    for (const TPage& page : score.PageSets[0])
        for (const TCellRow& row : page) {
            int col = -1;
            GetFirstClefInRow(row, col, 0);
            if (col < 0)
                continue;
            const int sharps = SharpsOfKeyCode(static_cast<int>(row[static_cast<std::size_t>(col)].Attr & 0xFFu));
            if (keys.empty() || keys.back() != sharps)
                keys.push_back(sharps);
        }
    return keys;
}

class ConvertSongs : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        previous_ = frmMainTQ;
        frmPlay = &play_;
        // The services the main window gives the converter.
        tqtest::GiveConverterTheWindowsServices();
    }
    void TearDown() override {
        tqtest::EndConversionTest(previous_);
    }

    // The three exports of one song; false when a step failed (reported).
    // headerKeys, when given, receives the keys of the import's staff headers.
    bool Run(const std::filesystem::path& song, tqtest::TMidoFile (&out)[3], std::vector<int>* headerKeys = nullptr) {
        TMainControl view;
        frmMainTQ = &view;
        // The score is this function's: whichever way it ends, it is no longer the current one.
        struct TRestore {
            TMainScore* was;
            ~TRestore() { frmMainTQ = was; }
        } restore{previous_};
        view.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        boxes_.Clear();
        Undo.ClearUndoFiles();
        TMIDIReader reader;
        if (!reader.ImportMIDIFile(song.string())) {
            // A song of drums only leaves nothing to import (string 3722).
            if (!boxes_.shown.empty() && boxes_.shown[0].id == 3722)
                return false;
            ADD_FAILURE() << "import: " << (boxes_.shown.empty() ? std::string() : boxes_.shown[0].text);
            return false;
        }
        if (headerKeys)
            *headerKeys = HeaderKeys(view);
        const std::string stem = song.stem().string();
        const std::filesystem::path keep = std::getenv("TQ_SONG_OUT") ? std::getenv("TQ_SONG_OUT") : dir_.path();
        const std::string files[3] = {(keep / (stem + ".import.mid")).string(),
                                      (keep / (stem + ".jianpu.mid")).string(),
                                      (keep / (stem + ".western.mid")).string()};
        for (int step = 0; step < 3; ++step) {
            if (step == 1)
                W2JConverter.ConvertW2JAllPages(0, false);
            if (step == 2) {
                TConvertJ2W j2w;
                boxes_.Clear();
                j2w.ConvertJ2WAllPages(0, false);
                // Every system finds room for its staff header.
                for (const TMessageRequest& m : boxes_.shown)
                    EXPECT_NE(m.id, 1058) << "a system left in Jianpu";
            }
            // The export plays the score in the notation it now holds.
            play_.PlayWest = step != 1;
            play_.PlayRule = prAllStaffs;
            if (!SaveMIDIFile(files[step])) {
                ADD_FAILURE() << "export after step " << step;
                return false;
            }
            out[step] = tqtest::ReadWithMido(files[step]);
            if (!out[step].ok) {
                ADD_FAILURE() << "mido: " << out[step].text;
                return false;
            }
        }
        return true;
    }

    // Every song of a list (or of one of `parts` parts of it): the table, and
    // every note-on at its tick; a song of `known` (its name and the reason)
    // is reported, not failed, while its fault is open.
    void RunAll(const std::vector<std::filesystem::path>& songs, const char* writer, std::size_t part = 0,
                std::size_t parts = 1, const std::map<std::string, std::string>& known = {}) {
        if (songs.empty())
            GTEST_SKIP() << writer << " is not installed";
        tqtest::Figures("%-26s %6s %8s %7s %7s %8s %7s %7s\n", "song", "notes", "W2J", "missing", "extra", "J2W",
                        "missing", "extra");
        TKept all[2];
        long allNotes = 0;
        for (std::size_t i = 0; i < songs.size(); i += kEvery) {
            if ((i / kEvery) % parts != part)
                continue;
            const std::filesystem::path& song = songs[i];
            const std::string name = song.stem().string();
            SCOPED_TRACE(name);
            tqtest::TMidoFile files[3];
            std::vector<int> headerKeys;
            if (!Run(song, files, &headerKeys))
                continue;
            CheckKeys(name, tqtest::ReadWithMido(song.string()), files, headerKeys);
            const long notes = static_cast<long>(files[0].notes.size());
            const TKept step[2] = {Compare(files[0], files[1]), Compare(files[0], files[2])};
            tqtest::Figures("%-26s %6ld %8ld %7ld %7ld %8ld %7ld %7ld\n", name.c_str(), notes, step[0].notes,
                            step[0].missing, step[0].extra, step[1].notes, step[1].missing, step[1].extra);
            allNotes += notes;
            if (const auto miss = known.find(name); miss != known.end()) {
                const bool kept = step[0].missing + step[0].extra + step[1].missing + step[1].extra == 0 &&
                                  step[0].notes == notes && step[1].notes == notes;
                tqtest::Figures("%-26s %s\n", name.c_str(),
                                kept ? "keeps its notes now: take it off the known misses"
                                 : ("known miss: " + miss->second).c_str());
                continue;
            }
            for (int s = 0; s < 2; ++s) {
                const char* what = s == 0 ? "Western -> Jianpu" : "Jianpu -> Western";
                all[s].notes += step[s].notes;
                all[s].missing += step[s].missing;
                all[s].extra += step[s].extra;
                EXPECT_EQ(step[s].notes, notes) << what << ": note-ons in the export";
                EXPECT_EQ(step[s].missing, 0) << what << ": note-ons of the import not struck at their tick";
                EXPECT_EQ(step[s].extra, 0) << what << ": note-ons the import does not strike at that tick";
                EXPECT_EQ(TempiScaled(files[s + 1], files[0].ticksPerBeat),
                          TempiScaled(files[0], files[s + 1].ticksPerBeat))
                    << what << ": tempo changes";
            }
        }
        tqtest::Figures("%-26s %6ld %8ld %7ld %7ld %8ld %7ld %7ld\n", "all", allNotes, all[0].notes,
                        all[0].missing, all[0].extra, all[1].notes, all[1].missing, all[1].extra);
    }

    // A file whose key changes: the staff headers of its import show its keys
    // in order, and each export carries every change at the bar it takes
    // effect, in the export's ticks. A Jianpu key names its "1" by the pitch
    // it sounds, so after the conversions a key of six or seven sharps or
    // flats may come back as the one of the same tonic spelt the other way.
    static void CheckKeys(const std::string& name, const tqtest::TMidoFile& file,
                          const tqtest::TMidoFile (&files)[3], const std::vector<int>& headerKeys) {
        ASSERT_TRUE(file.ok) << file.text;
        const std::vector<std::pair<long, int>> changes = KeyChanges(file);
        if (changes.size() < 2)
            return;
        std::vector<int> keys;
        std::string told;
        for (const auto& k : changes) {
            keys.push_back(k.second);
            told += " " + std::to_string(k.second) + " at beat " + std::to_string(k.first / file.ticksPerBeat);
        }
        tqtest::Figures("%-26s keys (sharps):%s\n", name.c_str(), told.c_str());
        EXPECT_EQ(headerKeys, keys) << "the keys of the staff headers, system by system";
        const auto tonic = [](int sharps) { return ((sharps * 7) % 12 + 12) % 12; };
        const char* what[3] = {"the import", "Western -> Jianpu", "Jianpu -> Western"};
        for (int s = 0; s < 3; ++s) {
            // (tick times both files' ticks a quarter, sharps or, after a
            // conversion, the tonic's pitch class)
            std::vector<std::pair<long, int>> want, got;
            for (const auto& [tick, sharps] : changes)
                want.push_back({BarAtOrAfter(file, tick) * files[s].ticksPerBeat, s == 0 ? sharps : tonic(sharps)});
            for (const auto& [tick, sharps] : KeyChanges(files[s]))
                got.push_back({tick * file.ticksPerBeat, s == 0 ? sharps : tonic(sharps)});
            EXPECT_EQ(got, want) << what[s] << ": key signatures of the export";
        }
    }

    tqtest::TempDir dir_;
    TMessageRecorder boxes_;
    TPlayState play_;
    TMainScore* previous_ = nullptr;
};

TEST_F(ConvertSongs, OpenmsxSongsKeepTheirNotesBothWays) { RunAll(tqtest::OpenmsxSongs(), "openttd-openmsx"); }

TEST_F(ConvertSongs, AbcExamplesKeepTheirNotesBothWays) { RunAll(tqtest::AbcExampleSongs(), "abcmidi"); }

// The pieces typed for the import (tests/play/corpus), but those whose
// conversions are known to lose a note while the fault is open (none now).
const std::map<std::string, std::string> kTypedCorpusMisses = {};

TEST_F(ConvertSongs, TypedCorpusKeepsItsNotesBothWays) {
    RunAll(tqtest::TypedCorpusSongs(), "lilypond or abcmidi", 0, 1, kTypedCorpusMisses);
}

// The freedoom songs (the MIDI lumps of Debian's freedoom WADs, many writers)
// in parts, each a test of a sensible time.
constexpr std::size_t kFreedoomParts = 6;

class ConvertFreedoomSongs : public ConvertSongs, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ConvertFreedoomSongs, KeepTheirNotesBothWays) {
    RunAll(tqtest::FreedoomSongs(), "freedoom", GetParam(), kFreedoomParts);
}

INSTANTIATE_TEST_SUITE_P(Part, ConvertFreedoomSongs, ::testing::Range<std::size_t>(0, kFreedoomParts));

} // namespace

namespace {

// A note of the music: its key, onset and length in quarters.
struct TMusicNote {
    int key;
    double beat;
    double beats;
};

// The keys of a file's notes, in order: every note counted, a unison of two
// staves twice.
std::vector<int> KeysOf(const tqtest::TMidoFile& f) {
    std::vector<int> keys;
    for (const tqtest::TMidoNote& n : f.notes)
        keys.push_back(n.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Small files written with mido, through the same three steps as the songs:
// each export sounds every note of the music once, at its pitch.
TEST_F(ConvertSongs, SmallScoresKeepEveryNoteOnceBothWays) {
    struct TCase {
        const char* name;
        const char* head; // the mido lines of the first track
        std::vector<std::vector<TMusicNote>> staves;
    };
    const std::vector<TCase> cases = {
        // G major in 5/4 (a bar of 5432gone): the chord G4 C#5 D5 F5, which
        // the import spells G Db D F on the staff (a flat and a natural on the
        // D line), and a D5 later in the bar: a D, not a C sharp.
        {"clash",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=5, denominator=4))\n"
         "at(0, 0, mido.MetaMessage('key_signature', key='G'))\n",
         {{{67, 0.625, 0.75},
           {73, 0.625, 0.75},
           {74, 0.625, 0.75},
           {77, 0.625, 0.75},
           {67, 2, 2.0 / 3},
           {72, 2, 2.0 / 3},
           {76, 2, 2.0 / 3},
           {70, 8.0 / 3, 1.0 / 3},
           {76, 8.0 / 3, 1.0 / 3},
           {67, 11.0 / 3, 1.0 / 3},
           {74, 4, 0.125},
           {72, 4.125, 0.25},
           {71, 4.375, 0.125},
           {70, 4.5, 0.125},
           {67, 4.625, 0.375}}}},
        // C major in 4/4: the chord G4 B4 D5 held from beat 0.5 to 3.75 (a
        // dotted half tied to a sixteenth) and C5 D5 F5 held from 3.75 over the
        // bar line to 5.5, while the other staff runs in thirty-seconds: each
        // held note sounds once.
        {"held",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n",
         {{{67, 0.5, 3.25},
           {71, 0.5, 3.25},
           {74, 0.5, 3.25},
           {72, 3.75, 1.75},
           {74, 3.75, 1.75},
           {77, 3.75, 1.75}},
          [] {
              std::vector<TMusicNote> run;
              for (int k = 0; k < 48; ++k)
                  run.push_back({k % 2 ? 52 : 55, k * 0.125, 0.125});
              return run;
          }()}},
        // abcmidi's temperament example: C4 E4 G4 whole notes on three staves
        // for four bars, and on a fourth a B flat from just after the third
        // bar's start to just after the fourth's, then held over to the end:
        // the last measure's dashes push the row's end bar line on, and the B
        // flat goes on sounding as one note, not as an A.
        {"held over the bar",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n",
         {{{60, 0, 4}, {60, 4, 4}, {60, 8, 4}, {60, 12, 4}},
          {{64, 0, 4}, {64, 4, 4}, {64, 8, 4}, {64, 12, 4}},
          {{67, 0, 4}, {67, 4, 4}, {67, 8, 4}, {67, 12, 4}},
          {{70, 8.125, 4}, {70, 12.125, 3.875}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = c.head;
        std::vector<int> want;
        for (std::size_t t = 0; t < c.staves.size(); ++t)
            for (const TMusicNote& n : c.staves[t]) {
                body += "note(" + std::to_string(t + 1) + ", " + std::to_string(t) + ", " +
                        std::to_string(n.key) + ", " + std::to_string(n.beat) + ", " +
                        std::to_string(n.beats) + ")\n";
                want.push_back(n.key);
            }
        std::sort(want.begin(), want.end());
        const std::string midi = (dir_.path() / (std::string(c.name) + ".mid")).string();
        ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), midi, body));
        tqtest::TMidoFile files[3];
        ASSERT_TRUE(Run(midi, files));
        EXPECT_EQ(KeysOf(files[0]), want) << "the import";
        EXPECT_EQ(KeysOf(files[1]), want) << "as Jianpu";
        EXPECT_EQ(KeysOf(files[2]), want) << "back as Western";
    }
}

} // namespace

namespace {

// The notes of an export as (onset in beats, key), in order.
std::vector<std::pair<double, int>> OnsetsOf(const tqtest::TMidoFile& f) {
    std::vector<std::pair<double, int>> v;
    for (const tqtest::TMidoNote& n : f.notes)
        v.push_back({static_cast<double>(n.on) / f.ticksPerBeat, n.key});
    std::sort(v.begin(), v.end());
    return v;
}

// The notes of an export as (onset in seconds, key), in order, under the
// export's own tempo changes.
std::vector<std::pair<double, int>> TimedNotes(const tqtest::TMidoFile& f) {
    std::vector<std::pair<double, int>> v;
    for (const tqtest::TMidoNote& n : f.notes)
        v.push_back({SecondsAt(f, n.on), n.key});
    std::sort(v.begin(), v.end());
    return v;
}

// A song whose file tempi are no whole numbers of beats a minute (510,000
// microseconds a quarter, 117.6 a minute, then from bar 3 476,190, and from
// bar 5 on the other staff's track 652,173), on two staves: as Jianpu and back
// as Western the export keeps the file's tempo changes and sounds every note
// when the import does.
TEST_F(ConvertSongs, FractionalFileTempiKeepTheirMicrosecondsBothWays) {
    std::string body = "at(0, 0, mido.MetaMessage('set_tempo', tempo=510000))\n"
                       "at(0, 8, mido.MetaMessage('set_tempo', tempo=476190))\n"
                       "at(2, 16, mido.MetaMessage('set_tempo', tempo=652173))\n"
                       "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n";
    const int keys[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int bar = 0; bar < 8; ++bar)
        for (int k = 0; k < 8; ++k) {
            body += "note(1, 0, " + std::to_string(keys[(k + bar) % 8]) + ", " + std::to_string(bar * 4 + k * .5) +
                    ", 0.5)\n";
            if (k % 2 == 0)
                body += "note(2, 1, " + std::to_string(keys[(k + bar) % 8] - 24) + ", " +
                        std::to_string(bar * 4 + k * .5) + ", 1)\n";
        }
    const std::string midi = (dir_.path() / "fractional.mid").string();
    ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), midi, body));
    tqtest::TMidoFile files[3];
    ASSERT_TRUE(Run(midi, files));
    ASSERT_EQ(files[0].notes.size(), 96u);
    const std::vector<std::pair<long, long>> tempi = {{0, 510000}, {8, 476190}, {16, 652173}};
    auto beats = [](const tqtest::TMidoFile& f) {
        std::vector<std::pair<long, long>> v;
        for (const auto& [tick, us] : f.tempi)
            v.push_back({tick / f.ticksPerBeat, us});
        return v;
    };
    EXPECT_EQ(beats(files[0]), tempi) << "the import";
    const auto want = TimedNotes(files[0]);
    const char* step[3] = {"the import", "as Jianpu", "back as Western"};
    for (int s = 1; s < 3; ++s) {
        SCOPED_TRACE(step[s]);
        EXPECT_EQ(beats(files[s]), tempi);
        const auto got = TimedNotes(files[s]);
        ASSERT_EQ(got.size(), want.size());
        int off = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            off += got[i].second != want[i].second || std::abs(got[i].first - want[i].first) > 1e-6;
        EXPECT_EQ(off, 0) << "notes off their time";
    }
}

// Writes each staff's notes on its (track, channel) into the file, runs the
// import and both conversions, and expects every note at its onset each time.
template <class RunFn>
void ExpectEveryOnsetBothWays(RunFn run, const std::filesystem::path& midi, std::string body,
                              const std::vector<std::vector<TMusicNote>>& staves,
                              const std::vector<std::pair<int, int>>& tracks) {
    std::vector<std::pair<double, int>> want;
    for (std::size_t t = 0; t < staves.size(); ++t)
        for (const TMusicNote& n : staves[t]) {
            body += "note(" + std::to_string(tracks[t].first) + ", " + std::to_string(tracks[t].second) + ", " +
                    std::to_string(n.key) + ", " + std::to_string(n.beat) + ", " + std::to_string(n.beats) + ")\n";
            want.push_back({n.beat, n.key});
        }
    std::sort(want.begin(), want.end());
    ASSERT_TRUE(tqtest::WriteWithMido(midi.parent_path(), midi.string(), body));
    tqtest::TMidoFile files[3];
    ASSERT_TRUE(run(midi.string(), files));
    const char* step[3] = {"the import", "as Jianpu", "back as Western"};
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(OnsetsOf(files[s]), want) << step[s];
}

// Eight staves in 4/4 (bars 5 to 19 of a game song): one holds an octave of
// whole notes from bar 5 to bar 19, another plays from bar 10 on, the rest
// come in after a silence. The system of bars 10 to 18 ends in a whole note
// against whole-bar rests: as Jianpu and back every note keeps its onset and
// the whole notes their four beats.
TEST_F(ConvertSongs, WholeNotesAtASystemsEndKeepTheirBeatsBothWays) {
    std::string body = "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n";
    std::vector<TMusicNote> notes[8] = {
        {{49, 39.5, .25}, {51, 39.75, .25}, {49, 40, 7.5}, {49, 47.5, .25}, {48, 47.75, .25}, {46, 48, 8}, {49, 80, 1}},
        {{46, 44, 4}, {46, 80, 1}},
        {{42, 80, 1}},
        {{61, 80, 1}},
        {{70, 80, 1}},
        {},
        {{34, 80, 1}},
        {{30, 80, 1}}};
    for (int bar = 4; bar < 19; ++bar) {
        notes[5].push_back({58, bar * 4.0, 4});
        notes[5].push_back({46, bar * 4.0, 4});
    }
    notes[5].push_back({46, 80, 1});
    const int channels[8] = {1, 3, 7, 2, 4, 0, 5, 6};
    std::vector<std::pair<int, int>> tracks;
    for (int t = 0; t < 8; ++t)
        tracks.push_back({t + 2, channels[t]});
    ExpectEveryOnsetBothWays([this](const std::string& m, tqtest::TMidoFile(&f)[3]) { return Run(m, f); },
                             dir_.path() / "whole.mid", body, std::vector<std::vector<TMusicNote>>(notes, notes + 8),
                             tracks);
}


// Triplets whose notes differ in length. Triplet eighths over halves in the
// left hand: a swung quarter and eighth, an eighth and a quarter, and after a
// quarter's rest a triplet quarter's rest before an eighth. A swung pair
// against two other staves, one striking an eighth and the other a quarter
// in the middle of its quarter. Triplet quarters over quarters: a half and a
// quarter under one 3, on the bar's first beat and on its third. The import
// writes each as one head under its 3; as Jianpu (the half a digit and a
// dash under the 3) and back as Western every note keeps its tick and its
// length, and the triplet's rest its share of the group (joined with the
// rest before it into a half rest, it left the eighth alone under the 3, a
// third of a beat late).
TEST_F(ConvertSongs, TripletNotesOfDifferentLengthsKeepTheirTimeBothWays) {
    struct TCase {
        const char* name;
        const char* body;
        // Onset, key and length in ticks of 480 a quarter: a triplet eighth
        // 160.
        std::vector<std::tuple<long, int, long>> want;
    };
    const TCase cases[] = {
        {"eighths", R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for key, on, beats in [(72, 0, 2 / 3), (74, 2 / 3, 1 / 3), (76, 1, 1 / 3), (77, 4 / 3, 2 / 3), (79, 2, 1),
                       (81, 3, 1), (76, 4, 1), (79, 20 / 3, 1 / 3), (81, 7, 1), (79, 8, 4)]:
    note(0, 0, key, on, beats)
for i, key in enumerate([48, 43, 48, 43]):
    note(1, 1, key, 2 * i, 2)
note(1, 1, 48, 8, 4)
)",
         {{0, 48, 960},    {0, 72, 320},    {320, 74, 160},  {480, 76, 160},  {640, 77, 320},
          {960, 43, 960},  {960, 79, 480},  {1440, 81, 480}, {1920, 48, 960}, {1920, 76, 480},
          {2880, 43, 960}, {3200, 79, 160}, {3360, 81, 480}, {3840, 48, 1920}, {3840, 79, 1920}}},
        {"triplet quarters", tqtest::kTripletQuartersHalfAndQuarter,
         {{0, 48, 480},    {0, 72, 640},    {480, 52, 480},  {640, 74, 320},  {960, 55, 480},  {960, 76, 960},
          {1440, 52, 480}, {1920, 48, 480}, {1920, 77, 960}, {2400, 52, 480}, {2880, 55, 480}, {2880, 79, 640},
          {3360, 52, 480}, {3520, 76, 320}}},
        {"one column against a triplet", tqtest::kOneColumnAgainstATriplet,
         {{0, 48, 240},   {0, 60, 240},   {0, 72, 320},   {240, 50, 240}, {240, 64, 480},  {320, 74, 160},
          {480, 52, 480}, {480, 76, 480}, {720, 67, 240}, {960, 53, 960}, {960, 60, 960}, {960, 77, 960}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path midi = dir_.path() / (std::string(c.name) + ".mid");
        ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), midi.string(), c.body));
        tqtest::TMidoFile files[3];
        ASSERT_TRUE(Run(midi, files));
        const char* step[3] = {"the import", "as Jianpu", "back as Western"};
        for (int s = 0; s < 3; ++s) {
            std::vector<std::tuple<long, int, long>> got;
            for (const tqtest::TMidoNote& n : files[s].notes)
                got.push_back({n.on * 480 / files[s].ticksPerBeat, n.key, n.length * 480 / files[s].ticksPerBeat});
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.want) << step[s];
        }
    }
}

// Nine staves in 6/4 (four bars of a game song): the top staff rests four
// beats of bar 2 before a half note, while the bass runs in dotted eighths and
// the others hold or rest. Back as Western the four quarter rests of the Jianpu
// become a whole rest where they start, and every note keeps its onset.
TEST_F(ConvertSongs, FourBeatsOfRestIn64KeepTheNextNoteOnItsBeatBothWays) {
    std::string body = "at(0, 0, mido.MetaMessage('time_signature', numerator=6, denominator=4))\n";
    std::vector<TMusicNote> bass;
    for (int bar = 0; bar < 3; ++bar)
        for (double b : {0.0, 0.75, 1.5, 2.0, 3.0, 3.75, 4.5, 5.0})
            if (bar < 2 || b < 5.5)
                bass.push_back({23, bar * 6 + b, b == 1.5 || b == 2.0 || b == 4.5 || b == 5.0 ? 0.5 : 0.75});
    bass.push_back({47, 5.5, 3.5});
    bass.push_back({35, 5.5, 3.5});
    bass.push_back({31, 11.5, 0.5});
    bass.push_back({23, 22, 1});
    const std::vector<std::vector<TMusicNote>> staves = {
        {{64, 10, 2}, {64, 22, 1}},
        bass,
        {{47, 12.75, 1.25}, {47, 15.75, 1.25}, {47, 22, 1}},
        {{54, 0, 12}, {47, 0, 12}, {47, 22, 1}},
        {{69, 22, 1}},
        {{47, 22, 1}},
        {{47, 22, 1}},
        {{35, 0, 12}, {35, 22, 1}},
        {{71, 22, 1}}};
    std::vector<std::pair<int, int>> tracks;
    for (int t = 0; t < int(staves.size()); ++t)
        tracks.push_back({t + 1, t});
    ExpectEveryOnsetBothWays([this](const std::string& m, tqtest::TMidoFile(&f)[3]) { return Run(m, f); },
                             dir_.path() / "six-four.mid", body, staves, tracks);
}

} // namespace

namespace {

// Three staves at 200 a minute (300,000 microseconds a quarter, as openmsx's
// flying_scotsman), where a quarter is no whole number of play units: on two,
// a note of six beats tied over the bar line, then eighths and quarters, then
// a whole note; the third rests two bars, then holds a whole note. As Jianpu
// the long notes are a note and its dashes, the silent bars whole-bar rests;
// every note after them keeps its tick, as imported and back as Western.
TEST_F(ConvertSongs, NotesHeldByDashesLastTheirTicksAtAnyTempo) {
    const std::string body = "at(0, 0, mido.MetaMessage('set_tempo', tempo=300000))\n"
                             "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n";
    const std::vector<std::vector<TMusicNote>> staves = {
        {{65, 0, 6}, {67, 6, 0.5}, {69, 6.5, 0.5}, {70, 7, 1}, {72, 8, 4}, {74, 12, 1}},
        {{46, 0, 6}, {45, 6, 1}, {43, 7, 1}, {48, 8, 4}, {50, 12, 1}},
        {{55, 8, 4}, {57, 12, 1}}};
    ExpectEveryOnsetBothWays([this](const std::string& m, tqtest::TMidoFile(&f)[3]) { return Run(m, f); },
                             dir_.path() / "held.mid", body, staves, {{1, 0}, {2, 1}, {3, 2}});
}

} // namespace

namespace {

// Two staves in 4/4 at 96 ticks a quarter (bars of a game song): above, a
// figure of 16ths each held over the next one's onset (so the import ties
// every 16th into the next, and the bar grows wider than a row); below,
// eighth chords G2 D3. The bar is cut over a system break half a beat before
// its end, where the lower staff goes on with one chord alone. As Jianpu and
// back as Western that chord sounds at its onset, as every other note.
TEST_F(ConvertSongs, ABarCutOverASystemBreakKeepsItsNotesBothWays) {
    std::vector<TMusicNote> top, bass;
    for (int b = 0; b < 8; ++b)
        top.push_back({60 + b % 3, b * 0.5, 0.5});
    const int figure[4] = {62, 55, 58, 55};
    for (int i = 0; i < 64; ++i)
        top.push_back({figure[i % 4], 4 + i * 0.25, 17.0 / 48});
    for (int i = 0; i < 40; ++i) {
        bass.push_back({43, i * 0.5, 23.0 / 48});
        bass.push_back({50, i * 0.5, 23.0 / 48});
    }
    ExpectEveryOnsetBothWays([this](const std::string& m, tqtest::TMidoFile(&f)[3]) { return Run(m, f); },
                             dir_.path() / "cut.mid", "", {top, bass}, {{0, 0}, {1, 1}});
}

} // namespace

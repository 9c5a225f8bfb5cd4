// Real songs of three sources (the General MIDI songs of Debian's
// openttd-openmsx, abc2midi's MIDI of every example of Debian's abcmidi, and
// the songs of Debian's freedoom) through the whole path: each song is imported onto a new score on the main
// window, exported again, and both files are read by python3-mido. The notes
// of the file and the note-ons of the export, those missing and those extra,
// the onsets within 1/8 beat and those held to the tick, the length, the pages
// against MuseScore 3's engraving of the openmsx songs, and the import time are
// printed per song.
//
// Notes are counted as a musician counts them: each player (a track and
// channel of the file, a staff of the export) plays its own, so a unison of two
// staves is two notes. The percussion of channel 10 is left out by the import
// and so by the count. Every note-on of the export is counted against the
// file's notes both ways: a note of the file is missing when its key sounds
// fewer times in the export, a note-on of the export is extra when its key
// sounds fewer times in the file (a tie dropped, a key struck again). Notes and
// note-ons are matched one to one by key, at their tick first, then within
// 1/8 beat. The length is the end of the last note, in seconds under each
// file's tempi; a note of the file shorter than a 32nd counts as a 32nd, the
// shortest value the import writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "edit/modTQMainControl.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/play/TQSongPages.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// Pages of MuseScore 3 (Debian's mscore3 3.2.3, `mscore3 -o song.pdf song.mid`,
// counted by pdfinfo).
const std::map<std::string, int> kMuseScorePages = {
#include "tests/play/data/openmsx_musescore_pages.inc"
};

constexpr const char* kCompare = R"(import collections, sys, mido
# Every note-on of the export against the notes of the file, both ways. The
# file's notes by player (track and channel): a player striking a key twice at
# one tick sounds it once, as long as the longer of the two, and one channel
# struck on a key by two tracks within 1/8 beat sounds once (one instrument
# doubled by hand). Each note: key, onset in ticks, end in seconds (a 32nd
# after its onset at least: no value is written shorter).
def read(path):
    m = mido.MidiFile(path)
    tempi = []
    for track in m.tracks:
        now = 0
        for msg in track:
            now += msg.time
            if msg.type == 'set_tempo':
                tempi.append((now, msg.tempo))
    tempi.sort(key=lambda t: t[0])
    def seconds(tick):
        s, at, us = 0.0, 0, 500000
        for t, v in tempi:
            if t >= tick:
                break
            s += (t - at) * us / m.ticks_per_beat / 1e6
            at, us = t, v
        return s + (tick - at) * us / m.ticks_per_beat / 1e6
    return m, seconds
def file_notes(path):
    m, seconds = read(path)
    ends = {}
    for n, track in enumerate(m.tracks):
        now = 0
        held = {}
        for msg in track:
            now += msg.time
            if msg.type not in ('note_on', 'note_off') or msg.channel == 9:
                continue
            player = (n, msg.channel, msg.note)
            if msg.type == 'note_on' and msg.velocity > 0:
                held.setdefault(player, []).append(now)
                ends.setdefault((msg.note, now, n, msg.channel), now)
            elif held.get(player):
                on = held[player].pop(0)
                ends[(msg.note, on, n, msg.channel)] = max(ends[(msg.note, on, n, msg.channel)], now)
    kept = []
    for (key, on, n, ch), off in sorted(ends.items()):
        if any(k == key and c == ch and t != n and on - o < m.ticks_per_beat / 8 for k, o, _, t, c in kept[-8:]):
            continue
        kept.append((key, on, off, n, ch))
    return m.ticks_per_beat, [(key, on, seconds(max(off, on + m.ticks_per_beat / 8))) for key, on, off, n, ch in kept]
def export_notes(path):
    m, seconds = read(path)
    out = []
    for track in m.tracks:
        now = 0
        held = {}
        for msg in track:
            now += msg.time
            if msg.type == 'note_on' and msg.velocity > 0:
                held.setdefault((msg.channel, msg.note), []).append(len(out))
                out.append([msg.note, now, seconds(now)])
            elif msg.type in ('note_on', 'note_off') and held.get((msg.channel, msg.note)):
                out[held[(msg.channel, msg.note)].pop(0)][2] = seconds(now)
    return m.ticks_per_beat, [tuple(n) for n in out]
ta, a = file_notes(sys.argv[1])
tb, b = export_notes(sys.argv[2])
def by_key(ns):
    d = {}
    for key, on, off in ns:
        d.setdefault(key, []).append(on)
    for v in d.values():
        v.sort()
    return d
# Matched one to one by key: first the onsets at the same time to the tick,
# then each note left takes the first unused onset of its key within 1/8 beat.
# A note of the file on a 32nd of its beat can be held to the tick.
wa, gb = by_key(a), by_key(b)
missing = extra = near = grid = exact = 0
for key in set(wa) | set(gb):
    want, got = wa.get(key, []), gb.get(key, [])
    missing += max(0, len(want) - len(got))
    extra += max(0, len(got) - len(want))
    free = collections.Counter(got)
    rest = []
    for t in want:
        on_grid = (t * 8) % ta == 0
        grid += on_grid
        g, r = divmod(t * tb, ta)
        if r == 0 and free[g] > 0:
            free[g] -= 1
            near += 1
            exact += on_grid
        else:
            rest.append(t)
    left = sorted(free.elements())
    used = [False] * len(left)
    i = 0
    for t in rest:
        while i < len(left) and left[i] * ta < (t - ta / 8) * tb:
            i += 1
        j = i
        while j < len(left) and left[j] * ta <= (t + ta / 8) * tb:
            if not used[j]:
                used[j] = True
                near += 1
                break
            j += 1
end_a = max([off for key, on, off in a] or [0])
end_b = max([off for key, on, off in b] or [0])
print(len(a), len(b), missing, extra, near, grid, exact, end_a, end_b)
)";

struct TSongFigures {
    long total = 0;               // notes of the file
    long exported = 0;            // note-ons of the export
    long missing = 0;             // notes of the file whose key the export strikes fewer times
    long extra = 0;               // note-ons of the export whose key the file strikes fewer times
    long near = 0;                // notes matched one to one by an onset of their key within 1/8 beat
    long onGrid = 0;              // notes of the file on a 32nd of the beat
    long exact = 0;               // of those, matched at their tick
    double endIn = 0, endOut = 0; // seconds to the end of the last note
    bool ok = false;
};

TSongFigures Compare(const std::string& script, const std::string& in, const std::string& out) {
    TSongFigures f;
    int status = -1;
    const std::string text =
        tqtest::CommandOutput("/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "' 2>&1", &status);
    std::istringstream s(text);
    f.ok = status == 0 && static_cast<bool>(s >> f.total >> f.exported >> f.missing >> f.extra >> f.near >>
                                            f.onGrid >> f.exact >> f.endIn >> f.endOut);
    if (!f.ok)
        ADD_FAILURE() << text;
    return f;
}

// What every song reaches, one rule for all: every note off channel 10 is
// struck once, no note more (both ways, key by key), the share of onsets
// within 1/8 beat, every note of the file on a 32nd of its beat at its tick
// (abc2midi strikes its notes a tick after the beat, so none of its are held
// to the tick), and how far the end of the last note may lie from the song's
// (every note ends where the file ends it, on the grid: the farthest,
// chuggachugga, ends 0.21 % late).
constexpr double kOnsetsNear = 0.999;
constexpr double kLengthSlack = 0.0025;

// Checks of the rule a song of a list is known to miss, by song, each with
// the reason: reported, not failed, while the fault is open.
struct TKnownMiss {
    const char* song;
    const char* check; // "length", "tuplets"
    const char* reason;
};

// Every song of the list imported onto a new score and exported again: the
// table printed, and each held to the rule above but for its known misses;
// with `tupletsOfSource` (by song, counted in the music itself, repeats
// played out), every tuplet of a song is written as a tuplet group, and
// nothing else is.
void RunSongs(const std::vector<std::filesystem::path>& songs, const std::vector<TKnownMiss>& known = {},
              const std::map<std::string, int>* tupletsOfSource = nullptr) {
    tqtest::TempDir dir;
    const std::string script = (dir / "compare.py").string();
    std::ofstream(script) << kCompare;
    // The music fonts draw the pages written to TQ_TEST_PNG_DIR.
    std::unique_ptr<TMusicFonts> fonts;
    if (std::getenv("TQ_TEST_PNG_DIR")) {
        fonts = std::make_unique<TMusicFonts>(true, true);
        ASSERT_TRUE(fonts->loaded());
    }
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    TPlayState play;
    frmPlay = &play;
    long allTotal = 0, allExported = 0, allNear = 0, allGrid = 0, allExact = 0;
    int allPages = 0, allPeerPages = 0;
    tqtest::Figures("%-28s %6s %6s %5s %5s %7s %6s %6s %8s %5s %5s %7s %8s\n", "song", "notes", "export", "miss",
                    "extra", "near%", "on32", "exact", "length%", "pages", "mscore", "triplet", "import");
    for (const auto& song : songs) {
        SCOPED_TRACE(song.filename().string());
        const std::string name = song.stem().string();
        TMainControl view;
        TMainScore* previous = frmMainTQ;
        frmMainTQ = &view;
        view.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        boxes.Clear();
        const auto start = std::chrono::steady_clock::now();
        TMIDIReader reader;
        const bool imported = reader.ImportMIDIFile(song.string());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string out = (std::getenv("TQ_SONG_OUT") ? std::filesystem::path(std::getenv("TQ_SONG_OUT")) : dir.path()) / (name + ".mid");
        const bool saved = imported && SaveMIDIFile(out);
        const int pages = static_cast<int>(view.PageSets[0].size());
        int tuplets = 0; // triplet groups written
        for (const TPage& page : view.PageSets[0])
            for (const TCellRow& row : page)
                for (const TCell& c : row)
                    tuplets += IsTupletMarkCell(c) ? 1 : 0;
        // The first page at zoom 1, to be looked at.
        if (imported && fonts) {
            SetDefaultPageGeometry(view);
            view.ShowGrid = false;
            view.CurPage = 0;
            FitPaintBox(view, view.Cols, view.Rows, 1);
            TPageImage image(view);
            tqtest::SavePngIfWanted(image.image, "imported_song_" + name);
        }
        // TQ_SONG_PROBE (with TQ_TEST_PNG_DIR, for the music fonts): every page
        // is probed for ink collisions at zoom 1 and 2 and their count printed;
        // "v" lists them and writes every page. (SongPages holds every song
        // to its count.)
        if (imported && fonts && std::getenv("TQ_SONG_PROBE")) {
            const bool verbose = std::getenv("TQ_SONG_PROBE")[0] == 'v';
            std::size_t collisions[2] = {0, 0};
            for (int zoom : {1, 2})
                for (std::size_t p = 0; p < view.PageSets[0].size(); ++p) {
                    const std::string page = name + "_p" + std::to_string(p + 1);
                    const std::vector<TCollision> list = ProbeSongPage(
                        view, p, zoom, verbose ? "probed_" + page + (zoom == 1 ? "" : "_z2") : std::string());
                    collisions[zoom - 1] += list.size();
                    if (verbose)
                        tqtest::Figures("%s page %zu zoom %d:\n%s", name.c_str(), p + 1, zoom,
                                        TInkProbe::Describe(list).c_str());
                }
            tqtest::Figures("%-28s collisions %zu (zoom 1) %zu (zoom 2)\n", name.c_str(), collisions[0], collisions[1]);
        }
        frmMainTQ = previous;
        if (!imported) {
            // Only percussion (abcmidi's drum example): nothing to place, and the user is told.
            EXPECT_EQ(Compare(script, song.string(), song.string()).total, 0)
                << "notes off channel 10 not imported";
            ASSERT_FALSE(boxes.shown.empty());
            EXPECT_EQ(boxes.shown[0].id, 3722);
            tqtest::Figures("%-28s %6d  percussion only: not imported\n", name.c_str(), 0);
            continue;
        }
        EXPECT_TRUE(saved);
        if (!saved)
            continue;
        const TSongFigures f = Compare(script, song.string(), out);
        if (!f.ok)
            continue;
        allTotal += f.total;
        allExported += f.exported;
        allNear += f.near;
        allGrid += f.onGrid;
        allExact += f.exact;
        const auto peer = kMuseScorePages.find(name);
        const int peerPages = peer == kMuseScorePages.end() ? 0 : peer->second;
        const double lengthOff = f.endIn > 0 ? (f.endOut - f.endIn) / f.endIn : 0;
        tqtest::Figures("%-28s %6ld %6ld %5ld %5ld %6.1f%% %6ld %6ld %+7.2f%% %5d %5d %7d %6.0fms\n",
                        name.c_str(), f.total, f.exported, f.missing, f.extra, 100.0 * f.near / f.total, f.onGrid,
                        f.exact, 100.0 * lengthOff, pages, peerPages, tuplets, ms);
        EXPECT_EQ(f.missing, 0) << "notes of the file the export does not strike";
        EXPECT_EQ(f.extra, 0) << "note-ons of the export the file does not strike";
        EXPECT_GE(f.near, f.total * kOnsetsNear);
        EXPECT_EQ(f.exact, f.onGrid) << "notes on a 32nd off their tick";
        auto knownMiss = [&](const char* check) {
            return std::find_if(known.begin(), known.end(), [&](const TKnownMiss& k) {
                return name == k.song && std::string(k.check) == check;
            });
        };
        if (tupletsOfSource) {
            const auto source = tupletsOfSource->find(name);
            const int want = source == tupletsOfSource->end() ? 0 : source->second;
            const auto tupletMiss = knownMiss("tuplets");
            if (tupletMiss == known.end())
                EXPECT_EQ(tuplets, want) << "tuplet groups written, of the source's " << want;
            else if (tuplets != want)
                tqtest::Figures("%-28s known miss of its tuplets: %s\n", name.c_str(), tupletMiss->reason);
            else
                tqtest::Figures("%-28s writes its tuplets now: take it off the known misses\n", name.c_str());
        }
        const auto miss = knownMiss("length");
        if (miss == known.end())
            EXPECT_LE(std::abs(lengthOff), kLengthSlack);
        else if (std::abs(lengthOff) > kLengthSlack)
            tqtest::Figures("%-28s known miss of the length: %s\n", name.c_str(), miss->reason);
        else
            tqtest::Figures("%-28s keeps its length now: take it off the known misses\n", name.c_str());
        // Each song's pages within 1.2 times MuseScore's, rounded up to a whole
        // page, and all the songs' together within 1.2 times.
        if (peerPages > 0) {
            EXPECT_LE(pages, std::ceil(peerPages * 1.2)) << "pages against MuseScore's " << peerPages;
            allPages += pages;
            allPeerPages += peerPages;
        }
    }
    tqtest::Figures("%-28s %6ld %6ld %19.1f%% %6ld %6ld %14d %5d\n", "all", allTotal, allExported,
                    100.0 * allNear / allTotal, allGrid, allExact, allPages, allPeerPages);
    EXPECT_LE(allPages, allPeerPages * 1.2);
    frmPlay = nullptr;
    SetMessageBoxes(nullptr);
}

TEST(MidiImportSongs, RealSongsKeepTheirNotesTimeAndPages) {
    // TQ_SONG_DIR measures another folder of songs; TQ_SONG_OUT keeps the exports.
    std::vector<std::filesystem::path> songs;
    if (std::getenv("TQ_SONG_DIR")) {
        for (const auto& e : std::filesystem::directory_iterator(std::getenv("TQ_SONG_DIR")))
            if (e.path().extension() == ".mid")
                songs.push_back(e.path());
        std::sort(songs.begin(), songs.end());
    } else {
        // Two writers: the openmsx songs and abc2midi's MIDI of the abcmidi examples.
        songs = tqtest::OpenmsxSongs();
        const std::vector<std::filesystem::path> abc = tqtest::AbcExampleSongs();
        if (songs.empty() || abc.empty())
            GTEST_SKIP() << "openttd-openmsx or abcmidi is not installed";
        songs.insert(songs.end(), abc.begin(), abc.end());
    }
    ASSERT_FALSE(songs.empty());
    RunSongs(songs);
}

// The pieces typed for the import (tests/play/corpus), with the checks they
// are known to miss while the faults are open: none now.
const std::vector<TKnownMiss> kTypedCorpusMisses = {};

// The tuplets of the typed pieces, counted in their sources: the hornpipe's
// three triplets played twice, the waltz's three groups of triplet quarters,
// four quintuplets, eleven triplets of eighths against straight eighths, and
// three groups of triplet quarters and one of a half and a quarter. The other
// pieces have none.
const std::map<std::string, int> kTypedCorpusTuplets = {
    {"hornpipe_triplets", 6}, {"waltz_triplet_quarters", 3}, {"quintuplets", 4},
    {"triplets_against_eighths", 11}, {"triplet_quarters", 4}};

TEST(MidiImportSongs, TypedCorpusKeepsItsNotesAndTime) {
    const std::vector<std::filesystem::path> songs = tqtest::TypedCorpusSongs();
    if (songs.empty())
        GTEST_SKIP() << "lilypond or abcmidi is not installed";
    RunSongs(songs, kTypedCorpusMisses, &kTypedCorpusTuplets);
}

// A silence of a channel of a file: from where its last note ends to its
// next onset, in ticks, with the notes that end where it starts.
struct TWrittenRest {
    long from = 0, to = 0;
    std::vector<tqtest::TMidoNote> before;
};

// The silences of a 32nd or longer of each channel of a typed piece: the
// rests its source writes (LilyPond holds every note to its written end;
// abc2midi strikes a tick late and lets go a tick early).
std::vector<TWrittenRest> WrittenRests(const tqtest::TMidoFile& f) {
    const long slack = 2;
    std::map<int, std::vector<tqtest::TMidoNote>> byChannel;
    for (const tqtest::TMidoNote& n : f.notes)
        byChannel[n.channel].push_back(n);
    std::vector<TWrittenRest> rests;
    for (auto& [channel, notes] : byChannel) {
        std::stable_sort(notes.begin(), notes.end(),
                         [](const tqtest::TMidoNote& a, const tqtest::TMidoNote& b) { return a.on < b.on; });
        long sounding = -1; // where the notes struck so far have all ended
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (i > 0 && notes[i].on - sounding >= f.ticksPerBeat / 8 - slack) {
                TWrittenRest r{sounding, notes[i].on, {}};
                for (std::size_t j = 0; j < i; ++j)
                    if (notes[j].on + notes[j].length >= sounding - slack)
                        r.before.push_back(notes[j]);
                rests.push_back(r);
            }
            sounding = std::max(sounding, notes[i].on + notes[i].length);
        }
    }
    return rests;
}

// Every rest a typed piece writes stays a rest: each note that ends where
// the rest starts is exported ending there too (within a 128th), not held
// over it. The notes are found by key and onset (within a 32nd), so that a
// staff's notes are found whichever channel the export gives the staff.
TEST(MidiImportSongs, TypedCorpusKeepsEveryWrittenRest) {
    const std::vector<std::filesystem::path> songs = tqtest::TypedCorpusSongs();
    if (songs.empty())
        GTEST_SKIP() << "lilypond or abcmidi is not installed";
    tqtest::TempDir dir;
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    TPlayState play;
    frmPlay = &play;
    std::vector<std::string> ins, outs;
    for (const auto& song : songs) {
        TMainControl view;
        TMainScore* previous = frmMainTQ;
        frmMainTQ = &view;
        view.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        TMIDIReader reader;
        const std::string out = (dir / (song.stem().string() + ".mid")).string();
        EXPECT_TRUE(reader.ImportMIDIFile(song.string()) && SaveMIDIFile(out)) << song.stem();
        frmMainTQ = previous;
        ins.push_back(song.string());
        outs.push_back(out);
    }
    frmPlay = nullptr;
    SetMessageBoxes(nullptr);
    std::vector<std::string> all = ins;
    all.insert(all.end(), outs.begin(), outs.end());
    const std::vector<tqtest::TMidoFile> read = tqtest::ReadAllWithMido(all);
    ASSERT_EQ(read.size(), all.size());
    long allRests = 0, allKept = 0;
    for (std::size_t s = 0; s < songs.size(); ++s) {
        SCOPED_TRACE(songs[s].stem().string());
        const tqtest::TMidoFile& in = read[s];
        const tqtest::TMidoFile& out = read[s + songs.size()];
        ASSERT_TRUE(in.ok && out.ok) << in.text << out.text;
        const long ppq = in.ticksPerBeat;
        auto scaled = [&](long ticks) { return ticks * ppq / out.ticksPerBeat; };
        long rests = 0, kept = 0;
        for (const TWrittenRest& r : WrittenRests(in)) {
            ++rests;
            bool clear = true;
            for (const tqtest::TMidoNote& n : r.before) {
                long end = -1; // the export's end of the note, the nearest onset of its key
                long nearest = ppq;
                for (const tqtest::TMidoNote& e : out.notes)
                    if (e.key == n.key && std::abs(scaled(e.on) - n.on) < std::min(nearest, ppq / 8 + 1)) {
                        nearest = std::abs(scaled(e.on) - n.on);
                        end = scaled(e.on + e.length);
                    }
                if (end < 0 || end > r.from + ppq / 32) {
                    clear = false;
                    ADD_FAILURE() << "the rest at tick " << r.from << " to " << r.to << ": key " << n.key
                                  << " struck at " << n.on << " is exported ending at " << end;
                }
            }
            kept += clear ? 1 : 0;
        }
        tqtest::Figures("%-28s rests %3ld kept %3ld\n", songs[s].stem().string().c_str(), rests, kept);
        allRests += rests;
        allKept += kept;
    }
    tqtest::Figures("%-28s rests %3ld kept %3ld\n", "all", allRests, allKept);
    EXPECT_GT(allRests, 0);
}

// The songs of Debian's freedoom (the MIDI lumps of its two WADs, of many
// writers, 89 to 1,024 ticks a quarter) in parts, each a test of a sensible
// time; the sanitizer build takes every third song.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kFreedoomEvery = 3;
#else
constexpr std::size_t kFreedoomEvery = 1;
#endif
constexpr std::size_t kFreedoomParts = 3;

class MidiImportFreedoomSongs : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MidiImportFreedoomSongs, KeepTheirNotesAndTime) {
    const std::vector<std::filesystem::path> all = tqtest::FreedoomSongs();
    if (all.empty())
        GTEST_SKIP() << "freedoom is not installed";
    std::vector<std::filesystem::path> songs;
    for (std::size_t i = 0; i < all.size(); i += kFreedoomEvery)
        if ((i / kFreedoomEvery) % kFreedoomParts == GetParam())
            songs.push_back(all[i]);
    RunSongs(songs);
}

INSTANTIATE_TEST_SUITE_P(Part, MidiImportFreedoomSongs, ::testing::Range<std::size_t>(0, kFreedoomParts));

} // namespace

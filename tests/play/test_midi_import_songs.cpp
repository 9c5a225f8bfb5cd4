// Real songs of two writers (the General MIDI songs of Debian's
// openttd-openmsx, and abc2midi's MIDI of every example of Debian's abcmidi)
// through the whole path: each song is imported onto a new score on the main
// window, exported again, and both files are read by python3-mido. The notes
// kept, the onsets within 1/8 beat, the length, the pages against MuseScore 3's
// engraving of the openmsx songs, and the import time are printed per song.
//
// Notes are counted as a musician counts them: each player (a track and
// channel of the file, a staff of the export) plays its own, so a unison of two
// staves is two notes. The percussion of channel 10 is left out by the import
// and so by the count. A note is kept when its key sounds as often in the
// export; it is in time when an onset of its key lies within 1/8 beat. The
// length is the end of the last note, in seconds under each file's tempi.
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
#include "render/modTQMainView.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/play/TQSongPages.h"
#include "tests/support/TQTestSupport.h"

namespace {

// Pages of MuseScore 3 (Debian's mscore3 3.2.3, `mscore3 -o song.pdf song.mid`,
// counted by pdfinfo).
const std::map<std::string, int> kMuseScorePages = {
#include "tests/play/data/openmsx_musescore_pages.inc"
};

constexpr const char* kCompare = R"(import sys, mido
# The notes of a file by player (track and channel): key, onset in beats and
# in seconds, end in seconds. A unison of two players is two notes; one player
# striking a key twice at one tick sounds it once, and so does one channel
# struck on a key by two tracks within 1/8 beat (one instrument doubled by hand).
def notes(path, skip_drums):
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
    out = set()
    for n, track in enumerate(m.tracks):
        now = 0
        held = {}
        for msg in track:
            now += msg.time
            if msg.type not in ('note_on', 'note_off') or (skip_drums and msg.channel == 9):
                continue
            player = (n, msg.channel, msg.note)
            if msg.type == 'note_on' and msg.velocity > 0:
                held.setdefault(player, []).append(now)
            elif held.get(player):
                on = held[player].pop(0)
                out.add((msg.note, on, now, n, msg.channel))
        for (n, ch, key), ons in held.items():
            for on in ons:
                out.add((key, on, on, n, ch))
    out = sorted(out)
    kept = []
    for key, on, off, n, ch in out:
        if any(k == key and c == ch and t != n and on - o < m.ticks_per_beat / 8 for k, o, _, t, c in kept[-8:]):
            continue
        kept.append((key, on, off, n, ch))
    return [(key, on / m.ticks_per_beat, seconds(on), seconds(off)) for key, on, off, n, ch in kept]
a = notes(sys.argv[1], True)
b = notes(sys.argv[2], False)
def by_key(ns):
    d = {}
    for key, beat, on, off in ns:
        d.setdefault(key, []).append(beat)
    for v in d.values():
        v.sort()
    return d
wa, gb = by_key(a), by_key(b)
total = kept = near = 0
for key, want in wa.items():
    got = gb.get(key, [])
    total += len(want)
    kept += min(len(want), len(got))
    i = 0
    used = [False] * len(got)
    for t in want:
        while i < len(got) and got[i] < t - 0.125 - 1e-9:
            i += 1
        j = i
        while j < len(got) and got[j] <= t + 0.125 + 1e-9:
            if not used[j]:
                used[j] = True
                near += 1
                break
            j += 1
end_a = max([off for key, beat, on, off in a] or [0])
end_b = max([off for key, beat, on, off in b] or [0])
print(total, kept, near, end_a, end_b)
)";

struct TSongFigures {
    long total = 0, kept = 0, near = 0;
    double endIn = 0, endOut = 0; // seconds to the end of the last note
    bool ok = false;
};

TSongFigures Compare(const std::string& script, const std::string& in, const std::string& out) {
    TSongFigures f;
    int status = -1;
    const std::string text =
        tqtest::CommandOutput("/usr/bin/python3 '" + script + "' '" + in + "' '" + out + "' 2>&1", &status);
    std::istringstream s(text);
    f.ok = status == 0 && static_cast<bool>(s >> f.total >> f.kept >> f.near >> f.endIn >> f.endOut);
    if (!f.ok)
        ADD_FAILURE() << text;
    return f;
}

// What every song reaches, one rule for all: the share of notes off channel 10
// kept, the share of onsets within 1/8 beat, and how far the end of the last
// note may lie from the song's (every note ends where the file ends it, on the
// grid: the farthest, chuggachugga, ends 0.21 % late).
constexpr double kNotesKept = 1.0;
constexpr double kOnsetsNear = 0.999;
constexpr double kLengthSlack = 0.0025;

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
    long allTotal = 0, allKept = 0, allNear = 0;
    int allPages = 0, allPeerPages = 0;
    std::printf("%-28s %6s %6s %7s %7s %8s %5s %5s %7s %8s\n", "song", "notes", "kept", "kept%", "near%",
                "length%", "pages", "mscore", "triplet", "import");
    for (const auto& song : songs) {
        SCOPED_TRACE(song.filename().string());
        const std::string name = song.stem().string();
        TMainView view;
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
                        std::printf("%s page %zu zoom %d:\n%s", name.c_str(), p + 1, zoom,
                                    TInkProbe::Describe(list).c_str());
                }
            std::printf("%-28s collisions %zu (zoom 1) %zu (zoom 2)\n", name.c_str(), collisions[0], collisions[1]);
        }
        frmMainTQ = previous;
        if (!imported) {
            // Only percussion (abcmidi's drum example): nothing to place, and the user is told.
            EXPECT_EQ(Compare(script, song.string(), song.string()).total, 0)
                << "notes off channel 10 not imported";
            ASSERT_FALSE(boxes.shown.empty());
            EXPECT_EQ(boxes.shown[0].id, 3722);
            std::printf("%-28s %6d  percussion only: not imported\n", name.c_str(), 0);
            continue;
        }
        EXPECT_TRUE(saved);
        if (!saved)
            continue;
        const TSongFigures f = Compare(script, song.string(), out);
        if (!f.ok)
            continue;
        allTotal += f.total;
        allKept += f.kept;
        allNear += f.near;
        const auto peer = kMuseScorePages.find(name);
        const int peerPages = peer == kMuseScorePages.end() ? 0 : peer->second;
        const double lengthOff = f.endIn > 0 ? (f.endOut - f.endIn) / f.endIn : 0;
        std::printf("%-28s %6ld %6ld %6.1f%% %6.1f%% %+7.2f%% %5d %5d %7d %6.0fms\n", name.c_str(), f.total,
                    f.kept, 100.0 * f.kept / f.total, 100.0 * f.near / f.total, 100.0 * lengthOff, pages,
                    peerPages, tuplets, ms);
        EXPECT_GE(f.kept, f.total * kNotesKept);
        EXPECT_GE(f.near, f.total * kOnsetsNear);
        EXPECT_LE(std::abs(lengthOff), kLengthSlack);
        // Each song's pages, and all the songs' together, within 1.2 times MuseScore's.
        if (peerPages > 0) {
            EXPECT_LE(pages, peerPages * 1.2) << "pages against MuseScore's " << peerPages;
            allPages += pages;
            allPeerPages += peerPages;
        }
    }
    std::printf("%-28s %6ld %6ld %6.1f%% %6.1f%% %5d %5d\n", "all", allTotal, allKept, 100.0 * allKept / allTotal,
                100.0 * allNear / allTotal, allPages, allPeerPages);
    EXPECT_LE(allPages, allPeerPages * 1.2);
    frmPlay = nullptr;
    SetMessageBoxes(nullptr);
}

} // namespace

// Every page of the real songs (the General MIDI songs of Debian's
// openttd-openmsx, abc2midi's MIDI of every abcmidi example and the songs of
// Debian's freedoom), imported
// through the whole path and probed at zoom 1 and 2: no mark of one element
// touches the ink of another (the collision check of the drawing tests:
// joining strokes may meet; a curve may end on its notes, a stem on its beam),
// and no piece of a note touches another of its pieces, as the drawing names
// them (a head and its sign, dot or flag, a sign or dot and the stem, the
// signs of two heads of a chord).
//
// One test per song, so that ctest runs them side by side; under the
// sanitizers a freedoom song has every third page probed (a count of fewer
// pages stays within the song's line). A song is held to
// the touches it still has (zero for most), a count that only goes down as
// the drawing is mended. TQ_SONG_PROBE=v lists the touches of every page (and,
// with TQ_TEST_PNG_DIR, writes the probed pages).
//
// The typed Jianpu songs with two verses (送别, 祝你生日快乐) are held to no
// touch at all by ConvertedPages (tests/app), typed and converted, at zoom 1
// and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "platform/core/TQMessage.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQSongPages.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

// The touches each song's pages still have, at zoom 1 and at zoom 2; -1:
// the song is percussion only and not imported.
struct TSongTouches {
    const char* song;
    int zoom1, zoom2;
};

const TSongTouches kSongTouches[] = {
    // openmsx
    {"5432gone_redfarn", 0, 0},
    {"be_sharp_bw_redfarn", 0, 0},
    {"boogi_marabi_redfarn", 0, 0},
    {"busy_schedule", 0, 0},
    {"careless_perc_redfarn", 0, 0},
    {"chemistry_lab", 0, 0},
    {"chuggachugga", 0, 0},
    {"city_blues_redfarn", 0, 0},
    {"coconut_run2", 0, 0},
    {"flying_scotsman", 0, 0},
    {"harp_harmony", 0, 0},
    {"keep_on_rolling", 0, 0},
    {"linns_basket", 0, 0},
    {"midnight_snow_run", 0, 0},
    {"mighty_giant_run", 0, 0},
    {"modern_motion", 0, 0},
    {"moo_redfarn", 0, 0},
    {"mosey_along_redfarn", 0, 0},
    {"no_work_song_redfarn", 0, 0},
    {"relax_song", 0, 0},
    {"run_for_your_life", 0, 0},
    {"say_what_redfarn", 0, 0},
    {"slow_neasy_redfarn", 0, 0},
    {"the_fast_route", 0, 0},
    {"the_hobo_redfarn", 0, 0},
    {"train_filled_with_cash", 0, 0},
    {"ttsong_iii_imuh3", 0, 0},
    {"ttsong_iv_imuh3", 0, 0},
    {"tttheme2", 0, 0},
    {"ultimate_run", 0, 0},
    {"wood_whistles", 0, 0},
    // abcmidi examples
    {"araber47", 0, 0},
    {"baym_rebin63", 0, 0},
    {"boys3", 0, 0},
    {"coleraine8", 0, 0},
    {"daramud1", 0, 0},
    {"demo1", 0, 0},
    {"demo2", 0, 0},
    {"demo3", 0, 0},
    {"demo4", 0, 0},
    {"demo5", 0, 0},
    {"demo6", 0, 0},
    {"demo7", 0, 0},
    {"demo8", 0, 0},
    {"demo9", 0, 0},
    {"demo10", 0, 0},
    {"demo11", 0, 0},
    {"demo12", 0, 0},
    {"dergasn145", 0, 0},
    {"detune1", 0, 0},
    {"detune2", 0, 0},
    {"drums1", -1, -1},
    {"temperament1", 0, 0},
    {"temperament2", 0, 0},
    // freedoom
    {"freedoom1_D_BUNNY", 0, 0},
    {"freedoom1_D_E1M1", 0, 0},
    {"freedoom1_D_E1M2", 0, 0},
    {"freedoom1_D_E1M3", 0, 0},
    {"freedoom1_D_E1M4", 0, 0},
    {"freedoom1_D_E1M5", 0, 0},
    {"freedoom1_D_E1M6", 0, 0},
    {"freedoom1_D_E1M7", 0, 0},
    {"freedoom1_D_E1M8", 0, 0},
    {"freedoom1_D_E1M9", 0, 0},
    {"freedoom1_D_E2M1", 0, 0},
    {"freedoom1_D_E2M2", 0, 0},
    {"freedoom1_D_E2M3", 0, 0},
    {"freedoom1_D_E2M4", 0, 0},
    {"freedoom1_D_E2M5", 0, 0},
    {"freedoom1_D_E2M6", 0, 0},
    {"freedoom1_D_E2M7", 0, 0},
    {"freedoom1_D_E2M8", 0, 0},
    {"freedoom1_D_E2M9", 0, 0},
    {"freedoom1_D_E3M1", 0, 0},
    {"freedoom1_D_E3M2", 0, 0},
    {"freedoom1_D_E3M3", 0, 0},
    {"freedoom1_D_E3M4", 0, 0},
    {"freedoom1_D_E3M5", 0, 0},
    {"freedoom1_D_E3M6", 0, 0},
    {"freedoom1_D_E3M7", 0, 0},
    {"freedoom1_D_E3M8", 0, 0},
    {"freedoom1_D_E3M9", 0, 0},
    {"freedoom1_D_INTER", 0, 0},
    {"freedoom1_D_INTRO", 0, 0},
    {"freedoom1_D_INTROA", 0, 0},
    {"freedoom1_D_VICTOR", 0, 0},
    {"freedoom2_D_ADRIAN", 0, 0},
    {"freedoom2_D_AMPIE", 0, 0},
    {"freedoom2_D_BETWEE", 0, 0},
    {"freedoom2_D_COUNT2", 0, 0},
    {"freedoom2_D_COUNTD", 0, 0},
    {"freedoom2_D_DDTBL2", 0, 0},
    {"freedoom2_D_DDTBL3", 0, 0},
    {"freedoom2_D_DDTBLU", 0, 0},
    {"freedoom2_D_DEAD", 0, 0},
    {"freedoom2_D_DEAD2", 0, 0},
    {"freedoom2_D_DM2INT", 0, 0},
    {"freedoom2_D_DM2TTL", 0, 0},
    {"freedoom2_D_DOOM", 0, 0},
    {"freedoom2_D_DOOM2", 0, 0},
    {"freedoom2_D_EVIL", 0, 0},
    {"freedoom2_D_IN_CIT", 0, 0},
    {"freedoom2_D_MESSAG", 0, 0},
    {"freedoom2_D_MESSG2", 0, 0},
    {"freedoom2_D_OPENIN", 0, 0},
    {"freedoom2_D_READ_M", 0, 0},
    {"freedoom2_D_ROMER2", 0, 0},
    {"freedoom2_D_ROMERO", 0, 0},
    {"freedoom2_D_RUNNI2", 0, 0},
    {"freedoom2_D_RUNNIN", 0, 0},
    {"freedoom2_D_SHAWN", 0, 0},
    {"freedoom2_D_SHAWN2", 0, 0},
    {"freedoom2_D_SHAWN3", 0, 0},
    {"freedoom2_D_STALKS", 0, 0},
    {"freedoom2_D_STLKS2", 0, 0},
    {"freedoom2_D_STLKS3", 0, 0},
    {"freedoom2_D_TENSE", 0, 0},
    {"freedoom2_D_THEDA2", 0, 0},
    {"freedoom2_D_THEDA3", 0, 0},
    {"freedoom2_D_THE_DA", 0, 0},
    {"freedoom2_D_ULTIMA", 0, 0},
};

// The installed songs of the three sources (none when a package is missing).
std::vector<std::filesystem::path> InstalledSongs() {
    std::vector<std::filesystem::path> songs = tqtest::OpenmsxSongs();
    const std::vector<std::filesystem::path> abc = tqtest::AbcExampleSongs();
    songs.insert(songs.end(), abc.begin(), abc.end());
    const std::vector<std::filesystem::path> freedoom = tqtest::FreedoomSongs();
    songs.insert(songs.end(), freedoom.begin(), freedoom.end());
    return songs;
}

// The pages of a song probed: every page, or under the sanitizers every third
// page of a freedoom song (66 songs of up to 83 pages).
std::size_t PageStep(const char* song) {
#if defined(__SANITIZE_ADDRESS__)
    return std::string(song).rfind("freedoom", 0) == 0 ? 3 : 1;
#else
    (void)song;
    return 1;
#endif
}

// Imports the installed song `name` into `view` as the window does, its
// message boxes recorded: none where no package installed holds the song,
// else whether it was imported.
std::optional<bool> ImportInstalledSong(TMainControl& view, const std::string& name) {
    const std::vector<std::filesystem::path> songs = InstalledSongs();
    const auto path = std::find_if(songs.begin(), songs.end(),
                                   [&](const std::filesystem::path& p) { return p.stem() == name; });
    if (path == songs.end())
        return std::nullopt;
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    TPlayState play;
    frmPlay = &play;
    const bool imported = ImportSong(view, path->string());
    frmPlay = nullptr;
    SetMessageBoxes(nullptr);
    return imported;
}

// The touching ink on every `step`th page of the song in `view` at `zoom`, its
// rows drawn at the vertical rate `rate`, and their list by page; each page
// probed is saved as <name>_p<page>, "_z2" after it at zoom 2, where a name
// is given.
struct TSongTouchCount {
    std::size_t touches = 0;
    std::string listed;
};
TSongTouchCount CountSongTouches(TMainControl& view, int zoom, std::size_t step, const std::string& name,
                                 float rate = 1.0f) {
    TSongTouchCount count;
    for (std::size_t p = 0; p < view.PageSets[0].size(); p += step) {
        const std::string page =
            name.empty() ? std::string() : name + "_p" + std::to_string(p + 1) + (zoom == 1 ? "" : "_z2");
        const std::vector<TCollision> list = ProbeSongPage(view, p, zoom, page, rate);
        count.touches += list.size();
        if (!list.empty())
            count.listed += "page " + std::to_string(p + 1) + ":\n" + TInkProbe::Describe(list);
    }
    return count;
}

class SongPages : public ::testing::TestWithParam<TSongTouches> {};

TEST_P(SongPages, NoInkOfOneElementTouchesAnother) {
    const TSongTouches& song = GetParam();
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    TMainControl view;
    const std::optional<bool> imported = ImportInstalledSong(view, song.song);
    if (!imported)
        GTEST_SKIP() << song.song << ": openttd-openmsx, abcmidi or freedoom is not installed";
    if (song.zoom1 < 0) {
        EXPECT_FALSE(*imported) << "a song of percussion only has nothing to place";
        return;
    }
    ASSERT_TRUE(*imported);
    const char* probe = std::getenv("TQ_SONG_PROBE");
    const bool verbose = probe && probe[0] == 'v';
    for (int zoom : {1, 2}) {
        const TSongTouchCount count = CountSongTouches(view, zoom, PageStep(song.song),
                                                       verbose ? "probed_" + std::string(song.song) : "");
        if (verbose)
            tqtest::Figures("%s zoom %d: %zu touches\n%s", song.song, zoom, count.touches, count.listed.c_str());
        const int allowed = zoom == 1 ? song.zoom1 : song.zoom2;
        EXPECT_LE(count.touches, static_cast<std::size_t>(allowed)) << "zoom " << zoom << ":\n"
                                                                    << count.listed;
        if (count.touches < static_cast<std::size_t>(allowed))
            tqtest::Figures("%s zoom %d: %zu touches, %d allowed: lower its line\n", song.song, zoom,
                            count.touches, allowed);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, SongPages, ::testing::ValuesIn(kSongTouches),
                         [](const ::testing::TestParamInfo<TSongTouches>& info) { return std::string(info.param.song); });

// busy_schedule's pages with their rows stretched half as high again (the
// page's vertical rate 1.5), where the heads, flags, rests, signs and dots
// grow with the spaces, probed at zoom 1 and 2 as SongPages probes them:
// no touch at all.
TEST(SongPagesStretched, NoInkOfOneElementTouchesAnother) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    TMainControl view;
    const std::optional<bool> imported = ImportInstalledSong(view, "busy_schedule");
    if (!imported)
        GTEST_SKIP() << "openttd-openmsx is not installed";
    ASSERT_TRUE(*imported);
    for (int zoom : {1, 2}) {
        const TSongTouchCount count = CountSongTouches(
            view, zoom, 1, std::getenv("TQ_TEST_PNG_DIR") ? "stretched_busy_schedule" : "", 1.5f);
        EXPECT_EQ(count.touches, 0u) << "zoom " << zoom << ":\n" << count.listed;
    }
}

// An engraver fills every page before the last to its foot: the rows the
// systems leave go between their staves and between the systems, not under
// the last one. boogi_marabi's pages held two systems of four staves over up
// to 12 blank rows of 40 (a third of the page), city_blues' first page two
// over 9, keep_on_rolling's pages one system of ten staves over 3 to 8; a
// page's last staff stands two rows above the grid's foot, so that under one
// and a half rows of blank is full (6 spaces under the last ink, which low
// notes take in part). The last page keeps its music at the top, and every
// page keeps its systems: as many pages as before, and each system the score
// commands walk (Bow Direction, Verify Beats, Part Breakdown: the rows from a
// system's bracket to the end it records) holds one clef of every staff of
// the song, none of the next system's. A last page of one system after a
// page of three takes one of them where the page before stays as full:
// no_work_song ended on one system under a page of three, and ends on two
// under two; moo_redfarn's page before would be left a seventh blank, so it
// keeps its three.
TEST(SongPagesFill, PagesBeforeTheLastAreFilledToTheirFoot) {
    struct TFill {
        const char* song;
        std::size_t pages;  // as many as before: the fill moves no system
        std::size_t staves; // the song's parts
        std::size_t last;   // the systems on the last page
    };
    const TFill songs[] = {{"boogi_marabi_redfarn", 10, 4, 2}, {"city_blues_redfarn", 5, 4, 2},
                           {"keep_on_rolling", 48, 10, 1},     {"no_work_song_redfarn", 10, 4, 2},
                           {"moo_redfarn", 9, 3, 1}};
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (const TFill& song : songs) {
        SCOPED_TRACE(song.song);
        TMainControl view;
        const std::optional<bool> imported = ImportInstalledSong(view, song.song);
        if (!imported)
            GTEST_SKIP() << "openttd-openmsx is not installed";
        ASSERT_TRUE(*imported);
        ASSERT_EQ(view.PageSets[0].size(), song.pages);
        for (std::size_t p = 0; p + 1 < song.pages; ++p) {
            const double white = SongPageWhiteUnderInk(view, p);
            tqtest::Figures("%s page %zu: %.1f spaces blank under the music\n", song.song, p + 1, white);
            EXPECT_LE(white, 6.0) << "page " << p + 1 << ": spaces blank under its last system";
        }
        EXPECT_GT(SongPageWhiteUnderInk(view, song.pages - 1), 6.0) << "the last page keeps its music at the top";

        TMainScore* shown = frmMainTQ;
        frmMainTQ = &view;
        for (std::size_t p = 0; p < song.pages; ++p) {
            view.CurPage = static_cast<int>(p);
            std::size_t clefs = 0, systems = 0;
            for (int r = 0; r < view.Rows; ++r)
                clefs += IsClefCell(view.PageSets[0][p][static_cast<std::size_t>(r)][0]) ? 1 : 0;
            for (int r = 0; r < view.Rows; ++systems) {
                int first = r, last = r;
                if (GetRowGroupRange(first, last, 0) < 0 || last < r)
                    break;
                std::size_t held = 0;
                for (int k = first; k <= last; ++k)
                    held += IsClefCell(view.PageSets[0][p][static_cast<std::size_t>(k)][0]) ? 1 : 0;
                EXPECT_EQ(held, song.staves) << "page " << p + 1 << ", the system of rows " << first << "-" << last;
                r = last + 1;
            }
            EXPECT_EQ(systems * song.staves, clefs) << "page " << p + 1 << ": every staff in a system walked";
            if (p + 1 == song.pages) {
                EXPECT_EQ(systems, song.last) << "systems on the last page";
            }
        }
        frmMainTQ = shown;
    }
}

// Every installed song has its line in the table, so none goes unprobed.
TEST(SongPagesTable, EveryInstalledSongHasItsLine) {
    const std::vector<std::filesystem::path> songs = InstalledSongs();
    if (songs.empty())
        GTEST_SKIP() << "openttd-openmsx, abcmidi or freedoom is not installed";
    for (const auto& path : songs)
        EXPECT_TRUE(std::any_of(std::begin(kSongTouches), std::end(kSongTouches),
                                [&](const TSongTouches& t) { return path.stem() == t.song; }))
            << path.stem();
}

} // namespace

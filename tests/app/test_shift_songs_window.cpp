// Tools -> Change Tone and Tools -> Transposition (Whole Score) through the
// window's menu on real songs: the openmsx songs, abcmidi's examples through
// abc2midi, freedoom's songs (each imported through the File menu) and the
// songs typed in Jianpu. Every export is read by python3-mido.
//
// Change Tone rewrites the Jianpu of a song into another key that sounds the
// same: its export is note for note the export before. Transposition moves
// every note by the interval at its onset and for its length, keeps every bar
// line and mark with its notes (each row holds its cells in their order; where
// a key signature takes more room than before, the music after it moves right
// into free columns), and the way back gives the first export again.
// Undo after either command gives the score back cell for cell.
//
// Every interval the dialog offers (half a tone to five tones, up and down) is
// tried on the typed songs and on the first song of each writer; every other
// song gets one interval up and down, a different one from song to song (the
// sanitizer build takes every third song). A song of drums only, or one whose
// import does not hold every note of its file, is counted and left out; so is
// an interval that would take a note below C0 or above the last key.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQShiftStaff.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQMovedCells.h"
#include "tests/support/TQTestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kEvery = 6;
#else
constexpr size_t kEvery = 1;
#endif

// A note of an export: onset and length in ticks, key, channel.
using TNote = std::tuple<long, long, int, int>;

std::vector<TNote> NotesOf(const tqtest::TMidoFile& f, int move = 0) {
    std::vector<TNote> out;
    for (const tqtest::TMidoNote& n : f.notes)
        out.push_back({n.on, n.length, n.channel == 9 ? n.key : n.key + move, n.channel});
    std::sort(out.begin(), out.end());
    return out;
}

// The first difference of two lists of notes, for the failure message.
std::string FirstNoteDifference(const std::vector<TNote>& want, const std::vector<TNote>& got) {
    char line[160];
    if (want.size() != got.size())
        std::snprintf(line, sizeof line, "%zu notes instead of %zu; ", got.size(), want.size());
    else
        line[0] = 0;
    std::string out = line;
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i)
        if (want[i] != got[i]) {
            std::snprintf(line, sizeof line, "note %zu: want key %d at %ld for %ld, got key %d at %ld for %ld", i,
                          std::get<2>(want[i]), std::get<0>(want[i]), std::get<1>(want[i]), std::get<2>(got[i]),
                          std::get<0>(got[i]), std::get<1>(got[i]));
            return out + line;
        }
    return out;
}

// The score with what a transposition may change blanked out: the lines and
// accidentals of the notes, the key of each clef, the height of slurs and
// tuplet brackets. What is left (every bar line, rest, length, stem, beam,
// mark and text) must be kept, in its row and order (MovedMusic).
TState WithoutPitches(TState s) {
    for (TLayer& layer : s.pages)
        for (TPage& page : layer)
            for (TCellRow& row : page)
                for (TCell& c : row) {
                    if (IsClefCell(c))
                        c.Attr = 0;
                    if (IsSlurOrTupletMarkCell(c) && !IsWestNoteCell(c))
                        c.MarkY = 0;
                    if (!IsWestNoteCell(c))
                        continue;
                    c.yAdj = 0;
                    c.Attr = c.Attr == kNoAttr ? 0 : c.Attr & ~0xFu;
                    for (TWestChord& item : c.westChordArray()) {
                        item.interval = 0;
                        item.attr = item.attr == kNoAttr ? 0 : item.attr & ~0xFu;
                    }
                    for (TCompressNote& item : c.CompressNotes()) {
                        item.value = 0;
                        item.attr = item.attr == kNoAttr ? 0 : item.attr & ~0xFu;
                    }
                }
    return s;
}

// Where a transposition gives a key signature more room than it had, the
// music after it moves right (never more than kMostRoom columns): "" when
// every row of the score holds its cells, in their order, as
// tqtest::RowMovedRight says, else the first row that does not.
constexpr int kMostRoom = 4;
std::string MovedMusic(const TState& before, const TState& after) {
    if (before.pageCount != after.pageCount)
        return "page count " + std::to_string(before.pageCount) + " vs " + std::to_string(after.pageCount);
    for (size_t l = 0; l < before.pages.size(); ++l) {
        if (before.pages[l].size() != after.pages[l].size())
            return "layer " + std::to_string(l) + ": other pages";
        for (size_t p = 0; p < before.pages[l].size(); ++p)
            for (size_t r = 0; r < before.pages[l][p].size(); ++r) {
                const std::string d = tqtest::RowMovedRight(before.pages[l][p][r], after.pages[l][p][r], kMostRoom);
                if (!d.empty())
                    return "layer " + std::to_string(l) + " page " + std::to_string(p) + " row " + std::to_string(r) +
                           ": " + d;
            }
    }
    return {};
}

// A song: a file imported through the File menu, or a song typed in Jianpu.
struct TSong {
    std::string name;
    std::filesystem::path file;
    const TTypedSong* typed = nullptr;
    TSongLayout layout = {};
};

// The score as Capture gives it, without the work field that the conversions
// leave in any cell and no score file keeps.
TState Score(const TfrmMainTQ& w) {
    TState s = Capture(w);
    for (TLayer& layer : s.pages)
        for (TPage& page : layer)
            for (TCellRow& row : page)
                for (TCell& c : row)
                    c.scratch = 0;
    return s;
}

class ShiftSongsWindow : public TEnglishWindowTest {
protected:
    void TearDown() override {
        ShiftStaffExec() = nullptr;
        TEnglishWindowTest::TearDown();
    }
    // File -> Save as MIDI into the test folder; the path, read later.
    std::string Export(const std::string& name) {
        const std::string path = (dir / (name + ".mid")).string();
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        return path;
    }
    // A fresh window holding the song (as Western staves for a file, as
    // Jianpu for a typed song); false when the import took nothing.
    bool Load(const TSong& song) {
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        CurLayer = 0;
        rec.Clear();
        if (song.typed) {
            TypeSong(*song.typed, [this](int c, int r) -> TCell& { return At(c, r); }, song.layout);
            SaveAndOpen(song.name);
            return true;
        }
        // A song of drums only leaves nothing to import; one whose import
        // does not already hold every note of the file is no test of these
        // commands.
        const std::vector<int> keys = Keys(tqtest::ReadWithMido(song.file.string()));
        if (keys.empty()) {
            ++withoutNotes;
            return false;
        }
        ImportMIDIFromMenu(song.file.string());
        QApplication::processEvents();
        const std::string imported = Export(song.name + ".import");
        if (Keys(tqtest::ReadWithMido(imported)) != keys) {
            ++notKept;
            return false;
        }
        std::filesystem::remove(imported);
        SaveAndOpen(song.name);
        return true;
    }
    // The keys of a file's notes but the drums', sorted.
    static std::vector<int> Keys(const tqtest::TMidoFile& f) {
        std::vector<int> keys;
        for (const tqtest::TMidoNote& n : f.notes)
            if (n.channel != 9)
                keys.push_back(n.key);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // The score as an undo step keeps it: the fields a score file does not
    // keep (the charset of a note cell, the font of a typed text) as the file
    // gives them back.
    void SaveAndOpen(const std::string&) {
        EXPECT_FALSE(Undo.SaveScoreSnapshot(true).empty());
        Menu("mitUndo");
    }
    std::string Messages() const {
        std::string out;
        for (const TMessageRequest& m : rec.shown)
            out += std::to_string(m.id) + " ";
        return out;
    }
    // One command of the Tools menu answered with an interval; no message.
    void Shift(const char* action, int halfTones, int dir, const std::string& what) {
        rec.Clear();
        AnswerShiftStaff(halfTones, dir);
        Menu(action);
        EXPECT_TRUE(rec.shown.empty()) << what << ": " << Messages();
    }
    void UndoBackTo(const TState& state, const std::string& what) {
        Menu("mitUndo");
        const TState now = Score(*w);
        EXPECT_TRUE(now == state) << what << ": Undo " << FirstDifference(state, now);
    }

    // The intervals tried on a song: all of them, or one up and down.
    static std::vector<std::pair<int, int>> Intervals(bool all, size_t index) {
        std::vector<std::pair<int, int>> out;
        for (int k = 1; k <= 10; ++k)
            if (all || k == int(index % 10) + 1)
                for (int dir : {0, 1})
                    out.push_back({k, dir});
        return out;
    }

    // Transposition up or down and back on the song's Western staves.
    struct TTransposed {
        std::string name;
        int move;
        std::string there, back;
    };
    void TransposeSong(const std::string& song, const std::vector<std::pair<int, int>>& intervals,
                       std::vector<TTransposed>& runs, std::string& first) {
        first = Export(song + ".west");
        const TState start = Score(*w);
        const TState shape = WithoutPitches(start);
        // A staff reads no note below C0 (key 12) nor above the last key:
        // an interval that would take a note there is not tried.
        int low = 127, high = 0;
        for (const tqtest::TMidoNote& n : tqtest::ReadWithMido(first).notes)
            if (n.channel != 9) {
                low = std::min(low, n.key);
                high = std::max(high, n.key);
            }
        for (const auto& [k, dir] : intervals) {
            if ((dir == 0 && high + k > 127) || (dir == 1 && low - k < 12)) {
                ++outOfRange;
                continue;
            }
            const std::string what = song + " transposed " + std::to_string(k) + (dir ? " down" : " up");
            Shift("mitTransposeToneAll", k, dir, what);
            const TState there = Score(*w);
            EXPECT_EQ(MovedMusic(shape, WithoutPitches(there)), "") << what;
            TTransposed run{what, dir ? -k : k, Export(song + ".t" + std::to_string(k) + "." + std::to_string(dir)), ""};
            Shift("mitTransposeToneAll", k, 1 - dir, what + " and back");
            run.back = Export(song + ".b" + std::to_string(k) + "." + std::to_string(dir));
            runs.push_back(run);
            UndoBackTo(there, what + " and back");
            UndoBackTo(start, what);
        }
    }
    // Change Tone up or down on the song's Jianpu.
    void ChangeToneSong(const std::string& song, const std::vector<std::pair<int, int>>& intervals,
                        std::vector<std::pair<std::string, std::string>>& runs, std::string& first) {
        first = Export(song + ".jianpu");
        const TState start = Score(*w);
        for (const auto& [k, dir] : intervals) {
            const std::string what = song + " changed tone " + std::to_string(k) + (dir ? " down" : " up");
            Shift("mitChangeToneAllPages", k, dir, what);
            runs.push_back({what, Export(song + ".c" + std::to_string(k) + "." + std::to_string(dir))});
            UndoBackTo(start, what);
        }
    }

    // The key texts of the first page and the rows holding a time signature.
    std::vector<std::tuple<int, int, std::string>> KeyTexts() {
        std::vector<std::tuple<int, int, std::string>> out;
        for (int r = 0; r < w->Rows; ++r)
            for (int c = 0; c < w->Cols; ++c)
                if (IsJianpuKeyTextCell(At(c, r)))
                    out.push_back({r, c, std::string(At(c, r).Text())});
        return out;
    }
    // A typed song, now Western, back to Jianpu; Change Tone there rewrites
    // the key where the conversion wrote it. The exports of both, for the
    // caller to read.
    void BackToJianpu(const std::string& song, std::vector<std::string>& exports) {
        rec.Clear();
        Menu("mitWesternToChineseAllPages");
        EXPECT_TRUE(rec.shown.empty()) << song << " back to Jianpu: " << Messages();
        SaveAndOpen(song);
        exports.push_back(Export(song + ".round"));
        const auto keys = KeyTexts();
        ASSERT_FALSE(keys.empty()) << song << " back to Jianpu has no key text";
        Shift("mitChangeToneAllPages", 2, 0, song + " back to Jianpu, changed tone");
        const auto changed = KeyTexts();
        ASSERT_EQ(changed.size(), keys.size()) << song << ": key texts written or lost";
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(std::get<0>(changed[i]), std::get<0>(keys[i])) << song << ": the key text moved";
            EXPECT_EQ(std::get<1>(changed[i]), std::get<1>(keys[i])) << song << ": the key text moved";
        }
        exports.push_back(Export(song + ".roundchanged"));
    }

    // Both commands on a song; false when it was skipped (nothing imported).
    bool RunSong(const TSong& song, bool all, size_t index) {
        if (!Load(song))
            return false;
        const auto intervals = Intervals(all, index);
        std::vector<TTransposed> transposed;
        std::vector<std::pair<std::string, std::string>> changed;
        std::string west, jianpu;
        std::vector<std::string> round; // a typed song back in Jianpu, and changed tone there
        if (song.typed) {
            ChangeToneSong(song.name, intervals, changed, jianpu);
            rec.Clear();
            Menu("mitChinesToWesternAllPages");
            EXPECT_TRUE(rec.shown.empty()) << song.name << " to Western: " << Messages();
            SaveAndOpen(song.name);
            TransposeSong(song.name, intervals, transposed, west);
            BackToJianpu(song.name, round);
        } else {
            TransposeSong(song.name, intervals, transposed, west);
            Menu("mitWesternToChineseAllPages");
            SaveAndOpen(song.name);
            ChangeToneSong(song.name, intervals, changed, jianpu);
        }
        // Every export read in one run of the reader.
        std::vector<std::string> paths = {west, jianpu};
        for (const TTransposed& t : transposed) {
            paths.push_back(t.there);
            paths.push_back(t.back);
        }
        for (const auto& c : changed)
            paths.push_back(c.second);
        paths.insert(paths.end(), round.begin(), round.end());
        const std::vector<tqtest::TMidoFile> files = tqtest::ReadAllWithMido(paths);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(files[i].ok) << paths[i] << ": " << files[i].text;
        const auto westNotes = NotesOf(files[0]), jianpuNotes = NotesOf(files[1]);
        EXPECT_FALSE(westNotes.empty()) << song.name;
        size_t at = 2;
        for (const TTransposed& t : transposed) {
            const auto there = NotesOf(files[at++]);
            const auto want = NotesOf(files[0], t.move);
            EXPECT_TRUE(there == want) << t.name << ": " << FirstNoteDifference(want, there);
            const auto back = NotesOf(files[at++]);
            EXPECT_TRUE(back == westNotes) << t.name << " and back: " << FirstNoteDifference(westNotes, back);
        }
        for (const auto& c : changed) {
            const auto got = NotesOf(files[at++]);
            EXPECT_TRUE(got == jianpuNotes) << c.first << ": " << FirstNoteDifference(jianpuNotes, got);
        }
        if (song.typed) {
            // Jianpu -> Western plays the Jianpu's notes; back to Jianpu, and
            // a Change Tone there, too.
            EXPECT_TRUE(westNotes == jianpuNotes) << song.name << " to Western: " << FirstNoteDifference(jianpuNotes, westNotes);
            for (const char* what : {"back to Jianpu", "back to Jianpu, changed tone"}) {
                const auto got = NotesOf(files[at++]);
                EXPECT_TRUE(got == jianpuNotes) << song.name << " " << what << ": " << FirstNoteDifference(jianpuNotes, got);
            }
        }
        for (const std::string& p : paths)
            std::filesystem::remove(p);
        return true;
    }

    // The songs of a list in one of kChunks parts (under the sanitizers
    // every sixth song only, or where its import does not hold every note
    // the next one that does): the list's first song with every interval
    // (not under the sanitizers), each other one with one interval up and down.
    void RunAll(const std::vector<TSong>& songs, const char* writer, int chunk = 0, int chunks = 1,
                bool allOnEvery = false) {
        if (songs.empty())
            GTEST_SKIP() << writer << " is not installed";
        int run = 0, taken = 0;
        for (size_t i = 0; i < songs.size(); i += kEvery) {
            if (int((i / kEvery) % size_t(chunks)) != chunk)
                continue;
            ++taken;
            bool ran = false;
            for (size_t j = i; j < std::min(i + kEvery, songs.size()) && !ran; ++j) {
                SCOPED_TRACE(songs[j].name);
                ran = RunSong(songs[j], allOnEvery || (j == 0 && kEvery == 1), j);
            }
            run += ran ? 1 : 0;
        }
        tqtest::Figures("%s, part %d: %d songs, %d run, %d without notes, %d whose import does not hold every note, "
                        "%d transpositions out of the keys' range\n",
                        writer, chunk, taken, run, withoutNotes, notKept, outOfRange);
        if (taken > 0) {
            EXPECT_GT(run, 0);
        }
    }
    static std::vector<TSong> Files(const std::vector<std::filesystem::path>& paths) {
        std::vector<TSong> out;
        for (const auto& p : paths)
            out.push_back({p.stem().string(), p});
        return out;
    }

    tqtest::TempDir dir;
    int outOfRange = 0, withoutNotes = 0, notKept = 0;
};

TEST_F(ShiftSongsWindow, TypedSongsKeepTheirMusicThroughBothCommands) {
    RunAll({{"songbie", {}, &SongBie()}, {"birthday", {}, &HappyBirthday()}}, "typed songs", 0, 1, true);
}

// The typed songs as singers lay them out (SongLayouts): Auld Lang Syne in
// 1=F from its pick-up with three verses, and 送别 with its tie in the row
// above a note, each in every layout.
class ShiftTypedSongLayouts : public ShiftSongsWindow, public ::testing::WithParamInterface<TSongLayout> {};

TEST_P(ShiftTypedSongLayouts, KeepTheirMusicThroughBothCommands) {
    SCOPED_TRACE(GetParam().name);
    RunAll({{"auld", {}, &AuldLangSyne(), GetParam()}, {"songbie", {}, &SongBie(), GetParam()}}, "typed songs", 0, 1,
           kEvery == 1);
}

// Jianpu -> Western -> Jianpu gives the key line back as it was typed: the
// key text in column 0 and the time signature in its column, both in the row
// the singer wrote them in, however many rows stand between it and the notes;
// Change Tone then rewrites the key in that cell.
TEST_P(ShiftTypedSongLayouts, RoundTripGivesTheKeyLineBackAsTyped) {
    SCOPED_TRACE(GetParam().name);
    for (const TTypedSong* song : {&AuldLangSyne(), &SongBie()}) {
        ASSERT_TRUE(Load({song->key, {}, song, GetParam()}));
        const int keyRow = song->lines.front().row - 1;
        auto keyLine = [&](const char* when) {
            std::vector<std::tuple<int, int, std::string>> texts;
            for (const auto& [r, c, text] : KeyTexts())
                texts.push_back({r, c, std::string(1, text.back())});
            const std::vector<std::tuple<int, int, std::string>> typed = {{keyRow, 0, std::string(1, song->key.back())}};
            EXPECT_EQ(texts, typed) << song->key << " " << when;
            std::vector<std::pair<int, int>> times;
            for (int r = 0; r < w->Rows; ++r)
                for (int c = 0; c < w->Cols; ++c)
                    if (IsTimeSignatureCell(At(c, r)))
                        times.push_back({r, c});
            const std::vector<std::pair<int, int>> typedTime = {{keyRow, song->timeCol}};
            EXPECT_EQ(times, typedTime) << song->key << " " << when << ": the time signature";
        };
        keyLine("as typed");
        Menu("mitChinesToWesternAllPages");
        Menu("mitWesternToChineseAllPages");
        keyLine("after Jianpu -> Western -> Jianpu");
        Shift("mitChangeToneAllPages", 2, 1, song->key + " changed tone down a tone");
        const auto changed = KeyTexts();
        ASSERT_EQ(changed.size(), 1u) << song->key << " " << testing::PrintToString(changed);
        EXPECT_EQ(std::make_pair(std::get<0>(changed[0]), std::get<1>(changed[0])), std::make_pair(keyRow, 0))
            << song->key << ": the changed key stands where the key was typed";
    }
}

INSTANTIATE_TEST_SUITE_P(Layout, ShiftTypedSongLayouts, ::testing::ValuesIn(SongLayouts()),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

// Each writer's songs in parts, so that each part is a test of a sensible time.
constexpr int kChunks = 12;

class ShiftSongsWindowParts : public ShiftSongsWindow, public ::testing::WithParamInterface<int> {};

TEST_P(ShiftSongsWindowParts, OpenmsxSongsKeepTheirMusicThroughBothCommands) {
    RunAll(Files(tqtest::OpenmsxSongs()), "openttd-openmsx", GetParam(), kChunks);
}

TEST_P(ShiftSongsWindowParts, AbcExamplesKeepTheirMusicThroughBothCommands) {
    RunAll(Files(tqtest::AbcExampleSongs()), "abcmidi", GetParam(), kChunks);
}

TEST_P(ShiftSongsWindowParts, FreedoomSongsKeepTheirMusicThroughBothCommands) {
    RunAll(Files(tqtest::FreedoomSongs()), "freedoom", GetParam(), kChunks);
}

INSTANTIATE_TEST_SUITE_P(Part, ShiftSongsWindowParts, ::testing::Range(0, kChunks));

} // namespace

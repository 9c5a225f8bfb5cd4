// A damaged MIDI file is imported whole, or in part with a word on what was
// left out, or refused with the score exactly as it was: never changed and
// then called "wrong format".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/modTQBinFile.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

using tqtest::SmfFile;
using tqtest::TSmfTrack;

namespace {

// Id of the report that refuses a file; ImportEach requires that a file given this report leaves
// the score unchanged and that ImportMIDIFile returns false.
constexpr int kWrongFormat = 1045;
// Id of the report that only a part of the file was read; it must come with a changed score and a
// true result, and its text must hold the file's path.
constexpr int kPartRead = 4312;

struct TDamage {
    std::string name;
    std::string bytes;
    bool lossTold = false; // something of the file is surely lost: the import says so or is refused
};

class MidiDamagedImport : public ::testing::Test {
protected:
    // Reports go to boxes_ so that Ids() sees them, and the id handler and import hooks are
    // cleared so that no test inherits those of another.
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        SetMessageByIdHandler(nullptr);
        MIDIImportHooks() = {};
    }
    void TearDown() override { SetMessageBoxes(nullptr); }

    // Saves the score in the binary format and reads the file back whole, so that comparing two
    // such strings tests whether an import changed anything.
    std::string ScoreBytes(TMainScore& score, const char* name) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(SaveBinaryScore(path, &score, false));
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& r : boxes_.shown)
            ids.push_back(r.id);
        return ids;
    }
    static bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    // Imports each damaged file onto a score of its own and checks that the
    // score is either the file's (with no word of a wrong format) or the one
    // it was, byte for byte. Returns how many of them were taken in part.
    int ImportEach(const std::vector<TDamage>& damages) {
        int partly = 0;
        // Each damage gets a fresh fixture with a row of notes, so an unchanged score is not an
        // empty one and one import cannot affect the next comparison.
        for (const TDamage& d : damages) {
            SCOPED_TRACE(d.name);
            TScoreFixture fx(40, 30);
            fx.Row(6, "&G W:3@2 W:3@2 W:3@2");
            const std::string before = ScoreBytes(fx.Score(), "before.mus");
            const std::string path = (dir_ / "song.mid").string();
            tqtest::WriteBytesFile(path, d.bytes);
            // Cleared after the score is saved, so that only the reports of this import are
            // checked.
            boxes_.Clear();
            TMIDIReader reader;
            const bool placed = reader.ImportMIDIFile(path);
            const std::vector<int> ids = Ids();
            const bool changed = ScoreBytes(fx.Score(), "after.mus") != before;
            if (Has(ids, kWrongFormat)) {
                EXPECT_FALSE(changed) << "the score changed and the file was called wrong";
                EXPECT_FALSE(placed);
            }
            // A changed score must not come with any id that goes with a refused import: wrong
            // format, 3722 as for a file of no notes, 1044 as for a missing file, or 3721.
            if (changed) {
                for (int refused : {kWrongFormat, 3721, 3722, 1044})
                    EXPECT_FALSE(Has(ids, refused)) << refused;
            }
            // A damage that surely loses bytes passes either with the part-read report, or as a
            // refusal that has an unchanged score, a false result and at least one report.
            if (d.lossTold) {
                EXPECT_TRUE(Has(ids, kPartRead) || (!changed && !placed && !ids.empty()))
                    << "a part taken without a word";
            }
            if (Has(ids, kPartRead)) {
                ++partly;
                EXPECT_TRUE(changed && placed) << "a part was said to be placed";
                for (const auto& r : boxes_.shown) {
                    if (r.id == kPartRead) {
                        EXPECT_NE(r.text.find(path), std::string::npos) << r.text;
                    }
                }
            }
        }
        return partly;
    }

    TMessageRecorder boxes_;
    tqtest::TempDir dir_;
};

// Three tracks of a format-1 file: tempo, then two of notes.
std::string SmallSong() {
    TSmfTrack tempo, upper, lower;
    tempo.Ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).End();
    for (int key : {72, 74, 76, 77, 79, 77, 76, 74})
        upper.Note(0, key, 480);
    upper.End();
    for (int key : {48, 55, 52, 55})
        lower.Note(0, key, 960);
    lower.End();
    return SmfFile(1, 480, {tempo, upper, lower});
}

} // namespace

TEST_F(MidiDamagedImport, EveryCutAndBrokenByteOfASmallSong) {
    const std::string song = SmallSong();
    std::vector<TDamage> damages;
    // Every prefix from 0 to size-1 bytes is tried; each one lacks at least the last byte, so
    // lossTold is true.
    for (std::size_t n = 0; n < song.size(); ++n)
        damages.push_back({"cut to " + std::to_string(n) + " bytes", song.substr(0, n), true});
    for (std::size_t at = 0; at < song.size(); ++at)
        for (const char b : {'\xFF', '\x80', '\xF4'}) {
            std::string broken = song;
            broken[at] = b;
            damages.push_back({"byte " + std::to_string(at) + " made " + std::to_string(uint8_t(b)), broken});
        }
    EXPECT_GT(ImportEach(damages), 0) << "some damaged files are taken in part";
}

TEST_F(MidiDamagedImport, ASongCutInItsSecondTrackKeepsItsFirstAndNamesTheRest) {
    const std::string song = SmallSong();
    // The second track of notes starts after the first two chunks.
    const std::size_t third = song.rfind("MTrk");
    ASSERT_NE(third, std::string::npos);
    const std::string path = (dir_ / "cut.mid").string();
    // cut inside the second track (track 2), which leaves track 3 out
    tqtest::WriteBytesFile(path, song.substr(0, third - 20));
    TScoreFixture fx(40, 30);
    TMIDIReader reader;
    EXPECT_TRUE(reader.ImportMIDIFile(path));
    ASSERT_EQ(Ids(), std::vector<int>{kPartRead});
    EXPECT_EQ(boxes_.shown[0].kind, mkWarning);
    EXPECT_NE(boxes_.shown[0].text.find(" 2-3\n" + path), std::string::npos) << boxes_.shown[0].text;
    // the notes of track 2 before the cut are on the score
    int notes = 0;
    for (const TPage& page : fx.Score().PageSets[0])
        for (const TCellRow& row : page)
            for (const TCell& c : row)
                notes += IsWestNoteCell(c, 1) ? 1 : 0;
    // Only the upper track's notes before the cut can be placed; chord notes are not counted here.
    EXPECT_GE(notes, 3);
}

TEST_F(MidiDamagedImport, RealSongsDamagedInSeveralWays) {
    std::vector<std::filesystem::path> songs = tqtest::OpenmsxSongs();
    if (songs.empty())
        GTEST_SKIP() << "no openmsx songs installed";
    // Only the first three songs found are damaged.
    songs.resize(std::min<std::size_t>(songs.size(), 3));
    std::vector<TDamage> damages;
    for (const auto& song : songs) {
        std::ifstream in(song, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = song.filename().string();
        ASSERT_GT(bytes.size(), 200u) << name;
        // Cuts at 1/8 to 7/8 of the length; for example, a file of 800 bytes is cut at 100, 200, …
        // 700 bytes.
        for (int eighth = 1; eighth < 8; ++eighth)
            damages.push_back(
                {name + " cut at " + std::to_string(eighth) + "/8", bytes.substr(0, bytes.size() * eighth / 8), true});
        std::string run = bytes;
        std::fill_n(run.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), 16, '\xFF');
        damages.push_back({name + " with 16 bytes of FF in the middle", run});
        std::string flipped = bytes;
        // Bytes 30, 127, 224 and so on are flipped; starting at 30 leaves the 14-byte header and
        // the first chunk's 8-byte header intact.
        for (std::size_t i = 30; i < flipped.size(); i += 97)
            flipped[i] = static_cast<char>(flipped[i] ^ 0x80);
        damages.push_back({name + " with every 97th byte's top bit flipped", flipped});
        std::string longChunk = bytes;
        const std::size_t firstTrack = longChunk.find("MTrk");
        ASSERT_NE(firstTrack, std::string::npos);
        // The first track's length field becomes 0x7FFFFFFF, far past the end of any of these
        // files.
        longChunk.replace(firstTrack + 4, 4, "\x7F\xFF\xFF\xFF");
        damages.push_back({name + " whose first track claims 2 GB", longChunk});
        std::string moreTracks = bytes;
        // Byte 11 is the low byte of the header's track count, so adding 3 declares three tracks
        // that the file does not hold.
        moreTracks[11] = static_cast<char>(moreTracks[11] + 3);
        damages.push_back({name + " declaring three tracks more", moreTracks});
    }
    EXPECT_GT(ImportEach(damages), 0);
}

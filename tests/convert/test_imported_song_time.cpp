// Imported songs keep every note's time through the whole path of a user: the
// import of a MIDI file written by python3-mido, its play list as Western, the
// conversion to Jianpu and its play list, the way back, and the exports read
// with mido. The times expected are those of the music: each note's beat under
// the file's tempo.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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
#include "render/modTQMainView.h"
#include "tests/convert/TQPlayedNotes.h"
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
        J2WServices.SetRowClef = [](int col, int row, int clef) {
            int oldClef = 0;
            SetRowClef(col, row, clef, oldClef, true);
        };
        J2WServices.FlipStems = [](int layer, int col, int row) { return FlipStems(layer, col, row, false); };
        view_.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        Undo.ClearUndoFiles();
    }
    void TearDown() override {
        J2WServices = {};
        frmMainTQ = previous_;
        frmPlay = nullptr;
        GroupRows.clear();
        ClearKeyAccidTable();
        Undo.ClearUndoFiles();
        SetMessageBoxes(nullptr);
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

    TMainView view_;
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

// A MIDI file whose key signature changes partway through, through the whole
// path: imported onto a new score, exported, converted Western -> Jianpu,
// exported, converted back Jianpu -> Western and exported again. The notes
// after the change are spelt in the new key with no accidental, under staff
// headers that show it; the Jianpu says the new "1="; every export, read by
// python3-mido, strikes every note of the file at its tick and carries the key
// signature at the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "convert/modTQConvertW2J.h"
#include "convert/modTQW2JWindow.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "edit/modTQMainControl.h"
#include "tests/convert/TQConvertServices.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// A piece in two keys: the mido name and sharps of each, the key code its
// staff headers carry, the Jianpu key text, the time signature, the bar the
// second key starts, and a scale of each key the right hand walks in quarters
// (the left hand holds the tonic a bar); where `restAtChange`, both hands rest
// on the first beat of the second key, and where `heldEnd` the right hand
// holds the tonic through the last bar.
struct TKeyPiece {
    const char* name;
    const char* keys[2];  // as mido names them
    int sharps[2];
    int codes[2];         // staff header key codes
    const char* jianpu[2];
    int beatsABar;
    int changeBar;        // first bar of the second key, from 1
    int bars;
    std::vector<int> scales[2];
    int tonics[2];
    bool restAtChange = false;
    bool heldEnd = false;
};

const std::vector<TKeyPiece> kPieces = {
    // E flat major turning to E major at bar 9: G sharp, C sharp and D sharp
    // are the key's, never A flat, D flat or E flat.
    {"eflat_to_e", {"Eb", "E"}, {-3, 4}, {8, 4}, {"1=Eb", "1=E"}, 4, 9, 16,
     {{63, 65, 67, 68, 70, 72, 74, 75}, {64, 66, 68, 69, 71, 73, 75, 76}}, {51, 52}},
    // F major turning to D major at bar 5 in 3/4: F sharp and C sharp, and
    // B natural without a sign.
    {"f_to_d", {"F", "D"}, {-1, 2}, {6, 2}, {"1=F", "1=D"}, 3, 5, 8,
     {{65, 67, 69, 70, 72, 74, 76, 77}, {62, 64, 66, 67, 69, 71, 73, 74}}, {53, 50}},
    // D major turning to B flat major at bar 9 in 3/4, a beat's rest at the
    // change, ending on a dotted half B flat: the change stands at the bar,
    // not at the first note after it, and the last bar keeps its note.
    {"d_to_bflat", {"D", "Bb"}, {2, -2}, {2, 7}, {"1=D", "1=Bb"}, 3, 9, 16,
     {{62, 64, 66, 67, 69, 71, 73, 74}, {58, 60, 62, 63, 65, 67, 69, 70}}, {50, 46}, true, true},
};

// Every note-on of a file as (onset in quarters times `scale`, key), in order.
std::vector<std::pair<long, int>> NoteOns(const tqtest::TMidoFile& f, long scale) {
    std::vector<std::pair<long, int>> v;
    for (const tqtest::TMidoNote& n : f.notes)
        v.push_back({n.on * scale / f.ticksPerBeat, n.key});
    std::sort(v.begin(), v.end());
    return v;
}

class ImportedKeyChanges : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        previous_ = frmMainTQ;
        frmMainTQ = &view_;
        frmPlay = &play_;
        tqtest::GiveConverterTheWindowsServices();
    }
    // A new score for the next piece.
    void Fresh() {
        view_.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        GroupRows.clear();
        ClearKeyAccidTable();
        Undo.ClearUndoFiles();
    }
    void TearDown() override { tqtest::EndConversionTest(previous_); }
    tqtest::TMidoFile Export(const std::string& name, bool west) {
        play_.PlayWest = west;
        play_.PlayRule = prAllStaffs;
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(SaveMIDIFile(path));
        return tqtest::ReadWithMido(path);
    }

    tqtest::TempDir dir_;
    TMessageRecorder boxes_;
    TPlayState play_;
    TMainControl view_;
    TMainScore* previous_ = nullptr;
};

TEST_F(ImportedKeyChanges, NotesHeadersJianpuAndExportFollowTheFilesKey) {
    for (const TKeyPiece& p : kPieces) {
        SCOPED_TRACE(p.name);
        Fresh();
        const int changeBeat = (p.changeBar - 1) * p.beatsABar;
        std::string body = "at(0, 0, mido.MetaMessage('time_signature', numerator=" + std::to_string(p.beatsABar) +
                           ", denominator=4))\n"
                           "at(0, 0, mido.MetaMessage('key_signature', key='" + p.keys[0] + "'))\n"
                           "at(0, " + std::to_string(changeBeat) + ", mido.MetaMessage('key_signature', key='" +
                           p.keys[1] + "'))\n";
        auto note = [&](int track, int key, int beat, int beats) {
            body += "note(" + std::to_string(track) + ", " + std::to_string(track - 1) + ", " + std::to_string(key) +
                    ", " + std::to_string(beat) + ", " + std::to_string(beats) + ")\n";
        };
        int notes[2] = {0, 0}; // notes (heads) in each key
        for (int bar = 0; bar < p.bars; ++bar) {
            const int k = bar + 1 >= p.changeBar ? 1 : 0;
            const int from = bar * p.beatsABar;
            const bool rest = p.restAtChange && bar + 1 == p.changeBar;
            if (p.heldEnd && bar + 1 == p.bars) {
                note(1, p.scales[k].front(), from, p.beatsABar);
                ++notes[k];
            } else {
                for (int b = rest ? 1 : 0; b < p.beatsABar; ++b) {
                    const int step = (from + b) % 14;
                    note(1, p.scales[k][static_cast<std::size_t>(step < 8 ? step : 14 - step)], from + b, 1);
                    ++notes[k];
                }
            }
            note(2, p.tonics[k], rest ? from + 1 : from, rest ? p.beatsABar - 1 : p.beatsABar);
            ++notes[k];
        }
        const std::string midi = (dir_ / (std::string(p.name) + ".mid")).string();
        ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), midi, body));
        const tqtest::TMidoFile file = tqtest::ReadWithMido(midi);
        ASSERT_TRUE(file.ok) << file.text;
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(midi));

        // Every note head under the key of its staff's header, with no sign:
        // each scale is its key's; the heads under each key are that key's bars'.
        int heads[2] = {0, 0}, signs = 0, otherKeys = 0;
        bool secondBefore = false, firstAfterSecond = false;
        for (const TPage& page : view_.PageSets[0])
            for (const TCellRow& row : page) {
                if (row.empty() || !IsClefCell(row[0]))
                    continue;
                const int code = static_cast<int>(row[0].Attr & 0xFFu);
                const int k = code == p.codes[0] ? 0 : code == p.codes[1] ? 1 : -1;
                for (const TCell& c : row) {
                    if (!IsWestNoteCell(c, 1))
                        continue;
                    if (k < 0) {
                        ++otherKeys;
                        continue;
                    }
                    secondBefore = secondBefore || (k == 0 && heads[1] > 0);
                    firstAfterSecond = firstAfterSecond || (k == 1 && heads[0] < notes[0]);
                    heads[k] += 1 + static_cast<int>(c.westChordArray().size());
                    signs += (c.Attr & 0xFu) != 0;
                    for (const TWestChord& w : c.westChordArray())
                        signs += (w.attr & 0xFu) != 0;
                }
            }
        EXPECT_EQ(otherKeys, 0) << "notes under a header of neither key";
        EXPECT_EQ(heads[0], notes[0]) << "heads under the first key";
        EXPECT_EQ(heads[1], notes[1]) << "heads under the second key";
        EXPECT_EQ(signs, 0) << "accidentals the keys do not need";
        EXPECT_FALSE(secondBefore || firstAfterSecond) << "the second key's systems follow the first's";

        // Each export strikes the file's notes at their ticks and carries
        // both keys, the second at the bar it starts.
        auto exported = [&](const std::string& what, bool west) {
            SCOPED_TRACE(what);
            const tqtest::TMidoFile f = Export(std::string(p.name) + "." + what + ".mid", west);
            ASSERT_TRUE(f.ok) << f.text;
            EXPECT_EQ(NoteOns(f, 4 * 480), NoteOns(file, 4 * 480)) << "the notes of the file at their ticks";
            EXPECT_EQ(f.keys, (std::vector<int>{p.sharps[0], p.sharps[1]}));
            EXPECT_EQ(f.keyTicks, (std::vector<long>{0, static_cast<long>(changeBeat) * f.ticksPerBeat}));
        };
        exported("import", true);

        // As Jianpu the new key is told where it starts, and the export follows it.
        W2JConverter.ConvertW2JAllPages(0, false);
        std::vector<std::string> texts;
        for (const TPage& page : view_.PageSets[0])
            for (const TCellRow& row : page)
                for (const TCell& c : row)
                    if (IsJianpuKeyTextCell(c) && (texts.empty() || texts.back() != c.Text()))
                        texts.push_back(c.Text());
        EXPECT_EQ(texts, (std::vector<std::string>{p.jianpu[0], p.jianpu[1]})) << "the Jianpu key texts in order";
        exported("jianpu", false);

        // Back to Western: the staff headers take each key again.
        TConvertJ2W j2w;
        j2w.ConvertJ2WAllPages(0, false);
        exported("western", true);
    }
}

} // namespace

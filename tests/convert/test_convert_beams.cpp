// Beams of an imported score after it is converted to Jianpu and back: a bar
// counted in eighths is beamed as its signature groups them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "convert/modTQConvertW2J.h"
#include "convert/modTQW2JWindow.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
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

class ConvertedBeams : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        previous_ = frmMainTQ;
        frmMainTQ = &view_;
        frmPlay = &play_;
        view_.NewScore();
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        Undo.ClearUndoFiles();
        tqtest::GiveConverterTheWindowsServices();
    }
    void TearDown() override {
        tqtest::EndConversionTest(previous_);
    }
    bool Import(const std::string& body) {
        const std::string path = (dir_.path() / "in.mid").string();
        if (!tqtest::WriteWithMido(dir_.path(), path, body))
            return false;
        TMIDIReader reader;
        return reader.ImportMIDIFile(path);
    }
    // The beams of the first staff of page 0, note by note: "[" starts a
    // group, "]" ends it, "-" inside one or a lone flag, "." a note of no
    // flag; "|" a bar line.
    std::string Beams() {
        std::string out;
        for (const TCellRow& row : view_.PageSets[0][0]) {
            if (row.empty() || !IsClefCell(row[0]))
                continue;
            for (std::size_t c = 1; c < row.size(); ++c) {
                const TCell& cell = row[c];
                if (IsBarLineCell(cell))
                    out += '|';
                else if (IsWestNoteCell(cell, 1))
                    out += (cell.option & 0x2u) ? '[' : (cell.option & 0x4u) ? ']' : IsFlaggedWestNoteCode(cell.Note) ? '-' : '.';
            }
            break;
        }
        return out;
    }
    // The note-ons of the score's export: tick (of 480 a quarter) and key.
    std::vector<std::pair<long, int>> NoteOns(bool west) {
        play_.PlayWest = west;
        play_.PlayRule = prAllStaffs;
        const std::string out = (dir_.path() / "out.mid").string();
        EXPECT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile read = tqtest::ReadWithMido(out);
        EXPECT_TRUE(read.ok) << read.text;
        std::vector<std::pair<long, int>> ons;
        for (const tqtest::TMidoNote& n : read.notes)
            ons.push_back({n.on * 480 / read.ticksPerBeat, n.key});
        std::sort(ons.begin(), ons.end());
        return ons;
    }

    TMainControl view_;
    tqtest::TempDir dir_;
    TMessageRecorder boxes_;
    TPlayState play_;
    TMainScore* previous_ = nullptr;
};

// Bars of eighths imported, converted to Jianpu and back: each bar is beamed
// as its own signature groups its eighths (7/8 2+2+3, 2/4 by the quarter,
// 6/8 by the dotted quarter), on a system of one meter and on one whose meter
// changes, and every export strikes each note at its tick.
TEST_F(ConvertedBeams, EachBarIsBeamedAsItsSignatureGroupsItsEighths) {
    struct TCase {
        const char* what;
        std::vector<std::pair<int, int>> meters; // numerator, denominator of each bar
        std::string beams;
    } const cases[] = {
        {"7/8", {{7, 8}, {7, 8}, {7, 8}}, "[][][-]|[][][-]|[][][-]|"},
        {"7/8, 2/4 and 6/8", {{7, 8}, {7, 8}, {2, 4}, {6, 8}, {6, 8}}, "[][][-]|[][][-]|[][]|[-][-]|[-][-]|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        view_.NewScore();
        // Eighths G A B C over and over, a time signature where the meter changes.
        std::string body = "keys = [67, 69, 71, 72]\n";
        std::vector<std::pair<long, int>> file;
        int eighth = 0;
        for (std::size_t b = 0; b < c.meters.size(); ++b) {
            const auto [num, den] = c.meters[b];
            if (b == 0 || c.meters[b - 1] != c.meters[b])
                body += "at(0, " + std::to_string(eighth / 2.0) + ", mido.MetaMessage('time_signature', numerator=" +
                        std::to_string(num) + ", denominator=" + std::to_string(den) + "))\n";
            for (int k = 0; k < num * 8 / den; ++k, ++eighth)
                file.push_back({eighth * 240L, std::vector<int>{67, 69, 71, 72}[static_cast<std::size_t>(eighth % 4)]});
        }
        body += "for i in range(" + std::to_string(eighth) + "):\n    note(0, 0, keys[i % 4], i / 2, 1 / 2)\n";
        ASSERT_TRUE(Import(body));
        std::sort(file.begin(), file.end());
        EXPECT_EQ(Beams(), c.beams) << "imported";
        EXPECT_EQ(NoteOns(true), file) << "imported";
        W2JConverter.ConvertW2JAllPages(0, false);
        EXPECT_EQ(NoteOns(false), file) << "as Jianpu";
        TConvertJ2W j2w;
        j2w.ConvertJ2WAllPages(0, false);
        EXPECT_EQ(Beams(), c.beams) << "back as Western";
        EXPECT_EQ(NoteOns(true), file) << "back as Western";
    }
}

} // namespace

// A small 6/8 tune imported from a MIDI file and converted by the whole-score
// commands, as a user does: the room each bar takes on the converted pages,
// measured on the drawn page at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/convert/TQConvertFixture.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQTestSupport.h"

namespace {

class ConvertedPageRoom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_.loaded());
        SetMessageBoxes(&boxes_);
        MIDIImportHooks() = {};
        frmPlay = &play_;
        fx_.view.CellWidth = 15; // the default cell: the import lays out the default paper's grid
        fx_.view.CellHeight = 30;
        fx_.view.DrawUnit = 15;
    }
    void TearDown() override {
        frmPlay = nullptr;
        MIDIImportHooks() = {};
        SetMessageBoxes(nullptr);
    }

    // Five bars of six eighths (C D E F G A), each followed by a bar of one
    // dotted half G, in 6/8: nine bars fill the first system, the last
    // system holds one pair.
    void ImportTune() {
        tqtest::TSmfTrack t;
        t.Ev(0, {0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08});
        for (int bar = 0; bar < 5; ++bar) {
            for (int key : {60, 62, 64, 65, 67, 69})
                t.Note(0, key, 240);
            t.Note(0, 67, 1440);
        }
        t.End();
        const std::string path = (dir_ / "six_eight.mid").string();
        tqtest::WriteBytesFile(path, tqtest::SmfFile(1, 480, {t}));
        TMIDIReader reader;
        ASSERT_TRUE(reader.ImportMIDIFile(path));
    }

    TMusicFonts fonts_{true, true};
    TMessageRecorder boxes_;
    TPlayState play_;
    tqtest::TempDir dir_;
    TConvertFixture fx_{8, 8};
};

// The ways a page is looked at: on the screen at zoom 1 and 2, and printed.
struct TLook {
    const char* name;
    int kind;
    double zoom;
};
constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

// The rows of page 0 whose column 0 holds a clef, top to bottom.
std::vector<int> StaffRows(TMainView& v) {
    std::vector<int> rows;
    for (int r = 0; r < v.Rows; ++r)
        if (IsClefCell(v.PageSets[0][0][static_cast<size_t>(r)][0]))
            rows.push_back(r);
    return rows;
}

} // namespace

// Converted to Jianpu and back to Western, the last system, which holds two
// bars, ends at its final bar line as the imported one did: its staff lines
// stopped at the right margin, so that its last bar looked three times as
// wide as the others.
TEST_F(ConvertedPageRoom, TheLastConvertedSystemEndsAtItsFinalBarLine) {
    ImportTune();
    fx_.cvt.ConvertW2JAllPages(0, false);
    TConvertJ2W j2w;
    j2w.ConvertJ2WAllPages(0, false);
    TMainView& v = fx_.view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        v.OutputKind = look.kind;
        FitPaintBox(v, v.Cols, v.Rows, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(v).image, std::string("converted_last_system_") +
                                                         (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(v);
        const double space = v.GetCellHeight() / 4.0;
        // The right end of the last staff's lines (long rules of its clef
        // cell) and of its final bar line.
        const int row = rows.back();
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        int lines = -1, bar = -1;
        for (const TInkItem& it : probe.Items()) {
            if (it.row != row)
                continue;
            if (it.col == 0 && it.kind == TInkClass::Under)
                lines = std::max(lines, it.box.right());
            if (cells[static_cast<size_t>(it.col)].Note == 61)
                bar = std::max(bar, it.box.right());
        }
        ASSERT_GT(lines, 0);
        ASSERT_GT(bar, 0) << "no final bar line";
        EXPECT_LE((lines - bar) / space, 0.5) << "staff to " << lines << " px, final bar line to " << bar << " px";
    }
    v.OutputKind = 0;
}

// A small 6/8 tune imported from a MIDI file and converted by the whole-score
// commands, as a user does: the room each bar takes on the converted pages,
// measured on the drawn page at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/convert/TQConvertFixture.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/play/TQImportTest.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

constexpr int kEighthKeys[] = {60, 62, 64, 65, 67, 69, 71, 72};

// A tune of one staff: pairs of bars, a bar of eighths (C D E F G A B C from
// its start) followed by a bar of one long G that lasts the whole bar.
struct TTune {
    const char* name;
    int numerator, denominator;
    int pairs;
    int Eighths() const { return numerator * 8 / denominator; }
};

// Six eighths and a dotted half in 6/8: five pairs, of which the import sets
// seven bars on the first system and three on the last.
constexpr TTune kSixEight{"six_eight", 6, 8, 5};

class ConvertedPageRoom : public TImportTest {
protected:
    void SetUp() override {
        TImportTest::SetUp();
        fx_.view.CellWidth = 15; // the default cell: the import lays out the default paper's grid
        fx_.view.CellHeight = 30;
        fx_.view.DrawUnit = 15;
    }

    // The tune written as a MIDI file and imported through ImportMIDIFile.
    void ImportTune(const TTune& tune);

    tqtest::TempDir dir_;
    TConvertFixture fx_{8, 8};
};

void ConvertedPageRoom::ImportTune(const TTune& tune) {
    tqtest::TSmfTrack t;
    const int den = tune.denominator == 8 ? 3 : 2;
    // 77 quarters a minute: play tempo 128, a quarter 1000 play units.
    t.Ev(0, {0xFF, 0x51, 0x03, 0x0B, 0xE3, 0xD5});
    t.Ev(0, {0xFF, 0x58, 0x04, static_cast<uint8_t>(tune.numerator), static_cast<uint8_t>(den), 0x18, 0x08});
    for (int pair = 0; pair < tune.pairs; ++pair) {
        for (int k = 0; k < tune.Eighths(); ++k)
            t.Note(0, kEighthKeys[k % 8], 240);
        t.Note(0, 67, 240 * tune.Eighths());
    }
    t.End();
    const std::string path = (dir_ / (std::string(tune.name) + ".mid")).string();
    tqtest::WriteBytesFile(path, tqtest::SmfFile(1, 480, {t}));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path));
}

// The ways a page is looked at: on the screen at zoom 1 and 2, and printed.
using tqtest::kLooks;
using tqtest::TLook;

// The rows of page 0 whose column 0 holds a clef, top to bottom.
std::vector<int> StaffRows(TMainControl& v) {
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
    ImportTune(kSixEight);
    fx_.cvt.ConvertW2JAllPages(0, false);
    TConvertJ2W j2w;
    j2w.ConvertJ2WAllPages(0, false);
    TMainControl& v = fx_.view;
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

// A waltz for two hands, eight bars of quarters over a dotted half in the
// bass, imported, converted to Jianpu and back to Western: its last system
// holds one bar and ends at its final bar line. The lines joining its two
// staves at the row's end were moved to the right margin on the way to
// Jianpu and stayed there, a stray line beside an empty stretch of the page;
// now nothing of the last system is drawn right of its final bar line.
TEST_F(ConvertedPageRoom, AShortLastSystemOfTwoStavesHasNoLineAtTheMargin) {
    constexpr int kBars = 8;
    tqtest::TSmfTrack melody, bass;
    melody.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}); // 100 quarters a minute
    melody.Ev(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
    constexpr int kTune[] = {71, 69, 67, 72, 76, 72, 71, 74, 72, 67, 67, 69};
    for (int bar = 0; bar < kBars; ++bar) {
        for (int q = 0; q < 3; ++q)
            melody.Note(0, kTune[(3 * bar + q) % 12], 480);
        bass.Note(0, bar % 2 ? 50 : 43, 1440);
    }
    melody.End();
    bass.End();
    const std::string path = (dir_ / "two_hands_waltz.mid").string();
    tqtest::WriteBytesFile(path, tqtest::SmfFile(1, 480, {melody, bass}));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path));
    fx_.cvt.ConvertW2JAllPages(0, false);
    TConvertJ2W j2w;
    j2w.ConvertJ2WAllPages(0, false);

    TMainControl& v = fx_.view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 4u);
    const int top = rows[rows.size() - 2], bottom = rows.back();
    // The last system's final bar line, short of the row's end.
    int finalCol = -1;
    for (int c = 0; c < v.Cols; ++c)
        if (v.PageSets[0][0][static_cast<size_t>(bottom)][static_cast<size_t>(c)].Note == kFinalBarCode)
            finalCol = c;
    ASSERT_GT(finalCol, 0);
    ASSERT_LT(finalCol, v.Cols - 4) << "the last system fills its row";
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        v.OutputKind = look.kind;
        FitPaintBox(v, v.Cols, v.Rows, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(v).image, std::string("short_last_system_") +
                                                         (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(v);
        const double space = v.GetCellHeight() / 4.0;
        int bar = -1;
        for (const TInkItem& it : probe.Items())
            if (it.row == bottom && it.col == finalCol)
                bar = std::max(bar, it.box.right());
        ASSERT_GT(bar, 0) << "no final bar line";
        for (const TInkItem& it : probe.Items()) {
            if (it.row >= top && it.row <= bottom) {
                EXPECT_LE((it.box.left() - bar) / space, 0.5)
                    << "cell (" << it.col << "," << it.row << ") " << it.what << " inks from " << it.box.left()
                    << " px, the final bar line ends at " << bar << " px";
            }
        }
    }
    v.OutputKind = 0;
}

// In this program a dash adds a quarter to its note: a dotted half is "1 - -"
// in 3/4 and in 6/8 alike (the digit and each dash a quarter, two eighths in
// 6/8), a whole note "1 - - -" in 4/4. The first system of each tune held more
// bars than its row can hold with each dash given the room of its quarter, so
// the dashes were written into the next columns: in 6/8 they stood one column
// apart where a quarter (two eighths) takes three, and the bar was a third of
// the width of its neighbours. Now the bars a row cannot hold go on to the
// next system (a new one below the last where needed), and on the drawn page
// the digit, each dash and the bar line after them stand a quarter's room
// apart, the quarter's room measured in the same row: a bar of eighths, first
// note to bar line, over the quarters it holds. Where the import gave a
// quarter whole columns (6/8, 3/4: three) that is met within 5 %; where not
// (4/4: eight eighths in thirteen columns) a cell can only come within half a
// column of its place. Every system but the last still ends in the grid's last
// column, and the Jianpu plays every note at its tick.
TEST_F(ConvertedPageRoom, EachDashTakesTheRoomOfTheQuarterItAdds) {
    const TTune tunes[] = {kSixEight, {"three_four", 3, 4, 8}, {"four_four", 4, 4, 5}};
    TMainControl& v = fx_.view;
    for (const TTune& tune : tunes) {
        SCOPED_TRACE(tune.name);
        ImportTune(tune);
        fx_.cvt.ConvertW2JAllPages(0, false);
        // The tune as the Jianpu plays it, in play units (at the tune's
        // tempo a quarter takes 1000): pairs of eighths and a note of the
        // whole bar.
        std::vector<TSoundedNote> tuneNotes;
        int at = 0;
        for (int pair = 0; pair < tune.pairs; ++pair) {
            for (int k = 0; k < tune.Eighths(); ++k, at += 500)
                tuneNotes.push_back({at, kEighthKeys[k % 8], 500});
            tuneNotes.push_back({at, 67, 500 * tune.Eighths()});
            at += 500 * tune.Eighths();
        }
        EXPECT_EQ(PlayedNotes(false), tuneNotes) << "every note at its tick";

        // The Jianpu rows: their sounds, dashes and bar lines in order.
        std::vector<std::vector<int>> rows;
        std::vector<int> rowOf;
        for (int r = 0; r < v.Rows; ++r) {
            if (!IsJianpuMusicRow(r, 0, -1))
                continue;
            rowOf.push_back(r);
            rows.emplace_back();
            for (int c = 0; c < v.Cols; ++c) {
                const TCell& x = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)];
                if (IsJianpuSound(x) || x.Note == kJianpuDash || IsBarLineCell(x))
                    rows.back().push_back(c);
            }
        }
        ASSERT_GE(rows.size(), 2u);
        for (std::size_t k = 0; k + 1 < rows.size(); ++k)
            EXPECT_EQ(rows[k].back(), v.Cols - 1) << "system " << k + 1 << " ends short of the row's end";

        const double quarters = tune.numerator * 4.0 / tune.denominator;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(look.name);
            v.OutputKind = look.kind;
            FitPaintBox(v, v.Cols, v.Rows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(v).image, std::string("dash_room_") + tune.name + "_" +
                                                             (look.kind       ? "printed"
                                                              : look.zoom > 1 ? "z2"
                                                                              : "z1"));
            const TInkProbe probe(v);
            const double cellW = v.GetCellWidth();
            int held = 0;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const int r = rowOf[k];
                auto cellAt = [&](int c) -> const TCell& {
                    return v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)];
                };
                auto middle = [&](int c) { return InkMiddle(probe, cellAt(c), c, r); };
                // The row's bars, each its cells up to its bar line.
                std::vector<std::vector<int>> bars(1);
                for (int c : rows[k]) {
                    bars.back().push_back(c);
                    if (IsBarLineCell(cellAt(c)))
                        bars.emplace_back();
                }
                double room = 0;
                int even = 0;
                for (const std::vector<int>& bar : bars)
                    if (static_cast<int>(bar.size()) == tune.Eighths() + 1) {
                        room += (middle(bar.back()) - middle(bar.front())) / quarters;
                        ++even;
                    }
                if (even == 0)
                    continue; // a last system of long notes alone: its room is the row's above
                room /= even;
                const double columns = room / cellW;
                // A few percent of the quarter, and the pixel or two by which
                // digits of different widths and a dash's bar are centred in
                // their cells differently; where the quarter is no whole number
                // of columns, the half column a cell may be from its place.
                const double tolerance = 0.05 * room + 0.15 * cellW +
                                         (std::abs(columns - std::round(columns)) < 0.05 ? 0.0 : 0.5 * cellW);
                for (const std::vector<int>& bar : bars) {
                    if (bar.size() < 2 || cellAt(bar[1]).Note != kJianpuDash)
                        continue;
                    ++held;
                    ASSERT_EQ(bar.size(), static_cast<std::size_t>(quarters) + 1)
                        << "row " << r << ": a dash per quarter after the first, then the bar line";
                    const double note = middle(bar[0]);
                    for (std::size_t q = 1; q < bar.size(); ++q) {
                        // The row-end bar line is drawn at the row's edge.
                        if (q + 1 == bar.size() && bar[q] == v.Cols - 1)
                            break;
                        const double from = middle(bar[q]) - note;
                        EXPECT_NEAR(from, static_cast<double>(q) * room, tolerance)
                            << "row " << r << " column " << bar[q] << ": " << from
                            << " px after its note where " << q << " quarters take " << q * room
                            << " px (a column is " << cellW << " px)";
                    }
                }
            }
            EXPECT_GE(held, tune.pairs - 1) << "long notes measured";
        }
        v.OutputKind = 0;
    }
}

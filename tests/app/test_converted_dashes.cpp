// Long notes of a tune imported from a MIDI file and turned into Jianpu by the
// Convert menu's whole-score command on the real window: each extension dash
// stands as far from the cell before it as the quarter it adds takes elsewhere
// on the row, measured on the drawn ink at zoom 1 and 2; the exports before
// and after, read by python3-mido, hold the same notes; Undo gives the
// Western score back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "convert/modTQConvertW2J.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// A tune of one staff: its meter, and its bars as notes (key, length in
// quarters) one after the other.
struct TTune {
    const char* name;
    int numerator, denominator;
    std::vector<std::vector<std::pair<int, double>>> bars;
};

// 6/8: bars of six eighths, each followed by a bar of one dotted half (1 - -).
const TTune kSixEight = {"six_eight",
                         6,
                         8,
                         {{{60, .5}, {62, .5}, {64, .5}, {65, .5}, {67, .5}, {69, .5}},
                          {{67, 3}},
                          {{69, .5}, {67, .5}, {65, .5}, {64, .5}, {62, .5}, {60, .5}},
                          {{60, 3}}}};
// 3/4: bars of three quarters, each followed by a bar of one dotted half.
const TTune kThreeFour = {
    "three_four", 3, 4, {{{60, 1}, {62, 1}, {64, 1}}, {{67, 3}}, {{65, 1}, {64, 1}, {62, 1}}, {{60, 3}}}};

// Key, onset and length of a note in quarters (to 1/96).
using TSound = std::tuple<int, double, double>;

class ConvertedDashes : public TEnglishWindowTest {
  protected:
    void SetUp() override {
        TEnglishWindowTest::SetUp();
        fonts.emplace(true, true);
    }
    // A fresh window (and undo store), as at a new start of the program.
    void Open() {
        fonts.reset();
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        CurLayer = 0;
        rec.Clear();
        fonts.emplace(true, true);
    }
    // The tune written by mido and imported through the File menu.
    void Import(const TTune& tune) {
        std::ostringstream body;
        body << "at(0, 0, mido.MetaMessage('set_tempo', tempo=500000))\n"
             << "at(0, 0, mido.MetaMessage('time_signature', numerator=" << tune.numerator
             << ", denominator=" << tune.denominator << "))\n";
        double beat = 0;
        for (const auto& bar : tune.bars)
            for (const auto& [key, length] : bar) {
                body << "note(1, 0, " << key << ", " << beat << ", " << length << ")\n";
                beat += length;
            }
        const std::string midi = (dir / (std::string(tune.name) + ".mid")).string();
        ASSERT_TRUE(tqtest::WriteWithMido(dir.path(), midi, body.str()));
        ImportMIDIFromMenu(midi);
    }
    // File -> Save as MIDI, read back by mido: every note's key, onset and length.
    std::vector<TSound> Export(const std::string& name) {
        const tqtest::TMidoFile f = ExportMIDIFromMenu((dir / name).string());
        std::vector<TSound> out;
        auto quarters = [&](long ticks) { return std::round(96.0 * ticks / f.ticksPerBeat) / 96.0; };
        for (const tqtest::TMidoNote& n : f.notes)
            out.emplace_back(n.key, quarters(n.on), quarters(n.length));
        std::sort(out.begin(), out.end(), [](const TSound& a, const TSound& b) {
            return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
        });
        return out;
    }
    // The one Jianpu staff of page 0.
    int JianpuStaff() const {
        for (int r = 0; r < w->Rows; ++r)
            if (IsJianpuMusicRow(r, 0, -1))
                return r;
        return -1;
    }

    std::optional<TMusicFonts> fonts;
    tqtest::TempDir dir;
};

} // namespace

// The dashes of "1 - -" were written into the next columns whatever room a
// quarter took on the row: in 6/8 a dash stood one column after its note where
// two eighths stand 2.67 columns apart, so the bar was a third of the width of
// the bars beside it. The quarter's room elsewhere on the row is measured on
// the drawn page from the first bar (even values): its first note to its bar
// line over the quarters the bar holds. In each "1 - -" bar the k-th dash
// (and the bar line, k = 3) must stand k such rooms after the note, within
// 0.6 column: cells stand on whole columns, so a cell can only come within
// half a column of its place (a 6/8 quarter takes 2.67 columns), and a digit's
// glyph and a dash's bar are centred in their cells to a pixel or two (a
// tenth of a column at zoom 1). The old dashes stood one column apart: 1.67
// columns short of their place in 6/8, one column in 3/4.
TEST_F(ConvertedDashes, EachDashTakesTheRoomOfTheQuarterItAdds) {
    for (const TTune* tune : {&kSixEight, &kThreeFour}) {
        SCOPED_TRACE(tune->name);
        Open();
        ASSERT_NO_FATAL_FAILURE(Import(*tune));
        const TState western = Capture(*w);
        const std::vector<TSound> before = Export(std::string(tune->name) + "_import.mid");
        std::size_t notes = 0;
        for (const auto& bar : tune->bars)
            notes += bar.size();
        ASSERT_EQ(before.size(), notes);

        Menu("mitWesternToChineseAllPages");
        const int row = JianpuStaff();
        ASSERT_GE(row, 0) << "no Jianpu staff";
        EXPECT_EQ(Export(std::string(tune->name) + "_jianpu.mid"), before)
            << "the Jianpu plays as the staff did";

        // The row's cells in order: the sounds, dashes and bar lines.
        std::vector<int> cells;
        for (int c = 0; c < w->Cols; ++c) {
            const TCell& x = At(c, row);
            if (IsJianpuSound(x) || x.Note == kJianpuDash || IsBarLineCell(x))
                cells.push_back(c);
        }
        for (int zoom : {1, 2}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            FitPaintBox(*w, w->Cols, row + 3, zoom);
            {
                TPageImage page(*w);
                tqtest::SavePngIfWanted(page.image,
                                        std::string("dashes_") + tune->name + "_z" + std::to_string(zoom));
            }
            const TInkProbe probe(*w);
            const int cellW = w->GetCellWidth();
            // Bars of the row: the cells between two bar lines.
            std::vector<std::vector<int>> bars(1);
            for (int c : cells) {
                if (IsBarLineCell(At(c, row))) {
                    bars.back().push_back(c);
                    bars.emplace_back();
                } else {
                    bars.back().push_back(c);
                }
            }
            ASSERT_GE(bars.size(), 4u);
            // Bar 1 (even values): first note to bar line over its quarters.
            const std::vector<int>& even = bars[0];
            const double quarters = tune->numerator * 4.0 / tune->denominator;
            const double room = (InkMiddle(probe, At(even.back(), row), even.back(), row) -
                                 InkMiddle(probe, At(even.front(), row), even.front(), row)) /
                                quarters;
            ASSERT_GT(room, cellW) << "a quarter takes more than a column";
            for (std::size_t b : {std::size_t{1}, std::size_t{3}}) {
                const std::vector<int>& held = bars[b];
                ASSERT_EQ(held.size(), 4u) << "bar " << b + 1 << ": the note, two dashes, the bar line";
                EXPECT_EQ(At(held[1], row).Note, kJianpuDash);
                EXPECT_EQ(At(held[2], row).Note, kJianpuDash);
                const double note = InkMiddle(probe, At(held[0], row), held[0], row);
                for (std::size_t k = 1; k < held.size(); ++k) {
                    const double from = InkMiddle(probe, At(held[k], row), held[k], row) - note;
                    EXPECT_LE(std::abs(from - static_cast<double>(k) * room), 0.6 * cellW)
                        << "bar " << b + 1 << ", " << (k < 3 ? "dash " : "bar line ") << k << ": " << from
                        << " px after the note where " << k << " quarters take " << k * room
                        << " px (a column is " << cellW << " px)";
                }
            }
        }

        // Undo gives back the Western score, cell for cell (what each cell
        // says; a cell without text keeps no charset of its own through the
        // undo file, which gives it by the cell's code).
        Menu("mitUndo");
        const TState undone = Capture(*w);
        ASSERT_EQ(undone.pages[0].size(), western.pages[0].size());
        for (std::size_t r = 0; r < western.pages[0][0].size(); ++r)
            for (std::size_t c = 0; c < western.pages[0][0][r].size(); ++c) {
                const TCell& x = undone.pages[0][0][r][c];
                const TCell& y = western.pages[0][0][r][c];
                EXPECT_TRUE(x.Note == y.Note && x.cellType == y.cellType && x.option == y.option &&
                            x.yAdj == y.yAdj && x.iEnd == y.iEnd && x.markType == y.markType && x.UL == y.UL)
                    << "row " << r << " column " << c << ": Note " << x.Note << " where it was " << y.Note;
            }
    }
}

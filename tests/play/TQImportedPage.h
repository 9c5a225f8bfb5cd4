#pragma once
// A MIDI file written with python3-mido, imported through the whole import
// path onto a page of the default size, and its drawn ink measured on the
// screen at zoom 1 and 2 and on the printed page (300 dpi).
//
//   class Ties : public TImportedPage {};
//   TEST_F(Ties, ...) {
//       ASSERT_TRUE(Import("note(0, 0, 67, 0, 2)\n"));
//       const int row = StaffRows(fx_->view)[0];
//       OnScreenAndPrinted(fx_->view, [&](const TLook& look, const TInkProbe& probe) { ... });
//   }
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "edit/modTQMainControl.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayList.h"
#include "play/modTQPlayState.h"
#include "render/modTQDrawMsc.h"
#include "tests/play/TQImportTest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

// The fixture: a drawing view of 60 columns and 40 rows that Import fills,
// the music fonts, the message boxes recorded, and a play state to hear the
// imported score through BuildPlayList.
class TImportedPage : public TImportTest {
protected:
    // The keys the play list of the imported score sounds, in order, and
    // their onsets in play units (1280 a second).
    std::vector<int> PlayedKeys(std::vector<double>* onsets = nullptr) {
        TMainControl& v = fx_->view;
        v.CurPage = 0;
        v.SelCol0 = v.SelCol1 = v.SelRow0 = v.SelRow1 = 0;
        play_.PlayWest = true;
        play_.PlayRule = prAllStaffs;
        std::vector<int> keys;
        if (!play_.BuildPlayList(false))
            return keys;
        double t = 0;
        for (const TPlayItem& item : play_.PlayList) {
            if (item.Kind == pkHighlight || item.Kind == pkInstrument || item.Kind == pkSilent ||
                item.Kind == pkTimeSig || item.Kind == pkKeyboard)
                continue;
            if (item.Kind == pkNotes && item.Duration > 0)
                for (int k = 0; k < NoteCount(item); ++k)
                    if (item.Notes[k].Volume > 0 && item.Notes[k].Length > 0) {
                        keys.push_back(item.Notes[k].Octave * 12 + item.Notes[k].Pitch + 60);
                        if (onsets)
                            onsets->push_back(t);
                    }
            if (item.Duration > 0)
                t += item.Duration;
        }
        return keys;
    }

    // The keys played, those struck together in ascending order.
    std::vector<int> PlayedKeysByOnset() {
        std::vector<double> onsets;
        std::vector<int> keys = PlayedKeys(&onsets);
        for (std::size_t i = 0; i < keys.size();) {
            std::size_t j = i;
            while (j < keys.size() && onsets[j] == onsets[i])
                ++j;
            std::sort(keys.begin() + static_cast<long>(i), keys.begin() + static_cast<long>(j));
            i = j;
        }
        return keys;
    }
    bool Import(const std::string& script) {
        const std::string path = (dir_ / "piece.mid").string();
        if (!tqtest::WriteWithMido(dir_.path(), path, script))
            return false;
        TMainControl& v = fx_->view;
        SetDefaultPageGeometry(v);
        TMIDIReader reader;
        return reader.ImportMIDIFile(path);
    }
    // A new empty view, as for the next case of a table; the old view leaves
    // before the new one is the current score.
    void FreshView() {
        fx_.reset();
        fx_ = std::make_unique<TViewFixture>(60, 40);
    }
    // Sets every note of the imported staves on `rows` at size `size`.
    void SetNotesSize(const std::vector<int>& rows, float size) {
        for (int row : rows)
            for (TCell& cell : fx_->view.PageSets[0][0][static_cast<size_t>(row)])
                if (IsWestNoteCell(cell, 1))
                    cell.fontSizeR = size;
    }

    tqtest::TempDir dir_;
    std::unique_ptr<TViewFixture> fx_ = std::make_unique<TViewFixture>(60, 40);
};

// The rows of a page (page 0 unless told) that start a staff, top to bottom.
inline std::vector<int> StaffRows(TMainControl& v, int page = 0) {
    std::vector<int> rows;
    for (int r = 0; r < v.Rows; ++r)
        if (IsClefCell(v.PageSets[0][static_cast<size_t>(page)][static_cast<size_t>(r)][0]))
            rows.push_back(r);
    return rows;
}

// The page as the screen shows it (kind 0) or as it is printed (kind 1).
inline void ShowAs(TMainControl& v, int kind) {
    v.OutputKind = kind;
    FitPaintBox(v, v.Cols, v.Rows, kind ? 2.55 : 1.0);
}

// The ways a page is looked at: on the screen at zoom 1 and 2, and printed.
using tqtest::kLooks;
using tqtest::TLook;

// Calls measure(look, probe) with the ink of page 0 as each look shows it,
// and leaves the page shown on the screen. With a name, each look's page is
// also written as a picture (png_z1, png_z2, png_printed) where the test
// pages are wanted.
template <class Measure>
void OnScreenAndPrinted(TMainControl& v, const std::string& png, Measure measure) {
    for (const TLook& look : kLooks) {
        v.OutputKind = look.kind;
        FitPaintBox(v, v.Cols, v.Rows, look.zoom);
        if (!png.empty())
            tqtest::SavePngIfWanted(TPageImage(v).image,
                                    png + (look.kind == 1 ? "_printed" : look.zoom > 1.0 ? "_z2" : "_z1"));
        const TInkProbe probe(v);
        measure(look, probe);
    }
    v.OutputKind = 0;
}
template <class Measure>
void OnScreenAndPrinted(TMainControl& v, Measure measure) {
    OnScreenAndPrinted(v, std::string(), measure);
}

// No two elements' ink touches on the page as the probe saw it, but where
// they are meant to (IntendedTouch).
inline void ExpectNothingTouches(TMainControl& v, const TInkProbe& probe) {
    const std::vector<TCollision> touching =
        probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(v, a, b); });
    EXPECT_TRUE(touching.empty()) << TInkProbe::Describe(touching);
}

// The columns of a row of a page (page 0 unless told) that hold a Western
// note, left to right.
inline std::vector<int> NoteColumns(TMainControl& v, int row, int page = 0) {
    std::vector<int> cols;
    for (int col = 1; col < v.Cols; ++col)
        if (IsWestNoteCell(v.PageSets[0][static_cast<size_t>(page)][static_cast<size_t>(row)]
                                      [static_cast<size_t>(col)],
                           1))
            cols.push_back(col);
    return cols;
}

// The first tie on page 0's rows, row by row: the column it starts in and the
// one it ends on; {-1, -1} when there is none.
inline std::pair<int, int> FirstTie(TMainControl& v, std::initializer_list<int> rows) {
    for (int r : rows)
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(col)];
            if (cell.markType == 1 && cell.iEnd > col)
                return {col, cell.iEnd};
        }
    return {-1, -1};
}

// The ink of the accidental signs drawn in a row's column.
inline std::vector<QPoint> SignInk(const TInkProbe& probe, int row, int col) {
    return InkOf(probe, [&](const TInkItem& it) {
        return it.row == row && it.col == col &&
               (it.what == "text \"#\"" || it.what == "text \"b\"" || it.what == "text \"n\"");
    });
}

// The white between the ties column `from` draws in a staff's row or the
// row above (with `dots`, and its dots) and the signs of column `to`, in
// staff spaces; nothing where either has no ink.
inline std::optional<double> TieClearOfSigns(TMainControl& v, const TInkProbe& probe, int row, int from, int to, bool dots) {
    const auto before = InkOf(probe, [&](const TInkItem& it) {
        return (it.row == row || it.row == row - 1) && it.col == from &&
               (it.what == "Polygon" || (dots && it.what == "Ellipse"));
    });
    const auto signs = SignInk(probe, row, to);
    if (before.empty() || signs.empty())
        return std::nullopt;
    return Clearance(before, signs) / (v.GetCellHeight() / 4.0);
}

// The collisions `keep` accepts on every page of an openmsx song imported onto
// `view`, at zoom 1 and 2, by page and zoom; false when the song is not there.
template <class Keep>
bool SongCollisions(TMainControl& view, const std::string& name, Keep keep, std::vector<std::string>& found) {
    std::filesystem::path song;
    for (const std::filesystem::path& p : tqtest::OpenmsxSongs())
        if (p.stem() == name)
            song = p;
    if (song.empty())
        return false;
    SetDefaultPageGeometry(view);
    TMIDIReader reader;
    EXPECT_TRUE(reader.ImportMIDIFile(song.string()));
    for (int zoom : {1, 2})
        for (std::size_t p = 0; p < view.PageSets[0].size(); ++p) {
            TViewFixture page(view.Cols, view.Rows);
            page.view.CurKey = view.CurKey;
            page.view.PageSets[0][0] = view.PageSets[0][p];
            std::vector<TCollision> kept;
            for (const TCollision& c : Probe(page, view.Cols, view.Rows, zoom)) {
                auto cell = [&](int col, int row) -> const TCell& {
                    return page.view.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
                };
                if (keep(c, cell(c.colA, c.rowA), cell(c.colB, c.rowB)))
                    kept.push_back(c);
            }
            if (!kept.empty())
                found.push_back("page " + std::to_string(p + 1) + " at zoom " + std::to_string(zoom) + ":\n" +
                                TInkProbe::Describe(kept));
        }
    return true;
}

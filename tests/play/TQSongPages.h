#pragma once
// The pages of an imported song, probed for ink collisions one at a time: each
// page of the score is copied onto page 0 of a drawing fixture at the test
// pages' default cell size (a staff space of 7.5 pixels at zoom 1) and probed
// at a zoom (TInkProbe, with the touches notation intends left out).
//
//   TMainControl view;
//   if (ImportSong(view, path))
//       for (std::size_t p = 0; p < view.PageSets[0].size(); ++p)
//           list = ProbeSongPage(view, p, 2);
#include <string>
#include <vector>

#include "model/modTQMainScore.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "edit/modTQMainControl.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQTestSupport.h"

// Imports a MIDI file onto a new score of `view` through the whole import
// path, `view` being the current score while it lasts.
inline bool ImportSong(TMainControl& view, const std::string& path) {
    TMainScore* previous = frmMainTQ;
    frmMainTQ = &view;
    view.NewScore();
    MIDIImportHooks() = {};
    MIDIExportHooks() = {};
    TMIDIReader reader;
    const bool imported = reader.ImportMIDIFile(path);
    frmMainTQ = previous;
    return imported;
}

// Page `page` of `view` on the test pages' cells (15 by 30 pixels), where
// the song pages are probed and measured.
inline void ShowSongPage(TViewFixture& fx, const TMainView& view, std::size_t page) {
    fx.view.CellWidth = 15;
    fx.view.CellHeight = 30;
    fx.view.DrawUnit = 15;
    fx.view.CurKey = view.CurKey;
    fx.view.PageSets[0][0] = view.PageSets[0][page];
}

// The collisions of page `page` of `view` at a zoom, its rows stretched by
// a vertical rate (`rate`); the probed page is written to TQ_TEST_PNG_DIR as
// `png` when both are given.
inline std::vector<TCollision> ProbeSongPage(const TMainControl& view, std::size_t page, int zoom,
                                             const std::string& png = {}, float rate = 1.0f) {
    TViewFixture fx(view.Cols, view.Rows);
    ShowSongPage(fx, view, page);
    fx.view.VerticalRate = rate;
    std::vector<TCollision> list;
    if (rate == 1.0f) {
        list = Probe(fx, view.Cols, view.Rows, zoom);
    } else {
        // The page as tall as its stretched rows.
        FitPaintBox(fx.view, view.Cols, view.Rows, zoom);
        fx.view.PaintBoxHeight = fx.view.GetPageHeightPx();
        const TInkProbe probe(fx.view);
        list = probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(fx.view, a, b); });
    }
    if (!png.empty()) {
        TPageImage image(fx.view);
        tqtest::SavePngIfWanted(image.image, png);
    }
    return list;
}

// The white under the last ink of page `page` of `view`, drawn at zoom 1 on
// the test pages' cells as ProbeSongPage draws it, in staff spaces.
inline double SongPageWhiteUnderInk(const TMainView& view, std::size_t page) {
    TViewFixture fx(view.Cols, view.Rows);
    ShowSongPage(fx, view, page);
    FitPaintBox(fx.view, view.Cols, view.Rows, 1.0);
    const TPageImage drawn(fx.view);
    const double foot = (fx.view.TopMargin + fx.view.CellHeight * view.Rows) * fx.view.Zoom;
    for (int y = drawn.image.height() - 1; y >= 0; --y)
        for (int x = 0; x < drawn.image.width(); ++x)
            if (qGray(drawn.image.pixel(x, y)) < 128)
                return (foot - y - 1) / (fx.view.GetCellHeight() / 4.0);
    return foot / (fx.view.GetCellHeight() / 4.0);
}

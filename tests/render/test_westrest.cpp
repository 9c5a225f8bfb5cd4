// Western rests on the recording canvas.
#include <gtest/gtest.h>

#include <string>

#include "render/modTQWestRest.h"
#include "tests/render/TQInkProbe.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"

namespace {

// x unit 20, y unit 40; the rest in column 2 of row 1.
void Rest(TViewFixture& fx, const std::string& token) {
    fx.Row(1, "&G{iEnd=11} ~ " + token);
    DrawWestRest(&fx.view.DrawEngine, fx.X(2) + 4.0f, fx.Y(1) + 28.0f, fx.At(2, 1));
}

} // namespace

TEST(WestRests, ShiftBarsAndLines) {
    TMusicFonts fonts(true, true);
    {
        auto restY = [](const char* token) {
            TViewFixture fx(12, 4);
            Rest(fx, token);
            const TCanvasCall* t = fx.canvas.Last(TCanvasOp::TextOut);
            return t ? t->Arg(1) : -1000;
        };
        EXPECT_NEAR(restY("W:22") - restY("W:22{y=-4}"), 0.52f * 40.0f, 1.0f);
    }
    struct Case {
        const char* rest;
        int lineBelowBar; // pixels from the bar's top to the (first) line's top
        int fills;
    };
    const Case cases[] = {{"W:20", 0, 2}, {"W:21", 5, 2}, {"W:19", 0, 3}};
    for (const Case& c : cases) {
        TViewFixture fx(12, 4);
        Rest(fx, c.rest);
        const auto fills = fx.canvas.OfOp(TCanvasOp::FillRect);
        ASSERT_EQ(static_cast<int>(fills.size()), c.fills) << c.rest;
        EXPECT_EQ(fills[1]->Arg(1) - fills[0]->Arg(1), c.lineBelowBar) << c.rest;
        EXPECT_EQ(fills[0]->Brush.Color, fx.view.DrawEngine.CurColor) << c.rest;
    }
}

TEST(WestRests, ChangedPlaySettingsShowInTheHighlightColour) {
    TMusicFonts fonts(true, true);
    struct Case {
        int output;
        bool colour;
        bool highlighted;
    };
    const Case cases[] = {{0, false, true}, {1, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        TViewFixture fx(12, 4);
        TDrawEngine& e = fx.view.DrawEngine;
        e.ShowChangedRed = true;
        e.CurColor = 0x123456;
        fx.view.OutputKind = c.output;
        fx.view.OutputInColor = c.colour;
        fx.Row(1, "&G{iEnd=11} ~ W:22");
        fx.At(2, 1).AdvPlay[1] = 120;
        DrawWestRest(&e, fx.X(2) + 4.0f, fx.Y(1) + 28.0f, fx.At(2, 1));
        const TCanvasCall* t = fx.canvas.Last(TCanvasOp::TextOut);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Font.Color, c.highlighted ? GetHighlightColor(&e) : 0x123456) << c.output << c.colour;
    }
}

TEST(WestRests, PicturesWithoutTheMusicFontAndDots) {
    TMusicFonts fonts(false, false);
    for (int code = 22; code <= 27; ++code) {
        TViewFixture fx(12, 4);
        Rest(fx, "W:" + std::to_string(code) + "..");
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::StretchDraw), 1) << code;
        int dots = 0;
        for (const TCanvasCall* t : fx.canvas.TextOuts())
            dots += t->Text == "." ? 1 : 0;
        EXPECT_EQ(dots, 2) << code;
    }
    TViewFixture fx(12, 4);
    Rest(fx, "W:30");
    EXPECT_EQ(fx.canvas.size(), 0u);
}

// A rest's ink across is where the drawing says it lies (WestRestAcross), on
// a staff drawn at full size and on one drawn small (its clef with the
// small-staff bit): the glyph ink of the quarter to the 128th rest, from its
// cell's left edge, at zoom 1, 2 and a printer's 4, within a tenth of a space
// of the answer at both edges. The answer had taken the small staff's rests
// at their full size: their right edge 0.2 to 0.35 space right of their ink
// at zoom 2, their left edge up to 0.2 space before it.
TEST(WestRests, ARestsInkAcrossIsWhereTheDrawingSaysOnEveryStaffSize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 16;
    for (const float staffSize : {1.0f, 0.7f}) {
        for (const double zoom : {1.0, 2.0, 4.0}) {
            TViewFixture fx(kCols, 4);
            SetDefaultPageGeometry(fx.view);
            const std::string small = staffSize < 1.0f ? "dur=32," : "";
            fx.Row(1, "&G/0{" + small + "iEnd=" + std::to_string(kCols - 1) +
                          "} ~ ~ W:22 ~ W:23 ~ W:24 ~ W:25 ~ W:26 ~ W:27 ~ ~");
            FitPaintBox(fx.view, kCols, 4, zoom);
            const TInkProbe probe(fx.view);
            const double column = fx.view.GetCellWidth();
            const double space = column / 2.0; // at the default cell size
            const double left = fx.view.DrawEngine.GetLeftMarginPx();
            for (int col = 3; col <= 13; col += 2) {
                const TCell& rest = fx.At(col, 1);
                SCOPED_TRACE("rest " + std::to_string(rest.Note) + " on a staff of size " +
                             std::to_string(staffSize) + " at zoom " + std::to_string(zoom));
                const QRect ink = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == 1 && it.col == col && it.what.rfind("text", 0) == 0;
                });
                ASSERT_FALSE(ink.isNull());
                float from = 0.0f, to = 0.0f;
                ASSERT_TRUE(WestRestAcross(rest, staffSize, from, to));
                const double inkFrom = (ink.left() - left) / column - col;
                const double inkTo = (ink.right() + 1 - left) / column - col;
                tqtest::Figures("rest %d, staff %.1f, zoom %.0f: ink %.2f..%.2f, answer %.2f..%.2f columns\n",
                                rest.Note, staffSize, zoom, inkFrom, inkTo, from, to);
                EXPECT_NEAR(inkFrom, from, 0.1 * space / column + 1.0 / column);
                EXPECT_NEAR(inkTo, to, 0.1 * space / column + 1.0 / column);
            }
        }
    }
}

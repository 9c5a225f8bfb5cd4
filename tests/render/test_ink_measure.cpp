// Measuring a drawing's ink coarser than the canvas's pixels (as a printer's
// canvas of hundreds of pixels a cell is measured): whatever the drawing - a
// thin upright bar, a slanted line, a letter, a small rectangle - the coarse box
// and every coarse profile row hold all the ink the measure at the canvas's
// own pixels finds, and stand no more than two coarse pixels beyond it.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/TQQtCanvas.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQInkMeasure.h"
#include "tests/render/TQViewFixture.h"

namespace {

struct TDrawing {
    const char* what;
    std::function<void(float x, float y)> draw;
};

} // namespace

TEST(InkMeasure, ACoarseMeasureHoldsAllTheInkWithinTwoCoarsePixels) {
    TViewFixture fx;
    QImage page(400, 400, QImage::Format_RGB32);
    TQtCanvas canvas(&page, 1200);
    fx.view.OutCanvas = &canvas;
    canvas.Font.Name = "Arial";
    canvas.Font.Size = 6; // points: 100 pixels at 1200 a inch
    const TDrawing drawings[] = {
        {"a bar 3 pixels wide", [](float x, float y) { FillBar(x + 13.4f, y - 70.0f, 3, 141, 0); }},
        {"a slanted line", [](float x, float y) { DrawLine(x - 91.3f, y + 40.2f, x + 57.8f, y - 33.1f); }},
        {"a letter", [](float x, float y) { CanvasTextOut(x - 17.0f, y - 45.0f, "b"); }},
        {"a rectangle on fractions of a pixel", [](float x, float y) { DrawRectFilled(x - 5.0f, y - 3.0f, x + 1.0f, y + 2.0f); }},
    };
    for (const float scale : {0.5f, 0.2f, 64.0f / 306.0f}) {
        const float step = 1.0f / scale;
        for (const TDrawing& d : drawings) {
            SCOPED_TRACE(std::string(d.what) + " at scale " + std::to_string(scale));
            const TInkBox fine = MeasureInk("", 160, d.draw);
            const TInkBox coarse = MeasureInk("", 160, scale, d.draw);
            ASSERT_FALSE(fine.empty);
            ASSERT_FALSE(coarse.empty);
            EXPECT_EQ(fine.step, 1.0f);
            EXPECT_FLOAT_EQ(coarse.step, step);
            EXPECT_LE(coarse.left, fine.left);
            EXPECT_LE(coarse.top, fine.top);
            EXPECT_GE(coarse.right, fine.right);
            EXPECT_GE(coarse.bottom, fine.bottom);
            // A coarse pixel partly covered, and the smoothing of an edge
            // that falls across one: at most two beyond.
            EXPECT_GT(coarse.left, fine.left - 2.0f * step - 1.0f);
            EXPECT_GT(coarse.top, fine.top - 2.0f * step - 1.0f);
            EXPECT_LT(coarse.right, fine.right + 2.0f * step + 1.0f);
            EXPECT_LT(coarse.bottom, fine.bottom + 2.0f * step + 1.0f);
            // The letter and the shapes stand well inside the measured reach.
            EXPECT_LT(fine.right - fine.left, 250.0f);
            ASSERT_EQ(coarse.rowLeft.size(), coarse.rowRight.size());
            // Every inked pixel row lies in a coarse row that reaches at least as far.
            for (std::size_t i = 0; i < fine.rowLeft.size(); ++i) {
                if (fine.rowLeft[i] >= fine.rowRight[i])
                    continue;
                const float y = fine.top + static_cast<float>(i) + 0.5f;
                const auto row = static_cast<std::size_t>((y - coarse.top) / coarse.step);
                ASSERT_LT(row, coarse.rowLeft.size()) << "pixel row " << y;
                EXPECT_LE(coarse.rowLeft[row], fine.rowLeft[i]) << "pixel row " << y;
                EXPECT_GE(coarse.rowRight[row], fine.rowRight[i]) << "pixel row " << y;
            }
        }
    }
    fx.view.OutCanvas = &fx.canvas;
}

// A measure named by a key is drawn once and kept: a page redrawn at every
// keystroke measures each syllable of its verses again and again. The same
// drawing on a canvas of another resolution, or under another key, is drawn
// again; one with no key is drawn every time.
TEST(InkMeasure, AMeasureNamedByItsKeyIsDrawnOnce) {
    TViewFixture fx;
    QImage screen(100, 100, QImage::Format_RGB32), printer(100, 100, QImage::Format_RGB32);
    TQtCanvas onScreen(&screen, 96), onPrinter(&printer, 600);
    int draws = 0;
    const auto bar = [&draws](float x, float y) {
        ++draws;
        FillBar(x, y - 10.0f, 4, 20, 0);
    };
    const struct {
        TCanvas* canvas;
        std::string key;
        int drawsAfter;
    } steps[] = {
        {&onScreen, "test|bar", 1}, {&onScreen, "test|bar", 1}, {&onPrinter, "test|bar", 2},
        {&onPrinter, "test|bar", 2}, {&onScreen, "test|other", 3}, {&onScreen, "", 4},
        {&onScreen, "", 5},          {&onScreen, "test|bar", 5},
    };
    for (const auto& step : steps) {
        fx.view.OutCanvas = step.canvas;
        const TInkBox ink = MeasureInk(step.key, 40, bar);
        EXPECT_EQ(draws, step.drawsAfter) << "after \"" << step.key << "\"";
        ASSERT_FALSE(ink.empty);
        EXPECT_FLOAT_EQ(ink.Width(), 4.0f);
        EXPECT_FLOAT_EQ(ink.Height(), 20.0f);
    }
    fx.view.OutCanvas = &fx.canvas;
}

// The scan of the scratch image finds ink anywhere in it: at both edges of a
// row, two specks far apart on one row with white between, a light grey
// pixel next to an edge's near-white (which is no ink), rows of white above,
// between and below.
TEST(InkMeasure, InkIsFoundAtTheEdgesAndBetweenWhite) {
    TViewFixture fx;
    QImage page(100, 100, QImage::Format_RGB32);
    TQtCanvas canvas(&page, 96);
    fx.view.OutCanvas = &canvas;
    constexpr int kReach = 20; // the image is 41 pixels a side, the point in its middle
    constexpr TColor kInk = 0x000000, kLightGrey = 0xF9F9F9, kNearWhite = 0xFCFCFC;
    struct TSpeck {
        int x, y; // from the point
        TColor colour;
    };
    const struct {
        const char* what;
        std::vector<TSpeck> specks;
        float left, top, right, bottom;
        // Row `row` from the top of the ink, its ends; column `col` from the left, its ends.
        int row;
        float rowLeft, rowRight;
        int col;
        float colTop, colBottom;
    } cases[] = {
        {"both edges of one row",
         {{-kReach, 3, kInk}, {kReach, 3, kInk}},
         -20.0f, 3.0f, 21.0f, 4.0f, 0, -20.0f, 21.0f, 0, 3.0f, 4.0f},
        {"two specks far apart, white between and above",
         {{-7, -12, kInk}, {15, -12, kInk}, {4, 9, kInk}},
         -7.0f, -12.0f, 16.0f, 10.0f, 0, -7.0f, 16.0f, 11, 9.0f, 10.0f},
        {"light grey beside near-white",
         {{-kReach, 0, kNearWhite}, {-kReach + 1, 0, kLightGrey}, {kReach, 0, kNearWhite}},
         -19.0f, 0.0f, -18.0f, 1.0f, 0, -19.0f, -18.0f, 0, 0.0f, 1.0f},
        {"the last pixel of the image",
         {{kReach, kReach, kInk}},
         20.0f, 20.0f, 21.0f, 21.0f, 0, 20.0f, 21.0f, 0, 20.0f, 21.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TInkBox ink = MeasureInk("", kReach, [&](float x, float y) {
            for (const TSpeck& s : c.specks)
                fx.view.OutCanvas->SetPixel(static_cast<int>(x) + s.x, static_cast<int>(y) + s.y, s.colour);
        });
        ASSERT_FALSE(ink.empty);
        EXPECT_FLOAT_EQ(ink.left, c.left);
        EXPECT_FLOAT_EQ(ink.top, c.top);
        EXPECT_FLOAT_EQ(ink.right, c.right);
        EXPECT_FLOAT_EQ(ink.bottom, c.bottom);
        ASSERT_LT(static_cast<std::size_t>(c.row), ink.rowLeft.size());
        EXPECT_FLOAT_EQ(ink.rowLeft[static_cast<std::size_t>(c.row)], c.rowLeft);
        EXPECT_FLOAT_EQ(ink.rowRight[static_cast<std::size_t>(c.row)], c.rowRight);
        ASSERT_LT(static_cast<std::size_t>(c.col), ink.colTop.size());
        EXPECT_FLOAT_EQ(ink.colTop[static_cast<std::size_t>(c.col)], c.colTop);
        EXPECT_FLOAT_EQ(ink.colBottom[static_cast<std::size_t>(c.col)], c.colBottom);
    }
    // Nothing but near-white: no ink.
    EXPECT_TRUE(MeasureInk("", kReach, [&](float x, float y) {
                    fx.view.OutCanvas->SetPixel(static_cast<int>(x), static_cast<int>(y), kNearWhite);
                }).empty);
    fx.view.OutCanvas = &fx.canvas;
}

// Drawing a dense 60 x 40 page (both layers, grid, highlights, selection) at
// zoom 1 and 2, on an image and on the recording canvas, beside two floors:
// filling an image of the page's size, and painting a digit and a line in
// every cell straight with Qt; and the Western sample page (grand staves,
// beams, chords, small notes) and the Jianpu folk song page of two verses on
// an image. Each draws once before it is timed: the first draw on a fresh
// image touches its memory and fills the glyph caches, which is not drawing.
//
// Goals (tests/bench/check_benchmarks.py reads these lines). The ratios are
// of CPU time (drawing waits on nothing: a busy machine would swell the wall
// time of the floor and the drawing unevenly) and stand for 2.2 ms at zoom 1
// and 8 ms at zoom 2 on a machine that paints the digits of the page at
// zoom 1 in 0.86 ms.
// goal: DrawOnImage/1 cpu_time <= 2.55 x Floor_PaintDigits/1
// goal: DrawOnImage/2 cpu_time <= 4 x Floor_PaintDigits/2
// The folk song's page of two verses redraws in about the time Qt paints
// the dense page's digits (0.4 to 1.0 times it at zoom 1, 0.3 to 0.5 at zoom
// 2). While the measures of its syllables' ink were taken again at every draw
// it took 27 and 40 times that.
// goal: DrawFolkSongPageOnImage/1 cpu_time <= 3 x Floor_PaintDigits/1
// goal: DrawFolkSongPageOnImage/2 cpu_time <= 3 x Floor_PaintDigits/2
// goal: DrawOnImage/1 <= 2.2 ms
// goal: DrawOnImage/2 <= 8 ms
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gui/TQQtCanvas.h"
#include "tests/render/TQDensePage.h"
#include "tests/render/TQFolkSongPage.h"
#include "platform/gui/TQGlyphMap.h"
#include "tests/support/TQTestSupport.h"
#include "tests/render/TQWestPage.h"

namespace {

// The floor: one fill of an image the size of the page.
void Floor_FillImage(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    TViewFixture fx(kDenseCols, kDenseRows, 1);
    BuildDensePage(fx);
    SetDenseZoom(fx, zoom);
    QImage image(fx.view.PaintBoxWidth, fx.view.PaintBoxHeight, QImage::Format_RGB32);
    unsigned colour = 0xFFFFFF;
    image.fill(colour); // the first touch of the image's memory is not timed
    for (auto _ : state) {
        image.fill(colour);
        colour ^= 1u; // a different fill each time
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The floor of drawing itself: a digit and a line under it in every cell of
// the page, painted straight onto an image of the page's size with Qt, in a
// font of the cells' height. The drawing goals are ratios to it, so they hold
// on a slower or faster machine.
void Floor_PaintDigits(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    TViewFixture fx(kDenseCols, kDenseRows, 1);
    BuildDensePage(fx);
    SetDenseZoom(fx, zoom);
    QImage image(fx.view.PaintBoxWidth, fx.view.PaintBoxHeight, QImage::Format_RGB32);
    const int cw = fx.view.GetCellWidth(), ch = fx.view.GetCellHeight();
    const int left = fx.view.GetLeftMargin(), top = fx.view.GetTopMargin();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, ch * 6 / 10));
    std::vector<QStaticText> digits;
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7"}) {
        digits.emplace_back(QString::fromLatin1(d));
        digits.back().prepare(QTransform(), font);
    }
    auto paint = [&] {
        image.fill(0xFFFFFF);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int r = 0; r < kDenseRows; ++r)
            for (int c = 0; c < kDenseCols; ++c) {
                const int x = left + c * cw, y = top + r * ch;
                painter.drawStaticText(x, y + ch / 10, digits[static_cast<size_t>((r + c) % 7)]);
                painter.fillRect(x, y + ch * 83 / 100, cw, std::max(1, cw / 8), Qt::black);
            }
    };
    paint(); // the first touch of the image and the glyph cache is not timed
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void DrawOnImage(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    TViewFixture fx(kDenseCols, kDenseRows, 1);
    BuildDensePage(fx);
    SetDenseZoom(fx, zoom);
    QImage image(fx.view.PaintBoxWidth, fx.view.PaintBoxHeight, QImage::Format_RGB32);
    TQtCanvas canvas(&image);
    fx.view.PaintBoxCanvas = &canvas;
    fx.view.OutCanvas = &canvas;
    // The first draw touches the image's memory and fills the glyph caches:
    // not drawing, and not timed.
    fx.view.RedrawPage();
    canvas.End();
    for (auto _ : state) {
        fx.view.RedrawPage();
        canvas.End();
    }
    fx.view.OutCanvas = nullptr;
    fx.view.PaintBoxCanvas = nullptr;
}

void DrawOnRecordingCanvas(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0));
    TViewFixture fx(kDenseCols, kDenseRows, 1);
    BuildDensePage(fx);
    SetDenseZoom(fx, zoom);
    fx.canvas.SetSize({fx.view.PaintBoxWidth, fx.view.PaintBoxHeight});
    size_t calls = 0;
    fx.view.DrawEngine.DrawPage(0, 0, fx.view.Cols, fx.view.Rows, false, true); // not timed, as above
    for (auto _ : state) {
        fx.canvas.Clear();
        // straight onto the canvas: the work bitmap would hide the calls
        fx.view.DrawEngine.DrawPage(0, 0, fx.view.Cols, fx.view.Rows, false, true);
        calls = fx.canvas.size();
    }
    state.counters["calls"] = static_cast<double>(calls);
}

// A page drawn again and again on an image at a zoom, as the window redraws
// it: the first draw touches the image's memory and fills the glyph caches
// and the measures of ink kept by their keys, which is not drawing, and is
// not timed.
void RedrawOnImage(benchmark::State& state, TViewFixture& fx) {
    QImage image(fx.view.PaintBoxWidth, fx.view.PaintBoxHeight, QImage::Format_RGB32);
    TQtCanvas canvas(&image);
    fx.view.PaintBoxCanvas = &canvas;
    fx.view.OutCanvas = &canvas;
    fx.view.RedrawPage();
    canvas.End();
    for (auto _ : state) {
        fx.view.RedrawPage();
        canvas.End();
    }
    fx.view.OutCanvas = nullptr;
    fx.view.PaintBoxCanvas = nullptr;
}

void DrawWesternPageOnImage(benchmark::State& state) {
    LoadProgramFonts(tqtest::ProgramFolder().string() + "/");
    TViewFixture fx(kWestCols, kWestRows);
    BuildWestPage(fx);
    SetWestZoom(fx, static_cast<double>(state.range(0)));
    RedrawOnImage(state, fx);
}

// The Jianpu folk song with its two verses: each syllable is placed by its
// measured ink, between the staff above and the verse below.
void DrawFolkSongPageOnImage(benchmark::State& state) {
    TViewFixture fx(kFolkSongCols, kFolkSongRows);
    BuildFolkSongPage(fx);
    FitPaintBox(fx.view, kFolkSongCols, kFolkSongRows, static_cast<double>(state.range(0)));
    RedrawOnImage(state, fx);
}

} // namespace

BENCHMARK(Floor_FillImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_PaintDigits)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawWesternPageOnImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawFolkSongPageOnImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawOnImage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawOnRecordingCanvas)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

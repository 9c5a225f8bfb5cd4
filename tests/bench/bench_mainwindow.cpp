// Start-up of the main window offscreen: from constructing the window (the
// preferences read, the grid computed, the recent-file list built) to its
// first page painted in the paint box.
// goal: BM_StartToFirstPaintedPage <= 500 ms
#include <benchmark/benchmark.h>

#include <QPixmap>

#include <memory>

#include "app/frmTQMain.h"
#include "tests/bench/TQBenchMain.h"

static void BM_StartToFirstPaintedPage(benchmark::State& state) {
    for (auto _ : state) {
        auto w = std::make_unique<TfrmMainTQ>();
        w->show();
        const QPixmap page = w->pbxMain->grab(); // paints the page
        benchmark::DoNotOptimize(page.cacheKey());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaintedPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunInWindowSetting(argc, argv); }

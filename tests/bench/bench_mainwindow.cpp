// Start-up of the main window offscreen: from constructing the window (the
// preferences read, the grid computed, the recent-file list built) to its
// first page painted in the paint box.
//
// BM_StartToFirstPaintedPage is a later start in a process that has started
// the window before (its fonts loaded, its libraries warm).
// BM_FreshStartToFirstPaintedPage is the start the user waits for: a new
// process of this program that does what the program does from its first line
// (the MIDI output bound, the program's fonts loaded and probed, the window
// made and shown) until the first page is painted, and exits. Its floor,
// Floor_FreshQtWindow, is a new process that starts Qt, shows a plain main
// window with a widget and paints it: what no start can do without. Both are
// the child's own CPU time.
//
// bench_mainwindow --start-child and --qt-window-child are those children.
//
// goal: BM_StartToFirstPaintedPage <= 500 ms
// goal: BM_FreshStartToFirstPaintedPage/iterations:3/manual_time <= 8 x Floor_FreshQtWindow/iterations:3/manual_time
#include <benchmark/benchmark.h>

#include <QLabel>
#include <QMainWindow>
#include <QPixmap>

#include <cstring>
#include <memory>

#include "app/frmTQMain.h"
#include "tests/bench/TQBenchMain.h"

namespace {

void BM_StartToFirstPaintedPage(benchmark::State& state) {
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

void BM_FreshStartToFirstPaintedPage(benchmark::State& state) { TimeThisProgram(state, {"--start-child"}); }

void Floor_FreshQtWindow(benchmark::State& state) { TimeThisProgram(state, {"--qt-window-child"}); }

// The children run offscreen, in a user folder of their own.
int Child(int argc, char** argv, bool tonquill) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tqtest::TempDir home;
    setenv("TONQUILL_HOME", home.str().c_str(), 1);
    QApplication app(argc, argv);
    bool painted = false;
    if (tonquill) {
        SetMessageBoxes(nullptr); // the recorder answers the music-font warning
        std::unique_ptr<TfrmMainTQ> w(StartTonquill());
        painted = !w->pbxMain->grab().isNull();
        // What the window holds goes back with the process.
        (void)w.release();
    } else {
        QMainWindow w;
        w.setCentralWidget(new QLabel(QStringLiteral("Tonquill")));
        w.resize(800, 600);
        w.show();
        painted = !w.grab().isNull();
    }
    std::filesystem::remove_all(home.path());
    std::_Exit(painted ? 0 : 1);
}

} // namespace

BENCHMARK(BM_StartToFirstPaintedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshStartToFirstPaintedPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(Floor_FreshQtWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--start-child") == 0)
        return Child(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "--qt-window-child") == 0)
        return Child(argc, argv, false);
    return RunInWindowSetting(argc, argv);
}

#pragma once
// The main() of a benchmark program: the benchmarks run with their own
// command-line flags. RunInWindowSetting first sets up what starting the main
// window needs: the offscreen platform, a user folder of the run's own (gone
// afterwards), the program's fonts loaded and probed, and message boxes
// answered without showing.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <memory>

#include "lang/modTQLanguage.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "platform/gui/TQGlyphMap.h"
#include "tests/support/TQTestSupport.h"

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Runs `run` (the benchmarks unless given) in the main window's setting.
inline int RunInWindowSetting(int argc, char** argv,
                              const std::function<int(int, char**)>& run = RunBenchmarks) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto home = std::make_unique<tqtest::TempDir>();
    setenv("TONQUILL_HOME", home->str().c_str(), 1);
    QApplication app(argc, argv);
    LoadProgramFonts(TQProgramFolder());
    Language->ProbeFonts();
    SetMessageBoxes(nullptr); // the recorder answers the music-font warning
    return run(argc, argv);
}

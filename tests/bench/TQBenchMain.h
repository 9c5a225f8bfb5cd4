#pragma once
// The main() of a benchmark program: the benchmarks run with their own
// command-line flags. RunInWindowSetting first sets up what starting the main
// window needs: the offscreen platform, a user folder of the run's own (gone
// afterwards), the program's fonts loaded and probed, and message boxes
// answered without showing.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// One run of this program in a new process, as the user meets a command the
// first time: nothing loaded, nothing warm. cpuSeconds is the child's own
// CPU time (user and system, all its threads), which a machine busy with other
// work does not swell; ok when it exited 0.
struct TChildRun {
    bool ok = false;
    double cpuSeconds = 0.0;
};
inline TChildRun RunThisProgram(const std::vector<std::string>& args) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    TChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Times `args` run in a new process of this program as the benchmark's time
// (register it with UseManualTime): the child's CPU time.
inline void TimeThisProgram(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        const TChildRun run = RunThisProgram(args);
        if (!run.ok) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(run.cpuSeconds);
    }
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

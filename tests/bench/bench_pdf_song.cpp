// The PDF file of a real song: a MIDI file of the openmsx set imported on the
// main window (as File -> MIDI -> Import MIDI File does) and every page exported
// as a PDF (as Save as Image with a .pdf name does). Reported a page: the time
// of the export (the import is not timed) and its bytes.
//
// bench_pdf_song --export IN.mid OUT.pdf RUNS imports IN.mid, exports it RUNS
// times to OUT.pdf and prints "pages P bytes B ms M", M the fastest export
// whole; tests/bench/compare_pdf_peer.py sets these figures beside a peer's.
//
// Goals: at most 1.5 times the bytes a page of MuseScore 3's PDF of the same
// file (11.0 KB a page for the piano, 12.2 for the band, as the script measured).
// goal: ExportPdfImportedSong/piano kb_per_page <= 16.5
// goal: ExportPdfImportedSong/band kb_per_page <= 18.3
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "app/frmTQMain.h"
#include "model/modTQKeys.h"
#include "output/modTQImageExport.h"
#include "play/modTQMIDIReader.h"
#include "tests/bench/TQBenchMain.h"

namespace {

// The main window with a MIDI file imported on it.
std::unique_ptr<TfrmMainTQ> WindowWithSong(const std::string& midi) {
    auto w = std::make_unique<TfrmMainTQ>();
    w->show();
    std::fill(std::begin(KeyAccidentals), std::end(KeyAccidentals), int8_t{0});
    // Continue on the file's header, as the user does.
    MIDIImportHooks().ConfirmHeader = nullptr;
    TMIDIReader reader;
    if (!reader.ImportMIDIFile(midi))
        return nullptr;
    return w;
}

// Every page of the window's score as one PDF file; true when it was written.
bool ExportAllPages(TfrmMainTQ& w, const std::string& pdf) {
    std::filesystem::remove(pdf);
    TExportOptions options;
    options.InColor = true;
    options.Range = erAllPages;
    return ExportImages(w, pdf, options).size() == 1;
}

int PageCount(TfrmMainTQ& w) { return static_cast<int>(w.PageSets[0].size()); }

// A song of six Western pages and more: a piano and a band.
void ExportPdfImportedSong(benchmark::State& state, const char* song) {
    const std::filesystem::path midi = std::filesystem::path("/usr/share/games/openttd/baseset/openmsx") / song;
    if (!std::filesystem::exists(midi)) {
        state.SkipWithError("the openmsx songs are not installed");
        return;
    }
    tqtest::TempDir dir;
    auto w = WindowWithSong(midi.string());
    if (!w) {
        state.SkipWithError("the import failed");
        return;
    }
    const std::string pdf = (dir.path() / "song.pdf").string();
    for (auto _ : state)
        if (!ExportAllPages(*w, pdf))
            state.SkipWithError("the export failed");
    const int pages = PageCount(*w);
    state.counters["pages"] = pages;
    state.counters["kb_per_page"] =
        std::filesystem::exists(pdf) ? double(std::filesystem::file_size(pdf)) / 1024.0 / pages : 0.0;
    state.counters["page_time"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

int ExportCommand(const char* midi, const char* pdf, int runs) {
    auto w = WindowWithSong(midi);
    if (!w)
        return 1;
    double best = 1e30;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!ExportAllPages(*w, pdf))
            return 1;
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("pages %d bytes %lld ms %.3f\n", PageCount(*w), static_cast<long long>(std::filesystem::file_size(pdf)),
                best);
    return 0;
}

} // namespace

BENCHMARK_CAPTURE(ExportPdfImportedSong, piano, "5432gone_redfarn.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportPdfImportedSong, band, "the_fast_route.mid")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunInWindowSetting(argc, argv, [](int n, char** args) {
        if (n == 5 && std::strcmp(args[1], "--export") == 0)
            return ExportCommand(args[2], args[3], std::atoi(args[4]));
        return RunBenchmarks(n, args);
    });
}

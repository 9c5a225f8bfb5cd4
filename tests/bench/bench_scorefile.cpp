// Saving and opening a large score: 200 pages in each layer with every grid
// cell filled, beside the floors of the disk measured in the same run: one
// read of the file, and the save's own way of writing the same bytes (a
// temporary beside the file written through stdio, its fsync, the rename over
// the file and the folder's fsync).
//
// BM_OpenScore is an open in a process that has opened the score before;
// BM_OpenScoreFresh the open the user waits for: a new process of this
// program that opens the score and exits. Its floor, Floor_ReadFileFresh, is a
// new process that reads the same file and exits. Both are the child's own
// CPU time, the median of five children (see MedianChildRun).
//
// bench_scorefile --open-child FILE OUT opens the binary score FILE in this
// fresh process, writes its resident memory after the open, its peak and what
// it held before the open (kB) to OUT and exits 0 when it opened;
// --read-child FILE reads FILE through and exits 0.
//
// Goals (tests/bench/check_benchmarks.py reads these lines):
// goal: BM_SaveScore <= 1.5 x Floor_WriteLikeTheSave
// goal: BM_OpenScore <= 20 x Floor_ReadFile/binary
// goal: BM_OpenTextScore <= 15 x Floor_ReadFile/text
// The fresh open reads the 174 MB file as its floor does, decodes its 960,000
// cell records (the child's user time: 0.12 s, 0.16 s before the records'
// fields were taken a piece at a time) and fills the 100 MB of fresh memory
// the score's cells take, which the floor does not. What that memory costs
// depends on the machine's state (see MedianChildRun). At a load of 8 to 12
// the ratio measured 1.5 to 4.1 over ten runs of the check, median 2.1 (2.0
// to 3.7, median 2.7, before). The user's goal is 300 ms, about three times
// the floor; the checked goal leaves room for the cost of the memory.
// goal: BM_OpenScoreFresh/iterations:1/manual_time <= 7 x Floor_ReadFileFresh/iterations:1/manual_time
// goal not met yet: BM_OpenScoreFresh/iterations:1/manual_time <= 3 x Floor_ReadFileFresh/iterations:1/manual_time
// goal: BM_OpenScoreFresh/iterations:1/manual_time peak_per_held <= 1.2
// A page pair's cells take just under 0.5 MB; the large pages the open lays
// them in hold up to a few MB more for the whole score (0.50 to 0.51 a pair:
// the last one partly filled).
// goal: BM_OpenScoreFresh/iterations:1/manual_time mb_per_page_pair <= 0.52
// goal: BM_OpenScore <= 150 ms
// goal: BM_OpenScoreFresh/iterations:1/manual_time <= 300 ms
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/modTQBinFile.h"
#include "model/modTQFile.h"
#include "model/modTQMainScore.h"
#include "tests/bench/TQBenchMain.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kPages = 200;

// A score on the default page, both layers with kPages pages, every cell a
// Jianpu note with an octave dot and an underline, every tenth cell a two-note
// shrunk cell.
void FillScore(TMainScore& s) {
    s.CalcPageGrid();
    for (int layer = 0; layer < 2; ++layer)
        for (int p = 0; p < kPages; ++p)
            s.AllocatePage(layer, p, true, 0, 0);
    s.PageCount = kPages;
    for (TLayer& layer : s.PageSets)
        for (TPage& page : layer)
            for (int r = 0; r < s.Rows; ++r)
                for (int c = 0; c < s.Cols; ++c) {
                    TCell& cell = page[r][c];
                    cell.cellType = ctJianpu;
                    cell.Note = '1' + (r + c) % 7;
                    cell.dot = 1;
                    cell.UL = 1;
                    if (c % 10 == 0) {
                        cell.Attr = 0xA0;
                        cell.CompressNotes() = {{'3', 1, 0, 0, 0}, {'5', 1, 0, 0, 0}};
                    }
                }
}

// The same score as a text score (the older format, version 4.10).
std::string TextScoreOf(const TMainScore& s) {
    std::string out = "Tonquill Version\r\n4.1\r\n" + std::to_string(kPages) + "\r\n" + s.NoteFontName + "\r\n";
    auto num = [&](long v) { out += std::to_string(v) + "\r\n"; };
    num(s.NoteFontCharset);
    num(s.NoteFontStyle);
    for (int v : {s.CellWidth, s.LeftMargin, s.RightMargin, s.TopMargin, s.BottomMargin, s.PageNumberStart,
                  s.PaperType})
        num(v);
    out += "8.5\r\n11\r\n";
    num(s.PaperOri);
    num(5200);
    for (int i = 0; i < 11; ++i)
        out += "\r\n";
    auto page = [&](const TPage& p) {
        out += "PageStart\r\n";
        for (int r = 0; r < s.Rows; ++r)
            for (int c = 0; c < s.Cols; ++c) {
                const TCell& cell = p[r][c];
                out += "cell\r\n";
                for (long v : {long(c), long(r), long(cell.cellType), long(cell.Note), long(cell.upNote),
                               long(cell.FontColor), long(cell.dot), long(cell.UL), long(cell.iEnd),
                               long(cell.jEnd)})
                    num(v);
                out += "1\r\n0\r\n0\r\n";
                for (long v : {long(cell.markType), long(cell.shrinkRate), long(cell.Attr), long(cell.option),
                               long(cell.CompressNotes().size())})
                    num(v);
                for (const TCompressNote& n : cell.CompressNotes())
                    out += std::to_string(n.code) + " " + std::to_string(n.value) + " " +
                           std::to_string(n.octave) + " " + std::to_string(n.option) + " " +
                           std::to_string(n.attr) + " 0\r\n";
                out += "0 0 0 0 0\r\n";
            }
        out += "PageEnd\r\n";
    };
    for (const TPage& p : s.PageSets[0])
        page(p);
    num(kPages);
    out += "0 0 0 0 0\r\n";
    for (const TPage& p : s.PageSets[1])
        page(p);
    return out;
}

// The files every benchmark works on, made once.
struct TFiles {
    tqtest::TempDir dir;
    std::string binary = (dir / "big.mus").string();
    std::string text = (dir / "big.txt").string();
    std::string scratch = (dir / "scratch.bin").string();
    TFiles() {
        TMainScore s;
        frmMainTQ = &s;
        FillScore(s);
        SaveBinaryScore(binary, &s, true);
        const std::string t = TextScoreOf(s);
        FILE* f = std::fopen(text.c_str(), "wb");
        std::fwrite(t.data(), 1, t.size(), f);
        std::fclose(f);
        frmMainTQ = nullptr;
    }
};
TFiles& Files() {
    static TFiles files;
    return files;
}

std::string ReadAll(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

// The bytes of the file read through a buffer of 1 MB, as a reader that
// keeps none of them: what every open of the file must do.
std::size_t ReadThrough(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t got = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        got += std::size_t(n);
    ::close(fd);
    return got;
}

// One read of the whole file into a buffer that is already there (the copy
// from the page cache, nothing else).
void Floor_ReadFile(benchmark::State& state, bool text) {
    const std::string& path = text ? Files().text : Files().binary;
    std::string buffer = ReadAll(path);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t got = 0;
        while (got < buffer.size()) {
            ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["bytes"] = double(buffer.size());
}
BENCHMARK_CAPTURE(Floor_ReadFile, binary, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_ReadFile, text, true)->Unit(benchmark::kMillisecond);

// The save's way of writing its bytes, without the score: a temporary beside
// the file, the bytes through stdio in the pieces the save writes them in,
// the fsync, the rename over the file and the folder's fsync.
void Floor_WriteLikeTheSave(benchmark::State& state) {
    const std::string data = ReadAll(Files().binary);
    const std::string path = Files().scratch;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    constexpr std::size_t kPiece = std::size_t(1) << 20; // the save hands its bytes over a megabyte at a time
    for (auto _ : state) {
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!f) {
            state.SkipWithError("cannot write the scratch file");
            break;
        }
        for (std::size_t at = 0; at < data.size(); at += kPiece)
            std::fwrite(data.data() + at, 1, std::min(kPiece, data.size() - at), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    std::remove(path.c_str());
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(Floor_WriteLikeTheSave)->Unit(benchmark::kMillisecond);

void BM_SaveScore(benchmark::State& state) {
    tqtest::TempDir dir;
    TMainScore s;
    frmMainTQ = &s;
    FillScore(s);
    const std::string path = (dir / "big.mus").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveBinaryScore(path, &s, true));
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    state.counters["cells"] = double(2 * kPages) * s.Cols * s.Rows;
    frmMainTQ = nullptr;
}
BENCHMARK(BM_SaveScore)->Unit(benchmark::kMillisecond);

void BM_OpenScore(benchmark::State& state) {
    const std::string& path = Files().binary;
    TMainScore t;
    frmMainTQ = &t;
    t.CalcPageGrid();
    t.AllocatePage(0, 0, true, 0, 0);
    // The figure is an open after opens: an open reads the new score beside
    // the old one, so the first two of a process lay their scores in fresh
    // memory (BM_OpenScoreFresh times the first).
    for (int warm = 0; warm < 2; ++warm)
        LoadBinaryScore(path, &t, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadBinaryScore(path, &t, false));
    state.counters["pages"] = double(t.PageSets[0].size() + t.PageSets[1].size());
    frmMainTQ = nullptr;
}
BENCHMARK(BM_OpenScore)->Unit(benchmark::kMillisecond);

void BM_OpenTextScore(benchmark::State& state) {
    const std::string& path = Files().text;
    TMainScore t;
    frmMainTQ = &t;
    t.CalcPageGrid();
    t.AllocatePage(0, 0, true, 0, 0);
    bool ok = LoadTextScore(path, &t, false) && LoadTextScore(path, &t, false); // after opens, as above
    for (auto _ : state)
        ok = LoadTextScore(path, &t, false) && ok;
    if (!ok)
        state.SkipWithError("the text score did not open");
    state.counters["pages"] = double(t.PageSets[0].size() + t.PageSets[1].size());
    frmMainTQ = nullptr;
}
BENCHMARK(BM_OpenTextScore)->Unit(benchmark::kMillisecond);

// The CPU time of a fresh process that fills much new memory varies from run
// to run with the state of the machine's memory: on a virtual machine the host
// may have taken back the memory the system hands out, and the first touch of
// each page then waits for the host. Filling 110 MB took 10 to 60 ms of system
// time run after run, and at times 0.4 to 0.85 s after three idle seconds; the
// open's runs spread from 0.17 to 0.55 s at a load of 15. An iteration of the
// fresh benchmarks is the median of kChildRuns runs, so that its figure is the
// time of a typical run, for the open and its floor alike.
constexpr int kChildRuns = 5;

TChildRun MedianChildRun(const std::vector<std::string>& args) {
    std::vector<double> seconds;
    for (int i = 0; i < kChildRuns; ++i) {
        const TChildRun run = RunThisProgram(args);
        if (!run.ok)
            return run;
        seconds.push_back(run.cpuSeconds);
    }
    std::nth_element(seconds.begin(), seconds.begin() + kChildRuns / 2, seconds.end());
    return {true, seconds[kChildRuns / 2]};
}

// Opens the binary score in new processes of this program; the time is the
// children's median CPU time. Counters: the peak resident memory of the last
// child, what it held after the open, their ratio, the memory a page pair
// takes, and the open alone as that child timed it (wall time).
void BM_OpenScoreFresh(benchmark::State& state) {
    const std::string& path = Files().binary;
    const std::string report = (Files().dir / "child.txt").string();
    long peakKb = 0, heldKb = 0, beforeKb = 0;
    double openMs = 0;
    for (auto _ : state) {
        const TChildRun run = MedianChildRun({"--open-child", path, report});
        if (!run.ok) {
            state.SkipWithError("the child did not open the score");
            break;
        }
        state.SetIterationTime(run.cpuSeconds);
        // The child's own peak: the ru_maxrss of a spawned child also holds
        // the peak of the parent's memory, which exec takes over as its start.
        std::ifstream in(report);
        in >> heldKb >> peakKb >> openMs >> beforeKb;
    }
    state.counters["peak_rss_mb"] = double(peakKb) / 1024.0;
    state.counters["held_rss_mb"] = double(heldKb) / 1024.0;
    state.counters["peak_per_held"] = heldKb > 0 ? double(peakKb) / double(heldKb) : 0.0;
    // What the score itself holds, a page of each layer together, in MB of
    // 10^6 bytes: the memory the open added, over the pages of one layer.
    state.counters["mb_per_page_pair"] = double(heldKb - beforeKb) * 1024.0 / 1e6 / kPages;
    state.counters["open_ms"] = openMs; // the open alone, in the child (last run)
}
BENCHMARK(BM_OpenScoreFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// New processes of this program that read the score's file through and exit.
void Floor_ReadFileFresh(benchmark::State& state) {
    for (auto _ : state) {
        const TChildRun run = MedianChildRun({"--read-child", Files().binary});
        if (!run.ok) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(run.cpuSeconds);
    }
}
BENCHMARK(Floor_ReadFileFresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int OpenChild(const char* path, const char* report) {
    TMainScore t;
    frmMainTQ = &t;
    const long beforeKb = tqtest::StatusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = LoadBinaryScore(path, &t, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::ofstream(report) << tqtest::StatusKb("VmRSS:") << " " << tqtest::StatusKb("VmHWM:") << " " << ms << " "
                          << beforeKb << std::endl;
    // The score's memory goes back with the process; freeing it cell by cell
    // is not part of an open.
    std::_Exit(ok && t.PageSets[0].size() == std::size_t(kPages) ? 0 : 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--open-child") == 0)
        return OpenChild(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--read-child") == 0)
        return ReadThrough(argv[2]) > 0 ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--write-score") == 0) { // for profiling by hand
        TMainScore s;
        frmMainTQ = &s;
        FillScore(s);
        const long held = tqtest::StatusKb("VmRSS:");
        const bool ok = SaveBinaryScore(argv[2], &s, true);
        std::printf("held %ld kB before the save, peak %ld kB\n", held, tqtest::StatusKb("VmHWM:"));
        return ok ? 0 : 1;
    }
    return RunBenchmarks(argc, argv);
}

// Standard MIDI Files: importing a 6000-note file of a tempo track and two
// tracks of notes (reading and layout onto a new score; target 0.1 s for the
// first import of a process, a fresh score included), and writing the play list of a
// 200-page score (target 20 ms for list building and writing together; the
// list build is reported apart from the writing). The export's time holds an
// fsync, whose wait is the disk's: it is judged as a ratio to what no export
// can do without, writing the exported file's bytes the way the export writes
// them (a temporary, its fsync, the rename), measured in the same run. A file
// of a few notes after a silence of hours is refused (too many pages for its
// notes) in less time than the 6000 notes take to import.
//
// BM_FirstPlayListInProcess builds the play list of the 200-page score for
// the first time in a new process of this program (bench_midi --list-child
// OUT), as the user's first Play or export does, then again; its time is the
// first build's CPU time, and its counters the first build over the later one,
// the pages the first build touched fresh (first_faults) and the list's memory
// over the score's. What the first build pays once is its list's memory,
// fresh from the system (4.2 MB: two large pages, which the system clears
// before it hands them over; 6.3 MB while an item held 8 note slots, 17 MB
// while it held all 32): the child then times taking and filling a block of
// that size the same way, its floor. The list lies in whole large pages from
// a large page's boundary: while it shared its first and last large page with
// other memory, it filled them 4 KB at a time, some 200 to 450 faults a first
// build, 4 to 5 ms on this machine, and the first build took 1.8 to 2.3 times
// a later one. A fresh large page costs from 0.1 to several ms here, the more
// the busier the machine, against 11 ms for a whole later build.
//
// goal: BM_FirstImportInProcess/iterations:1 <= 100 ms
// goal: BM_RefuseSilenceOfHours <= 1 x BM_ImportSixThousandNotes
// goal: BM_RefuseHeldNotesOfADamagedFile <= 10 x BM_ImportSixThousandNotes
// The damaged file was refused only after all the pages a file of 2,000
// notes may ask for were laid out, 3.7 to 3.9 s on a busy machine (50 times
// the import of the 6,000 notes); the memory its score may take now bounds
// the pages from the start, and a chord's signs ask the drawing for each
// kind's ink once: 0.3 to 0.56 s.
// The first build fills the list's memory fresh: 4.2 MB for the 36,000 items
// of the 200-page score, which the later builds find ready.
// The export builds the play list and encodes it before it writes; on a quiet
// disk the write alone takes under a millisecond, so the export stands at about
// 45 times it (30 ms against 0.64 ms), and nearer 4 times where the disk is busy
// (4.1 to 11.6 times in four checks at a load of 17, the floor 3.4 to 6.9 ms).
// Nine tenths of the export's work is the list build: 163 of 181 million
// instructions an export (192 million while the encoder wrote each event in
// pieces and the staff volumes were read from every row of a band, blank or
// not), the encoding 17 million (21). The 6 x goal waits for a build that
// reads less of the score than each group's band, cell by cell, once for each
// of its passes.
// goal: BM_SaveMIDIFileTwoHundredPages <= 80 x Floor_WriteLikeTheExport
// goal not met yet: BM_SaveMIDIFileTwoHundredPages <= 6 x Floor_WriteLikeTheExport
// goal: BM_SaveMIDIFileTwoHundredPages <= 20 ms
// The first build stands at 1.05 to 1.25 times a later one (medians of three
// children at a load of 5 to 13), and all but a dozen of its pages are large.
// Whether the system grants large pages at all is its own affair: where it
// does not, the list's 1,000 small pages are cleared one fault at a time. So
// the first build is judged against a later one plus the floor, and the
// pages it touches fresh are reported, not judged (first_faults 10 here, and
// faults_past_fresh, those past the floor's own; 200 to 450 while the list
// shared its large pages).
// goal: BM_FirstPlayListInProcess/iterations:3/manual_time first_over_later_and_fresh <= 1.5
// The list of the 200-page score takes under a fifth of the score's memory
// (0.18; 0.27 while an item held 8 note slots, 0.71 while it held all 32).
// goal: BM_FirstPlayListInProcess/iterations:3/manual_time list_over_score <= 0.25
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "model/modTQMainScore.h"
#include "platform/core/TQMemory.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayList.h"
#include "play/modTQPlayState.h"
#include "tests/bench/TQBenchMain.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace {

void PutVarLen(std::string& out, uint32_t v) {
    uint8_t b[5];
    int n = 0;
    b[n++] = uint8_t(v & 0x7F);
    while ((v >>= 7) != 0)
        b[n++] = uint8_t((v & 0x7F) | 0x80);
    while (n > 0)
        out.push_back(char(b[--n]));
}

void PutBig(std::string& out, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

std::string Track(const std::string& events) {
    std::string t = "MTrk";
    PutBig(t, uint32_t(events.size() + 4), 4);
    return t + events + std::string("\x00\xFF\x2F\x00", 4);
}

// Format 1: a tempo track and two tracks of 3000 notes each (melody above, bass below).
std::string SixThousandNotes() {
    std::string meta;
    meta += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    meta += std::string("\x00\xFF\x58\x04\x04\x02\x18\x08", 8);
    std::string upper, lower;
    const int lengths[] = {240, 240, 480, 120, 120, 240, 720, 240};
    for (int i = 0; i < 3000; ++i) {
        const int len = lengths[i % 8];
        const int key = 64 + (i * 7) % 17;
        PutVarLen(upper, 0);
        upper += char(0x90), upper += char(key), upper += char(90);
        PutVarLen(upper, uint32_t(len));
        upper += char(0x80), upper += char(key), upper += char(0);
        const int bass = 36 + (i * 5) % 17;
        PutVarLen(lower, 0);
        lower += char(0x91), lower += char(bass), lower += char(80);
        PutVarLen(lower, uint32_t(len));
        lower += char(0x81), lower += char(bass), lower += char(0);
    }
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, 3, 2);
    PutBig(file, 480, 2);
    return file + Track(meta) + Track(upper) + Track(lower);
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("tq_bench_midi_") + std::to_string(getpid()) + name))
        .string();
}

// The import as the user meets it the first time: a fresh score of the
// program's page grid and the first import into it, both timed.
void BM_ColdImportSixThousandNotes(benchmark::State& state) {
    const std::string path = TempPath("_cold.mid");
    {
        std::ofstream f(path, std::ios::binary);
        const std::string bytes = SixThousandNotes();
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    CurLayer = 0;
    double pages = 0;
    for (auto _ : state) {
        auto score = std::make_unique<TMainScore>();
        score->Cols = 60;
        score->Rows = 40;
        frmMainTQ = score.get();
        TMIDIReader reader;
        benchmark::DoNotOptimize(reader.ImportMIDIFile(path));
        pages = double(score->PageSets[0].size() + score->PageSets[1].size());
        state.PauseTiming();
        frmMainTQ = nullptr;
        score.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    SetMessageBoxes(nullptr);
    std::filesystem::remove(path);
}
// Registered first: its single iteration is the first import of the process,
// with no page memory touched before (so it runs once, whatever repetitions
// are asked for); then the same, many times.
BENCHMARK(BM_ColdImportSixThousandNotes)
    ->Name("BM_FirstImportInProcess")
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdImportSixThousandNotes)->Unit(benchmark::kMillisecond);

// Imports the file of `bytes` again and again into one score of 60 x 40
// cells; `refused`: the import must refuse it.
void ImportIntoOneScore(benchmark::State& state, const std::string& bytes, const char* name, bool refused) {
    const std::string path = TempPath(name);
    {
        std::ofstream f(path, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    TMainScore score;
    score.Cols = 60;
    score.Rows = 40;
    frmMainTQ = &score;
    CurLayer = 0;
    for (auto _ : state) {
        TMIDIReader reader;
        if (reader.ImportMIDIFile(path) == refused)
            state.SkipWithError(refused ? "the file was not refused" : "the import failed");
    }
    if (!refused)
        state.counters["pages"] = double(score.PageSets[0].size());
    frmMainTQ = nullptr;
    SetMessageBoxes(nullptr);
    std::filesystem::remove(path);
}

void BM_ImportSixThousandNotes(benchmark::State& state) {
    ImportIntoOneScore(state, SixThousandNotes(), ".mid", false);
}
BENCHMARK(BM_ImportSixThousandNotes)->Unit(benchmark::kMillisecond);

// Two notes after a silence of 250 million ticks at 480 a quarter: some
// 130,000 bars of rests, more pages than two notes may ask for.
void BM_RefuseSilenceOfHours(benchmark::State& state) {
    std::string notes;
    PutVarLen(notes, 250000000);
    notes += std::string("\x90\x3C\x64", 3);
    PutVarLen(notes, 480);
    notes += std::string("\x80\x3C\x00\x00\x90\x3E\x64", 7);
    PutVarLen(notes, 480);
    notes += std::string("\x80\x3E\x00", 3);
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 0, 2);
    PutBig(file, 1, 2);
    PutBig(file, 480, 2);
    ImportIntoOneScore(state, file + Track(notes), "_silence.mid", true);
}
BENCHMARK(BM_RefuseSilenceOfHours)->Unit(benchmark::kMillisecond);

// A damaged file of 14 KB at 24 ticks a quarter: 500 keys struck on nine
// channels and never let go, with a silence of 10,000 ticks before every
// seventh, then 1,500 short notes with such a silence before every fiftieth.
// Its score would take more memory than a file of its size may ask for, so
// it is refused; the refusal comes before its thousands of bars are laid out.
void BM_RefuseHeldNotesOfADamagedFile(benchmark::State& state) {
    constexpr uint32_t kSilence = 10000;
    std::string events;
    auto put = [&](uint32_t delta, std::initializer_list<int> bytes) {
        PutVarLen(events, delta);
        for (int b : bytes)
            events += char(b);
    };
    for (int i = 0; i < 500; ++i)
        put(i % 7 == 0 ? kSilence : 0, {0x90 | (i % 9), 30 + (i * 7) % 70, 100});
    for (int i = 0; i < 1500; ++i) {
        put(i % 50 == 0 ? kSilence : 1, {0x90, 40 + i % 40, 100});
        put(1, {0x80, 40 + i % 40, 0});
    }
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 0, 2);
    PutBig(file, 1, 2);
    PutBig(file, 24, 2);
    ImportIntoOneScore(state, file + Track(events), "_held.mid", true);
}
BENCHMARK(BM_RefuseHeldNotesOfADamagedFile)->Unit(benchmark::kMillisecond);


// The play list of a 200-page score: 200 pages of 4 systems of 32 steps, each
// a two-note chord, with a bar time signature on every page.
std::vector<TPlayItem> TwoHundredPages() {
    std::vector<TPlayItem> list;
    for (int page = 0; page < 200; ++page) {
        TPlayItem sig;
        sig.Kind = pkTimeSig;
        sig.Volume = 4;
        sig.Duration = 4;
        list.push_back(sig);
        for (int i = 0; i < 4 * 32; ++i) {
            TPlayItem item;
            item.Kind = pkNotes;
            item.Page = page;
            item.Col = i % 32;
            item.Duration = (i % 4 == 3) ? 1280 : 320;
            item.Volume = 127;
            for (int k = 0; k < 2; ++k) {
                TPNote n;
                n.Octave = int8_t(k - 1);
                n.Pitch = int8_t((i * 5 + k * 4) % 12);
                n.Volume = 100;
                n.Length = item.Duration;
                AppendNote(item, n);
            }
            list.push_back(item);
        }
    }
    return list;
}

void BM_WriteTwoHundredPageList(benchmark::State& state) {
    const std::vector<TPlayItem> list = TwoHundredPages();
    const std::string path = TempPath("_out.mid");
    for (auto _ : state) {
        // As the export writes: through a temporary renamed over the file.
        benchmark::DoNotOptimize(WriteMIDIFileSafely(path, [&](TWriteMIDIFile& out) {
            out.WriteHeader(0x00, 0x90);
            out.StartTrack();
            out.EndTrack(WriteMIDITrack(out, list, "Title", "Piano"));
        }));
    }
    state.counters["items"] = double(list.size());
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteTwoHundredPageList)->Unit(benchmark::kMillisecond);

// A 200-page score: four treble staves a page, 15 bars of two quarters each.
void FillTwoHundredPages(TScoreFixture& fx) {
    std::string row = "&G";
    for (int bar = 0; bar < 15; ++bar)
        row += " W:3@" + std::to_string(bar % 7) + " W:3@" + std::to_string((bar + 2) % 7) + " |";
    for (int page = 0; page < 200; ++page)
        for (int r : {2, 8, 14, 20})
            fx.Row(r, row, page);
}

void BM_BuildTwoHundredPageList(benchmark::State& state) {
    TScoreFixture fx(48, 26, 200);
    FillTwoHundredPages(fx);
    TPlayState play;
    frmPlay = &play;
    play.PlayWest = true;
    // The first build of a play state lays its list in fresh memory (36,000
    // items of 88 bytes); the figure is a build after it.
    play.BuildPlayList(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(play.BuildPlayList(false));
    state.counters["items"] = double(play.PlayList.size());
    frmPlay = nullptr;
}
BENCHMARK(BM_BuildTwoHundredPageList)->Unit(benchmark::kMillisecond);

// What no export of the score can do without, measured beside it: putting
// the exported file's bytes on the disk the way the export writes them (a
// temporary beside the file, the bytes, its fsync, the rename over the file).
// The bytes are made once, by the export, before the timing.
void Floor_WriteLikeTheExport(benchmark::State& state) {
    std::string bytes;
    const std::string path = TempPath("_floor.mid");
    {
        TScoreFixture fx(48, 26, 200);
        FillTwoHundredPages(fx);
        TPlayState play;
        frmPlay = &play;
        play.PlayWest = true;
        if (SaveMIDIFile(path)) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        frmPlay = nullptr;
    }
    if (bytes.empty())
        state.SkipWithError("the export failed");
    for (auto _ : state) {
        if (bytes.empty())
            break;
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!f)
            break;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(Floor_WriteLikeTheExport)->Unit(benchmark::kMillisecond);

void BM_SaveMIDIFileTwoHundredPages(benchmark::State& state) {
    TScoreFixture fx(48, 26, 200);
    FillTwoHundredPages(fx);
    TPlayState play;
    frmPlay = &play;
    play.PlayWest = true;
    const std::string path = TempPath("_save.mid");
    SaveMIDIFile(path); // the first export builds the list in fresh memory, as above
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveMIDIFile(path));
    state.counters["items"] = double(play.PlayList.size());
    frmPlay = nullptr;
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveMIDIFileTwoHundredPages)->Unit(benchmark::kMillisecond);

// The CPU time of this thread, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The pages this thread has touched for the first time so far (each a fault
// the system serves by clearing a page for it).
long ThreadPageFaults() {
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

// In a new process: the 200-page score, its play list built twice. Writes the
// CPU time of each build (ms), the bytes the list holds and the bytes the
// score took (what the process held more after making it), the items, the
// floor's time (ms) and the page faults of the first build and of the floor
// to `report`.
int PlayListChild(const char* report) {
    const long beforeKb = tqtest::StatusKb("VmRSS:");
    TScoreFixture fx(48, 26, 200);
    FillTwoHundredPages(fx);
    const long scoreKb = tqtest::StatusKb("VmRSS:") - beforeKb;
    TPlayState play;
    frmPlay = &play;
    play.PlayWest = true;
    const long faultsBefore = ThreadPageFaults();
    double start = ThreadSeconds();
    const bool built = play.BuildPlayList(false);
    const double firstMs = (ThreadSeconds() - start) * 1000.0;
    const long firstFaults = ThreadPageFaults() - faultsBefore;
    double listBytes = double(play.PlayList.capacity()) * double(sizeof(TPlayItem));
    for (const TPlayItem& item : play.PlayList)
        listBytes += double(item.Notes.BytesApart());
    start = ThreadSeconds();
    const bool again = play.BuildPlayList(false);
    const double laterMs = (ThreadSeconds() - start) * 1000.0;
    // What the first build cannot do without: memory of the list's size, fresh
    // from the system, advised and filled the way the build fills its list.
    const long freshFaultsBefore = ThreadPageFaults();
    start = ThreadSeconds();
    std::vector<TPlayItem> fresh;
    ReserveInLargePages(fresh, play.PlayList.capacity());
    fresh.resize(play.PlayList.size());
    benchmark::DoNotOptimize(fresh.data());
    const double freshMs = (ThreadSeconds() - start) * 1000.0;
    const long freshFaults = ThreadPageFaults() - freshFaultsBefore;
    std::ofstream(report) << firstMs << " " << laterMs << " " << listBytes << " " << double(scoreKb) * 1024.0 << " "
                          << play.PlayList.size() << " " << freshMs << " " << firstFaults << " " << freshFaults
                          << std::endl;
    // The score goes back with the process.
    std::_Exit(built && again && !play.PlayList.empty() ? 0 : 1);
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FirstPlayListInProcess(benchmark::State& state) {
    const std::string report = TempPath("_list.txt");
    double listBytes = 0, scoreBytes = 0, items = 0;
    std::vector<double> later, fresh, overLater, overLaterAndFresh, faults, pastFresh;
    for (auto _ : state) {
        if (!RunThisProgram({"--list-child", report}).ok) {
            state.SkipWithError("the child did not build the play list");
            break;
        }
        std::ifstream in(report);
        double firstMs = 0, laterMs = 0, freshMs = 0, firstFaults = 0, freshFaults = 0;
        in >> firstMs >> laterMs >> listBytes >> scoreBytes >> items >> freshMs >> firstFaults >> freshFaults;
        faults.push_back(firstFaults);
        pastFresh.push_back(firstFaults - freshFaults);
        state.SetIterationTime(firstMs / 1000.0);
        later.push_back(laterMs);
        fresh.push_back(freshMs);
        overLater.push_back(laterMs > 0 ? firstMs / laterMs : 0.0);
        overLaterAndFresh.push_back(laterMs + freshMs > 0 ? firstMs / (laterMs + freshMs) : 0.0);
    }
    std::filesystem::remove(report);
    // Each the median of the children's own figures.
    state.counters["later_ms"] = Median(later);
    state.counters["fresh_ms"] = Median(fresh);
    state.counters["first_over_later"] = Median(overLater);
    state.counters["first_over_later_and_fresh"] = Median(overLaterAndFresh);
    state.counters["first_faults"] = Median(faults);
    state.counters["faults_past_fresh"] = Median(pastFresh);
    state.counters["list_mb"] = listBytes / 1e6;
    state.counters["score_mb"] = scoreBytes / 1e6;
    state.counters["list_over_score"] = scoreBytes > 0 ? listBytes / scoreBytes : 0.0;
    state.counters["items"] = items;
}
BENCHMARK(BM_FirstPlayListInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list-child") == 0)
        return PlayListChild(argv[2]);
    return RunBenchmarks(argc, argv);
}

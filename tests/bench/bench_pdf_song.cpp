// The PDF file of a real song: a MIDI file of the openmsx set imported on the
// main window (as File -> MIDI -> Import MIDI File does) and every page exported
// as a PDF (as Save as Image with a .pdf name does). Reported a page: the time
// of the export (the import is not timed) and its bytes; beside it the floor of
// the same pages.
//
// bench_pdf_song --export IN.mid OUT.pdf RUNS imports IN.mid, exports it RUNS
// times to OUT.pdf and prints "pages P bytes B ms M cpu C first F", M the
// fastest export whole, C the least CPU time of one (all threads), F the
// first export of the process (the one a user who exports once waits for);
// tests/bench/compare_pdf_peer.py sets these figures beside a peer's.
//
// Goals: at most 1.5 times the bytes of MuseScore 3's PDF of the same file
// (11.0 KB a page for the piano, 12.2 for the band, as the script measured),
// and the export's time (CPU: it waits on nothing but the disk's cache) against
// its floor, Floor_PdfPaintCells, the same pages painted straight with Qt, about
// 1 ms a page. MuseScore 3 writes a page of these songs in 5.6 and 10 ms (the
// script, side by side), 5.5 to 10 times that floor; the export stands at 4.9
// to 6.3 times it (medians of three runs, interleaved with the floor's, load
// 13 to 15), and aims at 3.5. The checked goal, 7, leaves room for the
// runs' spread on a loaded machine. Where an export's instructions go (the
// piano, 457 million an export, counted by callgrind): a fifth in Qt's writer
// mapping the faces' glyphs back to text (below), a sixth compressing the
// pages' contents, a fifth drawing the ties (fitting their curves 57
// million, filling them 36) and a tenth laying out and writing text. A curve's
// second try stops at the first sample it misses: the fitting took 80
// million. A chord after a bar line is measured on a scratch image before it
// is placed; the measure passes the image's rows of white by comparing their
// memory: freedoom1's E1M8, a song of many such chords, took 367 million an
// export and takes 303 (its time a page is within the runs' spread). (Until the PDF writer's page buffers came from the heap, each page
// mapped 32 MB afresh, the floor's too: the floor was three times what it is,
// and the export 2.4 to 2.8 times that.)
// A short song pays more a page than a long one: what a document pays once
// outweighs its pages. Of one export (callgrind, the process's first export
// left out) of abc2midi's coleraine (2 pages, 176 million instructions),
// araber (3 pages, 148 million) and Freedoom's D_VICTOR (2 pages, 124 million):
// - the faces, 57, 43 and 50 %: each face the pages draw text in is written
//   once a document (five on coleraine: the music font, the tempo's Liberation
//   Sans, the time signatures' Liberation Serif Bold, the tuplet numbers' Bold
//   Italic and the page number's Noto Serif CJK Bold; the first two and the
//   last on the others), about 20 million instructions a face, 18 of them Qt's
//   writer asking the face for the glyph of every one of the 65,536 characters
//   to map the glyphs drawn back to text. A bare QPdfWriter document of one
//   glyph in one face takes 1 ms and 1.5 to 2 ms more a face, 2.5 for the
//   Chinese face (load 18). The writer does this for every face it embeds,
//   however the face was loaded; it spares only a face it draws no text in (a
//   QRawFont made from font data: its glyphs are filled as outlines). Each
//   face here draws text that readers of the file find: the page number
//   (which the tests read) and the tempo's figure; the time signatures' and
//   tuplet numbers' faces are also those of a text cell in the same style.
// - the window, 9, 11 and 13 %: the work locks the window's controls and
//   releases them (9 million), and the window is painted at the first page's
//   step and at the last (7 million, most of it the progress bar's repaint on
//   its new value, which paints what the lock changed).
// - drawing the pages, 27, 36 and 29 %; compressing the pages and the font
//   programs, about a tenth (part of it counted with the faces).
// - the file's two syncs (its data, then its rename): 1 to 2 ms of waiting,
//   no CPU.
// The process's first export pays besides for loading the faces and, on the
// first page with Chinese text, the table of the radicals (27 million,
// TQPdfText.cpp). The export writes straight into
// the file, with no printer set up (a QPrinter costs 38 ms on a process's
// first export, 1.5 to 4 ms on each later one).
// The bytes are held against MuseScore 3's for the whole song, not a page:
// where our pages hold more music than its pages (the piano: 9 pages to its
// 11, since a long triplet note is one head), a page holds more bytes.
// MuseScore 3's PDFs: the piano 11 pages of 11.0 KB, the band 22 of 12.2.
// goal: ExportPdfImportedSong/piano kb <= 181.5
// goal: ExportPdfImportedSong/band kb <= 402.6
// goal: ExportPdfImportedSong/piano cpu_time <= 7 x Floor_PdfPaintCells/piano
// goal: ExportPdfImportedSong/band cpu_time <= 7 x Floor_PdfPaintCells/band
// goal not met yet: ExportPdfImportedSong/piano cpu_time <= 3.5 x Floor_PdfPaintCells/piano
// goal not met yet: ExportPdfImportedSong/band cpu_time <= 3.5 x Floor_PdfPaintCells/band
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "app/frmTQMain.h"
#include "model/modTQPredicates.h"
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

// The window with an openmsx song imported; none (the benchmark skipped,
// with the reason) when the song is not installed or does not import.
std::unique_ptr<TfrmMainTQ> WindowWithSongOrSkip(benchmark::State& state, const char* song) {
    const std::filesystem::path midi = std::filesystem::path("/usr/share/games/openttd/baseset/openmsx") / song;
    if (!std::filesystem::exists(midi)) {
        state.SkipWithError("the openmsx songs are not installed");
        return nullptr;
    }
    auto w = WindowWithSong(midi.string());
    if (!w)
        state.SkipWithError("the import failed");
    return w;
}

// A song of six Western pages and more: a piano and a band.
void ExportPdfImportedSong(benchmark::State& state, const char* song) {
    auto w = WindowWithSongOrSkip(state, song);
    if (!w)
        return;
    tqtest::TempDir dir;
    const std::string pdf = (dir.path() / "song.pdf").string();
    for (auto _ : state)
        if (!ExportAllPages(*w, pdf))
            state.SkipWithError("the export failed");
    const int pages = PageCount(*w);
    state.counters["pages"] = pages;
    const double kb = std::filesystem::exists(pdf) ? double(std::filesystem::file_size(pdf)) / 1024.0 : 0.0;
    state.counters["kb"] = kb;
    state.counters["kb_per_page"] = kb / pages;
    state.counters["page_time"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}

// The floor of a PDF page: what any program that prints the song's pages
// must do, measured in the same run. Each page of the song as a PDF file at
// the export's resolution and paper, painted straight with Qt: one glyph of
// the music font and one line under it in every cell that holds anything.
void Floor_PdfPaintCells(benchmark::State& state, const char* song) {
    auto w = WindowWithSongOrSkip(state, song);
    if (!w)
        return;
    tqtest::TempDir dir;
    const std::string pdf = (dir.path() / "floor.pdf").string();
    const TLayer& pages = w->PageSets[0];
    auto paint = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setFullPage(true);
        printer.setPageLayout(QPageLayout(
            QPageSize(QSizeF(w->PaperWidth, w->PaperHeight), QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        printer.setResolution(1200);
        QPainter painter(&printer);
        const double unit = 1200.0 / 72.0; // page units are points
        QFont font(QStringLiteral("MusicalSymbols"));
        font.setPixelSize(std::max(1, static_cast<int>(w->CellHeight * unit)));
        painter.setFont(font);
        const QString head = QString(QChar(0x71)); // a note head's letter
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (p > 0)
                printer.newPage();
            for (int r = 0; r < w->Rows; ++r)
                for (int c = 0; c < w->Cols; ++c) {
                    if (IsEmptyCell(pages[p][static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]))
                        continue;
                    const double x = (w->LeftMargin + c * w->CellWidth) * unit;
                    const double y = (w->TopMargin + r * w->CellHeight) * unit;
                    painter.drawText(QPointF(x, y + w->CellHeight * unit * 0.8), head);
                    painter.fillRect(QRectF(x, y + w->CellHeight * unit, w->CellWidth * unit, unit), Qt::black);
                }
        }
    };
    paint();
    for (auto _ : state)
        paint();
    state.counters["pages"] = static_cast<double>(pages.size());
}

int ExportCommand(const char* midi, const char* pdf, int runs) {
    auto w = WindowWithSong(midi);
    if (!w)
        return 1;
    double best = 1e30, bestCpu = 1e30, first = 0.0;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t startCpu = std::clock();
        if (!ExportAllPages(*w, pdf))
            return 1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (i == 0)
            first = ms;
        best = std::min(best, ms);
        bestCpu = std::min(bestCpu, 1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC);
    }
    std::printf("pages %d bytes %lld ms %.3f cpu %.3f first %.3f\n", PageCount(*w),
                static_cast<long long>(std::filesystem::file_size(pdf)), best, bestCpu, first);
    return 0;
}

} // namespace

BENCHMARK_CAPTURE(ExportPdfImportedSong, piano, "5432gone_redfarn.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportPdfImportedSong, band, "the_fast_route.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_PdfPaintCells, piano, "5432gone_redfarn.mid")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Floor_PdfPaintCells, band, "the_fast_route.mid")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunInWindowSetting(argc, argv, [](int n, char** args) {
        if (n == 5 && std::strcmp(args[1], "--export") == 0)
            return ExportCommand(args[2], args[3], std::atoi(args[4]));
        return RunBenchmarks(n, args);
    });
}

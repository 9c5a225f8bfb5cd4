#include "output/modTQBookPrint.h"

#include <algorithm>

#include "output/modTQPrint.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQQtCanvas.h"
#include "render/modTQCvsDraw.h"
#include "edit/modTQMainControl.h"

bool IsPrintSideOk(int printSide, int sheetCount) {
    switch (printSide) {
    case bsFront:
        return sheetCount % 2 == 1;
    case bsBack:
        return sheetCount % 2 == 0;
    default:
        return true;
    }
}

bool PrintMusicPages(TBookRunState& state, int entry, int pageCount, bool print,
                     const TBookPrintOptions& o,
                     const std::function<bool(const TBookPageJob&)>& printPage) {
    const bool backSwap = o.PrintSide == bsBack;
    for (int p = 0; p < pageCount; ++p) {
        const int sheet = ++state.SheetCount;
        const int bookPage = ++state.BookPageNo;
        bool swap = backSwap;
        if (o.PrinterType == bpTwoSides)
            swap = backSwap ? sheet % 2 == 1 : sheet % 2 == 0;
        if (o.Music == bmSpecifiedPages && (bookPage < o.FromPage || bookPage > o.ToPage))
            continue;
        if (print && IsPrintSideOk(o.PrintSide, sheet) && !printPage({entry, p, bookPage, sheet, swap}))
            return false;
    }
    return true;
}

namespace {

bool PrintsEntry(const TMusic& m, int index, const TBookPrintOptions& o) {
    if (o.Music == bmCurrent)
        return index + 1 == o.CurrentRow;
    if (o.Music == bmSelected)
        return m.Selected;
    return true;
}

} // namespace

std::vector<TBookPageJob> PlanBookRun(const std::vector<TMusic>& musics,
                                      const TBookPrintOptions& o) {
    std::vector<TBookPageJob> jobs;
    if (!o.IncludeMusic)
        return jobs;
    TBookRunState state;
    for (std::size_t i = 0; i < musics.size(); ++i) {
        const TMusic& m = musics[i];
        if (!m.Exists)
            continue;
        PrintMusicPages(state, static_cast<int>(i), m.PageCount, PrintsEntry(m, static_cast<int>(i), o), o,
                        [&jobs](const TBookPageJob& job) {
                            jobs.push_back(job);
                            return true;
                        });
    }
    return jobs;
}

namespace {

// Points frmMainTQ at a holder for the run and puts the window back.
struct TMainScoreSwap {
    TMainScore* kept = frmMainTQ;
    int keptLayer = CurLayer;
    explicit TMainScoreSwap(TMainScore* holder) { frmMainTQ = holder; }
    ~TMainScoreSwap() {
        frmMainTQ = kept;
        CurLayer = keptLayer;
    }
};

// The book's marks on the page just drawn straight on the sink (page width w,
// page height h in the sink's pixels): the running page number at the
// bottom's middle, the score's title at the bottom right and its file at the
// top right when asked, in two thirds of a cell's height.
void DrawBookMarks(TMainControl& holder, int w, int h, const TMusic& entry, int bookPageNo,
                   const TBookPrintRun& run) {
    TCanvas* c = holder.OutCanvas;
    const float cw = static_cast<float>(holder.CellWidth * holder.Zoom);
    const float ch = static_cast<float>(holder.CellHeight * holder.Zoom);
    // The canvas counts points at its pixels per inch: a size in points for
    // a text cw x 2/3 pixels high.
    const float points = cw * 2.0f / 3.0f * 72.0f / static_cast<float>(std::max(1, c->PixelsPerInch()));
    SetCanvasFont("Arial", 0, 0, c);
    SetFontSize(std::max(1.0f, points), c);
    SetFontColor(0x000000, c);
    SetBrushStyle(bsClear, c);
    const auto bottomLine = [&](const std::string& text) {
        return static_cast<float>(h) - ch - static_cast<float>(CanvasTextExtent(text, c).cy);
    };
    const std::string number = std::to_string(bookPageNo);
    CanvasTextOutCentered(static_cast<float>(w) / 2.0f, bottomLine(number), number, c);
    if (run.TitleOnBottom) {
        const std::string title = DecodeForDisplay(entry.Title, entry.TitleCharset).value_or(std::string());
        if (entry.TitleCharset == csGB2312)
            SetCanvasFont(holder.ChineseFontName, -1, -1, c);
        CanvasTextOutRight(static_cast<float>(w) - 2.0f * cw, bottomLine(title), title, c);
        SetCanvasFont("Arial", 0, 0, c);
    }
    if (run.FileNameOnTop)
        CanvasTextOutRight(static_cast<float>(w) - 2.0f * cw, ch / 2.0f, entry.FileName, c);
}

// Begins a page of the document on the given paper: the first page begins
// the document. False when the sink cannot begin.
bool BeginPageOn(TPrintSink& sink, double width, double height, bool landscape, bool& documentOpen) {
    sink.SetNextPaper(width, height, landscape);
    if (documentOpen) {
        sink.NewPage();
        return true;
    }
    if (!sink.Begin())
        return false;
    documentOpen = true;
    return true;
}

// The contents pages: the heading, then a line a score, its title at the
// left and the number of its first page at the right, joined by dots.
int PrintContentsPages(const std::vector<TContentsLine>& lines, const TBookPaper& paper, const TBookPrintRun& run,
                       TPrintSink& sink, bool& documentOpen) {
    int pages = 0;
    std::size_t next = 0;
    do {
        if (!BeginPageOn(sink, paper.Width, paper.Height, paper.Landscape, documentOpen))
            return pages;
        ++pages;
        TCanvas* c = sink.PageCanvas();
        const float w = static_cast<float>(sink.PageWidth()), h = static_cast<float>(sink.PageHeight());
        const float line = h / 34.0f;
        const float toPoints = 72.0f / static_cast<float>(std::max(1, c->PixelsPerInch()));
        // Chinese and Western titles alike: the Chinese text font holds both.
        SetCanvasFont("SimSun", 134, 0, c);
        SetFontColor(0x000000, c);
        SetBrushStyle(bsClear, c);
        float y = line * 2.0f;
        if (pages == 1) {
            SetFontSize(line * 0.9f * toPoints, c);
            if (!run.BookTitle.empty()) {
                y += line;
                CanvasTextOutCentered(w / 2.0f, y, run.BookTitle, c);
            }
            y += line * 1.5f;
            CanvasTextOutCentered(w / 2.0f, y, run.ContentsWord, c);
            y += line;
        }
        SetFontSize(line * 0.5f * toPoints, c);
        const float left = w * 0.12f, right = w * 0.88f;
        for (; next < lines.size() && y + line < h - line * 2.0f; ++next) {
            const std::string number = std::to_string(lines[next].FirstPage);
            const float titleEnd = left + static_cast<float>(CanvasTextExtent(lines[next].Title, c).cx);
            const float numberStart = right - static_cast<float>(CanvasTextExtent(number, c).cx);
            std::string dots;
            const float dot = static_cast<float>(std::max(1, CanvasTextExtent(".", c).cx));
            for (float x = titleEnd + dot * 2.0f; x + dot * 2.0f < numberStart; x += dot)
                dots += '.';
            CanvasTextOut(left, y, lines[next].Title + " " + dots, c);
            CanvasTextOut(numberStart, y, number, c);
            y += line;
        }
    } while (next < lines.size());
    return pages;
}

} // namespace

std::vector<TContentsLine> PlanContents(const std::vector<TMusic>& musics, const TBookPrintOptions& options,
                                        TBookPaper& paper) {
    std::vector<TContentsLine> lines;
    TMainControl holder;
    TMainScoreSwap swap(&holder);
    int bookPageNo = 0;
    bool paperTaken = false;
    for (std::size_t i = 0; i < musics.size(); ++i) {
        const TMusic& m = musics[i];
        if (!m.Exists || !holder.OpenScore(m.FileName, &holder, true))
            continue;
        CurLayer = 0;
        // A quiet read holds the first page only; the score's page count
        // says how many the print reads.
        const int pages = std::max(0, holder.PageCount);
        const int first = bookPageNo + 1;
        bookPageNo += pages;
        bool listed = !options.IncludeMusic || PrintsEntry(m, static_cast<int>(i), options);
        if (options.IncludeMusic && options.Music == bmSpecifiedPages)
            listed = first <= options.ToPage && bookPageNo >= options.FromPage;
        if (!listed || pages <= 0)
            continue;
        if (!paperTaken) {
            paper = {holder.PaperWidth, holder.PaperHeight, holder.PaperOri != 0};
            paperTaken = true;
        }
        lines.push_back({DecodeForDisplay(m.Title, m.TitleCharset).value_or(std::string()), first});
    }
    return lines;
}

int PrintBook(const std::vector<TMusic>& musics, const TBookPrintOptions& options,
              const TBookPrintRun& run, TPrintSink& sink) {
    const auto cancelled = [&run] { return run.Cancelled && run.Cancelled(); };
    const auto progress = [&run](int value) {
        if (run.Progress)
            run.Progress(value);
    };
    const int step = 1000 / (static_cast<int>(musics.size()) + 1);
    int printed = 0;
    bool open = false;
    if (options.TableOfContents && !cancelled() && options.PrintSide != bsBack) {
        TBookPaper paper;
        const std::vector<TContentsLine> lines = PlanContents(musics, options, paper);
        if (!lines.empty())
            printed += PrintContentsPages(lines, paper, run, sink, open);
    }
    {
        TMainControl holder;
        TMainScoreSwap swap(&holder);
        TBookRunState state;
        progress(step);
        for (std::size_t i = 0; options.IncludeMusic && i < musics.size(); ++i) {
            const TMusic& m = musics[i];
            if (cancelled())
                break;
            if (!m.Exists || !holder.OpenScore(m.FileName, &holder, false))
                continue;
            CurLayer = 0;
            // A stored page count above the pages held prints the pages held.
            const int pages =
                std::min(holder.PageCount, static_cast<int>(holder.PageSets[0].size()));
            const int left = holder.LeftMargin, right = holder.RightMargin;
            const double printZoom = holder.PrintZoom;
            holder.ShowGrid = false;
            holder.OutputInColor = run.InColor;
            holder.chkIncludeFileNameChecked = false; // the book's own marks name the file
            const bool walked = PrintMusicPages(
                state, static_cast<int>(i), pages, PrintsEntry(m, static_cast<int>(i), options), options,
                [&](const TBookPageJob& job) {
                    holder.LeftMargin = job.SwapMargins ? right : left;
                    holder.RightMargin = job.SwapMargins ? left : right;
                    holder.PrintZoom = printZoom;
                    if (!PrintBookPage(holder, m, job, run, sink, open))
                        return false;
                    ++printed;
                    return true;
                });
            holder.PrintZoom = printZoom;
            const bool stop = !walked;
            holder.LeftMargin = left;
            holder.RightMargin = right;
            progress((static_cast<int>(i) + 2) * step);
            if (stop)
                break;
        }
    }
    // A document that could not be finished (a PDF file not written) printed
    // nothing.
    if (open && !sink.End())
        printed = 0;
    progress(1000);
    return printed;
}

bool PrintBookPage(TMainControl& holder, const TMusic& entry, const TBookPageJob& job, const TBookPrintRun& run,
                   TPrintSink& sink, bool& documentOpen) {
    const auto cancelled = [&run] { return run.Cancelled && run.Cancelled(); };
    if (cancelled())
        return false;
    // Each page on the paper of its own score.
    if (!BeginPageOn(sink, holder.PaperWidth, holder.PaperHeight, holder.PaperOri != 0, documentOpen))
        return false;
    // Straight on the sink's page, as File -> Print draws a PDF: vectors and
    // text, one page at a time.
    const int w = sink.PageWidth(), h = sink.PageHeight();
    holder.CurPage = job.Page;
    holder.OutputKind = 1;
    holder.OutCanvas = sink.PageCanvas();
    holder.Zoom = DirectPrintZoom(holder, w, h);
    holder.PrintZoom = holder.Zoom * (holder.PrintZoom / TMainView::DefaultPrintZoom);
    holder.Printing = true;
    holder.RedrawPage();
    const int pageHeight = holder.PageHeightUnits > 0
                               ? std::min(h, static_cast<int>(holder.PageHeightUnits * holder.Zoom))
                               : h;
    DrawBookMarks(holder, w, pageHeight, entry, job.BookPageNo, run);
    holder.Printing = false;
    holder.OutCanvas = nullptr;
    holder.OutputKind = 0;
    return true;
}

// A book run on the recording sink: scores loaded into a holder, one
// document, the main window's score untouched, cancel between pages.
#include <gtest/gtest.h>

#include "tests/support/TQTestSupport.h"

#include <filesystem>

#include "output/modTQBookFile.h"
#include "output/modTQBookPrint.h"
#include "output/modTQPrint.h"
#include "platform/gui/TQRecordingCanvas.h"
#include "tests/output/TQBookScores.h"
#include "tests/render/TQViewFixture.h"
#include "edit/modTQMainControl.h"

namespace fs = std::filesystem;

namespace {

// Four scores are written with page counts 3, 2, 4 and 1 and marked as existing. The view's page
// and zoom are set so each test can check that a run leaves them alone.
struct BookRunTest : ::testing::Test {
    TViewFixture fx{12, 4};
    tqtest::TempDir tmp;
    fs::path dir = tmp / "bookrun";
    std::vector<TMusic> book;
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::vector<std::string> files = WriteBookScores(dir);
        ASSERT_EQ(files.size(), 4u);
        const int pages[] = {3, 2, 4, 1};
        for (size_t i = 0; i < files.size(); ++i) {
            TMusic m;
            m.FileName = files[i];
            m.Exists = true;
            m.PageCount = pages[i];
            book.push_back(m);
        }
        fx.view.CurPage = 0;
        fx.view.Zoom = 1.25;
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(BookRunTest, SelectedScoresPrintInOneDocumentAndTheWindowKeepsItsScore) {
    // The second and fourth scores have 2 + 1 = 3 pages.
    book[1].Selected = book[3].Selected = true;
    TBookPrintOptions o;
    o.Music = bmSelected;
    o.PrinterType = bpTwoSides;
    std::vector<int> gauge;
    TBookPrintRun run;
    run.Progress = [&](int v) { gauge.push_back(v); };
    TRecordingPrintSink sink(300, 400);
    // PrintBook returns the number of pages it sent.
    EXPECT_EQ(PrintBook(book, o, run, sink), 3);
    EXPECT_EQ(sink.Documents, 1);
    EXPECT_EQ(sink.Pages.size(), 3u);
    // frmMainTQ still points at the fixture's view, with its page and zoom unchanged, so the
    // scores were not loaded into the main window.
    EXPECT_EQ(frmMainTQ, &fx.view);
    EXPECT_EQ(fx.view.CurPage, 0);
    EXPECT_FLOAT_EQ(fx.view.Zoom, 1.25);
    ASSERT_FALSE(gauge.empty());
    // The progress gauge finishes at 1000.
    EXPECT_EQ(gauge.back(), 1000);
}

TEST_F(BookRunTest, CancelBetweenPagesEndsTheRun) {
    int pagesSeen = 0;
    TBookPrintRun run;
    TRecordingPrintSink sink(300, 400);
    // Cancelled turns true once two pages reach the sink; pagesSeen only counts the calls after
    // that. Default options would print all ten pages.
    run.Cancelled = [&] { return sink.Pages.size() >= 2 && ++pagesSeen > 0; };
    EXPECT_EQ(PrintBook(book, {}, run, sink), 2);
    // The document is closed even when the run is cancelled.
    EXPECT_FALSE(sink.Open);
    EXPECT_EQ(frmMainTQ, &fx.view);
    EXPECT_EQ(fx.view.CurPage, 0);
    EXPECT_FLOAT_EQ(fx.view.Zoom, 1.25);
}

TEST_F(BookRunTest, EachPageIsDrawnStraightOnThePrinterPageWithItsBookPageNumber) {
    // The second score's two pages are pages 4 and 5 of the book: drawn on
    // the sink's page itself (no picture), each with its number at the foot.
    for (bool colour : {false, true}) {
        TBookPrintRun run;
        run.InColor = colour;
        TRecordingPrintSink sink(300, 400);
        TBookPrintOptions o;
        o.Music = bmCurrent;
        // Row 2 is the second score: two pages starting at book page 1 + 3 = 4.
        o.CurrentRow = 2;
        EXPECT_EQ(PrintBook(book, o, run, sink), 2) << colour;
        ASSERT_EQ(sink.Pages.size(), 2u);
        ASSERT_EQ(sink.PageStarts.size(), 2u);
        const std::vector<TCanvasCall>& calls = sink.Canvas->Calls();
        for (size_t page = 0; page < 2; ++page) {
            EXPECT_TRUE(sink.Pages[page].isNull()) << "drawn, not sent as a picture";
            // A page's calls run from its PageStarts entry to the next page's entry, and the last
            // page's run to the end of the recording.
            const size_t end = page + 1 < sink.PageStarts.size() ? sink.PageStarts[page + 1] : calls.size();
            const std::string number = std::to_string(4 + page);
            bool numbered = false;
            for (size_t i = sink.PageStarts[page]; i < end; ++i)
                numbered = numbered || (calls[i].Op == TCanvasOp::TextOut && calls[i].Text == number &&
                                        calls[i].Arg(1) > 200);
            EXPECT_TRUE(numbered) << "page " << number;
        }
    }
}

} // namespace

namespace {

TEST_F(BookRunTest, RefreshTakesPageCountAndTitleUnlessKept) {
    TMainControl holder;
    TMusic m;
    m.FileName = book[2].FileName;
    // The third score is loaded through a holder, taking 4 pages and the title "s3" from the file.
    RefreshMusic(m, holder);
    EXPECT_TRUE(m.Exists);
    EXPECT_EQ(m.PageCount, 4);
    EXPECT_EQ(m.Title, "s3");
    m.KeepTitle = true;
    m.Title = "Mine";
    // With KeepTitle set, a refresh leaves the title "Mine" as it is.
    RefreshMusic(m, holder);
    EXPECT_EQ(m.Title, "Mine");
    EXPECT_EQ(frmMainTQ, &fx.view);
}

} // namespace

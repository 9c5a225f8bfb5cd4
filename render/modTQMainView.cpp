/*
 * Computes the main view's pixel geometry, finds the current view for drawers, keeps highlight
 * records and runs the page redraw. Sizes are page units times Zoom, rounded through ZoomedUnits,
 * and the free span helpers take the cell size from MainView(). DrawScaleView falls back to a
 * static view filled with the score's sizes. RedrawCells and RedrawSelection lead to RedrawPage,
 * which draws the whole page and then calls OnPageDrawn for screen output.
 */
#include "render/modTQMainView.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "model/modTQUndo.h"
#include "render/modTQDrawScaleView.h"
#include "model/modTQUtil.h"
#include "platform/core/TQStrings.h"

TMainView::TMainView() {
    OutputKind = 0;
    OnPageResized = [this] {
        PaintBoxWidth = GetPageWidthPx();
        PaintBoxHeight = GetPageHeightPx();
    };
    // The row height undo puts back is the current view's own.
    Undo.OnCellsRestored = [] {
        // Captures nothing: it reaches the view through frmMainTQ when the undo runs, and does
        // nothing if the main window has no drawing part.
        if (auto* view = dynamic_cast<TMainView*>(frmMainTQ))
            view->VerticalRate = 1.0f;
    };
}

TMainView* mainview_detail::gLastView = nullptr;

TMainView::~TMainView() {
    if (mainview_detail::gLastView == this)
        mainview_detail::gLastView = nullptr;
}

int TMainView::GetLeftMargin() const { return ZoomedUnits(LeftMargin * Zoom); }

int TMainView::GetTopMargin() const { return ZoomedUnits(TopMargin * Zoom); }

int TMainView::GetPageWidthPx() const {
    // Cells are rounded to pixels before they are multiplied, while margins are not; e.g.
    // CellWidth 10, Zoom 1.25, Cols 8, margins 4 and 4: 13 x 8 + 10 = 114.
    return static_cast<int>(GetCellWidth() * static_cast<double>(Cols) + (LeftMargin + RightMargin) * Zoom);
}

int TMainView::GetPageHeightPx() const {
    return static_cast<int>(GetCellHeight() * static_cast<double>(Rows) + (TopMargin + BottomMargin) * Zoom);
}

float TMainView::GetDrawScale() const {
    return static_cast<float>(DrawUnit * (Printing ? PrintZoom : Zoom));
}

int RowSpanToPixels(int a, int b) { return (a + b) * MainView()->GetCellHeight(); }
int ColSpanToPixels(int a, int b) { return (a + b) * MainView()->GetCellWidth(); }
int RowsToPixels(int a) { return a * MainView()->GetCellHeight(); }
int ColsToPixels(int a) { return a * MainView()->GetCellWidth(); }

const TMainView& DrawScaleView() {
    if (auto* view = dynamic_cast<TMainView*>(frmMainTQ))
        return *view;
    // Built once and refilled from the score on each call; its Zoom stays at the default 1.0, so
    // its sizes come out in page units.
    static TMainView plain;
    if (frmMainTQ) {
        const TMainScore& s = *frmMainTQ;
        plain.CellWidth = s.CellWidth;
        plain.CellHeight = s.CellHeight;
        plain.DrawUnit = s.DrawUnit;
        plain.LeftMargin = s.LeftMargin;
        plain.RightMargin = s.RightMargin;
        plain.TopMargin = s.TopMargin;
        plain.BottomMargin = s.BottomMargin;
        plain.Cols = s.Cols;
        plain.Rows = s.Rows;
    }
    return plain;
}

TMainView* mainview_detail::FindMainView() {
    TMainView* view = dynamic_cast<TMainView*>(frmMainTQ);
    if (!view)
        throw std::logic_error("drawing without a main window");
    // Caching lets the inline MainView() skip the dynamic_cast while frmMainTQ stays the same
    // window.
    gLastView = view;
    return view;
}

void TMainView::SetScreenTextCorrection() const {
    // e.g. MainFontHeight -11 gives a shift of 1 and a scale of 10/11, about 0.909; a height of 0
    // leaves the scale as it was.
    ScreenTextShift = -10 - MainFontHeight;
    if (MainFontHeight != 0)
        ScreenTextScale = std::fabs(-10.0f / static_cast<float>(MainFontHeight));
}

int TMainView::FindRowHighlight(int row) const {
    for (size_t i = 0; i < Highlights.size(); ++i) {
        const TMeasure& m = Highlights[i];
        if (m.page == CurPage && m.row == row && m.col0 == 0 && m.col1 == Cols - 1)
            return static_cast<int>(i);
    }
    return -1;
}

void TMainView::AddHighlight(int col0, int col1, int row, int page) {
    Highlights.push_back(TMeasure{std::max(col0, 0), std::min(col1, Cols - 1), row, page < 0 ? CurPage : page,
                                  CurLayer});
}

void TMainView::DrawPageRange(int col0, int row0, int col1, int row1, bool whole) {
    if (!whole) {
        DrawEngine.DrawPage(col0, row0, col1, row1, false, false);
        return;
    }
    // After a buffered draw failed at some zoom, pages at that zoom or above
    // are drawn directly; below it the buffer is tried again.
    if (RedrawFailZoom != -1000 && Zoom >= RedrawFailZoom) {
        DrawEngine.DrawPage(col0, row0, col1, row1, false, true);
        return;
    }
    try {
        DrawEngine.DrawPage(col0, row0, col1, row1, true, true);
    } catch (const std::exception&) {
        // Truncation records Zoom 1.75 as 1, so a later Zoom of 1.2 also passes the test above and
        // skips the buffered draw.
        RedrawFailZoom = static_cast<int>(std::trunc(Zoom));
        DrawEngine.DrawPage(col0, row0, col1, row1, false, true);
    }
}

void TMainView::RedrawPage() {
    if (!OutCanvas)
        return; // nothing to draw on (a score holder without a window)
    DrawPageRange(0, 0, Cols, Rows, true);
    if (OutputKind == 0 && OnPageDrawn)
        OnPageDrawn();
}

void TMainView::SetPrinterOutput(TCanvas* printerCanvas) {
    OutputKind = 1;
    PageNumberStart = 0;
    ShowGrid = false;
    OutCanvas = printerCanvas;
    if (printerCanvas && PageWidthUnits > 0)
        Zoom = printerCanvas->Size().cx * 1.0 / PageWidthUnits;
}

std::string ShownFileName(const std::string& name) {
    if (name != "Untitled" || !UseChineseStrings())
        return name;
    const std::string word = GetStringById(1028);
    return word.empty() ? name : word;
}

void TMainView::RedrawCells(int, int, int, int) {
    // Cells draw beyond their own rectangle by their offsets and spanning
    // ends, so the whole page is drawn again.
    RedrawPage();
}

void TMainView::RedrawSelection() { RedrawCells(SelCol0, SelRow0, SelCol1, SelRow1); }

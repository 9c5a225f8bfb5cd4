#pragma once
// The drawing part of the main window: output canvas and kind, colour
// switches, view modes, highlights, footer values and the drawing engine.
//
// The main window's controller (TMainControl, edit/) derives from it; the
// drawing of a palette's faces uses one of its own. Drawers reach the current
// one through MainView().
#include <functional>
#include <string>
#include <vector>

#include "model/modTQMainScore.h"
#include "platform/gui/TQCanvas.h"
#include "render/modTQDrawEngine.h"

class TMainView : public TMainScore {
public:
    TMainView();
    ~TMainView() override;

    // The canvas every drawer paints on when none is passed.
    TCanvas* OutCanvas = nullptr;
    // 0 screen, 1 printer, 2 off-screen page, 3 copied image of the page.
    int OutputKind = 0;
    bool OutputInColor = false;     // colour on printer and off-screen output
    bool ColorCopyImage = false;    // colour in copied page images
    bool ColorBlackkeyNote = false; // black-key note heads in the sharp and flat colours
    int SliceView = 0;
    bool ShowGrid = true;
    bool GongChiMode = false;       // cursor steps of two columns
    bool SlurMode = false;          // no slurs over the small notes of shrunk cells
    std::vector<TMeasure> Highlights;
    int FooterFontSize = 8;
    int PageNumberBase = 0;         // added to the page number of a print or export run
    int CurClef = -1;               // clef of the row being drawn
    int CurKey = 0;                 // key code of that clef (ReadClefKeyBefore)

    // --- the drawing's scale: page units to device pixels ---
    double Zoom = 1.0;       // screen pixels per page unit
    // The print size adjustment (preference PrintAdj x 0.01): printed text is
    // the screen's at the default, larger or smaller in proportion otherwise.
    static constexpr float DefaultPrintZoom = 0.9f;
    // Scale used instead of Zoom while printing; as fine as Zoom, so that a
    // page printed at the screen's scale sets its fonts at the screen's sizes.
    double PrintZoom = DefaultPrintZoom;
    bool Printing = false;   // the printer is printing
    // The drawing engine's size factor (0.7 inside a reduced-size staff run); it
    // scales the y unit that every drawer sees.
    float DrawSizeFactor = 1.0f;
    // Extra vertical factor of the row height on screen; a cell put back by
    // undo sets it back to 1.0.
    float VerticalRate = 1.0f;
    // Sizes in device pixels (round half up through the zoom).
    int GetCellWidth() const;   // x unit: CellWidth x Zoom
    int GetCellHeight() const;  // y unit: CellHeight x Zoom x VerticalRate x DrawSizeFactor
    int GetCellHeightAt(float sizeFactor) const; // the y unit at another size factor
    int GetLeftMargin() const;
    int GetTopMargin() const;
    int GetPageWidthPx() const;
    int GetPageHeightPx() const;
    // One draw unit in device pixels: DrawUnit x (PrintZoom while printing, else Zoom).
    float GetDrawScale() const;

    // The paint box: its canvas and size in pixels. CalcPageGrid sizes it to the
    // page through OnPageResized; a window that replaces that hook sets the size.
    TCanvas* PaintBoxCanvas = nullptr;
    int PaintBoxWidth = 0;
    int PaintBoxHeight = 0;
    // The window's own font (slice-view label, screen text correction).
    std::string MainFontName = "Arial";
    int MainFontCharset = 1;
    int MainFontHeight = -11;
    // Sets ScreenTextShift and ScreenTextScale from MainFontHeight; the window
    // calls it when it is first shown.
    void SetScreenTextCorrection() const;

    // Controls the drawers read; the window keeps them up to date.
    bool mitShowOwnerCellChecked = false;   // menu "Show Owner Cell"
    bool CrescendoMode = false;             // menu "Hide" > "Crescendo": no hairpins
    bool mitFixedKeyChecked = false;        // menu "Fixed-doh"
    bool mitMiddleLineinRedChecked = false; // menu "Color staff"
    int btnLayerImageIndex = 60;            // 60 while layer 0 is shown, 61 for layer 1
    bool timMoveWestNoteEnabled = false;    // a Western note is being moved
    bool chkIncludeFileNameChecked = false; // print dialog: file name on printed pages
    bool PlayerPlaying = false;             // the play window is playing
    bool pnlHintVisible = false;            // the note-name panel is shown
    int pnlHintWidth = 0;                   // and its width in pixels

    // A whole-page draw through the work bitmap failed at this zoom (rounded);
    // from then on pages at this zoom or above are drawn directly.
    int RedrawFailZoom = -1000;

    TDrawEngine DrawEngine;

    // The page was drawn into the paint box's canvas; the window shows it.
    std::function<void()> OnPageDrawn;

    // --- redraw ---
    void RedrawCells(int col0, int row0, int col1, int row1);
    void RedrawSelection();

    // Index in Highlights of the first record of the current page that marks
    // the whole row; -1 when none.
    int FindRowHighlight(int row) const;
    // Draws a range (whole false) or the whole page; see DrawPage.
    void DrawPageRange(int col0, int row0, int col1, int row1, bool whole);
    // The whole current page; on screen the window is then told to show it.
    void RedrawPage();
    // Prepares drawing onto the printer whose canvas is given: printer output,
    // page numbers from 0, no grid, and a zoom that maps the page width in page
    // units onto the printer's page width. The caller restores Zoom, ShowGrid,
    // OutputKind and OutCanvas afterwards.
    void SetPrinterOutput(TCanvas* printerCanvas);

    // --- copied image of the selection ---
    bool CopyingImage = false; // a copy of the selection as a picture is being drawn
    // Width in pixels of the picture Copy puts on the system clipboard, from the
    // selection's size, the cell size and the copy options (quality, automatic
    // size); at least 50.
    int CopyImageWidth(int quality, bool autoSize) const;
    // Puts a picture of the selected block on the system clipboard; tries five
    // sizes, each 0.8 of the one before, and reports 3131 when none can be made.
    void CopySelectionAsImage(int quality, bool autoSize);
    // Draws both layers of the selected block, with half a cell of margin around
    // it, into the bitmap made `width` pixels wide; kind is the output kind (3 a
    // copied image, 2 an exported page). False when the bitmap cannot be had.
    bool RenderSelectionToBitmap(TBitmap& bitmap, int width, int kind);
    // Appends {max(col0, 0), min(col1, Cols - 1), row, page (-1: the current
    // page), CurLayer} to Highlights.
    void AddHighlight(int col0, int col1, int row, int page = -1);
};

// Draws through another canvas for as long as it lives: OutCanvas is put back
// when the scope ends, also by an error. With no canvas given it only keeps
// OutCanvas, for code that changes it on its way.
class TOutCanvasGuard {
public:
    explicit TOutCanvasGuard(TMainView* view, TCanvas* canvas = nullptr) : view_(view), saved_(view->OutCanvas) {
        if (canvas)
            view->OutCanvas = canvas;
    }
    ~TOutCanvasGuard() { view_->OutCanvas = saved_; }
    TOutCanvasGuard(const TOutCanvasGuard&) = delete;
    TOutCanvasGuard& operator=(const TOutCanvasGuard&) = delete;
    TCanvas* saved() const { return saved_; }

private:
    TMainView* view_;
    TCanvas* saved_;
};

// Page units in pixels at the zoom, to the nearest pixel. A zoom reckoned in
// single precision (a printer's page width over the page's units) lands a few
// millionths off its exact value: a size half-way between two pixels would
// round one way on the screen and the other on paper, and every column after
// it would stand a pixel further off. Such a size rounds up either way.
inline int ZoomedUnits(double units) { return RoundToInt(units + 1.0e-4); }

// Inline: the drawers ask for the units many times per cell.
inline int TMainView::GetCellWidth() const { return ZoomedUnits(CellWidth * Zoom); }

inline int TMainView::GetCellHeightAt(float sizeFactor) const {
    return ZoomedUnits(CellHeight * Zoom * static_cast<double>(VerticalRate) * static_cast<double>(sizeFactor));
}

inline int TMainView::GetCellHeight() const { return GetCellHeightAt(DrawSizeFactor); }

// The file name as the window shows it: a score not yet saved is called
// "untitled" in the interface's own words (string 1028).
std::string ShownFileName(const std::string& name);

namespace mainview_detail {
// The view MainView() found last; a view forgets itself when it goes, so a
// match of addresses always means that very view.
extern TMainView* gLastView;
TMainView* FindMainView();
} // namespace mainview_detail

// The current main window as its drawing part. Drawing with no main window, or
// with one that has no drawing part, is a programming error: it throws
// std::logic_error. Inline: every drawer asks for it many times per cell.
inline TMainView* MainView() {
    TMainView* view = mainview_detail::gLastView;
    if (view && static_cast<TMainScore*>(view) == frmMainTQ)
        return view;
    return mainview_detail::FindMainView();
}

// Grid spans in pixels at the current view's cell size.
int RowSpanToPixels(int a, int b); // (a + b) x cell height
int ColSpanToPixels(int a, int b); // (a + b) x cell width
int RowsToPixels(int a);
int ColsToPixels(int a);

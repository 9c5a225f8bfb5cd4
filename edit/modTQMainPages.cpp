// The main window's view routines: redraw, pages, layers, zoom and views.
// They work on this object's score and keep the state of the window's controls
// in Controls; the window shows that state when OnControlsChanged is called.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "model/modTQUtil.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQStrings.h"
#include "edit/modTQMainControl.h"

namespace {

// btnZoomInClick and btnZoomOutClick beep at these limits and ZoomStep clamps to them; ZoomClick,
// the track bar and the fit and view commands set Zoom without checking them.
constexpr double kMinZoom = 0.3;
constexpr double kMaxZoom = 5.0;
constexpr double kFullSize = 1.0; // 100 %: a zoom step that would pass it stops there

// The zoom a step of the buttons goes to: the step by the zoom's range, but
// never past full size, so that stepping in and out always comes back to 100 %.
double ZoomStep(double zoom, bool in) {
    if (in) {
        // The step grows with the zoom: 0.07 below 0.9, 0.15 below 1.5, else 0.3. From 0.95 the
        // step would reach 1.10, which crosses 100 %, so 1.0 is returned; from 1.0 the 1e-9 margin
        // lets the next step go on to 1.15, and 1.15 stepped out lands on 1.0 again.
        const double to = zoom + (zoom < 0.9 ? 0.07 : zoom < 1.5 ? 0.15 : 0.3);
        return zoom < kFullSize - 1e-9 && to > kFullSize ? kFullSize : std::min(to, kMaxZoom);
    }
    const double to = zoom - (zoom > 1.5 ? 0.3 : zoom > 0.9 ? 0.15 : 0.07);
    return zoom > kFullSize + 1e-9 && to < kFullSize ? kFullSize : std::max(to, kMinZoom);
}

// With no window the hook is unset and the state in Controls is only kept.
void Notify(const TMainControl& v) {
    if (v.OnControlsChanged)
        v.OnControlsChanged();
}

// Reads the shared CurLayer, not anything of v: any layer other than 1 counts layer 0's pages.
int LayerPageCount(const TMainControl& v) {
    const int layer = (CurLayer == 1) ? 1 : 0;
    return static_cast<int>(v.PageSets[static_cast<std::size_t>(layer)].size());
}

bool IsUntitled(const std::string& name) { return name.empty() || name == "Untitled"; }

} // namespace

// "%.4f" gives "5.2000"; zeros are cut while more than one digit follows the dot, so at least one
// decimal stays ("5.2", and "5.0" for a whole number).
std::string ProgramVersionText() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", 5.2);
    std::string text = buf;
    const std::size_t dot = text.find('.');
    while (dot != std::string::npos && text.size() > dot + 2 && text.back() == '0')
        text.pop_back();
    return text;
}

// ---- paint box and caption ----

void TMainControl::pbxMainPaint() {
    // The page index is checked against the current layer's page count, which can be smaller on
    // layer 1.
    if (CurPage < 0 || CurPage >= LayerPageCount(*this))
        CurPage = 0;
    RedrawPage();
}

// Both forms end in " - " and the file name as ShownFileName gives it; only the Chinese form sets
// the font flag.
void TMainControl::UpdateCaption() {
    const std::string version = ProgramVersionText();
    if (UseChineseStrings()) {
        Controls.CaptionUsesChineseFont = true;
        Controls.Caption = GetStringById(1000) + " " + GetStringById(1001) + " " + version;
    } else {
        Controls.CaptionUsesChineseFont = false;
        Controls.Caption = "Tonquill Version " + version;
    }
    Controls.Caption += " - " + ShownFileName(FileName);
    Notify(*this);
}

// ---- selection ----

void TMainControl::TrimSelection() {
    if (CurLayer < 0 || CurLayer > 1 || CurPage < 0 ||
        CurPage >= static_cast<int>(PageSets[static_cast<size_t>(CurLayer)].size()))
        return;
    const TPage& page = PageSets[static_cast<size_t>(CurLayer)][static_cast<size_t>(CurPage)];
    auto holds = [&](int col) {
        // Rows run from SelRow0 (never below 0) to SelRow1, and a column a row does not reach
        // counts as empty there. Example: columns 2..8 selected, codes only in columns 4 and 6 of
        // those rows: the selection becomes 4..6.
        for (int r = std::max(0, SelRow0); r <= SelRow1 && r < static_cast<int>(page.size()); ++r) {
            const TCellRow& cells = page[static_cast<size_t>(r)];
            if (col >= 0 && col < static_cast<int>(cells.size()) &&
                (cells[static_cast<size_t>(col)].Note != kBlankCode || !cells[static_cast<size_t>(col)].CompressNotes().empty()))
                return true;
        }
        return false;
    };
    int first = -1, last = -1;
    for (int c = SelCol0; c <= SelCol1; ++c) {
        if (holds(c)) {
            if (first < 0)
                first = c;
            last = c;
        }
    }
    if (first < 0)
        return;
    SelCol0 = first;
    SelCol1 = last;
}

// ---- pages ----

void TMainControl::GoToPage(int page) {
    // Unlike ShowPage this neither redraws nor asks the window to scroll; callers redraw
    // themselves.
    CurPage = page;
    Controls.btnPreviousPageEnabled = page >= 1;
    RefreshPageCombo();
}

void TMainControl::ShowPage(int page, bool redraw) {
    CurPage = page;
    Controls.btnPreviousPageEnabled = page >= 1;
    // -1 keeps the horizontal scroll; the page is scrolled to its top.
    Controls.ScrollX = -1; // the horizontal position stays
    Controls.ScrollY = 0;
    Controls.ScrollRequested = true;
    if (redraw)
        RedrawPage();
    PageCaption();
    Controls.PageComboText = std::to_string(page + 1);
    Notify(*this);
}

void TMainControl::RefreshPageCombo() {
    const int count = LayerPageCount(*this);
    Controls.PageComboItems.clear();
    for (int i = 1; i <= count; ++i)
        Controls.PageComboItems.push_back(std::to_string(i));
    // The index is -1 when CurPage lies past the layer's pages, while the text still shows CurPage
    // + 1.
    Controls.PageComboIndex = (CurPage >= 0 && CurPage < count) ? CurPage : -1;
    Controls.PageComboText = std::to_string(CurPage + 1);
    Controls.btnPreviousPageEnabled = CurPage > 0;
    Notify(*this);
}

void TMainControl::PageCaption() {
    // The "x" count is 2 once a Jianpu page exists, e.g. "Page 3 of 5 x 2".
    const int layers = HasJianpuPage() ? 2 : 1;
    const std::string page = std::to_string(CurPage + 1);
    const std::string count = std::to_string(LayerPageCount(*this));
    if (UseChineseStrings())
        Controls.StatusPage = GetStringById(1003) + page + GetStringById(1005) + ", " + GetStringById(1004) + count +
                              GetStringById(1005) + " x " + std::to_string(layers);
    else
        Controls.StatusPage = "Page " + page + " of " + count + " x " + std::to_string(layers);
    Controls.StatusFile = ShownFileName(FileName);
    UpdateCaption();
    // Only a named file that exists goes to the recent-file list.
    if (!IsUntitled(FileName) && OnFileShown && FileExists(FileName))
        OnFileShown(FileName);
}

void TMainControl::btnNextPageClick() {
    // The last page is judged by layer 0, whichever layer is shown.
    const int last = static_cast<int>(PageSets[0].size()) - 1;
    if (CurPage >= last) {
        // No page is added after an empty last page.
        if (IsPageEmpty(CurPage, 0))
            return;
        // A new page is made only after switching to layer 0, so it is allocated on layer 0 and
        // layer 1 never gets ahead of it.
        if (CurLayer == 1) {
            CurLayer = 0;
            btnLayerImageIndex = 60;
            Controls.BarButtonsEnabled = true;
        }
        CurPage = last + 1;
        AllocateCurrentLayerPage(CurPage, true, 0, 0);
    } else {
        CurPage += 1;
        // Layer 1 may hold fewer pages than layer 0; its page is made when it is first reached.
        if (static_cast<int>(PageSets[static_cast<std::size_t>(CurLayer)].size()) <= CurPage)
            AllocateCurrentLayerPage(CurPage, true, 0, 0);
    }
    RedrawPage();
    Controls.btnPreviousPageEnabled = true;
    RefreshPageCombo();
    PageCaption();
}

void TMainControl::btnPreviousPageClick() {
    if (CurPage <= 0)
        return;
    const int last = static_cast<int>(PageSets[0].size()) - 1;
    // A page that layer 1 does not hold counts as empty there.
    const bool layer1Empty = static_cast<int>(PageSets[1].size()) <= CurPage || IsPageEmpty(CurPage, 1);
    if (CurPage == last && IsPageEmpty(CurPage, 0) && layer1Empty) {
        // The empty last page goes; its twin on layer 1 is empty too and goes
        // with it, so layer 1 never holds more pages than layer 0.
        for (TLayer& layer : PageSets)
            if (static_cast<int>(layer.size()) > CurPage)
                layer.resize(static_cast<std::size_t>(CurPage));
    }
    GoToPage(CurPage - 1);
    RedrawPage();
    PageCaption();
}

// Home also drops back to layer 0, collapses the selection to (0, 0) and scrolls to the page's
// corner.
void TMainControl::btnHomeClick() {
    CurPage = 0;
    CurLayer = 0;
    btnLayerImageIndex = 60;
    Controls.BarButtonsEnabled = true;
    Controls.PageComboText = "1";
    Controls.btnPreviousPageEnabled = false;
    SelCol0 = SelRow0 = SelCol1 = SelRow1 = 0;
    Controls.ScrollX = Controls.ScrollY = 0;
    Controls.ScrollRequested = true;
    RefreshPageCombo();
    RedrawPage();
    PageCaption();
}

void TMainControl::cbxPageNumChange(const std::string& text) {
    // While the window is filling the page box its change events are ignored.
    if (UpdatingPageControls)
        return;
    // An emptied box gets the current page number back.
    if (text.empty()) {
        Controls.PageComboText = std::to_string(CurPage + 1);
        Notify(*this);
        return;
    }
    // Only a whole number is a page; anything else is ignored.
    char* end = nullptr;
    // The whole text must be digits after optional leading spaces: "3" goes to page 3, "3a" or "3
    // " is ignored, and so is a number outside 1 .. page count.
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0')
        return;
    if (n >= 1 && n <= LayerPageCount(*this)) {
        CurPage = static_cast<int>(n) - 1;
        Controls.btnPreviousPageEnabled = CurPage > 0;
        RedrawPage();
        PageCaption();
    }
}

void TMainControl::cbxPageNumDropDown() {
    // The list is rebuilt only when it has fewer items than the layer has pages.
    if (static_cast<int>(Controls.PageComboItems.size()) < LayerPageCount(*this))
        RefreshPageCombo();
}

// ---- layers ----

void TMainControl::btnLayerClick() {
    // Going to layer 1 first gives layer 1 a page for every page of layer 0; the bar-line buttons
    // are off there.
    if (CurLayer == 0) {
        CurLayer = 1;
        const int count = static_cast<int>(PageSets[0].size());
        for (int p = static_cast<int>(PageSets[1].size()); p < count; ++p)
            AllocatePage(1, p, true, 0, 0);
        btnLayerImageIndex = 61;
        Controls.BarButtonsEnabled = false;
    } else {
        CurLayer = 0;
        btnLayerImageIndex = 60;
        Controls.BarButtonsEnabled = true;
    }
    RedrawPage();
    PageCaption();
}

namespace {

// The selection as a rectangle inside the grid.
struct TBlock {
    // Inclusive bounds with c0 <= c1 and r0 <= r1.
    int c0, r0, c1, r1;
};
// The corners are put in order and clamped into the grid. Example: SelCol0 5, SelCol1 2 with Cols
// 4 gives columns 2..3.
TBlock SelectionBlock(const TMainView& v) {
    auto clampCol = [&](int c) { return std::max(0, std::min(c, v.Cols - 1)); };
    auto clampRow = [&](int r) { return std::max(0, std::min(r, v.Rows - 1)); };
    return {clampCol(std::min(v.SelCol0, v.SelCol1)), clampRow(std::min(v.SelRow0, v.SelRow1)),
            clampCol(std::max(v.SelCol0, v.SelCol1)), clampRow(std::max(v.SelRow0, v.SelRow1))};
}

// One undo item per layer for the selection, grouped into one step.
void SaveSelectionOnBothLayers() {
    // BothLayers is turned off so that each SaveUndo stores one layer: first the shown one, then
    // the other with CurLayer flipped; the two items are grouped and the flag and layer are put
    // back.
    const bool both = Undo.BothLayers;
    Undo.BothLayers = false;
    const int layer = CurLayer;
    Undo.SaveUndo();
    CurLayer = 1 - layer;
    Undo.SaveUndo();
    CurLayer = layer;
    Undo.SetUndoGroup(2);
    Undo.BothLayers = both;
}

} // namespace

// Without any Jianpu page, every page that lacks one gets a layer-1 page first; if there is still
// none, nothing is moved.
void TMainControl::MovetoNextLayer1Click() {
    if (!HasJianpuPage()) {
        const int count = static_cast<int>(PageSets[0].size());
        for (int p = 0; p < count; ++p)
            if (!HasJianpuPageAt(p))
                AllocatePage(1, p, true, 0, 0);
    }
    if (!HasJianpuPage())
        return;
    SaveSelectionOnBothLayers();
    const TBlock b = SelectionBlock(*this);
    const int here = CurLayer == 1 ? 1 : 0;
    TPage& mine = PageSets[static_cast<std::size_t>(here)][static_cast<std::size_t>(CurPage)];
    TPage& other = PageSets[static_cast<std::size_t>(1 - here)][static_cast<std::size_t>(CurPage)];
    for (int r = b.r0; r <= b.r1; ++r)
        for (int c = b.c0; c <= b.c1; ++c) {
            TCell& cell = mine[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Layer-structure cells are kept only when moving from layer 0; from layer 1 every
            // cell goes.
            if (here == 0 && IsLayerStructureCell(cell))
                continue;
            other[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cell;
            // The source cell is cleared after its copy is placed, so the cell ends up on one
            // layer only.
            ResetCell(cell, false);
        }
    RedrawCells(b.c0, b.r0, b.c1, b.r1);
    SetModified(true);
}

void TMainControl::mitSwitchLayerContentClick() {
    if (!HasJianpuPage())
        return;
    SaveSelectionOnBothLayers();
    const TBlock b = SelectionBlock(*this);
    TPage& page0 = PageSets[0][static_cast<std::size_t>(CurPage)];
    TPage& page1 = PageSets[1][static_cast<std::size_t>(CurPage)];
    for (int r = b.r0; r <= b.r1; ++r)
        for (int c = b.c0; c <= b.c1; ++c) {
            TCell& a = page0[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Only layer 0's cell is tested: such a cell and the cell above it on layer 1 both
            // stay.
            if (IsLayerStructureCell(a))
                continue;
            std::swap(a, page1[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    RedrawCells(b.c0, b.r0, b.c1, b.r1);
    SetModified(true);
}

// ---- zoom ----

void TMainControl::btnZoomInClick() {
    if (Zoom >= kMaxZoom) {
        if (OnBeep)
            OnBeep();
        return;
    }
    Zoom = ZoomStep(Zoom, true);
    ApplyZoom();
    // The track follows the new zoom in whole percent, e.g. 1.15 gives 115.
    Controls.trkZoomPosition = RoundToInt(Zoom * 100);
    Notify(*this);
}

void TMainControl::btnZoomOutClick() {
    if (Zoom <= kMinZoom) {
        if (OnBeep)
            OnBeep();
        return;
    }
    Zoom = ZoomStep(Zoom, false);
    ApplyZoom();
    Controls.trkZoomPosition = RoundToInt(Zoom * 100);
    Notify(*this);
}

void TMainControl::ZoomClick(int percent) {
    // 150 gives 1.5; the track bar is not moved here.
    Zoom = percent * 0.01;
    ApplyZoom();
}

// A key on the track bar makes its next change event be skipped once.
void TMainControl::trkZoomKeyDown() { UpdatingPageControls = true; }

void TMainControl::trkZoomChange(int position) {
    if (UpdatingPageControls) {
        UpdatingPageControls = false;
        return;
    }
    if (position <= 0)
        return;
    Zoom = position * 0.01;
    // While UpdatingZoomTrack is set, only Zoom takes the value.
    if (!UpdatingZoomTrack)
        ApplyZoom();
}

namespace {
// A fitted zoom is taken only when it is a usable number.
bool UsableZoom(double z) { return std::isfinite(z) && z > 0.0; }
} // namespace

void TMainControl::mitFittoWidthClick() {
    // The page width at zoom 1 is Cols + 2.5 cells plus both margins. Example: ClientWidth 800,
    // CellWidth 20, Cols 30, margins 30 each: 800 / 710, about 1.127.
    const double z = Controls.ClientWidth / (CellWidth * (Cols + 2.5) + LeftMargin + RightMargin);
    // A zero or negative size gives an infinite, NaN or non-positive zoom, which leaves the zoom
    // as it was.
    if (!UsableZoom(z))
        return;
    Zoom = z;
    ApplyZoom();
    RedrawPage();
}

void TMainControl::mitFilttoHeightClick() {
    // 20 pixels and the slice-button panel are taken off, and the page counts Rows + 4 cells.
    // Example: 600 high, no panel, Rows 20, CellHeight 25: 580 / 600, about 0.967.
    const double z = (Controls.ClientHeight - 20.0 - Controls.SliceButtonPanelHeight) /
                     ((Rows + 4.0) * CellHeight);
    if (!UsableZoom(z))
        return;
    Zoom = z;
    ApplyZoom();
    RedrawPage();
}

void TMainControl::ApplyZoom() {
    if (OnPageResized)
        OnPageResized();
    // The window scrolls to one cell above and left of the selection's start at the new cell size,
    // never below 0, so the selection's first row and column stay in sight.
    Controls.ScrollY = std::max(0, (SelRow0 - 1) * GetCellHeight() + GetTopMargin());
    Controls.ScrollX = std::max(0, (SelCol0 - 1) * GetCellWidth() + GetLeftMargin());
    Controls.ScrollRequested = true;
    Controls.lblZoomText = std::to_string(RoundToInt(Zoom * 100)) + "%";
    // Here the track is set only when UpdatingZoomTrack is set; the zoom buttons set it
    // themselves.
    if (UpdatingZoomTrack)
        Controls.trkZoomPosition = RoundToInt(Zoom * 100);
    Notify(*this);
}

// ---- views ----

void TMainControl::mitNormalViewClick() {
    // The comparison is exact: any zoom other than exactly 1.0, fitted ones included, goes to 1.0.
    Zoom = Zoom == 1.0 ? 3.0 : 1.0;
    ApplyZoom();
    RedrawPage();
}

void TMainControl::mitFullViewClick() {
    // The zoom that fits all rows into the scroll box, less 1.2 cells of room.
    const double z = (Controls.ScrollBoxHeight - 1.2 * CellHeight) / (static_cast<double>(CellHeight) * Rows);
    if (!UsableZoom(z))
        return;
    Zoom = z;
    ApplyZoom();
    RedrawPage();
}

void TMainControl::btnNextSliceClick() {
    if (SliceView == 1) {
        btnNextPageClick();
    } else if (CurPage < LayerPageCount(*this) - 2) {
        CurPage += 2;
        RedrawPage();
    }
}

void TMainControl::btnPreSliceClick() {
    if (SliceView == 1) {
        btnPreviousPageClick();
    } else if (CurPage > 1) {
        CurPage -= 2;
        RedrawPage();
    }
}

void TMainControl::mitShowGridClick() {
    ShowGrid = !ShowGrid;
    RedrawPage();
}

void TMainControl::mitRefreshClick() {
    // Text being typed is ended first, so it is part of the redraw.
    if (OnEndTextEntry)
        OnEndTextEntry();
    RedrawPage();
}

TMainControl* MainControl() {
    TMainControl* control = dynamic_cast<TMainControl*>(MainView());
    if (!control)
        throw std::logic_error("editing without a main window");
    return control;
}

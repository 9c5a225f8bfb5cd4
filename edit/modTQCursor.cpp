// Pointer and cursor members of the main window's drawing part: pointer to
// cell, hit tests of the selection, rubber bands, cursor and selection moves,
// the note a later key addresses, scrolling and the tool-window placement.
#include <algorithm>
#include <cmath>

#include "edit/modTQCursorKeys.h"
#include "edit/modTQEd.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "lang/modTQStringIds.h"
#include "model/modTQScan.h"
#include "platform/core/TQStrings.h"
#include "edit/modTQMainControl.h"

namespace {

// Division goes through double and floor, so a point left of or above the margin rounds down. For
// example, -3/20 gives -1 where integer division would give 0. A zero divisor yields 0 instead of
// failing.
int FloorDiv(int a, int b) {
    return b == 0 ? 0 : static_cast<int>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
}

} // namespace

void TMainControl::PointToCell(int& col, int& row, int x, int y) const {
    // std::max(Cols-1, 0) keeps the clamp's upper bound valid on an empty grid.
    col = std::clamp(FloorDiv(x - GetLeftMargin(), GetCellWidth()), 0, std::max(Cols - 1, 0));
    // In GongChi mode columns work in pairs, so an odd column falls back to the even one before
    // it. For example, an offset of 65 with a cell width of 20 gives 3, which becomes 2.
    if (GongChiMode && col % 2 == 1)
        --col;
    row = std::clamp(FloorDiv(y - GetTopMargin(), GetCellHeight()), 0, std::max(Rows - 1, 0));
}

bool TMainControl::IsOutsideHorizontally(int x, int y) const {
    const int L = GetLeftMargin(), T = GetTopMargin();
    const int V = GetCellWidth(), U = GetCellHeight();
    // A point counts as outside on the left only when it is more than 5*Zoom pixels left of the
    // margin and not below the grid. Any point right of the last column counts as outside.
    return (x < L - 5.0 * Zoom && y < T + Rows * U) || x > L + Cols * V;
}

bool TMainControl::IsOutsideVertically(int x, int y) const {
    const int L = GetLeftMargin(), T = GetTopMargin();
    const int U = GetCellHeight();
    // Above means more than 5*Zoom+5 pixels over the top margin while right of the left margin.
    // Below means more than 5 pixels past the last row.
    return (y < T - 5.0 * Zoom - 5 && x > L) || y > T + Rows * U + 5;
}

// The rectangle is built from min and max, so a selection dragged backwards gives the same box.
// The tests run in order: 3 for the bottom-right corner, then 4 for the right edge, 5 for the
// bottom edge, 2 for the top or left edge, and 0 for none. The corner therefore wins where edges
// meet.
int TMainControl::SelectionHandleAt(int x, int y) const {
    const int L = GetLeftMargin(), T = GetTopMargin();
    const int V = GetCellWidth(), U = GetCellHeight();
    const int x0 = L + std::min(SelCol0, SelCol1) * V;
    const int x1 = L + (std::max(SelCol0, SelCol1) + 1) * V;
    const int y0 = T + std::min(SelRow0, SelRow1) * U;
    const int y1 = T + (std::max(SelRow0, SelRow1) + 1) * U;
    // The tolerance scales with zoom. For example, Zoom 1.5 gives 6 pixels.
    const int t = static_cast<int>(4.0 * Zoom);
    if (std::abs(x - x1) <= t && std::abs(y - y1) <= t)
        return 3;
    if (x1 - t < x && x < x1 + t && y0 - t < y && y < y1 + t)
        return 4;
    if (y1 - t < y && y < y1 + t && x0 - t < x && x < x1 + t)
        return 5;
    if ((x0 <= x && x <= x1 && y0 - t <= y && y <= y0 + t) || (y0 <= y && y <= y1 && x0 - t <= x && x <= x0 + t))
        return 2;
    return 0;
}

void TMainControl::DrawDragLine(int x, int y) {
    if (!OutCanvas)
        return;
    TCanvas& c = *OutCanvas;
    const TPen saved = c.Pen;
    // In XOR mode, drawing the same line a second time erases it. This lets the drag line follow
    // the pointer without redrawing the page.
    c.Pen.Mode = pmXor;
    c.Pen.Color = 0x00FF00;
    c.Pen.Style = psDot;
    c.MoveTo(GetLeftMargin() + SelCol0 * GetCellWidth(), GetTopMargin() + SelRow0 * GetCellHeight());
    c.LineTo(x, y);
    // Only mode, style, colour and width are set back; the rest of the pen stays as the line left
    // it.
    c.Pen.Mode = pmCopy;
    c.Pen.Style = psSolid;
    c.Pen.Color = saved.Color;
    c.Pen.Width = saved.Width;
}

void TMainControl::DrawDragFrame(int x, int y) {
    if (!OutCanvas)
        return;
    TCanvas& c = *OutCanvas;
    const TPen savedPen = c.Pen;
    const TBrush savedBrush = c.Brush;
    // The frame has the selection's size in cells. In GongChi mode the width doubles, matching two
    // grid columns per entry column.
    int w = GetCellWidth() * (std::abs(SelCol1 - SelCol0) + 1);
    if (GongChiMode)
        w *= 2;
    const int h = GetCellHeight() * (std::abs(SelRow1 - SelRow0) + 1);
    c.Pen.Mode = pmXor;
    c.Pen.Color = 0x00FF00;
    c.Brush.Style = bsClear;
    // (x, y) is the frame's top-left corner. With a clear brush and an XOR pen, a second call at
    // the same point removes it.
    c.Rectangle(x, y, x + w, y + h);
    c.Pen = savedPen;
    c.Pen.Mode = pmCopy;
    c.Brush = savedBrush;
}

// The pointer sets only the selection's end cell. On a clef, the click toggles saExtendToEndLine
// and redraws the whole page instead of widening the selection.
void TMainControl::SelectRunAt(int x, int y) {
    int col = 0, row = 0;
    PointToCell(col, row, x, y);
    SelCol1 = col;
    SelRow1 = row;
    TCell cursor;
    GetCursorCell(cursor);
    if (IsClefCell(cursor)) {
        MainEd().ToggleAttribute(saExtendToEndLine);
        RedrawPage();
        return;
    }
    int first = SelCol0, last = SelCol1;
    WidenToNoteRun(first, last);
    SelCol0 = first;
    SelCol1 = last;
    RedrawSelection();
}

// The cell read is the one at `last` on SelRow0. A note or rest is usable unless it is a Western
// note with a value from kWestWhole to kWestQuarter. A usable cell widens first..last to its beam
// group, searching both ways from the same column. Otherwise the whole selection falls back to the
// mouse-down cell.
void TMainControl::WidenToNoteRun(int& first, int& last) {
    TCell cell;
    GetCell(cell, last, SelRow0);
    const bool west = cell.cellType == ctWestern;
    const bool usable = IsNoteOrRestCell(cell) &&
                        !(IsWestNoteCell(cell, 1) && cell.Note >= kWestWhole && cell.Note <= kWestQuarter);
    if (usable) {
        const int at = last;
        // std::max(0, ...) keeps a negative result from FindBeamGroupEnd out of the range, and
        // last is held at or after first.
        first = std::max(0, FindBeamGroupEnd(at, SelRow0, west, -1));
        last = std::max(first, FindBeamGroupEnd(at, SelRow0, west, 1));
        return;
    }
    SelCol0 = MouseDownCol;
    SelRow0 = MouseDownRow;
    SelCol1 = MouseDownCol;
    SelRow1 = MouseDownRow;
    first = last = MouseDownCol;
}

void TMainControl::ExtendRangeForNotes(float& top, int left, int& right, const TCell& cell) const {
    const int n = GetCompressNoteCount(cell);
    if (n == 0)
        return;
    // A vertical cell raises top by 0.6 per small note, never below 0; three notes move it up 1.8.
    // Otherwise right grows to left+n, capped at Cols-1, and is never reduced.
    if (IsVerticalCell(cell))
        top = std::max(0.0f, top - 0.6f * static_cast<float>(n));
    else
        right = std::max(right, std::min(left + n, Cols - 1));
}

void TMainControl::SetStatusText(const std::string& text) {
    Controls.StatusFile = text;
    if (OnControlsChanged)
        OnControlsChanged();
}

void TMainControl::SetGongChiMode(bool on) {
    if (GongChiMode == on)
        return;
    GongChiMode = on;
    const std::string note = GetStringById(sidGongcheEntryColumns);
    if (on) {
        // The status before the mode is kept so it can come back on leaving.
        StatusBeforeGongChi = Controls.StatusFile;
        SetStatusText(note);
    } else if (Controls.StatusFile == note) {
        SetStatusText(StatusBeforeGongChi);
    }
    RedrawPage();
}

void TMainControl::ShowCellHint(float x, float y, const std::string& text) {
    if (text.empty())
        return;
    if (OnShowCellHint)
        OnShowCellHint(x, y, text);
}

void TMainControl::MoveCursor(int dx, int dy) {
    if (OnHideCellHint)
        OnHideCellHint();
    const int s = GongChiMode ? 2 : 1;
    const int c1 = SelCol1 + dx * s;
    const int r1 = SelRow1 + dy;
    // A step right past the last column wraps to column 0 of the next row, keeping the selection
    // width, provided a row remains below. For example, with Cols=40, columns 37..39 and dx=1
    // become 0..2 on the next row.
    if (dx >= 1 && c1 > Cols - 1 && r1 < Rows - 1) {
        const int width = SelCol1 - SelCol0;
        SelCol0 = 0;
        SelCol1 = width;
        SelRow0 += 1;
        SelRow1 += 1;
    } else if (SelCol0 + dx * s < 0 || c1 > Cols - 1 || SelRow0 + dy < 0 || r1 > Rows - 1) {
        // Any other step that would leave the grid is ignored: nothing redraws and the status text
        // stays.
        return;
    } else {
        SelCol0 += dx * s;
        SelCol1 = c1;
        SelRow0 += dy;
        SelRow1 = r1;
    }
    if (OnScrollIntoView)
        OnScrollIntoView(1);
    RedrawSelection();
    // The note hint panel opens only for a single-cell selection.
    if (SelCol0 == SelCol1 && SelRow0 == SelRow1 && OnShowNoteHintPanel)
        OnShowNoteHintPanel(SelCol0, SelRow0);
    SetStatusText("");
}

void TMainControl::ResizeSelection(int dx, int dy) {
    // Only the end corner moves. A negative step on a one-cell-wide or one-cell-tall selection is
    // refused, so the selection never turns inside out.
    if ((dx < 0 && SelCol1 == SelCol0) || (dy < 0 && SelRow1 == SelRow0))
        return;
    if (SelCol1 + dx > Cols - 1 || SelRow1 + dy > Rows - 1 || SelCol1 + dx < 0 || SelRow1 + dy < 0)
        return;
    SelCol1 += dx;
    SelRow1 += dy;
    // When the view scrolled, the whole page is redrawn, since the old selection drawing moved
    // with it.
    const bool scrolled = OnScrollIntoView && OnScrollIntoView(1);
    if (scrolled)
        RedrawPage();
    else
        RedrawSelection();
    SetStatusText("");
}

void TMainControl::SelectTargetNote(int n) {
    TCell cell;
    GetCursorCell(cell);
    const int chords = GetChordNoteCount(cell);
    const int smalls = GetCompressNoteCount(cell);
    // A Western cell with chord notes accepts n up to chords+1; two chord notes allow n=3. Failing
    // that, a cell with small notes accepts n up to their count. Anything else gives -1.
    if (cell.cellType == ctWestern && chords > 0 && n - 2 < chords)
        ChordNoteIndex = n;
    else if (smalls > 0 && n <= smalls)
        ChordNoteIndex = n;
    else
        ChordNoteIndex = -1;
    std::string text;
    // For -1 the text stays empty, so the status clears and ShowCellHint shows nothing.
    if (ChordNoteIndex == 0)
        text = GetStringById(3127);
    else if (ChordNoteIndex >= 1)
        text = GetStringById(3128) + std::to_string(ChordNoteIndex);
    SetStatusText(text);
    // The hint sits 1.2 cells right of and 0.25 cells below the selection's start cell.
    ShowCellHint(static_cast<float>(SelCol0) + 1.2f, static_cast<float>(SelRow0) + 0.25f, text);
}

void TMainControl::ScrollByWheel(int delta) {
    int pos = ScrollPosY + delta;
    // Scrolling down stops at ScrollRangeY, with a negative range treated as 0. Scrolling up stops
    // at 0.
    if (delta > 0)
        pos = std::min(pos, std::max(ScrollRangeY, 0));
    else
        pos = std::max(pos, 0);
    ScrollPosY = pos;
    if (OnScrollByWheel)
        OnScrollByWheel(pos);
}

void TMainControl::ToggleScrollEnd() {
    // The position jumps between the top and the end of the range. ScrollRequested lets the
    // listener apply the new values.
    ScrollPosY = ScrollPosY == 0 ? std::max(ScrollRangeY, 0) : 0;
    Controls.ScrollX = -1;
    Controls.ScrollY = ScrollPosY;
    Controls.ScrollRequested = true;
    if (OnControlsChanged)
        OnControlsChanged();
}

void TMainControl::LeaveFullView() {
    SliceView = 0;
    // The zoom in use before the slice view returns, and ApplyZoom runs before any redraw.
    Zoom = SliceSavedZoom;
    ApplyZoom();
    if (OnLeaveFullView)
        OnLeaveFullView();
    RedrawPage();
}

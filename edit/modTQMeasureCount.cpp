// Measure numbering.
#include "edit/modTQMeasureCount.h"

#include <algorithm>
#include <vector>

#include "lang/modTQLanguage.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "platform/gui/TQRecordingCanvas.h"
#include "edit/modTQMainControl.h"

namespace {

// Looks up the cell at (col, row) on the current page of layer 1 when CurLayer is 1, and of layer
// 0 otherwise. It returns nullptr when there is no score, when the position is outside the grid,
// when CurPage is outside that layer's page list, or when the stored page is smaller than the
// position.
TCell* CellRef(int col, int row) {
    TMainScore* s = frmMainTQ;
    if (!s || col < 0 || row < 0 || col >= s->Cols || row >= s->Rows)
        return nullptr;
    const size_t layer = CurLayer == 1 ? 1 : 0;
    if (s->CurPage < 0 || s->CurPage >= int(s->PageSets[layer].size()))
        return nullptr;
    TPage& page = s->PageSets[layer][size_t(s->CurPage)];
    if (row >= int(page.size()) || col >= int(page[size_t(row)].size()))
        return nullptr;
    return &page[size_t(row)][size_t(col)];
}

// The walk follows the pages layer 0 really has.
int LayerPageCount() { return frmMainTQ ? int(frmMainTQ->PageSets[0].size()) : 0; }

// The tests are strict, so boxes that only share an edge do not meet. For example, a.Right = 10
// and b.Left = 10 gives false.
bool BoxesMeet(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Whether the number cell just written at (col, row) is drawn clear of what
// the cells of its row and of the row above draw: a text, tempo word or
// dynamic that reaches over from a cell to the left (or right) leaves the
// place taken even though its own cell is empty. Staff lines and other long
// rules lie under everything and do not count.
bool NumberDrawnClear(int col, int row) {
    // With no view there is nothing to measure against, so the number counts as clear.
    TMainControl* view = MainControl();
    if (!view)
        return true;
    // Falls back to 96 pixels per inch when the view has no output canvas.
    const int ppi = view->OutCanvas ? view->OutCanvas->PixelsPerInch() : 96;
    // The recording canvas takes the paint box size, held to at least 1 by 1.
    TRecordingCanvas rec(TSize{std::max(view->PaintBoxWidth, 1), std::max(view->PaintBoxHeight, 1)}, ppi);
    {
        // Inside these braces the view draws onto rec, so nothing reaches the real output.
        TOutCanvasGuard onRecording(view, &rec);
        // Only the number's row and the row above it (row 0 when the number is on row 0) are
        // drawn, across every column.
        view->DrawEngine.DrawCells(0, std::max(row - 1, 0), view->Cols, row + 1);
    }

    // Held to at least 1 so that the rule thresholds below never collapse to zero.
    const int cellW = std::max(view->GetCellWidth(), 1);
    std::vector<TRect> number, others;
    for (const TCanvasCall& call : rec.Calls()) {
        const TRect box = call.InkReach();
        // A reach whose Right is less than its Left left no ink and is ignored.
        if (box.Right < box.Left)
            continue;
        // Ink drawn by the number cell itself is collected apart from everything else.
        if (call.OwnerCol == col && call.OwnerRow == row) {
            number.push_back(box);
            continue;
        }
        // A rule is a line, fill or rectangle no taller than max(3, cellW/6) and wider than two
        // cells. With cellW = 30, that means at most 5 high and more than 60 wide.
        const bool rule = (call.Op == TCanvasOp::LineTo || call.Op == TCanvasOp::FillRect ||
                           call.Op == TCanvasOp::Rectangle) &&
                          box.Bottom - box.Top <= std::max(3, cellW / 6) && box.Right - box.Left > 2 * cellW;
        if (!rule)
            others.push_back(box);
    }
    // A single overlap between any piece of number ink and any other ink makes the place unusable.
    for (const TRect& n : number)
        for (const TRect& o : others)
            if (BoxesMeet(n, o))
                return false;
    return true;
}

} // namespace

// These are exactly the properties WriteNumberCell gives a cell, so removal treats any cell that
// matches them as a measure number, including one typed by hand.
bool IsMeasureNumberCell(const TCell& cell) {
    return cell.cellType == ctText && AttrHasNibble(cell.Attr, kStyleBoxedText) && !cell.Text().empty() &&
           IsAllDigits(cell.Text()) && cell.FontName() == "NT";
}

// The confirmation text depends on Options.Scope, held to the range 0..2 (a Scope of 5 uses 1086).
// A "No" answer leaves RemoveMode unchanged and returns false. A "Yes" answer makes the next
// ApplyMeasureNumbers remove numbers instead of adding them.
bool TMeasureCount::btnRemoveMsureClick() {
    static const int ids[3] = {1032, 1085, 1086};
    const int id = ids[std::clamp(Options.Scope, 0, 2)];
    if (MessageYesNoById(id, "", mkConfirmation) != mrYes)
        return false;
    RemoveMode = true;
    return true;
}

// True only for a whole-score run that is on page 0. On that page, the first system does not get
// the leading number.
bool TMeasureCount::WholeFirstPage() const { return Options.Scope == 0 && frmMainTQ->CurPage == 0; }

// Adding and removing both move the selection and CurPage while they walk, so both are saved here
// and put back afterwards. FirstBarFlag is reset so that the first bar's multi-rest adjustment
// applies again.
void TMeasureCount::ApplyMeasureNumbers() {
    TMainScore* s = frmMainTQ;
    FirstBarFlag = true;
    const int sel[4] = {s->SelCol0, s->SelRow0, s->SelCol1, s->SelRow1};
    const int page = s->CurPage;
    if (RemoveMode)
        RemovedCount = RemoveMeasureNumbers();
    else
        AddMeasureNumbers();
    s->SelCol0 = sel[0];
    s->SelRow0 = sel[1];
    s->SelCol1 = sel[2];
    s->SelRow1 = sel[3];
    s->CurPage = page;
}

// Scans left from col, inclusive, for a bar line. It returns 0 when none is found or when col is 0
// or less.
int TMeasureCount::BarColumnAtOrLeft(int col, int row) const {
    if (col <= 0)
        return 0;
    for (int c = col; c >= 0; --c)
        if (IsBarLineAt(c, row, -1))
            return c;
    return 0;
}

// Always writes into layer 0, whatever CurLayer is. Out-of-grid positions and pages that layer 0
// lacks are ignored. Attr is replaced as a whole, so the cell keeps no earlier style bits.
void TMeasureCount::WriteNumberCell(int col, int row, int number) {
    TMainScore* s = frmMainTQ;
    if (col < 0 || row < 0 || col >= s->Cols || row >= s->Rows || s->CurPage >= LayerPageCount())
        return;
    TCell& cell = s->PageSets[0][size_t(s->CurPage)][size_t(row)][size_t(col)];
    cell.cellType = ctText;
    cell.Text() = std::to_string(number);
    cell.Attr = kStyleBoxedText;
    cell.FontName() = "NT";
    cell.fontSizeR = 0.8f;
    cell.yAdj = float(Options.PosOffset);
}

// A col below 0 means CurColumn. Three places are tried in order: the row above in the same
// column, the row above one column to the right, and two rows above. The first empty cell whose
// number draws clear keeps it. When none qualifies, the number is not written.
void TMeasureCount::PlaceNumber(int number, int col) {
    if (col < 0)
        col = CurColumn;
    const int places[3][2] = {{col, CurRow - 1}, {col + 1, CurRow - 1}, {col, CurRow - 2}};
    for (const auto& p : places) {
        // Places above row 0 or past the last column are skipped.
        if (p[1] < 0 || p[0] >= frmMainTQ->Cols)
            continue;
        if (!IsEmptyCellAt(p[0], p[1]))
            continue;
        // An empty cell can still lie under a neighbour's text: the number
        // goes where it is drawn clear, else the empty cell is put back.
        TCell& cell = frmMainTQ->PageSets[0][size_t(frmMainTQ->CurPage)][size_t(p[1])][size_t(p[0])];
        // A copy is kept so that a place found covered can be restored exactly.
        const TCell before = cell;
        WriteNumberCell(p[0], p[1], number);
        if (NumberDrawnClear(p[0], p[1]))
            return;
        cell = before;
    }
}

// True when nothing right of CurColumn in CurRow is a Jianpu sound, a Western note or a Western
// rest. A closing bar line with nothing after it therefore starts no new bar.
bool TMeasureCount::NoMusicAfter() const {
    for (int c = CurColumn + 1; c < frmMainTQ->Cols; ++c)
        if (IsJianpuSoundAt(c, CurRow, -1, 0) || IsWestNoteAt(c, CurRow, 1) || IsWestRestAt(c, CurRow))
            return false;
    return true;
}

// Walks left from the column before CurColumn. Reaching a bar line gives false. Reaching column 0
// gives true only if a Jianpu digit or shrink cell was seen, which means the bar being closed is
// the row's first bar and it holds music.
bool TMeasureCount::FirstBarWithMusicBefore() const {
    bool music = false;
    for (int c = CurColumn - 1; c >= 0; --c) {
        const TCell* cell = CellRef(c, CurRow);
        if (!cell)
            continue;
        if (IsBarLineCell(*cell))
            return false;
        if ((cell->cellType == ctJianpu && IsJianpuDigit(cell->Note)) || IsShrinkCell(*cell))
            music = true;
    }
    return music;
}

// Advances CurColumn up to the staff end, which is the clef's iEnd, or the last column when there
// is no clef or its iEnd is negative. CurColumn stays on the hit, so the caller must step past it.
// A multi-rest sets step to its length, less 1 on the very first bar. The result is 1 at a clef
// that spans further right or at a bar line with music after it, and 0 at the staff end.
int TMeasureCount::NextBarWest(int& step) {
    step = 1;
    const TCell* clef = CellRef(RowClefCol, CurRow);
    const int endCol = clef && clef->iEnd >= 0 ? clef->iEnd : frmMainTQ->Cols - 1;
    for (; CurColumn <= endCol && CurColumn < frmMainTQ->Cols; ++CurColumn) {
        const TCell* cell = CellRef(CurColumn, CurRow);
        if (!cell)
            break;
        if (cell->markType == mkMultiRest)
            step = cell->markHAdj - (FirstBarFlag ? 1 : 0);
        if ((IsClefCell(*cell) && cell->iEnd > CurColumn) || (IsBarLineCell(*cell) && !NoMusicAfter())) {
            FirstBarFlag = false;
            return 1;
        }
    }
    FirstBarFlag = false;
    return 0;
}

// Does the same walk for rows without a clef, over the whole row. Here a multi-rest on the first
// bar adds 1 to its length instead of subtracting 1. The result is 2 when the bar line closes the
// row's first bar and that bar holds music, so the caller numbers two bars at once.
int TMeasureCount::NextBarJianpu(int& step) {
    step = 1;
    for (; CurColumn < frmMainTQ->Cols; ++CurColumn) {
        const TCell* cell = CellRef(CurColumn, CurRow);
        if (!cell)
            break;
        if (cell->markType == mkMultiRest)
            step = cell->markHAdj + (FirstBarFlag ? 1 : 0);
        if (IsBarLineCell(*cell) && !NoMusicAfter()) {
            const int result = FirstBarWithMusicBefore() ? 2 : 1;
            FirstBarFlag = false;
            return result;
        }
    }
    FirstBarFlag = false;
    return 0;
}

void TMeasureCount::NumberSystemsOfPage(bool firstCall) {
    const bool every = Options.Every;
    // Held to at least 1 so that the modulo tests below never divide by zero.
    const int n = std::max(Options.Increment, 1);
    // In the mode that numbers only the first bar of each system, every system is walked from
    // column 0. The first call also starts one row higher, held to row 0.
    if (!every) {
        CurColumn = 0;
        if (firstCall)
            ScanRow = std::max(ScanRow - 1, 0);
    }
    int first = ScanRow, last = ScanRow;
    // When no row group is found from ScanRow, this page gets no numbers.
    if (FindNextRowGroup(first, last, -1) < 0)
        return;
    CurRow = first;
    GroupLastRow = last;
    RowClefCol = FindRowClefCol(CurRow);
    // In that mode, the first system gets its number before any bar is walked, unless
    // WholeFirstPage applies.
    if (!every && !WholeFirstPage())
        PlaceNumber(MeasureNumber, -1);

    // Each system: walk the bars of its first row. The row count bounds the walk.
    for (int systems = 0; systems <= frmMainTQ->Rows; ++systems) {
        int step = 1;
        for (int bars = 0; bars <= frmMainTQ->Cols; ++bars) {
            // A row with a clef column is walked as Western music, any other row as Jianpu.
            const int result = RowClefCol >= 0 ? NextBarWest(step) : NextBarJianpu(step);
            if (result == 0)
                break;
            MeasureNumber += step;
            // Here the first bar's number goes at column 1 and the following bar's number at the
            // bar line. For example, in every-bar mode with n = 1 and MeasureNumber = 0, step 1
            // gives 1 at column 1, then 2 at the bar line.
            if (result == 2) {
                if (every && MeasureNumber % n == 0)
                    PlaceNumber(MeasureNumber, 1);
                MeasureNumber += 1;
                if (every && MeasureNumber % n == 0)
                    PlaceNumber(MeasureNumber, -1);
            } else if (every) {
                // Multiples of n are numbered. Bar 1 is also numbered unless WholeFirstPage
                // applies. With n = 5, the numbers placed are 1, 5, 10 and so on.
                if (MeasureNumber % n == 0)
                    PlaceNumber(MeasureNumber, -1);
                else if (MeasureNumber == 1 && !WholeFirstPage())
                    PlaceNumber(MeasureNumber, -1);
            }
            // Moves past the bar line so that the next search does not find it again.
            CurColumn += 1;
        }
        ScanRow = GroupLastRow + 1;
        if (ScanRow >= frmMainTQ->Rows)
            return;
        first = ScanRow;
        if (FindNextRowGroup(first, last, -1) < 0)
            return;
        ScanRow = first;
        // A selection-only run stops once the next group starts below the selection.
        if (Options.Scope == 2 && ScanRow > frmMainTQ->SelRow1)
            return;
        CurRow = first;
        GroupLastRow = last;
        CurColumn = 0;
        // The last walk of the system ended with result 0. Its step is 1 unless a multi-rest
        // followed the last bar line, in which case the remaining bars of that rest are carried
        // over. For example, a rest of 4 adds 3 here.
        if (step > 0)
            MeasureNumber += step - 1;
        RowClefCol = FindRowClefCol(CurRow);
        // In the mode that numbers only the first bar, each following system gets its number at
        // column 0, provided the count is above 0.
        if (!every && MeasureNumber > 0)
            PlaceNumber(MeasureNumber, -1);
    }
}

// Clears earlier numbers in the same scope, then numbers layer 0 page by page. CurLayer, the shown
// page and the page combo index are put back at the end.
void TMeasureCount::AddMeasureNumbers() {
    TMainScore* s = frmMainTQ;
    TMainControl* view = MainControl();
    const int comboIndex = view->Controls.PageComboIndex;
    const int layer = CurLayer;
    const int page = s->CurPage;

    RemoveMeasureNumbers();

    // The walk reads layer 0 through CellRef, and WriteNumberCell writes there, so the layer is
    // forced to 0 for the run.
    CurLayer = 0;
    ScanRow = s->SelRow0;
    // A whole-score run starts from page 0, row 0 with a zeroed selection. ApplyMeasureNumbers
    // restores the selection afterwards.
    if (Options.Scope == 0) {
        s->CurPage = 0;
        ScanRow = 0;
        CurColumn = 0;
        s->SelCol0 = s->SelRow0 = s->SelCol1 = s->SelRow1 = 0;
    } else {
        // Otherwise the run starts one row above the selection. Every-bar mode with scope 1 starts
        // at the bar at or left of the selection's first column.
        ScanRow = std::max(s->SelRow0 - 1, 0);
        CurColumn = Options.Every && Options.Scope == 1 ? BarColumnAtOrLeft(s->SelCol0, s->SelRow0) : 0;
    }

    int first = ScanRow, last = ScanRow;
    // Nothing is numbered when no row group exists where the run starts.
    if (GetRowGroupRange(first, last, -1) < 0) {
        MessageOkById(1053, "", mkError);
    } else {
        CurRow = ScanRow;
        // Every-bar mode starts one lower because each counted bar line adds its step before
        // placing. StartNo 1 becomes 0, and the first bar line makes it 1.
        MeasureNumber = Options.StartNo - (Options.Every ? 1 : 0);
        const int pages = LayerPageCount();
        for (bool firstCall = true;; firstCall = false) {
            NumberSystemsOfPage(firstCall);
            // Scope 2 numbers only the current page. Other scopes continue to the last page of
            // layer 0, each new page starting at row 0.
            if (Options.Scope == 2 || s->CurPage + 1 >= pages)
                break;
            s->CurPage += 1;
            CurColumn = 0;
            CurRow = ScanRow = 0;
        }
    }

    CurLayer = layer;
    // The combo index is set again after the page change.
    view->GoToPage(page);
    view->Controls.PageComboIndex = comboIndex;
}

// The first scanned row is one above SelRow0, held to 0, and starts at SelCol0. Every later row
// starts at column 0. Scope 2 stops after SelRow1. The layer is the one CurLayer selects through
// CellRef.
int TMeasureCount::RemoveNumbersOnPage() {
    TMainScore* s = frmMainTQ;
    int count = 0;
    int col = s->SelCol0;
    for (int r = std::max(s->SelRow0 - 1, 0); r < s->Rows; ++r, col = 0) {
        if (Options.Scope == 2 && r > s->SelRow1)
            break;
        for (int c = std::max(col, 0); c < s->Cols; ++c) {
            TCell* cell = CellRef(c, r);
            if (cell && IsMeasureNumberCell(*cell)) {
                ResetCell(*cell);
                ++count;
            }
        }
    }
    return count;
}

// Scope 0 clears from the start of page 0. Each page is cleared in layer 0, and also in layer 1
// when the page has a Jianpu page. Scope 2 handles only the current page, while the other scopes
// continue from row 0 on every later page. The returned count covers all cleared cells.
int TMeasureCount::RemoveMeasureNumbers() {
    TMainScore* s = frmMainTQ;
    const int layer = CurLayer;
    const int page = s->CurPage;
    const int col0 = s->SelCol0, row0 = s->SelRow0;
    if (Options.Scope == 0) {
        s->CurPage = 0;
        s->SelCol0 = s->SelRow0 = 0;
    }
    int count = 0;
    const int pages = LayerPageCount();
    while (s->CurPage < pages) {
        CurLayer = 0;
        count += RemoveNumbersOnPage();
        if (s->HasJianpuPageAt(s->CurPage)) {
            CurLayer = 1;
            count += RemoveNumbersOnPage();
        }
        if (Options.Scope == 2)
            break;
        s->SelCol0 = s->SelRow0 = 0;
        s->CurPage += 1;
    }
    CurLayer = layer;
    // The page is shown again only when the score object is also a TMainControl. CurPage and the
    // selection start are restored either way.
    if (TMainControl* view = dynamic_cast<TMainControl*>(s))
        view->GoToPage(page);
    s->CurPage = page;
    s->SelCol0 = col0;
    s->SelRow0 = row0;
    return count;
}

// Takes a snapshot before any change, and does nothing if the snapshot comes back empty. In remove
// mode, it reports the count with string 1034 appended, or with nothing appended when no language
// is loaded.
void RunMeasureCount(TMeasureCount& dialog) {
    TMainControl* view = MainControl();
    // Numbers that could not be taken back are not written.
    if (Undo.SaveScoreSnapshot(true).empty())
        return;
    view->SetModified(true);
    dialog.ApplyMeasureNumbers();
    view->RedrawPage();
    if (dialog.RemoveMode) {
        const std::string tail = Language ? Language->GetString(1034) : std::string();
        MessageOkById(1033, std::to_string(dialog.RemovedCount) + tail, mkInformation);
    }
}

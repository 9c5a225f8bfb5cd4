// Grand-staff commands.
#include "edit/modTQGrandStaff.h"

#include <algorithm>
#include <vector>

#include "edit/modTQEd.h"
#include "edit/modTQWestEntry.h"
#include "model/modTQClefCodes.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "edit/modTQMainControl.h"

// One hooks object for the whole program, built on first use; FinishConversion calls its
// AdjustPlayRule only when it has been set.
TGrandStaffHooks& GrandStaffHooks() {
    static TGrandStaffHooks hooks;
    return hooks;
}

namespace {

// Always reads layer 0, whatever CurLayer is, and returns null when the page, row or column lies
// outside the grid. Callers that dereference the result without a check rely on having found the
// cell through HeaderCol first.
TCell* Layer0Cell(int col, int row, int page) {
    TMainScore* s = frmMainTQ;
    if (page < 0 || page >= int(s->PageSets[0].size()))
        return nullptr;
    TPage& p = s->PageSets[0][size_t(page)];
    if (row < 0 || row >= int(p.size()) || col < 0 || col >= int(p[size_t(row)].size()))
        return nullptr;
    return &p[size_t(row)][size_t(col)];
}

// Column of the first clef cell of the row (layer 0), -1 when none.
int HeaderCol(int row, int page) {
    // Scans left to right, so the leftmost clef cell is the row's header.
    for (int c = 0; c < frmMainTQ->Cols; ++c) {
        const TCell* cell = Layer0Cell(c, row, page);
        if (cell && IsClefCell(*cell))
            return c;
    }
    return -1;
}

// Looks at every clef cell of the row, not only the header, so a treble clef further right also
// counts.
bool HasTrebleClef(int row, int page) {
    for (int c = 0; c < frmMainTQ->Cols; ++c) {
        const TCell* cell = Layer0Cell(c, row, page);
        if (cell && IsClefCell(*cell) && cell->Note == kClefTreble)
            return true;
    }
    return false;
}

int LayerPages() { return int(frmMainTQ->PageSets[0].size()); }

// A line inserted at (page, row): the tracked end of the range moves with it.
void InsertTrackedLines(int page, int row, int n, int& lastPage, int& lastRow) {
    // The pair (lastPage, lastRow) marks the end of a range that the caller still has to visit. An
    // insertion at or before that end pushes it down by n lines across page ends. For example,
    // with Rows 20, lastRow 18 and n 3, the end becomes row 1 of the next page. The result is
    // clamped to the last existing page.
    TMainScore* s = frmMainTQ;
    for (int i = 0; i < n; ++i)
        MainEd().InsertLine(page, row);
    if (page < lastPage || (page == lastPage && row <= lastRow)) {
        lastRow += n;
        while (lastRow >= s->Rows) {
            lastRow -= s->Rows;
            ++lastPage;
        }
    }
    lastPage = std::min(lastPage, LayerPages() - 1);
}

// Page-end pass on one page: a treble staff in the last four rows goes to the next page.
bool PageEndPass(int page, int& lastPage, int& lastRow) {
    // Only the lowest treble row among the last four decides. For example, with 24 rows and a
    // treble at row 22, n is 2 and two lines go in before row 19, which moves the treble to row
    // 24, that is, row 0 of the next page. A treble in row rows-4 gives n 0 and nothing changes.
    // Pages shorter than four rows are left alone.
    const int rows = frmMainTQ->Rows;
    for (int r = rows - 1; r >= std::max(rows - 4, 0); --r) {
        if (!HasTrebleClef(r, page))
            continue;
        const int n = r - (rows - 4);
        if (n <= 0 || r - 3 < 0)
            return false;
        InsertTrackedLines(page, r - 3, n, lastPage, lastRow);
        return true;
    }
    return false;
}

// Page-start pass on one page after the first: a treble staff in row 0 moves down a line.
bool PageStartPass(int page, int& lastPage, int& lastRow) {
    // The line is inserted before the last row of the previous page. Everything from there on
    // moves down one, so the treble leaves row 0 of this page for row 1.
    if (page < 1 || !HasTrebleClef(0, page))
        return false;
    InsertTrackedLines(page - 1, frmMainTQ->Rows - 1, 1, lastPage, lastRow);
    return true;
}

// After the conversion: a staff at the top of a page gets a line of room above it.
void SpaceStaffsAtPageTops() {
    // LayerPages is read again on each pass because the insertions can add pages. The previous
    // page's lowest clef row decides where the spacing line goes. If that row is the page's last
    // row, or the page has no clef row, an empty line opens this page. Otherwise the line goes
    // right below that staff, and the lines that follow shift down into this page.
    TMainScore* s = frmMainTQ;
    for (int p = 1; p < LayerPages(); ++p) {
        if (!HasTrebleClef(0, p))
            continue;
        int staffRow = -1;
        for (int r = s->Rows - 1; r >= 0 && staffRow < 0; --r)
            if (HeaderCol(r, p - 1) >= 0)
                staffRow = r;
        if (staffRow == s->Rows - 1 || staffRow < 0)
            MainEd().InsertLine(p, 0);
        else
            MainEd().InsertLine(p - 1, staffRow + 1);
    }
}

// InsertGrandStaffLines reads this selection.
void SelectWholePage() {
    TMainScore* s = frmMainTQ;
    s->SelCol0 = 0;
    s->SelRow0 = 0;
    s->SelCol1 = s->Cols - 1;
    s->SelRow1 = s->Rows - 1;
}

// After the rows are converted: the play rule, the staffs' spacing at page
// tops and the page count follow; the selection is put back and the given
// page shown.
void FinishConversion(TMainControl* view, int page, int c0, int r0, int c1, int r1) {
    // The hook and the top-of-page spacing run before the page count is taken, since the spacing
    // can add pages.
    if (GrandStaffHooks().AdjustPlayRule)
        GrandStaffHooks().AdjustPlayRule();
    SpaceStaffsAtPageTops();
    view->PageCount = LayerPages();
    view->SelCol0 = c0;
    view->SelRow0 = r0;
    view->SelCol1 = c1;
    view->SelRow1 = r1;
    view->CurPage = page;
    view->PageCaption();
    view->SetModified(true);
    view->RedrawPage();
}

} // namespace

// A count of -1 means no limit, because it is decremented only while positive and the loops stop
// at 0. Any other value is decremented once per converted staff and returned to the caller as what
// remains. A staff converts only when its header clef is treble and row r+3 lies on the same page.
// That row is selected from the header column to the header's iEnd, clamped to the grid. The
// header entry then runs on layer 0 with the header's Attr as the key, and that row's cell becomes
// bass. The header turns into a brace down to r+3.
void ConvertRowsToGrandStaff(int& count, int firstPage, int firstRow, int lastPage, int lastRow) {
    TMainControl* view = MainControl();
    if (count == 0)
        return;
    // The header entry saves layer-1 undo items of its own; the command's
    // snapshot covers them.
    const size_t undoItems = Undo.UndoList.size();
    for (int p = firstPage; p <= lastPage && p < LayerPages() && count != 0; ++p) {
        view->CurPage = p;
        const int r0 = p == firstPage ? firstRow : 0;
        const int r1 = p == lastPage ? lastRow : view->Rows - 1;
        for (int r = std::max(r0, 0); r <= r1 && r + 3 < view->Rows && count != 0; ++r) {
            const int c = HeaderCol(r, p);
            if (c < 0) {
                continue;
            }
            TCell* header = Layer0Cell(c, r, p);
            if (header->Note != kClefTreble)
                continue;
            const int end = std::clamp<int>(header->iEnd, c, view->Cols - 1);
            view->SelCol0 = c;
            view->SelRow0 = r + 3;
            view->SelCol1 = end;
            view->SelRow1 = r + 3;
            view->CurKey = int(header->Attr);
            const int layer = CurLayer;
            CurLayer = 0;
            AddWestNoteOrProp(-1, false, kNoPosition, true);
            CurLayer = layer;
            if (TCell* bass = Layer0Cell(c, r + 3, p))
                bass->Note = kClefBass;
            // The pointer is taken again after the entry call, which writes into the grid.
            header = Layer0Cell(c, r, p);
            header->markType = kGrandStaffBrace;
            header->jEnd = r + 3;
            header->dot = 0;
            if (count > 0)
                --count;
        }
    }
    // Removes the undo items the entry calls added, so the caller's snapshot is the only step
    // left.
    if (Undo.UndoList.size() > undoItems)
        Undo.DropLastItems(int(Undo.UndoList.size() - undoItems));
}

// Scans bottom up, so the insertions shift only rows that have already been visited. For a treble
// at row r, rows r+1 and r+2 become empty and the old r+1 line moves to r+3. The count returned is
// one per treble row.
int InsertGrandStaffLines() {
    TMainScore* s = frmMainTQ;
    int found = 0;
    for (int r = std::min(s->SelRow1, s->Rows - 1); r >= std::max(s->SelRow0, 0); --r) {
        if (!HasTrebleClef(r, s->CurPage))
            continue;
        MainEd().InsertLine(s->CurPage, r + 1);
        MainEd().InsertLine(s->CurPage, r + 1);
        ++found;
    }
    return found;
}

// Both passes update lastPage and lastRow, and each loop rereads them, so the loops follow the
// range as it grows. If any page-start pass changes something, the work stops there. Otherwise one
// more round runs and stops at the first page where either pass acts.
void MakeGrandStaffRoom(int firstPage, int& lastPage, int& lastRow) {
    bool startChanged = false;
    for (int p = firstPage; p <= lastPage; ++p)
        PageEndPass(p, lastPage, lastRow);
    for (int p = firstPage + 1; p <= lastPage; ++p)
        startChanged |= PageStartPass(p, lastPage, lastRow);
    if (startChanged)
        return;
    // Once more, page by page, until a pass changes something; each page at
    // most once, so this ends.
    for (int p = firstPage; p <= lastPage; ++p)
        if (PageEndPass(p, lastPage, lastRow) || PageStartPass(p, lastPage, lastRow))
            break;
}

// An empty snapshot result aborts before any change. Pages are handled from last to first, so
// lines pushed onto later pages are not scanned a second time. The range end is reset to the end
// of the score after the room-making step, because pages may have been added. The original
// selection is restored, and page 0 is shown.
void ConvertToGrandStaffAllPages() {
    TMainControl* view = MainControl();
    if (Undo.SaveScoreSnapshot(true).empty())
        return;
    const int c0 = view->SelCol0, r0 = view->SelRow0, c1 = view->SelCol1, r1 = view->SelRow1;
    for (int p = LayerPages() - 1; p >= 0; --p) {
        view->CurPage = p;
        SelectWholePage();
        InsertGrandStaffLines();
    }
    int lastPage = LayerPages() - 1;
    int lastRow = view->Rows - 1;
    MakeGrandStaffRoom(0, lastPage, lastRow);
    lastPage = LayerPages() - 1;
    lastRow = view->Rows - 1;
    int count = -1;
    ConvertRowsToGrandStaff(count, 0, 0, lastPage, lastRow);
    FinishConversion(view, 0, c0, r0, c1, r1);
}

// The treble check comes before the snapshot, so a selection without a treble staff saves nothing.
void ConvertToGrandStaffSelected() {
    TMainControl* view = MainControl();
    const int page = view->CurPage;
    bool treble = false; // without a treble staff nothing changes, and nothing is saved
    for (int r = std::max(view->SelRow0, 0); r <= std::min(view->SelRow1, view->Rows - 1) && !treble; ++r)
        treble = HasTrebleClef(r, page);
    if (!treble)
        return;
    // The inserted lines push every later line down, onto later pages and new
    // ones: the step keeps the whole score.
    if (Undo.SaveScoreSnapshot(true).empty())
        return;
    const int c0 = view->SelCol0, r0 = view->SelRow0, c1 = view->SelCol1, r1 = view->SelRow1;
    const int n = InsertGrandStaffLines();
    if (n == 0) {
        // No treble staff selected: nothing changed, nothing to undo.
        Undo.DropLastItems(1);
        return;
    }
    // The end of the range is the selection end moved down 3·n lines and wrapped across pages. For
    // example, with Rows 20, r1 18 and n 2, the end is row 4 of the next page, clamped to the last
    // page.
    int lastPage = page;
    int lastRow = r1 + 3 * n;
    while (lastRow >= view->Rows) {
        lastRow -= view->Rows;
        ++lastPage;
    }
    lastPage = std::min(lastPage, LayerPages() - 1);
    MakeGrandStaffRoom(page, lastPage, lastRow);
    int count = n;
    ConvertRowsToGrandStaff(count, page, r0, lastPage, lastRow);
    FinishConversion(view, page, c0, r0, c1, r1);
}

// Works on the current page only. A row qualifies when its header is a brace. A single layer-0
// block from the first to the last braced row, across every column, is saved with CurLayer set to
// 0 for the call and then restored. Each such header loses its mark, and its jEnd is set back to
// its own row. The function returns false, with nothing saved, when no row qualifies.
bool DecoupleGrandStaffRows(int firstRow, int lastRow) {
    TMainScore* s = frmMainTQ;
    std::vector<int> braced;
    for (int r = std::max(firstRow, 0); r <= std::min(lastRow, s->Rows - 1); ++r) {
        const int c = HeaderCol(r, s->CurPage);
        if (c >= 0 && Layer0Cell(c, r, s->CurPage)->markType == kGrandStaffBrace)
            braced.push_back(r);
    }
    if (braced.empty())
        return false;
    const int layer = CurLayer;
    CurLayer = 0;
    Undo.SaveBlock(0, braced.front(), s->Cols - 1, braced.back());
    CurLayer = layer;
    for (int r : braced) {
        TCell* header = Layer0Cell(HeaderCol(r, s->CurPage), r, s->CurPage);
        header->markType = kNoMarkType;
        header->jEnd = r;
        header->dot = 0;
    }
    return true;
}

void DecoupleGrandStaffSelected() {
    TMainControl* view = MainControl();
    if (!DecoupleGrandStaffRows(view->SelRow0, view->SelRow1))
        return;
    view->SetModified(true);
    view->RedrawPage();
}

// The first scan finds out whether any brace exists, so a score without one gets no snapshot. The
// loop leaves CurPage on each page in turn and finishes by showing page 0.
void DecoupleGrandStaffAll() {
    TMainControl* view = MainControl();
    // One Undo takes back the whole command.
    bool any = false;
    for (int p = 0; p < LayerPages() && !any; ++p)
        for (int r = 0; r < view->Rows && !any; ++r) {
            const int c = HeaderCol(r, p);
            any = c >= 0 && Layer0Cell(c, r, p)->markType == kGrandStaffBrace;
        }
    if (!any || Undo.SaveScoreSnapshot(true).empty())
        return;
    const size_t undoItems = Undo.UndoList.size();
    for (int p = 0; p < LayerPages(); ++p) {
        view->CurPage = p;
        DecoupleGrandStaffRows(0, view->Rows - 1);
    }
    // The block saves made per page are dropped, which leaves the snapshot as the single undo
    // step.
    if (Undo.UndoList.size() > undoItems)
        Undo.DropLastItems(int(Undo.UndoList.size() - undoItems));
    view->CurPage = 0;
    view->SetModified(true);
    view->RedrawPage();
}

// Works on the current layer, unlike the other commands here, and clamps the selection to the
// grid. The page snapshot is saved once, just before the first change. Each row is scanned from
// the left until its first clef cell. Any system bracket met up to and including that cell is
// cleared. The row's clef is paired with the remembered one when they share a column. For example,
// clefs in column 2 of rows 3 and 7 give row 3 a brace whose jEnd is 7, and the memory is emptied.
// A clef in another column replaces the memory. Rows without a clef leave it as it is.
bool CombineAsGrandStaff() {
    TMainScore* s = frmMainTQ;
    const int layer = CurLayer;
    TPage* page = nullptr;
    if (s->CurPage >= 0 && s->CurPage < int(s->PageSets[size_t(layer)].size()))
        page = &s->PageSets[size_t(layer)][size_t(s->CurPage)];
    if (!page)
        return false;
    bool changed = false;
    auto change = [&] {
        if (!changed)
            Undo.SavePageSnapshot(s->CurPage);
        changed = true;
    };
    int memCol = -1, memRow = -1;
    const int r0 = std::max(s->SelRow0, 0), r1 = std::min(s->SelRow1, s->Rows - 1);
    const int c0 = std::max(s->SelCol0, 0), c1 = std::min(s->SelCol1, s->Cols - 1);
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            TCell& cell = (*page)[size_t(r)][size_t(c)];
            if (cell.markType == mkSystemBracket) {
                change();
                cell.markType = kNoMarkType;
                cell.jEnd = 0;
            }
            if (!IsClefCell(cell))
                continue;
            if (memRow >= 0 && memCol == c) {
                change();
                TCell& upper = (*page)[size_t(memRow)][size_t(memCol)];
                upper.markType = kGrandStaffBrace;
                upper.jEnd = r;
                upper.dot = 0;
                memRow = memCol = -1;
            } else {
                memRow = r;
                memCol = c;
            }
            break;
        }
    }
    return changed;
}

// The score is marked modified and redrawn only when the combine step changed something.
void mitCombineasGrandStaffClick() {
    if (!CombineAsGrandStaff())
        return;
    TMainControl* view = MainControl();
    view->SetModified(true);
    view->RedrawPage();
}

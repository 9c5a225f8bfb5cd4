/*
 * Keeps the score's undo and redo history in the one global TUndo. Each item holds one of three
 * things: a copy of a block of cells (optionally with the same block on the other layer), the
 * three header values packed into one cell, or the path of a temp file with a snapshot of a page
 * or the whole score. Saving pushes onto UndoList, and some saves clear RedoList. UndoStep pops
 * items and pushes a mirror of the state it replaces onto RedoList; RedoStep does the reverse
 * through the same save functions. groupCount on the newest item lets one step take several items,
 * savedDepth_ ties the modified flag to the list depth, and snapshot files are capped in count and
 * total bytes by dropping the oldest items.
 */
#include "model/modTQUndo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "model/modTQBinFile.h"
#include "model/modTQMainScore.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"

TUndo Undo;

namespace {

int OtherLayer(int layer) { return layer == 1 ? 0 : 1; }

// The layer holds the page with the grid's rows.
bool LayerHoldsPage(const TMainScore& s, int layer, int page) {
    if (layer == 1)
        return s.HasJianpuPageAt(page);
    // A layer-0 page counts only when it has exactly Rows + 1 rows, so a page whose row count does
    // not match the grid is neither copied nor written.
    return page >= 0 && page < int(s.PageSets[0].size()) && int(s.PageSets[0][page].size()) == s.Rows + 1;
}

// Visits the cells of a block inside the grid: columns, and rows within each.
template <class F>
void WalkBlock(const TMainScore& s, const int32_t b[4], F f) {
    // Column-major order, clipped to the grid. CopyBlock and RestoreCells both walk this way, so
    // the i-th saved cell goes back to the same place as long as the block and grid are unchanged.
    for (int c = std::max(0, b[0]); c <= b[2] && c < s.Cols; ++c)
        for (int r = std::max(0, b[1]); r <= b[3] && r < s.Rows; ++r)
            f(c, r);
}

void SetSelection(int32_t sel[4], const TMainScore& s) {
    sel[0] = s.SelCol0;
    sel[1] = s.SelRow0;
    sel[2] = s.SelCol1;
    sel[3] = s.SelRow1;
}

// The three header values ride in one TCell, so a header item keeps them in the same cells list a
// block item uses.
TCell HeaderValuesCell(const TMainScore& s) {
    TCell c;
    c.Note = s.TextSymSize;
    c.option = uint32_t(s.HintMode);
    c.fontSizeR = s.HintSize;
    return c;
}

void WriteHeaderValues(TMainScore& s, const TCell& c) {
    s.TextSymSize = c.Note;
    s.HintMode = int(c.option);
    s.HintSize = c.fontSizeR;
}

void RemoveFile(const std::string& file) {
    if (!file.empty())
        std::remove(file.c_str());
}

std::uint64_t FileBytes(const std::string& file) {
    std::error_code ec;
    // A missing or unreadable file counts as 0 bytes and adds nothing to the size cap.
    const std::uintmax_t n = file.empty() ? 0 : std::filesystem::file_size(file, ec);
    return ec ? 0 : std::uint64_t(n);
}

// A snapshot that exists but could not be read.
void ReportBadSnapshot(const std::string& file) {
    // A snapshot that is simply gone gives no message; only a file that exists yet fails to read
    // is reported.
    if (FileExists(file))
        MessageOkById(1045, "\n" + file, mkError);
}

} // namespace

TUndo::~TUndo() {
    // The private folder goes at exit anyway; this only tidies it early.
    if (!folder_.empty()) {
        DeleteMatchingFiles(folder_, "UDO*");
        DeleteMatchingFiles(folder_, "RDO*");
    }
}

// folder_ keeps the last folder found, for the destructor to tidy; it is written from a const
// method.
std::string TUndo::TempFolder() const {
    std::string f = TQPrivateTempFolder();
    if (!f.empty())
        folder_ = f;
    return f;
}

std::string TUndo::NewTempFile(const char* prefix) const {
    const std::string folder = TempFolder();
    return folder.empty() ? std::string() : TQGetTempFileName(folder, prefix);
}

void TUndo::EnableUndo(bool on) {
    if (OnUndoEnabled)
        OnUndoEnabled(on);
}

void TUndo::EnableRedo(bool on) {
    if (OnRedoEnabled)
        OnRedoEnabled(on);
}

// savedDepth_ is the undo depth whose state matches the saved file, and -1 keeps the score
// modified for good. Example: saved at depth 3, two undos give depth 1 (modified), and two redos
// bring back 3 (unmodified).
void TUndo::MarkSaved() { savedDepth_ = long(UndoList.size()); }

void TUndo::UpdateModified() {
    if (frmMainTQ)
        frmMainTQ->SetModified(long(UndoList.size()) != savedDepth_);
}

void TUndo::DropOldest() {
    RemoveFile(UndoList.front().tempFile);
    UndoList.pop_front();
    // olderDropped_ is set once any item has fallen off the front.
    olderDropped_ = true;
    if (savedDepth_ >= 0)
        --savedDepth_; // from 0 the saved state falls off: -1
}

std::uint64_t TUndo::SnapshotBytes() const {
    std::uint64_t n = 0;
    for (const auto* list : {&UndoList, &RedoList})
        for (const TUndoItem& item : *list)
            n += item.fileBytes;
    return n;
}

void TUndo::MakeRoom(std::uint64_t adding, std::uint64_t goingNow, std::size_t keep) {
    if (adding == 0)
        return;
    // Drops the oldest undo items until the new total fits. Example: limit 100, 90 held, adding 20
    // gives 110; dropping a 30-byte item leaves 80. goingNow is a file about to go anyway and is
    // not counted. The newest keep items stay, and only undo items give way, never redo files.
    while (UndoList.size() > keep && SnapshotBytes() - goingNow + adding > MaxSnapshotBytes)
        DropOldest();
}

void TUndo::PushUndo(TUndoItem item) {
    // A new edit away from a saved state that lies ahead (in the redo list)
    // makes that state unreachable; redoing walks towards it.
    if (!inRedo_ && savedDepth_ > long(UndoList.size()))
        savedDepth_ = -1;
    item.fileBytes = FileBytes(item.tempFile);
    while (UndoList.size() > kMaxItems)
        DropOldest();
    // The redo item that Redo puts back now loses its file right after.
    MakeRoom(item.fileBytes, inRedo_ && !RedoList.empty() ? RedoList.back().fileBytes : 0, 0);
    UndoList.push_back(std::move(item));
    EnableUndo(true);
}

// ---------------------------------------------------------------- saving

void TUndo::CopyBlock(TUndoItem& item, bool bothLayers) const {
    const TMainScore& s = *frmMainTQ;
    item.cells.clear();
    item.otherLayerStart = -1;
    // The other layer's cells follow those of item.layer, and otherLayerStart marks where they
    // begin. If item.layer lacks the page, otherLayerStart is 0 and the list holds only the other
    // layer.
    auto pass = [&](int layer) {
        if (!LayerHoldsPage(s, layer, item.page))
            return;
        const TPage& pg = s.PageSets[layer][item.page];
        WalkBlock(s, item.block, [&](int c, int r) { item.cells.push_back(pg[r][c]); });
    };
    pass(item.layer);
    if (bothLayers && s.HasJianpuPageAt(item.page)) {
        item.otherLayerStart = int32_t(item.cells.size());
        pass(OtherLayer(item.layer));
    }
}

void TUndo::AppendCellBlock(const int block[4], const int selection[4], int page, bool clearRedo, bool bothLayers) {
    if (!frmMainTQ)
        return;
    TUndoItem item;
    item.kind = ukCells;
    item.layer = CurLayer;
    item.page = page < 0 ? frmMainTQ->CurPage : page;
    item.modified = frmMainTQ->Modified;
    std::copy(block, block + 4, item.block);
    std::copy(selection, selection + 4, item.selection);
    // Redo is cleared before the copy for a fresh edit; RedoStep passes false because it is
    // walking RedoList at the time.
    if (clearRedo)
        ClearRedo();
    CopyBlock(item, bothLayers);
    PushUndo(std::move(item));
}

void TUndo::SaveCellBlock(int x1, int y1, int x2, int y2, int s1, int s2, int s3, int s4, int page, bool clearRedo) {
    const int block[4] = {x1, y1, x2, y2};
    const int sel[4] = {s1, s2, s3, s4};
    // BothLayers is a member flag that SaveSelectedRows, SaveRows and SaveRowSpan set and leave
    // set, so it also governs later SaveBlock and SaveUndo calls.
    AppendCellBlock(block, sel, page, clearRedo, BothLayers);
}

void TUndo::SaveBlock(int x1, int y1, int x2, int y2, int page) {
    if (!frmMainTQ)
        return;
    const TMainScore& s = *frmMainTQ;
    SaveCellBlock(x1, y1, x2, y2, s.SelCol0, s.SelRow0, s.SelCol1, s.SelRow1, page, true);
}

void TUndo::SaveUndo() {
    if (!frmMainTQ)
        return;
    const TMainScore& s = *frmMainTQ;
    // The selection corners may come in either order; the block is their normalized rectangle,
    // while the item's stored selection keeps them as they are.
    SaveBlock(std::min(s.SelCol0, s.SelCol1), std::min(s.SelRow0, s.SelRow1), std::max(s.SelCol0, s.SelCol1),
              std::max(s.SelRow0, s.SelRow1), s.CurPage);
}

void TUndo::SaveClampedBlock(int x1, int y1, int x2, int y2, int page) {
    if (!frmMainTQ)
        return;
    const TMainScore& s = *frmMainTQ;
    // Each corner is pulled into the grid; a grid with no columns or rows still clamps to 0.
    auto cx = [&](int x) { return std::clamp(x, 0, std::max(0, s.Cols - 1)); };
    auto cy = [&](int y) { return std::clamp(y, 0, std::max(0, s.Rows - 1)); };
    SaveBlock(cx(x1), cy(y1), cx(x2), cy(y2), page);
}

void TUndo::SaveSelectedRows(bool bothLayers) {
    if (!frmMainTQ)
        return;
    BothLayers = bothLayers;
    SaveBlock(0, frmMainTQ->SelRow0, frmMainTQ->Cols - 1, frmMainTQ->SelRow1, -1);
}

void TUndo::SaveRows(int row1, int row2, bool bothLayers) {
    if (!frmMainTQ)
        return;
    BothLayers = bothLayers;
    SaveBlock(0, row1, frmMainTQ->Cols - 1, row2, -1);
}

void TUndo::SaveRowSpan(int col1, int col2, int row, bool bothLayers) {
    if (!frmMainTQ)
        return;
    BothLayers = bothLayers;
    SaveBlock(std::max(0, col1), row, std::min(col2, frmMainTQ->Cols - 1), row, -1);
}

bool TUndo::WriteSnapshot(const std::string& file, int kind, int page) const {
    if (kind == ukPage) {
        if (SaveUndoPage(file, frmMainTQ, page))
            return true;
        MessageOkById(1043, "\n" + file, mkError);
        return false;
    }
    return SaveBinaryScore(file, frmMainTQ, false); // reports its own failure
}

// Returns the snapshot's file name, or "" when there is no score, no temp name, or the write
// fails.
std::string TUndo::SaveScoreSnapshot(bool clearRedo) {
    if (!frmMainTQ)
        return "";
    if (clearRedo)
        ClearRedo();
    const std::string file = NewTempFile("UDO");
    if (file.empty()) {
        MessageOkById(1043, "\n" + TempFolder(), mkError);
        return "";
    }
    TUndoItem item;
    item.kind = ukScore;
    // A snapshot item needs no block, so block and selection both take the current selection.
    SetSelection(item.block, *frmMainTQ);
    SetSelection(item.selection, *frmMainTQ);
    item.page = frmMainTQ->CurPage;
    item.layer = CurLayer;
    item.modified = frmMainTQ->Modified;
    // On a failed write the file is removed and nothing is pushed, so only an already cleared redo
    // list changes.
    if (!WriteSnapshot(file, ukScore, -1)) {
        RemoveFile(file);
        return "";
    }
    item.tempFile = file;
    PushUndo(std::move(item));
    return file;
}

bool TUndo::SavePageSnapshot(int page) {
    if (!frmMainTQ)
        return false;
    const std::string file = NewTempFile("UDO");
    if (file.empty()) {
        MessageOkById(1043, "\n" + TempFolder(), mkError);
        return false;
    }
    TUndoItem item;
    item.kind = ukPage;
    SetSelection(item.block, *frmMainTQ);
    SetSelection(item.selection, *frmMainTQ);
    item.page = page < 0 ? frmMainTQ->CurPage : page;
    item.layer = CurLayer;
    item.modified = frmMainTQ->Modified;
    if (!WriteSnapshot(file, ukPage, item.page)) {
        RemoveFile(file);
        return false;
    }
    item.tempFile = file;
    PushUndo(std::move(item));
    return true;
}

// A header item has no file, and unlike SaveBlock it leaves the redo list alone.
void TUndo::SaveSymbolSize() {
    if (!frmMainTQ)
        return;
    TUndoItem item;
    item.kind = ukHeader;
    item.cells = {HeaderValuesCell(*frmMainTQ)};
    SetSelection(item.selection, *frmMainTQ);
    item.page = frmMainTQ->CurPage;
    item.layer = CurLayer;
    item.modified = frmMainTQ->Modified;
    PushUndo(std::move(item));
}

// ---------------------------------------------------------------- groups

void TUndo::SetUndoGroup(int count) {
    // groupCount on the newest item tells UndoStep how many items one step takes; it is a byte,
    // hence the range 1..255.
    if (!UndoList.empty())
        UndoList.back().groupCount = uint8_t(std::clamp(count, 1, 255));
}

void TUndo::IncUndoGroup() {
    if (!UndoList.empty() && UndoList.back().groupCount < 255)
        ++UndoList.back().groupCount;
}

void TUndo::SetGroupSelection(int x1, int y1, int x2, int y2) {
    if (UndoList.empty())
        return;
    // The group is the newest groupCount items, bounded by the list's length.
    const std::size_t n = std::min<std::size_t>(UndoList.back().groupCount, UndoList.size());
    for (std::size_t i = 0; i < n; ++i) {
        TUndoItem& item = UndoList[UndoList.size() - 1 - i];
        item.selection[0] = x1;
        item.selection[1] = y1;
        item.selection[2] = x2;
        item.selection[3] = y2;
    }
}

void TUndo::SetMarksHighlights() {
    if (!UndoList.empty())
        UndoList.back().marks = true;
}

void TUndo::DropLastItems(int n) {
    for (int i = 0; i < n && !UndoList.empty(); ++i) {
        RemoveFile(UndoList.back().tempFile);
        UndoList.pop_back();
    }
    // Items dropped this way are not restored; if the saved state lay among them, it can no longer
    // be reached.
    if (savedDepth_ > long(UndoList.size()))
        savedDepth_ = -1;
    if (UndoList.empty())
        EnableUndo(false);
}

// ---------------------------------------------------------------- clearing

void TUndo::ClearUndoFiles() {
    UndoList.clear();
    olderDropped_ = false;
    const std::string folder = TempFolder();
    if (!folder.empty())
        DeleteMatchingFiles(folder, "UDO*");
    EnableUndo(false);
    ClearRedo();
    // An emptied history counts as the saved state: depth 0 reads as unmodified.
    savedDepth_ = 0;
}

void TUndo::ClearRedo() {
    RedoList.clear();
    const std::string folder = TempFolder();
    if (!folder.empty())
        DeleteMatchingFiles(folder, "RDO*");
    EnableRedo(false);
}

// ---------------------------------------------------------------- stepping

void TUndo::SelectAndGo(const TUndoItem& item) {
    TMainScore& s = *frmMainTQ;
    s.SelCol0 = item.selection[0];
    s.SelRow0 = item.selection[1];
    s.SelCol1 = item.selection[2];
    s.SelRow1 = item.selection[3];
    // The page changes only when it exists in layer 0's page set; the selection is set regardless.
    if (item.page >= 0 && item.page < int(s.PageSets[0].size())) {
        s.CurPage = item.page;
        if (OnGoToPage)
            OnGoToPage(item.page);
    }
}

void TUndo::RestoreCells(const TUndoItem& item) {
    TMainScore& s = *frmMainTQ;
    std::size_t i = 0;
    bool restored = false;
    // i runs on across both passes in the order CopyBlock wrote the cells; limit stops the first
    // pass at the other layer's part, and no pass reads past the list.
    auto pass = [&](int layer, std::size_t limit) {
        if (!LayerHoldsPage(s, layer, item.page))
            return;
        TPage& pg = s.PageSets[layer][item.page];
        WalkBlock(s, item.block, [&](int c, int r) {
            if (i < limit) {
                pg[r][c] = item.cells[i++];
                restored = true;
            }
        });
    };
    const std::size_t firstPart = item.otherLayerStart >= 0
                                      ? std::min<std::size_t>(std::size_t(item.otherLayerStart), item.cells.size())
                                      : item.cells.size();
    pass(item.layer, firstPart);
    // The other layer is written only when the first pass used exactly its own part; if the grid
    // changed since the copy, the counts differ and only the first layer goes back.
    if (item.otherLayerStart != -1 && std::size_t(item.otherLayerStart) == i)
        pass(OtherLayer(item.layer), item.cells.size());
    if (restored && OnCellsRestored)
        OnCellsRestored();
}

void TUndo::SaveRedoItem(const TUndoItem& item) {
    // The mirror keeps the item's block, page and layer but holds the cells as they are now,
    // before RestoreCells overwrites them. Its groupCount of 1 is fixed up by UndoStep after its
    // loop.
    TUndoItem mirror = item;
    mirror.groupCount = 1;
    if (item.kind == ukHeader)
        mirror.cells = {HeaderValuesCell(*frmMainTQ)};
    else
        CopyBlock(mirror, item.otherLayerStart != -1);
    RedoList.push_back(std::move(mirror));
    EnableRedo(true);
}

bool TUndo::UndoSnapshot(const TUndoItem& item) {
    TMainScore& s = *frmMainTQ;
    TUndoItem redo = item;
    redo.groupCount = 1;
    // An empty name (no temp folder) only costs the redo item; the undo itself still goes ahead.
    redo.tempFile = NewTempFile("RDO");
    bool haveRedo = false;
    if (item.kind == ukPage) {
        TUndoPageData data;
        // The page data is read before anything is written, so a bad snapshot leaves the score and
        // the redo list as they were.
        if (!ReadUndoPage(item.tempFile, &s, data)) {
            ReportBadSnapshot(item.tempFile);
            RemoveFile(redo.tempFile);
            return false;
        }
        // The redo file keeps the selection the item restores, as Redo puts it back.
        s.SelCol0 = item.selection[0];
        s.SelRow0 = item.selection[1];
        s.SelCol1 = item.selection[2];
        s.SelRow1 = item.selection[3];
        haveRedo = !redo.tempFile.empty() && SaveUndoPage(redo.tempFile, &s, item.page);
        s.CurPage = data.page;
        if (OnClearPage)
            OnClearPage();
        ApplyUndoPage(&s, data);
    } else {
        haveRedo = !redo.tempFile.empty() && SaveBinaryScore(redo.tempFile, &s, false);
        // For a whole score the current state goes to the redo file first, since loading replaces
        // it.
        if (!LoadBinaryScore(item.tempFile, &s, false)) { // reports its own failure
            RemoveFile(redo.tempFile);
            return false;
        }
        if (OnClearHighlights)
            OnClearHighlights();
    }
    if (haveRedo) {
        // The item taken back, the newest, loses its file right after.
        redo.fileBytes = FileBytes(redo.tempFile);
        MakeRoom(redo.fileBytes, item.fileBytes, 1);
        RedoList.push_back(std::move(redo));
        EnableRedo(true);
    } else {
        // Without a redo file this step cannot be redone, so every later redo item is dropped too,
        // and Redo never skips over it.
        RemoveFile(redo.tempFile);
        ClearRedo();
    }
    SelectAndGo(item);
    return true;
}

void TUndo::UndoStep() {
    if (UndoList.empty() || !frmMainTQ)
        return;
    TMainScore& s = *frmMainTQ;
    // The loop takes this many items unless a snapshot fails or the list runs out.
    const int groupCount = UndoList.back().groupCount;
    if (UndoList.back().tempFile.empty())
        SelectAndGo(UndoList.back());
    int taken = 0;
    while (taken < groupCount && !UndoList.empty()) {
        // A copy, because UndoSnapshot may drop old items from UndoList while this one is in use.
        const TUndoItem item = UndoList.back();
        if (!item.tempFile.empty()) {
            if (!UndoSnapshot(item))
                break; // reported; the item and the score stay as they were
        } else {
            // CurLayer takes the item's layer and is not put back afterwards.
            CurLayer = item.layer;
            SaveRedoItem(item);
            if (item.kind == ukHeader) {
                if (!item.cells.empty())
                    WriteHeaderValues(s, item.cells[0]);
            } else {
                RestoreCells(item);
            }
        }
        if (item.marks && OnClearHighlights)
            OnClearHighlights();
        // The snapshot just put back is the score now: the redo item holds
        // what Redo needs, and nothing can reach this file any more.
        RemoveFile(item.tempFile);
        UndoList.pop_back();
        ++taken;
    }
    // The redo items pushed in this step, each with groupCount 1, become one group, so a single
    // Redo replays them all.
    if (taken > 0 && !RedoList.empty())
        RedoList.back().groupCount = uint8_t(taken);
    if (UndoList.empty())
        EnableUndo(false);
    if (taken > 0)
        UpdateModified();
    if (OnPageCaption)
        OnPageCaption();
}

bool TUndo::SaveRedoSnapshot(const TUndoItem& item) {
    TMainScore& s = *frmMainTQ;
    // The undo item records the state before the redo: current selection, layer and modified flag,
    // with a new UDO file.
    TUndoItem undo;
    undo.kind = item.kind;
    SetSelection(undo.block, s);
    SetSelection(undo.selection, s);
    undo.page = item.kind == ukPage ? item.page : s.CurPage;
    undo.layer = CurLayer;
    undo.modified = s.Modified;
    undo.tempFile = NewTempFile("UDO");
    if (item.kind == ukPage) {
        TUndoPageData data;
        if (!ReadUndoPage(item.tempFile, &s, data)) {
            ReportBadSnapshot(item.tempFile);
            RemoveFile(undo.tempFile);
            return false;
        }
        // A failed undo write drops the undo item, but the page is still applied; only a missing
        // temp name needs a message here, since WriteSnapshot reports its own failures.
        if (!undo.tempFile.empty() && WriteSnapshot(undo.tempFile, ukPage, item.page)) {
            PushUndo(std::move(undo));
        } else {
            RemoveFile(undo.tempFile);
            if (undo.tempFile.empty())
                MessageOkById(1043, "\n" + TempFolder(), mkError);
        }
        s.CurPage = data.page;
        if (OnClearPage)
            OnClearPage();
        ApplyUndoPage(&s, data);
        return true;
    }
    // The score is written out before the redo file replaces it; a failed load removes that new
    // file and stops.
    const bool written = !undo.tempFile.empty() && WriteSnapshot(undo.tempFile, ukScore, -1);
    if (!LoadBinaryScore(item.tempFile, &s, false)) {
        RemoveFile(undo.tempFile);
        return false;
    }
    if (written) {
        PushUndo(std::move(undo));
    } else {
        RemoveFile(undo.tempFile);
        if (undo.tempFile.empty())
            MessageOkById(1043, "\n" + TempFolder(), mkError);
    }
    return true;
}

void TUndo::RedoStep() {
    if (RedoList.empty() || !frmMainTQ)
        return;
    TMainScore& s = *frmMainTQ;
    const int savedLayer = CurLayer;
    const int groupCount = RedoList.back().groupCount;
    // inRedo_ tells PushUndo to keep savedDepth_ and to discount the redo file about to be
    // removed.
    inRedo_ = true;
    int done = 0;
    while (done < groupCount && !RedoList.empty()) {
        const TUndoItem item = RedoList.back();
        CurLayer = item.layer;
        if (item.kind == ukHeader) {
            // SaveSymbolSize records the current header values before the redo item's values
            // overwrite them.
            SaveSymbolSize();
            if (!item.cells.empty())
                WriteHeaderValues(s, item.cells[0]);
        } else if (item.kind == ukCells) {
            // The undo item covers the other layer exactly when the redone item did.
            AppendCellBlock(item.block, item.selection, item.page, false, item.otherLayerStart != -1);
            // Cells go back only after AppendCellBlock has copied what they hold now.
            RestoreCells(item);
        } else if (!SaveRedoSnapshot(item)) {
            break; // reported; the item and the score stay as they were
        }
        RemoveFile(item.tempFile); // applied; the new undo item keeps the state before
        RedoList.pop_back();
        ++done;
    }
    inRedo_ = false;
    // Items pushed during the loop become one undo group when more than one was redone.
    if (done > 1 && !UndoList.empty())
        UndoList.back().groupCount = uint8_t(std::min(done, 255));
    // The layer changed for each item goes back to what it was before the redo.
    CurLayer = savedLayer;
    // Selection and page follow the next item left in RedoList, if there is one.
    if (!RedoList.empty())
        SelectAndGo(RedoList.back());
    else
        EnableRedo(false);
    if (done > 0)
        UpdateModified();
}

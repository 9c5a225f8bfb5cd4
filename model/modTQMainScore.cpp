#include "model/modTQMainScore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "model/modTQCellAccess.h"
#include "model/modTQOptionBits.h"
#include "model/modTQUtil.h"

TMainScore* frmMainTQ = nullptr;
int CurLayer = 0;

namespace {

// A score's pages are made and dropped whole: an open, and the undo of a
// whole-score step, read a complete new score and then drop the old one. The
// memory the old pages leave at the top of the heap is kept for the next pages
// (up to half a gigabyte) instead of going back to the system, which would
// hand it out again page by page, each first touch a page fault; on a virtual
// machine those cost more than reading the score.
// Setting that stops the allocator from raising its threshold for mapping a
// block of its own as it goes: it would stay at 128 KB, and every larger
// block (the PDF writer's 16 MB buffers of each page, an image) would be
// mapped fresh and given back each time. Blocks of up to 32 MB (as far as the
// allocator raises it itself) come from the heap instead, and are used again.
struct TKeepFreedPageMemory {
    TKeepFreedPageMemory() {
#if defined(__GLIBC__)
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    }
} keepFreedPageMemory;

} // namespace

TMainScore::TMainScore() = default;

TMainScore::~TMainScore() {
    if (frmMainTQ == this)
        frmMainTQ = nullptr;
}

std::string TMainScore::OwnPictureOf(const std::string& stored) const {
    const std::string name = ExtractFileName(stored);
    for (const auto& [own, file] : OwnPictures)
        if (SameText(own, name))
            return file;
    return {};
}

void TMainScore::SetModified(bool modified) {
    Modified = modified;
    if (OnModifiedChanged)
        OnModifiedChanged(modified);
}

// ---- page geometry and grid allocation ----


bool TMainScore::CalcPageGrid() {
    // Work on locals first: a paper, margin or cell size that leaves no column or
    // no row changes nothing.
    if (!(PaperWidth > 0.0f) || !(PaperHeight > 0.0f) || CellWidth <= 0)
        return false;
    if (!std::isfinite(PaperWidth) || !std::isfinite(PaperHeight))
        return false;
    const double pageWidthD = std::floor(1000.0 * PaperWidth * (1.0 / 8.5) + 0.5);
    if (pageWidthD > 1.0e7)
        return false;
    const int pageWidth = static_cast<int>(pageWidthD);
    const double pageHeightD = std::floor(pageWidth * static_cast<double>(PaperHeight) / PaperWidth + 0.5);
    if (pageHeightD > 1.0e7)
        return false;
    const int pageHeight = static_cast<int>(pageHeightD);
    if (CellWidth > std::numeric_limits<int>::max() / 2)
        return false;
    const int cellHeight = 2 * CellWidth;
    const long long printableWidth = static_cast<long long>(pageWidth) - LeftMargin - RightMargin;
    const long long printableHeight = static_cast<long long>(pageHeight) - TopMargin - BottomMargin;
    const long long cols = printableWidth / CellWidth;   // both positive below, so this is floor
    const long long rows = printableHeight / cellHeight;
    if (printableWidth <= 0 || printableHeight <= 0 || cols < 1 || rows < 1)
        return false;

    PageWidthUnits = pageWidth;
    PrintableWidth = static_cast<int>(printableWidth);
    PageHeightUnits = pageHeight;
    CellHeight = cellHeight;
    DrawUnit = CellHeight / 2;
    PrintableHeight = static_cast<int>(printableHeight);
    Cols = static_cast<int>(cols);
    Rows = static_cast<int>(rows);
    if (OnPageResized)
        OnPageResized();
    return true;
}

bool TMainScore::AllocatePage(int layer, int page, bool clearAll, int keepRows, int keepCols) {
    if (layer == -1)
        layer = CurLayer;
    if (layer < 0 || layer > 1 || page < 0 || Cols < 0 || Rows < 0)
        return false;
    TLayer& pages = PageSets[layer];
    const auto rowCount = static_cast<std::size_t>(Rows) + 1;
    const auto colCount = static_cast<std::size_t>(Cols) + 1;
    // Pages created on the way get the grid's shape too (new cells are empty cells).
    const std::size_t oldCount = pages.size();
    if (oldCount < static_cast<std::size_t>(page) + 1)
        pages.resize(static_cast<std::size_t>(page) + 1);
    for (std::size_t p = oldCount; p < static_cast<std::size_t>(page); ++p)
        pages[p].assign(rowCount, TCellRow(colCount));

    TPage& target = pages[static_cast<std::size_t>(page)];
    target.resize(rowCount);
    for (int r = 0; r <= Rows; ++r) {
        TCellRow& cells = target[static_cast<std::size_t>(r)];
        cells.resize(colCount);
        const int start = (clearAll || r >= keepRows) ? 0 : std::max(0, keepCols);
        for (int c = start; c < Cols; ++c)
            ResetCell(cells[static_cast<std::size_t>(c)], false);
    }
    return true;
}

bool TMainScore::AllocateCurrentLayerPage(int page, bool clearAll, int keepRows, int keepCols) {
    return AllocatePage(CurLayer, page, clearAll, keepRows, keepCols);
}

bool TMainScore::HasJianpuPage() const {
    const TLayer& twin = PageSets[1];
    if (twin.empty() || twin.size() > PageSets[0].size())
        return false;
    if (CurPage < 0 || static_cast<std::size_t>(CurPage) >= twin.size())
        return false;
    return twin[static_cast<std::size_t>(CurPage)].size() == static_cast<std::size_t>(Rows) + 1;
}

bool TMainScore::HasJianpuPageAt(int page) const {
    const TLayer& twin = PageSets[1];
    if (page < 0 || static_cast<std::size_t>(page) >= twin.size())
        return false;
    return twin[static_cast<std::size_t>(page)].size() == static_cast<std::size_t>(Rows) + 1;
}

void TMainScore::AddMissingJianpuPages() {
    const int saved = CurLayer;
    CurLayer = 1;
    for (std::size_t p = PageSets[1].size(); p < PageSets[0].size(); ++p)
        AllocatePage(1, static_cast<int>(p), true, 0, 0);
    CurLayer = saved;
}

bool IsCrossStaff(const TCell& cell) { return (cell.option & kOptCrossStaff) != 0; }

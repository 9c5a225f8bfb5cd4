// Selection members behind the menu commands: the halving step of Increase
// Underline, grace notes, font size and shrink rate of the selected cells,
// finding text and image cells, chord octaves, the side-image file list and
// the page background commands.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "edit/modTQCursorKeys.h"
#include "edit/modTQEditContext.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQSelCells.h"
#include "edit/modTQWestChord.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "edit/modTQMainControl.h"

namespace {

// The Note value that marks a page's background cell.
constexpr int kBackgroundNote = 200119;

// One value step shorter for a Western value code: whole .. 1/64 notes and
// half .. 1/64 rests; false for the shortest values (1/128), which cannot.
// The half rest (21) only counts as a main note.
enum class THalve { changed, shortest, other };
// Codes between the bounds are consecutive, so adding 1 gives the next shorter value. The shortest
// codes are reported so that the caller can mark them. Any other code is left as it is.
THalve HalveWestCode(int32_t& code, bool smallNote) {
    if ((code >= kWestWhole && code <= kWest64th) || (code >= kRestQuarter && code <= kRest64th) ||
        (code == kRestHalf && !smallNote)) {
        ++code;
        return THalve::changed;
    }
    if (code == kWest128th || code == kRest128th)
        return THalve::shortest;
    return THalve::other;
}

// A page has a background when cell (0, 0) of layer 0 on it is a background image cell.
bool IsBackgroundAt(int page) { return IsBackgroundImageCell(0, 0, 0, page); }

// An undo item of cell (0, 0) of a page of layer 0.
void SaveBackgroundCellUndo(int page) {
    // The layer and the both-layers flag are forced for the one save, so that the undo item covers
    // only that cell. Both are restored afterwards.
    const int layer = CurLayer;
    const bool both = Undo.BothLayers;
    CurLayer = 0;
    Undo.BothLayers = false;
    Undo.SaveBlock(0, 0, 0, 0, page);
    Undo.BothLayers = both;
    CurLayer = layer;
}

// Cell (0, 0) of a page of layer 0 made the page's background cell (an image
// cell of the background note that spans nothing), its undo item saved first;
// reset: emptied before. nullptr when the page has no such cell.
TCell* TakeBackgroundCell(int page, bool reset) {
    // Returns nullptr when the page has no cell at (0, 0). The undo item is saved before anything
    // changes.
    if (!selcells::At(0, 0, 0, page))
        return nullptr;
    SaveBackgroundCellUndo(page);
    TCell* p = selcells::At(0, 0, 0, page);
    if (reset)
        ResetCell(*p);
    p->cellType = ctImage;
    p->Note = kBackgroundNote;
    p->iEnd = -1;
    p->jEnd = -1;
    return p;
}

} // namespace

// In a Western row, each Western cell, or each of its small notes, becomes one value shorter.
// Cells already at the shortest value are highlighted instead. In a Jianpu row, small notes gain 1
// in value. A bare digit that a dash holds is highlighted from the digit to the dash and not
// underlined. Other sounds, except the dot, get one more underline, as do cells that are already
// underlined.
void TMainControl::HalveRowValues(int row, bool westRow) {
    TCellRow* cells = selcells::Row(row);
    if (!cells)
        return;
    // Limited to both Cols and the stored row length.
    const int last = std::min(Cols, static_cast<int>(cells->size()));
    for (int c = 0; c < last; ++c) {
        TCell& cell = (*cells)[static_cast<size_t>(c)];
        if (westRow) {
            if (cell.cellType != ctWestern)
                continue;
            bool shortest = false;
            if (IsShrinkCell(cell)) {
                for (TCompressNote& n : cell.CompressNotes())
                    shortest |= HalveWestCode(n.code, true) == THalve::shortest;
            } else {
                shortest = HalveWestCode(cell.Note, false) == THalve::shortest;
            }
            if (shortest)
                AddHighlight(c, c, row);
            continue;
        }
        if (IsShrinkCell(cell)) {
            for (TCompressNote& n : cell.CompressNotes())
                n.value += 1;
            continue;
        }
        int dashCol = -1;
        if (cell.cellType == ctJianpu && IsJianpuNoteDigit(cell.Note) && cell.UL == 0 && !IsVerticalCell(cell) &&
            IsHeldByDash(c, row, dashCol)) {
            AddHighlight(c, dashCol, row);
            continue;
        }
        if ((IsJianpuSound(cell) && cell.Note != kJianpuDot) || cell.UL > 0)
            cell.UL += 1;
    }
}

// True when the first non-empty cell right of col is a dash. dashCol is then set to that dash's
// column. The result is false when another cell comes first or the row ends.
bool TMainControl::IsHeldByDash(int col, int row, int& dashCol) const {
    const TCellRow* cells = selcells::Row(row);
    if (!cells)
        return false;
    const int last = std::min(Cols, static_cast<int>(cells->size()));
    for (int c = col + 1; c < last; ++c) {
        const TCell& cell = (*cells)[static_cast<size_t>(c)];
        if (cell.Note == kJianpuDash) {
            dashCol = c;
            return true;
        }
        if (!IsEmptyCell(cell))
            return false;
    }
    return false;
}

// Grace notes go after the note when side is 1 or the after-style value, and before it otherwise.
// In Jianpu, a group is made from a single vertical cell with small notes, or from a non-grace
// cell without small notes. Anything else is expanded. In Western rows, a grace chord is split,
// small notes are expanded, and otherwise the grace mark is toggled. The page is always redrawn
// but is marked modified only on a change.
void TMainControl::ToggleGrace(int side) {
    const uint32_t style = side == 1 || side == static_cast<int>(kStyleGraceAfter) ? kStyleGraceAfter : kStyleGraceBefore;
    TrimSelection();
    bool changed = false;
    TCell cursor;
    GetCursorCell(cursor);
    if (!IsWestRowAtCursor()) {
        const bool oneCell = SelCol0 == SelCol1 && SelRow0 == SelRow1;
        const bool hasSmall = !cursor.CompressNotes().empty();
        if ((oneCell && hasSmall && IsVerticalCell(cursor) && !IsGraceCell(cursor)) ||
            (!hasSmall && !IsGraceCell(cursor)))
            changed = JianpuEditor.MakeGraceGroup(style);
        else
            changed = JianpuEditor.ExpandPackedCell();
    } else {
        if ((cursor.option & kOptGrace) != 0 && !cursor.westChordArray().empty()) {
            SplitWestChord();
            changed = true;
        } else if (!cursor.CompressNotes().empty()) {
            ExpandWestNotes();
            changed = true;
        } else {
            changed = ToggleWestGrace();
        }
    }
    if (changed)
        SetModified(true);
    RedrawPage();
}

namespace {

// Cells whose size the font-size commands leave alone.
bool KeepsFontSize(const TCell& c) {
    // Notes, rests, dashes and empty text cells keep their size.
    return IsNoteOrRestCell(c) || c.Note == kJianpuDash || (c.cellType == ctText && c.Text().empty());
}

} // namespace

void TMainControl::ChangeFontSize(float step) {
    Undo.SaveUndo();
    // Any modifier key cuts the step to a fifth, so a step of 1 becomes 0.2. Sizes stay within
    // 0.3..20.
    if (AltDown || ShiftDown || CtrlDown)
        step *= 0.2f;
    selcells::ForEach(selcells::Selection(), [&](TCell& cell, int, int) {
        if (!KeepsFontSize(cell))
            cell.fontSizeR = std::clamp(cell.fontSizeR + step, 0.3f, 20.0f);
    });
    SetModified(true);
    RedrawPage();
}

void TMainControl::ResetFontSize() {
    Undo.SaveUndo();
    selcells::ForEach(selcells::Selection(), [&](TCell& cell, int, int) {
        if (!KeepsFontSize(cell))
            cell.fontSizeR = 1.0f;
    });
    SetModified(true);
    RedrawPage();
}

// Repeat-sign cells cycle their spacing mode instead of taking a rate. A rise adds 1, and a fall
// adds 2, which is one step back modulo 3. The mode is normalised first, so a dot of -1 counts as
// 2, and a fall from mode 0 gives 2.
void TMainControl::ChangeShrinkRate(int value, bool relative) {
    Undo.SaveUndo();
    const TMainSettings& prefs = EditSettings();
    selcells::ForEach(selcells::Selection(), [&](TCell& cell, int, int) {
        if (cell.Note == ':' || cell.Note == ';') {
            // Bar-line spacing: 0, 1, 2 stepped up by a rise and down by a fall.
            const int mode = ((cell.dot % 3) + 3) % 3;
            cell.dot = (mode + (value >= 0 ? 1 : 2)) % 3;
            return;
        }
        const bool west = IsWestNoteOrRest(cell, 1);
        int rate;
        // A relative change adds to the cell's rate. An absolute value of 0 or more is used as
        // given. A negative absolute value selects the default for the cell's kind. The result
        // stays within -35..65, and Western shrink cells with small notes then get the same font
        // change as in ApplySpecifiedCompression.
        if (relative)
            rate = cell.shrinkRate + value;
        else if (value >= 0)
            rate = value;
        else if (west)
            rate = prefs.DefWestShrinkRate;
        else if (IsVerticalCell(cell))
            rate = prefs.DefJianpuVertRate;
        else
            rate = prefs.DefJianpuShrinkRate;
        rate = std::clamp(rate, -35, 65);
        cell.shrinkRate = rate;
        if (west && !cell.CompressNotes().empty() && IsShrinkCell(cell)) {
            if (rate >= 0)
                cell.fontSizeR = 1.0f;
            else
                cell.fontSizeR += static_cast<float>(rate) * 0.02f;
        }
    });
    SetModified(true);
    RedrawPage();
}

namespace {

// The first cell of that kind in the selection, columns outer, rows inner;
// it becomes the cursor.
const TCell* FindKindInSelection(TMainView& v, int kind) {
    const selcells::TSel sel = selcells::Selection();
    for (int c = sel.c0; c <= sel.c1; ++c)
        for (int r = sel.r0; r <= sel.r1; ++r) {
            const TCell* p = selcells::At(c, r);
            if (p && p->cellType == kind) {
                v.SelCol0 = v.SelCol1 = c;
                v.SelRow0 = v.SelRow1 = r;
                return p;
            }
        }
    return nullptr;
}

} // namespace

std::string TMainControl::FindTextCellInSelection() {
    // Returns an empty string when the selection holds no text cell, and the selection is then
    // left unchanged.
    const TCell* p = FindKindInSelection(*this, ctText);
    return p ? p->Text() : std::string();
}

std::string TMainControl::FindImageCellInSelection() {
    // With no image cell in the selection, the current page's background file is returned, or an
    // empty string when there is none.
    if (const TCell* p = FindKindInSelection(*this, ctImage))
        return p->Text();
    return CurrentBackgroundFile();
}

// A higher degree stays in the previous octave. An equal or lower degree moves up one octave. With
// a previous degree of 5 in octave 0, degree 6 gives 0 and degree 3 gives 1.
int TMainControl::NextChordOctave(int previousDegree, int previousOctave, int degree) {
    return degree > previousDegree ? previousOctave : previousOctave + 1;
}

// Steps through the regular files that share the file's directory and extension, sorted by path.
// Forward wraps from the last file to the first. Backward stays on the first file. A file that is
// not in the list steps forward to the first file and backward to itself. A directory error ends
// the listing, and an empty list returns the name unchanged.
std::string TMainControl::StepSideImageFile(const std::string& fileName, int direction) {
    namespace fs = std::filesystem;
    const fs::path current(fileName);
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(current.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == current.extension())
            files.push_back(it->path());
    }
    if (files.empty())
        return fileName;
    std::sort(files.begin(), files.end());
    auto at = std::find(files.begin(), files.end(), current);
    if (at == files.end())
        return direction > 0 ? files.front().string() : fileName;
    if (direction > 0)
        return (at + 1 == files.end() ? files.front() : *(at + 1)).string();
    if (at == files.begin())
        return fileName;
    return (at - 1)->string();
}

std::string TMainControl::CurrentBackgroundFile() const {
    const TCell* p = selcells::At(0, 0, 0, CurPage);
    if (p && IsBackgroundAt(CurPage))
        return p->Text();
    return "";
}

void TMainControl::SetBackgroundImage(const std::string& fileName, bool keepAspectRatio) {
    if (fileName.empty())
        return;
    TCell* p = TakeBackgroundCell(CurPage, false);
    if (!p)
        return;
    p->Text() = fileName;
    // shrinkRate holds the aspect choice: 0 keeps the aspect ratio and 1 does not.
    p->shrinkRate = keepAspectRatio ? 0 : 1;
    SetModified(true);
    RedrawPage();
}

// Acts only when this page or an earlier one has a background. The current page then gets an
// emptied background cell with no file, and its undo item is saved first.
void TMainControl::StopBackgroundImage() {
    int page = CurPage;
    while (page >= 0 && !IsBackgroundAt(page))
        --page;
    if (page < 0)
        return;
    if (!TakeBackgroundCell(CurPage, true))
        return;
    SetModified(true);
    RedrawPage();
}

void TMainControl::RemoveBackgroundImage() {
    // The nearest page at or before the current one that has a background gets its cell emptied,
    // with undo saved first.
    int page = CurPage;
    while (page >= 0 && !IsBackgroundAt(page))
        --page;
    if (page < 0)
        return;
    SaveBackgroundCellUndo(page);
    if (TCell* p = selcells::At(0, 0, 0, page))
        ResetCell(*p);
    SetModified(true);
    RedrawPage();
}

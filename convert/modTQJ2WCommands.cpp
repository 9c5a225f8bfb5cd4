// Jianpu to Western: the commands (all pages, selected rows), the governing key,
// the page driver and its helpers (sound count, accidental symbols, key texts
// repeated over the staves of a system, cells held aside).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/modTQConvertJ2W.h"
#include "convert/modTQVerseRoom.h"
#include "convert/modTQW2JWindow.h"
#include "edit/modTQEditContext.h"
#include "layout/modTQStaffHeader.h"
#include "lang/modTQLanguage.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "model/modTQWorkProgress.h"
#include "render/modTQWestStaff.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {

TCell* Layer0Cell(int col, int row) {
    TCellRow* cells = CvtGridRow(0, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return nullptr;
    return &(*cells)[static_cast<size_t>(col)];
}

struct TSavedSelection {
    int c0, r0, c1, r1;
    explicit TSavedSelection(const TMainView& v)
        : c0(v.SelCol0), r0(v.SelRow0), c1(v.SelCol1), r1(v.SelRow1) {}
    void Restore(TMainView& v) const {
        v.SelCol0 = c0;
        v.SelRow0 = r0;
        v.SelCol1 = c1;
        v.SelRow1 = r1;
    }
};

// String 1058 for a note in a first column; 1033 + count + 1037 for the
// highlighted cells.
void ReportJ2W(const TMainView& view, bool noteInFirstColumn) {
    if (!Language)
        return;
    if (noteInFirstColumn)
        Language->MessageOk(1058, "", mkWarning);
    if (!view.Highlights.empty())
        Language->MessageOk(1033, std::to_string(view.Highlights.size()) + Language->GetString(1037),
                            mkWarning);
}

} // namespace

namespace {

// A row of lyrics under a Jianpu staff: text cells only, one of them at least
// in a column where the staff has a sound.
bool IsLyricRowUnder(const TCellRow* row, const TCellRow& staff, int cols) {
    if (!row)
        return false;
    bool underSound = false;
    const int n = std::min({cols, static_cast<int>(row->size()), static_cast<int>(staff.size())});
    for (int c = 0; c < n; ++c) {
        const TCell& cell = (*row)[static_cast<size_t>(c)];
        // A blank that only keeps a mark (a tie of the staff below) is no
        // music.
        TCell bare = cell;
        bare.markType = kNoMarkType;
        if (IsEmptyCell(bare))
            continue;
        if (cell.cellType != ctText || IsJianpuKeyTextCell(cell))
            return false;
        underSound = underSound || IsJianpuSound(staff[static_cast<size_t>(c)]);
    }
    return underSound;
}

} // namespace

namespace {

// The first column of music of the system's staves (a note, rest, dash or
// time signature); cols when there is none, -1 when a staff holds a
// staff-mark column, which places headers by itself.
int FirstMusicColumn(const std::vector<int>& staves, int cols) {
    int first = cols;
    for (int staff : staves) {
        const TCellRow* cells = CvtGridRow(0, staff);
        if (!cells)
            continue;
        for (int c = 0; c < std::min(cols, static_cast<int>(cells->size())); ++c) {
            const TCell& cell = (*cells)[static_cast<size_t>(c)];
            if (cell.cellType == ctJianpu && cell.Note == kCommentStaffMark)
                return -1;
            if (IsJianpuSound(cell) || (cell.cellType == ctJianpu && cell.Note == kJianpuDash) ||
                IsTimeSignatureCell(cell)) {
                first = std::min(first, c);
                break;
            }
        }
    }
    return first;
}

// A time signature over the start of the first staff (over its first few
// columns, or anywhere before its first bar line), its place kept in room; or
// nullptr.
TCell* TimeSignatureAbove(int firstRow, int first, int cols, THeaderRoom& room) {
    int reach = first + 4;
    if (const TCellRow* cells = CvtGridRow(0, firstRow)) {
        int bar = first;
        while (bar < std::min(cols, static_cast<int>(cells->size())) &&
               !IsBarLineCell((*cells)[static_cast<size_t>(bar)]))
            ++bar;
        reach = std::max(reach, bar - 1);
    }
    for (int above = firstRow - 1; above >= std::max(firstRow - 3, 0); --above) {
        if (IsMusicRow(above))
            break;
        TCellRow* cells = CvtGridRow(0, above);
        if (!cells)
            break;
        for (int c = 0; c <= std::min(reach, static_cast<int>(cells->size()) - 1); ++c)
            if (IsTimeSignatureCell((*cells)[static_cast<size_t>(c)])) {
                room.timeCol = c;
                room.timeRow = firstRow - above;
                return &(*cells)[static_cast<size_t>(c)];
            }
    }
    return nullptr;
}

// The last text row under the system that moves with it: the nearer half of
// the text rows below it (its lyrics), as when a note is moved away from the
// header, and every text row right under it whose texts stand under its last
// staff's sounds, however few rows part it from the next system.
int LastMovedRow(int lastRow, int cols) {
    const TMainView* view = MainView();
    int below = 0;
    while (below < 4 && lastRow + below + 1 < view->Rows && !IsMusicRow(lastRow + below + 1))
        ++below;
    int lastMoved = lastRow + (lastRow >= view->Rows - 2 ? std::min(2, below) : below / 2);
    if (const TCellRow* staff = CvtGridRow(0, lastRow))
        while (lastMoved < lastRow + below && IsLyricRowUnder(CvtGridRow(0, lastMoved + 1), *staff, cols))
            ++lastMoved;
    return lastMoved;
}

// How far the cells move: up to the row's end (cols), or, where a row has no
// room left there (an imported system spread to its last column), only up to
// the first columns after the time signature or first note that are empty in
// every moving row, which take the move; -1 when there are none.
int MoveLimit(const std::vector<TCellRow*>& rows, int from, int first, int shift, int cols) {
    for (const TCellRow* cells : rows) {
        const int last = CvtLastFilledColumn(*cells, cols);
        if (last >= from && last + shift > CvtLastFreeColumn(*cells, cols)) {
            auto emptyColumn = [&](int c) {
                for (const TCellRow* row : rows)
                    if (c >= static_cast<int>(row->size()) || !IsEmptyCell((*row)[static_cast<size_t>(c)]))
                        return false;
                return true;
            };
            for (int g = first + 1; g + shift <= cols; ++g) {
                int k = 0;
                while (k < shift && emptyColumn(g + k))
                    ++k;
                if (k == shift)
                    return g - 1;
            }
            return -1;
        }
    }
    return cols;
}

// Where no gap of shift columns is free in every moving row (a verse's room
// filling the rows), the first single columns after the first music that are
// empty in every moving row, left to right; fewer than shift when there are
// not enough.
std::vector<int> SingleFreeColumns(const std::vector<TCellRow*>& rows, int first, int shift, int cols) {
    std::vector<int> gaps;
    for (int g = first + 1; g < cols && static_cast<int>(gaps.size()) < shift; ++g) {
        bool empty = true;
        for (const TCellRow* row : rows)
            if (g >= static_cast<int>(row->size()) || !IsEmptyCell((*row)[static_cast<size_t>(g)])) {
                empty = false;
                break;
            }
        if (empty)
            gaps.push_back(g);
    }
    return gaps;
}

// The moves (last column moved, by how many) that fill those columns.
std::vector<std::pair<int, int>> GapMoves(const std::vector<int>& gaps) {
    std::vector<std::pair<int, int>> moves;
    for (const int g : gaps)
        moves.emplace_back(g - 1, 1);
    return moves;
}

// The rows move from..upTo right by shift. The second marks of the next staff,
// in the last text row that moves, stay over their notes; those of this
// system's first staff, in the row above it, go with it.
void ShiftSystemRows(const std::vector<TCellRow*>& rows, int firstRow, int lastMoved, int from, int upTo,
                     int shift, int cols) {
    const std::vector<TSecondMark> nextMarks = CvtTakeSecondMarks(lastMoved, cols);
    std::vector<TSecondMark> ownMarks =
        firstRow >= 1 && !IsMusicRow(firstRow - 1) ? CvtTakeSecondMarks(firstRow - 1, cols) : std::vector<TSecondMark>();
    std::vector<TSecondMark> stayingMarks;
    for (std::size_t i = ownMarks.size(); i-- > 0;)
        if (ownMarks[i].col > upTo) {
            stayingMarks.push_back(ownMarks[i]);
            ownMarks.erase(ownMarks.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (TCellRow* cells : rows) {
        const int last = std::min(upTo, CvtLastFilledColumn(*cells, cols));
        CvtShiftCells(*cells, from, last, shift);
    }
    CvtPutSecondMarks(lastMoved, nextMarks, 0);
    CvtPutSecondMarks(firstRow - 1, ownMarks, shift);
    CvtPutSecondMarks(firstRow - 1, stayingMarks, 0);
}

// A key change written over a note inside the row stays over that note (the
// key text over the row's start stays where it is).
void KeepKeyChangesOverNotes(const std::vector<int>& staves, int firstRow, int lastMoved, int from, int upTo,
                             int shift, int cols) {
    for (int staff : staves)
        for (int above = staff - 1; above >= std::max(staff - 3, 0); --above) {
            if (above >= firstRow && above <= lastMoved)
                continue; // moved with the system
            TCellRow* cells = CvtGridRow(0, above);
            if (!cells)
                continue;
            const int n = std::min(cols, static_cast<int>(cells->size()));
            for (int c = std::min(n - 1 - shift, upTo); c >= std::max(from, 4); --c) {
                TCell& text = (*cells)[static_cast<size_t>(c)];
                TCell& to = (*cells)[static_cast<size_t>(c + shift)];
                if (!IsJianpuKeyTextCell(text) || !IsEmptyCell(to))
                    continue;
                to = text;
                ResetCell(text);
            }
        }
}

// The time signature over the first staff goes onto the staves at timeCol,
// right after the key signature; room forgets it when no staff takes it.
void PlaceTimeSignature(const std::vector<int>& staves, int timeCol, TCell* timeAbove, THeaderRoom& room) {
    if (!timeAbove) {
        room.timeCol = -1;
        return;
    }
    const TCell time = *timeAbove;
    bool placed = false;
    for (int staff : staves) {
        TCellRow* cells = CvtGridRow(0, staff);
        if (!cells || timeCol >= static_cast<int>(cells->size()))
            continue;
        TCell& at = (*cells)[static_cast<size_t>(timeCol)];
        if (!IsEmptyCell(at))
            continue;
        at = time;
        placed = true;
    }
    if (placed)
        ResetCell(*timeAbove);
    else
        room.timeCol = -1;
}

// Where the header of the system of `staves` goes: its first music column
// (as FirstMusicColumn), the time signature over its first staff, the column
// the time signature takes after the clef at h and the key signature of
// `key`, and how far the system's cells move right for them.
struct THeaderPlace {
    int first = -1;
    TCell* timeAbove = nullptr;
    int timeCol = 0;
    int shift = 0;
};

// Where the leftmost ink of the Western note a Jianpu note cell becomes in
// `key` starts, in columns from its cell's left edge (below 0: in the column
// before): its accidentals' left edge as the drawing sets them after a blank
// column (`blank`) or after ink, or its head's; 1 where the cell is no
// Jianpu note. A chord's signs stand in the columns the drawing stacks them
// in; under a fixed key (`fixed`) its notes read as in C and a note without
// a sign of its own gets the natural the conversion gives it where the key's
// signature alters its letter.
float ConvertedNoteInkLeft(const TCell& jianpu, int key, bool fixed, bool blank) {
    if (!IsJianpuNoteCell(jianpu))
        return 1.0f;
    const int spelling = fixed ? 0 : key;
    auto westInkLeft = [blank](const TCell& west) {
        return std::min(ChordSignReach(west, blank), WestHeadInkLeft(west));
    };
    if (IsVerticalCell(jianpu) && !IsGraceCell(jianpu) && !IsShrinkCell(jianpu) &&
        GetCompressNoteCount(jianpu) > 0) {
        TCell west = jianpu;
        west.option = 0;
        TConvertJ2W::ConvertJianpuChord(west, jianpu, spelling, 0);
        return westInkLeft(west);
    }
    int8_t signature[7] = {};
    KeyAccidTableOf(key, signature);
    auto inkLeft = [&](uint32_t attr, int degree) {
        TCell west = jianpu;
        west.cellType = ctWestern;
        west.option = 0;
        west.CompressNotes().clear();
        west.Note = jianpu.UL < 1 ? 3 : 3 + jianpu.UL;
        const bool natural = fixed && TConvertJ2W::TakesFixedKeyNatural(signature, degree, attr);
        TConvertJ2W::KeyAccidentalJ2W(spelling, attr, degree);
        if (natural)
            SetAttrNibble(attr, 3);
        west.Attr = attr;
        return westInkLeft(west);
    };
    float left = inkLeft(jianpu.Attr, jianpu.Note);
    for (const TCompressNote& n : jianpu.CompressNotes())
        left = std::min(left, inkLeft(n.attr, n.code));
    return left;
}

// The whole columns from the time signature `time` to the first notes of the
// staves (the Jianpu cells at column `first`), so that their ink keeps a
// quarter space from the time signature's: one where it does right after it,
// else as many as the notes need after a blank column.
int ColumnsAfterTimeSignature(const std::vector<int>& staves, int first, int key, bool fixed,
                              const TCell& time) {
    float left = 0.0f, right = 0.0f;
    if (!StaffTimeSignatureInkColumns(time, left, right))
        return 1;
    auto noteLeft = [&](bool blank) {
        float ink = 1.0f;
        for (int staff : staves)
            if (const TCell* cell = Layer0Cell(first, staff))
                ink = std::min(ink, ConvertedNoteInkLeft(*cell, key, fixed, blank));
        return ink;
    };
    const float kWhite = WestQuarterSpaceColumns(); // a quarter space, as the drawing keeps it
    if (1.0f + noteLeft(false) - right >= kWhite - 1e-4f)
        return 1;
    return std::max(2, static_cast<int>(std::ceil(right + kWhite - noteLeft(true) - 1e-4f)));
}

THeaderPlace PlaceHeader(const std::vector<int>& staves, int h, int key, bool fixed, int cols,
                         THeaderRoom& room) {
    THeaderPlace place;
    place.first = FirstMusicColumn(staves, cols);
    if (place.first < 0 || place.first >= cols)
        return place;
    place.timeAbove = TimeSignatureAbove(staves.front(), place.first, cols, room);
    // Clef and key signature: the clef's columns, more where the key
    // signature's ink reaches past them.
    place.timeCol = h + StaffHeaderColumns(headerwhite::kConverted, key, place.timeAbove);
    const int after =
        place.timeAbove ? ColumnsAfterTimeSignature(staves, place.first, key, fixed, *place.timeAbove) : 0;
    place.shift = place.timeCol + after - place.first;
    return place;
}

} // namespace

int ConvertedHeaderShift(const std::vector<int>& staves, int h, int key, bool fixed) {
    THeaderRoom room;
    const TMainView* view = MainView();
    if (!view || staves.empty())
        return 0;
    const THeaderPlace place = PlaceHeader(staves, h, key, fixed, view->Cols, room);
    return place.first < 0 || place.first >= view->Cols ? 0 : std::max(place.shift, 0);
}

bool TConvertJ2W::MakeRoomForHeader(int h, int r0) {
    TMainView* view = MainView();
    HeaderRoom = {};
    std::vector<int> staves;
    for (const TGroupData& g : GroupRows)
        staves.push_back(g.row);
    if (staves.empty())
        staves.push_back(r0);
    const int firstRow = staves.front();
    const int lastRow = staves.back();
    const int cols = view->Cols;
    THeaderRoom room;
    const THeaderPlace place =
        PlaceHeader(staves, h, FixedKey >= 0 ? FixedKey : view->CurKey, FixedKey >= 0, cols, room);
    const int first = place.first;
    if (first < 0 || first >= cols)
        return true;
    const int shift = place.shift;
    // Every row of the system (and the layer-1 twin of each) moves alike, and
    // so do the text rows under it that LastMovedRow names. The rows above keep
    // their place: they hold the key text that the conversion reads there.
    const int lastMoved = LastMovedRow(lastRow, cols);
    const std::vector<TCellRow*> rows = CvtSystemRows(firstRow, lastMoved, view->HasJianpuPage());
    const int from = first <= h ? first : h + 1;
    if (shift > 0) {
        // The signs over the first staff's notes (a fermata, a tempo mark, an
        // expression text) stay over them.
        const std::vector<int> signRows = CvtSignRowsAbove(firstRow, cols);
        const int upTo = MoveLimit(rows, from, first, shift, cols);
        // Where no gap takes the whole move, the cells move one column at a
        // time into the first free ones.
        const std::vector<int> gaps = upTo < 0 ? SingleFreeColumns(rows, first, shift, cols) : std::vector<int>();
        if (upTo < 0 && static_cast<int>(gaps.size()) < shift)
            return false;
        const std::vector<std::pair<int, int>> moves =
            upTo >= 0 ? std::vector<std::pair<int, int>>{{upTo, shift}} : GapMoves(gaps);
        for (const auto& [to, by] : moves) {
            ShiftSystemRows(rows, firstRow, lastMoved, from, to, by, cols);
            KeepKeyChangesOverNotes(staves, firstRow, lastMoved, from, to, by, cols);
            if (const TCellRow* staff = CvtGridRow(0, firstRow))
                CvtMoveSignsWithStaff(signRows, *staff, from, std::min(to, cols - 1 - by), by);
        }
        // Whole rows moved: the way back can move them back.
        if (upTo >= cols) {
            room.from = from;
            room.shift = shift;
            room.lyricRows = lastMoved - lastRow;
        }
    }
    PlaceTimeSignature(staves, place.timeCol, place.timeAbove, room);
    HeaderRoom = room;
    return true;
}

void TConvertJ2W::HoldCell(int col, int row) {
    const TCell* cell = Layer0Cell(col, row);
    if (!cell || IsJianpuKeyTextCell(*cell))
        return;
    HeldCells.push_back(TCellHold{col, row, *cell});
}

bool TConvertJ2W::AskKey() {
    return J2WServices.ChooseClefStaff && J2WServices.ChooseClefStaff();
}

bool TConvertJ2W::FindInitialKeyText(int& key) {
    TMainView* view = MainView();
    auto tryRow = [&](const TCellRow& cells) {
        int keyIndex = -1, code = -1, col = -1;
        FindJianpuKeyInRow(cells, keyIndex, code, col);
        if (keyIndex < 0 || col < 0)
            return false;
        key = keyIndex;
        FixedKey = code;
        KeyTextCell = cells[static_cast<size_t>(col)];
        KeyOctaveShift = JianpuKeyOctaveShift(KeyTextCell);
        return true;
    };
    const TLayer& pages = view->PageSets[0];
    if (pages.empty())
        return false;
    const int firstRow = std::max(view->SelRow0 - 1, 0);
    if ((view->CurPage == 0 || !SelectedOnly) && firstRow < 2) {
        for (const TCellRow& cells : pages[0])
            if (tryRow(cells))
                return true;
        return false;
    }
    for (int p = std::min(view->CurPage, static_cast<int>(pages.size()) - 1); p >= 0; --p) {
        const TPage& page = pages[static_cast<size_t>(p)];
        const int start = p == view->CurPage ? firstRow : static_cast<int>(page.size()) - 1;
        for (int r = std::min(start, static_cast<int>(page.size()) - 1); r >= 0; --r)
            if (tryRow(page[static_cast<size_t>(r)]))
                return true;
    }
    return false;
}

int TConvertJ2W::CountJianpuSounds(int row, int& first, int limit) const {
    first = -1;
    const TCellRow* cells = CvtGridRow(CurLayer, row);
    if (!cells)
        return 0;
    int count = 0;
    for (int c = 0; c < static_cast<int>(cells->size()) && count < limit; ++c) {
        const TCell& cell = (*cells)[static_cast<size_t>(c)];
        if (cell.markType == mkMultiRest)
            return 4;
        if (cell.cellType == ctJianpu && cell.Note == kJianpuDash) {
            ++count;
        } else if (IsJianpuSound(cell) || IsTimeSignatureCell(cell)) {
            if (first < 0)
                first = c;
            ++count;
        }
    }
    return count;
}

void TConvertJ2W::AttachAccidentalSymbols(int row) {
    TMainView* view = MainView();
    TCellRow* cells = CvtGridRow(CurLayer, row);
    if (!cells)
        return;
    for (int c = 0; c < static_cast<int>(cells->size()); ++c) {
        TCell& note = (*cells)[static_cast<size_t>(c)];
        if (!IsJianpuNoteCell(note))
            continue;
        int accCol = -1, accRow = -1, slot = -1;
        const int accid = FindNearAccid(c, row, accCol, accRow, slot);
        if (accid == kNoAlteration)
            continue;
        if (!note.CompressNotes().empty()) {
            view->AddHighlight(std::max(c - 1, 0), c, row, -1);
            continue;
        }
        if (accid != 1 && accid != -1 && accid != 0) {
            view->AddHighlight(accCol, accCol, accRow, -1);
            continue;
        }
        ClearAttrNibble(note.Attr, 0xF);
        SetAttrNibble(note.Attr, accid == 1 ? 1u : accid == -1 ? 2u : 3u);
        TCellRow* symRow = CvtGridRow(CurLayer, accRow);
        if (!symRow || accCol < 0 || accCol >= static_cast<int>(symRow->size()))
            continue;
        TCell& sym = (*symRow)[static_cast<size_t>(accCol)];
        if (slot == 0)
            sym.Note = ' ';
        else if (slot == 1)
            sym.FontColor = ' ';
        else if (slot == 2)
            sym.upNote = ' ';
    }
}

bool TConvertJ2W::FindKeyTextAbove(int r, int& col, int& textRow) const {
    const TMainView* view = MainView();
    for (int c = std::max(col, 0); c < view->Cols; ++c) {
        for (int above = 1; above <= 2; ++above) {
            if (above == 2 && r == 1)
                break;
            const TCell* cell = Layer0Cell(c, r - above);
            if (cell && IsJianpuKeyTextCell(*cell)) {
                col = c;
                textRow = r - above;
                return true;
            }
        }
    }
    return false;
}

void TConvertJ2W::RepeatKeyTextOnStaves(int r) {
    if (r < 1 || GroupRows.size() < 2)
        return;
    int col = 0, textRow = -1;
    if (!FindKeyTextAbove(r, col, textRow))
        return;
    int first = 0;
    if (!FindNextJianpuNote(first, r))
        return;
    if (first < col - 1) {
        // The text moves over the first sound; the cell it lands on is held.
        KeyTextCell = *Layer0Cell(col, textRow);
        HoldCell(first, r - 1);
        if (TCell* cell = Layer0Cell(first, r - 1))
            *cell = KeyTextCell;
    }
    const std::vector<TGroupData> group = GroupRows;
    col = 0;
    while (FindKeyTextAbove(r, col, textRow)) {
        KeyTextCell = *Layer0Cell(col, textRow);
        for (size_t i = 1; i < group.size(); ++i) {
            const int above = group[i].row - 1;
            if (above < 0)
                continue;
            HoldCell(col, above);
            if (TCell* cell = Layer0Cell(col, above))
                *cell = KeyTextCell;
        }
        ++col;
    }
}

bool TConvertJ2W::IsShortStaffOfSystem(int r) {
    int first = -1;
    if (CountJianpuSounds(r, first, 4) == 0)
        return false;
    if (IsJianpuMusicRow(r, -1, CurLayer))
        return true;
    // A later staff of the system being converted.
    if (!GroupRows.empty() && GroupRows.front().row < r && GroupRows.back().row >= r)
        return std::any_of(GroupRows.begin(), GroupRows.end(), [r](const TGroupData& g) { return g.row == r; });
    // The first staff of a system: its staves count together (a last line may
    // hold a bar or two).
    const std::vector<TGroupData> saved = GroupRows;
    int count = 0;
    if (GetRowGroup(r, -1) >= 0 && GroupRows.size() > 1 && GroupRows.front().row == r)
        for (const TGroupData& g : GroupRows)
            count += CountJianpuSounds(g.row, first, 4);
    GroupRows = saved;
    return count >= 4;
}

void TConvertJ2W::ConvertJ2WPage(int mode, bool silent) {
    TMainView* view = MainView();
    GroupRows.clear();
    const int savedLayer = CurLayer;
    CurLayer = 0;
    GroupKey = -10000;
    int h = 0;
    int refusedUntil = -1;
    RefusedRows.clear();
    const bool twin = view->HasJianpuPage();
    for (int r = std::max(view->SelRow0, 0); r <= view->SelRow1 && r < view->Rows; ++r) {
        int first = -1;
        if (r <= refusedUntil) {
            // A system that has no room for its staff header stays as it is.
        } else if (CountJianpuSounds(r, first, 4) >= 4 || IsShortStaffOfSystem(r)) {
            if (GroupRows.empty() || GroupRows.back().row < r) {
                GetRowGroup(r, -1);
                h = GroupRows.size() > 1 ? GroupRows.front().clefColumn : 0;
                int partner = -1;
                const bool paired = GetGrandStaffPartner(r, partner);
                const bool skipped = (mode == 1 && paired) || (mode == 2 && !paired);
                // The staff header (clef, key and time signature) needs the
                // first columns: the system's cells move right to make room, or
                // the system is not converted at all. A silent command (the
                // staff transposition's round trip, which puts the original
                // layout back itself) keeps every cell in its column.
                HeaderRoom = {};
                if (!skipped && !silent && !MakeRoomForHeader(h, r)) {
                    refusedUntil = GroupRows.empty() ? r : std::max(r, GroupRows.back().row);
                    for (int k = r; k <= refusedUntil; ++k) {
                        view->AddHighlight(0, std::max(h, 0), k, -1);
                        RefusedRows.push_back(k);
                    }
                    NoteInFirstColumn = 1;
                    continue;
                }
                if (!silent && !skipped)
                    HeaderRoom.rowEnd = MoveRowEndBar(r);
            }
            AttachAccidentalSymbols(r);
            int partner = -1;
            const bool paired = GetGrandStaffPartner(r, partner);
            // A staff the command leaves out stays in Jianpu with its key texts.
            if (mode == 1 && paired) {
                RefusedRows.push_back(r);
                RefusedRows.push_back(partner);
                r = std::max(r, partner);
                continue;
            }
            if (mode == 2 && !paired) {
                RefusedRows.push_back(r);
                continue;
            }
            CompleteJianpuAccidentals(r);
            SourceRows[0] = *CvtGridRow(0, r);
            const TCellRow* twinRow = twin && r >= 1 ? CvtGridRow(1, r - 1) : nullptr;
            SourceRows[1] = twinRow ? *twinRow : SourceRows[0];
            const bool groupFirst = !GroupRows.empty() && GroupRows.front().row == r;
            if (GroupRows.size() > 1 && groupFirst && r >= 1)
                RepeatKeyTextOnStaves(r);
            if (groupFirst || GroupRows.empty()) {
                GroupKey = view->CurKey;
                GroupKeyShift = KeyOctaveShift;
            } else if (GroupKey != -10000) {
                view->CurKey = GroupKey;
                KeyOctaveShift = GroupKeyShift;
            }
            ConvertJ2WRow(h, r);
            NoteConvertedStaff(r);
            if (twinRow && GroupKey != -10000) {
                view->CurKey = GroupKey;
                KeyOctaveShift = GroupKeyShift;
                CurLayer = 1;
                ConvertJ2WRow(h, r);
                CurLayer = 0;
            }
            FinishWesternRow(*CvtGridRow(0, r), r, h);
            if (twinRow) {
                CurLayer = 1;
                AttachAccidentalSymbols(r);
                FinishWesternRow(*CvtGridRow(1, r), r, h);
                CurLayer = 0;
            }
            if (FixedKey >= 0)
                AddFixedKeyNaturals(r);
            SimplifyRowAccidentals(r);
            // The system's last staff: its verses get room at their full size.
            if (!silent && (GroupRows.empty() || GroupRows.back().row == r))
                SpreadSystemForVerses(GroupRows.empty() ? r : GroupRows.front().row, r, true);
            if (groupFirst || GroupRows.empty())
                if (TCell* header = Layer0Cell(h, r); header && IsClefCell(*header))
                    header->scratch = HeaderRoom.Pack();
        }
        if (TCellRow* cells = CvtGridRow(CurLayer, r))
            if (h >= 0 && h < static_cast<int>(cells->size()) &&
                (*cells)[static_cast<size_t>(h)].Note == kRowEndCode && !GroupRows.empty())
                (*cells)[static_cast<size_t>(h)].xAdj = -2.5f;
    }
    SetPairBassClef();
    CurLayer = savedLayer;
}

void TConvertJ2W::ConvertJ2WAllPages(int mode, bool silent) {
    TMainView* view = MainView();
    if (!view)
        return;
    TW2JHourglass hourglass;
    view->CurClef = -1;
    SelectedOnly = 0;
    Silent = silent ? 1 : 0;
    if (view->PageSets[0].empty() || !HasJianpuRowInRange(0, view->Rows - 1, 0)) {
        ConvertBeep();
        return;
    }
    const TSavedSelection selection(*view);
    view->SelCol0 = 0;
    view->SelCol1 = view->Cols - 1;
    view->SelRow0 = 0;
    view->SelRow1 = view->Rows - 1;
    int key = 0;
    KeyOctaveShift = 0;
    if (FindInitialKeyText(key)) {
        view->CurKey = key;
    } else if (!AskKey()) {
        selection.Restore(*view);
        return;
    }
    NoteInFirstColumn = 0;
    const int savedPage = view->CurPage;
    ConvertToLayer0();
    // Without its undo snapshot a conversion could not be taken back: none is made.
    if (!silent) {
        if (Undo.SaveScoreSnapshot(true).empty()) {
            selection.Restore(*view);
            return;
        }
        view->Highlights.clear();
    }
    std::optional<TWorkProgress> work;
    work.emplace();
    ConvertedStaves.clear();
    for (int p = 0; p < static_cast<int>(view->PageSets[0].size()); ++p) {
        view->CurPage = p;
        view->SelCol0 = 0;
        view->SelCol1 = view->Cols - 1;
        view->SelRow0 = 0;
        view->SelRow1 = view->Rows - 1;
        HeldCells.clear();
        ConvertJ2WPage(mode, silent);
        FinishJ2WPage(false, 0, view->Rows);
        work->Step(p + 1, static_cast<int>(view->PageSets[0].size()));
    }
    ChooseStaffClefs();
    for (int p = 0; p < static_cast<int>(view->PageSets[0].size()); ++p) {
        view->CurPage = p;
        FinishJ2WStaves(0, view->Rows);
    }
    view->SetModified(true);
    selection.Restore(*view);
    view->CurPage = savedPage;
    work.reset();
    if (silent)
        return;
    view->RedrawPage();
    ReportJ2W(*view, NoteInFirstColumn != 0);
}

void TConvertJ2W::ConvertJ2WSelected(bool silent) {
    TMainView* view = MainView();
    if (!view)
        return;
    NoteInFirstColumn = 0;
    view->CurClef = -1;
    const TSavedSelection selection(*view);
    SelectedOnly = 1;
    Silent = silent ? 1 : 0;
    // The staves of a system share their columns, and the staff header moves
    // them all: a selected staff brings in the others of its system.
    WidenToWholeSystems(view->SelRow0, view->SelRow1);
    if (!HasJianpuRowInRange(view->SelRow0, view->SelRow1, view->CurPage)) {
        selection.Restore(*view);
        ConvertBeep();
        return;
    }
    int key = 0;
    KeyOctaveShift = 0;
    if (FindInitialKeyText(key)) {
        view->CurKey = key;
    } else if (!AskKey()) {
        selection.Restore(*view);
        return;
    }
    ConvertToLayer0();
    TW2JHourglass hourglass;
    view->SelCol0 = 0;
    view->SelCol1 = view->Cols - 1;
    const int r0 = view->SelRow0, r1 = view->SelRow1;
    if (!silent) {
        // The conversion reaches beyond the selected rows (the key text rows
        // above, the other staves of a system, the rows that move with a
        // widened staff): the undo step holds the whole page, so that one Undo
        // takes the command back.
        SaveLayerBlock(0, 0, view->Cols - 1, view->Rows - 1);
        if (view->HasJianpuPage()) {
            CurLayer = 1;
            SaveLayerBlock(0, 0, view->Cols - 1, view->Rows - 1);
            CurLayer = 0;
            Undo.SetUndoGroup(2);
        }
    }
    view->Highlights.clear();
    HeldCells.clear();
    ConvertedStaves.clear();
    ConvertJ2WPage(3, silent);
    FinishJ2WPage(true, r0, r1);
    ChooseStaffClefs();
    FinishJ2WStaves(r0, r1);
    view->SetModified(true);
    selection.Restore(*view);
    if (!silent) {
        Undo.SetGroupSelection(selection.c0, selection.r0, selection.c1, selection.r1);
        view->RedrawSelection();
    }
    ReportJ2W(*view, NoteInFirstColumn != 0);
}

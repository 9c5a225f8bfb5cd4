// Jianpu to Western: the page post-pass (rests of systems, the clef of each
// staff, stems, braces, rest heights, key texts and held cells) and the
// fixed-key naturals.
#include <algorithm>
#include <map>

#include "convert/modTQConvertJ2W.h"
#include "edit/modTQWestBeaming.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQClefCodes.h"
#include "model/modTQClefRange.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "render/modTQMainView.h"

namespace {


// Returns the cell at col in the grid row of layer and row, or nullptr when that row is absent or
// col falls outside it, so every caller tests the result before use.
TCell* PageCell(int layer, int col, int row) {
    TCellRow* cells = CvtGridRow(layer, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return nullptr;
    return &(*cells)[static_cast<size_t>(col)];
}

// Does nothing when no SetRowClef service is installed.
void CallSetRowClef(int col, int row, int clef) {
    if (J2WServices.SetRowClef)
        J2WServices.SetRowClef(col, row, clef);
}

// Prefers the installed FlipStems service; otherwise flips in place with CurLayer switched to
// layer for the call and put back afterwards, returning the last column it handled (col itself
// when the row or column is out of range) so callers can skip past it.
int CallFlipStems(int layer, int col, int row) {
    if (J2WServices.FlipStems)
        return J2WServices.FlipStems(layer, col, row);
    TCellRow* cells = CvtGridRow(layer, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return col;
    const int saved = CurLayer;
    CurLayer = layer;
    const int last = FlipStemsInRow(col, row, *cells, false);
    CurLayer = saved;
    return last;
}

} // namespace

// For each row whose column-0 cell is a treble clef with jEnd naming a later row, sets clef -2 on
// row jEnd; jumping r to that row and then incrementing skips the lower staff, and jEnd > r
// guarantees the loop advances.
void TConvertJ2W::SetPairBassClef() {
    const TMainView* view = MainView();
    if (!view)
        return;
    for (int r = 0; r < view->Rows; ++r) {
        const TCell* first = PageCell(0, 0, r);
        if (!first || !IsClefCell(*first) || first->Note != kClefTreble || first->jEnd <= r ||
            first->jEnd > view->Rows)
            continue;
        const int lower = first->jEnd;
        CallSetRowClef(0, lower, -2);
        r = lower;
    }
}

// True when, in GroupRows order, some staff has a West note at column k whose Note is at least v,
// and no staff after it has one below v. Example: v 4 with staff notes 2, 5, 3 finds 5 at the
// second staff, then 3 < 4 gives false. row is unused.
bool TConvertJ2W::IsRestTargetColumn(int k, int row, int v) const {
    (void)row;
    size_t i = 0;
    for (; i < GroupRows.size(); ++i) {
        const TCell* cell = PageCell(CurLayer, k, GroupRows[i].row);
        if (cell && IsWestNoteCell(*cell, 1) && cell->Note >= v)
            break;
    }
    if (i == GroupRows.size())
        return false;
    for (size_t j = i + 1; j < GroupRows.size(); ++j) {
        const TCell* cell = PageCell(CurLayer, k, GroupRows[j].row);
        if (cell && IsWestNoteCell(*cell, 1) && cell->Note < v)
            return false;
    }
    return true;
}

// Steps from c + d in direction d, never reaching column 0. It gives up with -1 at a missing cell,
// a bar line or a non-blank cell in the rest's own row, and returns the first column that
// IsRestTargetColumn accepts.
int TConvertJ2W::FindRestTargetColumn(int c, int row, int d, int v) const {
    const TMainView* view = MainView();
    for (int k = c + d; k > 0 && k < view->Cols; k += d) {
        const TCell* cell = PageCell(CurLayer, k, row);
        if (!cell || IsBarLineCell(*cell) || cell->Note != ' ')
            return -1;
        if (IsRestTargetColumn(k, row, v))
            return k;
    }
    return -1;
}

// Moves a rest that sits in a column where no staff of its system sounds to a nearby column chosen
// by sounding time or note values, one system at a time; the selection origin is reset to the page
// corner first.
void TConvertJ2W::AlignSystemRests() {
    TMainView* view = MainView();
    view->SelCol0 = 0;
    view->SelRow0 = 0;
    int row = 0;
    while (row < view->Rows) {
        // -1 or -2, or an empty GroupRows, ends the walk over systems.
        const int start = GetRowGroup(row, -1);
        if (start == -1 || start == -2 || GroupRows.empty())
            break;
        // A copy of the system's staves drives the loops, while IsRestTargetColumn still reads
        // GroupRows itself.
        const std::vector<TGroupData> group = GroupRows;
        if (group.size() > 1) {
            // When the columns sound: a rest stands alone in its column also
            // when it starts between the other staves' notes (an imported
            // system), and it stays there.
            const std::vector<long> times = CurLayer == 0 && !view->HasJianpuPage()
                                                ? CvtColumnTimes(group.front().row, group.back().row, 0)
                                                : std::vector<long>();
            // -1 for a column outside the time table.
            auto timeAt = [&times](int col) {
                return col >= 0 && col < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(col)]
                                                                        : -1L;
            };
            for (int c = 0; c < view->Cols; ++c) {
                // Any staff that sounds here (a West note, or a Jianpu cell with Note '0') cancels
                // the column; among the rests, the last staff in group order becomes the
                // candidate.
                int candidate = -1;
                for (const TGroupData& g : group) {
                    const TCell* cell = PageCell(CurLayer, c, g.row);
                    if (!cell)
                        continue;
                    if ((g.isWest && IsWestNoteCell(*cell, 1)) ||
                        (!g.isWest && cell->cellType == ctJianpu && cell->Note == '0')) {
                        candidate = -1;
                        break;
                    }
                    if (IsRestCell(*cell))
                        candidate = g.row;
                }
                if (candidate < 0)
                    continue;
                bool isWest = false;
                for (const TGroupData& g : group)
                    if (g.row == candidate)
                        isWest = g.isWest;
                // A rest beside the rests of other staves at its known time
                // is where it belongs.
                bool shared = false;
                for (const TGroupData& g : group) {
                    const TCell* cell = PageCell(CurLayer, c, g.row);
                    shared = shared || (g.row != candidate && cell && IsRestCell(*cell));
                }
                // Only a rest with a known time stays beside other rests; without times it is
                // still moved.
                if (shared && timeAt(c) >= 0)
                    continue;
                int dots = 0;
                // The rest's note value v is the threshold for IsRestTargetColumn; the dot count
                // is not used here.
                const int v = GetCellNoteValue(isWest, c, candidate, dots);
                // (a column that sounds at another time is passed over)
                auto find = [&](int d) {
                    int k = FindRestTargetColumn(c, candidate, d, v);
                    while (k > 0 && timeAt(c) >= 0 && timeAt(k) >= 0 && timeAt(k) != timeAt(c))
                        k = FindRestTargetColumn(k, candidate, d, v);
                    return k;
                };
                // The column where the other staves sound at the rest's time.
                auto same = [&](int d) {
                    // Without a time for c this finds nothing; it stops at the first obstacle in
                    // the rest's row, like FindRestTargetColumn.
                    for (int k = c + d; timeAt(c) >= 0 && k > 0 && k < view->Cols; k += d) {
                        const TCell* cell = PageCell(CurLayer, k, candidate);
                        if (!cell || IsBarLineCell(*cell) || cell->Note != ' ')
                            return -1;
                        if (timeAt(k) == timeAt(c))
                            return k;
                    }
                    return -1;
                };
                // Preference order: same time to the left, same time to the right, then
                // value-based search right, then left.
                int target = same(-1);
                if (target < 0)
                    target = same(1);
                if (target < 0)
                    target = find(1);
                if (target < 0)
                    target = find(-1);
                if (target <= 0)
                    continue;
                // Both cells exist because the search only returns columns whose cell it has read;
                // the rest's fields are copied one by one, then the source is reset.
                TCell* from = PageCell(CurLayer, c, candidate);
                TCell* to = PageCell(CurLayer, target, candidate);
                to->Note = from->Note;
                to->cellType = from->cellType;
                to->option = from->option;
                to->auxByte = from->auxByte;
                to->yAdj = from->yAdj;
                to->CompressNotes() = from->CompressNotes();
                to->westChordArray() = from->westChordArray();
                ResetCell(*from);
            }
        }
        // The next system starts three rows below the last staff; a value that does not advance
        // stops the walk.
        const int next = group.back().row + 3;
        if (next <= row)
            break;
        row = next;
    }
}

namespace {

// The staff step of the middle line under a treble (-1, B4) or bass (-2, D3)
// clef.
int MiddleLineStep(int clef) { return clef == kClefBass ? 29 : 41; }

// Adds a note at staff position pos (steps below the middle line) with the
// accidental code accid; without one the key signature (KeyAccidentals)
// alters its letter.
void AddNote(TClefRange& range, int middle, int pos, uint32_t accid) {
    // Semitones above C of the seven letters, with step % 7 equal to 0 being C. Example: middle
    // 41, pos 0 gives step 41, so 41 / 7 * 12 + kSemitone[6] = 60 + 11 = 71.
    static const int kSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
    // A position below step 0 is dropped.
    const int step = middle - pos;
    if (step < 0)
        return;
    int alter = 0;
    // Only the low nibble is read; any code not listed adds no alteration.
    switch (accid & 0xFu) {
    case 1:
    case 8:
        alter = 1;
        break;
    case 2:
    case 9:
        alter = -1;
        break;
    case 5:
        alter = -2;
        break;
    case 6:
        alter = 2;
        break;
    case 0: {
        // KeyAccidentals counts letters from A, so step % 7 of 0 (C) reads index 2; a value of 1
        // raises and 2 lowers.
        const int byKey = KeyAccidentals[(step % 7 + 2) % 7];
        alter = byKey == 1 ? 1 : byKey == 2 ? -1 : 0;
        break;
    }
    default:
        break;
    }
    range.Add(step / 7 * 12 + kSemitone[step % 7] + alter, step);
}

// The notes of a converted staff row into range; middle: the step of its
// middle line.
void AddRowNotes(TClefRange& range, const TCellRow& cells, int middle) {
    // Only West note cells count. When a cell holds compressed notes with West codes, those stand
    // for it and its own head and chord are skipped; otherwise the head at the rounded yAdj and
    // each chord note are added.
    for (const TCell& cell : cells) {
        if (!IsWestNoteCell(cell, 1))
            continue;
        bool small = false;
        for (const TCompressNote& n : cell.CompressNotes())
            if (IsWestNoteCode(n.code)) {
                AddNote(range, middle, n.value, n.attr);
                small = true;
            }
        if (small)
            continue;
        AddNote(range, middle, CvtRoundPos(cell.yAdj), cell.Attr);
        for (int i = 0; i < GetChordNoteCount(cell); ++i)
            AddNote(range, middle, GetChordNotePos(cell, i),
                    cell.westChordArray()[static_cast<size_t>(i)].attr);
    }
}

} // namespace

// Records the page, row and the row's place in its system; a row not found in GroupRows keeps the
// defaults of one staff at index 0.
void TConvertJ2W::NoteConvertedStaff(int r) {
    const TMainView* view = MainView();
    TConvertedStaff staff{view->CurPage, r, 1, 0};
    for (size_t i = 0; i < GroupRows.size(); ++i)
        if (GroupRows[i].row == r) {
            staff.staves = static_cast<int>(GroupRows.size());
            staff.index = static_cast<int>(i);
        }
    ConvertedStaves.push_back(staff);
}

// Gathers the notes of every converted staff into one range per staff position, keyed by staff
// count and index, then sets each header clef to the clef that range chooses. The first pass reads
// every layer's copy of the page; the second runs on layer 0 with CurPage switched per staff and
// both CurPage and CurLayer restored at the end.
void TConvertJ2W::ChooseStaffClefs() {
    TMainView* view = MainView();
    if (!view)
        return;
    // The header clef of a converted staff row of layer 0, and its column.
    auto header = [view](const TConvertedStaff& s, int& col) -> TCell* {
        // Only a treble or bass first clef of layer 0 counts; any other clef, or a row outside the
        // page, gives nullptr and the staff is skipped in both passes.
        TPage& page = view->PageSets[0][static_cast<size_t>(s.page)];
        if (s.row < 0 || s.row >= static_cast<int>(page.size()))
            return nullptr;
        TCellRow& cells = page[static_cast<size_t>(s.row)];
        col = -1;
        GetFirstClefInRow(cells, col, 0);
        if (col < 0 || col >= static_cast<int>(cells.size()))
            return nullptr;
        TCell* clef = &cells[static_cast<size_t>(col)];
        return clef->Note == kClefTreble || clef->Note == kClefBass ? clef : nullptr;
    };
    // The notes of each staff of a system, the same staff of every system
    // together: a staff keeps one clef from system to system.
    std::map<std::pair<int, int>, TClefRange> ranges;
    for (const TConvertedStaff& s : ConvertedStaves) {
        int col = -1;
        const TCell* clef = header(s, col);
        if (!clef)
            continue;
        TClefRange& range = ranges[{s.staves, s.index}];
        // The key table follows this staff's clef, so AddNote alters unmarked letters by its key.
        SetKeyAccidTable(*clef);
        for (const TLayer& pages : view->PageSets) {
            if (s.page >= static_cast<int>(pages.size()))
                continue;
            const TPage& page = pages[static_cast<size_t>(s.page)];
            if (s.row < static_cast<int>(page.size()))
                AddRowNotes(range, page[static_cast<size_t>(s.row)], MiddleLineStep(clef->Note));
        }
    }
    const int savedPage = view->CurPage;
    const int savedLayer = CurLayer;
    CurLayer = 0;
    for (const TConvertedStaff& s : ConvertedStaves) {
        int col = -1;
        const TCell* clef = header(s, col);
        const auto range = ranges.find({s.staves, s.index});
        // An empty range or a clef already matching the choice leaves the row unchanged.
        if (!clef || range == ranges.end() || range->second.count == 0 || clef->Note == range->second.Clef())
            continue;
        view->CurPage = s.page;
        CallSetRowClef(col, s.row, range->second.Clef());
    }
    view->CurPage = savedPage;
    CurLayer = savedLayer;
}

// Sets stem directions on every West row of layer 0, and of layer 1 when the page has a Jianpu
// twin; a flipped stem means up here. A column that CallFlipStems reports as handled is not
// revisited.
void TConvertJ2W::SetPageStemDirections() {
    TMainView* view = MainView();
    const bool twin = view->HasJianpuPage();
    const int saved = CurLayer;
    for (int layer = 0; layer <= (twin ? 1 : 0); ++layer) {
        CurLayer = layer;
        for (int r = 0; r < view->Rows; ++r) {
            if (!IsWestRow(r, 0, -1))
                continue;
            for (int c = 0; c < view->Cols; ++c) {
                TCell* cell = PageCell(layer, c, r);
                if (!cell || !IsWestNoteCell(*cell, 1))
                    continue;
                // A grace note's stem is only ever flipped to up, never back.
                if (cell->option & kOptGrace) {
                    if (!IsStemFlipped(*cell))
                        c = std::max(c, CallFlipStems(layer, c, r));
                    continue;
                }
                bool wantUp = false;
                bool decided = false;
                if (twin) {
                    const TCell* c0 = PageCell(0, c, r);
                    const TCell* c1 = PageCell(1, c, r);
                    if (c0 && c1 && IsWestNoteCell(*c0, 1) && IsWestNoteCell(*c1, 1)) {
                        // A smaller chord centre stands higher, so layer 1 counts as higher when
                        // its centre is not greater than layer 0's.
                        const bool upperHigher = GetChordCentre(*c1) <= GetChordCentre(*c0);
                        // Layer 1 higher or level: layer 0 stems down (bit clear),
                        // layer 1 up (bit set); else the other way round.
                        wantUp = layer == 0 ? !upperHigher : upperHigher;
                        decided = true;
                    }
                }
                int start = c, end = c;
                // A group is settled once, at its first column; a later column of the group is
                // skipped.
                if (!decided && FindTailGroupRange(c, r, start, end) && end > start) {
                    // A beamed group's stems all go one way: up when its note
                    // farthest from the middle line stands below it.
                    if (start != c)
                        continue;
                    // Grace notes are not counted. hi < lo means no counted note, and all centres
                    // on 0 means every note is on the middle line; either way the group is left as
                    // it is.
                    int hi = -1000, lo = 1000;
                    for (int k = start; k <= end; ++k) {
                        const TCell* note = PageCell(layer, k, r);
                        if (!note || !IsWestNoteCell(*note, 1) || (note->option & kOptGrace))
                            continue;
                        hi = std::max(hi, GetChordCentre(*note));
                        lo = std::min(lo, GetChordCentre(*note));
                    }
                    if (hi < lo || (hi == 0 && lo == 0)) {
                        c = end;
                        continue;
                    }
                    // Up when no note stands above the middle line, or when the lowest note is
                    // farther below it than the highest is above. Example: hi 3, lo -2 gives up;
                    // hi 2, lo -3 gives down.
                    wantUp = lo >= 0 || (hi >= 1 && hi > -lo);
                    decided = true;
                    // A group already going the wanted way is passed over in one step.
                    if (IsStemFlipped(*cell) == wantUp) {
                        c = end;
                        continue;
                    }
                }
                if (!decided) {
                    // A note or chord on its own: the note farthest from the
                    // middle line decides, as for a typed chord.
                    const int side = ChordStemSide(*cell);
                    // ChordStemSide 0 leaves the stem as it is.
                    if (side == 0)
                        continue;
                    wantUp = side > 0;
                }
                if (IsStemFlipped(*cell) != wantUp)
                    c = std::max(c, CallFlipStems(layer, c, r));
            }
        }
    }
    CurLayer = saved;
}

// Handles rows a to b - 1 on every layer, clipped to the page.
void TConvertJ2W::SetCurveSides(int a, int b) {
    TMainView* view = MainView();
    const int saved = CurLayer;
    for (int layer = 0; layer <= (view->HasJianpuPage() ? 1 : 0); ++layer) {
        CurLayer = layer;
        for (int r = std::max(a, 0); r < std::min(b, view->Rows); ++r) {
            if (!IsWestRow(r, 0, -1))
                continue;
            for (int c = 0; c < view->Cols; ++c) {
                TCell* note = PageCell(layer, c, r);
                if (!note || !IsWestNoteCell(*note, 1))
                    continue;
                // The curve of a note, or the one kept in the row above for a
                // note that carries another mark.
                TCell* above = r >= 1 ? PageCell(layer, c, r - 1) : nullptr;
                TCell* mark = note->markType == mkSlur ? note
                              : above && note->markType != kNoMarkType && above->markType == mkSlur && !IsWestNoteCell(*above, 1)
                                  ? above
                                  : nullptr;
                // The end note is looked up in the note's own row at the mark's iEnd and must be a
                // West note to the right; a text cell carrying the mark is skipped.
                const TCell* end = mark ? PageCell(layer, mark->iEnd, r) : nullptr;
                if (!mark || !end || mark->iEnd <= c || !IsWestNoteCell(*end, 1) || mark->cellType == ctText)
                    continue;
                // A tie or slur between notes whose stems go up bends under
                // their heads; any other stands over them.
                const bool below = IsStemFlipped(*note) && IsStemFlipped(*end);
                // Only the below bit of the mark's option is rewritten.
                mark->option = (mark->option & ~kOptMarkBelow) | (below ? kOptMarkBelow : 0u);
            }
        }
    }
    CurLayer = saved;
}

// Finishes a converted page: rests are aligned over the whole page first. For a selection the row
// span widens by two rows above and three below, clamped to the page, before braces, rest heights
// and key texts are handled; the held cells are put back last.
void TConvertJ2W::FinishJ2WPage(bool selected, int a, int b) {
    TMainView* view = MainView();
    if (!view)
        return;
    AlignSystemRests();
    if (selected) {
        a = std::max(a - 2, 0);
        b = std::min(view->Rows, b + 3);
    }
    const bool twin = view->HasJianpuPage();
    for (int r = a; r < b; ++r) {
        if (TCellRow* cells = CvtGridRow(0, r)) {
            // Only the first clef cell in a row with a Jianpu system mark gets the grand staff
            // brace.
            for (TCell& cell : *cells)
                if (IsClefCell(cell) && IsJianpuSystemMarkType(cell.markType)) {
                    cell.markType = kGrandStaffBrace;
                    break;
                }
        }
    }
    // A row left in Jianpu keeps the key texts over it.
    auto overRefused = [this](int r) {
        // True when a refused row lies one to three rows below r.
        return std::any_of(RefusedRows.begin(), RefusedRows.end(),
                           [r](int k) { return k > r && k <= r + 3; });
    };
    for (int r = a; r < b; ++r) {
        if (IsDrumStaffRow(r))
            continue;
        const bool keepKeys = selected || overRefused(r);
        if (TCellRow* cells = CvtGridRow(0, r))
            for (TCell& cell : *cells) {
                // Rests with a code above kRestHalf get a fixed height: 1 on a single page; on a
                // twin page -3 on layer 0 and 3 on layer 1.
                if (IsWestRestCell(cell) && cell.Note > kRestHalf)
                    cell.yAdj = twin ? -3.0f : 1.0f;
                if (!keepKeys && IsJianpuKeyTextCell(cell))
                    ResetCell(cell);
            }
        if (twin)
            if (TCellRow* cells = CvtGridRow(1, r))
                for (TCell& cell : *cells)
                    if (IsWestRestCell(cell) && cell.Note > kRestHalf)
                        cell.yAdj = 3.0f;
    }
    // The cells that repeated key texts covered come back whole: the key texts
    // were reset above, so a held text needs its kind as well as its words.
    for (const TCellHold& held : HeldCells)
        if (TCell* cell = PageCell(0, held.col, held.row))
            *cell = held.cell;
}

// False when the same code with the same dot count already carries an accidental other than 0 or 3
// earlier in the bar. With layer and index given, the earlier compressed notes of the same source
// cell are checked first; then columns to the left, back to a bar line in source row 0 or its end,
// on every source row. A compressed note's octave is compared with note.dot.
bool TConvertJ2W::HasNoEarlierAlteration(int c, const TCell& note, int layer, int index) const {
    auto sameAltered = [&](int code, int dots, uint32_t attr) {
        return code == note.Note && dots == note.dot && (attr & kAccidMask) != 0 && (attr & kAccidMask) != 3;
    };
    if (layer >= 0 && index >= 0) {
        const TCellRow& src = SourceRows[static_cast<size_t>(layer & 1)];
        if (c >= 0 && c < static_cast<int>(src.size())) {
            const TCell& s = src[static_cast<size_t>(c)];
            for (int i = std::min(index, GetCompressNoteCount(s)) - 1; i >= 0; --i) {
                const TCompressNote& n = s.CompressNotes()[static_cast<size_t>(i)];
                if (sameAltered(n.code, n.octave, n.attr))
                    return false;
            }
        }
    }
    for (int k = c - 1; k >= 0; --k) {
        if (k >= static_cast<int>(SourceRows[0].size()) ||
            IsBarLineCell(SourceRows[0][static_cast<size_t>(k)]))
            break;
        for (const TCellRow& src : SourceRows) {
            if (k >= static_cast<int>(src.size()))
                continue;
            const TCell& s = src[static_cast<size_t>(k)];
            if (!IsJianpuNoteCell(s))
                continue;
            if (sameAltered(s.Note, s.dot, s.Attr))
                return false;
            for (const TCompressNote& n : s.CompressNotes())
                if (sameAltered(n.code, n.octave, n.attr))
                    return false;
        }
    }
    return true;
}

// Only degrees '1' to '7' without an accidental qualify. Example: '1' (49) gives (49 - 47) % 7 =
// 2, the C slot; '7' gives 8 % 7 = 1, the B slot.
bool TConvertJ2W::TakesFixedKeyNatural(const int8_t (&signature)[7], int code, uint32_t attr) {
    if ((attr & kAccidMask) != 0 || code < '1' || code > '7')
        return false;
    // Degree 1 is C: letters count from A.
    return signature[((code - 47) % 7 + 7) % 7] != 0;
}

// Marks with accidental code 3 every Jianpu note in row r whose letter the key of the row's first
// clef alters, unless an earlier note in the bar already carries an accidental; the source rows
// are compared column by column with the converted rows of each layer.
void TConvertJ2W::AddFixedKeyNaturals(int r) {
    TMainView* view = MainView();
    const TCellRow* row = CvtGridRow(CurLayer, r);
    if (!row)
        return;
    const TCell* clef = nullptr;
    for (const TCell& cell : *row)
        if (IsClefCell(cell)) {
            clef = &cell;
            break;
        }
    if (!clef)
        return;
    SetKeyAccidTable(*clef);
    const int layers = view->HasJianpuPage() ? 2 : 1;
    for (int layer = 0; layer < layers; ++layer) {
        const TCellRow& src = SourceRows[static_cast<size_t>(layer)];
        TCellRow* out = CvtGridRow(layer, r);
        if (!out)
            continue;
        for (int c = 0; c < static_cast<int>(std::min(src.size(), out->size())); ++c) {
            const TCell& s = src[static_cast<size_t>(c)];
            if (!IsJianpuNoteCell(s))
                continue;
            TCell& w = (*out)[static_cast<size_t>(c)];
            // A cell without compressed notes is checked as one note, with no in-cell history.
            if (s.CompressNotes().empty()) {
                if (TakesFixedKeyNatural(KeyAccidentals, s.Note, s.Attr) &&
                    HasNoEarlierAlteration(c, s, -1, -1))
                    SetAttrNibble(w.Attr, 3);
                continue;
            }
            for (int i = 0; i < GetCompressNoteCount(s); ++i) {
                TCell m;
                MakeCompressNoteCell(s, i, m);
                // A compressed note is marked only when the converted cell has a compressed note
                // at the same index.
                if (TakesFixedKeyNatural(KeyAccidentals, m.Note, m.Attr) &&
                    HasNoEarlierAlteration(c, m, layer, i) && i < GetCompressNoteCount(w))
                    w.CompressNotes()[static_cast<size_t>(i)].attr =
                        (w.CompressNotes()[static_cast<size_t>(i)].attr & ~kAccidMask) | 3u;
            }
        }
    }
}

void TConvertJ2W::FinishJ2WStaves(int a, int b) {
    // Stems come first because SetCurveSides places curves by stem direction.
    SetPageStemDirections();
    SetCurveSides(a, b);
}

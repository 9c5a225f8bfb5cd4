// The measure beat check.
#include "edit/modTQVerify.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "edit/modTQMainControl.h"

namespace {


// Looks up a cell of the main score as PageSets[layer][page][row][col]. It returns null when there
// is no score or when any index is out of range, including a layer outside 0 and 1.
const TCell* GridAt(int col, int row, int page, int layer) {
    const TMainScore* s = frmMainTQ;
    if (!s || layer < 0 || layer > 1 || page < 0 || page >= int(s->PageSets[size_t(layer)].size()))
        return nullptr;
    const TPage& p = s->PageSets[size_t(layer)][size_t(page)];
    if (row < 0 || row >= int(p.size()) || col < 0 || col >= int(p[size_t(row)].size()))
        return nullptr;
    return &p[size_t(row)][size_t(col)];
}

// A time signature counts only when its top number (upNote) and its bottom number (Note) are both
// at least 1.
bool ValidTimeSignature(const TCell& c) { return c.cellType == ctTimeSig && c.upNote >= 1 && c.Note >= 1; }

// Plain ticks of a duration level: 2^(5 - level), truncated.
int LevelTicks(int level) {
    // Examples: level 0 gives 32, level 2 gives 8, level 5 gives 1, and level 6 or higher gives 0.
    // The cap of 20 keeps a negative level from shifting past the width of int.
    const int shift = 5 - level;
    if (shift < 0)
        return 0;
    return 1 << std::min(shift, 20);
}

// A Western small note gets its level from a temporary Western cell holding its code, so
// GetCellDurLevel can be reused. A Jianpu small note uses its value directly.
int SmallNoteLevel(const TCompressNote& item, bool west) {
    if (west) {
        TCell c;
        c.cellType = ctWestern;
        c.Note = item.code;
        return GetCellDurLevel(true, c);
    }
    return item.value;
}

// Jianpu dots and dashes are not counted here: CountCell adds them to the note before them through
// CountDotsAfter and CountDashesAfter.
bool IsCountedNote(const TCell& c, bool west) {
    if (west)
        return IsWestNoteOrRest(c, 1);
    return IsJianpuSound(c) && c.Note != kJianpuDot && c.Note != kJianpuDash;
}

// A cell counts nothing when it is a grace cell, carries the grace option, or is a Western note or
// rest drawn at less than 0.7 of full size.
bool CountsNothing(const TCell& c, bool west) {
    return IsGraceCell(c) || (west && IsWestNoteOrRest(c, 1) && c.fontSizeR < 0.7f) || (c.option & kOptGrace) != 0;
}

} // namespace

// Records the page and selected rows that InScope measures against. With keepOwnLists, wrong
// measures go to PageMeasures instead of the view's Highlights.
TTQVerify::TTQVerify(int scope, bool keepOwnLists) : Scope(scope), KeepOwnLists(keepOwnLists ? 1 : 0) {
    if (frmMainTQ) {
        StartPage = frmMainTQ->CurPage;
        selRow0_ = frmMainTQ->SelRow0;
        selRow1_ = frmMainTQ->SelRow1;
    }
}

// The tuplet factor for count notes at this level: 1 gives 1x, 2 gives 3x, 3 gives 2x, 4 gives 6x,
// 5 to 7 give 4x, and every other count gives 8x. For example, three notes at level 2 give 8 * 2 =
// 16 ticks.
int TTQVerify::NoteTicks(int level, int count) {
    int factor = 8;
    if (count == 1)
        factor = 1;
    else if (count == 2)
        factor = 3;
    else if (count == 3)
        factor = 2;
    else if (count == 4)
        factor = 6;
    else if (count >= 5 && count <= 7)
        factor = 4;
    return LevelTicks(level) * factor;
}

// A bottom number below 1 gives 0. Otherwise the result is beats times kCheckTicksPerWhole divided
// by unit, truncated and then clamped to the range of int.
int TTQVerify::TicksPerMeasure(int beats, int unit) {
    if (unit < 1)
        return 0;
    // A damaged file may hold any numerator: the product is taken wide.
    const long long ticks = (static_cast<long long>(beats) * kCheckTicksPerWhole) / unit;
    return static_cast<int>(std::clamp<long long>(ticks, INT_MIN, INT_MAX));
}

// Sets MeasureTicks from the first time signature or cut-time or common-time symbol found on layer
// 0 of page 0, scanning row by row. Cut time counts as 2/2 and common time as 4/4. Without one, it
// guesses from a silent check of page 0. It returns false, leaving MeasureTicks unset, when the
// list is kept for itself, when no language is loaded, or when the user declines the guess.
bool TTQVerify::FindTimeSignature() {
    TMainScore* s = frmMainTQ;
    for (int r = 0; r < s->Rows; ++r)
        for (int c = 0; c < s->Cols; ++c) {
            const TCell* cell = GridAt(c, r, 0, 0);
            if (!cell)
                continue;
            if (ValidTimeSignature(*cell)) {
                Beats = cell->upNote;
                BeatUnit = cell->Note;
                MeasureTicks = TicksPerMeasure(Beats, BeatUnit);
                return true;
            }
            if (cell->cellType == ctSymbol && (cell->Note == kSymCutTime || cell->Note == kSymCommonTime)) {
                Beats = cell->Note == kSymCutTime ? 2 : 4;
                BeatUnit = Beats;
                MeasureTicks = TicksPerMeasure(Beats, BeatUnit);
                return true;
            }
        }
    // No time signature: guess one from the first page's last checked row.
    const int savedPage = s->CurPage;
    const int savedLayer = CurLayer;
    s->CurPage = 0;
    // While guessing_ is set, CheckRow marks nothing, records no row ends and sums only closed
    // measures. CheckPage also leaves the page's own list alone.
    guessing_ = true;
    CheckPage(0);
    guessing_ = false;
    s->CurPage = savedPage;
    CurLayer = savedLayer;
    // The average measure is rounded to whole quarters: for example, an average of 3.4 quarters
    // gives 3. A result outside 1 to 12 falls back to 4.
    int n = int(std::lround(AverageTicks / static_cast<float>(kCheckTicksPerQuarter)));
    if (n < 1 || n > 12)
        n = 4;
    Beats = n;
    BeatUnit = 4;
    if (KeepOwnLists || !Language)
        return false;
    // the assumed time signature ends the sentence with the full stop of its language
    const std::string stop = Language->UseChinese ? "\xE3\x80\x82" : "."; // 。
    if (Language->MessageYesNo(1041, std::to_string(n) + "/4" + stop, mkConfirmation) != mrYes)
        return false;
    MeasureTicks = TicksPerMeasure(n, 4);
    return true;
}

// Checks every page, layer 0 first and then layer 1 on pages that have a Jianpu layer.
// MeasureTicks carries over from page to page. Afterwards a pick-up that pairs with a short last
// measure is unmarked, and the caller's layer and page are restored.
bool TTQVerify::VerifyMeasures() {
    TMainScore* s = frmMainTQ;
    TMainControl* view = MainControl();
    if (!s)
        return false;
    const int savedLayer = CurLayer;
    const int savedPage = s->CurPage;
    if (!FindTimeSignature())
        return false;
    GroupTicks = MeasureTicks;
    Beats = 4;
    BeatUnit = 4;
    TripletSize = 0;
    StartPage = savedPage;
    TimeSigRow = -1;
    if (KeepOwnLists) {
        PageMeasures[0].assign(s->PageSets[0].size(), {});
        PageMeasures[1].assign(s->PageSets[1].size(), {});
    }
    view->Highlights.clear();
    rowEnds_ = {};
    for (int p = 0; p < int(s->PageSets[0].size()); ++p) {
        s->CurPage = p;
        const int pageTicks = MeasureTicks;
        CheckPage(0);
        if (s->HasJianpuPageAt(p)) {
            // Layer 1 starts from the measure length layer 0 began this page with, because
            // CheckRow reads the time signatures of layer 0 again for it.
            MeasureTicks = pageTicks;
            CheckPage(1);
        }
    }
    KeepPickupAndLastMeasure();
    CurLayer = savedLayer;
    s->CurPage = savedPage;
    return true;
}

// Rows are checked top to bottom: playable Western rows as Western, and Jianpu music rows as
// Jianpu. Other rows are skipped. CurLayer is set for the helpers CheckRow calls.
void TTQVerify::CheckPage(int layer) {
    TMainScore* s = frmMainTQ;
    CurLayer = layer;
    if (KeepOwnLists && !guessing_ && s->CurPage < int(PageMeasures[size_t(layer)].size()))
        PageMeasures[size_t(layer)][size_t(s->CurPage)].clear();
    for (int r = 0; r < s->Rows; ++r) {
        if (IsPlayableWestRow(r))
            CheckRow(r, true, layer);
        else if (IsJianpuMusicRow(r, -1, layer))
            CheckRow(r, false, layer);
    }
    CurLayer = layer;
}

// Scope 1 takes rows at or below the first selected row on the start page and on every later page.
// Scope 2 also stops at the last selected row. Any other scope takes every row.
bool TTQVerify::InScope(int row) const {
    const int page = frmMainTQ->CurPage;
    switch (Scope) {
    case 1:
        return page >= StartPage && row >= selRow0_;
    case 2:
        return page >= StartPage && row >= selRow0_ && row <= selRow1_;
    default:
        return true;
    }
}

// The measure runs from just after the previous measure end to just before the next one, and never
// ends before it starts. A layer-1 measure is shown on the row above, or the row below for row 0.
TMeasure TTQVerify::MeasureAt(int col, int row, int layer) const {
    const int first = FindMeasureStartCol(col - 1, row) + 1;
    const int last = std::max(FindMeasureEndCol(col, row) - 1, first);
    int markRow = row;
    if (layer == 1)
        markRow = row > 0 ? row - 1 : row + 1;
    return TMeasure{first, last, markRow, frmMainTQ->CurPage, layer};
}

void TTQVerify::Mark(int col, int row, int layer) {
    TMainScore* s = frmMainTQ;
    const TMeasure m = MeasureAt(col, row, layer);
    if (KeepOwnLists) {
        auto& lists = PageMeasures[size_t(layer)];
        if (s->CurPage < int(lists.size()))
            lists[size_t(s->CurPage)].push_back(m);
    } else {
        MainControl()->Highlights.push_back(m);
    }
}

// Removes every entry equal to m from the list it would have been marked in, using the
// erase-remove idiom.
void TTQVerify::Unmark(const TMeasure& m) {
    auto drop = [&m](std::vector<TMeasure>& list) { list.erase(std::remove(list.begin(), list.end(), m), list.end()); };
    if (KeepOwnLists) {
        auto& lists = PageMeasures[size_t(m.layer)];
        if (m.page >= 0 && m.page < int(lists.size()))
            drop(lists[size_t(m.page)]);
    } else {
        drop(MainControl()->Highlights);
    }
}

// For each layer, the n-th staff of the first system is paired with the n-th staff of the last
// system. The staff count comes from the row group of the first recorded row. For example, in 4/4
// a first measure of one quarter and a last one of three quarters are both short and add up to a
// full measure, so neither stays marked.
void TTQVerify::KeepPickupAndLastMeasure() {
    TMainScore* s = frmMainTQ;
    for (int layer = 0; layer < 2; ++layer) {
        const std::vector<TRowEnds>& rows = rowEnds_[size_t(layer)];
        if (rows.empty())
            continue;
        // The staves of the first system pair with those of the last one.
        const int savedPage = s->CurPage, savedLayer = CurLayer;
        s->CurPage = rows.front().first.page;
        CurLayer = 0;
        const int firstRow = layer == 1 ? rows.front().first.row + 1 : rows.front().first.row;
        const size_t staves = GetRowGroup(firstRow, -1) >= 0 ? std::max<size_t>(GroupRows.size(), 1) : 1;
        s->CurPage = savedPage;
        CurLayer = savedLayer;
        if (staves > rows.size())
            continue;
        for (size_t k = 0; k < staves; ++k) {
            const TRowEnds& head = rows[k];
            const TRowEnds& tail = rows[rows.size() - staves + k];
            // head and tail are the same row only when the layer has a single system. Then that
            // row needs at least two measures to have both a pick-up and a last measure.
            if (&head == &tail && head.measures < 2)
                continue; // one measure is no pick-up and last measure
            const bool pickup = head.firstTicks < head.firstWanted && tail.lastTicks < tail.lastWanted &&
                                head.firstTicks + tail.lastTicks == head.firstWanted;
            if (!pickup)
                continue;
            Unmark(head.first);
            Unmark(tail.last);
        }
    }
}

// A tuplet-marked cell counts its first small note's level ticks times 2, or times 4 from five
// notes on. Otherwise the small notes are summed. A Jianpu dot item adds half the plain ticks of
// the note before it, a double-dotted note adds 3/4 and a dotted one adds 1/2. For example, a
// dotted note of 8 ticks gives 12. Blank items count nothing.
int TTQVerify::CountShrunk(const TCell& cell, bool west) const {
    const auto& items = cell.CompressNotes();
    if (items.empty())
        return 0;
    if (IsTupletMarkCell(cell))
        return LevelTicks(SmallNoteLevel(items[0], west)) * (items.size() < 5 ? 2 : 4);
    int sum = 0;
    int before = 0;
    for (const TCompressNote& item : items) {
        if (!west && item.code == kJianpuDot) {
            sum += before / 2;
            continue;
        }
        if (item.code == kBlankCode)
            continue;
        const int v = LevelTicks(SmallNoteLevel(item, west));
        int t = v;
        if (item.option & kOptDoubleDotted)
            t += 3 * v / 4;
        else if (item.option & kOptDotted)
            t += v / 2;
        sum += t;
        before = v;
    }
    return sum;
}

// Counts triplets written without a tuplet mark, at the level the first marked triplet set. It
// returns -1 when the notes at col do not form one. On success it moves col to the last note
// counted, so the caller's loop goes on after the run.
int TTQVerify::CountSimplifiedTriplets(const TCellRow& cells, int& col, bool west) const {
    const int cols = std::min<int>(frmMainTQ->Cols, int(cells.size()));
    const TCell& start = cells[size_t(col)];
    int notes = 0;
    int lastNote = col;
    if (west) {
        if (!IsCombineTailStart(start) || GetCellDurLevel(true, start) != TripletLevel)
            return -1;
        for (int c = col; c < cols; ++c) {
            const TCell& cell = cells[size_t(c)];
            if (!IsWestNoteOrRest(cell, 1))
                continue;
            // A note of another value ends the count; it is counted on its own.
            if (GetCellDurLevel(true, cell) != TripletLevel)
                break;
            ++notes;
            lastNote = c;
            if (IsCombineTailEnd(cell))
                break;
        }
    } else {
        // Only the first note of a run of Jianpu triplet notes starts a count: a counted note just
        // before it at the same underline returns -1.
        if (start.UL != TripletLevel)
            return -1;
        if (col > 0) {
            const TCell& prev = cells[size_t(col - 1)];
            if (IsCountedNote(prev, false) && prev.UL == TripletLevel)
                return -1;
        }
        for (int c = col; c < cols; ++c) {
            const TCell& cell = cells[size_t(c)];
            if (cell.Note == kJianpuDot || IsGraceCell(cell))
                return -1;
            if (IsCountedNote(cell, false) && cell.UL == TripletLevel) {
                ++notes;
                lastNote = c;
            } else if (!(cell.Note == kBlankCode && cell.CompressNotes().empty())) {
                break;
            }
        }
    }
    // The notes must fill whole triplets: for example, 6 notes with TripletSize 3 give 2 *
    // NoteTicks(TripletLevel, 3), but 5 notes give -1.
    if (notes == 0 || notes % TripletSize != 0)
        return -1;
    col = lastNote;
    return notes / TripletSize * NoteTicks(TripletLevel, 3);
}

// Returns the ticks of the cell at col and may move col past a tuplet or triplet run, so the
// caller's loop resumes after it. The order of the tests matters: grace cells and shrunk cells
// come first, then tuplet marks, then single notes.
int TTQVerify::CountCell(const TCellRow& cells, int& col, int row, bool west, int layer) {
    const TCell& cell = cells[size_t(col)];
    if (CountsNothing(cell, west))
        return 0;
    if (IsShrinkCell(cell))
        return CountShrunk(cell, west);
    if (IsTupletMarkCell(cell) && IsCountedNote(cell, west)) {
        const int end = std::clamp<int>(cell.iEnd, col, frmMainTQ->Cols - 1);
        // Notes of different lengths: the tuplet counts its shortest value.
        int shortest = 0;
        const int uneven = UnevenTupletCount(col, row, end, layer, shortest);
        const int count = uneven > 0 ? uneven : CountNotesForCurve(col, row, end, layer);
        const int level = uneven > 0 ? shortest : GetCellDurLevel(west, cell);
        // The first three-note tuplet at level 1 or 2 turns on unmarked triplets for the rest of
        // the check, but only when the menu option allows it.
        if (TripletSize == 0 && count == 3 && (level == 1 || level == 2) && AllowSimplifiedTriplets) {
            TripletSize = 3;
            TripletLevel = level;
        }
        col = end;
        // A nine-note tuplet is fixed at 64 ticks. Every other count goes through NoteTicks.
        return count == 9 ? 64 : NoteTicks(level, count);
    }
    // A counted note whose GetNotesVolAdj is 49 or less adds nothing to the measure.
    if (!IsCountedNote(cell, west) || GetNotesVolAdj(cell) <= 49)
        return 0;
    if ((west && cell.Note == kRestWhole) || cell.markType == mkMultiRest)
        return MeasureTicks;
    if (TripletSize > 0) {
        int c = col;
        const int ticks = CountSimplifiedTriplets(cells, c, west);
        if (ticks >= 0) {
            col = c;
            return ticks;
        }
    }
    const int v = LevelTicks(GetCellDurLevel(west, cell));
    // Dashes lengthen the note by its plain ticks each, and dots add to the plain ticks only. For
    // example, v = 8 with one dash and one dot gives 16 + 4 = 20. A dotted note followed by one
    // dot counts as double-dotted: 3v/4.
    int ticks = v * (1 + CountDashesAfter(col, row));
    const int dots = CountDotsAfter(col, row);
    const bool single = (cell.option & kOptDotted) != 0;
    if ((cell.option & kOptDoubleDotted) || dots >= 2 || (single && dots == 1))
        ticks += 3 * v / 4;
    else if (single || dots == 1)
        ticks += v / 2;
    return ticks;
}

// Checks one row, comparing each measure's ticks with MeasureTicks. Measures close at a bar line
// or the last column, and a measure of 0 ticks is skipped. Time signatures are read from layer 0
// for both layers, and the row's first and last measures are kept for the pick-up check.
void TTQVerify::CheckRow(int row, bool west, int layer) {
    TMainScore* s = frmMainTQ;
    const TCellRow* live = RowAtAddress(row, s->CurPage, layer);
    const TCellRow* base = RowAtAddress(row, s->CurPage, 0);
    if (!live || !base)
        return;
    // The staff group: the rows below a time-signature change in the same group
    // start from the measure length the group began with.
    CurLayer = 0;
    const int start = GetRowGroup(row, -1);
    CurLayer = layer;
    bool inGroup = false;
    if (start >= 0 && TimeSigRow >= 0 && GroupRows.size() > 1)
        for (const TGroupData& g : GroupRows)
            if (g.row == TimeSigRow)
                inGroup = true;
    // When a row of this group changed the time signature, later rows of the group start from
    // GroupTicks. Otherwise GroupTicks takes the current length for the rows that follow.
    if (inGroup)
        MeasureTicks = GroupTicks;
    else
        GroupTicks = MeasureTicks;
    if (row > TimeSigRow)
        TimeSigRow = -1;

    MeasureCount = 0;
    TickSum = 0;
    TRowEnds ends;
    int ticks = 0;
    bool skipNext = false;
    const int cols = std::min<int>(s->Cols, int(std::min(live->size(), base->size())));
    for (int c = 0; c < cols; ++c) {
        const TCell& b = (*base)[size_t(c)];
        const TCell& cell = (*live)[size_t(c)];
        // A time signature on the layer-1 row itself is never read: the layer-0 cell in the same
        // column is used for both layers.
        if (ValidTimeSignature(b) || (layer == 0 && ValidTimeSignature(cell))) {
            const TCell& sig = ValidTimeSignature(b) ? b : cell;
            const int t = TicksPerMeasure(sig.upNote, sig.Note);
            if (t != MeasureTicks) {
                MeasureTicks = t;
                TimeSigRow = row;
            }
        }
        // A layer-1 cell under a bar line or clef of layer 0 is not music.
        const bool hidden = layer == 1 && (IsBarLineCell(b) || IsClefCell(b));
        if (!hidden) {
            // A two-stroke or three-stroke mark makes the next counted or shrunk cell count
            // nothing. Cells between the mark and that note are still counted.
            if (cell.markType == mkTwoStrokes || cell.markType == mkThreeStrokes) {
                skipNext = true;
            } else if (skipNext && (IsCountedNote(cell, west) || IsShrinkCell(cell))) {
                skipNext = false;
            } else {
                ticks += CountCell(*live, c, row, west, layer);
            }
        }
        const bool barLine = IsBarLineAt(c, row, s->CurPage);
        if (barLine || c == cols - 1) {
            if (ticks > 0) {
                if (ticks != MeasureTicks && InScope(row) && !guessing_)
                    Mark(c, row, layer);
                if (!guessing_) {
                    const TMeasure m = MeasureAt(c, row, layer);
                    if (ends.measures++ == 0) {
                        ends.firstTicks = ticks;
                        ends.firstWanted = MeasureTicks;
                        ends.first = m;
                    }
                    ends.lastTicks = ticks;
                    ends.lastWanted = MeasureTicks;
                    ends.last = m;
                }
                // A guess reads closed measures only: the notes after the last
                // bar line (or a row with none) may be any length.
                if (barLine || !guessing_) {
                    TickSum += ticks;
                    ++MeasureCount;
                }
            }
            ticks = 0;
        }
    }
    // AverageTicks is overwritten by each row that has measures, so a guess uses the last such
    // row.
    if (MeasureCount > 0)
        AverageTicks = float(TickSum) / float(MeasureCount);
    if (ends.measures > 0)
        rowEnds_[size_t(layer)].push_back(ends);
}

// ---- main-window commands ----

bool& VerifyAllowSimplifiedTriplets() {
    // One flag shared by RunVerify and the menu toggle, false until first toggled.
    static bool allow = false;
    return allow;
}

// Runs the check on the view's highlight list. If the check does not finish, the layer and page
// are put back and nothing is shown. With no wrong measures, the selection and page are restored;
// otherwise the view goes to the page of the first wrong measure. The result is then reported,
// with the count first.
void RunVerify(int scope) {
    TMainControl* view = MainControl();
    const int savedLayer = CurLayer;
    const int c0 = view->SelCol0, r0 = view->SelRow0, c1 = view->SelCol1, r1 = view->SelRow1;
    const int savedPage = view->CurPage;
    TTQVerify verify(scope, false);
    verify.AllowSimplifiedTriplets = VerifyAllowSimplifiedTriplets();
    if (!verify.VerifyMeasures()) {
        CurLayer = savedLayer;
        view->CurPage = savedPage;
        return;
    }
    if (view->Highlights.empty()) {
        view->SelCol0 = c0;
        view->SelRow0 = r0;
        view->SelCol1 = c1;
        view->SelRow1 = r1;
        view->GoToPage(savedPage);
    } else {
        view->GoToPage(view->Highlights.front().page);
    }
    CurLayer = savedLayer;
    view->PageCaption();
    view->RedrawPage();
    if (!Language)
        return;
    if (view->Highlights.empty())
        Language->MessageOk(1040, "", mkInformation);
    else
        // "In all, <n> measures may be wrong ...": the opening word, the count, then the
        // rest of the sentence, for one measure or for several.
        Language->MessageOk(1033,
                            std::to_string(view->Highlights.size()) +
                                Language->GetString(view->Highlights.size() == 1 ? sidOneMeasureWrong : 1039),
                            mkWarning);
}

void mitVerifyAllPageClick() { RunVerify(0); }
void mitVerifyToEndClick() { RunVerify(1); }
void mitVerifySelectClick() { RunVerify(2); }

// Flips the shared flag and returns its new state.
bool mitVerifyAlowSimplifyTriplateClick() {
    bool& allow = VerifyAllowSimplifiedTriplets();
    allow = !allow;
    return allow;
}

void mitClearVerifyResultClick() {
    TMainControl* view = MainControl();
    view->Highlights.clear();
    view->RedrawPage();
}

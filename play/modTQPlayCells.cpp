// One cell of one staff of the staff group into play items: the dispatch over
// grace cells, tuplet marks, vertical chords, bar rests, time signatures and
// Western and Jianpu notes, and the release of queued small notes.
#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {


int Staff16(int staff) { return std::clamp(staff, 0, kPlayStaves - 1); }
int LayerBase() { return CurLayer == 1 ? kPlayStaves : 0; }

// The play units of `bars` bars of num/den at a play tempo: their quarters at
// tempo 100 (1280 each), scaled to the tempo once, as a note held by dashes is,
// so that they last the ticks of their beats.
int64_t BarUnits(int bars, int num, int den, int tempo) {
    return std::llround(static_cast<double>(bars) * kPlayUnitsPerQuarter * num * 4 / den * 100.0 /
                        std::max(tempo, 1));
}

} // namespace

void TPlayState::BorrowGraceTime(std::vector<TPlayItem>& list, size_t first, int staff) {
    int64_t total = 0;
    for (size_t i = first; i < list.size(); ++i)
        total += std::max(list[i].Duration, 0);
    if (total <= 0)
        return;
    // The step before: the last note or rest that takes time (releases, bar
    // markers, instrument and signature items take none).
    TPlayItem* before = nullptr;
    for (size_t i = PlayList.size(); i-- > 0 && !before;) {
        TPlayItem& it = PlayList[i];
        if ((it.Kind == pkNotes || it.Kind == pkRest || it.Kind == pkSilent) && it.Duration > 0)
            before = &it;
    }
    int take = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    if (before && before->Duration / take < 4)
        take = before->Duration / 4;
    if (!before || take <= 0) {
        // The first notes of the piece: the main note gives the time.
        BorrowedTime = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
        BorrowApplied = 0;
        BorrowStaff = Staff16(staff);
        return;
    }
    before->Duration -= take;
    for (int k = 0; k < kPlayNoteSlots && before->Notes[k].Pitch != -1; ++k)
        if (before->Notes[k].Length > 0)
            before->Notes[k].Length = std::max(before->Notes[k].Length - take, 1);
    PlayTime -= take;
    // The grace notes share the time taken in their written proportions.
    int64_t given = 0, sum = 0;
    for (size_t i = first; i < list.size(); ++i) {
        sum += std::max(list[i].Duration, 0);
        const int d = i + 1 == list.size() ? take - static_cast<int>(given)
                                           : static_cast<int>(sum * take / total - given);
        given += d;
        list[i].Duration = d;
        for (int k = 0; k < kPlayNoteSlots && list[i].Notes[k].Pitch != -1; ++k)
            list[i].Notes[k].Length = d;
    }
}

TPlayItem TPlayState::FreshCellItem(int column, int row, int staff) const {
    static const TPlayItem kFresh;
    TPlayItem item = kFresh; // a copy is cheaper than setting up 32 note slots
    item.Notes[0].Pitch = -1;
    item.Notes[0].Channel = static_cast<int8_t>(staff);
    item.Notes[0].Layer = static_cast<int8_t>(CurLayer);
    item.Duration = 0;
    item.Kind = pkNotes;
    item.Page = frmMainTQ ? frmMainTQ->CurPage : 0;
    item.Col = column;
    item.Row = GroupRows.empty() ? row : GroupRows.front().row;
    return item;
}

void TPlayState::AfterNoteCell(int column, int row, std::vector<TPlayItem>& items, int staff, bool arpeggio) {
    if (row > 0 && !PlayList.empty()) {
        const TCell* up = CellAtAddress(column, row - 1);
        if (up && up->cellType == ctSymbol)
            AccentLastItem(*up);
    }
    if (!ScanOrnamentSymbols(column, row, 1, items, staff))
        ScanOrnamentSymbols(column, row, 2, items, staff);
    if (arpeggio && StartArpeggio(column, row, items, staff))
        items.clear();
}

void TPlayState::StartTupletMark(const TCell& cell, int column, int row, int level, int staff) {
    const int st = Staff16(staff);
    TTupletRec& active = ActiveTuplet[LayerBase() + st];
    const int count = CountNotesInSpan(column, row, cell.iEnd, CurLayer);
    active.Flag = 1;
    active.Left = static_cast<int8_t>(std::clamp(count, -128, 127));
    active.LastCol = static_cast<int16_t>(cell.iEnd);
    FindTripletAgainstPair(column, row, cell.iEnd, level, staff);
    // Notes of different lengths: the tuplet counts its shortest value.
    int shortest = 0;
    const int uneven = UnevenTupletCount(column, row, cell.iEnd, CurLayer, shortest);
    active.Factor = TupletFactor(uneven > 0 ? uneven : count);
    constexpr int kFirstTickedCount = 5, kLastTickedCount = 7;
    const int counted = uneven > 0 ? uneven : count;
    active.FirstCol = static_cast<int16_t>(column);
    active.Row = static_cast<int16_t>(row);
    active.TickedCount =
        static_cast<int8_t>(counted >= kFirstTickedCount && counted <= kLastTickedCount ? counted : 0);
    if ((level == 1 || level == 2) && TitleSymbol43) {
        TTupletRec pending = active;
        pending.TickedCount = 0;
        pending.LastCol = static_cast<int16_t>(level);
        PendingTuplet[st] = pending;
        const size_t s = static_cast<size_t>(st);
        if (s < GroupRows.size() && GroupRows[s].hasSystemMark && st < kPlayStaves - 1)
            PendingTuplet[st + 1] = pending;
        else if (st > 0 && GroupRows.size() > s && GroupRows[s - 1].hasSystemMark)
            PendingTuplet[st - 1] = pending;
    }
}

void TPlayState::NoteCellItems(const TCell& cell, int column, int row, TPlayItem& item, std::vector<TPlayItem>& items,
                               int staff, bool merge, bool west) {
    const int st = Staff16(staff);
    int n = 1;
    if (IsShrinkCell(cell)) {
        CompressedCellToItems(cell, column, items, staff);
    } else if (west) {
        WestStepDuration(column, cell, item, staff);
        n = WestCellNotes(item, cell, staff);
        if (BorrowedTime > 0 && BorrowStaff == st) {
            // Grace notes before the first note of the piece took this note's time.
            const int take = std::min(BorrowedTime, item.Duration / 2);
            item.Duration -= take;
            for (int k = 0; k < n && k < kPlayNoteSlots; ++k)
                item.Notes[k].Length -= take;
            BorrowedTime = 0;
            BorrowApplied = 1;
        }
    } else {
        TPNote& slot = item.Notes[0];
        const bool rest = cell.Note == '0';
        if (cell.Note == 'x' || cell.Note == 'X' || rest) {
            slot.Pitch = 0;
            slot.Octave = 0;
            // A percussion note sounds on the drums.
            slot.Percussion = !rest;
        } else {
            JianpuNotePitch(cell.Note, cell.dot, cell.Attr, column, staff, slot);
        }
        slot.Volume = rest ? 0 : NoteVolume(cell);
        slot.Velocity = rest ? 0 : NoteVelocity(cell);
        item.Duration = JianpuCellDuration(cell.UL, column, row, cell.Attr, cell.option, staff, cell.playDur);
        slot.Length = item.Duration;
    }
    if (n < kPlayNoteSlots)
        item.Notes[std::max(n, 0)].Pitch = -1;
    item.Volume = 127;
    item.Kind = pkNotes;
    item.Hold = Echo;
    if (merge && !items.empty())
        MergeNotes(items.front(), item);
    else
        AppendPlayItem(items, item);
    AfterNoteCell(column, row, items, staff, west);
}

void TPlayState::ReleaseQueuedSmallNotes(int column, const TPlayItem& item, std::vector<TPlayItem>& items, int staff) {
    // At most two per column.
    const int st = Staff16(staff);
    TShrinkRec& shrink = ShrinkRecs[st];
    if (shrink.Col + 1 != column || shrink.Items.empty())
        return;
    TieRecord[LayerBase() + st].Item = -1;
    TPlayItem q = item;
    const TPNote first = shrink.Items.front().Notes[0];
    q.Duration = first.Length;
    q.Volume = 127;
    q.Kind = pkNotes;
    q.Notes[1].Pitch = -1;
    if (items.empty()) {
        q.Notes[0] = first;
        AppendPlayItem(items, q);
    } else {
        AppendNote(items.front(), first);
    }
    shrink.Items.erase(shrink.Items.begin());
    if (!shrink.Items.empty()) {
        q.Notes[0] = shrink.Items.front().Notes[0];
        q.Notes[1].Pitch = -1;
        AppendPlayItem(items, q);
        shrink.Items.erase(shrink.Items.begin());
    }
    shrink.Col = shrink.Items.empty() ? -1 : column;
}

bool TPlayState::BuildStaffCellItems(int column, int row, std::vector<TPlayItem>& items, int staff, bool merge) {
    const int st = Staff16(staff);
    // 1.
    const TCell* found = PeekCell(column, row);
    if (!found)
        return !items.empty();
    const TCell& cell = *found;
    TPlayItem item = FreshCellItem(column, row, staff);
    const bool west = static_cast<size_t>(st) < GroupRows.size() && GroupRows[static_cast<size_t>(st)].isWest;
    // 2. Tuplets.
    TTupletRec& active = ActiveTuplet[LayerBase() + st];
    if (active.LastCol < column)
        active.Left = 0;
    if (active.Left == 0 && PendingTuplet[st].Left > 0)
        TryActivateTuplet(column, row, staff);
    // 3.
    ApplyJianpuKeyChange(item.Page, row, column);
    // 4.
    const int level = GetCellDurLevel(west, cell);
    // 5. A dot or dash only lengthens the note before it.
    if (cell.cellType == ctJianpu && (cell.Note == kJianpuDot || cell.Note == kJianpuDash) &&
        cell.westChordArray().empty() && cell.CompressNotes().empty())
        return true;

    bool toTail = false;
    // 6. Grace cells.
    if (!west && IsGraceCell(cell)) {
        AddJianpuGraceItems(cell, column, row, items, staff);
        toTail = true;
    } else if (west && IsGraceLeadCell(cell)) {
        WestCellToItems(cell, items, column, row, staff);
        toTail = true;
    }
    if (!toTail) {
        // 7. The split column of the group-wide tuplet scan sounds one level per walk.
        if (column == TupletScanSplit) {
            if (TupletScanState == 2 && level != TupletScanLevel)
                return false;
            if (TupletScanState == 3 && level == TupletScanLevel)
                return false;
        }
        // 8a. A tuplet mark on a note or rest.
        if (IsTupletMarkCell(cell) && IsNoteOrRestCell(cell))
            StartTupletMark(cell, column, row, level, staff);
        if (!west && IsVerticalCell(cell)) {
            // 8b.
            AddJianpuVerticalItem(cell, column, items, staff, merge);
            AfterNoteCell(column, row, items, staff, true);
        } else if (cell.markType == mkMultiRest || (west && cell.cellType == ctWestern &&
                                                    (cell.Note == kRestLongest || cell.Note == kRestWhole) &&
                                                    LeadsSilentBar(column, row, staff))) {
            // 8c. n bars (at least one) of the signature in force. A Western
            // whole-bar rest is timed by the other staves' notes, but where
            // every sounding staff rests through the bar nothing else times
            // it: the first such rest lasts the bar (two for the two-bar rest).
            const int bars = cell.markType == mkMultiRest ? std::max<int>(cell.markHAdj, 1)
                             : cell.Note == kRestLongest  ? 2
                                                          : 1;
            const int64_t d = BarUnits(bars, TimeSigNum, TimeSigDen > 0 ? TimeSigDen : 4, PlayTempo);
            TPlayItem rest = item;
            rest.Kind = pkRest;
            rest.Duration = static_cast<int>(std::clamp<int64_t>(d, 0, INT32_MAX));
            AppendPlayItem(items, rest);
        } else if (cell.Note == kRestWhole && cell.cellType == ctWestern) {
            // 8d. Timed by the bar counter, by the notes of the other staves.
        } else if (IsTimeSignatureCell(cell)) {
            AddTimeSignatureItem(cell, column, row);
        } else if (cell.Note == kBlankCode && cell.cellType == ctJianpu) {
            // 8f.
        } else if (IsBarLineCell(cell)) {
            MeasureAccidentals[st].clear();
        } else if (IsNoteOrRestCell(cell)) {
            // 8h - 8k.
            NoteCellItems(cell, column, row, item, items, staff, merge, west);
        } else if (cell.cellType == ctSymbol && IsKeyAccidentalCode(cell.Note)) {
            // 8l. A sharp, flat or natural written as a symbol holds for the bar.
            const int code = cell.Note == kSymSharp ? 1 : cell.Note == kSymFlat ? 2 : 3;
            const int clef = cell.Note == kSymSharp ? CurClef
                             : static_cast<size_t>(st) < GroupRows.size() ? GroupRows[static_cast<size_t>(st)].clef
                                                                           : CurClef;
            RememberAccidentalCode(code, static_cast<int>(std::trunc(cell.yAdj)), clef, staff);
        }
    }
    // 9a. Queued small notes.
    ReleaseQueuedSmallNotes(column, item, items, staff);
    // 9b. End of the group-wide tuplet scan: one level shorter.
    if ((TupletScanState == 1 || TupletScanState == 2) && column == TupletScanEnd && items.size() == 1) {
        int d = JianpuCellDuration(TupletScanLevel + 1, column, row, 0, -1, -1, -1);
        if (column <= active.LastCol)
            d /= 2;
        items.front().Duration = d;
    }
    return !items.empty();
}

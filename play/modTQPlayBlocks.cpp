// Building blocks of the play list shared by the list builder, the cell
// converters and the passes: staves and start, rows above the first staff,
// adding items, held notes.
#include <algorithm>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {

// A release item for a held note: no cell, no wait.
TPlayItem ReleaseItem(const TPNote& held) {
    // Duration -1 and Length -1 mark the item as a release, and Pitch -1 in the second slot ends
    // its note slots after the one note. Col -1 keeps AddPlayItem from treating it as a struck
    // note, and the dump skips it for its Duration of -1.
    TPlayItem r;
    r.Kind = pkNotes;
    r.Duration = -1;
    r.Notes[0] = held;
    r.Notes[0].Length = -1;
    r.Notes[1].Pitch = -1;
    r.Col = -1;
    r.Row = -1;
    r.Page = frmMainTQ ? frmMainTQ->CurPage : 0;
    return r;
}

} // namespace

// Example: a count of 5 gives 4/5 = 0.8 and a count of 12 gives 8/12 ≈ 0.667. Counts of 8 and 16,
// and any count below 2, fall through to 1.0 and leave durations unscaled.
float TupletFactor(int count) {
    if (count == 2)
        return 1.25f;
    if (count == 3)
        return 2.0f / 3.0f; // three in the time of two, exactly
    if (count == 4)
        return 1.125f;
    if (count >= 5 && count <= 7)
        return 4.0f / static_cast<float>(count);
    if (count >= 9 && count <= 15)
        return 8.0f / static_cast<float>(count);
    if (count >= 17)
        return 16.0f / static_cast<float>(count);
    return 1.0f;
}

bool IsKeyAccidentalCode(int code) { return code == kSymSharp || code == kSymFlat || code == kSymNatural; }

// --- staves and start ---

void TPlayState::FindFirstGroup(int row) {
    // Negative answers from the group queries clamp to 0, so FirstGroup is always a usable index
    // from the front of GroupRows.
    switch (PlayRule) {
    case prCurrentStaff:
    case prSelectedNotes:
        FirstGroup = std::max(0, GetRowIndexInGroup(row));
        break;
    case prGroupStaff:
        FirstGroup = std::max(0, GetSubGroupFirstIndex(row));
        break;
    default:
        FirstGroup = 0;
        break;
    }
}

// For the single-staff rules, the selected row's notation sets PlayWest. A row that is neither
// kind leaves PlayWest as it was. The scan then returns the first row at or below the selection in
// PlayWest's notation. Failing that, it falls back to the first music row of either kind and
// switches PlayWest to match. It returns false only when no music row lies at or below the
// selection.
bool TPlayState::FindStartRow() {
    if (!frmMainTQ)
        return false;
    TMainScore& s = *frmMainTQ;
    if (PlayRule == prCurrentStaff || PlayRule == prSelectedNotes) {
        if (IsJianpuMusicRow(s.SelRow0))
            PlayWest = false;
        else if (IsWestRow(s.SelRow0, 0, -1))
            PlayWest = true;
    }
    StartCol = s.SelCol0;
    int firstRow = -1;
    bool firstWest = false;
    for (int row = std::max(0, s.SelRow0); row < s.Rows; ++row) {
        bool west = false, jianpu = false;
        if (const TCellRow* cells = RowAtAddress(row)) {
            int col = -1;
            // A row counts as Western only when its first clef lies inside the row and that clef's
            // cell does not carry the comment-staff bit in playDur.
            if (GetFirstClefInRow(*cells, col, 0) != 0 && col >= 0 && static_cast<size_t>(col) < cells->size() &&
                ((*cells)[static_cast<size_t>(col)].playDur & sbCommentStaff) == 0)
                west = true;
        }
        jianpu = IsJianpuMusicRow(row);
        if (!west && !jianpu)
            continue;
        if (firstRow < 0) {
            firstRow = row;
            firstWest = west;
        }
        if ((PlayWest && west) || (!PlayWest && jianpu)) {
            StartRow = row;
            return true;
        }
    }
    if (firstRow < 0)
        return false;
    PlayWest = firstWest;
    StartRow = firstRow;
    return true;
}

int TPlayState::GroupStartRow(int staff) const {
    if (GroupRows.empty())
        return StartRow;
    // The staff index is clamped into GroupRows. For example, staff 5 in a three-row group reads
    // index 2, and staff -1 reads index 0.
    const size_t i = std::min(static_cast<size_t>(std::max(staff, 0)), GroupRows.size() - 1);
    switch (PlayRule) {
    case prCurrentStaff:
    case prSelectedNotes:
        return GroupRows[i].row;
    case prGroupStaff: {
        size_t j = i;
        // This walks back to the first row with the same markCount, so every staff of a subgroup
        // starts at the subgroup's first row. With markCounts {1,2,2,2}, staff 3 starts at index
        // 1.
        while (j > 0 && GroupRows[j - 1].markCount == GroupRows[i].markCount)
            --j;
        return GroupRows[j].row;
    }
    default:
        return GroupRows.front().row;
    }
}

void TPlayState::ComputeHighlightMargins() {
    HighlightAbove = HighlightBelow = 2;
    if (GroupRows.empty())
        return;
    const int first = GroupRows.front().row, last = GroupRows.back().row;
    const int rows = frmMainTQ ? frmMainTQ->Rows : 0;
    // The rows between the group and the nearest music row (a Jianpu line or
    // a staff) above or below it belong to the nearer of the two, as a reader
    // takes a mark there. The middle row of an odd gap goes to the line below,
    // whose marks stand over it, unless it lies under a Jianpu line (its
    // lyrics): then it belongs to neither.
    int above = -1;
    for (int r = std::min(first - 1, rows - 1); r >= 0 && above < 0; --r)
        if (IsMusicRowOfBuild(r))
            above = r;
    // Example: the group starts at row 10 and a staff lies at row 4, giving (10-4-0)/2 = 3 rows
    // above. If row 4 is a Jianpu line instead, this gives (10-4-1)/2 = 2. With no music row
    // above, the margin stays 2.
    HighlightAbove = above >= 0 ? (first - above - (IsJianpuRowOfBuild(above) ? 1 : 0)) / 2 : 2;
    int below = -1;
    for (int r = std::max(last + 1, 0); r < rows && below < 0; ++r)
        if (IsMusicRowOfBuild(r))
            below = r;
    // Example: the group ends at row 10 and the next staff is at row 16. The gap rows are 11 to
    // 15, and (16-10-1)/2 = 2 of them belong to this group. The middle row, 13, goes to the line
    // below.
    HighlightBelow = below >= 0 ? (below - last - 1) / 2 : 2;
}

bool TPlayState::ColumnHasNote(int col) const {
    if (GroupRows.empty())
        return false;
    // Every row from the group's first staff to its last is checked, including the rows lying
    // between the staves.
    for (int row = GroupRows.front().row; row <= GroupRows.back().row; ++row)
        if (const TCell* c = CellAtAddress(col, row))
            if (IsNoteCell(*c))
                return true;
    return false;
}

// height is the caller's running value across groups. A pkHighlight marker is added only when the
// span changes, so successive groups of the same height add no item. Going through AddPlayItem
// with adjust set lets RowOverride set the marker's row.
void TPlayState::EmitHighlightHeight(int& height) {
    int h = 1;
    const bool oneRow = MainHighlightOneRow && MainHighlightOneRow();
    if ((PlayRule == prGroupStaff || PlayRule == prAllStaffs) && GroupRows.size() > 1 && !oneRow) {
        if (PlayRule == prAllStaffs) {
            // h counts rows below the first highlighted row. All staffs span from the first group
            // row to the last, while a group staff spans from its row to its markEndRow.
            h = GroupRows.back().row - GroupRows.front().row;
        } else {
            const size_t i = std::min(static_cast<size_t>(std::max(FirstGroup, 0)), GroupRows.size() - 1);
            h = GroupRows[i].markEndRow - GroupRows[i].row;
        }
    }
    if (h == height)
        return;
    height = h;
    TPlayItem marker;
    marker.Kind = pkHighlight;
    marker.Duration = h;
    AddPlayItem(marker, true);
}

// Each packed note becomes an item of its own. The first `limit` items go to `list`, and the rest
// are parked in ShrinkRecs for this staff along with the column. limit starts at 2, and each blank
// or Jianpu dot raises it by one, so those codes do not use up the slots.
void TPlayState::CompressedCellToItems(const TCell& cell, int column, std::vector<TPlayItem>& list, int staff) {
    if (cell.CompressNotes().empty())
        return;
    const int st = std::clamp(staff, 0, kPlayStaves - 1);
    const bool west = cell.cellType == ctWestern;
    TPlayItem tmpl;
    tmpl.Kind = pkNotes;
    tmpl.Volume = 127;
    tmpl.Hold = Echo;
    tmpl.Page = frmMainTQ ? frmMainTQ->CurPage : 0;
    tmpl.Col = column;
    tmpl.Row = StartRow;
    TPNote base;
    // The channel keeps the raw staff number, while the ShrinkRecs and ActiveTuplet indexes use
    // the clamped `st`.
    base.Channel = static_cast<int8_t>(staff);
    base.Layer = static_cast<int8_t>(CurLayer);
    base.Volume = NoteVolume(cell); // under the staff's dynamics, as a note of its own
    base.Velocity = NoteVelocity(cell);
    int limit = 2;
    int made = 0;
    TPNote previous = base;
    // A dash before any note repeats pitch 0.
    previous.Pitch = 0;
    ShrinkRecs[st].Col = column;
    ShrinkRecs[st].Items.clear();
    auto place = [&](const TPlayItem& item) {
        if (made < limit)
            list.push_back(item);
        else
            ShrinkRecs[st].Items.push_back(item);
        ++made;
    };
    for (int k = 0; k < static_cast<int>(cell.CompressNotes().size()); ++k) {
        const TCompressNote& e = cell.CompressNotes()[static_cast<size_t>(k)];
        const int code = e.code;
        if (west) {
            // Western codes above kWest256th carry no duration of their own and are dropped.
            if (code > kWest256th)
                continue;
            TCell one;
            MakeCompressNoteCell(cell, k, one);
            one.CompressNotes().clear();
            one.westChordArray().clear();
            TPlayItem item = tmpl;
            WestStepDuration(column, one, item, staff);
            WestCellNotes(item, one, staff);
            item.Row = tmpl.Row;
            place(item);
            continue;
        }
        // Dash and dot are matched both as the full code and as its low byte.
        const bool dash = code == (kJianpuDash & 0xFF) || code == kJianpuDash;
        const bool dot = code == (kJianpuDot & 0xFF) || code == kJianpuDot;
        if (code == kBlankCode) {
            ++limit;
            continue;
        }
        if (dot) {
            ++GraceDots;
            ++limit;
            continue;
        }
        if (!dash && !IsJianpuNoteChar(code))
            continue;
        TPlayItem item = tmpl;
        TPNote slot = base;
        if (dash) {
            ++GraceDashes;
            slot.Octave = previous.Octave;
            slot.Pitch = previous.Pitch;
        } else {
            TCell one;
            MakeCompressNoteCell(cell, k, one);
            // A '0' never sounds. Silent notes still take their time, with Volume 0.
            const bool sounding = IsJianpuSound(one) && code != '0';
            // Pending dots and dashes lengthen the last item already in PlayList, not an item of
            // `list`. Example: with Duration 96 and two dots, add = 48 + 24 = 72. One dash adds 96
            // more, so Duration becomes 264. Sums are taken in 64 bits and capped at INT32_MAX.
            if (sounding && (GraceDots > 0 || GraceDashes > 0) && !PlayList.empty()) {
                TPlayItem& last = PlayList.back();
                int64_t add = 0;
                if (GraceDots > 0) {
                    add = last.Duration / 2;
                    for (int d = 1; d < GraceDots; ++d)
                        add += add / 2;
                }
                add += static_cast<int64_t>(GraceDashes) * last.Duration;
                last.Duration = static_cast<int>(std::min<int64_t>(last.Duration + add, INT32_MAX));
                last.Notes[0].Length = static_cast<int>(std::min<int64_t>(last.Notes[0].Length + add, INT32_MAX));
                GraceDots = GraceDashes = 0;
            }
            if (!sounding)
                slot.Volume = 0;
            // Only the digits 1 to 7 get a pitch from the key. Any other note character gets pitch
            // and octave 0.
            if (code >= '1' && code <= '7') {
                JianpuNotePitch(code, e.octave, e.attr, column, staff, slot);
            } else {
                slot.Pitch = 0;
                slot.Octave = 0;
            }
        }
        item.Duration = JianpuCellDuration(e.value, column, tmpl.Row, e.attr, e.option, staff, cell.playDur);
        // Length equals Duration, so the note lasts exactly its step and ProcessHeldNotes holds
        // nothing over.
        slot.Length = item.Duration;
        item.Notes[0] = slot;
        item.Notes[1].Pitch = -1;
        previous = slot;
        place(item);
    }
    // Tuplet state for layer 1 lives kPlayStaves entries after that of layer 0.
    ActiveTuplet[(CurLayer == 1 ? kPlayStaves : 0) + st].Left = 0;
}

void TPlayState::ShiftStaffOctave(std::vector<TPlayItem>& list, int staff) const {
    if (staff < 0 || static_cast<size_t>(staff) >= GroupRows.size())
        return;
    const uint8_t flags = GroupRows[static_cast<size_t>(staff)].displayBits;
    // The 8va-above bit wins when both bits are set. A staff outside GroupRows is left unshifted.
    const int shift = (flags & sb8vaAbove) ? 1 : (flags & sb8vaBelow) ? -1 : 0;
    if (shift == 0)
        return;
    for (TPlayItem& item : list) {
        // Silent items keep their octave.
        if (item.Volume == 0)
            continue;
        const int n = NoteCount(item);
        for (int i = 0; i < n; ++i)
            item.Notes[i].Octave = static_cast<int8_t>(item.Notes[i].Octave + shift);
    }
}

// --- rows above the first staff ---

void TPlayState::FindTimeSignature() {
    // 4/4 stands when there is no score or no signature cell.
    TimeSigNum = TimeSigDen = 4;
    if (!frmMainTQ)
        return;
    const size_t g = static_cast<size_t>(std::max(FirstGroup, 0));
    const int firstRow = g < GroupRows.size() ? GroupRows[g].row : StartRow;
    // Columns are scanned left to right, each from the first group's row up to row 0. The leftmost
    // column holding a signature wins over a higher row. Note holds the denominator and upNote the
    // numerator.
    for (int col = 0; col < frmMainTQ->Cols; ++col) {
        for (int row = firstRow; row >= 0; --row) {
            const TCell* c = CellAtAddress(col, row);
            if (c && c->cellType == ctTimeSig) {
                TimeSigDen = c->Note;
                TimeSigNum = c->upNote;
                return;
            }
        }
    }
}

// --- adding items ---

void TPlayState::AddPlayItem(const TPlayItem& source, bool adjust) {
    // Only struck notes tied to a cell, louder than 5 and longer than 5 qualify. Releases (Col -1)
    // and rests never lift.
    const bool lift = adjust && source.Kind == pkNotes && source.Col >= 0 && source.Volume > 5 &&
                      source.Notes[0].Pitch != -1 && source.Notes[0].Length > 5;
    // The echo sees the item before its row is set and before it is in the list.
    if (lift && Echo && OnEcho) {
        TPlayItem echo = source;
        echo.Volume = 127;
        echo.Hold = Echo;
        OnEcho(echo);
    }
    // Built in place: an item is some 400 bytes and the list holds tens of thousands.
    PlayList.push_back(source);
    TPlayItem& item = PlayList.back();
    if (lift) {
        item.Volume = 127;
        item.Hold = Echo;
    }
    if (adjust && RowOverride > 0)
        item.Row = RowOverride;
    // A Tempo of 0 means unset. It takes the current PlayTempo, clamped to 1 to 32767 to fit
    // int16.
    if (item.Tempo == 0) {
        item.Tempo = static_cast<int16_t>(std::clamp(PlayTempo, 1, 32767));
        item.Micros = PlayMicros;
    }
    // Notes struck while the pedal is down ring until the pedal changes.
    if (Echo && !EchoOn)
        RecordPedalNotes(item, -1);
}

void TPlayState::AddRefreshItem(int col, int row) {
    // Consecutive refresh items collapse into the first one.
    if (!PlayList.empty() && PlayList.back().Kind == pkKeyboard)
        return;
    TPlayItem r;
    r.Kind = pkKeyboard;
    r.Col = col;
    r.Row = row;
    r.Duration = 0;
    r.Notes[0].Pitch = -1;
    r.Notes[0].Channel = 0;
    // Volume carries the current page and Hold carries the cell's Note, or 0 when there is no
    // cell.
    r.Volume = static_cast<uint8_t>(frmMainTQ ? frmMainTQ->CurPage : 0);
    const TCell* c = CellAtAddress(col, row);
    r.Hold = static_cast<uint8_t>(c ? c->Note : 0);
    AddPlayItem(r, true);
}

// --- held notes ---

void TPlayState::ProcessHeldNotes(TPlayItem& item) {
    // Only items of kind 0 or below are handled, and nothing is handled while the echo is on.
    if (item.Kind > 0 || EchoOn)
        return;
    const int n = NoteCount(item);
    // The step shrinks to the shortest note Length, so a longer note outlives the step.
    for (int i = 0; i < n; ++i)
        item.Duration = std::min(item.Duration, item.Notes[i].Length);
    if (item.Duration > 0) {
        if (item.Volume != 0) {
            bool added = false;
            for (int i = 0; i < n; ++i) {
                const TPNote& note = item.Notes[i];
                // Example: a step of 100 with notes of length 100 and 300 at PlayTime 0 stores the
                // 300 note with end 300. PlayTime then becomes 100. The stable sort keeps notes
                // ending together in the order they were struck.
                if (note.Length > 0 && note.Length > item.Duration) {
                    TPNote held = note;
                    held.Length = note.Length + PlayTime; // end time
                    SoundingNotes.push_back(held);
                    added = true;
                }
            }
            if (added)
                std::stable_sort(SoundingNotes.begin(), SoundingNotes.end(),
                                 [](const TPNote& a, const TPNote& b) { return a.Length < b.Length; });
        }
        PlayTime += item.Duration;
    }
    // The releases are added once the item has been read for the last time: the
    // item may be a step of PlayList itself.
    std::vector<TPNote> releases;
    // Notes ending within kHeldSlack of now are retired. No release is added when the current item
    // strikes the same note again, which keeps that note sounding.
    while (!SoundingNotes.empty() && SoundingNotes.front().Length <= PlayTime + kHeldSlack) {
        if (!ItemHasNote(item, SoundingNotes.front()))
            releases.push_back(SoundingNotes.front());
        SoundingNotes.pop_front();
    }
    for (const TPNote& note : releases)
        AddPlayItem(ReleaseItem(note), true);
}

void TPlayState::FlushHeldNotes() {
    // At the end of a build, every note still sounding is released in order of its end time,
    // whatever PlayTime has reached.
    while (!SoundingNotes.empty()) {
        AddPlayItem(ReleaseItem(SoundingNotes.front()), true);
        SoundingNotes.pop_front();
    }
}

// Sustain pedal: pedal marks of the staff group switch the hold byte of the
// items built, and each pedal change appends one item carrying the notes that
// sounded while the pedal was down.
#include <algorithm>

#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {

constexpr int kPedalDownCode = 86;
constexpr int kPedalUpCode = kSymPedalUp;

} // namespace

// Builds PedalFlags with one entry per column: 1 where the pedal goes down, 2 where it comes up, 0
// elsewhere. Each column is read top to bottom through the band from the first group row to
// HighlightBelow rows under the last one, clipped to the last score row. Columns are scanned in
// order, so a bracket ending at a later column can still be overwritten by that column's own
// marks.
void TPlayState::ScanPedalMarks() {
    if (EchoOn || IgnorePad || !frmMainTQ || GroupRows.empty())
        return;
    const int cols = frmMainTQ->Cols;
    // At least one entry, so with no columns column 0 still reads as 0 in ApplyPedalAtColumn.
    PedalFlags.assign(static_cast<size_t>(std::max(cols, 1)), 0);
    // Out-of-range columns are dropped, so a bracket whose iEnd lies past the last column sets
    // only its start.
    auto set = [&](int col, int flag) {
        if (col >= 0 && col < cols)
            PedalFlags[static_cast<size_t>(col)] = flag;
    };
    const int first = GroupRows.front().row;
    const int last = std::min(GroupRows.back().row + HighlightBelow, frmMainTQ->Rows - 1);
    std::vector<const TCellRow*> band;
    for (int row = first; row <= last; ++row)
        band.push_back(RowAtAddress(row));
    for (int col = 0; col < cols; ++col) {
        for (int row = first; row <= last; ++row) {
            const TCell* c = CellOfRow(band[static_cast<size_t>(row - first)], col);
            if (!c)
                continue;
            if ((c->markType == mkBracket || c->markType == mkBracketStartHook || c->markType == mkBracketEndHook) && (c->option & kOptMarkBelow)) {
                if (c->markType == mkBracket) {
                    set(col, 1);
                    set(c->iEnd, 2);
                } else if (c->markType == mkBracketStartHook) {
                    set(col, 1);
                } else {
                    set(c->iEnd, 2);
                }
                // A bracket below the staff decides the whole column, and pedal symbols in lower
                // rows of it are not read.
                break;
            }
            // A later row in the same column overwrites the flag set by an earlier row.
            if (c->Note == kPedalDownCode || c->upNote == kPedalDownCode)
                set(col, 1);
            else if (c->Note == kPedalUpCode || c->upNote == kPedalUpCode)
                set(col, 2);
        }
    }
}

void TPlayState::ApplyPedalAtColumn(int column) {
    if (EchoOn || IgnorePad || column < 0 || static_cast<size_t>(column) >= PedalFlags.size())
        return;
    const int flag = PedalFlags[static_cast<size_t>(column)];
    // The held notes are flushed on both changes, after Echo has been switched.
    if (flag == 1) {
        Echo = 1;
        FlushPedalNotes(column);
    } else if (flag == 2) {
        Echo = 0;
        FlushPedalNotes(column);
    }
}

void TPlayState::RecordPedalNotes(const TPlayItem& item, int channel) {
    // Only note items lasting at least 5 are kept, and each item's notes end at the first slot
    // with Pitch -1. A channel of -1 takes every note.
    if (IgnorePad || item.Kind != pkNotes || item.Duration < 5)
        return;
    for (int k = 0; k < kPlayNoteSlots && item.Notes[k].Pitch != -1; ++k)
        if (channel == -1 || item.Notes[k].Channel == channel)
            AddPedalNote(item.Notes[k]);
}

void TPlayState::AddPedalNote(const TPNote& note) {
    if (!IgnorePad)
        PedalNotes.push_back(note);
}

// Packs the collected notes into silent items (Duration, Volume and Hold all 0), kPlayNoteSlots
// notes per item. For example, 2×kPlayNoteSlots+1 notes give three items, and the last one holds
// one note followed by a -1. Full items carry no terminator. When nothing was collected, nothing
// is appended.
void TPlayState::FlushPedalNotes(int column) {
    TPlayItem item;
    item.Page = frmMainTQ ? frmMainTQ->CurPage : 0;
    item.Col = column;
    item.Duration = 0;
    item.Volume = 0;
    item.Hold = 0;
    item.Kind = pkNotes;
    int slot = 0;
    for (const TPNote& n : PedalNotes) {
        item.Notes[slot++] = n;
        if (slot == kPlayNoteSlots) {
            PlayList.push_back(item);
            slot = 0;
        }
    }
    if (slot > 0) {
        // The item is reused, so slots after the last note may still hold notes from the previous
        // full item; the -1 cuts them off.
        item.Notes[slot].Pitch = -1;
        PlayList.push_back(item);
    }
    PedalNotes.clear();
}

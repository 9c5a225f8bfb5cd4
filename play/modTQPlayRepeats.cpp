// Repeats, navigation marks and ties in playback: the list grows by copies of
// items already in it; tied notes lengthen the note before them; octave marks
// per column.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {

// ExtendTiedNote searches back through at least this many of the last items.
constexpr int kTieSearchItems = 21;
// CheckTieStillOpen looks only in this many leading columns of the new system.
constexpr int kTieSearchColumns = 20;

// Converts only ASCII letters to upper case and trims spaces only, so " d.s. " becomes "D.S." and
// a string of only spaces becomes empty.
std::string UpperTrim(const std::string& text) {
    std::string s = text;
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Layer 1 uses the second block of kPlayStaves records. The staff is clamped, so a g of -1 uses
// staff 0.
int TieIndex(int g) { return (CurLayer == 1 ? kPlayStaves : 0) + std::clamp(g, 0, kPlayStaves - 1); }

bool SlurAt(int column, int row) {
    const TCell* c = row >= 0 ? CellAtAddress(column, row) : nullptr;
    return c && IsSlurMarkCell(*c);
}

} // namespace

// Returns the code of a mark in this column: 1 segno, 2 D.S., 3 coda symbol, 4 D.C., 5 first volta
// (above the band only), 6 Fine, 7 coda text, or 0 for none. Rows under the band are checked
// first, then rows from the first group row upward. The first code that differs from previous is
// returned, so a second call can find a second mark in the same column.
int TPlayState::FindNavigationMark(int column, int previous) const {
    if (!frmMainTQ || GroupRows.empty())
        return 0;
    // Skips the cell reads when the band cannot hold any of these kinds.
    if (!BandMayHold(column, BandKind(ctText) | BandKind(ctSymbol) | BandKind(ctTextSymbol) | kBandEndMark))
        return 0;
    const int first = GroupRows.front().row, last = GroupRows.back().row;
    auto markOf = [&](int r, bool above) -> int {
        const TCell* c = CellAtAddress(column, r);
        if (!c)
            return 0;
        // Only symbols, text symbols and texts mark a jump, besides the marks 78 and 79 above.
        if (c->cellType != ctText && c->cellType != ctSymbol && c->cellType != ctTextSymbol)
            return above && (c->markType == mkVoltaFirstClosed || c->markType == mkVoltaFirst) ? 5 : 0;
        // Text is compared only for text cells. For the others it stays empty, so only the symbol
        // codes can match.
        const std::string text = c->cellType == ctText ? UpperTrim(c->Text()) : std::string();
        if (c->cellType == ctSymbol && c->Note == kSymSegno)
            return 1;
        if ((c->cellType == ctTextSymbol && c->Note == kTextSymDalSegno) || text == "D.S.")
            return 2;
        if (c->cellType == ctSymbol && c->Note == kSymCoda)
            return 3;
        if ((c->cellType == ctTextSymbol && c->Note == kTextSymDaCapo) || text == "D.C." ||
            (above && text == "DA CAPO"))
            return 4;
        if (above && (c->markType == mkVoltaFirstClosed || c->markType == mkVoltaFirst))
            return 5;
        if ((c->cellType == ctTextSymbol && c->Note == kTextSymFine) ||
            text.find("FINE") != std::string::npos)
            return 6;
        // A fermata counts as Fine only where the last group row holds a bar line in the same
        // column.
        if (c->cellType == ctSymbol && c->Note == kSymFermata) {
            const TCell* bar = CellAtAddress(column, last);
            if (bar && IsBarLineCell(*bar))
                return 6;
        }
        // Above the staff, the two Fine symbols count on a symbol cell only (a
        // Jianpu '5' or a repeat bar line is no Fine).
        if (above && c->cellType == ctSymbol && (c->Note == kSymFineHook || c->Note == kSymFineCorners))
            return 6;
        if ((c->cellType == ctTextSymbol && c->Note == kTextSymCoda) || text == "CODA")
            return 7;
        return 0;
    };
    for (int r = last + 1; r <= last + HighlightBelow && r < frmMainTQ->Rows; ++r) {
        const int m = markOf(r, false);
        if (m != 0 && m != previous)
            return m;
    }
    // This loop starts at the first group row itself and is clipped at row 0.
    for (int r = first; r >= std::max(first - HighlightAbove, 0); --r) {
        const int m = markOf(r, true);
        if (m != 0 && m != previous)
            return m;
    }
    return 0;
}

// Walks back from index, clamped to the last item, to the nearest keyboard item. Returns -1 when
// there is none or the list is empty.
int TPlayState::FindPreviousMarkerItem(int index) const {
    for (int i = std::min(index, static_cast<int>(PlayList.size()) - 1); i >= 0; --i)
        if (PlayList[static_cast<size_t>(i)].Kind == pkKeyboard)
            return i;
    return -1;
}

// Appends copies of items from+1 through to. Because to is clamped when the call starts, copies
// appended here are never copied again. For example, from=3 and to=6 copy items 4, 5 and 6. With
// move set, the copies take the given column and row.
void TPlayState::CopyPlayItems(int column, int row, int from, int to, bool move) {
    const int size = static_cast<int>(PlayList.size());
    to = std::min(to, size - 1);
    for (int i = std::max(from + 1, 0); i <= to; ++i) {
        TPlayItem copy = PlayList[static_cast<size_t>(i)];
        if (move) {
            copy.Col = column;
            copy.Row = row;
        }
        AppendPlayItem(PlayList, copy);
    }
}

// Appends a replay of the span kept in record k (clamped to 0 or 1). It returns true while the
// record stays open, that is for the Segno jump or when a Fine falls inside the span. Otherwise it
// also plays the coda, resets the record and returns false.
bool TPlayState::ReplayFromRecord(int k, int kind) {
    TJumpRecord& rec = JumpRecord[std::clamp(k, 0, 1)];
    const int size = static_cast<int>(PlayList.size());
    if (rec.Start < 0)
        return false;
    // A missing or out-of-range End replays up to the length the list had on entry.
    const int end = (rec.End >= 1 && rec.End <= size - 1 && rec.End >= rec.Start) ? rec.End : size;
    const int fine = (rec.Fine >= 1 && rec.Fine <= size - 1) ? rec.Fine : 0;
    auto copy = [this](int from, int to) { // items from .. to - 1, as they stand now
        for (int i = std::max(from, 0); i < to; ++i)
            AppendPlayItem(PlayList, TPlayItem(PlayList[static_cast<size_t>(i)]));
    };
    // A coda text jump replays everything before the segno. For example, Segno=4 copies items 0 to
    // 3.
    if (kind == 7 && rec.Segno > 0) {
        copy(0, std::min(rec.Segno, size));
        return true;
    }
    // Example: Start=2, Fine=6, size=10 copies items 2 to 5 and returns true with the record kept.
    copy(rec.Start, fine != 0 ? std::min(fine, end) : end);
    if (fine == 0 || fine >= end) {
        if (rec.Coda >= 1 && rec.Coda <= size && rec.Coda >= rec.Start) {
            // The coda stops at the Fine if the Fine lies after the coda, and otherwise at the
            // length on entry, so items appended above are not replayed again.
            const int last = (fine > rec.Coda) ? std::min(size, fine) : size;
            copy(rec.Coda, last);
        }
        // Start=-1 marks the record unused until a later mark opens it.
        rec.Start = -1;
        rec.End = rec.Coda = rec.Fine = 0;
        return false;
    }
    return true;
}

// Applies the repeat and navigation marks of a cell. Returns false only after one of the two
// repeat-copy symbols, and true in every other case.
bool TPlayState::HandleRepeatColumn(int column, int row) {
    const TCell* cell = CellAtAddress(column, row);
    if (!cell)
        return true;
    const int size = static_cast<int>(PlayList.size());
    const int note = cell->Note;
    // Opens record 1 at the current end of the list, and note 59 replays it.
    if (note == 58 || note == 173) {
        JumpRecord[1].Start = size;
        return true;
    }
    if (note == 59) {
        ReplayFromRecord(1, 0);
        return true;
    }
    // Copies the items after the previous keyboard item up through size-2 into this column. For
    // example, with size=12 and a keyboard item at 5, items 6 to 10 are copied and the newest item
    // is not.
    if ((cell->cellType == ctSymbol && note == 46) || note == 150) {
        const int from = FindPreviousMarkerItem(size - 2);
        if (from >= 0)
            CopyPlayItems(column, row, from, size - 2, true);
        return false;
    }
    if (cell->cellType == ctSymbol && note == 177) {
        const int m1 = FindPreviousMarkerItem(size - 2);
        // The second search starts two items before the first marker, and the copy starts from the
        // older marker when one is found.
        const int m2 = m1 >= 0 ? FindPreviousMarkerItem(m1 - 2) : -1;
        const int from = m2 >= 0 ? m2 : m1;
        if (from >= 0)
            CopyPlayItems(column, row, from, size - 2, true);
        return false;
    }
    // Unlike 58 and 173, this note then goes on to read the navigation marks.
    if (note == 61)
        JumpRecord[1].Start = size;
    int previous = 0;
    // At most two marks per column are handled, and the second must differ from the first.
    for (int pass = 0; pass < 2; ++pass) {
        const int r = FindNavigationMark(column, previous);
        if (r == 0)
            break;
        const int now = static_cast<int>(PlayList.size());
        TJumpRecord& nav = JumpRecord[0];
        switch (r) {
        case 1:
            nav.Start = now;
            nav.Segno = now;
            break;
        case 3:
            // The first coda mark closes the span, and a later one marks where the coda starts.
            if (nav.End == 0)
                nav.End = now;
            else
                nav.Coda = now;
            break;
        case 6:
            nav.Fine = now;
            break;
        case 2:
        case 4:
            ReplayFromRecord(0, r);
            break;
        case 5:
            // A first volta ends record 1, so the next replay of note 59 stops before it.
            JumpRecord[1].End = now;
            break;
        case 7:
            // The replay with kind 7 copies the items before the segno when a segno was seen.
            nav.Start = now;
            ReplayFromRecord(0, 7);
            break;
        default:
            break;
        }
        previous = r;
    }
    return true;
}

// --- ties ---

void TPlayState::ClearTies() {
    // A LastCol below 1 marks the record closed for ResolveTie and CheckTieStillOpen.
    for (TTieRecord& t : TieRecord)
        t.LastCol = 0;
}

// Opens the staff's tie for the item at itemIndex, but only when a slur mark sits at this row or
// the row above. Grace, staccato and wedge notes start no tie. The tie reaches the next note
// column in the row, and all slots of the item's notes are kept for matching.
void TPlayState::BeginTie(int itemIndex, int column, int row, int g) {
    const TCell* cell = CellAtAddress(column, row);
    if (!cell || !frmMainTQ || itemIndex < 0 || static_cast<size_t>(itemIndex) >= PlayList.size())
        return;
    if (IsGraceCell(*cell) || (cell->option & (kOptStaccato | kOptWedge)))
        return;
    if (!SlurAt(column, row) && !(row > 0 && SlurAt(column, row - 1)))
        return;
    int next = -1;
    for (int c = column + 1; c < frmMainTQ->Cols && next < 0; ++c)
        if (const TCell* n = CellAtAddress(c, row))
            if (PlayWest ? IsWestNoteCell(*n) : IsJianpuNoteCell(*n))
                next = c;
    // The last note of the row: the tie may go on at the start of the next
    // system (CheckTieStillOpen).
    if (next < 0)
        next = frmMainTQ->Cols;
    TTieRecord& t = TieRecord[TieIndex(g)];
    t.Item = itemIndex;
    t.LastCol = next;
    t.Page = frmMainTQ->CurPage;
    t.StartCol = column;
    t.StartRow = row;
    t.Stamp = static_cast<int>(PlayList.size());
    const TNoteSlots& notes = PlayList[static_cast<size_t>(itemIndex)].Notes;
    for (int k = 0; k < kPlayNoteSlots; ++k)
        t.Notes[k] = notes[k];
}

bool TPlayState::IsSameTiedPitch(const TPNote& stored, const TPNote& note) const {
    // The tie's notes are those of the whole column, every staff merged: only a
    // note of the same staff (its channel) goes on in this one.
    return stored.Octave == note.Octave && stored.Pitch == note.Pitch && stored.Channel == note.Channel;
}

// Always succeeds, so callers can chain it.
bool TPlayState::MarkSlotTied(TPNote& slot) const {
    slot.Tie = kTieContinues;
    return true;
}

// Walks back from the newest item to the nearest sounding slot with the same octave, pitch and
// channel, and adds added to its Length. Silent matching slots passed on the way are marked tied,
// and matches in zero-length note items are removed. If no sounding slot is found, nothing is
// changed and false is returned.
bool TPlayState::ExtendTiedNote(int column, int row, int added, const TPNote& note, int strike) {
    (void)column;
    (void)row;
    const int size = static_cast<int>(PlayList.size());
    // Silent tied pieces between the strike and this note (a note tied through
    // a chord whose other notes move) do not end the sound at their step, and
    // a release the held notes put there (the struck note outlasting its step,
    // or a bar line) is taken out: the sound goes on through the tie and ends
    // with its last piece.
    std::vector<TPNote*> between;
    std::vector<std::pair<size_t, int>> releases; // item, slot
    // A chain of ties goes on back to its strike, past the search's reach.
    const int first = std::max(std::min(size - kTieSearchItems, strike >= 0 ? strike : size), 0);
    // The walk keeps going past first while silent tied pieces wait for their strike.
    for (int i = size - 1; i >= 0 && (i >= first || !between.empty()); --i) {
        TPlayItem& item = PlayList[static_cast<size_t>(i)];
        const int n = NoteCount(item);
        for (int s = 0; s < n; ++s) {
            TPNote& slot = item.Notes[s];
            if (slot.Octave != note.Octave || slot.Pitch != note.Pitch || slot.Channel != note.Channel)
                continue;
            if (item.Kind == pkNotes && item.Duration <= 0) {
                releases.push_back({static_cast<size_t>(i), s});
                continue;
            }
            if (slot.Volume == 0) {
                between.push_back(&slot);
                continue;
            }
            slot.Length += added;
            for (TPNote* piece : between)
                MarkSlotTied(*piece);
            MarkSlotTied(slot);
            // Releases were gathered newest item first and ascending slot within an item, so the
            // reverse walk removes the slots of each item from the highest down.
            for (auto r = releases.rbegin(); r != releases.rend(); ++r) {
                const auto [at, k] = *r;
                PlayList[at].Notes.Remove(k);
            }
            return true;
        }
    }
    return false;
}

// For each stored note of the current layer, each sounding note in items with the same octave,
// pitch and channel lengthens the earlier note by its own length (or by 0 when TieLengthWritten is
// set) and is then silenced. The tie then moves on to the next note column if a slur goes on, and
// otherwise closes.
void TPlayState::ResolveTie(std::vector<TPlayItem>& items, int column, int row, int g) {
    TTieRecord& t = TieRecord[TieIndex(g)];
    if (t.Item < 0 || t.LastCol < 1 || column > t.LastCol)
        return;
    // A cell that sounds nothing (a dash, a dot, an empty spacing cell) stands
    // inside the tie: the tie goes on to the next note.
    if (items.empty())
        return;
    bool matched = false;
    for (int s = 0; s < kPlayNoteSlots && t.Notes[s].Pitch != -1; ++s) {
        const TPNote& stored = t.Notes[s];
        if (stored.Layer != CurLayer)
            continue;
        for (TPlayItem& item : items) {
            const int n = NoteCount(item);
            for (int k = 0; k < n; ++k) {
                TPNote& note = item.Notes[k];
                if (note.Volume == 0 || !IsSameTiedPitch(stored, note))
                    continue;
                // The tie's item index bounds how far back ExtendTiedNote must reach.
                if (ExtendTiedNote(column, row, TieLengthWritten ? 0 : note.Length, note, t.Item)) {
                    note.Volume = 0;
                    matched = true;
                }
            }
        }
    }
    (void)matched;
    const bool goesOn = SlurAt(column, row) || (row > 0 && SlurAt(column, row - 1));
    if (!goesOn) {
        t.LastCol = -1;
        return;
    }
    int next = -1;
    for (int c = column + 1; frmMainTQ && c < frmMainTQ->Cols && next < 0; ++c)
        if (const TCell* n = CellAtAddress(c, row))
            if (PlayWest ? IsWestNoteCell(*n) : IsJianpuNoteCell(*n))
                next = c;
    // With no later note in the row, next stays -1 and the tie closes, unlike in BeginTie, which
    // uses Cols.
    t.LastCol = next;
}

// Decides whether a tie carried to a new system goes on. It is closed first and reopened only if a
// slur mark comes before any note or rest in this row or the row above, within the leading
// columns. No note or rest may stand between that mark and its end either.
bool TPlayState::CheckTieStillOpen(int row, int g) {
    TTieRecord& t = TieRecord[TieIndex(g)];
    if (t.LastCol < 1 || !frmMainTQ)
        return false;
    t.LastCol = -1;
    const int limit = std::min(kTieSearchColumns, frmMainTQ->Cols);
    int markCol = -1, end = -1;
    for (int c = 0; c < limit && markCol < 0; ++c) {
        // The staff row is checked before the row above it in each column.
        for (int r : {row, row - 1}) {
            if (r < 0)
                continue;
            const TCell* cell = CellAtAddress(c, r);
            if (!cell)
                continue;
            if (IsNoteOrRestCell(*cell))
                return false;
            if (IsSlurMarkCell(*cell)) {
                markCol = c;
                end = cell->iEnd;
                t.StartRow = r;
                break;
            }
        }
    }
    if (markCol < 0)
        return false;
    for (int c = markCol + 1; c < std::min(end, limit); ++c)
        for (int r : {row, row - 1}) {
            const TCell* cell = r >= 0 ? CellAtAddress(c, r) : nullptr;
            if (cell && IsNoteOrRestCell(*cell))
                return false;
        }
    t.LastCol = end;
    return t.LastCol >= 0;
}

// --- octave marks ---

namespace {

// Open and closed forms give the same code: 1 and 2 are the 8 marks up and down, and 3 and 4 the
// 15 marks up and down.
int OctaveMarkCode(int markType) {
    switch (markType) {
    case mkOctave8Up: case mkOctave8UpOpen: return 1;
    case mkOctave8Down: case mkOctave8DownOpen: return 2;
    case mkOctave15Up: case mkOctave15UpOpen: return 3;
    case mkOctave15Down: case mkOctave15DownOpen: return 4;
    default: return 0;
    }
}

// Fills each octave mark's code from its column through its iEnd. An iEnd before the column counts
// as the column itself, and the range is clipped to the end of the list. For example, a mark at
// column 4 with iEnd 9 sets entries 4 to 9. Later columns and rows overwrite earlier ones.
void MarkBand(std::vector<int>& list, int top, int bottom, int rows) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows - 1);
    std::vector<const TCellRow*> band;
    for (int r = top; r <= bottom; ++r)
        band.push_back(RowAtAddress(r));
    for (int c = 0; c < static_cast<int>(list.size()); ++c)
        for (int r = top; r <= bottom; ++r)
            if (const TCell* cell = CellOfRow(band[static_cast<size_t>(r - top)], c)) {
                const int code = OctaveMarkCode(cell->markType);
                if (code == 0)
                    continue;
                const int end = std::min(std::max<int>(cell->iEnd, c), static_cast<int>(list.size()) - 1);
                for (int k = c; k <= end; ++k)
                    list[static_cast<size_t>(k)] = code;
            }
}

} // namespace

void TPlayState::CollectOctaveMarks() {
    if (!frmMainTQ)
        return;
    const size_t cols = static_cast<size_t>(std::max(frmMainTQ->Cols, 0));
    // Every staff list is cleared, including those beyond the staves read below.
    for (auto& list : OctaveShifts)
        list.assign(cols, 0);
    const size_t n = std::min(GroupRows.size(), static_cast<size_t>(kPlayStaves));
    for (size_t g = 0; g < n; ++g) {
        const int row = GroupRows[g].row;
        // Each staff's band reaches halfway to its neighbours. With staff rows 10 and 20, staff 0
        // reads down to row 15 and staff 1 reads up from row 15, so row 15 is read for both.
        const int above = g == 0 ? HighlightAbove : (row - GroupRows[g - 1].row + 1) / 2;
        const int below = g + 1 == n ? HighlightBelow : (GroupRows[g + 1].row - row) / 2;
        MarkBand(OctaveShifts[g], row - above, row + below, frmMainTQ->Rows);
    }
}

void TPlayState::CollectRowOctaveMarks(int row) {
    if (!frmMainTQ)
        return;
    // Only the first list is reset, so the lists of the other staves keep what they held.
    OctaveShifts[0].assign(static_cast<size_t>(std::max(frmMainTQ->Cols, 0)), 0);
    MarkBand(OctaveShifts[0], row - HighlightAbove, row + HighlightBelow, frmMainTQ->Rows);
}

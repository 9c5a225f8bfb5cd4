// Western cells to play items: note lengths under dots, tuplets, overrides and
// tempo; pitches of note heads under clef, key signature and the bar's accidentals.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQNoteLetter.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "play/modTQMIDI.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayList.h"
#include "play/modTQPlayState.h"

namespace {

// Turns Western notation cells into play items and sounds clicked notes. WestCellToItems drives
// it: WestStepDuration sets the step length first, and then WestCellNotes fills pitches, because
// WestNotePitch copies item.Duration into each note's length. A length comes from the note value
// or a play override, then dots, the staff's active tuplet and its fermata, scaled by the tempo. A
// pitch comes from the head's line under the staff's clef and clef shift, with an accidental from
// the head itself, the bar's remembered ones or the key table. AuditionWestClick rebuilds the clef
// and key state from the row left of a click and plays notes directly through SoundWestNote.
constexpr int kDrumClef = -4;
constexpr int kKeyResetClef = -15;

// Pitch classes of the scale steps C..B: natural, sharp, double sharp, flat, double flat.
constexpr int kStepTable[7][5] = {
    {0, 1, 2, 11, 10}, {2, 3, 4, 1, 0}, {4, 5, 6, 3, 2}, {5, 6, 7, 4, 3},
    {7, 8, 9, 6, 5},   {9, 10, 11, 8, 7}, {11, 0, 1, 10, 9},
};

// Semitones of a Western accidental code: 1 +1, 2 -1, 5 -2, 6 +2, else none.
int WestCodeSemitones(int code) {
    switch (code) {
    case 1: return 1;
    case 2: return -1;
    case 5: return -2;
    case 6: return 2;
    default: return kNoAccidental;
    }
}

// The result always lies in [0, m) for a positive m: Mod(-3, 7) is 4, where -3 % 7 alone gives -3.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// A negative staff, or no group rows, gives null. Otherwise the index wraps, first by kPlayStaves
// and then by the row count, so an index past the rows reuses an earlier record instead of
// failing.
const TGroupData* StaffRecord(int staff) {
    if (staff < 0 || GroupRows.empty())
        return nullptr;
    return &GroupRows[static_cast<size_t>(staff % kPlayStaves) % GroupRows.size()];
}

// The staff's header clef cell: layer 0, current page.
const TCell* StaffClefCell(const TGroupData& g) { return CellAtAddress(g.clefColumn, g.row, -1, 0); }

// Callers treat false as "no notes": a missing main form or an item outside the grid makes nothing
// sound.
bool OnPage(const TPlayItem& item) {
    return frmMainTQ && item.Col >= 0 && item.Col < frmMainTQ->Cols && item.Row >= 0 && item.Row < frmMainTQ->Rows;
}

} // namespace

// Rest codes from kRestWhole to kRest128th shift down by kRestCodeOffset to the matching note
// value, and the longest rest becomes a breve. Any other code passes through unchanged.
int WestRestValue(int code) {
    if (code >= kRestWhole && code <= kRest128th)
        return code - kRestCodeOffset;
    if (code == kRestLongest)
        return kWestBreve;
    return code;
}

int TPlayState::PlayUnitsOfValue(int value, uint32_t option) const {
    // trunc(1280 / (2^(value - 1) x 0.25)), within 32 bits, at the tempo
    // rounded to the nearest unit: a truncated 16th at a fast tempo loses
    // nearly a unit, and a run of them drifts from the other staves and the file.
    const double raw =
        double{kPlayUnitsPerQuarter} / (std::ldexp(1.0, std::clamp(value, -20, 200) - 1) * 0.25);
    // Capping before the cast keeps a huge raw value from a very negative note value inside int64.
    const int64_t u = static_cast<int64_t>(std::min(raw, 2.0e9));
    const int64_t tempo = std::max(PlayTempo, 1);
    // Tenuto lengthens by 5%, and adding tempo/2 rounds to the nearest unit. With u 1280 at tempo
    // 100: (128000 + 50) / 100 = 1280, or 1344 with tenuto.
    const int64_t scaled = (u * ((option & kOptTenuto) ? 105 : 100) + tempo / 2) / tempo;
    return static_cast<int>(std::min<int64_t>(scaled, INT32_MAX));
}

// A playDur of 9 means silence. A ones digit other than 0 replaces the note value, while a
// multiple of 10 keeps the cell's own value. Any override skips dots, tuplets and fermatas.
int TPlayState::WestCellDuration(int column, const TCell& cell, int staff) {
    int value = cell.Note;
    const bool overridden = cell.playDur != 0;
    if (overridden) {
        if (cell.playDur == 9)
            return 0;
        if (cell.playDur % 10 != 0)
            value = cell.playDur % 10;
    }
    int64_t u = PlayUnitsOfValue(value, cell.option);
    // Value 1 flagged as a breve doubles the whole-note length.
    if (value == 1 && (cell.option & kOptBreve))
        u *= 2;
    if (overridden)
        return static_cast<int>(u);
    // From 400 units, double-dotted gives 400 + 300 = 700 and dotted gives 600.
    if (cell.option & kOptDoubleDotted)
        u += 3 * u / 4;
    else if (cell.option & kOptDotted)
        u += u / 2;
    if (staff >= 0 && staff < kPlayStaves) {
        // Layer 1 uses the second bank of tuplet records, so the two layers count their tuplets
        // apart. Each call for a column inside the tuplet counts Left down once.
        TTupletRec& t = ActiveTuplet[(CurLayer == 1 ? kPlayStaves : 0) + staff];
        if (column <= t.LastCol) {
            const int ticked = TickedTupletUnits(t, column);
            // Without ticked file time the length is scaled by the tuplet factor and rounded up.
            u = ticked >= 0 ? ticked : static_cast<int64_t>(std::ceil(static_cast<double>(u) * t.Factor));
            --t.Left;
        }
        // The fermata factor applies to both tuplet and plain notes, but only for staves in range.
        u = static_cast<int64_t>(static_cast<double>(u) * FermataFactor(column, staff));
    }
    return static_cast<int>(std::clamp<int64_t>(u, INT32_MIN, INT32_MAX));
}

int TPlayState::TickedTupletUnits(const TTupletRec& t, int column) const {
    // A fifth of a beat is no whole tick of a file (144 a quarter): the note
    // ends on the tick nearest to its time in the group, and lasts the play
    // units of those ticks at the tempo.
    if (t.TickedCount == 0 || column < t.FirstCol || column > t.LastCol)
        return -1;
    // The tuplet's own row on the current layer supplies the lengths before the note and of the
    // note itself.
    const TCellRow* cells = RowAtAddress(t.Row, -1, CurLayer);
    long before = 0, own = 0;
    if (!cells || !TupletTimeAt(*cells, t.FirstCol, t.LastCol, column, before, own))
        return -1;
    constexpr double kLengthsPerQuarter = 256.0;   // TupletTimeAt's lengths
    constexpr double kTimeOfNotes = 4.0;           // the notes sound in the time of four (TupletFactor)
    constexpr double kUnitsPerQuarterAt1 = kQuarterUnitsAtTempoOne; // a quarter at play tempo t (StepTicks)
    // With 144 ticks a quarter and a count of 5, this is 4/5 x 144 / 256 = 0.45 ticks per length.
    // Both ends are rounded on their own, so the group's notes add up to the rounded group end
    // without drift.
    const double ticksPerLength = kTimeOfNotes / t.TickedCount * kTicksPerQuarter / kLengthsPerQuarter;
    const int64_t from = std::llround(static_cast<double>(before) * ticksPerLength);
    const int64_t to = std::llround(static_cast<double>(before + own) * ticksPerLength);
    // Converts the note's whole ticks back to play units at the current tempo, at least 1.
    return static_cast<int>(std::llround(static_cast<double>(to - from) * kUnitsPerQuarterAt1 /
                                         (static_cast<double>(std::max(PlayTempo, 1)) * kTicksPerQuarter)));
}

void TPlayState::WestStepDuration(int column, const TCell& cell, TPlayItem& item, int staff) {
    int u;
    // A rest with no override is measured on a copy whose code has been turned into a note value.
    // The cell itself stays unchanged.
    if (IsWestRestCell(cell) && cell.playDur == 0) {
        TCell c = cell;
        c.Note = WestRestValue(c.Note);
        u = WestCellDuration(column, c, staff);
    } else {
        u = WestCellDuration(column, cell, staff);
    }
    // A Duration below 1 counts as unset. Otherwise the item keeps the shorter of the two lengths.
    if (item.Duration < 1 || u < item.Duration)
        item.Duration = u;
}

int TPlayState::ApplyAccidental(int natural, int sharp, int dsharp, int flat, int dflat, int semitones, int staff) {
    // Each staff has its own carry. It is reset on every call, so WestPitchFromLine reads only
    // this note's octave change.
    int& carry = OctaveCarry[std::clamp(staff, 0, kPlayStaves - 1)];
    carry = 0;
    int pc = natural;
    switch (semitones) {
    case -1:
        pc = flat;
        // A flat on C wraps to B (11), which belongs to the octave below, so the carry is -1.
        carry = natural == 0 ? -1 : 0;
        break;
    case -2:
        pc = dflat;
        carry = natural == 0 ? -1 : 0;
        break;
    case 1:
        pc = sharp;
        // A sharp on B wraps to C, in the octave above.
        carry = natural == 11 ? 1 : 0;
        break;
    case 2:
        pc = dsharp;
        carry = (natural == 11 || natural == 10) ? 1 : 0;
        break;
    default:
        break;
    }
    // The tonic transposes the pitch class. E.g. pitch class 9 plus tonic 5 is 14, which becomes 2
    // with one more octave of carry.
    int p = static_cast<uint8_t>(pc + KeyTonic);
    if (p >= 12) {
        carry += 1;
        p %= 12;
    }
    return p;
}

void TPlayState::WestPitchFromLine(int line, int semitones, TPNote& note, int staff) {
    int c = GetClefCPos(CurClef);
    const TGroupData* g = StaffRecord(staff);
    // A staff with the key-reset clef ignores accidentals and takes its C position from the clef
    // in the column before its header. At column 0 that position is 0.
    if (g && g->clef == kKeyResetClef) {
        semitones = 0;
        c = g->clefColumn > 0 ? GetClefCPos(GetClefCodeAt(g->clefColumn - 1, g->row)) : 0;
    }
    // Each line downward is one scale step up: a line equal to the clef's C position gives step 0,
    // C, and one line less gives D.
    const int step = Mod(70 - line + c, 7);
    // Whole octaves below the lowest one counted from (a note far under the
    // staff) round down, not toward it.
    const int steps = 28 - line + c;
    // steps 28 is octave 0. steps -1 gives -((6 + 1) / 7) - 4 = -5, the floor, whereas plain
    // division would give -4.
    note.Octave = static_cast<int8_t>((steps >= 0 ? steps / 7 : -((6 - steps) / 7)) - 4);
    const int* row = kStepTable[step];
    note.Pitch = static_cast<int8_t>(ApplyAccidental(row[0], row[1], row[2], row[3], row[4], semitones, staff));
    note.Octave = static_cast<int8_t>(note.Octave + OctaveCarry[std::clamp(staff, 0, kPlayStaves - 1)]);
}

int TPlayState::WestAccidental(uint32_t attr, int line, int clef, int clefShift, int staff) {
    // Precedence: a head's own accidental (attr all ones counts as none), then one earlier in the
    // bar on that line, then the key signature. A written accidental is remembered so later notes
    // on the line in the bar reuse it.
    if ((attr & kAccidMask) != 0 && attr != 0xFFFFFFFFu) {
        const int code = static_cast<int>(attr & kAccidMask);
        RememberAccidentalCode(code, line, clef, staff);
        return WestCodeSemitones(code);
    }
    const int found = FindMeasureAccidental(line, clef, staff);
    if (found != kNoAccidental)
        return found;
    // The clef shift counts twice here, just as WestPitchFromLine lowers the line by 2 x
    // clefShift.
    const int step = Mod(70 - line + GetClefCPos(CurClef) + 2 * clefShift + 2, 7);
    // Only key entries 1 and 2 give a sharp or a flat. Any other entry maps through code 0 to no
    // accidental.
    return WestCodeSemitones(KeyAccidentals[step] == 1 ? 1 : KeyAccidentals[step] == 2 ? 2 : 0);
}

bool TPlayState::WestNotePitch(int slot, const TCell& cell, TPlayItem& item, int line, uint32_t attr, int staff) {
    if (!OnPage(item) || slot < 0 || slot >= kPlayNoteSlots)
        return false;
    const int st = std::clamp(staff, 0, kPlayStaves - 1);
    int mark = 0;
    // Octave-mark codes 0 to 4 map to shifts 0, +1, -1, +2 and -2. Any other code, or a column
    // past the marks, means no shift.
    if (static_cast<size_t>(item.Col) < OctaveShifts[st].size()) {
        static constexpr int kShift[5] = {0, 1, -1, 2, -2};
        const int m = OctaveShifts[st][static_cast<size_t>(item.Col)];
        mark = (m >= 0 && m <= 4) ? kShift[m] : 0;
    }
    TPNote& note = item.Notes[slot];
    // The note's own adjustment under the staff's dynamics at this column.
    note.Volume = NoteVolume(cell);
    note.Velocity = NoteVelocity(cell);
    note.Channel = static_cast<int8_t>(staff);
    note.Layer = static_cast<int8_t>(CurLayer);
    // The length starts as the step's duration. A zero duration skips the tie search.
    note.Length = item.Duration;
    if (item.Duration > 0) {
        // A tie: a slur mark at the note (its row or the row above) whose first
        // Western note to the right, near the mark's end, stands on the same line.
        // The partner is looked for in the note's own row, where Western notes are.
        // The item is filed under the group's first row; the note stands in its
        // staff's row.
        const TGroupData* own = StaffRecord(staff);
        const int noteRow = own ? own->row : item.Row;
        // The first of the two rows that holds a slur mark ends the search, even when it finds no
        // partner.
        for (int markRow : {noteRow, noteRow - 1}) {
            const TCell* m = CellAtAddress(item.Col, markRow);
            if (!m || !IsSlurMarkCell(*m))
                continue;
            const int end = m->iEnd;
            for (int col = item.Col + 1; col <= end + 1 && col < frmMainTQ->Cols; ++col) {
                const TCell* p = CellAtAddress(col, noteRow);
                if (!p || !(IsWestNoteCell(*p) || IsWestRestCell(*p)))
                    continue;
                // A rest between them: no tie.
                // Only the chord's note on that line is lengthened: its other
                // notes end with their own step or are tied by the play list.
                const float noteLine = cell.yAdj - static_cast<float>(static_cast<int>(cell.yAdj) - line);
                if (IsWestNoteCell(*p) && col >= end - 1 && p->westChordArray().empty() && p->yAdj == noteLine)
                    note.Length += WestCellDuration(col, *p, staff);
                break;
            }
            break;
        }
    }
    const TGroupData* g = StaffRecord(staff);
    // A drum staff gets pitch 0 and octave 0 with the percussion flag, and no accidental is looked
    // up.
    if (g && g->clef == kDrumClef) {
        note.Octave = 0;
        note.Pitch = 0;
        note.Percussion = true;
        return true;
    }
    int clefShift = 0;
    // The header clef's vertical offset, rounded, moves every line by two per unit before the
    // pitch is found.
    if (g)
        if (const TCell* clefCell = StaffClefCell(*g))
            clefShift = static_cast<int>(std::lround(clefCell->yAdj));
    const int clef = g ? g->clef : CurClef;
    int s = WestAccidental(attr, line, clef, clefShift, staff);
    // On a page with a jianpu twin, layer 0 with no accidental borrows the one on the layer-1
    // Western note in the same cell.
    if (s == kNoAccidental && frmMainTQ->HasJianpuPage() && CurLayer == 0) {
        const TCell* other = CellAtAddress(item.Col, item.Row, -1, 1);
        if (other && IsWestNoteCell(*other))
            s = WestAccidental(other->Attr, line, clef, clefShift, staff);
    }
    WestPitchFromLine(line - 2 * clefShift, s, note, staff);
    note.Octave = static_cast<int8_t>(note.Octave + mark);
    // A rest still gets a pitch, but at volume 0.
    if (IsWestRestCell(cell))
        note.Volume = 0;
    return true;
}

int TPlayState::WestCellNotes(TPlayItem& item, const TCell& cell, int staff) {
    if (!OnPage(item))
        return 0;
    if (const TGroupData* g = StaffRecord(staff)) {
        // When the staff's clef or key differs from the current state, the key accidental table is
        // reloaded from the staff's header clef cell before any pitch is read.
        if (g->isWest && (g->clef != CurClef || g->keyCode != CurKeyCode)) {
            if (const TCell* clefCell = StaffClefCell(*g))
                SetKeyAccidTable(*clefCell);
            CurClef = g->clef;
            CurKeyCode = g->keyCode;
        }
    }
    int count = 0;
    // Only a head whose stem and head are both hidden is skipped. Hiding just one still sounds.
    const bool hidden = (cell.option & kOptHideStem) && (cell.option & kOptHideHead);
    if (!hidden && !IsWestRestCell(cell)) {
        int line = static_cast<int>(cell.yAdj);
        count += WestNotePitch(0, cell, item, line, cell.Attr, staff) ? 1 : 0;
        for (size_t k = 0; k < cell.westChordArray().size() && k + 1 < kPlayNoteSlots; ++k) {
            line -= cell.westChordArray()[k].interval;
            count += WestNotePitch(static_cast<int>(k) + 1, cell, item, line, cell.westChordArray()[k].attr, staff) ? 1 : 0;
        }
    }
    // A pitch of -1 marks the end of the notes when a slot is free.
    if (count < kPlayNoteSlots)
        item.Notes[count].Pitch = -1;
    item.Row = GroupStartRow(staff);
    return count;
}

void TPlayState::WestCellToItems(const TCell& cell, std::vector<TPlayItem>& list, int column, int row, int staff) {
    TPlayItem tmpl;
    tmpl.Kind = pkNotes;
    tmpl.Volume = 127;
    tmpl.Hold = Echo;
    tmpl.Page = frmMainTQ ? frmMainTQ->CurPage : 0;
    tmpl.Col = column;
    tmpl.Row = row;
    const size_t first = list.size();
    const int n = static_cast<int>(cell.CompressNotes().size());
    // A plain cell gives one item, or none when it has no notes to sound.
    if (n == 0) {
        TPlayItem item = tmpl;
        WestStepDuration(column, cell, item, staff);
        if (WestCellNotes(item, cell, staff) == 0)
            return;
        // Under the group or all-staff play rules the item is filed under the first group row.
        if ((PlayRule == prGroupStaff || PlayRule == prAllStaffs) && !GroupRows.empty())
            item.Row = GroupRows.front().row;
        AppendPlayItem(list, item);
        // A grace note written as a note of its own: it sounds before the beat.
        if (IsGraceCell(cell) || (cell.option & kOptGrace))
            BorrowGraceTime(list, first, staff);
        return;
    }
    bool made = false;
    for (int k = 0; k < n; ++k) {
        // Compressed entries with codes past kWest256th are not notes and are skipped.
        if (cell.CompressNotes()[static_cast<size_t>(k)].code > kWest256th)
            continue;
        TCell note;
        MakeCompressNoteCell(cell, k, note);
        note.CompressNotes().clear();
        note.westChordArray().clear();
        // Runs of fewer than three use value 5 and then halve the duration. Longer runs use value
        // 6 at full length.
        note.Note = n < 3 ? 5 : 6;
        TPlayItem item = tmpl;
        WestStepDuration(column, note, item, staff);
        WestCellNotes(item, note, staff);
        if (n < 3)
            item.Duration /= 2;
        // Every head takes the final, halved duration and the compressed note's own volume and
        // velocity.
        const int count = NoteCount(item);
        for (int i = 0; i < count; ++i) {
            item.Notes[i].Length = item.Duration;
            item.Notes[i].Volume = NoteVolume(note);
            item.Notes[i].Velocity = NoteVelocity(note);
        }
        made = true;
        AppendPlayItem(list, item);
    }
    // The grace notes take their time from the step before them.
    if (made)
        BorrowGraceTime(list, first, staff);
}

void TPlayState::AuditionWestClick(int column, int row, bool allStaves) {
    GetRowGroup(row, -1);
    if (allStaves && GroupRows.size() > 1) {
        // The loop runs over a copy, so it does not depend on GroupRows staying the same while
        // notes sound. Drum staves are skipped.
        const std::vector<TGroupData> staves = GroupRows;
        for (const TGroupData& g : staves)
            if (g.clef != kDrumClef)
                AuditionWestCell(column, g.row);
        return;
    }
    AuditionWestCell(column, row);
}

void TPlayState::AuditionWestCell(int column, int row) {
    if (!frmMainTQ)
        return;
    const TCell* clicked = CellAtAddress(column, row);
    if (!clicked)
        return;
    const bool twin = frmMainTQ->HasJianpuPage();
    // On a page with a twin, a click on a non-Western cell falls back to the other layer's cell.
    if (!IsWestNoteCell(*clicked)) {
        if (!twin)
            return;
        clicked = CellAtAddress(column, row, -1, 1 - CurLayer);
        if (!clicked || !IsWestNoteCell(*clicked))
            return;
    }
    // The clef, key and octave state are reset so nothing carries over from playback or an earlier
    // click.
    CurClef = -1;
    CurKeyCode = 0;
    KeyOctave = 0;
    int staff = 0;
    // The staff is the last group whose row matches, or 0 when none does.
    for (size_t i = 0; i < GroupRows.size(); ++i)
        if (GroupRows[i].row == row)
            staff = static_cast<int>(i);
    // The key table from the row's clef left of the click; the clef decides the pitches.
    int clefCol = column;
    // FindClefLeft moves clefCol to the clef's column; a negative column means none was found and
    // the key table is cleared.
    const int clef = FindClefLeft(clefCol, row);
    const TCell* clefCell = clefCol >= 0 ? CellAtAddress(clefCol, row, -1, 0) : nullptr;
    if (clefCell) {
        SetKeyAccidTable(*clefCell);
        CurClef = clef;
        // key-accidental symbols written between the header and the click change the key
        for (int c = clefCol + 1; c < column; ++c) {
            const TCell* symbol = CellAtAddress(c, row, -1, 0);
            if (symbol && symbol->cellType == ctSymbol && IsKeyAccidentalCode(symbol->Note))
                SetKeyAccidental(symbol->Note, *symbol, *clefCell);
        }
    } else {
        ClearKeyAccidTable();
    }
    auto soundAt = [&](const TCell& cell) {
        std::vector<TCell> notes;
        if (!cell.westChordArray().empty()) {
            // A chord gives its head plus each chord note, one more than the chord array's size.
            for (int k = 0; k <= static_cast<int>(cell.westChordArray().size()); ++k) {
                TCell one;
                ExtractChordNote(cell, k, one);
                notes.push_back(one);
            }
        } else if (!cell.CompressNotes().empty()) {
            for (int k = 0; k < static_cast<int>(cell.CompressNotes().size()); ++k) {
                if (cell.CompressNotes()[static_cast<size_t>(k)].code > kWest256th)
                    continue;
                TCell one;
                MakeCompressNoteCell(cell, k, one);
                one.CompressNotes().clear();
                notes.push_back(one);
            }
        } else if (IsWestNoteCell(cell)) {
            notes.push_back(cell);
        }
        for (TCell& one : notes) {
            // An accidental carried earlier in the bar on this line replaces the note's own
            // accidental bits.
            const int carried = FindBarAccidental(column, row, static_cast<int>(one.yAdj));
            if (carried > 0)
                one.Attr = (one.Attr & ~kAccidMask) | static_cast<uint32_t>(carried & 0xF);
            SoundWestNote(one, staff);
        }
    };
    soundAt(*clicked);
    // On a twin page the other layer's cell also sounds. CurLayer is flipped for the lookup and
    // then restored.
    if (twin) {
        const int saved = CurLayer;
        CurLayer = 1 - CurLayer;
        if (const TCell* other = CellAtAddress(column, row))
            soundAt(*other);
        CurLayer = saved;
    }
}

void TPlayState::SoundWestNote(const TCell& cell, int staff) {
    // The tonic is set to 0, so an auditioned pitch is not transposed.
    KeyTonic = 0;
    const int line = static_cast<int>(cell.yAdj);
    int clefShift = 0;
    if (const TGroupData* g = StaffRecord(staff))
        if (const TCell* clefCell = StaffClefCell(*g))
            clefShift = static_cast<int>(std::lround(clefCell->yAdj));
    const int s = WestAccidental(cell.Attr, line, CurClef, clefShift, staff);
    TPNote note;
    WestPitchFromLine(line - 2 * clefShift, s, note, staff);
    int mark = 0;
    const int col = frmMainTQ ? frmMainTQ->SelCol0 : 0;
    // The octave mark is read from staff 0 at the selection's first column, not from the note's
    // own staff.
    if (col >= 0 && static_cast<size_t>(col) < OctaveShifts[0].size()) {
        static constexpr int kShift[5] = {0, 1, -1, 2, -2};
        const int m = OctaveShifts[0][static_cast<size_t>(col)];
        mark = (m >= 0 && m <= 4) ? kShift[m] : 0;
    }
    const int octave = note.Octave + mark + KeyOctave;
    TPlayerHooks& h = PlayerHooks();
    if (h.PressKey)
        h.PressKey(note.Pitch, octave);
    // The note-on uses the main volume hook when set, or 127 otherwise.
    if (frmMIDI)
        frmMIDI->MidiNoteOn(octave, note.Pitch, h.MainVolume ? h.MainVolume() : 127);
}

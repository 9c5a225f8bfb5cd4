// One staff group into play items, column by column: every staff's items of a
// column are laid over the items of the staves above, so that notes starting
// together share one step and the shortest step decides when the next column
// begins.
#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"
#include "render/modTQMainView.h"

namespace {

constexpr float kPairedLowerFactor = 0.7f;
constexpr float kPairedLowerChordFactor = 0.6f;

bool NoteOrRest(const TCell* c) { return c && IsNoteOrRestCell(*c); }

// Staff letter (0 A .. 6 G) of a staff position under a clef cell.
int LetterOf(const TCell& clef, int position) {
    const int v = GetClefCPos(clef.Note) - position + 2 * static_cast<int>(std::lround(clef.yAdj)) + 72;
    return ((v % 7) + 7) % 7;
}

// A sharp, flat or natural symbol written in a Western staff changes the key
// table for that letter from its column on.
void ApplyKeyAccidentalSymbols(int column) {
    for (const TGroupData& g : GroupRows) {
        if (!g.isWest)
            continue;
        const TCell* sym = CellAtAddress(column, g.row);
        if (!sym || sym->cellType != ctSymbol || !IsKeyAccidentalCode(sym->Note))
            continue;
        const TCell* clef = CellAtAddress(g.clefColumn, g.row);
        if (!clef || !IsClefCell(*clef))
            continue;
        const int letter = LetterOf(*clef, static_cast<int>(std::lround(sym->yAdj)));
        KeyAccidentals[letter] = static_cast<int8_t>(sym->Note == kSymSharp  ? 1
                                                     : sym->Note == kSymFlat ? 2
                                                                             : 0);
    }
}

// The column of the note that the grace notes at (column, row) lead to: the
// next note of the row that is no grace note itself, over bar lines; the grace
// notes' own column when a rest or the end of the row comes first.
int GraceMainColumn(int column, int row) {
    const int cols = frmMainTQ ? frmMainTQ->Cols : 0;
    for (int c = column + 1; c < cols; ++c) {
        const TCell* next = CellAtAddress(c, row);
        if (!next || !IsNoteOrRestCell(*next) || IsGraceLeadCell(*next))
            continue;
        return IsNoteCell(*next) ? c : column;
    }
    return column;
}

} // namespace

uint8_t TPlayState::NoteVolume(const TCell& cell) const {
    return static_cast<uint8_t>(std::clamp(RoundToInt(GetNotesVolAdj(cell) * static_cast<double>(VolumeFactor)), 0, 255));
}

uint8_t TPlayState::NoteVelocity(const TCell& cell) const {
    return static_cast<uint8_t>(
        std::clamp(RoundToInt(GetNotesVolAdj(cell) * 1.27 * static_cast<double>(VolumeFactor)), 0, 127));
}

bool TPlayState::StaffCellItems(int column, int row, std::vector<TPlayItem>& items, int staff) {
    const TCell* found = PeekCell(column, row);
    if (!found)
        return false;
    const TCell& cell = *found;
    const size_t s = static_cast<size_t>(std::clamp(staff, 0, kPlayStaves - 1));
    if (IsClefCell(cell)) {
        if (s < GroupRows.size()) {
            TGroupData& g = GroupRows[s];
            if (cell.Note == kClefNoKey) {
                const int left = FindClefColLeft(column, row);
                const TCell* lc = left >= 0 ? CellAtAddress(left, row) : nullptr;
                if (lc)
                    g.clef = static_cast<int16_t>(lc->Note);
                g.keyCode = 0;
            } else {
                g.clef = static_cast<int16_t>(cell.Note);
                g.keyCode = static_cast<uint8_t>(cell.Attr & 0xF);
            }
            g.displayBits = static_cast<uint8_t>(cell.playDur & 0xFF);
            g.clefColumn = column;
            g.row = row;
        }
        return false;
    }
    // Volume factor of the cell; grace notes sound as loud as their main note.
    const int volumeColumn = IsGraceLeadCell(cell) ? GraceMainColumn(column, row) : column;
    float factor = 1.0f;
    if (s < GroupRows.size() && volumeColumn >= 0 && static_cast<size_t>(volumeColumn) < StaffVolume[s].size())
        factor = static_cast<float>(StaffVolume[s][static_cast<size_t>(volumeColumn)]) / 127.0f;
    if (s > 0 && s < GroupRows.size() && GroupRows[s - 1].hasSystemMark)
        factor *= cell.westChordArray().empty() && cell.CompressNotes().empty() ? kPairedLowerFactor
                                                                            : kPairedLowerChordFactor;
    VolumeFactor = factor;
    BuildStaffCellItems(column, row, items, staff, !items.empty());
    ShiftStaffOctave(items, staff);
    TieLengthWritten = s < GroupRows.size() && GroupRows[s].isWest && WestTieAlreadyLengthened(column, row, staff);
    ResolveTie(items, column, row, staff);
    TieLengthWritten = false;
    // The page's Jianpu twin at the same place.
    if (frmMainTQ && frmMainTQ->HasJianpuPage() && IsValidCellPos(column, row)) {
        const int saved = CurLayer;
        CurLayer = 1;
        const TCell* twin = CellAtAddress(column, row);
        if (twin && IsNoteOrRestCell(*twin))
            BuildStaffCellItems(column, row, items, staff, !items.empty());
        CurLayer = saved;
    }
    return !items.empty();
}

// The Western note builder lengthens a note whose slur mark ends at a note of
// the same line by that note's value; the tie then only silences the second note.
bool TPlayState::WestTieAlreadyLengthened(int column, int row, int staff) const {
    const TTieRecord& t = TieRecord[(CurLayer == 1 ? kPlayStaves : 0) + std::clamp(staff, 0, kPlayStaves - 1)];
    if (t.Item < 0 || t.LastCol < 1 || column > t.LastCol || !frmMainTQ)
        return false;
    const TCell* start = CellAtAddress(t.StartCol, row);
    const TCell* here = CellAtAddress(column, row);
    if (!start || !here || !IsWestNoteCell(*here) || !here->westChordArray().empty())
        return false;
    // The note of the starting chord on the line of this one was lengthened.
    float line = start->yAdj;
    bool sameLine = here->yAdj == line;
    for (const TWestChord& item : start->westChordArray()) {
        line -= static_cast<float>(item.interval);
        sameLine = sameLine || here->yAdj == line;
    }
    if (!sameLine)
        return false;
    for (int markRow : {row, row - 1}) {
        const TCell* m = markRow >= 0 ? CellAtAddress(t.StartCol, markRow) : nullptr;
        if (!m || !IsSlurMarkCell(*m))
            continue;
        for (int col = t.StartCol + 1; col <= m->iEnd + 1 && col < frmMainTQ->Cols; ++col) {
            const TCell* p = CellAtAddress(col, row);
            if (p && (IsWestNoteCell(*p) || IsWestRestCell(*p)))
                return col == column && col >= m->iEnd - 1;
        }
        return false;
    }
    return false;
}

void TPlayState::AlignDottedPair(int column, int staff) {
    if (GroupRows.size() < 2 || staff < 0 || static_cast<size_t>(staff) >= GroupRows.size() || PlayList.empty())
        return;
    const int row0 = GroupRows[0].row;
    const int rowS = GroupRows[static_cast<size_t>(staff)].row;
    const int cols = frmMainTQ ? frmMainTQ->Cols : 0;
    auto bar0 = [&](int c) {
        const TCell* cell = CellAtAddress(c, row0);
        return cell && IsBarLineCell(*cell);
    };
    int left = column - 1;
    while (left >= 1 && !bar0(left) &&
           !(NoteOrRest(CellAtAddress(left, row0)) && NoteOrRest(CellAtAddress(left, rowS))))
        --left;
    left = std::max(left, 0);
    int right = column + 1;
    while (right < cols - 1 && !bar0(right) && !NoteOrRest(CellAtAddress(right, row0)))
        ++right;
    int sum0 = 0, sumS = 0;
    for (int c = left; c < right; ++c) {
        if (const TCell* a = CellAtAddress(c, row0); NoteOrRest(a))
            sum0 += GetCellTicks(*a);
        if (const TCell* b = CellAtAddress(c, rowS); NoteOrRest(b))
            sumS += GetCellTicks(*b);
    }
    if (sum0 >= sumS)
        return;
    const int level = static_cast<int>(std::trunc(5.0 - std::log2(static_cast<double>(sumS - sum0))));
    const TCell* c0 = CellAtAddress(column, row0);
    PlayList.back().Duration = PlayUnitsOfValue(level, c0 ? c0->option : 0);
}

void TPlayState::SummarizeBand() {
    bandKinds_.clear();
    bandPage_ = -1;
    if (!frmMainTQ || GroupRows.empty())
        return;
    const TMainScore& s = *frmMainTQ;
    bandFirst_ = GroupRows.front().row;
    bandLast_ = GroupRows.back().row;
    bandAbove_ = HighlightAbove;
    bandBelow_ = HighlightBelow;
    const size_t cols = static_cast<size_t>(std::max(s.Cols, 0));
    bandKinds_.assign(cols, 0);
    for (int r = std::max(bandFirst_ - bandAbove_, 0); r <= std::min(bandLast_ + bandBelow_, s.Rows - 1); ++r) {
        const TCellRow* cells = RowAtAddress(r);
        if (!cells)
            continue;
        for (size_t c = 0; c < cols && c < cells->size(); ++c) {
            const TCell& cell = (*cells)[c];
            bandKinds_[c] |= BandKind(cell.cellType) | (cell.markType == mkVoltaFirstClosed || cell.markType == mkVoltaFirst ? kBandEndMark : 0);
        }
    }
    bandPage_ = s.CurPage;
    bandLayer_ = CurLayer;
}

namespace {

// Clears what one staff group's build keeps from the group before.
void ResetGroupState(TPlayState& play) {
    for (TTupletRec& t : play.ActiveTuplet)
        t = TTupletRec();
    for (TShrinkRec& r : play.ShrinkRecs) {
        r.Col = -1;
        r.Items.clear();
    }
    play.Triplet = TTripletUneven(); // a passage never runs from one group into the next
    play.ClearBarAccidentals();
    play.SummarizeBand();
    play.PrepareGroupDynamics();
    play.CollectOctaveMarks();
    play.ScanPedalMarks();
    for (size_t g = 0; g < GroupRows.size(); ++g)
        play.CheckTieStillOpen(GroupRows[g].row, static_cast<int>(g));
    play.TupletScanState = 0;
}

// Starts the bar counter where it aligns several staves.
void StartBarCounter(TPlayState& play, bool westGroup) {
    const TMainScore& s = *frmMainTQ;
    play.BitCountOn = false;
    // A Jianpu system is aligned the same way (on a page without its twin,
    // whose rows the counter does not read).
    if (play.PlayStaffIndex == -1 &&
        ((westGroup && (GroupRows.size() > 1 || s.HasJianpuPage())) || (!westGroup && GroupRows.size() > 1 && !s.HasJianpuPage()))) {
        play.BitCount.Clear();
        play.BitCount.BarLength = TBitCount::BarLengthOf(play.TimeSigNum, play.TimeSigDen, play.BitCount.BarLength);
        play.BitCount.Count(0);
        play.BitCountOn = true;
    }
}

// What a column starts with before its staves: instruments, pedal, time
// signature, a staff mark (c moves to its end), repeats, a bar line, the tempo
// and written accidentals. False when the column holds no notes to merge.
bool StartColumn(TPlayState& play, int& c, int row0, bool westGroup) {
    // b.
    play.AddInstrumentCells(c);
    play.ApplyPedalAtColumn(c);
    play.FindTimeSignatureAbove(c, row0);
    // c.
    const TCell* first = CellAtAddress(c, row0);
    if (first && first->Note == kCommentStaffMark && first->cellType == ctJianpu) {
        if (first->iEnd > c)
            c = first->iEnd - 1;
        return false;
    }
    if (!play.HandleRepeatColumn(c, row0))
        return false;
    if (first && IsBarLineCell(*first)) {
        if (play.BitCountOn)
            play.BitCount.ApplySteps();
        play.AddRefreshItem(c, row0);
        if (IsBarLineCellNotRowEnd(*first))
            play.FlushHeldNotes();
        if (play.BitCountOn) {
            play.BitCount.Clear();
            play.BitCount.Count(c + 1);
        }
        play.ClearBarAccidentals();
        return false;
    }
    if (c < static_cast<int>(play.ColumnTempo.size()) && play.ColumnTempo[static_cast<size_t>(c)] > 0) {
        play.PlayTempo = play.ColumnTempo[static_cast<size_t>(c)];
        play.PlayMicros =
            static_cast<size_t>(c) < play.ColumnMicros.size() ? play.ColumnMicros[static_cast<size_t>(c)] : 0;
    }
    if (westGroup)
        ApplyKeyAccidentalSymbols(c);
    return true;
}

// Lays the items of every staff of the rule at column c, top to bottom, over
// those of the staves above; lastMerged is the last staff merged. False when
// the selection ends there.
bool MergeColumnStaves(TPlayState& play, int c, int& lastMerged) {
    const TMainScore& s = *frmMainTQ;
    const int mergeStart = static_cast<int>(play.PlayList.size());
    std::vector<TPlayItem>& items = play.staffItems_;
    for (size_t st = 0; st < GroupRows.size() && st < kPlayStaves; ++st) {
        const int row = GroupRows[st].row;
        const bool onlyFirst = play.PlayRule == prCurrentStaff || play.PlayRule == prSelectedNotes;
        if (!play.StaffSoundsByRule(st)) {
            if (onlyFirst) {
                // A staff that does not sound still keeps its clef and key,
                // and its time signatures hold for every staff.
                std::vector<TPlayItem> none;
                TCell cell;
                if (GetCell(cell, c, row) && IsClefCell(cell))
                    play.StaffCellItems(c, row, none, static_cast<int>(st));
                else if (IsTimeSignatureCell(cell))
                    play.AddTimeSignatureItem(cell, c, row);
            }
            continue;
        }
        if (play.PlayRule == prSelectedNotes && s.CurPage == play.SavedPage && row >= play.SelEndRow && c > play.SelEndCol)
            return false;
        items.clear();
        if (!play.StaffCellItems(c, row, items, static_cast<int>(st)))
            continue;
        lastMerged = static_cast<int>(st);
        const size_t have = play.PlayList.size() - static_cast<size_t>(mergeStart);
        const int firstIndex = have == 0 ? static_cast<int>(play.PlayList.size()) : mergeStart;
        if (have == 0) {
            for (const TPlayItem& it : items)
                play.AddPlayItem(it, true);
            play.BeginTie(firstIndex, c, row, static_cast<int>(st));
            continue;
        }
        for (size_t k = 0; k < items.size(); ++k) {
            if (k < have) {
                TPlayItem& dest = play.PlayList[static_cast<size_t>(mergeStart) + k];
                MergeNotes(dest, items[k]);
                if (items[k].Kind != pkRest) {
                    dest.Kind = items[k].Kind;
                    dest.Volume = items[k].Volume;
                }
                dest.Duration = std::min(dest.Duration, items[k].Duration);
            } else {
                play.AddPlayItem(items[k], true);
            }
        }
        play.BeginTie(firstIndex, c, row, static_cast<int>(st));
    }
    return true;
}

// Completes column c, whose items start at colStart: syncopation, ornaments,
// pending notes, arpeggios, tuplets, the bar counter's steps and held notes.
void CompleteColumn(TPlayState& play, int c, int colStart, int row0) {
    const int added = static_cast<int>(play.PlayList.size()) - colStart;
    if (added == 1 && (play.PlayRule == prGroupStaff || play.PlayRule == prAllStaffs))
        play.AdjustSyncopatedSteps(c);
    if (added == 0 && play.Ornaments[4].Kind == 0)
        return;
    for (size_t i = static_cast<size_t>(colStart); i < play.PlayList.size(); ++i)
        ClampStepToShortestNote(play.PlayList[i]);
    if (play.Ornaments[0].Kind != 0 && added == 1) {
        if (play.Ornaments[0].Kind == 1)
            play.ExpandTrill(play.Ornaments[0], play.PlayList);
        else
            play.ExpandOrnament(play.Ornaments[0], play.PlayList);
        play.Ornaments[0].Kind = 0;
    } else if (!play.PendingNotes.empty()) {
        play.EmitPendingNotes(c, row0, play.PlayList, 0, false);
    }
    play.Ornaments[0].Kind = 0;
    if (play.Ornaments[1].Kind != 0)
        play.FlushRepeatedNotes(colStart);
    if (play.Ornaments[3].Kind == 9)
        play.FlushStaccatoRecord(colStart, c);
    play.FlushArpeggios(colStart);
    if (GroupRows.size() > 1 && play.TupletScanState == 0)
        play.ScanTupletAcrossGroup(c);
    if (play.Triplet.EndCol >= 0 && c >= play.Triplet.StartCol && c <= play.Triplet.EndCol) {
        play.TimePairColumn(c, colStart);
        if (c == play.Triplet.EndCol) {
            play.Triplet.EndCol = -1;
            play.Triplet.StartCol = -1; // timed here: nothing left to spread after the build
        }
    }
    // The bar counter's steps are final before the held notes are
    // reckoned: a step it shortens afterwards would leave a note that
    // ended with the step neither released by it nor by a release item.
    if (play.BitCountOn)
        play.BitCount.ShortenSteps(static_cast<size_t>(colStart));
    // Held notes, each column item with its releases right behind it.
    if (static_cast<size_t>(colStart) + 1 == play.PlayList.size()) {
        play.ProcessHeldNotes(play.PlayList.back());
    } else if (static_cast<size_t>(colStart) < play.PlayList.size()) {
        std::vector<TPlayItem> column(play.PlayList.begin() + colStart, play.PlayList.end());
        play.PlayList.resize(static_cast<size_t>(colStart));
        for (const TPlayItem& it : column) {
            play.PlayList.push_back(it);
            play.ProcessHeldNotes(play.PlayList.back());
        }
    }
}

} // namespace

bool TPlayState::MergeStaffItems() {
    if (!frmMainTQ || GroupRows.empty())
        return true;
    TMainScore& s = *frmMainTQ;
    // 1. Group state.
    ResetGroupState(*this);
    const int row0 = GroupRows.front().row;
    const int rowN = GroupRows.back().row;
    const bool westGroup = GroupRows.front().isWest;
    // 2. The bar counter aligns several staves.
    StartBarCounter(*this, westGroup);
    // 3.
    AddRefreshItem(0, row0);
    // 4.
    if (westGroup) {
        if (const TCell* clef = CellAtAddress(GroupRows.front().clefColumn, row0); clef && IsClefCell(*clef))
            SetKeyAccidTable(*clef);
        CurClef = GroupRows.front().clef;
        CurKeyCode = GroupRows.front().keyCode;
    }
    bool result = true;
    // 5.
    for (int c = 0; c < s.Cols && result; ++c) {
        const int colStart = static_cast<int>(PlayList.size());
        bool secondWalk = false;
        for (;;) {
            // a.
            if (TupletScanState > 0 && TupletScanEnd < c)
                TupletScanState = 0;
            if (StartIndex == -1 && s.CurPage >= SavedPage &&
                (s.CurPage > SavedPage || row0 > StartCellRow || (StartCellRow <= rowN && c >= StartCellCol)))
                StartIndex = static_cast<int>(PlayList.size());
            if (!secondWalk && !StartColumn(*this, c, row0, westGroup))
                break;
            // d. Every staff of the rule, top to bottom.
            int lastMerged = -1;
            if (!MergeColumnStaves(*this, c, lastMerged)) {
                result = false;
                break;
            }
            // e.
            if (GroupRows.size() == 2 && lastMerged >= 0) {
                const int rowS = GroupRows[static_cast<size_t>(lastMerged)].row;
                const TCell* cs = CellAtAddress(c, rowS);
                if (cs && IsDottedAt(c, rowS) && cs->playDur == 0)
                    AlignDottedPair(c, lastMerged);
            }
            if (!secondWalk && TupletScanState == 2 && c == TupletScanSplit) {
                TupletScanState = 3;
                secondWalk = true;
                continue;
            }
            // f. Completing the column.
            CompleteColumn(*this, c, colStart, row0);
            break;
        }
    }
    // 6.
    if (BitCountOn) {
        BitCount.ApplySteps();
        BitCount.Clear();
    }
    bandPage_ = -1;
    return result;
}

bool TPlayState::StaffSoundsByRule(size_t st) const {
    if (GroupRows.empty() || st >= GroupRows.size())
        return false;
    const size_t fg = std::min(static_cast<size_t>(std::max(FirstGroup, 0)), GroupRows.size() - 1);
    if (PlayRule == prCurrentStaff || PlayRule == prSelectedNotes)
        return st == fg;
    if (PlayRule == prGroupStaff)
        return GroupRows[st].markCount == GroupRows[fg].markCount;
    if (PlayRule == prHighlightedStaffs) {
        const TMainView* view = dynamic_cast<const TMainView*>(frmMainTQ);
        return view && view->FindRowHighlight(GroupRows[st].row) >= 0;
    }
    return true;
}

bool TPlayState::LeadsSilentBar(int column, int row, int staff) const {
    if (!frmMainTQ)
        return false;
    const TMainScore& s = *frmMainTQ;
    // The bar's columns, between the bar lines of the rest's own staff (its
    // layer-0 row: the bar lines stand there).
    const int staffRow =
        staff >= 0 && static_cast<size_t>(staff) < GroupRows.size() ? GroupRows[static_cast<size_t>(staff)].row : row;
    int m0 = column, m1 = column;
    for (const TCell* c; m0 > 0 && (c = CellAtAddress(m0 - 1, staffRow, -1, 0)) && !IsBarLineCell(*c);)
        --m0;
    for (const TCell* c; m1 + 1 < s.Cols && (c = CellAtAddress(m1 + 1, staffRow, -1, 0)) && !IsBarLineCell(*c);)
        ++m1;
    const int layers = s.HasJianpuPage() ? 2 : 1;
    bool leader = false, found = false;
    for (size_t st = 0; st < GroupRows.size() && st < kPlayStaves; ++st) {
        if (!StaffSoundsByRule(st))
            continue;
        for (int layer = 0; layer < layers; ++layer)
            for (int c = m0; c <= m1; ++c) {
                // A layer-1 twin row stands one row above its staff.
                const TCell* cell = CellAtAddress(c, GroupRows[st].row - layer, -1, layer);
                if (!cell)
                    continue;
                const bool barRest = cell->cellType == ctWestern &&
                                     (cell->Note == kRestLongest || cell->Note == kRestWhole) &&
                                     cell->markType != mkMultiRest;
                if (barRest) {
                    if (!found)
                        leader = static_cast<int>(st) == staff && layer == CurLayer && c == column;
                    found = true;
                    continue;
                }
                // Anything else that takes time: a note or timed rest, a bar
                // rest of its own count, a Jianpu sound.
                if (cell->markType == mkMultiRest || (cell->cellType == ctWestern && IsWestNoteOrRest(*cell, 1)) ||
                    (cell->cellType == ctJianpu && IsJianpuSound(*cell)))
                    return false;
            }
    }
    return leader;
}

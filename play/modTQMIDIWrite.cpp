// The MIDI import's layout, the last step: writing the plan.
//
// Takes the planned staves and systems; gives the cells of layer 0 of the
// current score, its pages made as the systems reach them: each system's staff
// headers and bracket or brace, time signatures, notes and rests with their
// accidentals, ties (over a system break too), tuplet brackets, beams by the
// beat with rests clear of them, tempo marks and bar lines.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "edit/modTQWestBeaming.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQTailLinks.h"
#include "model/modTQWorkProgress.h"
#include "layout/modTQEngraving.h"
#include "layout/modTQStaffSkyline.h"
#include "render/modTQWestStaff.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "play/modTQMIDILayoutSteps.h"
#include "play/modTQPlayState.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

using namespace midilayout;

namespace {

constexpr int kBarLine = kBarSingle;
constexpr int kFinalBarLine = kBarFinal;

} // namespace

void TMIDIReader::WriteStaffHeader(const TSystemPlan& system, int row, int staff, bool first) {
    const int page = system.page;
    TCell* c = GridCell(0, page, row, 0);
    if (!c)
        return;
    ResetCell(*c);
    c->cellType = ctWestern;
    c->Note = staves_[static_cast<std::size_t>(staff)].clef;
    c->iEnd = frmMainTQ->Cols - 1;
    if (&system == &systems_.back()) {
        // The final bar line ends the piece's staves: no end line of their own.
        c->playDur |= sbHideEndLine;
        if (system.endCol > 0)
            c->iEnd = system.endCol;
    }
    c->jEnd = row;
    c->Attr = static_cast<uint32_t>(KeyCodeOfSharps(system.keySharps));
    if (first && TimeNumerator > 0 && TimeDenominator > 0) {
        const TCell meter = TimeSignatureCell(TimeNumerator, TimeDenominator);
        const int meterCol = StaffHeaderColumns(headerwhite::kImport, KeyCodeOfSharps(system.keySharps), &meter);
        if (TCell* t = GridCell(0, page, row, meterCol)) {
            ResetCell(*t);
            t->cellType = ctTimeSig;
            t->upNote = TimeNumerator;
            t->Note = TimeDenominator;
            t->yAdj = 0.8f;
        }
    }
}

void TMIDIReader::WriteChordCell(TCell& cell, const TMIDIStaffItem& item, const TChunkPlan& chunk,
                                 const TStaffPlan& st, std::vector<int8_t>& memory) {
    std::vector<THead> heads;
    if (item.seg >= 0)
        heads = SpellChord(st.keys[static_cast<std::size_t>(item.seg)],
                           SegmentLines(st.keys, static_cast<std::size_t>(item.seg)), SpellKeyOf(chunk, st), st.clef,
                           memory);
    FillChordCell(cell, item, heads);
}

void midilayout::FillChordCell(TCell& cell, const TMIDIStaffItem& item, const std::vector<THead>& heads) {
    ResetCell(cell);
    cell.cellType = ctWestern;
    cell.option = item.dots == 1 ? kOptDotted : item.dots == 2 ? kOptDoubleDotted : 0u;
    if (item.seg < 0 || heads.empty()) {
        cell.Note = ValueToRestCode(item.value);
        return;
    }
    cell.Note = item.value;
    cell.yAdj = static_cast<float>(heads[0].pos);
    cell.Attr = heads[0].attr;
    for (std::size_t k = 1; k < heads.size(); ++k) {
        TWestChord w;
        w.interval = heads[k - 1].pos - heads[k].pos;
        w.attr = heads[k].attr;
        cell.westChordArray().push_back(w);
    }
    // Stems by staff position: up below the middle line.
    if (GetChordCentre(cell) > 0)
        cell.option |= kOptStemUp;
}

namespace {

// A staff's first ledger lines, in steps from its middle line: a space past
// its outer lines.
constexpr float kFirstLedgerLine = kOuterLineSteps + kStepsPerSpace;

// The place (yAdj) of the rest of column c inside the beamed group of
// columns first..last clear of the group's beams `beams`, the short way up or
// down; its own where the beams leave it clear. The beams are where the
// drawing puts them (WestBeamLineOf), with a step to spare on the heads' side,
// where the heads and stems close in on a rest, half a step on the far side
// (with the place rounded out to a half unit, a whole step set a rest there a
// space from the beam, and one under a beam low in the staff hung below the
// staff).
float RestPlaceOffTheBeam(const TCellRow& cells, int c, int first, int last, const TWestBeamLine& beams) {
    auto at = [&](int k) -> const TCell& { return cells[static_cast<std::size_t>(k)]; };
    const bool up = beams.up;
    const TCell& rest = at(c);
    float top = 0.0f, bottom = 0.0f;
    if (!IsWestRestCell(rest) || !WestRestReach(rest.Note, top, bottom))
        return rest.yAdj;
    {
        float inkTop = 0.0f, inkBottom = 0.0f;
        beams.Ink(static_cast<float>(c), inkTop, inkBottom);
        const float beamTop = inkTop - (up ? 0.5f : 1.0f);
        const float beamBottom = inkBottom + (up ? 1.0f : 0.5f);
        const float shift = rest.yAdj * kWestRestStepsPerUnit;
        if (bottom + shift <= beamTop || top + shift >= beamBottom)
            return rest.yAdj;
        // A rest's place moves by about two steps a unit, in half units: over
        // the beams or under them, the shorter way unless a neighbour's head
        // set aside for a second reaches into the rest's column there.
        auto place = [](float steps) {
            const float units = std::ceil(std::fabs(steps) / kWestRestStepsPerUnit * 2.0f) / 2.0f;
            return steps < 0.0f ? -units : units;
        };
        // A head set aside keeps its ink (WestHeadReach) and half a step of
        // white from a rest, in steps either side of its place.
        const float kAsideHeadRoom = 2.0f * WestHeadReach() + 0.5f;
        auto meetsAsideHead = [&](float units) {
            for (int n : {c - 1, c + 1}) {
                const TCell& cell = at(n);
                if (!IsWestNoteCell(cell, 1))
                    continue;
                bool second = false;
                for (const TWestChord& item : cell.westChordArray())
                    second = second || item.interval == 1;
                if (!second)
                    continue;
                int pos = static_cast<int>(cell.yAdj);
                for (std::size_t k = 0; k <= cell.westChordArray().size(); ++k) {
                    if (static_cast<float>(pos) + kAsideHeadRoom > top + units * kWestRestStepsPerUnit &&
                        static_cast<float>(pos) - kAsideHeadRoom < bottom + units * kWestRestStepsPerUnit)
                        return true;
                    if (k < cell.westChordArray().size())
                        pos -= cell.westChordArray()[k].interval;
                }
            }
            return false;
        };
        // Nor across the line of a tuplet bracket over rests that runs over
        // it: level, clear of the staff by what the drawing keeps
        // (WestRestBracketClear), on its side; a group under this beam from
        // its first column to its last shows its number alone instead.
        auto acrossBracket = [&](float units) {
            for (int k = c; k >= 0; --k) {
                const TCell& mark = at(k);
                if (mark.markType != mkTupletBracket || !IsWestNoteOrRest(mark, 1))
                    continue;
                if (mark.iEnd < c || (k >= first && mark.iEnd <= last) ||
                    mark.iEnd >= static_cast<int>(cells.size()) ||
                    !(IsWestRestCell(mark) || IsWestRestCell(at(mark.iEnd))))
                    return false;
                const float line = 4.0f + 2.0f * WestRestBracketClear();
                return (mark.option & kOptMarkBelow) ? bottom + units * kWestRestStepsPerUnit > line - 0.5f
                                                      : top + units * kWestRestStepsPerUnit < 0.5f - line;
            }
            return false;
        };
        const float over = place(beamTop - bottom);  // up: to stand over the beams
        const float under = place(beamBottom - top); // down: under them
        const bool overFirst = std::fabs(beamTop - bottom) <= std::fabs(beamBottom - top);
        const float nearer = overFirst ? over : under, further = overFirst ? under : over;
        // Nor, over beams that run under the heads, across the ledger lines
        // of a neighbour's head over the staff (every second step from the
        // staff's top line to the head), with half a step of white. (Under
        // beams over the heads, the way over them reaches the staff lines
        // first: the rest stays by the heads there.)
        auto meetsLedgers = [&](float units) {
            if (up)
                return false;
            const float inkTop = top + units * kWestRestStepsPerUnit, inkBottom = bottom + units * kWestRestStepsPerUnit;
            for (int n : {c - 1, c + 1}) {
                const TCell& cell = at(n);
                if (!IsWestNoteCell(cell, 1))
                    continue;
                int pos = static_cast<int>(cell.yAdj), high = pos;
                for (const TWestChord& item : cell.westChordArray()) {
                    pos -= item.interval;
                    high = std::min(high, pos);
                }
                if (high <= -kFirstLedgerLine && inkTop < 0.5f - kFirstLedgerLine && inkBottom > static_cast<float>(high) - 0.5f)
                    return true;
            }
            return false;
        };
        auto kept = [&](float units) {
            return !meetsAsideHead(units) && !acrossBracket(units) && !meetsLedgers(units);
        };
        return !kept(nearer) && kept(further) ? further : nearer;
    }
}

// How far the rests inside the beamed group of columns first..last reach out
// of their staff, past its outer lines, in steps all told, each where it
// stands off the beams `beams` (RestPlaceOffTheBeam).
float RestsOutOfTheStaff(const TCellRow& cells, int first, int last, const TWestBeamLine& beams) {
    float out = 0.0f;
    for (int c = first + 1; c < last; ++c) {
        const TCell& rest = cells[static_cast<std::size_t>(c)];
        float top = 0.0f, bottom = 0.0f;
        if (!IsWestRestCell(rest) || !WestRestReach(rest.Note, top, bottom))
            continue;
        const float shift = RestPlaceOffTheBeam(cells, c, first, last, beams) * kWestRestStepsPerUnit;
        out += std::max(0.0f, -kOuterLineSteps - (top + shift)) +
               std::max(0.0f, bottom + shift - kOuterLineSteps);
    }
    return out;
}

// The shortest stem of the beamed group of columns first..last under the
// beams `beams`, in steps from its note's head nearest the beam to the beams'
// line; nothing where a note's heads stand on another staff.
std::optional<float> ShortestBeamedStem(const TCellRow& cells, int first, int last, const TWestBeamLine& beams) {
    float shortest = 1e9f;
    for (int c = first; c <= last; ++c) {
        const TCell& cell = cells[static_cast<std::size_t>(c)];
        if (!IsWestNoteCell(cell, 1) || !IsFlaggedWestNoteCode(cell.Note) || IsWestNoteGroupCell(cell))
            continue;
        if (IsCrossStaff(cell))
            return std::nullopt;
        const std::vector<int> heads = GetChordHeadPositions(cell);
        if (heads.empty())
            continue;
        const auto [high, low] = std::minmax_element(heads.begin(), heads.end());
        const float line = beams.At(static_cast<float>(c));
        shortest = std::min(shortest, beams.up ? static_cast<float>(*high) - line : line - static_cast<float>(*low));
    }
    return shortest;
}

// Whether the beams `beams` of the group of columns first..last keep their
// white (kBeamLedgerWhiteSteps) from the ledger lines of its heads over the staff
// (stems down) or under it (stems up), at each note that has them.
bool BeamsClearOfTheLedgerLines(const TCellRow& cells, int first, int last, const TWestBeamLine& beams) {
    for (int c = first; c <= last; ++c) {
        const TCell& cell = cells[static_cast<std::size_t>(c)];
        if (!IsWestNoteCell(cell, 1))
            continue;
        const std::vector<int> heads = GetChordHeadPositions(cell);
        if (heads.empty())
            continue;
        const auto [high, low] = std::minmax_element(heads.begin(), heads.end());
        float top = 0.0f, bottom = 0.0f;
        beams.Ink(static_cast<float>(c), top, bottom);
        if (!beams.up && static_cast<float>(*high) <= -kFirstLedgerLine &&
            top < engraving::kBeamLedgerWhiteSteps - kFirstLedgerLine)
            return false;
        if (beams.up && static_cast<float>(*low) >= kFirstLedgerLine &&
            bottom > kFirstLedgerLine - engraving::kBeamLedgerWhiteSteps)
            return false;
    }
    return true;
}

// A beamed group's stems carried toward the middle line bring a low beam
// (stems down) or a high one (stems up) so far into the staff that a rest
// inside the group, set off the beams, hangs out of the staff. The stems of
// such a group come in toward their heads, as far as the rests need to stand
// in the staff or as near it as they come, but never shorter than three
// spaces (kRestRoomStemLeastSteps) nor onto the ledger lines of the heads: the
// beams leave the rests their room. The
// beams are where the drawing sets them with the shorter stems
// (WestBeamLineOf); `beams` is left the group's beams as drawn.
void ShortenStemsForTheRests(TCellRow& cells, int first, int last, TWestBeamLine& beams) {
    float best = RestsOutOfTheStaff(cells, first, last, beams);
    if (best <= 0.0f)
        return;
    // stemAdj moves the stem's end up: in toward the heads of stems going
    // down, out from those of stems going up.
    const float toward = beams.up ? -engraving::kRestRoomStemAdjStep : engraving::kRestRoomStemAdjStep;
    std::vector<float> kept;
    for (int c = first; c <= last; ++c)
        kept.push_back(cells[static_cast<std::size_t>(c)].stemAdj);
    auto shorten = [&](int k) {
        for (int c = first; c <= last; ++c) {
            TCell& cell = cells[static_cast<std::size_t>(c)];
            if (IsWestNoteCell(cell, 1))
                cell.stemAdj = kept[static_cast<std::size_t>(c - first)] + toward * static_cast<float>(k);
        }
    };
    int chosen = 0;
    for (int k = 1; k <= engraving::kRestRoomStemAdjTries; ++k) {
        shorten(k);
        TWestBeamLine line;
        if (!WestBeamLineOf(cells, first, last, line))
            break;
        const std::optional<float> stem = ShortestBeamedStem(cells, first, last, line);
        if (!stem || *stem < engraving::kRestRoomStemLeastSteps ||
            !BeamsClearOfTheLedgerLines(cells, first, last, line))
            break;
        const float out = RestsOutOfTheStaff(cells, first, last, line);
        if (out < best) {
            best = out;
            chosen = k;
        }
        if (out <= 0.0f)
            break;
    }
    shorten(chosen);
    WestBeamLineOf(cells, first, last, beams);
}

void MoveRestsOffTheBeam(TCellRow& cells, int first, int last) {
    bool rests = false;
    for (int c = first; c <= last; ++c)
        rests = rests || IsWestRestCell(cells[static_cast<std::size_t>(c)]);
    TWestBeamLine beams;
    if (!rests || !WestBeamLineOf(cells, first, last, beams))
        return;
    ShortenStemsForTheRests(cells, first, last, beams);
    for (int c = first + 1; c < last; ++c) {
        TCell& rest = cells[static_cast<std::size_t>(c)];
        if (IsWestRestCell(rest))
            rest.yAdj = RestPlaceOffTheBeam(cells, c, first, last, beams);
    }
}

} // namespace

void TMIDIReader::BeamByBeat(const TChunkPlan& chunk, const std::map<int64_t, int>& colOf, int page, int row,
                             int staff) {
    // The eighths and shorter notes of one beat share a beam, as a converted
    // Jianpu row has them; a rest between them stands clear of the beam.
    TLayer& pages = frmMainTQ->PageSets[0];
    if (page < 0 || page >= static_cast<int>(pages.size()) || row < 0 ||
        row >= static_cast<int>(pages[static_cast<std::size_t>(page)].size()))
        return;
    BeamBeats(pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(row)], chunk,
              static_cast<std::size_t>(staff), colOf, row);
}

void TMIDIReader::BeamBeats(TCellRow& cells, const TChunkPlan& chunk, std::size_t staff,
                            const std::map<int64_t, int>& colOf, int row, bool marksScore) {
    const std::vector<TMIDIStaffItem>& items = chunk.items[staff];
    for (std::size_t i = 0; i < items.size();) {
        auto groupOf = [&chunk](const TMIDIStaffItem& it) {
            return BeamGroupOf(it.start - chunk.barFrom, chunk.barUnits, chunk.beat);
        };
        const int beat = groupOf(items[i]);
        std::size_t j = i;
        while (j < items.size() && groupOf(items[j]) == beat)
            ++j;
        if (j - i >= 2) {
            const int c0 = colOf.at(items[i].start), c1 = colOf.at(items[j - 1].start);
            RegroupTailsInRow(c0, c1, row, cells, 1000000, marksScore);
            for (int c = c0; c <= c1 && c < static_cast<int>(cells.size()); ++c) {
                if (!(cells[static_cast<std::size_t>(c)].option & kOptBeamStart))
                    continue;
                int e = c + 1;
                while (e < static_cast<int>(cells.size()) && !(cells[static_cast<std::size_t>(e)].option & kOptBeamEnd))
                    ++e;
                if (e < static_cast<int>(cells.size()))
                    MoveRestsOffTheBeam(cells, c, e);
                c = e;
            }
        }
        i = j;
    }
}

TCellRow TMIDIReader::WrittenStaffCells(const TChunkPlan& chunk, std::size_t staff,
                                        const std::map<int64_t, int>& colOf,
                                        const std::vector<std::vector<THead>>& spelled) {
    int end = 0;
    for (const auto& onset : colOf)
        end = std::max(end, onset.second);
    TCellRow cells(static_cast<std::size_t>(end) + 2);
    for (TCell& cell : cells)
        ResetCell(cell);
    const std::vector<TMIDIStaffItem>& items = chunk.items[staff];
    for (std::size_t i = 0; i < items.size(); ++i)
        FillChordCell(cells[static_cast<std::size_t>(colOf.at(items[i].start))], items[i], spelled[i]);
    BeamBeats(cells, chunk, staff, colOf, 0, false);
    return cells;
}

namespace {

// Whether the notes of columns first..last all have their stems one way, so
// that a mark on their heads' side runs along the heads.
bool StemsOneWay(const TCellRow& row, int first, int last) {
    int up = 0, down = 0;
    for (int c = first; c <= last && c < static_cast<int>(row.size()); ++c)
        if (IsWestNoteCell(row[static_cast<std::size_t>(c)], 1))
            ++(IsStemFlipped(row[static_cast<std::size_t>(c)]) ? up : down);
    return up == 0 || down == 0;
}

// Whether a tie of `row` or of the row above it (where a triplet's first note
// keeps its tie) runs over columns first..last.
bool TieOverColumns(const TLayer& pages, int page, int staffRow, int first, int last) {
    for (int r : {staffRow - 1, staffRow}) {
        if (r < 0)
            continue;
        const TCellRow& row = pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < row.size() && static_cast<int>(c) <= last; ++c)
            if (row[c].markType == mkSlur && row[c].iEnd >= first)
                return true;
    }
    return false;
}

// What the tempo marks and tuplet marks keep clear of below a staff over
// columns first..last: its notes and rests, the ties below their heads that
// run over those columns (those a triplet's first note keeps in the row
// above too) and the tuplet marks below its notes there; above it, its notes
// and the ties over them.
constexpr unsigned kClearBelow =
    kSkyStaffLines | kSkyNoteEnds | kSkyRests | kSkyTies | kSkyKeptTies | kSkyTupletMarks;
constexpr unsigned kClearAbove = kSkyStaffLines | kSkyNoteEnds | kSkyTies;

// How far what a staff holds reaches down from its middle line over columns
// first..last, in steps (kClearBelow, as its skyline holds it).
float NotesAndTiesReachBelow(const TLayer& pages, int page, int staffRow, int first, int last) {
    const TPage& rows = pages[static_cast<std::size_t>(page)];
    const TCellRow* kept = staffRow > 0 ? &rows[static_cast<std::size_t>(staffRow) - 1] : nullptr;
    const TStaffSkyline sky(rows[static_cast<std::size_t>(staffRow)], kept, kClearBelow, first, last);
    return *sky.Reach(TSkySide::kBelow, first, last, kClearBelow);
}

// How far the notes of a staff reach out from its middle line over columns
// first..last on one side, in steps: the heads, or the stems' ends and beams
// on their side.
float NotesReach(const TCellRow& row, int first, int last, TSkySide side) {
    constexpr unsigned kNotes = kSkyStaffLines | kSkyNoteEnds;
    return *TStaffSkyline(row, nullptr, kNotes, first, last).Reach(side, first, last, kNotes);
}

// Whether a staff stands three rows from `staffRow` (-3 above, 3 below): its
// clef in the first column.
// Half the steps between the middle lines of a staff and the next one `apart`
// rows away, or, with none (0), one three rows away.
float HalfGap(int apart) { return 4.0f * static_cast<float>(apart > 0 ? apart : 3); }

bool StaffAt(const TLayer& pages, int page, int staffRow, int by) {
    const int r = staffRow + by;
    const TPage& rows = pages[static_cast<std::size_t>(page)];
    return r >= 0 && r < static_cast<int>(rows.size()) && !rows[static_cast<std::size_t>(r)].empty() &&
           IsClefCell(rows[static_cast<std::size_t>(r)][0]);
}

// How many units of its offset (CellOffsetRows) the tempo mark `mark` at column
// `col` of the row over a staff rises so that its ink keeps 1.5 steps over what
// the staff's notes and their ties reach up with under it, as the drawing places it
// (TempoMarkInk): its note and its figures each over the columns they cover,
// set left to end with the staff where it would run past the staff's end (the
// row's `cols`, fewer where the staff ends before). A beam running under either
// stands as high as the highest stem of its group, so the flagged notes next to
// those columns count too (as far as a rest, a bar line or a longer note). A
// mark `over` rows above the staff (the score's first tempo stands two rows
// above the first system) rises a row less for each row more.
int TempoMarkLift(const TLayer& pages, int page, int staffRow, const TCell& mark, int col, int cols,
                  int over = 1) {
    const TCellRow& staff = pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(staffRow)];
    const int n = static_cast<int>(staff.size());
    // The staff ends at the row's end, or where its clef cell ends it.
    if (n > 0 && IsClefCell(staff[0]) && staff[0].iEnd > 0)
        cols = std::min(cols, staff[0].iEnd + 1);
    const TTempoMarkInk ink = TempoMarkInk(mark);
    const float at = static_cast<float>(col) - TempoMarkSetBack(col, ink.width, cols);
    auto joins = [&](int c) {
        const TCell& cell = staff[static_cast<std::size_t>(c)];
        return !IsWestRestCell(cell) && !IsBarLineCell(cell) &&
               (!IsWestNoteCell(cell, 1) || IsFlaggedWestNoteCode(cell.Note));
    };
    // Steps from the mark's cell's top down to the staff's middle line, the
    // mark in the row right over the staff.
    constexpr float kMiddle = kStepsPerRow + kOuterLineSteps;
    float lift = -1e9f, room = 1e9f; // steps
    for (const TTempoMarkInk::TPart& part : {ink.note, ink.figures}) {
        const int from = static_cast<int>(std::floor(at + part.left));
        const int to = static_cast<int>(std::ceil(at + part.right)) - 1;
        int first = std::max(from, 0), last = std::min({to, n - 1, cols - 1});
        if (first > last)
            continue;
        for (int k = 0; k < 6 && first > 1 && joins(first) && joins(first - 1); ++k)
            --first;
        for (int k = 0; k < 6 && last + 1 < n && joins(last) && joins(last + 1); ++k)
            ++last;
        const float up =
            *TStaffSkyline(staff, nullptr, kClearAbove, first, last).Reach(TSkySide::kAbove, first, last, kClearAbove);
        lift = std::max(lift,
                        up + kStepsPerSpace * engraving::kTempoMarkOverStaffSpaces - (kMiddle - part.bottom));
        // Nor does it rise into what the nearest staff above reaches down
        // with over its columns: it keeps a step from that staff's notes,
        // rests and ties.
        for (int by = 3; by <= 5; ++by)
            if (StaffAt(pages, page, staffRow, -by)) {
                const float low = NotesAndTiesReachBelow(pages, page, staffRow - by, std::max(from, 0), to);
                room = std::min(room, kStepsPerRow * static_cast<float>(by) - low -
                                          kStepsPerSpace * engraving::kTempoMarkUnderStaffAboveSpaces -
                                          (kMiddle - part.top));
                break;
            }
    }
    lift = std::min(lift, room) - kStepsPerRow * static_cast<float>(over - 1);
    // In whole units of the mark's offset, as the drawing moves it.
    return lift > 0.0f ? static_cast<int>(std::ceil(lift / (kStepsPerRow * CellOffsetRows()))) : 0;
}

} // namespace

void TMIDIReader::LiftTempoMark(TCell& mark, int page, int staffRow, int col, int over) {
    mark.yAdj = -static_cast<float>(
        TempoMarkLift(frmMainTQ->PageSets[0], page, staffRow, mark, col, frmMainTQ->Cols, over));
}

void TMIDIReader::PutCurvesOnStemSides(int page, int staffRow, int above, int under) {
    // A group's tuplet bracket or number stands on the side of its stems, as
    // its beam does; the tie of a single note on the other side, at its heads:
    // below the notes when their stems go down, or up.
    TLayer& pages = frmMainTQ->PageSets[0];
    if (page < 0 || page >= static_cast<int>(pages.size()) || staffRow < 0 ||
        staffRow >= static_cast<int>(pages[static_cast<std::size_t>(page)].size()))
        return;
    TCellRow& row = pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(staffRow)];
    for (std::size_t col = 0; col < row.size(); ++col) {
        TCell& cell = row[col];
        const TCell* note = nullptr;
        bool below = false;
        if (cell.markType == mkTupletBracket && IsWestNoteOrRest(cell, 1)) {
            for (std::size_t c = col; c < row.size() && static_cast<int>(c) <= cell.iEnd && !note; ++c)
                note = IsWestNoteCell(row[c], 1) ? &row[c] : nullptr;
            below = note && !IsStemFlipped(*note);
        } else if (cell.markType == mkSlur && IsWestNoteCell(cell, 1) && cell.westChordArray().empty()) {
            note = &cell;
            below = IsStemFlipped(cell);
        } else if (cell.markType == mkSlur && IsWestNoteCell(cell, 1) && cell.iEnd > static_cast<int>(col) &&
                   cell.iEnd < static_cast<int>(row.size()) &&
                   IsWestNoteCell(row[static_cast<std::size_t>(cell.iEnd)], 1) &&
                   row[static_cast<std::size_t>(cell.iEnd)].westChordArray().empty()) {
            // A chord tied into a single note has one tie, drawn at its outer
            // head on the tie's side: below the notes where the lowest head
            // goes on, above where the highest does (else it stays as it is).
            const TCell& end = row[static_cast<std::size_t>(cell.iEnd)];
            const int tied = GetChordNotePosFromEnd(end, 0);
            const bool low = tied == GetChordNotePosFromEnd(cell, GetChordNoteCount(cell));
            const bool high = tied == GetChordNotePosFromEnd(cell, 0);
            if (low != high) {
                note = &cell;
                below = low;
            }
        }
        if (note)
            cell.option = below ? cell.option | kOptMarkBelow : cell.option & ~kOptMarkBelow;
        // A tuplet mark above the notes facing the upper staff's mark below its
        // notes, the two less than two spaces apart by their reach in the gap
        // over columns they share: one goes to the other side of its notes,
        // this one first, where no tie runs, its move parts them (the other
        // mark still clears the notes left in the gap) and it has room along
        // heads whose stems all go the other way.
        if (note && !below && cell.markType == mkTupletBracket && above > 0) {
            // Steps between the two staves' middle lines.
            const float gap = 8.0f * static_cast<float>(above);
            TCellRow& upper = pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(staffRow - above)];
            const int first = static_cast<int>(col);
            for (std::size_t c = 0; c < upper.size() && static_cast<int>(c) <= cell.iEnd + 1; ++c) {
                TCell& other = upper[c];
                if (other.markType != mkTupletBracket || !IsWestNoteOrRest(other, 1) ||
                    !(other.option & kOptMarkBelow) || other.iEnd + 1 < first)
                    continue;
                const int from = static_cast<int>(c);
                const float low = TupletMarkReachSteps(upper, from, other.iEnd, true);
                const float high = gap + TupletMarkReachSteps(row, first, cell.iEnd, false);
                if (low + 4.0f < high)
                    continue;
                const float lowNotes = NotesReach(upper, from, other.iEnd, TSkySide::kBelow);
                const float highNotes = gap - NotesReach(row, first, cell.iEnd, TSkySide::kAbove);
                // On its new side a mark keeps to the half of the gap by its staff.
                const bool downFits = TupletMarkReachSteps(row, first, cell.iEnd, true) <= HalfGap(under) &&
                                      StemsOneWay(row, first, cell.iEnd);
                const bool upFits = TupletMarkReachSteps(upper, from, other.iEnd, false) >= -HalfGap(0) &&
                                    StemsOneWay(upper, from, other.iEnd);
                if (low + 3.0f < highNotes && downFits && !TieOverColumns(pages, page, staffRow, first, cell.iEnd))
                    cell.option |= kOptMarkBelow;
                else if (lowNotes + 3.0f < high && upFits &&
                         !TieOverColumns(pages, page, staffRow - above, from, other.iEnd))
                    other.option &= ~kOptMarkBelow;
            }
        }
        // A tuplet bracket over rests (it runs level, clear of the staff)
        // above the notes, reached by the upper staff's notes, flags or ties
        // hanging below them over its columns, goes below its notes where it
        // keeps to its half of the gap there and two spaces from what the
        // staff below reaches up with, along heads whose stems all go one
        // way, and no tie runs.
        if (note && !(cell.option & kOptMarkBelow) && cell.markType == mkTupletBracket &&
            (IsWestRestCell(cell) || (cell.iEnd < static_cast<int>(row.size()) &&
                                      IsWestRestCell(row[static_cast<std::size_t>(cell.iEnd)]))) &&
            above > 0) {
            const int first = static_cast<int>(col);
            const float low = NotesAndTiesReachBelow(pages, page, staffRow - above, first, cell.iEnd);
            const float high = 8.0f * static_cast<float>(above) + TupletMarkReachSteps(row, first, cell.iEnd, false);
            const float down = TupletMarkReachSteps(row, first, cell.iEnd, true);
            const bool belowFree =
                under == 0 ||
                down + 4.0f <= 8.0f * static_cast<float>(under) +
                                   TupletMarkReachSteps(pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(staffRow + under)],
                                                   first, cell.iEnd, false);
            if (low >= high && down <= HalfGap(under) && belowFree && StemsOneWay(row, first, cell.iEnd) &&
                !TieOverColumns(pages, page, staffRow, first, cell.iEnd))
                cell.option |= kOptMarkBelow;
        }
        // The tie of a note that starts a triplet stands in the row above.
        if (staffRow > 0 && IsTupletMarkCell(cell) && IsWestNoteCell(cell, 1) &&
            cell.westChordArray().empty()) {
            TCell& tie = pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(staffRow) - 1][col];
            if (tie.markType == mkSlur)
                tie.option = IsStemFlipped(cell) ? tie.option | kOptMarkBelow : tie.option & ~kOptMarkBelow;
        }
    }
}

// WritePlannedLayout's walk over the systems: what each staff carries from
// one note to the next (the accidentals its bar has written, a tie waiting
// for its next note, the first note of an open triplet) and the next tempo
// change to write.
struct TMIDIReader::TPlanWriter {
    // A staff's tie waiting for its next note: the cell it leaves and where.
    struct TOpenTie {
        TCell* cell = nullptr;
        std::size_t system = 0;
        int row = 0, col = 0;
    };

    TMIDIReader& reader;
    TMainScore& score;
    const std::vector<std::pair<int64_t, uint32_t>> tempi;
    std::size_t tempoIndex = 0;
    std::vector<std::vector<int8_t>> memory;
    std::vector<TOpenTie> ties;
    std::vector<TCell*> tripletHead;

    TPlanWriter(TMIDIReader& r, TMainScore& s)
        : reader(r), score(s), tempi(r.TempoChanges()), memory(r.staves_.size()), ties(r.staves_.size()),
          tripletHead(r.staves_.size(), nullptr) {}

    void ForgetAccidentals() {
        for (std::vector<int8_t>& m : memory)
            m.assign(128, 99);
    }

    void System(std::size_t sys) {
        const TSystemPlan& plan = reader.systems_[sys];
        const std::size_t n = reader.staves_.size();
        // Pages of layer 0 only, each made when its first system is written:
        // the import makes no layer-1 pages.
        if (plan.page >= static_cast<int>(score.PageSets[0].size())) {
            score.AllocatePage(0, plan.page, true, 0, 0);
            score.PageCount = std::max(score.PageCount, static_cast<int>(score.PageSets[0].size()));
        }
        for (std::size_t st = 0; st < n; ++st)
            reader.WriteStaffHeader(plan, plan.StaffRow(st), static_cast<int>(st), sys == 0);
        if (n >= 2) {
            if (TCell* c = GridCell(0, plan.page, plan.row, 0)) {
                c->markType = reader.grandBrace_ ? kGrandStaffBrace : int32_t{mkSystemBracket};
                c->jEnd = plan.StaffRow(n - 1);
            }
        }
        int x = FirstNoteColumnOf(plan.keySharps, sys == 0, reader.TimeNumerator, reader.TimeDenominator);
        // A tie carried in runs on from the column before the header, and a
        // time signature after it, leave the first notes, the lead its room.
        int firstX = x;
        ForgetAccidentals();
        std::fill(tripletHead.begin(), tripletHead.end(), nullptr);
        for (const TChunkPlan& chunk : plan.chunks) {
            if (chunk.meterNum > 0) {
                for (std::size_t st = 0; st < n; ++st)
                    if (TCell* t = GridCell(0, plan.page, plan.StaffRow(st), x)) {
                        ResetCell(*t);
                        t->cellType = ctTimeSig;
                        t->upNote = chunk.meterNum;
                        t->Note = chunk.meterDen;
                        t->yAdj = 0.8f;
                    }
                x += 2;
            }
            if (&chunk == &plan.chunks.front()) {
                firstX = x;
                x += plan.lead;
            }
            int chunkWidth = 0;
            const std::map<int64_t, int> colOf = reader.ChunkColumnsAt(chunk, x, chunkWidth);
            for (std::size_t st = 0; st < n; ++st) {
                const int r = plan.StaffRow(st);
                for (const TMIDIStaffItem& item : chunk.items[st]) {
                    // A whole-bar rest stands in the middle of its bar.
                    const int c = item.barRest ? x + (chunkWidth - 1) / 2 : colOf.at(item.start);
                    if (TCell* cell = GridCell(0, plan.page, r, c))
                        Item(*cell, item, chunk, sys, st, r, c, firstX);
                }
                // A beat's notes whose own stems differ are set one way by
                // flipping the beam found around each on the current page:
                // the page being written, not the page shown (page 0 while
                // importing, whose beams at the same row and columns turned
                // stems of other notes and split the beams of later pages).
                const int shown = score.CurPage;
                score.CurPage = plan.page;
                reader.BeamByBeat(chunk, colOf, plan.page, r, static_cast<int>(st));
                score.CurPage = shown;
            }
            TempoMarks(plan, chunk, colOf, x);
            x += chunkWidth;
            if (chunk.barEnd) {
                const bool last = sys + 1 == reader.systems_.size() && &chunk == &plan.chunks.back();
                for (std::size_t st = 0; st < n; ++st)
                    if (TCell* b = GridCell(0, plan.page, plan.StaffRow(st), x)) {
                        ResetCell(*b);
                        b->Note = last ? kFinalBarLine : kBarLine;
                    }
                x += 1;
                ForgetAccidentals();
            }
        }
    }

    // The note or rest `item` of staff st in its cell at row r, column c of
    // system sys, with the tie that waits for it and its triplet's bracket.
    void Item(TCell& cell, const TMIDIStaffItem& item, const TChunkPlan& chunk, std::size_t sys, std::size_t st, int r,
              int c, int firstX) {
        const TSystemPlan& plan = reader.systems_[sys];
        TOpenTie& tie = ties[st];
        if (item.seg >= 0 && tie.cell && tie.system == sys) {
            // The first note of a triplet keeps its tuplet mark; its tie
            // stands in the row above it, where playback looks too.
            TCell* from = tie.cell;
            if (IsTupletMarkCell(*from))
                from = GridCell(0, plan.page, tie.row - 1, tie.col);
            if (from) {
                from->markType = mkSlur;
                from->iEnd = c;
            }
        } else if (item.seg >= 0 && tie.cell && tie.system + 1 == sys) {
            // A tie over the system break: to the end of the row, and on
            // from a mark before the first note of the next system.
            tie.cell->markType = mkSlur;
            tie.cell->iEnd = score.Cols - 1;
            if (TCell* on = GridCell(0, plan.page, r, firstX - 1)) {
                on->markType = mkSlur;
                on->iEnd = c;
            }
        }
        tie.cell = nullptr;
        const TStaffPlan& staff = reader.staves_[st];
        reader.WriteChordCell(cell, item, chunk, staff, memory[st]);
        if (item.tupletStart) {
            // The notes of a group under a tuplet bracket from the first to the last.
            tripletHead[st] = &cell;
            cell.markType = mkTupletBracket;
            cell.iEnd = c;
        }
        if (item.tupletEnd && tripletHead[st]) {
            tripletHead[st]->iEnd = c;
            tripletHead[st] = nullptr;
        }
        reader.Placed += item.seg >= 0 ? static_cast<int>(staff.keys[static_cast<std::size_t>(item.seg)].size()) : 1;
        if (item.tieOn)
            tie = {&cell, sys, r, c};
    }

    // Tempo marks above the system at the column of their time.
    void TempoMarks(const TSystemPlan& plan, const TChunkPlan& chunk, const std::map<int64_t, int>& colOf, int x) {
        for (; tempoIndex < tempi.size() && tempi[tempoIndex].first < chunk.to; ++tempoIndex) {
            auto at = colOf.upper_bound(tempi[tempoIndex].first);
            const int c = at == colOf.begin() ? x : std::prev(at)->second;
            if (TCell* t = GridCell(0, plan.page, plan.row - 1, c)) {
                const int mark = t->markType, end = t->iEnd; // a triplet's tie from the staff below
                ResetCell(*t);
                t->markType = mark;
                t->iEnd = end;
                SetTempoMark(*t, tempi[tempoIndex].second);
            }
        }
    }

    // Tempo marks rise clear of the notes under them.
    void LiftTempoMarks() {
        for (const TSystemPlan& plan : reader.systems_) {
            if (plan.row < 1 || plan.page >= static_cast<int>(score.PageSets[0].size()))
                continue;
            TPage& rows = score.PageSets[0][static_cast<std::size_t>(plan.page)];
            if (plan.row >= static_cast<int>(rows.size()))
                continue;
            TCellRow& marks = rows[static_cast<std::size_t>(plan.row) - 1];
            // A mark stays where it is under a mark of the row over it (the
            // score's first tempo stands there), which it would rise into.
            auto markOver = [&](int c) {
                if (plan.row < 2)
                    return false;
                const TCellRow& over = rows[static_cast<std::size_t>(plan.row) - 2];
                for (int k = std::max(c - 5, 0); k <= c + 5 && k < static_cast<int>(over.size()); ++k)
                    if (over[static_cast<std::size_t>(k)].cellType == ctTempo)
                        return true;
                return false;
            };
            for (std::size_t c = 0; c < marks.size(); ++c)
                if (marks[c].cellType == ctTempo && !markOver(static_cast<int>(c)))
                    reader.LiftTempoMark(marks[c], plan.page, plan.row, static_cast<int>(c), 1);
        }
    }
};

void TMIDIReader::WritePlannedLayout(const TWorkProgress* progress) {
    TMainScore* s = frmMainTQ;
    Placed = 0;
    CurLayer = 0;
    if (auto* view = dynamic_cast<TMainView*>(s))
        view->CurKey = Key;
    TPlanWriter writer(*this, *s);
    // One step a system written, and one for the stems and curves after them.
    const int steps = static_cast<int>(std::min<std::size_t>(systems_.size(), INT_MAX - 1)) + 1;
    for (std::size_t sys = 0; sys < systems_.size(); ++sys) {
        writer.System(sys);
        if (progress)
            progress->Step(static_cast<int>(std::min<std::size_t>(sys + 1, INT_MAX - 1)), steps);
    }
    // Stems are settled once every beam is drawn.
    for (const TSystemPlan& plan : systems_)
        for (std::size_t st = 0; st < staves_.size(); ++st)
            PutCurvesOnStemSides(plan.page, plan.StaffRow(st), st > 0 ? plan.StaffRow(st) - plan.StaffRow(st - 1) : 0,
                                 st + 1 < staves_.size() ? plan.StaffRow(st + 1) - plan.StaffRow(st) : 0);
    writer.LiftTempoMarks();
    if (progress)
        progress->Step(steps, steps);
}

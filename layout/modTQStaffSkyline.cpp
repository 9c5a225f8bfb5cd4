// What hangs above and below a Western staff, column by column, as the
// drawing sets its ink.
#include "layout/modTQStaffSkyline.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "render/modTQDrawWest.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "render/modTQWestStaff.h"

namespace {

// How far the beams over column c of a row reach out on the stems' side
// (below the notes or above), in steps down from the middle line (up: less),
// as the drawing sets them (WestBeamLineAt); far inside the staff where no
// beam crosses the column.
float BeamInkAt(const TCellRow& row, int c, bool below) {
    const float dir = below ? 1.0f : -1.0f;
    TWestBeamLine beams;
    if (!WestBeamLineAt(row, c, beams) || beams.up == below)
        return -1e9f;
    float top = 0.0f, bottom = 0.0f;
    beams.Ink(static_cast<float>(c), top, bottom);
    return dir * (below ? bottom : top);
}

// The chord's lowest and highest staff positions, in steps down from the
// middle line.
void ChordSpan(const TCell& note, int& low, int& high) {
    int pos = static_cast<int>(note.yAdj);
    low = high = pos;
    for (const TWestChord& item : note.westChordArray()) {
        pos -= item.interval;
        low = std::max(low, pos);
        high = std::min(high, pos);
    }
}

} // namespace

int ChordOuterPos(const TCell& note, bool below) {
    int low = 0, high = 0;
    ChordSpan(note, low, high);
    return below ? low : high;
}

float WrittenNoteReachSteps(const TCellRow& row, int col, bool below) {
    // A stem's end or the beams' ink past it on the stem's side
    // (BeamInkAt), a head's ink past its middle (WestHeadReach) on the
    // other, as large as the note is written.
    const TCell& cell = row[static_cast<std::size_t>(col)];
    const float dir = below ? 1.0f : -1.0f;
    int low = 0, high = 0;
    ChordSpan(cell, low, high);
    const float head = dir * static_cast<float>(below ? low : high);
    if (IsStemFlipped(cell) == below || cell.Note <= kWestWhole)
        return head + kStepsPerSpace * WestHeadReach(cell.fontSizeR);
    return std::max(dir * WestStemEndSteps(cell, high, low, !below), BeamInkAt(row, col, below));
}

// How far a tuplet mark over columns first..last of a staff reaches out from
// its notes, in steps (half spaces) down from the middle line, below the notes
// or above, as the drawing places its ink (WestTupletMarkInk): its line past
// the stem ends on its side (WestStemEndSteps, on their beam's line where
// they have one) and past the heads on the other (as large as each note is
// written), over a rest at either end clear of the staff (and past the beam
// of its notes), its number past the line; notes beamed together show the
// number alone. Between notes at both ends the line runs from the first
// note's end to the last one's, moved out past the stems between them, and
// the number stands over its middle (WestTupletBracketReach). The side of its
// first note's stem sets the number's place on the line.
float TupletMarkReachSteps(const TCellRow& row, int first, int last, bool below) {
    const float dir = below ? 1.0f : -1.0f;
    const int end = std::min(last, static_cast<int>(row.size()) - 1);
    if (end < first)
        return dir * kOuterLineSteps;
    auto at = [&](int c) -> const TCell& { return row[static_cast<std::size_t>(c)]; };
    const bool restEnds = WestTupletRestEnds(row, first, end).Any();
    int lead = first;
    while (lead < end && !IsWestNoteCell(at(lead), 1))
        ++lead;
    auto onStems = [below](const TCell& cell) { return IsStemFlipped(cell) != below && cell.Note > kWestWhole; };
    const bool stemSide = IsWestNoteCell(at(lead), 1) && onStems(at(lead));
    const bool beamed = WestTupletNumberAlone(row, first, end);
    const bool overBeam = stemSide && WestTupletBracketBeamFrom(row, first, end) >= 0;
    // The number stands as far past the line whatever the heads' size.
    const TTupletMarkInk atStems = WestTupletMarkInk(below, overBeam),
                         atHeads = WestTupletMarkInk(below, false, true);
    float line = restEnds ? kOuterLineSteps + kStepsPerSpace * WestRestBracketClear() : 0.0f, alone = 0.0f;
    // Each note's column, where the line would stand over it at its stem's
    // end on the mark's side (none where it goes the other way) and at its
    // heads, in spaces outward.
    struct TEnd {
        int col;
        std::optional<double> stem;
        double head;
    };
    std::vector<TEnd> ends;
    const bool drawnLine = !beamed && !restEnds;
    for (int c = first; c <= end; ++c) {
        const TCell& cell = at(c);
        if (!IsWestNoteCell(cell, 1))
            continue;
        int low = 0, high = 0;
        ChordSpan(cell, low, high);
        const float head = dir * static_cast<float>(below ? low : high);
        const bool stem = onStems(cell);
        const float from = stem ? dir * WestStemEndSteps(cell, high, low, !below) : head;
        const TTupletMarkInk ink = stem ? atStems : WestTupletMarkInk(below, false, true, cell.fontSizeR);
        line = std::max(line, from + kStepsPerSpace * ink.line);
        alone = std::max(alone, from + kStepsPerSpace * ink.numberAlone);
        if (!drawnLine)
            continue;
        // A stem ends on its beam's line, as the drawing stands it.
        TWestBeamLine beam;
        const float tip =
            stem && WestBeamLineAt(row, c, beam) && beam.up != below ? dir * beam.At(static_cast<float>(c)) : from;
        const float atHead = stem ? WestTupletMarkInk(below, false, true, cell.fontSizeR).line : ink.line;
        ends.push_back({c,
                        stem ? std::optional<double>(static_cast<double>(tip) / kStepsPerSpace + ink.line)
                             : std::nullopt,
                        static_cast<double>(head) / kStepsPerSpace + atHead});
    }
    if (beamed)
        return dir * alone;
    const TTupletMarkInk& numberInk = stemSide ? atStems : atHeads;
    if (restEnds || ends.size() < 2)
        return dir * (line + kStepsPerSpace * numberInk.number);
    // Between its first and last notes the line runs from the one's end to
    // the other's (on its stems' side, the last note met at its heads where
    // its stem goes the other way; else both at their heads), the lower end
    // of a slanted line moved (a row is eight steps), past the stems between
    // them on its stems' side.
    auto lineEnd = [&](const TEnd& e) { return stemSide && e.stem ? *e.stem : e.head; };
    float y1 = kStepsPerSpace * dir * static_cast<float>(lineEnd(ends.front())),
          y2 = kStepsPerSpace * dir * static_cast<float>(lineEnd(ends.back()));
    WestTupletSlantMove(y1, y2, kStepsPerRow);
    std::vector<TTupletInnerStem> stems;
    for (std::size_t k = 1; stemSide && k + 1 < ends.size(); ++k)
        if (ends[k].stem)
            stems.push_back({static_cast<double>(ends[k].col), *ends[k].stem - atStems.line,
                             WestTupletStemUnderNumber(ends[k].col, first, end)});
    const TTupletBracketReach reach =
        WestTupletBracketReach(below, ends.front().col, dir * y1 / kStepsPerSpace, ends.back().col,
                               dir * y2 / kStepsPerSpace, stems, numberInk);
    return dir * static_cast<float>(kStepsPerSpace * std::max(reach.line, reach.number));
}

TStaffSkyline::TStaffSkyline(const TCellRow& staff, const TCellRow* rowAbove, unsigned kinds, int first, int last) {
    const int n = static_cast<int>(staff.size());
    for (int c = std::max(first, 0); c <= last && c < n; ++c) {
        const TCell& cell = staff[static_cast<std::size_t>(c)];
        if (IsWestNoteCell(cell, 1)) {
            if (kinds & kSkyNoteEnds) {
                Add(TSkySide::kAbove, c, c, WrittenNoteReachSteps(staff, c, false), kSkyNoteEnds);
                Add(TSkySide::kBelow, c, c, WrittenNoteReachSteps(staff, c, true), kSkyNoteEnds);
            }
            if (kinds & kSkyNotesAsDrawn)
                Add(TSkySide::kAbove, c, c, -WestNoteInkTopSteps(staff, c), kSkyNotesAsDrawn);
        }
        float top = 0.0f, bottom = 0.0f;
        if ((kinds & kSkyRests) && IsWestRestCell(cell) && WestRestReach(cell, top, bottom)) {
            Add(TSkySide::kAbove, c, c, -top, kSkyRests);
            Add(TSkySide::kBelow, c, c, bottom, kSkyRests);
        }
    }
    // A beam's ink over every column of its group, from the group's first
    // column on.
    for (int c = 0; (kinds & kSkyBeams) && c <= last && c < n; ++c) {
        TWestBeamLine line;
        int from = c, to = c;
        if (!WestBeamLineAt(staff, c, line, &from, &to))
            continue;
        for (int k = from; k <= to; ++k) {
            float top = 0.0f, bottom = 0.0f;
            line.Ink(static_cast<float>(k), top, bottom);
            if (line.up)
                Add(TSkySide::kAbove, k, k, -top, kSkyBeams);
            else
                Add(TSkySide::kBelow, k, k, bottom, kSkyBeams);
        }
        c = std::max(c, to);
    }
    // A tuplet's mark over every column of its group, on its side.
    for (int c = 0; (kinds & kSkyTupletMarks) && c <= last && c < n; ++c) {
        const TCell& cell = staff[static_cast<std::size_t>(c)];
        if (cell.markType != mkTupletBracket)
            continue;
        const bool below = (cell.option & kOptMarkBelow) != 0;
        const float reach = TupletMarkReachSteps(staff, c, cell.iEnd, below);
        Add(below ? TSkySide::kBelow : TSkySide::kAbove, c, cell.iEnd, below ? reach : -reach, kSkyTupletMarks);
    }
    AddTies(staff, rowAbove, kinds, last);
}

void TStaffSkyline::AddTies(const TCellRow& staff, const TCellRow* rowAbove, unsigned kinds, int last) {
    if (!(kinds & (kSkyTies | kSkyKeptTies)))
        return;
    // A tie's curve stands past the outer head on its side, at the note it
    // leaves or the one it reaches, as far past the head's ink as the drawing
    // bends it.
    const float past = kStepsPerSpace * (WestHeadReach() + WestTieReach());
    const int n = static_cast<int>(staff.size());
    for (int c = 0; c <= last && c < n; ++c) {
        const TCell& note = staff[static_cast<std::size_t>(c)];
        if (!IsWestNoteCell(note, 1))
            continue;
        // The tie of a note that starts a triplet stands in the row above.
        const TCell* tie = &note;
        TSkylineInk kind = kSkyTies;
        if (note.markType != mkSlur && rowAbove && c < static_cast<int>(rowAbove->size())) {
            tie = &(*rowAbove)[static_cast<std::size_t>(c)];
            kind = kSkyKeptTies;
        }
        if (!(kinds & kind) || tie->markType != mkSlur || tie->iEnd >= n)
            continue;
        const bool below = (tie->option & kOptMarkBelow) != 0;
        const int to = tie->iEnd;
        float outer = static_cast<float>(ChordOuterPos(note, below));
        if (to >= 0 && IsWestNoteCell(staff[static_cast<std::size_t>(to)], 1)) {
            const float other = static_cast<float>(ChordOuterPos(staff[static_cast<std::size_t>(to)], below));
            outer = below ? std::max(outer, other) : std::min(outer, other);
        }
        Add(below ? TSkySide::kBelow : TSkySide::kAbove, c, to, below ? outer + past : past - outer, kind);
    }
}

void TStaffSkyline::Add(TSkySide side, int from, int to, float reach, TSkylineInk kind) {
    (side == TSkySide::kAbove ? above_ : below_).push_back({from, to, reach, kind});
}

std::optional<float> TStaffSkyline::Reach(TSkySide side, int first, int last, unsigned kinds) const {
    std::optional<float> reach;
    if (kinds & kSkyStaffLines)
        reach = kOuterLineSteps;
    for (const TSpan& span : side == TSkySide::kAbove ? above_ : below_)
        if ((kinds & span.kind) && span.from <= last && span.to >= first)
            reach = reach ? std::max(*reach, span.reach) : span.reach;
    return reach;
}

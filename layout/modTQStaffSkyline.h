#pragma once
// What hangs above and below a Western staff: its skyline over the columns of
// its written cells, as the drawing sets their ink (WestHeadReach,
// WestStemEndSteps, WestBeamLineAt, WestRestReach, WestTieReach,
// WestTupletMarkInk, WestNoteInkTopSteps). The writers that keep room above
// or below a staff (the import's system stacking, its tempo marks and tuplet
// sides, bow signs) read it here.
//
// Units: a step is half a staff space; the outer lines stand four steps from
// the middle line, a row is eight steps. A reach is counted outward from the
// middle line on its side: steps up above the staff, steps down below it.
#include <optional>
#include <vector>

#include "model/modTQCell.h"
#include "render/modTQUnits.h"

// The kinds of ink a skyline holds; a reader asks for the kinds it keeps
// clear of. Each writer counts what its room is for, so they differ: the
// import's tempo marks rise over the notes and ties above a staff but keep
// clear of the rests, ties and tuplet marks below the staff over them; a bow
// sign clears its note as drawn, flags and small notes too.
enum TSkylineInk : unsigned {
    // The staff's outer line, four steps out on either side.
    kSkyStaffLines = 1u << 0,
    // Each note's heads past their middle (WestHeadReach), or on its stem's
    // side its stem's end (WestStemEndSteps) or the beams' ink at its
    // column, whichever is further out; no flags.
    kSkyNoteEnds = 1u << 1,
    // A note's ink above the staff as the drawing sets it: heads, stem,
    // flags, beams and a cell's small notes (WestNoteInkTopSteps). Above
    // only.
    kSkyNotesAsDrawn = 1u << 2,
    // A beam's ink over every column from its first note to its last, on the
    // side it stands (WestBeamLineAt).
    kSkyBeams = 1u << 3,
    // A rest's ink where it stands (WestRestReach).
    kSkyRests = 1u << 4,
    // A tie over every column from its first note to its last, past the
    // outer head it leaves or reaches on its side (WestHeadReach,
    // WestTieReach).
    kSkyTies = 1u << 5,
    // The ties a triplet's first note keeps in the row above its staff,
    // counted as kSkyTies. The import's tempo marks count them below a staff
    // and not above it.
    kSkyKeptTies = 1u << 6,
    // A tuplet's bracket or number over every column of its group, on the
    // side it stands (TupletMarkReachSteps).
    kSkyTupletMarks = 1u << 7,
};

enum class TSkySide { kAbove, kBelow };

class TStaffSkyline {
public:
    // The skyline of the written staff `staff` for the kinds `kinds`: the
    // kinds held column by column over first..last, those running over
    // columns (beams, ties, tuplet marks) from the staff's first column on.
    // `rowAbove` holds the ties kept over the staff (kSkyKeptTies).
    TStaffSkyline(const TCellRow& staff, const TCellRow* rowAbove, unsigned kinds, int first = 0,
                  int last = 1 << 30);

    // The furthest reach of the kinds `kinds` on `side` over columns
    // first..last, in steps out from the middle line; none where nothing of
    // them stands there.
    std::optional<float> Reach(TSkySide side, int first, int last, unsigned kinds) const;

    // The reach of the kinds `kinds` on `side` at column `col` alone, as
    // Reach.
    std::optional<float> At(TSkySide side, int col, unsigned kinds) const { return Reach(side, col, col, kinds); }

private:
    struct TSpan {
        int from = 0, to = 0;
        float reach = 0.0f;
        TSkylineInk kind = kSkyStaffLines;
    };
    void Add(TSkySide side, int from, int to, float reach, TSkylineInk kind);
    void AddTies(const TCellRow& staff, const TCellRow* rowAbove, unsigned kinds, int last);

    std::vector<TSpan> above_, below_;
};

// A staff's reach in staff spaces (two steps) past its outer line on that
// side, from one in steps out from the middle line.
inline double SpacesPastOuterLine(float steps) {
    return (steps - static_cast<double>(kOuterLineSteps)) / kStepsPerSpace;
}
inline double SpacesPastOuterLine(double steps) {
    return (steps - kOuterLineSteps) / kStepsPerSpace;
}

// The chord's outer staff position on `below`'s side (its lowest head
// below, its highest above), in steps down from the middle line.
int ChordOuterPos(const TCell& note, bool below);

// How far a note of a written staff reaches out on one side, in steps from the
// middle line (kSkyNoteEnds).
float WrittenNoteReachSteps(const TCellRow& row, int col, bool below);

// How far a tuplet mark over columns first..last of a written staff reaches
// out from its notes, in steps down from the middle line (up: negative),
// below the notes or above, as the drawing places its ink (WestTupletMarkInk).
float TupletMarkReachSteps(const TCellRow& row, int first, int last, bool below);

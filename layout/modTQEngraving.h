#pragma once
// The engraving values the writers of Western staves lay out by, one table:
// the whites they keep between ink, the rows between staves, the limits of
// a beamed group's rests and of the page fill. Each value's unit is in its
// name or beside it: spaces (staff spaces), steps (half spaces), rows and
// columns of the page's grid (render/modTQUnits.h names them). Where the
// drawing itself sets a white (a quarter space before a note's signs,
// WestQuarterSpaceColumns; a tuplet bracket over rests, WestRestBracketClear),
// the layout asks the drawing and the value stays there.
#include "render/modTQUnits.h"

// The whites a writer keeps in its staff headers; each in its unit.
struct THeaderWhites {
    // After the bare clef's ink: in spaces and in columns (one of them is 0).
    double clefSpaces;
    double clefColumns;
    // Whether the clef's white ends at the time signature's ink (as the
    // import measures it) or at the next column, the time signature's or the
    // first note's (as the conversion does).
    bool clefWhiteToMeterInk;
    // From the key signature's last sign to the time signature's ink, in columns.
    double keyToMeterColumns;
};

// The whites of a staff header. The import and the conversion keep
// different whites between the key signature and the time signature, and
// after the bare clef; each is named here, with its unit.
namespace headerwhite {
// Imported staves: half a space after the clef to the time signature's ink;
// 0.4 column (0.8 space on the default grid) from the key to it.
inline constexpr THeaderWhites kImport{0.5, 0.0, true, 0.4f};
// Converted staves (and the typed Time Signature...): a column after the
// clef's ink before the time signature or the first note; a quarter space on
// the default grid (0.125 column) from the key to the time signature's ink.
inline constexpr THeaderWhites kConverted{0.0, 1.0f, false, 0.125f};
} // namespace headerwhite

namespace engraving {

// ---- staves and systems of imported music ----

// The staves of a system stand this many rows apart unless what reaches
// into the gap between them asks for more.
inline constexpr int kStaffRowsApart = 3;
// What reaches into a gap between two staves from above and from below keeps
// this much white between, in spaces.
inline constexpr double kStaffGapClearSpaces = 1.0;
// A tempo mark over a staff keeps this much white over what the staff's
// notes and ties reach up with, in spaces (a step and a half).
inline constexpr float kTempoMarkOverStaffSpaces = 0.75f;
// ... and this much under what the staff above reaches down with, in
// spaces (a step).
inline constexpr float kTempoMarkUnderStaffAboveSpaces = 0.5f;

// A bow sign over a Western note keeps this much white over the note's
// ink (head, ledger lines, stem, flag or beams), in spaces.
inline constexpr float kBowSignOverNoteSpaces = 0.5f;

// ---- a beamed group's rests (ShortenStemsForTheRests) ----

// Beams brought in toward their heads keep this white from a ledger line of
// those heads, in steps from the line's middle.
inline constexpr float kBeamLedgerWhiteSteps = 1.0f;
// Shortened stems keep at least this much from the head to the beams' line,
// in steps (three spaces).
inline constexpr float kRestRoomStemLeastSteps = 6.0f;
// The stems are shortened by this much of their stemAdj (tenths of a row) a
// try, at most kRestRoomStemAdjTries times.
inline constexpr float kRestRoomStemAdjStep = 0.25f;
inline constexpr int kRestRoomStemAdjTries = 40;

// ---- the page fill of imported music (SpreadPageRows) ----

// Rows a page leaves under its last system first go a round at a time to
// every gap of its systems, at most this many rounds (a staff stays near its
// neighbours) ...
inline constexpr int kPageFillMostRounds = 2;
// ... then to the gaps between systems, at most this many more rows each.
inline constexpr int kPageFillMostMoreBetweenSystems = 2;

} // namespace engraving

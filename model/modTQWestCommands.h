#pragma once
// The commands of Western note entry.
#include <cstdint>

// The codes the Western symbols window and the keys hand to WestNoteCommand
// besides the note and rest codes themselves; each works on one cell.
enum TWestEntryCommand : int32_t {
    wcShorterValue = 12,      // the note or rest one value shorter
    wcLongerValue = 13,       // one value longer; elsewhere a Jianpu dash
    wcDotKey = 49,            // the dots of the note cycle; elsewhere a Jianpu dot
    wcFlipStems = 100,        // the stems of the note's beamed group flip
    wcAddChordNote = 101,
    wcDeleteChordNote = 102,
    wcCycleDots = 103,        // none, dotted, double-dotted, none
    wcStaccato = 105,
    wcAccent = 106,
    wcDiamondHead = 107,
    wcTremoloStrokes = 108,   // strokes 0, 3, 2, 1, 0
    wcHideStem = 110,
    wcHideHead = 111,
    wcReverseHead = 112,
    wcDecombineTail = 114,    // the note's beamed group comes apart
    wcNoteNameHintOn = 115,
    wcNoteNameHintOff = 116,
    wcMarksToStem = 126,      // articulation at the stem end, or back at the head
    wcHeadBracket = 127,      // brackets round the head
    wcWedge = 128,
    wcShiftOrnamentSign = 129, // the note's sign to its other position
    wcTenuto = 131,
    wcBeamBreak = 182,
    wcCrossHead = 184,
    wcMoveDot = 185,          // the dot one space lower, or back
};

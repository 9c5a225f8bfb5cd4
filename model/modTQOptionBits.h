#pragma once
// The bits of the option word of a cell, and of its small and chord notes.
#include <cstdint>

constexpr uint32_t kOptStemUp = 0x1;            // the stem stands up, right of the heads
constexpr uint32_t kOptBeamStart = 0x2;         // a combined-tail (beamed) group starts here
constexpr uint32_t kOptBeamEnd = 0x4;           // ... and ends here
constexpr uint32_t kOptDotted = 0x8;
constexpr uint32_t kOptStaccato = 0x10;
constexpr uint32_t kOptAccent = 0x20;
constexpr uint32_t kOptDoubleDotted = 0x40;     // wins over kOptDotted
constexpr uint32_t kOptRepeatDots = 0x40;       // on a clef cell: two dots before the clef
constexpr uint32_t kOptStemJoinedAbove = 0x80;  // the stem joins a note of the staff above
constexpr uint32_t kOptCrossBeamStart = 0x100;  // a beam across the two staves of a grand staff starts here
constexpr uint32_t kOptCrossBeamEnd = 0x200;    // ... and ends here
constexpr uint32_t kOptStrokeOne = 0x400;       // tremolo strokes: one alone, two with kOptStrokeTwo alone,
constexpr uint32_t kOptStrokeTwo = 0x800;       // three with both
constexpr uint32_t kOptStrokes = kOptStrokeOne | kOptStrokeTwo;
constexpr uint32_t kOptHideStem = 0x1000;
constexpr uint32_t kOptHideHead = 0x2000;
constexpr uint32_t kOptReversedHead = 0x4000;   // the head on the other side of the stem
constexpr uint32_t kOptNoteNameHint = 0x8000;   // the note's name written small above it
constexpr uint32_t kOptDotLower = 0x10000;      // the dot one space lower
constexpr uint32_t kOptBreve = 0x20000;
constexpr uint32_t kOptCrossStaff = 0x40000;    // a note drawn across two staves
constexpr uint32_t kOptMarkBelow = 0x80000;     // the cell's mark or curve lies below the notes
constexpr uint32_t kOptFramedText = 0x80000;    // on a text cell: a frame round the text
constexpr uint32_t kOptStemJoinedBelow = 0x100000; // the upper note of a pair joined by kOptStemJoinedAbove
constexpr uint32_t kOptMarksAtStem = 0x200000;  // articulation at the stem end instead of the head
constexpr uint32_t kOptWedge = 0x400000;        // wedge (held-note) mark, in place of the staccato
constexpr uint32_t kOptAccidShiftA = 0x800000;  // accidental or ornament sign further left: 0.1 column,
constexpr uint32_t kOptAccidShiftB = 0x1000000; // 0.2 with this bit alone, 0.3 with both
constexpr uint32_t kOptBeamBreak = 0x2000000;   // the beam breaks after this note
constexpr uint32_t kOptTenuto = 0x4000000;      // the bar (tenuto) mark
constexpr uint32_t kOptCrossHead = 0x8000000;   // an "x" head
constexpr uint32_t kOptGrace = 0x10000000;      // a small (grace) note
constexpr uint32_t kOptDiamondHead = 0x20000000;
constexpr uint32_t kOptKeyOctaveUp = 0x20000000;   // on a Jianpu key text: its 1 an octave above the key's usual one
constexpr uint32_t kOptKeyOctaveDown = 0x40000000; // ... an octave below it
constexpr uint32_t kOptKeyOctave = kOptKeyOctaveUp | kOptKeyOctaveDown;
constexpr uint32_t kOptSlurStart = 0x40000000;  // among small notes: a slur starts here
constexpr uint32_t kOptSlurEnd = 0x80000000;    // ... and ends here

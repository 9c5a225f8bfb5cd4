#pragma once
// The kinds of spanning mark a cell's markType holds (kNoMarkType and the
// grand-staff brace kGrandStaffBrace stand beside the cell).
#include <cstdint>

// The spanning marks of the "Dynamic Marks" palette: a cell's markType holds the
// kind of the button that placed it (1..99). The mark runs from its cell to the
// cell's end column and row (iEnd, jEnd).
enum TMarkType : int32_t {
    mkSlur = 1,                // slur, or a tie between two notes of one pitch
    mkSlurToRowEnd = 2,        // first half of a slur cut at the end of its row
    mkSlurFromRowStart = 3,    // second half, at the start of the next row
    mkBracket = 4,             // square bracket hooked at both ends
    mkBracketStartHook = 5,    // hooked at its start only
    mkBracketEndHook = 6,      // hooked at its end only
    mkCrescendo = 7,           // hairpin opening from a point
    mkDecrescendo = 8,         // hairpin closing to a point
    mkOpenCrescendo = 9,       // opening wedge whose legs do not meet
    mkOpenDecrescendo = 10,    // closing wedge whose legs do not meet
    mkArpeggio = 25,           // arpeggio wave, upwards
    mkCurlyBrace = 28,         // opening curly brace over rows
    mkStartBracketWithBar = 29, // system-start bracket with its bar line
    mkSystemBracket = 30,      // system bracket with curved hooks
    mkChord4 = 32,             // chord buttons: handled when pressed, drawn as no mark
    mkChord4Wave = 33,
    mkChord3 = 34,
    mkChord3Wave = 35,
    mkChord7 = 36,
    mkChord7Wave = 37,
    mkRoundBracket = 39,       // bracket with rounded corners at both ends
    mkRoundBracketStart = 40,  // rounded at its start only
    mkRoundBracketEnd = 41,    // rounded at its end only
    mkLargeArpeggio = 47,      // arpeggio wave, large
    mkTwoStrokes = 48,         // slash strokes over a note: two
    mkDottedLine = 51,         // dotted horizontal line
    mkArrowEndSlur = 55,       // slur with an arrow head at its end
    mkTupletSlur = 56,         // slur with the tuplet's note count
    mkThreeStrokes = 61,       // slash strokes: three
    mkArpeggioDown = 66,       // arpeggio with an arrow head, downwards
    mkArpeggioDownGlyph = 68,  // the same, drawn only with the glyph font
    mkStaffBraceWithBar = 71,  // staff brace with its bar line
    mkStartBracket = 72,       // system-start bracket without bar line
    mkStaffBrace = 73,         // staff brace without bar line
    mkOctave8Up = 74,          // "8va" line with an end hook
    mkOctave8UpOpen = 75,
    mkOctave8Down = 76,        // "8vb" line with an end hook
    mkOctave8DownOpen = 77,
    mkVoltaFirstClosed = 78,   // "1." volta hooked at both ends
    mkVoltaFirst = 79,         // "1." volta open at the right
    mkVoltaSecond = 80,        // "2." volta open at the right
    mkThreePointSlur = 81,     // slur drawn through three points
    mkOctave15Up = 82,         // "15va" line with an end hook
    mkOctave15UpOpen = 83,
    mkOctave15Down = 84,       // "15vb" line with an end hook
    mkOctave15DownOpen = 85,
    mkTupletBracket = 86,      // tuplet bracket with its note count
    mkMultiRest = 87,          // multi-measure rest; markHAdj holds the measure count
    mkBarBracket = 93,         // bracket with a bar line
    mkArrowStartSlur = 94,     // slur with an arrow head at its start
    mkHookedLine = 96,         // line with a hook
};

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
    mkSlantArrowUp = 20,       // slanted arrow, head at the upper right
    mkSlantArrowDown = 21,     // slanted arrow, head at the lower left
    mkCurvedArrowBowLeft = 22, // curved arrow bowing to the left
    mkCurvedArrowBowRight = 23, // curved arrow bowing to the right
    mkHookArrow = 24,          // arrow with a hook
    mkArpeggio = 25,           // arpeggio wave, upwards
    mkZigzagLine = 26,         // zigzag line
    mkZigzagArrow = 27,        // zigzag line with an arrow head
    mkCurlyBrace = 28,         // opening curly brace over rows
    mkStartBracketWithBar = 29, // system-start bracket with its bar line
    mkSystemBracket = 30,      // system bracket with curved hooks
    mkZigzagLinePlain = 31,    // zigzag line without a palette button
    mkChord4 = 32,             // chord buttons: handled when pressed, drawn as no mark
    mkChord4Wave = 33,
    mkChord3 = 34,
    mkChord3Wave = 35,
    mkChord7 = 36,
    mkChord7Wave = 37,
    mkTrillLine = 38,          // trill with its wavy line
    mkRoundBracket = 39,       // bracket with rounded corners at both ends
    mkRoundBracketStart = 40,  // rounded at its start only
    mkRoundBracketEnd = 41,    // rounded at its end only
    mkClosingCurlyBrace = 42,  // closing curly brace over rows
    mkVerticalArrow = 43,      // vertical arrow
    mkTrillLineArrowStart = 44, // trill line with an arrow glyph at its start
    mkTrillLineArrowEnd = 45,  // trill line with an arrow glyph at its end
    mkVerticalArrowCrossed = 46, // vertical arrow with cross strokes
    mkLargeArpeggio = 47,      // arpeggio wave, large
    mkTwoStrokes = 48,         // slash strokes over a note: two
    mkSlantArrowUpHatched = 49, // slanted arrow, head at the upper right, hatched shaft
    mkSlantArrowDownHatched = 50, // slanted arrow, head at the lower left, hatched shaft
    mkDottedLine = 51,         // dotted horizontal line
    mkSolidLine = 52,          // solid horizontal line
    mkBox = 53,                // box
    mkHalfBox = 54,            // half-height box
    mkArrowEndSlur = 55,       // slur with an arrow head at its end
    mkTupletSlur = 56,         // slur with the tuplet's note count
    mkLeftLenticularBracket = 57, // left lenticular bracket
    mkRightLenticularBracket = 58, // right lenticular bracket
    mkCurvedArrowPair = 59,    // two curved arrows facing each other
    mkDownTailImage = 60,      // downward tail image
    mkThreeStrokes = 61,       // slash strokes: three
    mkOneStroke = 62,          // slash strokes: one
    mkStraightLine = 63,       // straight line
    mkDashedVerticalLine = 64, // dashed vertical line
    mkTrillWave = 65,          // trill wave from the glyph font, else a trill line
    mkArpeggioDown = 66,       // arpeggio with an arrow head, downwards
    mkLargeTrillWave = 67,     // large trill wave, drawn only with the glyph font
    mkArpeggioDownGlyph = 68,  // the same, drawn only with the glyph font
    mkGlissando = 69,          // glissando wave, drawn only with the glyph font
    mkLargeGlissando = 70,     // large glissando wave, drawn only with the glyph font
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
    mkRingBracket = 88,        // ring bracket
    mkDashedLine = 89,         // dashed horizontal line
    mkSlantArrowBothHeads = 90, // slanted arrow with heads at both ends
    mkHalfArrowEnd = 91,       // half arrow, barb at its end
    mkHalfArrowStart = 92,     // half arrow, barb at its start
    mkBarBracket = 93,         // bracket with a bar line
    mkArrowStartSlur = 94,     // slur with an arrow head at its start
    mkSquareBracket = 95,      // square bracket over rows
    mkHookedLine = 96,         // line with a hook
    mkTrillLineArrowEnd2 = 97, // trill line with the second arrow glyph at its end
    mkTrillLineArrowStart2 = 98, // trill line with the second arrow glyph at its start
    mkDashedHookLine = 99,     // dashed line with a hook at its end
    mkLastMarkType = mkDashedHookLine, // the highest kind a button places
};

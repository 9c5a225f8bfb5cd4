#pragma once
// The codes a grid cell stores, by name: every part of the program that reads or
// writes a cell's Note or markType uses these names instead of the numbers.
#include <cstdint>

// ---- Any cell ----

constexpr int32_t kBlankCode = 32; // ' ': an empty cell, an unused small-note or symbol slot

// ---- Note codes of a Jianpu cell besides the degree characters '0'..'7' ----

constexpr int32_t kJianpuDot = -73;   // augmentation dot, 0xB7 sign-extended
constexpr int32_t kJianpuDash = -106; // extension dash, 0x96 sign-extended
// 'N': where a comment staff converted to Jianpu starts (its iEnd the staff's
// last column); playing passes over the columns up to iEnd.
constexpr int32_t kCommentStaffMark = 'N';

// ---- Note values of a Western note cell: one code per halving ----

constexpr int32_t kWestWhole = 1;
constexpr int32_t kWestHalf = 2;
constexpr int32_t kWestQuarter = 3;
constexpr int32_t kWestEighth = 4;     // the first value that takes a flag or a beam
constexpr int32_t kWest16th = 5;
constexpr int32_t kWest32nd = 6;
constexpr int32_t kWest64th = 7;
constexpr int32_t kWest128th = 8;
constexpr int32_t kWest256th = 9;      // the shortest value code
constexpr int32_t kWestBreve = 81;     // entered as this code, stored as a whole note with kOptBreve

// ---- Rests of a Western cell: the note value + kRestCodeOffset ----

constexpr int32_t kRestCodeOffset = 19;
constexpr int32_t kRestLongest = 19;   // four wholes: fills two bars
constexpr int32_t kRestWhole = 20;     // a whole bar's rest
constexpr int32_t kRestHalf = 21;
constexpr int32_t kRestQuarter = 22;   // the first rest drawn from a glyph
constexpr int32_t kRestEighth = 23;
constexpr int32_t kRest16th = 24;
constexpr int32_t kRest32nd = 25;
constexpr int32_t kRest64th = 26;
constexpr int32_t kRest128th = 27;
constexpr int32_t kRestMultiBar = 87;  // a rest of several bars

// ---- Bar lines, as stored (the characters typed for them in quotes) ----

constexpr int32_t kBarRepeatStart = 58; // ':' thick, thin, dots on the right
constexpr int32_t kBarRepeatEnd = 59;   // ';' dots on the left, thin, thick
constexpr int32_t kBarThickThin = 60;   // '<' the start-repeat pair without dots
constexpr int32_t kBarFinal = 61;       // '=' thin and thick
constexpr int32_t kBarDouble = 62;      // '>' two thin lines
constexpr int32_t kBarSingle = 63;      // '?' the plain bar line, also a row's end

// ---- Auxiliary symbols of a Gongche cell (its Note when not a degree) ----

constexpr int32_t kGongcheTen = 6;        // X
constexpr int32_t kGongcheNine = 7;       // IX
constexpr int32_t kGongcheHookedLine = 8; // a line with a hook at its left end
constexpr int32_t kGongcheLine = 9;

// ---- Palette symbols (Note of a symbol cell) ----

constexpr int32_t kSymIdEnd = 200; // palette symbol ids lie below this; percussion syllables far above

constexpr int32_t kSymFermata = 1;
constexpr int32_t kSymRisingSlash = 2;
constexpr int32_t kSymTurnWave = 4;     // '~'
constexpr int32_t kSymHookRight = 5;
constexpr int32_t kSymHookLeft = 6;
constexpr int32_t kSymWedgeDown = 8;
constexpr int32_t kSymAccent = 9;
constexpr int32_t kSymSharp = 14;
constexpr int32_t kSymFlat = 15;
constexpr int32_t kSymCapBracket = 20;
constexpr int32_t kSymStemStrokes = 34; // strokes across the stem
constexpr int32_t kSymCoda = 39;
constexpr int32_t kSymSegno = 40;
constexpr int32_t kSymNatural = 41;
constexpr int32_t kSymFineHook = 53;    // above a staff these two also end the piece
constexpr int32_t kSymFineCorners = 61;
constexpr int32_t kSymIjBitmap = 85;
constexpr int32_t kSymPedalUp = 87;
constexpr int32_t kSymDownBow = 111;
constexpr int32_t kSymRepeatSlash = 150;   // the one-bar repeat sign: a slash between two dots
constexpr int32_t kSymCutTime = 117;    // 2/2
constexpr int32_t kSymCommonTime = 118; // 4/4
constexpr int32_t kSymSoundEffect = 146; // a sound-effect cell; upNote picks the effect
constexpr int32_t kSymRepeatDots = 173;    // a repeat sign's two dots, set beside a bar line
constexpr int32_t kSymBarRepeatSlash = 177; // the one-bar repeat sign with a bar line through it
constexpr int32_t kSymCrossStaff = 183;

// ---- Text symbols (Note of a text-symbol cell) ----

constexpr int32_t kTextSymFirstDynamic = 1; // ids 1 to 12 are the dynamics, "ppp" to "sfp"
constexpr int32_t kTextSymLastDynamic = 12;
constexpr int32_t kTextSymDalSegno = 13; // "D.S."
constexpr int32_t kTextSymDaCapo = 14;   // "D.C."
constexpr int32_t kTextSymTrill = 15;
constexpr int32_t kTextSymDim = 21;
constexpr int32_t kTextSymCresc = 22;
constexpr int32_t kTextSymBlankRamp = 24; // drawn as nothing, played as a tempo change
constexpr int32_t kTextSymDecresc = 25;
constexpr int32_t kTextSymFine = 26;
constexpr int32_t kTextSymRit = 38;
constexpr int32_t kTextSymRallent = 42;
constexpr int32_t kTextSymSimilar = 43;
constexpr int32_t kTextSymAccel = 48;
constexpr int32_t kTextSymFaster = 55;   // 渐快
constexpr int32_t kTextSymSlower = 57;   // 渐慢
constexpr int32_t kTextSymSofter = 68;   // 渐弱
constexpr int32_t kTextSymLouder = 69;   // 渐强
constexpr int32_t kTextSymCoda = 79;

// ---- Percussion syllables: a symbol cell's Note ----

constexpr int32_t kPercussionSyllableFirst = 10000;
constexpr int32_t kPercussionSyllableLast = 10029;

// ---- Tempo cells: the Note names the beat's note ----

constexpr int32_t kTempoHalf = 1;
constexpr int32_t kTempoQuarter = 2; // also what any other value means
constexpr int32_t kTempoEighth = 4;

// ---- Image cells ----

constexpr int32_t kPageBackgroundCode = 200119; // an image cell at (0, 0) of layer 0: the page background

// ---- Mark kinds (markType) ----

// The brace on the header clef cell of a grand staff's upper row; its jEnd names
// the lower row.
constexpr int32_t kGrandStaffBrace = 54191118;

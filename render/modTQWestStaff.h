#pragma once
// Western staves: the staff header (lines, brace, clef, key signature, octave
// mark), key cancellations, the cell step that keeps a row's beam group, stems,
// stem slashes and beams.
//
// Units: X is the column width and Y the row height in pixels (the y unit of a
// reduced-size run is already reduced). A staff fills one row; its lines lie
// 0.25 Y apart and one staff step is 0.125 Y. The drawers receive the cell's
// reference point (its left edge + 0.2 X, the row's top + 0.7 Y, plus the
// cell's staff position for notes).
//
// The drawing engine keeps, while a page is drawn, where each note cell's note
// was drawn (its TWestPlace: centre x, a head y, stem-end y). Beams overwrite
// the stem end; ties, slurs and stem links read them back.
#include <vector>

#include "model/modTQCell.h"
#include "render/modTQNotationApi.h"
#include "render/modTQDrawBase.h"

class TDrawEngine;

// --- staff header ---
// Staff lines, start and end bar lines and the grand-staff brace of the clef
// cell's staff, origin as the header's.
void DrawWestStaffLines(TDrawEngine* d, float x, float y, const TCell& clef, int col, int row);
// Rows row+1 .. the last grid row of layer 0 in the same column: the first row
// holding a clef cell, minus one; -1 when there is none.
int LastRowBeforeNextClef(TDrawEngine* d, int col, int row);

// Where the ink of a clef (-1 treble, -2 bass, -3 alto, -5 tenor) of the
// staff's size, drawn by DrawWestStaffHeader as the first cell of its staff,
// lies across, in columns from the clef cell's left edge: the music font's
// box of its glyph at the size the drawing sets it, or its picture. False for
// other clefs. Layout asks it for the room a staff header takes.
bool ClefInkColumns(int clefNote, float& left, float& right);
// Where the ink of the treble or the bass clef ends, whichever reaches
// further (ClefInkColumns): the header a staff gets before its clef is chosen.
float TrebleOrBassClefInkRight();
// Test hook: a factor on the clef's ink width ClefInkColumns reports, about
// its left edge (1 normally).
float& ClefWidthScaleForTest();

// --- key signatures ---
// The key of the clef cell's Attr for its clef; cancel: naturals in the same places.
void DrawKeySignature(TDrawEngine* d, float x, float y, TCell clef, bool cancel);
// The naturals of a key-cancel cell at (col, row), from the nearest clef to its left.
void DrawKeyCancel(TDrawEngine* d, float x, float y, int col, int row);
// One sharp (or natural) of a key signature, n octave moves down.
void DrawKeySharp(TDrawEngine* d, float x, float y, int n, const TCell& clef, float f, bool natural);
// One flat (or natural) of a key signature, n octave moves down.
void DrawKeyFlat(TDrawEngine* d, float x, float y, int n, TCell clef, float f, bool natural);
// Where the ink of a key signature of `count` sharps (negative: flats) drawn
// by DrawKeySignature after a clef `clefNote` (-1 treble, -2 bass, -3 alto,
// -5 tenor) ends, in staff spaces right of its clef cell's left edge (a column
// being its share of a row of four spaces, ColumnsPerRow); 0 where it draws no
// sign. Layout asks it for the room a staff header takes.
float KeySignatureReach(int count, int clefNote);
// The same for a key code (0 C, 1..5 and 13, 14 sharps, 6..12 flats).
float KeySignatureReachOfKey(int keyCode, int clefNote);
// How much further right, in columns, the ink of a key signature of `count`
// sharps (negative: flats) reaches on the page's rows than on rows of the
// page's own height: its signs stand a fifth of a row apart and each grows
// left of its right edge; 0 on rows of the page's own height.
float KeySignatureGrowth(int count);
// The width of the ink of a key signature's sharp (or flat) as drawn, in
// staff spaces: the music font's box of the glyph at the size the drawing
// sets it (its advance where the glyph cannot be measured).
float KeySignWidth(bool sharp);
// Test hook: a factor on the sign boxes KeySignWidth reports (1 normally).
float& KeySignWidthScaleForTest();

// --- braces across rows ---
// The brace of a grand staff from row down to the cell's jEnd; bar: with its
// bar line.
void DrawStaffBraceMark(TDrawEngine* d, float x, float y, int col, int row, const TCell& cell, bool bar);
// Repeat dots on the Jianpu music rows firstRow .. the cell's jEnd (option 0x40).
void DrawRepeatDotsColumn(TDrawEngine* d, float x, float y, int firstRow, TCell cell);

// --- cells ---
// A note, chord, grace or shrunk cell; keeps the row's beam group.
// How far right of its column a Western cell standing at (col, row) of the
// current page is drawn for the writer's offset of it (xAdj), in pixels of
// the page: the page's step for an offset (CellMovedAcross), smaller in a
// reduced-size run.
float WestCellOffset(const TCell& cell, int col, int row);
void DrawWestCell(TDrawEngine* d, float x, float y, int col, int row, TCell& cell);
// Whether DrawWestCell draws the cell as a group of small notes side by side
// (a shrunk cell, or a grace cell but for a slashed grace note): such a cell
// never joins the beam of a group of cells (one of grace notes inside an open
// group neither joins nor breaks it).
bool IsWestNoteGroupCell(const TCell& cell);
// The line joining this note's stem to a note in a row above (option 0x80).
void DrawStemLink(TDrawEngine* d, int col, int row, const TCell& cell);

// --- stems and slashes ---
// Whether the note of `cell` joins the beam group being collected: an eighth
// or shorter while one is open. The group draws its stem (and no flag), a
// slashed grace note's too.
bool JoinsOpenBeam(const TDrawEngine* d, const TCell& cell);
// The slash of a slashed grace note across its stem, its cell's notes drawn
// from x, its stem ending at h: its line (x1, y1 to x2, y2), and drawn.
TFPoint4 GraceSlashLine(float x, float h, bool up);
void DrawGraceSlash(float x, float h, bool up);
// The stem of a note whose head box is (left, top, right, bottom); returns its
// point (stem x, start y, stem x, end y). Draws nothing while the note joins
// a beam group (JoinsOpenBeam), while a group is collected unless the note is
// a slashed grace note, or with option 0x1000.
// A Note below 1 is drawn as a quarter and set to 3 in the cell given.
void DrawWestStem(TFPoint4& out, TDrawEngine* d, int left, int top, int right, int bottom, TCell& cell, int col,
                  int row);
// The end of a stem from start of the cell at (col, row), pointing up or
// down, moved back into its own row where the row next to it in that direction
// holds a staff (staves in neighbouring rows share no room): a beam on it,
// reaching beyond the stem end by beamReach, keeps a quarter space from the
// row's edge. A stem that would keep less than a space and a quarter is left
// as it is.
float KeepStemInRow(const TDrawEngine* d, int col, int row, bool up, float start, float end, float beamReach);
// How far the stem of a note of `value` (3 a quarter .. 8), size 1, reaches
// past the middle of its head furthest out on the stem's side (`outerPos`
// steps below the middle line), in staff spaces, as it is drawn: its length
// past the head's box, longer for a 32nd and shorter notes, and to about the
// middle line from a head far out of the staff.
float WestStemReach(int value, int outerPos, bool up);
// Where the stem of a Western note cell going up or down ends, in steps
// (half spaces) down from the middle line, as the drawing sets it from its
// heads (`high` and `low` the positions furthest up and down) at the note's
// size: its own length past their box, the cell's stem adjust, and to about
// the middle line from a head far out of the staff (but for a cross-staff
// note, whose stem the drawing leaves at its own length).
float WestStemEndSteps(const TCell& cell, int high, int low, bool up);
// The same for a note of `value` and size f, its stem `stemAdj` tenths of a
// row longer than the drawing makes it.
float WestStemEndSteps(int value, int high, int low, bool up, float stemAdj, float f);
// How far the outer beam's ink of a group whose beams are drawn at `size`
// reaches past the stem ends it joins, in staff spaces: above them for stems
// going up (`up`), below them for stems going down (as far down as its bar
// is thick).
float WestBeamReach(bool up, float size = 1.0f);
// How far the ink of the outer beam of a beamed group reaches past the end
// of a stem it joins, in pixels (Y to a row), as the beam drawer draws it
// from the group's first note `first`, as thick as that note is large
// (before it is rounded to whole pixels), lower and thinner where it is a
// grace note: over the stem's end for stems going up (`up`), under it for
// stems going down.
float WestBeamInkPastStem(const TCell& first, bool up, float Y);
// Where the beams of a beamed group of a row's cells lie, as the drawing
// sets them from its notes' stems (their length, the beam's slant and how
// far it moves off the heads), before it looks at the neighbouring staves:
// in steps (half spaces) down from the middle line, a note's stem at its
// column.
struct TWestBeamLine {
    bool up = false;                                          // stems going up, the beam over the heads
    float col0 = 0.0f, end0 = 0.0f, col1 = 0.0f, end1 = 0.0f; // the line through the end stems' ends
    int levels = 1;                                           // beams stacked toward the heads (2 for 16ths)
    // The group's size (its first note's): how thick its beams are and how
    // far apart they stand; and whether its first note is a grace note, to
    // which its bars are drawn thinner and lower.
    float size = 1.0f;
    bool grace = false;
    // The line through the stem ends at a column.
    float At(float col) const;
    // The ink of all the beams at a column, from top down to bottom.
    void Ink(float col, float& top, float& bottom) const;
};
// The beams of the eighths and shorter notes of columns first..last of a
// row (each stem as long as its note's size draws it, their bars as the
// first note's size and form draw them); false where fewer than two notes
// share them. Where the cells are the page's row `at`, a cross-staff note's
// heads stand where the drawing sets them (on the other staff where they go
// over to it); else on the row's own staff.
bool WestBeamLineOf(const TCellRow& row, int first, int last, TWestBeamLine& line, int at = -1);
// The beams of the beamed group of a row's cells that column col belongs to
// (WestBeamLineOf over the group's columns); false where no group of two
// notes or more holds the column; else their line and, where asked, the
// group's first and last columns.
bool WestBeamLineAt(const TCellRow& row, int col, TWestBeamLine& line, int* first = nullptr, int* last = nullptr,
                    int at = -1);
// How far up the ink of the Western note at column col of a row reaches, in
// steps (half spaces) down from the middle line, as the drawing sets it at
// the note's size: its highest head's ink, and where its stem goes up the
// beams over it, or its stem's end and its flag past that end.
float WestNoteInkTopSteps(const TCellRow& row, int col);
// The heads of a Western note cell as the drawing sets them across its cell,
// whose left edge (moved as the note is) stands at the page's cellX, columns
// X wide: each head's left and right edge in page pixels (a head set aside on
// the other side of the stem where the chord sets it) and its staff position
// (steps down from the middle line).
struct TWestHeadSpan {
    float left = 0.0f;
    float right = 0.0f;
    int pos = 0;
};
std::vector<TWestHeadSpan> WestHeadSpans(TDrawEngine* d, const TCell& note, float cellX, float X);
// A note of a beamed group as its beam's place depends on it: its stem's
// column, its value (4 an eighth .. 8), its lowest and highest heads (steps
// down from the middle line), the accidental of its head nearest the beam
// (an attribute word, kNoAttr for none) and the steps its chord spans.
struct TWestBeamNote {
    float col = 0.0f;
    int value = 4;
    int low = 0, high = 0;
    uint32_t nearAttr = 0xFFFFFFFFu;
    int chordSteps = 0;
};
// Test hooks: factors on a stem's length past its heads and on a beam's
// thickness (1 normally), as longer stems and heavier beams would have them.
float& StemInkScaleForTest();
float& BeamInkScaleForTest();
// One to three slashes across a stem (option 0x400 / 0x800); only the sign of f
// (the slant) counts.
void DrawWestStemSlashes(TDrawEngine* d, float x, float y, float x2, float y2, const TCell& cell, float f);
// Stem width in pixels.
int GetStemWidth(TDrawEngine* d, const TCell& cell);
// A stem's width, in columns, for a note of size `size` on a staff of the
// usual size (GetStemWidth before it is rounded to pixels).
float WestStemWidthColumns(float size);
// Appends a drawn note's stem to the beam points.
void AppendBeamPoint(TDrawEngine* d, const TFPoint4& point);

// --- beams ---
// One filled beam between the stem ends of two points.
void DrawWestBeamBar(TDrawEngine* d, const TFPoint4& first, const TFPoint4& last, const TCell& firstCell,
                     const TCell& lastCell);
// Stems, slashes and beams of the small notes of one cell; their points are the
// beam points, one per listed note.
void DrawWestBeamGroup(TDrawEngine* d, const TCell& owner, std::vector<TCell>& notes);
bool DrawWestBeamLevel(TDrawEngine* d, int level, const TCell& owner, std::vector<TCell> notes);
// The combined-tail group of the row held in the beam points.
void DrawBeamedGroup(TDrawEngine* d, int row);
// Slants the beam by the interval from the group's first head to its last: a
// quarter space for a second, half a space for a third, one space for a
// fourth or more, level for a unison; the end whose head is nearer the beam
// keeps its stem, the other's grows.
void LimitBeamSlope(TDrawEngine* d, bool stemsUp);
bool DrawBeamLevel(TDrawEngine* d, int level, int row, const TCell& first);
// The secondary beam of points a..b: a short beam when a == b, else a segment.
void DrawBeamRun(TDrawEngine* d, int level, int a, int b, const TCell& ref, const TCell& first);
void DrawBeamStub(TDrawEngine* d, int level, int a, const TCell& ref, const TCell& first);
void DrawBeamSegment(TDrawEngine* d, int level, int a, int b, const TCell& ref, const TCell& first);

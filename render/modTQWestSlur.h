#pragma once
// Slurs, ties and tuplet brackets of Western rows: which note a curve ends on,
// whether its ends sit at the heads or at the stem ends, the stem and side
// cases, and the points handed to the curve shapes of modTQCurves.
//
// W is the column width and H the row height in pixels; a staff step is
// 0.125 H. The heights of the notes are the places the Western note drawer
// kept while the row was drawn (TWestPlace: stem end).
// Bit 0x80000 of a cell's option puts its curve below the notes; bit 0x1 is
// the flipped stem.
#include <optional>
#include <vector>

#include "model/modTQCell.h"
#include "platform/gui/TQCanvas.h"

class TDrawEngine;
struct TWestPlace;

// --- called by the spanning-mark drawing ---
// The slur mark (tie false) or tie mark (tie true) of the cell at (col, row),
// x the cell's drawing x. A mark whose end column lies before its start or
// outside the grid draws nothing. Leaves the pen solid.
void DrawWestSlurMark(TDrawEngine* d, float x, int col, int row, const TCell& cell, bool tie);
// The tuplet bracket with its number of the cell at (col, row) (not a shrunk
// cell); numberOnly: the number alone, without box.
void DrawWestTupletMark(TDrawEngine* d, float x, int col, int row, bool numberOnly);

// --- called by the Western note-group drawer ---
// The slur of a note-group cell from its column to its end column. Nothing
// while the ties-only display (SlurMode) is on, for a 0xD0 grace cell, or when
// the end column is not right of the start inside the grid.
void DrawWestSlur(TDrawEngine* d, float x, int col, int row, const TCell& cell);
// The bracket (markType 86; 56 gives the number alone) over the notes of the
// group just drawn, from the note geometry left in the engine's BeamPoints
// (x1 the note's x, y1 its upper y, y2 its lower y). Nothing when that is empty.
void DrawWestTupletBracket(TDrawEngine* d, float x, int col, int row);

// --- inner steps (the cell is passed so a curve can be drawn as if its
// below bit had another value; the stored cell is not changed) ---
void DrawWestTieMark(TDrawEngine* d, float x, int col, int row, const TCell& cell);
// Each note of a chord tied to the same chord, head to head.
void DrawWestChordTies(TDrawEngine* d, float x, int col, int row, const TCell& cell);
void DrawWestSingleTie(TDrawEngine* d, float x, int col, int row, const TCell& cell);
// One elliptic curve from the cell to its end note; yOffset moves both ends,
// endYOffset the end; direction 1 up, -1 down, 0 by the below bit.
// With `outline`, the curve is not drawn: its outline as it would be drawn
// is given there (empty where it would draw none).
void DrawWestSlurToCell(TDrawEngine* d, float x, int col, int row, const TCell& cell, float yOffset,
                        float endYOffset, bool tie, int direction, std::vector<TPoint>* outline = nullptr);
// A note that carries a mark of its own has its slur or tie in the row
// above: that mark (`mark`) as the note's own curve.
TCell KeptCurveOnNote(const TCell& mark, const TCell& note);
// The outline of the curve kept in the row over the note at (col, row), as
// the drawing draws it on the staff, in page pixels; empty where none is
// kept there (or it is drawn as a chord's ties).
std::vector<TPoint> WestKeptCurveOutline(TDrawEngine* d, int col, int row);
void DrawWestSlurMarkSingle(TDrawEngine* d, float x, int col, int row, const TCell& cell);
void DrawWestThreePointSlur(TDrawEngine* d, float x, int col, int row, const TCell& cell, float yOffset);
// The stem-end height of a note, its stem drawn to stemEndY, for a curve that
// starts at start.
float WestSlurStemEndY(const TCell& cell, int stemEndY, int row, const TCell& start);
// The head height of a note for a curve above or below it, clear of the marks
// the note, drawn at `drawn`, set at its heads.
float WestSlurHeadY(const TCell& cell, const TWestPlace& drawn, int row, bool below);
// How far a tie's ink lies past the outer edge of the heads it joins, in
// staff spaces: the most it bends and half its stroke, as it is drawn.
float WestTieReach();
// The nearest to its start a tie from a chord of size 1 ends, in columns
// from the chord's cell's left edge (the chord unmoved in its cell): right of
// the heads (a whole chord's wide heads where `wholeChord`), past a second's
// head where the drawing sets it aside to the right and a stem going up, and
// half a column on. A single note's tie starts no further right than a black
// chord's. The import keeps this room before the signs of the tie's end.
float WestTieLeastEnd(bool wholeChord, bool second, bool stemUp);
// The least a tie runs, in columns: a tie carried over a system break runs
// from the left edge of its mark's column, the column before its note.
float WestTieLeastLength();
// Where the tie coming in to the note at (col, row) from a single note in
// the column before begins, or the ties from a chord there held on into it,
// as the drawing starts them, in columns from the note's own cell's left
// edge; nothing where none comes in from there.
std::optional<float> WestTieInStart(int col, int row, const TCell& note);
// How far a tuplet bracket over rests stands clear of its staff's outer line
// at the least, in staff spaces, as it is drawn.
float WestRestBracketClear();
// Where a tuplet mark on its notes' stem side lies past the ends of their
// stems (below them where `below`, else above), in staff spaces, as the
// drawing places it: the middle of its bracket's line (a space further out
// where it runs over rests past the beam of its notes, `overBeam`) and the
// line's outer edge, its number's ink past the middle of that line, and the
// number alone, as notes beamed together show it. With `atHeads`, the mark on
// its notes' head side instead (a mark set over the heads of notes whose stems
// go down, or under those of notes whose stems go up): the same past the
// middle of their outer head, for heads of the note's `size`. And the number
// moved out past a rest under it (a rest set off the beam to the mark's
// side): its ink past the rest's.
struct TTupletMarkInk {
    float line, lineInk, number, numberAlone, pastRest;
};
TTupletMarkInk WestTupletMarkInk(bool below, bool overBeam, bool atHeads = false, float size = 1.0f);
// How far the middle of the line of a tuplet bracket on its notes' stem side
// (below them where `below`, else above) stands past the end of a stem
// between its ends at the least, in staff spaces, as the drawing moves the
// line out: half a space, or where the stem stands under the line's number
// (`underNumber`), as far as keeps the number's ink a quarter space past it.
float WestTupletLinePastInnerStem(bool below, bool underNumber);
// The end of the stem of a note between a tuplet bracket's first and last
// notes, on the bracket's side: where it stands across, how far out it
// reaches, and whether the bracket's number stands over it.
struct TTupletInnerStem {
    double x, tip;
    bool underNumber;
};
// How far a tuplet bracket on its notes' stem side moves out, as the drawing
// moves its whole line, to stand past the stems between its ends by
// WestTupletLinePastInnerStem: its line from `first` at x1 to `last` at x2,
// the ends of those stems `stems`, all measured outward from the notes
// (below them where `below`) in staff spaces.
double WestTupletInnerStemsPush(bool below, double x1, double first, double x2, double last,
                                const std::vector<TTupletInnerStem>& stems);
// How far the ink of a tuplet bracket's line and of its number reach out
// from the notes, as the drawing sets them: the line's middle from `first`
// at x1 to `last` at x2 (its ends as the notes place them, after
// WestTupletSlantMove), moved out past the stems `stems` between its ends
// (WestTupletInnerStemsPush; none where the line stands on the notes' head
// side); the outer edge of its line at its further end, its number (`ink`
// on the side it stands, WestTupletMarkInk) over the line's middle. All in
// staff spaces measured outward (below the notes where `below`).
struct TTupletBracketReach {
    double line, number;
};
TTupletBracketReach WestTupletBracketReach(bool below, double x1, double first, double x2, double last,
                                           const std::vector<TTupletInnerStem>& stems, const TTupletMarkInk& ink);
// Whether the number of a tuplet group over columns from..to stands over the
// stem of column `col`: over the group's middle columns.
bool WestTupletStemUnderNumber(int col, int from, int to);
// A tuplet mark's line whose ends (y1 and y2, growing down) stand more than
// a tenth of a row apart has its lower end moved a twentieth of a row further
// down, as the drawing sets it; `row` is a row in the units of y1 and y2.
void WestTupletSlantMove(float& y1, float& y2, float row);
// Whether the tuplet group of a row from column `col` to `end` begins with a
// rest (`start`) and whether it ends with one (`end`): over a rest at either
// end its bracket runs level, clear of the staff (WestRestBracketClear), and
// reaches over that rest; a rest between its notes moves it nowhere.
struct TTupletRestEnds {
    bool start = false, end = false;
    bool Any() const { return start || end; }
};
TTupletRestEnds WestTupletRestEnds(const TCellRow& row, int col, int end);
// Where a tuplet bracket over a rest at its group's end ends, in columns past
// the left edge of the rest's column (before the rest moves in its cell): past
// the rest by the mark's width, `markWAdj` twentieths of a column further.
// Over a rest at the group's start it begins at its mark's point, that
// column's left edge.
float WestTupletRestEndColumns(int markWAdj);
// Whether the tuplet group of a row from column `col` to `end` shows its
// number alone: it begins and ends with a note, and one beam joins them.
bool WestTupletNumberAlone(const TCellRow& row, int col, int end);
// The first column of the beam that a tuplet bracket on its notes' stem side
// stands a space past, for the group of a row from column `col` to `end`: a
// group that begins or ends with a rest and whose first note is on a beam
// (one that may run on past the group); -1 where the bracket keeps no room
// for a beam.
int WestTupletBracketBeamFrom(const TCellRow& row, int col, int end);
// The last column of that beam where the drawing moves the bracket out by
// what the beam, slanted, gains at the bracket's hooks over what it reaches
// at the group's first and last notes: where the group's first note stands
// on a beam that runs on to a later note, begun before it or at it; -1
// elsewhere.
int WestTupletBracketBeamTo(const TCellRow& row, int col, int end);
// A Western note or rest strictly between the two columns.
bool HasNoteOrRestBetween(int col1, int col2, int row);
// The curve lies inside the cell's own small notes.
bool IsSlurInsideGroup(const TCell& cell, int col);

#pragma once
// Western notes: heads of notes and chords (filled, half, whole; glyph or note
// image), ledger lines, dots, flags, head colours; the signs that belong to a
// head (accidentals, parentheses, ties, articulation marks); and the groups of
// small notes packed into one cell.
//
// Units: xu is the column width and yu the row height in pixels (reduced in a
// reduced-size run); f is the cell's fontSizeR and g the drawing object's size
// factor. Staff positions count steps of yu / 8 downwards from the middle line.
//
// Drawing keeps where it drew in the drawing engine's places (TWestPlace: head
// centre x, a head y, stem-end y); the score's cells are left as they are.
#include <string>
#include <vector>

#include "model/modTQCell.h"
#include "model/modTQUtil.h"
#include "platform/gui/TQCanvas.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawBase.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQUnits.h"

class TDrawEngine;
struct TWestPlace;
class TBitmap;

// A Western cell's drawing point (and a staff header's) stands 0.2 column
// into the cell.
constexpr float kWestCellPoint = 0.2f;
// Where a Western cell (and a staff header) whose cell's top left corner
// stands at (x, y) is drawn from: kWestCellPoint column in, 0.7 row down.
TFPoint WestCellPoint(float x, float y);
// The same for the cell at (col, row) of the page `d` draws, not moved by its
// offsets.
TFPoint WestCellPointOnPage(const TDrawBaseObj& d, int col, int row);
// The key signature's ink of a staff header as the header draws it
// (KeySignatureInk).
struct TKeySignatureInk {
    TFPoint point; // the page point the header is drawn from
    // From that point: the top of its ink and the height of a profile row,
    // and where the ink of each row ends (below -1e8 on a row without
    // ink); no rows when it draws none.
    float top = 0.0f, step = 1.0f;
    std::vector<float> rowRight;
    // How much further right its ink reaches than on rows of the page's own
    // height, in pixels (KeySignatureGrowth).
    float grown = 0.0f;
    // Its right edge in page pixels, where it lies between the page's pixel
    // heights `top` and `bottom` (all of it unless they are given); a very
    // small number when it has none there.
    float RightPx(float top = -1.0e9f, float bottom = 1.0e9f) const;
};
// A cell of a Western row is drawn 0.125 row lower for each unit of its yAdj.
constexpr float kWestYAdjRows = 0.125f;

// The edit-layer highlight colour while the layer shown by the layer button is
// drawn, else the other-layer highlight colour.
TColor GetHighlightColor(const TDrawBaseObj* d);

// --- notes and chords ---
// A Western note or chord cell at (x, y); owner is the cell being drawn (for a
// small note, the cell that holds it). Returns its stem (all 0 when nothing was drawn).
TFPoint4 DrawWesternNote(TDrawEngine* d, float x, float y, int col, int row, TCell& cell, const TCell& owner);
// The heads of a note or chord; returns their box.
TRect DrawWestChord(TDrawEngine* d, float x, float y, int col, int row, TCell& cell, const TCell& owner);
// For each head of a Western chord cell (the main one first, then the chord's
// in order), whether the chord sets it aside to the other side of its stem
// (a whole chord's to the left), as it is drawn: of a second the head away
// from the stem's head end, in a run of seconds every other head from there,
// and the heads marked so swapped; `anyShift`, where given,
// whether a second or a mark asked for it.
std::vector<bool> WestHeadsAside(TDrawEngine* d, const TCell& cell, bool* anyShift = nullptr);
// One head: i -1 the main note, else chord item i; m the main position, pos
// this head's; shift non-zero: on the other side of the stem; signAside: how
// far left, in pixels, the chord sets a head aside (every sign of the chord
// stands left of that head).
TRect DrawWestHead(TDrawEngine* d, float x, float y, int i, int col, int row, TCell& cell, const TCell& owner,
                   int m, int pos, float shift, bool anyShift, float signAside);
// The ink of one head of `note` (its value's shape, as large as the note) as
// the head drawer draws it on the staff being drawn with its middle at the
// page's y `middle` (StaffStepMiddle's): its top and bottom on the page, its
// left and right from the head's origin; empty for a hidden head.
TInkBox WestHeadInk(TDrawEngine* d, const TCell& note, float middle);
TRect DrawFilledHead(TDrawEngine* d, float x, float y, const TCell& cell, const TCell& owner, uint32_t option,
                     float shift, float middle);
TRect DrawHalfHead(TDrawEngine* d, float x, float y, const TCell& cell, uint32_t option, float shift, float middle);
TRect DrawWholeHead(TDrawEngine* d, float x, float y, const TCell& cell, uint32_t option, float shift, float middle);
// The head glyphs at origin (x, y); a head drawn from the music font stands
// with its middle at `middle` (NaN: where the origin puts it).
void DrawFilledHeadGlyph(TDrawEngine* d, float x, float y, uint32_t option, const TCell& cell, float middle);
void DrawHalfHeadGlyph(TDrawEngine* d, float x, float y, uint32_t option, const TCell& cell, float middle);
void DrawWholeHeadGlyph(TDrawEngine* d, float x, float y, uint32_t option, const TCell& cell, float middle);
// The top pixel row of line k of a staff whose top line belongs at y (0 the
// top line, 4 the bottom one, the others ledger lines), and the thickness of
// a staff line: what the staff and its heads are drawn by.
int StaffLineTop(float y, int k);
int StaffLineThickness();
// Where the middle of a head belongs that stands `step` half spaces below the
// top line of a staff whose top line belongs at y: on a line or midway
// between two, as they are drawn.
float StaffStepMiddle(float y, int step);
// Ledger lines of a head at staff position pos (|pos| >= 6) of the note at
// (col, row) (-1: none, as for a note drawn off the grid).
void DrawLedgerLines(TDrawEngine* d, float x, float y, int pos, const TCell& cell, int col = -1, int row = -1);
// Slots of the lines and spaces of 2 lines + 1 places that hold a chord head a
// second from its neighbour; true when there is any.
bool MarkLedgerSeconds(const TCell& cell, int pos, std::vector<int>& slots);
void DrawWestDots(TDrawEngine* d, int col, int row, int parity, int i, float right, float y, int m, int pos,
                  uint32_t option, bool anyShift, const TCell& cell);
// Where the augmentation dots of the note in (col, row) stand across, in
// page pixels: its first dot's left, its last dot's right, a dot's size and
// the step from one dot to the next. Its heads are drawn with some set aside
// or not (anyShift, as WestChordHeadsAside says); a note drawn moved right
// clear of what stands before it takes its dots along (moved, in pixels), as
// does the writer's offset of it (WestCellOffset).
struct TDotsAcross {
    int left = 0, right = 0, size = 0, step = 0;
};
TDotsAcross WestDotsAcross(TDrawEngine* d, int col, int row, const TCell& cell, bool anyShift, float moved = 0.0f);
// True when a head of the chord is drawn on the other side of its stem (a
// second set aside, or a head the user turned over).
bool WestChordHeadsAside(TDrawEngine* d, const TCell& cell);
// The right edge of a note's dots (one, or two: twoDots) in columns from its
// cell's left edge, the note of size 1 unmoved in its cell and the cell after
// it empty: right of its heads, further right where a head is set aside
// (`aside`) right of a stem going up. The import keeps this room after it.
float WestDotsRight(bool aside, bool stemUp, bool twoDots);
// The flags of an unbeamed note from its stem point.
void DrawNoteFlags(TDrawEngine* d, const TFPoint4& stem, const TCell& cell);
// The flag picture of a name ("UpTail", "DnTail2" ...) in the current colour.
const TBitmap* WestFlagImage(TDrawEngine* d, const std::string& name);
// The sharp or flat colour of a note on a black key (black set), else the drawing colour.
TColor GetAccidentalNoteColor(TDrawEngine* d, int pos, uint32_t attr, int col, int row, bool& black);
bool CanShiftChordSecond(TDrawEngine* d, const TCell& cell, int k);
// Staff position beyond which a cross-staff head belongs to the other staff.
int GetCrossStaffLimit(const TCell& cell);
// The staff a head of `cell` at staff position pos (steps down from the
// middle line) of a row is drawn on, and its step there: a cross-staff note's
// head past its limit stands on the other staff of its grand staff (the one
// above for a head high over its limit, the one below for a head low under
// it), twelve steps along, where its pitch falls on that staff; any other
// head on its own staff at its own step.
struct TWestHeadStaff {
    int row = 0;
    int pos = 0;
};
TWestHeadStaff WestHeadStaffOf(const TCell& cell, int row, int pos);
// P[0] the main position, P[k + 1] = P[k] - interval k.
std::vector<int> GetChordHeadPositions(const TCell& cell);
// Ledger lines at the partner staff for the heads of a cross-staff chord.
void DrawCrossStaffChord(TDrawEngine* d, int col, int row, float x, const TCell& cell);

// --- signs of a head ---
// The sign a head with this Attr and option word draws (its kind 1..9), 0
// for none.
int HeadSignKind(uint32_t attr, uint32_t option);
// The accidental (Attr low nibble 1..9) of a head, at its anchor left of the head.
// tucked: a flat under the last head of a group of grace notes before it,
// an eighth of a space below its place.
void DrawHeadAccidental(TDrawEngine* d, float ax, float y, const TCell& cell, int kind, bool tucked = false);
// A Western cell whose Note is an accidental symbol code, drawn at x, the
// box of the head it stands before starting `head` columns right of x.
void DrawAccidentalSymbolNote(TDrawEngine* d, float x, float y, const TCell& cell, float head);
void DrawHeadParentheses(TDrawEngine* d, float x, float y, const TCell& cell);
// The tie from the note of cell, at (fromCol, row), back to the note at (col, row).
void DrawWesternTie(TDrawEngine* d, int fromCol, int col, int row, const TCell& cell);
// How far a black or half head's ink reaches past the middle of its line or
// space, in staff spaces (size f, the head as large about its middle): half
// the head's height.
float WestHeadReach(float f = 1.0f);
// How far above the origin a head is drawn from (the y its sign and dots are
// drawn from too) the middle of its ink stands, in rows.
float WestHeadMiddleAboveOrigin();
// How far below the middle of its line or space the drawing stands the
// middle of a head's ink (and of the sign before it), in staff spaces: the
// staff lines' own thickness moves it down.
float WestHeadInkDrop();
// How far the box of a black or half head (size f; a half head's when
// `half`), which its stem and beams take, reaches past the middle of the
// head's ink, in staff spaces: above it (`above`) or below, as the head is
// drawn on a staff.
float WestHeadBoxReach(bool above, float f = 1.0f, bool half = false);
// Where the ink of a lone note of `value` (2 a half .. 5 a 16th) and size f,
// its stem going up and `stemAdj` tenths of a row longer than the drawing
// makes it, lies from the point it is drawn at (the cell's point), on a staff
// of size 1: its head's left
// edge and its head's or flag's right edge in columns, the top of its stem
// or flag and the bottom of its head in rows (above the point negative).
struct TWestNoteInk {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
TWestNoteInk WestLoneNoteInk(int value, float stemAdj, float f);
// How far the ink of an accidental of kind 1..9 (sharp .. three quarter flat)
// reaches above (`above`) or below the middle of its head's line or space, in
// staff spaces (size 1), as it is drawn.
float WestSignReach(int kind, bool above);
// Test hook: a factor on how far the accidentals' ink reaches up and down
// from their head's middle (1 normally), as taller sign glyphs would have it.
float& SignInkScaleForTest();
// The size factor of the staff being drawn (1 outside a draw): the rows
// carry it, the columns do not.
float WestDrawnStaffSize();
// Where the ink of an accidental of kind `kind` lies across, as its music
// font's glyph box has it, drawn left of a head of size f on a staff of size
// `staff`: its left and right edges in columns from the left edge of the
// head's box (negative: left of it). A sign on a staff drawn small is drawn
// at the staff's size, shrunk toward where its right edge stands on a staff
// of size 1. False where the sign is not drawn from a glyph (its font off, or
// a sign the fonts have no glyph for).
bool WestSignInkColumns(int kind, float& left, float& right, float f = 1.0f, float staff = WestDrawnStaffSize());
// A sign glyph (the font `face`'s `code`) set at the font size `size` is
// drawn on stretched rows as much larger as the head glyphs
// (WestNoteGlyphStretch), grown left of its ink's right edge, which keeps
// its white from what stands right of it: how far left of where it is set
// its origin stands, in columns (0 on rows of the page's own height).
float WestSignGlyphGrowth(const char* face, int code, float size);
// The same for a sign's picture `draw` drawn without a glyph at size f in a
// cell of size s (SignPictureColumns): grown left of its right edge.
float WestSignPictureGrowth(TSignPictureDrawer draw, float f, float s);
// Where the ink of an accidental of kind `kind` lies up and down, as its
// font's glyph box has it, drawn before a head of size f on a staff of size
// `staff`: its top and bottom edges in rows of that staff from the middle of
// the head's ink (above it negative). False where the sign is not drawn from
// a glyph.
bool WestSignInkRows(int kind, float& top, float& bottom, float f = 1.0f, float staff = WestDrawnStaffSize());
// Where the ink of an accidental of kind `kind` drawn without a glyph (a
// picture or the drawn sharp: the music font off, or the three-quarter flat)
// lies, as measured on its drawing before a head of size f on a staff of size
// `staff`: its left and right edges in columns from the left edge of the
// head's box, its top and bottom in rows of that staff from the middle of the
// head (above it negative). False where the sign is drawn from a glyph.
struct TWestSignInk {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool empty = true;
};
bool WestSignPictureInk(int kind, TWestSignInk& ink, float f = 1.0f, float staff = WestDrawnStaffSize());
// How many times this thread has drawn a sign's picture to measure it.
int SignPicturesMeasuredForTest();
// Test hook: a factor on the width of the accidentals' glyph box (1
// normally), about its right edge, as wider signs would have it.
float& SignWidthScaleForTest();
// The left end of the ledger lines a Western note cell draws, in columns from
// the cell's left edge, before the note moves right in its cell (below 0: they
// reach into the column before); further left where a second among them is
// set aside left of a stem going down (`asideLeft`).
float LedgerLineLeft(const TCell& note, bool asideLeft);
// The left end of the ledger line the Western note cell at (col, row) draws at
// staff position `line` (six steps or more from the middle line, below it
// positive), in columns from the cell's left edge before the note moves right
// in its cell (drawn moved `moved` pixels): further left where a head of a
// second on that line is set aside to the left, shorter where on stretched
// rows a head in the column before comes to the line.
float LedgerLineLeftAt(int col, int row, const TCell& note, int line, float moved);
// The same before it is cut short beside a head of the note before: as far
// left as the line at `line` reaches at the most.
float LedgerLineUncutLeft(const TCell& note, int line);
// The right end of the ledger lines a Western note of size 1 draws, in
// columns from the cell's left edge, before the note moves right in its cell
// (above 1: they reach into the column after); further right where a second
// among them is set aside right of a stem going up (`asideRight`); a whole
// note's (`whole`) reach further than a black or half one's.
float LedgerLineRight(bool whole, bool asideRight);
// How far right at most a note moves in its cell so that its ink, starting
// `inkLeft` columns into its cell (below 0: in the column before), keeps a
// quarter space from a bar line in the column before, whose ink stands in
// its own column; in the page's columns, as wide against its rows as its
// cells are, 0 where it starts that far in already.
float WestMovedClearOfBarAtMost(float inkLeft);
// A quarter of a space of the staff, in the page's columns: the white the
// drawing keeps between the ink before a note (a curve ending on it) and
// that note's signs or heads.
float WestQuarterSpaceColumns();
// Test hook: a factor on that white (1 normally), as a drawing keeping
// more of it would have it.
float& QuarterSpaceScaleForTest();
// The em of a font of the drawing scale's points (at size 1), in rows.
float FontEmRows();
// How far the flags of a lone note of `value` (4 an eighth .. 8), size f,
// reach past its stem's end, in staff spaces: above it for a stem going up
// (`up`), below it for one going down, as the flag glyphs' boxes stand where
// the drawing sets them; 0 where they stay within the stem's length.
float WestFlagReach(int value, bool up, float f = 1.0f);
// Test hook: a factor on a flag's glyph box about its middle (1 normally),
// as a larger flag would have it.
float& FlagInkScaleForTest();
// Test hook: a factor on how far ledger lines reach either way of their
// heads (1 normally), as a wider head would have them.
float& LedgerReachScaleForTest();
// How far left of its other heads a Western chord cell sets a head aside, in
// columns (size 1): a whole head of a second always, a black or half one left
// of a stem going down; 0 where it sets none aside to the left.
float WestHeadAsideLeft(const TCell& note);
// The left edge of the heads a Western note cell draws, in columns from the
// cell's left edge before the note moves right in its cell (below 0: a head
// set aside reaches into the column before).
float WestHeadsLeft(const TCell& note);
// The left edge of the stem a Western note cell draws going down from its
// heads, in columns from the cell's left edge before the note moves right in
// its cell: on the left edge of the box of the heads it joins (a head set
// aside stands left of it).
float WestStemDownLeft(const TCell& note);
// Where one head of a Western note cell stands across its cell, in columns
// from the cell's left edge before the note moves right in its cell: drawn
// in its place, or set aside to the other side of the stem (`aside`) the way
// the chord sets it (a whole chord's to the left).
struct TWestHeadAcross {
    float left = 0.0f;
    float right = 0.0f;
};
TWestHeadAcross WestHeadAcross(const TCell& note, bool aside);
// Whether a chord sets a head aside to the right of the others (right of a
// stem going up) rather than to the left: a whole chord, which has no stem,
// always sets it to the left.
bool WestHeadAsideGoesRight(bool whole, bool stemUp);
// The right edge of the stem a Western note cell draws going up from its
// heads, in columns from the cell's left edge before the note moves right in
// its cell: on the right edge of the box of the heads it joins, as large as
// the note.
float WestStemUpRight(const TCell& note);
// The right edge of the heads of a black or half chord of size f, in
// columns from its cell's left edge before it moves right in its cell: the
// heads' box, or the head set aside right of a stem going up (`asideRight`).
// A stem going up stands inside the box, on its right edge.
float WestHeadsRight(bool asideRight, float f);
// The right edge of the ink of a whole chord's heads of size f, on a staff of
// size factor staffSize (the drawing's DrawSizeFactor), in columns from its
// cell's left edge before it moves right in its cell: the music font's whole
// head glyph's box where the head drawer sets it (a head set aside goes
// left of the others).
float WestWholeHeadsRight(float f, float staffSize = 1.0f);
// Where the ink of a note's head (black, half or whole, as large as the
// note) starts on the left, in columns from its cell's left edge before it
// moves right in its cell: the music font's head glyph's box where the head
// drawer sets it.
float WestHeadInkLeft(const TCell& note);
// Test hook: a factor on the width of a black or half head's box (1
// normally), as a wider head glyph would have it.
float& HeadWidthScaleForTest();
// Test hook: a factor on the head glyphs' box about its middle (1
// normally), as a larger head glyph would have it: where layout takes a
// head's ink to start and end.
float& HeadInkScaleForTest();
// Test hook: a factor on the height of a black or half head (1 normally),
// as a taller head glyph would have it: how far layout takes a head's ink
// to reach past its middle (WestHeadReach).
float& HeadHeightScaleForTest();
// The width of the box of a black or half head of size 1, in the page's
// columns, as the head glyph is drawn: a stem going down stands on its left
// edge, one going up on its right edge.
float WestHeadWidthColumns();
// How much larger the music font's note glyphs (heads, flags, rests) are
// drawn than the drawing scale sets glyphs: on rows stretched by the page's
// vertical rate as much as the staff's spaces stretch with the rows, so that
// what the drawing places in spaces stands where it is placed.
float WestNoteGlyphStretch();
// How far left of its head's box the ink of an accidental of kind 1..9
// reaches, in columns, as it is drawn before a head of size f on a staff of
// size `staff` (its glyph's box, or the sign's own drawing where the music
// font has none).
float WestSignLeftOfHead(int kind, float f = 1.0f, float staff = WestDrawnStaffSize());
// The left edge of the accidental a Western note cell draws left of its head,
// in columns from the cell's left edge (below 0: it reaches into the column
// before); 1 where it draws none.
float HeadSignLeft(const TCell& note);
// The left edge of the leftmost accidental of the chord a Western note cell at
// (col, row) draws (each head's sign in its column, the chord moved right
// clear of a stem before), in columns from the cell's left edge; 1 where it
// draws none.
float ChordSignLeft(int col, int row, const TCell& note);
// The same edge where the chord's signs are set in its cell before the
// drawing moves the note right (by WestPlaceOf's `moved`: clear of a stem,
// dots or a bar line before it); 1 where it draws none.
float ChordSignSetLeft(int col, int row, const TCell& note);
// The left edge of the leftmost accidental of a Western note cell, as
// ChordSignLeft sets it with no stem in the column before: further left after
// a blank column (`blank`) than after ink; 1 where it draws none.
float ChordSignReach(const TCell& note, bool blank);
// One sign of a chord: the step its head stands on (steps below the middle
// line) and its kind (Attr's low nibble, 1 sharp .. 9).
struct TChordSign {
    int pos = 0;
    int kind = 0;
};
// The columns a chord's signs stand in, as an engraver sets them: the top
// sign nearest the heads, then the lowest, then inwards from both ends by
// turns, each in the column nearest the heads where it stays clear of the
// signs there above and below it. For each sign, in the order given, how far
// left of the column nearest the heads it stands, in columns, the signs as
// large as their chord's notes (size f).
std::vector<float> ChordSignShifts(const std::vector<TChordSign>& signs, float f = 1.0f);
// How much further left a chord's signs reach, set in their columns, than
// they would in one column, in columns (0 when one column holds them all).
float ChordSignColumnsReach(const std::vector<TChordSign>& signs);
// Where the leftmost sign of a chord of size 1 starts in its cell, in columns
// from the cell's left edge (below 0: it reaches into the columns before),
// its signs in their columns, left of a head set aside to the left
// (asideLeft) where it has one; 1 where it has no sign. The import keeps
// this room before the chord.
float ChordSignsLeft(const std::vector<TChordSign>& signs, bool whole, bool asideLeft);
// Fermata-like mark, staccato, accent and tenuto of a chord at (col, row), from
// its stem point. Marks that belong on the head side go to the stem side where
// the note of the neighbouring staff in that column fills the room between.
void DrawChordOrnaments(TDrawEngine* d, int col, int row, float x, const TFPoint4& stem, const TCell& cell);
// How far the marks the note of `cell`, drawn at `drawn`, set at its heads
// reach out from y (the middle of its outer head on their side), in pixels:
// down where its stem goes up, up where it goes down; 0 where it drew none
// there. Measured as the drawer sets them, at the size it drew them.
float WestHeadMarksReach(TDrawEngine* d, const TWestPlace& drawn, const TCell& cell, float y);
// The ink of those marks as the drawer sets them, at the size it drew them,
// relative to the x of their column (drawn.marksX) and to y; empty where it
// drew none at the heads. Measured once for each set of marks, size and
// page, on pixels fine enough to hold their reach within a thirtieth of a
// space (the page's own on the screen).
TInkBox WestHeadMarksInk(TDrawEngine* d, const TWestPlace& drawn, const TCell& cell, float y);
// Test hook: a factor on the size the marks at a note's heads are drawn at
// from their glyphs (1 normally), as larger glyphs would have them.
float& MarkGlyphScaleForTest();
// Test hook: a factor on the size a chord's fermata-like mark is drawn at
// from the music font (1 normally), as a larger glyph would have it.
float& FermataGlyphScaleForTest();

// --- small notes of one cell ---
void DrawWesternNoteGroup(TDrawEngine* d, float x, float y, int col, int row, TCell& cell);
// How far apart the small notes of a group cell stand, in columns.
float WestGroupNoteStep(const TCell& cell);
// The small note k of a group cell as drawn: the cell with that note's value,
// place, attribute and options, its stem as the cell turns it.
TCell WestGroupNote(const TCell& cell, int k);
void DrawCompressedWestNote(TDrawEngine* d, float x, float y, int k, TCell& cell, std::vector<TCell>& notes,
                            int col, int row);

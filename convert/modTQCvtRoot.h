#pragma once
// The common base of the two converters (Western to Jianpu, Jianpu to Western).
//
// While a converter walks a row measure by measure it keeps a memory of the
// accidentals already written in the measure and the clef of the staff being
// read; the key signature itself is the program-wide KeyAccidentals table. The
// operations work on the current score (frmMainTQ): its current page, layer 0 and,
// when the page has its layer-1 twin, layer 1.
#include <array>
#include <cstdint>
#include <vector>

#include "model/modTQCell.h"

// One staff position of the measure memory and the accidental last seen there
// (0 none, 1 sharp, 2 flat, 3 natural, 4..9 the further kinds).
struct TMeasueAlterater {
    int32_t Position = 0;
    int32_t Alteration = 0;
};

class TCvtRoot {
  public:
    std::vector<TMeasueAlterater> Alterations; // at most one entry per position
    int ClefCBase = 0;                         // staff-step base of C of the clef being read
    int ClefShift = 0;                         // rounded yAdj of the last clef cell met

    // Letter index (0 A .. 6 G) of staff position p under the clef members; always
    // inside 0..6, whatever p is.
    int LetterOfPosition(long long p) const;

    // ---- accidental simplification (after a Jianpu row became Western) ----
    void SimplifyRowAccidentals(int row);
    void SimplifyCellAccidentals(TCell& cell, int col, int row);
    void SimplifyNoteAccidental(TCell& note, int col, int row, int index);
    bool HasNoOtherAccidentalBefore(TCell note, int col, int row, int index) const;
    // Index of the entry with key's position and alteration, or -1; posIndex the
    // entry with that position, or -1.
    int FindAlteration(const TMeasueAlterater& key, int& posIndex) const;
    // The key signature's entry for the position's letter equals the alteration;
    // letter is that index when the entry is non-zero, else -1.
    bool KeyGivesAlteration(const TMeasueAlterater& key, int& letter) const;
    void ClearMeasure() { Alterations.clear(); }

    // ---- implied accidentals (before a row is converted) ----
    using TRowPair = std::array<TCellRow, 2>;
    void CompleteJianpuAccidentals(int row);
    int CompleteJianpuMeasure(const TRowPair& rows, int start, int row, int layers);
    int ImpliedJianpuAccidental(const TRowPair& rows, const TCell& note, int col, int k, int layers) const;
    void CompleteWestAccidentals(int row, int start);
    int CompleteWestMeasure(const TRowPair& rows, int start, int row, int layers);
    int ImpliedWestAccidental(const TRowPair& rows, const TCell& note, int col, int k, int layers) const;

    // ---- row utilities ----
    // Moves the system's last bar line to the last column, where it is a
    // row-end one (any other stays with the lines joining it across the
    // system); the column of that bar line, or -1 when there is none.
    int MoveRowEndBar(int row);
    bool IsFirstNoteInRow(int col, int row) const;
    void CopyKeyTextToStaves();
    bool HasKeyTextNear(int row, int col) const;

  protected:
    // Takes the clef members (and KeyAccidentals) from a clef cell.
    void TakeClef(const TCell& clef);
};

// The room the conversion to Western made for a staff header, and the row-end
// bar line it moved to the last column: kept in the scratch field of the
// system's first header clef, so that the conversion back to Jianpu puts the
// rows where they stood. A hint only: a clef read from a file carries none,
// and the rows then keep their columns.
struct THeaderRoom {
    int from = 0;      // the first column that moved right
    int shift = 0;     // how far (0: no room was made)
    int lyricRows = 0; // text rows under the system that moved with it
    int timeCol = -1;  // the column of the time signature taken from over the staff, or -1
    int timeRow = 0;   // how many rows over the first staff it stood
    int rowEnd = -1;   // the column of the system's last bar line when it came from Jianpu, or -1
    bool Any() const { return shift > 0 || timeCol >= 0 || rowEnd >= 0; }
    // 0 when nothing is kept or a value does not fit.
    int32_t Pack() const;
    static THeaderRoom Unpack(int32_t v);
};

// A row of the current page in a layer, or nullptr outside the grid.
TCellRow* CvtGridRow(int layer, int row);
// The rows firstRow..lastRow of layer 0 that move together (a system with the
// text rows under it), each followed, when twin, by its layer-1 twin a row
// above; rows outside the grid are left out.
std::vector<TCellRow*> CvtSystemRows(int firstRow, int lastRow, bool twin);
// When a note or rest of the Western staves among the rows firstRow..lastRow
// of a layer starts in each column of the grid: bar x 10^7 + ticks into the
// bar (5760 a quarter); -1 where none starts or the time is not followed (a
// tuplet other than a triplet, a bar rest), -2 where the staves disagree.
std::vector<long> CvtColumnTimes(int firstRow, int lastRow, int layer);
// Ticks of a Western note or rest code with its dots (CvtQuarterTicks a
// quarter); 0 when it has no time of its own (a whole-bar rest, the long note).
long CvtWestTicks(const TCell& cell);
long CvtQuarterTicks();
// A time of CvtColumnTimes that starts its bar.
bool CvtIsBarStart(long time);
// Quarters after its start at which a Western cell's further Jianpu cells
// stand: one per dash (and the closing dot) of a long note, one per further
// rest of a half rest; 0 for any other cell.
int CvtBeatsAfter(const TCell& cell);
// The columns a quarter takes on a Western staff row, on average over its
// notes and rests shorter than a half: from each to the next note, rest or
// bar line of the row (a tuplet's cells, grace notes and the long values are
// left out). 0 when the row has fewer than a quarter's worth of such values.
double CvtQuarterColumns(const TCellRow& staff, int cols);
// The empty cells a note needs after it for `beats` further quarters (its
// dashes) when a quarter takes quarterCols columns: up to where the next
// cell stands a quarter after the last dash.
int CvtDashRoom(int beats, double quarterCols);
// The column of the k-th dash after a note at col.
int CvtDashColumn(int col, int k, double quarterCols);
// The beats of a system that a conversion to Jianpu writes a cell of its own
// at (the dashes of a long note, the further rests of a half rest) where no
// note or rest of any staff starts, grouped by the columns around them: after
// the last column that starts before them and before the next one that starts
// (or the bar line). Beats next to a column whose staves disagree are left out.
struct TCvtBeatGap {
    int after = -1;
    int before = -1;
    std::vector<long> beats; // ascending, as CvtColumnTimes counts time
};
// The Western staves among the rows firstRow..lastRow (layer 0).
int CvtStaffCount(int firstRow, int lastRow);
std::vector<TCvtBeatGap> CvtBeatGaps(int firstRow, int lastRow, const std::vector<long>& times);
// The columns between gap.after and gap.before that are empty in every
// Western staff of the rows firstRow..lastRow (layer 0).
std::vector<int> CvtFreeColumns(int firstRow, int lastRow, const TCvtBeatGap& gap);
// A staff position from a yAdj, rounded half up / truncated toward zero, kept
// within +-100000 so that no arithmetic on it overflows.
int CvtRoundPos(double y);
int CvtTruncPos(double y);

// Free columns at the end of a row. The last column a row's cells may move
// into: the one before a filled last column (the row-end bar stands there),
// else the last column of the grid (cols columns).
int CvtLastFreeColumn(const TCellRow& cells, int cols);
// The last filled column before that, or -1.
int CvtLastFilledColumn(const TCellRow& cells, int cols);
// The last filled column of a row's first cols columns, the row-end cell
// included; -1 when none is filled.
int CvtLastUsedColumn(const TCellRow& cells, int cols);
// Moves the cells from..last of a row shift columns to the right (the caller
// has checked that last + shift is free). Marks that reach over the moved
// cells keep reaching to the same cells.
void CvtShiftCells(TCellRow& cells, int from, int last, int shift);
// Moves the cells from..last of a row shift columns to the left (the caller
// has checked that the columns they move into are empty); marks reaching
// over them follow them.
void CvtShiftCellsLeft(TCellRow& cells, int from, int last, int shift);

// The rows over a system's first staff whose signs stand over its notes (a
// fermata, a tempo mark, an expression text): up to three rows right above
// it, not a music row, nearer to it than to the music row above, and no row
// of verses (two texts or more).
std::vector<int> CvtSignRowsAbove(int firstRow, int cols);
// Signs of those rows that stand over a cell of the staff that moved by
// `shift` columns (right when positive) go with it, as far as the column they
// go to is empty: staffAfter is the staff row after the move. The key text
// at the row's start and the time signature keep their place, as do the
// marks of a staff's own notes kept in the row above (its second marks).
void CvtMoveSignsWithStaff(const std::vector<int>& rows, const TCellRow& staffAfter, int from, int last, int shift);

// The mark kept in the row right above a Jianpu staff, over a sound of it that
// carries a mark of its own: that sound's second mark (its tie).
struct TSecondMark {
    int col;
    TCell mark;
};
// Takes the second marks of the Jianpu staff at row + 1 out of row `row`.
std::vector<TSecondMark> CvtTakeSecondMarks(int row, int cols);
// Puts second marks back into row `row`, `by` columns right (left when
// negative) of where they were (where a cell there has a mark already, or the
// column is off the row, at their old place).
void CvtPutSecondMarks(int row, const std::vector<TSecondMark>& marks, int by);

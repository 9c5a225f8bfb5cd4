#pragma once
// How far the page moves a cell by its offsets.

// A cell of a Western row moves by its yAdj as kWestYAdjRows says. Any other
// cell (a tempo mark, a time signature, a symbol, a text, every cell off a
// staff) is drawn this many rows lower for each unit of its yAdj and further
// right for each unit of its xAdj, in rows of full size whatever the size of
// its run: a tenth of a row. Whoever sets an offset for a mark to stand at a
// height asks this step.
float CellOffsetRows();
class TDrawBaseObj;
// That step in the pixels `d` draws: CellOffsetRows() of its rows of full
// size. What moves with a cell's offset (the cell, the marks it carries and
// their ends) moves by it.
float CellOffsetPixels(const TDrawBaseObj& d);
struct TCell;
// How far right the page draws `cell`, standing at (col, row) of the current
// page, for its xAdj, in the pixels `d` draws: CellOffsetPixels a unit, but
// for a Western cell in a reduced-size run of its staff, which moves by the
// step at the run's size. The marks a cell carries and their far ends move
// across as far as the cell.
float CellMovedAcross(const TDrawBaseObj& d, const TCell& cell, int col, int row);
// How far down the page moves a cell of a Western row for each unit of its
// yAdj, in pixels, on a staff drawn at staffSize (1, or the size of a
// reduced-size run): kWestYAdjRows of a row at that size.
float WestStepDownPixels(float staffSize);
// How far down the page moves the spanning marks `cell`, standing at (col,
// row) of the current page, carries, and the far end of each, for each unit
// of the cell's yAdj, in the pixels `d` draws. On a Western row (westRow) by
// the step at the size of the staff's run at the cell (WestStepDownPixels),
// but those of a symbol or a text, which move as far as the page moves the
// cell itself, by CellOffsetPixels; on any other row by CellOffsetPixels,
// but those of a Western cell, which the page moves by the staff's step
// wherever it stands, by WestStepDownPixels.
float MarkOffsetDownPixels(const TDrawBaseObj& d, const TCell& cell, int col, int row, bool westRow);
// How far down that moves a spanning mark (its start and its far end alike)
// `cell`, standing at (col, row), carries, for the cell's yAdj.
float MarkOffsetDownOnRow(const TDrawBaseObj& d, const TCell& cell, int col, int row);
// Test hook: a factor on the step CellOffsetRows gives (1 normally), as a
// drawing that moved its cells by another step would have it.
float& CellOffsetScaleForTest();

#pragma once
// Bar lines: the thick bar, end and repeat bars with their dots.
#include <optional>

#include "model/modTQCell.h"

class TDrawEngine;

// x of a bar line in the cell whose origin is x: on the grid's frame in the
// first and last column, else 0.52 x unit into the cell.
float GetBarLineX(TDrawEngine* d, float x, int col);
// The thick bar ("?") from (bar x, y) downward.
void DrawThickBarLine(TDrawEngine* d, float x, float y, int col, float height, const TCell& cell);
// End, double and repeat bars of the bar-line cell at (col, row) of the current page.
void DrawRepeatBar(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row);
// The right edge of the ink of the bar-line cell at (col, row) whose origin
// is x: the thick bar by its place and width, end, double and repeat bars as
// measured when drawn; none when the cell draws no bar.
std::optional<float> BarLineInkRight(TDrawEngine* d, float x, const TCell& cell, int col, int row);
// Where the ink of the bar-line cell at (col, row) of the current page lies
// as the page draws it, in page pixels; false where the cell draws no bar
// (or while ink is being measured).
bool BarLineInkAt(TDrawEngine* d, int col, int row, float& left, float& top, float& right, float& bottom);

#pragma once
// The page drawer: background, grid with its numbers, both layers of cells,
// the selection, the slice-view label and the footer of printed pages; the
// cell loop and the Jianpu cell dispatcher.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/modTQCell.h"
#include "platform/gui/TQCanvas.h"
#include "render/modTQDrawBase.h"

// Where a Western note was drawn, in page pixels: the centre x of its head,
// the middle y of a head and the y its stem ends at, and how far right the
// drawing moved the note in its cell (clear of a stem or a bar line in the
// column before). Known to the drawing only, never part of the score.
struct TWestPlace {
    int32_t x = 0;
    int32_t headY = 0;
    int32_t stemEndY = 0;
    float moved = 0.0f;
    // Whether it drew marks at its heads, and what the drawer set them from:
    // the y they are set out from (its stem's start at the heads), the x of
    // their column and its staff's size factor.
    bool headMarks = false;
    float marksFromY = 0.0f;
    float marksX = 0.0f;
    float marksSize = 1.0f;
};

class TDrawEngine : public TDrawBaseObj {
public:
    // The beat of each row's time signature in ticks (empty: not looked up
    // yet), kept only while DrawCells draws one page of one layer (drawing
    // changes no cell): KeepBeatTicks is set meanwhile.
    std::vector<int> BeatTicksByRow;
    bool KeepBeatTicks = false;
    // The last answer of the underlines to "does a beat start at this cell",
    // kept under the same rule (col -1: none).
    struct TBeatStart {
        int col = -1, row = -1;
        bool starts = false;
    } LastBeatStart;
    // The onsets in their measures of the columns of row OnsetsRow (-1: none
    // yet), kept under the same rule.
    std::vector<int> RowOnsets;
    int OnsetsRow = -1;
    // Last column of the current reduced-size staff run; -1 when none.
    int ReducedRunEnd = -1;
    // The row being drawn starts with a drum (-4) or tablature (-6) clef.
    bool DrumTabRow = false;
    // The beam group of a Western row: 0 none open, 1 a combined-tail group of
    // the row, 2 a cross-staff group; while the small notes of one cell are
    // beamed together, 1 as well. It is the row's last scratch word, which the
    // cell loop clears at every row. BeamStartCol: the column that opened it.
    int32_t& BeamMode = DrawScratch[5];
    int BeamStartCol = 0;
    // Partner row of the grand-staff brace the last staff header drew; 0 none.
    int BraceRow = 0;
    // The place of the Western note being drawn (a grid cell or a copy of one:
    // a small note of a group, a measured chord): the head and stem drawers
    // write it, their callers read it back.
    TWestPlace NotePlace;
    // The places of the small notes of the group being drawn, in order.
    std::vector<TWestPlace> GroupPlaces;

    // Where the Western notes of the current page and layer were last drawn,
    // by column and row: ties, slurs, beams and stem links of other cells
    // read what the notes drawn before them left. A cell of the grid that was
    // never drawn reads all zeros; nullptr for an address off the page.
    // layer -1: the current one.
    TWestPlace* WestPlaceAt(int col, int row);
    TWestPlace WestPlaceOf(int col, int row, int layer = -1) const;

    // Draws columns colFrom..colTo and rows rowFrom..rowTo of the current page.
    // wholePage: grid numbers and footer, range unchanged; else a partial
    // redraw of the range. useBitmap: compose in the work bitmap on screen.
    void DrawPage(int colFrom, int rowFrom, int colTo, int rowTo, bool useBitmap, bool wholePage);
    // Both layers in the range (upper bounds exclusive), the other layer first,
    // then the selection on screen.
    void DrawLayers(int colFrom, int rowFrom, int colTo, int rowTo);
    // Footer texts around the grid rectangle.
    void DrawPageFooter(const TRect& grid);
    // The cells of layer CurLayer of the current page, row by row.
    void DrawCells(int colFrom, int rowFrom, int colTo, int rowTo);

private:
    // The key of an address CellAtAddress finds; nullopt for one off the page.
    static std::optional<uint64_t> WestPlaceKey(int col, int row, int layer);
    std::unordered_map<uint64_t, TWestPlace> westPlaces_;
};

// The places of the main window's drawing (for the drawers that are not handed it).
TWestPlace* WestPlaceAt(int col, int row);
TWestPlace WestPlaceOf(int col, int row, int layer = -1);
// The size factor the cells of `row` at column col are drawn with on the
// current page: a clef of layer 0 marked so draws its staff reduced up to its
// last column, else it is 1.
float WestStaffSizeAt(int col, int row);

// One Jianpu cell (type 0) at the pixel position.
void DrawJianpuCell(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row);
// Cell types drawn in their own colour when bit 2 of the third symbol slot is set.
bool IsOwnColourCellType(const TCell& cell);
// n parallel strokes at 45 degrees.
void DrawSlashMarks(TDrawEngine* d, float x, float y, const TCell& cell, int n);
// "*" in Arial.
void DrawAsteriskSymbol(TDrawEngine* d, float x, float y, const TCell& cell, float factor);
// An ellipse around a text of the given extent.
void DrawTextCircle(TDrawEngine* d, float x, float y, const TCell& cell, TSize extent, float factor);

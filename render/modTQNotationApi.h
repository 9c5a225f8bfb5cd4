#pragma once
// What the page drawer and the Jianpu drawers use of the notation drawers:
// Western staves and cells, special symbols, spanning marks and the small mark
// glyphs. (The play-setting tests HasNotesVolAdj and its kin are in
// model/modTQCellHelpers.h.)
//
// The Western staff drawers are in render/modTQWestStaff.cpp, the special
// symbols in render/modTQSpecialSymbols.cpp and the spanning marks in
// render/modTQLongSymbols.cpp. Every drawer takes the drawing engine first and paints in its
// current colour on the output canvas.
//
// Curves: render/modTQCurves.h (DrawSlurCrescent, DrawCrescentThrough3Points,
// DrawArcThrough3Points, DrawTupletNumber) and render/modTQJianpuSlur.h
// (DrawConnectSlur), included here.
#include "model/modTQCell.h"
#include "render/modTQCurves.h"
#include "render/modTQJianpuSlur.h"
#include "platform/gui/TQCanvas.h"
#include "render/modTQDrawWest.h"

class TDrawEngine;

// --- Western cells and staves ---
// One Western cell (type 8) at the point.
void DrawWestCellDispatch(TDrawEngine* d, float x, float y, int col, int row, TCell& cell);
// The head of a Western staff row (clef, octave marks, key signature) for a
// clef cell of layer 0.
void DrawWestStaffHeader(TDrawEngine* d, float x, float y, TCell& cell, int col, int row);
// The key signature's ink of the staff header at (col, row) of layer 0, as
// the header draws it: measured once for a header of its clef, key, size and
// units, and kept.
TKeySignatureInk KeySignatureInk(TDrawEngine* d, int col, int row);
// The right edge, in page pixels, of the key signature's ink of the staff
// header at (col, row) of layer 0; a very small number when it draws none.
float KeySignatureRightPx(TDrawEngine* d, int col, int row);

// --- symbols and spanning marks ---
// A special-symbol palette symbol by id; 32 draws nothing.
void DrawSpecialSymbol(TDrawEngine* d, float x, float y, int symbolId, int col, int row);
// How far down from the top of its cell the ink of the special symbol
// `symbolId` reaches, drawn alone in a symbol cell of size 1 without an
// offset, in rows, measured as the screen shows it at zoom 4 (finer than any
// zoom a page is read at, so that the answer holds for all of them).
float SpecialSymbolInkBottomRows(TDrawEngine* d, int symbolId);
// The cell's symbol and the symbols of its second and third slots, stacked.
void DrawStackedSymbols(TDrawEngine* d, float x, float y, TCell cell, int col, int row);
// Every entry of the cell's CompressNotes list side by side at 0.7 size.
void DrawCellSymbolList(TDrawEngine* d, float x, float y, TCell cell, int col, int row);
// The spanning mark of the cell (markType 1..99) to its end column and row.
void DrawLongSymbol(TDrawEngine* d, float x, float y, TCell& cell, int col, int row);

// --- mark glyphs ---
// "." in Times New Roman at drawing scale x fontSizeR x factor, clear brush,
// font colour color (-1: the current colour).
void DrawDotGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float factor, TColor color);

#pragma once
// Western rests: the three longest as filled bars with their short lines, the
// others as music-font glyphs (or their pictures without the font), with their
// dots; rests with changed play settings are shown in the highlight colour.
#include "model/modTQCell.h"
#include "render/modTQDrawWest.h"

class TDrawEngine;

// A rest of code 19..27 at the cell's reference point (the cell's left edge +
// 0.2 x unit, the row's top + 0.7 y unit), x already moved by the cell's xAdj.
// Other codes draw nothing.
void DrawWestRest(TDrawEngine* d, float x, float y, TCell cell);

// The ink of a rest of code 22..27 (quarter to 128th) in steps (half spaces)
// down from its staff's middle line, moved by the rest's yAdj: the place of a
// rest moves by about two steps a unit of yAdj. False for other codes.
// A rest is drawn 0.13 row lower a unit of its yAdj than the row moves its
// cells (kWestYAdjRows); a row is eight steps.
constexpr float kWestRestYAdjRows = 0.13f;
constexpr float kWestRestStepsPerUnit = (kWestYAdjRows + kWestRestYAdjRows) * 8.0f;
bool WestRestReach(int code, float& top, float& bottom);
bool WestRestReach(const TCell& rest, float& top, float& bottom);
// Where a rest of code 22..27 drawn from the music font puts its ink across,
// in columns from its cell's left edge before the cell's xAdj moves it: its
// glyph's box where the drawer sets it, as large as the rest is drawn on a
// staff of size factor staffSize (the drawing's DrawSizeFactor: 1, or 0.7 on
// a staff drawn small). False for other codes, or where the glyph or its ink
// is not there.
bool WestRestAcross(const TCell& rest, float staffSize, float& left, float& right);
// How far right a rest's ink reaches, its dots included, in columns from its
// cell's left edge before the cell's xAdj moves it: the glyph's box or the
// picture where the drawer sets it, as large as the rest is drawn on a staff of
// size factor staffSize, and the dots' text.
float WestRestRight(const TCell& rest, float staffSize);
// Test hook: a factor on the height of a rest's ink about its middle (1
// normally), as a taller rest glyph would have it.
float& RestInkScaleForTest();

#pragma once
// The units the drawing of a Western staff is reckoned in, named once.
//
// A Western staff is drawn in one row of the page's grid: its five lines
// span the row, so a row is four staff spaces. A step is half a space, the
// distance from a line to the next space: a head's place on the staff is
// counted in steps (eight a row), downwards from the middle line, which lies
// four steps under the row's top. A column is a row's share of the page's
// width: ColumnsPerRow() columns a row (two at the usual cell size).
//
// The conversions below scale by powers of two, so they give the same bits
// whichever side of a product they are applied on.

// Steps a staff space.
inline constexpr int kStepsPerSpace = 2;
// Staff spaces a row.
inline constexpr int kSpacesPerRow = 4;
// Steps a row.
inline constexpr int kStepsPerRow = kStepsPerSpace * kSpacesPerRow;
// Steps from the middle line to either outer line of the staff: the middle
// line lies that many steps under the row's top.
inline constexpr int kOuterLineSteps = kStepsPerRow / 2;

// A staff space in pixels, on rows `rowPixels` high.
constexpr float SpacePixels(float rowPixels) {
    return rowPixels / static_cast<float>(kSpacesPerRow);
}
// A step in pixels, on rows `rowPixels` high.
constexpr float StepPixels(float rowPixels) {
    return rowPixels / static_cast<float>(kStepsPerRow);
}

// How many of the page's columns a row of its cells is high (two at the
// usual cell size): a row is as many columns as its cells are wide against
// their height at the current size.
float ColumnsPerRow();

/*
 * Works out how many whole grid columns a Western staff header takes. The key signature's reach in
 * spaces is converted to columns and weighed against the clef's ink plus its white, and the larger
 * one is rounded up.
 */
#include "layout/modTQStaffHeader.h"

#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "render/modTQWestStaff.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQUnits.h"

float StaffKeySignatureReach(int keyCode) {
    return std::max(KeySignatureReachOfKey(keyCode, -1), KeySignatureReachOfKey(keyCode, -2));
}

double StaffKeySignatureColumns(int keyCode) {
    // On the default grid a row is four spaces and two columns, so a column is 2 spaces and a
    // 5-space reach is 2.5 columns.
    const double kColumn = double{kSpacesPerRow} / ColumnsPerRow(); // spaces a column
    return StaffKeySignatureReach(keyCode) / kColumn;
}

TCell TimeSignatureCell(int num, int den) {
    TCell meter;
    ResetCell(meter);
    meter.cellType = ctTimeSig;
    // Where num is 0 or less, den is ignored too.
    meter.upNote = num > 0 ? num : 4;
    meter.Note = num > 0 ? den : 4;
    return meter;
}

int StaffHeaderColumns(const THeaderWhites& whites, int keyCode, const TCell* time) {
    constexpr double kEpsilon = 1e-4f; // a reach on a column's edge takes no further column
    float left = 0.0f, right = 0.0f;
    const bool meterInk = time && StaffTimeSignatureInkColumns(*time, left, right);
    const double clefWhite = whites.clefSpaces * ColumnsPerRow() / double{kSpacesPerRow} + whites.clefColumns;
    double clefEnd = TrebleOrBassClefInkRight() + clefWhite;
    // The clef's white then runs to the time signature's ink, so the ink's left offset is taken
    // off.
    if (whites.clefWhiteToMeterInk)
        clefEnd -= left;
    // A float slightly past an edge, such as 3.00005, becomes 2.99995 and rounds up to 3, not 4.
    double end = clefEnd - kEpsilon;
    const double keyEnd = StaffKeySignatureColumns(keyCode);
    if (keyEnd > 0.0)
        end = std::max(end, meterInk ? keyEnd + whites.keyToMeterColumns - left - kEpsilon : keyEnd);
    return static_cast<int>(std::ceil(end));
}

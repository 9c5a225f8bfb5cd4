#include "layout/modTQStaffHeader.h"

#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "render/modTQWestStaff.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQUnits.h"

using namespace headerwhite;

namespace {

// The whole columns the bare clef of a converted staff takes before the time
// signature or the first note: its ink where the drawing sets it (the treble
// or the bass clef, whichever the staff gets) and its white.
int ClefColumns() {
    return static_cast<int>(std::ceil(TrebleOrBassClefInkRight() + kConvertedClefColumns - 1e-4f));
}

// The whole columns a converted staff header of the clef and the key
// signature of `key` takes, as the drawing sets the signs after the clef the
// staff gets: the treble or the bass clef, after which they start a tenth of
// a column further right; none without signs. The time signature `time`
// (when one follows) keeps its white from the last sign by its ink where the
// drawing sets it.
int HeaderColumns(int key, const TCell* time) {
    const float kColumn = kSpacesPerRow / ColumnsPerRow(); // spaces a column
    const float reach = StaffKeySignatureReach(key) / kColumn;
    float left = 0.0f, right = 0.0f;
    if (reach <= 0.0f || !time || !StaffTimeSignatureInkColumns(*time, left, right))
        return static_cast<int>(std::ceil(reach));
    return static_cast<int>(std::ceil(reach + kConvertedKeyToMeterColumns - left - 1e-4f));
}

} // namespace

int KeyCodeOfSharps(int sf) {
    static const int sharps[8] = {0, 1, 2, 3, 4, 5, 13, 14};
    static const int flats[8] = {0, 6, 7, 8, 9, 10, 11, 12};
    sf = std::clamp(sf, -7, 7);
    return sf >= 0 ? sharps[sf] : flats[-sf];
}

float StaffKeySignatureReach(int keyCode) {
    return std::max(KeySignatureReachOfKey(keyCode, -1), KeySignatureReachOfKey(keyCode, -2));
}

int MeterColumn(int sharps, int num, int den) {
    TCell meter;
    ResetCell(meter);
    meter.cellType = ctTimeSig;
    meter.upNote = num > 0 ? num : 4;
    meter.Note = num > 0 ? den : 4;
    float left = 0.0f, right = 0.0f;
    StaffTimeSignatureInkColumns(meter, left, right);
    const double kColumn = double{kSpacesPerRow} / ColumnsPerRow(); // spaces a column
    const double clefWhite = kImportClefToMeterSpaces * ColumnsPerRow() / kSpacesPerRow;
    const double keyRight = StaffKeySignatureReach(KeyCodeOfSharps(sharps)) / kColumn;
    const double reach = std::max(TrebleOrBassClefInkRight() + clefWhite,
                                  sharps == 0 ? 0.0 : keyRight + kImportKeyToMeterColumns);
    return static_cast<int>(std::ceil(reach - left - 1e-4f));
}

int HeaderTimeColumns(int key, const TCell* time) { return std::max(ClefColumns(), HeaderColumns(key, time)); }

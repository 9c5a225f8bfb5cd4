#pragma once
// The staff header of Western staves (clef, key signature, time signature):
// the columns its parts take, as the drawing sets their ink. The MIDI import
// and the Jianpu to Western conversion set their headers here.
//
// Units: a staff space; a row is four spaces; a column is a row's share of
// them (ColumnsPerRow), two columns a row on the default grid.
#include "model/modTQCell.h"

// The whites a writer keeps in its staff headers; each in its unit.
struct THeaderWhites {
    // After the bare clef's ink: in spaces and in columns (one of them is 0).
    double clefSpaces;
    double clefColumns;
    // Whether the clef's white ends at the time signature's ink (as the
    // import measures it) or at the next column, the time signature's or the
    // first note's (as the conversion does).
    bool clefWhiteToMeterInk;
    // From the key signature's last sign to the time signature's ink, in columns.
    double keyToMeterColumns;
};

// The whites of a staff header, one table. The import and the conversion
// keep different whites between the key signature and the time signature,
// and after the bare clef; each is named here, with its unit.
namespace headerwhite {
// Imported staves: half a space after the clef to the time signature's ink;
// 0.4 column (0.8 space on the default grid) from the key to it.
inline constexpr THeaderWhites kImport{0.5, 0.0, true, 0.4f};
// Converted staves (and the typed Time Signature...): a column after the
// clef's ink before the time signature or the first note; a quarter space on
// the default grid (0.125 column) from the key to the time signature's ink.
inline constexpr THeaderWhites kConverted{0.0, 1.0f, false, 0.125f};
} // namespace headerwhite

// The key code of a staff header (0 C, 1..5 G..B, 13 F sharp, 14 C sharp,
// 6..12 F..C flat) of a signed count of sharps.
int KeyCodeOfSharps(int sf);

// Where the key signature `keyCode` ends after the treble or the bass clef,
// whichever sets its last sign further right, in spaces from the clef cell's
// left edge (the drawing's KeySignatureReachOfKey); 0 without signs.
float StaffKeySignatureReach(int keyCode);

// The same in columns.
double StaffKeySignatureColumns(int keyCode);

// The time signature cell num/den, 4/4 where num is none (0 or less).
TCell TimeSignatureCell(int num, int den);

// The whole columns from the clef cell to the time signature `time` (none: to
// the first note) after a key signature of `keyCode`, with a writer's
// `whites`: the bare clef's ink and its white, or the key's last sign and its
// white to the time signature's ink (without a time signature: to the last
// sign), whichever reaches further; the time signature's ink as the drawing
// sets it.
int StaffHeaderColumns(const THeaderWhites& whites, int keyCode, const TCell* time);

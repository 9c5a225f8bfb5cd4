#pragma once
// The staff header of Western staves (clef, key signature, time signature):
// the columns its parts take, as the drawing sets their ink. The MIDI import
// and the Jianpu to Western conversion set their headers here.
//
// Units: a staff space; a row is four spaces; a column is a row's share of
// them (ColumnsPerRow), two columns a row on the default grid.
#include "layout/modTQEngraving.h"
#include "model/modTQCell.h"

// The header's whites are named in the engraving table (headerwhite,
// layout/modTQEngraving.h).

// The key code of a staff header (0 C, 1..5 G..B, 13 F sharp, 14 C sharp,
// 6..12 F..C flat) of a signed count of sharps.
int KeyCodeOfSharps(int sf);

// Where the key signature `keyCode` ends after the treble or the bass clef,
// whichever sets its last sign further right, in spaces from the clef cell's
// left edge (the drawing's KeySignatureReachOfKey); 0 without signs.
float StaffKeySignatureReach(int keyCode);

// Imported staves: the column of the first system's time signature num/den
// (4/4 where the music gives none) after a key signature of `sharps`: its
// ink, where the drawing sets it, clear of the key by
// kImportKeyToMeterColumns, and of the bare clef by kImportClefToMeterSpaces.
int MeterColumn(int sharps, int num, int den);

// Converted staves: the whole columns from the clef to the time signature
// `time` (none: to the first note) after a key signature of `key`: the bare
// clef's ink and kConvertedClefColumns, or the key's last sign and
// kConvertedKeyToMeterColumns to the time signature's ink, whichever is more.
int HeaderTimeColumns(int key, const TCell* time);

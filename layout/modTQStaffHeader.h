#pragma once
// The staff header of Western staves (clef, key signature, time signature):
// the columns its parts take, as the drawing sets their ink. The MIDI import
// and the Jianpu to Western conversion set their headers here.
//
// Units: a staff space; a row is four spaces; a column is a row's share of
// them (ColumnsPerRow), two columns a row on the default grid.
#include "layout/modTQEngraving.h"
#include "model/modTQCell.h"
#include "model/modTQKeyCodes.h"

// The header's whites are named in the engraving table (THeaderWhites,
// headerwhite, layout/modTQEngraving.h).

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

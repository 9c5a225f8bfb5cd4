#pragma once
// The clef codes: the Note of a Western staff's header cell.
#include <cstdint>

constexpr int32_t kClefTreble = -1;     // G clef
constexpr int32_t kClefBass = -2;       // F clef
constexpr int32_t kClefAlto = -3;       // C clef on the middle line
constexpr int32_t kClefPercussion = -4; // drum staff
constexpr int32_t kClefTenor = -5;      // C clef on the fourth line
constexpr int32_t kClefTablature = -6;
constexpr int32_t kClefLastCode = -7;  // the last of the row-header clefs
constexpr int32_t kClefNoKey = -15;     // a staff header that carries no key signature

// A Western cell's Note below zero is a staff header's: a clef or the key reset
// (kClefNoKey). Notes, rests and bar lines are all zero or above.
constexpr bool IsClefOrKeyResetCode(int code) { return code < 0; }

// The display bits of a staff header: the playDur word of its clef cell.
constexpr int sbHideEndLine = 0x1; // no line closes the staff at its end
constexpr int sbHideKeySignature = 0x2;
constexpr int sbHideClef = 0x4;
constexpr int sbStartLine = 0x10;    // a line opens the staff at its start
constexpr int sbCommentStaff = 0x20; // a small staff of comments above the music, not played
constexpr int sb8vaAbove = 0x40;     // the staff sounds an octave higher
constexpr int sb8vaBelow = 0x80;     // ... an octave lower

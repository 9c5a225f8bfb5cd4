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

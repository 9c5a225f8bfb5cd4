#pragma once
// The codes a grid cell stores, by name: every part of the program that reads or
// writes a cell's Note or markType uses these names instead of the numbers.
#include <cstdint>

// ---- Note codes of a Jianpu cell besides the degree characters '0'..'7' ----

constexpr int32_t kJianpuDot = -73;   // augmentation dot, 0xB7 sign-extended
constexpr int32_t kJianpuDash = -106; // extension dash, 0x96 sign-extended

// ---- Mark kinds (markType) ----

// The brace on the header clef cell of a grand staff's upper row; its jEnd names
// the lower row.
constexpr int32_t kGrandStaffBrace = 54191118;

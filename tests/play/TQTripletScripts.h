// Small pieces written with mido that more than one suite imports.
#pragma once

namespace tqtest {

// A swung pair (a quarter and an eighth under one 3) against two other
// staves: one strikes an eighth, the other a quarter, in the middle of the
// pair's quarter; then straight quarters and halves.
inline constexpr const char* kOneColumnAgainstATriplet = R"(
for n, ch in ((0, 0), (1, 1), (2, 2)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for key, on, beats in [(72, 0, 2 / 3), (74, 2 / 3, 1 / 3), (76, 1, 1), (77, 2, 2)]:
    note(0, 0, key, on, beats)
for key, on, beats in [(48, 0, 1 / 2), (50, 1 / 2, 1 / 2), (52, 1, 1), (53, 2, 2)]:
    note(1, 1, key, on, beats)
for key, on, beats in [(60, 0, 1 / 2), (64, 1 / 2, 1), (67, 3 / 2, 1 / 2), (60, 2, 2)]:
    note(2, 2, key, on, beats)
)";

// Triplet quarters of two lengths over straight quarters in the bass: a half
// and a quarter under one 3 on the first bar's first beat, and on the
// second bar's third beat after a half.
inline constexpr const char* kTripletQuartersHalfAndQuarter = R"(
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for key, on, beats in [(72, 0, 4 / 3), (74, 4 / 3, 2 / 3), (76, 2, 2), (77, 4, 2), (79, 6, 4 / 3), (76, 22 / 3, 2 / 3)]:
    note(0, 0, key, on, beats)
for b, key in enumerate([48, 52, 55, 52] * 2):
    note(1, 1, key, b, 1)
)";

} // namespace tqtest

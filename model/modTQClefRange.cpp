/*
 * Tallies a staff's notes: the sum of their keys and the ledger lines each note would need on a
 * treble and on a bass staff.
 */
#include "model/modTQClefCodes.h"
#include "model/modTQClefRange.h"

#include <algorithm>
#include <cstdlib>

int WhiteKeyStep(int key) {
    static const int letter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return key / 12 * 7 + letter[key % 12];
}

int ClefLedgerLines(int step, int clef) {
    const int pos = (clef == kClefBass ? 4 * 7 + 1 : 5 * 7 + 6) - step; // steps from the middle line (D3, B4)
    // Example: step 47 on treble is 6 steps from the middle line, so (6 - 4) / 2 gives one ledger
    // line.
    return std::max(0, (std::abs(pos) - 4) / 2);
}

void TClefRange::Add(int key, int step) {
    sum += static_cast<uint64_t>(std::max(key, 0));
    ++count;
    trebleLedgers += static_cast<uint64_t>(ClefLedgerLines(step, -1));
    bassLedgers += static_cast<uint64_t>(ClefLedgerLines(step, -2));
}

void TClefRange::Add(const TClefRange& o) {
    sum += o.sum;
    count += o.count;
    trebleLedgers += o.trebleLedgers;
    bassLedgers += o.bassLedgers;
}

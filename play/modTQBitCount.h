#pragma once
// Bar rhythm: one bar of every staff of the group measured in bits (1024 to a
// whole note), its onsets found, and the steps of the play list trimmed so that
// they follow the written rhythm across staves.
#include <cstddef>
#include <vector>

#include "model/modTQCell.h"

class TPlayState;

// The bar rhythm's scale: bits a whole note and a quarter.
inline constexpr int kBitsPerWhole = 1024;
inline constexpr int kBitsPerQuarter = kBitsPerWhole / 4;

// One step of a bar: its length in bits and the score column of its onset.
struct TPlayBitLength {
    int Bits = 0;
    int Column = 0;
    bool operator==(const TPlayBitLength&) const = default;
};

class TBitCount {
public:
    // Tuplet scratch of one slot while a bar is counted.
    struct TTupletScratch {
        int Count = 0;   // notes under the tuplet mark; 0 none
        int LastCol = 0; // last column of the mark
        int Given = 0;   // bits given so far
        // Notes of different lengths: the shortest values the group counts
        // (0 for equal notes); and the written bits counted so far.
        int Uneven = 0;
        int Written = 0;
    };

    explicit TBitCount(TPlayState& owner) : owner_(owner) {}

    std::vector<std::vector<int>> Bits;         // [staff x 2 + layer][bit time]: length of the onset there
    std::vector<int> Columns;                   // [bit time]: column of the onset, -1 none
    std::vector<TPlayBitLength> Steps;          // one per onset, in time order
    std::vector<std::vector<TPlayBitLength>> Spare;
    int BarLength = 1024;
    int StartColumn = -1; // the column the last Count started at; -1 none since Clear
    // The bar's columns each stand at one time in every staff of a Western
    // group: its steps time every column exactly, so no other rule retimes them.
    bool Aligned = false;
    // The same of a group of any notation: no column of the bar stands at two
    // times (Western or Jianpu), and the counter has its steps.
    bool ColumnsAtOneTime = false;

    // Measures the bar of every staff of GroupRows that starts at startColumn and fills Steps.
    void Count(int startColumn);
    // Bits of one cell; the tuplet scratch is advanced.
    int CellBits(const TCell& cell, int column, TTupletScratch& tuplet) const;
    // Bits of a Jianpu cell at (column, row) of a layer: its value by underlines
    // (or its play-length word), its dots, and the dashes and dot cells after it
    // up to the next sound or bar line, as the Jianpu play items last.
    int JianpuCellBits(const TCell& cell, int column, int row, int layer, TTupletScratch& tuplet) const;
    // Shortens the Duration of the notes items after the last refresh item by Steps; empties Steps.
    void ApplySteps();
    // Shortens the Duration of the notes items from index from on by Steps
    // (a column's items as soon as they are complete: the held notes are
    // reckoned on the steps as they will be played); keeps Steps.
    void ShortenSteps(size_t from);
    // Empties every inner vector of Bits and Steps.
    void Clear();
    // 1 + the number of bit times from t on where no slot has an onset.
    int NextOnsetDistance(int t) const;
    // Bar length of a time signature; the current one when den is not a power of two 1..64.
    static int BarLengthOf(int num, int den, int current);

private:
    // A note's bits under the tuplet in force; the scratch is advanced.
    int TupletBits(int bits, int column, TTupletScratch& tuplet) const;
    TPlayState& owner_;
};

#pragma once
// The page planner of imported music: the columns of the bars, the bars
// into systems, the systems onto pages (layout/modTQMIDISystems.cpp). It
// asks the drawing where ink lies, and the music it lays out (the MIDI
// import, TMIDIReader) for each bar's items, their heads as spelt and their
// cells as written.
//
// Time is counted in layout units, 192 to a whole note, from the start of the
// music.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "model/modTQCell.h"

namespace midilayout {

constexpr int kUnitsPerWhole = 192;
// The row of the first system's first staff on the first page (the title
// and the tempo sign stand above it), and on the later pages.
constexpr int kFirstSystemRow = 6;
constexpr int kLaterSystemRow = 2;

// The beat of a time signature in units: a dotted quarter in 6/8, 9/8 and
// 12/8, the denominator's value otherwise.
int BeatUnits(int num, int den);

// The group of the bar's notes that a time `offset` units into a bar of
// `barUnits` counted in beats of `beat` falls in: the notes of one group
// share a beam and are spaced together. A beat each, but a bar of an odd
// count of eighths, five or more, groups them in pairs, the last three
// together (5/8 2+3, 7/8 2+2+3).
int BeamGroupOf(int64_t offset, int barUnits, int beat);

// The accidental a head is written with for an alteration of -2 .. 2
// semitones: 1 sharp, 2 flat, 3 natural (0), 5 double flat, 6 double sharp.
uint32_t AccidentalCode(int alter);

// The first note column of a system: at least two columns after the time
// signature num/den on the first, clear of the key signature (with an
// accidental before the head) on the others.
int FirstNoteColumnOf(int sharps, bool first, int num, int den);

// A head of a chord: its position (steps below the middle line) and the
// accidental it is written with (0 none).
struct THead {
    int pos;
    uint32_t attr;
};

} // namespace midilayout

// One item of a staff as placed: a note (chord) or a rest of one written value.
struct TMIDIStaffItem {
    int64_t start = 0;      // in layout units (192 a whole note)
    int units = 0;          // its length
    int value = 0;          // note value 1 (whole) .. 6 (32nd)
    int dots = 0;
    int seg = -1;           // the note segment it belongs to; -1 a rest
    bool tieOn = false;     // tied to the next item of its staff
    bool triplet = false;   // a note of a triplet group (eighths in a beat, 16ths in a beat or half a beat)
    bool tupletStart = false; // the first item of its triplet group
    bool tupletEnd = false;   // the last item of its triplet group
    bool barRest = false;     // the whole-bar rest of a staff silent in a bar another staff times
};

class TPagePlanner {
public:
    virtual ~TPagePlanner() = default;

protected:
    // A stretch of a staff written as a tuplet group: a beat of triplet eighths
    // or 16ths, half a beat of triplet 16ths, two beats of triplet quarters, or
    // a beat of five 16ths (a quintuplet, whose fifths of a beat fall between
    // units: each note's onset is rounded to a unit, the cells say the time).
    struct TTripletSpan {
        int64_t start = 0, end = 0; // units
        int step = 16;              // units of each note of the group (0: see notes)
        int notes = 0;              // notes of a group whose step is no whole unit
        // The group's notes; the onset of note k, rounded to a unit.
        int Notes() const { return notes > 0 ? notes : step > 0 ? static_cast<int>((end - start) / step) : 1; }
        int64_t Point(int k) const;
        // The group's point nearest to x; the first point after t; whether t is a point.
        int64_t Nearest(double x) const;
        int64_t After(int64_t t) const;
        bool OnPoint(int64_t t) const { return Nearest(static_cast<double>(t)) == t; }
        // The value its notes are written in (4 eighth, 5 16th, 3 quarter).
        int Value() const;
    };
    // The span of a staff's triplets that holds a time; nullptr when none does.
    static const TTripletSpan* SpanAt(const std::vector<TTripletSpan>& spans, int64_t t);
    struct TStaffPlan {
        // Stretches of the staff written in 64ths (FineSpansOf), in order of time.
        std::vector<TTripletSpan> fine;
        int part = 0;
        int clef = -1;           // -1 treble, -2 bass
        int splitBelow = -1;     // grand staff: notes below this key (upper staff: at or above)
        bool lower = false;      // the lower staff of a grand staff
        std::vector<std::pair<int64_t, int64_t>> segs; // note segments [start, end) in units
        std::vector<std::vector<uint8_t>> keys;         // their keys
        std::vector<bool> tied;                         // a note of the segment sounds on, tied, in the next
        std::vector<TTripletSpan> triplets;             // in order of time
        std::vector<int8_t> passage; // the letter of each pitch class the key leaves open (PassageSpellings)
        // The staff's notes last to the next onset as written (PlayedAsWritten):
        // a silence of a 32nd or longer between them is a written rest.
        bool asWritten = false;
    };
    struct TChunkPlan {
        int64_t from = 0, to = 0; // units
        bool barEnd = false;      // a bar line follows
        int meterNum = 0, meterDen = 0; // a time signature stands before it (0 none)
        int64_t barFrom = 0;      // the start of its bar (a bar may run over two systems)
        int beat = 48;            // the beat of its bar's time signature, units
        int barUnits = 0;         // the length of its bar, units
        std::vector<int64_t> columns; // onsets of the chunk
        std::vector<int> extra;       // grid columns added after each, to spread the system
        int64_t shortest = 0;         // the shortest time between onsets in its system (0: its own)
        std::vector<std::vector<TMIDIStaffItem>> items; // per staff
        int keySharps = 0;        // the key its notes are spelt in: sharps, negative for flats
        bool keyMinor = false;    // that key's minor
        // ColumnWidths' last answer and the shortest time it was for (none
        // while negative); BuildChunk, which alone changes what it is made
        // of, forgets it.
        mutable std::vector<int> widths;
        mutable int64_t widthsFor = -1;
        // By staff, where the signs of the note in its first column start,
        // in columns from that column's left edge (1: none), as ColumnWidths
        // last found.
        mutable std::vector<float> firstSignsLeft;
    };
    struct TSystemPlan {
        int page = 0, row = 0;
        std::vector<TChunkPlan> chunks;
        // The columns its first notes stand further right than the staff
        // header (and a time signature after it) leaves them, for a tie
        // carried in over the system break.
        int lead = 0;
        int endCol = -1; // the staves' last column: its final bar line (-1: the row's end)
        int keySharps = 0; // the key of its staff headers (a key change starts a system)
        // Each staff's row below the first staff's: three apart, more where
        // the notes of two staves reach towards each other, two where a page
        // holds more systems so and nothing hangs out far (StackSystems).
        std::vector<int> staffRows;
        int Height() const { return staffRows.empty() ? 0 : staffRows.back(); }
        int StaffRow(std::size_t staff) const {
            return row + (staff < staffRows.size() ? staffRows[staff] : 3 * static_cast<int>(staff));
        }
    };
    struct TBarPlan {
        int64_t from, to;   // units
        int num, den;       // its time signature
        bool meterShown;    // the signature changes here
    };
    std::vector<TStaffPlan> staves_;
    std::vector<TSystemPlan> systems_;

    // The key in force from each unit on (the first from the start), each
    // different from the one before: the file's key signatures, where they
    // change the key.
    struct TKeyFrom {
        int64_t from = 0;
        int sharps = 0;
        bool minor = false;
    };
    std::vector<TKeyFrom> keyPlan_;
    // The key of the bar that starts at unit `from`: a key signature within a
    // bar holds from the next bar on.
    const TKeyFrom& KeyOfBarAt(int64_t from) const;
    // The most systems that `pages` pages of the grid could hold: a system
    // takes at least two rows a staff and three more (StackSystems).
    std::size_t MostSystemsOn(std::size_t pages, int rows) const;
    // Bars into systems and systems onto pages; false, with nothing more
    // laid out, once the systems are more than `maxSystems`.
    bool PlaceSystems(const std::vector<TBarPlan>& bars, int cols, int rows, std::size_t maxSystems);
    std::vector<int> ColumnWidths(const TChunkPlan& chunk) const;
    int ChunkWidth(const TChunkPlan& chunk) const;
    int CarriedTieLead(const TChunkPlan& before, const TChunkPlan& first) const;
    // Each staff's ink beyond its lower and its upper line, in spaces, by
    // grid column, the ties' included; with `brackets`, the triplet brackets
    // over rests and a beam too. `tempo`: the columns of the
    // tempo marks over the system's first staff and their microseconds a beat.
    struct TStaffReach {
        std::vector<std::map<int, double>> below, above;
        std::vector<std::pair<int, uint32_t>> tempo;
    };
    TStaffReach StaffReaches(const TSystemPlan& system, bool first, bool brackets) const;
    struct TReachWalk;
    // The rows each gap between two staves of the system wants beyond the
    // two empty rows between staves, by the notes' reach towards each other.
    std::vector<double> StaffGapWants(const TStaffReach& reach) const;
    // The systems' staff rows, pages and rows (PlaceSystems' last step).
    void StackSystems(int rows);
    // Spreads `room` more columns over the columns of the system.
    void SpreadSystem(TSystemPlan& system, int room);
    // The column of each onset of the chunk when it starts at column x, and its width.
    std::map<int64_t, int> ChunkColumnsAt(const TChunkPlan& chunk, int x, int& width) const;
    int64_t CutBefore(const TChunkPlan& chunk, int64_t at) const;

    // What the planner asks of the music it lays out.
    // The chunk's onsets and each staff's items from chunk.from to chunk.to.
    virtual void BuildChunk(TChunkPlan& chunk) const = 0;
    // The heads of each item of a staff of the chunk as spelt (none for a
    // rest), with the accidentals its bar has written so far in `memory`.
    virtual std::vector<std::vector<midilayout::THead>> SpelledHeads(const TChunkPlan& chunk, std::size_t staff,
                                                                     std::vector<int8_t>& memory) const = 0;
    // The cells of a staff of the chunk as they are written, its items at
    // the columns `colOf` of their onsets with their heads as `spelled`.
    virtual TCellRow StaffCellsAsWritten(const TChunkPlan& chunk, std::size_t staff,
                                         const std::map<int64_t, int>& colOf,
                                         const std::vector<std::vector<midilayout::THead>>& spelled) const = 0;
    // The tempo changes after the start: unit and microseconds a quarter.
    virtual std::vector<std::pair<int64_t, uint32_t>> TempoChanges() const = 0;
    // The key signature of the first system (sharps, negative for flats)
    // and its time signature (num 0 or less: none written, 4/4).
    virtual int StartKeySharps() const = 0;
    virtual void FirstMeter(int& num, int& den) const = 0;
};

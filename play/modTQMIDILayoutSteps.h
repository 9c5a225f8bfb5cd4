#pragma once
// The MIDI import's layout planner: what its steps share. Private to play/;
// the callers use TMIDIReader (play/modTQMIDIReader.h).
//
// Time is counted in layout units, 192 to a whole note, from the start of the
// file.
#include <cstdint>
#include <vector>

#include "render/modTQWestStaff.h"
#include "play/modTQMIDIReader.h"

namespace midilayout {

constexpr int kUnitsPerWhole = 192;
constexpr int kBeat = kUnitsPerWhole / 4; // a quarter note
constexpr int kStep = kBeat / 8;          // a 32nd note: the grid of onsets
constexpr int kFineStep = kStep / 2;      // a 64th note: the finest written value (see FineSpansOf)
constexpr int kTripletStep = kBeat / 3;   // an eighth of a triplet
constexpr int kFirstSystemRow = 6;
constexpr int kLaterSystemRow = 2;
constexpr int kMsgTooLarge = 3721;

// The beat of a time signature in units: a dotted quarter in 6/8, 9/8 and
// 12/8, the denominator's value otherwise.
int BeatUnits(int num, int den);

// The group of the bar's notes that a time `offset` units into a bar of
// `barUnits` counted in beats of `beat` falls in: the notes of one group
// share a beam and are spaced together. A beat each, but a bar of an odd
// count of eighths, five or more, groups them in pairs, the last three
// together (5/8 2+3, 7/8 2+2+3).
int BeamGroupOf(int64_t offset, int barUnits, int beat);

// The column of the first system's time signature num/den (4/4 where the
// file gives none): its ink, where the drawing sets it, 0.8 space clear of
// the key (half a space of the bare clef).
int MeterColumn(int sharps, int num, int den);

// The first note column of a system: at least two columns after the time
// signature num/den on the first, clear of the key signature (with an
// accidental before the head) on the others.
int FirstNoteColumnOf(int sharps, bool first, int num, int den);

// The accidental a head is written with for an alteration of -2 .. 2
// semitones: 1 sharp, 2 flat, 3 natural (0), 5 double flat, 6 double sharp.
uint32_t AccidentalCode(int alter);

// The key a piece is spelt in: its signature and whether it is the minor key
// of that signature (tonic a minor third below the major's); and, where a
// staff's passage spells a pitch class the key says nothing about one way,
// the letter (C 0 .. B 6) it takes, by pitch class (-1: none).
// The key code of a staff header (0 C, 1..5 G..B, 13 F sharp, 14 C sharp,
// 6..12 F..C flat) of a signed count of sharps.
int KeyCodeOfSharps(int sf);

struct TSpellKey {
    int sharps = 0;
    bool minor = false;
    const std::vector<int8_t>* passage = nullptr;
};

// A chord's heads on a staff of the clef, lowest first, each with the
// accidental it is written with (0 none): the one in force on its position
// is one written before in the bar (`memory`, which takes the new ones), else
// the key's. A key met twice on one position keeps one head. `lines` holds
// each key's line (see SpellLetter).
struct THead {
    int pos;
    uint32_t attr;
};
std::vector<THead> SpellChord(const std::vector<uint8_t>& keys, const std::vector<int>& lines, const TSpellKey& spell,
                              int clef, std::vector<int8_t>& memory);

// The cell of the note or rest `item` with its heads as spelt (a rest has
// none): its value and dots, its heads from the lowest up, its stem up where
// the chord's centre lies below the middle line.
void FillChordCell(TCell& cell, const TMIDIStaffItem& item, const std::vector<THead>& heads);


// Each key's line in the staff's segment where the line moves through it:
// reached and left by steps of a semitone or a tone the same way (a repeat or
// a held note passed over), the semitones to the nearest key of the next
// segment; 0 elsewhere, where the key takes its passage's spelling.
std::vector<int> SegmentLines(const std::vector<std::vector<uint8_t>>& segs, std::size_t seg);

// How a staff's notes spell each pitch class the key says nothing about (see
// TSpellKey): as most of its notes that the line does not move through lean
// (a note stepping up to the next one its sharp, down its flat, the second
// to a note of the key a letter away from it; reached from below, the sharp),
// and where they lean both ways alike, the spelling nearer the key in fifths.
std::vector<int8_t> PassageSpellings(const std::vector<std::vector<uint8_t>>& segs, int sharps, bool minor);

} // namespace midilayout

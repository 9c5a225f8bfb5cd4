#pragma once
// The MIDI import's steps: what they share. Private to play/; the callers
// use TMIDIReader (play/modTQMIDIReader.h), the page planner's share is in
// layout/modTQMIDISystems.h.
//
// Time is counted in layout units, 192 to a whole note, from the start of the
// file.
#include <cstdint>
#include <vector>

#include "render/modTQWestStaff.h"
#include "layout/modTQStaffHeader.h"
#include "play/modTQMIDIReader.h"

namespace midilayout {

constexpr int kBeat = kUnitsPerWhole / 4; // a quarter note
constexpr int kStep = kBeat / 8;          // a 32nd note: the grid of onsets
constexpr int kFineStep = kStep / 2;      // a 64th note: the finest written value (see FineSpansOf)
constexpr int kTripletStep = kBeat / 3;   // an eighth of a triplet
constexpr int kSixteenthTripletStep = kTripletStep / 2; // a 16th of a triplet
constexpr int kQuarterTripletStep = 2 * kTripletStep;  // a quarter of a triplet
constexpr int kMsgTooLarge = 3721;

// The key a piece is spelt in: its signature and whether it is the minor key
// of that signature (tonic a minor third below the major's); and, where a
// staff's passage spells a pitch class the key says nothing about one way,
// the letter (C 0 .. B 6) it takes, by pitch class (-1: none).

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

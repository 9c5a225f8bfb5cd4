#pragma once
// The clef a staff takes for the notes it holds: the one of treble and bass
// whose staff needs the fewer ledger lines for them; where both need as many,
// bass when the notes lie at or below B flat 3 on the whole. The MIDI import
// chooses the clef of each staff it places by it, and the conversion to
// Western the clef of each staff it writes.
//
// Notes are counted by their key (MIDI key number, 60 middle C) and their
// staff step (diatonic steps from C of octave -1: 35 middle C, 41 the B on the
// treble staff's middle line, 29 the D on the bass staff's).
#include <cstdint>

// The diatonic step of a key spelt on its white key (C sharp on C).
int WhiteKeyStep(int key);
// The ledger lines a note at the staff step needs on a treble (-1) or bass
// (-2) staff.
int ClefLedgerLines(int step, int clef);

struct TClefRange {
    uint64_t sum = 0; // of the keys
    uint32_t count = 0;
    uint64_t trebleLedgers = 0, bassLedgers = 0; // ledger lines the notes need on either staff
    void Add(int key, int step);
    // A key spelt on its white key.
    void Add(int key) { Add(key, WhiteKeyStep(key)); }
    void Add(const TClefRange& o);
    double Mean() const { return count ? static_cast<double>(sum) / count : 60.0; }
    // The clef whose staff needs the fewer ledger lines; the lower half of
    // the range where both need as many.
    bool Bass() const { return bassLedgers != trebleLedgers ? bassLedgers < trebleLedgers : Mean() <= 58.0; }
    // -2 bass or -1 treble.
    int Clef() const { return Bass() ? -2 : -1; }
};

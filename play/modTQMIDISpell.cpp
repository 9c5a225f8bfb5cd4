// The MIDI import's layout: spelling the notes on a staff.
//
// Takes a chord's keys, the key signature (and whether the piece is in its
// minor key), the staff's clef and the accidentals written before in the bar;
// gives each head's staff position and the accidental it is written with.
// The spacing of the systems asks it (an accidental widens a column) and the
// writing of the cells.
#include <algorithm>
#include <cstdlib>

#include "model/modTQClefCodes.h"
#include "play/modTQMIDILayoutSteps.h"

using namespace midilayout;

namespace {

// The key's alteration of a letter (A 0 .. G 6): +1, -1 or 0.
int KeyAlteration(int letter, int sharps) {
    static const int sharpOrder[7] = {5, 2, 6, 3, 0, 4, 1}; // F C G D A E B
    static const int flatOrder[7] = {1, 4, 0, 3, 6, 2, 5};  // B E A D G C F
    const int n = std::min(std::abs(sharps), 7);
    const int* order = sharps >= 0 ? sharpOrder : flatOrder;
    for (int i = 0; i < n; ++i)
        if (order[i] == letter)
            return sharps >= 0 ? 1 : -1;
    return 0;
}

// Letter index (A 0 .. G 6) of a staff step (C 6, D 5, E 4, F 3, G 2, A 1, B 0).
int StepLetter(int step) {
    static const int letter[7] = {1, 0, 6, 5, 4, 3, 2};
    return letter[((step % 7) + 7) % 7];
}

// The alteration that writes pitch class pc on the letter (C 0 .. B 6 from
// C), from -6 to 5.
constexpr int kNaturalPc[7] = {0, 2, 4, 5, 7, 9, 11};
int AlterationOn(int pc, int letter) { return ((pc - kNaturalPc[letter]) % 12 + 18) % 12 - 6; }
int KeyAlterationOf(int letter, int sharps) { return KeyAlteration((letter + 2) % 7, sharps); }

// The letter (C 0 .. B 6) a pitch class is written on by the key alone: a
// note of the signature on its own letter; the raised sixth and seventh of a
// minor key on the sixth's and seventh's letters; any other white key as a
// natural. -1 for a black key the key says nothing about.
int KeyLetter(int pc, const TSpellKey& key) {
    for (int l = 0; l < 7; ++l)
        if (AlterationOn(pc, l) == KeyAlterationOf(l, key.sharps))
            return l;
    if (key.minor) {
        const int tonic = ((7 * key.sharps) % 12 + 12 + 9) % 12;
        int t = 0;
        while (t < 7 && AlterationOn(tonic, t) != KeyAlterationOf(t, key.sharps))
            ++t;
        for (int degree : {5, 6}) {
            const int l = (t + degree) % 7;
            if (t < 7 && AlterationOn(pc, l) == KeyAlterationOf(l, key.sharps) + 1)
                return l;
        }
    }
    for (int l = 0; l < 7; ++l)
        if (AlterationOn(pc, l) == 0)
            return l;
    return -1;
}

// The letters of a black key: the one it is the sharp of and the one it is
// the flat of (C 0 .. B 6).
void BlackKeyLetters(int pc, int& sharpLetter, int& flatLetter) {
    sharpLetter = flatLetter = 0;
    for (int l = 0; l < 7; ++l) {
        if (AlterationOn(pc, l) == 1)
            sharpLetter = l;
        if (AlterationOn(pc, l) == -1)
            flatLetter = l;
    }
}

// The letter a black key the key says nothing about leans to by its line: a
// step of a second to a note the key spells is written a letter away from it
// (B flat between two Cs, E flat up to F, C sharp down to B); otherwise
// rising the sharp of the letter below, falling the flat of the letter above,
// and where the line says nothing the signature's sign.
int LeaningLetter(int pc, const TSpellKey& key, int line) {
    int sharpLetter = 0, flatLetter = 0;
    BlackKeyLetters(pc, sharpLetter, flatLetter);
    if (line != 0 && std::abs(line) <= 2)
        if (const int to = KeyLetter(((pc + line) % 12 + 12) % 12, key); to >= 0) {
            const int from = (to + (line > 0 ? 6 : 1)) % 7; // the letter a second before it
            if (sharpLetter == from)
                return sharpLetter;
            if (flatLetter == from)
                return flatLetter;
        }
    const bool sharp = line > 0 || (line == 0 && key.sharps >= 0);
    return sharp ? sharpLetter : flatLetter;
}

// The letter a pitch class is written on, as an engraver spells it in the
// key (KeyLetter); a black key the key says nothing about follows the line
// that moves through it (see SegmentLines), else takes its passage's
// spelling, else leans as the signature does.
int SpellLetter(int pc, const TSpellKey& key, int line) {
    if (const int l = KeyLetter(pc, key); l >= 0)
        return l;
    if (line == 0 && key.passage && (*key.passage)[static_cast<std::size_t>(pc)] >= 0)
        return (*key.passage)[static_cast<std::size_t>(pc)];
    return LeaningLetter(pc, key, line);
}

// The nearest key of a chord to `key`; -1 for none.
int Nearest(const std::vector<uint8_t>& keys, int key) {
    int best = -1;
    for (uint8_t k : keys)
        if (best < 0 || std::abs(k - key) < std::abs(best - key))
            best = k;
    return best;
}

// The nearest other key the line goes to from segment `seg` the way `dir`
// (+1 on, -1 back), passing over the segments that strike or hold the key
// again (a few at most); -1 for none.
int NeighbourKey(const std::vector<std::vector<uint8_t>>& segs, std::size_t seg, int key, int dir) {
    constexpr int kLook = 4;
    for (int n = 1; n <= kLook; ++n) {
        const long s = static_cast<long>(seg) + dir * n;
        if (s < 0 || s >= static_cast<long>(segs.size()))
            return -1;
        const int k = Nearest(segs[static_cast<std::size_t>(s)], key);
        if (k >= 0 && k != key)
            return k;
    }
    return -1;
}

// A key's staff position on a staff of the clef, written on `letter`, and its
// alteration (-2 .. 2).
void PlaceKey(int key, int letter, int clef, int& pos, int& alter) {
    const int pc = key % 12;
    alter = AlterationOn(pc, letter);
    const int written = kNaturalPc[letter] + alter; // -2 .. 13: a letter of the octave below or above
    const int octave = key / 12 + (pc - written) / 12;
    pos = (5 - octave) * 7 + (6 - letter);
    if (clef == kClefBass)
        pos -= 12;
}

} // namespace

namespace midilayout {

std::vector<THead> SpellChord(const std::vector<uint8_t>& keys, const std::vector<int>& lines, const TSpellKey& spell,
                              int clef, std::vector<int8_t>& memory) {
    const std::size_t n = keys.size();
    std::vector<int> letters(n), poses(n), alters(n);
    for (std::size_t k = 0; k < n; ++k) {
        letters[k] = SpellLetter(keys[k] % 12, spell, k < lines.size() ? lines[k] : 0);
        PlaceKey(keys[k], letters[k], clef, poses[k], alters[k]);
    }
    // Two keys of a chord are never written on one step (G and G sharp): a
    // black key the key leaves open takes its other letter there (A flat).
    for (std::size_t k = 0; k < n; ++k) {
        const int pc = keys[k] % 12;
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        if (!black || KeyLetter(pc, spell) >= 0 || std::count(poses.begin(), poses.end(), poses[k]) < 2)
            continue;
        int sharpLetter = 0, flatLetter = 0;
        BlackKeyLetters(pc, sharpLetter, flatLetter);
        int pos = 0, alter = 0;
        PlaceKey(keys[k], letters[k] == sharpLetter ? flatLetter : sharpLetter, clef, pos, alter);
        if (std::count(poses.begin(), poses.end(), pos) == 0) {
            poses[k] = pos;
            alters[k] = alter;
        }
    }
    std::vector<THead> heads;
    for (std::size_t k = 0; k < n; ++k) {
        const int pos = poses[k], alter = alters[k];
        const std::size_t slot = static_cast<std::size_t>(std::clamp(pos + 64, 0, 127));
        const int step = ((pos % 7) + 7 + (clef == kClefBass ? 12 : 0)) % 7;
        const int inForce = memory[slot] != 99 ? memory[slot] : KeyAlteration(StepLetter(step), spell.sharps);
        uint32_t code = 0;
        if (alter != inForce) {
            code = AccidentalCode(alter);
            memory[slot] = static_cast<int8_t>(alter);
        }
        heads.push_back({pos, code});
    }
    std::stable_sort(heads.begin(), heads.end(), [](const THead& a, const THead& b) { return a.pos > b.pos; });
    return heads;
}

std::vector<int> SegmentLines(const std::vector<std::vector<uint8_t>>& segs, std::size_t seg) {
    std::vector<int> lines;
    for (uint8_t key : segs[seg]) {
        const int before = NeighbourKey(segs, seg, key, -1), after = NeighbourKey(segs, seg, key, 1);
        const bool through = before >= 0 && after >= 0 && (before < key) == (key < after) &&
                             std::abs(key - before) <= 2 && std::abs(after - key) <= 2;
        lines.push_back(through ? after - key : 0);
    }
    return lines;
}

std::vector<int8_t> PassageSpellings(const std::vector<std::vector<uint8_t>>& segs, int sharps, bool minor) {
    const TSpellKey key{sharps, minor, nullptr};
    int sharpVotes[12] = {}, flatVotes[12] = {};
    for (std::size_t seg = 0; seg < segs.size(); ++seg) {
        const std::vector<int> through = SegmentLines(segs, seg);
        for (std::size_t k = 0; k < segs[seg].size(); ++k) {
            const int note = segs[seg][k], pc = note % 12;
            if (through[k] != 0 || KeyLetter(pc, key) >= 0)
                continue;
            // The way the note leans: to the nearest key of the next chord,
            // else from the chord before.
            int line = 0;
            if (seg + 1 < segs.size())
                if (const int n = Nearest(segs[seg + 1], note); n >= 0 && n != note)
                    line = n - note;
            if (line == 0 && seg > 0)
                if (const int b = Nearest(segs[seg - 1], note); b >= 0 && b != note)
                    line = b < note ? 1000 : -1000;
            int sharpLetter = 0, flatLetter = 0;
            BlackKeyLetters(pc, sharpLetter, flatLetter);
            (LeaningLetter(pc, key, line) == sharpLetter ? sharpVotes : flatVotes)[pc]++;
        }
    }
    // Fifths from C of each letter (C 0 .. B 6); the key's notes lie around
    // its signature's count and two more, a minor key's raised sixth and
    // seventh taking it further up.
    static const int kFifths[7] = {0, 2, 4, -1, 1, 3, 5};
    const double centre = sharps + 2 + (minor ? 1.5 : 0.0);
    std::vector<int8_t> passage(12, -1);
    for (int pc = 0; pc < 12; ++pc) {
        if (sharpVotes[pc] + flatVotes[pc] == 0)
            continue;
        int sharpLetter = 0, flatLetter = 0;
        BlackKeyLetters(pc, sharpLetter, flatLetter);
        bool sharp = sharpVotes[pc] > flatVotes[pc];
        if (sharpVotes[pc] == flatVotes[pc]) {
            const double toSharp = std::abs(kFifths[sharpLetter] + 7 - centre);
            const double toFlat = std::abs(kFifths[flatLetter] - 7 - centre);
            sharp = toSharp < toFlat || (toSharp == toFlat && sharps >= 0);
        }
        passage[static_cast<std::size_t>(pc)] = static_cast<int8_t>(sharp ? sharpLetter : flatLetter);
    }
    return passage;
}

} // namespace midilayout

#pragma once
// The key codes: the key signature a Western staff header's clef cell holds in
// its Attr (and the key of a Jianpu key text, by the same numbers).
#include <algorithm>
#include <cstdint>

enum TKeyCode : int32_t {
    kKeyC = 0,
    kKeyG = 1, // one sharp; each code to kKeyB one more
    kKeyD = 2,
    kKeyA = 3,
    kKeyE = 4,
    kKeyB = 5, // five sharps
    kKeyF = 6, // one flat; each code to kKeyCFlat one more
    kKeyBFlat = 7,
    kKeyEFlat = 8,
    kKeyAFlat = 9,
    kKeyDFlat = 10,
    kKeyGFlat = 11,
    kKeyCFlat = 12, // seven flats
    kKeyFSharp = 13, // six sharps
    kKeyCSharp = 14, // seven sharps
};

// The part of a clef cell's Attr the readers of its key take.
constexpr uint32_t kKeyCodeMask = 0xFF;

// The number of key codes: tables by key code have this many entries.
constexpr int kKeyCodeCount = kKeyCSharp + 1;

// A key code the program knows (anything else in a clef cell's Attr, or a key
// text's -1, is no key signature).
constexpr bool IsKeyCode(int key) { return key >= kKeyC && key <= kKeyCSharp; }

// The sharps of a key signature: 0 for C, flat keys and unknown codes.
constexpr int KeySharpCount(int key) {
    if (key >= kKeyG && key <= kKeyB)
        return key - kKeyC;
    if (key == kKeyFSharp)
        return 6;
    if (key == kKeyCSharp)
        return 7;
    return 0;
}

// The flats of a key signature: 0 for C, sharp keys and unknown codes.
constexpr int KeyFlatCount(int key) { return key >= kKeyF && key <= kKeyCFlat ? key - kKeyF + 1 : 0; }

// A key signature of flats.
constexpr bool IsFlatKey(int key) { return KeyFlatCount(key) > 0; }

// The key code of a signed count of sharps (negative: flats), clamped to
// seven either way.
constexpr int KeyCodeOfSharps(int sf) {
    constexpr int sharps[8] = {kKeyC, kKeyG, kKeyD, kKeyA, kKeyE, kKeyB, kKeyFSharp, kKeyCSharp};
    constexpr int flats[8] = {kKeyC, kKeyF, kKeyBFlat, kKeyEFlat, kKeyAFlat, kKeyDFlat, kKeyGFlat, kKeyCFlat};
    sf = std::clamp(sf, -7, 7);
    return sf >= 0 ? sharps[sf] : flats[-sf];
}

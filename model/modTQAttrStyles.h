#pragma once
// The style of a note or cell, held in the second nibble of its Attr (the low
// nibble is the note's accidental kind; on a staff header's clef cell the whole
// word is the key code instead).
#include <cstdint>

constexpr uint32_t kStyleMask = 0xF0;
constexpr uint32_t kStyleCircled = 0x10;      // a ring round the note
constexpr uint32_t kStyleFontMark2 = 0x20;    // marks drawn from the second music font
constexpr uint32_t kStyleFontMark3 = 0x30;
constexpr uint32_t kStyleFontMark4 = 0x40;
constexpr uint32_t kStyleFontMark5 = 0x50;
constexpr uint32_t kStyleCurvedArrowA = 0x60; // curved arrows
constexpr uint32_t kStyleCurvedArrowB = 0x70;
constexpr uint32_t kStyleBracket = 0x80;      // the note (a Western head) in brackets
constexpr uint32_t kStyleKeyText = 0x90;      // a Jianpu staff's key text in its typeset form
constexpr uint32_t kStyleShrunk = 0xA0;       // small notes packed into one cell
constexpr uint32_t kStyleVertical = 0xB0;     // small notes stacked as a chord
constexpr uint32_t kStyleGraceBefore = 0xC0;  // grace notes leading to the main note after them
constexpr uint32_t kStyleGraceAfter = 0xD0;   // grace notes after the main note before them
constexpr uint32_t kStyleBoxedText = 0xF0;    // text in a frame

// The low nibble: the note's accidental kind.
constexpr uint32_t kAccidMask = 0x0F;
constexpr int kAccidNone = 0; // the kind when no accidental is written

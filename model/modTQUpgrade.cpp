#include "model/modTQAttrStyles.h"
#include "model/modTQCellCodes.h"
#include "model/modTQClefCodes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQUpgrade.h"

namespace {

// The codes of older files that current files store otherwise.
namespace oldformat {
// Attr of a Western chord note below 360: the note's accidental kind 3.
constexpr uint32_t kChordNoteAttrKind3 = 65536;
// Dots written in Attr below 401: a Jianpu dot, and a double dot of any cell.
constexpr uint32_t kAttrJianpuDotted = 11;
constexpr uint32_t kAttrDoubleDotted = 16;
// Text written in a frame.
constexpr uint32_t kAttrTextFramed = 1;
// The option bit of a note in brackets from 401 on, before it became a style.
constexpr uint32_t kOptHeadBracket = 0x80000u;
// Western rests.
constexpr int32_t kRestHalf = 56;
constexpr int32_t kRestWhole = 57;
constexpr int32_t kRestLongest = 58;
// Western bar lines.
constexpr int32_t kBarDouble = 50;
constexpr int32_t kBarSingle = 51;
constexpr int32_t kBarThickThin = 52;
constexpr int32_t kBarFinal = 53;
constexpr int32_t kBarRepeatStart = 54;
constexpr int32_t kBarRepeatEnd = 55;
// Jianpu bar lines, stored as the characters typed for them.
constexpr int32_t kJianpuBarThickThin = 'i';
constexpr int32_t kJianpuBarFinal = 'I';
constexpr int32_t kJianpuBarDouble = 'l';
constexpr int32_t kJianpuBarSingle = '|';
} // namespace oldformat

} // namespace

uint32_t UpgradeChordAttr(int /*version*/, uint32_t attr) {
    if (attr == oldformat::kChordNoteAttrKind3)
        return 3;
    return attr;
}

void UpgradeDotFlags(const TCell& owner, uint32_t& attr, uint32_t& option, int version) {
    if (version >= 401)
        return;
    const bool west = owner.cellType == ctWestern;
    if (option == 0xFFFFFFFFu)
        option = 0;
    else if (version < 398 && !west)
        option &= ~(kOptStrokeOne | kOptStrokeTwo | kOptAccent | kOptDotted | kOptDoubleDotted);
    if (!west && attr == oldformat::kAttrJianpuDotted) {
        option |= kOptDotted;
        attr = 0;
    }
    if (attr == oldformat::kAttrDoubleDotted) {
        option |= kOptDoubleDotted;
        attr = 0;
    }
}

uint32_t UpgradeAttrCode(TCell& cell, uint32_t attr, uint32_t& option, int version) {
    if (cell.cellType == ctWestern) {
        if (IsClefOrKeyResetCode(cell.Note))
            return attr;
        if (cell.Note == oldformat::kRestHalf)
            cell.Note = kRestHalf;
        else if (cell.Note == oldformat::kRestWhole)
            cell.Note = kRestWhole;
        else if (cell.Note == oldformat::kRestLongest)
            cell.Note = kRestLongest;
    }
    if (cell.cellType == ctText && attr == oldformat::kAttrTextFramed)
        return kStyleBoxedText;
    if ((option & oldformat::kOptHeadBracket) && version > 400) {
        option &= ~oldformat::kOptHeadBracket;
        return kStyleBracket;
    }
    if (version <= 402 && cell.fontSizeR < 0.8f)
        option |= kOptGrace;
    if (cell.cellType == ctLegacyGraceBefore) {
        cell.cellType = ctJianpu;
        return kStyleGraceBefore;
    }
    if (cell.cellType == ctLegacyGraceAfter) {
        cell.cellType = ctJianpu;
        return kStyleGraceAfter;
    }
    if (cell.cellType != ctJianpu && cell.cellType != ctWestern)
        return attr;
    // The old Attr codes: a style, or the accidental kind (the low nibble) of now.
    switch (attr) {
    case 1: return kStyleCircled;
    case 2: return kStyleFontMark2;
    case 3: return kStyleFontMark3;
    case 4: return 1;
    case 5: return 2;
    case 6: return kStyleFontMark4;
    case 7: return kStyleFontMark5;
    case 8: return kStyleShrunk;
    case 9: return 3;
    case 10: return kStyleVertical;
    case 12: return 4;
    case 13: return 5;
    case 17: return 6;
    case 18: return 7;
    case 19: return 8;
    case 20: return 9;
    default: return 0;
    }
}

void UpgradeCellCodes(TCell& cell) {
    if (cell.cellType == ctWestern) {
        switch (cell.Note) {
        case oldformat::kBarDouble: cell.Note = kBarDouble; break;
        case oldformat::kBarSingle: cell.Note = kBarSingle; break;
        case oldformat::kBarThickThin: cell.Note = kBarThickThin; break;
        case oldformat::kBarFinal: cell.Note = kBarFinal; break;
        case oldformat::kBarRepeatStart: cell.Note = kBarRepeatStart; break;
        case oldformat::kBarRepeatEnd: cell.Note = kBarRepeatEnd; break;
        default: break;
        }
    } else if (cell.cellType == ctJianpu) {
        switch (cell.Note) {
        case oldformat::kJianpuBarThickThin: cell.Note = kBarThickThin; break;
        case oldformat::kJianpuBarFinal: cell.Note = kBarFinal; break;
        case oldformat::kJianpuBarDouble: cell.Note = kBarDouble; break;
        case oldformat::kJianpuBarSingle: cell.Note = kBarSingle; break;
        default: break;
        }
    }
}

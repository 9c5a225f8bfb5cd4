/*
 * Derives note values, tick lengths, accidentals, Jianpu key tonics, key-signature tables and clef
 * positions from grid cells. Most functions read single cells or scan a row of the current page
 * through GetCell, bounded by frmMainTQ's size; the last three work on a TCellRow passed in.
 * KeyAccidentals and BarAccidentals are global tables: SetKeyAccidTable overwrites the first from
 * a header clef, and the Clear functions zero them between uses.
 */
#include "model/modTQClefCodes.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"

#include <algorithm>
#include <cstring>

#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"

int8_t KeyAccidentals[7] = {};
int8_t BarAccidentals[9][7] = {};

// ---- Durations ----

int ValueToRestCode(int value) { return value + kRestCodeOffset; }
int RestCodeToValue(int code) { return code - kRestCodeOffset; }

int GetCellDurLevel(bool isWest, const TCell& cell) {
    if (isWest) {
        const int code = cell.Note;
        // Short rests count from the quarter rest, and the three long rests get fixed negative
        // levels. Any other code is a note whose level is its value minus the quarter's, so an
        // eighth gives 1.
        if (IsWestShortRestCode(code))
            return code - kRestQuarter;
        if (code == kRestWhole)
            return -2;
        if (code == kRestHalf)
            return -1;
        if (code == kRestLongest)
            return -4;
        return code - kWestQuarter;
    }
    if (cell.markType == mkMultiRest)
        return -4 * cell.markHAdj;
    return cell.UL;
}

int GetCellTicks(const TCell& cell) {
    // The notation comes from the cell itself rather than from the caller.
    const int level = GetCellDurLevel(IsWestNoteOrRest(cell, 1), cell);
    // Level 0 gives 32, level 5 gives 1 and level 6 gives 0. A multi-rest with markHAdj 8 has
    // level -32 and shift 37, so it saturates at 2^30.
    const int shift = 5 - level;
    // 2^shift truncated to an int: a fraction below one tick is 0; shifts past
    // the int range saturate instead of overflowing.
    if (shift < 0)
        return 0;
    if (shift > 30)
        return 1 << 30;
    return 1 << shift;
}

int GetCellNoteValue(bool isWest, int col, int row, int& dots) {
    dots = 0;
    if (!IsValidCellPos(col, row))
        return 0;
    TCell cell;
    GetCell(cell, col, row, -1, -1);
    // Double dotted wins when both option bits are set.
    if (cell.option & kOptDoubleDotted)
        dots = 2;
    else if (cell.option & kOptDotted)
        dots = 1;
    if (isWest) {
        const int code = cell.Note;
        // Short rests map back to their note value, the longest and whole rests both count as
        // whole, and any other code is already a note value.
        if (IsWestShortRestCode(code))
            return code - kRestCodeOffset;
        if (code == kRestLongest || code == kRestWhole)
            return kWestWhole;
        if (code == kRestHalf)
            return kWestHalf;
        return code;
    }
    if (cell.UL > 0)
        return cell.UL + 3;
    int dashes = 0;
    TCell next;
    // Dash and dot cells after the note lengthen it until the next note or bar line; dot cells add
    // to any dots from the option bits.
    for (int c = col + 1; c < frmMainTQ->Cols; ++c) {
        GetCell(next, c, row, -1, -1);
        if (IsJianpuNoteCell(next) || IsBarLineCell(next))
            break;
        if (next.Note == kJianpuDash)
            ++dashes;
        else if (next.Note == kJianpuDot)
            ++dots;
    }
    // No dash gives a quarter, one a half, two a dotted half (three beats), and three or more a
    // whole.
    if (dashes == 0)
        return 3;
    if (dashes == 1)
        return 2;
    if (dashes == 2) {
        ++dots;
        return 2;
    }
    return 1;
}

// ---- Accidentals written as symbols ----

int SymbolToAlteration(int symbolCode) {
    switch (symbolCode) {
    case 14: return 1;
    case 15: return -1;
    case 121: return 2;
    case 120: return -2;
    case 41: return 0;
    default: return kNoAlteration;
    }
}

int GetCellAccidSymbol(const TCell& cell, int& slot) {
    slot = -1;
    if (cell.cellType != ctSymbol && cell.cellType != ctWestern)
        return kNoAlteration;
    // Slots are tried in the order upNote, FontColor, Note; the first holding an accidental code
    // wins.
    const int32_t slots[3] = {cell.upNote, cell.FontColor, cell.Note};
    const int slotIndex[3] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const int alteration = SymbolToAlteration(slots[i]);
        if (alteration != kNoAlteration) {
            slot = slotIndex[i];
            return alteration;
        }
    }
    return kNoAlteration;
}

int FindNearAccid(int col, int row, int& accCol, int& accRow, int& slot) {
    slot = -1;
    struct Place {
        bool use;
        int col, row;
    };
    // Places are tried left, above, upper-left; the use flags skip any that would leave the grid
    // at the top or left. accCol and accRow are written only on a hit.
    const Place places[3] = {
        {col > 0 && row >= 0, col - 1, row},
        {row > 0 && col >= 0, col, row - 1},
        {col > 0 && row > 0, col - 1, row - 1},
    };
    TCell cell;
    for (const Place& place : places) {
        if (!place.use || !IsValidCellPos(place.col, place.row))
            continue;
        GetCell(cell, place.col, place.row, -1, -1);
        const int alteration = GetCellAccidSymbol(cell, slot);
        if (alteration != kNoAlteration) {
            accCol = place.col;
            accRow = place.row;
            return alteration;
        }
    }
    slot = -1;
    return kNoAlteration;
}

int GetNearAccid(int col, int row) {
    int accCol = 0, accRow = 0, slot = 0;
    return FindNearAccid(col, row, accCol, accRow, slot);
}

// ---- Keys ----

std::string GetKeyName(int keyCode) {
    static const char* const names[kKeyCodeCount] = {"C",  "G",  "D",  "A",  "E",  "B",  "F", "Bb",
                                          "Eb", "Ab", "Db", "Gb", "Cb", "F#", "C#"};
    // Codes outside 0..14 give an empty name instead of reading past the table.
    if (!IsKeyCode(keyCode))
        return "";
    return names[keyCode];
}

int JianpuTonicOctave(int tonic, int shift) {
    // Tonics 8..11 put the unmarked 1 an octave down. Tonic 9 with shift 0 gives -1, so
    // JianpuTonicPitch returns 60 - 12 + 9 = 57; tonic 7 gives 67.
    const int usual = tonic >= 8 && tonic <= 11 ? -1 : 0;
    return usual + shift;
}

int JianpuTonicPitch(int tonic, int shift) {
    return 60 + 12 * JianpuTonicOctave(tonic, shift) + tonic;
}

int JianpuKeyOctaveShift(const TCell& keyText) {
    if (keyText.cellType != ctText)
        return 0;
    const uint32_t bits = keyText.option & kOptKeyOctave;
    // A bit pattern that is neither up nor down reads as 0.
    return bits == kOptKeyOctaveUp ? 1 : bits == kOptKeyOctaveDown ? -1 : 0;
}

void SetJianpuKeyOctaveShift(TCell& keyText, int shift) {
    // Both direction bits are cleared first, so changing direction never leaves both set.
    keyText.option &= ~kOptKeyOctave;
    if (shift > 0)
        keyText.option |= kOptKeyOctaveUp;
    else if (shift < 0)
        keyText.option |= kOptKeyOctaveDown;
}

int GetJianpuKeyFromText(const std::string& text, int col, int row) {
    int result = -100;
    const std::size_t len = text.size();
    // Accepts 3 to 6 characters beginning with 1, with = in the second or third place, such as 1=C
    // or 1 = G.
    if (len >= 3 && len <= 6 && text[0] == '1' && (text[1] == '=' || text[2] == '=')) {
        char letter = text[len - 1];
        // A trailing # or b makes the character before it the letter, so 1=Bb takes B.
        if ((letter == '#' || letter == 'b') && len >= 2)
            letter = text[len - 2];
        const std::string tail = text.substr(len - 3);
        int alteration;
        // A # or b among the last three characters sets the alteration: 1=bE has tail =bE and is
        // flat.
        if (tail.find('#') != std::string::npos) {
            alteration = 1;
        } else if (tail.find('b') != std::string::npos) {
            alteration = -1;
        } else {
            // Without one, accidental symbols are sought right to left under the text's columns,
            // in the row and then the row above, stopping at the first; cells outside the grid are
            // skipped.
            alteration = kNoAlteration;
            TCell cell;
            int slot = -1;
            for (int k = static_cast<int>(len) - 1; k >= 1 && alteration == kNoAlteration; --k) {
                if (!frmMainTQ || col < 0 || col + k >= frmMainTQ->Cols || !IsValidCellPos(col + k, row))
                    continue;
                GetCell(cell, col + k, row, -1, -1);
                alteration = GetCellAccidSymbol(cell, slot);
                if (alteration == kNoAlteration && row > 0) {
                    GetCell(cell, col + k, row - 1, -1, -1);
                    alteration = GetCellAccidSymbol(cell, slot);
                }
            }
        }
        static const char letters[] = "ABCDEFG";
        // Tables indexed A..G give pitch classes, with sharp one above and flat one below natural.
        // 1=bE gives flat[4] = 3 and 1=F# gives sharp[5] = 6; a double or natural symbol falls to
        // natural.
        static const int sharp[7] = {10, 0, 1, 3, 5, 6, 8};
        static const int flat[7] = {8, 10, 11, 1, 3, 4, 6};
        static const int natural[7] = {9, 11, 0, 2, 4, 5, 7};
        // The NUL guard matters because strchr matches the terminator, which would give index 7,
        // past the tables. Any letter outside A..G, lowercase included, leaves -100.
        const char* found = letter != '\0' ? std::strchr(letters, letter) : nullptr;
        if (found) {
            const int index = static_cast<int>(found - letters);
            if (alteration == 1)
                result = sharp[index];
            else if (alteration == -1)
                result = flat[index];
            else
                result = natural[index];
        }
    }
    // This runs on any text, whatever its format, and overrides the result.
    if (text.find("C Fixed Key") != std::string::npos)
        result = 0;
    return result;
}

void ClearKeyAccidTable() { std::memset(KeyAccidentals, 0, sizeof KeyAccidentals); }

void ClearBarAccidTable() { std::memset(BarAccidentals, 0, sizeof BarAccidentals); }

void SetKeyAccidTable(const TCell& clefCell) {
    ClearKeyAccidTable();
    // Because the table was just cleared, a clef with no key or with an unknown code leaves every
    // letter unaltered.
    if (clefCell.Note == kClefNoKey || !IsKeyCode(static_cast<int>(clefCell.Attr)))
        return;
    KeyAccidTableOf(static_cast<int>(clefCell.Attr), KeyAccidentals);
}

void KeyAccidTableOf(int key, int8_t (&table)[7]) {
    std::memset(table, 0, sizeof table);
    // Letters as indexes A 0 .. G 6.
    static const int sharpOrder[7] = {5, 2, 6, 3, 0, 4, 1}; // F C G D A E B
    // Accidentals are added in signature order: key D (two sharps) marks F and C with 1, and key
    // Bb (code 7, two flats) marks B and E with 2.
    static const int flatOrder[7] = {1, 4, 0, 3, 6, 2, 5};  // B E A D G C F
    const int sharps = KeySharpCount(key), flats = KeyFlatCount(key);
    for (int i = 0; i < sharps; ++i)
        table[sharpOrder[i]] = 1;
    for (int i = 0; i < flats; ++i)
        table[flatOrder[i]] = 2;
}

// ---- Clefs ----

int GetClefCPos(int clefCode) {
    switch (clefCode) {
    case kClefTreble: return 6;
    case kClefBass: return -6;
    case kClefAlto: return 0;
    case kClefTenor: return -2;
    // Any other clef code gets the same 0 as alto.
    default: return 0;
    }
}

int FindClefCol(int row, int fromCol, int toCol) {
    if (!frmMainTQ || row < 0 || row >= frmMainTQ->Rows)
        return -1;
    const int cols = frmMainTQ->Cols;
    // A toCol of -1 or past the grid means the last column, and a negative fromCol starts at 0.
    if (toCol == -1 || toCol >= cols)
        toCol = cols - 1;
    TCell cell;
    for (int c = std::max(0, fromCol); c <= toCol; ++c) {
        GetCell(cell, c, row, -1, -1);
        if (IsClefCell(cell))
            return c;
    }
    return -1;
}

int FindClefColBack(int row, int fromCol, int toCol) {
    if (!frmMainTQ || row < 0 || row >= frmMainTQ->Rows)
        return -1;
    const int cols = frmMainTQ->Cols;
    // A fromCol of -1 or past the grid starts at the last column; the scan goes down to toCol,
    // never below 0.
    if (fromCol == -1 || fromCol >= cols)
        fromCol = cols - 1;
    if (toCol == -1)
        toCol = 0;
    TCell cell;
    for (int c = fromCol; c >= std::max(0, toCol); --c) {
        GetCell(cell, c, row, -1, -1);
        if (IsClefCell(cell))
            return c;
    }
    return -1;
}

int GetClefPosAt(int col, int row) {
    if (col < 0)
        return 0;
    const int clefCol = FindClefColBack(row, col, 0);
    if (clefCol < 0)
        return 0;
    TCell cell;
    GetCell(cell, clefCol, row, -1, -1);
    // Truncation is toward zero: yAdj 1.5 gives 3, and -0.75 gives -1.
    return static_cast<int>(cell.yAdj * 2.0f);
}

int FindClefLeft(int& col, int row) {
    if (!frmMainTQ || row < 0 || row >= frmMainTQ->Rows) {
        col = -1;
        return 0;
    }
    // col is clamped into the grid, then walked left on layer 0 whatever the current layer; it
    // also returns the found column.
    if (col >= frmMainTQ->Cols)
        col = frmMainTQ->Cols - 1;
    TCell cell;
    for (; col >= 0; --col) {
        GetCell(cell, col, row, 0, -1);
        if (IsClefCell(cell))
            return cell.Note;
    }
    col = -1;
    return 0;
}

int GetFirstClefInRow(const TCellRow& cells, int& col, int limit) {
    const int size = static_cast<int>(cells.size());
    // The bound is exclusive: limit 4 checks columns 0..3. With no usable limit the vector's last
    // cell is skipped, and an empty vector checks nothing.
    const int end = (limit <= 0 || limit >= size) ? size - 1 : limit;
    for (int c = 0; c < end; ++c) {
        if (IsClefCell(cells[static_cast<std::size_t>(c)])) {
            col = c;
            return cells[static_cast<std::size_t>(c)].Note;
        }
    }
    col = -1;
    return 0;
}

int GetLastClefInRow(const TCellRow& cells, int& col, int limit) {
    const int size = static_cast<int>(cells.size());
    // The start is inclusive, so the last cell is checked when no limit is given.
    const int start = (limit <= 0 || limit >= size) ? size - 1 : limit;
    for (int c = start; c >= 0; --c) {
        if (IsClefCell(cells[static_cast<std::size_t>(c)])) {
            col = c;
            return cells[static_cast<std::size_t>(c)].Note;
        }
    }
    col = -1;
    return 0;
}

int FindClefColInRow(const TCellRow& cells, int clefCode) {
    if (!frmMainTQ)
        return -1;
    const int cols = frmMainTQ->Cols;
    // A vector shorter than the grid gives -1 without a scan; clefCode 0 accepts any clef.
    if (static_cast<int>(cells.size()) < cols)
        return -1;
    for (int c = 0; c < cols; ++c) {
        const TCell& cell = cells[static_cast<std::size_t>(c)];
        if (IsClefCell(cell) && (clefCode == 0 || cell.Note == clefCode))
            return c;
    }
    return -1;
}

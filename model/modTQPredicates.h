#pragma once
// Questions about one grid cell, or about a code a cell may hold: is it a note,
// a rest, a bar line, a clef, empty, a dot, a grace or shrunk note, a slur mark.
// Every other part of the program asks these functions, so the code sets below
// decide what counts as a note, a bar line or an empty cell everywhere.
//
// Nothing here writes anything. The functions ending in At read a cell of the
// current score (frmMainTQ, CurLayer); an address that is not on the grid gives
// false, never a read outside the grid.
#include <cstddef>
#include <cstdint>

#include "model/modTQAttrStyles.h"
#include "model/modTQCell.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"

// ---- Grid access used by the address forms ----

// Inline: the scans over whole rows and pages (drawing, the play-list build)
// ask for cells many times over.

// Resolves page -1 / layer -1 to the current page / layer.
inline int ResolvePage(int page) {
    if (page == -1 && frmMainTQ)
        return frmMainTQ->CurPage;
    return page;
}
inline int ResolveLayer(int layer) { return layer == -1 ? CurLayer : layer; }

// The row vector of a page of a layer (-1 = current); nullptr when it does not exist.
inline const TCellRow* RowAtAddress(int row, int page = -1, int layer = -1) {
    if (!frmMainTQ)
        return nullptr;
    page = ResolvePage(page);
    layer = ResolveLayer(layer);
    if (layer < 0 || layer > 1 || page < 0 || row < 0)
        return nullptr;
    const TLayer& pages = frmMainTQ->PageSets[static_cast<std::size_t>(layer)];
    if (static_cast<std::size_t>(page) >= pages.size())
        return nullptr;
    const TPage& rows = pages[static_cast<std::size_t>(page)];
    if (static_cast<std::size_t>(row) >= rows.size())
        return nullptr;
    return &rows[static_cast<std::size_t>(row)];
}

// The cell of a row that RowAtAddress gave (nullptr: none).
inline const TCell* CellOfRow(const TCellRow* cells, int col) {
    if (!cells || col < 0 || static_cast<std::size_t>(col) >= cells->size())
        return nullptr;
    return &(*cells)[static_cast<std::size_t>(col)];
}

// The cell at (col, row) of a page of a layer of the current score; page and
// layer -1 mean the current ones. nullptr when there is no current score or the
// address lies outside the allocated page (the spare row and column are inside).
inline const TCell* CellAtAddress(int col, int row, int page = -1, int layer = -1) {
    return CellOfRow(RowAtAddress(row, page, layer), col);
}

// ---- Codes and characters ----

inline bool IsJianpuDigit(int code);        // '0'..'7'
inline bool IsJianpuNoteDigit(int code);    // '1'..'7'
inline bool IsJianpuNoteChar(int code);     // '0'..'7', dot (kJianpuDot), 'X', 'x', '*'
inline bool IsJianpuNoteOrBlank(int code);  // a Jianpu note character or a blank
inline bool IsJianpuInputChar(int code);    // a Jianpu note character, ' ', '.', ',', '\'', '_'
inline bool IsJianpuLineChar(int ch, bool strict);
inline bool IsDigitChar(int ch);            // '0'..'9'
inline bool IsBarLineChar(int ch);          // bar-line characters as typed: | i I : ; l
inline bool IsBarLineCode(int code);        // bar-line codes as stored, and the repeat signs drawn as bar lines
inline bool IsBarLineMarkType(int markType);
inline bool IsJianpuSystemMarkType(int markType); // a staff brace or the wave: joins Jianpu rows
inline bool IsWestNoteCode(int code);       // 1..9
inline bool IsWestRestCode(int code);       // 19..27, 87
inline bool IsWestShortRestCode(int code);  // 22..27: a quarter rest and shorter
inline bool IsWestValueCode(int code);      // a Western note or rest code
inline bool IsFlaggedWestNoteCode(int code); // 4..9: eighth and shorter
inline bool IsValueCode(int code, bool west);
inline bool IsAccidentalSymbolCode(int code);
inline bool IsOrnamentCode(int code);
inline bool IsPercussionSyllableCode(int code);
inline bool IsKeyWithoutFlats(int key);      // header key code of C or a sharp key
inline bool IsClefCode(int code);           // -1..-7 and -15

// ---- The attribute word; -1 (all bits) has no nibble at all ----

constexpr uint32_t kNoAttr = 0xFFFFFFFFu;
inline bool IsLowNibbleSet(uint32_t attr);
inline bool IsHighNibbleSet(uint32_t attr);
inline bool IsLowByteSet(uint32_t attr);
inline bool IsVerticalAttr(uint32_t attr);
inline bool AttrHasNibble(uint32_t attr, uint32_t v);

// ---- Cell tests ----

inline bool IsEmptyCell(const TCell& c);
inline bool IsBlankNoteCell(const TCell& c);
inline bool IsJianpuSound(const TCell& c);
inline bool IsJianpuNoteCell(const TCell& c);
inline bool IsJianpuXNote(const TCell& c);
inline bool IsJianpuDigitFrom(const TCell& c, int lowest);
inline bool IsDotCell(const TCell& c);
inline bool IsDotted(const TCell& c);
inline bool IsWestNoteCell(const TCell& c, int minCode = 1);
inline bool IsWestRestCell(const TCell& c);
inline bool IsWestShortRestCell(const TCell& c);
inline bool IsWestNoteOrRest(const TCell& c, int minCode = 1);
inline bool HasWestChordNotes(const TCell& c);
inline bool IsSmallWestNoteCell(const TCell& c);
inline bool IsClefCell(const TCell& c);
inline bool IsGongcheCell(const TCell& c);
inline bool IsNoteOrRestCell(const TCell& c);
inline bool IsNoteCell(const TCell& c);
inline bool IsRestCell(const TCell& c);
inline bool IsBarLineCell(const TCell& c);
inline bool IsBarLineCellNotRowEnd(const TCell& c);
inline bool IsBarMarkCell(const TCell& c);
inline bool IsSlurMarkCell(const TCell& c);
inline bool IsTupletMarkCell(const TCell& c);
inline bool IsSlurOrTupletMarkCell(const TCell& c);
inline bool IsVerticalCell(const TCell& c);
inline bool IsShrinkCell(const TCell& c);
inline bool IsGraceCell(const TCell& c);
bool IsGraceNoteCell(const TCell& c);
bool IsSmallNoteCell(const TCell& c);
bool HasUpNote(const TCell& c);
bool HasUpNoteKind1(const TCell& c);
bool IsTrillTextCell(const TCell& c);
bool IsOrnamentCell(const TCell& c, int kind);
bool HasSymbolCode(const TCell& c, int code);
bool IsPercussionSyllableCell(const TCell& c);
bool IsTimeSignatureCell(const TCell& c);
bool IsJianpuKeyTextCell(const TCell& c);
bool IsLayerStructureCell(const TCell& c);
bool IsColorableCell(const TCell& c);

// ---- Address forms (current page and layer unless an argument says otherwise) ----

bool IsValidCellPos(int col, int row);
bool IsJianpuSoundAt(int col, int row, int page, int layer);
bool IsJianpuNoteAt(int col, int row);
bool IsWestNoteAt(int col, int row, int minCode);
bool IsWestNoteOrRestAt(int col, int row, int minCode);
bool IsWestRestAt(int col, int row);
bool IsNoteOrRestAt(int col, int row);
bool IsEmptyCellAt(int col, int row);
bool IsShrinkCellAt(int col, int row);
bool HasUpNoteKind1At(int col, int row);
bool IsBarLineAt(int col, int row, int page);      // reads layer 0
bool IsSlurMarkAt(int col, int row, int layer);
bool IsWestAccidentalAt(int col, int row);
bool IsClefChangeAt(int col, int row);
bool IsBackgroundImageCell(int col, int row, int layer, int page);
bool IsSameNotesAt(int colA, int rowA, int colB, int rowB, bool compareDuration);

// ---- Comparisons and short scans around one cell ----

bool IsSameNotes(const TCell& a, const TCell& b, bool compareDuration);
bool IsSameWestNotes(const TCell& a, const TCell& b, bool compareDuration);
bool IsSameJianpuNotes(const TCell& a, const TCell& b, bool compareDuration);
bool IsDottedAt(int col, int row);
bool IsDottedJianpuNoteAt(int col, int row);
// Whether the note at (col, row) lies in a combined-tail group; startCol gets the
// group's first column, or -1 when the cell itself ends the group or none was found.
bool FindCombineTailStart(int col, int row, int& startCol);
bool IsInCombineTailGroup(int col, int row);

// ---- Definitions of the small tests above (inline: the scans of whole rows
// and pages ask them for every cell) ----

namespace cellpred {
using ::kStyleMask;
using ::kStyleShrunk;
using ::kStyleVertical;
inline bool HasStyle(uint32_t attr, uint32_t style) { return attr != kNoAttr && (attr & kStyleMask) == style; }
inline bool HasGraceStyle(uint32_t attr) {
    return HasStyle(attr, kStyleGraceBefore) || HasStyle(attr, kStyleGraceAfter);
}
} // namespace cellpred

// ---------------------------------------------------------------------------
// Codes and characters

inline bool IsJianpuDigit(int code) { return code >= '0' && code <= '7'; }
inline bool IsJianpuNoteDigit(int code) { return code >= '1' && code <= '7'; }

inline bool IsJianpuNoteChar(int code) {
    return IsJianpuDigit(code) || code == kJianpuDot || code == 'X' || code == 'x' || code == '*';
}

inline bool IsJianpuNoteOrBlank(int code) { return IsJianpuNoteChar(code) || code == ' '; }

inline bool IsJianpuInputChar(int code) {
    return IsJianpuNoteChar(code) || code == ' ' || code == '.' || code == ',' || code == '\'' ||
           code == '_';
}

inline bool IsJianpuLineChar(int ch, bool strict) {
    if (IsJianpuDigit(ch) || IsBarLineChar(ch))
        return true;
    switch (ch) {
    case ' ': case '.': case '*': case '(': case ')': case '-':
        return true;
    case 'x': case 'X':
        return !strict;
    default:
        return false;
    }
}

inline bool IsDigitChar(int ch) { return ch >= '0' && ch <= '9'; }

inline bool IsBarLineChar(int ch) {
    return ch == '|' || ch == 'i' || ch == 'I' || ch == ':' || ch == ';' || ch == 'l';
}

inline bool IsBarLineCode(int code) {
    return (code >= kBarRepeatStart && code <= kBarSingle) || code == kSymRepeatDots || code == kSymBarRepeatSlash;
}

inline bool IsBarLineMarkType(int markType) {
    return markType == mkStartBracketWithBar || markType == mkSystemBracket || markType == mkStaffBraceWithBar || markType == mkBarBracket ||
           markType == kGrandStaffBrace;
}

inline bool IsJianpuSystemMarkType(int markType) {
    return markType == mkStaffBraceWithBar || markType == mkStaffBrace || markType == mkArpeggio;
}

inline bool IsWestNoteCode(int code) { return code >= kWestWhole && code <= kWest256th; }
inline bool IsWestRestCode(int code) { return (code >= kRestLongest && code <= kRest128th) || code == kRestMultiBar; }
inline bool IsWestShortRestCode(int code) { return code >= kRestQuarter && code <= kRest128th; }
inline bool IsWestValueCode(int code) { return IsWestNoteCode(code) || IsWestRestCode(code); }
inline bool IsFlaggedWestNoteCode(int code) { return code >= kWestEighth && code <= kWest256th; }
inline bool IsValueCode(int code, bool west) { return west ? IsWestValueCode(code) : IsJianpuDigit(code); }

inline bool IsAccidentalSymbolCode(int code) {
    switch (code) {
    case kSymSharp: case kSymFlat: case kSymNatural: case 119: case 120: case 121: case 147: case 148: case 149:
        return true;
    default:
        return false;
    }
}

inline bool IsOrnamentCode(int code) {
    switch (code) {
    case 4: case 88: case 107: case 108: case 141: case 142: case 143:
        return true;
    default:
        return false;
    }
}

inline bool IsPercussionSyllableCode(int code) { return code >= kPercussionSyllableFirst && code <= kPercussionSyllableLast; }

inline bool IsKeyWithoutFlats(int key) { return IsKeyCode(key) && !IsFlatKey(key); }

// -7 is a clef like the others (the row-header clefs run -1..-7); -15 is the row
// header without a key signature.
inline bool IsClefCode(int code) { return (code >= kClefLastCode && code <= kClefTreble) || code == kClefNoKey; }

// ---------------------------------------------------------------------------
// The attribute word

inline bool IsLowNibbleSet(uint32_t attr) { return attr != kNoAttr && (attr & kAccidMask) != 0; }
inline bool IsHighNibbleSet(uint32_t attr) { return attr != kNoAttr && (attr & kStyleMask) != 0; }
inline bool IsLowByteSet(uint32_t attr) { return attr != kNoAttr && (attr & 0xFF) != 0; }
inline bool IsVerticalAttr(uint32_t attr) { return cellpred::HasStyle(attr, cellpred::kStyleVertical); }

inline bool AttrHasNibble(uint32_t attr, uint32_t v) {
    if (attr == kNoAttr)
        return false;
    if (v < 16)
        return (attr & kAccidMask) == v;
    if (v <= 240)
        return (attr & kStyleMask) == v;
    return false;
}

// ---------------------------------------------------------------------------
// Cell tests

inline bool IsEmptyCell(const TCell& c) {
    if (c.Note != kBlankCode)
        return false;
    if (c.cellType == ctJianpu && (c.upNote != kBlankCode || c.FontColor != kBlankCode))
        return false;
    return c.CompressNotes().empty() && c.westChordArray().empty() && c.markType == kNoMarkType && c.UL == 0 &&
           c.Text().empty();
}

inline bool IsBlankNoteCell(const TCell& c) {
    return c.cellType == ctJianpu && c.Note == kBlankCode && c.upNote == kBlankCode && c.CompressNotes().empty() &&
           c.westChordArray().empty();
}

inline bool IsJianpuSound(const TCell& c) {
    if (c.cellType == ctJianpu &&
        (IsJianpuNoteChar(c.Note) || IsVerticalAttr(c.Attr) || cellpred::HasStyle(c.Attr, cellpred::kStyleShrunk) ||
         c.markType == mkMultiRest))
        return true;
    return cellpred::HasGraceStyle(c.Attr);
}

inline bool IsJianpuNoteCell(const TCell& c) {
    if (c.cellType == ctJianpu &&
        (IsJianpuNoteDigit(c.Note) || IsVerticalAttr(c.Attr) || cellpred::HasStyle(c.Attr, cellpred::kStyleShrunk)))
        return true;
    return cellpred::HasGraceStyle(c.Attr) || c.Note == '*';
}

inline bool IsJianpuXNote(const TCell& c) {
    return c.cellType == ctJianpu && (c.Note == 'x' || c.Note == 'X');
}

inline bool IsJianpuDigitFrom(const TCell& c, int lowest) {
    return c.cellType == ctJianpu && c.Note >= lowest && c.Note < '8';
}

inline bool IsDotCell(const TCell& c) {
    if (c.Note == kJianpuDot)
        return true;
    return IsVerticalCell(c) && !c.CompressNotes().empty() && c.CompressNotes().front().code == kJianpuDot;
}

inline bool IsDotted(const TCell& c) { return (c.option & (kOptDotted | kOptDoubleDotted)) != 0; }

inline bool IsWestNoteCell(const TCell& c, int minCode) {
    return c.cellType == ctWestern &&
           ((c.Note >= minCode && c.Note <= kWest256th) || !c.CompressNotes().empty());
}

inline bool IsWestRestCell(const TCell& c) { return c.cellType == ctWestern && IsWestRestCode(c.Note); }

inline bool IsWestShortRestCell(const TCell& c) {
    return c.cellType == ctWestern && IsWestShortRestCode(c.Note);
}

inline bool IsWestNoteOrRest(const TCell& c, int minCode) {
    return IsWestNoteCell(c, minCode) || IsWestRestCell(c);
}

inline bool HasWestChordNotes(const TCell& c) { return !c.westChordArray().empty(); }

inline bool IsSmallWestNoteCell(const TCell& c) { return IsWestNoteOrRest(c, 1) && c.fontSizeR < 0.7f; }

inline bool IsClefCell(const TCell& c) { return c.cellType == ctWestern && IsClefCode(c.Note); }

inline bool IsGongcheCell(const TCell& c) { return c.cellType == ctGongche; }

inline bool IsNoteOrRestCell(const TCell& c) { return IsWestNoteOrRest(c, 1) || IsJianpuSound(c); }

inline bool IsNoteCell(const TCell& c) { return IsJianpuNoteCell(c) || IsWestNoteCell(c, 1); }

inline bool IsRestCell(const TCell& c) {
    return (c.cellType == ctJianpu && c.Note == '0') || IsWestRestCell(c);
}

inline bool IsBarLineCell(const TCell& c) { return IsBarLineCode(c.Note) || IsBarLineMarkType(c.markType); }

// 63 is the thick bar line that ends a row.
inline bool IsBarLineCellNotRowEnd(const TCell& c) { return IsBarLineCell(c) && c.Note != kBarSingle; }

inline bool IsBarMarkCell(const TCell& c) {
    switch (c.markType) {
    case mkCurlyBrace: case mkStartBracketWithBar: case mkSystemBracket: case mkStaffBraceWithBar: case mkStartBracket:
    case mkStaffBrace: case mkBarBracket: case kGrandStaffBrace:
        return true;
    default:
        return false;
    }
}

inline bool IsSlurMarkCell(const TCell& c) {
    switch (c.markType) {
    case mkSlur: case mkSlurToRowEnd: case mkSlurFromRowStart: case mkRoundBracket: case mkRoundBracketStart:
    case mkRoundBracketEnd: case mkThreePointSlur:
        return true;
    default:
        return false;
    }
}

inline bool IsTupletMarkCell(const TCell& c) { return c.markType == mkTupletSlur || c.markType == mkTupletBracket; }

inline bool IsSlurOrTupletMarkCell(const TCell& c) { return IsSlurMarkCell(c) || IsTupletMarkCell(c); }

inline bool IsVerticalCell(const TCell& c) { return IsVerticalAttr(c.Attr); }

inline bool IsShrinkCell(const TCell& c) { return cellpred::HasStyle(c.Attr, cellpred::kStyleShrunk); }

inline bool IsGraceCell(const TCell& c) { return cellpred::HasGraceStyle(c.Attr); }

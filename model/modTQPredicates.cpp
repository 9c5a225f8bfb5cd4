/*
 * Answers yes/no questions about cells of the current score. Some tests look only at one cell's
 * type, note code, attribute style and option bits. Address forms look a cell up on the page and
 * layer of frmMainTQ and apply one of those tests, returning false for an address with no cell or
 * when there is no score. Comparisons decide whether two cells hold the same notes. Short scans
 * walk a row: rightwards for a dot cell, leftwards for the start of a beamed group.
 */
#include "model/modTQAttrStyles.h"
#include "model/modTQClefCodes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"

#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQRowQuery.h"

namespace {

// kNoAttr never counts as having a style, even if its masked bits happen to equal the style asked
// for.
bool HasStyle(uint32_t attr, uint32_t style) {
    return attr != kNoAttr && (attr & kStyleMask) == style;
}

bool HasGraceStyle(uint32_t attr) {
    return HasStyle(attr, kStyleGraceBefore) || HasStyle(attr, kStyleGraceAfter);
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The cell at (col, row) of the current page and layer when the address is on the
// grid proper (columns 0..Cols-1, rows 0..Rows-1).
const TCell* GridCellChecked(int col, int row, int page = -1, int layer = -1) {
    // Accepts only columns 0..Cols-1 and rows 0..Rows-1, so the extra row and column each page is
    // allocated with are refused here.
    if (!IsValidCellPos(col, row))
        return nullptr;
    return CellAtAddress(col, row, page, layer);
}

// Whether the cell at (col, row) is on the grid proper and passes the test.
template <typename CellTest>
bool GridCellIs(int col, int row, CellTest test) {
    // Short-circuits, so the test never sees a missing cell.
    const TCell* c = GridCellChecked(col, row);
    return c && test(*c);
}

// Whether a dot cell follows column col of the row before a cell that stops the
// search.
template <typename StopTest>
bool DotCellFollows(int col, int row, StopTest stops) {
    // frmMainTQ is not checked here; every caller first passes GridCellChecked, which fails
    // without a score. The dot test comes before the stop test, so a dot cell ends the scan with
    // true even if it would also stop it.
    for (int k = col + 1; k < frmMainTQ->Cols; ++k) {
        const TCell* n = CellAtAddress(k, row);
        if (!n)
            break;
        if (n->Note == kJianpuDot)
            return true;
        if (stops(*n))
            return false;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Grid access

bool IsGraceNoteCell(const TCell& c) {
    // Only a Western note (not a clef or key-reset code, at most kWest256th) or a Jianpu note
    // digit can be a grace note.
    bool holdsNote = (c.cellType == ctWestern && !IsClefOrKeyResetCode(c.Note) && c.Note <= kWest256th) ||
                     (c.cellType == ctJianpu && IsJianpuNoteDigit(c.Note));
    if (!holdsNote || c.Attr == kNoAttr)
        return false;
    return HasGraceStyle(c.Attr) || (c.option & kOptGrace) != 0;
}

bool IsSmallNoteCell(const TCell& c) {
    if (c.Attr == kNoAttr)
        return false;
    // Unlike IsGraceNoteCell, what the cell holds is not checked; but a cell with kNoAttr is never
    // small, even with kOptGrace set.
    return HasStyle(c.Attr, kStyleShrunk) || (c.option & kOptGrace) != 0 || HasGraceStyle(c.Attr);
}

// Both tests need upNote other than 32 and split on shrinkRate, so a cell with shrinkRate 2 passes
// neither.
bool HasUpNote(const TCell& c) { return c.upNote != 32 && c.shrinkRate == 0; }
bool HasUpNoteKind1(const TCell& c) { return c.upNote != 32 && c.shrinkRate == 1; }

bool IsTrillTextCell(const TCell& c) { return c.cellType == ctTextSymbol && c.Note == kTextSymTrill; }

// kind -1 accepts any class: a cell of class 3 passes for kind 3 or -1, fails for kind 2; a class
// of -1 always fails.
bool IsOrnamentCell(const TCell& c, int kind) {
    int cls = GetOrnamentClass(c);
    return cls != -1 && (kind == -1 || kind == cls);
}

// The code may sit in any of three fields of a symbol cell.
bool HasSymbolCode(const TCell& c, int code) {
    return c.cellType == ctSymbol && (c.Note == code || c.upNote == code || c.FontColor == code);
}

bool IsPercussionSyllableCell(const TCell& c) { return IsPercussionSyllableCode(c.Note); }

// A text cell counts only when its text is exactly "C"; "c" or "C " does not.
bool IsTimeSignatureCell(const TCell& c) {
    return c.cellType == ctTimeSig || (c.cellType == ctText && c.Text() == "C");
}

// Both spellings pass: "1=G" and "1 = D"; "1  =" with two spaces does not.
bool IsJianpuKeyTextCell(const TCell& c) {
    return c.cellType == ctText && (StartsWith(c.Text(), "1=") || StartsWith(c.Text(), "1 ="));
}

// Tempo marks, time signatures, clefs, Jianpu key texts and bar lines belong to the
// structure of the page and stay in layer 0 when its content moves to the other layer.
bool IsLayerStructureCell(const TCell& c) {
    if (c.cellType == ctTempo || c.cellType == ctTimeSig || IsClefCell(c) || IsJianpuKeyTextCell(c))
        return true;
    // On note cells the bar line is read from the low byte of Note taken as a signed char.
    if (c.cellType == ctJianpu || c.cellType == ctWestern)
        return IsBarLineChar(static_cast<signed char>(c.Note & 0xFF));
    return false;
}

bool IsColorableCell(const TCell& c) {
    // Any text-symbol cell is colorable; types other than Jianpu, text and text symbol never are.
    if (c.cellType == ctJianpu)
        return c.UL > 0 || c.Note == kJianpuDash || c.Note == kJianpuDot || IsJianpuDigit(c.Note) ||
               !c.CompressNotes().empty();
    if (c.cellType == ctText)
        return !c.Text().empty();
    return c.cellType == ctTextSymbol;
}

// ---------------------------------------------------------------------------
// Address forms

bool IsValidCellPos(int col, int row) {
    // Fails without a score, so every address form built on it is false then.
    return frmMainTQ && col >= 0 && col < frmMainTQ->Cols && row >= 0 && row < frmMainTQ->Rows;
}

bool IsJianpuSoundAt(int col, int row, int page, int layer) {
    const TCell* c = GridCellChecked(col, row, page, layer);
    return c && IsJianpuSound(*c);
}

// Goes straight to CellAtAddress without the grid-proper check the GridCellIs forms make.
bool IsJianpuNoteAt(int col, int row) {
    const TCell* c = CellAtAddress(col, row);
    return c && IsJianpuNoteCell(*c);
}

bool IsWestNoteAt(int col, int row, int minCode) {
    return GridCellIs(col, row, [minCode](const TCell& c) { return IsWestNoteCell(c, minCode); });
}

bool IsWestNoteOrRestAt(int col, int row, int minCode) {
    return GridCellIs(col, row, [minCode](const TCell& c) { return IsWestNoteOrRest(c, minCode); });
}

bool IsWestRestAt(int col, int row) { return GridCellIs(col, row, IsWestRestCell); }

bool IsNoteOrRestAt(int col, int row) {
    const TCell* c = CellAtAddress(col, row);
    return c && IsNoteOrRestCell(*c);
}

bool IsEmptyCellAt(int col, int row) { return GridCellIs(col, row, IsEmptyCell); }

bool IsShrinkCellAt(int col, int row) { return GridCellIs(col, row, IsShrinkCell); }

bool HasUpNoteKind1At(int col, int row) { return GridCellIs(col, row, HasUpNoteKind1); }

bool IsBarLineAt(int col, int row, int page) {
    // Bar lines are read from layer 0 whatever the current layer, as structure cells stay there.
    const TCell* c = GridCellChecked(col, row, page, 0);
    return c && IsBarLineCell(*c);
}

bool IsSlurMarkAt(int col, int row, int layer) {
    const TCell* c = CellAtAddress(col, row, -1, layer);
    return c && IsSlurMarkCell(*c);
}

bool IsWestAccidentalAt(int col, int row) {
    const TCell* c = GridCellChecked(col, row);
    return c && IsAccidentalSymbolCode(c->Note) && IsWestRow(row, 0, -1);
}

bool IsClefChangeAt(int col, int row) {
    const TCell* c = CellAtAddress(col, row);
    // A clef change lies past column 2 and ends at its own column or has iEnd below 1: at column
    // 5, iEnd 5 or 0 passes, iEnd 7 does not.
    return c && IsClefCell(*c) && col > 2 && (c->iEnd == col || c->iEnd < 1);
}

bool IsBackgroundImageCell(int col, int row, int layer, int page) {
    // Only cell (0, 0) of layer 0 can hold the page background, and it must span nothing (iEnd and
    // jEnd -1).
    if (ResolveLayer(layer) != 0 || col != 0 || row != 0)
        return false;
    const TCell* c = GridCellChecked(0, 0, page, 0);
    return c && c->cellType == ctImage && c->Note == kPageBackgroundCode && c->iEnd == -1 && c->jEnd == -1;
}

bool IsSameNotesAt(int colA, int rowA, int colB, int rowB, bool compareDuration) {
    const TCell* a = GridCellChecked(colA, rowA);
    const TCell* b = GridCellChecked(colB, rowB);
    return a && b && IsSameNotes(*a, *b, compareDuration);
}

// ---------------------------------------------------------------------------
// Comparisons and short scans

bool IsSameNotes(const TCell& a, const TCell& b, bool compareDuration) {
    // A Western cell is never the same as a Jianpu cell.
    if (IsWestNoteOrRest(a, 1) && IsWestNoteOrRest(b, 1))
        return IsSameWestNotes(a, b, compareDuration);
    if (IsJianpuSound(a) && IsJianpuSound(b))
        return IsSameJianpuNotes(a, b, compareDuration);
    return false;
}

bool IsSameWestNotes(const TCell& a, const TCell& b, bool compareDuration) {
    // Pitch is yAdj, compared exactly as a float; chord intervals must match in order; Note (the
    // duration) only when asked.
    if (a.westChordArray().size() != b.westChordArray().size() || a.yAdj != b.yAdj)
        return false;
    if (compareDuration && a.Note != b.Note)
        return false;
    for (size_t i = 0; i < a.westChordArray().size(); ++i)
        if (a.westChordArray()[i].interval != b.westChordArray()[i].interval)
            return false;
    return true;
}

bool IsSameJianpuNotes(const TCell& a, const TCell& b, bool compareDuration) {
    // Here Note is the digit and always compared; UL stands for duration; small notes are compared
    // by code only.
    if (a.Note != b.Note || a.CompressNotes().size() != b.CompressNotes().size())
        return false;
    if (compareDuration && a.UL != b.UL)
        return false;
    for (size_t i = 0; i < a.CompressNotes().size(); ++i)
        if (a.CompressNotes()[i].code != b.CompressNotes()[i].code)
            return false;
    return true;
}

bool IsDottedAt(int col, int row) {
    const TCell* c = GridCellChecked(col, row);
    if (!c)
        return false;
    if (IsDotted(*c))
        return true;
    if (IsWestNoteOrRest(*c, 1))
        return false; // Western dots live only in the option word
    // Any non-empty cell before the dot stops the search, so only empty cells may lie between.
    return DotCellFollows(col, row, [](const TCell& n) { return !IsEmptyCell(n); });
}

bool IsDottedJianpuNoteAt(int col, int row) {
    const TCell* c = GridCellChecked(col, row);
    if (!c)
        return false;
    if (IsDotted(*c))
        return true;
    if (!IsJianpuSound(*c))
        return false;
    // Only the next sound or bar line stops the search, so a text cell between the note and its
    // dot does not.
    return DotCellFollows(col, row, [](const TCell& n) { return IsJianpuSound(n) || IsBarLineCell(n); });
}

// A cell after a group start with no group end between them lies in the group; so
// does the end cell itself. This holds in the last column of the grid as well.
bool FindCombineTailStart(int col, int row, int& startCol) {
    // When the cell itself ends a group the result is true with startCol still -1.
    startCol = -1;
    const TCell* c = GridCellChecked(col, row);
    if (!c)
        return false;
    if (c->option & kOptBeamEnd)
        return true;
    // Scans left from the cell itself: with a start bit at column 2 and no end bit in 2..5, column
    // 5 gives startCol 2; an end bit at 4 means column 5 lies after a closed group and gives
    // false.
    for (int k = col; k >= 0; --k) {
        const TCell* n = CellAtAddress(k, row);
        if (!n)
            return false;
        if (n->option & kOptBeamEnd)
            return false;
        if (n->option & kOptBeamStart) {
            startCol = k;
            return true;
        }
    }
    return false;
}

bool IsInCombineTailGroup(int col, int row) {
    int startCol = -1;
    // The start column is found and dropped; only membership is returned.
    return FindCombineTailStart(col, row, startCol);
}

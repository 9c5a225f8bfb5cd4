/*
 * Edits Jianpu notes on the current page of the current layer. It packs several cells into one
 * cell's small-note list (a vertical chord, a shrunk run or a grace group), lays such a list back
 * out into cells, and adds or drops chord notes. It also cleans up accidentals in a line, for
 * layer 0's row and, when a Jianpu page exists, layer 1's row above it. Every cell is reached
 * through CellOf, which returns null outside the page. The packing commands read the selection
 * from frmMainTQ and save undo, or save a layer block, before they change any cell.
 */
#include "edit/modTQJianpu.h"

#include <algorithm>
#include <vector>

#include "edit/modTQEditContext.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"

// The single editor instance. Its methods take no state of their own and work on frmMainTQ's
// current page and selection.
TJianpuEditor JianpuEditor;
// Optional callback. AddThirdToChord calls it only when it is set, passing the added note's degree
// character and the cursor cell.
std::function<void(int id, const std::string& text, int col, int row)> ShowCellHintHook;

namespace {

constexpr int kSymbolOctave = 400; // octave of a small note taken from a special-symbol cell

bool IsDegree(int code) { return code >= '1' && code <= '7'; }

void SetStyle(uint32_t& attr, uint32_t style) { attr = (attr & ~kStyleMask) | style; }

// Returns null for a column or row outside Cols/Rows, a layer other than 0 or 1, a current page
// the layer lacks, or a row or column beyond what the stored page holds. Callers must check for
// null before they use the cell.
TCell* CellOf(int col, int row, int layer) {
    TMainScore* s = frmMainTQ;
    if (!s || col < 0 || row < 0 || col >= s->Cols || row >= s->Rows)
        return nullptr;
    if (layer < 0 || layer > 1 || s->CurPage < 0 || s->CurPage >= int(s->PageSets[layer].size()))
        return nullptr;
    TPage& page = s->PageSets[layer][s->CurPage];
    if (row >= int(page.size()) || col >= int(page[row].size()))
        return nullptr;
    return &page[row][col];
}

TCell* CurCell(int col, int row) { return CellOf(col, row, CurLayer); }

// ---------------------------------------------------------------- accidental clean-ups

// One Jianpu note of the line: a plain note cell, or one small note of a packed cell.
struct TOcc {
    TCell* cell = nullptr;
    // The accidental sits in the low four bits of Attr, or of the small note's attr, and 0 means
    // no accidental.
    int note = -1; // index in CompressNotes; -1 the cell itself
    int col = 0;

    int Degree() const { return note < 0 ? cell->Note : cell->CompressNotes()[note].code; }
    int Octave() const { return note < 0 ? cell->dot : cell->CompressNotes()[note].octave; }
    uint32_t& AttrRef() const { return note < 0 ? cell->Attr : cell->CompressNotes()[note].attr; }
    int Accid() const { return int(AttrRef() & 0xF); }
    void SetAccid(int a) const { AttrRef() = (AttrRef() & ~0xFu) | uint32_t(a & 0xF); }
    // Writes the degree and the octave to the cell or to the small note, then replaces only the
    // accidental bits. Style and other attribute bits are kept.
    void Set(int degree, int octave, int accid) const {
        if (note < 0) {
            cell->Note = degree;
            cell->dot = octave;
        } else {
            cell->CompressNotes()[note].code = degree;
            cell->CompressNotes()[note].octave = octave;
        }
        SetAccid(accid);
    }
};

// degree is the character code '1'..'7', not a number, so '3' + 1 == '4'.
struct TNoteKey {
    int degree = 0;
    int octave = 0;
    int accid = 0;
};

// The line the clean-ups look at: layer 0's line row and, with the twin, layer 1's line row - 1.
class TCleanupLine {
public:
    // The twin row is read only when row >= 1, because layer 1's line sits at row - 1.
    explicit TCleanupLine(int row) : row_(row) {
        const TMainScore* s = frmMainTQ;
        cols_ = s ? s->Cols : 0;
        twin_ = s && row >= 1 && s->HasJianpuPage();
    }
    int Cols() const { return cols_; }

    bool IsBar(int col) const {
        const TCell* c = CellOf(col, row_, 0);
        return c && IsBarLineCell(*c);
    }
    // Columns of the bar holding col: after the bar line at or left of it, up to
    // the one before the next bar line.
    void BarOf(int col, int& first, int& last) const {
        first = 0;
        for (int c = col; c >= 0; --c)
            if (IsBar(c)) {
                first = c + 1;
                break;
            }
        last = cols_ - 1;
        for (int c = std::max(col, first); c < cols_; ++c)
            if (IsBar(c)) {
                last = c - 1;
                break;
            }
    }
    // The notes of one column in order: layer 0's cell, then layer 1's.
    void NotesAt(int col, std::vector<TOcc>& out) const {
        AddCell(CellOf(col, row_, 0), col, out);
        if (twin_)
            AddCell(CellOf(col, row_ - 1, 1), col, out);
    }
    std::vector<TOcc> NotesIn(int first, int last) const {
        std::vector<TOcc> out;
        for (int c = first; c <= last; ++c)
            NotesAt(c, out);
        return out;
    }

private:
    // Plain cells count only when their Note is a degree. Packed cells count each small note with
    // a degree code, except symbol notes, which carry the kSymbolOctave marker.
    static void AddCell(TCell* cell, int col, std::vector<TOcc>& out) {
        if (!cell || cell->cellType != ctJianpu)
            return;
        if (cell->CompressNotes().empty()) {
            if (IsDegree(cell->Note))
                out.push_back({cell, -1, col});
            return;
        }
        for (int i = 0; i < int(cell->CompressNotes().size()); ++i)
            if (IsDegree(cell->CompressNotes()[i].code) && cell->CompressNotes()[i].octave != kSymbolOctave)
                out.push_back({cell, i, col});
    }

    int row_ = 0;
    int cols_ = 0;
    bool twin_ = false;
};

// Called only with accidental 5 or 6. For 6 the degree goes up one, and for 5 it goes down one.
// Landing on '4' gives 1 (with 6) and landing on '3' gives 2 (with 5); any other degree gives 3,
// the natural. Examples: '7' with 6 becomes '1' one octave up with 1, and '1' with 5 becomes '7'
// one octave down with 2.
TNoteKey Respelled(const TNoteKey& c) {
    TNoteKey d = c;
    if (c.accid == 6) {
        d.degree = c.degree + 1;
        if (d.degree == '4' || d.degree == '8') {
            d.accid = 1;
            if (d.degree == '8') {
                d.degree = '1';
                d.octave = c.octave + 1;
            }
        } else {
            d.accid = 3;
        }
    } else {
        d.degree = c.degree - 1;
        if (d.degree == '3' || d.degree == '0') {
            d.accid = 2;
            if (d.degree == '0') {
                d.degree = '7';
                d.octave = c.octave - 1;
            }
        } else {
            d.accid = 3;
        }
    }
    return d;
}

// Notes of the key's degree and octave without an accidental take the one in
// force, which starts as a natural and changes at each note that carries one.
void MarkAccidentalsInForce(const std::vector<TOcc>& bar, const TNoteKey& key) {
    // Writes the accidental in force onto matching notes that have none. Later rewrites in the bar
    // therefore cannot change how those notes read.
    int inForce = 3;
    for (const TOcc& o : bar) {
        if (o.Degree() != key.degree || o.Octave() != key.octave)
            continue;
        if (o.Accid() != 0)
            inForce = o.Accid();
        else
            o.SetAccid(inForce);
    }
}

} // namespace

void TJianpuEditor::RespellDoubleAccidentals(int row) const {
    if (!frmMainTQ || row < 0 || row >= frmMainTQ->Rows)
        return;
    const TCleanupLine line(row);
    // The notes of each column are gathered before any rewrite. A note already respelled by an
    // earlier column's pass no longer has 5 or 6 and is skipped.
    for (int col = 0; col < line.Cols(); ++col) {
        std::vector<TOcc> here;
        line.NotesAt(col, here);
        for (const TOcc& o : here) {
            const int a = o.Accid();
            if (a != 5 && a != 6)
                continue;
            const TNoteKey c{o.Degree(), o.Octave(), a};
            const TNoteKey d = Respelled(c);
            int first = 0, last = 0;
            line.BarOf(col, first, last);
            const std::vector<TOcc> bar = line.NotesIn(first, last);
            // Both the old pitch and the new pitch get their implicit accidentals made explicit
            // first. Only then are the old-spelled notes rewritten. Otherwise notes that relied on
            // the old accidental in force would change pitch.
            MarkAccidentalsInForce(bar, c);
            MarkAccidentalsInForce(bar, d);
            // Every note in the bar with the same degree, octave and accidental is respelled, not
            // just the one found.
            for (const TOcc& x : bar)
                if (x.Degree() == c.degree && x.Octave() == c.octave && x.Accid() == c.accid)
                    x.Set(d.degree, d.octave, d.accid);
        }
    }
}

void TJianpuEditor::RemoveRedundantAccidentals(int row) const {
    if (!frmMainTQ || row < 0 || row >= frmMainTQ->Rows)
        return;
    const TCleanupLine line(row);
    // Bars from column 0: each ends before its closing bar line; the next starts after it.
    std::vector<std::pair<int, int>> bars;
    // Example in 8 columns with a bar line at 3: bars (0,2) and (4,7). Adjacent bar lines give no
    // empty bar because last > first is required.
    for (int first = 0; first < line.Cols();) {
        int last = first;
        while (last < line.Cols() && !line.IsBar(last))
            ++last;
        if (last > first)
            bars.emplace_back(first, last - 1);
        first = last + 1;
    }

    // 1. Naturals that cancel nothing.
    for (const auto& [first, last] : bars) {
        for (int col = first; col <= last; ++col) {
            std::vector<TOcc> here;
            line.NotesAt(col, here);
            for (const TOcc& o : here) {
                if (o.Accid() != 3)
                    continue;
                // A plain note cell at column 0 keeps its natural.
                if (o.note < 0 && col == 0)
                    continue;
                bool cancels = false;
                // Inside a packed cell, an earlier small note of the same degree carrying any
                // accidental bits lets this natural stand. Octave is not compared here.
                for (int i = 0; o.note >= 0 && i < o.note && !cancels; ++i) {
                    const TCompressNote& n = o.cell->CompressNotes()[i];
                    cancels = n.code == o.Degree() && (n.attr & kAccidMask) != 0;
                }
                // Searches earlier columns of the same bar for a note of the same degree with any
                // accidental. Octave is again ignored.
                for (int c = col - 1; c >= first && !cancels; --c) {
                    std::vector<TOcc> before;
                    line.NotesAt(c, before);
                    for (const TOcc& b : before)
                        if (b.Degree() == o.Degree() && b.Accid() != 0)
                            cancels = true;
                }
                if (!cancels)
                    o.SetAccid(0);
            }
        }
    }

    // 2. An accidental repeated on the same note within the bar.
    for (const auto& [first, last] : bars) {
        const std::vector<TOcc> bar = line.NotesIn(first, last);
        for (std::size_t i = 0; i < bar.size(); ++i) {
            const int a = bar[i].Accid();
            if (a == 0)
                continue;
            // Clears later repeats of the same accidental on the same degree and octave. The chain
            // stops at the first same-pitch note whose accidental differs, which includes one with
            // none.
            for (std::size_t j = i + 1; j < bar.size(); ++j) {
                if (bar[j].Degree() != bar[i].Degree() || bar[j].Octave() != bar[i].Octave())
                    continue;
                if (bar[j].Accid() != a)
                    break;
                bar[j].SetAccid(0);
            }
        }
    }
}

// ---------------------------------------------------------------- packing

namespace {

// kJianpuDash is treated as a placeholder alongside space and '*'.
bool IsPlaceholder(int code) { return code == ' ' || code == '*' || code == kJianpuDash; }

// A note that sounds in a chord: a Jianpu note character other than the placeholders.
bool IsChordSound(int code) { return IsJianpuNoteChar(code) && !IsPlaceholder(code); }

bool IsPackedCell(const TCell& c) {
    const uint32_t style = c.Attr & kStyleMask;
    return style == kStyleVertical || style == kStyleShrunk;
}

// A blank Jianpu cell: nothing in it that a packing would lose.
bool IsBlank(const TCell& c) { return IsEmptyCell(c); }

// Moves the cursor column right over blank cells, but never past SelCol1. A selection made only of
// blanks ends with the cursor on its last cell.
void MoveCursorPastBlanks(TMainScore& s) {
    while (s.SelCol0 < s.SelCol1) {
        const TCell* c = CurCell(s.SelCol0, s.SelRow0);
        if (!c || !IsBlank(*c))
            break;
        ++s.SelCol0;
    }
}

} // namespace

bool TJianpuEditor::MakeVerticalNotes() const {
    TMainScore* s = frmMainTQ;
    if (!s)
        return false;
    // A reversed selection is collapsed onto the cursor column and nothing is packed.
    if (s->SelCol1 < s->SelCol0) {
        s->SelCol1 = s->SelCol0;
        return false;
    }
    MoveCursorPastBlanks(*s);
    TCell* target = CurCell(s->SelCol0, s->SelRow0);
    if (!target || IsPackedCell(*target))
        return false;
    // Packing works on one row, so the selection is narrowed to the cursor row before undo is
    // saved.
    s->SelRow1 = s->SelRow0;
    Undo.SaveUndo();
    target->shrinkRate = EditSettings().DefJianpuVertRate;

    const int row = s->SelRow0;
    const int last = std::min(s->SelCol1, s->Cols - 1);
    std::vector<TCompressNote> notes;
    bool havePrevious = false;
    int prevDegree = 0, prevOctave = 0;
    // The cursor cell becomes the target and keeps the list. Every other column is reset,
    // including dropped ones, and the walk stops at the first missing cell.
    for (int col = s->SelCol0; col <= last; ++col) {
        TCell* cell = CurCell(col, row);
        if (!cell)
            break;
        const TCell* next = col < last ? CurCell(col + 1, row) : nullptr;
        // A space whose next cell in the range has IsLowNibbleSet on its Attr is left out of the
        // list.
        const bool skip = cell->Note == ' ' && next && IsLowNibbleSet(next->Attr);
        if (!skip) {
            TCompressNote n;
            n.code = cell->Note;
            n.value = cell->UL;
            // Style bits are stripped from each small note, so only the target carries the
            // vertical style.
            n.attr = cell->Attr & ~kStyleMask;
            n.option = cell->option;
            n.octave = cell->dot;
            // Stacks the chord upward from the last sounding note. A higher degree may share that
            // note's octave; an equal or lower one goes one octave up. Example: '5' at octave 0
            // then '3' at octave 0 gives the '3' octave 1. A note's own higher dot is kept.
            if (!notes.empty() && havePrevious && !IsPlaceholder(cell->Note)) {
                const int stacking = cell->Note > prevDegree ? prevOctave : prevOctave + 1;
                n.octave = std::max<int>(stacking, cell->dot);
            }
            if (IsChordSound(cell->Note)) {
                havePrevious = true;
                prevDegree = cell->Note;
                prevOctave = n.octave;
            }
            notes.push_back(n);
        }
        if (col != s->SelCol0)
            ResetCell(*cell, false);
    }
    target->CompressNotes() = std::move(notes);
    SetStyle(target->Attr, kStyleVertical);
    return true;
}

bool TJianpuEditor::ShrinkSelectedNotes() const {
    TMainScore* s = frmMainTQ;
    // Shrinking needs at least two selected columns.
    if (!s || s->SelCol1 <= s->SelCol0)
        return false;
    MoveCursorPastBlanks(*s);
    TCell* target = CurCell(s->SelCol0, s->SelRow0);
    if (!target || IsPackedCell(*target))
        return false;
    s->SelRow1 = s->SelRow0;
    Undo.SaveUndo();
    const int row = s->SelRow0;
    int rate = EditSettings().DefJianpuShrinkRate;
    // A symbol target on a row above a shrunk cell takes that cell's rate, plus 25 when
    // IsWestNoteOrRest(below, 1) holds.
    if (target->cellType == ctSymbol && row < s->Rows - 1) {
        const TCell* below = CurCell(s->SelCol0, row + 1);
        if (below && IsShrinkCell(*below))
            rate = below->shrinkRate + (IsWestNoteOrRest(*below, 1) ? 25 : 0);
    }
    target->shrinkRate = rate;

    const int last = std::min(s->SelCol1, s->Cols - 1);
    std::vector<TCompressNote> notes;
    int slurEnd = -1;
    for (int col = s->SelCol0; col <= last; ++col) {
        TCell* cell = CurCell(col, row);
        if (!cell)
            break;
        const bool symbol = cell->cellType == ctSymbol;
        const bool blank = cell->cellType == ctJianpu && cell->Note == ' ';
        // The run stops at the first cell that is not a symbol, a blank Jianpu cell or a Jianpu
        // sound. Cells from there on stay as they are.
        if (!symbol && !blank && !IsJianpuSound(*cell))
            break;
        TCompressNote n;
        n.code = cell->Note;
        // A symbol keeps FontColor in attr and upNote in option. The kSymbolOctave marker lets
        // ExpandPackedCell and TCleanupLine tell it apart from a note.
        if (symbol) {
            n.attr = uint32_t(cell->FontColor);
            n.option = uint32_t(cell->upNote);
            n.octave = kSymbolOctave;
        } else {
            n.value = cell->UL;
            n.octave = cell->Note == kJianpuDot ? 0 : cell->dot;
            n.attr = cell->Attr;
            n.option = cell->option;
        }
        n.option &= ~(kOptSlurStart | kOptSlurEnd);
        // A slur or tuplet mark cell is flagged as a start and its iEnd column is remembered. The
        // cell at that column, if it falls inside the run, is flagged as the end.
        if (IsSlurOrTupletMarkCell(*cell)) {
            n.option |= kOptSlurStart;
            slurEnd = cell->iEnd;
        } else if (slurEnd >= 0 && col == slurEnd) {
            n.option |= kOptSlurEnd;
            slurEnd = -1;
        }
        notes.push_back(n);
        if (col != s->SelCol0)
            ResetCell(*cell, false);
    }
    target->CompressNotes() = std::move(notes);
    // An empty list means the cursor cell itself did not qualify, and no shrunk style is set.
    if (target->CompressNotes().empty())
        return false;
    SetStyle(target->Attr, kStyleShrunk);
    // The target's own dot, value and options now live in its first small note, so they are
    // cleared on the cell.
    target->dot = 0;
    target->UL = 0;
    target->option = 0;
    return true;
}

bool TJianpuEditor::MakeGraceGroup(uint32_t style) const {
    TMainScore* s = frmMainTQ;
    if (!s)
        return false;
    TCell* cursor = CurCell(s->SelCol0, s->SelRow0);
    if (!cursor)
        return false;
    // An already packed cursor cell is only turned into a grace group: it gets the flag, 0.8 size
    // and a 7-point raise. Nothing else is collected.
    if (!cursor->CompressNotes().empty()) {
        Undo.SaveUndo();
        cursor->option |= kOptGrace;
        cursor->fontSizeR = 0.8f;
        cursor->yAdj = -7.0f;
        return true;
    }
    const int row = s->SelRow0;
    // max() covers a reversed selection, which then packs only the cursor column.
    const int last = std::min(std::max(s->SelCol0, s->SelCol1), s->Cols - 1);
    std::vector<TCompressNote> notes;
    for (int col = s->SelCol0; col <= last; ++col) {
        const TCell* cell = CurCell(col, row);
        // Blank and missing cells are skipped rather than stored, so the group holds only real
        // content.
        if (!cell || IsBlank(*cell))
            continue;
        TCompressNote n;
        n.code = cell->Note;
        n.value = cell->UL;
        n.octave = cell->dot;
        n.option = cell->option;
        n.attr = cell->Attr;
        notes.push_back(n);
    }
    // Nothing is changed and no undo is saved when the range has no content.
    if (notes.empty())
        return false;
    Undo.SaveUndo();
    for (int col = s->SelCol0 + 1; col <= last; ++col)
        if (TCell* cell = CurCell(col, row))
            ResetCell(*cell, true);
    cursor->CompressNotes() = std::move(notes);
    SetStyle(cursor->Attr, style & kStyleMask);
    return true;
}

bool TJianpuEditor::ExpandPackedCell() const {
    TMainScore* s = frmMainTQ;
    if (!s)
        return false;
    const int col0 = s->SelCol0;
    const int row = s->SelRow0;
    TCell* cursor = CurCell(col0, row);
    if (!cursor || cursor->CompressNotes().empty())
        return false;
    // n small notes need n columns, one per note.
    const int n = int(cursor->CompressNotes().size());

    // A run of n cells holding the cursor, every other one blank, inside the line.
    auto freeRun = [&](int start) {
        // A run is usable only when it lies inside the line, covers the cursor column, and every
        // cell but the cursor's is blank.
        if (start < 0 || start > col0 || start + n - 1 < col0 || start + n - 1 >= s->Cols)
            return false;
        for (int c = start; c < start + n; ++c) {
            const TCell* cell = CurCell(c, row);
            if (!cell || (c != col0 && !IsBlank(*cell)))
                return false;
        }
        return true;
    };
    // Tries FindSpanStartCol's start first, then one column to the right. Example: n 3, cursor 10,
    // suggested start 8; if column 9 holds content, 9..11 is tried. A negative start gives up.
    int start = n == 1 ? col0 : FindSpanStartCol(n);
    if (!freeRun(start))
        start = start >= 0 && freeRun(start + 1) ? start + 1 : -1;
    if (start < 0)
        return false;

    SaveLayerBlock(0, row, s->Cols - 1, row);
    // Copied by value because writing the laid-out cells may overwrite the cursor cell.
    TCell packed = *cursor;
    // A grace group is laid out as normal notes: no raise, no style, no grace flag and full size.
    if (IsGraceCell(packed)) {
        packed.yAdj = 0.0f;
        SetStyle(packed.Attr, 0);
        packed.option &= ~kOptGrace;
        packed.fontSizeR = 1.0f;
    }
    const bool wasVertical = (cursor->Attr & kStyleMask) == kStyleVertical;
    const bool packedSymbol = packed.cellType == ctSymbol;
    bool slurs = false;
    for (const TCompressNote& note : packed.CompressNotes())
        slurs = slurs || (note.option & kOptSlurStart) != 0;

    // The first cell starts from the packed cell's own fields; the rest start as default cells.
    std::vector<TCell> laid(static_cast<std::size_t>(n));
    laid[0] = packed;
    laid[0].CompressNotes().clear();
    laid[0].shrinkRate = 0;
    // When any note begins a slur, the packed cell's own mark is dropped here and rebuilt from the
    // small-note flags below.
    if (slurs) {
        laid[0].markType = kNoMarkType;
        laid[0].iEnd = -1;
        laid[0].jEnd = -1;
    }
    int slurStart = -1;
    for (int i = 0; i < n; ++i) {
        TCompressNote note = packed.CompressNotes()[static_cast<std::size_t>(i)];
        TCell& t = laid[static_cast<std::size_t>(i)];
        // Symbol notes are restored from the fields ShrinkSelectedNotes put them in. A shrunk
        // style is not passed on to them.
        if (packedSymbol || note.octave == kSymbolOctave) {
            t.Note = note.code;
            t.FontColor = int32_t(note.attr);
            t.upNote = int32_t(note.option & ~(kOptSlurStart | kOptSlurEnd));
            t.cellType = ctSymbol;
            t.Attr = packed.Attr;
            if ((t.Attr & kStyleMask) == kStyleShrunk)
                SetStyle(t.Attr, 0);
            t.dot = 0;
        } else {
            t.Note = note.code;
            t.Attr = note.attr;
            t.dot = note.octave;
            t.cellType = ctJianpu;
            t.FontColor = packed.FontColor;
            // The notes of a vertical chord all take the cell's value; a shrunk run keeps each
            // note's own value.
            t.UL = wasVertical ? packed.UL : note.value;
            t.option = note.option & ~(kOptGrace | kOptSlurStart | kOptSlurEnd);
            t.upNote = kBlankCode;
        }
        if (note.option & kOptSlurStart) {
            slurStart = i;
        } else if ((note.option & kOptSlurEnd) && slurStart >= 0) {
            // The slur is set on the cell where it starts, with iEnd as the absolute column of its
            // end note. The packed cell's mark type is used if it had one, else mkSlur.
            TCell& first = laid[static_cast<std::size_t>(slurStart)];
            first.markType = packed.markType != kNoMarkType ? packed.markType : int32_t{mkSlur};
            first.iEnd = start + i;
            slurStart = -1;
        }
        t.FontCharset = packed.FontCharset;
        t.FontStyle = 1;
        t.fontSizeR = 1.0f;
        t.CompressNotes().clear();
    }
    // Written only after every cell is built, so reading packed never sees a half-written row.
    for (int i = 0; i < n; ++i)
        *CurCell(start + i, row) = laid[static_cast<std::size_t>(i)];
    return true;
}

void TJianpuEditor::AddThirdToChord() const {
    TMainScore* s = frmMainTQ;
    if (!s)
        return;
    TCell* cell = CurCell(s->SelCol0, s->SelRow0);
    if (!cell || !IsJianpuSound(*cell))
        return;
    // The new note stacks on the highest note: the last small note, or the cell's own note when it
    // is not packed.
    const int top = cell->CompressNotes().empty() ? cell->Note : cell->CompressNotes().back().code;
    if (!IsDegree(top))
        return;
    SaveLayerBlock(s->SelCol0, s->SelRow0, s->SelCol0, s->SelRow0);
    // A plain note is first turned into a one-note vertical chord so the third can be appended.
    if (cell->CompressNotes().empty()) {
        TCompressNote own;
        CellToCompressNote(*cell, own);
        own.attr &= ~kStyleMask;
        cell->CompressNotes().push_back(own);
        SetStyle(cell->Attr, kStyleVertical);
    }
    const TCompressNote& last = cell->CompressNotes().back();
    TCompressNote third;
    // Example: '6' at octave 0 gives '8', which wraps to '1' at octave 1; '7' gives '2' one octave
    // up.
    third.code = last.code + 2;
    third.octave = last.octave;
    if (third.code > '7') {
        third.code -= 7;
        ++third.octave;
    }
    cell->CompressNotes().push_back(third);
    if (ShowCellHintHook)
        ShowCellHintHook(3128, std::string(1, char(third.code)), s->SelCol0, s->SelRow0);
    s->SetModified(true);
}

void TJianpuEditor::DropLastCompressNote(TCell& cell) const {
    if (!IsJianpuSound(cell) || cell.CompressNotes().empty())
        return;
    cell.CompressNotes().pop_back();
    // With a single note left the cell becomes plain again. It takes that note's code and attr,
    // which drops the packed style when the note carries none. With no note left, Note is not
    // changed.
    if (cell.CompressNotes().size() == 1) {
        cell.Note = cell.CompressNotes().front().code;
        cell.Attr = cell.CompressNotes().front().attr;
        cell.CompressNotes().clear();
    }
}

bool TJianpuEditor::ApplyFlatFont() const {
    TMainScore* s = frmMainTQ;
    if (!s)
        return false;
    if (s->SelCol1 < s->SelCol0) {
        s->SelCol1 = s->SelCol0;
        return false;
    }
    s->SelRow1 = s->SelRow0;
    Undo.SaveUndo();
    const int last = std::min(s->SelCol1, s->Cols - 1);
    // Toggles each Jianpu cell. A one-note list folds back into a plain cell; a plain note or dash
    // becomes a one-note vertical list. Cells with several small notes are left alone.
    for (int col = s->SelCol0; col <= last; ++col) {
        TCell* cell = CurCell(col, s->SelRow0);
        if (!cell || cell->cellType != ctJianpu)
            continue;
        if (cell->CompressNotes().size() == 1) {
            cell->Attr = cell->CompressNotes().front().attr;
            cell->CompressNotes().clear();
            cell->option &= ~(kOptStaccato | kOptAccent | kOptStemJoinedAbove);
        } else if (cell->CompressNotes().empty() && (IsJianpuNoteChar(cell->Note) || cell->Note == kJianpuDash)) {
            TCompressNote n;
            n.code = cell->Note;
            n.attr = cell->Attr;
            // '*' and the dash carry no octave.
            n.octave = (cell->Note == '*' || cell->Note == kJianpuDash) ? 0 : cell->dot;
            n.option = cell->option;
            n.value = cell->UL;
            cell->CompressNotes().push_back(n);
            SetStyle(cell->Attr, kStyleVertical);
        }
    }
    // Returns true whenever undo was saved, even if no cell changed.
    return true;
}

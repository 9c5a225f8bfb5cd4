#include "model/modTQAttrStyles.h"
#include "model/modTQClefCodes.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQScan.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"

namespace {


int GridRows() { return frmMainTQ ? frmMainTQ->Rows : 0; }
int GridCols() { return frmMainTQ ? frmMainTQ->Cols : 0; }

// A cell on the grid proper (columns 0..Cols-1, rows 0..Rows-1) of the current
// page; nullptr elsewhere.
const TCell* Cell(int col, int row, int layer = -1) {
    if (!IsValidCellPos(col, row))
        return nullptr;
    return CellAtAddress(col, row, -1, layer);
}

const TCell* Cell0(int col, int row) { return Cell(col, row, 0); }

// Restores CurLayer when a search that switched it returns.
class TLayerSwitch {
public:
    explicit TLayerSwitch(int layer) : saved_(CurLayer) { CurLayer = layer; }
    ~TLayerSwitch() { CurLayer = saved_; }
    TLayerSwitch(const TLayerSwitch&) = delete;
    TLayerSwitch& operator=(const TLayerSwitch&) = delete;

private:
    int saved_;
};

bool IsRowMarkNote(int note) { return note == 63 || note == 58; }

std::string TrimBlanks(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

} // namespace

// ---------------------------------------------------------------------------
// Row searches

int FindJianpuRowBack(int row) {
    for (int r = std::min(row, GridRows() - 1); r >= 0; --r)
        if (IsJianpuMusicRow(r, -1, -1))
            return r;
    return -1;
}

int FindJianpuRowForward(int row) {
    for (int r = std::max(row, 0); r < GridRows(); ++r)
        if (IsJianpuMusicRow(r, -1, -1))
            return r;
    return -1;
}

int FindWestRowBack(int row) {
    for (int r = std::min(row, GridRows() - 1); r >= 0; --r)
        if (IsWestRow(r, 0, -1))
            return r;
    return -1;
}

int FindWestRowForward(int row) {
    for (int r = std::max(row, 0); r < GridRows(); ++r)
        if (IsWestRow(r, 0, -1))
            return r;
    return -1;
}

int FindMusicRowForward(int row) {
    for (int r = std::max(row, 0); r < GridRows(); ++r)
        if (IsMusicRow(r))
            return r;
    return -1;
}

int FindStaffRowForward(int row, bool west) {
    return west ? FindWestRowForward(row) : FindJianpuRowForward(row);
}

int FindRowClefCol(int row) {
    for (int c = 0; c < GridCols(); ++c) {
        const TCell* cell = Cell0(c, row);
        if (!cell)
            return -1;
        if (IsClefCell(*cell))
            return c;
    }
    return -1;
}

bool FindNextClefCell(int fromRow, TPoint& pt, bool skipComment) {
    for (int r = std::max(fromRow, 0); r < GridRows(); ++r) {
        int c = FindRowClefCol(r);
        if (c < 0)
            continue;
        if (skipComment && (Cell0(c, r)->playDur & sbCommentStaff) != 0)
            continue;
        pt = TPoint{c, r};
        return true;
    }
    return false;
}

int FindRowWithClefNear(int step, int row, int clefCode) {
    if (step != 1 && step != -1)
        return -1;
    for (int i = 1; i <= 8; ++i) {
        int r = row + i * step;
        if (r < 0 || r >= GridRows())
            return -1;
        for (int c = 0; c < GridCols(); ++c) {
            const TCell* cell = Cell0(c, r);
            if (!cell || cell->cellType != ctWestern)
                continue;
            if (cell->Note == clefCode)
                return r;
            if (IsClefOrKeyResetCode(cell->Note))
                return -1;
        }
    }
    return -1;
}

int FindNextRowGroup(int& firstRow, int& lastRow, int mode) {
    const int rows = GridRows();
    const int cols = GridCols();
    lastRow = firstRow;

    int jianpuRow = -1;
    int startRow = -1;
    int startCol = -1;
    bool startWest = false, startJianpu = false;
    bool isWest = false, isJianpu = false;
    const TCell* startCell = nullptr;

    for (int r = std::max(firstRow, 0); r < rows && !startCell; ++r) {
        if (mode == -1 || mode == 0)
            isWest = IsWestRow(r, 0, -1);
        if (!isWest && (mode == -1 || mode == 1))
            isJianpu = IsJianpuMusicRow(r, -1, -1);
        if (isJianpu && jianpuRow < 0)
            jianpuRow = r;
        if (!isWest && !isJianpu)
            continue;
        for (int c = 0; c < cols; ++c) {
            const TCell* cell = Cell0(c, r);
            if (!cell)
                break;
            const bool clef = IsClefCell(*cell);
            if (cell->Note == kBarSingle || IsBarMarkCell(*cell) || clef) {
                startCell = cell;
                startRow = r;
                startWest = isWest;
                startJianpu = isJianpu;
                if (cell->jEnd >= 1 || clef || cell->Note == kBarSingle)
                    startCol = c;
                break;
            }
        }
    }

    if (startCell && jianpuRow >= 0 && startRow > jianpuRow) {
        firstRow = lastRow = jianpuRow;
        return 0;
    }
    if (startCol < 0) {
        for (int r = std::max(firstRow, 0); r < rows; ++r) {
            if (IsMusicRow(r)) {
                firstRow = lastRow = r;
                return 0;
            }
        }
        return -1;
    }

    firstRow = startRow;
    int r = firstRow;
    if (startCell->markType == kGrandStaffBrace) {
        // The brace joins the staff down to the next clef in its column; that clef
        // records its own row as the end of the pair.
        for (int k = firstRow + 1; k < rows; ++k) {
            const TCell* cell = Cell0(startCol, k);
            if (cell && IsClefCell(*cell)) {
                if (cell->markType != kGrandStaffBrace)
                    frmMainTQ->PageSets[0][static_cast<size_t>(frmMainTQ->CurPage)]
                                       [static_cast<size_t>(k)][static_cast<size_t>(startCol)].jEnd = k;
                r = k;
                break;
            }
        }
    }

    while (r < rows) {
        const TCell* cell = Cell0(startCol, r);
        if (!cell)
            break;
        if (IsBarMarkCell(*cell) && ((startWest && IsWestRow(cell->jEnd, 0, -1)) ||
                                     (startJianpu && IsJianpuMusicRow(cell->jEnd, -1, -1)))) {
            // A damaged end row above the walk must not send it back up.
            r = std::max(cell->jEnd + 2, r + 1);
            continue;
        }
        const TCell* left = startCol > 0 ? Cell0(startCol - 1, r) : nullptr;
        if (IsRowMarkNote(cell->Note) || IsClefCell(*cell) || (left && IsRowMarkNote(left->Note))) {
            ++r;
            continue;
        }
        break;
    }

    lastRow = std::min(r - 1, rows - 1);
    if (lastRow <= firstRow)
        lastRow = firstRow + 1;
    return startCol;
}

namespace {

// The groups met walking down from row 0, as far as a walk has gone.
struct TRowGroupWalk {
    struct TGroup {
        int first, last, result;
    };
    // what the walk is of
    const TMainScore* score = nullptr;
    int page = -1, rows = -1, cols = -1, mode = 0;
    std::vector<TGroup> groups;
    int next = 0;        // the row the walk goes on from
    bool failed = false; // the walk met a row that starts no group: it ends there
    bool Matches(int m) const {
        return score == frmMainTQ && page == frmMainTQ->CurPage && rows == frmMainTQ->Rows &&
               cols == frmMainTQ->Cols && mode == m;
    }
    void Restart(int m) {
        score = frmMainTQ;
        page = frmMainTQ->CurPage;
        rows = frmMainTQ->Rows;
        cols = frmMainTQ->Cols;
        mode = m;
        groups.clear();
        next = 0;
        failed = false;
    }
};

int gWalkScopes = 0;
TRowGroupWalk& Walk() {
    static TRowGroupWalk walk;
    return walk;
}

// One step of the walk from r: -2 when r starts no group of the mode (go on
// from r + 1), -1 when the walk ends there, else the group's result with its
// rows in first and last.
int WalkStep(int r, int mode, int& first, int& last) {
    if ((mode == 1 && !IsJianpuMusicRow(r, -1, -1)) || (mode == 0 && !IsWestRow(r, 0, -1)))
        return -2;
    first = r;
    last = r;
    return FindNextRowGroup(first, last, mode);
}

} // namespace

TRowGroupWalkScope::TRowGroupWalkScope() {
    if (gWalkScopes++ == 0)
        Walk().score = nullptr;
}

TRowGroupWalkScope::~TRowGroupWalkScope() {
    if (--gWalkScopes == 0)
        Walk().score = nullptr;
}

int GetRowGroupRange(int& row, int& lastRow, int mode) {
    TLayerSwitch layer0(0);
    const int rows = GridRows();
    if (gWalkScopes > 0 && frmMainTQ) {
        // The same walk as below, kept: answered from the groups already met,
        // going on only as far as this row needs.
        TRowGroupWalk& w = Walk();
        if (!w.Matches(mode))
            w.Restart(mode);
        for (size_t i = 0;; ++i) {
            if (i == w.groups.size()) {
                if (w.failed) {
                    lastRow = row;
                    return -1;
                }
                // extend the walk by one group
                int first = 0, last = 0, result = -2;
                while (w.next < rows && (result = WalkStep(w.next, mode, first, last)) == -2)
                    ++w.next;
                if (w.next >= rows)
                    return -1;
                if (result == -1) {
                    w.failed = true;
                    lastRow = row;
                    return -1;
                }
                w.groups.push_back({first, last, result});
                w.next = std::max(last + 1, w.next + 1);
            }
            const TRowGroupWalk::TGroup& g = w.groups[i];
            if (row <= g.last) {
                row = g.first;
                lastRow = g.last;
                return g.result;
            }
        }
    }
    int r = 0;
    while (r < rows) {
        int first = r;
        int last = r;
        const int result = WalkStep(r, mode, first, last);
        if (result == -2) {
            ++r;
            continue;
        }
        if (result == -1) {
            lastRow = row;
            return -1;
        }
        if (row <= last) {
            row = first;
            lastRow = last;
            return result;
        }
        r = std::max(last + 1, r + 1);
    }
    return -1;
}

bool FindGrandStaffPair(int row, int& upperRow, int& lowerRow) {
    if (!frmMainTQ)
        return false;
    TLayerSwitch layer0(0);
    GetRowGroup(frmMainTQ->SelRow0, -1);
    if (GroupRows.size() < 2)
        return false;
    for (const TGroupData& g : GroupRows) {
        if (g.hasSystemMark && (g.row == row || g.markEndRow == row)) {
            upperRow = g.row;
            lowerRow = g.markEndRow;
            return true;
        }
    }
    return false;
}

void FindFirstTimeSignature(TPoint& pt, int& numerator, int& denominator, int fromRow) {
    pt = TPoint{-1, -1};
    for (int r = std::max(fromRow, 0); r < GridRows(); ++r) {
        for (int c = 0; c < GridCols(); ++c) {
            const TCell* cell = CellAtAddress(c, r, 0, 0);
            if (!cell)
                break;
            if (cell->cellType == ctTimeSig) {
                numerator = cell->upNote;
                denominator = cell->Note;
                pt = TPoint{c, r};
                return;
            }
        }
    }
}

int FindJianpuKeyTextBack(int row, int& col) {
    for (int r = std::min(row, GridRows() - 1); r >= 0; --r) {
        for (int c = GridCols() - 1; c >= 0; --c) {
            const TCell* cell = Cell(c, r);
            if (cell && IsJianpuKeyTextCell(*cell)) {
                col = c;
                return r;
            }
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Column searches

int FindClefCodeLeft(int col, int row, int& clefCol) {
    clefCol = -1;
    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        const TCell* cell = Cell0(c, row);
        if (!cell)
            return 0;
        if (cell->cellType == ctWestern && cell->Note >= kClefLastCode && cell->Note <= kClefTreble) {
            clefCol = c;
            return cell->Note;
        }
    }
    return 0;
}

int ClefCodeLeftOf(int col, int row) {
    int clefCol = -1;
    return FindClefCodeLeft(col, row, clefCol);
}

int GetClefCodeAt(int col, int row) { return ClefCodeLeftOf(col, row); }

int FindClefColLeft(int col, int row) {
    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        const TCell* cell = Cell(c, row);
        if (!cell)
            return -1;
        if (IsClefCell(*cell))
            return c;
    }
    return -1;
}

namespace {

template <typename Found>
bool WalkLeftToClef(const TCellRow& cells, int& col, Found found) {
    if (cells.empty())
        return false;
    int start = col;
    if (start <= 0 || start >= static_cast<int>(cells.size()))
        start = static_cast<int>(cells.size()) - 1;
    for (int c = start; c >= 0; --c) {
        const TCell& cell = cells[static_cast<size_t>(c)];
        if (found(cell)) {
            col = c;
            return true;
        }
        if (IsClefCell(cell))
            return false;
    }
    return false;
}

} // namespace

bool FindKeyResetLeft(const TCellRow& cells, int& col) {
    return WalkLeftToClef(cells, col, [](const TCell& c) { return c.Note == kClefNoKey; });
}

bool FindAccidentalLeft(const TCellRow& cells, int& col) {
    return WalkLeftToClef(cells, col, [](const TCell& c) { return IsAccidentalSymbolCode(c.Note); });
}

void GetMeasureBounds(int col, int row, int& startCol, int& endCol) {
    startCol = 0;
    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        if (IsBarLineAt(c, row, -1)) {
            startCol = c;
            break;
        }
    }
    endCol = GridCols() - 1;
    for (int c = std::max(col, 0); c < GridCols(); ++c) {
        if (IsBarLineAt(c, row, -1)) {
            endCol = c;
            break;
        }
    }
}

int FindMeasureStartCol(int col, int row) {
    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        const TCell* cell = Cell0(c, row);
        if (IsBarLineAt(c, row, -1) || (cell && cell->cellType == ctTimeSig))
            return c;
    }
    return 0;
}

int FindMeasureEndCol(int col, int row) {
    for (int c = std::max(col, 0); c < GridCols(); ++c)
        if (IsBarLineAt(c, row, -1))
            return c;
    return GridCols() - 1;
}

bool FindNextJianpuNote(int& col, int row) {
    for (int c = std::max(col, 0); c < GridCols(); ++c) {
        if (IsJianpuSoundAt(c, row, -1, -1)) {
            col = c;
            return true;
        }
    }
    return false;
}

// Western and Jianpu rows edited together: the Western row (layer 0) and, when the
// page has its layer-1 twin, the Jianpu rows on the same line and the line above.
bool FindFreeColBack(int& col, int row) {
    if (!frmMainTQ)
        return false;
    const bool twin = frmMainTQ->HasJianpuPage();
    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        const TCell* west = Cell0(c, row);
        if (!west)
            return false;
        const TCell* same = west;
        const TCell* above = west;
        if (twin) {
            if (const TCell* j = Cell(c, row, 1))
                same = j;
            if (row > 0)
                if (const TCell* j = Cell(c, row - 1, 1))
                    above = j;
        }
        if (west->Note == kBlankCode && same->Note == kBlankCode && above->Note == kBlankCode) {
            col = c;
            return true;
        }
        if (IsNoteOrRestCell(*west) || IsNoteOrRestCell(*same) || IsNoteOrRestCell(*above))
            return false;
    }
    return false;
}

bool FindFreeColForward(int& col, int row) {
    for (int c = std::max(col + 1, 0); c < GridCols(); ++c) {
        const TCell* cell = Cell(c, row);
        if (!cell)
            return false;
        if (cell->Note == kBlankCode) {
            col = c;
            return true;
        }
        if (IsNoteOrRestCell(*cell))
            return false;
    }
    return false;
}

int FindSpanStartCol(int n) {
    if (!frmMainTQ)
        return -1;
    const int col0 = frmMainTQ->SelCol0;
    const int row = frmMainTQ->SelRow0;
    if (n <= 1)
        return col0;
    int k = 1;
    for (int c = col0 + 1; c < GridCols(); ++c) {
        const TCell* cell = Cell(c, row);
        if (!cell || cell->Note != kBlankCode)
            break;
        if (++k >= n)
            return col0;
    }
    for (int c = std::min(col0 - 1, GridCols() - 1); c >= 0; --c) {
        const TCell* cell = Cell(c, row);
        if (!cell || cell->Note != kBlankCode)
            return c;
        if (++k >= n)
            return c;
    }
    return -1;
}

int FindBeamGroupEnd(int col, int row, bool west, int step) {
    const TCell* cell = Cell(col, row);
    if (!cell || !IsNoteOrRestCell(*cell) || (step != 1 && step != -1))
        return col;
    const int level0 = GetCellDurLevel(west, *cell);
    for (int c = col + step; c >= 0 && c < GridCols(); c += step) {
        const TCell* next = Cell(c, row);
        if (!next)
            break;
        const int level = GetCellDurLevel(west, *next);
        if (west && (next->option & (kOptBeamStart | kOptBeamEnd)) != 0)
            return c;
        if (level0 >= 1 && level >= 1 && level <= 7)
            continue;
        if (!IsNoteOrRestCell(*next))
            return c - step;
        if ((level0 > 0 && level <= 0) || (level0 <= 0 && level > 0))
            return c - step;
    }
    return step > 0 ? GridCols() - 1 : 0;
}

bool FindTailGroupRange(int col, int row, int& startCol, int& endCol) {
    const int savedStart = startCol;
    const int savedEnd = endCol;
    startCol = -1;
    endCol = -1;
    const uint32_t startBits = kOptBeamStart | kOptCrossBeamStart;
    const uint32_t endBits = kOptBeamEnd | kOptCrossBeamEnd;

    for (int c = std::min(col, GridCols() - 1); c >= 0; --c) {
        const TCell* cell = Cell(c, row);
        if (!cell)
            break;
        if (cell->option & endBits) {
            if (c != col)
                break;
            endCol = col;
        }
        if (cell->option & startBits) {
            startCol = c;
            break;
        }
    }
    if (startCol < 0) {
        startCol = savedStart;
        endCol = savedEnd;
        return false;
    }
    if (endCol >= startCol)
        return true;
    for (int c = col + 1; c < GridCols(); ++c) {
        const TCell* cell = Cell(c, row);
        if (!cell || (cell->option & startBits))
            break;
        if (cell->option & endBits) {
            endCol = c;
            break;
        }
    }
    if (endCol < startCol) {
        startCol = savedStart;
        endCol = savedEnd;
        return false;
    }
    return true;
}

namespace {

// One per column, less the blank cells and grace notes, plus the extra notes of a
// cell with small notes. forCurve: grace cells never add their small notes, and a
// two-note span counts as three (the curve needs a middle point).
int CountNotes(int col1, int row, int col2, int layer, bool forCurve) {
    int count = col2 - col1 + 1;
    for (int c = col1; c <= col2; ++c) {
        const TCell* cell = Cell(c, row, layer);
        if (!cell)
            continue;
        const bool vertical = IsVerticalCell(*cell);
        if (!cell->CompressNotes().empty() && !vertical && !(forCurve && IsGraceCell(*cell))) {
            count += static_cast<int>(cell->CompressNotes().size()) - 1;
            for (const TCompressNote& item : cell->CompressNotes())
                if (item.code == kBlankCode)
                    --count;
        } else if (!vertical && cell->Note == kBlankCode) {
            --count;
        } else if (IsGraceCell(*cell)) {
            --count;
        }
    }
    if (forCurve && count == 2)
        count = 3;
    return count;
}

// Counts the cells of one code after col; the blank, the other code and symbol
// or sound-effect cells are passed over, anything else ends the count.
int CountAfter(int col, int row, int counted, int passed) {
    int count = 0;
    for (int c = col + 1; c < GridCols(); ++c) {
        const TCell* cell = Cell(c, row);
        if (!cell)
            break;
        if (cell->Note == counted)
            ++count;
        else if (!(cell->Note == kBlankCode || cell->Note == passed || cell->cellType == ctSymbol ||
                   cell->cellType == ctSoundEffect))
            break;
    }
    return count;
}

} // namespace

int CountNotesInSpan(int col1, int row, int col2, int layer) {
    return CountNotes(col1, row, col2, layer, false);
}

int CountNotesForCurve(int col1, int row, int col2, int layer) {
    return CountNotes(col1, row, col2, layer, true);
}

namespace {

// Lengths in 256ths of a quarter (level 0): a 64th with two dots is still whole.
constexpr int kLengthShift = 8;
long PlainLength(int lvl) { return 1L << (kLengthShift - lvl); }

// The notes and rests of a tuplet span col1..col2 of `cells`, each with its
// length (its dashes and dots cells included), its duration level and its
// column; false when the span holds a cell whose length this does not know.
bool TupletSpanLengths(const TCellRow& cells, int col1, int col2, std::vector<long>& lengths, std::vector<int>& levels,
                       std::vector<int>& columns) {
    constexpr int kLongestLevel = -2, kShortestLevel = 6;
    const int end = std::min(col2, static_cast<int>(cells.size()) - 1);
    for (int c = std::max(col1, 0); c <= end; ++c) {
        const TCell& cell = cells[static_cast<std::size_t>(c)];
        if (IsGraceCell(cell) || (cell.Note == ' ' && cell.CompressNotes().empty()))
            continue;
        if (cell.cellType == ctJianpu && (cell.Note == kJianpuDash || cell.Note == kJianpuDot)) {
            // A dash holds the note before a quarter longer, a dot half its value.
            if (lengths.empty())
                return false;
            lengths.back() += cell.Note == kJianpuDash ? PlainLength(0) : PlainLength(levels.back()) / 2;
            continue;
        }
        // A chord (a vertical cell, its notes packed into it) lasts as one note.
        const bool vertical = IsVerticalCell(cell);
        const bool west = IsWestNoteOrRest(cell, 1) && !IsClefCell(cell);
        const bool jianpu = cell.cellType == ctJianpu && (IsJianpuDigit(cell.Note) || vertical);
        if ((!west && !jianpu) || (!cell.CompressNotes().empty() && !vertical) || cell.markType == mkMultiRest)
            return false;
        const int lvl = GetCellDurLevel(west, cell);
        if (lvl < kLongestLevel || lvl > kShortestLevel)
            return false;
        const long plain = PlainLength(lvl);
        lengths.push_back((cell.option & kOptDoubleDotted) ? plain * 7 / 4 : (cell.option & kOptDotted) ? plain * 3 / 2 : plain);
        levels.push_back(lvl);
        columns.push_back(c);
    }
    return true;
}

} // namespace

int UnevenTupletCount(const TCellRow& cells, int col1, int col2, int& level) {
    std::vector<long> lengths;
    std::vector<int> levels, columns;
    if (!TupletSpanLengths(cells, col1, col2, lengths, levels, columns) || lengths.empty())
        return 0;
    const auto shortest = std::min_element(lengths.begin(), lengths.end());
    const auto longest = std::max_element(lengths.begin(), lengths.end());
    const int shortestLevel = levels[static_cast<std::size_t>(shortest - lengths.begin())];
    long total = 0;
    for (long n : lengths)
        total += n;
    // A dotted shortest value counts no tuplet.
    if (*longest == *shortest || *shortest != PlainLength(shortestLevel) || total % *shortest != 0)
        return 0;
    level = shortestLevel;
    return static_cast<int>(total / *shortest);
}

bool TupletTimeAt(const TCellRow& cells, int col1, int col2, int column, long& before, long& own) {
    std::vector<long> lengths;
    std::vector<int> levels, columns;
    if (!TupletSpanLengths(cells, col1, col2, lengths, levels, columns))
        return false;
    before = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] == column) {
            own = lengths[k];
            return true;
        }
        before += lengths[k];
    }
    return false;
}

int UnevenTupletCount(int col1, int row, int col2, int layer, int& level) {
    const TCellRow* cells = RowAtAddress(row, -1, layer);
    if (!cells || col1 < 0 || col2 >= GridCols())
        return 0;
    return UnevenTupletCount(*cells, col1, col2, level);
}

int CountDashesAfter(int col, int row) { return CountAfter(col, row, kJianpuDash, kJianpuDot); }

int CountDotsAfter(int col, int row) { return CountAfter(col, row, kJianpuDot, kJianpuDash); }

// ---------------------------------------------------------------------------
// Jianpu beats

namespace {

// The rightmost time signature of a row of the current page and layer with
// both numbers set, at or before column `last` (the whole row unless told);
// false when it has none.
bool RowTimeSignature(int row, int& numerator, int& denominator, int last = INT_MAX) {
    const TCellRow* cells = RowAtAddress(row);
    if (!cells || row >= GridRows())
        return false;
    for (int c = std::min({GridCols() - 1, static_cast<int>(cells->size()) - 1, last}); c >= 0; --c) {
        const TCell& cell = (*cells)[static_cast<std::size_t>(c)];
        if (cell.cellType == ctTimeSig && cell.upNote >= 1 && cell.Note >= 1) {
            numerator = cell.upNote;
            denominator = cell.Note;
            return true;
        }
    }
    return false;
}

// The beat of a time signature in ticks; a quarter when it is none.
int BeatTicksOf(int numerator, int denominator) {
    if (numerator < 1 || denominator < 1 || denominator > 128)
        return 32;
    const int unit = 128 / denominator;
    return denominator >= 8 && numerator > 3 && numerator % 3 == 0 ? 3 * unit : unit;
}

int FirstTimeSignatureBeatTicks() {
    int numerator = 0, denominator = 0;
    TPoint at;
    FindFirstTimeSignature(at, numerator, denominator, 0);
    return BeatTicksOf(numerator, denominator);
}

} // namespace

void JianpuMeterAt(int row, int col, int& numerator, int& denominator) {
    numerator = denominator = 0;
    if (RowTimeSignature(row, numerator, denominator, col))
        return;
    for (int r = std::min(row, GridRows()) - 1; r >= 0; --r)
        if (RowTimeSignature(r, numerator, denominator))
            return;
    TPoint at;
    numerator = denominator = 0;
    FindFirstTimeSignature(at, numerator, denominator, 0);
}

int MeterBeatTicks(int numerator, int denominator) { return BeatTicksOf(numerator, denominator); }

int JianpuBeatTicks(int row) {
    int numerator = 0, denominator = 0;
    for (int r = std::min(row, GridRows() - 1); r >= 0; --r)
        if (RowTimeSignature(r, numerator, denominator))
            return BeatTicksOf(numerator, denominator);
    return FirstTimeSignatureBeatTicks();
}

void JianpuBeatTicksOfRows(std::vector<int>& ticks) {
    ticks.assign(static_cast<std::size_t>(std::max(GridRows(), 0)), 0);
    int current = 0, first = 0; // 0: not met yet
    for (std::size_t r = 0; r < ticks.size(); ++r) {
        int numerator = 0, denominator = 0;
        if (RowTimeSignature(static_cast<int>(r), numerator, denominator))
            current = BeatTicksOf(numerator, denominator);
        if (current == 0 && first == 0)
            first = FirstTimeSignatureBeatTicks();
        ticks[r] = current != 0 ? current : first;
    }
}

namespace {

// The cells of one row of the grid proper of the current page, as Cell and
// Cell0 read them, with the row vectors looked up once.
class TGridRow {
public:
    explicit TGridRow(int row)
        : cols_(row >= 0 && row < GridRows() ? GridCols() : 0), cells_(RowAtAddress(row)),
          base_(RowAtAddress(row, -1, 0)) {}
    // The cell of the current layer (Cell), of layer 0 (Cell0).
    const TCell* At(int c) const { return c >= 0 && c < cols_ ? CellOfRow(cells_, c) : nullptr; }
    const TCell* At0(int c) const { return c >= 0 && c < cols_ ? CellOfRow(base_, c) : nullptr; }
    // A measure starts at c (FindMeasureStartCol): a bar line or a time signature in layer 0.
    bool StartsMeasure(int c) const {
        const TCell* cell = At0(c);
        return cell && (IsBarLineCell(*cell) || cell->cellType == ctTimeSig);
    }
    // The first column of the measure starting at c: the one after its bar
    // line or time signature.
    int BodyStart(int c) const {
        const TCell* first = At(c);
        const TCell* base = At0(c);
        return first && ((base && IsBarLineCell(*base)) || first->cellType == ctTimeSig) ? c + 1 : c;
    }

private:
    int cols_;
    const TCellRow* cells_;
    const TCellRow* base_;
};

// Counts the ticks of one measure of a Jianpu row cell by cell from its first
// column. To(col) walks on to col, so the onsets of a measure's columns in
// turn cost one walk over it.
class TOnsetWalk {
public:
    TOnsetWalk(const TGridRow& row, int from) : row_(&row), c_(from) {}

    // The onset at col (not below the last col asked), -1 when unknown.
    int To(int col) {
        if (unknown_)
            return -1;
        for (; c_ < col; ++c_) {
            const TCell* cell = row_->At(c_);
            if (!cell || IsGraceCell(*cell) || (cell->option & kOptGrace))
                continue;
            if (IsShrinkCell(*cell) || cell->markType == mkMultiRest)
                return Unknown();
            if (IsTupletMarkCell(*cell)) {
                // n notes under a tuplet mark last as long as the largest power
                // of two below n of them; no beat starts inside it.
                const int end = cell->iEnd;
                if (end < c_)
                    return Unknown();
                if (end >= col)
                    return -1; // a column past its end counts it
                int span = 0, n = 0;
                for (int k = c_; k <= end; ++k) {
                    const TCell* in = row_->At(k);
                    if (!in || IsGraceCell(*in) || (in->option & kOptGrace))
                        continue;
                    if (IsShrinkCell(*in))
                        return Unknown();
                    n += IsJianpuSound(*in) && in->Note != kJianpuDot ? 1 : 0;
                    Add(*in, span);
                }
                int p = 1;
                while (2 * p < n)
                    p *= 2;
                ticks_ += n >= 3 ? span * p / n : span;
                c_ = end;
                continue;
            }
            Add(*cell, ticks_);
        }
        return ticks_;
    }

private:
    // What makes one column's onset unknown makes every later one's too.
    int Unknown() {
        unknown_ = true;
        return -1;
    }

    // The ticks a cell adds: a sound its value (and dots), a dash the value
    // of the sound before, a dot cell a half (then a quarter) of it.
    void Add(const TCell& cell, int& to) {
        if (cell.Note == kJianpuDash) {
            to += value_;
        } else if (cell.Note == kJianpuDot) {
            to += value_ >> ++dots_; // a half, then a quarter of the note's value
        } else if (IsJianpuSound(cell)) {
            value_ = GetCellTicks(cell);
            dots_ = 0;
            to += value_;
            if (cell.option & kOptDoubleDotted)
                to += 3 * value_ / 4;
            else if (cell.option & kOptDotted)
                to += value_ / 2;
        }
    }

    const TGridRow* row_;
    int c_;
    int ticks_ = 0, value_ = 0, dots_ = 0;
    bool unknown_ = false;
};

} // namespace

int JianpuOnsetInMeasure(int col, int row) {
    const TGridRow cells(row);
    return TOnsetWalk(cells, cells.BodyStart(FindMeasureStartCol(col - 1, row))).To(col);
}

void JianpuOnsetsOfRow(int row, std::vector<int>& onsets) {
    const TGridRow cells(row);
    const int cols = std::max(GridCols(), 0);
    onsets.assign(static_cast<std::size_t>(cols) + 1, 0);
    // A column's measure starts at the last bar line or time signature left
    // of it (column 0 when none); each measure is one walk.
    TOnsetWalk walk(cells, cells.BodyStart(0));
    for (int col = 0; col <= cols; ++col) {
        if (col > 1 && cells.StartsMeasure(col - 1))
            walk = TOnsetWalk(cells, cells.BodyStart(col - 1));
        onsets[static_cast<std::size_t>(col)] = walk.To(col);
    }
}

// ---------------------------------------------------------------------------
// Jianpu key texts

std::string FindJianpuKeyInRow(const TCellRow& cells, int& keyIndex, int& code, int& col) {
    //                          A  B  C  D  E  F  G
    static const int natural[] = {3, 5, 0, 2, 4, 6, 1};
    static const int sharp[] = {7, 0, 14, 8, 6, 11, 9};
    static const int flat[] = {9, 7, 5, 14, 8, 4, 11};

    code = -1;
    col = -1;
    for (int c = static_cast<int>(cells.size()) - 1; c >= 0; --c) {
        const TCell& cell = cells[static_cast<size_t>(c)];
        if (cell.cellType != ctText)
            continue;
        const std::string& text = cell.Text();
        size_t pos = text.find("1 = ");
        if (pos != std::string::npos) {
            pos += 4;
        } else {
            pos = text.find("1=");
            if (pos == std::string::npos)
                continue;
            pos += 2;
        }
        if (cell.Attr != kNoAttr && (cell.Attr & kStyleMask) == kStyleKeyText) {
            keyIndex = 0;
            code = cell.Note;
            col = c;
            return "C";
        }
        for (size_t i = pos; i < text.size(); ++i) {
            const char letter = text[i];
            if (letter < 'A' || letter > 'G')
                continue;
            const char after = i + 1 < text.size() ? text[i + 1] : '\0';
            const char before = i > 0 ? text[i - 1] : '\0';
            const int k = letter - 'A';
            if (after == '#' || before == '#')
                keyIndex = sharp[k];
            else if (after == 'b' || before == 'b')
                keyIndex = flat[k];
            else
                keyIndex = natural[k];
            col = c;
            return std::string(1, letter);
        }
    }
    keyIndex = -1;
    col = -1;
    return "";
}

int GetJianpuKeyAt(int col, int row, int& fixedDo, int& note) {
    const TCell* cell = Cell0(col, row);
    if (!cell || cell->cellType != ctText)
        return -1;
    const int key = GetJianpuKeyFromText(TrimBlanks(cell->Text()), col, row);
    if (key == -1 || key < -99)
        return -1;
    if (cell->Text().find("C Fixed Key") != std::string::npos) {
        fixedDo = 1;
        note = cell->Note;
    }
    return key;
}

// Western to Jianpu: extension dashes of long notes, rests, underlines of a
// finished row, dot cells.
#include <algorithm>
#include <cmath>
#include <vector>

#include "convert/modTQConvertW2J.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "render/modTQMainView.h"

namespace {

int GridCols() {
    return frmMainTQ ? frmMainTQ->Cols : 0;
}

// Columns a row scan may touch: the grid's columns that the vector holds.
int ScanCols(const TCellRow& cells) {
    return std::min(GridCols(), static_cast<int>(cells.size()));
}

bool IsBlank(const TCellRow& cells, int c) {
    return c >= 0 && c < ScanCols(cells) && IsBlankNoteCell(cells[static_cast<std::size_t>(c)]);
}

bool IsEmptyAt(const TCellRow& cells, int c) {
    return c >= 0 && c < ScanCols(cells) && IsEmptyCell(cells[static_cast<std::size_t>(c)]);
}

int NoteAt(const TCellRow& cells, int c) {
    return c >= 0 && c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)].Note : 0;
}

int ULAt(const TCellRow& cells, int c) {
    return c >= 0 && c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)].UL : 0;
}

bool IsDigitNote(const TCell& cell) {
    return IsJianpuDigit(cell.Note);
}

// A tuplet's mark reaches over the dashes and dot cells of its last note:
// they are the group's time (a half ending a group of triplet quarters is
// its digit and a dash, both under the 3).
void TupletMarksOverDashes(TCellRow& cells) {
    const int cols = ScanCols(cells);
    for (TCell& mark : cells) {
        if (!IsTupletMarkCell(mark) || mark.iEnd < 0 || mark.iEnd >= cols)
            continue;
        const TCell& last = cells[static_cast<std::size_t>(mark.iEnd)];
        if (last.cellType != ctJianpu || !(IsJianpuSound(last) || last.Note == kJianpuDash || last.Note == kJianpuDot))
            continue;
        for (int c = mark.iEnd + 1; c < cols; ++c) {
            const TCell& x = cells[static_cast<std::size_t>(c)];
            if (x.cellType == ctJianpu && (x.Note == kJianpuDash || x.Note == kJianpuDot))
                mark.iEnd = static_cast<decltype(mark.iEnd)>(c);
            else if (!IsBlank(cells, c))
                break;
        }
    }
}

} // namespace

// Another staff of the system (GroupRows) holds a note or a timed rest between
// the columns a and b (both excluded): Western still, or converted already.
bool TConvertW2J::OtherStaffPlays(int row, int a, int b) const {
    for (const TGroupData& g : GroupRows) {
        if (g.row == row)
            continue;
        const TCellRow* cells = CvtGridRow(0, g.row);
        if (!cells)
            continue;
        for (int c = std::max(a + 1, 0); c < b && c < ScanCols(*cells); ++c) {
            const TCell& x = (*cells)[static_cast<std::size_t>(c)];
            if ((x.cellType == ctWestern && IsWestNoteOrRest(x, 1) && x.Note != kRestLongest &&
                 x.Note != kRestWhole && !IsClefCell(x)) ||
                (x.cellType == ctJianpu && IsJianpuSound(x) && x.markType != mkMultiRest))
                return true;
        }
    }
    return false;
}

// A column ends a run of empty cells on layer 1 when the layer-0 cell beside it is a bar line.
bool TConvertW2J::EndsRun(int col, int row) const {
    return CurLayer == 1 && row > 0 && IsBarLineAt(col, row, -1);
}

void TConvertW2J::GetLongNoteInfo(const TCell& cell, bool& isLong, int& dots) {
    isLong = cell.Note == kWestWhole || cell.Note == kWestHalf || cell.Note == kWestBreve;
    dots = (cell.option & 64u) ? 2 : (cell.option & 8u) ? 1 : 0;
}

int TConvertW2J::LongNoteToDashes(int dots, TCellRow& cells, int col, int row) {
    const int code = col < static_cast<int>(UnconvertedRow.size())
                         ? UnconvertedRow[static_cast<std::size_t>(col)].Note
                         : 0;
    // One dash per quarter beyond the first: a whole note 3, dotted 5, double-dotted 6.
    int n = 0;
    if (code == kWestWhole)
        n = dots == 2 ? 6 : dots == 1 ? 5 : 3;
    else if (code == kWestHalf)
        n = dots == 0 ? 1 : dots + 1;
    else if (code == kWestBreve)
        n = 6;
    if (n == 0 || col < 0 || col >= ScanCols(cells))
        return col;

    int first = col + 1;
    int runFirst = 0;
    // The empty run after the note; the row's last note does not reach past
    // where the row ended before (the columns after it were never the row's),
    // when its dashes fit before that column side by side.
    auto runAround = [&](int start) {
        int run = EmptyRunAround(cells, start, row, runFirst);
        if (RowEndLimit > col + n && runFirst + run > RowEndLimit)
            run = std::max(RowEndLimit - runFirst, 0);
        return run;
    };
    int free = runAround(col + 1);
    int spacing = 2;
    if (free < 2 * n + 2) {
        if (free < 2 * n && col > 2 && GroupRows.size() < 2) {
            int move = 0;
            if (IsEmptyAt(cells, col - 1))
                move = IsEmptyAt(cells, col - 2) ? 2 : 1;
            if (move > 0) {
                const int to = col - move;
                cells[static_cast<std::size_t>(to)] = cells[static_cast<std::size_t>(col)];
                ResetCell(cells[static_cast<std::size_t>(col)], false);
                if (col < static_cast<int>(UnconvertedRow.size())) {
                    UnconvertedRow[static_cast<std::size_t>(to)] =
                        UnconvertedRow[static_cast<std::size_t>(col)];
                    ResetCell(UnconvertedRow[static_cast<std::size_t>(col)], false);
                }
                col = to;
                first = col + 1;
                free = runAround(col + 1);
            }
        }
    } else {
        first += 1;
        if (free >= 3 * n) {
            spacing = 3;
            first += 1;
        }
    }
    cells[static_cast<std::size_t>(col)].option &= ~(64u | 8u);
    if (free <= spacing * n && spacing > 1) {
        spacing -= 1;
        if (col + 2 < first)
            first -= 1;
    }
    if (!IsBlank(cells, col + 1))
        MainView()->AddHighlight(col, col + 1, row, -1);
    std::vector<int> at;
    // A lone staff given the room of its long notes' values: each dash a
    // quarter's columns after the cell before it, when the row holds them.
    // Where the next cell stands about the note's value away (a system
    // spread to its row's end moved it a column nearer or further), the
    // dashes share the span up to it evenly.
    if (const int span = CountEmptyRight(cells, col, row), value = CvtDashRoom(n, QuarterColumns) + 1;
        QuarterColumns > 0.0 && GroupRows.size() < 2 && !Quiet && span >= value - 1) {
        for (int k = 1; k <= n; ++k)
            at.push_back(span <= value + 1
                             ? col + static_cast<int>(std::lround(static_cast<double>(k * span) / (n + 1)))
                             : CvtDashColumn(col, k, QuarterColumns));
    }
    // In a system of several staves the columns are shared time: a dash
    // stands in the column where its beat starts, which is where another
    // staff's note or rest starts (the import spreads empty columns between
    // notes, so a dash spaced by columns alone would come early or late).
    // Without such a column near each beat the dashes are spaced as alone.
    // The system's times known: each dash in the column of its beat.
    if (const long start = TimeOfColumn(row, col); at.empty() && start >= 0 && SeveralStaves && !Quiet) {
        for (int k = 1; k <= n; ++k) {
            const int c = ColumnOfTime(cells, row, at.empty() ? col + 1 : at.back() + 1, start + k * QuarterTicks());
            if (c < 0 || !IsBlank(cells, c)) {
                at.clear();
                break;
            }
            at.push_back(c);
        }
        for (std::size_t k = 0; k < at.size(); ++k)
            SetTimeOfColumn(at[k], start + static_cast<long>(k + 1) * QuarterTicks());
    }
    if (GroupRows.size() >= 2 && at.empty()) {
        int end = col + 1;
        while (IsEmptyAt(cells, end) && !EndsRun(end, row))
            ++end;
        for (int k = 1; k <= n; ++k) {
            const int target = col + ((end - col) * k + (n + 1) / 2) / (n + 1);
            int best = -1;
            for (int c = std::max(col + 1, at.empty() ? 0 : at.back() + 1); c < end; ++c)
                if (IsBlank(cells, c) && OtherStaffPlays(row, c - 1, c + 1) &&
                    (best < 0 || std::abs(c - target) < std::abs(best - target)))
                    best = c;
            // Columns are spread about evenly in time: a column far from
            // the beat's share of the span starts another beat.
            if (best < 0 || 2 * (n + 1) * std::abs(best - target) >= end - col) {
                at.clear();
                break;
            }
            at.push_back(best);
        }
    }
    int k = 0;
    for (; k < n; ++k) {
        const int c = at.size() == static_cast<std::size_t>(n) ? at[static_cast<std::size_t>(k)] : first + k * spacing;
        if (!IsBlank(cells, c)) {
            MainView()->AddHighlight(col, at.size() == static_cast<std::size_t>(n) && k > 0 ? at[static_cast<std::size_t>(k - 1)] : first + (k - 1) * spacing, row, -1);
            break;
        }
        TCell& dash = cells[static_cast<std::size_t>(c)];
        ResetCell(dash, false);
        dash.Note = (code == kWestHalf && dots == 2 && k == n - 1) ? kJianpuDot : kJianpuDash;
    }
    // Never behind the note itself: the row pass must not visit it again.
    if (at.size() == static_cast<std::size_t>(n) && k > 0)
        return std::max(col, at[static_cast<std::size_t>(k - 1)]);
    return std::max(col, first + (k - 1) * spacing);
}

int TConvertW2J::EmptyRunAround(const TCellRow& cells, int start, int row, int& first) const {
    int c = start;
    while (IsEmptyAt(cells, c) && !EndsRun(c, row))
        --c;
    first = std::min(start, c + 1);
    c = start + 1;
    while (IsEmptyAt(cells, c) && !EndsRun(c, row))
        ++c;
    return c - first;
}

int TConvertW2J::CountEmptyRight(const TCellRow& cells, int col, int row) const {
    int c = col + 1;
    while (IsEmptyAt(cells, c) && !EndsRun(c, row))
        ++c;
    return c - col;
}

int TConvertW2J::CountEmptyLeft(const TCellRow& cells, int col, int row) const {
    int c = col - 1;
    while (IsEmptyAt(cells, c) && !EndsRun(c, row))
        --c;
    return col - c;
}

int TConvertW2J::ConvertRestCell(TCellRow& cells, int col, int row) {
    TCell& g = cells[static_cast<std::size_t>(col)];
    const uint32_t dotFlag = (g.option & 8u) ? 8u : (g.option & 64u);
    const int code = g.Note;
    const float size = g.fontSizeR;
    // A rest of several bars keeps its count.
    const int bars = g.markType == mkMultiRest && g.markHAdj > 1 ? g.markHAdj : 0;
    ResetCell(g, false);
    g.fontSizeR = size;
    g.cellType = ctJianpu;
    const int cols = ScanCols(cells);

    // The bar-rest sign runs from its cell to the bar's last column.
    auto barRestEnd = [&](int m1) {
        return std::max(col, IsBarLineAt(m1, row, -1) ? m1 - 1 : m1);
    };
    if ((code == kRestLongest || code == kRestWhole) && bars > 1) {
        g.markType = mkMultiRest;
        g.markHAdj = bars;
        g.iEnd = barRestEnd(FindMeasureEndCol(col + 1, row));
        return col;
    }
    if (code == kRestLongest || code == kRestWhole) {
        const int m0 = FindMeasureStartCol(col - 1, row);
        const int m1 = FindMeasureEndCol(col + 1, row);
        // A staff of a system that rests while another staff plays: the
        // measure is left empty here and gets its bar rest where the other
        // staves' music of the measure starts once the system is converted
        // (a rest of its own columns would be a step of time of its own when
        // the system is played column by column).
        if (code == kRestWhole && !Quiet && CurLayer == 0 && OtherStaffPlays(row, m0, m1))
            return col;
        if (m1 - m0 < 2 * BeatsPerBar || BeatUnit == 2) {
            g.markType = mkMultiRest;
            g.markHAdj = code == kRestLongest ? 2 : 1;
            g.iEnd = barRestEnd(m1);
            return col;
        }
        const int ul = BeatUnit == 8 ? 1 : BeatUnit == 16 ? 2 : BeatUnit == 32 ? 3 : 0;
        for (int k = 0; k < BeatsPerBar; ++k) {
            const int c = m0 + 1 + 2 * k;
            if (c < 0 || c >= cols)
                break;
            TCell& cell = cells[static_cast<std::size_t>(c)];
            if (!IsEmptyCell(cell))
                continue;
            cell.cellType = ctJianpu;
            cell.Note = '0';
            cell.UL = ul;
        }
        return m1 - 1;
    }
    if (IsWestShortRestCode(code)) {
        g.UL = code - kRestQuarter;
        g.Note = '0';
        g.option |= dotFlag;
        // A tuplet that starts with the rest keeps its mark, as a note keeps
        // it: without it the tuplet's notes would play at their full values.
        if (col < static_cast<int>(UnconvertedRow.size()) &&
            IsTupletMarkCell(UnconvertedRow[static_cast<std::size_t>(col)])) {
            const TCell& west = UnconvertedRow[static_cast<std::size_t>(col)];
            g.markType = west.markType;
            g.iEnd = west.iEnd;
            g.jEnd = west.jEnd;
        }
        return col - 1;
    }

    // A half rest (or the longest one): two '0' cells, three when dotted.
    const int n = dotFlag ? 3 : 2;
    // In a system of several staves each '0' after the first stands in the
    // column where its beat falls in the other staves (the system is played
    // column by column), when the system's times are known; a quiet command
    // keeps its own spacing, which its round trip puts back.
    if (const long at = TimeOfColumn(row, col); at >= 0 && GroupRows.size() >= 2 && !Quiet) {
        std::vector<int> beats;
        for (int k = 1; k < n; ++k) {
            const int c =
                ColumnOfTime(cells, row, beats.empty() ? col + 1 : beats.back() + 1, at + k * QuarterTicks());
            if (c < 0)
                break;
            beats.push_back(c);
        }
        if (static_cast<int>(beats.size()) == n - 1) {
            for (std::size_t k = 0; k < beats.size(); ++k)
                SetTimeOfColumn(beats[k], at + static_cast<long>(k + 1) * QuarterTicks());
            beats.insert(beats.begin(), col);
            for (int c : beats) {
                cells[static_cast<std::size_t>(c)].cellType = ctJianpu;
                cells[static_cast<std::size_t>(c)].Note = '0';
            }
            if (dotFlag == 64u)
                cells[static_cast<std::size_t>(beats.back())].option |= 8u;
            return col;
        }
    }
    int start = col, end = col + 2 * n - 1;
    const int right = CountEmptyRight(cells, col, row);
    if (right < 2 * n - 1) {
        const int left = CountEmptyLeft(cells, col, row);
        if (left + right > 2 * n - 1) {
            start = col - (2 * n - right) + 1;
            end = col + right - 1;
        } else {
            start = col - left + 1;
            end = col + right;
            MainView()->AddHighlight(start, end, row, -1);
        }
    }
    const double step =
        (end - start + 1 == n) ? 1.0 : std::min(2.0, (end - start + 2) / static_cast<double>(n));
    int last = -1;
    for (int k = 0; k < n; ++k) {
        const int c = start + RoundToInt(k * step);
        if (c > end)
            break;
        if (!IsEmptyAt(cells, c))
            continue;
        TCell& cell = cells[static_cast<std::size_t>(c)];
        cell.cellType = ctJianpu;
        cell.Note = '0';
        last = c;
    }
    if (dotFlag == 64u && last >= 0)
        cells[static_cast<std::size_t>(last)].option |= 8u;
    return end - 1;
}

// ---------------------------------------------------------------- row finish

void TConvertW2J::FinishConvertedRow(TCellRow& cells, int row, int numerator) {
    const int cols = GridCols();
    const int limit = std::min(cols - 3, static_cast<int>(cells.size()) - 1);

    // Every column first: no Western cell, brace or chord list is left behind,
    // also where the underline patterns below skip columns.
    std::vector<int> numeratorAt(static_cast<std::size_t>(std::max(limit + 1, 0)), numerator);
    for (int c = 0; c <= limit; ++c) {
        TCell& cell = cells[static_cast<std::size_t>(c)];
        if (cell.cellType == ctTimeSig)
            numerator = cell.upNote;
        if (cell.cellType == ctWestern)
            cell.cellType = ctJianpu;
        if (cell.markType == kGrandStaffBrace)
            cell.markType = kNoMarkType;
        cell.westChordArray().clear();
        numeratorAt[static_cast<std::size_t>(c)] = numerator;
    }

    int c = 0;
    while (c <= limit) {
        TCell& cell = cells[static_cast<std::size_t>(c)];
        if (IsCombineTailStart(cell) && IsJianpuNoteCell(cell) && cell.UL > 0) {
            int counter = 0;
            int d = c;
            for (; d <= cols - 2 && d < static_cast<int>(cells.size()) - 1; ++d) {
                TCell& cd = cells[static_cast<std::size_t>(d)];
                if (IsBarLineCell(cd))
                    break;
                if (IsDigitNote(cd) && cd.UL == 1)
                    ++counter;
                if (counter >= 2 && cd.Note == kBlankCode) {
                    counter = 0;
                } else if (!IsDigitNote(cd) && cd.Note == kBlankCode && cd.UL == 0 &&
                           ULAt(cells, d + 1) > 0 && d > c) {
                    cd.UL = ULAt(cells, d - 1);
                }
                if (IsCombineTailEnd(cd))
                    break;
            }
            c = d + 1;
            if (c > limit)
                break;
        }
        const bool simple = numeratorAt[static_cast<std::size_t>(c)] % 3 != 0;
        if (simple) {
            if (c < cols - 4 && ULAt(cells, c) == 1 && NoteAt(cells, c + 1) == 32 &&
                ULAt(cells, c + 2) == 1 && NoteAt(cells, c + 3) == 32) {
                cells[static_cast<std::size_t>(c + 1)].UL = 1;
                c += 4;
                continue;
            }
            if (c < cols - 5 && NoteAt(cells, c) == 32 && ULAt(cells, c + 1) == 2 &&
                ULAt(cells, c + 2) == 2 && NoteAt(cells, c + 3) == 32 && NoteAt(cells, c + 4) == '0') {
                cells[static_cast<std::size_t>(c + 3)].UL = 1;
                c += 5;
                continue;
            }
            if (c < cols - 5 && NoteAt(cells, c) == 32 && ULAt(cells, c + 1) == 1 &&
                (NoteAt(cells, c + 2) == 32 || NoteAt(cells, c + 2) == kJianpuDot) &&
                NoteAt(cells, c + 3) == 32 && NoteAt(cells, c + 4) == '0') {
                cells[static_cast<std::size_t>(c + 2)].UL = 1;
                cells[static_cast<std::size_t>(c + 3)].UL = 1;
                c += 5;
                continue;
            }
        }
        ++c;
    }

    RespellEnharmonics(cells);

    const int size = static_cast<int>(cells.size());
    for (c = 0; c <= size - 3; ++c) {
        TCell& cell = cells[static_cast<std::size_t>(c)];
        if (cell.cellType != ctText && cell.cellType != ctSoundEffect && cell.cellType != ctSymbol &&
            cell.cellType != ctTimeSig)
            cell.upNote = kBlankCode;
    }
    for (c = 0; c <= size - 3; ++c) {
        const TCell& cell = cells[static_cast<std::size_t>(c)];
        const TCell& after = cells[static_cast<std::size_t>(c + 2)];
        if (cell.cellType == ctJianpu && cell.Note == '0' && cell.UL > 0 && NoteAt(cells, c + 1) == 32 &&
            IsJianpuNoteCell(after) && after.UL == cell.UL) {
            cells[static_cast<std::size_t>(c + 1)].UL = cell.UL;
            c += 2;
        }
    }

    if (numerator % 3 != 0) {
        int counter = 0, run = 0;
        for (c = 0; c < std::min(cols, size); ++c) {
            TCell& cell = cells[static_cast<std::size_t>(c)];
            if (cell.UL == 1) {
                if (IsDigitNote(cell))
                    ++counter;
                if (c > 4 && NoteAt(cells, c - 1) == 32 && IsJianpuDigit(NoteAt(cells, c - 2)) &&
                    ULAt(cells, c - 2) == 1 && NoteAt(cells, c - 3) == 32 && ULAt(cells, c - 3) == 0)
                    cells[static_cast<std::size_t>(c - 1)].UL = 1;
                ++run;
                continue;
            }
            if (counter >= 4 && run > 4) {
                // Four joined eighths become two pairs: the blank before the
                // second-last digit of the run loses its underline.
                int digits = 0;
                for (int b = c - 1; b >= c - run && b >= 0; --b) {
                    if (!IsDigitNote(cells[static_cast<std::size_t>(b)]))
                        continue;
                    if (++digits == 2) {
                        if (b >= 1 && NoteAt(cells, b - 1) == 32)
                            cells[static_cast<std::size_t>(b - 1)].UL = 0;
                        break;
                    }
                }
            }
            counter = 0;
            run = 0;
        }
    }

    for (c = 0; c < std::min(cols, size); ++c) {
        if (!IsCombineTailStart(cells[static_cast<std::size_t>(c)]))
            continue;
        int carried = 0;
        int d = c;
        for (; d < std::min(cols, size); ++d) {
            TCell& cd = cells[static_cast<std::size_t>(d)];
            if (cd.UL != 0)
                carried = cd.UL;
            else
                cd.UL = carried;
            if (IsCombineTailEnd(cd))
                break;
        }
        c = d;
    }

    // On layer 1 the converted row becomes the twin row above once it is finished.
    (void)row;
    ShiftDashesRight(cells, RowEndLimit);
    DotsToDotCells(cells);
    TupletMarksOverDashes(cells);
}

void TConvertW2J::ShiftDashesRight(TCellRow& cells, int rowEnd) {
    const int cols = std::min(GridCols(), static_cast<int>(cells.size()));
    for (int c = cols - 3; c >= 3; --c) {
        TCell& cell = cells[static_cast<std::size_t>(c)];
        if (cell.Note != kJianpuDash)
            continue;
        const TCell& left = cells[static_cast<std::size_t>(c - 1)];
        if (left.Note == kBlankCode && left.CompressNotes().empty())
            continue;
        if (rowEnd >= 0 && c + 1 >= rowEnd)
            continue;
        const int after = NoteAt(cells, c + 2);
        if (IsEmptyCell(cells[static_cast<std::size_t>(c + 1)]) && (after == 32 || after == kRowEndCode)) {
            cells[static_cast<std::size_t>(c + 1)] = cell;
            ResetCell(cell, false);
        }
    }
}

void TConvertW2J::DotsToDotCells(TCellRow& cells) {
    const int cols = std::min(GridCols(), static_cast<int>(cells.size()));
    // Room for a dot cell: an empty cell, or a blank the underline of a short
    // note's group runs over (the dot keeps that underline: it belongs to the
    // note's beat).
    auto room = [&](int k) {
        if (k >= cols)
            return false;
        TCell bare = cells[static_cast<std::size_t>(k)];
        if (bare.Note != ' ')
            return false;
        bare.UL = 0;
        return IsEmptyCell(bare);
    };
    for (int c = 0; c + 1 < cols; ++c) {
        TCell& cell = cells[static_cast<std::size_t>(c)];
        if (!IsJianpuNoteChar(cell.Note) || (cell.option & (8u | 64u)) == 0)
            continue;
        TCell& next = cells[static_cast<std::size_t>(c + 1)];
        if (!room(c + 1))
            continue;
        // Two dots without room for both dot cells stay on the note: a dot
        // cell after a note that keeps a dot of its own would lengthen the
        // dotted value by half again (a double-dotted eighth would last 9/8
        // of a quarter instead of 7/8).
        if ((cell.option & 64u) && !room(c + 2))
            continue;
        next.cellType = ctJianpu;
        next.Note = kJianpuDot;
        cell.option &= ~8u;
        if (cell.option & 64u) {
            cell.option &= ~64u;
            cells[static_cast<std::size_t>(c + 2)].cellType = ctJianpu;
            cells[static_cast<std::size_t>(c + 2)].Note = kJianpuDot;
        }
    }
}

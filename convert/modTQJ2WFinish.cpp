// Jianpu to Western: finishing a converted row (beams by beat, merged rests,
// stems from the staff positions, bar-line and row-end clean-up, room after the
// header of a single staff).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "convert/modTQConvertJ2W.h"
#include "edit/modTQWestBeaming.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQTailLinks.h"
#include "render/modTQMainView.h"

namespace {


bool IsShortValue(const TCell& c) {
    return c.cellType == ctWestern && IsFlaggedWestNoteCode(c.Note);
}

bool IsBeamable(const TCell& c) {
    return IsShortValue(c) && c.CompressNotes().empty() && c.westChordArray().empty();
}

// A blank of the Jianpu row that only keeps room (no line, no mark).
bool IsRoomCell(const TCellRow& src, int k) {
    if (k < 0 || k >= static_cast<int>(src.size()))
        return false;
    const TCell& s = src[static_cast<size_t>(k)];
    return s.cellType == ctJianpu && s.Note == ' ' && s.UL == 0 && s.markType == kNoMarkType && s.CompressNotes().empty();
}

// Whether the first cell after the blanks from k on in the Jianpu row is an
// underlined note.
bool NextSourceIsUnderlined(const TCellRow& src, int k) {
    while (IsRoomCell(src, k))
        ++k;
    if (k >= static_cast<int>(src.size()))
        return false;
    const TCell& s = src[static_cast<size_t>(k)];
    return s.cellType == ctJianpu && s.UL > 0 && !IsBarLineCell(s) && s.Note != ' ';
}

bool IsQuarterRest(const TCell& c) {
    return c.cellType == ctWestern && c.Note == kRestQuarter;
}

void ClearRunBits(uint32_t& option) {
    option &= ~(kOptAccidShiftA | kOptAccidShiftB);
    if (option & kOptWedge) {
        option &= ~kOptWedge;
        option |= kOptStaccato;
    }
}

// The quarters a Western note or rest of a converted row lasts as written
// (dots included, a tuplet's share taken); -1 for a cell whose length this
// does not know (small notes packed into it, a whole-measure rest).
double WrittenQuarters(const TCellRow& row, int c);

// Quarters from the last bar line before c (or the row's start) to the cell
// at c of a converted row; -1 when a cell between has a length not known.
double OnsetInMeasure(const TCellRow& row, int c, int r) {
    double onset = 0.0;
    for (int k = c - 1; k >= 0; --k) {
        const TCell& cell = row[static_cast<size_t>(k)];
        if (IsBarLineAt(k, r, -1))
            break;
        if (!IsWestNoteOrRest(cell, 1))
            continue;
        const double q = WrittenQuarters(row, k);
        if (q < 0.0)
            return -1.0;
        onset += q;
    }
    return onset;
}

// The share of its written value that the note at c sounds: the notes under
// a tuplet mark (n of them) share the time of the largest power of two below
// n (a triplet's three eighths last one quarter); 1 elsewhere.
double TupletShare(const TCellRow& row, int c) {
    const int size = static_cast<int>(row.size());
    for (int k = std::min(c, size - 1); k >= 0 && k >= c - 32; --k) {
        const TCell& mark = row[static_cast<size_t>(k)];
        if (!IsTupletMarkCell(mark) || mark.iEnd < c)
            continue;
        int n = 0;
        for (int j = k; j <= std::min<int>(mark.iEnd, size - 1); ++j)
            n += IsWestNoteOrRest(row[static_cast<size_t>(j)], 1) ? 1 : 0;
        // Notes of different lengths: the tuplet counts its shortest value.
        int shortest = 0;
        if (const int uneven = UnevenTupletCount(row, k, mark.iEnd, shortest); uneven > 0)
            n = uneven;
        int p = 1;
        while (2 * p < n)
            p *= 2;
        return n >= 3 ? static_cast<double>(p) / n : 1.0;
    }
    return 1.0;
}

double WrittenQuarters(const TCellRow& row, int c) {
    const TCell& cell = row[static_cast<size_t>(c)];
    if (!cell.CompressNotes().empty() || cell.markType == mkMultiRest)
        return -1.0;
    int value = cell.Note;
    if (value >= 22 && value <= 27)
        value -= 19;
    else if (value == 20)
        value = 1;
    else if (value == 21)
        value = 2;
    if (value < 1 || value > 9)
        return -1.0;
    const double dots = (cell.option & kOptDoubleDotted) ? 1.75 : (cell.option & kOptDotted) ? 1.5 : 1.0;
    return 4.0 / std::ldexp(1.0, value - 1) * dots * TupletShare(row, c);
}

// Nothing but the run of rests from c to e sounds in its bar of the row.
bool RestsFillTheirBar(const TCellRow& row, int c, int e, int r) {
    const int size = static_cast<int>(row.size());
    auto sounds = [&](int k) {
        const TCell& x = row[static_cast<size_t>(k)];
        return x.cellType == ctWestern && IsWestNoteOrRest(x, 1);
    };
    for (int k = c - 1; k >= 0 && !IsBarLineAt(k, r, -1); --k)
        if (sounds(k))
            return false;
    for (int k = e + 1; k < size && !IsBarLineAt(k, r, -1); ++k)
        if (sounds(k))
            return false;
    return true;
}

int CallFlipStems(int layer, int col, int row) {
    if (J2WServices.FlipStems)
        return J2WServices.FlipStems(layer, col, row);
    TCellRow* cells = CvtGridRow(layer, row);
    if (!cells || col < 0 || col >= static_cast<int>(cells->size()))
        return col;
    const int saved = CurLayer;
    CurLayer = layer;
    const int last = FlipStemsInRow(col, row, *cells, false);
    CurLayer = saved;
    return last;
}

} // namespace

void TConvertJ2W::MakeWestRest(TCell& cell, int code) {
    cell.Note = code;
    cell.cellType = ctWestern;
    cell.yAdj = 0.0f;
}

void TConvertJ2W::SetBeamStemDirection(TCellRow& row, int e, int n) {
    int hi = -100, lo = 100;
    std::vector<size_t> notes;
    for (int k = std::min(e, static_cast<int>(row.size())) - 1; k >= 0 && static_cast<int>(notes.size()) < n;
         --k) {
        const TCell& c = row[static_cast<size_t>(k)];
        if (!IsBeamable(c))
            continue;
        const int pos = CvtTruncPos(c.yAdj);
        hi = std::max(hi, pos);
        lo = std::min(lo, pos);
        notes.push_back(static_cast<size_t>(k));
    }
    if (notes.empty())
        return;
    int up = 0;
    if (lo >= 0)
        up = 1;
    else if (hi < 1)
        up = 0;
    else
        up = hi > std::abs(lo) ? 1 : 0;
    for (size_t k : notes)
        row[k].option = (row[k].option & ~kOptStemUp) | static_cast<uint32_t>(up);
}

namespace {

// Runs of short notes: stems by the run's extremes; option bits tidied.
void SetRunStems(TCellRow& row, int cols) {
    int run = 0;
    for (int c = 1; c < cols; ++c) {
        TCell& cell = row[static_cast<size_t>(c)];
        if (IsBeamable(cell)) {
            ++run;
        } else if (!(cell.Note == ' ' && cell.UL > 0)) {
            if (run >= 2)
                TConvertJ2W::SetBeamStemDirection(row, c, run);
            run = 0;
        }
        ClearRunBits(cell.option);
        for (TCompressNote& small : cell.CompressNotes())
            ClearRunBits(small.option);
        for (TWestChord& chord : cell.westChordArray())
            chord.option &= ~(kOptAccidShiftA | kOptAccidShiftB);
    }
    if (run >= 2)
        TConvertJ2W::SetBeamStemDirection(row, cols, run);
}

// The run of quarter rests from column c: runs of one to four rests in layer
// 0 become one or two longer rests; other runs keep their quarter rests. A
// half rest stands in its first rest's column: the column between the two
// sounds after whatever the other staves of a system start with the rest.
// Four rests that are the whole bar are its bar rest; four in a longer bar
// (6/4) are two half rests, each where its beats start: a bar rest takes no
// time of its own. Returns the run's last column.
int JoinQuarterRests(TCellRow& row, int c, int r, int cols) {
    auto at = [&](int k) -> TCell& { return row[static_cast<size_t>(k)]; };
    const int page = MainView()->CurPage;
    // A quarter rest under a tuplet mark (among triplet eighths) lasts its
    // share of the group: it is joined with no rest outside it.
    auto inTuplet = [&](int k) {
        for (int j = 0; j <= k && j < static_cast<int>(row.size()); ++j)
            if (IsTupletMarkCell(at(j)) && at(j).iEnd >= k)
                return true;
        return false;
    };
    if (inTuplet(c)) {
        TConvertJ2W::MakeWestRest(at(c), 22);
        return c;
    }
    int count = 0, e = c;
    for (int k = c; k < cols; ++k) {
        const TCell& x = at(k);
        if (IsQuarterRest(x) && inTuplet(k))
            break;
        if (IsQuarterRest(x)) {
            ++count;
            e = k;
        } else if (x.Note != ' ' || IsBarLineAt(k, r, page)) {
            break;
        }
    }
    if (count == 1) {
        TConvertJ2W::MakeWestRest(at(c), 22);
    } else if (count <= 4 && CurLayer == 0) {
        std::vector<int> rests;
        for (int k = c; k <= e; ++k)
            if (IsQuarterRest(at(k)))
                rests.push_back(k);
        const bool wholeBar = count == 4 && RestsFillTheirBar(row, c, e, r);
        for (int k = c; k <= e; ++k)
            at(k).Note = ' ';
        if (count == 2) {
            TConvertJ2W::MakeWestRest(at(c), 21);
        } else if (count == 3) {
            TConvertJ2W::MakeWestRest(at(c), 21);
            TConvertJ2W::MakeWestRest(at(e), 22);
        } else if (wholeBar) {
            TConvertJ2W::MakeWestRest(at((c + e) / 2), 20);
        } else {
            TConvertJ2W::MakeWestRest(at(c), 21);
            TConvertJ2W::MakeWestRest(at(rests[2]), 21);
        }
    }
    return e;
}

// The cells of the Jianpu row src that the beat of the short note at c runs
// over without a note of their own.
bool IsInsideBeat(const TCellRow& src, const TCell& x, int k) {
    if (k >= static_cast<int>(src.size()) || !IsEmptyCell(x))
        return false;
    const TCell& s = src[static_cast<size_t>(k)];
    // The place of a note's augmentation dot is part of its beat.
    if (s.cellType == ctJianpu && s.Note == kJianpuDot)
        return true;
    // So is a blank the Jianpu underline ran over (the room an imported row
    // leaves between its notes).
    if (s.cellType == ctJianpu && s.Note == ' ' && s.UL > 0)
        return true;
    // And the blanks between two notes of the beat (the room of a verse, the
    // user's spacing).
    return IsRoomCell(src, k) && NextSourceIsUnderlined(src, k);
}

// The short note at c and those after it in its beat are beamed together: a
// group closes with its beat, a quarter, or in 6/8, 9/8 and 12/8 the dotted
// quarter the note's onset stands in; a bar of an odd count of eighths, five
// or more, in pairs, the last three together (5/8 2+3, 7/8 2+2+3). The time
// signature is the one in force at the note. Returns the group's last column.
int BeamByBeat(TCellRow& row, const TCellRow& src, int c, int r, int cols) {
    const int page = MainView()->CurPage;
    TCell& cell = row[static_cast<size_t>(c)];
    double limit = 1.0;
    int num = 0, den = 0;
    JianpuMeterAt(r, c, num, den);
    const double onset = OnsetInMeasure(row, c, r);
    auto untilNext = [onset](double groupQ) {
        const double left = groupQ - std::fmod(onset, groupQ);
        return left < 0.01 ? groupQ : left;
    };
    if (const int beat = MeterBeatTicks(num, den); beat % 3 == 0 && beat > 0) {
        if (onset >= 0.0)
            limit = untilNext(beat / 32.0);
    } else if (den == 8 && num >= 5 && num % 2 == 1 && onset >= 0.0) {
        const double lastGroup = (num - 3) / 2.0; // quarters before the last three eighths
        limit = onset > lastGroup - 0.01 ? num / 2.0 - onset : untilNext(1.0);
    }
    double sum = 0.0;
    const float size = cell.fontSizeR;
    int lastCol = c;
    for (int k = c; k < cols; ++k) {
        TCell& x = row[static_cast<size_t>(k)];
        if (k > c && IsInsideBeat(src, x, k))
            continue;
        if (x.cellType == ctWestern && x.Note >= kWestWhole && x.Note <= kWestHalf)
            break;
        if (x.cellType == ctWestern && x.Note >= kRestLongest && x.Note <= kRest128th &&
            !(x.option & kOptDotted))
            break;
        if (x.UL == 0 || IsBarLineAt(k, r, page) || x.fontSizeR != size)
            break;
        if (x.Note != kJianpuDot && x.Note != ' ') {
            // A dot adds half the value, a second dot a quarter more.
            const double dots = (x.option & kOptDoubleDotted) ? 1.75 : (x.option & kOptDotted) ? 1.5 : 1.0;
            sum += dots / std::ldexp(1.0, x.UL) * TupletShare(row, k);
        }
        x.UL = 0;
        lastCol = k;
        if (sum > limit - 0.01)
            break;
    }
    if (lastCol > c && !IsCombineTailStart(cell))
        AutoCombineTails(c, r, lastCol, r, 1000000);
    return lastCol;
}

// Bar lines after the header, whole-measure rests, quarter-rest runs and beams
// by beat.
void FinishBarsRestsAndBeams(TCellRow& row, const TCellRow& src, int r, int cols) {
    const int page = MainView()->CurPage;
    bool rowStart = true;
    for (int c = 1; c < cols; ++c) {
        TCell& cell = row[static_cast<size_t>(c)];
        const bool bar = IsBarLineAt(c, r, page) && cell.markType != mkSystemBracket && cell.markType != mkStaffBrace &&
                         cell.markType != mkCurlyBrace && cell.Note != ':' && cell.Note != ';' && cell.Note != '>' &&
                         cell.Note != '<';
        if (bar) {
            if (rowStart && c <= 3)
                cell.Note = ' ';
            rowStart = false;
            continue;
        }
        if (cell.Note != ' ')
            rowStart = false;
        if (cell.markType == mkMultiRest) {
            // A whole-bar rest; a rest of several bars keeps its mark and
            // count over it.
            TConvertJ2W::MakeWestRest(cell, 20);
            if (cell.markHAdj <= 1)
                cell.markType = kNoMarkType;
        } else if (IsQuarterRest(cell)) {
            c = JoinQuarterRests(row, c, r, cols);
        } else if (IsShortValue(cell)) {
            c = BeamByBeat(row, src, c, r, cols);
        }
    }
}

// The header's system mark moves to the start column of the row's group.
void MoveSystemMark(TCellRow& row, int r, int h, int cols) {
    if (h <= 0 || h >= cols || row[static_cast<size_t>(h)].markType == kNoMarkType)
        return;
    int first = r, lastRow = r;
    const int start = GetRowGroupRange(first, lastRow, -1);
    if (start < 0 || start >= cols)
        return;
    TCell& target = row[static_cast<size_t>(start)];
    if (!(IsClefCell(target) && target.markType == mkSystemBracket)) {
        target.markType = row[static_cast<size_t>(h)].markType;
        target.jEnd = row[static_cast<size_t>(h)].jEnd;
    }
}

// Stems from the staff positions.
void SetStemsFromPositions(TCellRow& row, int r, int cols) {
    bool drum = false;
    for (int c = 0; c < cols; ++c) {
        TCell& cell = row[static_cast<size_t>(c)];
        if (drum) {
            cell.option &= ~kOptStemUp;
            cell.yAdj = 0.0f;
            continue;
        }
        if (IsClefCell(cell) && (cell.Note == kClefPercussion || cell.Note == kClefTablature)) {
            drum = true;
            continue;
        }
        if (cell.cellType == ctWestern && IsWholeNoteValue(cell)) {
            cell.option &= ~kOptStemUp;
            continue;
        }
        if (cell.option & kOptGrace)
            continue;
        if (!IsWestNoteCell(cell, 1))
            continue;
        const bool small = !cell.CompressNotes().empty();
        const float low = small ? 3.0f : -1.0f;
        const float high = small ? -3.0f : -1.0f;
        if ((cell.yAdj > low && !IsStemFlipped(cell)) || (cell.yAdj < high && IsStemFlipped(cell)))
            c = std::max(c, CallFlipStems(CurLayer, c, r));
    }
}

// Row-end marks come off the row's end.
void ClearRowEndMarks(TCellRow& row, int cols) {
    for (int c = cols - 1; c >= 0; --c) {
        TCell& cell = row[static_cast<size_t>(c)];
        if (cell.markType != kNoMarkType)
            break;
        if (cell.Note == kRowEndCode) {
            cell.Note = ' ';
            continue;
        }
        if (cell.Note != ' ')
            break;
    }
}

// A staff whose music ends with the final bar line (thin and thick) before
// the row's end ends there, as the last system of an imported piece does: its
// lines run on to the margin no further than its music.
void EndStaffAtFinalBar(TCellRow& row, int h, int cols) {
    if (h < 0 || h >= cols)
        return;
    TCell& header = row[static_cast<size_t>(h)];
    if (!IsClefCell(header) || header.iEnd <= h)
        return;
    int last = cols - 1;
    while (last > h && IsEmptyCell(row[static_cast<size_t>(last)]))
        --last;
    if (last > h && last < header.iEnd && row[static_cast<size_t>(last)].Note == kFinalBarCode)
        header.iEnd = last;
}

// Small-note beams inside a cell.
void BeamSmallNotes(TCellRow& row, int cols) {
    for (int c = 1; c < cols; ++c) {
        TCell& cell = row[static_cast<size_t>(c)];
        if (cell.CompressNotes().size() < 2)
            continue;
        const bool allShort =
            std::all_of(cell.CompressNotes().begin(), cell.CompressNotes().end(),
                        [](const TCompressNote& n) { return n.code == kJianpuDot || n.code >= kWestEighth; });
        if (!allShort)
            continue;
        cell.CompressNotes().front().option |= kOptBeamStart;
        cell.CompressNotes().back().option |= kOptBeamEnd;
        cell.option |= kOptBeamEnd;
    }
}

} // namespace

void TConvertJ2W::FinishWesternRow(TCellRow& row, int r, int h) {
    TMainView* view = MainView();
    if (!view)
        return;
    const int cols = std::min(view->Cols, static_cast<int>(row.size()));
    // Tail links of the Jianpu row mean nothing any more.
    ClearTailLinks(0, r, view->Cols, r);
    SetRunStems(row, cols);
    FinishBarsRestsAndBeams(row, SourceRows[static_cast<size_t>(CurLayer & 1)], r, cols);
    MoveSystemMark(row, r, h, cols);
    SetStemsFromPositions(row, r, cols);
    // Whole, half and quarter notes start no beam; bar lines carry no underline.
    for (int c = 0; c < cols; ++c) {
        TCell& cell = row[static_cast<size_t>(c)];
        if (cell.cellType == ctWestern && cell.Note >= kWestWhole && cell.Note <= kWestQuarter)
            cell.option &= ~kOptBeamStart;
        if (IsBarLineCell(cell))
            cell.UL = 0;
    }
    // The Jianpu underline groups become beam groups.
    CombineUnderlinedRuns(r);
    ClearRowEndMarks(row, cols);
    // Room after the header of a single staff.
    if (GroupRows.size() == 1) {
        const int limit = view->CurKey >= kKeyE ? 4 : 3;
        for (int c = 1; c < std::min(limit, cols); ++c)
            if (IsWestNoteOrRest(row[static_cast<size_t>(c)], 1) && !WidenAroundNote(c, r, row))
                break;
    }
    EndStaffAtFinalBar(row, h, cols);
    BeamSmallNotes(row, cols);
}

void TConvertJ2W::CombineUnderlinedRuns(int r) {
    const TCellRow& src = SourceRows[static_cast<size_t>(CurLayer & 1)];
    const TCellRow& src0 = SourceRows[0];
    const TCellRow* out = CvtGridRow(CurLayer, r);
    if (!out)
        return;
    const int n = static_cast<int>(std::min(src.size(), out->size()));
    int first = -1;
    // A run the beats already grouped keeps those groups; the others (runs
    // the beat walk stopped short of) become one group each.
    auto grouped = [&](int a, int b) {
        for (int k = a; k <= b; ++k)
            if ((*out)[static_cast<size_t>(k)].option & (kOptBeamStart | kOptBeamEnd))
                return true;
        return false;
    };
    auto close = [&](int end) {
        if (first >= 0 && end - first >= 1 && !grouped(first, end))
            AutoCombineTails(first, r, end, r, 1000000);
        first = -1;
    };
    for (int c = 0; c < n; ++c) {
        const bool bar = c < static_cast<int>(src0.size()) && IsBarLineCell(src0[static_cast<size_t>(c)]);
        if (!bar && src[static_cast<size_t>(c)].UL > 0) {
            if (first < 0)
                first = c;
            continue;
        }
        close(c - 1);
    }
    close(n - 1);
}

void TConvertJ2W::ShiftCellsRight(int a, int b, int r) {
    TCellRow* cells = CvtGridRow(CurLayer, r);
    if (!cells || a < 0 || b >= static_cast<int>(cells->size()) || a > b)
        return;
    for (int k = b; k > a; --k) {
        TCell& to = (*cells)[static_cast<size_t>(k)];
        to = (*cells)[static_cast<size_t>(k - 1)];
        if (to.markType != kNoMarkType)
            ++to.iEnd;
    }
    ResetCell((*cells)[static_cast<size_t>(a)]);
}

bool TConvertJ2W::WidenAroundNote(int c, int r, TCellRow& row) {
    const int n = static_cast<int>(row.size());
    if (c + 2 >= n || row[static_cast<size_t>(c + 1)].Note != ' ' ||
        row[static_cast<size_t>(c + 2)].Note != ' ')
        return false;
    ShiftCellsRight(c, c + 1, r);
    const TMainView* view = MainView();
    const int rows = view ? view->Rows : 0;
    int above = 0;
    while (above < 4 && r - above - 1 >= 0 && !IsMusicRow(r - above - 1))
        ++above;
    const int upShift = r <= 2 ? std::min(r, above) : above / 2;
    for (int k = 1; k <= upShift; ++k)
        ShiftCellsRight(c, c + 1, r - k);
    int below = 0;
    while (below < 4 && r + below + 1 < rows && !IsMusicRow(r + below + 1))
        ++below;
    const int downShift = r >= rows - 2 ? std::min(2, below) : below / 2;
    for (int k = 1; k <= downShift; ++k)
        ShiftCellsRight(c, c + 1, r + k);
    return true;
}

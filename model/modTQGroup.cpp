/*
 * Builds the shared list GroupRows, one TGroupData record per Western or Jianpu staff row of the
 * system around a grid row, and answers questions from that list. GetRowGroup is the only writer.
 * It clears and refills the list unless it returns early: no score, the last grid row, or a row
 * past the grid. GetRowIndexInGroup, WidenToWholeSystems and GetSubGroupFirstIndex each call it
 * and then read the list, so a record index holds only until the next call.
 */
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"

#include <algorithm>

#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"

std::vector<TGroupData> GroupRows;

namespace {


// Marks on a row header that join the row with the next staff row of the system.
bool IsSystemMark(int markType, bool jianpuRow) {
    switch (markType) {
    case kGrandStaffBrace: case mkStaffBrace: case mkStartBracket: case mkCurlyBrace: case mkStartBracketWithBar:
        return true;
    default:
        return jianpuRow && IsJianpuSystemMarkType(markType);
    }
}

void SetName(TGroupData& rec, const std::string& name) {
    // Zero-filling first leaves NULs after a short name; a name of 10 or more characters is cut to
    // 10 with no terminator, which Name() handles by stopping at the array end.
    rec.name.fill('\0');
    std::copy_n(name.begin(), std::min(name.size(), rec.name.size()), rec.name.begin());
}

// Keeps the running mark count in a byte: 300 becomes 255, and a negative count becomes 0.
uint8_t ClampToByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

std::string TGroupData::Name() const {
    auto end = std::find(name.begin(), name.end(), '\0');
    return std::string(name.begin(), end);
}

std::string GetRowName(int row) {
    const TCellRow* cells = RowAtAddress(row);
    if (!cells || !frmMainTQ || row >= frmMainTQ->Rows)
        return "";
    // Only columns present in both the grid and this row vector are read. The first cell that is
    // neither empty nor text ends the search with "".
    int cols = std::min(frmMainTQ->Cols, static_cast<int>(cells->size()));
    for (int c = 0; c < cols; ++c) {
        const TCell& cell = (*cells)[static_cast<size_t>(c)];
        if (cell.cellType == ctText)
            return cell.Text();
        if (!IsEmptyCell(cell))
            return "";
    }
    return "";
}

int GetRowClef(int row) {
    int col = FindClefCol(row, 0, -1);
    const TCell* cell = col >= 0 ? CellAtAddress(col, row) : nullptr;
    return cell ? cell->Note : 0;
}

int GetRowGroup(int row, int mode) {
    if (!frmMainTQ)
        return -1;
    const int rows = frmMainTQ->Rows;
    // This returns before GroupRows is cleared, so the list keeps the previous call's records.
    if (row == rows - 1)
        return -2;
    if (row >= rows)
        return -1;

    GroupRows.clear();
    // The mark counter and the last mark end run across all rows of the group, so each record's
    // markCount is cumulative.
    int markCounter = 0;
    int lastMarkEnd = 0;

    int start = FindMusicRowForward(row);
    if (start < 0)
        start = rows - 1;
    int end = start;
    const int result = GetRowGroupRange(start, end, mode);

    // rec is reused for every row: clef, clefColumn, keyCode and displayBits change only when a
    // header clef is found, so a row without one repeats the previous record's values.
    TGroupData rec;
    rec.clefColumn = result;

    if (result <= -1) {
        // A negative range result that is a single music row still yields one record, and -2 marks
        // it as standing alone.
        if (start == end && IsMusicRow(start)) {
            TGroupData lone;
            lone.row = start;
            lone.clef = static_cast<int16_t>(GetRowClef(start));
            lone.clefColumn = rec.clefColumn;
            GroupRows.push_back(lone);
            return -2;
        }
    } else {
        for (int r = start; r <= end && GroupRows.size() < kMaxGroupRows; ++r) {
            const bool isWest = IsWestRow(r, 0, -1);
            const bool isJianpu = IsJianpuMusicRow(r, -1, -1);
            if (!isWest && !isJianpu)
                continue;
            rec.row = r;
            rec.isWest = isWest;
            rec.hasSystemMark = false;
            rec.markEndRow = 0;

            const TCellRow* cells = RowAtAddress(r);
            const int cols = cells ? std::min(frmMainTQ->Cols, static_cast<int>(cells->size())) : 0;
            for (int c = 0; c < cols; ++c) {
                const TCell& cell = (*cells)[static_cast<size_t>(c)];
                // A row can be both: a staff in layer 0 with Jianpu music in the
                // current layer. Its header ends at the first note of either kind.
                if ((isWest && IsWestNoteOrRest(cell, 1)) || (isJianpu && IsJianpuSound(cell)))
                    break;
                if (IsClefCell(cell)) {
                    rec.clef = static_cast<int16_t>(cell.Note);
                    rec.clefColumn = c;
                    rec.keyCode = static_cast<uint8_t>(cell.Attr & kKeyCodeMask);
                    rec.displayBits = static_cast<uint8_t>(cell.playDur & 0xFF);
                }
                if (IsSystemMark(cell.markType, isJianpu)) {
                    rec.hasSystemMark = true;
                    ++markCounter;
                    lastMarkEnd = rec.markEndRow = cell.jEnd;
                    break;
                }
                // A system bracket counts and records its end row but does not stop the header
                // scan.
                if (cell.markType == mkSystemBracket) {
                    ++markCounter;
                    lastMarkEnd = rec.markEndRow = cell.jEnd;
                } else if (cell.Note == kBarSingle && r > lastMarkEnd) {
                    ++markCounter;
                }
            }

            if (!isWest && cells) {
                // A Jianpu row that opens with two 'x' notes is a percussion row.
                int xCount = 0;
                // This scans the whole row vector, not just the header, stopping at the first
                // Jianpu digit or after the second x.
                for (const TCell& cell : *cells) {
                    if (IsJianpuNoteDigit(cell.Note) || xCount > 1)
                        break;
                    if (cell.Note == 'x' || cell.Note == 'X')
                        ++xCount;
                }
                if (xCount >= 2)
                    rec.clef = kClefPercussion;
            }

            rec.markCount = ClampToByte(markCounter);
            SetName(rec, GetRowName(r));
            GroupRows.push_back(rec);
        }
    }

    if (GroupRows.size() == 1) {
        // A lone record takes the asked row even when the group was found below it, so
        // GetRowIndexInGroup finds it at index 0.
        GroupRows.front().row = row;
    } else if (GroupRows.empty()) {
        // An empty list still gets one placeholder record at the start row before -1 is returned.
        TGroupData none;
        none.row = start;
        none.clefColumn = rec.clefColumn;
        GroupRows.push_back(none);
        return -1;
    }
    return result;
}

int GetRowIndexInGroup(int row) {
    GetRowGroup(row, -1);
    if (GroupRows.empty())
        return -1;
    for (size_t i = 0; i < GroupRows.size(); ++i)
        if (GroupRows[i].row == row)
            return static_cast<int>(i);
    return 0;
}

void WidenToWholeSystems(int& firstRow, int& lastRow) {
    // Records are in ascending row order, so front and back are the system's first and last rows.
    // For example, rows 3..3 with a grand staff on rows 2 and 3 widen to 2..3.
    for (int* end : {&firstRow, &lastRow}) {
        const int row = *end;
        GetRowGroup(row, -1);
        const bool holds = std::any_of(GroupRows.begin(), GroupRows.end(),
                                       [row](const TGroupData& g) { return g.row == row; });
        if (!holds || GroupRows.size() < 2)
            continue;
        firstRow = std::min(firstRow, GroupRows.front().row);
        lastRow = std::max(lastRow, GroupRows.back().row);
    }
}

int GetSubGroupFirstIndex(int row) {
    int i = GetRowIndexInGroup(row);
    if (i < 1)
        return i;
    // This walks back while the cumulative mark count stays equal. For counts 1,1,2,2 with the row
    // at index 3, the result is 2.
    const uint8_t count = GroupRows[static_cast<size_t>(i)].markCount;
    int j = i - 1;
    while (j >= 0 && GroupRows[static_cast<size_t>(j)].markCount == count)
        --j;
    return j + 1;
}

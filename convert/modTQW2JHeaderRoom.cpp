// Western to Jianpu: a system that the conversion to Western moved right to
// make room for its staff header goes back to the columns it was typed in.
#include <algorithm>
#include <vector>

#include "convert/modTQConvertW2J.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQMainView.h"

void TConvertW2J::GiveBackHeaderRoom(int firstRow, int lastRow, int endCol, const THeaderRoom& room) {
    TMainView* view = MainView();
    if (!view || firstRow < 0 || lastRow < firstRow)
        return;
    const int cols = view->Cols;
    const bool twin = view->HasJianpuPage();
    // Only rows of the command's range change (the selected rows' undo step
    // holds those).
    const int top = std::max(view->SelRow0, 0);
    const int bottom = std::min(view->SelRow1, view->Rows - 1);

    // The row-end bar line goes back after the last bar, where it was typed
    // (or after the row's last cell, where the notes' dashes took more room).
    if (room.rowEnd >= 0 && endCol > room.rowEnd && endCol < cols) {
        int to = room.rowEnd;
        for (int r = firstRow; r <= lastRow; ++r)
            if (const TCellRow* cells = CvtGridRow(0, r))
                for (int c = std::min(endCol, static_cast<int>(cells->size())) - 1; c >= to; --c)
                    if (!IsEmptyCell((*cells)[static_cast<size_t>(c)])) {
                        to = c + 1;
                        break;
                    }
        for (int r = firstRow; r <= lastRow && to < endCol; ++r) {
            TCellRow* cells = CvtGridRow(0, r);
            if (!cells || endCol >= static_cast<int>(cells->size()))
                continue;
            TCell& end = (*cells)[static_cast<size_t>(endCol)];
            if (end.cellType != ctJianpu || end.Note != kRowEndCode)
                continue;
            TCell& back = (*cells)[static_cast<size_t>(to)];
            // A last bar line that stayed (a final double bar) ends the row.
            const TCell* last = to > 0 ? &(*cells)[static_cast<size_t>(to - 1)] : nullptr;
            if (last && IsBarLineCell(*last) && to - 1 >= room.rowEnd) {
                ResetCell(end);
            } else if (IsEmptyCell(back)) {
                back = end;
                ResetCell(end);
            }
        }
    }

    // The time signature goes back over the first staff: it stands on every
    // staff of the system, before the first sound.
    if (room.timeCol >= 0 && firstRow - room.timeRow >= top) {
        TCellRow* above = CvtGridRow(0, firstRow - room.timeRow);
        TCellRow* first = CvtGridRow(0, firstRow);
        int at = -1;
        for (int c = 0; first && c < std::min(cols, static_cast<int>(first->size())) && at < 0; ++c) {
            const TCell& cell = (*first)[static_cast<size_t>(c)];
            if (IsJianpuSound(cell))
                break;
            if (IsTimeSignatureCell(cell))
                at = c;
        }
        if (above && at >= 0 && room.timeCol < static_cast<int>(above->size()) &&
            IsEmptyCell((*above)[static_cast<size_t>(room.timeCol)])) {
            const TCell time = (*first)[static_cast<size_t>(at)];
            (*above)[static_cast<size_t>(room.timeCol)] = time;
            for (int r = firstRow; r <= lastRow; ++r)
                if (TCellRow* cells = CvtGridRow(0, r))
                    if (at < static_cast<int>(cells->size()) && (*cells)[static_cast<size_t>(at)] == time)
                        ResetCell((*cells)[static_cast<size_t>(at)]);
        }
    }

    // The key text written over the header goes back into the key line, at
    // the row's start: the key and the time signature stand together, as
    // they were typed, however many rows stand between them and the notes.
    if (room.timeCol > 0 && room.timeRow >= 1 && firstRow - room.timeRow >= top) {
        TCellRow* over = CvtGridRow(0, firstRow - 1);
        TCellRow* keyLine = CvtGridRow(0, firstRow - room.timeRow);
        if (over && keyLine && !keyLine->empty() && IsEmptyCell(keyLine->front()))
            for (int c = 1; c < std::min(room.timeCol, static_cast<int>(over->size())); ++c) {
                TCell& key = (*over)[static_cast<size_t>(c)];
                if (!IsJianpuKeyTextCell(key))
                    continue;
                keyLine->front() = key;
                ResetCell(key);
                break;
            }
    }

    // The rows move back when the columns they came from are empty in every
    // one of them (the header's, now the clef has gone).
    const int lastMoved = lastRow + room.lyricRows;
    if (room.shift <= 0 || lastMoved > bottom)
        return;
    const std::vector<TCellRow*> rows = CvtSystemRows(firstRow, lastMoved, twin);
    for (const TCellRow* cells : rows)
        for (int c = room.from; c < room.from + room.shift; ++c)
            if (c >= static_cast<int>(cells->size()) || !IsEmptyCell((*cells)[static_cast<size_t>(c)]))
                return;
    // The ties kept over the first staff go with it; those of the next staff,
    // in the last row that moves, stay over their notes.
    const std::vector<TSecondMark> nextMarks = CvtTakeSecondMarks(lastMoved, cols);
    const std::vector<TSecondMark> ownMarks = firstRow >= 1 && !IsMusicRow(firstRow - 1)
                                                  ? CvtTakeSecondMarks(firstRow - 1, cols)
                                                  : std::vector<TSecondMark>();
    for (TCellRow* cells : rows) {
        const int last = CvtLastFilledColumn(*cells, cols);
        CvtShiftCellsLeft(*cells, room.from + room.shift, last, room.shift);
    }
    CvtPutSecondMarks(lastMoved, nextMarks, 0);
    CvtPutSecondMarks(firstRow - 1, ownMarks, -room.shift);
    // The signs over the first staff's notes go back with them.
    std::vector<int> signRows = CvtSignRowsAbove(firstRow, cols);
    signRows.erase(std::remove_if(signRows.begin(), signRows.end(), [top](int r) { return r < top; }), signRows.end());
    if (const TCellRow* staff = CvtGridRow(0, firstRow))
        CvtMoveSignsWithStaff(signRows, *staff, room.from + room.shift, cols - 1, -room.shift);
}

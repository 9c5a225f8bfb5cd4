/*
 * Draws one beam joining beamable notes on two rows of a grand staff. DrawCrossStaffGroup, called
 * at the end mark of the lower row, finds the other row and its start from that cell's dot and UL.
 * It then gathers, column by column, each beamable note of both rows, forces its stem direction on
 * a copy, and computes where the stem meets the beam and where it leaves the head. It slants the
 * beam, fills the main beam, adds secondary levels 5 to 9, and draws each stem to its lengthened
 * beam end. The group's ext vector carries stem lengthening from one level to the next, so the
 * levels run in rising order before any stem is drawn.
 */
#include "render/modTQCrossStaff.h"

#include <algorithm>
#include <cmath>

#include "model/modTQCellAccess.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "render/modTQCrossStaff.h"
#include "render/modTQNoteHint.h"
#include "render/modTQUnits.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawShrink.h"
#include "render/modTQWestStaff.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {

float XUnit() {
    return static_cast<float>(MainView()->GetCellWidth());
}
float YUnit() {
    return static_cast<float>(MainView()->GetCellHeight());
}

bool InGrid(int col, int row) {
    const TMainView* mv = MainView();
    return col >= 0 && col < mv->Cols && row >= 0 && row < mv->Rows;
}

// A copy of the grid cell; false (reset) outside the grid.
bool GridCopy(TCell& cell, int col, int row) {
    if (!InGrid(col, row)) {
        ResetCell(cell);
        return false;
    }
    return GetCell(cell, col, row, -1, -1);
}

TPoint AsPoint(const TDrawParam& p) {
    return {p.x, p.y};
}

} // namespace

int FindCrossStaffEndCol(TDrawEngine*, int col, int row) {
    // InGrid(0, row) checks only the row. A negative col, or a row off the grid, gives -1.
    if (col < 0 || !InGrid(0, row))
        return -1;
    TCell c;
    for (int k = col; k < MainView()->Cols; ++k) {
        GridCopy(c, k, row);
        if (c.option & kOptCrossBeamEnd)
            return k;
        // A cross-staff start at col itself does not stop the scan, but a beam start does, even at
        // col.
        if ((c.option & kOptBeamStart) || (k > col && (c.option & kOptCrossBeamStart)))
            return -1;
    }
    return -1;
}

bool PrepareCrossStaffNote(TDrawEngine*, TCell& cell, int side) {
    // A cell that fails any test keeps its stem bits and is left out of the group.
    if (!IsWestNoteCell(cell, 1) || cell.cellType != ctWestern || !IsFlaggedWestNoteCode(cell.Note))
        return false;
    // The bit is changed on the caller's copy only.
    if (side == -1)
        cell.option &= ~kOptStemUp;
    else
        cell.option |= kOptStemUp;
    return true;
}

bool GetCrossStaffStemPoints(TDrawEngine* d, const TCell& cell, TDrawParam& beam, TDrawParam& stem, int col,
                             int row, int yMid, int side) {
    const float X = XUnit();
    // The note stands on its own staff, at that staff's size, whichever row
    // of the group is being drawn; its row's top where the page puts it.
    const float Y = static_cast<float>(MainView()->GetCellHeightAt(WestStaffSizeAt(col, row)));
    beam.col = stem.col = col;
    beam.row = stem.row = row;
    // h is the row's top where the page puts it, plus 0.58 of the staff-size height, moved down by
    // yAdj steps as the mark offset gives for a Western row.
    const float h = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit()) + 0.58f * Y +
                    MarkOffsetDownPixels(*d, cell, col, row, true) * cell.yAdj;
    // Where the note was drawn: moved by the writer's offset and by the room
    // the page pushed it right by in its cell.
    const float x0 = static_cast<float>(d->GetLeftMarginPx()) + X * static_cast<float>(col) + WestCellOffset(cell, col, row) +
                     d->WestPlaceOf(col, row).moved;
    // The forced direction has to match the side. A note whose stem direction does not match its
    // side gets false and drops out of the group.
    const bool up = IsStemFlipped(cell);
    // For an end-row note (-2), the stem runs from 0.08 of a height above h to the beam at yMid,
    // at 0.55 of a width, scaled by fontSizeR.
    if (side == -2 && up) {
        beam.y = yMid;
        stem.y = RoundToInt(h - 0.08f * Y);
        beam.x = stem.x = RoundToInt(x0 + 0.55f * X * cell.fontSizeR);
        return true;
    }
    if (side == -1 && !up) {
        // For an other-row note (-1), the stem point rises by the sum of the chord's intervals in
        // StepPixels steps (intervals 2 and 2 give 4 steps), and then by 0.05 of a height.
        int sum = 0;
        for (const TWestChord& item : cell.westChordArray())
            sum += item.interval;
        beam.y = yMid;
        stem.y = RoundToInt(h - StepPixels(Y) * static_cast<float>(sum) - 0.05f * Y);
        beam.x = stem.x = RoundToInt(x0 + 0.2f * X * cell.fontSizeR);
        return true;
    }
    return false;
}

void SlantCrossStaffBeam(std::vector<TDrawParam>& beam, const std::vector<TDrawParam>& stem) {
    const size_t n = std::min(beam.size(), stem.size());
    if (n < 2)
        return;
    const size_t last = n - 1;
    // Stems with equal first and last x leave the beam alone, so the slope never divides by zero.
    if (stem[last].x == stem[0].x)
        return;
    const float s =
        static_cast<float>(stem[last].y - stem[0].y) / static_cast<float>(stem[last].x - stem[0].x);
    // Only slopes steeper than 0.6 are flattened; gentler beams keep their ends.
    if (std::fabs(s) <= 0.6f)
        return;
    const float w = static_cast<float>(beam[last].x - beam[0].x);
    // A falling slope puts both ends about the last end's y: a beam 100 wide puts the first end 3
    // pixels lower and the last end 3 higher.
    if (s < 0) {
        const int y = beam[last].y;
        beam[0].y = static_cast<int>(static_cast<float>(y) + w * 0.06f * 0.5f);
        beam[last].y = static_cast<int>(static_cast<float>(y) - w * 0.06f * 0.5f);
    } else {
        // Otherwise the first end rises by 0.05 of the width, and the last end lies 0.05 of the
        // width below the new first: width 100 with the first end at 200 gives 195 and 200.
        beam[0].y = static_cast<int>(static_cast<float>(beam[0].y) - w * 0.1f * 0.5f);
        beam[last].y = static_cast<int>(static_cast<float>(beam[0].y) + w * 0.1f * 0.5f);
    }
    const TPoint p0 = AsPoint(beam[0]);
    const TPoint p1 = AsPoint(beam[last]);
    // Inner points move onto the straight line between the new ends.
    for (size_t i = 1; i < last; ++i)
        beam[i].y = InterpolateInt(p0, p1, beam[i].x);
}

void FillCrossStaffBeam(TDrawEngine* d, TDrawParam first, TDrawParam last, const TCell& cell) {
    const TMainView* mv = MainView();
    const float X = XUnit();
    const float Y = YUnit();
    // t is the beam's depth, 0.14 of a height scaled by fontSizeR and at least 1; the quad spans
    // from y + dd down to y + t.
    const int t = static_cast<int>(std::max(1.0f, std::floor(Y * 0.14f * cell.fontSizeR)));
    const int dd = static_cast<int>(Y * 0.02f);
    // At zoom 2 or more, the right end is pulled in by 0.6 of the zoom: zoom 2.5 gives 1 pixel.
    const int e = mv->Zoom >= 2.0 ? static_cast<int>(mv->Zoom * 0.6) : 0;
    // The right edge passes the last stem's x by the stem width plus 0.04 of a width.
    const float xr = static_cast<float>(last.x) + 0.04f * X - static_cast<float>(e) +
                     static_cast<float>(GetStemWidth(d, cell));
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    const std::vector<TPoint> quad = {{first.x, first.y + dd},
                                      {first.x, first.y + t},
                                      {RoundToInt(xr), last.y + t},
                                      {RoundToInt(xr), last.y + dd}};
    FillShapeOutline(quad, 3, PolygonOutline(quad));
    SetBrushStyle(bsClear);
}

int DrawCrossStaffBeamSegment(TDrawEngine* d, int level, int a, int b, const std::vector<TDrawParam>& beam,
                              bool lower, const TCell& cell, std::vector<int> ext) {
    const float X = XUnit();
    const float Y = YUnit();
    const int n = static_cast<int>(beam.size());
    if (n == 0 || a < 0 || b >= n || a > b)
        return 0;
    TDrawParam A = beam[static_cast<size_t>(a)];
    TDrawParam B = beam[static_cast<size_t>(b)];
    if (a == b) {
        // A short beam: half the way to the neighbour, at most half a column; half a
        // column when the group has no neighbour.
        float w = 0.5f * X;
        if (a == 0 && n > 1)
            w = std::min(0.5f * static_cast<float>(beam[1].x - beam[0].x), 0.5f * X);
        else if (a > 0)
            w = std::min(0.5f * static_cast<float>(beam[static_cast<size_t>(a)].x -
                                                   beam[static_cast<size_t>(a - 1)].x),
                         0.5f * X);
        // The first note's stub points right and any other note's points left; its y lies on the
        // line between the beam's ends.
        A.x = a == 0 ? static_cast<int>(static_cast<float>(A.x) + w)
                     : static_cast<int>(static_cast<float>(A.x) - w);
        A.y = InterpolateInt(AsPoint(beam.front()), AsPoint(beam.back()), A.x);
    }
    const float dir = lower ? 1.0f : -1.0f;
    // o places this level 1.5/8 of a height per level above 4, down for a lower run and up
    // otherwise: level 6, height 16, fontSizeR 1, upper run gives -6.
    int o = static_cast<int>(Y * static_cast<float>(level - 4) * 0.125f * 1.5f * dir * cell.fontSizeR);
    // An upward offset is reduced by the lengthening already recorded for the run's first note.
    if (o < 0 && ext[static_cast<size_t>(a)] > 0)
        o += ext[static_cast<size_t>(a)];
    A.y += o;
    B.y += o;
    // A stub pointing left can put A right of B; the swap keeps the first fill point on the left.
    if (A.x > B.x)
        std::swap(A, B);
    FillCrossStaffBeam(d, A, B, cell);
    return o;
}

void RecordCrossStaffStemExtensions(int o, const std::vector<int>& sides, int a, int b, bool lower,
                                    std::vector<int>& ext) {
    for (int i = a; i <= b && i < static_cast<int>(sides.size()) && i < static_cast<int>(ext.size()); ++i) {
        // Upper runs lengthen end-row (-2) stems by 1.1 times the offset; lower runs lengthen
        // other-row (-1) stems by the offset itself.
        if (!lower && sides[static_cast<size_t>(i)] == -2)
            ext[static_cast<size_t>(i)] = static_cast<int>(static_cast<float>(o) * 1.1f);
        else if (lower && sides[static_cast<size_t>(i)] == -1)
            ext[static_cast<size_t>(i)] = o;
    }
}

bool DrawCrossStaffBeamLevel(TDrawEngine* d, int level, TCrossStaffGroup& group) {
    // One entry per gathered note, in gathering order, so that a column with
    // notes in both rows keeps the entries in step with the points.
    const size_t n = group.cells.size();
    std::vector<int> flags(n), sides(n);
    for (size_t i = 0; i < n; ++i) {
        // A note takes part in a level when its Note code is at least the level.
        flags[i] = group.cells[i].Note >= level ? 1 : 0;
        // Points on targetRow belong to the other row (-1); all the rest belong to the end row
        // (-2).
        sides[i] = group.beam[i].row == group.targetRow ? -1 : -2;
    }
    bool drawn = false;
    size_t i = 0;
    while (i < n) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < n && flags[j + 1])
            ++j;
        // The run's side comes from its last note. The reference cell, read at fromCol, supplies
        // fontSizeR and the stem width.
        const bool lower = sides[j] == -2;
        TCell ref;
        GridCopy(ref, group.fromCol, lower ? group.beam[j].row : group.targetRow);
        const int o = DrawCrossStaffBeamSegment(d, level, static_cast<int>(i), static_cast<int>(j),
                                                group.beam, lower, ref, group.ext);
        // A single-note stub records no lengthening.
        if (j > i)
            RecordCrossStaffStemExtensions(o, sides, static_cast<int>(i), static_cast<int>(j), lower,
                                           group.ext);
        drawn = true;
        i = j + 1;
    }
    // False when no note reaches the level, which ends the caller's level loop.
    return drawn;
}

void DrawCrossStaffStem(TDrawEngine* d, const TDrawParam& beam, const TDrawParam& stem, const TCell& cell) {
    const int w = GetStemWidth(d, cell);
    // The fill always starts at the higher point and runs down: from beam to stem when flipped,
    // from stem to beam otherwise.
    if (IsStemFlipped(cell))
        FillBar(static_cast<float>(beam.x), static_cast<float>(beam.y), w, stem.y - beam.y, -1);
    else
        FillBar(static_cast<float>(stem.x), static_cast<float>(stem.y), w, beam.y - stem.y, -1);
    SetPenWidthScaled(0.027f);
}

void DrawCrossStaffGroup(TDrawEngine* d, int startCol, int endCol, int row) {
    const float X = XUnit();
    // Rows stand where the page puts them, whatever the size of the run the
    // group's last note is drawn in.
    const float rowPitch = static_cast<float>(d->GetBaseYUnit());
    TCell end;
    if (!GridCopy(end, endCol, row))
        return;
    // With the end cell at row 5, column 10, dot -1 and UL -3 give row 4, column 7.
    const int targetRow = row + end.dot;
    const int targetCol = endCol + end.UL;
    // A link off the page grid (a damaged file) has no upper part.
    const bool upper = InGrid(targetCol, targetRow) && targetRow != row;
    const int upperEnd = upper ? FindCrossStaffEndCol(d, targetCol, targetRow) : -1;
    // yMid is the boundary between the two rows: margin 20, pitch 40 and rows 4 and 5 give 20 + 40
    // * 10 * 0.5 = 220, the top of row 5.
    const int yMid = static_cast<int>(static_cast<float>(d->GetTopMarginPx()) +
                                      rowPitch * static_cast<float>(targetRow + row + 1) * 0.5f);
    // The range covers both rows' parts, clipped to the grid; an upperEnd of -1 leaves endCol as
    // the right bound.
    const int from = std::max(0, upper ? std::min(targetCol, startCol) : startCol);
    const int to = std::min(MainView()->Cols - 1, std::max(upperEnd, endCol));

    TCrossStaffGroup g;
    g.targetRow = targetRow;
    g.fromCol = from;
    for (int c = from; c <= to; ++c) {
        TCell cell;
        TDrawParam b, s;
        // In each column the other row's note is gathered before the end row's, so a column with
        // both gives two entries in that order.
        if (upper && GridCopy(cell, c, targetRow) && PrepareCrossStaffNote(d, cell, -1) &&
            GetCrossStaffStemPoints(d, cell, b, s, c, targetRow, yMid, -1)) {
            g.beam.push_back(b);
            g.stem.push_back(s);
            g.cells.push_back(cell);
        }
        if (GridCopy(cell, c, row) && PrepareCrossStaffNote(d, cell, -2) &&
            GetCrossStaffStemPoints(d, cell, b, s, c, row, yMid, -2)) {
            // End-row points move right by 0.23 of a width after their stem points are computed.
            b.x = static_cast<int>(static_cast<float>(b.x) + 0.23f * X);
            s.x = static_cast<int>(static_cast<float>(s.x) + 0.23f * X);
            g.beam.push_back(b);
            g.stem.push_back(s);
            g.cells.push_back(cell);
        }
    }
    if (g.cells.empty())
        return;
    SlantCrossStaffBeam(g.beam, g.stem);
    // kOptHideStem on the end cell suppresses the main beam and every secondary level; each stem
    // still checks its own note's bit.
    const bool noStems = (end.option & kOptHideStem) != 0;
    if (!noStems)
        FillCrossStaffBeam(d, g.beam.front(), g.beam.back(), g.cells.front());
    g.ext.assign(g.cells.size(), 0);
    if (!noStems) {
        for (int level = 5; level <= 9; ++level)
            if (!DrawCrossStaffBeamLevel(d, level, g))
                break;
    }
    // Beam ends take the recorded lengthening only after all levels, since each level reads ext
    // while drawing.
    for (size_t i = 0; i < g.cells.size(); ++i)
        g.beam[i].y += g.ext[i];
    // Each stem is its own note's ink, though the group's last cell draws it.
    for (size_t i = 0; i < g.cells.size(); ++i) {
        const TCell& cell = g.cells[i];
        OwnSmallNote(g.beam[i].col, g.beam[i].row, 0);
        if (!(cell.option & kOptHideStem))
            DrawCrossStaffStem(d, g.beam[i], g.stem[i], cell);
        // The stem's beam end is stored as stemEndY in the note's Western place, where the engine
        // has one.
        if (InGrid(g.beam[i].col, g.beam[i].row))
            if (TWestPlace* place = d->WestPlaceAt(g.beam[i].col, g.beam[i].row))
                place->stemEndY = g.beam[i].y;
        if (cell.option & kOptNoteNameHint)
            DrawNoteNameHint(d, g.beam[i].col, g.beam[i].row);
    }
}

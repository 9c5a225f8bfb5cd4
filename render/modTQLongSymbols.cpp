// The spanning-mark dispatcher: the common checks of a mark's start cell and
// the drawer of each kind. DrawLongSymbol is declared in
// render/modTQNotationApi.h.
#include <algorithm>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "render/modTQJianpuSlur.h"
#include "render/modTQMarkArrows.h"
#include "render/modTQMarkBraces.h"
#include "render/modTQMarkLines.h"
#include "render/modTQMarkOctave.h"
#include "render/modTQMarkWaves.h"
#include "render/modTQNotationApi.h"
#include "render/modTQSymbolDrawers.h"
#include "render/modTQWestStaff.h"
#include "render/modTQWestSlur.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"

namespace {

// The kinds drawn as a curve from the cell to its end column.
bool IsCurveKind(int kind) {
    return kind == mkSlur || kind == mkSlurToRowEnd || kind == mkSlurFromRowStart || kind == mkArrowEndSlur ||
           kind == mkTupletSlur || kind == mkThreePointSlur || kind == mkArrowStartSlur;
}

// The form of the curve a Jianpu row's cell draws for its mark kind: an
// elliptic crescent (halfMode 0 whole, 1 the first half of a curve cut at a
// row end, -1 the second) or a crescent through three points; false for a
// kind that draws no curve there.
bool JianpuCurveForm(int kind, int& elliptic, int& halfMode) {
    elliptic = kind == mkThreePointSlur ? 0 : 1;
    halfMode = kind == mkSlurToRowEnd ? 1 : kind == mkSlurFromRowStart ? -1 : 0;
    return IsCurveKind(kind);
}

void DrawJianpuCurve(TDrawEngine* d, float x, float y, int col, int row, int kind) {
    int elliptic = 1, halfMode = 0;
    if (JianpuCurveForm(kind, elliptic, halfMode))
        DrawConnectSlur(d, x, y, col, row, elliptic, halfMode);
}

// The y a hairpin's drawer starts from when a note carries it: the wedge
// stands over the notes it spans, a half space clear of their ink (heads,
// stems going up and the staff's top line; digits and their octave dots),
// not through them. Any other start cell keeps y.
float HairpinOverNotes(TDrawEngine* d, const TCell& cell, int col, int row, float y, bool open) {
    const bool west = IsWestNoteCell(cell, 1);
    if (!west && !(cell.cellType == ctJianpu && IsJianpuSound(cell)))
        return y;
    const float H = static_cast<float>(MainView()->GetCellHeight());
    const float rowTop = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit());
    float top = west ? rowTop : rowTop + 0.2f * H;
    for (int c = col; c <= std::max<int>(col, cell.iEnd); ++c) {
        const TCell* note = MarkCellAt(c, row);
        if (!note)
            break;
        if (west && IsWestNoteCell(*note, 1)) {
            std::vector<int> heads;
            GetChordPositions(*note, heads);
            // A step is an eighth of a row, a space a quarter.
            for (const int p : heads)
                top = std::min(top, rowTop + (0.5f + 0.125f * static_cast<float>(p) - 0.25f * WestHeadReach()) * H);
            const int stemEnd = d->WestPlaceOf(c, row).stemEndY;
            if (IsStemFlipped(*note) && note->Note >= kWestHalf && stemEnd > 0)
                top = std::min(top, static_cast<float>(stemEnd));
        }
    }
    // Over Jianpu notes: their upper octave dots where the note drawer puts
    // them.
    if (!west && !MeasuringInk())
        for (const TInkBox& dots : UpperOctaveDotsInk(d, col, std::max<int>(col, cell.iEnd), row, rowTop))
            top = std::min(top, dots.top);
    // A slur or tie over the digits: the wedge stands over its ink where it
    // spans the wedge's notes.
    if (!west) {
        const float W = static_cast<float>(MainView()->GetCellWidth());
        const float from = static_cast<float>(d->GetLeftMarginPx()) + static_cast<float>(col) * W;
        const float to = from + static_cast<float>(std::max<int>(col, cell.iEnd) - col + 1) * W;
        auto over = [&](int c, int r, int kind) {
            int elliptic = 1, halfMode = 0;
            float inkTop = 0.0f;
            if (JianpuCurveForm(kind, elliptic, halfMode) &&
                ConnectSlurInkTop(d, c, r, elliptic, halfMode, from, to, inkTop))
                top = std::min(top, inkTop);
        };
        for (int c = std::max(0, col - 16); c <= std::max<int>(col, cell.iEnd); ++c) {
            const TCell* here = MarkCellAt(c, row);
            const TCell* above = row > 0 ? MarkCellAt(c, row - 1) : nullptr;
            if (here && here->markType != kNoMarkType && here->iEnd >= col)
                over(c, row, here->markType);
            // a note that carries a mark of its own has its tie in the row above
            if (above && above->markType == mkSlur && above->iEnd >= col && here && here->markType != kNoMarkType)
                over(c, row - 1, mkSlur);
        }
    }
    return top - 0.125f * H - HairpinReachBelow(cell, open) * H;
}

// Slurs, ties, tuplet curves and hairpins; false for any other kind.
bool DrawCurveOrHairpinMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    switch (kind) {
    case mkSlur: {
        const TCell* end = MarkCellAt(cell.iEnd, row);
        // A note that carries a mark of its own has its tie in the row above,
        // where playback reads it too: drawn as that note's tie.
        const TCell* note = MarkCellAt(col, row + 1);
        const TCell* noteEnd = MarkCellAt(cell.iEnd, row + 1);
        if (IsWestNoteCell(cell, 1) || (end && IsWestNoteCell(*end, 1))) {
            DrawWestSlurMark(d, x, col, row, cell, true);
        } else if (note && noteEnd && IsWestNoteCell(*note, 1) && note->markType != kNoMarkType &&
                   IsWestNoteCell(*noteEnd, 1)) {
            const TCell tied = KeptCurveOnNote(cell, *note);
            // Its ink is the note's, as the tie a note carries itself.
            if (TCanvas* canvas = MainView()->OutCanvas)
                canvas->SetOwner(col, row + 1);
            DrawWestSlurMark(d, x, col, row + 1, tied, true);
            if (TCanvas* canvas = MainView()->OutCanvas)
                canvas->SetOwner(col, row);
        } else {
            DrawJianpuCurve(d, x, y, col, row, kind);
        }
        return true;
    }
    case mkSlurToRowEnd:
    case mkSlurFromRowStart:
        DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case mkCrescendo:
    case mkDecrescendo:
        DrawHairpinMark(d, x, HairpinOverNotes(d, cell, col, row, y, false), col, row, cell, kind - mkCrescendo);
        return true;
    case mkOpenCrescendo:
    case mkOpenDecrescendo:
        DrawOpenHairpinMark(d, x, HairpinOverNotes(d, cell, col, row, y, true), col, row, cell, kind - mkOpenCrescendo);
        return true;
    case mkArrowEndSlur:
    case mkArrowStartSlur:
        DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case mkTupletSlur:
        if (IsWestNoteCell(cell, 1))
            DrawWestSlurMark(d, x, col, row, cell, true);
        else
            DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case mkThreePointSlur:
        if (IsWestNoteCell(cell, 1))
            DrawWestSlurMark(d, x, col, row, cell, false);
        else
            DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case mkTupletBracket:
        if (IsWestNoteCell(cell, 1) || IsWestRestCell(cell))
            DrawWestTupletMark(d, x, col, row, false);
        else
            DrawBracketMark(d, x, y, cell, 0, col, row, 2);
        return true;
    default:
        return false;
    }
}

// Arrows, strokes and straight lines; false for any other kind.
bool DrawArrowOrLineMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    switch (kind) {
    case mkSlantArrowUp:
        DrawSlantArrowMark(d, x, y, col, row, cell, 2, false);
        return true;
    case mkSlantArrowDown:
        DrawSlantArrowMark(d, x, y, col, row, cell, 1, false);
        return true;
    case mkCurvedArrowBowLeft:
    case mkCurvedArrowBowRight:
        DrawCurvedArrowMark(d, x, y, col, row, cell, kind == mkCurvedArrowBowLeft ? 1 : 0, 0.0f);
        return true;
    case mkHookArrow:
        DrawHookArrowMark(d, x, y, col, row, cell);
        return true;
    case mkVerticalArrow:
    case mkVerticalArrowCrossed:
        DrawVerticalArrowMark(d, x, y, col, row, cell, kind == mkVerticalArrowCrossed);
        return true;
    case mkCurvedArrowPair: {
        const float n = static_cast<float>(cell.iEnd - col + 1);
        DrawCurvedArrowMark(d, x, y, col, row, cell, 0, -0.3f * n);
        DrawCurvedArrowMark(d, x, y, col, row, cell, 1, 0.3f * n);
        return true;
    }
    case mkDownTailImage:
        DrawDownTailImageMark(d, x, y, cell, col, row);
        return true;
    case mkStraightLine:
        DrawStraightLineMark(d, x, y, col, row, cell, 2);
        return true;
    case mkTwoStrokes:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 2);
        return true;
    case mkSlantArrowUpHatched:
        DrawSlantArrowMark(d, x, y, col, row, cell, 2, true);
        return true;
    case mkSlantArrowDownHatched:
        DrawSlantArrowMark(d, x, y, col, row, cell, 1, true);
        return true;
    case mkDottedLine:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 1);
        return true;
    case mkSolidLine:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 0);
        return true;
    case mkThreeStrokes:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 3);
        return true;
    case mkOneStroke:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 1);
        return true;
    case mkDashedVerticalLine:
        DrawVerticalLineMark(d, x, y, col, row, cell, true);
        return true;
    case mkDashedLine:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 2);
        return true;
    case mkSlantArrowBothHeads:
        DrawSlantArrowMark(d, x, y, col, row, cell, 3, false);
        return true;
    case mkHalfArrowEnd:
        DrawHalfArrowMark(d, x, y, col, row, cell, 1);
        return true;
    case mkHalfArrowStart:
        DrawHalfArrowMark(d, x, y, col, row, cell, 0);
        return true;
    case mkHookedLine:
        DrawHookedLineMark(d, x, y, col, row, cell);
        return true;
    case mkDashedHookLine:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 3);
        return true;
    default:
        return false;
    }
}

// Wavy lines, trills, arpeggios and glissandi; false for any other kind.
bool DrawWaveOrTrillMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    // An arpeggio stands beside its note where the drawing moved the note.
    if (IsArpeggioMark(kind)) {
        const float moved = IsWestNoteCell(cell, 1) ? WestPlaceOf(col, row).moved : 0.0f;
        DrawArpeggioMark(d, x + moved, y, col, row, cell);
        return true;
    }
    switch (kind) {
    case mkZigzagLine:
    case mkZigzagArrow:
    case mkZigzagLinePlain:
        DrawWavyLineMark(d, x, y, col, row, cell, kind, false);
        return true;
    case mkTrillLine:
        DrawTrillLineMark(d, x, y, col, cell, 0);
        return true;
    case mkTrillLineArrowStart:
        DrawTrillLineMark(d, x, y, col, cell, -1);
        return true;
    case mkTrillLineArrowEnd:
        DrawTrillLineMark(d, x, y, col, cell, 1);
        return true;
    case mkTrillLineArrowEnd2:
        DrawTrillLineMark(d, x, y, col, cell, 2);
        return true;
    case mkTrillLineArrowStart2:
        DrawTrillLineMark(d, x, y, col, cell, -2);
        return true;
    case mkTrillWave:
        if (MusicFontInstalled("Toccata"))
            DrawTrillWaveGlyphs(d, x, y, col, cell, false);
        else
            DrawTrillLineMark(d, x, y, col, cell, 0);
        return true;
    case mkLargeTrillWave:
        if (MusicFontInstalled("Toccata"))
            DrawTrillWaveGlyphs(d, x, y, col, cell, true);
        return true;
    case mkGlissando:
    case mkLargeGlissando:
        if (MusicFontInstalled("Toccata"))
            DrawGlissGlyphMark(d, x, y, col, row, cell, kind == mkLargeGlissando);
        return true;
    default:
        return false;
    }
}

// Brackets, braces, boxes, octave lines, voltas and multi-rests; false for
// any other kind.
bool DrawBracketOrLineSpanMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    switch (kind) {
    case mkBracket:
    case mkBracketStartHook:
    case mkBracketEndHook:
        DrawBracketMark(d, x, y, cell, kind - mkBracket, col, row, 0);
        return true;
    case mkOctave8Up:
    case mkOctave8UpOpen:
    case mkOctave8Down:
    case mkOctave8DownOpen:
        DrawOctaveLineMark(d, x, col, row, cell, kind - mkOctave8Up, false);
        return true;
    case mkOctave15Up:
    case mkOctave15UpOpen:
    case mkOctave15Down:
    case mkOctave15DownOpen:
        DrawOctaveLineMark(d, x, col, row, cell, kind - mkOctave15Up, true);
        return true;
    case mkVoltaFirstClosed:
    case mkVoltaFirst:
    case mkVoltaSecond:
        DrawVoltaMark(d, x, col, row, cell);
        return true;
    case mkMultiRest:
        DrawMultiRestMark(d, x, y, cell, col, row);
        return true;
    case mkRingBracket:
        DrawRingBracketMark(d, x, y, cell, col, row);
        return true;
    case mkCurlyBrace:
    case mkClosingCurlyBrace:
        // a brace ends at or below its own row
        if (cell.jEnd >= row)
            DrawCurlyBraceMark(d, x, y, col, row, cell, false, kind == mkClosingCurlyBrace);
        return true;
    case mkStartBracketWithBar:
    case mkStartBracket:
        DrawStartBracketMark(d, x, y, col, row, cell, kind == mkStartBracketWithBar);
        return true;
    case mkSystemBracket:
        DrawSystemBracketMark(d, x, y, col, row, cell);
        return true;
    case mkStaffBraceWithBar:
    case mkStaffBrace:
        if (cell.jEnd >= row && cell.jEnd <= MainView()->Rows)
            DrawStaffBraceMark(d, x, y, col, row, cell, kind == mkStaffBraceWithBar);
        return true;
    case mkSquareBracket:
        DrawSquareBracketMark(d, x, y, col, row, cell);
        return true;
    case mkRoundBracket:
    case mkRoundBracketStart:
    case mkRoundBracketEnd:
        DrawRoundBracketMark(d, x, y, cell, kind - mkRoundBracket, col, row);
        return true;
    case mkBox:
    case mkHalfBox:
        DrawBoxMark(d, x, y, col, row, cell, kind == mkHalfBox);
        return true;
    case mkLeftLenticularBracket:
        DrawLeftLenticularBracket(d, x, y, col, row);
        return true;
    case mkRightLenticularBracket:
        DrawRightLenticularBracket(d, x, y, col, row);
        return true;
    case mkBarBracket:
        DrawBarBracketMark(d, col, row, x, y, cell);
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawLongSymbol(TDrawEngine* d, float x, float y, TCell& cell, int col, int row) {
    const int kind = cell.markType;
    if (kind == kNoMarkType)
        return;
    const bool graceChord = !cell.westChordArray().empty() && (cell.option & kOptGrace) != 0;
    if (IsGraceCell(cell) && !graceChord)
        return;
    SetPenColor(d->CurColor);
    if (kind < 0 || kind > mkLastMarkType)
        return;
    // Slurs and curves end in the row: no end column in the page, no curve.
    const bool curve = IsCurveKind(kind);
    if (curve && (cell.iEnd < 0 || cell.iEnd > MainView()->Cols))
        return;
    if (DrawCurveOrHairpinMark(d, x, y, cell, col, row, kind) || DrawArrowOrLineMark(d, x, y, cell, col, row, kind) ||
        DrawWaveOrTrillMark(d, x, y, cell, col, row, kind))
        return;
    // 11 to 19 and 32 to 37 (the palette's chord buttons): no mark.
    DrawBracketOrLineSpanMark(d, x, y, cell, col, row, kind);
}

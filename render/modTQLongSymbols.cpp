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

// The form of the curve a Jianpu row's cell draws for its mark kind: an
// elliptic crescent (halfMode 0 whole, 1 the first half of a curve cut at a
// row end, -1 the second) or a crescent through three points; false for a
// kind that draws no curve there.
bool JianpuCurveForm(int kind, int& elliptic, int& halfMode) {
    elliptic = kind == 81 ? 0 : 1;
    halfMode = kind == 2 ? 1 : kind == 3 ? -1 : 0;
    return kind == 1 || kind == 2 || kind == 3 || kind == 55 || kind == 56 || kind == 81 || kind == 94;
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
            if (IsStemFlipped(*note) && note->Note >= 2 && stemEnd > 0)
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
                over(c, row - 1, 1);
        }
    }
    return top - 0.125f * H - HairpinReachBelow(cell, open) * H;
}

// Slurs, ties, tuplet curves and hairpins; false for any other kind.
bool DrawCurveOrHairpinMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    switch (kind) {
    case 1: {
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
    case 2:
    case 3:
        DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case 7:
    case 8:
        DrawHairpinMark(d, x, HairpinOverNotes(d, cell, col, row, y, false), col, row, cell, kind - 7);
        return true;
    case 9:
    case 10:
        DrawOpenHairpinMark(d, x, HairpinOverNotes(d, cell, col, row, y, true), col, row, cell, kind - 9);
        return true;
    case 55:
    case 94:
        DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case 56:
        if (IsWestNoteCell(cell, 1))
            DrawWestSlurMark(d, x, col, row, cell, true);
        else
            DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case 81:
        if (IsWestNoteCell(cell, 1))
            DrawWestSlurMark(d, x, col, row, cell, false);
        else
            DrawJianpuCurve(d, x, y, col, row, kind);
        return true;
    case 86:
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
    case 20:
        DrawSlantArrowMark(d, x, y, col, row, cell, 2, false);
        return true;
    case 21:
        DrawSlantArrowMark(d, x, y, col, row, cell, 1, false);
        return true;
    case 22:
    case 23:
        DrawCurvedArrowMark(d, x, y, col, row, cell, kind == 22 ? 1 : 0, 0.0f);
        return true;
    case 24:
        DrawHookArrowMark(d, x, y, col, row, cell);
        return true;
    case 43:
    case 46:
        DrawVerticalArrowMark(d, x, y, col, row, cell, kind == 46);
        return true;
    case 59: {
        const float n = static_cast<float>(cell.iEnd - col + 1);
        DrawCurvedArrowMark(d, x, y, col, row, cell, 0, -0.3f * n);
        DrawCurvedArrowMark(d, x, y, col, row, cell, 1, 0.3f * n);
        return true;
    }
    case 60:
        DrawDownTailImageMark(d, x, y, cell, col, row);
        return true;
    case 63:
        DrawStraightLineMark(d, x, y, col, row, cell, 2);
        return true;
    case 48:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 2);
        return true;
    case 49:
        DrawSlantArrowMark(d, x, y, col, row, cell, 2, true);
        return true;
    case 50:
        DrawSlantArrowMark(d, x, y, col, row, cell, 1, true);
        return true;
    case 51:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 1);
        return true;
    case 52:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 0);
        return true;
    case 61:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 3);
        return true;
    case 62:
        DrawSlashStrokesMark(d, x, y, col, row, cell, 1);
        return true;
    case 64:
        DrawVerticalLineMark(d, x, y, col, row, cell, true);
        return true;
    case 89:
        DrawHorizontalLineMark(d, x, y, col, row, cell, 2);
        return true;
    case 90:
        DrawSlantArrowMark(d, x, y, col, row, cell, 3, false);
        return true;
    case 91:
        DrawHalfArrowMark(d, x, y, col, row, cell, 1);
        return true;
    case 92:
        DrawHalfArrowMark(d, x, y, col, row, cell, 0);
        return true;
    case 96:
        DrawHookedLineMark(d, x, y, col, row, cell);
        return true;
    case 99:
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
    case 26:
    case 27:
    case 31:
        DrawWavyLineMark(d, x, y, col, row, cell, kind, false);
        return true;
    case 38:
        DrawTrillLineMark(d, x, y, col, cell, 0);
        return true;
    case 44:
        DrawTrillLineMark(d, x, y, col, cell, -1);
        return true;
    case 45:
        DrawTrillLineMark(d, x, y, col, cell, 1);
        return true;
    case 97:
        DrawTrillLineMark(d, x, y, col, cell, 2);
        return true;
    case 98:
        DrawTrillLineMark(d, x, y, col, cell, -2);
        return true;
    case 65:
        if (MusicFontInstalled("Toccata"))
            DrawTrillWaveGlyphs(d, x, y, col, cell, false);
        else
            DrawTrillLineMark(d, x, y, col, cell, 0);
        return true;
    case 67:
        if (MusicFontInstalled("Toccata"))
            DrawTrillWaveGlyphs(d, x, y, col, cell, true);
        return true;
    case 69:
    case 70:
        if (MusicFontInstalled("Toccata"))
            DrawGlissGlyphMark(d, x, y, col, row, cell, kind == 70);
        return true;
    default:
        return false;
    }
}

// Brackets, braces, boxes, octave lines, voltas and multi-rests; false for
// any other kind.
bool DrawBracketOrLineSpanMark(TDrawEngine* d, float x, float y, TCell& cell, int col, int row, int kind) {
    switch (kind) {
    case 4:
    case 5:
    case 6:
        DrawBracketMark(d, x, y, cell, kind - 4, col, row, 0);
        return true;
    case 74:
    case 75:
    case 76:
    case 77:
        DrawOctaveLineMark(d, x, col, row, cell, kind - 74, false);
        return true;
    case 82:
    case 83:
    case 84:
    case 85:
        DrawOctaveLineMark(d, x, col, row, cell, kind - 82, true);
        return true;
    case 78:
    case 79:
    case 80:
        DrawVoltaMark(d, x, col, row, cell);
        return true;
    case 87:
        DrawMultiRestMark(d, x, y, cell, col, row);
        return true;
    case 88:
        DrawRingBracketMark(d, x, y, cell, col, row);
        return true;
    case 28:
    case 42:
        // a brace ends at or below its own row
        if (cell.jEnd >= row)
            DrawCurlyBraceMark(d, x, y, col, row, cell, false, kind == 42);
        return true;
    case 29:
    case 72:
        DrawStartBracketMark(d, x, y, col, row, cell, kind == 29);
        return true;
    case 30:
        DrawSystemBracketMark(d, x, y, col, row, cell);
        return true;
    case 71:
    case 73:
        if (cell.jEnd >= row && cell.jEnd <= MainView()->Rows)
            DrawStaffBraceMark(d, x, y, col, row, cell, kind == 71);
        return true;
    case 95:
        DrawSquareBracketMark(d, x, y, col, row, cell);
        return true;
    case 39:
    case 40:
    case 41:
        DrawRoundBracketMark(d, x, y, cell, kind - 39, col, row);
        return true;
    case 53:
    case 54:
        DrawBoxMark(d, x, y, col, row, cell, kind == 54);
        return true;
    case 57:
        DrawLeftLenticularBracket(d, x, y, col, row);
        return true;
    case 58:
        DrawRightLenticularBracket(d, x, y, col, row);
        return true;
    case 93:
        DrawBarBracketMark(d, col, row, x, y, cell);
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawLongSymbol(TDrawEngine* d, float x, float y, TCell& cell, int col, int row) {
    const int kind = cell.markType;
    if (kind == 0)
        return;
    const bool graceChord = !cell.westChordArray().empty() && (cell.option & kOptGrace) != 0;
    if (IsGraceCell(cell) && !graceChord)
        return;
    SetPenColor(d->CurColor);
    if (static_cast<uint32_t>(kind) > 99u)
        return;
    // Slurs and curves end in the row: no end column in the page, no curve.
    const bool curve = kind == 1 || kind == 2 || kind == 3 || kind == 55 || kind == 56 || kind == 81 || kind == 94;
    if (curve && (cell.iEnd < 0 || cell.iEnd > MainView()->Cols))
        return;
    if (DrawCurveOrHairpinMark(d, x, y, cell, col, row, kind) || DrawArrowOrLineMark(d, x, y, cell, col, row, kind) ||
        DrawWaveOrTrillMark(d, x, y, cell, col, row, kind))
        return;
    // 11 to 19 and 32 to 37 (the palette's chord buttons): no mark.
    DrawBracketOrLineSpanMark(d, x, y, cell, col, row, kind);
}

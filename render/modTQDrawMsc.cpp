// Images placed in the score, the page background, time signatures, tempo
// marks and the instrument marks of sound-effect cells.
#include "render/modTQDrawMsc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "render/modTQNotationApi.h"
#include "render/modTQSymbolDrawers.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQGlyphMap.h"
#include "platform/core/TQFiles.h"
#include "platform/gui/TQBitmap.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"
#include "render/modTQDrawWest.h"
#include "render/modTQInkMeasure.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

namespace {

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

// Image index (0..8) of the instrument pictures, by instrument number 0..128.
constexpr std::array<int8_t, 129> MakeInstrumentImages() {
    std::array<int8_t, 129> t{};
    const auto fill = [&t](int from, int to, int8_t image) {
        for (int n = from; n <= to; ++n)
            t[static_cast<size_t>(n)] = image;
    };
    fill(0, 23, 1);
    fill(24, 31, 4);
    fill(32, 45, 0);
    fill(46, 46, 5);
    fill(47, 47, 2);
    fill(48, 55, 0);
    fill(56, 59, 6);
    fill(60, 63, 7);
    fill(64, 67, 3);
    fill(68, 68, 8);
    fill(69, 69, 7);
    fill(70, 79, 8);
    fill(80, 94, 0);
    fill(95, 95, 4);
    fill(96, 103, 0);
    fill(104, 108, 4);
    fill(109, 109, 8);
    fill(110, 111, 0);
    fill(112, 127, 2);
    fill(128, 128, 0);
    return t;
}
constexpr std::array<int8_t, 129> kInstrumentImages = MakeInstrumentImages();

// A letter in place of a missing instrument picture, bold, in the font colour.
void InstrumentLetter(TDrawEngine* d, bool arial, float x, float y, const char* text, const TCell& cell,
                      float factor) {
    TCanvas* c = TargetCanvas(nullptr);
    const int style = c->Font.Style;
    SetFontStyle(fsBold);
    if (arial)
        d->DrawArialText(x, y, text, cell, factor);
    else
        d->DrawTimesText(x, y, text, cell, factor);
    SetFontStyle(style);
}

// A picture file stretched to (x, y, w, h); h 0 keeps its aspect ratio. Drawn
// in the current colour when that is not black: the recoloured copy beside the
// picture when there is one, else recoloured in memory. Nothing is written.
bool DrawPicture(TDrawEngine* d, float x, float y, float w, float h, const std::string& path) {
    std::string file = path;
    bool recolour = false;
    if (d->CurColor != 0) {
        const std::string ext = ExtractFileExt(path);
        const std::string copy = ChangeFileExt(path, "") + std::to_string(d->CurColor) + ext;
        if (FileExists(copy))
            file = copy;
        else
            recolour = true;
    }
    TBitmap picture;
    if (!TDrawBaseObj::LoadPictureFile(picture, file))
        return false;
    picture.SetTransparent(true);
    if (recolour)
        TDrawBaseObj::RecolourBitmap(picture, d->HidenLayerColor);
    const float pw = static_cast<float>(picture.Width()), ph = static_cast<float>(picture.Height());
    if (pw > 0.0f && ph > 0.0f && h == 0.0f)
        h = static_cast<float>(RoundToInt(ph * w / pw));
    StretchDrawGraphic(TRect{RoundToInt(x), RoundToInt(y), RoundToInt(x + w), RoundToInt(y + h)}, picture);
    return true;
}

// A text for the screen: score bytes decoded, or as they are.
std::string ForDisplay(const std::string& bytes) {
    if (auto text = DecodeForDisplay(bytes, csGB2312))
        return *text;
    return bytes;
}

} // namespace

int InstrumentImageIndex(int instrument) {
    if (instrument < 0 || instrument > 128)
        return -1;
    return kInstrumentImages[static_cast<size_t>(instrument)];
}

void DrawInstrumentMark(TDrawEngine* d, float x, float y, const TCell& cell) {
    const int n = cell.upNote;
    if (d->GetOutputKind() != 0 || n < 0 || n > 128)
        return;
    const float v = XUnit(), u = YUnit();
    SetFontColor(0x4040FF);
    SetBrushStyle(bsClear);
    const TRect box{static_cast<int>(x + 1.0f), static_cast<int>(y + 1.0f), static_cast<int>(x + v),
                    static_cast<int>(y + u)};
    const auto picture = [d](int index) -> const TBitmap* {
        const TBitmap* b = d->InstrumentBitmaps[static_cast<size_t>(index)].get();
        return b && b->Width() > 0 && b->Height() > 0 ? b : nullptr;
    };
    if (n == 128) {
        InstrumentLetter(d, true, x + 0.05f * v, y + 0.05f * u, "X", cell, 0.9f);
    } else if (n >= 112) {
        if (const TBitmap* b = picture(2))
            StretchDrawGraphic(box, *b);
        else
            InstrumentLetter(d, false, x - 0.02f * v, y + 0.05f * u, "D", cell, 0.9f);
    } else if (const TBitmap* b = picture(InstrumentImageIndex(n))) {
        StretchDrawGraphic(box, *b);
    } else {
        InstrumentLetter(d, false, x + 0.12f * v, y + 0.05f * u, "S", cell, 1.2f);
    }
    SetFontColor(0);
}

std::string FindPictureFile(const std::string& stored) {
    const TMainView* mv = MainView();
    // The stored file gone, the score's own copy of it comes before any file
    // of that name in the shared folders.
    if (ResolveStoredPath(stored, "").empty()) {
        const std::string own = mv->OwnPictureOf(stored);
        if (!own.empty() && FileExists(own))
            return own;
    }
    for (const std::string& folder :
         {mv->SavedImageFolder, ExtractFilePath(ToSlashes(mv->FileName)), mv->ProgramFolder}) {
        std::string found = ResolveStoredPath(stored, folder);
        if (!found.empty())
            return found;
    }
    return {};
}

void DrawInsertedImage(TDrawEngine* d, float x, float y, const TCell& cell) {
    if (cell.Text().empty())
        return;
    const float v = XUnit(), u = YUnit();
    const float k = 1.0f - (1.0f - cell.fontSizeR) * 0.2f;
    // An unset or damaged size is one column or one row.
    const float w = v * static_cast<float>(std::max<int>(1, cell.iEnd)) * k;
    const float h = u * static_cast<float>(std::max<int>(1, cell.jEnd)) * k;
    const std::string path = FindPictureFile(cell.Text());
    if (!path.empty() && DrawPicture(d, x, y, w, cell.shrinkRate == 1 ? h : 0.0f, path))
        return;
    if (d->GetOutputKind() != 0)
        return;
    TCanvas* c = TargetCanvas(nullptr);
    SetPenColor(0x0000FF);
    SetCanvasFont("Arial", -1, -1);
    SetFontSize(10.0f);
    SetFontColor(0x0000FF);
    c->Brush.Style = bsClear;
    CanvasTextOut(x + 0.5f * v, y + 0.3f * u, "Image File Missing:");
    CanvasTextOut(x + 0.5f * v, y + 1.2f * u, ForDisplay(cell.Text()));
    SetPenColor(d->CurColor);
    SetFontColor(0);
}

bool DrawPageBackground(TDrawEngine* d) {
    TMainView* mv = MainView();
    if (d->GetOutputKind() != 0 && CurLayer == 1)
        return false;
    const TLayer& layer = mv->PageSets[0];
    for (int page = std::min(mv->CurPage, static_cast<int>(layer.size()) - 1); page >= 0; --page) {
        if (!IsBackgroundImageCell(0, 0, 0, page))
            continue;
        const std::string& stored = layer[static_cast<size_t>(page)][0][0].Text();
        if (stored.empty())
            return false;
        float w = static_cast<float>(d->GetPageWidthPx());
        float h = static_cast<float>(d->GetPageHeightPx());
        if (d->GetOutputKind() == 1) {
            const TSize size = TargetCanvas(nullptr)->Size();
            w = static_cast<float>(size.cx);
            h = static_cast<float>(size.cy);
        }
        std::string path = ResolveStoredPath(stored, "");
        if (path.empty() && FileExists(mv->OwnPictureOf(stored)))
            path = mv->OwnPictureOf(stored);
        if (path.empty() && FileExists(IncludeTrailingSeparator(mv->SavedImageFolder) + ExtractFileName(stored)))
            path = IncludeTrailingSeparator(mv->SavedImageFolder) + ExtractFileName(stored);
        return !path.empty() && DrawPicture(d, 0.0f, 0.0f, w, h, path);
    }
    return false;
}

namespace {

// The right edge of a key text ("1=G") standing left of the cell at (col,
// row) in its row: where its ink ends as the text drawer sets it
// (KeyTextInkRightPx), else the end of its text without blanks in the font
// it is set in, from where the drawer starts it; a very small x when there
// is none.
float KeyTextRightOf(int col, int row) {
    const TMainView* mv = MainView();
    for (int k = col - 1; k >= 0 && k >= col - 3; --k) {
        const TCell* key = CellAtAddress(k, row);
        if (!key || !IsJianpuKeyTextCell(*key))
            continue;
        TCanvas* c = TargetCanvas(nullptr);
        const TFont saved = c->Font;
        std::optional<float> width = KeyTextInkRightPx(*key);
        if (!width) {
            std::string shown;
            for (const char ch : key->Text())
                if (ch != ' ')
                    shown += ch;
            SelectKeyTextFont(*key);
            width = static_cast<float>(CanvasTextExtent(shown).cx);
        }
        c->Font = saved;
        const float x = static_cast<float>(mv->DrawEngine.GetLeftMarginPx()) + static_cast<float>(k) * XUnit() +
                        CellOffsetPixels(mv->DrawEngine) * key->xAdj;
        return TextStartX(x) + *width;
    }
    return -1.0e9f;
}

// The staff header a time signature at (col, row) of a staff stands right
// after, with nothing between them but empty cells; -1 when none.
int HeaderRightBefore(int col, int row) {
    for (int k = col - 1; k >= 0; --k) {
        const TCell* cell = CellAtAddress(k, row, -1, 0);
        if (!cell)
            return -1;
        if (IsClefCell(*cell))
            return cell->Note == kClefNoKey ? -1 : k;
        if (!IsEmptyCell(*cell))
            return -1;
    }
    return -1;
}

} // namespace

namespace {

// On a staff the signature stands a quarter column left of its cell's
// middle, so that a good space (a little over one staff space) parts it from
// the first note of the next cell; its figures are centred half a column
// right of that point.
constexpr float kStaffMeterShift = 0.25f, kStaffFiguresMiddle = 0.5f;

// Whether a staff draws the time signature as the common-time sign.
bool StaffCommonTime(const TCell& cell) {
    const int num = cell.upNote, den = cell.Note;
    return (cell.option & 1u) == 0 && ((num == 4 && den == 4) || (num == 2 && den == 2));
}

} // namespace

bool StaffTimeSignatureInkColumns(const TCell& cell, float& left, float& right) {
    if (StaffCommonTime(cell)) {
        CommonTimeInkColumns(cell, left, right);
    } else {
        // The figures in Times New Roman of the drawing scale: a font of a
        // column in points, its em 4/3 of a column on a 96-dpi canvas.
        constexpr float kEm = 96.0f / 72.0f;
        bool any = false;
        for (const int figure : {static_cast<int>(cell.upNote), static_cast<int>(cell.Note)}) {
            const TTextInkEm ink = TextInkEm("Times New Roman", std::to_string(figure));
            if (ink.empty)
                continue;
            const float start = kStaffFiguresMiddle - 0.5f * ink.advance * kEm;
            left = any ? std::min(left, start + ink.left * kEm) : start + ink.left * kEm;
            right = any ? std::max(right, start + ink.right * kEm) : start + ink.right * kEm;
            any = true;
        }
        if (!any)
            return false;
    }
    left -= kStaffMeterShift;
    right -= kStaffMeterShift;
    return true;
}

void DrawTimeSignature(TDrawEngine* d, float x, float y, const TCell& cell, bool westRow, int col, int row) {
    const int num = cell.upNote, den = cell.Note;
    const float v = XUnit(), u = YUnit();
    if (westRow)
        x -= kStaffMeterShift * v;
    if (westRow && StaffCommonTime(cell)) {
        DrawCommonTimeSymbol(d, x, y - 0.05f * u, cell, num == 2);
        return;
    }
    TCanvas* c = TargetCanvas(nullptr);
    const TFont saved = c->Font;
    const std::string top = std::to_string(num), bottom = std::to_string(den);
    // Jianpu rows: in the digits' face, like the key text beside it.
    const TMainView* mv = MainView();
    const std::string face =
        westRow ? std::string("Times New Roman")
                : DecodeForDisplay(mv->NoteFontName, mv->NoteFontCharset).value_or(mv->NoteFontName);
    SetCanvasFont(face, -1, -1);
    SetFontSize(MainView()->GetDrawScale());
    const TSize et = CanvasTextExtent(top), eb = CanvasTextExtent(bottom);
    if (westRow) {
        CanvasTextOutCentered(x + kStaffFiguresMiddle * v, y + 0.51f * u + 0.16f * static_cast<float>(et.cy), top);
        CanvasTextOutCentered(x + kStaffFiguresMiddle * v, y + 0.5f * u + 0.83f * static_cast<float>(eb.cy), bottom);
    } else {
        const bool wide = top.size() > 1 || bottom.size() > 1;
        const float L = wide ? std::trunc(1.8f * v) : v;
        const float f = wide ? 0.4f : 0.5f;
        // A key text typed just before it keeps a gap of a fifth of a column.
        if (col >= 0) {
            const float left = std::min({x - 0.5f * static_cast<float>(std::max(et.cx, eb.cx)) + 0.35f * v,
                                         x + 0.5f * v - f * L});
            x += std::max(0.0f, KeyTextRightOf(col, row) + std::max(2.0f, 0.2f * v) - left);
        }
        // the numbers over and under the bar
        const float dy = (kTimeSignatureBar - 0.52f) * u;
        d->DrawGlyphString(face, x - 0.5f * static_cast<float>(et.cx) + 0.35f * v, y - 0.55f * u + dy, top, cell, 0.8f,
                           fsBold, 1.8f);
        d->DrawGlyphString(face, x - 0.5f * static_cast<float>(eb.cx) + 0.35f * v, y - 0.12f * u + dy, bottom, cell,
                           0.8f, fsBold, 1.8f);
        DrawLine(x + 0.5f * v - f * L, y + kTimeSignatureBar * u, x + 0.5f * v + 0.5f * L, y + kTimeSignatureBar * u);
    }
    c->Font = saved;
}

namespace {

// A tempo mark's note is drawn at this point of its cell (columns right,
// rows down), its stem three tenths of a row shorter than its own and three
// more a size step. An eighth's figures stand 0.4 column further right,
// clear of its flag, and its stem is four tenths of a row longer for each
// column they move.
constexpr float kTempoNoteX = 0.1f, kTempoNoteY = 0.8f;
constexpr float kTempoStemAdj = -3.0f, kTempoStemAdjPerSize = -3.0f, kTempoStemAdjPerShift = 4.0f;
constexpr float kTempoEighthShift = 0.4f;
// Its figures ("= " and the tempo) stand from this point of the cell,
// further right and higher a size step, in the score's note font at the
// drawing scale times its size.
constexpr float kTempoFiguresX = 1.1f, kTempoFiguresXPerSize = 0.65f;
constexpr float kTempoFiguresY = 0.15f, kTempoFiguresYPerSize = -0.5f;

float tempoFigureInkScale = 1.0f;

} // namespace

TCell TempoNoteCell(const TCell& tempo, float& shift) {
    TCell note = tempo;
    const int kind = tempo.Note == kTempoHalf || tempo.Note == kTempoEighth ? tempo.Note : kTempoQuarter;
    note.Note = kind == 1 ? 2 : kind == 2 ? 3 : 4;
    shift = kind == 4 ? kTempoEighthShift : 0.0f;
    note.option |= 1u;
    note.stemAdj =
        kTempoStemAdj + kTempoStemAdjPerSize * (tempo.fontSizeR - 1.0f) + kTempoStemAdjPerShift * shift;
    return note;
}

namespace {

// The figures a tempo mark writes after its note.
std::string TempoFigures(const TCell& cell) {
    return "= " + std::to_string(cell.FontColor);
}

// The face of the score's note font, as the canvas is given it.
std::string TempoFigureFace() {
    const TMainScore* s = frmMainTQ;
    std::string face = s->NoteFontName;
    if (auto decoded = DecodeForDisplay(face, s->NoteFontCharset))
        face = *decoded;
    return face;
}

// Sets the canvas font of a tempo mark's figures.
void SetTempoFigureFont(const TCell& cell) {
    SetCanvasFont(TempoFigureFace(), 0, 0);
    SetFontSize(MainView()->GetDrawScale() * cell.fontSizeR);
}

// Where the figures of a tempo mark start, from its column's left edge, in
// columns.
float TempoFiguresColumn(const TCell& cell) {
    float shift = 0.0f;
    TempoNoteCell(cell, shift);
    return kTempoFiguresX + shift + kTempoFiguresXPerSize * (cell.fontSizeR - 1.0f);
}

// The same in pixels.
float TempoFiguresAt(const TCell& cell) {
    return TempoFiguresColumn(cell) * XUnit();
}

} // namespace

TTempoMarkInk TempoMarkInk(const TCell& tempo) {
    const float f = tempo.fontSizeR;
    float shift = 0.0f;
    const TCell note = TempoNoteCell(tempo, shift);
    TTempoMarkInk ink;
    // The note, drawn at its point, of the mark's size.
    const TWestNoteInk n = WestLoneNoteInk(note.Note, note.stemAdj, f);
    ink.note = {kTempoNoteX + n.left, (kTempoNoteY + n.top) * kStepsPerRow, kTempoNoteX + n.right,
                (kTempoNoteY + n.bottom) * kStepsPerRow};
    // The figures, from their text cell's corner by their font's box.
    const TTextInkEm text = TextInkEm(TempoFigureFace(), TempoFigures(tempo));
    const float emRows = FontEmRows() * f, emColumns = emRows * ColumnsPerRow();
    const float x = TempoFiguresColumn(tempo), y = kTempoFiguresY + kTempoFiguresYPerSize * (f - 1.0f);
    const float middle = (y + 0.5f * (text.top + text.bottom) * emRows) * kStepsPerRow;
    const float half = 0.5f * (text.bottom - text.top) * emRows * kStepsPerRow * tempoFigureInkScale;
    ink.figures = {x + text.left * emColumns, middle - half, x + text.right * emColumns, middle + half};
    if (text.empty) // no font to ask: where the figures start
        ink.figures = {x, y * kStepsPerRow, x, y * kStepsPerRow};
    ink.width = x + text.advance * emColumns;
    return ink;
}

float TempoMarkSetBack(int col, float width, int end) {
    return std::min(static_cast<float>(col),
                    std::max(0.0f, static_cast<float>(col) + width - static_cast<float>(end)));
}

float& TempoFigureInkScaleForTest() {
    return tempoFigureInkScale;
}

namespace {

// A tempo mark of a row, as the row's marks are set.
struct TTempoMark {
    int col, bpm;
    float left, right; // pixels from the row's left edge
    bool shown;
};

// The marks of a row (left to right) that are inner steps of a ramp: a run of
// tempo changes that goes one way in steps of a tenth of the tempo or less,
// one a bar at least (an accelerando written as many small steps). A ramp is
// set by its first and last marks, and its word where it clears them; every
// step plays all the same.
std::vector<bool> RampSteps(const std::vector<TTempoMark>& marks, int row) {
    const TMainView* mv = MainView();
    // Bar lines of the staff under the marks in the columns (a, b].
    auto bars = [&](int a, int b) {
        int n = 0;
        for (int k = a + 1; k <= b && row + 1 < mv->Rows; ++k) {
            TCell cell;
            GetCell(cell, k, row + 1, -1, -1);
            n += IsBarLineCell(cell) ? 1 : 0;
        }
        return n;
    };
    // The way a step from mark a to mark b goes (1 up, -1 down), 0 when it is
    // no step of a ramp.
    auto step = [&](std::size_t a, std::size_t b) {
        const int d = marks[b].bpm - marks[a].bpm;
        if (d == 0 || std::abs(d) * 10 > marks[a].bpm || bars(marks[a].col, marks[b].col) > 1)
            return 0;
        return d > 0 ? 1 : -1;
    };
    std::vector<bool> inner(marks.size(), false);
    for (std::size_t i = 1; i + 1 < marks.size(); ++i) {
        const int before = step(i - 1, i);
        inner[i] = before != 0 && before == step(i, i + 1);
    }
    return inner;
}

// How the tempo mark at (col, row) is drawn. Tempo changes on neighbouring
// notes (an imported ritardando writes one on every eighth) would print their
// figures over each other: a row's marks are set from its right end, each
// where it clears the next one set, so that the tempo reached is always shown;
// one that would run into it is left out of the drawing (it plays all the
// same). The first mark left out after one set shows where the tempo starts to
// change by "rit." or "accel.", where the word clears both. The inner steps
// of a ramp (RampSteps) are left out too. A mark that would run past the end
// of the staff under it (one over the last notes of a system) is set left,
// `back` pixels, so that it ends with the staff.
enum class TTempoShown { Mark, Word, None };

TTempoShown TempoMarkShown(int col, int row, std::string& word, float& back) {
    back = 0.0f;
    TCanvas* c = TargetCanvas(nullptr);
    const TMainView* mv = MainView();
    if (!c || !mv)
        return TTempoShown::Mark;
    std::vector<TTempoMark> marks;
    const float v = XUnit();
    const TFont saved = c->Font;
    // The staff under the row ends at the row's last column, or where its
    // clef cell ends it (the last system of a piece, at its final bar line).
    int lastCol = mv->Cols;
    {
        TCell clef;
        GetCell(clef, 0, row + 1, -1, -1);
        if (IsClefCell(clef) && clef.iEnd > 0 && clef.iEnd < mv->Cols)
            lastCol = clef.iEnd + 1;
    }
    for (int k = 0; k < mv->Cols; ++k) {
        TCell cell;
        GetCell(cell, k, row, -1, -1);
        if (cell.cellType != ctTempo || cell.FontColor == 0)
            continue;
        const float at = static_cast<float>(k) * v;
        const float width = TempoMarkInk(cell).width;
        const float left = at - TempoMarkSetBack(k, width, lastCol) * v;
        marks.push_back({k, cell.FontColor, left, left + width * v, true});
        if (k == col)
            back = at - left;
    }
    const std::vector<bool> inner = RampSteps(marks, row);
    float nextLeft = 1e30f;
    for (std::size_t i = marks.size(); i-- > 0;) {
        TTempoMark& m = marks[i];
        m.shown = !inner[i] && m.right + 0.5f * v <= nextLeft;
        if (m.shown)
            nextLeft = m.left;
    }
    // Left to right: what each mark shows, and where the last thing drawn ends.
    SetTempoFigureFont(TCell{});
    TTempoShown result = TTempoShown::Mark;
    float drawnRight = -1e30f;
    bool rampWord = false; // the ramp being read has its word
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].shown) {
            drawnRight = marks[i].right;
            rampWord = false;
            if (marks[i].col == col)
                break;
            continue;
        }
        TTempoShown shown = TTempoShown::None;
        // The word of a ramp stands over its first step where it clears the
        // marks; that of crowded marks over the first one left out after one
        // set.
        if (inner[i] ? !rampWord : i == 0 || marks[i - 1].shown) {
            // The way the tempo goes: from the mark before, or (first of its
            // row) to the mark after, which is there, as this one is left out.
            const bool slower = i > 0 ? marks[i].bpm < marks[i - 1].bpm : marks[i + 1].bpm < marks[i].bpm;
            const std::string said = slower ? "rit." : "accel.";
            float next = 1e30f;
            for (std::size_t j = i + 1; j < marks.size(); ++j)
                if (marks[j].shown) {
                    next = marks[j].left;
                    break;
                }
            const float width = static_cast<float>(c->TextExtent(said).cx);
            if (marks[i].left >= drawnRight + 0.5f * v && marks[i].left + width + 0.5f * v <= next) {
                shown = TTempoShown::Word;
                drawnRight = marks[i].left + width;
                rampWord = rampWord || inner[i];
                if (marks[i].col == col)
                    word = said;
            }
        }
        if (marks[i].col == col) {
            result = shown;
            break;
        }
    }
    c->Font = saved;
    return result;
}

} // namespace

void DrawTempoMark(TDrawEngine* d, float x, float y, int col, int row) {
    TCell cell;
    GetCell(cell, col, row, -1, -1);
    const int tempo = cell.FontColor;
    if (tempo == 0)
        return;
    std::string word;
    float back = 0.0f;
    const TTempoShown shown = TempoMarkShown(col, row, word, back);
    x -= back;
    switch (shown) {
    case TTempoShown::None:
        return;
    case TTempoShown::Word: {
        TCanvas* c = TargetCanvas(nullptr);
        const TFont saved = c->Font;
        SetTempoFigureFont(TCell{});
        SetFontColor(cell.color != -1 ? cell.color : d->CurColor);
        SetBrushStyle(bsClear);
        CanvasTextOut(x, y + 0.15f * YUnit(), word);
        c->Font = saved;
        return;
    }
    case TTempoShown::Mark:
        break;
    }
    const float v = XUnit(), u = YUnit();
    const float s1 = cell.fontSizeR - 1.0f;
    float e = 0.0f;
    // The note is drawn from a copy; the stored kind is left as it is.
    TCell note = TempoNoteCell(cell, e);
    const TColor savedColour = d->CurColor;
    if (cell.color != -1)
        d->CurColor = cell.color;
    DrawWesternNote(d, x + kTempoNoteX * v, y + kTempoNoteY * u, col, row, note, note);
    // The note drawer writes the heights of chord heads into the grid cell at
    // (col, row); a tempo mark keeps what it stores.
    if (CurLayer >= 0 && CurLayer <= 1) {
        auto& pages = MainView()->PageSets[static_cast<size_t>(CurLayer)];
        const int page = MainView()->CurPage;
        if (page >= 0 && page < static_cast<int>(pages.size()) && row >= 0 &&
            row < static_cast<int>(pages[static_cast<size_t>(page)].size()) && col >= 0 &&
            col < static_cast<int>(pages[static_cast<size_t>(page)][static_cast<size_t>(row)].size()))
            pages[static_cast<size_t>(page)][static_cast<size_t>(row)][static_cast<size_t>(col)] = cell;
    }

    TCanvas* c = TargetCanvas(nullptr);
    const TFont saved = c->Font;
    SetTempoFigureFont(cell);
    SetFontColor(d->CurColor);
    SetBrushStyle(bsClear);
    CanvasTextOut(x + TempoFiguresAt(cell), y + (kTempoFiguresY + kTempoFiguresYPerSize * s1) * u,
                  TempoFigures(cell));
    c->Font = saved;
    d->CurColor = savedColour;
}

namespace {

// The ink of a time signature drawn on a staff, from the point it is drawn at.
TInkBox StaffTimeSignatureInk(TDrawEngine* d, const TCell& cell) {
    const TMainView* mv = MainView();
    const std::string key = "timesig|" + std::to_string(MusicFontInstalled("MusicalSymbols")) + "|" + std::to_string(cell.upNote) + "/" + std::to_string(cell.Note) + "|" +
                            std::to_string(cell.option & 1u) + "|" + std::to_string(cell.fontSizeR) + "|" +
                            std::to_string(XUnit()) + "x" + std::to_string(YUnit()) + "|" +
                            std::to_string(mv->GetDrawScale());
    const int reach = 4 * std::max(mv->GetCellHeight(), 8) + 2 * std::max(mv->GetCellWidth(), 8);
    return MeasureInk(key, reach, [&](float px, float py) { DrawTimeSignature(d, px, py, cell, true); });
}

} // namespace

bool StaffTimeSignatureInkAt(TDrawEngine* d, int col, int row, float& left, float& top, float& right,
                             float& bottom) {
    const TCell* cell = CellAtAddress(col, row, -1, 0);
    if (!cell || !IsTimeSignatureCell(*cell) || MeasuringInk())
        return false;
    const TInkBox ink = StaffTimeSignatureInk(d, *cell);
    if (ink.empty)
        return false;
    // Where the page draws the cell: its corner moved by its offsets.
    const float a = CellOffsetPixels(*d);
    const float x = static_cast<float>(d->GetLeftMarginPx() + col * MainView()->GetCellWidth()) + a * cell->xAdj;
    const float y = static_cast<float>(d->GetTopMarginPx() + row * d->GetBaseYUnit()) + a * cell->yAdj;
    left = x + ink.left;
    right = x + ink.right;
    top = y + ink.top;
    bottom = y + ink.bottom;
    return true;
}

float KeySignatureOverrunPx(TDrawEngine* d, int col, int row) {
    const TMainView* mv = MainView();
    const TCell* cell = CellAtAddress(col, row, -1, 0);
    const int header = cell && !MeasuringInk() ? HeaderRightBefore(col, row) : -1;
    if (header < 0)
        return 0.0f;
    const float keyRight = KeySignatureRightPx(d, header, row);
    if (keyRight < 0.0f)
        return 0.0f;
    // The cell's ink may start at its column's left edge; a time signature's
    // where the drawing puts it.
    float left = static_cast<float>(d->GetLeftMarginPx() + col * mv->GetCellWidth());
    if (IsTimeSignatureCell(*cell)) {
        const TInkBox ink = StaffTimeSignatureInk(d, *cell);
        if (!ink.empty)
            left += ink.left;
    }
    // A gap of half a staff space.
    const float gap = std::max(2.0f, 0.125f * YUnit());
    return std::max(0.0f, keyRight + gap - left);
}

TKeySignatureInk KeySignatureInkBefore(TDrawEngine* d, int col, int row) {
    if (MeasuringInk())
        return {};
    for (int k = col - 1; k >= 0; --k) {
        const TCell* cell = CellAtAddress(k, row, -1, 0);
        if (!cell)
            return {};
        if (IsClefCell(*cell))
            return KeySignatureInk(d, k, row);
        if (IsEmptyCell(*cell))
            continue;
        if (cell->markType == kNoMarkType)
            return {};
        TCell bare = *cell;
        bare.markType = kNoMarkType;
        if (!IsEmptyCell(bare))
            return {};
    }
    return {};
}

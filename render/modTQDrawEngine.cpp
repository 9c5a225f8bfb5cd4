#include "render/modTQDrawEngine.h"
#include "render/modTQDrawTextSym.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "render/modTQNotationApi.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQStrings.h"
#include "platform/gui/TQBitmap.h"
#include "render/modTQBarLine.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawGrace.h"
#include "render/modTQDrawJianpu.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawShrink.h"
#include "render/modTQDrawVertical.h"
#include "render/modTQDrawWest.h"
#include "render/modTQMainView.h"
#include "render/modTQOverlay.h"
#include "render/modTQUnderline.h"

namespace {

std::string TrimBlanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Whether the page being drawn already shows text (as one of its text cells,
// in either layer): the score's own title line on its first page.
bool PageShowsText(const TMainView& mv, const std::string& text) {
    const std::string wanted = TrimBlanks(text);
    for (const TLayer& pages : mv.PageSets) {
        if (mv.CurPage < 0 || mv.CurPage >= static_cast<int>(pages.size()))
            continue;
        for (const TCellRow& row : pages[static_cast<std::size_t>(mv.CurPage)])
            for (const TCell& cell : row)
                if (cell.cellType == ctText && TrimBlanks(cell.Text()) == wanted)
                    return true;
    }
    return false;
}

float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }

float cellOffsetScale = 1.0f;

// "Page n", or the Chinese label built from strings 1003 and 1005.
std::string PageLabel(int n, const char* gap) {
    if (UseChineseStrings())
        return GetStringById(1003) + gap + std::to_string(n) + gap + GetStringById(1005);
    return "Page " + std::to_string(n);
}

// Puts CurLayer back when a layer pass ends, also by an error.
class TLayerGuard {
public:
    TLayerGuard() : saved_(CurLayer) {}
    ~TLayerGuard() { CurLayer = saved_; }
    int saved() const { return saved_; }

private:
    int saved_;
};

} // namespace

void TDrawEngine::DrawPage(int colFrom, int rowFrom, int colTo, int rowTo, bool useBitmap, bool wholePage) {
    TMainView* mv = MainView();
    const int step = mv->GongChiMode ? 2 : 1;

    // A draw starts at full size, whatever the last row of an earlier draw left.
    SetSizeFactor(1.0f);
    ReducedRunEnd = -1;

    if (!wholePage) {
        if (colFrom < 0)
            colFrom = 0;
        else if (mv->GongChiMode && colFrom % 2 != 0)
            colFrom -= 1;
        if (rowFrom < -1)
            rowFrom = -1;
        if (colTo >= mv->Cols)
            colTo = mv->Cols;
        else if (mv->GongChiMode && colTo % 2 != 0)
            colTo += 1;
        if (rowTo > mv->Rows + 1)
            rowTo = mv->Rows + 1;
    }

    TOutCanvasGuard guard(mv);
    TCanvas* screen = mv->PaintBoxCanvas ? mv->PaintBoxCanvas : guard.saved();
    const bool viaBitmap = mv->OutputKind == 0 && mv->SliceView == 0 && WorkBitmap && useBitmap;
    if (viaBitmap) {
        if (!WorkBitmap->SetSize(GetPageWidthPx(), GetPageHeightPx()))
            throw std::runtime_error("work bitmap too large for this zoom");
        mv->OutCanvas = &WorkBitmap->Canvas();
    }

    const int u = mv->GetCellWidth();
    const int v = mv->GetCellHeight();
    const int L = GetLeftMarginPx();
    const int T = GetTopMarginPx();
    const int pageW = GetPageWidthPx();
    const int pageH = GetPageHeightPx();
    TRect copyRect{std::max(0, colFrom * u - L), std::max(0, rowFrom * v - T), std::min(pageW - 1, L + colTo * u),
                   std::min(pageH - 1, T + rowTo * v)};
    rowFrom = std::max(rowFrom, 0);
    rowTo = std::min(rowTo, mv->Rows);
    TRect grid{L + colFrom * u, T + rowFrom * v, L + colTo * u, T + rowTo * v};

    // Background.
    SetBrushColor(BkColor);
    if (!DrawPageBackground(this)) {
        if (wholePage)
            FillCanvasRect(TRect{0, 0, pageW, pageH});
        else
            FillCanvasRect(grid);
    }

    if (!mv->Highlights.empty() && mv->OutputKind == 0)
        DrawHighlights(this);

    if (mv->ShowGrid) {
        SetCanvasFont("Arial", 0, mv->NoteFontStyle);
        SetPenColor(mv->OutputKind == 2 ? 0x000080 : GridColor);
        SetFontColor(0x000040);
        SetFontSize(mv->GetDrawScale() * 0.6f);
        SetBrushStyle(bsClear);
        SetPenWidth(1);
        SetPenStyle(psSolid);
        const bool marking = mv->OutputKind == 0 && mv->mitShowOwnerCellChecked;
        const float numberY = static_cast<float>(T) - static_cast<float>(mv->Zoom * 5.0);
        for (int c = colFrom; c <= colTo; c += step) {
            const float x = static_cast<float>(L + c * u);
            const bool middle = marking && c == mv->Cols / 2;
            if (middle)
                SetPenColor(RedColor);
            DrawLine(x, static_cast<float>(grid.Top), x, static_cast<float>(grid.Bottom));
            if (middle)
                SetPenColor(GridColor);
            if (wholePage) {
                if (mv->GongChiMode) {
                    if (c > 0)
                        CanvasTextOutCentered(x - static_cast<float>(u), numberY, std::to_string(c / 2));
                } else if (c % 2 != 0) {
                    CanvasTextOutCentered(x - static_cast<float>(u) / 2.0f, numberY, std::to_string(c));
                }
            }
        }
        for (int r = rowFrom; r <= rowTo; ++r) {
            const float y = static_cast<float>(T + r * mv->GetCellHeight());
            DrawLine(static_cast<float>(grid.Left), y, static_cast<float>(grid.Right), y);
            if (wholePage && r > 0)
                CanvasTextOutRight(static_cast<float>(L) - static_cast<float>(mv->Zoom * 10.0),
                                   y - static_cast<float>(v) * 0.55f, std::to_string(r));
        }
        if (wholePage && mv->GongChiMode && colTo % 2 != 0)
            DrawLine(static_cast<float>(grid.Right), static_cast<float>(grid.Top), static_cast<float>(grid.Right),
                     static_cast<float>(grid.Bottom));
        SetPenStyle(psSolid);
    }

    if (wholePage)
        DrawLayers(colFrom, rowFrom, colTo, rowTo);
    else
        DrawLayers(0, std::max(0, rowFrom - 1), mv->Cols, std::min(mv->Rows, rowTo + 1));

    if (mv->SliceView > 0) {
        SetCanvasFont(mv->MainFontName, mv->MainFontCharset, -1);
        SetFontSize(9.0f);
        CanvasTextOut(static_cast<float>((grid.Left + grid.Right) / 2 - 20), static_cast<float>(grid.Bottom + 12),
                      PageLabel(mv->CurPage + 1, ""));
    }

    if (viaBitmap) {
        if (wholePage) {
            screen->Draw(0, 0, *WorkBitmap);
        } else if (copyRect.Right > copyRect.Left && copyRect.Bottom > copyRect.Top) {
            TBitmap part(copyRect.Width(), copyRect.Height());
            part.Canvas().Draw(-copyRect.Left, -copyRect.Top, *WorkBitmap);
            screen->Draw(copyRect.Left, copyRect.Top, part);
        }
        mv->OutCanvas = screen;
    }
    SetBrushStyle(bsClear);

    if (mv->OutputKind == 2 || mv->OutputKind == 1)
        DrawPageFooter(grid);
}

std::optional<uint64_t> TDrawEngine::WestPlaceKey(int col, int row, int layer) {
    layer = ResolveLayer(layer);
    const int page = ResolvePage(-1);
    if (!CellAtAddress(col, row, page, layer) || col > 0xFFFF || row > 0xFFFF)
        return std::nullopt;
    // The layer is 0 or 1 and the page, row and column are not negative here.
    return (static_cast<uint64_t>(layer) << 63) | (static_cast<uint64_t>(page) << 32) |
           (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(col);
}

TWestPlace* TDrawEngine::WestPlaceAt(int col, int row) {
    const std::optional<uint64_t> key = WestPlaceKey(col, row, -1);
    return key ? &westPlaces_[*key] : nullptr;
}

TWestPlace TDrawEngine::WestPlaceOf(int col, int row, int layer) const {
    const std::optional<uint64_t> key = WestPlaceKey(col, row, layer);
    if (!key)
        return {};
    const auto it = westPlaces_.find(*key);
    return it == westPlaces_.end() ? TWestPlace{} : it->second;
}

namespace {

// The size factor of a staff drawn reduced.
constexpr float kReducedStaffSize = 0.7f;

// Whether the cell of layer 0 `base` is a clef that starts a reduced-size
// staff run, to its last column base.iEnd.
bool StartsReducedRun(const TCell& base) {
    return IsClefCell(base) && base.Note != kClefNoKey && (base.playDur & sbCommentStaff);
}

// Whether the reduced-size run whose last column is `end` is over at column c.
bool ReducedRunOver(int end, int c) {
    return end > 0 && end < c;
}

} // namespace

float WestStaffSizeAt(int col, int row) {
    const TMainView* mv = MainView();
    const TLayer& layer = mv->PageSets[0];
    if (mv->CurPage < 0 || static_cast<size_t>(mv->CurPage) >= layer.size() || row < 0 ||
        static_cast<size_t>(row) >= layer[static_cast<size_t>(mv->CurPage)].size())
        return 1.0f;
    const TCellRow& cells = layer[static_cast<size_t>(mv->CurPage)][static_cast<size_t>(row)];
    float size = 1.0f;
    int end = -1;
    for (int c = 0; c <= col && static_cast<size_t>(c) < cells.size(); ++c) {
        if (ReducedRunOver(end, c)) {
            size = 1.0f;
            end = -1;
        }
        if (StartsReducedRun(cells[static_cast<size_t>(c)])) {
            size = kReducedStaffSize;
            end = cells[static_cast<size_t>(c)].iEnd;
        }
    }
    return size;
}

TWestPlace* WestPlaceAt(int col, int row) { return MainView()->DrawEngine.WestPlaceAt(col, row); }

TWestPlace WestPlaceOf(int col, int row, int layer) { return MainView()->DrawEngine.WestPlaceOf(col, row, layer); }

void TDrawEngine::DrawPageFooter(const TRect& grid) {
    TMainView* mv = MainView();
    const float xu = XUnit();
    const float yu = YUnit();
    const float size = static_cast<float>(mv->FooterFontSize - 1) * mv->GetDrawScale() * 0.1f;
    SetFontSize(size);
    // The page is headed by the score's title, whole: from the grid's left
    // edge, in a smaller size when it would run past the page's right edge.
    // A page that shows the title itself is not headed with it again.
    if (!mv->PrintTitle.empty() && !PageShowsText(*mv, mv->PrintTitle)) {
        // The title is score text: bytes of the Chinese code page (ASCII included).
        if (auto title = DecodeForDisplay(mv->PrintTitle, csGB2312)) {
            const float room = static_cast<float>(mv->OutCanvas->Size().cx - grid.Left) - xu;
            const int width = mv->OutCanvas->TextWidth(*title);
            if (room > 0.0f && width > room)
                SetFontSize(size * room / static_cast<float>(width));
            CanvasTextOut(static_cast<float>(grid.Left), static_cast<float>(grid.Top) - yu, *title);
            SetFontSize(size);
        }
    }
    if (mv->PageNumberBase > 0) {
        // The Chinese page label, words and digits, in the score's Chinese
        // face (in the style of the text before it): one face for the whole
        // label, whatever face the page drew last (a Latin face would draw
        // only its digits, and a PDF file would carry that face for them alone).
        const TFont kept = mv->OutCanvas->Font;
        if (UseChineseStrings())
            SetCanvasFont(DecodeForDisplay(mv->ChineseFontName, mv->ChineseFontCharset).value_or(mv->ChineseFontName),
                          mv->ChineseFontCharset, -1);
        CanvasTextOut(static_cast<float>((grid.Left + grid.Right) / 2) - xu, static_cast<float>(grid.Bottom) + xu,
                      PageLabel(mv->CurPage + mv->PageNumberBase, " "));
        mv->OutCanvas->Font = kept;
    }
    if (mv->OutputKind == 1 && mv->chkIncludeFileNameChecked)
        CanvasTextOutRight(static_cast<float>(mv->OutCanvas->Size().cx) - 2.0f * xu, yu / 2.0f,
                           ShownFileName(mv->FileName));
}

void TDrawEngine::DrawLayers(int colFrom, int rowFrom, int colTo, int rowTo) {
    TMainView* mv = MainView();
    const int kind = mv->OutputKind;
    {
        TLayerGuard layerGuard;
        CurLayer = CurLayer == 0 ? 1 : 0;
        if (static_cast<int>(mv->PageSets[CurLayer].size()) > mv->CurPage) {
            if (kind == 3 || mv->PlayerPlaying)
                CurColor = MainLayerColor;
            else if (kind == 0 && mv->SliceView == 0)
                CurColor = HidenLayerColor;
            else if (kind == 1 || kind == 2)
                CurColor = MainLayerColor; // paper and pictures: never a colour left by the screen
            DrawCells(colFrom, rowFrom, colTo, rowTo);
        }
    }
    CurColor = MainLayerColor;
    if (static_cast<int>(mv->PageSets[CurLayer].size()) > mv->CurPage) {
        if (kind == 0 && CurLayer == 1 && mv->SliceView == 0)
            CurColor = BackLayerColor;
        DrawCells(colFrom, rowFrom, colTo, rowTo);
    }
    if (kind == 0)
        DrawCurrentSelection(this);
}

namespace {

// Draws a cell by its type (a staff's clef cell aside): x, y is its cell's
// corner, dx, dy its offset, b the step a western cell is offset by.
void DrawCellOfType(TDrawEngine* d, TCell& cell, int c, int r, float x, float y, float dx, float dy, float b) {
    TMainView* mv = MainView();
    const float px = x + dx, py = y + dy;
    switch (cell.cellType) {
    case ctJianpu:
        DrawJianpuCell(d, px, py, cell, c, r);
        break;
    case ctSymbol:
        if (IsPercussionSyllableCell(cell)) {
            DrawSpecialSymbol(d, px, py - 0.05f * YUnit(), cell.Note, c, r);
            DrawJianpuNoteMarks(d, x, y + 0.1f * YUnit(), cell.option, 0, c, r);
        } else {
            const float sy = IsWestAccidentalAt(c, r) ? y + b * cell.yAdj : py;
            if (AttrHasNibble(cell.Attr, kStyleShrunk))
                DrawCellSymbolList(d, px, sy, cell, c, r);
            else
                DrawStackedSymbols(d, px, sy, cell, c, r);
        }
        break;
    case ctText:
        DrawTextCell(d, px, py, cell, c, r);
        break;
    case ctTempo:
        DrawTempoMark(d, px, py, c, r);
        break;
    case ctImage:
        if (!IsBackgroundImageCell(c, r, CurLayer, mv->CurPage))
            DrawInsertedImage(d, px, py, cell);
        break;
    case ctWestern: {
        if (cell.Note == kBarSingle)
            DrawThickBarLine(d, px, y, c, YUnit(), cell);
        else if (IsBarLineCell(cell))
            DrawRepeatBar(d, px, y, cell, c, r);
        const TFPoint point = WestCellPoint(x, y);
        DrawWestCellDispatch(d, point.x, point.y + (IsClefCell(cell) ? 0.0f : dy), c, r, cell);
        break;
    }
    case ctTimeSig:
        DrawTimeSignature(d, px, py, cell, IsWestRow(r, c, mv->CurPage), c, r);
        break;
    case ctGongche:
        DrawGongcheCell(d, px, py, cell);
        break;
    case ctTextSymbol:
        DrawTextSymbol(d, px, py + DynamicDropUnderStaff(d, c, r, px, py, cell), cell);
        break;
    case ctSoundEffect:
        DrawInstrumentMark(d, px, py, cell);
        break;
    default:
        break;
    }
}

// The spanning marks of row r (at height y), over all of its cells from
// colFrom to rowEnd. A cell without a mark draws nothing here; the others are
// drawn from a copy, moved across as far as their cell, each at the size of
// its staff's run at its cell (not the size the row's last cell left).
void DrawRowSpanningMarks(TDrawEngine* d, int r, int colFrom, int rowEnd, float y, bool westRow,
                          TColor entryColour) {
    TMainView* mv = MainView();
    const int left = d->GetLeftMarginPx();
    const float rowEndSize = d->GetSizeFactor();
    for (int c = colFrom; c < rowEnd; ++c) {
        const TCell* found = PeekCell(c, r);
        if (!found || found->markType == kNoMarkType)
            continue;
        TCell cell = *found;
        const float x = static_cast<float>(left + c * mv->GetCellWidth());
        mv->OutCanvas->SetOwner(c, r);
        const float dx = CellMovedAcross(*d, cell, c, r);
        if (IsOwnColourCellType(cell) && (cell.upNote & 2))
            d->CurColor = cell.FontColor;
        float dy = cell.yAdj == 0.0f ? 0.0f : MarkOffsetDownPixels(*d, cell, c, r, westRow) * cell.yAdj;
        if (westRow && (cell.markType == mkBracket || cell.markType == mkBracketStartHook || cell.markType == mkBracketEndHook) &&
            (cell.option & kOptMarkBelow))
            dy = 0.0f;
        d->SetSizeFactor(WestStaffSizeAt(c, r));
        DrawLongSymbol(d, x + dx, y + dy, cell, c, r);
        d->CurColor = entryColour;
    }
    d->SetSizeFactor(rowEndSize);
}

} // namespace

void TDrawEngine::DrawCells(int colFrom, int rowFrom, int colTo, int rowTo) {
    TMainView* mv = MainView();
    // Every row asks for its staff group; the groups are walked once, and each
    // row is judged Jianpu music or not once (drawing changes no cell).
    TRowGroupWalkScope groupWalk;
    TJianpuRowAnswerScope jianpuRows;
    TLyricLayoutScope verses;
    struct TBeatTicksScope {
        TDrawEngine& d;
        explicit TBeatTicksScope(TDrawEngine& engine) : d(engine) {
            d.BeatTicksByRow.clear();
            d.LastBeatStart = {};
            d.OnsetsRow = -1;
            d.KeepBeatTicks = true;
        }
        ~TBeatTicksScope() {
            d.BeatTicksByRow.clear();
            d.LastBeatStart = {};
            d.OnsetsRow = -1;
            d.KeepBeatTicks = false;
        }
    } beatTicks(*this);
    SetPenColor(CurColor);
    SetFontColor(CurColor);
    SetPenWidthScaled(0.027f);

    if (mv->CurPage < 0)
        mv->CurPage = 0;
    if (CurLayer < 0 || CurLayer > 1)
        return;
    TLayer& layer = mv->PageSets[CurLayer];
    if (layer.empty() || static_cast<size_t>(mv->CurPage) >= layer.size())
        return;
    TPage& page = layer[static_cast<size_t>(mv->CurPage)];
    if (page.empty())
        return;
    const TPage* basePage = static_cast<size_t>(mv->CurPage) < mv->PageSets[0].size()
                                ? &mv->PageSets[0][static_cast<size_t>(mv->CurPage)]
                                : nullptr;

    // The range never reaches past the allocated page (its spare row and column included).
    rowFrom = std::max(rowFrom, 0);
    colFrom = std::max(colFrom, 0);
    rowTo = std::min(rowTo, static_cast<int>(page.size()));

    // The offset unit at full size, so cells after a reduced-size run are not
    // moved by a reduced unit.
    const float a = CellOffsetPixels(*this);
    const TColor entryColour = CurColor;
    const int left = GetLeftMarginPx();
    const int top = GetTopMarginPx();

    for (int r = rowFrom; r < rowTo; ++r) {
        const bool westRow = IsWestRow(r, 0, mv->CurPage);
        SetSizeFactor(1.0f);
        ReducedRunEnd = -1;
        DrawScratch[5] = 0;
        const float y = static_cast<float>(r * GetBaseYUnit() + top);
        float b = WestStepDownPixels(GetSizeFactor());
        GetRowGroup(r, -1);

        TCellRow& cells = page[static_cast<size_t>(r)];
        const int rowEnd = std::min(colTo, static_cast<int>(cells.size()));
        const TCellRow* baseRow =
            basePage && static_cast<size_t>(r) < basePage->size() ? &(*basePage)[static_cast<size_t>(r)] : nullptr;

        for (int c = colFrom; c < rowEnd; ++c) {
            TCell& cell = cells[static_cast<size_t>(c)];
            const TCell& base =
                baseRow && static_cast<size_t>(c) < baseRow->size() ? (*baseRow)[static_cast<size_t>(c)] : ResetStateCell();
            const float x = static_cast<float>(left + c * mv->GetCellWidth());
            mv->OutCanvas->SetOwner(c, r);
            if (ReducedRunOver(ReducedRunEnd, c)) {
                SetSizeFactor(1.0f);
                ReducedRunEnd = -1;
                // The first cell after the run moves by eighths of the full unit.
                b = WestStepDownPixels(1.0f);
            }
            const float dx = CellMovedAcross(*this, cell, c, r);
            const float dy = (cell.cellType == ctWestern ? b : a) * cell.yAdj;
            if (IsOwnColourCellType(cell) && (cell.upNote & 2))
                CurColor = cell.FontColor;

            if (IsClefCell(base) && base.Note != kClefNoKey) {
                if (StartsReducedRun(base)) {
                    SetSizeFactor(kReducedStaffSize);
                    ReducedRunEnd = base.iEnd;
                }
                mv->CurClef = base.Note;
                DrumTabRow = base.Note == kClefPercussion || base.Note == kClefTablature;
                if (CurLayer == 0) {
                    const TFPoint point = WestCellPoint(x, y);
                    DrawWestStaffHeader(this, point.x, point.y, cell, c, r);
                }
            } else {
                const float px = x + dx, py = y + dy;
                DrawCellOfType(this, cell, c, r, x, y, dx, dy, b);
                if (!westRow && cell.UL != 0)
                    DrawJianpuUnderlines(this, px, py, cell, c, r);
                if (mv->mitShowOwnerCellChecked && mv->OutputKind == 0 && cell.cellType != ctWestern &&
                    (cell.xAdj < -3.0f || cell.xAdj > 3.0f || cell.yAdj < -3.0f || cell.yAdj > 3.0f))
                    DrawOffsetArrow(this, x, y, dx, dy);
            }
            b = WestStepDownPixels(GetSizeFactor());
            CurColor = entryColour;
        }

        DrawRowSpanningMarks(this, r, colFrom, rowEnd, y, westRow, entryColour);
    }

    mv->OutCanvas->SetOwner(-1, -1);
    // Whoever measures rows after a draw sees the full-size unit.
    SetSizeFactor(1.0f);
    ReducedRunEnd = -1;
    SetPenWidthScaled(0.027f);
}

float CellOffsetRows() {
    return 0.1f * cellOffsetScale;
}

float CellOffsetPixels(const TDrawBaseObj& d) {
    return CellOffsetRows() * static_cast<float>(d.GetBaseYUnit());
}

float CellMovedAcross(const TDrawBaseObj& d, const TCell& cell, int col, int row) {
    // Most cells are not moved: their staff's run is not looked up.
    if (cell.xAdj == 0.0f)
        return 0.0f;
    const float size = cell.cellType == ctWestern ? WestStaffSizeAt(col, row) : 1.0f;
    return CellOffsetPixels(d) * size * cell.xAdj;
}

float WestStepDownPixels(float staffSize) {
    return kWestYAdjRows * static_cast<float>(MainView()->GetCellHeightAt(staffSize));
}

float MarkOffsetDownPixels(const TDrawBaseObj& d, const TCell& cell, int col, int row, bool westRow) {
    // A symbol or a text moves itself by the step of a cell off a staff: the
    // marks it carries with it. A Western cell moves by the staff's step on
    // any row (DrawCells): so do its marks.
    const bool ownStep = cell.cellType == ctSymbol || cell.cellType == ctText || cell.cellType == ctTextSymbol;
    const bool staffStep = (westRow || cell.cellType == ctWestern) && !ownStep;
    return staffStep ? WestStepDownPixels(WestStaffSizeAt(col, row)) : CellOffsetPixels(d);
}

float MarkOffsetDownOnRow(const TDrawBaseObj& d, const TCell& cell, int col, int row) {
    // Most marks are not moved: their staff's run is not looked up.
    if (cell.yAdj == 0.0f)
        return 0.0f;
    return MarkOffsetDownPixels(d, cell, col, row, IsWestRow(row, 0, MainView()->CurPage)) * cell.yAdj;
}

float& CellOffsetScaleForTest() {
    return cellOffsetScale;
}

bool IsOwnColourCellType(const TCell& cell) {
    return cell.cellType == ctJianpu || cell.cellType == ctText || cell.cellType == ctTextSymbol;
}

void DrawJianpuCell(TDrawEngine* d, float x, float y, const TCell& cell, int col, int row) {
    TMainView* mv = MainView();
    if (cell.markType >= mkChord4 && cell.markType <= mkChord7Wave)
        return;
    if (d->ShowChangedRed && IsJianpuSound(cell) && (mv->OutputKind == 0 || mv->OutputInColor) &&
        (HasNotesVolAdj(cell) || cell.playDur != 0 || HasCrescRateAdj(cell) || HasRitArpRateAdj(cell)))
        SetFontColor(GetHighlightColor(d));
    switch (cell.Note) {
    case kBarSingle:
        DrawThickBarLine(d, x, y, col, YUnit(), cell);
        return;
    case kBarRepeatStart:
    case kBarRepeatEnd:
    case kBarThickThin:
    case kBarFinal:
    case kBarDouble:
        DrawRepeatBar(d, x, y, cell, col, row);
        return;
    default:
        break;
    }
    if (IsShrinkCell(cell))
        DrawShrinkCell(d, col, row, x, y);
    else if (IsVerticalCell(cell))
        DrawVerticalChord(d, x, y, col, row, cell);
    else if (IsGraceCell(cell))
        DrawGraceCell(d, x, y, col, row);
    else
        DrawJianpuNote(d, x, y, cell, col, row);
}

void DrawSlashMarks(TDrawEngine* d, float x, float y, const TCell& cell, int n) {
    SetBrushStyle(bsSolid);
    SetBrushColor(d->CurColor);
    const float f = cell.fontSizeR;
    const float s = 0.70710678f; // sin 45 degrees
    const float k = 0.70710678f; // cos 45 degrees
    const float L = 0.3f * XUnit() * f / k;
    const float T = 0.03f * YUnit() * f / s;
    float sx = x + 0.2f * XUnit();
    float sy = y + 0.79f * YUnit();
    for (int i = 0; i < n; ++i) {
        std::vector<TPoint> q{{RoundToInt(sx), RoundToInt(sy)},
                              {RoundToInt(sx + T * s), RoundToInt(sy + T * k)},
                              {RoundToInt(sx + T * s + L * k), RoundToInt(sy + T * k - L * s)},
                              {RoundToInt(sx + L * k), RoundToInt(sy - L * s)}};
        FillPolygon(q, 3);
        sx += 2.0f * T * s;
        sy += 2.0f * T * k;
    }
    SetBrushStyle(bsClear);
    SetPenWidthScaled(0.027f);
}

void DrawAsteriskSymbol(TDrawEngine*, float x, float y, const TCell& cell, float factor) {
    SetCanvasFont("Arial", -1, -1);
    SetBrushStyle(bsClear);
    SetFontSize(PagePixelPoints(XUnit() * cell.fontSizeR * 0.7f * factor));
    CanvasTextOut(x, y, "*");
}

void DrawTextCircle(TDrawEngine*, float x, float y, const TCell& cell, TSize extent, float factor) {
    SetBrushStyle(bsClear);
    const float hw = static_cast<float>(extent.cx) * 0.83f * factor;
    const float hh = static_cast<float>(extent.cy) * 0.83f * factor;
    const float cx = x + XUnit();
    const float cy = y + YUnit();
    SetPenWidthScaled(0.038f * cell.fontSizeR);
    DrawEllipse(cx - hw, cy - hh, cx + hw, cy + hh);
    SetPenWidthScaled(0.027f);
}

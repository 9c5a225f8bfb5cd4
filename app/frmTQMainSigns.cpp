// Signs written over the score (tempo, time signature, Jianpu key text,
// key-signature reset), the numeric cell-property edit and cell colours.
#include "app/frmTQMain.h"

#include <QColorDialog>

#include <algorithm>
#include <cmath>

#include "app/frmTQEditImage.h"
#include "palettes/frmTQKeySign.h"
#include "palettes/frmTQRotateText.h"
#include "palettes/frmTQSpeedSign.h"
#include "palettes/frmTQTimeSignature.h"
#include "convert/modTQConvertJ2W.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQGroup.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "lang/modTQStringIds.h"
#include "layout/modTQStaffHeader.h"
#include "platform/core/TQMessage.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQInkMeasure.h"

#include <QLineEdit>

namespace {

struct TSel {
    int c0, r0, c1, r1;
};
// Orders each pair of corners low to high and clamps them to the grid, so a selection dragged
// backwards (SelCol0=5, SelCol1=2) gives c0=2, c1=5, and a row past the page end is held to
// Rows-1.
TSel Selection(const TMainScore& s) {
    return {std::max(0, std::min(s.SelCol0, s.SelCol1)), std::max(0, std::min(s.SelRow0, s.SelRow1)),
            std::min(s.Cols - 1, std::max(s.SelCol0, s.SelCol1)), std::min(s.Rows - 1, std::max(s.SelRow0, s.SelRow1))};
}

// A cell of the current page of a layer; null outside the grid.
TCell* LayerCell(TMainScore& s, int layer, int col, int row) {
    // Only the page, column and row are range-checked here; the layer index goes straight into
    // PageSets, so callers must pass an existing layer.
    auto& pages = s.PageSets[static_cast<std::size_t>(layer)];
    if (s.CurPage < 0 || s.CurPage >= static_cast<int>(pages.size()) || col < 0 || row < 0 || col >= s.Cols ||
        row >= s.Rows)
        return nullptr;
    // Cells are stored page, then row, then column, which is why row comes before col in the
    // indexing.
    return &pages[static_cast<std::size_t>(s.CurPage)][static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

} // namespace

// ---------------------------------------------------------------- tempo

void TfrmMainTQ::PutTempoSign(int bpm, int noteCode, int col, int row) {
    TCell* cell = LayerCell(*this, 0, col, row);
    if (!cell)
        return;
    // The cell is cleared before the range check, so a bpm outside 10..500 (say 600) erases
    // whatever stood there and writes no tempo sign.
    ResetCell(*cell);
    if (bpm < 10 || bpm > 500)
        return;
    cell->cellType = ctTempo;
    cell->Note = noteCode;
    // A tempo cell keeps its beats per minute in FontColor; btnSpeedClick reads it back from the
    // same field to prefill the dialog.
    cell->FontColor = bpm;
    cell->color = static_cast<int32_t>(DrawEngine.CurColor);
}

void TfrmMainTQ::btnSpeedClick() {
    EndTextEntry();
    TTempoSignAnswer answer;
    TCell cell;
    GetCursorCell(cell);
    if (cell.cellType == ctTempo) {
        answer.bpm = cell.FontColor;
        // Only half and eighth note codes are kept from an existing sign; any other code is
        // offered to the dialog as a quarter.
        answer.noteCode = cell.Note == kTempoHalf || cell.Note == kTempoEighth ? cell.Note : kTempoQuarter;
    }
    if (AskTempoSign(this, answer))
        ApplyTempoSign(answer.bpm, answer.noteCode);
}

void TfrmMainTQ::ApplyTempoSign(int bpm, int noteCode) {
    // Tempo signs live only on layer 0, and the undo step is saved before the cell is touched.
    CurLayer = 0;
    Undo.SaveUndo();
    PutTempoSign(bpm, noteCode, SelCol0, SelRow0);
    SetModified(true);
    btnLayerImageIndex = 60;
    ShowControls();
    RedrawSelection();
}

// ---------------------------------------------------------------- time signature

void TfrmMainTQ::btnTimeSignatureClick() {
    EndTextEntry();
    // When layer 1 is current, btnLayerClick runs first; CurLayer is then set to 0 whatever it
    // did.
    if (CurLayer == 1)
        btnLayerClick();
    CurLayer = 0;
    TTimeSignatureAnswer answer;
    TCell cell;
    GetCursorCell(cell);
    if (cell.cellType == ctTimeSig) {
        answer.numerator = cell.upNote;
        answer.denominator = cell.Note;
    }
    // A numerator or denominator outside 0..128, such as 200, is shown in the dialog as 4.
    if (answer.numerator < 0 || answer.numerator > 128)
        answer.numerator = 4;
    if (answer.denominator < 0 || answer.denominator > 128)
        answer.denominator = 4;
    if (AskTimeSignature(this, answer))
        ApplyTimeSignature(answer.numerator, answer.denominator, answer.useCSymbol);
    btnLayerImageIndex = 60;
    ShowControls();
}

void TfrmMainTQ::ApplyTimeSignature(int numerator, int denominator, bool useCSymbol) {
    CurLayer = 0;
    std::vector<int> rows;
    // When the selected row belongs to a group, every row of GroupRows takes the sign; SelRow0 is
    // added if absent, and sorting lets front() and back() bound the block.
    if (GetRowGroup(SelRow0, -1) >= 0)
        for (const TGroupData& g : GroupRows)
            rows.push_back(g.row);
    if (std::find(rows.begin(), rows.end(), SelRow0) == rows.end())
        rows.push_back(SelRow0);
    std::sort(rows.begin(), rows.end());
    // A clef cell carries its staff (lines, clef and key): a time signature
    // written over it would wipe the whole staff, so the user is told instead.
    for (int row : rows) {
        const TCell* cell = LayerCell(*this, CurLayer, SelCol0, row);
        // One clef cell in any target row at the chosen column cancels the whole sign, before any
        // undo step is saved.
        if (cell && IsClefCell(*cell)) {
            MessageOkById(sidTimeSigOverClef, "", mkWarning);
            return;
        }
    }
    // A time signature inside a staff's header (its clef and key signature)
    // stands after them, where the conversion sets it: the system's rows move
    // right from the chosen column by the columns it lacks, into free cells
    // at their end.
    TCell time;
    time.cellType = ctTimeSig;
    time.upNote = numerator;
    time.Note = denominator;
    time.option = useCSymbol ? 0u : 1u;
    // Worked case: clef at column 2, a header of 5 columns, SelCol0 = 4 gives 2 + 5 - 4 = 3
    // columns to insert; the largest shortfall over all rows wins.
    int lacking = 0;
    for (int row : rows) {
        const TCellRow& cells = PageSets[0][static_cast<size_t>(CurPage)][static_cast<size_t>(row)];
        const int clef = FindClefColInRow(cells, 0);
        if (clef >= 0 && clef < SelCol0)
            lacking = std::max(lacking, clef +
                                            StaffHeaderColumns(headerwhite::kConverted,
                                                               static_cast<int>(cells[static_cast<size_t>(clef)].Attr),
                                                               &time) -
                                            SelCol0);
    }
    if (lacking > 0) {
        // Inserting pushes cells off the row's end, so the last `lacking` columns of every row
        // from front to back, including rows between group members, must be empty first.
        for (int row = rows.front(); row <= rows.back(); ++row)
            for (int c = Cols - lacking; c < Cols; ++c)
                if (const TCell* cell = LayerCell(*this, 0, c, row); cell && !IsEmptyCell(*cell)) {
                    MessageOkById(sidTimeSigNoHeaderRoom, "", mkWarning);
                    return;
                }
        // The undo block spans the full width from column 0, because insertion shifts every column
        // of those rows.
        Undo.SaveBlock(0, rows.front(), Cols - 1, rows.back());
        for (int row = rows.front(); row <= rows.back(); ++row)
            for (int k = 0; k < lacking; ++k)
                Ed.InsertColumnInRow(row, SelCol0);
        // The cursor follows the inserted columns: with SelCol0 = 4 and 3 inserted, the sign lands
        // in column 7.
        SelCol0 = SelCol1 = SelCol0 + lacking;
    } else {
        Undo.SaveBlock(SelCol0, rows.front(), std::max(SelCol0, SelCol1), rows.back());
    }
    // Only SelRow0's clef decides whether the C-symbol bit is touched, and that choice holds for
    // every row written.
    const bool west = GetRowClef(SelRow0) != 0;
    for (int row : rows) {
        TCell* cell = LayerCell(*this, CurLayer, SelCol0, row);
        if (!cell)
            continue;
        cell->cellType = ctTimeSig;
        cell->upNote = numerator;
        cell->Note = denominator;
        if (west) {
            // bit 1: digits in place of the C symbol
            if (useCSymbol)
                cell->option &= ~1u;
            else
                cell->option |= 1u;
        }
        SetModified(true);
    }
    RedrawSelection();
    btnLayerImageIndex = 60;
    ShowControls();
}

// ---------------------------------------------------------------- key text and key reset

void TfrmMainTQ::btnKeySignClick() {
    EndTextEntry();
    TKeySignAnswer answer;
    if (AskKeySign(this, answer))
        ApplyKeySign(answer.keyText, answer.fixedKey, answer.originalKey);
}

void TfrmMainTQ::mitKeySignClick() { btnKeySignClick(); }

void TfrmMainTQ::ApplyKeySign(const std::string& keyText, bool fixedKey, int originalKey) {
    CurLayer = 0;
    Undo.SaveUndo();
    // The undo step is saved even when the cursor lies outside the grid and nothing is written.
    TCell* cell = LayerCell(*this, 0, SelCol0, SelRow0);
    if (!cell)
        return;
    ResetCell(*cell);
    cell->cellType = ctText;
    cell->Text() = keyText;
    cell->FontName() = NoteFontName;
    cell->FontCharset = NoteFontCharset;
    cell->FontStyle = 1;
    cell->fontSizeR = 1.4f;
    // A fixed key is drawn at normal size, keeps the original key in Note and is marked by the
    // key-text style in Attr.
    if (fixedKey) {
        cell->fontSizeR = 1.0f;
        cell->Note = originalKey;
        cell->Attr = kStyleKeyText;
    }
    SetModified(true);
    btnLayerImageIndex = 60;
    ShowControls();
    RedrawCells(SelCol0, SelRow0, Cols - 1, std::min(Rows - 1, SelRow1 + 2));
    // The cursor moves on past the key's ink, so that the time signature
    // entered next stands beside the key instead of over it.
    const TCell key = *cell;
    // Clamped to 1 so the division below never divides by zero.
    const float v = static_cast<float>(std::max(1, GetCellWidth()));
    const TInkBox ink = MeasureInk("", 8 * static_cast<int>(v) + 4 * GetCellHeight(),
                                   [&](float x, float y) { DrawTextCell(&DrawEngine, x, y, key); });
    // Worked case: cell width 20, ink ending at 43 gives 43/20 - 0.05 = 2.1, so 3 columns; ink
    // ending at 41 gives 2.0, so 2. The 0.05 keeps a slight overhang from claiming another column.
    const int span = ink.empty ? 1 : std::max(1, static_cast<int>(std::ceil(ink.right / v - 0.05f)));
    const int next = std::min(Cols - 1, SelCol0 + span);
    SelCol0 = SelCol1 = next;
    SelRow1 = SelRow0;
    RedrawPage();
}

void TfrmMainTQ::mitResetKeySigntureClick() {
    const TSel sel = Selection(*this);
    const int saved = CurLayer;
    CurLayer = 0;
    bool changed = false;
    for (int row = sel.r0; row <= sel.r1; ++row) {
        // Rows without a Western clef are left alone; cells already holding a clef or key-reset
        // code are skipped too.
        if (GetRowClef(row) == 0)
            continue;
        TCell* cell = LayerCell(*this, 0, SelCol0, row);
        if (!cell || IsClefOrKeyResetCode(cell->Note))
            continue;
        // A single undo step is saved for all rows, on the first cell changed; nothing is saved if
        // no cell qualifies.
        if (!changed)
            Undo.SaveUndo();
        changed = true;
        ResetCell(*cell);
        cell->cellType = ctWestern;
        cell->Note = kClefNoKey;
    }
    // CurLayer is restored, since only layer 0 was written.
    CurLayer = saved;
    if (changed) {
        RedrawSelection();
        SetModified(true);
    }
    update();
}

// ---------------------------------------------------------------- cell property

void TfrmMainTQ::mitEditPropertyClick() {
    EndTextEntry();
    // A text cell anywhere in the selection makes the edit apply to the cursor cell alone.
    const bool single = !FindTextCellInSelection().empty();
    TCell cell;
    GetCursorCell(cell);
    frmEditImage->LoadCell(cell);
    if (frmEditImage->exec() != QDialog::Accepted)
        return;
    // The scale is taken as its absolute value; text that does not parse reads as 0.
    const float ratio = std::fabs(frmEditImage->edtScale->text().toFloat());
    ApplyCellProperty(ratio, frmEditImage->edtXOffset->text().toFloat(), frmEditImage->edtYOffset->text().toFloat(),
                      single);
}

void TfrmMainTQ::ApplyCellProperty(float ratio, float xOffset, float yOffset, bool singleCell) {
    Undo.SaveUndo();
    SetModified(true);
    // In single mode the ratio is written unclamped, unlike the selection case below.
    if (singleCell) {
        if (TCell* cell = LayerCell(*this, CurLayer, SelCol0, SelRow0)) {
            cell->fontSizeR = ratio;
            cell->xAdj = xOffset;
            cell->yAdj = yOffset;
        }
    } else {
        // the size of the cells other than notes, rests and dashes, held to
        // 0.3 .. 20; the offsets of every cell that shows something
        const TSel sel = Selection(*this);
        for (int r = sel.r0; r <= sel.r1; ++r)
            for (int c = sel.c0; c <= sel.c1; ++c) {
                TCell* cell = LayerCell(*this, CurLayer, c, r);
                if (!cell || IsEmptyCell(*cell))
                    continue;
                if (!IsNoteOrRestCell(*cell) && cell->Note != kJianpuDash)
                    cell->fontSizeR = std::clamp(ratio, 0.3f, 20.0f);
                cell->xAdj = xOffset;
                cell->yAdj = yOffset;
            }
    }
    RedrawPage();
}

// ---------------------------------------------------------------- colour

void TfrmMainTQ::ApplyColor(int c) {
    Undo.SaveUndo();
    const int main = static_cast<int>(DrawEngine.MainLayerColor);
    const TSel sel = Selection(*this);
    for (int r = sel.r0; r <= sel.r1; ++r)
        for (int col = sel.c0; col <= sel.c1; ++col) {
            TCell* cell = LayerCell(*this, CurLayer, col, r);
            if (!cell)
                continue;
            // Colourable cells carry the colour in FontColor, with bit 2 of upNote marking a
            // colour other than the main layer's; other cells use the color field, where -1 stands
            // for the main colour.
            if (IsColorableCell(*cell)) {
                cell->FontColor = c;
                if (c != main)
                    cell->upNote |= 2;
                else
                    cell->upNote &= ~2;
            } else {
                cell->color = c != main ? c : -1;
            }
        }
    SetModified(true);
    RedrawPage();
}

void TfrmMainTQ::btnColorClick() {
    EndTextEntry();
    int c = -1;
    if (OnAskColor) {
        c = OnAskColor();
    } else {
        const QColor q = QColorDialog::getColor(Qt::black, this);
        // A cancelled dialog returns an invalid colour, so c stays -1 and nothing changes.
        if (q.isValid())
            c = q.red() | (q.green() << 8) | (q.blue() << 16);
    }
    // A negative value from OnAskColor is likewise treated as no choice.
    if (c >= 0)
        ApplyColor(c);
}

void TfrmMainTQ::mitChangeColorClick() { btnColorClick(); }

// Pictures in the score (one over a block of cells, a numbered run one per
// page) and the side panel that shows a reference picture beside the page.
#include "app/frmTQMain.h"

#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

#include "app/frmTQEditImage.h"
#include "app/modTQMain.h"
#include "lang/modTQStringIds.h"
#include "lang/modTQLanguage.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "platform/core/TQFiles.h"

namespace {

// Passes the byte count explicitly, so the whole UTF-8 string is converted.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// CurLayer selects the page set. Returns null when the current page index is outside that set or
// the cell position is invalid; pages are indexed by row first and then by column.
TCell* PageCell(TMainScore& s, int col, int row) {
    auto& pages = s.PageSets[static_cast<std::size_t>(CurLayer)];
    if (s.CurPage < 0 || s.CurPage >= static_cast<int>(pages.size()) || !IsValidCellPos(col, row))
        return nullptr;
    return &pages[static_cast<std::size_t>(s.CurPage)][static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

} // namespace

std::string TfrmMainTQ::AskPictureFile(int titleId, const std::string& proposed) {
    const std::string title = Language->GetString(titleId);
    // When the OnAskPictureFile callback is set, it replaces the dialog entirely and its answer is
    // returned unchanged.
    if (OnAskPictureFile)
        return OnAskPictureFile(title, proposed);
    dlgOpenPic->setWindowTitle(Q(title));
    if (!proposed.empty())
        dlgOpenPic->selectFile(Q(proposed));
    dlgOpenPicShow();
    // Cancelling the dialog, or accepting it with nothing selected, returns an empty name, which
    // every caller here treats as "do nothing".
    if (dlgOpenPic->exec() != QDialog::Accepted || dlgOpenPic->selectedFiles().isEmpty())
        return "";
    return dlgOpenPic->selectedFiles().front().toStdString();
}

void TfrmMainTQ::dlgOpenPicShow() { Language->LocaliseFileDialog(dlgOpenPic, false); }

void TfrmMainTQ::mitInsertImageClick() {
    EndTextEntry();
    TCell cell;
    GetCursorCell(cell);
    // If the cursor is already on a picture cell, its file name is offered as the starting choice
    // in the dialog.
    const std::string name = AskPictureFile(1030, cell.cellType == ctImage ? cell.Text().str() : std::string());
    if (!name.empty())
        InsertImage(name);
}

void TfrmMainTQ::InsertImage(const std::string& fileName) {
    Undo.SaveUndo();
    // The picture is anchored at the SelCol0/SelRow0 corner of the selection, and the undo state
    // is saved before the cell is looked up.
    TCell* cell = PageCell(*this, SelCol0, SelRow0);
    if (!cell)
        return;
    ResetCell(*cell);
    cell->cellType = ctImage;
    cell->Text() = fileName;
    // The span includes both ends of the selection in either direction. Example: SelCol0 5 and
    // SelCol1 2 give iEnd 4.
    cell->iEnd = std::abs(SelCol1 - SelCol0) + 1;
    cell->jEnd = std::abs(SelRow1 - SelRow0) + 1;
    // shrinkRate becomes 0 when the keep-aspect-ratio item exists and is checked, and 1 otherwise.
    cell->shrinkRate = mitKeepOriginalAspectRatio && mitKeepOriginalAspectRatio->isChecked() ? 0 : 1;
    SetModified(true);
    RedrawPage();
}

void TfrmMainTQ::mitInsertWholePieceClick() {
    EndTextEntry();
    TCell cell;
    GetCell(cell, 0, 0);
    const std::string name =
        AskPictureFile(sidChooseNumberedPictures, cell.cellType == ctImage ? cell.Text().str() : std::string());
    if (!name.empty())
        InsertNumberedImages(name);
}

void TfrmMainTQ::InsertNumberedImages(const std::string& fileName) {
    // A run needs both an existing file and a following numbered name; otherwise nothing is
    // changed and no snapshot is taken.
    if (!FileExists(fileName) || NextNumberedFileName(fileName).empty())
        return;
    // The run fills many pages: one whole-score snapshot takes it all back.
    Undo.SaveScoreSnapshot(true);
    std::string name = fileName;
    // The loop stops when there is no next name, no cell on the current page, or btnNextPageClick
    // leaves the page number unchanged, which happens on the last page.
    for (;;) {
        name = NextNumberedFileName(name);
        if (name.empty())
            break;
        TCell* cell = PageCell(*this, 0, 0);
        if (!cell)
            break;
        ResetCell(*cell);
        cell->cellType = ctImage;
        cell->Text() = name;
        // Each picture is anchored at cell (0,0) with iEnd Cols − 1 and jEnd Rows − 1, so it
        // covers the page grid.
        cell->iEnd = Cols - 1;
        cell->jEnd = Rows - 1;
        const int page = CurPage;
        btnNextPageClick();
        if (CurPage == page)
            break;
    }
    SetModified(true);
    RedrawPage();
}

void TfrmMainTQ::mitKeepOriginalAspectRatioClick() {
    // the action is checkable: the click has toggled it already
}

// ---------------------------------------------------------------- side panel

void TfrmMainTQ::mitLoadImageClick() {
    EndTextEntry();
    LoadSideImage(ImgFileName, true);
}

void TfrmMainTQ::mitClearImageClick() { CloseSideImage(); }

void TfrmMainTQ::btnCloseSideImgClick() { CloseSideImage(); }

void TfrmMainTQ::pbxSideImgPaint() {
    if (!SideImage || SideImage->Width() <= 0)
        return;
    // The scaled copy is rebuilt only when the box size has changed, so repeated paints at the
    // same size reuse the cached image.
    if (SidePicture.size() != pbxSideImg->size())
        SidePicture =
            SideImage->Image().scaled(pbxSideImg->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TfrmMainTQ::SideImageZoom(double factor) {
    if (!SideImage || SideImage->Width() <= 0)
        return;
    // The height follows from the new width to keep the picture's proportions. Example: box 400
    // wide, picture 800×1200, factor 1.1 gives 440×660.
    const int width = std::max(1, static_cast<int>(pbxSideImg->width() * factor));
    const int height = std::max(1, static_cast<int>(static_cast<double>(width) * SideImage->Height() /
                                                     SideImage->Width()));
    pbxSideImg->setFixedSize(width, height);
    pbxSideImgPaint();
    pbxSideImg->update();
}

void TfrmMainTQ::btnSideImgZoomInClick() {
    // Zooming in stops once the box is at least twice the picture's width; for an 800 px picture,
    // that limit is 1600 px.
    if (SideImage && SideImage->Width() * 2 > pbxSideImg->width())
        SideImageZoom(1.1);
}

void TfrmMainTQ::btnSideImgZoomOutClick() { SideImageZoom(0.9); }

void TfrmMainTQ::pbxSideImgMouseDown(int y, bool leftButton) {
    QScrollBar* vbar = scrSideImg->verticalScrollBar();
    QScrollBar* hbar = scrSideImg->horizontalScrollBar();
    // v is the click's distance from the top of the visible area. A click within 20 px of the top
    // pages up by 90% of the panel height, a click within 100 px of the bottom pages down, and any
    // other click moves sideways by 90% of the panel width: right for the left button, left for
    // the others.
    const int v = y - vbar->value();
    const int hp = pnlSideImg->height();
    const int wp = pnlSideImg->width();
    if (v < 20)
        vbar->setValue(static_cast<int>(vbar->value() - 0.9 * hp));
    else if (v > hp - 100)
        vbar->setValue(static_cast<int>(vbar->value() + 0.9 * hp));
    else if (leftButton)
        hbar->setValue(static_cast<int>(hbar->value() + 0.9 * wp));
    else
        hbar->setValue(static_cast<int>(hbar->value() - 0.9 * wp));
}

void TfrmMainTQ::btnNextSideImgClick() { StepSideImage(1); }

void TfrmMainTQ::btnPrevSideImgClick() { StepSideImage(-1); }

// ---------------------------------------------------------------- page background

void TfrmMainTQ::btnAddBackImgClick() {
    EndTextEntry();
    const std::string name = AskPictureFile(sidChooseBackgroundImage, CurrentBackgroundFile());
    if (!name.empty())
        SetBackgroundImage(name, mitKeepOriginalAspectRatio->isChecked());
}

void TfrmMainTQ::mitRemoveBackImgClick() {
    EndTextEntry();
    RemoveBackgroundImage();
}

void TfrmMainTQ::mitStopBackgroudImageClick() {
    EndTextEntry();
    StopBackgroundImage();
}

void TfrmMainTQ::splSideImageMoved() {
    // Only flags are set here; any layout change they cause is handled where the flags are read.
    SideSplitterMoved = true;
    SideImagePanelSized = true;
}

// The mouse on the page: press, move, release, double click and wheel change
// the selection (its first cell is the cursor), move or resize the selected
// block, sound the clicked notes, pick a sound effect and page through the
// slice views. Also the pointer members they use: cell under a point, the
// selection's handles, the rubber bands, run selection and scrolling.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QCheckBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/frmTQMain.h"
#include "platform/core/TQStrings.h"
#include "edit/modTQCursorKeys.h"
#include "edit/modTQJianpu.h"
#include "lang/modTQLanguage.h"
#include "model/modTQCellAccess.h"
#include "model/modTQGroup.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "play/modTQPlayState.h"
#include "render/modTQOverlay.h"

namespace {

// The modifier the Parts call Alt: window managers keep Alt with the mouse for
// themselves, so Meta counts as Alt too (Alt+Shift already holds Alt).
bool AltHeld(Qt::KeyboardModifiers m) { return (m & (Qt::AltModifier | Qt::MetaModifier)) != 0; }
// Ctrl counts on its own, whatever else is held.
bool CtrlHeld(Qt::KeyboardModifiers m) { return (m & Qt::ControlModifier) != 0; }
// Shift counts only when neither Alt nor Meta is held, so Alt+Shift reads as Alt.
bool ShiftHeld(Qt::KeyboardModifiers m) { return (m & Qt::ShiftModifier) != 0 && !AltHeld(m); }

// False when the cell at that address on the given layer is missing or is not a Western note.
bool IsWestAt(int col, int row, int layer) {
    const TCell* c = CellAtAddress(col, row, -1, layer);
    return c && IsWestNoteCell(*c);
}

} // namespace

// ---------------------------------------------------------------- pointer hooks

void TfrmMainTQ::SetPointerHooks() {
    // Fills the window's pointer hooks. The full-view hook is replaced here unconditionally,
    // unlike in BuildEntryControls.
    OnScrollIntoView = [this](int flags) { return ScrollIntoView(flags); };
    OnScrollByWheel = [this](int position) {
        // The zoom slider is disabled while the scroll position is set, then enabled again.
        trkZoom->setEnabled(false);
        scrMain->verticalScrollBar()->setValue(position);
        trkZoom->setEnabled(true);
    };
    OnLeaveFullView = [this] { btnCloseSliceClick(); };
}

// ---------------------------------------------------------------- handlers

void TfrmMainTQ::pbxRightMouseDown() {
    // The right page of the two-page view turns on to the next pair.
    if (SliceView != 2)
        return;
    // Turns on only when a page exists two places ahead. With 6 pages, from page 2 it shows page
    // 4; from page 4 nothing happens.
    const int pages = static_cast<int>(PageSets[static_cast<size_t>(CurLayer)].size());
    if (CurPage + 2 < pages) {
        ShowPage(CurPage + 2, true);
        PaintRightBox();
        pbxMain->update();
    }
}

// Each slice mode reads the click differently; the page box is repainted in every case, even when
// nothing turned.
void TfrmMainTQ::ClickSliceView(int x, int y) {
    const int pages = static_cast<int>(PageSets[static_cast<size_t>(CurLayer)].size());
    QScrollBar* bar = scrMain->verticalScrollBar();
    const int panelH = pnlMain->height();
    const int panelW = pnlMain->width();
    if (SliceView == 3) {
        const int p = bar->value();
        // In mode 3, y is taken relative to the visible top. With a 500-pixel panel, clicks in the
        // top 100 pixels scroll up and clicks below 400 scroll down, each by a third of the page
        // box's height. Otherwise the left or right quarter turns the page.
        if (y - p < panelH / 5.0)
            bar->setValue(p - pbxMain->height() / 3);
        else if (y - p > panelH * 4.0 / 5.0)
            bar->setValue(p + pbxMain->height() / 3);
        else if (x < panelW / 4.0 && CurPage > 0) {
            ShowPage(CurPage - 1, true);
            // Going back shows the new page scrolled down by twice the panel's height; going
            // forward shows it from the top.
            bar->setValue(2 * panelH);
        } else if (x > panelW * 3.0 / 4.0 && CurPage < pages - 1) {
            ShowPage(CurPage + 1, true);
            bar->setValue(0);
        }
    } else if (SliceView == 2) {
        // In the two-page view, a click on the left page goes back one pair, but only from page 2
        // on.
        if (CurPage > 1) {
            ShowPage(CurPage - 2, true);
            if (pbxRight)
                pbxRight->update();
        }
    } else if (SliceView == 1) {
        // In mode 1, the right half of the cell grid turns forward and the left half turns back,
        // each within the page count.
        if (x > GetCellWidth() * Cols / 2) {
            if (CurPage < pages - 1)
                ShowPage(CurPage + 1, true);
        } else if (CurPage > 0) {
            ShowPage(CurPage - 1, true);
        }
    }
    pbxMain->update();
}

// Toggles the selection mark. Calls come in pairs around a selection change: the first takes the
// old mark away and the second draws the new one.
void TfrmMainTQ::MarkSelection() {
    DrawCurrentSelection(&DrawEngine);
    pbxMain->update();
}

// Returns false when the caller should stop after the click, which skips sounding the notes.
bool TfrmMainTQ::ClickBesideRows(Qt::KeyboardModifiers shift, int x, int y) {
    // The click that follows a double click in the margin toggles the scroll to one end and
    // selects nothing.
    if (DoubleClickPending) {
        ScrollPosY = scrMain->verticalScrollBar()->value();
        ScrollRangeY = scrMain->verticalScrollBar()->maximum();
        ToggleScrollEnd();
        DoubleClickPending = false;
        return false;
    }
    MarkSelection();
    PointToCell(SelCol1, SelRow1, x, y);
    // Alt adds a highlight over the whole row, or removes the one it already has, then selects
    // that row.
    if (AltHeld(shift)) {
        const int found = FindRowHighlight(SelRow1);
        if (found >= 0)
            Highlights.erase(Highlights.begin() + found);
        else
            AddHighlight(0, Cols - 1, SelRow1, -1);
        SelCol0 = 0;
        SelRow0 = SelRow1;
        SelCol1 = Cols - 1;
        RedrawPage();
        return false;
    }
    if (CtrlHeld(shift)) {
        SelCol0 = 0;
        SelCol1 = Cols - 1;
    } else {
        SelCol0 = 0;
        // Without Ctrl, a click beyond 80% of either margin selects its row. Only the top-left
        // corner, where both x and y fall below 80%, selects the whole grid. With a left margin of
        // 50 and a top margin of 40, a click at (30, 20) selects everything.
        if (x >= 0.8 * GetLeftMargin() || y >= 0.8 * GetTopMargin()) {
            SelRow0 = SelRow1;
            SelCol1 = Cols - 1;
        } else {
            SelRow0 = 0;
            SelCol1 = Cols - 1;
            SelRow1 = Rows - 1;
        }
    }
    MarkSelection();
    return true;
}

// Starts a rubber-band selection (mouse mode 1) from the clicked cell, then shows a note hint or
// picks a sound effect for it.
void TfrmMainTQ::ClickCell(int x, int y) {
    MouseMode = 1;
    MarkSelection();
    PointToCell(SelCol0, SelRow0, x, y);
    SelCol1 = SelCol0;
    SelRow1 = SelRow0;
    const TCell* cell = CellAtAddress(SelCol0, SelRow0);
    // On a page with jianpu, the other layer of the pair is checked as well.
    const bool west = IsWestAt(SelCol0, SelRow0, CurLayer) ||
                      (HasJianpuPageAt(CurPage) && IsWestAt(SelCol0, SelRow0, 1 - CurLayer));
    if (west) {
        if (cell && (cell->option & kOptCrossStaff))
            ShowCellHint(SelCol0 + 1.0f, SelRow0 + 0.25f, "CR");
        else if (PopupHintChecked && OnShowNoteHintPanel)
            OnShowNoteHintPanel(SelCol0, SelRow0);
    } else if (cell && cell->Note == kSymSoundEffect) {
        const int index = cell->upNote;
        // The play window's effect is saved only on the first pick of a run of picks, so the saved
        // value stays the one in use before the run began.
        if (!SoundEffectPicked && PlayWindow.SoundEffectIndex)
            SavedSoundEffect = PlayWindow.SoundEffectIndex();
        const std::string text = PlayWindow.SoundEffectText ? PlayWindow.SoundEffectText(index) : std::string();
        if (PlayWindow.SelectSoundEffect)
            PlayWindow.SelectSoundEffect(index, text);
        SoundEffectPicked = true;
        const std::string caption = (Language ? Language->GetString(3499) : std::string()) + text;
        sbrPanel0->setText(QString::fromUtf8(caption.c_str()));
    } else {
        SoundEffectPicked = false;
    }
    MarkSelection();
    // If the button is still down after 300 ms, the timer sets the resize cursor; a release stops
    // the timer first.
    timDrag->start(300);
}

// Returns false only when the click beside the rows asks the caller to stop.
bool TfrmMainTQ::ClickLeft(Qt::KeyboardModifiers shift, int x, int y) {
    const int handle = SelectionHandleAt(x, y);
    if (handle != 0) {
        // The handle number becomes the mouse mode: 2 moves the block and 3 to 5 resize it. DragX
        // of -1 means no frame or line has been drawn yet.
        DragX = -1;
        PressX = x;
        PressY = y;
        MouseMode = handle;
    } else if (IsOutsideVertically(x, y)) {
        MarkSelection();
        PointToCell(SelCol1, SelRow1, x, y);
        if (!CtrlHeld(shift))
            SelCol0 = SelCol1;
        SelRow0 = 0;
        SelRow1 = Rows - 1;
        MarkSelection();
    } else if (IsOutsideHorizontally(x, y)) {
        return ClickBesideRows(shift, x, y);
    } else if (ShiftHeld(shift)) {
        // Shift selects the clicked cell's row whole, Shift+Ctrl its column.
        const bool column = CtrlHeld(shift);
        MarkSelection();
        PointToCell(SelCol0, SelRow0, x, y);
        SelCol1 = column ? SelCol0 : Cols - 1;
        SelRow1 = column ? Rows - 1 : SelRow0;
        if (column)
            SelRow0 = 0;
        else
            SelCol0 = 0;
        MarkSelection();
    } else if (AltHeld(shift) || DoubleClickPending) {
        DrawCurrentSelection(&DrawEngine);
        SelectRunAt(x, y);
        pbxMain->update();
    } else {
        ClickCell(x, y);
    }
    return true;
}

// Whole-group sounding needs the checkbox or Ctrl, and a group of more than one row.
void TfrmMainTQ::SoundClickedNotes(Qt::KeyboardModifiers shift) {
    GetRowGroup(SelRow0, -1);
    const bool whole = (cbxWholeStaff->isChecked() || CtrlHeld(shift)) && GroupRows.size() > 1;
    if (whole) {
        soundFirstRow_ = GroupRows.front().row;
        soundLastRow_ = GroupRows.back().row;
        const TCell* here = CellAtAddress(SelCol0, SelRow0);
        const TCell* above = CellAtAddress(SelCol0, soundFirstRow_ - 1, -1, 1);
        // The range grows one row up when the clicked cell and the cell above the group on layer 1
        // are both jianpu notes.
        if (here && IsJianpuNoteCell(*here) && soundFirstRow_ > 0 && above && IsJianpuNoteCell(*above))
            --soundFirstRow_;
        DrawCurrentSelection(&DrawEngine);
        // A frame is drawn over the sounding column; mouse-up draws the same frame again to take
        // it away.
        DrawSelectionRect(&DrawEngine, SelCol0, soundFirstRow_, SelCol0, soundLastRow_);
        pbxMain->update();
    }
    soundWhole_ = whole;
    EnsureMidi();
    TPlayState* play = AuditionState();
    const bool west = IsWestAt(SelCol0, SelRow0, CurLayer) ||
                      (HasJianpuPage() && IsWestAt(SelCol0, SelRow0, 1 - CurLayer));
    if (west)
        play->AuditionWestClick(SelCol0, SelRow0, whole);
    else
        play->AuditionJianpuClick(whole);
    // This flag makes the next mouse-up release the piano keys.
    ClickSounding = true;
}

void TfrmMainTQ::pbxMainMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // The cell clicked is the one the user saw: while the user goes on
    // typing under the system of the verse being typed, its notes stay where
    // they are; a click elsewhere gives them the room the verses ask for.
    MoveCursorEndingTextEntry([&] { MouseDownOnPage(button, shift, x, y); });
}

void TfrmMainTQ::MouseDownOnPage(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // The chord note index starts again at 1 on every press.
    ChordNoteIndex = 1;
    if (SliceView > 0) {
        ClickSliceView(x, y);
        return;
    }
    // Presses with other buttons skip ClickLeft but still sound notes and update the status.
    if (button == Qt::LeftButton && !ClickLeft(shift, x, y))
        return;
    // Sounding the clicked notes through the piano.
    if (pnlKeyboard->isVisible() && chkStaff2Kbd && chkStaff2Kbd->isChecked())
        SoundClickedNotes(shift);
    DoubleClickPending = false;
    // the file name, a new score's "untitled" in the interface's words (string 1028)
    const std::string untitledWord = UseChineseStrings() ? GetStringById(1028) : std::string();
    // A new score named "Untitled" is shown with string 1028 instead, when that string is used and
    // is not empty.
    const std::string shown = FileName == "Untitled" && !untitledWord.empty() ? untitledWord : FileName;
    sbrPanel1->setText(QString::fromUtf8(shown.c_str()));
    Controls.StatusFile = shown;
    // The pressed cell is kept in both pairs of fields for later handlers.
    PressCol = MouseDownCol = SelCol0;
    PressRow = MouseDownRow = SelRow0;
}

void TfrmMainTQ::pbxMainMouseMove(Qt::KeyboardModifiers, int x, int y) {
    const int l = GetLeftMargin();
    const int t = GetTopMargin();
    const int v = GetCellWidth();
    const int u = GetCellHeight();
    // The point is clamped to the grid, so a drag past its edge keeps to the outermost cell.
    x = std::clamp(x, l, l + v * Cols);
    y = std::clamp(y, t, t + u * Rows);
    switch (MouseMode) {
    case 1: {
        int col = 0;
        int row = 0;
        PointToCell(col, row, x, y);
        // The mark is redrawn only when the pointer enters a new cell; scrolling is checked on
        // every move.
        if (col != SelCol1 || row != SelRow1) {
            DrawCurrentSelection(&DrawEngine);
            SelCol1 = col;
            SelRow1 = row;
            DrawCurrentSelection(&DrawEngine);
            pbxMain->update();
        }
        ScrollIntoView(0);
        break;
    }
    case 2:
        if (DragX > 0)
            DrawDragFrame(DragX, DragY);
        // The frame follows the pointer's offset from the press. With left margin 30, cell width
        // 20 and SelCol0 at 3, a press at x=95 dragged to 135 gives DragX = 30 + 60 + 40 = 130.
        DragX = l + v * SelCol0 + x - PressX;
        DragY = t + u * SelRow0 + y - PressY;
        DrawDragFrame(DragX, DragY);
        pbxMain->update();
        break;
    case 3:
    case 4:
    case 5:
        // The first resize move takes away the selection mark; later moves erase the previous
        // line.
        if (DragX >= 1)
            DrawDragLine(DragX, DragY);
        else {
            DrawCurrentSelection(&DrawEngine);
            pbxMain->update();
        }
        // Mode 5 keeps the right edge fixed and mode 4 keeps the bottom edge fixed, so each
        // resizes along one axis only.
        DragX = MouseMode == 5 ? v * (SelCol1 + 1) + l : v * (SelCol1 + 1) + l + x - PressX;
        DragY = MouseMode == 4 ? u * (SelRow1 + 1) + t : u * (SelRow1 + 1) + t + y - PressY;
        DrawDragLine(DragX, DragY);
        pbxMain->update();
        break;
    default:
        // With no button held, the cursor shows what a press here would do.
        switch (SelectionHandleAt(x, y)) {
        case 2:
            pbxMain->setCursor(Qt::SizeAllCursor);
            break;
        case 3:
            pbxMain->setCursor(Qt::SizeFDiagCursor);
            break;
        case 4:
            pbxMain->setCursor(Qt::SizeHorCursor);
            break;
        case 5:
            pbxMain->setCursor(Qt::SizeVerCursor);
            break;
        default:
            if (IsOutsideHorizontally(x, y) || IsOutsideVertically(x, y))
                pbxMain->setCursor(Qt::PointingHandCursor);
            else
                pbxMain->unsetCursor();
        }
    }
}

void TfrmMainTQ::pbxMainMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    timDrag->stop();
    if (ClickSounding) {
        if (soundWhole_) {
            DrawSelectionRect(&DrawEngine, SelCol0, soundFirstRow_, SelCol0, soundLastRow_);
            DrawCurrentSelection(&DrawEngine);
            pbxMain->update();
        }
        if (Keyboard)
            Keyboard->ReleaseAll();
        ClickSounding = false;
    }
    if (button == Qt::LeftButton) {
        const int l = GetLeftMargin();
        const int t = GetTopMargin();
        const double v = GetCellWidth();
        const double u = GetCellHeight();
        if (MouseMode == 2 && DragX >= 0) {
            DrawDragFrame(DragX, DragY);
            // Adding 0.45 of a cell rounds to a cell that is mostly covered. With margin 30, width
            // 20 and DragX 87, (57 + 9) / 20 = 3.3 gives column 3.
            int col = static_cast<int>((DragX - l + 0.45 * v) / v);
            const int row = static_cast<int>((DragY - t + 0.45 * u) / u);
            // In GongChi mode the target column is kept even.
            if (GongChiMode && (col % 2) != 0)
                --col;
            if (col != SelCol0 || row != SelRow0) {
                // If the move fails, the exception is discarded and the page is left as it was.
                try {
                    Ed.MoveBlock(col, row, 0);
                    RedrawPage();
                } catch (...) {
                }
            }
        } else if (MouseMode >= 3 && MouseMode <= 5 && DragX >= 0) {
            DrawDragLine(DragX, DragY);
            try {
                // A release left of or above the first cell keeps a one-cell width or height.
                const int col = std::max(SelCol0, static_cast<int>((DragX - l + 0.45 * v) / v - 1.0));
                const int row = std::max(SelRow0, static_cast<int>((DragY - t + 0.45 * u) / u - 1.0));
                if (col != SelCol1 || row != SelRow1) {
                    SelCol1 = std::min(col, Cols - 1);
                    SelRow1 = std::min(row, Rows - 1);
                    RedrawPage();
                } else {
                    DrawCurrentSelection(&DrawEngine); // the mark the first move took away
                    pbxMain->update();
                }
            } catch (...) {
            }
        } else if (MouseMode == 1) {
            // A rubber band dragged up or left is put in order, so that SelCol0 <= SelCol1 and
            // SelRow0 <= SelRow1.
            if (SelCol0 > SelCol1)
                std::swap(SelCol0, SelCol1);
            if (SelRow0 > SelRow1)
                std::swap(SelRow0, SelRow1);
            if (PlayWindow.Visible && PlayWindow.Visible() && PlayWindow.AdvancedPageShown &&
                PlayWindow.AdvancedPageShown() && PlayWindow.LoadCellAdj)
                PlayWindow.LoadCellAdj();
            if (OnHideNoteHint)
                OnHideNoteHint();
        }
        // Every left release ends the drag mode and clears the frame position and cursor.
        MouseMode = 0;
        DragX = -1;
        pbxMain->unsetCursor();
    }
    // The entry box is placed again after every release, whatever the button.
    if (OnPlaceTextEntry)
        OnPlaceTextEntry();
}

// In a slice view a double click leaves it. Otherwise it flags the press Qt sends next, which then
// selects a run, or toggles the scroll end when it lands beside the rows.
void TfrmMainTQ::pbxMainDblClick() {
    if (SliceView > 0)
        LeaveFullView();
    else
        DoubleClickPending = true;
}

// The wheel delta is divided by ten and its sign is flipped: one standard notch of 120 gives -12.
void TfrmMainTQ::FormMouseWheel(int delta) {
    ScrollPosY = scrMain->verticalScrollBar()->value();
    ScrollRangeY = scrMain->verticalScrollBar()->maximum();
    ScrollByWheel(-delta / 10);
}

// One-shot: it sets the resize cursor once and stops.
void TfrmMainTQ::timDragTimer() {
    pbxMain->setCursor(Qt::SizeFDiagCursor);
    timDrag->stop();
}

// The play window's state is used when present. Otherwise this window makes its own state once and
// points frmPlay at it, so later calls return the same object.
TPlayState* TfrmMainTQ::AuditionState() {
    if (frmPlay)
        return frmPlay;
    if (!ownPlayState_)
        ownPlayState_ = std::make_unique<TPlayState>();
    frmPlay = ownPlayState_.get();
    return frmPlay;
}

// Gives the dropped path only when the book-row type is present and names an existing regular
// file. The error-code overload keeps a bad path from throwing.
std::string TfrmMainTQ::BookRowFile(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kBookRowMimeType)))
        return std::string();
    const std::string path = data->data(QString::fromLatin1(kBookRowMimeType)).toStdString();
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

bool TfrmMainTQ::pbxMainDragOver(const QMimeData* data) const { return !BookRowFile(data).empty(); }

void TfrmMainTQ::pbxMainDragDrop(const QMimeData* data) {
    if (OnBookDragEnd)
        OnBookDragEnd();
    const std::string path = BookRowFile(data);
    if (!path.empty())
        OpenFromPath(path);
}

// Returns true to consume the event.
bool TfrmMainTQ::MouseEventFilter(QObject* watched, QEvent* event) {
    if (PlayHoldsWindow() && (watched == pbxMain || watched == pbxRight || watched == pbxKeyboard)) {
        // While a piece plays the page and the piano take no clicks, drags,
        // drops or pop-up menus: nothing may change the score under the player.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // While playing, these events are ignored and consumed, so no handler or widget acts
            // on them.
            event->ignore();
            return true;
        default:
            break;
        }
    }
    if (watched == pbxRight && event->type() == QEvent::MouseButtonPress) {
        pbxRightMouseDown();
        return true;
    }
    if (watched == pbxMain) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(kBookRowMimeType)))
                return false; // files dropped on the page go to the window
            if (pbxMainDragOver(e->mimeData()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!e->mimeData()->hasFormat(QString::fromLatin1(kBookRowMimeType)))
                return false;
            pbxMainDragDrop(e->mimeData());
            e->acceptProposedAction();
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            pbxMainMouseDown(e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            pbxMainMouseMove(e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            pbxMainMouseUp(e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Qt sends a double click in place of the second press, so the press handler runs here
            // as well.
            pbxMainDblClick();
            // the press that follows a double click
            pbxMainMouseDown(e->button(), e->modifiers(), e->position().toPoint().x(), e->position().toPoint().y());
            return true;
        }
        default:
            break;
        }
    }
    if (watched == pbxMain || watched == scrMain->viewport()) {
        if (event->type() == QEvent::Wheel) {
            // Wheel turns over the page or its viewport scroll through this window's own
            // scrolling, not the scroll area's.
            FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        }
    }
    if (pbxKeyboard && watched == pbxKeyboard) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            pbxKeyboardMouseDown(e->position().toPoint().x(), e->position().toPoint().y(), e->modifiers());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            pbxKeyboardMouseUp(static_cast<QMouseEvent*>(event)->modifiers());
            return true;
        }
        // A resize is not consumed. The painted flag is cleared and the piano painted again, and
        // the event still goes on to the widget.
        if (event->type() == QEvent::Resize) {
            keyboardPainted_ = false;
            pbxKeyboardPaint();
        }
    }
    // The panel's resize is also left for the panel itself after its handler runs.
    if (watched == pnlKeyboard && event->type() == QEvent::Resize)
        pnlKeyboardResize();
    return false;
}

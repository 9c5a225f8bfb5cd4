// The main window's cell hint, note-name panel and page popup menus, and the
// window side of the cursor members (tool-window placement, side picture).
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/frmTQMain.h"
#include "convert/modTQJianpuNoteText.h"
#include "edit/modTQEd.h"
#include "edit/modTQEditCommands.h"
#include "lang/modTQLanguage.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQPredicates.h"
#include "render/modTQNoteHint.h"
#include "palettes/modTQPaletteOps.h"
#include "platform/core/TQStrings.h"

namespace {

// Passes the byte count explicitly, so the whole UTF-8 string is converted rather than only the
// part before a first zero byte.
QString QU(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Sets the object name from the Latin-1 name so the item can be found by name later; the item is
// unchecked and non-checkable unless checkable is passed as true.
QAction* PopupItem(QMenu* menu, const char* name, const char* caption, bool checkable = false) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
}

} // namespace

// The hint label is created as a frameless tool-tip window, so it floats above the form and must
// be placed in global screen coordinates, which ShowCellHintAt does with mapToGlobal.
void TfrmMainTQ::BuildCursorParts() {
    HintWindow = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    HintWindow->setObjectName(QStringLiteral("HintWindow"));
    HintWindow->setStyleSheet(QStringLiteral("QLabel { background: #FFFFE1; border: 1px solid black; padding: 1px; }"));
    HintWindow->hide();
    timHint1 = new QTimer(this);
    timHint1->setObjectName(QStringLiteral("timHint1"));
    // QTimer repeats by default, but its only handler calls HideCellHint, which stops it, so each
    // hint is hidden once, 2000 ms after it was last shown.
    timHint1->setInterval(2000);
    connect(timHint1, &QTimer::timeout, this, [this] { timHint1Timer(); });
    timMoveWestNote = new QTimer(this);
    timMoveWestNote->setObjectName(QStringLiteral("timMoveWestNote"));
    // Once started through OnMoveWestNoteTimer(true), this calls timMoveWestNoteTimer every 1000
    // ms until OnMoveWestNoteTimer(false) stops it.
    timMoveWestNote->setInterval(1000);
    connect(timMoveWestNote, &QTimer::timeout, this, [this] { timMoveWestNoteTimer(); });

    // The panel shares pbxMain's parent when there is one, so ShowNoteHintPanel can position it
    // with pbxMain->x() and pbxMain->y() in the same coordinate system.
    pnlHint = new QWidget(pbxMain ? pbxMain->parentWidget() : this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pbxHint = new TPaintBox(pnlHint);
    pbxHint->setObjectName(QStringLiteral("pbxHint"));
    pnlHint->hide();

    popMainPopup = new QMenu(this);
    popMainPopup->setObjectName(QStringLiteral("popMain")); // the command table fills it further
    mitPaste1 = PopupItem(popMainPopup, "mitPaste1", "Paste");
    SetTag(mitPaste1, 206);
    popMainPopup->addSeparator();
    mitHiDot = PopupItem(popMainPopup, "mitHiDot", "Add High Dot");
    mitLowDot = PopupItem(popMainPopup, "mitLowDot", "Add Low Dot");
    mitUnderline = PopupItem(popMainPopup, "mitUnderline", "Add Underline");
    mitDelUnderline = PopupItem(popMainPopup, "mitDelUnderline", "Remove Underline");
    mitCombineVert2 = PopupItem(popMainPopup, "mitCombineVert2", "Combine Vertically");
    mitCombineHori2 = PopupItem(popMainPopup, "mitCombineHori2", "Combine Horizontally");
    mitShrinkReset = PopupItem(popMainPopup, "mitShrinkReset", "Reset Shrink");
    mitEnterShrink = PopupItem(popMainPopup, "mitEnterShrink", "Shrink");
    SetTag(mitEnterShrink, 325);
    mitShrinkInc = PopupItem(popMainPopup, "mitShrinkInc", "Increase Shrink");
    mitShrinkDec = PopupItem(popMainPopup, "mitShrinkDec", "Decrease Shrink");
    popMainPopup->addSeparator();
    // The header items are checkable so popMainPopupPopup can show the cursor cell's stored flags
    // as check marks each time the menu opens.
    mitHideClefSign1 = PopupItem(popMainPopup, "mitHideClefSign1", "Hide Clef", true);
    mitHideKeySignature1 = PopupItem(popMainPopup, "mitHideKeySignature1", "Hide Key Signature", true);
    mitHideStartLine1 = PopupItem(popMainPopup, "mitHideStartLine1", "Start Line", true);
    mitHideEndLine1 = PopupItem(popMainPopup, "mitHideEndLine1", "Hide End Line", true);
    mitCommentStaff1 = PopupItem(popMainPopup, "mitCommentStaff1", "Comment Staff", true);
    mitExtenttoEndLine1 = PopupItem(popMainPopup, "mitExtenttoEndLine1", "Extend to End Line");
    // Runs before every showing, so item visibility, captions and checks always follow the cell
    // under the cursor at that moment.
    connect(popMainPopup, &QMenu::aboutToShow, this, [this] { popMainPopupPopup(); });
    connect(mitPaste1, &QAction::triggered, this, [] { EditPaste(0); });
    connect(mitHiDot, &QAction::triggered, this, [this] { mitHiDotClick(); });
    connect(mitLowDot, &QAction::triggered, this, [this] { mitLowDotClick(); });
    connect(mitUnderline, &QAction::triggered, this, [this] { mitUnderlineClick(); });
    connect(mitDelUnderline, &QAction::triggered, this, [this] { mitDelUnderlineClick(); });
    // Each toggled item flips one attribute bit through the main editor and then redraws the whole
    // page, because a header flag changes how the staff is laid out.
    auto toggle = [this](QAction* a, int bit) {
        connect(a, &QAction::triggered, this, [this, bit] {
            MainEd().ToggleAttribute(bit);
            RedrawPage();
        });
    };
    toggle(mitHideClefSign1, sbHideClef);
    toggle(mitHideKeySignature1, sbHideKeySignature);
    toggle(mitHideStartLine1, sbStartLine);
    toggle(mitHideEndLine1, sbHideEndLine);
    toggle(mitExtenttoEndLine1, saExtendToEndLine);

    popShrinkPopup = new QMenu(this);
    popShrinkPopup->setObjectName(QStringLiteral("popShrink"));
    mitResetComp = PopupItem(popShrinkPopup, "mitResetComp", "Reset");
    mitIncreseComp = PopupItem(popShrinkPopup, "mitIncreseComp", "Increase");
    mitDecreseComp = PopupItem(popShrinkPopup, "mitDecreseComp", "Decrease");
    mitSpecifyComp = PopupItem(popShrinkPopup, "mitSpecifyComp", "Specify . . .");
    // The four shrink items are enabled or disabled afresh each time this menu opens.
    connect(popShrinkPopup, &QMenu::aboutToShow, this, [this] { popShrinkPopupPopup(); });

    // Both items are checked for null before connecting; the size submenu refreshes its check
    // marks each time it opens.
    if (mitHintSize)
        connect(mitHintSize, &QMenu::aboutToShow, this, [this] { mitHintSizeClick(); });
    if (mitShowHintinJianpu)
        connect(mitShowHintinJianpu, &QAction::triggered, this, [this] { RedrawSelection(); });

    // The callback members send requests to this window's methods; the x and y of a cell hint
    // arrive in cell units and are turned into pixels in ShowCellHintAt.
    OnShowCellHint = [this](float x, float y, const std::string& text) { ShowCellHintAt(x, y, text); };
    OnHideCellHint = [this] { HideCellHint(); };
    OnEnterGongcheChar = [](int key) { EnterGongcheChar(key); };
    OnShowNoteHintPanel = [this](int col, int row) { ShowNoteHintPanel(col, row); };
    // Calling start on a running timer restarts its one-second interval rather than adding a
    // second timer.
    OnMoveWestNoteTimer = [this](bool run) {
        if (run)
            timMoveWestNote->start();
        else
            timMoveWestNote->stop();
    };
    if (scrMain) {
        QScrollBar* bar = scrMain->verticalScrollBar();
        // The scroll position and the range maximum are cached on every change, so other code can
        // read ScrollPosY and ScrollRangeY without going to the scroll bar.
        connect(bar, &QScrollBar::valueChanged, this, [this](int v) { ScrollPosY = v; });
        connect(bar, &QScrollBar::rangeChanged, this, [this](int, int max) { ScrollRangeY = max; });
    }
    // Restores what full view hid: pbxRight is hidden, the toolbars and menu bar are shown, and
    // the bottom panel comes back only if the keyboard panel is not hidden.
    OnLeaveFullView = [this] {
        if (pbxRight)
            pbxRight->hide();
        for (QWidget* w : {static_cast<QWidget*>(tbrlTop), static_cast<QWidget*>(tbrLeft),
                           static_cast<QWidget*>(mnuMain)})
            if (w)
                w->show();
        if (pnlBottom && pnlKeyboard)
            pnlBottom->setVisible(!pnlKeyboard->isHidden());
        // The stored paint-box size is reapplied only when both sides are positive, so an unset
        // size of zero leaves pbxMain as it is.
        if (PaintBoxWidth > 0 && PaintBoxHeight > 0)
            pbxMain->setFixedSize(PaintBoxWidth, PaintBoxHeight);
    };
    OnScrollByWheel = [this](int position) {
        if (!scrMain)
            return;
        // The slider's enabled state is saved and restored around the scroll, so a slider that was
        // already disabled stays disabled afterwards.
        const bool was = trkZoom && trkZoom->isEnabled();
        if (trkZoom)
            trkZoom->setEnabled(false);
        scrMain->verticalScrollBar()->setValue(position);
        if (trkZoom)
            trkZoom->setEnabled(was);
    };
}

// Empty text leaves any hint already on screen unchanged. Example: left margin 20, cell width 30
// and x 2.5 give 20 + 75 = 95 px inside pbxMain before mapping to the screen.
void TfrmMainTQ::ShowCellHintAt(float x, float y, const std::string& text) {
    if (text.empty())
        return;
    // Stopping the timer before restarting it gives the new text the full two seconds, even if an
    // earlier hint was about to expire.
    timHint1->stop();
    const QPoint at(static_cast<int>(GetLeftMargin() + GetCellWidth() * x),
                    static_cast<int>(GetTopMargin() + GetCellHeight() * y));
    HintWindow->setText(QU(text));
    HintWindow->adjustSize();
    HintWindow->move(pbxMain->mapToGlobal(at));
    HintWindow->show();
    timHint1->start();
}

void TfrmMainTQ::HideCellHint() {
    timHint1->stop();
    HintWindow->hide();
}

void TfrmMainTQ::timHint1Timer() { HideCellHint(); }

// Does nothing unless the popup-hint option is checked or when there is no hint text. n counts the
// note letters A–G and digits 1–7 in the text and is used as the number of lines the panel needs.
void TfrmMainTQ::ShowNoteHintPanel(int col, int row) {
    if (!PopupHintChecked)
        return;
    const std::string text = GetNoteHintText(col, row, 1);
    if (text.empty())
        return;
    const int n = static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'G') || (c >= '1' && c <= '7');
    }));
    const int L = GetLeftMargin(), T = GetTopMargin(), V = GetCellWidth(), U = GetCellHeight();
    // The panel starts one cell to the right of the note's column.
    const int left = pbxMain->x() + L + V * (col + 1);
    // On layer 1 the panel sits just below the note row, because row − 0.2 + 1.2 equals row + 1;
    // on other layers it is lifted 0.42 cell per counted note. Example: T 10, U 20, row 3, n 2
    // gives 10 + 20 × 1.96 = 49 above pbxMain's y.
    const int top = CurLayer == 1 ? pbxMain->y() + static_cast<int>(T + U * (row - 0.2 + 1.2))
                                  : pbxMain->y() + static_cast<int>(T + U * (row - 0.2 - 0.42 * n));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(std::max(1, static_cast<int>(0.5 * V)));
    const QFontMetrics fm(font);
    // The advance of "#G" at this font sets the panel width; text that contains any of k–s gets
    // 1.5 times that width, an extra 0.2 line of height and a text start shifted right by half a
    // width.
    const int w = fm.horizontalAdvance(QStringLiteral("#G"));
    const int h = fm.height();
    int width, height, textX;
    if (text.find_first_of("klmnopqrs") != std::string::npos) {
        width = static_cast<int>(1.5 * w);
        height = static_cast<int>(h * (n + 0.7));
        textX = static_cast<int>(0.5 * w);
    } else {
        width = w;
        height = static_cast<int>(h * (n + 0.5));
        textX = static_cast<int>(0.15 * w);
    }
    // The one-pixel minimum keeps the geometry and the picture valid when small cells give
    // zero-sized font metrics.
    pnlHint->setGeometry(left, top, std::max(width, 1), std::max(height, 1));
    pbxHint->setGeometry(0, 0, std::max(width, 1), std::max(height, 1));
    HintPicture.SetSize(std::max(width, 1), std::max(height, 1));
    TCanvas& canvas = HintPicture.Canvas();
    canvas.Brush.Color = RGBColor(255, 255, 0);
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(TRect{0, 0, width, height});
    canvas.Font.Name = "Arial";
    canvas.Font.Style = fsBold;
    canvas.Font.Size = std::max(1, static_cast<int>(0.5 * V));
    // The text baseline is 1.2 lines above the bottom edge. Example: h 16 and n 2 give height 40
    // and y = 40 − 19.2 = 20.8.
    DrawTextWithAccidentals(&DrawEngine, static_cast<float>(textX), static_cast<float>(height - 1.2 * h), text,
                            &canvas);
    pbxHint->Picture = &HintPicture.Image();
    pnlHint->show();
    pnlHint->raise();
    pbxHint->update();
    // The visibility flag and width are recorded for code that needs the panel's state without
    // querying the widget.
    pnlHintVisible = true;
    pnlHintWidth = width;
}

void TfrmMainTQ::popMainPopupPopup() {
    TCell cell;
    GetCursorCell(cell);
    mitPaste1->setEnabled(MainEd().PasteEnabled);
    // The dot, underline and shrink items are shown only for western or jianpu note cells.
    const bool note = IsWestNoteCell(cell, 1) || IsJianpuNoteCell(cell);
    for (QAction* a : {mitHiDot, mitLowDot, mitUnderline, mitDelUnderline, mitCombineVert2, mitShrinkReset,
                       mitEnterShrink})
        a->setVisible(note);
    const bool west = IsWestNoteOrRest(cell, 1);
    // Western notes and rests take their captions from string ids 608, 609, 622 and 623; every
    // other cell uses ids 900–903.
    const int ids[4] = {west ? 608 : 900, west ? 609 : 901, west ? 622 : 902, west ? 623 : 903};
    QAction* const firstFour[4] = {mitHiDot, mitLowDot, mitUnderline, mitDelUnderline};
    for (int i = 0; i < 4; ++i)
        firstFour[i]->setText(QU(GetStringById(ids[i])));
    const bool header = IsClefCell(cell);
    for (QAction* a : {mitHideClefSign1, mitHideKeySignature1, mitHideStartLine1, mitHideEndLine1, mitCommentStaff1,
                       mitExtenttoEndLine1})
        a->setVisible(header);
    // The check marks come from bits stored in the clef cell's playDur field.
    if (header) {
        mitHideClefSign1->setChecked((cell.playDur & sbHideClef) != 0);
        mitHideKeySignature1->setChecked((cell.playDur & sbHideKeySignature) != 0);
        mitHideEndLine1->setChecked((cell.playDur & sbHideEndLine) != 0);
        mitCommentStaff1->setChecked((cell.playDur & sbCommentStaff) != 0);
    }
    // Horizontal combining is offered when the cell already holds compressed notes, or when a note
    // or rest is under the cursor and the selection spans more than one column.
    mitCombineHori2->setVisible(!cell.CompressNotes().empty() ||
                                ((note || IsRestCell(cell)) && SelCol1 != SelCol0));
    mitShrinkInc->setVisible(note || cell.Note == ':' || cell.Note == ';');
    mitShrinkDec->setVisible(mitShrinkInc->isVisible());
}

void TfrmMainTQ::popShrinkPopupPopup() {
    TCell cell;
    GetCursorCell(cell);
    // The shrink items are enabled for shrink cells, and for vertical cells that are not western
    // notes.
    const bool on = IsShrinkCell(cell) || (IsVerticalCell(cell) && !IsWestNoteCell(cell, 1));
    for (QAction* a : {mitResetComp, mitIncreseComp, mitDecreseComp, mitSpecifyComp})
        a->setEnabled(on);
}

void TfrmMainTQ::mitHintSizeClick() {
    // the size items store 0.5 and 0.65; scores may hold 0.4 and 0.6
    auto near = [this](float v) { return std::fabs(HintSize - v) < 0.0001f; };
    mitLarge->setChecked(near(0.8f));
    mitMed->setChecked(near(0.6f) || near(0.65f));
    mitSmall->setChecked(near(0.4f) || near(0.5f));
}

void TfrmMainTQ::mitShowHintinJianpuClick() {
    // Flips the check state and then redraws the selection, so the hints on the selected cells are
    // drawn again in the new style.
    mitShowHintinJianpu->setChecked(!mitShowHintinJianpu->isChecked());
    RedrawSelection();
}

void TfrmMainTQ::mitPopupHintClick() { mitPopupHint->setChecked(!mitPopupHint->isChecked()); }

void TfrmMainTQ::StepSideImage(int direction) {
    // +1 from the last picture wraps to the first; -1 from the first stays
    const std::string current = ImgFileName;
    // An empty ImgFileName means no side picture is loaded, so there is nothing to step from.
    if (current.empty())
        return;
    const std::string next = TMainControl::StepSideImageFile(current, direction);
    // A new picture is loaded only if the step gives a different, non-empty name; reaching the
    // first picture with −1 therefore changes nothing.
    if (!next.empty() && next != current)
        LoadSideImage(next, false);
}

void TfrmMainTQ::DrawSideImage(float scale) {
    if (!SideImage || SideImage->Width() <= 0)
        return;
    // Both sides are scaled by the same factor and kept at least 1 px, so a 600×800 picture at
    // scale 0.5 becomes 300×400.
    const int w = std::max(1, static_cast<int>(SideImage->Width() * scale));
    const int h = std::max(1, static_cast<int>(SideImage->Height() * scale));
    pbxSideImg->setFixedSize(w, h);
    SidePicture = SideImage->Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The paint box points at the SidePicture member rather than holding its own copy, so
    // replacing SidePicture changes what the next paint shows.
    pbxSideImg->Picture = &SidePicture;
    pbxSideImg->update();
}

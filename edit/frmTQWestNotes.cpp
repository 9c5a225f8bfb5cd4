/*
 * Builds a floating tool window of Western-notation speed buttons from the kButtons table and
 * routes each click into the score editor. The constructor lays the buttons out row by row and
 * keeps pointers to the named ones, so LoadHints can later swap their tooltips for language
 * strings. It also adds two up/down arrow pairs, one for stem length and one for the cross-staff
 * break point. The accidental buttons go through AddWestModifyClick, three named buttons have
 * their own handlers, and every other button calls AddWestNoteOrProp with its tag. The Qt show,
 * hide, close and activation events are passed on to the Form* methods, which keep the
 * WestDlgVisible setting and the window position up to date.
 */
#include "edit/frmTQWestNotes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include "edit/modTQCombineTail.h"
#include "edit/modTQCursorKeys.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "lang/frmTQUiUtil.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQMainSettings.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "model/modTQWestCommands.h"
#include "edit/modTQMainControl.h"

namespace {

// Side length in pixels of each square speed button; the layout steps by this plus a 2-pixel gap,
// both across a row and down to the next row.
constexpr int kButton = 24;

// Converts a standard string to QString, read as UTF-8, for tooltips that come from the language
// and entry code.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// One table entry: tag is stored on the button and handed to the edit routines on a click, caption
// is the button text, hint its default tooltip, and a non-empty name becomes the object name used
// to find the button in the constructor.
struct TButtonDef {
    int tag;
    const char* caption;
    const char* hint;
    const char* name;
};

// The speed buttons of the window, row by row; a null caption ends a row.
const TButtonDef kButtons[] = {
    {81, "𝅝'", "", ""},
    {1, "𝅝", "q", ""},
    {2, "𝅗𝅥", "w", ""},
    {3, "♩", "r", ""},
    {4, "♪", "t", ""},
    {5, "16", "y", ""},
    {6, "32", "u", ""},
    {7, "64", "o", ""},
    {8, "128", "", ""},
    {0, nullptr, nullptr, nullptr},
    {19, "▬", "", ""},
    {20, "𝄻", "}", ""},
    {21, "𝄼", "{", ""},
    {22, "𝄽", "s", ""},
    {23, "𝄾", "h", ""},
    {24, "𝄿", "j", ""},
    {25, "𝅀", "k", ""},
    {26, "𝅁", "", ""},
    {27, "𝅂", "", ""},
    {0, nullptr, nullptr, nullptr},
    {wcFlipStems, "⇅", "\\", "btnFlipNoteTail"},
    {wcAddChordNote, "+3", "z", "btnDoubleNote"},
    {wcDeleteChordNote, "−", "x", ""},
    {102, "=", "=", "btnCombineTail"},
    {wcDecombineTail, "/", "/", "btnDecombineTail"},
    {wcCycleDots, ".", ".", ""},
    {wcMoveDot, ":", "Move dot up or down", "btnMoveDotUpDn"},
    {wcTremoloStrokes, "~", "", ""},
    {wcReverseHead, "◐", "Reverse Note Head", "btnReverseHead"},
    {0, nullptr, nullptr, nullptr},
    {wcBeamBreak, "≈", "", ""},
    {wcStaccato, "·", "n", ""},
    {wcWedge, "▾", "v", ""},
    {wcAccent, ">", ">", ""},
    {wcTenuto, "'", "", ""},
    {wcMarksToStem, "↔", "Move sign to other side", "btnMoveSign"},
    {14, "♯", "9", ""},
    {15, "♭", "b", ""},
    {41, "♮", "p", ""},
    {0, nullptr, nullptr, nullptr},
    {121, "𝄪", "", ""},
    {120, "𝄫", "", ""},
    {wcShiftOrnamentSign, "∽", "", "btnMoveTurnSignal"},
    {25, "┃", "Connect stems cross the grand staff", "btnConeectGFTail"},
    {wcHideStem, "|", "Hide stem", "btnHideStem"},
    {wcHideHead, "○", "Hide Head", "btnHideHead"},
    {wcCrossHead, "^", "", ""},
    {wcDiamondHead, "v", "", ""},
    {wcHeadBracket, "()", "Add/remove brackets on head", "btnAddBracket"},
    {0, nullptr, nullptr, nullptr},
    {183, "⤓", "Note cross staff", "btnCrossStaff"},
};

// Reads the modifier state at the moment of the click; Shift, Ctrl or Alt makes the stem-length
// arrows step by a tenth instead of a whole unit.
bool FineModifiers() {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

} // namespace

// Step for one stem-length click: 0.1 with a modifier held, otherwise 1.0; the down arrow passes
// the negated value.
float StemAdjustStep(bool fine) {
    return fine ? 0.1f : 1.0f;
}

// A tool window of its parent: it stays above the main window, and a dialog
// the main window opens (Save As, Print) comes above it.
TfrmWestNotes::TfrmWestNotes(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmWestNotes"));
    SetTag(this, 1008);
    setWindowTitle(QStringLiteral("Western symbols"));
    // Layout cursor. A button moves x right by kButton+2, and a row-end entry resets x to 2 and
    // moves y down one row. The table does not end with a row end, so after the loop x and y still
    // point at the last row, next to the cross-staff button.
    int x = 2, y = 2;
    for (const TButtonDef& d : kButtons) {
        if (!d.caption) {
            x = 2;
            y += kButton + 2;
            continue;
        }
        QToolButton* b = Add(d.tag, d.caption, d.hint, x, y);
        // Only entries with a non-empty name get an object name; the others stay unnamed and are
        // reachable only through Buttons.
        if (*d.name)
            b->setObjectName(QString::fromLatin1(d.name));
        // Each named button is kept in its member so the click routing below and LoadHints can
        // reach it.
        const std::string name = d.name;
        if (name == "btnFlipNoteTail")
            btnFlipNoteTail = b;
        else if (name == "btnDoubleNote")
            btnDoubleNote = b;
        else if (name == "btnCombineTail")
            btnCombineTail = b;
        else if (name == "btnDecombineTail")
            btnDecombineTail = b;
        else if (name == "btnMoveDotUpDn")
            btnMoveDotUpDn = b;
        else if (name == "btnReverseHead")
            btnReverseHead = b;
        else if (name == "btnMoveSign")
            btnMoveSign = b;
        else if (name == "btnMoveTurnSignal")
            btnMoveTurnSignal = b;
        else if (name == "btnConeectGFTail")
            btnConeectGFTail = b;
        else if (name == "btnHideStem")
            btnHideStem = b;
        else if (name == "btnHideHead")
            btnHideHead = b;
        else if (name == "btnAddBracket")
            btnAddBracket = b;
        else if (name == "btnCrossStaff")
            btnCrossStaff = b;
        // Routing by identity: the combine, connect and cross-staff buttons have their own
        // handlers, the accidental tags 14, 15, 41, 120 and 121 go to AddWestModifyClick, and
        // every other button, including the note-value and rest rows, goes to
        // AddWestNoteOrPropClick.
        if (b == btnCombineTail)
            connect(b, &QToolButton::clicked, this, [this] { btnCombineTailClick(); });
        else if (b == btnConeectGFTail)
            connect(b, &QToolButton::clicked, this, [this] { btnConeectGFTailClick(); });
        else if (b == btnCrossStaff)
            connect(b, &QToolButton::clicked, this, [this] { btnCrossStaffClick(); });
        else if (d.tag == 14 || d.tag == 15 || d.tag == 41 || d.tag == 120 || d.tag == 121)
            connect(b, &QToolButton::clicked, this, [this, b] { AddWestModifyClick(b); });
        else
            connect(b, &QToolButton::clicked, this, [this, b] { AddWestNoteOrPropClick(b); });
        x += kButton + 2;
    }
    // Builds one arrow control at the current x on the last button row: a 14-pixel-wide box with
    // an up arrow above a down arrow, each half a button high. It then moves x 16 pixels right. x
    // is captured by reference, so the second control lands beside the first.
    auto spin = [this, &x, y](QWidget*& box, QToolButton*& up, QToolButton*& down, const char* name,
                              const char* hint) {
        box = new QWidget(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(x, y, 14, kButton);
        box->setToolTip(QString::fromUtf8(hint));
        up = new QToolButton(box);
        up->setArrowType(Qt::UpArrow);
        up->setGeometry(0, 0, 14, kButton / 2);
        down = new QToolButton(box);
        down->setArrowType(Qt::DownArrow);
        down->setGeometry(0, kButton / 2, 14, kButton / 2);
        x += 16;
    };
    spin(spnStemLAdj, spnStemLAdjUp, spnStemLAdjDown, "spnStemLAdj", "Change note stem length");
    spin(btnCrossBrk, btnCrossBrkUp, btnCrossBrkDown, "btnCrossBrk", "Cross Staff Break Point");
    connect(spnStemLAdjUp, &QToolButton::clicked, this, [this] { spnStemLAdjUpClick(); });
    connect(spnStemLAdjDown, &QToolButton::clicked, this, [this] { spnStemLAdjDownClick(); });
    connect(btnCrossBrkUp, &QToolButton::clicked, this, [this] { btnCrossBrkUpClick(); });
    connect(btnCrossBrkDown, &QToolButton::clicked, this, [this] { btnCrossBrkDownClick(); });
    // Installs a hook that the entry code calls with text for the break-point control's tooltip.
    // The destructor clears it, so the hook is never left pointing at a destroyed window.
    WestEntryHooks().BreakPointHint = [this](const std::string& text) { btnCrossBrk->setToolTip(Q(text)); };
    // FormCreate: the window takes the extent of its buttons, 10 pixels higher
    QPoint extent;
    GetButtonsExtent(extent, this);
    // Takes the larger of the measured button extent and the laid-out area (last x plus 4, bottom
    // of the last row plus 4), then adds 10 pixels of height.
    resize(std::max(extent.x(), x + 4), std::max(extent.y(), y + kButton + 4) + 10);
}

TfrmWestNotes::~TfrmWestNotes() {
    WestEntryHooks().BreakPointHint = nullptr;
}

// Creates one auto-raised button at (x, y), tags it and appends it to Buttons. NoFocus means
// clicking the button never takes keyboard focus from the window that holds it.
QToolButton* TfrmWestNotes::Add(int tag, const char* caption, const char* hint, int x, int y) {
    auto* b = new QToolButton(this);
    SetTag(b, tag);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(x, y, kButton, kButton);
    Buttons.push_back(b);
    return b;
}

// Replaces the built-in English tooltips of the named buttons and the stem-length control with
// strings looked up by id in the current language. Without a language object it returns early and
// the table hints stay.
void TfrmWestNotes::LoadHints() {
    if (!Language)
        return;
    const std::pair<QWidget*, int> hints[] = {
        {btnCrossStaff, 3650}, {btnReverseHead, 3651}, {btnMoveSign, 3652},      {btnMoveTurnSignal, 3653},
        {btnHideStem, 3654},   {btnHideHead, 3655},    {btnConeectGFTail, 3658}, {btnAddBracket, 3659},
        {spnStemLAdj, 3660},   {btnMoveDotUpDn, 3674},
    };
    for (const auto& [w, id] : hints)
        w->setToolTip(Q(Language->GetString(id)));
}

// Runs on every show: it applies the language to the window's widgets, reloads the hints and marks
// the window visible in the settings. Only on the first show with a parent does it centre the
// window on the parent's top-level window.
void TfrmWestNotes::FormShow() {
    if (Language)
        Language->SetLanguage(this);
    LoadHints();
    if (MainSettings())
        MainSettings()->WestDlgVisible = true;
    if (firstShow_ && parentWidget()) {
        firstShow_ = false;
        // WA_Moved is set once the window has been moved explicitly, so a position given before
        // the first show wins over centring.
        if (testAttribute(Qt::WA_Moved))
            return; // placed before its first show
        const QRect main = parentWidget()->window()->geometry();
        // Example: a main window of 1000 by 800 at (0, 0) has its centre at (500, 400), so a 300
        // by 200 tool window moves to (350, 300).
        move(main.center() - QPoint(width() / 2, height() / 2));
    }
}

// Called from both closeEvent and hideEvent, so the visibility setting is cleared whichever way
// the window goes away.
void TfrmWestNotes::FormClose() {
    if (MainSettings())
        MainSettings()->WestDlgVisible = false;
}

// When the window becomes active, any text entry in progress is finished first. This uses the
// window's own callback if set, otherwise the main control's. Gongchi mode is then switched off,
// and OnLeaveGongChiMode is called only if the mode was on.
void TfrmWestNotes::FormActivate() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    else if (MainControl() && MainControl()->OnEndTextEntry)
        MainControl()->OnEndTextEntry();
    if (MainControl() && MainControl()->GongChiMode) {
        MainControl()->SetGongChiMode(false);
        if (OnLeaveGongChiMode)
            OnLeaveGongChiMode();
    }
}

// Called from showEvent. It converts the window position to coordinates relative to its screen and
// lets KeepOnScreen adjust them. The window moves only if either coordinate changed; for example,
// on a screen starting at x 1920 a window at 1900 has left -20, and if that becomes 0 the window
// moves to 1920.
void TfrmWestNotes::FormPaint() {
    // Falls back to the primary screen while the widget has no screen yet; with neither, the
    // position is left as it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    int left = x() - area.x(), top = y() - area.y();
    KeepOnScreen(left, top, width(), height(), area.width(), area.height());
    if (left != x() - area.x() || top != y() - area.y())
        move(left + area.x(), top + area.y());
}

void TfrmWestNotes::AddWestNoteOrPropClick(QToolButton* button) {
    // The button's tag picks the note value, rest or property; kNoPosition is passed as the
    // position together with both flags set.
    AddWestNoteOrProp(TagOf(button), true, kNoPosition, true);
}

void TfrmWestNotes::AddWestModifyClick(QToolButton* button) {
    if (!WestEntryHooks().InsertSpecialSymbol)
        return;
    // After a note value the cursor stands on the empty cell after the new
    // note: the accidental is that note's, not a sign of its own.
    TMainScore* s = frmMainTQ;
    // The special case needs a one-cell selection that is not in column 0, an empty cell there, a
    // Western note immediately to its left and a Western row.
    const bool single = s && s->SelCol0 == s->SelCol1 && s->SelRow0 == s->SelRow1;
    const TCell* here = single && s->SelCol0 >= 1 ? PeekCell(s->SelCol0, s->SelRow0) : nullptr;
    const TCell* left = here ? PeekCell(s->SelCol0 - 1, s->SelRow0) : nullptr;
    if (here && left && IsEmptyCell(*here) && IsWestNoteCell(*left) && IsWestRow(s->SelRow0, 0, -1)) {
        const int col = s->SelCol0;
        // Moves the cursor one column left so the insert hook applies the accidental to that note,
        // then puts the cursor back and redraws both cells. Example: with the cursor at column 6
        // and the note at 5, the symbol is inserted at 5 and the cursor returns to 6.
        s->SelCol0 = s->SelCol1 = col - 1;
        WestEntryHooks().InsertSpecialSymbol(TagOf(button));
        s->SelCol0 = s->SelCol1 = col;
        MainControl()->RedrawCells(col - 1, s->SelRow0, col, s->SelRow0);
        return;
    }
    // In any other case the accidental is inserted at the selection as it stands.
    WestEntryHooks().InsertSpecialSymbol(TagOf(button));
}

void TfrmWestNotes::btnCombineTailClick() {
    // Combines stems through the main control's draw engine when there is one, then returns focus
    // to the main window if that hook is set.
    if (MainControl())
        CombineTails(&MainControl()->DrawEngine);
    if (WestEntryHooks().FocusMainWindow)
        WestEntryHooks().FocusMainWindow();
}

void TfrmWestNotes::btnConeectGFTailClick() {
    ConnectGFTails();
    if (WestEntryHooks().FocusMainWindow)
        WestEntryHooks().FocusMainWindow();
}

void TfrmWestNotes::spnStemLAdjUpClick() {
    // Both stem-length arrows read the modifiers at click time, so each click can be coarse or
    // fine.
    AdjustStemLength(StemAdjustStep(FineModifiers()));
}
void TfrmWestNotes::spnStemLAdjDownClick() {
    AdjustStemLength(-StemAdjustStep(FineModifiers()));
}
void TfrmWestNotes::btnCrossBrkUpClick() {
    // The break-point arrows always step by exactly one, up or down.
    StepCrossBreakPoint(1);
}
void TfrmWestNotes::btnCrossBrkDownClick() {
    StepCrossBreakPoint(-1);
}

void TfrmWestNotes::btnCrossStaffClick() {
    // upper and lower are filled only for the grand-staff test; the cross-staff symbol (tag 183,
    // the same as this button's) is inserted only when the selected row belongs to a grand-staff
    // pair.
    int upper = -1, lower = -1;
    if (frmMainTQ && FindGrandStaffPair(frmMainTQ->SelRow0, upper, lower) &&
        WestEntryHooks().InsertSpecialSymbol)
        WestEntryHooks().InsertSpecialSymbol(183);
}

void TfrmWestNotes::showEvent(QShowEvent* event) {
    // The base handling runs first. FormShow then places the window, and FormPaint keeps the final
    // position on screen.
    QWidget::showEvent(event);
    FormShow();
    FormPaint();
}

void TfrmWestNotes::closeEvent(QCloseEvent* event) {
    // FormClose only stores false, so a close that also hides the window and calls it twice leaves
    // the same setting.
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmWestNotes::hideEvent(QHideEvent* event) {
    FormClose();
    QWidget::hideEvent(event);
}

void TfrmWestNotes::changeEvent(QEvent* event) {
    // Only gaining activation calls FormActivate; losing it also sends ActivationChange, but
    // isActiveWindow is false then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QWidget::changeEvent(event);
}

// The keyboard of the main window: key preview over the whole window, the
// key-down, typed-character and key-up handlers around the key table, the
// palettes' quick-key switches, and the controls of text entry and the side
// panel that the keys and commands use.
#include "app/frmTQMain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "app/frmTQEditImage.h"
#include "edit/modTQCombineTail.h"
#include "edit/modTQCursorKeys.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQKeyTable.h"
#include "edit/modTQWestEntry.h"
#include "lang/frmTQUiUtil.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "palettes/frmTQPalettes.h"
#include "palettes/modTQDynMark.h"
#include "palettes/modTQSpecial.h"

namespace {

// The Windows virtual key of a Qt key; 0 for keys the table does not know.
int VirtualKey(const QKeyEvent* e) {
    // Named keys go through the switch; digits and letters fall past it because Qt's codes for
    // them equal the ASCII codes that Windows also uses as their virtual keys.
    const int k = e->key();
    switch (k) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Delete: return vkDelete;
    case Qt::Key_F7: return vkF7;
    default: break;
    }
    // A keypad digit lands in the numeric-keypad range from 0x60, so keypad 5 gives 0x65 while the
    // top-row 5 stays 0x35, and the key table can tell the two apart.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? 0x60 + (k - Qt::Key_0) : k;
    // Qt reports letters by their uppercase code whatever the Shift state, so Shift reaches the
    // table only through the modifier flags.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    return 0;
}

// A modifier pressed alone is not looked up by its own code; KeyPreview sends it to the key table
// as key 0 with the current flags.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// Widgets that take typed text themselves: their keys are not previewed.
bool TakesText(const QObject* o) {
    // Line edits and spin boxes always type their own text.
    if (qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o))
        return true;
    // Only an editable combo box takes text; a plain drop-down leaves its keys to the key table.
    const auto* combo = qobject_cast<const QComboBox*>(o);
    return combo && combo->isEditable();
}

} // namespace

// Creates the text entry box, its tool button, the palettes' quick-key actions, the side panel's
// bar and the image editor, then installs the key preview last, so every widget that KeyPreview
// and FormKeyDown read already exists when the first key arrives.
void TfrmMainTQ::BuildEntryControls() {
    // text entry: the box over the page and its check button
    edtEnterText = new QLineEdit(scrContents);
    edtEnterText->setObjectName(QStringLiteral("edtEnterText"));
    edtEnterText->setFrame(true);
    edtEnterText->hide();
    // The box is resized again on every change of its text, including changes made from code.
    connect(edtEnterText, &QLineEdit::textChanged, this, [this] { FitTextEntryBox(); });
    // The page itself takes no input-method text, so composed characters can only arrive through
    // the entry box.
    pbxMain->setAttribute(Qt::WA_InputMethodEnabled, false);
    btnEnterText = new QToolButton(tbrlTop);
    btnEnterText->setObjectName(QStringLiteral("btnEnterText"));
    btnEnterText->setText(QStringLiteral("T"));
    btnEnterText->setCheckable(true);
    btnEnterText->setAutoRaise(true);
    SetTag(btnEnterText, 315);
    tbrlTop->addSeparator();
    tbrlTop->addWidget(btnEnterText);
    // toggled fires on a click and also when the check state is set from code, so both paths run
    // the same handler.
    connect(btnEnterText, &QToolButton::toggled, this, [this] { btnEnterTextClick(); });
    // Other code ends the text entry through this hook without calling the window's member
    // directly.
    OnEndTextEntry = [this] { EndTextEntry(); };

    // the quick-key switches of the two palettes
    mitEnableSpKey = new QAction(QStringLiteral("Special Symbol Shortcut Keys"), this);
    mitEnableSpKey->setObjectName(QStringLiteral("mitEnableSpKey"));
    SetTag(mitEnableSpKey, sidSpecialSymbolKeys);
    mitEnableSpKey->setCheckable(true);
    connect(mitEnableSpKey, &QAction::triggered, this, [this] { mitEnableSpKeyClick(); });
    mitEnableDynKey = new QAction(QStringLiteral("Dynamic Mark Shortcut Keys"), this);
    mitEnableDynKey->setObjectName(QStringLiteral("mitEnableDynKey"));
    SetTag(mitEnableDynKey, sidDynamicMarkKeys);
    mitEnableDynKey->setCheckable(true);
    connect(mitEnableDynKey, &QAction::triggered, this, [this] { mitEnableDynKeyClick(); });
    mitKeepOriginalAspectRatio = new QAction(QStringLiteral("Keep Original Aspect Ratio"), this);
    mitKeepOriginalAspectRatio->setObjectName(QStringLiteral("mitKeepOriginalAspectRatio"));
    SetTag(mitKeepOriginalAspectRatio, 703);
    mitKeepOriginalAspectRatio->setCheckable(true);
    connect(mitKeepOriginalAspectRatio, &QAction::triggered, this, [this] { mitKeepOriginalAspectRatioClick(); });

    // the side panel's buttons
    auto* bar = new QToolBar(pnlSideImg);
    bar->setObjectName(QStringLiteral("tbrSideImg"));
    // Each side-panel button gets its object name, visible text, tooltip and a HintTag property,
    // is auto-raised and is appended to the bar in call order.
    auto button = [bar](const char* name, const char* text, const char* hint, int hintTag) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setProperty("HintTag", hintTag);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnPrevSideImg = button("btnPrevSideImg", "<", "Previous Picture", sidPreviousPicture);
    btnNextSideImg = button("btnNextSideImg", ">", "Next Picture", sidNextPicture);
    btnSideImgZoomIn = button("btnSideImgZoomIn", "+", "Zoom In", 402);
    btnSideImgZoomOut = button("btnSideImgZoomOut", "-", "Zoom Out", 403);
    btnCloseSideImg = button("btnCloseSideImg", "X", "Close", 1018);
    // The bar joins the panel only when the panel has a layout; otherwise it stays a plain child
    // of the panel.
    if (pnlSideImg->layout())
        pnlSideImg->layout()->addWidget(bar);
    connect(btnPrevSideImg, &QToolButton::clicked, this, [this] { btnPrevSideImgClick(); });
    connect(btnNextSideImg, &QToolButton::clicked, this, [this] { btnNextSideImgClick(); });
    connect(btnSideImgZoomIn, &QToolButton::clicked, this, [this] { btnSideImgZoomInClick(); });
    connect(btnSideImgZoomOut, &QToolButton::clicked, this, [this] { btnSideImgZoomOutClick(); });
    connect(btnCloseSideImg, &QToolButton::clicked, this, [this] { btnCloseSideImgClick(); });
    connect(splSideImage, &QSplitter::splitterMoved, this, [this] { splSideImageMoved(); });
    pbxSideImg->OnPaint = [this] { pbxSideImgPaint(); };

    // Escape in a slice view: the window's tool bars, menu and panels come back
    if (!OnLeaveFullView)
        OnLeaveFullView = [this] { btnCloseSliceClick(); };

    // The image editor is built once and hidden; this window is its Qt parent.
    frmEditImage = new TfrmEditImage(this);
    frmEditImage->hide();

    // key preview: every key of this window passes here before its widget
    qApp->installEventFilter(this);
}

namespace {

// Packs one key and its three modifier flags into the form the key table reads.
TKeyInput KeyInput(int key, bool shift, bool alt, bool ctrl) {
    TKeyInput in;
    in.key = key;
    in.shift = shift;
    in.alt = alt;
    in.ctrl = ctrl;
    return in;
}

// A value or accidental key typed on the empty cell after a Western note acts
// on that note, the one just typed: it becomes the selection. Returns the
// cursor column to come back to, -1 when the key acts where it is.
int StepBackToTypedNote(TfrmMainTQ& w, const TKeyCommand& k) {
    // Acts only when the selection is a single cell that is not in column 0, so a cell to its left
    // exists.
    if (w.SelCol0 != w.SelCol1 || w.SelRow0 != w.SelRow1 || w.SelCol0 < 1)
        return -1;
    const TCell* cursor = CellAtAddress(w.SelCol0, w.SelRow0);
    const TCell* left = CellAtAddress(w.SelCol0 - 1, w.SelRow0);
    // Both cells must exist and the cursor cell must be empty.
    if (!cursor || !left || !IsEmptyCell(*cursor))
        return -1;
    // a value goes on a note or a rest, an accidental on a note only
    if (!IsWestNoteCell(*left) && !(k.cmd == TKeyCmd::WestCode && IsWestNoteOrRest(*left)))
        return -1;
    const int col = w.SelCol0;
    // The selection moves one column left onto the note; RunKeyCommand moves it back once the
    // command has run.
    w.SelCol0 = w.SelCol1 = col - 1;
    return col;
}

} // namespace

// Returns true to consume an event. Checks run in this order: the side picture's press, the key
// event types, other windows, playback, the entry box, text widgets, shortcut overrides, releases
// and then presses.
bool TfrmMainTQ::KeyPreview(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // This is the one mouse event the preview handles: a press on the side picture passes its y
    // position and whether the left button was used.
    if (watched == pbxSideImg && type == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(event);
        pbxSideImgMouseDown(static_cast<int>(m->position().y()), m->button() == Qt::LeftButton);
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Events meant for other windows are never consumed; a shortcut in one of this window's tool
    // windows only refreshes the menus first.
    if (widget->window() != this) {
        // This window's command keys reach its items from its tool windows
        // too: the items are brought up to date first, as for a key here.
        if (type == QEvent::ShortcutOverride && OwnToolWindow(widget->window()))
            PrepareMenusForKeys(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()));
        return false;
    }
    auto* e = static_cast<QKeyEvent*>(event);
    // During playback, KeyWhilePlaying may take the key entirely before any editing sees it.
    if (KeyWhilePlaying(e))
        return true;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (watched == edtEnterText) {
        // A press in the visible box runs the box's handler with the virtual key. Only Enter and
        // Escape are consumed, so the line edit never sees them.
        if (type == QEvent::KeyPress && edtEnterText->isVisible()) {
            const int key = VirtualKey(e);
            edtEnterTextKeyDown(key, ctrl);
            // Enter and Escape end the entry; other keys go on to the box
            return key == vkReturn || key == vkEscape;
        }
        return false;
    }
    if (TakesText(watched))
        return false;
    // Accepting a ShortcutOverride makes Qt send the key as an ordinary KeyPress instead of firing
    // the menu shortcut.
    if (type == QEvent::ShortcutOverride) {
        // letters, digits and punctuation reach the table even where a menu
        // item has them as its shortcut
        const QString text = e->text();
        if (!ctrl && !alt && !text.isEmpty() && text.at(0).isPrint()) {
            e->accept();
            return true;
        }
        // For any other combination, the menus holding a matching shortcut update their items
        // before Qt decides whether the shortcut fires.
        PrepareMenusForKeys(QKeySequence(e->keyCombination()));
        return false;
    }
    if (type == QEvent::KeyRelease) {
        // Auto-repeat releases are swallowed, so a held key reports no key-up until it is actually
        // let go.
        if (e->isAutoRepeat())
            return true;
        // The released modifier itself is reported as no longer held: letting go of Shift sends
        // shift as false.
        FormKeyUp(VirtualKey(e), shift && e->key() != Qt::Key_Shift, alt && e->key() != Qt::Key_Alt,
                  ctrl && e->key() != Qt::Key_Control);
        return true;
    }
    if (IsModifierKey(e->key())) {
        FormKeyDown(0, shift, alt, ctrl);
        return true;
    }
    // Each press goes to key-down first and then, if it types printable text without Ctrl or Alt,
    // to key-press. For example, Shift+A sends key-down with virtual key 65 and shift set, then
    // key-press with 65.
    FormKeyDown(VirtualKey(e), shift, alt, ctrl);
    const QString text = e->text();
    if (!ctrl && !alt && !text.isEmpty()) {
        // Only the first code point is used. Control characters below 32 and DEL (127) are
        // dropped, so Return, whose text is a control character, reaches only key-down.
        const char32_t ch = text.toUcs4().value(0);
        if (ch >= 32 && ch != 127)
            FormKeyPress(static_cast<int>(ch));
    }
    // Every key press that gets this far is consumed, so no widget of this window receives it.
    return true;
}

namespace {

// The menus holding the action, the outermost first, when they hang from the menu bar.
std::vector<QMenu*> MenuPath(const QAction* a, const QMenuBar* bar) {
    // Walks up from the action through each holding menu's own menuAction until it reaches an item
    // that hangs on the bar, then reverses the list so the outermost menu comes first.
    std::vector<QMenu*> path;
    for (const QAction* item = a; item;) {
        const QList<QObject*> holders = item->associatedObjects();
        // The bar check applies only after at least one menu has been collected, so an action
        // placed directly on the bar yields an empty path.
        if (!path.empty() && std::any_of(holders.begin(), holders.end(), [bar](const QObject* o) { return o == bar; })) {
            std::reverse(path.begin(), path.end());
            return path;
        }
        QMenu* menu = nullptr;
        for (QObject* o : holders)
            if ((menu = qobject_cast<QMenu*>(o)))
                break;
        // An item held by no menu, or a chain deeper than nine menus, gives an empty path, and
        // that action's menus are left alone.
        if (!menu || path.size() > 8)
            return {};
        path.push_back(menu);
        item = menu->menuAction();
    }
    return {};
}

} // namespace

// Counts only top-level windows of type Qt::Tool whose parent widget belongs to this window; every
// other object gives null.
QWidget* TfrmMainTQ::OwnToolWindow(const QObject* o) const {
    auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(o));
    if (!w || !w->isWindow() || w->windowType() != Qt::Tool || !w->parentWidget() ||
        w->parentWidget()->window() != this)
        return nullptr;
    return w;
}

// Searches every action this window owns for one whose shortcut equals the keys pressed. The done
// list makes each menu on those actions' paths emit aboutToShow only once, even when several
// actions share it.
void TfrmMainTQ::PrepareMenusForKeys(const QKeySequence& keys) {
    std::vector<QMenu*> done;
    for (QAction* a : findChildren<QAction*>()) {
        if (a->shortcut() != keys)
            continue;
        for (QMenu* menu : MenuPath(a, mnuMain)) {
            if (std::find(done.begin(), done.end(), menu) != done.end())
                continue;
            done.push_back(menu);
            // Emitting the signal runs the menu's update handlers without opening the menu.
            emit menu->aboutToShow();
        }
    }
}

// The zoom slider is disabled while the command runs and enabled again afterwards.
void TfrmMainTQ::FormKeyDown(int key, bool shift, bool alt, bool ctrl) {
    trkZoom->setEnabled(false);
    // The key table decides from the input and this snapshot of the window's state, not from the
    // widgets themselves.
    TKeyState st;
    st.textBoxVisible = edtEnterText->isVisible();
    st.sliceView = SliceView;
    st.prevPageEnabled = btnPreviousPage->isEnabled();
    st.nextPageEnabled = btnNextPage->isEnabled();
    st.specialKeys = mitEnableSpKey->isChecked();
    st.dynamicKeys = mitEnableDynKey->isChecked();
    const TKeyCommand k = KeyDownCommand(KeyInput(key, shift, alt, ctrl), st);
    RunKeyCommand(k);
    trkZoom->setEnabled(true);
}

void TfrmMainTQ::FormKeyPress(int ch) {
    TKeyState st;
    st.textBoxVisible = edtEnterText->isVisible();
    st.sliceView = SliceView;
    st.specialKeys = mitEnableSpKey->isChecked();
    st.dynamicKeys = mitEnableDynKey->isChecked();
    // Key-press state leaves out the page buttons; only key-down commands use them.
    const TKeyCommand k = KeyPressCommand(ch, st);
    RunKeyCommand(k);
    // Only key-press commands ask for a redraw through a flag; the key-down commands draw for
    // themselves.
    if (k.redrawPage)
        RedrawPage();
}

// Key-up passes only the text box's visibility along with the key.
void TfrmMainTQ::FormKeyUp(int key, bool shift, bool alt, bool ctrl) {
    TKeyState st;
    st.textBoxVisible = edtEnterText->isVisible();
    KeyUpState(KeyInput(key, shift, alt, ctrl), st);
}

// Shows or hides the key letters on the special-symbol palette to match the check. Nothing happens
// when the palette is not a TfrmPalette.
void TfrmMainTQ::mitEnableSpKeyClick() {
    if (auto* palette = qobject_cast<TfrmPalette*>(frmSpecial))
        palette->ShowKeyHints(mitEnableSpKey->isChecked());
}

void TfrmMainTQ::mitEnableDynKeyClick() {
    if (auto* palette = qobject_cast<TfrmPalette*>(frmDynMark))
        palette->ShowKeyHints(mitEnableDynKey->isChecked());
}

// Example: the cursor is on the empty cell at column 5 of row 2 and column 4 holds a Western note.
// A value key first moves the selection to column 4, the command acts on that note, and the cursor
// then returns to column 5.
void TfrmMainTQ::RunKeyCommand(const TKeyCommand& k) {
    const int cursor = k.typedNote ? StepBackToTypedNote(*this, k) : -1;
    RunKeyCommandHere(k);
    if (cursor >= 0) {
        // the cursor stays after the note, for the next one; Undo comes back there
        SelCol0 = SelCol1 = cursor;
        // The undo group gets the restored single-cell selection, so an undo brings the cursor
        // back after the note rather than onto it.
        Undo.SetGroupSelection(SelCol0, SelRow0, SelCol1, SelRow1);
    }
}

// Handles navigation, deletion, insertion and mark commands; every other command goes on to
// RunEditKeyCommand.
void TfrmMainTQ::RunKeyCommandHere(const TKeyCommand& k) {
    switch (k.cmd) {
    case TKeyCmd::None:
        break;
    case TKeyCmd::PreviousPage:
        btnPreviousPageClick();
        break;
    case TKeyCmd::NextPage:
        btnNextPageClick();
        break;
    case TKeyCmd::GoToRowEnd: {
        // The selection collapses onto the last column of the cursor's row.
        SelCol0 = Cols - 1;
        SelCol1 = SelCol0;
        SelRow1 = SelRow0;
        const int x = GetLeftMargin() + SelCol0 * GetCellWidth();
        const int y = GetTopMargin() + SelRow0 * GetCellHeight();
        // The cell is scrolled into view with a margin of ten cell widths across and one cell
        // height down.
        scrMain->ensureVisible(x, y, 10 * GetCellWidth(), GetCellHeight());
        RedrawPage();
        break;
    }
    case TKeyCmd::GoHome:
        SelCol0 = SelRow0 = SelCol1 = SelRow1 = 0;
        GoToPage(0);
        // The page box is 1-based, so page 0 shows as "1".
        Controls.PageComboText = std::to_string(CurPage + 1);
        RedrawPage();
        PageCaption();
        ShowControls();
        break;
    case TKeyCmd::DeleteSymbolSlot:
        DeleteSymbolSlot(k.a);
        break;
    case TKeyCmd::DeleteMark:
        DeleteMark();
        break;
    case TKeyCmd::DeleteRange:
        // The redraw covers every column and reaches one row past each end of the range, never
        // above row 0: deleting rows 3 to 5 redraws rows 2 to 6.
        Ed.DeleteRange(SelCol0, SelRow0, SelCol1, SelRow1);
        RedrawCells(0, std::max(0, SelRow0 - 1), Cols, SelRow1 + 1);
        break;
    case TKeyCmd::InsertSymbol:
        InsertSpecialSymbol(k.a);
        break;
    case TKeyCmd::InsertMark:
        InsertMark(k.a, true);
        break;
    case TKeyCmd::ChangeMarkHeight:
        ChangeMarkHeight(k.a);
        break;
    case TKeyCmd::ChangeMarkWidth:
        ChangeMarkWidth(k.a);
        break;
    case TKeyCmd::MoveMark:
        MoveMark(k.a);
        break;
    case TKeyCmd::MoveMarkEnd:
        MoveMarkEnd(k.a);
        break;
    case TKeyCmd::FlipMark:
        FlipMark(false);
        break;
    case TKeyCmd::WestCode:
        // A b value of zero means the key gives no position, and kNoPosition is passed instead.
        AddWestNoteOrProp(k.a, true, k.b ? static_cast<float>(k.b) : kNoPosition, true);
        break;
    case TKeyCmd::WestLetterNote:
        // The letter is turned into a staff position for the note.
        AddWestNoteOrProp(DefaultNoteKind + 3, true, static_cast<float>(LetterToStaffPos(k.a)), true);
        break;
    case TKeyCmd::ChangeClef:
        ChangeClef(k.a);
        break;
    case TKeyCmd::CombineTails:
        CombineTails(&DrawEngine);
        break;
    case TKeyCmd::AddThirdToChord:
        JianpuEditor.AddThirdToChord();
        break;
    default:
        RunEditKeyCommand(k);
        break;
    }
}

// Handles the remaining commands; a command neither switch knows does nothing.
void TfrmMainTQ::RunEditKeyCommand(const TKeyCommand& k) {
    switch (k.cmd) {
    case TKeyCmd::SelectTargetNote:
        SelectTargetNote(k.a);
        break;
    case TKeyCmd::TypeNoteKey:
        TypeNoteKey(k.a, true);
        break;
    case TKeyCmd::BackspaceCursor:
        // Backspace moves the cursor one cell left, ending any text entry first, then redraws the
        // page.
        MoveCursorEndingTextEntry([this] { MoveCursor(-1, 0); });
        RedrawPage();
        break;
    case TKeyCmd::ResizeSelection:
        ResizeSelection(k.a, k.b);
        break;
    case TKeyCmd::NudgeSelection:
        NudgeSelection(static_cast<float>(k.dx), static_cast<float>(k.dy), false);
        break;
    case TKeyCmd::MoveCursor:
        // an arrow key leaves the cell as a click does
        MoveCursorEndingTextEntry([this, &k] { MoveCursor(k.a, k.b); });
        break;
    case TKeyCmd::LeaveFullView:
        LeaveFullView();
        break;
    case TKeyCmd::ChangeOctave:
        ChangeOctave(k.a, true);
        break;
    case TKeyCmd::AddOctaveNote:
        AddOctaveNote();
        break;
    case TKeyCmd::SetUnderlines:
        SetUnderlines(1, true, true);
        break;
    case TKeyCmd::SwapUnderlines:
        btnSwapUnderline();
        break;
    default:
        break;
    }
}

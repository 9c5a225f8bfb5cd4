// Playing from the main window: starting the player over the play window's
// list, locking the window while it plays, following the music on the page,
// and the commands that start, stop and clear.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include "app/frmTQMain.h"
#include "model/modTQUndo.h"
#include "edit/frmTQWestNotes.h"
#include "model/modTQRowQuery.h"
#include "play/modTQMIDI.h"
#include "play/modTQPlayState.h"
#include "play/modTQPlayWindow.h"
#include "render/modTQOverlay.h"

void TfrmMainTQ::StartPlayer(int startIndex, int highlightRows) {
    // The whole page afresh, with the selection frame where the selection is:
    // the player moves that frame from note to note by drawing it over itself,
    // so a frame the picture lacks (or one it holds elsewhere) would stay behind.
    RedrawPage();
    for (int i = 0; i < 2; ++i) {
        if (PlayWindow.ApplySpeed)
            PlayWindow.ApplySpeed();
        else if (frmPlay)
            frmPlay->SpeedAdjChange();
    }
    for (QWidget* w : {static_cast<QWidget*>(btnPreviousPage), static_cast<QWidget*>(btnNextPage),
                       static_cast<QWidget*>(cbxPageNum), static_cast<QWidget*>(btnLayer)})
        w->setEnabled(false);
    btnPreviousPage->setEnabled(CurPage > 0);
    auto enablePages = [this] {
        for (QWidget* w : {static_cast<QWidget*>(btnNextPage), static_cast<QWidget*>(cbxPageNum),
                           static_cast<QWidget*>(btnLayer)})
            w->setEnabled(true);
    };
    lastPlayStart_ = {CurPage, SelCol0, SelRow0, SelCol1, SelRow1};
    lastPlayEnd_.reset();
    try {
        // The player reports a library it cannot use (string 3311 with its path).
        if (frmPlay && EnsureMidi())
            frmMIDI->MidiPlayList(frmPlay->PlayList, startIndex, highlightRows);
    } catch (...) {
        enablePages();
        throw;
    }
    enablePages();
    if (frmPlay && frmPlay->StopRequest == 0)
        lastPlayEnd_ = std::array<int, 5>{CurPage, SelCol0, SelRow0, SelCol1, SelRow1};
}

void TfrmMainTQ::ReturnToLastPlayStart() {
    if (!lastPlayEnd_)
        return;
    const bool stillThere = *lastPlayEnd_ == std::array<int, 5>{CurPage, SelCol0, SelRow0, SelCol1, SelRow1};
    lastPlayEnd_.reset();
    const int page = lastPlayStart_[0];
    if (!stillThere || page < 0 || page >= static_cast<int>(PageSets[0].size()))
        return;
    if (page != CurPage)
        GoToPage(page);
    SelCol0 = lastPlayStart_[1];
    SelRow0 = lastPlayStart_[2];
    SelCol1 = lastPlayStart_[3];
    SelRow1 = lastPlayStart_[4];
}

bool TfrmMainTQ::KeyWhilePlaying(QKeyEvent* e) {
    if (controlsLocked_ == 0)
        return false;
    // (long work on the score has no stop: no key goes on then)
    if (working_ == 0 && IsStopKey(e)) {
        // Esc, or the play key again, stops the play. The key is taken here, as
        // the menu that holds the play command is locked while the piece plays.
        if (e->type() == QEvent::KeyPress)
            StopPlaying();
        e->accept();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride)
        e->accept();
    return true;
}

bool TfrmMainTQ::IsStopKey(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)
        return true;
    const QKeySequence keys(e->keyCombination());
    for (const char* name : {"mitPlay", "btnPlayDirctly"})
        if (QAction* a = CommandAction(name); a && !keys.isEmpty() && a->shortcut() == keys)
            return true;
    return false;
}

void TfrmMainTQ::StopPlaying() {
    if (PlayWindow.Playing && PlayWindow.Playing()) {
        if (PlayWindow.Stop)
            PlayWindow.Stop();
    } else if (TPlayState* play = AuditionState(); play->Playing) {
        play->StopClick();
    }
}

namespace {

// A menu stands for its menu-bar item.
QObject* Switch(QObject* o) {
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return o;
}

bool IsOn(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o))
        return w->isEnabled();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->isEnabled();
    return false;
}

void TurnOn(QObject* o, bool on) {
    if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on);
    else if (auto* a = qobject_cast<QAction*>(o))
        a->setEnabled(on);
}

} // namespace

bool TfrmMainTQ::RunsDuringPlay(const std::string& handler) {
    // Stopping the play, and what only changes the view of the page.
    static const char* const kHandlers[] = {"btnPlayDirctlyClick", "mitPlayClick", "btnPlayMusicClick",
                                            "btnKeyboardClick"};
    for (const char* h : kHandlers)
        if (handler == h)
            return true;
    return false;
}

std::vector<QObject*> TfrmMainTQ::ControlsThatEdit() {
    std::vector<QObject*> out;
    // every menu of the menu bar (Convert, Western ... as much as File and Edit)
    for (QAction* a : mnuMain->actions())
        if (a->menu())
            out.push_back(a);
    // the left tool bar whole
    out.push_back(tbrLeft);
    if (tbrLeft2)
        out.push_back(tbrLeft2);
    // the top tool bar but for the play, page and zoom controls
    static const char* const kKept[] = {"btnPlayDirctly", "btnPlayMusic", "btnKeyboard", "btnPreviousPage",
                                        "btnNextPage",    "cbxPageNum",   "btnHome",     "btnLayer",
                                        "btnZoomIn",      "btnZoomOut",   "trkZoom",     "lblZoom"};
    auto kept = [](const QObject* o) {
        if (!o)
            return true;
        for (const char* name : kKept)
            if (o->objectName() == QLatin1String(name))
                return true;
        return false;
    };
    std::vector<QAction*> top;
    for (QToolBar* bar : {tbrlTop, tbrlTop2, tbrlTop3})
        if (bar)
            for (QAction* a : bar->actions())
                top.push_back(a);
    for (QAction* a : top) {
        if (a->isSeparator())
            continue;
        QWidget* shown = TopBarFace(a);
        // a widget of its own (New, Open, Save) or a table action the bar shows
        QObject* o = a->objectName().isEmpty() ? static_cast<QObject*>(shown) : static_cast<QObject*>(a);
        if (!kept(o))
            out.push_back(o);
    }
    // the symbol palettes and the Western-note window write into the score
    for (QWidget* tool : {frmSpecial, frmDynMark, frmGongChi, frmTextSymbols, static_cast<QWidget*>(frmWestNotes)})
        if (tool)
            out.push_back(tool);
    return out;
}

void TfrmMainTQ::EnableMainControls(bool enable) {
    static const char* const kNames[] = {
        "mitFile", "mitEdit", "mitModify", "mitView", "mitWestern", "mitText", "mitTool", "mitWindow", "mitHelp",
        "mitImage", "btnUndo", "btnRedo", "btnNew", "btnBrowser", "btnOpenFile", "btnSaveFile", "btnPrint",
        "btnCopy", "btnPaste", "btnCut", "btnEnterText", "btnTextFont", "btnTextBox"};
    if (!enable) {
        if (controlsLocked_++ > 0)
            return;
        controlsAfterPlay_.clear();
        auto lock = [this](QObject* o) {
            o = Switch(o);
            if (!o)
                return;
            for (const auto& [kept, on] : controlsAfterPlay_)
                if (kept == o)
                    return;
            controlsAfterPlay_.emplace_back(o, IsOn(o));
            TurnOn(o, false);
        };
        for (const char* name : kNames)
            lock(findChild<QObject*>(QString::fromLatin1(name)));
        for (QObject* o : ControlsThatEdit())
            lock(o);
        return;
    }
    if (controlsLocked_ == 0) {
        // Nothing locked them: every one is usable, Undo and Redo when there is a step.
        for (const char* name : kNames)
            if (QObject* o = Switch(findChild<QObject*>(QString::fromLatin1(name)))) {
                const std::string n = name;
                TurnOn(o, n == "btnUndo" ? !Undo.UndoList.empty() : n == "btnRedo" ? !Undo.RedoList.empty() : true);
            }
        return;
    }
    if (--controlsLocked_ > 0)
        return;
    // back in the reverse order: a button that shows an action was locked after it
    for (auto it = controlsAfterPlay_.rbegin(); it != controlsAfterPlay_.rend(); ++it)
        if (it->first)
            TurnOn(it->first, it->second);
    controlsAfterPlay_.clear();
}

void TfrmMainTQ::SetControlEnabled(QObject* control, bool enable) {
    QObject* o = Switch(control);
    if (!o)
        return;
    if (controlsLocked_ > 0)
        for (auto& [kept, on] : controlsAfterPlay_)
            if (kept == o) {
                on = enable;
                return;
            }
    TurnOn(o, enable);
}

void TfrmMainTQ::SelectAndShowCell(int col, int row, int rows, bool redraw, int scrollFlags) {
    DrawCurrentSelection(&DrawEngine);
    SelCol0 = col;
    SelCol1 = col;
    SelRow0 = row;
    SelRow1 = rows > 1 ? row + rows : row;
    if (row == 0) {
        DrawCurrentSelection(&DrawEngine);
        pbxMain->update();
        ScrollIntoView(scrollFlags);
        return;
    }
    const bool scrolled = ScrollIntoView(scrollFlags);
    if (!scrolled || !redraw) {
        DrawCurrentSelection(&DrawEngine);
        pbxMain->update();
    } else {
        RedrawPage();
    }
}

bool TfrmMainTQ::ScrollIntoView(int flags) {
    const int u = GetCellHeight();
    const int v = GetCellWidth();
    const int bottomMargin = static_cast<int>(1.2 * u);
    const int topMargin = static_cast<int>(0.2 * u);
    const int t = GetTopMargin();
    const int l = GetLeftMargin();
    bool scrolled = false;
    QScrollBar* vbar = scrMain->verticalScrollBar();
    const int height = scrMain->viewport()->height();
    const int p = vbar->value();
    if (!(flags & 4) && t + (SelRow1 + 1) * u > p + height - bottomMargin && p < vbar->maximum()) {
        vbar->setValue(t + SelRow0 * u);
        scrolled = vbar->value() != p;
    } else if (!(flags & 1) && t + SelRow1 * u < p + topMargin && p > 0) {
        vbar->setValue((SelRow0 + 3) * u - height + t);
        scrolled = vbar->value() != p;
    }
    QScrollBar* hbar = scrMain->horizontalScrollBar();
    const int width = scrMain->viewport()->width();
    const int q = hbar->value();
    if (!(flags & 8) && l + (SelCol1 + 1) * v > q + width - bottomMargin && q < hbar->maximum()) {
        hbar->setValue(l + SelCol0 * v);
        scrolled = scrolled || hbar->value() != q;
    } else if (!(flags & 2) && l + SelCol1 * v < q + topMargin && q > 0) {
        hbar->setValue((SelCol0 + 3) * v - width + l);
        scrolled = scrolled || hbar->value() != q;
    }
    return scrolled;
}

void TfrmMainTQ::btnPlayMusicClick() {
    if (!PlayWindow.SetVisible || !PlayWindow.Visible)
        return;
    const bool show = !PlayWindow.Visible();
    if (show && PlayWindowWidget)
        PlaceToolWindow(PlayWindowWidget());
    PlayWindow.SetVisible(show);
}

void TfrmMainTQ::btnPlayDirctlyClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    if (PlayWindow.Playing && PlayWindow.Playing()) {
        if (PlayWindow.Stop)
            PlayWindow.Stop();
        btnPlayDirctly->setEnabled(true);
        return;
    }
    if (!PlayWindow.Play) {
        PlayWithoutWindow();
        return;
    }
    // The button stays live while the piece plays: pressed again it stops it.
    // The play window stays usable too: its own play locks its settings and
    // leaves its Stop live.
    if (PlayWindow.ChooseNotation) {
        if (IsJianpuMusicRow(SelRow0))
            PlayWindow.ChooseNotation(false);
        else if (IsWestRow(SelRow0, 0, -1))
            PlayWindow.ChooseNotation(true);
    }
    struct TRestore {
        TfrmMainTQ* w;
        ~TRestore() { w->btnPlayDirctly->setEnabled(true); }
    } restore{this};
    PlayWindow.Play();
}

void TfrmMainTQ::PlayWithoutWindow() {
    TPlayState* play = AuditionState();
    if (play->Playing) {
        play->StopClick();
        btnPlayDirctly->setEnabled(true);
        return;
    }
    if (!EnsureMidi())
        return;
    if (IsJianpuMusicRow(SelRow0))
        play->PlayWest = false;
    else if (IsWestRow(SelRow0, 0, -1))
        play->PlayWest = true;
    EnableMainControls(false);
    struct TRestore {
        TfrmMainTQ* w;
        ~TRestore() {
            w->EnableMainControls(true);
            w->btnPlayDirctly->setEnabled(true);
        }
    } restore{this};
    ReturnToLastPlayStart();
    if (!play->BuildPlayList(true))
        return;
    ReportLeftOutNotation(*play, false);
    StartPlayer(play->StartIndex, play->HighlightAbove + play->HighlightBelow + 1);
}

bool TfrmMainTQ::EnsureMidi() {
    if (!frmMIDI)
        ProgramMidi(ProgramFolderPath);
    return frmMIDI != nullptr;
}

void TfrmMainTQ::mitClearHightlightsClick() {
    Highlights.clear();
    RedrawPage();
}

void TfrmMainTQ::mitToolClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    if (QAction* clear = CommandAction("mitClearVerifyResult"))
        clear->setEnabled(!Highlights.empty());
}

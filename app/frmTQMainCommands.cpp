// The main window's commands built from the command table: one QAction a row,
// in its menu, popup menu or tool bar, connected to its handler. Rows whose
// handler needs a part of the window that is not there (a cell operation hook,
// the play window, a dialog) stay disabled until RefreshCommandStates finds it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QLabel>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <unordered_map>

#include "app/frmTQMain.h"
#include "app/modTQCommandTable.h"
#include "convert/modTQConvertJ2W.h"
#include "convert/modTQConvertW2J.h"
#include "edit/modTQEditCommands.h"
#include "edit/modTQJianpu.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "palettes/modTQDynMark.h"
#include "palettes/modTQPaletteFaces.h"
#include "palettes/modTQSpecial.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"

namespace {

// The language string for the row's Tag is used when a language is loaded and returns non-empty
// text; otherwise the row's built-in caption is used, and a row with Tag 0 always uses it.
QString Caption(const TCommandRow& row) {
    if (row.Tag > 0 && Language) {
        const std::string s = Language->GetString(row.Tag);
        if (!s.empty())
            return QString::fromUtf8(s.c_str());
    }
    return QString::fromUtf8(row.Caption);
}

// True when any of Alt, Shift or Ctrl is held at the moment of the call. The nudge commands pass
// it on, so a held modifier asks for the larger step.
bool LargeStep() {
    return (QApplication::keyboardModifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier)) != 0;
}

} // namespace

// The xdg-utils are asked which program the desktop has for the type. The
// answer may take seconds on a busy machine: the window goes on meanwhile, and
// the document is opened (or the user told there is no viewer) when it comes.
// When the question cannot be asked at all, or goes unanswered for two minutes,
// the desktop is left to try; with no xdg-utils at all and a desktop that
// cannot open the file, the user is told that no program can show it.
void TfrmMainTQ::OpenWhenDesktopHasViewer(const std::string& path, const char* mimeType) {
    // A non-null viewerQuery_ means a query is still running. A second request made meanwhile is
    // dropped, so only the first path is opened.
    if (viewerQuery_)
        return; // asked already: its answer opens the document
    const QString file = QString::fromUtf8(path.c_str());
    // The path and file are captured by value, so the lambda can run after this call has returned.
    // The desktop is asked to open the file, and message 3130 names the path when it refuses.
    auto openWithDesktop = [this, path, file] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            MessageOkById(3130, path, mkError);
    };
    // The process is a child of the window. The timer is a child of the process, so it is
    // destroyed with the query when EndViewerQuery's deleteLater runs.
    auto* query = new QProcess(this);
    viewerQuery_ = query;
    auto* patience = new QTimer(query);
    patience->setSingleShot(true);
    // EndViewerQuery runs before anything is opened. That clears viewerQuery_, so a new request
    // can start a fresh query even while a message box is still showing.
    connect(query, &QProcess::finished, this, [this, query, path, openWithDesktop](int, QProcess::ExitStatus status) {
        // The query counts as answered only on a normal exit with output that is not blank after
        // trimming. Blank output or whitespace alone leads to the sidNoPdfViewer message.
        const bool named = status == QProcess::NormalExit && !query->readAllStandardOutput().trimmed().isEmpty();
        EndViewerQuery();
        if (named)
            openWithDesktop();
        else
            MessageOkById(sidNoPdfViewer, path, mkError);
    });
    // errorOccurred is also emitted for crashes, timeouts and read or write errors. Only
    // FailedToStart, which means there is no xdg-mime to run, is handled here.
    connect(query, &QProcess::errorOccurred, this, [this, path, file](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a kill ends in finished()
        // No xdg-utils to ask: when the desktop cannot open the file either,
        // nothing here can show it.
        EndViewerQuery();
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
            MessageOkById(sidNoPdfViewer, path, mkError);
    });
    // Reached only when the query is still running when the timer fires. EndViewerQuery kills the
    // process after disconnecting it, so the finished signal caused by the kill reaches no
    // handler, and the document is opened just once.
    connect(patience, &QTimer::timeout, this, [this, openWithDesktop] {
        EndViewerQuery();
        openWithDesktop();
    });
    patience->start(120000);
    // xdg-mime query default prints the desktop entry of the type's default application, or
    // nothing when none is set. The finished handler tests exactly that.
    query->start(QStringLiteral("xdg-mime"),
                 {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(mimeType)});
}

// A second call finds viewerQuery_ null and returns, so each handler can call it without knowing
// whether another handler already did.
void TfrmMainTQ::EndViewerQuery() {
    QProcess* query = viewerQuery_;
    if (!query)
        return;
    // The member is cleared before the process is torn down, so nothing that runs during the kill
    // or the wait sees a query in flight.
    viewerQuery_ = nullptr;
    // The process's signals are cut from the window before kill, so the finished signal that the
    // kill causes cannot show a second message or open the document again.
    query->disconnect(this);
    if (query->state() != QProcess::NotRunning) {
        query->kill();
        // The wait is bounded at one second. deleteLater is used instead of delete because this
        // can run from inside one of the process's own signal handlers.
        query->waitForFinished(1000);
    }
    query->deleteLater();
}

// A linear search by objectName over the actions that BuildCommands made. It returns the first
// match, or nullptr for a name that no table row produced, including every name asked for before
// BuildCommands has run.
QAction* TfrmMainTQ::CommandAction(const char* objectName) const {
    for (QAction* a : CommandActions)
        if (a->objectName() == QLatin1String(objectName))
            return a;
    return nullptr;
}

// Menus are created first, then any missing cell-operation hooks are filled in, then one action is
// made or adopted for each table row. Shortcuts, the undo and paste hooks and the drawn faces all
// need those actions, so they come after; the closing refresh sets every action's enabled state.
void TfrmMainTQ::BuildCommands() {
    // With an object name set, mitHintSize can be found by name like the table's own items.
    if (mitHintSize)
        mitHintSize->setObjectName(QStringLiteral("mitHintSize"));
    // containers
    auto menuNamed = [this](const QString& name) -> QMenu* { return findChild<QMenu*>(name); };
    // Menus are created in table order. A menu whose Parent is not yet created becomes a
    // free-standing QMenu, so a parent must come before its children in the table to be nested.
    for (const TCommandMenu& m : CommandMenus()) {
        const QString name = QString::fromLatin1(m.Name);
        // A menu that already exists under that name is kept as it is, including its caption and
        // place.
        if (menuNamed(name))
            continue;
        QMenu* menu = nullptr;
        const QString caption = m.Tag > 0 && Language && !Language->GetString(m.Tag).empty()
                                    ? QString::fromUtf8(Language->GetString(m.Tag).c_str())
                                    : QString::fromUtf8(m.Caption);
        // An empty Parent puts the menu on the menu bar. "-" makes a popup with no caption, owned
        // by the window, such as popMain. Any other value makes a submenu of the menu with that
        // name.
        if (std::string(m.Parent).empty())
            menu = mnuMain->addMenu(caption);
        else if (std::string(m.Parent) == "-")
            menu = new QMenu(this);
        else if (QMenu* parent = menuNamed(QString::fromLatin1(m.Parent)))
            menu = parent->addMenu(caption);
        else
            menu = new QMenu(caption, this);
        menu->setObjectName(name);
        SetTag(menu, m.Tag);
        // The tag is kept in two places: SetTag stores it, and the "tqTag" property holds it as
        // well.
        menu->setProperty("tqTag", m.Tag);
    }
    // popMain becomes pbxMain's context menu. The request's point is local to pbxMain, so it is
    // mapped to screen coordinates to pop the menu up under the cursor.
    if (QMenu* pop = menuNamed(QStringLiteral("popMain"))) {
        pbxMain->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pbxMain, &QWidget::customContextMenuRequested, this,
                [this, pop](const QPoint& p) { pop->popup(pbxMain->mapToGlobal(p)); });
    }

    // Each hook is filled only when it is empty, so a hook set before BuildCommands is kept. Once
    // all six are set, CommandPendingOwner reports none of their commands as pending.
    if (!CellOps.ChangeFontSize)
        CellOps.ChangeFontSize = [this](float size) { ChangeFontSize(size); };
    if (!CellOps.ResetFontSize)
        CellOps.ResetFontSize = [this] { ResetFontSize(); };
    if (!CellOps.NudgeSelection)
        CellOps.NudgeSelection = [this](int dx, int dy, bool modifier) {
            // The hook takes whole steps, and the window's NudgeSelection takes floats, so each
            // step is converted here.
            NudgeSelection(static_cast<float>(dx), static_cast<float>(dy), modifier);
        };
    if (!CellOps.SetUnderlines)
        CellOps.SetUnderlines = [this](int count, bool add) { SetUnderlines(count, add, false); };
    if (!CellOps.ToggleGrace)
        CellOps.ToggleGrace = [this](uint32_t style) { ToggleGrace(static_cast<int>(style)); };
    if (!CellOps.ChangeShrinkRate)
        CellOps.ChangeShrinkRate = [this](int value, bool relative) { ChangeShrinkRate(value, relative); };
    // The handler map is built once for the whole loop. A row whose Handler has no entry still
    // gets its action, which then has nothing connected to it.
    const auto handlers = CommandHandlers();
    for (const TCommandRow& row : CommandTable()) {
        const QString name = QString::fromLatin1(row.Name);
        const std::string handler = row.Handler;
        auto found = handlers.find(handler);
        // Rows flagged cfOpening are menus, not actions. Their handler runs on aboutToShow with a
        // null action, so such handlers must not rely on the QAction argument.
        if (row.Flags & cfOpening) {
            // a menu: its handler runs as it opens
            QMenu* menu = menuNamed(name);
            // a submenu stands where its row stands among its menu's items
            if (QMenu* parent = menu && *row.Where ? menuNamed(QString::fromLatin1(row.Where)) : nullptr) {
                // Removing the submenu's action and adding it again moves it to the end of the
                // parent's current items. The submenu then sits in table order among the items
                // that later rows add.
                parent->removeAction(menu->menuAction());
                parent->addAction(menu->menuAction());
            }
            if (menu && found != handlers.end()) {
                auto run = found->second;
                connect(menu, &QMenu::aboutToShow, this, [this, handler, run] {
                    // When OnCommand is set, it can veto any command by returning false. When it
                    // is unset, every command runs.
                    if (!OnCommand || OnCommand(handler))
                        run(nullptr);
                });
            }
            continue;
        }
        QAction* a = findChild<QAction*>(name);
        // A pre-built action keeps its own text, icon and place. Only its earlier connections are
        // cut, so the window's old slots stop firing and only the table's handler answers.
        if (a) {
            // an item the window built before the table: the table's handler takes over
            disconnect(a, &QAction::triggered, nullptr, nullptr);
            disconnect(a, &QAction::toggled, nullptr, nullptr);
        } else {
            a = new QAction(Caption(row), this);
            a->setObjectName(name);
            const std::string where = row.Where;
            // A tool button with the row's name gets the action's icon and tooltip from itself. As
            // the button's default action, the action from then on receives the button's clicks
            // and drives its enabled and checked state.
            if (QToolButton* old = findChild<QToolButton*>(name)) {
                // a tool button of the window: it shows this action from now on
                a->setIcon(old->icon());
                a->setToolTip(old->toolTip());
                old->setDefaultAction(a);
            } else if (where == "tbrlTop") {
                tbrlTop->addAction(a);
            } else if (where == "tbrLeft") {
                tbrLeft->addAction(a);
            } else if (QMenu* menu = where.empty() ? nullptr : menuNamed(QString::fromLatin1(row.Where))) {
                menu->addAction(a);
            } else {
                addAction(a);
            }
        }
        SetTag(a, row.Tag);
        // HintTag is set only when CommandHintId gives a nonzero id.
        if (const int hint = CommandHintId(row.Name))
            a->setProperty("HintTag", hint);
        a->setProperty("tqTag", row.Tag);
        // tqHandler marks the action as one built from the table. RefreshCommandStates reads the
        // handler back from it, and the shortcut pass below skips every action that has it.
        a->setProperty("tqHandler", QString::fromLatin1(row.Handler));
        a->setCheckable((row.Flags & cfCheck) != 0);
        if (row.Flags & cfHidden)
            a->setVisible(false);
        // The shortcut is parsed in portable form such as "Ctrl+Z". An empty Shortcut gives an
        // empty sequence, which also clears any key a pre-built action had.
        a->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut), QKeySequence::PortableText));
        if (found != handlers.end()) {
            auto run = found->second;
            connect(a, &QAction::triggered, this, [this, a, handler, run] {
                // The checks run at trigger time, in this order: the hook is missing, play holds
                // the window, OnCommand vetoes. A shortcut therefore does nothing in these cases
                // even if the action's enabled state has not been refreshed.
                if (CommandPendingOwner(handler))
                    return; // its part of the window is not there
                if (PlayHoldsWindow() && !RunsDuringPlay(handler))
                    return; // nothing edits the score while it plays
                if (!OnCommand || OnCommand(handler))
                    run(a);
            });
        }
        CommandActions.push_back(a);
    }
    // The play buttons are looked up once every row has its action. Each pointer stays null when
    // the table has no row of that name.
    btnPlayMusic = CommandAction("btnPlayMusic");
    btnPlayDirctly = CommandAction("btnPlayDirctly");
    // A key the table gives a command is that command's alone.
    for (QAction* other : findChildren<QAction*>()) {
        if (other->shortcut().isEmpty() || other->property("tqHandler").isValid())
            continue;
        for (QAction* a : CommandActions)
            if (a->shortcut() == other->shortcut())
                other->setShortcut(QKeySequence());
    }
    // The menu items own Ctrl+Z and Ctrl+Y: they follow the buttons at once, not
    // only when the Edit menu opens, so the keys act whenever there is a step.
    if (!Undo.OnUndoEnabled)
        Undo.OnUndoEnabled = [this](bool on) {
            for (const char* n : {"btnUndo", "mitUndo"})
                SetControlEnabled(CommandAction(n), on);
        };
    if (!Undo.OnRedoEnabled)
        Undo.OnRedoEnabled = [this](bool on) {
            for (const char* n : {"btnRedo", "mitRedo"})
                SetControlEnabled(CommandAction(n), on);
        };
    // The faces are drawn only after the loop, because DrawLeftBarFaces looks up each row's action
    // by name.
    DrawLeftBarFaces();
    if (!Ed.OnPasteEnabled)
        Ed.OnPasteEnabled = [this](bool on) {
            for (const char* n : {"btnPaste", "mitPaste"})
                SetControlEnabled(CommandAction(n), on);
        };
    // Applies the pending-hook, paste, undo and redo rules to every action as soon as the actions
    // exist.
    RefreshCommandStates();
}

// The note buttons of the left tool bar show what they do to a note: a '5'
// with that attribute, underline count or octave dots, the symbol they insert,
// or the property they add. A face that draws nothing keeps its caption.
void TfrmMainTQ::DrawLeftBarFaces() {
    // actions and cells are filled in step with each other, so index i of each refers to the same
    // row, and the i-th face below belongs to actions[i].
    std::vector<QAction*> actions;
    std::vector<TCell> cells;
    for (const TCommandRow& row : CommandTable()) {
        if (std::string(row.Where) != "tbrLeft")
            continue;
        const std::string handler = row.Handler;
        TCell c;
        // Each face starts from a reset cell holding note '5'; only the field that the row's
        // handler changes is then set.
        ResetCell(c);
        c.Note = '5';
        if (handler == "AttrClick")
            c.Attr = uint32_t(row.Tag);
        else if (handler == "btnUnderline0Click")
            c.UL = row.Tag;
        else if (handler == "btnDot2dClick")
            c.dot = row.Tag;
        else if (handler == "btnPrenticeClick" && row.Tag == 103)
            c.option = CycleDotFlags(0);
        else if (handler == "btnPrenticeClick")
            SetNoteAttr(c, 0, kStyleBracket);
        else if (handler == "SpecClick") {
            c.cellType = ctSymbol;
            c.Note = row.Tag;
        } else
            continue;
        // A row with no action is skipped before anything is pushed, which keeps both vectors
        // aligned.
        if (QAction* a = CommandAction(row.Name)) {
            actions.push_back(a);
            cells.push_back(c);
        }
    }
    const std::vector<QImage> faces = DrawCellFaces(cells, 22);
    // A null image for a cell leaves that action's icon and caption as they were.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (!faces[i].isNull())
            actions[i]->setIcon(QIcon(QPixmap::fromImage(faces[i])));
}

// An action is enabled only when nothing it needs is pending. Paste also needs Ed.PasteEnabled,
// and Undo and Redo need a step in their list. For example, with CellOps.ToggleGrace unset,
// btnR_Grace is disabled and its tqPending is "cell operations".
void TfrmMainTQ::RefreshCommandStates() {
    for (QAction* a : CommandActions) {
        const std::string handler = a->property("tqHandler").toString().toStdString();
        const char* owner = CommandPendingOwner(handler);
        bool on = owner == nullptr && (handler != "btnPasteClick" || Ed.PasteEnabled);
        // Undo and Redo are usable only when there is a step to take
        if (handler == "btnUndoClick")
            on = on && !Undo.UndoList.empty();
        if (handler == "btnRedoClick")
            on = on && !Undo.RedoList.empty();
        a->setEnabled(on);
        // tqPending holds the name of the missing part, or an empty string when nothing is
        // missing.
        a->setProperty("tqPending", owner ? QString::fromLatin1(owner) : QString());
    }
}

// Maps a handler to the part of the window it calls and returns that part's label while it is
// missing, or nullptr. Handlers not listed here are never pending. Right after BuildCommands has
// filled the CellOps hooks, only btnPlayMusicClick can still be pending.
const char* TfrmMainTQ::CommandPendingOwner(const std::string& handler) const {
    // The cell operations and the play window are hooks of the window
    if (handler == "btnIncFontSizeClick" || handler == "btnDecFontSizeClick" || handler == "SetTextSizeClick")
        return CellOps.ChangeFontSize ? nullptr : "cell operations";
    if (handler == "btnResetFontSizeClick")
        return CellOps.ResetFontSize ? nullptr : "cell operations";
    if (handler == "btnMoveUpClick" || handler == "btnMoveDnClick" || handler == "btnMoveLeftClick" ||
        handler == "btnMoveRightClick" || handler == "btnMoveResetClick")
        return CellOps.NudgeSelection ? nullptr : "cell operations";
    if (handler == "btnUnderline0Click")
        return CellOps.SetUnderlines ? nullptr : "cell operations";
    if (handler == "btnR_GraceClick" || handler == "btnL_GraceClick")
        return CellOps.ToggleGrace ? nullptr : "cell operations";
    if (handler == "mitShrinkResetClick" || handler == "mitShrinkIncClick" || handler == "mitShrinkDecClick")
        return CellOps.ChangeShrinkRate ? nullptr : "cell operations";
    if (handler == "btnPlayMusicClick")
        return PlayWindow.SetVisible ? nullptr : "play window";
    return nullptr;
}

// A fresh map is built on each call. Each group writes its entries by key, so a key set by a later
// group would replace the same key from an earlier one.
TfrmMainTQ::TCommandHandlers TfrmMainTQ::CommandHandlers() {
    TCommandHandlers h;
    AddEditHandlers(h);
    AddTextModifyHandlers(h);
    AddViewWesternHandlers(h);
    AddConvertWindowHandlers(h);
    AddHelpAndBarHandlers(h);
    AddToolHandlers(h);
    return h;
}

// The Edit menu: undo, the clipboard, cells, lines, columns and pages.
void TfrmMainTQ::AddEditHandlers(TCommandHandlers& h) {
    // Ends any text entry in progress before the command runs, so the command acts on the score's
    // cells rather than on text still being typed.
    auto endText = [this] {
        if (OnEndTextEntry)
            OnEndTextEntry();
    };
    // A command run from a menu's aboutToShow gets a null action, and its tag then counts as 0.
    auto tag = [](QAction* a) { return a ? TagOf(a) : 0; };

    // ---- Edit
    h["mitEditClick"] = [this, endText](QAction*) {
        endText();
        const bool paste = Ed.PasteEnabled;
        for (const char* n : {"mitPaste", "mitPasteSpecial"})
            if (QAction* a = findChild<QAction*>(QString::fromLatin1(n)))
                a->setEnabled(paste);
        if (QAction* a = CommandAction("mitUndo"))
            a->setEnabled(CommandAction("btnUndo")->isEnabled());
        if (QAction* a = CommandAction("mitRedo"))
            a->setEnabled(CommandAction("btnRedo")->isEnabled());
        if (QAction* a = CommandAction("mitDeletePage"))
            a->setEnabled(PageSets[static_cast<size_t>(CurLayer)].size() > 1);
        if (HasJianpuPage()) {
            mitApplyToBothLayer->setEnabled(true);
        } else {
            mitApplyToBothLayer->setChecked(false);
            mitApplyToBothLayer->setEnabled(false);
            ApplyToBothLayerChecked = false;
        }
    };
    h["btnUndoClick"] = [this, endText](QAction*) {
        endText();
        // The message appears only when this step emptied the list and older steps were dropped.
        // For example, a list with one step and a cut history shows it, while a list that was
        // already empty does not.
        const bool hadSteps = !Undo.UndoList.empty();
        Undo.UndoStep();
        RedrawPage();
        // The list ran out before the history did: the user learns why Undo stops here.
        if (hadSteps && Undo.UndoList.empty() && Undo.OlderStepsDropped())
            sbrPanel1->setText(QString::fromUtf8(Language->GetString(sidUndoHistoryCut).c_str()));
    };
    h["btnRedoClick"] = [this, endText](QAction*) {
        endText();
        Undo.RedoStep();
        SetModified(true);
        RedrawPage();
    };
    // ---- clipboard: cells through the editing object's own clipboard, the
    // text-entry box's text through the system clipboard
    h["btnCutClick"] = [this, endText](QAction*) {
        endText();
        EditCut();
    };
    h["btnCopyClick"] = [this, endText](QAction*) {
        endText();
        if (edtEnterText && edtEnterText->isVisible()) {
            // At most 250 characters of the selection are copied. An empty selection leaves both
            // the clipboard and the paste state unchanged.
            const QString text = edtEnterText->selectedText().left(250);
            if (!text.isEmpty()) {
                QApplication::clipboard()->setText(text);
                // Ed.SetPaste(true) enables the paste commands after a copy from the text box.
                Ed.SetPaste(true);
            }
            return;
        }
        EditCopy();
    };
    h["btnPasteClick"] = [this, endText](QAction*) {
        endText();
        if (edtEnterText && edtEnterText->isVisible()) {
            // The clipboard text replaces the box's whole text and is left selected, and the box
            // is then resized to fit it.
            edtEnterText->setText(QApplication::clipboard()->text());
            edtEnterText->selectAll();
            FitTextEntryBox();
            return;
        }
        EditPaste(0);
    };
    // Only ends text entry; the paste modes 1 to 3 belong to the items that follow.
    h["mitPasteSpecialClick"] = [endText](QAction*) { endText(); };
    h["mitPasteDynamicMarkClick"] = [](QAction*) { EditPaste(1); };
    h["mitPasterFontClick"] = [](QAction*) { EditPaste(2); };
    h["mitPasteOffsetClick"] = [](QAction*) { EditPaste(3); };
    h["mitSelectAllClick"] = [this](QAction*) {
        EditSelectAll();
        RedrawPage();
    };
    h["mitClearClick"] = [](QAction*) { EditClear(); };
    h["mitInsertCellClick"] = [this](QAction*) {
        // Nothing happens when the selection starts in the last column.
        if (SelCol0 >= Cols - 1)
            return;
        const int c0 = SelCol0, r0 = SelRow0, c1 = SelCol1, r1 = SelRow1;
        // The selection is stretched to column Cols-2 and moved to start at c0+1, one column to
        // the right. For example, with Cols=10 and c0=3, the block spans columns 3 to 8 and is
        // moved to start at column 4. The user's selection is then restored and becomes the undo
        // group's selection.
        SelCol1 = Cols - 2;
        Ed.MoveBlock(c0 + 1, r0, 1);
        SelCol0 = c0, SelRow0 = r0, SelCol1 = c1, SelRow1 = r1;
        Undo.SetGroupSelection(c0, r0, c1, r1);
        RedrawPage();
    };
    h["mitDeleteCellClick"] = [this](QAction*) {
        if (SelCol0 >= Cols - 1)
            return;
        const int c0 = SelCol0, r0 = SelRow0, c1 = SelCol1, r1 = SelRow1;
        // The block from c1+1 to the last column is moved to start at c0, so the columns after the
        // selection slide left over it. For example, with Cols=10 and a selection of 3 to 4,
        // columns 5 to 9 move to start at 3. The clamp keeps the start in range when c1 is the
        // last column.
        SelCol0 = std::min(c1 + 1, Cols - 1);
        SelCol1 = Cols - 1;
        Ed.MoveBlock(c0, r0, 1);
        SelCol0 = c0, SelRow0 = r0, SelCol1 = c1, SelRow1 = r1;
        Undo.SetGroupSelection(c0, r0, c1, r1);
        RedrawPage();
    };
    // A full snapshot is taken before the change so that Undo restores the score as it was.
    // PageCaption runs because lines and pages change the page count.
    auto wholeScore = [this](const std::function<void()>& change) {
        Undo.SaveScoreSnapshot(true);
        change();
        SetModified(true);
        PageCaption();
        RedrawPage();
    };
    h["mitInsertLineClick"] = [this, wholeScore](QAction*) { wholeScore([this] { Ed.InsertLine(CurPage, SelRow0); }); };
    h["mitDeleteLineClick"] = [this, wholeScore](QAction*) { wholeScore([this] { Ed.DeleteLine(); }); };
    h["mitInsertColClick"] = [this, wholeScore, tag](QAction* a) {
        // Tag 262 inserts one column; any other tag, including 0 for a null action, passes -1.
        const int n = tag(a) == 262 ? 1 : -1;
        wholeScore([this, n] { Ed.InsertColumns(SelCol0, n); });
    };
    h["mitInsertPageClick"] = [this, wholeScore](QAction*) { wholeScore([this] { Ed.InsertPage(CurPage); }); };
    h["mitDeletePageClick"] = [this](QAction*) { Ed.DeletePage(); };
}

// The Text and Modify menus, and the menus that only end text entry as they open.
void TfrmMainTQ::AddTextModifyHandlers(TCommandHandlers& h) {
    auto endText = [this] {
        if (OnEndTextEntry)
            OnEndTextEntry();
    };

    // ---- menus that only end text entry as they open
    for (const char* n : {"mitTextClick", "mitModifyClick", "mitImageClick", "mitHelpClick"})
        h[n] = [endText](QAction*) { endText(); };

    // ---- Text
    h["btnFlatFontClick"] = [this, endText](QAction*) {
        endText();
        if (JianpuEditor.ApplyFlatFont()) {
            SetModified(true);
            RedrawPage();
        }
    };
    h["btnVerticalNoteClick"] = [this, endText](QAction*) {
        endText();
        // the command moves the selection onto the combined notes; Undo gives
        // back the one the user made
        const int user[4] = {SelCol0, SelRow0, SelCol1, SelRow1};
        bool changed = false;
        TCell cell;
        GetCursorCell(cell);
        // The cases are tried in order. On a Western row a chord is made or split. A Jianpu cell
        // with no packed notes is made vertical. A grace cell has its yAdj reset to 0 under
        // SaveUndo. Anything else is expanded.
        if (IsWestRow(SelRow0, 0, -1)) {
            if (cell.westChordArray().empty())
                changed = MakeWestChord();
            else {
                SplitWestChord();
                changed = true;
            }
        } else if (cell.CompressNotes().empty()) {
            changed = JianpuEditor.MakeVerticalNotes();
        } else if (IsGraceCell(cell)) {
            Undo.SaveUndo();
            PageSets[static_cast<size_t>(CurLayer)][static_cast<size_t>(CurPage)][static_cast<size_t>(SelRow0)]
                    [static_cast<size_t>(SelCol0)]
                        .yAdj = 0;
            changed = true;
        } else {
            changed = JianpuEditor.ExpandPackedCell();
        }
        // The selection always collapses to its anchor cell. The undo group is given the user's
        // original selection only when something changed.
        SelCol1 = SelCol0;
        SelRow1 = SelRow0;
        if (changed) {
            SetModified(true);
            Undo.SetGroupSelection(user[0], user[1], user[2], user[3]);
        }
        RedrawPage();
    };
    h["btnCompressRateClick"] = [this, endText](QAction*) {
        endText();
        if (QMenu* pop = findChild<QMenu*>(QStringLiteral("popShrink"))) {
            QWidget* button = TopBarFace(CommandAction("btnCompressRate"));
            // The menu opens under the top bar's button when TopBarFace finds one, and at the
            // cursor otherwise.
            pop->popup(button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos());
        }
    };
    h["mitShrinkResetClick"] = [this](QAction*) { CellOps.ChangeShrinkRate(-1, false); };
    // A cell that is not a shrink cell gets a relative step of -2. A shrink cell gets -3 when it
    // is Western and -5 otherwise.
    h["mitShrinkIncClick"] = [this](QAction*) {
        TCell cell;
        GetCursorCell(cell);
        if (!IsShrinkCell(cell))
            CellOps.ChangeShrinkRate(-2, true);
        else
            CellOps.ChangeShrinkRate(cell.cellType == ctWestern ? -3 : -5, true);
    };
    h["mitShrinkDecClick"] = [this](QAction*) {
        TCell cell;
        GetCursorCell(cell);
        if (IsShrinkCell(cell))
            CellOps.ChangeShrinkRate(cell.cellType == ctWestern ? 3 : 5, true);
        CellOps.ChangeShrinkRate(2, true);
    };
    h["btnR_GraceClick"] = [this, endText](QAction*) {
        endText();
        CellOps.ToggleGrace(0xC0);
    };
    h["btnL_GraceClick"] = [this, endText](QAction*) {
        endText();
        CellOps.ToggleGrace(0xD0);
    };

    // ---- Modify
    h["btnIncFontSizeClick"] = [this](QAction*) { CellOps.ChangeFontSize(0.1f); };
    h["btnDecFontSizeClick"] = [this, endText](QAction*) {
        endText();
        CellOps.ChangeFontSize(-0.1f);
    };
    h["btnResetFontSizeClick"] = [this, endText](QAction*) {
        endText();
        CellOps.ResetFontSize();
    };
    h["SetTextSizeClick"] = [this](QAction* a) {
        bool ok = false;
        // The action's text with its '&' removed is read as the size; for example "1&2" becomes
        // 12. Text that is not a number, or a null action, leaves ok false, and nothing changes.
        const float size = a ? a->text().remove(QLatin1Char('&')).toFloat(&ok) : 0.0f;
        if (ok)
            CellOps.ChangeFontSize(size);
    };
    // The large step is decided from the modifiers held when the command runs. update() repaints
    // the window after the move.
    auto nudge = [this](int dx, int dy) {
        CellOps.NudgeSelection(dx, dy, LargeStep());
        update();
    };
    h["btnMoveUpClick"] = [nudge](QAction*) { nudge(0, -1); };
    h["btnMoveDnClick"] = [nudge](QAction*) { nudge(0, 1); };
    h["btnMoveLeftClick"] = [nudge](QAction*) { nudge(-1, 0); };
    h["btnMoveRightClick"] = [nudge](QAction*) { nudge(1, 0); };
    h["btnMoveResetClick"] = [this](QAction*) {
        // Besides a zero nudge, resets the mark's move and width to 0.
        CellOps.NudgeSelection(0, 0, false);
        MoveMark(0);
        ChangeMarkWidth(0);
        update();
    };
}

// The View and Western menus.
void TfrmMainTQ::AddViewWesternHandlers(TCommandHandlers& h) {
    auto tag = [](QAction* a) { return a ? TagOf(a) : 0; };

    // ---- View
    h["mitShowOwnerCellClick"] = [this](QAction* a) {
        // The checked state is read from the action. When the handler runs with a null action, the
        // option turns off.
        mitShowOwnerCellChecked = a && a->isChecked();
        RedrawPage();
    };
    h["mitGongChiModeClick"] = [this](QAction* a) {
        SetGongChiMode(!GongChiMode);
        // The check mark is set from GongChiMode after SetGongChiMode has run, so it shows the
        // resulting mode.
        if (a)
            a->setChecked(GongChiMode);
    };
    h["mitClearHightlightsClick"] = [this](QAction*) { mitClearHightlightsClick(); };
    h["mitSlurClick"] = [this](QAction* a) {
        SlurMode = !SlurMode;
        if (a)
            a->setChecked(SlurMode);
        RedrawPage();
    };
    h["mitCrescendoClick"] = [this](QAction* a) {
        CrescendoMode = !CrescendoMode;
        if (a)
            a->setChecked(CrescendoMode);
        RedrawPage();
    };
    // The hint size is stored in the score, so a snapshot is taken first. Exactly one of the three
    // items ends up checked; mitMed, for example, sets 0.65 and unchecks mitSmall and mitLarge.
    auto hintSize = [this](float size, const char* item) {
        Undo.SaveScoreSnapshot(true);
        HintSize = size;
        SetModified(true);
        for (const char* n : {"mitSmall", "mitMed", "mitLarge"})
            if (QAction* a = CommandAction(n))
                a->setChecked(std::string(n) == item);
        RedrawPage();
    };
    h["mitSmallClick"] = [hintSize](QAction*) { hintSize(0.5f, "mitSmall"); };
    h["mitMedClick"] = [hintSize](QAction*) { hintSize(0.65f, "mitMed"); };
    h["mitLargeClick"] = [hintSize](QAction*) { hintSize(0.8f, "mitLarge"); };
    h["mitColorBlackkeyNoteClick"] = [this](QAction* a) {
        ColorBlackkeyNote = !ColorBlackkeyNote;
        if (a)
            a->setChecked(ColorBlackkeyNote);
        RedrawPage();
    };
    // Note-name hints of single notes: the selection's, or every Western note's (Tag 627 adds, 628 removes).
    h["mitAddHintforSelectClick"] = [this](QAction*) { mitAddHintforSelectClick(); };
    h["mitRemoveHintforSelectClick"] = [this](QAction*) { mitRemoveHintforSelectClick(); };
    h["mitAddHintforAllClick"] = [this, tag](QAction* a) { mitAddHintforAllClick(tag(a)); };
    h["mitMiddleLineinRedClick"] = [this](QAction* a) {
        // Both fields are set to the action's checked state; a null action gives false.
        MiddleLineinRedChecked = a && a->isChecked();
        mitMiddleLineinRedChecked = MiddleLineinRedChecked;
        RedrawPage();
    };

    // ---- Western
    const std::pair<const char*, int> clefs[] = {{"mitToGStaffClick", kClefTreble}, {"mitToFStaffClick", kClefBass},
                                                 {"mitToCStaffClick", kClefAlto}, {"ToC4Staff1Click", kClefTenor},
                                                 {"mitToDrumStaffClick", kClefPercussion}};
    // Each clef handler calls ChangeClef with its own constant.
    for (const auto& [name, clef] : clefs)
        h[name] = [clef](QAction*) { ChangeClef(clef); };
    // Runs as the staff options menu opens. Comment Staff is enabled only on a clef cell. For a
    // clef cell, the four check marks mirror bits of the cell's playDur; for any other cell they
    // keep their last state.
    h["mitStaffOptionsClick"] = [this](QAction*) {
        TCell cell;
        GetCursorCell(cell);
        const bool clef = IsClefCell(cell);
        const int bits = cell.playDur;
        if (QAction* a = CommandAction("mitCommentStaff"))
            a->setEnabled(clef);
        if (!clef)
            return;
        const std::pair<const char*, int> checks[] = {
            {"mitHideClefSign", sbHideClef},
            {"mitHideKeySignature", sbHideKeySignature},
            {"mitHideEndLine", sbHideEndLine},
            {"mitCommentStaff", sbCommentStaff}};
        for (const auto& [n, bit] : checks)
            if (QAction* a = CommandAction(n))
                a->setChecked((bits & bit) != 0);
    };
    const std::pair<const char*, int> attributes[] = {
        {"mitHideClefSignClick", sbHideClef},      {"mitHideKeySignatureClick", sbHideKeySignature},
        {"mitHideEndLineClick", sbHideEndLine},    {"mitShowStartLineClick", sbStartLine},
        {"mitHideStartLine1Click", sbStartLine},   {"mit8VaHClick", sb8vaAbove},
        {"mit8VaLClick", sb8vaBelow},              {"MoveUp1Click", saMoveStaffUp},
        {"MoveDown1Click", saMoveStaffDown},       {"mitExtenttoEndLineClick", saExtendToEndLine}};
    // Each handler toggles one bit through Ed.ToggleAttribute. Show Start Line and Hide Start Line
    // share sbStartLine, so either item flips the same bit.
    for (const auto& [name, bit] : attributes)
        h[name] = [this, bit = bit](QAction*) { Ed.ToggleAttribute(bit); };
    h["mitCommentStaffClick"] = [this](QAction*) {
        // A selection outside the page grid leaves the score and the undo list untouched.
        if (SelCol0 < 0 || SelRow0 < 0 || SelCol0 >= Cols || SelRow0 >= Rows)
            return;
        // The undo step is saved before the cell is changed, so Undo restores both the bit and the
        // font size.
        Undo.SaveUndo();
        TCell& cell = PageSets[static_cast<size_t>(CurLayer)][static_cast<size_t>(CurPage)]
                              [static_cast<size_t>(SelRow0)][static_cast<size_t>(SelCol0)];
        if (cell.playDur & sbCommentStaff)
            cell.fontSizeR = 1.0f; // a comment staff drawn small goes back to full size
        // XOR flips the bit. For example, a cell with the bit set gets fontSizeR 1.0 above and
        // loses the bit here.
        cell.playDur = cell.playDur ^ sbCommentStaff;
        SetModified(true);
        RedrawPage();
    };
}

// The Convert, Tool and Window menus.
void TfrmMainTQ::AddConvertWindowHandlers(TCommandHandlers& h) {
    auto endText = [this] {
        if (OnEndTextEntry)
            OnEndTextEntry();
    };

    // ---- Convert
    auto j2w = [this](int mode) {
        TConvertJ2W converter;
        if (mode < 0)
            converter.ConvertJ2WSelected(false);
        else {
            converter.ConvertJ2WAllPages(mode, false);
            ForceSaveAs = true;
        }
        RedrawPage();
    };
    h["mitChinesToWesternSelectedClick"] = [j2w](QAction*) { j2w(-1); };
    h["mitChinesToWesternAllPagesClick"] = [j2w](QAction*) { j2w(0); };
    h["mitC2WExceptGrandStaffClick"] = [j2w](QAction*) { j2w(1); };
    h["mitC2WOnlyGrandStaffClick"] = [j2w](QAction*) { j2w(2); };
    // Same scheme as j2w, except that the window's own W2JConverter is used instead of a new one.
    auto w2j = [this](int mode) {
        if (mode < 0)
            W2JConverter.ConvertW2JSelected(false);
        else {
            W2JConverter.ConvertW2JAllPages(mode, false);
            ForceSaveAs = true;
        }
        RedrawPage();
    };
    h["mitWesternToChineseSelectedClick"] = [w2j](QAction*) { w2j(-1); };
    h["mitWesternToChineseAllPagesClick"] = [w2j](QAction*) { w2j(0); };
    h["mitW2CExceptGrandStaffClick"] = [w2j](QAction*) { w2j(1); };
    h["mitW2COnlyGrandStaffClick"] = [w2j](QAction*) { w2j(2); };

    // ---- Tool
    h["mitToolClick"] = [this](QAction*) { mitToolClick(); };
    h["mitSwitchDefaultNoteClick"] = [this](QAction*) {
        // DefaultNoteKind cycles 0, 1, 2, 0. The number shown is 1 << (kind + 2): 4, 8 or 16. It
        // is appended to string 3661 on the status bar, and the hook is given the row one below
        // SelRow0.
        DefaultNoteKind = (DefaultNoteKind + 1) % 3;
        const std::string number = std::to_string(1 << (DefaultNoteKind + 2));
        const std::string text = (Language ? Language->GetString(3661) : std::string()) + number;
        sbrPanel0->setText(QString::fromUtf8(text.c_str()));
        if (ShowCellHintHook)
            ShowCellHintHook(3661, number, SelCol0, SelRow0 + 1);
    };
    h["mitPlayClick"] = [this](QAction*) { btnPlayDirctlyClick(); };
    h["ScanConvert1Click"] = [](QAction*) {};

    // ---- Window
    auto toggle = [this](QWidget* form) {
        if (!form)
            return;
        if (!form->isVisible())
            PlaceToolWindow(form);
        form->setVisible(!form->isVisible());
    };
    h["btnSpcialClick"] = [this, toggle](QAction*) { toggle(frmSpecial); };
    h["btnLongSymbolClick"] = [this, toggle](QAction*) { toggle(frmDynMark); };
    h["mitTextSymbolsClick"] = [this, toggle](QAction*) { toggle(frmTextSymbols); };
    h["mitGongChiClick"] = [this, toggle, endText](QAction*) {
        endText();
        toggle(frmGongChi);
        // Gong Chi mode follows whether the window ended up visible.
        if (frmGongChi)
            SetGongChiMode(frmGongChi->isVisible());
    };
    h["btnPlayMusicClick"] = [this](QAction*) { btnPlayMusicClick(); };
    h["btnPlayDirctlyClick"] = [this](QAction*) { btnPlayDirctlyClick(); };
    h["btnKeyboardClick"] = [this](QAction*) { btnKeyboardClick(); };
    h["mitResetPositionClick"] = [this](QAction*) {
        // Nothing moves when frmDynMark is missing, because its width sets the column the forms
        // line up in.
        if (!frmDynMark)
            return;
        // The forms share one left edge, frmDynMark's width plus 100 in from the window's right
        // side, and step down from top 100. Null forms are skipped.
        const int left = width() - frmDynMark->width() - 100;
        auto place = [left](QWidget* form, int top) {
            if (form)
                form->move(left, top);
        };
        place(frmDynMark, 100);
        place(frmSpecial, 150);
        place(reinterpret_cast<QWidget*>(frmWestNotes), 200);
        place(frmTextSymbols, 250);
        place(frmGongChi, 300);
        if (PlayWindowWidget)
            place(PlayWindowWidget(), 350);
        place(frmDynMark, 400);
        place(reinterpret_cast<QWidget*>(frmWestNotes), 450);
    };
}

// Help, the underline and beat-group commands and the left tool bar.
void TfrmMainTQ::AddHelpAndBarHandlers(TCommandHandlers& h) {
    auto tag = [](QAction* a) { return a ? TagOf(a) : 0; };

    // ---- Help
    h["mitAboutClick"] = [this](QAction*) { mitAboutClick(); };
    auto openDocument = [this](const std::string& file, int missingId) {
        // ProgramFolder is used, or ProgramFolderPath when it is empty, with a trailing '/' added.
        // For example, "A" gives "A/Document/MusicTerm.xlsx".
        std::string folder = ProgramFolder.empty() ? ProgramFolderPath : ProgramFolder;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        const std::string path = folder + "Document/" + file;
        // A file that is not there gets the caller's message id, missingId, and nothing else is
        // tried.
        if (!std::filesystem::exists(path)) {
            MessageOkById(missingId, path, mkError);
            return;
        }
        // When the OpenDocument hook is set, it handles every document, and message 3130 is shown
        // when it fails.
        if (OpenDocument) {
            if (!OpenDocument(path))
                MessageOkById(3130, path, mkError);
            return;
        }
        // The desktop starts its viewer on its own and reports success even
        // when it has none for the file: for a PDF the desktop is asked first,
        // and a PDF with no viewer is told, with the file to open by other means.
        if (SameText(ExtractFileExt(path), ".pdf")) {
            OpenWhenDesktopHasViewer(path, "application/pdf");
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path.c_str()))))
            MessageOkById(3130, path, mkError);
    };
    h["mitUsersGuideClick"] = [openDocument](QAction*) {
        // The guide's language follows Language->UseChinese; with no language loaded, the English
        // guide is opened.
        const bool chinese = Language && Language->UseChinese;
        openDocument(chinese ? "TonquillUsersGuide_Chinese.pdf" : "TonquillUsersGuide_English.pdf", 3129);
    };
    h["MusicTerm1Click"] = [openDocument](QAction*) { openDocument("MusicTerm.xlsx", 3136); };

    // ---- automatic underlines, beat groups, note shifting
    h["btnShrinkClick"] = [this](QAction*) { btnShrinkClick(); };
    h["mitHiDotClick"] = [this](QAction*) { mitHiDotClick(); };
    h["mitLowDotClick"] = [this](QAction*) { mitLowDotClick(); };
    h["mitUnderlineClick"] = [this](QAction*) { mitUnderlineClick(); };
    h["mitDelUnderlineClick"] = [this](QAction*) { mitDelUnderlineClick(); };
    h["mit8vaHigherClick"] = [this](QAction*) { mit8vaHigherClick(); };
    h["mit8vaLowerClick"] = [this](QAction*) { mit8vaLowerClick(); };
    h["mit1vaHigherClick"] = [this](QAction*) { mit1vaHigherClick(); };
    h["mit1vaLowerClick"] = [this](QAction*) { mit1vaLowerClick(); };
    h["Selected1Click"] = [this](QAction*) { Selected1(); };
    h["mitCurrentPageClick"] = [this](QAction*) { mitCurrentPage(); };
    h["mitAutoLineAllClick"] = [this](QAction*) { mitAutoLineAll(); };
    h["mitIncreaseUnderlineClick"] = [this](QAction*) { mitIncreaseUnderline(); };
    h["btnSwapUnderlineClick"] = [this](QAction*) { btnSwapUnderline(); };

    // ---- left tool bar
    h["btnUnderline0Click"] = [this, tag](QAction* a) { CellOps.SetUnderlines(tag(a), false); };
    h["btnDot2dClick"] = [tag](QAction* a) { SetOctaveDots(tag(a)); };
    h["AttrClick"] = [tag](QAction* a) { ToggleNoteAttr(static_cast<uint32_t>(tag(a))); };
    h["SpecClick"] = [tag](QAction* a) { InsertSpecialSymbol(tag(a)); };
    h["btnPrenticeClick"] = [tag](QAction* a) { AddWestNoteOrProp(tag(a), true, -1000.0f, true); };
}

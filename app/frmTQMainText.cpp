// Text typed onto the page: the text box over the cursor cell and its button,
// the Text menu's commands (add, font, rotation, box) and the language switch.
#include "app/frmTQMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "convert/modTQVerseRoom.h"
#include "edit/frmTQWestNotes.h"
#include "edit/modTQCursorKeys.h"
#include "lang/frmTQFont.h"
#include "output/frmTQBook.h"
#include "play/frmTQPlay.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQMessage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "model/modTQUtil.h"
#include "palettes/frmTQPalettes.h"
#include "palettes/frmTQRotateText.h"
#include "palettes/frmTQText.h"
#include "palettes/modTQDialogs.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQMessage.h"
#include "platform/core/TQStrings.h"
#include "platform/gui/TQCanvas.h"

namespace {

// Builds the QString from the string's byte count rather than from a terminator, so every byte of
// the UTF-8 text is read.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Packs the four QFont flags into the fs bit set that cells keep in FontStyle; SetStyle below does
// the reverse, so a style read from a font and later written back gives the same flags.
int StyleOf(const QFont& f) {
    return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
           (f.strikeOut() ? fsStrikeOut : 0);
}

void SetStyle(QFont& f, int style) {
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
}

// A cell text (bytes in its charset) for the box.
QString CellTextForBox(const TCell& cell) {
    // The cell's bytes are first decoded by the cell's own charset; when DecodeForDisplay yields
    // nothing, each byte becomes one Latin-1 character, up to the first NUL because c_str is read.
    if (auto s = DecodeForDisplay(cell.Text(), cell.FontCharset))
        return Q(*s);
    return QString::fromLatin1(cell.Text().c_str());
}

} // namespace

// ---------------------------------------------------------------- the box

void TfrmMainTQ::EndTextEntry() {
    // Pending verse room is applied here unless HoldVerseRoom is set. The rest runs only while the
    // text button is checked, and the button is unchecked under a QSignalBlocker so its toggled
    // signal does not fire again.
    if (!HoldVerseRoom)
        MakeVerseRoom(true);
    if (!btnEnterText || !btnEnterText->isChecked())
        return;
    ShowTextEntryBox(false);
    ActivateUSKeyboard();
    const QSignalBlocker block(btnEnterText);
    btnEnterText->setChecked(false);
}

void TfrmMainTQ::ShowTextEntryBox(bool show) {
    // Paste's state is saved when the box appears and given back when it goes
    const bool changes = edtEnterText->isVisibleTo(this) != show;
    edtEnterText->setVisible(show);
    // Both the QMenu and its menu-bar action are switched, so neither File nor View can be opened
    // while the box is up.
    for (QMenu* menu : {mitFile, mitView})
        menu->setEnabled(!show);
    mitFile->menuAction()->setEnabled(!show);
    mitView->menuAction()->setEnabled(!show);
    cbxPageNum->setEnabled(!show);
    for (const char* name : {"btnKeyboard", "btnGongChi"})
        if (QAction* a = CommandAction(name))
            a->setEnabled(!show);
    if (show && changes) {
        LeaveUSKeyboard();
        // While the box is up, Paste follows the system clipboard and is on only when the
        // clipboard holds text. Listeners are told through OnPasteEnabled only when it is set.
        SavedPasteEnabled = Ed.PasteEnabled;
        const QMimeData* data = QApplication::clipboard()->mimeData();
        Ed.PasteEnabled = data && data->hasText();
        if (Ed.OnPasteEnabled)
            Ed.OnPasteEnabled(Ed.PasteEnabled);
    }
    if (show) {
        edtEnterText->raise();
        edtEnterText->setFocus();
    } else if (changes) {
        // On a real hide the saved paste state comes back, and listeners hear of it only if it
        // differs. Focus then returns to pbxMain so keys go to the score again.
        if (Ed.PasteEnabled != SavedPasteEnabled) {
            Ed.PasteEnabled = SavedPasteEnabled;
            if (Ed.OnPasteEnabled)
                Ed.OnPasteEnabled(Ed.PasteEnabled);
        }
        pbxMain->setFocus();
    }
}

void TfrmMainTQ::PlaceTextEntryBox(bool takeCellText) {
    // With cell height U and width V, the box sits at x+0.2V, y+0.1U+2, is 0.85U high and uses a
    // 0.5U point font. For example U=40, V=30, x=100, y=200 gives left 106, top 206, height 34 and
    // 20 pt.
    const double U = GetCellHeight();
    const double V = GetCellWidth();
    const int x = GetLeftMargin() + SelCol0 * GetCellWidth();
    const int y = GetTopMargin() + SelRow0 * GetCellHeight();
    const int top = static_cast<int>(0.1 * U + y + 1 + 1.0);
    const int left = static_cast<int>(0.2 * V + x);
    const int height = std::max(1, static_cast<int>(0.85 * U));
    QFont f = edtEnterText->font();
    f.setPointSize(std::max(1, static_cast<int>(0.5 * U)));
    TCell cell;
    GetCursorCell(cell);
    if (takeCellText)
        edtEnterText->setText(CellTextForBox(cell));
    // Text already in the cell sets the font. Kind 4 keeps the cell's own family and charset;
    // otherwise the Chinese defaults win, then the English ones. If neither matches, the family
    // and TextBoxCharset stay as they were.
    if (!cell.Text().empty()) {
        SetStyle(f, cell.FontStyle);
        TextBoxStyle = cell.FontStyle;
        const int kind = GetFontKind(cell.FontName().str());
        if (kind == 4) {
            f.setFamily(Q(cell.FontName().str()));
            TextBoxCharset = cell.FontCharset;
        } else if (TextMode == 1 || kind == 1) {
            f.setFamily(Q(ChineseFontName));
            TextBoxCharset = ChineseFontCharset;
        } else if (TextMode == 2 || kind == 2) {
            f.setFamily(Q(EnglishFontName));
            TextBoxCharset = EnglishFontCharset;
        }
    } else if (TextMode == 1) {
        f.setFamily(Q(ChineseFontName));
        TextBoxCharset = ChineseFontCharset;
        TextBoxStyle = ChineseFontStyle;
        SetStyle(f, ChineseFontStyle);
    } else {
        f.setFamily(Q(EnglishFontName));
        TextBoxCharset = EnglishFontCharset;
        TextBoxStyle = EnglishFontStyle;
        SetStyle(f, EnglishFontStyle);
    }
    edtEnterText->setFont(f);
    // The current width is kept here only so FitTextEntryBox can resize it from the text.
    edtEnterText->setGeometry(left, top, edtEnterText->width(), height);
    FitTextEntryBox();
    ShowTextEntryBox(true);
}

void TfrmMainTQ::FitTextEntryBox() {
    const QString text = edtEnterText->text();
    // An empty box is ten cells wide. Otherwise the width is the text's advance plus one cell plus
    // 8 px: 120 px of text with 30 px cells gives 158.
    int width = 10 * GetCellWidth();
    if (!text.isEmpty()) {
        // the text in the box's font, with room for the caret and frame
        const QFontMetrics fm(edtEnterText->font());
        width = fm.horizontalAdvance(text) + GetCellWidth() + 8;
    }
    edtEnterText->resize(std::max(1, width), edtEnterText->height());
}

void TfrmMainTQ::CommitTextEntry() {
    // The box is hidden first and shown again on every failure below, so the typed text is not
    // lost.
    ShowTextEntryBox(false);
    const std::string utf8 = edtEnterText->text().trimmed().toStdString();
    bool ascii = true;
    for (unsigned char ch : utf8)
        ascii = ascii && ch < 0x80;
    // Texts are kept in the code page of their charset; a text the box's code
    // page cannot hold is kept in GBK.
    int charset = TextBoxCharset;
    std::string bytes = utf8;
    // Pure ASCII is stored unconverted. Other text goes to the box's charset, falls back to
    // csGB2312, and on a second failure the program beeps and reopens the box.
    if (!ascii && !Utf8ToCharset(utf8, charset, bytes)) {
        charset = csGB2312;
        if (!Utf8ToCharset(utf8, charset, bytes)) {
            OnBeep();
            ShowTextEntryBox(true);
            return;
        }
    }
    // TextMode becomes 2 when the stored bytes hold no double-byte character or the charset is not
    // double-byte.
    if (!HasDoubleByteChar(bytes) || !IsDoubleByteCharset(charset))
        TextMode = 2;
    // rfind with position 0 is a prefix test. Text starting "1=" or "1 =" always goes to layer 0
    // and takes the note font below.
    const bool keyText = bytes.rfind("1=", 0) == 0 || bytes.rfind("1 =", 0) == 0;
    if (keyText)
        CurLayer = 0;
    // A note is never replaced by a text: the box stays with what was typed.
    if (const TCell* target = PeekCell(SelCol0, SelRow0, CurLayer, CurPage);
        target && (IsNoteOrRestCell(*target) || IsNoteCell(*target))) {
        if (!bytes.empty()) {
            MessageOkById(sidTextOverNote, "", mkWarning);
            ShowTextEntryBox(true);
        }
        return;
    }
    // A syllable of a verse may move the notes of its system apart (and the
    // verses with them) to have room, once the text entry ends: the rows that
    // may move are kept whole.
    int systemTop = -1, systemStaff = -1;
    // FindVerseSystem fills systemTop and systemStaff. A syllable needs layer 0, non-key text,
    // some bytes, and a system found for the cursor row.
    const bool syllable = !keyText && !bytes.empty() && CurLayer == 0 && FindVerseSystem(SelRow0, systemTop, systemStaff);
    // Room pending for another system or page, or any non-syllable commit, is applied now, before
    // this entry's undo step.
    if (VerseSystemTop >= 0 && (!syllable || VerseSystemTop != systemTop || VerseSystemPage != CurPage))
        MakeVerseRoom(true);
    // A syllable typed into the row right over the next row of music (the
    // row of that row's marks, no verse yet) gets a line of its own: the next
    // system moves down a line with its marks, and the verse keeps its room.
    bool newLine = syllable && SelRow0 + 1 < Rows && StartsOtherSystem(systemStaff, SelRow0 + 1);
    // A text cell already in the cursor row of layer 0 means the verse row exists, so no line is
    // inserted.
    if (newLine && CurPage < static_cast<int>(PageSets[0].size()))
        for (const TCell& c : PageSets[0][static_cast<std::size_t>(CurPage)][static_cast<std::size_t>(SelRow0)])
            newLine = newLine && c.cellType != ctText;
    // Inserting a line takes a whole-score snapshot. A syllable saves rows systemTop-1 to
    // systemStaff+4, the span MakeVerseRoom later saves, so the two steps can be grouped.
    if (newLine) {
        Undo.SaveScoreSnapshot(true);
        Ed.InsertLine(CurPage, SelRow0);
    } else if (syllable) {
        Undo.SaveRows(std::max(0, systemTop - 1), std::min(Rows - 1, systemStaff + 4), HasJianpuPage());
    } else {
        Undo.SaveUndo();
    }
    auto& layer = PageSets[static_cast<std::size_t>(CurLayer)];
    if (CurPage < 0 || CurPage >= static_cast<int>(layer.size()) || !IsValidCellPos(SelCol0, SelRow0))
        return;
    TCell& cell = layer[static_cast<std::size_t>(CurPage)][static_cast<std::size_t>(SelRow0)]
                       [static_cast<std::size_t>(SelCol0)];
    cell.cellType = ctText;
    cell.Text() = bytes;
    // An empty entry resets the cell, which removes any text that was there.
    if (bytes.empty()) {
        ResetCell(cell);
    } else if (keyText) {
        cell.FontName() = NoteFontName;
        cell.FontCharset = NoteFontCharset;
        cell.FontStyle = NoteFontStyle;
    } else {
        // The configured English and Chinese families are stored under the short names EN and CN;
        // any other family is stored by its name.
        std::string name = edtEnterText->font().family().toStdString();
        cell.FontStyle = StyleOf(edtEnterText->font());
        cell.FontCharset = charset;
        if (name == EnglishFontName)
            name = "EN";
        else if (name == ChineseFontName)
            name = "CN";
        cell.FontName() = name;
    }
    // The system, page, undo depth and last undo item are recorded so MakeVerseRoom can tell
    // whether nothing came between this syllable and the room.
    if (syllable) {
        VerseSystemTop = systemTop;
        VerseSystemStaff = systemStaff;
        VerseSystemPage = CurPage;
        VerseUndoDepth = Undo.UndoList.size();
        VerseUndoItem = Undo.UndoList.empty() ? nullptr : &Undo.UndoList.back();
    }
    SetModified(true);
    if (keyText) {
        btnLayerImageIndex = 60;
        ShowControls();
    }
    // A syllable's redraw starts at column 0 one row above its system, other text at the cursor
    // column; both end two rows below SelRow1.
    if (newLine)
        RedrawPage();
    else
        RedrawCells(syllable ? 0 : SelCol0, syllable ? std::max(0, systemTop - 1) : SelRow0, Cols - 1,
                    std::min(Rows - 1, SelRow1 + 2));
}

// Checking the button clears the box, starts in Chinese mode and loads the cursor cell's text.
// Unchecking hides the box, restores the US keyboard and applies pending room.
void TfrmMainTQ::btnEnterTextClick() {
    if (btnEnterText->isChecked()) {
        edtEnterText->clear();
        TextMode = 1;
        PlaceTextEntryBox(true);
        ShowTextEntryBox(true);
    } else {
        ShowTextEntryBox(false);
        ActivateUSKeyboard();
        MakeVerseRoom(true);
    }
}

// VerseSystemTop of -1 means no room is pending; IsInVerseSystem and MakeVerseRoom both test it.
void TfrmMainTQ::DropVerseRoom() { VerseSystemTop = VerseSystemStaff = VerseSystemPage = -1; }

bool TfrmMainTQ::IsInVerseSystem(int row) const {
    // For example, top 10 and staff 12 cover rows 9 to 16 on the same page.
    return VerseSystemTop >= 0 && VerseSystemPage == CurPage && row >= VerseSystemTop - 1 && row <= VerseSystemStaff + 4;
}

void TfrmMainTQ::MoveCursorEndingTextEntry(const std::function<void()>& move) {
    // While HoldVerseRoom is set, EndTextEntry leaves pending room alone. After the move, the room
    // is spread only if the cursor has left the system, so the next syllable of the same system
    // keeps it pending.
    HoldVerseRoom = true;
    if (OnEndTextEntry)
        OnEndTextEntry();
    HoldVerseRoom = false;
    move();
    if (!IsInVerseSystem(SelRow0))
        MakeVerseRoom(true);
}

void TfrmMainTQ::MakeVerseRoom(bool followSelection) {
    // The pending state is read, then cleared before any work, so a second call does nothing.
    const int top = VerseSystemTop, staff = VerseSystemStaff, page = VerseSystemPage;
    if (top < 0)
        return;
    // The room joins the last syllable's step when nothing came between.
    const bool joins = Undo.UndoList.size() == VerseUndoDepth && !Undo.UndoList.empty() &&
                       &Undo.UndoList.back() == VerseUndoItem;
    DropVerseRoom();
    if (page != CurPage || staff >= Rows)
        return;
    const int first = std::max(0, top - 1), last = std::min(Rows - 1, staff + 4);
    Undo.SaveRows(first, last, HasJianpuPage());
    std::vector<std::pair<int, int>> inserted;
    // When nothing is inserted, the row save is dropped so no empty undo step remains. When joins
    // holds, SetUndoGroup(2) makes one undo revert both the syllable and the room.
    SpreadSystemForVerses(top, staff, false, &inserted);
    if (inserted.empty()) {
        Undo.DropLastItems(1);
        return;
    }
    if (joins)
        Undo.SetUndoGroup(2);
    // Each cursor column moves right by the count of every insertion at or left of it, capped at
    // Cols-1. With inserted {(3,2),(8,1)}, column 5 becomes 7, column 9 becomes 12 and column 2
    // stays.
    if (followSelection && SelRow0 >= first && SelRow0 <= last) {
        auto moved = [&](int col) {
            int to = col;
            for (const auto& [at, n] : inserted)
                if (at <= col)
                    to += n;
            return std::min(to, Cols - 1);
        };
        SelCol0 = moved(SelCol0);
        SelCol1 = moved(SelCol1);
    }
    SetModified(true);
    RedrawCells(0, first, Cols - 1, last);
}

void TfrmMainTQ::edtEnterTextKeyDown(int key, bool ctrl) {
    if (!edtEnterText->isVisible())
        return;
    // Enter (13) commits and Escape (27) hides the box without storing. Any other key refits the
    // box to its text.
    if (key == 13) {
        CommitTextEntry();
    } else if (key == 27) {
        ShowTextEntryBox(false);
    } else {
        if (key == 118 && ctrl)
            CtrlDown = true;
        FitTextEntryBox();
    }
}

// English and Chinese entry differ only in keyboard and TextMode; both reload the box from the
// cursor cell.
void TfrmMainTQ::English1Click() {
    ActivateUSKeyboard();
    TextMode = 2;
    PlaceTextEntryBox(true);
}

void TfrmMainTQ::ChineseText1Click() {
    LeaveUSKeyboard();
    TextMode = 1;
    PlaceTextEntryBox(true);
}

bool TfrmMainTQ::TextEntryCopy() {
    // These return false when the box is not showing, leaving the copy or paste to the caller.
    // Copy without a selection takes the whole box text.
    if (!edtEnterText || !edtEnterText->isVisible())
        return false;
    if (edtEnterText->hasSelectedText())
        edtEnterText->copy();
    else
        QApplication::clipboard()->setText(edtEnterText->text());
    return true;
}

bool TfrmMainTQ::TextEntryPaste() {
    if (!edtEnterText || !edtEnterText->isVisible())
        return false;
    edtEnterText->paste();
    FitTextEntryBox();
    return true;
}

// ---------------------------------------------------------------- text commands

namespace {

// The normalised selection.
struct TSel {
    // Columns and rows are ordered and clamped to the grid, so c0<=c1 and r0<=r1.
    int c0, r0, c1, r1;
};
TSel Selection(const TMainScore& s) {
    return {std::max(0, std::min(s.SelCol0, s.SelCol1)), std::max(0, std::min(s.SelRow0, s.SelRow1)),
            std::min(s.Cols - 1, std::max(s.SelCol0, s.SelCol1)), std::min(s.Rows - 1, std::max(s.SelRow0, s.SelRow1))};
}

// Toggles the box of every selected text and non-chord Jianpu note of a layer.
void ToggleBoxes(TMainScore& s, int layer) {
    auto& pages = s.PageSets[static_cast<std::size_t>(layer)];
    if (s.CurPage < 0 || s.CurPage >= static_cast<int>(pages.size()))
        return;
    TPage& page = pages[static_cast<std::size_t>(s.CurPage)];
    const TSel sel = Selection(s);
    for (int r = sel.r0; r <= sel.r1 && r < static_cast<int>(page.size()); ++r)
        for (int c = sel.c0; c <= sel.c1 && c < static_cast<int>(page[static_cast<std::size_t>(r)].size()); ++c) {
            TCell& cell = page[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // XOR flips each cell on its own, so a mixed selection swaps states and a second
            // toggle restores them. Vertical Jianpu cells are skipped.
            if (cell.cellType == ctText || (IsJianpuSound(cell) && !IsVerticalCell(cell)))
                cell.Attr ^= kStyleBoxedText;
        }
}

} // namespace

void TfrmMainTQ::btnTextBoxClick() {
    EndTextEntry();
    // Each layer gets its own undo item, and SetUndoGroup(2) joins the two so one undo reverts
    // both layers. CurLayer is restored afterwards.
    Undo.SaveUndo();
    ToggleBoxes(*this, CurLayer);
    if (Ed.ApplyToBothLayers()) {
        const int saved = CurLayer;
        CurLayer = 1 - saved;
        Undo.SaveUndo();
        ToggleBoxes(*this, CurLayer);
        CurLayer = saved;
        Undo.SetUndoGroup(2);
    }
    SetModified(true);
    RedrawPage();
}

bool TfrmMainTQ::RotateSelectedTexts(int angle) {
    Undo.SaveUndo();
    bool changed = false;
    auto& pages = PageSets[static_cast<std::size_t>(CurLayer)];
    if (CurPage >= 0 && CurPage < static_cast<int>(pages.size())) {
        TPage& page = pages[static_cast<std::size_t>(CurPage)];
        const TSel sel = Selection(*this);
        for (int r = sel.r0; r <= sel.r1; ++r)
            for (int c = sel.c0; c <= sel.c1; ++c) {
                TCell& cell = page[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                // The angle is stored in dot of text and text-symbol cells. When no such cell is
                // selected, the undo item is dropped and false is returned.
                if (cell.cellType == ctText || cell.cellType == ctTextSymbol) {
                    cell.dot = angle;
                    changed = true;
                }
            }
    }
    if (!changed) {
        Undo.DropLastItems(1);
        return false;
    }
    SetModified(true);
    RedrawPage();
    return true;
}

void TfrmMainTQ::mitTextRotateClick() {
    EndTextEntry();
    int degrees = 0;
    if (AskRotateText(this, degrees))
        RotateSelectedTexts(degrees * 10);
}

void TfrmMainTQ::mitAddTextClick() {
    EndTextEntry();
    const int c0 = SelCol0, r0 = SelRow0, c1 = SelCol1, r1 = SelRow1;
    TfrmText dlg(this);
    // The redraw uses the selection as the dialog left it; the earlier selection is then put back.
    if (dlg.exec() == QDialog::Accepted) {
        SetModified(true);
        RedrawCells(SelCol0, SelRow0, Cols - 1, std::min(Rows - 1, SelRow1 + 2));
    }
    SelCol0 = c0;
    SelRow0 = r0;
    SelCol1 = c1;
    SelRow1 = r1;
    ActivateUSKeyboard();
}

void TfrmMainTQ::btnTextFontClick() {
    EndTextEntry();
    TfrmSetFont dlg(this);
    dlg.NormalColour = static_cast<int>(DrawEngine.MainLayerColor); // cells without a colour of their own
    dlg.FillFontLists();
    // When LoadFont(-1) fails, a message is shown instead of the dialog.
    if (!dlg.LoadFont(-1)) {
        Language->MessageOk(3137, "", mkInformation);
        return;
    }
    if (dlg.exec() == QDialog::Accepted) {
        dlg.ApplyFontToSelection();
        SetModified(true);
        RedrawPage();
    }
}

void TfrmMainTQ::mitUseChineseClick() {
    EndTextEntry();
    Language->UseChinese = !Language->UseChinese;
    Language->LoadLanguageDll();
    SetUseChineseStrings(Language->UseChinese && Language->Loaded());
    if (Language->UseChinese && Language->GetString(200).find("??") != std::string::npos)
    {
        TMessageRequest req;
        req.kind = mkInformation;
        req.caption = "Tonquill";
        req.text = "The Operating System may not set correctly to run Chinese version. Please see\nthe document \"How to "
                   "setup Chinese for Tonquill\" for solution. Contact author\nfor the document if you do not have one.";
        MessageBoxes().Show(req);
    }
    MakeFileDialogs();
    Language->SetLanguage(this);
    PageCaption();
    UpdateCaption();
    RelocaliseToolWindows();
    if (playWindow_ && playWindow_->isVisible()) {
        playWindow_->cbxPlayRule->setCurrentIndex(2);
        playWindow_->cbxSoundEffect->setCurrentIndex(0);
    }
    ShowControls();
    ArrangeToolBars(); // the controls' words, and so their widths, changed
    RedrawPage();
}

void TfrmMainTQ::RelocaliseToolWindows() {
    // Only visible tool windows are relabelled and palettes reload their hints. frmWestNotes
    // reloads its hints even while hidden.
    for (QWidget* w : {frmSpecial, frmDynMark, frmGongChi, frmTextSymbols, static_cast<QWidget*>(frmWestNotes)})
        if (w && w->isVisible()) {
            Language->SetLanguage(w);
            if (auto* palette = dynamic_cast<TfrmPalette*>(w))
                palette->LoadHints();
        }
    if (playWindow_ && playWindow_->isVisible())
        Language->SetLanguage(playWindow_);
    if (TfrmBook* book = ExistingBookWindow(); book && book->isVisible()) {
        Language->SetLanguage(book);
        book->show();
    }
    if (frmWestNotes)
        frmWestNotes->LoadHints();
}

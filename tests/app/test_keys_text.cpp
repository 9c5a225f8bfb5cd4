// The main window shown offscreen, driven by key events as the keyboard sends
// them (shortcut override, press, release) and by its text, sign, colour and
// picture commands, on scores built from text pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSpinBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "app/frmTQMain.h"
#include "edit/modTQCursorKeys.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "model/modTQCellAccess.h"
#include "model/modTQUndo.h"
#include "palettes/frmTQSpeedSign.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the main-window key tests. It deletes the TQHistoryFILE in the user folder both
// before the base setup and after the base teardown, so no test starts with a history left by
// another test or by an earlier run.
class WindowKeys : public TWindowTest {
protected:
    void SetUp() override {
        // The file is removed before the base SetUp runs, so whatever that setup builds starts
        // without it.
        fs::remove(TQUserFolder() + "TQHistoryFILE");
        TWindowTest::SetUp();
    }
    void TearDown() override {
        TWindowTest::TearDown();
        // The file is removed after the base teardown, so the next test and the user folder are
        // left without it.
        fs::remove(TQUserFolder() + "TQHistoryFILE");
    }
    // Opening the text box goes through the button's checked state, as a click would. The ASSERT
    // inside this void helper only returns from the helper, so a failure here is reported but the
    // calling test keeps running.
    void OpenTextBox() {
        w->btnEnterText->setChecked(true);
        ASSERT_TRUE(w->edtEnterText->isVisible());
    }
};

} // namespace

// ---------------------------------------------------------------- note keys

TEST_F(WindowKeys, LetterKeysEnterWesternNotesAndFlatAnEnteredNote) {
    Row(0, "&G");
    Select(2, 0, 2, 0);
    // Typing lower-case c at column 2 enters a Western note with Note 3 and yAdj 6. The cursor
    // then moves one column right, so the next letter lands in column 3.
    Type("c");
    EXPECT_EQ(At(2, 0).cellType, ctWestern);
    EXPECT_EQ(At(2, 0).Note, 3);
    EXPECT_FLOAT_EQ(At(2, 0).yAdj, 6.0f);
    EXPECT_EQ(w->SelCol0, 3);
    // The same letter in upper case keeps Note 3 but changes yAdj from 6 to 13.
    Type("C"); // upper case: one octave lower
    EXPECT_EQ(At(3, 0).Note, 3);
    EXPECT_FLOAT_EQ(At(3, 0).yAdj, 13.0f);

    // 'b' over a note is the flat, not a note B
    Select(2, 0, 2, 0);
    Type("b");
    // The low four bits of Attr hold the value 2 that the flat key leaves. Because yAdj is still
    // 6, the pitch was not entered again.
    EXPECT_EQ(At(2, 0).Attr & 0xFu, 2u);
    EXPECT_FLOAT_EQ(At(2, 0).yAdj, 6.0f);
    EXPECT_EQ(At(4, 0).Note, 32); // nothing entered after the notes
}

// With a selection that starts on the clef cell, typing F changes column 0 to Note -2 and moves
// the note in column 2 to yAdj -12. Columns 3 to 5 must stay 32, the empty value, which shows that
// the clef key adds no notes after the header.
TEST_F(WindowKeys, ClefLetterOnAHeaderChangesTheClefAndKeepsPitches) {
    Row(0, "&G ~ W:3@0");
    Select(0, 0, 4, 0);
    Type("F");
    EXPECT_EQ(At(0, 0).Note, -2);
    EXPECT_FLOAT_EQ(At(2, 0).yAdj, -12.0f);
    for (int c = 3; c <= 5; ++c)
        EXPECT_EQ(At(c, 0).Note, 32) << "column " << c;
}

TEST_F(WindowKeys, SharpKeyWithDynamicKeysButNoMarkInsertsTheSharp) {
    Row(0, "&G W:3@0");
    Select(1, 0, 1, 0);
    // Dynamic keys are on, but this cell has no mark. The 9 key therefore falls through to the
    // sharp, leaving 1 in the low four bits of Attr and no mark on the cell. Compare the "mark
    // height" case below, where the same key changes a mark.
    w->mitEnableDynKey->setChecked(true);
    Type("9");
    EXPECT_EQ(At(1, 0).Attr & 0xFu, 1u); // the sharp
    EXPECT_EQ(At(1, 0).markType, 0);
}

TEST_F(WindowKeys, FullWidthCommaLowersLikeTheComma) {
    Row(1, "5 5");
    Select(0, 1, 0, 1);
    // U+FF0C is the full-width comma. It is sent with Key_unknown, so only the event text tells it
    // apart from other keys. It must set dot to -1 exactly as the ASCII comma does in the next
    // cell.
    Key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xFF0C)));
    EXPECT_EQ(At(0, 1).dot, -1);
    Select(1, 1, 1, 1);
    Type(",");
    EXPECT_EQ(At(1, 1).dot, -1);
}

TEST_F(WindowKeys, CtrlDigitChoosesASmallNote) {
    Row(1, "1");
    // The cell gets two small notes so the Ctrl+digit keys have something to choose from. The
    // value given to Attr is only what the cell needs for this case.
    At(0, 1).CompressNotes() = {TCompressNote{'1', 0, 0, 0, 0}, TCompressNote{'3', 0, 0, 0, 0}};
    At(0, 1).Attr = 0xA0;
    Select(0, 1, 0, 1);
    const TCell before = At(0, 1);
    Key(Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
    // Ctrl+2 selects index 2 on a cell that holds two small notes. Ctrl+3 then sets the index to
    // -1 and leaves the status panel empty.
    EXPECT_EQ(ChordNoteIndex, 2);
    Key(Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
    EXPECT_EQ(ChordNoteIndex, -1);
    EXPECT_EQ(w->sbrPanel1->text(), "");
    // The copy taken before the keys is compared whole with operator==, so any changed field in
    // the cell fails the test.
    EXPECT_EQ(At(0, 1), before); // choosing changes no cell
}

TEST_F(WindowKeys, SpecialQuickKeysLabelTheirButtons) {
    Row(0, "&G");
    w->mitEnableSpKey->trigger();
    ASSERT_TRUE(w->mitEnableSpKey->isChecked());
    // the quick-key label of every labelled button of a palette, by Tag
    auto labelsOf = [](QWidget* palette) {
        std::map<int, QString> found;
        for (QAbstractButton* b : palette->findChildren<QAbstractButton*>())
            if (!b->property("KeyHintText").toString().isEmpty())
                found[TagOf(b)] = b->property("KeyHintText").toString();
        return found;
    };
    std::map<int, QString> labels = labelsOf(w->frmSpecial);
    EXPECT_EQ(labels[124], "1");
    EXPECT_EQ(labels[128], "5");
    EXPECT_EQ(labels[131], "b");
    EXPECT_EQ(labels[8], "d"); // btnV
    // Tag 35 is a button of the palette that is expected to get no quick-key label.
    EXPECT_EQ(labels.count(35), 0u);
    Select(1, 0, 1, 0);
    // With special keys on, the digit 1 enters a symbol cell instead of a Jianpu note.
    Type("1"); // symbol 124 at the cursor
    EXPECT_EQ(At(1, 0).cellType, ctSymbol);
    w->mitEnableSpKey->trigger();
    // Turning the option off again must clear every label, not just hide them.
    EXPECT_TRUE(labelsOf(w->frmSpecial).empty());

    // the Dynamic Marks palette labels the buttons of its mark keys
    w->mitEnableDynKey->trigger();
    ASSERT_TRUE(w->mitEnableDynKey->isChecked());
    // The Dynamic Marks palette is checked the same way. One button can show two keys, as "(,9"
    // does for tag 3101.
    std::map<int, QString> marks = labelsOf(w->frmDynMark);
    EXPECT_EQ(marks[3100], "/");
    EXPECT_EQ(marks[3101], "(,9");
    EXPECT_EQ(marks[3103], "d");
    w->mitEnableDynKey->trigger();
    EXPECT_TRUE(labelsOf(w->frmDynMark).empty());
}

TEST_F(WindowKeys, TextBoxOpenStopsEveryKey) {
    Row(1, "1 2 3");
    Select(1, 1, 1, 1);
    OpenTextBox();
    const TCell before = At(1, 1);
    // While the box is open, arrows, a letter, a digit and Delete must all be swallowed. The
    // selection, the selected cell and column 3 (past the row's three notes) must all be left as
    // they were.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Type("c");
    Type("5");
    Key(Qt::Key_Delete);
    EXPECT_EQ(w->SelCol0, 1);
    EXPECT_EQ(w->SelRow0, 1);
    EXPECT_EQ(At(1, 1), before);
    EXPECT_EQ(At(3, 1).Note, 32);
    EXPECT_TRUE(w->edtEnterText->isVisible());
    // the controls that would leave the page are off while the box is shown
    for (const char* name : {"btnKeyboard", "btnGongChi"})
        EXPECT_FALSE(w->CommandAction(name)->isEnabled()) << name;
    EXPECT_FALSE(w->cbxPageNum->isEnabled());
    // EndTextEntry closes the box without a commit and must turn the page-leaving controls back
    // on.
    w->EndTextEntry();
    for (const char* name : {"btnKeyboard", "btnGongChi"})
        EXPECT_TRUE(w->CommandAction(name)->isEnabled()) << name;
    EXPECT_TRUE(w->cbxPageNum->isEnabled());
}

TEST_F(WindowKeys, TabDoesNothingAndHomeGoesToTheFirstPage) {
    Row(0, "1 2 3");
    // This makes a page with index 2 exist, so the test can start away from the first page.
    w->AllocatePage(0, 2, true, 0, 0);
    w->GoToPage(2);
    Select(3, 2, 3, 2);
    Key(Qt::Key_Tab);
    EXPECT_EQ(w->CurPage, 2);
    EXPECT_EQ(w->SelCol0, 3);
    // Home resets both the page and the cursor. The page combo shows page numbers from one, so
    // page index 0 appears as "1".
    Key(Qt::Key_Home);
    EXPECT_EQ(w->CurPage, 0);
    EXPECT_EQ(w->SelCol0, 0);
    EXPECT_EQ(w->SelRow0, 0);
    EXPECT_EQ(w->cbxPageNum->currentText(), "1");
}

TEST_F(WindowKeys, EscapeLeavesTheSliceView) {
    w->mitSliceViewClick();
    ASSERT_GT(w->SliceView, 0);
    // Escape must leave the slice view and bring the top toolbar back.
    Key(Qt::Key_Escape);
    EXPECT_EQ(w->SliceView, 0);
    EXPECT_TRUE(w->tbrlTop->isVisible());
}

TEST_F(WindowKeys, DeleteEmptiesAOneRowSelectionAtTheTopRow) {
    Row(0, "1 2 3 4");
    Select(1, 0, 2, 0);
    // Delete over columns 1 and 2 empties those two cells in place. Column 3 keeps its '4', so
    // nothing shifts left.
    Key(Qt::Key_Delete);
    EXPECT_EQ(At(0, 0).Note, '1');
    EXPECT_EQ(At(1, 0).Note, 32);
    EXPECT_EQ(At(2, 0).Note, 32);
    EXPECT_EQ(At(3, 0).Note, '4');
}

// Every kind of command of the key table, reached through the window's key
// events: one key, one visible effect on the score or the selection.
TEST_F(WindowKeys, EveryKeyTableCommandReachesTheScore) {
    // Each case builds a Western row and a Jianpu row from text, selects one cell and sends one
    // key. It then calls the check lambda, which reads the window and the cells after the key.
    struct Case {
        const char* name;
        const char* row0; // a Western staff row
        const char* row1; // a Jianpu row
        int col, row;
        int key;
        QString text;
        Qt::KeyboardModifiers mods;
        // dynKeys sets the Dynamic Marks key option. In the mark cases this turns digits and
        // punctuation into mark adjustments instead of note entry.
        bool dynKeys;
        std::function<bool()> check;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Worked numbers from the table: backspace from column 3 leaves the cursor at 2. Shift+Right
    // moves the cell by xAdj 1.0 and keeps the selection. Ctrl+Left nudges xAdj by -0.2. Ctrl+Up
    // nudges yAdj by -0.2 and keeps the row. Up on a staff note gives yAdj -1. With dyn keys and a
    // mark, the comma raises EndYAdj and leaves dot at 0, whereas without them it lowers the note
    // (dot -1).
    const Case cases[] = {
        {"digit", "&G", "1 ~", 1, 1, Qt::Key_5, "5", none, false,
         [this] { return At(1, 1).Note == '5' && w->SelCol0 == 2; }},
        {"space", "&G", "5 6", 0, 1, Qt::Key_Space, " ", none, false,
         [this] { return At(0, 1).Note == ' ' && w->SelCol0 == 1; }},
        {"symbol", "&G", "1 ~ ~", 2, 1, Qt::Key_A, "a", none, false,
         [this] { return At(2, 1).cellType == ctSymbol; }},
        {"mark", "&G", "1 2 3", 0, 1, Qt::Key_M, "m", none, false,
         [this] { return At(0, 1).markType == 1; }},
        {"west code", "&G ~", "", 1, 0, Qt::Key_H, "h", none, false,
         [this] { return At(1, 0).cellType == ctWestern && At(1, 0).Note == 23; }},
        {"octave note", "&G", "5 ~", 0, 1, Qt::Key_8, "8", none, false,
         [this] { return At(0, 1).CompressNotes().size() == 2u; }},
        {"underline", "&G", "5 6", 0, 1, Qt::Key_Equal, "=", none, false,
         [this] { return At(0, 1).UL == 1 && At(1, 1).UL == 0; }},
        {"swap underlines", "&G", "1_ 2__ 3__ |", 0, 1, Qt::Key_S, "s", none, false,
         [this] { return At(0, 1).UL == 2 && At(2, 1).UL == 1; }},
        {"third", "&G", "1 ~", 0, 1, Qt::Key_Z, "z", none, false,
         [this] { return At(0, 1).CompressNotes().size() >= 2u; }},
        {"backspace", "&G", "1 2 3 4", 3, 1, Qt::Key_Backspace, "\b", none, false,
         [this] { return w->SelCol0 == 2; }},
        {"end", "&G", "1 2", 1, 1, Qt::Key_End, "", none, false,
         [this] { return w->SelCol0 == w->Cols - 1 && w->SelCol1 == w->Cols - 1; }},
        {"right", "&G", "1 2", 0, 1, Qt::Key_Right, "", none, false,
         [this] { return w->SelCol0 == 1 && w->SelCol1 == 1; }},
        {"alt right", "&G", "1 2", 0, 1, Qt::Key_Right, "", Qt::AltModifier, false,
         [this] { return w->SelCol0 == 0 && w->SelCol1 == 1; }},
        {"shift right", "&G", "1 2", 0, 1, Qt::Key_Right, "", Qt::ShiftModifier, false,
         [this] { return At(0, 1).xAdj == 1.0f && w->SelCol0 == 0; }},
        {"ctrl left", "&G", "1 2", 0, 1, Qt::Key_Left, "", Qt::ControlModifier, false,
         [this] { return std::fabs(At(0, 1).xAdj + 0.2f) < 1e-5f; }},
        {"up on a staff note", "&G W:3@0", "", 1, 0, Qt::Key_Up, "", none, false,
         [this] { return At(1, 0).yAdj == -1.0f && w->SelRow0 == 0; }},
        {"ctrl up", "&G", "1 2", 0, 1, Qt::Key_Up, "", Qt::ControlModifier, false,
         [this] { return std::fabs(At(0, 1).yAdj + 0.2f) < 1e-5f && w->SelRow0 == 1; }},
        {"alt down", "&G", "1 2", 0, 1, Qt::Key_Down, "", Qt::AltModifier, false,
         [this] { return w->SelRow0 == 1 && w->SelRow1 == 2; }},
        {"down", "&G", "1 2", 0, 1, Qt::Key_Down, "", none, false,
         [this] { return w->SelRow0 == 2; }},
        {"alt delete", "&G", "S:5/6/7", 0, 1, Qt::Key_Delete, "", Qt::AltModifier, false,
         [this] { return At(0, 1).upNote != 7 && At(0, 1).Note == 5; }},
        {"shift delete", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_Delete, "", Qt::ShiftModifier, false,
         [this] { return At(0, 1).markType == 0 && At(0, 1).Note == '1'; }},
        {"chord note digit", "&G W:3@4+2+2", "", 1, 0, Qt::Key_2, "2", none, false,
         [this] { return ChordNoteIndex == 2 && At(1, 0).Note == 3; }},
        {"mark height", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_9, "9", none, true,
         [this] { return At(0, 1).markHAdj > 0; }},
        {"mark width", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_BracketLeft, "[", none, true,
         [this] { return At(0, 1).markWAdj > 0; }},
        {"mark move", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_Minus, "-", none, true,
         [this] { return At(0, 1).MarkY > 0 && At(0, 1).Note == '1'; }},
        {"mark end", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_Comma, ",", none, true,
         [this] { return At(0, 1).EndYAdj > 0 && At(0, 1).dot == 0; }},
        {"mark delete", "&G", "1{mark=2,iEnd=2,jEnd=1} 2", 0, 1, Qt::Key_D, "d", none, true,
         [this] { return At(0, 1).markType == 0; }},
    };
    for (const Case& c : cases) {
        // Every cell of the page is reset to a default TCell before each case. Without this, text
        // from the previous case would still be present under the shorter rows.
        for (int r = 0; r < w->Rows; ++r)
            for (int col = 0; col < w->Cols; ++col)
                At(col, r) = TCell{};
        Row(0, c.row0);
        Row(1, c.row1);
        Select(c.col, c.row, c.col, c.row);
        w->mitEnableDynKey->setChecked(c.dynKeys);
        // ChordNoteIndex is a global. It is set to 1 before every key, so the "chord note digit"
        // case can see it change to 2.
        ChordNoteIndex = 1;
        Key(c.key, c.mods, c.text);
        // The modifier flags are cleared after every key, so no case starts with Alt, Shift or
        // Ctrl still set by the one before it.
        AltDown = ShiftDown = CtrlDown = false;
        EXPECT_TRUE(c.check()) << c.name;
    }
    // Global state is put back for the tests that follow: dynamic keys off and no chord note
    // chosen.
    w->mitEnableDynKey->setChecked(false);
    ChordNoteIndex = 0;
}

TEST_F(WindowKeys, PageKeysFollowTheirButtons) {
    w->AllocatePage(0, 1, true, 0, 0);
    w->GoToPage(0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(w->CurPage, 1);
    // PageDown acts only while the next-page button is enabled. On the last page it is disabled,
    // so CurPage stays at 1.
    Key(Qt::Key_PageDown); // the last page: the button is off
    EXPECT_EQ(w->CurPage, 1);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(w->CurPage, 0);
}

// ---------------------------------------------------------------- text entry

TEST_F(WindowKeys, TextBoxOverAnEmptyCellIsTenColumnsWide) {
    // Column 4 of row 2 holds nothing, which gives the box its ten-column width.
    Select(4, 2, 4, 2);
    OpenTextBox();
    EXPECT_EQ(w->edtEnterText->width(), 10 * w->GetCellWidth());
    // The check x > L + 4*cw - 1 means the box starts at or to the right of column 4's left edge.
    // For example, with a margin of 30 and a cell width of 20, x must be at least 110.
    EXPECT_GT(w->edtEnterText->x(), w->GetLeftMargin() + 4 * w->GetCellWidth() - 1);
}

TEST_F(WindowKeys, EmptyCommitEmptiesTheCell) {
    Row(1, "\"old\"");
    Select(0, 1, 0, 1);
    // Cell paste is on while the clipboard holds no text. Opening the box must turn it off, so a
    // paste goes to the box and not to the cells.
    w->Ed.PasteEnabled = true; // cells on the clipboard, no text
    QApplication::clipboard()->clear();
    OpenTextBox();
    EXPECT_FALSE(w->Ed.PasteEnabled);
    // The box opens holding the cell's text without the quotes that the row text used.
    EXPECT_EQ(w->edtEnterText->text(), "old");
    w->edtEnterText->clear();
    // Return is sent to the edit box itself, with "\r" as its text, as the keyboard would send it.
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
    EXPECT_FALSE(w->edtEnterText->isVisible());
    // Committing an empty box closes it, turns cell paste back on, and empties the cell: cellType
    // 0 and no text.
    EXPECT_TRUE(w->Ed.PasteEnabled);
    EXPECT_EQ(At(0, 1).cellType, 0);
    EXPECT_TRUE(At(0, 1).Text().empty());
}

TEST_F(WindowKeys, CopyAndPasteWorkOnTheBoxWhileItIsShown) {
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // With no box shown, both calls return false and leave the clipboard alone, so the cells' own
    // copy and paste commands can act.
    EXPECT_FALSE(w->TextEntryCopy()); // no box: the cells' commands act
    EXPECT_FALSE(w->TextEntryPaste());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    Select(1, 1, 1, 1);
    OpenTextBox();
    w->edtEnterText->setText(QStringLiteral("Andante"));
    EXPECT_TRUE(w->TextEntryCopy());
    EXPECT_EQ(QApplication::clipboard()->text(), "Andante");
    QApplication::clipboard()->setText(QStringLiteral(" mosso"));
    // end(false) moves the caret to the end without selecting. The pasted text is therefore
    // appended and does not replace the word.
    w->edtEnterText->end(false);
    EXPECT_TRUE(w->TextEntryPaste());
    EXPECT_EQ(w->edtEnterText->text(), "Andante mosso");
    // The cell still has no text, because the box content is stored only when the entry is
    // committed.
    EXPECT_TRUE(At(1, 1).Text().empty()); // nothing stored until Enter
}

TEST_F(WindowKeys, KeyTextGoesToLayerZeroInTheNoteFont) {
    w->AllocatePage(1, 0, true, 0, 0);
    // The entry starts on layer 1, but this key text must be stored on layer 0.
    CurLayer = 1;
    Select(2, 1, 2, 1);
    OpenTextBox();
    w->edtEnterText->setText(QStringLiteral("1 = D"));
    w->CommitTextEntry();
    EXPECT_EQ(CurLayer, 0);
    EXPECT_EQ(At(2, 1).cellType, ctText);
    // The committed text lands on layer 0 in the window's note font and style. CurLayer switches
    // to 0, and the layer-1 copy of the cell stays empty.
    EXPECT_EQ(At(2, 1).Text(), "1 = D");
    EXPECT_EQ(At(2, 1).FontName(), w->NoteFontName);
    EXPECT_EQ(At(2, 1).FontStyle, w->NoteFontStyle);
    EXPECT_TRUE(At(2, 1, 0, 1).Text().empty());
}

TEST_F(WindowKeys, TextInTheEnglishFontIsStoredAsEN) {
    Select(1, 1, 1, 1);
    w->English1Click();
    ASSERT_TRUE(w->edtEnterText->isVisible());
    // The spaces around the word are trimmed before storing. The cell records "EN" as its font
    // name, and TextMode becomes 2.
    w->edtEnterText->setText(QStringLiteral("  Allegro "));
    w->CommitTextEntry();
    EXPECT_EQ(At(1, 1).Text(), "Allegro");
    EXPECT_EQ(At(1, 1).FontName(), "EN");
    EXPECT_EQ(w->TextMode, 2);
}

TEST_F(WindowKeys, RotatingNoTextLeavesNoUndoStep) {
    Row(0, "1 2 \"ab\"");
    Select(0, 0, 1, 0);
    const size_t items = Undo.UndoList.size();
    // When the selection holds no text cell, the call returns false and adds no undo item.
    EXPECT_FALSE(w->RotateSelectedTexts(450));
    EXPECT_EQ(Undo.UndoList.size(), items);
    Select(0, 0, 2, 0);
    // Once the selection includes the text cell, the angle 450 is stored in that cell's dot field,
    // and exactly one undo item is added.
    EXPECT_TRUE(w->RotateSelectedTexts(450));
    EXPECT_EQ(At(2, 0).dot, 450);
    EXPECT_EQ(Undo.UndoList.size(), items + 1);
}

TEST_F(WindowKeys, BoxedTextTogglesOnBothLayersWithOneUndo) {
    w->AllocatePage(1, 0, true, 0, 0);
    w->mitApplyToBothLayer->setChecked(true);
    w->ApplyToBothLayerChecked = true;
    Row(0, "\"ab\" 5");
    // Row text with a page and layer given after the row puts "cd" on layer 1 at the same position
    // as "ab".
    Row(0, "\"cd\"", 0, 1);
    Select(0, 0, 1, 0);
    // A single click sets all four bits 0xF0 of Attr on both selected cells of layer 0, including
    // the note cell in column 1, and on the layer-1 cell.
    w->btnTextBoxClick();
    EXPECT_EQ(At(0, 0).Attr & 0xF0u, 0xF0u);
    EXPECT_EQ(At(1, 0).Attr & 0xF0u, 0xF0u);
    EXPECT_EQ(At(0, 0, 0, 1).Attr & 0xF0u, 0xF0u);
    // One UndoStep clears those bits on both layers, so the whole toggle was recorded as a single
    // undo item.
    Undo.UndoStep();
    EXPECT_EQ(At(0, 0).Attr & 0xF0u, 0u);
    EXPECT_EQ(At(0, 0, 0, 1).Attr & 0xF0u, 0u);
}

TEST_F(WindowKeys, FontCommandWithoutTextSaysSo) {
    Row(0, "&G W:3@0");
    Select(0, 0, 1, 0);
    rec.Clear();
    w->btnTextFontClick();
    // The selection holds only a clef and a staff note. The command must show exactly one message,
    // whose id is 3137.
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0].id, 3137);
}

// ---------------------------------------------------------------- signs and colours

TEST_F(WindowKeys, TempoOutsideItsRangeLeavesTheCellEmpty) {
    // The accepted tempi are 10 to 500, so 9 and 501 each fall just outside. The rejected call
    // still empties the selected cell: cellType 0 and Note 32, replacing the "5".
    for (int bpm : {9, 501}) {
        Row(0, "5");
        Select(0, 0, 0, 0);
        w->ApplyTempoSign(bpm, 2);
        EXPECT_EQ(At(0, 0).cellType, 0) << bpm;
        EXPECT_EQ(At(0, 0).Note, 32) << bpm;
    }
    // For a valid tempo, the second argument is stored in Note and the beats per minute in
    // FontColor. For example, ApplyTempoSign(120, 4) gives Note 4 and FontColor 120.
    w->ApplyTempoSign(120, 4);
    EXPECT_EQ(At(0, 0).cellType, ctTempo);
    EXPECT_EQ(At(0, 0).Note, 4);
    EXPECT_EQ(At(0, 0).FontColor, 120);
}

TEST_F(WindowKeys, StoredHalfNoteTempoShowsTheHalfNote) {
    At(0, 0) = TScoreFixture::Cell("~{type=4,note=1,fc=60}");
    Select(0, 0, 0, 0);
    bool half = false;
    int value = 0, minimum = 0, maximum = 0;
    // btnSpeedClick blocks in the modal dialog. This zero-delay timer therefore fires inside the
    // dialog's event loop, reads its controls, and rejects it so that btnSpeedClick can return.
    // The ASSERT only leaves the lambda.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmTempoSign*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        half = d->rbtHalfNote->isChecked();
        value = d->spnSpeedValue->value();
        minimum = d->spnSpeedValue->minimum();
        maximum = d->spnSpeedValue->maximum();
        d->reject();
    });
    w->btnSpeedClick();
    // The stored cell has type 4, note 1 and fc 60. The dialog shows this as the half-note choice
    // with a value of 60.
    EXPECT_TRUE(half);
    EXPECT_EQ(value, 60);
    EXPECT_EQ(minimum, 10); // the spin keeps to the tempi that are written
    EXPECT_EQ(maximum, 500);
}

TEST_F(WindowKeys, TimeSignatureFillsTheSystemAndFollowsTheCSymbolBox) {
    Row(0, "&G W:3@0");
    Row(1, "&G W:3@0");
    Row(2, "&F W:3@0");
    Select(3, 1, 3, 1);
    // Applied from row 1, the signature is written into column 3 of rows 0 to 2. Row 3 stays
    // empty. Each written cell holds 4 in upNote and in Note.
    w->ApplyTimeSignature(4, 4, false);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(At(3, r).cellType, ctTimeSig) << r;
        EXPECT_EQ(At(3, r).upNote, 4) << r;
        EXPECT_EQ(At(3, r).Note, 4) << r;
        EXPECT_EQ(At(3, r).option & 1u, 1u) << r;
    }
    EXPECT_EQ(At(3, 3).cellType, 0);
    // Bit 0 of option is set when the last argument is false and cleared when it is true, on every
    // row that was filled.
    w->ApplyTimeSignature(4, 4, true);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(At(3, r).option & 1u, 0u) << r;
}

namespace {

// The first duration line under the cells from column col0 of a row, as the
// window shows it: how many cells each run of the line joins. The line is the
// pixel row, in the lower fifth of the text row, that holds the most ink.
std::vector<int> UnderlineGroups(TfrmMainTQ& w, int col0, int cells, int row) {
    // The drawn page is grabbed as an image, so the groups are read from pixels and not from the
    // cell data.
    const QImage page = w.pbxMain->grab().toImage();
    const int cw = w.GetCellWidth(), ch = w.GetCellHeight();
    const int x0 = w.GetLeftMargin() + col0 * cw, x1 = x0 + cells * cw;
    const int top = w.GetTopMargin() + row * ch;
    // A pixel counts as ink when its gray level is below 100.
    auto ink = [&](int x, int y) { return qGray(page.pixel(x, y)) < 100; };
    int lineY = -1, most = 0;
    // The scan covers pixel rows from three quarters of the row height down to the next row's top.
    // Because the comparison is strict, the first row with the highest ink count wins a tie.
    for (int y = top + ch * 3 / 4; y < top + ch; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += ink(x, y);
        if (n > most)
            most = n, lineY = y;
    }
    std::vector<int> groups;
    // If the band holds no ink at all, the result is empty.
    if (lineY < 0)
        return groups;
    int run = 0;
    // The loop runs one step past x1, and that last step is never treated as ink. This closes a
    // run that reaches the right edge.
    for (int x = x0; x <= x1; ++x) {
        if (x < x1 && ink(x, lineY)) {
            ++run;
        } else if (run > 0) {
            // A run's pixel length is rounded to whole cells. For example, with a cell width of
            // 20, a run of 38 pixels gives 1.9, which rounds to 2.
            groups.push_back(int(std::lround(double(run) / cw)));
            run = 0;
        }
    }
    return groups;
}

} // namespace

// Six eighths: in 2/4 a beat holds two of them and their lines break after
// every second one; in 6/8 it holds three. The lines follow the time
// signature as it is edited and undone, and the page that is shown.
TEST_F(WindowKeys, UnderlinesFollowTheEditedTimeSignatureAndThePageShown) {
    ASSERT_TRUE(w->AllocatePage(0, 1, true, 0, 0));
    // PageCount is raised to 2 so the second page counts as part of the score.
    w->PageCount = 2;
    // The signature sits in column 0, the six eighths in columns 1 to 6, and the bar line in
    // column 7. The call below therefore measures six cells from column 1 of row 2.
    Row(2, "T:2/4 1_ 2_ 3_ 4_ 5_ 6_ |");
    Row(2, "T:6/8 1_ 2_ 3_ 4_ 5_ 6_ |", 1);
    const std::vector<int> twoFour{2, 2, 2}, sixEight{3, 3};
    w->RedrawPage();
    EXPECT_EQ(UnderlineGroups(*w, 1, 6, 2), twoFour);

    Select(0, 2, 0, 2);
    w->ApplyTimeSignature(6, 8, false);
    EXPECT_EQ(UnderlineGroups(*w, 1, 6, 2), sixEight) << "after 6/8 was set";
    Trigger("btnUndo");
    // Note 4 rather than 8 shows that the undo brought back the 2/4 cell.
    ASSERT_EQ(At(0, 2).Note, 4);
    EXPECT_EQ(UnderlineGroups(*w, 1, 6, 2), twoFour) << "after the undo";

    w->ShowControls(); // the page buttons know of page 2
    // Ctrl+PageDown switches to page index 1, whose row is written in 6/8.
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(w->CurPage, 1);
    EXPECT_EQ(UnderlineGroups(*w, 1, 6, 2), sixEight) << "on page 2";
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(w->CurPage, 0);
    EXPECT_EQ(UnderlineGroups(*w, 1, 6, 2), twoFour) << "back on page 1";
}

TEST_F(WindowKeys, MainLayerColourResetsCellColours) {
    // The main layer colour is set to 0, so that applying 0 later counts as the main colour.
    w->DrawEngine.MainLayerColor = 0;
    Row(0, "\"ab\" &G");
    Select(0, 0, 1, 0);
    // A colour reaches text and clef cells differently. The text cell gets FontColor and bit 1 of
    // upNote, while the clef cell gets its color field.
    w->ApplyColor(0x0000FF);
    EXPECT_EQ(At(0, 0).FontColor, 0xFF);
    EXPECT_EQ(At(0, 0).upNote & 2, 2);
    EXPECT_EQ(At(1, 0).color, 0xFF);
    // Applying the main layer colour resets the cells: FontColor 0, bit 1 of upNote cleared, and
    // color -1.
    w->ApplyColor(0);
    EXPECT_EQ(At(0, 0).FontColor, 0);
    EXPECT_EQ(At(0, 0).upNote & 2, 0);
    EXPECT_EQ(At(1, 0).color, -1);
}

TEST_F(WindowKeys, ResetKeySignatureSkipsRowsWithoutClefAndNegativeCells) {
    Row(0, "&G ~ W:3@0");
    Row(1, "1 2 3");
    Row(2, "&G ~ &F");
    Select(2, 0, 2, 2);
    // The command runs over column 2 of rows 0 to 2. Row 0 has a clef, so that cell becomes a
    // Western cell with Note -15. Row 1 has no clef and keeps '3'. Row 2's cell already holds the
    // negative value -2 and is left as it was.
    w->mitResetKeySigntureClick();
    EXPECT_EQ(At(2, 0).cellType, ctWestern);
    EXPECT_EQ(At(2, 0).Note, -15);
    EXPECT_EQ(At(2, 1).Note, '3');
    EXPECT_EQ(At(2, 2).Note, -2);
}

// ---------------------------------------------------------------- pictures

TEST_F(WindowKeys, PictureFillsTheSelectedBlock) {
    Select(2, 1, 5, 3);
    // The callback stands in for the file dialog and returns a fixed path.
    w->OnAskPictureFile = [](const std::string&, const std::string&) { return std::string("/pics/a.jpg"); };
    w->mitInsertImageClick();
    // The picture is stored in the top-left cell of the block, with the path as its text, the
    // extent in iEnd and jEnd, and a shrink rate of 1.
    const TCell& c = At(2, 1);
    EXPECT_EQ(c.cellType, ctImage);
    EXPECT_EQ(c.Text(), "/pics/a.jpg");
    EXPECT_EQ(c.iEnd, 4);
    EXPECT_EQ(c.jEnd, 3);
    EXPECT_EQ(c.shrinkRate, 1);
}

TEST_F(WindowKeys, NumberedPicturesFillOnePageEach) {
    tqtest::TempDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (const char* name : {"page1.jpg", "page2.jpg", "page3.jpg", "p1.jpg", "p2.jpg"})
        ASSERT_TRUE(img.save(QString::fromStdString((dir / name).string())));
    // Starting from p1.jpg inserts nothing, even though p2.jpg is in the folder. No page is
    // changed and no undo item is added.
    w->InsertNumberedImages((dir / "p1.jpg").string());
    EXPECT_EQ(At(0, 0).cellType, 0);
    EXPECT_EQ(w->CurPage, 0);
    EXPECT_TRUE(Undo.UndoList.empty());

    // Starting from page1.jpg, page2.jpg lands on the first page and page3.jpg on the second. Each
    // fills up to the last column, and CurPage ends at 2.
    w->InsertNumberedImages((dir / "page1.jpg").string());
    ASSERT_GE(w->PageSets[0].size(), 2u);
    EXPECT_EQ(At(0, 0, 0).Text(), (dir / "page2.jpg").string());
    EXPECT_EQ(At(0, 0, 1).Text(), (dir / "page3.jpg").string());
    EXPECT_EQ(At(0, 0, 1).iEnd, w->Cols - 1);
    EXPECT_EQ(w->CurPage, 2);
    // one Undo takes the whole run back
    Undo.UndoStep();
    EXPECT_EQ(At(0, 0, 0).cellType, 0);
}

TEST_F(WindowKeys, SidePictureZoomInStopsAtTwiceItsWidth) {
    tqtest::TempDir dir;
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::gray);
    const std::string file = (dir / "side.jpg").string();
    ASSERT_TRUE(img.save(QString::fromStdString(file)));
    ASSERT_TRUE(w->LoadSideImage(file, false));
    // The picture is 100 pixels wide, so twice its width is 200. The panel starts at 150 by 75,
    // which keeps the 2:1 proportion of the image.
    w->pbxSideImg->setFixedSize(150, 75);
    // Twenty clicks are more than enough to reach the limit. The last step may overshoot 200, but
    // it must stay below 220.
    for (int i = 0; i < 20; ++i)
        w->btnSideImgZoomInClick();
    const int width = w->pbxSideImg->width();
    EXPECT_GE(width, 200);
    EXPECT_LT(width, 220);
    EXPECT_EQ(w->pbxSideImg->height(), width / 2);
    w->btnSideImgZoomOutClick();
    // Zoom out multiplies the width by 0.9 and truncates the result. For example, 210 becomes 189.
    EXPECT_EQ(w->pbxSideImg->width(), static_cast<int>(width * 0.9));
}

TEST_F(WindowKeys, SidePicturePressScrollsByNineTenthsOfThePanel) {
    tqtest::TempDir dir;
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::gray);
    const std::string file = (dir / "big.jpg").string();
    ASSERT_TRUE(img.save(QString::fromStdString(file)));
    ASSERT_TRUE(w->LoadSideImage(file, false));
    // The small picture is shown at a fixed 6000 by 6000. processEvents lets the scroll area
    // update its ranges before they are read.
    w->pbxSideImg->setFixedSize(6000, 6000);
    QApplication::processEvents();
    QScrollBar* v = w->scrSideImg->verticalScrollBar();
    QScrollBar* h = w->scrSideImg->horizontalScrollBar();
    ASSERT_GT(v->maximum(), 3000);
    ASSERT_GT(h->maximum(), 3000);
    const int hp = w->pnlSideImg->height(), wp = w->pnlSideImg->width();
    ASSERT_GT(hp, 120);
    struct Case {
        int offset; // press position below the visible top
        bool left;
        int dv, dh;
    } cases[] = {
        {10, true, -static_cast<int>(0.9 * hp), 0},
        {hp - 50, true, static_cast<int>(0.9 * hp), 0},
        {hp / 2 - 30, true, 0, static_cast<int>(0.9 * wp)},
        {hp / 2 - 30, false, 0, -static_cast<int>(0.9 * wp)},
    };
    // Both bars start at 2000 for each case. The press position is given in picture coordinates,
    // which is why the visible top (the vertical bar value) is added to the offset.
    for (const Case& c : cases) {
        // A press near the top scrolls up, and one near the bottom scrolls down, by 0.9 of the
        // panel height. In the middle band, the left button scrolls right and the other scrolls
        // left, by 0.9 of the panel width. For example, a panel height of 400 gives a step of 360.
        v->setValue(2000);
        h->setValue(2000);
        w->pbxSideImgMouseDown(v->value() + c.offset, c.left);
        EXPECT_NEAR(v->value(), 2000 + c.dv, 1) << c.offset << " " << c.left;
        EXPECT_NEAR(h->value(), 2000 + c.dh, 1) << c.offset << " " << c.left;
    }
    v->setValue(50);
    // An upward step from 50 would go below 0, and the scroll bar stops at 0.
    w->pbxSideImgMouseDown(v->value() + 5, true);
    EXPECT_EQ(v->value(), 0); // the scroll box clamps
}

TEST_F(WindowKeys, SidePictureStepsWrapForwardAndStopBackward) {
    tqtest::TempDir dir;
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::gray);
    std::vector<std::string> names;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        names.push_back((dir / name).string());
        ASSERT_TRUE(img.save(QString::fromStdString(names.back())));
    }
    // The folder holds a, b and c. Loading c, the last one, means the next step wraps to a, a
    // backward step from a stays at a, and the next forward step reaches b.
    ASSERT_TRUE(w->LoadSideImage(names[2], false));
    w->btnNextSideImgClick();
    EXPECT_EQ(w->ImgFileName, names[0]);
    w->btnPrevSideImgClick();
    EXPECT_EQ(w->ImgFileName, names[0]);
    w->btnNextSideImgClick();
    EXPECT_EQ(w->ImgFileName, names[1]);
}

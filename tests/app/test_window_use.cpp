// The window as a user works it, offscreen: every shortcut after each menu was
// opened and closed, playing and typing while a piece plays, the tool windows'
// places and the keys that close them, the side page view and the tools that
// read a whole staff.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "app/frmTQMain.h"
#include "app/modTQCommandTable.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "lang/modTQStringIds.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "edit/frmTQBowDir.h"
#include "output/frmTQPrint.h"
#include "palettes/frmTQPalettes.h"
#include "play/frmTQPlay.h"
#include "play/modTQMIDI.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/play/TQMidiFake.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

class WindowUse : public TEnglishWindowTest {
protected:
    void TearDown() override {
        w.reset();
        frmMIDI = nullptr;
        ResetPlayerHooks();
        TWindowTest::TearDown();
    }

    // Plays through the recording MIDI stand-in on a clock that runs only while
    // the player waits; during the first wait `meanwhile` runs (the user at the keys).
    void HookPlayer(std::function<void()> meanwhile = {}) {
        ASSERT_TRUE(tqtest::HookFakeMidi("rec"));
        midi = std::make_unique<TfrmMIDI>(tqtest::FakeMidiFolder("rec"));
        frmMIDI = midi.get();
        PlayerHooks().NowMs = [this] { return now; };
        tqtest::gFakeNowMs = 0;
        PlayerHooks().SleepMs = [this, meanwhile](double ms) {
            now += ms;
            tqtest::gFakeNowMs = now; // the recorder's time of each call
            const bool first = !waited;
            waited = true; // before: what the user does may wait on the player too
            if (meanwhile && first)
                meanwhile();
        };
    }
    // The pitch classes of the notes sounded since the last call.
    std::vector<int> Sounded() {
        std::vector<int> out;
        for (const auto& c : tqtest::gMidiCalls)
            if (c.name == "Ext_NoteOn")
                out.push_back(c.b);
        tqtest::gMidiCalls.clear();
        return out;
    }
    TfrmPlay* PlayWindow() { return w->findChild<TfrmPlay*>(QStringLiteral("frmPlay")); }

    tqtest::TempDir dir;
    std::unique_ptr<TfrmMIDI> midi;
    double now = 0;
    bool waited = false;
};

// The menus of the menu bar, File to Help.
std::vector<QMenu*> MenuBarMenus(TfrmMainTQ& w) {
    std::vector<QMenu*> out;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu())
            out.push_back(a->menu());
    return out;
}

// The window in its first language, Chinese.
class ChineseWindowUse : public TWindowTest {};

} // namespace

// ---------------------------------------------------------------- shortcuts after a menu

// Each menu is opened and closed on a fresh score, where nothing can be saved,
// undone or pasted; then the user types, copies, undoes and adds a page, and
// every shortcut of the command table, Ctrl+S and the page keys must act.
TEST_F(WindowUse, EveryShortcutActsAfterEachMenuWasOpenedAndClosed) {
    std::map<std::string, std::string> handlerOfRow; // shortcut text -> handler
    std::set<std::string> opening;
    for (const TCommandRow& row : CommandTable()) {
        if (row.Flags & cfOpening)
            opening.insert(row.Handler);
        else if (*row.Shortcut)
            handlerOfRow[row.Shortcut] = row.Handler;
    }
    ASSERT_GE(handlerOfRow.size(), 30u);
    const std::vector<QMenu*> menus = MenuBarMenus(*w);
    ASSERT_GE(menus.size(), 10u);
    for (size_t m = 0; m < menus.size(); ++m) {
        if (m > 0)
            StartWindow();
        QMenu* menu = MenuBarMenus(*w).at(m);
        SCOPED_TRACE(menu->objectName().toStdString());
        menu->popup(w->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        Key(Qt::Key_Escape, Qt::NoModifier, {}, menu);
        QApplication::processEvents();
        ASSERT_FALSE(menu->isVisible());

        // A score to save, a step to undo and one to redo, a copied cell, two pages.
        const std::string path = (dir / ("keys" + std::to_string(m) + ".mus")).string();
        ASSERT_TRUE(w->SaveScore(path, false));
        w->FileName = path;
        Trigger("mitInsertPage");
        w->GoToPage(0);
        Select(2, 3, 2, 3);
        Type('5');
        Type('3');
        Trigger("mitUndo");
        Select(2, 3, 2, 3);
        Trigger("mitCopy");
        ASSERT_TRUE(w->Modified);
        ASSERT_EQ(At(2, 3).Note, '5');

        std::vector<std::string> heard;
        w->OnCommand = [&](const std::string& handler) {
            if (opening.count(handler))
                return true; // a menu brings its items up to date
            heard.push_back(handler);
            return false;    // only heard: the commands themselves are tried elsewhere
        };
        for (const auto& [keys, handler] : handlerOfRow) {
            heard.clear();
            const QKeyCombination k = QKeySequence(QString::fromLatin1(keys.c_str()))[0];
            Key(int(k.key()), k.keyboardModifiers());
            EXPECT_EQ(heard, std::vector<std::string>{handler}) << keys;
        }
        w->OnCommand = nullptr;

        ASSERT_EQ(w->CurPage, 0);
        Key(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(w->CurPage, 1) << "Ctrl+PgDn";
        Key(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(w->CurPage, 0) << "Ctrl+PgUp";
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(w->Modified) << "Ctrl+S saved the score";
        At(2, 3) = TScoreFixture::Cell("~");
        w->OpenFromPath(path);
        EXPECT_EQ(At(2, 3).Note, '5') << "the typed 5 is in the file";
    }
}

// ---------------------------------------------------------------- playing

// A finished play leaves the cursor on the last cell it played; Play plays the piece
// again from its start, and from the selection when the user picks one.
TEST_F(WindowUse, PlayAfterAFinishedPlayStartsAgain) {
    HookPlayer();
    Row(1, "\"1=C\" 6 5 3 2 | 1 - 0 |");
    Select(1, 1, 1, 1);
    TfrmPlay* play = PlayWindow();
    ASSERT_NE(play, nullptr);
    w->CommandAction("btnPlayMusic")->trigger();
    ASSERT_TRUE(play->isVisible());
    const std::vector<int> piece = {9, 7, 4, 2, 0}; // 6 5 3 2 1 in C
    tqtest::gMidiCalls.clear();
    play->btnPlay->click();
    EXPECT_EQ(Sounded(), piece);
    ASSERT_EQ(w->SelCol0, 8) << "the play left the cursor on the closing rest";
    EXPECT_TRUE(play->btnPlay->isEnabled());

    rec.Clear();
    play->btnPlay->click();
    EXPECT_EQ(Sounded(), piece) << "the second Play sounds the piece again";
    EXPECT_TRUE(rec.shown.empty()) << (rec.shown.empty() ? "" : rec.shown[0].text);

    Select(3, 1, 3, 1); // the user picks the 3
    play->btnPlay->click();
    EXPECT_EQ(Sounded(), (std::vector<int>{4, 2, 0})) << "from the cursor the user put";
}

// Keys typed while a piece plays change nothing: the page takes no edits
// until the play ends; the play goes on to its end.
TEST_F(WindowUse, KeysTypedWhileAPiecePlaysLeaveTheScoreAsItWas) {
    HookPlayer([this] {
        Type('4');
        Key(Qt::Key_Backspace);
        Type('|');
        Key(Qt::Key_Delete);
        Key(Qt::Key_Right);
        Type('.');
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_I, Qt::ControlModifier);
    });
    Row(1, "\"1=C\" 6 5 3 2 | 1 - 0 |");
    w->AddMissingJianpuPages();
    Row(3, "\"1=C\" 1 2 3 4 |", 0, 1);
    Select(2, 1, 2, 1);
    w->CommandAction("mitCopy")->trigger();
    Select(1, 1, 1, 1);
    const TState before = Capture(*w);
    tqtest::gMidiCalls.clear();
    w->CommandAction("mitPlay")->trigger();
    EXPECT_TRUE(waited);
    EXPECT_EQ(Sounded(), (std::vector<int>{9, 7, 4, 2, 0})) << "6 5 3 2 1, the whole piece";
    const TState after = Capture(*w);
    for (size_t l = 0; l < 2; ++l)
        for (size_t p = 0; p < before.pages[l].size(); ++p)
            for (size_t r = 0; r < before.pages[l][p].size(); ++r)
                for (size_t c = 0; c < before.pages[l][p][r].size(); ++c)
                    EXPECT_TRUE(after.pages[l][p][r][c] == before.pages[l][p][r][c])
                        << "layer " << l << " page " << p << " row " << r << " col " << c;
    EXPECT_EQ(after.pageCount, before.pageCount);
    EXPECT_FALSE(w->Modified);

    // After the play the keys type again.
    Select(8, 1, 8, 1);
    Type('5');
    EXPECT_EQ(At(8, 1).Note, '5');
}

// While a piece plays, from the Music Player or with Ctrl+F2, nothing that
// edits can be used: the left tool bar, the top tool bar's editing buttons,
// every menu of the menu bar (Convert too), the symbol palettes and the page
// itself; the control that stops the play stays live. Clicks on all of them
// change nothing, and afterwards every control is as it was.
TEST_F(WindowUse, ClicksWhileAPiecePlaysLeaveTheScoreAndTheControlsAsTheyWere) {
    const char* const topEditing[] = {"btnEnterText", "btnTextBox", "btnFlatFont", "btnVerticalNote", "btnShrink",
                                      "btnSpeed",     "btnColor",   "btnIncFontSize", "btnMoveUp", "btnSpecial"};
    QWidget* palette = w->frmSpecial;
    Trigger("mitSpecialSymbols");
    if (!palette->isVisible())
        Trigger("mitSpecialSymbols");
    ASSERT_TRUE(palette->isVisible());
    QToolButton* symbol = nullptr;
    for (QToolButton* b : palette->findChildren<QToolButton*>())
        if (TagOf(b) > 0 && TagOf(b) < 200 && b->isVisibleTo(palette) && !symbol)
            symbol = b;
    ASSERT_NE(symbol, nullptr);
    // the top tool bar's button of a command
    auto topButton = [&](const char* name) -> QToolButton* {
        for (QObject* o : w->CommandAction(name)->associatedObjects())
            if (auto* b = qobject_cast<QToolButton*>(o);
                b && (b->parentWidget() == w->tbrlTop || b->parentWidget() == w->tbrlTop2 ||
                      b->parentWidget() == w->tbrlTop3))
                return b;
        return nullptr;
    };
    for (const char* name : topEditing)
        ASSERT_NE(topButton(name), nullptr) << name;
    // what the user can reach and whether it is enabled
    auto states = [&] {
        std::map<std::string, bool> out;
        for (QToolBar* left : {w->tbrLeft, w->tbrLeft2})
            for (QToolButton* b : left->findChildren<QToolButton*>())
                out["left " + b->objectName().toStdString()] = b->isEnabled();
        for (const char* name : topEditing)
            out[name] = topButton(name)->isEnabled();
        for (QMenu* m : MenuBarMenus(*w))
            out["menu " + m->objectName().toStdString()] = m->menuAction()->isEnabled();
        out["palette"] = symbol->isEnabled();
        out["stop"] = w->CommandAction("btnPlayDirctly")->isEnabled();
        return out;
    };
    struct Case {
        const char* how;
        std::function<void()> play;
    } cases[] = {
        {"the Music Player's Play",
         [this] {
             w->CommandAction("btnPlayMusic")->trigger();
             PlayWindow()->btnPlay->click();
         }},
        {"Ctrl+F2", [this] { Key(Qt::Key_F2, Qt::ControlModifier); }},
    };
    std::map<std::string, bool> during;
    HookPlayer([&] {
        during = states();
        // the single bar line of the left tool bar, as clicked and as its action
        w->btnSingleBar->click();
        w->CommandAction("btnSingleBar")->trigger();
        // a text button of the top tool bar, a conversion of the Convert menu
        topButton("btnVerticalNote")->click();
        w->CommandAction("mitChinesToWesternAllPages")->trigger();
        // a symbol of the palette, a click and a drag on the page
        symbol->click();
        Click(3, 1);
        Mouse(QEvent::MouseButtonPress, CellCentre(2, 1));
        Mouse(QEvent::MouseMove, CellCentre(6, 1));
        Mouse(QEvent::MouseButtonRelease, CellCentre(6, 1));
    });
    Row(1, "\"1=C\" 6 5 3 2 | 1 - 0 |");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Select(2, 1, 2, 1);
        const TState before = Capture(*w);
        const std::map<std::string, bool> idle = states();
        ASSERT_GE(idle.size(), 20u);
        waited = false;
        during.clear();
        rec.Clear();
        tqtest::gMidiCalls.clear();
        c.play();
        ASSERT_TRUE(waited);
        EXPECT_EQ(Sounded(), (std::vector<int>{7, 4, 2, 0})) << "5 3 2 1: the piece plays on to its end";
        for (const auto& [name, on] : during)
            EXPECT_EQ(on, name == "stop") << name << (on ? " is usable during the play" : " cannot stop the play");
        EXPECT_EQ(states(), idle) << "every control as it was after the play";
        EXPECT_EQ(FirstDifference(before, Capture(*w)), "") << "the score as it was";
        EXPECT_FALSE(w->Modified);
        EXPECT_TRUE(rec.shown.empty()) << (rec.shown.empty() ? "" : rec.shown[0].text);
        w->PlayWindow.SetVisible(false);
    }
}

// A score of a Western staff and a Jianpu row: a play or a MIDI file takes the
// Western notes only, and says once, by its message, which rows it left out.
TEST_F(WindowUse, APlayOrExportOfAMixedScoreSaysOnceWhichRowsWereLeftOut) {
    HookPlayer();
    Row(1, "&G W:3@-1 W:3@0 |");     // C5 and B4 on a treble staff
    Row(4, "\"1=C\" 1 2 3 5 |");      // a Jianpu row below it
    // the Music Player's rule: all staffs (its first rule, the current staff, leaves the others out by choice)
    PlayWindow()->cbxPlayRule->setCurrentIndex(2);
    Select(1, 1, 1, 1);
    rec.Clear();
    tqtest::gMidiCalls.clear();
    Trigger("btnPlayDirctly");
    EXPECT_EQ(Sounded(), (std::vector<int>{0, 11})) << "the Western notes, C and B";
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0].id, 4330);
    EXPECT_NE(rec.shown[0].text.find(Language->GetString(4330)), std::string::npos);
    std::string page = Language->GetString(4332);
    page.replace(page.find("%1"), 2, "1");
    page.replace(page.find("%2"), 2, "5");
    EXPECT_NE(rec.shown[0].text.find(page), std::string::npos) << rec.shown[0].text;

    // the same play again: said already
    Select(1, 1, 1, 1);
    Trigger("btnPlayDirctly");
    EXPECT_EQ(rec.shown.size(), 1u) << "said once";

    // File -> MIDI -> Export MIDI File: the file holds the Western notes, and the export says so too
    const std::string mid = (dir / "mixed.mid").string();
    AnswerFileDialog([mid](QFileDialog* d) {
        d->selectFile(QString::fromStdString(mid));
        QMetaObject::invokeMethod(d, "accept");
    });
    Trigger("btnSaveMIDI");
    const tqtest::TMidoFile file = tqtest::ReadWithMido(mid);
    ASSERT_TRUE(file.ok) << file.text;
    std::vector<int> keys;
    for (const tqtest::TMidoNote& n : file.notes)
        keys.push_back(n.key);
    EXPECT_EQ(keys, (std::vector<int>{72, 71}));
    ASSERT_EQ(rec.shown.size(), 2u);
    EXPECT_EQ(rec.shown[1].id, 4330);
    EXPECT_NE(rec.shown[1].text.find(page), std::string::npos) << rec.shown[1].text;

    // a score of one notation plays without a word
    rec.Clear();
    Row(4, "~ ~ ~ ~ ~ ~");
    Select(1, 1, 1, 1);
    Trigger("btnPlayDirctly");
    EXPECT_TRUE(rec.shown.empty()) << (rec.shown.empty() ? "" : rec.shown[0].text);
}

// Gongche typed through its window: while the window is open (Window ->
// Gongche, or View -> Gongche Mode) the status bar says that each character
// takes two columns, and the note goes when the entry ends. Gongche is not
// played: a play from the line or a MIDI export of the score says so and
// writes no file, where an empty page says that no start note was found.
TEST_F(WindowUse, GongcheEntrySaysItTakesTwoColumnsAndAGongcheLineThatItIsNotPlayed) {
    HookPlayer();
    const std::string twoColumns = Language->GetString(sidGongcheEntryColumns);
    ASSERT_FALSE(twoColumns.empty());
    const std::string before = w->sbrPanel1->text().toStdString();
    for (const char* command : {"mitGongChi", "mitGongChiMode"}) {
        SCOPED_TRACE(command);
        Trigger(command);
        ASSERT_TRUE(w->GongChiMode);
        EXPECT_EQ(w->sbrPanel1->text().toStdString(), twoColumns);
        Trigger(command);
        ASSERT_FALSE(w->GongChiMode);
        EXPECT_EQ(w->sbrPanel1->text().toStdString(), before);
    }

    // What a play from (2, 3) and an export of the score say.
    const std::string mid = (dir / "gongche.mid").string();
    auto said = [&] {
        rec.Clear();
        tqtest::gMidiCalls.clear();
        Select(2, 3, 2, 3);
        Trigger("btnPlayDirctly");
        AnswerFileDialog([mid](QFileDialog* d) {
            d->selectFile(QString::fromStdString(mid));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        EXPECT_TRUE(Sounded().empty());
        EXPECT_FALSE(std::filesystem::exists(mid));
        std::vector<int> ids;
        for (const TMessageRequest& m : rec.shown)
            ids.push_back(m.id);
        return ids;
    };
    constexpr int kNoStartNote = 1054;
    EXPECT_EQ(said(), (std::vector<int>{kNoStartNote, kNoStartNote})) << "an empty page";

    Trigger("mitGongChi");
    Click(2, 3);
    Type("1235");
    Trigger("mitGongChi");
    ASSERT_TRUE(IsGongcheCell(At(8, 3)));
    EXPECT_EQ(said(), (std::vector<int>{sidGongcheNotPlayed, sidGongcheNotPlayed})) << "a Gongche line";
}

// While a piece plays the page shows where the music is: the selection frame
// stands on each note as it sounds (on the page as the window paints it) and
// leaves the note before; the window looks at its events all the while.
TEST_F(WindowUse, ThePageFollowsTheMusicWhileItPlays) {
    HookPlayer();
    Row(1, "\"1=C\" 1 2 3 4 | 5 6 7 1' |");
    Select(1, 1, 1, 1);
    rec.Clear();
    // The frame's pixels in the painted page around cell (col, row): the
    // selection colour drawn over white paper.
    auto framed = [this](int col, int row) {
        const QImage page = w->pbxMain->grab().toImage();
        const int cw = w->GetCellWidth(), ch = w->GetCellHeight();
        const QRect cell(w->GetLeftMargin() + col * cw - 1, w->GetTopMargin() + row * ch - 1, cw + 2, ch + 2);
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (page.rect().contains(x, y)) {
                    const QColor c = page.pixelColor(x, y);
                    n += c.blue() > 200 && c.red() < 80 && c.green() < 80;
                }
        return n;
    };
    int looks = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { ++looks; });
    look.start(0);
    struct TSeen {
        int page, col, row;
        bool framedThere, framedBefore;
        int looks;
    };
    std::vector<TSeen> seen;
    PlayerHooks().SleepMs = [&](double ms) {
        now += ms;
        tqtest::gFakeNowMs = now;
        if (!seen.empty() && seen.back().page == w->CurPage && seen.back().col == w->SelCol0)
            return;
        const bool before = !seen.empty() && seen.back().page == w->CurPage &&
                            framed(seen.back().col, seen.back().row) > 0;
        seen.push_back({w->CurPage, w->SelCol0, w->SelRow0, framed(w->SelCol0, w->SelRow0) > 0, before, looks});
    };
    Trigger("mitPlay");
    look.stop();
    for (const auto& m : rec.shown)
        ADD_FAILURE() << "message " << m.id << ": " << m.text;
    EXPECT_EQ(Sounded(), (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 0}));
    const std::vector<std::array<int, 2>> expected = {{0, 1}, {0, 2}, {0, 3}, {0, 4},
                                                      {0, 6}, {0, 7}, {0, 8}, {0, 9}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i + 1));
        EXPECT_EQ(seen[i].page, expected[i][0]);
        EXPECT_EQ(seen[i].col, expected[i][1]);
        EXPECT_EQ(seen[i].row, 1);
        EXPECT_TRUE(seen[i].framedThere) << "the page shows no frame on the note that sounds";
        EXPECT_FALSE(seen[i].framedBefore) << "the frame stays on the note before";
        if (i > 0) {
            EXPECT_GT(seen[i].looks, seen[i - 1].looks) << "the window did not look at its events during a note";
        }
    }
}

// In a window too low for the page, the music runs from the top of page 1 to
// a staff at its foot and on to page 2: each note that sounds stands in the
// visible part of the page that shows, and the page box names that page.
TEST_F(WindowUse, ThePlayScrollsToEachNoteAndTurnsThePage) {
    HookPlayer();
    ASSERT_TRUE(w->AllocatePage(0, 1, true, 0, 0));
    const int low = w->Rows - 3;
    Row(1, "\"1=C\" 1 2 3 4 |", 0);
    Row(low, "\"1=C\" 5 6 7 1' |", 0);
    Row(1, "\"1=C\" 3 4 5 6 |", 1);
    w->PageCount = 2;
    w->resize(900, 420);
    QApplication::processEvents();
    QScrollBar* bar = w->scrMain->verticalScrollBar();
    const int t = w->GetTopMargin(), u = w->GetCellHeight();
    ASSERT_GT(t + (low + 1) * u, bar->value() + w->scrMain->viewport()->height()) << "the foot shows already";
    Select(1, 1, 1, 1);
    rec.Clear();
    struct TSeen {
        int page, col, row;
        bool visible;
        QString pageBox;
    };
    std::vector<TSeen> seen;
    PlayerHooks().SleepMs = [&](double ms) {
        now += ms;
        tqtest::gFakeNowMs = now;
        QApplication::processEvents(); // the player's wait, as the window lives it
        if (!seen.empty() && seen.back().page == w->CurPage && seen.back().col == w->SelCol0 &&
            seen.back().row == w->SelRow0)
            return; // the same note, a later slice of its wait
        const int top = t + w->SelRow0 * u, bottom = t + (w->SelRow0 + 1) * u;
        const bool visible =
            top >= bar->value() && bottom <= bar->value() + w->scrMain->viewport()->height();
        seen.push_back({w->CurPage, w->SelCol0, w->SelRow0, visible, w->cbxPageNum->currentText()});
    };
    Trigger("mitPlay");
    for (const auto& m : rec.shown)
        ADD_FAILURE() << "message " << m.id << ": " << m.text;
    EXPECT_EQ(Sounded(), (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 0, 4, 5, 7, 9}));
    std::vector<std::array<int, 2>> expected;
    for (const std::array<int, 2> line : {std::array<int, 2>{0, 1}, {0, low}, {1, 1}})
        expected.insert(expected.end(), 4, line);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i + 1));
        EXPECT_EQ(seen[i].page, expected[i][0]);
        EXPECT_EQ(seen[i].row, expected[i][1]);
        EXPECT_TRUE(seen[i].visible) << "the note that sounds is out of sight";
        EXPECT_EQ(seen[i].pageBox, QString::number(expected[i][0] + 1));
    }
}

// An imported bar of triplet eighths over a held half note, played from the
// Tool menu: each note sounds its own third of a beat and is switched off when
// it ends, not held until the player's closing all-notes-off.
TEST_F(WindowUse, AnImportedTripletPlaysEachNoteForItsOwnLength) {
    HookPlayer();
    // 120 a minute, 480 ticks a quarter: right hand C5 D5 E5 as triplet
    // eighths, F5 a quarter, G5 a half; left hand C3 a half, E3 a half.
    const std::string midi = (dir / "triplets.mid").string();
    tqtest::TSmfTrack right, left;
    right.Note(0, 72, 160).Note(0, 74, 160).Note(0, 76, 160).Note(0, 77, 480).Note(0, 79, 960);
    left.Ev(0, {0x91, 48, 80}).Ev(960, {0x81, 48, 0}).Ev(0, {0x91, 52, 80}).Ev(960, {0x81, 52, 0});
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, {right.End(), left.End()}));
    ImportMIDIFromMenu(midi);
    tqtest::gMidiCalls.clear();
    Trigger("mitPlay");
    ASSERT_TRUE(waited);

    // Each sounding, key -> (on ms, off ms); the closing all-notes-off (a note-off
    // of every key of every channel at the end) is not a release.
    struct TSound {
        int key;
        double on, off;
    };
    std::vector<TSound> sounds;
    double end = 0;
    for (const auto& c : tqtest::gMidiCalls) {
        end = std::max(end, c.ms);
        const int key = (c.a + 5) * 12 + c.b;
        if (c.name == "Ext_NoteOn") {
            sounds.push_back({key, c.ms, -1});
        } else if (c.name == "Ext_NoteOff") {
            for (TSound& s : sounds)
                if (s.key == key && s.off < 0) {
                    s.off = c.ms;
                    break;
                }
        }
    }
    const double third = 500.0 / 3;
    const std::vector<TSound> expected = {{72, 0, third},         {48, 0, 1000},           {74, third, 2 * third},
                                          {76, 2 * third, 500},   {77, 500, 1000},         {79, 1000, 2000},
                                          {52, 1000, 2000}};
    ASSERT_EQ(sounds.size(), expected.size());
    for (const TSound& want : expected) {
        const auto got = std::find_if(sounds.begin(), sounds.end(), [&](const TSound& s) {
            return s.key == want.key && std::abs(s.on - want.on) < 10;
        });
        ASSERT_NE(got, sounds.end()) << "key " << want.key << " at " << want.on << " ms";
        EXPECT_NEAR(got->off, want.off, 10) << "key " << want.key << " from " << want.on << " ms";
        if (want.off < 2000) {
            EXPECT_LT(got->off, end) << "key " << want.key << " released before the player's closing note-offs";
        }
    }
}

// ---------------------------------------------------------------- long work

namespace {

// What the status bar's progress bar shows each time the window looks at its
// events while it is shown: (value, maximum).
struct TWorkWatch {
    explicit TWorkWatch(QProgressBar* bar) : bar(bar) {
        QObject::connect(&look, &QTimer::timeout, [this] {
            if (this->bar->isVisible())
                seen.emplace_back(this->bar->value(), this->bar->maximum());
        });
        look.start(0);
    }
    // From now on, counts the looks at which the window, while the bar shows,
    // paints anything but `before`.
    void CountChangedLooks(QWidget* page, const QImage& before) {
        QObject::connect(&look, &QTimer::timeout, [this, page, before] {
            if (bar->isVisible() && page->grab().toImage() != before)
                ++changedLooks;
        });
    }
    QProgressBar* bar;
    QTimer look;
    std::vector<std::pair<int, int>> seen;
    int changedLooks = 0;
};

} // namespace

// A long import (seven tracks, 1,680 notes) shows in the status bar how far it
// has come while the score is written, the window looking at its events
// meanwhile; keys typed then change nothing. Then the bar goes and the
// window is as usable as before.
TEST_F(WindowUse, ALongImportShowsHowFarItHasComeAndTheWindowAnswersMeanwhile) {
    const std::string midi = (dir / "seven.mid").string();
    std::vector<tqtest::TSmfTrack> tracks(7);
    for (int t = 0; t < 7; ++t) {
        for (int n = 0; n < 240; ++n) {
            const int key = 48 + 2 * t + n % 12;
            tracks[t].Ev(0, {0x90 | t, key, 90}).Ev(240, {0x80 | t, key, 0});
        }
        tracks[t].End();
    }
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, tracks));
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgWork"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    TWorkWatch watch(bar);
    bool typed = false;
    int placedWhenTyped = -1;
    QObject::connect(&watch.look, &QTimer::timeout, [&] {
        if (!bar->isVisible() || typed)
            return;
        typed = true;
        const TState before = Capture(*w);
        Select(1, 1, 1, 1);
        Type("5|");
        placedWhenTyped = Capture(*w) == before ? 1 : 0;
    });
    ImportMIDIFromMenu(midi);
    watch.look.stop();

    ASSERT_FALSE(watch.seen.empty()) << "the window did not look at its events while the score was written";
    for (size_t i = 0; i < watch.seen.size(); ++i) {
        const auto [value, maximum] = watch.seen[i];
        EXPECT_GT(maximum, 1);
        EXPECT_GE(value, 1);
        EXPECT_LE(value, maximum);
        if (i > 0) {
            EXPECT_GE(value, watch.seen[i - 1].first) << "progress goes back";
        }
    }
    EXPECT_LT(watch.seen.front().first, watch.seen.front().second) << "first seen when the work was done";
    EXPECT_EQ(placedWhenTyped, 1) << "a key typed during the import changed the score";
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(w->Modified);
    EXPECT_GE(w->PageCount, 2) << "the import wrote a long score";
    EXPECT_TRUE(w->CommandAction("mitPlay")->isEnabled());
    EXPECT_TRUE(w->btnSaveFile->isEnabled());
    EXPECT_TRUE(w->tbrlTop->isEnabled());
}

// While an import rewrites the score the window never paints it half written:
// each time it looks at its events (and paints the page afresh, as when it is
// uncovered) it shows the old page whole and the old page box; at the end the
// bar has reached its end and the imported score shows.
TEST_F(WindowUse, TheScoreIsNeverSeenHalfWrittenByALongImport) {
    const std::string midi = (dir / "long.mid").string();
    std::vector<tqtest::TSmfTrack> tracks(4);
    for (int t = 0; t < 4; ++t) {
        for (int n = 0; n < 200; ++n)
            tracks[t].Ev(0, {0x90 | t, 50 + 3 * t + n % 7, 90}).Ev(240, {0x80 | t, 50 + 3 * t + n % 7, 0});
        tracks[t].End();
    }
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, tracks));
    Row(1, "\"1=C\" 1 2 3 4 | 5 6 7 1' |");
    w->RedrawPage();
    const QImage before = w->pbxMain->grab().toImage();
    const int pageItems = w->cbxPageNum->count();
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgWork"));
    ASSERT_NE(bar, nullptr);
    TWorkWatch watch(bar);
    int looks = 0, changedLooks = 0;
    QObject::connect(&watch.look, &QTimer::timeout, [&] {
        if (!bar->isVisible())
            return;
        ++looks;
        const QImage now = w->pbxMain->grab().toImage();
        if (now != before || w->cbxPageNum->count() != pageItems)
            ++changedLooks;
    });
    ImportMIDIFromMenu(midi);
    watch.look.stop();
    ASSERT_GT(looks, 0) << "the window did not look at its events during the import";
    EXPECT_EQ(changedLooks, 0) << "of " << looks << " looks, the page or its box showed the score half written";
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_EQ(watch.seen.back().first, watch.seen.back().second) << "the bar never showed the work done";
    EXPECT_FALSE(bar->isVisible());
    EXPECT_NE(w->pbxMain->grab().toImage(), before) << "the imported score does not show";
    EXPECT_GE(w->cbxPageNum->count(), 2);
}

// File -> Print of every page to a PDF file shows its progress page by page,
// the window answering meanwhile; the page on the screen stays as it was
// although the print borrows its drawing (zoom, page, canvas) for the paper.
TEST_F(WindowUse, PrintingEveryPageToAPdfShowsHowFarItHasCome) {
    for (int page = 1; page < 5; ++page)
        ASSERT_TRUE(w->AllocatePage(0, page, true, 0, 0));
    for (int page = 0; page < 5; ++page)
        Row(1, "\"1=C\" 1 2 3 4 | 5 6 7 1' |", page);
    w->RedrawPage();
    const QImage before = w->pbxMain->grab().toImage();
    const std::string pdf = (dir / "five.pdf").string();
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgWork"));
    ASSERT_NE(bar, nullptr);
    TWorkWatch watch(bar);
    watch.CountChangedLooks(w->pbxMain, before);
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmPrint*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->OnAskPdfFile = [&] { return pdf; };
        d->chkPrintToPdf->setChecked(true);
        d->rbtAllPages->setChecked(true);
        d->btnOk->click();
    });
    QAction* print = w->findChild<QAction*>(QStringLiteral("mitPrint"));
    ASSERT_NE(print, nullptr);
    print->trigger();
    watch.look.stop();
    ASSERT_FALSE(watch.seen.empty()) << "the window did not look at its events while it printed";
    for (const auto& [value, maximum] : watch.seen) {
        EXPECT_EQ(maximum, 5);
        EXPECT_GE(value, 1);
    }
    EXPECT_EQ(watch.seen.back().first, 5) << "the bar never showed the print done";
    EXPECT_EQ(watch.changedLooks, 0) << "the page on the screen changed while it printed";
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(print->isEnabled());
    const std::string info = tqtest::CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+5\n)"))) << info;
}

// Converting every page of a long Jianpu score to Western shows its progress
// page by page, and the window answers meanwhile, the page showing the score
// as it was until the conversion has ended.
TEST_F(WindowUse, ConvertingEveryPageShowsHowFarItHasCome) {
    for (int page = 1; page < 4; ++page)
        ASSERT_TRUE(w->AllocatePage(0, page, true, 0, 0));
    for (int page = 0; page < 4; ++page)
        for (int row = 1; row < 12; row += 3)
            Row(row, "\"1=C\" 1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 |", page);
    w->RedrawPage();
    const QImage before = w->pbxMain->grab().toImage();
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("prgWork"));
    ASSERT_NE(bar, nullptr);
    TWorkWatch watch(bar);
    watch.CountChangedLooks(w->pbxMain, before);
    Trigger("mitChinesToWesternAllPages");
    watch.look.stop();
    EXPECT_EQ(watch.changedLooks, 0) << "the page showed the score half converted";
    EXPECT_NE(w->pbxMain->grab().toImage(), before) << "the converted page does not show";
    ASSERT_FALSE(watch.seen.empty()) << "the window did not look at its events while it converted";
    for (const auto& [value, maximum] : watch.seen) {
        EXPECT_EQ(maximum, 4);
        EXPECT_GE(value, 1);
    }
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(w->CommandAction("mitChinesToWesternAllPages")->isEnabled());
    for (int page = 0; page < 4; ++page) {
        int staves = 0;
        for (int row = 0; row < w->Rows; ++row)
            staves += IsWestRow(row, 0, page) ? 1 : 0;
        EXPECT_EQ(staves, 4) << "page " << page + 1 << " converted";
    }
}

// ---------------------------------------------------------------- tools over a staff

// Verify Beats with no time signature guesses from whole measures; a staff
// with no bar line holds none, so 4/4 is taken and its five quarters are marked.
TEST_F(WindowUse, VerifyBeatsWithoutTimeSignatureOrBarLineTakesFourFour) {
    struct Case {
        const char* name;
        const char* row;
        const char* assumed; // the guess the question offers
        size_t marks;        // measures marked after Yes
    } cases[] = {
        {"Western, five quarters, no bar line", "&G W:3@0 W:3@1 W:3@2 W:3@3 W:3@4", "4/4", 1},
        {"Jianpu, five quarters, no bar line", "\"1=C\" 1 2 3 4 5", "4/4", 1},
        {"Western, two bars of three quarters", "&G W:3 W:3 W:3 | W:3 W:3 W:3 |", "3/4", 0},
        {"Western, two bars of three, then two open quarters", "&G W:3 W:3 W:3 | W:3 W:3 W:3 | W:3 W:3", "3/4",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWindow();
        Row(2, c.row);
        const TState before = Capture(*w);
        rec.Clear();
        Trigger("mitVerifyAllPage");
        ASSERT_GE(rec.shown.size(), 1u);
        EXPECT_EQ(rec.shown[0].id, 1041);
        // the sentence ends with the full stop of the interface's language
        EXPECT_EQ(rec.shown[0].text,
                  Language->GetString(1041) + c.assumed + (Language->UseChinese ? "\xE3\x80\x82" : "."));
        EXPECT_EQ(w->Highlights.size(), c.marks);
        EXPECT_TRUE(Capture(*w) == before) << "the check changes no cell";
    }
}

// ---------------------------------------------------------------- side page view

// Side Page View shows the pages whole, whatever row the cursor was on: the
// page starts at the top of the view and the music rows are all in it.
TEST_F(WindowUse, SidePageViewShowsThePageWholeWithTheCursorLow) {
    Row(2, "\"1=C\" 1 2 3 4 |");
    Row(w->Rows - 2, "\"1=C\" 5 6 7 1' |");
    Select(3, w->Rows - 2, 3, w->Rows - 2);
    QAction* view = w->findChild<QAction*>(QStringLiteral("mitSliceView"));
    ASSERT_NE(view, nullptr);
    view->trigger();
    QApplication::processEvents();
    ASSERT_GE(w->SliceView, 1);
    QWidget* port = w->scrMain->viewport();
    const QRect page(w->pbxMain->mapTo(port, QPoint(0, 0)), w->pbxMain->size());
    EXPECT_EQ(page.top(), 0) << "the page starts at the top of the view";
    const int u = w->GetCellHeight();
    for (int row : {2, w->Rows - 2}) {
        const int y = page.top() + w->GetTopMargin() + row * u;
        EXPECT_GE(y, 0) << "row " << row;
        EXPECT_LE(y + u, port->height()) << "row " << row << " is in the view";
    }
    EXPECT_LE(page.bottom(), port->height()) << "the whole page height is in the view";
    tqtest::SavePngIfWanted(w->grab().toImage(), "side_page_view");
}

// ---------------------------------------------------------------- tool windows

// On a fresh start the palettes shown, and then Special Symbols (F5), Dynamic
// Marks (F6) and the Music Player (F12) opened by their keys, stand inside the
// page area, below the menu and the tool bars, and clear of one another.
TEST_F(WindowUse, ToolWindowsOpenInsideThePageAreaClearOfEachOther) {
    w->FormActivate();
    QApplication::processEvents();
    const QRect area = w->WorkArea();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<QWidget*> shown;
        for (QWidget* t : {w->frmSpecial, w->frmDynMark, w->PlayWindowWidget()})
            if (t && t->isVisible())
                shown.push_back(t);
        for (size_t i = 0; i < shown.size(); ++i) {
            const QRect r = shown[i]->frameGeometry();
            EXPECT_TRUE(area.contains(r)) << shown[i]->objectName().toStdString() << " stands outside the page area";
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(shown[j]->frameGeometry()))
                    << shown[i]->objectName().toStdString() << " covers " << shown[j]->objectName().toStdString();
        }
        return shown.size();
    };
    check("at start");

    for (QWidget* t : {w->frmSpecial, w->frmDynMark})
        t->hide();
    for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F12})
        Key(key);
    EXPECT_EQ(check("after F5, F6, F12"), 3u);
    w->PlayWindow.SetVisible(false);
}

// Escape closes the Music Player and the Bow Direction window.
TEST_F(WindowUse, EscapeClosesTheMusicPlayerAndTheBowDirectionWindow) {
    Key(Qt::Key_F12);
    QWidget* player = w->PlayWindowWidget();
    ASSERT_TRUE(player && player->isVisible());
    Trigger("mitBowDirection");
    QWidget* bow = w->findChild<QWidget*>(QStringLiteral("frmBowDir"));
    ASSERT_TRUE(bow && bow->isVisible());
    for (QWidget* window : {player, bow}) {
        SCOPED_TRACE(window->objectName().toStdString());
        QApplication::setActiveWindow(window);
        Key(Qt::Key_Escape, Qt::NoModifier, {}, window);
        EXPECT_FALSE(window->isVisible());
    }
}

// ---------------------------------------------------------------- bow directions

// Every measure gets its down-bow sign over its first note, also under a
// dynamic (a text symbol p or f), a segno or a fermata: the sign goes a row
// higher, clear of the mark, and nothing else changes.
TEST_F(WindowUse, BowDirectionsMarkEveryMeasureClearOfMarks) {
    // four measures of four quarters on row 4; the marks over their first notes on row 3
    Row(4, "\"1=C\" 1 2 3 4 | 5 6 5 4 | 3 2 1 2 | 3 4 5 1' |");
    At(1, 3) = TScoreFixture::Cell("~{type=11,note=63}"); // p
    At(6, 3) = TScoreFixture::Cell("S:40");               // segno
    At(11, 3) = TScoreFixture::Cell("~{type=11,note=65}"); // f
    At(16, 3) = TScoreFixture::Cell("S:1");               // fermata
    w->AddMissingJianpuPages();
    Row(4, "\"1=C\" 1 2 3 4 |", 0, 1);
    TState expected = Capture(*w);
    for (int col : {1, 6, 11, 16}) {
        TCell& sign = expected.pages[0][0][2][size_t(col)];
        sign = TScoreFixture::Cell("S:111"); // down-bow, in its own cell above the mark
    }

    Select(1, 4, 1, 4);
    Trigger("mitBowDirection");
    auto* bow = w->findChild<TfrmBowDir*>(QStringLiteral("frmBowDir"));
    ASSERT_NE(bow, nullptr);
    bow->rbtEveryMeasure->setChecked(true);
    bow->rbtSymbol->click();
    bow->rbtPull->setChecked(true);
    bow->btnOk->click();
    tqtest::SavePngIfWanted(w->pbxMain->grab().toImage(), "bow_directions");

    const TState after = Capture(*w);
    for (size_t l = 0; l < 2; ++l)
        for (size_t r = 0; r < after.pages[l][0].size(); ++r)
            for (size_t c = 0; c < after.pages[l][0][r].size(); ++c) {
                const TCell& got = after.pages[l][0][r][c];
                const TCell& want = expected.pages[l][0][r][c];
                EXPECT_TRUE(got == want) << "layer " << l << " row " << r << " col " << c << ": Note " << got.Note
                                         << " upNote " << got.upNote << ", expected Note " << want.Note
                                         << " upNote " << want.upNote;
            }
}

// The zoom buttons step by the zoom's range, and stepping out and back in
// passes 100 % both ways: a user who zoomed out can always get back to full size.
TEST_F(WindowUse, TheZoomButtonsComeBackToFullSize) {
    auto* in = w->findChild<QToolButton*>(QStringLiteral("btnZoomIn"));
    auto* out = w->findChild<QToolButton*>(QStringLiteral("btnZoomOut"));
    auto* label = w->findChild<QLabel*>(QStringLiteral("lblZoom"));
    ASSERT_TRUE(in && out && label);
    std::vector<std::string> seen{label->text().toStdString()};
    auto press = [&](QToolButton* b, int times) {
        for (int i = 0; i < times; ++i) {
            b->click();
            QApplication::processEvents();
            seen.push_back(label->text().toStdString());
        }
    };
    press(in, 4);  // 100 → 160
    press(out, 6); // 160 → 71
    press(in, 5);  // 71 → 115
    const std::vector<std::string> expected{"100%", "115%", "130%", "145%", "160%", "130%", "115%", "100%",
                                            "85%",  "78%",  "71%",  "78%",  "85%",  "92%",  "100%", "115%"};
    EXPECT_EQ(seen, expected);
    EXPECT_DOUBLE_EQ(w->Zoom, 1.15);
}

// A play started with Ctrl+F2 stops the ways a user tries first: Esc, the play
// key again, and the Music Player's Stop, which is live while the piece plays.
TEST_F(WindowUse, APlayStopsByEscThePlayKeyAgainAndThePlayersStop) {
    struct Way {
        const char* name;
        std::function<void()> stop;
    };
    const Way ways[] = {
        {"Esc", [this] { Key(Qt::Key_Escape); }},
        {"Ctrl+F2", [this] { Key(Qt::Key_F2, Qt::ControlModifier); }},
        {"the player's Stop",
         [this] {
             TfrmPlay* play = PlayWindow();
             ASSERT_NE(play, nullptr);
             EXPECT_TRUE(play->btnStop->isEnabled()) << "Stop is greyed while the piece plays";
             play->btnStop->click();
         }},
    };
    Row(1, "\"1=C\" 1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 |");
    for (const Way& way : ways) {
        waited = false;
        now = 0;
        HookPlayer(way.stop);
        Select(1, 1, 1, 1);
        tqtest::gMidiCalls.clear();
        w->CommandAction("mitPlay")->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(waited) << way.name;
        EXPECT_LE(Sounded().size(), 2u) << way.name << " did not stop the play";
        EXPECT_TRUE(w->CommandAction("mitPlay")->isEnabled()) << way.name;
        if (TfrmPlay* play = PlayWindow()) {
            EXPECT_FALSE(play->btnStop->isEnabled()) << way.name << ": Stop stays live after the play";
        }
    }
}

// A new score, made by File → New or by a MIDI import, is not named after the
// score before it: not in the title bar, not in the Save dialog, and Ctrl+S
// right after the import asks where to write it.
TEST_F(WindowUse, ANewOrImportedScoreIsNotNamedAfterTheScoreBeforeIt) {
    const std::string before = (dir / "minuet.mus").string();
    const std::string midi = (dir / "scale.mid").string();
    std::vector<tqtest::TSmfTrack> tracks(1);
    for (int key : {60, 62, 64, 65})
        tracks[0].Ev(0, {0x90, key, 90}).Ev(480, {0x80, key, 0});
    tracks[0].End();
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, tracks));
    // Saves through the dialog: what it proposed, and the name typed in it.
    auto saveAs = [this](const std::string& name, std::string* proposed) {
        AnswerFileDialog([name, proposed](QFileDialog* d) {
            if (proposed)
                *proposed = d->selectedFiles().isEmpty() ? "" : d->selectedFiles().front().toStdString();
            d->selectFile(QString::fromStdString(name));
            QMetaObject::invokeMethod(d, "accept");
        });
    };
    const struct {
        const char* how;
        std::function<void()> make;
    } ways[] = {
        {"File → New", [this] { w->mitNew->trigger(); }},
        {"Import MIDI File", [this, midi] { ImportMIDIFromMenu(midi); }},
    };
    for (const auto& way : ways) {
        Row(1, "\"1=C\" 1 2 3 4 |");
        w->SetModified(true);
        saveAs(before, nullptr);
        w->mitSaveAs->trigger();
        ASSERT_EQ(w->FileName, before) << way.how;
        way.make();
        QApplication::processEvents();
        EXPECT_EQ(w->windowTitle().toStdString().find("minuet"), std::string::npos)
            << way.how << ": " << w->windowTitle().toStdString();
        Row(1, "\"1=C\" 5 |");
        w->SetModified(true);
        std::string proposed = "(no dialog)";
        const std::string elsewhere = (dir / "other.mus").string();
        saveAs(elsewhere, &proposed);
        Key(Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(proposed.find("minuet"), std::string::npos) << way.how << ": the dialog proposed " << proposed;
        EXPECT_NE(proposed, "(no dialog)") << way.how << ": Ctrl+S did not ask where to write the new score";
        EXPECT_EQ(w->FileName, elsewhere) << way.how;
        fs::remove(elsewhere);
    }
}

// In the Chinese interface the status bar names an imported file in Chinese.
TEST_F(ChineseWindowUse, TheStatusBarNamesAnImportedFileInTheInterfacesLanguage) {
    tqtest::TempDir dir;
    const std::string midi = (dir / "scale.mid").string();
    std::vector<tqtest::TSmfTrack> tracks(1);
    tracks[0].Ev(0, {0x90, 60, 90}).Ev(480, {0x80, 60, 0}).End();
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, tracks));
    ImportMIDIFromMenu(midi);
    QApplication::processEvents();
    const std::string shown = w->sbrPanel1->text().toStdString();
    EXPECT_EQ(shown, "MIDI 文件名：" + midi);
}

// The four symbol palettes opened from the Window menu, in the Chinese
// interface and after Help → Use Chinese Version in the English one: every
// button (symbol, chord, tool-bar) has a hint that says what it does, in the
// interface's language; no button shows its bare code for want of a face
// (the Dynamic Marks palette's chord buttons did: "32" to "37").
TEST_F(ChineseWindowUse, EveryPaletteButtonSaysWhatItDoesInTheInterfacesLanguage) {
    const std::pair<const char*, QWidget* TfrmMainTQ::*> palettes[] = {
        {"mitSpecialSymbols", &TfrmMainTQ::frmSpecial},
        {"mitDynamicMarks", &TfrmMainTQ::frmDynMark},
        {"mitGongChi", &TfrmMainTQ::frmGongChi},
        {"mitTextSymbols", &TfrmMainTQ::frmTextSymbols}};
    const auto hasChinese = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    };
    std::map<std::string, std::string> chineseHints; // palette/button -> its hint in Chinese
    for (const bool chinese : {true, false}) {
        if (Language->UseChinese != chinese)
            Menu("mitUseChinese");
        ASSERT_EQ(Language->UseChinese, chinese);
        for (const auto& [item, form] : palettes) {
            QWidget* palette = (*w).*form;
            if (!palette || !palette->isVisible())
                Menu(item);
            palette = (*w).*form;
            ASSERT_TRUE(palette && palette->isVisible()) << item;
            int buttons = 0;
            for (QAbstractButton* b : palette->findChildren<QAbstractButton*>()) {
                if (qobject_cast<QTabBar*>(b->parentWidget()) || b->objectName().startsWith(QStringLiteral("qt_")))
                    continue; // the tab bar's scroll arrows, the tool bar's overflow button
                ++buttons;
                const QString hint = b->toolTip();
                const std::string where = std::string(item) + " button " + std::to_string(TagOf(b)) + " \"" +
                                          b->text().toStdString() + "\"";
                EXPECT_FALSE(hint.trimmed().isEmpty()) << where << " has no hint";
                if (chinese) {
                    EXPECT_TRUE(hasChinese(hint)) << where << ": \"" << hint.toStdString() << "\"";
                    chineseHints[where] = hint.toStdString();
                } else {
                    EXPECT_NE(hint.toStdString(), chineseHints[where]) << where << " kept its Chinese hint";
                }
            }
            EXPECT_GT(buttons, 5) << item;
        }
        // The chord buttons draw no mark: their captions name them.
        for (int tag = 32; tag <= 37; ++tag) {
            const auto* marks = dynamic_cast<TfrmPalette*>(w->frmDynMark);
            ASSERT_NE(marks, nullptr);
            for (QAbstractButton* b : marks->ButtonsWithTag(tag)) {
                bool number = false;
                b->text().toInt(&number);
                EXPECT_FALSE(number || b->text().isEmpty()) << "chord button " << tag << " shows \"" << b->text().toStdString() << "\"";
                EXPECT_EQ(hasChinese(b->text()), chinese) << "chord button " << tag << ": " << b->text().toStdString();
            }
        }
    }
}

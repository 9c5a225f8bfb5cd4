// The play window offscreen: the Advanced appliers, play and stop, folder
// play, and the two dialogs it and the MIDI import show.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

#include "model/modTQBinFile.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "lang/modTQLanguage.h"
#include "play/frmTQMIDIInfo.h"
#include "play/frmTQPlay.h"
#include "play/frmTQPlayList.h"
#include "play/modTQMIDI.h"
#include "tests/play/TQMidiFake.h"
#include "play/modTQPlayWindow.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

// Each test starts with message boxes going to a recorder, no undo files, and fresh window hooks
// whose BuildPlayList only counts calls and reports success. A Play click therefore goes on to
// StartPlayer without building a real list, unless a test replaces the hook.
class PlayWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        Undo.ClearUndoFiles();
        // The hooks are cleared before the counter is set, so no hook from an earlier test can run
        // here.
        PlayWindowHooks() = {};
        PlayWindowHooks().BuildPlayList = [this](bool) {
            ++builds_;
            return true;
        };
    }
    void TearDown() override {
        // Many hook lambdas capture a test's locals by reference. Clearing the hooks here keeps a
        // later test from calling into a frame that is already gone.
        PlayWindowHooks() = {};
        Undo.ClearUndoFiles();
        SetMessageBoxes(nullptr);
    }
    // This is the score the tests type into. The folder test's OpenScore also loads each file into
    // it.
    TScoreFixture fx_{12, 6};
    TMessageRecorder boxes_;
    // Each Play click that reaches the build adds one to this count.
    int builds_ = 0;
};

TEST_F(PlayWindowTest, PlayDurationOfTheSelectionIsOneUndoStep) {
    fx_.Row(0, "\"title\" ~ \"x\"");
    fx_.Row(1, "&G W:3@2 W:23 |");
    fx_.Row(2, "\"1=C\" 1 0 3 5 |");
    TfrmPlay form;
    TMainScore& s = fx_.Score();
    // The selection covers columns 0 to 3 of rows 0 to 2: the title row, the Western staff and the
    // Jianpu row.
    s.SelCol0 = 0, s.SelCol1 = 3, s.SelRow0 = 0, s.SelRow1 = 2;
    form.cbxPlayDur->setCurrentIndex(4); // "1/8"
    form.spnPlayDot->setValue(1);
    // One click writes the chosen duration and dot to every note and rest in the selection, in
    // both notations. Clefs, bar lines and the non-music row keep 0.
    form.btnPlayDur->click();
    EXPECT_EQ(fx_.At(1, 1).playDur, 14);
    EXPECT_EQ(fx_.At(2, 1).playDur, 14) << "a Western rest";
    EXPECT_EQ(fx_.At(1, 2).playDur, 14);
    EXPECT_EQ(fx_.At(2, 2).playDur, 14) << "a Jianpu rest sounds too";
    EXPECT_EQ(fx_.At(0, 1).playDur, 0) << "the clef";
    EXPECT_EQ(fx_.At(3, 1).playDur, 0) << "the bar line";
    EXPECT_EQ(fx_.At(0, 0).playDur, 0) << "not a music row";
    EXPECT_TRUE(s.Modified);

    // The Advanced page loads the cursor cell's values.
    s.SelCol0 = 1, s.SelRow0 = 1;
    form.pagPlay->setCurrentIndex(1);
    EXPECT_EQ(form.cbxPlayDur->currentIndex(), 4);
    EXPECT_EQ(form.spnPlayDot->value(), 1);
    EXPECT_TRUE(form.btnPlayDur->isEnabled());
    // Loading a bar line's cell disables the applier and puts the combo back at index 0.
    form.LoadCellAdj(3, 1);
    EXPECT_FALSE(form.btnPlayDur->isEnabled()) << "a bar line has no play duration";
    EXPECT_EQ(form.cbxPlayDur->currentIndex(), 0);

    // One UndoStep clears the duration on both rows, so the whole selection was saved as a single
    // step.
    Undo.UndoStep();
    EXPECT_EQ(fx_.At(1, 1).playDur, 0);
    EXPECT_EQ(fx_.At(2, 2).playDur, 0);
}

TEST_F(PlayWindowTest, StopWhilePlayingAndClosing) {
    TfrmPlay form;
    form.show();
    bool sawPlaying = false;
    int enables = 0;
    PlayWindowHooks().EnableMainControls = [&](bool) { ++enables; };
    // This hook runs inside the Play click, so the checks here see the window while it is playing.
    // The Stop click must only raise StopRequest.
    PlayWindowHooks().StartPlayer = [&](int, int) {
        sawPlaying = form.Playing == 1 && form.btnStop->isEnabled() && !form.btnPlay->isEnabled();
        EXPECT_FALSE(form.close()) << "the window stays while a piece plays";
        EXPECT_TRUE(form.isVisible());
        form.btnStop->click();
        EXPECT_EQ(form.StopRequest, 1);
    };
    form.btnPlay->click();
    EXPECT_TRUE(sawPlaying);
    EXPECT_EQ(builds_, 1);
    // One play toggles the main controls twice, and Playing and the buttons are back to idle once
    // the click returns.
    EXPECT_EQ(enables, 2);
    EXPECT_EQ(form.Playing, 0);
    EXPECT_TRUE(form.btnPlay->isEnabled());
    EXPECT_FALSE(form.btnStop->isEnabled());
    EXPECT_TRUE(form.close());

    // Nothing to play: the player is not started.
    PlayWindowHooks().BuildPlayList = [](bool) { return false; };
    // When the build fails, StartPlayer is never reached.
    int starts = 0;
    PlayWindowHooks().StartPlayer = [&](int, int) { ++starts; };
    form.btnPlay->click();
    EXPECT_EQ(starts, 0);
}

TEST_F(PlayWindowTest, SoundEffectSetsIgnorePad) {
    TfrmPlay form;
    // Choosing effect 40 ticks the pad box. Choosing index 0 clears it, and the IgnorePad field
    // follows the box.
    form.cbxSoundEffect->setCurrentIndex(40);
    EXPECT_TRUE(form.chkIgnorePad->isChecked());
    form.cbxSoundEffect->setCurrentIndex(0);
    EXPECT_FALSE(form.chkIgnorePad->isChecked()) << "the grand piano has a pedal";
    EXPECT_FALSE(form.IgnorePad);
}

TEST_F(PlayWindowTest, FolderPlayPassesOverUnreadableFiles) {
    tqtest::TempDir dir;
    for (const char* name : {"a.mus", "b.MUS", "c.mus", "notes.txt"})
        tqtest::WriteBytesFile((dir / name).string(), "x");
    // The .mus match ignores case, so b.MUS is listed and notes.txt is not. The listing order is
    // not relied on, so the test sorts it.
    std::vector<std::string> files = ListScoreFiles(dir.str());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, (std::vector<std::string>{"a.mus", "b.MUS", "c.mus"}));

    TfrmPlay form;
    std::string current;
    std::vector<std::string> played;
    // Opening b.MUS fails, so that file is skipped. current keeps the name of the last score that
    // opened, and each start records it.
    PlayWindowHooks().OpenScore = [&](const std::string& path) {
        if (path.find("b.MUS") != std::string::npos)
            return false;
        current = std::filesystem::path(path).filename().string();
        return true;
    };
    PlayWindowHooks().StartPlayer = [&](int, int) {
        played.push_back(current);
        if (played.size() == 1)
            form.btnNext->click(); // Next only ends this piece
    };
    // With two cycles and Next pressed during the first piece, the folder plays a and c twice.
    // Next ends one piece, not the run.
    PlayFolder(form, dir.str(), files, 2);
    EXPECT_EQ(played, (std::vector<std::string>{"a.mus", "c.mus", "a.mus", "c.mus"}));

    // Stop ends the later cycles too.
    played.clear();
    PlayWindowHooks().StartPlayer = [&](int, int) {
        played.push_back(current);
        // A disabled button ignores click(), so Stop is enabled before it is pressed.
        form.btnStop->setEnabled(true);
        form.btnStop->click();
    };
    // Stop pressed during the first piece ends the remaining pieces and all three cycles.
    PlayFolder(form, dir.str(), files, 3);
    EXPECT_EQ(played, std::vector<std::string>{"a.mus"});
}

TEST_F(PlayWindowTest, FolderDialogListsAndChecks) {
    tqtest::TempDir dir;
    for (const char* name : {"x.mus", "y.Mus", "z.txt"})
        tqtest::WriteBytesFile((dir / name).string(), "x");
    TfrmPlayList dialog;
    // Given a file path, the dialog lists that file's folder and matches .mus in any case. Every
    // listed file starts checked.
    dialog.FormShow((dir / "x.mus").string());
    EXPECT_EQ(dialog.Folder(), dir.str());
    EXPECT_EQ(dialog.lstPlayFiles->count(), 2);
    EXPECT_EQ(dialog.CheckedFiles().size(), 2u);
    dialog.btnUnselAll->click();
    EXPECT_TRUE(dialog.CheckedFiles().empty());
    dialog.btnSelAll->click();
    EXPECT_EQ(dialog.CheckedFiles().size(), 2u);
    EXPECT_EQ(dialog.CycleTimes(), 1);
    dialog.spnCycleTimes->setValue(500);
    // A cycle count of 500 comes back as 100.
    EXPECT_EQ(dialog.CycleTimes(), 100);

    TfrmPlayList untitled;
    // A name with no folder lists nothing.
    untitled.FormShow("Untitled");
    EXPECT_EQ(untitled.lstPlayFiles->count(), 0);
}

TEST_F(PlayWindowTest, MidiHeaderDialog) {
    // UseChinese is set before each LoadLanguageDll, so the labels below come from the language
    // just loaded.
    Language->UseChinese = false;
    ASSERT_TRUE(Language->LoadLanguageDll());
    {
        TfrmMIDIInfo info;
        // The last two arguments are the high and low bytes of the header's division. With a clear
        // high bit, 0x00 0x90 reads as 144 ticks per quarter.
        info.ShowHeader("song.mid", 1, 3, 0x00, 0x90);
        EXPECT_EQ(info.lblMIDIFileName->text(), QStringLiteral("song.mid"));
        EXPECT_EQ(info.lblMIDIType->text(), QStringLiteral("1"));
        EXPECT_EQ(info.lblChuckCount->text(), QStringLiteral("3"));
        // the division is the header's ticks per quarter note: 0x0090 is 144
        EXPECT_EQ(info.lblSpeedType->text(), QStringLiteral("144 ticks per quarter note"));
        info.ShowHeader("b.mid", 0, 1, 0x01, 0xE0);
        EXPECT_EQ(info.lblSpeedType->text(), QStringLiteral("480 ticks per quarter note"));
        // SMPTE: -25 in the high byte is 25 frames a second, 40 ticks a frame
        info.ShowHeader("c.mid", 0, 1, 0xE7, 0x28);
        EXPECT_EQ(info.lblSpeedType->text(), QStringLiteral("SMPTE, 25 frames per second, 40 ticks per frame"));
        EXPECT_EQ(info.windowTitle(), QStringLiteral("MIDI File Information"));
    }
    Language->UseChinese = true;
    ASSERT_TRUE(Language->LoadLanguageDll());
    // A dialog made after the reload shows the Chinese texts for the same header.
    TfrmMIDIInfo chinese;
    chinese.ShowHeader("b.mid", 0, 1, 0x01, 0xE0);
    EXPECT_EQ(chinese.lblSpeedType->text().toStdString(), "每个四分音符 480 个单位");
    EXPECT_EQ(chinese.btnContinue->text().toStdString(), "继续");
}

TEST_F(PlayWindowTest, BothPagesDraw) {
    TfrmPlay form;
    form.show();
    for (int page = 0; page < 2; ++page) {
        form.pagPlay->setCurrentIndex(page);
        // Grabbing each tab offscreen must give a real image. SavePngIfWanted keeps it under the
        // page's name.
        const QImage image = form.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 100);
        tqtest::SavePngIfWanted(image, page == 0 ? "play_window_basic" : "play_window_advanced");
    }
    EXPECT_EQ(form.pagPlay->tabPosition(), QTabWidget::South);
    EXPECT_EQ(form.cbxSoundEffect->count(), 130);
    EXPECT_EQ(form.spnSpeedAdj->minimum(), 10);
}

} // namespace

namespace {

// MainWindowMayClose allows closing when nothing plays or there is no play window. During a play
// it refuses and sets StopRequest, and the real close comes through the CloseMainWindow hook only
// after the play has ended.
TEST_F(PlayWindowTest, ClosingTheMainWindowWhilePlaying) {
    TfrmPlay form;
    EXPECT_TRUE(MainWindowMayClose(&form)) << "nothing plays";
    EXPECT_TRUE(MainWindowMayClose(nullptr));
    int closes = 0;
    bool stillPlaying = false;
    PlayWindowHooks().CloseMainWindow = [&] {
        ++closes;
        stillPlaying = form.Playing != 0;
    };
    PlayWindowHooks().StartPlayer = [&](int, int) {
        EXPECT_FALSE(MainWindowMayClose(&form));
        EXPECT_EQ(form.StopRequest, 1);
        EXPECT_EQ(closes, 0) << "nothing closes inside the player";
    };
    form.btnPlay->click();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(stillPlaying);
    // A later play with no close request leaves the count at one, so the request does not persist.
    PlayWindowHooks().StartPlayer = [](int, int) {};
    form.btnPlay->click();
    EXPECT_EQ(closes, 1) << "only the close asked for during the play";
}

} // namespace

namespace {

TEST_F(PlayWindowTest, SoundEffectCellIsOneUndoStep) {
    // cell() is the cell at row 1, column 2, the second note of the staff, where the cursor is
    // put.
    TViewFixture vf(12, 6); // the symbol palette redraws through a main view
    vf.Row(1, "&G W:3@2 W:3@4 |");
    TMainControl& s = vf.view;
    auto cell = [&s]() -> TCell& { return s.PageSets[0][0][1][2]; };
    s.SelCol0 = s.SelCol1 = 2;
    s.SelRow0 = s.SelRow1 = 1;
    TfrmPlay form;
    form.cbxSoundEffect->setCurrentIndex(40);
    // The applier turns the note cell into a sound-effect cell and stores the combo index in
    // upNote.
    form.btnSetSoundEffect->click();
    EXPECT_EQ(cell().cellType, ctSoundEffect);
    EXPECT_EQ(cell().Note, 146);
    EXPECT_EQ(cell().upNote, 40);
    EXPECT_TRUE(s.Modified);
    Undo.UndoStep();
    EXPECT_EQ(cell().cellType, ctWestern);
    EXPECT_EQ(cell().Note, 3) << "one Undo takes both steps back";
}

} // namespace

namespace {

// Folder play through the player and the recording MIDI stand-in: the
// unreadable file is passed over, not replaced by the score before it.
TEST_F(PlayWindowTest, FolderPlaySoundsTheReadableFiles) {
    // The recording fake stands in for the MIDI library. Each call it receives is kept in
    // gMidiCalls.
    ASSERT_TRUE(tqtest::HookFakeMidi("rec")) << "fake MIDI library missing";
    TfrmMIDI midi(tqtest::FakeMidiFolder("rec"));
    ASSERT_TRUE(midi.Ready());
    frmMIDI = &midi;
    // SleepMs only advances the fake clock, so each piece plays to its end without real waiting.
    PlayerHooks().NowMs = [] { return tqtest::gFakeNowMs; };
    PlayerHooks().SleepMs = [](double ms) { tqtest::gFakeNowMs += ms; };

    tqtest::TempDir dir;
    {
        TScoreFixture a(12, 6);
        a.Row(1, "&G W:3@6 |"); // C4
        ASSERT_TRUE(SaveBinaryScore((dir / "a.mus").string(), &a.Score(), false));
        TScoreFixture c(12, 6);
        c.Row(1, "&G W:3@5 |"); // D4
        ASSERT_TRUE(SaveBinaryScore((dir / "c.mus").string(), &c.Score(), false));
        // b.mus holds bytes that are not a score, so loading it fails.
        tqtest::WriteBytesFile((dir / "b.mus").string(), "not a score");
    }
    TfrmPlay form;
    form.rbtWest->setChecked(true);
    // With no BuildPlayList hook, the play state's own builder runs on the score that OpenScore
    // loaded.
    PlayWindowHooks().BuildPlayList = nullptr; // the play state's own builder
    PlayWindowHooks().OpenScore = [this](const std::string& name) {
        return LoadBinaryScore(name, &fx_.Score(), true);
    };
    // The player sends the form's built list to the fake MIDI.
    PlayWindowHooks().StartPlayer = [&form](int start, int rows) { frmMIDI->MidiPlayList(form.PlayList, start, rows); };
    tqtest::gMidiCalls.clear();
    PlayFolder(form, dir.str(), {"a.mus", "b.mus", "c.mus"}, 1);
    std::vector<int> pitches;
    for (const tqtest::TMidiCall& call : tqtest::gMidiCalls)
        if (call.name == "Ext_NoteOn")
            pitches.push_back(call.a * 12 + call.b);
    // The two values come from a and c in order. Nothing stands for b, so the failed load did not
    // replay a.
    EXPECT_EQ(pitches, (std::vector<int>{0, 2}));
    // frmMIDI and the player hooks point at this test's locals and fake clock, so they are reset
    // before these go away.
    frmMIDI = nullptr;
    ResetPlayerHooks();
}

} // namespace

// Undo and Redo of the editing commands as the user runs them on the real
// window: each command from its menu item, its key or the mouse on a score with
// a grand staff, slurs, a tie, a beamed pair and a second layer; one Undo gives
// back every cell of both layers and the page count, one Redo the edited state.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/frmTQMain.h"
#include "edit/modTQGrandStaff.h"
#include "lang/modTQPref.h"
#include "model/modTQBinFile.h"
#include "model/modTQUndo.h"
#include "palettes/frmTQPalettes.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQTestSupport.h"


namespace fs = std::filesystem;

namespace {

class UndoCommands : public TWindowTest {
public:
    void SetUp() override {
        TWindowTest::SetUp();
        l = w->GetLeftMargin();
        t = w->GetTopMargin();
        v = w->GetCellWidth();
        u = w->GetCellHeight();
    }
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        Mouse(QEvent::MouseMove, to);
        Mouse(QEvent::MouseButtonRelease, to);
    }

    // Two pages on both layers. Page 0, layer 0: a title, a grand staff on rows
    // 2 and 5 with bar lines joined through rows 3 and 4, a slur, a tie and a
    // beamed pair; a treble staff on row 8 with a slur that ends in the last
    // column but one; a lyric line. Page 1 holds a staff at its top and a text
    // at its foot, so lines pushed off page 0 reach it. Layer 1 holds Jianpu
    // lines under the staves.
    void BuildScore() {
        const int last = w->Cols - 1;
        ASSERT_GE(w->Cols, 20);
        ASSERT_GE(w->Rows, 14);
        w->AllocatePage(0, 1, true, 0, 0);
        w->AllocatePage(1, 0, true, 0, 0);
        w->AllocatePage(1, 1, true, 0, 0);
        w->PageCount = 2;
        const std::string end = ",iEnd=" + std::to_string(last) + "}";
        Row(0, "\"Title\"");
        Row(2, "&G{mark=54191118,jEnd=5" + end + " W:4@3{opt=2} W:4@1{opt=4} | W:3@2{mark=1,iEnd=6} W:3@1 W:3@0 "
               "W:3@1 | W:2@2{mark=2,iEnd=10} W:2@2 |");
        Row(5, "&F{iEnd=" + std::to_string(last) + "} W:3@-2 W:3@-3 | W:2@-1 ~ W:3@0 W:3@1 | W:1@0 ~ ~ |");
        Row(8, "&G{iEnd=" + std::to_string(last) + "} W:3@2{mark=1,iEnd=" + std::to_string(last - 1) +
                   "} W:3@3 W:3@4 |");
        At(last - 1, 8) = TScoreFixture::Cell("W:3@1");
        Row(9, "\"la\" \"la\" \"la\"");
        Row(0, "&G{iEnd=" + std::to_string(last) + "} W:3@0 W:3@1 |", 1);
        Row(w->Rows - 1, "\"foot\"", 1);
        Row(3, "1 2 | 3{mark=1,iEnd=5} 4 5 |", 0, 1);
        Row(6, "5, 6, | 1_ 2_ 3 |", 0, 1);
        Row(1, "6 5 3 2 |", 1, 1);
        // texts carry the English text font, as text entry writes them
        for (TLayer& layer : w->PageSets)
            for (TPage& page : layer)
                for (TCellRow& row : page)
                    for (TCell& cell : row)
                        if (cell.cellType == ctText)
                            cell.FontName() = "EN";
        w->CurPage = 0;
        CurLayer = 0;
        w->Ed.RefitBraces(); // the bar lines between the staves are joined
        ASSERT_EQ(At(3, 3).Note, At(3, 2).Note) << "bar lines joined through the staves' gap";
        w->ApplyToBothLayerChecked = true;
        w->RedrawPage();
    }

    int l = 0, t = 0, v = 0, u = 0;
};

struct UndoCase {
    const char* name;
    std::function<void(UndoCommands&)> prepare; // selection and earlier steps, not part of the step
    std::function<void(UndoCommands&)> run;     // the command as the user gives it
};

} // namespace

class UndoCommandTable : public UndoCommands, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoCommandTable, OneUndoGivesBackTheScoreAndRedoTheEdit) {
    BuildScore();
    const UndoCase& c = GetParam();
    c.prepare(*this);
    const int page = w->CurPage;
    const TState before = Capture(*this->w);
    const size_t steps = Undo.UndoList.size();
    c.run(*this);
    QApplication::processEvents();
    const TState after = Capture(*this->w);
    ASSERT_FALSE(after == before) << "the command changed nothing";
    ASSERT_GT(Undo.UndoList.size(), steps);

    w->CurPage = page;
    Key(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    const TState undone = Capture(*this->w);
    EXPECT_TRUE(undone == before) << FirstDifference(undone, before);

    Key(Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    const TState redone = Capture(*this->w);
    EXPECT_TRUE(redone == after) << FirstDifference(redone, after);
}

namespace {

void Nothing(UndoCommands&) {}

const UndoCase kUndoCases[] = {
    {"InsertCellInASlur", [](UndoCommands& f) { f.Select(5, 2, 5, 2); },
     [](UndoCommands& f) { f.Key(Qt::Key_I, Qt::ControlModifier); }},
    {"InsertCellOnTheLowerStaff", [](UndoCommands& f) { f.Select(7, 5, 7, 5); },
     [](UndoCommands& f) { f.Key(Qt::Key_I, Qt::ControlModifier); }},
    {"InsertCellUnderASlurToTheLastColumnButOne", [](UndoCommands& f) { f.Select(3, 8, 3, 8); },
     [](UndoCommands& f) { f.Key(Qt::Key_I, Qt::ControlModifier); }},
    {"DeleteCellOnTheLowerStaff", [](UndoCommands& f) { f.Select(2, 5, 2, 5); },
     [](UndoCommands& f) { f.Key(Qt::Key_D, Qt::ControlModifier); }},
    {"DeleteCellInATie", [](UndoCommands& f) { f.Select(10, 2, 10, 2); },
     [](UndoCommands& f) { f.Trigger("mitDeleteCell"); }},
    {"InsertLine", [](UndoCommands& f) { f.Select(1, 3, 1, 3); },
     [](UndoCommands& f) { f.Key(Qt::Key_Insert, Qt::ControlModifier); }},
    {"DeleteLine", [](UndoCommands& f) { f.Select(0, 0, 0, 0); },
     [](UndoCommands& f) { f.Key(Qt::Key_Delete, Qt::ControlModifier); }},
    {"InsertColumnInASlur", [](UndoCommands& f) { f.Select(6, 2, 6, 2); },
     [](UndoCommands& f) { f.Trigger("mitInsertCol"); }},
    {"DeleteColumnInASlur", [](UndoCommands& f) { f.Select(6, 2, 6, 2); },
     [](UndoCommands& f) { f.Trigger("mitDeleteColumn"); }},
    {"InsertPage", Nothing, [](UndoCommands& f) { f.Key(Qt::Key_P, Qt::ControlModifier); }},
    {"DeletePage", [](UndoCommands& f) { f.rec.Answer(mrYes); },
     [](UndoCommands& f) { f.Trigger("mitDeletePage"); }},
    {"CutAcrossTheGrandStaff", [](UndoCommands& f) { f.Select(3, 2, 6, 5); },
     [](UndoCommands& f) { f.Key(Qt::Key_X, Qt::ControlModifier); }},
    {"ClearTheLowerStaff", [](UndoCommands& f) { f.Select(0, 5, 8, 5); },
     [](UndoCommands& f) { f.Trigger("mitClear"); }},
    {"PasteOverASlur",
     [](UndoCommands& f) {
         f.Select(1, 5, 3, 5);
         f.Key(Qt::Key_C, Qt::ControlModifier);
         f.Select(4, 2, 4, 2);
     },
     [](UndoCommands& f) { f.Key(Qt::Key_V, Qt::ControlModifier); }},
    {"ToGrandStaffSelectedRowsPushesLaterPages", [](UndoCommands& f) { f.Select(0, 8, 5, 8); },
     [](UndoCommands& f) { f.Trigger("mitToGFSelected"); }},
    {"ToGrandStaffWholeScore", Nothing, [](UndoCommands& f) { f.Trigger("mitToGFAllPages"); }},
    {"FlipStemsOfABeamedPair", [](UndoCommands& f) { f.Select(1, 2, 1, 2); },
     [](UndoCommands& f) { f.Key(Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\")); }},
    {"TypeANoteOnTheStaff", [](UndoCommands& f) { f.Select(13, 2, 13, 2); },
     [](UndoCommands& f) { f.Key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c")); }},
    {"DashAfterAnEighthTakesItsUnderlineAndUndoGivesItBack",
     // 5 in column 2 of an empty row, made an eighth; the dash typed in
     // column 4 holds the 5 on, which takes its underline off
     [](UndoCommands& f) {
         f.Click(2, 11);
         f.Type("5");
         f.Click(2, 11);
         f.Type("_");
         ASSERT_EQ(f.At(2, 11).UL, 1);
         f.Click(4, 11);
     },
     [](UndoCommands& f) {
         f.Type("-");
         EXPECT_EQ(f.At(4, 11).Note, -106);
         EXPECT_EQ(f.At(2, 11).UL, 0);
     }},
    {"DashAfterAHalfNoteOnTheLowerStaff", [](UndoCommands& f) { f.Select(5, 5, 5, 5); },
     [](UndoCommands& f) { f.Type("-"); }},
    {"QuarterKeyOnTheSecondNoteOfABeamedPair", [](UndoCommands& f) { f.Select(2, 2, 2, 2); },
     [](UndoCommands& f) { f.Type("r"); }},
    {"AutomaticUnderliningOfTheEndOfARow",
     [](UndoCommands& f) {
         f.Row(11, "~ 1 2 3 4 | 5 6 7 1 |");
         f.Select(6, 11, 10, 11);
     },
     [](UndoCommands& f) { f.Key(Qt::Key_F11); }},
    {"ShiftUpOnAClefMovesTheNotesOfItsStaff", [](UndoCommands& f) { f.Select(0, 8, 0, 8); },
     [](UndoCommands& f) { f.Key(Qt::Key_Up, Qt::ShiftModifier); }},
    {"DeleteKeyAcrossTheGrandStaff", [](UndoCommands& f) { f.Select(4, 2, 6, 5); },
     [](UndoCommands& f) { f.Key(Qt::Key_Delete); }},
    {"HintsForAllNotes", Nothing, [](UndoCommands& f) { f.Trigger("mitAddHintforAll"); }},
    {"ClefOfTheLowerTrebleStaff", [](UndoCommands& f) { f.Select(0, 8, 5, 8); },
     [](UndoCommands& f) { f.Trigger("mitToFStaff"); }},
    {"SlurFromTheDynamicMarksPalette",
     [](UndoCommands& f) {
         f.Trigger("mitDynamicMarks");
         f.Select(4, 5, 7, 5);
     },
     [](UndoCommands& f) {
         auto* palette = qobject_cast<TfrmPalette*>(f.w->frmDynMark);
         ASSERT_NE(palette, nullptr);
         const auto slur = palette->ButtonsWithTag(1);
         ASSERT_FALSE(slur.empty());
         slur.front()->click();
     }},
    {"DragTheLowerStaffDownALine",
     [](UndoCommands& f) { f.Select(0, 5, f.w->Cols - 1, 5); },
     [](UndoCommands& f) {
         // the top edge of the selection is its move handle
         const QPoint press(f.l + 4 * f.v + f.v / 2, f.t + 5 * f.u);
         ASSERT_EQ(f.w->SelectionHandleAt(press.x(), press.y()), 2);
         f.Drag(press, QPoint(press.x(), press.y() + f.u));
     }},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Commands, UndoCommandTable, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu items own Ctrl+Z and Ctrl+Y; opening the Edit menu while nothing
// could be undone must not leave the keys dead afterwards.
TEST_F(UndoCommands, UndoKeysWorkAfterTheEditMenuOpenedWithNothingToUndo) {
    BuildScore();
    QMenu* edit = w->findChild<QMenu*>(QStringLiteral("mitEdit"));
    ASSERT_NE(edit, nullptr);
    emit edit->aboutToShow();
    emit edit->aboutToHide();
    EXPECT_FALSE(w->CommandAction("mitUndo")->isEnabled());
    EXPECT_FALSE(w->CommandAction("mitRedo")->isEnabled());

    Select(3, 2, 3, 2);
    const TCell moved = At(3, 2);
    Key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(At(4, 2).Note, moved.Note) << "Ctrl+I inserted a cell";
    EXPECT_TRUE(w->CommandAction("mitUndo")->isEnabled());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(At(3, 2).Note, moved.Note) << "Ctrl+Z took the insert back";
    EXPECT_FALSE(w->CommandAction("mitUndo")->isEnabled());
    EXPECT_TRUE(w->CommandAction("mitRedo")->isEnabled());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(At(4, 2).Note, moved.Note) << "Ctrl+Y did it again";
}

// A column inserted or deleted inside a slur moves the notes; the slur's end
// moves with its last note, so the slur still covers the same notes.
TEST_F(UndoCommands, ColumnInsideASlurMovesTheSlurEndWithItsNote) {
    BuildScore();
    // the slur on row 2 runs from column 4 to column 6 (W:3@2 W:3@1 W:3@0)
    ASSERT_EQ(At(4, 2).markType, 1);
    ASSERT_EQ(At(4, 2).iEnd, 6);
    Select(5, 2, 5, 2);
    Trigger("mitInsertCol");
    EXPECT_EQ(At(7, 2).Note, 3);
    EXPECT_FLOAT_EQ(At(7, 2).yAdj, 0.0f) << "the slur's last note moved one column right";
    EXPECT_EQ(At(4, 2).iEnd, 7);
    EXPECT_EQ(At(10, 2).iEnd, 11) << "the tie after the column moved whole";

    Select(5, 2, 5, 2);
    Trigger("mitDeleteColumn"); // the empty column goes again
    Select(5, 2, 5, 2);
    Trigger("mitDeleteColumn"); // and with it the slur's middle note
    EXPECT_FLOAT_EQ(At(5, 2).yAdj, 0.0f);
    EXPECT_EQ(At(4, 2).iEnd, 5) << "the slur still ends on its last note";
    EXPECT_EQ(At(0, 2).iEnd, w->Cols - 1) << "the staff keeps its length";
}

// Undo and Redo of a whole-score step, again and again, keep only the
// snapshots the two lists still need: the private folder neither grows in
// files nor in bytes, and each Undo gives back the score's file byte for
// byte, each Redo the converted score's.
TEST_F(UndoCommands, UndoAndRedoPairsOfAWholeScoreStepKeepThePrivateFolderFlat) {
    BuildScore();
    const tqtest::TempDir saves;
    int saved = 0;
    auto bytes = [&] {
        const std::string path = (saves / ("s" + std::to_string(++saved) + ".mus")).string();
        std::string data;
        EXPECT_TRUE(SaveBinaryScore(path, w.get(), false) && ReadWholeFile(path, data)) << path;
        return data;
    };
    const TState before = Capture(*w);
    const std::string fileBefore = bytes();
    Trigger("mitToGFAllPages");
    const TState after = Capture(*w);
    const std::string fileAfter = bytes();
    ASSERT_FALSE(after == before);
    ASSERT_NE(fileAfter, fileBefore);
    const std::string folder = Undo.TempFolder();
    auto files = [&] {
        std::pair<int, std::uintmax_t> n{0, 0};
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++n.first;
            n.second += entry.file_size();
        }
        return n;
    };
    const auto atStart = files();
    ASSERT_EQ(atStart.first, 1) << "the whole-score snapshot";
    for (int pair = 0; pair < 9; ++pair) {
        SCOPED_TRACE(pair);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(Capture(*w) == before);
        ASSERT_EQ(bytes(), fileBefore);
        EXPECT_EQ(files().first, 1) << "only the redo snapshot";
        Key(Qt::Key_Y, Qt::ControlModifier);
        ASSERT_TRUE(Capture(*w) == after);
        ASSERT_EQ(bytes(), fileAfter);
        EXPECT_EQ(files(), atStart);
    }
    Undo.ClearUndoFiles();
    EXPECT_EQ(files().first, 0);
}

namespace {

class UndoRoom : public TEnglishWindowTest {
protected:
    void TearDown() override {
        Undo.MaxSnapshotBytes = TUndo::kMaxSnapshotBytes;
        TEnglishWindowTest::TearDown();
    }
};

std::uintmax_t FolderBytes(const std::string& folder) {
    std::uintmax_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.file_size();
    return n;
}

} // namespace

// A long score, line after line inserted on page after page: the snapshots
// of the whole score stay within the room the undo files have on disk, the
// oldest steps going first; Undo walks back through the steps kept, each
// giving back the score's file byte for byte, and where it stops the status
// bar says that older steps were dropped. A short history says nothing.
TEST_F(UndoRoom, ALongScoresStepsStayWithinTheirRoomAndUndoSaysWhereItStops) {
    constexpr int kPages = 60;
    for (int p = 0; p < kPages; ++p) {
        w->AllocatePage(0, p, true, 0, 0);
        for (int r = 1; r + 1 < w->Rows; r += 3) {
            At(0, r, p) = TScoreFixture::Cell("&G");
            for (int c = 1; c + 1 < w->Cols; ++c)
                At(c, r, p) = TScoreFixture::Cell(c % 5 == 0 ? "|" : "W:3@" + std::to_string(c % 7));
        }
    }
    w->PageCount = kPages;
    w->RedrawPage();
    const tqtest::TempDir saves;
    int saved = 0;
    auto bytes = [&] {
        const std::string path = (saves / ("s" + std::to_string(++saved) + ".mus")).string();
        std::string data;
        EXPECT_TRUE(SaveBinaryScore(path, w.get(), false) && ReadWholeFile(path, data)) << path;
        fs::remove(path);
        return data;
    };
    const std::string folder = Undo.TempFolder();
    const std::string cutNote =
        "Undo goes back no further: older steps were dropped to keep the undo files within their room on disk.";
    auto goTo = [&](int page) {
        w->GoToPage(page);
        Select(0, 2, 0, 2);
    };

    // One step taken back whole: Undo stops because the history ends, and says nothing of it.
    goTo(0);
    const std::string start = bytes();
    Trigger("mitInsertLine");
    ASSERT_TRUE(bytes() != start);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(bytes() == start);
    EXPECT_FALSE(w->CommandAction("mitUndo")->isEnabled());
    EXPECT_NE(w->sbrPanel1->text().toStdString(), cutNote);

    // Room for four snapshots and a half of this score.
    Undo.MaxSnapshotBytes = start.size() * 9 / 2;
    constexpr int kEdits = 12;
    std::vector<std::string> before;
    for (int e = 0; e < kEdits; ++e) {
        goTo(e * 5 % kPages);
        before.push_back(bytes());
        Trigger("mitInsertLine");
        ASSERT_LE(FolderBytes(folder), Undo.MaxSnapshotBytes) << "after edit " << e;
    }
    const std::size_t kept = Undo.UndoList.size();
    EXPECT_GE(kept, 3u);
    EXPECT_LT(kept, std::size_t(kEdits));
    for (std::size_t k = 0; k < kept; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(w->CommandAction("mitUndo")->isEnabled());
        EXPECT_NE(w->sbrPanel1->text().toStdString(), cutNote);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(bytes() == before[std::size_t(kEdits) - 1 - k]) << "not the score before edit " << kEdits - 1 - int(k);
        EXPECT_LE(FolderBytes(folder), Undo.MaxSnapshotBytes);
    }
    EXPECT_FALSE(w->CommandAction("mitUndo")->isEnabled());
    EXPECT_EQ(w->sbrPanel1->text().toStdString(), cutNote);
}

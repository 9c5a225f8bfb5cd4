// The window's file commands where the files are not as the window left
// them: File -> Save of a score whose file another program or window changed
// since, and Help -> User's Guide on a desktop without a PDF viewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QSpinBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frmTQMain.h"
#include "edit/frmTQWestNotes.h"
#include "lang/modTQStringIds.h"
#include "model/modTQBinFile.h"
#include "model/modTQMainScore.h"
#include "palettes/frmTQPalettes.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Listing(const fs::path& dir) {
    std::string text = "folder " + dir.string() + ":";
    for (const auto& e : fs::directory_iterator(dir))
        text += "\n  " + e.path().filename().string();
    return text;
}

class FilesWindow : public TWindowTest {
protected:
    tqtest::TempDir dir;

    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (const auto& m : rec.shown)
            ids.push_back(m.id);
        return ids;
    }
    // The note of cell (1, 1) of the score a file holds, as a fresh reader reads it.
    static int NoteInFile(const std::string& path) {
        TScoreFixture other(12, 4);
        TCurrentScore current(&other.Score());
        if (!LoadBinaryScore(path, &other.Score(), true))
            return -1;
        return other.Score().PageSets[0].at(0).at(1).at(1).Note;
    }
    // The note and kind of cell (2, 4) of the score a file holds.
    static std::pair<int, int> CellInFile(const std::string& path) {
        TScoreFixture other(12, 4);
        TCurrentScore current(&other.Score());
        if (!LoadBinaryScore(path, &other.Score(), true))
            return {-1, -1};
        const TCell& c = other.Score().PageSets[0].at(0).at(4).at(2);
        return {c.Note, c.cellType};
    }
    // The window's score, opened from a file of its own with '1' at (1, 1).
    std::string OpenOwnScore() {
        const std::string path = (dir / "song.mus").string();
        Row(1, "~ 1");
        w->SetModified(true);
        w->OnAskSaveFileName = [path](const std::string&) { return path; };
        w->mitSaveAs->trigger();
        EXPECT_EQ(w->FileName, path);
        rec.Clear();
        w->OpenFromPath(path);
        EXPECT_EQ(NoteInFile(path), '1');
        return path;
    }
};

} // namespace

TEST_F(FilesWindow, SaveAsksBeforeReplacingAFileChangedOnDisk) {
    // Another program writes the file (in place, or a new file renamed over
    // it) after the window opened it; the window's score then changes.
    struct Change {
        const char* how;
        bool rename;
    };
    struct Answer {
        int answer;
        int noteAfter; // '5': the other program's score stays; '2': the window's replaced it
        bool savedElsewhere;
    };
    for (const Change& change : {Change{"rewritten in place", false}, Change{"replaced by a rename", true}}) {
        for (const Answer& a : {Answer{mrCancel, '5', false}, Answer{mrNo, '5', true}, Answer{mrYes, '2', false}}) {
            SCOPED_TRACE(std::string(change.how) + ", answer " + std::to_string(a.answer));
            StartWindow();
            const std::string path = OpenOwnScore();
            const std::string elsewhere = (dir / "song (mine).mus").string();
            fs::remove(elsewhere);
            {
                // the other program's score: '5' at (1, 1)
                TScoreFixture other(12, 4);
                TCurrentScore current(&other.Score());
                other.Row(1, "~ 5 6 7 1 2 3");
                const std::string written = change.rename ? (dir / "other.tmp").string() : path;
                ASSERT_TRUE(SaveBinaryScore(written, &other.Score(), true));
                if (change.rename)
                    fs::rename(written, path);
            }
            const std::string theirs = Bytes(path);
            At(1, 1) = TScoreFixture::Cell("2");
            w->SetModified(true);
            std::vector<std::string> askedSaveAs;
            w->OnAskSaveFileName = [&](const std::string& proposed) {
                askedSaveAs.push_back(proposed);
                return elsewhere;
            };
            rec.Clear();
            rec.Answer(a.answer);
            w->mitSave->trigger();
            ASSERT_FALSE(rec.shown.empty()) << "no question\n" << Listing(dir.path());
            EXPECT_EQ(rec.shown[0].id, sidFileChangedOnDisk);
            EXPECT_NE(rec.shown[0].text.find(path), std::string::npos) << rec.shown[0].text;
            EXPECT_EQ(NoteInFile(path), a.noteAfter) << Listing(dir.path());
            if (a.answer != mrYes) {
                EXPECT_EQ(Bytes(path), theirs) << "the other program's file is untouched";
            }
            EXPECT_EQ(askedSaveAs.size(), a.savedElsewhere ? 1u : 0u);
            EXPECT_EQ(fs::exists(elsewhere), a.savedElsewhere) << Listing(dir.path());
            if (a.savedElsewhere) {
                EXPECT_EQ(NoteInFile(elsewhere), '2');
                EXPECT_EQ(w->FileName, elsewhere);
            }
            EXPECT_EQ(w->Modified, a.answer == mrCancel);
        }
    }
}

TEST_F(FilesWindow, SaveAsksNothingWhenOnlyThisWindowWroteTheFile) {
    const std::string path = OpenOwnScore();
    for (const char* note : {"2", "3"}) {
        At(1, 1) = TScoreFixture::Cell(note);
        w->SetModified(true);
        rec.Clear();
        w->mitSave->trigger();
        EXPECT_TRUE(rec.shown.empty()) << rec.shown.front().id;
        EXPECT_EQ(NoteInFile(path), note[0]);
        EXPECT_FALSE(w->Modified);
    }
}

TEST_F(FilesWindow, UsersGuideWithoutAPdfViewerSaysSoAndNamesTheFile) {
    // A desktop whose xdg-utils know no program for PDF files: xdg-open
    // starts and fails on its own, after the window has gone on.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path marker = dir / "xdg-open-ran";
    {
        std::ofstream(bin / "xdg-mime") << "#!/bin/sh\nexit 0\n";
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\ntouch '" << marker.string() << "'\nexit 3\n";
    }
    for (const char* tool : {"xdg-mime", "xdg-open"})
        fs::permissions(bin / tool, fs::perms::owner_all);
    w->ProgramFolder = dir.str() + "/";
    const std::string shipped = dir.str() + "/Document/TonquillUsersGuide_" +
                                (Language && Language->UseChinese ? "Chinese" : "English") + ".pdf";
    fs::create_directories(dir / "Document");
    std::ofstream(shipped) << "%PDF-1.4\n";
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    w->OpenDocument = nullptr;
    rec.Clear();
    Trigger("mitUsersGuide");
    QApplication::processEvents();
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(Shown(), std::vector<int>{sidNoPdfViewer});
    EXPECT_NE(rec.shown[0].text.find(shipped), std::string::npos) << rec.shown[0].text;
    EXPECT_FALSE(fs::exists(marker)) << "nothing was started";
}

// The window's command keys (Save, Undo, Redo ...) act while one of its tool
// windows has the keyboard focus: the file holds the edit made just before.
// A text box in a tool window keeps the keys it has for its own text.
TEST_F(FilesWindow, CommandKeysWorkWhileAToolWindowHasTheFocus) {
    struct Tool {
        const char* name;
        std::function<QWidget*(FilesWindow&)> open;
        std::function<void(FilesWindow&, QWidget*)> edit; // leaves a '3' at the empty cell (2, 4)
    };
    auto typed = [](FilesWindow& f, QWidget*) {
        f.Click(2, 4);
        f.Type("3");
    };
    auto menu = [](const char* item, QWidget* TfrmMainTQ::*window) {
        return [item, window](FilesWindow& f) {
            f.Trigger(item);
            return f.w.get()->*window;
        };
    };
    const Tool tools[] = {
        {"Gongche", menu("mitGongChi", &TfrmMainTQ::frmGongChi),
         [](FilesWindow& f, QWidget* tool) {
             // a Gongche character put in by the palette's button
             f.Click(2, 4);
             auto* palette = qobject_cast<TfrmPalette*>(tool);
             ASSERT_NE(palette, nullptr);
             const auto three = palette->ButtonsWithTag(17);
             ASSERT_FALSE(three.empty());
             three.front()->click();
             ASSERT_EQ(f.At(2, 4).cellType, 10);
         }},
        {"Special Symbols", menu("mitSpecialSymbols", &TfrmMainTQ::frmSpecial), typed},
        {"Dynamic Marks", menu("mitDynamicMarks", &TfrmMainTQ::frmDynMark), typed},
        {"Text Symbols", menu("mitTextSymbols", &TfrmMainTQ::frmTextSymbols), typed},
        {"Western Notes",
         [](FilesWindow& f) -> QWidget* {
             f.w->mitWesternStyleNotes->trigger();
             return static_cast<QWidget*>(f.w->frmWestNotes);
         },
         typed},
        {"Music Player",
         [](FilesWindow& f) {
             f.Trigger("mitMusicPlayer");
             return f.w->PlayWindowWidget();
         },
         typed},
        {"Bow Direction",
         [](FilesWindow& f) {
             f.Trigger("mitBowDirection");
             return f.w->findChild<QWidget*>(QStringLiteral("frmBowDir"));
         },
         typed},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        StartWindow();
        const std::string path = OpenOwnScore();
        QWidget* window = tool.open(*this);
        ASSERT_TRUE(window && window->isVisible());
        // The File and Edit menus were last opened with nothing to save or undo.
        for (const char* name : {"mitFile", "mitEdit"}) {
            QMenu* menu = w->findChild<QMenu*>(QString::fromLatin1(name));
            ASSERT_NE(menu, nullptr) << name;
            emit menu->aboutToShow();
            emit menu->aboutToHide();
        }
        const TCell empty = At(2, 4);
        tool.edit(*this, window);
        ASSERT_EQ(At(2, 4).Note, '3');
        const std::pair<int, int> edited{At(2, 4).Note, At(2, 4).cellType};
        ASSERT_TRUE(w->Modified);
        const auto buttons = window->findChildren<QAbstractButton*>();
        ASSERT_FALSE(buttons.empty());
        QApplication::setActiveWindow(window);
        buttons.front()->setFocus();
        ASSERT_EQ(QApplication::activeWindow(), window);
        Key(Qt::Key_S, Qt::ControlModifier, {}, buttons.front());
        EXPECT_EQ(CellInFile(path), edited) << "Ctrl+S saved the edit";
        EXPECT_FALSE(w->Modified);
        Key(Qt::Key_Z, Qt::ControlModifier, {}, buttons.front());
        EXPECT_EQ(At(2, 4).Note, empty.Note) << "Ctrl+Z took the edit back";
        Key(Qt::Key_Y, Qt::ControlModifier, {}, buttons.front());
        EXPECT_EQ(At(2, 4).Note, '3') << "Ctrl+Y did it again";
        if (auto* spin = window->findChild<QSpinBox*>()) {
            // the box's own undo, not the score's
            spin->setFocus();
            Key(Qt::Key_Z, Qt::ControlModifier, {}, spin);
            EXPECT_EQ(At(2, 4).Note, '3') << "Ctrl+Z in a number box left the score alone";
        }
    }
}

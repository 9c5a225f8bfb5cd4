// The window's file commands where the files are not as the window left
// them: File -> Save of a score whose file another program or window changed
// since, and Help -> User's Guide on a desktop without a PDF viewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/frmTQMain.h"
#include "edit/frmTQWestNotes.h"
#include "lang/frmTQMessage.h"
#include "output/frmTQPrint.h"
#include "output/frmTQSaveImage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQBinFile.h"
#include "model/modTQMainScore.h"
#include "palettes/frmTQPalettes.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQStrings.h"
#include "render/modTQDrawMsc.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/model/binfile_support.h"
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

// The program's own message box, each request kept: the box is answered by
// a click on the button the user would press, when the box shows it; a box
// without it is closed and the button named in `missing`.
struct TClickedBoxes : TMessageBoxes {
    TMessageDialogBoxes real;
    std::vector<TMessageRequest> shown;
    int answer = mrCancel;
    std::string missing;
    TMessageResult Show(const TMessageRequest& request) override {
        shown.push_back(request);
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<TfrmMsgYNC*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "the message box is not up";
                return;
            }
            QPushButton* b = answer == mrYes ? box->btnYes : answer == mrNo ? box->btnNo : box->btnCancel;
            if (b->isVisible()) {
                b->click();
            } else {
                missing += b->objectName().toStdString();
                box->reject();
            }
        });
        return real.Show(request);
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
            // the answer is a click on the box the program shows
            TClickedBoxes boxes;
            boxes.answer = a.answer;
            SetMessageBoxes(&boxes);
            w->mitSave->trigger();
            SetMessageBoxes(&rec);
            ASSERT_FALSE(boxes.shown.empty()) << "no question\n" << Listing(dir.path());
            EXPECT_EQ(boxes.shown[0].id, sidFileChangedOnDisk);
            EXPECT_NE(boxes.shown[0].text.find(path), std::string::npos) << boxes.shown[0].text;
            EXPECT_EQ(boxes.missing, "") << "the box does not show the answer its text offers";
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

// Another program rewrites the file in place with a score of the same size
// and sets its times back with touch -r: Ctrl+S still asks before it
// replaces the other program's score.
TEST_F(FilesWindow, SaveAsksAboutAChangeThatKeptTheSizeAndTheTime) {
    const std::string path = OpenOwnScore(); // '1' at (1, 1)
    const std::string mine = Bytes(path);
    std::string theirs;
    {
        TScoreFixture other(12, 4);
        TCurrentScore current(&other.Score());
        other.Row(1, "~ 5");
        const std::string written = (dir / "other.mus").string();
        ASSERT_TRUE(SaveBinaryScore(written, &other.Score(), true));
        theirs = Bytes(written);
        fs::remove(written);
    }
    ASSERT_EQ(theirs.size(), mine.size());
    ASSERT_NE(theirs, mine);
    const std::string times = (dir / "times").string();
    int status = -1;
    tqtest::CommandOutput("touch -r '" + path + "' '" + times + "'", &status);
    ASSERT_EQ(status, 0);
    // The system's clock for change times may be coarse: the rewrite comes
    // on a later tick than the open.
    QThread::msleep(50);
    std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << theirs;
    tqtest::CommandOutput("touch -r '" + times + "' '" + path + "'", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(Bytes(path), theirs);
    ASSERT_EQ(fs::last_write_time(path), fs::last_write_time(times)) << "the time is set back";

    At(1, 1) = TScoreFixture::Cell("2");
    w->SetModified(true);
    rec.Clear();
    rec.Answer(mrCancel);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Shown(), std::vector<int>{sidFileChangedOnDisk});
    EXPECT_EQ(Bytes(path), theirs) << "the other program's score is kept";
    EXPECT_TRUE(w->Modified);
}

// A writer of the score's file in another process was killed just after it
// made its temporary: the next Ctrl+S takes the empty temporary away at once.
TEST_F(FilesWindow, SaveTakesAKilledWritersEmptyTemporaryAtOnce) {
    const std::string path = OpenOwnScore();
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(".song.mus.", 0) == 0)
                found.push_back(e.path().filename().string());
        return found;
    };
    const pid_t writer = fork();
    if (writer == 0) {
        setenv("TMPDIR", dir.str().c_str(), 1);
        TAtomicFileWriter file(path);
        if (file.Open())
            ::raise(SIGKILL);
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer could not make its temporary";
    ASSERT_EQ(temporaries().size(), 1u) << Listing(dir.path());
    ASSERT_EQ(fs::file_size(dir / temporaries().front()), 0u);

    At(1, 1) = TScoreFixture::Cell("2");
    w->SetModified(true);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(NoteInFile(path), '2');
    EXPECT_TRUE(temporaries().empty()) << Listing(dir.path());
}

// Two scores whose files carry a picture of the same name, each its own
// bytes, and were sent without the picture: opened one after the other, each
// draws its own picture, and Ctrl+S writes each file with its own picture.
TEST_F(FilesWindow, EachScoreKeepsItsOwnPictureOfASharedName) {
    struct Score {
        std::string path, picture;
    };
    const auto made = [&](const char* folder, const std::string& picture) {
        const fs::path at = dir / folder;
        fs::create_directories(at);
        const fs::path logo = at / "logo.bmp";
        std::ofstream(logo, std::ios::binary) << picture;
        TScoreFixture s(12, 4);
        TCurrentScore current(&s.Score());
        TCell& cell = s.At(0, 3);
        cell.cellType = ctImage;
        cell.Note = 1;
        cell.Text() = logo.string();
        const std::string path = (at / "score.mus").string();
        EXPECT_TRUE(SaveBinaryScore(path, &s.Score(), true));
        fs::remove(logo);
        EXPECT_NE(Bytes(path).find(picture), std::string::npos);
        return Score{path, picture};
    };
    const Score a = made("a", tqfiletest::BmpPicture("the picture of score A"));
    const Score b = made("b", tqfiletest::BmpPicture("the picture of score B, not A's"));
    for (const Score* score : {&a, &b, &a, &b}) {
        const Score& other = score == &a ? b : a;
        SCOPED_TRACE(score->path);
        w->OpenFromPath(score->path);
        ASSERT_EQ(w->FileName, score->path);
        ASSERT_EQ(At(0, 3).cellType, ctImage);
        EXPECT_EQ(Bytes(FindPictureFile(At(0, 3).Text())), score->picture) << "the picture drawn";
        At(1, 1) = TScoreFixture::Cell("2");
        w->SetModified(true);
        rec.Clear();
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(rec.shown.empty()) << rec.shown.front().id;
        EXPECT_FALSE(w->Modified);
        const std::string saved = Bytes(score->path);
        EXPECT_NE(saved.find(score->picture), std::string::npos) << "the file carries its own picture";
        EXPECT_EQ(saved.find(other.picture), std::string::npos) << "the file carries the other score's picture";
    }
}

// Help -> User's Guide asks the desktop's xdg-utils (stand-ins here, first on
// PATH) which program shows PDF files. However long the answer takes, the
// window goes on answering keys meanwhile; with no program named, the user is
// told and given the file's path, and nothing is started.
TEST_F(FilesWindow, UsersGuideWithoutAPdfViewerSaysSoAndNamesTheFile) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path opened = dir / "xdg-open-ran";
    const fs::path release = dir / "answer-now";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\ntouch '" << opened.string() << "'\nexit 3\n";
    w->ProgramFolder = dir.str() + "/";
    const std::string shipped = dir.str() + "/Document/TonquillUsersGuide_" +
                                (Language && Language->UseChinese ? "Chinese" : "English") + ".pdf";
    fs::create_directories(dir / "Document");
    std::ofstream(shipped) << "%PDF-1.4\n";
    w->OpenDocument = nullptr;

    struct Case {
        const char* name;
        bool slow;          // answers only once the test has typed a key meanwhile
        const char* answer; // what it prints; none: neither it nor xdg-open is there
        int exitCode;
        bool viewer;        // a program is named: the guide goes to the desktop
    } cases[] = {
        {"no program named at once", false, "", 0, false},
        {"no program named, after a long wait", true, "", 0, false},
        {"the query fails, after a long wait", true, "", 1, false},
        {"a program named, after a long wait", true, "qpdfview.desktop", 0, true},
        {"no xdg-utils to ask or to open with", false, nullptr, 0, false},
    };
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(opened);
        fs::remove(release);
        if (!c.answer) {
            fs::remove(bin / "xdg-mime");
            fs::remove(bin / "xdg-open");
        } else {
            std::ofstream script(bin / "xdg-mime");
            script << "#!/bin/sh\nPATH=/usr/bin:/bin\n";
            if (c.slow) // at most a minute, so a window that never asks again does not leave it behind
                script << "i=0\nwhile [ ! -e '" << release.string()
                       << "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n";
            script << "echo '" << c.answer << "'\nexit " << c.exitCode << "\n";
        }
        for (const char* tool : {"xdg-mime", "xdg-open"})
            if (c.answer)
                fs::permissions(bin / tool, fs::perms::owner_all);
        Select(2, 1, 2, 1);
        At(2, 1) = TCell();
        // What the user types after the click: the window takes it while the
        // desktop is still being asked, and only then does the answer come.
        bool typedWhileAsking = false, typed = false;
        QTimer::singleShot(0, w.get(), [&] {
            Type('5');
            typedWhileAsking = At(2, 1).Note == '5' && rec.shown.empty() && !fs::exists(opened);
            typed = true;
            std::ofstream(release) << "";
        });
        setenv("PATH", bin.c_str(), 1);
        rec.Clear();
        Trigger("mitUsersGuide");
        QElapsedTimer waited;
        waited.start();
        while ((!typed || (rec.shown.empty() && !fs::exists(opened))) && waited.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        setenv("PATH", path.c_str(), 1);
        if (c.slow) {
            EXPECT_TRUE(typedWhileAsking) << "the key was not taken while the desktop was asked";
        }
        EXPECT_EQ(At(2, 1).Note, '5');
        if (c.viewer) {
            // the desktop shows it (or says it could not)
            EXPECT_TRUE(fs::exists(opened) || Shown() == std::vector<int>{3130});
            continue;
        }
        ASSERT_EQ(Shown(), std::vector<int>{sidNoPdfViewer});
        EXPECT_NE(rec.shown[0].text.find(shipped), std::string::npos) << rec.shown[0].text;
        EXPECT_FALSE(fs::exists(opened)) << "nothing was started";
    }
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

TEST_F(FilesWindow, ADamagedScoreIsNamedOnALineOfItsOwn) {
    // Open of a file that is not a whole score says "wrong format" and names
    // the file apart from the message, in either reader, in either language.
    const std::string good = OpenOwnScore();
    const std::string bytes = Bytes(good);
    struct Damage {
        const char* what;
        std::string content;
    };
    const Damage damages[] = {
        {"binary score cut after its header", bytes.substr(0, 12)},
        {"binary score cut in half", bytes.substr(0, bytes.size() / 2)},
        {"text score with a broken first line", "Tonquill Versio\n4.1\n1\n"},
    };
    const bool wasChinese = Language->UseChinese;
    for (const bool chinese : {true, false}) {
        Language->UseChinese = chinese;
        Language->LoadLanguageDll();
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(d.what) + (chinese ? ", Chinese" : ", English"));
            const std::string path = (dir / "bad.mus").string();
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out << d.content;
            }
            rec.Clear();
            w->OpenFromPath(path);
            ASSERT_EQ(Shown(), std::vector<int>{1045});
            EXPECT_EQ(rec.shown[0].text, Language->GetString(1045) + "\n" + path);
            EXPECT_EQ(w->FileName, good) << "the open score stays";
        }
    }
    Language->UseChinese = wasChinese;
    Language->LoadLanguageDll();
}

TEST_F(FilesWindow, EveryWriterAsksTheSameQuestionBeforeReplacingAFile) {
    // Each writer of the File menu, pointed at a file that exists: one
    // question, the same box (kind, buttons, words and the file's name on a
    // line of its own) everywhere; Cancel keeps the file.
    Row(1, "~ 1 2 3 5");
    struct Writer {
        const char* what;
        std::string file;
        std::function<void()> run;
    };
    const std::string mid = (dir / "tune.mid").string();
    const std::string printed = (dir / "printed.pdf").string();
    const std::string imagePdf = (dir / "image.pdf").string();
    const std::string jpeg = (dir / "image.jpg").string();
    const std::string score = (dir / "song.mus").string();
    auto saveImage = [this](std::string name, bool pdf) {
        QTimer::singleShot(0, [this, name, pdf] {
            auto* d = qobject_cast<TfrmSaveImage*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->OnAskFileName = [name](const QString&) { return name; };
            (pdf ? d->rbtPDF : d->rbtJPEG)->click();
            d->rbtCurrentPage->setChecked(true);
            d->btnOK->click();
            if (QApplication::activeModalWidget() == d)
                d->reject();
        });
        QAction* item = w->findChild<QAction*>(QStringLiteral("mitSavetoBMP"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    };
    const Writer writers[] = {
        {"MIDI export", mid,
         [&] {
             // the file dialog is answered with the file, then closed when it
             // comes back after the question
             QTimer::singleShot(0, [&] {
                 auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(d, nullptr);
                 d->selectFile(QString::fromStdString(mid));
                 QTimer::singleShot(0, [] {
                     if (auto* again = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                         again->reject();
                 });
                 static_cast<QDialog*>(d)->accept();
             });
             Trigger("btnSaveMIDI");
         }},
        {"Print to a PDF file", printed,
         [&] {
             QTimer::singleShot(0, [&] {
                 auto* d = qobject_cast<TfrmPrint*>(QApplication::activeModalWidget());
                 ASSERT_NE(d, nullptr);
                 d->OnAskPdfFile = [&] { return printed; };
                 d->chkPrintToPdf->setChecked(true);
                 d->btnOk->click();
             });
             {
                 QAction* print = w->findChild<QAction*>(QStringLiteral("mitPrint"));
                 ASSERT_NE(print, nullptr);
                 print->trigger();
             }
         }},
        {"Save as Image, PDF", imagePdf, [&] { saveImage(imagePdf, true); }},
        {"Save as Image, JPEG", jpeg, [&] { saveImage(jpeg, false); }},
        {"Save As", score,
         [&] {
             QTimer::singleShot(0, [&] {
                 auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(d, nullptr);
                 d->selectFile(QString::fromStdString(score));
                 QTimer::singleShot(0, [] {
                     if (auto* again = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                         again->reject();
                 });
                 static_cast<QDialog*>(d)->accept();
             });
             QAction* saveAs = w->findChild<QAction*>(QStringLiteral("mitSaveAs"));
             ASSERT_NE(saveAs, nullptr);
             saveAs->trigger();
         }},
    };
    std::vector<std::pair<int, int>> boxes; // kind and buttons of each question
    for (const Writer& wr : writers) {
        SCOPED_TRACE(wr.what);
        {
            std::ofstream(wr.file) << "kept";
        }
        rec.Clear();
        rec.Answer(mrCancel);
        wr.run();
        QApplication::processEvents();
        ASSERT_EQ(Shown(), std::vector<int>{2701});
        boxes.push_back({rec.shown[0].kind, rec.shown[0].buttons});
        // the same words, the file named on a line of its own
        EXPECT_EQ(rec.shown[0].text, Language->GetString(2701) + "\n" + wr.file);
        EXPECT_EQ(Bytes(wr.file), "kept");
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].first, mkWarning) << writers[i].what;
        EXPECT_EQ(boxes[i].second, mbYesNoCancel) << writers[i].what;
    }
}

TEST_F(FilesWindow, ExportsOfAnUnsavedScoreStartInTheMusicFolderAndTheStatusBarNamesTheFile) {
    // A new score, never saved: File → Export MIDI File starts in the music
    // folder (not the picture folder the image dialog uses); once the MIDI
    // file, or a PDF file from File → Print with "Print to a PDF file", is
    // written, the status bar says where it went.
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    Select(1, 2, 1, 2);
    Type("1235|");
    const QString music = QDir(QString::fromStdString(w->MusicFolder)).canonicalPath();
    ASSERT_FALSE(music.isEmpty());
    const std::string written = GetStringById(sidFileWrittenTo);
    ASSERT_FALSE(written.empty());

    const std::string mid = (dir.path() / "tune.mid").string();
    QString midiFolder;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        midiFolder = d->directory().canonicalPath();
        d->selectFile(QString::fromStdString(mid));
        static_cast<QDialog*>(d)->accept();
    });
    {
        QAction* item = w->findChild<QAction*>(QStringLiteral("btnSaveMIDI"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    EXPECT_EQ(midiFolder, music);
    EXPECT_NE(tqtest::CommandOutput("file -b '" + mid + "'").find("MIDI"), std::string::npos);
    EXPECT_EQ(w->sbrPanel1->text().toStdString(), written + mid);

    const std::string pdf = (dir.path() / "tune.pdf").string();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmPrint*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->OnAskPdfFile = [&] { return pdf; };
        d->chkPrintToPdf->setChecked(true);
        d->btnOk->click();
    });
    {
        QAction* item = w->findChild<QAction*>(QStringLiteral("mitPrint"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    EXPECT_NE(tqtest::CommandOutput("pdfinfo '" + pdf + "' 2>&1").find("Pages:"), std::string::npos);
    EXPECT_EQ(w->sbrPanel1->text().toStdString(), written + pdf);
}

// File → Print with "Print to a PDF file": the file dialog proposes the
// score's name with ".pdf" in the score's own folder, or, for a score never
// saved, "无标题.pdf" in the music folder; the PDF is written where the user
// accepts it and the status bar names it.
TEST_F(FilesWindow, ThePdfDialogOfPrintStartsBesideTheScoreOrInTheMusicFolder) {
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    Select(1, 2, 1, 2);
    Type("1235|");
    const std::string written = GetStringById(sidFileWrittenTo);
    const std::string untitled = GetStringById(1028);
    ASSERT_FALSE(untitled.empty());
    const QString music = QDir(QString::fromStdString(w->MusicFolder)).canonicalPath();
    const fs::path scoreFolder = dir.path() / "songs";
    fs::create_directories(scoreFolder);
    struct TCase {
        const char* what;
        std::string score;      // "" never saved
        QString folder;         // where the dialog starts
        std::string name;       // the name it proposes
    } const cases[] = {{"never saved", "", music, untitled + ".pdf"},
                       {"saved", (scoreFolder / "minuet.mus").string(),
                        QDir(QString::fromStdString(scoreFolder.string())).canonicalPath(), "minuet.pdf"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.score.empty()) {
            w->OnAskSaveFileName = [&c](const std::string&) { return c.score; };
            w->mitSaveAs->trigger();
            ASSERT_TRUE(fs::exists(c.score));
        }
        const std::string pdf = (dir.path() / (std::string(c.what) + ".pdf")).string();
        QString folder, proposed;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmPrint*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->chkPrintToPdf->setChecked(true);
            QTimer::singleShot(0, [&] {
                auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(f, nullptr);
                folder = f->directory().canonicalPath();
                const QStringList chosen = f->selectedFiles();
                proposed = chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
                f->selectFile(QString::fromStdString(pdf));
                static_cast<QDialog*>(f)->accept();
            });
            d->btnOk->click();
        });
        {
            QAction* item = w->findChild<QAction*>(QStringLiteral("mitPrint"));
            ASSERT_NE(item, nullptr);
            item->trigger();
        }
        EXPECT_EQ(folder.toStdString(), c.folder.toStdString());
        EXPECT_EQ(proposed.toStdString(), c.name);
        EXPECT_NE(tqtest::CommandOutput("pdfinfo '" + pdf + "' 2>&1").find("Pages:"), std::string::npos);
        EXPECT_EQ(w->sbrPanel1->text().toStdString(), written + pdf);
    }
}

TEST_F(FilesWindow, APageSavedAsJpegHoldsItsWholePageNumberFooterAtEveryZoom) {
    // File → Save as Image, JPEG, current page, with the page number, at the
    // screen's zoom and after each step of the zoom-out button: the footer
    // "第1页" under the grid lies wholly inside the picture, with paper below
    // it, the same height of ink as at 100 %.
    Select(1, 2, 1, 2);
    Type("1235|");
    const auto inkRow = [](const QImage& im, int y) {
        for (int x = 0; x < im.width(); ++x)
            if (qGray(im.pixel(x, y)) < 100)
                return true;
        return false;
    };
    int wholeFooter = -1; // rows of the footer's ink at 100 %
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE("zoom " + std::to_string(w->Zoom));
        const std::string name = (dir.path() / ("page" + std::to_string(step))).string();
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmSaveImage*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->OnAskFileName = [&](const QString&) { return name; };
            d->rbtJPEG->click();
            d->rbtCurrentPage->setChecked(true);
            d->chkIncludePageN->setChecked(true);
            d->btnOK->click();
        });
        {
            QAction* item = w->findChild<QAction*>(QStringLiteral("mitSavetoBMP"));
            ASSERT_NE(item, nullptr);
            item->trigger();
        }
        const QImage page(QString::fromStdString(name + ".jpg"));
        ASSERT_FALSE(page.isNull());
        // The lowest run of ink is the footer: in the page's foot, paper below it.
        int lowest = page.height() - 1;
        while (lowest >= 0 && !inkRow(page, lowest))
            --lowest;
        int top = lowest;
        while (top > 0 && inkRow(page, top - 1))
            --top;
        EXPECT_GT(lowest, page.height() * 9 / 10) << "no footer in the page's foot";
        EXPECT_LT(lowest, page.height() - 4) << "the footer touches the picture's edge";
        if (step == 0)
            wholeFooter = lowest - top + 1;
        else
            EXPECT_NEAR(lowest - top + 1, wholeFooter, 2) << "the footer is not whole";
        QAction* out = w->findChild<QAction*>(QStringLiteral("mitZoomOut"));
        ASSERT_NE(out, nullptr);
        out->trigger();
    }
}

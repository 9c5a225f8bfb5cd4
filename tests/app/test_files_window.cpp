// The window's file commands where the files are not as the window left
// them: File -> Save of a score whose file another program or window changed
// since, and Help -> User's Guide on a desktop without a PDF viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/frmTQMain.h"
#include "lang/frmTQMessage.h"
#include "output/frmTQPrint.h"
#include "output/frmTQSaveImage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQBinFile.h"
#include "model/modTQMainScore.h"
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
            {
                // the box shows each of the three answers its text offers
                TfrmMsgYNC box(w.get());
                box.Prepare(rec.shown[0]);
                for (QPushButton* b : {box.btnYes, box.btnNo, box.btnCancel})
                    EXPECT_TRUE(b->isVisibleTo(&box)) << b->objectName().toStdString() << " hidden";
            }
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
    // question, the same box (kind and buttons) everywhere; Cancel keeps the file.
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
        EXPECT_EQ(Bytes(wr.file), "kept");
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].first, mkWarning) << writers[i].what;
        EXPECT_EQ(boxes[i].second, mbYesNoCancel) << writers[i].what;
    }
}

// The main window offscreen, with a fresh user folder and the message recorder:
// first start, the exit keys, never losing a score (close, open, new, drop,
// damaged files, save), reopening the last file at start.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "output/frmTQBook.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/frmTQMain.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "model/modTQBinFile.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQStrings.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The keys of a section, in file order.
std::vector<std::string> KeysOf(const std::string& path, const std::string& section) {
    // A missing file leaves the stream failed, so the loop never runs and the result is empty.
    std::ifstream in(path);
    std::vector<std::string> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped so files with CRLF line ends still match the
        // section header exactly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Any line starting with '[' switches sections: only the exact header turns collection on,
        // and any other header turns it off.
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        const auto eq = line.find('=');
        // Only lines with '=' count; duplicates are kept, so the result shows both the order and
        // the number of writes.
        if (inside && eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    }
    return keys;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The preference and history files are removed so every window in these tests starts as on a
    // first start.
    void SetUp() override {
        fs::remove(PrefFileName());
        fs::remove(TQUserFolder() + "TQHistoryFILE");
        SetMessageBoxes(&rec);
    }
    // The window is destroyed first, then the globals it touches are reset, and the files are
    // removed again so the next test also sees a first start.
    void TearDown() override {
        window.reset();
        SetMessageBoxes(nullptr);
        Undo.ClearUndoFiles();
        CurLayer = 0;
        fs::remove(PrefFileName());
        fs::remove(TQUserFolder() + "TQHistoryFILE");
    }
    // The temporary stream overwrites the preference file and is flushed and closed at the end of
    // the statement, before the next window reads it.
    void WriteIni(const std::string& text) { std::ofstream(PrefFileName()) << text; }
    TfrmMainTQ& Make() {
        window = std::make_unique<TfrmMainTQ>();
        return *window;
    }
    // Ids of the message boxes shown so far.
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (const TMessageRequest& r : rec.shown)
            ids.push_back(r.id);
        return ids;
    }
    TCell& Cell(int col, int row, int page = 0) {
        // Only layer 0 is reached; at() throws out_of_range on a bad page, row or column, and the
        // index order is page, row, column.
        return window->PageSets[0].at(static_cast<size_t>(page)).at(static_cast<size_t>(row)).at(static_cast<size_t>(col));
    }

    TMessageRecorder rec;
    std::unique_ptr<TfrmMainTQ> window;
    // Each test gets its own temporary folder for the scores it saves.
    tqtest::TempDir dir;
};

} // namespace

TEST_F(MainWindowTest, FirstStartWithoutPreferences) {
    TfrmMainTQ& w = Make();
    // Without a preferences file the window starts maximised at zoom 1 on 8.5 by 11 inch paper
    // with a 60 by 40 grid.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.Zoom, 1.0);
    EXPECT_EQ(w.PaperWidth, 8.5f);
    EXPECT_EQ(w.PaperHeight, 11.0f);
    EXPECT_EQ(w.Cols, 60);
    EXPECT_EQ(w.Rows, 40);
    for (bool shown : {w.WestDlgVisible, w.DynDlgVisible, w.SpecialDlgVisible, w.GongChiDlgVisible,
                       w.TextSymDlgVisible, w.PlyDlgVisible})
        EXPECT_FALSE(shown);
    EXPECT_EQ(w.FileName, "Untitled");
    EXPECT_FALSE(w.btnSaveFile->isEnabled());
    // The same window also serves as the global score, view and settings objects.
    EXPECT_EQ(frmMainTQ, static_cast<TMainScore*>(&w));
    EXPECT_EQ(MainView(), static_cast<TMainControl*>(&w));
    EXPECT_EQ(MainSettings(), static_cast<TMainSettings*>(&w));
    EXPECT_TRUE(fs::is_directory(TQUserFolder() + "Music"));
    EXPECT_TRUE(fs::is_directory(TQUserFolder() + "_SavedImage"));
    // the interface starts Chinese: the program named once, a new score called untitled
    EXPECT_EQ(w.windowTitle().toStdString(), "Tonquill 版本 5.2 - 无标题");

    window.reset();
    // A second start reads UseChinese=0 from the preferences and shows the English title and page
    // status.
    WriteIni("[Pref]\nUseChinese=0\n");
    TfrmMainTQ& english = Make();
    EXPECT_EQ(english.windowTitle().toStdString(), "Tonquill Version 5.2 - Untitled");
    EXPECT_EQ(english.sbrPanel0->text().toStdString(), "Page 1 of 1 x 1");
    // Language is a global object, so the Chinese default is set back for later tests.
    Language->UseChinese = true;
}

TEST_F(MainWindowTest, ClosingWritesTheExitKeysInOrder) {
    TfrmMainTQ& w = Make();
    w.GoToPage(0);
    ASSERT_TRUE(w.close());
    // The key names are compared letter for letter and in this order, so they must match exactly
    // what closing writes.
    const std::vector<std::string> expected = {
        "Zoom", "WestDlgVisible", "WestDlgLeft", "WestDlgTop", "SpecialDlgVisible", "SpecialDlgLeft",
        "SpecialDlgTop", "DynDlgVisible", "DynDlgLeft", "DynDlgTop", "GongChiDlgVisible", "GongChiDlgLeft",
        "GongChiDlgTop", "TextSymDlgVisible", "TextSymDlglLeft", "TextSymDlgTop", "PlyDlgVisible", "PlyDlgLeft",
        "PlyDlgTop", "UseChinese", "showHintEnabled", "noAskMusicFont", "ApplyToBothLayer", "ShowChangedRed",
        "colorBlackkeyNote", "KeyboardHeight", "KeyboardVisible", "imgFileName", "FixedKey", "ShowHintinJianpu",
        "PrinterIndex", "PrinterName", "defJianpuShrinkRate", "defJianpuVertRate", "defWestShinkRate", "mitMiddleLineinRed",
        "WindowWidth", "WindowHeight", "WindowLeft", "WindowTop", "PrePN"};
    EXPECT_EQ(KeysOf(PrefFileName(), "Pref"), expected);
    TIniFile ini(PrefFileName());
    for (const char* key : {"WindowWidth", "WindowHeight", "WindowLeft", "WindowTop"})
        EXPECT_EQ(ini.ReadString("Pref", key, "?"), "0") << key; // maximised
    EXPECT_EQ(ini.ReadString("Pref", "Zoom", "?"), "1");
}

TEST_F(MainWindowTest, AModifiedScoreIsNeverDroppedWithoutAYes) {
    TfrmMainTQ& w = Make();
    const std::string other = (dir / "other.mus").string();
    // An unchanged score is saved to a second file so there is a real file to open over the
    // changed one.
    ASSERT_TRUE(w.SaveScore(other, true));
    Cell(3, 2) = TScoreFixture::Cell("5");
    w.SetModified(true);
    w.FileName = "mine.mus";
    const TPageSets before = w.PageSets;

    // Each Answer call sets the reply for the next message box.
    rec.Answer(mrCancel);
    EXPECT_FALSE(w.close()); // Cancel keeps the window and writes nothing
    EXPECT_FALSE(fs::exists(PrefFileName()));
    rec.Answer(mrNo);
    w.OpenFromPath(other);
    rec.Answer(mrNo);
    EXPECT_FALSE(w.NewScore());
    rec.Answer(mrNo);
    w.HandleDroppedFiles({other});
    // Closing asks one question, and each of the three load paths asks its own, sharing one id.
    EXPECT_EQ(Shown(), (std::vector<int>{4090, 1022, 1022, 1022}));
    // Every No or Cancel leaves the cells, the name, the modified flag and the save button as they
    // were.
    EXPECT_EQ(w.PageSets, before);
    EXPECT_EQ(w.FileName, "mine.mus");
    EXPECT_TRUE(w.Modified);
    EXPECT_TRUE(w.btnSaveFile->isEnabled());

    rec.Clear();
    // Opening goes ahead, drops the unsaved 5 and takes the other file's name with the flag
    // cleared.
    w.OpenFromPath(other); // Yes (the recorder's default) goes on
    EXPECT_EQ(w.FileName, other);
    EXPECT_FALSE(w.Modified);
    EXPECT_TRUE(IsEmptyCell(Cell(3, 2)));
}

// File -> Exit stands last, below the MIDI items and the recent files; with
// unsaved changes it asks Save, Don't Save or Cancel.
TEST_F(MainWindowTest, ExitStandsLastAndOffersToSaveAChangedScore) {
    const std::string recent = (dir / "recent.mus").string();
    {
        TfrmMainTQ& w = Make();
        ASSERT_TRUE(w.SaveScore(recent, true));
        w.History->AddFile(recent);
        w.show();
        QApplication::processEvents();
        // Separators and hidden actions are skipped, so "last" means the last item a user sees.
        std::vector<QAction*> items;
        for (QAction* a : w.mitFile->actions())
            if (!a->isSeparator() && a->isVisible())
                items.push_back(a);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back(), w.mitExit) << "last: " << items.back()->text().toStdString();
        // An action missing from the list gets the list's size as its place and so fails the
        // ordering checks.
        auto place = [&](QAction* a) { return std::find(items.begin(), items.end(), a) - items.begin(); };
        QMenu* midi = w.findChild<QMenu*>(QStringLiteral("M1"));
        ASSERT_NE(midi, nullptr);
        EXPECT_LT(place(midi->menuAction()), place(w.mitExit));
        EXPECT_LT(place(w.CommandAction("btnSaveMIDI")), place(w.mitExit));
        EXPECT_LT(place(w.historyItems.at(0)), place(w.mitExit));
        EXPECT_NE(w.historyItems.at(0)->text().toStdString().find("recent.mus"), std::string::npos);
    }
    struct Case {
        const char* name;
        int answer;
        bool closes, saved;
    } cases[] = {{"Save", mrYes, true, true}, {"Don't Save", mrNo, true, false}, {"Cancel", mrCancel, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMainTQ& w = Make();
        w.show();
        QApplication::processEvents();
        // The file name carries the reply value, so no case reuses another case's file.
        const std::string file = (dir / (std::string("exit-") + std::to_string(c.answer) + ".mus")).string();
        Cell(3, 2) = TScoreFixture::Cell("~"); // the start may have reopened the last case's file
        // The disk copy holds "~"; only the later 5, marked as modified, can reach the file, and
        // only through Save.
        ASSERT_TRUE(w.SaveScore(file, true));
        w.FileName = file;
        Cell(3, 2) = TScoreFixture::Cell("5");
        w.SetModified(true);
        rec.Clear();
        rec.Answer(c.answer);
        w.mitExit->trigger();
        ASSERT_EQ(rec.shown.size(), 1u);
        // Exit asks exactly one question, with the three buttons Save, Don't Save and Cancel.
        EXPECT_EQ(rec.shown[0].id, 4090);
        EXPECT_EQ(rec.shown[0].buttons, mbSaveDontSaveCancel);
        // Only Cancel keeps the window shown.
        EXPECT_EQ(w.isVisible(), !c.closes);
        // the file as the next start opens it
        window.reset();
        // A fresh window reads back whatever exit left on disk.
        Make().OpenFromPath(file);
        ASSERT_EQ(window->FileName, file);
        EXPECT_EQ(Cell(3, 2).Note == '5', c.saved) << "the 5 on the disk";
        window.reset();
    }
}

TEST_F(MainWindowTest, ADamagedFileChangesNothing) {
    TfrmMainTQ& w = Make();
    // A note, an undo snapshot, the modified flag, a name and layer 1 are set up: all the state a
    // failed load must leave alone.
    Cell(1, 1) = TScoreFixture::Cell("3");
    w.SelCol0 = w.SelCol1 = 1;
    w.SelRow0 = w.SelRow1 = 1;
    Undo.SaveUndo();
    w.SetModified(true);
    w.FileName = "mine.mus";
    w.btnLayerClick(); // viewing layer 1
    const TPageSets before = w.PageSets;
    const std::string damaged = (dir / "damaged.mus").string();
    {
        std::ofstream out(damaged, std::ios::binary);
        // The file opens with the binary score tag, so it is read as a binary score and fails on
        // the bytes after it.
        const uint32_t magic = kScoreFileTag;
        out.write(reinterpret_cast<const char*>(&magic), 4);
        out << "not a score";
    }
    rec.Answer(mrYes); // go on despite the changes
    w.OpenFromPath(damaged);
    // The "go on?" question comes first, then at least one more box for the failed read.
    ASSERT_GE(rec.shown.size(), 2u);
    EXPECT_EQ(rec.shown[0].id, 1022);
    EXPECT_EQ(w.PageSets, before);
    EXPECT_EQ(w.FileName, "mine.mus");
    EXPECT_TRUE(w.Modified);
    EXPECT_EQ(Undo.UndoList.size(), 1u);
    EXPECT_EQ(CurLayer, 1);
    // The layer button keeps the image it showed for layer 1.
    EXPECT_EQ(w.btnLayerImageIndex, 61);
}

TEST_F(MainWindowTest, SaveGoesThroughSaveAsWhenItMustAndKeepsTheFlagOnFailure) {
    TfrmMainTQ& w = Make();
    std::vector<std::string> asked;
    std::string answer = (dir / "first.mus").string();
    // The hook stands in for the file dialog, recording each proposed name and returning the
    // chosen answer.
    w.OnAskSaveFileName = [&](const std::string& proposed) {
        asked.push_back(proposed);
        return answer;
    };
    Cell(0, 0) = TScoreFixture::Cell("1");
    w.SetModified(true);
    w.mitSaveClick(); // "Untitled": Save As
    // An untitled score goes through Save As with an empty name proposed.
    ASSERT_EQ(asked, (std::vector<std::string>{""}));
    EXPECT_EQ(w.FileName, answer);
    EXPECT_FALSE(w.Modified);
    EXPECT_TRUE(IsBinaryScoreFile(answer));

    // ForceSaveAs sends Save through Save As even when the score has a name, proposes the current
    // file, and is cleared after a successful save.
    w.ForceSaveAs = true; // a whole-score conversion happened
    answer = (dir / "second.mus").string();
    w.mitSaveClick();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (dir / "first.mus").string());
    EXPECT_EQ(w.FileName, answer);
    EXPECT_FALSE(w.ForceSaveAs);

    // A read-only target makes the write fail with box 3312 while the modified flag stays set;
    // full permissions are restored afterwards so the folder can be removed.
    fs::permissions(answer, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    w.SetModified(true);
    w.mitSaveClick();
    EXPECT_EQ(Shown(), (std::vector<int>{3312}));
    EXPECT_TRUE(w.Modified);
    fs::permissions(answer, fs::perms::owner_all);

    rec.Clear();
    // A path into a folder that does not exist fails with a different box, 1043.
    w.FileName = (dir / "no such folder" / "x.mus").string();
    w.mitSaveClick();
    EXPECT_EQ(Shown(), (std::vector<int>{1043}));
    EXPECT_TRUE(w.Modified);
    EXPECT_TRUE(w.btnSaveFile->isEnabled());
}

TEST_F(MainWindowTest, DroppedFiles) {
    TfrmMainTQ& w = Make();
    std::vector<std::string> books;
    w.OnOpenBook = [&](const std::string& path) { books.push_back(path); };
    const fs::path corpus = tqtest::SourceFolder() / "tests" / "fuzz" / "corpus_text" / "basic.txt";
    const std::string text = (dir / "SONG.mus").string();
    fs::copy_file(corpus, text);

    // Two files dropped together are ignored, even when they are the same file.
    w.HandleDroppedFiles({text, text}); // two at once: nothing
    EXPECT_EQ(w.FileName, "Untitled");
    const std::string book = (dir / "SONG.MBK").string();
    // The book path need not exist: it is handed to OnOpenBook and the score is left alone.
    w.HandleDroppedFiles({book});
    EXPECT_EQ(books, (std::vector<std::string>{book}));
    EXPECT_EQ(w.FileName, "Untitled");

    // no binary magic: the text reader takes it, whatever its extension; a long path stays whole
    const fs::path deep = dir / std::string(120, 'd') / std::string(120, 'e');
    fs::create_directories(deep);
    const std::string longName = (deep / "SONG.mus").string();
    fs::copy_file(corpus, longName);
    ASSERT_GT(longName.size(), 199u);
    w.HandleDroppedFiles({longName});
    EXPECT_TRUE(rec.shown.empty());
    EXPECT_EQ(w.FileName, longName);
}

TEST_F(MainWindowTest, ABookRowDroppedOnThePageOpensItsScore) {
    TfrmMainTQ& w = Make();
    const fs::path corpus = tqtest::SourceFolder() / "tests" / "fuzz" / "corpus_text" / "basic.txt";
    const std::string score = (dir / "ROW.mus").string();
    fs::copy_file(corpus, score);
    // The drop is sent only when the drag-enter was accepted, and the lambda reports that
    // acceptance.
    const auto drop = [&](const std::string& path) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(kBookEntryMimeType), QByteArray::fromStdString(path));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        const bool accepted = enter.isAccepted();
        if (accepted) {
            QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &dropped);
        }
        return accepted;
    };
    // The drag-enter is refused for a path that does not exist, so no drop follows.
    EXPECT_FALSE(drop((dir / "gone.mus").string())) << "a missing score is refused";
    EXPECT_EQ(w.FileName, "Untitled");
    EXPECT_TRUE(drop(score));
    EXPECT_EQ(w.FileName, score);

    // The File menu reaches the book window, the browser and printer setup.
    for (const char* name : {"mitBook", "mitBrowser", "mitPrinterSetup", "mitPrint", "mitSavetoBMP"})
        EXPECT_NE(w.findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    // Triggering mitBook shows the global book window, which is hidden again afterwards.
    w.findChild<QAction*>(QStringLiteral("mitBook"))->trigger();
    ASSERT_NE(ExistingBookWindow(), nullptr);
    EXPECT_TRUE(ExistingBookWindow()->isVisible());
    ExistingBookWindow()->hide();
}

TEST_F(MainWindowTest, TheLastFileIsReopenedAtItsPage) {
    const std::string path = (dir / "four.mus").string();
    {
        TfrmMainTQ& w = Make();
        for (int p = 0; p < 4; ++p) {
            // Pages 0 to 3 are allocated and each gets a note, so the file holds four pages.
            w.AllocatePage(0, p, true, 0, 0);
            Cell(p, 1, p) = TScoreFixture::Cell("1");
        }
        w.CurPage = 1; // the page stored in the file
        ASSERT_TRUE(w.SaveScore(path, true));
        window.reset();
    }
    struct Case {
        int prePN;
        int shown;
    } cases[] = {{2, 2}, {9, 1}};
    for (const Case& c : cases) {
        // noAskMusicFont=1 keeps the music-font warning away, so no message box appears.
        WriteIni("[Pref]\nUseChinese=0\nnoAskMusicFont=1\nPrePN=" + std::to_string(c.prePN) + "\n");
        // The history file lists the saved score as its first entry, which the first paint
        // reopens.
        std::ofstream(TQUserFolder() + "TQHistoryFILE") << "[Histrol File]\nFile0=" << path << "\n";
        TfrmMainTQ& w = Make();
        // FormPaint does the first-paint work here: it reopens the file and clears FirstPaint.
        w.FormPaint();
        EXPECT_EQ(w.FileName, path) << c.prePN;
        EXPECT_EQ(w.CurPage, c.shown) << c.prePN;
        EXPECT_EQ(w.PageSets[0].size(), 4u);
        EXPECT_FALSE(w.FirstPaint);
        // The status bar counts pages from 1, so page 2 reads "Page 3".
        EXPECT_EQ(w.sbrPanel0->text().toStdString(), "Page " + std::to_string(c.shown + 1) + " of 4 x 1");
        window.reset();
    }
    EXPECT_TRUE(rec.shown.empty());
    Language->UseChinese = true;
}

TEST_F(MainWindowTest, TheMusicFontWarningCanBeTurnedOffForGood) {
    // Without musical symbols the first paint shows the font warning.
    Language->HasMusicalSymbols = false;
    TfrmMainTQ& w = Make();
    // The second argument ticks the box's "do not show again" option.
    rec.Answer(mrOk, true); // ticked "do not show again"
    w.FormPaint();
    ASSERT_EQ(Shown(), (std::vector<int>{2920}));
    EXPECT_EQ(rec.shown[0].dontShowText, Language->GetString(2700));
    // Closing writes the preferences, including noAskMusicFont, so the next window reads it and
    // stays silent.
    ASSERT_TRUE(w.close());
    window.reset();
    rec.Clear();
    TfrmMainTQ& again = Make();
    again.FormPaint();
    EXPECT_TRUE(rec.shown.empty());
}

TEST_F(MainWindowTest, SliceViewAndSidePicture) {
    TfrmMainTQ& w = Make();
    // A zoom other than 1 checks that closing the slice view restores it.
    w.Zoom = 1.35;
    w.mitSliceViewClick();
    EXPECT_GE(w.SliceView, 1);
    EXPECT_TRUE(w.tbrlTop->isHidden());
    EXPECT_FALSE(w.panSliceViewButton->isHidden());
    w.btnCloseSliceClick();
    EXPECT_EQ(w.SliceView, 0);
    EXPECT_NEAR(w.Zoom, 1.35, 1e-6);
    EXPECT_FALSE(w.tbrlTop->isHidden());
    EXPECT_TRUE(w.panSliceViewButton->isHidden());

    const std::string picture = (dir / "scan01.bmp").string();
    // A 40 by 80 bitmap lets the loaded image's width be checked.
    TBitmap bmp(40, 80);
    ASSERT_TRUE(bmp.SaveToFile(picture));
    ASSERT_TRUE(w.LoadSideImage(picture, false));
    EXPECT_FALSE(w.pnlSideImg->isHidden());
    EXPECT_EQ(w.ImgFileName, picture);
    ASSERT_TRUE(w.SideImage);
    EXPECT_EQ(w.SideImage->Width(), 40);
    w.CloseSideImage();
    EXPECT_TRUE(w.pnlSideImg->isHidden());
    EXPECT_FALSE(w.SideImage);
}

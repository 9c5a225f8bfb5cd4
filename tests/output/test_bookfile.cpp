// Book files: round trips, damaged input, missing scores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "output/modTQBookFile.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "edit/modTQMainControl.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder with "book" and "other" subfolders, and every message
// the code under test raises is recorded by id instead of being shown.
struct BookFileTest : ::testing::Test {
    fs::path dir;
    std::vector<int> messages;
    void SetUp() override {
        // The folder name joins the run's random seed and the test name, so tests in the same run
        // never share a folder; remove_all first clears whatever an aborted earlier run left.
        dir = fs::temp_directory_path() /
              ("tqbook_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "book");
        fs::create_directories(dir / "other");
        // Every message is answered with mrOk, so reading and writing go on. Tests compare the
        // whole id vector, so any extra message makes them fail.
        SetMessageByIdHandler([this](TMsgButtons, int id, const std::string&, TMsgKind) {
            messages.push_back(id);
            return int(mrOk);
        });
    }
    void TearDown() override {
        // Cleared before the fixture goes away, since the handler captures this.
        SetMessageByIdHandler(nullptr);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& rel) const { return (dir / rel).string(); }
    void Write(const std::string& rel, const std::string& text) {
        // Binary mode writes "\n" unchanged, because the tests build the exact bytes of a book
        // file.
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    std::string Read(const std::string& rel) {
        std::string s;
        ReadWholeFile(Path(rel), s);
        return s;
    }
    // One score sits inside the book folder with a charset, keep-title and selected set; the other
    // sits in a sibling folder with defaults. A round trip therefore covers both ways a path is
    // stored and both values of each flag.
    TBook Sample() {
        TBook b;
        b.Title = "My book";
        b.TitleCharset = 134;
        TMusic a;
        a.FileName = Path("book/one.mus");
        a.Title = "\xC7\xEF\xB7\xE7"; // GBK bytes
        a.TitleCharset = 134;
        a.KeepTitle = true;
        a.Selected = true;
        TMusic c;
        c.FileName = Path("other/two.mus");
        c.Title = "Two";
        b.Musics = {a, c};
        return b;
    }
};

TEST_F(BookFileTest, RoundTripStoresBareNameInBookFolderAndFullPathElsewhere) {
    Write("book/one.mus", "x");
    Write("book/title.mus", "x");
    TBook book = Sample();
    book.TitlePage = Path("book/title.mus");
    ASSERT_TRUE(WriteBookFile(Path("book/b.mbk"), book));
    const std::string text = Read("book/b.mbk");
    // rfind(..., 0) == 0 checks that the text begins with the signature line, the version, the
    // title and its charset.
    EXPECT_EQ(text.rfind("Music Book File Version\n1.0\nMy book\n134\n", 0), 0u);
    // The count 2 is followed by the first score as a bare name, because it lies in the book's own
    // folder.
    EXPECT_NE(text.find("\n2\none.mus\n"), std::string::npos);
    EXPECT_NE(text.find("\n" + Path("other/two.mus") + "\n"), std::string::npos);

    TBook back;
    ASSERT_EQ(ReadBookFile(Path("book/b.mbk"), back), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(back.Title, "My book");
    EXPECT_EQ(back.TitleCharset, 134);
    EXPECT_EQ(back.TitlePage, Path("book/title.mus"));
    ASSERT_EQ(back.Musics.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(SameFileName(back.Musics[i].FileName, book.Musics[i].FileName));
        EXPECT_EQ(back.Musics[i].Title, book.Musics[i].Title);
        EXPECT_EQ(back.Musics[i].TitleCharset, book.Musics[i].TitleCharset);
        EXPECT_EQ(back.Musics[i].KeepTitle, book.Musics[i].KeepTitle);
        // Selected is not kept: the first score, selected in Sample, reads back unselected.
        EXPECT_FALSE(back.Musics[i].Selected);
    }
}

TEST_F(BookFileTest, CrLfAndBackslashesRead) {
    // Every line ends in CRLF, the score path uses a backslash, and the keep-title line holds 7
    // rather than 1.
    const std::string text = "Music Book File Version\r\n1.0\r\nT\r\n0\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                             "0\r\n0\r\n0\r\n1\r\nsub\\a.mus\r\nTitle A\r\n0\r\n7\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
    TBook book;
    // ParseBook works on text and the book's folder directly. The relative name is joined to
    // "/books" and its backslash becomes '/'.
    ASSERT_TRUE(ParseBook(text, "/books", book));
    ASSERT_EQ(book.Musics.size(), 1u);
    EXPECT_EQ(book.Title, "T");
    EXPECT_EQ(book.Musics[0].FileName, "/books/sub/a.mus") << "in the book's folder";
    EXPECT_EQ(book.Musics[0].Title, "Title A");
    EXPECT_TRUE(book.Musics[0].KeepTitle); // any non-zero flag
}

TEST_F(BookFileTest, DamagedFilesGive1045AndKeepTheBook) {
    Write("book/one.mus", "x");
    // FormatBook gives the text a save would write for that folder; each case damages one copy of
    // it.
    const std::string good = FormatBook(Sample(), Path("book"));
    std::string longLine = good;
    longLine.replace(longLine.find("My book"), 7, std::string(500, 'a'));
    std::string moreEntries = good;
    // The count is raised to 3 while only two entry blocks follow.
    moreEntries.replace(moreEntries.find("\n2\n"), 3, "\n3\n");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"count larger than blocks", moreEntries},
        {"wrong first line", "Music Book File Version 2\n" + good.substr(good.find('\n') + 1)},
        {"truncated", good.substr(0, good.size() - 40)},
        {"line over 499", longLine},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("book/bad.mbk", c.text);
        // The book starts as Sample on each pass, so the size and title checks show that a failed
        // read leaves it untouched rather than half filled.
        TBook book = Sample();
        messages.clear();
        EXPECT_EQ(ReadBookFile(Path("book/bad.mbk"), book), kBookFormatErrorId);
        EXPECT_EQ(messages, std::vector<int>{kBookFormatErrorId});
        EXPECT_EQ(book.Musics.size(), 2u);
        EXPECT_EQ(book.Title, "My book");
    }
    TBook book = Sample();
    messages.clear();
    // A file that does not exist gives the open error instead, raised once, with the book again
    // unchanged.
    EXPECT_EQ(ReadBookFile(Path("book/none.mbk"), book), kBookOpenErrorId);
    EXPECT_EQ(messages, std::vector<int>{kBookOpenErrorId});
    EXPECT_EQ(book.Musics.size(), 2u);
}

TEST_F(BookFileTest, MissingTitlePageAndScoresReadAsAbsent) {
    TBook book = Sample();
    book.TitlePage = Path("book/gone.mus");
    ASSERT_TRUE(WriteBookFile(Path("book/b.mbk"), book));
    TBook back;
    ASSERT_EQ(ReadBookFile(Path("book/b.mbk"), back), 0);
    // A title page whose file does not exist reads back as empty.
    EXPECT_EQ(back.TitlePage, "");
    TMainControl holder;
    // two.mus was never written, so refreshing it leaves Exists false and PageCount 0 but keeps
    // the stored title.
    RefreshMusic(back.Musics[1], holder);
    EXPECT_FALSE(back.Musics[1].Exists);
    EXPECT_EQ(back.Musics[1].PageCount, 0);
    EXPECT_EQ(back.Musics[1].Title, "Two");
}

TEST_F(BookFileTest, FailedWriteGives1043AndKeepsOldFile) {
    Write("book/b.mbk", "old");
    // Owner read and execute only, so no file can be created in the folder.
    fs::permissions(dir / "book", fs::perms::owner_read | fs::perms::owner_exec);
    // The probe shows whether the permissions really stop a write. Where they do not, only the
    // final check runs.
    const bool writable = std::ofstream(dir / "book" / "probe").good();
    if (!writable) {
        EXPECT_FALSE(WriteBookFile(Path("book/b.mbk"), Sample()));
        EXPECT_EQ(messages, std::vector<int>{kBookWriteErrorId});
    }
    // Permissions are restored before the read and before TearDown's remove_all.
    fs::permissions(dir / "book", fs::perms::owner_all);
    EXPECT_EQ(Read("book/b.mbk"), "old");
}

TEST(BookFileName, MissingExtensionGetsMbkAndStartPagesRun) {
    // An extension is added only when none is present; one that is not .mbk is kept.
    EXPECT_EQ(BookFileNameWithExtension("/x/songs"), "/x/songs.mbk");
    EXPECT_EQ(BookFileNameWithExtension("/x/songs.txt"), "/x/songs.txt");
    std::vector<TMusic> m(4);
    m[0].PageCount = 3;
    m[1].PageCount = 2;
    m[2].PageCount = 4;
    m[3].PageCount = 1;
    // Start pages are running sums from 1: 1, 1+3=4, 4+2=6, 6+4=10. The last count never moves a
    // start.
    EXPECT_EQ(BookStartPages(m), (std::vector<int>{1, 4, 6, 10}));
}

} // namespace

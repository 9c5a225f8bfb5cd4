// Every writer of a file keeps the folder the user's: a writer killed halfway
// leaves nothing for good, a writer at work is never robbed of its temporary,
// a long legal name and a name that is not UTF-8 are written as chosen, and a
// multi-page image export writes every page or none. Each case runs the
// writer's whole command and reads the files back with an independent reader;
// a failure lists the folder.
#include <gtest/gtest.h>

#include <QPrinter>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "lang/modTQStringIds.h"
#include "output/modTQBookFile.h"
#include "output/modTQBookPrint.h"
#include "output/modTQImageExport.h"
#include "output/modTQPrint.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQPlayState.h"
#include "tests/output/TQBookScores.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The names in a folder, sorted, one a line: what a failure shows.
std::string Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string() + " (" +
                        (e.is_regular_file() ? std::to_string(e.file_size()) : std::string("?")) + " bytes)");
    std::sort(names.begin(), names.end());
    std::string text = "folder " + dir.string() + ":";
    for (const std::string& n : names)
        text += "\n  " + n;
    return text;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What an independent reader says a file is ("" when it cannot be read).
std::string Reader(const std::string& kind, const std::string& path) {
    int status = -1;
    std::string out;
    if (kind == "pdf")
        out = tqtest::CommandOutput("pdfinfo " + Quoted(path) + " 2>&1 | grep '^Pages:'", &status);
    else if (kind == "midi") {
        // under a short name of its own: the reader puts its script beside the file
        tqtest::TempDir copy;
        fs::copy_file(path, copy / "check.mid");
        out = tqtest::ReadWithMido((copy / "check.mid").string()).ok ? "midi" : "";
    }
    else
        out = tqtest::CommandOutput("file -b " + Quoted(path), &status);
    return out;
}

struct KeptFiles : ::testing::Test {
    TViewFixture fx{16, 6};
    TPlayState play;
    tqtest::TempDir tmp;
    fs::path dir = tmp / "kept";
    std::vector<int> messages;
    std::vector<std::string> bookScores;
    void SetUp() override {
        fs::create_directories(dir);
        fx.Row(0, "\"Spring\"");
        fx.Row(2, "\"1=C\" 1 2 3 5 | 6 5 3 - |]");
        fx.view.FileName = (dir / "song.mus").string();
        frmPlay = &play;
        SetMessageByIdHandler([this](TMsgButtons, int id, const std::string&, TMsgKind) {
            messages.push_back(id);
            return static_cast<int>(mrYes);
        });
        const fs::path scores = tmp / "scores";
        fs::create_directories(scores);
        bookScores = WriteBookScores(scores);
        ASSERT_EQ(bookScores.size(), 4u);
    }
    void TearDown() override {
        SetMessageByIdHandler(nullptr);
        frmPlay = nullptr;
    }

    // The writers a user reaches, each run on its whole command. The reader
    // that checks the file is named by kind.
    struct Writer {
        const char* name;
        const char* extension;
        const char* kind; // pdf, midi, or what `file` says the file is
        std::function<bool(KeptFiles&, const std::string&)> run;
    };
    static std::vector<Writer> Writers() {
        return {
            {"score save", ".mus", "data",
             [](KeptFiles& t, const std::string& path) { return t.fx.view.SaveScore(path, true); }},
            {"PDF export", ".pdf", "pdf",
             [](KeptFiles& t, const std::string& path) {
                 TExportOptions o;
                 o.Range = erCurrentPage;
                 return ExportImages(t.fx.view, path, o).size() == 1;
             }},
            {"book printed to PDF", ".pdf", "pdf",
             [](KeptFiles& t, const std::string& path) {
                 std::vector<TMusic> book;
                 for (const std::string& s : t.bookScores) {
                     TMusic m;
                     m.FileName = s;
                     m.Exists = true;
                     m.PageCount = 1;
                     book.push_back(m);
                 }
                 QPrinter printer(QPrinter::HighResolution);
                 TQPrinterSink sink(printer);
                 sink.SetPdfTarget(path, 8.5, 11.0);
                 return PrintBook(book, {}, {}, sink) > 0;
             }},
            {"MIDI export", ".mid", "midi",
             [](KeptFiles&, const std::string& path) { return SaveMIDIFile(path); }},
            {"book file", ".mbk", "ASCII text",
             [](KeptFiles& t, const std::string& path) {
                 TBook book;
                 TMusic m;
                 m.FileName = t.bookScores[0];
                 m.Title = "s1";
                 book.Musics.push_back(m);
                 return WriteBookFile(path, book);
             }},
            {"settings write", ".ini", "ASCII text",
             [](KeptFiles&, const std::string& path) { return TIniFile(path).WriteString("Pref", "CellSize", "20"); }},
        };
    }
    void ExpectRead(const Writer& w, const std::string& path) {
        const std::string said = Reader(w.kind, path);
        if (std::string(w.kind) == "pdf")
            EXPECT_NE(said.find("Pages:"), std::string::npos) << w.name << ": " << said;
        else if (std::string(w.kind) == "midi")
            EXPECT_EQ(said, "midi") << w.name;
        else
            EXPECT_NE(said.find(w.kind), std::string::npos) << w.name << ": " << said;
    }
};

// A writer of target in a process of its own: opens its temporary beside the
// target and writes 2 MB into it; then either dies by SIGKILL (killed
// halfway) or waits for a byte on `go` and commits, exiting 0 when the rename
// went through.
pid_t ChildWriter(const std::string& target, bool killed, int ready, int go) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    TAtomicFileWriter w(target);
    bool ok = w.Open() && w.Write(std::string(2 << 20, 'x'));
    if (killed) {
        std::fflush(w.Stream());
        ::raise(SIGKILL);
    }
    char c = ok ? '1' : '0';
    (void)!::write(ready, &c, 1);
    (void)!::read(go, &c, 1);
    ok = ok && w.Commit();
    _exit(ok ? 0 : 1);
}

} // namespace

TEST_F(KeptFiles, AKilledWriterLeavesNothingOnceItsFileIsWrittenAgain) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string target = (dir / (std::string("out") + w.extension)).string();
        ASSERT_TRUE(w.run(*this, target)) << Listing(dir);
        const pid_t pid = ChildWriter(target, true, -1, -1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(Names(dir).size(), 2u) << "the killed writer's temporary is there\n" << Listing(dir);

        messages.clear();
        ASSERT_TRUE(w.run(*this, target)) << Listing(dir);
        EXPECT_EQ(Names(dir), std::vector<std::string>{fs::path(target).filename().string()}) << Listing(dir);
        ExpectRead(w, target);
        // at most the question whether to replace the file
        EXPECT_TRUE(messages.empty() || messages == std::vector<int>{2701}) << messages.front();
    }
}

TEST_F(KeptFiles, TwoWritersOfOneFileAtOnceBothFinish) {
    // A second program (or window) is writing the same file while the
    // command runs: its temporary is left alone, and its rename goes through.
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string target = (dir / (std::string("same") + w.extension)).string();
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t pid = ChildWriter(target, false, ready[1], go[0]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, '1');
        EXPECT_TRUE(w.run(*this, target)) << Listing(dir);
        ExpectRead(w, target);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other writer's save failed\n"
                                                                   << Listing(dir);
        EXPECT_EQ(fs::file_size(target), 2u << 20) << "the later rename wins whole";
        EXPECT_EQ(Names(dir).size(), 1u) << Listing(dir);
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
    }
}

TEST_F(KeptFiles, ALongLegalNameIsWritten) {
    // 250 bytes is a legal name; its temporary must be one too.
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string name(250 - std::string(w.extension).size(), 'n');
        name += w.extension;
        const std::string target = (dir / name).string();
        messages.clear();
        EXPECT_TRUE(w.run(*this, target)) << Listing(dir);
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(Names(dir), std::vector<std::string>{name}) << Listing(dir);
        ExpectRead(w, target);
    }
}

TEST_F(KeptFiles, ANameThatIsNotUtf8IsWrittenByteForByte) {
    // caf\xE9 (Latin-1) and caf\xE8: two files of their own, under exactly
    // those bytes, and the second is no overwrite of the first.
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string first = std::string("caf\xE9") + w.extension;
        const std::string second = std::string("caf\xE8") + w.extension;
        messages.clear();
        EXPECT_TRUE(w.run(*this, (dir / first).string())) << Listing(dir);
        EXPECT_TRUE(w.run(*this, (dir / second).string())) << Listing(dir);
        EXPECT_TRUE(messages.empty()) << "no overwrite question: " << messages.front();
        std::vector<std::string> both = {first, second};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(Names(dir), both) << Listing(dir);
        ExpectRead(w, (dir / first).string());
        ExpectRead(w, (dir / second).string());
    }
}

TEST_F(KeptFiles, AnAllPagesImageExportWritesEveryPageOrNone) {
    // Four pages; the last holds far more than the others, so that a disk
    // with room for the small pages fills at the last one.
    for (int p = 1; p < 4; ++p)
        fx.view.AllocatePage(0, p, true, 0, 0);
    for (int p = 0; p < 3; ++p)
        fx.view.PageSets[0].at(static_cast<size_t>(p)).at(2).at(1) = TScoreFixture::Cell("5");
    const char* const dense[] = {"1", "2", "3", "5", "6", "7", "|"};
    for (size_t r = 0; r < 6; ++r)
        for (size_t c = 0; c < 16; ++c)
            fx.view.PageSets[0].at(3).at(r).at(c) = TScoreFixture::Cell(dense[(r * 5 + c * 3) % 7]);
    TExportOptions o;
    o.Width = 1400;
    o.InColor = true;
    const std::string chosen = (dir / "page.jpg").string();
    std::vector<std::string> written = ExportImages(fx.view, chosen, o);
    ASSERT_EQ(written.size(), 4u) << Listing(dir);
    std::uintmax_t small = 0;
    for (int i = 0; i < 3; ++i)
        small = std::max(small, fs::file_size(written[static_cast<size_t>(i)]));
    const std::uintmax_t large = fs::file_size(written[3]);
    ASSERT_GT(large, small + 2048) << Listing(dir);
    for (const std::string& f : written)
        std::ofstream(f, std::ios::binary) << "old page";

    messages.clear();
    std::vector<std::string> again;
    {
        tqtest::FileSizeLimit full((small + large) / 2);
        again = ExportImages(fx.view, chosen, o);
    }
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(messages, (std::vector<int>{2701, sidNoPageImageWritten})) << Listing(dir);
    for (const std::string& f : written)
        EXPECT_TRUE(Read(f) == "old page") << f << " was written\n" << Listing(dir);
    EXPECT_EQ(Names(dir).size(), 4u) << "no temporary left\n" << Listing(dir);

    // with room, every page is new, each a JPEG image
    messages.clear();
    ASSERT_EQ(ExportImages(fx.view, chosen, o).size(), 4u) << Listing(dir);
    for (const std::string& f : written)
        EXPECT_NE(Reader("image", f).find("JPEG image data"), std::string::npos) << f;
    EXPECT_EQ(messages, std::vector<int>{2701});
}

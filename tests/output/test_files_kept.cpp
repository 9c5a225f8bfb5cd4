// Every writer of a file keeps the folder the user's: a writer killed halfway
// leaves nothing for good, a writer at work is never robbed of its temporary,
// a long legal name and a name that is not UTF-8 are written as chosen, and a
// multi-page image export writes every page or none. Each case runs the
// writer's whole command and reads the files back with an independent reader;
// a failure lists the folder.
#include <gtest/gtest.h>

#include <QPrinter>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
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
    std::vector<std::string> extras; // the extra text of each message
    std::vector<std::string> bookScores;
    void SetUp() override {
        fs::create_directories(dir);
        fx.Row(0, "\"Spring\"");
        fx.Row(2, "\"1=C\" 1 2 3 5 | 6 5 3 - |]");
        fx.view.FileName = (dir / "song.mus").string();
        frmPlay = &play;
        SetMessageByIdHandler([this](TMsgButtons, int id, const std::string& extra, TMsgKind) {
            messages.push_back(id);
            extras.push_back(extra);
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

namespace {

// What a step of a set's commit does, set by a test: the step at which it
// acts and what it does there.
int gActAtStep = -1;
std::function<void()> gStepAction;

void ActAtStep(int step) {
    if (step == gActAtStep && gStepAction)
        gStepAction();
}

bool IsJpeg(const std::string& bytes) { return bytes.rfind("\xFF\xD8\xFF", 0) == 0; }

} // namespace

// An export of every page whose pages cannot all go in place changes no page:
// a page name taken by a folder, or too long for the folder (the export's
// pages 10 and on of a 253-byte name, each one byte longer than pages 1 to
// 9), is refused before anything is drawn; a folder that takes a page's name
// only when the pages are renamed in puts every page renamed before it back.
// Each case: every old page byte for byte, no new page, nothing left beside
// them, and 4412 naming the page.
TEST_F(KeptFiles, AnAllPagesExportThatCannotPutAPageInPlaceChangesNoPage) {
    for (int p = 1; p < 10; ++p) {
        fx.view.AllocatePage(0, p, true, 0, 0);
        fx.view.PageSets[0].at(static_cast<size_t>(p)).at(2).at(1) = TScoreFixture::Cell("5");
    }
    std::string chinese; // 83 characters of three bytes: 249 bytes, 253 with ".jpg"
    for (int i = 0; i < 83; ++i)
        chinese += "\xE6\x98\xA5";
    struct Case {
        const char* name;
        std::string chosen;  // the name the user gives
        std::set<int> old;   // pages with a file of the user's before the export
        int folderAt;        // the page whose name a folder takes
        bool atItsRename;    // the folder comes only when that page is renamed in
        int failed;          // the page the message names
    };
    const std::vector<Case> cases = {
        {"a folder named like page 3", "page.jpg", {1, 2, 4, 5, 6, 7, 8, 9, 10}, 3, false, 3},
        {"a 253-byte Chinese name", chinese + ".jpg", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, false, 10},
        {"a folder at page 7's name as the pages go in", "page.jpg", {1, 2, 3, 5, 8, 9, 10}, 7, true, 7},
    };
    TExportOptions o;
    o.Width = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string chosen = (dir / c.chosen).string();
        const std::vector<std::string> pages = ExportFileNames(chosen, 10);
        for (int p : c.old)
            std::ofstream(pages[size_t(p - 1)], std::ios::binary) << "old page " << p;
        if (c.folderAt > 0 && !c.atItsRename)
            fs::create_directory(pages[size_t(c.folderAt - 1)]);
        const std::vector<std::string> before = Names(dir);
        if (c.atItsRename) {
            // the second names of the old pages come first, then the renames
            gActAtStep = int(c.old.size()) + c.folderAt - 1;
            gStepAction = [&] { fs::create_directory(pages[size_t(c.folderAt - 1)]); };
            TAtomicFileSet::SetStepWatcher(ActAtStep);
        }
        messages.clear();
        const std::vector<std::string> written = ExportImages(fx.view, chosen, o);
        TAtomicFileSet::SetStepWatcher(nullptr);
        EXPECT_TRUE(written.empty());
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), sidNoPageImageWritten);
        EXPECT_EQ(extras.back(), "10\n" + pages[size_t(c.failed - 1)]);
        std::error_code ec; // a name too long for the folder is no file
        for (int p = 1; p <= 10; ++p) {
            const std::string& page = pages[size_t(p - 1)];
            if (c.old.count(p))
                EXPECT_TRUE(Read(page) == "old page " + std::to_string(p)) << "page " << p << " is not the old one";
            else if (p == c.folderAt)
                EXPECT_TRUE(fs::is_directory(page, ec)) << page;
            else
                EXPECT_FALSE(fs::exists(page, ec)) << "a new page " << p;
        }
        std::vector<std::string> after = before;
        if (c.atItsRename)
            after.push_back(fs::path(pages[size_t(c.folderAt - 1)]).filename().string());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(Names(dir), after) << Listing(dir);
    }
}

namespace {

// How one run of a writer is ended: SIGKILL at a moment of the command, or
// SIGXFSZ at a write of its data that goes past a file-size limit (the
// signal at its default, as a shell gives it).
struct TKill {
    bool atWrite = false;
    int atStep = -1;    // SIGKILL at this step of a set's commit
    double after = 0;   // seconds from the start, for SIGKILL
    unsigned limit = 0; // bytes, for SIGXFSZ
};

// Runs of a writer, each in a process of its own in the temporary folder
// given, a few at a time (the runs mostly wait for their kill), each ended as
// its TKill says: write(i) is the command of run i. Returns how many the kill
// ended (a run may finish first).
int KilledRuns(const std::function<bool(int)>& write, const std::vector<TKill>& kills, const std::string& tmpdir) {
    using Clock = std::chrono::steady_clock;
    struct Run {
        pid_t pid;
        Clock::time_point killAt;
    };
    const std::size_t atOnce = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<Run> running;
    std::size_t next = 0;
    int killed = 0;
    while (next < kills.size() || !running.empty()) {
        for (; next < kills.size() && running.size() < atOnce; ++next) {
            const TKill& k = kills[next];
            const pid_t pid = fork();
            if (pid == 0) {
                setenv("TMPDIR", tmpdir.c_str(), 1);
                if (k.atWrite) {
                    std::signal(SIGXFSZ, SIG_DFL);
                    rlimit noCore{0, 0};
                    setrlimit(RLIMIT_CORE, &noCore);
                    rlimit small{};
                    getrlimit(RLIMIT_FSIZE, &small);
                    small.rlim_cur = k.limit;
                    setrlimit(RLIMIT_FSIZE, &small);
                }
                if (k.atStep >= 0) {
                    gActAtStep = k.atStep;
                    gStepAction = [] { ::raise(SIGKILL); };
                    TAtomicFileSet::SetStepWatcher(ActAtStep);
                }
                _exit(write(int(next)) ? 0 : 1);
            }
            // a run that the limit does not end is ended after a minute
            const double after = k.atWrite || k.atStep >= 0 ? 60.0 : k.after;
            running.push_back({pid, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(after))});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            pid_t ended = waitpid(it->pid, &status, WNOHANG);
            if (ended == 0 && Clock::now() >= it->killAt) {
                kill(it->pid, SIGKILL);
                ended = waitpid(it->pid, &status, 0);
            }
            if (ended != it->pid) {
                ++it;
                continue;
            }
            killed += WIFSIGNALED(status) ? 1 : 0;
            it = running.erase(it);
        }
    }
    return killed;
}

// The names in a folder that look like a writer's temporary: ".NAME.XXXXXX".
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const std::string& n : Names(dir))
        if (n.size() > 8 && n[0] == '.' && n[n.size() - 7] == '.')
            found.push_back(n);
    return found;
}

std::vector<std::string> PrivateFolders(const fs::path& tmpdir) {
    std::vector<std::string> found;
    for (const std::string& n : Names(tmpdir))
        if (n.rfind("tonquill-", 0) == 0)
            found.push_back(n);
    return found;
}

} // namespace

// Each writer, and an image export of every page of a four-page score, is
// killed 30 times in a process of its own, each time writing a file of its own
// name: half of the kills come at a random moment of the command, half at the
// write that passes a random place of its data. The image export writes over
// four old pages each time, and is also killed at each step of putting its
// pages in place (the second names of the old pages, each rename, each
// second name's removal). A start of the program then leaves only whole
// files: no temporary beside them, no private folder of a killed process,
// and every export's pages all old or all new. What is not
// theirs stays: a writer at work in another process keeps its temporary and
// its folder and then renames it, and a file that only looks like a
// temporary is kept.
TEST_F(KeptFiles, AStartAfterThirtyKillsOfEachWriterLeavesNothingBehind) {
    for (int p = 1; p < 4; ++p) {
        fx.view.AllocatePage(0, p, true, 0, 0);
        fx.view.PageSets[0].at(static_cast<size_t>(p)).at(2).at(1) = TScoreFixture::Cell("5");
    }
    std::vector<Writer> writers = Writers();
    writers.push_back({"image export of every page", ".jpg", "JPEG", [](KeptFiles& t, const std::string& path) {
                           TExportOptions o;
                           o.Width = 400;
                           return ExportImages(t.fx.view, path, o).size() == 4;
                       }});
    const std::size_t pageSet = writers.size() - 1;
    // The pages of image export run i, and what each held before it.
    const auto setPages = [&](std::size_t i) {
        return ExportFileNames((dir / ("w" + std::to_string(pageSet) + "-" + std::to_string(i) + ".jpg")).string(), 4);
    };
    const auto oldPage = [](std::size_t i, std::size_t p) {
        return "old page " + std::to_string(p + 1) + " of run " + std::to_string(i);
    };
    // 4 second names, 4 renames, 4 removals of second names, the journal
    constexpr int kSetSteps = 13;
    const fs::path tmpdir = tmp / "tmpdir", home = tmp / "home";
    fs::create_directories(tmpdir);
    fs::create_directories(home);
    std::mt19937 rng(77);
    std::string figures;
    for (std::size_t k = 0; k < writers.size(); ++k) {
        const Writer& w = writers[k];
        // How long one whole command takes here (once warm), and how large
        // its largest file is, for the moments of the kills.
        const fs::path timed = tmp / ("timed" + std::to_string(k));
        fs::create_directories(timed);
        double took = 0;
        for (int run = 0; run < 2; ++run) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(w.run(*this, (timed / (std::string("out") + w.extension)).string())) << w.name;
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::uintmax_t largest = 16;
        for (const auto& e : fs::directory_iterator(timed))
            largest = std::max(largest, e.file_size());
        // Half of the kills at a random moment of the command, half at a
        // write at a random place of its data.
        std::vector<TKill> kills(30);
        for (std::size_t i = 0; i < kills.size(); ++i) {
            kills[i].atWrite = i % 2 == 1;
            kills[i].after = std::uniform_real_distribution<double>(0, 1.2 * took)(rng);
            kills[i].limit = unsigned(rng() % largest);
        }
        if (k == pageSet) {
            for (int step = 0; step < kSetSteps; ++step)
                kills.push_back({false, step, 0, 0});
            for (std::size_t i = 0; i < kills.size(); ++i)
                for (std::size_t p = 0; p < 4; ++p)
                    std::ofstream(setPages(i)[p], std::ios::binary) << oldPage(i, p);
        }
        const auto loopStart = std::chrono::steady_clock::now();
        const int killed = KilledRuns(
            [&](int i) {
                return w.run(*this, (dir / ("w" + std::to_string(k) + "-" + std::to_string(i) + w.extension)).string());
            },
            kills, tmpdir.string());
        const double loop = std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
        figures += std::string("\n  ") + w.name + ": " + std::to_string(killed) + " of " +
                   std::to_string(kills.size()) + " killed, " +
                   std::to_string(took * 1000).substr(0, 6) + " ms a command, " +
                   std::to_string(loop * 1000).substr(0, 6) + " ms the runs";
        EXPECT_GE(killed, 15) << w.name;
    }
    std::uintmax_t leftBytes = 0;
    const std::vector<std::string> left = Temporaries(dir);
    for (const std::string& n : left)
        leftBytes += fs::file_size(dir / n);
    const std::size_t deadFolders = PrivateFolders(tmpdir).size();
    EXPECT_GE(left.size(), 15u * writers.size()) << "the kills left their temporaries\n" << Listing(dir);
    EXPECT_GE(deadFolders, 15u * writers.size()) << "the kills left their private folders";

    // Not theirs: a file that only looks like a temporary, and a writer at work.
    const fs::path lookalike = dir / ".song.mus.AbC123";
    std::ofstream(lookalike, std::ios::binary) << "not a temporary of ours";
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const std::string liveTarget = (dir / "live.mus").string();
    const pid_t live = fork();
    if (live == 0) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        TAtomicFileWriter writer(liveTarget);
        bool ok = writer.Open() && writer.Write(std::string(2 << 20, 'x'));
        if (ok)
            std::fflush(writer.Stream());
        char c = ok ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        _exit(ok && writer.Commit() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    const std::vector<std::string> liveFolders = [&] {
        std::vector<std::string> f;
        for (const std::string& n : PrivateFolders(tmpdir))
            if (n.rfind("tonquill-" + std::to_string(live) + "-", 0) == 0)
                f.push_back(n);
        return f;
    }();
    ASSERT_EQ(liveFolders.size(), 1u);

    tqtest::ProgramProcess program(home.string(), tmpdir.string(), (tmp / "program.log").string());
    ASSERT_GT(program.Pid(), 0);
    const std::string own = "tonquill-" + std::to_string(program.Pid()) + "-";
    const bool swept = tqtest::WaitFor(
        [&] {
            const auto folders = PrivateFolders(tmpdir);
            return Temporaries(dir).size() == 2 && folders.size() == 2 &&
                   std::any_of(folders.begin(), folders.end(), [&](const std::string& n) { return n.rfind(own, 0) == 0; });
        },
        120);
    EXPECT_TRUE(swept) << Listing(dir) << "\n" << Listing(tmpdir);
    // Every export's four pages: all the old ones, byte for byte, or all new
    // images.
    int wholeSets = 0, newSets = 0;
    const std::size_t sets = 30 + kSetSteps;
    for (std::size_t i = 0; i < sets; ++i) {
        int olds = 0, news = 0;
        for (std::size_t p = 0; p < 4; ++p) {
            const std::string bytes = Read(setPages(i)[p]);
            olds += bytes == oldPage(i, p) ? 1 : 0;
            news += IsJpeg(bytes) ? 1 : 0;
        }
        wholeSets += olds == 4 || news == 4 ? 1 : 0;
        newSets += news == 4 ? 1 : 0;
        EXPECT_TRUE(olds == 4 || news == 4) << "export run " << i << ": " << olds << " old pages, " << news
                                            << " new\n" << Listing(dir);
    }
    figures += "\n  image export sets after the start: " + std::to_string(wholeSets) + " of " +
               std::to_string(sets) + " whole (" + std::to_string(newSets) + " all new)";
    const std::vector<std::string> kept = Temporaries(dir);
    EXPECT_NE(std::find(kept.begin(), kept.end(), lookalike.filename().string()), kept.end()) << Listing(dir);
    EXPECT_TRUE(fs::exists(tmpdir / liveFolders[0])) << "the live writer's folder stays";
    for (const std::string& n : Names(dir))
        EXPECT_TRUE(n[0] != '.' || n == lookalike.filename().string() || n.rfind(".live.mus.", 0) == 0) << n;

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer at work finished";
    EXPECT_EQ(fs::file_size(liveTarget), 2u << 20);
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);

    // The program ends on SIGTERM as a close does: its own folder goes too.
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const int ended = program.WaitEnd(60);
    EXPECT_TRUE(ended != -1 && WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
    for (const std::string& n : PrivateFolders(tmpdir))
        EXPECT_NE(n.rfind(own, 0), 0u) << "the program's folder stays after its end";
    if (tqtest::FiguresWanted())
        std::cout << "[ figures  ] before the start: " << left.size() << " temporaries (" << leftBytes
                  << " bytes), " << deadFolders << " private folders of killed processes; after: "
                  << Temporaries(dir).size() - 1 << " and " << PrivateFolders(tmpdir).size() - 1 << figures << "\n";
}

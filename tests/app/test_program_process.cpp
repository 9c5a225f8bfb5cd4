// The program as a process among others: the signals that end it from
// outside end it as a close does, and a write past the process's file-size
// limit fails as on a full disk instead of killing it. Each runs in a process
// of its own: the program itself, or a child of the test that starts it the
// way the program does.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>

#include "app/frmTQMain.h"
#include "lang/frmTQMessage.h"
#include "lang/modTQPref.h"
#include "model/modTQBinFile.h"
#include "model/modTQRecovery.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasFolderOf(const fs::path& tmpdir, int pid) {
    const std::string lead = "tonquill-" + std::to_string(pid) + "-";
    for (const std::string& n : Names(tmpdir))
        if (n.rfind(lead, 0) == 0)
            return true;
    return false;
}

} // namespace

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program as a close does: it
// exits normally, having written its settings, and its private temporary
// folder is gone.
TEST(ProgramProcess, EndSignalsEndTheProgramAsACloseDoes) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        tqtest::TempDir tmp;
        const fs::path home = tmp / "home", tmpdir = tmp / "tmp";
        fs::create_directories(home);
        fs::create_directories(tmpdir);
        tqtest::ProgramProcess program(home.string(), tmpdir.string(), (tmp / "log").string());
        ASSERT_GT(program.Pid(), 0);
        ASSERT_TRUE(tqtest::WaitFor([&] { return HasFolderOf(tmpdir, program.Pid()); }, 120))
            << "the program did not start\n"
            << Bytes(tmp / "log");
        fs::remove(home / "TQ.ini");
        ASSERT_EQ(kill(program.Pid(), sig), 0);
        const int status = program.WaitEnd(120);
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "killed by the signal" : "exit status " + std::to_string(WEXITSTATUS(status)));
        for (const std::string& n : Names(tmpdir))
            EXPECT_NE(n.rfind("tonquill-", 0), 0u) << "left behind: " << n;
        EXPECT_TRUE(fs::exists(home / "TQ.ini")) << "the settings written as at a close";
    }
}

// The program killed outright (SIGKILL, or a crash) cannot tidy up: its
// private folder, with an undo snapshot in it, stays until the next start of
// the program, which removes it.
TEST(ProgramProcess, AStartRemovesTheFolderOfAKilledRun) {
    tqtest::TempDir tmp;
    const fs::path home = tmp / "home", tmpdir = tmp / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmpdir);
    std::string killedFolder;
    {
        tqtest::ProgramProcess killed(home.string(), tmpdir.string(), (tmp / "killed.log").string());
        ASSERT_GT(killed.Pid(), 0);
        ASSERT_TRUE(tqtest::WaitFor([&] { return HasFolderOf(tmpdir, killed.Pid()); }, 120))
            << "the program did not start\n"
            << Bytes(tmp / "killed.log");
        for (const std::string& n : Names(tmpdir))
            if (n.rfind("tonquill-" + std::to_string(killed.Pid()) + "-", 0) == 0)
                killedFolder = n;
        std::ofstream(tmpdir / killedFolder / "UDO1234.TMP", std::ios::binary) << std::string(4096, 's');
        ASSERT_EQ(kill(killed.Pid(), SIGKILL), 0);
        const int status = killed.WaitEnd(60);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
    }
    ASSERT_TRUE(fs::exists(tmpdir / killedFolder / "UDO1234.TMP")) << "a kill leaves the folder";

    tqtest::ProgramProcess next(home.string(), tmpdir.string(), (tmp / "next.log").string());
    ASSERT_GT(next.Pid(), 0);
    EXPECT_TRUE(tqtest::WaitFor([&] { return HasFolderOf(tmpdir, next.Pid()) && !fs::exists(tmpdir / killedFolder); },
                                120))
        << "left behind: " << killedFolder << "\n"
        << Bytes(tmp / "next.log");
    ASSERT_EQ(kill(next.Pid(), SIGTERM), 0);
    const int status = next.WaitEnd(120);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& n : Names(tmpdir))
        EXPECT_NE(n.rfind("tonquill-", 0), 0u) << "left behind: " << n;
}

namespace {

// Ends the child with code, leaving nothing of its own behind.
[[noreturn]] void Leave(int code, const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (const char* home = std::getenv("TONQUILL_HOME"))
        fs::remove_all(home, ec);
    TQRemovePrivateTempFolder();
    std::_Exit(code);
}

// Message boxes recorded with what the folder held while each was up.
struct TFolderAtBox : TMessageRecorder {
    fs::path folder;
    std::vector<std::vector<std::string>> held;
    TMessageResult Show(const TMessageRequest& request) override {
        held.push_back(Names(folder));
        return TMessageRecorder::Show(request);
    }
};

// In the child: the program started as it starts, a score saved, then a save
// of a larger score past the file-size limit. Exits 0 when the save failed
// with the write error and the old file is whole, with nothing beside it
// already while the error box is up; another code tells what went wrong.
[[noreturn]] void SaveAboveTheFileSizeLimit() {
    const tqtest::TempDir scores;
    const std::string path = (scores / "song.mus").string();
    std::signal(SIGXFSZ, SIG_DFL); // what a shell gives a program
    TFolderAtBox rec;
    rec.folder = scores.path();
    SetMessageBoxes(&rec);
    std::unique_ptr<TfrmMainTQ> w(StartTonquill());
    QApplication::processEvents();
    auto& cells = w->PageSets[0].at(0);
    cells.at(1).at(1) = TScoreFixture::Cell("1");
    w->SetModified(true);
    w->OnAskSaveFileName = [path](const std::string&) { return path; };
    w->mitSaveAs->trigger();
    const std::string old = Bytes(path);
    if (old.empty() || w->Modified)
        Leave(2, scores.path());
    // Ten more pages of notes: the file grows past the limit.
    for (int p = 1; p <= 10; ++p) {
        w->AllocatePage(0, p, true, 0, 0);
        for (int r = 0; r < w->Rows; ++r)
            for (int c = 0; c < w->Cols; ++c)
                w->PageSets[0].at(size_t(p)).at(size_t(r)).at(size_t(c)) = TScoreFixture::Cell("5");
    }
    w->PageCount = 11;
    w->SetModified(true);
    rec.Clear();
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old.size() + 64;
    setrlimit(RLIMIT_FSIZE, &limit);
    w->mitSave->trigger();
    if (rec.shown.empty() || rec.shown.front().id != 1043)
        Leave(3, scores.path());
    if (Bytes(path) != old)
        Leave(4, scores.path());
    if (Names(fs::path(path).parent_path()) != std::vector<std::string>{fs::path(path).filename().string()})
        Leave(5, scores.path()); // a temporary left beside it
    if (!w->Modified)
        Leave(6, scores.path());
    if (rec.held.front() != std::vector<std::string>{fs::path(path).filename().string()})
        Leave(7, scores.path()); // the temporary still there while the box was up
    Leave(0, scores.path());
}

} // namespace

// A save past the file-size limit (ulimit -f) fails as on a full disk: the
// write error 1043, the old file whole, nothing beside it (from the moment
// the error box shows), the edit still unsaved in the window; the program is
// not killed.
TEST(ProgramProcess, ASavePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SaveAboveTheFileSizeLimit(), ::testing::ExitedWithCode(0), "");
}

namespace {

constexpr const char* kTogetherFile = "TQ_SAVE_TOGETHER_FILE";
constexpr const char* kTogetherNote = "TQ_SAVE_TOGETHER_NOTE";
constexpr int kOrders = 3, kAnswers = 4; // the window's descriptors from and to the test

// The note at (1, 1) of the score a file holds, as a fresh reader reads it.
int NoteInFile(const std::string& path) {
    TScoreFixture score(12, 4);
    TCurrentScore current(&score.Score());
    if (!LoadBinaryScore(path, &score.Score(), true))
        return -1;
    return score.Score().PageSets[0].at(0).at(1).at(1).Note;
}

// Every box is answered Cancel, and remembered.
struct TCancelledBoxes : TMessageBoxes {
    std::vector<int> shown;
    TMessageResult Show(const TMessageRequest& request) override {
        shown.push_back(request.id);
        return {mrCancel, false};
    }
};

// One of the windows of TwoWindowsThatSaveOneFileTogetherNeverBothSave, as a
// process of its own. It is run by that test only.
struct TWindowProcess {
    pid_t pid = -1;
    int orders = -1, answers = -1;
    TWindowProcess(const std::string& file, char note, const fs::path& log) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        // Away from the numbers the child is given, so that its copies are
        // the only ones it keeps.
        const int childIn = ::fcntl(in[0], F_DUPFD_CLOEXEC, 10), childOut = ::fcntl(out[1], F_DUPFD_CLOEXEC, 10);
        for (int fd : {in[0], out[1]})
            ::close(fd);
        orders = in[1];
        answers = out[0];
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0)
                env.emplace_back(*e);
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        env.push_back(std::string(kTogetherFile) + "=" + file);
        env.push_back(std::string(kTogetherNote) + "=" + note);
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string exe = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=ProgramProcess.DISABLED_OneOfTwoWindowsThatSaveOneFile";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, childIn, kOrders);
        posix_spawn_file_actions_adddup2(&files, childOut, kAnswers);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        if (posix_spawn(&pid, exe.c_str(), &files, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&files);
        ::close(childIn);
        ::close(childOut);
    }
    void Order(char c) const { (void)!::write(orders, &c, 1); }
    char Answer() const {
        char c = 0;
        return ::read(answers, &c, 1) == 1 ? c : '-';
    }
    // Ends the window (its orders end) and returns its wait status.
    int End() {
        ::close(orders);
        ::close(answers);
        int status = -1;
        if (pid > 0)
            ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    ~TWindowProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            End();
        }
    }
};

} // namespace

// The window of one of two processes: on 'o' it opens the file, on 's' it puts
// its note at (1, 1) and saves (Ctrl+S), answering S (saved), Q (the question
// whether to replace a file changed on disk came, answered Cancel) or F.
TEST(ProgramProcess, DISABLED_OneOfTwoWindowsThatSaveOneFile) {
    const char* file = std::getenv(kTogetherFile);
    const char* note = std::getenv(kTogetherNote);
    ASSERT_TRUE(file && note) << "run by TwoWindowsThatSaveOneFileTogetherNeverBothSave";
    TCancelledBoxes boxes;
    SetMessageBoxes(&boxes);
    std::unique_ptr<TfrmMainTQ> w(StartTonquill());
    QApplication::processEvents();
    char order = 0;
    while (::read(kOrders, &order, 1) == 1) {
        char answer = 'F';
        if (order == 'o') {
            w->SetModified(false); // the edit of a save refused before is dropped
            w->OpenFromPath(file);
            answer = w->FileName == file && !w->Modified ? 'o' : 'F';
        } else if (order == 's') {
            w->PageSets[0].at(0).at(1).at(1) = TScoreFixture::Cell(std::string(1, note[0]));
            w->SetModified(true);
            boxes.shown.clear();
            w->mitSave->trigger();
            if (boxes.shown.empty() && !w->Modified)
                answer = 'S';
            else if (boxes.shown == std::vector<int>{4410} && w->Modified)
                answer = 'Q';
        }
        (void)!::write(kAnswers, &answer, 1);
    }
    w.reset();
    SetMessageBoxes(nullptr);
}

// Two windows, each in a process of its own, have one file open and save it
// at the same moment, many times: never do both say the file is saved while
// it holds one edit. One saves; the other is asked whether to replace the
// file that changed on disk meanwhile (and is answered Cancel).
TEST(ProgramProcess, TwoWindowsThatSaveOneFileTogetherNeverBothSave) {
    tqtest::TempDir tmp;
    const std::string path = (tmp / "song.mus").string();
    std::string first;
    {
        TScoreFixture score(12, 4);
        TCurrentScore current(&score.Score());
        score.Row(1, "~ 1");
        ASSERT_TRUE(SaveBinaryScore(path, &score.Score(), true));
        first = Bytes(path);
    }
    TWindowProcess windows[] = {{path, '3', tmp / "window3.log"}, {path, '6', tmp / "window6.log"}};
    const char notes[] = {'3', '6'};
    for (const TWindowProcess& w : windows)
        ASSERT_GT(w.pid, 0);
    constexpr int kRounds = 12;
    int bothSaved = 0, oneSaved = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(WriteFileAtomic(path, first));
        for (const TWindowProcess& w : windows)
            w.Order('o');
        for (const TWindowProcess& w : windows)
            ASSERT_EQ(w.Answer(), 'o') << Bytes(tmp / "window3.log") << Bytes(tmp / "window6.log");
        for (const TWindowProcess& w : windows)
            w.Order('s');
        const char said[] = {windows[0].Answer(), windows[1].Answer()};
        const int note = NoteInFile(path);
        bothSaved += said[0] == 'S' && said[1] == 'S';
        oneSaved += (said[0] == 'S') != (said[1] == 'S');
        EXPECT_FALSE(said[0] == 'S' && said[1] == 'S') << "both said saved; the file holds " << char(note);
        for (int k = 0; k < 2; ++k) {
            if (said[k] == 'S') {
                EXPECT_EQ(note, notes[k]) << "the saved edit is in the file";
                EXPECT_EQ(said[1 - k], 'Q') << "the other window was asked";
            }
        }
        EXPECT_TRUE(said[0] == 'S' || said[1] == 'S') << said[0] << said[1];
    }
    for (TWindowProcess& w : windows) {
        const int status = w.End();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    if (tqtest::FiguresWanted())
        std::cout << "[ figures  ] " << kRounds << " rounds of two saves at once: " << bothSaved
                  << " where both said saved, " << oneSaved << " where one saved and the other was asked\n";
}

namespace {

// How a run whose score holds an unsaved note ends.
enum class TEnding { Signal, SignalWhileTheQuitBoxIsOpen, QuitWithoutSaving };

// In the child: the program started as it starts, with a score named
// song.mus and a note written into it at column 2, row 3 and not saved
// (unless edit is false), then the run ended while its event loop runs: by
// the signal, by the signal while the "save before quit?" box is open, or by
// a close answered with Don't Save. Exits 0 when the program ended by itself
// and a recovery copy, read back with the score reader, holds the note under
// the score's name, exactly when the note was unsaved and no one was asked;
// another code tells what went wrong.
[[noreturn]] void EndARun(int sig, TEnding ending, bool edit) {
    const fs::path home = std::getenv("TONQUILL_HOME");
    std::ofstream(PrefFileName()) << "[Pref]\nUseChinese=0\nnoAskMusicFont=1\n";
    TMessageRecorder rec;
    SetMessageBoxes(&rec);
    TMessageDialogBoxes dialogs;
    std::unique_ptr<TfrmMainTQ> w(StartTonquill());
    QApplication::processEvents(); // the first paint's start-up work
    const std::string name = (home / "song.mus").string();
    const TCell note = TScoreFixture::Cell("W:3@1");
    w->FileName = name;
    if (edit) {
        w->PageSets[0].at(0).at(3).at(2) = note;
        w->SetModified(true);
    }
    QTimer watch;
    switch (ending) {
    case TEnding::Signal:
        QTimer::singleShot(0, [sig] { ::kill(::getpid(), sig); });
        break;
    case TEnding::SignalWhileTheQuitBoxIsOpen:
        SetMessageBoxes(&dialogs); // the real box, which waits for an answer
        QObject::connect(&watch, &QTimer::timeout, [&watch, sig] {
            if (qobject_cast<TfrmMsgYNC*>(QApplication::activeModalWidget())) {
                watch.stop();
                ::kill(::getpid(), sig);
            }
        });
        watch.start(20);
        QTimer::singleShot(0, [&w] { w->close(); });
        break;
    case TEnding::QuitWithoutSaving:
        rec.Answer(mrNo);
        QTimer::singleShot(0, [&w] { w->close(); });
        break;
    }
    if (QApplication::exec() != 0)
        Leave(2, home);
    const TRecoveryCopy copy = OldestRecoveryCopy();
    const bool copyWanted = edit && ending != TEnding::QuitWithoutSaving;
    if (!copyWanted)
        Leave(copy.score.empty() ? 0 : 3, home);
    if (copy.score.empty())
        Leave(4, home);
    if (copy.name != name)
        Leave(5, home);
    TScoreFixture read;
    if (!LoadBinaryScore(copy.score, &read.Score(), false))
        Leave(6, home);
    const TCell& kept = read.Score().PageSets[0].at(0).at(3).at(2);
    if (kept.cellType != note.cellType || kept.Note != note.Note || kept.yAdj != note.yAdj ||
        read.Score().PageSets[0].size() != w->PageSets[0].size())
        Leave(7, home);
    Leave(0, home);
}

} // namespace

// A score with unsaved changes is not lost when the program is ended from
// outside: whichever of the four signals ends it, also while the "save
// before quit?" box waits for an answer, the score is kept as a recovery copy
// in the user folder. A run with nothing unsaved, and a quit where the user
// chose not to save, leave no copy.
TEST(ProgramProcess, AnUnsavedScoreEndedFromOutsideIsKeptAsARecoveryCopy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int sig;
        TEnding ending;
        bool edit;
    } cases[] = {
        {SIGTERM, TEnding::Signal, true},
        {SIGHUP, TEnding::Signal, true},
        {SIGINT, TEnding::Signal, true},
        {SIGQUIT, TEnding::Signal, true},
        {SIGTERM, TEnding::SignalWhileTheQuitBoxIsOpen, true},
        {SIGHUP, TEnding::SignalWhileTheQuitBoxIsOpen, true},
        {SIGTERM, TEnding::Signal, false},
        {0, TEnding::QuitWithoutSaving, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sig ? strsignal(c.sig) : "no signal") + ", ending " +
                     std::to_string(int(c.ending)) + (c.edit ? ", unsaved note" : ", nothing unsaved"));
        EXPECT_EXIT(EndARun(c.sig, c.ending, c.edit), ::testing::ExitedWithCode(0), "");
    }
}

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
#include <iterator>
#include <memory>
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

// In the child: the program started as it starts, a score saved, then a save
// of a larger score past the file-size limit. Exits 0 when the save failed
// with the write error and the old file is whole; another code tells what
// went wrong.
[[noreturn]] void SaveAboveTheFileSizeLimit() {
    const tqtest::TempDir scores;
    const std::string path = (scores / "song.mus").string();
    std::signal(SIGXFSZ, SIG_DFL); // what a shell gives a program
    TMessageRecorder rec;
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
    Leave(0, scores.path());
}

} // namespace

// A save past the file-size limit (ulimit -f) fails as on a full disk: the
// write error 1043, the old file whole, nothing beside it, the edit still
// unsaved in the window; the program is not killed.
TEST(ProgramProcess, ASavePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SaveAboveTheFileSizeLimit(), ::testing::ExitedWithCode(0), "");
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

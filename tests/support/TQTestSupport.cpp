/*
 * Supplies the helpers the test programs share. These are a self-removing temporary folder, a
 * scoped file-size limit, a child process running the Tonquill program with its own environment, a
 * polling wait, memory readings from /proc, shell commands, and lists of MIDI files. The song
 * lists are function-local statics filled by a lambda on the first call. Each list writes into a
 * static TempDir that lives until the process ends, so the returned paths stay valid for the whole
 * run. Output meant for people is gated by environment variables, and RunAllTests wraps gtest so
 * that under CI a skip fails the run.
 */
#include "tests/support/TQTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <chrono>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tqtest {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // Names combine the pid with a random number. create_directory returns false when the name
        // already exists, so the loop keeps trying fresh names until one is new.
        path_ = base / ("tqtest-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(path_, ec))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    // SIGXFSZ is ignored before the limit is lowered, so a write past the limit returns an error
    // instead of ending the process. Only the soft limit changes and the hard limit is kept, which
    // lets the destructor raise it back.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    old_cur_ = old.rlim_cur;
    old_max_ = old.rlim_max;
    rlimit small = old;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit old{};
    old.rlim_cur = old_cur_;
    old.rlim_max = old_max_;
    // The limit is lifted before the old handler returns, so no write in between can raise SIGXFSZ
    // under that handler.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler_);
}

ProgramProcess::ProgramProcess(const std::string& home, const std::string& tmpdir, const std::string& log) {
    const std::string program = (ProgramFolder() / "Tonquill").string();
    std::vector<std::string> env;
    // The three variables set below are dropped from the inherited environment, so each occurs
    // exactly once with this process's values.
    for (char** e = environ; *e; ++e) {
        const std::string var(*e);
        if (var.rfind("TONQUILL_HOME=", 0) != 0 && var.rfind("TMPDIR=", 0) != 0 &&
            var.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(var);
    }
    // The leak check of a whole program's run is not what these runs are for.
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    // An existing ASAN_OPTIONS keeps its options with detect_leaks=0 appended. The loop breaks
    // right after erase because the iterator is no longer valid.
    for (auto it = env.begin(); it != env.end(); ++it)
        if (it->rfind("ASAN_OPTIONS=", 0) == 0) {
            asan = *it + ":detect_leaks=0";
            env.erase(it);
            break;
        }
    env.push_back(asan);
    env.push_back("TONQUILL_HOME=" + home);
    env.push_back("TMPDIR=" + tmpdir);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // envp points into the strings held by env, so env must not change until posix_spawn has
    // returned.
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Standard input reads /dev/null, standard output creates or truncates log with mode 0600, and
    // standard error duplicates it. Both streams therefore land in one file in write order.
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    // posix_spawn takes the path as given, with no PATH search. On failure pid_ stays -1, so Pid
    // reports it and the destructor does nothing.
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv, envp.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&files);
}

ProgramProcess::~ProgramProcess() {
    // WaitEnd(0) reaps a child that has already ended. A child that is still running is killed and
    // then waited on for up to 30 seconds, so it is not left as a zombie.
    if (pid_ > 0 && WaitEnd(0) == -1) {
        ::kill(pid_, SIGKILL);
        WaitEnd(30);
    }
}

int ProgramProcess::WaitEnd(double seconds) {
    if (pid_ <= 0)
        return -1;
    int status = -1;
    // Polls waitpid with WNOHANG until it reports this child. With seconds 0 it asks exactly once.
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended)
        return -1;
    // pid_ is cleared once the child is reaped, so later WaitEnd calls return -1 at once and the
    // destructor never signals a pid the system may have reused.
    pid_ = -1;
    return status;
}

bool WaitFor(const std::function<bool()>& ready, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The answer is checked before the deadline, so even a zero wait asks once. Between tries
        // it sleeps 10 ms, so a wait can end slightly past the deadline.
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// field includes its colon. strtol skips the blanks after it and stops at " kB", so "VmRSS:
// 1234 kB" gives 1234. The first line starting with field is used, and the result is -1 when none
// does or the file cannot be read.
long StatusKb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

bool ResetPeakMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed blocks wait in its quarantine instead of
    // being used again, so the peak is the sanitizer's, not the program's.
    return false;
#endif
    // Writing 5 to clear_refs is the Linux request to reset the peak resident size (VmHWM). The
    // flush comes before the state check because a refused write may only show up when the buffer
    // is written.
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return bool(f);
}

std::string CommandOutput(const std::string& command, int* status) {
    std::string out;
    if (status)
        *status = -1;
    // popen runs the command through the shell and captures standard output only. Standard error
    // appears only when the command redirects it.
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose returns a wait status, not a plain exit code, so callers decode it with WIFEXITED and
    // WEXITSTATUS.
    const int rc = pclose(p);
    if (status)
        *status = rc;
    return out;
}

namespace {

std::vector<std::filesystem::path> FilesEndingIn(const std::filesystem::path& folder, const std::string& ext) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors go to ec, so a missing or unreadable folder gives an empty list. extension() includes
    // the dot, so ext is passed as ".mid". Sorting keeps the order stable from run to run.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ext)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<std::filesystem::path> OpenmsxSongs() {
    return FilesEndingIn("/usr/share/games/openttd/baseset/openmsx", ".mid");
}

std::vector<std::filesystem::path> AbcExampleSongs() {
    // abc2midi writes <name><tune number>.mid beside its input, so the examples
    // are copied into a folder of this process first.
    static const std::vector<std::filesystem::path> songs = [] {
        const std::filesystem::path examples = "/usr/share/doc/abcmidi/examples";
        const auto abcs = FilesEndingIn(examples, ".abc");
        // "command -v" prints nothing when abc2midi is not on PATH, so empty output means the tool
        // is missing.
        if (abcs.empty() || CommandOutput("command -v abc2midi").empty())
            return std::vector<std::filesystem::path>{};
        // The static TempDir outlives every test, keeping the returned paths valid. Copy failures
        // are ignored and show only as fewer .mid files.
        static TempDir folder;
        for (const auto& abc : abcs) {
            std::error_code ec;
            std::filesystem::copy_file(abc, folder / abc.filename().string(), ec);
            CommandOutput("cd '" + folder.str() + "' && abc2midi '" + abc.filename().string() + "' >/dev/null 2>&1");
        }
        return FilesEndingIn(folder.path(), ".mid");
    }();
    return songs;
}

std::vector<std::filesystem::path> TypedCorpusSongs() {
    // LilyPond is slow to start, so it reads every piece in one run; abc2midi
    // writes <name><tune number>.mid beside its input, renamed <name>.mid here.
    static const std::vector<std::filesystem::path> songs = [] {
        const std::filesystem::path corpus = SourceFolder() / "tests" / "play" / "corpus";
        if (CommandOutput("command -v lilypond").empty() || CommandOutput("command -v abc2midi").empty())
            return std::vector<std::filesystem::path>{};
        static TempDir folder;
        const std::string to = "'" + folder.str() + "'";
        std::string lys;
        for (const auto& ly : FilesEndingIn(corpus, ".ly"))
            lys += " '" + ly.string() + "'";
        // One lilypond run receives every .ly file at once and writes its .midi files into the
        // folder entered by cd.
        CommandOutput("cd " + to + " && lilypond --loglevel=ERROR" + lys + " >/dev/null 2>&1");
        for (const auto& midi : FilesEndingIn(folder.path(), ".midi")) {
            std::error_code ec;
            // Each .midi is renamed to .mid so the final FilesEndingIn lists it with the rest.
            std::filesystem::rename(midi, std::filesystem::path(midi).replace_extension(".mid"), ec);
        }
        for (const auto& abc : FilesEndingIn(corpus, ".abc")) {
            const std::string stem = abc.stem().string();
            // -o names the output after the input's stem, so each corpus .abc file gives one
            // <stem>.mid in the folder.
            CommandOutput("cd " + to + " && abc2midi '" + abc.string() + "' -o '" + stem + ".mid' >/dev/null 2>&1");
        }
        // generated.py receives the folder as its argument, and its files join the list through
        // the last FilesEndingIn.
        CommandOutput("/usr/bin/python3 '" + (corpus / "generated.py").string() + "' " + to + " 2>&1");
        return FilesEndingIn(folder.path(), ".mid");
    }();
    return songs;
}

namespace {

// Reads four bytes starting at at as a little-endian number, highest byte first in the loop: bytes
// 01 02 00 00 give 0x0201 = 513. The caller must keep at + 3 inside bytes.
uint32_t LittleEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// A WAD is a 12-byte header ("IWAD" or "PWAD", the lump count, the directory's
// offset) and a directory of 16-byte entries (offset, size, an 8-byte name
// padded with NULs). Writes each D_* lump that is a MIDI file into `into`.
void ExtractMidiLumps(const std::filesystem::path& wad, const std::filesystem::path& into) {
    std::ifstream in(wad, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || (bytes.compare(0, 4, "IWAD") != 0 && bytes.compare(0, 4, "PWAD") != 0))
        return;
    // Both values are widened to 64 bits so that count * 16 plus directory cannot wrap before the
    // comparison. The 12-byte check above covers the reads at 4 and 8.
    const uint64_t count = LittleEndian32(bytes, 4), directory = LittleEndian32(bytes, 8);
    if (directory + count * 16 > bytes.size())
        return;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t entry = directory + i * 16;
        const uint64_t offset = LittleEndian32(bytes, entry), size = LittleEndian32(bytes, entry + 4);
        std::string name = bytes.substr(entry + 8, 8);
        // An eight-character name has no NUL, so find returns npos and all eight bytes are kept.
        name = name.substr(0, name.find('\0'));
        // A lump is written only when its name starts with D_ and its data lies inside the file,
        // is at least 4 bytes long and begins with "MThd". Every other lump is skipped.
        if (name.rfind("D_", 0) != 0 || offset + size > bytes.size() || size < 4 ||
            bytes.compare(offset, 4, "MThd") != 0)
            continue;
        // The WAD's stem prefixes the lump name, so lumps with the same name in both WADs do not
        // overwrite each other.
        std::ofstream out(into / (wad.stem().string() + "_" + name + ".mid"), std::ios::binary);
        out.write(bytes.data() + offset, static_cast<std::streamsize>(size));
    }
}

} // namespace

std::vector<std::filesystem::path> FreedoomSongs() {
    static const std::vector<std::filesystem::path> songs = [] {
        static TempDir folder;
        // A missing WAD reads as empty and is dropped by the header check, so the list simply
        // holds fewer songs.
        for (const char* wad : {"/usr/share/games/doom/freedoom1.wad", "/usr/share/games/doom/freedoom2.wad"})
            ExtractMidiLumps(wad, folder.path());
        return FilesEndingIn(folder.path(), ".mid");
    }();
    return songs;
}

bool FiguresWanted() {
    const char* figures = std::getenv("TQ_TEST_FIGURES");
    // A variable that is set but empty counts as not wanted.
    return figures && *figures;
}

void Figures(const char* format, ...) {
    if (!FiguresWanted())
        return;
    std::va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

std::string SavePngIfWanted(const QImage& image, const std::string& name) {
    const char* dir = std::getenv("TQ_TEST_PNG_DIR");
    if (!dir || !*dir)
        return {};
    std::error_code ec;
    // Errors creating the folder are ignored here. A save that then fails returns "" instead of a
    // path.
    std::filesystem::create_directories(dir, ec);
    std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
    return image.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    // /proc/self/exe links to the running executable. When it cannot be read, the working folder
    // is used instead, which the test main sets to the run's temporary home.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path SourceFolder() { return TQ_SOURCE_DIR; }

int RunAllTests() {
    int rc = RUN_ALL_TESTS();
    const char* ci = std::getenv("CI");
    // Only the exact value "true" turns on the strict mode. Any other value returns gtest's own
    // result unchanged.
    if (!ci || std::strcmp(ci, "true") != 0)
        return rc;
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (unit->skipped_test_count() == 0)
        return rc;
    // Every skipped test is named on stderr before the run is failed, so the log shows each one.
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const auto* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const auto* info = suite->GetTestInfo(t);
            if (info->result()->Skipped())
                std::fprintf(stderr, "[  FAILED  ] %s.%s was skipped, and under CI a skip is a failure\n",
                             suite->name(), info->name());
        }
    }
    // Returns 1 even when rc was 0.
    return 1;
}

} // namespace tqtest

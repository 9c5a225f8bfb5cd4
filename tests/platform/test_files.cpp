// Files and folders: Windows path texts, the program's folders, temporary
// files and the safe replacement of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/TQFiles.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes text in binary mode, creating or truncating the file. The stream is a temporary, so it is
// flushed and closed at the end of the statement, before any later check reads the file.
void Touch(const fs::path& p, const std::string& text = "") {
    std::ofstream(p, std::ios::binary) << text;
}

// Reads through the library's own ReadWholeFile. A failed read is a non-fatal test failure and
// returns an empty string.
std::string Slurp(const fs::path& p) {
    std::string s;
    EXPECT_TRUE(ReadWholeFile(p.string(), s));
    return s;
}

// Counts only the folder's direct entries, files and subfolders alike, without recursing.
// directory_iterator throws if the folder is missing.
int CountEntries(const fs::path& folder) {
    int n = 0;
    for (auto& e : fs::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

// Sets an environment variable for the scope and restores it afterwards.
class TEnvGuard {
public:
    // Copies the old value at once, because a later setenv may invalidate the pointer that getenv
    // returned. name_ keeps the caller's pointer, so it must outlive the guard; every caller
    // passes a literal.
    explicit TEnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        had_ = v != nullptr;
        if (had_)
            old_ = v;
    }
    // Puts the variable back as it was: its old value if it existed, otherwise removed, even if
    // the test set it in between.
    ~TEnvGuard() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// Both '\\' and '/' count as separators, and a drive colon ends the folder ("C:song.mus" gives
// folder "C:"). The extension starts at the last dot of the name only: "a.tar.gz" gives ".gz",
// while "/home/u/a.b/c" has none because its dot is in a folder. ChangeFileExt appends when there
// is no extension, so "" gives ".bmp".
TEST(FilesPath, SplitsWindowsAndUnixPaths) {
    struct TCase {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
        const char* asBmp;
    } cases[] = {
        {"C:\\Music\\song.mus", "song.mus", "C:\\Music\\", ".mus", "C:\\Music\\song.bmp"},
        {"/home/u/a.b/c", "c", "/home/u/a.b/", "", "/home/u/a.b/c.bmp"},
        {"C:song.mus", "song.mus", "C:", ".mus", "C:song.bmp"},
        {"D:\\Scores/mixed\\Pic.JPG", "Pic.JPG", "D:\\Scores/mixed\\", ".JPG",
         "D:\\Scores/mixed\\Pic.bmp"},
        {"folder\\", "", "folder\\", "", "folder\\.bmp"},
        {"noext", "noext", "", "", "noext.bmp"},
        {"a.tar.gz", "a.tar.gz", "", ".gz", "a.tar.bmp"},
        {"", "", "", "", ".bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(ChangeFileExt(c.path, ".bmp"), c.asBmp);
    }
    // A doubled separator yields no empty piece, and the drive stays as its own first element.
    EXPECT_EQ(SplitWinPath("C:\\Music/sub\\\\x.mus"),
              (std::vector<std::string>{"C:", "Music", "sub", "x.mus"}));
    // A separator is added only when the text does not already end in one, and an empty text stays
    // empty rather than becoming the root.
    EXPECT_EQ(IncludeTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSeparator("C:\\a\\"), "C:\\a\\");
    EXPECT_EQ(IncludeTrailingSeparator(""), "");
    EXPECT_EQ(ToSlashes("C:\\a\\b"), "C:/a/b");
}

// Each pair is checked in both orders, so the comparison must be symmetric. "/a/b" against "/a/bc"
// must differ, so a trailing separator is optional but a bare prefix match is not enough.
TEST(FilesPath, ComparesFoldersIgnoringCaseAndSeparators) {
    struct TCase {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"C:\\Music\\", "c:/music", true},
        {"/home/u/Scores/", "/home/u/scores", true},
        {"/a/b", "/a/bc", false},
        {"/a/b", "/a", false},
        {"/", "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(SameFolder(c.a, c.b), c.same);
        EXPECT_EQ(SameFolder(c.b, c.a), c.same);
    }
    EXPECT_TRUE(SameFileName("C:\\Music\\A.mus", "c:/music/a.MUS"));
    EXPECT_TRUE(SameText("Histrol File", "HISTROL FILE"));
    EXPECT_FALSE(SameText("abc", "abd"));
}

// The whole name must match the mask, ignoring case. '*' takes any run of characters, including
// none ("UDO" matches "UDO*", "" matches "*"), and '?' takes exactly one. "abcabd" against "*abd"
// needs the star to move past the first "ab" that fails.
TEST(FilesPath, WildcardMasks) {
    struct TCase {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"UDO1A2B.TMP", "UDO*", true},  {"udo1a2b.tmp", "UDO*", true}, {"RDO1.TMP", "UDO*", false},
        {"xUDO.TMP", "UDO*", false},    {"a.tmp", "*.TMP", true},      {"a.tmpx", "*.tmp", false},
        {"ab", "a?", true},             {"a", "a?", false},            {"anything", "*", true},
        {"", "*", true},                {"abcabd", "*abd", true},      {"UDO", "UDO*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match);
    }
}

// The folder must end in '/' and name the same folder the test support reports for the running
// executable.
TEST(FilesFolders, ProgramFolderIsTheExecutables) {
    const std::string folder = TQProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(SameFolder(folder, tqtest::ProgramFolder().string()));
}

// Checks the order of preference: TONQUILL_HOME, then XDG_DATA_HOME/tonquill, then
// HOME/.local/share/tonquill. Each folder must be created when missing. The three guards restore
// the real environment when the test ends.
TEST(FilesFolders, UserFolderFromEnvironment) {
    TEnvGuard g1("TONQUILL_HOME"), g2("XDG_DATA_HOME"), g3("HOME");
    tqtest::TempDir dir;

    setenv("TONQUILL_HOME", (dir / "tq" / "home").string().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "xdg").string().c_str(), 1);
    EXPECT_EQ(TQUserFolder(), (dir / "tq" / "home").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "tq" / "home")) << "made when missing";

    unsetenv("TONQUILL_HOME");
    EXPECT_EQ(TQUserFolder(), (dir / "xdg" / "tonquill").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "xdg" / "tonquill"));

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir.str().c_str(), 1);
    EXPECT_EQ(TQUserFolder(), (dir / ".local" / "share" / "tonquill").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / ".local" / "share" / "tonquill"));
}

// The folder must stay the same across calls within a run and be readable only by its owner
// (0700). Temporary names keep three characters of the prefix ("RDOLONG" becomes "RDO"), then four
// characters and ".TMP", and are created empty. Alternating prefixes over 200 calls gives 100 of
// each, so deleting "UDO*" removes exactly 100.
TEST(FilesTemp, PrivateFolderAndUniqueFiles) {
    const std::string folder = TQPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(TQPrivateTempFolder(), folder) << "one folder per run";
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        std::string p = TQGetTempFileName("", i % 2 ? "UDO" : "RDOLONG");
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(ExtractFilePath(p), folder);
        const std::string name = ExtractFileName(p);
        EXPECT_TRUE(MatchesMask(name, i % 2 ? "UDO????.TMP" : "RDO????.TMP")) << name;
        EXPECT_EQ(FileLength(p), 0) << "made as an empty file";
        names.insert(p);
    }
    EXPECT_EQ(names.size(), 200u);
    EXPECT_EQ(DeleteMatchingFiles(folder, "UDO*"), 100);
    EXPECT_EQ(CountEntries(folder), 100);

    // in a folder of the caller's choice
    tqtest::TempDir other;
    // With a folder given, the file is made there. A folder that does not exist gives "" and is
    // not created.
    std::string p = TQGetTempFileName(other.str(), "UDO");
    EXPECT_EQ(ExtractFilePath(p), other.str() + "/");
    EXPECT_TRUE(FileExists(p));
    EXPECT_EQ(TQGetTempFileName((other / "missing").string(), "UDO"), "");

    // After removal, the next call makes a fresh folder under a new name rather than recreating
    // the old path.
    TQRemovePrivateTempFolder();
    EXPECT_FALSE(fs::exists(folder));
    const std::string again = TQPrivateTempFolder();
    EXPECT_TRUE(fs::is_directory(again));
    EXPECT_NE(again, folder);
}

TEST(FilesTemp, PrivateFolderRemovedAtNormalExit) {
    // Dropping this process's folder first means the forked child inherits none and must make its
    // own, named after its own pid.
    TQRemovePrivateTempFolder();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string folder = TQPrivateTempFolder();
        Touch(fs::path(folder) / "UDO1.TMP", "snapshot");
        // If the pipe write fails, _exit skips the exit handlers, and the parent's check that the
        // folder name is not empty then fails.
        if (write(fds[1], folder.data(), folder.size()) < 0)
            _exit(3);
        close(fds[1]);
        // std::exit, unlike _exit, runs the exit-time handlers. This test relies on them to remove
        // the folder.
        std::exit(0);
    }
    close(fds[1]);
    std::string folder;
    char buf[512];
    ssize_t n;
    // Reads until end of file, which arrives only once the child has closed its write end, by
    // closing it or by exiting.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        folder.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(std::to_string(pid)), std::string::npos) << folder;
    EXPECT_FALSE(fs::exists(folder)) << "left behind: " << folder;
}

namespace {

// A process of the program's kind in TMPDIR tmpdir: it opens a writer of
// target and writes into it, then dies by SIGKILL (`die`) or waits for a byte
// on `go` before it commits. Its pid.
pid_t RunWithAWriter(const fs::path& tmpdir, const fs::path& target, bool die, int ready, int go) {
    // The parent gets the pid back at once. The child sets TMPDIR so its private folder lands in
    // tmpdir, then writes 4096 bytes into a writer for target and flushes them before any SIGKILL.
    // When die is true the pipe descriptors are never used, so callers pass -1. Otherwise the
    // child reports '1' or '0' on ready, blocks until a byte arrives on go, then commits. Exit
    // status 0 means both the write and the commit succeeded.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("TMPDIR", tmpdir.c_str(), 1);
    TAtomicFileWriter w(target.string());
    bool ok = w.Open() && w.Write(std::string(4096, 'x'));
    std::fflush(w.Stream());
    if (die)
        ::raise(SIGKILL);
    char c = ok ? '1' : '0';
    (void)!::write(ready, &c, 1);
    (void)!::read(go, &c, 1);
    _exit(ok && w.Commit() ? 0 : 1);
}

// Sorted so the listing has a fixed order; callers index the single entry of a folder.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The dash after the pid keeps pid 12 from matching a folder of pid 123. Returns "" when no folder
// matches.
std::string FolderOf(const fs::path& tmpdir, pid_t pid) {
    for (const std::string& n : Entries(tmpdir))
        if (n.rfind("tonquill-" + std::to_string(pid) + "-", 0) == 0)
            return n;
    return {};
}

} // namespace

// The sweep a start makes takes what ended runs left, and nothing of a run
// that lives or of anyone else.
TEST(FilesTemp, AStartRemovesWhatEndedRunsLeftAndNothingElse) {
    tqtest::TempDir tmp;
    const fs::path tmpdir = tmp / "tmp", dir = tmp / "scores";
    fs::create_directories(tmpdir);
    fs::create_directories(dir);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    int status = 0;

    // A run killed while it wrote a.mus: its folder and its temporary go.
    const pid_t killed = RunWithAWriter(tmpdir, dir / "a.mus", true, -1, -1);
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    const std::string killedFolder = FolderOf(tmpdir, killed);
    ASSERT_FALSE(killedFolder.empty());
    ASSERT_EQ(Entries(dir).size(), 1u) << "its temporary";
    const std::string killedTemp = Entries(dir)[0];

    // A run at work on b.mus: its folder and its temporary stay.
    const pid_t live = RunWithAWriter(tmpdir, dir / "b.mus", false, ready[1], go[0]);
    char c = 0;
    // This read blocks until the live child has written its data and is waiting on go. The sweep
    // therefore runs while that writer is still open.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::string liveFolder = FolderOf(tmpdir, live);
    ASSERT_FALSE(liveFolder.empty());
    std::string liveTemp;
    for (const std::string& n : Entries(dir))
        if (n.rfind(".b.mus.", 0) == 0)
            liveTemp = n;
    ASSERT_FALSE(liveTemp.empty());

    // A run that ended, leaving a child that still holds its folder: it stays.
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    // This child makes its private folder and exits at once. The grandchild it forks keeps
    // running, blocked on held, so the folder's owner has ended but a live process still holds it,
    // and the folder must survive. The grandchild is released at the end of the test.
    const pid_t parent = fork();
    if (parent == 0) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        TQPrivateTempFolder();
        if (fork() == 0) {
            (void)!::read(held[0], &c, 1);
            _exit(0);
        }
        _exit(0);
    }
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    const std::string heldFolder = FolderOf(tmpdir, parent);
    ASSERT_FALSE(heldFolder.empty());

    // The notes of an ended run that name what is not a temporary of its
    // own, or what a live writer holds: the files stay.
    const pid_t gone = fork();
    // A reaped child gives the pid of a run known to have ended. The folder forged under that pid
    // holds links to a user's score and to the live temporary; the sweep may remove the folder but
    // must not delete what the links point to.
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, &status, 0), gone);
    const fs::path forged = tmpdir / ("tonquill-" + std::to_string(gone) + "-AbC123");
    fs::create_directories(forged);
    Touch(dir / "c.mus", "the user's score");
    fs::create_symlink(dir / "c.mus", forged / "W1");
    fs::create_symlink(dir / liveTemp, forged / "W2");
    // Names that are not a run's folder.
    for (const char* other : {"tonquill-abc-AbC123", "tonquill-1", "other"})
        fs::create_directories(tmpdir / other);

    // The old value is copied before setenv changes it. TMPDIR points at tmpdir only around the
    // sweep.
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    setenv("TMPDIR", tmpdir.c_str(), 1);
    const int removed = TQRemoveLeftoversOfEndedRuns();
    if (saved)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");

    // The three removals are the killed run's temporary and folder plus the forged folder. The
    // files behind the links are kept.
    EXPECT_EQ(removed, 3) << "the killed run's temporary and folder, the forged folder";
    EXPECT_FALSE(fs::exists(tmpdir / killedFolder));
    EXPECT_FALSE(fs::exists(dir / killedTemp));
    EXPECT_FALSE(fs::exists(forged));
    EXPECT_EQ(Slurp(dir / "c.mus"), "the user's score");
    EXPECT_TRUE(fs::exists(tmpdir / liveFolder));
    EXPECT_TRUE(fs::exists(dir / liveTemp));
    EXPECT_TRUE(fs::exists(tmpdir / heldFolder));
    for (const char* other : {"tonquill-abc-AbC123", "tonquill-1", "other"})
        EXPECT_TRUE(fs::exists(tmpdir / other)) << other;

    // The live writer finishes whole.
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ASSERT_EQ(waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fs::file_size(dir / "b.mus"), 4096u);
    ASSERT_EQ(::write(held[1], "g", 1), 1);
    for (int fd : {ready[0], ready[1], go[0], go[1], held[0], held[1]})
        ::close(fd);
}

// FileExists is true only for regular files, and FileLength returns -1 for a missing path or a
// folder. ForceDirectories builds every missing level, succeeds on an existing folder, and fails
// when the path is empty or a file is in the way.
TEST(FilesDisk, ExistenceLengthsAndFolders) {
    tqtest::TempDir dir;
    Touch(dir / "a.mus", "12345");
    EXPECT_TRUE(FileExists((dir / "a.mus").string()));
    EXPECT_FALSE(FileExists(dir.str())) << "a folder is not a file";
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(dir.str()));
    EXPECT_EQ(FileLength((dir / "a.mus").string()), 5);
    EXPECT_EQ(FileLength((dir / "none").string()), -1);
    EXPECT_EQ(FileLength(dir.str()), -1);

    const std::string deep = (dir / "x" / "y" / "z").string() + "/";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep)) << "an existing folder is fine";
    EXPECT_FALSE(ForceDirectories((dir / "a.mus" / "sub").string())) << "a file is in the way";
    EXPECT_FALSE(ForceDirectories(""));
}

// Every check must refuse a FIFO or a device without opening it in a way that could block.
// ReadWholeFile must also clear its output on failure, turning "old" into an empty string.
TEST(FilesDisk, FifosAndDevicesAreNoFilesAndNeverBlock) {
    tqtest::TempDir dir;
    const std::string fifo = (dir / "pipe.mus").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Touch(dir / "pipe.jpg.txt", "x");
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(FileLength(path), -1);
        EXPECT_EQ(OpenRegularFile(path), -1); // with no writer, a blocking open would wait for ever
        EXPECT_EQ(OpenRegularFileStream(path), nullptr);
        std::string data = "old";
        EXPECT_FALSE(ReadWholeFile(path, data));
        EXPECT_TRUE(data.empty());
    }
    EXPECT_EQ(ResolveStoredPath("pipe.mus", dir.str()), "");
    EXPECT_EQ(ResolveStoredPath(fifo, dir.str()), "");
    // A regular file through a symbolic link is a file.
    fs::create_symlink(dir / "pipe.jpg.txt", dir / "link");
    // The link leads to a regular file, so it must open. Reading back 'x' shows the descriptor is
    // usable for ordinary reads.
    const int fd = OpenRegularFile((dir / "link").string());
    ASSERT_GE(fd, 0);
    char c = 0;
    EXPECT_EQ(::read(fd, &c, 1), 1) << "the descriptor reads blocking";
    EXPECT_EQ(c, 'x');
    ::close(fd);
}

// Matching ignores case, so "udo2.tmp" counts. Folders are skipped even when their names match,
// and nothing is searched recursively. After the first call only RDO1.TMP matches "*.TMP", and a
// missing folder gives 0.
TEST(FilesDisk, DeletesMatchingFilesOnly) {
    tqtest::TempDir dir;
    for (const char* name : {"UDO1.TMP", "udo2.tmp", "RDO1.TMP", "keep.mus"})
        Touch(dir / name);
    fs::create_directory(dir / "UDOfolder");
    Touch(dir / "UDOfolder" / "UDO9.TMP");
    EXPECT_EQ(DeleteMatchingFiles(dir.str(), "UDO*"), 2);
    EXPECT_TRUE(fs::exists(dir / "RDO1.TMP"));
    EXPECT_TRUE(fs::exists(dir / "keep.mus"));
    EXPECT_TRUE(fs::exists(dir / "UDOfolder" / "UDO9.TMP")) << "folders are left alone";
    EXPECT_EQ(DeleteMatchingFiles(dir.str(), "*.TMP"), 1);
    EXPECT_EQ(DeleteMatchingFiles((dir / "missing").string(), "*"), 0);
}

// The order tried is: the stored path as it is, then its base name in the score's folder ignoring
// case, with an exact-case match preferred when two names differ only in case. Relative paths,
// with backslashes read as separators, resolve against the score's folder only; the working folder
// is moved to dir/cwd to prove it is never searched. An empty stored path or one with no file name
// gives "".
TEST(FilesDisk, ResolvesStoredWindowsPaths) {
    tqtest::TempDir dir;
    fs::create_directory(dir / "score");
    Touch(dir / "score" / "pic.jpg");
    Touch(dir / "score" / "Both.bmp");
    Touch(dir / "score" / "both.bmp");
    const std::string folder = (dir / "score").string();
    const std::string here = (dir / "score" / "pic.jpg").string();
    struct TCase {
        std::string stored;
        std::string found;
    } cases[] = {
        {here, here},                                              // exact path
        {"C:\\Scores\\Images\\PIC.JPG", here},                     // base name, other case
        {"D:pic.jpg", here},                                       // drive-relative
        {"C:\\x\\Both.bmp", folder + "/Both.bmp"},                 // the exact name first
        {"C:\\x\\missing.jpg", ""},
        {"", ""},
        {"C:\\x\\", ""},
        {"sub\\deep.jpg", folder + "/sub/deep.jpg"},             // folders below the score's
        {"../shared/s.jpg", folder + "/../shared/s.jpg"},          // and beside it
        {"cwdonly/c.jpg", ""},                                     // never in the working folder
    };
    fs::create_directories(dir / "score" / "sub");
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "cwd" / "cwdonly");
    Touch(dir / "score" / "sub" / "deep.jpg");
    Touch(dir / "shared" / "s.jpg");
    Touch(dir / "cwd" / "cwdonly" / "c.jpg");
    // The working folder is restored after the loop. The checks inside use EXPECT, so a failure
    // does not skip the restore.
    const fs::path previous = fs::current_path();
    fs::current_path(dir / "cwd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ResolveStoredPath(c.stored, folder), c.found);
    }
    EXPECT_EQ(ResolveStoredPath("cwdonly/c.jpg", ""), "");
    fs::current_path(previous);
    // a stored path written with backslashes that exists here as it is
    std::string backslashed = here;
    for (char& ch : backslashed)
        if (ch == '/')
            ch = '\\';
    EXPECT_EQ(ResolveStoredPath(backslashed, "/nowhere"), here);
}

// The temporary sits beside the target, and text written through Write and through the raw Stream
// both reach it. The target keeps its old contents until Commit, and after it keeps its 0640
// permissions. A writer destroyed without a commit, or aborted, must leave no temporary, and
// Commit after Abort fails. When the folder is missing, Open fails and every later call fails too.
TEST(FilesAtomic, ReplacesOnlyWhenEverythingWasWritten) {
    tqtest::TempDir dir;
    const std::string target = (dir / "score.mus").string();

    ASSERT_TRUE(WriteFileAtomic(target, "first"));
    EXPECT_EQ(Slurp(target), "first");
    chmod(target.c_str(), 0640);
    {
        TAtomicFileWriter w(target);
        ASSERT_TRUE(w.Open());
        EXPECT_EQ(ExtractFilePath(w.TempPath()), dir.str() + "/") << "temporary beside the target";
        ASSERT_TRUE(w.Write("sec"));
        ASSERT_EQ(std::fputs("ond", w.Stream()), 1);
        EXPECT_EQ(Slurp(target), "first") << "untouched until the commit";
        ASSERT_TRUE(w.Commit());
    }
    EXPECT_EQ(Slurp(target), "second");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";

    {
        TAtomicFileWriter w(target); // dropped without commit
        ASSERT_TRUE(w.Open());
        w.Write("half");
    }
    {
        TAtomicFileWriter w(target);
        ASSERT_TRUE(w.Open());
        w.Write("half");
        w.Abort();
        EXPECT_FALSE(w.Commit());
    }
    EXPECT_EQ(Slurp(target), "second");
    EXPECT_EQ(CountEntries(dir.path()), 1) << "no temporary left";

    TAtomicFileWriter nowhere((dir / "missing" / "x.mus").string());
    EXPECT_FALSE(nowhere.Open());
    EXPECT_FALSE(nowhere.Write("x"));
    EXPECT_FALSE(nowhere.Commit());
}

// The size limit lasts only for the inner scope, so the checks afterwards run without it. A write
// of 100000 bytes against a 4096-byte limit must be reported as failed, keep the old score, and
// leave no temporary behind.
TEST(FilesAtomic, DiskFullKeepsTheOldFile) {
    tqtest::TempDir dir;
    const std::string target = (dir / "score.mus").string();
    ASSERT_TRUE(WriteFileAtomic(target, "good score"));

    // a file-size limit makes writes beyond 4 KiB fail as on a full disk
    bool ok;
    {
        tqtest::FileSizeLimit full(4096);
        ok = WriteFileAtomic(target, std::string(100000, 'x'));
    }

    EXPECT_FALSE(ok) << "a failed write is reported";
    EXPECT_EQ(Slurp(target), "good score");
    EXPECT_EQ(CountEntries(dir.path()), 1) << "no temporary left";
}

} // namespace

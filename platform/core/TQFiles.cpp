#include "platform/core/TQFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <ctime>
#include <csignal>
#include <cstddef>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the last separator or drive colon, npos when none.
std::size_t LastDelimiter(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (IsPathSeparator(c) || c == ':')
            return i - 1;
    }
    return std::string_view::npos;
}

// Position of the dot that starts the extension, npos when none.
std::size_t ExtDot(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.')
            return i - 1;
        if (IsPathSeparator(c) || c == ':')
            break;
    }
    return std::string_view::npos;
}

// A normalised form for comparing paths: '/' separators, no trailing separator.
std::string NormalisedPath(std::string_view path) {
    std::string s = ToSlashes(path);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

struct TPrivateTemp {
    std::mutex lock;
    std::string folder; // with trailing '/', "" while not made
    pid_t owner = 0;    // the process that made it; a forked child makes its own
    int lockFd = -1;    // the folder, locked while its process lives
    bool exitHookInstalled = false;
};

TPrivateTemp& PrivateTemp() {
    static TPrivateTemp* state = new TPrivateTemp; // lives until the exit hook has run
    return *state;
}

// The folder as a signal handler needs it: no allocation, no lock.
char gSignalFolder[4096];
volatile sig_atomic_t gSignalFolderFd = -1;
volatile sig_atomic_t gSignalFolderOwner = 0;

void RemovePrivateTempAtExit() {
    TQRemovePrivateTempFolder();
}

constexpr const char* kPrivatePrefix = "tonquill-";
// A writer's note, in its private folder, of the temporary it makes outside:
// "W<n>", a symbolic link to the temporary.
constexpr char kMarkerLead = 'W';

// Six letters or digits from the system's random source.
std::string RandomLetters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // no random source: the clock and the process make the name
            unsigned long long x = static_cast<unsigned long long>(NowNs()) ^ (static_cast<unsigned long long>(getpid()) << 32);
            for (unsigned char& b : bytes) {
                b = static_cast<unsigned char>(x);
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            }
            break;
        }
    }
    std::string s;
    for (unsigned char b : bytes)
        s += letters[b % (sizeof letters - 1)];
    return s;
}

// The name is one a writer gives its temporaries: "." + name + "." and six
// letters or digits.
bool LooksLikeTemporary(const std::string& name) {
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.')
        return false;
    return std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Removes path when it is a regular file that no live writer holds locked and
// it is still the same file at the moment of removal.
bool RemoveUnlockedFile(const std::string& path) {
    struct stat before;
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_uid != ::getuid())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st, now;
    const bool take = ::fstat(fd, &st) == 0 && st.st_dev == before.st_dev && st.st_ino == before.st_ino &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
                      now.st_dev == st.st_dev && now.st_ino == st.st_ino && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return take;
}

// --- sets of files replaced together ---

// The journal of a set, in its run's private folder: "S<n>".
constexpr char kJournalLead = 'S';
constexpr std::string_view kJournalHead = "tonquill file set 1\n";

void (*gSetStepWatcher)(int) = nullptr;

// One file of a set: where it goes, the temporary that holds it, the second
// name of the old file ("" when there was none), and which files (device and
// inode) the old and the new one are.
struct TSetFile {
    std::string target, temp, second;
    std::uint64_t oldDev = 0, oldIno = 0, newDev = 0, newIno = 0;
    bool HadOld() const { return !second.empty(); }
};

// The name at path is the file (device, inode) given; links are not followed.
bool IsFileAt(const std::string& path, std::uint64_t dev, std::uint64_t ino) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == dev && std::uint64_t(st.st_ino) == ino;
}

// The journal's text: its head, then five fields a file, each ended by a
// zero byte (a name may hold any other byte, a line break too).
std::string JournalText(const std::vector<TSetFile>& files) {
    std::string text(kJournalHead);
    for (const TSetFile& f : files)
        for (const std::string& field :
             {f.target, f.temp, f.second, std::to_string(f.oldDev) + " " + std::to_string(f.oldIno),
              std::to_string(f.newDev) + " " + std::to_string(f.newIno)}) {
            text += field;
            text += '\0';
        }
    return text;
}

bool ParseDevIno(const std::string& field, std::uint64_t& dev, std::uint64_t& ino) {
    char* end = nullptr;
    dev = std::strtoull(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != ' ')
        return false;
    const char* rest = end + 1;
    ino = std::strtoull(rest, &end, 10);
    return end != rest && *end == 0;
}

bool ParseJournal(const std::string& text, std::vector<TSetFile>& files) {
    if (text.compare(0, kJournalHead.size(), kJournalHead) != 0)
        return false;
    std::vector<std::string> fields;
    std::size_t at = kJournalHead.size();
    while (at < text.size()) {
        const std::size_t zero = text.find('\0', at);
        if (zero == std::string::npos)
            return false;
        fields.push_back(text.substr(at, zero - at));
        at = zero + 1;
    }
    if (fields.size() % 5 != 0)
        return false;
    for (std::size_t i = 0; i < fields.size(); i += 5) {
        TSetFile f{fields[i], fields[i + 1], fields[i + 2]};
        if (f.target.empty() || !ParseDevIno(fields[i + 3], f.oldDev, f.oldIno) ||
            !ParseDevIno(fields[i + 4], f.newDev, f.newIno))
            return false;
        files.push_back(std::move(f));
    }
    return true;
}

// Every old file back under its name, and no new one in place: a new file
// with no old one before it goes. What is neither the old nor the new file
// of the set is left alone.
void PutBackOldFiles(const std::vector<TSetFile>& files) {
    for (const TSetFile& f : files) {
        if (!f.HadOld()) {
            if (IsFileAt(f.target, f.newDev, f.newIno))
                ::unlink(f.target.c_str());
        } else if (IsFileAt(f.second, f.oldDev, f.oldIno)) {
            if (IsFileAt(f.target, f.oldDev, f.oldIno))
                ::unlink(f.second.c_str()); // a second link: the old file never left
            else
                ::rename(f.second.c_str(), f.target.c_str());
        }
    }
}

bool AllNewInPlace(const std::vector<TSetFile>& files) {
    return std::all_of(files.begin(), files.end(),
                       [](const TSetFile& f) { return IsFileAt(f.target, f.newDev, f.newIno); });
}

// The second names of the old files go; the new files stay.
void DropSecondNames(const std::vector<TSetFile>& files) {
    for (const TSetFile& f : files)
        if (f.HadOld() && IsFileAt(f.second, f.oldDev, f.oldIno) && !IsFileAt(f.target, f.oldDev, f.oldIno))
            ::unlink(f.second.c_str());
}

// Makes the renames in the folders of the set durable.
void SyncFolders(const std::vector<TSetFile>& files) {
    std::vector<std::string> done;
    for (const TSetFile& f : files) {
        const std::string dir = ExtractFilePath(f.target);
        if (std::find(done.begin(), done.end(), dir) != done.end())
            continue;
        done.push_back(dir);
        const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

// A set that a killed run was replacing, from its journal: finished when
// every new file is in place, else every old file put back. Returns how
// many things went (the journal counts).
int SettleFileSet(const std::string& journal) {
    std::string text;
    std::vector<TSetFile> files;
    if (ReadWholeFile(journal, text, std::size_t(64) << 20) && ParseJournal(text, files)) {
        if (AllNewInPlace(files))
            DropSecondNames(files);
        else
            PutBackOldFiles(files);
        SyncFolders(files);
        for (const TSetFile& f : files)
            if (LooksLikeTemporary(ExtractFileName(f.temp)))
                RemoveUnlockedFile(f.temp);
    }
    return ::unlink(journal.c_str()) == 0 ? 1 : 0;
}

// The process of a private folder's name ("tonquill-<pid>-XXXXXX"), 0 when the
// name is not one.
pid_t PrivateFolderProcess(const std::string& name) {
    const std::size_t lead = std::strlen(kPrivatePrefix);
    if (name.size() < lead + 8 || name.compare(0, lead, kPrivatePrefix) != 0 || name[name.size() - 7] != '-')
        return 0;
    const std::string digits = name.substr(lead, name.size() - 7 - lead);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return 0;
    if (!std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// Sweeps one private folder whose process has ended: first the temporaries
// its writers noted, then the folder. Returns how many things went.
int SweepEndedFolder(const std::string& folder) {
    int count = 0;
    std::error_code ec;
    // First the file sets its run was replacing: each is finished or put
    // back before the temporaries of its new files go.
    std::vector<std::string> journals;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == kJournalLead && it->is_regular_file(ec))
            journals.push_back(it->path().string());
    }
    ec.clear();
    for (const std::string& journal : journals)
        count += SettleFileSet(journal);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] != kMarkerLead || !it->is_symlink(ec))
            continue;
        const fs::path temporary = fs::read_symlink(it->path(), ec);
        if (ec) {
            ec.clear();
            continue;
        }
        if (temporary.is_absolute() && LooksLikeTemporary(temporary.filename().string()) &&
            RemoveUnlockedFile(temporary.string()))
            ++count;
    }
    ec.clear();
    if (fs::remove_all(folder, ec) > 0 && !ec)
        ++count;
    return count;
}

// The file a write to target replaces: through a symbolic link the file it
// points at, not the link.
std::string RealTarget(const std::string& target) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec)
            return real.string();
    }
    return target;
}

// The start of the temporaries' names of a file called name in dir: "." + name
// + ".", the name cut so that six more characters still make a name the
// folder takes (a name of 250 bytes is legal; its temporary must be too).
std::string TempPrefix(const std::string& dir, const std::string& name) {
    long longest = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    const std::size_t room = longest > 8 ? static_cast<std::size_t>(longest - 8) : 0;
    return "." + name.substr(0, std::min(name.size(), room)) + ".";
}

long long MtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Locks the file at path as one that is about to be replaced: the descriptor
// that holds the lock, -1 when there is no file to lock (none, or one that
// cannot be read or locked). Every guarded writer of the file takes the lock
// for its check and its rename only; when another holds it for longer than a
// rename takes, the file is being replaced by someone else: busy is set.
int LockFileToReplace(const std::string& path, bool& busy) {
    constexpr int kTries = 2000; // 5 ms apart: ten seconds
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return -1;
    bool held = false;
    for (int i = 0; i < kTries; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        held = errno == EWOULDBLOCK;
        if (!held && errno != EINTR)
            break;
        ::usleep(5000);
    }
    busy = held;
    ::close(fd);
    return -1;
}

} // namespace

// --- folders of the program ---

std::string TQProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder = ec ? fs::current_path(ec) : exe.parent_path();
    return IncludeTrailingSeparator(folder.string());
}

std::string TQUserFolder() {
    std::string folder;
    if (const char* home = std::getenv("TONQUILL_HOME"); home && *home) {
        folder = home;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        folder = std::string(xdg) + "/tonquill";
    } else {
        const char* h = std::getenv("HOME");
        folder = std::string(h && *h ? h : ".") + "/.local/share/tonquill";
    }
    folder = IncludeTrailingSeparator(folder);
    ForceDirectories(folder);
    return folder;
}

namespace {

// Forgets the folder without removing it: it belongs to another process (the
// parent of a forked child), or is gone.
void ForgetPrivateFolder(TPrivateTemp& state) {
    gSignalFolderFd = -1;
    if (state.lockFd >= 0)
        ::close(state.lockFd); // the parent's lock stays: it holds the same lock
    state.lockFd = -1;
    state.folder.clear();
}

fs::path TempBase() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : base;
}

std::atomic<unsigned long> gNotes{0};

} // namespace

std::string TQPrivateTempFolder() {
    TPrivateTemp& state = PrivateTemp();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.folder.empty() && state.owner != getpid())
        ForgetPrivateFolder(state);
    if (!state.folder.empty() && DirectoryExists(state.folder))
        return state.folder;
    ForgetPrivateFolder(state);
    std::string pattern = (TempBase() / (kPrivatePrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) // mkdtemp makes the folder with mode 0700
        return {};
    state.folder = IncludeTrailingSeparator(pattern);
    state.owner = getpid();
    // Locked as long as this process lives (the lock goes with the process
    // however it ends): the sweep of a later start never takes it.
    state.lockFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state.lockFd >= 0)
        ::flock(state.lockFd, LOCK_EX | LOCK_NB);
    if (pattern.size() < sizeof gSignalFolder) {
        std::memcpy(gSignalFolder, pattern.c_str(), pattern.size() + 1);
        gSignalFolderOwner = state.owner;
        gSignalFolderFd = state.lockFd;
    }
    if (!state.exitHookInstalled) {
        state.exitHookInstalled = true;
        std::atexit(RemovePrivateTempAtExit);
    }
    return state.folder;
}

void TQRemovePrivateTempFolder() {
    TPrivateTemp& state = PrivateTemp();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.folder.empty())
        return;
    if (state.owner == getpid()) {
        std::error_code ec;
        fs::remove_all(state.folder, ec);
    }
    ForgetPrivateFolder(state);
}

void TQRemovePrivateTempFolderFromSignal() {
    // Only calls a signal handler may make: the folder holds files only.
    const int dirFd = gSignalFolderFd;
    if (dirFd < 0 || gSignalFolderOwner != getpid())
        return;
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            struct Entry {
                std::uint64_t ino;
                std::int64_t off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entry*>(buf + at);
            const char* name = buf + at + offsetof(Entry, name);
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                ::unlinkat(fd, name, 0);
            at += e->reclen;
        }
    }
    ::close(fd);
    ::rmdir(gSignalFolder);
}

int TQRemoveLeftoversOfEndedRuns() {
    TQPrivateTempFolder(); // this run's own folder is made, and locked, first
    const pid_t self = getpid();
    int count = 0;
    std::error_code ec;
    const fs::path base = TempBase();
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = PrivateFolderProcess(name);
        if (pid <= 0 || pid == self)
            continue;
        // A process of that number still runs (or runs as another user): its
        // folder stays, even when the number is another program's by now.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const std::string folder = it->path().string();
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Someone still holds it (a process of another process namespace, or
        // a child the ended one left running).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            count += SweepEndedFolder(folder);
        ::close(fd);
    }
    return count;
}

std::string TQGetTempFileName(const std::string& folder, const std::string& prefix) {
    std::string dir = folder.empty() ? TQPrivateTempFolder() : IncludeTrailingSeparator(folder);
    if (dir.empty())
        return {};
    const std::string pre = prefix.substr(0, 3);
    static std::mt19937 rng(std::random_device{}());
    unsigned start = rng() & 0xFFFF;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned n = 0; n < 0x10000; ++n) {
        unsigned u = (start + n) & 0xFFFF;
        if (u == 0)
            continue; // Windows never uses 0
        std::string name = pre;
        for (int shift = 12; shift >= 0; shift -= 4)
            name += hex[(u >> shift) & 0xF];
        std::string path = dir + name + ".TMP";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

namespace {

// Notes, in this run's private folder, the temporary about to be made at
// path; the note's path, "" when none was made (nor needed: a temporary in
// the private folder goes with it).
std::string NoteTemporary(const std::string& path) {
    const std::string folder = TQPrivateTempFolder();
    if (folder.empty() || SameFolder(ExtractFilePath(path), folder))
        return {};
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    const std::string note = folder + kMarkerLead + std::to_string(++gNotes);
    return ::symlink(absolute.c_str(), note.c_str()) == 0 ? note : std::string();
}

void DropNote(std::string& note) {
    if (!note.empty())
        ::unlink(note.c_str());
    note.clear();
}

} // namespace

// --- Windows-style path texts ---

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::vector<std::string> SplitWinPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (IsPathSeparator(c)) {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

std::string ExtractFileName(std::string_view path) {
    std::size_t d = LastDelimiter(path);
    return std::string(d == std::string_view::npos ? path : path.substr(d + 1));
}

std::string ExtractFilePath(std::string_view path) {
    std::size_t d = LastDelimiter(path);
    return d == std::string_view::npos ? std::string() : std::string(path.substr(0, d + 1));
}

std::string ExtractFileExt(std::string_view path) {
    std::size_t dot = ExtDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    std::size_t dot = ExtDot(path);
    std::string s(dot == std::string_view::npos ? path : path.substr(0, dot));
    s += ext;
    return s;
}

std::string IncludeTrailingSeparator(std::string_view path) {
    std::string s(path);
    if (!s.empty() && !IsPathSeparator(s.back()))
        s += '/';
    return s;
}

std::string ToSlashes(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool SameFolder(std::string_view a, std::string_view b) {
    return SameText(NormalisedPath(a), NormalisedPath(b));
}

bool SameFileName(std::string_view a, std::string_view b) {
    return SameText(NormalisedPath(a), NormalisedPath(b));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    // iterative wildcard match with back-tracking to the last '*'
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
            ++n, ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

// --- the file system ---

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileLength(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

int OpenRegularFile(const std::string& path) {
    // Checked before the open, so that no device is ever opened; and again on
    // the descriptor, opened without blocking, for a FIFO put there meanwhile.
    if (!FileExists(path))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE* OpenRegularFileStream(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

int DeleteMatchingFiles(const std::string& folder, const std::string& mask) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    if (ec)
        return 0;
    int count = 0;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        const fs::directory_entry& entry = *it;
        std::error_code e2;
        if (entry.is_directory(e2) && !entry.is_symlink(e2))
            continue;
        if (!MatchesMask(entry.path().filename().string(), mask))
            continue;
        if (fs::remove(entry.path(), e2))
            ++count;
    }
    return count;
}

bool ForceDirectories(const std::string& folder) {
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    return DirectoryExists(folder);
}

std::string ResolveStoredPath(const std::string& stored, const std::string& folder) {
    if (stored.empty())
        return {};
    const std::string slashed = ToSlashes(stored);
    const std::string dir = folder.empty() ? std::string() : IncludeTrailingSeparator(ToSlashes(folder));
    if (slashed.front() == '/') {
        if (FileExists(stored))
            return stored;
        if (FileExists(slashed))
            return slashed;
    } else if (!dir.empty() && slashed.find('/') != std::string::npos) {
        if (FileExists(dir + slashed))
            return dir + slashed;
    }
    const std::string base = ExtractFileName(stored);
    if (base.empty() || base == "." || base == ".." || dir.empty())
        return {};
    if (FileExists(dir + base))
        return dir + base;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec)
        return {};
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (SameText(name, base) && FileExists(dir + name))
            return dir + name;
    }
    return {};
}

std::string AbsoluteNormalPath(const std::string& path, const std::string& folder) {
    fs::path p(ToSlashes(path));
    if (!p.is_absolute()) {
        std::error_code ec;
        fs::path base = folder.empty() ? fs::current_path(ec) : fs::path(ToSlashes(folder));
        if (!base.is_absolute())
            base = fs::current_path(ec) / base;
        p = base / p;
    }
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool IsInsideFolder(const std::string& file, const std::string& folder) {
    if (file.empty() || folder.empty())
        return false;
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(file), ec);
    if (ec)
        return false;
    const fs::path root = fs::canonical(fs::path(folder), ec);
    if (ec)
        return false;
    auto r = root.begin();
    auto f = real.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == real.end() || *f != *r)
            return false;
    return f != real.end();
}

TFileStamp FileStampOf(const std::string& path) {
    TFileStamp stamp;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.dev = static_cast<std::uint64_t>(st.st_dev);
    stamp.ino = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.mtimeNs = MtimeNs(st);
    stamp.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

bool ChangedOnDisk(const TFileStamp& stamped, const std::string& path) {
    const TFileStamp now = FileStampOf(path);
    if (!stamped.exists || !now.exists)
        return false;
    // The change time too: a rewrite that keeps the size and sets the
    // modification time back (touch -r) still moves it.
    return now.dev != stamped.dev || now.ino != stamped.ino || now.size != stamped.size ||
           now.mtimeNs != stamped.mtimeNs || now.ctimeNs != stamped.ctimeNs;
}

// --- safe replacement of a file ---

TAtomicFileWriter::TAtomicFileWriter(std::string target, bool durable)
    : target_(std::move(target)), durable_(durable) {}

TAtomicFileWriter::~TAtomicFileWriter() {
    Abort();
}

bool TAtomicFileWriter::Open() {
    Abort();
    failed_ = false;
    if (target_.empty())
        return false;
    target_ = RealTarget(target_);
    // Whatever killed writers of this file left: every writer sweeps, so
    // that a killed export or settings write leaves nothing for good.
    if (durable_)
        RemoveLeftoverTemporaries(target_);
    const std::string dir = ExtractFilePath(target_);
    const std::string prefix = dir + TempPrefix(dir, ExtractFileName(target_));
    std::string pattern;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt > 100)
            return false;
        pattern = prefix + RandomLetters();
        // The note comes first: however the process ends from here on, a
        // later start finds what it made.
        marker_ = NoteTemporary(pattern);
        fd = ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            DropNote(marker_);
            if (error != EEXIST)
                return false;
            continue;
        }
        // Locked while it is written and until its rename; the lock goes
        // with the process however it ends. Another writer's sweep takes an
        // unlocked temporary at once: when it took this one before the lock,
        // another is made.
        if (::flock(fd, LOCK_EX) != 0)
            break; // a file system without locks
        struct stat made, named;
        if (::fstat(fd, &made) == 0 && ::lstat(pattern.c_str(), &named) == 0 && made.st_dev == named.st_dev &&
            made.st_ino == named.st_ino) {
            // A second descriptor keeps the lock over the close of the stream.
            lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            break;
        }
        ::close(fd);
        fd = -1;
        DropNote(marker_);
    }
    struct stat st;
    mode_t mode = (::stat(target_.c_str(), &st) == 0) ? (st.st_mode & 07777)
                                                      : (0666 & ~CurrentUmask());
    ::fchmod(fd, mode);
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        ::close(fd);
        ::unlink(pattern.c_str());
        DropNote(marker_);
        if (lock_ >= 0)
            ::close(lock_);
        lock_ = -1;
        return false;
    }
    temp_ = pattern;
    return true;
}

bool TAtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!stream_) {
        failed_ = true;
        return false;
    }
    if (size && std::fwrite(data, 1, size, stream_) != size) {
        // The temporary goes at once, before the caller tells the user.
        failed_ = true;
        Abort();
        return false;
    }
#ifdef __linux__
    // A durable file is synced whole at the commit; starting the disk writes
    // of every finished 8 MB here lets them run while the rest is still being
    // made, so that the final sync finds little left to do.
    constexpr long kWriteBehind = 8L << 20;
    if (durable_ && !failed_ && size) {
        const long end = std::ftell(stream_);
        const long from = (end - long(size)) / kWriteBehind * kWriteBehind;
        const long to = end / kWriteBehind * kWriteBehind;
        if (end > 0 && to > from && std::fflush(stream_) == 0)
            ::sync_file_range(fileno(stream_), from, to - from, SYNC_FILE_RANGE_WRITE);
    }
#endif
    return !failed_;
}

bool TAtomicFileWriter::Prepare() {
    if (prepared_)
        return true;
    if (!stream_)
        return false;
    bool ok = !failed_;
    if (std::fflush(stream_) != 0 || std::ferror(stream_))
        ok = false;
    if (ok && durable_ && ::fsync(fileno(stream_)) != 0)
        ok = false;
    if (std::fclose(stream_) != 0)
        ok = false;
    stream_ = nullptr;
    if (!ok) {
        Abort();
        return false;
    }
    prepared_ = true;
    return true;
}

bool TAtomicFileWriter::Commit() {
    changedMeanwhile_ = false;
    if (!Prepare())
        return false;
    prepared_ = false;
    int held = -1;
    if (guarded_) {
        held = LockFileToReplace(target_, changedMeanwhile_);
        changedMeanwhile_ = changedMeanwhile_ || ChangedOnDisk(onlyIf_, target_);
    }
    const bool ok = !changedMeanwhile_ && std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (held >= 0)
        ::close(held); // after the rename: the next writer finds the new file
    if (!ok)
        ::unlink(temp_.c_str());
    temp_.clear();
    DropNote(marker_);
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
    if (!ok)
        return false;
    if (!durable_)
        return true;
    // make the rename itself durable
    std::string dir = ExtractFilePath(target_);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void TAtomicFileWriter::Abort() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    DropNote(marker_);
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
    prepared_ = false;
}

void TAtomicFileWriter::Renamed() {
    temp_.clear();
    DropNote(marker_);
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
    prepared_ = false;
}

bool CanWriteFileAt(const std::string& target) {
    if (target.empty() || target.size() >= PATH_MAX)
        return false;
    const std::string dir = ExtractFilePath(target);
    const std::string name = ExtractFileName(target);
    long longest = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = 255;
    if (name.empty() || name.size() > static_cast<std::size_t>(longest))
        return false;
    struct stat st;
    return ::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// --- files replaced together ---

TAtomicFileSet::~TAtomicFileSet() = default;

TAtomicFileWriter& TAtomicFileSet::Add(const std::string& target) {
    files_.push_back(std::make_unique<TAtomicFileWriter>(target));
    return *files_.back();
}

void TAtomicFileSet::SetStepWatcher(void (*watcher)(int step)) {
    gSetStepWatcher = watcher;
}

bool TAtomicFileSet::Commit() {
    failed_.clear();
    std::vector<TSetFile> files;
    for (const auto& w : files_) {
        if (!w->Prepare()) {
            failed_ = w->Target();
            return false;
        }
        TSetFile f;
        std::error_code ec;
        f.target = fs::absolute(w->target_, ec).string();
        f.temp = fs::absolute(w->temp_, ec).string();
        struct stat st;
        if (::lstat(f.temp.c_str(), &st) != 0) {
            failed_ = w->Target();
            return false;
        }
        f.newDev = st.st_dev;
        f.newIno = st.st_ino;
        if (::lstat(f.target.c_str(), &st) == 0) {
            // a folder (or a device) in the file's place takes no file
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
                failed_ = w->Target();
                return false;
            }
            const std::string dir = ExtractFilePath(f.target);
            std::string prefix = TempPrefix(dir, ExtractFileName(f.target));
            prefix.back() = '~'; // no writer's sweep takes it for a temporary
            f.second = dir + prefix + RandomLetters();
            f.oldDev = st.st_dev;
            f.oldIno = st.st_ino;
        }
        files.push_back(std::move(f));
    }
    const std::string folder = TQPrivateTempFolder();
    const std::string journal = folder.empty() ? std::string() : folder + kJournalLead + std::to_string(++gNotes);
    if (!journal.empty() && !WriteFileAtomic(journal, JournalText(files))) {
        failed_ = journal;
        return false;
    }
    int step = 0;
    const auto watch = [&step] {
        if (gSetStepWatcher)
            gSetStepWatcher(step);
        ++step;
    };
    const auto fail = [&](const std::string& target) {
        failed_ = target;
        PutBackOldFiles(files);
        SyncFolders(files);
        if (!journal.empty())
            ::unlink(journal.c_str());
        return false;
    };
    // Every old file keeps a second name while the new ones go in.
    for (const TSetFile& f : files) {
        if (!f.HadOld())
            continue;
        watch();
        if (::link(f.target.c_str(), f.second.c_str()) != 0 &&
            (errno == EEXIST || ::rename(f.target.c_str(), f.second.c_str()) != 0))
            return fail(f.target);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        watch();
        if (std::rename(files[i].temp.c_str(), files[i].target.c_str()) != 0)
            return fail(files[i].target);
        files_[i]->Renamed();
    }
    SyncFolders(files);
    for (const TSetFile& f : files) {
        if (!f.HadOld())
            continue;
        watch();
        ::unlink(f.second.c_str());
    }
    watch();
    if (!journal.empty())
        ::unlink(journal.c_str());
    return true;
}

int RemoveLeftoverTemporaries(const std::string& target) {
    // A temporary whose file system keeps no locks is taken only when no one
    // has written to it for this long.
    constexpr long long kUnlockableAgeNs = 10LL * 60 * 1000000000LL;
    const std::string real = RealTarget(target);
    const std::string dir = ExtractFilePath(real);
    const std::string prefix = TempPrefix(dir, ExtractFileName(real));
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? "." : dir, ec), end;
    if (ec)
        return 0;
    int count = 0;
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; }))
            continue;
        const std::string path = it->path().string();
        struct stat before;
        if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        bool take = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == before.st_dev &&
                    st.st_ino == before.st_ino;
        const long long age = NowNs() - MtimeNs(st);
        // Unlocked, it is a dead writer's, empty or not: a live writer that
        // has made its temporary but not yet locked it finds it gone and
        // makes another.
        if (take && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            take = errno != EWOULDBLOCK && age > kUnlockableAgeNs; // a writer at work
        // Still the same file under that name (removed while it is locked).
        struct stat now;
        if (take && ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            ::unlink(path.c_str()) == 0)
            ++count;
        ::close(fd);
    }
    return count;
}

bool WriteFileAtomic(const std::string& target, std::string_view data, bool durable) {
    TAtomicFileWriter writer(target, durable);
    return writer.Open() && writer.Write(data) && writer.Commit();
}

bool ReadWholeFile(const std::string& path, std::string& data, std::size_t maxBytes) {
    data.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    // One read of the size the file has now; a file that grows meanwhile is
    // read on to its end, one that shrinks gives what it holds.
    const std::size_t want = static_cast<std::size_t>(st.st_size);
    data.resize(want);
    std::size_t got = 0;
    bool ok = true;
    while (ok && got < want) {
        const ssize_t n = ::read(fd, data.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    while (ok && got == want) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ok = false;
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        data.clear();
    return ok;
}

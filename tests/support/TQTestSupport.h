#pragma once
// Helpers shared by the test suites.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QImage;

namespace tqtest {

// A fresh, empty folder under the system temp folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// While it lives, a file of this process cannot grow beyond bytes: a write past
// that fails as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long old_cur_, old_max_;
    void (*old_handler_)(int);
};

// Kilobytes of the process's resident memory as /proc/self/status tells it
// ("VmRSS:" now, "VmHWM:" its peak since the last ResetPeakMemory); -1 when
// the system does not tell.
long StatusKb(const char* field);
// Starts the peak anew; false when the system does not allow it, or when the
// build runs under AddressSanitizer (whose quarantine makes the peak its own).
bool ResetPeakMemory();

// The output of a shell command ("" when it could not be run); its exit
// status as pclose gives it goes to *status when asked (-1: not run).
std::string CommandOutput(const std::string& command, int* status = nullptr);

// Measurement output (tables, figures, what a corpus run left out) is printed
// only when TQ_TEST_FIGURES is set; a plain run shows the test results alone.
bool FiguresWanted();
// printf to standard output when FiguresWanted().
void Figures(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When TQ_TEST_PNG_DIR is set, writes the image there as <name>.png so a person
// can look at what a drawing test drew. Returns the path written, or "".
std::string SavePngIfWanted(const QImage& image, const std::string& name);

// Folder with the files the build copies beside the executables (fonts, tables).
std::filesystem::path ProgramFolder();

// The program itself (Tonquill beside the test programs) in a process of its
// own, offscreen, on the user folder and the temporary folder given; its
// output goes to log. The destructor kills it when it still runs.
class ProgramProcess {
public:
    ProgramProcess(const std::string& home, const std::string& tmpdir, const std::string& log);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    int Pid() const { return pid_; } // -1 when it could not be started
    // Waits up to seconds for the process to end: its wait status, or -1
    // when it still runs.
    int WaitEnd(double seconds);

private:
    int pid_ = -1;
};

// Asks until the answer is yes or seconds have passed; the last answer.
bool WaitFor(const std::function<bool()>& ready, double seconds);

// The source tree's root, for the data the tests read (fuzz corpora, golden files).
std::filesystem::path SourceFolder();

// Real songs from two writers for the corpus tests: the General MIDI songs of
// Debian's openttd-openmsx, and the MIDI files that abcmidi's abc2midi makes of
// every .abc example Debian's abcmidi ships (one file per tune, made once per
// process into a folder of its own). Each list is sorted by name; a list is
// empty when its package is missing (RunAllTests fails a skip under CI).
std::vector<std::filesystem::path> OpenmsxSongs();
std::vector<std::filesystem::path> AbcExampleSongs();

// The pieces typed for the import's own corpus (tests/play/corpus): the
// LilyPond scores through lilypond's MIDI output, the ABC tunes through
// abc2midi, and the two files generated.py writes with python3-mido (a
// fractional tempo, a jittered strum); made once per process into a folder of
// their own as <name>.mid, sorted by name; empty when lilypond or abcmidi is
// missing.
std::vector<std::filesystem::path> TypedCorpusSongs();

// The songs of Debian's freedoom: the D_* lumps of freedoom1.wad and
// freedoom2.wad are Standard MIDI Files of many writers. Each is written once a
// process into a folder of its own as <wad>_<lump>.mid (freedoom1_D_E1M5.mid).
std::vector<std::filesystem::path> FreedoomSongs();

// RUN_ALL_TESTS(), except that under CI (CI=true) a skipped test fails the run:
// the scripts install every tool the tests use, so a skip there means a broken
// set-up, not a test that may pass without running.
int RunAllTests();

// How a test looks at a drawn page: on the screen at zoom 1 and 2, and
// printed (output kind 1, at the printer's scale).
struct TLook {
    const char* name;
    int kind;
    double zoom;
};
inline constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

} // namespace tqtest

#pragma once
// Files and folders.
//
// Folder strings returned here end with '/'. Paths stored by the Windows program
// (in scores, books, history lists) may use '\' and drive letters; the path
// helpers accept both separators and "C:" prefixes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// --- folders of the program ---

// Folder of the running executable, with a trailing '/'.
std::string TQProgramFolder();

// The user folder, where everything the program writes lives: $TONQUILL_HOME,
// else $XDG_DATA_HOME/tonquill, else ~/.local/share/tonquill. Created when
// missing. With a trailing '/'.
std::string TQUserFolder();

// A private temporary folder of this process (mode 0700), created on first use
// and removed when the program ends normally. With a trailing '/'; "" when it
// cannot be created.
std::string TQPrivateTempFolder();
// Removes the private temporary folder and everything in it now; the next
// TQPrivateTempFolder() makes a fresh one. A forked child never removes its
// parent's folder: it makes its own.
void TQRemovePrivateTempFolder();
// The same from a signal handler: only calls a handler may make.
void TQRemovePrivateTempFolderFromSignal();
// What runs of the program that were killed left for good: the private
// folders of processes that have ended and the temporaries their writers
// had not yet renamed or removed. A folder whose process still runs, or that
// anyone holds, stays; so does a temporary a live writer holds, and every
// file that a run did not note as its own temporary. Returns how many
// folders and temporaries went.
int TQRemoveLeftoversOfEndedRuns();

// Creates a new, empty, uniquely named file in folder ("" means the private
// temporary folder), named by the first three characters of prefix, four hex
// digits and ".TMP", and returns its path; "" on failure.
std::string TQGetTempFileName(const std::string& folder, const std::string& prefix);

// --- Windows-style path texts ---

bool IsPathSeparator(char c); // '\' or '/'
// The parts of a path between separators (empty parts dropped).
std::vector<std::string> SplitWinPath(std::string_view path);
// The name after the last separator or drive colon.
std::string ExtractFileName(std::string_view path);
// Everything up to and including the last separator or drive colon.
std::string ExtractFilePath(std::string_view path);
// The extension with its dot ("" when the name has none).
std::string ExtractFileExt(std::string_view path);
// The path with its extension replaced by ext (which carries its dot, or is "").
std::string ChangeFileExt(std::string_view path, std::string_view ext);
// path with '/' appended unless it already ends with a separator; "" stays "".
std::string IncludeTrailingSeparator(std::string_view path);
// '\' turned into '/'.
std::string ToSlashes(std::string_view path);

// ASCII case-insensitive comparison of texts.
bool SameText(std::string_view a, std::string_view b);
// Two folder paths name the same folder: separators of either kind, a trailing
// separator and letter case do not matter.
bool SameFolder(std::string_view a, std::string_view b);
// The same for file paths.
bool SameFileName(std::string_view a, std::string_view b);
// Windows wildcard match ('*' any run, '?' one character), ignoring case.
bool MatchesMask(std::string_view name, std::string_view mask);

// --- the file system ---

// A regular file (symbolic links followed): folders, FIFOs, devices and
// sockets are not files to this program.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path); // a folder
// Length of a regular file in bytes, -1 when there is none at path.
std::int64_t FileLength(const std::string& path);
// Opens a regular file for reading; -1 for anything else. A FIFO or device
// at path is refused without ever blocking on it, even when it takes the
// place of a file between a check and the open. The descriptor is blocking
// and close-on-exec.
int OpenRegularFile(const std::string& path);
// The same as a stdio stream opened "rb"; nullptr when refused.
FILE* OpenRegularFileStream(const std::string& path);
// Deletes every file (not folder) of folder whose name matches mask ("UDO*");
// returns how many were deleted. Failures of single deletions are skipped.
int DeleteMatchingFiles(const std::string& folder, const std::string& mask);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);
// The file here that a stored (possibly Windows) path names, with '\' read as
// '/': an absolute path is taken as it is; a relative one with folders is
// taken in folder, never in the process's working folder; failing that, a file
// of the same base name in folder, the exact name first, then ignoring letter
// case. Only regular files count. "" when none.
std::string ResolveStoredPath(const std::string& stored, const std::string& folder);
// The absolute, lexically normal form of path ('\' read as '/', "." and ".."
// folded, no trailing separator); a relative path is taken in folder, or in
// the working folder when folder is "".
std::string AbsoluteNormalPath(const std::string& path, const std::string& folder = "");
// The real location of file (symbolic links resolved) lies inside folder or
// one of its sub-folders. False when either cannot be resolved.
bool IsInsideFolder(const std::string& file, const std::string& folder);

// What identifies the version of a file on disk: which file (device and
// inode), its size and its change times. A file another program rewrote or
// replaced has another stamp.
struct TFileStamp {
    bool exists = false;
    std::uint64_t dev = 0, ino = 0;
    std::int64_t size = 0;
    long long mtimeNs = 0, ctimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of the regular file at path (symbolic links followed); a stamp
// with exists false when there is none.
TFileStamp FileStampOf(const std::string& path);
// The file at path is no longer the one stamped: another file took its name,
// or its size, modification time or change time changed. A file that is gone, or a stamp
// taken of no file, is no change: nothing would be overwritten.
bool ChangedOnDisk(const TFileStamp& stamped, const std::string& path);

// What a save of a file someone may change meanwhile checks at its rename:
// the file is still the one stamped (ChangedOnDisk). changed is set when it
// was not, and the file was then left as it was.
struct TReplaceGuard {
    TFileStamp stamped;
    bool changed = false;
};

// --- safe replacement of a file ---

// Writes a file in place of target without ever leaving a half-written file:
// the data go to a temporary file beside the target, every write and the close
// (with fsync) are checked, and only then is the temporary renamed over the
// target. On any failure the temporary is removed and the old file stays.
//
// The temporary is ".NAME.XXXXXX" (NAME cut so that the whole stays within the
// folder's longest name) and is locked (flock) from its making to its rename,
// so that the sweep of leftovers that every writer runs before it writes
// (RemoveLeftoverTemporaries) never takes the file of a writer still at work.
// Before it is made, a note of it goes into the private temporary folder, so
// that a start after this run was killed removes it
// (TQRemoveLeftoversOfEndedRuns).
//
//   TAtomicFileWriter w(path);
//   if (!w.Open()) ...;  w.Write(...) / fwrite(..., w.Stream());
//   if (!w.Commit()) ...report the write error...
class TAtomicFileWriter {
public:
    // durable: sync the data and the rename to the disk. Files that no one
    // needs after a crash (undo snapshots in the private temporary folder)
    // pass false and are still replaced whole.
    explicit TAtomicFileWriter(std::string target, bool durable = true);
    ~TAtomicFileWriter(); // aborts when not committed
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    bool Open();
    // The open stream, for writers that use stdio; nullptr when not open.
    FILE* Stream() const { return stream_; }
    // False when the write failed; the temporary is then already gone.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Flushes, syncs and closes the temporary, which stays locked: after this
    // only Commit (the rename) or Abort are left. Writers of several files
    // that must all be replaced or none prepare every file before they
    // commit any. False when anything failed (the temporary is then removed).
    bool Prepare();
    // Prepares when not yet done and renames over the target. False when
    // anything failed at any point (the target is then unchanged).
    bool Commit();
    // Commit replaces the target only when it is still the file stamped.
    // The check and the rename happen under a lock on the target that every
    // writer given a stamp takes: of two such saves of one file at once, the
    // later finds the earlier's file and refuses (ChangedMeanwhile).
    void ReplaceOnlyIf(const TFileStamp& stamped) {
        onlyIf_ = stamped;
        guarded_ = true;
    }
    // The last Commit refused: the target had changed since it was stamped.
    bool ChangedMeanwhile() const { return changedMeanwhile_; }
    // Drops the temporary file; the target stays as it was.
    void Abort();

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    friend class TAtomicFileSet;
    // After a rename that another step made: nothing of the temporary is
    // left to remove.
    void Renamed();

    std::string target_;
    std::string temp_;
    FILE* stream_ = nullptr;
    int lock_ = -1; // holds the temporary's lock until the rename
    std::string marker_; // the note of the temporary in the private folder
    bool prepared_ = false;
    bool failed_ = false;
    bool durable_ = true;
    bool guarded_ = false;
    bool changedMeanwhile_ = false;
    TFileStamp onlyIf_;
};

// A file can be written at target, as far as can be known before anything is
// written: its name fits the folder's longest name, its path the system's
// longest path, and nothing but a regular file (or a link to one) is in its
// place. False for a name too long or a folder of that name.
bool CanWriteFileAt(const std::string& target);

// Files that are replaced all together or not at all (the pages of an image
// export). Each file is written through a writer of its own; Commit then
// puts every one in place or none:
//
//   TAtomicFileSet set;
//   for (...) { TAtomicFileWriter& w = set.Add(name); w.Open(); w.Write(...); w.Prepare(); }
//   if (!set.Commit()) ...report set.Failed()...
//
// Before anything is replaced, a journal of the set goes into the private
// temporary folder, and every old file gets a second name beside it (a hard
// link, or the file itself moved aside where the folder takes no links);
// only then are the new files renamed in. A rename that fails puts every old
// file back and takes every new one away. A run killed on the way leaves
// the journal: the next start (TQRemoveLeftoversOfEndedRuns) finishes a set
// whose new files are all in place, and puts back the old files of any other.
class TAtomicFileSet {
public:
    TAtomicFileSet() = default;
    ~TAtomicFileSet(); // the files not committed are dropped
    TAtomicFileSet(const TAtomicFileSet&) = delete;
    TAtomicFileSet& operator=(const TAtomicFileSet&) = delete;

    // The writer of the next file of the set; not yet open.
    TAtomicFileWriter& Add(const std::string& target);
    // Prepares every writer not yet prepared and replaces every target, or
    // none. False, with Failed() naming the file, when any failed: every old
    // file is then as it was and no new one is in place.
    bool Commit();
    const std::string& Failed() const { return failed_; }

    // Tests only: called before each step that changes a name on disk (each
    // second name of an old file, each rename, each removal of a second
    // name), with the step's number from 0.
    static void SetStepWatcher(void (*watcher)(int step));

private:
    std::vector<std::unique_ptr<TAtomicFileWriter>> files_;
    std::string failed_;
};

// Removes the temporary files that writers of target killed before their
// rename left beside it (".NAME.XXXXXX", six letters or digits, NAME cut as
// the writer cuts it); returns how many. A temporary that a writer still holds
// locked is left alone; an unlocked one goes at once, empty or not (a writer
// that finds its temporary taken before it could lock it makes another).
int RemoveLeftoverTemporaries(const std::string& target);

// Replaces target with data through TAtomicFileWriter.
bool WriteFileAtomic(const std::string& target, std::string_view data, bool durable = true);
// Reads a whole regular file; false when it cannot be opened or read, is not
// a regular file, or is longer than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& data,
                   std::size_t maxBytes = std::size_t(256) << 20);

#include "model/modTQRecovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "model/modTQBinFile.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"

namespace {

constexpr const char* kScoreExt = ".mus";
constexpr const char* kNameExt = ".name";
constexpr const char* kUntitled = "Untitled";
// A score's name is a path; more than this is no name a copy wrote.
constexpr std::size_t kMaxNameBytes = 64 << 10;

std::string NameFileOf(const std::string& score) { return ChangeFileExt(score, kNameExt); }

// The copy's data and its folder entry reach the disk before the program ends.
void SyncToDisk(const std::string& file) {
    for (const std::string& path : {file, ExtractFilePath(file)}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

std::string RecoveryFolder() { return TQUserFolder() + "Recovered/"; }

bool WriteRecoveryCopy(TMainScore* main) {
    if (!main)
        return false;
    const std::string folder = RecoveryFolder();
    if (!ForceDirectories(folder)) {
        MessageOkById(1043, "\n" + folder, mkError);
        return false;
    }
    // Named by the time and the process: the oldest sorts first, and no two runs share a name.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    char base[64];
    std::snprintf(base, sizeof base, "%012lld-%d", static_cast<long long>(seconds), static_cast<int>(::getpid()));
    const std::string score = folder + base + kScoreExt;
    const std::string name = main->FileName.empty() ? std::string(kUntitled) : main->FileName;
    if (!WriteFileAtomic(NameFileOf(score), name)) {
        MessageOkById(1043, "\n" + NameFileOf(score), mkError);
        return false;
    }
    // Every page as it is, trailing empty ones too, as an undo snapshot keeps them.
    if (!SaveBinaryScore(score, main, false)) { // reports its own failure
        std::remove(NameFileOf(score).c_str());
        return false;
    }
    SyncToDisk(score);
    return true;
}

TRecoveryCopy OldestRecoveryCopy() {
    std::vector<std::string> scores;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(RecoveryFolder(), ec)) {
        const std::string path = entry.path().string();
        if (entry.is_regular_file(ec) && ExtractFileExt(path) == kScoreExt)
            scores.push_back(path);
    }
    if (scores.empty())
        return {};
    std::sort(scores.begin(), scores.end());
    TRecoveryCopy copy;
    copy.score = scores.front();
    if (!ReadWholeFile(NameFileOf(copy.score), copy.name, kMaxNameBytes) || copy.name.empty())
        copy.name = kUntitled;
    return copy;
}

void RemoveRecoveryCopy(const TRecoveryCopy& copy) {
    if (copy.score.empty())
        return;
    std::remove(copy.score.c_str());
    std::remove(NameFileOf(copy.score).c_str());
}

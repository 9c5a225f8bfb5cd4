// The inputs kept beside the fuzz targets (seeds, and every input that once
// broke a reader) run through both readers in the normal test run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/modTQBinFile.h"
#include "model/modTQFile.h"
#include "tests/model/binfile_support.h"
#include "tests/support/TQTestSupport.h"

using namespace tqfiletest;
namespace fs = std::filesystem;

namespace {

// The reader inputs kept beside the fuzz targets, binary and text.
std::vector<fs::path> KeptInputs() {
    std::vector<fs::path> files;
    for (const char* sub : {"corpus_bin", "corpus_text"}) {
        const fs::path dir = tqtest::SourceFolder() / "tests" / "fuzz" / sub;
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                files.push_back(entry.path());
    }
    return files;
}

} // namespace

TEST(ReaderCorpus, KeptInputsAreReadOrRefusedCleanly) {
    const std::vector<fs::path> inputs = KeptInputs();
    if (inputs.empty())
        GTEST_SKIP() << "no corpus beside the sources";
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = ReadFile(input.string());
        for (bool quiet : {true, false}) {
            NewScore s;
            s.At(1, 1).Note = '3';
            const ScoreState before(s.score);
            Messages m;
            m.recorder.Answer(mrNo); // a newer version is not opened
            const bool ok = IsBinaryScoreFile(input.string())
                                ? LoadBinaryScoreBytes(bytes, input.string(), &s.score, quiet)
                                : LoadTextScore(input.string(), &s.score, quiet);
            if (!ok) {
                EXPECT_TRUE(ScoreState(s.score) == before);
            }
            EXPECT_EQ(frmMainTQ, &s.score);
            EXPECT_EQ(CurLayer, 0);
        }
    }
}

// Every kept input that opens saves back as it was read: reopened, the saved
// file gives the same cells and saves to the same bytes.
TEST(ReaderCorpus, KeptInputsThatOpenSaveBackUnchanged) {
    int opened = 0;
    for (const fs::path& input : KeptInputs()) {
        SCOPED_TRACE(input.string());
        const std::string path = input.string();
        NewScore first;
        Messages m;
        m.recorder.Answer(mrNo);
        if (!(IsBinaryScoreFile(path) ? LoadBinaryScore(path, &first.score, false)
                                      : LoadTextScore(path, &first.score, false)))
            continue;
        tqtest::TempDir out;
        const std::string saved = (out / "saved.mus").string();
        const std::string again = (out / "again.mus").string();
        ASSERT_TRUE(SaveBinaryScore(saved, &first.score, false));
        NewScore second;
        ASSERT_TRUE(LoadBinaryScore(saved, &second.score, false));
        // (A text score's cells differ in what only the binary reader
        // sets, the charset of cells without a text.)
        for (int layer = 0; layer < 2 && IsBinaryScoreFile(path); ++layer)
            EXPECT_EQ(FirstDifference(first.score.PageSets[layer], second.score.PageSets[layer]), "") << layer;
        ASSERT_TRUE(SaveBinaryScore(again, &second.score, false));
        EXPECT_TRUE(ReadFile(saved) == ReadFile(again));
        ++opened;
    }
    if (opened == 0)
        GTEST_SKIP() << "no corpus beside the sources";
}

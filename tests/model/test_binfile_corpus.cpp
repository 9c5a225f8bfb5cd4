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

fs::path FuzzFolder() { return tqtest::SourceFolder() / "tests" / "fuzz"; }

} // namespace

TEST(ReaderCorpus, KeptInputsAreReadOrRefusedCleanly) {
    int files = 0;
    for (const char* sub : {"corpus_bin", "corpus_text"}) {
        const fs::path dir = FuzzFolder() / sub;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = ReadFile(entry.path().string());
            for (bool quiet : {true, false}) {
                NewScore s;
                s.At(1, 1).Note = '3';
                const ScoreState before(s.score);
                Messages m;
                m.recorder.Answer(mrNo); // a newer version is not opened
                const bool ok = IsBinaryScoreFile(entry.path().string())
                                    ? LoadBinaryScoreBytes(bytes, entry.path().string(), &s.score, quiet)
                                    : LoadTextScore(entry.path().string(), &s.score, quiet);
                if (!ok) {
                    EXPECT_TRUE(ScoreState(s.score) == before);
                }
                EXPECT_EQ(frmMainTQ, &s.score);
                EXPECT_EQ(CurLayer, 0);
            }
            ++files;
        }
    }
    if (files == 0)
        GTEST_SKIP() << "no corpus beside the sources";
}

// Every kept input that opens saves back as it was read: reopened, the saved
// file gives the same cells and saves to the same bytes.
TEST(ReaderCorpus, KeptInputsThatOpenSaveBackUnchanged) {
    int opened = 0;
    for (const char* sub : {"corpus_bin", "corpus_text"}) {
        const fs::path dir = FuzzFolder() / sub;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            const std::string path = entry.path().string();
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
                EXPECT_EQ(FirstDifference(first.score.PageSets[layer], second.score.PageSets[layer]), "")
                    << layer;
            ASSERT_TRUE(SaveBinaryScore(again, &second.score, false));
            EXPECT_TRUE(ReadFile(saved) == ReadFile(again));
            ++opened;
        }
    }
    if (opened == 0)
        GTEST_SKIP() << "no corpus beside the sources";
}

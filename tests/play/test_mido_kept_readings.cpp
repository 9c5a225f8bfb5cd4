// The independent reader's readings kept between test programs (the folder
// TQ_TEST_CACHE names): a file is read again whenever its bytes differ from
// a file read before, and a reading that failed is never kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// The keys of a file's notes, as mido read them.
std::vector<int> Keys(const tqtest::TMidoFile& f) {
    std::vector<int> keys;
    for (const tqtest::TMidoNote& n : f.notes)
        keys.push_back(n.key);
    return keys;
}

class KeptReadings : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TQ_TEST_CACHE"))
            old_ = old, hadOld_ = true;
        setenv("TQ_TEST_CACHE", (dir_ / "kept").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            setenv("TQ_TEST_CACHE", old_.c_str(), 1);
        else
            unsetenv("TQ_TEST_CACHE");
    }

    // A song of one bar: the given keys as quarters.
    std::string Write(const std::string& name, const std::vector<int>& keys) {
        std::string body;
        for (std::size_t i = 0; i < keys.size(); ++i)
            body += "note(0, 0, " + std::to_string(keys[i]) + ", " + std::to_string(i) + ", 1)\n";
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(tqtest::WriteWithMido(dir_.path(), path, body));
        return path;
    }

    std::size_t KeptCount() const {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(dir_ / "kept", ec); !ec && it != decltype(it)(); ++it)
            ++n;
        return n;
    }

    tqtest::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

TEST_F(KeptReadings, AFileRewrittenInPlaceIsReadAsItNowIs) {
    const std::string song = Write("song.mid", {60, 64, 67});
    EXPECT_EQ(Keys(tqtest::ReadWithMido(song)), (std::vector<int>{60, 64, 67}));
    // Rewritten under the same name: the new notes, not the kept reading.
    Write("song.mid", {62, 65});
    const tqtest::TMidoFile again = tqtest::ReadWithMido(song);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(Keys(again), (std::vector<int>{62, 65}));
    // The first bytes once more, under another name: the kept reading, alike.
    const std::string other = Write("other.mid", {60, 64, 67});
    const tqtest::TMidoFile kept = tqtest::ReadWithMido(other);
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(Keys(kept), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(kept.ticksPerBeat, 480);
    ASSERT_EQ(kept.notes.size(), 3u);
    EXPECT_EQ(kept.notes[2].on, 960);
    EXPECT_EQ(kept.notes[2].length, 480);
}

TEST_F(KeptReadings, ADamagedFileFailsEachTimeAndItsNeighboursKeepTheirOwn) {
    const std::string good = Write("good.mid", {60, 62});
    const std::string later = Write("later.mid", {67});
    ASSERT_TRUE(tqtest::ReadWithMido(good).ok);
    const std::size_t keptBefore = KeptCount();
    // The good song cut in its track: mido refuses it.
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string cut = (dir_ / "cut.mid").string();
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 6));
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        const std::vector<tqtest::TMidoFile> files = tqtest::ReadAllWithMido({good, cut, later});
        ASSERT_EQ(files.size(), 3u);
        EXPECT_TRUE(files[0].ok);
        EXPECT_EQ(Keys(files[0]), (std::vector<int>{60, 62}));
        EXPECT_FALSE(files[1].ok) << files[1].text;
        EXPECT_FALSE(files[2].ok) << "read after the file the reader stopped at";
    }
    EXPECT_EQ(KeptCount(), keptBefore) << "a failed reading was kept";
}

} // namespace

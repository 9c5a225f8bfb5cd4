// File -> Import MIDI File on damaged copies of a real song: each one is taken
// whole, or taken in part with a warning that names the tracks not read whole,
// or refused with the score exactly as it was. Never a score changed and then
// a word that the file could not be read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/modTQBinFile.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kWrongFormat = 1045;
constexpr int kPartRead = 4312;
constexpr int kPercussionLeftOut = 4311;

enum class TOutcome { Whole, Part, Refused };

struct TDamaged {
    std::string name;
    std::string bytes;
    TOutcome outcome;
    std::string tracks;    // a part: the tracks the warning names
    bool notesLost = true; // a part: notes of the song are missing
};

uint32_t BigEndian(const std::string& b, std::size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

std::string BigEndianBytes(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// Where each chunk after the header starts.
std::vector<std::size_t> ChunkStarts(const std::string& b) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 14; at + 8 <= b.size(); at += 8 + BigEndian(b, at + 4))
        starts.push_back(at);
    return starts;
}

class DamagedMidiWindow : public TWindowTest {
  protected:
    std::string ScoreBytes() {
        const std::string path = (dir_ / "score.mus").string();
        EXPECT_TRUE(SaveBinaryScore(path, w.get(), false));
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // File -> Import MIDI File with the file picked, and Continue on the
    // file's header when the window shows it.
    void ImportThroughMenu(const std::string& path) {
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
            QTimer::singleShot(0, [] {
                QWidget* info = QApplication::activeModalWidget();
                if (auto* go = info ? info->findChild<QPushButton*>(QStringLiteral("btnContinue")) : nullptr)
                    go->click();
            });
        });
        Trigger("MIDIFileExport1");
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The messages shown, but the word on the song's drums, which are left
    // out of every import of it, damaged or not.
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (const auto& m : rec.shown)
            if (m.id != kPercussionLeftOut)
                ids.push_back(m.id);
        return ids;
    }
    const TMessageRequest* Message(int id) const {
        for (const auto& m : rec.shown)
            if (m.id == id)
                return &m;
        return nullptr;
    }
    tqtest::TempDir dir_;
};

// The damaged copies of a format-1 song of five tracks (the first holds its
// title, the other four its instruments), each with what the user must get.
std::vector<TDamaged> DamagedCopies(const std::string& song) {
    const std::vector<std::size_t> at = ChunkStarts(song);
    const auto length = [&](int track) { return BigEndian(song, at[track - 1] + 4); };
    const auto withLength = [&](int track, uint32_t n) {
        std::string b = song;
        b.replace(at[track - 1] + 4, 4, BigEndianBytes(n));
        return b;
    };
    std::vector<TDamaged> d;
    d.push_back({"the header cut short", song.substr(0, 10), TOutcome::Refused, "", false});
    d.push_back({"nothing after the header", song.substr(0, 14), TOutcome::Refused, "", false});
    d.push_back({"only the title track", song.substr(0, at[1]), TOutcome::Refused, "", false});
    d.push_back(
        {"cut inside track 3", song.substr(0, at[2] + 8 + length(3) / 2), TOutcome::Part, "3-5", true});
    d.push_back(
        {"cut inside the last track", song.substr(0, at[4] + 8 + length(5) / 2), TOutcome::Part, "5", true});
    // nothing but the end of the file is missing, and the user is told so
    d.push_back({"the last track's end-of-track event cut off", song.substr(0, song.size() - 3),
                 TOutcome::Part, "5", false});
    d.push_back({"track 4 says it is 40 bytes shorter than it is", withLength(4, length(4) - 40),
                 TOutcome::Part, "4", true});
    d.push_back({"the last track says it is 40 bytes shorter than it is", withLength(5, length(5) - 40),
                 TOutcome::Part, "5", true});
    d.push_back({"track 2 says it goes on past the end of the file", withLength(2, 0x7FFFFFFF),
                 TOutcome::Whole, "", false});
    d.push_back({"track 2 says it is 100 bytes longer than it is", withLength(2, length(2) + 100),
                 TOutcome::Whole, "", false});
    {
        // a data byte first in the track: no running status to read it under
        std::string b = song;
        b[at[3] + 9] = 0x40;
        d.push_back({"track 4 opens on a data byte without a status", b, TOutcome::Part, "4", true});
    }
    {
        std::string b = song;
        const std::size_t end = at[1] + 8 + length(2);
        b.insert(end, std::string("\x90\x3C\x40\x81\x00\x80\x3C\x00garbage!", 16));
        b.replace(at[1] + 4, 4, BigEndianBytes(length(2) + 16));
        d.push_back({"bytes after track 2's end-of-track event", b, TOutcome::Whole, "", false});
    }
    d.push_back({"bytes after the last track", song + std::string("\x00\xFF\x2F\x00 trailing junk", 17),
                 TOutcome::Whole, "", false});
    {
        std::string b = song;
        b.insert(at[2], std::string("XTRA\x00\x00\x00\x04\x01\x02\x03\x04", 12));
        d.push_back({"a chunk of another kind between tracks 2 and 3", b, TOutcome::Whole, "", false});
    }
    {
        std::string b = song;
        b[11] = 7;
        // a file cut after its fifth track would look the same
        d.push_back({"the header counts seven tracks", b, TOutcome::Part, "6-7", false});
    }
    {
        std::string b = song;
        b[11] = 3;
        d.push_back({"the header counts three tracks", b, TOutcome::Whole, "", false});
    }
    return d;
}

} // namespace

TEST_F(DamagedMidiWindow, EachDamagedCopyIsTakenWholeInPartWithAWordOrRefused) {
    const auto songs = tqtest::OpenmsxSongs();
    const auto found = std::find_if(songs.begin(), songs.end(), [](const auto& p) {
        return p.filename() == "train_filled_with_cash.mid";
    });
    if (found == songs.end())
        GTEST_SKIP() << "openttd-openmsx is not installed";
    std::ifstream in(*found, std::ios::binary);
    const std::string song((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(ChunkStarts(song).size(), 5u);
    ASSERT_EQ(song[11], 5) << "five tracks";

    // The song undamaged: what a whole take gives.
    const std::string clean = (dir_ / "clean.mid").string();
    tqtest::WriteBytesFile(clean, song);
    QApplication::processEvents();
    rec.Clear();
    ImportThroughMenu(clean);
    ASSERT_EQ(Shown(), std::vector<int>{});
    const std::string whole = ScoreBytes();

    for (const TDamaged& d : DamagedCopies(song)) {
        SCOPED_TRACE(d.name);
        // A score of the user's, saved and unchanged since.
        StartWindow();
        Type("1 2 3");
        w->SetModified(false);
        w->FileName = (dir_ / "mine.mus").string();
        QApplication::processEvents();
        const std::string before = ScoreBytes();
        const std::string path = (dir_ / "damaged.mid").string();
        tqtest::WriteBytesFile(path, d.bytes);
        rec.Clear();
        ImportThroughMenu(path);
        const std::string after = ScoreBytes();
        switch (d.outcome) {
        case TOutcome::Whole:
            EXPECT_EQ(Shown(), std::vector<int>{});
            EXPECT_TRUE(after == whole) << "not the song's score";
            break;
        case TOutcome::Part:
            ASSERT_EQ(Shown(), std::vector<int>{kPartRead});
            EXPECT_EQ(Message(kPartRead)->kind, mkWarning);
            EXPECT_EQ(Message(kPartRead)->text,
                      Language->GetString(kPartRead) + " " + d.tracks + "\n" + path);
            EXPECT_TRUE(after != before) << "the part read is not placed";
            EXPECT_EQ(after != whole, d.notesLost) << "the whole song was placed, or not";
            EXPECT_EQ(w->FileName, (dir_ / "damaged.mus").string());
            break;
        case TOutcome::Refused:
            ASSERT_EQ(Shown(), std::vector<int>{kWrongFormat});
            EXPECT_EQ(Message(kWrongFormat)->text, Language->GetString(kWrongFormat) + "\n" + path);
            EXPECT_TRUE(after == before) << "the score changed";
            EXPECT_EQ(w->FileName, (dir_ / "mine.mus").string());
            EXPECT_FALSE(w->Modified);
            break;
        }
    }
}

// A file is laid out for the page a new score gets before the open score is
// dropped: two notes 6,000 bars apart fit the pages two notes may ask for on
// the open score's large paper (7 of them), not on the new score's, and the
// open score stays as it was when the file is refused.
TEST_F(DamagedMidiWindow, AFileThatDoesNotFitTheNewScoresPageLeavesTheOpenScore) {
    constexpr int kTooLarge = 3721;
    w->PaperWidth = 20.0f;
    w->PaperHeight = 25.0f;
    ASSERT_TRUE(w->CalcPageGrid());
    ASSERT_TRUE(w->AllocatePage(0, 0, true, 0, 0));
    const int cols = w->Cols, rows = w->Rows;
    Type("1 2 3");
    w->SetModified(false);
    w->FileName = (dir_ / "mine.mus").string();
    QApplication::processEvents();
    const std::string before = ScoreBytes();

    tqtest::TSmfTrack notes;
    notes.Note(6000 * 1920, 60, 480).Note(0, 62, 480).End();
    const std::string path = (dir_ / "far.mid").string();
    tqtest::WriteBytesFile(path, tqtest::SmfFile(0, 480, {notes}));
    rec.Clear();
    ImportThroughMenu(path);
    EXPECT_EQ(Shown(), std::vector<int>{kTooLarge});
    EXPECT_EQ(w->Cols, cols);
    EXPECT_EQ(w->Rows, rows);
    EXPECT_EQ(ScoreBytes(), before) << "the open score was dropped for a file that was refused";
    EXPECT_EQ(w->FileName, (dir_ / "mine.mus").string());
}

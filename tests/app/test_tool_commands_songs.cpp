// The score tools over whole songs, through the window's menu commands on the
// offscreen window: every song of three corpora of MIDI files (imported
// through the File menu) and the two songs of the tests typed as a user types
// them. On each:
// - Verify Beats finds no bar out of time on a song that plays in time, and
//   finds the bar a deleted note made short;
// - Bow Direction (every note, to the end of the piece), Add Measure Numbers
//   and Part Breakdown (the first staff of each system) leave every note's
//   sound as it was: the MIDI export of the score after bow signs or measure
//   numbers is byte for byte the one before; the part plays exactly the notes
//   its staff played in the full score (the export of the current staff),
//   as python3-mido reads both;
// - one Undo of each command gives the score back byte for byte, as the
//   score file writes it.
//
// A MIDI song is left out when the plain import and export does not already
// give back the notes of the file (key, onset and length, as mido reads both):
// the score does not hold the song, and what the tools keep of it says
// nothing. A song of drums only imports nothing and is left out too. The
// counts are printed and a list may not leave out every song.
//
// The sanitizer build takes every fourth song of each list, to stay within
// the time a test may take there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQBowDir.h"
#include "edit/frmTQBreakdown.h"
#include "edit/frmTQMeasureCount.h"
#include "model/modTQBinFile.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "play/frmTQPlay.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kEvery = 4;
#else
constexpr std::size_t kEvery = 1;
#endif

// A note as it sounds: onset and length in ticks, key, channel, velocity.
using TSound = std::tuple<long, long, int, int, int>;

std::vector<TSound> Sounds(const tqtest::TMidoFile& f) {
    std::vector<TSound> out;
    for (const tqtest::TMidoNote& n : f.notes)
        out.emplace_back(n.on, n.length, n.key, n.channel, n.velocity);
    std::sort(out.begin(), out.end());
    return out;
}

// Onset and length in 1/96 quarters and key: what a file and the export of
// its import must share.
std::vector<std::tuple<long, long, int>> Music(const tqtest::TMidoFile& f) {
    std::vector<std::tuple<long, long, int>> out;
    const double q = f.ticksPerBeat > 0 ? f.ticksPerBeat : 480;
    for (const tqtest::TMidoNote& n : f.notes)
        out.emplace_back(std::lround(96.0 * n.on / q), std::lround(96.0 * n.length / q), n.key);
    std::sort(out.begin(), out.end());
    return out;
}

// Where two files' bytes part first, for the failure message.
std::string Parting(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "the same";
    std::string out = "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first byte apart at " +
                      std::to_string(i) + ":";
    auto i32 = [&](std::size_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | (at + k < a.size() ? (unsigned char)a[at + k] : 0);
        return static_cast<int32_t>(v);
    };
    if (i >= 68)
        out += " (if an option word: cell col " + std::to_string(i32(i - 64)) + " row " + std::to_string(i32(i - 60)) +
               " type " + std::to_string(i32(i - 56)) + " Note " + std::to_string(i32(i - 52)) + ")";
    char hex[8];
    for (std::size_t k = i > 16 ? i - 16 : 0; k < i + 16; ++k) {
        std::snprintf(hex, sizeof hex, " %02x/%02x", k < a.size() ? (unsigned char)a[k] : 0, k < b.size() ? (unsigned char)b[k] : 0);
        out += hex;
    }
    return out;
}

// The export of an import holds the file's notes: every key as often, each
// onset within an eighth of a beat of the file's (the import writes lengths
// and onsets at the values a staff shows).
bool Holds(const tqtest::TMidoFile& exported, const tqtest::TMidoFile& file) {
    auto onsets = [](const tqtest::TMidoFile& f) {
        std::map<int, std::vector<double>> by;
        const double q = f.ticksPerBeat > 0 ? f.ticksPerBeat : 480;
        for (const tqtest::TMidoNote& n : f.notes)
            by[n.key].push_back(n.on / q);
        for (auto& [key, v] : by)
            std::sort(v.begin(), v.end());
        return by;
    };
    const auto a = onsets(exported), b = onsets(file);
    if (a.size() != b.size())
        return false;
    for (const auto& [key, v] : b) {
        const auto it = a.find(key);
        if (it == a.end() || it->second.size() != v.size())
            return false;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (std::fabs(it->second[i] - v[i]) > 0.125 + 1e-9)
                return false;
    }
    return true;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ToolCommandsSongs : public TEnglishWindowTest {
  protected:
    void TearDown() override {
        if (TfrmPlay* play = Play())
            play->cbxPlayRule->setCurrentIndex(prAllStaffs);
        TEnglishWindowTest::TearDown();
    }
    TfrmPlay* Play() const { return w ? qobject_cast<TfrmPlay*>(w->PlayWindowWidget()) : nullptr; }
    void Menu(const char* action) {
        Trigger(action);
        QApplication::processEvents();
    }
    // File -> Save as MIDI into the test folder.
    std::string Export(const std::string& name) {
        const std::string path = (dir / name).string();
        std::filesystem::remove(path);
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        return path;
    }
    // The score as its file holds it, seen from the first cell of its first
    // page (a command may leave the view on another page).
    std::string ScoreBytes() {
        const std::string path = (dir / "score.tqs").string();
        const int page = w->CurPage, c0 = w->SelCol0, r0 = w->SelRow0, c1 = w->SelCol1, r1 = w->SelRow1;
        w->CurPage = 0;
        Select(0, 0, 0, 0);
        EXPECT_TRUE(SaveBinaryScore(path, w.get(), false));
        w->CurPage = page;
        Select(c0, r0, c1, r1);
        return Bytes(path);
    }
    // The first staff row of page 0 (Western, else Jianpu); -1 when none.
    int FirstStaffRow() const {
        for (int r = 0; r < w->Rows; ++r)
            if (IsWestRow(r, 0, -1) || IsJianpuMusicRow(r, 0, -1))
                return r;
        return -1;
    }
    bool Sounding(const TCell& c) const { return IsWestNoteOrRest(c, 1) || IsJianpuSound(c); }
    // The first note of a row at or after col; -1 when none.
    int FirstNoteCol(int row, int from = 0) {
        for (int c = from; c < w->Cols; ++c)
            if (IsWestNoteCell(At(c, row), 1) || IsJianpuNoteCell(At(c, row)))
                return c;
        return -1;
    }
    // The last sounding cell of the first bar of the row holding two or more
    // (bar lines of layer 0), none of them under a tuplet mark (a tuplet
    // counts as its mark says) or a whole rest (it fills any bar); -1 when none.
    int CellOfAFullBar(int row) {
        int count = 0, last = -1, tupletEnd = -1;
        bool plain = true;
        for (int c = 0; c < w->Cols; ++c) {
            const TCell& cell = At(c, row);
            if (cell.markType == 56 || cell.markType == 86)
                tupletEnd = std::max(tupletEnd, static_cast<int>(cell.iEnd));
            if (IsBarLineCell(cell)) {
                if (count >= 2 && plain)
                    return last;
                count = 0;
                plain = true;
            } else if (Sounding(cell) && cell.Note != kJianpuDotCell && cell.Note != -106) {
                ++count;
                last = c;
                plain = plain && c > tupletEnd && !(cell.cellType == ctWestern && cell.Note == 20);
            }
        }
        return -1;
    }
    // The bars Verify Beats marks over the whole score (the marks are cleared
    // after). Verify Beats shows the page of the first bar it marked: the user
    // then turns back to the first page (Home), where the next steps start.
    std::vector<TMeasure> VerifyBeats() {
        rec.Clear();
        Menu("mitVerifyAllPage");
        std::vector<TMeasure> marked = w->Highlights;
        Menu("mitClearVerifyResult");
        Key(Qt::Key_Home);
        EXPECT_EQ(w->CurPage, 0);
        return marked;
    }
    void UndoOnce() { Menu("mitUndo"); }

    // Every tool on the score now in the window, whose export is `reference`
    // (mido's reading of the file at `referencePath`). `shortBars` are the
    // bars (row, a column in them) the song itself holds out of time.
    void CheckTools(const std::string& name, const std::string& referencePath, const tqtest::TMidoFile& reference,
                    const std::vector<std::pair<int, int>>& shortBars, bool oneMeter = true) {
        const std::string bytes = ScoreBytes();
        const TState state = Capture(*w);
        const std::string exported = Bytes(referencePath);
        const int staff = FirstStaffRow();
        ASSERT_GE(staff, 0);

        // ---- Verify Beats: what the song holds out of time, and a bar made short
        {
            const std::vector<TMeasure> marked = VerifyBeats();
            std::string where;
            for (const TMeasure& m : marked)
                where += " row " + std::to_string(m.row) + " cols " + std::to_string(m.col0) + "-" + std::to_string(m.col1);
            if (oneMeter) {
                EXPECT_EQ(marked.size(), shortBars.size()) << "bars marked on the song as it is:" << where;
            } else if (!marked.empty()) {
                ++meterChangesMarked;
                tqtest::Figures("%-26s changes its time signature: %zu bars marked\n", name.c_str(), marked.size());
            }
            for (const auto& [row, col] : shortBars)
                EXPECT_TRUE(std::any_of(marked.begin(), marked.end(), [&](const TMeasure& m) {
                    return m.row == row && m.col0 <= col && col <= m.col1;
                })) << "the short bar at row " << row << " col " << col;
            { const std::string now = ScoreBytes(); EXPECT_TRUE(now == bytes) << "Verify Beats changes nothing" << "; " << Parting(bytes, now) << "; " << FirstDifference(Capture(*w), state); }
            int row = staff, col = -1;
            for (; row < w->Rows && col < 0; ++row)
                if (IsWestRow(row, 0, -1) || IsJianpuMusicRow(row, 0, -1))
                    col = CellOfAFullBar(row);
            --row;
            if (col < 0) {
                ++noBarToShorten;
                tqtest::Figures("%-26s holds no bar of two plain notes on its first page to shorten\n", name.c_str());
            } else {
            Select(col, row, col, row);
            Key(Qt::Key_Delete);
            ASSERT_FALSE(Sounding(At(col, row)));
            const std::vector<TMeasure> found = VerifyBeats();
            EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const TMeasure& m) {
                return m.page == 0 && m.row == row && m.col0 <= col && col <= m.col1;
            })) << "the bar made short at row " << row << " column " << col << " is marked; marked:" << [&] {
                std::string where;
                for (const TMeasure& m : found)
                    where += " p" + std::to_string(m.page) + " r" + std::to_string(m.row) + " " + std::to_string(m.col0) + "-" + std::to_string(m.col1);
                for (const TMessageRequest& m : rec.shown)
                    where += " message " + std::to_string(m.id) + " " + m.text;
                return where;
            }();
            UndoOnce();
            { const std::string now = ScoreBytes(); EXPECT_TRUE(now == bytes) << "Undo of the deletion" << "; " << Parting(bytes, now) << "; " << FirstDifference(Capture(*w), state); }
            }
        }

        // ---- Bow Direction: a sign over every note from the first, to the end of the piece
        {
            int row = staff, first = -1;
            for (; row < w->Rows && first < 0; ++row)
                if (IsWestRow(row, 0, -1) || IsJianpuMusicRow(row, 0, -1))
                    first = FirstNoteCol(row);
            if (first < 0)
                tqtest::Figures("%-26s holds no note on its first page to start the bow signs at\n", name.c_str());
        }
        for (int row = staff, first = -1; row < w->Rows && first < 0; ++row) {
            if (!IsWestRow(row, 0, -1) && !IsJianpuMusicRow(row, 0, -1))
                continue;
            if ((first = FirstNoteCol(row)) < 0)
                continue;
            Select(first, row, first, row);
            Menu("mitBowDirection");
            auto* bow = w->findChild<TfrmBowDir*>(QStringLiteral("frmBowDir"));
            ASSERT_NE(bow, nullptr);
            bow->rbtEveryNote->setChecked(true);
            bow->rgpApplyToItems[0]->setChecked(true);
            bow->rbtSymbol->click();
            bow->rbtPull->setChecked(true);
            bow->btnOk->click();
            bow->close();
            QApplication::processEvents();
            EXPECT_FALSE(ScoreBytes() == bytes) << "bow signs were written";
            const std::string path = Export(name + ".bow.mid");
            if (Bytes(path) != exported) {
                EXPECT_EQ(Sounds(tqtest::ReadWithMido(path)), Sounds(reference)) << "with bow signs";
            }
            EXPECT_TRUE(Bytes(path) == exported) << "the export with bow signs";
            UndoOnce();
            { const std::string now = ScoreBytes(); EXPECT_TRUE(now == bytes) << "Undo of the bow signs" << "; " << Parting(bytes, now) << "; " << FirstDifference(Capture(*w), state); }
        }

        // ---- Add Measure Numbers: every bar, the whole piece
        {
            Select(0, staff, 0, staff);
            WhenShown<TfrmMeasureCount>([](TfrmMeasureCount& f) {
                f.rbtEvery->setChecked(true);
                f.spnMeasureInc->setValue(1);
                f.rbtEntirePeice->setChecked(true);
                f.btnOk->click();
            });
            Menu("mitAddMeasureCount");
            EXPECT_FALSE(ScoreBytes() == bytes) << "measure numbers were written";
            const std::string path = Export(name + ".numbers.mid");
            if (Bytes(path) != exported) {
                EXPECT_EQ(Sounds(tqtest::ReadWithMido(path)), Sounds(reference)) << "with measure numbers";
            }
            EXPECT_TRUE(Bytes(path) == exported) << "the export with measure numbers";
            UndoOnce();
            { const std::string now = ScoreBytes(); EXPECT_TRUE(now == bytes) << "Undo of the measure numbers" << "; " << Parting(bytes, now) << "; " << FirstDifference(Capture(*w), state); }
        }

        // ---- Part Breakdown: the first staff of each system, nothing beside it
        {
            const std::string saved = (dir / (name + ".tqs")).string();
            AnswerFileDialog([saved](QFileDialog* d) {
                d->selectFile(QString::fromStdString(saved));
                QMetaObject::invokeMethod(d, "accept");
            });
            w->mitSaveAs->trigger();
            QApplication::processEvents();
            ASSERT_FALSE(w->Modified) << "the full score is saved first";
            const std::string bytesSaved = ScoreBytes();
            // what the first staff plays in the full score
            Select(0, staff, 0, staff);
            ASSERT_NE(Play(), nullptr);
            Play()->cbxPlayRule->setCurrentIndex(prCurrentStaff);
            const tqtest::TMidoFile part = tqtest::ReadWithMido(Export(name + ".staff1.mid"));
            Play()->cbxPlayRule->setCurrentIndex(prAllStaffs);
            ASSERT_TRUE(part.ok) << part.text;
            WhenShown<TfrmBreakdown>([](TfrmBreakdown& f) {
                f.cbxRule->setCurrentIndex(0);
                f.edtPick->setText(QStringLiteral("1"));
                f.chkTop->setChecked(false);
                f.chkPre->setChecked(true); // the line over the staff: its ties and marks
                f.spnPre->setValue(1);
                f.chkFollow->setChecked(false);
                f.btnOk->click();
            });
            Menu("BreakDown1");
            EXPECT_FALSE(ScoreBytes() == bytesSaved) << "the part replaced the score";
            Select(0, 0, 0, 0);
            const tqtest::TMidoFile got = tqtest::ReadWithMido(Export(name + ".part.mid"));
            ASSERT_TRUE(got.ok) << got.text;
            EXPECT_EQ(Music(got), Music(part)) << "the part plays its staff's notes";
            EXPECT_EQ(Sounds(got).size(), Sounds(part).size());
            UndoOnce();
            { const std::string now = ScoreBytes(); EXPECT_TRUE(now == bytesSaved) << "Undo of the breakdown" << "; " << Parting(bytesSaved, now) << "; " << FirstDifference(Capture(*w), state); }
        }
    }

    // Every song of a list through the tools; the counts printed.
    void RunSongs(const std::vector<std::filesystem::path>& songs, const char* writer) {
        if (songs.empty())
            GTEST_SKIP() << writer << " is not installed";
        int tried = 0, drums = 0, notHeld = 0, checked = 0;
        for (std::size_t i = 0; i < songs.size(); i += kEvery) {
            const std::string name = songs[i].stem().string();
            SCOPED_TRACE(name);
            ++tried;
            Undo.ClearUndoFiles();
            rec.Clear();
            const tqtest::TMidoFile source = tqtest::ReadWithMido(songs[i].string());
            ASSERT_TRUE(source.ok) << source.text;
            // notes of the file the import leaves out on purpose: the drums
            tqtest::TMidoFile pitched = source;
            pitched.notes.erase(std::remove_if(pitched.notes.begin(), pitched.notes.end(),
                                               [](const tqtest::TMidoNote& n) { return n.channel == 9; }),
                                pitched.notes.end());
            if (pitched.notes.empty()) {
                ++drums;
                continue;
            }
            ImportMIDIFromMenu(songs[i].string());
            QApplication::processEvents();
            const std::string referencePath = Export(name + ".mid");
            const tqtest::TMidoFile reference = tqtest::ReadWithMido(referencePath);
            ASSERT_TRUE(reference.ok) << reference.text;
            if (!Holds(reference, pitched)) {
                ++notHeld;
                tqtest::Figures("%-26s left out: the plain import does not give back its notes\n", name.c_str());
                continue;
            }
            // The tools count a bar within a row: Verify Beats ends a measure at
            // the end of a row, so a bar too wide for a row, cut over the
            // system break, reads as two short measures.
            if (CutsABar()) {
                ++barsCut;
                tqtest::Figures("%-26s left out: a bar of it is cut over a system break\n", name.c_str());
                continue;
            }
            ++checked;
            // Verify Beats is held to no marks on a song of one time signature
            std::set<std::pair<int, int>> meters;
            for (const auto& [tick, num, den] : source.meters)
                meters.insert({num, den});
            ASSERT_NO_FATAL_FAILURE(CheckTools(name, referencePath, reference, {}, meters.size() <= 1));
        }
        tqtest::Figures("%s: %d songs tried, %d checked, %d of drums only, %d the plain import does not hold, "
                        "%d without a bar to shorten on the first page, %d changing time signature with bars marked, "
                        "%d cutting a bar over a system break\n",
                        writer, tried, checked, drums, notHeld, noBarToShorten, meterChangesMarked, barsCut);
        EXPECT_GT(checked, 0) << "every song was left out";
    }

    // Whether the imported score holds a staff row whose last note or rest
    // no bar line follows: a bar cut over a system break.
    bool CutsABar() const {
        for (const TPage& page : w->PageSets[0])
            for (const TCellRow& row : page) {
                int last = -1;
                bool barAfter = false;
                for (int c = 0; c < static_cast<int>(row.size()); ++c) {
                    if (IsWestNoteCell(row[static_cast<std::size_t>(c)], 1) || IsWestRestCell(row[static_cast<std::size_t>(c)])) {
                        last = c;
                        barAfter = false;
                    } else if (last >= 0 && IsBarLineCell(row[static_cast<std::size_t>(c)])) {
                        barAfter = true;
                    }
                }
                if (last >= 0 && !barAfter)
                    return true;
            }
        return false;
    }

    tqtest::TempDir dir;
    int barsCut = 0;            // songs with a bar cut over a system break
    int noBarToShorten = 0;     // songs with no bar of two plain notes on their first page
    int meterChangesMarked = 0; // songs changing their time signature with bars marked
};

} // namespace

TEST_F(ToolCommandsSongs, OpenmsxSongs) { RunSongs(tqtest::OpenmsxSongs(), "openttd-openmsx"); }

TEST_F(ToolCommandsSongs, AbcExampleSongs) { RunSongs(tqtest::AbcExampleSongs(), "abcmidi"); }

TEST_F(ToolCommandsSongs, FreedoomSongs) { RunSongs(tqtest::FreedoomSongs(), "freedoom"); }

// The songs typed on a page: Happy Birthday's pick-up is the one bar out of
// time the song holds; 送别 holds none.
TEST_F(ToolCommandsSongs, TypedSongs) {
    struct TCase {
        const char* name;
        const TTypedSong& song;
        std::vector<std::pair<int, int>> shortBars;
    };
    const TCase cases[] = {
        {"song_bie", SongBie(), {}},
        {"happy_birthday", HappyBirthday(), {{2, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        w->mitNew->trigger(); // a new score, not the one the last case saved
        Undo.ClearUndoFiles();
        TypeSong(c.song, [this](int col, int row) -> TCell& { return At(col, row); });
        // texts carry the font text entry gives them
        for (int r = 0; r < w->Rows; ++r)
            for (int col = 0; col < w->Cols; ++col)
                if (At(col, r).cellType == ctText && At(col, r).FontName().empty())
                    At(col, r).FontName() = At(col, r).FontCharset == 0 ? "EN" : "CN";
        w->RedrawPage();
        const std::string referencePath = Export(std::string(c.name) + ".mid");
        const tqtest::TMidoFile reference = tqtest::ReadWithMido(referencePath);
        ASSERT_TRUE(reference.ok) << reference.text;
        ASSERT_FALSE(reference.notes.empty());
        CheckTools(c.name, referencePath, reference, c.shortBars);
    }
}

namespace {

// Verify Beats on an imported page holding tuplets: a beat of five 16ths in
// the time of four, a bar of triplets whose notes differ in length (a
// quarter and an eighth under one 3, an eighth and a quarter under another),
// and a half and a quarter under one 3 of triplet quarters in the last bar.
// Every bar of the file is in time, so nothing is marked; after the user
// dots a quarter of bar 3 (the '.' key), that bar and only it is marked.
TEST_F(ToolCommandsSongs, VerifyBeatsCountsQuintupletsAndUnevenTripletsOfAnImport) {
    const std::string midi = (dir / "tuplets.mid").string();
    ASSERT_TRUE(tqtest::WriteWithMido(dir.path(), midi, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for n, ch in ((0, 0), (1, 1)):
    at(n, 0, mido.Message('program_change', channel=ch, program=0))
for i, key in enumerate([72, 74, 76, 77, 79]):
    note(0, 0, key, i / 5, 1 / 5)
for key, on, beats in [(81, 1, 1), (79, 2, 1), (77, 3, 1),
                       (72, 4, 2 / 3), (74, 14 / 3, 1 / 3), (76, 5, 1 / 3), (77, 16 / 3, 2 / 3), (79, 6, 2),
                       (72, 8, 1), (74, 9, 1), (76, 10, 1), (77, 11, 1),
                       (72, 12, 4 / 3), (74, 40 / 3, 2 / 3), (72, 14, 2)]:
    note(0, 0, key, on, beats)
for key, on, beats in [(48, 0, 1), (52, 1, 1), (55, 2, 1), (52, 3, 1), (48, 4, 2), (43, 6, 2), (48, 8, 4),
                       (48, 12, 4)]:
    note(1, 1, key, on, beats)
)"));
    ImportMIDIFromMenu(midi);
    QApplication::processEvents();
    // The two staves of the first system, each with its notes and bar lines.
    std::vector<int> staves;
    for (int r = 0; r < w->Rows; ++r)
        if (IsClefCell(At(0, r)))
            staves.push_back(r);
    ASSERT_EQ(staves.size(), 2u);
    const int top = staves[0];
    // The bar lines after the first note close bars 1, 2 and 3; bar 3's
    // second note is its D5.
    constexpr int kQuarter = 3;
    int bars = 0, notesOfBar3 = 0, quarterOfBar3 = -1;
    std::vector<int> groups; // the notes each tuplet mark counts
    bool begun = false;
    for (int c = 0; c < w->Cols; ++c) {
        const TCell& cell = At(c, top);
        if (IsTupletMarkCell(cell))
            groups.push_back(CountNotesForCurve(c, top, cell.iEnd, 0));
        bars += begun && IsBarLineCell(cell) ? 1 : 0;
        if (!IsWestNoteCell(cell, 1))
            continue;
        begun = true;
        if (bars == 2 && ++notesOfBar3 == 2)
            quarterOfBar3 = c;
    }
    // One group of five and three of three, written as the file plays them.
    ASSERT_EQ(groups, (std::vector<int>{5, 3, 3, 3}));
    ASSERT_GE(quarterOfBar3, 0) << "the D5 of bar 3";
    ASSERT_EQ(At(quarterOfBar3, top).Note, kQuarter);

    std::vector<TMeasure> marked = VerifyBeats();
    std::string where;
    for (const TMeasure& m : marked)
        where += " row " + std::to_string(m.row) + " cols " + std::to_string(m.col0) + "-" + std::to_string(m.col1);
    EXPECT_TRUE(marked.empty()) << "bars marked on a score in time:" << where;

    Select(quarterOfBar3, top, quarterOfBar3, top);
    Type('.');
    ASSERT_TRUE(At(quarterOfBar3, top).option & kOptDotted) << "the quarter was dotted";
    marked = VerifyBeats();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].row, top);
    EXPECT_LE(marked[0].col0, quarterOfBar3);
    EXPECT_GE(marked[0].col1, quarterOfBar3);
}

} // namespace

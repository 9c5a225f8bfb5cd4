// The Convert menu on the real window, offscreen: tunes entered as a user
// enters them (the notes by their keys where that is practical), converted by
// the menu actions, must sound the same afterwards (every note's pitch, onset
// and length from the play list); the same steps twice give the same cells;
// one conversion is one Undo step.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQShiftStaff.h"
#include "edit/modTQCursorKeys.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "model/modTQCellAccess.h"
#include "model/modTQUndo.h"
#include "play/modTQPlayState.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

class ConvertWindow : public TWindowTest {
  protected:
    void SetUp() override {
        fs::remove(TQUserFolder() + "TQHistoryFILE");
        Language->UseChinese = false;
        ASSERT_TRUE(Language->LoadLanguageDll());
        TWindowTest::SetUp();
        rec.Clear();
    }
    void TearDown() override {
        TWindowTest::TearDown();
        ShiftStaffExec() = nullptr;
        fs::remove(TQUserFolder() + "TQHistoryFILE");
    }
    // A fresh window (and undo store), as at a new start of the program.
    void Open() {
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        CurLayer = 0;
        AltDown = ShiftDown = CtrlDown = false;
        rec.Clear();
    }
    // The notes of the score as played from its first cell (TQPlayedNotes.h).
    std::vector<TSoundedNote> Played(bool west) { return PlayedNotes(west); }
    bool Shown(int id) const {
        return std::any_of(rec.shown.begin(), rec.shown.end(),
                           [id](const TMessageRequest& m) { return m.id == id; });
    }
};

} // namespace

// G major grand staff in 3/4: treble D5 q B4 e C5 e | G5 h F#5 q | E4 e D4 e
// C#5 q B4 q; bass G2 dotted half. Whole score to Jianpu and back, twice.
TEST_F(ConvertWindow, GrandStaffWesternToJianpuAndBackKeepsEveryPitch) {
    auto enter = [this] {
        Row(2, "&G/1{mark=54191118,jEnd=4} ~ T:3/4 W:3@-2 W:4@0 W:4@-1 | W:2@-5 W:3@-4 | W:4@4 W:4@5 "
               "W:3@-1{attr=1} W:3@0 |");
        Row(4, "&F/1 ~ T:3/4 W:2@4. ~ ~ | ~ ~ | ~ ~ ~ ~ |");
    };
    std::vector<std::vector<TCell>> firstRun;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Open();
        enter();
        const std::vector<TSoundedNote> before = Played(true);
        ASSERT_EQ(before.size(), 10u);
        // The pitches a musician reads, in order of onset.
        std::vector<int> pitches;
        for (const TSoundedNote& n : before)
            pitches.push_back(n.pitch);
        EXPECT_EQ(pitches, (std::vector<int>{43, 74, 71, 72, 79, 78, 64, 62, 73, 71}));
        Menu("mitWesternToChineseAllPages");
        EXPECT_EQ(Played(false), before) << "Jianpu";
        Menu("mitChinesToWesternAllPages");
        EXPECT_EQ(Played(true), before) << "back to Western";
        std::vector<std::vector<TCell>> cells;
        for (int r = 0; r < w->Rows; ++r)
            cells.push_back(w->PageSets[0][0][static_cast<size_t>(r)]);
        if (run == 0)
            firstRun = cells;
        else
            EXPECT_TRUE(cells == firstRun) << "the same steps give the same cells";
    }
}

// A Jianpu tune typed from the first column of its rows: every note is kept,
// none stands under the staff header, and no warning is due. A row filled to
// its last column has no room for the header: it is refused with the warning
// and left as it was.
TEST_F(ConvertWindow, JianpuRowsTypedFromTheFirstColumnKeepTheirFirstNotes) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Open();
        Row(2, "\"1=D\"");
        Select(0, 3, 0, 3);
        Type("3345|5432|1123|3-2-|");
        Select(0, 6, 0, 6);
        Type("3345|5432|1123|2-1-|");
        ASSERT_EQ(At(0, 3).Note, '3');
        ASSERT_EQ(At(0, 6).Note, '3');
        const std::vector<TSoundedNote> before = Played(false);
        ASSERT_EQ(before.size(), 28u);
        EXPECT_EQ(before.front().pitch, 66); // 3 in D: F sharp above middle C
        Menu("mitChinesToWesternAllPages");
        EXPECT_EQ(Played(true), before);
        EXPECT_FALSE(Shown(1058));
        for (int r : {3, 6}) {
            EXPECT_TRUE(IsClefCell(At(0, r))) << r;
            int first = -1;
            for (int c = 0; c < w->Cols && first < 0; ++c)
                if (IsWestNoteOrRest(At(c, r), 1))
                    first = c;
            EXPECT_GE(first, 3) << "the first note of row " << r << " stands after the header";
        }
    }
    // No free column at the end of the row: nothing of it changes.
    Open();
    Row(2, "\"1=C\"");
    Select(0, 3, 0, 3);
    std::string full;
    for (int c = 0; c < w->Cols; ++c)
        full += c % 5 == 4 ? '|' : '5';
    Type(full);
    const std::vector<TCell> row = w->PageSets[0][0][3];
    ASSERT_EQ(row[static_cast<size_t>(w->Cols - 2)].Note, '5');
    Menu("mitChinesToWesternAllPages");
    EXPECT_TRUE(w->PageSets[0][0][3] == row);
    EXPECT_TRUE(Shown(1058));
}

// A Western staff filled to its last column with whole notes that have two
// empty cells each, no cell of the row able to spare one: as Jianpu a whole
// note would get two dashes and last three beats. The system is left as it
// was, Western, and the closing report names its cells to check.
TEST_F(ConvertWindow, WholeNotesWithoutRoomForTheirDashesLeaveTheSystemWestern) {
    std::string full = "&G/1 ~ T:4/4";
    int col = 3;
    for (; (w->Cols - col) % 4 != 0; ++col)
        full += " ~";
    std::size_t wholes = 0;
    for (; col < w->Cols; col += 4, ++wholes)
        full += " W:1@0 ~ ~ |";
    Row(3, full);
    ASSERT_TRUE(IsBarLineCell(At(w->Cols - 1, 3)));
    const std::vector<TCell> row = w->PageSets[0][0][3];
    const std::vector<TSoundedNote> before = Played(true);
    ASSERT_EQ(before.size(), wholes);
    Menu("mitWesternToChineseAllPages");
    for (int c = 0; c < w->Cols; ++c) {
        EXPECT_EQ(At(c, 3).cellType, row[static_cast<std::size_t>(c)].cellType) << c;
        EXPECT_EQ(At(c, 3).Note, row[static_cast<std::size_t>(c)].Note) << c;
    }
    EXPECT_EQ(Played(true), before);
    EXPECT_TRUE(Shown(1033));
}

// Jianpu to Western on the selected rows is taken back by one Undo, the rows
// it moves outside the selection (the lyrics under the staff) included.
TEST_F(ConvertWindow, SelectedRowsToWesternIsOneUndoStep) {
    Row(2, "\"1=G\"");
    Select(1, 3, 1, 3);
    Type("1  2356|5---|");
    Row(4, "~ \"la\" ~ ~ \"lu\"");
    const TPage before = w->PageSets[0][0];
    Select(0, 3, w->Cols - 1, 3);
    Menu("mitChinesToWesternSelected");
    ASSERT_TRUE(IsClefCell(At(0, 3)));
    ASSERT_NE(At(1, 4).Text(), "la") << "the lyric moved with its note";
    Menu("mitUndo");
    EXPECT_TRUE(w->PageSets[0][0] == before);
}

// Changing the key of a Jianpu tune reports only what it marked itself, not
// the marks a beat check left before it.
TEST_F(ConvertWindow, KeyChangeCountsOnlyItsOwnMarks) {
    Row(2, "\"1=C\"");
    Select(0, 3, 0, 3);
    Type("123|4567|1---|");
    Menu("mitVerifyAllPage");
    ASSERT_FALSE(w->Highlights.empty()) << "the short first bar is marked";
    rec.Clear();
    AnswerShiftStaff(2, 0); // a whole tone up: C to D
    Select(0, 3, w->Cols - 1, 3);
    Menu("mitChangeToneSelected");
    EXPECT_EQ(At(0, 2).Text(), "1 = D");
    EXPECT_FALSE(Shown(1033));
}


// Both typed songs (送别 from the first column, 祝你生日快乐 with its time
// signature over the start of the row) through Jianpu -> Western -> Jianpu,
// whole score: every sound and bar line stands in the column it was typed in,
// each syllable under its note, the time signature over the first row where
// it was, and no bar line is added at the end of a row.
TEST_F(ConvertWindow, JianpuToWesternAndBackKeepsTheRowsWhereTheyStood) {
    for (const TTypedSong* song : {&SongBie(), &HappyBirthday()}) {
        SCOPED_TRACE(song == &SongBie() ? "songbie" : "birthday");
        Open();
        TypeSong(*song, [this](int c, int r) -> TCell& { return At(c, r); });
        // What was typed: each row's tokens from column 0, the time over the
        // first row at its column.
        struct TTyped {
            int row, col, note;
        };
        std::vector<TTyped> typed;
        int lastRow = 0;
        for (const TTypedLine& line : song->lines) {
            std::istringstream in(line.notes);
            std::string token;
            for (int col = 0; in >> token; ++col) {
                const TCell cell = TScoreFixture::Cell(token);
                if (cell.Note != kJianpuDotCell && cell.Note != ' ')
                    typed.push_back({line.row, col, cell.Note});
            }
            lastRow = std::max(lastRow, line.row + static_cast<int>(line.verses.size()));
        }
        std::vector<std::vector<std::string>> lyrics;
        for (int r = 0; r <= lastRow; ++r) {
            lyrics.emplace_back();
            for (int c = 0; c < w->Cols; ++c)
                lyrics.back().push_back(At(c, r).cellType == ctText ? std::string(At(c, r).Text()) : "");
        }
        Menu("mitChinesToWesternAllPages");
        ASSERT_TRUE(IsClefCell(At(0, song->lines.front().row)));
        Menu("mitWesternToChineseAllPages");
        for (const TTyped& t : typed)
            EXPECT_EQ(At(t.col, t.row).Note, t.note) << "row " << t.row << " column " << t.col;
        for (const TTypedLine& line : song->lines) {
            int filled = 0;
            for (int c = 0; c < w->Cols; ++c)
                if (At(c, line.row).Note != ' ' && At(c, line.row).Note != kJianpuDotCell)
                    ++filled;
            EXPECT_EQ(filled, std::count_if(typed.begin(), typed.end(), [&](const TTyped& t) { return t.row == line.row; }))
                << "row " << line.row << ": nothing more in it (no bar line at its end)";
            for (int r = line.row + 1; r <= line.row + static_cast<int>(line.verses.size()); ++r)
                for (int c = 0; c < w->Cols; ++c)
                    EXPECT_EQ(At(c, r).cellType == ctText ? std::string(At(c, r).Text()) : "",
                              lyrics[static_cast<size_t>(r)][static_cast<size_t>(c)])
                        << "verse row " << r << " column " << c;
        }
        const int over = song->lines.front().row - 1;
        EXPECT_TRUE(IsTimeSignatureCell(At(song->timeCol, over))) << "the time over the first row";
    }
}

// The first system of 送别 alone back to Jianpu (Convert Selected): the
// columns its verses were given on the Western page go out again, so that
// every sound and syllable stands where it was typed; one Undo brings the
// Western page back whole.
TEST_F(ConvertWindow, SelectedSystemBackToJianpuGivesBackItsVerseRoomInOneUndoStep) {
    Open();
    TypeSong(SongBie(), [this](int c, int r) -> TCell& { return At(c, r); });
    const TTypedLine& line = SongBie().lines.front();
    const int lastVerse = line.row + static_cast<int>(line.verses.size());
    const TPage typed = w->PageSets[0][0];
    Menu("mitChinesToWesternAllPages");
    const TPage western = w->PageSets[0][0];
    auto text = [](const TPage& page, int c, int r) {
        const TCell& cell = page[static_cast<size_t>(r)][static_cast<size_t>(c)];
        return cell.cellType == ctText ? std::string(cell.Text()) : "";
    };
    int moved = 0;
    for (int c = 0; c < w->Cols; ++c)
        moved += text(typed, c, line.row + 1) != text(western, c, line.row + 1);
    ASSERT_GT(moved, 0) << "the verse was given room on the Western page";

    Select(0, line.row, w->Cols - 1, lastVerse);
    Menu("mitWesternToChineseSelected");
    for (int c = 0; c < w->Cols; ++c) {
        const int note = typed[static_cast<size_t>(line.row)][static_cast<size_t>(c)].Note;
        if (note != kJianpuDotCell) {
            EXPECT_EQ(At(c, line.row).Note, note) << "column " << c;
        }
        for (int r = line.row + 1; r <= lastVerse; ++r)
            EXPECT_EQ(text(w->PageSets[0][0], c, r), text(typed, c, r)) << "verse row " << r << " column " << c;
    }
    Menu("mitUndo");
    EXPECT_TRUE(w->PageSets[0][0] == western);
}

// Under a fixed key of G the Jianpu notes read as in C on a staff with G's
// signature, so every F the Jianpu writes plain is an F natural: a chord's F
// as much as a single note's, whether it is the chord's lowest note or not.
// A chord without an F takes no sign, and an F after a sharp F in the same
// bar keeps the bar's sharp, as a single note does. Checked as written (the
// staff position and sign of each of the chord's notes) and as played.
TEST_F(ConvertWindow, ChordUnderAFixedKeyKeepsItsNaturals) {
    // A head: its staff position (steps down from the middle line: F4 3,
    // C4 6) and its sign (0 none, 1 sharp, 3 natural).
    using Head = std::pair<int, uint32_t>;
    struct Case {
        const char* what;
        const char* notes;
        int col;                   // the cell made a chord
        std::vector<int> codes;    // its Jianpu notes, lowest first
        std::vector<Head> written; // lowest first
        std::vector<int> played;   // MIDI, lowest first
    };
    for (const Case& c : {
             Case{"F under A", "5 5 6 5 | 1 - - - |", 0, {'4', '6'}, {{3, 3}, {1, 0}}, {65, 69}},
             Case{"F over C", "5 5 6 5 | 1 - - - |", 0, {'1', '4'}, {{6, 0}, {3, 3}}, {60, 65}},
             Case{"F between C and A", "5 5 6 5 | 1 - - - |", 2, {'1', '4', '6'},
                  {{6, 0}, {3, 3}, {1, 0}}, {60, 65, 69}},
             Case{"no F", "5 5 6 5 | 1 - - - |", 0, {'1', '3', '5'}, {{6, 0}, {4, 0}, {2, 0}}, {60, 64, 67}},
             Case{"after a sharp F in the bar", "#4 5 6 5 | 1 - - - |", 2, {'4', '6'}, {{3, 0}, {1, 0}},
                  {66, 69}},
         }) {
        SCOPED_TRACE(c.what);
        Open();
        Row(2, "\"1=C\"{attr=0x90,note=1}"); // G as a fixed key
        Row(3, c.notes);
        // The chord as the chord entry stores it: the notes in the cell's
        // small notes, the first of them also the cell's note.
        TCell& chord = At(c.col, 3);
        chord.CompressNotes().clear();
        for (int code : c.codes) {
            TCompressNote n;
            n.code = code;
            chord.CompressNotes().push_back(n);
        }
        chord.Note = c.codes.front();
        chord.Attr = 0xB0;
        chord.shrinkRate = 15;
        int sound = 0; // the chord's place among the row's sounds
        for (int col = 0; col < c.col; ++col)
            if (IsJianpuNoteChar(At(col, 3).Note))
                ++sound;
        // The pitches sounding at the chord's onset.
        auto chordPitches = [sound](const std::vector<TSoundedNote>& played) {
            std::vector<int> onsets, pitches;
            for (const TSoundedNote& n : played)
                if (onsets.empty() || onsets.back() != n.onset)
                    onsets.push_back(n.onset);
            if (onsets.size() > static_cast<size_t>(sound))
                for (const TSoundedNote& n : played)
                    if (n.onset == onsets[static_cast<size_t>(sound)])
                        pitches.push_back(n.pitch);
            return pitches;
        };
        EXPECT_EQ(chordPitches(Played(false)), c.played) << "Jianpu";
        Menu("mitChinesToWesternAllPages");

        int at = -1;
        for (int col = 0, k = 0; col < w->Cols && at < 0; ++col)
            if (IsWestNoteOrRest(At(col, 3), 1) && k++ == sound)
                at = col;
        ASSERT_GE(at, 0);
        const TCell& west = At(at, 3);
        std::vector<Head> written{{static_cast<int>(west.yAdj), west.Attr & 0xFu}};
        for (int i = 0; i < GetChordNoteCount(west); ++i)
            written.push_back({GetChordNotePos(west, i), west.westChordArray()[static_cast<size_t>(i)].attr & 0xFu});
        std::sort(written.begin(), written.end(), [](const Head& a, const Head& b) { return a.first > b.first; });
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(chordPitches(Played(true)), c.played) << "Western";
    }
}

// Verses typed under Jianpu songs through the window's text box, as a user
// types them: syllable by syllable, from the first note of a row to its last,
// each at the cell under its note as the row stood when the user began. The
// room the verses make must keep every note (its pitch and onset in the play
// list), each syllable under the note it was typed under, no two syllables
// touching, and the conversion to Western staves whole (every row gets its
// clef, no warning).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/frmTQMain.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/render/TQInkProbe.h"

namespace {

class TypedVerses : public TEnglishWindowTest {
  protected:
    // The song's notes (and its key and time) without its verses.
    void TypeNotes(const TTypedSong& song) {
        TTypedSong bare = song;
        for (TTypedLine& line : bare.lines)
            line.verses.clear();
        TypeSong(bare, [this](int c, int r) -> TCell& { return At(c, r); });
    }
    // The columns of a row's sounds (a dot lengthens the note before it).
    std::vector<int> Sounds(int row) {
        std::vector<int> out;
        for (int c = 0; c < w->Cols; ++c)
            if (IsJianpuSound(At(c, row)) && At(c, row).Note != kJianpuDotCell)
                out.push_back(c);
        return out;
    }
    // One syllable through the text box at (col, row): a click on the cell,
    // the Enter Text button pressed, the syllable typed and Enter pressed.
    void TypeSyllable(int col, int row, std::string_view syllable) {
        Click(col, row);
        w->btnEnterText->setChecked(true);
        ASSERT_TRUE(w->edtEnterText->isVisible());
        w->edtEnterText->setText(QString::fromUtf8(syllable.data(), static_cast<int>(syllable.size())));
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
    }
    // Every verse of every line, left to right, each syllable at the cell
    // under its note as the row stood before the verse's first syllable; the
    // text entry ends after the last one.
    // Returns the song as it then stands: a verse that needs the row over the
    // next row of notes moves that row (and the rows after it) down.
    TTypedSong TypeVersesLeftToRight(TTypedSong song) {
        int moved = 0;
        for (size_t l = 0; l < song.lines.size(); ++l) {
            TTypedLine& line = song.lines[l];
            line.row += moved;
            const int next = l + 1 < song.lines.size() ? song.lines[l + 1].row + moved : -1;
            for (size_t v = 0; v < line.verses.size(); ++v) {
                const std::vector<int> at = Sounds(line.row);
                for (size_t k = 0; k < line.verses[v].size() && k < at.size(); ++k)
                    if (!line.verses[v][k].empty())
                        TypeSyllable(at[k], line.row + 1 + static_cast<int>(v), line.verses[v][k]);
            }
            if (next >= 0) {
                int now = next;
                while (now < w->Rows && Sounds(now).empty())
                    ++now;
                moved += now - next;
            }
        }
        w->btnEnterText->setChecked(false);
        QApplication::processEvents();
        return song;
    }
    // Each syllable under the note it belongs to.
    void ExpectSyllablesUnderTheirNotes(const TTypedSong& song) {
        for (const TTypedLine& line : song.lines) {
            const std::vector<int> at = Sounds(line.row);
            for (size_t v = 0; v < line.verses.size(); ++v) {
                const int row = line.row + 1 + static_cast<int>(v);
                for (size_t k = 0; k < line.verses[v].size() && k < at.size(); ++k) {
                    const std::string want = line.verses[v][k].empty() ? std::string() : std::string(LyricCell(line.verses[v][k]).Text());
                    const TCell& cell = At(at[k], row);
                    EXPECT_EQ(cell.cellType == ctText ? std::string(cell.Text()) : "", want)
                        << "row " << row << ", under sound " << k << " (column " << at[k] << ")";
                }
            }
        }
    }
    // The ink of the verses: no two syllables touch, and no syllable touches
    // anything else drawn on the page.
    void ExpectNothingTouches(const std::string& where) {
        for (int zoom : {1, 2}) {
            FitPaintBox(*w, w->Cols, 12, zoom);
            const TInkProbe probe(*w);
            const auto list =
                probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
            EXPECT_TRUE(list.empty()) << where << " zoom " << zoom << ":\n" << TInkProbe::Describe(list);
        }
    }
    void ExpectThreeVersesKeepTheSong(const TTypedSong& song, const std::vector<TSoundedNote>& before);
    // The six eighths of row 2 (columns 0 to 10, a blank between two) drawn
    // with one line for each beat, and beamed by beats on the Western staff.
    void ExpectBeatsJoinedAndBeamed();
    bool Shown(int id) const {
        return std::any_of(rec.shown.begin(), rec.shown.end(), [id](const TMessageRequest& m) { return m.id == id; });
    }
};

// 祝你生日快乐 with a third verse: the pinyin of its Chinese one.
TTypedSong BirthdayWithThreeVerses() {
    TTypedSong out = HappyBirthday();
    out.lines[0].verses.push_back(
        {"zhù", "nǐ", "shēng", "rì", "kuài", "lè", "zhù", "nǐ", "shēng", "rì", "kuài", "lè", "zhù", "nǐ"});
    out.lines[1].verses.push_back({"shēng", "rì", "kuài", "lè", "", "zhù", "nǐ", "shēng", "rì", "kuài", "lè"});
    return out;
}

// 送别 with a third verse, the pinyin of its first: there are only three rows
// between its two rows of notes, and the row over the second holds the tie
// of its hairpin's first note.
TTypedSong SongBieWithThreeVerses() {
    TTypedSong out = SongBie();
    out.lines[0].verses.push_back({"cháng", "tíng", "", "wài", "gǔ", "dào", "biān", "fāng", "cǎo", "", "bì", "", "",
                                   "lián", "tiān", "wǎn"});
    out.lines[1].verses.push_back({"fēng", "fú", "", "liǔ", "dí", "shēng", "cán", "xī", "yáng", "shān", "wài",
                                   "shān", "", "jīn", "", "xiāo", "bié", "mèng", "hán", "chóu"});
    return out;
}

} // namespace

// 友谊地久天长 (1=F, 4/4, a pick-up) with three verses, Chinese, English and
// pinyin, typed left to right under its two rows: every syllable stands under
// its note, the notes sound as before, no syllables touch, and Jianpu ->
// Western converts both rows without a warning, each row beginning with its
// clef and no row reaching its last column.
TEST_F(TypedVerses, ThreeVersesKeepTheSongAndItsConversion) {
    const TTypedSong& song = AuldLangSyne();
    TypeNotes(song);
    const std::vector<TSoundedNote> before = PlayedNotes(false);
    ASSERT_EQ(before.size(), 28u);
    ExpectThreeVersesKeepTheSong(song, before);
}

// 祝你生日快乐 (3/4, its time signature over the start of the row) gets
// its three verses the same way.
TEST_F(TypedVerses, BirthdaySongTakesThreeVerses) {
    const TTypedSong song = BirthdayWithThreeVerses();
    TypeNotes(song);
    ExpectThreeVersesKeepTheSong(song, PlayedNotes(false));
}

// 送别 (its triplet, tie over a bar line, sixteenths, slur and hairpin) gets
// three verses too: the third one under its first row needs the row that
// holds the tie over its second row, and the second row moves down a row,
// its tie with it, rather than losing the tie to the verse.
TEST_F(TypedVerses, SongBieTakesThreeVersesAndItsSecondRowMovesDown) {
    const TTypedSong song = SongBieWithThreeVerses();
    TypeNotes(song);
    ExpectThreeVersesKeepTheSong(song, PlayedNotes(false));
}

// A syllable typed into the row over the next row of notes puts a line in
// over that row, which moves down with the tie over it; one Undo takes the
// line and the syllable back.
TEST_F(TypedVerses, SyllableOverTheNextRowGetsItsOwnLineUndoneInOneStep) {
    TypeSong(SongBie(), [this](int c, int r) -> TCell& { return At(c, r); });
    // The page as a whole-score undo step gives it back (a line put in and
    // taken out again): the fixture's key and time cells keep their texts in
    // another form until then.
    Click(0, 5);
    Menu("mitInsertLine");
    Menu("mitUndo");
    const TPage before = w->PageSets[0][0];
    const std::vector<int> notes = Sounds(6);
    ASSERT_EQ(At(15, 5).markType, 1);
    TypeSyllable(Sounds(2).front(), 5, "cháng");
    w->btnEnterText->setChecked(false);
    QApplication::processEvents();
    EXPECT_EQ(At(Sounds(2).front(), 5).Text(), LyricCell("cháng").Text());
    EXPECT_EQ(Sounds(7), notes) << "the next row of notes moved down one line, unspread";
    EXPECT_EQ(At(15, 6).markType, 1) << "its tie went with it";
    EXPECT_EQ(At(15, 6).iEnd, 17);
    Menu("mitUndo");
    EXPECT_TRUE(w->PageSets[0][0] == before);
}

// The row between the two staves of a grand staff is the system's own: a
// syllable typed there puts no line in, the bass staff stays under it.
TEST_F(TypedVerses, SyllableBetweenTheStavesOfAGrandStaffKeepsTheStaff) {
    const char* rows[] = {"&G/1{mark=54191118,jEnd=4} ~ T:3/4 W:3@-2 W:4@0 W:4@-1 |", "&F/1 ~ T:3/4 W:2@4. ~ ~ |"};
    for (int k = 0; k < 2; ++k) {
        std::istringstream in(rows[k]);
        std::string token;
        for (int col = 0; in >> token; ++col)
            At(col, 2 + 2 * k) = TScoreFixture::Cell(token);
    }
    const std::vector<TSoundedNote> before = PlayedNotes(true);
    TypeSyllable(3, 3, "la");
    w->btnEnterText->setChecked(false);
    QApplication::processEvents();
    EXPECT_EQ(At(3, 3).Text(), LyricCell("la").Text());
    EXPECT_TRUE(IsClefCell(At(0, 4))) << "the bass staff moved";
    EXPECT_EQ(PlayedNotes(true), before);
}

void TypedVerses::ExpectThreeVersesKeepTheSong(const TTypedSong& typed, const std::vector<TSoundedNote>& before) {
    const TTypedSong song = TypeVersesLeftToRight(typed);
    ExpectSyllablesUnderTheirNotes(song);
    EXPECT_EQ(PlayedNotes(false), before) << "the verses changed a note";
    for (const TTypedLine& line : song.lines)
        for (int r = line.row; r <= line.row + 3; ++r)
            EXPECT_TRUE(IsEmptyCell(At(w->Cols - 1, r))) << "row " << r << " reaches its last column";
    ExpectNothingTouches("jianpu");

    rec.Clear();
    Menu("mitChinesToWesternAllPages");
    EXPECT_FALSE(Shown(1058)) << "a note was left in the first cell of a row";
    EXPECT_FALSE(Shown(1033)) << "cells were marked for checking";
    for (const TTypedLine& line : song.lines)
        EXPECT_TRUE(IsClefCell(At(0, line.row))) << "row " << line.row << " was not converted";
    EXPECT_EQ(PlayedNotes(true), before) << "the Western staves sound other notes";
}

// A 6/8 bar of six eighths typed a cell apart, as the user's spacing leaves
// them (`_` pressed over the first three and over the last three, blanks
// included) or a verse's room (the eighths typed with their lines, the
// blanks put in between): each beat's line runs unbroken over the blanks
// between its notes and breaks between the two beats; Jianpu -> Western then
// beams the eighths three and three, none with a flag of its own.
TEST_F(TypedVerses, UnderlinesOfOneBeatJoinOverTheBlanksBetweenItsNotes) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "underlined by the key" : "spread by a verse");
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        At(0, 1) = TScoreFixture::Cell("\"1=C\"");
        At(3, 1) = TScoreFixture::Cell("T:6/8");
        std::istringstream in(byKey ? "1 ~ 2 ~ 3 ~ 4 ~ 5 ~ 6 | 5 - - ||" : "1_ ~ 2_ ~ 3_ ~ 4_ ~ 5_ ~ 6_ | 5 - - ||");
        std::string token;
        for (int col = 0; in >> token; ++col)
            At(col, 2) = TScoreFixture::Cell(token);
        if (byKey) {
            Select(0, 2, 4, 2);
            Type("_");
            Select(6, 2, 10, 2);
            Type("_");
        }
        for (int c = 0; c <= 10; c += 2)
            ASSERT_EQ(At(c, 2).UL, 1) << "column " << c;
        ExpectBeatsJoinedAndBeamed();
    }
}

void TypedVerses::ExpectBeatsJoinedAndBeamed() {
    for (int zoom : {1, 2}) {
        FitPaintBox(*w, w->Cols, 5, zoom);
        const TInkProbe probe(*w);
        const int cellW = w->GetCellWidth();
        // The top line's ink along the row, by columns of pixels.
        int lineTop = 1 << 20;
        for (const TInkItem& it : probe.Items())
            if (it.row == 2 && it.col <= 10 && it.what == "FillRect" && it.box.height() <= std::max(3, cellW / 6) &&
                it.box.width() > 2)
                lineTop = std::min(lineTop, it.box.top());
        ASSERT_LT(lineTop, 1 << 20) << "zoom " << zoom << ": no underline";
        std::vector<bool> inked(static_cast<size_t>(w->PaintBoxWidth) + 1, false);
        for (const TInkItem& it : probe.Items())
            if (it.row == 2 && it.what == "FillRect" && it.box.top() == lineTop)
                for (int x = it.box.left(); x <= it.box.right(); ++x)
                    inked[static_cast<size_t>(x)] = true;
        auto digitX = [&](int col) {
            return InkBox(probe, [&](const TInkItem& it) {
                       return it.row == 2 && it.col == col && it.kind == TInkClass::Mark;
                   })
                .center()
                .x();
        };
        auto longestGap = [&](int c0, int c1) {
            int longest = 0, run = 0;
            for (int x = digitX(c0); x <= digitX(c1); ++x) {
                run = inked[static_cast<size_t>(x)] ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            return longest;
        };
        EXPECT_EQ(longestGap(0, 4), 0) << "zoom " << zoom << ": the first beat's line is broken";
        EXPECT_EQ(longestGap(6, 10), 0) << "zoom " << zoom << ": the second beat's line is broken";
        EXPECT_GE(longestGap(4, 6), 2) << "zoom " << zoom << ": no break between the beats";
    }

    Menu("mitChinesToWesternAllPages");
    std::vector<int> notes;
    for (int c = 0; c < w->Cols; ++c)
        if (IsWestNoteCell(At(c, 2), 1))
            notes.push_back(c);
    ASSERT_GE(notes.size(), 7u);
    for (size_t k = 0; k < 6; ++k) {
        const uint32_t option = At(notes[k], 2).option;
        EXPECT_EQ((option & 0x2u) != 0, k % 3 == 0) << "eighth " << k << ": where a beam starts";
        EXPECT_EQ((option & 0x4u) != 0, k % 3 == 2) << "eighth " << k << ": where a beam ends";
    }
}

namespace {

// A song whose rows fill the page's width, as an earlier verse room left
// them: blank columns after its notes (never between a note and its dot) up
// to the row's last column, which holds its last bar line.
TTypedSong SpreadToTheRowsEnd(TTypedSong song, int cols) {
    for (TTypedLine& line : song.lines) {
        std::istringstream in(line.notes);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;)
            tokens.push_back(t);
        std::vector<size_t> gaps;
        for (size_t k = 0; k + 1 < tokens.size(); ++k)
            if (tokens[k + 1] != ".")
                gaps.push_back(k);
        std::vector<int> blanks(tokens.size(), 0);
        for (size_t b = 0; b < size_t(cols) - tokens.size(); ++b)
            ++blanks[gaps[b % gaps.size()]];
        line.notes.clear();
        for (size_t k = 0; k < tokens.size(); ++k) {
            line.notes += tokens[k] + " ";
            for (int e = 0; e < blanks[k]; ++e)
                line.notes += "~ ";
        }
    }
    return song;
}

} // namespace

// 友谊地久天长 with its three verses on rows spread to their last column (the
// first row's pick-up in its first column, the 4/4 over it): no run of
// blank columns is as wide as the clef, key and time need, and Jianpu ->
// Western takes their room from the blanks after the first notes. Every row
// converts without a warning, every note sounds as before, each verse keeps
// its syllables in order under the notes, and the rows' last bar lines stay
// in their last column.
TEST_F(TypedVerses, ThreeVersesOnRowsFilledToTheirEndConvert) {
    const TTypedSong song = SpreadToTheRowsEnd(AuldLangSyne(), w->Cols);
    TypeSong(song, [this](int c, int r) -> TCell& { return At(c, r); });
    for (const TTypedLine& line : song.lines)
        ASSERT_TRUE(IsBarLineCell(At(w->Cols - 1, line.row))) << "row " << line.row;
    const std::vector<TSoundedNote> before = PlayedNotes(false);
    ASSERT_EQ(before.size(), 28u);
    rec.Clear();
    Menu("mitChinesToWesternAllPages");
    EXPECT_FALSE(Shown(1058)) << "a row was left in Jianpu";
    EXPECT_FALSE(Shown(1033)) << "cells were marked for checking";
    EXPECT_EQ(PlayedNotes(true), before) << "the Western staves sound other notes";
    for (const TTypedLine& line : song.lines) {
        EXPECT_TRUE(IsClefCell(At(0, line.row))) << "row " << line.row << " was not converted";
        for (size_t v = 0; v < line.verses.size(); ++v) {
            const int row = line.row + 1 + static_cast<int>(v);
            std::vector<std::string> want, got;
            for (std::string_view syllable : line.verses[v])
                if (!syllable.empty())
                    want.push_back(std::string(LyricCell(syllable).Text()));
            for (int c = 0; c < w->Cols; ++c) {
                if (At(c, row).cellType != ctText)
                    continue;
                got.push_back(std::string(At(c, row).Text()));
                EXPECT_TRUE(IsWestNoteCell(At(c, line.row), 1))
                    << "row " << row << ": \"" << got.back() << "\" in column " << c << " is under no note";
            }
            EXPECT_EQ(got, want) << "row " << row;
        }
    }
    EXPECT_TRUE(IsBarLineCell(At(w->Cols - 1, song.lines.back().row))) << "the final bar line moved";
}

namespace {

// The ink of the verse in `row` as the probe saw it, in spaces (a quarter of
// a row): the white between neighbouring syllables at its narrowest (and
// where), and the widest syllable's ink; each syllable's ink is that of its
// text cell.
struct TVerseInk {
    double white = 1e9, width = 0;
    std::string where;
};

TVerseInk VerseInk(TMainControl& v, const TInkProbe& probe, int row) {
    std::map<int, std::pair<int, int>> ink; // column: left, right
    for (const TInkItem& it : probe.Items()) {
        if (it.row != row || v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(it.col)].cellType != ctText)
            continue;
        auto [at, fresh] = ink.try_emplace(it.col, it.box.left(), it.box.right() + 1);
        if (!fresh)
            at->second = {std::min(at->second.first, it.box.left()), std::max(at->second.second, it.box.right() + 1)};
    }
    const double space = v.GetCellHeight() / 4.0;
    TVerseInk out;
    for (auto it = ink.begin(); it != ink.end(); ++it) {
        out.width = std::max(out.width, (it->second.second - it->second.first) / space);
        const auto next = std::next(it);
        if (next == ink.end())
            break;
        const double white = (next->second.first - it->second.second) / space;
        if (white < out.white) {
            out.white = white;
            out.where = "columns " + std::to_string(it->first) + " and " + std::to_string(next->first);
        }
    }
    return out;
}

} // namespace

// "sun" under each of eight quarters, 1 2 3 4 | 5 6 7 1', in a row of 1=C
// whose final bar line stands further on, sixteen or seventeen columns before
// the row's end: set at the size it takes in a row with room to spare, the
// verse needs three columns from note to note, thirteen more in all, and
// Jianpu -> Western takes three columns at the rows' ends for the treble
// clef, four with the 4/4 over the row. Typed, the verse gets its thirteen
// columns and is set as large as with room to spare (3.6 spaces a syllable);
// held back for a header of five columns, the room fell short and, shared
// out, gave each pair one column of its two: the verse was set at two thirds
// of that size (2.3 to 2.5 spaces) at zoom 1 and 2 and printed. The whole
// conversion then moves the rows by the header's columns, and the syllables
// keep a space of white on the staff.
TEST_F(TypedVerses, AVerseTakesTheRoomTheStaffHeaderLeaves) {
    struct TCase {
        const char* time;
        int finalBar, firstNote;
    } const cases[] = {{"T:4/4", 42, 4}, {"", 43, 3}};
    struct TLook {
        const char* name;
        int kind;
        double zoom;
    } const looks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};
    // The song with its final bar line in column finalBar, its verse typed;
    // the verse's ink in each look.
    auto typed = [&](const TCase& c, int finalBar) {
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        std::string notes = "1 2 3 4 | 5 6 7 1'";
        for (int col = 9; col < finalBar; ++col)
            notes += " ~";
        notes += " ||";
        const TTypedSong song = {"1=C", "T:4/4", 3, {{2, notes, {{"sun", "sun", "sun", "sun", "sun", "sun", "sun", "sun"}}}}};
        TypeNotes(song);
        if (!*c.time)
            ResetCell(At(3, 1));
        TypeVersesLeftToRight(song);
    };
    auto look = [&](const char* stage) {
        std::vector<TVerseInk> seen;
        for (const TLook& l : looks) {
            w->OutputKind = l.kind;
            FitPaintBox(*w, w->Cols, 6, l.zoom);
            seen.push_back(VerseInk(*w, TInkProbe(*w), 3));
            tqtest::Figures("%s, %s: %.2f space between %s, syllables %.2f space wide\n", stage, l.name,
                            seen.back().white, seen.back().where.c_str(), seen.back().width);
        }
        w->OutputKind = 0;
        return seen;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(*c.time ? c.time : "no time signature");
        typed(c, 30);
        const std::vector<TVerseInk> roomy = look("room to spare");
        typed(c, c.finalBar);
        const std::vector<TVerseInk> jianpu = look("jianpu");
        rec.Clear();
        Menu("mitChinesToWesternAllPages");
        EXPECT_FALSE(Shown(1058)) << "the row was left in Jianpu";
        ASSERT_TRUE(IsClefCell(At(0, 2)));
        int first = -1;
        for (int col = 0; col < w->Cols && first < 0; ++col)
            if (IsWestNoteCell(At(col, 2), 1))
                first = col;
        EXPECT_EQ(first, c.firstNote) << "the first note after the header";
        const std::vector<TVerseInk> staff = look("staff");
        for (size_t k = 0; k < std::size(looks); ++k) {
            EXPECT_NEAR(jianpu[k].width, roomy[k].width, 0.15) << looks[k].name << ": the verse is set smaller";
            EXPECT_GE(jianpu[k].white, 1.0) << looks[k].name << ", Jianpu: " << jianpu[k].where;
            EXPECT_GE(staff[k].white, 1.0) << looks[k].name << ", staff: " << staff[k].where;
        }
    }
}

namespace {

// How a singer goes from one syllable to the next: a click on the cell, or
// the arrow keys from where the last syllable went.
enum class TReach { Click, Arrows };

// One syllable to type: the line, the verse and the sound it is sung on.
struct TSyllableAt {
    size_t line, verse, sound;
};

// The orders a singer types a song's verses in.
enum class TVerseOrder { VerseByVerse, RightToLeft, NoteByNote, Shuffled, AcrossLines };

std::vector<TSyllableAt> SyllablesInOrder(const TTypedSong& song, TVerseOrder order, std::mt19937& random) {
    std::vector<TSyllableAt> out;
    for (size_t l = 0; l < song.lines.size(); ++l) {
        std::vector<TSyllableAt> line;
        const TTypedLine& typed = song.lines[l];
        size_t sounds = 0;
        for (const auto& verse : typed.verses)
            sounds = std::max(sounds, verse.size());
        for (size_t v = 0; v < typed.verses.size(); ++v)
            for (size_t k = 0; k < typed.verses[v].size(); ++k)
                if (!typed.verses[v][k].empty())
                    line.push_back({l, v, k});
        switch (order) {
        case TVerseOrder::VerseByVerse:
        case TVerseOrder::AcrossLines:
            break;
        case TVerseOrder::RightToLeft:
            std::stable_sort(line.begin(), line.end(), [](const TSyllableAt& a, const TSyllableAt& b) {
                return a.verse != b.verse ? a.verse < b.verse : a.sound > b.sound;
            });
            break;
        case TVerseOrder::NoteByNote:
            std::stable_sort(line.begin(), line.end(),
                             [](const TSyllableAt& a, const TSyllableAt& b) { return a.sound < b.sound; });
            break;
        case TVerseOrder::Shuffled:
            std::shuffle(line.begin(), line.end(), random);
            break;
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    if (order == TVerseOrder::AcrossLines)
        std::shuffle(out.begin(), out.end(), random);
    return out;
}

} // namespace

// Verses typed in the orders singers type them (verse by verse, each from
// either end, note by note through the verses, at random within a row, at
// random over the whole song), on rows of notes as typed, filled to three
// quarters of the page's width and to its last column, reaching each cell by
// a click or by the arrow keys and opening the text box with the Enter Text
// button: the notes under the syllables stay where the singer sees them
// until the singer leaves them, so every syllable lands under the note it
// was typed under, and the song sounds as before. Seeded: a failure names
// its seed and replays.
TEST_F(TypedVerses, VersesTypedInAnyOrderLandUnderTheirNotes) {
    // Each song on rows as typed (fill 0), filled to three quarters of the
    // page's width (3) or to its last column (4); the seed picks the order and
    // the way from cell to cell.
    struct TCase {
        const char* name;
        TTypedSong song;
        int fill;
        unsigned seed;
    } const cases[] = {{"Birthday", BirthdayWithThreeVerses(), 3, 1},
                       {"Song Bie", SongBieWithThreeVerses(), 0, 2},
                       {"Auld Lang Syne", AuldLangSyne(), 4, 3}};
    for (const TCase& which : cases) {
        std::mt19937 random(which.seed);
        const int fill = which.fill;
        const auto order = static_cast<TVerseOrder>(random() % 5);
        SCOPED_TRACE(std::string(which.name) + ", seed " + std::to_string(which.seed) + ", fill " +
                     std::to_string(fill) + "/4, order " + std::to_string(static_cast<int>(order)));
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        const TTypedSong song = fill ? SpreadToTheRowsEnd(which.song, w->Cols * fill / 4) : which.song;
        TypeNotes(song);
        const std::vector<TSoundedNote> before = PlayedNotes(false);
        // The rows of notes as they now stand (a line put in over a row moves
        // it down) and where the singer last saw each row's notes.
        std::vector<int> rows;
        for (const TTypedLine& line : song.lines)
            rows.push_back(line.row);
        auto rowOf = [&](size_t l) {
            int row = rows[l];
            while (row < w->Rows && Sounds(row).empty())
                ++row;
            return rows[l] = row;
        };
        size_t seenLine = song.lines.size();
        std::vector<int> seen;
        for (const TSyllableAt& s : SyllablesInOrder(song, order, random)) {
            const int row = rowOf(s.line);
            if (s.line != seenLine) {
                // a singer coming to a row looks at it afresh
                seen = Sounds(row);
                seenLine = s.line;
            }
            ASSERT_LT(s.sound, seen.size());
            const int col = seen[s.sound], verseRow = row + 1 + static_cast<int>(s.verse);
            const auto reach = static_cast<TReach>(random() % 2);
            if (reach == TReach::Arrows && w->SelRow0 == w->SelRow1 && w->SelCol0 == w->SelCol1 &&
                !w->edtEnterText->isVisible()) {
                for (int c = w->SelCol0; c != col; c += c < col ? 1 : -1)
                    Key(c < col ? Qt::Key_Right : Qt::Key_Left);
                for (int r = w->SelRow0; r != verseRow; r += r < verseRow ? 1 : -1)
                    Key(r < verseRow ? Qt::Key_Down : Qt::Key_Up);
            } else {
                Click(col, verseRow);
            }
            ASSERT_EQ(w->SelCol0, col);
            ASSERT_EQ(w->SelRow0, verseRow);
            // the Enter Text button, pressed until the box is there
            for (int press = 0; press < 2 && !w->edtEnterText->isVisible(); ++press) {
                w->btnEnterText->click();
                QApplication::processEvents();
            }
            ASSERT_TRUE(w->edtEnterText->isVisible());
            const std::string_view syllable = song.lines[s.line].verses[s.verse][s.sound];
            w->edtEnterText->setText(QString::fromUtf8(syllable.data(), static_cast<int>(syllable.size())));
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
        }
        if (w->btnEnterText->isChecked())
            w->btnEnterText->click();
        QApplication::processEvents();
        TTypedSong now = song;
        for (size_t l = 0; l < now.lines.size(); ++l)
            now.lines[l].row = rowOf(l);
        ExpectSyllablesUnderTheirNotes(now);
        EXPECT_EQ(PlayedNotes(false), before) << "the verses changed a note";
    }
}


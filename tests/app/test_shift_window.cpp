// Tools -> Change Tone and Tools -> Transposition on imported pieces, through
// the window's menu: a two-hand minuet in G (3/4) written here as the bytes of
// a Standard MIDI File, and abcmidi's jig "Coleraine" in A minor. Exports are
// read by python3-mido; the notes expected are the music's own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQShiftStaff.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

// A note of the music: key, onset and length in beats.
struct TBeatNote {
    int key;
    double beat, beats;
};

// The minuet: right hand and left hand (the G3-B3-D4 chord of bar 1 and the
// left hand's bass line down to D2 at the end).
const std::vector<TBeatNote> kRight = {
    {74, 0, 1},     {67, 1, .5},    {69, 1.5, .5},  {71, 2, .5},    {72, 2.5, .5},  {74, 3, 1},    {67, 4, 1},
    {67, 5, 1},     {76, 6, 1},     {72, 7, .5},    {74, 7.5, .5},  {76, 8, .5},    {78, 8.5, .5}, {79, 9, 1},
    {67, 10, 1},    {67, 11, 1},    {72, 12, 1},    {74, 13, .5},   {72, 13.5, .5}, {71, 14, .5},  {69, 14.5, .5},
    {71, 15, 1},    {72, 16, .5},   {71, 16.5, .5}, {69, 17, .5},   {67, 17.5, .5}, {66, 18, 1},   {67, 19, .5},
    {69, 19.5, .5}, {71, 20, .5},   {67, 20.5, .5}, {69, 21, 3},
};
const std::vector<TBeatNote> kLeft = {
    {55, 0, 2}, {59, 0, 2}, {62, 0, 2}, {57, 2, 1}, {59, 3, 3}, {60, 6, 3},  {59, 9, 3},  {57, 12, 3},
    {55, 15, 3}, {50, 18, 1}, {47, 19, 1}, {43, 20, 1}, {50, 21, 1}, {38, 22, 2},
};

// A track of notes on a channel as raw events, 480 ticks a beat.
tqtest::TSmfTrack NotesTrack(const std::vector<TBeatNote>& notes, int channel) {
    std::vector<std::tuple<long, int, int>> events; // tick, off first, key
    for (const TBeatNote& n : notes) {
        events.push_back({long(n.beat * 480), 1, n.key});
        events.push_back({long((n.beat + n.beats) * 480), 0, n.key});
    }
    std::sort(events.begin(), events.end());
    tqtest::TSmfTrack t;
    long now = 0;
    for (const auto& [tick, on, key] : events) {
        t.Ev(uint32_t(tick - now), {(on ? 0x90 : 0x80) | channel, key, on ? 80 : 0});
        now = tick;
    }
    t.End();
    return t;
}

using TNote = std::tuple<long, long, int>; // onset, length in ticks, key

std::vector<TNote> NotesOf(const tqtest::TMidoFile& f, int move = 0) {
    std::vector<TNote> out;
    for (const tqtest::TMidoNote& n : f.notes)
        out.push_back({n.on * 480 / std::max(f.ticksPerBeat, 1), n.length * 480 / std::max(f.ticksPerBeat, 1),
                       n.key + move});
    std::sort(out.begin(), out.end());
    return out;
}

class ShiftWindow : public TEnglishWindowTest {
protected:
    void TearDown() override {
        ShiftStaffExec() = nullptr;
        TEnglishWindowTest::TearDown();
    }
    std::vector<TNote> Export(const std::string& name, int move = 0) {
        const tqtest::TMidoFile f = ExportMIDIFromMenu((dir / name).string());
        return NotesOf(f, move);
    }
    void ImportMinuet() {
        tqtest::TSmfTrack meta;
        meta.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0})        // 600,000 microseconds a beat
            .Ev(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}) // 3/4
            .Ev(0, {0xFF, 0x59, 0x02, 0x01, 0x00})             // G major
            .End();
        const std::string midi = (dir / "minuet.mid").string();
        tqtest::WriteBytesFile(midi, tqtest::SmfFile(1, 480, {meta, NotesTrack(kRight, 0), NotesTrack(kLeft, 1)}));
        ImportMIDIFromMenu(midi);
        QApplication::processEvents();
    }
    std::vector<TNote> Music() const {
        std::vector<TNote> out;
        for (const auto* hand : {&kRight, &kLeft})
            for (const TBeatNote& n : *hand)
                out.push_back({long(n.beat * 480), long(n.beats * 480), n.key});
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<int> Shown() const {
        std::vector<int> ids;
        for (const TMessageRequest& m : rec.shown)
            ids.push_back(m.id);
        return ids;
    }
    // The bar lines of page 0, where they stand.
    std::vector<std::pair<int, int>> BarLines() {
        std::vector<std::pair<int, int>> out;
        for (int r = 0; r < w->Rows; ++r)
            for (int c = 0; c < w->Cols; ++c)
                if (IsBarLineCell(At(c, r)))
                    out.push_back({r, c});
        return out;
    }

    tqtest::TempDir dir;
};

// Transposition -> Whole Score a whole tone up on the imported minuet: every
// note sounds two half tones higher at its onset and for its length, every bar
// line (those that end the staff rows too) stays in its cell, the key becomes
// A (three sharps); back down gives the music again.
TEST_F(ShiftWindow, TranspositionMovesEveryNoteOfTheImportedMinuetAndKeepsItsBars) {
    ImportMinuet();
    ASSERT_EQ(Export("import.mid"), Music());
    const auto bars = BarLines();
    ASSERT_FALSE(bars.empty());
    rec.Clear();
    AnswerShiftStaff(2, 0);
    Menu("mitTransposeToneAll");
    EXPECT_TRUE(rec.shown.empty()) << ::testing::PrintToString(Shown());
    std::vector<TNote> up = Music();
    for (TNote& n : up)
        std::get<2>(n) += 2;
    EXPECT_EQ(Export("up.mid"), up);
    EXPECT_EQ(BarLines(), bars);
    int staves = 0;
    for (int r = 0; r < w->Rows; ++r)
        for (int c = 0; c < w->Cols; ++c)
            if (IsClefCell(At(c, r)) && c == 0) {
                ++staves;
                EXPECT_EQ(At(c, r).Attr, 3u) << "A major, row " << r;
            }
    EXPECT_GE(staves, 2);
    AnswerShiftStaff(2, 1);
    Menu("mitTransposeToneAll");
    EXPECT_EQ(Export("back.mid"), Music());
}

// The minuet as Jianpu (1=G, its tonic G4) changed one tone up, to 1=A (whose
// tonic sounds A3): the notes are written an octave higher in their degrees, so
// that every one still sounds as before; five half tones down (1=D) too.
TEST_F(ShiftWindow, ChangeToneAcrossTheTonicsOctaveKeepsEveryNoteOfTheMinuet) {
    ImportMinuet();
    Menu("mitWesternToChineseAllPages");
    const auto jianpu = Export("jianpu.mid");
    ASSERT_EQ(jianpu, Music());
    for (const auto& [halfTones, dir] : {std::pair{2, 0}, std::pair{5, 1}, std::pair{1, 0}}) {
        SCOPED_TRACE(std::to_string(halfTones) + (dir ? " down" : " up"));
        rec.Clear();
        AnswerShiftStaff(halfTones, dir);
        Menu("mitChangeToneAllPages");
        EXPECT_TRUE(rec.shown.empty()) << ::testing::PrintToString(Shown());
        EXPECT_EQ(Export("changed.mid"), jianpu);
        Menu("mitUndo");
    }
}

// abcmidi's "Coleraine" (A minor) as Jianpu, 1=C, changed five half tones
// down (1=G, whose tonic sounds above middle C, not below): every note sounds
// as before.
TEST_F(ShiftWindow, ChangeToneFiveHalfTonesDownKeepsTheJig) {
    std::string song;
    for (const auto& s : tqtest::AbcExampleSongs())
        if (s.stem() == "coleraine8")
            song = s.string();
    if (song.empty())
        GTEST_SKIP() << "abcmidi is not installed";
    ImportMIDIFromMenu(song);
    QApplication::processEvents();
    Menu("mitWesternToChineseAllPages");
    const auto jianpu = Export("jianpu.mid");
    ASSERT_GT(jianpu.size(), 400u);
    AnswerShiftStaff(5, 1);
    Menu("mitChangeToneAllPages");
    EXPECT_EQ(Export("changed.mid"), jianpu);
}

// The collisions of the first `rows` rows drawn at a zoom that touch an item
// `of` accepts.
template <class Of>
std::vector<TCollision> CollisionsOf(TMainControl& v, int rows, int zoom, Of of) {
    FitPaintBox(v, v.Cols, rows, zoom);
    const TInkProbe probe(v);
    std::vector<TCollision> out;
    for (const TCollision& c :
         probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(v, a, b); }))
        if (of(c.colA, c.rowA) || of(c.colB, c.rowB))
            out.push_back(c);
    return out;
}

// The minuet as Jianpu: each row's key text, its 3/4 and its first notes
// (the bass row's G-B-D chord) stand apart, straight after the conversion
// and after Change Tone one tone up, at zoom 1 and 2.
TEST_F(ShiftWindow, ConvertedMinuetKeepsKeyTextTimeAndFirstChordApart) {
    const TMusicFonts fonts(true, true);
    ImportMinuet();
    Menu("mitWesternToChineseAllPages");
    // The head of a row: the cells before its first note.
    auto head = [this](int c, int r) {
        if (r < 0 || c < 0 || r >= w->Rows || c >= w->Cols)
            return false;
        for (int k = 0; k < c; ++k)
            if (IsNoteCell(At(k, r)) || IsBarLineCell(At(k, r)))
                return false;
        return true;
    };
    for (const char* step : {"converted", "changed"}) {
        SCOPED_TRACE(step);
        if (std::string(step) == "changed") {
            AnswerShiftStaff(2, 0);
            Menu("mitChangeToneAllPages");
        }
        int keyTexts = 0;
        for (int r = 0; r < w->Rows; ++r)
            for (int c = 0; c < w->Cols; ++c)
                keyTexts += IsJianpuKeyTextCell(At(c, r)) && head(c, r);
        EXPECT_GE(keyTexts, 2) << "a key text at the head of each hand's row";
        for (int zoom : {1, 2}) {
            const auto list = CollisionsOf(*w, w->Rows, zoom, head);
            EXPECT_TRUE(list.empty()) << "zoom " << zoom << ":\n" << TInkProbe::Describe(list);
        }
    }
}

namespace {

// What a cell says but for its pitch (which a transposition changes) and the
// end of its mark (which follows the cell it ends on).
std::tuple<int, int, int, uint32_t, int, std::string> Sense(const TCell& c) {
    return {int(c.cellType), int(c.Note), int(c.upNote), c.option, c.markType, std::string(c.Text())};
}

} // namespace

// A typed grand staff in common time (its "C" in the third column, the
// first notes after it), a text over its first note and a verse under its
// bass staff, transposed by Transposition -> Whole Score from C to D major.
// D's two sharps need more room than C's none: the music of the system
// moves right by one number of columns in every row (the text and the
// syllables with their notes), for a white of at least a quarter of a staff
// space between the sharps and the "C" (a column less would leave under a
// staff space), at zoom 1 and 2, and nothing of the heads touches. Every note sounds a whole tone higher at
// its onset and for its length, the way back gives the first export, and
// each Undo gives the score back cell for cell.
TEST_F(ShiftWindow, TransposedGrandStaffKeepsItsKeySignatureOffTheTimeSignature) {
    const TMusicFonts fonts(true, true);
    const std::string end = "iEnd=" + std::to_string(w->Cols - 1);
    Row(1, "~ ~ ~ \"dolce\"");
    Row(2, "&G/0{mark=54191118,jEnd=5," + end + "} ~ T:4/4 W:3@0 W:3@1 W:3@2 W:3@3 | W:3@4 W:3@3 W:2@2 | W:1@0 ~ ~ ~ |");
    Row(5, "&F/0{" + end + "} ~ T:4/4 W:2@-2 ~ W:2@-3 ~ | W:2@-1 ~ W:2@-4 ~ | W:1@-2 ~ ~ ~ |");
    Row(6, "~ ~ ~ \"la\" ~ \"li\" ~ ~ \"lo\" ~ \"lu\" ~ ~ \"la\"");
    // The score as an undo step keeps it (a typed text takes its font there).
    ASSERT_FALSE(Undo.SaveScoreSnapshot(true).empty());
    Menu("mitUndo");
    const auto before = Export("before.mid");
    const TState start = Capture(*w);
    rec.Clear();
    AnswerShiftStaff(2, 0);
    Menu("mitTransposeToneAll");
    EXPECT_TRUE(rec.shown.empty()) << ::testing::PrintToString(Shown());
    const TState there = Capture(*w);
    for (int r : {2, 5})
        EXPECT_EQ(At(0, r).Attr, 2u) << "D major, row " << r;

    // Each row holds the cells it held, in their order; the header stays, the
    // rest of the system moves right by one number of columns.
    const TPage& was = start.pages[0][0];
    const TPage& is = there.pages[0][0];
    int shift = -1;
    for (int r = 0; r < w->Rows; ++r) {
        std::vector<std::pair<int, int>> moved; // (column before, column now)
        std::vector<int> now;
        for (int c = 0; c < w->Cols; ++c)
            if (!IsEmptyCell(is[size_t(r)][size_t(c)]))
                now.push_back(c);
        for (int c = 0; c < w->Cols; ++c)
            if (!IsEmptyCell(was[size_t(r)][size_t(c)]) && moved.size() < now.size())
                moved.push_back({c, now[moved.size()]});
        ASSERT_EQ(moved.size(), now.size()) << "row " << r;
        for (const auto& [from, to] : moved) {
            EXPECT_EQ(Sense(is[size_t(r)][size_t(to)]), Sense(was[size_t(r)][size_t(from)]))
                << "row " << r << ", column " << from;
            if (IsClefCell(is[size_t(r)][size_t(to)])) {
                EXPECT_EQ(to, from) << "the staff's header moved, row " << r;
                continue;
            }
            if (shift < 0)
                shift = to - from;
            EXPECT_EQ(to - from, shift) << "row " << r << ", column " << from;
        }
    }
    EXPECT_GE(shift, 1) << "no room was made for the key signature";

    // The white between the sharps and the "C", in staff spaces.
    const int timeCol = 2 + shift;
    for (int zoom : {1, 2}) {
        FitPaintBox(*w, w->Cols, 8, zoom);
        {
            const TPageImage page(*w);
            tqtest::SavePngIfWanted(page.image, "transposed_grand_staff_zoom" + std::to_string(zoom));
        }
        const TInkProbe probe(*w);
        const float space = float(w->GetCellHeight()) / 4.0f;
        for (int r : {2, 5}) {
            int sharps = -1 << 20, time = 1 << 20;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != r || it.kind != TInkClass::Mark)
                    continue;
                if (it.col == 0 && it.what == "text \"#\"")
                    sharps = std::max(sharps, it.box.right());
                if (it.col == timeCol)
                    time = std::min(time, it.box.left());
            }
            ASSERT_GT(sharps, -1 << 20) << "no key signature drawn, row " << r;
            ASSERT_LT(time, 1 << 20) << "no time signature drawn, row " << r;
            const float white = float(time - sharps - 1) / space;
            EXPECT_GE(white, 0.25f) << "zoom " << zoom << ", row " << r;
            // A column less would have left less than a staff space.
            EXPECT_LT(white, 1.0f + float(w->GetCellWidth()) / space) << "more room than the sharps need, zoom " << zoom;
        }
        auto head = [timeCol](int c, int r) { return r >= 1 && r <= 6 && c >= 0 && c <= timeCol + 1; };
        const auto list = CollisionsOf(*w, 8, zoom, head);
        EXPECT_TRUE(list.empty()) << "zoom " << zoom << ":\n" << TInkProbe::Describe(list);
    }

    std::vector<TNote> up = before;
    for (TNote& n : up)
        std::get<2>(n) += 2;
    EXPECT_EQ(Export("up.mid"), up);
    AnswerShiftStaff(2, 1);
    Menu("mitTransposeToneAll");
    EXPECT_EQ(Export("back.mid"), before);
    Menu("mitUndo");
    EXPECT_TRUE(Capture(*w) == there) << FirstDifference(there, Capture(*w));
    Menu("mitUndo");
    EXPECT_TRUE(Capture(*w) == start) << FirstDifference(start, Capture(*w));
}

} // namespace

namespace {

// The key texts of page 0 as (row, column, text).
std::vector<std::tuple<int, int, std::string>> KeyTexts(TfrmMainTQ& w) {
    std::vector<std::tuple<int, int, std::string>> out;
    for (int r = 0; r < w.Rows; ++r)
        for (int c = 0; c < w.Cols; ++c)
            if (const TCell& cell = w.PageSets[0][0][size_t(r)][size_t(c)]; IsJianpuKeyTextCell(cell))
                out.push_back({r, c, std::string(cell.Text())});
    return out;
}

} // namespace

// A row of sixteen quarters in 1=F with the key line right above it, or one
// or two rows left blank between them (a row for slurs, as singers write):
// Change Tone finds the key where it stands, rewrites it there for the new
// key (no second key text) and the notes keep their sound: one tone up
// (1=G), five half tones down (1=C) from there, through each of the three
// commands (whole score, the selected row, the row to the end of the page).
TEST_F(ShiftWindow, ChangeToneRewritesTheKeyOverBlankRowsAndKeepsTheSound) {
    // | 1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 | in F, quarters at 120 a minute
    const std::vector<int> keys = {65, 67, 69, 70, 72, 74, 76, 77, 77, 76, 74, 72, 70, 69, 67, 65};
    std::vector<TNote> music;
    for (size_t i = 0; i < keys.size(); ++i)
        music.push_back({long(i) * 480, 480, keys[i]});
    struct TStep {
        int halfTones, dir;
        const char* key;
    };
    const TStep steps[] = {{2, 0, "1 = G"}, {5, 1, "1 = D"}};
    for (const char* command : {"mitChangeToneAllPages", "mitChangeToneSelected", "mitChangeToneEndPage"})
        for (int blank : {0, 1, 2}) {
            SCOPED_TRACE(std::string(command) + ", " + std::to_string(blank) + " blank rows");
            w->mitNew->trigger();
            const int notes = 3 + blank;
            Row(2, "\"1=F\" ~ ~ T:4/4");
            Row(notes, "1 2 3 4 | 5 6 7 1' | 1' 7 6 5 | 4 3 2 1 ||");
            ASSERT_EQ(Export("before.mid"), music);
            for (const TStep& step : steps) {
                SCOPED_TRACE(step.key);
                Select(0, notes, w->Cols - 1, notes);
                rec.Clear();
                AnswerShiftStaff(step.halfTones, step.dir);
                Menu(command);
                EXPECT_TRUE(rec.shown.empty()) << ::testing::PrintToString(Shown());
                using TKey = std::tuple<int, int, std::string>;
                EXPECT_EQ(KeyTexts(*w), (std::vector<TKey>{{2, 0, step.key}}));
                EXPECT_EQ(Export("changed.mid"), music);
            }
        }
}

// A key line left as an earlier Change Tone left it: "1=F" two rows over the
// notes and "1=G" right above them. The notes read the nearer key, G, every
// one of them (as the conversion and Change Tone read it); Change Tone one
// tone up keeps that sound and leaves one key text, "1 = A", where "1=G" stood.
TEST_F(ShiftWindow, TwoKeyTextsInOneKeyLineReadTheNearerOne) {
    Row(2, "\"1=F\" ~ ~ T:4/4");
    Row(4, "\"1=G\"");
    Row(5, "1 2 3 4 | 5 6 7 1' ||");
    const std::vector<int> keys = {67, 69, 71, 72, 74, 76, 78, 79}; // G major from G4
    std::vector<TNote> music;
    for (size_t i = 0; i < keys.size(); ++i)
        music.push_back({long(i) * 480, 480, keys[i]});
    EXPECT_EQ(Export("before.mid"), music);
    rec.Clear();
    AnswerShiftStaff(2, 0);
    Menu("mitChangeToneAllPages");
    EXPECT_TRUE(rec.shown.empty()) << ::testing::PrintToString(Shown());
    using TKey = std::tuple<int, int, std::string>;
    EXPECT_EQ(KeyTexts(*w), (std::vector<TKey>{{4, 0, "1 = A"}}));
    EXPECT_EQ(Export("changed.mid"), music);
}

// Each command's dialog says what it does: Change Tone that the notes are
// rewritten and sound as before, Transposition that the music moves. On
// Jianpu, Transposition says why it does nothing (each of its three
// commands), and the score stays as it was.
TEST_F(ShiftWindow, EachDialogSaysWhatItDoesAndTranspositionSaysWhyNotOnJianpu) {
    Row(2, "\"1=F\" ~ ~ T:4/4");
    Row(3, "1 2 3 4 | 5 6 7 1' ||");
    std::map<int, std::string> seen; // the caption's string id -> what the dialog says it does
    ShiftStaffExec() = [&](TfrmShiftStaff& f) {
        EXPECT_FALSE(f.windowTitle().isEmpty());
        seen[TagOf(&f)] = f.lblWhatItDoes->text().toStdString();
        return int(mrCancel);
    };
    Select(0, 3, w->Cols - 1, 3);
    Menu("mitChangeToneSelected");
    const TState jianpu = Capture(*w);
    for (const char* command : {"mitTransposeToneAll", "mitTransposeToneSel", "mitTransSelected2End"}) {
        SCOPED_TRACE(command);
        rec.Clear();
        Select(0, 3, w->Cols - 1, 3);
        Menu(command);
        EXPECT_EQ(Shown(), std::vector<int>{3681});
        EXPECT_TRUE(Capture(*w) == jianpu);
    }
    w->mitNew->trigger();
    Row(2, "&G/0 ~ T:4/4 W:3@2 W:3@1 W:3@0 W:3@-1 |");
    Select(0, 2, w->Cols - 1, 2);
    Menu("mitTransposeToneSel");
    const std::map<int, std::string> want = {
        {640, Language->GetString(sidChangeToneKeepsSound)},
        {3400, Language->GetString(sidTranspositionMovesSound)},
    };
    EXPECT_NE(want.at(640), want.at(3400));
    EXPECT_EQ(seen, want);
}

namespace {

// A Jianpu note as it is read: its accidental (# b, n natural), degree and
// octave dots (' up, , down).
std::string Spelt(const TCell& c) {
    static const char* const kAccidentals[4] = {"", "#", "b", "n"};
    const unsigned a = c.Attr == kNoAttr ? 0 : c.Attr & 0xFu;
    std::string out = a < 4 ? kAccidentals[a] : "?";
    out += char(c.Note);
    for (int k = 0; k < c.dot; ++k)
        out += '\'';
    for (int k = 0; k > c.dot; --k)
        out += ',';
    return out;
}

} // namespace

// Change Tone spells the notes the new key alters as a singer reads them:
// the scale of F written in D (three half tones down) holds F, B flat and C,
// read b3, #5 and b7 (not #2 and #6), and sounds as before.
TEST_F(ShiftWindow, ChangeToneSpellsAlteredDegreesAsTheKeyUsuallyDoes) {
    Row(2, "\"1=F\" ~ ~ T:4/4");
    Row(3, "1 2 3 4 | 5 6 7 1' ||");
    const auto before = Export("before.mid");
    AnswerShiftStaff(3, 1);
    Menu("mitChangeToneAllPages");
    std::vector<std::string> notes;
    for (int c = 0; c < w->Cols; ++c)
        if (IsJianpuNoteDigit(At(c, 3).Note))
            notes.push_back(Spelt(At(c, 3)));
    EXPECT_EQ(notes, (std::vector<std::string>{"b3", "4", "5", "#5", "b7", "1'", "2'", "b3'"}));
    EXPECT_EQ(Export("changed.mid"), before);
}

// Change Tone into a key whose 1 could stand in either of two octaves takes
// the one in which the notes need fewer octave dots, and every note sounds as
// before: the scale of F from F4 four half tones up is in A from A4 (before,
// A3 put a dot over six of its eight notes); the scale of F from C4 stays in
// A from A3; the scale of C from C3 five half tones down is in G from G3, and
// back up in C from C3.
// The key keeps its octave when the score is saved and opened again, when
// Change Tone takes it back, and through Jianpu -> Western.
TEST_F(ShiftWindow, ChangeToneTakesTheOctaveOfTheNewKeyThatNeedsFewerDots) {
    struct TCase {
        const char* key;
        const char* notes;
        int halfTones, dir;
        const char* newKey;
        std::vector<std::string> spelt; // the notes in the new key
        std::vector<std::string> back;  // and changed back ({}: as typed)
    };
    const TCase cases[] = {
        {"\"1=F\"", "1 2 3 4 | 5 6 7 1' ||", 4, 0, "1 = A", {"#5,", "b7,", "1", "#1", "b3", "4", "5", "#5"}, {}},
        {"\"1=F\"", "5, 6, 7, 1 | 2 3 4 5 ||", 4, 0, "1 = A", {"b3", "4", "5", "#5", "b7", "1'", "#1'", "b3'"}, {}},
        // back in C, from C3: fewer dots than as typed
        {"\"1=C\"", "1, 2, 3, 4, | 5, 6, 7, 1 ||", 5, 1, "1 = G", {"4,", "5,", "6,", "b7,", "1", "2", "3", "4"},
         {"1", "2", "3", "4", "5", "6", "7", "1'"}},
    };
    auto notesOfRow = [this]() {
        std::vector<std::string> out;
        for (int c = 0; c < w->Cols; ++c)
            if (IsJianpuNoteDigit(At(c, 3).Note))
                out.push_back(Spelt(At(c, 3)));
        return out;
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " " + k.notes);
        w->mitNew->trigger();
        Row(2, std::string(k.key) + " ~ ~ T:4/4");
        Row(3, k.notes);
        const std::vector<std::string> typed = notesOfRow();
        const auto music = Export("before.mid");
        ASSERT_EQ(music.size(), 8u);
        AnswerShiftStaff(k.halfTones, k.dir);
        Menu("mitChangeToneAllPages");
        using TKey = std::tuple<int, int, std::string>;
        EXPECT_EQ(KeyTexts(*w), (std::vector<TKey>{{2, 0, k.newKey}}));
        EXPECT_EQ(notesOfRow(), k.spelt);
        EXPECT_EQ(Export("changed.mid"), music);

        const std::string path = (dir / "changed.mus").string();
        w->OnAskSaveFileName = [path](const std::string&) { return path; };
        w->mitSaveAs->trigger();
        ASSERT_EQ(w->FileName, path);
        w->mitNew->trigger();
        w->OpenFromPath(path);
        EXPECT_EQ(notesOfRow(), k.spelt) << "opened again";
        EXPECT_EQ(Export("opened.mid"), music) << "opened again";

        AnswerShiftStaff(k.halfTones, 1 - k.dir);
        Menu("mitChangeToneAllPages");
        EXPECT_EQ(notesOfRow(), k.back.empty() ? typed : k.back) << "changed back";
        EXPECT_EQ(Export("back.mid"), music) << "changed back";
        Menu("mitUndo");
        EXPECT_EQ(notesOfRow(), k.spelt) << "undo";

        Menu("mitChinesToWesternAllPages");
        EXPECT_EQ(Export("western.mid"), music) << "as Western";
    }
}

// A real grand staff as the user gets it: a two-hand piano piece in D major,
// one track, imported from a Standard MIDI File onto a Western score, drawn at
// zoom 1 and 2. Both staves carry the key signature; with note names shown, the
// names' accidentals stand beside their letters, clear of the notes below; no
// drawn mark covers another.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQImportTest.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

using tqtest::SmfFile;
using tqtest::TSmfTrack;

namespace {

// Two bars of D major (F sharp and C sharp from the key), then two of F major
// in the same hands, where F and C are natural: quarters, both hands together.
std::string TwoHandPiece() {
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0});       // 100 a minute
    t.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}); // 4/4
    t.Ev(0, {0xFF, 0x59, 0x02, 0x02, 0x00});             // D major
    const int right[] = {74, 76, 78, 79, 81, 79, 78, 73, 77, 81, 84, 81, 77, 84, 81, 84};
    const int left[] = {50, 57, 54, 57, 50, 55, 57, 49, 53, 57, 53, 57, 53, 48, 53, 57};
    for (int i = 0; i < 16; ++i) {
        if (i == 8)
            t.Ev(0, {0xFF, 0x59, 0x02, 0xFF, 0x00}); // F major
        t.Ev(0, {0x90, right[i], 90}).Ev(0, {0x90, left[i], 70});
        t.Ev(480, {0x80, right[i], 0}).Ev(0, {0x80, left[i], 0});
    }
    t.End();
    return SmfFile(0, 480, {t});
}

bool IsSign(const TInkItem& it) {
    return it.what == "text \"#\"" || it.what == "text \"n\"" || it.what == "text \"b\"";
}
bool IsLetter(const TInkItem& it) {
    return it.what.size() == 8 && it.what.rfind("text \"", 0) == 0 && it.what[6] >= 'A' && it.what[6] <= 'G';
}

class WestGrandStaffPage : public TImportTest {
protected:
    void SetUp() override {
        TImportTest::SetUp();
        fx_.view.CellWidth = 15;
        fx_.view.CellHeight = 30;
        fx_.view.DrawUnit = 15;
        const std::string path = (dir_ / "piano.mid").string();
        tqtest::WriteBytesFile(path, TwoHandPiece());
        TMIDIReader reader;
        imported_ = reader.ImportMIDIFile(path);
    }
    // The rows of layer 0, page 0, that hold a clef at column 0.
    std::vector<int> ClefRows() {
        std::vector<int> rows;
        for (int r = 0; r < fx_.view.Rows; ++r)
            if (IsClefCell(fx_.At(0, r)))
                rows.push_back(r);
        return rows;
    }

    tqtest::TempDir dir_;
    TViewFixture fx_{40, 20};
    bool imported_ = false;
};

} // namespace

TEST_F(WestGrandStaffPage, BothStavesShowTheKeyAndNoMarkCoversAnother) {
    ASSERT_TRUE(imported_);
    ASSERT_TRUE(fonts_.loaded());
    TMainControl& v = fx_.view;
    const std::vector<int> rows = ClefRows();
    ASSERT_EQ(rows.size(), 4u) << "a system a key";
    ASSERT_EQ(fx_.At(0, rows[0]).Note, -1);
    ASSERT_EQ(fx_.At(0, rows[1]).Note, -2);
    for (bool names : {false, true}) {
        for (int r = 0; r < v.Rows; ++r)
            for (int c = 0; c < v.Cols; ++c)
                if (IsWestNoteCell(fx_.At(c, r), 1))
                    fx_.At(c, r).option = names ? fx_.At(c, r).option | 0x8000u : fx_.At(c, r).option & ~0x8000u;
        for (int zoom : {1, 2}) {
            SCOPED_TRACE(std::string(names ? "note names, " : "") + "zoom " + std::to_string(zoom));
            const std::vector<TCollision> list = Probe(fx_, v.Cols, v.Rows, zoom);
            EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
            // The two sharps of D major at the head of the staves of its
            // bars, the flat of F major at the head of those after the change.
            const TInkProbe probe(v);
            for (int r : rows) {
                const bool flat = r > rows[1];
                int sharps = 0, flats = 0;
                for (const TInkItem& it : probe.Items()) {
                    sharps += it.row == r && it.col == 0 && it.what == "text \"#\"" ? 1 : 0;
                    flats += it.row == r && it.col == 0 && it.what == "text \"b\"" ? 1 : 0;
                }
                EXPECT_EQ(sharps, flat ? 0 : 2) << "staff of row " << r;
                EXPECT_EQ(flats, flat ? 1 : 0) << "staff of row " << r;
            }
        }
    }
}

// The accidental of a note name is the name's own size and stands on the
// name's line, just before its letter: "♮F" and "♮C" once the hands are in F.
TEST_F(WestGrandStaffPage, NoteNameAccidentalsStandBesideTheirLetters) {
    ASSERT_TRUE(imported_);
    TMainControl& v = fx_.view;
    auto signsOf = [&](bool names, int zoom) {
        for (int r = 0; r < v.Rows; ++r)
            for (int c = 0; c < v.Cols; ++c)
                if (IsWestNoteCell(fx_.At(c, r), 1))
                    fx_.At(c, r).option = names ? fx_.At(c, r).option | 0x8000u : fx_.At(c, r).option & ~0x8000u;
        FitPaintBox(v, v.Cols, v.Rows, zoom);
        return TInkProbe(v);
    };
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        const TInkProbe plain = signsOf(false, zoom);
        const TInkProbe named = signsOf(true, zoom);
        // The signs that come with the names: those the plain page lacks.
        int found = 0;
        for (const TInkItem& s : named.Items()) {
            if (!IsSign(s))
                continue;
            bool onNote = false;
            for (const TInkItem& p : plain.Items())
                onNote = onNote || (p.col == s.col && p.row == s.row && p.what == s.what && p.box == s.box);
            if (onNote)
                continue;
            ++found;
            // Its letter: the name in the same cell whose line the sign's middle is on.
            const float mid = (s.box.top() + s.box.bottom()) / 2.0f;
            const TInkItem* letter = nullptr;
            for (const TInkItem& l : named.Items())
                if (IsLetter(l) && l.col == s.col && l.row == s.row && mid >= l.box.top() - 1 && mid <= l.box.bottom() + 1)
                    letter = &l;
            ASSERT_TRUE(letter) << s.what << " at " << s.box.left() << "," << s.box.top() << " of cell (" << s.col
                                << "," << s.row << ") stands on no name's line";
            const float letterMid = (letter->box.top() + letter->box.bottom()) / 2.0f;
            EXPECT_LE(std::abs(mid - letterMid), 0.25f * letter->box.height()) << s.what;
            EXPECT_LE(s.box.height(), 1.6f * letter->box.height()) << s.what << " is larger than a name's sign";
            EXPECT_LT(s.box.right(), letter->box.left()) << s.what << " runs into its letter";
            EXPECT_GE(s.box.left(), letter->box.left() - 2 * letter->box.width()) << s.what << " stands off its letter";
        }
        // F and C natural in the F major bars, in both hands.
        EXPECT_GE(found, 4);
    }
}

namespace {

// A page of 40 x 20 cells, on which a file is imported.
class WestImportedPage : public TImportTest {
protected:
    void SetUp() override {
        TImportTest::SetUp();
        fx_.view.CellWidth = 15;
        fx_.view.CellHeight = 30;
        fx_.view.DrawUnit = 15;
    }
    // Imports the file's bytes onto the page.
    bool Import(const std::string& bytes) {
        const std::string path = (dir_ / "import.mid").string();
        tqtest::WriteBytesFile(path, bytes);
        TMIDIReader reader;
        return reader.ImportMIDIFile(path);
    }
    // At the zoom, no mark of the page covers another; the page is written as
    // <name>_z<zoom>.png when pictures are asked for.
    void ExpectClear(int zoom, const std::string& name) {
        TMainControl& v = fx_.view;
        const std::vector<TCollision> list = Probe(fx_, v.Cols, v.Rows, zoom);
        EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
        FitPaintBox(v, v.Cols, v.Rows, zoom);
        TPageImage page(v);
        tqtest::SavePngIfWanted(page.image, name + "_z" + std::to_string(zoom));
    }
    tqtest::TempDir dir_;
    TViewFixture fx_{40, 20};
};

// The row of the first staff and the columns of its notes (codes 1 to 9), left to right.
int FirstStaffRow(TMainControl& v) {
    for (int r = 0; r < v.Rows; ++r)
        if (v.PageSets[0][0][static_cast<size_t>(r)][0].cellType == ctWestern)
            return r;
    return -1;
}
std::vector<int> NoteColumns(TMainControl& v, int row) {
    std::vector<int> cols;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c)];
        if (cell.cellType == ctWestern && cell.Note >= 1 && cell.Note <= 9)
            cols.push_back(c);
    }
    return cols;
}

// An imported bar of eighths and 16ths on both hands: the notes of each beat
// hang from one beam, drawn as a filled bar, and no mark covers another.
TEST_F(WestImportedPage, BeamsAreDrawnByTheBeatWithoutCollisions) {
    TViewFixture& fx = fx_;
    TSmfTrack right, left;
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74};
    const int lengths[] = {240, 240, 120, 120, 240, 240, 240, 120, 120, 120, 120, 480};
    for (int i = 0; i < 12; ++i)
        right.Note(0, tune[i], static_cast<uint32_t>(lengths[i]));
    for (int k : {48, 55, 52, 55, 48, 55, 52, 55})
        left.Ev(0, {0x91, k, 80}).Ev(240, {0x81, k, 0});
    ASSERT_TRUE(Import(SmfFile(1, 480, {right.End(), left.End()})));
    TMainControl& v = fx.view;
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        ExpectClear(zoom, "imported_beams");
        // A beam is a filled polygon: one a beat group on the right hand (two
        // with 16ths) and one a beat on the left.
        const TInkProbe probe(v);
        int beams = 0;
        for (const TInkItem& it : probe.Items())
            beams += it.what == "Polygon";
        EXPECT_GE(beams, 4 + 4);
    }
}

// Imported systems are spaced by their shortest value: where a system holds
// 16ths, an eighth takes the room of an eighth beside 16ths in a bar of
// eighths too, the 16ths less and the quarters more, an eighth before a sharp
// or after a chord of a second whose head stands aside to the right two
// columns at least. No sign or head runs into its neighbour.
TEST_F(WestImportedPage, EighthsAreSpacedByTheSystemsShortestValue) {
    TViewFixture& fx = fx_;
    TSmfTrack t;
    // Bar 1, eighths: C D E F#, the second G4 A4 (stem up) and F4, D C.
    for (int k : {72, 74, 76, 78})
        t.Note(0, k, 240);
    t.Ev(0, {0x90, 67, 100}).Ev(0, {0x90, 69, 100}).Ev(240, {0x80, 67, 0}).Ev(0, {0x80, 69, 0});
    t.Note(0, 65, 240).Note(0, 74, 240).Note(0, 72, 240);
    // Bar 2: two 16ths, an eighth, three quarters.
    t.Note(0, 72, 120).Note(0, 74, 120).Note(0, 76, 240).Note(0, 77, 480).Note(0, 76, 480).Note(0, 74, 480);
    ASSERT_TRUE(Import(SmfFile(0, 480, {t.End()})));
    TMainControl& v = fx.view;
    // The columns of the notes and bar lines of the staff, left to right.
    const int row = FirstStaffRow(v);
    ASSERT_GE(row, 0);
    std::vector<int> notes, bars;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c)];
        if (cell.cellType == ctWestern && cell.Note >= 1 && cell.Note <= 6)
            notes.push_back(c);
        else if (cell.Note == 63 || cell.Note == 61)
            bars.push_back(c);
    }
    ASSERT_EQ(notes.size(), 14u);
    ASSERT_GE(bars.size(), 2u);
    std::vector<int> gaps;
    for (std::size_t k = 0; k + 1 < notes.size(); ++k)
        gaps.push_back(notes[k + 1] - notes[k]);
    // The system holds 16ths, and the two bars fill more than half the row,
    // which spreads them: bar 1, C D | E (room for the sharp) F# | the second
    // (room for its head) F | D C; bar 2: 16th 16th eighth quarter quarter
    // (quarter). Each eighth of bar 1 takes the room of bar 2's eighth, to a
    // column.
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_LE(std::abs(gaps[k] - gaps[10]), 1) << "eighth " << k;
    EXPECT_GE(gaps[2], 2) << "E before the sharp";
    EXPECT_GE(gaps[4], 2) << "the second's head set aside";
    EXPECT_LT(gaps[8], gaps[10]) << "a 16th";
    EXPECT_LT(gaps[9], gaps[10]) << "a 16th";
    EXPECT_GT(gaps[11], gaps[10]) << "a quarter";
    EXPECT_GT(bars[0], notes[7]);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        ExpectClear(zoom, "imported_spacing");
    }
}

// A left hand silent for a bar: its whole-bar rest stands in the middle of the
// bar, between the two bar lines, and covers nothing; neither do the rests of
// a bar where both hands are silent.
TEST_F(WestImportedPage, AWholeBarRestStandsInTheMiddleOfItsBar) {
    TSmfTrack right, left;
    right.Ev(0, {0xC0, 0}).Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    left.Ev(0, {0xC1, 0});
    for (int k : {72, 74, 76, 77, 79, 77, 76, 74, 72, 74, 76, 72})
        right.Note(0, k, 480);
    right.Note(1920, 79, 1920);
    for (int k : {48, 43})
        left.Ev(0, {0x91, k, 80}).Ev(960, {0x81, k, 0});
    left.Ev(1920, {0x91, 48, 80}).Ev(1920, {0x81, 48, 0});
    left.Ev(1920, {0x91, 43, 80}).Ev(1920, {0x81, 43, 0});
    ASSERT_TRUE(Import(SmfFile(1, 480, {right.End(), left.End()})));
    TMainControl& v = fx_.view;
    int lower = -1;
    for (int r = 0; r < v.Rows && lower < 0; ++r)
        if (IsClefCell(v.PageSets[0][0][static_cast<size_t>(r)][0]) && v.PageSets[0][0][static_cast<size_t>(r)][0].Note == -2)
            lower = r;
    ASSERT_GE(lower, 0);
    // The first whole-bar rest and the bar lines around it on the lower staff.
    int rest = -1, before = -1, after = -1;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = v.PageSets[0][0][static_cast<size_t>(lower)][static_cast<size_t>(c)];
        if (cell.cellType == ctWestern && cell.Note == 20 && rest < 0)
            rest = c;
        else if (cell.Note == 63 && rest < 0)
            before = c;
        else if (cell.Note == 63 && after < 0)
            after = c;
    }
    ASSERT_GT(rest, before);
    ASSERT_GT(after, rest);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        ExpectClear(zoom, "imported_bar_rest");
        const TInkProbe probe(v);
        QRect restInk, beforeInk, afterInk;
        for (const TInkItem& it : probe.Items()) {
            if (it.row != lower)
                continue;
            if (it.col == rest)
                restInk |= it.box;
            else if (it.col == before)
                beforeInk |= it.box;
            else if (it.col == after)
                afterInk |= it.box;
        }
        ASSERT_FALSE(restInk.isEmpty());
        ASSERT_FALSE(beforeInk.isEmpty());
        ASSERT_FALSE(afterInk.isEmpty());
        // As far from the one bar line as from the other, within a quarter of the bar.
        const int room = afterInk.left() - beforeInk.right();
        const int left = restInk.left() - beforeInk.right(), rightGap = afterInk.left() - restInk.right();
        tqtest::Figures("zoom %d: bar %d px, rest %d px wide, %d px after the bar line, %d px before the next\n", zoom, room,
                        restInk.width(), left, rightGap);
        EXPECT_LE(std::abs(left - rightGap), room / 4);
    }
}

// A rest between the short notes of a beat stays under their beam, moved
// clear of it: the beams of high notes (stems down) or of low ones (stems up)
// run through the staff's middle, where a rest stands. 16th, rest, 16th,
// rest; 16th, 16th, eighth rest; eighth, 16th rest, 16th; a quarter. Where
// the note after the rest is a chord of a second, its head set aside toward
// the rest, the rest goes the other way round the beam.
TEST_F(WestImportedPage, RestsUnderABeamStandClearOfIt) {
    struct TCase {
        const char* what;
        std::vector<std::vector<int>> keys; // a note or a chord each
    };
    const TCase cases[] = {
        {"treble, stems down", {{79}, {77}, {79}, {81}, {77}, {76}, {79}}},
        {"bass, stems up", {{36}, {38}, {36}, {35}, {38}, {40}, {36}}},
        {"a second after the rest", {{79}, {76, 77}, {79}, {81}, {77}, {76}, {79}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSmfTrack t;
        const int lengths[] = {120, 120, 120, 120, 240, 120, 480};
        const int waits[] = {0, 120, 120, 0, 240, 120, 0};
        for (std::size_t n = 0; n < c.keys.size(); ++n) {
            uint32_t wait = static_cast<uint32_t>(waits[n]);
            for (int key : c.keys[n]) {
                t.Ev(wait, {0x90, key, 100});
                wait = 0;
            }
            wait = static_cast<uint32_t>(lengths[n]);
            for (int key : c.keys[n]) {
                t.Ev(wait, {0x80, key, 0});
                wait = 0;
            }
        }
        t.End();
        ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
        TMainControl& v = fx_.view;
        const int row = FirstStaffRow(v);
        ASSERT_GE(row, 0);
        // The notes and rests as written, with the bits that open (0x2) and
        // close (0x4) a beam, and the columns of the rests under a beam.
        std::vector<std::pair<int, uint32_t>> notes;
        std::vector<int> under;
        bool open = false;
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (cell.cellType != ctWestern || !((cell.Note >= 1 && cell.Note <= 9) || (cell.Note >= 19 && cell.Note <= 27)))
                continue;
            notes.push_back({cell.Note, cell.option & 0x6u});
            open = (open || (cell.option & 0x2u)) && !(cell.option & 0x4u);
            if (open && IsWestRestCell(cell))
                under.push_back(col);
        }
        const std::vector<std::pair<int, uint32_t>> want = {{5, 2}, {24, 0}, {5, 4}, {24, 0}, {5, 2}, {5, 4},
                                                            {23, 0}, {4, 2}, {24, 0}, {5, 4}, {3, 0}};
        EXPECT_EQ(notes, want);
        ASSERT_EQ(under.size(), 2u);
        for (int zoom : {1, 2}) {
            SCOPED_TRACE(zoom);
            ExpectClear(zoom, "imported_rest_under_beam_" + std::to_string(&c - cases));
            const TInkProbe probe(v);
            const double space = 0.25 * v.CellHeight * zoom;
            for (int col : under) {
                // Clear of the beams, and of the heads and stems around it.
                const std::vector<QPoint> others = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col != col && it.kind != TInkClass::Under;
                });
                EXPECT_GE(Clearance(InkOf(probe, col, col, row), others) / space, 0.25) << "the rest of column " << col;
            }
        }
    }
}


// A beamed group that starts on a chord, stems down: 16ths D5-G5-C6, G5,
// then an eighth A5. The beams keep a quarter space from the chord's lowest
// head, as from a single note's (they slanted from its highest head and ran
// through the D).
TEST_F(WestImportedPage, BeamsKeepClearOfTheChordAtTheirEnd) {
    TSmfTrack t;
    t.Ev(0, {0x90, 74, 100}).Ev(0, {0x90, 79, 100}).Ev(0, {0x90, 84, 100});
    t.Ev(120, {0x80, 74, 0}).Ev(0, {0x80, 79, 0}).Ev(0, {0x80, 84, 0});
    t.Note(0, 79, 120).Note(0, 81, 240).Note(0, 79, 480).Note(0, 77, 960).End();
    ASSERT_TRUE(Import(SmfFile(0, 480, {t})));
    TMainControl& v = fx_.view;
    const int row = FirstStaffRow(v);
    ASSERT_GE(row, 0);
    const std::vector<int> cols = NoteColumns(v, row);
    ASSERT_EQ(cols.size(), 5u);
    const TCell& chord = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(cols[0])];
    ASSERT_EQ(chord.westChordArray().size(), 2u);
    ASSERT_FALSE(IsStemFlipped(chord)); // stems down
    ASSERT_TRUE(chord.option & 0x2u);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        ExpectClear(zoom, "imported_chord_beam");
        const TInkProbe probe(v);
        // The chord's heads (all but its stem, which meets the beam) and the beams.
        const std::vector<QPoint> heads = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == cols[0] && it.kind == TInkClass::Mark;
        });
        const std::vector<QPoint> beams =
            InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.what == "Polygon"; });
        ASSERT_FALSE(heads.empty());
        ASSERT_FALSE(beams.empty());
        const double space = 0.25 * v.CellHeight * zoom;
        EXPECT_GE(Clearance(heads, beams) / space, 0.25);
    }
}

// Two hands on two staves: the right hand's low G3s hang below its staff, and
// under them the left hand's eighth chords B1-D4 and C2-D4 go stems up to a
// beam over the bass staff. The beam comes down to keep a quarter space from
// the G3s (it ran through them), its stems keeping their room.
TEST_F(WestImportedPage, BeamsKeepClearOfTheStaffAbove) {
    TSmfTrack right, left;
    right.Note(0, 55, 480).Note(0, 55, 480).Note(0, 72, 960);
    for (int low : {35, 36, 35, 36}) {
        left.Ev(0, {0x91, low, 80}).Ev(0, {0x91, 62, 80});
        left.Ev(240, {0x81, low, 0}).Ev(0, {0x81, 62, 0});
    }
    left.Ev(0, {0x91, 48, 80}).Ev(960, {0x81, 48, 0}); // the left hand all on its own channel
    ASSERT_TRUE(Import(SmfFile(1, 480, {right.End(), left.End()})));
    TMainControl& v = fx_.view;
    std::vector<int> staves;
    for (int r = 0; r < v.Rows; ++r)
        if (IsClefCell(v.PageSets[0][0][static_cast<size_t>(r)][0]))
            staves.push_back(r);
    ASSERT_EQ(staves.size(), 2u);
    const int upper = staves[0], lower = staves[1];
    const std::vector<int> high = NoteColumns(v, upper), low = NoteColumns(v, lower);
    ASSERT_EQ(high.size(), 3u);
    ASSERT_EQ(low.size(), 5u);
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(IsStemFlipped(v.PageSets[0][0][static_cast<size_t>(lower)][static_cast<size_t>(low[k])])) << k;
    for (int zoom : {1, 2}) {
        SCOPED_TRACE(zoom);
        ExpectClear(zoom, "imported_beam_under_staff_above");
        const TInkProbe probe(v);
        const std::vector<QPoint> heads = InkOf(probe, high[0], high[1], upper);
        const std::vector<QPoint> beams =
            InkOf(probe, [&](const TInkItem& it) { return it.row == lower && it.what == "Polygon"; });
        ASSERT_FALSE(beams.empty());
        const double space = 0.25 * v.CellHeight * zoom;
        EXPECT_GE(Clearance(heads, beams) / space, 0.25);
    }
}

} // namespace

namespace {

// The ink of the page at a zoom, drawn as the user sees it.
TInkProbe InkAt(TViewFixture& fx, int zoom) {
    FitPaintBox(fx.view, fx.view.Cols, fx.view.Rows, zoom);
    return TInkProbe(fx.view);
}

// The note heads a cell drew: its marks of a head's size inside its column,
// top to bottom.
std::vector<const TInkItem*> HeadsOf(const TInkProbe& ink, TMainControl& v, int col, int row) {
    const int W = v.GetCellWidth();
    const double space = v.GetCellHeight() / 4.0;
    const int x0 = v.DrawEngine.GetLeftMarginPx() + col * W;
    std::vector<const TInkItem*> out;
    for (const TInkItem& it : ink.Items())
        if (it.col == col && it.row == row && it.kind == TInkClass::Mark && it.what != "Polygon" &&
            it.box.width() >= 0.4 * W && it.box.width() <= 0.8 * W && it.box.height() <= 1.2 * space &&
            it.box.left() >= x0 && it.box.right() < x0 + W)
            out.push_back(&it);
    std::sort(out.begin(), out.end(),
              [](const TInkItem* a, const TInkItem* b) { return a->box.top() < b->box.top(); });
    return out;
}

} // namespace

// Triplet eighths that begin or end with rests, in both hands: the right hand
// rests two thirds of beat 2 and plays G4 on its last third, then plays C5 and
// E5 on the first two thirds of beat 3 and rests the third; the left hand,
// stems down, rests two thirds of beat 2 and plays C4 on its last third.
// Each group's "3" stands outside the staff on its notes' stem side, over
// (or under) the whole group, rests included, and clear of every other ink.
TEST_F(WestImportedPage, TripletGroupsWithRestsShowTheirNumberOutsideTheStaff) {
    const std::string path = (dir_ / "rests.mid").string();
    ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), path, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
note(0, 0, 72, 0, 1)
note(0, 0, 67, 1 + 2 / 3, 1 / 3)
note(0, 0, 72, 2, 1 / 3)
note(0, 0, 76, 2 + 1 / 3, 1 / 3)
note(0, 0, 74, 3, 1)
note(1, 1, 55, 0, 1)
note(1, 1, 60, 1 + 2 / 3, 1 / 3)
note(1, 1, 59, 2, 2)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path));
    TMainControl& v = fx_.view;
    // The groups that start with a rest: the right hand's (stem up) and the left's (stem down).
    std::vector<std::pair<int, int>> groups; // column, row
    for (int r = 0; r < v.Rows; ++r)
        for (int c = 0; c < v.Cols; ++c)
            if (IsTupletMarkCell(fx_.At(c, r)) && IsWestRestCell(fx_.At(c, r)))
                groups.push_back({c, r});
    ASSERT_EQ(groups.size(), 2u);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        ExpectClear(zoom, "imported_triplet_rests");
        const TInkProbe ink = InkAt(fx_, zoom);
        const int space = v.GetCellHeight() / 4;
        for (const auto& [col, row] : groups) {
            SCOPED_TRACE("group at column " + std::to_string(col) + ", row " + std::to_string(row));
            const int end = fx_.At(col, row).iEnd;
            int last = end; // the group's last note
            while (last > col && !IsWestNoteCell(fx_.At(last, row), 1))
                --last;
            const bool above = IsStemFlipped(fx_.At(last, row));
            // The staff's lines, the group's own ink, its number and bracket.
            int top = INT_MAX, bottom = INT_MIN;
            QRect number, bracket, notes, rest, stem;
            for (const TInkItem& it : ink.Items()) {
                if (it.row != row)
                    continue;
                if (it.col == 0 && it.kind == TInkClass::Under) {
                    top = std::min(top, it.box.top());
                    bottom = std::max(bottom, it.box.bottom());
                } else if (it.col == col && it.what == "text \"3\"") {
                    number = it.box;
                } else if (it.col == col && it.what == "LineTo") {
                    bracket |= it.box;
                } else if (it.col >= col && it.col <= end) {
                    notes |= it.box;
                    if (it.col == col)
                        rest |= it.box;
                    if (it.col == last && it.kind == TInkClass::Joining && it.box.height() > 2 * space)
                        stem = it.box;
                }
            }
            ASSERT_FALSE(number.isEmpty());
            ASSERT_FALSE(bracket.isEmpty());
            // On the stem side, outside the staff and clear of the notes and rests.
            if (above) {
                EXPECT_LE(number.bottom(), top - space / 2) << "into the staff from above";
                EXPECT_LE(number.bottom(), notes.top() - space / 2) << "on the group's ink";
            } else {
                EXPECT_GE(number.top(), bottom + space / 2) << "into the staff from below";
                EXPECT_GE(number.top(), notes.bottom() + space / 2) << "on the group's ink";
            }
            // The bracket spans the group from its first rest to its last note's stem.
            ASSERT_FALSE(stem.isEmpty());
            EXPECT_LE(bracket.left(), rest.left());
            EXPECT_GE(bracket.right(), stem.left());
        }
    }
}

// Tied chords of the left hand. Beat 2 of bar 1 is a triplet: two eighths
// F#3-A3 and the chord B1 B2 G3 B3, beamed (stems down), whose chord is held
// into the first third of beat 3, the start of a triplet with stems up. In bar
// 2 the chord C3 E3 G3 is held from beat 3 for three beats: a half tied to a
// quarter in bar 3.
TEST_F(WestImportedPage, TiedChordsAreTiedHeadToHead) {
    const std::string path = (dir_ / "ties.mid").string();
    ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), path, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for i, key in enumerate([72, 74, 76, 77, 79, 77, 76, 74, 72, 74, 76, 77]):
    note(0, 0, key, i, 1)
note(1, 1, 43, 0, 1)
for i in range(2):
    for key in (54, 57):
        note(1, 1, key, 1 + i / 3, 1 / 3)
for key in (35, 47, 55, 59):
    note(1, 1, key, 1 + 2 / 3, 2 / 3)
    note(1, 1, key, 2 + 1 / 3, 1 / 3)
for key in (31, 43):
    note(1, 1, key, 2 + 2 / 3, 1 / 3)
note(1, 1, 43, 3, 1)
note(1, 1, 45, 4, 1)
note(1, 1, 47, 5, 1)
for key in (48, 52, 55):
    note(1, 1, key, 6, 3)
note(1, 1, 43, 9, 3)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path));
    TMainControl& v = fx_.view;
    int row = -1; // the left hand's staff
    for (int r = 0; r < v.Rows; ++r)
        if (IsClefCell(fx_.At(0, r)) && fx_.At(0, r).Note == -2)
            row = r;
    ASSERT_GE(row, 0);
    // The tied chords: a chord whose tie ends on the same chord.
    std::vector<std::pair<int, int>> tied;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = fx_.At(c, row);
        if (IsWestNoteCell(cell, 1) && cell.markType == 1 && GetChordNoteCount(cell) > 0 && cell.iEnd > c)
            tied.push_back({c, cell.iEnd});
    }
    ASSERT_EQ(tied.size(), 2u);
    // The first pair's stems go opposite ways, the second's the same way.
    EXPECT_NE(IsStemFlipped(fx_.At(tied[0].first, row)), IsStemFlipped(fx_.At(tied[0].second, row)));
    EXPECT_EQ(IsStemFlipped(fx_.At(tied[1].first, row)), IsStemFlipped(fx_.At(tied[1].second, row)));
    auto inked = [](const TInkItem& it, int x, int y) {
        return it.box.contains(x, y) && qGray(it.mask.pixel(x - it.box.left(), y - it.box.top())) < 160;
    };
    // The mean height of an item's ink in its two columns at one side.
    auto endY = [&](const TInkItem& it, bool right) {
        const int x0 = right ? it.box.right() - 1 : it.box.left();
        double sum = 0;
        int count = 0;
        for (int x = x0; x <= x0 + 1; ++x)
            for (int y = it.box.top(); y <= it.box.bottom(); ++y)
                if (inked(it, x, y)) {
                    sum += y;
                    ++count;
                }
        return count ? sum / count : 0.0;
    };
    auto meet = [&](const TInkItem& a, const TInkItem& b) {
        const QRect both = a.box.intersected(b.box);
        for (int y = both.top(); y <= both.bottom(); ++y)
            for (int x = both.left(); x <= both.right(); ++x)
                if (inked(a, x, y) && inked(b, x, y))
                    return true;
        return false;
    };
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        ExpectClear(zoom, "imported_tied_chords");
        const TInkProbe ink = InkAt(fx_, zoom);
        const double space = v.GetCellHeight() / 4.0;
        // A chord's heads: its marks of a head's size, top to bottom.
        auto heads = [&](int col) { return HeadsOf(ink, v, col, row); };
        for (const auto& [from, to] : tied) {
            SCOPED_TRACE("tie from column " + std::to_string(from));
            const std::vector<const TInkItem*> left = heads(from), right = heads(to);
            const std::size_t notes = static_cast<std::size_t>(GetChordNoteCount(fx_.At(from, row))) + 1;
            ASSERT_EQ(left.size(), notes);
            ASSERT_EQ(right.size(), notes);
            // The ties: the curves the chord draws right of its heads.
            std::vector<const TInkItem*> ties;
            for (const TInkItem& it : ink.Items())
                if (it.col == from && it.row == row && it.what == "Polygon" &&
                    it.box.left() >= left[0]->box.right() - 1)
                    ties.push_back(&it);
            std::sort(ties.begin(), ties.end(), [&](const TInkItem* a, const TInkItem* b) {
                return endY(*a, false) < endY(*b, false);
            });
            ASSERT_EQ(ties.size(), notes);
            for (std::size_t k = 0; k < notes; ++k) {
                const TInkItem& tie = *ties[k];
                // From its own head to the same head of the next chord, beside
                // them: each end within 3/4 space of its head's middle, between
                // the middles of the heads above and below it.
                for (bool atEnd : {false, true}) {
                    const std::vector<const TInkItem*>& chord = atEnd ? right : left;
                    const double y = endY(tie, atEnd);
                    const char* side = atEnd ? " ends" : " starts";
                    EXPECT_LE(std::abs(y - chord[k]->box.center().y()), 0.75 * space)
                        << "tie " << k << side << " off its head";
                    if (k > 0) {
                        EXPECT_GT(y, chord[k - 1]->box.center().y())
                            << "tie " << k << side << " at the head above";
                    }
                    if (k + 1 < notes) {
                        EXPECT_LT(y, chord[k + 1]->box.center().y())
                            << "tie " << k << side << " at the head below";
                    }
                }
                EXPECT_GE(tie.box.left(), left[k]->box.right());
                EXPECT_LE(tie.box.right(), right[k]->box.left());
                // The upper ties bend up, the lower down.
                const int mid = (tie.box.left() + tie.box.right()) / 2;
                int top = tie.box.bottom();
                for (int y = tie.box.bottom(); y >= tie.box.top(); --y)
                    top = inked(tie, mid, y) ? y : top;
                if (k == 0) {
                    EXPECT_LT(top, endY(tie, false) - 1) << "the top tie bends up";
                }
                if (k + 1 == notes) {
                    EXPECT_GT(top, endY(tie, false)) << "the bottom tie bends down";
                }
                // No tie meets another or a head.
                for (std::size_t j = k + 1; j < notes; ++j)
                    EXPECT_FALSE(meet(tie, *ties[j])) << "ties " << k << " and " << j << " cross";
                for (const TInkItem* h : left)
                    EXPECT_FALSE(meet(tie, *h)) << "tie " << k << " runs into a head";
            }
        }
    }
}

// Single notes tied in both hands: over a bar line, and out of a triplet
// (a triplet quarter and a triplet eighth tied over the beat into a quarter).
// The right hand's G4 and F4 have their stems up, the left hand's D3 and B3
// down. Every tie is one curve from head to head on the side away from the
// stems, within a space of the heads, wherever its mark is kept (the row
// above holds the tie of a note whose own cell holds a triplet's bracket).
TEST_F(WestImportedPage, TiesOfSingleNotesLieAtTheHeadsAwayFromTheStems) {
    const std::string path = (dir_ / "single_ties.mid").string();
    ASSERT_TRUE(tqtest::WriteWithMido(dir_.path(), path, R"(
at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))
for hand, ch, (held, triplet) in ((0, 0, (67, [64, 65])), (1, 1, (50, [60, 59]))):
    note(hand, ch, held, 0, 3)
    note(hand, ch, held, 3, 2)
    note(hand, ch, triplet[0], 6, 2 / 3)
    note(hand, ch, triplet[1], 6 + 2 / 3, 1 / 3 + 1)
    note(hand, ch, held, 8, 1)
)"));
    TMIDIReader reader;
    ASSERT_TRUE(reader.ImportMIDIFile(path));
    TMainControl& v = fx_.view;
    // The ties: (start, end, row of the notes, row of the mark).
    struct TTie {
        int from, to, row, markRow;
    };
    std::vector<TTie> ties;
    for (int r = 1; r < v.Rows; ++r)
        for (int c = 1; c < v.Cols; ++c) {
            for (int markRow : {r, r - 1}) {
                const TCell& m = fx_.At(c, markRow);
                if (IsWestNoteCell(fx_.At(c, r), 1) && IsSlurMarkCell(m) && m.iEnd > c &&
                    IsWestNoteCell(fx_.At(m.iEnd, r), 1))
                    ties.push_back({c, m.iEnd, r, markRow});
            }
        }
    ASSERT_EQ(ties.size(), 4u);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        ExpectClear(zoom, "imported_single_ties");
        const TInkProbe ink = InkAt(fx_, zoom);
        const int space = v.GetCellHeight() / 4;
        for (const TTie& t : ties) {
            SCOPED_TRACE("tie from column " + std::to_string(t.from) + " of row " + std::to_string(t.row));
            const std::vector<const TInkItem*> a = HeadsOf(ink, v, t.from, t.row),
                                               b = HeadsOf(ink, v, t.to, t.row);
            ASSERT_EQ(a.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            std::vector<QRect> curves;
            for (const TInkItem& it : ink.Items())
                if (it.col == t.from && it.row == t.row && it.what == "Polygon") // the note's tie, wherever its mark is
                    curves.push_back(it.box);
            ASSERT_EQ(curves.size(), 1u);
            const QRect& tie = curves[0];
            const QRect& head = a[0]->box;
            // Between the two heads, on the side away from the stems: its ends
            // (its edge near the heads) within a space of them, its bend
            // within two.
            EXPECT_GE(tie.right(), head.right());
            EXPECT_LE(tie.left(), b[0]->box.left());
            if (IsStemFlipped(fx_.At(t.from, t.row))) {
                EXPECT_GE(tie.top(), head.center().y()) << "the tie of a stem up goes under its heads";
                EXPECT_LE(tie.top(), head.bottom() + space);
                EXPECT_LE(tie.bottom(), head.bottom() + 2 * space);
            } else {
                EXPECT_LE(tie.bottom(), head.center().y()) << "the tie of a stem down goes over its heads";
                EXPECT_GE(tie.bottom(), head.top() - space);
                EXPECT_GE(tie.top(), head.top() - 2 * space);
            }
        }
    }
}

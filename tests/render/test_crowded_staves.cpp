// Where the Western page crowds its staves and columns the drawing keeps the
// marks apart, measured from the ink in staff spaces at zoom 1 and 2, with
// and without the music fonts: a bass note's articulation under a low treble
// note, a dotted rest before a note with a double sharp, a one-line drum staff
// right over a treble staff with a key signature and high beams, and on the
// piano page a sharp right after a stem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPianoPage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

TEST(CrowdedStaves, MarksOfNeighbouringCellsAndStavesKeepApart) {
    struct TCase {
        const char* what;
        bool piano;
        int c0, c1, rowA; // the cells of one side
        int d0, d1, rowB; // and of the other
        double least;     // the white between them, in spaces
    };
    const TCase cases[] = {
        // A bass F with staccato and tenuto, stem down, under a treble A with
        // two ledger lines and a staccato, stem up: the marks go under the F.
        {"bass marks and the low treble note", false, 22, 22, 2, 22, 22, 0, 0.25},
        // A dotted sixteenth rest, then a double-sharped B.
        {"dotted rest and the next double sharp", false, 33, 33, 2, 34, 34, 2, 0.25},
        // The drum staff's line is two spaces over the treble staff below it:
        // its stems down, the key signature of seven sharps and the beams of
        // E F G A rising in the treble staff share that room. The sixth sharp
        // rises half a space over its staff, under the first drum stem: a
        // sixth of a space between them.
        {"drum staff and the treble staff under it", false, 4, 7, 16, 0, 7, 17, 0.16},
        // A quarter G, stem up, then B with a sharp.
        {"stem and the sharp after it", true, 13, 13, 0, 14, 14, 0, 0.25},
    };
    for (bool font : {true, false}) {
        TMusicFonts fonts(font, font);
        ASSERT_TRUE(!font || fonts.loaded());
        for (int zoom : {1, 2})
            for (const TCase& c : cases) {
                const int cols = c.piano ? kPianoCols : kWestCols;
                const int rows = c.piano ? kPianoRows : kWestRows;
                TViewFixture fx(cols, rows);
                if (c.piano)
                    BuildPianoPage(fx);
                else
                    BuildWestPage(fx);
                FitPaintBox(fx.view, cols, rows, zoom);
                const TInkProbe probe(fx.view);
                const std::vector<QPoint> a = InkOf(probe, c.c0, c.c1, c.rowA);
                const std::vector<QPoint> b = InkOf(probe, c.d0, c.d1, c.rowB);
                ASSERT_FALSE(a.empty() || b.empty()) << c.what;
                const double space = fx.view.GetCellHeight() / 4.0;
                EXPECT_GE(Clearance(a, b) / space, c.least)
                    << c.what << ", " << (font ? "music font" : "no music font") << ", zoom " << zoom;
            }
    }
}

// A stem pointing at a staff in the very next row ends in its own row, a
// quarter space before the row's edge, and keeps at least a space and a
// quarter; a note whose head stands at that edge keeps its stem of
// three and a half spaces. Rows: a one-line drum staff, a treble staff right
// under it, another treble staff right under that; the stems of the drum
// quarter and of the treble B (middle line, stem down) point at the staff
// below, the treble E on the bottom line (stem down) stands at the edge.
TEST(CrowdedStaves, AStemTowardAStaffInTheNextRowEndsInItsOwnRow) {
    for (int zoom : {1, 2}) {
        TViewFixture fx(8, 3);
        SetDefaultPageGeometry(fx.view);
        fx.Row(0, "&D{iEnd=7} ~ ~ ~ W:3@0 ~ ~ ~");
        fx.Row(1, "&G{iEnd=7} ~ ~ ~ W:3@0 ~ W:3@4 ~");
        fx.Row(2, "&G{iEnd=7} ~ ~ ~ W:3@0 ~ W:3@0 ~");
        FitPaintBox(fx.view, 8, 3, zoom);
        const TInkProbe probe(fx.view);
        const double space = fx.view.GetCellHeight() / 4.0;
        const int top = fx.view.DrawEngine.GetTopMarginPx();
        const int rowH = fx.view.DrawEngine.GetBaseYUnit();
        auto stem = [&](int col, int row) {
            for (const TInkItem& it : probe.Items())
                if (it.col == col && it.row == row && it.what == "FillRect" && it.box.height() > 2 * it.box.width())
                    return it.box;
            return QRect();
        };
        struct TCase {
            int col, row;
            double headY; // the head's place, in spaces below the row's top
            bool inRow;   // the stem ends in its row
        };
        for (const TCase& c : {TCase{4, 0, 2.0, true}, TCase{4, 1, 2.0, true}, TCase{6, 1, 4.0, false}}) {
            const QRect s = stem(c.col, c.row);
            ASSERT_FALSE(s.isNull()) << "zoom " << zoom << " column " << c.col << " row " << c.row;
            const double rowBottom = top + (c.row + 1) * rowH;
            const double end = s.bottom() + 1;
            const std::string at = "zoom " + std::to_string(zoom) + ", column " + std::to_string(c.col) + ", row " +
                                   std::to_string(c.row);
            const double head = top + c.row * rowH + c.headY * space;
            if (c.inRow) {
                EXPECT_GE((rowBottom - end) / space, 0.2) << at;
                EXPECT_GE((end - head) / space, 1.25) << at;
            } else {
                EXPECT_NEAR((end - head) / space, 3.5, 0.4) << at;
            }
        }
    }
}

// Of a grand staff, a bass F (stem down) with staccato and tenuto keeps them
// over its head, in the room under the treble staff, unless the treble note
// of its column hangs into that room: an A under two ledger lines with its
// staccato under it takes it, and the marks go under the F's stem; a B on the
// middle line leaves it.
TEST(CrowdedStaves, MarksGiveWayToTheNoteOfTheStaffAboveOnlyWhenItFillsTheRoom) {
    for (int zoom : {1, 2}) {
        TViewFixture fx(8, 3);
        SetDefaultPageGeometry(fx.view);
        fx.Row(0, "&G" + WestBracedStaffEnd(8) + " ~ ~ ~ W:3@8{opt=0x11} ~ W:3@0{opt=0x11} ~");
        fx.Row(2, "&F" + WestStaffEnd(8) + " ~ ~ ~ W:3@-2{opt=0x4000010} ~ W:3@-2{opt=0x4000010} ~");
        FitPaintBox(fx.view, 8, 3, zoom);
        const TInkProbe probe(fx.view);
        const int staffTop = fx.view.DrawEngine.GetTopMarginPx() + 2 * fx.view.DrawEngine.GetBaseYUnit();
        for (int col : {4, 6}) {
            int top = 1 << 20;
            for (const TInkItem& it : probe.Items())
                if (it.col == col && it.row == 2 && it.kind != TInkClass::Under)
                    top = std::min(top, it.box.top());
            const bool marksAbove = top < staffTop;
            EXPECT_EQ(marksAbove, col == 6) << "zoom " << zoom << ", column " << col << ": ink from " << top
                                            << ", staff from " << staffTop;
        }
    }
}

// Of a grand staff, a treble note with its stem up carries a fermata and an
// accent under its head, over a high bass note: the fermata alone takes more
// than a space and a half, and the accent stands beyond it, so the marks go
// over the stem wherever under the head they would meet the bass note's ink.
TEST(CrowdedStaves, AFermataAndAnAccentUnderAHeadGiveWayToTheBassNoteUnderThem) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int treble, bass; // staff positions, half spaces under the middle line
    };
    const TCase cases[] = {
        {"G4 over middle C", 2, -6},
        {"E4 over B3", 4, -5},
        {"C4 over G3", 6, -3},
    };
    const auto& looks = tqtest::kLooks;
    for (const tqtest::TLook& look : looks)
        for (const TCase& c : cases) {
            TViewFixture fx(8, 3);
            SetDefaultPageGeometry(fx.view);
            fx.Row(0, "&G" + WestBracedStaffEnd(8) + " ~ ~ ~ W:3@" + std::to_string(c.treble) + "{opt=0x400021} ~ ~ ~");
            fx.Row(2, "&F" + WestStaffEnd(8) + " ~ ~ ~ W:3@" + std::to_string(c.bass) + " ~ ~ ~");
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, 8, 3, look.zoom);
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const double white = Clearance(InkOf(probe, 4, 4, 0), InkOf(probe, 4, 4, 2)) / space;
            tqtest::Figures("%s, %s: %.2f space\n", c.what, look.name, white);
            EXPECT_GE(white, 0.25) << c.what << ", " << look.name;
            fx.view.OutputKind = 0;
        }
}

// A rest after an empty column moves left for the sharp of the note after it,
// by as much as its own ink, dots included, reaches right: a rest drawn
// larger than the staff's reaches further, and the sharp stays a quarter space
// clear of it.
TEST(CrowdedStaves, ARestMovesLeftForTheNextSharpAsFarAsItsInkReaches) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* rest;
    };
    const TCase cases[] = {
        {"quarter rest", "W:22"},
        {"quarter rest, half as large again", "W:22{size=1.5}"},
        {"eighth rest, half as large again", "W:23{size=1.5}"},
        {"dotted eighth rest, half as large again", "W:23.{size=1.5}"},
        {"sixteenth rest, half as large again", "W:24{size=1.5}"},
        {"dotted half rest", "W:20."},
    };
    const auto& looks = tqtest::kLooks;
    for (const tqtest::TLook& look : looks)
        for (const TCase& c : cases) {
            TViewFixture fx(8, 1);
            SetDefaultPageGeometry(fx.view);
            fx.Row(0, std::string("&G{iEnd=7} ~ ~ ") + c.rest + " W:3@0{attr=1} ~ ~ ~");
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, 8, 1, look.zoom);
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const double white = Clearance(InkOf(probe, 3, 3, 0), InkOf(probe, 4, 4, 0)) / space;
            tqtest::Figures("%s, %s: %.2f space\n", c.what, look.name, white);
            EXPECT_GE(white, 0.25) << c.what << ", " << look.name;
            fx.view.OutputKind = 0;
        }
}

namespace {

// A grand staff of one column of notes: the treble note over the bass note;
// one of its staves drawn reduced where asked (its row, -1: neither).
struct TGrandColumn {
    std::string treble, bass; // the notes' cells
    int reducedRow = -1;
};

// The white between the marks the note of row `marksRow` (0 the treble, 2 the
// bass) draws and the ink of the other staff's note (its heads, stem and
// marks), in staff spaces of the full staff, and whether those marks stand
// at its heads (else they went to its stem), as drawn at the given look.
struct TMarksUnderTreble {
    double white;
    bool overHeads;
};
TMarksUnderTreble MeasureMarksOfRow(const TGrandColumn& g, int marksRow, int kind, double zoom) {
    TViewFixture fx(8, 3);
    SetDefaultPageGeometry(fx.view);
    const std::string reduced = "{dur=32,iEnd=7}";
    fx.Row(0, "&G" + (g.reducedRow == 0 ? reduced : WestBracedStaffEnd(8)) + " ~ ~ ~ " + g.treble + " ~ ~ ~");
    fx.Row(2, "&F" + (g.reducedRow == 2 ? reduced : WestStaffEnd(8)) + " ~ ~ ~ " + g.bass + " ~ ~ ~");
    fx.view.OutputKind = kind;
    FitPaintBox(fx.view, 8, 3, zoom);
    const TInkProbe probe(fx.view);
    fx.view.OutputKind = 0;
    const double space = fx.view.GetCellHeight() / 4.0;
    const std::vector<QPoint> other = InkOf(probe, 4, 4, 2 - marksRow);
    const std::vector<QPoint> heads = InkOf(probe, [&](const TInkItem& it) {
        return it.col == 4 && it.row == marksRow && it.piece == TNotePiece::Head;
    });
    if (other.empty() || heads.empty())
        return {-1.0, false};
    auto top = [](const std::vector<QPoint>& ink) {
        return std::min_element(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
    };
    auto bottom = [](const std::vector<QPoint>& ink) {
        return std::max_element(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y();
    };
    // Its marks: its ink but for its heads, its stem and a ledger line
    // through its heads.
    const int middle = (top(heads) + bottom(heads)) / 2;
    const std::vector<QPoint> marks = InkOf(probe, [&](const TInkItem& it) {
        return it.col == 4 && it.row == marksRow && it.kind != TInkClass::Under &&
               it.piece == TNotePiece::None && (it.box.bottom() < middle || it.box.top() > middle);
    });
    if (marks.empty())
        return {-1.0, false};
    const bool atHeads = marksRow == 2 ? top(marks) < top(heads) : bottom(marks) > bottom(heads);
    return {Clearance(marks, other) / space, atHeads};
}

// The bass note's marks against the treble note.
TMarksUnderTreble MeasureMarksUnderTreble(const TGrandColumn& g, int kind, double zoom) {
    return MeasureMarksOfRow(g, 2, kind, zoom);
}

using tqtest::kLooks;
using tqtest::TLook;

} // namespace

// Of a grand staff, a bass note with its stem down sets its marks over its
// head, under a treble note whose stem goes up: they stay there wherever the
// treble note's ink, its marks under its head as drawn included, leaves them
// a quarter space, and go under the stem only where it does not.
TEST(CrowdedStaves, MarksOverABassHeadStayWhereTheTrebleNoteLeavesThemRoom) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        TGrandColumn notes;
        bool overHeads;
        std::optional<bool> printedOverHeads = {}; // where the printed page differs
    };
    const TCase cases[] = {
        // The marks under the treble head reach less far than a fermata's
        // room and a space: a staccato dot, an accent with a tenuto or a
        // fermata fit over the bass note.
        {"staccato on G3 under D4 with a fermata", {"W:3@5{opt=0x400001}", "W:3@-3{opt=0x10}"}, true},
        {"accent and tenuto on G3 under E4 with a fermata", {"W:3@4{opt=0x400001}", "W:3@-3{opt=0x4000020}"}, true},
        {"fermata on A3 under D4 with a fermata", {"W:3@5{opt=0x400001}", "W:3@-4{opt=0x400000}"}, true},
        {"fermata on A3 under E4 with an accent and a tenuto", {"W:3@4{opt=0x4000021}", "W:3@-4{opt=0x400000}"}, true},
        // The treble C's fermata goes over its stem, clear of the bass C's
        // head: the room under the treble C is the bass C's fermata's.
        {"fermata on C4 under C4 with a fermata", {"W:3@6{opt=0x400001}", "W:3@-6{opt=0x400000}"}, true},
        // A small treble note's fermata is drawn at its size.
        {"staccato on F3 under a small C4 with a fermata", {"W:3@6{opt=0x400001,size=0.7}", "W:3@-2{opt=0x10}"}, true},
        // No room: the marks go under the bass note's stem. Printed, the
        // treble fermata's ink and the C4's head leave the dot a third of a
        // space over the F.
        {"staccato on F3 under C4 with a fermata", {"W:3@6{opt=0x400001}", "W:3@-2{opt=0x10}"}, false, true},
        {"staccato on C4 under D4 with a fermata", {"W:3@5{opt=0x400001}", "W:3@-6{opt=0x10}"}, false},
    };
    for (const TLook& look : kLooks)
        for (const TCase& c : cases) {
            const TMarksUnderTreble m = MeasureMarksUnderTreble(c.notes, look.kind, look.zoom);
            const bool over = look.kind == 1 ? c.printedOverHeads.value_or(c.overHeads) : c.overHeads;
            EXPECT_GE(m.white, 0.25) << c.what << ", " << look.name;
            EXPECT_EQ(m.overHeads, over) << c.what << ", " << look.name << ": " << m.white << " space";
        }
}

// The bass note's staccato under a treble D with a fermata keeps to the
// fermata's glyph as drawn: a fifth larger, the fermata would come within a
// quarter space of the dot, which goes under the bass note's stem; larger
// still, the fermata would meet the bass head and goes over the D's stem,
// and the dot has its room again.
TEST(CrowdedStaves, MarksOverABassHeadFollowTheFermataGlyphAboveThem) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const TGrandColumn notes{"W:3@5{opt=0x400001}", "W:3@-3{opt=0x10}"};
    struct TCase {
        float scale;
        bool overHeads;
    };
    for (const TCase& c : {TCase{1.0f, true}, TCase{1.2f, false}, TCase{1.6f, true}})
        for (const TLook& look : kLooks) {
            FermataGlyphScaleForTest() = c.scale;
            const TMarksUnderTreble m = MeasureMarksUnderTreble(notes, look.kind, look.zoom);
            FermataGlyphScaleForTest() = 1.0f;
            EXPECT_GE(m.white, 0.25) << "glyph scaled " << c.scale << ", " << look.name;
            EXPECT_EQ(m.overHeads, c.overHeads) << "glyph scaled " << c.scale << ", " << look.name << ": " << m.white
                                                << " space";
        }
}

// A treble note drawn half as large again as its staff hangs its head
// three quarters of a space under its place: a bass note's staccato over its
// head stays clear of that head as drawn, or goes under the bass stem.
TEST(CrowdedStaves, MarksOverABassHeadKeepClearOfALargeTrebleHead) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        TGrandColumn notes;
        bool overHeads;
    };
    const TCase cases[] = {
        {"staccato on A3 under a large C4", {"W:3@6{opt=0x1,size=1.5}", "W:3@-5{opt=0x10}"}, false},
        {"staccato on G3 under a large B3", {"W:3@7{opt=0x1,size=1.5}", "W:3@-4{opt=0x10}"}, false},
        {"staccato on F3 under a large A3", {"W:3@8{opt=0x1,size=1.5}", "W:3@-3{opt=0x10}"}, false},
        // A step further apart there is room over the bass head.
        {"staccato on G3 under a large C4", {"W:3@6{opt=0x1,size=1.5}", "W:3@-4{opt=0x10}"}, true},
        {"staccato on F3 under a large B3", {"W:3@7{opt=0x1,size=1.5}", "W:3@-3{opt=0x10}"}, true},
    };
    for (const TLook& look : kLooks)
        for (const TCase& c : cases) {
            const TMarksUnderTreble m = MeasureMarksUnderTreble(c.notes, look.kind, look.zoom);
            EXPECT_GE(m.white, 0.25) << c.what << ", " << look.name;
            EXPECT_EQ(m.overHeads, c.overHeads) << c.what << ", " << look.name << ": " << m.white << " space";
        }
}

// Of a grand staff with one staff drawn reduced, a staccato at a head keeps
// clear of the other staff's note as that staff draws it: its lines closer
// together and its heads smaller. A full staff's marks stay at the head where
// a reduced note leaves them room and a reduced staff's marks give way to a
// full staff's head their quarter space would reach.
TEST(CrowdedStaves, MarksAtAHeadMeetTheOtherStaffsNoteAtThatStaffsSize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        TGrandColumn notes;
        int marksRow;
        bool atHeads;
    };
    // Treble notes have their stems up (their marks under their heads), bass
    // notes theirs down (their marks over their heads).
    const TCase cases[] = {
        // A reduced treble staff, the bass staff full.
        {"bass C4 under a reduced C4", {"W:3@6{opt=0x1}", "W:3@-6{opt=0x10}", 0}, 2, true},
        {"bass E4 under a reduced B3", {"W:3@7{opt=0x1}", "W:3@-8{opt=0x10}", 0}, 2, false},
        {"reduced E3 over a bass E4", {"W:3@10{opt=0x11}", "W:3@-8", 0}, 0, false},
        {"reduced A3 over a bass C4", {"W:3@8{opt=0x11}", "W:3@-6", 0}, 0, true},
        // The treble staff full, a reduced bass staff.
        {"reduced D4 under a treble B3", {"W:3@7{opt=0x1}", "W:3@-7{opt=0x10}", 2}, 2, false},
        {"reduced C4 under a treble C4", {"W:3@6{opt=0x1}", "W:3@-6{opt=0x10}", 2}, 2, true},
        {"treble E4 over a reduced E4", {"W:3@4{opt=0x11}", "W:3@-8", 2}, 0, true},
        {"treble B3 over a reduced D4", {"W:3@7{opt=0x11}", "W:3@-7", 2}, 0, false},
    };
    for (const TLook& look : kLooks)
        for (const TCase& c : cases) {
            const TMarksUnderTreble m = MeasureMarksOfRow(c.notes, c.marksRow, look.kind, look.zoom);
            // A quarter space of the staff the marks belong to.
            const double quarter = c.notes.reducedRow == c.marksRow ? 0.25 * 0.7 : 0.25;
            EXPECT_GE(m.white, quarter) << c.what << ", " << look.name;
            EXPECT_EQ(m.overHeads, c.atHeads) << c.what << ", " << look.name << ": " << m.white << " space";
        }
}

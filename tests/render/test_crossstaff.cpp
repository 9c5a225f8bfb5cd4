// Beams across the two staves of a grand staff, on the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "render/modTQCrossStaff.h"
#include "render/modTQDrawEngine.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQOffsetInk.h"
#include "tests/render/TQViewFixture.h"

namespace {

// x unit 20, y unit 40, margins 60 and 50. Treble row 0, bass row 2: the
// boundary line between them lies at 50 + 40 x 1.5 = 110.
constexpr int kMid = 110;

std::vector<const TCanvasCall*> Quads(const TRecordingCanvas& rc) {
    std::vector<const TCanvasCall*> out;
    for (const TCanvasCall* p : rc.OfOp(TCanvasOp::Polygon))
        if (p->Points.size() == 4)
            out.push_back(p);
    return out;
}

// Eighths in columns 1..3 of both rows, marked as one cross-staff group; the
// heads of both rows stand near the boundary, so the beam stays level.
void GrandStaff(TViewFixture& fx, const std::string& endExtra = "") {
    fx.Row(0, "&G{iEnd=11} W:4@6{opt=0x100} W:4@6 W:4@6{opt=0x200}");
    fx.Row(2, "&F{iEnd=11} W:4@-6{opt=0x100} W:4@-6 W:4@-6{opt=0x200,dot=-2,ul=-2" + endExtra + "}");
}

} // namespace

TEST(CrossStaff, EndColumnSearch) {
    struct Case {
        const char* row;
        int from;
        int end;
    };
    const Case cases[] = {
        {"~ W:4{opt=0x100} W:4 W:4{opt=0x200} W:4", 1, 3},
        {"~ W:4{opt=0x100} W:4{opt=0x2} W:4{opt=0x200}", 1, -1},   // a group start first
        {"~ W:4{opt=0x100} W:4{opt=0x100} W:4{opt=0x200}", 1, -1}, // another start
        {"~ W:4{opt=0x100} W:4 W:4", 1, -1},                       // the row ends
        {"~ W:4{opt=0x100} W:4 W:4{opt=0x200}", 40, -1},           // off the grid
    };
    for (const Case& c : cases) {
        TViewFixture fx(6, 3);
        fx.Row(0, c.row);
        EXPECT_EQ(FindCrossStaffEndCol(&fx.view.DrawEngine, c.from, 0), c.end) << c.row;
    }
}

TEST(CrossStaff, TrebleEndClosesTheGroupAndTheBassEndDrawsIt) {
    TMusicFonts fonts(true, true);
    TViewFixture fx(12, 4);
    GrandStaff(fx);
    const TCell treble = fx.At(2, 0), bass = fx.At(2, 2);
    fx.view.DrawEngine.DrawCells(0, 0, fx.view.Cols, 1);
    EXPECT_TRUE(Quads(fx.canvas).empty()) << fx.canvas.Dump();
    fx.canvas.Clear();
    fx.view.DrawEngine.DrawCells(0, 2, fx.view.Cols, 3);
    const auto quads = Quads(fx.canvas);
    ASSERT_EQ(quads.size(), 1u) << fx.canvas.Dump();
    // Level heads: the beam lies on the boundary between the rows.
    EXPECT_EQ(quads[0]->Points[0].y, kMid + 0);
    EXPECT_EQ(quads[0]->Points[3].y, kMid + 0);
    // Drawing left the stored stem bits alone.
    EXPECT_EQ(fx.At(2, 0).option, treble.option);
    EXPECT_EQ(fx.At(2, 2).option, bass.option);
}

TEST(CrossStaff, GroupStemsAndBeam) {
    TViewFixture fx(12, 4);
    GrandStaff(fx);
    DrawCrossStaffGroup(&fx.view.DrawEngine, 1, 3, 2);
    EXPECT_EQ(Quads(fx.canvas).size(), 1u);
    const auto stems = fx.canvas.OfOp(TCanvasOp::FillRect);
    ASSERT_EQ(stems.size(), 6u) << fx.canvas.Dump();
    // Treble stems hang down to the beam, bass stems rise to it.
    for (const TCanvasCall* s : stems) {
        const TRect r = s->RectArg();
        EXPECT_TRUE(r.Bottom == kMid || r.Top == kMid) << s->Arg(1) << " " << s->Arg(3);
    }
    // The run-time stem ends are the beam's y.
    EXPECT_EQ(fx.Place(1, 0).stemEndY, kMid);
    EXPECT_EQ(fx.Place(3, 2).stemEndY, kMid);
}

TEST(CrossStaff, SlopeOfTheBeam) {
    struct Case {
        int rise;        // pixels the last stem point lies above the first
        int first, last; // beam ends
    };
    const Case cases[] = {
        {20, kMid, kMid},
        {-20, kMid, kMid},         // less than 0.6 per pixel: level
        {60, kMid + 1, kMid - 2},  // rising: 0.06 per pixel about the boundary
        {-60, kMid - 3, kMid - 1}, // falling: 0.1 per pixel, the right end near it
    };
    for (const Case& c : cases) {
        std::vector<TDrawParam> beam = {{0, kMid, 0, 0}, {25, kMid, 1, 0}, {50, kMid, 2, 0}};
        const std::vector<TDrawParam> stem = {{0, 200, 0, 0}, {25, 200, 1, 0}, {50, 200 - c.rise, 2, 0}};
        SlantCrossStaffBeam(beam, stem);
        EXPECT_EQ(beam[0].y, c.first) << c.rise;
        EXPECT_EQ(beam[2].y, c.last) << c.rise;
        EXPECT_GE(beam[1].y, std::min(c.first, c.last)) << c.rise;
        EXPECT_LE(beam[1].y, std::max(c.first, c.last)) << c.rise;
    }
}

TEST(CrossStaff, NoStemBitOnTheEndCellKeepsOtherStems) {
    TViewFixture fx(12, 4);
    GrandStaff(fx, ",opt=0x1200");
    DrawCrossStaffGroup(&fx.view.DrawEngine, 1, 3, 2);
    EXPECT_TRUE(Quads(fx.canvas).empty()) << fx.canvas.Dump();
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), 5);
}

TEST(CrossStaff, GroupsThatWouldReadOutsideTheirNotes) {
    struct Case {
        const char* treble;
        const char* bass;
        int start, end;
        int quads; // beam polygons
        int stems;
    };
    const Case cases[] = {
        // One sixteenth alone: the beam and a short beam half a column wide.
        {"&G{iEnd=11} ~ ~ ~", "&F{iEnd=11} ~ ~ W:5@0{opt=0x300,dot=-2,ul=0}", 3, 3, 2, 1},
        // Sixteenths in both rows of columns 1 and 2.
        {"&G{iEnd=11} W:5@0{opt=0x100} W:5@0{opt=0x200}",
         "&F{iEnd=11} W:5@0{opt=0x100} W:5@0{opt=0x200,dot=-2,ul=-1}", 1, 2, 2, 4},
        // A link off the grid: only the bass part.
        {"&G{iEnd=11} W:4@0{opt=0x100} W:4@0{opt=0x200}",
         "&F{iEnd=11} W:4@0{opt=0x100} W:4@0{opt=0x200,dot=-40,ul=-1}", 1, 2, 1, 2},
        {"&G{iEnd=11} W:4@0{opt=0x100} W:4@0{opt=0x200}",
         "&F{iEnd=11} W:4@0{opt=0x100} W:4@0{opt=0x200,dot=-2,ul=-90}", 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        TViewFixture fx(12, 4);
        fx.Row(0, c.treble);
        fx.Row(2, c.bass);
        DrawCrossStaffGroup(&fx.view.DrawEngine, c.start, c.end, 2);
        const auto quads = Quads(fx.canvas);
        EXPECT_EQ(static_cast<int>(quads.size()), c.quads) << c.bass << fx.canvas.Dump();
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), c.stems) << c.bass;
        if (c.stems == 1 && quads.size() == 2u) {
            // A short beam of half a column (10) right of the note, widened by 0.04 X
            // and the stem width like every beam.
            const auto& s = quads[1]->Points;
            EXPECT_EQ(s[0].x, quads[0]->Points[0].x);
            EXPECT_EQ(s[2].x - s[0].x, 10 + 2);
        }
    }
}

// A note of the group moved by the writer's offset (its xAdj) keeps its stem
// at its head, at whatever step the page moves cells by a unit of their
// offset, on the treble staff as on the bass: the stem had moved by its own
// tenth of a row a unit, half as far as the head at twice the step.
TEST(CrossStaff, StemMovesWithTheOffsetOfItsNote) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCol = 2, kUnits = 4;
    for (int row : {0, 2}) {
        SCOPED_TRACE(row == 0 ? "treble" : "bass");
        ForEachOffsetLook([&](const TOffsetLook& look) {
            auto drawn = [&](int units) {
                return OffsetInk(
                    [&](TViewFixture& fx) {
                        GrandStaff(fx);
                        fx.At(kCol, row).xAdj = static_cast<float>(units);
                    },
                    look,
                    [&](const TInkItem& it, int) {
                        return it.row == row && it.col == kCol && it.piece == TNotePiece::Head;
                    },
                    [&](const TInkItem& it, int) {
                        return it.row == row && it.col == kCol && it.what == "FillRect" &&
                               it.box.height() > 4 * it.box.width();
                    });
            };
            const TOffsetInk still = drawn(0), moved = drawn(kUnits);
            ASSERT_FALSE(still.note.isEmpty());
            ASSERT_FALSE(still.mark.isEmpty());
            const double space = still.space;
            const double head = (moved.note.left() - still.note.left()) / space;
            const double stem = (moved.mark.left() - still.mark.left()) / space;
            tqtest::Figures("%s, %s: head moved %.2f space, stem %.2f\n", row == 0 ? "treble" : "bass",
                            look.Name().c_str(), head, stem);
            EXPECT_NEAR(head, 4.0 * kUnits * CellOffsetRows(), 0.15);
            EXPECT_NEAR(stem, head, 1.5 / space);
        });
    }
}

// A note of the group that the page pushes right in its cell (a chord of a
// second, a head set aside, its sign kept clear of the bar line before it)
// keeps its stem at its heads, on the treble staff as on the bass, moved by
// the writer's offset or not: the stem had stood where the note would have
// stood unpushed, 0.9 space left of where its heads were drawn.
TEST(CrossStaff, StemStandsAtAHeadPushedRight) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int row;           // the pushed note's row; its column is 3, after the bar
        const char* note;  // its cell
    };
    const TCase cases[] = {
        {"treble, a second with a sharp", 0, "W:4@6+1{attr=1}"},
        {"treble, a second with a flat", 0, "W:4@6+1{attr=2}"},
        {"treble, a second with a sharp, moved left by its offset", 0, "W:4@6+1{attr=1,x=-2}"},
        {"bass, a second with a sharp", 2, "W:4@-6+1{attr=1}"},
        {"bass, a second with a sharp, moved left by its offset", 2, "W:4@-4+1{attr=1,x=-2}"},
    };
    constexpr int kCol = 3;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ForEachOffsetLook([&](const TOffsetLook& look) {
            // With a bar line before the note, or an empty cell.
            auto drawn = [&](bool bar) {
                const std::string before = bar ? " | " : " ~ ";
                const std::string treble = c.row == 0 ? c.note : "W:4@6";
                const std::string bass = c.row == 2 ? c.note : "W:4@-6";
                return OffsetInk(
                    [&](TViewFixture& fx) {
                        fx.Row(0, "&G{iEnd=11} W:4@6{opt=0x100}" + before + treble + " W:4@6{opt=0x200}");
                        fx.Row(2, "&F{iEnd=11} W:4@-6{opt=0x100}" + before + bass +
                                      " W:4@-6{opt=0x200,dot=-2,ul=-3}");
                    },
                    look,
                    [&](const TInkItem& it, int) {
                        return it.row == c.row && it.col == kCol && it.piece == TNotePiece::Head;
                    },
                    [&](const TInkItem& it, int) {
                        return it.row == c.row && it.col == kCol && it.what == "FillRect" &&
                               it.box.height() > 4 * it.box.width();
                    });
            };
            const TOffsetInk free = drawn(false), pushed = drawn(true);
            ASSERT_FALSE(free.note.isEmpty());
            ASSERT_FALSE(free.mark.isEmpty());
            ASSERT_FALSE(pushed.mark.isEmpty());
            const double space = free.space;
            const double heads = (pushed.note.left() - free.note.left()) / space;
            const double stem = (pushed.mark.left() - free.mark.left()) / space;
            tqtest::Figures("%s, %s: heads pushed %.2f space, the stem %.2f\n", c.what, look.Name().c_str(), heads,
                            stem);
            // On rows of the page's height the signs would reach the bar.
            if (look.rate == 1.0f) {
                EXPECT_GT(heads, 0.3);
            }
            EXPECT_NEAR(stem, heads, std::max(1.0 / space, 0.05));
        });
    }
}

// A note of the group has its stem reach its head on its own staff, at that
// staff's size, whichever staff of the two is drawn small (a run of small
// notes to the row's end) and whichever row's drawing draws the group: the
// stem's end at the head stands off the head's top as far as on two staves
// of full size, times the size of the note's staff, on the screen at zoom 1
// and 2 and printed. Taken at the size of the row drawing the group (and its
// rows at that size's pitch), a small bass staff had the treble stems end 10
// spaces above their heads and its own 2.6 spaces above theirs; a small
// treble staff had its stems reach 0.6 space past its small heads.
TEST(CrossStaff, StemReachesItsHeadAtTheSizeOfItsStaff) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* treble; // the rows' headers
        const char* bass;
        float trebleSize, bassSize;
    };
    const TCase full{"both of full size", "&G{iEnd=11}", "&F{iEnd=11}", 1.0f, 1.0f};
    const TCase cases[] = {
        {"small bass staff", "&G{iEnd=11}", "&F{dur=32,iEnd=11}", 1.0f, 0.7f},
        {"small treble staff", "&G{dur=32,iEnd=11}", "&F{iEnd=11}", 0.7f, 1.0f},
        {"both small", "&G{dur=32,iEnd=11}", "&F{dur=32,iEnd=11}", 0.7f, 0.7f},
    };
    constexpr int kCol = 2;
    // How far the stem's end at the head stands below the head's top, in
    // spaces of a staff of full size.
    auto measured = [&](const TCase& c, int row, const TOffsetLook& look) {
        const TOffsetInk ink = OffsetInk(
            [&](TViewFixture& fx) {
                fx.Row(0, std::string(c.treble) + " W:4@6{opt=0x100} W:4@6 W:4@6{opt=0x200}");
                fx.Row(2, std::string(c.bass) + " W:4@-6{opt=0x100} W:4@-6 W:4@-6{opt=0x200,dot=-2,ul=-2}");
            },
            look,
            [&](const TInkItem& it, int) { return it.row == row && it.col == kCol && it.piece == TNotePiece::Head; },
            [&](const TInkItem& it, int) {
                return it.row == row && it.col == kCol && it.what == "FillRect" &&
                       it.box.height() > 4 * it.box.width();
            });
        EXPECT_FALSE(ink.note.isEmpty());
        EXPECT_FALSE(ink.mark.isEmpty());
        // The treble notes' stems go down from their heads, the bass notes'
        // up to theirs.
        const int end = row == 0 ? ink.mark.top() : ink.mark.bottom();
        return std::pair<double, double>((end - ink.note.top()) / ink.space, ink.space);
    };
    for (const TOffsetLook& look : PlainOffsetLooks()) {
        SCOPED_TRACE(look.name);
        for (int row : {0, 2}) {
            const auto [want, space] = measured(full, row, look);
            // Two pixels and a half, or 0.15 space printed: the head and the
            // stem each land on whole pixels.
            const double near = std::max(2.5 / space, 0.15);
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (row == 0 ? ", treble" : ", bass"));
                const double size = row == 0 ? c.trebleSize : c.bassSize;
                const double got = measured(c, row, look).first;
                tqtest::Figures("%s, %s, %s: the stem's end %.2f space below the head's top (full size %.2f)\n", c.what,
                                row == 0 ? "treble" : "bass", look.name, got, want);
                EXPECT_NEAR(got, size * want, near);
            }
        }
    }
}

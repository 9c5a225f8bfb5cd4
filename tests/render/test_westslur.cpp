// Slurs, ties and tuplet brackets of Western rows on the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "render/modTQNotationApi.h"
#include "render/modTQWestSlur.h"
#include "platform/core/TQMessage.h"
#include "render/modTQDrawEngine.h"
#include "tests/render/TQViewFixture.h"

namespace {

// x unit (W) 20, y unit (H) 40; cell (c, r) at (60 + 20c, 50 + 40r).
void Mark(TViewFixture& fx, int col, int row, bool tie) {
    DrawWestSlurMark(&fx.view.DrawEngine, fx.X(col), col, row, fx.At(col, row), tie);
}

std::vector<std::vector<TPoint>> Polygons(const TRecordingCanvas& rc) {
    std::vector<std::vector<TPoint>> out;
    for (const TCanvasCall* c : rc.OfOp(TCanvasOp::Polygon))
        out.push_back(c->Points);
    return out;
}

// A compressed (grace) cell with small notes at the given staff positions.
void Grace(TCell& cell, std::initializer_list<int> positions, uint32_t attr) {
    cell.Attr = attr;
    for (int p : positions) {
        TCompressNote n;
        n.code = 4;
        n.value = p;
        cell.CompressNotes().push_back(n);
    }
}

} // namespace

TEST(WestSlur, EndColumnWithoutANoteEndsOnTheLastNoteBeforeIt) {
    auto curve = [](const char* picture, bool tie) {
        TViewFixture fx(10, 3);
        fx.Row(1, picture);
        Mark(fx, 1, 1, tie);
        const auto polys = Polygons(fx.canvas);
        return polys.empty() ? std::vector<TPoint>{} : polys.back();
    };
    for (bool tie : {false, true}) {
        // Column 4 empty: the curve takes the height of the note in column 3,
        // as if that note stood in column 4.
        const auto empty = curve("&G W:3@0{iEnd=4} ~ W:3@-3 ~ ~", tie);
        const auto there = curve("&G W:3@0{iEnd=4} ~ ~ W:3@-3 ~", tie);
        const auto other = curve("&G W:3@0{iEnd=4} ~ W:3@3 ~ ~", tie);
        ASSERT_FALSE(empty.empty()) << tie;
        EXPECT_EQ(empty, there) << tie;
        EXPECT_NE(empty, other) << tie;
    }
}

TEST(WestSlur, EndNoteOnTheTwinPageOfTheOtherLayer) {
    TViewFixture fx(10, 3, 1);
    fx.Row(1, "&G W:3@0{iEnd=3} ~ ~ ~");
    fx.Row(1, "~ ~ ~ W:3@-5 ~", 1);
    Mark(fx, 1, 1, false);
    const auto withTwin = Polygons(fx.canvas);
    TViewFixture plain(10, 3);
    plain.Row(1, "&G W:3@0{iEnd=3} ~ ~ ~");
    Mark(plain, 1, 1, false);
    const auto alone = Polygons(plain.canvas);
    ASSERT_EQ(withTwin.size(), 1u);
    ASSERT_EQ(alone.size(), 1u);
    // Ending on the twin's higher note lifts the end of the curve.
    EXPECT_LT(withTwin[0][withTwin[0].size() / 2].y, alone[0][alone[0].size() / 2].y);
}

TEST(WestSlur, CurvesOfChordsAndTies) {
    struct Case {
        const char* picture;
        bool tie;
        size_t curves;
    };
    const Case cases[] = {
        {"&G W:3@0+2+2{iEnd=2} W:3@0+2+2", true, 3},       // three-note chord tied to the same chord
        {"&G W:3@0+2+2{iEnd=2} W:3@0+2+3", true, 2},       // not the same chord: the two heads held
        {"&G W:3@0+2+2{iEnd=3} W:3@1 W:3@0+2+2", true, 1}, // a note between
        {"&G W:3@0{iEnd=2} W:3@0", true, 1},
        {"&G W:3@0+2{iEnd=2} W:3@0+2", false, 2}, // equal one-note chords: a curve each side
        {"&G W:1@0+2{iEnd=2} W:1@0+2", false, 2}, // whole notes likewise
        {"&G W:3@0+2{iEnd=2} W:3@1+2", false, 1}, // other positions: one
        {"&G W:3@0{iEnd=2} W:3@0", false, 1},
    };
    for (const Case& c : cases) {
        TViewFixture fx(10, 3);
        fx.Row(1, c.picture);
        const TCell before = fx.At(1, 1);
        Mark(fx, 1, 1, c.tie);
        EXPECT_EQ(Polygons(fx.canvas).size(), c.curves) << c.picture << fx.canvas.Dump();
        EXPECT_EQ(fx.At(1, 1), before) << c.picture; // the stored option word stays
    }
}

TEST(WestSlur, TwoCurvesOfEqualChordsLieOnBothSides) {
    TViewFixture fx(10, 3);
    fx.Row(1, "&G W:3@0+2{iEnd=2} W:3@0+2");
    // Stems down, their ends as the note drawer leaves them.
    fx.Place(1, 1).stemEndY = fx.Place(2, 1).stemEndY = 145;
    Mark(fx, 1, 1, false);
    const auto polys = Polygons(fx.canvas);
    ASSERT_EQ(polys.size(), 2u);
    // The first bends up over the notes, the second down under them.
    const auto bend = [](const std::vector<TPoint>& p) { return p[p.size() / 4].y - p[0].y; };
    EXPECT_LT(bend(polys[0]), 0);
    EXPECT_GT(bend(polys[1]), 0);
    EXPECT_LT(polys[0][polys[0].size() / 4].y, polys[1][polys[1].size() / 4].y);
}

TEST(WestSlur, EndBeforeStartOrOffTheGridDrawsNothingAndSaysNothing) {
    TMessageRecorder rec;
    SetMessageBoxes(&rec);
    for (int end : {0, 1, 10, 99}) {
        TViewFixture fx(10, 3);
        fx.Row(1, "&G W:3@0 W:3@0 W:3@0");
        fx.At(2, 1).iEnd = end;
        for (bool tie : {false, true})
            Mark(fx, 2, 1, tie);
        DrawWestTupletMark(&fx.view.DrawEngine, fx.X(2), 2, 1, false);
        EXPECT_EQ(fx.canvas.Calls().size(), 0u) << end << fx.canvas.Dump();
    }
    EXPECT_TRUE(rec.shown.empty());
    SetMessageBoxes(nullptr);
}

TEST(WestSlur, NoteGroupSlurHonoursTheTiesOnlyDisplay) {
    for (bool slurMode : {false, true}) {
        TViewFixture fx(10, 3);
        fx.Row(1, "&G W:3@0{iEnd=3} ~ W:3@0");
        TCell& g = fx.At(1, 1);
        Grace(g, {0, -1, -2}, 0xC0);
        fx.view.SlurMode = slurMode;
        DrawWestSlur(&fx.view.DrawEngine, fx.X(1), 1, 1, g);
        EXPECT_EQ(Polygons(fx.canvas).size(), slurMode ? 0u : 1u) << slurMode;
    }
    // A 0xD0 grace cell has none either.
    TViewFixture fx(10, 3);
    fx.Row(1, "&G W:3@0{iEnd=3} ~ W:3@0");
    Grace(fx.At(1, 1), {0, -1}, 0xD0);
    DrawWestSlur(&fx.view.DrawEngine, fx.X(1), 1, 1, fx.At(1, 1));
    EXPECT_TRUE(Polygons(fx.canvas).empty());
}

TEST(WestSlur, TupletBracketWithHooksAndNumber) {
    struct Case {
        const char* start;
        bool hooksDown; // a bracket above hangs its hooks down toward the notes
    };
    const Case cases[] = {{"W:4@0{iEnd=3,mark=86}", true}, {"W:4@0{iEnd=3,mark=86,opt=0x80000}", false}};
    for (const Case& c : cases) {
        TViewFixture fx(10, 3);
        fx.Row(1, std::string("&G ") + c.start + " W:4@0 W:4@0");
        DrawWestTupletMark(&fx.view.DrawEngine, fx.X(1), 1, 1, false);
        const auto lines = fx.canvas.OfOp(TCanvasOp::LineTo);
        const auto moves = fx.canvas.OfOp(TCanvasOp::MoveTo);
        // the line in two pieces either side of its number, then the hooks
        ASSERT_EQ(lines.size(), 4u) << fx.canvas.Dump();
        const int hook = lines[2]->Arg(1) - moves[2]->Arg(1);
        EXPECT_EQ(hook > 0, c.hooksDown) << c.start;
        bool three = false;
        for (const TCanvasCall* t : fx.canvas.TextOuts())
            three = three || t->Text == "3";
        EXPECT_TRUE(three) << fx.canvas.Dump();
    }
    // Number only: no lines.
    TViewFixture fx(10, 3);
    fx.Row(1, "&G W:4@0{iEnd=3,mark=86} W:4@0 W:4@0");
    DrawWestTupletMark(&fx.view.DrawEngine, fx.X(1), 1, 1, true);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 0);
    EXPECT_EQ(fx.canvas.TextOuts().size(), 1u);
}

TEST(WestSlur, NoteGroupBracketFromTheDrawnNotes) {
    TViewFixture fx(10, 3);
    fx.Row(1, "&G W:4@0{mark=86}");
    Grace(fx.At(1, 1), {0, 1, 2}, 0xA0);
    TDrawEngine& e = fx.view.DrawEngine;
    e.BeamPoints = {
        {90.0f, 80.0f, 90.0f, 110.0f}, {100.0f, 82.0f, 100.0f, 112.0f}, {110.0f, 84.0f, 110.0f, 114.0f}};
    DrawWestTupletBracket(&e, fx.X(1), 1, 1);
    // The line either side of its number's gap and the two hooks.
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 4) << fx.canvas.Dump();
    e.BeamPoints.clear();
    fx.canvas.Clear();
    DrawWestTupletBracket(&e, fx.X(1), 1, 1);
    EXPECT_EQ(fx.canvas.Calls().size(), 0u);
}

// A tuplet bracket of a hand-made row whose group begins or ends with rests,
// or holds rests only, drawn as the page draws it: it spans the group from
// its first cell to its last and stands, number and line, outside the staff
// (lines at y 90..130, a space 10) on its notes' stem side, or on the side
// the mark asks for. The notes carry the stem ends the note drawer leaves.
TEST(WestSlur, TupletBracketOverRestsStandsOutsideTheStaff) {
    struct Case {
        const char* group;
        bool above;
    };
    const Case cases[] = {
        {"W:23{iEnd=3,mark=86} W:23 W:4@2{opt=1}", true},        // rests, then a note with its stem up
        {"W:4@2{iEnd=3,mark=86,opt=1} W:4@2{opt=1} W:23", true}, // notes, then a rest
        {"W:23{iEnd=3,mark=86,opt=0x80000} W:23 W:4@-2", false}, // below, a stem down
        {"W:23{iEnd=3,mark=86} W:23 W:23", true},                // rests alone
        {"W:23{iEnd=3,mark=86,opt=0x80000} W:23 W:23", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        TViewFixture fx(10, 3);
        fx.Row(1, std::string("&G ") + c.group);
        for (int col = 1; col <= 3; ++col) {
            TCell& cell = fx.At(col, 1);
            if (IsWestNoteCell(cell, 1)) // stem ends 3.5 spaces from the head
                fx.Place(col, 1).stemEndY =
                    static_cast<int>(110.0f + 5.0f * cell.yAdj + (IsStemFlipped(cell) ? -35.0f : 35.0f));
        }
        DrawLongSymbol(&fx.view.DrawEngine, fx.X(1), fx.Y(1), fx.At(1, 1), 1, 1);
        const TCanvasCall* number = fx.canvas.FindText("3");
        ASSERT_TRUE(number) << fx.canvas.Dump();
        const int top = number->Arg(1), bottom = top + number->Extent.cy;
        int left = 1 << 20, right = -1, lineTop = 1 << 20, lineBottom = -1;
        for (const TCanvasCall* l : fx.canvas.OfOp(TCanvasOp::LineTo))
            for (const TPoint& p : l->Points) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                lineTop = std::min(lineTop, p.y);
                lineBottom = std::max(lineBottom, p.y);
            }
        if (c.above) {
            EXPECT_LE(bottom, 90 - 5);
            EXPECT_LE(lineBottom, 90);
        } else {
            EXPECT_GE(top, 130 + 5);
            EXPECT_GE(lineTop, 130);
        }
        // Over a rest at either end from its left or to its right; a note
        // at the start is met at its stem (right of its head when up), one at
        // the end likewise (left of its head when down).
        EXPECT_LE(left, fx.X(1) + (IsWestRestCell(fx.At(1, 1)) ? 5 : 15));
        EXPECT_GE(right, fx.X(3) + (IsWestRestCell(fx.At(3, 1)) ? 15 : 5));
    }
}

// A tuplet group whose stems go both ways: its bracket on the first note's
// stem side meets a last note whose stem goes the other way at its head, so
// the line runs beside the notes instead of across them (staff lines at y
// 90..130; the heads at 110 + 5 per step).
TEST(WestSlur, TupletBracketMeetsAStemTheOtherWayAtItsHead) {
    struct Case {
        const char* group;
        bool below;
    };
    const Case cases[] = {
        {"W:4@-2{iEnd=3,mark=86,opt=0x80000} W:4@-2 W:4@2{opt=1}", true}, // stems down, then up
        {"W:4@2{iEnd=3,mark=86,opt=1} W:4@2{opt=1} W:4@-2", false},       // stems up, then down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        TViewFixture fx(10, 3);
        fx.Row(1, std::string("&G ") + c.group);
        for (int col = 1; col <= 3; ++col) { // stem ends 3.5 spaces from the head
            const TCell& cell = fx.At(col, 1);
            fx.Place(col, 1).stemEndY =
                static_cast<int>(110.0f + 5.0f * cell.yAdj + (IsStemFlipped(cell) ? -35.0f : 35.0f));
        }
        DrawWestTupletMark(&fx.view.DrawEngine, fx.X(1), 1, 1, false);
        const float lastHead = 110.0f + 5.0f * fx.At(3, 1).yAdj;
        // The line's end over the last note: the rightmost point of the lines.
        TPoint end{-1, 0};
        for (const TCanvasCall* l : fx.canvas.OfOp(TCanvasOp::LineTo))
            for (const TPoint& p : l->Points)
                if (p.x > end.x || (p.x == end.x && (c.below ? p.y > end.y : p.y < end.y)))
                    end = p;
        ASSERT_GE(end.x, 0) << fx.canvas.Dump();
        if (c.below) {
            EXPECT_GT(static_cast<float>(end.y), lastHead + 5.0f)
                << "the line ends above the last head's underside";
            EXPECT_LT(static_cast<float>(end.y), lastHead + 25.0f);
        } else {
            EXPECT_LT(static_cast<float>(end.y), lastHead - 5.0f)
                << "the line ends below the last head's top";
            EXPECT_GT(static_cast<float>(end.y), lastHead - 25.0f);
        }
    }
}

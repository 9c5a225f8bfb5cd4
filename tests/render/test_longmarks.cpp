// Spanning marks on the recording canvas: the dispatcher's checks, brackets,
// hairpins, lines and the arrow hatching.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQUtil.h"
#include "render/modTQWestStaff.h"
#include "render/modTQJianpuSlur.h"
#include "render/modTQMarkArrows.h"
#include "render/modTQMarkBraces.h"
#include "render/modTQMarkLines.h"
#include "render/modTQMarkOctave.h"
#include "render/modTQSymbolDrawers.h"
#include "render/modTQNotationApi.h"
#include "render/modTQWestSlur.h"
#include "render/modTQMarkWaves.h"
#include "render/modTQCellOffset.h"
#include "render/modTQCvsDraw.h"
#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQOffsetInk.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQTestSupport.h"

namespace {

// x unit W = 20, y unit H = 40 (row pitch B 40); margins 60 and 50. The
// mark's cell is at (2, 1): start point (100, 90).
constexpr int kCol = 2, kRow = 1;
constexpr float kX = 100.0f, kY = 90.0f;

TCell& Mark(TViewFixture& fx, const std::string& token) {
    return fx.At(kCol, kRow) = TScoreFixture::Cell(token);
}

void Draw(TViewFixture& fx) { DrawLongSymbol(&fx.view.DrawEngine, kX, kY, fx.At(kCol, kRow), kCol, kRow); }

// The x of every point a polyline of MoveTo/LineTo calls reaches, in order.
std::vector<int> PathXs(const TRecordingCanvas& rc) {
    std::vector<int> xs;
    for (const TCanvasCall& c : rc.Calls()) {
        if (c.Op == TCanvasOp::MoveTo)
            xs.push_back(c.Arg(0));
        else if (c.Op == TCanvasOp::LineTo)
            xs.push_back(c.Points.at(1).x);
    }
    return xs;
}

} // namespace

TEST(LongSymbol, KindsWithoutAMarkAndTheGraceCheck) {
    TViewFixture fx(12, 6);
    for (int kind : {-1, 100, 54191118, 11, 15, 19, 32, 35, 37}) {
        Mark(fx, "~{iEnd=5,jEnd=3}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size(), 0u) << kind;
    }
    // a grace cell's mark is left to the grace drawer, unless it is a flagged
    // Western grace chord
    struct Case {
        std::string token;
        bool drawn;
    };
    for (const Case& c : {Case{"5{mark=52,iEnd=5,attr=0xC0}", false}, Case{"5{mark=52,iEnd=5,attr=0xD0}", false},
                          Case{"5{mark=52,iEnd=5,attr=0xC0,opt=0x10000000}", false},
                          Case{"W:3+2{mark=52,iEnd=5,attr=0xC0,opt=0x10000000}", true},
                          Case{"5{mark=52,iEnd=5}", true}}) {
        Mark(fx, c.token);
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size() > 0, c.drawn) << c.token;
    }
    // the pen takes the current colour
    fx.view.DrawEngine.CurColor = 0x0000C0;
    Mark(fx, "~{mark=52,iEnd=5}");
    fx.canvas.Clear();
    Draw(fx);
    ASSERT_NE(fx.canvas.Last(TCanvasOp::LineTo), nullptr);
    EXPECT_EQ(fx.canvas.Last(TCanvasOp::LineTo)->Pen.Color, 0x0000C0);
}

TEST(LongSymbol, EndsOutsideThePageDrawNothing) {
    TViewFixture fx(12, 6);
    const std::vector<int> kinds = {1, 2, 3, 55, 56, 81, 94, 28, 29, 30, 42, 71, 72, 73, 95,
                                    4,  5,  6,  7,  8,  9,  10, 20, 21, 22, 23, 24, 25, 26, 27, 31, 38, 39,
                                    40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 59, 61, 62, 63,
                                    64, 65, 66, 67, 68, 69, 70, 74, 75, 76, 77, 78, 79, 80, 82, 83, 84, 85,
                                    86, 87, 88, 89, 90, 91, 92, 93, 96, 97, 98, 99};
    for (int kind : kinds)
        for (int end : {-1, 13, 100000, -100000}) {
            TCell& c = Mark(fx, "5{iEnd=0,jEnd=0}");
            c.markType = kind;
            c.iEnd = end;
            c.jEnd = end;
            fx.canvas.Clear();
            Draw(fx);
            EXPECT_EQ(fx.canvas.size(), 0u) << "kind " << kind << " end " << end << "\n" << fx.canvas.Dump();
        }
}

TEST(BracketMark, WidthsAndEnds) {
    // An empty start cell: the bracket sits 0.95 H below the hook's top.
    struct Case {
        std::string token;
        std::vector<int> xs; // x of each point of the path
        int widthAdj = 0;
    };
    const std::vector<Case> cases = {
        // kind 4 ending in its own column: half a column, centred on its middle
        {"~{mark=4,iEnd=2}", {105, 105, 115, 115}},
        // ending left of it: the same
        {"~{mark=4,iEnd=1}", {105, 105, 115, 115}},
        // kind 4 to column 4: middle to middle; kind 5 to the right edge, no end hook
        {"~{mark=4,iEnd=4}", {110, 110, 150, 150}},
        {"~{mark=5,iEnd=4}", {110, 110, 160}},
        // kind 6: from the left edge of its column, the end hook only
        {"~{mark=6,iEnd=4}", {100, 150, 150}},
        // markWAdj moves the end by tenths of a column
        {"~{mark=4,iEnd=4}", {110, 110, 160, 160}, 5},
    };
    for (const Case& c : cases) {
        TViewFixture fx(12, 6);
        Mark(fx, c.token).markWAdj = c.widthAdj;
        Draw(fx);
        EXPECT_EQ(PathXs(fx.canvas), c.xs) << c.token;
    }
    // the hook 0.2 H long, the line 0.95 H below the start less the hook
    TViewFixture fx(12, 6);
    Mark(fx, "~{mark=4,iEnd=4}");
    Draw(fx);
    const auto moves = fx.canvas.OfOp(TCanvasOp::MoveTo);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->Arg(1), RoundToInt(kY - 8.0f + 38.0f + 8.0f));
    EXPECT_EQ(fx.canvas.Pen.Width, 1) << "0.027 H at the end";
}

TEST(BracketMark, OctaveDotsRaiseAndFlippedBracketsMeet) {
    // Over Jianpu notes: each octave dot beyond the first raises the bracket 0.2 H.
    int previous = 0;
    for (int dots : {1, 2, 3}) {
        TViewFixture fx(12, 6);
        fx.Row(kRow, "1 1 5{mark=4,iEnd=4} 1 1");
        fx.At(3, kRow).dot = dots;
        Draw(fx);
        const int y = fx.canvas.OfOp(TCanvasOp::LineTo)[0]->Points[1].y;
        if (dots > 1) {
            EXPECT_EQ(previous - y, 8) << dots;
        }
        previous = y;
    }
    // Two flipped brackets in a music row, the second starting where the first
    // ends: each loses 0.1 W at the join.
    TViewFixture fx(12, 6);
    fx.Row(kRow, "1 1{mark=4,iEnd=3,opt=0x80000} 2 3{mark=4,iEnd=5,opt=0x80000} 4 5");
    DrawLongSymbol(&fx.view.DrawEngine, 80.0f, kY, fx.At(1, kRow), 1, kRow);
    EXPECT_EQ(PathXs(fx.canvas), (std::vector<int>{90, 90, 128, 130}));
    fx.canvas.Clear();
    DrawLongSymbol(&fx.view.DrawEngine, 120.0f, kY, fx.At(3, kRow), 3, kRow);
    EXPECT_EQ(PathXs(fx.canvas), (std::vector<int>{130, 132, 170, 170}));
}

TEST(BracketMark, TupletBracketOnJianpuNotesShowsTheirCount) {
    TViewFixture fx(12, 6);
    fx.Row(kRow, "1 1 5{mark=86,iEnd=4} 6 7 1");
    Draw(fx);
    EXPECT_NE(fx.canvas.FindText("3"), nullptr) << fx.canvas.Dump();
    // over a span without notes: the bracket, no number
    TViewFixture empty(12, 6);
    Mark(empty, "~{mark=86,iEnd=4}");
    Draw(empty);
    EXPECT_EQ(empty.canvas.CountOf(TCanvasOp::TextOut), 0);
    EXPECT_GT(empty.canvas.CountOf(TCanvasOp::LineTo), 0);
}

TEST(HairpinMark, HiddenTiltedAndFlat) {
    TViewFixture fx(12, 6);
    // Crescendo hidden: 7 to 10 go, the other marks stay
    fx.view.CrescendoMode = true;
    for (int kind : {4, 5, 6, 7, 8, 9, 10, 51, 52}) {
        Mark(fx, "~{iEnd=5}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size() == 0, kind >= 7 && kind <= 10) << kind;
    }
    fx.view.CrescendoMode = false;
    // the closing wedge's apex turns 1.5 degrees per EndYAdj step, at most 60 upward
    const float xs = kX + 6.0f, yc = kY + 20.0f, xe = 60.0f + 5.7f * 20.0f;
    // t = -min(60, 1.5 e) degrees
    for (auto [e, degrees] : {std::pair{0, 0.0f}, std::pair{2, -3.0f}, std::pair{50, -60.0f}, std::pair{80, -60.0f},
                              std::pair{-4, 6.0f}}) {
        TCell& c = Mark(fx, "~{mark=8,iEnd=5}");
        c.EndYAdj = e;
        fx.canvas.Clear();
        Draw(fx);
        const TCanvasCall* p = fx.canvas.Last(TCanvasOp::Polyline);
        ASSERT_NE(p, nullptr);
        const float t = degrees * 3.1415925f / 180.0f;
        EXPECT_EQ(p->Points[1], (TPoint{RoundToInt(xs + (xe - xs) * std::cos(t)), RoundToInt(yc - (xe - xs) * std::sin(t))}))
            << e;
    }
    // the opening wedge with EndYAdj 1 lays its upper leg on the centre line, -1 the lower
    for (int e : {1, -1}) {
        TCell& c = Mark(fx, "~{mark=7,iEnd=5}");
        c.EndYAdj = e;
        fx.canvas.Clear();
        Draw(fx);
        const TCanvasCall* p = fx.canvas.Last(TCanvasOp::Polyline);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((e == 1 ? p->Points[0] : p->Points[2]).y, RoundToInt(yc)) << e;
        EXPECT_NE((e == 1 ? p->Points[2] : p->Points[0]).y, RoundToInt(yc)) << e;
    }
}

TEST(HairpinMark, AdjustedRateShowsInTheHighlightColour) {
    TViewFixture fx(12, 6);
    TDrawEngine& e = fx.view.DrawEngine;
    e.ShowChangedRed = true;
    struct Case {
        int rate, kind;
        bool highlighted;
    };
    for (const Case& c : {Case{120, 0, true}, Case{100, 0, false}, Case{40, 0, false}, Case{120, 1, false}}) {
        TCell& cell = Mark(fx, "~{mark=7,iEnd=5}");
        cell.AdvPlay[0] = static_cast<uint8_t>(c.rate);
        fx.view.OutputKind = c.kind;
        fx.canvas.Clear();
        Draw(fx);
        const TCanvasCall* p = fx.canvas.Last(TCanvasOp::Polyline);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Pen.Color != e.CurColor, c.highlighted) << c.rate << " on output " << c.kind;
        EXPECT_EQ(fx.canvas.Pen.Color, e.CurColor);
    }
}

TEST(ArrowHatching, StrokesSquareToTheShaft) {
    TViewFixture fx(12, 6);
    TDrawEngine* e = &fx.view.DrawEngine;
    // step H / 6: a shaft of 40 pixels holds 6 steps, so 4 strokes
    struct Case {
        float x1, y1, x2, y2;
        bool head;
        int strokes;
    };
    for (const Case& c : {Case{100, 100, 140, 100, false, 4}, Case{100, 100, 140, 100, true, 4},
                          Case{100, 140, 100, 100, false, 4}, Case{100, 100, 124, 132, false, 4},
                          Case{100, 100, 112, 100, false, 0}, Case{100, 100, 100, 100, true, 0}}) {
        fx.canvas.Clear();
        DrawArrowHatching(e, c.x1, c.y1, c.x2, c.y2, c.head);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), c.strokes) << c.x2 << "," << c.y2;
        for (const TCanvasCall* l : fx.canvas.OfOp(TCanvasOp::LineTo)) {
            const float sx = static_cast<float>(l->Points[1].x - l->Points[0].x);
            const float sy = static_cast<float>(l->Points[1].y - l->Points[0].y);
            const float dx = c.x2 - c.x1, dy = c.y1 - c.y2;
            EXPECT_NEAR((sx * dx + sy * dy) / std::sqrt(dx * dx + dy * dy), 0.0f, 1.5f) << "square to the shaft";
            EXPECT_NEAR(std::sqrt(sx * sx + sy * sy), 10.0f, 1.5f) << "0.5 W long";
        }
    }
}

TEST(LineMarks, EndsAndHooks) {
    TViewFixture fx(12, 6);
    // solid line to the right edge of the end column, half a row down
    Mark(fx, "~{mark=52,iEnd=5}");
    Draw(fx);
    ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 1);
    EXPECT_EQ(fx.canvas.Last(TCanvasOp::LineTo)->Points, (std::vector<TPoint>{{100, 110}, {180, 110}}));
    // kind 99 hangs its hook from where the last dash ends
    fx.canvas.Clear();
    Mark(fx, "~{mark=99,iEnd=5}");
    Draw(fx);
    const TCanvasCall* hook = fx.canvas.Last(TCanvasOp::LineTo);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->Points[0].x, hook->Points[1].x);
    EXPECT_EQ(hook->Points[1].y - hook->Points[0].y, 8) << "0.2 H";
    // a slanted arrow ending in its own row still draws
    fx.canvas.Clear();
    Mark(fx, "~{mark=20,iEnd=4,jEnd=1}");
    Draw(fx);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 1);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::Polygon), 1) << "one head";
    // a flipped half box loses the lower half of its last row
    for (bool flipped : {false, true}) {
        fx.canvas.Clear();
        TCell& box = Mark(fx, "~{mark=54,iEnd=4,jEnd=2}");
        if (flipped)
            box.option |= 0x80000;
        Draw(fx);
        const TRect r = fx.canvas.Last(TCanvasOp::Rectangle)->RectArg();
        EXPECT_EQ(r.Bottom, flipped ? 90 : 110) << flipped;   // x - 0.1 W and ytop as given
        EXPECT_EQ(r.Top, flipped ? 150 : 170) << flipped;     // the end row's bottom, or 0.5 H less
    }
    // kind 93 in column 0 draws its bracket 0.6 W further left
    int left[2] = {0, 0};
    for (int col : {0, 2}) {
        fx.canvas.Clear();
        TCell& bar = fx.At(col, kRow) = TScoreFixture::Cell("~{mark=93,jEnd=3}");
        DrawLongSymbol(&fx.view.DrawEngine, 100.0f, kY, bar, col, kRow);
        const auto fills = fx.canvas.OfOp(TCanvasOp::FillRect);
        ASSERT_FALSE(fills.empty());
        left[col == 0 ? 0 : 1] = fills.back()->RectArg().Left;
    }
    EXPECT_EQ(left[1] - left[0], 12);
}

TEST(ArrowMarks, StrokesCurvesAndRings) {
    TViewFixture fx(12, 6);
    // kind 46: cross strokes every g = B (0.2 - 0.05 h); none once g is not positive
    for (auto [h, some] : {std::pair{0, true}, std::pair{4, false}, std::pair{5, false}}) {
        TCell& c = Mark(fx, "~{mark=46,jEnd=4}");
        c.markHAdj = h;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect) > 1, some) << h;
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::Polygon), 1) << "the head";
    }
    // kind 59: two arcs, their ends pushed apart so the pair crosses
    fx.canvas.Clear();
    Mark(fx, "~{mark=59,iEnd=4,jEnd=3}");
    Draw(fx);
    const auto moves = fx.canvas.OfOp(TCanvasOp::MoveTo);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 28) << "a tick and 13 segments each";
    const auto lines = fx.canvas.OfOp(TCanvasOp::LineTo);
    const TPoint end0 = lines[13]->Points[1], end1 = lines[27]->Points[1];
    // the chords' far ends move 0.3 H per column each way (3 columns); the arcs
    // stand on the chords' middles, which move half as far
    EXPECT_EQ(end1.x - end0.x, RoundToInt(0.5f * 40.0f * 0.6f * 3.0f));
    // side 0 runs from the top down, side 1 from the bottom up
    EXPECT_EQ(lines[0]->Points[1].y, RoundToInt(kY + 8.0f));
    EXPECT_EQ(lines[14]->Points[1].y, RoundToInt(50.0f + 4.0f * 40.0f - 8.0f));
    // a straight line ending before its column: two upright lines
    fx.canvas.Clear();
    Mark(fx, "~{mark=63,iEnd=1,jEnd=3}");
    Draw(fx);
    ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 2);
    for (const TCanvasCall* l : fx.canvas.OfOp(TCanvasOp::LineTo))
        EXPECT_EQ(l->Points[0].x, l->Points[1].x);
    // the ring bracket: rings and a gap only when it spans columns
    for (auto [end, rings] : {std::pair{2, 0}, std::pair{5, 2}}) {
        fx.canvas.Clear();
        Mark(fx, "~{mark=88}").iEnd = end;
        Draw(fx);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::Ellipse), rings) << end;
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::MoveTo), rings ? 2 : 1) << end;
    }
}

TEST(OctaveMarks, LinesVoltasAndRests) {
    TViewFixture fx(12, 6);
    // an octave line of one column beyond its start: its texts only
    Mark(fx, "~{mark=74,iEnd=3}");
    Draw(fx);
    EXPECT_EQ(fx.canvas.texts(), (std::vector<std::string>{"8", "va"}));
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 0);
    EXPECT_EQ(fx.canvas.TextOuts()[0]->Font.Style & fsItalic, fsItalic);
    // "vb" three rows lower, hooked upward; "15" moves the suffix 0.6 column on
    int vaY = 0;
    for (int kind : {74, 76, 84}) {
        fx.canvas.Clear();
        Mark(fx, "~{iEnd=6}").markType = kind;
        Draw(fx);
        const auto texts = fx.canvas.TextOuts();
        ASSERT_EQ(texts.size(), 2u);
        const TCanvasCall* hook = fx.canvas.Last(TCanvasOp::LineTo);
        ASSERT_NE(hook, nullptr) << kind;
        const int lineY = hook->Points[0].y;
        if (kind == 74) {
            vaY = lineY;
            EXPECT_GT(hook->Points[1].y, lineY) << "down";
        } else if (kind == 76) {
            EXPECT_EQ(texts[1]->Text, "vb");
            EXPECT_EQ(lineY - vaY, 120 - 2 * 60) << "3 H lower, from 1.5 H below instead of above";
            EXPECT_LT(hook->Points[1].y, lineY) << "up";
        } else {
            EXPECT_EQ(texts[0]->Text, "15");
            EXPECT_EQ(texts[1]->Arg(0), RoundToInt(kX - 10.0f + 1.4f * 20.0f));
        }
    }
    // a volta over its own column: the text only; kind 78 hooks both ends
    fx.canvas.Clear();
    Mark(fx, "~{mark=79,iEnd=2}");
    Draw(fx);
    EXPECT_EQ(fx.canvas.texts(), (std::vector<std::string>{"1."}));
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 0);
    fx.canvas.Clear();
    Mark(fx, "~{mark=78,iEnd=5}");
    Draw(fx);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 3);
    // a multi-measure rest with count 0: bars, no number, the count stays 0
    fx.canvas.Clear();
    TCell& rest = Mark(fx, "~{mark=87,iEnd=5}");
    rest.markHAdj = 0;
    Draw(fx);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), 3);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::TextOut), 0);
    EXPECT_EQ(fx.At(kCol, kRow).markHAdj, 0);
    fx.canvas.Clear();
    fx.At(kCol, kRow).markHAdj = 12;
    Draw(fx);
    ASSERT_NE(fx.canvas.FindText("12"), nullptr);
}

TEST(WaveMarks, ToccataKindsTrillsAndArpeggios) {
    TMusicFonts fonts(true, false);
    TViewFixture fx(12, 6);
    // without "Toccata": 67 to 70 draw nothing
    for (int kind : {67, 68, 69, 70}) {
        Mark(fx, "~{iEnd=6,jEnd=3}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size(), 0u) << kind;
    }
    // 65 draws the trill line with its end head; 38 and 97 draw the same picture
    std::vector<std::string> pictures;
    for (int kind : {65, 38, 97}) {
        Mark(fx, "~{iEnd=6}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::TextOut), 2) << kind << fx.canvas.Dump();
        EXPECT_EQ(fx.canvas.TextOuts()[1]->Font.Name, "Wingdings 3");
        EXPECT_EQ(fx.canvas.TextOuts()[1]->Text, std::string(1, static_cast<char>(134)));
        pictures.push_back(fx.canvas.Dump());
    }
    EXPECT_EQ(pictures[1], pictures[2]);
    // a trill wave has at least two glyphs, however short or reversed its span
    for (int end : {2, 0}) {
        Mark(fx, "~{mark=38}").iEnd = end;
        fx.canvas.Clear();
        Draw(fx);
        ASSERT_GE(fx.canvas.TextOuts().size(), 1u);
        EXPECT_EQ(fx.canvas.TextOuts()[0]->Text, std::string(2, static_cast<char>(177))) << end;
    }
    // 66 without "Toccata": the drawn arpeggio (arcs) with a head at its top
    fx.canvas.Clear();
    Mark(fx, "~{mark=66,iEnd=2,jEnd=3}");
    Draw(fx);
    EXPECT_GT(fx.canvas.CountOf(TCanvasOp::Polyline) + fx.canvas.CountOf(TCanvasOp::LineTo), 2) << fx.canvas.Dump();
    ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::Polygon), 1);
    EXPECT_EQ(fx.canvas.Last(TCanvasOp::Polygon)->Points[1], (TPoint{110, 90})) << "the head's tip at the top";
}

TEST(WaveMarks, ArpeggioBesideAVerticalChordStartsHigherPerNote) {
    // 0.49 H higher for each stacked note beyond two
    std::vector<int> tops;
    for (int notes : {2, 3, 4}) {
        TViewFixture fx(12, 6);
        TCell& c = Mark(fx, "5{attr=0xB0,mark=26,iEnd=2,jEnd=3}");
        c.CompressNotes().assign(static_cast<size_t>(notes), TCompressNote{'5', 0, 0, 0, 0});
        fx.canvas.Clear();
        DrawArpeggioWave(&fx.view.DrawEngine, kX, kY, kX, 200.0f, c, 1.0f);
        ASSERT_FALSE(fx.canvas.Calls().empty());
        const TCanvasCall& arc = fx.canvas.Calls()[0];
        ASSERT_EQ(arc.Op, TCanvasOp::Polyline) << fx.canvas.Dump();
        ASSERT_FALSE(arc.Points.empty());
        int top = arc.Points[0].y; // the upper end of the first arc
        for (const TPoint& p : arc.Points)
            top = std::min(top, p.y);
        tops.push_back(top);
    }
    EXPECT_NEAR(tops[0] - tops[1], 0.49f * 40.0f, 1.0f);
    EXPECT_NEAR(tops[1] - tops[2], 0.49f * 40.0f, 1.0f);
}

TEST(WaveMarks, ZigzagAcrossAnySlope) {
    TViewFixture fx(12, 6);
    TDrawEngine* e = &fx.view.DrawEngine;
    // a level line: the points step up and down by 0.1 W
    DrawZigzagLine(e, 100.0f, 100.0f, 160.0f, 100.0f, false);
    const auto lines = fx.canvas.OfOp(TCanvasOp::LineTo);
    ASSERT_GT(lines.size(), 3u);
    for (const TCanvasCall* l : lines)
        EXPECT_EQ(std::abs(l->Points[1].y - 100), 2) << fx.canvas.Dump();
    // four segments or fewer: no zig-zag points; with the arrow, one line from
    // the start and the head
    fx.canvas.Clear();
    DrawZigzagLine(e, 100.0f, 100.0f, 113.0f, 100.0f, false);
    EXPECT_EQ(fx.canvas.size(), 0u);
    DrawZigzagLine(e, 100.0f, 100.0f, 113.0f, 100.0f, true);
    ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::LineTo), 1);
    EXPECT_EQ(fx.canvas.Last(TCanvasOp::LineTo)->Points, (std::vector<TPoint>{{100, 100}, {113, 100}}));
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::Polygon), 1);
    // a shaft of no length draws nothing
    fx.canvas.Clear();
    DrawZigzagLine(e, 100.0f, 100.0f, 100.0f, 100.0f, true);
    EXPECT_EQ(fx.canvas.size(), 0u);
}

TEST(BraceMarks, EndRowsColumnZeroAndBars) {
    TViewFixture fx(12, 6);
    // an end row above the start row: nothing
    for (int kind : {28, 29, 30, 42, 72, 95}) {
        TCell& c = Mark(fx, "~{iEnd=6,jEnd=0}");
        c.markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size(), 0u) << kind;
    }
    // the start bracket: its picture from the top to the end row's bottom, a bar with kind 29
    for (int kind : {29, 72}) {
        Mark(fx, "~{jEnd=3}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        ASSERT_EQ(fx.canvas.CountOf(TCanvasOp::StretchDraw), 1) << kind;
        const TRect pic = fx.canvas.Last(TCanvasOp::StretchDraw)->RectArg();
        EXPECT_EQ(pic.Top, 90);
        EXPECT_EQ(pic.Bottom, 50 + 4 * 40);
        EXPECT_EQ(pic.Left, RoundToInt(kX - 0.48f * 20.0f + 0.4f * 20.0f));
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), kind == 29 ? 1 : 0);
    }
    // in column 0 the brackets move left: start bracket 0.52 W, square bracket 0.6 W
    const auto leftOf = [&](const std::string& token, int col, TCanvasOp op) {
        TCell& c = fx.At(col, kRow) = TScoreFixture::Cell(token);
        fx.canvas.Clear();
        DrawLongSymbol(&fx.view.DrawEngine, kX, kY, c, col, kRow);
        const auto calls = fx.canvas.OfOp(op);
        return calls.empty() ? -1000 : calls[0]->RectArg().Left;
    };
    EXPECT_EQ(leftOf("~{mark=29,jEnd=3}", 2, TCanvasOp::StretchDraw) -
                  leftOf("~{mark=29,jEnd=3}", 0, TCanvasOp::StretchDraw),
              RoundToInt(0.52f * 20.0f));
    EXPECT_EQ(leftOf("~{mark=95,jEnd=3}", 2, TCanvasOp::FillRect) - leftOf("~{mark=95,jEnd=3}", 0, TCanvasOp::FillRect),
              12);
    // the square bracket: an upright of trunc(H (rows + 0.99)) and two arms
    fx.canvas.Clear();
    Mark(fx, "~{mark=95,jEnd=3}");
    Draw(fx);
    const auto bars = fx.canvas.OfOp(TCanvasOp::FillRect);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0]->RectArg().Height(), static_cast<int>(40.0f * 2.99f));
    EXPECT_EQ(bars[2]->RectArg().Top - bars[1]->RectArg().Top, static_cast<int>(40.0f * 2.99f));
    // the system bracket on a clef cell: a bar line at the system's right end,
    // not when the clef hides it or the span is one row
    struct Case {
        int jEnd, playDur, bars;
    };
    for (const Case& c : {Case{4, 0, 3}, Case{4, 1, 2}, Case{1, 0, 2}}) {
        TCell& cell = Mark(fx, "&G{mark=30,iEnd=8}");
        cell.jEnd = c.jEnd;
        cell.playDur = c.playDur;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), c.bars) << c.jEnd << "/" << c.playDur;
    }
    // the curly braces: four quarter arcs and two straight pieces each
    for (int kind : {28, 42}) {
        Mark(fx, "~{jEnd=3}").markType = kind;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::MoveTo), 6) << kind;
    }
}

TEST(LongSymbol, EveryKindReachesItsDrawer) {
    // With both music fonts, on a Jianpu and on a Western start cell: every
    // kind of the table draws, except those without a mark.
    TMusicFonts fonts(true, true);
    for (bool western : {false, true}) {
        TViewFixture fx(12, 6);
        fx.Row(kRow, western ? "&G W:3 W:3 W:3 W:3 W:3 W:3 W:3" : "1 2 3 4 5 6 7 1");
        const std::set<int> none = {11, 12, 13, 14, 15, 16, 17, 18, 19, 32, 33, 34, 35, 36, 37};
        for (int kind = -1; kind <= 100; ++kind) {
            TCell& c = fx.At(kCol, kRow);
            c.markType = kind;
            c.iEnd = 6;
            c.jEnd = 3;
            fx.canvas.Clear();
            Draw(fx);
            const bool expected = kind >= 1 && kind <= 99 && !none.count(kind);
            EXPECT_EQ(fx.canvas.size() > 0, expected) << "kind " << kind << (western ? " western" : " jianpu");
        }
        TCell& c = fx.At(kCol, kRow);
        c.markType = 54191118;
        fx.canvas.Clear();
        Draw(fx);
        EXPECT_EQ(fx.canvas.size(), 0u);
    }
}

TEST(LongSymbol, SlurToAWesternNoteGoesToTheWesternDrawer) {
    // kind 1 on a Jianpu cell: a Jianpu slur, unless its end cell is a Western
    // note; then it is exactly what the Western tie drawer draws
    for (bool westEnd : {false, true}) {
        TViewFixture fx(12, 6);
        fx.Row(kRow, "1 2 3{mark=1,iEnd=5} 4 5 6");
        if (westEnd)
            fx.At(5, kRow) = TScoreFixture::Cell("W:3");
        Draw(fx);
        const std::string viaDispatcher = fx.canvas.Dump();
        fx.canvas.Clear();
        DrawWestSlurMark(&fx.view.DrawEngine, kX, kCol, kRow, fx.At(kCol, kRow), true);
        const std::string western = fx.canvas.Dump();
        EXPECT_FALSE(viaDispatcher.empty());
        EXPECT_EQ(viaDispatcher == western, westEnd) << viaDispatcher;
    }
}

TEST(LongSymbol, EachKindDrawsWhatItsDrawerAndVariantDraw) {
    // For every kind 1..99, with and without "Toccata", on a Jianpu and on a
    // Western start cell: the dispatcher draws exactly what the drawer of the
    // kind's table row draws with that row's variant, or nothing.
    using TDirect = std::function<void(TDrawEngine*, float, float, TCell&, int, int)>;
    const auto expectedFor = [](int kind, bool western, bool toccata) -> TDirect {
        using C = TCell;
        // Beside a Western note an arpeggio is set clear of its heads and signs.
        if (western && IsArpeggioMark(kind) && (kind != 68 || toccata))
            return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawArpeggioMark(d, x, y, col, row, c); };
        switch (kind) {
        case 1: case 56:
            if (western)
                return [](TDrawEngine* d, float x, float, C& c, int col, int row) { DrawWestSlurMark(d, x, col, row, c, true); };
            return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawConnectSlur(d, x, y, col, row, 1, 0); };
        case 2: return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawConnectSlur(d, x, y, col, row, 1, 1); };
        case 3: return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawConnectSlur(d, x, y, col, row, 1, -1); };
        case 4: case 5: case 6:
            return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawBracketMark(d, x, y, c, kind - 4, col, row, 0); };
        case 7: case 8: return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHairpinMark(d, x, y, col, row, c, kind - 7); };
        case 9: case 10: return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawOpenHairpinMark(d, x, y, col, row, c, kind - 9); };
        case 20: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlantArrowMark(d, x, y, col, row, c, 2, false); };
        case 21: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlantArrowMark(d, x, y, col, row, c, 1, false); };
        case 22: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawCurvedArrowMark(d, x, y, col, row, c, 1, 0.0f); };
        case 23: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawCurvedArrowMark(d, x, y, col, row, c, 0, 0.0f); };
        case 24: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHookArrowMark(d, x, y, col, row, c); };
        case 25:
            if (toccata)
                return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawArpeggioGlyphMark(d, x, y, col, row, c, false); };
            return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawWavyLineMark(d, x, y, col, row, c, 25, false); };
        case 26: case 27: case 31:
            return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawWavyLineMark(d, x, y, col, row, c, kind, false); };
        case 28: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawCurlyBraceMark(d, x, y, col, row, c, false, false); };
        case 42: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawCurlyBraceMark(d, x, y, col, row, c, false, true); };
        case 29: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawStartBracketMark(d, x, y, col, row, c, true); };
        case 72: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawStartBracketMark(d, x, y, col, row, c, false); };
        case 30: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSystemBracketMark(d, x, y, col, row, c); };
        case 38: return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, 0); };
        case 44: return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, -1); };
        case 45: return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, 1); };
        case 97: return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, 2); };
        case 98: return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, -2); };
        case 39: case 40: case 41:
            return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawRoundBracketMark(d, x, y, c, kind - 39, col, row); };
        case 43: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawVerticalArrowMark(d, x, y, col, row, c, false); };
        case 46: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawVerticalArrowMark(d, x, y, col, row, c, true); };
        case 47: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawWavyLineMark(d, x, y, col, row, c, 25, true); };
        case 48: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlashStrokesMark(d, x, y, col, row, c, 2); };
        case 61: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlashStrokesMark(d, x, y, col, row, c, 3); };
        case 62: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlashStrokesMark(d, x, y, col, row, c, 1); };
        case 49: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlantArrowMark(d, x, y, col, row, c, 2, true); };
        case 50: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlantArrowMark(d, x, y, col, row, c, 1, true); };
        case 90: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSlantArrowMark(d, x, y, col, row, c, 3, false); };
        case 51: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHorizontalLineMark(d, x, y, col, row, c, 1); };
        case 52: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHorizontalLineMark(d, x, y, col, row, c, 0); };
        case 89: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHorizontalLineMark(d, x, y, col, row, c, 2); };
        case 99: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHorizontalLineMark(d, x, y, col, row, c, 3); };
        case 53: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawBoxMark(d, x, y, col, row, c, false); };
        case 54: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawBoxMark(d, x, y, col, row, c, true); };
        case 55: case 94:
            return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawConnectSlur(d, x, y, col, row, 1, 0); };
        case 57: return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawLeftLenticularBracket(d, x, y, col, row); };
        case 58: return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawRightLenticularBracket(d, x, y, col, row); };
        case 59:
            return [](TDrawEngine* d, float x, float y, C& c, int col, int row) {
                const float n = static_cast<float>(c.iEnd - col + 1);
                DrawCurvedArrowMark(d, x, y, col, row, c, 0, -0.3f * n);
                DrawCurvedArrowMark(d, x, y, col, row, c, 1, 0.3f * n);
            };
        case 60: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawDownTailImageMark(d, x, y, c, col, row); };
        case 63: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawStraightLineMark(d, x, y, col, row, c, 2); };
        case 64: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawVerticalLineMark(d, x, y, col, row, c, true); };
        case 65:
            if (toccata)
                return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillWaveGlyphs(d, x, y, col, c, false); };
            return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillLineMark(d, x, y, col, c, 0); };
        case 66: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawArpeggioGlyphMark(d, x, y, col, row, c, true); };
        case 67:
            if (!toccata) return nullptr;
            return [](TDrawEngine* d, float x, float y, C& c, int col, int) { DrawTrillWaveGlyphs(d, x, y, col, c, true); };
        case 68:
            if (!toccata) return nullptr;
            return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawArpeggioGlyphMark(d, x, y, col, row, c, true); };
        case 69: case 70:
            if (!toccata) return nullptr;
            return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawGlissGlyphMark(d, x, y, col, row, c, kind == 70); };
        case 71: case 73:
            return [kind](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawStaffBraceMark(d, x, y, col, row, c, kind == 71); };
        case 74: case 75: case 76: case 77:
            return [kind](TDrawEngine* d, float x, float, C& c, int col, int row) { DrawOctaveLineMark(d, x, col, row, c, kind - 74, false); };
        case 82: case 83: case 84: case 85:
            return [kind](TDrawEngine* d, float x, float, C& c, int col, int row) { DrawOctaveLineMark(d, x, col, row, c, kind - 82, true); };
        case 78: case 79: case 80:
            return [](TDrawEngine* d, float x, float, C& c, int col, int row) { DrawVoltaMark(d, x, col, row, c); };
        case 81:
            if (western)
                return [](TDrawEngine* d, float x, float, C& c, int col, int row) { DrawWestSlurMark(d, x, col, row, c, false); };
            return [](TDrawEngine* d, float x, float y, C&, int col, int row) { DrawConnectSlur(d, x, y, col, row, 0, 0); };
        case 86:
            if (western)
                return [](TDrawEngine* d, float x, float, C&, int col, int row) { DrawWestTupletMark(d, x, col, row, false); };
            return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawBracketMark(d, x, y, c, 0, col, row, 2); };
        case 87: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawMultiRestMark(d, x, y, c, col, row); };
        case 88: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawRingBracketMark(d, x, y, c, col, row); };
        case 91: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHalfArrowMark(d, x, y, col, row, c, 1); };
        case 92: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHalfArrowMark(d, x, y, col, row, c, 0); };
        case 93: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawBarBracketMark(d, col, row, x, y, c); };
        case 95: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawSquareBracketMark(d, x, y, col, row, c); };
        case 96: return [](TDrawEngine* d, float x, float y, C& c, int col, int row) { DrawHookedLineMark(d, x, y, col, row, c); };
        default: return nullptr; // 11..19 and 32..37: no mark
        }
    };
    for (bool toccata : {true, false}) {
        TMusicFonts fonts(true, toccata);
        for (bool western : {false, true}) {
            // each draw on a fresh page, so no canvas state carries over
            const auto page = [&](TViewFixture& f, int kind) -> TCell& {
                f.Row(kRow, western ? "&G W:3 W:3 W:3 W:3 W:3 W:3 W:3" : "1 2 3 4 5 6 7 1");
                TCell& c = f.At(kCol, kRow);
                // A hairpin a note carries stands over the notes (the window
                // tests measure it); kept in a blank cell it is drawn from its
                // cell's own place.
                if (kind >= 7 && kind <= 10)
                    ResetCell(c);
                c.markType = kind;
                c.iEnd = 6;
                c.jEnd = 3;
                return c;
            };
            std::map<std::string, int> seen; // picture -> first kind that drew it
            for (int kind = 1; kind <= 99; ++kind) {
                const std::string where = "kind " + std::to_string(kind) + (western ? " western" : " jianpu") +
                                          (toccata ? " toccata" : "");
                TViewFixture fx(12, 6);
                page(fx, kind);
                Draw(fx);
                const std::string viaDispatcher = fx.canvas.Dump();
                const TDirect direct = expectedFor(kind, western, toccata);
                if (!direct) {
                    EXPECT_EQ(fx.canvas.size(), 0u) << where;
                    continue;
                }
                TViewFixture other(12, 6);
                TCell& c = page(other, kind);
                SetPenColor(other.view.DrawEngine.CurColor);
                direct(&other.view.DrawEngine, kX, kY, c, kCol, kRow);
                EXPECT_FALSE(viaDispatcher.empty()) << where;
                EXPECT_EQ(viaDispatcher, other.canvas.Dump()) << where;
                // kinds of one drawer differ by their variant: no two rows draw
                // the same picture, except those the table makes alike (26 and
                // 31; 38, 97 and 65 without "Toccata"; 66 and 68 with it)
                const auto [it, fresh] = seen.emplace(viaDispatcher, kind);
                const std::set<std::pair<int, int>> alike = {{26, 31}, {38, 65}, {38, 97}, {66, 68}};
                if (!fresh) {
                    EXPECT_TRUE(alike.count({it->second, kind})) << where << " draws what kind " << it->second << " draws";
                }
            }
        }
    }
}

TEST(BraceMarks, GrandStaffBraceImageAndRepeatDots) {
    TMusicFonts fonts(true, true);
    // over 7 rows or more the brace is the "Brace2" picture stretched over the
    // rows; below that two music-font glyphs
    for (auto [rows, picture] : {std::pair{3, false}, std::pair{6, false}, std::pair{7, true}, std::pair{8, true}}) {
        TViewFixture fx(12, 10);
        TCell& c = fx.At(0, 0) = TScoreFixture::Cell("~{mark=73}");
        c.jEnd = rows;
        DrawLongSymbol(&fx.view.DrawEngine, 60.0f, 50.0f, c, 0, 0);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::StretchDraw), picture ? 1 : 0) << rows;
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::TextOut), picture ? 0 : 2) << rows;
        if (picture) {
            const TRect r = fx.canvas.Last(TCanvasOp::StretchDraw)->RectArg();
            EXPECT_EQ(r.Top, 50);
            EXPECT_EQ(r.Bottom, 50 + 40 * (rows + 1)) << "to the end row's bottom";
        }
    }
    // repeat dots: two per Jianpu music row of the span, only with option 0x40
    // and only when the brace starts on a Jianpu music row (four sounding
    // notes or more)
    struct Case {
        const char* startRow;
        uint32_t option;
        int dots;
    };
    for (const Case& k : {Case{"~ 1 2 3 4 5", 0x40, 4}, Case{"~ 1 2 3 4 5", 0, 0}, Case{"~ 1 2", 0x40, 0}, Case{"&G W:3 W:4", 0x40, 0}}) {
        TViewFixture fx(12, 6);
        fx.Row(1, k.startRow);
        fx.Row(2, "&G W:3 W:4"); // a Western row inside the span: no dots
        fx.Row(3, "~ 5 6 7 1 2");
        TCell& c = fx.At(0, 1);
        c.markType = 73;
        c.jEnd = 3;
        c.option |= k.option;
        fx.canvas.Clear();
        DrawLongSymbol(&fx.view.DrawEngine, 60.0f, 90.0f, c, 0, 1);
        TViewFixture bare(12, 6);
        bare.Row(1, k.startRow);
        bare.Row(2, "&G W:3 W:4");
        bare.Row(3, "~ 5 6 7 1 2");
        TCell& b = bare.At(0, 1);
        b.markType = 73;
        b.jEnd = 3;
        DrawLongSymbol(&bare.view.DrawEngine, 60.0f, 90.0f, b, 0, 1);
        EXPECT_EQ(static_cast<int>(fx.canvas.size()) - static_cast<int>(bare.canvas.size()), k.dots)
            << k.startRow << " " << k.option << "\n" << fx.canvas.Dump();
    }
}

namespace {

// Row 2 of the spanning-mark pages below: a staff's header, an empty cell,
// the note that carries the mark at column 2 (at staff position `pos`, with
// `keys`) and four notes after it, then `after` (the row's cells after them,
// which may begin with the last note's keys).
constexpr int kNoteRow = 2, kNoteCol = 2;
std::string StaffRowWithMarkedNote(const std::string& header, int pos, const std::string& keys,
                                   const std::string& after) {
    return header + " ~ W:3@" + std::to_string(pos) + "{" + keys + "} W:3@1 W:3@0 W:3@1 W:3@2" + after;
}

// The page `fill` writes, seen as `look` (OffsetInk): the ink of the marked
// note's head, and all its other ink (its marks: arcs and dotted lines are
// drawn in strokes narrower than a column), their words too or not.
TOffsetInk MarkedNoteInk(const std::function<void(TViewFixture&)>& fill, const TOffsetLook& look,
                         bool marksWords = true) {
    return OffsetInk(
        fill, look,
        [](const TInkItem& it, int) {
            return it.row == kNoteRow && it.col == kNoteCol && it.piece == TNotePiece::Head;
        },
        [marksWords](const TInkItem& it, int) {
            return it.row == kNoteRow && it.col == kNoteCol && it.piece == TNotePiece::None &&
                   (marksWords || it.what.rfind("text", 0) != 0);
        });
}

// The white, in staff spaces, between the hairpin a note of column `start`
// of row 2 carries (its cell's lines longer than a column) and the ink of the
// items `other` picks (given the wedge's test, to leave it out), on a page
// whose row 2 holds `row`: on the screen at zoom 1 and 2 and printed.
void CheckHairpinClear(const char* what, const char* row, int start, const char* from,
                       const std::function<bool(const TInkItem&, int cellW, bool wedge)>& other) {
    struct Look {
        const char* name;
        int kind;
        double zoom;
    };
    TViewFixture fx(14, 4);
    fx.Row(2, row);
    for (const Look& look : {Look{"zoom 1", 0, 1.0}, Look{"zoom 2", 0, 2.0}, Look{"printed", 1, 2.55}}) {
        SCOPED_TRACE(std::string(what) + ", " + look.name);
        fx.view.OutputKind = look.kind;
        FitPaintBox(fx.view, 14, 4, look.zoom);
        const TInkProbe probe(fx.view);
        const int cellW = fx.view.GetCellWidth();
        auto wedge = [&](const TInkItem& it) {
            return it.row == 2 && it.col == start && (it.what == "Polyline" || it.what == "LineTo") &&
                   it.box.width() > cellW;
        };
        const std::vector<QPoint> hairpin = InkOf(probe, wedge);
        const std::vector<QPoint> ink =
            InkOf(probe, [&](const TInkItem& it) { return other(it, cellW, wedge(it)); });
        ASSERT_FALSE(hairpin.empty());
        ASSERT_FALSE(ink.empty());
        const double space = fx.view.GetCellHeight() / 4.0;
        const double clear = Clearance(hairpin, ink) / space;
        tqtest::Figures("%s, %s: hairpin to the %s %.2f space\n", what, look.name, from, clear);
        EXPECT_GE(clear, 0.35);
    }
    fx.view.OutputKind = 0;
}

} // namespace

// A hairpin a note carries stands over the notes it spans, a half space (an
// eighth of a row) clear of their ink, whatever its kind and opening: on the
// screen at zoom 1 and 2 and printed. Over ledger notes of a staff, and over
// ringed Jianpu digits with two octave dots (which the drawing stands higher
// than plain ones), each with a closing wedge and an open one, its legs wide
// apart (the open one's wide end reaches twice its half opening below its
// middle line: it was counted once and ran into the notes).
TEST(HairpinMark, StandsClearOfTheNotesItSpans) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct Case {
        const char* what;
        const char* row;
    };
    const Case cases[] = {
        {"closing over ledger notes", "&G/0{iEnd=12} ~ W:3@-8{mark=8,hadj=2,iEnd=6} W:3@-6 W:3@-9 W:3@-7 W:3@-8 |"},
        {"open over ledger notes", "&G/0{iEnd=12} ~ W:3@-8{mark=9,hadj=2,iEnd=6} W:3@-6 W:3@-9 W:3@-7 W:3@-8 |"},
        {"closing over ringed digits", "\"1=C\" 1''{attr=0x10,mark=8,hadj=2,iEnd=5} 2''{attr=0x10} 3''{attr=0x10} "
                                       "5''{attr=0x10} |"},
        {"open over ringed digits", "\"1=C\" 1''{attr=0x10,mark=10,hadj=2,iEnd=5} 2''{attr=0x10} 3''{attr=0x10} "
                                    "5''{attr=0x10} |"},
    };
    for (const Case& c : cases) {
        const int start = c.row[0] == '&' ? 2 : 1;
        CheckHairpinClear(c.what, c.row, start, "notes", [&](const TInkItem& it, int, bool wedge) {
            return it.row == 2 && it.col >= start && it.col <= start + 4 && it.kind != TInkClass::Under && !wedge;
        });
    }
}

// A hairpin a Jianpu note carries under a slur over the same notes stands
// over the slur's ink, a third of a space clear of it at least, where the
// slur rises higher over notes with two octave dots (lifted over the dots) as
// where it stays low over plain digits: a three-point slur and an elliptic
// tie, a closing and an open wedge, on the screen at zoom 1 and 2 and
// printed. Taken to reach a tenth of a row above the row's top whatever it
// stood over, the slur over dotted notes ran 0.04 to 0.1 space into the wedge.
TEST(HairpinMark, StandsClearOfTheSlurOverItsNotes) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct Case {
        const char* what;
        const char* row;
    };
    const Case cases[] = {
        {"closing under a slur over dotted notes",
         "\"1=C\" 1''{mark=81,iEnd=7} 2''{mark=8,hadj=2,iEnd=5} 3'' 5'' 6'' 1'' |"},
        {"open under a tie over dotted notes",
         "\"1=C\" 1''{mark=1,iEnd=7} 2''{mark=10,hadj=2,iEnd=5} 3'' 5'' 6'' 1'' |"},
        {"closing under a slur over plain digits", "\"1=C\" 1{mark=81,iEnd=7} 2{mark=8,hadj=2,iEnd=5} 3 5 6 1 |"},
    };
    for (const Case& c : cases) {
        constexpr int slur = 1, start = 2;
        CheckHairpinClear(c.what, c.row, start, "slur", [&](const TInkItem& it, int cellW, bool) {
            return it.row == 2 && it.col == slur && it.box.width() > 2 * cellW;
        });
    }
}

// A spanning mark moves with the writer's offset of the note that carries it
// (its xAdj) as far as the page moves that note: its end as far as its
// start, whatever the mark and whatever step the page moves cells by a unit
// of their offset (the end had moved by its own tenth of a row, or a tenth
// or a fifth of a column, a unit: a hooked line ended a space and a half
// short of where it belonged four units on). A slur or a tuplet bracket
// stands at its notes: with both moved alike it moves as far as they do (its
// ends had moved a fifth of a column a unit, two thirds of the way on rows
// stretched half as high again). A vertical arrow and a brace stand at their
// note all along: each had moved by its own step on top of the page's (a
// fifth of a column a unit, twice as far as its note; a hundredth of a
// column, 0.4 space off twenty units on). So does a multi-measure rest, which
// had moved a second time by a twentieth of a column a unit.
TEST(SpanningMarks, EndMovesWithTheOffsetOfTheirNote) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* mark; // the mark's keys on the note that carries it
        bool endNoteToo;  // the end note is moved by the same offset
        int units = 4;    // how far the note is moved
    };
    const TCase cases[] = {
        {"hairpin", "mark=8,hadj=2", false},
        {"bracket", "mark=4", false},
        {"line", "mark=52", false},
        {"hooked line", "mark=96", false},
        {"curved arrow", "mark=22,jEnd=2", false},
        {"hook arrow", "mark=24", false},
        {"ring bracket", "mark=88", false},
        {"octave line", "mark=74", false},
        {"octave line, two octaves below", "mark=84", false},
        {"volta", "mark=78", false},
        {"slur", "mark=1", true},
        {"tuplet bracket", "mark=86", true},
        {"vertical arrow", "mark=43,jEnd=3", false},
        {"vertical arrow with strokes", "mark=46,jEnd=3", false},
        {"system brace", "mark=30,jEnd=3", false, 20},
        {"multi-measure rest", "mark=87", false},
    };
    // A staff of full size, and a run of small notes (to the row's end, or
    // ending before it): a note there moves by the step at its size.
    struct TStaff {
        const char* what;
        const char* header;
        float size;
    };
    const TStaff staves[] = {
        {"full size", "&G{iEnd=12}", 1.0f},
        {"small notes to the row's end", "&G{dur=32,iEnd=13}", 0.7f},
        {"small notes, a run ending before the row's end", "&G{dur=32,iEnd=10}", 0.7f},
    };
    for (const TStaff& staff : staves) {
    SCOPED_TRACE(staff.what);
    ForEachOffsetLook([&](const TOffsetLook& look) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.what);
            // The left of the note's head and the right of the mark's ink,
            // with the note moved by `units`.
            auto drawn = [&](int units) {
                const std::string x = "x=" + std::to_string(units);
                return MarkedNoteInk(
                    [&](TViewFixture& fx) {
                        fx.Row(kNoteRow, StaffRowWithMarkedNote(staff.header, 2, std::string(c.mark) + ",iEnd=6," + x,
                                                                (c.endNoteToo ? "{" + x + "}" : "") + " |"));
                    },
                    look);
            };
            const TOffsetInk still = drawn(0), moved = drawn(c.units);
            const double space = still.space;
            const double note = (moved.note.left() - still.note.left()) / space;
            const double start = (moved.mark.left() - still.mark.left()) / space;
            const double end = (moved.mark.right() - still.mark.right()) / space;
            tqtest::Figures("%s, %s, %s: note moved %.2f space, the mark's start %.2f, its end %.2f\n", c.what,
                            staff.what, look.Name().c_str(), note, start, end);
            EXPECT_NEAR(note, 4.0 * c.units * CellOffsetRows() * staff.size, 0.15);
            // Arcs land on whole pixels of their own: a pixel and a half, or
            // a tenth of a space printed.
            const double near = std::max(1.5 / space, 0.1);
            EXPECT_NEAR(start, note, near);
            EXPECT_NEAR(end, note, near);
        }
    });
    }
}

// A spanning mark a note of a staff carries moves down with the note when
// the writer moves it down (its yAdj, the steps of its position): its start
// and its far end (on its row or a later one) as far as the note, at the
// size of the note's staff, on the screen at zoom 1 and 2 and printed, on
// rows of their height and stretched. In a run of small notes that ends
// before the row does, the marks moved by the full-size step, 2 spaces for
// the note's 1.4 four steps down; before a run of small notes that reaches
// the row's end, a note of full size had its marks moved by the small step,
// 1.4 spaces for its 2.
TEST(SpanningMarks, MoveDownAsFarAsTheirNoteAtTheSizeOfItsStaff) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* mark; // the mark's keys on the note that carries it
    };
    const TCase cases[] = {
        {"bracket", "mark=4,iEnd=6"},
        {"line", "mark=52,iEnd=6"},
        {"trill line", "mark=38,iEnd=6"},
        {"octave line", "mark=74,iEnd=6"},
        {"vertical arrow to a later row", "mark=43,jEnd=3"},
        {"box to a later row", "mark=53,iEnd=4,jEnd=3"},
        {"curly brace to a later row", "mark=28,iEnd=4,jEnd=3"},
        {"zig-zag to a later row", "mark=26,iEnd=6,jEnd=3"},
    };
    // The note at column 2, moved from the fourth line down to the second
    // line (four steps); the row's cells after the note's measure.
    struct TStaff {
        const char* what;
        const char* header;
        const char* after;
        float size; // the note's
    };
    const TStaff staves[] = {
        {"full size", "&G{iEnd=12}", " |", 1.0f},
        {"small notes to the row's end", "&G{dur=32,iEnd=13}", " |", 0.7f},
        {"small notes, a run ending before the row's end", "&G{dur=32,iEnd=7}", " | W:3@1 W:3@0 |", 0.7f},
        {"full size, small notes after it to the row's end", "&G{iEnd=13}", " | &G{dur=32,iEnd=13} W:3@1 |", 1.0f},
    };
    constexpr int kSteps = 4;
    for (const TStaff& staff : staves) {
        SCOPED_TRACE(staff.what);
        ForEachOffsetLook([&](const TOffsetLook& look) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(c.what);
                auto drawn = [&](int pos) {
                    return MarkedNoteInk(
                        [&](TViewFixture& fx) {
                            fx.Row(kNoteRow, StaffRowWithMarkedNote(staff.header, pos, c.mark, staff.after));
                        },
                        look);
                };
                const TOffsetInk still = drawn(-2), moved = drawn(-2 + kSteps);
                ASSERT_FALSE(still.note.isEmpty());
                ASSERT_FALSE(still.mark.isEmpty());
                const double space = still.space;
                const double note = (moved.note.top() - still.note.top()) / space;
                const double top = (moved.mark.top() - still.mark.top()) / space;
                const double bottom = (moved.mark.bottom() - still.mark.bottom()) / space;
                tqtest::Figures("%s, %s, %s: note moved down %.2f space, the mark's top %.2f, its bottom %.2f\n", c.what,
                                staff.what, look.Name().c_str(), note, top, bottom);
                EXPECT_NEAR(note, 0.5 * kSteps * staff.size, 0.15);
                const double near = std::max(1.5 / space, 0.1);
                EXPECT_NEAR(top, note, near);
                EXPECT_NEAR(bottom, note, near);
            }
        });
    }
}

// A slur over Jianpu notes ends as far on as the writer's offset moves the
// note that carries it, at whatever step the page moves cells by a unit of
// their offset: its end had moved by its own tenth of a row a unit, half as
// far as the note at twice the step.
TEST(SpanningMarks, JianpuSlurEndMovesWithTheOffsetOfItsNote) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kStart = 1, kUnits = 4;
    ForEachOffsetLook([&](const TOffsetLook& look) {
        for (const char* kind : {"1", "81"}) {
            SCOPED_TRACE(std::string("mark ") + kind);
            auto drawn = [&](int units) {
                return OffsetInk(
                    [&](TViewFixture& fx) {
                        fx.Row(2, std::string("\"1=C\" 1{mark=") + kind +
                                      ",iEnd=6,x=" + std::to_string(units) + "} 2 3 5 6 1 2 |");
                    },
                    look,
                    [](const TInkItem& it, int) {
                        return it.row == 2 && it.col == kStart && it.what.rfind("text", 0) == 0;
                    },
                    [](const TInkItem& it, int cellW) {
                        return it.row == 2 && it.col == kStart && it.box.width() > 2 * cellW;
                    });
            };
            const TOffsetInk still = drawn(0), moved = drawn(kUnits);
            ASSERT_FALSE(still.note.isEmpty());
            ASSERT_FALSE(still.mark.isEmpty());
            const double space = still.space;
            const double note = (moved.note.left() - still.note.left()) / space;
            const double end = (moved.mark.right() - still.mark.right()) / space;
            tqtest::Figures("Jianpu slur %s, %s: note moved %.2f space, the slur's end %.2f\n", kind,
                            look.Name().c_str(), note, end);
            EXPECT_NEAR(note, 4.0 * kUnits * CellOffsetRows(), 0.15);
            // The curve is drawn in straight pieces between points rounded
            // to pixels: its right end moves by whole pixels of its own.
            EXPECT_NEAR(end, note, 0.1);
        }
    });
}

// A mark that reaches from a note down to a later row (an arrow, a line, a
// brace, a box, a wave) moves down with the writer's offset of that note (its yAdj)
// as far as the page moves the note, at its far end as at its start; an
// octave line or a volta over the note moves with it whole. On a staff a unit
// is an eighth of a row, on Jianpu rows the page's step for an offset. Each
// had moved its far end (or, for the octave line and the volta, the whole
// mark) by its own tenth of a row a unit: a fifth short of the note on a
// staff, half short at twice the step; the bar bracket had moved its top a
// second time and its bar's foot not at all; a wave's far end moved as the
// other marks' did, where its start moved by an eighth of a row (0.125 Y).
// Western notes on a row without a staff move by the staff's eighth of a row
// all the same, and their marks with them: these had moved by the tenth of a
// row of a cell off a staff (1.6 spaces for the note's 2 four units down, 3.2
// at twice the step).
TEST(SpanningMarks, FarEndMovesDownWithTheOffsetOfItsNote) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* keys;        // the mark's keys on the note at column 2 of row 1
        bool barOnStaff = false; // on Western notes it also draws a bar line there, which stays
        bool jianpu = true;      // drawn on Jianpu notes too
    };
    const TCase cases[] = {
        {"vertical arrow", "mark=43"},
        {"vertical arrow with strokes", "mark=46"},
        {"curved arrow", "mark=22"},
        {"two curved arrows", "mark=59"},
        {"straight line", "mark=63"},
        {"dashed vertical line", "mark=64"},
        {"slant arrow", "mark=20"},
        {"hatched slant arrow", "mark=49"},
        {"slash strokes", "mark=48"},
        {"box", "mark=53"},
        {"bar bracket", "mark=93", true},
        {"curly brace", "mark=28"},
        {"start bracket", "mark=29", true},
        {"system brace", "mark=30", true},
        {"staff brace", "mark=71", true},
        {"octave line", "mark=74"},
        {"volta", "mark=78"},
        {"zig-zag", "mark=26,iEnd=6"},
        {"zig-zag with an arrow", "mark=27,iEnd=6", false, false},
        {"glissando glyphs", "mark=69,iEnd=6"},
    };
    constexpr int kStart = 2, kUnits = 4; // the note: column kStart of row kRow
    // The notes: on a staff, Western notes on a row without one (which the
    // page moves by the staff's step all the same), Jianpu notes.
    enum TNotes { kOnStaff, kWestOffStaff, kJianpu };
    const char* const notesWhat[] = {"on a staff", "Western notes off a staff", "on Jianpu notes"};
    for (TNotes notes : {kOnStaff, kWestOffStaff, kJianpu}) {
        const bool staff = notes == kOnStaff;
        const bool west = notes != kJianpu;
        SCOPED_TRACE(notesWhat[notes]);
        ForEachOffsetLook([&](const TOffsetLook& look) {
            for (const TCase& c : cases) {
                if (!staff && !c.jianpu)
                    continue;
                SCOPED_TRACE(c.what);
                const auto isNote = [&](const TInkItem& it, int cellW) {
                    return west ? it.piece == TNotePiece::Head
                                : it.what.rfind("text", 0) == 0 && it.box.width() <= cellW;
                };
                auto drawn = [&](int units) {
                    const std::string keys =
                        std::string("{iEnd=4,") + c.keys + ",jEnd=2,y=" + std::to_string(units) + "}";
                    const std::string westNotes = " ~ W:3@2" + keys + " W:3@1 W:3@0 W:3@1 |";
                    const std::string row = notes == kOnStaff       ? "&G{iEnd=12}" + westNotes
                                            : notes == kWestOffStaff ? "~" + westNotes
                                                                     : "\"1=C\" ~ 1" + keys + " 2 3 5 6 |";
                    return OffsetInk([&](TViewFixture& fx) { fx.Row(kRow, row); }, look,
                                     [&](const TInkItem& it, int cellW) {
                                         return it.row == kRow && it.col == kStart && isNote(it, cellW);
                                     },
                                     [&](const TInkItem& it, int cellW) {
                                         return it.row == kRow && it.col == kStart &&
                                                it.piece == TNotePiece::None && !isNote(it, cellW);
                                     });
                };
                const TOffsetInk still = drawn(0), moved = drawn(kUnits);
                ASSERT_FALSE(still.note.isEmpty());
                ASSERT_FALSE(still.mark.isEmpty());
                const double space = still.space;
                const double note = (moved.note.top() - still.note.top()) / space;
                const double top = (moved.mark.top() - still.mark.top()) / space;
                const double bottom = (moved.mark.bottom() - still.mark.bottom()) / space;
                tqtest::Figures("%s %s, %s: note moved down %.2f space, the mark's top %.2f, its bottom %.2f\n",
                                c.what, notesWhat[notes], look.Name().c_str(), note, top, bottom);
                const double rows = west ? kWestYAdjRows : CellOffsetRows();
                EXPECT_NEAR(note, 4.0 * kUnits * rows, 0.15);
                // Slanted strokes and heads land on whole pixels of their
                // own: a pixel and a half, or a tenth of a space printed.
                const double near = std::max(1.5 / space, 0.1);
                if (!(west && c.barOnStaff)) {
                    EXPECT_NEAR(top, note, near);
                }
                EXPECT_NEAR(bottom, note, near);
            }
        });
    }
}

// Measures each case's mark on staves of full size and on each of
// `staves`, on the screen at zoom 1 and 2 and printed, and hands both to
// `check` with how near they must come: two pixels and a half, or 0.15 space
// printed (the head and the mark each land on whole pixels, pens keep their
// width and text stands on whole points).
template <class Cases, class Staff, class Staves, class Measured, class Check>
void AgainstFullSize(const Cases& cases, const Staff& full, const Staves& staves, Measured measured, Check check) {
    for (const TOffsetLook& look : PlainOffsetLooks()) {
        SCOPED_TRACE(look.name);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const auto want = measured(full, c, look);
            const double near = std::max(2.5 / want.space, 0.15);
            for (const Staff& staff : staves) {
                SCOPED_TRACE(staff.what);
                check(c, staff, look, measured(staff, c, look), want, near);
            }
        }
    }
}

// A spanning mark a note of a staff carries is drawn at the size of that
// note's staff, whatever size the row's last cells leave the drawing at: its
// ink stands off the note's head as far as on a staff of full size, times the
// size of the note's staff, on the screen at zoom 1 and 2 and printed. A note
// of full size before a run of small notes to the row's end had its hairpin
// drawn small (its wide end 1.2 spaces open for 1.6) and its octave line and
// volta placed by rows 0.7 high, 1.4 to 2 spaces too high at row 2 (an octave
// line below the staff 4 spaces); a small note's octave line on a row of small
// notes stood 2.4 spaces too high; in a run of small notes that ends before
// the row does, the marks were drawn at full size. Their lines and hooks are
// measured here, their words below.
TEST(SpanningMarks, DrawnAtTheSizeOfTheirNotesStaff) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* mark; // the mark's keys on the note that carries it
    };
    const TCase cases[] = {
        {"closing hairpin", "mark=8,hadj=2,iEnd=6"},
        {"open hairpin", "mark=10,hadj=2,iEnd=6"},
        {"octave line", "mark=74,iEnd=6"},
        {"octave line below", "mark=76,iEnd=6"},
        {"bracket", "mark=4,iEnd=6"},
        {"volta", "mark=78,iEnd=6"},
    };
    // The note at column 2 of row 2, carrying the mark; the rows around it.
    struct TStaff {
        const char* what;
        const char* header;
        const char* after;     // the row's cells after the note's measure
        const char* rowAbove;  // row 1
        float size;            // the note's staff's
    };
    const TStaff full{"full size", "&G{iEnd=13}", " |", "", 1.0f};
    const TStaff staves[] = {
        {"full size, small notes after it to the row's end", "&G{iEnd=13}", " | &G{dur=32,iEnd=13} W:3@1 |", "",
         1.0f},
        {"full size, small notes to the end of the row above", "&G{iEnd=13}", " |",
         "&G{dur=32,iEnd=13} ~ W:3@1 W:3@0 |", 1.0f},
        {"small notes to the row's end", "&G{dur=32,iEnd=13}", " |", "", 0.7f},
        {"small notes, a run ending before the row's end", "&G{dur=32,iEnd=7}", " | W:3@1 W:3@0 |", "", 0.7f},
    };
    // The mark's ink off the note's head, top and bottom, in spaces of a
    // staff of full size, and that space in pixels.
    struct TOff {
        double top, bottom, space;
    };
    auto measured = [&](const TStaff& staff, const TCase& c, const TOffsetLook& look) {
        const TOffsetInk ink = MarkedNoteInk(
            [&](TViewFixture& fx) {
                fx.Row(kNoteRow - 1, staff.rowAbove);
                fx.Row(kNoteRow, StaffRowWithMarkedNote(staff.header, 2, c.mark, staff.after));
            },
            look, false);
        EXPECT_FALSE(ink.note.isEmpty());
        EXPECT_FALSE(ink.mark.isEmpty());
        return TOff{(ink.mark.top() - ink.note.top()) / ink.space, (ink.mark.bottom() - ink.note.top()) / ink.space,
                    ink.space};
    };
    AgainstFullSize(cases, full, staves, measured,
                    [](const TCase& c, const TStaff& staff, const TOffsetLook& look, const TOff& got,
                       const TOff& want, double near) {
                        tqtest::Figures("%s, %s, %s: the mark's top %.2f space off the head (full size %.2f), its "
                                        "bottom %.2f (%.2f)\n",
                                        c.what, staff.what, look.name, got.top, want.top, got.bottom, want.bottom);
                        EXPECT_NEAR(got.top, staff.size * want.top, near);
                        EXPECT_NEAR(got.bottom, staff.size * want.bottom, near);
                    });
}

// The words of a spanning mark a note of a staff carries (an octave line's
// "8va", a volta's number, a tuplet bracket's number) are drawn at the size
// of the note's staff, as its lines are: their ink is as high as on a staff
// of full size times the staff's size, and it stands off the note's head, and
// off the mark's line across (the octave line's dots after its words, the
// volta's hook before its number), as far times that size; on the screen at
// zoom 1 and 2 and printed. The words had kept their full size on a staff of
// size 0.7: 1.3 spaces high where 0.9 is wanted (a tuplet's number 1.1 for
// 0.8), an octave line's and a volta's words reaching 0.4 space further down
// toward the head, a tuplet's number 0.4 space further up; the octave line's
// dots stood 0.6 space on from its words (0.4 wanted), a volta's number 0.4
// space in from its hook (0.3).
TEST(SpanningMarks, WordsDrawnAtTheSizeOfTheirNotesStaff) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    enum TAcross { kNone, kLineAfterWords, kWordsAfterLine };
    struct TCase {
        const char* what;
        const char* mark; // the mark's keys on the note that carries it
        TAcross across;   // where the mark's line stands across from its words
    };
    const TCase cases[] = {
        {"octave line", "mark=74,iEnd=6", kLineAfterWords},
        {"octave line below", "mark=76,iEnd=6", kLineAfterWords},
        {"two octaves up", "mark=82,iEnd=6", kLineAfterWords},
        {"first volta", "mark=78,iEnd=6", kWordsAfterLine},
        {"second volta", "mark=80,iEnd=6", kWordsAfterLine},
        {"tuplet bracket", "mark=86,iEnd=4", kNone},
    };
    struct TStaff {
        const char* what;
        const char* header;
        const char* after; // the row's cells after the note's measure
        float size;        // the note's staff's
    };
    const TStaff full{"full size", "&G{iEnd=13}", " |", 1.0f};
    const TStaff staves[] = {
        {"small notes to the row's end", "&G{dur=32,iEnd=13}", " |", 0.7f},
        {"small notes, a run ending before the row's end", "&G{dur=32,iEnd=7}", " | W:3@1 W:3@0 |", 0.7f},
    };
    // The words' ink: its height, its top and bottom off the note's head and
    // its white across to the mark's line, in spaces of a staff of full size.
    struct TWords {
        double height, top, bottom, across, space;
    };
    auto measured = [&](const TStaff& staff, const TCase& c, const TOffsetLook& look) {
        const auto fill = [&](TViewFixture& fx) {
            fx.Row(kNoteRow, StaffRowWithMarkedNote(staff.header, 2, c.mark, staff.after));
        };
        const auto head = [](const TInkItem& it, int) {
            return it.row == kNoteRow && it.col == kNoteCol && it.piece == TNotePiece::Head;
        };
        const auto ofMark = [](bool words) {
            return [words](const TInkItem& it, int) {
                return it.row == kNoteRow && it.col == kNoteCol && it.piece == TNotePiece::None &&
                       (it.what.rfind("text", 0) == 0) == words;
            };
        };
        const TOffsetInk words = OffsetInk(fill, look, head, ofMark(true));
        const TOffsetInk line = OffsetInk(fill, look, head, ofMark(false));
        EXPECT_FALSE(words.note.isEmpty());
        EXPECT_FALSE(words.mark.isEmpty());
        EXPECT_FALSE(line.mark.isEmpty());
        const double space = words.space;
        double across = 0.0;
        if (c.across == kLineAfterWords)
            across = (line.mark.left() - words.mark.right() - 1) / space;
        else if (c.across == kWordsAfterLine)
            across = (words.mark.left() - line.mark.left()) / space;
        return TWords{words.mark.height() / space, (words.mark.top() - words.note.top()) / space,
                      (words.mark.bottom() - words.note.top()) / space, across, space};
    };
    AgainstFullSize(cases, full, staves, measured,
                    [](const TCase& c, const TStaff& staff, const TOffsetLook& look, const TWords& got,
                       const TWords& want, double near) {
                        tqtest::Figures("%s, %s, %s: words %.2f space high (full size %.2f), top %.2f off the head "
                                        "(%.2f), bottom %.2f (%.2f), %.2f across to the line (%.2f)\n",
                                        c.what, staff.what, look.name, got.height, want.height, got.top, want.top,
                                        got.bottom, want.bottom, got.across, want.across);
                        EXPECT_NEAR(got.height, staff.size * want.height, near);
                        EXPECT_NEAR(got.top, staff.size * want.top, near);
                        EXPECT_NEAR(got.bottom, staff.size * want.bottom, near);
                        EXPECT_NEAR(got.across, staff.size * want.across, near);
                    });
}

// A bracket over two staves, one of them drawn at size 0.7 beside one of full
// size, reaches from the top line of the upper staff to the bottom line of
// the lower one, as over two staves of full size, on the screen at zoom 1 and
// 2 and printed: the start bracket with and without its bar, the system
// bracket with its curled ends as far past the lines (the system's bracket,
// not the small staff's). Rows stand a full row apart whatever the staff's
// size. A bracket on a small staff placed the lower staff by rows 0.7 high
// and ended 3.6 spaces short of its bottom line (the system bracket's curl
// 3.8, its top curl 0.1 to 0.25 space lower); one over a small staff under a
// full one ended on the foot of the small staff's row, 1.2 spaces under its
// bottom line.
TEST(BraceMarks, BracketOverASmallStaffEndsAtTheStavesOuterLines) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int kind;
    };
    const TCase cases[] = {{"start bracket with its bar", 29}, {"start bracket", 72}, {"system bracket", 30}};
    struct TStaves {
        const char* what;
        const char* upper; // the headers of rows 0 and 2
        const char* lower;
    };
    const TStaves full{"two staves of full size", "&G{iEnd=13}", "&F{iEnd=13}"};
    const TStaves staves[] = {
        {"a small staff over a full one", "&G{dur=32,iEnd=13}", "&F{iEnd=13}"},
        {"a full staff over a small one", "&G{iEnd=13}", "&F{dur=32,iEnd=13}"},
    };
    // The bracket's ink top off the upper staff's top line and its bottom
    // off the lower staff's bottom line, in spaces of a staff of full size.
    struct TEnds {
        double top, bottom, space;
    };
    auto measured = [&](const TStaves& s, const TCase& c, const TOffsetLook& look) {
        TViewFixture fx(14, 4);
        fx.Row(0, std::string(s.upper) + " ~{mark=" + std::to_string(c.kind) + ",jEnd=2} W:3@4 W:3@4 |");
        fx.Row(2, std::string(s.lower) + " ~ W:3@4 W:3@4 |");
        fx.view.OutputKind = look.kind;
        FitPaintBox(fx.view, 14, 4, look.zoom);
        fx.view.PaintBoxHeight = fx.view.GetPageHeightPx();
        const TInkProbe probe(fx.view);
        tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                std::string("bracket_over_staves_") + s.what + "_" + c.what + "_" + look.name);
        fx.view.OutputKind = 0;
        const auto lines = [](int row) {
            return [row](const TInkItem& it) { return it.row == row && it.col == 0 && it.kind == TInkClass::Under; };
        };
        const QRect upper = InkBox(probe, lines(0)), lower = InkBox(probe, lines(2));
        const QRect mark = InkBox(probe, [](const TInkItem& it) { return it.row == 0 && it.col == 1; });
        EXPECT_FALSE(upper.isEmpty());
        EXPECT_FALSE(lower.isEmpty());
        EXPECT_FALSE(mark.isEmpty());
        const double space = fx.view.GetCellHeight() / 4.0;
        return TEnds{(mark.top() - upper.top()) / space, (mark.bottom() - lower.bottom()) / space, space};
    };
    AgainstFullSize(cases, full, staves, measured,
                    [](const TCase& c, const TStaves& s, const TOffsetLook& look, const TEnds& got,
                       const TEnds& want, double near) {
                        tqtest::Figures("%s, %s, %s: top %.2f space off the top line (two full staves %.2f), bottom "
                                        "%.2f off the bottom line (%.2f)\n",
                                        c.what, s.what, look.name, got.top, want.top, got.bottom, want.bottom);
                        EXPECT_NEAR(got.top, want.top, near);
                        EXPECT_NEAR(got.bottom, want.bottom, near);
                    });
}

// A slur or a tuplet bracket over notes of a staff, which fit their arch and
// their hooks to the notes' heads and stems, stand over them at the size of
// their staff: the edge of the mark toward the heads half a space or less
// above the note's head (0.3 to 0.55 space) on a staff of full size, in a
// run of small notes to the row's end or ending before it, and on a staff of
// full size before a run of small notes to the row's end, on the screen at
// zoom 1 and 2 and printed. Placed by rows of the size the drawing was left
// at, they stood 2.9 spaces above the head on a row whose small notes reach
// its end (rows 0.7 high: row 2 six tenths of a row up) and 3.6 over
// full-size notes before them; drawn at full size over small notes of a run
// ending before the row's end, they ran 0.2 space into the head.
TEST(SpanningMarks, SlurAndTupletBracketStandAtTheirHeadsOnAStaffOfAnySize) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* mark;
    };
    const TCase cases[] = {
        {"slur", "mark=1,iEnd=6"},
        {"tuplet bracket", "mark=86,iEnd=4"},
    };
    struct TStaff {
        const char* what;
        const char* header;
        const char* after;
    };
    const TStaff staves[] = {
        {"full size", "&G{iEnd=13}", " |"},
        {"full size, small notes after it to the row's end", "&G{iEnd=13}", " | &G{dur=32,iEnd=13} W:3@1 |"},
        {"small notes to the row's end", "&G{dur=32,iEnd=13}", " |"},
        {"small notes, a run ending before the row's end", "&G{dur=32,iEnd=7}", " | W:3@1 W:3@0 |"},
    };
    for (const TOffsetLook& look : PlainOffsetLooks()) {
        SCOPED_TRACE(look.name);
        for (const TStaff& staff : staves) {
            SCOPED_TRACE(staff.what);
            for (const TCase& c : cases) {
                SCOPED_TRACE(c.what);
                const TOffsetInk ink = MarkedNoteInk(
                    [&](TViewFixture& fx) {
                        fx.Row(kNoteRow, StaffRowWithMarkedNote(staff.header, 2, c.mark, staff.after));
                    },
                    look, false);
                ASSERT_FALSE(ink.note.isEmpty());
                ASSERT_FALSE(ink.mark.isEmpty());
                const double gap = (ink.note.top() - ink.mark.bottom()) / ink.space;
                tqtest::Figures("%s, %s, %s: the mark's lower edge %.2f space above the head\n", c.what, staff.what,
                                look.name, gap);
                EXPECT_GE(gap, 0.2);
                EXPECT_LE(gap, 0.7);
            }
        }
    }
}

// A text or a symbol on a staff row that carries a spanning mark moves down
// with the writer's offset (its yAdj) by the page's step for a cell that is
// not a note, a tenth of a row a unit, and the mark it carries (its start and
// its far end on a later row) as far: on a staff of full size and in a run of
// small notes to the row's end, on the screen at zoom 1 and 2 and printed, at
// the page's step and twice it. The marks moved by the staff's eighth of a
// row a unit: a quarter further than the text four units down (2 spaces for
// its 1.6), and in the run of small notes by the eighth of a small row (1.4).
TEST(SpanningMarks, OnATextOfAStaffRowMoveDownAsFarAsTheText) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        const char* mark; // the mark's keys on the cell that carries it
    };
    const TCase cases[] = {
        {"hairpin", "mark=8,hadj=2,iEnd=6"},
        {"line", "mark=52,iEnd=6"},
        {"octave line", "mark=74,iEnd=6"},
        {"vertical arrow to a later row", "mark=43,jEnd=2"},
        {"box to a later row", "mark=53,iEnd=4,jEnd=2"},
    };
    struct TCarrier {
        const char* what;
        const char* token; // the cell at column 2, before its keys
        const char* type;  // its cell type, if the token's is not it
    };
    const TCarrier carriers[] = {
        {"text", "\"cresc.\"", ""},
        {"text symbol", "\"p\"", "type=11,"},
        {"symbol", "S:1", ""},
    };
    const char* headers[] = {"&G{iEnd=12}", "&G{dur=32,iEnd=13}"};
    constexpr int kCell = 2, kUnits = 4; // the cell: column kCell of row kRow
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        for (const TCarrier& carrier : carriers) {
            SCOPED_TRACE(carrier.what);
            ForEachOffsetLook([&](const TOffsetLook& look) {
                for (const TCase& c : cases) {
                    SCOPED_TRACE(c.what);
                    auto drawn = [&](int units) {
                        return OffsetInk(
                            [&](TViewFixture& fx) {
                                fx.Row(kRow, std::string(header) + " ~ " + carrier.token + "{" + carrier.type + c.mark +
                                              ",y=" + std::to_string(units) + "} W:3@1 W:3@0 W:3@1 W:3@2 |");
                            },
                            look,
                            [](const TInkItem& it, int) {
                                return it.row == kRow && it.col == kCell && it.what.rfind("text", 0) == 0;
                            },
                            [](const TInkItem& it, int) {
                                return it.row == kRow && it.col == kCell && it.what.rfind("text", 0) != 0;
                            });
                    };
                    const TOffsetInk still = drawn(0), moved = drawn(kUnits);
                    ASSERT_FALSE(still.note.isEmpty());
                    ASSERT_FALSE(still.mark.isEmpty());
                    const double space = still.space;
                    const double text = (moved.note.top() - still.note.top()) / space;
                    const double top = (moved.mark.top() - still.mark.top()) / space;
                    const double bottom = (moved.mark.bottom() - still.mark.bottom()) / space;
                    tqtest::Figures("%s on a %s, %s, %s: moved down %.2f space, the mark's top %.2f, its bottom %.2f\n",
                                    c.what, carrier.what, header, look.Name().c_str(), text, top, bottom);
                    EXPECT_NEAR(text, 4.0 * kUnits * CellOffsetRows(), 0.15);
                    const double near = std::max(1.5 / space, 0.1);
                    EXPECT_NEAR(top, text, near);
                    EXPECT_NEAR(bottom, text, near);
                }
            });
        }
    }
}

// Accidental signs: glyphs, symbol images and the drawn sharp, and the sign
// beside a symbol cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/modTQUtil.h"
#include "platform/gui/TQBitmap.h"
#include "render/modTQDrawAccid.h"
#include "render/modTQDrawJianpu.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQViewFixture.h"

namespace {

// x unit 20, y unit 40.
TCell Cell(uint32_t attr = 0, float size = 1.0f) {
    TCell c;
    c.cellType = ctSymbol;
    c.Attr = attr;
    c.fontSizeR = size;
    return c;
}

} // namespace

TEST(Accidentals, DrawnSharpStrokesAndBars) {
    struct Case {
        int strokes;
        std::vector<TRect> fills; // upright strokes around the centre (100, 100)
    };
    // A = B = 6 pixels (y unit x 0.15); W = 1; half length 9.6; the right stroke
    // stands half the bars' rise higher.
    const std::vector<Case> cases = {
        {2, {{98, 90, 99, 110}, {102, 90, 103, 109}}},
        // one stroke: only the right one, moved left by 0.15 A; B = 4
        {1, {{100, 90, 101, 109}}},
        // three strokes: B = 9, rise 0.6 A, half spacing round(2.7) = 3
        {3, {{97, 90, 98, 110}, {103, 89, 104, 108}, {100, 90, 101, 109}}},
    };
    for (const Case& c : cases) {
        TViewFixture fx;
        const TCell cell = Cell();
        DrawSharpVector(&fx.view.DrawEngine, 100.0f, 100.0f, cell, 1.0f, c.strokes);
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::Polygon), 2) << c.strokes;
        std::vector<TRect> fills;
        for (const TCanvasCall* f : fx.canvas.OfOp(TCanvasOp::FillRect)) {
            fills.push_back(f->RectArg());
            EXPECT_EQ(f->Brush.Color, fx.view.DrawEngine.CurColor);
        }
        EXPECT_EQ(fills, c.fills) << c.strokes << "\n" << fx.canvas.Dump();
        // pen, brush and width left as the other drawers expect
        EXPECT_EQ(fx.canvas.Brush.Style, bsClear);
        EXPECT_EQ(fx.canvas.Pen.Style, psSolid);
        EXPECT_EQ(fx.canvas.Pen.Width, 1);
    }
}

TEST(Accidentals, GlyphsStandAtTheSamePlaceOnScreenAndPrinter) {
    TMusicFonts fonts(true, true);
    using TDrawer = void (*)(TDrawEngine*, float, float, const TCell&, float, TCanvas*);
    struct Case {
        const char* name;
        TDrawer drawer;
        const char* font;
        int code;
        float raise; // y units the printer once raised it: no longer
    };
    const std::vector<Case> cases = {
        {"sharp", DrawSharpGlyph, "MusicalSymbols", 35, 0.2f},
        {"flat", DrawFlatGlyph, "MusicalSymbols", 98, 0.2f},
        {"natural", DrawNaturalGlyph, "MusicalSymbols", 110, 0.2f},
        {"double flat", DrawDoubleFlatGlyph, "MusicalSymbols", 186, 0.25f},
        {"double sharp", DrawDoubleSharpGlyph, "MusicalSymbols", 220, 0.25f},
        {"half sharp", DrawHalfSharp, "Toccata", 135, 0.15f},
        {"reversed flat", DrawReversedFlat, "Toccata", 137, 0.2f},
        {"three-quarter sharp", DrawThreeQuarterSharp, "Toccata", 136, 0.15f},
    };
    for (const Case& c : cases) {
        int ys[2] = {0, 0};
        for (int kind : {0, 1}) {
            TViewFixture fx;
            fx.view.OutputKind = kind;
            c.drawer(&fx.view.DrawEngine, 100.0f, 200.0f, Cell(), 1.0f, nullptr);
            const auto texts = fx.canvas.TextOuts();
            ASSERT_EQ(texts.size(), 1u) << c.name << "\n" << fx.canvas.Dump();
            EXPECT_EQ(texts[0]->Font.Name, c.font) << c.name;
            EXPECT_EQ(texts[0]->Text, std::string(1, static_cast<char>(c.code))) << c.name;
            EXPECT_EQ(texts[0]->Arg(0), 100) << c.name;
            ys[kind] = texts[0]->Arg(1);
        }
        EXPECT_EQ(ys[0], 200) << c.name;
        EXPECT_EQ(ys[1], 200) << c.name << ": not " << RoundToInt(200.0f - c.raise * 40.0f) << " on paper";
    }
}

TEST(Accidentals, ToccataSignsFallBackWithoutTheFont) {
    TMusicFonts fonts(true, false);
    TViewFixture fx;
    TDrawEngine* e = &fx.view.DrawEngine;
    DrawHalfSharp(e, 100.0f, 100.0f, Cell(), 1.0f);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), 1) << "one-stroke sharp\n" << fx.canvas.Dump();
    fx.canvas.Clear();
    DrawThreeQuarterSharp(e, 100.0f, 100.0f, Cell(0, 1.6f), 1.0f);
    EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), 3) << "three strokes whatever the size";
    fx.canvas.Clear();
    DrawReversedFlat(e, 100.0f, 100.0f, Cell(), 1.0f);
    const auto pictures = fx.canvas.OfOp(TCanvasOp::StretchDraw);
    ASSERT_EQ(pictures.size(), 1u) << fx.canvas.Dump();
    EXPECT_EQ(pictures[0]->Arg(0), RoundToInt(100.0f - 1.2f));
    EXPECT_EQ(pictures[0]->Arg(1), RoundToInt(100.0f + 0.445f * 40.0f));
    EXPECT_EQ(pictures[0]->RectArg().Width(), RoundToInt(100.0f - 1.2f + 6.4f) - RoundToInt(100.0f - 1.2f));
}

// The natural's picture keeps the shape of its image at the width asked: 20 x
// 1.25 x 0.3 = 7.5 pixels wide, its height is the image's for 7.5 pixels,
// as a flat of 7.56 pixels is the flat image's for 7.56. Cut to 7 pixels
// wide, the tall thin natural came out shorter by a pixel in seven, a fifth
// of its height where the screen shows it at zoom 1.
TEST(Accidentals, NaturalPictureKeepsItsShape) {
    TMusicFonts fonts(true, true);
    TViewFixture fx;
    TDrawEngine& d = fx.view.DrawEngine;
    DrawNaturalBitmap(&d, 100.0f, 100.0f, Cell(), 1.25f);
    DrawFlatBitmap(&d, 100.0f, 100.0f, Cell(), 1.4f);
    const auto pictures = fx.canvas.OfOp(TCanvasOp::StretchDraw);
    ASSERT_EQ(pictures.size(), 2u) << fx.canvas.Dump();
    struct TCase {
        int index;
        double width;
    } const cases[] = {{siNatural, 7.5}, {siFlat, 20.0 * 1.4 * 0.27}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TBitmap* image = d.GetSymbolBitmap(cases[i].index);
        ASSERT_TRUE(image && image->Width() > 0);
        const double tall = cases[i].width * image->Height() / image->Width();
        EXPECT_NEAR(pictures[i]->RectArg().Width(), cases[i].width, 0.5) << i;
        EXPECT_NEAR(pictures[i]->RectArg().Height(), tall, 0.5) << i;
    }
}

TEST(Accidentals, SignBesideASymbolCell) {
    struct Case {
        bool font;
        uint32_t attr;
        int breakPoint;
        int texts, pictures, fills; // what is drawn
        int x, y;                   // where (text or picture), from the symbol point (100, 200)
    };
    const std::vector<Case> cases = {
        {true, 1, 0, 1, 0, 0, 8, RoundToInt(-0.52f * 40.0f)},
        {true, 0x31, 0, 1, 0, 0, 8, RoundToInt(-0.52f * 40.0f)},     // the style nibble is ignored
        {true, 1, 1, 1, 0, 0, 7, RoundToInt((0.8f - 0.43f) * 40.0f)}, // alternate place
        {true, 2, 0, 1, 0, 0, RoundToInt(0.43f * 20.0f), RoundToInt(-0.47f * 40.0f)},
        {true, 9, 0, 2, 0, 0, 5, RoundToInt((0.3f - 0.48f) * 40.0f)}, // reversed flat, then flat
        {true, 0, 0, 0, 0, 0, 0, 0},
        {true, 10, 0, 0, 0, 0, 0, 0},
        {true, 15, 0, 0, 0, 0, 0, 0},
        {false, 2, 1, 0, 1, 0, RoundToInt(0.43f * 20.0f), RoundToInt(-0.5f * 40.0f)}, // no alternate place
        {false, 3, 0, 0, 1, 0, 7, RoundToInt(-0.52f * 40.0f)},
        {false, 1, 0, 0, 0, 2, 0, 0},
        {false, 4, 0, 0, 0, 0, 0, 0},
        {false, 7, 0, 0, 0, 0, 0, 0},
        {false, 9, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TMusicFonts fonts(c.font, c.font);
        TViewFixture fx;
        TCell cell = Cell(c.attr);
        cell.breakPoint = c.breakPoint;
        DrawAccidental(&fx.view.DrawEngine, cell, 100.0f, 200.0f);
        const std::string what = "attr " + std::to_string(c.attr) + (c.font ? " font" : " no font") + " bp " +
                                 std::to_string(c.breakPoint) + "\n" + fx.canvas.Dump();
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::TextOut), c.texts) << what;
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::StretchDraw), c.pictures) << what;
        EXPECT_EQ(fx.canvas.CountOf(TCanvasOp::FillRect), c.fills) << what;
        const TCanvasCall* first = c.texts ? fx.canvas.TextOuts()[0]
                                   : c.pictures ? fx.canvas.OfOp(TCanvasOp::StretchDraw)[0]
                                                : nullptr;
        if (first) {
            EXPECT_EQ(first->Arg(0), 100 + c.x) << what;
            EXPECT_EQ(first->Arg(1), 200 + c.y) << what;
        }
    }
}

// Without the music font the sign beside a symbol (the trill's) is set on
// its foot: AccidentalFallbackBottom is where the drawn sign's ink ends below
// the point it is drawn at, the picture's bottom edge or the drawn sharp's
// strokes' ends, on a cell of size 1 and 1.4, and it follows the picture when
// the picture is drawn wider (and so taller). It once kept the pictures'
// widths as its own numbers: with the pictures half as wide again it put the
// flat's foot 8 pixels above where it is drawn at size 1, and the fractions
// of a pixel the numbers gave it (0.2 to 0.4) could set the sign a pixel off.
TEST(Accidentals, TheSignBesideASymbolEndsWhereItsInkDoes) {
    TMusicFonts fonts(false, false);
    struct TCase {
        int kind;
        float size, wider;
    } const cases[] = {{1, 1.0f, 1.0f}, {1, 1.4f, 1.0f}, {2, 1.0f, 1.0f}, {2, 1.4f, 1.0f}, {2, 1.0f, 1.5f},
                       {3, 1.0f, 1.0f}, {3, 1.4f, 1.0f}, {3, 1.0f, 1.5f}, {3, 1.4f, 1.5f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", size " + std::to_string(c.size) + ", pictures x" +
                     std::to_string(c.wider));
        TViewFixture fx;
        struct TWider {
            explicit TWider(float by) { SignPictureScaleForTest() = by; }
            ~TWider() { SignPictureScaleForTest() = 1.0f; }
        } wider(c.wider);
        const TCell cell = Cell(static_cast<uint32_t>(c.kind), c.size);
        DrawAccidental(&fx.view.DrawEngine, cell, 100.0f, 200.0f);
        int bottom = -1000;
        for (TCanvasOp op : {TCanvasOp::StretchDraw, TCanvasOp::FillRect})
            for (const TCanvasCall* call : fx.canvas.OfOp(op))
                bottom = std::max(bottom, call->RectArg().Bottom);
        ASSERT_GT(bottom, -1000) << fx.canvas.Dump();
        EXPECT_EQ(AccidentalFallbackBottom(&fx.view.DrawEngine, cell), static_cast<float>(bottom - 200));
    }
}

TEST(Accidentals, RestPicturesByWidth) {
    TMusicFonts fonts(true, true);
    using TDrawer = void (*)(TDrawEngine*, float, float, const TCell&, float);
    const std::vector<std::pair<TDrawer, float>> cases = {
        {DrawRest4thBitmap, 0.3f},  {DrawRest8thBitmap, 0.5f},  {DrawRest16thBitmap, 0.62f},
        {DrawRest32thBitmap, 0.75f}, {DrawRest64thBitmap, 0.9f}, {DrawRest128thBitmap, 1.05f},
    };
    for (auto [drawer, width] : cases) {
        TViewFixture fx;
        drawer(&fx.view.DrawEngine, 100.0f, 100.0f, Cell(0, 2.0f), 1.0f);
        const auto pictures = fx.canvas.OfOp(TCanvasOp::StretchDraw);
        ASSERT_EQ(pictures.size(), 1u) << width;
        EXPECT_EQ(pictures[0]->RectArg().Width(), RoundToInt(100.0f + 40.0f * width) - 100) << width;
    }
}

// The room a sign drawn from pictures takes beside a digit (AccidentalSpan)
// is where the pictures DrawSign draws for it lie across: the flat, the
// natural, the double flat, the double sharp, the reversed flat and the
// three-quarter flat without the music fonts, and the reversed flat turned
// from the flat's picture with only the first music font, on cells of size 1
// and 1.4, at size 1.1, and with the pictures drawn half as wide again. The
// span had kept the pictures' widths as numbers of its own: with the
// pictures wider it stayed at their old width, a third short of their ink.
TEST(Accidentals, ThePicturesRoomIsWhereItsPicturesLie) {
    struct TCase {
        int kind;
        bool musicFont;
    } const cases[] = {{2, false}, {3, false}, {5, false}, {6, false}, {7, false}, {9, false}, {7, true}};
    for (const TCase& c : cases)
        for (const float size : {1.0f, 1.4f})
            for (const float wider : {1.0f, 1.5f}) {
                SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.musicFont ? ", first music font on" : "") +
                             ", size " + std::to_string(size) + ", pictures x" + std::to_string(wider));
                TMusicFonts fonts(c.musicFont, false);
                TViewFixture fx;
                struct TWider {
                    explicit TWider(float by) { SignPictureScaleForTest() = by; }
                    ~TWider() { SignPictureScaleForTest() = 1.0f; }
                } widen(c.kind == 7 && c.musicFont ? 1.0f : wider);
                const TCell cell = Cell(static_cast<uint32_t>(c.kind), size);
                DrawSign(&fx.view.DrawEngine, c.kind, c.musicFont, 100.0f, 200.0f, cell, 1.1f);
                const auto pictures = fx.canvas.OfOp(TCanvasOp::StretchDraw);
                ASSERT_FALSE(pictures.empty()) << fx.canvas.Dump();
                int left = 1000, right = -1000;
                for (const TCanvasCall* picture : pictures) {
                    left = std::min(left, picture->RectArg().Left);
                    right = std::max(right, picture->RectArg().Right);
                }
                const TSignSpan span = AccidentalSpan(&fx.view.DrawEngine, c.kind, c.musicFont, cell, 1.1f);
                EXPECT_NEAR(100.0f + span.left, static_cast<float>(left), 1.0f);
                EXPECT_NEAR(100.0f + span.right, static_cast<float>(right), 1.0f);
            }
}

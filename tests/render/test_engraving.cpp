// The engraving of a two-system piano page, measured from the drawn ink in
// staff spaces: sizes of heads, rests, dots, stems and ledger lines, and the
// room between a time signature, an accidental and the notes round them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQPredicates.h"
#include "render/modTQCurves.h"
#include "render/modTQWestStaff.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPianoPage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQTestSupport.h"

namespace {

// The piano page's ink at a zoom, item by item; a staff space is a quarter of
// a row.
struct TPianoInk {
    explicit TPianoInk(double zoom, const std::function<void(TViewFixture&)>& change = {}) : fx(kPianoCols, kPianoRows) {
        BuildPianoPage(fx);
        if (change)
            change(fx);
        FitPaintBox(fx.view, kPianoCols, kPianoRows, zoom);
        probe = std::make_unique<TInkProbe>(fx.view);
        space = static_cast<double>(fx.view.GetCellHeight()) / 4.0;
        TPageImage page(fx.view);
        tqtest::SavePngIfWanted(page.image, "piano_z" + std::to_string(static_cast<int>(zoom)));
    }
    std::vector<const TInkItem*> At(int col, int row) const {
        std::vector<const TInkItem*> out;
        for (const TInkItem& it : probe->Items())
            if (it.col == col && it.row == row)
                out.push_back(&it);
        return out;
    }
    template <class Pred>
    const TInkItem* Find(int col, int row, Pred pred) const {
        for (const TInkItem* it : At(col, row))
            if (pred(*it))
                return it;
        return nullptr;
    }
    std::string Dump(int col, int row) const {
        std::string s;
        for (const TInkItem* it : At(col, row))
            s += "  " + it->what + " " + std::to_string(it->box.left()) + "," + std::to_string(it->box.top()) + " " +
                 std::to_string(it->box.width()) + "x" + std::to_string(it->box.height()) + "\n";
        return s;
    }
    TViewFixture fx;
    std::unique_ptr<TInkProbe> probe;
    double space = 0;
};

} // namespace

// Sizes by the book, from the ink of the piano page at the screen's zoom 2
// and about a 300-per-inch printer's (zoom 4): the quarter rest about 2.8
// spaces tall, the augmentation dot a round dot 0.4 space across in the middle
// of the space above a head on a line, stems about 0.12 space and ledger lines
// about 0.16 space thick.
TEST(Engraving, RestsDotsStemsAndLedgerLinesHaveTheirBookSizes) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (double zoom : {2.0, 4.0}) {
        const TPianoInk ink(zoom);
        const double sp = ink.space;
        const std::string at = "zoom " + std::to_string(zoom) + "\n";
        // The head of a cell: its one text item; its stem: its tall narrow fill.
        auto head = [&](int col) { return ink.Find(col, 0, [](const TInkItem& it) { return it.what.rfind("text", 0) == 0; }); };
        auto stem = [&](int col) {
            return ink.Find(col, 0, [](const TInkItem& it) { return it.what == "FillRect" && it.box.height() > 4 * it.box.width(); });
        };
        const TInkItem* rest = head(10);
        ASSERT_NE(rest, nullptr) << at << ink.Dump(10, 0);
        EXPECT_NEAR(rest->box.height() / sp, 2.8, 0.2) << at << "quarter rest height";

        // The dotted B on the middle line: the dot in the space above it.
        const TInkItem* dotted = head(11);
        const TInkItem* dot = ink.Find(11, 0, [](const TInkItem& it) { return it.what == "Ellipse"; });
        ASSERT_TRUE(dotted && dot) << at << ink.Dump(11, 0);
        EXPECT_NEAR(dot->box.width() / sp, 0.4, 0.07) << at << "dot size";
        EXPECT_NEAR(dot->box.height() / sp, 0.4, 0.07) << at << "dot size";
        const double middle = dotted->box.center().y() - sp / 2;
        EXPECT_NEAR(dot->box.center().y(), middle, 0.1 * sp) << at << "dot off the middle of its space";
        EXPECT_GE(dot->box.left() - dotted->box.right(), 0.15 * sp) << at << "dot against its head";

        for (int col : {5, 11, 16}) {
            const TInkItem* s = stem(col);
            ASSERT_NE(s, nullptr) << at << ink.Dump(col, 0);
            EXPECT_LE(s->box.width() / sp, 0.15) << at << "stem of column " << col;
        }
        // The middle C's ledger line: the wide flat fill of its cell.
        const TInkItem* ledger =
            ink.Find(17, 0, [](const TInkItem& it) { return it.what == "FillRect" && it.box.width() > 3 * it.box.height(); });
        ASSERT_NE(ledger, nullptr) << at << ink.Dump(17, 0);
        EXPECT_LE(ledger->box.height() / sp, 0.2) << at << "ledger line";
        EXPECT_GE(ledger->box.width() / sp, 1.5) << at << "ledger line";
    }
}

// Black and half heads by the book, from the ink of the piano page with and
// without the music font at zoom 1 and 2 (the note pictures) and 4 (the
// glyphs when zoomed): Bravura's 1.18 spaces wide, the black head as wide as
// the half head; every stem (beamed ones too) stands on its head's edge: its
// right side within a pixel of the head's right edge going up, its left side
// within a pixel of the head's left edge going down.
TEST(Engraving, BlackAndHalfHeadsHaveTheirBookWidthAndMeetTheirStems) {
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(fonts.loaded());
        for (double zoom : {1.0, 2.0, 4.0}) {
            TPianoInk ink(zoom);
            const double sp = ink.space;
            const double tolerance = zoom < 2.0 ? 0.15 : 0.08; // a pixel at zoom 1 is 0.13 space
            int heads = 0;
            for (int row : {0, 2, 4, 6})
                for (int col = 4; col < kPianoCols; ++col) {
                    const TCell& c = ink.fx.At(col, row);
                    if (c.cellType != 8 || c.Note < 2 || c.Note > 4 || !c.westChordArray().empty())
                        continue;
                    const std::string at = std::string(musicFont ? "music font" : "no music font") + ", zoom " +
                                           std::to_string(zoom) + ", cell (" + std::to_string(col) + "," +
                                           std::to_string(row) + ")\n" + ink.Dump(col, row);
                    // The head is drawn first, as a picture or a glyph.
                    const TInkItem* head = ink.Find(col, row, [](const TInkItem& it) {
                        return it.what == "StretchDraw" || it.what == "text \"U+FFFD\"";
                    });
                    // The stem: the tallest narrow fill (a sharp's strokes are shorter).
                    const TInkItem* stem = nullptr;
                    for (const TInkItem* it : ink.At(col, row))
                        if (it->what == "FillRect" && it->box.height() > 4 * it->box.width() &&
                            (!stem || it->box.height() > stem->box.height()))
                            stem = it;
                    ASSERT_TRUE(head && stem) << at;
                    ++heads;
                    EXPECT_NEAR(head->box.width() / sp, 1.18, tolerance) << at << "head width";
                    if (IsStemFlipped(c))
                        EXPECT_LE(std::abs(stem->box.right() - head->box.right()), 1) << at << "stem up off its head";
                    else
                        EXPECT_LE(std::abs(stem->box.left() - head->box.left()), 1) << at << "stem down off its head";
                }
            EXPECT_GE(heads, 20);
        }
    }
}

// The time signature stands a good space before the first note of both staves:
// from its ink to the first head's, at least one staff space and at most 1.6,
// drawn as the common-time sign and as figures, with and without the music
// font, at zoom 1, 2 and 4.
TEST(Engraving, TimeSignatureStandsASpaceBeforeTheFirstNote) {
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(fonts.loaded());
        for (bool figures : {false, true}) {
            for (double zoom : {1.0, 2.0, 4.0}) {
                TPianoInk ink(zoom, [&](TViewFixture& fx) {
                    if (figures)
                        for (int row : {0, 2})
                            fx.At(4, row).option |= 1u;
                });
                for (int row : {0, 2}) {
                    const std::string at = std::string(musicFont ? "music font" : "no music font") +
                                           (figures ? ", figures" : ", common time") + ", zoom " +
                                           std::to_string(zoom) + ", row " + std::to_string(row) + "\n" +
                                           ink.Dump(4, row) + ink.Dump(5, row);
                    const std::vector<const TInkItem*> sign = ink.At(4, row);
                    const std::vector<const TInkItem*> note = ink.At(5, row);
                    ASSERT_TRUE(!sign.empty() && !note.empty()) << at;
                    int right = -1;
                    for (const TInkItem* it : sign)
                        right = std::max(right, it->box.right());
                    const int head = note.front()->box.left(); // the head is drawn first
                    const double gap = (head - right - 1) / ink.space;
                    EXPECT_GE(gap, 1.0) << at;
                    EXPECT_LE(gap, 1.6) << at;
                }
            }
        }
    }
}

// The triplet of the second system: beamed, it shows its "3" alone, above the
// staff and clear of its top line; the same eighths unbeamed keep their
// bracket, whose line leaves the "3" untouched (not a pixel of the line in the
// number's box), with and without the music font, at zoom 1, 2 and 4.
TEST(Engraving, BeamedTripletShowsItsNumberAloneAndABracketSparesIt) {
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(fonts.loaded());
        for (bool beamed : {true, false}) {
            for (double zoom : {1.0, 2.0, 4.0}) {
                TPianoInk ink(zoom, [&](TViewFixture& fx) {
                    if (!beamed)
                        for (int col = 12; col <= 14; ++col)
                            fx.At(col, 4).option &= ~0x6u;
                });
                const std::string at = std::string(musicFont ? "music font" : "no music font") +
                                       (beamed ? ", beamed" : ", unbeamed") + ", zoom " + std::to_string(zoom) + "\n" +
                                       ink.Dump(12, 4);
                const TInkItem* number = ink.Find(12, 4, [](const TInkItem& it) { return it.what == "text \"3\""; });
                ASSERT_NE(number, nullptr) << at;
                std::vector<const TInkItem*> lines;
                for (const TInkItem* it : ink.At(12, 4))
                    if (it->what == "LineTo")
                        lines.push_back(it);
                if (beamed) {
                    EXPECT_TRUE(lines.empty()) << at;
                    const int staffTop = ink.fx.view.DrawEngine.GetTopMarginPx() + 4 * ink.fx.view.DrawEngine.GetBaseYUnit();
                    EXPECT_LT(number->box.bottom(), staffTop) << at << "the number on the staff's top line";
                    continue;
                }
                ASSERT_FALSE(lines.empty()) << at;
                const QRect room = number->box.adjusted(-1, -1, 1, 1);
                int crossing = 0;
                for (const TInkItem* line : lines)
                    for (int y = 0; y < line->box.height(); ++y)
                        for (int x = 0; x < line->box.width(); ++x)
                            if (qGray(line->mask.pixel(x, y)) < 128 && room.contains(line->box.left() + x, line->box.top() + y))
                                ++crossing;
                EXPECT_EQ(crossing, 0) << at;
            }
        }
    }
}

// An accidental after a stem going up stands clear of it and close before its
// own head: the sharp, flat and natural of the B after the stem-up D, with and
// without the music font, at zoom 1, 2 and 4: at least a quarter space from the
// stem's ink, and 0.1 to 0.45 space from its head's (the pictures drawn
// without the music font stand a little wider).
TEST(Engraving, AccidentalStandsClearOfTheStemBeforeIt) {
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(fonts.loaded());
        for (uint32_t kind : {1u, 2u, 3u}) {
            for (double zoom : {1.0, 2.0, 4.0}) {
                TPianoInk ink(zoom, [&](TViewFixture& fx) { fx.At(14, 0).Attr = static_cast<int32_t>(kind); });
                const std::string at = std::string(musicFont ? "music font" : "no music font") + ", accidental " +
                                       std::to_string(kind) + ", zoom " + std::to_string(zoom) + "\n" +
                                       ink.Dump(13, 0) + ink.Dump(14, 0);
                const std::vector<const TInkItem*> own = ink.At(14, 0);
                ASSERT_FALSE(own.empty()) << at;
                const TInkItem* head = own.front(); // drawn first
                // The sign: everything of the cell left of its head.
                QRect sign;
                for (const TInkItem* it : own)
                    if (it->box.right() < head->box.left())
                        sign |= it->box;
                const TInkItem* stem = nullptr;
                for (const TInkItem* it : ink.At(13, 0))
                    if (it->what == "FillRect" && it->box.height() > 4 * it->box.width())
                        stem = it;
                ASSERT_TRUE(!sign.isEmpty() && stem) << at;
                const double fromStem = (sign.left() - stem->box.right() - 1) / ink.space;
                const double toHead = (head->box.left() - sign.right() - 1) / ink.space;
                EXPECT_GE(fromStem, 0.25) << at;
                EXPECT_GE(toHead, 0.1) << at;
                EXPECT_LE(toHead, 0.45) << at;
            }
        }
    }
}

// Two eighths beamed over a second, a third and a fourth (G-A, F-A, E-A, stems
// up) slant by a quarter, a half and a whole space: the rise of the beam's top
// edge from its first stem to its last.
TEST(Engraving, BeamSlantFollowsTheInterval) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (double zoom : {2.0, 4.0}) {
        const TPianoInk ink(zoom);
        const double sp = ink.space;
        struct TCase {
            int endCol;
            double slant; // spaces
        };
        for (const TCase& c : {TCase{5, 0.25}, TCase{7, 0.5}, TCase{9, 1.0}}) {
            const TInkItem* beam = ink.Find(c.endCol, 4, [](const TInkItem& it) { return it.what == "Polygon"; });
            ASSERT_NE(beam, nullptr) << "zoom " << zoom << "\n" << ink.Dump(c.endCol, 4);
            auto top = [&](int x) {
                for (int y = 0; y < beam->box.height(); ++y)
                    if (qGray(beam->mask.pixel(x, y)) < 128)
                        return y;
                return -1;
            };
            const int left = top(1), right = top(beam->box.width() - 2);
            ASSERT_TRUE(left >= 0 && right >= 0);
            // Measured a pixel in from each end, taken over the beam's width.
            const double w = beam->box.width();
            EXPECT_NEAR((left - right) * (w - 1) / (w - 3) / sp, c.slant, 0.1)
                << "zoom " << zoom << ", beam ending in column " << c.endCol << ": " << left << " to " << right;
        }
    }
}

// The mf under the treble staff stands clear of the stems that come down out
// of the staff over its columns (the B's stem ends 1.5 spaces below the
// staff): at least a quarter space under the lowest of them, never above the
// staff's bottom line.
TEST(Engraving, DynamicUnderTheStaffClearsTheStemsAboveIt) {
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(!musicFont || fonts.loaded());
        for (double zoom : {1.0, 2.0, 4.0}) {
            const TPianoInk ink(zoom);
            const std::string at = std::string(musicFont ? "music font" : "no music font") + ", zoom " +
                                   std::to_string(zoom) + "\n";
            const std::vector<const TInkItem*> dynamic = ink.At(6, 1);
            ASSERT_EQ(dynamic.size(), 1u) << at << ink.Dump(6, 1);
            const QRect mf = dynamic.front()->box;
            int lowest = -1;
            for (const TInkItem& it : ink.probe->Items())
                if (it.row == 0 && it.what == "FillRect" && it.box.height() > 4 * it.box.width() &&
                    it.box.right() >= mf.left() && it.box.left() <= mf.right())
                    lowest = std::max(lowest, it.box.bottom());
            const int staffBottom = ink.fx.view.DrawEngine.GetTopMarginPx() + ink.fx.view.DrawEngine.GetBaseYUnit();
            ASSERT_GT(lowest, staffBottom) << at << "a stem over the mf comes down out of the staff";
            EXPECT_GE((mf.top() - lowest) / ink.space, 0.25) << at << "mf top " << mf.top() << ", stem end " << lowest;
        }
    }
}

// A tuplet bracket under a first stem going down that meets a last note
// whose stem goes up stands at that note's head as far under it as a bracket
// on the heads' side does (WestTupletMarkInk at the heads, the answer the
// import keeps the staves apart by), within 0.15 space, at zoom 1, 2 and 4:
// quarters D5, G4 and G4 written as a triplet, the D5's stem down, the G4s'
// up. Its line there stood 0.2 space further down than the answer.
TEST(Engraving, ATupletBracketMeetingAHeadOnItsStemSideStandsAsOnTheHeadsSide) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4;
    for (const double zoom : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(1, "&G/0" + WestStaffEnd(kCols) +
                      " ~ ~ W:3@-2{iEnd=5,mark=86,opt=0x80000} W:3@2{opt=1} W:3@2{opt=1} ~ ~ W:63");
        FitPaintBox(fx.view, kCols, kRows, zoom);
        const TInkProbe probe(fx.view);
        const double space = fx.view.GetCellHeight() / 4.0;
        // The line's end at the last note: the foot of the hook at the
        // bracket's right end.
        QRect hook;
        for (const TInkItem& it : probe.Items())
            if (it.row == 1 && it.col == 3 && it.what == "LineTo" && it.box.width() < 0.3 * space &&
                (hook.isNull() || it.box.left() > hook.left()))
                hook = it.box;
        ASSERT_FALSE(hook.isNull());
        const double head = fx.view.DrawEngine.GetTopMarginPx() + 1.5 * fx.view.GetCellHeight() +
                            fx.At(5, 1).yAdj * fx.view.GetCellHeight() / 8.0;
        const double reach = (hook.bottom() + 1 - head) / space;
        tqtest::Figures("zoom %.0f: the line's ink at the last head %.2f space under its middle\n", zoom, reach);
        EXPECT_NEAR(reach, WestTupletMarkInk(true, false, true).lineInk, 0.15);
    }
}

// A tuplet bracket on its notes' head side, over quarters whose stems go
// down and under quarters whose stems go up (three of each at one pitch),
// written at size 1, half as large again (1.5) and smaller (0.7): its line's
// ink stands as far past the middle of the heads as the answer the import
// keeps the staves apart by (WestTupletMarkInk at the heads, for the notes'
// size), within a pixel and 0.06 space, on the screen at zoom 1 and 2 and
// printed. The answer was the one for heads of size 1: the line at the
// larger heads stood 0.22 to 0.29 space further out than it, at the smaller
// ones 0.11 to 0.25 space nearer in.
TEST(Engraving, ATupletBracketAtTheHeadsStandsWhereTheAnswerForTheirSizeSays) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kRow = 1, kFrom = 2;
    struct TCase {
        const char* what;
        bool below;
        const char* cells; // the group's three notes, the bracket on the first
    } const cases[] = {
        {"over stems down", false, "W:3@-3{iEnd=4,mark=86,opt=0} W:3@-3 W:3@-3"},
        {"under stems up", true, "W:3@3{iEnd=4,mark=86,opt=0x80001} W:3@3{opt=1} W:3@3{opt=1}"},
    };
    const struct {
        const char* name;
        int kind;
        double zoom;
    } looks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};
    for (const TCase& c : cases)
        for (float size : {1.0f, 1.5f, 0.7f})
            for (const auto& look : looks) {
                SCOPED_TRACE(std::string(c.what) + ", size " + std::to_string(size) + ", " + look.name);
                TViewFixture fx(kCols, kRows);
                SetDefaultPageGeometry(fx.view);
                fx.Row(kRow, "&G/0" + WestStaffEnd(kCols) + " ~ " + c.cells + " ~ ~ W:63");
                for (int col = kFrom; col < kFrom + 3; ++col)
                    fx.At(col, kRow).fontSizeR = size;
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                fx.view.OutputKind = 0;
                const double space = fx.view.GetCellHeight() / 4.0;
                // The line and its hooks, turned toward the heads: the line
                // is their outer edge.
                const QRect bracket = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == kFrom && it.what == "LineTo";
                });
                ASSERT_FALSE(bracket.isNull());
                const double head = fx.view.DrawEngine.GetTopMarginPx() + (kRow + 0.5) * fx.view.GetCellHeight() +
                                    fx.At(kFrom, kRow).yAdj * fx.view.GetCellHeight() / 8.0;
                const double reach = (c.below ? bracket.bottom() + 1 - head : head - bracket.top()) / space;
                const double answer = WestTupletMarkInk(c.below, false, true, size).lineInk;
                tqtest::Figures("%s, size %.1f, %s: the line's ink %.2f space past the heads' middle, answer %.2f\n",
                                c.what, size, look.name, reach, answer);
                EXPECT_NEAR(reach, answer, 0.06 + 1.0 / space);
            }
}

namespace {

// The ways a page is looked at: on the screen at zoom 1 and 2, and printed.
using tqtest::kLooks;
using tqtest::TLook;

// The white between the sign of the note in column `col` and the ink of the
// note in the column before that stands beside it (its heads, stem and flag
// within the sign's height), in staff spaces; nothing when either is missing.
std::optional<double> SignWhiteAfterNoteBefore(const TInkProbe& probe, int col, int row, double space) {
    QRect sign;
    for (const TInkItem& it : probe.Items())
        if (it.col == col && it.row == row && it.piece == TNotePiece::Sign)
            sign |= it.box;
    if (sign.isNull())
        return std::nullopt;
    std::optional<double> white;
    for (const TInkItem& it : probe.Items())
        if (it.col == col - 1 && it.row == row && it.kind == TInkClass::Mark &&
            it.box.bottom() >= sign.top() && it.box.top() <= sign.bottom()) {
            const double w = (sign.left() - it.box.right() - 1) / space;
            white = white ? std::min(*white, w) : w;
        }
    return white;
}

} // namespace

// A sign right after a note keeps a quarter space from that note's ink where
// the drawing puts it, as large as that note is, and no more than a fifth of
// a space further: F sharp 4 after a chord of F4 and G4 whose stem goes up
// (the G set aside right of the stem), after quarters F4 of size 1.5 and 0.7
// with their stems up, after a whole F4 of size 1.5, after an eighth and a
// 16th C4 whose flags come down beside the sign, after a quarter and an
// eighth F sharp 4 that moved right for their own sharps, after a quarter F
// sharp 4 that moved right of a bar line, and after a quarter F4 the writer
// moved right, on the screen at zoom 1 and 2 and printed, within a pixel.
// The sign had been set from a stem 0.86 column into the column before and a
// whole head 0.95 column wide whatever their sizes, with no head set aside:
// it stood on the set-aside head (0.8 space into it), touched the larger stem
// and whole head, and stood 0.6 space from the small note's stem. It had also
// been set from the note before as if that stood unmoved in its column and
// had no flag: it stood 0.4 to 0.47 space into the flags, 0.13 to 0.21 space
// into the stem of a note moved for its own sign, 0.4 to 0.53 space into the
// stem of one the writer moved, and 0.13 and 0.1 space from the stem of one
// moved off a bar line (zoom 2 and printed). A flag was hung from the stem's
// end of a note of size 1 whatever the note's size: the flags of a 16th F4
// of size 0.7, on its shorter stem, came down into the sign (0.13, 0.2 and
// 0.26 space), and the sign moved 1.1 space further from an eighth E4 of
// size 1.5, whose longer stem holds its flag over the sign (at 1.47, 1.33 and
// 1.35 space).
TEST(Engraving, ASignKeepsClearOfTheNoteInTheColumnBefore) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 2;
    struct TCase {
        const char* what;
        const char* before;
    } const cases[] = {
        {"a second, its stem up", "~ W:3@3+1{opt=1}"},
        {"a quarter of size 1.5, its stem up", "~ W:3@3{opt=1,size=1.5}"},
        {"a quarter of size 0.7, its stem up", "~ W:3@3{opt=1,size=0.7}"},
        {"a whole note of size 1.5", "~ W:1@3{size=1.5}"},
        {"an eighth C4, its stem and flag up", "~ W:4@6{opt=1}"},
        {"a 16th C4, its stem and flags up", "~ W:5@6{opt=1}"},
        {"a 16th F4 of size 0.7, its flags beside the sign", "~ W:5@3{opt=1,size=0.7}"},
        {"an eighth E4 of size 1.5, its flag over the sign", "~ W:4@4{opt=1,size=1.5}"},
        {"a quarter moved right for its own sign", "W:3@3{opt=1} W:3@3{opt=1,attr=1}"},
        {"an eighth moved right for its own sign", "W:3@3{opt=1} W:4@3{opt=1,attr=1}"},
        {"a quarter moved right of a bar line", "W:63 W:3@3{opt=1,attr=1}"},
        {"a quarter moved right by hand", "~ W:3@3{opt=1,x=2}"},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(0, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.before + " W:3@3{attr=1} ~ ~ ~ W:63");
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const TPageImage page(fx.view);
            tqtest::SavePngIfWanted(page.image, "sign_after_" + std::to_string(&c - cases) + "_look" +
                                                    std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::optional<double> white = SignWhiteAfterNoteBefore(probe, 5, 0, space);
            ASSERT_TRUE(white);
            tqtest::Figures("%s, %s: the sign %.2f space from the note before\n", c.what, look.name, *white);
            EXPECT_GE(*white, 0.25 - 1.0 / space);
            EXPECT_LE(*white, 0.45);
        }
        fx.view.OutputKind = 0;
    }
}

// A triplet bracket on its stems' side whose middle stem reaches further out
// than its first and last ones, right under the number, moves out until the
// number's ink keeps a quarter space from that stem's end (no more than a
// sixth of a space further), on the screen at zoom 1 and 2 and printed:
// quarters D5, G4, D5 with their stems down, the bracket under them, and G4,
// D5, G4 with their stems up, the bracket over them. The bracket had kept
// half the number's text line and a quarter space from the stem: its figure
// stood 0.9 space off the stem.
TEST(Engraving, ATupletNumberKeepsAQuarterSpaceFromTheStemUnderIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4;
    struct TCase {
        const char* what;
        const char* notes;
    } const cases[] = {
        {"stems down, the bracket under them", "W:3@-2{iEnd=5,mark=86,opt=0x80000} W:3@2 W:3@-2"},
        {"stems up, the bracket over them", "W:3@2{iEnd=5,mark=86,opt=1} W:3@-2{opt=1} W:3@2{opt=1}"},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(1, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.notes + " ~ ~ W:63");
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "tuplet_number_over_stem_" +
                                                                   std::to_string(&c - cases) + "_look" +
                                                                   std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::vector<QPoint> number =
                InkOf(probe, [](const TInkItem& it) { return it.row == 1 && it.col == 3 && it.what == "text \"3\""; });
            const std::vector<QPoint> stem = InkOf(probe, [&](const TInkItem& it) {
                return it.row == 1 && it.col == 4 && it.what == "FillRect" && it.box.height() > 2 * space;
            });
            ASSERT_FALSE(number.empty());
            ASSERT_FALSE(stem.empty());
            const double white = Clearance(number, stem) / space;
            tqtest::Figures("%s, %s: the number %.2f space off the middle stem\n", c.what, look.name, white);
            EXPECT_GE(white, 0.25 - 1.0 / space);
            EXPECT_LE(white, 0.25 + 1.0 / 6.0);
        }
        fx.view.OutputKind = 0;
    }
}

// A tuplet number half as large again keeps its ink where the usual one has
// it: as far from the beam it stands alone over or under, from the heads it
// stands alone over, and across its bracket's line (its foot under the line
// over stems going up, its top over the line under stems going down), within
// a pixel, on the screen at zoom 1 and 2 and printed. Triplets in a row of
// their own: eighths beamed with their stems up and down, and quarters. The
// larger number had grown from where its text starts, its foot 0.8 space
// further down: onto the beam under it.
TEST(Engraving, ATupletNumbersInkKeepsItsPlaceAsTheFigureGrows) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4;
    enum TFrom { kBeam, kHeads, kLine };
    struct TCase {
        const char* what;
        const char* notes;
        TFrom from;
        bool below;
    } const cases[] = {
        {"alone over a beam", "W:4@2{iEnd=5,mark=86,opt=0x3} W:4@2{opt=1} W:4@2{opt=0x5}", kBeam, false},
        {"alone under a beam", "W:4@-2{iEnd=5,mark=86,opt=0x80002} W:4@-2 W:4@-2{opt=4}", kBeam, true},
        {"alone over heads", "W:4@-2{iEnd=5,mark=86,opt=2} W:4@-2 W:4@-2{opt=4}", kHeads, false},
        {"on the line over stems", "W:3@2{iEnd=5,mark=86,opt=1} W:3@2{opt=1} W:3@2{opt=1}", kLine, false},
        {"on the line under stems", "W:3@-2{iEnd=5,mark=86,opt=0x80000} W:3@-2 W:3@-2", kLine, true},
    };
    struct TNumberSize {
        explicit TNumberSize(float s) { TupletNumberSizeScaleForTest() = s; }
        ~TNumberSize() { TupletNumberSizeScaleForTest() = 1.0f; }
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(1, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.notes + " ~ ~ W:63");
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            // The white between the number's ink and the beam's or the
            // heads', or how far its ink's edge toward the notes lies past
            // the middle of its line, in spaces, at each size.
            double at[2] = {0.0, 0.0};
            double space = 1.0;
            for (int k = 0; k < 2; ++k) {
                const TNumberSize size(k == 0 ? 1.0f : 1.5f);
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                space = fx.view.GetCellHeight() / 4.0;
                auto isNumber = [](const TInkItem& it) { return it.row == 1 && it.col == 3 && it.what == "text \"3\""; };
                const std::vector<QPoint> number = InkOf(probe, isNumber);
                ASSERT_FALSE(number.empty());
                if (c.from == kLine) {
                    double line = 0.0;
                    int lines = 0;
                    for (const TInkItem& it : probe.Items())
                        if (it.row == 1 && it.col == 3 && it.what == "LineTo" && it.box.height() < 0.2 * space) {
                            line += it.box.top() + 0.5 * it.box.height();
                            ++lines;
                        }
                    ASSERT_GT(lines, 0);
                    const QRect figure = InkBox(probe, isNumber);
                    const double inner = c.below ? figure.top() : figure.bottom() + 1;
                    at[k] = (inner - line / lines) / space;
                } else {
                    const std::vector<QPoint> notes = InkOf(probe, [&](const TInkItem& it) {
                        return it.row == 1 && it.col >= 3 && it.col <= 5 &&
                               (c.from == kBeam ? it.what == "Polygon" : it.piece == TNotePiece::Head);
                    });
                    ASSERT_FALSE(notes.empty());
                    at[k] = Clearance(number, notes) / space;
                }
            }
            tqtest::Figures("%s, %s: %.2f space, %.2f with the larger number\n", c.what, look.name, at[0], at[1]);
            EXPECT_NEAR(at[1], at[0], 1.01 / space);
        }
        fx.view.OutputKind = 0;
    }
}

// A tuplet number in its bracket's line stands with its figures' ink in the
// middle of the bracket (within a pixel and a half), and the line leaves a
// fifth of a space of white either side of that ink (no less than a pixel
// short of it, no more than two pixels past it, the two sides within two
// pixels of each other), on the screen at zoom 1 and 2 and printed:
// triplets of quarters over stems going up and under stems going down, of
// notes of size 1.5 and 0.7, five and eleven quarters, and a triplet whose
// figure is 1.5 and 0.7 as large. The number had been placed a fixed 0.15
// column left of the middle and the gap cut by its text's advance: "11"
// stood 0.33 to 0.39 space right of the middle with 0.2 space of white on
// its left and 0.4 on its right, the larger figure 0.2 to 0.26 space right
// with 0.1 to 0.13 and 0.26 to 0.4 space of white, the smaller 0.13 space
// left (zoom 1), and the usual "3" kept 0.13 space on its left and 0.27 on
// its right (0.1 and 0.21 printed).
TEST(Engraving, ATupletNumberStandsInTheMiddleOfItsBracketsGap) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 20, kRows = 4;
    auto group = [](int n, const std::string& first, const std::string& rest) {
        std::string s = first;
        for (int k = 1; k < n; ++k)
            s += " " + rest;
        return s;
    };
    struct TCase {
        const char* what;
        std::string notes;
        const char* figure;
        float scale;
    } const cases[] = {
        {"a triplet over stems", group(3, "W:3@2{iEnd=5,mark=86,opt=1}", "W:3@2{opt=1}"), "3", 1.0f},
        {"a triplet under stems", group(3, "W:3@-2{iEnd=5,mark=86,opt=0x80000}", "W:3@-2"), "3", 1.0f},
        {"a triplet of size 1.5", group(3, "W:3@2{iEnd=5,mark=86,opt=1,size=1.5}", "W:3@2{opt=1,size=1.5}"),
         "3", 1.0f},
        {"a triplet of size 0.7", group(3, "W:3@2{iEnd=5,mark=86,opt=1,size=0.7}", "W:3@2{opt=1,size=0.7}"),
         "3", 1.0f},
        {"a quintuplet", group(5, "W:3@2{iEnd=7,mark=86,opt=1}", "W:3@2{opt=1}"), "5", 1.0f},
        {"eleven", group(11, "W:3@2{iEnd=13,mark=86,opt=1}", "W:3@2{opt=1}"), "11", 1.0f},
        {"a figure 1.5 as large", group(3, "W:3@2{iEnd=5,mark=86,opt=1}", "W:3@2{opt=1}"), "3", 1.5f},
        {"a figure 0.7 as large", group(3, "W:3@2{iEnd=5,mark=86,opt=1}", "W:3@2{opt=1}"), "3", 0.7f},
    };
    struct TNumberSize {
        explicit TNumberSize(float s) { TupletNumberSizeScaleForTest() = s; }
        ~TNumberSize() { TupletNumberSizeScaleForTest() = 1.0f; }
    };
    for (const TCase& c : cases) {
        const TNumberSize size(c.scale);
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(1, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.notes + " ~ W:63");
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "tuplet_gap_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::string text = std::string("text \"") + c.figure + "\"";
            auto isFigure = [&](const TInkItem& it) { return it.row == 1 && it.col == 3 && it.what == text; };
            const QRect box = InkBox(probe, isFigure);
            ASSERT_FALSE(box.isNull());
            // The line's pieces either side of the number, and its hooks.
            enum TPart { kLeft, kRight, kHooks };
            auto part = [&](TPart p) {
                return InkOf(probe, [&](const TInkItem& it) {
                    if (it.row != 1 || it.col != 3 || it.what != "LineTo")
                        return false;
                    if (it.box.width() < 0.3 * space)
                        return p == kHooks;
                    return p == (it.box.center().x() < box.center().x() ? kLeft : kRight);
                });
            };
            const std::vector<QPoint> figure = InkOf(probe, isFigure), left = part(kLeft),
                                      right = part(kRight), hooks = part(kHooks);
            ASSERT_FALSE(left.empty());
            ASSERT_FALSE(right.empty());
            ASSERT_FALSE(hooks.empty());
            auto across = [](const std::vector<QPoint>& ink) {
                const auto [lo, hi] = std::minmax_element(ink.begin(), ink.end(),
                                                          [](QPoint a, QPoint b) { return a.x() < b.x(); });
                return std::pair<int, int>{lo->x(), hi->x()};
            };
            const auto [figureL, figureR] = across(figure);
            const double whiteL = (figureL - across(left).second - 1) / space;
            const double whiteR = (across(right).first - figureR - 1) / space;
            const auto [hookL, hookR] = across(hooks);
            const double off = ((figureL + figureR) - (hookL + hookR)) / 2.0 / space;
            tqtest::Figures("%s, %s: white %.2f | %.2f space, the ink's middle %.2f space off the bracket's\n",
                            c.what, look.name, whiteL, whiteR, off);
            const double px = 1.0 / space;
            EXPECT_NEAR(off, 0.0, 1.5 * px + 0.01);
            for (const double white : {whiteL, whiteR}) {
                EXPECT_GE(white, 0.2 - px - 0.01);
                EXPECT_LE(white, 0.2 + 2.0 * px + 0.01);
            }
            EXPECT_NEAR(whiteL, whiteR, 2.0 * px + 0.01);
        }
        fx.view.OutputKind = 0;
    }
}

// A tuplet number over a curve or a bracket that has no gap for it stands
// with its figures' ink in the middle of the curve's or the bracket's ink
// (within a pixel and a half), on the screen at zoom 1 and 2 and printed:
// a curve over quarters, a bracket and a curve over numbered notes, and a
// bracket over the small eighths a Western cell squeezes in (stems up), for
// three and eleven notes, the figure as drawn and half as large again. The
// number had been placed a fixed 0.17 column left of the middle whatever
// its figures: "11" stood 0.2 to 0.47 space right of the middle, the larger
// "11" 0.53 to 0.83 space. Over a squeezed cell the bracket drew no ink at
// all (the beam just filled had left the pen clear), and its number stood a
// fixed 0.2 column left of the middle: "11" 0.23 to 0.29 space right of the
// middle, the larger "11" 0.57 to 0.65 space.
TEST(Engraving, ATupletNumberStandsOverTheMiddleOfItsCurveOrBracket) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 20, kRows = 4;
    struct TCase {
        const char* what;
        bool west;        // on a treble staff, else a row of numbered notes
        const char* note; // each note of the group; its one cell where the cell squeezes them in
        const char* mark;
        const char* piece; // what the probe calls the curve's or the bracket's ink
        bool squeezed;     // the notes are the small notes of one cell
    } const cases[] = {
        {"a curve over quarters", true, "W:3@-2", "56", "Polygon", false},
        {"a bracket over numbered notes", false, "1", "86", "LineTo", false},
        {"a curve over numbered notes", false, "1", "56", "Polygon", false},
        {"a bracket over a squeezed cell", true, "W:4@0{attr=0xA0,opt=5", "86", "LineTo", true},
    };
    struct TNumberSize {
        explicit TNumberSize(float s) { TupletNumberSizeScaleForTest() = s; }
        ~TNumberSize() { TupletNumberSizeScaleForTest() = 1.0f; }
    };
    for (const TCase& c : cases)
        for (const int n : {3, 11})
            for (const float scale : {1.0f, 1.5f}) {
                const TNumberSize size(scale);
                TViewFixture fx(kCols, kRows);
                SetDefaultPageGeometry(fx.view);
                // n notes from column 3, the mark on the first; or n small
                // notes on the middle line in the cell of column 3, as many
                // empty cells after it.
                std::string notes =
                    c.squeezed ? std::string(c.note) + ",mark=" + c.mark + "}"
                               : std::string(c.note) + "{iEnd=" + std::to_string(3 + n - 1) + ",mark=" + c.mark + "}";
                for (int k = 1; k < n; ++k)
                    notes += c.squeezed ? std::string(" ~") : std::string(" ") + c.note;
                fx.Row(1, c.west ? "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + notes + " ~ W:63"
                                 : "~ ~ ~ " + notes + " ~");
                if (c.squeezed)
                    fx.At(3, 1).CompressNotes().assign(static_cast<size_t>(n), TCompressNote{4, 0, 0, 0, 0});
                for (const TLook& look : kLooks) {
                    const std::string name = std::string(c.what) + ", " + std::to_string(n) +
                                             " notes, figure " +
                                             (scale == 1.0f ? "as drawn" : "1.5 as large") + ", " + look.name;
                    SCOPED_TRACE(name);
                    fx.view.OutputKind = look.kind;
                    FitPaintBox(fx.view, kCols, kRows, look.zoom);
                    const TInkProbe probe(fx.view);
                    tqtest::SavePngIfWanted(
                        TPageImage(fx.view).image,
                        "tuplet_number_middle_" + std::to_string(&c - cases) + "_" + std::to_string(n) + "_" +
                            std::to_string(scale == 1.0f ? 1 : 2) + "_look" + std::to_string(&look - kLooks));
                    const double space = fx.view.GetCellHeight() / 4.0;
                    const std::string text = "text \"" + std::to_string(n) + "\"";
                    const QRect number = InkBox(probe, [&](const TInkItem& it) {
                        return it.row == 1 && it.col == 3 && it.what == text;
                    });
                    const QRect mark = InkBox(probe, [&](const TInkItem& it) {
                        return it.row == 1 && it.col == 3 && it.what == c.piece;
                    });
                    ASSERT_FALSE(number.isNull());
                    ASSERT_FALSE(mark.isNull());
                    const double off =
                        ((number.left() + number.right()) - (mark.left() + mark.right())) / 2.0 / space;
                    tqtest::Figures("%s: the number's ink middle %.2f space off the mark's\n", name.c_str(), off);
                    EXPECT_NEAR(off, 0.0, 1.5 / space + 0.01);
                }
                fx.view.OutputKind = 0;
            }
}

namespace {

// The staff lines of row `row` at the middle of grid column `col` (where
// nothing else is drawn): the dark runs of pixels down the row, top to bottom.
std::vector<std::pair<int, int>> StaffLinesAt(const TMainView& v, const QImage& image, int row, double col) {
    const int x = static_cast<int>(v.DrawEngine.GetLeftMarginPx() + col * v.GetCellWidth());
    const auto dark = [&](int y) { return qGray(image.pixel(x, y)) < 128; };
    const int top = v.DrawEngine.GetTopMarginPx() + row * v.GetCellHeight();
    std::vector<std::pair<int, int>> lines;
    for (int y = top - 2; y <= top + v.GetCellHeight() + 2; ++y)
        if (dark(y)) {
            if (!lines.empty() && lines.back().second == y - 1)
                lines.back().second = y;
            else
                lines.push_back({y, y});
        }
    return lines;
}

// The widest break in the staff lines `lines` from page column `left` to
// `right`, in staff spaces of `space` pixels.
double WidestStaffLineCut(const QImage& image, const std::vector<std::pair<int, int>>& lines, int left, int right,
                          double space) {
    double cut = 0.0;
    for (const auto& [y0, y1] : lines) {
        int run = 0;
        for (int x = left; x <= right; ++x) {
            bool ink = false;
            for (int y = y0; y <= y1; ++y)
                ink = ink || qGray(image.pixel(x, y)) < 128;
            run = ink ? 0 : run + 1;
            cut = std::max(cut, run / space);
        }
    }
    return cut;
}

} // namespace

// The bracket over the small eighths a Western cell squeezes in (stems up,
// on the middle line) leaves a gap in its line for its number, as a bracket
// over notes does, and its number wipes nothing: the staff lines run whole
// under and beside the number's ink (every pixel across it dark on each
// line), and the number keeps a fifth of a space (less a pixel) from the
// bracket's ink, on the screen at zoom 1 and 2 and printed, for three and
// eleven notes. The number was drawn on a box of white that cut the bottom
// staff line under it for 0.67 to 0.8 space, and the bracket's line ran on
// through the number (their ink 0.05 to 0.13 space into each other).
TEST(Engraving, ASqueezedCellsTupletNumberBreaksItsBracketAndWipesNoStaffLine) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 20, kRows = 4, kRow = 1, kCol = 3;
    for (const int n : {3, 11}) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        std::string cells = "&G/0" + WestStaffEnd(kCols) + " ~ ~ W:4@0{attr=0xA0,opt=5,mark=86}";
        for (int k = 1; k < n; ++k)
            cells += " ~";
        fx.Row(kRow, cells + " ~ W:63");
        fx.At(kCol, kRow).CompressNotes().assign(static_cast<size_t>(n), TCompressNote{4, 0, 0, 0, 0});
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::to_string(n) + " notes, " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const TPageImage page(fx.view);
            tqtest::SavePngIfWanted(page.image, "squeezed_tuplet_" + std::to_string(n) + "_look" +
                                                    std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::string text = "text \"" + std::to_string(n) + "\"";
            const QRect number = InkBox(probe, [&](const TInkItem& it) {
                return it.row == kRow && it.col == kCol && it.what == text;
            });
            const auto figure = InkOf(probe, [&](const TInkItem& it) {
                return it.row == kRow && it.col == kCol && it.what == text;
            });
            const auto bracket = InkOf(probe, [&](const TInkItem& it) {
                return it.row == kRow && it.col == kCol && it.what == "LineTo";
            });
            ASSERT_FALSE(number.isNull() || bracket.empty());
            const double white = Clearance(figure, bracket) / space;
            // The staff lines where nothing else is drawn: at the last empty
            // column.
            const double clearCol = kCol + n + 0.5;
            const auto lines = StaffLinesAt(fx.view, page.image, kRow, clearCol);
            ASSERT_EQ(lines.size(), 5u) << "the staff's lines at column " << clearCol;
            // The widest break in a staff line across the number's ink and a
            // space either side, in spaces.
            const double cut = WidestStaffLineCut(page.image, lines, number.left() - static_cast<int>(space),
                                                  number.right() + static_cast<int>(space), space);
            tqtest::Figures("%d notes, %s: the number %.2f space off the bracket, staff lines cut for %.2f space\n", n,
                            look.name, white, cut);
            EXPECT_EQ(cut, 0.0) << "a staff line broken under the number";
            EXPECT_GE(white, 0.2 - 1.0 / space - 0.01) << "the number on the bracket's line";
        }
        fx.view.OutputKind = 0;
    }
}

// A squeezed cell's bracket on its heads' side stands clear of the staff: the
// small eighths on the middle line, stems up (the bracket under the staff) or
// down (over it), three and eleven of them; the bracket's ink and its
// number's keep half a space of white (less a pixel) from the staff's outer
// line, on the screen at zoom 1 and 2 and printed. The bracket under the
// stems going up stood on the bottom line, its number across it (its ink
// 1.07 space into the line at zoom 1, 1.03 at zoom 2, 1.09 printed); over
// the stems going down the number crossed the top line.
TEST(Engraving, ASqueezedCellsBracketAtItsHeadsStandsClearOfTheStaff) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 20, kRows = 4, kRow = 1, kCol = 3;
    for (const bool up : {true, false})
        for (const int n : {3, 11}) {
            TViewFixture fx(kCols, kRows);
            SetDefaultPageGeometry(fx.view);
            std::string cells = "&G/0" + WestStaffEnd(kCols) + " ~ ~ W:4@0{attr=0xA0,opt=" + (up ? "5" : "4") +
                                ",mark=86}";
            for (int k = 1; k < n; ++k)
                cells += " ~";
            fx.Row(kRow, cells + " ~ W:63");
            fx.At(kCol, kRow).CompressNotes().assign(static_cast<size_t>(n), TCompressNote{4, 0, 0, 0, 0});
            for (const TLook& look : kLooks) {
                const std::string name =
                    std::string(up ? "stems up" : "stems down") + ", " + std::to_string(n) + " notes, " + look.name;
                SCOPED_TRACE(name);
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                const TInkProbe probe(fx.view);
                const TPageImage page(fx.view);
                tqtest::SavePngIfWanted(page.image, "squeezed_bracket_clear_" + std::string(up ? "up_" : "down_") +
                                                        std::to_string(n) + "_look" + std::to_string(&look - kLooks));
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::string text = "text \"" + std::to_string(n) + "\"";
                const QRect mark = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == kCol && (it.what == text || it.what == "LineTo");
                });
                ASSERT_FALSE(mark.isNull());
                const double clearCol = kCol + n + 0.5;
                const auto lines = StaffLinesAt(fx.view, page.image, kRow, clearCol);
                ASSERT_EQ(lines.size(), 5u) << "the staff's lines at column " << clearCol;
                const double white = (up ? mark.top() - lines.back().second : lines.front().first - mark.bottom()) /
                                         space -
                                     1.0 / space;
                tqtest::Figures("%s: the bracket %.2f space clear of the staff\n", name.c_str(), white);
                EXPECT_GE(white, 0.5 - 1.0 / space - 0.01) << "the bracket or its number on the staff";
            }
            fx.view.OutputKind = 0;
        }
}

// A tuplet number standing in its bracket's gap wipes nothing under it: the
// staff line it stands across runs whole under and beside its ink (every
// pixel along the line dark from a space before the number's ink to a space
// past it), on the screen at zoom 1 and 2 and printed. Quarter triplets
// whose short stems leave the bracket and its number inside the staff: A3,
// B3, C4 with their stems up (the number across the top line) and D6, C6, B5
// with their stems down (across the bottom line). The number was drawn on a
// box of white that cut the line beside its figures, as if the bracket's
// line ran through it: for 0.67 space at zoom 1 (0.53 at zoom 2, 0.52
// printed) under the stems going up, for 0.67 (0.80, 0.73) under those going
// down.
TEST(Engraving, ATupletNumberInItsBracketsGapWipesNoStaffLine) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 20, kRows = 4, kRow = 1, kCol = 3;
    const struct TCase {
        const char* what;
        const char* notes;
    } cases[] = {
        {"stems up, the bracket over them", "W:3@8{iEnd=5,mark=86,opt=1} W:3@7{opt=1} W:3@6{opt=1}"},
        {"stems down, the bracket under them", "W:3@-9{iEnd=5,mark=86,opt=0x80000} W:3@-8 W:3@-7"},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(kRow, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.notes + " ~ ~ W:63");
        for (const TLook& look : kLooks) {
            const std::string name = std::string(c.what) + ", " + look.name;
            SCOPED_TRACE(name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const TPageImage page(fx.view);
            tqtest::SavePngIfWanted(page.image, "tuplet_number_wipes_" + std::to_string(&c - cases) + "_look" +
                                                    std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const QRect number = InkBox(probe, [&](const TInkItem& it) {
                return it.row == kRow && it.col == kCol && it.what == "text \"3\"";
            });
            ASSERT_FALSE(number.isNull());
            const auto lines = StaffLinesAt(fx.view, page.image, kRow, 7.5);
            ASSERT_EQ(lines.size(), 5u) << "the staff's lines at column 7.5";
            const double cut = WidestStaffLineCut(page.image, lines, number.left() - static_cast<int>(space),
                                                  number.right() + static_cast<int>(space), space);
            tqtest::Figures("%s: staff lines cut for %.2f space about the number\n", name.c_str(), cut);
            EXPECT_EQ(cut, 0.0) << "a staff line broken under the number";
        }
        fx.view.OutputKind = 0;
    }
}

namespace {

// Draws the page `build` types on a page whose rows are stretched at the
// vertical rates 1, 1.25 and 1.5, in each look (the pages saved as
// <name>_<rate>_<look> where they are wanted), and hands each drawing with
// its ink to `check`.
template <typename TBuild, typename TCheck>
void ForEachStretchedPage(int cols, int rows, TBuild build, const std::string& name, TCheck check) {
    for (const float rate : {1.0f, 1.25f, 1.5f}) {
        TViewFixture fx(cols, rows);
        SetDefaultPageGeometry(fx.view);
        build(fx);
        fx.view.VerticalRate = rate;
        for (const TLook& look : kLooks) {
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, cols, rows, look.zoom);
            fx.view.PaintBoxHeight = fx.view.GetPageHeightPx();
            tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                    name + "_" + std::to_string(static_cast<int>(rate * 100)) + "_" +
                                        (look.kind         ? "printed"
                                         : look.zoom > 1.0 ? "z2"
                                                           : "z1"));
            const TInkProbe probe(fx.view);
            check(fx, look, rate, probe);
        }
        fx.view.OutputKind = 0;
    }
}

// The same for the treble row `cells` on row 1; `change` sets what a
// picture cannot before it is drawn.
template <typename TCheck>
void ForEachStretchedLook(int cols, int rows, const std::string& cells, const std::string& name,
                          TCheck check, const std::function<void(TViewFixture&)>& change = {}) {
    ForEachStretchedPage(
        cols, rows,
        [&](TViewFixture& fx) {
            fx.Row(1, "&G/0" + WestStaffEnd(cols) + cells);
            if (change)
                change(fx);
        },
        name, check);
}

} // namespace

// A tuplet bracket too short for its number's gap runs whole under the
// number, which clears a box of white behind its figures: the box wipes no
// ink of the bracket's line and hooks or of the stems beside it past the
// white the gap would keep about the figures (every pixel of their ink left
// dark that lies more than that white plus a pixel from the figures' ink),
// on rows stretched at the rates 1, 1.25 and 1.5, on the screen at zoom 1
// and 2 and printed. Two quarters under a triplet's mark in neighbouring
// columns narrowed to 8 units: G4 and A4 with their stems up, the bracket
// over them, and D5 and C5 with their stems down, the bracket under them:
// the hooks stand within a space of the figures, the line too short for its
// gap.
TEST(Engraving, ATupletNumbersBoxWipesNoBracketOrStemBesideIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const struct TCase {
        const char* what;
        const char* notes;
    } cases[] = {
        {"stems up, the bracket over them", " ~ ~ W:3@2{iEnd=4,mark=86,opt=1} W:3@1{opt=1} ~ ~ W:63"},
        {"stems down, the bracket under them", " ~ ~ W:3@-2{iEnd=4,mark=86,opt=0x80000} W:3@-1 ~ ~ W:63"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ForEachStretchedLook(
            12, 4, c.notes, "tuplet_number_box_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(look.name) + ", rate " + std::to_string(rate));
                const TPageImage page(fx.view);
                const double space = fx.view.GetCellHeight() / 4.0;
                const QRect number = InkBox(probe, [](const TInkItem& it) {
                    return it.row == 1 && it.col == 3 && it.what == "text \"3\"";
                });
                ASSERT_FALSE(number.isNull());
                // The white the bracket's gap keeps about the figures (a
                // fifth of a space and half the pen's width), and a pixel.
                const int keep = static_cast<int>(std::ceil(0.28 * space)) + 1;
                const QRect spared = number.adjusted(-keep, -keep, keep, keep);
                int wiped = 0, inked = 0;
                for (const TInkItem& it : probe.Items()) {
                    const bool bracket = it.col == 3 && it.what == "LineTo";
                    const bool stem =
                        (it.col == 3 || it.col == 4) && it.what == "FillRect" && it.box.height() > 2 * space;
                    if (it.row != 1 || !(bracket || stem))
                        continue;
                    for (int y = 0; y < it.mask.height(); ++y)
                        for (int x = 0; x < it.mask.width(); ++x) {
                            const QPoint at(it.box.left() + x, it.box.top() + y);
                            if (qGray(it.mask.pixel(x, y)) > 96 || spared.contains(at))
                                continue;
                            ++inked;
                            wiped += qGray(page.image.pixel(at)) > 160 ? 1 : 0;
                        }
                }
                tqtest::Figures("%s, %s, rate %.2f: %d of %d pixels of the bracket and stems wiped\n", c.what,
                                look.name, rate, wiped, inked);
                EXPECT_GT(inked, 0);
                EXPECT_EQ(wiped, 0) << "the number's box wipes the bracket or a stem";
            },
            [](TViewFixture& fx) { fx.view.CellWidth = 8; });
    }
}

// A page whose rows are stretched (its vertical rate 1.25 and 1.5, and 1)
// spreads its staff lines with the rows: every head grows with its space and
// its stem still stands on it. A treble row typed with whole, half, quarter
// and eighth notes, stems up and down, a sharp, a flat, a natural, a dot,
// ledger lines, a chord and rests, looked at on the screen at zoom 1 and 2
// and printed: a rest's ink reaches up and down within 0.6 step of where
// layout is told it does (WestRestReach), each head's ink fills its staff
// space (0.9 to 1.15 of it high, a black or half head 1.18 spaces wide),
// each stem meets its head's ink (no white between them wider than 0.05
// space) with its outer side on the head's, a ledger line reaches at least
// 0.2 space past a black or half head either side (a whole one's at least to
// its edges), and no flag, sign or dot touches a head. At rate 1.5 the heads
// had stayed 0.67 space high and 0.79 wide at zoom 2 and printed, their
// stems standing 0.3 space clear of them, the ledger lines no longer than
// the heads, the flags of stems going down and the dots had run into their
// heads, and the rests stood 1.4 to 4.4 steps higher than told, a quarter
// rest 3.6 steps tall where it is told 5.6.
TEST(Engraving, OnStretchedRowsHeadsFillTheirSpaceAndMeetTheirStems) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 29, kRows = 4;
    const std::string cells =
        " ~ ~ W:1@0 W:2@2{opt=1} W:2@-2 W:3@4{opt=1} W:3@-3 W:4@1{opt=1} ~ W:4@-1 W:63 "
        "W:3@6{opt=1,attr=1} W:3@-1. ~ W:2@7{opt=1,attr=2} W:4@-8 W:1@-7 W:3@2+2+2{opt=1} ~ "
        "W:3@0{attr=3} ~ W:22 W:23 W:24 W:63";
    ForEachStretchedLook(
        kCols, kRows, cells, "stretched_rows",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            const double space = fx.view.GetCellHeight() / 4.0;
            // A rest's ink stands where layout is told it reaches, in steps
            // of the staff about its middle line.
            const double middle = fx.view.DrawEngine.GetTopMarginPx() + 1.5 * fx.view.GetCellHeight();
            for (int col = 3; col < kCols; ++col) {
                const TCell& rest = fx.At(col, 1);
                float top = 0.0f, bottom = 0.0f;
                if (!WestRestReach(rest.Note, top, bottom))
                    continue;
                const QRect ink =
                    InkBox(probe, [&](const TInkItem& it) { return it.col == col && it.row == 1; });
                ASSERT_FALSE(ink.isNull());
                const double step = space / 2.0;
                tqtest::Figures("rate %.2f, %s, rest %d: %.2f to %.2f steps, told %.2f to %.2f\n", rate,
                                look.name, rest.Note, (ink.top() - middle) / step,
                                (ink.bottom() + 1 - middle) / step, top, bottom);
                EXPECT_NEAR((ink.top() - middle) / step, top, 0.6) << look.name << ", rest " << rest.Note;
                EXPECT_NEAR((ink.bottom() + 1 - middle) / step, bottom, 0.6)
                    << look.name << ", rest " << rest.Note;
            }
            for (int col = 3; col < kCols; ++col) {
                const TCell& note = fx.At(col, 1);
                if (!IsWestNoteCell(note, 1))
                    continue;
                const std::string at = std::string("rate ") + std::to_string(rate) + ", " + look.name +
                                       ", column " + std::to_string(col);
                const QRect head = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == col && it.row == 1 && it.piece == TNotePiece::Head && it.pieceHead == 0;
                });
                const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == col && it.row == 1 && it.piece == TNotePiece::Stem;
                });
                ASSERT_FALSE(head.isNull()) << at;
                tqtest::Figures("%s: head %.2f x %.2f spaces", at.c_str(), head.width() / space,
                                head.height() / space);
                EXPECT_GE(head.height() / space, 0.9) << at;
                EXPECT_LE(head.height() / space, 1.15) << at;
                // A ledger line reaches past its head on both sides (a
                // whole head's, as wide as it is drawn on rows of the
                // page's own height, at least to its edges).
                const double reach = IsWholeNoteValue(note) ? 0.0 : 0.2;
                for (const TInkItem& it : probe.Items())
                    if (it.col == col && it.row == 1 && it.what == "FillRect" &&
                        it.box.width() > 3 * it.box.height()) {
                        const double past =
                            std::min(head.left() - it.box.left(), it.box.right() - head.right());
                        tqtest::Figures(", a ledger line %.2f space past it", past / space);
                        EXPECT_GE(past / space, reach) << at << ": a ledger line as short as its head";
                    }
                if (IsWholeNoteValue(note)) {
                    tqtest::Figures("\n");
                    continue;
                }
                EXPECT_NEAR(head.width() / space, 1.18, 0.15) << at;
                ASSERT_FALSE(stem.isNull()) << at;
                const bool up = IsStemFlipped(note);
                const double white = up ? stem.left() - head.right() - 1 : head.left() - stem.right() - 1;
                const double outer = up ? stem.right() - head.right() : head.left() - stem.left();
                tqtest::Figures(", stem %s: %.2f space of white, its outer side %.2f space past the head\n",
                                up ? "up" : "down", white / space, outer / space);
                EXPECT_LE(white / space, 0.05) << at;
                EXPECT_LE(std::abs(outer), 1.0) << at << ": the stem stands off the head's side";
            }
            const std::vector<TCollision> touching = probe.Collisions(
                [&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(fx.view, a, b); });
            EXPECT_TRUE(touching.empty()) << "rate " << rate << ", " << look.name << "\n"
                                          << TInkProbe::Describe(touching);
        });
}

// On stretched rows a ledger line keeps clear of the head of the note beside
// it on that line, whose wider head and its own longer line came to meet it:
// a treble row of quarter notes in neighbouring columns, a low note on two
// ledger lines before one on the upper of them, a note above the staff on its
// ledger line before one in the space over it, and the same pairs the other
// way round, at the page's vertical rate 1, 1.25 and 1.5, on the screen at
// zoom 1 and 2 and printed. Each ledger line keeps a quarter space (less a
// pixel) from a head in the next or previous column that it runs through,
// or where the heads stand nearer, ends at its own head's ink; under or over
// a head in the space beside it, it keeps a pixel of white at least. It still
// reaches past its own head on the side away from its neighbour. At rate 1.5
// a line ran 0.03 to 0.09 space into the head on it beside, and touched the
// one in the space by it.
TEST(Engraving, OnStretchedRowsLedgerLinesKeepClearOfTheHeadsBeside) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 16, kRows = 4;
    const std::string cells = " ~ ~ W:3@8 W:3@6 ~ W:3@-6 W:3@-7 ~ W:3@6 W:3@8 ~ W:3@-7 W:3@-6 ~ W:63";
    // The neighbouring pairs: the columns of the two notes.
    const int pairs[][2] = {{3, 4}, {6, 7}, {9, 10}, {12, 13}};
    ForEachStretchedLook(
        kCols, kRows, cells, "stretched_ledgers",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            const double space = fx.view.GetCellHeight() / 4.0;
            const double pixel = 1.0 / space;
            auto isLedger = [](const TInkItem& it) {
                return it.what == "FillRect" && it.box.width() > 3 * it.box.height();
            };
            for (const auto& pair : pairs)
                for (int k = 0; k < 2; ++k) {
                    const int col = pair[k], other = pair[1 - k];
                    SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", column " +
                                 std::to_string(col));
                    const QRect own = InkBox(probe, [&](const TInkItem& it) {
                        return it.col == col && it.row == 1 && it.piece == TNotePiece::Head;
                    });
                    const std::vector<QPoint> head = InkOf(probe, [&](const TInkItem& it) {
                        return it.col == other && it.row == 1 && it.piece == TNotePiece::Head;
                    });
                    ASSERT_FALSE(own.isNull() || head.empty());
                    const QRect neighbour = InkBox(probe, [&](const TInkItem& it) {
                        return it.col == other && it.row == 1 && it.piece == TNotePiece::Head;
                    });
                    int lines = 0;
                    for (const TInkItem& it : probe.Items()) {
                        if (it.col != col || it.row != 1 || !isLedger(it))
                            continue;
                        ++lines;
                        // Only a line the neighbour's head comes down or up to.
                        if (it.box.bottom() < neighbour.top() || it.box.top() > neighbour.bottom())
                            continue;
                        const double white =
                            Clearance(InkOf(probe, [&](const TInkItem& x) { return &x == &it; }), head) / space;
                        const double past = other > col ? (own.left() - it.box.left()) / space
                                                        : (it.box.right() - own.right()) / space;
                        // Where the heads stand nearer, the line still spans its own.
                        const double heads = (other > col ? neighbour.left() - own.right() - 1
                                                          : own.left() - neighbour.right() - 1) /
                                             space;
                        // The line runs through the head beside, or under (or
                        // over) it, where it stands in the space next to it.
                        const double offMiddle =
                            std::abs(it.box.center().y() - neighbour.center().y()) / space;
                        const bool through = offMiddle < 0.25;
                        tqtest::Figures("rate %.2f, %s, column %d: a ledger line %.2f space clear of the head "
                                        "beside %s (the heads %.2f apart), %.2f space past its own\n",
                                        rate, look.name, col, white, through ? "on it" : "in the space by it",
                                        heads, past);
                        if (through) {
                            EXPECT_GE(white, std::min(0.25, heads) - pixel);
                        } else {
                            EXPECT_GE(white, pixel - 1e-6);
                        }
                        EXPECT_GT(past, 0.0);
                    }
                    EXPECT_GT(lines, 0);
                }
        });
}

namespace {

// The box of an item's dark pixels (its faint edges left out), page pixels.
QRect DarkBox(const TInkItem& it) {
    QRect box;
    for (int y = 0; y < it.mask.height(); ++y)
        for (int x = 0; x < it.mask.width(); ++x)
            if (qGray(it.mask.pixel(x, y)) < 160)
                box |= QRect(it.box.left() + x, it.box.top() + y, 1, 1);
    return box;
}

bool IsDotItem(const TInkItem& it) {
    return it.what == "Ellipse" || it.what == "text \".\"";
}

// The dark ink of what the drawing names `piece` in the cell (col, row)
// (the first head's only, for heads), dots left out.
QRect PieceInk(const TInkProbe& probe, int col, int row, TNotePiece piece) {
    QRect box;
    for (const TInkItem& it : probe.Items())
        if (it.col == col && it.row == row && !IsDotItem(it) && it.piece == piece &&
            (piece != TNotePiece::Head || it.pieceHead == 0))
            box |= DarkBox(it);
    return box;
}

// A cell's dots, the round dots of a note or the dot glyphs of a rest, left
// to right: their dark ink.
std::vector<const TInkItem*> CellDots(const TInkProbe& probe, int col, int row) {
    std::vector<const TInkItem*> dots;
    for (const TInkItem& it : probe.Items())
        if (it.col == col && it.row == row && IsDotItem(it))
            dots.push_back(&it);
    std::sort(dots.begin(), dots.end(),
              [](const TInkItem* a, const TInkItem* b) { return a->box.left() < b->box.left(); });
    return dots;
}

} // namespace

namespace {

// The sign before the head in (col, 1), of kind `kind`, drawn at the vertical
// rate `rate` as on rows of the page's own height, which `atRate1` holds
// (filled in at rate 1): as tall in staff spaces (within 0.15 space and a
// pixel), and its ink as near where layout is told it lies, its reach left of
// its head and up and down (within 0.1 space and two pixels, as its place
// rounds either way); 0.2 to 0.55 space of white from its head, as many
// pixels as there (within `whitePixels`): it grows left of its right edge.
void ExpectSignAsAtRate1(TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe, int col,
                         int kind, double (&atRate1)[5], double whitePixels) {
    const double space = fx.view.GetCellHeight() / 4.0;
    const double column = fx.view.GetCellWidth();
    const double pixel = 1.0 / space;
    const QRect sign = PieceInk(probe, col, 1, TNotePiece::Sign);
    const QRect head = PieceInk(probe, col, 1, TNotePiece::Head);
    ASSERT_FALSE(sign.isNull() || head.isNull());
    const double middle = (head.top() + head.bottom() + 1) / 2.0;
    const double measured[5] = {sign.height() / space,
                                (sign.left() - head.left()) / space + WestSignLeftOfHead(kind) * column / space,
                                (middle - sign.top()) / space - WestSignReach(kind, true),
                                (sign.bottom() + 1 - middle) / space - WestSignReach(kind, false),
                                static_cast<double>(head.left() - sign.right() - 1)};
    const double white = (head.left() - sign.right() - 1) / space;
    tqtest::Figures("rate %.2f, %s, sign %d: %.2f spaces tall, %.2f space of white to its head; "
                    "its ink off where told %.2f left, %.2f up, %.2f down (spaces)\n",
                    rate, look.name, kind, measured[0], white, measured[1], measured[2], measured[3]);
    for (int m = 0; m < 5; ++m) {
        if (rate == 1.0f)
            atRate1[m] = measured[m];
        EXPECT_NEAR(measured[m], atRate1[m], m == 0 ? 0.15 + pixel : m == 4 ? whitePixels : 0.1 + 2.0 * pixel)
            << (m == 0   ? "height"
                : m == 1 ? "reach left"
                : m == 2 ? "reach up"
                : m == 3 ? "reach down"
                         : "pixels of white to the head");
    }
    EXPECT_GE(white, 0.2 - pixel);
    EXPECT_LE(white, 0.55 + pixel);
}

} // namespace

// On stretched rows the signs and dots grow with the heads: a treble row of a
// sharp, a flat, a natural, a double sharp and a double flat before quarter
// notes, a double-dotted quarter, a dotted quarter rest, a double-dotted
// eighth rest and a dotted half rest, at the page's vertical rate 1, 1.25 and
// 1.5, on the screen at zoom 1 and 2 and printed. Each sign is as tall in
// staff spaces as on rows of the page's own height (within 0.15 space and a
// pixel) and keeps 0.2 to 0.55 space of white from its head; each dot, a
// note's or a rest's, is as large in staff spaces as there and as far from
// the dot before it (within 0.1 space and a pixel), clear of its head or
// rest, a note's two dots 0.1 space apart at least; and where layout is told
// the ink lies (a sign's reach left of its head and up and down, a rest's
// right edge with its dots) stays as near the ink as there (within 0.1 space
// and a pixel, a sign's place two, as it rounds either way). At rate 1.5 the
// signs had stayed 1.3 to 1.4 spaces tall where they are 2 (0.55 for a
// double sharp where it is 0.9), a note's two dots touched, and a rest's
// dots were 0.4 space across where they are 0.6.
TEST(Engraving, OnStretchedRowsSignsAndDotsGrowWithTheirHeads) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 24, kRows = 4;
    const struct TSign { int col, kind; } signs[] = {{3, 1}, {5, 2}, {7, 3}, {9, 6}, {11, 5}};
    const int dotted[] = {13, 15, 17, 19}; // a note, then three rests
    // What rows of the page's own height show, look by look: each sign's
    // height and how far its ink stands off where layout is told it lies
    // (left, above, below), each dotted cell's dot size and how far its dots
    // reach past the told right edge.
    struct TAtRate1 {
        double tall[5][5] = {};
        double dot[4][3] = {};
    } atRate1[std::size(kLooks)];
    const std::string cells =
        " ~ ~ W:3@1{attr=1} ~ W:3@-1{attr=2} ~ W:3@2{attr=3} ~ W:3@0{attr=6} ~ W:3@3{attr=5} ~ "
        "W:3@-1.. ~ W:22. ~ W:23.. ~ W:20. ~ W:63";
    ForEachStretchedLook(
        kCols, kRows, cells, "stretched_signs",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            TAtRate1& first = atRate1[&look - kLooks];
            const double space = fx.view.GetCellHeight() / 4.0;
            const double column = fx.view.GetCellWidth();
            const double pixel = 1.0 / space;
            for (std::size_t k = 0; k < std::size(signs); ++k) {
                SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", sign " +
                             std::to_string(signs[k].kind));
                // A glyph is set in whole points: its right edge a tenth
                // of a space either way.
                ExpectSignAsAtRate1(fx, look, rate, probe, signs[k].col, signs[k].kind, first.tall[k],
                                    2.0 + 0.1 * space);
            }
            for (std::size_t k = 0; k < std::size(dotted); ++k) {
                const int col = dotted[k];
                SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", column " +
                             std::to_string(col));
                const TCell& cell = fx.At(col, 1);
                const bool rest = cell.Note >= 19;
                const std::vector<const TInkItem*> dots = CellDots(probe, col, 1);
                ASSERT_EQ(dots.size(), (cell.option & 0x40u) ? 2u : 1u);
                const std::vector<QPoint> before = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == col && it.row == 1 && !IsDotItem(it) && it.kind != TInkClass::Under &&
                           (rest || it.piece == TNotePiece::Head);
                });
                ASSERT_FALSE(before.empty());
                const QRect dot = DarkBox(*dots[0]);
                const QRect last = DarkBox(*dots.back());
                // The dot's size, how far the dots reach past where layout
                // is told a rest's right edge is, the step to the second dot.
                const double measured[3] = {
                    std::max(dot.width(), dot.height()) / space,
                    rest ? ((last.right() + 1 - fx.view.DrawEngine.GetLeftMarginPx()) / column - col -
                            WestRestRight(cell, 1.0f)) *
                               column / space
                         : 0.0,
                    (last.left() - dot.left()) / space};
                tqtest::Figures(
                    "rate %.2f, %s, column %d: dots %.2f space across, %.2f past the told right edge, "
                    "%.2f space apart",
                    rate, look.name, col, measured[0], measured[1], measured[2]);
                for (int m = 0; m < 3; ++m) {
                    if (rate == 1.0f)
                        first.dot[k][m] = measured[m];
                    EXPECT_NEAR(measured[m], first.dot[k][m], 0.1 + pixel)
                        << (m == 0   ? "dot size"
                            : m == 1 ? "past the told right edge"
                                     : "step to the second dot");
                }
                for (std::size_t d = 0; d < dots.size(); ++d) {
                    const std::vector<QPoint> ink =
                        InkOf(probe, [&](const TInkItem& it) { return &it == dots[d]; });
                    const std::vector<QPoint> left =
                        d == 0 ? before
                               : InkOf(probe, [&](const TInkItem& it) { return &it == dots[d - 1]; });
                    const double white = Clearance(ink, left) / space;
                    tqtest::Figures(", %.2f space of white to the %s", white,
                                    d > 0  ? "dot before"
                                    : rest ? "rest"
                                       : "head");
                    // A rest's two dots stand as close as on rows of the
                    // page's own height (the step above).
                    if (d == 0 || !rest) {
                        EXPECT_GE(white, d == 0 ? 0.05 : 0.1) << "dot " << d;
                    }
                }
                tqtest::Figures("\n");
            }
        });
}

// Without the music fonts the signs are drawn from pictures and in strokes,
// and on stretched rows they grow with the heads as the glyphs do: a treble
// row of a flat, a double sharp, a double flat, a sharp, a three-quarter
// sharp and a quarter-tone sharp before quarter notes, at the page's
// vertical rate 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed,
// each sign as tall in staff spaces as on rows of the page's own height,
// where layout is told it lies and as far from its head (as
// ExpectSignAsAtRate1 holds it). At rate 1.5 the flat and the double flat
// had stayed 1.24 to 1.29 spaces tall where they are 1.87 to 1.93, the double
// sharp 0.66 to 0.71 where it is 1. The sharps drawn in strokes grew about
// their middle, toward their heads too: at rate 1.5 the three-quarter sharp
// kept 0.09 to 0.18 space of white from its head where it keeps 0.27 to
// 0.31, the sharp 0.27 to 0.31 where it keeps 0.36 to 0.42.
TEST(Engraving, OnStretchedRowsSignPicturesGrowWithTheirHeads) {
    TMusicFonts fonts(false, false);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 18, kRows = 4;
    const struct TSign { int col, kind; } signs[] = {{3, 2}, {5, 6}, {7, 5}, {9, 1}, {11, 8}, {13, 4}};
    double atRate1[std::size(kLooks)][std::size(signs)][5] = {};
    ForEachStretchedLook(
        kCols, kRows,
        " ~ ~ W:3@-1{attr=2} ~ W:3@0{attr=6} ~ W:3@3{attr=5} ~ W:3@1{attr=1} ~ W:3@2{attr=8} ~ W:3@0{attr=4} ~ W:63",
        "stretched_sign_pictures", [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            for (std::size_t k = 0; k < std::size(signs); ++k) {
                SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", sign " +
                             std::to_string(signs[k].kind));
                ExpectSignAsAtRate1(fx, look, rate, probe, signs[k].col, signs[k].kind,
                                    atRate1[&look - kLooks][k], 2.0);
            }
        });
}

// On stretched rows the three longest rests, drawn from bars in columns, grow
// with the heads: a treble row of the three, the shortest of them dotted, at
// the page's vertical rate 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and
// printed. Each is as wide and as tall in staff spaces as on rows of the
// page's own height, its line as thick (within 0.1 space and a pixel), and
// its ink, its dot's included, reaches as near where layout is told its right
// edge is (WestRestRight; within 0.1 space and two pixels). At rate 1.5 they
// had stayed two thirds as wide, 1.22 to 1.24 spaces where they are 1.82 to
// 1.87, and their lines 0.09 to 0.14 space thick where they are 0.13 to 0.21.
TEST(Engraving, OnStretchedRowsTheLongestRestsGrowWithTheHeads) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4;
    const int rests[] = {3, 5, 7};
    double atRate1[std::size(kLooks)][std::size(rests)][4] = {};
    ForEachStretchedLook(
        kCols, kRows, " ~ ~ W:19 ~ W:21 ~ W:20. ~ ~ ~ W:63", "stretched_longest_rests",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            const double space = fx.view.GetCellHeight() / 4.0;
            const double column = fx.view.GetCellWidth();
            const double pixel = 1.0 / space;
            for (std::size_t k = 0; k < std::size(rests); ++k) {
                const int col = rests[k];
                const TCell& rest = fx.At(col, 1);
                SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", rest " +
                             std::to_string(rest.Note));
                const QRect ink = InkBox(probe, [&](const TInkItem& it) { return it.col == col && it.row == 1; });
                const QRect body = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == col && it.row == 1 && !IsDotItem(it);
                });
                ASSERT_FALSE(ink.isNull() || body.isNull());
                // The line: its thinnest bar.
                int line = body.height();
                for (const TInkItem& it : probe.Items())
                    if (it.col == col && it.row == 1 && it.what == "FillRect")
                        line = std::min(line, it.box.height());
                const double measured[4] = {
                    body.width() / space, body.height() / space, line / space,
                    ((ink.right() + 1 - fx.view.DrawEngine.GetLeftMarginPx()) / column - col -
                     WestRestRight(rest, 1.0f)) *
                        column / space};
                tqtest::Figures("rate %.2f, %s, rest %d: %.2f x %.2f spaces, its line %.2f thick, %.2f space "
                                "past the told right edge\n",
                                rate, look.name, rest.Note, measured[0], measured[1], measured[2], measured[3]);
                for (int m = 0; m < 4; ++m) {
                    if (rate == 1.0f)
                        atRate1[&look - kLooks][k][m] = measured[m];
                    EXPECT_NEAR(measured[m], atRate1[&look - kLooks][k][m], 0.1 + (m == 3 ? 2.0 : 1.0) * pixel)
                        << (m == 0   ? "width"
                            : m == 1 ? "height"
                            : m == 2 ? "line"
                                     : "past the told right edge");
                }
            }
        });
}

// A note the writer moved in its cell (its xAdj) moves whole, as far as the
// page moves its head: its sign, its dot, its stem and its flag with it. A
// treble row of two dotted eighth notes with a sharp, alike but for the
// second one's offset of four units, each after a bar line and two empty
// cells and before three empty cells and a bar line, its stem up or down; at the page's vertical rate
// 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed, the cells
// moved by their step and by twice it. Each part's ink stands as far right
// of its column in the moved note as in the other one plus the head's move
// (a pixel and a half either way), and the head moves 0.4 space a unit of
// the step. The dots had moved by their own 0.21 column a unit: four units
// on, 0.07 to 0.13 space further than the head on rows of the page's own
// height, 0.49 to 0.53 space short of it at rate 1.5, and 1.47 to 2.13
// space short at twice the step.
TEST(Engraving, EveryPartOfAMovedNoteMovesAsFarAsItsHead) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 18, kRows = 4, kStill = 5, kMoved = 12, kUnits = 4;
    struct TStep {
        explicit TStep(float s) { CellOffsetScaleForTest() = s; }
        ~TStep() { CellOffsetScaleForTest() = 1.0f; }
    };
    const struct TCase {
        const char* what;
        const char* keys; // the note's keys besides its offset
    } cases[] = {{"stem down", "attr=1"}, {"stem up", "attr=1,opt=9"}};
    const TNotePiece pieces[] = {TNotePiece::Head, TNotePiece::Sign, TNotePiece::Dot, TNotePiece::Stem,
                                 TNotePiece::Flag};
    const char* const names[] = {"head", "sign", "dot", "stem", "flag"};
    for (const TCase& c : cases)
        for (const float step : {1.0f, 2.0f}) {
            const TStep scale(step);
            const std::string note = std::string("W:4@2.{") + c.keys;
            const std::string cells = " ~ W:63 ~ ~ " + note + "} ~ ~ ~ W:63 ~ ~ " + note +
                                      ",x=" + std::to_string(kUnits) + "} ~ ~ ~ W:63";
            ForEachStretchedLook(
                kCols, kRows, cells, "moved_note",
                [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                    const double space = fx.view.GetCellHeight() / 4.0;
                    const double columns = (kMoved - kStill) * fx.view.GetCellWidth();
                    const std::string at = std::string(c.what) + ", step x" + std::to_string(step) +
                                           ", rate " + std::to_string(rate) + ", " + look.name;
                    // How far right each part of the moved note stands past
                    // the same part of the other one, their columns apart.
                    double move[std::size(pieces)] = {};
                    for (std::size_t k = 0; k < std::size(pieces); ++k) {
                        auto part = [&](int col) {
                            return InkBox(probe, [&](const TInkItem& it) {
                                return it.col == col && it.row == 1 && it.piece == pieces[k];
                            });
                        };
                        const QRect still = part(kStill), moved = part(kMoved);
                        ASSERT_FALSE(still.isNull() || moved.isNull()) << at << ", " << names[k];
                        move[k] = (moved.left() - still.left() - columns) / space;
                    }
                    tqtest::Figures("%s: the head moved %.2f space; sign %.2f, dot %.2f, stem %.2f, flag %.2f\n",
                                    at.c_str(), move[0], move[1], move[2], move[3], move[4]);
                    EXPECT_NEAR(move[0], 4.0 * kUnits * CellOffsetRows(), 1.5 / space) << at;
                    for (std::size_t k = 1; k < std::size(pieces); ++k)
                        EXPECT_NEAR(move[k], move[0], 1.5 / space) << at << ", " << names[k];
                });
        }
}

// On stretched rows a sign keeps clear of the dots of the note before it,
// which grow and move right with their wider heads where the columns were
// set for rows of the page's own height: a treble row of a dotted eighth,
// its stem going down, and an eighth with a sharp past an empty column after
// it (as the import sets them), at the page's vertical rate 1, 1.25 and 1.5,
// on the screen at zoom 1 and 2 and printed. The sharp keeps a quarter space
// of white from the dot (less a pixel). At rate 1.5 the dot had run into the
// sharp (0.03 to 0.09 space of overlap), and at 1.25 kept 0.13 to 0.17 space
// from it.
TEST(Engraving, OnStretchedRowsASignKeepsClearOfTheDotsBeforeIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 10, kRows = 4;
    ForEachStretchedLook(
        kCols, kRows, " ~ ~ W:4@-4.{attr=3} ~ W:4@-4{attr=1} ~ ~ ~ W:63", "stretched_dots_before_sign",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name);
            const double space = fx.view.GetCellHeight() / 4.0;
            const std::vector<const TInkItem*> dots = CellDots(probe, 3, 1);
            ASSERT_EQ(dots.size(), 1u);
            const std::vector<QPoint> dot = InkOf(probe, [&](const TInkItem& it) { return &it == dots[0]; });
            const std::vector<QPoint> sign = InkOf(probe, [&](const TInkItem& it) {
                return it.col == 5 && it.row == 1 && it.piece == TNotePiece::Sign;
            });
            ASSERT_FALSE(dot.empty() || sign.empty());
            const double white = Clearance(dot, sign) / space;
            tqtest::Figures("rate %.2f, %s: %.2f space of white from the dot to the sharp\n", rate, look.name,
                            white);
            EXPECT_GE(white, 0.25 - 1.0 / space);
        });
}

// A sign keeps clear of the dots of the note in the column right before it
// also on rows of the page's own height, where nothing stands between them
// (as typed; the import leaves an empty column there): a treble row of a
// dotted note and a note with an accidental in the next column, the dots
// single or double, the stem up or down, of a chord with a second (its dots
// moved right past the head set aside), of size 1 or 0.7, before a note of
// size 0.7, before a chord whose signs stand in two columns (the dots by its
// lower and by its upper sign), and before a grace note with a sharp (of size
// 1 and 0.7, its main note past empty columns); at the page's vertical rate
// 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed. The signs keep
// a quarter space of white from the dots (less a pixel), all of them right of
// the dots and the leftmost no more than half a space from them. At rate 1
// the dots had met the sign (white -0.13, -0.07 and -0.05 space at zoom 1, 2
// and printed: a pixel of overlap), or stood 0.16 to 0.21 space from it
// (dots of size 0.7), and the lower sign of the chord stood left of the
// dots, 1.7 space across them.
TEST(Engraving, ASignKeepsClearOfTheDotsInTheColumnRightBeforeIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kDotted = 3, kSigned = 4;
    const struct TCase {
        const char* what;
        const char* cells;
        uint32_t chordSign; // the sign of the signed chord's second head
    } cases[] = {
        {"a dotted eighth, its stem down", "W:4@-4. W:4@-4{attr=1}", 0},
        {"a dotted quarter, its stem up", "W:3@1{opt=9} W:3@1{attr=2}", 0},
        {"a double-dotted quarter", "W:3@-4.. W:3@-3{attr=1}", 0},
        {"a double-dotted quarter, its stem up", "W:3@1{opt=0x41} W:3@2{attr=3}", 0},
        {"a dotted chord with a second, its stem down", "W:3@-4.+1 W:3@-4{attr=1}", 0},
        {"a dotted chord with a second, its stem up", "W:3@2+1{opt=9} W:3@1{attr=1}", 0},
        {"a dotted quarter of size 0.7", "W:3@-4.{size=0.7} W:3@-4{attr=1}", 0},
        {"a dotted quarter before one of size 0.7", "W:3@-4. W:3@-4{attr=1,size=0.7}", 0},
        {"a dotted quarter by the lower sign of a chord's two columns", "W:3@-3. W:3@-3+2{attr=1}", 2},
        {"a dotted quarter by the upper sign of a chord's two columns", "W:3@-4. W:3@-3+2{attr=1}", 2},
        {"a dotted quarter before a grace note", "W:3@-4. W:4@-4{opt=0x10000000,attr=1} ~ ~ W:3@-4", 0},
        {"a dotted quarter before a small grace note",
         "W:3@-4. W:4@-4{opt=0x10000000,attr=1,size=0.7} ~ W:3@-4", 0},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ") + c.cells + " ~ ~ ~ W:63",
            "dots_right_before_sign_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<QPoint> dots = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kDotted && it.row == 1 && IsDotItem(it);
                });
                const std::vector<QPoint> sign = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kSigned && it.row == 1 && it.piece == TNotePiece::Sign;
                });
                ASSERT_FALSE(dots.empty() || sign.empty());
                const double white = Clearance(dots, sign) / space;
                tqtest::Figures("%s, rate %.2f, %s: %.2f space of white from the dots to the sign\n", c.what,
                                rate, look.name, white);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                // Every sign stands right of the dots, none among them, and
                // the leftmost no further than half a space past them.
                const auto byX = [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); };
                const double across = (std::min_element(sign.begin(), sign.end(), byX)->x() -
                                       std::max_element(dots.begin(), dots.end(), byX)->x() - 1) /
                                      space;
                tqtest::Figures("%s, rate %.2f, %s: the sign starts %.2f space past the dots\n", c.what, rate,
                                look.name, across);
                EXPECT_GE(across, 0.0);
                EXPECT_LE(across, 0.5);
            },
            [&](TViewFixture& fx) {
                if (c.chordSign)
                    fx.At(kSigned, 1).westChordArray()[0].attr = c.chordSign;
            });
}

// An arpeggio beside a note in the column right after a dotted note stands
// where its note stands and keeps a quarter space of white from the dots:
// a treble row of a dotted note and, in the next column, a chord with the
// wave glyph, with the large drawn wave, with the wave and no wave glyph (the
// music fonts off), and a chord with a sharp and the wave glyph; the same
// chord again past empty columns, where nothing moves it; at the page's
// vertical rate 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed.
// The wave keeps a quarter space from the dots (less a pixel), and its ink
// starts as far left of its chord's first head (of its signs, where it has
// any: past an empty column they stand further from the heads) as beside
// the chord that stands alone (within a pixel). The chord moved clear of the dots for its
// signs only, and the wave, drawn from its cell, stayed behind where it
// moved: the wave glyph met the dot (-0.13, -0.07 and -0.05 space of white at
// zoom 1, 2 and printed at rate 1), the large wave kept 0.10 to 0.13 space
// from it at rate 1, and beside the chord with a sharp the wave stood 1.1 to
// 1.6 spaces further left of its heads than beside the one alone.
TEST(Engraving, AnArpeggioMovesWithItsNoteClearOfTheDotsBeforeIt) {
    constexpr int kCols = 14, kRows = 4, kDotted = 3, kMoved = 4, kAlone = 8;
    const struct TCase {
        const char* what;
        const char* dotted;
        const char* chord; // its mark's end column written as @COL
        bool fonts;
    } cases[] = {
        {"a chord with the wave glyph after a dotted eighth", "W:4@-4.", "W:4@-4+2{mark=25,iEnd=@COL,jEnd=1}",
         true},
        {"a chord with the large wave after a dotted quarter", "W:3@-4.", "W:3@-4+2{mark=47,iEnd=@COL,jEnd=1}",
         true},
        {"a chord with the wave, no music fonts", "W:3@-4.", "W:3@-4+2{mark=25,iEnd=@COL,jEnd=1}", false},
        {"a chord with a sharp and the wave glyph", "W:3@-4.", "W:3@-4+2{attr=1,mark=25,iEnd=@COL,jEnd=1}",
         true},
    };
    for (const TCase& c : cases) {
        TMusicFonts fonts(c.fonts, c.fonts);
        ASSERT_TRUE(fonts.loaded());
        const auto chordAt = [&](int col) {
            std::string chord = c.chord;
            chord.replace(chord.find("@COL"), 4, std::to_string(col));
            return chord;
        };
        const std::string cells = std::string(" ~ ~ ") + c.dotted + " " + chordAt(kMoved) + " ~ ~ ~ " +
                                  chordAt(kAlone) + " ~ ~ W:63";
        ForEachStretchedLook(
            kCols, kRows, cells, "arpeggio_after_dots_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                // The wave: what its cell draws that is none of its note's
                // pieces (nor a ledger line).
                const auto wave = [&](int col) {
                    return InkOf(probe, [&](const TInkItem& it) {
                        return it.col == col && it.row == 1 && it.piece == TNotePiece::None &&
                               it.what != "FillRect" && !IsDotItem(it);
                    });
                };
                const std::vector<QPoint> dots = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kDotted && it.row == 1 && IsDotItem(it);
                });
                const std::vector<QPoint> moved = wave(kMoved), alone = wave(kAlone);
                const auto beside = [&](int col) {
                    const QRect signs = PieceInk(probe, col, 1, TNotePiece::Sign);
                    return signs.isNull() ? PieceInk(probe, col, 1, TNotePiece::Head) : signs;
                };
                const QRect movedHead = beside(kMoved), aloneHead = beside(kAlone);
                ASSERT_FALSE(dots.empty() || moved.empty() || alone.empty() || movedHead.isNull() ||
                             aloneHead.isNull());
                const auto left = [](const std::vector<QPoint>& ink) {
                    return std::min_element(ink.begin(), ink.end(),
                                            [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); })
                        ->x();
                };
                const double white = Clearance(dots, moved) / space;
                const double off =
                    ((left(moved) - movedHead.left()) - (left(alone) - aloneHead.left())) / space;
                tqtest::Figures("%s, rate %.2f, %s: %.2f space of white from the dots to the wave; it stands %.2f "
                                "space off where it stands beside the chord alone\n",
                                c.what, rate, look.name, white, off);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                EXPECT_NEAR(off, 0.0, 1.0 / space);
            });
    }
}

// An arpeggio stands left of its chord's signs and heads, a quarter space
// clear of both, and on stretched rows its glyphs grow with them: a treble
// row of a chord with the wave glyph, and with it and a sharp, with it and
// signs in two columns, with the large drawn wave and a sharp, with the
// drawn wave (the music fonts off) and a sharp, and with the wave glyph
// topped by its arrow head and a flat, at the page's vertical rate 1, 1.25
// and 1.5, on the screen at zoom 1 and 2 and printed. The wave's ink keeps
// from the signs (from the heads where there are none) and the ledger line
// of the top head a quarter space of white (less a pixel) and no more than
// half a space, and a quarter space
// from the heads; the glyphs are as wide in staff spaces as on rows of the
// page's own height (within 0.15 space and a pixel). Placed from the heads
// alone, the wave ran into the signs and met the heads (-0.13, -0.07 and
// -0.05 space of white at zoom 1, 2 and printed at rate 1, -0.09 to -0.03 at
// 1.5), and at rate 1.5 the wave glyph was 0.53 to 0.66 space wide where it
// is 0.80 to 0.99, the arrow 0.80 where it is 1.20.
TEST(Engraving, AnArpeggioKeepsClearOfItsSignsAndHeadsAndGrowsWithThem) {
    constexpr int kCols = 12, kRows = 4, kChord = 4;
    const struct TCase {
        const char* what;
        const char* chord;
        bool fonts;
        uint32_t chordSign; // the sign of the chord's second head
        bool glyphs;        // drawn from the music font's glyphs
    } cases[] = {
        {"the wave glyph", "W:3@-4+2{mark=25,iEnd=4,jEnd=1}", true, 0, true},
        {"the wave glyph and a sharp", "W:3@-4+2{attr=1,mark=25,iEnd=4,jEnd=1}", true, 0, true},
        {"the wave glyph and signs in two columns", "W:3@-3+2{attr=1,mark=25,iEnd=4,jEnd=1}", true, 2, true},
        {"the large wave and a sharp", "W:3@-4+2{attr=1,mark=47,iEnd=4,jEnd=1}", true, 0, false},
        {"the wave, no music fonts, and a sharp", "W:3@-4+2{attr=1,mark=25,iEnd=4,jEnd=1}", false, 0, false},
        {"the wave glyph with its arrow and a flat", "W:3@-4+2{attr=2,mark=66,iEnd=4,jEnd=1}", true, 0, true},
    };
    for (const TCase& c : cases) {
        TMusicFonts fonts(c.fonts, c.fonts);
        ASSERT_TRUE(fonts.loaded());
        double widthAtRate1[3] = {};
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ~ ") + c.chord + " ~ ~ ~ W:63",
            "arpeggio_beside_signs_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const auto ink = [&](TNotePiece piece) {
                    return InkOf(probe, [&](const TInkItem& it) {
                        return it.col == kChord && it.row == 1 && it.piece == piece &&
                               (piece != TNotePiece::None || (it.what != "FillRect" && !IsDotItem(it)));
                    });
                };
                const std::vector<QPoint> wave = ink(TNotePiece::None), signs = ink(TNotePiece::Sign),
                                          heads = ink(TNotePiece::Head);
                ASSERT_FALSE(wave.empty() || heads.empty());
                const auto byX = [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); };
                const int left = std::min_element(wave.begin(), wave.end(), byX)->x();
                const int right = std::max_element(wave.begin(), wave.end(), byX)->x();
                const double width = (right - left + 1) / space;
                // The chord's top head stands on a ledger line, which reaches
                // out left of the heads.
                std::vector<QPoint> beside = signs.empty() ? heads : signs;
                for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                         return it.col == kChord && it.row == 1 && it.what == "FillRect" &&
                                it.box.width() > 3 * it.box.height();
                     }))
                    beside.push_back(p);
                const double white = Clearance(wave, beside) / space;
                const double fromHeads = Clearance(wave, heads) / space;
                tqtest::Figures("%s, rate %.2f, %s: the wave is %.2f space wide, %.2f space of white to what "
                                "stands right of it, %.2f to the heads\n",
                                c.what, rate, look.name, width, white, fromHeads);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                EXPECT_LE(white, 0.5 + 1.0 / space);
                EXPECT_GE(fromHeads, 0.25 - 1.0 / space);
                // Every pixel of the wave stands left of the signs.
                if (!signs.empty()) {
                    EXPECT_LT(right, std::min_element(signs.begin(), signs.end(), byX)->x());
                }
                double& atRate1 = widthAtRate1[&look - kLooks];
                if (rate == 1.0f)
                    atRate1 = width;
                if (c.glyphs) {
                    EXPECT_NEAR(width, atRate1, 0.15 + 1.0 / space);
                }
            },
            [&](TViewFixture& fx) {
                if (c.chordSign)
                    fx.At(kChord, 1).westChordArray()[0].attr = c.chordSign;
            });
    }
}

// An arpeggio beside a chord with ledger lines keeps a quarter space clear of
// them, as of its heads: a treble row of a chord a third apart above the
// staff, a fifth apart below it (its stem up), and a second on the ledger
// lines above it (its stem down, the upper head set aside to the left and
// its line reaching out under it), each with the wave glyph, at the page's
// vertical rate 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed.
// The wave's ink keeps at least a quarter space of white (less a pixel)
// from the lines' and no more than half a space. Kept clear of the heads
// alone, the wave came within 0.00 to 0.13 space of the lines above the
// staff, 0.05 to 0.21 below it, and ran into the line under the second's
// head set aside (-0.09 space at rate 1.5 at zoom 1, -0.04 printed at 1.25).
TEST(Engraving, AnArpeggioKeepsClearOfItsChordsLedgerLines) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kChord = 4;
    const struct TCase {
        const char* what;
        const char* chord;
    } cases[] = {
        {"a third above the staff", "W:3@-9+2{mark=25,iEnd=4,jEnd=1}"},
        {"a fifth below the staff, its stem up", "W:3@8+4{opt=1,mark=25,iEnd=4,jEnd=1}"},
        {"a second on the lines above, set aside", "W:3@-8+1{mark=25,iEnd=4,jEnd=1}"},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ~ ") + c.chord + " ~ ~ ~ W:63",
            "arpeggio_beside_ledger_lines_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<QPoint> wave = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kChord && it.row == 1 && it.piece == TNotePiece::None &&
                           it.what != "FillRect" && !IsDotItem(it);
                });
                const std::vector<QPoint> lines = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kChord && it.row == 1 && it.what == "FillRect" &&
                           it.box.width() > 3 * it.box.height();
                });
                ASSERT_FALSE(wave.empty() || lines.empty());
                const double white = Clearance(wave, lines) / space;
                tqtest::Figures("%s, rate %.2f, %s: %.2f space of white from the wave to the ledger lines\n", c.what,
                                rate, look.name, white);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                EXPECT_LE(white, 0.5 + 1.0 / space);
            });
}

// A tie coming in to a note that the drawing moved right clear of the dots
// of the note before it ends a quarter space short of the note's signs
// where they were drawn, not further in by that move again: a treble row of
// a dotted quarter tied to a quarter with a sharp and to a chord whose signs
// stand in two columns, at the page's vertical rate 1, 1.25 and 1.5, on the
// screen at zoom 1 and 2 and printed. The tie's ink ends at least a quarter
// space (less a pixel; of the staff as drawn, also on stretched rows) left of
// the signs' and no more than three quarters. Told the signs stood right of
// where they were drawn by the move, the tie had run on past the signs' left
// edge, into their columns: 0.67 to 0.87 space at rate 1, 0.21 to 0.43 at
// 1.25. Kept a quarter space of the page's own rows in columns, it ended a
// sixth of a space short of them at rate 1.5 (0.17 space printed).
TEST(Engraving, ATieEndsShortOfTheSignsOfANoteMovedClearOfTheNoteBefore) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kTied = 3, kSigned = 4;
    const struct TCase {
        const char* what;
        const char* cells;
        uint32_t chordSign; // the sign of the signed chord's second head
    } cases[] = {
        {"a dotted quarter tied to a sharp", "W:3@-4.{mark=1,iEnd=4,jEnd=1} W:3@-4{attr=1}", 0},
        {"a dotted quarter tied to a chord's two columns of signs",
         "W:3@-3.{mark=1,iEnd=4,jEnd=1} W:3@-3+2{attr=1}", 2},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ") + c.cells + " ~ ~ ~ W:63",
            "tie_to_moved_signs_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const QRect tie = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == kTied && it.row == 1 && it.what == "Polygon";
                });
                const QRect signs = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == kSigned && it.row == 1 && it.piece == TNotePiece::Sign;
                });
                ASSERT_FALSE(tie.isNull() || signs.isNull());
                ASSERT_GT(fx.view.DrawEngine.WestPlaceOf(kSigned, 1).moved, 0.0f);
                const double white = (signs.left() - tie.right() - 1) / space;
                tqtest::Figures("%s, rate %.2f, %s: the tie ends %.2f space left of the signs\n", c.what, rate,
                                look.name, white);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                EXPECT_LE(white, 0.75);
            },
            [&](TViewFixture& fx) {
                if (c.chordSign)
                    fx.At(kSigned, 1).westChordArray()[0].attr = c.chordSign;
            });
}

// A tie coming in from a single note in the column right before a note with
// an accidental ends a quarter space short of the sign and runs as far as
// the drawing draws one at the least: the note moves right in its cell for
// it, into the empty columns after it. A treble row of a quarter tied to a
// quarter with a sharp and with a flat, its stem up (the tie starts right of
// it), and with a sharp, its stem down, at the page's vertical rate 1, 1.25
// and 1.5, on the screen at zoom 1 and 2 and printed. The tie's ink ends at
// least a quarter space (less a pixel) left of the sign's and keeps as much
// white from it, and is no shorter than half a column (less 0.1 space and a
// pixel). The least length had won over the signs: the tie ran 0.67 to 0.80
// space into the sharp after a stem going up at rate 1 (0.32 to 0.38 at
// 1.25), met the flat (-0.13, -0.07 and -0.05 space of white at zoom 1, 2
// and printed) and ran 0.27 to 0.49 space into the sharp after a stem going
// down.
TEST(Engraving, ATieIntoASignedNoteEndsClearOfTheSignAtItsLeastLength) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kTied = 3, kSigned = 4;
    const struct TCase {
        const char* what;
        const char* cells;
    } cases[] = {
        {"a quarter, its stem up, tied to a sharp", "W:3@1{opt=1,mark=1,iEnd=4,jEnd=1} W:3@1{attr=1}"},
        {"a quarter, its stem up, tied to a flat", "W:3@1{opt=1,mark=1,iEnd=4,jEnd=1} W:3@1{attr=2}"},
        {"a quarter, its stem down, tied to a sharp", "W:3@-2{mark=1,iEnd=4,jEnd=1} W:3@-2{attr=1}"},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ") + c.cells + " ~ ~ ~ W:63",
            "tie_into_sign_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<QPoint> tie = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kTied && it.row == 1 && it.what == "Polygon";
                });
                const std::vector<QPoint> sign = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kSigned && it.row == 1 && it.piece == TNotePiece::Sign;
                });
                ASSERT_FALSE(tie.empty() || sign.empty());
                const auto byX = [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); };
                const int tieLeft = std::min_element(tie.begin(), tie.end(), byX)->x();
                const int tieRight = std::max_element(tie.begin(), tie.end(), byX)->x();
                const int signLeft = std::min_element(sign.begin(), sign.end(), byX)->x();
                const double before = (signLeft - tieRight - 1) / space;
                const double white = Clearance(tie, sign) / space;
                const double length = (tieRight - tieLeft + 1) / space;
                tqtest::Figures("%s, rate %.2f, %s: the tie ends %.2f space left of the sign (%.2f of white), "
                                "%.2f space long\n",
                                c.what, rate, look.name, before, white, length);
                EXPECT_GE(before, 0.25 - 1.0 / space);
                EXPECT_GE(white, 0.25 - 1.0 / space);
                EXPECT_GE(length, 0.5 * fx.view.GetCellWidth() / space - 0.1 - 1.0 / space);
            });
}

// The ties of a chord held on into the chord in the column right after it,
// whose heads have accidentals, each end a quarter space short of the signs
// and run as far as the drawing draws one at the least: the end chord moves
// right in its cell for them, as a single note does. A treble row of two
// sharpened heads a sixth apart, their stems down (the signs in one column),
// a third apart (the signs in two columns), and a fourth apart, their stems
// up, at the page's vertical rate 1, 1.25 and 1.5, on the screen at zoom 1
// and 2 and printed. Each tie's ink ends at least a quarter space (less a
// pixel) left of every sign of the end chord, and is no shorter than half a
// column (less 0.1 space and a pixel). The chord stayed where it stood: its
// ties ran on over and under the signs to their right edge, 0.67 to 0.80
// space past the signs' left edge (a sixth), 0.44 to 0.80 (a fourth), and
// 1.60 to 1.80 (a third: into the right column of its signs).
TEST(Engraving, AChordsTiesIntoASignedChordEndClearOfItsSigns) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kTied = 3, kSigned = 4;
    const struct TCase {
        const char* what;
        const char* cells;
    } cases[] = {
        {"a sixth, its stems down", "W:3@-3+5{attr=1,mark=1,iEnd=4,jEnd=1} W:3@-3+5{attr=1}"},
        {"a third, its signs in two columns", "W:3@-3+2{attr=1,mark=1,iEnd=4,jEnd=1} W:3@-3+2{attr=1}"},
        {"a fourth, its stems up", "W:3@1+3{opt=1,attr=1,mark=1,iEnd=4,jEnd=1} W:3@1+3{opt=1,attr=1}"},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ ") + c.cells + " ~ ~ ~ W:63",
            "chord_ties_into_signs_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                int signsLeft = std::numeric_limits<int>::max(), ties = 0;
                for (const TInkItem& it : probe.Items())
                    if (it.col == kSigned && it.row == 1 && it.piece == TNotePiece::Sign)
                        signsLeft = std::min(signsLeft, it.box.left());
                ASSERT_LT(signsLeft, std::numeric_limits<int>::max());
                for (const TInkItem& it : probe.Items()) {
                    if (it.col != kTied || it.row != 1 || it.what != "Polygon")
                        continue;
                    ++ties;
                    const double before = (signsLeft - it.box.right() - 1) / space;
                    const double length = it.box.width() / space;
                    tqtest::Figures("%s, rate %.2f, %s: a tie ends %.2f space left of the signs, %.2f space long\n",
                                    c.what, rate, look.name, before, length);
                    EXPECT_GE(before, 0.25 - 1.0 / space);
                    EXPECT_GE(length, 0.5 * fx.view.GetCellWidth() / space - 0.1 - 1.0 / space);
                }
                EXPECT_EQ(ties, 2);
            },
            [&](TViewFixture& fx) {
                for (const int col : {kTied, kSigned})
                    fx.At(col, 1).westChordArray()[0].attr = 1;
            });
}

// A full-size grace note with an accidental right after a dotted note moves
// right in its cell, clear of the dots, into the empty column before the
// note after it; on a stretched row where that note leaves it too little
// room, it stands halfway, sharing out the white it lacks: a treble row of a
// dotted quarter, a slashed grace eighth of size 1 with a sharp and with a
// flat, an empty column and a quarter, at the page's vertical rate 1, 1.25
// and 1.5, on the screen at zoom 1 and 2 and printed. The grace note's ink
// keeps white from the dots and from the note after; where it keeps less
// than a quarter space (less a pixel) from either, it keeps as much from
// both, within two pixels. Stopped a quarter space short of the note after,
// the grace note's sharp met the dots at rate 1.5 (-0.09 space of white at
// zoom 1, -0.04 at zoom 2, 0.00 printed), and so did its flat (0.00, 0.00,
// 0.03).
TEST(Engraving, AGraceNoteWithASignSharesTheRoomBetweenTheDotsAndTheNoteAfter) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 12, kRows = 4, kDotted = 3, kGrace = 4, kAfter = 6;
    const struct TCase {
        const char* what;
        const char* grace;
    } cases[] = {
        {"a sharp", "W:4@-1{size=1,opt=0x10000000,attr=1}"},
        {"a flat", "W:4@-1{size=1,opt=0x10000000,attr=2}"},
    };
    for (const TCase& c : cases)
        ForEachStretchedLook(
            kCols, kRows, std::string(" ~ ~ W:3@-1. ") + c.grace + " ~ W:3@-2 ~ ~ W:63",
            "grace_between_dots_" + std::to_string(&c - cases),
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                SCOPED_TRACE(std::string(c.what) + ", rate " + std::to_string(rate) + ", " + look.name);
                const double space = fx.view.GetCellHeight() / 4.0;
                const std::vector<QPoint> dots = InkOf(probe, [&](const TInkItem& it) {
                    return it.col == kDotted && it.row == 1 && IsDotItem(it);
                });
                // The notes' own ink: not the curve from the grace note to
                // the note after, which meets that note.
                const auto cellInk = [&](int col) {
                    return InkOf(probe, [&](const TInkItem& it) {
                        return it.col == col && it.row == 1 && it.piece != TNotePiece::None;
                    });
                };
                const std::vector<QPoint> grace = cellInk(kGrace), after = cellInk(kAfter);
                ASSERT_FALSE(dots.empty() || grace.empty() || after.empty());
                const double before = Clearance(dots, grace) / space, next = Clearance(grace, after) / space;
                tqtest::Figures("%s, rate %.2f, %s: %.2f space of white from the dots, %.2f to the note after\n",
                                c.what, rate, look.name, before, next);
                EXPECT_GT(before, 0.0);
                EXPECT_GT(next, 0.0);
                if (std::min(before, next) < 0.25 - 1.0 / space) {
                    EXPECT_NEAR(before, next, 2.0 / space);
                }
            });
}

// Where layout is told a ledger line starts (LedgerLineLeftAt, by which a
// tie coming in among a note's ledger lines ends short of them) is where the
// drawing draws it, also where on stretched rows the line is cut short beside
// a head of the note before: the treble row of neighbouring notes on and by
// ledger lines that OnStretchedRowsLedgerLinesKeepClearOfTheHeadsBeside
// draws, at the page's vertical rate 1, 1.25 and 1.5, on the screen at zoom
// 1 and 2 and printed, each line's left end within a pixel and 0.02 space of
// where told. The lines cut short were told further left than drawn: at rate
// 1.5 0.26 to 0.27 space beside a head on the line and 0.09 to 0.13 beside
// one in the space by it, at 1.25 up to 0.11 space.
TEST(Engraving, ALedgerLineStartsWhereLayoutIsToldOnStretchedRows) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 16, kRows = 4;
    const std::string cells = " ~ ~ W:3@8 W:3@6 ~ W:3@-6 W:3@-7 ~ W:3@6 W:3@8 ~ W:3@-7 W:3@-6 ~ W:63";
    ForEachStretchedLook(
        kCols, kRows, cells, "stretched_ledger_ends",
        [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
            const double space = fx.view.GetCellHeight() / 4.0;
            const double column = fx.view.GetCellWidth();
            const double left = fx.view.DrawEngine.GetLeftMarginPx();
            const double middle = fx.view.DrawEngine.GetTopMarginPx() + 1.5 * fx.view.GetCellHeight();
            for (int col = 3; col < kCols; ++col) {
                const TCell& note = fx.At(col, 1);
                if (!IsWestNoteCell(note, 1))
                    continue;
                for (const TInkItem& it : probe.Items()) {
                    if (it.col != col || it.row != 1 || it.what != "FillRect" ||
                        it.box.width() <= 3 * it.box.height())
                        continue;
                    // The line's staff position, in steps from the middle line.
                    const int line =
                        static_cast<int>(std::lround((it.box.center().y() - middle) / (space / 2.0)));
                    SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", column " +
                                 std::to_string(col) + ", line " + std::to_string(line));
                    const double told =
                        left +
                        (col +
                         LedgerLineLeftAt(col, 1, note, line, fx.view.DrawEngine.WestPlaceOf(col, 1).moved)) *
                            column +
                        fx.view.DrawEngine.WestPlaceOf(col, 1).moved;
                    const double off = (it.box.left() - told) / space;
                    tqtest::Figures("rate %.2f, %s, column %d, line %d: drawn %.2f space right of where told\n",
                                    rate, look.name, col, line, off);
                    EXPECT_NEAR(off, 0.0, 0.02 + 1.0 / space);
                }
            }
        });
}

// On stretched rows a sign typed in a cell of its own grows with the heads as
// a note's sign does: a treble row of a free-standing sharp, flat, natural
// and double sharp, each before a quarter note, at the page's vertical rate
// 1, 1.25 and 1.5, on the screen at zoom 1 and 2 and printed, drawn from the
// music fonts' glyphs and without them (from pictures and strokes). Each sign is as
// tall and as wide in staff spaces as on rows of the page's own height (within
// 0.15 space and two pixels), and its ink's right edge, which keeps its white
// from the note after it, stands as far into its cell (within two pixels). At
// rate 1.5 the glyphs had stayed two thirds as large (a sharp 0.52 to 0.53
// space wide and 1.46 to 1.51 tall where it is 0.78 to 0.80 and 2.18 to 2.27,
// a double sharp 0.58 to 0.62 wide where it is 0.84 to 0.93), and so had the
// pictures (a flat 1.24 to 1.29 spaces tall where it is 1.87 to 1.96, a
// natural 1.77 to 1.78 where it is 2.64 to 2.67). The sharp drawn in strokes
// had grown about its middle: at rate 1.5 its right edge stood 0.08 to 0.14
// column further into its cell, toward the note after it.
TEST(Engraving, OnStretchedRowsASignOfItsOwnGrowsWithTheHeads) {
    constexpr int kCols = 16, kRows = 4;
    const int signs[] = {3, 6, 9, 12};
    for (const bool font : {true, false}) {
        TMusicFonts fonts(font, font);
        ASSERT_TRUE(fonts.loaded());
        double atRate1[std::size(kLooks)][std::size(signs)][3] = {};
        ForEachStretchedLook(
            kCols, kRows, " ~ ~ W:14@1 W:3@1 ~ W:15@-1 W:3@-1 ~ W:41@2 W:3@2 ~ W:121@0 W:3@0 ~ W:63",
            "stretched_signs_of_their_own",
            [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                const double space = fx.view.GetCellHeight() / 4.0;
                const double column = fx.view.GetCellWidth();
                const double pixel = 1.0 / space;
                for (std::size_t k = 0; k < std::size(signs); ++k) {
                    const int col = signs[k];
                    SCOPED_TRACE("rate " + std::to_string(rate) + ", " + look.name + ", sign " +
                                 std::to_string(fx.At(col, 1).Note) +
                                 (font ? "" : ", drawn without the music fonts"));
                    QRect ink;
                    for (const TInkItem& it : probe.Items())
                        if (it.col == col && it.row == 1)
                            ink |= DarkBox(it);
                    ASSERT_FALSE(ink.isNull());
                    // Its size in spaces, its right edge in columns of its cell.
                    const double measured[3] = {
                        ink.width() / space, ink.height() / space,
                        (ink.right() + 1 - fx.view.DrawEngine.GetLeftMarginPx()) / column - col};
                    tqtest::Figures(
                        "rate %.2f, %s, sign %d%s: %.2f x %.2f spaces, its right edge %.2f column into its "
                        "cell\n",
                        rate, look.name, fx.At(col, 1).Note, font ? "" : " (a picture)", measured[0],
                        measured[1], measured[2]);
                    for (int m = 0; m < 3; ++m) {
                        if (rate == 1.0f)
                            atRate1[&look - kLooks][k][m] = measured[m];
                        EXPECT_NEAR(measured[m], atRate1[&look - kLooks][k][m],
                                    m == 2 ? 2.0 / column : 0.15 + 2.0 * pixel)
                            << (m == 0   ? "width"
                                : m == 1 ? "height"
                                         : "right edge");
                    }
                }
            });
    }
}

// On stretched rows a key signature grows with the spaces as the heads and
// the notes' signs do, and the first notes after it keep clear of it: a
// system whose last note is tied on over the break into the next system,
// which starts with the tie's mark and a note with a sign (a natural), after
// four and seven sharps and flats after the treble and the bass clef, their
// columns as much room as an import leaves the header on rows of the page's
// own height. At the page's vertical rate 1, 1.25 and 1.5, on the screen at
// zoom 1 and 2 and printed, drawn from the music font and without it: each
// sign of the key is as wide and as tall in spaces as at rate 1, and the
// carried tie keeps an eighth of a space (less a pixel) from the key's ink,
// the first note's sign the white it keeps at rate 1 up to half a space
// (less a pixel), and nothing touches the header. At rate 1.5 the signs had
// stayed as large as on rows of the page's own height, 0.67 as tall in
// spaces (the flat picture drawn without the font too); grown alone, the
// last sign ran into the carried tie and into the natural. Kept an eighth
// of a space from the grown key, the natural after seven sharps or six flats
// stood only 0.27, 0.18 and 0.17 space from it at rate 1.5 (zoom 1, zoom 2,
// printed), the carried tie between them about a space long.
TEST(Engraving, OnStretchedRowsAKeySignatureGrowsAndTheFirstNoteKeepsClearOfIt) {
    constexpr int kCols = 16, kRows = 8, kRow = 5;
    struct TCase {
        const char* clef;
        int key;      // its code: 4 and 14 sharps E and C sharp major, 9 and 12 flats
        int tieCol;   // the carried tie's mark; the first note in the column after
        int notePos;  // the first note's staff position (steps down from the middle line)
    } const cases[] = {{"G", 4, 4, -2}, {"F", 4, 4, 0}, {"G", 14, 5, 1},
                       {"F", 14, 5, -1}, {"G", 9, 4, -1}, {"F", 12, 5, 1}};
    const std::string end = WestStaffEnd(kCols);
    for (const bool font : {true, false}) {
        TMusicFonts fonts(font, font);
        ASSERT_TRUE(fonts.loaded());
        for (const TCase& c : cases) {
            const std::string key = std::string("&") + c.clef + "/" + std::to_string(c.key) + end;
            const std::string pos = std::to_string(c.notePos);
            std::string before = key, row = key;
            for (int col = 1; col < kCols; ++col) {
                before += col == kCols - 2 ? " W:3@" + pos + "{mark=1,iEnd=" + std::to_string(kCols - 1) + "}"
                          : col == 7       ? " W:3@" + pos
                                           : " ~";
                row += col == c.tieCol        ? " ~{mark=1,iEnd=" + std::to_string(col + 1) + "}"
                       : col == c.tieCol + 1  ? " W:3@" + pos + "{attr=3}"
                       : col == c.tieCol + 3  ? " W:3@" + pos
                       : col == kCols - 1     ? " W:63"
                                              : " ~";
            }
            // The key's signs (each of its own call) and their size at rate
            // 1, and the first note's sign's white from them there.
            std::vector<std::array<double, 2>> atRate1[std::size(kLooks)];
            double signWhiteAtRate1[std::size(kLooks)] = {};
            ForEachStretchedPage(
                kCols, kRows,
                [&](TViewFixture& fx) {
                    fx.Row(1, before);
                    fx.Row(kRow, row);
                },
                std::string("stretched_key_") + c.clef + std::to_string(c.key) + (font ? "" : "_nofont"),
                [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                    SCOPED_TRACE(std::string("rate ") + std::to_string(rate) + ", " + look.name + ", clef " +
                                 c.clef + ", key " + std::to_string(c.key) + (font ? "" : ", without the fonts"));
                    const double space = fx.view.GetCellHeight() / 4.0;
                    const double pixel = 1.0 / space;
                    // The clef is the header's first call; the key's signs
                    // the calls right of it.
                    std::vector<QRect> signs;
                    QRect clef;
                    for (const TInkItem& it : probe.Items())
                        if (it.col == 0 && it.row == kRow && it.kind == TInkClass::Mark) {
                            if (clef.isNull())
                                clef = DarkBox(it);
                            else
                                signs.push_back(DarkBox(it));
                        }
                    ASSERT_FALSE(signs.empty());
                    std::vector<std::array<double, 2>>& sizes = atRate1[&look - kLooks];
                    if (rate == 1.0f)
                        sizes.clear();
                    for (std::size_t k = 0; k < signs.size(); ++k) {
                        const std::array<double, 2> size = {signs[k].width() / space, signs[k].height() / space};
                        if (rate == 1.0f)
                            sizes.push_back(size);
                        ASSERT_LT(k, sizes.size());
                        tqtest::Figures("rate %.2f, %s, clef %s, key %d%s, sign %zu: %.2f x %.2f spaces\n", rate,
                                        look.name, c.clef, c.key, font ? "" : " (no font)", k, size[0], size[1]);
                        EXPECT_NEAR(size[0], sizes[k][0], 0.15 + 2.0 * pixel) << "sign " << k << " width";
                        EXPECT_NEAR(size[1], sizes[k][1], 0.15 + 2.0 * pixel) << "sign " << k << " height";
                    }
                    const auto keyInk = InkOf(probe, [&](const TInkItem& it) {
                        return it.col == 0 && it.row == kRow && it.kind == TInkClass::Mark;
                    });
                    const auto tie = InkOf(probe, [&](const TInkItem& it) {
                        return (it.row == kRow || it.row == kRow - 1) && it.col == c.tieCol &&
                               it.what == "Polygon";
                    });
                    const auto sign = InkOf(probe, [&](const TInkItem& it) {
                        return it.row == kRow && it.col == c.tieCol + 1 && it.piece == TNotePiece::Sign;
                    });
                    ASSERT_FALSE(tie.empty());
                    ASSERT_FALSE(sign.empty());
                    const double toTie = Clearance(keyInk, tie) / space, toSign = Clearance(keyInk, sign) / space;
                    tqtest::Figures("rate %.2f, %s, clef %s, key %d%s: the key %.2f space from the carried tie, %.2f "
                                    "from the first note's sign\n",
                                    rate, look.name, c.clef, c.key, font ? "" : " (no font)", toTie, toSign);
                    EXPECT_GE(toTie, 0.125 - pixel - 1e-6);
                    if (rate == 1.0f)
                        signWhiteAtRate1[&look - kLooks] = toSign;
                    EXPECT_GE(toSign, std::min(signWhiteAtRate1[&look - kLooks], 0.5) - pixel - 1e-6);
                    // Nothing touches the header.
                    const std::vector<TCollision> touching =
                        probe.Collisions([&](const TInkItem& a, const TInkItem& b) {
                            const auto header = [&](const TInkItem& it) { return it.col == 0 && it.row == kRow; };
                            return IntendedTouch(fx.view, a, b) || (!header(a) && !header(b));
                        });
                    EXPECT_TRUE(touching.empty()) << TInkProbe::Describe(touching);
                });
        }
    }
}

// A stem's ink ends where the drawing says it does (WestStemEndSteps, the
// answer the flags beside a sign and the key text under a staff are set by),
// within a fifth of a space, at the note's size: quarters of size 0.7, 1 and
// 1.5 with their stems up from E4 and down from D5, on the screen at zoom 1
// and 2 and printed. The answer had been a stem of size 1: it put the end of
// a stem of size 0.7 1 to 1.3 spaces too far out, of size 1.5 1.8 to 1.9
// spaces too short.
TEST(Engraving, AStemEndsWhereItsNotesSizeEndsIt) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 8, kRows = 2;
    struct TCase {
        float size;
        int pos; // steps below the middle line
        bool up;
    } const cases[] = {
        {0.7f, 4, true},   {0.7f, -2, false}, {1.0f, 4, true},
        {1.0f, -2, false}, {1.5f, 4, true},   {1.5f, -2, false},
    };
    for (const TCase& c : cases) {
        char cell[64];
        std::snprintf(cell, sizeof cell, "W:3@%d{opt=%d,size=%g}", c.pos, c.up ? 1 : 0, c.size);
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(0, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + cell + " ~ ~ ~ W:63");
        const TCell& note = fx.At(3, 0);
        ASSERT_EQ(IsStemFlipped(note), c.up) << cell;
        const float end = WestStemEndSteps(note, c.pos, c.pos, c.up);
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(cell) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            // The staff's five lines, top to bottom: the middle line's ink.
            std::vector<QRect> lines;
            for (const TInkItem& it : probe.Items())
                if (it.row == 0 && it.kind == TInkClass::Under && it.box.width() > 4 * space &&
                    it.box.height() < 0.5 * space)
                    lines.push_back(it.box);
            std::sort(lines.begin(), lines.end(),
                      [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
            ASSERT_EQ(lines.size(), 5u);
            const double middle = 0.5 * (lines[2].top() + lines[2].bottom() + 1);
            QRect stem;
            for (const TInkItem& it : probe.Items())
                if (it.col == 3 && it.row == 0 && it.piece == TNotePiece::Stem)
                    stem |= it.box;
            ASSERT_FALSE(stem.isNull());
            const double drawn = 2.0 * ((c.up ? stem.top() : stem.bottom() + 1) - middle) / space;
            tqtest::Figures("%s, %s: the stem ends %.2f steps under the middle line, said %.2f\n", cell,
                            look.name, drawn, end);
            EXPECT_NEAR(drawn, end, 0.4);
        }
        fx.view.OutputKind = 0;
    }
}

// A sign before a head on a staff drawn small (its clef with the small-staff
// bit) is drawn at the staff's size and set where layout is told it lies: a
// treble row of the nine signs before quarter notes of size 1 on a staff of
// size 0.7, and of size 0.7 on a staff of size 1, with the music fonts on
// and off, on the screen at zoom 1 and 2 and printed. Each sign's ink starts
// and ends across where the drawing tells layout (WestSignInkColumns, or the
// picture's measured ink) from its head's box, within 0.1 space of the staff
// and two pixels, reaches up and down from its head's middle where it tells
// (WestSignInkRows, or the picture's ink) within 0.15 space and two pixels,
// and keeps 0.15 to 0.55 of the staff's spaces of white from its head. On
// the small staff the signs had been set as far from their heads as on a
// staff of size 1 and the layout had them at their full size: the glyphs
// ended 0.1 to 0.7 of the staff's spaces short of where it had their right
// edges, with 0.74 to 1.14 space of white to their heads, and the layout
// had their ink reach up to 2.4 spaces further up or down than drawn; the
// sharps drawn in strokes started 0.1 to 0.23 space right of the room kept
// for them.
TEST(Engraving, ASignOnASmallStaffIsSetWhereLayoutIsTold) {
    constexpr int kCols = 22, kRows = 4;
    struct TCase {
        const char* what;
        float staff, note;
    } const cases[] = {{"notes of size 1 on a staff of size 0.7", 0.7f, 1.0f},
                       {"notes of size 0.7 on a staff of size 1", 1.0f, 0.7f}};
    for (const bool font : {true, false}) {
        TMusicFonts fonts(font, font);
        ASSERT_TRUE(fonts.loaded());
        for (const TCase& c : cases) {
            TViewFixture fx(kCols, kRows);
            SetDefaultPageGeometry(fx.view);
            char size[32];
            std::snprintf(size, sizeof size, "size=%.1f,", c.note);
            std::string cells = " ~ ~";
            for (int kind = 1; kind <= 9; ++kind)
                cells += " W:3@" + std::to_string(kind % 3 - 1) + "{" + size + "attr=" + std::to_string(kind) + "} ~";
            const std::string small = c.staff < 1.0f ? "dur=32," : "";
            fx.Row(1, "&G/0{" + small + "iEnd=" + std::to_string(kCols - 1) + "}" + cells + " ~");
            for (const TLook& look : kLooks) {
                fx.view.OutputKind = look.kind;
                FitPaintBox(fx.view, kCols, kRows, look.zoom);
                fx.view.PaintBoxHeight = fx.view.GetPageHeightPx();
                tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                        std::string("small_staff_signs_") + (c.staff < 1.0f ? "staff" : "notes") +
                                            (font ? "" : "_pictures") + "_" +
                                            (look.kind ? "printed" : look.zoom > 1.0 ? "z2" : "z1"));
                const TInkProbe probe(fx.view);
                const double column = fx.view.GetCellWidth();
                const double space = c.staff * fx.view.GetCellHeight() / 4.0;
                const double pixel = 1.0 / space;
                for (int kind = 1; kind <= 9; ++kind) {
                    const int col = 2 * kind + 1;
                    const TCell& cell = fx.At(col, 1);
                    SCOPED_TRACE(std::string(c.what) + (font ? "" : ", no music font") + ", " + look.name +
                                 ", sign " + std::to_string(kind));
                    const QRect sign = PieceInk(probe, col, 1, TNotePiece::Sign);
                    const QRect head = PieceInk(probe, col, 1, TNotePiece::Head);
                    ASSERT_FALSE(sign.isNull() || head.isNull());
                    // Where layout is told the sign lies, from its head's box,
                    // asked as the staff is drawn.
                    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f, headInk = 0.0f;
                    {
                        const float drawn = fx.view.DrawSizeFactor;
                        fx.view.DrawSizeFactor = c.staff;
                        TWestSignInk ink;
                        if (!WestSignInkColumns(kind, left, right, c.note, c.staff)) {
                            ASSERT_TRUE(WestSignPictureInk(kind, ink, c.note, c.staff));
                            left = ink.left;
                            right = ink.right;
                            top = ink.top;
                            bottom = ink.bottom;
                        } else {
                            ASSERT_TRUE(WestSignInkRows(kind, top, bottom, c.note, c.staff));
                        }
                        EXPECT_NEAR(-left, WestSignLeftOfHead(kind, c.note, c.staff), 1e-4);
                        headInk = WestHeadInkLeft(cell) - WestStemDownLeft(cell);
                        fx.view.DrawSizeFactor = drawn;
                    }
                    // The sign stands a twentieth of a row further left
                    // after the blank column.
                    const double box = head.left() - headInk * column - 0.05 * 4.0 * space;
                    const double off[2] = {(sign.left() - (box + left * column)) / space,
                                           (sign.right() + 1 - (box + right * column)) / space};
                    // Up and down from its head's middle, in rows of the
                    // staff (four of its spaces).
                    const double middle = (head.top() + head.bottom() + 1) / 2.0;
                    const double offUp = (sign.top() - middle) / space - 4.0 * top;
                    const double offDown = (sign.bottom() + 1 - middle) / space - 4.0 * bottom;
                    const double white = (head.left() - sign.right() - 1) / space;
                    tqtest::Figures("%s%s, %s, sign %d: ink off where told %.2f left, %.2f right, %.2f up, %.2f down; "
                                    "%.2f space of white to its head\n",
                                    c.what, font ? "" : " (no music font)", look.name, kind, off[0], off[1], offUp,
                                    offDown, white);
                    EXPECT_NEAR(off[0], 0.0, 0.1 + 2.0 * pixel) << "left edge";
                    EXPECT_NEAR(off[1], 0.0, 0.1 + 2.0 * pixel) << "right edge";
                    EXPECT_NEAR(offUp, 0.0, 0.15 + 2.0 * pixel) << "top";
                    EXPECT_NEAR(offDown, 0.0, 0.15 + 2.0 * pixel) << "bottom";
                    EXPECT_GE(white, 0.15 - pixel);
                    EXPECT_LE(white, 0.55 + pixel);
                }
            }
            fx.view.OutputKind = 0;
        }
    }
}

// A sign the writer placed in a column of its own before its head, and a sign
// written in a cell of its own before a note, stand on a staff drawn small as
// they do on a staff of size 1, at the staff's size: a treble row of sharps
// before quarter notes, the first where the layout sets it, then the writer's
// three columns (a tenth, a fifth and half a column further left), then a
// sharp, a flat, a natural and a double sharp in cells of their own before
// quarter notes, on a staff of size 1 and of size 0.7, at the page's vertical
// rate 1, 1.25 and 1.5, with the music fonts on and off, on the screen at
// zoom 1 and 2 and printed. A sign in the writer's column keeps as much more
// white from its head than the first sharp as its column and the further
// twentieths of a row after the blank column make at the staff's size
// (within 0.05 space and a pixel); a sign in a cell of its own is as wide and
// as tall in the staff's spaces as on the staff of size 1 (within 0.15 space
// and two pixels) and keeps as much white from the head after it (within 0.1
// space and two pixels). On the staff of size 0.7 the writer's columns had
// stayed as wide as on a staff of size 1: at rate 1 the signs stood a tenth
// of a column 0.05 to 0.17 space, a fifth 0.15 to 0.17 and half a column 0.42
// to 0.51 space of the staff too far from their heads; the signs in cells of
// their own had stayed at full size, 1.4 times as wide and as tall as they
// are, 0.37 to 0.58 space further from the heads after them.
TEST(Engraving, OnASmallStaffSignsInColumnsAndCellsOfTheirOwnAreSetAtItsSize) {
    constexpr int kCols = 24, kRows = 4;
    // The writer's columns: the option bits, the column and how many
    // twentieths of a row after the blank column it stands further left.
    const struct TOwnColumn {
        int col;
        uint32_t option;
        double columns, blanks;
    } owns[] = {{5, 0x800000u, 0.1, 1.0}, {7, 0x1000000u, 0.2, 2.0}, {9, 0x1800000u, 0.5, 1.0}};
    const int signCells[] = {11, 14, 17, 20};
    const std::string cells = " ~ ~ W:3@1{attr=1} ~ W:3@1{attr=1,opt=0x800000} ~ W:3@1{attr=1,opt=0x1000000} ~ "
                              "W:3@1{attr=1,opt=0x1800000} ~ W:14@1 W:3@1 ~ W:15@-1 W:3@-1 ~ W:41@2 W:3@2 ~ "
                              "W:121@0 W:3@0 ~ W:63";
    for (const bool font : {true, false}) {
        TMusicFonts fonts(font, font);
        ASSERT_TRUE(fonts.loaded());
        // The signs in cells of their own on the staff of size 1, rate by
        // rate and look by look: width, height and white to the head.
        double full[3][std::size(kLooks)][std::size(signCells)][3] = {};
        for (const float staff : {1.0f, 0.7f}) {
            const std::string small = staff < 1.0f ? "{dur=32," : "{";
            const auto smallStaff = [&](TViewFixture& fx) {
                fx.At(0, 1) = TScoreFixture::Cell("&G/0" + small + "iEnd=" + std::to_string(kCols - 1) + "}");
            };
            int r = 0;
            ForEachStretchedLook(
                kCols, kRows, cells, std::string("small_staff_own_signs_") + (staff < 1.0f ? "07" : "10") +
                                          (font ? "" : "_pictures"),
                [&](TViewFixture& fx, const TLook& look, float rate, const TInkProbe& probe) {
                    r = rate == 1.0f ? 0 : rate < 1.4f ? 1 : 2;
                    const double space = staff * fx.view.GetCellHeight() / 4.0;
                    const double pixel = 1.0 / space;
                    const std::string at = std::string(font ? "" : "no music font, ") + "staff " +
                                           std::to_string(staff) + ", rate " + std::to_string(rate) + ", " +
                                           look.name;
                    const auto whiteOf = [&](int signCol, int headCol) {
                        QRect sign;
                        for (const TInkItem& it : probe.Items())
                            if (it.col == signCol && it.row == 1 &&
                                (signCol != headCol || it.piece == TNotePiece::Sign))
                                sign |= DarkBox(it);
                        const QRect head = PieceInk(probe, headCol, 1, TNotePiece::Head);
                        EXPECT_FALSE(sign.isNull() || head.isNull()) << at << ", column " << signCol;
                        return std::make_pair(sign, (head.left() - sign.right() - 1) / space);
                    };
                    const double plain = whiteOf(3, 3).second;
                    // A column in the staff's spaces: the columns do not
                    // carry the staff's size, its spaces do.
                    const double column = fx.view.GetCellWidth() / (fx.view.GetCellHeight() / 4.0);
                    for (const TOwnColumn& own : owns) {
                        const double further = whiteOf(own.col, own.col).second - plain;
                        const double want = own.columns * column + own.blanks * 0.05 * 4.0;
                        tqtest::Figures("%s, option 0x%x: %.2f space further from its head than the first sharp, "
                                        "%.2f wanted\n",
                                        at.c_str(), own.option, further, want);
                        EXPECT_NEAR(further, want, 0.05 + pixel) << at << ", option " << own.option;
                    }
                    for (std::size_t k = 0; k < std::size(signCells); ++k) {
                        const int col = signCells[k];
                        const auto [sign, white] = whiteOf(col, col + 1);
                        const double measured[3] = {sign.width() / space, sign.height() / space, white};
                        double(&want)[3] = full[r][&look - kLooks][k];
                        if (staff == 1.0f)
                            std::copy(std::begin(measured), std::end(measured), std::begin(want));
                        tqtest::Figures("%s, sign cell %d: %.2f x %.2f spaces, %.2f space of white to its head; on "
                                        "the staff of size 1 %.2f x %.2f, %.2f\n",
                                        at.c_str(), fx.At(col, 1).Note, measured[0], measured[1], measured[2], want[0],
                                        want[1], want[2]);
                        EXPECT_NEAR(measured[0], want[0], 0.15 + 2.0 * pixel) << at << ", width";
                        EXPECT_NEAR(measured[1], want[1], 0.15 + 2.0 * pixel) << at << ", height";
                        EXPECT_NEAR(measured[2], want[2], 0.1 + 2.0 * pixel) << at << ", white";
                    }
                },
                smallStaff);
        }
    }
}

// The two heads of a second stand either side of the stem, the upper right of
// it and the lower left, whichever way the stem goes; going from the stem's
// head end (the lowest head of a stem up, the highest of a stem down), a head
// a second past one on the stem's usual side goes to the other side, so the
// heads of a cluster alternate. Chords of a treble row with a second at the
// bottom, at the top and in the middle, clusters of three and four heads,
// stems up and down, and chords with a sign and dots; each head's ink is
// found left or right of the stem's ink on the page drawn at zoom 1 and 2
// and printed. With its stem down, a chord had set aside the upper head of
// a second below its top (A sharp 4, B4, E5: the B left of the stem, the A
// sharp on the stem's usual side), and of four heads in a row the two
// middle ones both went left.
TEST(Engraving, TheHeadsOfASecondStandEitherSideOfTheStem) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    constexpr int kCols = 10, kRows = 4, kRow = 1, kCol = 3;
    const struct TCase {
        const char* what;
        const char* chord;
        bool up;
        const char* sides; // the heads from the lowest up: L left of the stem, R right of it
    } cases[] = {
        {"C5 D5, stem down", "W:3@-1+1", false, "LR"},
        {"D5 E5 G5, a second at the bottom, stem down", "W:3@-2+1+2", false, "LRR"},
        {"C5 E5 F5, a second at the top, stem down", "W:3@-1+2+1", false, "RLR"},
        {"C5 E5 F5 A5, a second in the middle, stem down", "W:3@-1+2+1+2", false, "RLRR"},
        {"D5 E5 F5, stem down", "W:3@-2+1+1", false, "RLR"},
        {"D5 E5 F5 G5, stem down", "W:3@-2+1+1+1", false, "LRLR"},
        {"dotted A sharp 4 B4 E5, stem down", "W:4@1.+1+3{attr=1}", false, "LRR"},
        {"dotted D5 E5 F5 G5 with a flat, stem down", "W:3@-2.+1+1+1{attr=2}", false, "LRLR"},
        {"F4 G4, stem up", "W:3@4+1{opt=1}", true, "LR"},
        {"G4 A4 C5, a second at the bottom, stem up", "W:3@3+1+2{opt=1}", true, "LRL"},
        {"G4 B4 C5, a second at the top, stem up", "W:3@3+2+1{opt=1}", true, "LLR"},
        {"F4 A4 B4 D5, a second in the middle, stem up", "W:3@4+2+1+2{opt=1}", true, "LLRL"},
        {"F4 G4 A4, stem up", "W:3@4+1+1{opt=1}", true, "LRL"},
        {"F4 G4 A4 B4, stem up", "W:3@4+1+1+1{opt=1}", true, "LRLR"},
        {"dotted F sharp 4 G4 A4 B4, stem up", "W:3@4+1+1+1{opt=9,attr=1}", true, "LRLR"},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        SetDefaultPageGeometry(fx.view);
        fx.Row(kRow, "&G/0" + WestStaffEnd(kCols) + " ~ ~ " + c.chord + " ~ ~ ~ W:63");
        ASSERT_EQ(IsStemFlipped(fx.At(kCol, kRow)), c.up) << c.what;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            const TInkProbe probe(fx.view);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "second_sides_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - kLooks));
            const double space = fx.view.GetCellHeight() / 4.0;
            const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                return it.col == kCol && it.row == kRow && it.what == "FillRect" && it.box.height() > 2 * space;
            });
            ASSERT_FALSE(stem.isNull());
            const double stemMiddle = 0.5 * (stem.left() + stem.right());
            std::string sides;
            for (int head = 0; head < static_cast<int>(std::strlen(c.sides)); ++head) {
                const QRect ink = InkBox(probe, [&](const TInkItem& it) {
                    return it.col == kCol && it.row == kRow && it.piece == TNotePiece::Head && it.pieceHead == head;
                });
                ASSERT_FALSE(ink.isNull()) << "head " << head;
                const double off = (0.5 * (ink.left() + ink.right()) - stemMiddle) / space;
                tqtest::Figures("%s, %s: head %d %.2f space from the stem's middle\n", c.what, look.name, head, off);
                // A head stands on its side: its middle a good part of its width off the stem.
                sides += off < -0.3 ? 'L' : off > 0.3 ? 'R' : '?';
            }
            EXPECT_EQ(sides, c.sides);
        }
        fx.view.OutputKind = 0;
    }
}

// The beams, stems and slash of slashed grace notes beamed from column to
// column: where the layout reckons their ink and where the drawing inks them,
// measured in staff spaces on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "render/modTQWestStaff.h"
#include "render/modTQDrawTextSym.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 10, kRows = 3, kRow = 1, kFrom = 2, kTo = 4, kMain = 5;
constexpr uint32_t kGraceNote = 0x10000000u;

using tqtest::kLooks;
using tqtest::TLook;

// Makes the notes of columns from..to grace notes as the grace command
// leaves them: size 0.6, the grace bit (a slashed grace note) and, unless
// `styled` is false, the grace style of their attribute.
void MakeGrace(TViewFixture& fx, int from, int to, bool styled = true) {
    for (int col = from; col <= to; ++col) {
        TCell& c = fx.At(col, kRow);
        c.fontSizeR = 0.6f;
        c.option |= kGraceNote;
        if (styled)
            c.Attr = 0xC0;
    }
}

// The inked rows of the page column x that the items `take` accepts, from
// the top one to the bottom one; none where they ink nothing there.
template <class Take>
std::optional<std::pair<int, int>> InkedRowsAt(const TInkProbe& probe, int x, Take take) {
    std::optional<std::pair<int, int>> rows;
    for (const TInkItem& it : probe.Items()) {
        if (!take(it) || x < it.box.left() || x > it.box.right())
            continue;
        for (int y = 0; y < it.mask.height(); ++y)
            if (qGray(it.mask.pixel(x - it.box.left(), y)) < 160) {
                const int at = it.box.top() + y;
                rows = rows ? std::make_pair(std::min(rows->first, at), std::max(rows->second, at))
                            : std::make_pair(at, at);
            }
    }
    return rows;
}

// Sets a drawing hook for the scope of a case and puts it back after.
struct TScaleFor {
    TScaleFor(float& hook, float scale) : hook_(hook), kept_(hook) { hook_ = scale; }
    ~TScaleFor() { hook_ = kept_; }

private:
    float& hook_;
    float kept_;
};

} // namespace

// Three grace eighths or 16ths beamed together (columns 2..4) before a
// quarter on the middle line, stems up (on E4) and down (on E5), styled as
// grace notes and, with the grace bit alone, small notes with a slash; also
// with the drawing's stems a quarter longer and its beams twice as thick. At
// every stem the layout (TWestBeamLine) reckons the beams' ink from its outer
// edge to the inner edge of the innermost bar where the drawing inks them,
// within a pixel and a half (each edge rounds to whole pixels, the bars'
// thickness down). The layout took every stem as long as a note of size 1
// has it (0.8 row past a head box of size 1, the drawing 0.48 row past the
// small head's) and a grace group's beams as thick as a small note's and
// BeamAbove over the stem ends: it reckoned the beams' outer edge 1.3 to 2.1
// spaces further out than drawn (1.8 over grace eighths with stems up, 1.3
// under those with stems down), on the screen at zoom 1 and 2 and printed.
TEST(GraceBeams, TheLayoutReckonsTheBeamsOfGraceNotesWhereTheyAreDrawn) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int value; // 4 eighths, 5 16ths
        bool up;
        bool styled;
        float stems, beams; // the drawing's stems and beams this many times as long and thick
    } const cases[] = {
        {"eighths, stems up", 4, true, true, 1.0f, 1.0f},
        {"eighths, stems down", 4, false, true, 1.0f, 1.0f},
        {"16ths, stems up", 5, true, true, 1.0f, 1.0f},
        {"16ths, stems down", 5, false, true, 1.0f, 1.0f},
        {"16ths, stems up, small notes with a slash", 5, true, false, 1.0f, 1.0f},
        {"16ths, stems down, small notes with a slash", 5, false, false, 1.0f, 1.0f},
        {"16ths, stems up, longer stems", 5, true, true, 1.25f, 1.0f},
        {"eighths, stems down, heavier beams", 4, false, true, 1.0f, 2.0f},
    };
    for (const TCase& c : cases) {
        const TScaleFor stems(StemInkScaleForTest(), c.stems);
        const TScaleFor beams(BeamInkScaleForTest(), c.beams);
        TViewFixture fx(kCols, kRows);
        const std::string note = "W:" + std::to_string(c.value) + (c.up ? "@3{opt=" : "@-3{opt=");
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + note + (c.up ? "0x3} " : "0x2} ") + note +
                         (c.up ? "0x1} " : "0x0} ") + note + (c.up ? "0x5} " : "0x4} ") + "W:3@0 ~ ~ W:63");
        MakeGrace(fx, kFrom, kTo, c.styled);
        TWestBeamLine line;
        ASSERT_TRUE(WestBeamLineOf(fx.view.PageSets[0][0][kRow], kFrom, kTo, line)) << c.what;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "grace_beams_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            // The middle line runs through the main note's head.
            const QRect head = InkBox(probe, [](const TInkItem& it) {
                return it.row == kRow && it.col == kMain && it.piece == TNotePiece::Head;
            });
            ASSERT_FALSE(head.isNull());
            const double middle = (head.top() + head.bottom() + 1) / 2.0;
            const QRect lastHead = InkBox(probe, [](const TInkItem& it) {
                return it.row == kRow && it.col == kTo && it.piece == TNotePiece::Head;
            });
            // The beams are polygons of the group's last note on the stems'
            // side of its head (the main note draws the slur from the last
            // grace note, under the heads).
            auto isBeam = [&](const TInkItem& it) {
                return it.row == kRow && it.col == kTo && it.what == "Polygon" &&
                       (c.up ? it.box.bottom() < lastHead.top() : it.box.top() > lastHead.bottom());
            };
            const QRect beamBox = InkBox(probe, isBeam);
            ASSERT_FALSE(beamBox.isNull());
            for (int col = kFrom; col <= kTo; ++col) {
                // The stem the beam draws for the note, a bar of its own.
                const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == col && it.what == "FillRect";
                });
                ASSERT_FALSE(stem.isNull()) << "column " << col;
                // Down the stem, or the beams' pixel column nearest it where
                // they stop short of the last stem.
                const int x = std::clamp(stem.center().x(), beamBox.left(), beamBox.right());
                const auto drawn = InkedRowsAt(probe, x, isBeam);
                ASSERT_TRUE(drawn) << "column " << col;
                float top = 0.0f, bottom = 0.0f;
                line.Ink(static_cast<float>(col), top, bottom);
                const double reckonedTop = (middle + top * space / 2.0 - drawn->first) / space;
                const double reckonedBottom = (middle + bottom * space / 2.0 - drawn->second - 1) / space;
                tqtest::Figures("%s, %s, column %d: beams drawn %.2f..%.2f space from the middle line, reckoned "
                                "%.2f..%.2f\n",
                                c.what, look.name, col, (drawn->first - middle) / space,
                                (drawn->second + 1 - middle) / space, top / 2.0, bottom / 2.0);
                EXPECT_NEAR(reckonedTop, 0.0, 1.5 / space) << "column " << col << ": top";
                EXPECT_NEAR(reckonedBottom, 0.0, 1.5 / space) << "column " << col << ": bottom";
            }
        }
        fx.view.OutputKind = 0;
    }
}

// Three slashed grace eighths or 16ths beamed from column to column (2..4)
// before a quarter, stems up (on E4) and down (on E5), as typed: size 0.6,
// the grace bit, styled as grace notes (or not, under a tie). Each grace note has one stem, the one
// the beam draws to it, and no flag; the group has one slash, across its
// first stem between the beams and the head, its end toward the beams a
// quarter space off the innermost bar (within two pixels for the rounding of
// its ends and of the bars' edges); the grace notes are not slurred to each
// other (a tie written between two of them stays), and the quarter keeps the
// slur from the last of them. The beams run
// from the first stem's outer edge to the last's, within a pixel, on the
// screen at zoom 1 and 2 and printed. Each grace note drew a stem of its own besides the beam's,
// with the slash at that stem's end (three slashes, on the beam's ink or
// past it), and each grace note after the first drew a curve from the one
// before; with stems up the beams stopped 0.1 space short of the last stem,
// with stems down they ran 0.1 space past both end stems (0.12 printed).
// The slash's other end keeps an eighth of a space of white off the first
// head (a pixel less for the rounding): the stems grow where the bars of
// 16ths leave it too little room. Under the 16ths with stems up it touched
// the head (0.00 and 0.02 space of white at zoom 1 and 2, 0.04 space into
// it printed).
TEST(GraceBeams, BeamedSlashedGraceNotesDrawOneStemEachAndOneSlash) {
    TMusicFonts fonts(true, true);
    struct TCase {
        const char* what;
        int value; // 4 eighths, 5 16ths
        bool up;
        bool tied; // the first two tied as written, small notes with a slash (the grace style draws no mark)
    } const cases[] = {
        {"eighths, stems up", 4, true, false},
        {"eighths, stems down", 4, false, false},
        {"16ths, stems up", 5, true, false},
        {"16ths, stems down", 5, false, false},
        {"eighths, stems up, the first two tied, small notes with a slash", 4, true, true},
    };
    for (const TCase& c : cases) {
        TViewFixture fx(kCols, kRows);
        const std::string note = "W:" + std::to_string(c.value) + (c.up ? "@3{opt=" : "@-3{opt=");
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + note + (c.tied ? "0x3,mark=1,iEnd=3} " : c.up ? "0x3} " : "0x2} ") + note +
                         (c.up ? "0x1} " : "0x0} ") + note + (c.up ? "0x5} " : "0x4} ") + "W:3@0 ~ ~ W:63");
        MakeGrace(fx, kFrom, kTo, !c.tied);
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "slashed_grace_beams_" +
                                                                   std::to_string(&c - cases) + "_look" +
                                                                   std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            auto of = [&](int col) {
                return [col](const TInkItem& it) { return it.row == kRow && it.col == col; };
            };
            const QRect lastHead = InkBox(probe, [&](const TInkItem& it) {
                return of(kTo)(it) && it.piece == TNotePiece::Head;
            });
            auto isBeam = [&](const TInkItem& it) {
                return of(kTo)(it) && it.what == "Polygon" &&
                       (c.up ? it.box.bottom() < lastHead.top() : it.box.top() > lastHead.bottom());
            };
            const QRect beams = InkBox(probe, isBeam);
            ASSERT_FALSE(beams.isNull());
            int slashes = 0, curves = 0;
            for (int col = kFrom; col <= kTo; ++col) {
                const TNoteInkCount ink = CountNoteInk(probe, col, kRow, isBeam);
                EXPECT_EQ(ink.stems, 1) << "column " << col;
                EXPECT_EQ(ink.otherBars, 0) << "column " << col;
                EXPECT_EQ(ink.flags, 0) << "column " << col;
                slashes += ink.slashes;
                curves += ink.curves;
            }
            EXPECT_EQ(slashes, 1);
            EXPECT_EQ(curves, c.tied ? 1 : 0) << "curves between the grace notes";
            const int slursToMain = static_cast<int>(std::count_if(
                probe.Items().begin(), probe.Items().end(),
                [&](const TInkItem& it) { return of(kMain)(it) && it.what == "Polygon"; }));
            EXPECT_EQ(slursToMain, 1) << "the slur from the last grace note";

            const QRect firstStem = InkBox(probe, [&](const TInkItem& it) {
                return of(kFrom)(it) && it.what == "FillRect";
            });
            const QRect firstHead = InkBox(probe, [&](const TInkItem& it) {
                return of(kFrom)(it) && it.piece == TNotePiece::Head;
            });
            const QRect slash = InkBox(probe, [&](const TInkItem& it) { return of(kFrom)(it) && it.what == "LineTo"; });
            ASSERT_FALSE(slash.isNull());
            EXPECT_LT(slash.left(), firstStem.left());
            EXPECT_GT(slash.right(), firstStem.right());
            // The innermost bar's edge toward the heads, down the first stem.
            const auto bars = InkedRowsAt(probe, firstStem.center().x(), isBeam);
            ASSERT_TRUE(bars);
            const int inner = c.up ? bars->second : bars->first;
            const double white = (c.up ? slash.top() - inner - 1 : inner - slash.bottom() - 1) / space;
            const QRect lastStem = InkBox(probe, [&](const TInkItem& it) {
                return of(kTo)(it) && it.what == "FillRect";
            });
            const double past = (beams.right() - lastStem.right()) / space;
            const double before = (firstStem.left() - beams.left()) / space;
            EXPECT_NEAR(before, 0.0, 1.0 / space) << "the beams start " << before << " space before the first stem";
            tqtest::Figures("%s, %s: slash %.2f space inside the beams, %.2f space across the head; "
                            "beams end %.2f space past the last stem\n",
                            c.what, look.name, white,
                            (c.up ? slash.bottom() - firstHead.top() + 1 : firstHead.bottom() - slash.top() + 1) / space,
                            past);
            EXPECT_NEAR(white, 0.25, 2.0 / space);
            EXPECT_NEAR(past, 0.0, 1.0 / space);
            const double clear = Clearance(InkOf(probe, [&](const TInkItem& it) {
                                               return of(kFrom)(it) && it.what == "LineTo";
                                           }),
                                           InkOf(probe, [&](const TInkItem& it) {
                                               return of(kFrom)(it) && it.piece == TNotePiece::Head;
                                           })) /
                                 space;
            tqtest::Figures("%s, %s: slash to head %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.125 - 1.0 / space) << "the slash to the first head";
        }
        fx.view.OutputKind = 0;
    }
}

// Grace notes beamed from column to column at size 1.5 (styled as grace
// notes, whose bars stand as close as at size 1), stems up: E4, G5, E4, the
// middle one high over the line from the first to the last, so that the
// beams move off the heads until its stem keeps 0.3 row free of its beams.
// As 16ths, their outer bar stands over the middle note's stem exactly as
// much higher than as eighths as the two bars of the 16ths stand apart, top
// to top, as drawn (within a pixel and a half for the rounding of the bars'
// edges), on the screen at zoom 1 and 2 and printed. The free stem reckoned
// the 16ths' second bar half as far again from the first as drawn, as a
// small note's of size 1.5: the 16ths' beams stood 0.36 space higher.
TEST(GraceBeams, TheStemsOfLargeGraceNotesKeepClearOfTheirBeamsAsDrawn) {
    TMusicFonts fonts(true, true);
    constexpr int kMiddle = kFrom + 1;
    struct TDrawn {
        int outerTop = 0, innerTop = 0;
        double space = 1.0;
    };
    // The tops of the outer bar and of the innermost one over the middle
    // note's stem, of a group of `value`.
    auto draw = [&](int value, const TLook& look) {
        TViewFixture fx(kCols, kRows);
        const std::string v = "W:" + std::to_string(value);
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + v + "@3{opt=0x3} " + v + "@-7{opt=0x1} " + v +
                         "@3{opt=0x5} W:3@0 ~ ~ W:63");
        MakeGrace(fx, kFrom, kTo);
        for (int col = kFrom; col <= kTo; ++col)
            fx.At(col, kRow).fontSizeR = 1.5f;
        fx.view.OutputKind = look.kind;
        FitPaintBox(fx.view, kCols, kRows, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                "large_grace_beams_" + std::to_string(value) + "_look" + std::to_string(&look - kLooks));
        const TInkProbe probe(fx.view);
        const QRect stem = InkBox(probe, [&](const TInkItem& it) {
            return it.row == kRow && it.col == kMiddle && it.what == "FillRect";
        });
        const QRect lastHead = InkBox(probe, [&](const TInkItem& it) {
            return it.row == kRow && it.col == kTo && it.piece == TNotePiece::Head;
        });
        TDrawn drawn;
        drawn.space = fx.view.GetCellHeight() / 4.0;
        bool outer = true;
        // The bars are polygons of the group's last note over its head, the
        // outer one first.
        for (const TInkItem& it : probe.Items()) {
            if (it.row != kRow || it.col != kTo || it.what != "Polygon" || it.box.bottom() >= lastHead.top())
                continue;
            const auto rows = InkedRowsAt(probe, stem.center().x(), [&](const TInkItem& other) { return &other == &it; });
            if (!rows)
                continue;
            (outer ? drawn.outerTop : drawn.innerTop) = rows->first;
            outer = false;
        }
        return drawn;
    };
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        const TDrawn eighths = draw(4, look);
        const TDrawn sixteenths = draw(5, look);
        const double space = eighths.space;
        const double higher = (eighths.outerTop - sixteenths.outerTop) / space;
        const double apart = (sixteenths.innerTop - sixteenths.outerTop) / space;
        tqtest::Figures("%s: the 16ths' beams %.2f space higher than the eighths', their bars %.2f space apart\n",
                        look.name, higher, apart);
        EXPECT_GT(apart, 0.0);
        EXPECT_NEAR(higher, apart, 1.5 / space);
    }
}

// A grace group packed in one cell (size 0.6, styled as grace notes) before
// a quarter, beamed with its stems up over the staff: eighths rising D5 F5
// A5, 16ths on F5, 16ths E5 G5 E5 (the middle one moving the beam off its
// line), and the eighths again with the drawing's stems a quarter longer and
// its beams half as thick again. The highest ink over the group's stems as
// the row above sees it (StaffInkTopOver, which sets a syllable, a text or a
// measure number over it) stands at the top of its beams as drawn, or at
// most a pixel and 0.2 space over it (a pixel inside it at most), on the
// screen at zoom 1 and 2 and printed. It took the cell for a lone note with
// its flag: it reckoned the top 0.7 to 2.0 spaces inside the beams.
TEST(GraceBeams, TheInkOverAStaffHoldsTheBeamsOfAGroupPackedInOneCell) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        int value; // 4 eighths, 5 16ths
        int pos[3]; // steps down from the middle line
        float stems, beams; // the drawing's stems and beams this many times as long and thick
    } const cases[] = {
        {"eighths D5 F5 A5", 4, {-2, -4, -6}, 1.0f, 1.0f},
        {"16ths on F5", 5, {-4, -4, -4}, 1.0f, 1.0f},
        {"16ths E5 G5 E5", 5, {-3, -5, -3}, 1.0f, 1.0f},
        {"eighths D5 F5 A5, longer stems, heavier beams", 4, {-2, -4, -6}, 1.25f, 1.5f},
    };
    for (const TCase& c : cases) {
        const TScaleFor stems(StemInkScaleForTest(), c.stems);
        const TScaleFor beams(BeamInkScaleForTest(), c.beams);
        TViewFixture fx(kCols, kRows);
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ ~ W:3@0 ~ ~ W:63");
        TCell& g = fx.At(kFrom, kRow);
        g = TScoreFixture::Cell("W:" + std::to_string(c.value) + "@" + std::to_string(c.pos[0]) +
                                "{opt=5,attr=0xC0}");
        g.fontSizeR = 0.6f;
        g.shrinkRate = 0;
        for (int p : c.pos)
            g.CompressNotes().push_back({c.value, p, 0, 0, 0});
        TDrawEngine* d = &fx.view.DrawEngine;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, "packed_grace_beams_" + std::to_string(&c - cases) +
                                                                   "_look" + std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            auto ofGroup = [](const TInkItem& it) { return it.row == kRow && it.col == kFrom; };
            const QRect heads =
                InkBox(probe, [&](const TInkItem& it) { return ofGroup(it) && it.piece == TNotePiece::Head; });
            ASSERT_FALSE(heads.isNull());
            auto isBeam = [&](const TInkItem& it) {
                return ofGroup(it) && it.what == "Polygon" && it.box.bottom() < heads.top();
            };
            // The group's stems, upright bars, and the beams' top over them.
            float x0 = 1e9f, x1 = -1e9f;
            int drawnTop = 1 << 30, stemCount = 0;
            for (const TInkItem& it : probe.Items()) {
                if (!ofGroup(it) || it.what != "FillRect" || it.box.height() <= it.box.width())
                    continue;
                ++stemCount;
                const int x = it.box.center().x();
                x0 = std::min(x0, static_cast<float>(x));
                x1 = std::max(x1, static_cast<float>(x));
                const auto rows = InkedRowsAt(probe, x, isBeam);
                ASSERT_TRUE(rows) << "no beam over the stem at x " << x;
                drawnTop = std::min(drawnTop, rows->first);
            }
            ASSERT_EQ(stemCount, 3);
            const double seen = StaffInkTopOver(d, kRow - 1, x0, x1);
            const double past = drawnTop - seen;
            tqtest::Figures("%s, %s: reckoned %.2f space over the beams' top\n", c.what, look.name, past / space);
            EXPECT_GE(past, -1.0) << "inside the beams";
            EXPECT_LE(past, 1.0 + 0.2 * space);
        }
        fx.view.OutputKind = 0;
    }
}

// Grace notes (size 0.6, styled as such) beamed from column to column, a 16th
// and two eighths, stems up (on E4) and down (on E5): the 16th's second bar is
// a stub from its stem, which starts where the group's outer beam does (on
// the first stem's edge), within a pixel, on the screen at zoom 1 and 2 and
// printed. With stems down the stub started 0.1 space left of the stem, as
// the first stub of a group packed in one cell is set.
TEST(GraceBeams, TheStubOfTheFirstGraceNoteStartsWithItsBeam) {
    TMusicFonts fonts(true, true);
    for (const bool up : {true, false}) {
        TViewFixture fx(kCols, kRows);
        const std::string at = up ? "@3{opt=" : "@-3{opt=";
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ W:5" + at + (up ? "0x3} W:4" : "0x2} W:4") + at +
                         (up ? "0x1} W:4" : "0x0} W:4") + at + (up ? "0x5}" : "0x4}") + " W:3@0 ~ ~ W:63");
        MakeGrace(fx, kFrom, kTo);
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(up ? "stems up, " : "stems down, ") + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, std::string("grace_stub_") + (up ? "up_" : "down_") +
                                                                   std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            const QRect lastHead = InkBox(probe, [](const TInkItem& it) {
                return it.row == kRow && it.col == kTo && it.piece == TNotePiece::Head;
            });
            const QRect secondStem = InkBox(probe, [](const TInkItem& it) {
                return it.row == kRow && it.col == kFrom + 1 && it.what == "FillRect";
            });
            ASSERT_FALSE(lastHead.isNull());
            ASSERT_FALSE(secondStem.isNull());
            // The bars are polygons of the group's last note on the stems'
            // side of its head: the outer beam across the group, the stub
            // short of the second stem.
            QRect outer, stub;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != kRow || it.col != kTo || it.what != "Polygon" ||
                    (up ? it.box.bottom() >= lastHead.top() : it.box.top() <= lastHead.bottom()))
                    continue;
                (it.box.right() < secondStem.left() ? stub : outer) |= it.box;
            }
            ASSERT_FALSE(stub.isNull());
            ASSERT_FALSE(outer.isNull());
            const double off = (stub.left() - outer.left()) / space;
            tqtest::Figures("stems %s, %s: the stub starts %.2f space right of the beam\n", up ? "up" : "down",
                            look.name, off);
            EXPECT_NEAR(off, 0.0, 1.0 / space);
        }
        fx.view.OutputKind = 0;
    }
}

// A slashed grace eighth (size 0.6, styled as such) on E4 with its stem up and
// on E5 with its stem down, once in a column of its own and once packed alone
// in a grace cell, each before a quarter: the slash crosses the stem alike,
// reaching as far left and right of the stem's ink to the pixel, on the
// screen at zoom 1 and 2 and printed. The packed note's slash went 0.05
// column further right with its stem down.
TEST(GraceBeams, APackedGraceNoteIsSlashedAsAGraceNoteInItsOwnColumn) {
    TMusicFonts fonts(true, true);
    constexpr int kPacked = 4;
    for (const bool up : {true, false}) {
        TViewFixture fx(kCols, kRows);
        const std::string note = up ? "W:4@3{opt=0x10000001}" : "W:4@-3{opt=0x10000000}";
        fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + note + " W:3@0 ~ ~ W:3@0 ~ W:63");
        MakeGrace(fx, kFrom, kFrom);
        TCell& g = fx.At(kPacked, kRow);
        g = TScoreFixture::Cell(up ? "W:4@3{opt=1,attr=0xC0}" : "W:4@-3{opt=0,attr=0xC0}");
        g.fontSizeR = 0.6f;
        g.shrinkRate = 0;
        g.CompressNotes().push_back({4, up ? 3 : -3, 0, 0, 0});
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(up ? "stem up, " : "stem down, ") + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image, std::string("packed_grace_slash_") +
                                                                   (up ? "up_" : "down_") +
                                                                   std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            // Left and right of the stem's ink, the slash's ink reaches.
            auto reach = [&](int col) {
                const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == col && it.what == "FillRect";
                });
                const QRect slash = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == col && it.what == "LineTo";
                });
                EXPECT_FALSE(stem.isNull() || slash.isNull()) << "column " << col;
                return std::make_pair(stem.left() - slash.left(), slash.right() - stem.right());
            };
            const auto own = reach(kFrom), packed = reach(kPacked);
            tqtest::Figures("stem %s, %s: the slash %.2f / %.2f space left, %.2f / %.2f right of the stem\n",
                            up ? "up" : "down", look.name, own.first / space, packed.first / space,
                            own.second / space, packed.second / space);
            EXPECT_EQ(packed.first, own.first) << "left of the stem";
            EXPECT_EQ(packed.second, own.second) << "right of the stem";
        }
        fx.view.OutputKind = 0;
    }
}

// Grace notes (size 0.6, styled as such), stems up (on E4) and down (on E5),
// beamed from column to column or packed in one cell, before a quarter: a
// 16th and two eighths, whose 16th has a stub from its stem toward the next
// note, and two eighths and a 16th, whose 16th has one toward the note
// before. A stub toward the note before reaches across its stem to where the
// group's beam ends, within a pixel; a stub toward the next note starts no
// further out than the beam does and leaves no white to its stem; on the
// screen at zoom 1 and 2 and printed. The last stub of a group of cells
// ended at its stem's inner edge, 0.1 space short of the beam at zoom 1 and
// 2, printed 0.16 with stems up and 0.12 with stems down, as did the last
// one of a packed group with its stems down (0.1, 0.1, 0.12); the first one
// of a packed group with its stems down stood out past its stem and the
// beam, 0.1 space at zoom 1 and 2 and 0.12 printed.
TEST(GraceBeams, AStubReachesItsStemAsTheBeamDoes) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* what;
        bool packed, up, last; // the stub at the group's last note, else at its first
    } const cases[] = {
        {"columns, stems up, last", false, true, true},   {"columns, stems down, last", false, false, true},
        {"columns, stems up, first", false, true, false}, {"columns, stems down, first", false, false, false},
        {"packed, stems up, last", true, true, true},     {"packed, stems down, last", true, false, true},
        {"packed, stems up, first", true, true, false},   {"packed, stems down, first", true, false, false},
    };
    for (const TCase& c : cases) {
        const int values[3] = {c.last ? 4 : 5, 4, c.last ? 5 : 4};
        const int pos = c.up ? 3 : -3;
        const std::string at = "@" + std::to_string(pos) + "{opt=";
        TViewFixture fx(kCols, kRows);
        if (!c.packed) {
            auto v = [&](int k) { return "W:" + std::to_string(values[k]); };
            fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ " + v(0) + at + (c.up ? "0x3} " : "0x2} ") + v(1) + at +
                             (c.up ? "0x1} " : "0x0} ") + v(2) + at + (c.up ? "0x5}" : "0x4}") + " W:3@0 ~ ~ W:63");
            MakeGrace(fx, kFrom, kTo);
        } else {
            fx.Row(kRow, "&G" + WestStaffEnd(kCols) + " ~ ~ W:3@0 ~ ~ W:63");
            TCell& g = fx.At(kFrom, kRow);
            g = TScoreFixture::Cell("W:" + std::to_string(values[0]) + at + (c.up ? "5" : "4") + ",attr=0xC0}");
            g.fontSizeR = 0.6f;
            g.shrinkRate = 0;
            for (int v : values)
                g.CompressNotes().push_back({v, pos, 0, 0, 0});
        }
        const int lastCol = c.packed ? kFrom : kTo;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            fx.view.OutputKind = look.kind;
            FitPaintBox(fx.view, kCols, kRows, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(fx.view).image,
                                    "grace_stub_reach_" + std::to_string(&c - cases) + "_" + std::to_string(&look - kLooks));
            const TInkProbe probe(fx.view);
            const double space = fx.view.GetCellHeight() / 4.0;
            // The group's stems, upright bars, left to right; its beam, the
            // widest bar, and the stub, a bar as thin as a beam and shorter.
            std::vector<QRect> stems, bars;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != kRow || it.col < kFrom || it.col > lastCol)
                    continue;
                if (it.what == "FillRect" && it.box.height() > 3 * it.box.width())
                    stems.push_back(it.box);
                else if (it.what == "Polygon" && it.box.height() < 0.5 * space)
                    bars.push_back(it.box);
            }
            std::sort(stems.begin(), stems.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
            std::sort(bars.begin(), bars.end(), [](const QRect& a, const QRect& b) { return a.width() > b.width(); });
            ASSERT_EQ(stems.size(), 3u);
            ASSERT_EQ(bars.size(), 2u);
            const QRect &beam = bars[0], &stub = bars[1];
            const QRect& stem = c.last ? stems.back() : stems.front();
            if (c.last) {
                tqtest::Figures("%s, %s: the stub ends %.2f space short of the beam\n", c.what, look.name,
                                (beam.right() - stub.right()) / space);
                EXPECT_NEAR(stub.right(), beam.right(), 1.0);
            } else {
                tqtest::Figures("%s, %s: the stub starts %.2f space right of the beam, %.2f of its stem's ink\n", c.what,
                                look.name, (stub.left() - beam.left()) / space, (stub.left() - stem.right()) / space);
                EXPECT_GE(stub.left(), beam.left()) << "past the beam";
                EXPECT_LE(stub.left(), stem.right() + 1) << "white between the stub and its stem";
            }
        }
        fx.view.OutputKind = 0;
    }
}

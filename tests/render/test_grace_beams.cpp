// The beams, stems and slash of slashed grace notes beamed from column to
// column: where the layout reckons their ink and where the drawing inks them,
// measured in staff spaces on the screen at zoom 1 and 2 and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "notation/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

constexpr int kCols = 10, kRows = 3, kRow = 1, kFrom = 2, kTo = 4, kMain = 5;
constexpr uint32_t kGraceNote = 0x10000000u;

struct TLook {
    const char* name;
    int kind;
    double zoom;
};
constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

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
                std::printf("%s, %s, column %d: beams drawn %.2f..%.2f space from the middle line, reckoned "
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
                int stems = 0, flags = 0;
                for (const TInkItem& it : probe.Items()) {
                    if (!of(col)(it))
                        continue;
                    stems += it.what == "FillRect";
                    flags += it.piece == TNotePiece::Flag;
                    slashes += it.what == "LineTo";
                    curves += it.what == "Polygon" && !isBeam(it);
                }
                EXPECT_EQ(stems, 1) << "column " << col;
                EXPECT_EQ(flags, 0) << "column " << col;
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
            std::printf("%s, %s: slash %.2f space inside the beams, %.2f space across the head; "
                        "beams end %.2f space past the last stem\n",
                        c.what, look.name, white,
                        (c.up ? slash.bottom() - firstHead.top() + 1 : firstHead.bottom() - slash.top() + 1) / space,
                        past);
            EXPECT_NEAR(white, 0.25, 2.0 / space);
            EXPECT_NEAR(past, 0.0, 1.0 / space);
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
        std::printf("%s: the 16ths' beams %.2f space higher than the eighths', their bars %.2f space apart\n",
                    look.name, higher, apart);
        EXPECT_GT(apart, 0.0);
        EXPECT_NEAR(higher, apart, 1.5 / space);
    }
}

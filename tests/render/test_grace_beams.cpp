// The beams and stems of grace notes beamed from column to column, each with
// its slash: where the layout reckons their ink and where the drawing inks
// them, measured in staff spaces on the screen at zoom 1 and 2 and printed.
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
// leaves them: size 0.6, the grace bit (each draws a slash across its
// stem) and, unless `styled` is false, the grace style of their attribute.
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
            // side of its head (each note after a grace note draws the tie
            // from it, under the heads).
            auto isBeam = [&](const TInkItem& it) {
                return it.row == kRow && it.col == kTo && it.what == "Polygon" &&
                       (c.up ? it.box.bottom() < lastHead.top() : it.box.top() > lastHead.bottom());
            };
            const QRect beamBox = InkBox(probe, isBeam);
            ASSERT_FALSE(beamBox.isNull());
            for (int col = kFrom; col <= kTo; ++col) {
                const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == kRow && it.col == col && it.piece == TNotePiece::Stem;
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

// No drawn mark covers another: every page of the drawing tests is probed
// (TInkProbe) at zoom 1 and 2, with and without the music fonts. The touches
// notation intends are named in the one list IntendedTouch; any other pixel two
// elements both ink is a collision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/TQInkProbe.h"
#include "tests/render/TQDensePage.h"
#include "tests/render/TQFolkSongPage.h"
#include "tests/render/TQJianpuPage.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQPianoPage.h"
#include "tests/render/TQSamplePage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

} // namespace

// The Jianpu page (key texts, octave dots over and under duration lines, signs
// of every kind, style marks, double dots, turned text), the sample page of
// compound cells (shrunk cells at -30..+20, grace groups, vertical chords,
// Gongche rows, slurs across a row break), the Western page (grand staves,
// grace groups, chord ties, note names, every clef), the two-system piano page
// (beamed eighths and a triplet, dotted notes, an mf under the treble staff),
// the dense page (both layers), the folk song 茉莉花 with its lyrics and a
// Gongche tune.
TEST(Collisions, EveryTestPageIsClear) {
    struct TPage {
        const char* name;
        int cols, rows;
        void (*build)(TViewFixture&);
        int layers;
    };
    const TPage pages[] = {{"jianpu", kJianpuCols, kJianpuRows, BuildJianpuPage, 1},
                           {"sample", kSampleCols, kSampleRows, BuildSamplePage, 1},
                           {"west", kWestCols, kWestRows, BuildWestPage, 1},
                           {"piano", kPianoCols, kPianoRows, BuildPianoPage, 1},
                           {"dense", kDenseCols, kDenseRows, BuildDensePage, 2},
                           {"folksong", kFolkSongCols, kFolkSongRows, BuildFolkSongPage, 1},
                           {"gongche", kGongcheTuneCols, kGongcheTuneRows, BuildGongcheTunePage, 1}};
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(!musicFont || fonts.loaded());
        for (const TPage& p : pages)
            for (int zoom : {1, 2})
                for (int layer = 0; layer < p.layers; ++layer) {
                    TViewFixture fx(p.cols, p.rows, p.layers - 1);
                    p.build(fx);
                    FitPaintBox(fx.view, p.cols, p.rows, zoom);
                    const TInkProbe probe(fx.view, layer);
                    const auto list = probe.Collisions(
                        [&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(fx.view, a, b); });
                    const std::string name = std::string(p.name) + (musicFont ? "" : "_nofont") + "_layer" +
                                             std::to_string(layer) + "_z" + std::to_string(zoom);
                    EXPECT_TRUE(list.empty()) << name << ":\n" << TInkProbe::Describe(list);
                    if (layer == 0) {
                        TPageImage page(fx.view);
                        tqtest::SavePngIfWanted(page.image, "collisions_" + name);
                    }
                }
    }
}

// Shared ink of two items of the probe (0 where they do not meet).
int SharedInk(const TInkItem& a, const TInkItem& b) {
    const QRect both = a.box.intersected(b.box);
    int n = 0;
    for (int y = both.top(); y <= both.bottom(); ++y)
        for (int x = both.left(); x <= both.right(); ++x)
            if (qGray(a.mask.pixel(x - a.box.left(), y - a.box.top())) < 160 &&
                qGray(b.mask.pixel(x - b.box.left(), y - b.box.top())) < 160)
                ++n;
    return n;
}

// The ring of a circled Jianpu note goes round its digit and leaves the octave
// dots above or below it whole; it stays within its own row.
TEST(Collisions, JianpuRingKeepsClearOfItsDigitAndOctaveDots) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    for (int zoom : {1, 2}) {
        TViewFixture fx(12, 3);
        fx.Row(0, "\"1=C\" ~ ~ | 1 2 3 4 | 5 6 7 |");
        fx.Row(1, "| 1'{attr=0x10} 2''{attr=0x10} 3{attr=0x10} | 5,{attr=0x10} 6,{attr=0x10} 7,_{attr=0x10} 1 |");
        fx.Row(2, "| 1 2 3 4 5 6 7 1 |");
        FitPaintBox(fx.view, 12, 3, zoom);
        const TInkProbe probe(fx.view);
        const int cellW = fx.view.GetCellWidth();
        for (int col : {1, 2, 3, 5, 6, 7}) {
            // The ring is the cell's one ellipse wider than half a cell; the
            // octave dots are its small ones.
            const TInkItem* ring = nullptr;
            const TInkItem* digit = nullptr;
            std::vector<const TInkItem*> dots;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != 1 || it.col != col)
                    continue;
                if (it.what == "Ellipse" && it.box.width() > cellW / 2)
                    ring = &it;
                else if (it.what == "Ellipse")
                    dots.push_back(&it);
                else if (it.what.rfind("text \"", 0) == 0)
                    digit = &it;
            }
            ASSERT_TRUE(ring && digit) << "zoom " << zoom << " column " << col;
            EXPECT_EQ(dots.size(), col == 3 ? 0u : col == 2 ? 2u : 1u) << "zoom " << zoom << " column " << col;
            EXPECT_EQ(SharedInk(*ring, *digit), 0) << "zoom " << zoom << " column " << col << ": the ring cuts the digit";
            for (const TInkItem* dot : dots)
                EXPECT_EQ(SharedInk(*ring, *dot), 0) << "zoom " << zoom << " column " << col << ": the ring cuts a dot";
        }
        std::vector<TCollision> rings;
        for (const TCollision& c : Probe(fx, 12, 3, zoom))
            if ((c.rowA == 1 && c.whatA == "Ellipse") || (c.rowB == 1 && c.whatB == "Ellipse"))
                rings.push_back(c);
        EXPECT_TRUE(rings.empty()) << "zoom " << zoom << ":\n" << TInkProbe::Describe(rings);
        TPageImage page(fx.view);
        tqtest::SavePngIfWanted(page.image, "collisions_ring_z" + std::to_string(zoom));
    }
}


// Two staves' tuplet brackets meeting in the gap between them share ink that
// the probe counts: brackets are joining strokes, which may meet the joining
// strokes of another element (beams, ties, bar lines), but never those of
// another staff's bracket. A triplet of quarters on each staff, the upper
// one's bracket under its notes and the lower one's over them: with the notes
// a step below and over the middle lines, and the upper bracket set a tenth
// of a row lower by hand, the brackets run along one line; with the notes
// three steps the other way they stand apart.
TEST(Collisions, TupletBracketsOfTwoStavesThatMeetAreCounted) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* name;
        int pos; // the upper staff's heads, steps down from its middle line (the lower's as far up)
        bool meet;
    };
    const TCase cases[] = {{"brackets along one line", 1, true}, {"brackets apart", -3, false}};
    constexpr int cols = 12, rows = 5;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        TViewFixture fx(cols, rows);
        const std::string end = WestStaffEnd(cols);
        const std::string down = "W:2@" + std::to_string(t.pos), up = "W:2@" + std::to_string(-t.pos);
        fx.Row(1, "&G/2" + end + " ~ ~ ~ " + down + "{mark=86,iEnd=6,opt=0x80000" + (t.meet ? ",hadj=2" : "") + "} " +
                      down + " " + down + " W:63");
        fx.Row(3, "&G/2" + end + " ~ ~ ~ " + up + "{mark=86,iEnd=6} " + up + " " + up + " W:63");
        for (int zoom : {1, 2}) {
            SCOPED_TRACE(zoom);
            const std::vector<TCollision> list = Probe(fx, cols, rows, zoom);
            if (!t.meet) {
                EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
                continue;
            }
            // Each number stands in the other bracket's line too.
            int lines = 0;
            for (const TCollision& c : list) {
                EXPECT_EQ(c.colA, 4);
                EXPECT_EQ(c.colB, 4);
                EXPECT_NE(c.rowA, c.rowB);
                lines += c.whatA == "LineTo" && c.whatB == "LineTo";
            }
            EXPECT_GT(lines, 0) << "the two brackets share their line:\n" << TInkProbe::Describe(list);
        }
    }
}

// A tuplet bracket that begins on a rest is drawn by the rest's cell; the
// bracket and the rest are still two elements, and a rest moved into the
// bracket's line is counted as touching it. (The bracket runs past a rest
// moved out of the staff: the bracket's own adjustment pulls it back onto
// the rest here.)
TEST(Collisions, ARestInItsOwnTupletBracketIsCounted) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    struct TCase {
        const char* name;
        const char* rest; // the first cell of the group: a 16th rest
        bool meet;
    };
    const TCase cases[] = {{"rest in the staff", "W:23{iEnd=6,mark=86}", false},
                           {"rest moved up into the bracket", "W:23{iEnd=6,mark=86,y=-4,hadj=-5}", true}};
    constexpr int cols = 12, rows = 4;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        TViewFixture fx(cols, rows);
        fx.Row(2, "&G/2" + WestStaffEnd(cols) + " ~ ~ ~ " + t.rest + " W:4@2{opt=1} W:4@2{opt=1} W:63");
        for (int zoom : {1, 2}) {
            SCOPED_TRACE(zoom);
            const std::vector<TCollision> list = Probe(fx, cols, rows, zoom);
            int own = 0;
            for (const TCollision& c : list)
                own += c.colA == 4 && c.colB == 4 && c.rowA == 2 && c.rowB == 2;
            EXPECT_EQ(own > 0, t.meet) << TInkProbe::Describe(list);
        }
    }
}

namespace {

// A recorded call moved by (dx, dy) pixels.
void MoveCall(TCanvasCall& call, int dx, int dy) {
    for (TPoint& p : call.Points) {
        p.x += dx;
        p.y += dy;
    }
    for (size_t i = 0; i < call.Args.size() && i < 8; ++i)
        if (call.Op != TCanvasOp::SetPixel || i < 2)
            call.Args[i] += i % 2 == 0 ? dx : dy;
    call.AtX += dx;
    call.AtY += dy;
}

// The touches of a cell's ink with its own ink.
int OwnTouches(const std::vector<TCollision>& list, int col, int row) {
    int n = 0;
    for (const TCollision& c : list)
        n += c.colA == col && c.colB == col && c.rowA == row && c.rowB == row;
    return n;
}

} // namespace

// The pieces of one note are elements of their own to the probe, as the
// drawing names them: a sign moved onto its own head, a dot moved back onto
// it or a flag moved down onto it is a touch, while a chord's heads, signs,
// dots and stem as drawn touch nothing. Each piece is moved by the distance
// between the middles of its ink and its head's, at zoom 1 and 2, with the
// music fonts and without.
// The probe took its pieces from the glyphs' codes: a double sharp, and every
// sign drawn without the music font, were no sign to it, and a flag's picture
// was a head.
TEST(Collisions, ANotesOwnPiecesThatMeetAreCounted) {
    struct TCase {
        const char* name;
        const char* note;  // the note in column 4 of a treble staff
        TNotePiece moved;  // the piece moved onto the head (None: as drawn)
    };
    const TCase cases[] = {
        {"a dotted note with a sharp", "W:3@2.{attr=1}", TNotePiece::None},
        {"its sharp on its head", "W:3@2.{attr=1}", TNotePiece::Sign},
        {"its dot on its head", "W:3@2.{attr=1}", TNotePiece::Dot},
        {"a double sharp on its head", "W:4@1{attr=6}", TNotePiece::Sign},
        {"a flat on a half note's head", "W:2@-2{attr=2}", TNotePiece::Sign},
        {"an eighth's flag on its head", "W:4@1", TNotePiece::Flag},
        {"a dotted chord with a sign on every head", "W:4@4.+2+2{attr=1}", TNotePiece::None},
    };
    constexpr int cols = 10, rows = 4, col = 4, row = 2;
    for (bool musicFont : {true, false}) {
        TMusicFonts fonts(musicFont, musicFont);
        ASSERT_TRUE(!musicFont || fonts.loaded());
        for (const TCase& t : cases) {
            TViewFixture fx(cols, rows);
            fx.Row(row, "&G" + WestStaffEnd(cols) + " ~ ~ ~ " + t.note + " ~ W:3@2 ~ W:63");
            TCell& note = fx.At(col, row);
            for (size_t k = 0; k < note.westChordArray().size(); ++k)
                note.westChordArray()[k].attr = static_cast<uint32_t>(2 + k); // a flat, a natural
            for (int zoom : {1, 2}) {
                SCOPED_TRACE(std::string(t.name) + (musicFont ? "" : ", no music font") + ", zoom " +
                             std::to_string(zoom));
                FitPaintBox(fx.view, cols, rows, zoom);
                std::vector<TCanvasCall> calls = TInkProbe::Record(fx.view);
                auto collisions = [&](const TInkProbe& probe) {
                    return probe.Collisions(
                        [&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(fx.view, a, b); });
                };
                const TInkProbe drawn(fx.view, calls);
                int heads = 0, stems = 0;
                QPointF head, piece;
                for (const TInkItem& it : drawn.Items()) {
                    if (it.col != col || it.row != row)
                        continue;
                    if (it.piece == TNotePiece::Head && heads++ == 0)
                        head = it.centre;
                    stems += it.piece == TNotePiece::Stem;
                    if (it.piece == t.moved && t.moved != TNotePiece::None && piece.isNull())
                        piece = it.centre;
                }
                ASSERT_EQ(heads, 1 + static_cast<int>(note.westChordArray().size())) << "a head for each note";
                EXPECT_EQ(stems, 1);
                const std::vector<TCollision> asDrawn = collisions(drawn);
                if (t.moved == TNotePiece::None) {
                    EXPECT_TRUE(asDrawn.empty()) << TInkProbe::Describe(asDrawn);
                    continue;
                }
                ASSERT_FALSE(piece.isNull()) << "the piece is drawn";
                EXPECT_EQ(OwnTouches(asDrawn, col, row), 0) << TInkProbe::Describe(asDrawn);
                for (TCanvasCall& call : calls)
                    if (call.OwnerCol == col && call.OwnerRow == row && call.Piece == t.moved)
                        MoveCall(call, static_cast<int>(std::lround(head.x() - piece.x())),
                                 static_cast<int>(std::lround(head.y() - piece.y())));
                const std::vector<TCollision> moved = collisions(TInkProbe(fx.view, calls));
                EXPECT_GT(OwnTouches(moved, col, row), 0) << TInkProbe::Describe(moved);
                EXPECT_EQ(OwnTouches(moved, col, row), static_cast<int>(moved.size())) << TInkProbe::Describe(moved);
            }
        }
    }
}

// Songs typed in Jianpu with two verses (送别, 祝你生日快乐), turned into
// Western staves by the Convert menu's whole-score command on the real window,
// read as a musician reads the page: each beat beamed whole (a triplet, a
// dotted eighth with its sixteenth), stems by the notes farthest from the
// middle line, ties and slurs at their heads, a hairpin over the notes, the
// time signature on the staff; and a 6/8 staff with a triplet turned into
// Jianpu, its underlines broken at each dotted-quarter beat. Measured on the
// drawn ink (TInkProbe) at zoom 1 and 2, in pixels and staff spaces.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQShiftStaff.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQTestSupport.h"

namespace {

class ConvertedPages : public TEnglishWindowTest {
  protected:
    // The music fonts' glyphs, as the window found them installed.
    void SetUp() override {
        TEnglishWindowTest::SetUp();
        fonts.emplace(true, true);
    }
    void TearDown() override {
        ShiftStaffExec() = nullptr;
        TEnglishWindowTest::TearDown();
    }
    // A fresh window (and undo store), as at a new start of the program.
    void Open() {
        fonts.reset();
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        CurLayer = 0;
        rec.Clear();
        fonts.emplace(true, true);
    }
    void TypeIn(const TTypedSong& song) {
        TypeSong(song, [this](int c, int r) -> TCell& { return At(c, r); });
    }
    // The columns of a staff's notes, in order.
    std::vector<int> Notes(int row) {
        std::vector<int> out;
        for (int c = 0; c < w->Cols; ++c)
            if (IsWestNoteCell(At(c, row), 1))
                out.push_back(c);
        return out;
    }
    // The page drawn at a zoom, the first `rows` rows, kept as a PNG when asked.
    TInkProbe Drawn(const std::string& name, int zoom, int rows = 10) {
        FitPaintBox(*w, w->Cols, rows, zoom);
        {
            TPageImage page(*w);
            tqtest::SavePngIfWanted(page.image, name + "_z" + std::to_string(zoom));
        }
        return TInkProbe(*w);
    }
    float Space() const { return static_cast<float>(w->GetCellHeight()) / 4.0f; }
    // The top of a staff's row in pixels: its top line.
    int StaffTop(int row) const { return w->DrawEngine.GetTopMarginPx() + row * w->DrawEngine.GetBaseYUnit(); }

    std::optional<TMusicFonts> fonts;
};

// The flags, by their glyphs' codes in the music font (eighth and sixteenth,
// up and down).
bool IsFlag(const TInkItem& it) {
    return it.what == "text \"j\"" || it.what == "text \"k\"" || it.what == "text \"J\"" || it.what == "text \"K\"";
}
bool IsCurve(const TInkItem& it) { return it.what == "Polygon" || it.what == "Polyline" || it.what == "Arc"; }

// A head: the widest mark of a note's cell no wider than a column (no beam,
// no curve, no flag).
QRect HeadOf(const TInkProbe& probe, int col, int row, int cellW) {
    QRect best;
    for (const TInkItem& it : probe.Items())
        if (it.col == col && it.row == row && it.kind == TInkClass::Mark && !IsCurve(it) && !IsFlag(it) &&
            it.box.width() <= cellW && it.box.height() <= cellW && it.box.width() > best.width())
            best = it.box;
    return best;
}

// The English verse in row `verse` under the Chinese one in row verse - 1:
// at about the size of the Chinese ("birth" at least 0.7 of the height of
// 生), every word a space from the next (a fifth of a character's height at
// least), each hyphen clear between its word's parts, no two syllables
// touching.
void ExpectVerseApart(const TInkProbe& probe, int verse, const std::string& where) {
    std::vector<TInkItem> english;
    for (const TInkItem& it : probe.Items())
        if (it.row == verse && it.what.rfind("text \"", 0) == 0)
            english.push_back(it);
    std::sort(english.begin(), english.end(),
              [](const TInkItem& a, const TInkItem& b) { return a.box.left() < b.box.left(); });
    ASSERT_GE(english.size(), 10u) << where;
    const QRect chinese = InkBox(probe, [&](const TInkItem& it) {
        return it.row == verse - 1 && it.what == "text \"U+751F\""; // 生
    });
    const QRect birth = InkBox(probe, [&](const TInkItem& it) { return it.row == verse && it.what == "text \"birth\""; });
    ASSERT_FALSE(chinese.isEmpty() || birth.isEmpty()) << where;
    EXPECT_GE(birth.height(), 0.7 * chinese.height()) << where;
    for (size_t k = 0; k + 1 < english.size(); ++k) {
        const TInkItem& a = english[k];
        const TInkItem& b = english[k + 1];
        const int gap = b.box.left() - a.box.right() - 1;
        if (a.what == "text \"-\"" || b.what == "text \"-\"")
            EXPECT_GE(gap, 1) << where << " after " << a.what; // the hyphen between the parts
        else
            EXPECT_GE(gap, 0.2 * chinese.height()) << where << ": no space between " << a.what << " and " << b.what;
    }
}

} // namespace

// 送别: the triplet of eighths (E4 D4 C4) and the dotted eighth C5 with its
// sixteenth B4 are each one beamed group, drawn without a flag; the
// triplet's "3" stands alone over its beam (stems up), on no head.
TEST_F(ConvertedPages, EachBeatOfTheConvertedSongIsBeamedWhole) {
    TypeIn(SongBie());
    Menu("mitChinesToWesternAllPages");
    const std::vector<int> a = Notes(2), b = Notes(6);
    ASSERT_EQ(a.size(), 16u);
    ASSERT_EQ(b.size(), 20u);
    struct TGroup {
        int row;
        int first, last; // columns of its first and last note
    };
    const std::vector<TGroup> groups = {{2, a[10], a[12]}, {6, b[3], b[4]}};
    for (const TGroup& g : groups) {
        EXPECT_TRUE(At(g.first, g.row).option & 0x2u) << "row " << g.row << " column " << g.first;
        EXPECT_TRUE(At(g.last, g.row).option & 0x4u) << "row " << g.row << " column " << g.last;
        for (int c = g.first + 1; c < g.last; ++c)
            EXPECT_FALSE(At(c, g.row).option & 0x6u) << "row " << g.row << " column " << c;
    }
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("songbie_beams", zoom);
        for (const TGroup& g : groups)
            for (const TInkItem& it : probe.Items()) {
                EXPECT_FALSE(it.row == g.row && it.col >= g.first && it.col <= g.last && IsFlag(it))
                    << "zoom " << zoom << ": a flag on the beamed note of column " << it.col;
            }
        const QRect three =
            InkBox(probe, [&](const TInkItem& it) { return it.row == 2 && it.what == "text \"3\""; });
        ASSERT_FALSE(three.isEmpty()) << "zoom " << zoom;
        int headsTop = 1 << 20;
        for (int k = 10; k <= 12; ++k)
            headsTop = std::min(headsTop, HeadOf(probe, a[static_cast<size_t>(k)], 2, w->GetCellWidth()).top());
        const QRect beam = InkBox(probe, [&](const TInkItem& it) {
            return it.row == 2 && it.col == a[12] && it.what == "Polygon" && it.box.width() > w->GetCellWidth();
        });
        ASSERT_FALSE(beam.isEmpty()) << "zoom " << zoom;
        EXPECT_LT(three.bottom(), beam.top()) << "zoom " << zoom << ": the number over the beam";
        EXPECT_LE(beam.top() - three.bottom(), 2.0f * Space()) << "zoom " << zoom;
        EXPECT_LT(beam.bottom(), headsTop) << "zoom " << zoom << ": stems up, the beam over the heads";
    }
}

// 送别 bar 6: four sixteenths C5 A4 F4 D4 lie mostly under the middle line:
// their stems go up and their beam stays within three spaces over the
// staff, out of the verse under it, whose syllables stand on one line.
TEST_F(ConvertedPages, SixteenthsUnderTheMiddleLineTakeStemsUp) {
    TypeIn(SongBie());
    Menu("mitChinesToWesternAllPages");
    const std::vector<int> b = Notes(6);
    ASSERT_EQ(b.size(), 20u);
    for (int k = 6; k <= 9; ++k)
        EXPECT_TRUE(At(b[static_cast<size_t>(k)], 6).option & 0x1u) << "note " << k << " stem up";
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("songbie_sixteenths", zoom);
        const QRect beam = InkBox(probe, [&](const TInkItem& it) {
            return it.row == 6 && it.col == b[9] && it.what == "Polygon" && it.box.width() > w->GetCellWidth();
        });
        ASSERT_FALSE(beam.isEmpty()) << "zoom " << zoom;
        const int top = StaffTop(6), bottom = top + w->GetCellHeight();
        EXPECT_LT(beam.bottom(), bottom - 2.0f * Space()) << "zoom " << zoom << ": the beam over the heads";
        EXPECT_GE(beam.top(), top - 3.0f * Space()) << "zoom " << zoom;
        // The verse under the staff: every syllable's ink top on one line
        // (a pixel apart at most), clear of the staff's ink.
        const QRect staff = InkBox(probe, [&](const TInkItem& it) { return it.row == 6 && it.kind != TInkClass::Under; });
        int lo = 1 << 20, hi = -1;
        for (const TInkItem& it : probe.Items())
            if (it.row == 7 && it.what.rfind("text \"", 0) == 0) {
                lo = std::min(lo, it.box.top());
                hi = std::max(hi, it.box.top());
                EXPECT_GT(it.box.top(), std::min(staff.bottom(), bottom + 2)) << "zoom " << zoom << " column " << it.col;
            }
        ASSERT_GE(hi, 0);
        // Characters' ink starts a little lower or higher by their shape: a
        // tenth of their height (a pixel at least).
        const int tall = InkBox(probe, [&](const TInkItem& it) { return it.row == 7 && it.what.rfind("text \"", 0) == 0; })
                             .height();
        EXPECT_LE(hi - lo, std::max(1, tall / 10)) << "zoom " << zoom << ": the verse on one line";
    }
}

// 送别 bars 6-7: the tie G4 - G4 over the bar line (kept in the row above,
// as the first G4 carries a hairpin) and the slur G4 - A4 between
// neighbouring notes are drawn at their heads, under them (stems up), each
// reaching from the one head to the other; nothing is drawn in the row above
// the staff but the hairpin, which keeps clear of every note.
TEST_F(ConvertedPages, TiesAndSlursStandAtTheirHeadsAndTheHairpinOverTheNotes) {
    TypeIn(SongBie());
    Menu("mitChinesToWesternAllPages");
    const std::vector<int> b = Notes(6);
    ASSERT_EQ(b.size(), 20u);
    const int slurFrom = b[11], slurTo = b[12], tieFrom = b[13], tieTo = b[14];
    ASSERT_EQ(At(slurFrom, 6).markType, 1);
    ASSERT_EQ(At(slurFrom, 6).iEnd, slurTo);
    ASSERT_EQ(At(tieFrom, 5).markType, 1) << "the tie stays in the row above its note";
    ASSERT_EQ(At(tieFrom, 5).iEnd, tieTo);
    ASSERT_EQ(At(tieFrom, 6).markType, 7);
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("songbie_curves", zoom);
        const int cellW = w->GetCellWidth();
        struct TCurve {
            const char* what;
            int from, to;
        };
        // Each curve is its first note's ink (the tie kept in the row above
        // too): the crescent it is filled as.
        for (const TCurve& c : {TCurve{"slur", slurFrom, slurTo}, TCurve{"tie", tieFrom, tieTo}}) {
            const QRect curve =
                InkBox(probe, [&](const TInkItem& it) { return it.row == 6 && it.col == c.from && it.what == "Polygon"; });
            const QRect h1 = HeadOf(probe, c.from, 6, cellW), h2 = HeadOf(probe, c.to, 6, cellW);
            ASSERT_FALSE(curve.isEmpty()) << c.what << " zoom " << zoom;
            ASSERT_FALSE(h1.isEmpty() || h2.isEmpty()) << c.what << " zoom " << zoom;
            const std::string where = std::string(c.what) + " zoom " + std::to_string(zoom);
            EXPECT_GE(curve.top(), std::min(h1.center().y(), h2.center().y())) << where << ": under the heads";
            EXPECT_LE(curve.bottom(), std::max(h1.bottom(), h2.bottom()) + 1.5f * Space()) << where;
            EXPECT_GE(curve.width(), 0.75 * (h2.center().x() - h1.center().x())) << where << ": head to head";
        }
        // What the row above the staff keeps (the tie) is drawn on the staff.
        const QRect hairpin =
            InkBox(probe, [&](const TInkItem& it) { return it.row == 6 && it.col == tieFrom && it.what == "Polyline"; });
        ASSERT_FALSE(hairpin.isEmpty()) << "zoom " << zoom;
        for (const TInkItem& it : probe.Items()) {
            if (it.row == 5 && it.kind != TInkClass::Under) {
                EXPECT_GE(it.box.top(), StaffTop(6)) << "zoom " << zoom << ": " << it.what << " of column " << it.col
                                                     << " drawn over the staff";
            }
        }
        const auto notes = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 6 && IsWestNoteCell(At(it.col, 6), 1) && !IsCurve(it);
        });
        const auto wedge = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 6 && it.col == tieFrom && it.what == "Polyline";
        });
        EXPECT_GE(Clearance(wedge, notes), 2.0) << "zoom " << zoom << ": the hairpin through the notes";
    }
}

// The waltz of the typed songs with "Fine" typed over the 3 that ends its
// second bar, right before the triplet, turned into Western staves: the
// word stands over the quarter B4 and reaches on over the triplet, whose
// stems and beam rise towards it; it ran into them. Now its ink keeps at
// least a quarter space from every note of the staff, at zoom 1 and 2 and
// printed.
TEST_F(ConvertedPages, FineKeepsClearOfTheBeamAfterIt) {
    TypeIn(PickupWaltz());
    At(9, 1) = LyricCell("Fine");
    Menu("mitChinesToWesternAllPages");
    ASSERT_TRUE(IsClefCell(At(0, 2)));
    int fine = -1;
    for (int c = 0; c < w->Cols; ++c)
        if (At(c, 1).cellType == ctText && At(c, 1).Text() == "Fine")
            fine = c;
    ASSERT_GE(fine, 0) << "the word went with its note";
    for (const tqtest::TLook& look : tqtest::kLooks) {
        SCOPED_TRACE(look.name);
        w->OutputKind = look.kind;
        FitPaintBox(*w, w->Cols, 6, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(*w).image,
                                std::string("fine_over_beam_") + (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(*w);
        const QRect word = InkBox(probe, [&](const TInkItem& it) { return it.row == 1 && it.col == fine; });
        ASSERT_FALSE(word.isEmpty());
        const QRect near = word.adjusted(-8 * Space(), -8 * Space(), 8 * Space(), 8 * Space());
        const auto wordInk = InkOf(probe, [&](const TInkItem& it) { return it.row == 1 && it.col == fine; });
        const auto notes = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 2 && it.kind != TInkClass::Under && IsWestNoteCell(At(it.col, 2), 1) &&
                   it.box.intersects(near);
        });
        ASSERT_FALSE(notes.empty());
        EXPECT_GE(Clearance(wordInk, notes) / Space(), 0.25);
    }
    w->OutputKind = 0;
}

// The ties over a bar line of the converted songs: the waltz's A4 at the end
// of bar 6 held into bar 7, and 送别's G4 at the end of bar 6 held into bar 7,
// each under its heads (stems up). The waltz's tie, in the staff's lowest
// space, ran along the bottom line and the bar line ran through its lowest
// point; now each passes under the bar line's end with a quarter space of
// white at least, at zoom 1, 2 and printed.
TEST_F(ConvertedPages, TiesOverABarLinePassItsEndClear) {
    struct Case {
        const char* name;
        const TTypedSong* song;
        int row;
        size_t from; // the tied note, counted among the staff's notes
    };
    for (const Case& c : {Case{"waltz", &PickupWaltz(), 6, 4}, Case{"songbie", &SongBie(), 6, 13}}) {
        SCOPED_TRACE(c.name);
        Open();
        TypeIn(*c.song);
        Menu("mitChinesToWesternAllPages");
        const std::vector<int> notes = Notes(c.row);
        ASSERT_GT(notes.size(), c.from + 1);
        const int from = notes[c.from], to = notes[c.from + 1];
        // The tie stands on its note, or in the row above where the note
        // carries a hairpin.
        const int markRow = At(from, c.row).markType == 1 ? c.row : c.row - 1;
        ASSERT_EQ(At(from, markRow).markType, 1);
        ASSERT_EQ(At(from, markRow).iEnd, to);
        EXPECT_EQ(At(from, c.row).yAdj, At(to, c.row).yAdj) << "one pitch held";
        int bar = -1;
        for (int col = from + 1; col < to; ++col)
            if (IsBarLineCell(At(col, c.row)))
                bar = col;
        ASSERT_GT(bar, 0) << "the tie runs over a bar line";
        for (const tqtest::TLook& look : tqtest::kLooks) {
            SCOPED_TRACE(look.name);
            w->OutputKind = look.kind;
            FitPaintBox(*w, w->Cols, 10, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("tie_over_bar_") + c.name + "_" +
                                                              (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
            const TInkProbe probe(*w);
            const auto tie = InkOf(probe, [&](const TInkItem& it) {
                return it.row == c.row && it.col == from && it.what == "Polygon";
            });
            const auto barLine = InkOf(probe, [&](const TInkItem& it) { return it.row == c.row && it.col == bar; });
            ASSERT_FALSE(tie.empty() || barLine.empty());
            const double white = (Clearance(tie, barLine) - 1) / Space();
            tqtest::Figures("%s, %s: tie to bar line %.2f space\n", c.name, look.name, white);
            EXPECT_GE(white, 0.25);
        }
        w->OutputKind = 0;
    }
}

// 送别's two Chinese verses under the converted staves, each a row of its
// own: on the second system the first verse comes down under the low B3
// and the sixteenths' stems, and the second verse came only a quarter space
// under it (0.33 space at zoom 2), the two read as one block. Each verse now
// follows the verse above down, and the two stand as far apart as on the
// first system at least (where the verses come down less), at zoom 1, 2 and
// printed; nothing else touches.
TEST_F(ConvertedPages, TwoVersesStandApartOnEverySystem) {
    TypeIn(SongBie());
    Menu("mitChinesToWesternAllPages");
    for (const tqtest::TLook& look : tqtest::kLooks) {
        SCOPED_TRACE(look.name);
        w->OutputKind = look.kind;
        FitPaintBox(*w, w->Cols, 10, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("songbie_two_verses_") +
                                                          (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(*w);
        // The white between the first verse's ink and the second's, where
        // they stand over each other, in spaces.
        auto between = [&](int first) {
            double least = 1e9;
            for (const TInkItem& a : probe.Items())
                for (const TInkItem& b : probe.Items())
                    if (a.row == first && b.row == first + 1 && a.what.rfind("text \"", 0) == 0 &&
                        b.what.rfind("text \"", 0) == 0 && a.box.right() >= b.box.left() &&
                        b.box.right() >= a.box.left())
                        least = std::min(least, static_cast<double>((b.box.top() - a.box.bottom() - 1) / Space()));
            return least;
        };
        const double firstSystem = between(3), secondSystem = between(7);
        tqtest::Figures("%s: verses %.2f and %.2f space apart\n", look.name, firstSystem, secondSystem);
        ASSERT_LT(firstSystem, 1e9);
        EXPECT_GE(firstSystem, 0.5);
        EXPECT_GE(secondSystem, firstSystem - 1.0 / Space());
        const auto list = probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
    }
    w->OutputKind = 0;
}

// A 2/4 song with a triplet of eighths E5 D5 C5 under a slur (the slur kept
// in the row over the digits, as the triplet's note carries the triplet's
// mark), turned into Western staves: the eighths are beamed with stems down,
// the triplet's curve and its slur stand over the heads, and the "3" sat on
// the slur, its white box cutting it. Now it stands over the slur's ink, a
// quarter space clear at least, at zoom 1, 2 and printed, and nothing touches.
TEST_F(ConvertedPages, TripletNumberStandsClearOfTheSlurOverIt) {
    TypeIn(TTypedSong{"1=C", "T:2/4", 3, {{2, "3'_{mark=56,iEnd=2} 2'_ 1'_ 2' | 1' - ||", {}, {{0, 2}}}}});
    Menu("mitChinesToWesternAllPages");
    const std::vector<int> notes = Notes(2);
    ASSERT_EQ(notes.size(), 5u);
    const int first = notes[0];
    ASSERT_EQ(At(first, 2).markType, 56) << "the triplet on its first note";
    ASSERT_EQ(At(first, 1).markType, 1) << "the slur kept in the row above";
    ASSERT_EQ(At(first, 1).iEnd, notes[2]);
    for (const tqtest::TLook& look : tqtest::kLooks) {
        SCOPED_TRACE(look.name);
        w->OutputKind = look.kind;
        FitPaintBox(*w, w->Cols, 5, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("triplet_under_slur_") +
                                                          (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(*w);
        const auto three = InkOf(probe, [&](const TInkItem& it) { return it.row == 2 && it.what == "text \"3\""; });
        const auto curves = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 2 && it.col == first && it.what == "Polygon";
        });
        ASSERT_FALSE(three.empty() || curves.empty());
        // The number over the slur.
        auto y = [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); };
        EXPECT_LT(std::max_element(three.begin(), three.end(), y)->y(),
                  std::min_element(curves.begin(), curves.end(), y)->y());
        const double white = (Clearance(three, curves) - 1) / Space();
        tqtest::Figures("%s: the 3 %.2f space from the slur\n", look.name, white);
        EXPECT_GE(white, 0.25);
        const auto list = probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
    }
    w->OutputKind = 0;
}

// The same turn typed in Jianpu and left so: in the second bar of a 4/4 row
// a triplet of eighths 3 2 1 under a slur (kept in the row above, as the
// triplet's first note carries the triplet's curve). The slur stands over
// the triplet's curve, and the "3", set over the curve, sat on the slur (13
// pixels of its ink at zoom 2). The number stands over the slur's ink, a
// quarter space clear at least, at zoom 1, 2 and printed, and nothing
// touches.
TEST_F(ConvertedPages, TypedJianpuTripletNumberStandsClearOfTheSlurOverIt) {
    TypeIn(TTypedSong{"1=C", "T:4/4", 3, {{2, "1 2 3 4 | 3_{mark=56,iEnd=7} 2_ 1_ 2 3 4 | 1 - - - ||", {}, {{5, 7}}}}});
    const int first = 5;
    ASSERT_EQ(At(first, 2).markType, 56) << "the triplet on its first note";
    ASSERT_EQ(At(first, 1).markType, 1) << "the slur kept in the row above";
    ASSERT_EQ(At(first, 1).iEnd, 7);
    for (const tqtest::TLook& look : tqtest::kLooks) {
        SCOPED_TRACE(look.name);
        w->OutputKind = look.kind;
        FitPaintBox(*w, w->Cols, 5, look.zoom);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("typed_jianpu_triplet_under_slur_") +
                                                          (look.kind ? "printed" : look.zoom > 1 ? "z2" : "z1"));
        const TInkProbe probe(*w);
        const auto three = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 2 && it.col == first && it.what == "text \"3\"" && it.box.height() < w->GetCellHeight() / 3;
        });
        const auto slur = InkOf(probe, [&](const TInkItem& it) {
            return it.row == 1 && it.col == first && it.what == "Polygon";
        });
        ASSERT_FALSE(three.empty() || slur.empty());
        auto y = [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); };
        EXPECT_LT(std::max_element(three.begin(), three.end(), y)->y(),
                  std::min_element(slur.begin(), slur.end(), y)->y())
            << "the number over the slur";
        const double white = (Clearance(three, slur) - 1) / Space();
        tqtest::Figures("%s: the 3 %.2f space from the slur\n", look.name, white);
        EXPECT_GE(white, 0.25);
        const auto list = probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
    }
    w->OutputKind = 0;
}

// Both songs' time signatures (typed over the first row, after the key text)
// stand on the first staff after the conversion, inside its five lines.
TEST_F(ConvertedPages, TimeSignaturesStandOnTheStaff) {
    for (const TTypedSong* song : {&SongBie(), &HappyBirthday()}) {
        const std::string name = song == &SongBie() ? "songbie" : "birthday";
        Open();
        TypeIn(*song);
        Menu("mitChinesToWesternAllPages");
        for (int c = 0; c < w->Cols; ++c)
            EXPECT_NE(At(c, 1).cellType, ctTimeSig) << name << ": a time signature left over the staff";
        int at = -1;
        for (int c = 0; c < w->Cols && at < 0; ++c)
            if (At(c, 2).cellType == ctTimeSig)
                at = c;
        ASSERT_GE(at, 1) << name;
        EXPECT_LT(at, Notes(2).front()) << name << ": before the first note";
        for (int zoom : {1, 2}) {
            const TInkProbe probe = Drawn(name + "_time", zoom);
            const QRect time = InkBox(probe, [&](const TInkItem& it) { return it.row == 2 && it.col == at; });
            ASSERT_FALSE(time.isEmpty()) << name << " zoom " << zoom;
            EXPECT_GE(time.top(), StaffTop(2) - 1) << name << " zoom " << zoom;
            EXPECT_LE(time.bottom(), StaffTop(2) + w->GetCellHeight() + 1) << name << " zoom " << zoom;
        }
    }
}

// A 6/8 staff typed in Western notes, a bar of E5 E5 and a triplet of
// sixteenths B4 C5 D5 (one eighth) then E5 D5 C5, and a bar of two dotted
// quarters, turned into Jianpu: the underlines of the first bar break
// between its two dotted-quarter beats, and run unbroken within each.
TEST_F(ConvertedPages, SixEightUnderlinesBreakAtEachDottedQuarterBeat) {
    Row(2, "&G/0{iEnd=30} ~ T:6/8 W:4@-3{opt=2} W:4@-3 W:5@0{mark=56,iEnd=7} W:5@-1 W:5@-2{opt=4} "
           "W:4@-3{opt=2} W:4@-2 W:4@-1{opt=4} | W:3@-3. ~ W:3@-1. |");
    Menu("mitWesternToChineseAllPages");
    std::vector<int> sounds;
    for (int c = 0; c < w->Cols; ++c)
        if (IsJianpuSound(At(c, 2)) && At(c, 2).Note != kJianpuDotCell)
            sounds.push_back(c);
    ASSERT_GE(sounds.size(), 8u);
    const int beat2 = sounds[5]; // E5, the first note of the second beat
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("sixeight", zoom, 5);
        // The underline's ink along the row, column by column of pixels.
        const QRect row = InkBox(probe, [&](const TInkItem& it) { return it.row == 2; });
        std::vector<bool> inked(static_cast<size_t>(row.right() + 2), false);
        int lineTop = 1 << 20;
        for (const TInkItem& it : probe.Items())
            if (it.row == 2 && it.what == "FillRect" && it.box.height() <= std::max(3, w->GetCellWidth() / 6) &&
                it.box.width() > 2)
                lineTop = std::min(lineTop, it.box.top());
        ASSERT_LT(lineTop, 1 << 20) << "zoom " << zoom << ": no underline";
        for (const TInkItem& it : probe.Items())
            if (it.row == 2 && it.what == "FillRect" && it.box.top() == lineTop) {
                for (int x = it.box.left(); x <= it.box.right(); ++x)
                    inked[static_cast<size_t>(x)] = true;
            }
        auto gapBetween = [&](int c0, int c1) {
            const int x0 = HeadOf(probe, c0, 2, 2 * w->GetCellWidth()).center().x();
            const int x1 = HeadOf(probe, c1, 2, 2 * w->GetCellWidth()).center().x();
            int longest = 0, run = 0;
            for (int x = x0; x <= x1; ++x) {
                run = inked[static_cast<size_t>(x)] ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            return longest;
        };
        EXPECT_GE(gapBetween(sounds[4], beat2), 2) << "zoom " << zoom << ": no break between the beats";
        for (int k = 0; k + 1 <= 4; ++k)
            EXPECT_EQ(gapBetween(sounds[static_cast<size_t>(k)], sounds[static_cast<size_t>(k + 1)]), 0)
                << "zoom " << zoom << ": a break inside the first beat after note " << k;
        EXPECT_EQ(gapBetween(sounds[5], sounds[7]), 0) << "zoom " << zoom << ": a break inside the second beat";
    }
}

// 祝你生日快乐 turned into Western staves: the notes move apart where the
// English verse needs it, so that it stands at about the size of the Chinese
// one (it was set at half of it to fit between notes a column apart), every
// word a space from the next ("dayto" read as one word), at zoom 1 and 2.
TEST_F(ConvertedPages, EnglishVerseKeepsItsSizeAndItsSpaces) {
    TypeIn(HappyBirthday());
    Menu("mitChinesToWesternAllPages");
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("birthday_verses", zoom);
        for (int verse : {4, 8})
            ExpectVerseApart(probe, verse, "zoom " + std::to_string(zoom) + " row " + std::to_string(verse));
    }
}

// The English verse of 祝你生日快乐 typed syllable by syllable in the text box
// under the Jianpu notes (the Chinese verse typed before): each syllable
// moves the notes after it apart as far as its verse needs, so that the verse
// keeps about the size of the Chinese one and its spaces; every syllable
// stays under the note it was typed under; one Undo puts the notes back
// where they stood before the last syllable.
TEST_F(ConvertedPages, TypedEnglishVerseMovesTheNotesApart) {
    TTypedSong song = HappyBirthday();
    std::vector<std::vector<std::string_view>> english;
    for (TTypedLine& line : song.lines) {
        english.push_back(line.verses[1]);
        line.verses.resize(1);
    }
    TypeIn(song);
    auto sounds = [&](int row) {
        std::vector<int> out;
        for (int c = 0; c < w->Cols; ++c)
            if (IsJianpuSound(At(c, row)) && At(c, row).Note != kJianpuDotCell)
                out.push_back(c);
        return out;
    };
    std::vector<int> before;
    for (size_t l = 0; l < song.lines.size(); ++l) {
        const int row = song.lines[l].row;
        for (size_t k = 0; k < english[l].size(); ++k) {
            if (english[l][k].empty())
                continue;
            const std::vector<int> at = sounds(row);
            ASSERT_LT(k, at.size());
            Select(at[k], row + 2, at[k], row + 2);
            w->btnEnterText->setChecked(false);
            w->btnEnterText->setChecked(true);
            ASSERT_TRUE(w->edtEnterText->isVisible());
            before = sounds(row);
            w->edtEnterText->setText(QString::fromUtf8(english[l][k].data(), static_cast<int>(english[l][k].size())));
            Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
        }
    }
    // Every syllable of both verses under the note it was typed under.
    for (size_t l = 0; l < song.lines.size(); ++l) {
        const int row = song.lines[l].row;
        const std::vector<int> at = sounds(row);
        for (size_t v = 0; v < 2; ++v) {
            const auto& verse = v == 0 ? song.lines[l].verses[0] : english[l];
            for (size_t k = 0; k < verse.size() && k < at.size(); ++k) {
                if (!verse[k].empty()) {
                    EXPECT_EQ(At(at[k], row + 1 + static_cast<int>(v)).Text(), LyricCell(verse[k]).Text())
                        << "row " << row << " syllable " << k;
                }
            }
        }
    }
    w->btnEnterText->setChecked(false); // the verse is typed
    EXPECT_GT(sounds(2).back(), 26) << "the notes of the first row moved apart";
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("birthday_typed_verses", zoom);
        for (int verse : {4, 8})
            ExpectVerseApart(probe, verse, "zoom " + std::to_string(zoom) + " row " + std::to_string(verse));
        const auto list =
            probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << "zoom " << zoom << ":\n" << TInkProbe::Describe(list);
    }
    Menu("btnUndo");
    EXPECT_EQ(sounds(6), before);
    EXPECT_TRUE(At(before.back(), 8).Text().empty());
}

// No mark of the converted pages covers another (the collision check of the
// drawing tests), at zoom 1 and 2.
TEST_F(ConvertedPages, ConvertedPagesKeepTheirMarksApart) {
    for (const TTypedSong* song : {&SongBie(), &HappyBirthday()}) {
        const std::string name = song == &SongBie() ? "songbie" : "birthday";
        Open();
        TypeIn(*song);
        Menu("mitChinesToWesternAllPages");
        for (int zoom : {1, 2}) {
            const TInkProbe probe = Drawn(name + "_west", zoom);
            const auto list =
                probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
            EXPECT_TRUE(list.empty()) << name << " zoom " << zoom << ":\n" << TInkProbe::Describe(list);
        }
    }
}

// The typed Jianpu pages themselves: no mark covers another: "1=C" keeps
// clear of the time signature typed two columns after it, a hairpin on a
// note clear of the digits and of the tie over them, the parts of an English
// word ("birth-", "day") of each other, with their hyphen between.
TEST_F(ConvertedPages, TypedPagesKeepTheirMarksApart) {
    for (const TTypedSong* song : {&SongBie(), &HappyBirthday()}) {
        const std::string name = song == &SongBie() ? "songbie" : "birthday";
        Open();
        TypeIn(*song);
        for (int zoom : {1, 2}) {
            const TInkProbe probe = Drawn(name + "_jianpu", zoom);
            const auto list =
                probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
            EXPECT_TRUE(list.empty()) << name << " zoom " << zoom << ":\n" << TInkProbe::Describe(list);
            if (song != &SongBie())
                continue;
            // The hairpin on the tied 5 of bar 6 (the check lets a curve meet
            // its own notes: measured here) keeps off the digits, their lines
            // and dots and the tie.
            const auto wedge = InkOf(probe, [](const TInkItem& it) {
                return it.row == 6 && it.col == 15 && it.what == "Polyline";
            });
            const auto notes = InkOf(probe, [](const TInkItem& it) {
                return (it.row == 6 || it.row == 5) && it.kind != TInkClass::Under && it.what != "Polyline";
            });
            ASSERT_FALSE(wedge.empty()) << "zoom " << zoom;
            EXPECT_GE(Clearance(wedge, notes), 2.0) << "zoom " << zoom << ": the hairpin on the digits";
        }
    }
}

// A Jianpu row under a staff, its key text in the row between them, right
// under the staff's clef and its first notes: Change Tone (to D) writes its
// "1 = D" where it touches nothing of the staff, still over the Jianpu row; at
// zoom 1 and 2. The staff's first notes hang into the key's row by their
// heads (A3, two ledger lines down), or by their stems going down: 32nds from
// A5 (three steps over the middle line), whose longer stems end under the
// bottom line (counted as a stem of three spaces and a half, they ended on it
// and the key text was written under them), and quarters of size 1.5 from
// F5, whose stems end a space and a half under it (counted at size 1 they
// ended over it). Quarters of size 0.7 from D5 end their stems over the bottom
// line and leave the row clear: the key stands under them, before the bar line
// (counted at size 1 they hung under it, and the key went past the bar).
TEST_F(ConvertedPages, ChangeToneKeyTextKeepsClearOfTheStaffAbove) {
    struct Case {
        const char* what;
        const char* staff;
        const char* png;
        bool underNotes = false; // the key stands under the first bar's notes
    };
    const Case cases[] = {
        {"low heads", "&G/0{iEnd=20} ~ T:4/4 W:3@8{opt=1} W:3@6{opt=1} W:3@4{opt=1} W:3@2{opt=1} | W:1@1 |",
         "change_tone_under_low_heads"},
        {"32nds going down", "&G/0{iEnd=20} ~ T:4/4 W:6@-3 W:6@-3 W:6@-3 W:6@-3 | W:1@1 |",
         "change_tone_under_stems"},
        {"large quarters going down",
         "&G/0{iEnd=20} ~ T:4/4 W:3@-4{size=1.5} W:3@-4{size=1.5} W:3@-4{size=1.5} "
         "W:3@-4{size=1.5} | W:1@1 |",
         "change_tone_under_large_stems"},
        {"small quarters going down",
         "&G/0{iEnd=20} ~ T:4/4 W:3@-2{size=0.7} W:3@-2{size=0.7} W:3@-2{size=0.7} "
         "W:3@-2{size=0.7} | W:1@1 |",
         "change_tone_under_small_stems", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        Row(1, c.staff);
        Row(2, "\"1=C\"");
        Row(3, "1 2 3 4 | 5 6 7 1' | 1 - - - |");
        AnswerShiftStaff(2, 0); // a whole tone up: C to D
        Select(0, 3, w->Cols - 1, 3);
        Menu("mitChangeToneSelected");
        int keyCol = -1;
        for (int col = 0; col < w->Cols; ++col)
            if (At(col, 2).Text() == "1 = D")
                keyCol = col;
        ASSERT_GE(keyCol, 0) << "the new key over the Jianpu row";
        // Column 7 holds the first bar line.
        EXPECT_EQ(keyCol < 7, c.underNotes) << "the key in column " << keyCol;
        for (int zoom : {1, 2}) {
            const TInkProbe probe = Drawn(c.png, zoom, 5);
            const auto list =
                probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
            for (const TCollision& k : list)
                EXPECT_FALSE((k.colA == keyCol && k.rowA == 2) || (k.colB == keyCol && k.rowB == 2))
                    << "zoom " << zoom << ":\n" << TInkProbe::Describe({k});
            const auto key = InkOf(probe, [&](const TInkItem& it) { return it.col == keyCol && it.row == 2; });
            const auto staff =
                InkOf(probe, [&](const TInkItem& it) { return it.row == 1 && it.kind == TInkClass::Mark; });
            ASSERT_FALSE(key.empty()) << "zoom " << zoom;
            EXPECT_GE(Clearance(key, staff), 2.0) << "zoom " << zoom;
        }
    }
}

// The key text Change Tone writes under a staff ends where its drawing ends
// it: "1 = #C" in a wide note face (the score's digits in Verdana) reaches
// 4.3 to 4.4 columns past its cell's left edge, with its sign between "1="
// and the letter. A low head (A3) four columns after the first column clear
// of the clef stands under its letter: the key text goes right of it, its ink
// clear of the staff's at zoom 1 and 2. Taken to cover three columns after
// its own, it was written right after the clef, its "C" on the head.
TEST_F(ConvertedPages, ChangeToneKeyTextKeepsClearByItsOwnInk) {
    w->NoteFontName = "Verdana";
    Row(1, "&G/0{iEnd=20} ~ ~ ~ ~ ~ W:3@8{opt=1} ~ W:1@1 |");
    Row(2, "\"1=C\"");
    Row(3, "1 2 3 4 | 5 6 7 1' | 1 - - - |");
    AnswerShiftStaff(1, 0); // a half tone up: C to #C
    Select(0, 3, w->Cols - 1, 3);
    Menu("mitChangeToneSelected");
    int keyCol = -1;
    for (int col = 0; col < w->Cols; ++col)
        if (At(col, 2).Text() == "1 = #C")
            keyCol = col;
    ASSERT_GE(keyCol, 0) << "the new key over the Jianpu row";
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("change_tone_wide_key", zoom, 5);
        const auto key = InkOf(probe, [&](const TInkItem& it) { return it.col == keyCol && it.row == 2; });
        const auto staff = InkOf(probe, [&](const TInkItem& it) { return it.row == 1 && it.kind == TInkClass::Mark; });
        ASSERT_FALSE(key.empty()) << "zoom " << zoom;
        tqtest::Figures("zoom %d: key text in column %d, %.1f pixels from the staff's ink\n", zoom, keyCol,
                        Clearance(key, staff));
        EXPECT_GE(Clearance(key, staff), 2.0) << "zoom " << zoom;
    }
}

// Change Tone writes its key text in the same cell whatever the window's
// zoom: from C a major third up, "1 = E" under a staff whose clef and low
// head (A3, four columns after the first column clear of the clef) hang into
// the key's row, run through the View menu's 100%, 150% and 200% and the
// Change Tone command. The key text's ink ends 3.07 columns past its cell's
// left edge as the screen shows it at 100%, and 2.98 at 150%: measured at
// the window's zoom it went after the head at 100% and 200% and in front of
// it at 150%.
TEST_F(ConvertedPages, ChangeToneWritesTheSameCellsAtAnyZoom) {
    std::vector<std::string> first;
    for (int percent : {100, 150, 200}) {
        SCOPED_TRACE(std::to_string(percent) + "%");
        Open();
        Row(1, "&G/0{iEnd=20} ~ ~ ~ ~ W:3@8{opt=1} ~ W:1@1 |");
        Row(2, "\"1=C\"");
        Row(3, "1 2 3 4 | 5 6 7 1' | 1 - - - |");
        QAction* zoom = nullptr;
        for (QAction* a : w->mitZoom->actions())
            if (a->data().toInt() == percent)
                zoom = a;
        ASSERT_NE(zoom, nullptr);
        zoom->trigger();
        QApplication::processEvents();
        AnswerShiftStaff(4, 0); // a major third up: C to E
        Select(0, 3, w->Cols - 1, 3);
        Menu("mitChangeToneSelected");
        std::vector<std::string> written;
        for (int col = 0; col < w->Cols; ++col)
            written.push_back(At(col, 2).Text().str());
        const auto key = std::find(written.begin(), written.end(), "1 = E");
        ASSERT_NE(key, written.end()) << "the new key over the Jianpu row";
        tqtest::Figures("%d%%: the key text in column %d\n", percent, static_cast<int>(key - written.begin()));
        if (first.empty())
            first = written;
        EXPECT_EQ(written, first);
    }
}

// A sharp typed on a staff note right after a whole note keeps a quarter of
// a space from the whole note's head (it ran into it), at zoom 1 and 2.
TEST_F(ConvertedPages, TypedSharpKeepsClearOfTheWholeNoteBefore) {
    Row(2, "&G/0{iEnd=20} ~ T:4/4 W:1@3 W:3@3{attr=1} W:3@2 W:3@1 W:3@0 |");
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("sharp_after_whole", zoom, 4);
        const auto head = InkOf(probe, [](const TInkItem& it) { return it.row == 2 && it.col == 3; });
        const auto sharp = InkOf(probe, [](const TInkItem& it) {
            return it.row == 2 && it.col == 4 && it.what == "text \"#\""; // the sharp glyph
        });
        ASSERT_FALSE(head.empty() || sharp.empty()) << "zoom " << zoom;
        EXPECT_GE(Clearance(sharp, head), 0.25f * Space()) << "zoom " << zoom;
        const auto list =
            probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << "zoom " << zoom << ":\n" << TInkProbe::Describe(list);
    }
}

// 祝你生日快乐's low 5 under two lines (a sixteenth): its octave dot stands
// under the lines as far from the lower one as the lines stand apart, not
// pressed against it; at zoom 1 and 2.
TEST_F(ConvertedPages, LowOctaveDotKeepsClearOfItsUnderlines) {
    TypeIn(HappyBirthday());
    ASSERT_EQ(At(2, 2).UL, 2);
    ASSERT_EQ(At(2, 2).dot, -1);
    for (int zoom : {1, 2}) {
        const TInkProbe probe = Drawn("low_dot", zoom);
        std::vector<QRect> lines;
        QRect dot;
        for (const TInkItem& it : probe.Items()) {
            if (it.row != 2 || it.col != 2)
                continue;
            if (it.what == "FillRect")
                lines.push_back(it.box);
            if (it.what == "Ellipse")
                dot |= it.box;
        }
        ASSERT_EQ(lines.size(), 2u) << "zoom " << zoom;
        ASSERT_FALSE(dot.isEmpty()) << "zoom " << zoom;
        std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        const int between = lines[1].top() - lines[0].bottom() - 1;
        EXPECT_GE(dot.top() - lines[1].bottom() - 1, between) << "zoom " << zoom;
    }
}

// A Jianpu row in E flat (1=bE, 4/4) converted to a Western staff: the key
// signature's three flats end a quarter space clear of the time signature
// after them at least, across the staff (from the key's rightmost ink to the
// time signature's leftmost, whatever their heights), on the treble staff (its notes E flat 4 to E flat 5)
// and on the bass staff (E flat 3 to B flat 3); on the screen at zoom 1 and 2
// and printed. The header's room is made before the staff's clef is chosen;
// counted after the treble clef, three columns, the bass staff's last flat
// (a tenth of a column further right) ended in the time signature's column,
// and on either staff the flats ran into the common time sign, whose ink
// starts left of its cell. A key whose last sign ends close before a
// column's edge puts the time signature a column further on, as far as the
// sign's ink starts left of its cell: B major's fifth sharp ends 0.2 column
// before the fourth column's edge after the clef cell's, and the common time
// sign's ink, 0.17 column left of its cell there, came within 0.21 space of
// it printed (0.27 on the screen).
TEST_F(ConvertedPages, KeyAndTimeSignaturesOfAConvertedStaffStandApart) {
    struct Case {
        const char* what;
        const char* key;
        const char* notes;
        int clef;
    };
    struct Look {
        const char* name;
        int kind;
        double zoom;
    };
    for (const Case& c : {Case{"treble", "1=bE", "1 2 3 4 | 5 6 7 1' | 1' - - - |", -1},
                          Case{"bass", "1=bE", "1, 2, 3, 4, | 5, 4, 3, 2, | 1, - - - |", -2},
                          Case{"B major", "1=B", "1 2 3 4 | 5 6 7 1' | 1' - - - |", -1}}) {
        SCOPED_TRACE(c.what);
        Open();
        TypeIn(TTypedSong{c.key, "T:4/4", 3, {{2, c.notes, {}}}});
        Menu("mitChinesToWesternAllPages");
        ASSERT_TRUE(IsClefCell(At(0, 2)));
        ASSERT_EQ(At(0, 2).Note, c.clef);
        int time = -1;
        for (int col = 1; col < w->Cols && time < 0; ++col)
            if (IsTimeSignatureCell(At(col, 2)))
                time = col;
        ASSERT_GT(time, 0);
        for (const Look& look : {Look{"zoom 1", 0, 1.0}, Look{"zoom 2", 0, 2.0}, Look{"printed", 1, 2.55}}) {
            w->OutputKind = look.kind;
            FitPaintBox(*w, w->Cols, 6, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("converted_key_time_") + c.what + "_" +
                                                              (look.kind ? "printed" : look.zoom > 1.0 ? "z2" : "z1"));
            const TInkProbe probe(*w);
            const auto header = InkOf(probe, [&](const TInkItem& it) {
                return it.row == 2 && it.col == 0 && it.kind == TInkClass::Mark;
            });
            const auto figures = InkOf(probe, [&](const TInkItem& it) { return it.row == 2 && it.col == time; });
            ASSERT_FALSE(header.empty() || figures.empty()) << look.name;
            // Across the staff: the white from the key's rightmost ink to the
            // time signature's leftmost, whatever their heights.
            auto x = [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); };
            const int keyRight = std::max_element(header.begin(), header.end(), x)->x();
            const int timeLeft = std::min_element(figures.begin(), figures.end(), x)->x();
            const double clear = (timeLeft - keyRight - 1) / Space();
            tqtest::Figures("%s, %s: key to time signature %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        }
        w->OutputKind = 0;
    }
}

namespace {

// The first note made a chord of F sharp 4 and A sharp 4: a third apart,
// their sharps stand in two columns.
void SharpsInTwoColumns(TCell&, TCell& first) {
    TCompressNote f, a;
    f.code = '4';
    f.attr = 0x01;
    a.code = '6';
    a.attr = 0x01;
    first.Note = f.code;
    first.Attr = 0xB0;
    first.shrinkRate = 15;
    first.CompressNotes() = {f, a};
}

// The key text names G as a fixed key: the notes read as in C under G's
// signature, so an F takes a natural.
void FixedKeyOfG(TCell& key, TCell&) {
    key.Attr = 0x90;
    key.Note = 1;
}

} // namespace

// The first note of a converted staff keeps a quarter space of white across
// the staff from the time signature before it, whatever its signs: after
// 12/8, whose figures reach furthest right, a sharp (F sharp in C, D sharp
// in D) in the column right after them started left of the figures' right
// edge, its ink on theirs. Where the white holds with the note there (a
// sharp or a plain note after 2/4), it stays there. A chord whose sharps
// stand in two columns after 2/4 had been given the room of one sharp, its
// outer sharp 0.73 to 0.8 space into the figures; an F under a fixed key of
// G after 12/8 the room of a plain note, its natural (which the conversion
// adds later) 0.13 to 0.16 space into them. At zoom 1, 2 and printed.
TEST_F(ConvertedPages, FirstNoteKeepsClearOfTheTimeSignature) {
    struct Case {
        const char* what;
        const char* key;
        const char* time;
        const char* notes;
        bool next; // the first note stays in the column after the time signature
        void (*retype)(TCell& key, TCell& first) = nullptr;
    };
    struct Look {
        const char* name;
        int kind;
        double zoom;
    };
    for (const Case& c :
         {Case{"sharp after 12/8 in C", "1=C", "T:12/8", "4{attr=1} . 5 . 6 . 5 . | 1' - - - |", false},
          Case{"sharp after 12/8 in D", "1=D", "T:12/8", "1{attr=1} . 2 . 3 . 2 . | 1 - - - |", false},
          Case{"sharp after 2/4", "1=C", "T:2/4", "4{attr=1} 5 | 6 5 | 1' - |", true},
          Case{"plain note after 2/4", "1=C", "T:2/4", "1 2 | 3 4 | 5 - |", true},
          Case{"sharps in two columns after 2/4", "1=C", "T:2/4", "4 5 | 6 5 | 1' - |", false,
               SharpsInTwoColumns},
          Case{"fixed-key natural after 12/8", "1=C", "T:12/8", "4 . 5 . 6 . 5 . | 1' - - - |", false,
               FixedKeyOfG}}) {
        SCOPED_TRACE(c.what);
        Open();
        TypeIn(TTypedSong{c.key, c.time, 3, {{2, c.notes, {}}}});
        if (c.retype)
            c.retype(At(0, 1), At(0, 2));
        Menu("mitChinesToWesternAllPages");
        int time = -1;
        for (int col = 1; col < w->Cols && time < 0; ++col)
            if (IsTimeSignatureCell(At(col, 2)))
                time = col;
        const std::vector<int> notes = Notes(2);
        ASSERT_GT(time, 0);
        ASSERT_FALSE(notes.empty());
        ASSERT_GT(notes.front(), time);
        if (c.next) {
            EXPECT_EQ(notes.front(), time + 1) << "the first note moved away from the time signature";
        }
        const TCell& first = At(notes.front(), 2);
        if (c.retype == SharpsInTwoColumns) {
            ASSERT_EQ(first.westChordArray().size(), 1u);
            EXPECT_EQ(first.Attr & 0xFu, 1u);
            EXPECT_EQ(first.westChordArray().front().attr & 0xFu, 1u);
        }
        if (c.retype == FixedKeyOfG) {
            EXPECT_EQ(first.Attr & 0xFu, 3u) << "F natural under G's signature";
        }
        std::string file = std::string("converted_time_note_") + c.what;
        std::replace(file.begin(), file.end(), '/', '-');
        for (const Look& look : {Look{"zoom 1", 0, 1.0}, Look{"zoom 2", 0, 2.0}, Look{"printed", 1, 2.55}}) {
            w->OutputKind = look.kind;
            FitPaintBox(*w, w->Cols, 6, look.zoom);
            tqtest::SavePngIfWanted(TPageImage(*w).image, file + "_" +
                                                              (look.kind ? "printed" : look.zoom > 1.0 ? "z2" : "z1"));
            const TInkProbe probe(*w);
            const auto figures = InkOf(probe, [&](const TInkItem& it) { return it.row == 2 && it.col == time; });
            const auto note = InkOf(probe, [&](const TInkItem& it) { return it.row == 2 && it.col == notes.front(); });
            ASSERT_FALSE(figures.empty() || note.empty()) << look.name;
            // Across the staff: the white from the figures' rightmost ink to
            // the note's leftmost, whatever their heights.
            auto x = [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); };
            const int figuresRight = std::max_element(figures.begin(), figures.end(), x)->x();
            const int noteLeft = std::min_element(note.begin(), note.end(), x)->x();
            const double clear = (noteLeft - figuresRight - 1) / Space();
            tqtest::Figures("%s, %s: time signature to first note %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        }
        w->OutputKind = 0;
    }
}

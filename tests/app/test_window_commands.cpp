// Commands as a user first tries them on the offscreen window: a palette
// symbol with a note selected, text typed over a note, a key text followed by
// a time signature, the Western Notes window after a note value, the octave
// key on a staff, the Undo and Redo controls of a fresh score, bow signs,
// measure numbers and verses over high stems and beams.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/frmTQMain.h"
#include "edit/frmTQBowDir.h"
#include "edit/frmTQMeasureCount.h"
#include "edit/frmTQWestNotes.h"
#include "lang/modTQLanguage.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "render/modTQWestStaff.h"
#include "palettes/frmTQKeySign.h"
#include "palettes/frmTQPalettes.h"
#include "palettes/frmTQTimeSignature.h"
#include "render/modTQCellOffset.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/render/TQFolkSongPage.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"

namespace {

// The button of a tool window that carries a Tag.
QAbstractButton* ButtonWithTag(QWidget* window, int tag) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (TagOf(b) == tag)
            return b;
    return nullptr;
}

class WindowCommands : public TEnglishWindowTest {
  protected:
    void Click(QWidget* window, int tag) {
        QAbstractButton* b = ButtonWithTag(window, tag);
        ASSERT_NE(b, nullptr) << "no button with tag " << tag;
        b->click();
        QApplication::processEvents();
    }
    void UndoOnce() {
        Key(Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // Runs Bow Direction on the selection: a pull sign over every note.
    void PullBowSignOnEveryNote() {
        Trigger("mitBowDirection");
        auto* bow = w->findChild<TfrmBowDir*>(QStringLiteral("frmBowDir"));
        ASSERT_NE(bow, nullptr);
        bow->rbtEveryNote->setChecked(true);
        bow->rbtSymbol->click();
        bow->rbtPull->setChecked(true);
        bow->btnOk->click();
        bow->close();
    }
    // A new page at `zoom` with the treble row `cells` on row 4 and the stem of
    // column `longStem` (if any) lengthened by half a row; the Bow Direction command's
    // pull sign over every note of columns 1 to `last`; the page redrawn as the
    // output `kind` shows it.
    void BowEveryNoteAndDraw(const std::string& cells, int longStem, int last, double zoom, int kind) {
        StartWindow();
        w->mitNew->trigger();
        Undo.ClearUndoFiles();
        FitPaintBox(*w, w->Cols, 8, zoom);
        Row(4, cells);
        if (longStem >= 0)
            At(longStem, 4).stemAdj = 5.0f;
        Select(1, 4, last, 4);
        PullBowSignOnEveryNote();
        if (HasFatalFailure())
            return;
        w->OutputKind = kind;
        w->RedrawPage();
    }
    bool Shown(int id) const {
        for (const TMessageRequest& m : rec.shown)
            if (m.id == id)
                return true;
        return false;
    }
};

// How the page is looked at: on the screen at a zoom, or printed.
struct TLook {
    const char* name;
    int kind;
    double zoom;
};
constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

// The notes drawn as they are, or with stems a quarter longer past their
// heads and beams twice as thick, for as long as it lives.
struct TNoteInkScale {
    const char* name;
    float stems, beams;
    TNoteInkScale(const char* n, float s, float b) : name(n), stems(s), beams(b) {
        StemInkScaleForTest() = s;
        BeamInkScaleForTest() = b;
    }
    ~TNoteInkScale() {
        StemInkScaleForTest() = 1.0f;
        BeamInkScaleForTest() = 1.0f;
    }
};

} // namespace

// A symbol of the Special Symbols palette clicked with notes selected stands
// above each of them, in the free cell over the note, as it does when the
// cursor stands there; the notes keep every field, and one Undo takes the
// symbols back. A symbol a note carries itself (the accent) stays on the note.
TEST_F(WindowCommands, PaletteSymbolsGoAboveTheSelectedNotes) {
    struct TCase {
        const char* what;
        const char* row;
        int c0, c1; // the notes selected, on row 3
        int code;   // the button's symbol
    };
    const TCase cases[] = {
        {"a fermata over one Jianpu note", "\"1=C\" 1 2 3 5 |", 4, 4, 1},
        {"a down-bow over two Jianpu notes", "\"1=C\" 1 2 3 5 |", 1, 2, 111},
        {"a fermata over a Western note", "&G W:3@2 W:3@1 W:2@-5 |", 3, 3, 109},
        {"a segno over a run of Western notes", "&G W:3@2 W:3@1 W:2@-5 |", 1, 3, 40},
    };
    if (!w->frmSpecial->isVisible())
        Key(Qt::Key_F5);
    ASSERT_TRUE(w->frmSpecial->isVisible());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int col = 0; col < w->Cols; ++col)
            for (int row = 0; row < 6; ++row)
                At(col, row) = TCell();
        Row(3, c.row);
        // a symbol cell over the first note already holds a mark of its own
        At(1, 2) = TScoreFixture::Cell("S:40");
        const TState before = Capture(*w);
        Select(c.c0, 3, c.c1, 3);
        Click(w->frmSpecial, c.code);
        const TState after = Capture(*w);
        for (int col = 0; col < w->Cols; ++col) {
            EXPECT_TRUE(after.pages[0][0][3][size_t(col)] == before.pages[0][0][3][size_t(col)])
                << "the note row is kept, col " << col;
            const TCell& over = At(col, 2);
            const bool selected = col >= c.c0 && col <= c.c1 && IsNoteCell(At(col, 3));
            if (!selected) {
                EXPECT_TRUE(over == before.pages[0][0][2][size_t(col)]) << "col " << col;
                continue;
            }
            EXPECT_EQ(over.cellType, ctSymbol) << "col " << col;
            const bool stacked = over.Note == c.code || over.FontColor == c.code || over.upNote == c.code;
            EXPECT_TRUE(stacked) << "col " << col << " holds " << over.Note << "/" << over.FontColor << "/"
                                 << over.upNote;
            if (col == 1) {
                EXPECT_EQ(over.Note, 40) << "the segno there stays";
            }
        }
        UndoOnce();
        EXPECT_TRUE(Capture(*w) == before) << FirstDifference(Capture(*w), before);
    }

    // the accent is the note's own flag
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < w->Cols; ++col)
            At(col, row) = TCell();
    Row(3, "\"1=C\" 1 2 |");
    Select(1, 3, 1, 3);
    Click(w->frmSpecial, 9);
    EXPECT_EQ(At(1, 3).option & 0x20u, 0x20u);
    EXPECT_TRUE(IsEmptyCell(At(1, 2)));
}

// Text typed with the cursor on a note does not replace the note: the user is
// told (and the box keeps the text to put elsewhere); on an empty cell the
// text is written.
TEST_F(WindowCommands, TextEntryNeverReplacesANote) {
    Row(3, "\"1=C\" 1 2 3 |");
    Row(5, "&G W:3@2 W:3@1 |");
    for (const auto& [col, row] : {std::pair{2, 3}, std::pair{1, 5}}) {
        SCOPED_TRACE("col " + std::to_string(col) + " row " + std::to_string(row));
        const TState before = Capture(*w);
        rec.Clear();
        Select(col, row, col, row);
        w->btnEnterText->setChecked(false);
        w->btnEnterText->setChecked(true);
        ASSERT_TRUE(w->edtEnterText->isVisible());
        w->edtEnterText->setText(QStringLiteral("dolce"));
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
        QApplication::processEvents();
        EXPECT_TRUE(Capture(*w) == before) << FirstDifference(Capture(*w), before);
        EXPECT_TRUE(Shown(4430)) << "the user is told why";
        EXPECT_TRUE(w->edtEnterText->isVisible());
        EXPECT_EQ(w->edtEnterText->text(), "dolce");
        Key(Qt::Key_Escape, Qt::NoModifier, {}, w->edtEnterText);
        w->btnEnterText->setChecked(false);
    }
    Select(2, 4, 2, 4);
    w->btnEnterText->setChecked(true);
    w->edtEnterText->setText(QStringLiteral("dolce"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
    EXPECT_EQ(At(2, 4).cellType, ctText);
    EXPECT_EQ(At(2, 4).Text().str(), "dolce");
}

// A key text entered through its dialog moves the cursor past its ink, so the
// time signature entered next stands beside it: both are kept and their ink
// does not meet, at zoom 1 and 2.
TEST_F(WindowCommands, ATimeSignatureAfterAKeyTextStandsBesideIt) {
    TMusicFonts fonts(true, true);
    for (const char* letter : {"C", "E"}) {
        for (double zoom : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(letter) + " zoom " + std::to_string(zoom));
            StartWindow();
            Undo.ClearUndoFiles();
            FitPaintBox(*w, w->Cols, 8, zoom);
            Row(3, "1 2 3 4 | 5 6 5 4 |");
            Select(0, 2, 0, 2);
            WhenShown<TKeySignature>([letter](TKeySignature& f) {
                f.cbxKeyLetter->setCurrentIndex(f.cbxKeyLetter->findText(QString::fromLatin1(letter)));
                f.rbtNatural->click();
                f.btnOK->click();
            });
            Trigger("btnKeySign");
            const std::string key = std::string("1=") + letter;
            ASSERT_EQ(At(0, 2).Text().str(), key);
            WhenShown<TfrmTimeSignature>([](TfrmTimeSignature& f) {
                f.spnUp->setValue(3);
                f.SetDenominator(4);
                f.btnOK->click();
            });
            Trigger("btnTimeSignature");
            EXPECT_EQ(At(0, 2).Text().str(), key) << "the key text is kept";
            int timeCol = -1;
            for (int c = 0; c < w->Cols; ++c)
                if (At(c, 2).cellType == ctTimeSig)
                    timeCol = c;
            ASSERT_GT(timeCol, 0) << "the time signature stands after the key";
            EXPECT_EQ(At(timeCol, 2).upNote, 3);
            EXPECT_LE(timeCol, 4) << "not far from it";
            const TInkProbe ink(*w);
            const auto hits = ink.Collisions([](const TInkItem&, const TInkItem&) { return false; });
            for (const TCollision& h : hits)
                EXPECT_FALSE(h.rowA == 2 && h.rowB == 2) << TInkProbe::Describe({h});
            // one Undo each takes them back
            EXPECT_EQ(Undo.UndoList.size(), 2u);
            Trigger("mitUndo");
            EXPECT_NE(At(timeCol, 2).cellType, ctTimeSig);
            EXPECT_EQ(At(0, 2).Text().str(), key);
            Trigger("mitUndo");
            EXPECT_TRUE(IsEmptyCell(At(0, 2)));
        }
    }
}

// The Western Notes window: a note value moves the cursor on (ready for the
// next note); the sharp and the dot pressed next belong to that note. They
// never make a sign of their own beside it, and one Undo takes each back.
TEST_F(WindowCommands, WesternNotesSharpAndDotAfterANoteValue) {
    Row(3, "&G");
    w->frmWestNotes->show();
    QApplication::processEvents();
    Select(1, 3, 1, 3);
    Click(w->frmWestNotes, 3); // a quarter
    ASSERT_TRUE(IsWestNoteCell(At(1, 3), 1));
    ASSERT_EQ(At(1, 3).Note, 3);
    ASSERT_EQ(w->SelCol0, 2) << "the cursor moved on";

    const TState quarter = Capture(*w);
    Click(w->frmWestNotes, 14); // the sharp
    EXPECT_EQ(At(1, 3).Attr & 0xFu, 1u) << "the note is a sharp";
    EXPECT_TRUE(IsEmptyCell(At(2, 3))) << "no sign of its own";
    EXPECT_EQ(w->SelCol0, 2);

    const TState sharp = Capture(*w);
    Click(w->frmWestNotes, 103); // the dot
    EXPECT_EQ(At(1, 3).option & 0x8u, 0x8u) << "the note is dotted";
    EXPECT_TRUE(IsEmptyCell(At(2, 3)));
    Click(w->frmWestNotes, 103);
    EXPECT_EQ(At(1, 3).option & 0x48u, 0x40u) << "double-dotted";

    UndoOnce();
    UndoOnce();
    EXPECT_TRUE(Capture(*w) == sharp) << FirstDifference(Capture(*w), sharp);
    UndoOnce();
    EXPECT_TRUE(Capture(*w) == quarter) << FirstDifference(Capture(*w), quarter);

    // on a note itself the window acts on that note; on an empty cell after
    // a rest the sharp is a sign of its own, as before
    Select(1, 3, 1, 3);
    Click(w->frmWestNotes, 15);
    EXPECT_EQ(At(1, 3).Attr & 0xFu, 2u);
    Row(5, "&G W:23");
    Select(2, 5, 2, 5);
    Click(w->frmWestNotes, 14);
    EXPECT_EQ(At(2, 5).cellType, ctWestern);
    EXPECT_EQ(At(2, 5).Note, 14);
}

// The octave key ' raises notes of a treble staff an octave: a note that
// stands on the middle line or above after it has its stem down, one below it
// up; the , key back turns them again. Notes of a beamed group keep their
// group's stem.
TEST_F(WindowCommands, TheOctaveKeyTurnsTheStemsWithThePitch) {
    // D4 E4 G4 C4 (stems up, as entered), then A3 with its stem up
    Row(3, "&G W:3@5{opt=1} W:3@4{opt=1} W:3@2{opt=1} W:3@6{opt=1} W:3@8{opt=1} |");
    Select(1, 3, 4, 3);
    const TState before = Capture(*w);
    Type("'");
    const float want[] = {-2, -3, -5, -1};
    for (int col = 1; col <= 4; ++col) {
        SCOPED_TRACE("col " + std::to_string(col));
        EXPECT_EQ(At(col, 3).yAdj, want[col - 1]);
        EXPECT_EQ(At(col, 3).option & 1u, 0u) << "the stem turns down";
    }
    EXPECT_EQ(At(5, 3).option & 1u, 1u) << "the note not selected keeps its stem";
    Type(",");
    EXPECT_TRUE(Capture(*w) == before) << FirstDifference(Capture(*w), before);
    Type("'");
    UndoOnce();
    EXPECT_TRUE(Capture(*w) == before) << FirstDifference(Capture(*w), before);
}

// A fresh score has nothing to undo or redo: Undo and Redo are off on the
// menu and the tool bar until an edit, and Redo until an Undo.
TEST_F(WindowCommands, UndoAndRedoAreOffOnAFreshScore) {
    StartWindow();
    auto on = [this](const char* name) {
        QAction* a = w->CommandAction(name);
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    };
    for (const char* name : {"mitUndo", "btnUndo", "mitRedo", "btnRedo"})
        EXPECT_FALSE(on(name)) << name << " on a fresh score";
    w->mitNew->trigger();
    QApplication::processEvents();
    for (const char* name : {"mitUndo", "btnUndo", "mitRedo", "btnRedo"})
        EXPECT_FALSE(on(name)) << name << " on a new score";

    Row(3, "\"1=C\" 1 2 |");
    Select(1, 3, 1, 3);
    Type("5");
    EXPECT_TRUE(on("mitUndo"));
    EXPECT_TRUE(on("btnUndo"));
    EXPECT_FALSE(on("mitRedo"));
    UndoOnce();
    EXPECT_FALSE(on("mitUndo"));
    EXPECT_TRUE(on("mitRedo"));
    EXPECT_TRUE(on("btnRedo"));
}

// Bow signs over notes high on a treble staff (G5, A5, C6, stems down) and
// low ones: the sign keeps clear of every note's ink, at zoom 1 and 2.
TEST_F(WindowCommands, BowSignsKeepClearOfHighNotes) {
    TMusicFonts fonts(true, true);
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        StartWindow();
        w->mitNew->trigger();
        Undo.ClearUndoFiles();
        FitPaintBox(*w, w->Cols, 8, zoom);
        Row(4, "&G{iEnd=30} W:3@-5 W:3@-6 W:3@-8 W:3@2{opt=1} | W:3@-5 W:3@0 W:3@-3 W:3@-7 |");
        Select(1, 4, 1, 4);
        PullBowSignOnEveryNote();
        if (HasFatalFailure())
            return;
        int signs = 0;
        for (int c = 0; c < w->Cols; ++c)
            signs += At(c, 3).cellType == ctSymbol;
        EXPECT_EQ(signs, 8);
        w->RedrawPage();
        const TInkProbe ink(*w);
        const auto hits = ink.Collisions([](const TInkItem&, const TInkItem&) { return false; });
        for (const TCollision& h : hits)
            EXPECT_FALSE((h.rowA == 3) != (h.rowB == 3)) << TInkProbe::Describe({h});
    }
}

// Bow signs over notes whose stems go up high over the staff: beamed 32nds
// on G4, a quarter with its stem lengthened by half a row, beamed 64ths and
// lone 16ths: each sign keeps a quarter space of white (a pixel less for the
// rounding) over the note's stem, flag and beams, on the screen at zoom 1 and
// 2 and printed.
TEST_F(WindowCommands, BowSignsKeepClearOfHighBeamsAndLongStems) {
    TMusicFonts fonts(true, true);
    for (float grown : {1.0f, 1.25f})
        for (const TLook& look : kLooks) {
            const TNoteInkScale drawn(grown > 1.0f ? "longer stems, thicker beams" : "as drawn", grown,
                                      2.0f * grown - 1.0f);
            SCOPED_TRACE(std::string(look.name) + ", " + drawn.name);
            BowEveryNoteAndDraw("&G{iEnd=30} W:6@2{opt=3} W:6@2{opt=1} W:6@2{opt=1} W:6@2{opt=5} | "
                                "W:3@2{opt=1} W:3@1{opt=1} W:3@0{opt=1} W:3@2{opt=1} | "
                                "W:7@2{opt=3} W:7@2{opt=1} W:7@2{opt=1} W:7@2{opt=5} | "
                                "W:5@2{opt=1} W:5@1{opt=1} W:5@0{opt=1} W:5@2{opt=1} |",
                                6, 19, look.zoom, look.kind);
            if (HasFatalFailure())
                return;
            const TInkProbe probe(*w);
            tqtest::SavePngIfWanted(TPageImage(*w).image,
                                    std::string("bow_signs_over_high_beams_") + look.name + "_" + drawn.name);
            const double pixel = 4.0 / w->GetCellHeight();
            for (int col = 1; col < 20; ++col) {
                if (col % 5 == 0)
                    continue;
                const std::vector<QPoint> sign = InkOf(probe, col, col, 3);
                ASSERT_FALSE(sign.empty()) << "no sign over column " << col;
                const double white = Clearance(sign, InkOf(probe, col - 1, col + 1, 4)) * pixel;
                tqtest::Figures("%s, %s, column %d: %.2f space\n", look.name, drawn.name, col, white);
                EXPECT_GE(white, 0.25 - pixel) << "the sign over column " << col;
            }
            w->OutputKind = 0;
        }
}

// Bow signs over notes whose ink rises over the staff by little or much: a
// quarter on G4 with its stem up, one on E4, a lone eighth and 16th on A4,
// quarters with their stems down from C6 and G5 and one on E6, a quarter
// with its stem lengthened by half a row, and a lone 32nd on G4, whose third
// flag rises 0.8 space over its stem's end (the sign sat on it, taken to
// rise as little as a 16th's). Each sign stands about half
// a space over its own note's ink, a quarter at least and 0.85 at most (a
// pixel either way for the rounding), on the screen at zoom 1 and 2 and
// printed. Lifted from the top line a step for every step of the note's
// reach over it, and a step more, it stood up to 1.05 spaces over a
// quarter's stem. So it does where the page moves a symbol cell by twice
// its tenth of a row a unit of its offset (the lift reckoned in tenths
// stood the signs twice as high).
TEST_F(WindowCommands, BowSignsStandHalfASpaceOverTheirNotes) {
    TMusicFonts fonts(true, true);
    for (float step : {1.0f, 2.0f})
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(look.name) + ", offset step x" + std::to_string(step));
            struct TOffsetStep {
                explicit TOffsetStep(float s) { CellOffsetScaleForTest() = s; }
                ~TOffsetStep() { CellOffsetScaleForTest() = 1.0f; }
            } const offsets(step);
            BowEveryNoteAndDraw("&G{iEnd=30} W:3@2{opt=1} W:3@3{opt=1} W:4@1{opt=1} W:5@1{opt=1} | "
                                "W:3@-8 W:3@-5 W:3@-10 W:3@2{opt=1} | W:6@2{opt=1} |",
                                9, 11, look.zoom, look.kind);
            if (HasFatalFailure())
                return;
            const TInkProbe probe(*w);
            tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("bow_signs_over_their_notes_") +
                                                              look.name + (step > 1.0f ? "_step2" : ""));
            const double pixel = 4.0 / w->GetCellHeight();
            for (int col = 1; col < 12; ++col) {
                if (col == 5 || col == 10)
                    continue;
                const std::vector<QPoint> sign = InkOf(probe, col, col, 3);
                ASSERT_FALSE(sign.empty()) << "no sign over column " << col;
                const double white = Clearance(sign, InkOf(probe, col, col, 4)) * pixel;
                tqtest::Figures("%s, offset step x%.0f, column %d: %.2f space\n", look.name, step, col, white);
                EXPECT_GE(white, 0.25 - pixel) << "the sign over column " << col;
                EXPECT_LE(white, 0.85 + pixel) << "the sign over column " << col;
            }
            w->OutputKind = 0;
        }
}

namespace {

// Each bow sign over columns 1 to last - 1 (the bar lines, every fifth
// column, left out) keeps half a space of white from its lowest ink down to
// its note's highest, noteTop(col), within 0.15 space and a pixel.
template <typename TNoteTop>
void ExpectSignsHalfASpaceOver(const TInkProbe& probe, int last, double pixel, const char* look, TNoteTop noteTop) {
    for (int col = 1; col < last; ++col) {
        if (col % 5 == 0)
            continue;
        int signBottom = -1;
        for (const QPoint& p : InkOf(probe, col, col, 3))
            signBottom = std::max(signBottom, p.y());
        ASSERT_GE(signBottom, 0) << "no sign over column " << col;
        const double white = (noteTop(col) - signBottom - 1) * pixel;
        tqtest::Figures("%s, column %d: %.2f space\n", look, col, white);
        EXPECT_NEAR(white, 0.5, 0.15 + pixel) << "the sign over column " << col;
    }
}

} // namespace

// Bow signs of both kinds (the command alternates down-bow and up-bow, so
// every note is written twice) over a quarter on G4 with its stem up, one on
// G5 with its stem down, one on E6 over the staff and an eighth on A4 with
// its flag, at size 1 and at 1.5. The white from each sign's lowest ink down
// to its note's highest (stem end, flag or head) is half a space, on the
// screen at zoom 1 and 2 and printed. One offset serves every look, and each
// sets the sign's glyph at its own font size on its own pixels, its bottom
// up to 0.15 space from where a finer drawing puts it; a pixel of the look
// more for where the two edges fall. With the sign's bottom measured in
// whole pixels of the screen at 100%, a faint smoothed edge among them, the
// signs stood 0.53 to 0.80 space over notes of size 1; over notes of size
// 1.5, reckoned as large as size 1, they sat on the stems and 0.27 space
// over the heads.
TEST_F(WindowCommands, BowSignsOfBothKindsStandHalfASpaceOverNotesOfEitherSize) {
    TMusicFonts fonts(true, true);
    const char* notes = "&G{iEnd=30} W:3@2{opt=1} W:3@2{opt=1} W:3@-5 W:3@-5 | "
                        "W:3@-10 W:3@-10 W:4@1{opt=1} W:4@1{opt=1} | "
                        "W:3@2{opt=1,size=1.5} W:3@2{opt=1,size=1.5} W:3@-5{size=1.5} W:3@-5{size=1.5} | "
                        "W:3@-10{size=1.5} W:3@-10{size=1.5} W:4@1{opt=1,size=1.5} W:4@1{opt=1,size=1.5} |";
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        BowEveryNoteAndDraw(notes, -1, 19, look.zoom, look.kind);
        if (HasFatalFailure())
            return;
        const TInkProbe probe(*w);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("bow_signs_of_both_kinds_") + look.name);
        ExpectSignsHalfASpaceOver(probe, 20, 4.0 / w->GetCellHeight(), look.name, [&](int col) {
            int top = 1 << 30;
            for (const QPoint& p : InkOf(probe, col, col, 4))
                top = std::min(top, p.y());
            return top;
        });
        w->OutputKind = 0;
    }
}

// Bow signs over small notes with a grace note's slash (size 0.6, the grace
// bit) beamed with their stems up: four eighths and four 16ths from G4 to
// C5. The white from each sign's lowest ink down to its note's highest (the
// beams) is half a space, on the screen at zoom 1 and 2 and printed, as over
// notes of size 1. The sign's lift took their stems as long as a note of size
// 1 has them: the signs stood 1.9 to 2.1 spaces over the beams.
TEST_F(WindowCommands, BowSignsStandHalfASpaceOverBeamedSmallGraceNotes) {
    TMusicFonts fonts(true, true);
    const char* notes = "&G{iEnd=30} W:4@2{opt=0x10000003,size=0.6} W:4@1{opt=0x10000001,size=0.6} "
                        "W:4@0{opt=0x10000001,size=0.6} W:4@-1{opt=0x10000005,size=0.6} | "
                        "W:5@-1{opt=0x10000003,size=0.6} W:5@0{opt=0x10000001,size=0.6} "
                        "W:5@1{opt=0x10000001,size=0.6} W:5@2{opt=0x10000005,size=0.6} |";
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        BowEveryNoteAndDraw(notes, -1, 9, look.zoom, look.kind);
        if (HasFatalFailure())
            return;
        const TInkProbe probe(*w);
        tqtest::SavePngIfWanted(TPageImage(*w).image,
                                std::string("bow_signs_over_small_grace_notes_") + look.name);
        ExpectSignsHalfASpaceOver(probe, 10, 4.0 / w->GetCellHeight(), look.name, [&](int col) {
            // The note's ink down its stem (the one the beam draws to it, an
            // upright bar), the beams over it among it (the group's last note
            // draws them).
            int top = 1 << 30;
            const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                return it.row == 4 && it.col == col && it.what == "FillRect" && it.box.height() > it.box.width();
            });
            const int stemX = stem.center().x();
            const int beamsBy = col < 5 ? 4 : 9;
            for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                     return it.row == 4 && (it.col == col || (it.col == beamsBy && it.what == "Polygon")) &&
                            it.kind != TInkClass::Under;
                 }))
                if (std::abs(p.x() - stemX) <= 1)
                    top = std::min(top, p.y());
            return top;
        });
        w->OutputKind = 0;
    }
}

// Measure numbers (the Number Measures command) over bars that open on grace
// notes, size 0.6 and styled as such, beamed with their stems up high over
// the staff: four eighths from D5 up to G5 and four 16ths on F5, each bar
// closed by a quarter. The number rises off the grace group's beams to a
// quarter space of white over their ink (two pixels at least, and a pixel
// more), within two pixels for the rounding of its lift and of the beams'
// edges, on the screen at zoom 1 and 2 and printed. The lift took the grace
// notes' stems as long as a note of size 1 has them and their beams as thick
// as a small note's: the numbers stood 2.1 to 2.3 spaces over the beams.
TEST_F(WindowCommands, MeasureNumbersStandAQuarterSpaceOverBeamedGraceNotes) {
    TMusicFonts fonts(true, true);
    const char* notes = "&G{iEnd=30} W:4@-2{opt=0x10000003} W:4@-3{opt=0x10000001} W:4@-4{opt=0x10000001} "
                        "W:4@-5{opt=0x10000005} W:3@2{opt=1} | W:5@-4{opt=0x10000003} W:5@-4{opt=0x10000001} "
                        "W:5@-4{opt=0x10000001} W:5@-4{opt=0x10000005} W:3@2{opt=1} |";
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        StartWindow();
        w->mitNew->trigger();
        Undo.ClearUndoFiles();
        FitPaintBox(*w, w->Cols, 8, look.zoom);
        Row(4, notes);
        for (int col : {1, 2, 3, 4, 7, 8, 9, 10}) {
            At(col, 4).fontSizeR = 0.6f;
            At(col, 4).Attr = 0xC0;
        }
        Select(1, 4, 1, 4);
        WhenShown<TfrmMeasureCount>([](TfrmMeasureCount& f) {
            f.rbtEvery->setChecked(true);
            f.spnMeasureInc->setValue(1);
            f.spnStartNo->setValue(98);
            f.rbtEntirePeice->setChecked(true);
            f.btnOk->click();
        });
        Trigger("mitAddMeasureCount");
        w->OutputKind = look.kind;
        w->RedrawPage();
        const TInkProbe probe(*w);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("numbers_over_grace_beams_") + look.name);
        const double pixel = 4.0 / w->GetCellHeight();
        for (int bar : {0, 6}) {
            const std::vector<QPoint> number = InkOf(probe, bar, bar, 3);
            ASSERT_FALSE(number.empty()) << "no number over the bar at column " << bar;
            const double white = Clearance(number, InkOf(probe, bar + 1, bar + 4, 4)) * pixel;
            tqtest::Figures("%s, the number over the bar at column %d: %.2f space\n", look.name, bar, white);
            EXPECT_GE(white, 0.25 - pixel) << "the number over the bar at column " << bar;
            EXPECT_LE(white, std::max(0.25, 2.0 * pixel) + 3.0 * pixel)
                << "the number over the bar at column " << bar;
        }
        w->OutputKind = 0;
    }
}

// Measure numbers from 98 on over a staff whose bars open on notes with their
// stems up, one of them high over the staff on a ledger line: each number, its
// frame included, keeps clear of the stem, head and ledger line beside and
// under it, at both zooms.
TEST_F(WindowCommands, MeasureNumbersKeepClearOfStems) {
    TMusicFonts fonts(true, true);
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        StartWindow();
        w->mitNew->trigger();
        Undo.ClearUndoFiles();
        FitPaintBox(*w, w->Cols, 8, zoom);
        Row(4, "&G{iEnd=30} W:3@2{opt=1} W:3@0 W:3@-1 W:3@2 | W:3@-4{opt=1} W:3@0 W:3@-3 W:3@-2 | "
               "W:3@-8{opt=1} W:3@-1 W:3@0 W:3@1 | W:3@4{opt=1} W:3@3 W:3@2 W:3@1 |");
        Select(1, 4, 1, 4);
        WhenShown<TfrmMeasureCount>([](TfrmMeasureCount& f) {
            f.rbtEvery->setChecked(true);
            f.spnMeasureInc->setValue(1);
            f.spnStartNo->setValue(98);
            f.rbtEntirePeice->setChecked(true);
            f.btnOk->click();
        });
        Trigger("mitAddMeasureCount");
        for (int c : {0, 5, 10, 15})
            EXPECT_EQ(At(c, 3).cellType, ctText) << "a number over the bar at column " << c;
        EXPECT_EQ(At(10, 3).Text(), "100");
        w->RedrawPage();
        const TInkProbe ink(*w);
        const auto hits = ink.Collisions([](const TInkItem&, const TInkItem&) { return false; });
        for (const TCollision& h : hits)
            EXPECT_FALSE((h.rowA == 3) != (h.rowB == 3)) << TInkProbe::Describe({h});
    }
}

// A staff whose notes reach high over it on their stems going up, under a
// row of measure numbers (the Number Measures command): beamed 32nds and
// 64ths on G4, a quarter with its stem lengthened by half a row and a beamed
// pair of eighths lengthened as much; or under a verse that stands between
// it and the staff before it, where beamed 32nds and 64ths leave the verse
// little room. The white between each number or syllable and the ink of the
// notes under it is a quarter space at least (a pixel less for the
// rounding), on the screen at zoom 1 and 2 and printed, and stays so with the
// stems drawn longer and the beams thicker: the room comes from the
// drawing's own ink.
TEST_F(WindowCommands, NumbersAndVersesKeepClearOfHighBeamsAndLongStems) {
    TMusicFonts fonts(true, true);
    const char* numbered = "&G{iEnd=30} W:6@2{opt=3} W:6@2{opt=1} W:6@2{opt=1} W:6@2{opt=5} | "
                           "W:3@2{opt=1} W:3@1{opt=1} W:3@0{opt=1} W:3@2{opt=1} | "
                           "W:7@2{opt=3} W:7@2{opt=1} W:7@2{opt=1} W:7@2{opt=5} | "
                           "W:4@2{opt=3} W:4@2{opt=5} W:3@2{opt=1} W:3@2{opt=1} |";
    const char* sung = "&G{iEnd=30} W:6@2{opt=3} W:6@2{opt=1} W:6@2{opt=1} W:6@2{opt=5} | "
                       "W:6@1{opt=3} W:6@0{opt=1} W:6@1{opt=1} W:6@2{opt=5} | "
                       "W:7@2{opt=3} W:7@2{opt=1} W:7@2{opt=1} W:7@2{opt=5} | "
                       "W:7@3{opt=3} W:7@2{opt=1} W:7@1{opt=1} W:7@0{opt=5} |";
    const struct {
        bool verse;
        float stems, beams; // the stems' length past their heads and the beams' thickness, drawn
    } cases[] = {{false, 1.0f, 1.0f}, {false, 1.25f, 1.5f}, {true, 1.0f, 1.0f}, {true, 1.1f, 1.5f}};
    // The first note of each bar, where a number stands over the bar line
    // before it and reaches over the note.
    const int firsts[] = {1, 6, 11, 16};
    for (const auto& c : cases)
        for (const TLook& look : kLooks) {
            const bool verse = c.verse;
            const TNoteInkScale drawn(c.stems > 1.0f ? "longer stems, thicker beams" : "as drawn", c.stems,
                                      c.beams);
            SCOPED_TRACE(std::string(verse ? "verse, " : "numbers, ") + look.name + ", " + drawn.name);
            StartWindow();
            w->mitNew->trigger();
            Undo.ClearUndoFiles();
            FitPaintBox(*w, w->Cols, 8, look.zoom);
            Row(4, verse ? sung : numbered);
            if (verse) {
                // The verse under a staff of quarters on E5, stems down.
                Row(2, "&G{iEnd=30} W:3@-6 W:3@-6 W:3@-6 W:3@-6 | W:3@-6 W:3@-6 W:3@-6 W:3@-6 | "
                       "W:3@-6 W:3@-6 W:3@-6 W:3@-6 | W:3@-6 W:3@-6 W:3@-6 W:3@-6 |");
                for (int col : firsts)
                    At(col, 3) = LyricCell("la");
            } else {
                for (int col : {6, 16, 17})
                    At(col, 4).stemAdj = 5.0f;
                Select(1, 4, 1, 4);
                WhenShown<TfrmMeasureCount>([](TfrmMeasureCount& f) {
                    f.rbtEvery->setChecked(true);
                    f.spnMeasureInc->setValue(1);
                    f.spnStartNo->setValue(98);
                    f.rbtEntirePeice->setChecked(true);
                    f.btnOk->click();
                });
                Trigger("mitAddMeasureCount");
            }
            w->OutputKind = look.kind;
            w->RedrawPage();
            const TInkProbe probe(*w);
            tqtest::SavePngIfWanted(TPageImage(*w).image, std::string(verse ? "verse_over_high_beams_"
                                                                            : "numbers_over_high_beams_") +
                                                              look.name + "_" + drawn.name);
            const double pixel = 4.0 / w->GetCellHeight();
            for (int first : firsts) {
                const int mark = verse ? first : first - 1;
                const std::vector<QPoint> over = InkOf(probe, mark, mark, 3);
                ASSERT_FALSE(over.empty()) << "nothing over the bar from column " << first;
                const double white = Clearance(over, InkOf(probe, first, first + 3, 4)) * pixel;
                tqtest::Figures("%s, %s, %s, bar from column %d: %.2f space\n", verse ? "verse" : "number",
                                look.name, drawn.name, first, white);
                EXPECT_GE(white, 0.25 - pixel) << "the bar from column " << first;
            }
            w->OutputKind = 0;
        }
}

// Grace Note Before on each chord of a beamed run of eighths or 16ths (thirds
// from G4 to D5 or up to B5), one column after the other, before a quarter:
// the command makes each a slashed grace chord with its stem up, and the run
// stays beamed. Each grace chord has one stem, the beam's, and no flag; the
// group has one slash, across its first stem; the grace chords are not
// slurred to each other and the quarter keeps the slur from the last of them,
// on the screen at zoom 1 and 2 and printed. Each grace chord drew a stem of
// its own, its flags and its slash besides the beam's stem, and each one after
// the first a curve from the one before.
TEST_F(WindowCommands, GraceNoteBeforeOnBeamedChordsDrawsOneStemEachAndOneSlash) {
    TMusicFonts fonts(true, true);
    const char* runs[] = {
        "&G{iEnd=30} W:4@2+2{opt=3} W:4@1+2{opt=1} W:4@0+2{opt=1} W:4@-1+2{opt=5} W:3@0{opt=1} |",
        "&G{iEnd=30} W:5@-3+2{opt=2} W:5@-4+2 W:5@-5+2 W:5@-6+2{opt=4} W:3@0{opt=1} |",
    };
    for (const char* const& run : runs)
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(run) + ", " + look.name);
            StartWindow();
            w->mitNew->trigger();
            Undo.ClearUndoFiles();
            FitPaintBox(*w, 12, 8, look.zoom);
            Row(4, run);
            for (int col = 1; col <= 4; ++col) {
                Select(col, 4, col, 4);
                Trigger("btnR_Grace");
                ASSERT_NE(At(col, 4).option & 0x10000000u, 0u) << "column " << col;
            }
            w->OutputKind = look.kind;
            w->RedrawPage();
            const TInkProbe probe(*w);
            tqtest::SavePngIfWanted(TPageImage(*w).image,
                                    std::string("grace_before_on_beamed_chords_") + std::to_string(&run - runs) +
                                        "_" + look.name);
            const QRect lastHeads = InkBox(probe, [](const TInkItem& it) {
                return it.row == 4 && it.col == 4 && it.piece == TNotePiece::Head;
            });
            // The beams are polygons of the group's last chord from over its
            // heads.
            auto isBeam = [&](const TInkItem& it) {
                return it.row == 4 && it.col == 4 && it.what == "Polygon" && it.box.top() < lastHeads.top();
            };
            int slashes = 0, curves = 0;
            for (int col = 1; col <= 4; ++col) {
                const TNoteInkCount ink = CountNoteInk(probe, col, 4, isBeam);
                EXPECT_EQ(ink.stems, 1) << "column " << col;
                EXPECT_EQ(ink.flags, 0) << "column " << col;
                slashes += ink.slashes;
                curves += ink.curves;
            }
            EXPECT_EQ(slashes, 1);
            EXPECT_EQ(curves, 0) << "curves between the grace chords";
            const QRect slash =
                InkBox(probe, [](const TInkItem& it) { return it.row == 4 && it.col == 1 && it.what == "LineTo"; });
            const QRect firstStem = InkBox(probe, [](const TInkItem& it) {
                return it.row == 4 && it.col == 1 && it.what == "FillRect" && it.box.height() > it.box.width();
            });
            EXPECT_TRUE(slash.left() < firstStem.left() && slash.right() > firstStem.right())
                << "the slash crosses the first stem";
            EXPECT_EQ(std::count_if(probe.Items().begin(), probe.Items().end(),
                                    [](const TInkItem& it) {
                                        return it.row == 4 && it.col == 5 && it.what == "Polygon";
                                    }),
                      1)
                << "the slur from the last grace chord";
            w->OutputKind = 0;
        }
}

// Grace Note Before on two eighths (D5, C5) in the middle of a beamed run of
// six on E4 and F4, stems up, before a quarter on the middle line: the
// command packs the two into one grace cell, which the run's beam passes by.
// The layout (WestBeamLineAt) reckons the beam's outer edge where the
// drawing inks it at every stem of the run, within a pixel and a half, on
// the screen at zoom 1 and 2 and printed. It took the packed cell for one of
// the run's notes, the high D5 its stem: it reckoned the beam 1.4 spaces
// higher than drawn.
TEST_F(WindowCommands, TheBeamOfARunPassesByAGraceGroupPackedInOneCell) {
    TMusicFonts fonts(true, true);
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        StartWindow();
        w->mitNew->trigger();
        Undo.ClearUndoFiles();
        FitPaintBox(*w, 12, 8, look.zoom);
        Row(4, "&G{iEnd=30} W:4@3{opt=3} W:4@2{opt=1} W:4@-4{opt=1} W:4@-3{opt=1} W:4@2{opt=1} W:4@3{opt=5} "
               "W:3@0{opt=1} |");
        Select(3, 4, 4, 4);
        Trigger("btnR_Grace");
        ASSERT_EQ(At(3, 4).CompressNotes().size(), 2u);
        TWestBeamLine line;
        ASSERT_TRUE(WestBeamLineAt(w->PageSets[0][0][4], 1, line));
        w->OutputKind = look.kind;
        w->RedrawPage();
        const TInkProbe probe(*w);
        tqtest::SavePngIfWanted(TPageImage(*w).image, std::string("beam_past_packed_grace_") + look.name);
        const double space = w->GetCellHeight() / 4.0;
        const QRect head = InkBox(probe, [](const TInkItem& it) {
            return it.row == 4 && it.col == 7 && it.piece == TNotePiece::Head;
        });
        ASSERT_FALSE(head.isNull());
        const double middle = (head.top() + head.bottom() + 1) / 2.0;
        for (int col : {1, 2, 5, 6}) {
            const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                return it.row == 4 && it.col == col && it.what == "FillRect" && it.box.height() > it.box.width();
            });
            ASSERT_FALSE(stem.isNull()) << "column " << col;
            int top = 1 << 30;
            for (const QPoint& p : InkOf(probe, [](const TInkItem& it) {
                     return it.row == 4 && it.col == 6 && it.what == "Polygon";
                 }))
                if (std::abs(p.x() - stem.center().x()) <= 0)
                    top = std::min(top, p.y());
            ASSERT_LT(top, 1 << 30) << "no beam over column " << col;
            float reckonedTop = 0.0f, reckonedBottom = 0.0f;
            line.Ink(static_cast<float>(col), reckonedTop, reckonedBottom);
            const double off = (middle + reckonedTop * space / 2.0 - top) / space;
            tqtest::Figures("%s, column %d: the beam reckoned %.2f space off where it is drawn\n", look.name, col, off);
            EXPECT_NEAR(off, 0.0, 1.5 / space) << "column " << col;
        }
        w->OutputKind = 0;
    }
}

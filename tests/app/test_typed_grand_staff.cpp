// A two-hand piece typed on a grand staff as the guide says, through the real
// window: New Staff for the treble and the bass staff (G major), Combine as
// Grand Staff, the notes by their letters and value keys from the second
// column, chords made with Combine Vertically (F9), a tie (m) over the bar
// line, Insert Column and Time Signature... for the 4/4. Bars 1-4:
//   treble  G4 A4 B4 G4 | A4 (half) G4 (half, tied) | G4 (half) B4 A4 | G4 (whole)
//   bass    C3 (half) D3-F#3-A3 (half) | C3-E3-F#3 (half) C3-E3-G3 (half) |
//           G3 (whole) | G3-B3 (whole)
// It is converted to Jianpu and back with the Convert menu's commands, drawn
// and printed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "app/frmTQMain.h"
#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include "render/modTQDrawEngine.h"
#include "output/frmTQPrint.h"
#include "palettes/frmTQClefStaff.h"
#include "palettes/frmTQTimeSignature.h"
#include "lang/modTQStringIds.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"
#include "tests/render/TQMusicFonts.h"

namespace {

class TypedGrandStaff : public TEnglishWindowTest {
protected:
    // One note typed by its letter at (col, row), then given its value with
    // the value key on the selected note ('r', a quarter, is the default).
    void Note(int col, int row, char letter, char value = 'r') {
        Click(col, row);
        Type(std::string(1, letter));
        if (value != 'r') {
            Click(col, row);
            Type(std::string(1, value));
        }
    }
    // The letters typed one to a column from col, then made one chord (F9).
    void Chord(int col, int row, const std::string& letters, char value) {
        for (size_t i = 0; i < letters.size(); ++i)
            Note(col + int(i), row, letters[i], value);
        Select(col, row, col + int(letters.size()) - 1, row);
        Key(Qt::Key_F9);
    }
    void Bar(int col, int row) {
        Click(col, row);
        Type("|");
    }
    // The piece as typed, with the 4/4 put in a column inserted after the
    // clefs; the notes only where `time` is false.
    void TypePiece(bool time = true) {
        Click(0, 2);
        NewStaff(0, 1);
        Click(0, 5);
        NewStaff(1, 1);
        Select(0, 2, 0, 5);
        Trigger("mitCombineasGrandStaff");
        // treble
        const char* treble = "gabg";
        for (int i = 0; i < 4; ++i)
            Note(1 + i, 2, treble[i]);
        Bar(5, 2);
        Note(6, 2, 'a', 'w');
        Note(8, 2, 'g', 'w');
        Bar(10, 2);
        Note(11, 2, 'g', 'w');
        Note(13, 2, 'b');
        Note(14, 2, 'a');
        Bar(15, 2);
        Note(16, 2, 'g', 'q');
        Bar(20, 2);
        Select(8, 2, 11, 2);
        Type("m");
        // bass
        Note(1, 5, 'c', 'w');
        Chord(3, 5, "dfa", 'w');
        Bar(5, 5);
        Chord(6, 5, "cef", 'w');
        Chord(8, 5, "ceg", 'w');
        Bar(10, 5);
        Note(11, 5, 'g', 'q');
        Bar(15, 5);
        Chord(16, 5, "gb", 'q');
        Bar(20, 5);
        if (!time)
            return;
        Select(1, 2, 1, 2);
        Trigger("mitInsertCol");
        Click(1, 2);
        AddTimeSignature();
    }
    // Time Signature... with OK (4/4) at the cursor.
    void AddTimeSignature() {
        WhenShown<TfrmTimeSignature>([](TfrmTimeSignature& f) { f.btnOK->click(); });
        Trigger("mitTimeSign");
        QApplication::processEvents();
    }
    // File -> Save as MIDI, read back by mido.
    tqtest::TMidoFile Export(const std::string& path) {
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        return tqtest::ReadWithMido(path);
    }
};

} // namespace

namespace {

// key, onset and length in quarters
using TSound = std::tuple<int, double, double>;

// The piece as a musician hears it, by onset and key: the tied G4 of bars 2-3
// is one sound of four beats; F is sharp in G major.
const std::vector<TSound>& PieceSounds() {
    static const std::vector<TSound> sounds = {
        {48, 0, 2},  {67, 0, 1},  {69, 1, 1},                          // C3 | G4 A4
        {50, 2, 2},  {54, 2, 2},  {57, 2, 2},  {71, 2, 1}, {67, 3, 1}, // D3-F#3-A3 | B4 G4
        {48, 4, 2},  {52, 4, 2},  {54, 4, 2},  {69, 4, 2},             // C3-E3-F#3 | A4
        {48, 6, 2},  {52, 6, 2},  {55, 6, 2},  {67, 6, 4},             // C3-E3-G3 | G4 tied on
        {55, 8, 4},  {71, 10, 1}, {69, 11, 1},                         // G3 | B4 A4
        {55, 12, 4}, {59, 12, 4}, {67, 12, 4},                         // G3-B3 | G4
    };
    return sounds;
}

// The play list's notes in quarters (a quarter is 1280 play units).
std::vector<TSound> Heard(bool west) {
    std::vector<TSound> out;
    for (const TSoundedNote& n : PlayedNotes(west))
        out.emplace_back(n.pitch, n.onset / 1280.0, n.length / 1280.0);
    std::sort(out.begin(), out.end(), [](const TSound& a, const TSound& b) {
        return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
    });
    return out;
}

std::vector<TSound> MidoSounds(const tqtest::TMidoFile& f) {
    std::vector<TSound> out;
    for (const tqtest::TMidoNote& n : f.notes)
        out.emplace_back(n.key, double(n.on) / f.ticksPerBeat, double(n.length) / f.ticksPerBeat);
    std::sort(out.begin(), out.end(), [](const TSound& a, const TSound& b) {
        return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
    });
    return out;
}

std::string Listed(const std::vector<TSound>& sounds) {
    std::string out;
    for (const auto& [key, on, length] : sounds)
        out += std::to_string(key) + "@" + std::to_string(on).substr(0, 5) + "+" + std::to_string(length).substr(0, 4) + " ";
    return out;
}

} // namespace

// The typed grand staff to Jianpu and back by the Convert menu, whole score
// or the selected rows (F1, F2) with the cursor on one staff: the selected
// staff brings the other staff of its grand staff with it. Both staves come
// back as Western staves with their clefs, and every note keeps its pitch,
// onset and length in Jianpu and back (heard, and in the exported file read
// by mido). Converting one staff alone left the other staff behind: in Jianpu
// with the bass's notes in other columns than the treble's (bar 1 of the
// treble then sounded a quarter after the bass), or as a Jianpu row under a
// Western staff.
TEST_F(TypedGrandStaff, RoundTripThroughTheConvertMenuKeepsEveryNote) {
    struct Case {
        const char* name;
        const char* toJianpu;
        const char* toWestern;
        int row; // the cursor's row for the commands on the selected rows
    };
    const Case cases[] = {
        {"whole score both ways", "mitWesternToChineseAllPages", "mitChinesToWesternAllPages", 2},
        {"F1 and F2 on the treble", "mitWesternToChineseSelected", "mitChinesToWesternSelected", 2},
        {"F1 and F2 on the bass", "mitWesternToChineseSelected", "mitChinesToWesternSelected", 5},
        {"whole score, then F2 on the treble", "mitWesternToChineseAllPages", "mitChinesToWesternSelected", 2},
        {"whole score, then F2 on the bass", "mitWesternToChineseAllPages", "mitChinesToWesternSelected", 5},
        {"grand staves only", "mitW2COnlyGrandStaff", "mitC2WOnlyGrandStaff", 2},
    };
    tqtest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w.reset();
        Undo.ClearUndoFiles();
        StartWindow();
        TypePiece();
        ASSERT_EQ(Heard(true), PieceSounds()) << Listed(Heard(true));
        Click(3, k.row);
        Menu(k.toJianpu);
        for (int row : {2, 5})
            EXPECT_FALSE(IsWestRow(row, 0, -1)) << "row " << row << " in Jianpu";
        EXPECT_EQ(Heard(false), PieceSounds()) << "Jianpu: " << Listed(Heard(false));
        Click(3, k.row);
        Menu(k.toWestern);
        for (int row : {2, 5}) {
            EXPECT_TRUE(IsWestRow(row, 0, -1)) << "row " << row << " back on a staff";
            EXPECT_TRUE(IsClefCell(At(0, row))) << "row " << row << " has its clef";
        }
        EXPECT_EQ(Heard(true), PieceSounds()) << "back: " << Listed(Heard(true));
        const tqtest::TMidoFile file = Export((dir / "piece.mid").string());
        ASSERT_TRUE(file.ok) << file.text;
        EXPECT_EQ(MidoSounds(file), PieceSounds()) << "exported: " << Listed(MidoSounds(file));
    }
}

// The grand staff in Jianpu, then Jianpu to Western for all but the grand
// staves: the staves stay in Jianpu as they were, and so do the key texts
// over them ("1=G"): they were wiped, and the Jianpu rows sounded a fifth
// lower (in C).
TEST_F(TypedGrandStaff, StavesLeftInJianpuKeepTheirKey) {
    TypePiece();
    Menu("mitWesternToChineseAllPages");
    ASSERT_EQ(Heard(false), PieceSounds());
    const TState jianpu = Capture(*w);
    Menu("mitC2WExceptGrandStaff");
    const TState after = Capture(*w);
    EXPECT_TRUE(after == jianpu) << FirstDifference(after, jianpu);
    EXPECT_EQ(Heard(false), PieceSounds()) << Listed(Heard(false));
}

// The bass chords of the typed piece after Western -> Jianpu -> Western (whole
// score): D3-F#3-A3, C3-E3-F#3 and C3-E3-G3 each have a note farther above
// the middle line (D3) than any note below it, so each stem is drawn down
// from the heads, more than two staff spaces below them, as when the chords
// were typed. C3-E3-F#3 had kept its stem up (3.6 spaces above its heads):
// the mean of its notes lies on the middle line.
TEST_F(TypedGrandStaff, ConvertedBassChordsTurnTheirStemsAwayFromTheFarthestNote) {
    TypePiece();
    Menu("mitWesternToChineseAllPages");
    Menu("mitChinesToWesternAllPages");
    w->RedrawPage();
    QApplication::processEvents();
    const double space = w->GetCellHeight() / 4.0;
    const char* names[] = {"D3-F#3-A3", "C3-E3-F#3", "C3-E3-G3"};
    size_t n = 0;
    for (int c = 0; c < w->Cols; ++c)
        if (GetChordNoteCount(At(c, 5)) == 2) {
            ASSERT_LT(n, 3u);
            const TWestPlace p = WestPlaceOf(c, 5, 0);
            const double below = (p.stemEndY - p.headY) / space;
            tqtest::Figures("%s: stem end %.2f spaces below the head\n", names[n], below);
            EXPECT_GT(below, 2.0) << names[n] << ": stem down";
            ++n;
        }
    EXPECT_EQ(n, 3u) << "three chords of three notes on the bass staff";
}

namespace {

// The first and last y of the dark pixels of an image in the columns x0..x1.
std::pair<int, int> DarkRows(const QImage& image, int x0, int x1) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(x0, 0); x <= x1 && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The staff lines of a printed page: the y (middle) of every row of pixels
// dark over most of the page's width, runs of rows counted once; left, where
// the lines start.
std::vector<double> StaffLineRows(const QImage& page, int& left) {
    std::vector<double> lines;
    left = page.width();
    int runStart = -1;
    for (int y = 0; y <= page.height(); ++y) {
        int dark = 0;
        if (y < page.height())
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 160;
        const bool line = dark > page.width() / 2;
        if (line && runStart < 0)
            runStart = y;
        if (line) {
            int x = page.width() / 2;
            while (x > 0 && qGray(page.pixel(x - 1, y)) < 160)
                --x;
            left = std::min(left, x);
        }
        if (!line && runStart >= 0) {
            lines.push_back((runStart + y - 1) / 2.0);
            runStart = -1;
        }
    }
    return lines;
}

} // namespace

// The brace of the typed grand staff reaches from the top line of the treble
// staff to the bottom line of the bass staff, within half a staff space at
// each end, on the screen at zoom 1 and 2 and on the printed page (the PDF of
// File -> Print, drawn by pdftoppm). Its glyph was sized by the clef it is
// kept with, which a clef typed on its own cell draws at 0.6: it reached
// 7.3 spaces short of the bass staff's bottom line.
TEST_F(TypedGrandStaff, BraceSpansBothStaves) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    TypePiece();
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        FitPaintBox(*w, w->Cols, 10, zoom);
        {
            TPageImage page(*w);
            tqtest::SavePngIfWanted(page.image, "typed_grand_staff_brace_z" + std::to_string(zoom));
        }
        const TInkProbe probe(*w);
        const double space = w->GetCellHeight() / 4.0;
        QRect treble, bass, brace;
        for (const TInkItem& it : probe.Items()) {
            if (it.kind == TInkClass::Under && it.col == 0 && it.box.width() > 10 * w->GetCellWidth())
                (it.row == 2 ? treble : bass) |= it.box;
        }
        ASSERT_FALSE(treble.isEmpty() || bass.isEmpty());
        for (const TInkItem& it : probe.Items())
            if (it.kind == TInkClass::Mark && it.col == 0 && it.box.right() < treble.left() &&
                it.box.height() > brace.height())
                brace = it.box;
        ASSERT_FALSE(brace.isEmpty()) << "a brace left of the staves";
        const double top = (brace.top() - treble.top()) / space;
        const double bottom = (brace.bottom() - bass.bottom()) / space;
        tqtest::Figures("zoom %d: brace from %.2f spaces below the treble's top line to %.2f below the bass's "
                    "bottom line\n",
                    zoom, top, bottom);
        EXPECT_NEAR(top, 0.0, 0.5);
        EXPECT_NEAR(bottom, 0.0, 0.5);
    }

    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    tqtest::TempDir dir;
    const std::string printed = (dir / "typed.pdf").string();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmPrint*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->OnAskPdfFile = [&] { return printed; };
        d->chkPrintToPdf->setChecked(true);
        d->btnOk->click();
    });
    QAction* print = w->findChild<QAction*>(QStringLiteral("mitPrint"));
    ASSERT_NE(print, nullptr) << "File -> Print";
    print->trigger();
    QProcess draw;
    draw.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"),
                                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QStringLiteral("1"), QStringLiteral("-singlefile"),
                                            QString::fromStdString(printed),
                                            QString::fromStdString((dir / "typed").string())});
    ASSERT_TRUE(draw.waitForFinished(60000));
    const QImage page(QString::fromStdString((dir / "typed.png").string()));
    ASSERT_FALSE(page.isNull()) << "pdftoppm drew no page";
    tqtest::SavePngIfWanted(page, "typed_grand_staff_brace_printed");
    int left = 0;
    const std::vector<double> lines = StaffLineRows(page, left);
    ASSERT_GE(lines.size(), 10u) << "two staves of five lines";
    const double space = (lines[4] - lines[0]) / 4.0;
    const auto [first, last] = DarkRows(page, left - int(1.5 * space), left - 2);
    ASSERT_GE(first, 0) << "a brace left of the staves";
    const double top = (first - lines[0]) / space;
    const double bottom = (last - lines[9]) / space;
    tqtest::Figures("printed: brace from %.2f spaces below the treble's top line to %.2f below the bass's bottom "
                "line\n",
                top, bottom);
    EXPECT_NEAR(top, 0.0, 0.5);
    EXPECT_NEAR(bottom, 0.0, 0.5);
}

// The guide's way to a time signature on the typed grand staff: Insert Column
// after the clefs, the cursor in the new column, Time Signature... The 4/4
// stands after the clef and the key signature of both staves, where the
// conversion sets it, the music moved right as far as needed; its ink keeps
// clear of theirs (it printed on both clefs: 4 and 19 shared pixels at zoom
// 1, the sharp too at zoom 2), the notes sound as typed, and one Undo takes
// the command back. Where the rows have no free cells at their end the
// command writes nothing and says why.
TEST_F(TypedGrandStaff, TimeSignatureAfterTheClefsFindsRoomInTheHeader) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    TypePiece(false);
    Select(1, 2, 1, 2);
    Trigger("mitInsertCol");
    Click(1, 2);
    const TState before = Capture(*w);
    AddTimeSignature();
    int timeCol = -1;
    for (int c = 1; c < 8 && timeCol < 0; ++c)
        if (At(c, 2).cellType == ctTimeSig)
            timeCol = c;
    ASSERT_GT(timeCol, 1) << "the 4/4 after the header";
    EXPECT_EQ(At(timeCol, 5).cellType, ctTimeSig) << "on the bass staff too";
    EXPECT_EQ(Heard(true), PieceSounds()) << Listed(Heard(true));
    Key(Qt::Key_Z, Qt::ControlModifier);
    const TState undone = Capture(*w);
    EXPECT_TRUE(undone == before) << FirstDifference(undone, before);

    // a note in the last column of the bass staff: no room to move the music
    Click(w->Cols - 1, 5);
    Type("c");
    Click(1, 2);
    const TState full = Capture(*w);
    rec.Clear();
    AddTimeSignature();
    const TState after = Capture(*w);
    EXPECT_TRUE(after == full) << FirstDifference(after, full);
    EXPECT_TRUE(std::any_of(rec.shown.begin(), rec.shown.end(),
                            [](const TMessageRequest& m) { return m.id == sidTimeSigNoHeaderRoom; }));
    // the note taken back: the 4/4 again, drawn
    Key(Qt::Key_Z, Qt::ControlModifier);
    Click(1, 2);
    AddTimeSignature();
    ASSERT_EQ(At(timeCol, 2).cellType, ctTimeSig);
    for (int zoom : {1, 2}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        FitPaintBox(*w, w->Cols, 10, zoom);
        {
            TPageImage page(*w);
            tqtest::SavePngIfWanted(page.image, "typed_grand_staff_time_z" + std::to_string(zoom));
        }
        const TInkProbe probe(*w);
        const double space = w->GetCellHeight() / 4.0;
        for (int row : {2, 5}) {
            const auto header = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == 0 && it.kind == TInkClass::Mark && it.box.height() < 8 * space;
            });
            const auto time = InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col == timeCol; });
            ASSERT_FALSE(header.empty() || time.empty()) << "row " << row;
            const double white = Clearance(header, time) / space;
            tqtest::Figures("zoom %d, row %d: the 4/4 in column %d, %.2f spaces from the clef and key\n", zoom, row,
                        timeCol, white);
            EXPECT_GT(white, 0.0) << "row " << row;
        }
        const auto list = probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
        EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
    }
}

// The typed grand staff's page as the song pages are probed: no ink of one
// element touches another's, on the screen at zoom 1 and 2 and printed; and
// so after Western -> Jianpu -> Western.
TEST_F(TypedGrandStaff, PageHasNoTouchingInk) {
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    TypePiece();
    for (const char* stage : {"typed", "converted both ways"}) {
        if (std::string(stage) != "typed") {
            Menu("mitWesternToChineseAllPages");
            Menu("mitChinesToWesternAllPages");
        }
        for (const tqtest::TLook& look : tqtest::kLooks) {
            SCOPED_TRACE(std::string(stage) + ", " + look.name);
            w->OutputKind = look.kind;
            FitPaintBox(*w, w->Cols, 10, look.zoom);
            {
                TPageImage page(*w);
                tqtest::SavePngIfWanted(page.image, std::string("typed_grand_staff_") +
                                                        (stage[0] == 't' ? "typed_" : "converted_") +
                                                        std::to_string(look.kind) + "_" +
                                                        std::to_string(int(look.zoom * 100)));
            }
            const TInkProbe probe(*w);
            const auto list =
                probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(*w, a, b); });
            tqtest::Figures("%s, %s: %zu touches\n", stage, look.name, list.size());
            EXPECT_TRUE(list.empty()) << TInkProbe::Describe(list);
            w->OutputKind = 0;
        }
    }
}

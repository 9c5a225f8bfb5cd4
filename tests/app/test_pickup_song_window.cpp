// A 3/4 Jianpu song as a singer writes it (PickupWaltz: a pick-up that the
// last bar completes, a triplet, a tie over the bar line), its marks set
// through the window: ♩=84 with the tempo dialog, the expression "中速 深情"
// with the text box over bar 2, ♩=72 over bar 6 and a fermata from the
// palette over the last note. Heard through the whole export (File -> MIDI,
// read back by mido), converted to Western staves and imported back, checked
// with Verify Beats; and Undo at once after a message box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "lang/frmTQMessage.h"
#include "model/modTQPredicates.h"
#include "palettes/frmTQSpeedSign.h"
#include "tests/app/TQTypedSongs.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQMidoFile.h"

namespace {

// key, onset and length in quarters
using TSound = std::tuple<int, double, double>;

// PickupWaltz as it sounds, in quarters from the pick-up, written from the
// music: the tied A4 of bars 6-7 is one sound of four beats, the last G4 is
// held twice its two beats under the fermata.
std::vector<TSound> WaltzSounds(double lead) {
    const std::vector<TSound> song = {
        {62, 0, 1},                                               // 5,
        {67, 1, 1.5},        {69, 2.5, 0.5},    {71, 3, 1},       // 1 . 2_ 3
        {74, 4, 2},          {71, 6, 1},                          // 5 - 3
        {71, 7, 1.0 / 3},    {69, 7 + 1.0 / 3, 1.0 / 3}, {67, 7 + 2.0 / 3, 1.0 / 3},
        {69, 8, 1},          {67, 9, 1},                          // (3 2 1) 2 1
        {64, 10, 2},         {62, 12, 1},                         // 6, - 5,
        {67, 13, 2},         {71, 15, 1},                         // 1 - 3
        {69, 16, 1.5},       {67, 17.5, 0.5},   {69, 18, 4},      // 2 . 1_ 2 | 2 - -
        {67, 22, 4},                                              // 1 - with the fermata
    };
    std::vector<TSound> out;
    for (const auto& [key, on, length] : song)
        out.emplace_back(key, on + lead, length);
    return out;
}

QAbstractButton* ButtonWithTag(QWidget* window, int tag) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (TagOf(b) == tag)
            return b;
    return nullptr;
}

class PickupSong : public TWindowTest {
  protected:
    // A tempo mark set with the tempo dialog at (col, row).
    void SetTempo(int col, int row, int bpm) {
        Select(col, row, col, row);
        WhenShown<TfrmTempoSign>([bpm](TfrmTempoSign& d) {
            d.spnSpeedValue->setValue(bpm);
            d.rbt4thNote->setChecked(true);
            d.btnOK->click();
        });
        w->btnSpeedClick();
    }
    // The song and the singer's marks, through the window.
    void TypeIn(bool metronome) {
        TypeSong(PickupWaltz(), [this](int c, int r) -> TCell& { return At(c, r); });
        if (metronome) {
            SetTempo(0, 0, 84);
            SetTempo(4, 5, 72); // over bar 6's first note, A4 at beat 16
        }
        Click(kWaltzBar2Col, 1);
        w->btnEnterText->setChecked(true);
        ASSERT_TRUE(w->edtEnterText->isVisible());
        w->edtEnterText->setText(QString::fromUtf8("中速 深情"));
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), w->edtEnterText);
        w->btnEnterText->setChecked(false);
        if (!w->frmSpecial->isVisible())
            Key(Qt::Key_F5);
        Select(kWaltzLastNoteCol, kWaltzLastNoteRow, kWaltzLastNoteCol, kWaltzLastNoteRow);
        QAbstractButton* fermata = ButtonWithTag(w->frmSpecial, 1);
        ASSERT_NE(fermata, nullptr);
        fermata->click();
        QApplication::processEvents();
        ASSERT_TRUE(HasSymbolCode(At(kWaltzLastNoteCol, kWaltzLastNoteRow - 1), 1));
    }
    // File -> MIDI -> Save as MIDI, read by mido.
    tqtest::TMidoFile Export(const std::string& name) {
        const tqtest::TMidoFile f = ExportMIDIFromMenu((dir / name).string());
        return f;
    }
    static double Quarters(const tqtest::TMidoFile& f, long ticks) {
        return std::round(96.0 * static_cast<double>(ticks) / f.ticksPerBeat) / 96.0;
    }
    static std::vector<TSound> Sounds(const tqtest::TMidoFile& f) {
        std::vector<TSound> out;
        for (const tqtest::TMidoNote& n : f.notes)
            out.emplace_back(n.key, Quarters(f, n.on), Quarters(f, n.length));
        std::sort(out.begin(), out.end(), [](const TSound& a, const TSound& b) {
            return std::tie(std::get<1>(a), std::get<0>(a)) < std::tie(std::get<1>(b), std::get<0>(b));
        });
        return out;
    }
    // Tempo changes: quarter, beats a minute.
    static std::vector<std::pair<double, long>> Tempi(const tqtest::TMidoFile& f) {
        std::vector<std::pair<double, long>> out;
        for (const auto& [tick, micros] : f.tempi)
            if (out.empty() || std::lround(60e6 / micros) != out.back().second)
                out.emplace_back(Quarters(f, tick), std::lround(60e6 / static_cast<double>(micros)));
        return out;
    }
    static void ExpectSameSounds(const std::vector<TSound>& got, const std::vector<TSound>& want,
                                 const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(std::get<0>(got[k]), std::get<0>(want[k])) << what << ", note " << k;
            EXPECT_NEAR(std::get<1>(got[k]), std::get<1>(want[k]), 0.02) << what << ", onset of note " << k;
            EXPECT_NEAR(std::get<2>(got[k]), std::get<2>(want[k]), 0.02) << what << ", length of note " << k;
        }
    }
    tqtest::TempDir dir;
};

} // namespace

// The export stands the pick-up at the end of the file's first 3/4 bar (two
// beats of silence before it), so every bar of the song is a bar of the file:
// G4 of bar 1 on beat 3, every later downbeat a bar further. Our import of the
// file puts the song's bar lines where they were: the notes of each bar of the
// imported staves are those of the song's bar.
TEST_F(PickupSong, ExportStandsThePickupAtTheEndOfABar) {
    TypeIn(true);
    const tqtest::TMidoFile file = Export("waltz.mid");
    ExpectSameSounds(Sounds(file), WaltzSounds(2.0), "the export");
    ASSERT_FALSE(file.meters.empty());
    EXPECT_EQ(std::get<1>(file.meters.front()), 3);
    EXPECT_EQ(std::get<0>(file.meters.front()), 0);

    ImportMIDIFromMenu((dir / "waltz.mid").string());
    // The sounds of each bar of the imported staves, in bar order (a tied note
    // counts in the bar it starts in).
    std::vector<int> perBar;
    int count = 0;
    for (int r = 0; r < w->Rows; ++r) {
        if (!IsClefCell(At(0, r)))
            continue;
        for (int c = 1; c < w->Cols; ++c) {
            const TCell& cell = At(c, r);
            if (IsBarLineCell(cell)) {
                perBar.push_back(count);
                count = 0;
            } else if (IsWestNoteCell(cell, 1) && !IsWestRestCode(cell.Note)) {
                ++count;
            }
        }
    }
    // pick-up, bars 1 to 6 as written (the tie of bar 6 reaches into bar 7)
    const std::vector<int> written = {1, 3, 2, 5, 2, 2, 3};
    ASSERT_GE(perBar.size(), written.size());
    EXPECT_EQ(std::vector<int>(perBar.begin(), perBar.begin() + static_cast<long>(written.size())), written);
    // and it sounds as exported
    ExpectSameSounds(Sounds(Export("again.mid")), WaltzSounds(2.0), "the import exported again");
}

// "中速" read as a speed does not move the tempo the user set with the tempo
// dialog: the export keeps ♩=84 to bar 6 and ♩=72 from there, and the file
// imported back holds no tempo mark nobody wrote. Without a metronome mark the
// word still sets the song's speed.
TEST_F(PickupSong, MetronomeMarkWinsOverATempoWord) {
    TypeIn(true);
    const std::vector<std::pair<double, long>> set = {{0.0, 84}, {18.0, 72}};
    EXPECT_EQ(Tempi(Export("marked.mid")), set);
    ImportMIDIFromMenu((dir / "marked.mid").string());
    int marks = 0;
    for (int r = 0; r < w->Rows; ++r)
        for (int c = 0; c < w->Cols; ++c)
            if (At(c, r).cellType == ctTempo) {
                ++marks;
                EXPECT_TRUE(At(c, r).FontColor == 84 || At(c, r).FontColor == 72) << At(c, r).FontColor;
            }
    EXPECT_EQ(marks, 2);

    StartWindow();
    TypeIn(false);
    const std::vector<std::pair<double, long>> word = {{0.0, 85}};
    EXPECT_EQ(Tempi(Export("word.mid")), word);
}

// Jianpu -> Western keeps every sign over the note it was set on: the last G4
// is held under its fermata, ♩=72 starts on bar 6's A4; the export of the
// staves is the export of the Jianpu, note for note and tempo for tempo; and
// back in Jianpu it is still the same.
TEST_F(PickupSong, ConversionKeepsTheFermataAndTheTempoOnTheirNotes) {
    TypeIn(true);
    const tqtest::TMidoFile jianpu = Export("jianpu.mid");
    ExpectSameSounds(Sounds(jianpu), WaltzSounds(2.0), "the Jianpu");
    Menu("mitChinesToWesternAllPages");
    const tqtest::TMidoFile west = Export("west.mid");
    ExpectSameSounds(Sounds(west), WaltzSounds(2.0), "the Western staves");
    EXPECT_EQ(Tempi(west), Tempi(jianpu));
    Menu("mitWesternToChineseAllPages");
    const tqtest::TMidoFile back = Export("back.mid");
    ExpectSameSounds(Sounds(back), WaltzSounds(2.0), "back in Jianpu");
    EXPECT_EQ(Tempi(back), Tempi(jianpu));
}

// Verify Beats: the pick-up and the last bar that completes it are what the
// song asks for (no bar marked); a bar made short stays marked, and so does a
// pick-up whose last bar does not complete it.
TEST_F(PickupSong, VerifyBeatsLetsAPickupThatTheLastBarCompletes) {
    struct TCase {
        const char* what;
        int col, row; // a cell emptied, -1 none
        size_t marked;
    };
    const TCase cases[] = {
        {"the song as written", -1, -1, 0},
        {"bar 2 without its B4", 9, 2, 1},
        {"the last bar without its dash", 14, 6, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        StartWindow();
        rec.Clear();
        TypeSong(PickupWaltz(), [this](int col, int row) -> TCell& { return At(col, row); });
        if (c.col >= 0)
            At(c.col, c.row) = TCell();
        Menu("mitVerifyAllPage");
        EXPECT_EQ(w->Highlights.size(), c.marked);
        ASSERT_FALSE(rec.shown.empty());
        EXPECT_EQ(rec.shown.back().id, c.marked == 0 ? 1040 : 1033);
    }
}

// The message box of Verify Beats closed, Ctrl+Z undoes the last edit at
// once: the key goes where the keyboard's keys go, with no click on the page.
TEST_F(PickupSong, UndoRightAfterTheVerifyMessage) {
    TypeSong(PickupWaltz(), [this](int c, int r) -> TCell& { return At(c, r); });
    Click(2, 2);
    Type("5");
    ASSERT_EQ(At(2, 2).Note, '5');
    TMessageDialogBoxes boxes;
    SetMessageBoxes(&boxes);
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<TfrmMsgYNC*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "the message is not up";
        shown = true;
        box->btnYes->click();
    });
    Menu("mitVerifyAllPage");
    SetMessageBoxes(&rec);
    QApplication::processEvents();
    ASSERT_TRUE(shown);
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr) << "no widget takes the keys";
    EXPECT_EQ(keys, w->pbxMain);
    Key(Qt::Key_Z, Qt::ControlModifier, QString(), keys);
    EXPECT_EQ(At(2, 2).Note, '1');
}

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
#include <QComboBox>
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
#include "palettes/frmTQClefStaff.h"
#include "palettes/frmTQTimeSignature.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/convert/TQPlayedNotes.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"
#include "tests/render/TQMusicFonts.h"

namespace {

class TypedGrandStaff : public TEnglishWindowTest {
protected:
    void NewStaff(int tab, int keyButton) {
        QTimer::singleShot(0, [tab, keyButton] {
            auto* f = qobject_cast<TfrmClefStaff*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            f->tabStaff->setCurrentIndex(tab);
            f->keyButtons[size_t(keyButton)]->click();
            f->btnOK->click();
        });
        Trigger("mitCreateStaff");
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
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
    // The piece as typed, with the 4/4 put in a column inserted after the clefs.
    void TypePiece() {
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
        Select(1, 2, 1, 2);
        Trigger("mitInsertCol");
        Click(1, 2);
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


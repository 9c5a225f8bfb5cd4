#pragma once
// "Shift Staffs": the dialog of the two commands that move music by a number of
// half tones. "Change Tone" (640) rewrites Jianpu rows into a new key that sounds
// the same: the key text moves by the interval and every degree the other way.
// "Transposition" (3400) moves Western rows: each note in its own cell, the key
// signatures by the interval, so that bars, lengths and marks stay as they were.
//
// ShiftStaffs runs a command: checks the range, shows the dialog, takes one
// whole-score undo snapshot after OK and applies the shift. Scopes: 0 the whole
// score, 1 the selected rows, 2 the selected line to the end of the page.
#include <QDialog>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/modTQCell.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TMainScore;

class TfrmShiftStaff : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShiftStaff(QWidget* parent = nullptr);
    ~TfrmShiftStaff() override;

    // --- components ---
    QGroupBox* rgpShiftSteps = nullptr; // "Shift Steps" (3401): ten items, 3402..3411
    QButtonGroup* stepButtons = nullptr;
    QGroupBox* rgpShiftDir = nullptr;   // "Shift Direction" (3420): "Up", "Down"
    QButtonGroup* dirButtons = nullptr;
    QLabel* lblCurrentTone = nullptr;
    QLabel* lblWhatItDoes = nullptr;    // what the command does to the sound
    QStackedWidget* nbk1 = nullptr;     // lbl1..lbl5 beside the first column of steps
    QStackedWidget* nbk2 = nullptr;     // lbl6..lbl10 beside the second
    std::array<QLabel*, 10> lbl{};      // lbl[0] is lbl1
    QPushButton* BitBtn1 = nullptr;     // OK (1109)
    QPushButton* BitBtn2 = nullptr;     // Cancel (1110)

    // Item indexes of the two radio groups (steps: i + 1 half tones; direction:
    // 0 up, 1 down).
    int StepIndex() const;
    void SetStepIndex(int index);
    int DirIndex() const;
    void SetDirIndex(int index);

    // --- members ---
    int Scope = 0;
    int Steps = 0;
    int Kind = 0;    // 1 a Western row starts the range, 2 a Jianpu row
    int KeyCode = 0; // key code of the first staff (Western)
    std::array<int, 8> BarAccidental{};
    std::array<int, 8> BarOctave{};
    std::string KeyName = "C";
    std::string SnapshotFile;

    bool PrepareRange(int scope);
    // Fills the current key and the labels; false closes the dialog at once.
    bool FormShow();
    void rgpShiftDirClick();
    bool ApplyShift(bool transpose);

    // --- Jianpu key change ---
    bool ChangeToneJianpu();
    bool WriteKeyTexts();
    // The Jianpu key texts inside the range (key changes after its start) move
    // by the interval too, since the degrees after them move.
    void ShiftInnerKeyTexts();
    void NormaliseAccidentals(int pass);
    void ShiftJianpuDegrees();
    void ShiftJianpuNote(TCell& cell);
    // One note (degree character, octave dots, attribute word) shifted by Steps.
    void ShiftJianpuNote(int32_t& note, int32_t& octave, uint32_t& attr) const;
    bool ReadCurrentJianpuKey();
    // The key text in force at the start of the range, as the notes read it:
    // in the rows between the start row and the music row above it (its key
    // line, over blank, slur or verse rows), the nearest one over the row's
    // first measure; else the last one before. Its page, row and column,
    // and whether it stands in the start row's own key line with no note of
    // that row before the range (Change Tone then rewrites it where it stands).
    struct TKeyTextPlace {
        int page = -1, row = -1, col = -1;
        bool own = false;
    };
    TKeyTextPlace FindRangeKeyText() const;
    // The last column of the first measure of a row from fromCol on (the
    // column before the first bar line after a note; the last column when
    // there is none): the key texts over the row up to it give its starting key.
    static int StartKeyLastCol(int page, int row, int fromCol);

    // --- Western transposition ---
    bool TransposeWestern();
    // One staff row of a page (layer 0, and its layer-1 twin) moved by Steps.
    void TransposeRow(int page, int row);
    // How many columns the key signature of a staff row runs into the music
    // after its header, as drawn.
    static int KeySignatureColumnsOver(int page, int row);
    // The staves of the system whose first staff is `row` move their music
    // right into free columns where their key signatures now run further into
    // it than `before` (by page and row) says they did.
    void MakeKeySignatureRoom(int page, int row, const std::map<std::pair<int, int>, int>& before);

    // Label texts (semitone above C -> "C", "#C", ... "B").
    static const char* LabelName(int semitone);
    static int KeyCodeSemitone(int keyCode);
    // Semitone of a key name read from a key text ("C#", "Db", ... any case), -1 for none.
    static int ReadKeyNameSemitone(const std::string& name);
    // Semitone of a Jianpu key name ("C", "bE", "#F"), -1 for none.
    static int JianpuKeySemitone(const std::string& keyName);

private:
    bool jianpu_ = false;
    // The key text Change Tone rewrites in place (its own key line), if any.
    TKeyTextPlace startKey_;
    // Where VisitCells stands: page, music row and column of the cell it visits.
    int visitPage_ = -1, visitRow_ = -1, visitCol_ = -1;
    // The accidental in force in the bar by degree and octave.
    std::map<std::pair<int, int>, int> barCarry_;
    void FillLabels();
    // Octaves the notes under the key text of new key semitone newKey must
    // move so that they sound as before: the tonic of a key from A flat to B
    // sounds below middle C, of the others above it, so a key moved across
    // that edge moves its tonic an octave against the interval.
    int KeyEdgeOctaves(int newKey) const;
    // The new key (semitone, -1 when unknown) over each column of a music row
    // from the key texts above it; `carried` is the key in force before the
    // row and becomes the one in force after it.
    // A key over a column: its semitone (-1 unknown) and whether it is the
    // range's new starting key.
    struct TKeyAt {
        int key = -1;
        bool start = false;
    };
    std::vector<TKeyAt> RowKeys(int page, int row, TKeyAt& carried) const;
    // The range's new starting key takes its 1 in the octave (one up, one
    // down or as it is) where the notes it governs need the fewest octave
    // dots; those notes (`cells`, and the small notes `items`) move their
    // dots the other way, so every note keeps its sound.
    void SettleNewKeyOctave(const std::vector<TCell*>& cells, const std::vector<TCompressNote*>& items);
    void VisitCells(const std::function<void(TCell&)>& visit, bool barsReset);
    void TreatNote(int32_t note, int32_t octave, uint32_t& attr, int pass);
    // Writes a key text from (row, col) on, at the first free place; `at`
    // takes where it went.
    bool WriteKeyTextAt(int page, int row, int col, const std::string& name, TKeyTextPlace* at = nullptr);
    // The octave the range's starting key text moves its 1 by, as read, and
    // where the new starting key text was written.
    int keyShift_ = 0;
    TKeyTextPlace newKey_;
};

// Shows the dialog modally and returns the modal result (mrOk, mrCancel). Tests
// replace it to answer the dialog through its functions.
std::function<int(TfrmShiftStaff&)>& ShiftStaffExec();

// The six menu commands: mitChangeToneAllPages / mitTransposeToneAll (scope 0),
// mitChangeToneSelected / mitTransposeToneSel (1), mitChangeToneEndPage /
// mitTransSelected2End (2); transpose false for "Change Tone".
void ShiftStaffs(int scope, bool transpose);

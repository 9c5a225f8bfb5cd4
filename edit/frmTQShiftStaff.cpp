// The "Shift Staffs" dialog and the command that runs it.
#include "edit/frmTQShiftStaff.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "model/modTQPredicates.h"
#include "edit/modTQMainControl.h"

namespace {

// Indexed by semitone above C, with the accidental written before the letter. LabelName reaches it
// only through Wrap12, so any integer maps to a valid entry.
const char* const kLabelNames[12] = {"C", "#C", "D", "bE", "E", "F", "#F", "G", "bA", "A", "bB", "B"};
// Indexed by key code; KeyCodeSemitone reads it only after IsKeyCode accepts the code.
const int kKeySemitones[kKeyCodeCount] = {0, 7, 2, 9, 4, 11, 5, 10, 3, 8, 1, 6, 11, 6, 1};

// The inner % keeps the sign of a negative v, so adding 12 and taking % again lands in 0..11: -1
// gives 11, 13 gives 1.
int Wrap12(int v) { return ((v % 12) + 12) % 12; }

} // namespace

// One function-local runner is shared by every ShiftStaffs call; while it is empty, ShiftStaffs
// runs form.exec() and maps its result to mrOk or mrCancel.
std::function<int(TfrmShiftStaff&)>& ShiftStaffExec() {
    static std::function<int(TfrmShiftStaff&)> exec;
    return exec;
}

TfrmShiftStaff::TfrmShiftStaff(QWidget* parent) : QDialog(parent) {
    setObjectName("frmShiftStaff");
    setWindowTitle("Shift Staffs");
    auto* top = new QVBoxLayout(this);

    lblCurrentTone = new QLabel(this);
    lblCurrentTone->setObjectName("lblCurrentTone");
    top->addWidget(lblCurrentTone);
    lblWhatItDoes = new QLabel(this);
    lblWhatItDoes->setObjectName("lblWhatItDoes");
    lblWhatItDoes->setWordWrap(true);
    top->addWidget(lblWhatItDoes);

    auto* middle = new QHBoxLayout;
    rgpShiftSteps = new QGroupBox("Shift Steps", this);
    rgpShiftSteps->setObjectName("rgpShiftSteps");
    SetTag(rgpShiftSteps, 3401);
    rgpShiftSteps->setProperty("RadioGroup", true);
    stepButtons = new QButtonGroup(this);
    auto* grid = new QGridLayout(rgpShiftSteps);
    static const char* const kSteps[10] = {"half", "one", "one & half", "two", "two & half",
                                          "three", "three & half", "four", "four & half", "five"};
    // Buttons 0 to 4 fill rows 0 to 4 of grid column 0 and buttons 5 to 9 fill column 2 (i = 7
    // goes to row 2, column 2), leaving columns 1 and 3 for the label stacks.
    for (int i = 0; i < 10; ++i) {
        auto* b = new QRadioButton(kSteps[i], rgpShiftSteps);
        stepButtons->addButton(b, i);
        grid->addWidget(b, i % 5, (i / 5) * 2);
    }
    nbk1 = new QStackedWidget(rgpShiftSteps);
    nbk2 = new QStackedWidget(rgpShiftSteps);
    // Page 0 of each stack holds the five labels FillLabels writes and page 1 is empty;
    // PrepareRange turns both stacks to page 0.
    for (int n = 0; n < 2; ++n) {
        QStackedWidget* book = n == 0 ? nbk1 : nbk2;
        book->setObjectName(n == 0 ? "nbk1" : "nbk2");
        auto* page = new QWidget(book);
        page->setObjectName("Jianpu");
        auto* column = new QVBoxLayout(page);
        for (int k = 0; k < 5; ++k) {
            QLabel*& l = lbl[size_t(n * 5 + k)];
            l = new QLabel(page);
            l->setObjectName(QString("lbl%1").arg(n * 5 + k + 1));
            column->addWidget(l);
        }
        book->addWidget(page);
        book->addWidget(new QWidget(book));
        grid->addWidget(book, 0, n * 2 + 1, 5, 1);
    }
    middle->addWidget(rgpShiftSteps);

    rgpShiftDir = new QGroupBox("Shift Direction", this);
    rgpShiftDir->setObjectName("rgpShiftDir");
    SetTag(rgpShiftDir, 3420);
    rgpShiftDir->setProperty("RadioGroup", true);
    dirButtons = new QButtonGroup(this);
    auto* dirs = new QHBoxLayout(rgpShiftDir);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(i == 0 ? "Up" : "Down", rgpShiftDir);
        dirButtons->addButton(b, i);
        dirs->addWidget(b);
    }
    middle->addWidget(rgpShiftDir);
    top->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton("OK", this);
    SetTag(BitBtn1, 1109);
    BitBtn2 = new QPushButton("Cancel", this);
    SetTag(BitBtn2, 1110);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    top->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Only a direction change relabels: the labels show all ten step results at once, so choosing
    // a step leaves them as they are.
    connect(dirButtons, &QButtonGroup::idClicked, this, [this](int) { rgpShiftDirClick(); });

    // Index 1 becomes Steps 2 in ApplyShift; direction 0 is up.
    SetStepIndex(1);
    SetDirIndex(0);
}

TfrmShiftStaff::~TfrmShiftStaff() = default;

// checkedId is -1 while no button is checked, and ApplyShift then gets Steps 0 and stops.
int TfrmShiftStaff::StepIndex() const { return stepButtons->checkedId(); }
void TfrmShiftStaff::SetStepIndex(int index) {
    // An index with no button is ignored and leaves the current choice.
    if (QAbstractButton* b = stepButtons->button(index))
        b->setChecked(true);
}
int TfrmShiftStaff::DirIndex() const { return dirButtons->checkedId(); }
void TfrmShiftStaff::SetDirIndex(int index) {
    if (QAbstractButton* b = dirButtons->button(index))
        b->setChecked(true);
}

const char* TfrmShiftStaff::LabelName(int semitone) { return kLabelNames[Wrap12(semitone)]; }

int TfrmShiftStaff::KeyCodeSemitone(int keyCode) {
    // Any code that IsKeyCode rejects reads as semitone 0.
    return IsKeyCode(keyCode) ? kKeySemitones[keyCode] : 0;
}

int TfrmShiftStaff::ReadKeyNameSemitone(const std::string& name) {
    static const std::pair<const char*, int> kNames[] = {
        {"C", 0}, {"C#", 1}, {"Db", 1}, {"D", 2}, {"D#", 3}, {"Eb", 3}, {"E", 4}, {"F", 5}, {"F#", 6},
        {"Gb", 6}, {"G", 7}, {"G#", 8}, {"Ab", 8}, {"A", 9}, {"A#", 10}, {"Bb", 10}, {"B", 11}};
    // The comparison needs exact length but ignores case: "eb" gives 3, "E" gives 4, and "E#"
    // matches nothing and gives -1. The cast to unsigned char keeps tolower defined for bytes
    // above 127.
    for (const auto& [text, semitone] : kNames) {
        const std::string t(text);
        if (t.size() == name.size() &&
            std::equal(t.begin(), t.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return semitone;
    }
    return -1;
}

int TfrmShiftStaff::JianpuKeySemitone(const std::string& keyName) {
    if (keyName.empty())
        return -1;
    static const std::string kLetters = "CDEFGAB";
    static const int kBase[7] = {0, 2, 4, 5, 7, 9, 11};
    // Only the last character picks the letter, upper case only, and only the first character can
    // raise or lower it; middle characters are ignored. "bE" gives 4 - 1 = 3, "bC" gives -1
    // wrapped to 11, and "Cb" ends in a non-letter and gives -1.
    const size_t at = kLetters.find(keyName.back());
    if (at == std::string::npos)
        return -1;
    int index = kBase[at];
    if (keyName.size() >= 2) {
        if (keyName[0] == 'b')
            --index;
        else if (keyName[0] == '#')
            ++index;
    }
    return Wrap12(index);
}

void TfrmShiftStaff::FillLabels() {
    // Label k - 1 names the key k half tones from the current one in the chosen direction. For
    // example, with Kind 2, KeyName "D" and Down, k = 3 gives 2 - 3 = -1, which wraps to 11, "B".
    const int sign = DirIndex() == 1 ? -1 : 1;
    for (int k = 1; k <= 10; ++k) {
        std::string text;
        if (Kind == 1) {
            text = LabelName(KeyCodeSemitone(KeyCode) + sign * k);
        } else {
            const int base = JianpuKeySemitone(KeyName);
            // An unreadable KeyName leaves the label blank.
            if (base >= 0)
                text = LabelName(base + sign * k);
        }
        lbl[size_t(k - 1)]->setText(QString::fromStdString(text));
    }
}

void TfrmShiftStaff::rgpShiftDirClick() { FillLabels(); }

// Looks for the first Western staff row from SelRow0 on, and the range is Western (Kind 1) only if
// that row lies inside the selection. Otherwise the first Jianpu music row is tried the same way,
// and with neither, message 3314 ends the command. Both searches run past SelRow1 and reject
// afterwards.
bool TfrmShiftStaff::PrepareRange(int scope) {
    TMainScore* s = frmMainTQ;
    Scope = scope;
    Kind = 0;
    int found = -1;
    for (int r = std::max(s->SelRow0, 0); r < s->Rows && found < 0; ++r)
        if (IsWestRow(r, 0, -1))
            found = r;
    if (found >= 0 && found <= s->SelRow1) {
        Kind = 1;
    } else {
        found = -1;
        for (int r = std::max(s->SelRow0, 0); r < s->Rows && found < 0; ++r)
            if (IsJianpuMusicRow(r, -1, 0))
                found = r;
        if (found < 0 || found > s->SelRow1) {
            if (Language)
                Language->MessageOk(3314, "", mkError);
            return false;
        }
        Kind = 2;
    }
    // The found row needs a row above it that is neither kind of music row; SelRow0 then moves
    // down to it. Row 0, or a music row just above, gives message 3313. Kind stays set even when
    // this fails.
    if (found > 0 && !IsJianpuMusicRow(found - 1, -1, 0) && !IsWestRow(found - 1, 0, -1)) {
        s->SelRow0 = found;
        nbk1->setCurrentIndex(0);
        nbk2->setCurrentIndex(0);
        return true;
    }
    if (Language)
        Language->MessageOk(3313, "", mkError);
    return false;
}

// An out-of-range page or row gives the last column. A bar line before any note digit does not end
// the measure: notes in columns 2 to 4 and a bar line in 5 return 4.
int TfrmShiftStaff::StartKeyLastCol(int page, int row, int fromCol) {
    const TMainScore* s = frmMainTQ;
    if (page < 0 || page >= int(s->PageSets[0].size()))
        return s->Cols - 1;
    const TPage& p = s->PageSets[0][size_t(page)];
    if (row < 0 || row >= int(p.size()))
        return s->Cols - 1;
    const TCellRow& cells = p[size_t(row)];
    const int end = std::min<int>(s->Cols, int(cells.size()));
    bool note = false;
    for (int c = std::max(fromCol, 0); c < end; ++c) {
        if (IsJianpuNoteDigit(cells[size_t(c)].Note))
            note = true;
        else if (note && IsBarLineCell(cells[size_t(c)]))
            return c - 1;
    }
    return s->Cols - 1;
}

TfrmShiftStaff::TKeyTextPlace TfrmShiftStaff::FindRangeKeyText() const {
    const TMainScore* s = frmMainTQ;
    TKeyTextPlace found;
    // Scopes 1 and 2 start at the current page, the selection's first row and its first column.
    int page = s->CurPage, start = s->SelRow0, fromCol = s->SelCol0;
    if (Scope == 0) {
        page = 0;
        start = -1;
        fromCol = 0;
        for (int r = 0; r < s->Rows && start < 0; ++r)
            if (IsJianpuMusicRow(r, 0, 0))
                start = r;
        // Scope 0 starts at the first Jianpu music row of page 0; none, or one at row 0, gives an
        // empty place with page -1.
        if (start <= 0)
            return found;
    }
    // Returns nullptr for any page, row or column outside the stored data, including columns past
    // the end of a short row.
    auto cellAt = [&](int p, int r, int c) -> const TCell* {
        if (p < 0 || p >= int(s->PageSets[0].size()))
            return nullptr;
        const TPage& rows = s->PageSets[0][size_t(p)];
        if (r < 0 || r >= int(rows.size()) || c < 0 || c >= int(rows[size_t(r)].size()))
            return nullptr;
        return &rows[size_t(r)][size_t(c)];
    };
    // Rows searched upward, each from its last column leftward; over the
    // start row's own key line only the texts over its first measure count:
    // one further right is a key change inside the row.
    auto searchUp = [&](int p, int fromRow, bool keyLine) {
        const int firstMeasureEnd = keyLine ? StartKeyLastCol(p, start, fromCol) : s->Cols - 1;
        for (int r = fromRow; r >= 0; --r) {
            // Crossing a music row ends the key line: rows above it are searched in full and yield
            // own = false.
            if (keyLine && (IsJianpuMusicRow(r, p, 0) || IsWestRow(r, 0, p)))
                keyLine = false;
            const int last = keyLine ? std::min(firstMeasureEnd, s->Cols - 1) : s->Cols - 1;
            for (int c = last; c >= 0; --c)
                if (const TCell* cell = cellAt(p, r, c); cell && IsJianpuKeyTextCell(*cell)) {
                    found = {p, r, c, keyLine};
                    return true;
                }
        }
        return false;
    };
    if (page < 0 || page >= int(s->PageSets[0].size()))
        return found;
    // Earlier pages are searched, each from its last row, only for scopes 1 and 2 and only when
    // the current page gave nothing.
    if (!searchUp(page, start - 1, true) && Scope != 0)
        for (int p = page - 1; p >= 0; --p)
            if (searchUp(p, s->Rows - 1, false))
                break;
    // A note of the start row left of the range still reads the key: it is
    // then not the range's own.
    if (found.own)
        for (int c = 0; c < fromCol; ++c)
            if (const TCell* cell = cellAt(page, start, c); cell && IsJianpuNoteCell(*cell))
                found.own = false;
    return found;
}

// Returns false, with KeyName "C", when scope 0 has no Jianpu music row or only one at row 0, or
// when the key text found is shorter than two characters after trimming spaces. When no key text
// is found it keeps "C" and returns true.
bool TfrmShiftStaff::ReadCurrentJianpuKey() {
    TMainScore* s = frmMainTQ;
    KeyName = "C";
    if (Scope == 0) {
        int first = -1;
        for (int r = 0; r < s->Rows && first < 0; ++r)
            if (IsJianpuMusicRow(r, 0, 0))
                first = r;
        if (first <= 0)
            return false;
    }
    startKey_ = FindRangeKeyText();
    const TCell* keyText = nullptr;
    // FindRangeKeyText fills a place only after cellAt has checked it, so these indexes stay
    // inside the data.
    if (startKey_.page >= 0)
        keyText = &s->PageSets[0][size_t(startKey_.page)][size_t(startKey_.row)][size_t(startKey_.col)];
    keyShift_ = keyText ? JianpuKeyOctaveShift(*keyText) : 0;
    if (keyText) {
        std::string t = keyText->Text();
        const size_t b = t.find_first_not_of(' ');
        const size_t e = t.find_last_not_of(' ');
        t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        if (t.size() < 2)
            return false;
        const char prev = t[t.size() - 2];
        // "1=#C" gives "#C" here, while "1=Eb" gives "b", which the Western-spelling step below
        // turns into "bE".
        std::string name = (prev == 'b' || prev == '#') ? t.substr(t.size() - 2) : t.substr(t.size() - 1);
        // A Western spelling ("Eb", "F#") reads as the same key.
        if (name.size() == 1 && t.size() >= 3 && (name == "b" || name == "#"))
            name = name + t.substr(t.size() - 2, 1);
        // A text that does not end in a key name ("1=C Fixed Key") reads as C.
        KeyName = JianpuKeySemitone(name) >= 0 ? name : "C";
    }
    // Without Language the label shows the key name alone, with no string 3679 before it.
    lblCurrentTone->setText(QString::fromStdString((Language ? Language->GetString(3679) : std::string()) + KeyName));
    return true;
}

// ShiftStaffs calls this before the dialog runs, not a show event, and false means the dialog is
// never shown. Scope 0 looks for a Jianpu music row anywhere in the rows, while other scopes test
// only SelRow0.
bool TfrmShiftStaff::FormShow() {
    TMainScore* s = frmMainTQ;
    if (Scope == 0) {
        jianpu_ = false;
        for (int r = 0; r < s->Rows && !jianpu_; ++r)
            jianpu_ = IsJianpuMusicRow(r, 0, 0);
    } else {
        jianpu_ = IsJianpuMusicRow(s->SelRow0, -1, 0);
    }
    SetTag(this, jianpu_ ? 640 : 3400);
    if (Language) {
        Language->SetLanguage(this);
        lblWhatItDoes->setText(QString::fromStdString(
            Language->GetString(jianpu_ ? sidChangeToneKeepsSound : sidTranspositionMovesSound)));
    }
    if (jianpu_) {
        if (!ReadCurrentJianpuKey())
            return false;
        FillLabels();
        return true;
    }
    TPoint at{-1, -1};
    const int from = Scope == 0 ? 0 : s->SelRow0;
    // The Western key comes from the first clef cell FindNextClefCell reports from that row on;
    // for scope 0, one at row 0 of page 0 ends the command.
    if (!FindNextClefCell(from, at, true))
        return false;
    if (Scope == 0 && at.y == 0 && s->CurPage == 0)
        return false;
    const TCell& clef = s->PageSets[0][size_t(s->CurPage)][size_t(at.y)][size_t(at.x)];
    // Only the bits in kKeyCodeMask are kept as the key code.
    KeyCode = int(clef.Attr & kKeyCodeMask);
    lblCurrentTone->setText(QString::fromStdString((Language ? Language->GetString(3679) : std::string()) +
                                                   LabelName(KeyCodeSemitone(KeyCode))));
    FillLabels();
    return true;
}

// Steps is the step index plus one, negated for Down: index 2 with Down gives -3. With no step
// checked it is 0 and the shift stops.
bool TfrmShiftStaff::ApplyShift(bool transpose) {
    TMainControl* view = MainControl();
    Steps = StepIndex() + 1;
    if (Steps < 1)
        return false;
    // For scope 0, a music row at row 0 is refused with message 3315.
    if (Scope == 0 && IsMusicRow(0)) {
        if (Language)
            Language->MessageOk(3315, "", mkError);
        return false;
    }
    if (DirIndex() == 1)
        Steps = -Steps;
    // The page in view is put back after the shift, whatever page TransposeWestern or
    // ChangeToneJianpu leave it on, and the layer returns to 0.
    const int page = view->CurPage;
    const bool done = transpose ? TransposeWestern() : ChangeToneJianpu();
    // The score is marked modified only when the shift reports success.
    if (done)
        view->SetModified(true);
    view->CurPage = page;
    CurLayer = 0;
    return done;
}

void ShiftStaffs(int scope, bool transpose) {
    TMainControl* view = MainControl();
    if (view->OnEndTextEntry)
        view->OnEndTextEntry();
    const int savedPage = view->CurPage;
    // Change Tone needs a Jianpu music row, anywhere in the rows for scope 0 and at SelRow0
    // otherwise; without one it shows warning 3678 or 3680.
    if (!transpose) {
        bool ok = false;
        if (scope == 0) {
            for (int r = 0; r < view->Rows && !ok; ++r)
                ok = IsJianpuMusicRow(r, 0, 0);
        } else {
            ok = IsJianpuMusicRow(view->SelRow0, -1, 0);
        }
        if (!ok) {
            if (Language)
                Language->MessageOk(scope == 0 ? 3678 : 3680, "", mkWarning);
            return;
        }
    } else {
        // Transposition refuses any Jianpu row in its range, with warning 3681. The range is every
        // page for scope 0, SelRow0 to SelRow1 for scope 1, and SelRow0 to the last row for scope
        // 2.
        bool jianpu = false;
        if (scope == 0) {
            for (int p = 0; p < int(view->PageSets[0].size()) && !jianpu; ++p)
                jianpu = HasJianpuRowInRange(0, view->Rows - 1, p);
        } else {
            const int last = scope == 1 ? view->SelRow1 : view->Rows - 1;
            for (int r = view->SelRow0; r <= last && !jianpu; ++r)
                jianpu = IsJianpuMusicRow(r, -1, 0);
        }
        if (jianpu) {
            if (Language)
                Language->MessageOk(3681, "", mkWarning);
            return;
        }
    }
    TfrmShiftStaff form;
    // The selection and page are saved so that every exit below puts them back, whether the
    // command stops early or runs.
    const int c0 = view->SelCol0, r0 = view->SelRow0, c1 = view->SelCol1, r1 = view->SelRow1;
    auto restore = [&] {
        view->SelCol0 = c0;
        view->SelRow0 = r0;
        view->SelCol1 = c1;
        view->SelRow1 = r1;
        view->CurPage = savedPage;
    };
    // Scope 0 selects every row and column of page 0 for PrepareRange and the shift.
    if (scope == 0) {
        view->SelCol0 = 0;
        view->SelRow0 = 0;
        view->SelCol1 = view->Cols - 1;
        view->SelRow1 = view->Rows - 1;
        view->CurPage = 0;
    }
    if (!form.PrepareRange(scope) || !form.FormShow()) {
        restore();
        return;
    }
    // A runner returns a modal code directly, and exec's result is mapped to the same codes.
    const int result = ShiftStaffExec() ? ShiftStaffExec()(form) : (form.exec() == QDialog::Accepted ? mrOk : mrCancel);
    if (result != mrOk) {
        restore();
        return;
    }
    // The single whole-score snapshot is taken only after OK, and an empty file name stops the
    // command before anything changes.
    form.SnapshotFile = Undo.SaveScoreSnapshot(true);
    if (form.SnapshotFile.empty()) {
        restore();
        return;
    }
    // The report counts only the cells this command marks, not the marks an
    // earlier command (a beat check, say) left on the page.
    view->Highlights.clear();
    const bool done = form.ApplyShift(transpose);
    // The selection goes back even when the shift fails.
    restore();
    if (!done)
        return;
    view->RedrawPage();
    view->ForceSaveAs = true;
    // The report shows the number of cells the shift marked, followed by string 1037; with none
    // marked, no message appears.
    if (!view->Highlights.empty() && Language)
        Language->MessageOk(1033, std::to_string(view->Highlights.size()) + Language->GetString(1037), mkWarning);
}

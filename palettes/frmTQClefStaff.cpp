/*
 * Draws small key-signature pictures and builds the clef-and-staff dialog that uses them as
 * radio-button icons. The first four tabs share one page of twelve key buttons, and tabStaffChange
 * redraws their icons for that tab's clef. The fifth tab shows drum and tablature staves plus
 * three extra keys for each clef. Choice reads the checked buttons into a TClefStaffChoice, which
 * the free GetKeyClef and SetKeyClef turn into key and clef codes and back. AskClefStaff calls
 * SetKeyClef before exec and GetKeyClef only when the dialog is accepted.
 */
#include "model/modTQClefCodes.h"
#include "palettes/frmTQClefStaff.h"

#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "lang/modTQLanguage.h"
#include "palettes/frmTQDialogCommon.h"

namespace {

// Staff steps above the bottom line of the accidentals of a key signature on
// the treble staff, in the order they are written.
constexpr int kSharpSteps[7] = {8, 5, 9, 6, 3, 7, 4};
constexpr int kFlatSteps[7] = {4, 7, 3, 6, 2, 5, 1};

// Sharps (positive) or flats (negative) of a key code.
int AccidentalCount(int key) {
    // Codes 0 to 5 are 0 to 5 sharps, 6 to 12 are 1 to 7 flats, and 13 and 14 are 6 and 7 sharps.
    // Any other code draws no accidentals; for example, key 12 gives -7, which is seven flats.
    static const int counts[15] = {0, 1, 2, 3, 4, 5, -1, -2, -3, -4, -5, -6, -7, 6, 7};
    return key >= 0 && key < 15 ? counts[key] : 0;
}

} // namespace

QPixmap KeySignaturePicture(int key, int clef, int height) {
    // The picture is a five-line staff with one staff space of room above and below it. Height 36
    // gives a space of 6, a width of 75 and a bottom line at y 30. The width does not depend on
    // key or clef.
    const double space = height / 6.0; // a staff space
    const int width = int(space * 12.5);
    QPixmap pm(width, height);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, std::max(1.0, space / 10)));
    const double bottom = space * 5;
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(0, bottom - i * space), QPointF(width, bottom - i * space));
    QFont f(QStringLiteral("Bravura"));
    f.setPixelSize(int(space * 4));
    p.setFont(f);
    // The clef glyph and the line it stands on (steps above the bottom line).
    char32_t glyph = 0xE050;
    int clefStep = 2, shift = 0;
    // A clef code not listed draws the first glyph on step 2. For the listed clefs, shift moves
    // every accidental of the signature by that many steps.
    switch (clef) {
    case kClefBass: glyph = 0xE062; clefStep = 6; shift = -2; break;
    case kClefAlto: glyph = 0xE05C; clefStep = 4; shift = -1; break;
    case kClefTenor: glyph = 0xE05C; clefStep = 6; shift = 1; break;
    default: break;
    }
    // Steps count lines and spaces upward from the bottom line, half a staff space each; with a
    // space of 6, y(2) is 24, which is the second line.
    auto y = [&](int step) { return bottom - step * space / 2; };
    p.drawText(QPointF(space * 0.4, y(clefStep)), QString::fromUcs4(&glyph, 1));
    const int n = AccidentalCount(key);
    // A positive count draws the sharp sign; otherwise the flat sign is drawn.
    const char32_t sign = n > 0 ? 0xE262 : 0xE260;
    for (int i = 0; i < std::abs(n); ++i) {
        int step = (n > 0 ? kSharpSteps : kFlatSteps)[i] + shift;
        // Tenor sharps are written an octave lower where they would leave the staff.
        if (n > 0 && clef == kClefTenor && step > 8) step -= 7;
        // Accidentals start 3.6 spaces in and sit 1.05 spaces apart, so a seventh one lands at 9.9
        // spaces, inside the 12.5-space width.
        p.drawText(QPointF(space * (3.6 + 1.05 * i), y(step)), QString::fromUcs4(&sign, 1));
    }
    return pm;
}

TfrmClefStaff::TfrmClefStaff(QWidget* parent) : QDialog(parent) {
    SetTag(this, 2500);
    setWindowTitle(DialogString(2500, "Clef and Staff"));
    auto* box = new QVBoxLayout(this);
    tabStaff = new QTabBar(this);
    SetTag(tabStaff, 2515);
    const char* tabNames[5] = {"G Staff", "F Staff", "C3 Staff", "C4 Staff", "Other"};
    for (int i = 0; i < 5; ++i) tabStaff->addTab(DialogString(2515 + i, tabNames[i]));
    box->addWidget(tabStaff);
    pages = new QStackedWidget(this);
    box->addWidget(pages);

    // The keys of a clef: sharp keys left, flat keys right.
    auto* keysPage = new QWidget;
    auto* keysGrid = new QGridLayout(keysPage);
    auto* keysGroup = new QButtonGroup(this);
    static const char* keyNames[12] = {"C major",  "G major",      "D major",      "A major",
                                       "E major",  "B major",      "F major",      "B flat major",
                                       "E flat major", "A flat major", "D flat major", "G flat major"};
    for (int k = 0; k < 12; ++k) {
        auto* b = new QRadioButton(DialogString(2501 + k, keyNames[k]), keysPage);
        SetTag(b, 2501 + k);
        // The group keeps the twelve keys exclusive. It also keeps its choice across tab changes,
        // because every clef tab shows this same page.
        keysGroup->addButton(b, k);
        keyButtons[std::size_t(k)] = b;
        const int column = k < 6 ? 0 : 1;
        // Keys 0 to 5 fill the left column row by row, and keys 6 to 11 fill the right column.
        keysGrid->addWidget(b, k < 6 ? k : k - 6, column);
    }
    pages->addWidget(keysPage);

    // "Other".
    auto* otherPage = new QWidget;
    auto* otherBox = new QVBoxLayout(otherPage);
    auto* otherGroup = new QButtonGroup(this);
    auto* staves = new QHBoxLayout;
    rbtDrumStaff = new QRadioButton(DialogString(2513, "Drum staff"), otherPage);
    SetTag(rbtDrumStaff, 2513);
    rbtTabStaff = new QRadioButton(DialogString(2514, "Tablature staff"), otherPage);
    SetTag(rbtTabStaff, 2514);
    // One group holds the drum and tablature buttons and all twelve extra key buttons, so at most
    // one of them is checked at a time.
    otherGroup->addButton(rbtDrumStaff);
    otherGroup->addButton(rbtTabStaff);
    staves->addWidget(rbtDrumStaff);
    staves->addWidget(rbtTabStaff);
    otherBox->addLayout(staves);
    auto* extra = new QGridLayout;
    static const int clefs[4] = {-1, -2, -3, -5};
    static const char* extraNames[3] = {"C flat major", "F sharp major", "C sharp major"};
    for (int c = 0; c < 4; ++c) {
        auto* g = new QGroupBox(DialogString(2515 + c, tabNames[c]), otherPage);
        SetTag(g, 2515 + c);
        auto* gb = new QVBoxLayout(g);
        for (int i = 0; i < 3; ++i) {
            auto* b = new QRadioButton(DialogString(2520 + 2 * i, extraNames[i]), g);
            SetTag(b, 2520 + 2 * i);
            // Keys 12 to 14 give seven flats, six sharps and seven sharps, matching the order of
            // the extra key names.
            b->setIcon(KeySignaturePicture(12 + i, clefs[c], 36));
            // Every picture has the same width, so the width of key 0 sizes all the icons.
            b->setIconSize(QSize(KeySignaturePicture(0, -1, 36).width(), 36));
            otherGroup->addButton(b);
            // Index c * 3 + i keeps the three keys of clef c together, in tab order.
            otherButtons[std::size_t(c * 3 + i)] = b;
            gb->addWidget(b);
        }
        extra->addWidget(g, c / 2, c % 2);
    }
    otherBox->addLayout(extra);
    pages->addWidget(otherPage);
    rbtDrumStaff->setChecked(true);
    keyButtons[0]->setChecked(true);

    AddOkCancel(this, box, btnOK, btnCancel);
    connect(tabStaff, &QTabBar::currentChanged, this, [this](int tab) { tabStaffChange(tab); });
    // This draws the key icons for the first tab; after that, the connection above keeps them in
    // step.
    tabStaffChange(0);
}

void TfrmClefStaff::tabStaffChange(int tab) {
    // Indexes outside the five tabs are ignored.
    if (tab < 0 || tab > 4) return;
    // Setting the index emits currentChanged, which re-enters this method with a matching index,
    // so this check stops the recursion.
    if (tabStaff->currentIndex() != tab) tabStaff->setCurrentIndex(tab);
    if (tab == 4) {
        pages->setCurrentIndex(1);
        return;
    }
    pages->setCurrentIndex(0);
    static const int clefs[4] = {-1, -2, -3, -5};
    const QPixmap sample = KeySignaturePicture(0, -1, 36);
    for (int k = 0; k < 12; ++k) {
        keyButtons[std::size_t(k)]->setIcon(KeySignaturePicture(k, clefs[tab], 36));
        keyButtons[std::size_t(k)]->setIconSize(sample.size());
    }
}

TClefStaffChoice TfrmClefStaff::Choice() const {
    TClefStaffChoice c;
    c.tab = tabStaff->currentIndex();
    // Each loop stops at the first checked button; the exclusive groups leave at most one checked
    // anyway.
    for (int k = 0; k < 12 && c.keyButton < 0; ++k)
        if (keyButtons[std::size_t(k)]->isChecked()) c.keyButton = k;
    for (int k = 0; k < 12 && c.otherButton < 0; ++k)
        if (otherButtons[std::size_t(k)]->isChecked()) c.otherButton = k;
    // Both staff flags are read whichever tab is shown.
    c.tabStaff = rbtTabStaff->isChecked();
    c.drumStaff = rbtDrumStaff->isChecked();
    return c;
}

int TfrmClefStaff::GetKeyClef(int& clef) const { return ::GetKeyClef(Choice(), clef); }

void TfrmClefStaff::SetKeyClef(int key, int clef) {
    const TClefStaffChoice c = ::SetKeyClef(key, clef);
    // Switching tab first redraws the key icons for the clef, before any button is checked.
    tabStaffChange(c.tab);
    if (c.keyButton >= 0) keyButtons[std::size_t(c.keyButton)]->setChecked(true);
    // Checking an extra key clears the default drum staff, because they share a group. The staff
    // buttons are checked only when no extra key was chosen.
    if (c.otherButton >= 0) otherButtons[std::size_t(c.otherButton)]->setChecked(true);
    else if (c.tabStaff) rbtTabStaff->setChecked(true);
    else if (c.drumStaff) rbtDrumStaff->setChecked(true);
}

void TfrmClefStaff::showEvent(QShowEvent* e) {
    // Any text entry in the main window is ended before the dialog takes focus. Translating here
    // means the title strut is sized for the translated title.
    EndMainTextEntry();
    LocaliseDialog(this);
    QDialog::showEvent(e);
}

bool AskClefStaff(QWidget* parent, int& key, int& clef) {
    TfrmClefStaff dlg(parent);
    dlg.SetKeyClef(key, clef);
    // When the dialog is cancelled, key and clef are left untouched.
    if (dlg.exec() != QDialog::Accepted) return false;
    key = dlg.GetKeyClef(clef);
    return true;
}

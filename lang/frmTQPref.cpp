/*
 * Builds and runs the Settings dialog over a TPrefParts held by reference. It has four tabs (page
 * and paper, fonts and copied images, printing and folders, colours) plus Reset, OK and Cancel.
 * FormShow copies score, settings and view values into the widgets on each show, and the handlers
 * keep unit labels, paper edits and swatches in step. btnOkClick validates the paper size, writes
 * everything back, sets ChangeLevel and the flags, and calls SavePreferences. Paper sizes are kept
 * in inches; millimetres are only a display unit. Colours travel as 0x00BBGGRR integers.
 */
#include "lang/frmTQPref.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lang/frmTQFont.h"
#include "lang/frmTQUiUtil.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"

namespace {

// These convert between UTF-8 std::string and QString, with explicit lengths for the std::string
// side.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// Paper width and height in inches.
struct TPreset {
    double width, height;
};
// Letter, Legal (8.5 x 14 in), A4, and the custom size's start.
const TPreset kPresets[4] = {{8.5, 11.0}, {8.5, 14.0}, {8.27, 11.69}, {8.5, 11.0}};

// Fixed-point text with the given decimals.
QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// A whole edit text as a number; false when it is not one.
bool ParseNumber(const QString& text, double& out) {
    // strtod must consume the whole trimmed text. "8.5" gives 8.5, but "8.5in" and blank text give
    // false, and inf or nan are rejected by isfinite.
    const std::string s = S(text.trimmed());
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    return s;
}

QLabel* Caption(QWidget* parent, const char* text, int tag) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    SetTag(l, tag);
    return l;
}

// A slider with the words for its two ends below it.
QVBoxLayout* SliderWithEnds(QWidget* parent, QSlider* slider, const char* low, int lowTag, const char* high,
                            int highTag) {
    auto* box = new QVBoxLayout;
    box->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(Caption(parent, low, lowTag));
    ends->addStretch();
    ends->addWidget(Caption(parent, high, highTag));
    box->addLayout(ends);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, int tag) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    SetTag(c, tag);
    return c;
}

// Windows colour 0x00BBGGRR as a Qt colour and back.
QColor ToQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of ToQColor; any alpha is dropped.
int FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

} // namespace

// Unit 1 is millimetres; any other unit passes through unchanged. Millimetres become inches
// rounded up to the next hundredth: 210 mm is 826.77 hundredths, rounded up to 8.27 in.
double ToInches(double value, int unit) {
    if (unit != 1)
        return value;
    return std::ceil(value * 100.0 * 0.03937007874015748) * 0.01;
}

// Values 0 to 9 step by 0.08 from 0.2 to 0.92. Value 10 gives 1.0, and each step above adds 0.2,
// reaching 3.0 at the slider's top of 20.
double ImageQualityFactor(int p) { return p < 10 ? 0.2 + 0.08 * p : 1.0 + 0.2 * (p - 10); }

// The value is in thousandths of the paper width. For example, 60 on 8.5-inch paper gives 0.510",
// or 60 * 8.5 * 25.4 / 1000 = 12.95 mm.
std::string PageUnitSizeText(int value, double paperWidthInches, int unit) {
    const double f = paperWidthInches * (unit == 1 ? 25.4 : 1.0) * 0.001;
    char buf[64];
    if (unit == 1)
        std::snprintf(buf, sizeof buf, "%.2f mm", value * f);
    else
        std::snprintf(buf, sizeof buf, "%.3f\"", value * f);
    return buf;
}

// All tabs are built before Letter, portrait and inches are selected, so cbxPaperSizeChange finds
// every widget it touches. FormShow overwrites these values on each show.
TfrmPref::TfrmPref(TPrefParts& parts, QWidget* parent) : QDialog(parent), parts_(parts) {
    setObjectName(QStringLiteral("frmPref"));
    SetTag(this, 2000);
    setWindowTitle(QStringLiteral("Settings"));
    auto* outer = new QVBoxLayout(this);
    pagPref = new QTabWidget(this);
    outer->addWidget(pagPref);

    BuildAppearanceTab();
    BuildFontImageTab();
    BuildPrintingTab();
    BuildColourTab();
    BuildButtons(outer);

    // FormCreate: preset 0, applied
    cbxPaperSize->setCurrentIndex(0);
    rbtPortrait->setChecked(true);
    rbtInches->setChecked(true);
    cbxPaperSizeChange();
}

// The Appearance tab: cell size, margins and paper.
void TfrmPref::BuildAppearanceTab() {
    // Appearance
    auto* appearance = new QWidget;
    SetTag(appearance, 2001);
    pagPref->addTab(appearance, QStringLiteral("Appearance"));
    auto* ap = new QVBoxLayout(appearance);
    auto* gbxCellSuze = new QGroupBox(QStringLiteral("Cell Size and Margins"), appearance);
    SetTag(gbxCellSuze, 2003);
    auto* cells = new QGridLayout(gbxCellSuze);
    // Cell width and margins are whole thousandths of the paper width, which PageUnitSizeText
    // turns into lengths.
    spnCellWidth = Spin(gbxCellSuze, "spnCellWidth", 6, 25);
    spnLeftMargin = Spin(gbxCellSuze, "spnLeftMargin", 0, 100);
    spnRightMargin = Spin(gbxCellSuze, "spnRightMargin", 0, 100);
    spnTopMargin = Spin(gbxCellSuze, "spnTopMargin", 0, 200);
    spnBottomMargin = Spin(gbxCellSuze, "spnBottomMargin", 0, 200);
    QSpinBox* spins[] = {spnCellWidth, spnLeftMargin, spnRightMargin, spnTopMargin, spnBottomMargin};
    // These point at the member label pointers, so the loop can both create each length label and
    // store it.
    QLabel** sizeLabels[] = {&lblCellW, &lblML, &lblMR, &lblMT, &lblMB};
    const char* captions[] = {"Cell Width", "Left", "Right", "Top", "Bottom"};
    for (int i = 0; i < 5; ++i) {
        cells->addWidget(Caption(gbxCellSuze, captions[i], 2004 + i), i, 0);
        cells->addWidget(spins[i], i, 1);
        *sizeLabels[i] = new QLabel(gbxCellSuze);
        cells->addWidget(*sizeLabels[i], i, 2);
        // Any of the five spins refreshes all five length labels.
        connect(spins[i], &QSpinBox::valueChanged, this, [this] { spnCellWidthChange(); });
    }
    ap->addWidget(gbxCellSuze);
    auto* gbxPaperSize = new QGroupBox(QStringLiteral("Paper Size"), appearance);
    SetTag(gbxPaperSize, 2026);
    auto* paper = new QGridLayout(gbxPaperSize);
    cbxPaperSize = new QComboBox(gbxPaperSize);
    cbxPaperSize->setObjectName(QStringLiteral("cbxPaperSize"));
    SetTag(cbxPaperSize, 2033);
    // The item order must match kPresets, because cbxPaperSizeChange indexes the table with it and
    // btnOkClick stores the index as PaperType.
    cbxPaperSize->addItems({QStringLiteral("Letter"), QStringLiteral("Legal"), QStringLiteral("A4"),
                            QStringLiteral("User Defined")});
    paper->addWidget(cbxPaperSize, 0, 0, 1, 3);
    edtWidth = new QLineEdit(gbxPaperSize);
    edtHeight = new QLineEdit(gbxPaperSize);
    lblWidth = Caption(gbxPaperSize, "Width", 2027);
    lblHeight = Caption(gbxPaperSize, "Height", 2028);
    lblWUnit = new QLabel(gbxPaperSize);
    lblHUnit = new QLabel(gbxPaperSize);
    paper->addWidget(lblWidth, 1, 0);
    paper->addWidget(edtWidth, 1, 1);
    paper->addWidget(lblWUnit, 1, 2);
    paper->addWidget(lblHeight, 2, 0);
    paper->addWidget(edtHeight, 2, 1);
    paper->addWidget(lblHUnit, 2, 2);
    auto* rgbPaperOri = new QGroupBox(QStringLiteral("Orientation"), gbxPaperSize);
    rgbPaperOri->setObjectName(QStringLiteral("rgbPaperOri"));
    rgbPaperOri->setProperty("RadioGroup", true);
    SetTag(rgbPaperOri, 2030);
    auto* ori = new QVBoxLayout(rgbPaperOri);
    rbtPortrait = new QRadioButton(QStringLiteral("Portrait"), rgbPaperOri);
    rbtLandscape = new QRadioButton(QStringLiteral("Landscape"), rgbPaperOri);
    ori->addWidget(rbtPortrait);
    ori->addWidget(rbtLandscape);
    paper->addWidget(rgbPaperOri, 3, 0, 1, 2);
    auto* rgbUnit = new QGroupBox(QStringLiteral("Unit"), gbxPaperSize);
    rgbUnit->setObjectName(QStringLiteral("rgbUnit"));
    rgbUnit->setProperty("RadioGroup", true);
    SetTag(rgbUnit, 2414);
    auto* unit = new QVBoxLayout(rgbUnit);
    rbtInches = new QRadioButton(QStringLiteral("Inches"), rgbUnit);
    rbtMillimetres = new QRadioButton(QStringLiteral("Millimetres"), rgbUnit);
    unit->addWidget(rbtInches);
    unit->addWidget(rbtMillimetres);
    paper->addWidget(rgbUnit, 3, 2);
    ap->addWidget(gbxPaperSize);
    // activated fires only on user choices, so FormShow's setCurrentIndex does not overwrite the
    // edits with a preset size.
    connect(cbxPaperSize, &QComboBox::activated, this, [this] { cbxPaperSizeChange(); });
    // clicked fires on user clicks but not on setChecked, so FormShow and Reset change orientation
    // and unit without running these handlers.
    connect(rbtPortrait, &QRadioButton::clicked, this, [this] { rgbPaperOriClick(); });
    connect(rbtLandscape, &QRadioButton::clicked, this, [this] { rgbPaperOriClick(); });
    connect(rbtInches, &QRadioButton::clicked, this, [this] { rgbUnitClick(); });
    connect(rbtMillimetres, &QRadioButton::clicked, this, [this] { rgbUnitClick(); });
}

// The Font/Image tab: the three fonts, the language and copied images.
void TfrmPref::BuildFontImageTab() {
    // Font/Image
    auto* fonts = new QWidget;
    SetTag(fonts, 2009);
    pagPref->addTab(fonts, QStringLiteral("Font/Image"));
    auto* fl = new QGridLayout(fonts);
    btnNoteFont = new QPushButton(fonts);
    btnEnglishFont = new QPushButton(fonts);
    btnChineseFont = new QPushButton(fonts);
    fl->addWidget(Caption(fonts, "Note Font", 2010), 0, 0);
    fl->addWidget(btnNoteFont, 0, 1);
    fl->addWidget(Caption(fonts, "English Font", 2011), 1, 0);
    fl->addWidget(btnEnglishFont, 1, 1);
    fl->addWidget(Caption(fonts, "Chinese Font", 2012), 2, 0);
    fl->addWidget(btnChineseFont, 2, 1);
    chkUseChinese = Check(fonts, "chkUseChinese", "中文界面 (Chinese)", 1);
    chkAllowChineseFileName = Check(fonts, "chkAllowChineseFileName", "Allow Chinese file names", 2014);
    fl->addWidget(chkUseChinese, 3, 0, 1, 2);
    fl->addWidget(chkAllowChineseFileName, 4, 0, 1, 2);
    auto* grpCopy = new QGroupBox(QStringLiteral("Copied Images"), fonts);
    SetTag(grpCopy, 2044);
    auto* cl = new QGridLayout(grpCopy);
    tbrImageQuality = new QSlider(Qt::Horizontal, grpCopy);
    tbrImageQuality->setObjectName(QStringLiteral("tbrImageQuality"));
    // Range 0 to 20, with ticks at 0, 10 and 20; 10 is the 1.00 factor.
    tbrImageQuality->setRange(0, 20);
    tbrImageQuality->setTickInterval(10);
    tbrImageQuality->setTickPosition(QSlider::TicksBelow);
    lblQuality = new QLabel(grpCopy);
    chkAutoImageSize = Check(grpCopy, "chkAutoImageSize", "Adjust image size automatically", 2043);
    chkColorCopyImage = Check(grpCopy, "chkColorCopyImage", "Colour image", 2047);
    cl->addWidget(Caption(grpCopy, "Quality", 2040), 0, 0);
    cl->addLayout(SliderWithEnds(grpCopy, tbrImageQuality, "Lowest", 2041, "Highest", 2042), 0, 1);
    cl->addWidget(lblQuality, 0, 2);
    cl->addWidget(chkAutoImageSize, 1, 0, 1, 3);
    cl->addWidget(chkColorCopyImage, 2, 0, 1, 3);
    fl->addWidget(grpCopy, 5, 0, 1, 2);
    connect(tbrImageQuality, &QSlider::valueChanged, this, [this] { tbrImageQualityChange(); });
    connect(btnNoteFont, &QPushButton::clicked, this, [this] { btnNoteFontClick(); });
    connect(btnEnglishFont, &QPushButton::clicked, this, [this] { btnEnglishFontClick(); });
    connect(btnChineseFont, &QPushButton::clicked, this, [this] { btnChineseFontClick(); });
}

// The Printing tab: print size, footer, folders and recent files.
void TfrmPref::BuildPrintingTab() {
    // Printing
    auto* printing = new QWidget;
    SetTag(printing, 2002);
    pagPref->addTab(printing, QStringLiteral("Printing"));
    auto* pl = new QGridLayout(printing);
    // Print size is a percentage from 30 to 200. btnOkClick stores it as PrintZoom = value / 100.
    spnPrintAdj = Spin(printing, "spnPrintAdj", 30, 200);
    spnFooterFontSize = Spin(printing, "spnFooterFontSize", 4, 20);
    spnHistoryFileNo = Spin(printing, "spnHistoryFileNo", 3, 20);
    chkPrintByBmp = Check(printing, "chkPrintByBmp", "Print through a bitmap", 2046);
    chkLoadPreFile = Check(printing, "chkLoadPreFile", "Open the last file at start-up", 2023);
    edtDefFileDir = new QLineEdit(printing);
    edtDefImgDir = new QLineEdit(printing);
    auto* btnFileDir = new QPushButton(QStringLiteral("..."), printing);
    auto* btnImageDir = new QPushButton(QStringLiteral("..."), printing);
    pl->addWidget(Caption(printing, "Print size (%)", 2016), 0, 0);
    pl->addWidget(spnPrintAdj, 0, 1);
    pl->addWidget(Caption(printing, "Footer font size", 2018), 1, 0);
    pl->addWidget(spnFooterFontSize, 1, 1);
    pl->addWidget(chkPrintByBmp, 2, 0, 1, 2);
    pl->addWidget(Caption(printing, "Score folder", 2020), 3, 0);
    pl->addWidget(edtDefFileDir, 3, 1);
    pl->addWidget(btnFileDir, 3, 2);
    pl->addWidget(Caption(printing, "Image folder", 2021), 4, 0);
    pl->addWidget(edtDefImgDir, 4, 1);
    pl->addWidget(btnImageDir, 4, 2);
    pl->addWidget(Caption(printing, "Recent files", 2022), 5, 0);
    pl->addWidget(spnHistoryFileNo, 5, 1);
    pl->addWidget(chkLoadPreFile, 6, 0, 1, 2);
    connect(btnFileDir, &QPushButton::clicked, this, [this] { btnFileDirClick(); });
    connect(btnImageDir, &QPushButton::clicked, this, [this] { btnImageDirClick(); });
}

// The Color tab: grid, swatches and their reset.
void TfrmPref::BuildColourTab() {
    // Color
    auto* colours = new QWidget;
    SetTag(colours, 2050);
    pagPref->addTab(colours, QStringLiteral("Color"));
    auto* col = new QGridLayout(colours);
    trkGridColor = new QSlider(Qt::Horizontal, colours);
    trkGridColor->setObjectName(QStringLiteral("trkGridColor"));
    // The grid grey level is 255 minus this value, so the range 10 to 196 gives grey levels from
    // 245 down to 59.
    trkGridColor->setRange(10, 196);
    col->addWidget(Caption(colours, "Grid", 2051), 0, 0);
    col->addLayout(SliderWithEnds(colours, trkGridColor, "Lighter", 2052, "Darker", 2053), 0, 1);
    const int swatchTags[7] = {2054, 2055, 2056, 2057, 2060, 3671, 3672};
    const char* swatchNames[7] = {"Background", "Main layer", "Back layer", "Hidden layer", "Pressed key", "Sharp",
                                  "Flat"};
    // The sharp and flat swatches stand in their own group.
    auto* gbxBKColor = new QGroupBox(QStringLiteral("Alternative Note Colours"), colours);
    gbxBKColor->setObjectName(QStringLiteral("gbxBKColor"));
    SetTag(gbxBKColor, 2062);
    auto* alt = new QGridLayout(gbxBKColor);
    // The first five swatches go in rows 1 to 5 of the tab grid and the last two in rows 0 and 1
    // of the group. i is captured by value, so each Change button edits its own swatch.
    for (int i = 0; i < 7; ++i) {
        QWidget* box = i < 5 ? colours : gbxBKColor;
        QGridLayout* grid = i < 5 ? col : alt;
        const int row = i < 5 ? i + 1 : i - 5;
        swatches[i] = new QLineEdit(box);
        swatches[i]->setReadOnly(true);
        auto* change = new QPushButton(QStringLiteral("Change"), box);
        SetTag(change, 2059);
        grid->addWidget(Caption(box, swatchNames[i], swatchTags[i]), row, 0);
        grid->addWidget(swatches[i], row, 1);
        grid->addWidget(change, row, 2);
        connect(change, &QPushButton::clicked, this, [this, i] { SetColourSwatch(i); });
    }
    col->addWidget(gbxBKColor, 6, 0, 2, 3);
    auto* btnResetColor = new QPushButton(QStringLiteral("Reset Colours"), colours);
    SetTag(btnResetColor, 2058);
    col->addWidget(btnResetColor, 8, 1);
    connect(btnResetColor, &QPushButton::clicked, this, [this] { btnResetColorClick(); });
}

// Reset, OK and Cancel under the tabs.
void TfrmPref::BuildButtons(QVBoxLayout* outer) {
    auto* bottom = new QHBoxLayout;
    btnReset = new QPushButton(QStringLiteral("Reset"), this);
    SetTag(btnReset, 2024);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    SetTag(btnOk, 1009);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetTag(btnCancel, 1010);
    bottom->addWidget(btnReset);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    // OK closes only when btnOkClick has validated and applied everything. Otherwise the dialog
    // stays open with focus on the bad edit.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (btnOkClick())
            accept();
    });
    // Cancel closes without writing to parts_. The next show refills every widget, so unapplied
    // edits are lost.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// 1 means millimetres and 0 inches, the same codes that ToInches, PageUnitSizeText and
// Settings.Unit use.
int TfrmPref::CurrentUnit() const { return rbtMillimetres->isChecked() ? 1 : 0; }

void TfrmPref::showEvent(QShowEvent* event) {
    // FormShow refills every widget from parts_ each time the dialog is shown.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPref::FormActivate() {
    // text entry of the main window ends through its own hook when it exists
}

// The style bits are 1 bold, 2 italic, 4 underline and 8 strike-out. The caption shows the font
// name in that font.
void TfrmPref::SetFontButton(QPushButton* button, const std::string& name, int charset, int style) {
    button->setText(Q(name));
    QFont f(Q(name));
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    button->setFont(f);
    (void)charset;
}

void TfrmPref::SetPaperEdits(double width, double height, int decimals, double factor) {
    edtWidth->setText(Fixed(width * factor, decimals));
    edtHeight->setText(Fixed(height * factor, decimals));
    // Stores the unrounded inches together with the texts shown, so rgbUnitClick can tell whether
    // the user has typed over them.
    shownPaper_ = {width, height, edtWidth->text(), edtHeight->text()};
}

// Both the texts and the remembered sizes are swapped, so shownPaper_ keeps matching the edits.
void TfrmPref::SwapPaperEdits() {
    const QString w = edtWidth->text();
    edtWidth->setText(edtHeight->text());
    edtHeight->setText(w);
    std::swap(shownPaper_.width, shownPaper_.height);
    std::swap(shownPaper_.widthText, shownPaper_.heightText);
}

void TfrmPref::FormShow() {
    // While loading_ is set, rgbUnitClick (called at the end) takes the paper size from the score
    // instead of the edits.
    loading_ = true;
    Language->SetLanguage(this);
    LanguageChanged = false;
    pagPref->setCurrentIndex(0);
    // These are read-only here; nothing is written to parts_ until OK.
    const TMainScore& s = parts_.Score;
    const TMainSettings& m = parts_.Settings;
    spnCellWidth->setValue(s.CellWidth);
    spnLeftMargin->setValue(s.LeftMargin);
    spnRightMargin->setValue(s.RightMargin);
    spnTopMargin->setValue(s.TopMargin);
    spnBottomMargin->setValue(s.BottomMargin);
    (m.Unit == 1 ? rbtMillimetres : rbtInches)->setChecked(true);
    // A PrintZoom of 0.9 shows as 90.
    spnPrintAdj->setValue(static_cast<int>(std::lround(parts_.View.PrintZoom * 100.0)));
    NoteFontStyle = s.NoteFontStyle;
    NoteFontCharset = s.NoteFontCharset;
    EnglishFontStyle = s.EnglishFontStyle;
    EnglishFontCharset = s.EnglishFontCharset;
    ChineseFontStyle = s.ChineseFontStyle;
    ChineseFontCharset = s.ChineseFontCharset;
    SetFontButton(btnNoteFont, s.NoteFontName, NoteFontCharset, NoteFontStyle);
    SetFontButton(btnEnglishFont, s.EnglishFontName, EnglishFontCharset, EnglishFontStyle);
    SetFontButton(btnChineseFont, s.ChineseFontName, ChineseFontCharset, ChineseFontStyle);
    chkUseChinese->setChecked(parts_.UseChinese);
    edtDefFileDir->setText(Q(m.MusicFolder));
    edtDefImgDir->setText(Q(m.ImageFolder));
    spnHistoryFileNo->setValue(m.HistoryFileNo);
    chkLoadPreFile->setChecked(m.LoadPreFile);
    spnFooterFontSize->setValue(parts_.View.FooterFontSize);
    chkAllowChineseFileName->setChecked(m.AllowChineseFileName);
    chkPrintByBmp->setChecked(m.PrintByBmp);
    chkAutoImageSize->setChecked(m.AutoImageSize);
    chkColorCopyImage->setChecked(parts_.View.ColorCopyImage);
    tbrImageQuality->setValue(m.CopyImageQuality);
    // The edits show the paper size in use; a preset's size is filled in only
    // when the user picks a preset.
    cbxPaperSize->setCurrentIndex(std::max(0, std::min(3, s.PaperType)));
    (s.PaperOri == 1 ? rbtLandscape : rbtPortrait)->setChecked(true);
    // Called directly because setValue emits valueChanged only when the value actually changes.
    tbrImageQualityChange();
    // Only the low byte of the grid colour is read, reversing btnOkClick's grey: a grid of
    // 0xCDCDCD gives 255 - 205 = 50.
    trkGridColor->setValue(255 - (parts_.View.GridColor & 0xFF));
    const int colours[7] = {parts_.View.BkColor,        parts_.View.MainLayerColor, parts_.View.BackLayerColor,
                            parts_.View.HidenLayerColor, m.KeyDownColor,            parts_.View.SharpColor,
                            parts_.View.FlatColor};
    for (int i = 0; i < 7; ++i) {
        SwatchColours[i] = colours[i];
        ShowSwatch(i);
    }
    // Fills the paper edits, unit labels and length labels from the score's paper, before loading_
    // is cleared.
    rgbUnitClick();
    loading_ = false;
}

void TfrmPref::cbxPaperSizeChange() {
    // The index is clamped into kPresets' four entries.
    const int i = std::max(0, std::min(3, cbxPaperSize->currentIndex()));
    const bool mm = CurrentUnit() == 1;
    // Millimetres show whole numbers and inches one decimal. A4 shows 210 x 297 mm or 8.3 x 11.7
    // in, while shownPaper_ keeps 8.27 x 11.69.
    SetPaperEdits(kPresets[i].width, kPresets[i].height, mm ? 0 : 1, mm ? 25.4 : 1.0);
    // Presets are portrait, so landscape swaps the two edits.
    if (rbtLandscape->isChecked())
        SwapPaperEdits();
}

void TfrmPref::rgbPaperOriClick() {
    double w = 0, h = 0;
    // Text that fails to parse leaves the edits as typed.
    if (!ParseNumber(edtWidth->text(), w) || !ParseNumber(edtHeight->text(), h))
        return;
    // Landscape wants width greater than height and portrait the reverse. Equal sides are never
    // swapped.
    const bool swap = rbtLandscape->isChecked() ? h > w : w > h;
    if (swap)
        SwapPaperEdits();
}

void TfrmPref::rgbUnitClick() {
    const TMainScore& s = parts_.Score;
    // The size the edits show (a preset just picked, or typed) stays the
    // size, only told in the other unit; on show, the score's paper.
    double width = s.PaperWidth, height = s.PaperHeight;
    double typedW = 0, typedH = 0;
    const bool asShown = edtWidth->text() == shownPaper_.widthText && edtHeight->text() == shownPaper_.heightText;
    // Example: Letter shown as 216 mm switches back to 8.50 in from shownPaper_, rather than
    // ToInches(216) = 8.51.
    if (!loading_ && asShown) {
        width = shownPaper_.width; // as shown, not as rounded for showing
        height = shownPaper_.height;
    } else if (!loading_ && ParseNumber(edtWidth->text(), typedW) && ParseNumber(edtHeight->text(), typedH) &&
               ToInches(typedW, editsUnit_) > 0.0 && ToInches(typedH, editsUnit_) > 0.0) {
        width = ToInches(typedW, editsUnit_);
        height = ToInches(typedH, editsUnit_);
    }
    // Updated before the edits are filled, so the next conversion reads them in this unit.
    editsUnit_ = CurrentUnit();
    if (CurrentUnit() == 0) {
        SetPaperEdits(width, height, 2, 1.0);
        const QString sign = Q(Language->GetString(2029));
        // An empty language string falls back to "in"; the height label copies the width label.
        lblWUnit->setText(sign.isEmpty() ? QStringLiteral("in") : sign);
        lblHUnit->setText(lblWUnit->text());
    } else {
        SetPaperEdits(width, height, 0, 25.4);
        const QString sign = Q(Language->GetString(2061)); // mm, 毫米
        lblWUnit->setText(sign.isEmpty() ? QStringLiteral("mm") : sign);
        lblHUnit->setText(lblWUnit->text());
    }
    // Re-applies the orientation to the new texts, then shows the length labels in the new unit.
    rgbPaperOriClick();
    spnCellWidthChange();
}

void TfrmPref::spnCellWidthChange() {
    // Lengths use the score's stored paper width, not the width in the edits, so they follow a new
    // paper size only after OK.
    const double width = parts_.Score.PaperWidth;
    const int unit = CurrentUnit();
    lblCellW->setText(Q(PageUnitSizeText(spnCellWidth->value(), width, unit)));
    lblML->setText(Q(PageUnitSizeText(spnLeftMargin->value(), width, unit)));
    lblMR->setText(Q(PageUnitSizeText(spnRightMargin->value(), width, unit)));
    lblMT->setText(Q(PageUnitSizeText(spnTopMargin->value(), width, unit)));
    lblMB->setText(Q(PageUnitSizeText(spnBottomMargin->value(), width, unit)));
}

void TfrmPref::tbrImageQualityChange() {
    // For example, slider 15 shows 2.00.
    lblQuality->setText(Fixed(ImageQualityFactor(tbrImageQuality->value()), 2));
}

void TfrmPref::PickFont(QPushButton* button, int mode, int& style, int& charset, int fixedCharset) {
    // The starting font comes from the button caption and the style bits. On acceptance, the
    // charset becomes fixedCharset and the caption, font and style are updated. Otherwise all
    // three stay as they were.
    TfrmSetFont dialog(this);
    dialog.PreferenceFontName = S(button->text());
    dialog.PreferenceFontStyle = style;
    dialog.NormalColour = SwatchColours[1]; // the main layer's colour
    dialog.FillFontLists();
    dialog.LoadFont(mode);
    if (dialog.exec() == QDialog::Accepted) {
        charset = fixedCharset;
        style = dialog.GetStyleBits();
        SetFontButton(button, dialog.FontName(), charset, style);
    }
}

void TfrmPref::btnNoteFontClick() { PickFont(btnNoteFont, 3, NoteFontStyle, NoteFontCharset, 0); }
void TfrmPref::btnEnglishFontClick() { PickFont(btnEnglishFont, 3, EnglishFontStyle, EnglishFontCharset, 0); }
void TfrmPref::btnChineseFontClick() { PickFont(btnChineseFont, 0, ChineseFontStyle, ChineseFontCharset, 134); }

void TfrmPref::btnFileDirClick() {
    const std::string dir = SelectDirectoryDlg(this, S(edtDefFileDir->text()), Language->GetString(2020));
    // An empty result keeps the current folder text.
    if (!dir.empty())
        edtDefFileDir->setText(Q(dir).trimmed());
}

void TfrmPref::btnImageDirClick() {
    const std::string dir = SelectDirectoryDlg(this, S(edtDefImgDir->text()), Language->GetString(2021));
    if (!dir.empty())
        edtDefImgDir->setText(Q(dir).trimmed());
}

void TfrmPref::ShowSwatch(int i) {
    const QColor c = ToQColor(SwatchColours[i]);
    // The colour is shown as the read-only edit's background through a style sheet.
    swatches[i]->setStyleSheet(QStringLiteral("background: %1;").arg(c.name()));
}

void TfrmPref::SetColourSwatch(int i) {
    const QColor c = QColorDialog::getColor(ToQColor(SwatchColours[i]), this);
    // QColorDialog::getColor returns an invalid colour on cancel, which leaves the swatch
    // unchanged.
    if (c.isValid()) {
        SwatchColours[i] = FromQColor(c);
        ShowSwatch(i);
    }
}

void TfrmPref::btnResetColorClick() {
    // The seven defaults are in swatch order: background, main layer, back layer, hidden layer,
    // pressed key, sharp and flat.
    trkGridColor->setValue(50);
    const int defaults[7] = {16777215, 0, 4194432, 10790052, 16711680, 255, 50176};
    for (int i = 0; i < 7; ++i) {
        SwatchColours[i] = defaults[i];
        ShowSwatch(i);
    }
}

void TfrmPref::btnResetClick() {
    // Only widgets and the font fields are reset; parts_ changes only when OK applies them.
    spnCellWidth->setValue(15);
    spnLeftMargin->setValue(60);
    spnRightMargin->setValue(30);
    spnTopMargin->setValue(50);
    spnBottomMargin->setValue(40);
    chkLoadPreFile->setChecked(true);
    chkUseChinese->setChecked(true);
    chkColorCopyImage->setChecked(false);
    tbrImageQuality->setValue(10);
    spnPrintAdj->setValue(90);
    NoteFontCharset = 0;
    NoteFontStyle = 1;
    SetFontButton(btnNoteFont, "Arial", 0, 1);
    EnglishFontCharset = 0;
    EnglishFontStyle = 1;
    SetFontButton(btnEnglishFont, "Times New Roman", 0, 1);
    ChineseFontCharset = 134;
    ChineseFontStyle = 1;
    SetFontButton(btnChineseFont, "SimSun", 134, 1);
    spnFooterFontSize->setValue(8);
    chkAllowChineseFileName->setChecked(false);
    chkPrintByBmp->setChecked(true);
    chkAutoImageSize->setChecked(true);
    // The recent-files count returns to the stored setting rather than a fixed default. The
    // folders and unit are left alone.
    spnHistoryFileNo->setValue(parts_.Settings.HistoryFileNo);
    cbxPaperSize->setCurrentIndex(0); // Letter: the paper of a first start and of the printer
    rbtPortrait->setChecked(true);
    // Refills the edits with Letter in the current unit.
    cbxPaperSizeChange();
    btnResetColorClick();
}

bool TfrmPref::btnOkClick() {
    // Every field is checked before anything is applied.
    double typedW = 0, typedH = 0;
    const struct {
        QLineEdit* edit;
        QLabel* label;
        double* out;
    } sizes[] = {{edtWidth, lblWidth, &typedW}, {edtHeight, lblHeight, &typedH}};
    // Each size must parse and be positive. The first failure shows sidPaperSizeInvalid with that
    // field's caption, focuses its edit and returns false with nothing written.
    for (const auto& f : sizes)
        if (!ParseNumber(f.edit->text(), *f.out) || *f.out <= 0.0 || ToInches(*f.out, CurrentUnit()) <= 0.0) {
            Language->MessageOk(sidPaperSizeInvalid, S(f.label->text()), mkError);
            f.edit->setFocus();
            return false;
        }

    TMainScore& s = parts_.Score;
    TMainSettings& m = parts_.Settings;
    TViewPrefs& v = parts_.View;
    // ChangeLevel is raised by the steps below: 1 for colours, 2 for fonts, and 3 for paper, page
    // layout or language. The steps run in that order, so it ends at the highest kind that
    // changed.
    ChangeLevel = 0;
    ColoursChanged = false;
    // 2
    v.FooterFontSize = spnFooterFontSize->value();
    m.AllowChineseFileName = chkAllowChineseFileName->isChecked();
    m.PrintByBmp = chkPrintByBmp->isChecked();
    m.AutoImageSize = chkAutoImageSize->isChecked();
    v.ColorCopyImage = chkColorCopyImage->isChecked();
    m.Unit = CurrentUnit();
    // 3
    const int d = 255 - trkGridColor->value();
    // The grey byte is repeated in all three colour bytes; slider 50 gives d = 205.
    const int grid = d | d << 8 | d << 16;
    // Writes only differing colours and flags that one changed.
    auto colour = [&](int& target, int value) {
        if (target != value) {
            target = value;
            ColoursChanged = true;
        }
    };
    colour(v.GridColor, grid);
    colour(v.BkColor, SwatchColours[0]);
    colour(v.MainLayerColor, SwatchColours[1]);
    colour(v.BackLayerColor, SwatchColours[2]);
    colour(v.HidenLayerColor, SwatchColours[3]);
    colour(m.KeyDownColor, SwatchColours[4]);
    colour(v.SharpColor, SwatchColours[5]);
    colour(v.FlatColor, SwatchColours[6]);
    if (ColoursChanged)
        ChangeLevel = 1;
    // 4
    auto font = [&](QPushButton* b, std::string& name, int& charset, int& style, int newCharset, int newStyle,
                    bool compareStyle) {
        const std::string caption = S(b->text());
        // A font counts as changed when its caption differs from the stored name or, when
        // compareStyle is set, its style bits differ. Only then are name, charset and style
        // written.
        if (caption != name || (compareStyle && style != newStyle)) {
            name = caption;
            charset = newCharset;
            style = newStyle;
            ChangeLevel = 2;
        }
    };
    font(btnNoteFont, s.NoteFontName, s.NoteFontCharset, s.NoteFontStyle, NoteFontCharset, NoteFontStyle, true);
    font(btnEnglishFont, s.EnglishFontName, s.EnglishFontCharset, s.EnglishFontStyle, EnglishFontCharset,
         EnglishFontStyle, true);
    // A style change alone does not count for the Chinese font, and its charset is stored as 134
    // when it changes.
    font(btnChineseFont, s.ChineseFontName, s.ChineseFontCharset, s.ChineseFontStyle, 134, ChineseFontStyle, false);
    // 5
    const float w = static_cast<float>(ToInches(typedW, CurrentUnit()));
    const float h = static_cast<float>(ToInches(typedH, CurrentUnit()));
    // A difference under 0.1 in is ignored: a stored 8.5 against a typed 216 mm (8.51 in) keeps
    // 8.5.
    if (std::fabs(s.PaperWidth - w) >= 0.1f) {
        s.PaperWidth = w;
        ChangeLevel = 3;
    }
    if (std::fabs(s.PaperHeight - h) >= 0.1f) {
        s.PaperHeight = h;
        ChangeLevel = 3;
    }
    const int type = cbxPaperSize->currentIndex();
    const int orientation = rbtLandscape->isChecked() ? 1 : 0;
    auto page = [&](int& target, int value) {
        if (target != value) {
            target = value;
            ChangeLevel = 3;
        }
    };
    page(s.PaperType, type);
    page(s.PaperOri, orientation);
    page(s.CellWidth, spnCellWidth->value());
    page(s.LeftMargin, spnLeftMargin->value());
    page(s.RightMargin, spnRightMargin->value());
    page(s.TopMargin, spnTopMargin->value());
    page(s.BottomMargin, spnBottomMargin->value());
    // 6
    if (chkUseChinese->isChecked() != parts_.UseChinese) {
        parts_.UseChinese = chkUseChinese->isChecked();
        ChangeLevel = 3;
        LanguageChanged = true;
    } else {
        LanguageChanged = false;
    }
    // 7
    v.PrintZoom = static_cast<float>(spnPrintAdj->value()) * 0.01f;
    m.LoadPreFile = chkLoadPreFile->isChecked();
    m.CopyImageQuality = tbrImageQuality->value();
    // 8
    TPrefDialogValues values;
    values.PaperType = s.PaperType;
    values.PaperWidth = s.PaperWidth;
    values.PaperHeight = s.PaperHeight;
    values.SizeInInches = true;
    values.PaperOri = s.PaperOri;
    values.Unit = m.Unit;
    values.CellSize = s.CellWidth;
    values.LeftMargin = s.LeftMargin;
    values.RightMargin = s.RightMargin;
    values.TopMargin = s.TopMargin;
    values.BottomMargin = s.BottomMargin;
    values.PrintAdj = spnPrintAdj->value();
    values.DefFileDir = S(edtDefFileDir->text());
    values.DefImgDir = S(edtDefImgDir->text());
    values.HistoryFileNo = spnHistoryFileNo->value();
    values.LoadPreFile = m.LoadPreFile;
    values.UseChinese = parts_.UseChinese;
    values.FooterFontSize = v.FooterFontSize;
    values.AllowChineseFileName = m.AllowChineseFileName;
    values.PrintByBmp = m.PrintByBmp;
    values.AutoImageSize = m.AutoImageSize;
    values.ColorCopyImage = v.ColorCopyImage;
    values.CopyImageQuality = m.CopyImageQuality;
    values.GridTrackPosition = trkGridColor->value();
    values.BkColor = v.BkColor;
    values.BackLayerColor = v.BackLayerColor;
    values.HidenLayerColor = v.HidenLayerColor;
    values.KeyDownColor = m.KeyDownColor;
    values.MainLayerColor = v.MainLayerColor;
    values.SharpColor = v.SharpColor;
    values.FlatColor = v.FlatColor;
    SavePreferences(values, parts_);
    return true;
}

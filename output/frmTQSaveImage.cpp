/*
 * A save-as-image dialog that exports the current score to JPEG, BMP or PDF files. Showing it
 * restores the last format, width and colour from the [Pref] section, and every close, by OK or
 * Cancel, writes them back. OK asks for a file name through OnAskFileName, then hands the width,
 * colour, page range and format to ExportImages. CanCloseDialog tells the OK handler whether to
 * accept or stay open. RunSaveImageCommand saves the main view's page, zoom, grid flag and canvas
 * around the dialog, and the menu entry reuses a single dialog instance.
 */
#include "output/frmTQSaveImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QPointer>
#include <filesystem>
#include <tuple>

#include "lang/modTQStringIds.h"
#include "output/frmTQPrint.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "output/modTQImageExport.h"
#include "output/modTQPrint.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQMessage.h"
#include "edit/modTQMainControl.h"

namespace {

constexpr const char* kPrefSection = "Pref";
// Text ids for the two parts of the report shown when an export writes several files: the words
// before the count and the words after it.
constexpr int kExportReportCountId = 3676;
constexpr int kExportReportFilesId = 3677;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Gives an empty string when no language is loaded, so every caller can still build its text.
std::string Text(int id) { return Language ? Language->GetString(id) : std::string(); }

} // namespace

TfrmSaveImage::TfrmSaveImage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSaveImage"));
    SetTag(this, 2300);
    setWindowTitle(QStringLiteral("Save as Image"));

    lblImgName = new QLabel(QStringLiteral("Image Format"), this);
    SetTag(lblImgName, 2310);
    rbtJPEG = new QRadioButton(QStringLiteral("JPEG"), this);
    rbtBMP = new QRadioButton(QStringLiteral("BMP"), this);
    rbtPDF = new QRadioButton(QStringLiteral("PDF"), this);
    rbtJPEG->setChecked(true);

    lblImgWidth = new QLabel(QStringLiteral("Image Width"), this);
    SetTag(lblImgWidth, 2301);
    spnImgWidth = new QSpinBox(this);
    spnImgWidth->setObjectName(QStringLiteral("spnImgWidth"));
    // This is the JPEG range and step, which matches the JPEG button checked below before FormShow
    // applies the stored format.
    spnImgWidth->setRange(500, 3000);
    spnImgWidth->setSingleStep(200);
    spnImgWidth->setValue(3000);
    lblPixel = new QLabel(QStringLiteral("Pixels"), this);
    SetTag(lblPixel, 2302);

    gbxColor = new QGroupBox(QStringLiteral("Color"), this);
    SetTag(gbxColor, 2303);
    rbtBW = new QRadioButton(QStringLiteral("Black and White"), gbxColor);
    SetTag(rbtBW, 2304);
    rbtColor = new QRadioButton(QStringLiteral("Color"), gbxColor);
    SetTag(rbtColor, 2305);
    rbtColor->setChecked(true);
    auto* colorBox = new QVBoxLayout(gbxColor);
    colorBox->addWidget(rbtBW);
    colorBox->addWidget(rbtColor);

    gbxPage = new QGroupBox(QStringLiteral("Pages"), this);
    SetTag(gbxPage, 2306);
    rbtSelectedArea = new QRadioButton(QStringLiteral("Selected Area"), gbxPage);
    SetTag(rbtSelectedArea, 2307);
    rbtCurrentPage = new QRadioButton(QStringLiteral("Current Page"), gbxPage);
    SetTag(rbtCurrentPage, 2308);
    rbtAllPage = new QRadioButton(QStringLiteral("All Pages"), gbxPage);
    SetTag(rbtAllPage, 2309);
    rbtAllPage->setChecked(true);
    auto* pageBox = new QVBoxLayout(gbxPage);
    pageBox->addWidget(rbtSelectedArea);
    pageBox->addWidget(rbtCurrentPage);
    pageBox->addWidget(rbtAllPage);

    chkIncludeTitle = new QCheckBox(QStringLiteral("Include Music Title"), this);
    SetTag(chkIncludeTitle, 2107);
    chkIncludeTitle->setChecked(true);
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    chkIncludePageN = new QCheckBox(QStringLiteral("Include Page Number"), this);
    SetTag(chkIncludePageN, 2106);
    chkIncludePageN->setChecked(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    SetTag(btnOK, 1009);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetTag(btnCancel, 1010);

    // The grid's rows are: formats, width, colour and pages side by side, the title, the page
    // number, and the buttons.
    auto* grid = new QGridLayout(this);
    auto* formats = new QHBoxLayout;
    formats->addWidget(lblImgName);
    formats->addWidget(rbtJPEG);
    formats->addWidget(rbtBMP);
    formats->addWidget(rbtPDF);
    grid->addLayout(formats, 0, 0, 1, 2);
    auto* width = new QHBoxLayout;
    width->addWidget(lblImgWidth);
    width->addWidget(spnImgWidth);
    width->addWidget(lblPixel);
    grid->addLayout(width, 1, 0, 1, 2);
    grid->addWidget(gbxColor, 2, 0);
    grid->addWidget(gbxPage, 2, 1);
    auto* title = new QHBoxLayout;
    title->addWidget(chkIncludeTitle);
    title->addWidget(edtTitle, 1);
    grid->addLayout(title, 3, 0, 1, 2);
    grid->addWidget(chkIncludePageN, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(rbtJPEG, &QRadioButton::clicked, this, [this] { rbtJPEGClick(); });
    connect(rbtBMP, &QRadioButton::clicked, this, [this] { rbtBMPClick(); });
    connect(rbtPDF, &QRadioButton::clicked, this, [this] { rbtPDFClick(); });
    // btnOKClick clears CanCloseDialog to keep the dialog open. The flag is set back to true
    // afterwards so the next click starts from closing.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOKClick();
        if (CanCloseDialog)
            accept();
        CanCloseDialog = true;
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default prompt is a save dialog that asks nothing about overwriting. It returns an empty
    // string when it is cancelled or no file is selected.
    OnAskFileName = [this](const QString& filter) {
        QFileDialog dialog(this, Q(Text(1233)));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(filter);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (Language)
            Language->LocaliseFileDialog(&dialog, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
}

// Both accept and reject end here, so the preferences are written on every close.
void TfrmSaveImage::done(int result) {
    FormClose();
    QDialog::done(result);
}

// A format sets the width's range and step; the width the user set stays,
// brought down to the format's most when it is more, which the user is told.
void TfrmSaveImage::SetFormatRange(int maximum, int step, bool tell) {
    // QSpinBox clamps its value to the new maximum. With BMP at 5000 switched to JPEG, the width
    // becomes 3000, and because 5000 is more than 3000 the message names the maximum, with a
    // leading space unless the language is Chinese.
    const int before = spnImgWidth->value();
    spnImgWidth->setMaximum(maximum);
    spnImgWidth->setSingleStep(step);
    if (tell && before > maximum)
        MessageOkById(sidImageWidthReduced, (Language && Language->UseChinese ? "" : " ") + std::to_string(maximum),
                      mkInformation);
}

void TfrmSaveImage::rbtJPEGClick() { SetFormatRange(3000, 200, true); }

void TfrmSaveImage::rbtBMPClick() { SetFormatRange(30000, 1000, true); }

// PDF shares the BMP width range and step.
void TfrmSaveImage::rbtPDFClick() { rbtBMPClick(); }

void TfrmSaveImage::FormShow() {
    if (const TMainControl* mv = MainControl()) {
        TMusic title;
        // An untitled page is proposed its file's name.
        title.FileName = mv->FileName;
        GetMusicTitle(*mv, title);
        edtTitle->setText(Q(DecodeForDisplay(title.Title, title.TitleCharset).value_or(title.Title)));
    }
    if (Language)
        Language->SetLanguage(this);
    // The format buttons share one parent and are auto-exclusive, so the last true key in the
    // order JPEG, PDF, BMP wins. For example, rbtJPEG=1 with rbtBMP=1 gives BMP. A missing rbtJPEG
    // key counts as true.
    const TIniFile ini(PrefFileName());
    // The stored format with its width range, then the stored width within it.
    for (const auto& [button, key, def] : {std::tuple{rbtJPEG, "rbtJPEG", true}, std::tuple{rbtPDF, "rbtPDF", false},
                                           std::tuple{rbtBMP, "rbtBMP", false}})
        if (ini.ReadBool(kPrefSection, key, def))
            button->setChecked(true);
    // Always one format: keys that name none (all 0) give JPEG.
    if (!rbtJPEG->isChecked() && !rbtBMP->isChecked() && !rbtPDF->isChecked())
        rbtJPEG->setChecked(true);
    // The range is set before the stored width so the width is clamped by this format's limits,
    // not the previous one's. A stored 20000 under JPEG becomes 3000, and anything under 500
    // becomes 500.
    if (rbtJPEG->isChecked())
        SetFormatRange(3000, 200, false);
    else
        SetFormatRange(30000, 1000, false);
    spnImgWidth->setValue(ini.ReadInteger(kPrefSection, "SaveImageWidth", 3000));
    // Colour is chosen only when rbtColor is 1 and rbtBW is 0, so missing keys give black and
    // white.
    const bool bw = ini.ReadBool(kPrefSection, "rbtBW", true);
    const bool colour = ini.ReadBool(kPrefSection, "rbtColor", false);
    // one of a group of radio buttons is checked by checking it
    (colour && !bw ? rbtColor : rbtBW)->setChecked(true);
    // The page range is not stored and starts at All Pages on each show.
    rbtAllPage->setChecked(true);
}

// Each key is written as "1" or "0", which is the form FormShow reads back with ReadBool.
void TfrmSaveImage::FormClose() {
    TIniFile(PrefFileName())
        .WriteValues(kPrefSection, {{"SaveImageWidth", std::to_string(spnImgWidth->value())},
                                    {"rbtJPEG", rbtJPEG->isChecked() ? "1" : "0"},
                                    {"rbtPDF", rbtPDF->isChecked() ? "1" : "0"},
                                    {"rbtBMP", rbtBMP->isChecked() ? "1" : "0"},
                                    {"rbtBW", rbtBW->isChecked() ? "1" : "0"},
                                    {"rbtColor", rbtColor->isChecked() ? "1" : "0"}});
}

void TfrmSaveImage::btnOKClick() {
    TMainControl* mv = MainControl();
    if (!mv)
        return;
    // Clearing first means a cancelled prompt leaves no files from an earlier export.
    Written.clear();
    const TExportFormat format = rbtPDF->isChecked() ? efPdf : rbtBMP->isChecked() ? efBmp : efJpeg;
    // The filter offered matches the chosen format, with its English text as the fallback.
    const std::string chosen = OnAskFileName(format == efJpeg  ? FilterText(sidJpegFilesFilter, "JPEG Image Files (*.jpg)")
                                             : format == efBmp ? FilterText(sidBmpFilesFilter, "Bitmap Image Files (*.bmp)")
                                                               : FilterText(sidPdfFilesFilter, "PDF Files (*.pdf)"));
    // An empty name means the prompt was cancelled, so the dialog stays open and nothing is
    // exported.
    if (chosen.empty()) {
        CanCloseDialog = false;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mv->PageNumberBase = chkIncludePageN->isChecked() ? 1 : 0;
    // Only the first line of the edited title, trimmed, is used. An unchecked box clears the
    // title.
    mv->PrintTitle = chkIncludeTitle->isChecked()
                         ? FooterTitleBytes(edtTitle->text().split(QLatin1Char('\n')).front().trimmed())
                         : std::string();
    TExportOptions options;
    options.Width = spnImgWidth->value();
    options.InColor = rbtColor->isChecked();
    options.Range = rbtSelectedArea->isChecked() ? erSelectedArea : rbtCurrentPage->isChecked() ? erCurrentPage
                                                                                                 : erAllPages;
    options.Format = format;
    options.PageNumberBase = mv->PageNumberBase;
    ExportPageCount = CountExportPages();
    bool declined = false;
    // Pending events run before the long export starts, after the wait cursor has been set.
    QApplication::processEvents();
    Written = ExportImages(*mv, chosen, options, &declined);
    QApplication::restoreOverrideCursor();
    // When the export reports it was declined, the dialog stays open and no report is shown.
    if (declined) {
        CanCloseDialog = false;
        return;
    }
    CanCloseDialog = true;
    // The report appears only when more than one file was written. For three JPEG pages it is the
    // count text, "3", the files text, and then each path on its own line.
    if (Written.size() > 1) {
        std::string report = Text(kExportReportCountId) + std::to_string(Written.size()) + Text(kExportReportFilesId);
        for (const std::string& file : Written)
            report += "\n" + file;
        MessageById(mbOK, 0, report, mkInformation);
    }
}

int RunSaveImageCommand(TfrmSaveImage& dialog, const std::function<int(TfrmSaveImage&)>& exec) {
    // The main control is dereferenced without a check, so callers must make sure it exists.
    TMainControl& view = *MainControl();
    const decltype(view.Zoom) zoom = view.Zoom;
    const int page = view.CurPage;
    const bool grid = view.ShowGrid;
    TCanvas* canvas = view.OutCanvas;
    // The grid is hidden while the dialog runs and restored afterwards.
    view.ShowGrid = false;
    // FormShow runs before each exec, so the title and stored preferences are reloaded every time.
    dialog.FormShow();
    const int result = exec(dialog);
    // The canvas, page, zoom and grid flag are put back, and the page is redrawn, whatever exec
    // returned.
    view.OutCanvas = canvas;
    view.GoToPage(page);
    view.Zoom = zoom;
    view.ShowGrid = grid;
    view.RedrawPage();
    return result;
}

void mitSavetoBMPClick(QWidget* parent) {
    if (!MainControl())
        return;
    // Made once, owned by the window it belongs to.
    static QPointer<TfrmSaveImage> dialog;
    // QPointer becomes null when the parent destroys the dialog, so a new dialog is made on the
    // next call.
    if (!dialog)
        dialog = new TfrmSaveImage(parent);
    RunSaveImageCommand(*dialog, [](TfrmSaveImage& d) { return d.exec(); });
}

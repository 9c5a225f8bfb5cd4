/*
 * Builds the print dialog and drives printing of the open score, either on one shared QPrinter or
 * into a PDF file. PrintDialog makes the dialog once and reuses it. FormShow loads the [Print]
 * preference keys and the score's page-number start, OK hands the footer title and start back to
 * the score, and every close writes the keys again through done(). RunPrintCommand fills in the
 * title, runs the dialog, picks a PDF target through ChoosePdfFile and AskPdfTarget, prints
 * through the sink, and then restores the view. MainPrinter is created on first use and shared
 * with the printer setup, which stores its choice in the settings.
 */
#include "output/frmTQPrint.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "lang/modTQStringIds.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQMessage.h"
#include "lang/modTQMainSettings.h"
#include "lang/modTQPref.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQMessage.h"
#include "platform/core/TQStrings.h"
#include <QFont>
#include "edit/modTQMainControl.h"

namespace {

// The preference-file section that FormShow reads and FormClose writes; both must use the same key
// names for the choices to survive between runs.
constexpr const char* kPrintSection = "Print";

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// The label starts hidden; only ShowPdfTargetState makes it visible, and it does so only when no
// printer is installed.
void MakePdfTargetControls(QWidget* parent, QCheckBox*& check, QLabel*& noPrinter) {
    check = new QCheckBox(QStringLiteral("Print to a PDF file"), parent);
    check->setObjectName(QStringLiteral("chkPrintToPdf"));
    SetTag(check, 2225);
    noPrinter = new QLabel(QStringLiteral("No printer is installed: the pages can be printed to a PDF file."), parent);
    noPrinter->setObjectName(QStringLiteral("lblNoPrinter"));
    noPrinter->setWordWrap(true);
    SetTag(noPrinter, 2226);
    noPrinter->hide();
}

// With printers installed the check box keeps whatever state it had, so the user's last choice in
// this dialog stays. With none, it is forced on and disabled, so the PDF file is the only way out
// of the dialog.
void ShowPdfTargetState(QCheckBox* check, QLabel* noPrinter, QPushButton* printSetup) {
    const bool none = QPrinterInfo::availablePrinterNames().isEmpty();
    if (none)
        check->setChecked(true);
    check->setEnabled(!none);
    noPrinter->setVisible(none);
    printSetup->setEnabled(!none);
}

// An empty string from the table counts as missing, so a language without this entry still gets
// the English fallback filter.
QString FilterText(int id, const char* fallback) {
    const std::string text = Language ? Language->GetString(id) : std::string();
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(text);
}

// The dialog's result is the first selected path exactly as chosen; AskPdfTarget adds a missing
// extension and asks before replacing an existing file.
std::string AskPdfFileName(QWidget* parent, const std::string& proposed) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgPdfFile"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true); // asked once the name is chosen
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setWindowTitle(QStringLiteral("Print to a PDF file"));
    if (Language)
        Language->PrepareFileDialog(&dialog, 2225, sidPdfFilesFilter, true);
    dialog.setNameFilter(FilterText(sidPdfFilesFilter, "PDF Files (*.pdf)"));
    if (!proposed.empty())
        dialog.selectFile(Q(proposed));
    // Rejecting the dialog, or accepting it with no selection, gives "", which callers treat as a
    // cancelled print.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toStdString();
}

// No open view gives "", so the save dialog starts without a proposed name.
std::string ProposedPdfFile() {
    const TMainControl* view = MainControl();
    if (!view)
        return std::string();
    std::string proposed = ChangeFileExt(ShownFileName(view->FileName), ".pdf");
    const TMainSettings* s = MainSettings();
    // A name with no folder part belongs to a score never saved, so it goes into the music folder.
    // For example, "song.pdf" with the music folder "D:/Music" becomes "D:/Music/song.pdf".
    // Without a music folder the bare name is kept.
    if (ExtractFilePath(ToSlashes(proposed)).empty() && s && !s->MusicFolder.empty())
        proposed = IncludeTrailingSeparator(s->MusicFolder) + proposed;
    return proposed;
}

TfrmPrint::TfrmPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPrint"));
    // Besides the widgets, the dialog itself carries a tag; ShowPrinterInCaption reads the caption
    // from string 2213.
    SetTag(this, 2213);
    setWindowTitle(QStringLiteral("Print"));

    rgpPrintPage = new QGroupBox(QStringLiteral("Print"), this);
    rgpPrintPage->setObjectName(QStringLiteral("rgpPrintPage"));
    rgpPrintPage->setProperty("RadioGroup", true);
    SetTag(rgpPrintPage, 2101);
    rbtAllPages = new QRadioButton(QStringLiteral("All Pages"), rgpPrintPage);
    rbtCurrentPage = new QRadioButton(QStringLiteral("Current Page Only"), rgpPrintPage);
    // All Pages starts checked so the group never has both buttons off; FormShow then sets both
    // buttons from the stored PrintPage key.
    rbtAllPages->setChecked(true);
    auto* pageBox = new QVBoxLayout(rgpPrintPage);
    pageBox->addWidget(rbtAllPages);
    pageBox->addWidget(rbtCurrentPage);

    lblNoCopies = new QLabel(QStringLiteral("Copies"), this);
    SetTag(lblNoCopies, 2110);
    spnPrintCopies = new QSpinBox(this);
    spnPrintCopies->setObjectName(QStringLiteral("spnPrintCopies"));
    spnPrintCopies->setRange(1, 500);
    spnPrintCopies->setValue(1);

    chkGrid = new QCheckBox(QStringLiteral("Print Grid"), this);
    SetTag(chkGrid, 2104);
    cbxPrintInColor = new QCheckBox(QStringLiteral("Print in Color"), this);
    SetTag(cbxPrintInColor, 2224);

    lblHeadFoot = new QLabel(QStringLiteral("Header and Footer"), this);
    SetTag(lblHeadFoot, 2105);
    chkIncludePageN = new QCheckBox(QStringLiteral("Include Page Number"), this);
    SetTag(chkIncludePageN, 2106);
    chkIncludePageN->setChecked(true);
    lblPageStart = new QLabel(QStringLiteral("Start"), this);
    SetTag(lblPageStart, 2108);
    spnPageN = new QSpinBox(this);
    spnPageN->setObjectName(QStringLiteral("spnPageN"));
    // The start is 1 or more. A stored start of 0, meaning "no page numbers", shows here as 1.
    spnPageN->setRange(1, 1000);
    spnPageN->setValue(1);
    chkIncludeTitle = new QCheckBox(QStringLiteral("Include Music Title"), this);
    SetTag(chkIncludeTitle, 2107);
    chkIncludeTitle->setChecked(true);
    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    chkIncludeFileName = new QCheckBox(QStringLiteral("Include File Name"), this);
    SetTag(chkIncludeFileName, 2211);
    chkIncludeFileName->setChecked(false);

    MakePdfTargetControls(this, chkPrintToPdf, lblNoPrinter);

    // ProposedPdfFile runs on each ask rather than once here, so the proposal follows whichever
    // score is open at print time. Tests can replace this member.
    OnAskPdfFile = [this] { return AskPdfFileName(this, ProposedPdfFile()); };

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    SetTag(btnOk, 1009);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetTag(btnCancel, 1010);
    btnPrintSetup = new QPushButton(QStringLiteral("Printer Setup"), this);
    SetTag(btnPrintSetup, 2109);

    auto* grid = new QGridLayout(this);
    grid->addWidget(rgpPrintPage, 0, 0, 2, 1);
    auto* copies = new QHBoxLayout;
    copies->addWidget(lblNoCopies);
    copies->addWidget(spnPrintCopies);
    grid->addLayout(copies, 0, 1);
    grid->addWidget(chkGrid, 1, 1);
    grid->addWidget(cbxPrintInColor, 2, 1);
    grid->addWidget(lblHeadFoot, 3, 0, 1, 2);
    auto* pageN = new QHBoxLayout;
    pageN->addWidget(chkIncludePageN);
    pageN->addWidget(lblPageStart);
    pageN->addWidget(spnPageN);
    grid->addLayout(pageN, 4, 0, 1, 2);
    auto* title = new QHBoxLayout;
    title->addWidget(chkIncludeTitle);
    title->addWidget(edtTitle, 1);
    grid->addLayout(title, 5, 0, 1, 2);
    grid->addWidget(chkIncludeFileName, 6, 0, 1, 2);
    grid->addWidget(chkPrintToPdf, 7, 0, 1, 2);
    grid->addWidget(lblNoPrinter, 8, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrintSetup);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 9, 0, 1, 2);

    // btnOkClick runs before accept() so the score holds the new title and page start before
    // done() writes the keys and exec() returns.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        btnOkClick();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrintSetup, &QPushButton::clicked, this, [this] { btnPrintSetupClick(); });
}

// Every way of closing passes through done(), including OK, Cancel, Escape and the window's close
// button, so the [Print] keys are written each time. FormClose runs while the widgets still hold
// the user's choices.
void TfrmPrint::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TfrmPrint::FormShow() {
    if (Language)
        Language->SetLanguage(this);
    const TMainControl* mv = MainControl();
    // A missing view, or a start below 1, shows 1.
    spnPageN->setValue(mv && mv->PageNumberStart >= 1 ? mv->PageNumberStart : 1);
    ShowPrinterInCaption();
    const TIniFile ini(PrefFileName());
    // PrintPage is 1 for "current page only"; any other stored value, or none, selects all pages.
    const bool current = ini.ReadInteger(kPrintSection, "PrintPage", 0) == 1;
    rbtCurrentPage->setChecked(current);
    rbtAllPages->setChecked(!current);
    cbxPrintInColor->setChecked(ini.ReadBool(kPrintSection, "printInColor", false));
    chkIncludePageN->setChecked(ini.ReadBool(kPrintSection, "IncludePageN", true));
    chkIncludeTitle->setChecked(ini.ReadBool(kPrintSection, "IncludeTitle", true));
    chkIncludeFileName->setChecked(ini.ReadBool(kPrintSection, "IncludeFileName", false));
    // This runs last so the forced PDF state wins over anything read above, and the printer list
    // is checked anew at each show.
    ShowPdfTargetState(chkPrintToPdf, lblNoPrinter, btnPrintSetup);
}

std::string TfrmPrint::ChoosePdfFile() {
    // Nothing is asked when a printer is the target, or when no asking function is set; both give
    // "".
    if (!chkPrintToPdf->isChecked() || !OnAskPdfFile)
        return std::string();
    return AskPdfTarget(OnAskPdfFile);
}

std::string AskPdfTarget(const std::function<std::string()>& ask) {
    std::string chosen = ask ? ask() : std::string();
    if (chosen.empty())
        return chosen;
    // The extension is added only when the name has none. For example, "C:/scores/song" becomes
    // "C:/scores/song.pdf", while "song.txt" is kept as it is.
    if (std::filesystem::path(chosen).extension().empty())
        chosen += ".pdf";
    // The replace question covers the final name, after ".pdf" may have been added. Refusing it
    // gives "", the same as a cancel.
    if (FileExists(chosen) && !AgreesToReplace("\n" + chosen))
        return std::string();
    return chosen;
}

void TfrmPrint::ShowPrinterInCaption() {
    const std::string caption = Language ? Language->GetString(2213) : std::string();
    // The fallback keeps a caption when there is no language or the string is empty. For example,
    // with a printer named "Office" the caption is "Print - Office".
    QString text = caption.empty() ? QStringLiteral("Print") : Q(caption);
    const std::string printer = MainPrinterName();
    if (!printer.empty())
        text += QStringLiteral(" - ") + Q(printer);
    setWindowTitle(text);
}

void TfrmPrint::btnOkClick() {
    TMainControl* mv = MainControl();
    if (!mv)
        return;
    // The title is trimmed before it is converted, so leading or trailing spaces never reach the
    // footer.
    if (chkIncludeTitle->isChecked()) {
        // The footer title is score text in the Chinese code page; a title
        // that code page cannot hold is printed without its foreign characters
        // rather than not at all.
        mv->PrintTitle = FooterTitleBytes(edtTitle->text().trimmed());
    } else {
        mv->PrintTitle.clear();
    }
    // 0 means no page numbers, and Options uses the same rule for PageNumberBase.
    mv->PageNumberStart = chkIncludePageN->isChecked() ? spnPageN->value() : 0;
}

void TfrmPrint::FormClose() {
    // Each choice is stored as "1" or "0"; FormShow reads PrintPage as an integer and the others
    // as booleans.
    TIniFile(PrefFileName())
        .WriteValues(kPrintSection, {{"PrintPage", rbtCurrentPage->isChecked() ? "1" : "0"},
                                     {"printInColor", cbxPrintInColor->isChecked() ? "1" : "0"},
                                     {"IncludePageN", chkIncludePageN->isChecked() ? "1" : "0"},
                                     {"IncludeTitle", chkIncludeTitle->isChecked() ? "1" : "0"},
                                     {"IncludeFileName", chkIncludeFileName->isChecked() ? "1" : "0"}});
}

// The caption is refreshed only when the setup was accepted, since only then can the printer have
// changed.
void TfrmPrint::btnPrintSetupClick() {
    if (mitPrinterSetupClick(this))
        ShowPrinterInCaption();
}

TPrintOptions TfrmPrint::Options() const {
    TPrintOptions o;
    // All Pages is derived from the other button, so any state other than "current page" prints
    // every page.
    o.AllPages = !rbtCurrentPage->isChecked();
    o.Copies = spnPrintCopies->value();
    o.ShowGrid = chkGrid->isChecked();
    o.InColor = cbxPrintInColor->isChecked();
    o.PageNumberBase = chkIncludePageN->isChecked() ? spnPageN->value() : 0;
    o.IncludeFileName = chkIncludeFileName->isChecked();
    return o;
}

TfrmPrint& PrintDialog(QWidget* parent) {
    // Made once, owned by the window it belongs to.
    static QPointer<TfrmPrint> dialog;
    if (!dialog)
        dialog = new TfrmPrint(parent);
    return *dialog;
}

QPrinter& MainPrinter() {
    // One printer object lives for the whole program, so settings chosen in the printer setup
    // apply to every later print.
    static std::unique_ptr<QPrinter> printer;
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const TMainSettings* s = MainSettings();
        const QStringList names = QPrinterInfo::availablePrinterNames();
        QString chosen;
        // The choice goes by stored name first, then by stored index, then to the system default.
        // A stored index of -1, as written by mitPrinterSetupClick for an unlisted name, fails the
        // range check and falls through to the default.
        if (s && !s->PrinterName.empty() && names.contains(Q(s->PrinterName)))
            chosen = Q(s->PrinterName);
        else if (s && s->PrinterIndex >= 0 && s->PrinterIndex < names.size())
            chosen = names.at(s->PrinterIndex);
        else
            chosen = QPrinterInfo::defaultPrinterName();
        // An empty default name means the printer keeps Qt's own choice.
        if (!chosen.isEmpty())
            printer->setPrinterName(chosen);
        // The paper a new score is laid out for, until the user chooses
        // another in the printer setup.
        const TMainScore defaults;
        const TMainScore* score = frmMainTQ ? frmMainTQ : &defaults;
        // The paper size is given in inches. FuzzyMatch lets a size close to a standard paper take
        // that standard size.
        printer->setPageSize(QPageSize(QSizeF(score->PaperWidth, score->PaperHeight), QPageSize::Inch, QString(),
                                       QPageSize::FuzzyMatch));
    }
    return *printer;
}

std::string MainPrinterName() {
    QPrinter& p = MainPrinter();
    // A printer that is not writing in the native format has no system printer to name, so "" is
    // returned and the caption gets no printer part.
    if (p.outputFormat() != QPrinter::NativeFormat)
        return std::string();
    return p.printerName().toStdString();
}

bool mitPrinterSetupClick(QWidget* parent) {
    QPrinter& printer = MainPrinter();
    // The dialog edits the shared printer in place, so the new paper and orientation take effect
    // without copying them back.
    QPageSetupDialog dialog(&printer, parent);
    if (Language)
        Language->LocalisePrinterSetupDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (TMainSettings* s = MainSettings()) {
        s->PrinterName = MainPrinterName();
        // indexOf gives -1 when the name is not in the list, including the "" from a PDF-format
        // printer.
        s->PrinterIndex = static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf(Q(s->PrinterName)));
    }
    return true;
}

bool RunPrintCommand(TMainControl& view, TfrmPrint& dialog, TPrintSink& sink,
                     const std::function<int(TfrmPrint&)>& exec) {
    // The view's page, zoom, grid and output canvas are saved first because printing changes them;
    // they are all put back below, whatever the outcome.
    const decltype(view.Zoom) zoom = view.Zoom;
    const int page = view.CurPage;
    const bool grid = view.ShowGrid;
    TCanvas* canvas = view.OutCanvas;

    TMusic title;
    // An untitled page is proposed its file's name.
    title.FileName = view.FileName;
    GetMusicTitle(view, title);
    // When the title cannot be decoded for display, its stored text is shown as it is.
    dialog.edtTitle->setText(Q(DecodeForDisplay(title.Title, title.TitleCharset).value_or(title.Title)));
    QFont font = dialog.edtTitle->font();
    // A title stored in the GB2312 charset is shown in the view's Chinese font so the edit box can
    // display it.
    if (title.TitleCharset == csGB2312)
        font.setFamily(Q(view.ChineseFontName));
    dialog.edtTitle->setFont(font);

    // FormShow is called here, not from a show event, so the preferences and PDF state are loaded
    // before exec() opens the dialog.
    dialog.FormShow();
    bool printed = false;
    std::string pdf;
    if (exec(dialog) == QDialog::Accepted) {
        const TMainSettings* s = MainSettings();
        // A sink that cannot write files always prints to the printer, whatever the check box
        // says.
        const bool toPdf = sink.CanPrintToFile() && dialog.chkPrintToPdf->isChecked();
        pdf = toPdf ? dialog.ChoosePdfFile() : std::string();
        // With the PDF target chosen but no file picked, nothing prints and the function returns
        // false.
        if (!toPdf || !pdf.empty()) {
            sink.SetPdfTarget(pdf, view.PaperWidth, view.PaperHeight);
            // A PDF file is the page itself, drawn straight: vectors and text.
            printed = PrintPages(view, sink, dialog.Options(), pdf.empty() && (!s || s->PrintByBmp));
            if (!pdf.empty()) {
                // The target is reset right after a PDF run, so the dialog's next print goes to
                // the printer unless a file is chosen again.
                sink.SetPdfTarget(std::string(), 0.0, 0.0); // the printer again for the next run
                if (!printed)
                    MessageById(mbOK, 1043, "\n" + pdf, mkError);
            }
        }
    }
    // These resets run after cancelled and failed runs too, leaving the view in screen output
    // before it is redrawn.
    view.OutputInColor = false;
    view.OutputKind = 0;
    view.GoToPage(page);
    view.Zoom = zoom;
    view.ShowGrid = grid;
    view.OutCanvas = canvas;
    view.RedrawPage();
    if (printed && !pdf.empty())
        view.SetStatusText(GetStringById(sidFileWrittenTo) + pdf);
    return printed;
}

void btnPrintClick(QWidget* parent) {
    TMainControl* view = MainControl();
    if (!view)
        return;
    QPrinter& printer = MainPrinter();
    // PaperOri 0 is portrait; any other value prints landscape.
    printer.setPageOrientation(view->PaperOri == 0 ? QPageLayout::Portrait : QPageLayout::Landscape);
    TQPrinterSink sink(printer);
    RunPrintCommand(*view, PrintDialog(parent), sink, [](TfrmPrint& d) { return d.exec(); });
}

bool PrintScoreOnPrinter() {
    TMainControl* view = MainControl();
    if (!view)
        return false;
    // Without an installed printer, message 2226 is shown instead and nothing is printed.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        MessageById(mbOK, 2226, "", mkInformation);
        return false;
    }
    QPrinter& printer = MainPrinter();
    // This path always prints portrait, unlike btnPrintClick, which follows the score's
    // orientation.
    printer.setPageOrientation(QPageLayout::Portrait);
    const decltype(view->Zoom) zoom = view->Zoom;
    const int page = view->CurPage;
    TCanvas* canvas = view->OutCanvas;
    TQPrinterSink sink(printer);
    const bool ok = PrintScore(*view, sink);
    // Page, zoom and canvas are put back after printing, whether it succeeded or not; the grid
    // setting is not saved or restored here.
    view->GoToPage(page);
    view->Zoom = zoom;
    view->OutCanvas = canvas;
    view->RedrawPage();
    return ok;
}

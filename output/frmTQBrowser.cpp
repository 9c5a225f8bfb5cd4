/*
 * Lists the ".mus" scores of one folder in a three-column grid and opens the chosen one in the
 * main window. FillList reads the folder, loads each score into a single score holder that is
 * never shown, and writes the score's title and page count beside its file name. OK or a
 * double-click goes through OpenCurrent, which opens the file and accepts the dialog.
 * mitBrowserClick seeds the folder from the settings before running the dialog and writes it back
 * afterwards.
 */
#include "output/frmTQBrowser.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "lang/modTQMainSettings.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "edit/modTQMainControl.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// With no language loaded this gives an empty string, so the header labels are blank.
std::string Text(int id) { return Language ? Language->GetString(id) : std::string(); }

} // namespace

TfrmBrowser::TfrmBrowser(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBrowser"));
    SetTag(this, 260);
    setWindowTitle(QStringLiteral("Score Browser"));
    resize(620, 420);
    edtBrowserDir = new QLineEdit(this);
    edtBrowserDir->setObjectName(QStringLiteral("edtBrowserDir"));
    btnEdit = new QPushButton(QStringLiteral("New Dir ..."), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    SetTag(btnEdit, sidChooseFolder);
    grdBookMain = new QTableWidget(1, 3, this);
    grdBookMain->setObjectName(QStringLiteral("grdBookMain"));
    grdBookMain->verticalHeader()->setVisible(false);
    grdBookMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBookMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBookMain->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f = grdBookMain->font();
    f.setFamily(QStringLiteral("SimSun"));
    grdBookMain->setFont(f);
    // Watching the viewport lets a scroll bar that appears or disappears refit the columns.
    grdBookMain->viewport()->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    SetTag(BitBtn1, 1009);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    SetTag(BitBtn2, 1010);

    auto* top = new QHBoxLayout;
    top->addWidget(edtBrowserDir, 1);
    top->addWidget(btnEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(grdBookMain, 1);
    all->addLayout(buttons);

    grdBookMain->setHorizontalHeaderLabels({Q(Text(1503)), Q(Text(1013)), Q(Text(1222))});
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { OpenCurrent(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdBookMain, &QTableWidget::cellDoubleClicked, this, [this] { OpenCurrent(); });
    // The chooser returns an empty path on cancel, which btnEditClick takes as "keep the folder".
    OnSelectDirectory = [this](const std::string& start) {
        return QFileDialog::getExistingDirectory(this, QString(), Q(start)).toStdString();
    };
}

// The list is rebuilt on each show, so the folder set before showing, as mitBrowserClick does, is
// the one listed.
void TfrmBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Language)
        Language->SetLanguage(this);
    FillList();
    FormResize();
}

void TfrmBrowser::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmBrowser::FormResize() {
    // The columns share the grid's visible width, which leaves out a vertical
    // scroll bar while one shows: the last column (pages) is never behind it.
    const int w = grdBookMain->viewport()->width();
    // For w = 600: h = 308, column 1 gets 600 - 308 - 40 = 252 and pages 40, which fills the
    // width. For w = 50, column 1 is held at its minimum of 20.
    const int h = (w + 16) / 2;
    grdBookMain->setColumnWidth(0, h);
    grdBookMain->setColumnWidth(1, std::max(20, w - h - 40));
    grdBookMain->setColumnWidth(2, 40);
}

bool TfrmBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdBookMain->viewport() && event->type() == QEvent::Resize)
        FormResize(); // a scroll bar came or went
    return QDialog::eventFilter(watched, event);
}

void TfrmBrowser::FillList() {
    namespace fs = std::filesystem;
    // An empty or unreadable folder leaves one blank row. OpenCurrent ignores that row because its
    // file cell is empty.
    grdBookMain->setRowCount(1);
    for (int c = 0; c < 3; ++c)
        grdBookMain->setItem(0, c, new QTableWidgetItem(QString()));
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code form stops the loop on a read error instead of throwing; names already
    // gathered are still listed.
    for (fs::directory_iterator it(edtBrowserDir->text().toStdString(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        if (SameText(ExtractFileExt(name), ".mus"))
            names.push_back(name);
    }
    // Rows are ordered by the file names' character values.
    std::sort(names.begin(), names.end());
    // One holder is reused for every file; only its state after each OpenScore is read.
    TMainControl holder;
    const std::string folder = IncludeTrailingSeparator(edtBrowserDir->text().toStdString());
    int n = 0;
    for (const std::string& name : names) {
        ++n;
        if (grdBookMain->rowCount() < n)
            grdBookMain->setRowCount(n);
        grdBookMain->setItem(n - 1, 1, new QTableWidgetItem(Q(name)));
        grdBookMain->setItem(n - 1, 0, new QTableWidgetItem(QString()));
        grdBookMain->setItem(n - 1, 2, new QTableWidgetItem(QString()));
        // A score that fails to open keeps a row with its file name but a blank title and page
        // count, and it can still be opened.
        if (holder.OpenScore(folder + name, &holder, true)) {
            TMusic entry;
            entry.FileName = folder + name;
            GetMusicTitle(holder, entry);
            grdBookMain->item(n - 1, 0)->setText(
                Q(DecodeForDisplay(entry.Title, entry.TitleCharset).value_or(entry.Title)));
            grdBookMain->item(n - 1, 2)->setText(QString::number(holder.PageCount));
        }
    }
}

void TfrmBrowser::btnEditClick() {
    const std::string chosen = OnSelectDirectory ? OnSelectDirectory(edtBrowserDir->text().toStdString()) : "";
    if (chosen.empty())
        return;
    edtBrowserDir->setText(Q(chosen));
    FillList();
}

void TfrmBrowser::OpenCurrent() {
    // With no current row (-1), the first row is used.
    const int row = std::max(0, grdBookMain->currentRow());
    const QTableWidgetItem* item = grdBookMain->item(row, 1);
    if (!item || item->text().isEmpty())
        return;
    const std::string path = IncludeTrailingSeparator(edtBrowserDir->text().toStdString()) + item->text().toStdString();
    // A file removed since the list was filled is ignored and the dialog stays open.
    if (!FileExists(path))
        return;
    // The dialog accepts even when there is no main control to open the file in.
    if (TMainControl* mv = MainControl())
        mv->OpenFromPath(path);
    accept();
}

// Callers can pass exec to run the dialog their own way; otherwise it runs modally. The folder is
// saved back whether the dialog was accepted or cancelled.
void mitBrowserClick(QWidget* parent, const std::function<int(TfrmBrowser&)>& exec) {
    TMainSettings* settings = MainSettings();
    TfrmBrowser browser(parent);
    browser.edtBrowserDir->setText(Q(settings ? settings->CurFileFolder : std::string()));
    if (exec)
        exec(browser);
    else
        browser.exec();
    if (settings)
        settings->CurFileFolder = browser.edtBrowserDir->text().toStdString();
}

/*
 * A window that edits a music book: an ordered list of score entries (Musics), a book title, and a
 * title-page file. The book is saved to and read from a book file and printed through a
 * TfrmPrintBook dialog. Every edit changes Musics, marks the book modified and calls FillGrid. The
 * table's delegate paints each cell from Musics through BookCellLook, with the start pages from
 * BookStartPages. Methods count entries from 1 while table rows count from 0. The choosers and the
 * print sink are std::function members set by SetDefaultChoosers, and one window is shared through
 * BookWindow.
 */
#include "output/frmTQBook.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "lang/modTQHistory.h"
#include "lang/frmTQUiUtil.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQMainSettings.h"
#include "lang/modTQStringIds.h"
#include "output/frmTQPrint.h"
#include "palettes/frmTQMusicTitle.h"
#include "output/frmTQPrintBook.h"
#include "model/modTQMainScore.h"
#include "output/modTQBookFile.h"
#include "output/modTQPrint.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "edit/modTQMainControl.h"

namespace {

// This question is asked before unsaved changes would be lost. In ReadBook, btnNewBookClick and
// FormCloseQuery, any answer but Yes keeps the current book.
constexpr int kBookModifiedQuestionId = 1055;
// Colours are in the 0x00BBGGRR order that ToQColor splits. kNavy (0x800000) is blue 0x80, green
// 0, red 0.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kNavy = 0x800000;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// Gives an empty string while no language is loaded.
std::string Text(int id) { return Language ? Language->GetString(id) : std::string(); }

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string MusicFolder() {
    const TMainSettings* s = MainSettings();
    return s ? s->MusicFolder : std::string();
}

// Text typed by the user as bytes of a charset: the given one when it can hold
// the text, else the Chinese code page.
std::pair<std::string, int> EncodeTitle(const std::string& utf8, int charset) {
    // The entry's own charset is tried first and the Chinese code page second. Empty bytes mean
    // neither can hold the text; callers get back the charset they passed.
    if (auto bytes = EncodeFromUserInput(utf8, charset))
        return {*bytes, charset};
    if (auto bytes = EncodeFromUserInput(utf8, csGB2312))
        return {*bytes, csGB2312};
    return {std::string(), charset};
}

// A filter of the string table ("description|pattern|..." pairs) as the file
// dialog takes it: one entry per pair, its pattern in the description.
QString DialogFilter(int id) {
    // Example: "Scores (x)|*.a;*.b" becomes "Scores (*.a *.b)". A description without a pattern
    // after it is dropped, and entries are joined by ";;".
    const QStringList parts = Q(Text(id)).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1].trimmed();
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i].split(QLatin1Char('(')).first().trimmed() + QStringLiteral(" (") + pattern +
                       QStringLiteral(")");
    }
    return filters.join(QStringLiteral(";;"));
}

std::string DecodeTitle(const std::string& bytes, int charset) {
    // Bytes that cannot be decoded are shown as they are.
    return DecodeForDisplay(bytes, charset).value_or(bytes);
}

// Paints the list by the rules of BookCellLook.
class TBookDelegate : public QStyledItemDelegate {
public:
    // book_ is not owned; the window is the delegate's parent and outlives it.
    explicit TBookDelegate(TfrmBook* book) : QStyledItemDelegate(book), book_(book) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Table rows count from 0 and BookCellLook counts from 1.
        const int row = index.row() + 1; // the header row is the view's own
        const int col = index.column();
        // The blank row of an empty book, and any row past the list, are painted the standard way.
        if (book_->Musics.empty() || row > static_cast<int>(book_->Musics.size())) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const TBookCellLook look = BookCellLook(book_->Musics, row, col);
        const QRect r = option.rect;
        p->save();
        // Selected rows are filled in a lightened highlight rather than the standard selection
        // colour.
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, option.palette.highlight().color().lighter(160));
        p->setClipRect(r);
        p->setPen(ToQColor(look.Color));
        // The check box is drawn by hand: a square from 3 to 14 px, crossed when checked, with the
        // text shifted 18 px right. grdBookMainMouseUp toggles it.
        if (look.CheckBox) {
            p->drawText(QRect(r.left() + 18, r.top() + 2, r.width() - 18, r.height() - 2),
                        Qt::AlignLeft | Qt::AlignTop, Q(look.Text));
            p->setPen(Qt::black);
            p->drawRect(QRect(QPoint(r.left() + 3, r.top() + 4), QPoint(r.left() + 14, r.top() + 15)));
            if (look.Checked) {
                p->drawLine(r.left() + 3, r.top() + 4, r.left() + 14, r.top() + 15);
                p->drawLine(r.left() + 3, r.top() + 14, r.left() + 14, r.top() + 3);
            }
        } else {
            p->drawText(QRect(r.left() + 3, r.top() + 2, r.width() - 3, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                        Q(look.Text));
        }
        p->restore();
        // The red line is drawn after restore, so it is not clipped to the cell and runs across
        // the whole viewport under the row.
        if (look.RedLine) {
            p->save();
            p->setPen(Qt::red);
            const QWidget* viewport = option.widget;
            p->drawLine(0, r.bottom(), viewport ? viewport->width() : r.right(), r.bottom());
            p->restore();
        }
    }

private:
    TfrmBook* book_;
};

} // namespace

TBookCellLook BookCellLook(const std::vector<TMusic>& musics, int row, int col) {
    TBookCellLook look;
    // Rows count from 1; a row outside the list gets the default look.
    if (row < 1 || row > static_cast<int>(musics.size()))
        return look;
    const std::vector<int> starts = BookStartPages(musics);
    const TMusic& m = musics[static_cast<std::size_t>(row - 1)];
    const int start = starts[static_cast<std::size_t>(row - 1)];
    // A missing file turns the row red.
    if (!m.Exists)
        look.Color = kRed;
    switch (col) {
    case 0: look.Text = std::to_string(row); break;
    case 1:
        // The title column returns early, so it never turns navy and always shows its check box.
        look.Text = DecodeTitle(m.Title, m.TitleCharset);
        look.CheckBox = true;
        look.Checked = m.Selected;
        return look;
    case 2: look.Text = m.FileName; break;
    case 3:
        // Under rows 24 and 51 a red line is drawn across the table.
        look.RedLine = row == 24 || row == 51;
        if (!m.Exists) {
            look.Text = "Not Exist";
            return look;
        }
        look.Text = std::to_string(start);
        break;
    case 4: look.Text = std::to_string(m.PageCount); break;
    default: return look;
    }
    // Navy is decided last, so it overrides red in columns 0, 2 and 3 and in column 4 of a missing
    // entry. Example: start page 4 with 2 pages gives navy; start page 3 does not.
    if (start % 2 == 0 && m.PageCount % 2 == 0)
        look.Color = kNavy;
    return look;
}

TfrmBook::TfrmBook(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmBook"));
    SetTag(this, 1200);
    setWindowTitle(QStringLiteral("Music Book"));
    resize(760, 520);
    // Escape closes the window as it closes the program's dialogs.
    CloseOnEscape(this);

    auto* titleLabel = new QLabel(QStringLiteral("Book title:"), this);
    SetTag(titleLabel, 1215);
    edtBookTitle = new QLineEdit(this);
    edtBookTitle->setObjectName(QStringLiteral("edtBookTitle"));
    auto* titlePageLabel = new QLabel(QStringLiteral("Title page:"), this);
    SetTag(titlePageLabel, 1216);
    edtTitlePage = new QLineEdit(this);
    edtTitlePage->setObjectName(QStringLiteral("edtTitlePage"));
    lblBookLocation = new QLabel(this);
    lblBookLocation->setObjectName(QStringLiteral("lblBookLocation"));

    // One row and five columns: number, title, file, start page and pages, as in BookCellLook. The
    // cells are not editable; every change goes through Musics.
    grdBookMain = new QTableWidget(1, 5, this);
    grdBookMain->setObjectName(QStringLiteral("grdBookMain"));
    grdBookMain->verticalHeader()->setVisible(false);
    grdBookMain->verticalHeader()->setDefaultSectionSize(20);
    grdBookMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBookMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBookMain->setSelectionMode(QAbstractItemView::SingleSelection);
    grdBookMain->setItemDelegate(new TBookDelegate(this));
    grdBookMain->setColumnWidth(0, 42);
    // The viewport's filter handles presses, drags, the check box and resizes; the table's own
    // filter handles the Insert and Delete keys.
    grdBookMain->viewport()->installEventFilter(this);
    grdBookMain->installEventFilter(this);

    const auto button = [this](const char* name, const char* text, int tag) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        SetTag(b, tag);
        return b;
    };
    btnNewBook = button("btnNewBook", "New Book", 1201);
    btnOpenBook = new QToolButton(this);
    btnOpenBook->setObjectName(QStringLiteral("btnOpenBook"));
    btnOpenBook->setText(QStringLiteral("Open Book"));
    SetTag(btnOpenBook, 1202);
    // The history menu drops down from Open Book, while a click on the button itself opens the
    // file chooser.
    munHistFile = new QMenu(btnOpenBook);
    btnOpenBook->setMenu(munHistFile);
    btnOpenBook->setPopupMode(QToolButton::MenuButtonPopup);
    btnSaveBook = button("btnSaveBook", "Save Book", 1203);
    btnSaveBookAs = button("btnSaveBookAs", "Save Book As", 1204);
    btnPrintBook = button("btnPrintBook", "Print Book", 1205);
    btnOpenMusic = button("btnOpenMusic", "Open Music", 1206);
    btnAddMusic = button("btnAddMusic", "Add Music", 1207);
    btnDeleteMusic = button("btnDeleteMusic", "Delete Music", 1208);
    btnMoveUp = button("btnMoveUp", "Move Up", 1209);
    btnMoveDown = button("btnMoveDown", "Move Down", 1210);
    btnChangeTitle = button("btnChangeTitle", "Change Title", 1211);
    btnChangeLocation = button("btnChangeLocation", "Change Location", 1212);
    btnAddTitlePage = button("btnAddTitlePage", "...", 1213);

    auto* top = new QHBoxLayout;
    top->addWidget(titleLabel);
    top->addWidget(edtBookTitle, 1);
    top->addWidget(titlePageLabel);
    top->addWidget(edtTitlePage, 1);
    top->addWidget(btnAddTitlePage);
    auto* files = new QHBoxLayout;
    files->addWidget(btnNewBook);
    files->addWidget(btnOpenBook);
    files->addWidget(btnSaveBook);
    files->addWidget(btnSaveBookAs);
    files->addWidget(btnPrintBook);
    files->addStretch(1);
    auto* entries = new QHBoxLayout;
    for (QPushButton* b : {btnOpenMusic, btnAddMusic, btnDeleteMusic, btnMoveUp, btnMoveDown, btnChangeTitle,
                           btnChangeLocation})
        entries->addWidget(b);
    entries->addStretch(1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(files);
    all->addWidget(lblBookLocation);
    all->addWidget(grdBookMain, 1);
    all->addLayout(entries);

    ConnectControls();

    // The file choosers; tests replace them.
    SetDefaultChoosers();

    const TMainSettings* s = MainSettings();
    // The history keeps as many files as the settings say, or 6 without settings. Each change to
    // it rebuilds the menu.
    History = std::make_unique<THistory>(s ? s->HistoryFileNo : 6, "TQBookHistory");
    History->OnChanged = [this] { ShowHistory(); };
    ShowHistory();
    // Save starts disabled. FillGrid(0, 1) on the empty list shows one blank row and disables the
    // entry buttons, and Save As waits for a book to be read or music to be added.
    SetBookModified(false);
    ResetDialogFolders();
    FillGrid(0, 1);
    btnSaveBookAs->setEnabled(false);
}

// The buttons', title's and grid's handlers.
void TfrmBook::ConnectControls() {
    connect(btnNewBook, &QPushButton::clicked, this, [this] { btnNewBookClick(); });
    connect(btnOpenBook, &QToolButton::clicked, this, [this] { btnOpenBookClick(); });
    connect(btnSaveBook, &QPushButton::clicked, this, [this] { btnSaveBookClick(); });
    connect(btnSaveBookAs, &QPushButton::clicked, this, [this] { btnSaveBookAsClick(); });
    connect(btnPrintBook, &QPushButton::clicked, this, [this] { btnPrintBookClick(); });
    connect(btnOpenMusic, &QPushButton::clicked, this, [this] { btnOpenMusicClick(); });
    connect(btnAddMusic, &QPushButton::clicked, this, [this] { btnAddMusicClick(); });
    connect(btnDeleteMusic, &QPushButton::clicked, this, [this] { btnDeleteMusicClick(); });
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { btnMoveUpClick(); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { btnMoveDownClick(); });
    connect(btnChangeTitle, &QPushButton::clicked, this, [this] { ChangeMusicTitle(); });
    connect(btnChangeLocation, &QPushButton::clicked, this, [this] { ChangeMusicLocation(); });
    connect(btnAddTitlePage, &QPushButton::clicked, this, [this] { btnAddTitlePageClick(); });
    connect(edtBookTitle, &QLineEdit::textEdited, this, [this] { SetBookModified(true); });
    // Table rows count from 0, so 1 is added to match the methods' rows.
    connect(grdBookMain, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { grdBookMainDblClick(r + 1, c); });
}

// The file and title choosers and the printer the window asks by default.
void TfrmBook::SetDefaultChoosers() {
    // Each chooser has the caption Text(tag) and the filter of string tag + 1. It returns an empty
    // string when cancelled.
    const auto openOne = [this](int tag, bool save) {
        return [this, tag, save](const std::string& start) {
            QFileDialog d(this, Q(Text(tag)), Q(start));
            d.setNameFilter(DialogFilter(tag + 1));
            if (save) {
                d.setAcceptMode(QFileDialog::AcceptSave);
                // The dialog's own overwrite question is turned off; Language->ConfirmOverwrite
                // asks instead, and without a language nothing is asked.
                d.setOption(QFileDialog::DontConfirmOverwrite, true);
            } else {
                d.setFileMode(QFileDialog::ExistingFile);
            }
            if (Language)
                Language->LocaliseFileDialog(&d, save);
            // A cancelled dialog, or no file chosen, yields an empty string.
            if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
                return std::string();
            if (save && Language && !Language->ConfirmOverwrite(&d))
                return std::string();
            return S(d.selectedFiles().front());
        };
    };
    OnAskOpenBook = openOne(1225, false);
    OnAskSaveBook = openOne(1227, true);
    OnAskChangeDir = openOne(1223, false);
    OnAskTitlePage = openOne(1231, false);
    // Several files may be chosen; cancelling gives an empty list.
    OnAskAddMusic = [this](const std::string& start) {
        QFileDialog d(this, Q(Text(1229)), Q(start));
        d.setFileMode(QFileDialog::ExistingFiles);
        d.setNameFilter(DialogFilter(1230));
        if (Language)
            Language->LocaliseFileDialog(&d, false);
        std::vector<std::string> files;
        if (d.exec() == QDialog::Accepted)
            for (const QString& f : d.selectedFiles())
                files.push_back(S(f));
        return files;
    };
    // nullopt when the title dialog is cancelled; otherwise the edited text, untrimmed.
    OnAskMusicTitle = [this](const std::string& title) -> std::optional<std::string> {
        std::string text = title;
        if (!AskMusicTitle(this, text))
            return std::nullopt;
        return text;
    };
    // By default books print to the main printer.
    MakePrintSink = []() -> std::unique_ptr<TPrintSink> { return std::make_unique<TQPrinterSink>(MainPrinter()); };
}

TfrmBook::~TfrmBook() = default;

void TfrmBook::ShowHistory() {
    // The menu is rebuilt from scratch, with only the visible entries.
    munHistFile->clear();
    for (int i = 0; i < History->Capacity(); ++i) {
        if (!History->EntryVisible(i))
            continue;
        const std::string caption = History->Caption(i);
        // Each action keeps its own copy of the caption.
        munHistFile->addAction(Q(caption), this, [this, caption] { OpenBookFromHistoryItem(caption); });
    }
}

void TfrmBook::ResetDialogFolders() { DialogFolder = MusicFolder(); }

// The label holds the book's path; it is empty while the book has never been saved or read.
std::string TfrmBook::BookLocation() const { return S(lblBookLocation->text()); }

void TfrmBook::SetBookModified(bool modified) {
    BookModified = modified;
    // Save is enabled only while there are changes; FillGrid applies the same rule and also needs
    // entries.
    btnSaveBook->setEnabled(modified);
}

void TfrmBook::AddMusicFile(const std::string& path, TMainControl& holder) {
    // A missing file is skipped without a message.
    if (!FileExists(path))
        return;
    TMusic m;
    m.FileName = path;
    // The same holder is passed through, so one TMainControl serves a whole batch of files.
    RefreshMusic(m, holder);
    Musics.push_back(m);
    SetBookModified(true);
}

// Rewrites the items of the entries first..last - 1 (counted from 0); a last of -1, or past the
// end, means to the end. FillGrid(row - 1, row) refreshes one entry only. The row count always
// becomes the entry count, so surplus rows are dropped.
void TfrmBook::FillGrid(int first, int last) {
    const int count = static_cast<int>(Musics.size());
    const bool any = count > 0;
    if (!any) {
        // An empty book keeps one blank row.
        grdBookMain->setRowCount(1);
        for (int c = 0; c < 5; ++c)
            grdBookMain->setItem(0, c, new QTableWidgetItem(QString()));
    } else {
        if (last == -1 || last > count)
            last = count;
        grdBookMain->setRowCount(count);
        const std::vector<int> starts = BookStartPages(Musics);
        for (int i = std::max(0, first); i < last; ++i) {
            const TMusic& m = Musics[static_cast<std::size_t>(i)];
            grdBookMain->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
            grdBookMain->setItem(i, 1, new QTableWidgetItem(Q(DecodeTitle(m.Title, m.TitleCharset))));
            grdBookMain->setItem(i, 2, new QTableWidgetItem(Q(m.FileName)));
            // These items are not what shows: with entries present, the delegate paints every cell
            // from Musics.
            grdBookMain->setItem(i, 3, new QTableWidgetItem(QString::number(starts[static_cast<std::size_t>(i)])));
            grdBookMain->setItem(i, 4, new QTableWidgetItem(QString::number(m.PageCount)));
        }
    }
    // Every one of these buttons needs entries, and Save also needs changes.
    for (QPushButton* b : {btnSaveBook, btnPrintBook, btnDeleteMusic, btnMoveUp, btnMoveDown, btnChangeTitle,
                           btnChangeLocation})
        b->setEnabled(any && (b != btnSaveBook || BookModified));
    grdBookMain->viewport()->update();
}

int TfrmBook::CurrentRow() const {
    // Rows count from 1, and 0 means there are no entries. With no current table row this gives 1,
    // and it is clamped to the entry count.
    if (Musics.empty())
        return 0;
    const int r = grdBookMain->currentRow();
    return r < 0 ? 1 : std::min(r + 1, static_cast<int>(Musics.size()));
}

void TfrmBook::SetCurrentRow(int row) {
    if (row >= 1 && row <= static_cast<int>(Musics.size()))
        grdBookMain->setCurrentCell(row - 1, std::max(0, grdBookMain->currentColumn()));
}

void TfrmBook::ChangeMusicTitle() {
    const int row = CurrentRow();
    if (row == 0 || !OnAskMusicTitle)
        return;
    TMusic& m = Musics[static_cast<std::size_t>(row - 1)];
    const auto answer = OnAskMusicTitle(DecodeTitle(m.Title, m.TitleCharset));
    if (!answer)
        return;
    // An empty trimmed answer keeps the old title but still marks the book modified.
    const std::string trimmed = S(Q(*answer).trimmed());
    if (!trimmed.empty()) {
        auto [bytes, charset] = EncodeTitle(trimmed, m.TitleCharset);
        // A title that neither charset can hold leaves the old bytes and charset.
        if (!bytes.empty()) {
            m.Title = bytes;
            m.TitleCharset = charset;
        }
        FillGrid(row - 1, row);
    }
    SetBookModified(true);
}

void TfrmBook::ChangeMusicLocation() {
    const int row = CurrentRow();
    if (row == 0 || !OnAskChangeDir)
        return;
    TMusic& m = Musics[static_cast<std::size_t>(row - 1)];
    const std::string chosen = OnAskChangeDir(m.FileName);
    if (chosen.empty())
        return;
    m.FileName = chosen;
    {
        // The holder is scoped so that it is destroyed before the table is filled.
        TMainControl holder;
        RefreshMusic(m, holder);
    }
    // The whole table is refilled, because a new page count moves the start pages of every later
    // entry.
    FillGrid(0, -1);
    SetBookModified(true);
}

bool TfrmBook::WriteBook(const std::string& path) {
    TBook book;
    // The typed title is encoded in the charset of the book last read, falling back to the Chinese
    // code page.
    auto [title, charset] = EncodeTitle(S(edtBookTitle->text()), BookTitleCharset);
    book.Title = title;
    book.TitleCharset = charset;
    book.TitlePage = S(edtTitlePage->text());
    book.Musics = Musics;
    // On failure nothing changes: the book stays modified and the label keeps the old path.
    if (!WriteBookFile(path, book))
        return false;
    lblBookLocation->setText(Q(path));
    // The path "Untitled" never enters the history.
    if (path != "Untitled" && History)
        History->AddFile(path);
    SetBookModified(false);
    return true;
}

bool TfrmBook::ReadBook(const std::string& path) {
    if (BookModified && MessageById(mbYesNoCancel, kBookModifiedQuestionId, "", mkWarning) != mrYes)
        return false;
    TBook book;
    // A non-zero result is a failure; the open book is left as it was.
    if (ReadBookFile(path, book) != 0)
        return false;
    {
        TMainControl holder;
        for (TMusic& m : book.Musics)
            RefreshMusic(m, holder);
    }
    lblBookLocation->setText(Q(path));
    BookTitleCharset = book.TitleCharset;
    edtBookTitle->setText(Q(DecodeTitle(book.Title, book.TitleCharset)));
    // A Chinese title is shown in the main window's Chinese font. Other charsets leave the font as
    // it is.
    if (book.TitleCharset == csGB2312 && frmMainTQ) {
        // the main window's Chinese font
        QFont f = edtBookTitle->font();
        f.setFamily(Q(DecodeTitle(frmMainTQ->ChineseFontName, frmMainTQ->ChineseFontCharset)));
        edtBookTitle->setFont(f);
    }
    edtTitlePage->setText(Q(book.TitlePage));
    // The entries are moved in only after every one has been refreshed.
    Musics = std::move(book.Musics);
    FillGrid(0, -1);
    if (path != "Untitled" && History)
        History->AddFile(path);
    SetBookModified(false);
    btnSaveBookAs->setEnabled(true);
    FormResize();
    setWindowTitle(Q(Text(1200)) + QStringLiteral(" - ") + Q(path));
    return true;
}

void TfrmBook::OpenBookFromHistoryItem(const std::string& caption) {
    const std::string path = HistoryCaptionPath(caption);
    // A history entry whose file has gone does nothing.
    if (FileExists(path))
        ReadBook(path);
}

void TfrmBook::FormResize() {
    // The columns share the grid's visible width, which leaves out a vertical
    // scroll bar while one shows: the last column (pages) is never behind it.
    const int w = grdBookMain->viewport()->width();
    // The columns add up to the width w: 42 + u + 2u + 70 + (w - 3u - 112). Example: w = 782 gives
    // u = 200 and widths 42, 200, 400, 70 and 70. Each flexible column is at least 20.
    const int u = (w - 182) / 3;
    grdBookMain->setColumnWidth(1, std::max(20, u));
    grdBookMain->setColumnWidth(2, std::max(20, 2 * u));
    grdBookMain->setColumnWidth(3, 70);
    grdBookMain->setColumnWidth(4, std::max(20, w - 3 * u - 112));
}

void TfrmBook::btnNewBookClick() {
    if (BookModified && MessageById(mbYesNoCancel, kBookModifiedQuestionId, "", mkWarning) != mrYes)
        return;
    edtBookTitle->clear();
    // 0 is the default charset used for the next title encoding.
    BookTitleCharset = 0;
    edtTitlePage->clear();
    lblBookLocation->clear();
    Musics.clear();
    // The table is reset to its single blank row, and the entry buttons are disabled.
    FillGrid(0, 1);
    SetBookModified(false);
    btnSaveBookAs->setEnabled(false);
    FormResize();
}

void TfrmBook::btnOpenBookClick() {
    // The chooser starts at the book's own path, or at the music folder for a new book.
    const std::string start = BookLocation().empty() ? DialogFolder : BookLocation();
    const std::string chosen = OnAskOpenBook ? OnAskOpenBook(start) : std::string();
    if (!chosen.empty())
        ReadBook(chosen);
}

void TfrmBook::btnSaveBookClick() {
    // A book that has never been saved goes through Save As.
    if (!BookLocation().empty())
        WriteBook(BookLocation());
    else
        btnSaveBookAsClick();
}

void TfrmBook::btnSaveBookAsClick() {
    const std::string start = BookLocation().empty() ? DialogFolder : BookLocation();
    const std::string chosen = OnAskSaveBook ? OnAskSaveBook(start) : std::string();
    if (!chosen.empty())
        WriteBook(BookFileNameWithExtension(chosen));
}

TfrmPrintBook* TfrmBook::PrintBookDialog() {
    // The dialog is created once, owned by this window, and reused for every print.
    if (!printBook_) {
        printBook_ = new TfrmPrintBook(this);
        printBook_->OnPrintBook = [this](TfrmPrintBook& d) { PrintBookRun(d); };
        printBook_->IsPrinting = [this] { return Printing; };
    }
    return printBook_;
}

void TfrmBook::btnPrintBookClick() {
    TfrmPrintBook* d = PrintBookDialog();
    const std::string titlePage = S(edtTitlePage->text());
    // The title page is offered only when its path names an existing file.
    d->chkIncTitlePage->setChecked(!titlePage.empty() && FileExists(titlePage));
    d->exec();
}

void TfrmBook::PrintBookRun(TfrmPrintBook& dialog) {
    // While Printing is set, FormCloseQuery refuses to close the window, and Open Book is disabled
    // so no other book can replace Musics mid-run.
    Printing = true;
    btnOpenBook->setEnabled(false);
    TBookPrintOptions options = dialog.Options();
    options.CurrentRow = CurrentRow();
    TBookPrintRun run;
    run.InColor = dialog.InColor();
    run.TitleOnBottom = dialog.TitleOnBottom();
    run.FileNameOnTop = dialog.FileNameOnTop();
    run.BookTitle = edtBookTitle->text().trimmed().toStdString();
    if (Language && !Language->GetString(sidBookContents).empty())
        run.ContentsWord = Language->GetString(sidBookContents);
    // Polling events keeps the window live and lets the dialog's cancel button set
    // CancelPrintRequest. Both lambdas hold the dialog by reference and live only as long as this
    // run.
    run.Cancelled = [&dialog] {
        QApplication::processEvents();
        return dialog.CancelPrintRequest;
    };
    run.Progress = [&dialog](int value) { dialog.prgPrintBook->setValue(value); };
    std::unique_ptr<TPrintSink> sink = MakePrintSink ? MakePrintSink() : nullptr;
    // Into one PDF file when asked (always with no printer installed).
    const bool toPdf = sink && sink->CanPrintToFile() && dialog.chkPrintToPdf->isChecked();
    const std::string pdf = toPdf ? AskPdfTarget(dialog.OnAskPdfFile) : std::string();
    // An empty PDF path (the chooser was cancelled) skips printing.
    if (sink && (!toPdf || !pdf.empty())) {
        const TMainControl* view = MainControl();
        if (toPdf)
            sink->SetPdfTarget(pdf, view ? view->PaperWidth : 0.0, view ? view->PaperHeight : 0.0);
        const int printed = PrintBook(Musics, options, run, *sink);
        if (toPdf) {
            sink->SetPdfTarget(std::string(), 0.0, 0.0); // the printer again for the next run
            // A PDF run that printed nothing without being cancelled reports an error naming the
            // file.
            if (printed <= 0 && !dialog.CancelPrintRequest)
                MessageById(mbOK, 1043, "\n" + pdf, mkError);
        }
    }
    btnOpenBook->setEnabled(true);
    Printing = false;
}

void TfrmBook::btnOpenMusicClick() {
    const int row = CurrentRow();
    if (row == 0)
        return;
    const std::string file = Musics[static_cast<std::size_t>(row - 1)].FileName;
    // The score opens in the main window only when its file exists.
    if (FileExists(file) && MainControl())
        MainControl()->OpenFromPath(file);
}

void TfrmBook::btnAddMusicClick() {
    const std::vector<std::string> files = OnAskAddMusic ? OnAskAddMusic(DialogFolder) : std::vector<std::string>{};
    if (files.empty())
        return;
    {
        // One holder serves every added file and is destroyed before the table is refilled.
        TMainControl holder;
        for (const std::string& f : files)
            AddMusicFile(f, holder);
    }
    FillGrid(0, -1);
    // Adding music enables Save As even for a book that has never been saved.
    btnSaveBookAs->setEnabled(true);
    FormResize();
}

void TfrmBook::btnDeleteMusicClick() {
    const int row = CurrentRow();
    if (row == 0)
        return;
    // After the erase, CurrentRow clamps a row that is now past the end.
    Musics.erase(Musics.begin() + (row - 1));
    SetBookModified(true);
    FillGrid(0, -1);
    FormResize();
}

void TfrmBook::btnMoveUpClick() {
    const int row = CurrentRow();
    // 0 means there are no entries, and 1 is already the top.
    if (row < 2)
        return;
    std::swap(Musics[static_cast<std::size_t>(row - 1)], Musics[static_cast<std::size_t>(row - 2)]);
    SetBookModified(true);
    FillGrid(0, -1);
    // The selection follows the moved entry.
    SetCurrentRow(row - 1);
}

void TfrmBook::btnMoveDownClick() {
    const int row = CurrentRow();
    // There are no entries, or the current entry is already the last.
    if (row == 0 || row >= static_cast<int>(Musics.size()))
        return;
    std::swap(Musics[static_cast<std::size_t>(row - 1)], Musics[static_cast<std::size_t>(row)]);
    SetBookModified(true);
    FillGrid(0, -1);
    SetCurrentRow(row + 1);
}

void TfrmBook::btnAddTitlePageClick() {
    const std::string chosen = OnAskTitlePage ? OnAskTitlePage(DialogFolder) : std::string();
    if (chosen.empty())
        return;
    SetBookModified(true);
    // Only the path is stored; whether the file exists is checked when printing.
    edtTitlePage->setText(Q(chosen));
}

void TfrmBook::grdBookMainDblClick(int row, int col) {
    JustDblClicked = true;
    SetCurrentRow(row);
    // Column 1 edits the title, column 2 changes the file, and column 3 (start page) opens the
    // score.
    switch (col) {
    case 1: ChangeMusicTitle(); break;
    case 2: ChangeMusicLocation(); break;
    case 3: btnOpenMusicClick(); break;
    default: break;
    }
}

void TfrmBook::grdBookMainMouseUp(int row, int x) {
    const int w0 = grdBookMain->columnWidth(0);
    // Only a release within the 20 px right of column 0's edge toggles an entry, matching the
    // hand-drawn check box. With column 0 at 42 px that is x from 43 to 61.
    if (row < 1 || row > static_cast<int>(Musics.size()) || x <= w0 || x >= w0 + 20)
        return;
    TMusic& m = Musics[static_cast<std::size_t>(row - 1)];
    m.Selected = !m.Selected;
    grdBookMain->viewport()->update();
}

bool TfrmBook::FormCloseQuery() {
    // The window is never closed during a print run.
    if (Printing)
        return false;
    if (BookModified && MessageById(mbYesNoCancel, kBookModifiedQuestionId, "", mkWarning) != mrYes)
        return false;
    return true;
}

void TfrmBook::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The captions are set on every show, so they follow the language loaded at that time.
    grdBookMain->setHorizontalHeaderLabels({Q(Text(1218)), Q(Text(1219)), Q(Text(1220)), Q(Text(1221)), Q(Text(1222))});
    if (Language)
        Language->SetLanguage(this);
    FormResize();
}

void TfrmBook::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Coming to the front ends text entry in the main window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (TMainControl* mv = MainControl(); mv && mv->OnEndTextEntry)
            mv->OnEndTextEntry();
}

void TfrmBook::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmBook::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmBook::eventFilter(QObject* watched, QEvent* event) {
    // The columns are resized whenever the viewport changes size.
    if (watched == grdBookMain->viewport() && event->type() == QEvent::Resize)
        FormResize(); // a scroll bar came or went
    if (watched == grdBookMain->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            JustDblClicked = false;
            const auto* e = static_cast<QMouseEvent*>(event);
            pressPos_ = e->position().toPoint();
            // Only a left press can start a drag; any other button records -1.
            pressRow_ = e->button() == Qt::LeftButton ? grdBookMain->rowAt(pressPos_.y()) : -1;
        }
        if (event->type() == QEvent::MouseMove && pressRow_ >= 0 &&
            pressRow_ < static_cast<int>(Musics.size())) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Once the mouse has moved the drag distance, the entry's file path is dragged as a
            // copy under kBookEntryMimeType.
            if ((e->buttons() & Qt::LeftButton) &&
                (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                const std::string file = Musics[static_cast<std::size_t>(pressRow_)].FileName;
                // Cleared so that one press starts at most one drag, even when the file is missing
                // and no drag starts.
                pressRow_ = -1;
                if (FileExists(file)) {
                    auto* drag = new QDrag(this);
                    auto* mime = new QMimeData;
                    mime->setData(QString::fromLatin1(kBookEntryMimeType), QByteArray::fromStdString(file));
                    drag->setMimeData(mime);
                    drag->exec(Qt::CopyAction);
                    return true;
                }
            }
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const int row = grdBookMain->rowAt(e->position().toPoint().y());
            // Release rows are turned into 1-based entry rows for the check-box toggle.
            if (row >= 0)
                grdBookMainMouseUp(row + 1, e->position().toPoint().x());
        }
    } else if (watched == grdBookMain && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        // Insert adds music and Delete removes the current entry; both keys are consumed.
        if (e->key() == Qt::Key_Insert) {
            btnAddMusicClick();
            return true;
        }
        if (e->key() == Qt::Key_Delete) {
            btnDeleteMusicClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
QPointer<TfrmBook>& TheBookWindow() {
    // The QPointer becomes null when the window is destroyed, so BookWindow then builds a new one.
    static QPointer<TfrmBook> book;
    return book;
}
} // namespace

TfrmBook& BookWindow(QWidget* parent) {
    QPointer<TfrmBook>& book = TheBookWindow();
    // parent is used only when the window is created.
    if (!book)
        book = new TfrmBook(parent);
    return *book;
}

// Null while no window exists; unlike BookWindow, it never creates one.
TfrmBook* ExistingBookWindow() { return TheBookWindow().data(); }

void mitBookClick(QWidget* parent) {
    TfrmBook& book = BookWindow(parent);
    // The window is shown, brought to the front and given focus, whether it was just created or
    // already existed.
    book.show();
    book.raise();
    book.activateWindow();
}

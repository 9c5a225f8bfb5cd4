#include "app/frmTQMain.h"

#include "palettes/frmTQPalettes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStyle>
#include <QProgressBar>
#include <QStatusBar>
#include <QDialog>
#include <QTimer>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <cmath>

#include "app/modTQMain.h"
#include "convert/modTQConvertJ2W.h"
#include "convert/modTQW2JWindow.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "palettes/modTQDynMark.h"
#include "palettes/modTQPaletteHooks.h"
#include "palettes/modTQSpecial.h"
#include "play/modTQPlayState.h"
#include "play/modTQPlayWindow.h"
#include "edit/modTQGrandStaff.h"
#include "play/frmTQPlay.h"
#include "lang/frmTQAbout.h"
#include "lang/frmTQMessage.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQRecovery.h"
#include "model/modTQUndo.h"
#include "model/modTQUtil.h"
#include "model/modTQWorkProgress.h"
#include "output/frmTQBook.h"
#include "output/frmTQBrowser.h"
#include "output/frmTQPrint.h"
#include "output/frmTQSaveImage.h"
#include "play/modTQMIDI.h"
#include "play/modTQPlayState.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQSignals.h"
#include "platform/core/TQStrings.h"
#include "platform/gui/TQGlyphMap.h"
#include "render/modTQCvsDraw.h"
#include "edit/frmTQWestNotes.h"
#include "edit/modTQWestEntry.h"

// The message dialog shared across the program; StartTonquill creates it as a child of the main
// window, and RunTonquill sets the pointer back to null once the event loop has returned.
TfrmMsgYNC* frmMsgYNC = nullptr;

namespace {

// UTF-8 conversions between std::string and QString; the explicit size keeps any embedded zero
// bytes rather than stopping at the first one.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// A small picture for a tool button: a text or a drawn bar line.
QIcon TextIcon(const QString& text) {
    // The icon is a 24 by 24 transparent image. Text of up to two characters ("L1", "|<", "+") is
    // drawn at 15 pixels; anything longer is drawn at 9 pixels so that it fits the square.
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(text.size() > 2 ? 9 : 15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return QIcon(QPixmap::fromImage(img));
}

// kind selects the drawing: 0 to 4 as marked below, and any other value a double bar. A thin line
// runs from y 3 to y 20, a thick line is a filled rectangle 3 pixels wide and 18 high, and repeat
// dots sit at y 9 and y 15 with radius 1.
QIcon BarIcon(int kind) {
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::black);
    auto thin = [&](int x) { p.drawLine(x, 3, x, 20); };
    auto thick = [&](int x) { p.fillRect(x, 3, 3, 18, Qt::black); };
    auto dots = [&](int x) {
        p.drawEllipse(QPoint(x, 9), 1, 1);
        p.drawEllipse(QPoint(x, 15), 1, 1);
    };
    switch (kind) {
    case 0: thin(12); break;                       // single
    case 1: thick(7); thin(13); break;             // begin
    case 2: thin(9); thick(14); break;             // end
    case 3: thick(6); thin(11); dots(16); break;   // repeat begin
    case 4: dots(7); thin(12); thick(15); break;   // repeat end
    default: thin(9); thin(13); break;             // double
    }
    return QIcon(QPixmap::fromImage(img));
}

// Layer images 60 (layer 0) and 61 (layer 1).
QIcon LayerIcon(int image) { return TextIcon(image == 61 ? QStringLiteral("L2") : QStringLiteral("L1")); }

// Adds a menu action with a findable object name and a numeric tag stored through SetTag; the
// caption is the English text until the language code replaces it.
QAction* Item(QMenu* menu, const char* name, const char* caption, int tag, bool checkable = false) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    SetTag(a, tag);
    a->setCheckable(checkable);
    return a;
}

// addWidget gives the bar a QAction that stands for the button. SplitToolBars collects these
// actions, and ArrangeInBars moves them between bar rows.
QToolButton* Button(QToolBar* bar, const char* name, const QIcon& icon, const char* hint, int tag) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    SetTag(b, tag);
    bar->addWidget(b);
    return b;
}

// A button whose face is a short text drawn as its picture; the text stays
// readable as the property "FaceText" (a face is seen in every language).
QToolButton* Button(QToolBar* bar, const char* name, const QString& face, const char* hint, int tag) {
    QToolButton* b = Button(bar, name, TextIcon(face), hint, tag);
    // The face text is kept because the icon itself holds only pixels and cannot be read back as a
    // string.
    b->setProperty("FaceText", face);
    return b;
}

} // namespace

// ---------------------------------------------------------------- paint box

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// OnPaint runs before the picture is copied to the screen, so the callback can redraw Picture
// first. Because the widget is marked opaque, every pixel has to be painted here; this is why the
// white fills are needed.
void TPaintBox::paintEvent(QPaintEvent*) {
    if (OnPaint)
        OnPaint();
    QPainter p(this);
    // A null Picture pointer, or a picture that is a null image, leaves the whole box white.
    if (Picture && !Picture->isNull()) {
        p.drawImage(0, 0, *Picture);
        // a box grown past its picture (the page kept while work runs) shows paper there
        const QRegion rest = QRegion(rect()) - QRegion(Picture->rect());
        for (const QRect& r : rest)
            p.fillRect(r, Qt::white);
    } else {
        p.fillRect(rect(), Qt::white);
    }
}

// ---------------------------------------------------------------- construction

TfrmMainTQ::TfrmMainTQ(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainTQ"));
    setAcceptDrops(true);
    // The order matters. SetHooks installs a filter on trkZoom and sizes pbxMain, so the tool bars
    // and panels must exist first. SplitToolBars can only share out the controls once the bars are
    // filled. FormCreate comes last because it relies on all of the parts above, and it makes the
    // file dialogs that SetWorkFolders then points at folders.
    BuildMenus();
    BuildToolBars();
    BuildPanels();
    SetHooks();
    BuildEntryControls();
    BuildCursorParts();
    BuildKeyboardPanel();
    SetKeyboardHooks();
    SetWorkHooks();
    SetPointerHooks();
    // A 300 ms repeating timer whose ticks call timDragTimer; this file only creates it.
    timDrag = new QTimer(this);
    timDrag->setObjectName(QStringLiteral("timDrag"));
    timDrag->setInterval(300);
    connect(timDrag, &QTimer::timeout, this, [this] { timDragTimer(); });
    // These filters send key, mouse and resize events on the page, the right-hand page and the
    // scroll viewport through eventFilter below.
    pbxMain->installEventFilter(this);
    pbxRight->installEventFilter(this);
    pbxMain->setMouseTracking(true);
    pbxMain->setAcceptDrops(true);
    scrMain->viewport()->installEventFilter(this);
    BuildPlayWindow();
    BuildCommands();
    PlaceEntrySwitches();
    SplitToolBars();
    FormCreate();
}

// Every hook that SetHooks and the build steps installed is cleared here, so that modules which
// outlive the window cannot call back into a destroyed object.
TfrmMainTQ::~TfrmMainTQ() {
    qApp->removeEventFilter(this);
    EndViewerQuery();
    FormDestroy();
    Undo.OnGoToPage = nullptr;
    Undo.OnPageCaption = nullptr;
    Undo.OnClearHighlights = nullptr;
    W2JWindow = TW2JWindowHooks{};
    J2WServices = TJ2WServices{};
    PaletteHooks().AdvanceCursor = nullptr;
    PaletteHooks().PrintScore = nullptr;
    WestEntryHooks().InsertSpecialSymbol = nullptr;
    WestEntryHooks().FlipMarks = nullptr;
    WestEntryHooks().FocusMainWindow = nullptr;
    SetMainEd(nullptr);
    ResetPlayerHooks();
    WorkProgressHooks() = TWorkProgressHooks{};
    Undo.OnUndoEnabled = nullptr;
    Undo.OnRedoEnabled = nullptr;
    // frmPlay is cleared only when it still points at this window's own play state; a play state
    // owned by someone else is left alone.
    if (ownPlayState_ && frmPlay == ownPlayState_.get())
        frmPlay = nullptr;
    PlayWindowHooks() = ::TPlayWindowHooks();
    PaletteHooks().SpecialKeysEnabled = nullptr;
    PaletteHooks().DynKeysEnabled = nullptr;
    GrandStaffHooks().AdjustPlayRule = nullptr;
    if (playWindow_) {
        delete playWindow_; // its play state leaves frmPlay
        playWindow_ = nullptr;
    }
    // The global main-score pointer is reset only when it still refers to this window.
    if (frmMainTQ == static_cast<TMainScore*>(this))
        frmMainTQ = nullptr;
}

// Builds the menu bar in its visible order: File, View, Window, Help.
void TfrmMainTQ::BuildMenus() {
    mnuMain = menuBar();
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    BuildFileMenu();
    BuildViewMenu();
    BuildWindowAndHelpMenus();
}

// Exit is added last here, but the recent-file items are appended after it later; ShowHistory
// moves Exit back to the end each time it runs.
void TfrmMainTQ::BuildFileMenu() {
    mitFile = mnuMain->addMenu(QStringLiteral("File"));
    mitFile->setObjectName(QStringLiteral("mitFile"));
    SetTag(mitFile, 250);
    mitNew = Item(mitFile, "mitNew", "New", 251);
    mitNew->setShortcut(QKeySequence::New);
    mitOpen = Item(mitFile, "mitOpen", "Open . . .", 252);
    mitOpen->setShortcut(QKeySequence::Open);
    mitSave = Item(mitFile, "mitSave", "Save", 253);
    mitSave->setShortcut(QKeySequence::Save);
    mitSaveAs = Item(mitFile, "mitSaveAs", "Save As . . .", 254);
    mitFile->addSeparator();
    QAction* mitPrint = Item(mitFile, "mitPrint", "Print . . .", 257);
    QAction* mitPrinterSetup = Item(mitFile, "mitPrinterSetup", "Printer Setup . . .", 258);
    QAction* mitSavetoBMP = Item(mitFile, "mitSavetoBMP", "Save as Image . . .", 256);
    mitFile->addSeparator();
    QAction* mitBook = Item(mitFile, "mitBook", "Music Book . . .", 259);
    QAction* mitBrowser = Item(mitFile, "mitBrowser", "Score Browser . . .", 260);
    connect(mitPrint, &QAction::triggered, this, [this] { btnPrintClick(this); });
    connect(mitPrinterSetup, &QAction::triggered, this, [this] { mitPrinterSetupClick(this); });
    connect(mitSavetoBMP, &QAction::triggered, this, [this] { mitSavetoBMPClick(this); });
    // The book window is placed over the main window before mitBookClick shows it;
    // PlaceNewBookWindow does nothing once a book window already exists.
    connect(mitBook, &QAction::triggered, this, [this] {
        PlaceNewBookWindow();
        mitBookClick(this);
    });
    connect(mitBrowser, &QAction::triggered, this, [this] { mitBrowserClick(this); });
    mitFile->addSeparator();
    mitExit = Item(mitFile, "mitExit", "Exit", 255);
    // aboutToShow brings the menu up to date each time it opens, for example by copying the Save
    // button's enabled state to the Save item.
    connect(mitFile, &QMenu::aboutToShow, this, [this] { mitFileClick(); });
    connect(mitNew, &QAction::triggered, this, [this] { mitNewClick(); });
    connect(mitOpen, &QAction::triggered, this, [this] { mitOpenClick(); });
    connect(mitSave, &QAction::triggered, this, [this] { mitSaveClick(); });
    connect(mitSaveAs, &QAction::triggered, this, [this] { mitSaveAsClick(); });
    connect(mitExit, &QAction::triggered, this, [this] { close(); });
}

// Builds the View menu. The check items use toggled, so that setChecked calls made from code also
// update the fields they mirror.
void TfrmMainTQ::BuildViewMenu() {
    mitView = mnuMain->addMenu(QStringLiteral("View"));
    mitView->setObjectName(QStringLiteral("mitView"));
    SetTag(mitView, 400);
    mitPreviousPage = Item(mitView, "mitPreviousPage", "Previous Page", 411);
    mitPreviousPage->setShortcut(Qt::Key_PageUp | Qt::CTRL);
    mitNextPage = Item(mitView, "mitNextPage", "Next Page", 410);
    mitNextPage->setShortcut(Qt::Key_PageDown | Qt::CTRL);
    mitHome = Item(mitView, "mitHome", "First Page", 413);
    mitView->addSeparator();
    mitSwitchLayer = Item(mitView, "mitSwitchLayer", "Switch Layer", 416);
    MovetoNextLayer1 = Item(mitView, "MovetoNextLayer1", "Move to Other Layer", 417);
    mitSwitchLayerContent = Item(mitView, "mitSwitchLayerContent", "Swap Layers", 418);
    mitApplyToBothLayer = Item(mitView, "mitApplyToBothLayer", "Apply Edit to Both Layers", 213, true);
    mitView->addSeparator();
    mitZoom = mitView->addMenu(QStringLiteral("Zoom"));
    mitZoom->setObjectName(QStringLiteral("mitZoom"));
    SetTag(mitZoom, 422);
    struct ZoomItem {
        int percent;
        QKeyCombination key;
    };
    // Only 100%, 300% and 400% have shortcuts. A default-constructed QKeyCombination marks "no
    // shortcut" and is skipped by the test below.
    const ZoomItem zooms[] = {{50, {}}, {60, {}}, {80, {}}, {100, Qt::CTRL | Qt::Key_F1}, {150, {}},
                              {200, {}}, {300, Qt::CTRL | Qt::Key_F3}, {400, Qt::CTRL | Qt::Key_F4}};
    for (const ZoomItem& z : zooms) {
        QAction* a = mitZoom->addAction(QString::number(z.percent) + QLatin1Char('%'));
        a->setData(z.percent); // the help-context number
        if (z.key != QKeyCombination())
            a->setShortcut(QKeySequence(z.key));
        // The percentage is copied into a local so that each lambda captures its own value, not
        // the loop variable.
        const int percent = z.percent;
        connect(a, &QAction::triggered, this, [this, percent] { ZoomClick(percent); });
    }
    mitZoomIn = Item(mitView, "mitZoomIn", "Zoom In", 402);
    mitZoomOut = Item(mitView, "mitZoomOut", "Zoom Out", 403);
    mitFittoWidth = Item(mitView, "mitFittoWidth", "Fit to Width", 404);
    mitFilttoHeight = Item(mitView, "mitFilttoHeight", "Fit to Height", 405);
    mitNormalView = Item(mitView, "mitNormalView", "Switch View", sidNormalView);
    mitFullView = Item(mitView, "mitFullView", "Full Page View", sidFullView);
    mitSliceView = Item(mitView, "mitSliceView", "Side Page View", 423);
    mitView->addSeparator();
    mitShowGrid = Item(mitView, "mitShowGrid", "Show Grid", 401, true);
    mitRefresh = Item(mitView, "mitRefresh", "Refresh", sidRefresh);
    mitRefresh->setShortcut(Qt::Key_F5);
    mitClearHightlights = Item(mitView, "mitClearHightlights", "Clear Highlights", 408);
    mitGongChiMode = Item(mitView, "mitGongChiMode", "Gongche Mode", 409, true);
    mitShowOwnerCell = Item(mitView, "mitShowOwnerCell", "Show Owner Cell", 406, true);
    mitView->addSeparator();
    mitHintSize = mitView->addMenu(QStringLiteral("Hint Size"));
    SetTag(mitHintSize, 424);
    mitSmall = Item(mitHintSize, "mitSmall", "Small", 634, true);
    mitMed = Item(mitHintSize, "mitMed", "Medium", 635, true);
    mitLarge = Item(mitHintSize, "mitLarge", "Large", 636, true);
    mitPopupHint = Item(mitView, "mitPopupHint", "Show Hints", 407, true);
    mitShowHintinJianpu = Item(mitView, "mitShowHintinJianpu", "Jianpu Style", 531, true);
    mitFixedKey = Item(mitView, "mitFixedKey", "Fixed Key", 532, true);
    mitMiddleLineinRed = Item(mitView, "mitMiddleLineinRed", "Middle Line in Red", 641, true);
    connect(mitView, &QMenu::aboutToShow, this, [this] { mitViewClick(); });
    connect(mitPreviousPage, &QAction::triggered, this, [this] { btnPreviousPageClick(); });
    connect(mitNextPage, &QAction::triggered, this, [this] { btnNextPageClick(); });
    connect(mitHome, &QAction::triggered, this, [this] { btnHomeClick(); });
    connect(mitSwitchLayer, &QAction::triggered, this, [this] { btnLayerClick(); });
    connect(MovetoNextLayer1, &QAction::triggered, this, [this] { MovetoNextLayer1Click(); });
    connect(mitSwitchLayerContent, &QAction::triggered, this, [this] { mitSwitchLayerContentClick(); });
    connect(mitApplyToBothLayer, &QAction::triggered, this, [this] { mitApplyToBothLayerClick(); });
    connect(mitZoomIn, &QAction::triggered, this, [this] { btnZoomInClick(); });
    connect(mitZoomOut, &QAction::triggered, this, [this] { btnZoomOutClick(); });
    connect(mitFittoWidth, &QAction::triggered, this, [this] { mitFittoWidthClick(); });
    connect(mitFilttoHeight, &QAction::triggered, this, [this] { mitFilttoHeightClick(); });
    connect(mitNormalView, &QAction::triggered, this, [this] { mitNormalViewClick(); });
    connect(mitFullView, &QAction::triggered, this, [this] { mitFullViewClick(); });
    connect(mitSliceView, &QAction::triggered, this, [this] { mitSliceViewClick(); });
    connect(mitShowGrid, &QAction::triggered, this, [this] { mitShowGridClick(); });
    connect(mitRefresh, &QAction::triggered, this, [this] { mitRefreshClick(); });
    // toggled also fires on setChecked from code, as in FormCreate, so these fields always follow
    // the check marks. Show Owner Cell redraws the page at once because it changes what is drawn.
    connect(mitShowOwnerCell, &QAction::toggled, this, [this](bool on) {
        mitShowOwnerCellChecked = on;
        RedrawPage();
    });
    connect(mitFixedKey, &QAction::toggled, this, [this](bool on) { mitFixedKeyChecked = on; });
    connect(mitPopupHint, &QAction::toggled, this, [this](bool on) { PopupHintChecked = on; });
    connect(mitShowHintinJianpu, &QAction::toggled, this, [this](bool on) { ShowHintinJianpuChecked = on; });
    connect(mitMiddleLineinRed, &QAction::toggled, this, [this](bool on) { MiddleLineinRedChecked = on; });
}

// Builds the Window and Help menus and creates the four palette windows as children of the main
// window.
void TfrmMainTQ::BuildWindowAndHelpMenus() {
    mitWindow = mnuMain->addMenu(QStringLiteral("Window"));
    mitWindow->setObjectName(QStringLiteral("mitWindow"));
    SetTag(mitWindow, 450);
    // The tool windows: the four symbol palettes are shown and hidden from
    // here; the play and Western-note windows are not built yet.
    mitMusicPlayer = Item(mitWindow, "mitMusicPlayer", "Music Player", 3205, true);
    mitSpecialSymbols = Item(mitWindow, "mitSpecialSymbols", "Special Symbols", 451, true);
    mitDynamicMarks = Item(mitWindow, "mitDynamicMarks", "Dynamic Marks", 452, true);
    mitWesternStyleNotes = Item(mitWindow, "mitWesternStyleNotes", "Western Notes", 453, true);
    mitGongChi = Item(mitWindow, "mitGongChi", "Gongche", 456, true);
    mitTextSymbols = Item(mitWindow, "mitTextSymbols", "Text Symbols", 455, true);
    // The Music Player item starts disabled; mitWindowClick only updates its check mark.
    mitMusicPlayer->setEnabled(false);
    connect(mitWesternStyleNotes, &QAction::triggered, this, [this] { btnWestenStyleNotesClick(); });
    frmSpecial = CreateSpecialPalette(this);
    frmDynMark = CreateDynMarkPalette(this);
    frmGongChi = CreateGongChiPalette(this);
    frmTextSymbols = CreateTextSymbolsPalette(this);
    // Each palette item toggles its own window. For the Gongche palette, Gongche mode is switched
    // on or off to match whether the window is now visible.
    for (auto [item, form] : {std::pair{mitSpecialSymbols, frmSpecial}, std::pair{mitDynamicMarks, frmDynMark},
                              std::pair{mitGongChi, frmGongChi}, std::pair{mitTextSymbols, frmTextSymbols}})
        connect(item, &QAction::triggered, this, [this, form] {
            form->setVisible(!form->isVisible());
            if (form == frmGongChi)
                SetGongChiMode(form->isVisible());
        });
    connect(mitWindow, &QMenu::aboutToShow, this, [this] { mitWindowClick(); });

    mitHelp = mnuMain->addMenu(QStringLiteral("Help"));
    mitHelp->setObjectName(QStringLiteral("mitHelp"));
    SetTag(mitHelp, 800);
    mitAbout = Item(mitHelp, "mitAbout", "About Tonquill . . .", 801);
    connect(mitAbout, &QAction::triggered, this, [this] { mitAboutClick(); });
}

// Builds the top bar (file, page, layer and zoom controls) and the left bar of bar-line buttons.
// Both are fixed in place, and SplitToolBars later adds extra rows to them.
void TfrmMainTQ::BuildToolBars() {
    tbrlTop = addToolBar(QStringLiteral("Main"));
    tbrlTop->setObjectName(QStringLiteral("tbrlTop"));
    SetTag(tbrlTop, sidMainToolBar);
    tbrlTop->setMovable(false);
    // the file buttons show the style's pictures of a page, an open folder and a disk
    btnNew = Button(tbrlTop, "btnNew", style()->standardIcon(QStyle::SP_FileIcon), "New", 251);
    btnOpenFile = Button(tbrlTop, "btnOpenFile", style()->standardIcon(QStyle::SP_DialogOpenButton), "Open", 252);
    btnSaveFile = Button(tbrlTop, "btnSaveFile", style()->standardIcon(QStyle::SP_DialogSaveButton), "Save", 253);
    tbrlTop->addSeparator();
    btnPreviousPage = Button(tbrlTop, "btnPreviousPage", QStringLiteral("<"), "Previous Page", 411);
    cbxPageNum = new QComboBox(tbrlTop);
    cbxPageNum->setObjectName(QStringLiteral("cbxPageNum"));
    // The page box is editable but never stores what is typed (NoInsert); ShowControls refills its
    // list from Controls.
    cbxPageNum->setEditable(true);
    cbxPageNum->setMinimumWidth(60);
    cbxPageNum->setInsertPolicy(QComboBox::NoInsert);
    tbrlTop->addWidget(cbxPageNum);
    btnNextPage = Button(tbrlTop, "btnNextPage", QStringLiteral(">"), "Next Page", 410);
    btnHome = Button(tbrlTop, "btnHome", QStringLiteral("|<"), "First Page", 413);
    tbrlTop->addSeparator();
    btnLayer = Button(tbrlTop, "btnLayer", LayerIcon(60), "Switch Layer", 416);
    tbrlTop->addSeparator();
    btnZoomOut = Button(tbrlTop, "btnZoomOut", QStringLiteral("-"), "Zoom Out", 403);
    trkZoom = new QSlider(Qt::Horizontal, tbrlTop);
    trkZoom->setObjectName(QStringLiteral("trkZoom"));
    // The zoom slider's range is in percent, so 30 to 500 covers 0.3 to 5.0 times the page size.
    trkZoom->setRange(30, 500);
    trkZoom->setMaximumWidth(140);
    tbrlTop->addWidget(trkZoom);
    btnZoomIn = Button(tbrlTop, "btnZoomIn", QStringLiteral("+"), "Zoom In", 402);
    lblZoom = new QLabel(QStringLiteral("100%"), tbrlTop);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setMinimumWidth(44);
    tbrlTop->addWidget(lblZoom);

    connect(btnNew, &QToolButton::clicked, this, [this] { mitNewClick(); });
    connect(btnOpenFile, &QToolButton::clicked, this, [this] { mitOpenClick(); });
    connect(btnSaveFile, &QToolButton::clicked, this, [this] { mitSaveClick(); });
    connect(btnPreviousPage, &QToolButton::clicked, this, [this] { btnPreviousPageClick(); });
    connect(btnNextPage, &QToolButton::clicked, this, [this] { btnNextPageClick(); });
    connect(btnHome, &QToolButton::clicked, this, [this] { btnHomeClick(); });
    connect(btnLayer, &QToolButton::clicked, this, [this] { btnLayerClick(); });
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { btnZoomInClick(); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { btnZoomOutClick(); });
    connect(trkZoom, &QSlider::valueChanged, this, [this](int v) { trkZoomChange(v); });
    // textActivated fires when the user presses Enter or picks an item. The trimmed text goes to
    // cbxPageNumChange, and focus goes back to the page so that keys act on the score again.
    connect(cbxPageNum, &QComboBox::textActivated, this, [this](const QString& t) {
        cbxPageNumChange(S(t.trimmed()));
        pbxMain->setFocus();
    });

    tbrLeft = new QToolBar(QStringLiteral("Bar lines"), this);
    tbrLeft->setObjectName(QStringLiteral("tbrLeft"));
    SetTag(tbrLeft, sidNoteToolBar);
    tbrLeft->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, tbrLeft);
    // The bar-line commands come with the editing commands; the buttons follow
    // the layer (bar lines belong to layer 0).
    btnSingleBar = Button(tbrLeft, "btnSingleBar", BarIcon(0), "Bar Line", 0);
    btnBarL = Button(tbrLeft, "btnBarL", BarIcon(1), "Begin Bar", 0);
    btnBarR = Button(tbrLeft, "btnBarR", BarIcon(2), "End Bar", 0);
    btnRepeatBarL = Button(tbrLeft, "btnRepeatBarL", BarIcon(3), "Begin Repeat", 0);
    btnRepeatBarR = Button(tbrLeft, "btnRepeatBarR", BarIcon(4), "End Repeat", 0);
    btnDoubleBar = Button(tbrLeft, "btnDoubleBar", BarIcon(5), "Double Bar", 0);
}

namespace {

// Shows and hides a bar's second row with the bar itself.
class TFollowVisibility : public QObject {
public:
    // Parented to the leader bar, so it is deleted along with it. Returning false from the filter
    // lets the leader handle its own events as usual. The follower is shown only when it holds at
    // least one control, and QPointer makes a deleted follower harmless.
    TFollowVisibility(QWidget* leader, QToolBar* follower) : QObject(leader), follower_(follower) {
        leader->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (follower_ && e->type() == QEvent::ShowToParent)
            follower_->setVisible(!follower_->actions().isEmpty());
        else if (follower_ && e->type() == QEvent::HideToParent)
            follower_->hide();
        return false;
    }

private:
    QPointer<QToolBar> follower_;
};

} // namespace

// A break puts each extra bar on a new row (top) or column (left). Its own toggle action is
// hidden, and it copies the title and tag of the first bar. The control order is recorded once,
// from the first bars, and ArrangeToolBars reuses that order.
void TfrmMainTQ::SplitToolBars() {
    // Each bar may go on in rows (columns) of its own, shown and hidden with
    // the bar; ArrangeToolBars decides which controls stand in which.
    auto more = [this](QToolBar* first, Qt::ToolBarArea area, const char* name) {
        auto* bar = new QToolBar(first->windowTitle(), this);
        bar->setObjectName(QString::fromLatin1(name));
        SetTag(bar, TagOf(first));
        bar->setMovable(false);
        bar->toggleViewAction()->setVisible(false); // the window's list of bars names the first
        addToolBarBreak(area);
        addToolBar(area, bar);
        new TFollowVisibility(first, bar);
        return bar;
    };
    tbrlTop2 = more(tbrlTop, Qt::TopToolBarArea, "tbrlTop2");
    tbrlTop3 = more(tbrlTop, Qt::TopToolBarArea, "tbrlTop3");
    tbrLeft2 = more(tbrLeft, Qt::LeftToolBarArea, "tbrLeft2");
    for (QAction* a : tbrlTop->actions())
        topControls_.push_back(a);
    for (QAction* a : tbrLeft->actions())
        leftControls_.push_back(a);
    ArrangeToolBars();
}

namespace {

// The length of a control along its bar (across: its width), wherever it stands.
int ControlLength(const std::vector<QToolBar*>& bars, QAction* a, bool across) {
    if (!a->isVisible())
        return 0;
    for (QToolBar* bar : bars)
        if (QWidget* face = bar->widgetForAction(a))
            return (across ? face->sizeHint().width() : face->sizeHint().height()) + 2;
    return 0;
}

// Puts the controls, in their order, in as few of the bars as hold them in
// room each; when even all the bars cannot, the first holds them all (its
// last controls behind its extension button) and the page keeps its room.
void ArrangeInBars(const std::vector<QToolBar*>& bars, const std::vector<QAction*>& controls, int room,
                   bool across) {
    // Fills rows greedily. With room 500, a kBarEnds of 24 and controls of 200, 200 and 150: the
    // first goes to row 0 (used 200), the second also fits since 200+200+24 = 424 ≤ 500, and the
    // third would need 574, so it starts row 1. The first control in a row is always placed there,
    // even when it is wider than room.
    if (bars.empty() || controls.empty() || room <= 0)
        return;
    constexpr int kBarEnds = 24; // the bar's handle and margins
    std::vector<std::size_t> place(controls.size(), 0);
    std::size_t row = 0;
    int used = 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const int length = ControlLength(bars, controls[i], across);
        if (used > 0 && used + length + kBarEnds > room) {
            ++row;
            used = 0;
        }
        place[i] = row;
        used += length;
    }
    // When more rows are needed than there are bars, every control goes back to bar 0.
    if (row >= bars.size())
        std::fill(place.begin(), place.end(), 0);
    // Walks each bar's controls from the last one back, inserting each before the one placed just
    // after it, so the original order comes out. A control that already stands correctly is left
    // in place, which avoids removing and rebuilding its widget. Otherwise it is first taken out
    // of the other bars, so it never appears twice.
    for (std::size_t b = 0; b < bars.size(); ++b) {
        // the bar's controls, put in their order from the last back
        QAction* before = nullptr;
        for (std::size_t i = controls.size(); i-- > 0;) {
            if (place[i] != b)
                continue;
            QAction* a = controls[i];
            const QList<QAction*> held = bars[b]->actions();
            const qsizetype at = held.indexOf(a);
            const bool inPlace = at >= 0 && (before ? at + 1 < held.size() && held[at + 1] == before
                                                     : at + 1 == held.size());
            if (!inPlace) {
                for (QToolBar* other : bars)
                    if (other != bars[b])
                        other->removeAction(a);
                bars[b]->insertAction(before, a);
            }
            before = a;
        }
    }
    // An extra row shows only when it holds controls and the first bar is not hidden; the slice
    // view, for example, hides tbrlTop.
    for (std::size_t b = 1; b < bars.size(); ++b)
        bars[b]->setVisible(!bars[b]->actions().isEmpty() && !bars[0]->isHidden());
}

} // namespace

// Resize events can arrive before SplitToolBars has made the extra rows; the guard skips arranging
// until they exist.
void TfrmMainTQ::ArrangeToolBars() {
    if (!tbrlTop2 || !tbrlTop3 || !tbrLeft2)
        return;
    ArrangeInBars({tbrlTop, tbrlTop2, tbrlTop3}, topControls_, width(), true);
    // the left bars stand between the top bars and the status bar
    int room = height() - (menuWidget() ? menuWidget()->sizeHint().height() : 0);
    for (QToolBar* top : {tbrlTop, tbrlTop2, tbrlTop3})
        if (!top->isHidden() && !top->actions().isEmpty())
            room -= top->sizeHint().height();
    if (const QStatusBar* status = findChild<QStatusBar*>())
        room -= status->isHidden() ? 0 : status->sizeHint().height();
    ArrangeInBars({tbrLeft, tbrLeft2}, leftControls_, room, false);
}

// Returns the widget of a top-bar control in whichever of the three rows it now stands, or null
// when there is none or the action is null.
QWidget* TfrmMainTQ::TopBarFace(QAction* action) const {
    for (QToolBar* bar : {tbrlTop, tbrlTop2, tbrlTop3})
        if (QWidget* face = bar && action ? bar->widgetForAction(action) : nullptr)
            return face;
    return nullptr;
}

// The central widget stacks the page area over the piano pane in a vertical splitter. The page
// area holds a horizontal splitter with the scrolled page and the side-picture panel, and below it
// the slice buttons.
void TfrmMainTQ::BuildPanels() {
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* column = new QVBoxLayout(pnlMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    splSideImage = new QSplitter(Qt::Horizontal, pnlMain);
    splSideImage->setObjectName(QStringLiteral("splSideImage"));
    scrMain = new QScrollArea(splSideImage);
    scrMain->setObjectName(QStringLiteral("scrMain"));
    // The scroll area does not resize its contents: the paint box keeps the page's pixel size, and
    // the scroll bars cover the rest.
    scrMain->setWidgetResizable(false);
    scrContents = new QWidget;
    pbxMain = new TPaintBox(scrContents);
    pbxMain->setObjectName(QStringLiteral("pbxMain"));
    pbxMain->move(0, 0);
    pbxMain->setFocusPolicy(Qt::StrongFocus);
    // The right paint box sits in the same scroll contents as the main one, so the two-page slice
    // view scrolls and lays out as a single sheet.
    pbxRight = new TPaintBox(scrContents);
    pbxRight->setObjectName(QStringLiteral("pbxRight"));
    pbxRight->hide();
    scrMain->setWidget(scrContents);
    splSideImage->addWidget(scrMain);

    pnlSideImg = new QWidget(splSideImage);
    pnlSideImg->setObjectName(QStringLiteral("pnlSideImg"));
    auto* side = new QVBoxLayout(pnlSideImg);
    side->setContentsMargins(0, 0, 0, 0);
    lblSideImgFileName = new QLabel(pnlSideImg);
    side->addWidget(lblSideImgFileName);
    scrSideImg = new QScrollArea(pnlSideImg);
    pbxSideImg = new TPaintBox;
    pbxSideImg->setObjectName(QStringLiteral("pbxSideImg"));
    // The side paint box points at the SidePicture member, so assigning a new image to SidePicture
    // is picked up at the next repaint.
    pbxSideImg->Picture = &SidePicture;
    scrSideImg->setWidget(pbxSideImg);
    side->addWidget(scrSideImg);
    splSideImage->addWidget(pnlSideImg);
    pnlSideImg->hide();
    // Once the user has moved this splitter, LoadSideImage no longer resets it to halves.
    connect(splSideImage, &QSplitter::splitterMoved, this, [this] { SideImagePanelSized = true; });
    // The page (with the side picture and the slice buttons) over the piano
    // panel, whose height the splitter sets.
    splKeyboard = new QSplitter(Qt::Vertical, pnlMain);
    splKeyboard->setObjectName(QStringLiteral("splKeyboard"));
    splKeyboard->setChildrenCollapsible(false);
    auto* pageArea = new QWidget(splKeyboard);
    auto* pageColumn = new QVBoxLayout(pageArea);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    pageColumn->addWidget(splSideImage, 1);
    splKeyboard->addWidget(pageArea);
    column->addWidget(splKeyboard, 1);

    panSliceViewButton = new QWidget(pageArea);
    panSliceViewButton->setObjectName(QStringLiteral("panSliceViewButton"));
    panSliceViewButton->setFixedHeight(32);
    btnPreSlice = new QPushButton(QStringLiteral("<<"), panSliceViewButton);
    btnCloseSlice = new QPushButton(QStringLiteral("X"), panSliceViewButton);
    btnNextSlice = new QPushButton(QStringLiteral(">>"), panSliceViewButton);
    panSliceViewButton->hide();
    pageColumn->addWidget(panSliceViewButton);
    // Moving by a slice also redraws the right-hand page, which shows the page after the current
    // one.
    connect(btnPreSlice, &QPushButton::clicked, this, [this] {
        btnPreSliceClick();
        PaintRightBox();
    });
    connect(btnNextSlice, &QPushButton::clicked, this, [this] {
        btnNextSliceClick();
        PaintRightBox();
    });
    connect(btnCloseSlice, &QPushButton::clicked, this, [this] { btnCloseSliceClick(); });

    pnlBottom = new QWidget(splKeyboard);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    pnlKeyboard = new QWidget(pnlBottom);
    pnlKeyboard->setObjectName(QStringLiteral("pnlKeyboard"));
    pnlKeyboard->hide(); // the on-screen piano lives here once it is built
    pnlBottom->hide();
    bottom->addWidget(pnlKeyboard);
    splKeyboard->addWidget(pnlBottom);
    // When the window grows, the page area takes the extra height and the piano pane keeps its
    // own.
    splKeyboard->setStretchFactor(0, 1);
    splKeyboard->setStretchFactor(1, 0);
    setCentralWidget(pnlMain);

    sbrMain = statusBar();
    sbrMain->setObjectName(QStringLiteral("sbrMain"));
    sbrPanel0 = new QLabel(sbrMain);
    sbrPanel0->setMinimumWidth(180);
    sbrPanel1 = new QLabel(sbrMain);
    sbrMain->addWidget(sbrPanel0);
    sbrMain->addWidget(sbrPanel1, 1);
    prgWork = new QProgressBar(sbrMain);
    prgWork->setObjectName(QStringLiteral("prgWork"));
    prgWork->setMaximumWidth(240);
    prgWork->hide();
    sbrMain->addPermanentWidget(prgWork);

    // The paint boxes show the page pictures by pointer. OnPaint lets the main box redraw its
    // picture lazily, only when it is not current (see PaintMainBox).
    pbxMain->Picture = &PagePicture.Image();
    pbxMain->OnPaint = [this] { PaintMainBox(); };
    pbxRight->Picture = &RightPagePicture.Image();
}

// The folders of the old dialogs are read before those dialogs are deleted. They are put back only
// when an old open dialog existed, so the first call keeps Qt's default folders.
void TfrmMainTQ::MakeFileDialogs() {
    // Qt's file dialog keeps some texts of the language it was made in (the
    // computer's entry, the file types): the dialogs are made again with each
    // language, where the old ones were.
    const QString openFolder = dlgOpen ? dlgOpen->directory().absolutePath() : QString();
    const QString saveFolder = dlgSave ? dlgSave->directory().absolutePath() : QString();
    const QString pictureFolder = dlgOpenPic ? dlgOpenPic->directory().absolutePath() : QString();
    delete dlgOpen;
    delete dlgSave;
    delete dlgOpenPic;
    const QString filter = QStringLiteral("Music Files (*.mus);;All Files (*)");
    dlgOpen = new QFileDialog(this, QStringLiteral("Open Music File"));
    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    SetTag(dlgOpen, 1060);
    // Qt's own dialog is used rather than the system one, so the dialog's child widgets, such as
    // the name completer handled below, are Qt objects the program can reach.
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setNameFilter(filter);
    dlgOpen->setDefaultSuffix(QStringLiteral("mus"));
    dlgSave = new QFileDialog(this, QStringLiteral("Save Music File As"));
    dlgSave->setObjectName(QStringLiteral("dlgSave"));
    SetTag(dlgSave, 1062);
    dlgSave->setOption(QFileDialog::DontUseNativeDialog);
    dlgSave->setOption(QFileDialog::DontConfirmOverwrite); // asked by the language object
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setNameFilter(filter);
    dlgSave->setDefaultSuffix(QStringLiteral("mus"));
    // A path typed with Enter closes the dialog: its name completer's list goes with it.
    for (QFileDialog* d : {dlgOpen, dlgSave})
        connect(d, &QDialog::finished, d, [d] {
            for (QCompleter* c : d->findChildren<QCompleter*>())
                if (c->popup())
                    c->popup()->hide();
        });
    dlgOpenPic = new QFileDialog(this);
    dlgOpenPic->setObjectName(QStringLiteral("dlgOpenPic"));
    dlgOpenPic->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpenPic->setFileMode(QFileDialog::ExistingFile);
    // The picture filter comes from the language when it provides one; an empty string falls back
    // to the English filter.
    const std::string pictures = Language ? Language->GetString(sidPictureFilesFilter) : std::string();
    dlgOpenPic->setNameFilter(pictures.empty() ? QStringLiteral("Picture Files (*.jpg *.jpeg *.bmp)") : Q(pictures));
    if (!openFolder.isEmpty()) {
        dlgOpen->setDirectory(openFolder);
        dlgSave->setDirectory(saveFolder);
        dlgOpenPic->setDirectory(pictureFolder);
    }
}

// Sets up the global callbacks through which the drawing, undo, palette and conversion code reach
// this window; it must run before FormCreate, which triggers several of them.
void TfrmMainTQ::SetHooks() {
    frmMainTQ = this;
    PaintBoxCanvas = &PagePicture.Canvas();
    OutCanvas = PaintBoxCanvas;
    // The page size is kept at least 1 by 1, and the picture is reallocated only when its size has
    // changed. While work runs, the box keeps showing the old picture but takes the new size;
    // paintEvent fills the extra area white. The scroll contents stay wide enough for the
    // right-hand page when it is visible.
    OnPageResized = [this] {
        PaintBoxWidth = std::max(1, GetPageWidthPx());
        PaintBoxHeight = std::max(1, GetPageHeightPx());
        if (PagePicture.Width() != PaintBoxWidth || PagePicture.Height() != PaintBoxHeight)
            PagePicture.SetSize(PaintBoxWidth, PaintBoxHeight);
        if (working_ == 0)
            pbxMain->Picture = &PagePicture.Image();
        pbxMain->setFixedSize(PaintBoxWidth, PaintBoxHeight);
        const int right = pbxRight->isVisible() ? pbxRight->x() + pbxRight->width() : 0;
        scrContents->resize(std::max(PaintBoxWidth, right), PaintBoxHeight);
        // Marking the picture stale makes the next paint of the main box redraw the page through
        // PaintMainBox.
        pictureCurrent_ = false;
        pbxMain->update();
    };
    // painting_ is true while pbxMainPaint runs inside a paint event; asking for another update
    // from inside that paint is skipped.
    OnPageDrawn = [this] {
        pictureCurrent_ = true;
        if (working_ > 0)
            return; // the page as it was shows until the work has ended
        pbxMain->Picture = &PagePicture.Image();
        if (!painting_)
            pbxMain->update();
        if (SliceView == 2)
            PaintRightBox();
    };
    // When work is running, control changes are only noted in a flag; they are shown once the work
    // has ended.
    OnControlsChanged = [this] {
        if (working_ > 0) {
            controlsAfterWork_ = true; // shown when the work has ended
            return;
        }
        ShowControls();
    };
    OnModifiedChanged = [this](bool modified) {
        Controls.btnSaveFileEnabled = modified;
        SetControlEnabled(btnSaveFile, modified);
    };
    OnBeep = [] { QApplication::beep(); };
    OnOpenBook = [this](const std::string& path) {
        PlaceNewBookWindow();
        TfrmBook& book = BookWindow(this);
        book.ReadBook(path);
        book.show();
    };
    PaletteHooks().PrintScore = [](int, int, int) { PrintScoreOnPrinter(); };
    SetMainEd(&Ed);
    W2JWindow.SwitchToLayer0 = [this] { btnLayerClick(); };
    W2JWindow.Beep = [] { QApplication::beep(); };
    // The old clef that SetRowClef reports is ignored; the last argument is passed as true.
    J2WServices.SetRowClef = [](int col, int row, int clef) {
        int oldClef = 0;
        SetRowClef(col, row, clef, oldClef, true);
    };
    J2WServices.FlipStems = [](int layer, int col, int row) { return FlipStems(layer, col, row, false); };
    J2WServices.ChooseClefStaff = [this] { return ChooseClefStaff(); };
    PaletteHooks().AdvanceCursor = [this] { AdvanceCursor(); };
    // The earlier OnScoreOpened handler is captured by value and called first, so this one adds to
    // it rather than replacing it.
    OnScoreOpened = [this, before = OnScoreOpened] {
        if (before)
            before();
        if (auto* palette = qobject_cast<TfrmTextSymbols*>(frmTextSymbols))
            palette->SetSymbolSizeQuietly(TextSymSize);
    };
    WestEntryHooks().InsertSpecialSymbol = [](int code) { InsertSpecialSymbol(code); };
    WestEntryHooks().FlipMarks = [] { FlipMark(true); };
    OnAskOpenFileName = [this](const std::string& proposed) { return AskOpenFileName(proposed); };
    OnAskSaveFileName = [this](const std::string& proposed) { return AskSaveFileName(proposed); };
    OnFileShown = [this](const std::string& path) {
        if (History)
            History->AddFile(path);
    };
    Undo.OnGoToPage = [this](int page) { GoToPage(page); };
    Undo.OnPageCaption = [this] { PageCaption(); };
    Undo.OnClearHighlights = [this] { Highlights.clear(); };
    trkZoom->installEventFilter(this);
    OnLoadPagePreferences = [this] {
        TPrefParts parts = PrefParts();
        LoadPagePreferences(parts);
        ApplyViewPrefs();
    };
    // The preferences are read into the given score, using copies of this window's settings and
    // view values, so the window's own settings are left as they are.
    OnReadPagePreferencesInto = [this](TMainScore& score) {
        TMainSettings settings = *this;
        TViewPrefs view = CollectViewPrefs();
        bool useChinese = Language && Language->UseChinese;
        TPrefParts parts{score, settings, view, useChinese};
        LoadPagePreferences(parts);
    };
}

// ---------------------------------------------------------------- start-up

void TfrmMainTQ::FormCreate() {
    // 1
    FirstPaint = true;
    FirstActivate = true;
    HintMode = 0;
    SideImage.reset();
    ImgFileName.clear();
    // 2: no system version to read here
    OSPlatform = 2;
    // 3, 4
    DefaultNoteKind = 0;
    ForceSaveAs = false;
    Unit = 0;
    CopyImageQuality = 10;
    // The settings below are start values; stored preferences loaded in step 12 overwrite
    // whichever of them the preference file holds.
    RedrawFailZoom = -1000;
    SaveBinary = true;
    ColorBlackkeyNote = false;
    TextMode = 2;
    PageNumberBase = 0;
    KeyDownColor = 0xFF0000;
    BlackKeyDownColor = 0x000096;
    PrintByBmp = true;
    PaperWidth = 8.5f;
    PaperHeight = 11.0f;
    PaperType = 0; // Letter: the paper named is the 8.5 x 11 in sheet used
    PaperOri = 0;
    PageWidthUnits = 1000;
    PrePN = -1;
    SliceView = 0;
    HistoryFileNo = 6;
    LoadPreFile = true;
    CurClef = -1;
    // 5: read-only things beside the program, written things in the user folder
    ProgramFolderPath = TQProgramFolder();
    ProgramFolder = ProgramFolderPath;
    const std::string user = TQUserFolder();
    SetDefaultFolders(user);
    SavedImageFolder = user + "_SavedImage/";
    ForceDirectories(SavedImageFolder);
    // 6
    UpdatingPageControls = false;
    FooterFontSize = 8;
    AllowChineseFileName = false;
    AutoImageSize = false;
    ColorCopyImage = false;
    PageNumberStart = 0;
    OutCanvas = PaintBoxCanvas;
    // 7
    GoToPage(0);
    FileName = "Untitled";
    SetModified(false);
    // 8
    NoteFontName = "Arial";
    NoteFontStyle = 1;
    NoteFontCharset = 0;
    EnglishFontName = "Times New Roman";
    EnglishFontStyle = 1;
    EnglishFontCharset = 0;
    ChineseFontCharset = 134; // GB2312
    ChineseFontName = "SimSun";
    ChineseFontStyle = 0;
    // 9
    HintSize = 0.6f;
    TextSymSize = 8;
    // The Medium hint size is checked at start to match the hint size of 0.6 set above.
    mitMed->setChecked(true);
    DefJianpuShrinkRate = 15;
    DefJianpuVertRate = 15;
    DefWestShrinkRate = 0;
    PrintZoom = DefaultPrintZoom;
    // 10
    CellWidth = 15;
    CellHeight = 30;
    LeftMargin = 60;
    RightMargin = 30;
    TopMargin = 50;
    BottomMargin = 40;
    // 11
    WestDlgVisible = false;
    GongChiDlgVisible = false;
    TextSymDlgVisible = false;
    SpecialDlgVisible = true;
    PlyDlgVisible = false;
    DynDlgVisible = true;
    Zoom = 1.0;
    GongChiMode = false;
    // 12
    {
        // PrefParts refers to viewPrefs_. LoadPreferences fills it, and ApplyViewPrefs then copies
        // it into the drawing engine and fields, so these three calls must run in this order.
        TPrefParts parts = PrefParts();
        LoadPreferences(parts);
        ApplyViewPrefs();
    }
    // 13
    if (WindowWidth > 10 && WindowHeight > 10) {
        setWindowState(Qt::WindowNoState);
        // the client area kept at exit (geometry), not the frame
        setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    } else {
        setWindowState(Qt::WindowMaximized);
    }
    // 14: btnPaste comes with the clipboard commands
    // 15
    if (!Language->LoadLanguageDll())
        Language->UseChinese = false;
    SetUseChineseStrings(Language->UseChinese && Language->Loaded());
    // The file dialogs are made after the language is known, and before step 20, which points them
    // at the music and image folders.
    MakeFileDialogs();
    // 16
    UpdateCaption();
    // 17
    CalcPageGrid();
    // The page grid is computed first, so that the page allocation and the OnPageResized call
    // below size the picture from it.
    AllocateCurrentLayerPage(CurPage, true, 0, 0);
    // 18
    ShowGrid = true;
    SlurMode = false;
    OutputKind = 0;
    SelCol0 = SelRow0 = SelCol1 = SelRow1 = 0;
    OnPageResized();
    // 19
    PageCaption();
    // 20
    SetWorkFolders(MusicFolder, ImageFolder);
    // 21
    History = std::make_unique<THistory>(HistoryFileNo, "TQHistoryFILE");
    History->OnChanged = [this] { ShowHistory(); };
    ShowHistory();
    // 22
    SetPenWidthScaled(0.027f, OutCanvas);
    // 24
    Controls.trkZoomPosition = RoundToInt(Zoom * 100);
    ApplyZoom();
    RefreshPageCombo();
    mitApplyToBothLayer->setChecked(ApplyToBothLayerChecked);
    mitPopupHint->setChecked(PopupHintChecked);
    mitShowHintinJianpu->setChecked(ShowHintinJianpuChecked);
    mitFixedKey->setChecked(mitFixedKeyChecked);
    mitMiddleLineinRed->setChecked(MiddleLineinRedChecked);
    ShowControls();
}

// viewPrefs_ is refreshed from the live values first; the returned parts refer to it and to this
// window as both score and settings.
TPrefParts TfrmMainTQ::PrefParts() {
    viewPrefs_ = CollectViewPrefs();
    return TPrefParts{*this, *this, viewPrefs_, Language->UseChinese};
}

// Gathers the drawing engine's colours (as ints) and the view settings into one value to be
// written to or read from preferences.
TViewPrefs TfrmMainTQ::CollectViewPrefs() const {
    TViewPrefs v;
    v.MainLayerColor = static_cast<int>(DrawEngine.MainLayerColor);
    v.BkColor = static_cast<int>(DrawEngine.BkColor);
    v.BackLayerColor = static_cast<int>(DrawEngine.BackLayerColor);
    v.HidenLayerColor = static_cast<int>(DrawEngine.HidenLayerColor);
    v.GridColor = static_cast<int>(DrawEngine.GridColor);
    v.SharpColor = static_cast<int>(DrawEngine.SharpColor);
    v.FlatColor = static_cast<int>(DrawEngine.FlatColor);
    v.ShowChangedRed = DrawEngine.ShowChangedRed;
    v.ColorBlackkeyNote = ColorBlackkeyNote;
    v.ColorCopyImage = ColorCopyImage;
    v.FooterFontSize = FooterFontSize;
    v.FixedKeyChecked = mitFixedKeyChecked;
    v.Zoom = Zoom;
    v.PrintZoom = PrintZoom;
    return v;
}

// The reverse of CollectViewPrefs: puts the values read into viewPrefs_ back into the drawing
// engine and the fields.
void TfrmMainTQ::ApplyViewPrefs() {
    const TViewPrefs& v = viewPrefs_;
    DrawEngine.MainLayerColor = static_cast<TColor>(v.MainLayerColor);
    DrawEngine.BkColor = static_cast<TColor>(v.BkColor);
    DrawEngine.BackLayerColor = static_cast<TColor>(v.BackLayerColor);
    DrawEngine.HidenLayerColor = static_cast<TColor>(v.HidenLayerColor);
    DrawEngine.GridColor = static_cast<TColor>(v.GridColor);
    DrawEngine.SharpColor = static_cast<TColor>(v.SharpColor);
    DrawEngine.FlatColor = static_cast<TColor>(v.FlatColor);
    DrawEngine.ShowChangedRed = v.ShowChangedRed;
    ColorBlackkeyNote = v.ColorBlackkeyNote;
    ColorCopyImage = v.ColorCopyImage;
    FooterFontSize = v.FooterFontSize;
    mitFixedKeyChecked = v.FixedKeyChecked;
    Zoom = v.Zoom;
    PrintZoom = v.PrintZoom;
}

// Adds a trailing separator to each folder and creates it when missing. The open, save and picture
// dialogs start in these folders, and an existing book window resets its own dialogs to them as
// well.
void TfrmMainTQ::SetWorkFolders(const std::string& music, const std::string& image) {
    MusicFolder = IncludeTrailingSeparator(music);
    ImageFolder = IncludeTrailingSeparator(image);
    ForceDirectories(MusicFolder);
    ForceDirectories(ImageFolder); // where the picture dialog starts
    dlgOpen->setDirectory(Q(MusicFolder));
    dlgSave->setDirectory(Q(MusicFolder));
    dlgOpenPic->setDirectory(Q(ImageFolder));
    CurFileFolder = MusicFolder;
    if (TfrmBook* book = ExistingBookWindow())
        book->ResetDialogFolders();
}

// The first call adds one separator and Capacity() menu items, once. Each item's text is the
// caption, which HistoryCaptionPath turns back into a path; clicking an entry whose file is gone
// does nothing.
void TfrmMainTQ::ShowHistory() {
    if (!History)
        return;
    if (!historySeparator) {
        historySeparator = mitFile->addSeparator();
        for (int i = 0; i < History->Capacity(); ++i) {
            QAction* a = mitFile->addAction(QString::number(i));
            connect(a, &QAction::triggered, this, [this, a] {
                const std::string path = HistoryCaptionPath(S(a->text()));
                if (FileExists(path))
                    OpenFromPath(path);
            });
            historyItems.push_back(a);
        }
    }
    // Exit closes the menu, below the MIDI items and the recent files.
    if (mitFile->actions().last() != mitExit) {
        const QList<QAction*> items = mitFile->actions();
        const qsizetype at = items.indexOf(mitExit);
        if (at > 0 && items[at - 1]->isSeparator()) {
            mitFile->removeAction(items[at - 1]);
            mitFile->addAction(items[at - 1]);
        }
        mitFile->removeAction(mitExit);
        mitFile->addAction(mitExit);
    }
    historySeparator->setVisible(History->SeparatorVisible());
    // Each item takes its caption and visibility from History every time, so entries beyond the
    // list's current length stay hidden.
    for (int i = 0; i < static_cast<int>(historyItems.size()); ++i) {
        historyItems[static_cast<std::size_t>(i)]->setText(Q(History->Caption(i)));
        historyItems[static_cast<std::size_t>(i)]->setVisible(History->EntryVisible(i));
    }
}

// Runs on every show. The screen's logical DPI is read, falling back to 96 when it reports none.
void TfrmMainTQ::FormShow() {
    // Screen-font correction: the window's font is designed 10 pixels high at
    // 96 dots per inch.
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // At 96 DPI h is -10: no large fonts, a difference of 0 and a scale of 1. At 144 DPI h is -15:
    // large fonts (15 > 12), a difference of 5 and a scale of 10/15 ≈ 0.67.
    const int h = -RoundToInt(10.0 * dpi / 96.0);
    LargeFonts = std::abs(h) > 12;
    FontHeightDifference = -10 - h;
    FontScale = std::fabs(-10.0f / static_cast<float>(h));
    MainFontHeight = h;
    SetScreenTextCorrection();
    TfrmMsgYNC::LargeFonts = LargeFonts;
    Language->SetLanguage(this);
    ShowHistory();
    ShowControls();
    activateWindow();
    pbxMain->setFocus();
}

// Only the first activation does anything. It places and shows the tool windows from the kept
// settings and works out Gongche mode.
void TfrmMainTQ::FormActivate() {
    if (!FirstActivate)
        return;
    // The tool windows: dynamic marks, special symbols, play, Western notes,
    // Gongche, text symbols. None of them is built yet, so none is shown and
    // Gongche entry stays off.
    struct Tool {
        QWidget* window;
        bool visible;
        int left, top;
        bool gongche;
        const char* leftKey;
    };
    // A "…Left" key present in the preference file counts as a kept place; its absence means the
    // window has never been placed.
    const TIniFile ini(PrefFileName());
    // The play window opens over the main window unless it was last left
    // somewhere (a maximised window may not cover that place yet).
    if (playWindow_ && !ini.ValueExists("Pref", "PlyDlgLeft") &&
        !frameGeometry().contains(QPoint(PlyDlgLeft, PlyDlgTop))) {
        const QPoint over = OverMainWindow(playWindow_);
        PlyDlgLeft = over.x();
        PlyDlgTop = over.y();
    }
    // The Western-note window is made now, shown or not, so that its first
    // place is kept clear of the others' like theirs.
    MakeWestNotesWindow();
    const Tool tools[] = {{frmDynMark, DynDlgVisible, DynDlgLeft, DynDlgTop, false, "DynDlgLeft"},
                          {frmSpecial, SpecialDlgVisible, SpecialDlgLeft, SpecialDlgTop, false, "SpecialDlgLeft"},
                          {playWindow_, PlyDlgVisible, PlyDlgLeft, PlyDlgTop, false, "PlyDlgLeft"},
                          {frmWestNotes, WestDlgVisible, WestDlgLeft, WestDlgTop, false, "WestDlgLeft"},
                          {frmGongChi, GongChiDlgVisible, GongChiDlgLeft, GongChiDlgTop, true, "GongChiDlgLeft"},
                          // (the left key is spelt so in every stored file)
                          {frmTextSymbols, TextSymDlgVisible, TextSymDlgLeft, TextSymDlgTop, false,
                           "TextSymDlglLeft"}};
    // A window with no place kept yet gets a first place of its own: from the
    // screen's top right corner, below the window's menu and tool bars, clear of
    // the places of the others (kept or given here), whichever are shown.
    // The places kept and found are client areas; the frames round them keep clear.
    auto frameAt = [this](QWidget* tool, const QPoint& client) {
        const QRect frame = ToolFrame(tool);
        return frame.translated(client - tool->geometry().topLeft());
    };
    std::vector<QRect> taken;
    // The kept places are reserved first, so that the first places found below keep clear of them.
    for (const Tool& t : tools)
        if (t.window && ini.ValueExists("Pref", t.leftKey)) {
            if (!t.window->testAttribute(Qt::WA_Resized))
                t.window->adjustSize();
            taken.push_back(frameAt(t.window, QPoint(t.left, t.top)));
        }
    // The page area; for a maximised window, which may not have its full size
    // yet, the screen's below the menu and the tool bars.
    const QRect screen = windowState() & Qt::WindowMaximized && this->screen()
                             ? this->screen()->availableGeometry()
                             : WorkArea();
    // For a maximised window, below is the height of the menu and tool bars above the page area.
    // The first-place search starts that far below the screen's top.
    const int below = windowState() & Qt::WindowMaximized ? std::max(0, WorkArea().top() - frameGeometry().top()) : 0;
    // Searches columns from the screen's right edge leftwards in 8-pixel steps, and moves down
    // each column. When it hits another window, it jumps to just below it plus the gap. With a
    // right edge of 1919, a frame 300 wide and a gap of 6, the first column is at x 1614. The
    // result is a client corner; nullopt means no place fits.
    auto firstPlace = [&](QWidget* tool) -> std::optional<QPoint> {
        constexpr int kGap = 6, kStep = 8;
        const QRect frame = ToolFrame(tool);
        const QPoint client = tool->geometry().topLeft() - frame.topLeft(); // from the frame's corner
        const QSize size = frame.size();
        for (int x = screen.right() + 1 - size.width() - kGap; x >= screen.left(); x -= kStep)
            for (int y = screen.top() + below + kGap; y + size.height() <= screen.bottom() + 1;) {
                const QRect r = QRect(QPoint(x, y), size).adjusted(-kGap, -kGap, kGap, kGap);
                const auto in =
                    std::find_if(taken.begin(), taken.end(), [&](const QRect& o) { return r.intersects(o); });
                if (in == taken.end())
                    return QPoint(x, y) + client;
                y = in->bottom() + 1 + kGap; // on below the window in the way
            }
        return std::nullopt;
    };
    // The tallest first: they need the long free columns. The Western-note
    // window, of use only on Western staves, comes last: on a screen too small
    // for all it is the one left to find a place when it is shown.
    std::vector<const Tool*> byHeight;
    for (const Tool& t : tools)
        if (t.window && !ini.ValueExists("Pref", t.leftKey)) {
            if (!t.window->testAttribute(Qt::WA_Resized))
                t.window->adjustSize();
            byHeight.push_back(&t);
        }
    // The Western-note window sorts after all the others; the rest go tallest first. A stable sort
    // keeps the table order when heights are equal.
    std::stable_sort(byHeight.begin(), byHeight.end(), [this](const Tool* a, const Tool* b) {
        const bool aWest = a->window == frmWestNotes, bWest = b->window == frmWestNotes;
        return aWest != bWest ? bWest : a->window->height() > b->window->height();
    });
    std::vector<std::pair<QWidget*, QPoint>> firstPlaces;
    for (const Tool* t : byHeight)
        if (const std::optional<QPoint> first = firstPlace(t->window)) {
            firstPlaces.emplace_back(t->window, *first);
            taken.push_back(frameAt(t->window, *first));
        }
    int shown = 0;
    bool gongche = GongChiMode;
    for (const Tool& t : tools) {
        if (!t.window)
            continue;
        // the client area comes back where it was kept, at the size the window
        // takes when first shown
        if (!t.window->testAttribute(Qt::WA_Resized))
            t.window->adjustSize();
        QPoint kept(t.left, t.top);
        const bool placeKept = ini.ValueExists("Pref", t.leftKey);
        for (const auto& [window, first] : firstPlaces)
            if (window == t.window)
                kept = first;
        // The geometry is set again after show, because the first show can move the window.
        // tqPlaceKept tells PlaceToolWindow to leave the window where it is.
        t.window->setGeometry(QRect(kept, t.window->size()));
        // a place the user left it at counts; so does a first place found clear of the others
        t.window->setProperty("tqPlaceKept", placeKept || kept != QPoint(t.left, t.top));
        if (t.visible) {
            t.window->show();
            t.window->setGeometry(QRect(kept, t.window->size())); // over a place of its own first show
            PlaceToolWindow(t.window);
            ++shown;
        }
        // Gongche mode follows the Gongche window's stored visibility, and it is switched on only
        // when at most one tool window was shown.
        if (t.gongche)
            gongche = t.visible;
    }
    SetGongChiMode(gongche && shown < 2);
    FirstActivate = false;
}

// The piano height is 7.1% of the window width, but at least 110: a width of 2000 gives 142, and a
// width of 1000 gives 110. The splitter is set only when it is taller than that.
void TfrmMainTQ::FormResize() {
    // the piano's height follows the window's width; the splitter may change it
    const int keyboard = std::max(110, static_cast<int>(width() * 0.071));
    const int total = splKeyboard->height();
    if (total > keyboard)
        splKeyboard->setSizes({total - keyboard, keyboard});
    // Before the first activation, a normal window's x is put back to the stored left edge; its y
    // is kept as it is.
    if (FirstActivate && windowState() == Qt::WindowNoState && WindowWidth > 10)
        setGeometry(QRect(QPoint(WindowLeft, geometry().y()), size()));
    // The client sizes are copied into Controls for the layout code that reads them there.
    Controls.ClientWidth = pnlMain->width();
    Controls.ClientHeight = pnlMain->height();
    Controls.ScrollBoxHeight = scrMain->height();
    Controls.SliceButtonPanelHeight = panSliceViewButton->isVisible() ? panSliceViewButton->height() : 0;
}

// Runs once, after the window is first up. It may show a message and open a score, which is why it
// is kept out of the constructor.
void TfrmMainTQ::FormPaint() {
    if (!FirstPaint)
        return;
    SetBrushStyle(bsSolid, OutCanvas);
    // A missing music font is reported once, unless turned off for good.
    if (!NoAskMusicFont && (!Language->HasMusicalSymbols || !Language->HasToccata)) {
        bool dontAsk = false;
        Language->MessageOk(2920, "", mkWarning, &dontAsk, 2700);
        if (dontAsk)
            NoAskMusicFont = true;
    }
    // A recovery copy, when the user takes it, comes first; only when none is opened is the last
    // recent file reopened, at its stored page.
    if (!OfferRecoveryCopy() && LoadPreFile && History) {
        const std::string last = History->GetFile(0);
        if (!last.empty() && FileExists(last)) {
            ReopenPage = PrePN;
            OpenFromPath(last);
            PageCaption();
        }
    }
    FirstPaint = false;
    // the on-screen piano comes with its own commands (KeyboardVisible is kept)
}

// Returns false to keep the window open. After Yes, Modified still being set means the save did
// not happen. Settings are kept only when the window really closes.
bool TfrmMainTQ::FormCloseQuery() {
    if (Modified) {
        // Save, quit without saving, or stay
        const int answer = Language->MessageSaveDontSaveCancel(sidSaveBeforeQuit, "", mkConfirmation);
        if (answer == mrYes) {
            mitSaveClick();
            if (Modified)
                return false; // not saved (cancelled, or the write failed and said so)
        } else if (answer != mrNo) {
            return false;
        }
    }
    KeepSettingsAtExit();
    return true;
}

// Copies live window, piano and menu states into the settings fields, then writes the preferences;
// tool-window places are gathered first.
void TfrmMainTQ::KeepSettingsAtExit() {
    // live values into the settings part, then the exit keys
    KeyboardHeight = pnlKeyboard->height();
    KeyboardVisible = pnlKeyboard->isVisible();
    WindowStateNormal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect g = geometry();
    WindowWidth = g.width();
    WindowHeight = g.height();
    WindowLeft = g.x();
    WindowTop = g.y();
    ApplyToBothLayerChecked = mitApplyToBothLayer->isChecked();
    PopupHintChecked = mitPopupHint->isChecked();
    ShowHintinJianpuChecked = mitShowHintinJianpu->isChecked();
    MiddleLineinRedChecked = mitMiddleLineinRed->isChecked();
    KeepToolWindowPlaces();
    TPrefParts parts = PrefParts();
    WritePreferencesAtExit(parts);
}

// A negative descriptor means end signals cannot be watched, and nothing is set up. Otherwise,
// each readable notification takes one signal, and any nonzero value starts EndOnSignal. Listening
// is turned off when the notifier goes away with the window.
void TfrmMainTQ::ListenToEndSignals() {
    const int fd = TQCatchEndSignals();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        if (TQTakeEndSignal() != 0)
            EndOnSignal();
    });
    TQListenToEndSignals(true);
    connect(notifier, &QObject::destroyed, [] { TQListenToEndSignals(false); });
}

// May run several times. While the player holds the window, it is re-armed through the
// CloseMainWindow hook; while work runs, a flag marks it for when the work ends. Unlike a close,
// it asks nothing: changes go to a recovery copy.
void TfrmMainTQ::EndOnSignal() {
    // A piece that plays stops first; the end follows when the player has returned.
    if (!MainWindowMayClose(frmPlay)) {
        PlayWindowHooks().CloseMainWindow = [this] { EndOnSignal(); };
        return;
    }
    // Long work on the score ends first: a copy taken now would hold it half done.
    if (working_ > 0) {
        endAfterWork_ = true;
        return;
    }
    // No one can be asked whether the changes go: they are kept for the next start.
    if (OnEndTextEntry)
        OnEndTextEntry();
    if (Modified)
        WriteRecoveryCopy(this);
    // As a close does, with no one to ask: the settings and the recent files
    // are written, the private folder goes at the exit.
    KeepSettingsAtExit();
    FormClose();
    QApplication::exit(0);
}

// Yes opens the copy and then removes it. No removes it without opening it. Any other answer keeps
// it for the next start. Only an opened copy returns true.
bool TfrmMainTQ::OfferRecoveryCopy() {
    const TRecoveryCopy copy = OldestRecoveryCopy();
    if (copy.score.empty())
        return false;
    const int answer = MessageYesNoById(sidRecoveredScore, "\n" + copy.name, mkConfirmation);
    if (answer == mrNo)
        RemoveRecoveryCopy(copy);
    if (answer != mrYes)
        return false;
    if (!OpenScoreFile(copy.score, false))
        return false; // the reader has said why; the copy waits for the next start
    // The opened copy counts as unsaved: the undo files from another run are dropped, and an
    // untitled copy is stamped with an empty name.
    Undo.ClearUndoFiles();
    Undo.ForgetSavedState(); // no undo position is the file's
    FileName = copy.name;
    StampFile(copy.name == "Untitled" ? std::string() : copy.name);
    ForceSaveAs = false;
    DefaultNoteKind = 0;
    SetModified(true);
    RemoveRecoveryCopy(copy);
    RedrawPage();
    PageCaption();
    return true;
}

// Returns the page area (pnlMain) in global screen coordinates; tool windows are placed within
// this rectangle.
QRect TfrmMainTQ::WorkArea() const { return QRect(pnlMain->mapToGlobal(QPoint(0, 0)), pnlMain->size()); }

// Centres the tool across the area and sets it down one eighth of the area's height, at most 60.
// For example, an area of 1200 by 800 at (0,100) with a tool 300 wide gives (450,160).
QPoint TfrmMainTQ::OverMainWindow(const QWidget* tool) const {
    // over the page area, below the menu and the tool bars
    const QRect area = WorkArea();
    const int left = area.left() + std::max(0, (area.width() - tool->width()) / 2);
    const int top = area.top() + std::clamp(area.height() / 8, 0, 60);
    return QPoint(left, top);
}

namespace {

// A screen shows the window's top left corner with room to take it by its title.
bool OnAScreen(const QRect& frame) {
    // The head is the frame's top-left corner, up to 100 by 24 pixels; it must lie wholly within
    // one screen's available area.
    const QRect head(frame.topLeft(), QSize(std::min(frame.width(), 100), std::min(frame.height(), 24)));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(head))
            return true;
    return false;
}

} // namespace

// A shown window reports its real frame. For a hidden one, the frame margins are taken from a
// visible tool window, then from the main window, and as a last resort a title-bar height is added
// on top only.
QRect TfrmMainTQ::ToolFrame(const QWidget* tool) const {
    const QRect client = tool->geometry();
    auto margins = [](const QWidget* w) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    if (tool->isVisible())
        return tool->frameGeometry();
    for (const QWidget* other : {static_cast<QWidget*>(frmDynMark), static_cast<QWidget*>(frmSpecial),
                                 static_cast<QWidget*>(playWindow_), static_cast<QWidget*>(frmGongChi),
                                 static_cast<QWidget*>(frmTextSymbols), static_cast<QWidget*>(frmWestNotes)})
        if (other && other->isVisible() && !margins(other).isNull())
            return client.marginsAdded(margins(other));
    if (isVisible() && !margins(this).isNull())
        return client.marginsAdded(margins(this));
    return client.marginsAdded(QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0));
}

// Leaves a window where it is when it has a kept place on a screen, or when it was placed before
// and is still clear of the others inside the page area. Otherwise it scans from the area's top
// right for a clear spot, and failing that clamps the window into the area.
void TfrmMainTQ::PlaceToolWindow(QWidget* tool) {
    if (!tool)
        return;
    const QRect area = WorkArea();
    std::vector<QRect> taken;
    for (QWidget* other : {static_cast<QWidget*>(frmDynMark), static_cast<QWidget*>(frmSpecial),
                           static_cast<QWidget*>(playWindow_), static_cast<QWidget*>(frmGongChi),
                           static_cast<QWidget*>(frmTextSymbols), static_cast<QWidget*>(frmWestNotes)})
        if (other && other != tool && other->isVisible())
            taken.push_back(other->frameGeometry());
    constexpr int kGap = 4;
    auto clear = [&](const QRect& r) {
        if (!area.contains(r))
            return false;
        for (const QRect& t : taken)
            if (r.adjusted(-kGap, -kGap, kGap, kGap).intersects(t))
                return false;
        return true;
    };
    // the size its first show gives it, now
    if (!tool->testAttribute(Qt::WA_Resized))
        tool->adjustSize();
    // the frame, as the window manager gave it or will give it
    const QRect now = ToolFrame(tool);
    // a window keeps its place once shown, or when the user left it there last time
    const bool kept = tool->property("tqPlaceKept").toBool();
    // tqPlaced is set on the first call even when the window is moved, so later shows keep a place
    // that is still clear.
    const bool placed = tool->property("tqPlaced").toBool() || kept;
    tool->setProperty("tqPlaced", true);
    // Where the user left it stands as it is while a screen shows it, in or out
    // of the page area and over another tool window or not: the page area may
    // not have its final size yet (a window still being maximised).
    if (kept && OnAScreen(now))
        return;
    if (placed && clear(now))
        return;
    constexpr int kStep = 8;
    for (int x = area.right() - now.width() - kGap; x >= area.left(); x -= kStep)
        for (int y = area.top() + kGap; y + now.height() <= area.bottom(); y += kStep)
            if (clear(QRect(QPoint(x, y), now.size()))) {
                tool->move(x, y);
                return;
            }
    // no free place: inside the area at least, from its top left corner
    tool->move(std::max(area.left(), std::min(now.x(), area.right() - now.width())),
               std::max(area.top(), std::min(now.y(), area.bottom() - now.height())));
}

// Only a book window that does not exist yet is created and moved over the main window; an
// existing one keeps its place.
void TfrmMainTQ::PlaceNewBookWindow() {
    if (ExistingBookWindow())
        return;
    TfrmBook& book = BookWindow(this);
    book.move(OverMainWindow(&book));
}

// The fields are bound by reference, so the loop writes straight into the settings. It stores
// client corners, as FormActivate expects when it reads them back.
void TfrmMainTQ::KeepToolWindowPlaces() {
    struct Tool {
        QWidget* window;
        bool& visible;
        int& left;
        int& top;
    };
    const Tool tools[] = {{frmDynMark, DynDlgVisible, DynDlgLeft, DynDlgTop},
                          {frmSpecial, SpecialDlgVisible, SpecialDlgLeft, SpecialDlgTop},
                          {playWindow_, PlyDlgVisible, PlyDlgLeft, PlyDlgTop},
                          {frmWestNotes, WestDlgVisible, WestDlgLeft, WestDlgTop},
                          {frmGongChi, GongChiDlgVisible, GongChiDlgLeft, GongChiDlgTop},
                          {frmTextSymbols, TextSymDlgVisible, TextSymDlgLeft, TextSymDlgTop}};
    for (const Tool& t : tools) {
        if (!t.window)
            continue;
        t.visible = t.window->isVisible();
        t.left = t.window->geometry().x();
        t.top = t.window->geometry().y();
    }
}

void TfrmMainTQ::FormClose() {
    // The MIDI form is released here once it exists.
}

// Resetting History destroys it, which writes the recent-file list.
void TfrmMainTQ::FormDestroy() {
    CloseSideImage();
    History.reset(); // writes the recent-file list
}

// Any text being typed is ended first, so its change counts towards Save's enabled state.
void TfrmMainTQ::mitFileClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    mitSave->setEnabled(btnSaveFile->isEnabled());
}

void TfrmMainTQ::mitWindowClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    // PlayWindow.Visible is a callable that may be empty; it is checked before it is called.
    mitMusicPlayer->setChecked(PlayWindow.Visible && PlayWindow.Visible());
    mitSpecialSymbols->setChecked(frmSpecial && frmSpecial->isVisible());
    mitDynamicMarks->setChecked(frmDynMark && frmDynMark->isVisible());
    mitGongChi->setChecked(frmGongChi && frmGongChi->isVisible());
    mitTextSymbols->setChecked(frmTextSymbols && frmTextSymbols->isVisible());
    mitWesternStyleNotes->setChecked(frmWestNotes && frmWestNotes->isVisible());
}

// Creates the Western-note window once; later calls return at once. The window's focus and
// text-entry hooks lead back to this window.
void TfrmMainTQ::MakeWestNotesWindow() {
    if (frmWestNotes)
        return;
    frmWestNotes = new TfrmWestNotes(this);
    WestEntryHooks().FocusMainWindow = [this] { activateWindow(); };
    frmWestNotes->OnEndTextEntry = [this] {
        if (OnEndTextEntry)
            OnEndTextEntry();
    };
}

// Toggles the window. When it is shown, it is placed first, so its first show lands clear of the
// other tool windows.
void TfrmMainTQ::btnWestenStyleNotesClick() {
    MakeWestNotesWindow();
    auto* west = static_cast<QWidget*>(frmWestNotes);
    if (west->isVisible()) {
        west->hide();
        return;
    }
    PlaceToolWindow(west);
    west->show();
}

// Brings the View menu up to date: check marks from the fields, and enabled states from the
// matching buttons and the score's state.
void TfrmMainTQ::mitViewClick() {
    if (OnEndTextEntry)
        OnEndTextEntry();
    mitShowGrid->setChecked(ShowGrid);
    mitPreviousPage->setEnabled(btnPreviousPage->isEnabled());
    mitNextPage->setEnabled(btnNextPage->isEnabled());
    mitSwitchLayer->setEnabled(btnLayer->isEnabled());
    mitClearHightlights->setEnabled(!Highlights.empty());
    mitGongChiMode->setChecked(GongChiMode);
    mitSwitchLayerContent->setEnabled(HasJianpuPage());
}

void TfrmMainTQ::mitApplyToBothLayerClick() {
    // the grid editor's move buffers are emptied once the editor exists
    ApplyToBothLayerChecked = mitApplyToBothLayer->isChecked();
}

void TfrmMainTQ::mitAboutClick() {
    TfrmAboutBox box(this);
    box.exec();
}

// ---------------------------------------------------------------- controls

void TfrmMainTQ::ShowControls() {
    const TControls& c = Controls;
    // Signals are blocked so that filling the page box and moving the slider do not call
    // cbxPageNumChange or trkZoomChange back.
    const QSignalBlocker b1(cbxPageNum), b2(trkZoom);
    btnPreviousPage->setEnabled(c.btnPreviousPageEnabled);
    QStringList items;
    for (const std::string& s : c.PageComboItems)
        items << Q(s);
    // The list is rebuilt only when its items differ, so an unchanged list keeps its current
    // state.
    bool same = cbxPageNum->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = cbxPageNum->itemText(i) == items[i];
    if (!same) {
        cbxPageNum->clear();
        cbxPageNum->addItems(items);
    }
    if (c.PageComboIndex >= 0 && c.PageComboIndex < cbxPageNum->count())
        cbxPageNum->setCurrentIndex(c.PageComboIndex);
    cbxPageNum->setEditText(Q(c.PageComboText));
    sbrPanel0->setText(Q(c.StatusPage));
    sbrPanel1->setText(Q(c.StatusFile));
    setWindowTitle(Q(c.Caption));
    btnLayer->setIcon(LayerIcon(btnLayerImageIndex));
    for (QToolButton* bar : {btnSingleBar, btnBarL, btnBarR, btnRepeatBarL, btnRepeatBarR, btnDoubleBar})
        bar->setEnabled(c.BarButtonsEnabled);
    // the slider shows the zoom however it was set (menu, keys, views)
    trkZoom->setValue(RoundToInt(Zoom * 100));
    lblZoom->setText(Q(c.lblZoomText));
    SetControlEnabled(btnSaveFile, Modified);
    if (Controls.ScrollRequested) {
        // after the paint box has its new size, so the scroll bars have their range
        Controls.ScrollRequested = false;
        // The scroll is put off by one event-loop turn, until the new paint box size has given the
        // scroll bars their range. A negative value leaves that scroll bar where it is.
        QTimer::singleShot(0, this, [this] {
            if (Controls.ScrollX >= 0)
                scrMain->horizontalScrollBar()->setValue(Controls.ScrollX);
            if (Controls.ScrollY >= 0)
                scrMain->verticalScrollBar()->setValue(Controls.ScrollY);
        });
    }
    if (c.CaptionUsesChineseFont) {
        QFont f = font();
        f.setFamily(Q(ChineseFontName));
        setFont(f);
    }
}

// Redraws only when the picture is stale and no work is running; painting_ tells OnPageDrawn that
// a paint event is under way.
void TfrmMainTQ::PaintMainBox() {
    // Work on the score (or a print borrowing the page's drawing state) is
    // under way: the page shows as it was until the work has ended.
    if (pictureCurrent_ || working_ > 0)
        return;
    painting_ = true;
    pbxMainPaint();
    painting_ = false;
}

void TfrmMainTQ::PaintRightBox() {
    if (SliceView != 2 || !pbxRight->isVisible() || working_ > 0)
        return;
    // the next page, drawn the same way into the right paint box's picture
    const int pages = static_cast<int>(PageSets[static_cast<std::size_t>(CurLayer)].size());
    RightPagePicture.SetSize(PaintBoxWidth, PaintBoxHeight);
    if (CurPage + 1 < pages) {
        TCanvas* savedOut = OutCanvas;
        TCanvas* savedBox = PaintBoxCanvas;
        const int page = CurPage;
        OutCanvas = PaintBoxCanvas = &RightPagePicture.Canvas();
        CurPage = page + 1;
        try {
            DrawPageRange(0, 0, Cols, Rows, true);
        } catch (...) {
        }
        CurPage = page;
        OutCanvas = savedOut;
        PaintBoxCanvas = savedBox;
    } else {
        // no next page: the right page stays blank, in the page colour
        RightPagePicture.Canvas().Brush.Color = DrawEngine.BkColor;
        RightPagePicture.Canvas().Brush.Style = bsSolid;
        RightPagePicture.Canvas().FillRect(TRect{0, 0, PaintBoxWidth, PaintBoxHeight});
    }
    pbxRight->Picture = &RightPagePicture.Image();
    pbxRight->update();
}

// ---------------------------------------------------------------- files

std::string TfrmMainTQ::AskOpenFileName(const std::string& proposed) {
    if (!proposed.empty())
        dlgOpen->selectFile(Q(proposed));
    Language->LocaliseFileDialog(dlgOpen, false);
    if (dlgOpen->exec() != QDialog::Accepted || dlgOpen->selectedFiles().isEmpty())
        return "";
    return S(dlgOpen->selectedFiles().front());
}

// The dialog opens again whenever the language object declines to overwrite, until a name is
// confirmed or the user cancels.
std::string TfrmMainTQ::AskSaveFileName(const std::string& proposed) {
    // an untitled score proposes no name, not the one the dialog took last:
    // its folder alone empties the name box
    if (proposed.empty())
        dlgSave->selectFile(dlgSave->directory().absolutePath() + QLatin1Char('/'));
    else
        dlgSave->selectFile(Q(proposed));
    Language->LocaliseFileDialog(dlgSave, true);
    for (;;) {
        if (dlgSave->exec() != QDialog::Accepted || dlgSave->selectedFiles().isEmpty())
            return "";
        if (Language->ConfirmOverwrite(dlgSave))
            return S(dlgSave->selectedFiles().front());
    }
}

void TfrmMainTQ::dragEnterEvent(QDragEnterEvent* event) {
    if (PlayHoldsWindow()) {
        event->ignore(); // no score opens under the player
        return;
    }
    // A row dragged from the book window carries a file path, and the drag is accepted only when
    // that file exists. Any drag with URLs is accepted; non-local ones are dropped later, in
    // dropEvent.
    const QString bookEntry = QString::fromLatin1(kBookEntryMimeType);
    if (event->mimeData()->hasFormat(bookEntry)) {
        // a row of the book window: its score, when the file is there
        if (FileExists(event->mimeData()->data(bookEntry).toStdString()))
            event->acceptProposedAction();
        return;
    }
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMainTQ::dropEvent(QDropEvent* event) {
    if (PlayHoldsWindow()) {
        event->ignore(); // no score opens under the player
        return;
    }
    const QString bookEntry = QString::fromLatin1(kBookEntryMimeType);
    if (event->mimeData()->hasFormat(bookEntry)) {
        const std::string file = event->mimeData()->data(bookEntry).toStdString();
        event->acceptProposedAction();
        if (FileExists(file))
            OpenFromPath(file);
        return;
    }
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(S(url.toLocalFile()));
    event->acceptProposedAction();
    HandleDroppedFiles(files);
}

// ---------------------------------------------------------------- slice view, side image

void TfrmMainTQ::mitSliceViewClick() {
    QScreen* scr = screen();
    const QRect area = scr ? scr->geometry() : QRect(0, 0, 1920, 1080);
    const int ppi = scr ? static_cast<int>(scr->logicalDotsPerInchX()) : 96;
    const TSliceLayout layout =
        SliceViewLayout(PaperWidth, PaperHeight, area.width(), area.height(), ppi, GetCellWidth());
    SliceView = layout.Mode;
    panSliceViewButton->show();
    GoToPage(0);
    SliceSavedZoom = static_cast<float>(Zoom);
    SliceSavedWindowState = static_cast<int>(windowState());
    SliceSavedToolWindows = 0; // no tool window is built yet
    setWindowState(Qt::WindowMaximized);
    tbrLeft->hide();
    pnlBottom->hide();
    tbrlTop->hide();
    mnuMain->hide();
    SliceGap = layout.Gap;
    // The layout is activated at once, so the page area already has the room of the hidden bars
    // when LayoutSliceView reads the viewport.
    if (QLayout* l = this->layout())
        l->activate(); // the page area takes the room of the hidden bars now
    pbxRight->setVisible(SliceView == 2);
    scrMain->setVerticalScrollBarPolicy(SliceView == 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scrMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrMain->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
    LayoutSliceView();
    const int u = GetCellHeight();
    // With a screen 1920 wide and a cell height of 30, w is 480 − 159 = 321. The buttons then sit
    // at x 30 (642 wide), x 732 (321 wide) and x 1053 (642 wide), with at least 10 pixels per
    // unit.
    const int w = std::max(10, static_cast<int>(area.width() / 4.0 - u * 5.3));
    btnPreSlice->setGeometry(u, 2, 2 * w, 28);
    btnCloseSlice->setGeometry(3 * u + 2 * w, 2, w, 28);
    btnNextSlice->setGeometry(5 * u + 3 * w, 2, 2 * w, 28);
    PaintRightBox();
}

// Chooses a zoom that fits one or two whole pages in the viewport. Mode 3 fits the width only and
// scrolls vertically. For example, a 1800-wide viewport with two pages and a gap of 20 leaves
// 1780; with 60 columns of width 15 and margins 90, a page is 990 wide, so the zoom is 1780/1980 ≈
// 0.90.
void TfrmMainTQ::LayoutSliceView() {
    const QSize port = scrMain->maximumViewportSize();
    const int pages = SliceView == 2 ? 2 : 1;
    // mode 3 scrolls down the page: its scroll bar takes from the width
    const int bar = SliceView == 3 ? scrMain->verticalScrollBar()->sizeHint().width() : 0;
    const int width = port.width() - (pages - 1) * SliceGap - bar;
    const double pageWidth = static_cast<double>(CellWidth) * Cols + LeftMargin + RightMargin;
    const double pageHeight = static_cast<double>(CellHeight) * VerticalRate * Rows + TopMargin + BottomMargin;
    if (width < 10 || port.height() < 10 || pageWidth <= 0 || pageHeight <= 0)
        return;
    const double zw = width / (pageWidth * pages);
    Zoom = SliceView == 3 ? zw : std::min(zw, port.height() / pageHeight);
    // cells are whole pixels: shrink until the rounded page fits too
    auto fits = [&] {
        return GetPageWidthPx() * pages <= width && (SliceView == 3 || GetPageHeightPx() <= port.height());
    };
    // Whole-pixel cells can round the page larger than wanted. Up to 50 steps of 1% shrink the
    // zoom, which is at most about a 40% reduction.
    for (int i = 0; i < 50 && !fits(); ++i)
        Zoom *= 0.99;
    OnPageResized();
    if (SliceView == 2) {
        pbxRight->setGeometry(pbxMain->width() + SliceGap, 0, PaintBoxWidth, PaintBoxHeight);
        scrContents->resize(pbxRight->x() + PaintBoxWidth, PaintBoxHeight);
    }
    ApplyZoom();
    // the pages are shown whole, from their top left corner, wherever the cursor is
    Controls.ScrollX = Controls.ScrollY = 0;
    RedrawPage();
    PaintRightBox();
}

// Brings back the zoom and window state saved on entry, the bars and the scroll bars; the piano
// pane comes back only when the piano was showing.
void TfrmMainTQ::btnCloseSliceClick() {
    pbxRight->hide();
    SliceView = 0;
    Zoom = SliceSavedZoom;
    setWindowState(static_cast<Qt::WindowStates>(SliceSavedWindowState));
    tbrLeft->show();
    // the bottom pane holds the piano: it comes back only with the piano
    pnlBottom->setVisible(!pnlKeyboard->isHidden());
    tbrlTop->show();
    mnuMain->show();
    scrMain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrMain->setStyleSheet(QString());
    OnPageResized();
    RefreshPageCombo();
    panSliceViewButton->hide();
    ApplyZoom();
    RedrawPage();
}

// Asks for a file when ask is set or no name was given; a cancel returns false and changes
// nothing. The panel is shown and the picture is loaded into the same bitmap each time.
bool TfrmMainTQ::LoadSideImage(const std::string& fileName, bool ask) {
    std::string name = fileName;
    if (ask || name.empty()) {
        dlgOpenPic->setWindowTitle(Q(Language->GetString(1031)));
        if (!name.empty())
            dlgOpenPic->selectFile(Q(name));
        if (dlgOpenPic->exec() != QDialog::Accepted || dlgOpenPic->selectedFiles().isEmpty())
            return false;
        name = S(dlgOpenPic->selectedFiles().front());
    }
    lblSideImgFileName->setText(Q(ExtractFileName(name)));
    lblSideImgFileName->setToolTip(Q(name));
    pnlSideImg->show();
    int oldW = 0, oldH = 0;
    if (!SideImage)
        SideImage = std::make_unique<TBitmap>();
    else {
        oldW = SideImage->Width();
        oldH = SideImage->Height();
    }
    SideImage->LoadFromFile(name); // a picture that cannot be read leaves the panel as it is
    const int w = SideImage->Width(), h0 = SideImage->Height();
    // The box is resized on a first load without a name, or when both the width and the height
    // differ from the last picture. Its height is capped at 1.5 times the panel's height, and its
    // width follows the aspect ratio: an 800 by 1200 picture in a 600-high panel gets a 600 by 900
    // box.
    if ((fileName.empty() || (w != oldW && h0 != oldH)) && h0 > 0) {
        const int h = std::min(h0, static_cast<int>(1.5 * pnlSideImg->height()));
        if (!SideImagePanelSized)
            splSideImage->setSizes({pnlMain->width() / 2, pnlMain->width() / 2});
        pbxSideImg->setFixedSize(static_cast<int>(static_cast<double>(h) * w / h0), std::max(1, h));
    }
    // The aspect ratio is ignored because the box already has the picture's proportions.
    // processEvents shows the picture at once.
    SidePicture = SideImage->Image().scaled(pbxSideImg->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pbxSideImg->update();
    QApplication::processEvents();
    ImgFileName = name;
    return true;
}

// Hides the panel and drops both the bitmap and its scaled copy; pnlSideImg is checked first, in
// case it has not been built.
void TfrmMainTQ::CloseSideImage() {
    if (pnlSideImg)
        pnlSideImg->hide();
    SideImage.reset();
    SidePicture = QImage();
}

// ---------------------------------------------------------------- events

void TfrmMainTQ::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    // Only the first show restores the piano and starts FormActivate and FormPaint. They run one
    // event-loop turn later, so the window is on screen before any message or file load.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (KeyboardVisible && !pnlKeyboard->isVisible())
            btnKeyboardClick(); // the piano as the last session left it
        // the start-up work of the first paint runs once the window is up
        QTimer::singleShot(0, this, [this] {
            FormActivate();
            FormPaint();
        });
    }
}

// Key preview comes first and may consume the event. Dialog hides, zoom-slider keys and slice-view
// resizes are only observed and passed on. Mouse handling may also consume the event.
bool TfrmMainTQ::eventFilter(QObject* watched, QEvent* event) {
    if (KeyPreview(watched, event))
        return true;
    // A dialog or message box that closes hands the keys back to the page
    // once nothing else has them: Ctrl+Z or Ctrl+S act at once, unclicked.
    if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched))
        QTimer::singleShot(0, this, [this] { TakeKeysBackAfterDialog(); });
    // a key on the zoom track bar: its next change is not a zoom
    if (watched == trkZoom && event->type() == QEvent::KeyPress)
        trkZoomKeyDown();
    // the slice view keeps its pages whole as its area changes (the window maximising)
    if (watched == scrMain && event->type() == QEvent::Resize && SliceView > 0)
        LayoutSliceView();
    if (MouseEventFilter(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Does nothing while the window is hidden, while a modal dialog is open, or while another visible
// window of the program is active. Otherwise the window takes activation, and the page gets the
// focus unless a visible widget of this window already holds it.
void TfrmMainTQ::TakeKeysBackAfterDialog() {
    if (!isVisible() || QApplication::activeModalWidget())
        return;
    // a tool window (or another window of the program) the user is in keeps them
    const QWidget* active = QApplication::activeWindow();
    if (active && active != this && active->isVisible())
        return;
    activateWindow();
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || focus->window() != this)
        pbxMain->setFocus();
}

// Every activation calls FormActivate, but FormActivate acts only on the first one.
void TfrmMainTQ::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// The bar rows are rearranged before FormResize, so the page area's size reflects the new row
// count.
void TfrmMainTQ::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeToolBars();
    FormResize();
}

// The order of checks matters. Running work puts the close off with a flag; a playing piece
// re-arms the close through the player's hook; only then is the user asked about saving.
void TfrmMainTQ::closeEvent(QCloseEvent* event) {
    // Long work on the score finishes first; the window closes when it has ended.
    if (working_ > 0) {
        closeAfterWork_ = true;
        event->ignore();
        return;
    }
    // While a piece plays the player stops first; the window closes when it has returned.
    if (!MainWindowMayClose(frmPlay)) {
        PlayWindowHooks().CloseMainWindow = [this] { close(); };
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// ---------------------------------------------------------------- program

namespace {

// Shows an exception that escapes a handler and lets the message loop go on.
class TQApplicationGuard {
public:
    // Shows the text of an escaped exception in an error box with one OK button.
    static void Show(const char* what) {
        TMessageRequest req;
        req.kind = mkError;
        req.buttons = mbOK;
        req.caption = "Tonquill";
        req.text = what;
        MessageBoxes().Show(req);
    }
};

// A function-local static, so the message boxes object lives until the program exits; RunTonquill
// registers it and unregisters it around the run.
TMessageDialogBoxes* DialogBoxes() {
    static TMessageDialogBoxes boxes;
    return &boxes;
}

} // namespace

// Order matters: end signals are caught before any window exists, leftovers of earlier runs are
// removed, and MIDI and fonts are set up before the main window is created.
TfrmMainTQ* StartTonquill() {
    // A request to end that comes from here on waits for the event loop.
    TQCatchEndSignals();
    // What killed runs left (their private folders, their writers' temporaries) goes.
    TQRemoveLeftoversOfEndedRuns();
    // The MIDI output is bound, and its device opened, before any window exists.
    ProgramMidi(TQProgramFolder());
    LoadProgramFonts(TQProgramFolder());
    Language->ProbeFonts();
    auto* main = new TfrmMainTQ;
    // The window is not deleted on close, because RunTonquill owns it through a unique_ptr.
    main->setAttribute(Qt::WA_DeleteOnClose, false);
    // The message dialog is a child of the main window, so it is destroyed along with it.
    frmMsgYNC = new TfrmMsgYNC(main);
    frmMsgYNC->hide();
    main->ListenToEndSignals();
    main->show();
    return main;
}

// The unique_ptr deletes the main window when the try block ends, after the event loop returns. An
// exception is shown in a box, and the result stays 0.
int RunTonquill() {
    SetMessageBoxes(DialogBoxes());
    int rc = 0;
    try {
        std::unique_ptr<TfrmMainTQ> main(StartTonquill());
        rc = QApplication::exec();
        frmMsgYNC = nullptr;
    } catch (const std::exception& e) {
        TQApplicationGuard::Show(e.what());
    }
    SetMessageBoxes(nullptr);
    return rc == 0 ? 0 : rc;
}

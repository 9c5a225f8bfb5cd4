/*
 * Implements the play window, a Qt tool window that is also the play state it edits. The
 * constructor builds the Basic and Advanced tabs, connects every control, then sets starting
 * values and copies all controls into the state with ReadControls. After that, each control's
 * handler writes its own state member as it changes, and SyncControls writes the state back into
 * the controls after a MIDI import. Playing a score or a folder runs inside the click handler,
 * with the controls locked for the whole call. A close is refused while Playing is nonzero.
 */
#include "play/frmTQPlay.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "lang/frmTQUiUtil.h"
#include "lang/modTQLanguage.h"
#include "model/modTQMainScore.h"
#include "platform/core/TQMessage.h"
#include "play/frmTQMIDIInfo.h"
#include "play/frmTQPlayList.h"
#include "play/modTQMIDIReader.h"
#include "edit/modTQMainControl.h"
#include "play/modTQPlayWindow.h"

namespace {

// Message asked before folder play when the main score has unsaved changes; any answer other than
// Yes cancels the play.
constexpr int kMsgUnsavedChanges = 1022;

// The label is owned by parent; the tag is always set, unlike Named, where a tag of 0 is skipped.
QLabel* TaggedLabel(QWidget* parent, const char* name, const char* text, int tag) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    SetTag(l, tag);
    return l;
}

// Sets the object name, and the tag only when it is nonzero, then returns the same widget so it
// can be built and named in one expression.
template <class W>
W* Named(W* w, const char* name, int tag = 0) {
    w->setObjectName(QString::fromLatin1(name));
    if (tag)
        SetTag(w, tag);
    return w;
}

// The range is set before the value; otherwise QSpinBox's default range of 0..99 would clamp a
// starting value of 100 (speed, rate and volume) to 99.
QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int step, int value) {
    auto* s = Named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// A combo box as wide as its widest item as drawn. Qt's own width is the
// items' ink, which leaves a name ending in a full-width bracket (贝司加主音）)
// a few pixels short.
class TWideComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    QSize sizeHint() const override { return Widened(QComboBox::sizeHint()); }
    QSize minimumSizeHint() const override { return Widened(QComboBox::minimumSizeHint()); }

private:
    // Measures every item's text, asks the style how big a combo box must be to hold the widest
    // one at the font's height, and keeps the larger of that width and Qt's own hint, so the
    // result is never narrower than Qt's.
    QSize Widened(QSize hint) const {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QSize box =
            style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, fontMetrics().height()), this);
        hint.setWidth(std::max(hint.width(), box.width()));
        return hint;
    }
};

} // namespace

// Qt::Tool makes this a tool window. The order of steps matters: the tabs must exist before
// ConnectControls uses their pointers, and the connections are made before the starting values are
// set, so those values reach the state through the handlers.
TfrmPlay::TfrmPlay(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmPlay"));
    SetTag(this, 3200);
    setWindowTitle(QStringLiteral("Play"));
    // Sets the global pointer to this window before any control exists.
    frmPlay = this;
    CloseOnEscape(this); // refused while a piece plays, as any close

    pagPlay = Named(new QTabWidget(this), "pagPlay");
    pagPlay->setTabPosition(QTabWidget::South);
    shtMain = Named(new QWidget, "shtMain", 3201);
    shtAdj = Named(new QWidget, "shtAdj", 3202);
    pagPlay->addTab(shtMain, QStringLiteral("Basic"));
    pagPlay->addTab(shtAdj, QStringLiteral("Advanced"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(pagPlay);

    BuildBasicTab();
    BuildAdvancedTab();
    ConnectControls();

    // FormCreate
    Playing = 0;
    PlayList.clear();
    KeyRecs.clear();
    cbxPlayRule->setCurrentIndex(prAllStaffs);
    rbtJianpu->setChecked(true);
    cbxSoundEffect->setCurrentIndex(0);
    // Adding the first item makes index 0 current already, so setCurrentIndex(0) emits no signal;
    // the handler is called by hand so the sound effect state is still set up.
    cbxSoundEffectChange();
    // Some defaults, such as chkIgnorePad and chkShowPlay being checked, were set before their
    // handlers were connected; this copy brings every control's value into the state at once.
    ReadControls();
}

// The Basic tab: the play buttons, notation, rule, instrument, speed and switches.
void TfrmPlay::BuildBasicTab() {
    // --- Basic ---
    auto* g = new QGridLayout(shtMain);
    btnPlay = Named(new QPushButton(QStringLiteral("Play"), shtMain), "btnPlay", 3208);
    btnPlayList = Named(new QPushButton(QStringLiteral("List"), shtMain), "btnPlayList", 3212);
    btnStop = Named(new QPushButton(QStringLiteral("Stop"), shtMain), "btnStop", 3210);
    btnNext = Named(new QPushButton(QStringLiteral("Next"), shtMain), "btnNext", 3261);
    btnStop->setEnabled(false);
    btnNext->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPlay, btnPlayList, btnStop, btnNext})
        buttons->addWidget(b);
    g->addLayout(buttons, 0, 0, 1, 3);
    rbtJianpu = Named(new QRadioButton(QStringLiteral("Jianpu"), shtMain), "rbtJianpu", 3231);
    rbtWest = Named(new QRadioButton(QStringLiteral("Western"), shtMain), "rbtWest", 3230);
    auto* notation = new QHBoxLayout;
    notation->addWidget(rbtJianpu);
    notation->addWidget(rbtWest);
    g->addLayout(notation, 1, 0, 1, 3);
    g->addWidget(TaggedLabel(shtMain, "lblPlayRule", "Play:", 3234), 2, 0);
    cbxPlayRule = Named(new QComboBox(shtMain), "cbxPlayRule", 3235);
    // The rules' names: current, group, all and highlighted staffs, then selected notes.
    cbxPlayRule->setProperty("ItemTags", QVariantList{3235, 3236, 3237, 3238, 3232});
    // The item index is stored as PlayRule and set from prAllStaffs, so the order of these five
    // items must match the play rule constants.
    cbxPlayRule->addItems({QStringLiteral("Current Staff"), QStringLiteral("Group Staff"), QStringLiteral("All Staffs"),
                           QStringLiteral("Highlighted Staffs"), QStringLiteral("Selected Notes")});
    g->addWidget(cbxPlayRule, 2, 1, 1, 2);
    g->addWidget(TaggedLabel(shtMain, "lblSoundEffect", "Instrument:", 3499), 3, 0);
    // wide enough for every instrument's name in the language in force
    cbxSoundEffect = Named(new TWideComboBox(shtMain), "cbxSoundEffect", 3501);
    cbxSoundEffect->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Indexes below 128 are programs, shown numbered from 1 (index 0 gives "Program 1").
    // kSoundMute gives "Mute", and any other index from 128 on gives "Ignore Sound Effects". The
    // index itself becomes SoundEffect.
    for (int i = 0; i < kSoundEffects; ++i)
        cbxSoundEffect->addItem(i < 128 ? QStringLiteral("Program %1").arg(i + 1)
                                        : i == kSoundMute ? QStringLiteral("Mute") : QStringLiteral("Ignore Sound Effects"));
    g->addWidget(cbxSoundEffect, 3, 1);
    btnSetSoundEffect = Named(new QToolButton(shtMain), "btnSetSoundEffect", 3303);
    btnSetSoundEffect->setText(QStringLiteral("..."));
    btnSetSoundEffect->setToolTip(QStringLiteral("Set the instrument at the cursor"));
    g->addWidget(btnSetSoundEffect, 3, 2);
    g->addWidget(TaggedLabel(shtMain, "lblSpeedAdj", "Speed Adj", 3204), 4, 0);
    spnSpeedAdj = Spin(shtMain, "spnSpeedAdj", 10, 500, 5, 100);
    spnSpeedAdj->setSuffix(QStringLiteral("%"));
    g->addWidget(spnSpeedAdj, 4, 1);
    chkIgnoreSpeed = Named(new QCheckBox(QStringLiteral("Ignore Tempo Signs"), shtMain), "chkIgnoreSpeed", 3206);
    chkEchoOn = Named(new QCheckBox(QStringLiteral("Echo On"), shtMain), "chkEchoOn", 3214);
    // The echo switch is hidden but still bound and read into EchoOn; it goes on the last row.
    chkEchoOn->setVisible(false);
    chkIgnorePad = Named(new QCheckBox(QStringLiteral("Ignore Pad Signs"), shtMain), "chkIgnorePad", 3220);
    chkIgnorePad->setChecked(true);
    chkIgnoreDyn = Named(new QCheckBox(QStringLiteral("Ignore Dynamic Signs"), shtMain), "chkIgnoreDyn", 3207);
    chkShowPlay = Named(new QCheckBox(QStringLiteral("Show Play Position"), shtMain), "chkShowPlay", 3215);
    chkShowPlay->setChecked(true);
    // The four visible switches take rows 5 to 8, below the speed row, and the hidden echo switch
    // takes row 9.
    int row = 5;
    for (QCheckBox* c : {chkIgnoreSpeed, chkIgnorePad, chkIgnoreDyn, chkShowPlay})
        g->addWidget(c, row++, 0, 1, 3);
    g->addWidget(chkEchoOn, row, 0, 1, 3);
}

// The Advanced tab: rate and volume adjustments and the play duration.
void TfrmPlay::BuildAdvancedTab() {
    // --- Advanced ---
    auto* a = new QGridLayout(shtAdj);
    // All four Apply buttons share the same text and tag and differ only in object name.
    auto applyButton = [this](const char* name) {
        return Named(new QPushButton(QStringLiteral("Apply"), shtAdj), name, 3219);
    };
    a->addWidget(TaggedLabel(shtAdj, "lblRitArpAdj", "Rit/Arp Rate Adjust", 3217), 0, 0);
    spnRitArpAdj = Spin(shtAdj, "spnRitArpAdj", 20, 250, 10, 100);
    btnApplyRitArpAdj = applyButton("btnApplyRitArpAdj");
    a->addWidget(spnRitArpAdj, 0, 1);
    a->addWidget(btnApplyRitArpAdj, 0, 2);
    a->addWidget(TaggedLabel(shtAdj, "lblCredAdj", "Crescendo Rate Adjust", 3218), 1, 0);
    spnCredAdj = Spin(shtAdj, "spnCredAdj", 50, 250, 5, 100);
    btnApplyCredAdj = applyButton("btnApplyCredAdj");
    a->addWidget(spnCredAdj, 1, 1);
    a->addWidget(btnApplyCredAdj, 1, 2);
    a->addWidget(TaggedLabel(shtAdj, "lblNotesVolAdj", "Track Volume Adjust", 3216), 2, 0);
    spnNotesVolAdj = Spin(shtAdj, "spnNotesVolAdj", 0, 150, 5, 100);
    btnApplyVolAdj = applyButton("btnApplyVolAdj");
    a->addWidget(spnNotesVolAdj, 2, 1);
    a->addWidget(btnApplyVolAdj, 2, 2);
    a->addWidget(TaggedLabel(shtAdj, "lblPlayDur", "Change Play Duration", 3240), 3, 0);
    cbxPlayDur = Named(new QComboBox(shtAdj), "cbxPlayDur", 3241);
    // The index is kept as PlayDurIndex and passed as is when the duration is applied; index 0 is
    // "No".
    cbxPlayDur->addItems({QStringLiteral("No"), QStringLiteral("Full"), QStringLiteral("1/2"), QStringLiteral("1/4"),
                          QStringLiteral("1/8"), QStringLiteral("1/16"), QStringLiteral("1/32"), QStringLiteral("1/64"),
                          QStringLiteral("1/128"), QStringLiteral("0")});
    a->addWidget(cbxPlayDur, 3, 1);
    auto* dotRow = new QHBoxLayout;
    dotRow->addWidget(TaggedLabel(shtAdj, "lblPlayDot", "Dot", 3304));
    // The dot count for the changed duration is 0, 1 or 2.
    spnPlayDot = Spin(shtAdj, "spnPlayDot", 0, 2, 1, 0);
    dotRow->addWidget(spnPlayDot);
    a->addLayout(dotRow, 4, 1);
    btnPlayDur = applyButton("btnPlayDur");
    a->addWidget(btnPlayDur, 4, 2);
    cbxShowRed = Named(new QCheckBox(QStringLiteral("Show Change in Red"), shtAdj), "cbxShowRed", 3260);
    a->addWidget(cbxShowRed, 5, 0, 1, 3);
}

// The controls' handlers; each control keeps its own member of the play state.
void TfrmPlay::ConnectControls() {
    // --- handlers ---
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnPlayList, &QPushButton::clicked, this, [this] { btnPlayListClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(cbxSoundEffect, &QComboBox::currentIndexChanged, this, [this] { cbxSoundEffectChange(); });
    connect(spnSpeedAdj, &QSpinBox::valueChanged, this, [this] { spnSpeedAdjChange(); });
    connect(spnRitArpAdj, &QSpinBox::valueChanged, this, [this] { spnSpeedAdjChange(); });
    connect(pagPlay, &QTabWidget::currentChanged, this, [this](int i) { pagPlayChange(i); });
    connect(btnApplyVolAdj, &QPushButton::clicked, this, [this] { btnApplyVolAdjClick(); });
    connect(btnApplyRitArpAdj, &QPushButton::clicked, this, [this] { btnApplyRitArpAdjClick(); });
    connect(btnApplyCredAdj, &QPushButton::clicked, this, [this] { btnApplyCredAdjClick(); });
    connect(btnPlayDur, &QPushButton::clicked, this, [this] { btnPlayDurClick(); });
    connect(btnSetSoundEffect, &QToolButton::clicked, this, [this] { btnSetSoundEffectClick(); });
    // loading_ is set while FormShow copies the main window's switch into this box, so that copy
    // is not sent straight back through SetShowChangedRed.
    connect(cbxShowRed, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_ && SetShowChangedRed)
            SetShowChangedRed(on);
    });
    // Each control keeps its own member of the play state; the state can also be
    // set from outside (the MIDI import) and shown again by SyncControls.
    auto bindCheck = [this](QCheckBox* c, bool TPlayState::*member) {
        connect(c, &QCheckBox::toggled, this, [this, member](bool on) { this->*member = on; });
    };
    bindCheck(chkIgnoreSpeed, &TPlayState::IgnoreSpeed);
    bindCheck(chkEchoOn, &TPlayState::EchoOn);
    bindCheck(chkIgnorePad, &TPlayState::IgnorePad);
    bindCheck(chkIgnoreDyn, &TPlayState::IgnoreDyn);
    bindCheck(chkShowPlay, &TPlayState::ShowPlay);
    // Only the Western button is connected: checking Jianpu unchecks Western, which fires this
    // with false.
    connect(rbtWest, &QRadioButton::toggled, this, [this](bool on) { PlayWest = on; });
    connect(cbxPlayRule, &QComboBox::currentIndexChanged, this, [this](int i) { PlayRule = i; });
    connect(spnNotesVolAdj, &QSpinBox::valueChanged, this, [this](int v) { NotesVolAdj = v; });
    connect(spnCredAdj, &QSpinBox::valueChanged, this, [this](int v) { CredAdj = v; });
    connect(cbxPlayDur, &QComboBox::currentIndexChanged, this, [this](int i) { PlayDurIndex = i; });
    connect(spnPlayDot, &QSpinBox::valueChanged, this, [this](int v) { PlayDot = v; });
}

TfrmPlay::~TfrmPlay() = default;

// Each hook captures view, so view must outlive these hooks. The import hook captures this window
// and only calls SyncControls.
void TfrmPlay::ConnectMainView(TMainControl* view) {
    PlayWindowHooks().OpenScore = [view](const std::string& name) { return view->OpenScoreFile(name, false); };
    PlayWindowHooks().Refresh = [view] { view->RedrawPage(); };
    ScoreFileName = [view] { return view->FileName; };
    InstallMIDIHeaderDialog(parentWidget());
    MIDIImportHooks().Finished = [this](const std::string&) { SyncControls(); };
}

// Copies every control into the state, including ShowRed, which has no handler of its own.
void TfrmPlay::ReadControls() {
    PlayWest = rbtWest->isChecked();
    PlayRule = cbxPlayRule->currentIndex();
    SoundEffect = cbxSoundEffect->currentIndex();
    SpeedAdj = spnSpeedAdj->value();
    IgnoreSpeed = chkIgnoreSpeed->isChecked();
    EchoOn = chkEchoOn->isChecked();
    IgnorePad = chkIgnorePad->isChecked();
    IgnoreDyn = chkIgnoreDyn->isChecked();
    ShowPlay = chkShowPlay->isChecked();
    RitArpAdj = spnRitArpAdj->value();
    CredAdj = spnCredAdj->value();
    NotesVolAdj = spnNotesVolAdj->value();
    PlayDurIndex = cbxPlayDur->currentIndex();
    PlayDot = spnPlayDot->value();
    ShowRed = cbxShowRed->isChecked();
}

// The instrument index is saved first and put back after the language pass and the defaults, so
// the chosen instrument survives whatever those steps do to the combo box. The page is reset to
// Basic, the red switch is taken from the main window, and the state is read again last.
void TfrmPlay::FormShow() {
    const int sound = cbxSoundEffect->currentIndex();
    if (Language)
        Language->SetLanguage(this);
    if (OnVisibleChanged)
        OnVisibleChanged(true);
    SetDefaultPlayOptions();
    pagPlay->setCurrentIndex(0);
    cbxSoundEffect->setCurrentIndex(sound);
    loading_ = true;
    cbxShowRed->setChecked(GetShowChangedRed && GetShowChangedRed());
    loading_ = false;
    ReadControls();
}

// The form is set up before Qt shows it.
void TfrmPlay::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

// OnVisibleChanged(false) is sent only when the close is accepted; a refused close leaves the main
// window's flag as it was.
void TfrmPlay::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (OnVisibleChanged)
        OnVisibleChanged(false);
    event->accept();
}

// Activation is reported, then the event goes on to normal processing.
bool TfrmPlay::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && OnActivated)
        OnActivated();
    return QWidget::event(event);
}

// The state's defaults are applied first and then shown in the notation buttons. The rule is
// always forced to All Staffs, whatever the defaults hold.
void TfrmPlay::SetDefaultPlayOptions() {
    ::SetDefaultPlayOptions(*this);
    (PlayWest ? rbtWest : rbtJianpu)->setChecked(true);
    cbxPlayRule->setCurrentIndex(prAllStaffs);
}

// Only the Basic page is synced. Each setter fires its handler, which writes the same value back.
// cbxSoundEffect is set before chkIgnorePad, so the pad box ends with IgnorePad as
// SoundEffectChange left it.
void TfrmPlay::SyncControls() {
    (PlayWest ? rbtWest : rbtJianpu)->setChecked(true);
    cbxPlayRule->setCurrentIndex(PlayRule);
    cbxSoundEffect->setCurrentIndex(SoundEffect);
    spnSpeedAdj->setValue(SpeedAdj);
    chkIgnoreSpeed->setChecked(IgnoreSpeed);
    chkEchoOn->setChecked(EchoOn);
    chkIgnorePad->setChecked(IgnorePad);
    chkIgnoreDyn->setChecked(IgnoreDyn);
    chkShowPlay->setChecked(ShowPlay);
}

// Shared by the speed and the rit/arp spin boxes; both values are read before the state
// recomputes, so it always sees the current pair.
void TfrmPlay::spnSpeedAdjChange() {
    SpeedAdj = spnSpeedAdj->value();
    RitArpAdj = spnRitArpAdj->value();
    TPlayState::SpeedAdjChange();
}

// SoundEffectChange may change IgnorePad, so the check box is updated afterwards to match it.
void TfrmPlay::cbxSoundEffectChange() {
    SoundEffect = cbxSoundEffect->currentIndex();
    TPlayState::SoundEffectChange();
    chkIgnorePad->setChecked(IgnorePad);
}

// Index 1 is the Advanced page; its values are loaded from the main score's selected cell, and
// nothing is loaded when there is no main score.
void TfrmPlay::pagPlayChange(int index) {
    if (index == 1 && frmMainTQ)
        LoadCellAdj(frmMainTQ->SelCol0, frmMainTQ->SelRow0);
}

// ::LoadCellAdj fills the state from the cell and reports which groups apply. Setting spnRitArpAdj
// here fires spnSpeedAdjChange just as a user edit would. Each group's controls are then enabled
// only when that group applies to the cell.
void TfrmPlay::LoadCellAdj(int col, int row) {
    const TCellAdjEnabled on = ::LoadCellAdj(*this, col, row);
    spnRitArpAdj->setValue(RitArpAdj);
    spnCredAdj->setValue(CredAdj);
    spnNotesVolAdj->setValue(NotesVolAdj);
    cbxPlayDur->setCurrentIndex(PlayDurIndex);
    spnPlayDot->setValue(PlayDot);
    spnRitArpAdj->setEnabled(on.RitArp);
    btnApplyRitArpAdj->setEnabled(on.RitArp);
    spnCredAdj->setEnabled(on.Cred);
    btnApplyCredAdj->setEnabled(on.Cred);
    for (QWidget* w : std::initializer_list<QWidget*>{spnNotesVolAdj, btnApplyVolAdj, cbxPlayDur, spnPlayDot, btnPlayDur})
        w->setEnabled(on.Notes);
}

// The speed spin box stays enabled, so the speed can still be changed during play. btnNext is
// handled by the folder play alone.
void TfrmPlay::SetPlayingControls(bool playing) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnPlay, chkIgnoreSpeed, cbxPlayRule, cbxSoundEffect,
                                                      chkIgnorePad, chkEchoOn, btnPlayList})
        w->setEnabled(!playing);
    btnStop->setEnabled(playing);
}

// The Playing check stops a second play from starting; the controls stay locked until PlayScore
// returns.
void TfrmPlay::btnPlayClick() {
    if (Playing)
        return;
    SetPlayingControls(true);
    PlayScore(*this);
    SetPlayingControls(false);
}

// Order of steps: confirm unsaved changes, choose the files, clear the modified flag, lock the
// main window, reset StopRequest so an earlier stop does not end this run, play, then undo each
// lock in reverse. Next is enabled only for the length of the folder play.
void TfrmPlay::btnPlayListClick() {
    if (Playing)
        return;
    if (frmMainTQ && frmMainTQ->Modified &&
        MessageYesNoById(kMsgUnsavedChanges, "", mkConfirmation) != mrYes)
        return;
    TfrmPlayList dialog(this);
    // Places the dialog level with this window's top, with its right edge at this window's right
    // edge.
    dialog.move(geometry().right() - dialog.width(), geometry().top());
    dialog.FormShow(ScoreFileName ? ScoreFileName() : std::string());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (frmMainTQ)
        frmMainTQ->SetModified(false);
    if (PlayWindowHooks().EnableMainControls)
        PlayWindowHooks().EnableMainControls(false);
    StopRequest = 0;
    btnPlayList->setEnabled(false);
    btnNext->setEnabled(true);
    SetPlayingControls(true);
    PlayFolder(*this, dialog.Folder(), dialog.CheckedFiles(), dialog.CycleTimes());
    SetPlayingControls(false);
    btnPlayList->setEnabled(true);
    btnNext->setEnabled(false);
    if (PlayWindowHooks().EnableMainControls)
        PlayWindowHooks().EnableMainControls(true);
}

void TfrmPlay::btnStopClick() { StopClick(); }

void TfrmPlay::btnNextClick() { NextClick(); }

// Each Apply button passes its current control values to the state's matching command.
void TfrmPlay::btnApplyVolAdjClick() { ApplyAdvVolume(spnNotesVolAdj->value()); }

void TfrmPlay::btnApplyRitArpAdjClick() { ApplyRitArpAdj(spnRitArpAdj->value()); }

void TfrmPlay::btnApplyCredAdjClick() { ApplyCredAdj(spnCredAdj->value()); }

void TfrmPlay::btnPlayDurClick() { ApplyPlayDuration(cbxPlayDur->currentIndex(), spnPlayDot->value()); }

void TfrmPlay::btnSetSoundEffectClick() { PutSoundEffectCell(cbxSoundEffect->currentIndex()); }

/*
 * Builds and runs the modal dialog that gathers the options for a part breakdown: a line rule from
 * a four-item list, the lines to pick, three include switches each with a line count, and the
 * empty rows after each system. BreakDown1Click first checks BreakdownMayStart, then runs the
 * dialog through the given runner or exec. On Accepted it copies the widgets into Logic.Options
 * and hands Logic to ApplyBreakdown. Showing the dialog translates it and resets the rule, and
 * each activation ends any text entry in the main control.
 */
#include "edit/frmTQBreakdown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "edit/frmTQFormParts.h"
#include "lang/modTQLanguage.h"
#include "model/modTQMainScore.h"
#include "edit/modTQMainControl.h"

using tqform::Caption;
using tqform::Check;
using tqform::Radio;
using tqform::Spin;

namespace {

// Converts with the explicit byte count, so the whole std::string is read as UTF-8 even if it
// holds a zero byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

TfrmBreakdown::TfrmBreakdown(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmBreakdown"));
    setWindowTitle(QStringLiteral("Part Breakdown"));
    SetTag(this, 1400);
    auto* grid = new QGridLayout(this);

    lblRule = new QLabel(QStringLiteral("Line rule:"), this);
    SetTag(lblRule, 1315);
    cbxRule = new QComboBox(this);
    cbxRule->setObjectName(QStringLiteral("cbxRule"));
    SetTag(cbxRule, 1316);
    // Item i shows string 1316 + i, and cbxRuleChange picks its labels by that same index order.
    for (int id = 1316; id <= 1319; ++id)
        cbxRule->addItem(Q(Language->GetString(id)));
    grid->addWidget(lblRule, 0, 0);
    grid->addWidget(cbxRule, 0, 1);

    lblPartToPick = new QLabel(QStringLiteral("Line Number"), this);
    SetTag(lblPartToPick, 1316);
    edtPick = new QLineEdit(QStringLiteral("1"), this);
    edtPick->setObjectName(QStringLiteral("edtPick"));
    lblExample = new QLabel(QStringLiteral("Example: 1,3,5"), this);
    SetTag(lblExample, 1402);
    grid->addWidget(lblPartToPick, 1, 0);
    grid->addWidget(edtPick, 1, 1);
    grid->addWidget(lblExample, 2, 1);

    lblLineCount = new QLabel(QStringLiteral("Number of lines"), this);
    SetTag(lblLineCount, 1407);
    grid->addWidget(lblLineCount, 3, 1);
    chkTop = Check(this, "chkTop", "Include the lines above each system", 1405, false);
    spnTop = Spin(this, "spnTop", 1, 40, 1);
    chkPre = Check(this, "chkPre", "Include the lines above each chosen staff", 1403, true);
    spnPre = Spin(this, "spnPre", 1, 40, 1);
    chkFollow = Check(this, "chkFollow", "Include the lines below each chosen staff", 1404, true);
    spnFollow = Spin(this, "spnFollow", 1, 40, 1);
    grid->addWidget(chkTop, 4, 0);
    grid->addWidget(spnTop, 4, 1);
    grid->addWidget(chkPre, 5, 0);
    grid->addWidget(spnPre, 5, 1);
    grid->addWidget(chkFollow, 6, 0);
    grid->addWidget(spnFollow, 6, 1);

    lblSpaceBtw = new QLabel(QStringLiteral("Empty rows after each system:"), this);
    SetTag(lblSpaceBtw, 1406);
    spnSpace = Spin(this, "spnSpace", 0, 40, 2);
    grid->addWidget(lblSpaceBtw, 7, 0);
    grid->addWidget(spnSpace, 7, 1);

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    SetTag(btnOk, 1009);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetTag(btnCancel, 1010);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 8, 0, 1, 2);

    connect(cbxRule, &QComboBox::activated, this, [this] { cbxRuleChange(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBreakdown::FormShow() {
    Language->SetLanguage(this);
    // setCurrentIndex does not emit activated, so cbxRuleChange does not run here and the pick
    // label, example and edit keep the texts they already had.
    cbxRule->setCurrentIndex(0);
}

void TfrmBreakdown::FormActivate() {
    if (MainControl() && MainControl()->OnEndTextEntry)
        MainControl()->OnEndTextEntry();
}

// Item 1 relabels the field with string 1317 and example 1408. Item 3 hides the field and clears
// the example. Items 0 and 2 take label 1316 or 1318 and example 1402, switch the edit to the main
// form's English font family, and reset its text to "1".
void TfrmBreakdown::cbxRuleChange() {
    const int rule = cbxRule->currentIndex();
    edtPick->setVisible(true);
    lblPartToPick->setVisible(true);
    if (rule == 1) {
        lblPartToPick->setText(Q(Language->GetString(1317)));
        lblExample->setText(Q(Language->GetString(1408)));
    } else if (rule == 3) {
        lblExample->setText(QString());
        lblPartToPick->setVisible(false);
        edtPick->setVisible(false);
    } else {
        lblPartToPick->setText(Q(Language->GetString(rule == 0 ? 1316 : 1318)));
        lblExample->setText(Q(Language->GetString(1402)));
        // Without a main form the edit keeps its current font.
        if (frmMainTQ) {
            QFont font = edtPick->font();
            font.setFamily(Q(frmMainTQ->EnglishFontName));
            edtPick->setFont(font);
        }
        edtPick->setText(QStringLiteral("1"));
    }
}

// Pick is stored as the edit's raw UTF-8 text and is not parsed here.
void TfrmBreakdown::TakeOptions() {
    TBreakdownOptions& o = Logic.Options;
    // currentIndex is -1 when nothing is selected, and the clamp keeps Rule at 0 or above.
    o.Rule = std::max(cbxRule->currentIndex(), 0);
    o.Pick = edtPick->text().toUtf8().toStdString();
    o.Top = chkTop->isChecked();
    o.TopLines = spnTop->value();
    o.Pre = chkPre->isChecked();
    o.PreLines = spnPre->value();
    o.Follow = chkFollow->isChecked();
    o.FollowLines = spnFollow->value();
    o.Space = spnSpace->value();
}

void TfrmBreakdown::btnOkClick() {
    TakeOptions();
    accept();
}

void TfrmBreakdown::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmBreakdown::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only an activation change that leaves this dialog active ends text entry, so losing focus
    // does nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// Returns false when the command may not start or the dialog is not accepted, else whatever
// ApplyBreakdown returns.
bool BreakDown1Click(QWidget* parent, const TDialogRunner& run) {
    if (!BreakdownMayStart())
        return false;
    TfrmBreakdown dialog(parent);
    const int result = run ? run(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Read again because a runner may end the dialog with Accepted without clicking OK, and
    // clicking OK is the only other path to TakeOptions.
    dialog.TakeOptions();
    return ApplyBreakdown(dialog.Logic);
}

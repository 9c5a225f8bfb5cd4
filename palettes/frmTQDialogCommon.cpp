/*
 * Shared helpers for the dialogs: an OK and Cancel row, translated strings with a built-in
 * fallback, ending the main window's text entry, and localisation. Because AddOkCancel fixes a
 * dialog's size to its contents, LocaliseDialog also adds a strut to the dialog's vertical box so
 * it stays as wide as its title.
 */
#include "palettes/frmTQDialogCommon.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QSpacerItem>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "lang/modTQLanguage.h"
#include "edit/modTQMainControl.h"

void AddOkCancel(QDialog* dialog, QBoxLayout* box, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(DialogString(1009, "OK"), dialog);
    cancel = new QPushButton(DialogString(1010, "Cancel"), dialog);
    SetTag(ok, 1009);
    SetTag(cancel, 1010);
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    box->addLayout(row);
    // A fixed size makes the dialog only as wide as its controls, which can cut off its title;
    // KeepTitleWhole makes up for that.
    box->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

int TitleBarWidth(const QWidget* form, const QString& title) {
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    // For example, a title 100 pixels wide with a 24-pixel bar needs 100 + 144 = 244 pixels.
    const int bar = std::max(24, form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form));
    // A centred title keeps clear of the buttons on both sides: the icon and
    // close button on one, room for two more on the other.
    return QFontMetrics(bold).horizontalAdvance(title) + 6 * bar;
}

namespace {

// A dialog of fixed size is as wide as its controls ask; a strut in its box
// keeps it as wide as its title.
void KeepTitleWhole(QWidget* form) {
    auto* box = qobject_cast<QBoxLayout*>(form->layout());
    // Only dialogs laid out in a top-to-bottom box get a strut.
    if (!box || box->direction() != QBoxLayout::TopToBottom || !qobject_cast<QDialog*>(form))
        return;
    const int wanted = TitleBarWidth(form, form->windowTitle());
    const QVariant held = form->property("TitleStrut");
    // An unset property reads as 0, which never matches, because wanted is at least 144. When the
    // title's width is unchanged, later shows leave the box alone.
    if (held.toInt() == wanted)
        return;
    // The old strut is found as the zero-height spacer of the recorded width; if none is found, a
    // new one is added below.
    if (held.isValid()) {
        for (int i = 0; i < box->count(); ++i)
            if (QSpacerItem* s = box->itemAt(i)->spacerItem(); s && s->sizeHint().height() == 0 &&
                                                               s->sizeHint().width() == held.toInt()) {
                s->changeSize(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
                box->invalidate();
                form->setProperty("TitleStrut", wanted);
                return;
            }
    }
    box->addSpacerItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    form->setProperty("TitleStrut", wanted);
}

} // namespace

void LocaliseDialog(QWidget* form) {
    // The strut is kept even when no language is loaded.
    if (Language && Language->Loaded())
        Language->SetLanguage(form);
    KeepTitleWhole(form);
}

void EndMainTextEntry() {
    auto* view = dynamic_cast<TMainControl*>(frmMainTQ);
    // Nothing happens unless the main form is a TMainControl with its callback set.
    if (view && view->OnEndTextEntry)
        view->OnEndTextEntry();
}

QString DialogString(int id, const char* fallback) {
    const std::string s = Language && Language->Loaded() ? Language->GetString(id) : std::string();
    // The fallback is used when no language is loaded or the string for id is empty; either text
    // is read as UTF-8.
    return QString::fromUtf8(s.empty() ? fallback : s.c_str());
}

/*
 * Shows a modal message box with an icon, a wrapped plain-text message, up to three buttons and an
 * optional "do not show again" check box. TMessageDialogBoxes::Show builds a fresh TfrmMsgYNC,
 * calls Prepare to set the title, icon, text, check box and button layout from the request, then
 * runs exec. showEvent calls Arrange, which sizes the form around the measured text before it
 * appears. Each button ends the dialog with its own result, and Escape or closing gives mrCancel,
 * except that Escape gives mrNo in a Yes/No box. Show then hands focus back to the previous window
 * and reports the result and check box state.
 */
#include "lang/frmTQMessage.h"
#include "lang/modTQStringIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

#include "lang/modTQLanguage.h"
#include "lang/modTQMessage.h"
#include "platform/gui/TQGlyphMap.h"

namespace {
// Form font: Arial, 12 pixels (9 points at 96 pixels per inch).
constexpr int kFontPixels = 12;
// Integer arithmetic gives 12 * 72 / 96 = 9, and Arrange adds three times this to the form height.
constexpr int kFontPoints = kFontPixels * 72 / 96;

// Geometry is in pixels. The three 90-pixel buttons at 0, 99 and 198 fill the 290-pixel button
// panel.
constexpr int kLabelLeft = 59;
constexpr int kLabelTop = 5;
constexpr int kLabelWidth = 351;
constexpr int kBottomHeight = 43;
constexpr int kButtonPanelWidth = 290;
constexpr int kButtonPanelHeight = 33;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
constexpr int kCheckLeft = 61;
constexpr int kCheckWidth = 281;
constexpr int kCheckHeight = 17;

// Decodes with the explicit length, so the whole std::string is converted, including any embedded
// nulls.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

// Shared by every box. When it is set, the check box row adds 40 pixels to the height instead of
// 25.
bool TfrmMsgYNC::LargeFonts = false;

TfrmMsgYNC::TfrmMsgYNC(QWidget* parent) : QDialog(parent) {
    setObjectName("frmMsgYNC");
    SetTag(this, 1);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont f(QString::fromStdString(SubstituteFontFamily("Arial")));
    f.setPixelSize(kFontPixels);
    setFont(f);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName("lblMsg");
    SetTag(lblMsg, 1);
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMsg->setTextFormat(Qt::PlainText);
    // The 13-pixel height is only a start; Arrange resets it to the height of the wrapped text.
    lblMsg->setGeometry(kLabelLeft, kLabelTop, kLabelWidth, 13);

    nbkImage = new QStackedWidget(this);
    nbkImage->setObjectName("nbkImage");
    nbkImage->setGeometry(13, 13, 36, 37);
    // Page order is warning 0, question 1, information 2 and critical 3. SetKind selects a page by
    // KindIconPage's index.
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxQuestion,
                                             QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxCritical};
    for (QStyle::StandardPixmap sp : icons) {
        auto* page = new QLabel(nbkImage);
        page->setAlignment(Qt::AlignCenter);
        page->setPixmap(style()->standardIcon(sp).pixmap(32, 32));
        nbkImage->addWidget(page);
    }

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    pnlButton = new QWidget(pnlBottom);
    pnlButton->setObjectName("pnlButton");
    // Centred vertically in the 43-pixel bottom panel: (43 - 33) / 2 = 5.
    pnlButton->setGeometry(0, (kBottomHeight - kButtonPanelHeight) / 2, kButtonPanelWidth, kButtonPanelHeight);

    // Each button ends the dialog through done with its own result, so exec returns mrYes, mrNo or
    // mrCancel directly.
    auto makeButton = [&](const char* name, const QString& text, int left, int tag, int result) {
        auto* b = new QPushButton(text, pnlButton);
        b->setObjectName(name);
        SetTag(b, tag);
        b->setGeometry(left, 4, kButtonWidth, kButtonHeight);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btnYes = makeButton("btnYes", tr("&Yes"), 0, 1009, mrYes);
    btnNo = makeButton("btnNo", tr("&No"), 99, 1019, mrNo);
    btnCancel = makeButton("btnCancel", tr("&Cancel"), 198, 1010, mrCancel);
    btnYes->setDefault(true);

    chkDoNotAskAgain = new QCheckBox(this);
    chkDoNotAskAgain->setObjectName("chkDoNotAskAgain");
    SetTag(chkDoNotAskAgain, 1);
    chkDoNotAskAgain->setText(tr("Do not show this again"));
    // Stays hidden until Prepare finds check box text in the request.
    chkDoNotAskAgain->setVisible(false);
}

void TfrmMsgYNC::SetKind(TMsgKind kind) {
    // The caption comes from the language string for the kind; Prepare may replace it with the
    // request's own caption.
    setWindowTitle(Q(Language->GetString(KindCaptionId(kind))));
    nbkImage->setCurrentIndex(KindIconPage(kind));
}

void TfrmMsgYNC::Prepare(const TMessageRequest& request) {
    SetKind(request.kind);
    if (!request.caption.empty())
        setWindowTitle(Q(request.caption));
    lblMsg->setText(Q(request.text));

    // An empty dontShowText means no check box. The flag is kept because Arrange also uses it to
    // add room and widen the form.
    checkBoxWanted_ = !request.dontShowText.empty();
    chkDoNotAskAgain->setVisible(checkBoxWanted_);
    if (checkBoxWanted_)
        chkDoNotAskAgain->setText(Q(request.dontShowText));

    // A question's first button says Yes; a one-button box's says OK; a
    // question about unsaved changes says Save, Don't Save and Cancel; a
    // question of three ways says Yes, No and Cancel.
    SetTag(btnYes, request.buttons == mbOK ? 1009 : request.buttons == mbSaveDontSaveCancel ? 253 : 1021);
    SetTag(btnNo, request.buttons == mbSaveDontSaveCancel ? sidDontSave : 1019);
    // The three-button cases reset all positions. The two-button cases hide one button and place
    // the other two at 40 and 158, centred in the 290-pixel panel. Hidden buttons are never
    // re-shown, because Show builds a new form for each message.
    switch (request.buttons) {
    case mbSaveDontSaveCancel:
    case mbYesNoAndCancel:
        btnYes->move(0, btnYes->y());
        btnNo->move(99, btnNo->y());
        btnCancel->move(198, btnCancel->y());
        break;
    case mbYesNoCancel:
        btnNo->hide();
        btnYes->move(40, btnYes->y());
        btnCancel->move(158, btnCancel->y());
        break;
    case mbYesNo:
        btnCancel->hide();
        btnYes->move(40, btnYes->y());
        btnNo->move(158, btnNo->y());
        break;
    case mbOK:
        btnNo->hide();
        btnCancel->hide();
        // Shrinks the panel to one button plus a pixel (91 wide), so Arrange centres the lone
        // button.
        pnlButton->resize(btnYes->width() + 1, pnlButton->height());
        break;
    }
}

void TfrmMsgYNC::Arrange() {
    // Called before the label is measured, so the layout follows whatever texts it leaves.
    Language->SetLanguage(this);

    // The label keeps its width and grows to hold the wrapped text.
    const QRect text = lblMsg->fontMetrics().boundingRect(QRect(0, 0, kLabelWidth, 100000),
                                                          Qt::TextWordWrap | Qt::AlignLeft, lblMsg->text());
    // The label is at least one line high, even when the text is empty.
    const int labelHeight = std::max(text.height(), lblMsg->fontMetrics().height());
    lblMsg->setGeometry(kLabelLeft, kLabelTop, kLabelWidth, labelHeight);
    // A single line of text sits at y 16 instead of 5.
    if (labelHeight < 20)
        lblMsg->move(kLabelLeft, 16);

    // Example: 59 + 351 + 14 = 424. The 290-pixel panel plus 2 is narrower, so 8 is added and the
    // width becomes 432. For an OK box, 91 + 2 is narrower still.
    int width = lblMsg->x() + lblMsg->width() + 14;
    if (pnlButton->width() + 2 > width)
        width = pnlButton->width() + 2;
    else
        width += 8;
    // Example: a 15-pixel label gives 27 + 15 + 33 = 75, which the 100-pixel minimum below lifts
    // to 100.
    int height = 3 * kFontPoints + labelHeight + pnlButton->height();
    if (checkBoxWanted_) {
        height += LargeFonts ? 40 : 25;
        width = std::max(width, 350);
    }
    height = std::max(height, 100);

    setFixedSize(width, height);
    pnlBottom->setGeometry(0, height - kBottomHeight, width, kBottomHeight);
    // Centred horizontally: (432 - 290) / 2 = 71.
    pnlButton->move((width - pnlButton->width()) / 2, pnlButton->y());
    // Anchored to the left and bottom edges, just above the button panel.
    chkDoNotAskAgain->setGeometry(kCheckLeft, height - kBottomHeight - kCheckHeight - 3, kCheckWidth,
                                  kCheckHeight);
    btnYes->setFocus();
}

void TfrmMsgYNC::showEvent(QShowEvent* event) {
    // Arrange runs on every show, before the base class shows the window, so the size is fixed
    // before the form appears.
    Arrange();
    QDialog::showEvent(event);
}

void TfrmMsgYNC::keyPressEvent(QKeyEvent* event) {
    // Escape presses the visible cancel button: No in a Yes/No box.
    if (event->key() == Qt::Key_Escape && btnNo->isVisibleTo(this) && !btnCancel->isVisibleTo(this)) {
        done(mrNo);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing the window and other rejects end with mrCancel instead of QDialog's 0.
void TfrmMsgYNC::reject() { done(mrCancel); }

TMessageResult TMessageDialogBoxes::Show(const TMessageRequest& request) {
    // The window and the widget the keys went to before the box: once it is
    // closed they get the keys again at once (an Undo right after a message),
    // whether or not the window manager gives the window back its focus.
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // The previously active window becomes the box's parent and may be null.
    TfrmMsgYNC form(window);
    form.Prepare(request);
    TMessageResult r;
    r.modalResult = form.exec();
    // Focus is handed back only if no other modal widget has taken over meanwhile, or if the modal
    // widget is the old window itself.
    const QWidget* modal = QApplication::activeModalWidget();
    if (window && window->isVisible() && (!modal || modal == window)) {
        window->activateWindow();
        if (focus && focus->window() == window && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    // A zero result is reported as mrCancel.
    if (r.modalResult == 0)
        r.modalResult = mrCancel;
    // dontShow is true only when the check box was shown and checked.
    r.dontShow = form.chkDoNotAskAgain->isVisibleTo(&form) && form.chkDoNotAskAgain->isChecked();
    return r;
}

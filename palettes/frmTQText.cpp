/*
 * Implements the text-line dialog. On OK or Return, each line of the multi-line edit is converted
 * from UTF-8 into a score code page, the lines are handed to WriteTextLines, and the dialog
 * closes. The edit's event filter maps Return to OK and Shift+Return to a line break. Each time
 * the dialog is shown, the edit is emptied and set in the score's Chinese font family and style.
 */
#include "palettes/frmTQText.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "lang/modTQLanguage.h"
#include "model/modTQMainScore.h"
#include "palettes/frmTQDialogCommon.h"
#include "palettes/modTQDialogs.h"
#include "platform/core/TQCodec.h"
#include "platform/gui/TQGlyphMap.h"

TfrmText::TfrmText(QWidget* parent) : QDialog(parent) {
    SetTag(this, 301);
    setWindowTitle(QString::fromStdString(StripEllipsis(DialogString(301, "Add Text").toStdString())));
    auto* box = new QVBoxLayout(this);
    auto* label = new QLabel(DialogString(2401, "Enter a line of text"), this);
    SetTag(label, 2401);
    box->addWidget(label);
    edtText = new QPlainTextEdit(this);
    QFont f = edtText->font();
    f.setPointSize(13);
    edtText->setFont(f);
    box->addWidget(edtText);
    edtText->setMinimumSize(360, 120);
    edtText->installEventFilter(this);
    QPushButton *ok = nullptr, *cancel = nullptr;
    AddOkCancel(this, box, ok, cancel);
    // OK writes the lines before the dialog closes.
    disconnect(ok, nullptr, this, nullptr);
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TfrmText::btnOKClick() {
    std::vector<std::string> lines;
    for (const QString& line : edtText->toPlainText().split(QLatin1Char('\n'))) {
        const std::string utf8 = line.toStdString();
        // Score texts are stored in their code page: GBK for Chinese lines,
        // else the Western code page; a line neither holds is left out.
        bool ascii = true;
        // A line made only of bytes below 0x80 is kept unconverted.
        for (unsigned char ch : utf8) ascii = ascii && ch < 0x80;
        std::string bytes = utf8;
        // Charset 134 is tried first and charset 0 second; a line that neither conversion accepts
        // is skipped.
        if (!ascii && !Utf8ToCharset(utf8, 134, bytes) && !Utf8ToCharset(utf8, 0, bytes)) continue;
        lines.push_back(bytes);
    }
    // Blank lines are passed on as well, because WriteTextLines trims each line and skips the
    // empty ones itself.
    WriteTextLines(lines);
    accept();
}

bool TfrmText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return presses OK; Shift+Return starts the next line of text
            if (key->modifiers() & Qt::ShiftModifier)
                edtText->insertPlainText(QStringLiteral("\n"));
            else
                btnOKClick();
            // The key press is consumed, so the edit never inserts its own newline for Return.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmText::showEvent(QShowEvent* e) {
    EndMainTextEntry();
    LocaliseDialog(this);
    QDialog::showEvent(e);
    edtText->clear();
    if (const TMainScore* s = frmMainTQ) {
        // The score's Chinese text font, at the edit's size.
        QFont f = edtText->font();
        // Only the family, bold and italic come from the score; the 13-point size set in the
        // constructor stays.
        f.setFamily(QString::fromStdString(SubstituteFontFamily(s->ChineseFontName)));
        f.setBold(s->ChineseFontStyle & 1);
        f.setItalic(s->ChineseFontStyle & 2);
        edtText->setFont(f);
    }
    edtText->setFocus();
}

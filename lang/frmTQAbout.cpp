/*
 * Builds the fixed-size about dialog from labels placed at absolute positions in a sunken panel,
 * and fills its changing lines each time it is shown. The constructor gives most controls a
 * numeric tag. showEvent runs FormShow, which first has Language localise the tagged controls and
 * then writes the version and author lines, whose tag is 0. The version text is a fixed number
 * with its trailing zeros trimmed. The author line ends with a single year or a range of years
 * taken from the current date.
 */
#include "lang/frmTQAbout.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstdio>

#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"

namespace {
// Passes the byte length explicitly, so the whole string is converted even past an embedded null
// byte.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Every label made here is 20 pixels high, with vertical centring added to the given alignment;
// callers that need another height or alignment override them afterwards, as lblFontLicence does.
QLabel* Label(QWidget* parent, const char* name, int x, int y, int w, int tag, Qt::Alignment align,
              const QString& text = QString()) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 20);
    l->setAlignment(align | Qt::AlignVCenter);
    SetTag(l, tag);
    return l;
}

// The program's icon: a quill over five staff lines.
QPixmap ProgramIcon(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i)
        p.drawLine(2, 14 + i * 6, w - 2, 14 + i * 6);
    p.setBrush(QColor(0x20, 0x40, 0x80));
    p.drawEllipse(QPointF(w * 0.35, 32), 6, 4.5);
    p.drawLine(QPointF(w * 0.35 + 6, 32), QPointF(w * 0.35 + 6, 6));
    return QPixmap::fromImage(img);
}
} // namespace

// Drops trailing zeros but keeps at least one digit after the point, because the loop stops once
// the length is dot + 2. Tracing "5.2000": the dot is at index 1, so zeros are popped until the
// length is 3, giving "5.2"; "3.0000" gives "3.0". Text without a point is returned unchanged.
std::string TrimVersionZeros(const std::string& fixed) {
    std::string text = fixed;
    const std::size_t dot = text.find('.');
    while (dot != std::string::npos && text.size() > dot + 2 && text.back() == '0')
        text.pop_back();
    return text;
}

// The chinese flag is not read; the word comes from the caller, and "Version" is used when that
// word is empty.
std::string AboutVersionLine(bool /*chinese*/, const std::string& versionWord) {
    char buf[32];
    // Four decimals give "5.2000", which the trimming reduces to "5.2", so the line reads "Version
    // 5.2" or the localised word followed by "5.2".
    std::snprintf(buf, sizeof buf, "%.4f", 5.2);
    const std::string version = TrimVersionZeros(buf);
    // the word the window title says too (string 1001: "Version", 版本)
    return (versionWord.empty() ? std::string("Version") : versionWord) + " " + version;
}

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAboutBox"));
    SetTag(this, 1100);
    setWindowTitle(QStringLiteral("About Tonquill"));
    setFixedSize(300, 254);
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(8, 8, 281, 209);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(16, 16, 57, 49);
    icon->setPixmap(ProgramIcon(57, 49));
    ProductName = Label(panel, "ProductName", 88, 16, 180, 1000, Qt::AlignLeft, QStringLiteral("Tonquill"));
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(23);
    ProductName->setFont(f);
    ProductName->setFixedHeight(30);
    // lblVersion and lblAuthor carry tag 0, and SetLanguage skips tags under 200, so the texts
    // FormShow writes into them are not replaced by string lookups.
    lblVersion = Label(panel, "lblVersion", 72, 56, 176, 0, Qt::AlignHCenter);
    lblAuthorCaption = Label(panel, "lblAuthorCaption", 13, 88, 55, 1101, Qt::AlignRight, QStringLiteral("Author:"));
    lblAuthor = Label(panel, "lblAuthor", 72, 88, 203, 0, Qt::AlignLeft);
    // The program has no mail address or download site of its own: those lines
    // stay empty and hidden, and the licence of the music font it ships stands there.
    Label3 = Label(panel, "Label3", 13, 110, 85, 1103, Qt::AlignRight, QStringLiteral("E-mail:"));
    Label2 = Label(panel, "Label2", 103, 110, 170, 0, Qt::AlignLeft);
    Label4 = Label(panel, "Label4", 13, 149, 85, 1104, Qt::AlignRight, QStringLiteral("Download:"));
    Label1 = Label(panel, "Label1", 103, 149, 170, 0, Qt::AlignLeft);
    for (QLabel* unused : {Label3, Label2, Label4, Label1})
        unused->hide();
    lblFontLicence = Label(panel, "lblFontLicence", 13, 112, 260, sidAboutFontLicence, Qt::AlignLeft,
                           QStringLiteral("Music font: Bravura, SIL Open Font License 1.1"));
    lblFontLicence->setWordWrap(true);
    // Overrides what Label set: the height grows to 60 so the wrapped text fills the rows the
    // hidden labels leave free, and the alignment moves to the top.
    lblFontLicence->setGeometry(13, 112, 260, 60);
    lblFontLicence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAllRight = Label(panel, "lblAllRight", 12, 182, 180, 1102, Qt::AlignLeft, QStringLiteral("All rights reserved."));
    lblAllRight->setWordWrap(true);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    SetTag(OKButton, 1018);
    OKButton->setGeometry(111, 220, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAboutBox::FormShow() {
    // FormShow runs on every show, so the localised texts and the year are refreshed each time the
    // dialog opens, not only when it is built.
    Language->SetLanguage(this);
    lblVersion->setText(Q(AboutVersionLine(Language->UseChinese, Language->GetString(1001))));
    // The author and the years of the program, ending with the current year.
    constexpr int kFirstYear = 2026;
    const int year = QDate::currentDate().year();
    // A current year later than the first year gives a range: the first year, a hyphen, then the
    // current year. The same year, or an earlier one, shows only the current year.
    const QString years = year > kFirstYear ? QString::number(kFirstYear) + QLatin1Char('-') + QString::number(year)
                                            : QString::number(year);
    lblAuthor->setText(Q(Language->GetString(1002)) + QStringLiteral(", ") + years);
}

void TfrmAboutBox::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

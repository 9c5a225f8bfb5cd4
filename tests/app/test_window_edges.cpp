// The window's dialogs, bars and printed pages as a user meets them: Return
// in Add Text, titles that are whole and in the interface's language, an
// unsaved score's name, the printed title, and every tool-bar control in
// sight on a large screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>

#include "app/frmTQMain.h"
#include "output/frmTQPrint.h"
#include "output/frmTQSaveImage.h"
#include "palettes/frmTQText.h"
#include "palettes/frmTQTimeSignature.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace {

const std::string kUntitledChinese = "\xE6\x97\xA0\xE6\xA0\x87\xE9\xA2\x98"; // 无标题

// Runs inspect on the next modal dialog of type D, then closes it if it is
// still open.
template <typename D>
void OnNextDialog(std::function<void(D*)> inspect) {
    QTimer::singleShot(0, [inspect] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no such dialog";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        inspect(d);
        if (QApplication::activeModalWidget() == d)
            d->reject();
    });
}

class WindowEdges : public TWindowTest {
protected:
    tqtest::TempDir dir;

    // A window started in that interface language: the language is the
    // settings' (a start without settings is Chinese).
    void UseLanguage(bool chinese) {
        w.reset();
        std::filesystem::remove(PrefFileName()); // the last window's settings are not kept
        std::ofstream(PrefFileName()) << "[Pref]\nUseChinese=" << (chinese ? 1 : 0) << "\nnoAskMusicFont=1\n";
        Language->UseChinese = chinese;
        Language->LoadLanguageDll();
        StartWindow();
        ASSERT_EQ(Language->UseChinese, chinese);
    }
    void TearDown() override {
        TWindowTest::TearDown();
        Language->UseChinese = true;
        Language->LoadLanguageDll();
    }
    // A File menu item by name.
    void Menu(const char* name) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // File -> Print to a PDF file, all pages; with the dialog's title and file
    // name boxes as given. The file's text, page by page.
    std::vector<std::string> PrintToPdf(const std::string& pdf, bool title, bool fileName,
                                        QString* proposedTitle = nullptr) {
        OnNextDialog<TfrmPrint>([&](TfrmPrint* d) {
            if (proposedTitle)
                *proposedTitle = d->edtTitle->text();
            d->OnAskPdfFile = [&] { return pdf; };
            d->chkPrintToPdf->setChecked(true);
            d->rbtAllPages->setChecked(true);
            d->chkIncludeTitle->setChecked(title);
            d->chkIncludeFileName->setChecked(fileName);
            d->btnOk->click();
        });
        Menu("mitPrint");
        QApplication::processEvents();
        std::vector<std::string> pages;
        const std::string info = tqtest::CommandOutput("pdfinfo '" + pdf + "' 2>&1");
        const std::size_t at = info.find("Pages:");
        const int count = at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
        for (int p = 1; p <= count; ++p)
            pages.push_back(tqtest::CommandOutput("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                                  " '" + pdf + "' - 2>/dev/null"));
        return pages;
    }
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST_F(WindowEdges, ReturnInAddTextPressesOk) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        SCOPED_TRACE(key);
        At(2, 3) = TScoreFixture::Cell("~");
        Select(2, 3, 2, 3);
        bool stayedOpen = false;
        OnNextDialog<TfrmText>([&](TfrmText* d) {
            for (const QChar ch : QStringLiteral("Refrain")) {
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(d->edtText, &typed);
            }
            QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(d->edtText, &enter);
            stayedOpen = d->isVisible() && QApplication::activeModalWidget() == d;
        });
        Trigger("mitAddText");
        EXPECT_FALSE(stayedOpen) << "Return added a line instead of pressing OK";
        EXPECT_EQ(At(2, 3).cellType, ctText);
        EXPECT_EQ(At(2, 3).Text(), "Refrain");
        EXPECT_TRUE(w->Modified);
    }
}

TEST_F(WindowEdges, ShiftReturnInAddTextStartsTheNextLine) {
    // Two lines, the second begun with Shift+Return, Return then pressing OK:
    // the lines stand one after the other in the cursor's row.
    Select(2, 3, 2, 3);
    bool openAfterShiftReturn = false;
    OnNextDialog<TfrmText>([&](TfrmText* d) {
        auto type = [d](const QString& text) {
            for (const QChar ch : text) {
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(d->edtText, &typed);
            }
        };
        type(QStringLiteral("Refrain"));
        QKeyEvent newLine(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
        QApplication::sendEvent(d->edtText, &newLine);
        openAfterShiftReturn = QApplication::activeModalWidget() == d;
        type(QStringLiteral("Coda"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(d->edtText, &enter);
    });
    Trigger("mitAddText");
    EXPECT_TRUE(openAfterShiftReturn) << "Shift+Return pressed OK";
    EXPECT_EQ(At(2, 3).Text(), "Refrain");
    // the next line starts 7 x 0.8 columns on, truncated
    EXPECT_EQ(At(7, 3).cellType, ctText);
    EXPECT_EQ(At(7, 3).Text(), "Coda");
}

TEST_F(WindowEdges, TimeSignatureDialogShowsItsTitleWhole) {
    for (const bool chinese : {true, false}) {
        UseLanguage(chinese);
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        OnNextDialog<TfrmTimeSignature>([&](TfrmTimeSignature* d) {
            QFont bold = QApplication::font("QMdiSubWindowTitleBar");
            bold.setBold(true);
            const int text = QFontMetrics(bold).horizontalAdvance(d->windowTitle());
            // the title bar's icon and close button take some 60 pixels beside the text
            EXPECT_GE(d->width(), text + 60) << d->windowTitle().toStdString() << ": " << d->width();
            EXPECT_FALSE(d->windowTitle().isEmpty());
        });
        Trigger("mitTimeSign");
    }
}

TEST_F(WindowEdges, EveryToolBarControlIsInSightOnALargeScreen) {
    // 1600 x 1000, the size of many a laptop's screen, in both languages, as
    // started and after the language is switched (F7) in the window.
    auto hiddenControls = [this] {
        std::string hidden;
        for (QToolBar* bar : w->findChildren<QToolBar*>()) {
            if (bar->parentWidget() != w.get() || !bar->isVisible())
                continue;
            int controls = 0;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                ++controls;
                QWidget* face = bar->widgetForAction(a);
                if (!face || !face->isVisible() || !bar->rect().contains(face->geometry()))
                    hidden += " " + bar->objectName().toStdString() + ":" +
                              (a->toolTip().isEmpty() ? a->objectName() : a->toolTip()).toStdString();
            }
            EXPECT_GT(controls, 0) << bar->objectName().toStdString() << " is shown empty";
        }
        return hidden;
    };
    for (const bool chinese : {true, false}) {
        SCOPED_TRACE(chinese ? "started in Chinese" : "started in English");
        UseLanguage(chinese);
        w->resize(1600, 1000);
        QApplication::processEvents();
        ASSERT_EQ(w->width(), 1600);
        ASSERT_EQ(w->height(), 1000);
        EXPECT_EQ(hiddenControls(), "") << "hidden as started";
        Trigger("mitUseChinese");
        QApplication::processEvents();
        ASSERT_EQ(Language->UseChinese, !chinese);
        EXPECT_EQ(hiddenControls(), "") << "hidden after the switch";
    }
}

TEST_F(WindowEdges, ToolBarsAreNamedInTheInterfaceLanguage) {
    for (const bool chinese : {true, false}) {
        UseLanguage(chinese);
        std::vector<std::string> names;
        for (QToolBar* bar : w->findChildren<QToolBar*>())
            if (bar->parentWidget() == w.get())
                names.push_back(bar->windowTitle().toStdString());
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            EXPECT_NE(name, "Main");
            EXPECT_NE(name, "Bar lines");
            if (chinese) {
                EXPECT_TRUE(name.find(Language->GetString(4003)) != std::string::npos ||
                            name.find(Language->GetString(4004)) != std::string::npos)
                    << name;
            }
        }
        // and as the window's own menu of bars lists them
        std::unique_ptr<QMenu> menu(w->createPopupMenu());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                EXPECT_NE(std::find(names.begin(), names.end(), a->text().toStdString()), names.end())
                    << a->text().toStdString();
            }
        }
    }
}

TEST_F(WindowEdges, AnUnsavedScoreIsUntitledInTheInterfaceLanguage) {
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    UseLanguage(true);
    ASSERT_EQ(Language->GetString(1028), kUntitledChinese);
    Row(1, "~ 1 2 3 5");
    ASSERT_EQ(w->FileName, "Untitled");

    // Print: the title proposed, and the file named at the top of the PDF
    QString printTitle;
    const std::vector<std::string> pages = PrintToPdf((dir / "p.pdf").string(), false, true, &printTitle);
    EXPECT_EQ(printTitle.toStdString(), kUntitledChinese);
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find(kUntitledChinese), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("Untitled"), std::string::npos) << pages[0];

    // Save as Image: the title proposed
    QString imageTitle;
    OnNextDialog<TfrmSaveImage>([&](TfrmSaveImage* d) { imageTitle = d->edtTitle->text(); });
    Menu("mitSavetoBMP");
    EXPECT_EQ(imageTitle.toStdString(), kUntitledChinese);

    // Export MIDI File: the name proposed
    QString midiName;
    OnNextDialog<QFileDialog>([&](QFileDialog* d) {
        const QStringList chosen = d->selectedFiles();
        midiName = chosen.isEmpty() ? QString() : QFileInfo(chosen.front()).fileName();
    });
    Trigger("btnSaveMIDI");
    EXPECT_EQ(midiName.toStdString(), kUntitledChinese + ".mid");
}

TEST_F(WindowEdges, ThePrintedTitleIsNotPrintedAgainOnThePageThatShowsIt) {
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    UseLanguage(false);
    // a two-page song whose first page carries its title line
    TCell& title = At(3, 0);
    title.cellType = ctText;
    title.Text() = "Moonlight Song";
    Row(2, "~ 1 2 3 5 | 6 5 3 -");
    w->AllocatePage(0, 1, true, 0, 0);
    w->PageCount = 2;
    Row(2, "~ 5 3 2 1 | 2 - - -", 1);
    QString proposed;
    const std::vector<std::string> pages = PrintToPdf((dir / "t.pdf").string(), true, false, &proposed);
    EXPECT_EQ(proposed.toStdString(), "Moonlight Song");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Count(pages[0], "Moonlight Song"), 1) << "page 1:\n" << pages[0];
    EXPECT_EQ(Count(pages[1], "Moonlight Song"), 1) << "page 2 is headed by the title:\n" << pages[1];
}

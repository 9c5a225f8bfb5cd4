// Commands and window state as the user meets them on the real window: the
// note-name hint items, the stems of entered notes, the palettes after a
// language change in Preferences, the two-page view, the mark and text-symbol
// palettes, the preference labels, the tempo dialog, the tool windows' places
// kept in TQ.ini, and the zoom slider, the side view's close button, the book
// window and the file dialogs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QScreen>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QHeaderView>
#include <QTableWidget>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/frmTQMain.h"
#include "edit/frmTQWestNotes.h"
#include "lang/frmTQFont.h"
#include "lang/frmTQPref.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "lang/modTQStringIds.h"
#include "model/modTQUndo.h"
#include "output/frmTQBook.h"
#include "output/frmTQBrowser.h"
#include "output/frmTQSaveImage.h"
#include "output/modTQBookFile.h"
#include "palettes/frmTQPalettes.h"
#include "palettes/frmTQSpeedSign.h"
#include "platform/core/TQIniFile.h"
#include "platform/core/TQMessage.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

class WindowReach : public TEnglishWindowTest {
protected:
    void TearDown() override {
        if (TfrmBook* book = ExistingBookWindow())
            delete book;
        TWindowTest::TearDown();
        Language->UseChinese = false;
        Language->LoadLanguageDll();
    }
    // A modal dialog of type D, handled once the next command opens it.
    template <typename D, typename F>
    void WhenOpened(F act) {
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no dialog";
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            act(d);
        });
    }
    static std::string Str(int id) { return Language->GetString(id); }
};

bool StemUp(const TCell& c) { return (c.option & 0x1u) != 0; }

} // namespace

// ---------------------------------------------------------------- note-name hints

TEST_F(WindowReach, NoteNameHintItemsOfTheViewMenuMarkSelectedOrAllNotes) {
    QMenu* hints = w->findChild<QMenu*>(QStringLiteral("mitShowHint"));
    ASSERT_NE(hints, nullptr);
    for (const char* n : {"mitAddHintforSelect", "mitRemoveHintforSelect", "mitAddHintforAll", "mitRemoveHintforAll"})
        ASSERT_TRUE(hints->actions().contains(w->CommandAction(n))) << n;
    EXPECT_EQ(w->CommandAction("mitAddHintforAll")->text().toStdString(), Str(627));
    EXPECT_EQ(w->CommandAction("mitRemoveHintforAll")->text().toStdString(), Str(628));

    w->AllocatePage(0, 1, true, 0, 0);
    w->PageCount = 2;
    Row(1, "&G W:3@2 W:3@1 W:3@0 |");
    Row(2, "1 2 3");
    Row(3, "&G W:4@4 W:4@3", 1);
    Select(2, 1, 3, 1);
    Trigger("mitAddHintforSelect");
    EXPECT_FALSE(At(1, 1).option & 0x8000u);
    EXPECT_TRUE(At(2, 1).option & 0x8000u);
    EXPECT_TRUE(At(3, 1).option & 0x8000u);
    Select(3, 1, 3, 1);
    Trigger("mitRemoveHintforSelect");
    EXPECT_TRUE(At(2, 1).option & 0x8000u);
    EXPECT_FALSE(At(3, 1).option & 0x8000u);

    Trigger("mitAddHintforAll");
    for (int c = 1; c <= 3; ++c)
        EXPECT_TRUE(At(c, 1).option & 0x8000u) << c;
    EXPECT_TRUE(At(1, 3, 1).option & 0x8000u) << "notes of later pages too";
    EXPECT_FALSE(At(0, 2).option & 0x8000u) << "Jianpu notes get none";
    Trigger("mitRemoveHintforAll");
    for (int c = 1; c <= 3; ++c)
        EXPECT_FALSE(At(c, 1).option & 0x8000u) << c;
    EXPECT_FALSE(At(2, 3, 1).option & 0x8000u);
    Trigger("mitUndo");
    EXPECT_TRUE(At(2, 3, 1).option & 0x8000u) << "one Undo gives the hints back";
}

// ---------------------------------------------------------------- stems of entered notes

TEST_F(WindowReach, EnteredNotesTakeTheStemOfANoteOnItsOwnAndKeepTheUsersFlip) {
    Row(0, "&G");
    Select(2, 0, 2, 0);
    Type('c'); // middle C: six steps below the middle line
    ASSERT_EQ(At(2, 0).Note, 3);
    ASSERT_FLOAT_EQ(At(2, 0).yAdj, 6.0f);
    EXPECT_TRUE(StemUp(At(2, 0))) << "a note below the middle line has its stem up";
    Type('b'); // B on the middle line
    ASSERT_FLOAT_EQ(At(3, 0).yAdj, 0.0f);
    EXPECT_FALSE(StemUp(At(3, 0))) << "a note on the middle line has its stem down";
    Type('g'); // G above middle C, below the middle line
    EXPECT_TRUE(StemUp(At(4, 0)));
    // the B moved down to middle C turns its stem up
    Select(3, 0, 3, 0);
    Type('c');
    ASSERT_FLOAT_EQ(At(3, 0).yAdj, 6.0f);
    EXPECT_TRUE(StemUp(At(3, 0)));

    // The user turns the first stem down; a new value keeps the user's stem.
    Select(2, 0, 2, 0);
    Key(Qt::Key_Backslash, Qt::NoModifier, QStringLiteral("\\"));
    ASSERT_FALSE(StemUp(At(2, 0)));
    Select(2, 0, 2, 0);
    Key(Qt::Key_W, Qt::NoModifier, QStringLiteral("w")); // a half note
    ASSERT_EQ(At(2, 0).Note, 2);
    EXPECT_FALSE(StemUp(At(2, 0))) << "the user's flip stays";
}

// ---------------------------------------------------------------- language from Preferences

TEST_F(WindowReach, LanguageChosenInPreferencesRelabelsTheOpenPalettes) {
    Trigger("mitDynamicMarks");
    Trigger("mitTextSymbols");
    ASSERT_TRUE(w->frmDynMark->isVisible());
    ASSERT_TRUE(w->frmTextSymbols->isVisible());
    EXPECT_EQ(w->frmDynMark->windowTitle().toStdString(), Str(1007));
    const std::string before = Str(1007);
    const bool chinese = !Language->UseChinese; // the other language

    WhenOpened<TfrmPref>([chinese](TfrmPref* d) {
        d->chkUseChinese->setChecked(chinese);
        d->btnOk->click();
    });
    Trigger("mitPreference");
    ASSERT_EQ(Language->UseChinese, chinese);
    ASSERT_NE(Str(1007), before);
    EXPECT_EQ(w->frmDynMark->windowTitle().toStdString(), Str(1007)) << "the open palette speaks the new language";
    EXPECT_EQ(w->frmTextSymbols->windowTitle().toStdString(), Str(457));
    auto* size = w->frmTextSymbols->findChild<QLabel*>(QStringLiteral("lblSymSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text().toStdString(), Str(661));
}

// ---------------------------------------------------------------- two-page view

TEST_F(WindowReach, RightPageOfTheTwoPageViewTurnsTwoPagesAndStaysBlankAfterTheLast) {
    for (int p = 1; p < 5; ++p)
        w->AllocatePage(0, p, true, 0, 0);
    w->PageCount = 5;
    w->DrawEngine.BkColor = 0xE0F0FF; // a cream page
    w->mitSliceViewClick();
    if (w->SliceView != 2) {
        // The offscreen screen is too narrow for two pages side by side: the
        // view is laid out as on a wide screen.
        w->SliceView = 2;
        w->pbxRight->setGeometry(w->pbxMain->width() + 4, 0, w->pbxMain->width(), w->pbxMain->height());
        w->pbxRight->show();
    }
    ASSERT_EQ(w->CurPage, 0);
    auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 30), w->pbxRight->mapToGlobal(QPointF(30, 30)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->pbxRight, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 30), w->pbxRight->mapToGlobal(QPointF(30, 30)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->pbxRight, &release);
    };
    click();
    EXPECT_EQ(w->CurPage, 2);
    click();
    EXPECT_EQ(w->CurPage, 4);
    click();
    EXPECT_EQ(w->CurPage, 4) << "no pair after the last page";
    ASSERT_NE(w->pbxRight->Picture, nullptr);
    const QImage& right = *w->pbxRight->Picture;
    ASSERT_FALSE(right.isNull());
    const QColor c = right.pixelColor(right.width() / 2, right.height() / 2);
    EXPECT_EQ(c, QColor(0xFF, 0xF0, 0xE0)) << "the missing page is blank paper, not black";
    w->btnCloseSliceClick();
}

// ---------------------------------------------------------------- palettes

TEST_F(WindowReach, DynamicMarksPaletteWritesMarkKind38FromItsOwnButton) {
    Trigger("mitDynamicMarks");
    auto* palette = qobject_cast<TfrmDynMark*>(w->frmDynMark);
    ASSERT_NE(palette, nullptr);
    const auto buttons = palette->ButtonsWithTag(38);
    ASSERT_EQ(buttons.size(), 1u);
    for (int p = 0; p < palette->Pages()->count(); ++p)
        for (QToolButton* b : palette->ButtonsOfPage(p))
            EXPECT_NE(b, buttons[0]) << "it stands outside the pages";
    EXPECT_TRUE(buttons[0]->isVisible());
    Row(1, "1 2 3 4 5");
    Select(1, 1, 3, 1);
    buttons[0]->click();
    EXPECT_EQ(At(1, 1).markType, 38);
    EXPECT_EQ(At(1, 1).iEnd, 3);
}

TEST_F(WindowReach, TextSymbolsShowTheirHintsAndTheSizeOnTheFirstPage) {
    Trigger("mitTextSymbols");
    auto* palette = qobject_cast<TfrmTextSymbols*>(w->frmTextSymbols);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->spnSymSize, nullptr);
    QWidget* first = palette->Pages()->widget(0);
    EXPECT_TRUE(first->isAncestorOf(palette->spnSymSize));
    palette->Pages()->setCurrentIndex(0);
    EXPECT_TRUE(palette->spnSymSize->isVisible());
    const QRect spin(palette->spnSymSize->mapTo(first, QPoint(0, 0)), palette->spnSymSize->size());
    for (QToolButton* b : palette->ButtonsOfPage(0))
        EXPECT_FALSE(b->geometry().intersects(spin)) << "the size box covers button " << TagOf(b);
    palette->Pages()->setCurrentIndex(1);
    EXPECT_FALSE(palette->spnSymSize->isVisible()) << "only on the first page";

    struct Hint {
        int id;
        const char* text;
    } hints[] = {{35, "115"}, {30, "46"}, {54, "Allegro, 132"}, {55, "Accel"}, {100, "Pretissimo, 210"}};
    // Each button says what it does, then its tempo or gloss in brackets.
    auto gloss = [](const QAbstractButton* b) {
        const QString tip = b->toolTip();
        const qsizetype open = tip.lastIndexOf(QStringLiteral(" ("));
        return open < 0 || !tip.endsWith(QLatin1Char(')')) ? std::string() : tip.mid(open + 2, tip.size() - open - 3).toStdString();
    };
    for (const Hint& h : hints) {
        const auto b = palette->ButtonsWithTag(h.id);
        ASSERT_EQ(b.size(), 1u) << h.id;
        EXPECT_EQ(gloss(b[0]), h.text) << h.id;
    }
    EXPECT_EQ(gloss(palette->ButtonsWithTag(86)[0]), "") << "Ad Libitum has no tempo";

    Trigger("mitGongChi");
    auto* gongche = qobject_cast<TfrmPalette*>(w->frmGongChi);
    ASSERT_NE(gongche, nullptr);
    const auto gongcheButtons = gongche->ButtonsOfPage(0);
    ASSERT_FALSE(gongcheButtons.empty());
    // Each Gongche button says it is one, not a bare letter.
    for (QToolButton* b : gongcheButtons)
        EXPECT_TRUE(b->toolTip().startsWith(QStringLiteral("Gongche "))) << TagOf(b) << b->toolTip().toStdString();
}

// ---------------------------------------------------------------- Preferences labels

TEST_F(WindowReach, PreferencesShowTheSliderEndsAndTheAlternativeColourGroup) {
    bool checked = false;
    WhenOpened<TfrmPref>([&checked](TfrmPref* d) {
        auto label = [d](int id) -> QLabel* {
            for (QLabel* l : d->findChildren<QLabel*>())
                if (TagOf(l) == id)
                    return l;
            return nullptr;
        };
        for (int id : {2041, 2042, 2052, 2053}) {
            QLabel* l = label(id);
            EXPECT_NE(l, nullptr) << id;
            if (l) {
                EXPECT_EQ(l->text().toStdString(), Language->GetString(id)) << id;
            }
        }
        auto* group = d->findChild<QGroupBox*>(QStringLiteral("gbxBKColor"));
        EXPECT_NE(group, nullptr);
        if (group) {
            EXPECT_EQ(group->title().toStdString(), Language->GetString(2062));
            int swatches = 0;
            for (QLabel* l : group->findChildren<QLabel*>())
                swatches += TagOf(l) == 3671 || TagOf(l) == 3672;
            EXPECT_EQ(swatches, 2) << "the sharp and flat colours stand in the group";
        }
        if (group)
            if (auto* tabs = d->findChild<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->widget(i)->isAncestorOf(group))
                        tabs->setCurrentIndex(i);
        tqtest::SavePngIfWanted(d->grab().toImage(), "preferences_colours");
        checked = true;
        d->reject();
    });
    Trigger("mitPreference");
    EXPECT_TRUE(checked);
}

TEST_F(WindowReach, FontDialogShowsTheNormalColourForACellWithoutItsOwn) {
    w->DrawEngine.MainLayerColor = 0x203040;
    At(2, 1) = TScoreFixture::Cell("\"text\"");
    Select(2, 1, 2, 1);
    int shown = -1;
    WhenOpened<TfrmSetFont>([&shown](TfrmSetFont* d) {
        shown = d->TextColour;
        d->reject();
    });
    Trigger("mitChangeFont");
    EXPECT_EQ(shown, 0x203040);
}

// ---------------------------------------------------------------- tempo dialog

TEST_F(WindowReach, TempoOfZeroIsRefusedWithAMessageAndChangesNothing) {
    Row(0, "&G W:3@0");
    Select(1, 0, 1, 0);
    const TCell before = At(1, 0);
    bool stayedOpen = false;
    WhenOpened<TfrmTempoSign>([&stayedOpen](TfrmTempoSign* d) {
        auto* edit = d->spnSpeedValue->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("0"));
        d->btnOK->click();
        stayedOpen = d->isVisible();
        d->reject();
    });
    rec.Clear();
    Trigger("mitSpeedSign");
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_NE(rec.shown[0].text.find(Str(1410)), std::string::npos);
    EXPECT_EQ(At(1, 0), before);
    EXPECT_TRUE(Undo.UndoList.empty());

    // A tempo in range still goes in.
    WhenOpened<TfrmTempoSign>([](TfrmTempoSign* d) {
        d->spnSpeedValue->setValue(96);
        d->btnOK->click();
    });
    Trigger("mitSpeedSign");
    EXPECT_EQ(At(1, 0).cellType, ctTempo);
    EXPECT_EQ(At(1, 0).FontColor, 96);
}

// ---------------------------------------------------------------- tool window places

// The places kept are the windows' client areas, and they come back as such:
// three starts in a row leave every window where the user put it.
TEST_F(WindowReach, ToolWindowPlacesAndVisibilityComeBackAtTheNextStart) {
    Trigger("mitDynamicMarks");
    ASSERT_TRUE(w->frmDynMark->isVisible());
    if (w->frmSpecial->isVisible())
        Trigger("mitSpecialSymbols");
    ASSERT_FALSE(w->frmSpecial->isVisible());
    w->PlayWindow.SetVisible(true);
    QWidget* play = w->PlayWindowWidget();
    ASSERT_TRUE(play->isVisible());
    w->btnWestenStyleNotesClick();
    auto* west = static_cast<QWidget*>(w->frmWestNotes);
    // side by side inside the page area, as a user drags them
    const QRect area = w->WorkArea();
    const QPoint dynAt = area.topLeft() + QPoint(10, 10);
    w->frmDynMark->setGeometry(QRect(dynAt, w->frmDynMark->size()));
    const QPoint playAt(w->frmDynMark->frameGeometry().right() + 20, dynAt.y());
    play->setGeometry(QRect(playAt, play->size()));
    const QPoint westAt(dynAt.x(), std::max(w->frmDynMark->frameGeometry().bottom(), play->frameGeometry().bottom()) + 20);
    west->setGeometry(QRect(westAt, west->size()));
    for (QWidget* t : {static_cast<QWidget*>(w->frmDynMark), play, west})
        ASSERT_TRUE(area.contains(t->frameGeometry())) << t->objectName().toStdString();
    QApplication::processEvents();

    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_TRUE(w->close());
        w.reset();
        TIniFile ini(PrefFileName());
        EXPECT_EQ(ini.ReadInteger("Pref", "DynDlgLeft", -1), dynAt.x());
        EXPECT_EQ(ini.ReadInteger("Pref", "DynDlgTop", -1), dynAt.y());
        EXPECT_TRUE(ini.ReadBool("Pref", "DynDlgVisible", false));
        EXPECT_FALSE(ini.ReadBool("Pref", "SpecialDlgVisible", true));
        EXPECT_EQ(ini.ReadInteger("Pref", "PlyDlgLeft", -1), playAt.x());
        EXPECT_EQ(ini.ReadInteger("Pref", "PlyDlgTop", -1), playAt.y());
        EXPECT_TRUE(ini.ReadBool("Pref", "PlyDlgVisible", false));
        EXPECT_EQ(ini.ReadInteger("Pref", "WestDlgLeft", -1), westAt.x());
        EXPECT_EQ(ini.ReadInteger("Pref", "WestDlgTop", -1), westAt.y());
        EXPECT_TRUE(ini.ReadBool("Pref", "WestDlgVisible", false));

        StartWindow();
        w->FormActivate();
        EXPECT_TRUE(w->frmDynMark->isVisible());
        EXPECT_EQ(w->frmDynMark->geometry().topLeft(), dynAt);
        EXPECT_FALSE(w->frmSpecial->isVisible());
        ASSERT_NE(w->PlayWindowWidget(), nullptr);
        EXPECT_TRUE(w->PlayWindowWidget()->isVisible()) << "the play window comes back";
        EXPECT_EQ(w->PlayWindowWidget()->geometry().topLeft(), playAt);
        ASSERT_NE(w->frmWestNotes, nullptr);
        EXPECT_TRUE(static_cast<QWidget*>(w->frmWestNotes)->isVisible());
        EXPECT_EQ(static_cast<QWidget*>(w->frmWestNotes)->geometry().topLeft(), westAt);
    }
    w->PlayWindow.SetVisible(false);
}

// With the window maximised, as a first start leaves it, tool windows left
// anywhere on the screen (over the tool bars, over the status bar, beside
// each other) come back there, start after start.
TEST_F(WindowReach, ToolWindowsComeBackWhereTheyWereLeftWithTheWindowMaximised) {
    w.reset();
    std::ofstream(PrefFileName()) << "[Pref]\nUseChinese=0\nnoAskMusicFont=1\n"; // no window bounds: maximised
    w.reset(StartTonquill());
    QApplication::processEvents();
    ASSERT_TRUE(w->windowState() & Qt::WindowMaximized);
    Trigger("mitDynamicMarks");
    if (!w->frmSpecial->isVisible())
        Trigger("mitSpecialSymbols");
    Trigger("mitMusicPlayer");
    w->mitWesternStyleNotes->trigger();
    if (!w->frmTextSymbols->isVisible())
        Trigger("mitTextSymbols");
    QWidget* play = w->PlayWindowWidget();
    auto* west = static_cast<QWidget*>(w->frmWestNotes);
    ASSERT_TRUE(play && west);
    const QRect screen = w->screen()->availableGeometry();
    const QRect area = w->WorkArea();
    // over the main tool bar at the top right, over the status bar at the bottom
    // left, two side by side over the page's lower right corner, and the Text
    // Symbols window over the left tool bar
    const std::vector<std::pair<QWidget*, QPoint>> places = {
        {w->frmDynMark, QPoint(screen.right() - w->frmDynMark->frameGeometry().width() - 10, area.top() - 20)},
        {west, QPoint(screen.left() + 10, screen.bottom() - west->frameGeometry().height() - 5)},
        {play, QPoint(screen.center().x(), screen.center().y())},
        {w->frmSpecial, QPoint(screen.center().x() - w->frmSpecial->frameGeometry().width() - 2, screen.center().y())},
        {w->frmTextSymbols, QPoint(screen.left() + 60, area.top() + 10)},
    };
    for (const auto& [tool, at] : places) {
        tool->setGeometry(QRect(at, tool->size()));
        ASSERT_TRUE(screen.contains(tool->frameGeometry().topLeft())) << tool->objectName().toStdString();
    }
    QApplication::processEvents();
    std::vector<QPoint> left;
    for (const auto& [tool, at] : places)
        left.push_back(tool->geometry().topLeft());
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_TRUE(w->close());
        w.reset();
        w.reset(StartTonquill());
        QApplication::processEvents();
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        const std::vector<QWidget*> tools = {w->frmDynMark, static_cast<QWidget*>(w->frmWestNotes),
                                             w->PlayWindowWidget(), w->frmSpecial, w->frmTextSymbols};
        for (size_t i = 0; i < tools.size(); ++i) {
            ASSERT_NE(tools[i], nullptr);
            EXPECT_TRUE(tools[i]->isVisible()) << tools[i]->objectName().toStdString();
            const QPoint at = tools[i]->geometry().topLeft();
            EXPECT_EQ(std::make_pair(at.x(), at.y()), std::make_pair(left[i].x(), left[i].y()))
                << tools[i]->objectName().toStdString();
        }
    }
    w->PlayWindow.SetVisible(false);
}

// At their first places, before the user moved any, the tool windows stand
// clear of one another and inside the screen, and the next start shows them
// where the first left them.
// On the smallest screen the program is made for, 1024 x 768 pixels, and on a
// common one, 1920 x 1080, all six do; the next test runs this one on each in a
// process of its own (TQ_TEST_SCREEN names the screen). On the tests' usual
// screen of 800 x 800 pixels the Western-note window finds no room of its own;
// the other five stand clear.
TEST_F(WindowReach, ToolWindowsFirstPlacesDoNotOverlap) {
    const char* screenName = std::getenv("TQ_TEST_SCREEN");
    std::vector<QRect> first;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        w.reset();
        if (start == 1)
            std::ofstream(PrefFileName()) << "[Pref]\nUseChinese=0\nnoAskMusicFont=1\n";
        w.reset(StartTonquill());
        QApplication::processEvents();
        const QRect screen = w->screen()->availableGeometry();
        if (screenName) {
            const QSize size = w->screen()->geometry().size();
            ASSERT_EQ(std::to_string(size.width()) + "x" + std::to_string(size.height()), screenName);
        }
        // each one shown from the Window menu, as a user opens them
        for (QAction* item : {w->mitDynamicMarks, w->mitSpecialSymbols, w->mitGongChi, w->mitMusicPlayer,
                              w->mitTextSymbols, w->mitWesternStyleNotes}) {
            emit w->mitWindow->aboutToShow();
            if (!item->isChecked())
                item->trigger();
        }
        QApplication::processEvents();
        std::vector<QWidget*> tools = {w->frmDynMark, w->frmSpecial, w->frmGongChi, w->PlayWindowWidget(),
                                       w->frmTextSymbols, static_cast<QWidget*>(w->frmWestNotes)};
        if (!screenName)
            tools.pop_back();
        for (size_t i = 0; i < tools.size(); ++i) {
            ASSERT_NE(tools[i], nullptr) << i;
            const char* name = tools[i]->metaObject()->className();
            ASSERT_TRUE(tools[i]->isVisible()) << name;
            const QRect frame = tools[i]->frameGeometry();
            EXPECT_TRUE(screen.contains(frame)) << name << " at " << frame.x() << "," << frame.y() << " "
                                                << frame.width() << "x" << frame.height();
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(frame.intersects(tools[j]->frameGeometry()))
                    << name << " covers " << tools[j]->metaObject()->className();
            if (start == 1)
                first.push_back(frame);
            else
                EXPECT_EQ(frame, first[i]) << name << " moved from " << first[i].x() << "," << first[i].y()
                                           << " to " << frame.x() << "," << frame.y();
        }
        // the next start begins where this one ends, with nothing shown
        for (QWidget* t : tools)
            t->hide();
        static_cast<QWidget*>(w->frmWestNotes)->hide();
        ASSERT_TRUE(w->close());
    }
}

TEST_F(WindowReach, ToolWindowsFirstPlacesDoNotOverlapOnASmallAndACommonScreen) {
    tqtest::TempDir screens;
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(name);
        // Qt's offscreen screens are described by a file of their own
        const std::string config = (screens / (name + ".json")).string();
        std::ofstream(config) << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << width
                              << ", \"height\": " << height << ", \"logicalDpi\": 96}]}";
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TQ_TEST_SCREEN"), QString::fromStdString(name));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=WindowReach.ToolWindowsFirstPlacesDoNotOverlap"),
                   QStringLiteral("-platform"),
                   QStringLiteral("offscreen:configfile=") + QString::fromStdString(config)});
        ASSERT_TRUE(run.waitForFinished(120000));
        const std::string out = run.readAll().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    }
}

// ---------------------------------------------------------------- save as image

// File -> Save as Image: the width the user set stays when another format is
// chosen; one more than JPEG allows comes down to JPEG's 3000 pixels and the
// user is told; the next opening of the dialog shows the format and width left.
TEST_F(WindowReach, SaveAsImageKeepsTheWidthSetWhenTheFormatChanges) {
    QAction* item = w->findChild<QAction*>(QStringLiteral("mitSavetoBMP")); // File -> Save as Image
    ASSERT_NE(item, nullptr);
    std::vector<int> widths;
    WhenOpened<TfrmSaveImage>([&widths](TfrmSaveImage* d) {
        d->rbtPDF->setEnabled(true); // as with a PDF printer installed
        d->spnImgWidth->setValue(2000);
        for (QRadioButton* format : {d->rbtBMP, d->rbtPDF, d->rbtJPEG}) {
            format->click();
            widths.push_back(d->spnImgWidth->value());
        }
        d->rbtBMP->click();
        d->spnImgWidth->setValue(12000);
        d->rbtPDF->click();
        widths.push_back(d->spnImgWidth->value());
        d->rbtJPEG->click();
        widths.push_back(d->spnImgWidth->value());
        d->rbtBMP->click();
        d->spnImgWidth->setValue(9000);
        d->btnCancel->click();
    });
    rec.Clear();
    item->trigger();
    EXPECT_EQ(widths, (std::vector<int>{2000, 2000, 2000, 12000, 3000}));
    ASSERT_EQ(rec.shown.size(), 1u) << "told once, when JPEG brought 12000 down";
    EXPECT_EQ(rec.shown[0].id, sidImageWidthReduced);
    EXPECT_NE(rec.shown[0].text.find("3000"), std::string::npos) << rec.shown[0].text;

    int width = 0;
    bool bmp = false;
    WhenOpened<TfrmSaveImage>([&](TfrmSaveImage* d) {
        width = d->spnImgWidth->value();
        bmp = d->rbtBMP->isChecked();
        d->btnCancel->click();
    });
    item->trigger();
    EXPECT_TRUE(bmp);
    EXPECT_EQ(width, 9000);
}

// ---------------------------------------------------------------- zoom, side view, book, dialogs

TEST_F(WindowReach, ZoomSliderFollowsTheZoomMenu) {
    QMenu* zoom = w->findChild<QMenu*>(QStringLiteral("mitZoom"));
    ASSERT_NE(zoom, nullptr);
    auto* slider = w->findChild<QSlider*>(QStringLiteral("trkZoom"));
    ASSERT_NE(slider, nullptr);
    for (int percent : {300, 50, 150}) {
        for (QAction* a : zoom->actions())
            if (a->data().toInt() == percent)
                a->trigger();
        EXPECT_EQ(slider->value(), percent);
        EXPECT_NEAR(w->Zoom, percent / 100.0, 1e-9);
    }
}

TEST_F(WindowReach, ClosingTheSideViewLeavesNoEmptyBottomPane) {
    ASSERT_FALSE(w->pnlBottom->isVisible());
    const int pageHeight = w->scrMain->height();
    w->mitSliceViewClick();
    w->btnCloseSlice->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->pnlBottom->isVisible()) << "the piano was not shown";
    EXPECT_GE(w->scrMain->height(), pageHeight - 2);
}

TEST_F(WindowReach, BookWindowOpensOverTheMainWindowAndClosesWithEscape) {
    w->move(120, 90);
    QApplication::processEvents();
    QAction* item = w->findChild<QAction*>(QStringLiteral("mitBook"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    TfrmBook* book = ExistingBookWindow();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->isVisible());
    const QRect page(w->pnlMain->mapToGlobal(QPoint(0, 0)), w->pnlMain->size());
    EXPECT_TRUE(page.contains(book->pos())) << "over the page area, not over the menu bar";
    QApplication::setActiveWindow(book);
    Key(Qt::Key_Escape, Qt::NoModifier, {}, book);
    EXPECT_FALSE(book->isVisible());
}

TEST_F(WindowReach, PlayWindowOpensOverTheMainWindow) {
    // a main window away from the screen's corner, before its first activation
    w = std::make_unique<TfrmMainTQ>();
    w->resize(1000, 800);
    w->move(160, 120);
    w->show();
    QApplication::processEvents();
    QWidget* play = w->PlayWindowWidget();
    ASSERT_NE(play, nullptr);
    w->FirstActivate = true;
    w->FormActivate();
    w->PlayWindow.SetVisible(true);
    const QRect page(w->pnlMain->mapToGlobal(QPoint(0, 0)), w->pnlMain->size());
    EXPECT_TRUE(page.contains(play->pos())) << "over the page area, not over the menu bar";
    w->PlayWindow.SetVisible(false);
}

// The score browser and the book list their scores in columns that stand
// inside the list: the last column (pages) is whole with a short list and,
// with more scores than the list shows at once, not behind the scroll bar.
TEST_F(WindowReach, TheBrowsersAndTheBooksLastColumnStandsClearOfTheScrollBar) {
    tqtest::TempDir folder;
    std::vector<std::string> files;
    for (int i = 0; i < 30; ++i) {
        files.push_back((folder / ("song" + std::to_string(10 + i) + ".mus")).string());
        if (i == 0)
            ASSERT_TRUE(w->SaveScore(files[0], true));
        else
            fs::copy_file(files[0], files[static_cast<size_t>(i)]);
    }
    auto columnsFit = [](QTableWidget* grid, const char* where, bool scrolled = true) {
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), scrolled) << where;
        const int last = grid->columnCount() - 1;
        const int right = grid->horizontalHeader()->sectionViewportPosition(last) + grid->columnWidth(last);
        EXPECT_LE(right, grid->viewport()->width()) << where;
        EXPECT_GE(grid->columnWidth(last), grid->horizontalHeader()->fontMetrics().horizontalAdvance(
                                                grid->horizontalHeaderItem(last)->text()))
            << where;
    };
    // File -> Browser, New Dir to the folder of scores
    bool browsed = false;
    WhenOpened<TfrmBrowser>([&](TfrmBrowser* b) {
        b->OnSelectDirectory = [&](const std::string&) { return folder.str(); };
        b->btnEdit->click();
        QApplication::processEvents();
        EXPECT_EQ(b->grdBookMain->rowCount(), 30);
        columnsFit(b->grdBookMain, "browser");
        browsed = true;
        b->reject();
    });
    w->findChild<QAction*>(QStringLiteral("mitBrowser"))->trigger();
    EXPECT_TRUE(browsed);
    // File -> Book, Add Music with the thirty scores
    w->findChild<QAction*>(QStringLiteral("mitBook"))->trigger();
    TfrmBook* book = ExistingBookWindow();
    ASSERT_NE(book, nullptr);
    QApplication::processEvents();
    columnsFit(book->grdBookMain, "empty book", false);
    book->OnAskAddMusic = [&](const std::string&) { return files; };
    book->btnAddMusic->click();
    for (int turn = 0; turn < 5; ++turn) // the grid settles its scroll bars over a few turns of the event loop
        QApplication::processEvents();
    EXPECT_GE(book->grdBookMain->rowCount(), 30);
    columnsFit(book->grdBookMain, "book");
}

TEST_F(WindowReach, BookFileDialogsHaveOneEntryPerFilter) {
    QAction* item = w->findChild<QAction*>(QStringLiteral("mitBook"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    TfrmBook* book = ExistingBookWindow();
    ASSERT_NE(book, nullptr);
    QStringList addMusic, openBook;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            addMusic = d->nameFilters();
            d->reject();
        }
    });
    book->btnAddMusicClick();
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            openBook = d->nameFilters();
            d->reject();
        }
    });
    book->OnAskOpenBook("");
    // one entry per description, its pattern in brackets, no bare pattern of its own
    ASSERT_EQ(addMusic.size(), 2) << addMusic.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(addMusic[0].endsWith(QStringLiteral(" (*.mus)"))) << addMusic[0].toStdString();
    EXPECT_TRUE(addMusic[1].endsWith(QStringLiteral(" (*.*)"))) << addMusic[1].toStdString();
    ASSERT_EQ(openBook.size(), 2) << openBook.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(openBook[0].endsWith(QStringLiteral(" (*.mbk)"))) << openBook[0].toStdString();
    EXPECT_TRUE(openBook[1].endsWith(QStringLiteral(" (*.*)"))) << openBook[1].toStdString();
}

TEST_F(WindowReach, OpenDialogTakesItsCompleterListAlongWhenItCloses) {
    bool popupWasShown = false, popupLeft = true;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        const auto completers = d->findChildren<QCompleter*>();
        ASSERT_FALSE(completers.isEmpty());
        QCompleter* c = completers.front();
        c->setCompletionPrefix(QStringLiteral("/"));
        c->complete();
        popupWasShown = c->popup()->isVisible();
        d->reject();
        popupLeft = c->popup()->isVisible();
    });
    w->dlgOpen->exec();
    EXPECT_TRUE(popupWasShown);
    EXPECT_FALSE(popupLeft);
}

TEST_F(WindowReach, ChineseBookTitleTakesTheMainWindowsChineseFont) {
    tqtest::TempDir dir;
    const std::string path = (dir / "songs.mbk").string();
    TBook book;
    book.Title = "\xB8\xE8\xB1\xBE"; // "歌本" in GB2312
    book.TitleCharset = 134;
    ASSERT_TRUE(WriteBookFile(path, book));
    w->ChineseFontName = "Noto Sans CJK SC";
    w->ChineseFontCharset = 134;
    w->OnOpenBook(path);
    TfrmBook* window = ExistingBookWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->edtBookTitle->text(), QString::fromUtf8("歌本"));
    EXPECT_EQ(window->edtBookTitle->font().family(), QStringLiteral("Noto Sans CJK SC"));
}

TEST_F(WindowReach, TheScoreStaysUntilTheImportedFilesHeaderIsConfirmed) {
    // A typed note makes the score changed; File -> MIDI -> Import MIDI File,
    // Yes to "Go on anyway?", then Cancel on the file's header: the score is
    // as it was, still changed, and Undo takes the typed note back.
    tqtest::TempDir dir;
    const std::string midi = (dir / "minuet.mid").string();
    tqtest::TSmfTrack t;
    t.Note(0, 60, 480).Note(0, 62, 480).End();
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(0, 480, {t}));
    Row(0, "&G");
    Select(2, 0, 2, 0);
    Type('c');
    ASSERT_EQ(At(2, 0).Note, 3);
    ASSERT_TRUE(w->Modified);
    const TState before = Capture(*w);
    rec.Clear();
    rec.Answer(mrYes);
    ImportMIDIFromMenu(midi, false);
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.shown[0].id, 1022) << "asked first";
    const TState after = Capture(*w);
    EXPECT_TRUE(after == before) << FirstDifference(before, after);
    EXPECT_TRUE(w->Modified);
    ASSERT_TRUE(w->CommandAction("mitUndo")->isEnabled());
    Trigger("mitUndo");
    EXPECT_NE(At(2, 0).Note, 3) << "Undo takes the typed note back";
}

TEST_F(WindowReach, AnImportedMIDIFileNamesTheScoreItMakes) {
    // File -> MIDI -> import of "minuet.mid" (C D E F, one quarter each): the
    // window and the next export are named after the file, and Save asks where
    // to write the score instead of writing beside the MIDI file unasked.
    tqtest::TempDir dir;
    const std::string midi = (dir / "minuet.mid").string();
    tqtest::TSmfTrack t;
    t.Note(0, 60, 480).Note(0, 62, 480).Note(0, 64, 480).Note(0, 65, 480).End();
    tqtest::WriteBytesFile(midi, tqtest::SmfFile(0, 480, {t}));
    ImportMIDIFromMenu(midi);
    int notes = 0;
    for (const TCellRow& row : w->PageSets[0].at(0))
        for (const TCell& c : row)
            notes += c.cellType == ctWestern && c.Note >= 1 && c.Note <= 9 ? 1 : 0;
    ASSERT_EQ(notes, 4) << "C D E F placed";
    EXPECT_TRUE(w->Modified);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("minuet"))) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("Untitled"))) << w->windowTitle().toStdString();

    // The name a file dialog proposes, and the dialog cancelled.
    QString proposed;
    const auto cancel = [&](QFileDialog* d) {
        if (!d->selectedFiles().isEmpty())
            proposed = QFileInfo(d->selectedFiles().front()).fileName();
        d->reject();
    };
    AnswerFileDialog(cancel);
    Trigger("btnSaveMIDI");
    EXPECT_EQ(proposed.toStdString(), "minuet.mid");

    proposed.clear();
    AnswerFileDialog(cancel);
    w->mitSave->trigger();
    EXPECT_EQ(proposed.toStdString(), "minuet.mus") << "Save asks, proposing the file's name";
    EXPECT_FALSE(fs::exists(dir / "minuet.mus")) << "nothing written unasked";
    EXPECT_EQ(tqtest::ReadBytesFile(midi).substr(0, 4), "MThd") << "the MIDI file is left as it was";
}

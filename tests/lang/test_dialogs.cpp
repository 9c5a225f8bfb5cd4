// The preferences dialog, the font dialog and the about box, driven offscreen
// on score and settings parts without a main window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <filesystem>

#include "lang/frmTQAbout.h"
#include "lang/frmTQFont.h"
#include "lang/frmTQPref.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "model/modTQUndo.h"
#include "platform/core/TQIniFile.h"
#include "tests/support/TQScoreFixture.h"

namespace fs = std::filesystem;

namespace {

// Drives TfrmPref, TfrmSetFont and TfrmAboutBox offscreen on bare score, settings and view parts.
// PrefDialogTest removes the preference file and installs a message recorder before each test,
// then undoes both afterwards. Because of this, a test can check that OK wrote the file, or that a
// refused OK wrote nothing. Tests call the handlers directly, such as FormShow, the change
// handlers and btnOkClick, and compare widget texts through T, which converts a QString to
// std::string. The free formula functions are checked alone with fixed numbers.
std::string T(const QString& s) { return s.toStdString(); }

class PrefDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove(PrefFileName());
        SetMessageBoxes(&rec);
        Language->UseChinese = false;
        Language->LoadLanguageDll();
        settings.SetDefaultFolders("/tmp/tq");
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        fs::remove(PrefFileName());
        Language->UseChinese = true;
    }
    TMessageRecorder rec;
    TMainScore score;
    TMainSettings settings;
    TViewPrefs view;
    bool useChinese = false;
    // Declared after the four members it refers to, which are therefore built first. Whatever OK
    // applies shows up in score, settings, view and useChinese.
    TPrefParts parts{score, settings, view, useChinese};
};

} // namespace

TEST(PrefDialogFormulas, InchesQualityAndPhysicalSizes) {
    // Unit 1 converts millimetres and rounds to two places: 210 gives 8.27 and 297 gives 11.70.
    // Unit 0 passes 8.3 through.
    EXPECT_DOUBLE_EQ(ToInches(210, 1), 8.27);
    EXPECT_NEAR(ToInches(297, 1), 11.70, 1e-9);
    EXPECT_DOUBLE_EQ(ToInches(8.3, 0), 8.3);
    // The factor rises evenly from 0.2 at 0 to 1.0 at 10, so 5 gives 0.6, then more steeply to 3.0
    // at 20.
    EXPECT_NEAR(ImageQualityFactor(0), 0.20, 1e-9);
    EXPECT_NEAR(ImageQualityFactor(10), 1.00, 1e-9);
    EXPECT_NEAR(ImageQualityFactor(20), 3.00, 1e-9);
    EXPECT_NEAR(ImageQualityFactor(5), 0.60, 1e-9);
    EXPECT_EQ(PageUnitSizeText(15, 8.5, 0), "0.128\"");
    EXPECT_EQ(PageUnitSizeText(15, 8.5, 1), "3.24 mm");
}

TEST_F(PrefDialogTest, ShowsTheSizeInUseAndAPresetOnlyWhenPicked) {
    score.PaperType = 3;
    score.PaperWidth = 9.0f;
    score.PaperHeight = 12.0f;
    TfrmPref dlg(parts);
    dlg.FormShow();
    EXPECT_EQ(T(dlg.edtWidth->text()), "9.00");
    EXPECT_EQ(T(dlg.edtHeight->text()), "12.00");
    // A 15-unit cell measures 0.135 in on 9 in paper, against 0.128 in on 8.5 in paper.
    EXPECT_EQ(T(dlg.lblCellW->text()), "0.135\"");
    EXPECT_EQ(T(dlg.lblQuality->text()), "1.00");
    // Index 2 fills in 8.3 by 11.7. Landscape swaps the two values, and millimetres then shows 297
    // by 210.
    dlg.cbxPaperSize->setCurrentIndex(2);
    dlg.cbxPaperSizeChange();
    EXPECT_EQ(T(dlg.edtWidth->text()), "8.3");
    EXPECT_EQ(T(dlg.edtHeight->text()), "11.7");
    dlg.rbtLandscape->setChecked(true);
    dlg.rgbPaperOriClick();
    EXPECT_EQ(T(dlg.edtWidth->text()), "11.7");
    dlg.rbtMillimetres->setChecked(true);
    dlg.rgbUnitClick(); // the size picked, in millimetres, landscape
    EXPECT_EQ(T(dlg.edtWidth->text()), "297");
    EXPECT_EQ(T(dlg.edtHeight->text()), "210");
}

TEST_F(PrefDialogTest, APaperPickedKeepsItsSizeInEitherUnit) {
    // Letter in use; A4 (or Legal, 8.5 x 14 in) picked, then millimetres
    // ticked: the list and the edits say the paper picked, and so does the
    // score's paper after OK, which every print and PDF takes.
    struct Case {
        int preset;
        const char* mmW;
        const char* mmH;
        double inchW, inchH;
    };
    // Legal's 8.5 by 14 in shows as 216 by 356, in whole millimetres. OK stores it back within
    // 0.011 in.
    for (const Case& c : {Case{2, "210", "297", 8.27, 11.70}, Case{1, "216", "356", 8.51, 14.02}}) {
        SCOPED_TRACE(c.preset);
        score.PaperType = 0;
        score.PaperWidth = 8.5f;
        score.PaperHeight = 11.0f;
        TfrmPref dlg(parts);
        dlg.FormShow();
        dlg.cbxPaperSize->setCurrentIndex(c.preset);
        // Emitted as a user's pick does.
        emit dlg.cbxPaperSize->activated(c.preset);
        dlg.rbtMillimetres->click();
        EXPECT_EQ(T(dlg.cbxPaperSize->currentText()), c.preset == 2 ? "A4 (210 x 297 mm)" : "Legal (8.5 x 14 in)");
        EXPECT_EQ(T(dlg.edtWidth->text()), c.mmW);
        EXPECT_EQ(T(dlg.edtHeight->text()), c.mmH);
        dlg.rbtInches->click();
        dlg.rbtMillimetres->click();
        EXPECT_EQ(T(dlg.edtWidth->text()), c.mmW) << "back and forth keeps the size";
        ASSERT_TRUE(dlg.btnOkClick());
        EXPECT_NEAR(score.PaperWidth, c.inchW, 0.011); // a change under 0.1 in keeps the size
        EXPECT_NEAR(score.PaperHeight, c.inchH, 0.011);
        EXPECT_EQ(score.PaperType, c.preset);
    }
}

TEST_F(PrefDialogTest, ChangeLevels) {
    struct Case {
        const char* what;
        std::function<void(TfrmPref&)> change;
        int level;
        bool colours;
        bool language;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TfrmPref&) {}, 0, false, false},
        {"a colour", [](TfrmPref& d) { d.SwatchColours[5] = 0x123456; }, 1, true, false},
        {"the grid", [](TfrmPref& d) { d.trkGridColor->setValue(100); }, 1, true, false},
        {"a font", [](TfrmPref& d) { d.btnEnglishFont->setText("Liberation Serif"); }, 2, false, false},
        {"a font style", [](TfrmPref& d) { d.NoteFontStyle = 3; }, 2, false, false},
        {"the cell width", [](TfrmPref& d) { d.spnCellWidth->setValue(18); }, 3, false, false},
        {"the paper", [](TfrmPref& d) { d.edtHeight->setText("14"); }, 3, false, false},
        {"the language", [](TfrmPref& d) { d.chkUseChinese->setChecked(true); }, 3, false, true},
    };
    for (const Case& c : cases) {
        // Fresh parts for each case, so that no change applied by one case raises the next case's
        // level.
        TMainScore s;
        TMainSettings m;
        TViewPrefs v;
        bool chinese = false;
        TPrefParts p{s, m, v, chinese};
        TfrmPref dlg(p);
        dlg.FormShow();
        c.change(dlg);
        ASSERT_TRUE(dlg.btnOkClick()) << c.what;
        EXPECT_EQ(dlg.ChangeLevel, c.level) << c.what;
        EXPECT_EQ(dlg.ColoursChanged, c.colours) << c.what;
        EXPECT_EQ(dlg.LanguageChanged, c.language) << c.what;
    }
}

// Exact float equality holds because OK stores 8.27f and 11.7f, and the file's short text reads
// back to the same float.
TEST_F(PrefDialogTest, OkStoresTheAppliedSizeExactly) {
    TfrmPref dlg(parts);
    dlg.FormShow();
    dlg.rbtMillimetres->setChecked(true);
    dlg.rgbUnitClick();
    dlg.cbxPaperSize->setCurrentIndex(2);
    dlg.cbxPaperSizeChange(); // 210 x 297
    ASSERT_TRUE(dlg.btnOkClick());
    EXPECT_EQ(score.PaperWidth, 8.27f);
    EXPECT_EQ(score.PaperHeight, 11.7f);
    EXPECT_EQ(settings.Unit, 1);
    TIniFile ini(PrefFileName());
    EXPECT_EQ(ini.ReadString("Pref", "PaperWidth", ""), "8.27");
    EXPECT_EQ(ini.ReadString("Pref", "PaperHeight", ""), "11.7");
    EXPECT_EQ(static_cast<float>(ini.ReadFloat("Pref", "PaperWidth", 0)), score.PaperWidth);
}

TEST_F(PrefDialogTest, AnUnusablePaperSizeAppliesNothing) {
    // Text, zero, a negative value, trailing junk and an empty height all make OK return false
    // with one message. The cell width of 20 and the flipped LoadPreFile are then left unapplied.
    for (const char* bad : {"abc", "0", "-3", "8.5x", ""}) {
        TfrmPref dlg(parts);
        dlg.FormShow();
        dlg.spnCellWidth->setValue(20);
        dlg.chkLoadPreFile->setChecked(!settings.LoadPreFile);
        dlg.edtHeight->setText(QString::fromUtf8(bad));
        rec.Clear();
        EXPECT_FALSE(dlg.btnOkClick()) << bad;
        ASSERT_EQ(rec.shown.size(), 1u) << bad;
        EXPECT_EQ(rec.shown[0].id, sidPaperSizeInvalid); // a paper size, not the parts' line numbers
        EXPECT_NE(rec.shown[0].text.find(T(dlg.lblHeight->text())), std::string::npos) << rec.shown[0].text;
        EXPECT_EQ(score.CellWidth, 15) << bad;
        EXPECT_TRUE(settings.LoadPreFile) << bad;
        EXPECT_FALSE(fs::exists(PrefFileName())) << bad;
    }
}

TEST_F(PrefDialogTest, ResetAndCancel) {
    score.CellWidth = 20;
    score.LeftMargin = 10;
    view.BkColor = 0x00FF00;
    {
        TfrmPref dlg(parts);
        dlg.FormShow();
        // Reset changes only the widgets. After reject, the values set above survive in the parts
        // and no file exists.
        dlg.btnResetClick();
        EXPECT_EQ(dlg.spnCellWidth->value(), 15);
        EXPECT_EQ(dlg.spnLeftMargin->value(), 60);
        EXPECT_EQ(dlg.spnTopMargin->value(), 50);
        EXPECT_EQ(dlg.cbxPaperSize->currentIndex(), 0) << "Letter, the paper of a first start";
        EXPECT_EQ(T(dlg.edtWidth->text()), "8.5");
        EXPECT_EQ(T(dlg.btnChineseFont->text()), "SimSun");
        EXPECT_EQ(dlg.ChineseFontCharset, 134);
        EXPECT_EQ(dlg.SwatchColours[0], 16777215);
        EXPECT_EQ(dlg.trkGridColor->value(), 50);
        EXPECT_EQ(dlg.spnPrintAdj->value(), 90);
        dlg.reject(); // Cancel: nothing reaches the parts or the file
    }
    EXPECT_EQ(score.CellWidth, 20);
    EXPECT_EQ(score.LeftMargin, 10);
    EXPECT_EQ(view.BkColor, 0x00FF00);
    EXPECT_FALSE(fs::exists(PrefFileName()));
}

TEST(FontDialog, FacesFoldIntoFamilies) {
    TFontLists l;
    // Every face goes under All. The three Times New Roman faces fold into one West family. Arial
    // Narrow and Segoe Light stay out of West. The '@' form is left out of Chinese, and a charset
    // containing GB2312 counts as Chinese.
    AddFontFace(l, "Times New Roman Bold", "Bold", "Western");
    AddFontFace(l, "Times New Roman Italic", "Italic", "Western");
    AddFontFace(l, "Times New Roman", "Regular", "Western");
    AddFontFace(l, "Arial Narrow", "Regular", "Western");
    AddFontFace(l, "Segoe Light", "Regular", "Western");
    AddFontFace(l, "@SimSun", "Regular", "CHINESE_GB2312");
    AddFontFace(l, "SimSun", "Regular", "CHINESE_GB2312");
    AddFontFace(l, "黑体", "Regular", "中文 GB2312");
    AddFontFace(l, "Symbol", "Regular", "Symbol");
    EXPECT_EQ(l.West, (std::vector<std::string>{"Times New Roman"}));
    EXPECT_EQ(l.Chinese, (std::vector<std::string>{"SimSun", "黑体"}));
    EXPECT_EQ(l.All.size(), 9u); // every face stays under All
}

TEST(FontDialog, SizeSpinSteps) {
    TfrmSetFont dlg;
    struct Case {
        const char* from;
        bool up;
        const char* to;
    } cases[] = {{"0", true, "1.00"},   {"1.8", true, "2.00"}, {"2.00", true, "2.50"},
                 {"0.2", false, "1.00"}, {"1.0", false, "0.80"}, {"junk", true, "1.00"}};
    for (const Case& c : cases) {
        dlg.edtTextSize->setText(QString::fromUtf8(c.from));
        if (c.up)
            dlg.CSpinButton1UpClick();
        else
            dlg.CSpinButton1DownClick();
        EXPECT_EQ(T(dlg.edtTextSize->text()), c.to) << c.from;
    }
}

TEST(FontDialog, AJianpuCellGivenTheNoteFontFollowsThePreference) {
    TScoreFixture fx(6, 3);
    fx.Row(0, "1 2 \"Title\"");
    TMainScore& s = fx.Score();
    s.NoteFontName = "Arial";
    s.NoteFontStyle = 1;
    s.SelCol0 = 0;
    s.SelCol1 = 2;
    Undo.ClearUndoFiles();
    TfrmSetFont dlg;
    dlg.FillFontLists({{"Arial", "Regular", "Western"}});
    // NoteFontStyle 1 shows as Bold. The two note cells match the preference, so they keep "NT"
    // with no own flags, while the text cell names Arial itself. The whole apply is one undo step.
    ASSERT_TRUE(dlg.LoadFont(-1));
    EXPECT_EQ(T(dlg.edtFontName->text()), "Arial"); // the note font, for a sounding Jianpu cell
    EXPECT_TRUE(dlg.chkBold->isChecked());
    dlg.edtTextSize->setText("1.5");
    dlg.ApplyFontToSelection();
    for (int c : {0, 1}) {
        EXPECT_EQ(fx.At(c, 0).FontName(), "NT") << c;
        EXPECT_EQ(fx.At(c, 0).upNote & (kOwnStyleFlag | kOwnNameFlag), 0) << c;
        EXPECT_FLOAT_EQ(fx.At(c, 0).fontSizeR, 1.5f);
    }
    EXPECT_EQ(fx.At(2, 0).FontName(), "Arial"); // a text cell names its own font
    EXPECT_NE(fx.At(2, 0).upNote & kOwnNameFlag, 0);
    EXPECT_EQ(Undo.UndoList.size(), 1u);

    // Italic differs from the preference style, so kOwnStyleFlag is set and the style reads 3.
    // DefaultRequested drops the flag and the style returns to the score's 1.
    dlg.chkItalic->setChecked(true); // another style: the cell keeps its own
    dlg.ApplyFontToSelection();
    EXPECT_NE(fx.At(0, 0).upNote & kOwnStyleFlag, 0);
    EXPECT_EQ(GetCellFontStyle(fx.At(0, 0), 3), 3);
    dlg.DefaultRequested = true;
    dlg.ApplyFontToSelection();
    EXPECT_EQ(fx.At(0, 0).upNote & kOwnStyleFlag, 0);
    EXPECT_EQ(GetCellFontStyle(fx.At(0, 0), 3), 1);
    Undo.ClearUndoFiles();
}

TEST(FontDialog, EmptySelectionAndPreferenceModes) {
    TScoreFixture fx(6, 3);
    TfrmSetFont dlg;
    EXPECT_FALSE(dlg.LoadFont(-1)); // nothing colourable selected
    dlg.PreferenceFontName = "Liberation Serif";
    dlg.PreferenceFontStyle = 2;
    // With a mode of 0, LoadFont fills from the preference fields: style 2 shows as Italic alone,
    // Chinese is picked and btnDefault is hidden.
    ASSERT_TRUE(dlg.LoadFont(0));
    EXPECT_EQ(T(dlg.edtFontName->text()), "Liberation Serif");
    EXPECT_TRUE(dlg.chkItalic->isChecked());
    EXPECT_FALSE(dlg.chkBold->isChecked());
    EXPECT_TRUE(dlg.rbtChinese->isChecked());
    EXPECT_TRUE(dlg.btnDefault->isHidden());
}

TEST(AboutBox, VersionLineInBothLanguages) {
    // Trailing zeros are dropped but one digit stays after the point, so 5.0000 gives 5.0. The
    // version line reads "Version 5.2" with the English strings and starts with string 1001 in
    // Chinese.
    EXPECT_EQ(TrimVersionZeros("5.2000"), "5.2");
    EXPECT_EQ(TrimVersionZeros("5.1020"), "5.102");
    EXPECT_EQ(TrimVersionZeros("5.0000"), "5.0");
    for (bool chinese : {false, true}) {
        Language->UseChinese = chinese;
        ASSERT_TRUE(Language->LoadLanguageDll());
        TfrmAboutBox box;
        box.FormShow();
        const std::string expected = chinese ? Language->GetString(1001) + " 5.2" : "Version 5.2";
        EXPECT_EQ(T(box.lblVersion->text()), expected);
        EXPECT_TRUE(T(box.lblAuthor->text()).ends_with(std::to_string(QDate::currentDate().year())));
        EXPECT_EQ(T(box.windowTitle()), Language->GetString(1100));
    }
    Language->UseChinese = true;
}

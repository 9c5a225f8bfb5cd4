// The user's hands on a main window under test: keys as the platform delivers
// them (a shortcut when an enabled action owns the key, else a key press to the
// page), typed text, menu actions by name and left clicks on cells; and the
// score's state, to compare every cell of both layers before and after.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "edit/frmTQShiftStaff.h"
#include "edit/modTQCursorKeys.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQPref.h"
#include "model/modTQUndo.h"
#include "palettes/frmTQClefStaff.h"
#include "platform/core/TQMessage.h"
#include "tests/app/TQWindowCells.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

// Answers the next modal window with `answer` when it is a file dialog; any
// other window is a failure and is closed, so that the test cannot hang.
inline void AnswerFileDialog(std::function<void(QFileDialog*)> answer) {
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QFileDialog*>(modal)) {
            answer(d);
        } else if (modal) {
            ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
            modal->close();
        }
    });
}

// Answers the next Shift Staff windows (Change Tone) with a move of `halfTones`
// half tones, up (dir 0) or down (dir 1), and OK.
inline void AnswerShiftStaff(int halfTones, int dir) {
    ShiftStaffExec() = [halfTones, dir](TfrmShiftStaff& f) {
        f.SetStepIndex(halfTones - 1);
        f.SetDirIndex(dir);
        f.rgpShiftDirClick();
        return int(mrOk);
    };
}

struct TWindowKeys : TWindowCells {
    using TWindowCells::Type;
    // Printable ASCII as typed: Qt's key code of a letter is its capital, of
    // a digit or a sign its own code; capitals and shifted signs hold Shift.
    void Type(const std::string& keys) {
        for (const char ch : keys) {
            const int key = (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
            const bool shifted = (ch >= 'A' && ch <= 'Z') || std::string("~!@#$%^&*()_+{}|:\"<>?").find(ch) !=
                                                                   std::string::npos;
            Key(key, shifted ? Qt::ShiftModifier : Qt::NoModifier, QString(QChar(ch)));
        }
    }
    void Trigger(const char* name) {
        QAction* a = w->CommandAction(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    // Western → New Staff at the cursor, with the dialog's staff tab and key.
    void NewStaff(int tab, int keyButton) {
        QTimer::singleShot(0, [tab, keyButton] {
            auto* f = qobject_cast<TfrmClefStaff*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            f->tabStaff->setCurrentIndex(tab);
            f->keyButtons[size_t(keyButton)]->click();
            f->btnOK->click();
        });
        Trigger("mitCreateStaff");
        // the main window is active again once the dialog has gone, as the
        // window manager makes it
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
    }
    // File -> MIDI -> Save as MIDI to `path`, picked in the dialog; the file
    // as python3-mido reads it back.
    tqtest::TMidoFile ExportMIDIFromMenu(const std::string& path) {
        AnswerFileDialog([path](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
        });
        Trigger("btnSaveMIDI");
        tqtest::TMidoFile f = tqtest::ReadWithMido(path);
        EXPECT_TRUE(f.ok) << f.text;
        return f;
    }
    // File -> MIDI -> Import MIDI File: the file is picked in the dialog, and
    // Continue (or Cancel) is pressed on the file's header that is shown next.
    void ImportMIDIFromMenu(const std::string& path, bool goOn = true) {
        AnswerFileDialog([path, goOn](QFileDialog* d) {
            d->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(d, "accept");
            QTimer::singleShot(0, [goOn] {
                QWidget* info = QApplication::activeModalWidget();
                ASSERT_NE(info, nullptr);
                auto* go = info->findChild<QPushButton*>(goOn ? QStringLiteral("btnContinue") : QStringLiteral("btnCancel"));
                ASSERT_NE(go, nullptr) << info->metaObject()->className();
                go->click();
            });
        });
        Trigger("MIDIFileExport1");
    }
    QPoint CellCentre(int col, int row) const {
        return QPoint(w->GetLeftMargin() + col * w->GetCellWidth() + w->GetCellWidth() / 2,
                      w->GetTopMargin() + row * w->GetCellHeight() + w->GetCellHeight() / 2);
    }
    void Mouse(QEvent::Type type, QPoint p) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), w->pbxMain->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(w->pbxMain, &e);
    }
    void Click(int col, int row) {
        Mouse(QEvent::MouseButtonPress, CellCentre(col, row));
        Mouse(QEvent::MouseButtonRelease, CellCentre(col, row));
        QApplication::processEvents();
    }
};

// A shown main window of 1000 x 800, the active one, on fresh preferences, its
// message boxes recorded, the undo store empty, no modifier key held; all put
// back afterwards.
// Once the modal dialog of type Form is up, act on it; act ends with OK or Cancel.
template <class Form>
void WhenShown(std::function<void(Form&)> act) {
    QTimer::singleShot(0, [act] {
        auto* f = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the dialog is not up";
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        act(*f);
    });
}

class TWindowTest : public ::testing::Test, public TWindowKeys {
public:
    void SetUp() override {
        std::filesystem::remove(PrefFileName());
        BeforeStart();
        SetMessageBoxes(&rec);
        StartWindow();
        CurLayer = 0;
        AltDown = ShiftDown = CtrlDown = false;
        Undo.ClearUndoFiles();
    }
    // A menu command of the window, by its action's name, as a click on it.
    void Menu(const char* action) {
        QAction* a = w->CommandAction(action);
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
        QApplication::processEvents();
    }
    void TearDown() override {
        w.reset();
        SetMessageBoxes(nullptr);
        Undo.ClearUndoFiles();
        CurLayer = 0;
        AltDown = ShiftDown = CtrlDown = false;
        std::filesystem::remove(PrefFileName());
    }
    TMessageRecorder rec;

protected:
    // Runs on the fresh preferences before the window starts: a test writes
    // the preferences or chooses the language the window starts with here.
    virtual void BeforeStart() {}
};

// The window test with the English interface: the language is the settings'
// (a start without settings is Chinese).
class TEnglishWindowTest : public TWindowTest {
protected:
    void BeforeStart() override {
        std::ofstream(PrefFileName()) << "[Pref]\nUseChinese=0\nnoAskMusicFont=1\n";
        Language->UseChinese = false;
        Language->LoadLanguageDll();
    }
};

// The first cell where two states differ, for the failure message.
inline std::string FirstDifference(const TState& a, const TState& b) {
    std::ostringstream out;
    if (a.pageCount != b.pageCount)
        out << "page count " << a.pageCount << " vs " << b.pageCount << "; ";
    for (size_t l = 0; l < 2; ++l) {
        if (a.pages[l].size() != b.pages[l].size()) {
            out << "layer " << l << " has " << a.pages[l].size() << " pages vs " << b.pages[l].size();
            return out.str();
        }
        for (size_t p = 0; p < a.pages[l].size(); ++p)
            for (size_t r = 0; r < a.pages[l][p].size(); ++r)
                for (size_t c = 0; c < a.pages[l][p][r].size(); ++c) {
                    const TCell& x = a.pages[l][p][r][c];
                    const TCell& y = b.pages[l][p][r][c];
                    if (!(x == y)) {
                        out << "layer " << l << " page " << p << " row " << r << " col " << c << " (Note " << x.Note
                            << "):";
#define TQ_FIELD(f)                                                                                                \
    if (!(x.f == y.f))                                                                                             \
        out << " " #f;
                        TQ_FIELD(Note) TQ_FIELD(FontColor) TQ_FIELD(upNote) TQ_FIELD(cellType) TQ_FIELD(markType)
                        TQ_FIELD(markHAdj) TQ_FIELD(markWAdj) TQ_FIELD(MarkY) TQ_FIELD(EndYAdj) TQ_FIELD(UL)
                        TQ_FIELD(option) TQ_FIELD(Attr) TQ_FIELD(playDur) TQ_FIELD(dot) TQ_FIELD(shrinkRate)
                        TQ_FIELD(color) TQ_FIELD(AdvPlay) TQ_FIELD(fontSizeR) TQ_FIELD(iEnd) TQ_FIELD(jEnd)
                        TQ_FIELD(Text()) TQ_FIELD(FontName()) TQ_FIELD(FontStyle) TQ_FIELD(FontCharset) TQ_FIELD(xAdj)
                        TQ_FIELD(yAdj) TQ_FIELD(stemAdj) TQ_FIELD(auxByte) TQ_FIELD(CompressNotes())
                        TQ_FIELD(westChordArray()) TQ_FIELD(breakPoint) TQ_FIELD(scratch)
#undef TQ_FIELD
                        out << " differ; FontName '" << x.FontName() << "' vs '" << y.FontName()
                            << "', FontCharset " << x.FontCharset << " vs " << y.FontCharset << "; iEnd " << x.iEnd << " vs " << y.iEnd << ", jEnd " << x.jEnd << " vs "
                            << y.jEnd;
                        return out.str();
                    }
                }
    }
    return out.str();
}

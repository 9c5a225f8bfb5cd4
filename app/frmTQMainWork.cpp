// Long work on the score (a MIDI import, a conversion of every page): the
// status bar shows how far it has come and the window stays live meanwhile,
// repainting and answering the desktop. Nothing may change the score under the
// work: the window is locked as while a piece plays, and the tool bar and the
// play window with it; a close waits until the work has ended. The score is
// never seen half done: the page, its box and the caption show what they
// showed when the work began until it has ended.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>

#include <chrono>

#include "app/frmTQMain.h"
#include "model/modTQWorkProgress.h"

namespace {

// The longest stretch of work without a look at the window's events.
constexpr double kWorkEventsMs = 50.0;

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void TfrmMainTQ::SetWorkHooks() {
    WorkProgressHooks().Working = [this](bool working) {
        if (working)
            WorkStarts();
        else
            WorkEnds();
    };
    WorkProgressHooks().Step = [this](int done, int total) { WorkStep(done, total); };
}

void TfrmMainTQ::WorkStarts() {
    if (working_++ > 0)
        return;
    EnableMainControls(false);
    topBarOnBeforeWork_ = tbrlTop->isEnabled();
    tbrlTop->setEnabled(false); // the play and page controls too
    if (PlayWindow.SetEnabled)
        PlayWindow.SetEnabled(false);
    // The page as it is, shared: it is copied only if the work paints the
    // page's picture (a painter that begins on it takes a copy of its own),
    // which a print or an export never does.
    workPicture_ = pbxMain->Picture ? *pbxMain->Picture : QImage();
    pbxMain->Picture = &workPicture_;
    controlsAfterWork_ = false;
    prgWork->setRange(0, 0);
    prgWork->show();
    lastWorkEventsMs_ = -kWorkEventsMs; // the first step shows itself
}

void TfrmMainTQ::WorkStep(int done, int total) {
    if (working_ == 0)
        return;
    prgWork->setRange(0, total);
    prgWork->setValue(done);
    const double now = NowMs();
    // (the last step is always seen: the bar reaches its end)
    if (now - lastWorkEventsMs_ < kWorkEventsMs && done < total)
        return;
    QCoreApplication::processEvents();
    lastWorkEventsMs_ = NowMs();
}

void TfrmMainTQ::WorkEnds() {
    if (working_ == 0 || --working_ > 0)
        return;
    prgWork->hide();
    // The score as the work left it, drawn afresh.
    pbxMain->Picture = &PagePicture.Image();
    workPicture_ = QImage();
    pictureCurrent_ = false;
    pbxMain->update();
    if (controlsAfterWork_) {
        controlsAfterWork_ = false;
        ShowControls();
    }
    if (PlayWindow.SetEnabled)
        PlayWindow.SetEnabled(true);
    tbrlTop->setEnabled(topBarOnBeforeWork_);
    EnableMainControls(true);
    if (closeAfterWork_) {
        closeAfterWork_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    if (endAfterWork_) {
        endAfterWork_ = false;
        QTimer::singleShot(0, this, [this] { EndOnSignal(); });
    }
}

#pragma once
// Long work on the score (a MIDI import, a conversion of every page, a print or
// export of every page) tells how far it has come, so the window can show it
// and stay live meanwhile; the window shows the score as it was when the work
// began until the work has ended. Without a window the reports go nowhere.
#include <functional>

struct TWorkProgressHooks {
    // Work starts (true) or ends (false); nested work is one piece of work.
    std::function<void(bool working)> Working;
    // done of total steps (0 <= done <= total).
    std::function<void(int done, int total)> Step;
};
TWorkProgressHooks& WorkProgressHooks();

// One piece of long work, from its construction to its destruction.
class TWorkProgress {
public:
    TWorkProgress();
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;
    void Step(int done, int total) const;
};

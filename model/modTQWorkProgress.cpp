/*
 * Forwards long work's start, end and step reports to one shared set of hooks; an empty hook, or a
 * step whose total is at most 0, drops the report.
 */
#include "model/modTQWorkProgress.h"

#include <algorithm>

TWorkProgressHooks& WorkProgressHooks() {
    static TWorkProgressHooks hooks;
    return hooks;
}

TWorkProgress::TWorkProgress() {
    if (WorkProgressHooks().Working)
        WorkProgressHooks().Working(true);
}

TWorkProgress::~TWorkProgress() {
    if (WorkProgressHooks().Working)
        WorkProgressHooks().Working(false);
}

void TWorkProgress::Step(int done, int total) const {
    if (WorkProgressHooks().Step && total > 0)
        WorkProgressHooks().Step(std::clamp(done, 0, total), total);
}

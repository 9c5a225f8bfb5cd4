// What the main window gives the Jianpu-to-Western converter in the
// whole-path conversion tests, and the program-wide state such a test puts
// back afterwards.
#pragma once

#include "convert/modTQConvertJ2W.h"
#include "edit/modTQWestChord.h"
#include "edit/modTQWestEntry.h"
#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "model/modTQUndo.h"
#include "platform/core/TQMessage.h"
#include "play/modTQPlayState.h"
#include "render/modTQMainView.h"

namespace tqtest {

inline void GiveConverterTheWindowsServices() {
    J2WServices.SetRowClef = [](int col, int row, int clef) {
        int oldClef = 0;
        SetRowClef(col, row, clef, oldClef, true);
    };
    J2WServices.FlipStems = [](int layer, int col, int row) { return FlipStems(layer, col, row, false); };
}

inline void EndConversionTest(TMainScore* previous) {
    J2WServices = {};
    frmMainTQ = previous;
    frmPlay = nullptr;
    GroupRows.clear();
    ClearKeyAccidTable();
    Undo.ClearUndoFiles();
    SetMessageBoxes(nullptr);
}

} // namespace tqtest

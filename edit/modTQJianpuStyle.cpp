// The Jianpu style radio items and the Western menu's opening.
#include "edit/modTQJianpuStyle.h"

#include "lang/modTQLanguage.h"
#include "edit/modTQMainControl.h"

// Clearing the flag selects tonic sol-fa.
void mitTonicSolFaClick() {
    TMainControl* view = MainControl();
    view->mitFixedKeyChecked = false;
    view->RedrawPage();
}

void mitFixedKeyClick() {
    TMainControl* view = MainControl();
    view->mitFixedKeyChecked = true;
    view->RedrawPage();
}

// Both items are read from one flag, so exactly one of them is checked.
bool mitTonicSolFaChecked() { return !MainControl()->mitFixedKeyChecked; }

// Pending text entry is ended first. The caption names the current style.
TWesternMenuState mitWesternClick() {
    TMainControl* view = MainControl();
    if (view->OnEndTextEntry)
        view->OnEndTextEntry();
    TWesternMenuState state;
    state.Layer0ItemsEnabled = CurLayer == 0;
    if (Language)
        state.JianpuStyleCaption =
            Language->GetString(531) + " : " + Language->GetString(view->mitFixedKeyChecked ? 532 : 533);
    return state;
}

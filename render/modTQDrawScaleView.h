#pragma once
// The scale the drawing answers layout at (where ink lies, in rows and
// columns): the current view's. A score with no drawing part (a MIDI file
// imported into a bare score, with no window) is answered at the plain scale,
// zoom 1, full size and no stretch, over its own page geometry.
#include "render/modTQMainView.h"

const TMainView& DrawScaleView();

/*
 * Draws the small dot mark: a Times New Roman "." with a clear brush, in the given colour or, for
 * -1, the engine's current colour.
 */
#include "render/modTQNotationApi.h"

#include "render/modTQCvsDraw.h"
#include "render/modTQDrawEngine.h"

void DrawDotGlyph(TDrawEngine* d, float x, float y, const TCell& cell, float factor, TColor color) {
    SetBrushStyle(bsClear);
    SetFontColor(color == -1 ? d->CurColor : color);
    d->DrawTimesText(x, y, ".", cell, factor);
}

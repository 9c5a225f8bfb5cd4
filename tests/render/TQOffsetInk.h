#pragma once
// Where the ink of a cell moved by the writer's offset (its xAdj or yAdj)
// lies: the page drawn with the cell moved and not, on the screen at zoom 1
// and 2 and printed, at the page's step for a unit of offset and twice it, on
// rows of their height and stretched half as high again.
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "render/modTQCellOffset.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"

struct TOffsetLook {
    const char* name;
    int kind; // OutputKind: 0 the screen, 1 printed
    double zoom;
    float step; // the factor on the page's step for a unit of offset
    float rate; // VerticalRate: rows stretched
    std::string Name() const {
        return std::string(name) + ", offset step x" + std::to_string(static_cast<int>(step)) + ", rows x" +
               (rate == 1.0f ? "1" : "1.5");
    }
};

// Calls check(look) for every look above, the step set for its draws and set
// back after.
inline void ForEachOffsetLook(const std::function<void(const TOffsetLook&)>& check) {
    struct TStep {
        explicit TStep(float s) { CellOffsetScaleForTest() = s; }
        ~TStep() { CellOffsetScaleForTest() = 1.0f; }
    };
    for (float rate : {1.0f, 1.5f})
        for (float step : {1.0f, 2.0f})
            for (const TOffsetLook& look :
                 {TOffsetLook{"zoom 1", 0, 1.0, step, rate}, TOffsetLook{"zoom 2", 0, 2.0, step, rate},
                  TOffsetLook{"printed", 1, 2.55, step, rate}}) {
                SCOPED_TRACE(look.Name());
                const TStep set(look.step);
                check(look);
            }
}

// The looks above at the page's step, on rows of their height: for what the
// writer's offset does not move.
inline std::vector<TOffsetLook> PlainOffsetLooks() {
    return {TOffsetLook{"zoom 1", 0, 1.0, 1.0f, 1.0f}, TOffsetLook{"zoom 2", 0, 2.0, 1.0f, 1.0f},
            TOffsetLook{"printed", 1, 2.55, 1.0f, 1.0f}};
}

// The boxes of the ink `note` and `mark` pick (given the page's column width)
// on the page of 14 columns and 4 rows `fill` writes, seen as `look`, and
// its staff space, in page pixels.
struct TOffsetInk {
    QRect note, mark;
    double space = 1.0;
};
using TInkPick = std::function<bool(const TInkItem&, int cellW)>;
inline TOffsetInk OffsetInk(const std::function<void(TViewFixture&)>& fill, const TOffsetLook& look,
                            const TInkPick& note, const TInkPick& mark) {
    TViewFixture fx(14, 4);
    fill(fx);
    fx.view.VerticalRate = look.rate;
    fx.view.OutputKind = look.kind;
    FitPaintBox(fx.view, 14, 4, look.zoom);
    fx.view.PaintBoxHeight = fx.view.GetPageHeightPx();
    const TInkProbe probe(fx.view);
    fx.view.OutputKind = 0;
    const int cellW = fx.view.GetCellWidth();
    TOffsetInk ink;
    ink.note = InkBox(probe, [&](const TInkItem& it) { return note(it, cellW); });
    ink.mark = InkBox(probe, [&](const TInkItem& it) { return mark(it, cellW); });
    ink.space = fx.view.GetCellHeight() / 4.0;
    return ink;
}

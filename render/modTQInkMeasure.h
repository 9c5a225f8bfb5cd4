#pragma once
// Where a drawing puts its ink: the drawing is made once on a scratch image at
// the output canvas's resolution, with the output canvas's pen, brush and font,
// and the pixels it darkens are measured. Drawers use it to fit a sign into the
// room its neighbours leave, whatever font or picture the sign comes from.
#include <functional>
#include <string>
#include <vector>

struct TInkBox {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f; // relative to the drawing point
    bool empty = true;
    // Per pixel row from top: where the ink starts and ends (left > right on a
    // row without ink), relative to the drawing point.
    std::vector<float> rowLeft, rowRight;
    // Per pixel column from left: where the ink starts and ends (top > bottom
    // on a column without ink).
    std::vector<float> colTop, colBottom;
    // The height of a profile row and the width of a profile column, in the
    // output canvas's pixels (more than 1 for a drawing measured coarser).
    float step = 1.0f;
    float Width() const { return empty ? 0.0f : right - left; }
    float Height() const { return empty ? 0.0f : bottom - top; }
};

// The ink of draw(x, y) relative to (x, y), for drawings that stay within
// reach pixels of their point. Results are kept under key (which must name
// everything the drawing depends on besides the output canvas's resolution);
// an empty key measures every time.
TInkBox MeasureInk(const std::string& key, int reach, const std::function<void(float x, float y)>& draw);

// The same, measured at `scale` scratch pixels an output pixel (at most 1):
// for a drawing measured again and again on a canvas of many pixels a cell
// (a printer's), where the cost of the scratch image grows with their square.
// Every edge is widened outward to the coarser pixels that hold ink, so the
// box holds all of the ink; profile rows and columns are `step` = 1/scale
// output pixels each.
TInkBox MeasureInk(const std::string& key, int reach, float scale, const std::function<void(float x, float y)>& draw);

// The same, measured on an image of its own at the output canvas's pixels and
// never kept: also while another drawing is being measured, and with no
// output canvas (a screen's resolution then), for a drawing that measures
// nothing itself and that the layout asks about from anywhere.
TInkBox MeasureInkAnywhere(int reach, const std::function<void(float x, float y)>& draw);

// The scale at which to measure a drawing on a canvas whose cells are
// `cellHeight` pixels high: the canvas's own pixels up to kInkCellPixels a
// cell, coarser beyond, so the measure costs the same at any resolution.
inline constexpr float kInkCellPixels = 64.0f;
inline float InkScaleForCell(float cellHeight) {
    return cellHeight > kInkCellPixels ? kInkCellPixels / cellHeight : 1.0f;
}

// True while a measurement is being drawn (drawers skip what they would
// measure themselves).
bool MeasuringInk();

// While one lives, the page is drawn and measured as the screen shows it at
// zoom 1 (or at `zoom`), the window's own zoom back after: for what a command
// writes into the score by the ink it measures, which must not depend on how
// the page is looked at.
class TReferenceZoomScope {
public:
    explicit TReferenceZoomScope(double zoom = 1.0);
    ~TReferenceZoomScope();
    TReferenceZoomScope(const TReferenceZoomScope&) = delete;
    TReferenceZoomScope& operator=(const TReferenceZoomScope&) = delete;

private:
    double zoom_ = 1.0;
};

#include "render/modTQInkMeasure.h"

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/gui/TQQtCanvas.h"
#include "render/modTQMainView.h"

namespace {
bool measuring = false;
// The most room a measure is given each way from its point, in pixels: a
// glyph or syllable any page can show fits, and a cell of absurd size read
// from a damaged file costs a bounded image, not one of gigabytes.
constexpr int kMaxReach = 1024;
// The largest scratch image kept between measures, in pixels a side (1 MB).
constexpr int kKeptSide = 512;
// The most measures kept by their keys (a thread) before they are forgotten
// all at once: a page names a few hundred.
constexpr size_t kMostKept = 4096;
// Whether a pixel holds ink: darker than the near-white a smoothed edge
// leaves around it.
bool Inked(QRgb pixel) { return pixel != 0xFFFFFFFFu && qGray(pixel) < 250; }

// The ink of the image (dark pixels), in output pixels relative to the point
// (origin, origin) of the output canvas's pixels: each scratch pixel is `step`
// of them.
TInkBox InkOf(const QImage& image, float origin, float step) {
    const int side = image.width();
    int l = side, t = side, r = -1, b = -1;
    std::vector<int> rowL(static_cast<size_t>(side), side), rowR(static_cast<size_t>(side), -1);
    std::vector<int> colT(static_cast<size_t>(side), side), colB(static_cast<size_t>(side), -1);
    const std::vector<QRgb> white(static_cast<size_t>(side), 0xFFFFFFFFu);
    const size_t rowBytes = static_cast<size_t>(side) * sizeof(QRgb);
    for (int y = 0; y < side; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // A row of pure white (most of them: a measure's drawing is small
        // beside its reach) is passed at the speed of a comparison of memory;
        // in the others the pixels from the first inked to the last are read.
        if (std::memcmp(line, white.data(), rowBytes) == 0)
            continue;
        int first = 0, end = side - 1;
        while (first < side && !Inked(line[first]))
            ++first;
        if (first == side)
            continue;
        while (!Inked(line[end]))
            --end;
        for (int x = first; x <= end; ++x) {
            if (!Inked(line[x]))
                continue;
            colT[static_cast<size_t>(x)] = std::min(colT[static_cast<size_t>(x)], y);
            colB[static_cast<size_t>(x)] = y;
        }
        rowL[static_cast<size_t>(y)] = first;
        rowR[static_cast<size_t>(y)] = end;
        l = std::min(l, first);
        r = std::max(r, end);
        t = std::min(t, y);
        b = y;
    }
    TInkBox box;
    box.step = step;
    if (r < 0)
        return box;
    auto at = [&](int pixel) { return static_cast<float>(pixel) * step - origin; };
    for (int y = t; y <= b; ++y) {
        box.rowLeft.push_back(at(rowL[static_cast<size_t>(y)]));
        box.rowRight.push_back(at(rowR[static_cast<size_t>(y)] + 1));
    }
    for (int x = l; x <= r; ++x) {
        box.colTop.push_back(at(colT[static_cast<size_t>(x)]));
        box.colBottom.push_back(at(colB[static_cast<size_t>(x)] + 1));
    }
    box.empty = false;
    box.left = at(l);
    box.top = at(t);
    box.right = at(r + 1);
    box.bottom = at(b + 1);
    return box;
}

} // namespace

bool MeasuringInk() { return measuring; }

TInkBox MeasureInk(const std::string& key, int reach, const std::function<void(float x, float y)>& draw) {
    return MeasureInk(key, reach, 1.0f, draw);
}

namespace {

// The ink of draw(reach, reach) drawn on `image` (white and square) with the
// output canvas's pen, brush and font (with none, a fresh canvas's) at its
// resolution `ppi`, `scale` image pixels an output pixel.
TInkBox DrawAndMeasure(TMainView* mv, const TCanvas* out, int ppi, QImage& image, int reach, float scale,
                       const std::function<void(float x, float y)>& draw) {
    image.fill(Qt::white);
    {
        TQtCanvas scratch(&image, ppi);
        if (out) {
            scratch.Pen = out->Pen;
            scratch.Brush = out->Brush;
            scratch.Font = out->Font;
        }
        // dark on white, whatever colour the page uses
        scratch.Pen.Color = 0;
        scratch.Brush.Color = 0;
        scratch.Font.Color = 0;
        if (out)
            scratch.SelectLogFont(out->SelectedLogFont());
        if (scale < 1.0f) {
            // Coarser pixels: every one the drawing touches at all is inked.
            if (QPainter* p = scratch.Painter()) {
                p->setRenderHint(QPainter::Antialiasing, true);
                p->setRenderHint(QPainter::SmoothPixmapTransform, true);
                p->setTransform(QTransform::fromScale(scale, scale));
            }
        }
        {
            TOutCanvasGuard onScratch(mv, &scratch);
            struct TMeasuring {
                bool was = measuring;
                TMeasuring() { measuring = true; }
                ~TMeasuring() { measuring = was; }
            } flag;
            draw(static_cast<float>(reach), static_cast<float>(reach));
        }
        scratch.End();
    }
    return InkOf(image, static_cast<float>(reach), 1.0f / scale);
}

// The side of the scratch image of a measure `reach` pixels each way.
int ScratchSide(int reach, float scale) {
    return static_cast<int>(std::ceil(2.0f * static_cast<float>(reach) * scale)) + 1;
}

} // namespace

TInkBox MeasureInk(const std::string& key, int reach, float scale, const std::function<void(float x, float y)>& draw) {
    TMainView* mv = MainView();
    TCanvas* out = mv->OutCanvas;
    const int ppi = out ? out->PixelsPerInch() : 96;
    scale = scale > 0.0f && scale < 1.0f ? scale : 1.0f;
    const std::string full =
        key + "@" + std::to_string(ppi) + "/" + std::to_string(reach) + "/" + std::to_string(scale);
    thread_local std::map<std::string, TInkBox> known;
    const bool keep = !key.empty();
    if (keep)
        if (const auto it = known.find(full); it != known.end())
            return it->second;
    if (!out || measuring || reach <= 0)
        return TInkBox{};

    reach = std::min(reach, kMaxReach);
    // The drawing point is (reach, reach) in the output canvas's pixels, the
    // middle of the image; scratch pixel p covers output pixels p / scale to
    // (p + 1) / scale.
    const int side = ScratchSide(reach, scale);
    // A small scratch image is kept from one measure to the next of the same
    // size (one a thread): a fresh one each time costs the system's mapping
    // of its memory more than the drawing. A large one goes back at once.
    thread_local QImage kept;
    QImage fresh;
    const bool small = side <= kKeptSide;
    if (small && kept.width() != side)
        kept = QImage(side, side, QImage::Format_RGB32);
    if (!small)
        fresh = QImage(side, side, QImage::Format_RGB32);
    TInkBox box = DrawAndMeasure(mv, out, ppi, small ? kept : fresh, reach, scale, draw);
    if (keep) {
        if (known.size() > kMostKept)
            known.clear();
        known.emplace(full, box);
    }
    return box;
}

TInkBox MeasureInkAnywhere(int reach, const std::function<void(float x, float y)>& draw) {
    TMainView* mv = MainView();
    if (!mv || reach <= 0)
        return TInkBox{};
    const TCanvas* out = mv->OutCanvas;
    reach = std::min(reach, kMaxReach);
    const int side = ScratchSide(reach, 1.0f);
    QImage image(side, side, QImage::Format_RGB32);
    return DrawAndMeasure(mv, out, out ? out->PixelsPerInch() : 96, image, reach, 1.0f, draw);
}

TReferenceZoomScope::TReferenceZoomScope(double zoom) {
    if (TMainView* mv = MainView()) {
        zoom_ = mv->Zoom;
        mv->Zoom = zoom;
    }
}

TReferenceZoomScope::~TReferenceZoomScope() {
    if (TMainView* mv = MainView())
        mv->Zoom = zoom_;
}

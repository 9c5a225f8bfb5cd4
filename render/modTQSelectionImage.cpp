// The picture of the selected block that Copy puts on the system clipboard,
// and the drawing of the selected block into a bitmap that image export uses.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/core/TQMessage.h"
#include "platform/gui/TQBitmap.h"
#include "render/modTQMainView.h"

namespace {

// A canvas that draws onto another one moved by (dx, dy): the page is drawn at
// its usual pixel places and lands in the bitmap with the block at its origin.
class TOffsetCanvas : public TCanvas {
public:
    // Starts with the target's pen, brush and font. Drawers then change these on this canvas, and
    // Sync copies them to the target before each drawing call.
    TOffsetCanvas(TCanvas& target, int dx, int dy) : t_(target), dx_(dx), dy_(dy) {
        Pen = t_.Pen;
        Brush = t_.Brush;
        Font = t_.Font;
    }
    // These queries go straight to the target, with no offset and no Sync.
    int PixelsPerInch() const override { return t_.PixelsPerInch(); }
    TSize Size() const override { return t_.Size(); }
    std::shared_ptr<TLogFont> SelectLogFont(std::shared_ptr<TLogFont> font) override {
        return t_.SelectLogFont(std::move(font));
    }
    std::shared_ptr<TLogFont> SelectedLogFont() const override { return t_.SelectedLogFont(); }
    void MoveTo(int x, int y) override { Sync().MoveTo(x + dx_, y + dy_); }
    void LineTo(int x, int y) override { Sync().LineTo(x + dx_, y + dy_); }
    // The target's pen position is moved back by the offset, so a drawer reads the point it gave
    // to MoveTo or LineTo.
    TPoint PenPos() const override {
        const TPoint p = t_.PenPos();
        return {p.x - dx_, p.y - dy_};
    }
    void Polyline(const std::vector<TPoint>& points) override { Sync().Polyline(Moved(points)); }
    void Polygon(const std::vector<TPoint>& points) override { Sync().Polygon(Moved(points)); }
    // Every point of the outline is moved by the same offset as the pixel list: the start, both
    // control points and the end of each step, and each pixel part.
    void FillShape(const std::vector<TPoint>& pixels, const TOutline& outline) override {
        TOutline moved = outline;
        auto move = [this](TPointF& p) {
            p.x += dx_;
            p.y += dy_;
        };
        move(moved.From);
        for (TOutlineStep& s : moved.Steps) {
            move(s.C1);
            move(s.C2);
            move(s.To);
        }
        for (std::vector<TPoint>& part : moved.Pixels)
            part = Moved(part);
        Sync().FillShape(Moved(pixels), moved);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override { Sync().Rectangle(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_); }
    void FillRect(const TRect& r) override {
        Sync().FillRect({r.Left + dx_, r.Top + dy_, r.Right + dx_, r.Bottom + dy_});
    }
    void Ellipse(int x1, int y1, int x2, int y2) override { Sync().Ellipse(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override {
        Sync().Arc(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_, x3 + dx_, y3 + dy_, x4 + dx_, y4 + dy_);
    }
    void TextOut(int x, int y, const std::string& text) override { Sync().TextOut(x + dx_, y + dy_, text); }
    void TextOutAt(double x, double y, const std::string& text) override { Sync().TextOutAt(x + dx_, y + dy_, text); }
    // Measuring syncs first, so the extent is taken with the font currently set on this canvas.
    TSize TextExtent(const std::string& text) override { return Sync().TextExtent(text); }
    double TextBaseline(const std::string& text) override { return Sync().TextBaseline(text); }
    void Draw(int x, int y, const TBitmap& bitmap) override { Sync().Draw(x + dx_, y + dy_, bitmap); }
    void StretchDraw(const TRect& r, const TBitmap& bitmap) override {
        Sync().StretchDraw({r.Left + dx_, r.Top + dy_, r.Right + dx_, r.Bottom + dy_}, bitmap);
    }
    // Pixel access moves the point but copies no pen, brush or font.
    TColor GetPixel(int x, int y) override { return t_.GetPixel(x + dx_, y + dy_); }
    void SetPixel(int x, int y, TColor color) override { t_.SetPixel(x + dx_, y + dy_, color); }

private:
    // Copies the pen, brush and font set on this canvas to the target and returns the target. Each
    // drawing override calls it, so a change made between calls takes effect.
    TCanvas& Sync() {
        t_.Pen = Pen;
        t_.Brush = Brush;
        t_.Font = Font;
        return t_;
    }
    std::vector<TPoint> Moved(const std::vector<TPoint>& points) const {
        std::vector<TPoint> out(points);
        for (TPoint& p : out) {
            p.x += dx_;
            p.y += dy_;
        }
        return out;
    }
    TCanvas& t_;
    int dx_, dy_;
};

// Puts zoom, output canvas and output kind back on every way out.
class TOutputKeeper {
public:
    // Built only after RenderSelectionToBitmap's size checks, so a failed check leaves the view
    // untouched. From then on, any return restores Zoom and OutCanvas and resets OutputKind to 0.
    explicit TOutputKeeper(TMainView& v) : v_(v), zoom_(v.Zoom), canvas_(v.OutCanvas) {}
    ~TOutputKeeper() {
        v_.Zoom = zoom_;
        v_.OutCanvas = canvas_;
        v_.OutputKind = 0;
    }

private:
    TMainView& v_;
    double zoom_;
    TCanvas* canvas_;
};

} // namespace

// The base width is 50 px per selected column, or, with autoSize, a share of a total picked by row
// count. Either is scaled by a quality factor and kept at least 50.
int TMainView::CopyImageWidth(int quality, bool autoSize) const {
    const int w = SelCol1 - SelCol0 + 1;
    const int h = SelRow1 - SelRow0 + 1;
    // For example, quality 5 gives 0.6, quality 10 gives 1.0 and quality 15 gives 2.0.
    const double q = quality < 10 ? quality * 0.08 + 0.2 : (quality - 10) * 0.2 + 1.0;
    double width = 50.0 * w;
    if (autoSize) {
        // Fewer rows allow a wider total. For example, 3 rows give 12000, shared by column: with
        // 10 of 40 columns selected, px = 3000.
        const int base = h < 2 ? 15000 : h < 4 ? 12000 : h < 8 ? 10000 : h < 10 ? 9000 : h < 12 ? 8000 : h < 16 ? 7000
                         : h < 20 ? 6000 : 5000;
        int px = Cols > 0 ? base * w / Cols : base;
        const int cellH = std::max(1, GetCellHeight());
        // When the block's column span, measured in cell heights, is less than its row count, px
        // shrinks by that ratio. For example, cells 40×30 over 10 columns give a = 13, which is
        // not below 3 rows, so px is kept.
        const int a = GetCellWidth() * w / cellH;
        if (a < h)
            px = static_cast<int>(static_cast<double>(a) / h * px);
        width = px;
    }
    // The result is never below 50 px.
    return std::max(50, static_cast<int>(width * q));
}

bool TMainView::RenderSelectionToBitmap(TBitmap& bitmap, int width, int kind) {
    // One column and one row more than the selection leave half a cell of margin on each side. For
    // example, width 1000 over 9 selected columns gives cols 10 and k = 100; with cells 40×30 and
    // 3 rows, the height is ceil(100 × 0.75 × 4) = 300.
    const int cols = SelCol1 - SelCol0 + 2;
    const int rows = SelRow1 - SelRow0 + 2;
    if (cols < 2 || rows < 2 || width <= 0 || CellWidth <= 0)
        return false;
    const int k = width / cols;
    const double aspect = static_cast<double>(std::max(1, GetCellHeight())) / std::max(1, GetCellWidth());
    const double height = std::ceil(k * aspect * rows);
    // Fails, leaving the view untouched, when k rounds to 0, the height passes a million pixels or
    // the bitmap cannot take the size.
    if (k <= 0 || height > 1.0e6 || !bitmap.SetSize(k * cols, static_cast<int>(height)) || bitmap.Width() == 0)
        return false;

    TOutputKeeper keep(*this);
    TCanvas& target = bitmap.Canvas();
    target.Brush.Color = clWhite;
    target.Brush.Style = bsSolid;
    target.FillRect({0, 0, bitmap.Width(), bitmap.Height()});
    // Zoom is chosen so that cols cell widths fill the bitmap's width. x0 and y0 are read after
    // this change.
    Zoom = static_cast<double>(bitmap.Width()) / (static_cast<double>(CellWidth) * cols);
    // The point half a column left of and half a line above the block's first cell goes to (0, 0).
    const double x0 = GetLeftMargin() + (SelCol0 - 0.5) * GetCellWidth();
    const double y0 = GetTopMargin() + (SelRow0 - 0.5) * GetCellHeight();
    // Shifting by minus the rounded corner puts the page's pixel (x0, y0) at the bitmap's origin.
    TOffsetCanvas shifted(target, -static_cast<int>(std::lround(x0)), -static_cast<int>(std::lround(y0)));
    // OutCanvas points at this local object only until keep restores the old pointer when the
    // function returns.
    OutCanvas = &shifted;
    OutputKind = kind;
    DrawEngine.DrawLayers(0, SelRow0, SelCol1 + 1, SelRow1 + 1);
    return true;
}

void TMainView::CopySelectionAsImage(int quality, bool autoSize) {
    // CopyingImage is true only while the picture is being made.
    CopyingImage = true;
    TBitmap bitmap;
    bitmap.SetMonochrome(!ColorCopyImage);
    int width = CopyImageWidth(quality, autoSize);
    bool done = false;
    // At most five tries, each failure shrinking the width by 20%. For example, 2000, 1600, 1280,
    // 1024, then 819.
    for (int attempt = 0; attempt < 5 && !done; ++attempt) {
        if (RenderSelectionToBitmap(bitmap, width, 3)) {
            // The clipboard is set only when a Qt GUI application exists.
            if (QGuiApplication::instance())
                QGuiApplication::clipboard()->setImage(bitmap.Image());
            done = true;
        } else {
            width = static_cast<int>(width * 0.8);
        }
    }
    CopyingImage = false;
    // When all five tries fail, the warning with id 3131 is shown and the clipboard is left
    // unchanged.
    if (!done)
        MessageOkById(3131, "", mkWarning);
}

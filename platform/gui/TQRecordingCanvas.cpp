/*
 * Records drawing calls instead of drawing them: each call is appended to `calls_` as a
 * `TCanvasCall`, together with a snapshot of the pen, brush, font, selected log font, owner and
 * note piece at that moment. Text measurements come from a Qt canvas on a 1×1 image, created on
 * first use and brought in line with the current font, resolution and log font before each query.
 * The remaining methods scan the record: counts, filters, lookups, a per-call bounding box
 * (`InkReach`) and a one-line text form used by `Dump`.
 */
#include "platform/gui/TQRecordingCanvas.h"

#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQQtCanvas.h"

#include <QImage>

#include <cmath>
#include <cstdio>
#include <sstream>

// Returns "?" for any value outside the enumerators.
const char* CanvasOpName(TCanvasOp op) {
    switch (op) {
    case TCanvasOp::MoveTo:
        return "MoveTo";
    case TCanvasOp::LineTo:
        return "LineTo";
    case TCanvasOp::Polyline:
        return "Polyline";
    case TCanvasOp::Polygon:
        return "Polygon";
    case TCanvasOp::Rectangle:
        return "Rectangle";
    case TCanvasOp::FillRect:
        return "FillRect";
    case TCanvasOp::Ellipse:
        return "Ellipse";
    case TCanvasOp::Arc:
        return "Arc";
    case TCanvasOp::TextOut:
        return "TextOut";
    case TCanvasOp::Draw:
        return "Draw";
    case TCanvasOp::StretchDraw:
        return "StretchDraw";
    case TCanvasOp::SetPixel:
        return "SetPixel";
    case TCanvasOp::SelectLogFont:
        return "SelectLogFont";
    }
    return "?";
}

namespace {
std::string Hex(TColor c) {
    char buf[16];
    // Keeps only the low 24 bits, so a `TransparentColor` of -1 prints as FFFFFF.
    std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
    return buf;
}
const char* PenStyleName(TPenStyle s) {
    static const char* names[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear"};
    // Indexes by the enum's numeric value; anything outside 0..5 prints "?".
    return s >= 0 && s <= 5 ? names[s] : "?";
}
const char* PenModeName(TPenMode m) {
    static const char* names[] = {"copy", "xor", "notxor", "not"};
    return m >= 0 && m <= 3 ? names[m] : "?";
}
} // namespace

// Starts from an empty box (r < l), which the first point replaces and later points widen. For
// example, Rectangle(10,20,30,40) with pen width 3 gives pen 1 and the box {9,19,31,41}. Widths 0
// and 1 both give pen 0.
TRect TCanvasCall::InkReach() const {
    int l = 0, t = 0, r = -1, b = -1;
    auto take = [&](int x, int y) {
        if (r < l) {
            l = r = x;
            t = b = y;
            return;
        }
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    };
    switch (Op) {
    // LineTo uses its recorded start and end points, not Args, so the start point counts toward
    // the box.
    case TCanvasOp::LineTo:
    case TCanvasOp::Polyline:
    case TCanvasOp::Polygon:
        for (const TPoint& p : Points)
            take(p.x, p.y);
        break;
    case TCanvasOp::Rectangle:
    case TCanvasOp::FillRect:
    case TCanvasOp::Ellipse:
    case TCanvasOp::Arc:
    case TCanvasOp::StretchDraw:
        take(Arg(0), Arg(1));
        take(Arg(2), Arg(3));
        break;
    case TCanvasOp::TextOut:
    case TCanvasOp::Draw:
        take(Arg(0), Arg(1));
        // Text and bitmaps reach from their origin over their recorded extent.
        take(Arg(0) + Extent.cx, Arg(1) + Extent.cy);
        break;
    case TCanvasOp::SetPixel: take(Arg(0), Arg(1)); break;
    // MoveTo and SelectLogFont put no ink and get the empty box.
    default: return {0, 0, -1, -1};
    }
    // A Polyline or Polygon with no points is still empty here.
    if (r < l)
        return {0, 0, -1, -1};
    // Text and bitmaps are not widened by the pen.
    const int pen = Op == TCanvasOp::TextOut || Op == TCanvasOp::Draw ? 0 : std::max(1, Pen.Width) / 2;
    return {l - pen, t - pen, r + pen, b + pen};
}

std::string TCanvasCall::ToString() const {
    std::ostringstream o;
    o << CanvasOpName(Op) << "(";
    for (size_t i = 0; i < Args.size(); ++i)
        o << (i ? ", " : "") << Args[i];
    o << ")";
    if (!Points.empty()) {
        o << " points";
        for (const auto& p : Points)
            o << " (" << p.x << "," << p.y << ")";
    }
    if (!Outline.empty())
        o << " outline of " << Outline.Steps.size() << " steps";
    if (Op == TCanvasOp::TextOut)
        o << " \"" << Text << "\" extent " << Extent.cx << "x" << Extent.cy;
    // Shows the unrounded position kept by TextOutAt.
    if (Between)
        o << " at (" << AtX << "," << AtY << ")";
    if (Op == TCanvasOp::Draw || Op == TCanvasOp::StretchDraw) {
        o << " bitmap " << Extent.cx << "x" << Extent.cy;
        if (Transparent)
            o << " transparent " << Hex(TransparentColor);
    }
    o << " | pen " << Hex(Pen.Color) << " w" << Pen.Width << " " << PenStyleName(Pen.Style) << " "
      << PenModeName(Pen.Mode) << " | brush " << Hex(Brush.Color)
      << (Brush.Style == bsClear ? " clear" : " solid") << " | font \"" << Font.Name << "\" " << Font.Size
      << "pt " << Hex(Font.Color) << " style " << Font.Style << " cs " << Font.Charset;
    // The log font is printed only when one was selected at the time of the call.
    if (LogFont)
        o << " | logfont \"" << LogFont->FaceName << "\" h" << LogFont->Height << " w" << LogFont->Width
          << " esc " << LogFont->Escapement << " wt " << LogFont->Weight << (LogFont->Italic ? " italic" : "")
          << (LogFont->Underline ? " underline" : "") << (LogFont->StrikeOut ? " strikeout" : "") << " cs "
          << LogFont->Charset;
    return o.str();
}

// A small image with a Qt canvas on it, for text metrics.
struct TRecordingCanvas::MetricsHolder {
    // The image is declared before the canvas, so it exists when the canvas is given its address.
    QImage image{1, 1, QImage::Format_RGB32};
    TQtCanvas canvas{&image};
};

// A resolution of zero or less falls back to 96.
TRecordingCanvas::TRecordingCanvas(TSize size, int pixelsPerInch)
    : size_(size), ppi_(pixelsPerInch > 0 ? pixelsPerInch : 96) {}

TRecordingCanvas::~TRecordingCanvas() = default;

void TRecordingCanvas::SetPixelsPerInch(int ppi) {
    ppi_ = ppi > 0 ? ppi : 96;
}

// Copies the current Font and resolution every time, so each measurement reflects the state at the
// moment of the query. The log font is reselected only when its pointer differs.
TQtCanvas& TRecordingCanvas::Metrics() {
    if (!metrics_)
        metrics_ = std::make_unique<MetricsHolder>();
    TQtCanvas& m = metrics_->canvas;
    m.Font = Font;
    m.SetPixelsPerInch(ppi_);
    if (m.SelectedLogFont() != logFont_)
        m.SelectLogFont(logFont_);
    return m;
}

// Snapshots the current state into a new call. The returned reference is only valid until the next
// Record, since `emplace_back` may reallocate `calls_`.
TCanvasCall& TRecordingCanvas::Record(TCanvasOp op, std::vector<int> args) {
    TCanvasCall& c = calls_.emplace_back();
    c.Op = op;
    c.Args = std::move(args);
    c.Pen = Pen;
    c.Brush = Brush;
    c.Font = Font;
    if (logFont_)
        c.LogFont = *logFont_;
    c.OwnerCol = ownerCol_;
    c.OwnerRow = ownerRow_;
    c.OwnerPart = ownerPart_;
    c.Piece = piece_;
    c.PieceHead = pieceHead_;
    return c;
}

std::shared_ptr<TLogFont> TRecordingCanvas::SelectLogFont(std::shared_ptr<TLogFont> font) {
    // The font is switched before Record, so the recorded call holds the new log font, not the
    // previous one.
    auto previous = std::move(logFont_);
    logFont_ = std::move(font);
    Record(TCanvasOp::SelectLogFont, {});
    return previous;
}

void TRecordingCanvas::MoveTo(int x, int y) {
    Record(TCanvasOp::MoveTo, {x, y});
    penPos_ = {x, y};
}

void TRecordingCanvas::LineTo(int x, int y) {
    // The start point is the pen position before this call; the pen then moves to the end.
    Record(TCanvasOp::LineTo, {x, y}).Points = {penPos_, {x, y}};
    penPos_ = {x, y};
}

void TRecordingCanvas::Polyline(const std::vector<TPoint>& points) {
    // Polyline and Polygon leave the pen position unchanged.
    Record(TCanvasOp::Polyline, {}).Points = points;
}

void TRecordingCanvas::Polygon(const std::vector<TPoint>& points) {
    Record(TCanvasOp::Polygon, {}).Points = points;
}

void TRecordingCanvas::FillShape(const std::vector<TPoint>& pixels, const TOutline& outline) {
    // Recorded under the Polygon op; only the filled Outline tells it apart from a plain Polygon.
    TCanvasCall& call = Record(TCanvasOp::Polygon, {});
    call.Points = pixels;
    call.Outline = outline;
}

void TRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Record(TCanvasOp::Rectangle, {x1, y1, x2, y2});
}

void TRecordingCanvas::FillRect(const TRect& r) {
    Record(TCanvasOp::FillRect, {r.Left, r.Top, r.Right, r.Bottom});
}

void TRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Record(TCanvasOp::Ellipse, {x1, y1, x2, y2});
}

void TRecordingCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Record(TCanvasOp::Arc, {x1, y1, x2, y2, x3, y3, x4, y4});
}

void TRecordingCanvas::TextOut(int x, int y, const std::string& text) {
    // Measured before Record, with the font that will also be snapshotted. The pen moves to the
    // end of the text: x 10 with extent 25 leaves the pen at (35, y).
    TSize extent = TextExtent(text);
    TCanvasCall& c = Record(TCanvasOp::TextOut, {x, y});
    c.Text = text;
    c.Extent = extent;
    penPos_ = {x + extent.cx, y};
}

void TRecordingCanvas::TextOutAt(double x, double y, const std::string& text) {
    // Rounds half up: 2.5 gives 3, and -2.5 gives -2.
    TextOut(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)), text);
    // `back()` is the call TextOut just appended.
    calls_.back().Between = true;
    calls_.back().AtX = x;
    calls_.back().AtY = y;
}

TSize TRecordingCanvas::TextExtent(const std::string& text) {
    return Metrics().TextExtent(text);
}

double TRecordingCanvas::TextBaseline(const std::string& text) { return Metrics().TextBaseline(text); }

void TRecordingCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    TCanvasCall& c = Record(TCanvasOp::Draw, {x, y});
    // Only the address is stored. The bitmap is not copied, so it must outlive any use of the
    // pointer. TransparentColor is -1 when the bitmap is opaque.
    c.Bitmap = &bitmap;
    c.Extent = {bitmap.Width(), bitmap.Height()};
    c.Transparent = bitmap.Transparent();
    c.TransparentColor = bitmap.Transparent() ? bitmap.TransparentColor() : -1;
}

void TRecordingCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
    TCanvasCall& c = Record(TCanvasOp::StretchDraw, {r.Left, r.Top, r.Right, r.Bottom});
    c.Bitmap = &bitmap;
    c.Extent = {bitmap.Width(), bitmap.Height()};
    c.Transparent = bitmap.Transparent();
    c.TransparentColor = bitmap.Transparent() ? bitmap.TransparentColor() : -1;
}

// Off-canvas pixels answer -1. Every pixel on the canvas answers Background, since SetPixel only
// records.
TColor TRecordingCanvas::GetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= size_.cx || y >= size_.cy)
        return -1;
    return Background;
}

void TRecordingCanvas::SetPixel(int x, int y, TColor color) {
    Record(TCanvasOp::SetPixel, {x, y, color});
}

std::vector<TCanvasOp> TRecordingCanvas::ops() const {
    std::vector<TCanvasOp> r;
    r.reserve(calls_.size());
    for (const auto& c : calls_)
        r.push_back(c.Op);
    return r;
}

std::vector<std::string> TRecordingCanvas::texts() const {
    std::vector<std::string> r;
    for (const auto& c : calls_)
        if (c.Op == TCanvasOp::TextOut)
            r.push_back(c.Text);
    return r;
}

int TRecordingCanvas::CountOf(TCanvasOp op) const {
    int n = 0;
    for (const auto& c : calls_)
        n += c.Op == op;
    return n;
}

std::vector<const TCanvasCall*> TRecordingCanvas::OfOp(TCanvasOp op) const {
    std::vector<const TCanvasCall*> r;
    // The pointers refer into `calls_`, so they are invalidated by Clear or by later recording.
    for (const auto& c : calls_)
        if (c.Op == op)
            r.push_back(&c);
    return r;
}

// Needs an exact, case-sensitive match and returns the earliest one.
const TCanvasCall* TRecordingCanvas::FindText(const std::string& text) const {
    for (const auto& c : calls_)
        if (c.Op == TCanvasOp::TextOut && c.Text == text)
            return &c;
    return nullptr;
}

const TCanvasCall* TRecordingCanvas::Last(TCanvasOp op) const {
    // Scans backwards so that the most recent call of that kind is found first.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->Op == op)
            return &*it;
    return nullptr;
}

std::string TRecordingCanvas::Dump() const {
    std::string s;
    for (size_t i = 0; i < calls_.size(); ++i)
        s += std::to_string(i) + ": " + calls_[i].ToString() + "\n";
    return s;
}

#pragma once
// Which element of a page inked which pixels, and where two elements ink the
// same pixel: the collision probe of the drawing tests.
//
// The page's cells are drawn once on a recording canvas, which keeps with each
// call the element the drawing engine was drawing (a cell, or one small note of
// a cell of several), and each call is replayed alone on the Qt canvas: its ink
// is the pixels it paints. A call's ink is in one of three classes: lines under
// everything (staff lines, long rules), joining strokes (underlines, beams,
// slurs and ties, bar lines: they meet their neighbours by design) and marks
// (everything else: digits, dots, signs, heads, text, symbols).
//
// Two different elements collide where a mark of one inks a pixel that the
// other inks with anything but lines under everything. Joining strokes of two
// elements may meet each other, but for the tuplet brackets of two rows;
// other touches notation intends are named by the caller (Collisions'
// allowed). The pieces of one Western note, as its drawing names them (head,
// sign, dot, stem, flag), are compared as elements too, but for those joined
// by design.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/modTQPredicates.h"
#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQQtCanvas.h"
#include "platform/gui/TQRecordingCanvas.h"
#include "edit/modTQMainControl.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"

enum class TInkClass { Under, Joining, Mark };

// A recording canvas that keeps a copy of every picture drawn on it: a
// printed page loads its pictures for the one call that draws them, and the
// probe draws each call again after the page is drawn.
class TPictureKeepingCanvas : public TRecordingCanvas {
public:
    using TRecordingCanvas::TRecordingCanvas;
    void Draw(int x, int y, const TBitmap& bitmap) override { TRecordingCanvas::Draw(x, y, Keep(bitmap)); }
    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override {
        TRecordingCanvas::StretchDraw(rect, Keep(bitmap));
    }
    std::vector<std::shared_ptr<const TBitmap>> Kept() const { return kept_; }

private:
    const TBitmap& Keep(const TBitmap& bitmap) {
        kept_.push_back(std::make_shared<const TBitmap>(bitmap));
        return *kept_.back();
    }
    std::vector<std::shared_ptr<const TBitmap>> kept_;
};

struct TInkItem {
    int col = 0, row = 0, part = 0; // the element: a cell, or a small note of it
    TInkClass kind = TInkClass::Mark;
    TNotePiece piece = TNotePiece::None; // what it is of its note, as the drawing says,
    int pieceHead = 0;                   // and of which head of a chord
    QRect box;    // ink box, page pixels
    QImage mask;  // box-sized, 0 = no ink
    QPointF centre; // the middle of its ink weighted by darkness, faint edges included (page pixels)
    std::string what;
};

struct TCollision {
    int colA, rowA, colB, rowB;
    int partA, partB;
    int pixels;
    std::string whatA, whatB;
    QRect where;
};

class TInkProbe {
public:
    explicit TInkProbe(TMainControl& v, int layer = 0) : TInkProbe(v, Record(v, layer)) {}

    // The probe of calls recorded from the page of `v` (Record), which a test
    // may have changed to show what the probe makes of a fault.
    TInkProbe(TMainControl& v, const std::vector<TCanvasCall>& calls)
        : v_(v), page_(Paper(v.PaintBoxWidth, v.PaintBoxHeight)) {
        const int cellW = v.GetCellWidth();
        for (const TCanvasCall& call : calls)
            Add(call, cellW);
        // Ink left on the paper was painted outside its call's reach: it would
        // be counted as the next calls' ink.
        const std::vector<QRgb> white(static_cast<size_t>(page_.width()), 0xFFFFFFFFu);
        for (int y = 0; y < page_.height(); ++y) {
            if (std::memcmp(page_.constScanLine(y), white.data(), white.size() * sizeof(QRgb)) != 0) {
                page_.fill(Qt::white);
                throw std::logic_error("ink probe: a call painted outside its reach");
            }
        }
    }

    // The calls that draw the cells of page 0 of a layer of `v`, each with
    // the element and the piece of its note it draws.
    // The pictures they draw live until the next recording.
    static std::vector<TCanvasCall> Record(TMainControl& v, int layer = 0) {
        const int saved = CurLayer;
        CurLayer = layer;
        TCanvas* kept = v.OutCanvas;
        TPictureKeepingCanvas rec(TSize{v.PaintBoxWidth, v.PaintBoxHeight});
        v.OutCanvas = &rec;
        v.DrawEngine.DrawCells(0, 0, v.Cols, v.Rows);
        v.OutCanvas = kept;
        CurLayer = saved;
        thread_local std::vector<std::shared_ptr<const TBitmap>> pictures;
        pictures = rec.Kept();
        return rec.Calls();
    }

    const std::vector<TInkItem>& Items() const { return items_; }

    // Pairs of cells whose ink meets against the rules above; touching pairs
    // the caller allows (allowed(a, b) true) are left out.
    template <class Allowed>
    std::vector<TCollision> Collisions(Allowed allowed, int minPixels = 1) const {
        std::vector<TCollision> found;
        for (size_t i = 0; i < items_.size(); ++i)
            for (size_t j = i + 1; j < items_.size(); ++j) {
                const TInkItem& a = items_[i];
                const TInkItem& b = items_[j];
                if ((a.col == b.col && a.row == b.row && a.part == b.part && !BracketOverItsRest(a, b) &&
                     !PartsOfOneNote(a, b)) ||
                    a.kind == TInkClass::Under || b.kind == TInkClass::Under)
                    continue;
                if (a.kind == TInkClass::Joining && b.kind == TInkClass::Joining && !BracketsOfTwoStaves(a, b))
                    continue;
                const QRect both = a.box.intersected(b.box);
                if (both.isEmpty() || allowed(a, b) || allowed(b, a))
                    continue;
                int n = 0;
                for (int y = both.top(); y <= both.bottom(); ++y)
                    for (int x = both.left(); x <= both.right(); ++x)
                        if (qGray(a.mask.pixel(x - a.box.left(), y - a.box.top())) < 255 - kInk &&
                            qGray(b.mask.pixel(x - b.box.left(), y - b.box.top())) < 255 - kInk)
                            ++n;
                if (n >= minPixels)
                    found.push_back({a.col, a.row, b.col, b.row, a.part, b.part, n, a.what, b.what, both});
            }
        return found;
    }

    static std::string Describe(const std::vector<TCollision>& list) {
        std::ostringstream s;
        for (const TCollision& c : list)
            s << "  cell (" << c.colA << "," << c.rowA << (c.partA ? "/" + std::to_string(c.partA) : "") << ") "
              << c.whatA << " and cell (" << c.colB << "," << c.rowB
              << (c.partB ? "/" + std::to_string(c.partB) : "") << ") " << c.whatB << ": " << c.pixels << " px at (" << c.where.left() << ","
              << c.where.top() << ")-(" << c.where.right() << "," << c.where.bottom() << ")\n";
        return s.str();
    }

private:
    static constexpr int kInk = 96; // darker than this much below white is ink

    // Whether two joining strokes are lines of the tuplet brackets of two
    // rows: brackets of different staves never meet by design, unlike beams,
    // ties and bar lines.
    bool BracketsOfTwoStaves(const TInkItem& a, const TInkItem& b) const {
        auto bracket = [&](const TInkItem& it) {
            return it.what == "LineTo" && it.row >= 0 && it.col >= 0 && it.row < v_.Rows && it.col < v_.Cols &&
                   IsTupletMarkCell(v_.PageSets[0][0][static_cast<size_t>(it.row)][static_cast<size_t>(it.col)]);
        };
        return a.row != b.row && bracket(a) && bracket(b);
    }

    // Whether two calls of one Western note are two of its pieces that must
    // stand apart, as the drawing names them: a head and a sign, dot or flag,
    // a sign and a dot, flag or stem, a dot and a flag or stem, the signs of
    // two heads of a chord. Joined by design: a stem and its heads and flag,
    // the heads of a second, the dots of a chord's heads, the strokes of one
    // sign, the parts of one flag.
    static bool PartsOfOneNote(const TInkItem& a, const TInkItem& b) {
        using P = TNotePiece;
        if (a.piece == P::None || b.piece == P::None)
            return false;
        if (a.piece == b.piece)
            return a.piece == P::Sign && a.pieceHead != b.pieceHead;
        auto pair = [&](P x, P y) { return (a.piece == x && b.piece == y) || (a.piece == y && b.piece == x); };
        return !pair(P::Head, P::Stem) && !pair(P::Stem, P::Flag);
    }

    // Whether one of two calls of a rest's cell is a line of the tuplet
    // bracket it begins and the other the rest itself: the cell draws both,
    // and they are two elements.
    bool BracketOverItsRest(const TInkItem& a, const TInkItem& b) const {
        if (a.row < 0 || a.col < 0 || a.row >= v_.Rows || a.col >= v_.Cols)
            return false;
        const TCell& cell = v_.PageSets[0][0][static_cast<size_t>(a.row)][static_cast<size_t>(a.col)];
        if (!IsTupletMarkCell(cell) || !IsWestRestCell(cell))
            return false;
        auto restGlyph = [](const TInkItem& it) { return it.kind == TInkClass::Mark && it.what != "text \"3\""; };
        return (a.what == "LineTo" && restGlyph(b)) || (b.what == "LineTo" && restGlyph(a));
    }

    // The white paper each call is replayed on alone, one sheet for the probes
    // of a size: each call's ink is wiped off once it is read, so the sheet is
    // white again when a probe ends (a new sheet costs more than the probe of
    // a small page).
    static QImage& Paper(int width, int height) {
        static QImage paper;
        if (paper.width() != width || paper.height() != height) {
            paper = QImage(width, height, QImage::Format_RGB32);
            paper.fill(Qt::white);
        }
        return paper;
    }

    // A box that holds all the ink a call can paint (its coordinates, widened
    // by the pen and, for text, by half its height each side (its glyphs may
    // reach out of their advance) and its height over and twice under its top
    // (they may hang below the line), or by its extent in every direction when
    // it is turned; the probe fails where ink escapes its reach).
    QRect Reach(const TCanvasCall& call) const {
        const TRect r = call.InkReach();
        if (r.Right < r.Left)
            return {};
        QRect q(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
        if (call.Op == TCanvasOp::TextOut) {
            const int w = call.Extent.cx, h = call.Extent.cy;
            if (call.LogFont && (call.LogFont->Escapement != 0 || call.LogFont->Orientation != 0)) {
                const int e = 2 * std::max(w, h) + 16;
                q = QRect(call.Arg(0) - e, call.Arg(1) - e, 2 * e + 1, 2 * e + 1);
            } else {
                q = QRect(call.Arg(0) - h / 2 - 16, call.Arg(1) - h - 16, w + h + 33, 3 * h + 33);
            }
        }
        const int pen = std::max(1, call.Pen.Width) + 3;
        return q.adjusted(-pen, -pen, pen, pen).intersected(page_.rect());
    }

    void Add(const TCanvasCall& call, int cellW) {
        if (call.Op == TCanvasOp::SelectLogFont || call.Op == TCanvasOp::MoveTo)
            return;
        const QRect reach = Reach(call);
        if (reach.isEmpty())
            return;
        {
            TQtCanvas canvas(&page_);
            Replay(call, canvas);
            canvas.End();
        }
        // White paper is passed over quickly, a row at a time.
        constexpr QRgb kWhite = 0xFFFFFFFFu;
        QRect box;
        int x0 = reach.right() + 1, x1 = reach.left() - 1, y0 = reach.bottom() + 1, y1 = reach.top() - 1;
        int ix0 = x0, ix1 = x1, iy0 = y0, iy1 = y1; // the box of the ink
        double weight = 0, sumX = 0, sumY = 0;
        const std::vector<QRgb> white(static_cast<size_t>(reach.width()), kWhite);
        for (int y = reach.top(); y <= reach.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(page_.constScanLine(y));
            if (std::memcmp(line + reach.left(), white.data(), white.size() * sizeof(QRgb)) == 0)
                continue;
            for (int x = reach.left(); x <= reach.right(); ++x) {
                if (line[x] == kWhite)
                    continue;
                const int dark = 255 - qGray(line[x]);
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                if (dark > kInk) {
                    ix0 = std::min(ix0, x);
                    ix1 = std::max(ix1, x);
                    iy0 = std::min(iy0, y);
                    iy1 = std::max(iy1, y);
                }
                weight += dark;
                sumX += dark * (x + 0.5);
                sumY += dark * (y + 0.5);
            }
        }
        if (ix0 <= ix1)
            box = QRect(QPoint(ix0, iy0), QPoint(ix1, iy1));
        TInkItem item;
        if (weight > 0)
            item.centre = QPointF(sumX / weight, sumY / weight);
        if (!box.isEmpty())
            item.mask = page_.copy(box);
        // The next call starts on white paper.
        if (x0 <= x1) {
            QPainter clean(&page_);
            clean.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), Qt::white);
        }
        if (box.isEmpty())
            return;
        item.col = call.OwnerCol;
        item.row = call.OwnerRow;
        item.part = call.OwnerPart;
        item.box = box;
        item.kind = Classify(call, box, cellW);
        item.what = Name(call);
        item.piece = call.Piece;
        item.pieceHead = call.PieceHead;
        items_.push_back(std::move(item));
    }

    static void Replay(const TCanvasCall& call, TQtCanvas& c) {
        c.Pen = call.Pen;
        c.Brush = call.Brush;
        c.Font = call.Font;
        c.SelectLogFont(call.LogFont ? std::make_shared<TLogFont>(*call.LogFont) : nullptr);
        switch (call.Op) {
        case TCanvasOp::LineTo:
            if (call.Points.size() >= 2) {
                c.MoveTo(call.Points[0].x, call.Points[0].y);
                c.LineTo(call.Points[1].x, call.Points[1].y);
            }
            break;
        case TCanvasOp::Polyline: c.Polyline(call.Points); break;
        case TCanvasOp::Polygon: c.Polygon(call.Points); break;
        case TCanvasOp::Rectangle: c.Rectangle(call.Arg(0), call.Arg(1), call.Arg(2), call.Arg(3)); break;
        case TCanvasOp::FillRect: c.FillRect(call.RectArg()); break;
        case TCanvasOp::Ellipse: c.Ellipse(call.Arg(0), call.Arg(1), call.Arg(2), call.Arg(3)); break;
        case TCanvasOp::Arc:
            c.Arc(call.Arg(0), call.Arg(1), call.Arg(2), call.Arg(3), call.Arg(4), call.Arg(5), call.Arg(6),
                  call.Arg(7));
            break;
        case TCanvasOp::TextOut:
            if (call.Between)
                c.TextOutAt(call.AtX, call.AtY, call.Text);
            else
                c.TextOut(call.Arg(0), call.Arg(1), call.Text);
            break;
        case TCanvasOp::Draw:
            if (call.Bitmap)
                c.Draw(call.Arg(0), call.Arg(1), *call.Bitmap);
            break;
        case TCanvasOp::StretchDraw:
            if (call.Bitmap)
                c.StretchDraw(call.RectArg(), *call.Bitmap);
            break;
        case TCanvasOp::SetPixel: c.SetPixel(call.Arg(0), call.Arg(1), call.Arg(2)); break;
        default: break;
        }
    }

    // Long thin horizontal or vertical rules lie under everything; short
    // thin strokes, curves and open polylines join; the rest are marks.
    static TInkClass Classify(const TCanvasCall& call, const QRect& box, int cellW) {
        const bool thinH = box.height() <= std::max(3, cellW / 6);
        const bool thinV = box.width() <= std::max(3, cellW / 6);
        switch (call.Op) {
        case TCanvasOp::LineTo:
        case TCanvasOp::FillRect:
        case TCanvasOp::Rectangle:
            if (thinH && box.width() > 2 * cellW)
                return TInkClass::Under;
            if (thinH || thinV)
                return TInkClass::Joining;
            return TInkClass::Mark;
        case TCanvasOp::Arc:
        case TCanvasOp::Polyline:
            return TInkClass::Joining;
        default:
            return TInkClass::Mark;
        }
    }

    static std::string Name(const TCanvasCall& call) {
        if (call.Op == TCanvasOp::TextOut) {
            // Music-font glyphs and Chinese text by their code points.
            std::string shown;
            for (const QChar ch : QString::fromUtf8(call.Text.c_str())) {
                if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
                    shown += static_cast<char>(ch.unicode());
                else
                    shown += QString("U+%1").arg(ch.unicode(), 4, 16, QChar('0')).toUpper().toStdString();
            }
            return "text \"" + shown + "\"";
        }
        return CanvasOpName(call.Op);
    }

    TMainControl& v_;
    QImage& page_;
    std::vector<TInkItem> items_;
};

// The touches notation intends, by the two items that meet: the one list of
// exceptions of every collision check.
inline bool IntendedTouch(const TMainControl& v, const TInkItem& a, const TInkItem& b) {
    if (a.row < 0 || a.col < 0 || a.row >= v.Rows || a.col >= v.Cols)
        return false;
    const TCell& ca = v.PageSets[0][0][static_cast<size_t>(a.row)][static_cast<size_t>(a.col)];
    // A slur, tie or tuplet curve ends on the notes it joins: the cells of its
    // own row from its start to its end.
    if (a.kind == TInkClass::Joining && (a.what == "Arc" || a.what == "Polyline") && a.row == b.row &&
        ca.markType != 0 && b.col >= a.col && b.col <= std::max<int>(ca.iEnd, a.col + 1))
        return true;
    // A slur passes over a bar line (one of a row above too, where the slur
    // rises over its notes' octave dots at the row's top).
    if (b.row >= 0 && b.col >= 0 && b.row < v.Rows && b.col < v.Cols && ca.markType != 0 &&
        (a.what == "Arc" || a.what == "Polyline" || a.what == "Polygon") && b.what == "FillRect" &&
        b.kind == TInkClass::Joining && b.box.height() > 4 * b.box.width() &&
        IsBarLineCell(v.PageSets[0][0][static_cast<size_t>(b.row)][static_cast<size_t>(b.col)]))
        return true;
    // A stem meets the beam of its own group: the beams are the ink of the
    // group's last cell, the stem that of its note, whose row holds the
    // group's end (a combined-tail or a cross-staff group's) at the beam's
    // column.
    if (a.what == "Polygon" && b.what == "FillRect" && b.kind == TInkClass::Joining && b.box.height() > 4 * b.box.width() &&
        b.row >= 0 && b.row < v.Rows && b.col >= 0 && b.col <= a.col && a.col < v.Cols) {
        const auto& row = v.PageSets[0][0][static_cast<size_t>(b.row)];
        int end = b.col;
        while (end < v.Cols && !(row[static_cast<size_t>(end)].option & (0x4u | 0x200u)))
            ++end;
        if (end == a.col)
            return true;
    }
    return false;
}

// The box of the ink of the items `take` accepts (empty when none).
template <class Take>
QRect InkBox(const TInkProbe& probe, Take take) {
    QRect box;
    for (const TInkItem& it : probe.Items())
        if (take(it))
            box |= it.box;
    return box;
}

// What the drawing inks for one note of a beamed group in its cell (col,
// row): its stems (upright bars), any other bars (a ledger line is a flat
// one), its flags, its slashes (drawn as lines) and its curves (polygons
// that `isBeam` does not take for the group's beams).
struct TNoteInkCount {
    int stems = 0, otherBars = 0, flags = 0, slashes = 0, curves = 0;
};
template <class Beam>
TNoteInkCount CountNoteInk(const TInkProbe& probe, int col, int row, Beam isBeam) {
    TNoteInkCount n;
    for (const TInkItem& it : probe.Items()) {
        if (it.row != row || it.col != col)
            continue;
        if (it.what == "FillRect")
            ++(it.box.height() > it.box.width() ? n.stems : n.otherBars);
        n.flags += it.piece == TNotePiece::Flag;
        n.slashes += it.what == "LineTo";
        n.curves += it.what == "Polygon" && !isBeam(it);
    }
    return n;
}

// The middle of a cell's ink on a row, in page pixels (-1 without ink): the
// digit of a Jianpu note (its underlines left out), the bar of a dash, the
// stroke of a bar line.
inline double InkMiddle(const TInkProbe& probe, const TCell& cell, int col, int row) {
    const bool digit = IsJianpuSound(cell);
    const QRect box = InkBox(probe, [&](const TInkItem& it) {
        return it.col == col && it.row == row && (!digit || it.what.rfind("text", 0) == 0);
    });
    return box.isNull() ? -1.0 : (box.left() + box.right()) / 2.0;
}

// The inked pixels of the items `take` accepts, in page pixels.
template <class Take>
std::vector<QPoint> InkOf(const TInkProbe& probe, Take take) {
    std::vector<QPoint> out;
    for (const TInkItem& it : probe.Items()) {
        if (!take(it))
            continue;
        for (int y = 0; y < it.mask.height(); ++y)
            for (int x = 0; x < it.mask.width(); ++x)
                if (qGray(it.mask.pixel(x, y)) < 160)
                    out.emplace_back(it.box.left() + x, it.box.top() + y);
    }
    return out;
}

// The inked pixels of every item of the cells (c0..c1, row) but lines under
// everything.
inline std::vector<QPoint> InkOf(const TInkProbe& probe, int c0, int c1, int row) {
    return InkOf(probe, [&](const TInkItem& it) {
        return it.row == row && it.col >= c0 && it.col <= c1 && it.kind != TInkClass::Under;
    });
}

// The white between two inks: the distance of their nearest pixels less one
// pixel (0 where they touch), in pixels.
inline double Clearance(const std::vector<QPoint>& a, const std::vector<QPoint>& b) {
    double best = 1e9;
    for (const QPoint& p : a)
        for (const QPoint& q : b)
            best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    return best - 1.0;
}

// The white between a tie that starts at the note (from, row) and the beams
// of its row, in staff spaces of `space` pixels; none where either is not
// drawn. The tie's curve is a polygon from its note's head on (on its row or
// the one above); the beam the group's last note draws, also a polygon, runs
// in from the group's first stem, further left.
inline std::optional<double> TieToBeamsWhite(const TInkProbe& probe, int row, int from, double space) {
    const QRect head = InkBox(probe, [&](const TInkItem& it) {
        return it.row == row && it.col == from && it.piece == TNotePiece::Head;
    });
    auto isTie = [&](const TInkItem& it) {
        return (it.row == row || it.row == row - 1) && it.col == from && it.what == "Polygon" &&
               it.box.left() >= head.left() - space;
    };
    const auto tie = InkOf(probe, isTie);
    const auto beams =
        InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.what == "Polygon" && !isTie(it); });
    if (tie.empty() || beams.empty())
        return std::nullopt;
    return Clearance(tie, beams) / space;
}

inline std::vector<TCollision> Probe(TViewFixture& fx, int cols, int rows, int zoom) {
    FitPaintBox(fx.view, cols, rows, zoom);
    const TInkProbe probe(fx.view);
    return probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(fx.view, a, b); });
}

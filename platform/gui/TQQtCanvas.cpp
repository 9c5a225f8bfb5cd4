#include "platform/gui/TQQtCanvas.h"

#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQGlyphMap.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <QPolygon>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

void TakeOutlineShapes(QList<QGlyphRun>& runs, const QList<QGlyphRun>& shapes) {
    // The two layouts list their runs in no fixed order: a run's shape is the
    // one of its font holding its glyphs, wherever it stands.
    std::vector<bool> taken(static_cast<std::size_t>(shapes.size()), false);
    for (QGlyphRun& run : runs)
        for (qsizetype i = 0; i < shapes.size(); ++i) {
            const QRawFont& font = shapes[i].rawFont();
            if (!taken[static_cast<std::size_t>(i)] && shapes[i].glyphIndexes() == run.glyphIndexes() &&
                font.familyName() == run.rawFont().familyName() &&
                font.styleName() == run.rawFont().styleName()) {
                run.setRawFont(font);
                taken[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
}

uint32_t TColorToQRgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
TColor QRgbToTColor(uint32_t rgb) {
    return RGBColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

namespace {

QColor ToQColor(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Average character width of the legacy music fonts, in em: a created font of
// width W on such a face is stretched by W / (this x em).
constexpr double kLegacyAverageCharWidthEm = 0.5;

// Advance of a legacy code that has no glyph, in em.
constexpr double kMissingLegacyAdvanceEm = 0.5;

// Windows dash patterns of a 1-pixel pen (on, off, ... in pixels).
QList<qreal> DashPattern(TPenStyle style) {
    switch (style) {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

int RoundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

struct FontKey {
    TFont font;
    bool hasLog = false;
    TLogFont log;
    int ppi = 96;
    bool operator<(const FontKey& o) const {
        auto t = [](const FontKey& k) {
            return std::tie(k.font.Name, k.font.Size, k.font.Style, k.font.Charset, k.hasLog, k.log.Height,
                            k.log.Width, k.log.Escapement, k.log.Weight, k.log.Italic, k.log.Underline,
                            k.log.StrikeOut, k.log.Charset, k.log.FaceName, k.ppi);
        };
        return t(*this) < t(o);
    }
};

// Everything TextOut and TextExtent need of one font state.
struct FontEntry {
    QFont font;           // the text font (unused for legacy faces)
    double ascent = 0;    // text font, pixels
    double height = 0;    // ascent + descent, pixels
    double stretch = 1.0; // horizontal scale of a created font
    double angle = 0;     // degrees counter-clockwise
    bool legacy = false;
    std::string face; // legacy face name
    double em = 0;    // legacy em, pixels
    int style = 0;    // legacy style bits
    std::optional<QFontMetricsF> metrics;
    // Advances of the texts measured in this font (pixels, before stretching):
    // a page writes the same few texts over and over.
    std::unordered_map<std::string, double> advances;
    // The same texts laid out once: glyphs and their places, baseline at 0.
    std::unordered_map<std::string, QList<QGlyphRun>> runs;
};

// One line of text laid out in a font on a device: its glyph runs, baseline
// at 0; empty when nothing can be laid out.
QList<QGlyphRun> LayOutLine(const QString& text, const QFont& font, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs;
    if (line.isValid()) {
        runs = layout.glyphRuns();
        for (QGlyphRun& run : runs) {
            QList<QPointF> at = run.positions();
            for (QPointF& pt : at)
                pt.ry() -= line.ascent();
            run.setPositions(at);
        }
    }
    return runs;
}

// The glyph runs of a text in the font of an entry; null when the text is
// drawn as text (lines under or through it, line breaks, tabs).
//
// Glyphs stand where the hinted font puts them (whole-pixel advances, as the
// screen has always set text) but are drawn from their outlines as designed:
// a printer or PDF file cannot hint, and a page drawn with hinted shapes would
// move every horizontal stroke by up to a pixel against its printed copy.
const QList<QGlyphRun>* TextRuns(FontEntry& e, const std::string& text, QPaintDevice* device) {
    if (e.font.underline() || e.font.strikeOut())
        return nullptr;
    auto it = e.runs.find(text);
    if (it == e.runs.end()) {
        if (text.find_first_of("\r\n\t") != std::string::npos)
            return nullptr;
        if (e.runs.size() >= 4096)
            e.runs.clear();
        const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        QList<QGlyphRun> runs = LayOutLine(s, e.font, device);
        QFont outlines = e.font;
        outlines.setHintingPreference(QFont::PreferNoHinting);
        TakeOutlineShapes(runs, LayOutLine(s, outlines, device));
        it = e.runs.emplace(text, std::move(runs)).first;
    }
    return &it->second;
}

void ApplyCharsetFallback(QFont& f, const QString& family, int charset) {
    if (charset == 1 || charset == 134) {
        QString cjk = QString::fromStdString(SubstituteFontFamily("SimSun"));
        if (cjk != family)
            f.setFamilies({family, cjk});
        else
            f.setFamilies({family});
    } else {
        f.setFamilies({family});
    }
}

// One size of a music glyph's font, with the glyphs drawn in it so far: a
// glyph is drawn by its index, without laying out text each time.
struct LegacyFont {
    QFont font;
    QRawFont raw;
    std::map<char32_t, QGlyphRun> runs; // an empty run: draw as text

    const QGlyphRun& Run(char32_t cp) {
        auto it = runs.find(cp);
        if (it == runs.end()) {
            QGlyphRun run;
            if (!raw.isValid())
                raw = QRawFont::fromFont(font);
            QList<quint32> index =
                raw.isValid() ? raw.glyphIndexesForString(QString::fromUcs4(&cp, 1)) : QList<quint32>();
            if (index.size() == 1 && index[0] != 0) {
                run.setRawFont(raw);
                run.setGlyphIndexes(index);
                run.setPositions({QPointF(0, 0)});
            }
            it = runs.emplace(cp, run).first;
        }
        return it->second;
    }

    // Bold or italic that the face does not have is made up from the upright
    // face's outlines, the same way on every device: a printer would make it
    // up its own way (a PDF file strokes and slants differently from the
    // screen's font engine). Known once the face has been looked at.
    bool madeUpChecked = false;
    bool madeUpBold = false, madeUpItalic = false;
    std::unique_ptr<LegacyFont> upright; // the upright font of the same size, when made up

    void CheckMadeUp() {
        if (madeUpChecked)
            return;
        madeUpChecked = true;
        auto plain = std::make_unique<LegacyFont>();
        plain->font = font;
        plain->font.setBold(false);
        plain->font.setItalic(false);
        if (!raw.isValid())
            raw = QRawFont::fromFont(font);
        plain->raw = QRawFont::fromFont(plain->font);
        if (!raw.isValid() || !plain->raw.isValid())
            return;
        // The same font file for both: the style is made up.
        const bool same = raw.fontTable("head") == plain->raw.fontTable("head") &&
                          raw.fontTable("name") == plain->raw.fontTable("name");
        if (!same)
            return;
        madeUpBold = font.bold();
        madeUpItalic = font.italic();
        upright = std::move(plain);
    }
};

// Outward growth of a made-up bold, in em on each side (the font engine's
// screen emboldening widens a glyph by 1/24 em).
constexpr double kMadeUpBoldEm = 1.0 / 48.0;
// The screen's font engine makes up bold only for glyphs it keeps as
// pictures, smaller than this many pixels to the em on the device; larger
// ones it draws from their outlines, upright weight.
constexpr double kMadeUpBoldMostPixels = 64.0;
// Slant of a made-up italic (the font engine's oblique: 12 degrees).
constexpr double kMadeUpItalicSlant = 0.2126;

// The outline of glyph `index` of `raw` at its size, with the origin at (0, 0).
// The text engine's faces are shared by every size and every drawing of a
// family, and their hinter keeps state from what it loaded before: the same
// glyph at the same size came out half a font unit apart (a head 1/32 pixel
// further right at 61 pixels an em) as the first drawing of its size or a later
// one. A glyph of a program font is taken from a face of its own size, loaded
// from the font file, so that its outline depends on nothing drawn at other
// sizes before it; the outlines are kept (a thread) by family, size and glyph.
const QPainterPath& GlyphOutline(const QRawFont& raw, quint32 index) {
    using TKey = std::tuple<std::string, double, int, quint32>;
    thread_local std::map<TKey, QPainterPath> known;
    // Opening a face from the file costs a quarter of a millisecond: one a size.
    thread_local std::map<std::tuple<std::string, double, int>, QRawFont> faces;
    const std::string family = raw.familyName().toStdString();
    TKey key{family, raw.pixelSize(), static_cast<int>(raw.style()) * 1000 + raw.weight(), index};
    if (const auto it = known.find(key); it != known.end())
        return it->second;
    if (known.size() > 4096) {
        known.clear();
        faces.clear();
    }
    QPainterPath path;
    const std::string& data = ProgramFontData(family);
    QRawFont& own = faces[{family, raw.pixelSize(), static_cast<int>(raw.hintingPreference())}];
    if (!own.isValid() && !data.empty())
        own = QRawFont(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())), raw.pixelSize(),
                       raw.hintingPreference());
    if (own.isValid() && own.weight() == raw.weight() && own.style() == raw.style())
        path = own.pathForGlyph(index);
    else
        path = raw.pathForGlyph(index);
    return known.emplace(std::move(key), std::move(path)).first->second;
}

// Draws glyph cp of the upright font, made bold and/or italic, with its
// baseline origin at `at`; false when the upright font has no such glyph.
bool DrawMadeUpGlyph(QPainter& p, LegacyFont& lf, char32_t cp, QPointF at, const QColor& color) {
    const QGlyphRun& run = lf.upright->Run(cp);
    if (run.isEmpty())
        return false;
    QPainterPath path = GlyphOutline(run.rawFont(), run.glyphIndexes().first());
    const double em = run.rawFont().pixelSize();
    const bool bold =
        lf.madeUpBold && em * em * std::abs(p.deviceTransform().determinant()) < kMadeUpBoldMostPixels * kMadeUpBoldMostPixels;
    QTransform t;
    t.translate(at.x(), at.y());
    if (bold)
        t.translate(kMadeUpBoldEm * em, -kMadeUpBoldEm * em); // grows right and up
    if (lf.madeUpItalic)
        t.shear(-kMadeUpItalicSlant, 0);
    path = t.map(path);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (bold)
        p.setPen(QPen(color, 2.0 * kMadeUpBoldEm * em, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
    return true;
}

// The pixels of the image a raster painter paints on, for solid fills written
// straight into them: the image and the pixels the painter was begun on.
struct TPixelTarget {
    QImage* image = nullptr;
    const uchar* bits = nullptr;
};

// Whether solid fills may be written straight into the target's pixels, where
// that gives exactly what the raster engine's solid fill gives: a 32-bit image
// that still holds the pixels the painter was begun on, painted with no
// clipping, no transform, no antialiasing and source-over at full opacity.
bool CanWritePixels(const TPixelTarget& t, const QPainter& p) {
    if (!t.image || t.image->constBits() != t.bits || p.hasClipping() ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0 ||
        p.testRenderHint(QPainter::Antialiasing) || p.deviceTransform().type() != QTransform::TxNone)
        return false;
    const QImage::Format f = t.image->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Writes r (clipped to the image) in an opaque colour into pixels that
// CanWritePixels allows.
void WritePixels(const TPixelTarget& t, const QRect& r, QRgb rgb) {
    const QRect box = r.normalized() & t.image->rect();
    if (box.isEmpty())
        return;
    // The painter writes into these very pixels; they were detached when it began.
    uchar* bits = const_cast<uchar*>(t.bits);
    const qsizetype stride = t.image->bytesPerLine();
    const quint32 value = 0xFF000000u | rgb;
    uchar* at = bits + box.top() * stride + box.left() * 4;
    if (box.width() == 1) {
        // An upright line: one pixel a row, stepped straight down.
        for (int y = box.top(); y <= box.bottom(); ++y, at += stride)
            *reinterpret_cast<quint32*>(at) = value;
        return;
    }
    for (int y = box.top(); y <= box.bottom(); ++y, at += stride)
        std::fill_n(reinterpret_cast<quint32*>(at), box.width(), value);
}

// Writes one pixel, when it lies in the image, as WritePixels does.
void WritePixel(const TPixelTarget& t, int x, int y, QRgb rgb) {
    if (x < 0 || y < 0 || x >= t.image->width() || y >= t.image->height())
        return;
    uchar* bits = const_cast<uchar*>(t.bits);
    reinterpret_cast<quint32*>(bits + y * t.image->bytesPerLine())[x] = 0xFF000000u | rgb;
}

// Fills r in an opaque colour straight into the target's pixels where
// CanWritePixels allows. False when it cannot or should not (the caller fills
// through the painter): small fills (a grid line, an underline) cost the
// engine far more in setting up than in pixels, while it fills large areas
// faster, on several threads.
bool FillPixels(const TPixelTarget& t, const QPainter& p, const QRect& r, QRgb rgb) {
    constexpr qint64 kMostPixels = 16384;
    if (static_cast<qint64>(r.width()) * r.height() > kMostPixels || !CanWritePixels(t, p))
        return false;
    WritePixels(t, r, rgb);
    return true;
}

} // namespace

struct TQtCanvas::Impl {
    QPaintDevice* device = nullptr;
    QImage* image = nullptr;
    std::unique_ptr<QPainter> painter;
    bool rasterOps = false;
    bool raster = false; // a pixel device: shapes are drawn pixel by pixel
    bool autoBegin = true;
    int ppi = 96;
    TPixelTarget pixels; // set while a raster painter paints on an image
    TPoint penPos;
    std::shared_ptr<TLogFont> logFont;
    uint64_t* changes = nullptr;

    // State last given to the painter.
    bool stateValid = false;
    TPen appliedPen;
    TBrush appliedBrush;
    bool appliedForShape = false;
    // What the painter's pen and font hold for text (nothing known: -1, null).
    TColor textPenColor = -1;
    // On a device that writes shapes (a PDF file, a printer): whether the
    // painter's pen is known to be none and the colour its brush is known to
    // hold (-1: not known), for fills (FillPainter).
    bool fillPenClear = false;
    TColor fillBrush = -1;
    const QFont* painterFont = nullptr;

    // Fonts by state, with the last one kept at hand.
    std::map<FontKey, std::unique_ptr<FontEntry>> fonts;
    FontEntry* lastEntry = nullptr;
    TFont lastFont;
    std::optional<TLogFont> lastLog;
    int lastPpi = 0;
    std::map<std::tuple<const char*, int, int>, LegacyFont> legacyFonts;

    void Changed() {
        if (changes)
            ++*changes;
    }
    FontEntry* Resolve(const TFont& font);
    LegacyFont& LegacyGlyphFont(const TLegacyGlyph& g, double em, int style);
};

TQtCanvas::TQtCanvas(QPaintDevice* device, int pixelsPerInch) : d(std::make_unique<Impl>()) {
    d->device = device;
    if (device && device->devType() == QInternal::Image)
        d->image = static_cast<QImage*>(device);
    d->ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
}

TQtCanvas::~TQtCanvas() {
    End();
}

void TQtCanvas::SetChangeCounter(uint64_t* counter) {
    d->changes = counter;
}

int TQtCanvas::PixelsPerInch() const {
    return d->ppi;
}
void TQtCanvas::SetPixelsPerInch(int ppi) {
    d->ppi = ppi > 0 ? ppi : 96;
}

TSize TQtCanvas::Size() const {
    if (!d->device)
        return {};
    return {d->device->width(), d->device->height()};
}

QPaintDevice* TQtCanvas::Device() const {
    return d->device;
}

bool TQtCanvas::Active() const {
    return d->painter && d->painter->isActive();
}

bool TQtCanvas::Begin() {
    if (Active())
        return true;
    if (!d->device)
        return false;
    if (d->image && d->image->isNull())
        return false;
    if (!d->painter)
        d->painter = std::make_unique<QPainter>();
    if (!d->painter->begin(d->device))
        return false;
    d->painter->setRenderHint(QPainter::Antialiasing, false);
    d->painter->setRenderHint(QPainter::TextAntialiasing, true);
    d->painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    QPaintEngine* engine = d->painter->paintEngine();
    d->rasterOps = engine && engine->hasFeature(QPaintEngine::RasterOpModes);
    d->raster = engine && engine->type() == QPaintEngine::Raster;
    d->pixels = {};
    if (d->image && d->raster && engine->systemClip().isEmpty())
        d->pixels = {d->image, d->image->constBits()};
    d->stateValid = false;
    d->textPenColor = -1;
    d->painterFont = nullptr;
    d->fillPenClear = false;
    d->fillBrush = -1;
    return true;
}

void TQtCanvas::End() {
    if (d->painter && d->painter->isActive())
        d->painter->end();
    d->pixels = {};
    d->stateValid = false;
    d->textPenColor = -1;
    d->painterFont = nullptr;
    d->fillPenClear = false;
    d->fillBrush = -1;
}

QPainter* TQtCanvas::Painter() {
    QPainter* p = ActivePainter();
    // The caller may change anything: set every state again before it is used.
    d->stateValid = false;
    d->textPenColor = -1;
    d->painterFont = nullptr;
    d->fillPenClear = false;
    d->fillBrush = -1;
    return p;
}

QPainter* TQtCanvas::ActivePainter() {
    if (Active())
        return d->painter.get();
    if (!d->autoBegin)
        return nullptr;
    return Begin() ? d->painter.get() : nullptr;
}

void TQtCanvas::SetAutoBegin(bool autoBegin) {
    d->autoBegin = autoBegin;
}

std::shared_ptr<TLogFont> TQtCanvas::SelectLogFont(std::shared_ptr<TLogFont> font) {
    auto previous = std::move(d->logFont);
    d->logFont = std::move(font);
    return previous;
}

std::shared_ptr<TLogFont> TQtCanvas::SelectedLogFont() const {
    return d->logFont;
}

// ---------------------------------------------------------------------------
// Pen and brush

namespace {

void ApplyShapeState(QPainter& p, const TPen& pen, const TBrush& brush, bool rasterOps) {
    if (pen.Style == psClear) {
        p.setPen(Qt::NoPen);
    } else {
        QPen qp(ToQColor(pen.Color));
        if (pen.Width <= 1) {
            // Cosmetic: Qt draws it with its one-pixel line stroker (the same
            // pixels as a 1-wide pen without transform, on its fast path).
            qp.setWidth(1);
            qp.setCosmetic(true);
            qp.setCapStyle(Qt::SquareCap);
            qp.setJoinStyle(Qt::MiterJoin);
            auto pattern = DashPattern(pen.Style);
            if (!pattern.isEmpty())
                qp.setDashPattern(pattern);
        } else {
            qp.setWidth(pen.Width);
            qp.setCapStyle(Qt::RoundCap);
            qp.setJoinStyle(Qt::RoundJoin);
        }
        p.setPen(qp);
    }
    if (brush.Style == bsClear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(ToQColor(brush.Color));
    bool dashed = pen.Style != psSolid && pen.Style != psClear && pen.Width <= 1;
    if (dashed && brush.Style == bsSolid) {
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(ToQColor(brush.Color));
    } else {
        p.setBackgroundMode(Qt::TransparentMode);
    }
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (rasterOps) {
        switch (pen.Mode) {
        case pmXor:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case pmNotXor:
            mode = QPainter::RasterOp_NotSourceXorDestination;
            break;
        case pmNot:
            mode = QPainter::RasterOp_NotDestination;
            break;
        default:
            break;
        }
    }
    p.setCompositionMode(mode);
}

} // namespace

QPainter* TQtCanvas::ShapePainter() {
    QPainter* p = ActivePainter();
    if (!p)
        return nullptr;
    if (!d->stateValid || !d->appliedForShape || !(d->appliedPen == Pen) || !(d->appliedBrush == Brush)) {
        ApplyShapeState(*p, Pen, Brush, d->rasterOps);
        d->textPenColor = -1;
        d->fillPenClear = false;
        d->fillBrush = -1;
        d->appliedPen = Pen;
        d->appliedBrush = Brush;
        d->appliedForShape = true;
        d->stateValid = true;
    }
    return p;
}

QPainter* TQtCanvas::CopyPainter() {
    QPainter* p = ActivePainter();
    if (!p)
        return nullptr;
    if (!d->stateValid || d->appliedForShape) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->setBackgroundMode(Qt::TransparentMode);
        p->setBrush(Qt::NoBrush);
        d->fillBrush = -1;
        d->appliedForShape = false;
        d->stateValid = true;
    }
    return p;
}

QPainter* TQtCanvas::FillPainter(TColor color) {
    QPainter* p = ActivePainter();
    if (!p)
        return nullptr;
    if (!d->stateValid || d->appliedForShape) {
        if (p->compositionMode() != QPainter::CompositionMode_SourceOver)
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (p->backgroundMode() != Qt::TransparentMode)
            p->setBackgroundMode(Qt::TransparentMode);
        if (!d->stateValid) {
            d->fillPenClear = false;
            d->fillBrush = -1;
            d->textPenColor = -1;
        }
        d->appliedForShape = false;
        d->stateValid = true;
    }
    if (!d->fillPenClear) {
        p->setPen(Qt::NoPen);
        d->fillPenClear = true;
        d->textPenColor = -1;
    }
    if (d->fillBrush != color) {
        p->setBrush(ToQColor(color));
        d->fillBrush = color;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Lines

namespace {

// The pixel before b on the line from a to b (a 1-pixel pen draws inclusive
// lines, square caps: a line without its end pixel is drawn to this one).
TPoint PixelBeforeEnd(TPoint a, TPoint b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int n = std::max(std::abs(dx), std::abs(dy));
    auto before = [n](int from, int delta) {
        double v = from + static_cast<double>(delta) * (n - 1) / n;
        return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
    };
    return {before(a.x, dx), before(a.y, dy)};
}

// A solid level or upright 1-pixel line is a one-pixel rectangle: the same
// pixels, filled a row at a time instead of stroked pixel by pixel.
bool IsLevelLine(const TPen& pen, TPoint a, TPoint b) {
    return pen.Width <= 1 && (a.x == b.x || a.y == b.y) && !(a == b) && pen.Style == psSolid && pen.Mode == pmCopy;
}
QRect LevelLineRect(TPoint a, TPoint b) {
    const TPoint e = PixelBeforeEnd(a, b);
    return QRect(QPoint(std::min(a.x, e.x), std::min(a.y, e.y)), QPoint(std::max(a.x, e.x), std::max(a.y, e.y)));
}

// Draws the line from a to b without its end pixel.
void DrawOpenLine(QPainter& p, const TPen& pen, TPoint a, TPoint b, const TPixelTarget& pixels = {}) {
    if (a == b)
        return;
    if (pen.Width > 1) {
        // Wide strokes are centred on the pixel the point names.
        p.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
        return;
    }
    if (IsLevelLine(pen, a, b)) {
        const QRect r = LevelLineRect(a, b);
        if (!FillPixels(pixels, p, r, p.pen().color().rgb()))
            p.fillRect(r, p.pen().color());
        return;
    }
    const TPoint e = PixelBeforeEnd(a, b);
    p.drawLine(a.x, a.y, e.x, e.y);
}

// A run of points along one edge, reduced to the fewest that stay within
// tolerance of every dropped point (Douglas-Peucker).
void Simplify(const std::vector<QPointF>& in, std::size_t from, std::size_t to, double tolerance,
              std::vector<QPointF>& out) {
    // out already holds in[from]; appends the kept points after it up to in[to].
    double worst = -1.0;
    std::size_t at = from;
    const QPointF a = in[from], b = in[to];
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    for (std::size_t i = from + 1; i < to; ++i) {
        const QPointF p = in[i];
        const double d = length > 0.0 ? std::fabs(dy * (p.x() - a.x()) - dx * (p.y() - a.y())) / length
                                       : std::hypot(p.x() - a.x(), p.y() - a.y());
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance) {
        Simplify(in, from, at, tolerance, out);
        Simplify(in, at, to, tolerance, out);
    } else {
        out.push_back(b);
    }
}

// Fills the pixels a pixel device fills for the polygon (odd-even rule) on a
// device that draws shapes its own way (a printer, a PDF file): the pixel
// rows are found as the raster engine finds them, each edge walked at the
// middle of each pixel row in 16.16 fixed point, a span running from the
// rounded place of one crossing to the next; then the spans are given to the
// device as a few outlines that follow their ends within a fraction of a pixel. So the
// thin ends of a tapering curve end on paper where they end on the screen, and
// a page holds one path a shape, not a rectangle a pixel row.
// Only the rows and columns of the device (width x height) are filled.
// The outlines are added to `path` (each running down its left ends, as a
// winding fill counts them), which the caller fills; with `rects`, a piece
// whose rows all span the same columns (a pixel row at the thin end of a
// curve, most often) goes there instead, for the caller to fill as one
// rectangle: a device writes it shorter than an outline of four points.
void AddPolygonPixels(QPainterPath& path, double dpi, const std::vector<TPoint>& points, int width, int height,
                      QList<QRectF>* rects = nullptr) {
    struct Edge {
        int64_t x, step; // 16.16
        int top, bottom; // rows, inclusive
    };
    std::vector<Edge> edges;
    const size_t n = points.size();
    int top = INT_MAX, bottom = INT_MIN;
    for (size_t i = 0; i < n; ++i) {
        TPoint a = points[i], b = points[(i + 1) % n];
        if (a.y == b.y)
            continue;
        if (a.y > b.y)
            std::swap(a, b);
        // Rows whose middle lies in [a.y, b.y).
        const int first = a.y, last = b.y - 1;
        const double slope = static_cast<double>(b.x - a.x) / (b.y - a.y);
        const int64_t step = static_cast<int64_t>(slope * 65536.0);
        const int64_t x = (static_cast<int64_t>(a.x) << 16) + 32768 + ((step * 32768) >> 16);
        edges.push_back({x, step, first, last});
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, height - 1);
    if (edges.empty() || top > bottom)
        return;
    // Edges by their first row; the edges that cross the current row.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    std::size_t entering = 0;
    std::vector<const Edge*> crossing;
    // A crossing far off the device stands just outside it.
    constexpr long double kFarthest = static_cast<long double>(int64_t{1} << 46);
    std::vector<int> xs;
    std::vector<std::pair<int, int>> spans;
    // The spans of a row, left to right.
    auto rowSpans = [&](int y) {
        while (entering < edges.size() && edges[entering].top <= y)
            crossing.push_back(&edges[entering++]);
        crossing.erase(std::remove_if(crossing.begin(), crossing.end(), [y](const Edge* e) { return e->bottom < y; }),
                       crossing.end());
        xs.clear();
        for (const Edge* e : crossing) {
            const long double at = std::clamp(
                static_cast<long double>(e->x) + static_cast<long double>(e->step) * (y - e->top), -kFarthest, kFarthest);
            xs.push_back(std::clamp(static_cast<int>(static_cast<int64_t>(at) >> 16), -1, width + 1));
        }
        std::sort(xs.begin(), xs.end());
        spans.clear();
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            if (xs[i] < xs[i + 1])
                spans.emplace_back(xs[i], xs[i + 1]);
    };
    // A span that meets (overlaps or touches) one span of the row above, and
    // that span no other, goes on with its piece; each piece is one outline:
    // its left ends down, its right ends up, each through the middle of its
    // rows, cut to the fewest points within 1/2400 inch, and never nearer
    // than a third of a pixel (on a coarse device a pixel is what the eye sees).
    const double kTolerance = std::clamp(dpi / 2400.0, 0.3, 0.5); // pixels
    struct Piece {
        int top = 0;
        std::vector<std::pair<int, int>> spans; // one a row from its top
    };
    std::vector<QPointF> left, right, kept;
    auto addOutline = [&](const Piece& piece) {
        left.clear();
        right.clear();
        const auto& spans = piece.spans;
        const double y0 = piece.top, y1 = piece.top + static_cast<double>(spans.size());
        if (rects && std::all_of(spans.begin(), spans.end(), [&](const auto& s) { return s == spans.front(); })) {
            rects->append(QRectF(spans.front().first, y0, spans.front().second - spans.front().first, y1 - y0));
            return;
        }
        left.emplace_back(spans.front().first, y0);
        right.emplace_back(spans.front().second, y0);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const double mid = piece.top + static_cast<double>(i) + 0.5;
            left.emplace_back(spans[i].first, mid);
            right.emplace_back(spans[i].second, mid);
        }
        left.emplace_back(spans.back().first, y1);
        right.emplace_back(spans.back().second, y1);
        kept.assign(1, left.front());
        Simplify(left, 0, left.size() - 1, kTolerance, kept);
        QPolygonF outline(kept.begin(), kept.end());
        kept.assign(1, right.front());
        Simplify(right, 0, right.size() - 1, kTolerance, kept);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            outline << *it;
        // Left open: a fill closes it, and the file is spared the closing step.
        path.addPolygon(outline);
    };
    // The pieces that reach the row above and those that reach this row, each
    // left to right.
    std::vector<Piece> open, next;
    std::vector<std::size_t> from, to, touches;
    std::vector<bool> goesOn;
    for (int y = top; y <= bottom + 1; ++y) {
        if (y <= bottom)
            rowSpans(y);
        else
            spans.clear();
        // Span k meets the open pieces [from[k], to[k]); spans and pieces both
        // run left to right without overlapping, so the ranges only move right.
        from.assign(spans.size(), 0);
        to.assign(spans.size(), 0);
        touches.assign(open.size(), 0);
        std::size_t j = 0;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            while (j < open.size() && open[j].spans.back().second < spans[k].first)
                ++j;
            std::size_t e = j;
            while (e < open.size() && open[e].spans.back().first <= spans[k].second)
                ++touches[e++];
            from[k] = j;
            to[k] = e;
        }
        next.clear();
        goesOn.assign(open.size(), false);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            if (to[k] == from[k] + 1 && touches[from[k]] == 1) {
                goesOn[from[k]] = true;
                next.push_back(std::move(open[from[k]]));
                next.back().spans.push_back(spans[k]);
            } else {
                next.push_back({y, {spans[k]}});
            }
        }
        for (std::size_t i = 0; i < open.size(); ++i)
            if (!goesOn[i])
                addOutline(open[i]);
        std::swap(open, next);
    }
}

double DeviceDpi(const QPainter& p) { return p.device() ? p.device()->logicalDpiY() : 0; }

// Fills a path and rectangles with the painter as it is set (no pen, the
// brush in the fill's colour). A lone rectangle joins the path: a reader
// given a fill of one rectangle alone widens it to whole pixels of its own
// (a pixel row at the end of a curve would print as a dark dot).
void FillPathAndRects(QPainter& p, QPainterPath& path, const QList<QRectF>& rects) {
    if (rects.size() == 1) {
        // Down its left side, as AddPolygonPixels' outlines run.
        const QRectF& r = rects.front();
        path.addPolygon(QPolygonF({r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()}));
    }
    if (!path.isEmpty())
        p.drawPath(path);
    if (rects.size() > 1)
        p.drawRects(rects.constData(), static_cast<int>(rects.size()));
}

// The pixels a pixel device fills for the polygon, with the painter as it is
// set for a fill.
void FillPolygonPixels(QPainter& p, const std::vector<TPoint>& points, int width, int height) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    QList<QRectF> rects;
    AddPolygonPixels(path, DeviceDpi(p), points, width, height, &rects);
    FillPathAndRects(p, path, rects);
}

} // namespace

void TQtCanvas::MoveTo(int x, int y) {
    d->penPos = {x, y};
}

void TQtCanvas::LineTo(int x, int y) {
    TPoint from = d->penPos;
    d->penPos = {x, y};
    if (Pen.Style == psClear)
        return;
    if (OpenLine(from, {x, y}))
        d->Changed();
}

bool TQtCanvas::OpenLine(TPoint a, TPoint b) {
    if (!ActivePainter())
        return false;
    if (!d->raster && IsLevelLine(Pen, a, b)) {
        QPainter* p = FillPainter(Pen.Color);
        if (!p)
            return false;
        p->drawRect(LevelLineRect(a, b));
        return true;
    }
    QPainter* p = ShapePainter();
    if (!p)
        return false;
    DrawOpenLine(*p, Pen, a, b, d->pixels);
    return true;
}

TPoint TQtCanvas::PenPos() const {
    return d->penPos;
}

void TQtCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2 || Pen.Style == psClear)
        return;
    QPainter* p = ShapePainter();
    if (!p)
        return;
    if (Pen.Width > 1) {
        QPolygonF poly;
        poly.reserve(static_cast<int>(points.size()));
        for (const auto& pt : points)
            poly << QPointF(pt.x + 0.5, pt.y + 0.5);
        p->setBrush(Qt::NoBrush);
        p->drawPolyline(poly);
        if (Brush.Style != bsClear)
            p->setBrush(ToQColor(Brush.Color));
    } else if (d->raster) {
        for (size_t i = 1; i < points.size(); ++i)
            DrawOpenLine(*p, Pen, points[i - 1], points[i]);
    } else {
        for (size_t i = 1; i < points.size(); ++i)
            OpenLine(points[i - 1], points[i]);
    }
    d->Changed();
}

void TQtCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2)
        return;
    if (Pen.Style == psClear && Brush.Style == bsClear)
        return;
    if (!ActivePainter())
        return;
    if (!d->raster && (Pen.Style == psClear || Pen.Width <= 1)) {
        // The fill in the brush, the outline as open lines in the pen: on a
        // device that writes shapes, fills are made without the shape state.
        if (Brush.Style != bsClear)
            FillPolygonPixels(*FillPainter(Brush.Color), points, d->device->width(), d->device->height());
        if (Pen.Style != psClear)
            for (size_t i = 0; i < points.size(); ++i)
                OpenLine(points[i], points[(i + 1) % points.size()]);
        d->Changed();
        return;
    }
    QPainter* p = ShapePainter();
    if (!p)
        return;
    QPolygon poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const auto& pt : points)
        poly << QPoint(pt.x, pt.y);
    if (Pen.Style != psClear && Pen.Width > 1) {
        p->drawPolygon(poly.toPolygonF().translated(0.5, 0.5), Qt::OddEvenFill);
    } else {
        if (Brush.Style != bsClear) {
            // The fill leaves out the right and bottom edge; the outline covers them.
            p->setPen(Qt::NoPen);
            p->drawPolygon(poly, Qt::OddEvenFill);
            d->stateValid = false;
            d->textPenColor = -1;
            p = ShapePainter();
        }
        if (Pen.Style != psClear)
            for (size_t i = 0; i < points.size(); ++i)
                DrawOpenLine(*p, Pen, points[i], points[(i + 1) % points.size()]);
    }
    d->Changed();
}

void TQtCanvas::FillShape(const std::vector<TPoint>& pixels, const TOutline& outline) {
    if (outline.empty() || Pen.Style != psClear || Brush.Style == bsClear) {
        Polygon(pixels);
        return;
    }
    QPainter* p = ActivePainter();
    if (!p)
        return;
    if (d->raster) {
        Polygon(pixels);
        return;
    }
    auto at = [](const TPointF& q) { return QPointF(std::round(q.x), std::round(q.y)); };
    QPainterPath path;
    path.moveTo(at(outline.From));
    // Twice the area the ends of the steps enclose: below 0 when the outline
    // turns as the pixel parts' outlines turn.
    double area = 0.0;
    QPointF last = at(outline.From);
    for (std::size_t i = 0; i < outline.Steps.size(); ++i) {
        const TOutlineStep& s = outline.Steps[i];
        const QPointF to = at(s.To);
        // The path is left open (a fill closes it): a last straight step
        // back to the start is not written.
        if (s.Curve)
            path.cubicTo(at(s.C1), at(s.C2), to);
        else if (i + 1 < outline.Steps.size() || to != at(outline.From))
            path.lineTo(to);
        area += last.x() * to.y() - to.x() * last.y();
        last = to;
    }
    area += last.x() * at(outline.From).y() - at(outline.From).x() * last.y();
    // One fill for the outline and the pixel parts' outlines, all turning
    // one way, so that where they overlap, the winding fill fills once; the
    // pixel parts that are rectangles follow in the same colour.
    if (area > 0.0)
        path = path.toReversed();
    path.setFillRule(Qt::WindingFill);
    QList<QRectF> rects;
    for (const std::vector<TPoint>& part : outline.Pixels)
        AddPolygonPixels(path, DeviceDpi(*p), part, d->device->width(), d->device->height(), &rects);
    FillPathAndRects(*FillPainter(Brush.Color), path, rects);
    d->Changed();
}

// ---------------------------------------------------------------------------
// Shapes

namespace {
void Normalise(int& x1, int& y1, int& x2, int& y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
}

// The pixels of an ellipse filling the box of w x h pixels at (x, y), row by
// row: row i spans [left[i], right[i]] (empty when left > right). A pixel is in
// when its centre lies in the ellipse through the box's outer pixel edges, so
// the first and last row and column are always reached.
struct EllipseRows {
    int x = 0, y = 0;
    std::vector<int> left, right;
    EllipseRows(int x0, int y0, int w, int h) : x(x0), y(y0), left(h), right(h) {
        double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        double a = w / 2.0, b = h / 2.0;
        for (int i = 0; i < h; ++i) {
            double dy = (i - cy) / b;
            double t = 1.0 - dy * dy;
            double half = t > 0 ? a * std::sqrt(t) : 0;
            // Pixel centres within half of the centre, at least the middle one(s).
            int l = static_cast<int>(std::ceil(cx - half - 1e-9));
            int r = static_cast<int>(std::floor(cx + half + 1e-9));
            if (l > r) {
                l = static_cast<int>(std::floor(cx));
                r = static_cast<int>(std::ceil(cx));
            }
            left[i] = std::max(0, l);
            right[i] = std::min(w - 1, r);
        }
    }
    int rows() const { return static_cast<int>(left.size()); }
};

// Fills the region (or, with an outline, its inside) in the brush and draws the
// outline in the pen: the pixels of the region with a 4-neighbour outside it.
// Every pixel is painted once. Where the target's pixels may be written
// straight (CanWritePixels), the rows and the outline's pixels are written so,
// without the engine's setting up for each row and point: the same pixels.
void PaintEllipseRows(QPainter& p, const EllipseRows& e, bool outline, bool fill, const QColor& brush,
                      const TPixelTarget& pixels, const std::function<bool(int, int)>& keep = {}) {
    const bool direct = CanWritePixels(pixels, p);
    const QPen& pen = p.pen();
    const bool directOutline = direct && outline && pen.style() == Qt::SolidLine &&
                               pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255 &&
                               pen.widthF() <= 1.0;
    const QRgb outlineRgb = pen.color().rgb();
    QList<QPoint> points;
    auto add = [&](int i, int j) {
        if (keep && !keep(e.x + j, e.y + i))
            return;
        if (directOutline)
            WritePixel(pixels, e.x + j, e.y + i, outlineRgb);
        else
            points << QPoint(e.x + j, e.y + i);
    };
    for (int i = 0; i < e.rows(); ++i) {
        int l = e.left[i], r = e.right[i];
        if (l > r)
            continue;
        // The inside of the row: pixels whose four neighbours are all in.
        int first = l, last = r;
        if (outline) {
            if (i == 0 || i == e.rows() - 1) {
                first = r + 1;
                last = r;
            } else {
                first = std::max({l + 1, e.left[i - 1], e.left[i + 1]});
                last = std::min({r - 1, e.right[i - 1], e.right[i + 1]});
            }
            if (first > last) {
                for (int j = l; j <= r; ++j)
                    add(i, j);
            } else {
                for (int j = l; j < first; ++j)
                    add(i, j);
                for (int j = last + 1; j <= r; ++j)
                    add(i, j);
            }
        }
        if (fill && first <= last) {
            const QRect row(e.x + first, e.y + i, last - first + 1, 1);
            if (direct && brush.alpha() == 255)
                WritePixels(pixels, row, brush.rgb());
            else
                p.fillRect(row, brush);
        }
    }
    if (!points.isEmpty())
        p.drawPoints(points.constData(), static_cast<int>(points.size()));
}
} // namespace

QPainter* TQtCanvas::ClosedShapePainter(int& x1, int& y1, int& x2, int& y2) {
    Normalise(x1, y1, x2, y2);
    if (x2 - x1 <= 0 || y2 - y1 <= 0)
        return nullptr;
    if (Pen.Style == psClear && Brush.Style == bsClear)
        return nullptr;
    return ShapePainter();
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Normalise(x1, y1, x2, y2);
    int w = x2 - x1, h = y2 - y1;
    bool pen = Pen.Style != psClear;
    if (!ActivePainter())
        return;
    if (!d->raster && w > 1 && h > 1 && (!pen || Pen.Width <= 1) && (pen || Brush.Style != bsClear)) {
        // On a device that writes shapes: the inside filled and the frame
        // as four open lines, without the shape state.
        if (Brush.Style != bsClear && (!pen || (w > 2 && h > 2)))
            FillPainter(Brush.Color)->drawRect(pen ? QRect(x1 + 1, y1 + 1, w - 2, h - 2) : QRect(x1, y1, w - 1, h - 1));
        if (pen) {
            TPoint c[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
            for (int i = 0; i < 4; ++i)
                OpenLine(c[i], c[(i + 1) % 4]);
        }
        d->Changed();
        return;
    }
    QPainter* p = ClosedShapePainter(x1, y1, x2, y2);
    if (!p)
        return;
    if (Brush.Style != bsClear) {
        QColor c = ToQColor(Brush.Color);
        if (!pen) {
            if (w > 1 && h > 1)
                p->fillRect(QRect(x1, y1, w - 1, h - 1), c);
        } else if (Pen.Width <= 1) {
            if (w > 2 && h > 2)
                p->fillRect(QRect(x1 + 1, y1 + 1, w - 2, h - 2), c);
        } else {
            p->fillRect(QRect(x1, y1, w - 1, h - 1), c);
        }
    }
    if (pen) {
        p->setBrush(Qt::NoBrush);
        if (Pen.Width > 1) {
            p->drawRect(QRectF(x1 + 0.5, y1 + 0.5, w - 1, h - 1));
        } else if (w == 1 || h == 1) {
            p->drawLine(x1, y1, x2 - 1, y2 - 1);
        } else {
            // Four open edges: every pixel of the frame once.
            TPoint c[4] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}};
            for (int i = 0; i < 4; ++i)
                DrawOpenLine(*p, Pen, c[i], c[(i + 1) % 4]);
        }
        if (Brush.Style != bsClear)
            p->setBrush(ToQColor(Brush.Color));
    }
    d->Changed();
}

void TQtCanvas::FillRect(const TRect& rect) {
    int x1 = rect.Left, y1 = rect.Top, x2 = rect.Right, y2 = rect.Bottom;
    if (x2 <= x1 || y2 <= y1 || Brush.Style == bsClear)
        return;
    const QRect r(x1, y1, x2 - x1, y2 - y1);
    if (!ActivePainter())
        return;
    if (!d->raster) {
        QPainter* p = FillPainter(Brush.Color);
        if (!p)
            return;
        p->drawRect(r);
        d->Changed();
        return;
    }
    QPainter* p = CopyPainter();
    if (!p)
        return;
    if (!FillPixels(d->pixels, *p, r, TColorToQRgb(Brush.Color)))
        p->fillRect(r, ToQColor(Brush.Color));
    d->Changed();
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    QPainter* p = ClosedShapePainter(x1, y1, x2, y2);
    if (!p)
        return;
    int w = x2 - x1, h = y2 - y1;
    bool pen = Pen.Style != psClear;
    bool fill = Brush.Style != bsClear;
    if (d->raster && (!pen || (Pen.Width <= 1 && Pen.Style == psSolid))) {
        // Pixel-exact: x1..x2-1 with an outline, one pixel less without.
        if (!pen && (w < 2 || h < 2))
            return;
        EllipseRows rows(x1, y1, pen ? w : w - 1, pen ? h : h - 1);
        PaintEllipseRows(*p, rows, pen, fill, ToQColor(Brush.Color), d->pixels);
    } else if (!pen) {
        p->drawEllipse(QRectF(x1 - 0.45, y1 - 0.45, w - 0.1, h - 0.1));
    } else if (Pen.Width > 1) {
        p->drawEllipse(QRectF(x1 + 0.5, y1 + 0.5, w - 1, h - 1));
    } else {
        p->drawEllipse(QRectF(x1, y1, w - 1, h - 1));
    }
    d->Changed();
}

void TQtCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Normalise(x1, y1, x2, y2);
    int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0 || Pen.Style == psClear)
        return;
    QPainter* p = ShapePainter();
    if (!p)
        return;
    // The radial points give rays from the centre; the arc runs counter-clockwise
    // (y up) from where the start ray meets the ellipse to where the end ray does.
    double cx = x1 + (w - 1) / 2.0, cy = y1 + (h - 1) / 2.0;
    auto rayAngle = [&](double px, double py) {
        double dx = px - cx, dy = cy - py;
        return dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx) * 180.0 / M_PI;
    };
    double start = rayAngle(x3, y3);
    double span = std::fmod(rayAngle(x4, y4) - start + 720.0, 360.0);
    if (span <= 1e-9)
        span = 360.0;
    if (d->raster && Pen.Width <= 1 && Pen.Style == psSolid) {
        EllipseRows rows(x1, y1, w, h);
        auto keep = [&](int px, int py) {
            double a = std::fmod(rayAngle(px, py) - start + 720.0, 360.0);
            return a <= span + 1e-9;
        };
        PaintEllipseRows(*p, rows, true, false, QColor(), d->pixels, keep);
    } else {
        double off = Pen.Width > 1 ? 0.5 : 0.0;
        QRectF box(x1 + off, y1 + off, std::max(0, w - 1), std::max(0, h - 1));
        double a = box.width() / 2, b = box.height() / 2;
        // Qt's arc angles are the ellipse's parametric angles.
        auto param = [&](double deg) {
            double r = deg * M_PI / 180.0;
            return a > 0 && b > 0 ? std::atan2(std::sin(r) / b, std::cos(r) / a) * 180.0 / M_PI : deg;
        };
        double ps = param(start), pe = param(start + span);
        double pspan = std::fmod(pe - ps + 720.0, 360.0);
        if (span >= 360.0 || pspan <= 1e-9)
            pspan = 360.0;
        QPainterPath path;
        path.arcMoveTo(box, ps);
        path.arcTo(box, ps, pspan);
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
        if (Brush.Style != bsClear)
            p->setBrush(ToQColor(Brush.Color));
    }
    d->Changed();
}

// ---------------------------------------------------------------------------
// Text

FontEntry* TQtCanvas::Impl::Resolve(const TFont& font) {
    Impl& d = *this;
    const TLogFont* log = d.logFont.get();
    if (d.lastEntry && d.lastPpi == d.ppi && d.lastFont == font &&
        d.lastLog.has_value() == (log != nullptr) && (!log || *d.lastLog == *log))
        return d.lastEntry;

    FontKey key;
    key.font = font;
    key.hasLog = log != nullptr;
    if (log)
        key.log = *log;
    key.ppi = d.ppi;
    auto it = d.fonts.find(key);
    if (it == d.fonts.end()) {
        if (d.fonts.size() > 256) {
            d.fonts.clear();
            d.lastEntry = nullptr;
            d.painterFont = nullptr;
        }
        auto e = std::make_unique<FontEntry>();
        std::string face = log && !log->FaceName.empty() ? log->FaceName : font.Name;
        double pointEm = font.Size * static_cast<double>(d.ppi) / 72.0;
        if (IsLegacyMusicFont(face)) {
            e->legacy = true;
            e->face = face;
            // A negative Size, like a positive created height, is the cell height.
            // Either becomes whole pixels first, as every font height does.
            const double sizePx = RoundHalfUp(pointEm);
            double em = sizePx;
            if (log && log->Height < 0)
                em = -log->Height;
            else if (log && log->Height > 0)
                em = log->Height / std::max(0.01f, LegacyCellHeight(face));
            else if (sizePx < 0)
                em = -sizePx / std::max(0.01f, LegacyCellHeight(face));
            e->em = em;
            e->style = font.Style;
            if (log) {
                e->style = (log->Weight >= 600 ? fsBold : 0) | (log->Italic ? fsItalic : 0);
                if (log->Width > 0 && em > 0)
                    e->stretch = log->Width / (kLegacyAverageCharWidthEm * em);
                e->angle = log->Escapement / 10.0;
            }
        } else {
            QString family = QString::fromStdString(SubstituteFontFamily(face));
            QFont f;
            int charset = log ? log->Charset : font.Charset;
            ApplyCharsetFallback(f, family, charset);
            f.setHintingPreference(QFont::PreferDefaultHinting);
            // The height as Windows has it: negative the em, positive the cell
            // (ascent + descent); a font of Size points is -Size x ppi / 72.
            int height = log && log->Height != 0 ? log->Height : -RoundHalfUp(pointEm);
            auto pixelSize = [&](const QFont& base) {
                if (height <= 0)
                    return std::max(1, -height);
                QFont probe = base;
                probe.setPixelSize(200);
                QFontMetricsF pm(probe, d.device);
                double cell = pm.ascent() + pm.descent();
                return std::max(1, cell > 0 ? RoundHalfUp(height * 200.0 / cell) : height);
            };
            if (log) {
                int weight = log->Weight <= 0 ? 400 : std::clamp(log->Weight, 1, 1000);
                f.setWeight(static_cast<QFont::Weight>(weight));
                f.setItalic(log->Italic);
                f.setUnderline(log->Underline);
                f.setStrikeOut(log->StrikeOut);
                f.setPixelSize(pixelSize(f));
                e->angle = log->Escapement / 10.0;
                if (log->Width > 0) {
                    QFontMetricsF nm(f, d.device);
                    double avg = nm.averageCharWidth();
                    // Chinese fonts report the width of their half-width
                    // characters, half the em; a substitute that averages over
                    // its full-width characters would make every created font
                    // of it half as wide as asked.
                    if (avg > 0.75 * f.pixelSize())
                        avg = 0.5 * f.pixelSize();
                    if (avg > 0)
                        e->stretch = log->Width / avg;
                }
            } else {
                f.setBold(font.Style & fsBold);
                f.setItalic(font.Style & fsItalic);
                f.setUnderline(font.Style & fsUnderline);
                f.setStrikeOut(font.Style & fsStrikeOut);
                f.setPixelSize(pixelSize(f));
            }
            e->font = f;
            e->metrics.emplace(f, d.device);
            e->ascent = e->metrics->ascent();
            e->height = e->metrics->ascent() + e->metrics->descent();
        }
        it = d.fonts.emplace(std::move(key), std::move(e)).first;
    }
    d.lastEntry = it->second.get();
    d.lastFont = font;
    d.lastLog = log ? std::optional<TLogFont>(*log) : std::nullopt;
    d.lastPpi = d.ppi;
    return d.lastEntry;
}

LegacyFont& TQtCanvas::Impl::LegacyGlyphFont(const TLegacyGlyph& g, double em, int style) {
    Impl& d = *this;
    int px = std::max(1, RoundHalfUp(em * g.scale));
    auto key = std::make_tuple(g.family, px, style);
    auto it = d.legacyFonts.find(key);
    if (it == d.legacyFonts.end()) {
        if (d.legacyFonts.size() > 256) {
            d.legacyFonts.clear();
            d.painterFont = nullptr;
        }
        QFont f(QString::fromUtf8(g.family));
        f.setPixelSize(px);
        f.setBold(style & fsBold);
        f.setItalic(style & fsItalic);
        it = d.legacyFonts.emplace(key, LegacyFont{f, QRawFont(), {}, false, false, false, nullptr}).first;
    }
    return it->second;
}

// Width of a legacy text in em (before stretching).
static double LegacyAdvance(const FontEntry& e, const std::string& text) {
    double adv = 0;
    for (unsigned char c : text) {
        const TLegacyGlyph* g = FindLegacyGlyph(e.face, c);
        adv += g ? g->advance : kMissingLegacyAdvanceEm;
    }
    return adv;
}

TSize TQtCanvas::TextExtent(const std::string& text) {
    FontEntry* e = d->Resolve(Font);
    if (e->legacy) {
        double w = LegacyAdvance(*e, text) * e->em * e->stretch;
        double h = LegacyCellHeight(e->face) * e->em;
        return {RoundHalfUp(w), RoundHalfUp(h)};
    }
    auto it = e->advances.find(text);
    if (it == e->advances.end()) {
        if (e->advances.size() >= 4096)
            e->advances.clear();
        QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        it = e->advances.emplace(text, e->metrics->horizontalAdvance(s)).first;
    }
    double w = it->second * e->stretch;
    return {RoundHalfUp(w), RoundHalfUp(e->height)};
}

double TQtCanvas::TextBaseline(const std::string& text) {
    FontEntry* e = d->Resolve(Font);
    if (!e->legacy)
        return e->ascent;
    const TLegacyGlyph* g = text.empty() ? nullptr : FindLegacyGlyph(e->face, static_cast<unsigned char>(text[0]));
    return g ? g->dy * e->em : 0.0;
}

void TQtCanvas::TextOut(int x, int y, const std::string& text) { DrawTextAt(x, y, text, false); }

void TQtCanvas::TextOutAt(double x, double y, const std::string& text) { DrawTextAt(x, y, text, true); }

void TQtCanvas::DrawTextAt(double x, double y, const std::string& text, bool between) {
    TSize extent = TextExtent(text);
    d->penPos = {RoundHalfUp(x) + extent.cx, RoundHalfUp(y)};
    if (text.empty())
        return;
    FontEntry* e = d->Resolve(Font);
    QPainter* p = CopyPainter();
    if (!p)
        return;
    bool transform = e->angle != 0 || e->stretch != 1.0;
    if (transform) {
        p->save();
        p->translate(x, y);
        if (e->angle != 0)
            p->rotate(-e->angle);
        if (e->stretch != 1.0)
            p->scale(e->stretch, 1.0);
    }
    // Origin of the text cell in the (possibly transformed) painter.
    double ox = transform ? 0 : x, oy = transform ? 0 : y;
    if (Brush.Style == bsSolid) {
        double cellW = e->stretch != 0 ? extent.cx / e->stretch : extent.cx;
        const QRectF cell(ox, oy, cellW, extent.cy);
        if (d->raster)
            p->fillRect(cell, ToQColor(Brush.Color));
        else
            FillPainter(Brush.Color)->drawRect(cell);
    }
    if (d->textPenColor != Font.Color) {
        p->setPen(ToQColor(Font.Color));
        d->textPenColor = Font.Color;
        d->fillPenClear = false;
    }
    if (e->legacy) {
        double pen = 0;
        for (unsigned char c : text) {
            const TLegacyGlyph* g = FindLegacyGlyph(e->face, c);
            if (!g) {
                pen += kMissingLegacyAdvanceEm;
                continue;
            }
            LegacyFont& lf = d->LegacyGlyphFont(*g, e->em, e->style);
            const char32_t cp = g->codepoint;
            const bool styled = (e->style & (fsBold | fsItalic)) != 0;
            if (styled)
                lf.CheckMadeUp();
            const bool madeUp = styled && lf.upright;
            // A face's own bold and italic are drawn by the text layout, which
            // runs never get.
            const QGlyphRun* run = styled ? nullptr : &lf.Run(cp);
            if (run && run->isEmpty())
                run = nullptr;
            if (!run && !madeUp && d->painterFont != &lf.font) {
                p->setFont(lf.font);
                d->painterFont = &lf.font;
            }
            auto draw = [&](QPointF at) {
                if (run && between && d->raster && lf.font.pixelSize() < kMadeUpBoldMostPixels) {
                    QPainterPath path = GlyphOutline(run->rawFont(), run->glyphIndexes().first());
                    path.translate(at);
                    const bool smooth = p->testRenderHint(QPainter::Antialiasing);
                    p->setRenderHint(QPainter::Antialiasing, true);
                    p->fillPath(path, ToQColor(Font.Color));
                    p->setRenderHint(QPainter::Antialiasing, smooth);
                } else if (run) {
                    p->drawGlyphRun(at, *run);
                } else if (!madeUp || !DrawMadeUpGlyph(*p, lf, cp, at, ToQColor(Font.Color))) {
                    if (d->painterFont != &lf.font) {
                        p->setFont(lf.font);
                        d->painterFont = &lf.font;
                    }
                    p->drawText(at, QString::fromUcs4(&cp, 1));
                }
            };
            QPointF origin(ox + (pen + g->dx) * e->em, oy + g->dy * e->em);
            if (g->stretch != 1.0f || g->angle != 0) {
                // the glyph's own stretch and turn, about its baseline origin
                p->save();
                p->translate(origin);
                if (g->angle != 0)
                    p->rotate(-g->angle / 10.0);
                if (g->stretch != 1.0f)
                    p->scale(g->stretch, 1.0);
                draw(QPointF(0, 0));
                p->restore();
            } else {
                draw(origin);
            }
            pen += g->advance;
        }
    } else {
        const QPointF baseline(ox, oy + e->ascent);
        if (const QList<QGlyphRun>* runs = TextRuns(*e, text, d->device)) {
            for (const QGlyphRun& run : *runs)
                p->drawGlyphRun(baseline, run);
        } else {
            if (d->painterFont != &e->font) {
                p->setFont(e->font);
                d->painterFont = &e->font;
            }
            p->drawText(baseline, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    if (transform) {
        // restore() takes back the pen, brush and font set above
        p->restore();
        d->textPenColor = -1;
        d->painterFont = nullptr;
        d->fillPenClear = false;
        d->fillBrush = -1;
    }
    // The pen now holds the text colour: shapes must set theirs again.
    d->appliedForShape = false;
    d->Changed();
}

// ---------------------------------------------------------------------------
// Images and pixels

namespace {

// The bitmap's picture, taken before the canvas paints: reading it may settle
// the bitmap's own painting. A bitmap drawn on its own image is copied first.
QImage PictureToDraw(const TBitmap& bitmap, const QImage* target) {
    QImage img = bitmap.ImageForDrawing();
    if (&bitmap.Image() == target)
        img = img.copy();
    return img;
}

} // namespace

void TQtCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    if (bitmap.Empty())
        return;
    const QImage img = PictureToDraw(bitmap, d->image);
    QPainter* p = CopyPainter();
    if (!p)
        return;
    p->drawImage(QPoint(x, y), img);
    d->Changed();
}

void TQtCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
    int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    if (bitmap.Empty() || w == 0 || h == 0)
        return;
    QImage img = PictureToDraw(bitmap, d->image);
    QPainter* p = CopyPainter();
    if (!p)
        return;
    if (w < 0 || h < 0)
        img = img.mirrored(w < 0, h < 0);
    QRect target(std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::abs(w), std::abs(h));
    p->drawImage(target, img);
    d->Changed();
}

TColor TQtCanvas::GetPixel(int x, int y) {
    if (!d->image)
        return -1;
    const QImage& img = *d->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return -1;
    return QRgbToTColor(img.pixel(x, y));
}

void TQtCanvas::SetPixel(int x, int y, TColor color) {
    if (d->image && (x < 0 || y < 0 || x >= d->image->width() || y >= d->image->height()))
        return;
    if (d->image && !Active()) {
        d->image->setPixel(x, y, TColorToQRgb(color));
        d->Changed();
        return;
    }
    QPainter* p = CopyPainter();
    if (!p)
        return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    d->Changed();
}

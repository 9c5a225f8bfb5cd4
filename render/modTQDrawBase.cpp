/*
 * Loads symbol and note images by name, recolours their dark pixels to the current drawing colour,
 * caches them, and stretches them onto the output canvas. It also draws picture files, saving a
 * recoloured copy beside each one, and draws text and music-font glyphs. Images go through
 * CachedImage: ColourSlot maps CurColor to one of the colour slots, the first draw in that slot
 * loads and recolours the image, and the copy lives in a process-wide cache until
 * FreeSymbolBitmaps empties it. Screen output (OutputKind 0) uses that cache; every other output
 * kind loads a fresh full-resolution image on each call. The text drawers set a font on the target
 * canvas, sized DrawScale × factor × fontSizeR, draw, and most then put the note font back with
 * RestoreNoteFont.
 */
#include "render/modTQDrawBase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQStrings.h"
#include "platform/gui/TQBitmap.h"
#include "platform/gui/TQGlyphMap.h"
#include "platform/gui/TQSymbolImages.h"

#include <QImage>
#include "render/modTQCvsDraw.h"
#include "render/modTQMainView.h"

// When nonzero, DrawGlyphText moves each glyph down by ScreenTextShift × 0.02 y units, and the
// glyph drawers and CharGlyphExtent multiply their factor by ScreenTextScale; at 0 neither value
// has any effect.
int ScreenTextShift = 0;
float ScreenTextScale = 1.0f;

namespace {

// Turns the tenths of a degree kept in a text cell's dot into radians in DrawGlyphText (angle ×
// kPi / 1800).
constexpr float kPi = 3.1415925f;

// A name's position is the symbol index passed to GetSymbolBitmap and DrawSymbolBitmap (siFlat,
// siRest4th and the rest), and the name is what SymbolImage is asked for.
const char* const kSymbolNames[kSymbolCount] = {
    "ij",        "GClef",      "FClef",  "CClef",         "Natural", "Flat",   "4_4Signature", "PaddleDown",
    "PaddleUp",  "SFlat",      "StartBrack", "DnTail",    "UpTail",  "GongChiLowDot", "Brace2", "gita",
    "3QFlat",    "FlatBack",   "DSharp", "SWave",         "LWave",   "SWave1", "LWave1",       "U",
    "Rest4th",   "Rest8th",    "Rest16th", "Rest32th",    "Rest64th", "Rest128th"};
// Note images 0..2 for DrawNoteBitmap and NoteBitmapWidth.
const char* const kNoteNames[kNoteBitmapCount] = {"noteS", "noteH", "noteF"};

// The two process-wide caches: per entry one bitmap per colour slot.
using TSlots = std::array<std::unique_ptr<TBitmap>, kColourSlots>;
// A function-local static: built on first use and shared by every TDrawBaseObj for the life of the
// process. Each entry stays empty until CachedImage fills it and is emptied again by
// FreeSymbolBitmaps.
std::array<TSlots, kSymbolCount>& SymbolCache() {
    static std::array<TSlots, kSymbolCount> cache;
    return cache;
}
std::array<TSlots, kNoteBitmapCount>& NoteCache() {
    static std::array<TSlots, kNoteBitmapCount> cache;
    return cache;
}

// Read from the main view on every call, never stored, so they always match the view's current
// cell size and draw scale.
float XUnit() { return static_cast<float>(MainView()->GetCellWidth()); }
float YUnit() { return static_cast<float>(MainView()->GetCellHeight()); }
float DrawScale() { return MainView()->GetDrawScale(); }

} // namespace

// Scales size by DrawScale / (DrawUnit × Zoom), e.g. DrawUnit 10, Zoom 1, DrawScale 5 turns 12
// into 6. When DrawUnit × Zoom is zero or negative, size comes back unchanged rather than being
// divided by it.
float PagePixelPoints(float size) {
    const TMainView* mv = MainView();
    const double screen = mv->DrawUnit * mv->Zoom;
    return screen > 0.0 ? static_cast<float>(size * mv->GetDrawScale() / screen) : size;
}

namespace {

// A face name kept as score bytes, for the canvas (UTF-8); the bytes as they
// are when they do not decode.
std::string FaceName(const std::string& bytes, int charset) {
    if (auto name = DecodeForDisplay(bytes, charset))
        return *name;
    return bytes;
}

// One character code as canvas text: a byte of a music font, else a character
// of the Western code page.
std::string CodeText(const std::string& fontName, int code) {
    // Only the low byte counts: code 0x123 is byte 0x23. A music-font byte or a byte below 0x80 is
    // used as it is. Any other byte is converted from the Western code page to UTF-8, and a failed
    // conversion yields empty text.
    const char ch = static_cast<char>(code & 0xFF);
    if (IsLegacyMusicFont(fontName) || (code & 0xFF) < 0x80)
        return std::string(1, ch);
    std::string out;
    if (CharsetToUtf8(std::string_view(&ch, 1), csAnsi, out))
        return out;
    return std::string();
}

// The corners are rounded, not the width, so the width can grow by a pixel: x 0.4, w 1.2 gives
// Left 0, Right round(1.6) = 2.
TRect RoundedRect(float x, float y, float w, float h) {
    return TRect{RoundToInt(x), RoundToInt(y), RoundToInt(x + w), RoundToInt(y + h)};
}

// The recoloured copy of a picture: the extension replaced by the colour's
// decimal value followed by the extension (pic.jpg in colour 255: pic255.jpg).
std::string RecolouredPath(const std::string& path, TColor colour) {
    // The folder is kept; a name with no extension just gets the colour appended ("pic" in colour
    // 255 becomes "pic255").
    std::filesystem::path p(path);
    std::string ext = p.extension().string();
    p.replace_extension();
    return p.string() + std::to_string(colour) + ext;
}

// A JPEG picture: ".jpg" or ".jpeg" in any case ("PIC.JPG" from a Windows
// folder), or a file whose first bytes are the JPEG start marker.
bool IsJpegPath(const std::string& path) {
    // The extension is lowercased first. When it does not match, the first three bytes are read; a
    // missing file or one shorter than three bytes gives gcount below 3 and so false.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".jpeg")
        return true;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[3] = {0, 0, 0};
    in.read(reinterpret_cast<char*>(head), 3);
    return in.gcount() == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

} // namespace

// Ids 10000..10021 pick the 22 table entries in order; any other id gives an empty string, for
// which DrawPercussionSyllable draws nothing.
const char* PercussionSyllableText(int id) {
    static const char* const kSyllables[22] = {"八", "大", "才", "台", "另", "打", "乙", "七", "不", "扑", "呆",
                                               "仓", "扎", "多", "罗", "顷", "匝", "崩", "龙", "冬", "嘟", "噜"};
    if (id < 10000 || id > 10021)
        return "";
    return kSyllables[id - 10000];
}

// All nine instrument bitmaps are created even when InstrumentImage(i) is null; such a bitmap is
// left without an image but is still made transparent on white.
TDrawBaseObj::TDrawBaseObj() : WorkBitmap(std::make_unique<TBitmap>()) {
    for (int i = 0; i < 9; ++i) {
        InstrumentBitmaps[static_cast<size_t>(i)] = std::make_unique<TBitmap>();
        TBitmap& b = *InstrumentBitmaps[static_cast<size_t>(i)];
        QImage image = InstrumentImage(i);
        if (!image.isNull())
            b.SetImage(image);
        b.SetTransparent(true);
        b.SetTransparentColor(clWhite);
    }
}

// The caches are shared, so destroying any one instance empties them for all the others; their
// next draws load the images again.
TDrawBaseObj::~TDrawBaseObj() { FreeSymbolBitmaps(); }

float TDrawBaseObj::GetSizeFactor() const { return MainView()->DrawSizeFactor; }
void TDrawBaseObj::SetSizeFactor(float factor) { MainView()->DrawSizeFactor = factor; }

// Cell height × zoom × vertical rate, rounded half up: CellHeight 20, Zoom 1.5, VerticalRate 1
// gives 30.
int TDrawBaseObj::GetBaseYUnit() const {
    const TMainView* mv = MainView();
    return RoundToInt(mv->CellHeight * mv->Zoom * static_cast<double>(mv->VerticalRate));
}
int TDrawBaseObj::GetLeftMarginPx() const { return MainView()->GetLeftMargin(); }
int TDrawBaseObj::GetTopMarginPx() const { return MainView()->GetTopMargin(); }
// The paint box's size when it is positive, else the view's page size; the same rule applies to
// the height below.
int TDrawBaseObj::GetPageWidthPx() const {
    const TMainView* mv = MainView();
    return mv->PaintBoxWidth > 0 ? mv->PaintBoxWidth : mv->GetPageWidthPx();
}
int TDrawBaseObj::GetPageHeightPx() const {
    const TMainView* mv = MainView();
    return mv->PaintBoxHeight > 0 ? mv->PaintBoxHeight : mv->GetPageHeightPx();
}
int TDrawBaseObj::GetOutputKind() const { return MainView()->OutputKind; }
int TDrawBaseObj::GetCurrentClef() const { return MainView()->CurClef; }

// ---- pictures and symbol images ----

bool TDrawBaseObj::LoadPictureFile(TBitmap& graphic, const std::string& path) {
    // exists is called with an error_code, so a failing file-system query returns false here
    // instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    return graphic.LoadFromFile(path);
}

// A name with no image returns false and leaves the bitmap untouched. Colour 0 keeps the pixels as
// loaded; any other colour recolours the dark ones.
bool TDrawBaseObj::LoadSymbolBitmap(const std::string& name, TBitmap& bitmap, TColor color) {
    QImage source = SymbolImage(name);
    if (source.isNull())
        return false;
    bitmap.SetImage(source);
    // The pictures are cropped to their ink, so a corner pixel may be ink:
    // the background colour, white, is the transparent one.
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(clWhite);
    if (color != 0)
        RecolourBitmap(bitmap, color);
    return true;
}

void TDrawBaseObj::RecolourBitmap(TBitmap& bitmap, TColor color) {
    // A pixel whose red, green and blue are each below 100 takes the colour: (90, 90, 90) is
    // recoloured, while (120, 50, 50) and the white background are left alone.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            TColor p = bitmap.Pixel(x, y);
            if (GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100)
                bitmap.SetPixel(x, y, color);
        }
}

namespace {
// Slot of the current colour: main layer, back layer, hidden layer, edit-layer
// highlight, other-layer highlight, flat, sharp; any other colour uses the
// main-layer slot.
int ColourSlot(const TDrawBaseObj& d) {
    const TColor slotColours[kColourSlots] = {d.MainLayerColor,           d.BackLayerColor,
                                              d.HidenLayerColor,          d.EditLayerHighlightColor,
                                              d.OtherLayerHighlightColor, d.FlatColor,
                                              d.SharpColor};
    // The first matching slot wins, so when two of these colours are equal the lower slot is used
    // for both.
    for (int i = 0; i < kColourSlots; ++i)
        if (slotColours[i] == d.CurColor)
            return i;
    return 0;
}

// Slots 0..2 are loaded in their layer colours. Every other slot takes the output canvas's font
// colour at the moment of loading, and the cached image keeps that colour until the caches are
// freed.
TColor SlotColour(const TDrawBaseObj& d, int slot) {
    switch (slot) {
    case 0:
        return d.MainLayerColor;
    case 1:
        return d.BackLayerColor;
    case 2:
        return d.HidenLayerColor;
    default:
        return TargetCanvas(nullptr)->Font.Color;
    }
}

// Loads on first use for the current slot only. A failed load stores nothing and returns nullptr,
// so the next call tries again.
TBitmap* CachedImage(TDrawBaseObj& d, TSlots& entries, const char* name) {
    const int slot = ColourSlot(d);
    std::unique_ptr<TBitmap>& cached = entries[static_cast<size_t>(slot)];
    if (!cached) {
        auto bitmap = std::make_unique<TBitmap>();
        if (!d.LoadSymbolBitmap(name, *bitmap, SlotColour(d, slot)))
            return nullptr;
        cached = std::move(bitmap);
    }
    return cached.get();
}

// The height, in whole pixels, of a symbol image drawn w pixels wide.
float HeightAtWidth(const TBitmap& image, float w) {
    // Keeps the image's aspect ratio, rounded to whole pixels: a 40 × 100 image drawn 12 wide is
    // 12 × 100 / 40 = 30 high. The callers check that Width() is positive first.
    return static_cast<float>(RoundToInt(w * static_cast<float>(image.Height()) / static_cast<float>(image.Width())));
}

// Draws a symbol image stretched into (x, y, w, h); h 0 keeps the aspect ratio.
bool StretchSymbol(const TBitmap& image, float x, float y, float w, float h) {
    // An image with no pixels draws nothing and returns false.
    if (image.Width() <= 0 || image.Height() <= 0)
        return false;
    if (h == 0.0f)
        h = HeightAtWidth(image, w);
    StretchDrawGraphic(RoundedRect(x, y, w, h), image);
    return true;
}

// A picture of black (or one colour) on white shrunk to w x h pixels as a
// stretch samples it, the source pixel under each pixel's middle, and with
// every stroke that sampling steps over kept: an ink run of a sampled row (or
// column) that no sampled column (or row) falls in inks the pixel its middle
// falls in, so a line thinner than a pixel stays a pixel wide.
QImage ShrunkKeepingStrokes(const QImage& source, int w, int h) {
    // Converted to RGB32 so each pixel reads as a single QRgb.
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int W = src.width(), H = src.height();
    // Maps each output pixel's middle to a source index, floor((i + 0.5) × from / to), capped at
    // from − 1. For 10 source pixels shrunk to 4 this gives 1, 3, 6, 8. The list is ascending,
    // which the lower_bound in keepRuns relies on.
    auto samples = [](int from, int to) {
        std::vector<int> at(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i)
            at[static_cast<size_t>(i)] = std::min(from - 1, static_cast<int>((i + 0.5) * from / to));
        return at;
    };
    const std::vector<int> cols = samples(W, w), rows = samples(H, h);
    const QRgb white = qRgb(255, 255, 255);
    // Alpha is forced opaque, so the comparisons with white look only at colour. Any pixel that is
    // not pure white counts as ink.
    auto pixel = [&](int x, int y) { return reinterpret_cast<const QRgb*>(src.constScanLine(y))[x] | 0xFF000000u; };
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(white);
    auto put = [&](int i, int j, QRgb c) { reinterpret_cast<QRgb*>(out.scanLine(j))[i] = c; };
    // First pass: plain nearest-pixel sampling, as a stretch would draw it.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            put(i, j, pixel(cols[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]));
    // The runs of ink along `n` source pixels read by ink(k); a run none of
    // `sampled` falls in inks the shrunk pixel keep(k) of its middle.
    auto keepRuns = [white](int n, const std::vector<int>& sampled, const auto& colour, const auto& keep) {
        for (int a = 0; a < n;) {
            if (colour(a) == white) {
                ++a;
                continue;
            }
            int b = a;
            while (b + 1 < n && colour(b + 1) != white)
                ++b;
            // The run covers source pixels a..b. If the first sampled index at or after a is
            // missing or beyond b, sampling skipped the run. Example with columns 1, 3, 6, 8 of
            // 10: a run at x 4..5 finds 6, which is past 5, so its middle, 4, inks output column 4
            // × 4 / 10 = 1.
            const auto hit = std::lower_bound(sampled.begin(), sampled.end(), a);
            if (hit == sampled.end() || *hit > b)
                keep((a + b) / 2, colour((a + b) / 2));
            a = b + 1;
        }
    };
    // Along each sampled row, restores the upright strokes that the column sampling missed.
    for (int j = 0; j < h; ++j) {
        const int y = rows[static_cast<size_t>(j)];
        keepRuns(
            W, cols, [&](int x) { return pixel(x, y); },
            [&](int x, QRgb c) { put(std::min(w - 1, x * w / W), j, c); });
    }
    // Down each sampled column, restores the horizontal strokes that the row sampling missed.
    for (int i = 0; i < w; ++i) {
        const int x = cols[static_cast<size_t>(i)];
        keepRuns(
            H, rows, [&](int y) { return pixel(x, y); },
            [&](int y, QRgb c) { put(i, std::min(h - 1, y * h / H), c); });
    }
    return out;
}

} // namespace

// Any index outside 0..kSymbolCount−1 gives nullptr.
TBitmap* TDrawBaseObj::GetSymbolBitmap(int index) {
    if (index < 0 || index >= kSymbolCount)
        return nullptr;
    return CachedImage(*this, SymbolCache()[static_cast<size_t>(index)], kSymbolNames[index]);
}

// Only OutputKind 0 draws from the cache. Every other output kind loads, recolours and discards
// the image on each call, in the colour of the current slot.
bool TDrawBaseObj::DrawSymbolBitmap(float x, float y, float w, int index, float h) {
    if (index < 0 || index >= kSymbolCount)
        return false;
    if (GetOutputKind() == 0) {
        TBitmap* image = GetSymbolBitmap(index);
        return image && StretchSymbol(*image, x, y, w, h);
    }
    // Printer and pictures get the image at its full resolution, uncached.
    TBitmap image;
    const int slot = ColourSlot(*this);
    if (!LoadSymbolBitmap(kSymbolNames[index], image, SlotColour(*this, slot)))
        return false;
    return StretchSymbol(image, x, y, w, h);
}

// The stroke-keeping shrink applies to OutputKind 0 only, and only when the rounded target is
// smaller than the image in both width and height. Otherwise a plain stretch is drawn, with the
// height kept in proportion. The shrunk copy is rebuilt on each call and never cached.
bool TDrawBaseObj::DrawSymbolBitmapKeepingStrokes(float x, float y, float w, int index) {
    if (GetOutputKind() != 0)
        return DrawSymbolBitmap(x, y, w, index);
    TBitmap* image = GetSymbolBitmap(index);
    if (!image || image->Width() <= 0 || image->Height() <= 0)
        return false;
    // The rectangle is rounded first, so the shrunk image has exactly the pixels the stretch
    // covers and is drawn one to one.
    const TRect rect = RoundedRect(x, y, w, HeightAtWidth(*image, w));
    const int pw = rect.Right - rect.Left, ph = rect.Bottom - rect.Top;
    if (pw <= 0 || ph <= 0 || pw >= image->Width() || ph >= image->Height())
        return StretchSymbol(*image, x, y, w, 0.0f);
    TBitmap shrunk;
    shrunk.SetImage(ShrunkKeepingStrokes(image->Image(), pw, ph));
    shrunk.SetTransparent(true);
    shrunk.SetTransparentColor(clWhite);
    StretchDrawGraphic(rect, shrunk);
    return true;
}

bool TDrawBaseObj::DrawNoteBitmap(float x, float y, float w, int index, float h) {
    if (index < 0 || index >= kNoteBitmapCount)
        return false;
    TBitmap* image = CachedImage(*this, NoteCache()[static_cast<size_t>(index)], kNoteNames[index]);
    if (!image || image->Width() <= 0 || image->Height() <= 0)
        return false;
    // w 0 takes the width from h and the image's aspect ratio; h 0 lets StretchSymbol take the
    // height from w.
    if (w == 0.0f)
        w = static_cast<float>(RoundToInt(h * static_cast<float>(image->Width()) / static_cast<float>(image->Height())));
    return StretchSymbol(*image, x, y, w, h);
}

// The same width DrawNoteBitmap derives when w is 0, so a layout measured with it matches the
// drawing. As a side effect it loads the image into the cache; an invalid index or image gives 0.
float TDrawBaseObj::NoteBitmapWidth(int index, float h) {
    if (index < 0 || index >= kNoteBitmapCount)
        return 0.0f;
    TBitmap* image = CachedImage(*this, NoteCache()[static_cast<size_t>(index)], kNoteNames[index]);
    if (!image || image->Width() <= 0 || image->Height() <= 0)
        return 0.0f;
    return static_cast<float>(RoundToInt(h * static_cast<float>(image->Width()) / static_cast<float>(image->Height())));
}

bool TDrawBaseObj::DrawImageFile(float x, float y, float w, const std::string& path, float h) {
    return DrawImageFileEx(x, y, w, path, h, nullptr, false);
}

bool TDrawBaseObj::DrawImageFileEx(float x, float y, float w, const std::string& path, float h, TRect* outRect,
                                   bool measureOnly) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return false;
    // Both sizes zero returns true without loading anything, and outRect is left untouched.
    if (w == 0.0f && h == 0.0f)
        return true;
    std::string file = path;
    bool copyExists = false;
    // When CurColor is nonzero, a recoloured copy already on disk is loaded instead of the
    // original.
    if (CurColor != 0) {
        const std::string copy = RecolouredPath(path, CurColor);
        copyExists = std::filesystem::exists(copy, ec);
        if (copyExists)
            file = copy;
    }
    TBitmap picture;
    if (!LoadPictureFile(picture, file))
        return false;
    picture.SetTransparent(true);
    const float pw = static_cast<float>(picture.Width());
    const float ph = static_cast<float>(picture.Height());
    // A zero size is taken from the picture's aspect ratio: a 200 × 100 picture asked 50 wide is
    // drawn 25 high.
    if (pw > 0.0f && ph > 0.0f) {
        if (w == 0.0f)
            w = static_cast<float>(RoundToInt(pw * h / ph));
        else if (h == 0.0f)
            h = static_cast<float>(RoundToInt(ph * w / pw));
    }
    const TRect rect = RoundedRect(x, y, w, h);
    if (outRect)
        *outRect = rect;
    // Measuring stops here, after outRect is set and before any recolouring, saving or drawing.
    if (measureOnly)
        return true;
    // With no copy on disk, the loaded picture is recoloured in memory and saved to the copy's
    // path, as JPEG when the source is JPEG and as BMP otherwise. Later calls with the same
    // CurColor then load that copy.
    if (CurColor != 0 && !copyExists) {
        RecolourBitmap(picture, HidenLayerColor);
        // The copy only saves work on later draws: a folder that cannot be
        // written leaves the picture drawn all the same.
        picture.SaveToFile(RecolouredPath(path, CurColor), IsJpegPath(path) ? TImageFormat::Jpeg : TImageFormat::Bmp);
    }
    StretchDrawGraphic(rect, picture);
    return true;
}

// Empties every slot of both caches; the next CachedImage call for an entry loads it again.
void TDrawBaseObj::FreeSymbolBitmaps() {
    for (TSlots& entries : SymbolCache())
        for (auto& b : entries)
            b.reset();
    for (TSlots& entries : NoteCache())
        for (auto& b : entries)
            b.reset();
}

// ---- text and glyphs ----

const std::string& NoteFontFace(const TMainView* mv) {
    // Cached per thread. The face name is decoded again only when the view's note font name or
    // charset has changed, and the returned reference holds until a later call on the same thread
    // replaces it.
    thread_local std::string name, face;
    thread_local int charset = 0;
    thread_local bool known = false;
    if (!known || charset != mv->NoteFontCharset || name != mv->NoteFontName) {
        face = FaceName(mv->NoteFontName, mv->NoteFontCharset);
        name = mv->NoteFontName;
        charset = mv->NoteFontCharset;
        known = true;
    }
    return face;
}

void TDrawBaseObj::RestoreNoteFont(TCanvas* canvas) {
    const TMainView* mv = MainView();
    // Charset −1 leaves the canvas charset as it is; the name and the view's note font style are
    // set.
    SetCanvasFont(NoteFontFace(mv), -1, mv->NoteFontStyle, canvas);
}

void TDrawBaseObj::DrawGlyphText(const std::string& fontName, float x, float y, const std::string& text,
                                 const TCell& cell, float factor, int style, float widthFactor, int angle,
                                 TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    const float xu = XUnit();
    const float yu = YUnit();
    bool angleFromCell = false;
    // Only at angle 0, and only for a text cell that is not a clef and has a nonzero dot. The
    // angle then comes from dot, the glyph is drawn 1.6 times larger, and the point moves by the
    // turn. Dot 900 (t = π/2) moves it 1.5 y units down and 1.2 x units left. Dot −900 moves it 1
    // y unit down and 2.5 x units right.
    if (angle == 0 && cell.cellType == ctText && !IsClefCell(cell) && cell.dot != 0) {
        angle = cell.dot;
        factor *= 1.6f;
        angleFromCell = true;
        const float t = static_cast<float>(angle) * kPi / 1800.0f;
        if (t <= 0.0f) {
            y -= yu * (std::sin(t) - 0.5f * std::cos(t));
            x -= xu * std::sin(t) * 2.5f;
        } else {
            y += yu * (1.5f * std::sin(t) + 0.5f * std::cos(t));
            x -= xu * std::sin(t) * 1.2f;
        }
    }
    if (ScreenTextShift != 0) {
        y += yu * static_cast<float>(ScreenTextShift) * 0.02f;
        factor *= ScreenTextScale;
    }
    // A clear brush draws the text without a background box.
    c->Brush.Style = bsClear;
    // A turned or narrowed glyph uses a logical font: h = round(0.5 × x unit × factor ×
    // fontSizeR), height 2.8h and width h × widthFactor. With x unit 20, factor 1 and size 1 this
    // gives h 10 and height 28. The previous font is reselected afterwards. Text turned by its
    // cell is drawn at the point itself; any other is moved 0.1 x unit right and 0.55 y unit down.
    if (widthFactor > 0.0f || angle != 0) {
        const int h = RoundToInt(0.5f * xu * factor * cell.fontSizeR);
        auto font = std::make_shared<TLogFont>();
        font->Height = RoundToInt(2.8f * static_cast<float>(h));
        font->Width = RoundToInt(static_cast<float>(h) * widthFactor);
        font->Escapement = angle;
        font->Orientation = 0;
        font->Weight = (style & fsBold) ? 700 : 500;
        font->Italic = (style & fsItalic) != 0;
        font->Underline = (style & fsUnderline) != 0;
        font->StrikeOut = (style & fsStrikeOut) != 0;
        font->Charset = 1;
        font->FaceName = fontName;
        auto previous = c->SelectLogFont(font);
        if (angleFromCell)
            CanvasTextOut(x, y, text, c);
        else
            CanvasTextOut(x + 0.1f * xu, y + 0.55f * yu, text, c);
        c->SelectLogFont(previous);
        return;
    }
    SetCanvasFont(fontName, -1, style, c);
    // A cell with fontSizeR of 0 or below leaves the canvas's font size as it was.
    if (cell.fontSizeR > 0.0f)
        SetFontSize(DrawScale() * factor * cell.fontSizeR, c);
    CanvasTextOut(x, y, text, c);
    RestoreNoteFont(c);
}

void TDrawBaseObj::DrawCharGlyph(const std::string& fontName, float x, float y, int code, const TCell& cell,
                                 float factor, int style, float widthFactor, int angle, TCanvas* canvas) {
    DrawGlyphText(fontName, x, y, CodeText(fontName, code), cell, factor, style, widthFactor, angle, canvas);
}

void TDrawBaseObj::DrawCharGlyphOnBaseline(const std::string& fontName, float x, float baseline, int code,
                                           const TCell& cell, float factor) {
    TCanvas* c = TargetCanvas(nullptr);
    if (ScreenTextShift != 0)
        factor *= ScreenTextScale;
    c->Brush.Style = bsClear;
    SetCanvasFont(fontName, -1, 0, c);
    if (cell.fontSizeR > 0.0f)
        SetFontSize(DrawScale() * factor * cell.fontSizeR, c);
    const std::string text = CodeText(fontName, code);
    // y is the baseline: the text's top is placed the canvas's baseline offset for this text above
    // it. There is no turn and no ScreenTextShift move here, only ScreenTextScale.
    c->TextOutAt(RoundToInt(x), static_cast<double>(baseline) - c->TextBaseline(text), text);
    RestoreNoteFont(c);
}

TSize TDrawBaseObj::CharGlyphExtent(const std::string& fontName, int code, const TCell& cell, float factor,
                                    TCanvas* canvas) {
    // The font is set up as the plain DrawGlyphText path sets it, ScreenTextScale included, so the
    // extent matches what DrawCharGlyph draws without an angle or width factor.
    TCanvas* c = TargetCanvas(canvas);
    if (ScreenTextShift != 0)
        factor *= ScreenTextScale;
    SetCanvasFont(fontName, -1, 0, c);
    if (cell.fontSizeR > 0.0f)
        SetFontSize(DrawScale() * factor * cell.fontSizeR, c);
    const TSize extent = CanvasTextExtent(CodeText(fontName, code), c);
    RestoreNoteFont(c);
    return extent;
}

// Forwards exactly as DrawCharGlyph does.
void TDrawBaseObj::DrawCharGlyph2(const std::string& fontName, float x, float y, int code, const TCell& cell,
                                  float factor, int style, float widthFactor, int angle, TCanvas* canvas) {
    DrawGlyphText(fontName, x, y, CodeText(fontName, code), cell, factor, style, widthFactor, angle, canvas);
}

// The string is drawn as given, with no CodeText conversion.
void TDrawBaseObj::DrawGlyphString(const std::string& fontName, float x, float y, const std::string& text,
                                   const TCell& cell, float factor, int style, float widthFactor, int angle,
                                   TCanvas* canvas) {
    DrawGlyphText(fontName, x, y, text, cell, factor, style, widthFactor, angle, canvas);
}

namespace {
// A text cell turned by its angle (tenths of a degree, kept in dot).
bool IsRotatedTextCell(const TCell& cell) { return cell.cellType == ctText && cell.dot != 0; }
} // namespace

void TDrawBaseObj::DrawTimesText(float x, float y, const std::string& text, const TCell& cell, float factor,
                                 TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    // Both −1 arguments leave the canvas charset and style as they are; only the face name
    // changes.
    SetCanvasFont("Times New Roman", -1, -1, c);
    SetFontSize(DrawScale() * cell.fontSizeR * factor, c);
    c->Brush.Style = bsClear;
    // A rotated text cell is turned by its own dot, passed as the angle.
    if (IsRotatedTextCell(cell))
        DrawRotatedText(x, y, text, cell, cell.dot, c);
    else
        CanvasTextOut(x, y, text, c);
    RestoreNoteFont(c);
}

void TDrawBaseObj::DrawArialText(float x, float y, const std::string& text, const TCell& cell, float factor,
                                 TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    // Arial is set up the same way as Times above, and rotated cells are treated alike.
    SetCanvasFont("Arial", -1, -1, c);
    SetFontSize(DrawScale() * cell.fontSizeR * factor, c);
    if (IsRotatedTextCell(cell))
        DrawRotatedText(x, y, text, cell, cell.dot, c);
    else
        CanvasTextOut(x, y, text, c);
}

void TDrawBaseObj::DrawTextInTextFont(float x, float y, const std::string& text, const TCell& cell, float factor,
                                      TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    const TMainView* mv = MainView();
    // The English font name is decoded with its own charset; that charset and the view's English
    // style are both set. This text is never turned.
    SetCanvasFont(FaceName(mv->EnglishFontName, mv->EnglishFontCharset), mv->EnglishFontCharset,
                  mv->EnglishFontStyle, c);
    SetFontSize(DrawScale() * cell.fontSizeR * factor, c);
    CanvasTextOut(x, y, text, c);
    RestoreNoteFont(c);
}

void TDrawBaseObj::DrawChineseChar(float x, float y, const std::string& text, const TCell& cell, TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    const TMainView* mv = MainView();
    // With BoldChineseChars the fixed bold face is used. The size is always 0.55 × DrawScale ×
    // fontSizeR, whatever factor the caller has, and the font colour is set to MainLayerColor.
    if (BoldChineseChars())
        SetCanvasFont("黑体", 134, fsBold, c);
    else
        SetCanvasFont(FaceName(mv->ChineseFontName, mv->ChineseFontCharset), mv->ChineseFontCharset,
                      mv->ChineseFontStyle, c);
    SetFontSize(DrawScale() * 0.55f * cell.fontSizeR, c);
    c->Brush.Style = bsClear;
    c->Font.Color = MainLayerColor;
    CanvasTextOut(x + 0.1f * XUnit(), y + 0.55f * YUnit(), text, c);
    RestoreNoteFont(c);
}

void TDrawBaseObj::DrawCellFontText(float x, float y, const std::string& text, const TCell& cell, float factor,
                                    int style, TCanvas* canvas) {
    TCanvas* c = TargetCanvas(canvas);
    const TMainView* mv = MainView();
    // The bit of upNote with value 4 picks the cell's own font over the view's Chinese font. The
    // charset set is always the view's Chinese charset.
    std::string face = (cell.upNote & 4) ? FaceName(cell.FontName(), cell.FontCharset)
                                         : FaceName(mv->ChineseFontName, mv->ChineseFontCharset);
    // With style −1, the bit of upNote with value 1 picks the cell's own style; otherwise the
    // view's Chinese style is used.
    if (style == -1)
        style = (cell.upNote & 1) ? cell.FontStyle : mv->ChineseFontStyle;
    SetCanvasFont(face, mv->ChineseFontCharset, style, c);
    SetFontSize(DrawScale() * cell.fontSizeR * factor, c);
    c->Brush.Style = bsClear;
    CanvasTextOut(x, y, text, c);
    RestoreNoteFont(c);
}

void TDrawBaseObj::DrawPercussionSyllable(float x, float y, int id, const TCell& cell, TCanvas* canvas) {
    const char* text = PercussionSyllableText(id);
    if (*text)
        DrawSyllableChar(x, y, text, cell, canvas);
}

void TDrawBaseObj::DrawSyllableChar(float x, float y, const std::string& text, const TCell& cell, TCanvas* canvas) {
    const float f = cell.fontSizeR;
    // The offsets shrink as the cell grows: at size 1 the point moves 0.1 x unit right and 0.45 y
    // unit down, at size 1.5 it moves 0 right and 0.4 y unit down. The text is then drawn at
    // factor 0.6.
    x += (0.1f - 0.2f * (f - 1.0f)) * XUnit();
    y += (0.45f - 0.1f * (f - 1.0f)) * YUnit();
    DrawCellFontText(x, y, text, cell, 0.6f, -1, canvas);
}

// Steps dx across and slope × dx down from (x, y): slope 0.5 and dx 10 reach (x + 10, y + 5). With
// draw true a line is drawn there in the current pen; otherwise only the pen moves.
void TDrawBaseObj::StepAlongLine(float x, float y, float slope, float dx, bool draw) {
    if (draw)
        CanvasLineTo(x + dx, y + slope * dx);
    else
        CanvasMoveTo(x + dx, y + slope * dx);
}

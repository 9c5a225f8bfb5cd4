// A printed page is the screen's page: every page of the drawing tests (the
// Jianpu page, the sample page of compound cells, the Western page, the dense
// page, the folk song with its lyrics, the Gongche tune, the piano page), a
// page imported from a MIDI file and a page of underlined and struck-through
// text are drawn on the screen's canvas
// and printed into PDF files at 72, 144 and 300 pixels per inch, straight on
// the page as a PDF file is printed and, at 72 and 144 per inch, through a
// page bitmap. Each PDF page is rasterised by poppler's pdftoppm at the
// printer's resolution; every inked pixel of one picture must have ink within
// one pixel in the other.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRadioButton>
#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <set>
#include <ostream>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "output/frmTQPrint.h"
#include "output/modTQImageExport.h"
#include "model/modTQKeys.h"
#include "render/modTQCurves.h"
#include "output/modTQPrint.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "platform/gui/TQQtCanvas.h"
#include "platform/print/TQPrinterCanvas.h"
#include "edit/modTQMainControl.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/render/TQDensePage.h"
#include "tests/render/TQFolkSongPage.h"
#include "tests/render/TQJianpuPage.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQPianoPage.h"
#include "tests/render/TQSamplePage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/render/TQWestPage.h"
#include "tests/support/TQTestSupport.h"

namespace {

struct TPageCase {
    const char* name;
    int cols, rows;
    void (*build)(TViewFixture&);
    int layer1Pages = 0; // the dense page writes in both layers
};

void PrintTo(const TPageCase& page, std::ostream* out) { *out << page.name; }

// Text underlined and struck through, upright and turned, Latin and Chinese.
void BuildLinesPage(TViewFixture& fx) {
    fx.Row(0, "\"Allegro\" ~ ~ ~ ~ ~ \"Fine\" ~ ~ ~ ~ \"Tempo\"");
    fx.At(0, 0).FontStyle = fsUnderline;
    fx.At(6, 0).FontStyle = fsStrikeOut;
    fx.At(11, 0).FontStyle = fsUnderline | fsStrikeOut | fsItalic;
    fx.Row(1, "\"zh\"{type=3} ~ ~ \"Andante\"{x=0}");
    TCell& chinese = fx.At(0, 1);
    chinese.Text() = "\xD6\xD0\xCE\xC4";
    chinese.FontCharset = 134;
    chinese.FontName() = "CN";
    chinese.FontStyle = fsUnderline;
    fx.At(3, 1).FontStyle = fsUnderline;
    fx.At(3, 1).dot = 300; // turned by 30 degrees
}

// Two hands imported from a MIDI file: triplet eighths that start with rests,
// 16ths with a rest under their beam, a chord tied over the bar, and a bar in
// which the right hand is silent.
void BuildImportedPage(TViewFixture& fx) {
    fx.view.CellWidth = 15;
    fx.view.CellHeight = 30;
    fx.view.DrawUnit = 15;
    tqtest::TSmfTrack right, left;
    right.Ev(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
    right.Note(0, 72, 480).Note(320, 67, 160).Note(0, 72, 160).Note(0, 76, 160).Note(160, 74, 480);
    right.Note(0, 72, 120).Note(0, 74, 120).Note(120, 76, 120).Note(0, 79, 1440).End(1920);
    left.Ev(0, {0x91, 55, 80}).Ev(480, {0x81, 55, 0});
    left.Ev(320, {0x91, 60, 80}).Ev(160, {0x81, 60, 0}).Ev(0, {0x91, 59, 80}).Ev(960, {0x81, 59, 0});
    left.Ev(0, {0x91, 48, 80}).Ev(0, {0x91, 52, 80}).Ev(0, {0x91, 55, 80});
    left.Ev(2880, {0x81, 48, 0}).Ev(0, {0x81, 52, 0}).Ev(0, {0x81, 55, 0});
    left.Ev(0, {0x91, 53, 80}).Ev(960, {0x81, 53, 0}).End();
    tqtest::TempDir dir;
    const std::string path = (dir / "hands.mid").string();
    tqtest::WriteBytesFile(path, tqtest::SmfFile(1, 480, {right, left}));
    TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    MIDIImportHooks() = {};
    TMIDIReader reader;
    EXPECT_TRUE(reader.ImportMIDIFile(path));
    SetMessageBoxes(nullptr);
}

const TPageCase kPages[] = {
    {"jianpu", kJianpuCols, kJianpuRows, BuildJianpuPage},
    {"sample", kSampleCols, kSampleRows, BuildSamplePage},
    {"west", kWestCols, kWestRows, BuildWestPage},
    {"dense", kDenseCols, kDenseRows, BuildDensePage, 1},
    {"folksong", kFolkSongCols, kFolkSongRows, BuildFolkSongPage},
    {"gongche", kGongcheTuneCols, kGongcheTuneRows, BuildGongcheTunePage},
    {"piano", kPianoCols, kPianoRows, BuildPianoPage},
    {"imported", 40, 20, BuildImportedPage},
    {"lines", 24, 2, BuildLinesPage},
};

// Ink: darker than light grey (coloured signs count). A mark: any pixel not
// near white (anti-aliased fringes of one picture may meet faint fringes of
// the other).
std::vector<char> Threshold(const QImage& image, int w, int h, int below) {
    std::vector<char> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                qGray(line[x]) < below ? 1 : 0;
    }
    return out;
}

// The marks grown by one pixel every way.
std::vector<char> Grown(const std::vector<char>& marks, int w, int h) {
    std::vector<char> across(marks.size(), 0), out(marks.size(), 0);
    auto at = [w](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            across[at(x, y)] = static_cast<char>(marks[at(x, y)] || (x > 0 && marks[at(x - 1, y)]) ||
                                                 (x + 1 < w && marks[at(x + 1, y)]));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[at(x, y)] = static_cast<char>(across[at(x, y)] || (y > 0 && across[at(x, y - 1)]) ||
                                              (y + 1 < h && across[at(x, y + 1)]));
    return out;
}

struct TDifference {
    int count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    std::string Where() const {
        std::ostringstream s;
        s << count << " pixels in (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
        return s.str();
    }
};

// Ink of a with no mark of b within one pixel, and the other way round; the
// picture shows both in grey, a's lone ink red and b's blue. Ink is darker
// than inkBelow (faint grey counts when it is near white).
TDifference Compare(const QImage& a, const QImage& b, QImage* picture, int inkBelow = 150) {
    TDifference d;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    const std::vector<char> inkA = Threshold(a, w, h, inkBelow), inkB = Threshold(b, w, h, inkBelow);
    const std::vector<char> nearA = Grown(Threshold(a, w, h, 235), w, h);
    const std::vector<char> nearB = Grown(Threshold(b, w, h, 235), w, h);
    if (picture) {
        *picture = QImage(w, h, QImage::Format_RGB32);
        picture->fill(Qt::white);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            const bool onlyA = inkA[i] && !nearB[i];
            const bool onlyB = inkB[i] && !nearA[i];
            if (picture && (inkA[i] || inkB[i]))
                picture->setPixel(x, y, qRgb(190, 190, 190));
            if (!onlyA && !onlyB)
                continue;
            if (picture)
                picture->setPixel(x, y, onlyA ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
            ++d.count;
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

// The current page of the view printed into a PDF file at `resolution`
// pixels per inch, on paper the score's page's size (page units taken as
// points), rasterised back at that resolution. The direct road is the print
// command's with its PDF target chosen in the dialog; the bitmap road is a
// printer's, here on a PDF printer.
QImage PrintAndRasterise(TMainControl& v, int resolution, bool direct, const tqtest::TempDir& dir,
                         const std::string& stem) {
    const std::string pdf = (dir / (stem + ".pdf")).string();
    v.PaperWidth = static_cast<float>(v.PageWidthUnits) / 72.0f;
    v.PaperHeight = static_cast<float>(v.PageHeightUnits) / 72.0f;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(resolution);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    TQPrinterSink sink(printer);
    if (direct) {
        TfrmPrint dialog;
        dialog.OnAskPdfFile = [&] { return pdf; };
        EXPECT_TRUE(RunPrintCommand(v, dialog, sink, [](TfrmPrint& d) {
            d.chkPrintToPdf->setChecked(true);
            d.rbtCurrentPage->setChecked(true);
            d.cbxPrintInColor->setChecked(true);
            d.chkIncludePageN->setChecked(false);
            d.chkGrid->setChecked(false);
            d.btnOkClick();
            return static_cast<int>(QDialog::Accepted);
        })) << stem;
    } else {
        sink.SetPdfTarget(pdf, v.PaperWidth, v.PaperHeight);
        TPrintOptions options;
        options.AllPages = false;
        options.InColor = true;
        EXPECT_TRUE(PrintPagesByBitmap(v, sink, options, sink.PageWidth())) << stem;
    }
    const std::string png = (dir / stem).string();
    const std::string command = "pdftoppm -r " + std::to_string(resolution) + " -png -singlefile '" + pdf + "' '" +
                                png + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    QImage image(QString::fromStdString(png + ".png"));
    return image.convertToFormat(QImage::Format_RGB32);
}

class PrintIsScreen : public ::testing::TestWithParam<TPageCase> {};

} // namespace

// Page units are points: at 72 and 144 per inch the printer's pixels are the
// screen's at zoom 1 and 2; 300 per inch is a printer's own resolution, a zoom
// of 25/6 on the screen.
TEST_P(PrintIsScreen, EveryResolutionOnBothRoadsEqualsTheScreenPage) {
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    TMusicFonts fonts(true, true);
    ASSERT_TRUE(fonts.loaded());
    const TPageCase& c = GetParam();
    tqtest::TempDir dir;
    for (int resolution : {72, 144, 300}) {
        TViewFixture fx(c.cols, c.rows, c.layer1Pages);
        c.build(fx);
        TMainControl& v = fx.view;
        v.ShowGrid = false;
        v.Highlights.clear();
        // The cursor stays off the page: it is the screen's, not the page's.
        v.SelCol0 = v.SelCol1 = 0;
        v.SelRow0 = v.SelRow1 = c.rows + 100;
        v.PageWidthUnits = v.LeftMargin + v.CellWidth * c.cols + v.RightMargin;
        v.PageHeightUnits = v.TopMargin + v.CellHeight * c.rows + v.BottomMargin;
        // The print adjustment stays at its default: the printed page is the
        // screen's whatever it says.
        v.PrintZoom = 0.9f;
        // The screen at the scale the printer draws at: its page's width in
        // pixels over the page's width in units.
        const QPageLayout layout(QPageSize(QSizeF(v.PageWidthUnits, v.PageHeightUnits), QPageSize::Point, QString(),
                                           QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        const double zoom = static_cast<double>(layout.paintRectPixels(resolution).width()) / v.PageWidthUnits;
        FitPaintBox(v, c.cols, c.rows, zoom);

        QImage screen(v.PaintBoxWidth, v.PaintBoxHeight, QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            TQtCanvas canvas(&screen);
            v.PaintBoxCanvas = &canvas;
            v.OutCanvas = &canvas;
            v.RedrawPage();
            canvas.End();
            v.PaintBoxCanvas = nullptr;
            v.OutCanvas = nullptr;
        }
        const std::string name = std::string("print_screen_") + c.name + "_" + std::to_string(resolution) + "dpi";
        tqtest::SavePngIfWanted(screen, name + "_screen");

        for (bool direct : {true, false}) {
            // A page bitmap at a printer's own resolution is the screen's
            // drawing at that zoom: the direct road is the one to check.
            if (!direct && resolution > 144)
                continue;
            const std::string road = direct ? "direct" : "bitmap";
            const QImage printed = PrintAndRasterise(v, resolution, direct, dir, name + "_" + road);
            ASSERT_FALSE(printed.isNull()) << name << " " << road;
            tqtest::SavePngIfWanted(printed, name + "_" + road);
            EXPECT_NEAR(printed.width(), screen.width(), 1) << name << " " << road;
            EXPECT_NEAR(printed.height(), screen.height(), 1) << name << " " << road;
            // The view comes back as it was.
            EXPECT_EQ(v.Zoom, zoom);
            EXPECT_FALSE(v.Printing);
            EXPECT_EQ(v.PrintZoom, 0.9f);
            // The footer ("Create By Tonquill") belongs to printed pages
            // only: both pictures lose the band it is written in.
            QImage a = screen, b = printed;
            const int footerBottom = v.GetTopMargin() - v.GetCellHeight() / 4;
            for (QImage* img : {&a, &b})
                for (int y = 0; y < std::min(footerBottom, img->height()); ++y)
                    for (int x = 0; x < img->width(); ++x)
                        img->setPixel(x, y, qRgb(255, 255, 255));
            QImage picture;
            const TDifference d = Compare(a, b, &picture);
            tqtest::SavePngIfWanted(picture, name + "_" + road + "_difference");
            EXPECT_EQ(d.count, 0) << name << " printed by the " << road
                                  << " road differs from the screen by more than 1 px: " << d.Where();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PrintIsScreen, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<TPageCase>& info) { return std::string(info.param.name); });

// Ties and slurs, short and long, over and under their notes, as the drawing
// engine fills them on a PDF page (1200 pixels per inch: page units are points
// at a zoom of 1200/72): their curves, and the pixel rows of their thin ends.
// Each shape is printed into a PDF file and read back
// by pdftoppm at that resolution: it is inked where the screen's canvas inks
// the same polygon, within a pixel, faint grey included, its thin ends too, and nothing joins the
// two ends of a curve (a hairline from one end of a tie to the other was
// printed where pixel rows that only one end reaches took turns).
namespace {

constexpr int kCurveDpi = 1200, kCurveCols = 60, kCurveRows = 40;

// The piano song of the openmsx set (5432gone_redfarn) imported on the
// fixture, its first two systems (staves and the curves over and under them)
// drawn on the fixture's recording canvas at kCurveDpi; false when the song
// is not installed or its import fails. The caller puts the key back
// (ForgetImportedKey) when done.
bool DrawFirstTwoSystemsOfImportedSong(TViewFixture& fx) {
    const auto songs = tqtest::OpenmsxSongs();
    const auto song = std::find_if(songs.begin(), songs.end(),
                                   [](const auto& p) { return p.filename() == "5432gone_redfarn.mid"; });
    if (song == songs.end())
        return false;
    TMainControl& v = fx.view;
    SetDefaultPageGeometry(v);
    {
        TMessageRecorder boxes;
        SetMessageBoxes(&boxes);
        MIDIImportHooks() = {};
        TMIDIReader reader;
        const bool imported = reader.ImportMIDIFile(song->string());
        SetMessageBoxes(nullptr);
        if (!imported)
            return false;
    }
    FitPaintBox(v, kCurveCols, kCurveRows, kCurveDpi / 72.0);
    fx.canvas.SetSize({v.PaintBoxWidth, v.PaintBoxHeight});
    v.DrawEngine.DrawCells(0, 0, kCurveCols, 24);
    return true;
}

// The key the import read must not spell other tests' notes.
void ForgetImportedKey() { std::fill(std::begin(KeyAccidentals), std::end(KeyAccidentals), int8_t{0}); }

// A tie or slur as the drawing engine fills it: a polygon of many points.
bool IsCurveCall(const TCanvasCall& call) {
    return call.Op == TCanvasOp::Polygon && call.Brush.Style == bsSolid && call.Points.size() >= 8;
}

// The content of each page of a PDF file, as qpdf writes it uncompressed.
std::vector<std::string> PdfPageContents(const std::string& pdf, const tqtest::TempDir& dir) {
    const std::string qdf = (dir / "contents_qdf.pdf").string();
    if (std::system(("qpdf --qdf --object-streams=disable '" + pdf + "' '" + qdf + "'").c_str()) != 0)
        return {};
    std::ifstream in(qdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "%% Contents for page ";
    std::vector<std::string> pages;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const std::size_t from = text.find("stream", at), to = text.find("endstream", from);
        if (to == std::string::npos)
            return {};
        pages.push_back(text.substr(from + 6, to - from - 6));
    }
    return pages;
}

// A recorded curve call's shape alone, moved near the corner of a sheet just
// its size, filled as the screen fills it and printed into a PDF file read
// back at kCurveDpi: d counts the pixels where the two differ by more than a
// pixel. The pictures go where the test pages are wanted, under `name`.
void PrintedAgainstScreen(const TCanvasCall& call, const std::string& name, const tqtest::TempDir& dir,
                          TDifference& d) {
    constexpr int kDpi = kCurveDpi, kEdge = 24;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const TPoint& p : call.Points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    std::vector<TPoint> shape;
    for (const TPoint& p : call.Points)
        shape.push_back({p.x - x0 + kEdge, p.y - y0 + kEdge});
    // The curves a PDF page is given in place of the pixels, moved alike.
    TOutline outline = call.Outline;
    auto move = [&](TPointF& p) {
        p.x += kEdge - x0;
        p.y += kEdge - y0;
    };
    move(outline.From);
    for (TOutlineStep& step : outline.Steps) {
        move(step.C1);
        move(step.C2);
        move(step.To);
    }
    for (std::vector<TPoint>& part : outline.Pixels)
        for (TPoint& p : part)
            p = {p.x - x0 + kEdge, p.y - y0 + kEdge};
    auto fill = [&](TCanvas& c) {
        c.Pen = call.Pen;
        c.Brush = call.Brush;
        c.FillShape(shape, outline);
    };
    const QSizeF inches((x1 - x0 + 2 * kEdge) / double(kDpi), (y1 - y0 + 2 * kEdge) / double(kDpi));
    const std::string pdf = (dir / (name + ".pdf")).string();
    {
        TQPrinterCanvas printer(kDpi);
        printer.SetPdfFile(pdf);
        printer.Printer().setFullPage(true);
        printer.Printer().setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch, QString(),
                                                              QPageSize::ExactMatch),
                                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        ASSERT_TRUE(printer.BeginDoc());
        fill(printer);
        ASSERT_TRUE(printer.EndDoc());
    }
    const std::string png = (dir / name).string();
    ASSERT_EQ(std::system(("pdftoppm -r 1200 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
    const QImage printed = QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(printed.isNull());
    QImage screen(printed.size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        TQtCanvas canvas(&screen);
        fill(canvas);
        canvas.End();
    }
    tqtest::SavePngIfWanted(printed, name);
    QImage picture;
    d = Compare(screen, printed, &picture, 250);
    tqtest::SavePngIfWanted(picture, name + "_difference");
}

} // namespace

TEST(PrintedShapes, EveryCurveIsInkedWhereTheScreenInksIt) {
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    TMusicFonts fonts(true, true);
    TViewFixture fx(kCurveCols, kCurveRows);
    const bool drawn = DrawFirstTwoSystemsOfImportedSong(fx);
    ForgetImportedKey();
    if (!drawn)
        GTEST_SKIP() << "the openmsx songs are not installed";
    tqtest::TempDir dir;
    int curves = 0;
    for (const TCanvasCall& call : fx.canvas.Calls()) {
        if (!IsCurveCall(call))
            continue;
        const std::string name = "printed_curve_" + std::to_string(++curves);
        SCOPED_TRACE(name);
        TDifference d;
        PrintedAgainstScreen(call, name, dir, d);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(d.count, 0) << "printed, the curve differs from the screen's by more than 1 px: " << d.Where();
    }
    EXPECT_GE(curves, 8) << "the first two systems' ties and slurs";
}

// The ties of chords, a fifth of a space thick however long they run and
// bent only as deep as the staff lets them: short and long, shallow and deep,
// up and down, from whole pixels and from between them. Printed, each is
// inked where the screen inks it, its thin ends too. The curves through a
// thin tie's samples passed 0.76 px outside the screen's edge once the
// printer put their points on whole pixels, and at a thin end they ran on
// into the columns where the screen's pixel rows of the tip hold no ink.
TEST(PrintedShapes, ThinTiesAreInkedWhereTheScreenInksThem) {
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    TMusicFonts fonts(true, true);
    TViewFixture fx(kCurveCols, kCurveRows);
    TMainControl& v = fx.view;
    FitPaintBox(v, kCurveCols, kCurveRows, kCurveDpi / 72.0);
    fx.canvas.SetSize({v.PaintBoxWidth, v.PaintBoxHeight});
    const float W = static_cast<float>(v.GetCellWidth()), space = 0.25f * static_cast<float>(v.GetCellHeight());
    struct TTie {
        int cols;    // the columns it spans
        float depth; // in spaces
        int direction; // 1 up, -1 down
        float from;  // the start's fraction of a pixel
    };
    const TTie ties[] = {
        {2, 0.5f, 1, 0.0f},    {5, 1.0f, -1, 0.75f},  {9, 0.75f, 1, 0.5f},   {14, 1.5f, -1, 0.25f},
        {20, 0.75f, 1, 0.25f}, {20, 1.25f, -1, 0.5f}, {30, 1.0f, 1, 0.0f},   {30, 0.5f, -1, 0.75f},
        {40, 1.5f, 1, 0.5f},   {40, 0.75f, -1, 0.25f}, {55, 1.25f, 1, 0.75f}, {55, 1.0f, -1, 0.0f},
    };
    float y = 3.0f * space;
    for (const TTie& tie : ties) {
        float x2 = 2.0f * W + static_cast<float>(tie.cols) * W, y2 = y + tie.from;
        DrawSlurCrescent(&v.DrawEngine, 2.0f * W + tie.from, y + tie.from, x2, y2, tie.cols, TCell{}, 0,
                         tie.direction, BendForDepth(tie.depth * space));
        y += 3.0f * space;
    }
    tqtest::TempDir dir;
    int curves = 0;
    for (const TCanvasCall& call : fx.canvas.Calls()) {
        if (!IsCurveCall(call))
            continue;
        const std::string name = "printed_thin_tie_" + std::to_string(++curves);
        SCOPED_TRACE(name);
        TDifference d;
        PrintedAgainstScreen(call, name, dir, d);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(d.count, 0) << "printed, the tie differs from the screen's by more than 1 px: " << d.Where();
    }
    EXPECT_EQ(curves, static_cast<int>(std::size(ties)));
}

// Ties and slurs go into a PDF file as curves, not as the outlines of their
// pixel rows: every page of the imported song exported as a PDF (Save as
// Image with a .pdf name) and read back by qpdf holds no filled path of many
// straight steps and no curves (a curve's pixel rows take dozens), and its
// first page holds a filled path of Bezier curves (two an edge at least) for
// each tie and slur of the first two systems.
TEST(PrintedShapes, TiesAndSlursAreCurvesInAnExportedPdf) {
    if (std::system("qpdf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    TMusicFonts fonts(true, true);
    TViewFixture fx(kCurveCols, kCurveRows);
    if (!DrawFirstTwoSystemsOfImportedSong(fx)) {
        ForgetImportedKey();
        GTEST_SKIP() << "the openmsx songs are not installed";
    }
    const auto calls = fx.canvas.Calls();
    const auto ties = std::count_if(calls.begin(), calls.end(), IsCurveCall);
    ASSERT_GE(ties, 8) << "the first two systems' ties and slurs";
    tqtest::TempDir dir;
    const std::string pdf = (dir / "song.pdf").string();
    TExportOptions options;
    options.InColor = true;
    options.Range = erAllPages;
    const auto written = ExportImages(fx.view, pdf, options);
    ForgetImportedKey();
    ASSERT_EQ(written, std::vector<std::string>{pdf});
    // Each page's content: its filled paths, with their curves and straight steps.
    int pages = 0;
    for (const std::string& page : PdfPageContents(pdf, dir)) {
        ++pages;
        std::istringstream content(page);
        int curves = 0, lines = 0, curvePaths = 0, strips = 0;
        for (std::string token; content >> token;) {
            if (token == "c") {
                ++curves;
            } else if (token == "l") {
                ++lines;
            } else if (token == "f" || token == "f*" || token == "B" || token == "B*" || token == "S" || token == "n") {
                const bool filled = token == "f" || token == "f*";
                curvePaths += filled && curves >= 4;
                strips += filled && curves == 0 && lines >= 20;
                curves = lines = 0;
            }
        }
        SCOPED_TRACE("page " + std::to_string(pages));
        EXPECT_EQ(strips, 0) << "filled paths of many straight steps: curves written as their pixel rows";
        if (pages == 1) {
            EXPECT_GE(curvePaths, ties) << "a path of curves for each tie and slur";
        }
    }
    EXPECT_GE(pages, 2);
}

// A run of fills in one colour sets the colour once: the Western page
// exported as a PDF file (Save as Image with a .pdf name) and read back
// with qpdf; wherever a fill follows a fill with nothing else painted
// between them (staff lines, stems, bar lines, beams, one after another),
// the colour is not set again to the colour the fill before was made in.
// (Each fill set its colour again: the painter's own fills set the colour
// before the fill and the one before back after it.) The page's white and
// black both still reach their fills.
TEST(PrintedShapes, AFillOfTheColourInForceDoesNotSetItAgain) {
    if (std::system("qpdf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    TMusicFonts fonts(true, true);
    TViewFixture fx(kWestCols, kWestRows);
    BuildWestPage(fx);
    tqtest::TempDir dir;
    const std::string pdf = (dir / "west.pdf").string();
    TExportOptions options;
    options.InColor = true;
    options.Range = erAllPages;
    ASSERT_EQ(ExportImages(fx.view, pdf, options), std::vector<std::string>{pdf});
    const std::vector<std::string> pages = PdfPageContents(pdf, dir);
    ASSERT_FALSE(pages.empty());
    std::istringstream content(pages.front());
    std::vector<std::string> operands;
    std::vector<std::string> saved; // the fill colours of the states saved by q
    std::string colour = "0 0 0", lastFill;
    bool afterFill = false, setAgain = false;
    int runs = 0, again = 0;
    std::set<std::string> filledIn;
    for (std::string token; content >> token;) {
        if (!std::isalpha(static_cast<unsigned char>(token[0])) && token != "'" && token != "\"") {
            operands.push_back(token);
            continue;
        }
        if (token == "q") {
            saved.push_back(colour);
        } else if (token == "Q") {
            if (!saved.empty()) {
                colour = saved.back();
                saved.pop_back();
            }
            afterFill = false;
        } else if (token == "scn" || token == "sc" || token == "rg" || token == "g") {
            std::string set;
            for (const std::string& o : operands)
                set += (set.empty() ? "" : " ") + o;
            colour = set;
            setAgain = setAgain || (afterFill && colour == lastFill);
        } else if (token == "f" || token == "f*") {
            runs += afterFill;
            again += afterFill && setAgain;
            lastFill = colour;
            filledIn.insert(colour);
            afterFill = true;
            setAgain = false;
        } else if (token == "S" || token == "s" || token == "B" || token == "B*" || token == "b" || token == "b*" ||
                   token == "BT" || token == "Do" || token == "sh" || token == "BI") {
            afterFill = false;
        }
        operands.clear();
    }
    EXPECT_GE(runs, 20) << "fills one after another: the staff lines, stems and bar lines";
    EXPECT_EQ(again, 0) << "of " << runs << " fills after a fill, " << again
                        << " set the colour the fill before was made in again";
    EXPECT_EQ(filledIn.count("1 1 1"), 1u) << "the page's white";
    EXPECT_EQ(filledIn.count("0 0 0"), 1u) << "the notes' black";
}

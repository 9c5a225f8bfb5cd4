// The same MIDI file imported again in one session gives the same score and
// the same pages: imported with ImportMIDIFile onto a page of the default
// size, saved, and its first page drawn on the screen at zoom 1 and 2 and
// printed; then imported again at once, after another file, and on a fresh
// view.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/modTQBinFile.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQImportTest.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

// What the user gets of an import: the score as saved, and its first page on
// the screen at zoom 1 and 2 and printed.
struct TImported {
    std::string saved;
    std::vector<QImage> pages;
};

class MidiImportAgain : public TImportTest {
protected:
    std::string Write(const std::string& name, const std::string& script) {
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(tqtest::WriteWithMido(dir_.path(), path, script));
        return path;
    }
    TImported Import(TViewFixture& fx, const std::string& path) {
        TMainControl& v = fx.view;
        SetDefaultPageGeometry(v);
        TMIDIReader reader;
        EXPECT_TRUE(reader.ImportMIDIFile(path)) << path;
        TImported out;
        const std::string saved = (dir_ / "saved.mus").string();
        EXPECT_TRUE(SaveBinaryScore(saved, &v, false));
        std::ifstream in(saved, std::ios::binary);
        out.saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (const TLook& look : kLooks) {
            v.OutputKind = look.kind;
            FitPaintBox(v, v.Cols, v.Rows, look.zoom);
            out.pages.push_back(TPageImage(v).image.copy());
        }
        v.OutputKind = 0;
        return out;
    }
    // The score the same, and each look's page the same to the pixel.
    static void ExpectSame(const TImported& first, const TImported& again, const char* when) {
        EXPECT_TRUE(first.saved == again.saved) << when << ": the saved score differs";
        ASSERT_EQ(first.pages.size(), again.pages.size());
        for (std::size_t k = 0; k < first.pages.size(); ++k) {
            const QImage& a = first.pages[k];
            const QImage& b = again.pages[k];
            ASSERT_EQ(a.size(), b.size()) << when << ", " << kLooks[k].name;
            int differ = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    differ += a.pixel(x, y) != b.pixel(x, y);
            EXPECT_EQ(differ, 0) << when << ", " << kLooks[k].name << ": pixels that differ";
        }
    }

    struct TLook {
        const char* name;
        int kind;
        double zoom;
    };
    static constexpr TLook kLooks[] = {{"zoom 1", 0, 1.0}, {"zoom 2", 0, 2.0}, {"printed", 1, 2.55}};

    tqtest::TempDir dir_;
};

// A note held from the first beat to the third under a note struck on the
// second and held to the fourth (a chord that ties its new note on), and a
// tempo mark over the staff. The first drawing of the page at zoom 2 in the
// session drew the tempo mark's head 1/32 pixel further left than every
// later one: the outline of the music font's glyph came from a face the text
// engine shares, whose hinter kept state from what it drew before.
TEST_F(MidiImportAgain, TheSameFileGivesTheSameScoreAndPages) {
    const std::string tie = Write("tie.mid", "note(0, 0, 67, 0, 2)\nnote(0, 0, 60, 1, 2)\nnote(0, 0, 65, 3, 1)\n");
    const std::string other = Write("other.mid", "note(0, 0, 62, 0, 0.5)\nnote(0, 0, 69, 0, 0.5)\n"
                                                 "note(0, 0, 64, 0.5, 0.5)\nnote(0, 0, 72, 0.5, 1)\n"
                                                 "note(0, 0, 65, 1, 0.5)\nnote(0, 0, 67, 1.5, 0.5)\n"
                                                 "note(0, 0, 69, 2, 2)\n");
    auto fx = std::make_unique<TViewFixture>(60, 40);
    const TImported first = Import(*fx, tie);
    ExpectSame(first, Import(*fx, tie), "imported again");
    Import(*fx, other);
    ExpectSame(first, Import(*fx, tie), "imported again after another file");
    fx.reset();
    fx = std::make_unique<TViewFixture>(60, 40);
    ExpectSame(first, Import(*fx, tie), "imported on a fresh view");
}

} // namespace

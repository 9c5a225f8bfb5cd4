// Imported Western pages as an engraver reads them: a file written with
// python3-mido is imported onto a page of the default size, and the drawn
// ink is measured on screen and on the printed page (300 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"

namespace {

class ImportedEngraving : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_.loaded());
        SetMessageBoxes(&boxes_);
        MIDIImportHooks() = {};
        frmPlay = &play_;
    }
    void TearDown() override {
        frmPlay = nullptr;
        SetMessageBoxes(nullptr);
    }
    bool Import(const std::string& script) {
        const std::string path = (dir_ / "piece.mid").string();
        if (!tqtest::WriteWithMido(dir_.path(), path, script))
            return false;
        TMainView& v = fx_->view;
        SetDefaultPageGeometry(v);
        TMIDIReader reader;
        return reader.ImportMIDIFile(path);
    }

    TMusicFonts fonts_{true, true};
    TMessageRecorder boxes_;
    TPlayState play_;
    tqtest::TempDir dir_;
    std::unique_ptr<TViewFixture> fx_ = std::make_unique<TViewFixture>(60, 40);
};

// The box of the ink of the items `take` accepts (empty when none).
template <class Take>
QRect InkBox(const TInkProbe& probe, Take take) {
    QRect box;
    for (const TInkItem& it : probe.Items())
        if (take(it))
            box |= it.box;
    return box;
}

// The rows of page 0 that start a staff, top to bottom.
std::vector<int> StaffRows(TMainView& v) {
    std::vector<int> rows;
    for (int r = 0; r < v.Rows; ++r)
        if (IsClefCell(v.PageSets[0][0][static_cast<size_t>(r)][0]))
            rows.push_back(r);
    return rows;
}

} // namespace

// On the first system the clef, the key signature and the time signature
// stand one after the other, each clear of the next, on both staves, on the
// screen and on the printed page, in every key: the flat of D minor stood in
// the "C", the sharp of G major in the "3" of the bass staff.
TEST_F(ImportedEngraving, ClefKeyAndTimeStandApart) {
    const char* const keys[] = {"C", "G", "D", "A", "E", "B", "F#", "C#", "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
    const int count[] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        const bool triple = k % 2 == 1;
        SCOPED_TRACE(std::string(keys[k]) + (triple ? " in 3/4" : " in 4/4"));
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='") + keys[k] + "'))\n" +
                           "at(0, 0, mido.MetaMessage('time_signature', numerator=" + (triple ? "3" : "4") +
                           ", denominator=4))\n"
                           "for i in range(12):\n"
                           "    note(0, 0, 72 + (i % 3), i, 1)\n"
                           "    note(1, 1, 48 - (i % 3), i, 1)\n"));
        TMainView& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind ? "printed" : "screen");
            v.OutputKind = kind;
            FitPaintBox(v, v.Cols, v.Rows, kind ? 2.55 : 1.0);
            const TInkProbe probe(v);
            const double space = v.GetCellHeight() / 4.0;
            for (int row : rows) {
                auto sign = [](const TInkItem& it) { return it.what == "text \"b\"" || it.what == "text \"#\""; };
                const QRect clef = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == 0 && it.kind == TInkClass::Mark && !sign(it);
                });
                const QRect key = InkBox(probe, [&](const TInkItem& it) { return it.row == row && it.col == 0 && sign(it); });
                int meterCol = -1;
                for (int c = 1; c < v.Cols && meterCol < 0; ++c)
                    if (v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c)].cellType == ctTimeSig)
                        meterCol = c;
                ASSERT_GT(meterCol, 0);
                const QRect meter = InkBox(probe, [&](const TInkItem& it) { return it.row == row && it.col == meterCol; });
                const QRect music = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col > meterCol && it.kind == TInkClass::Mark;
                });
                ASSERT_FALSE(clef.isEmpty());
                ASSERT_FALSE(meter.isEmpty());
                const QRect before = count[k] ? key : clef;
                if (count[k]) {
                    EXPECT_GE((key.left() - clef.right() - 1) / space, 0.25) << "key into the clef";
                }
                EXPECT_GE((meter.left() - before.right() - 1) / space, count[k] ? 0.75 : 0.4)
                    << "time signature at " << meter.left() << " after the " << (count[k] ? "key" : "clef") << " at "
                    << before.right() << ", row " << row;
                EXPECT_GE((music.left() - meter.right() - 1) / space, 0.75) << "first note into the time signature";
            }
        }
        v.OutputKind = 0;
    }
}


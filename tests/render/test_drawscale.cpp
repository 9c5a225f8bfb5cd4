// The drawing's scale: the page's units in device pixels at the zoom, the size
// factor of a reduced-size staff and the printer's scale.
#include <gtest/gtest.h>

#include "model/modTQUndo.h"
#include "render/modTQMainView.h"

namespace {

// A view with the default page (15 x 30 cells, margins 60, 30, 50, 40) as the
// current score.
class DrawScale : public ::testing::Test {
protected:
    void SetUp() override {
        frmMainTQ = &view;
        ASSERT_TRUE(view.CalcPageGrid());
        ASSERT_TRUE(view.AllocatePage(0, 0, true, 0, 0));
    }
    void TearDown() override { frmMainTQ = previous; }

    TMainScore* previous = frmMainTQ;
    TMainView view;
};

} // namespace

TEST_F(DrawScale, ZoomSizeFactorsAndPrinting) {
    view.Zoom = 1.1;
    EXPECT_EQ(view.GetCellWidth(), 17); // 16.5 rounds up
    EXPECT_EQ(view.GetCellHeight(), 33);
    EXPECT_EQ(view.GetLeftMargin(), 66);
    EXPECT_EQ(view.GetTopMargin(), 55);
    view.DrawSizeFactor = 0.7f;
    EXPECT_EQ(view.GetCellHeight(), 23); // 23.1
    EXPECT_EQ(view.GetCellHeightAt(1.0f), 33);
    view.VerticalRate = 1.5f;
    EXPECT_EQ(view.GetCellHeight(), 35); // 34.65
    EXPECT_EQ(view.GetCellWidth(), 17);  // columns keep their width

    view.PrintZoom = 4.0f;
    EXPECT_FLOAT_EQ(view.GetDrawScale(), 16.5f); // on screen: DrawUnit 15 x zoom
    view.Printing = true;
    EXPECT_FLOAT_EQ(view.GetDrawScale(), 60.0f); // while printing: the printer's scale
}

TEST_F(DrawScale, ThePaintBoxTakesThePageSizeInPixels) {
    view.Zoom = 1.5;
    ASSERT_TRUE(view.CalcPageGrid());
    // columns: round(15 x 1.5) = 23 px x 60 + 90 x 1.5; rows: 45 px x 40 + 90 x 1.5
    EXPECT_EQ(view.PaintBoxWidth, 23 * 60 + 135);
    EXPECT_EQ(view.PaintBoxHeight, 45 * 40 + 135);
    EXPECT_EQ(view.PaintBoxWidth, view.GetPageWidthPx());
    EXPECT_EQ(view.PaintBoxHeight, view.GetPageHeightPx());
}

TEST_F(DrawScale, GridSpansFollowTheCurrentCellSize) {
    view.Zoom = 2.0;
    EXPECT_EQ(ColsToPixels(3), 90);
    EXPECT_EQ(ColSpanToPixels(1, 2), 90);
    EXPECT_EQ(RowsToPixels(2), 120);
    EXPECT_EQ(RowSpanToPixels(-1, 3), 120);
    view.DrawSizeFactor = 0.7f;
    EXPECT_EQ(RowsToPixels(1), 42);
}

TEST_F(DrawScale, ACellPutBackByUndoDropsTheStretchedRowHeight) {
    Undo.ClearUndoFiles();
    view.SelCol0 = view.SelCol1 = 1;
    view.SelRow0 = view.SelRow1 = 1;
    Undo.SaveUndo();
    view.PageSets[0][0][1][1].Note = '5';
    view.VerticalRate = 1.5f;
    Undo.UndoStep();
    EXPECT_NE(view.PageSets[0][0][1][1].Note, '5');
    EXPECT_FLOAT_EQ(view.VerticalRate, 1.0f);
    EXPECT_EQ(view.GetCellHeight(), 30);
    Undo.ClearUndoFiles();
}

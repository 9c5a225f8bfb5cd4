// Page geometry and grid allocation of the current score.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "tests/support/TQScoreFixture.h"

namespace {

// Holds the nine values CalcPageGrid writes, so one defaulted == checks them all at once.
struct Geometry {
    int pageW, pageH, printW, printH, cellW, cellH, drawUnit, cols, rows;
    bool operator==(const Geometry&) const = default;
};

Geometry GeometryOf(const TMainScore& s) {
    return {s.PageWidthUnits, s.PageHeightUnits, s.PrintableWidth, s.PrintableHeight, s.CellWidth,
            s.CellHeight,     s.DrawUnit,        s.Cols,           s.Rows};
}

// Paper size in inches, margins and cell width in page units.
void SetPage(TMainScore& s, float paperW, float paperH, int left, int right, int top, int bottom, int cellW) {
    s.PaperWidth = paperW;
    s.PaperHeight = paperH;
    s.LeftMargin = left;
    s.RightMargin = right;
    s.TopMargin = top;
    s.BottomMargin = bottom;
    s.CellWidth = cellW;
}

} // namespace

TEST(PageGrid, PaperMarginsAndCellWidthGiveTheGrid) {
    struct Case {
        float paperW, paperH;
        int left, right, top, bottom, cellW;
        Geometry expected;
    };
    // Letter traced: height is round(1000 x 11 / 8.5) = 1294, and the printable area is 1000 - 60
    // - 30 = 910 by 1294 - 50 - 40 = 1204. Cell height is 2 x 15 = 30, giving 910 / 15 = 60
    // columns and 1204 / 30 = 40 rows, both rounded down. DrawUnit equals the cell width.
    const Case cases[] = {
        // the defaults: US Letter, margins 60/30/50/40, cell 15 x 30
        {8.5f, 11.0f, 60, 30, 50, 40, 15, {1000, 1294, 910, 1204, 15, 30, 15, 60, 40}},
        // A4: round(1000 x 8.27 / 8.5) = 973, height round(973 x 11.69 / 8.27) = 1375
        {8.27f, 11.69f, 60, 30, 50, 40, 15, {973, 1375, 883, 1285, 15, 30, 15, 58, 42}},
        // landscape Letter, cell 20
        {11.0f, 8.5f, 0, 0, 0, 0, 20, {1294, 1000, 1294, 1000, 20, 40, 20, 64, 25}},
        // exactly one column and one row
        {8.5f, 11.0f, 0, 990, 0, 1274, 10, {1000, 1294, 10, 20, 10, 20, 10, 1, 1}},
    };
    for (const Case& k : cases) {
        TMainScore s;
        SetPage(s, k.paperW, k.paperH, k.left, k.right, k.top, k.bottom, k.cellW);
        s.CellHeight = 77; // a stored height is replaced by twice the width
        EXPECT_TRUE(s.CalcPageGrid()) << k.paperW << "x" << k.paperH;
        EXPECT_EQ(GeometryOf(s), k.expected) << k.paperW << "x" << k.paperH;
    }
}

// Each case starts from the default grid built by a first CalcPageGrid. A refused call returns
// false, leaves every grid value as it was and never calls OnPageResized.
TEST(PageGrid, SizesThatLeaveNoColumnOrRowAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        float paperW, paperH;
        int left, right, top, bottom, cellW;
    };
    // Less than a cell: 1000 - 60 - 930 leaves 10 units against a cell of 15. Less than a row:
    // 1294 - 50 - 1220 leaves 24 units against a row of 30.
    const Case cases[] = {
        {"margins wider than the page", 8.5f, 11.0f, 600, 500, 50, 40, 15},
        {"margins leave less than a cell", 8.5f, 11.0f, 60, 930, 50, 40, 15},
        {"margins taller than the page", 8.5f, 11.0f, 60, 30, 1000, 300, 15},
        {"less than one row", 8.5f, 11.0f, 60, 30, 50, 1220, 15},
        {"cell wider than the page", 8.5f, 11.0f, 60, 30, 50, 40, 2000},
        {"cell width 0", 8.5f, 11.0f, 60, 30, 50, 40, 0},
        {"negative cell width", 8.5f, 11.0f, 60, 30, 50, 40, -15},
        {"paper width 0", 0.0f, 11.0f, 0, 0, 0, 0, 15},
        {"negative paper height", 8.5f, -11.0f, 0, 0, 0, 0, 15},
        {"no paper size at all", std::nanf(""), 11.0f, 0, 0, 0, 0, 15},
        {"endless paper", 1e30f, 11.0f, 0, 0, 0, 0, 15},
    };
    for (const Case& k : cases) {
        TMainScore s;
        ASSERT_TRUE(s.CalcPageGrid());
        const Geometry before = GeometryOf(s);
        int resized = 0;
        s.OnPageResized = [&resized] { ++resized; };
        SetPage(s, k.paperW, k.paperH, k.left, k.right, k.top, k.bottom, k.cellW);
        EXPECT_FALSE(s.CalcPageGrid()) << k.what;
        // SetPage wrote the bad width straight into CellWidth, and a refused call does not put it
        // back, so it is restored before comparing.
        s.CellWidth = before.cellW;
        EXPECT_EQ(GeometryOf(s), before) << k.what;
        EXPECT_EQ(resized, 0) << k.what;
    }
}

// One successful CalcPageGrid calls OnPageResized exactly once.
TEST(PageGrid, TheWindowIsToldOfEachNewPageSize) {
    TMainScore s;
    int resized = 0;
    s.OnPageResized = [&resized] { ++resized; };
    ASSERT_TRUE(s.CalcPageGrid());
    EXPECT_EQ(resized, 1);
}

// A grid of 6 columns and 3 rows gives each page 4 rows of 7 cells, one more of each than the grid
// counts.
TEST(GridAllocation, PagesCreatedOnTheWayGetTheWholeGrid) {
    TScoreFixture fx(6, 3, 1);
    TMainScore& s = fx.Score();
    s.PageSets[0][0][1][2].Note = '5';
    // With CurLayer 0, layer -1 fills layer 0. Asking for page 3 also creates pages 1 and 2 on the
    // way, each filled with default cells.
    ASSERT_TRUE(s.AllocatePage(-1, 3, true, 0, 0));
    ASSERT_EQ(s.PageSets[0].size(), 4u);
    for (int p = 1; p <= 3; ++p) {
        ASSERT_EQ(s.PageSets[0][p].size(), 4u) << p;
        for (const TCellRow& row : s.PageSets[0][p]) {
            ASSERT_EQ(row.size(), 7u) << p;
            for (const TCell& cell : row)
                EXPECT_EQ(cell, TCell()) << p;
        }
        TCell cell;
        // Column 5 and row 2 are the last inside the grid, so GetCell must reach them on every new
        // page.
        EXPECT_TRUE(GetCell(cell, 5, 2, 0, p)) << p;
    }
    EXPECT_EQ(s.PageSets[0][0][1][2].Note, '5'); // pages before are left alone
    EXPECT_TRUE(s.PageSets[1].empty());

    CurLayer = 1;
    // With CurLayer 1, asking for page 1 creates layer 1 pages 0 and 1.
    ASSERT_TRUE(s.AllocateCurrentLayerPage(1, true, 0, 0));
    EXPECT_EQ(s.PageSets[1].size(), 2u);
    EXPECT_EQ(s.PageSets[1][0].size(), 4u);

    // Layers 2 and -2 and page -1 are refused, and the refusal leaves layer 0 at its 4 pages.
    for (auto [layer, page] : std::vector<std::pair<int, int>>{{2, 0}, {-2, 0}, {0, -1}}) {
        EXPECT_FALSE(s.AllocatePage(layer, page, true, 0, 0)) << layer << "," << page;
    }
    EXPECT_EQ(s.PageSets[0].size(), 4u);
}

TEST(GridAllocation, KeepingABlockAfterTheGridChanged) {
    TScoreFixture fx(8, 6, 1);
    TMainScore& s = fx.Score();
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c <= 8; ++c)
            s.PageSets[0][0][r][c].Note = 100 + r * 10 + c;

    // The grid grows by two columns and shrinks by one row.
    s.Cols = 10;
    s.Rows = 5;
    // Keeping 2 rows and 3 columns preserves the cells with r < 2 and c < 3. Every other cell in
    // columns 0 to 9, on all 6 rows, reads Note 32, and the old seventh row is gone.
    ASSERT_TRUE(s.AllocatePage(0, 0, false, 2, 3));
    const TPage& page = s.PageSets[0][0];
    ASSERT_EQ(page.size(), 6u);
    for (int r = 0; r <= 5; ++r) {
        ASSERT_EQ(page[r].size(), 11u);
        for (int c = 0; c < 10; ++c) {
            const bool kept = r < 2 && c < 3;
            EXPECT_EQ(page[r][c].Note, kept ? 100 + r * 10 + c : 32) << c << "," << r;
        }
        EXPECT_EQ(page[r][10], TCell()) << r; // the new spare column holds empty cells
    }

    // clearAll empties everything, whatever is asked to be kept.
    s.PageSets[0][0][0][0].Note = '1';
    ASSERT_TRUE(s.AllocatePage(0, 0, true, 5, 5));
    EXPECT_EQ(s.PageSets[0][0][0][0].Note, 32);
}

// HasJianpuPage asks about CurPage, and HasJianpuPageAt about the page it is given. Both need a
// layer 1 page of the grid's shape.
TEST(JianpuTwin, LayerOnePagesOfTheGridShape) {
    TScoreFixture fx(4, 3, 3);
    TMainScore& s = fx.Score();
    EXPECT_FALSE(s.HasJianpuPage()); // layer 1 holds nothing
    EXPECT_FALSE(s.HasJianpuPageAt(0));

    s.AllocatePage(1, 1, true, 0, 0); // layer 1: pages 0 and 1
    s.CurPage = 1;
    EXPECT_TRUE(s.HasJianpuPage());
    EXPECT_TRUE(s.HasJianpuPageAt(0));
    EXPECT_TRUE(s.HasJianpuPageAt(1));
    EXPECT_FALSE(s.HasJianpuPageAt(2));
    // A negative page number is answered false, not indexed.
    EXPECT_FALSE(s.HasJianpuPageAt(-1));
    s.CurPage = 2;
    EXPECT_FALSE(s.HasJianpuPage()); // no twin of the current page
    s.CurPage = -1;
    EXPECT_FALSE(s.HasJianpuPage());

    s.CurPage = 0;
    s.PageSets[1][0].pop_back(); // a page of another shape
    EXPECT_FALSE(s.HasJianpuPage());
    EXPECT_FALSE(s.HasJianpuPageAt(0));

    // Layer 1 now has 4 pages against layer 0's 3, which makes HasJianpuPage false even for page
    // 1. HasJianpuPageAt(1) still checks just that one page.
    s.AllocatePage(1, 3, true, 0, 0); // more twins than pages
    s.CurPage = 1;
    EXPECT_FALSE(s.HasJianpuPage());
    EXPECT_TRUE(s.HasJianpuPageAt(1));
}

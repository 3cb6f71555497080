// Tests of the grid: fixed cells, selection, clip text, selection text, sizes and scrolling.
#include "ui/Grid.h"
#include "QtTestApp.h"
#include "ui/ClassicLook.h"
#include "ui/GridModel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace tollmark;

namespace {
// A log-window-like grid: 6 columns, title row and number column, rows filled "r<row>c<col>".
struct QtFirst
{
    QtFirst() { qtTestApp(); }
};

struct GridFixture : ::testing::Test, QtFirst
{
    GridFixture()
    {
        grid.resize(400, 300);
        grid.setCols(6);
        grid.setRows(21);
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.cols(); ++c)
                grid.setTextMatrix(r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    Grid grid;
};
} // namespace

TEST_F(GridFixture, ClipJoinsCellsWithTabsAndRowsWithCarriageReturns)
{
    grid.setSelection(2, 1, 3, 2);
    EXPECT_EQ(grid.clip(), "r2c1\tr2c2\rr3c1\tr3c2");
    // Start and end may be given in either order.
    grid.setSelection(4, 3, 2, 2);
    EXPECT_EQ(grid.selStartRow(), 2);
    EXPECT_EQ(grid.selEndRow(), 4);
    EXPECT_EQ(grid.clip(), "r2c2\tr2c3\rr3c2\tr3c3\rr4c2\tr4c3");
    grid.setRow(5);
    grid.setCol(4);
    EXPECT_EQ(grid.clip(), "r5c4");
    EXPECT_EQ(grid.text(), "r5c4");
}

TEST_F(GridFixture, SelectionTextFillsTheWholeSelectionOnly)
{
    // As the log window clears its grid: everything but the title row and number column.
    grid.setSelection(1, 1, grid.rows() - 1, grid.cols() - 1);
    grid.setSelectionText("");
    grid.setSelection(1, 1, 1, 1);
    EXPECT_EQ(grid.textMatrix(1, 1), "");
    EXPECT_EQ(grid.textMatrix(20, 5), "");
    EXPECT_EQ(grid.textMatrix(0, 3), "r0c3");
    EXPECT_EQ(grid.textMatrix(7, 0), "r7c0");
    grid.setSelection(2, 2, 3, 3);
    grid.setSelectionText("x");
    EXPECT_EQ(grid.clip(), "x\tx\rx\tx");
    EXPECT_EQ(grid.textMatrix(4, 2), "");
}

TEST_F(GridFixture, SettingTheClipSpreadsItOverTheSelection)
{
    grid.setSelection(2, 1, 3, 2);
    grid.setClip("a\tb\tignored\r\nc");
    EXPECT_EQ(grid.clip(), "a\tb\rc\tr3c2");
    EXPECT_EQ(grid.textMatrix(2, 3), "r2c3");
}

TEST_F(GridFixture, FixedCellsAreTheHeadersAndStayOutOfTheSelection)
{
    GridModel *m = grid.gridModel();
    EXPECT_EQ(m->rowCount(), 20);
    EXPECT_EQ(m->columnCount(), 5);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "r0c1");
    EXPECT_EQ(m->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "r3c0");
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "r1c1");
    grid.setSelection(0, 0, 2, 2);
    EXPECT_EQ(grid.selStartRow(), 1);
    EXPECT_EQ(grid.selStartCol(), 1);
    grid.setRow(0);
    EXPECT_EQ(grid.row(), 1);
    grid.setRow(500);
    EXPECT_EQ(grid.row(), 20);
    // Outside the grid nothing is stored and nothing breaks.
    grid.setTextMatrix(21, 1, "beyond");
    grid.setTextMatrix(-1, 1, "before");
    EXPECT_EQ(grid.textMatrix(21, 1), "");
}

TEST_F(GridFixture, UserSelectionBecomesTheGridSelection)
{
    GridModel *m = grid.gridModel();
    grid.selectionModel()->setCurrentIndex(m->index(4, 1), QItemSelectionModel::NoUpdate);
    grid.selectionModel()->select(QItemSelection(m->index(2, 0), m->index(4, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.row(), 5);
    EXPECT_EQ(grid.col(), 2);
    EXPECT_EQ(grid.selStartRow(), 3);
    EXPECT_EQ(grid.selEndRow(), 5);
    EXPECT_EQ(grid.selStartCol(), 1);
    EXPECT_EQ(grid.selEndCol(), 2);
}

TEST_F(GridFixture, RowsKeepTextsAndSizesAreInTwips)
{
    grid.setRows(4);
    grid.setRows(30);
    EXPECT_EQ(grid.textMatrix(3, 5), "r3c5");
    EXPECT_EQ(grid.textMatrix(4, 5), "");
    const Twips t = screenTwips();
    grid.setColWidth(1, 2840);
    grid.setColWidth(0, 355);
    for (int r = 1; r < grid.rows(); ++r)
        grid.setRowHeight(r, 252);
    grid.setRowHeight(2, 405);
    grid.setRowHeight(0, 300);
    EXPECT_EQ(grid.rowHeight(2), 405);
    EXPECT_EQ(grid.rowHeight(3), t.fromPixels(t.toPixels(252)));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), t.toPixels(2840));
    EXPECT_EQ(grid.verticalHeader()->width(), t.toPixels(355));
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), t.toPixels(405));
    EXPECT_EQ(grid.verticalHeader()->sectionSize(5), t.toPixels(252));
    EXPECT_EQ(grid.colWidth(1), t.fromPixels(t.toPixels(2840)));
    EXPECT_EQ(grid.rowHeight(0), t.fromPixels(t.toPixels(300)));
    // Widths and heights survive a change of the row count; new rows take the default height.
    grid.setRows(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), t.toPixels(2840));
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), t.toPixels(405));
    EXPECT_EQ(grid.rowHeight(40), t.fromPixels(t.toPixels(255)));
}

TEST_F(GridFixture, RefusesAGridTooLargeToHold)
{
    EXPECT_FALSE(grid.setRows(2'000'000'000));
    EXPECT_EQ(grid.rows(), 21);
    EXPECT_EQ(grid.textMatrix(20, 5), "r20c5");
    EXPECT_TRUE(grid.setRows(100'001));
    EXPECT_EQ(grid.rows(), 100'001);
}

TEST_F(GridFixture, TopRowScrolls)
{
    grid.setRows(200);
    grid.show();
    EXPECT_EQ(grid.topRow(), 1);
    grid.setTopRow(150);
    EXPECT_EQ(grid.topRow(), 150);
    grid.setTopRow(1);
    EXPECT_EQ(grid.topRow(), 1);
    grid.hide();
}

TEST_F(GridFixture, CornerTitleIsDrawnLikeTheOtherTitles)
{
    // The corner cell is a title like any other, even though clicking it selects nothing.
    grid.setTextMatrix(0, 0, "#");
    grid.setTextMatrix(0, 1, "#");
    grid.show();
    const auto darkest = [](const QImage &image) {
        int value = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                value = std::min(value, qGray(image.pixel(x, y)));
        return value;
    };
    auto *corner = grid.findChild<QAbstractButton *>();
    ASSERT_NE(corner, nullptr);
    QHeaderView *titles = grid.horizontalHeader();
    const QRect first(titles->sectionViewportPosition(0), 0, titles->sectionSize(0),
                      titles->height());
    const QImage title = titles->viewport()->grab(first).toImage();
    EXPECT_EQ(darkest(corner->grab().toImage()), darkest(title));
    grid.hide();
}

namespace {
// Cells "s<row>c<col>" over `rows` rows, counting how often a text is asked for.
struct CountingCells : GridCells
{
    explicit CountingCells(int rows) : count(rows) {}
    int rows() const override { return count; }
    std::string cell(int row, int col) const override
    {
        ++asked;
        return "s" + std::to_string(row) + "c" + std::to_string(col);
    }
    int count;
    mutable long long asked = 0;
};
} // namespace

TEST_F(GridFixture, SourceRowsShowTheirCellsUnderTextsSetOverThem)
{
    constexpr int sourceRows = 200'000;
    auto cells = std::make_shared<CountingCells>(sourceRows);
    ASSERT_TRUE(grid.setRows(sourceRows + 21));
    grid.gridModel()->setSource(1, cells);
    GridModel *m = grid.gridModel();
    EXPECT_EQ(grid.textMatrix(1, 0), "s0c0");
    EXPECT_EQ(grid.textMatrix(sourceRows, 5), "s199999c5");
    EXPECT_EQ(grid.textMatrix(0, 3), "r0c3"); // the title row is no part of it
    // The source took the place of what its rows held ("r1c0" to "r20c5"); rows below it are
    // empty.
    EXPECT_EQ(grid.textMatrix(sourceRows + 1, 2), "");
    EXPECT_EQ(m->headerData(9, Qt::Vertical, Qt::DisplayRole).toString(), "s9c0");
    EXPECT_EQ(m->data(m->index(9, 0), Qt::DisplayRole).toString(), "s9c1");

    // Drawn, the grid asks for the cells on the screen, not for all of them.
    grid.show();
    grid.setTopRow(150'000);
    cells->asked = 0;
    grid.grab();
    EXPECT_GT(cells->asked, 0);
    EXPECT_LT(cells->asked, 2000);

    grid.setTextMatrix(5, 2, "own");
    EXPECT_EQ(grid.textMatrix(5, 2), "own");
    EXPECT_EQ(grid.textMatrix(5, 3), "s4c3");
    // A part of the rows emptied: those cells only.
    grid.setSelection(2, 1, 3, 2);
    grid.setSelectionText("");
    EXPECT_EQ(grid.clip(), "\t\r\t");
    EXPECT_EQ(grid.textMatrix(4, 1), "s3c1");
    // Every row emptied, as the log window clears its grid: numbers and titles stay.
    grid.setSelection(1, 1, grid.rows() - 1, grid.cols() - 1);
    grid.setSelectionText("");
    for (int r : {1, 5, 100'000, sourceRows, sourceRows + 20})
        for (int c = 1; c < 6; ++c)
            EXPECT_EQ(grid.textMatrix(r, c), "") << r << " " << c;
    EXPECT_EQ(grid.textMatrix(100'000, 0), "s99999c0");
    EXPECT_EQ(grid.textMatrix(0, 1), "r0c1");
    grid.setTextMatrix(7, 4, "again");
    EXPECT_EQ(grid.textMatrix(7, 4), "again");

    // A new source replaces the old one with whatever was set over it.
    grid.gridModel()->setSource(1, std::make_shared<CountingCells>(3));
    EXPECT_EQ(grid.textMatrix(3, 4), "s2c4");
    EXPECT_EQ(grid.textMatrix(7, 4), "");
    EXPECT_EQ(grid.textMatrix(5, 2), "");
    grid.setRows(3);
    EXPECT_EQ(grid.textMatrix(2, 1), "s1c1");
    EXPECT_EQ(grid.textMatrix(3, 1), "");
    grid.hide();
}

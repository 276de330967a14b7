// The grid over more rows than it shows, driven with the scroll bar, the wheel, keys and clicks:
// the table view holds only the rows in sight, while the scroll bar, the current row and its
// indicator, an open editor and the keys go by the rows of the dataset.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "controls_grid_fixture.h"
#include "data_feed_table.h"
#include "platform/controls/source_link.h"
#include "platform/data/data_source.h"

namespace tavrin::platform {
namespace {

constexpr int kRows = 200;

std::vector<QStringList> numberedRows(int count) {
    std::vector<QStringList> rows;
    for (int i = 0; i < count; ++i) rows.push_back({QString::number(i), QString::number(i * 10)});
    return rows;
}

class GridWindow : public testing::ShownGrid {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(showOn(numberedRows(kRows)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        page = grid.viewport()->height() / 18;
        ASSERT_GT(page, 3);
    }

    QScrollBar& bar() { return *grid.verticalScrollBar(); }
    // The text drawn in a cell of the view, by its place on the screen.
    QString shownAt(int screenRow, int column) {
        return grid.indexAt(QPoint(grid.columnViewportPosition(column) + 2, screenRow * 18 + 9))
            .data()
            .toString();
    }
    QString indicatorAt(int screenRow) {
        const int section = grid.verticalHeader()->logicalIndexAt(screenRow * 18 + 9);
        return grid.model()->headerData(section, Qt::Vertical).toString();
    }
    void wheel(int notches) {
        const QPoint at = grid.viewport()->rect().center();
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), {}, {0, -120 * notches},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }

    int page = 0;
};

TEST_F(GridWindow, TheViewHoldsAScreenOfRowsAndTheScrollBarAllOfThem) {
    EXPECT_LE(grid.model()->rowCount(), page + 1);
    EXPECT_LE(grid.verticalHeader()->count(), page + 1);
    EXPECT_EQ(grid.rowsModel()->rowCount(), kRows);
    EXPECT_EQ(bar().maximum(), kRows - page);
    EXPECT_EQ(bar().pageStep(), page);
    // The dataset stands on its last row: the last screen, with the indicator on its last row.
    EXPECT_EQ(bar().value(), kRows - page);
    EXPECT_EQ(grid.topRow(), kRows - page);
    EXPECT_EQ(shownAt(page - 1, 0), QString::number(kRows - 1));
    EXPECT_FALSE(indicatorAt(page - 1).isEmpty());
    EXPECT_TRUE(indicatorAt(page - 2).isEmpty());
    EXPECT_EQ(grid.currentCell().row(), kRows - 1);
}

TEST_F(GridWindow, TheScrollBarAndTheWheelShowOtherRowsAndLeaveTheCurrentRowWhereItIs) {
    const int indicatorWidth = grid.verticalHeader()->width();
    bar().setValue(50);
    EXPECT_EQ(grid.topRow(), 50);
    EXPECT_EQ(grid.verticalHeader()->width(), indicatorWidth) << "the cells stay where they were";
    EXPECT_EQ(shownAt(0, 0), "50");
    EXPECT_EQ(shownAt(1, 1), "510");
    for (int r = 0; r < page; ++r) EXPECT_TRUE(indicatorAt(r).isEmpty()) << r;
    EXPECT_EQ(link->currentRow(), kRows - 1);
    wheel(1);
    const int top = grid.topRow();
    EXPECT_GT(top, 50);
    EXPECT_EQ(bar().value(), top);
    EXPECT_EQ(shownAt(0, 0), QString::number(top));
    for (int i = 0; i < 40; ++i) wheel(-1);
    EXPECT_EQ(grid.topRow(), 0);
    EXPECT_EQ(shownAt(0, 0), "0");
    EXPECT_EQ(link->currentRow(), kRows - 1);
    EXPECT_EQ(grid.currentCell().row(), kRows - 1);
}

TEST_F(GridWindow, AClickOnAScrolledRowMovesTheDatasetThereAndAKeyActsOnTheCurrentRow) {
    bar().setValue(100);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.cellRect(grid.rowsModel()->index(103, 1)).center());
    EXPECT_EQ(link->currentRow(), 103);
    EXPECT_EQ(grid.currentCell(), grid.rowsModel()->index(103, 1));
    EXPECT_FALSE(indicatorAt(3).isEmpty());
    // Scrolled away from the current row, Down moves on from it and brings it into sight.
    bar().setValue(0);
    key(Qt::Key_Down);
    EXPECT_EQ(link->currentRow(), 104);
    EXPECT_TRUE(grid.cellRect(grid.rowsModel()->index(104, 1)).isValid());
    EXPECT_EQ(grid.currentCell(), grid.rowsModel()->index(104, 1));
    bar().setValue(0);
    key(Qt::Key_Left);  // within the current row, wherever the view was
    EXPECT_EQ(link->currentRow(), 104);
    EXPECT_EQ(grid.currentCell(), grid.rowsModel()->index(104, 0));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(link->currentRow(), 0);
    EXPECT_EQ(grid.topRow(), 0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(link->currentRow(), kRows - 1);
    EXPECT_EQ(grid.currentCell(), grid.rowsModel()->index(kRows - 1, 1));
    EXPECT_EQ(link->state(), TDataSetState::dsBrowse) << "Ctrl+End does not append";
    key(Qt::Key_PageUp);
    EXPECT_EQ(link->currentRow(), kRows - 1 - page);
    EXPECT_EQ(grid.currentCell().row(), kRows - 1 - page);
}

TEST_F(GridWindow, AnEditorScrolledInSightStaysOnItsRowAndOutOfSightKeepsItsText) {
    link->moveTo(100);
    type("77");
    ASSERT_NE(grid.cellEditor(), nullptr);
    const int at = grid.topRow();
    bar().setValue(at - 1);  // the row stays in sight
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "77");
    EXPECT_EQ(grid.cellEditor()->geometry().center().y(),
              grid.cellRect(grid.rowsModel()->index(100, 0)).center().y());
    bar().setValue(0);  // out of sight: the text goes into the field, the row stays edited
    EXPECT_EQ(grid.topRow(), 0);
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    EXPECT_EQ(link->displayText(100, 0), "77");
    key(Qt::Key_Down);
    EXPECT_EQ(link->rows()[100], QStringList({"77", "1000"}));
    EXPECT_TRUE(recorder.texts().isEmpty());
}

TEST_F(GridWindow, AnEditorWhoseTextDoesNotConvertKeepsTheRowsInSight) {
    link->moveTo(100);
    key(Qt::Key_Right);
    type("1x");
    const int at = grid.topRow();
    bar().setValue(0);
    EXPECT_EQ(recorder.texts(), QStringList({"'1x' er ikke et gyldig tall."}));
    EXPECT_EQ(grid.topRow(), at);
    EXPECT_EQ(bar().value(), at);
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "1x");
}

TEST_F(GridWindow, AResizeShowsAsManyRowsAsFitWithTheCurrentRowInSight) {
    link->moveTo(150);
    grid.resize(400, 400);
    const int taller = grid.viewport()->height() / 18;
    EXPECT_GT(taller, page);
    EXPECT_EQ(bar().maximum(), kRows - taller);
    EXPECT_GE(grid.model()->rowCount(), taller);
    EXPECT_TRUE(grid.cellRect(grid.rowsModel()->index(150, 0)).isValid());
    grid.resize(400, 120);
    EXPECT_LE(grid.model()->rowCount(), grid.viewport()->height() / 18 + 1);
    EXPECT_TRUE(grid.cellRect(grid.rowsModel()->index(150, 0)).isValid());
    EXPECT_EQ(bar().maximum(), kRows - grid.viewport()->height() / 18);
}

// The grid on a big table whose row map is made in steps: the view holds a screen of rows from
// the first paint on, and the scroll bar is exact once the map is whole.
class GridOnSteppedRows : public testing::FeedTable {};

TEST_F(GridOnSteppedRows, TheScrollBarIsExactWhenTheRowMapIsWhole) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    std::vector<std::string> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back((i % 7 == 0 ? ":" : "20240101:") + std::to_string(i));
    write(rows);
    {
        auto other = engine::Table::open(fs, kPath);
        for (std::uint32_t r = 10; r <= 3000; r += 10) other->markDeleted(r);
    }
    table.SetRowMapInStepsFrom(1000);
    TDataSource source;
    source.SetDataSet(&table);
    TDBGrid grid(nullptr);
    grid.setDataSource(&source);
    grid.resize(400, 200);
    grid.show();
    table.Open();
    table.Last();
    ASSERT_FALSE(table.RowMapComplete());
    const int page = grid.viewport()->height() / 18;
    EXPECT_LE(grid.verticalHeader()->count(), page + 1);
    for (int turns = 0; !table.RowMapComplete() && turns < 10000; ++turns)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(table.RowMapComplete());
    EXPECT_EQ(table.RecordCount(), 2700);
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 2700 - page);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 2700 - page);
    EXPECT_EQ(grid.currentCell().row(), 2699);
    EXPECT_LE(grid.verticalHeader()->count(), page + 1);
    grid.verticalScrollBar()->setValue(0);
    EXPECT_EQ(grid.topRow(), 0);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "0");  // the first row without a date
}

}  // namespace
}  // namespace tavrin::platform

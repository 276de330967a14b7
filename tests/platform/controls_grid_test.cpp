// The data-aware grid over a small in-memory dataset, driven with real keys and clicks.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "controls_grid_fixture.h"

namespace tavrin::platform {
namespace {

using testing::FakeLink;

class Grid : public testing::ShownGrid {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(showOn({{"1", "10"}, {"2", "20"}, {"3", "30"}}));
        confirmations.clear();
        testing::controlsApplication()->setConfirm([this](const QString& q) {
            confirmations << q;
            return answer;
        });
    }
    void TearDown() override { testing::controlsApplication()->setConfirm({}); }

    QModelIndex current() const { return grid.currentCell(); }

    QStringList confirmations;
    bool answer = true;
};

TEST_F(Grid, ShowsOneColumnPerFieldTitledAndTheCurrentRowIndicator) {
    ASSERT_EQ(grid.rowsModel()->columnCount(), 2);
    EXPECT_EQ(grid.rowsModel()->headerData(0, Qt::Horizontal).toString(), "kar nr.");
    EXPECT_EQ(grid.rowsModel()->headerData(1, Qt::Horizontal).toString(), "for mengde");
    EXPECT_EQ(grid.rowsModel()->index(1, 1).data().toString(), "20");
    EXPECT_EQ(current().row(), 2);  // the dataset stands on its last row
    EXPECT_FALSE(grid.rowsModel()->headerData(2, Qt::Vertical).toString().isEmpty());
    EXPECT_TRUE(grid.rowsModel()->headerData(1, Qt::Vertical).toString().isEmpty());
}

TEST_F(Grid, CurrentRowFollowsTheDatasetAndTheDatasetFollowsTheGrid) {
    link->first();
    EXPECT_EQ(current().row(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(link->currentRow(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.cellRect(grid.rowsModel()->index(2, 1)).center());
    EXPECT_EQ(link->currentRow(), 2);
    EXPECT_EQ(current().column(), 1);
}

TEST_F(Grid, TypingStartsEditingEnterMovesOnAndMovingTheRowWritesIt) {
    link->first();
    type("9");
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "9");  // typing replaces the cell
    key(Qt::Key_Enter);
    EXPECT_EQ(current().column(), 1);
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.rowsModel()->index(0, 0).data().toString(), "9");
    key(Qt::Key_F2);
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "10");
    key(Qt::Key_End);
    type("5");
    key(Qt::Key_Down);
    EXPECT_EQ(link->state(), TDataSetState::dsBrowse);
    EXPECT_EQ(link->rows()[0], QStringList({"9", "105"}));
    EXPECT_EQ(link->currentRow(), 1);
}

TEST_F(Grid, TabMovesWithinTheRowAndTheEditorHoldsTheFieldSize) {
    link->first();
    type("123456");
    EXPECT_EQ(grid.cellEditor()->text(), "1234");
    key(Qt::Key_Tab);
    EXPECT_EQ(current(), grid.rowsModel()->index(0, 1));
    key(Qt::Key_Backtab);
    EXPECT_EQ(current().column(), 0);
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    key(Qt::Key_Tab);  // without an editor too, and the focus stays in the grid
    EXPECT_EQ(current().column(), 1);
    EXPECT_EQ(QApplication::focusWidget(), &grid);
}

TEST_F(Grid, EscUndoesTheCellThenCancelsTheRow) {
    link->first();
    type("77");
    key(Qt::Key_Escape);
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "1");
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    key(Qt::Key_Escape);
    EXPECT_EQ(link->state(), TDataSetState::dsBrowse);
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_EQ(link->rows()[0], QStringList({"1", "10"}));
}

TEST_F(Grid, ValueThatDoesNotConvertIsReportedAndStaysInTheEditor) {
    link->first();
    key(Qt::Key_Right);
    type("1x");
    key(Qt::Key_Down);
    ASSERT_EQ(recorder.texts().size(), 1);
    EXPECT_EQ(recorder.texts()[0], "'1x' er ikke et gyldig tall.");
    ASSERT_NE(grid.cellEditor(), nullptr);
    EXPECT_EQ(grid.cellEditor()->text(), "1x");
    EXPECT_EQ(link->currentRow(), 0);
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    // A post from elsewhere takes in the open cell too, and fails the same way.
    EXPECT_THROW(link->post(), std::invalid_argument);
    EXPECT_EQ(grid.cellEditor()->text(), "1x");
    key(Qt::Key_Backspace);
    link->post();
    EXPECT_EQ(link->rows()[0], QStringList({"1", "1"}));
    EXPECT_EQ(grid.cellEditor(), nullptr);
}

TEST_F(Grid, DownOnTheLastRowAppendsOnce) {
    key(Qt::Key_Down);
    EXPECT_EQ(link->state(), TDataSetState::dsInsert);
    EXPECT_EQ(link->rowCount(), 4);
    EXPECT_EQ(current().row(), 3);
    key(Qt::Key_Down);
    EXPECT_EQ(link->rowCount(), 4);
    type("4");
    key(Qt::Key_Up);
    EXPECT_EQ(link->rows()[3], QStringList({"4", ""}));
    EXPECT_EQ(link->state(), TDataSetState::dsBrowse);
}

TEST_F(Grid, CtrlDeleteAsksFirst) {
    answer = false;
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(confirmations, QStringList({"Slette posten?"}));
    EXPECT_EQ(link->rowCount(), 3);
    answer = true;
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(link->rowCount(), 2);
    EXPECT_EQ(current().row(), 1);
}

TEST_F(Grid, ClosedDatasetShowsNoRowsAndTypingDoesNothing) {
    link->close();
    EXPECT_EQ(grid.rowsModel()->rowCount(), 0);
    type("1");
    EXPECT_EQ(grid.cellEditor(), nullptr);
    EXPECT_TRUE(recorder.texts().isEmpty());
}

// A dataset of a million rows that counts the cells it is asked for.
class MillionRows : public FakeLink {
public:
    MillionRows() : FakeLink(std::vector<QStringList>{QStringList{"0", "0"}}) {}
    int rowCount() const override { return 1'000'000; }
    int currentRow() const override { return row_; }
    bool eof() const override { return row_ == 999'999; }
    void moveTo(int row) override {
        row_ = row;
        notify(&Events::currentChanged);
    }
    void last() override { moveTo(999'999); }
    QString displayText(int row, int) const override {
        ++const_cast<MillionRows*>(this)->displayReads;
        return QString::number(row);
    }

private:
    int row_ = 0;
};

TEST(GridOnAMillionRows, AsksOnlyForTheRowsItDraws) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    auto owned = std::make_unique<MillionRows>();
    MillionRows* link = owned.get();
    link->open();
    TDBGrid grid(nullptr);
    grid.setDataLink(std::move(owned));
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    link->last();
    grid.repaint();
    QTest::keyClick(&grid, Qt::Key_PageUp);
    grid.repaint();
    EXPECT_EQ(grid.currentCell().row(), 999'999 - grid.viewport()->height() / 18);
    EXPECT_LT(link->displayReads, 200);
    // The table view and its row header know only the rows in sight, also after the rows changed.
    link->refresh();
    grid.repaint();
    EXPECT_LE(grid.verticalHeader()->count(), grid.viewport()->height() / 18 + 1);
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 1'000'000 - grid.viewport()->height() / 18);
}

}  // namespace
}  // namespace tavrin::platform

namespace tavrin::platform {
namespace {

// A dataset whose rows cannot be read (a file gone bad under the program).
class UnreadableRows : public testing::FakeLink {
public:
    UnreadableRows() : FakeLink(std::vector<QStringList>{{"1", "10"}, {"2", "20"}}) {}
    QString displayText(int, int) const override {
        throw std::runtime_error("for.dbf: Filen kan ikke leses.");
    }
};

TEST(GridOnUnreadableRows, ShowsEmptyCellsAndReportsTheErrorOnceAfterThePaint) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    testing::ReportRecorder recorder;
    auto owned = std::make_unique<UnreadableRows>();
    owned->open();
    TDBGrid grid(nullptr);
    grid.setDataLink(std::move(owned));
    grid.resize(300, 200);
    grid.show();
    grid.repaint();
    EXPECT_TRUE(recorder.texts().isEmpty());  // not in the middle of a paint
    QCoreApplication::processEvents();
    grid.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.texts(), QStringList({"for.dbf: Filen kan ikke leses."}));
}

}  // namespace
}  // namespace tavrin::platform

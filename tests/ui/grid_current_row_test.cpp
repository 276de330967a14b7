// The grid and the table on one current row, driven with real keys, clicks, wheel notches and
// scroll bar clicks on the 300-row log: a scroll never loses what is typed, a key or a click moves
// the table to the row the user chose, and focus coming back never moves it.
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "grid_driver.h"
#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/panel.h"
#include "platform/controls/speed_button.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::NavigateButton;
using platform::TDataSetState;

constexpr int kFormengde = 2;  // the column of "for mengde"

class CurrentRow : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        showWindow();
        rows = form->DBGrid1->rowsModel()->rowCount();
        ASSERT_GT(rows, 100);
    }

    platform::TDBGrid& grid() const { return *form->DBGrid1; }
    int current() const { return form->fortable->RecNo() - 1; }
    // The cell the grid calls current, as (row, column) of all rows.
    std::pair<int, int> currentCell() const {
        const QModelIndex at = grid().currentCell();
        return {at.row(), at.column()};
    }
    bool navigatorEnabled(NavigateButton which) const {
        return form->DBNavigator1->button(which)->isEnabled();
    }
    QString editorText() const {
        return grid().cellEditor() != nullptr ? grid().cellEditor()->text() : "<no editor>";
    }
    // The grid shows the table's current row as current: indicator, highlight and current cell.
    void expectShownCurrent(int row, int column) {
        EXPECT_EQ(current(), row);
        EXPECT_EQ(currentCell(), std::make_pair(row, column));
        ASSERT_TRUE(driver().inSight(row));
        EXPECT_EQ(driver().indicated(), std::vector<int>{row});
        ASSERT_EQ(driver().highlighted().size(), 1);
        EXPECT_EQ(driver().highlighted()[0], grid().rowsModel()->index(row, column));
    }
    // The field of the table's row `row` (of the rows on disk in date order).
    QString onDisk(int row, int column) const {
        return testing::rowsOnDisk(directory()).at(std::size_t(row)).at(column);
    }

    // What the grid shows of a row in sight, and the fields of the table's current row.
    QStringList shownRow(int row) const {
        QStringList texts;
        for (int c = 0; c < 7; ++c) texts << driver().shown(row, c);
        return texts;
    }
    QStringList currentFields() const {
        QStringList texts;
        for (platform::TField* f : form->fortable->Fields()) texts << f->DisplayText();
        return texts;
    }
    testing::GridDriver driver() const { return testing::GridDriver(grid()); }

    int rows = 0;
};

// What is typed in a cell is kept when the grid scrolls, whether the row stays in sight (the
// partly hidden bottom line included) or leaves it; F3 then writes it, or reports it.
TEST_F(CurrentRow, TypedTextSurvivesAScroll) {
    struct Case {
        const char* name;
        std::function<void()> scroll;
        const char* typed;
    };
    const Case cases[] = {
        {"up arrow", [this] { driver().clickScrollBar(QStyle::SC_ScrollBarSubLine); }, "77,7"},
        {"up arrow, text that is no number",
         [this] { driver().clickScrollBar(QStyle::SC_ScrollBarSubLine); }, "7x"},
        {"wheel notch", [this] { driver().wheel(1); }, "77,7"},
        {"page up", [this] { driver().clickScrollBar(QStyle::SC_ScrollBarSubPage); }, "77,7"},
        {"slider", [this] { driver().dragSlider(-40); }, "77,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Home);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        const QString before = onDisk(rows - 1, kFormengde);
        key(Qt::Key_F2);
        type(c.typed);
        c.scroll();
        ASSERT_LT(driver().top(), rows - driver().page());
        key(Qt::Key_F3);
        if (QString(c.typed) == "7x") {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].contains("7x")) << reports[0].toStdString();
            EXPECT_EQ(form->fortable->State(), TDataSetState::dsEdit);
            EXPECT_EQ(editorText(), "7x");
            EXPECT_EQ(onDisk(rows - 1, kFormengde), before);
            key(Qt::Key_Escape);
        } else {
            EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
            EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(onDisk(rows - 1, kFormengde), "77,7");
        }
        EXPECT_EQ(current(), rows - 1);
    }
}

// A click on the scroll bar takes the focus from the open cell; what is typed then goes on into it.
TEST_F(CurrentRow, KeysGoOnIntoTheOpenCellAfterAClickOnTheScrollBar) {
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    type("12");
    driver().clickScrollBar(QStyle::SC_ScrollBarSubLine);
    ASSERT_NE(grid().cellEditor(), nullptr);
    EXPECT_TRUE(grid().cellEditor()->hasFocus());
    type("3");
    EXPECT_EQ(editorText(), "123");
    driver().clickScrollBar(QStyle::SC_ScrollBarSubLine);
    key(Qt::Key_A, Qt::ControlModifier);
    type("4");
    EXPECT_EQ(editorText(), "4");
    key(Qt::Key_F3);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(onDisk(rows - 1, kFormengde), "4");
}

// The feed sum's walk writes the row in edit first, with what is still typed in its cell.
TEST_F(CurrentRow, TypedTextIsWrittenAndSummedAfterAWheelNotch) {
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_F2);
    type("77,7");
    driver().wheel(1);
    key(Qt::Key_F9);
    form->fra->setText("17.12.2010");
    form->til->setText("17.12.2010");
    click(form->SumKnapp);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(form->sum->text().trimmed(), "77.7");
    EXPECT_EQ(onDisk(rows - 1, kFormengde), "77,7");
}

// Scrolled so that the current row is the partly hidden bottom line, a move to the next column
// stays on that row, and what is typed then goes into it.
TEST_F(CurrentRow, AColumnMoveAfterAScrollStaysOnTheCurrentRow) {
    key(Qt::Key_Home, Qt::ControlModifier);
    const int row = driver().page();
    for (int i = 0; i < row; ++i) key(Qt::Key_Down);
    ASSERT_EQ(driver().top(), 1);
    driver().clickScrollBar(QStyle::SC_ScrollBarSubLine);
    ASSERT_EQ(driver().top(), 0);
    key(Qt::Key_Right);
    expectShownCurrent(row, 1);
    type("99");
    key(Qt::Key_F3);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(onDisk(row, 1), "99");
    EXPECT_NE(onDisk(row + 1, 1), "99");
}

// With an empty new row pending, a click lands on the row clicked: the new row is dropped, and
// the rows it pushed down come back up, under the pointer's row as it was.
TEST_F(CurrentRow, AClickWhileANewRowIsPendingLandsOnTheRowClicked) {
    // Down on the last row: a new row after it.
    key(Qt::Key_Down);
    ASSERT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    const int above = rows - 4;
    const QStringList aboveRow = shownRow(above);
    driver().clickCell(above, 1);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    expectShownCurrent(above, 1);
    EXPECT_EQ(currentFields(), aboveRow);

    // F4 in the middle: a new row before the current one, then a click on a row below it.
    key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) key(Qt::Key_Down);
    key(Qt::Key_F4);
    ASSERT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    const int below = 8;  // shown below the new row at 5: stored row 7
    const QStringList belowRow = shownRow(below);
    driver().clickCell(below, 2);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    expectShownCurrent(below - 1, 2);
    EXPECT_EQ(currentFields(), belowRow);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

// A new row with something typed in it is written by the click, and the table then stands on the
// row clicked, wherever the written row went.
TEST_F(CurrentRow, AClickOnAnotherRowWritesTheNewRowAndLandsOnTheRowClicked) {
    key(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Down);
    key(Qt::Key_F4);  // dated today: it sorts last when written
    key(Qt::Key_Tab);
    type("42");
    const QStringList clickedRow = shownRow(6);
    driver().clickCell(6, 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    expectShownCurrent(5, 0);
    EXPECT_EQ(currentFields(), clickedRow);
    EXPECT_EQ(onDisk(rows, 1), "42");
}

// Focus that comes back to the grid while the current row is scrolled out of sight moves
// nothing: the table stays on its row, and F2 edits that row.
TEST_F(CurrentRow, FocusComingBackDoesNotMoveTheTable) {
    struct Case {
        const char* name;
        std::function<void()> leaveAndReturn;
    };
    const Case cases[] = {
        {"another window and back",
         [this] {
             QWidget other;
             other.show();
             QApplication::setActiveWindow(&other);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             QApplication::setActiveWindow(form.get());
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         }},
        {"Tab from summer",
         [this] {
             key(Qt::Key_F9);
             for (int i = 0; i < 4; ++i) key(Qt::Key_Tab);
         }},
        {"F9 twice",
         [this] {
             key(Qt::Key_F9);
             key(Qt::Key_F9);
         }},
        {"the sigma button twice",
         [this] {
             click(form->VisSumKnapp);
             click(form->VisSumKnapp);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Home);
        driver().wheel(20);
        ASSERT_FALSE(driver().inSight(rows - 1));
        const int top = driver().top();
        c.leaveAndReturn();
        ASSERT_EQ(QApplication::focusWidget(), &grid());
        EXPECT_EQ(current(), rows - 1);
        EXPECT_EQ(driver().top(), top);
        EXPECT_TRUE(driver().indicated().empty());
        EXPECT_TRUE(driver().highlighted().isEmpty());
        EXPECT_FALSE(navigatorEnabled(NavigateButton::Next));
        EXPECT_FALSE(navigatorEnabled(NavigateButton::Last));
        key(Qt::Key_F2);
        EXPECT_EQ(form->fortable->State(), TDataSetState::dsEdit);
        expectShownCurrent(rows - 1, 0);
        EXPECT_EQ(editorText(), onDisk(rows - 1, 0));
        key(Qt::Key_Escape);
        if (!form->SumPanel->isHidden()) key(Qt::Key_F9);
        EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    }
}

// The sum panel shown takes rows from the grid; the current row stays wholly in sight.
TEST_F(CurrentRow, TheCurrentRowStaysInSightWhenTheGridShrinks) {
    const int page = driver().page();
    struct Case {
        const char* name;
        int row;
    };
    const Case cases[] = {
        {"the last row", rows - 1},
        {"a row above it", rows - 3},
        {"the last row in sight, at the top of the log", page - 1},
        {"the first row", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < c.row; ++i) key(Qt::Key_Down);
        ASSERT_EQ(current(), c.row);
        key(Qt::Key_F9);
        ASSERT_FALSE(form->SumPanel->isHidden());
        EXPECT_LT(driver().page(), page);
        EXPECT_TRUE(driver().whollyInSight(c.row));
        expectShownCurrent(c.row, 0);
        key(Qt::Key_F9);
        EXPECT_EQ(driver().page(), page);
        EXPECT_TRUE(driver().whollyInSight(c.row));
    }
    // Scrolled to the partly hidden bottom line, it comes wholly into sight too.
    key(Qt::Key_End, Qt::ControlModifier);
    driver().clickScrollBar(QStyle::SC_ScrollBarSubLine);
    ASSERT_FALSE(driver().whollyInSight(rows - 1));
    key(Qt::Key_F9);
    EXPECT_TRUE(driver().whollyInSight(rows - 1));
    expectShownCurrent(rows - 1, 6);
}

// Only Down on the last row starts a new row; PageDown there stays, as the other moves do.
TEST_F(CurrentRow, OnlyDownOnTheLastRowStartsANewRow) {
    key(Qt::Key_PageDown);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(grid().rowsModel()->rowCount(), rows);
    expectShownCurrent(rows - 1, 0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    key(Qt::Key_Down);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid().rowsModel()->rowCount(), rows + 1);
    expectShownCurrent(rows, 6);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

}  // namespace
}  // namespace tavrin::ui

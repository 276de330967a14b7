// The sum panel driven as a user would: F9, the period and the tank typed, a click on "summer".
#include <QApplication>
#include <QTest>

#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/edit.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

class SumPanel : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        showWindow();
        key(Qt::Key_F9);
    }

    // Replaces the text of the focused box, then moves on with Tab.
    void enter(const QString& text) {
        key(Qt::Key_A, Qt::ControlModifier);
        type(text);
        key(Qt::Key_Tab);
    }

    void summer(const QString& from, const QString& to, const QString& tank) {
        ASSERT_EQ(focus(), form->fra);
        enter(from);
        enter(to);
        enter(tank);
        click(form->SumKnapp);
    }
};

TEST_F(SumPanel, SummerShowsTheTotalAndTheGridStandsOnTheLastRow) {
    form->DBGrid1->setFocus();
    form->fortable->First();
    form->fra->setFocus();
    summer("01.01.1998", "31.12.2030", "0");
    EXPECT_EQ(form->sum->text(), "38910.1");
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_FALSE(form->fortable->ControlsDisabled());
    EXPECT_EQ(form->DBGrid1->currentCell().row(), form->DBGrid1->rowsModel()->rowCount() - 1);
}

TEST_F(SumPanel, FailedSumIsReportedAndTheBoxKeepsItsText) {
    summer("01.01.1998", "31.12.2030", "0");
    form->fra->setFocus();
    summer("31.02.1998", "31.12.2030", "0");
    EXPECT_EQ(form->sum->text(), "38910.1");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], QString::fromUtf8("«31.02.1998» er ikke en gyldig dato."));
    EXPECT_FALSE(form->fortable->ControlsDisabled());
}

}  // namespace
}  // namespace tavrin::ui

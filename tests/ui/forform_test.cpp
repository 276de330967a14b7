// The main window driven with real keys and clicks, headless, on a small log.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "log/feed_log.h"
#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/image.h"
#include "platform/controls/label.h"
#include "platform/controls/panel.h"
#include "platform/controls/speed_button.h"
#include "platform/data/conversions.h"
#include "platform/data/database_error.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::NavigateButton;
using platform::TDataSetState;

class Forform : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        showWindow();
    }
    int gridRows() const { return form->DBGrid1->rowsModel()->rowCount(); }
    QString enabledButtons() const {
        QString s;
        for (int i = 0; i < platform::kNavigateButtonCount; ++i) {
            s += form->DBNavigator1->button(NavigateButton(i))->isEnabled() ? '1' : '0';
        }
        return s;
    }
};

TEST_F(Forform, TextsPlacesAndSizesAreThoseOfTheStoredLayout) {
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Registering av uttavrin og dødfisk"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QString::fromUtf8("Tavrin og dødfisk"));
    EXPECT_EQ(form->size(), QSize(522, 346));
    EXPECT_TRUE(form->keyPreview());
    struct Place {
        QWidget* control;
        QRect rect;
        const char* text;
    };
    const Place places[] = {
        {form->Image1, {4, 4, 33, 33}, nullptr},
        {form->Label1, {202, 32, 12, 14}, "F4"},
        {form->Label2, {312, 32, 12, 14}, "F3"},
        {form->Label3, {346, 32, 19, 14}, "Esc"},
        {form->Label4, {230, 32, 35, 14}, "Delete"},
        {form->Label5, {276, 32, 12, 14}, "F2"},
        {form->VisSumKnapp, {424, 8, 25, 25}, nullptr},
        {form->Label10, {430, 33, 12, 14}, "F9"},
        {form->DBNavigator1, {48, 8, 360, 25}, nullptr},
        {form->Label6, {16, 8, 105, 16}, "fra og med dato:"},
        {form->Label7, {24, 40, 100, 16}, "til og med dato:"},
        {form->Label8, {312, 40, 30, 16}, "sum:"},
        {form->Label9, {248, 8, 96, 16}, "kar nr. (0=alle):"},
        {form->fra, {128, 8, 65, 24}, "01.01.98"},
        {form->til, {128, 40, 65, 24}, "31.12.98"},
        {form->sum, {352, 40, 89, 24}, "0"},
        {form->kar, {352, 8, 89, 24}, "0"},
        {form->SumKnapp, {448, 8, 67, 57}, "summer"},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();
        if (p.text == nullptr) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(p.control)) text = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(p.control)) text = e->text();
        if (auto* b = qobject_cast<QToolButton*>(p.control)) text = b->text();
        EXPECT_EQ(text, QString::fromUtf8(p.text)) << p.control->objectName().toStdString();
    }
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 522, 57));
    EXPECT_EQ(form->DBGrid1->geometry(), QRect(0, 57, 522, 289));
    EXPECT_TRUE(form->SumPanel->isHidden());
    EXPECT_FALSE(form->VisSumKnapp->down());
    EXPECT_FALSE(form->Image1->picture().isNull());

    EXPECT_EQ(form->font().pixelSize(), 13);
    EXPECT_EQ(form->Panel1->font().pixelSize(), 11);
    EXPECT_TRUE(form->Label1->font().bold());
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(form->SumPanel->font().bold());
    EXPECT_EQ(form->sum->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x00));
    const QHeaderView* titles = form->DBGrid1->horizontalHeader();
    EXPECT_EQ(titles->font().pixelSize(), 12);
    EXPECT_TRUE(titles->font().bold());
    EXPECT_EQ(titles->palette().color(QPalette::ButtonText), QColor(0x80, 0x00, 0x00));
    const auto* model = form->DBGrid1->rowsModel();
    ASSERT_EQ(model->columnCount(), 7);
    const char* labels[] = {"dato",       "kar nr.",  "for mengde", "for type",
                            "død antall", "død vekt", "nr"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(labels[c]));
    }
}

// Each column shows its values whole at the stored size, beside the others, without a scroll bar:
// a text column as wide as its field's size in capitals, a number column as its widest value.
TEST_F(Forform, EveryColumnShowsItsValuesWholeAtTheStoredSize) {
    const platform::TDBGrid& grid = *form->DBGrid1;
    EXPECT_EQ(form->size(), QSize(522, 346));
    EXPECT_EQ(grid.geometry(), QRect(0, 57, 522, 289));
    const QAbstractItemModel* rows = grid.rowsModel();
    ASSERT_EQ(rows->columnCount(), 7);
    EXPECT_LE(grid.columnViewportPosition(6) + grid.columnWidth(6), grid.viewport()->width());
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    // A cell's text stands within the style's margins, beside the grid line.
    const int margin =
        2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
    const QFontMetrics cells(grid.font());
    auto fits = [&](const QString& text, int column) {
        return cells.horizontalAdvance(text) + margin <= grid.columnWidth(column);
    };
    for (int c = 0; c < 7; ++c) {
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QString shown = rows->index(r, c).data().toString();
            ASSERT_TRUE(fits(shown, c)) << "row " << r << ": " << shown.toStdString();
        }
    }
    // The longest feed types, and the widest numbers the columns hold (N10.2, N8.0).
    for (const char* type : {"TØRRFOR", "MAKRELL"})
        EXPECT_TRUE(fits(QString::fromUtf8(type), 3)) << type;
    EXPECT_TRUE(fits("9999999,99", 2));
    EXPECT_TRUE(fits("99999999", 4));
    // And the titles, whole.
    const QFontMetrics titles(grid.horizontalHeader()->font());
    const int titleMargin =
        2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    for (int c = 0; c < 7; ++c) {
        const QString title = rows->headerData(c, Qt::Horizontal).toString();
        EXPECT_LE(titles.horizontalAdvance(title) + titleMargin, grid.columnWidth(c))
            << title.toStdString();
    }
}

TEST_F(Forform, TableIsOpenedOnShowOnTheLastRowAndClosedOnClose) {
    ASSERT_TRUE(form->fortable->Active());
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(form->fortable->RecNo(), form->fortable->RecordCount());
    EXPECT_EQ(form->DBGrid1->currentCell().row(), gridRows() - 1);
    form->close();
    EXPECT_FALSE(form->fortable->Active());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Forform, F4TypeARowF3WritesItToDiskInDateOrder) {
    const auto before = testing::rowsOnDisk(directory());
    key(Qt::Key_F4);
    ASSERT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    type("05.03.24");
    key(Qt::Key_Tab);
    type("7");
    key(Qt::Key_Tab);
    type("12,5");
    key(Qt::Key_F3);  // the text still open in the cell is taken in
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);

    const auto after = testing::rowsOnDisk(directory());
    ASSERT_EQ(after.size(), before.size() + 1);
    int found = 0;
    for (const QStringList& row : after) {
        if (row[0] == "05.03.2024" && row[1] == "7" && row[2] == "12,5") ++found;
    }
    EXPECT_EQ(found, 1);
    for (std::size_t i = 1; i < after.size(); ++i) {
        const double a = after[i - 1][0].isEmpty() ? 0 : platform::StrToDate(after[i - 1][0]);
        const double b = after[i][0].isEmpty() ? 0 : platform::StrToDate(after[i][0]);
        EXPECT_LE(a, b) << i;
    }
    // The grid stands on the new row, at its place in date order.
    EXPECT_EQ(form->fortable->FieldByName("DATO").DisplayText(), "05.03.2024");
}

TEST_F(Forform, F4StartsARowDatedTodayAndF3WritesItWithItsFeedTypeNormalised) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // A trailing space is part of what was typed: "s " is no short code.
    for (const Case& c : {Case{"s", "SILD"}, Case{"s ", "S"}}) {
        SCOPED_TRACE(c.typed);
        key(Qt::Key_F4);
        key(Qt::Key_Home);
        const QString today = platform::DateToStr(platform::Date());
        EXPECT_EQ(form->DBGrid1->currentCell().data().toString(), today);
        for (int i = 0; i < 3; ++i) key(Qt::Key_Tab);
        type(c.typed);
        key(Qt::Key_F3);
        EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
        const auto rows = testing::rowsOnDisk(directory());
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back()[0], today);     // the newest date sorts last
        EXPECT_EQ(rows.back()[3], c.stored);  // read back without the padding
    }
}

TEST_F(Forform, EscWhileInsertingDropsTheRow) {
    const int rows = gridRows();
    key(Qt::Key_F4);
    EXPECT_EQ(gridRows(), rows + 1);
    type("7");
    key(Qt::Key_Escape);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(testing::rowsOnDisk(directory()).size(), std::size_t(form->fortable->RecordCount()));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

TEST_F(Forform, F9ShowsAndHidesTheSumPanelOncePerPress) {
    key(Qt::Key_F9);
    EXPECT_TRUE(form->VisSumKnapp->down());
    EXPECT_FALSE(form->SumPanel->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), form->fra);
    EXPECT_EQ(form->DBGrid1->height(), 215);
    EXPECT_EQ(form->SumPanel->geometry(), QRect(0, 272, 522, 74));
    key(Qt::Key_F9);
    EXPECT_FALSE(form->VisSumKnapp->down());
    EXPECT_TRUE(form->SumPanel->isHidden());
    EXPECT_EQ(form->DBGrid1->height(), 289);
    // The button does the same with a click.
    click(form->VisSumKnapp);
    EXPECT_TRUE(form->VisSumKnapp->down());
    EXPECT_FALSE(form->SumPanel->isHidden());
    click(form->VisSumKnapp);
    EXPECT_TRUE(form->SumPanel->isHidden());
}

TEST_F(Forform, CommandKeysWithAModifierDoNothing) {
    key(Qt::Key_F9, Qt::ShiftModifier);
    key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(form->SumPanel->isHidden());
    EXPECT_FALSE(form->VisSumKnapp->down());
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    key(Qt::Key_F2);
    key(Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

TEST_F(Forform, HandledKeyStillReachesTheGrid) {
    ASSERT_EQ(QApplication::focusWidget(), form->DBGrid1);
    key(Qt::Key_F2);  // the window starts the edit, the grid opens its cell editor
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsEdit);
    EXPECT_NE(form->DBGrid1->cellEditor(), nullptr);
}

TEST_F(Forform, TabGoesThroughTheSumPanelSkippingTheSumBox) {
    key(Qt::Key_F9);
    ASSERT_EQ(QApplication::focusWidget(), form->fra);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->til);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->kar);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->SumKnapp);
    click(form->sum);
    EXPECT_EQ(QApplication::focusWidget(), form->sum);
    type("5");
    EXPECT_EQ(form->sum->text(), "05");
}

TEST_F(Forform, ResizingResizesOnlyTheGrid) {
    key(Qt::Key_F9);
    form->resize(700, 500);
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 700, 57));
    EXPECT_EQ(form->DBGrid1->geometry(), QRect(0, 57, 700, 369));
    EXPECT_EQ(form->SumPanel->geometry(), QRect(0, 426, 700, 74));
    EXPECT_EQ(form->SumKnapp->geometry(), QRect(448, 8, 67, 57));
    key(Qt::Key_F9);
    EXPECT_EQ(form->DBGrid1->height(), 443);
}

TEST_F(Forform, BadDateTypedInACellIsReportedAndNothingIsLost) {
    const std::size_t rows = testing::rowsOnDisk(directory()).size();
    key(Qt::Key_F4);
    type("32.13.24");
    key(Qt::Key_Tab);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("32.13.24")) << reports[0].toStdString();
    ASSERT_NE(form->DBGrid1->cellEditor(), nullptr);
    EXPECT_EQ(form->DBGrid1->cellEditor()->text(), "32.13.24");
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    key(Qt::Key_F3);  // the post takes in the bad text again, and does not happen
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsInsert);
    EXPECT_EQ(form->DBGrid1->cellEditor()->text(), "32.13.24");
    EXPECT_EQ(testing::rowsOnDisk(directory()).size(), rows);

    for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
    type("01.02.24");
    key(Qt::Key_F3);
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(testing::rowsOnDisk(directory()).size(), rows + 1);
}

TEST_F(Forform, NavigatorButtonsAreEnabledPerState) {
    // first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(enabledButtons(), "1100111001");  // browsing, on the last row
    click(form->DBNavigator1->button(NavigateButton::First));
    EXPECT_EQ(enabledButtons(), "0011111001");
    key(Qt::Key_F2);
    EXPECT_EQ(enabledButtons(), "0011110111");
    click(form->DBNavigator1->button(NavigateButton::Cancel));
    click(form->DBNavigator1->button(NavigateButton::Next));
    EXPECT_EQ(enabledButtons(), "1111111001");
    key(Qt::Key_F4);
    EXPECT_EQ(enabledButtons().mid(7), "111");
    key(Qt::Key_Escape);
    form->close();
    EXPECT_EQ(enabledButtons(), "0000000000");
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

TEST_F(Forform, NavigatorDeleteAsksAndRefreshShowsRowsOthersWrote) {
    const int rows = form->fortable->RecordCount();
    click(form->DBNavigator1->button(NavigateButton::Delete));
    EXPECT_EQ(questions, QStringList({"Slette posten?"}));
    EXPECT_EQ(form->fortable->RecordCount(), rows - 1);

    {  // another copy of the program appends a row
        log::FeedLog log;
        platform::TTable& other = log.fortable;
        other.SetDatabaseName(directory());
        other.Open();
        other.Append();
        other.FieldByName("DATO").SetText("01.01.99");
        other.Post();
        other.Close();
    }
    click(form->DBNavigator1->button(NavigateButton::Refresh));
    EXPECT_EQ(gridRows(), rows);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
}

TEST_F(Forform, ExceptionInAHandlerIsReportedAndTheProgramCarriesOn) {
    key(Qt::Key_F3);  // a post while browsing: the table refuses
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0].isEmpty());
    key(Qt::Key_F9);
    EXPECT_FALSE(form->SumPanel->isHidden());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(reports.size(), 1);
}

class ForformWithoutLog : public testing::WindowTest {};

TEST_F(ForformWithoutLog, MissingLogIsReportedAndTheTableStaysClosed) {
    showWindow();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(form->fortable->Active());
    EXPECT_EQ(form->DBGrid1->rowsModel()->rowCount(), 0);
    key(Qt::Key_F4);  // refused by the closed table, reported like any other
    EXPECT_EQ(reports.size(), 2);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ForformWithoutLog, EveryCommandKeyOnTheClosedTableReportsItClosed) {
    showWindow();
    reports.clear();
    for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4}) {
        key(k);
        EXPECT_EQ(reports, QStringList({QString::fromUtf8(platform::kClosedMessage)})) << k;
        reports.clear();
    }
    EXPECT_FALSE(form->fortable->Active());
}

}  // namespace
}  // namespace tavrin::ui

// Bad input typed into the grid, with real keys: a number typed as text, a date that does not
// exist, a number wider than its column or of more decimals than it keeps, a character the log's
// code page cannot hold, text longer than its field. Each goes to the error report (the last cannot be typed at all: the cell
// takes no more than the field holds); the row stays in edit with what was typed; nothing reaches
// the disk until the input is right, and nothing else in the log changes.
#include <QLineEdit>
#include <QTest>

#include "platform/controls/db_grid.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::TDataSetState;

class BadInput : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        showWindow();
    }

    // Starts a new row and types text into the cell `tabs` columns to the right of the date.
    void typeIntoNewRow(int tabs, const QString& text) {
        key(Qt::Key_F4);
        for (int i = 0; i < tabs; ++i) key(Qt::Key_Tab);
        typeAnyText(text);
    }
    // Types text as a keyboard would, letters beyond ASCII included (as a key without a code
    // of its own that carries its text, the way a national or composed key arrives).
    void typeAnyText(const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                type(QString(c));
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, focus(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
    QString cellText() const {
        auto* editor = form->DBGrid1->cellEditor();
        return editor ? editor->text() : QString("<no editor>");
    }
};

struct BadCase {
    const char* name;
    int tabs;  // 0 DATO, 1 KARNR, 2 FORMENGDE, 3 FORTYPE, 4 UT_ANTALL, 5 UT_VEKT, 6 NR
    const char* typed;
};

const BadCase kBadCases[] = {
    {"number typed as text", 2, "tolv"},
    {"number with letters after it", 4, "12x"},
    {"number wider than its column", 5, "123456789,5"},
    {"date that does not exist", 0, "30.02.24"},
    {"month that does not exist", 0, "01.13.24"},
    {"character the code page cannot hold", 1, "Ł1"},
    {"feed type the code page cannot hold", 3, "SILD€→"},
    // Three decimals, which no number column of the log keeps: refused, never rounded.
    {"more decimals than the column keeps", 2, "7,045"},
};

TEST_F(BadInput, IsReportedTheRowStaysInEditWithWhatWasTypedAndNothingIsWritten) {
    const auto before = testing::rowsOnDisk(directory());
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        const QString typed = QString::fromUtf8(c.typed);
        reports.clear();
        typeIntoNewRow(c.tabs, typed);
        key(Qt::Key_F3);
        EXPECT_FALSE(reports.isEmpty());
        EXPECT_EQ(form->fortable->State(), TDataSetState::dsInsert);
        EXPECT_EQ(cellText(), typed);
        key(Qt::Key_F3);  // posting again takes in the same text, and fails the same way
        EXPECT_EQ(form->fortable->State(), TDataSetState::dsInsert);
        EXPECT_EQ(cellText(), typed);
        EXPECT_EQ(testing::rowsOnDisk(directory()), before);
        key(Qt::Key_Escape);  // the cell's text
        key(Qt::Key_Escape);  // the row
        EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    }
    EXPECT_EQ(testing::rowsOnDisk(directory()), before);
}

TEST_F(BadInput, CorrectedInputIsWrittenOnce) {
    const std::size_t rows = testing::rowsOnDisk(directory()).size();
    typeIntoNewRow(2, "tolv");
    key(Qt::Key_F3);
    ASSERT_FALSE(reports.isEmpty());
    for (int i = 0; i < 4; ++i) key(Qt::Key_Backspace);
    type("12");
    key(Qt::Key_F3);
    EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(testing::rowsOnDisk(directory()).size(), rows + 1);
}

TEST_F(BadInput, TextLongerThanItsFieldCannotBeTyped) {
    typeIntoNewRow(1, "123456");
    EXPECT_EQ(cellText(), "1234");
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    type("MAKRELLER");
    EXPECT_EQ(cellText(), "MAKRELLE");
}

}  // namespace
}  // namespace tavrin::ui

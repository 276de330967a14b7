// The window on a log whose index lacks rows another program added without it: with another
// user on the log, the opening is refused in the error report with what to do, and the grid
// stays empty rather than show the rows out of order; alone, the window builds the index again
// and shows every row.
#include <QDir>

#include "engine/dbf/dbf_file.h"
#include "engine/table.h"
#include "platform/controls/db_grid.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

class StaleIndexWindow : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        support::copyFixtureLog(dir.path());
        rowsBefore = testing::rowsOnDisk(directory()).size();
        engine::DbfFile dbf(engine::realFileSystem(), path());
        for (int day = 1; day <= 2; ++day) {  // rows the index never heard of
            engine::Record r = dbf.blankRecord();
            r.set(*dbf.fieldIndex("DATO"), engine::Date{2011, 1, day});
            r.set(*dbf.fieldIndex("KARNR"), std::string("3"));
            dbf.append(r);
        }
    }
    std::string path() const { return QDir(directory()).filePath("for.dbf").toStdString(); }

    std::size_t rowsBefore = 0;
};

TEST_F(StaleIndexWindow, WithAnotherUserOnTheLogTheOpeningIsRefusedWithWhatToDo) {
    auto other = engine::Table::open(engine::realFileSystem(), path(), {.checkIndex = false});
    showWindow();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("Lukk programmet på de andre maskinene"))
        << reports[0].toStdString();
    EXPECT_FALSE(form->fortable->Active());
    EXPECT_EQ(form->DBGrid1->rowsModel()->rowCount(), 0);
}

TEST_F(StaleIndexWindow, AloneTheWindowBuildsTheIndexAgainAndShowsEveryRow) {
    showWindow();
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    ASSERT_TRUE(form->fortable->Active());
    EXPECT_EQ(form->fortable->RecordCount(), static_cast<int>(rowsBefore + 2));
    EXPECT_EQ(form->fortable->FieldByName("DATO").DisplayText(), "02.01.2011");  // the newest
}

}  // namespace
}  // namespace tavrin::ui

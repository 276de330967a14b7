// The window on logs other programs keep: a log whose index another dBASE engine wrote with
// more tags than DATO, which the window opens and writes as that engine would.
#include <QDir>

#include "platform/controls/db_grid.h"
#include "platform/data/table.h"
#include "support/files.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

class TdbfLogWindow : public testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"for.dbf", "for.mdx"})
            support::copyFixture(std::string("tdbf-extra-tags/") + name, dir.path() / name);
    }
    std::string file(const char* name) const { return (dir.path() / name).string(); }
};

TEST_F(TdbfLogWindow, OpensOnTheLastRowWithTheIndexAsItWas) {
    const std::string index = support::readFile(file("for.mdx"));
    showWindow();
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    ASSERT_TRUE(form->fortable->Active());
    EXPECT_EQ(form->fortable->RecordCount(), 299);
    EXPECT_EQ(form->fortable->FieldByName("DATO").DisplayText(), "14.12.2010");
    form->close();
    EXPECT_EQ(support::readFile(file("for.mdx")), index);
}

}  // namespace
}  // namespace tavrin::ui

// The window on logs other programs keep: a log whose index another dBASE engine wrote with
// more tags than DATO, which the window opens and writes as that engine would.
#include <QDir>
#include <functional>

#include "engine/maintenance.h"
#include "engine/mdx/mdx_file.h"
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

// TDbf keys an empty date in its DTOS(DATO) tag as 18991230: a date cleared in the window is keyed
// so too, where TDbf will look for it.
TEST_F(TdbfLogWindow, ADateClearedInTheGridIsKeyedAsTheTagKeysEmptyDates) {
    showWindow();
    ASSERT_EQ(form->fortable->RecNo(), 299);  // record 300, the newest
    key(Qt::Key_F2);
    for (int i = 0; i < 10; ++i) key(Qt::Key_Backspace);
    key(Qt::Key_F3);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    form->close();
    engine::MdxFile mdx(engine::realFileSystem(), file("for.mdx"), false);
    const engine::MdxTag& dato = *mdx.findTag("DATO");
    const engine::Node root = mdx.readNode(dato, dato.root());
    const engine::Node first = mdx.readNode(dato, root.child(0));
    std::vector<std::string> emptyDates;
    for (const auto& e : first.entries)
        if (e.key == "18991230") emptyDates.push_back(std::to_string(e.pointer));
    EXPECT_EQ(emptyDates, (std::vector<std::string>{"14", "211", "300"}));
}

// A feed type typed with Norwegian letters is stored upper-cased as its expansion is, Ø as the
// byte D8, and the FTYPE tag (UPPER(FORTYPE)) keys it alike.
TEST_F(TdbfLogWindow, AFeedTypeTypedInTheGridIsStoredAndKeyedInCapitals) {
    showWindow();
    key(Qt::Key_F4);
    type("01.01.11");
    for (int i = 0; i < 3; ++i) key(Qt::Key_Tab);
    type(QString::fromUtf8("tørrfor"));
    key(Qt::Key_F3);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    EXPECT_EQ(form->fortable->FieldByName("FORTYPE").AsString(), QString::fromUtf8("TØRRFOR"));
    form->close();
    engine::MdxFile mdx(engine::realFileSystem(), file("for.mdx"), false);
    const engine::MdxTag& ftype = *mdx.findTag("FTYPE");
    std::function<std::string(std::uint32_t)> keyOf = [&](std::uint32_t page) -> std::string {
        const engine::Node n = mdx.readNode(ftype, page);
        for (std::size_t i = 0; i < n.childCount(); ++i)
            if (auto k = keyOf(n.child(i)); !k.empty()) return k;
        for (const auto& e : n.entries)
            if (n.leaf && e.pointer == 301) return e.key;
        return {};
    };
    EXPECT_EQ(keyOf(ftype.root()), "T\xD8RRFOR ");
}

// A log a spreadsheet saved, its old for.mdx beside it: the window says what to run; once it has
// run, the window opens the rows the spreadsheet kept.
class CalcSavedLogWindow : public testing::WindowTest {};

TEST_F(CalcSavedLogWindow, SaysToRunReindexAndOpensOnceItHasRun) {
    for (const char* name : {"for.dbf", "for.mdx"})
        support::copyFixture(std::string("calc-saved/") + name, dir.path() / name);
    showWindow();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("tavrin-tool reindex")) << reports[0].toStdString();
    EXPECT_FALSE(form->fortable->Active());
    form->close();
    form.reset();
    engine::reindexTable(engine::realFileSystem(), (dir.path() / "for.dbf").string());
    reports.clear();
    showWindow();
    EXPECT_TRUE(reports.isEmpty()) << reports.join("|").toStdString();
    ASSERT_TRUE(form->fortable->Active());
    EXPECT_EQ(form->fortable->RecordCount(), 396);
}

}  // namespace
}  // namespace tavrin::ui

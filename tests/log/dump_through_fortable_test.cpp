// tavrin-tool dump DIR reads the log through fortable: rows in DATO order whatever the order
// they were written in, and the open errors of the program, naming what is wrong.
#include <gtest/gtest.h>

#include "engine/dbf/dbf_file.h"
#include "engine/mdx/mdx_create.h"
#include "engine/table.h"
#include "log/feed_log_file.h"
#include "tools/tool_fixture.h"

namespace tavrin::log {
namespace {

using tools::testing::split;

class DumpThroughFortable : public tools::testing::TavrinTool {
protected:
    // A log in name with the given columns, an index with the given tag over DATO, and rows
    // dated by the given days of January 1998 with the tank number of their position.
    void make(const std::string& name, std::vector<engine::FieldInfo> columns, const char* tag,
              std::vector<int> days = {}) {
        std::filesystem::create_directories(path(name));
        const std::string dbf = path(name) + "/for.dbf";
        engine::DbfCreateOptions options;
        options.productionIndex = true;
        engine::DbfFile::create(engine::realFileSystem(), dbf, columns, options);
        engine::createProductionIndex(engine::realFileSystem(), dbf, {{tag, "DATO"}});
        auto table = engine::Table::open(engine::realFileSystem(), dbf);
        int tank = 1;
        for (int day : days) {
            engine::Record record = table->blankRecord();
            record.set(0, engine::Date{1998, 1, day});
            record.set(1, std::to_string(tank++));
            table->append(record);
        }
    }
};

TEST_F(DumpThroughFortable, RowsInDateOrder) {
    make("log", feedLogColumns(), "DATO", {3, 1, 2, 1});
    auto dumped = run("dump '" + path("log") + "'");
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    auto lines = split(dumped.out, '\n');
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "DATO\tKARNR\tFORMENGDE\tFORTYPE\tUT_ANTALL\tUT_VEKT\tNR");
    std::vector<std::string> firstTwo;
    for (std::size_t i = 1; i < lines.size(); ++i)
        firstTwo.push_back(lines[i].substr(0, lines[i].find('\t', 11)));
    EXPECT_EQ(firstTwo, (std::vector<std::string>{"1998-01-01\t2", "1998-01-01\t4", "1998-01-02\t3",
                                                  "1998-01-03\t1"}));
}

TEST_F(DumpThroughFortable, FailsAsOpeningFailsNamingWhatIsWrong) {
    auto columns = feedLogColumns();
    auto withoutNr = columns;
    withoutNr.pop_back();
    auto karnrAsNumber = columns;
    karnrAsNumber[1] = {"KARNR", 'N', 4, 0};
    make("no-field", withoutNr, "DATO");
    make("wrong-kind", karnrAsNumber, "DATO");
    make("no-tag", columns, "DAG");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"no-field", "«NR»"},
        {"wrong-kind", "«KARNR»"},
        {"no-tag", "«DATO»"},
        {"nowhere", "«" + path("nowhere") + "»"},
    };
    for (const auto& [dir, named] : cases) {
        SCOPED_TRACE(dir);
        auto dumped = run("dump '" + path(dir) + "'");
        expectFailure(dumped);
        EXPECT_NE(dumped.err.find(named), std::string::npos) << dumped.err;
    }
}

}  // namespace
}  // namespace tavrin::log

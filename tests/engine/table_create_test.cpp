// A new table made with its index and filled in bulk (createTable): the rows as added, in blocks
// and in the index; a table or index of the name already there, in any case, is refused and left
// as it was; a fill that fails leaves neither file behind (durability rule D2).
#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/fs/path.h"
#include "engine/maintenance.h"
#include "engine/table.h"
#include "support/feed_log_columns.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

const std::vector<TagSpec> kDato = {{"DATO", "DATO"}};

// More rows than one block of the bulk append holds, every seventh deleted, dated back to front.
TEST(CreateTable, RowsAddedInBulkAreTheTableAndItsIndex) {
    constexpr std::uint32_t kRows = 40000;
    MemoryFileSystem fs;
    fs.createDirectories("d");
    createTable(fs, "d/for.dbf", support::feedLogColumns(), kDato, [](NewRows& rows) {
        const std::size_t dato = *rows.fieldIndex("dato"), karnr = *rows.fieldIndex("KARNR");
        Record row = rows.blankRecord();
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            row.set(dato, fromJulianDay(toJulianDay({2020, 1, 1}) + kRows - i));
            row.set(karnr, std::to_string(i % 12 + 1));
            rows.add(row, i % 7 == 0);
        }
    });
    auto table = Table::open(fs, "d/for.dbf");
    ASSERT_EQ(table->recordCount(), kRows);
    const std::vector<bool> deleted = table->deletedMarks();
    for (std::uint32_t recno : {1u, 7u, 32768u, 32769u, 39998u, kRows}) {
        SCOPED_TRACE(recno);
        const Record row = table->read(recno);
        EXPECT_EQ(row.get(1), Value(std::to_string(recno % 12 + 1)));
        EXPECT_EQ(deleted[recno - 1], recno % 7 == 0);
    }
    const std::vector<std::uint32_t> order = testing::walk(*table->cursor("DATO"));
    ASSERT_EQ(order.size(), kRows);
    EXPECT_EQ(order.front(), kRows);
    EXPECT_EQ(order.back(), 1u);
    EXPECT_EQ(fs.contents("d/for.dbf").back(), 0x1A);
}

TEST(CreateTable, ANameThereInAnyCaseIsRefusedAndLeftAsItWas) {
    const struct {
        const char* there;
        Fault fault;
    } cases[] = {{"d/for.dbf", Fault::TableExists},
                 {"d/FOR.DBF", Fault::TableExists},
                 {"d/For.Mdx", Fault::IndexExists}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.there);
        MemoryFileSystem fs;
        fs.createDirectories("d");
        fs.put(c.there, {1, 2, 3});
        try {
            createTable(fs, "d/for.dbf", support::feedLogColumns(), kDato);
            ADD_FAILURE() << "made";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_EQ(e.facts().file, c.there);
        }
        EXPECT_EQ(fs.list("d"), std::vector<std::string>{fileName(c.there)});
        EXPECT_EQ(fs.contents(c.there), (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(CreateTable, AFillThatFailsLeavesNeitherFileBehind) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    EXPECT_THROW(createTable(fs, "d/for.dbf", support::feedLogColumns(), kDato,
                             [](NewRows& rows) {
                                 rows.add(rows.blankRecord());
                                 throw EngineError(Fault::TableFull, {.file = "d/for.dbf"});
                             }),
                 EngineError);
    EXPECT_TRUE(fs.list("d").empty());
}

}  // namespace
}  // namespace tavrin::engine

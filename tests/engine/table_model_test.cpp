// Random appends, key changes and deletions on a fresh feeding log, checked after every batch
// against an ordered model of (date, record number), against the full check of every tag, and
// again after the files are reopened. Big enough for leaf, interior and root splits and for
// emptied leaves to go onto the free chain and be used again.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/maintenance.h"
#include "engine/mdx/mdx_file.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using Model = std::set<std::pair<std::int64_t, std::uint32_t>>;  // (Julian day or 0, record)

class TableModel : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf",
                                  {{"DATO", "DATO"},
                                   {"KARNR", "KARNR"},
                                   {"FORMENGDE", "FORMENGDE"},
                                   {"TYPE", "UPPER(FORTYPE)"}},
                                  GetParam());
        table = Table::open(fs, "d/for.dbf");
    }

    std::optional<Date> randomDate(int firstDay, int days) {
        if (std::uniform_int_distribution<int>(0, 19)(rng) == 0) return std::nullopt;
        return fromJulianDay(toJulianDay({2024, 1, 1}) + firstDay +
                             std::uniform_int_distribution<int>(0, days - 1)(rng));
    }

    static std::int64_t keyOf(const std::optional<Date>& d) { return d ? toJulianDay(*d) : 0; }

    Record recordWith(Record r, const std::optional<Date>& d) {
        r.set(0, d ? Value(*d) : Value(Empty{}));
        return r;
    }

    std::uint32_t append(const std::optional<Date>& d) {
        Record r = recordWith(table->blankRecord(), d);
        r.set(1, std::to_string(std::uniform_int_distribution<int>(1, 40)(rng)));
        r.set(2, std::uniform_int_distribution<int>(-500, 5000)(rng) / 4.0);
        r.set(3, std::string(std::uniform_int_distribution<int>(0, 1)(rng) ? "pellet" : "Tørr"));
        std::uint32_t recno = table->append(r);
        model.insert({keyOf(d), recno});
        keys[recno] = keyOf(d);
        return recno;
    }

    void changeDate(std::uint32_t recno, const std::optional<Date>& d) {
        table->update(recno, recordWith(table->read(recno), d));
        model.erase({keys[recno], recno});
        keys[recno] = keyOf(d);
        model.insert({keys[recno], recno});
    }

    void verify(const std::string& when) {
        SCOPED_TRACE(when);
        std::vector<std::uint32_t> expected;
        for (const auto& [key, recno] : model) expected.push_back(recno);
        auto cursor = table->cursor("DATO");
        ASSERT_EQ(testing::walk(*cursor), expected);
        std::vector<std::uint32_t> backward(expected.rbegin(), expected.rend());
        ASSERT_EQ(testing::walk(*cursor, true), backward);
        auto report = checkTable(fs, "d/for.dbf");
        ASSERT_TRUE(report.faults.empty()) << report.faults.front();
        EXPECT_EQ(report.rows, model.size());
        EXPECT_EQ(report.tags, 4u);
    }

    std::uint32_t firstFree() { return MdxFile(fs, "d/for.mdx", false).firstFree(); }
    std::uint32_t pagesInFile() { return MdxFile(fs, "d/for.mdx", false).pagesInFile(); }
    int datoDepth() {
        MdxFile mdx(fs, "d/for.mdx", false);
        const MdxTag& tag = *mdx.findTag("DATO");
        int depth = 1;
        for (Node n = mdx.readNode(tag, tag.root()); !n.leaf; n = mdx.readNode(tag, n.child(0)))
            ++depth;
        return depth;
    }

    MemoryFileSystem fs;
    std::unique_ptr<Table> table;
    std::mt19937 rng{20240804};
    Model model;
    std::map<std::uint32_t, std::int64_t> keys;
};

TEST_P(TableModel, RandomWritesKeepEveryTagInStepThroughSplitsAndFreeBlocks) {
    std::uniform_int_distribution<int> op(0, 99);
    for (int batch = 0; batch < 8; ++batch) {
        for (int i = 0; i < 300; ++i) {
            int o = op(rng);
            if (o < 65 || model.empty()) {
                append(randomDate(0, 90));
            } else {
                std::uint32_t recno = std::uniform_int_distribution<std::uint32_t>(
                    1, static_cast<std::uint32_t>(keys.size()))(rng);
                if (o < 90)
                    changeDate(recno, randomDate(0, 90));
                else
                    table->markDeleted(recno);  // keeps its keys
            }
        }
        verify("batch " + std::to_string(batch));
    }
    // Two-page blocks hold 84 date keys: one root split. One-page blocks (41) split interior
    // nodes and the root twice.
    EXPECT_GE(datoDepth(), GetParam() == 1 ? 3 : 2) << "root splits";

    // Move every record of the first month to the far end: its leaves empty and are freed.
    for (auto [recno, key] : std::map<std::uint32_t, std::int64_t>(keys))
        if (key != 0 && key < toJulianDay({2024, 2, 1})) changeDate(recno, Date{2030, 1, 1});
    verify("after moving January");
    const std::uint32_t freeHead = firstFree();
    ASSERT_NE(freeHead, 0u) << "emptied leaves go onto the free chain";

    // New January rows take the freed blocks before the file grows.
    const std::uint32_t pages = pagesInFile();
    while (firstFree() == freeHead) append(randomDate(0, 31));
    EXPECT_EQ(pagesInFile(), pages);
    verify("after reusing free blocks");

    table.reset();
    table = Table::open(fs, "d/for.dbf");
    verify("after reopening");
}

TEST_P(TableModel, IndexBuiltFromExistingRowsHoldsEveryRowInOrder) {
    MemoryFileSystem bulk;
    bulk.createDirectories("b");
    DbfCreateOptions options;
    options.productionIndex = true;
    DbfFile::create(bulk, "b/for.dbf", support::feedLogColumns(), options);
    Model expected;
    {
        DbfFile dbf(bulk, "b/for.dbf");
        auto appending = dbf.beginAppend();
        for (std::uint32_t recno = 1; recno <= 5000; ++recno) {
            auto d = randomDate(0, 200);
            Record r = recordWith(dbf.blankRecord(), d);
            r.set(2, static_cast<double>(recno % 97));
            appending.write(r);
            expected.insert({keyOf(d), recno});
        }
        appending.commit();
    }
    createProductionIndex(bulk, "b/for.dbf", {{"DATO", "DATO"}, {"FORMENGDE", "FORMENGDE"}},
                          GetParam());
    auto report = checkTable(bulk, "b/for.dbf");
    ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    EXPECT_EQ(report.rows, 5000u);
    auto built = Table::open(bulk, "b/for.dbf");
    std::vector<std::uint32_t> order;
    for (const auto& [key, recno] : expected) order.push_back(recno);
    auto cursor = built->cursor("DATO");
    EXPECT_EQ(testing::walk(*cursor), order);
    for (int i = 0; i < 50; ++i)
        built->append(recordWith(built->blankRecord(), randomDate(0, 400)));
    report = checkTable(bulk, "b/for.dbf");
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
}

// Pages per block: as dBASE writes them, and small nodes for deeper trees.
INSTANTIATE_TEST_SUITE_P(BlockSizes, TableModel, ::testing::Values(2u, 1u));

}  // namespace
}  // namespace tavrin::engine

// A day of many rows: the DATO entries of one day fill many leaves. Rows added to the day, and
// rows moved into and out of it, keep date and record order and a sound index; opening finds the
// newest rows and adding a row finds its place in a leaf or two of the day. An index whose
// entries of a day are not in record order, as another program may leave them, is read as
// sound and not built again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/maintenance.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_format.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using namespace mdx;

constexpr Date kDay{2024, 3, 1};
constexpr int kRowsOfTheDay = 600;
constexpr std::size_t kGroup = groupLengthFor(kDateKeyLength);

Date dayAfter(Date d, int days) { return fromJulianDay(toJulianDay(d) + days); }

class DayOfManyRows : public ::testing::Test {
protected:
    // Row 1 the day before, rows 2 to 601 on the day, in an index of 512-byte blocks (at most
    // 41 entries a leaf).
    void SetUp() override {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf", {{"DATO", "DATO"}}, 1);
        auto table = Table::open(fs, "d/for.dbf");
        append(*table, dayAfter(kDay, -1));
        for (int i = 0; i < kRowsOfTheDay; ++i) append(*table, kDay);
    }

    std::uint32_t append(Table& table, Date day) {
        Record r = table.blankRecord();
        r.set(0, day);
        const std::uint32_t recno = table.append(r);
        order.insert({toJulianDay(day), recno});
        return recno;
    }

    void move(Table& table, std::uint32_t recno, Date from, Date to) {
        Record r = table.read(recno);
        r.set(0, to);
        table.update(recno, r);
        order.erase({toJulianDay(from), recno});
        order.insert({toJulianDay(to), recno});
    }

    std::vector<std::uint32_t> expected() const {
        std::vector<std::uint32_t> recnos;
        for (const auto& [day, recno] : order) recnos.push_back(recno);
        return recnos;
    }

    // Where each entry of the day lies in for.mdx, in tag order, and the leaves that hold them.
    struct Entries {
        std::vector<std::size_t> places;
        std::set<std::uint32_t> leaves;
    };
    Entries entriesOfTheDay() {
        MdxFile mdx(fs, "d/for.mdx", false);
        const MdxTag& tag = *mdx.findTag("DATO");
        const std::string key = dateKey(kDay);
        Entries found;
        std::function<void(std::uint32_t)> visit = [&](std::uint32_t page) {
            const Node n = mdx.readNode(tag, page);
            for (std::size_t c = 0; c < n.childCount(); ++c) visit(n.child(c));
            for (std::size_t i = 0; n.leaf && i < n.entries.size(); ++i)
                if (n.entries[i].key == key) {
                    found.places.push_back(std::size_t{page} * kPageBytes + node::kEntries +
                                           kGroup * i);
                    found.leaves.insert(page);
                }
        };
        visit(tag.root());
        return found;
    }

    MemoryFileSystem fs;
    std::set<std::pair<std::int64_t, std::uint32_t>> order;  // (day, record number)
};

// Against the same rows one a day: the calls to open the log (which looks for the newest rows in
// the index) and to add a row on the last day.
TEST_F(DayOfManyRows, OpeningAndAddingTheNewestRowCostAsMuchAsWithRowsOneADay) {
    const std::size_t leaves = entriesOfTheDay().leaves.size();
    ASSERT_GE(leaves, 15u);
    auto calls = [](MemoryFileSystem& files, Date newest) {
        files.resetCalls();
        auto table = Table::open(files, "d/for.dbf");
        const std::uint64_t opening = files.calls();
        Record r = table->blankRecord();
        r.set(0, newest);
        files.resetCalls();
        table->append(r);
        return std::pair{opening, files.calls()};
    };
    MemoryFileSystem spread;
    spread.createDirectories("d");
    testing::createFeedingLog(spread, "d/for.dbf", {{"DATO", "DATO"}}, 1);
    {
        auto table = Table::open(spread, "d/for.dbf");
        for (int i = -1; i < kRowsOfTheDay; ++i) {
            Record r = table->blankRecord();
            r.set(0, dayAfter(kDay, i));
            table->append(r);
        }
    }
    const auto [opening, adding] = calls(fs, kDay);
    const auto [openingSpread, addingSpread] = calls(spread, dayAfter(kDay, kRowsOfTheDay - 1));
    // A leaf more here and there: the day's last entries may begin in the leaf before.
    EXPECT_LE(opening, openingSpread + 4);
    // Adding looks once through all the day's entries for one that leads to the new record's
    // number already (a damaged index), and to place the row reads a leaf or two.
    EXPECT_LE(adding, addingSpread + leaves + 2);
}

TEST_F(DayOfManyRows, RowsMovedIntoAndOutOfTheDayKeepDateAndRecordOrder) {
    auto table = Table::open(fs, "d/for.dbf");
    const Date next = dayAfter(kDay, 1);
    struct Step {
        const char* what;
        std::function<void()> write;
    };
    const Step steps[] = {
        {"the newest row added", [&] { append(*table, kDay); }},
        {"the first row of the day moved out", [&] { move(*table, 2, kDay, next); }},
        {"a row in the middle moved out", [&] { move(*table, 300, kDay, next); }},
        {"it moved back among rows of higher numbers", [&] { move(*table, 300, next, kDay); }},
        {"the row the day before moved in", [&] { move(*table, 1, dayAfter(kDay, -1), kDay); }},
        {"the newest row moved out", [&] { move(*table, 602, kDay, next); }},
        {"and back", [&] { move(*table, 602, next, kDay); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        ASSERT_EQ(testing::walk(*table->cursor("DATO")), expected());
        const CheckReport report = checkTable(fs, "d/for.dbf");
        ASSERT_TRUE(report.faults.empty()) << report.faults.front();
    }
}

// The day's record numbers reversed in the index bytes: every key stays where it was, so the
// tree is sound, but the newest row is the day's first entry.
TEST_F(DayOfManyRows, EntriesOfTheDayInAnotherOrderAreReadAsSoundAndKept) {
    auto b = fs.contents("d/for.mdx");
    const std::vector<std::size_t> places = entriesOfTheDay().places;
    ASSERT_EQ(places.size(), static_cast<std::size_t>(kRowsOfTheDay));
    for (std::size_t i = 0; i < places.size() / 2; ++i) {
        const std::uint32_t first = get32(b, places[i]);
        put32(b, places[i], get32(b, places[places.size() - 1 - i]));
        put32(b, places[places.size() - 1 - i], first);
    }
    fs.put("d/for.mdx", b);

    std::vector<std::uint32_t> shown{1};
    for (std::uint32_t recno = kRowsOfTheDay + 1; recno >= 2; --recno) shown.push_back(recno);
    auto table = Table::open(fs, "d/for.dbf");
    EXPECT_EQ(fs.contents("d/for.mdx"), b) << "the index was built again";
    EXPECT_EQ(testing::walk(*table->cursor("DATO")), shown);
    // A row added to the day comes after the day's last entry.
    shown.push_back(append(*table, kDay));
    EXPECT_EQ(testing::walk(*table->cursor("DATO")), shown);
}

}  // namespace
}  // namespace tavrin::engine

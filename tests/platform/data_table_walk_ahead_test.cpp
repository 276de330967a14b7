// A forward walk of the dataset takes its rows from the rest of the index leaf, read at once. With
// moves of every kind between its steps it shows the rows the index lists, in its order, deleted
// rows left out; a damaged leaf stops it at the same row with the same error as a walk of the
// index itself; a row another user changed ahead of it is shown as it is after Refresh, and after
// a moment without one.
#include <chrono>
#include <optional>
#include <thread>

#include "data_feed_table.h"
#include "engine/dbf/record_cache.h"
#include "engine/fs/little_endian.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "platform/data/database_error.h"

namespace tavrin::platform::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRows = 400;
constexpr std::size_t kTagHeader = engine::mdx::kHeaderPages * engine::mdx::kPageBytes;
constexpr std::size_t kGroup = engine::mdx::groupLengthFor(engine::kDateKeyLength);

std::size_t at(std::uint32_t page) {
    return static_cast<std::size_t>(page) * engine::mdx::kPageBytes;
}
std::uint32_t root(const Bytes& b) {
    return engine::get32(b, kTagHeader + engine::mdx::tag::kRoot);
}
// Where the record number of entry i of the root's child c sits (the children are leaves).
std::size_t leafEntry(const Bytes& b, std::uint32_t c, std::uint32_t i) {
    const std::uint32_t leaf =
        engine::get32(b, at(root(b)) + engine::mdx::node::kEntries + kGroup * c);
    return at(leaf) + engine::mdx::node::kEntries + kGroup * i;
}

class WalkAhead : public FeedTable {
protected:
    // kRows rows over a few hundred days, written out of date order; every eleventh deleted.
    void writeLog() {
        std::vector<std::string> rows;
        for (int i = 0; i < kRows; ++i) {
            const int day = 1 + (i * 7919) % 300;
            rows.push_back(engine::formatYyyymmdd(
                               engine::fromJulianDay(engine::toJulianDay({2020, 1, 1}) + day)) +
                           ":" + std::to_string(i % 1000));
        }
        write(rows);
        auto other = engine::Table::open(fs, kPath);
        for (std::uint32_t r = 11; r <= kRows; r += 11) other->markDeleted(r);
    }

    // The records a walk of the index itself hands out, deleted ones left out, up to its error.
    std::vector<std::uint32_t> indexWalk(std::optional<engine::Fault>* fault = nullptr) {
        std::vector<std::uint32_t> order;
        auto other = engine::Table::open(fs, kPath, engine::TableOptions{.readOnly = true});
        try {
            auto c = other->cursor("DATO");
            for (bool ok = c->first(); ok; ok = c->next())
                if (!other->read(c->recno()).deleted()) order.push_back(c->recno());
        } catch (const engine::EngineError& e) {
            if (fault) *fault = e.fault();
        }
        return order;
    }
};

TEST_F(WalkAhead, MovesBetweenTheStepsKeepTheWalkInIndexOrder) {
    writeLog();
    const std::vector<std::uint32_t> order = indexWalk();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kRows - kRows / 11));
    table.Open();
    std::size_t pos = 0;
    ASSERT_EQ(table.PhysicalRecNo(), order[0]);
    for (int step = 1; pos + 1 < order.size(); ++step) {
        table.Next();
        ++pos;
        ASSERT_EQ(table.PhysicalRecNo(), order[pos]) << "step " << step;
        if (step % 17 == 0) {
            table.Prior();
            ASSERT_EQ(table.PhysicalRecNo(), order[pos - 1]) << "back at step " << step;
            table.Next();
            ASSERT_EQ(table.PhysicalRecNo(), order[pos]) << "on again at step " << step;
        }
        if (step % 29 == 0) ASSERT_EQ(table.RecNo(), static_cast<int>(pos) + 1) << step;
        if (step % 41 == 0) {  // a row edited and written in the middle of the walk
            table.Edit();
            formengde.SetAsFloat(step);
            table.Post();
            ASSERT_EQ(table.PhysicalRecNo(), order[pos]) << "posted at step " << step;
        }
        if (step % 53 == 0) {
            table.Refresh();
            ASSERT_EQ(table.PhysicalRecNo(), order[pos]) << "refreshed at step " << step;
        }
        if (step % 67 == 0) {
            table.Edit();
            table.Cancel();
        }
    }
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.PhysicalRecNo(), order.back());
    table.Last();
    EXPECT_EQ(table.PhysicalRecNo(), order.back());
}

TEST_F(WalkAhead, ADamagedLeafStopsTheWalkAtTheSameRowWithTheSameError) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"a record twice in one leaf",
         [](Bytes& b) {
             engine::put32(b, leafEntry(b, 1, 6), engine::get32(b, leafEntry(b, 1, 2)));
         }},
        {"a record past the table in the middle of a leaf",
         [](Bytes& b) { engine::put32(b, leafEntry(b, 2, 5), kRows + 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.Close();
        for (const char* file : {"d/for.dbf", "d/for.mdx"})
            if (fs.exists(file)) fs.remove(file);
        createFeedLog(fs, kPath);
        writeLog();
        Bytes bad = fs.contents("d/for.mdx");
        c.damage(bad);
        fs.put("d/for.mdx", bad);
        std::optional<engine::Fault> expected;
        const std::vector<std::uint32_t> before = indexWalk(&expected);
        ASSERT_TRUE(expected);

        table.SetReadOnly(true);
        table.Open();
        std::vector<std::uint32_t> shown;
        std::optional<engine::Fault> fault;
        try {
            for (table.First(); !table.Eof(); table.Next()) shown.push_back(table.PhysicalRecNo());
        } catch (const EDatabaseError& e) {
            fault = e.EngineFault();
        }
        EXPECT_EQ(fault, expected);
        EXPECT_EQ(shown, before);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(table.PhysicalRecNo(), shown.back()) << "the table stands on the last sound row";
        EXPECT_EQ(fs.contents("d/for.mdx"), bad) << "a walk writes nothing";
        table.Close();
        table.SetReadOnly(false);
    }
}

TEST_F(WalkAhead, ARowAnotherUserChangedAheadIsShownAfterRefreshOrAMoment) {
    writeLog();
    const std::vector<std::uint32_t> order = indexWalk();
    table.Open();
    table.Next();
    table.Next();  // the rest of the leaf read by now
    auto other = engine::Table::open(fs, kPath);
    auto change = [&](std::uint32_t recno, const std::string& karnrText) {
        engine::Record r = other->read(recno);
        r.set(1, karnrText);
        other->update(recno, r);
    };
    change(order[4], "ny");
    table.Refresh();
    while (table.PhysicalRecNo() != order[4]) table.Next();
    EXPECT_EQ(karnr.AsString(), "ny");

    change(order[8], "nyy");
    std::this_thread::sleep_for(engine::RecordCache::kLifetime + std::chrono::milliseconds(50));
    while (table.PhysicalRecNo() != order[8]) table.Next();
    EXPECT_EQ(karnr.AsString(), "nyy");
}

}  // namespace
}  // namespace tavrin::platform::testing

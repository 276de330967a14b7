// Walks of a tag check what they read: a tree that points at the wrong child, keys that go down,
// a node whose keys lie outside what its parent says, an entry for a record the table lacks.
// Each stops the walk, in either direction, with an index error that names the tag and says how
// to build the index again; no walk hands out a record twice. A sound tree walks through.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kTagHeader = mdx::kHeaderPages * mdx::kPageBytes;  // the first tag's
constexpr int kRows = 400;

constexpr std::size_t kGroup = mdx::groupLengthFor(kDateKeyLength);  // one entry of a DATO node

std::size_t at(std::uint32_t page) { return static_cast<std::size_t>(page) * mdx::kPageBytes; }
std::uint32_t root(const Bytes& b) { return get32(b, kTagHeader + mdx::tag::kRoot); }
std::uint32_t keys(const Bytes& b, std::uint32_t page) {
    return get32(b, at(page) + mdx::node::kCount);
}
// Where child i's page number sits in the root.
std::size_t childSlot(const Bytes& b, std::uint32_t i) {
    return at(root(b)) + mdx::node::kEntries + kGroup * std::min(i, keys(b, root(b)));
}
std::uint32_t child(const Bytes& b, std::uint32_t i) { return get32(b, childSlot(b, i)); }

class WalkCheck : public ::testing::Test {
protected:
    // days(i): the day of row i, 0 for an empty date.
    void build(const std::function<int(int)>& days) {
        if (!fs.isDirectory("d")) fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf");
        auto table = Table::open(fs, "d/for.dbf");
        for (int i = 0; i < kRows; ++i) {
            auto r = table->blankRecord();
            if (int day = days(i)) r.set(0, fromJulianDay(toJulianDay({2020, 1, 1}) + day));
            table->append(r);
        }
    }

    // The first error of a walk forward and of one backward, each from a fresh opening; the
    // records either walk handed out must be distinct.
    std::vector<std::optional<EngineError>> walks() {
        std::vector<std::optional<EngineError>> errors;
        for (bool backward : {false, true}) {
            std::set<std::uint32_t> seen;
            try {
                auto table = Table::open(fs, "d/for.dbf", TableOptions{.readOnly = true});
                auto c = table->cursor("DATO");
                for (bool ok = backward ? c->last() : c->first(); ok;
                     ok = backward ? c->prior() : c->next())
                    EXPECT_TRUE(seen.insert(c->recno()).second) << "record " << c->recno();
                errors.emplace_back();
            } catch (const EngineError& e) {
                errors.emplace_back(e);
            }
        }
        return errors;
    }

    MemoryFileSystem fs;
};

TEST_F(WalkCheck, DamagedTreesStopTheWalkWithAnErrorNamingTagAndCure) {
    struct Case {
        const char* name;
        std::function<int(int)> days;
        std::function<void(Bytes&)> damage;
        Fault fault;
    };
    const auto empty = [](int) { return 0; };
    const auto spread = [](int i) { return 1 + (i * 7919) % 500; };
    const Case cases[] = {
        // Equal keys throughout: no key shows that a child is wrong, the node naming one twice
        // does.
        {"wrong child among empty dates", empty,
         [](Bytes& b) { put32(b, childSlot(b, 1), child(b, 0)); }, Fault::NodeChildTwice},
        {"the first child points at the second", empty,
         [](Bytes& b) { put32(b, childSlot(b, 0), child(b, 1)); }, Fault::NodeChildTwice},
        {"a leaf under the wrong key", spread,
         [](Bytes& b) {
             const std::uint32_t first = child(b, 0);
             put32(b, childSlot(b, 0), child(b, 2));
             put32(b, childSlot(b, 2), first);
         },
         Fault::NodeOutsideBounds},
        {"a separating key lowered", spread,
         [](Bytes& b) {
             // The root's first key made the lowest key of its first leaf, whose other keys then
             // lie above what the root says of them.
             const std::size_t lowest =
                 at(child(b, 0)) + mdx::node::kEntries + mdx::node::kEntryKey;
             const std::size_t key = at(root(b)) + mdx::node::kEntries + mdx::node::kEntryKey;
             std::copy_n(b.begin() + lowest, kDateKeyLength, b.begin() + key);
         },
         Fault::NodeOutsideBounds},
        {"an entry for a record past the table", spread,
         [](Bytes& b) { put32(b, at(child(b, 1)) + mdx::node::kEntries, kRows + 50); },
         Fault::TagPointsPastTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"d/for.dbf", "d/for.mdx"})
            if (fs.exists(file)) fs.remove(file);
        build(c.days);
        ASSERT_GE(keys(fs.contents("d/for.mdx"), root(fs.contents("d/for.mdx"))), 2u);
        for (const auto& error : walks()) EXPECT_FALSE(error) << error->what();
        Bytes bad = fs.contents("d/for.mdx");
        c.damage(bad);
        fs.put("d/for.mdx", bad);
        for (const auto& error : walks()) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), ErrorKind::Corrupt);
            EXPECT_EQ(error->file(), "d/for.mdx");
            EXPECT_EQ(error->fault(), c.fault) << error->what();
            EXPECT_EQ(error->facts().tag, "DATO");
            EXPECT_TRUE(error->facts().tagWalk) << "the sentence says to build the index again";
            if (c.fault == Fault::TagPointsPastTable) {
                EXPECT_EQ(error->facts().record, kRows + 50u);
            }
        }
        EXPECT_EQ(fs.contents("d/for.mdx"), bad) << "a walk writes nothing";
        EXPECT_FALSE(checkTable(fs, "d/for.dbf").faults.empty()) << "check finds it too";
    }
}

}  // namespace
}  // namespace tavrin::engine

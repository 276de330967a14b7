// Damaged production indexes: each gives one clear error naming the index file, never a hang or
// a crash, and neither file changes, whether the damage is met on opening, walking or writing.
// Also the tags we can read but not maintain: the table opens and reads, writes are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace mdx;

constexpr std::size_t kTagHeader = kHeaderPages * kPageBytes;   // the DATO tag's header
constexpr std::size_t kGroup = groupLengthFor(kDateKeyLength);  // one entry of a DATO node

class MalformedIndex : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, "d/for.dbf");
        auto table = Table::open(fs, "d/for.dbf");
        for (int i = 0; i < 300; ++i) {
            auto r = table->blankRecord();
            r.set(0, fromJulianDay(toJulianDay({2020, 1, 1}) + (i * 7919) % 400));
            table->append(r);
        }
    }

    // Every operation a user can reach; the first EngineError is returned.
    std::optional<EngineError> exercise() {
        try {
            auto table = Table::open(fs, "d/for.dbf");
            auto cursor = table->cursor("DATO");
            testing::walk(*cursor);
            testing::walk(*cursor, true);
            cursor->seek(Date{2020, 6, 1});
            table->append(table->blankRecord());  // a blank date: into the first leaf
            auto r = table->read(1);
            r.set(0, Date{2000, 1, 1});
            table->update(1, r);
        } catch (const EngineError& e) {
            return e;
        }
        return std::nullopt;
    }

    MemoryFileSystem fs;
};

std::uint32_t root(const Bytes& b) { return get32(b, kTagHeader + tag::kRoot); }
std::size_t at(std::uint32_t page) { return static_cast<std::size_t>(page) * kPageBytes; }
// Where entry i of the node at page begins, and its key.
std::size_t entry(std::uint32_t page, std::size_t i) {
    return at(page) + node::kEntries + kGroup * i;
}
std::size_t key(std::uint32_t page, std::size_t i) { return entry(page, i) + node::kEntryKey; }
std::uint32_t child(const Bytes& b, std::size_t i) { return get32(b, entry(root(b), i)); }

TEST_F(MalformedIndex, EachDamageGivesOneClearErrorAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        Fault fault;
    };
    const Case cases[] = {
        {"root outside the file", [](Bytes& b) { put32(b, kTagHeader + tag::kRoot, 9999); },
         Fault::TagRootOutside},
        {"child outside the file", [](Bytes& b) { put32(b, entry(root(b), 0), 9999); },
         Fault::NodePointerOutside},
        {"odd child page", [](Bytes& b) { put32(b, entry(root(b), 0), 2); },
         Fault::NodePointerOutside},
        {"key count over the maximum",
         [](Bytes& b) { put32(b, at(child(b, 0)) + node::kCount, 85); }, Fault::NodeTooManyKeys},
        {"a page that is its own child", [](Bytes& b) { put32(b, entry(root(b), 0), root(b)); },
         Fault::IndexTreeLoop},
        {"keys out of order in a leaf",
         [](Bytes& b) {
             const std::uint32_t leaf = child(b, 0);
             std::swap_ranges(b.begin() + key(leaf, 0), b.begin() + key(leaf, 0) + kDateKeyLength,
                              b.begin() + key(leaf, 2));
         },
         Fault::NodeKeysOutOfOrder},
        {"leaves in the wrong order",
         [](Bytes& b) {
             std::uint32_t first = child(b, 0), second = child(b, 1);
             put32(b, entry(root(b), 0), second);
             put32(b, entry(root(b), 1), first);
         },
         Fault::NodeOutsideBounds},
        {"a child in the middle of a block",
         [](Bytes& b) { put32(b, entry(root(b), 0), child(b, 0) + 1); },
         Fault::NodePointerNotBlock},
        {"a child named twice", [](Bytes& b) { put32(b, entry(root(b), 2), child(b, 0)); },
         Fault::NodeChildTwice},
        {"a child that is the tag's header",
         [](Bytes& b) { put32(b, entry(root(b), 0), kHeaderPages); }, Fault::IndexPageIsTagHeader},
        {"key length not fitting the type",
         [](Bytes& b) { put16(b, kTagHeader + tag::kKeyLength, 9); }, Fault::TagKeyLengthWrong},
        {"entries too long for two in a block",
         [](Bytes& b) { put16(b, kTagHeader + tag::kGroupLength, 512); }, Fault::TagTooManyKeys},
        {"file shorter than its header says",
         [](Bytes& b) { put32(b, header::kPagesInFile, get32(b, header::kPagesInFile) + 2); },
         Fault::IndexShorterThanHeader},
        {"free chain outside the file", [](Bytes& b) { put32(b, header::kFirstFree, 77777); },
         Fault::IndexFreeBlockOutside},
        {"free chain into a leaf", [](Bytes& b) { put32(b, header::kFirstFree, child(b, 0)); },
         Fault::IndexFreeBlockInUse},
        {"free chain into a leaf not written to",
         [](Bytes& b) { put32(b, header::kFirstFree, child(b, 2)); }, Fault::IndexFreeBlockInUse},
        {"free chain into the root", [](Bytes& b) { put32(b, header::kFirstFree, root(b)); },
         Fault::IndexFreeBlockInUse},
        {"free chain into the tag's header",
         [](Bytes& b) { put32(b, header::kFirstFree, kHeaderPages); }, Fault::IndexFreeBlockInUse},
        {"unknown version", [](Bytes& b) { b[header::kVersion] = 9; }, Fault::IndexUnknownVersion},
        {"truncated to its header", [](Bytes& b) { b.resize(1000); }, Fault::IndexTooShort},
        // Found by fuzzing: entries for records the table does not have went unnoticed until a
        // read of the table said the row was missing.
        {"entry for a record past the table",
         [](Bytes& b) { put32(b, entry(child(b, 0), 0), 4427); }, Fault::TagPointsPastTable},
    };
    const Bytes good = fs.contents("d/for.mdx");
    const Bytes dbf = fs.contents("d/for.dbf");
    ASSERT_FALSE(exercise()) << "the undamaged index works";
    fs.put("d/for.mdx", good);
    fs.put("d/for.dbf", dbf);
    ASSERT_NE(child(good, 1), 0u) << "the root is an interior node";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        fs.put("d/for.mdx", bad);
        fs.put("d/for.dbf", dbf);
        auto error = exercise();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ErrorKind::Corrupt) << error->what();
        EXPECT_EQ(error->file(), "d/for.mdx");
        EXPECT_EQ(error->fault(), c.fault) << error->what();
        EXPECT_EQ(fs.contents("d/for.mdx"), bad);
        EXPECT_EQ(fs.contents("d/for.dbf"), dbf);
    }
}

// The free chain is checked block by block as a write takes it: a block in its free form is
// taken, and the block it links to is still refused when a tag uses it.
// Durability rule U5.
TEST_F(MalformedIndex, EachBlockTheFreeChainHandsOutIsChecked) {
    Bytes b = fs.contents("d/for.mdx");
    const std::uint32_t ppb = get16(b, header::kPagesPerBlock);
    const std::uint32_t page = get32(b, header::kPagesInFile);
    b.resize(at(page + ppb), 0);
    put32(b, at(page) + node::kFreeLink, child(b, 2));  // free, and linking into the tree
    put32(b, header::kFirstFree, page);
    put32(b, header::kPagesInFile, page + ppb);
    fs.put("d/for.mdx", b);
    auto table = Table::open(fs, "d/for.dbf");
    // A row of the second leaf moved into the first: two leaves change, two blocks are taken.
    const std::uint32_t recno = get32(b, entry(child(b, 1), 0));
    auto r = table->read(recno);
    r.set(0, Date{2000, 1, 1});
    try {
        table->update(recno, r);
        FAIL() << "a block a tag uses was handed out";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::IndexFreeBlockInUse) << e.what();
    }
    EXPECT_EQ(fs.contents("d/for.mdx"), b);
}

// A tree that points to a block in its free form has lost that leaf's rows already (check says
// so); a write that would take the block while a node it read names it is refused, and the damage
// still shows, to check and to every walk (durability rule U5).
TEST_F(MalformedIndex, ATreePointingToAFreeBlockIsNotWrittenIntoAndStaysReported) {
    {
        auto table = Table::open(fs, "d/for.dbf");
        for (int i = 0; i < 3; ++i) {  // the newest rows, which opening looks at, in the last leaf
            auto r = table->blankRecord();
            r.set(0, Date{2030, 1, 1});
            table->append(r);
        }
    }
    Bytes b = fs.contents("d/for.mdx");
    const std::uint32_t count = get32(b, at(root(b)) + node::kCount);
    auto holdsNewest = [&](std::uint32_t leaf) {
        for (std::uint32_t i = 0; i < get32(b, at(leaf) + node::kCount); ++i)
            if (get32(b, entry(leaf, i)) > 300) return true;
        return false;
    };
    std::uint32_t leaf = 0;  // a leaf opening and appending do not read: none of the newest rows
    for (std::uint32_t i = 1; i <= count && leaf == 0; ++i)
        if (!holdsNewest(child(b, i))) leaf = child(b, i);
    ASSERT_NE(leaf, 0u);
    std::fill_n(b.begin() + at(leaf), get16(b, header::kPagesPerBlock) * kPageBytes, 0);
    put32(b, header::kFirstFree, leaf);
    fs.put("d/for.mdx", b);
    EXPECT_FALSE(checkTable(fs, "d/for.dbf").faults.empty());
    try {
        auto table = Table::open(fs, "d/for.dbf");
        table->append(table->blankRecord());  // into the first leaf, which would move there
        ADD_FAILURE() << "a block the root names was handed out";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::IndexFreeBlockInUse) << e.what();
    }
    EXPECT_EQ(fs.contents("d/for.mdx"), b);
    EXPECT_FALSE(checkTable(fs, "d/for.dbf").faults.empty());
    auto table = Table::open(fs, "d/for.dbf");
    EXPECT_THROW(testing::walk(*table->cursor("DATO")), EngineError);
}

// A writer that died after its new blocks and parents reached the disk but before the headers
// did: the tree points past the header's page count. Readers follow, writers allocate beyond
// (durability rules D7 and D8).
TEST_F(MalformedIndex, BlocksTheHeaderDoesNotCountYetAreReadAndNeverHandedOutAgain) {
    const Bytes before = fs.contents("d/for.mdx");
    auto table = Table::open(fs, "d/for.dbf");
    std::uint32_t pages = get32(before, header::kPagesInFile);
    for (int i = 0; get32(fs.contents("d/for.mdx"), header::kPagesInFile) == pages; ++i) {
        auto r = table->blankRecord();
        r.set(0, fromJulianDay(toJulianDay({2021, 1, 1}) + i % 7));
        table->append(r);
    }
    Bytes died = fs.contents("d/for.mdx");
    std::copy_n(before.begin(), header::kBytes, died.begin());
    std::copy_n(before.begin() + kTagHeader, tag::kKeyFormat, died.begin() + kTagHeader);
    put32(died, kTagHeader + tag::kRoot,
          get32(fs.contents("d/for.mdx"), kTagHeader + tag::kRoot));  // the root it wrote
    fs.put("d/for.mdx", died);
    table.reset();
    table = Table::open(fs, "d/for.dbf");
    const auto order = testing::walk(*table->cursor("DATO"));
    EXPECT_EQ(order.size(), table->recordCount());
    for (int i = 0; i < 200; ++i) table->append(table->blankRecord());
    auto report = checkTable(fs, "d/for.dbf");
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
}

TEST_F(MalformedIndex, TagsWeCannotMaintainLetTheTableReadButRefuseEveryWrite) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        Fault fault;
    };
    auto expression = [](Bytes& b, const char* text) {
        std::fill_n(b.begin() + kTagHeader + tag::kExpression, tag::kExpressionLength, 0);
        std::copy(text, text + std::strlen(text), b.begin() + kTagHeader + tag::kExpression);
    };
    const Case cases[] = {
        {"FOR condition", [](Bytes& b) { b[kTagHeader + tag::kHasFor] = 1; }, Fault::TagHasFor},
        {"other expression", [&](Bytes& b) { expression(b, "DATO+1"); },
         Fault::TagExpressionUnsupported},
        {"expression of another type", [&](Bytes& b) { expression(b, "KARNR"); },
         Fault::TagExpressionMismatch},
        {"date keys of another encoding", [](Bytes& b) { b[key(child(b, 0), 0) + 7] ^= 0x01; },
         Fault::TagDateKeysForeign},
    };
    const Bytes good = fs.contents("d/for.mdx");
    const Bytes dbf = fs.contents("d/for.dbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes changed = good;
        c.change(changed);
        fs.put("d/for.mdx", changed);
        auto table = Table::open(fs, "d/for.dbf");
        auto cursor = table->cursor("DATO");
        EXPECT_TRUE(cursor->first());
        auto r = table->read(1);
        const std::function<void()> writes[] = {
            [&] { table->append(table->blankRecord()); },
            [&] { table->update(1, r); },
            [&] { table->markDeleted(1); },
        };
        for (const auto& write : writes) {
            try {
                write();
                ADD_FAILURE() << "write allowed";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
                EXPECT_EQ(e.fault(), c.fault) << e.what();
                EXPECT_EQ(e.facts().tag, "DATO");
            }
        }
        EXPECT_EQ(fs.contents("d/for.mdx"), changed);
        EXPECT_EQ(fs.contents("d/for.dbf"), dbf);
    }
}

// A character tag that a Norwegian language driver sorted (Å after Ø, against the bytes): read
// as it stands, never called damaged, and never written by our byte order.
TEST(CollatedTag, ReadsInTheFilesOrderAndRefusesWrites) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    testing::createFeedingLog(fs, "d/for.dbf", {{"DATO", "DATO"}, {"KARNR", "KARNR"}});
    {
        auto table = Table::open(fs, "d/for.dbf");
        for (const char* tank : {"A", "B"}) {
            auto r = table->blankRecord();
            r.set(1, std::string(tank));
            table->append(r);
        }
    }
    Bytes mdx = fs.contents("d/for.mdx");
    Bytes dbf = fs.contents("d/for.dbf");
    mdx[header::kLanguage] = dbf[engine::dbf::header::kLanguageDriver] = 0x17;  // DB865NO0
    const std::size_t karnr =  // the second tag's header page
        get32(mdx, slot::kTableOffset + 2 * mdx[header::kSlotLength] + slot::kHeaderPage);
    const std::uint32_t leaf = get32(mdx, at(karnr) + tag::kRoot);
    // Record 1 "Å" before record 2 "B" is not byte order.
    mdx[at(leaf) + node::kEntries + node::kEntryKey] = 0xC5;
    fs.put("d/for.mdx", mdx);
    fs.put("d/for.dbf", dbf);
    auto table = Table::open(fs, "d/for.dbf");
    EXPECT_EQ(testing::walk(*table->cursor("KARNR")), (std::vector<std::uint32_t>{1, 2}));
    try {
        table->append(table->blankRecord());
        ADD_FAILURE() << "write allowed";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::TagCollationUnknown) << e.what();
        EXPECT_EQ(e.facts().tag, "KARNR");
    }
    EXPECT_EQ(fs.contents("d/for.mdx"), mdx);
}

}  // namespace
}  // namespace tavrin::engine

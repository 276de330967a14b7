// The dBASE IV fixture and the TDbf-written feeding log, read through the table.
#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_format.h"
#include "support/files.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using support::readFixture;
using testing::walk;

class DbaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        fs.put("d/test.dbf", readFixture("dbase4-TEST.DBF"));
        fs.put("d/TEST.MDX", readFixture("dbase4-TEST.MDX"));
    }
    MemoryFileSystem fs;
};

TEST_F(DbaseFixture, FileHeaderAndTagHeadersDecode) {
    MdxFile mdx(fs, "d/TEST.MDX", false);
    EXPECT_EQ(mdx.pagesPerBlock(), 2u);
    EXPECT_EQ(mdx.blockBytes(), 1024u);
    EXPECT_EQ(mdx.pagesInFile(), 12u);
    EXPECT_EQ(mdx.firstFree(), 0u);
    EXPECT_EQ(mdx.language(), 0x1B);
    ASSERT_EQ(mdx.tags().size(), 2u);
    struct Want {
        const char* name;
        std::uint32_t header, root;
        KeyType type;
        int keyLength, group, max;
        const char* expression;
    };
    const Want want[] = {{"TEST1", 4, 6, KeyType::Character, 50, 56, 18, "TEST1"},
                         {"TEST2", 8, 10, KeyType::Numeric, 12, 16, 63, "test2"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const MdxTag& t = mdx.tags()[i];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.name, want[i].name);
        EXPECT_EQ(t.headerPage, want[i].header);
        EXPECT_EQ(t.root(), want[i].root);
        EXPECT_EQ(t.shape.type, want[i].type);
        EXPECT_EQ(t.shape.keyLength, want[i].keyLength);
        EXPECT_EQ(t.shape.groupLength, want[i].group);
        EXPECT_EQ(t.shape.maxKeys, want[i].max);
        EXPECT_EQ(t.expression, want[i].expression);
        EXPECT_EQ(t.changeCounter(), 5);
        EXPECT_FALSE(t.hasFor);
    }
}

TEST_F(DbaseFixture, TagsWalkInKeyOrderBothWaysAndByAnyCase) {
    auto table = Table::open(fs, "d/test.dbf");
    EXPECT_EQ(table->tagNames(), (std::vector<std::string>{"TEST1", "TEST2"}));
    struct Case {
        const char* tag;
        std::vector<std::uint32_t> order;
    };
    for (const Case& c : {Case{"TEST1", {3, 1, 2}}, Case{"test2", {1, 3, 2}}}) {
        SCOPED_TRACE(c.tag);
        auto cursor = table->cursor(c.tag);
        EXPECT_EQ(walk(*cursor), c.order);
        std::vector<std::uint32_t> reversed(c.order.rbegin(), c.order.rend());
        EXPECT_EQ(walk(*cursor, true), reversed);
    }
}

TEST_F(DbaseFixture, SeekFindsFirstKeyAtOrAfterValue) {
    auto table = Table::open(fs, "d/test.dbf");
    struct Case {
        const char* tag;
        Value value;
        std::uint32_t recno;  // 0: none
    };
    const Case cases[] = {
        {"TEST2", 15.0, 3},
        {"TEST2", 16.0, 2},
        {"TEST2", -5.5, 1},
        {"TEST2", 21.0, 0},
        {"TEST1", std::string("test"), 1},
        {"TEST1", std::string("0"), 3},
        {"TEST1", std::string("test2"), 2},
        {"TEST1", std::string("u"), 0},
    };
    for (const auto& c : cases) {
        auto cursor = table->cursor(c.tag);
        EXPECT_EQ(cursor->seek(c.value), c.recno != 0) << c.tag << " " << c.recno;
        EXPECT_EQ(cursor->recno(), c.recno) << c.tag;
    }
    auto cursor = table->cursor("TEST2");
    ASSERT_TRUE(cursor->seekRecord(table->read(3), 3));
    EXPECT_TRUE(cursor->next());
    EXPECT_EQ(cursor->recno(), 2u);
}

TEST_F(DbaseFixture, MissingTagOrIndexGivesAnErrorNamingThem) {
    auto table = Table::open(fs, "d/test.dbf");
    try {
        table->cursor("DATO");
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.fault(), Fault::TagNotFound) << e.what();
        EXPECT_EQ(e.file(), "d/TEST.MDX");
        EXPECT_EQ(e.facts().tag, "DATO");
    }
    table.reset();  // no file that a handle has open is removed (Windows refuses it)
    fs.remove("d/TEST.MDX");
    try {
        Table::open(fs, "d/test.dbf");
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_EQ(e.fault(), Fault::IndexMissing) << e.what();
        EXPECT_EQ(e.file(), "d/test.mdx");
    }
}

TEST_F(DbaseFixture, WritesAreRefusedWithoutTheTagTheProgramNeedsAndLeaveTheFilesAlone) {
    auto before = fs.contents("d/TEST.MDX");
    auto dbfBefore = fs.contents("d/test.dbf");
    auto table = Table::open(fs, "d/test.dbf", TableOptions{.requiredTag = "DATO"});
    try {
        table->append(table->blankRecord());
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
        EXPECT_EQ(e.fault(), Fault::IndexLacksRequiredTag) << e.what();
        EXPECT_EQ(e.facts().tag, "DATO");
    }
    EXPECT_EQ(fs.contents("d/TEST.MDX"), before);
    EXPECT_EQ(fs.contents("d/test.dbf"), dbfBefore);
}

// TEST1 holds character keys under driver 0x1B, whose order we do not know: reindex would put
// them in an order of its own. It refuses, and leaves the index byte for byte as dBASE IV wrote
// it, its expressions and change counters included.
TEST_F(DbaseFixture, ReindexRefusesATagInAnOrderItDoesNotKnowAndChangesNothing) {
    const auto before = fs.contents("d/TEST.MDX");
    try {
        reindexTable(fs, "d/test.dbf");
        FAIL() << "rebuilt";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::TagRebuildCollationUnknown) << e.what();
        EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
        EXPECT_EQ(e.facts().tag, "TEST1");
    }
    EXPECT_EQ(fs.contents("d/TEST.MDX"), before);
}

class FeedingLogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        fs.put("d/for.dbf", readFixture("feeding-log-dtos/for.dbf"));
        fs.put("d/for.mdx", readFixture("feeding-log-dtos/for.mdx"));
    }
    MemoryFileSystem fs;
};

TEST_F(FeedingLogFixture, DtosTagOrdersByDateWithEmptyDatesFirst) {
    auto table = Table::open(fs, "d/for.dbf");
    auto cursor = table->cursor("dato");
    auto order = walk(*cursor);
    ASSERT_EQ(order.size(), 300u);
    EXPECT_EQ(order.front(), 52u);
    EXPECT_EQ(order.back(), 300u);
    ASSERT_TRUE(cursor->last());
    EXPECT_EQ(cursor->recno(), 300u);
    auto dato = *table->fieldIndex("DATO");
    std::optional<Date> previous;
    for (auto r : order) {
        Value v = table->read(r).get(dato);
        if (auto* d = std::get_if<Date>(&v)) {
            if (previous) EXPECT_LE(*previous, *d);
            previous = *d;
        } else {
            EXPECT_FALSE(previous) << "empty date after a real one, record " << r;
        }
    }
    ASSERT_TRUE(cursor->seek(Date{1998, 1, 1}));
    Value first1998 = table->read(cursor->recno()).get(dato);
    EXPECT_GE(std::get<Date>(first1998), (Date{1998, 1, 1}));
}

TEST_F(FeedingLogFixture, CheckPassesAndAppendKeepsTdbfsEmptyDateForm) {
    auto report = checkTable(fs, "d/for.dbf");
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
    EXPECT_EQ(report.rows, 300u);
    EXPECT_EQ(report.deleted, 4u);
    EXPECT_EQ(report.tags, 1u);
    {
        auto table = Table::open(fs, "d/for.dbf");
        auto r = table->blankRecord();
        EXPECT_EQ(table->append(r), 301u);
        r.set(0, Date{2011, 1, 1});
        EXPECT_EQ(table->append(r), 302u);
        auto cursor = table->cursor("DATO");
        auto order = walk(*cursor);
        ASSERT_EQ(order.size(), 302u);
        EXPECT_EQ(order.back(), 302u);
        // Empty dates keep TDbf's key, in record-number order among themselves.
        auto firstReal = std::find(order.begin(), order.end(), 72u);
        ASSERT_NE(firstReal, order.end());
        EXPECT_EQ(*(firstReal - 1), 301u);
    }
    report = checkTable(fs, "d/for.dbf");
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
}

}  // namespace
}  // namespace tavrin::engine

// Logs damaged as a hostile user or a broken program would leave them, each met by `check`, a
// walk in date order, the feed sum and an add. Each gives an error or the right answer, never a
// wrong one with success; an add that is refused leaves both files byte for byte as they were.
// Among them: pages that are not the start of a block, loops and shared nodes in the tree, leaf
// entries past the table, the free chain gone wrong, an old index copied back under rows another
// program added since (durability rule D12), and a count raised over a tail of NUL bytes. A write
// checks what it touches before it writes anything (U5).
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/little_endian.h"
#include "engine/fs/memory_file_system.h"
#include "engine/mdx/mdx_format.h"
#include "engine/mdx/mdx_index.h"
#include "log/feed_log.h"
#include "log/feed_sum.h"
#include "platform/data/database_error.h"
#include "platform/data/format_settings.h"
#include "reliability/log_files.h"

namespace tavrin::reliability {
namespace {

using engine::MemoryFileSystem;
namespace mdx = engine::mdx;

constexpr int kRows = 300;  // four leaves under the root

struct Files {
    std::vector<std::uint8_t> dbf, mdx;
    std::size_t header() const { return dbf[8] | (dbf[9] << 8); }
    std::size_t length() const { return dbf[10] | (dbf[11] << 8); }
    std::uint8_t* field(std::uint32_t recno, std::size_t offset) {
        return &dbf[header() + (recno - 1) * length() + offset];
    }
    std::uint32_t root() const { return engine::get32(mdx, 4 * mdx::kPageBytes); }
    std::size_t at(std::uint32_t page) const { return std::size_t{page} * mdx::kPageBytes; }
    // The pointer of entry i of the node at page (a child page or a record number), and of its
    // last child after n entries.
    std::size_t pointer(std::uint32_t page, std::size_t i) const {
        return at(page) + mdx::node::kEntries + i * 12;
    }
    std::uint32_t child(std::uint32_t page, std::size_t i) const {
        return engine::get32(mdx, pointer(page, i));
    }
    std::size_t rootChild(std::size_t i) const { return pointer(root(), i); }
    std::uint32_t firstFree() const { return engine::get32(mdx, 36); }
};

constexpr std::size_t kDato = 1, kFormengde = 1 + 8 + 4;

struct Damage {
    const char* name;
    std::function<void(Files&)> apply;
    bool walkFails;  // else it shows every row
    bool sumFails;   // else it gives the sum of the sound log
    bool addFails;   // else the row is added and check finds nothing new
};

// An older for.mdx copied back after a row was added, and then three rows added by another
// program that keeps the tag as it finds it: only the row in between is missing from the index,
// and the newest rows, which an opening looks at, are all there.
void oldIndexBackUnderOthersRows(Files& f) {
    MemoryFileSystem fs;
    fs.put(kTable, f.dbf);
    fs.put(kIndex, f.mdx);
    {
        auto table = engine::Table::open(fs, kTable);
        table->append(feedingRow(*table, 7000, {2010, 3, 3}));
    }
    fs.put(kIndex, f.mdx);
    engine::DbfFile dbf(fs, kTable);
    engine::MdxIndex index(fs, kIndex, dbf.fields(), dbf.layout()->codePage,
                           dbf.header().languageDriver, true, {});
    for (int i = 1; i <= 3; ++i) {
        engine::Record row = dbf.blankRecord();
        row.set(*dbf.fieldIndex("DATO"), engine::Date{2010, 3, 10 + i});
        row.set(*dbf.fieldIndex("FORMENGDE"), 3.0 * i);
        auto append = dbf.beginAppend();
        auto write = index.beginWrite();
        write->add(append.nextRecno(), row.bytes());
        append.write(row);
        append.commit();
        write->commit();
    }
    f = {fs.contents(kTable), fs.contents(kIndex)};
}

// The header's count raised by a thousand over records of NUL bytes, as a sparse file holds them.
void countOverNulTail(Files& f) {
    const std::uint32_t count = engine::get32(f.dbf, 4);
    f.dbf.resize(f.header() + count * f.length());
    f.dbf.resize(f.dbf.size() + 1000 * f.length(), 0);
    engine::put32(f.dbf, 4, count + 1000);
}

const Damage kDamages[] = {
    {"interior node to the wrong child",
     [](Files& f) {
         std::swap_ranges(f.mdx.begin() + f.rootChild(0), f.mdx.begin() + f.rootChild(0) + 4,
                          f.mdx.begin() + f.rootChild(1));
     },
     true, true, true},
    {"count lowered under the index's records",
     [](Files& f) { engine::put32(f.dbf, 4, kRows - 3); }, true, true, true},
    {"free list into a live leaf",
     [](Files& f) { engine::put32(f.mdx, 36, engine::get32(f.mdx, f.rootChild(2))); }, false, false,
     true},
    {"an amount that is no number",
     [](Files& f) {
         const char text[] = "     12a.5";
         std::copy(text, text + 10, f.field(7, kFormengde));
     },
     false, true, false},
    {"a day that does not exist",
     [](Files& f) {
         const char text[] = "19000229";
         std::copy(text, text + 8, f.field(7, kDato));
     },
     false, true, false},
    // Pages that are not the start of a block.
    {"free list head into the second half of a live leaf",
     [](Files& f) { engine::put32(f.mdx, 36, f.child(f.root(), 0) + 1); }, false, false, true},
    {"free list head into the second half of the tag header",
     [](Files& f) { engine::put32(f.mdx, 36, 5); }, false, false, true},
    {"root in the second half of its block",
     [](Files& f) { engine::put32(f.mdx, 4 * mdx::kPageBytes, f.root() + 1); }, true, true, true},
    {"child in the second half of its block",
     [](Files& f) { engine::put32(f.mdx, f.rootChild(0), f.child(f.root(), 0) + 1); }, true, true,
     true},
    // Loops and nodes met twice.
    {"root's child naming the root",
     [](Files& f) { engine::put32(f.mdx, f.rootChild(2), f.root()); }, true, true, true},
    {"root's first two children one leaf",
     [](Files& f) { engine::put32(f.mdx, f.rootChild(1), f.child(f.root(), 0)); }, true, true,
     true},
    {"two children of the root sharing a leaf away from the add",
     [](Files& f) { engine::put32(f.mdx, f.rootChild(3), f.child(f.root(), 1)); }, true, true,
     true},
    {"child pointing at the tag header", [](Files& f) { engine::put32(f.mdx, f.rootChild(0), 4); },
     true, true, true},
    // What a leaf on the add's way holds (the row added is dated 1990, the first leaf's).
    {"leaf entry naming one past the count",
     [](Files& f) { engine::put32(f.mdx, f.pointer(f.child(f.root(), 0), 3), kRows + 1); }, true,
     true, true},
    {"leaf claiming 5000 keys",
     [](Files& f) { engine::put32(f.mdx, f.at(f.child(f.root(), 0)), 5000); }, true, true, true},
    {"free chain whose second link leads into the tree",
     [](Files& f) { engine::put32(f.mdx, f.at(f.firstFree()) + 4, f.root()); }, false, false, true},
    // The index behind the table, and a table damaged past a point.
    {"old index copied back under rows another program added", oldIndexBackUnderOthersRows, true,
     true, false},
    {"count raised over a tail of NUL bytes", countOverNulTail, true, true, true},
};

// The sum over every date, through the window's log; nullopt when it (or opening) fails.
std::optional<std::string> sumOf(MemoryFileSystem& fs) {
    try {
        log::FeedLog log(fs);
        log.setFixedDirectory(QString::fromStdString(kDirectory));
        log.open();
        return log::feedSum(log.fortable, "01.01.1900", "31.12.2099", "0").toStdString();
    } catch (const platform::EDatabaseError&) {
        return std::nullopt;
    }
}

TEST(DamagedLog, EachDamageGivesAnErrorOrTheRightAnswerAndARefusedAddChangesNothing) {
    platform::SetFormatSettings(platform::NorwegianFormatSettings());
    Files sound;
    std::string soundSum;
    {
        MemoryFileSystem fs;
        createLogWithRows(fs, kDirectory, kRows);
        sound = {fs.contents(kTable), fs.contents(kIndex)};
        soundSum = *sumOf(fs);
    }
    ASSERT_NE(sound.firstFree(), 0u) << "a log with a free chain";
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        Files damaged = sound;
        d.apply(damaged);
        ASSERT_TRUE(damaged.mdx != sound.mdx || damaged.dbf != sound.dbf) << "nothing damaged";
        MemoryFileSystem fs;
        fs.put(kTable, damaged.dbf);
        fs.put(kIndex, damaged.mdx);

        const engine::CheckReport checked = engine::checkTable(fs, kTable);
        EXPECT_FALSE(checked.faults.empty());

        std::optional<std::size_t> walked;
        try {
            auto table = engine::Table::open(fs, kTable, {.readOnly = true});
            walked = shownRows(*table).size();
        } catch (const engine::EngineError&) {
        }
        if (d.walkFails)
            EXPECT_FALSE(walked) << *walked << " rows shown";
        else
            EXPECT_EQ(walked, std::optional<std::size_t>(kRows));

        const std::optional<std::string> sum = sumOf(fs);
        if (d.sumFails)
            EXPECT_FALSE(sum) << *sum;
        else
            EXPECT_EQ(sum, soundSum);
        EXPECT_EQ(fs.contents(kTable), damaged.dbf) << "a reader wrote";
        EXPECT_EQ(fs.contents(kIndex), damaged.mdx) << "a reader wrote";

        bool added = false;
        try {
            auto table = engine::Table::open(fs, kTable);
            table->append(feedingRow(*table, 9999, {1990, 1, 1}));
            added = true;
        } catch (const engine::EngineError&) {
        }
        EXPECT_EQ(added, !d.addFails);
        if (!added) {
            EXPECT_EQ(fs.contents(kTable), damaged.dbf);
            EXPECT_EQ(fs.contents(kIndex), damaged.mdx);
        } else {
            const engine::CheckReport after = engine::checkTable(fs, kTable);
            EXPECT_EQ(after.rows, checked.rows + 1);
            EXPECT_EQ(after.faultCount(), checked.faultCount()) << faultText(checked) << "--\n"
                                                                << faultText(after);
        }
    }
}

// A table whose records past a point are NUL bytes is not indexed either: reindex refuses it as
// opening for writing does, before it builds an index over rows that are none.
TEST(DamagedLog, ATailOfNulRecordsIsRefusedByReindexAndLeftAsItIs) {
    MemoryFileSystem fs;
    createLogWithRows(fs, kDirectory, 20);
    Files f{fs.contents(kTable), fs.contents(kIndex)};
    countOverNulTail(f);
    fs.put(kTable, f.dbf);
    try {
        engine::reindexTable(fs, kTable);
        ADD_FAILURE() << "indexed";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.fault(), engine::Fault::TableTailBlank) << e.what();
        EXPECT_EQ(e.facts().record, 1020u);
    }
    EXPECT_EQ(fs.contents(kTable), f.dbf);
    EXPECT_EQ(fs.contents(kIndex), f.mdx);
}

}  // namespace
}  // namespace tavrin::reliability

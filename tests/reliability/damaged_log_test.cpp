// Logs damaged as a hostile user or a broken program would leave them, each met by `check`, a
// walk in date order, the feed sum and an add. Each gives an error or the right answer, never a
// wrong one with success; an add that is refused leaves both files byte for byte as they were.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/fs/little_endian.h"
#include "engine/mdx/mdx_format.h"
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
    // The child pointer of entry i of the root.
    std::size_t rootChild(std::size_t i) const {
        return root() * mdx::kPageBytes + mdx::node::kEntries + i * 12;
    }
};

constexpr std::size_t kDato = 1, kFormengde = 1 + 8 + 4;

struct Damage {
    const char* name;
    std::function<void(Files&)> apply;
    bool walkFails;  // else it shows every row
    bool sumFails;   // else it gives the sum of the sound log
    bool addFails;   // else the row is added and check finds nothing new
};

const Damage kDamages[] = {
    {"interior node to the wrong child",
     [](Files& f) {
         std::swap_ranges(f.mdx.begin() + f.rootChild(0), f.mdx.begin() + f.rootChild(0) + 4,
                          f.mdx.begin() + f.rootChild(1));
     },
     true, true, true},
    {"count lowered under the index's records", [](Files& f) { engine::put32(f.dbf, 4, kRows - 3); },
     true, true, true},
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
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        Files damaged = sound;
        d.apply(damaged);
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
            EXPECT_EQ(after.rows, static_cast<std::uint32_t>(kRows + 1));
            EXPECT_EQ(after.faultCount(), checked.faultCount()) << faultText(checked) << "--\n"
                                                                << faultText(after);
        }
    }
}

}  // namespace
}  // namespace tavrin::reliability

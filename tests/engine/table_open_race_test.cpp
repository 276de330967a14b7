// Opening a log while another user appends to it: the opener reads the table's header, and by the
// time it reads the index, rows appended since have their keys there but lie past the count it
// read. Those keys say nothing about how the index encodes its dates; the opening must not take
// them for keys of another encoding and refuse every write.
#include <gtest/gtest.h>

#include <functional>

#include "engine/fs/forwarding_file_system.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

constexpr std::size_t kDato = 0;

// The in-memory file system, running `beforeIndex` once, the next time for.mdx is opened.
class AppendsWhileOpening final : public ForwardingFileSystem {
public:
    MemoryFileSystem memory;
    std::function<void()> beforeIndex;

    AppendsWhileOpening() : ForwardingFileSystem(memory) {}

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        if (beforeIndex && path.ends_with("for.mdx")) std::exchange(beforeIndex, nullptr)();
        return ForwardingFileSystem::open(path, mode);
    }
};

TEST(OpeningWhileOthersAppend, KeysOfRowsPastTheCountReadAreNotTakenForAnotherEncoding) {
    AppendsWhileOpening fs;
    fs.memory.createDirectories("d");
    testing::createFeedingLog(fs.memory, "d/for.dbf");
    auto theirs = Table::open(fs.memory, "d/for.dbf");
    auto append = [&](int day) {
        Record r = theirs->blankRecord();
        r.set(kDato, Date{2024, 3, day});
        theirs->append(r);
    };
    append(1);
    fs.beforeIndex = [&] {
        for (int day = 2; day <= 6; ++day) append(day);
    };

    auto mine = Table::open(fs, "d/for.dbf");
    Record r = mine->blankRecord();
    r.set(kDato, Date{2024, 3, 7});
    mine->append(r);  // refused as "keys of another format" when the new keys were counted

    EXPECT_EQ(mine->recordCount(), 7u);
    EXPECT_TRUE(checkTable(fs.memory, "d/for.dbf").faults.empty());
}

}  // namespace
}  // namespace tavrin::engine

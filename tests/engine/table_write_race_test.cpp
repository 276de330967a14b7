// A write while another user writes the same log: what the write builds on is read under the
// locks that keep other writers out of it. Here the other user's write is made at the one moment
// where a write that read too early would build on bytes that have changed since: just before
// this handle takes the index lock.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/fs/forwarding_file_system.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_format.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

constexpr std::size_t kDato = 0;

// The in-memory file system, running `beforeIndexLock` once, the next time a handle opened
// through it asks for the index lock exclusively (before it is asked for).
class WritesBeforeIndexLock final : public ForwardingFileSystem {
public:
    MemoryFileSystem memory;
    std::function<void()> beforeIndexLock;

    WritesBeforeIndexLock() : ForwardingFileSystem(memory) {}

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
        return std::make_unique<Hooked>(ForwardingFileSystem::open(path, mode), *this);
    }

private:
    class Hooked final : public ForwardingFile {
    public:
        Hooked(std::unique_ptr<File> inner, WritesBeforeIndexLock& fs)
            : ForwardingFile(std::move(inner)), fs_(fs) {}
        bool tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
            if (fs_.beforeIndexLock && path().ends_with(".mdx") &&
                offset == mdx::kIndexLock.offset && kind == LockKind::Exclusive)
                std::exchange(fs_.beforeIndexLock, nullptr)();
            return ForwardingFile::tryLock(offset, length, kind);
        }

    private:
        WritesBeforeIndexLock& fs_;
    };
};

// Their log of rows dated 1, 2 ... March; mine opens it through the file system above.
class WriteRace : public ::testing::Test {
protected:
    void SetUp() override {
        fs.memory.createDirectories("d");
        testing::createFeedingLog(fs.memory, "d/for.dbf");
        theirs = Table::open(fs.memory, "d/for.dbf");
    }
    void theyAdd(int days) {
        for (int day = 1; day <= days; ++day) {
            Record r = theirs->blankRecord();
            r.set(kDato, Date{2024, 3, day});
            theirs->append(r);
        }
    }
    // Just before mine next takes the index lock, they move row recno to day.
    void theyMoveBeforeMyIndexLock(std::uint32_t recno, Date day) {
        fs.beforeIndexLock = [this, recno, day] {
            Record r = theirs->read(recno);
            r.set(kDato, day);
            theirs->update(recno, r);
        };
    }
    void expectSoundInDateOrder(Table& table, const std::vector<std::uint32_t>& order) {
        EXPECT_FALSE(fs.beforeIndexLock);  // their edit was made
        const CheckReport report = checkTable(fs.memory, "d/for.dbf");
        EXPECT_TRUE(report.faults.empty()) << report.faults.front();
        table.refresh();
        auto cursor = table.cursor("DATO");
        EXPECT_EQ(testing::walk(*cursor), order);
    }

    WritesBeforeIndexLock fs;
    std::unique_ptr<Table> theirs;
};

// An append puts right the keys of the record before its own (a writer may have died between
// the two files). Another user who moves that record to another day meanwhile has its new key
// in the index: the append must keep it, not put back the key of the day the record had.
TEST_F(WriteRace, AnAppendKeepsTheKeyAnotherUserGaveTheLastRowJustBefore) {
    theyAdd(3);
    auto mine = Table::open(fs, "d/for.dbf");
    theyMoveBeforeMyIndexLock(3, Date{2024, 3, 20});
    Record r = mine->blankRecord();
    r.set(kDato, Date{2024, 3, 10});
    EXPECT_EQ(mine->append(r), 4u);
    expectSoundInDateOrder(*theirs, {1, 2, 4, 3});
}

// Opening puts right the keys of the newest record when a writer died before writing them. The
// row it read may be moved to another day by another user before the index lock is had: the
// keys put in are those of the row as the table holds it then.
TEST_F(WriteRace, OpeningPutsInTheKeyOfTheLastRowAsAnotherUserLeftItJustBefore) {
    theyAdd(2);
    {
        DbfFile died(fs.memory, "d/for.dbf");  // the table's part of an append, not the index's
        Record r = died.blankRecord();
        r.set(kDato, Date{2024, 3, 3});
        died.append(r);
    }
    theyMoveBeforeMyIndexLock(3, Date{2024, 2, 20});
    auto mine = Table::open(fs, "d/for.dbf");
    expectSoundInDateOrder(*mine, {3, 1, 2});
}

}  // namespace
}  // namespace tavrin::engine

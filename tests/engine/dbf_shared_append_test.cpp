// Two processes append to one table on the real file system at the same moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "support/child_role.h"
#include "support/temp_directory.h"

namespace tavrin::engine {
namespace {

constexpr int kRowsEach = 2000;

// A child (args: path, writer, go signal): appends kRowsEach rows marked with writer once the
// signal is raised; the exit status says whether all went in.
TAVRIN_CHILD_ROLE(AppendRows) {
    const std::string& path = args.at(0);
    const int writer = std::stoi(args.at(1));
    try {
        // A writer in a tight loop can keep the append byte for long stretches; the other waits
        // its turn, here for as long as the whole run may take on a slow, busy machine.
        DbfOptions options;
        options.appendLockRetry.timeout = std::chrono::minutes(2);
        DbfFile dbf(realFileSystem(), path, options);
        if (!support::waitForSignal(args.at(2))) return 2;
        for (int i = 1; i <= kRowsEach; ++i) {
            Record r = dbf.blankRecord();
            r.set(0, std::string(1, static_cast<char>('A' + writer)));
            r.set(1, static_cast<double>(i));
            r.set(2, static_cast<double>(writer * 100000 + i));
            dbf.append(r);
        }
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

TEST(DbfSharedAppend, TwoProcessesAppendingAtOnceLoseNoRow) {
    support::TempDirectory dir("tavrin-append");
    const std::string path = dir.file("for.dbf");
    DbfFile::create(realFileSystem(), path,
                    {{"HVEM", 'C', 1}, {"NR", 'N', 6, 0}, {"KONTROLL", 'N', 10, 0}});

    const std::string go = dir.file("go");
    std::vector<support::ChildProcess> children;
    for (int writer = 0; writer < 2; ++writer)
        children.push_back(support::startChild("AppendRows", {path, std::to_string(writer), go}));
    support::raiseSignal(go);  // both start at the same moment
    for (auto& child : children) EXPECT_EQ(child.wait(), 0);

    DbfFile dbf(realFileSystem(), path, {.readOnly = true});
    ASSERT_EQ(dbf.recordCount(), 2u * kRowsEach);
    std::set<std::pair<std::string, int>> seen;
    auto block = dbf.readRecords(1, 2 * kRowsEach);
    for (std::uint32_t i = 0; i < block.size(); ++i) {
        Record r = block.record(i);
        auto who = std::get<std::string>(r.get(0));
        auto nr = static_cast<int>(std::get<double>(r.get(1)));
        // Each row whole: its check number agrees with its writer and its number.
        EXPECT_EQ(std::get<double>(r.get(2)), (who == "A" ? 0 : 100000) + nr);
        seen.insert({who, nr});
    }
    EXPECT_EQ(seen.size(), 2u * kRowsEach);
    EXPECT_EQ(std::filesystem::file_size(path),
              dbf.header().headerLength + 2u * kRowsEach * dbf.header().recordLength + 1);
}

TEST(DbfSharedAppend, RecordLockOfOneHandleIsRefusedToAnotherOnDisk) {
    support::TempDirectory dir("tavrin-lock");
    const std::string path = dir.file("for.dbf");
    DbfFile::create(realFileSystem(), path, {{"A", 'C', 2}});
    DbfOptions quick;
    quick.recordLockRetry.timeout = std::chrono::milliseconds(30);
    DbfFile a(realFileSystem(), path, quick), b(realFileSystem(), path, quick);
    a.append(a.blankRecord());
    a.lockRecord(1);
    b.refreshHeader();
    try {
        b.lockRecord(1);
        ADD_FAILURE();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Locked);
        EXPECT_EQ(e.fault(), Fault::RecordLocked);
        EXPECT_EQ(std::filesystem::path(e.file()).filename(), "for.dbf");
    }
    a.unlockRecord(1);
    b.lockRecord(1);
}

}  // namespace
}  // namespace tavrin::engine

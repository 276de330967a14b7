// The commands that only read (sum, dump, export, report, chart, check) open the log read-only:
// they work on files and a folder this user may not write, and never write them, nor do they
// build a stale index again (they say what to do instead). Run as an unprivileged user, since
// root may write anything; the log's two files stay byte for byte and mtime as they were.
// Modes, another user (setpriv) and sparse files as POSIX has them: the Linux run only.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/dbf/dbf_format.h"
#include "engine/fs/little_endian.h"
#include "tool_fixture.h"

namespace {

using namespace tavrin::tools::testing;

constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr char kNobody[] = "65534";

// What a write would change of a file: its bytes, size, mtime and the blocks it takes.
struct FileState {
    std::string bytes;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t blocks = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path, bool withBytes = true) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    FileState s;
    if (withBytes) s.bytes = readFile(path);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.blocks = static_cast<std::uint64_t>(st.st_blocks);
    return s;
}

class ReadOnlyLog : public TavrinTool {
protected:
    void SetUp() override {
        if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to run as another user";
        ASSERT_EQ(run("create '" + path("log") + "'").status, 0);
        add("1 100 s 7 1 '' --date 2025-03-01");
        add("2 60 m 0 0 '' --date 2025-03-02");
        add("1 40 u 3 2 '' --date 2025-03-04");
        fs::create_directory(path("writable"));
        fs::permissions(path("writable"), fs::perms::all);
    }

    void add(const std::string& args) {
        ASSERT_EQ(run("add '" + path("log") + "' " + args).status, 0);
    }

    // Files 0444 in a folder 0555.
    void makeReadOnly() {
        for (const char* name : {"log/for.dbf", "log/for.mdx"})
            fs::permissions(path(name),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(path("log"), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::permissions(path("log"), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    // tavrin-tool as the unprivileged user.
    ToolRun runAsNobody(const std::string& args) {
        return tavrin::support::runProgram(kSetpriv,
                                           std::string("--reuid=") + kNobody +
                                               " --regid=" + kNobody + " --clear-groups '" +
                                               TAVRIN_TOOL + "' " + args,
                                           dir_);
    }

    // Every reading command over the log, as "<command> DIR <args>".
    std::vector<std::string> readingCommands() {
        const std::string log = "'" + path("log") + "'";
        return {"sum " + log + " 01.03.2025 31.03.2025",
                "dump " + log,
                "export " + log,
                "report " + log + " --month 2025-03",
                "chart " + log + " --from 01.03.2025 --to 06.03.2025 --out '" +
                    path("writable/chart.png") + "'",
                "check " + log};
    }
};

TEST_F(ReadOnlyLog, EveryReadingCommandWorksOnFilesAndAFolderItMayNotWriteAndChangesNothing) {
    makeReadOnly();
    const FileState dbf = stateOf(path("log/for.dbf")), mdx = stateOf(path("log/for.mdx"));
    for (const std::string& command : readingCommands()) {
        SCOPED_TRACE(command);
        const ToolRun r = runAsNobody(command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.empty() == (command.rfind("chart", 0) == 0)) << r.out;
        EXPECT_EQ(stateOf(path("log/for.dbf")), dbf);
        EXPECT_EQ(stateOf(path("log/for.mdx")), mdx);
    }
    EXPECT_TRUE(fs::exists(path("writable/chart.png")));
    EXPECT_NE(runAsNobody("sum '" + path("log") + "' 01.03.2025 31.03.2025").out.find("200.0"),
              std::string::npos);
    // A writing command is refused there, and says why.
    const ToolRun add = runAsNobody("add '" + path("log") + "' 1 5 s 0 0 ''");
    EXPECT_EQ(add.status, 1);
    EXPECT_NE(add.err.find("ingen tilgang"), std::string::npos) << add.err;
    EXPECT_EQ(stateOf(path("log/for.dbf")), dbf);
}

TEST_F(ReadOnlyLog, AStaleIndexIsReportedWithWhatToDoNotBuiltAgain) {
    const std::string kept = readFile(path("log/for.mdx"));
    add("2 30 s 0 0 '' --date 2025-03-05");
    tavrin::support::writeFile(path("log/for.mdx"), kept);  // the index of before the last row
    makeReadOnly();
    const FileState dbf = stateOf(path("log/for.dbf")), mdx = stateOf(path("log/for.mdx"));
    for (const std::string& command : readingCommands()) {
        SCOPED_TRACE(command);
        const ToolRun r = runAsNobody(command);
        EXPECT_EQ(r.status, 1) << r.out;
        // check lists what it found; the others stop with it.
        const std::string& said = command.rfind("check", 0) == 0 ? r.out : r.err;
        EXPECT_NE(said.find("mangler i "), std::string::npos) << said;
        EXPECT_NE(said.find("tavrin-tool reindex"), std::string::npos) << said;
        EXPECT_EQ(stateOf(path("log/for.dbf")), dbf);
        EXPECT_EQ(stateOf(path("log/for.mdx")), mdx);
    }
}

// Not "finnes ikke": the log is there, this user may not see it. The same for a file this user may
// not read.
TEST_F(ReadOnlyLog, AFolderWithoutAccessSaysNoAccessNotMissing) {
    fs::permissions(path("log"), fs::perms::owner_all);
    std::vector<std::string> commands = readingCommands();
    commands.push_back("add '" + path("log") + "' 1 5 s 0 0 ''");
    commands.push_back("reindex '" + path("log") + "'");
    commands.push_back("backup '" + path("log") + "' '" + path("writable") + "'");
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const ToolRun r = runAsNobody(command);
        expectFailure(r);
        EXPECT_NE(r.err.find("Ingen tilgang til "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("finnes ikke"), std::string::npos) << r.err;
    }
    fs::permissions(path("log"), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(path("log/for.dbf"), fs::perms::owner_read | fs::perms::owner_write);
    const ToolRun r = runAsNobody(readingCommands().front());
    expectFailure(r);
    EXPECT_NE(r.err.find("for.dbf: Kunne ikke åpne: ingen tilgang."), std::string::npos) << r.err;
}

// The header of a table file says it holds `records` records.
void setRecordCount(const std::string& dbf, std::uint32_t records) {
    std::array<std::uint8_t, 4> count{};
    tavrin::engine::put32(count, 0, records);
    std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(tavrin::engine::dbf::header::kRecordCount);
    file.write(reinterpret_cast<const char*>(count.data()), count.size());
    ASSERT_TRUE(file.good());
}

// A hostile table: 2 GB that take no room on disk (a sparse file) after three real records, its
// header counting either those three or every record the 2 GB would hold (36 million). No reading
// command writes to it, nor reads it into memory: with three records they read those and stop;
// with millions the index (of three) is stale, and each stops at once with what to do, where a
// writer would have built an index of millions of rows of nothing. (check reads every record by
// design, there 36 million, so it is run on the first table only; its speed is the benchmarks'.)
TEST_F(ReadOnlyLog, AHostileSparseTableOfTwoGigabytesKeepsNoReadingCommandBusy) {
    const std::string dbf = path("log/for.dbf"), mdx = path("log/for.mdx");
    const std::uint64_t twoGigabytes = std::uint64_t{1} << 31;
    fs::resize_file(dbf, twoGigabytes);
    std::array<std::uint8_t, 32> header{};
    std::ifstream(dbf, std::ios::binary).read(reinterpret_cast<char*>(header.data()), 32);
    const std::uint32_t headerLength =
        tavrin::engine::get16(header, tavrin::engine::dbf::header::kHeaderLength);
    const std::uint32_t recordLength =
        tavrin::engine::get16(header, tavrin::engine::dbf::header::kRecordLength);

    for (const bool millions : {false, true}) {
        SCOPED_TRACE(millions ? "the header counts 36 million records" : "three records");
        if (millions)
            setRecordCount(
                dbf, static_cast<std::uint32_t>((twoGigabytes - headerLength) / recordLength));
        const FileState table = stateOf(dbf, false), index = stateOf(mdx);
        ASSERT_LT(table.blocks * 512, std::uint64_t{1} << 24) << "not sparse";
        for (const std::string& command : readingCommands()) {
            if (millions && command.rfind("check", 0) == 0) continue;
            SCOPED_TRACE(command);
            const ToolRun r = run(command);
            if (millions) {
                expectFailure(r);
                EXPECT_NE(r.err.find("tavrin-tool reindex"), std::string::npos) << r.err;
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
            }
            EXPECT_EQ(stateOf(dbf, false), table);
            EXPECT_EQ(stateOf(mdx), index);
        }
    }
    // No run held the 2 GB in memory (the largest child so far, in kilobytes).
    struct rusage children {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 1 << 20);
}

}  // namespace
#endif

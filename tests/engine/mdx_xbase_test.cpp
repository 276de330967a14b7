// An independent reader of our index: Debian's Perl XBase modules (libdbd-xbase-perl), when they
// are installed, walk the DATO tag we wrote and must meet the records in our order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/mdx/mdx_create.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

namespace stdfs = std::filesystem;

// Record numbers of tag in file order as XBase::Index fetches them; nullopt without the module.
std::optional<std::vector<std::uint32_t>> xbaseOrder(const std::string& mdx, const char* tag) {
    if (std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") != 0) return std::nullopt;
    std::string command = std::string("perl -MXBase::Index -e '") +
                          "my $i = XBase::Index->new($ARGV[0], tag => $ARGV[1]) or die;"
                          "$i->prepare_select; while (my ($k, $r) = $i->fetch) { print \"$r\\n\" }"
                          "' '" +
                          mdx + "' " + tag;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::uint32_t> order;
    unsigned long r;
    while (std::fscanf(pipe, "%lu", &r) == 1) order.push_back(static_cast<std::uint32_t>(r));
    EXPECT_EQ(::pclose(pipe), 0);
    return order;
}

class XbaseReader : public ::testing::Test {
protected:
    void SetUp() override {
        dir = stdfs::temp_directory_path() / ("tavrin-xbase-" + std::to_string(::getpid()));
        stdfs::remove_all(dir);
        stdfs::create_directories(dir);
    }
    void TearDown() override { stdfs::remove_all(dir); }
    stdfs::path dir;
};

TEST_F(XbaseReader, WalksOurDatoTagInOurOrder) {
    FileSystem& fs = realFileSystem();
    const std::string dbf = (dir / "for.dbf").string();
    testing::createFeedingLog(fs, dbf);
    std::vector<std::uint32_t> ours;
    {
        auto table = Table::open(fs, dbf);
        std::mt19937 rng(7);
        for (int i = 0; i < 1000; ++i) {
            auto r = table->blankRecord();
            if (rng() % 25 != 0)
                r.set(0, fromJulianDay(toJulianDay({2023, 1, 1}) + static_cast<int>(rng() % 120)));
            table->append(r);
        }
        for (int i = 0; i < 200; ++i) {  // key changes: entries leave and join leaves
            std::uint32_t recno = 1 + rng() % 1000;
            auto r = table->read(recno);
            r.set(0, fromJulianDay(toJulianDay({2022, 1, 1}) + static_cast<int>(rng() % 900)));
            table->update(recno, r);
        }
        ours = testing::walk(*table->cursor("DATO"));
    }
    auto theirs = xbaseOrder((dir / "for.mdx").string(), "DATO");
    if (!theirs) GTEST_SKIP() << "Perl's XBase::Index is not installed";
    ASSERT_EQ(ours.size(), 1000u);
    EXPECT_EQ(*theirs, ours);
}

}  // namespace
}  // namespace tavrin::engine

// An independent reader of our index: Debian's Perl XBase modules (libdbd-xbase-perl, which
// scripts/install-deps.sh installs) walk the DATO tag we wrote and must meet the records in our
// order. Without the modules the test fails: it has nothing to compare with.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "engine/mdx/mdx_create.h"
#include "support/temp_directory.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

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

TEST(XbaseReader, WalksOurDatoTagInOurOrder) {
#ifdef _WIN32
    GTEST_SKIP() << "Perl's XBase modules run on the build machine, not under Windows; the Linux "
                    "run reads the same index code with them";
#endif
    support::TempDirectory dir("tavrin-xbase");
    FileSystem& fs = realFileSystem();
    const std::string dbf = dir.file("for.dbf");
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
    auto theirs = xbaseOrder(dir.file("for.mdx"), "DATO");
    ASSERT_TRUE(theirs) << "Perl's XBase::Index is not installed: run scripts/install-deps.sh";
    ASSERT_EQ(ours.size(), 1000u);
    EXPECT_EQ(*theirs, ours);
}

}  // namespace
}  // namespace tavrin::engine

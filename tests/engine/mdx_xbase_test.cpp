// An independent reader of our index: Debian's Perl XBase modules (libdbd-xbase-perl, which
// scripts/install-deps.sh installs) walk the DATO tag we wrote and must meet the records in our
// order. Without the modules the test fails: it has nothing to compare with.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include "engine/dbf/codepage.h"
#include "engine/maintenance.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_create.h"
#include "support/files.h"
#include "support/temp_directory.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

bool haveXbase() { return std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0; }

// (key, record number) of every entry of tag in file order as XBase::Index fetches them; nullopt
// without the module.
std::optional<std::vector<std::pair<std::string, std::uint32_t>>> xbaseEntries(
    const std::string& mdx, const char* tag) {
    if (!haveXbase()) return std::nullopt;
    std::string command = std::string("perl -MXBase::Index -e '") +
                          "my $i = XBase::Index->new($ARGV[0], tag => $ARGV[1]) or die;"
                          "$i->prepare_select;"
                          "while (my ($k, $r) = $i->fetch) { print unpack(\"H*\", $k), \" $r\\n\" }"
                          "' '" +
                          mdx + "' " + tag;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    char hex[256];
    unsigned long r;
    while (std::fscanf(pipe, "%255s %lu", hex, &r) == 2) {
        std::string key;
        for (const char* h = hex; h[0] && h[1]; h += 2)
            key += static_cast<char>(std::stoi(std::string(h, 2), nullptr, 16));
        entries.emplace_back(key, static_cast<std::uint32_t>(r));
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return entries;
}

// Record numbers of tag in file order as XBase::Index fetches them; nullopt without the module.
std::optional<std::vector<std::uint32_t>> xbaseOrder(const std::string& mdx, const char* tag) {
    const auto entries = xbaseEntries(mdx, tag);
    if (!entries) return std::nullopt;
    std::vector<std::uint32_t> order;
    for (const auto& entry : *entries) order.push_back(entry.second);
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

// TDbf's log with four tags, its FORMENGDE tag holding a 0 where TDbf puts it (after 0.09),
// after our adds, edits and deletes and after reindex: XBase::Index walks every tag in TDbf's
// order, meets every record once, and every key is its record's key in TDbf's forms.
TEST(XbaseReader, WalksEveryTagOfTdbfsLogInItsOrderAfterOurWritesAndReindex) {
#ifdef _WIN32
    GTEST_SKIP() << "Perl's XBase modules run on the build machine, not under Windows; the Linux "
                    "run reads the same index code with them";
#endif
    support::TempDirectory dir("tavrin-xbase");
    FileSystem& fs = realFileSystem();
    const std::string dbf = dir.file("for.dbf"), mdx = dir.file("for.mdx");
    {
        auto table = support::readFixture("tdbf-extra-tags/for.dbf");
        auto index = support::readFixture("tdbf-extra-tags/for.mdx");
        const std::string zeroText = "      0.00";  // record 10, keyed 0 after record 110's 0.09
        std::copy(zeroText.begin(), zeroText.end(), table.begin() + 257 + 9 * 59 + 13);
        const std::string zero = *numericKey("0", 0);
        std::copy(zero.begin(), zero.end(), index.begin() + 42 * 512 + 8 + 16 + 4);
        support::writeFile(dbf, std::string(table.begin(), table.end()));
        support::writeFile(mdx, std::string(index.begin(), index.end()));
    }
    {
        auto table = Table::open(fs, dbf);
        const std::size_t date = 0, tank = 1, amount = 2, type = 3;
        std::mt19937 rng(27);
        const char* feeds[] = {"tørrfor", "ærfor", "sild", "ålfor", "XL", ""};
        const double amounts[] = {0, 0.05, 0.5, 10.03, 240.26, 0.09};
        for (int i = 0; i < 400; ++i) {
            auto r = table->blankRecord();
            if (rng() % 10 != 0)
                r.set(date,
                      fromJulianDay(toJulianDay({2000, 1, 1}) + static_cast<int>(rng() % 4000)));
            r.set(tank, std::string(i % 2 ? "A" : std::to_string(rng() % 40)));
            r.set(amount,
                  amounts[rng() % 6] + (rng() % 3 == 0 ? static_cast<double>(rng() % 50) : 0));
            r.set(type, std::string(feeds[rng() % 6]));
            table->append(r);
        }
        for (int i = 0; i < 150; ++i) {  // edits of TDbf's rows and ours: keys leave and join
            const std::uint32_t recno = 1 + rng() % 700;
            auto r = table->read(recno);
            switch (i % 4) {
                case 0:
                    r.set(amount, amounts[rng() % 6]);
                    break;
                case 1:
                    r.set(date, Empty{});
                    break;
                case 2:
                    r.set(type, std::string(feeds[rng() % 6]));
                    break;
                default:
                    r.set(tank, std::string("B") + std::to_string(rng() % 9));
                    break;
            }
            table->update(recno, r);
        }
        for (int i = 0; i < 20; ++i) table->markDeleted(1 + rng() % 700);
    }
    ASSERT_TRUE(haveXbase()) << "Perl's XBase::Index is not installed: run scripts/install-deps.sh";
    DbfFile table(fs, dbf, {.readOnly = true});
    const std::uint32_t rows = table.recordCount();
    ASSERT_EQ(rows, 700u);
    auto fieldText = [&](std::uint32_t recno, std::size_t field) {
        const Record r = table.readRecord(recno);
        const FieldInfo& f = table.fields()[field];
        return std::string(r.bytes().begin() + f.offset, r.bytes().begin() + f.offset + f.length);
    };
    // TDbf's order (byte order of the ANSI driver, its zero among the small numbers) and its forms
    // of a record's key: an empty date 18991230, capitals of the code page, numbers equal at two
    // decimals however they were made.
    struct Tag {
        const char* name;
        std::function<bool(std::string_view, std::uint32_t)> isKeyOf;
        std::function<int(std::string_view, std::string_view)> order;
    };
    auto bytes = [](std::string_view a, std::string_view b) { return a.compare(b); };
    const Tag tags[] = {
        {"DATO",
         [&](std::string_view key, std::uint32_t r) {
             const std::string d = fieldText(r, 0);
             return key == (d == "        " ? "18991230" : d);
         },
         bytes},
        {"KARNR", [&](std::string_view key, std::uint32_t r) { return key == fieldText(r, 1); },
         bytes},
        {"FORMENGDE",
         [&](std::string_view key, std::uint32_t r) {
             return compareKeys(KeyType::Numeric, numericKeyAt(key, 2),
                                *numericKey(fieldText(r, 2), 0)) == 0;
         },
         [](std::string_view a, std::string_view b) {
             return compareKeys(KeyType::Numeric, a, b, NumericZero::AmongExponents);
         }},
        {"FTYPE",
         [&](std::string_view key, std::uint32_t r) {
             return key == upperInCodePage(fieldText(r, 3), CodePage::Cp1252);
         },
         bytes},
    };
    for (const char* when : {"after our writes", "after reindex"}) {
        SCOPED_TRACE(when);
        if (std::string_view(when) == "after reindex") reindexTable(fs, dbf);
        for (const Tag& tag : tags) {
            SCOPED_TRACE(tag.name);
            const auto entries = xbaseEntries(mdx, tag.name);
            ASSERT_TRUE(entries);
            ASSERT_EQ(entries->size(), rows);
            std::vector<int> seen(rows + 1, 0);
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const auto& [key, recno] = (*entries)[i];
                ASSERT_TRUE(recno >= 1 && recno <= rows) << recno;
                EXPECT_EQ(++seen[recno], 1) << "record " << recno << " twice";
                EXPECT_TRUE(tag.isKeyOf(key, recno)) << "record " << recno;
                if (i == 0) continue;
                const auto& [before, recnoBefore] = (*entries)[i - 1];
                const int c = tag.order(before, key);
                EXPECT_TRUE(c < 0 || (c == 0 && recnoBefore < recno))
                    << "records " << recnoBefore << " and " << recno;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::engine

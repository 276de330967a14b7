#include <gtest/gtest.h>

#include <cmath>

#include "dbf_test_support.h"
#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "support/files.h"

namespace tavrin::engine {
namespace {

using support::readFixture;

TEST(DbfFixture, DbaseFourTestTableReadsAsDbaseWroteIt) {
    MemoryFileSystem fs;
    fs.put("TEST.DBF", readFixture("dbase4-TEST.DBF"));
    DbfFile dbf(fs, "TEST.DBF", {.readOnly = true});

    const DbfHeader& h = dbf.header();
    EXPECT_EQ(h.version, 0x03);
    EXPECT_EQ(h.lastUpdate(), (Date{2024, 8, 4}));
    EXPECT_EQ(h.headerLength, 97);
    EXPECT_EQ(h.recordLength, 61);
    EXPECT_EQ(h.productionIndex, 1);
    EXPECT_EQ(h.languageDriver, 0x1B);
    EXPECT_EQ(dbf.layout()->codePage, CodePage::Cp437);
    EXPECT_EQ(dbf.recordCount(), 3u);  // no 0x1A: the file ends with the last record

    ASSERT_EQ(dbf.fields().size(), 2u);
    EXPECT_EQ(dbf.fields()[0].name, "TEST1");
    EXPECT_EQ(dbf.fields()[0].type, 'C');
    EXPECT_EQ(dbf.fields()[0].length, 50);
    EXPECT_EQ(dbf.fields()[1].name, "TEST2");
    EXPECT_EQ(dbf.fields()[1].type, 'N');
    EXPECT_EQ(dbf.fields()[1].length, 10);
    EXPECT_EQ(dbf.fields()[1].offset, 51);
    EXPECT_EQ(dbf.fieldIndex("test2"), 1u);

    const std::pair<std::string, double> expected[] = {
        {"test1", 10}, {"test2", 20}, {"0test3", 15}};
    auto block = dbf.readRecords(1, 10);
    ASSERT_EQ(block.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        Record r = dbf.readRecord(i + 1);
        EXPECT_FALSE(r.deleted());
        EXPECT_EQ(r.get(0), Value(expected[i].first));
        EXPECT_EQ(r.get(1), Value(expected[i].second));
        EXPECT_TRUE(std::equal(r.bytes().begin(), r.bytes().end(), block.bytes(i).begin()));
    }
    EXPECT_THROW(dbf.readRecord(4), EngineError);
}

TEST(DbfFixture, FeedingLogFromAnotherEngineReadsWhole) {
    MemoryFileSystem fs;
    fs.put("for.dbf", readFixture("feeding-log-dtos/for.dbf"));
    DbfFile dbf(fs, "for.dbf", {.readOnly = true});
    EXPECT_EQ(dbf.layout()->codePage, CodePage::Cp1252);
    ASSERT_EQ(dbf.recordCount(), 300u);
    auto dato = *dbf.fieldIndex("dato"), mengde = *dbf.fieldIndex("Formengde"),
         type = *dbf.fieldIndex("FORTYPE");

    Record first = dbf.readRecord(1);
    EXPECT_EQ(first.get(dato), Value(Date{1999, 1, 15}));
    EXPECT_EQ(first.get(*dbf.fieldIndex("KARNR")), Value(std::string("16")));
    EXPECT_EQ(first.get(mengde), Value(131.53));
    EXPECT_EQ(first.get(type), Value(std::string("XL")));
    EXPECT_EQ(first.get(*dbf.fieldIndex("UT_ANTALL")), Value(Empty{}));

    int deleted = 0, summed = 0, feedWithRing = 0;
    long long cents = 0;
    auto block = dbf.readRecords(1, 1000);
    ASSERT_EQ(block.size(), 300u);
    for (std::uint32_t i = 0; i < block.size(); ++i) {
        Record r = block.record(i);
        if (r.deleted()) {
            ++deleted;
            continue;
        }
        if (r.get(type) == Value(std::string("TØRRFOR"))) ++feedWithRing;
        Value date = r.get(dato);
        if (auto* day = std::get_if<Date>(&date);
            day && *day >= Date{1998, 1, 1} && *day <= Date{2030, 12, 31}) {
            ++summed;
            Value amount = r.get(mengde);
            if (auto* v = std::get_if<double>(&amount)) cents += std::llround(*v * 100);
        }
    }
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(summed, 290);
    EXPECT_EQ(cents, 3891011);
    EXPECT_GT(feedWithRing, 0);
}

}  // namespace
}  // namespace tavrin::engine

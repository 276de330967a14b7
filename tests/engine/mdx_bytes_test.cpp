// The bytes of a production index we create and write, against the format: file header, tag
// table entry, tag header and leaf; and the key encodings of dates and numbers.
#include <gtest/gtest.h>

#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "support/files.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string hexAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return hex(std::string_view(reinterpret_cast<const char*>(b.data()) + at, n));
}

TEST(DateKeys, AreJulianDayDoublesLittleEndian) {
    struct Case {
        std::optional<Date> date;
        const char* bytes;
    };
    const Case cases[] = {{std::nullopt, "00 00 00 00 00 00 00 00"},
                          {Date{1981, 1, 1}, "00 00 00 00 9F A6 42 41"},
                          {Date{1998, 1, 1}, "00 00 00 80 BF B2 42 41"},
                          {Date{2000, 2, 29}, "00 00 00 00 4A B4 42 41"},
                          {Date{2024, 8, 4}, "00 00 00 80 B7 C5 42 41"}};
    for (const auto& c : cases) EXPECT_EQ(hex(dateKey(c.date)), c.bytes);
    EXPECT_LT(compareKeys(KeyType::Date, dateKey(std::nullopt), dateKey(Date{1, 1, 1})), 0);
}

TEST(NumericKeys, EncodeDecodeAndOrderAsDbaseDoes) {
    EXPECT_EQ(hex(*numericKey("        10", 10)), "36 29 10 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(*numericKey("", 10)), "34 01 00 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(numericKey("1x", 0));
    // The three keys of the dBASE IV fixture's TEST2 leaf.
    auto mdx = support::readFixture("dbase4-TEST.MDX");
    std::vector<double> fixture;
    for (int i = 0; i < 3; ++i) {
        std::string key(reinterpret_cast<const char*>(mdx.data()) + 10 * 512 + 12 + 16 * i, 12);
        fixture.push_back(numericKeyValue(key));
    }
    EXPECT_EQ(fixture, (std::vector<double>{10, 15, 20}));
    const char* ascending[] = {"-100", "-5.5", "-0.5", "0", "0.05", "0.5", "10", "15", "20", "1e3"};
    std::vector<std::string> keys;
    for (const char* text : ascending)
        keys.push_back(std::string_view(text) == "1e3" ? numericKeyOf(1000, 0)
                                                       : *numericKey(text, 3));
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        EXPECT_LT(compareKeys(KeyType::Numeric, keys[i], keys[i + 1]), 0) << ascending[i];
    EXPECT_EQ(compareKeys(KeyType::Numeric, *numericKey("10", 1), *numericKey("10.00", 9)), 0);
    // TDbf's order sets 0 among the values below 0.1 (docs/number-keys.md).
    const char* tdbf[] = {"-100", "-5.5", "-0.05", "0.001", "0.05", "0", "0.1", "0.5", "10"};
    for (std::size_t i = 0; i + 1 < std::size(tdbf); ++i)
        EXPECT_LT(compareKeys(KeyType::Numeric, *numericKey(tdbf[i], 3),
                              *numericKey(tdbf[i + 1], 5), NumericZero::AmongExponents),
                  0)
            << tdbf[i];
    EXPECT_DOUBLE_EQ(numericKeyValue(*numericKey("-12.25", 0)), -12.25);
}

// Another engine makes number keys through a binary double: the key holds its record's value
// when it equals it at the field's decimals.
TEST(NumericKeys, AtTheFieldsDecimalsAKeyMadeThroughADoubleIsItsValue) {
    struct Case {
        const char* stored;
        int decimals;
        const char* value;
    };
    const Case cases[] = {
        {"10.0299999999999999", 2, "10.03"},
        {"0.0899999999999999", 2, "0.09"},
        {"240.2599999999999909", 2, "240.26"},
        {"9.995", 2, "10"},
        {"0.996", 2, "1"},
        {"-2.675", 2, "-2.68"},
        {"0.004", 2, "0"},
        {"-0.004", 2, "0"},
        {"0.005", 2, "0.01"},
        {"12.5", 0, "13"},
        {"99999999999999999999", 0, "99999999999999999999"},
        {"0", 2, "0"},
        {"10.03", 2, "10.03"},
        {"10.03", 5, "10.03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string rounded = numericKeyAt(*numericKey(c.stored, 16), c.decimals);
        EXPECT_EQ(hex(rounded), hex(*numericKey(c.value, 0)));
    }
    EXPECT_NE(hex(numericKeyAt(*numericKey("10.0299", 2), 4)), hex(*numericKey("10.03", 0)));
}

TEST(CreatedIndex, HeaderTagTableTagHeaderAndLeafHaveTheFormatsValues) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    testing::createFeedingLog(fs, "d/for.dbf");
    auto dbf = fs.contents("d/for.dbf");
    auto b = fs.contents("d/for.mdx");
    EXPECT_EQ(dbf[28], 1) << "production index flag";
    ASSERT_EQ(b.size(), 8u * 512);
    EXPECT_EQ(b[0], 2);
    EXPECT_LT(b[1], 100) << "year % 100 as dBASE IV writes it";
    EXPECT_EQ(hexAt(b, 4, 4), "46 4F 52 00");  // FOR
    EXPECT_EQ(get16(b, 20), 2);
    EXPECT_EQ(get16(b, 22), 1024);
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[25], 48);
    EXPECT_EQ(b[26], 32);
    EXPECT_EQ(get16(b, 28), 1);
    EXPECT_EQ(b[31], dbf[29]);
    EXPECT_EQ(get32(b, 32), 8u);
    EXPECT_EQ(get32(b, 36), 0u);
    for (std::size_t i = 512; i < 544; ++i) EXPECT_EQ(b[i], i == 529 ? 1 : 0) << i;
    // Tag table entry of DATO.
    EXPECT_EQ(get32(b, 544), 4u);
    EXPECT_EQ(hexAt(b, 548, 11), "44 41 54 4F 00 00 00 00 00 00 00");
    EXPECT_EQ(b[559], 0x10);
    EXPECT_EQ(hexAt(b, 560, 3), "00 00 00");
    EXPECT_EQ(b[563], 2);
    EXPECT_EQ(b[564], 'D');
    // Tag header.
    const std::size_t h = 4 * 512;
    EXPECT_EQ(get32(b, h + 0), 6u);
    EXPECT_EQ(get32(b, h + 4), 2u);
    EXPECT_EQ(b[h + 8], 0x10);
    EXPECT_EQ(b[h + 9], 'D');
    EXPECT_EQ(b[h + 11], dbf[29]);
    EXPECT_EQ(get16(b, h + 12), 8);
    EXPECT_EQ(get16(b, h + 14), 84);
    EXPECT_EQ(get16(b, h + 16), 1);
    EXPECT_EQ(get16(b, h + 18), 12);
    EXPECT_EQ(b[h + 23], 0);
    EXPECT_EQ(hexAt(b, h + 24, 5), "44 41 54 4F 00");
    EXPECT_EQ(b[h + 245], 0);
    EXPECT_EQ(get32(b, h + 248), 6u);
    EXPECT_EQ(b[h + 480], 1);
    const std::uint8_t counter = b[h + 20];
    for (std::size_t i = 6 * 512; i < 8 * 512; ++i) ASSERT_EQ(b[i], 0) << "empty root leaf";

    {
        auto table = Table::open(fs, "d/for.dbf");
        const std::optional<Date> dates[] = {Date{2024, 8, 4}, Date{1981, 1, 1}, std::nullopt,
                                             Date{1998, 1, 1}, Date{2000, 2, 29}};
        for (const auto& d : dates) {
            auto r = table->blankRecord();
            if (d) r.set(0, *d);
            table->append(r);
        }
    }
    b = fs.contents("d/for.mdx");
    EXPECT_EQ(b[h + 20], static_cast<std::uint8_t>(counter + 5)) << "one change per append";
    EXPECT_EQ(b[h + 246], 1);
    const std::size_t leaf = 6 * 512;
    EXPECT_EQ(get32(b, leaf), 5u);
    struct Entry {
        std::uint32_t recno;
        const char* key;
    };
    const Entry entries[] = {{3, "00 00 00 00 00 00 00 00"},
                             {2, "00 00 00 00 9F A6 42 41"},
                             {4, "00 00 00 80 BF B2 42 41"},
                             {5, "00 00 00 00 4A B4 42 41"},
                             {1, "00 00 00 80 B7 C5 42 41"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(get32(b, leaf + 8 + 12 * i), entries[i].recno);
        EXPECT_EQ(hexAt(b, leaf + 12 + 12 * i, 8), entries[i].key);
    }
    EXPECT_EQ(get32(b, leaf + 8 + 12 * 5), 0u) << "slot after the last entry";
    EXPECT_EQ(get32(b, 32), 8u) << "no block added";
}

}  // namespace
}  // namespace tavrin::engine

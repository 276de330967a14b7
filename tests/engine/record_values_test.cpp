#include <gtest/gtest.h>

#include <bit>
#include <charconv>

#include "engine/dbf/number_reader.h"
#include "engine/dbf/record.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/record_layout.h"
#include "engine/dbf/word_bytes.h"
#include "engine/error.h"

namespace tavrin::engine {
namespace {

FieldInfo field(char type, int length, int decimals = 0) {
    return {"F", type, length, decimals, 1};
}

std::vector<std::uint8_t> raw(std::string_view s) { return {s.begin(), s.end()}; }

TEST(RecordValues, StoredBytesReadAsValues) {
    struct Case {
        FieldInfo field;
        std::string stored;
        Value expected;
    } cases[] = {
        {field('C', 6), "  ab  ", std::string("  ab")},
        {field('C', 4), "    ", std::string("")},
        {field('C', 4), std::string("ab\0\0", 4), std::string("ab")},
        {field('D', 8), "20240229", Date{2024, 2, 29}},
        {field('D', 8), "        ", Empty{}},
        {field('D', 8), "00000000", Empty{}},
        {field('D', 8), std::string(8, '\0'), Empty{}},
        {field('N', 6, 2), "  0.50", 0.5},
        {field('N', 6, 2), " -1.25", -1.25},
        {field('N', 10), "        10", 10.0},
        {field('N', 6, 2), "      ", Empty{}},
        {field('N', 6, 2), std::string(6, '\0'), Empty{}},  // as other programs leave it
        {field('N', 6, 2), "1.5   ", 1.5},
        {field('F', 8, 3), "  -0.125", -0.125},
        {field('L', 1), "T", true},
        {field('L', 1), "y", true},
        {field('L', 1), "N", false},
        {field('L', 1), "?", Empty{}},
        {field('M', 10), "        17", std::string("17")},
    };
    const std::string file = "t.dbf";
    for (const auto& c : cases)
        EXPECT_EQ(decodeField(c.field, raw(c.stored), CodePage::Cp1252, {file, 3}), c.expected)
            << c.field.type << " '" << c.stored << "'";
}

// A number or a date field holding text that is none is an error naming the record, the field
// and the text as stored, never an empty value that a sum would leave out without a word.
TEST(RecordValues, StoredTextThatIsNoValueIsAnErrorNamingRecordFieldAndText) {
    struct Case {
        FieldInfo field;
        std::string stored;
        std::string message;
    } cases[] = {
        {field('D', 8), "20230229", "Post 4: feltet F har «20230229», som ikke er en dato."},
        {field('D', 8), "19000229", "Post 4: feltet F har «19000229», som ikke er en dato."},
        {field('D', 8), "2024 229", "Post 4: feltet F har «2024 229», som ikke er en dato."},
        {field('N', 10, 2), "     12a.5", "Post 4: feltet F har «12a.5», som ikke er et tall."},
        {field('N', 10, 2), "  1,200.00", "Post 4: feltet F har «1,200.00», som ikke er et tall."},
        {field('N', 10, 2), "     1e400", "Post 4: feltet F har «1e400», som ikke er et tall."},
        {field('N', 10, 2), "       nan", "Post 4: feltet F har «nan», som ikke er et tall."},
        {field('N', 6, 2), "  1.2.", "Post 4: feltet F har «1.2.», som ikke er et tall."},
        {field('N', 6, 2), "******", "Post 4: feltet F har «******», som ikke er et tall."},
        {field('N', 4, 0), "\xff\xff\xff\xff", "Post 4: feltet F har «ÿÿÿÿ», som ikke er et tall."},
        {field('F', 4, 0), " \x01 1", "Post 4: feltet F har «? 1», som ikke er et tall."},
        // A number and then NULs is what a C string leaves, not a value.
        {field('N', 8, 1), std::string("  1.5\0\0\0", 8),
         "Post 4: feltet F har «1.5???», som ikke er et tall."},
        {field('N', 8, 1), std::string("1.5 \0   ", 8),
         "Post 4: feltet F har «1.5 ?», som ikke er et tall."},
    };
    const std::string file = "t.dbf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_TRUE(isMalformed(c.field, raw(c.stored)));
        try {
            decodeField(c.field, raw(c.stored), CodePage::Cp1252, {file, 4});
            ADD_FAILURE() << "read as a value";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            EXPECT_EQ(e.file(), file);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// The fast paths of numbers (a field's bytes a word at a time, digits as an integer) give the
// very double the general decimal reading gives, for every shape of text a numeric field can
// hold however it is padded, and judge the same texts not to be numbers.
TEST(RecordValues, NumbersReadByTheFastPathAreTheGeneralPathsExactly) {
    std::uint64_t state = 12345;
    auto random = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 33;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 4 == 0) text += '-';
        const int whole = static_cast<int>(random() % 17),
                  decimals = static_cast<int>(random() % 8);
        for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
        if (decimals > 0 || random() % 2) text += '.';
        for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
        if (text.empty()) continue;  // blank
        // In a field of 8 to 16 bytes, padded with spaces or NULs before it (right-aligned, as
        // dBASE writes) and now and then with spaces after it too; or after two spaces.
        std::string stored = "  " + text;
        const std::size_t width = 8 + random() % 9;
        if (random() % 4 != 0 && text.size() <= width) {
            const std::size_t after = random() % 3 == 0 ? random() % (width - text.size() + 1) : 0;
            auto pad = [&](std::size_t count) {
                std::string p;
                for (std::size_t k = 0; k < count; ++k) p += random() % 3 == 0 ? '\0' : ' ';
                return p;
            };
            stored = pad(width - text.size() - after) + text + std::string(after, ' ');
        }
        const StoredNumber n = parseStoredNumber(stored);
        double expected = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), expected,
                                         std::chars_format::fixed);
        const bool number = ec == std::errc() && end == text.data() + text.size() &&
                            text.find_first_of("0123456789") != std::string::npos;
        ASSERT_EQ(n.kind, number ? StoredKind::Value : StoredKind::Malformed)
            << '[' << stored << ']';
        if (number) {
            if (expected == 0) expected = 0.0;  // no negative zero
            ASSERT_EQ(std::bit_cast<std::uint64_t>(n.value), std::bit_cast<std::uint64_t>(expected))
                << '[' << stored << ']';
        }
    }
    EXPECT_EQ(parseStoredNumber("     ").kind, StoredKind::Blank);
    for (const char* text :
         {"12a.5", "1,200.00", "1e400", "nan", "\xff", "--1", "1.2.3", ".", "   50.8 5", "  5 0.85",
          "x   50.85", "    50.85-", "   50..85", "   50/85", "   50:85", "  ,50.85", "   5\xb0.85",
          "  \24050.85", "   50\25685"})
        EXPECT_EQ(parseStoredNumber(text).kind, StoredKind::Malformed) << text;
    EXPECT_EQ(parseStoredNumber(std::string("\0\0 +50.85 ", 10)).value, 50.85);
    EXPECT_EQ(parseStoredNumber(std::string("\0\0 +50.85\0", 10)).kind, StoredKind::Malformed);
    EXPECT_EQ(parseStoredNumber("123456789012.25").value, 123456789012.25);  // more than 8 digits
    EXPECT_EQ(parseStoredDate("        ").kind, StoredKind::Blank);
    EXPECT_EQ(parseStoredDate("19000229").kind, StoredKind::Malformed);
    EXPECT_EQ(parseStoredDate("20240229").date, (Date{2024, 2, 29}));
}

// A number field read with its declared width and decimals in mind gives what the general
// reading gives, value and verdict, for texts in the declared form and for every near miss of it:
// a sign, the point elsewhere, padding between or after the digits, a digit in the padding, a
// byte that is neither, in fields of every width and number of decimals.
TEST(RecordValues, NumbersReadByTheirDeclaredFormAreTheGeneralReadingsExactly) {
    std::uint64_t state = 777;
    auto random = [&](std::uint64_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % below;
    };
    const char strays[] = {' ', '\0', '.', '-', '+', '0', '9', '/', ':', 'a', '\xff', '\xae'};
    int declaredValues = 0;
    for (int length = 1; length <= 20; ++length)
        for (int decimals = 0; decimals <= 9; ++decimals) {
            const FieldInfo f = field(random(2) ? 'N' : 'F', length, decimals);
            const NumberReader reader(f);
            for (int i = 0; i < 3000; ++i) {
                // The declared form: digits before the point (maybe none), the point, exactly
                // the decimals after it, right-aligned after spaces or NULs.
                std::string text;
                const std::uint64_t whole = random(10);
                for (std::uint64_t d = 0; d < whole; ++d)
                    text += static_cast<char>('0' + random(10));
                if (decimals > 0) text += '.';
                for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random(10));
                if (text.size() > static_cast<std::size_t>(length))
                    text.erase(0, text.size() - length);
                std::string stored;
                while (stored.size() + text.size() < static_cast<std::size_t>(length))
                    stored += random(3) == 0 ? '\0' : ' ';
                stored += text;
                // Then, most times, one to three bytes anywhere made something else.
                for (std::uint64_t k = random(4); k > 0; --k)
                    stored[random(stored.size())] = strays[random(sizeof strays)];
                const StoredNumber expected = parseStoredNumber(stored);
                const StoredNumber got = reader.read(stored);
                ASSERT_EQ(got.kind, expected.kind)
                    << f.length << ',' << f.decimals << " [" << stored << ']';
                ASSERT_EQ(std::bit_cast<std::uint64_t>(got.value),
                          std::bit_cast<std::uint64_t>(expected.value))
                    << f.length << ',' << f.decimals << " [" << stored << ']';
                // Text told to be in the declared form is the stored text without its padding,
                // and reads as a value (or is blank).
                if (const auto declared = reader.declaredText(stored)) {
                    const std::string_view unpadded = word_bytes::withoutPadding(stored);
                    ASSERT_EQ(*declared, unpadded) << '[' << stored << ']';
                    ASSERT_EQ(expected.kind,
                              unpadded.empty() ? StoredKind::Blank : StoredKind::Value)
                        << '[' << stored << ']';
                    if (!unpadded.empty()) ++declaredValues;
                }
            }
        }
    EXPECT_GT(declaredValues, 20000);  // the declared form was met, not only its near misses
    // A reader made for another width reads a text of this width as the general reading does.
    EXPECT_EQ(NumberReader(field('N', 10, 2)).read("   50.85").value, 50.85);
}

TEST(RecordValues, ValuesTakeTheirStoredForm) {
    struct Case {
        FieldInfo field;
        Value value;
        std::string stored;
    } cases[] = {
        {field('C', 6), std::string(" ab"), " ab   "},
        {field('C', 3), Empty{}, "   "},
        {field('D', 8), Date{1998, 1, 1}, "19980101"},
        {field('D', 8), Empty{}, "        "},
        {field('N', 10, 2), 12.5, "     12.50"},
        {field('N', 6, 2), 0.5, "  0.50"},
        {field('N', 6, 2), -0.0, "  0.00"},  // no negative zero
        {field('N', 10, 2), 7.04, "      7.04"},
        {field('N', 8), 7.0, "       7"},
        {field('N', 8), -12346.0, "  -12346"},
        {field('N', 6, 2), Empty{}, "      "},
        {field('F', 5, 1), 999.9, "999.9"},
        {field('L', 1), true, "T"},
        {field('L', 1), false, "F"},
        {field('L', 1), Empty{}, " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeField(c.field, c.value, CodePage::Cp1252, "t.dbf"), c.stored)
            << c.field.type << " '" << c.stored << "'";
}

TEST(RecordValues, ValuesThatDoNotFitAreRefused) {
    struct Case {
        FieldInfo field;
        Value value;
    } cases[] = {
        {field('N', 8), 2.5},  // not stored as 2 (or 3)
        {field('N', 10, 2), 1.005},
        {field('N', 6, 2), -0.001},
        {field('N', 5, 2), 100.0},  // "100.00" is six wide
        {field('N', 3), -1000.0},
        {field('N', 10, 2), 1e300},
        {field('N', 10, 2), std::numeric_limits<double>::quiet_NaN()},
        {field('N', 10, 2), std::string("12")},
        {field('C', 4), std::string("abcde")},
        {field('C', 4), 1.0},
        {field('D', 8), Date{2023, 2, 29}},
        {field('D', 8), std::string("20240101")},
        {field('L', 1), 1.0},
        {field('M', 10), std::string("1")},
    };
    for (const auto& c : cases) {
        try {
            encodeField(c.field, c.value, CodePage::Cp1252, "t.dbf");
            ADD_FAILURE() << c.field.type << " " << c.value.index();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidValue) << e.what();
        }
    }
}

// More decimals than a field keeps are refused with a sentence naming the field's decimals.
TEST(RecordValues, ANumberOfMoreDecimalsThanItsFieldKeepsIsRefusedNamingThem) {
    try {
        encodeField({"UT_ANTALL", 'N', 8, 0, 1}, 2.5, CodePage::Cp1252, "d/for.dbf");
        ADD_FAILURE() << "stored";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::NumberTooManyDecimals);
        EXPECT_EQ(std::string(e.what()),
                  "for.dbf: Tallet 2.5 har flere desimaler enn feltet UT_ANTALL tar (0).");
    }
}

TEST(RecordValues, RecordFindsFieldsByNameAndKeepsItselfOnARefusedValue) {
    auto layout = std::make_shared<RecordLayout>(
        "t.dbf",
        std::vector<FieldInfo>{
            {"NAVN", 'C', 4, 0, 1}, {"MENGDE", 'N', 5, 2, 5}, {"MEMO", 'M', 10, 0, 10}},
        20, CodePage::Cp865);
    EXPECT_EQ(layout->fieldIndex("mengde"), 1u);
    EXPECT_EQ(layout->fieldIndex("MEngDE"), 1u);
    EXPECT_EQ(layout->fieldIndex("MENGD"), std::nullopt);

    auto bytes = raw("*ab   1.50      1234");
    Record record(layout, bytes);
    EXPECT_TRUE(record.deleted());
    EXPECT_EQ(record.get(0), Value(std::string("ab")));
    EXPECT_EQ(record.get(1), Value(1.5));
    EXPECT_THROW(record.set(1, 100.0), EngineError);
    EXPECT_THROW(record.set(0, std::string("€")), EngineError);  // not in code page 865
    EXPECT_THROW(record.set(2, std::string("1")), EngineError);
    EXPECT_EQ(std::vector<std::uint8_t>(record.bytes().begin(), record.bytes().end()), bytes);

    record.set(0, std::string("Ø"));
    record.set(1, 99.99);
    EXPECT_EQ(record.get(0), Value(std::string("Ø")));
    EXPECT_EQ(record.bytes()[1], 0x9D);
    EXPECT_EQ(std::string(record.bytes().begin() + 5, record.bytes().begin() + 10), "99.99");
    EXPECT_EQ(std::string(record.bytes().begin() + 10, record.bytes().end()), "      1234");
}

}  // namespace
}  // namespace tavrin::engine

#include <gtest/gtest.h>

#include <functional>

#include "dbf_test_support.h"
#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/little_endian.h"
#include "engine/fs/memory_file_system.h"
#include "support/files.h"

namespace tavrin::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace dbf;

// The dBASE IV fixture: a header of 97 bytes with two descriptors, TEST1 C(50) and TEST2 N(10).
constexpr std::size_t kFixtureHeader = field::kFirst + 2 * field::kBytes + 1;
constexpr std::size_t kTest1 = field::kFirst;                  // its descriptor
constexpr std::size_t kTest2 = field::kFirst + field::kBytes;  // its descriptor
struct BadFileCase {
    const char* name;
    std::function<void(Bytes&)> spoil;
    ErrorKind kind;
    Fault fault;
    ErrorFacts facts;  // those the error must name besides the file
};

const BadFileCase kCases[] = {
    {"truncated header",
     [](Bytes& b) { b.resize(20); },
     ErrorKind::Corrupt,
     Fault::DbfHeaderTruncated,
     {.value = 20, .limit = 32}},
    {"empty file",
     [](Bytes& b) { b.clear(); },
     ErrorKind::Corrupt,
     Fault::DbfHeaderTruncated,
     {.value = 0, .limit = 32}},
    {"unknown version",
     [](Bytes& b) { b[header::kVersion] = 0x30; },
     ErrorKind::Unsupported,
     Fault::DbfUnknownVersion,
     {.bytes = {0x30}}},
    {"header length beyond the descriptors",
     [](Bytes& b) { put16(b, header::kHeaderLength, 129); },
     ErrorKind::Corrupt,
     Fault::DbfHeaderLengthWrong,
     {.value = 129}},
    {"header length inside a descriptor",
     [](Bytes& b) { put16(b, header::kHeaderLength, 65); },
     ErrorKind::Corrupt,
     Fault::DbfHeaderLengthWrong,
     {.value = 65}},
    {"header length below the descriptors",
     [](Bytes& b) { put16(b, header::kHeaderLength, 20); },
     ErrorKind::Corrupt,
     Fault::DbfHeaderLengthWrong,
     {.value = 20}},
    {"record length not the sum of the fields",
     [](Bytes& b) { put16(b, header::kRecordLength, 60); },
     ErrorKind::Corrupt,
     Fault::DbfRecordLengthWrong,
     {.value = 60, .limit = 61}},
    {"no fields",
     [](Bytes& b) {
         b[field::kFirst] = kHeaderTerminator;
         put16(b, header::kHeaderLength, field::kFirst + 1);
     },
     ErrorKind::Corrupt,
     Fault::DbfNoFields,
     {}},
    {"field length 0",
     [](Bytes& b) { b[kTest1 + field::kLength] = 0; },
     ErrorKind::Corrupt,
     Fault::DbfFieldLengthZero,
     {.field = "TEST1"}},
    {"C field over 254",
     [](Bytes& b) { b[kTest1 + field::kLength] = 255; },
     ErrorKind::Corrupt,
     Fault::DbfTextFieldTooLong,
     {.field = "TEST1"}},
    {"field name without terminator",
     [](Bytes& b) { std::fill_n(b.begin() + kTest2 + field::kName, field::kNameBytes, 'A'); },
     ErrorKind::Corrupt,
     Fault::DbfFieldNameUnterminated,
     {.value = 2}},
    {"control character in a field name",
     [](Bytes& b) { b[kTest2 + field::kName + 2] = 0x07; },
     ErrorKind::Corrupt,
     Fault::DbfFieldNameInvalid,
     {.value = 2}},
    {"field without a name",
     [](Bytes& b) { std::fill_n(b.begin() + kTest2 + field::kName, field::kNameBytes, 0); },
     ErrorKind::Corrupt,
     Fault::DbfFieldNameMissing,
     {.value = 2}},
    {"file shorter than its header",
     [](Bytes& b) { b.resize(80); },
     ErrorKind::Corrupt,
     Fault::DbfShorterThanHeader,
     {.value = 80, .limit = 97}},
    {"file ends just before the terminator",
     [](Bytes& b) { b.resize(kFixtureHeader - 1); },
     ErrorKind::Corrupt,
     Fault::DbfShorterThanHeader,
     {.value = 96, .limit = 97}},
};

TEST(DbfBadFile, EachFaultGivesOneClearErrorAndLeavesTheFileAlone) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = support::readFixture("dbase4-TEST.DBF");
        c.spoil(bytes);
        MemoryFileSystem fs;
        fs.put("data/TEST.DBF", bytes);
        try {
            DbfFile dbf(fs, "data/TEST.DBF");
            ADD_FAILURE() << "opened";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.fault(), c.fault) << e.what();
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.file(), "data/TEST.DBF");
            EXPECT_EQ(std::string(e.what()).rfind("TEST.DBF: ", 0), 0u) << e.what();
            EXPECT_EQ(e.facts().field, c.facts.field);
            EXPECT_EQ(e.facts().value, c.facts.value);
            EXPECT_EQ(e.facts().limit, c.facts.limit);
            EXPECT_EQ(e.facts().bytes, c.facts.bytes);
        }
        EXPECT_EQ(fs.contents("data/TEST.DBF"), bytes);
    }
}

TEST(DbfBadFile, OldWritersPadByteAfterTheTerminatorIsAccepted) {
    Bytes bytes = support::readFixture("dbase4-TEST.DBF");
    bytes.insert(bytes.begin() + kFixtureHeader, 0x00);
    put16(bytes, header::kHeaderLength, kFixtureHeader + 1);
    MemoryFileSystem fs;
    fs.put("TEST.DBF", bytes);
    DbfFile dbf(fs, "TEST.DBF");
    EXPECT_EQ(dbf.readRecord(3).get(0), Value(std::string("0test3")));
}

TEST(DbfBadFile, FieldListEndingWithLineFeedIsReadButNeverWritten) {
    Bytes bytes = support::readFixture("dbase4-TEST.DBF");
    ASSERT_EQ(bytes[kFixtureHeader - 1], kHeaderTerminator);
    bytes[kFixtureHeader - 1] = kOldHeaderTerminator;  // as some older programs end the field list
    MemoryFileSystem fs;
    fs.put("TEST.DBF", bytes);
    DbfFile dbf(fs, "TEST.DBF");
    ASSERT_EQ(dbf.fields().size(), 2u);
    EXPECT_EQ(dbf.readRecord(3).get(0), Value(std::string("0test3")));
    ASSERT_TRUE(dbf.writeRefusal());
    EXPECT_EQ(dbf.writeRefusal()->fault(), Fault::TableOldHeaderTerminator)
        << dbf.writeRefusal()->what();

    const Record record = dbf.readRecord(1);
    const std::function<void()> writes[] = {
        [&] { dbf.writeRecord(1, record); },
        [&] { dbf.append(record); },
        [&] { dbf.markDeleted(1); },
    };
    for (const auto& write : writes) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
            EXPECT_EQ(e.fault(), Fault::TableOldHeaderTerminator);
            EXPECT_EQ(e.message(), dbf.writeRefusal()->message());
        }
    }
    EXPECT_EQ(fs.contents("TEST.DBF"), bytes);
}

}  // namespace
}  // namespace tavrin::engine

#include <gtest/gtest.h>

#include <functional>

#include "dbf_test_support.h"
#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "support/files.h"

namespace tavrin::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The dBASE IV fixture: header 97 bytes, TEST1 C(50) at descriptor byte 32, TEST2 N(10) at 64.
struct BadFileCase {
    const char* name;
    std::function<void(Bytes&)> spoil;
    ErrorKind kind;
    const char* message;  // a part of the error's sentence
};

void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

const BadFileCase kCases[] = {
    {"truncated header", [](Bytes& b) { b.resize(20); }, ErrorKind::Corrupt,
     "Filhodet er avkortet"},
    {"empty file", [](Bytes& b) { b.clear(); }, ErrorKind::Corrupt, "Filhodet er avkortet"},
    {"unknown version", [](Bytes& b) { b[0] = 0x30; }, ErrorKind::Unsupported, "byte 0 er 0x30"},
    {"header length beyond the descriptors", [](Bytes& b) { put16(b, 8, 129); }, ErrorKind::Corrupt,
     "Lengden på filhodet (129 byte) passer ikke"},
    {"header length inside a descriptor", [](Bytes& b) { put16(b, 8, 65); }, ErrorKind::Corrupt,
     "Lengden på filhodet (65 byte) passer ikke"},
    {"header length below the descriptors", [](Bytes& b) { put16(b, 8, 20); }, ErrorKind::Corrupt,
     "Lengden på filhodet (20 byte) passer ikke"},
    {"record length not the sum of the fields", [](Bytes& b) { put16(b, 10, 60); },
     ErrorKind::Corrupt, "Postlengden (60) er ikke summen"},
    {"no fields",
     [](Bytes& b) {
         b[32] = 0x0D;
         put16(b, 8, 33);
     },
     ErrorKind::Corrupt, "ingen felt"},
    {"field length 0", [](Bytes& b) { b[32 + 16] = 0; }, ErrorKind::Corrupt,
     "Feltet TEST1 har lengde 0"},
    {"C field over 254", [](Bytes& b) { b[32 + 16] = 255; }, ErrorKind::Corrupt,
     "TEST1 er lengre enn 254"},
    {"field name without terminator",
     [](Bytes& b) { std::fill(b.begin() + 64, b.begin() + 64 + 11, 'A'); }, ErrorKind::Corrupt,
     "feltbeskrivelse 2 mangler avslutning"},
    {"control character in a field name", [](Bytes& b) { b[64 + 2] = 0x07; }, ErrorKind::Corrupt,
     "feltbeskrivelse 2 har ugyldige tegn"},
    {"field without a name", [](Bytes& b) { std::fill(b.begin() + 64, b.begin() + 64 + 11, 0); },
     ErrorKind::Corrupt, "Feltbeskrivelse 2 har ikke noe navn"},
    {"file shorter than its header", [](Bytes& b) { b.resize(80); }, ErrorKind::Corrupt,
     "Filen er kortere enn filhodet (80 av 97 byte)"},
    {"file ends just before the terminator", [](Bytes& b) { b.resize(96); }, ErrorKind::Corrupt,
     "Filen er kortere enn filhodet"},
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
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.file(), "data/TEST.DBF");
            EXPECT_EQ(std::string(e.what()).rfind("TEST.DBF: ", 0), 0u) << e.what();
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
        EXPECT_EQ(fs.contents("data/TEST.DBF"), bytes);
    }
}

TEST(DbfBadFile, OldWritersPadByteAfterTheTerminatorIsAccepted) {
    Bytes bytes = support::readFixture("dbase4-TEST.DBF");
    bytes.insert(bytes.begin() + 97, 0x00);
    put16(bytes, 8, 98);
    MemoryFileSystem fs;
    fs.put("TEST.DBF", bytes);
    DbfFile dbf(fs, "TEST.DBF");
    EXPECT_EQ(dbf.readRecord(3).get(0), Value(std::string("0test3")));
}

TEST(DbfBadFile, FieldListEndingWithLineFeedIsReadButNeverWritten) {
    Bytes bytes = support::readFixture("dbase4-TEST.DBF");
    ASSERT_EQ(bytes[96], 0x0D);
    bytes[96] = 0x0A;  // as some older programs end the field list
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

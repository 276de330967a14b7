/*
 * Drives the table writer against tables held in memory and compares both the values read back and
 * the raw bytes. A table comes either from DbfFile::create or from a hand-built image put into the
 * file system, and is then changed through one DbfFile and often checked through a second, fresh
 * one, so that the answer comes from the stored file and not from a handle's own state. Refusals
 * are checked in two steps: the call throws, and the file's bytes are what they were. Several
 * handles on one file system stand for several users, and injected failures stand for a process or
 * machine that dies in the middle of a write.
 */
#include <gtest/gtest.h>

#include "dbf_test_support.h"
#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"

namespace tavrin::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::DbfImage;

// Fixed so that the update date in a header can be compared byte for byte: 2026, 12, 18 is stored
// as 126, 12, 18.
const Date kToday{2026, 12, 18};
// With no time to wait, a lock held by another handle is refused at once. Both handles in a lock
// test live on one thread, so waiting could not help.
DbfOptions quick() {
    DbfOptions o;
    o.recordLockRetry.timeout = std::chrono::milliseconds(0);
    o.appendLockRetry.timeout = std::chrono::milliseconds(0);
    o.today = [] { return kToday; };
    return o;
}

// Each record is 13 bytes: the flag, six for NAVN and six for MENGDE. Tests below count on this
// size and on the texts "en" and "to".
DbfImage smallTable() {
    DbfImage image;
    image.fields = {{"NAVN", 'C', 6}, {"MENGDE", 'N', 6, 2}};
    image.records = {" en      1.50", " to      2.00"};  // flag, NAVN, MENGDE
    return image;
}

// Only for a field whose value is text; std::get throws if the variant holds anything else, such
// as Empty.
std::string text(const Record& r, std::size_t field) { return std::get<std::string>(r.get(field)); }

// A table written by this engine, of every kind of field it writes, in each code page.
TEST(DbfWrite, EveryFieldKindAndCodePageRoundTrips) {
    const std::vector<FieldInfo> fields = {{"TEKST", 'C', 10},     {"DATO", 'D', 8},
                                           {"MENGDE", 'N', 10, 2}, {"VEKT", 'F', 8, 3},
                                           {"OK", 'L', 1},         {"ANTALL", 'N', 8, 0}};
    // The values stand in the order of fields. -12.5 and 0.125 are exact in binary and fit the
    // decimals of their fields, so they can be compared for equality after the trip through text.
    const Value full[] = {std::string(" Blåbær"), Date{2024, 2, 29}, -12.5, 0.125, true, 7.0};
    const Value blank[] = {Empty{}, Empty{}, Empty{}, Empty{}, Empty{}, Empty{}};
    for (std::uint8_t driver : {0x57, 0x1B, 0x37, 0x17, 0x00}) {
        SCOPED_TRACE(int(driver));
        MemoryFileSystem fs;
        DbfFile::create(fs, "t.dbf", fields, {.languageDriver = driver}, quick());
        {
            // This handle is closed before the table is read, so the values below come from the
            // file.
            DbfFile dbf(fs, "t.dbf", quick());
            for (const auto& values : {full, blank}) {
                Record r = dbf.blankRecord();
                for (std::size_t i = 0; i < fields.size(); ++i) r.set(i, values[i]);
                dbf.append(r);
            }
        }
        DbfFile dbf(fs, "t.dbf", quick());
        ASSERT_EQ(dbf.recordCount(), 2u);
        Record one = dbf.readRecord(1), two = dbf.readRecord(2);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(one.get(i), full[i]) << i;
            // A blank character field reads back as an empty string, since spaces alone cannot
            // tell the two apart; the other kinds read back as Empty.
            EXPECT_EQ(two.get(i), i == 0 ? Value(std::string()) : blank[i]) << i;
        }
        // In place: a new value, then the deletion mark; neighbours stay as they were.
        one.set(0, std::string("æÆå"));
        dbf.writeRecord(1, one);
        dbf.markDeleted(2);
        // A third handle reads what the second wrote. Field 2 of record 1 was not set again and
        // must still be -12.5.
        DbfFile again(fs, "t.dbf", quick());
        EXPECT_EQ(again.readRecord(1).get(0), Value(std::string("æÆå")));
        EXPECT_EQ(again.readRecord(1).get(2), Value(-12.5));
        EXPECT_FALSE(again.readRecord(1).deleted());
        EXPECT_TRUE(again.readRecord(2).deleted());
    }
}

TEST(DbfWrite, CreatedHeaderIsDbaseFourWithWindowsText) {
    MemoryFileSystem fs;
    DbfFile::create(fs, "t.dbf", {{"dato", 'D', 8}, {"KARNR", 'C', 4}}, {}, quick());
    Bytes b = fs.contents("t.dbf");
    // A 32-byte header, two descriptors of 32, the terminator and the end-of-file byte.
    ASSERT_EQ(b.size(), 32u + 64 + 1 + 1);
    // Numbers are stored low byte first. The record count is 0, the header length is 32 + 64 + 1 =
    // 97, and the record length is 1 + 8 + 4 = 13.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12),
              (Bytes{0x03, 126, 12, 18, 0, 0, 0, 0, 97, 0, 13, 0}));
    EXPECT_EQ(b[28], 0);
    EXPECT_EQ(b[29], 0x57);
    // The field was given as "dato"; names are stored in capitals.
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 36), "DATO");
    EXPECT_EQ(b[96], 0x0D);
    EXPECT_EQ(b[97], 0x1A);
    // Creating over an existing table is refused, and the next line shows that the old one was not
    // emptied on the way.
    EXPECT_THROW(DbfFile::create(fs, "t.dbf", {{"A", 'C', 1}}, {}, quick()), EngineError);
    EXPECT_EQ(fs.contents("t.dbf"), b);
    // In order: no fields, a text too long, a number too wide, a date that is not 8 long, a name
    // starting with a digit, a name of 11 letters, two names differing only in case, and a memo
    // field. Each must be refused before a file appears.
    for (const auto& bad : std::vector<std::vector<FieldInfo>>{{},
                                                               {{"A", 'C', 255}},
                                                               {{"A", 'N', 21}},
                                                               {{"A", 'D', 6}},
                                                               {{"1A", 'C', 1}},
                                                               {{"TOLONGANAME", 'C', 1}},
                                                               {{"A", 'C', 1}, {"a", 'C', 1}},
                                                               {{"A", 'M', 10}}}) {
        EXPECT_THROW(DbfFile::create(fs, "u.dbf", bad, {}, quick()), EngineError);
        EXPECT_FALSE(fs.exists("u.dbf"));
    }
}

TEST(DbfWrite, OnlyDbaseFourVersionsAreWritten) {
    // The image builder picks its descriptor layout from the version, so 0x04 and 0x8C also
    // exercise reading the longer descriptors.
    struct Case {
        std::uint8_t version;
        bool writable;
    } cases[] = {{0x03, true}, {0x8B, true}, {0x83, false}, {0x04, false}, {0x8C, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        DbfImage image = smallTable();
        image.version = c.version;
        MemoryFileSystem fs;
        fs.put("t.dbf", image.bytes());
        DbfFile dbf(fs, "t.dbf", quick());
        EXPECT_EQ(text(dbf.readRecord(2), 0), "to");
        EXPECT_EQ(dbf.readRecord(2).get(1), Value(2.0));
        // A handle knows on opening whether it may write, so a caller can ask before trying.
        EXPECT_EQ(dbf.writeRefusal().has_value(), !c.writable);
        if (c.writable) {
            EXPECT_EQ(dbf.append(dbf.readRecord(1)), 3u);
            continue;
        }
        // Caught by hand and not with EXPECT_THROW, because the kind and the fault are checked
        // too; ADD_FAILURE covers the case where nothing is thrown.
        try {
            dbf.append(dbf.readRecord(1));
            ADD_FAILURE();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
            EXPECT_EQ(e.fault(), Fault::TableVersionReadOnly) << e.what();
        }
        EXPECT_THROW(dbf.markDeleted(1), EngineError);
        EXPECT_EQ(fs.contents("t.dbf"), image.bytes());
    }
}

TEST(DbfWrite, FlagsOfUnfinishedTransactionOrEncryptionForbidWrites) {
    // One header byte is set at a time, so either flag must be enough by itself to stop a write
    // while reading still works.
    for (std::size_t flag : {14, 15}) {
        Bytes bytes = smallTable().bytes();
        bytes[flag] = 1;
        MemoryFileSystem fs;
        fs.put("t.dbf", bytes);
        DbfFile dbf(fs, "t.dbf", quick());
        EXPECT_EQ(text(dbf.readRecord(1), 0), "en");
        EXPECT_THROW(dbf.writeRecord(1, dbf.readRecord(1)), EngineError);
        EXPECT_EQ(fs.contents("t.dbf"), bytes);
    }
}

TEST(DbfWrite, OtherKindsOfFieldKeepTheirBytes) {
    DbfImage image;
    image.version = 0x8B;
    image.fields = {{"NAVN", 'C', 4}, {"NOTAT", 'M', 10}, {"X", 'B', 3}};
    // The record is 18 bytes: the flag, 4 of text, 10 of memo number and 3 raw bytes.
    image.records = {" abc         17\x01\x02\x03"};
    MemoryFileSystem fs;
    fs.put("t.dbf", image.bytes());
    DbfFile dbf(fs, "t.dbf", quick());
    Record r = dbf.readRecord(1);
    // The memo field gives its block number as text without the leading spaces, and it cannot be
    // set.
    EXPECT_EQ(r.get(1), Value(std::string("17")));
    r.set(0, std::string("xyz"));
    EXPECT_THROW(r.set(1, std::string("18")), EngineError);
    dbf.writeRecord(1, r);
    dbf.append(r);
    Bytes after = fs.contents("t.dbf");
    const std::size_t header = image.headerLength();
    // Only the first field changed; the memo number and the raw bytes must come back exactly as
    // they were read.
    EXPECT_EQ(std::string(after.begin() + header, after.begin() + header + 18),
              std::string(" xyz         17\x01\x02\x03", 18));
    // The appended copy starts right after the first record, at offset 18, where the end-of-file
    // byte stood.
    EXPECT_EQ(std::string(after.begin() + header + 18, after.begin() + header + 36),
              std::string(" xyz         17\x01\x02\x03", 18));
}

TEST(DbfWrite, RefusedValueWritesNothing) {
    MemoryFileSystem fs;
    DbfImage image = smallTable();
    image.languageDriver = 0x1B;  // code page 437 has no Ø
    fs.put("t.dbf", image.bytes());
    DbfFile dbf(fs, "t.dbf", quick());
    Record r = dbf.readRecord(1);
    // With two decimals this is "1000.00", seven characters for a field of six.
    EXPECT_THROW(r.set(1, 1000.0), EngineError);
    EXPECT_THROW(r.set(0, std::string("BØRRE")), EngineError);
    // A refused set leaves the record's own buffer alone too, so a caller can go on using the
    // record.
    EXPECT_EQ(text(r, 0), "en");
    EXPECT_EQ(r.get(1), Value(1.5));
    EXPECT_EQ(fs.contents("t.dbf"), image.bytes());
}

// Text goes into the table in its language driver's code page; a driver whose code page we do not
// know, or whose characters we lack, is read as Windows-1252 and never written, and check says so.
TEST(DbfWrite, TextIsWrittenInTheDriversCodePageAndAnUnknownOneIsOnlyRead) {
    {
        MemoryFileSystem fs;
        DbfImage image = smallTable();
        image.languageDriver = 0x16;  // DB850SV0: code page 850
        fs.put("t.dbf", image.bytes());
        DbfFile dbf(fs, "t.dbf", quick());
        Record r = dbf.readRecord(1);
        r.set(0, std::string("ØRRET"));
        dbf.writeRecord(1, r);
        // The 1 skips the deletion flag. 0x9D is Ø in code page 850, where Windows-1252 would have
        // given 0xD8.
        EXPECT_EQ(fs.contents("t.dbf")[image.headerLength() + 1], 0x9D);
        EXPECT_THROW(r.set(0, std::string("€")), EngineError);
        EXPECT_FALSE(dbf.languageProblem());
    }
    struct Case {
        std::uint8_t driver;
        Fault fault;
        const char* note;
    } cases[] = {
        {0xAB, Fault::TableLanguageUnknown,
         "Tabellen har språkdriveren 0xAB, som dette programmet ikke kjenner: tekstene leses som "
         "Windows-1252, og tabellen kan bare leses."},
        {0x7B, Fault::TableCodePageUnreadable,
         "Tabellen bruker tegntabell 932, som dette programmet ikke har: tekstene leses som "
         "Windows-1252, og tabellen kan bare leses."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.driver));
        MemoryFileSystem fs;
        DbfImage image = smallTable();
        image.languageDriver = c.driver;
        // 0xD8 is Ø in Windows-1252. The escape ends at the l, which is not a hex digit.
        image.records[0] = " \xD8l      1.50";
        fs.put("t.dbf", image.bytes());
        DbfFile dbf(fs, "t.dbf", quick());
        EXPECT_EQ(text(dbf.readRecord(1), 0), "Øl");
        ASSERT_TRUE(dbf.writeRefusal());
        EXPECT_EQ(dbf.writeRefusal()->fault(), c.fault);
        EXPECT_EQ(dbf.writeRefusal()->kind(), ErrorKind::Unsupported);
        EXPECT_THROW(dbf.writeRecord(1, dbf.readRecord(1)), EngineError);
        EXPECT_THROW(dbf.append(dbf.readRecord(1)), EngineError);
        EXPECT_EQ(fs.contents("t.dbf"), image.bytes());
        const CheckReport report = checkTable(fs, "t.dbf");
        // The message is evaluated only when the expectation fails, so faults[0] is not touched
        // while the list is empty.
        EXPECT_EQ(report.faultCount(), 0u) << report.faults[0];
        EXPECT_EQ(report.notes, std::vector<std::string>{c.note});
    }
}

// Durability rule D6: the smaller of the count and the whole records wins.
TEST(DbfWrite, CountBeyondTheFileReadsWhatIsThereAndRefusesWrites) {
    for (std::size_t cut : {0, 5}) {  // whole records missing, or a record cut short too
        DbfImage image = smallTable();
        // Without the end-of-file byte the file ends with the last record, so cutting 5 bytes
        // leaves 8 of its 13.
        image.endOfFileByte = false;
        Bytes bytes = image.bytes();
        // This is the lowest byte of the count; the other three are already zero.
        bytes[dbf::header::kRecordCount] = 4;  // the header says four
        bytes.resize(bytes.size() - cut);
        MemoryFileSystem fs;
        fs.put("t.dbf", bytes);
        DbfFile dbf(fs, "t.dbf", quick());
        const std::uint32_t whole = cut == 0 ? 2 : 1;
        ASSERT_EQ(dbf.recordCount(), whole);
        EXPECT_EQ(text(dbf.readRecord(whole), 0), whole == 2 ? "to" : "en");
        EXPECT_THROW(dbf.readRecord(whole + 1), EngineError);
        // Ten are asked for, but the block stops at the last whole record.
        EXPECT_EQ(dbf.readRecords(1, 10).size(), whole);
        ASSERT_TRUE(dbf.writeRefusal());
        EXPECT_EQ(dbf.writeRefusal()->fault(), Fault::TableCountBeyondFile);
        // The refusal carries the header's own count, not the smaller one used for reading.
        EXPECT_EQ(dbf.writeRefusal()->facts().value, 4u);
        EXPECT_THROW(dbf.append(dbf.readRecord(1)), EngineError);
        EXPECT_THROW(dbf.markDeleted(1), EngineError);
        EXPECT_EQ(fs.contents("t.dbf"), bytes);
    }
}

TEST(DbfWrite, AppendOverwritesWhatLiesAfterTheLastRecord) {
    Bytes bytes = smallTable().bytes();
    const std::string tail = "gammelt søppel etter slutten";
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    MemoryFileSystem fs;
    fs.put("t.dbf", bytes);
    DbfFile dbf(fs, "t.dbf", quick());
    EXPECT_EQ(dbf.recordCount(), 2u);
    Record r = dbf.blankRecord();
    r.set(0, std::string("tre"));
    EXPECT_EQ(dbf.append(r), 3u);
    DbfFile again(fs, "t.dbf", quick());
    ASSERT_EQ(again.recordCount(), 3u);
    EXPECT_EQ(text(again.readRecord(3), 0), "tre");
    EXPECT_EQ(again.readRecord(3).get(1), Value(Empty{}));
    Bytes after = fs.contents("t.dbf");
    // After the header come three records of 13 bytes, then the new end-of-file byte. The old tail
    // reached further than this, so the byte must have been written over it.
    EXPECT_EQ(after[smallTable().headerLength() + 3 * 13], 0x1A);
    EXPECT_EQ(Bytes(after.begin() + 1, after.begin() + 4), (Bytes{126, 12, 18}));
}

// The process may die at any call: the table then holds the old rows, or the old rows and the
// whole new one, and opens either way, with or without what was never synced (durability rules D4
// and D5).
TEST(DbfWrite, AppendAndUpdateSurviveAFailureAtEveryStep) {
    using Step = std::function<void(DbfFile&)>;
    // newCount is the count once the step has succeeded; an update leaves it at 2.
    struct Case {
        const char* name;
        Step step;
        std::uint32_t newCount;
    } cases[] = {
        {"append",
         [](DbfFile& dbf) {
             Record r = dbf.blankRecord();
             r.set(0, std::string("tre"));
             dbf.append(r);
         },
         3},
        {"update",
         [](DbfFile& dbf) {
             Record r = dbf.readRecord(2);
             r.set(0, std::string("TO"));
             r.set(1, 22.0);
             dbf.writeRecord(2, r);
         },
         2},
    };
    for (const auto& c : cases) {
        // Each round lets the step get one call further before it fails. The loop ends when the
        // step finishes without meeting the failure, so the number of calls need not be known
        // here.
        for (std::uint64_t failAt = 1;; ++failAt) {
            SCOPED_TRACE(std::string(c.name) + " failing at call " + std::to_string(failAt));
            MemoryFileSystem fs;
            fs.put("t.dbf", smallTable().bytes());
            bool done = false;
            {
                DbfFile dbf(fs, "t.dbf", quick());
                // Armed after the table is open, so that the failure lands in the step and not in
                // the opening.
                fs.failOnCall(failAt);
                try {
                    c.step(dbf);
                    done = true;
                } catch (const EngineError&) {
                }
                // Disarmed while the handle is still open, so closing it and the checks below run
                // without failures.
                fs.failOnCall(0);
            }
            // The order matters: the first pass sees the file as the step left it, and the second
            // drops the unsynced writes from that same file.
            for (bool powerLoss : {false, true}) {
                if (powerLoss) fs.loseUnsyncedWrites();
                DbfFile dbf(fs, "t.dbf", quick());
                EXPECT_TRUE(dbf.recordCount() == 2 || dbf.recordCount() == c.newCount);
                EXPECT_EQ(text(dbf.readRecord(1), 0), "en");
                std::string second = text(dbf.readRecord(2), 0);
                Value amount = dbf.readRecord(2).get(1);
                // Name and amount were changed together, so a mix such as "TO" with 2.00 would be
                // a half-written record.
                EXPECT_TRUE((second == "to" && amount == Value(2.0)) ||
                            (second == "TO" && amount == Value(22.0)))
                    << second;
                if (dbf.recordCount() == 3) {
                    EXPECT_EQ(text(dbf.readRecord(3), 0), "tre");
                }
                // A finished append must show its row, but after a power loss either count is
                // accepted.
                if (done && !powerLoss) {
                    EXPECT_EQ(dbf.recordCount(), c.newCount);
                }
                EXPECT_FALSE(dbf.writeRefusal());
            }
            if (done) break;
        }
    }
}

TEST(DbfWrite, ARecordLockedByOneUserIsRefusedToAnother) {
    MemoryFileSystem fs;
    fs.put("t.dbf", smallTable().bytes());
    DbfFile a(fs, "t.dbf", quick()), b(fs, "t.dbf", quick());
    a.lockRecord(2);
    a.lockRecord(2);  // again by its holder: fine
    try {
        b.lockRecord(2);
        ADD_FAILURE();
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Locked);
        EXPECT_EQ(e.fault(), Fault::RecordLocked);
    }
    // Writing is refused as well, even though b did not ask for the lock itself.
    EXPECT_THROW(b.writeRecord(2, b.readRecord(2)), EngineError);
    // Locks are per record: b gets record 1 while a holds record 2. It keeps this one, which is
    // why a is refused at the end.
    b.lockRecord(1);
    // The holder may write under its own lock; the lock stays until it is released.
    a.writeRecord(2, a.readRecord(1));
    a.unlockRecord(2);
    b.lockRecord(2);
    b.markDeleted(2);
    EXPECT_THROW(a.markDeleted(1), EngineError);
    EXPECT_TRUE(a.readRecord(2).deleted());
}

// Durability rule D5: the append byte, the gate and the new record's byte held until the count is
// written.
TEST(DbfWrite, AppendHoldsItsLocksUntilDoneAndCountsOnlyWhatIsCommitted) {
    MemoryFileSystem fs;
    fs.put("t.dbf", smallTable().bytes());
    DbfFile a(fs, "t.dbf", quick()), b(fs, "t.dbf", quick());
    {
        auto append = a.beginAppend();
        EXPECT_EQ(append.nextRecno(), 3u);
        append.write(a.readRecord(1));
        EXPECT_THROW(b.beginAppend(), EngineError);
        // A fresh handle still counts two, because the new row is not counted before commit().
        EXPECT_EQ(DbfFile(fs, "t.dbf", quick()).recordCount(), 2u);
        append.commit();
        EXPECT_EQ(DbfFile(fs, "t.dbf", quick()).recordCount(), 3u);
        append.write(a.readRecord(2));  // never committed
        // Record 3 was committed and 4 only written, so the next is 5.
        EXPECT_EQ(append.nextRecno(), 5u);
    }
    // b keeps the count from when it opened the table until something makes it read the header
    // again.
    EXPECT_EQ(b.recordCount(), 2u);
    EXPECT_EQ(text(b.readRecord(3), 0), "en");  // beyond the old count: re-reads the header
    EXPECT_EQ(b.recordCount(), 3u);
    // The number 4 is free again: the row written there without a commit was dropped when the
    // append ended, and its locks were released.
    EXPECT_EQ(b.append(b.readRecord(2)), 4u);
    a.refreshHeader();
    EXPECT_EQ(a.recordCount(), 4u);
    EXPECT_EQ(text(a.readRecord(4), 0), "to");
}

}  // namespace
}  // namespace tavrin::engine

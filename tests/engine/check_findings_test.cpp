// What `check` finds beyond the index: whatever a reader would refuse later is a fault, named by
// record and field; what is sound but worth knowing is a note, and the check passes with it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/maintenance.h"
#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_format.h"
#include "support/files.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using support::readFixture;

const std::string kPath = "d/for.dbf";

// A feeding log of `rows` rows, as bytes, with a patch applied to the table's bytes.
struct Log {
    MemoryFileSystem fs;
    std::vector<std::uint8_t> dbf;
    std::size_t header = 0, length = 0;

    explicit Log(int rows) {
        fs.createDirectories("d");
        testing::createFeedingLog(fs, kPath);
        auto table = Table::open(fs, kPath);
        for (int i = 1; i <= rows; ++i) {
            Record r = table->blankRecord();
            r.set(0, Date{2024, 1, 1 + i % 28});
            r.set(2, 1.5 * i);
            table->append(r);
        }
        table.reset();
        dbf = fs.contents(kPath);
        header = dbf[8] | (dbf[9] << 8);
        length = dbf[10] | (dbf[11] << 8);
    }
    // Byte `at` of the value of field (0-based, offsets as in feedingLogFields) in record recno.
    std::uint8_t* field(std::uint32_t recno, std::size_t offset) {
        return &dbf[header + (recno - 1) * length + offset];
    }
    void put(std::uint32_t recno, std::size_t offset, std::string_view text) {
        std::copy(text.begin(), text.end(), field(recno, offset));
    }
    CheckReport check() {
        fs.put(kPath, dbf);
        return checkTable(fs, kPath);
    }
};

constexpr std::size_t kDato = 1, kFormengde = 1 + 8 + 4;

bool mentions(const std::vector<std::string>& lines, std::string_view text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(CheckFindings, DamagedRecordsAreFaultsNamingRecordAndField) {
    struct Case {
        const char* name;
        std::function<void(Log&)> damage;
        const char* says;
    } cases[] = {
        {"an amount that is no number", [](Log& l) { l.put(3, kFormengde, "     12a.5"); },
         "Post 3: feltet FORMENGDE har «12a.5», som ikke er et tall."},
        {"a day that does not exist", [](Log& l) { l.put(2, kDato, "19000229"); },
         "Post 2: feltet DATO har «19000229», som ikke er en dato."},
        {"a deletion mark that is neither", [](Log& l) { *l.field(4, 0) = 'X'; },
         "Post 4 har slettemerket 0x58, som verken er mellomrom eller «*»."},
        {"a field name twice", [](Log& l) { std::copy_n("DATO\0\0\0\0\0\0", 10, &l.dbf[32 + 32]); },
         "Feltet DATO finnes to ganger i tabellen."},
        {"a field type we cannot read", [](Log& l) { l.dbf[32 + 32 * 6 + 11] = 'I'; },
         "Feltet NR har typen «I», som dette programmet ikke kan lese."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log(5);
        c.damage(log);
        const auto before = log.dbf;
        CheckReport report = log.check();
        EXPECT_TRUE(mentions(report.faults, c.says)) << ::testing::PrintToString(report.faults);
        EXPECT_EQ(log.fs.contents(kPath), before);
    }
}

TEST(CheckFindings, ABlankValueIsSound) {
    Log log(3);
    log.put(2, kFormengde, "          ");
    log.put(3, kFormengde, std::string_view("\0\0\0\0\0\0\0\0\0\0", 10));
    CheckReport report = log.check();
    EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
}

TEST(CheckFindings, FaultsBeyondAHundredAreCountedNotKept) {
    Log log(150);
    for (std::uint32_t r = 1; r <= 150; ++r) log.put(r, kFormengde, "      nan ");
    CheckReport report = log.check();
    EXPECT_EQ(report.faults.size(), 100u);
    EXPECT_EQ(report.faultCount(), 150u);
}

TEST(CheckFindings, BytesAfterTheLastRecordAreANote) {
    for (std::string tail :
         {std::string(""), std::string("\x1A"), std::string("\x1A\x1A"), std::string("garbage")}) {
        SCOPED_TRACE(tail);
        Log log(3);
        log.dbf.resize(log.header + 3 * log.length);
        log.dbf.insert(log.dbf.end(), tail.begin(), tail.end());
        CheckReport report = log.check();
        EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
        EXPECT_EQ(report.notes.size(), tail.size() > 1 ? 1u : 0u);
    }
}

// The dBASE IV fixture's character tag is in the order of a language driver (0x1B) we do not
// know: it is read in file order and never written, which is worth a note and no fault.
TEST(CheckFindings, ATagInAnUnknownLanguageOrderIsANoteAndTheCheckPasses) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    fs.put("d/test.dbf", readFixture("dbase4-TEST.DBF"));
    fs.put("d/TEST.MDX", readFixture("dbase4-TEST.MDX"));
    CheckReport report = checkTable(fs, "d/test.dbf");
    EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
    EXPECT_TRUE(mentions(report.notes, "språkdriver")) << ::testing::PrintToString(report.notes);
}

// A unique tag holds only the first record of each key, as dBASE keeps it: the others are not
// missing. A record it lacks all the same is a fault, with a cure other than reindex, which
// refuses a unique tag.
TEST(CheckFindings, AUniqueTagLacksOnlyWhatItsRuleLeavesOutAndCheckNamesACureThatWorks) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    testing::createFeedingLog(fs, kPath, {{"DATO", "DATO"}, {"KARNR", "KARNR"}});
    {
        auto table = Table::open(fs, kPath);
        for (const char* tank : {"1", "2", "1", "3"}) {
            Record r = table->blankRecord();
            r.set(1, std::string(tank));
            table->append(r);
        }
    }
    // Record 3 (a second "1") is left out by the unique rule; record 4 is lost.
    auto bytes = fs.contents("d/for.mdx");
    {
        MdxFile mdx(fs, "d/for.mdx", false);
        const MdxTag& karnr = *mdx.findTag("KARNR");
        Node leaf = mdx.readNode(karnr, karnr.root());
        ASSERT_TRUE(leaf.leaf);
        std::erase_if(leaf.entries, [](const NodeEntry& e) { return e.pointer >= 3; });
        const auto block = encodeNode(leaf, karnr.shape);
        std::copy(block.begin(), block.end(), bytes.begin() + karnr.root() * mdx::kPageBytes);
        bytes[karnr.headerPage * mdx::kPageBytes + mdx::tag::kUnique] = 1;
    }
    fs.put("d/for.mdx", bytes);
    const CheckReport report = checkTable(fs, kPath);
    EXPECT_TRUE(mentions(report.faults,
                         "Taggen «KARNR»: 1 poster mangler i taggen. Taggen «KARNR» er unik, og "
                         "kan ikke bygges opp på nytt av dette programmet. Bygg indeksen opp igjen "
                         "i programmet som laget den."))
        << ::testing::PrintToString(report.faults);
    EXPECT_FALSE(mentions(report.faults, "reindex")) << ::testing::PrintToString(report.faults);
    EXPECT_THROW(reindexTable(fs, kPath), EngineError);
}

}  // namespace
}  // namespace tavrin::engine

// Logs whose index another dBASE engine (TDbf) wrote and keeps: four tags, the forms of their
// keys and the way they fill their nodes, read and kept as that engine reads them.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_format.h"
#include "support/files.h"
#include "table_fixture.h"

namespace tavrin::engine {
namespace {

using support::readFixture;

// Every node of tag: calls visit(node, page) for each, from the root down.
void eachNode(MdxFile& mdx, const MdxTag& tag, const std::function<void(const Node&)>& visit) {
    std::function<void(std::uint32_t)> at = [&](std::uint32_t page) {
        const Node n = mdx.readNode(tag, page);
        visit(n);
        for (std::size_t i = 0; i < n.childCount(); ++i) at(n.child(i));
    };
    at(tag.root());
}

class TdbfExtraTags : public ::testing::Test {
protected:
    void SetUp() override {
        fs.createDirectories("d");
        fs.put("d/for.dbf", readFixture("tdbf-extra-tags/for.dbf"));
        fs.put("d/for.mdx", readFixture("tdbf-extra-tags/for.mdx"));
    }
    void expectCheckPasses() {
        const CheckReport report = checkTable(fs, "d/for.dbf");
        EXPECT_EQ(report.faultCount(), 0u) << (report.faults.empty() ? "" : report.faults[0]);
    }
    MemoryFileSystem fs;
};

// TDbf writes 127 into the max-keys field of a tag of 4-byte keys, where a 1024-byte block holds
// 126 entries and the four bytes after them; it never fills a node past that, and neither do we.
TEST_F(TdbfExtraTags, ATagWhoseMaxKeysSayMoreThanFitsOpensAndIsFilledOnlyAsFarAsFits) {
    {
        MdxFile mdx(fs, "d/for.mdx", false);
        const MdxTag& karnr = *mdx.findTag("KARNR");
        EXPECT_EQ(karnr.shape.maxKeys, 127);
        EXPECT_EQ(karnr.shape.fittingKeys(), 126);
    }
    expectCheckPasses();
    auto table = Table::open(fs, "d/for.dbf");
    EXPECT_EQ(table->tagNames(), (std::vector<std::string>{"DATO", "KARNR", "FORMENGDE", "FTYPE"}));
    for (const char* tag : {"DATO", "KARNR", "FORMENGDE", "FTYPE"})
        EXPECT_EQ(testing::walk(*table->cursor(tag)).size(), 300u) << tag;
    const std::size_t karnr = *table->fieldIndex("KARNR");
    std::size_t fullest = 0;
    for (int i = 0; i < 300; ++i) {  // one tank: its entries fill a leaf and split it, twice
        auto r = table->blankRecord();
        r.set(0, Date{2011, 1, 1 + i % 28});
        r.set(karnr, std::string("A"));
        table->append(r);
        MdxFile mdx(fs, "d/for.mdx", false);
        eachNode(mdx, *mdx.findTag("KARNR"), [&](const Node& n) {
            ASSERT_LE(n.entries.size(), n.leaf ? 126u : 125u);
            fullest = std::max(fullest, n.entries.size());
        });
    }
    EXPECT_EQ(fullest, 126u);
    EXPECT_EQ(testing::walk(*table->cursor("KARNR")).size(), 600u);
    table.reset();
    expectCheckPasses();
}

// TDbf stores 10.12 as 10.1199999999999999: at the field's two decimals that key is its record's
// key, for the opening's look at the newest rows, for check and for every write.
TEST_F(TdbfExtraTags, NumberKeysMadeThroughADoubleAreTheirRecordsKeys) {
    const auto index = fs.contents("d/for.mdx");
    auto formengde = [&] {
        std::map<std::uint32_t, std::string> keys;
        MdxFile mdx(fs, "d/for.mdx", false);
        eachNode(mdx, *mdx.findTag("FORMENGDE"), [&](const Node& n) {
            if (!n.leaf) return;
            for (const auto& e : n.entries) EXPECT_TRUE(keys.emplace(e.pointer, e.key).second);
        });
        EXPECT_EQ(keys.size(), 300u);
        return keys;
    };
    const auto before = formengde();
    EXPECT_NE(before.at(300), *numericKey("192.67", numericKeyLengthBits(before.at(300))));
    // The newest rows' keys are found: the index covers the table, read-only too, and is not
    // built again.
    Table::open(fs, "d/for.dbf", {.readOnly = true});
    auto table = Table::open(fs, "d/for.dbf");
    EXPECT_EQ(fs.contents("d/for.mdx"), index);
    auto cursor = table->cursor("FORMENGDE");
    ASSERT_TRUE(cursor->seek(76.85));
    EXPECT_EQ(cursor->recno(), 298u);

    const std::size_t amount = *table->fieldIndex("FORMENGDE"), nr = *table->fieldIndex("NR");
    auto r = table->read(42);  // 10.12, keyed 10.1199999999999999
    r.set(amount, 10.13);
    table->update(42, r);
    r = table->read(300);  // another field: the key of the amount stays as TDbf made it
    r.set(nr, 5.0);
    table->update(300, r);
    table.reset();
    const auto after = formengde();
    // Ours is exact: 10.13 digit for digit (the length bits are the tag's own).
    const std::string exact = *numericKey("10.13", 0);
    EXPECT_EQ(after.at(42)[0], exact[0]);
    EXPECT_EQ(after.at(42).substr(2), exact.substr(2));
    EXPECT_EQ(after.at(300), before.at(300));
    expectCheckPasses();
}

// Where 0 sorts among values below 0.1 is where dBASE and TDbf part (docs/number-keys.md): the
// fixture's FORMENGDE tag, which begins with 0.09 (record 110) and 2.33 (record 10), is given a
// row of 0 placed as each engine places it. Walks, check, writes and reindex keep that order.
TEST_F(TdbfExtraTags, ZeroAmongSmallNumbersKeepsThePlaceTheTagsKeysShow) {
    struct Case {
        const char* name;
        bool zeroFirst;  // dBASE's order: 0, 0.09; TDbf's: 0.09, 0
        std::vector<std::uint32_t> start, after;
    };
    // After: 301 holds 0, 302 0.05, 303 0.5, and 110 is changed to 0.
    const Case cases[] = {
        {"TDbf's order", false, {110, 10, 108}, {302, 10, 110, 301, 303, 108}},
        {"dBASE's order", true, {10, 110, 108}, {10, 110, 301, 302, 303, 108}},
    };
    const auto dbf = readFixture("tdbf-extra-tags/for.dbf");
    const auto mdx = readFixture("tdbf-extra-tags/for.mdx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = dbf;
        const std::string zeroText = "      0.00";
        std::copy(zeroText.begin(), zeroText.end(), table.begin() + 257 + 9 * 59 + 13);
        auto index = mdx;
        const std::size_t leaf = 42 * mdx::kPageBytes + mdx::node::kEntries;  // FORMENGDE's first
        const std::string zero = *numericKey("0", 0);
        std::copy(zero.begin(), zero.end(), index.begin() + leaf + 16 + 4);  // record 10's key
        if (c.zeroFirst)
            std::swap_ranges(index.begin() + leaf, index.begin() + leaf + 16,
                             index.begin() + leaf + 16);
        fs.put("d/for.dbf", table);
        fs.put("d/for.mdx", index);
        expectCheckPasses();
        auto walkStart = [&](std::size_t n) {  // the first n records in FORMENGDE's order
            auto t = Table::open(fs, "d/for.dbf");
            auto order = testing::walk(*t->cursor("FORMENGDE"));
            order.resize(n);
            return order;
        };
        EXPECT_EQ(walkStart(3), c.start);
        {
            auto t = Table::open(fs, "d/for.dbf");
            const std::size_t amount = *t->fieldIndex("FORMENGDE");
            for (double value : {0.0, 0.05, 0.5}) {
                auto r = t->blankRecord();
                r.set(amount, value);
                t->append(r);
            }
            auto r = t->read(110);
            r.set(amount, 0.0);
            t->update(110, r);
        }
        EXPECT_EQ(walkStart(c.after.size()), c.after);
        expectCheckPasses();
        reindexTable(fs, "d/for.dbf");
        EXPECT_EQ(walkStart(c.after.size()), c.after) << "after reindex";
        expectCheckPasses();
    }
}

// UPPER() in a tag's expression follows the table's code page, as the other programs compute it:
// "tørrfor" keys as "TØRRFOR", Ø the byte D8 in Windows-1252.
TEST_F(TdbfExtraTags, UpperCasesTheNationalLettersOfTheTablesCodePage) {
    {
        auto table = Table::open(fs, "d/for.dbf");
        const std::size_t type = *table->fieldIndex("FORTYPE");
        for (const char* feed : {"tørrfor", "ærfor", "Ålfor"}) {
            auto r = table->blankRecord();
            r.set(0, Date{2011, 1, 1});
            r.set(type, std::string(feed));
            table->append(r);
        }
        auto cursor = table->cursor("FTYPE");
        ASSERT_TRUE(cursor->seek(std::string("tørrfor")));
        EXPECT_EQ(table->read(cursor->recno()).get(type), Value(std::string("TØRRFOR")));
    }
    std::map<std::uint32_t, std::string> keys;
    MdxFile mdx(fs, "d/for.mdx", false);
    eachNode(mdx, *mdx.findTag("FTYPE"), [&](const Node& n) {
        if (n.leaf)
            for (const auto& e : n.entries) keys[e.pointer] = e.key;
    });
    EXPECT_EQ(keys.at(301), "T\xD8RRFOR ");
    EXPECT_EQ(keys.at(302), "\xC6RFOR   ");
    EXPECT_EQ(keys.at(303), "\xC5LFOR   ");
    expectCheckPasses();
}

// TDbf keys an empty date of its DTOS(DATO) tag as 18991230, dBASE as eight blanks: whichever form
// a tag's keys show, writes and reindex keep it; a tag that shows none gets blanks.
TEST_F(TdbfExtraTags, AnEmptyDateKeepsTheFormTheTagsKeysShow) {
    auto emptyKeys = [&](const std::string& path) {
        std::vector<std::pair<std::uint32_t, std::string>> found;
        MdxFile mdx(fs, path, false);
        eachNode(mdx, *mdx.findTag("DATO"), [&](const Node& n) {
            if (!n.leaf) return;
            for (const auto& e : n.entries)
                if (e.key == "18991230" || e.key == "        ")
                    found.emplace_back(e.pointer, e.key);
        });
        return found;
    };
    {
        auto table = Table::open(fs, "d/for.dbf");
        auto r = table->read(5);
        r.set(0, Empty{});
        table->update(5, r);
        table->append(table->blankRecord());
    }
    using Keys = std::vector<std::pair<std::uint32_t, std::string>>;
    const Keys tdbf = {{5, "18991230"}, {14, "18991230"}, {211, "18991230"}, {301, "18991230"}};
    EXPECT_EQ(emptyKeys("d/for.mdx"), tdbf);
    reindexTable(fs, "d/for.dbf");
    EXPECT_EQ(emptyKeys("d/for.mdx"), tdbf) << "after reindex";
    expectCheckPasses();

    // A log of ours with a DTOS tag and no empty date yet: eight blanks, as dBASE writes them.
    fs.createDirectories("e");
    testing::createFeedingLog(fs, "e/for.dbf", {{"DATO", "DTOS(DATO)"}});
    {
        auto table = Table::open(fs, "e/for.dbf");
        table->append(table->blankRecord());
    }
    EXPECT_EQ(emptyKeys("e/for.mdx"), (Keys{{1, "        "}}));
}

// A spreadsheet saved the log anew: no production-index flag, no language byte, the deleted rows
// gone, and the old for.mdx beside it. Check calls that a fault with its cure, opening names the
// cure, and reindex gives the table its index and the index's language, for the rows it holds.
TEST(CalcSavedLog, IsReportedWithItsCureAndReindexGivesTheTableItsIndexBack) {
    MemoryFileSystem fs;
    fs.createDirectories("d");
    fs.put("d/for.dbf", readFixture("calc-saved/for.dbf"));
    fs.put("d/for.mdx", readFixture("calc-saved/for.mdx"));
    const std::string named =
        "for.mdx: Indeksen ligger ved tabellen, men tabellen oppgir ingen produksjonsindeks (den "
        "er kanskje lagret av et regneark). Kjør «tavrin-tool reindex» for å bygge indeksen opp "
        "igjen og knytte den til tabellen.";
    const Cures tool{.reindex = "«tavrin-tool reindex»"};
    CheckReport report = checkTable(fs, "d/for.dbf", tool);
    EXPECT_EQ(report.faults, std::vector<std::string>{named});
    try {
        Table::open(fs, "d/for.dbf")->cursor("DATO");
        FAIL() << "opened";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.fault(), Fault::IndexNotNamed);
        EXPECT_EQ(e.said(tool), named);
    }
    const RebuildReport rebuilt = reindexTable(fs, "d/for.dbf");
    EXPECT_EQ(rebuilt.rows, 396u);
    EXPECT_EQ(rebuilt.tags, std::vector<std::string>{"DATO"});
    const auto dbf = fs.contents("d/for.dbf");
    EXPECT_EQ(dbf[dbf::header::kProductionIndex], 1);
    EXPECT_EQ(dbf[dbf::header::kLanguageDriver], 0x57);
    EXPECT_EQ(fs.contents("d/for.mdx")[mdx::header::kLanguage], 0x57);
    report = checkTable(fs, "d/for.dbf");
    EXPECT_EQ(report.faultCount(), 0u) << report.faults.front();
    EXPECT_EQ(report.tags, 1u);
    auto table = Table::open(fs, "d/for.dbf");
    const auto order = testing::walk(*table->cursor("DATO"));
    ASSERT_EQ(order.size(), 396u);
    EXPECT_EQ(order.front(), 1u);
    EXPECT_EQ(order.back(), 396u);
}

}  // namespace
}  // namespace tavrin::engine

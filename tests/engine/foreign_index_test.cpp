// Logs whose index another dBASE engine (TDbf) wrote and keeps: four tags, the forms of their
// keys and the way they fill their nodes, read and kept as that engine reads them.
#include <gtest/gtest.h>

#include <functional>
#include <map>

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

}  // namespace
}  // namespace tavrin::engine

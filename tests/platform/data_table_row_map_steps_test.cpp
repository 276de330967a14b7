// The row map of a big table in steps: at first only its ends (the first and the newest rows, at
// the places they will have), the rest built from the event loop; the rows by position are the
// whole map's rows whenever they are asked for, the controls hear when it is whole, a question
// about a row the ends lack builds the rest at once, a post starts it again, and a damaged index
// met by a step is reported by the next question about the rows.
#include <QCoreApplication>

#include "controls_application.h"
#include "data_feed_table.h"
#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"
#include "platform/data/data_source.h"

namespace tavrin::platform::testing {
namespace {

constexpr int kRows = 2500;

class RowMapSteps : public FeedTable {
protected:
    void SetUp() override {
        controlsApplication();
        std::vector<std::string> rows;
        for (int i = 0; i < kRows; ++i) {
            const engine::Date day =
                engine::fromJulianDay(engine::toJulianDay({2024, 1, 1}) + i % 700);
            rows.push_back(i % 97 == 0 ? ""
                                       : engine::formatYyyymmdd(day) + ":" + std::to_string(i));
        }
        write(rows);
        auto other = engine::Table::open(fs, kPath);
        for (std::uint32_t r = 5; r <= kRows; r += 50) other->markDeleted(r);
        // The whole map as a small table gets it at once, to hold the stepped one against.
        table.Open();
        for (int row = 1; row <= table.RecordCount(); ++row) expected.push_back(rowText(row));
        table.Close();
        table.SetRowMapInStepsFrom(1000);
        source.SetDataSet(&table);
        QObject::connect(&source, &TDataSource::dataChanged, [this] { ++told; });
    }
    std::string rowText(int row) { return describe(table.RowRecord(row)); }
    void finish() {
        for (int turns = 0; !table.RowMapComplete() && turns < 10000; ++turns)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> expected;
    TDataSource source;
    int told = 0;
};

TEST_F(RowMapSteps, TheEndsFirstAndTheWholeMapFromTheEventLoop) {
    table.Open();
    table.Last();
    const int estimate = table.DisplayRowCount();
    EXPECT_FALSE(table.RowMapComplete());
    EXPECT_GE(estimate, static_cast<int>(expected.size()));
    EXPECT_EQ(table.DisplayRecNo(), estimate) << "the newest row stands last";
    for (int back = 0; back < 40; ++back)
        EXPECT_EQ(rowText(estimate - back), expected[expected.size() - 1 - back]) << back;
    EXPECT_EQ(rowText(1), expected[0]);
    told = 0;
    finish();
    EXPECT_TRUE(table.RowMapComplete());
    EXPECT_GE(told, 1) << "the controls are told when the map is whole";
    ASSERT_EQ(table.DisplayRowCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(table.DisplayRecNo(), table.DisplayRowCount());
    for (int row = 1; row <= table.DisplayRowCount(); ++row)
        ASSERT_EQ(rowText(row), expected[row - 1]) << row;
}

TEST_F(RowMapSteps, ARowTheEndsLackIsFoundAtOnce) {
    table.Open();
    table.Last();
    table.DisplayRowCount();
    ASSERT_FALSE(table.RowMapComplete());
    EXPECT_EQ(rowText(1200), expected[1199]);
    EXPECT_TRUE(table.RowMapComplete());
    table.SetRecNo(700);
    EXPECT_EQ(current(), expected[699]);
    EXPECT_EQ(table.RecNo(), 700);
}

// The first rows (each of which may lie anywhere in the file) are found when asked for, a screen
// or two of them, without the rest of the map.
TEST_F(RowMapSteps, TheFirstRowsAreFoundWhenAskedForWithoutTheWholeMap) {
    table.Open();
    table.Last();
    table.DisplayRowCount();
    ASSERT_FALSE(table.RowMapComplete());
    for (int row = 1; row <= TTable::kRowMapHead; ++row)
        EXPECT_EQ(rowText(row), expected[row - 1]) << row;
    table.First();
    for (int row = 1; row < 20; ++row) table.Next();
    EXPECT_EQ(current(), expected[19]);
    EXPECT_EQ(table.DisplayRecNo(), 20);
    EXPECT_FALSE(table.RowMapComplete());
    EXPECT_EQ(rowText(TTable::kRowMapHead + 1), expected[TTable::kRowMapHead]);
}

TEST_F(RowMapSteps, RecordCountAndRecNoAreExactWhileTheMapIsInSteps) {
    table.Open();
    table.Last();
    table.DisplayRowCount();
    ASSERT_FALSE(table.RowMapComplete());
    EXPECT_EQ(table.RecordCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(table.RecNo(), table.RecordCount());
    EXPECT_TRUE(table.RowMapComplete());
}

TEST_F(RowMapSteps, APostWhileTheMapIsInStepsStartsItAgain) {
    table.Open();
    table.Last();
    table.DisplayRowCount();
    table.Append();
    dato.SetAsDateTime(dateTime("20300101"));
    karnr.SetAsString("new");
    table.Post();
    EXPECT_FALSE(table.RowMapComplete());
    table.DisplayRowCount();  // as a grid asks on being told of the post
    finish();
    ASSERT_EQ(table.RecordCount(), static_cast<int>(expected.size()) + 1);
    EXPECT_EQ(rowText(table.RecordCount()), "20300101:new");
    EXPECT_EQ(table.RecNo(), table.RecordCount());
    EXPECT_EQ(rowText(1), expected[0]);
}

TEST_F(RowMapSteps, ADamagedIndexMetByAStepIsReportedByTheNextQuestion) {
    // A leaf in the middle of the tree made to hold keys above what its parent allows.
    std::vector<std::uint8_t> mdx = fs.contents("d/for.mdx");
    using namespace engine::mdx;
    const std::size_t group = groupLengthFor(engine::kDateKeyLength);  // one DATO entry
    const auto at = [](std::uint32_t page) { return std::size_t{page} * kPageBytes; };
    const auto entry = [&](std::size_t block, std::size_t i) {
        return block + node::kEntries + group * i;
    };
    const std::size_t root = at(engine::get32(mdx, at(kHeaderPages) + tag::kRoot));
    const std::uint32_t keys = engine::get32(mdx, root + node::kCount);
    ASSERT_GE(keys, 4u);
    const std::size_t leaf = at(engine::get32(mdx, entry(root, keys / 2)));
    std::copy_n(mdx.begin() + entry(root, keys - 1) + node::kEntryKey, engine::kDateKeyLength,
                mdx.begin() + entry(leaf, 0) + node::kEntryKey);
    fs.put("d/for.mdx", mdx);
    table.Open();
    table.Last();
    table.DisplayRowCount();
    finish();
    EXPECT_THROW(table.DisplayRowCount(), EDatabaseError);
    try {
        table.DisplayRowCount();
    } catch (const EDatabaseError& e) {
        // The sentence has room for the cure, in the words of the program that shows it.
        const QString cured = e.MessageWith({.reindex = "«tavrin-tool reindex»"});
        EXPECT_TRUE(cured.contains("tavrin-tool reindex")) << cured.toStdString();
        EXPECT_TRUE(cured.startsWith(e.Message())) << e.Message().toStdString();
    }
}

}  // namespace
}  // namespace tavrin::platform::testing

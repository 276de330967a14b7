// A FORMENGDE or DATO another program left holding text that is no number or date: the sum
// stops with an error naming the record, the field and the text, where it used to leave the row
// out; the grid shows the text, and a value typed over it is stored and summed.
#include <gtest/gtest.h>

#include "feed_log_fixture.h"
#include "log/feed_sum.h"
#include "platform/data/database_error.h"

namespace tavrin::log {
namespace {

class MalformedValue : public testing::FeedLogTest {
protected:
    // Writes text over field `name` of record recno behind the log's back, and opens the log.
    void damageAndOpen(std::uint32_t recno, const char* name, const std::string& text) {
        overwriteOnDisk(recno, name, text, true);
        open();
    }
    void addRows() {
        open();
        add({"01.01.1998", "1", "10", "s"});
        add({"02.01.1998", "1", "20", "s"});
        add({"03.01.1998", "1", "30", "s"});
        log.close();
    }
    QString sum() { return feedSum(log.fortable, "01.01.98", "31.12.98", "0"); }
    platform::TTable& t() { return log.fortable; }
};

TEST_F(MalformedValue, TheSumStopsNamingRecordFieldAndText) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"FORMENGDE", "12a.5", "Post 2: feltet FORMENGDE har «12a.5», som ikke er et tall."},
        {"FORMENGDE", "1e400", "Post 2: feltet FORMENGDE har «1e400», som ikke er et tall."},
        {"DATO", "19000229", "Post 2: feltet DATO har «19000229», som ikke er en dato."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs.remove(path);
        fs.remove("d/for.mdx");
        path = createFeedLogFile(fs, "d");
        addRows();
        damageAndOpen(2, c.field, c.text);
        try {
            sum();
            ADD_FAILURE() << "summed";
        } catch (const platform::EDatabaseError& e) {
            EXPECT_NE(e.Message().toStdString().find(c.message), std::string::npos)
                << e.Message().toStdString();
        }
        log.close();
    }
}

TEST_F(MalformedValue, TheGridShowsTheTextAndAValueTypedOverItIsStored) {
    addRows();
    damageAndOpen(2, "FORMENGDE", "12a.5");
    t().First();
    t().Next();
    EXPECT_EQ(log.fortableFORMENGDE.DisplayText(), "12a.5");
    EXPECT_EQ(log.fortableFORMENGDE.Text(), "12a.5");
    EXPECT_EQ(log.fortableFORMENGDE.DisplayTextIn(t().RowRecord(2)), "12a.5");
    EXPECT_THROW(log.fortableFORMENGDE.AsFloat(), platform::EDatabaseError);
    t().Edit();
    log.fortableFORMENGDE.SetText("12,5");
    t().Post();
    EXPECT_EQ(sum(), " 52.5");
}

TEST_F(MalformedValue, ABlankAmountStaysEmpty) {
    addRows();
    damageAndOpen(2, "FORMENGDE", "");
    EXPECT_EQ(sum(), " 40.0");
}

}  // namespace
}  // namespace tavrin::log

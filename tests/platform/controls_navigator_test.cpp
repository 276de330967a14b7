// The navigator: which buttons are enabled in each state, the hints, and the delete question.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "controls_application.h"
#include "controls_fake_link.h"
#include "platform/controls/db_navigator.h"

namespace tavrin::platform {
namespace {

using testing::FakeLink;

// The buttons enabled, as a string of first, prior, next, last, insert, delete, edit, post,
// cancel, refresh: 1 enabled, 0 not.
QString enabledOf(const TDBNavigator& nav) {
    QString s;
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        s += nav.button(static_cast<NavigateButton>(i))->isEnabled() ? '1' : '0';
    }
    return s;
}

TEST(NavigatorState, ButtonsEnabledPerState) {
    struct Case {
        const char* name;
        NavigatorState state;
        const char* enabled;
    };
    const Case cases[] = {
        {"closed", {}, "0000000000"},
        {"empty", {true, false, true, true, true}, "0000100001"},
        {"first row", {true, false, true, false, false}, "0011111001"},
        {"middle row", {true, false, false, false, false}, "1111111001"},
        {"last row", {true, false, false, true, false}, "1100111001"},
        {"only row", {true, false, true, true, false}, "0000111001"},
        {"editing", {true, true, false, false, false}, "1111110111"},
        {"inserting into empty", {true, true, true, true, false}, "0000110111"},
    };
    for (const Case& c : cases) {
        const auto on = enabledButtons(c.state);
        QString s;
        for (bool b : on) s += b ? '1' : '0';
        EXPECT_EQ(s, c.enabled) << c.name;
    }
}

class Navigator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testing::controlsApplication(), nullptr);
        auto owned = std::make_unique<FakeLink>(std::vector<QStringList>{{"1", "10"}, {"2", "20"}});
        link = owned.get();
        nav.setDataLink(std::move(owned));
        nav.resize(360, 25);
        nav.show();
    }
    void TearDown() override { testing::controlsApplication()->setConfirm({}); }
    void click(NavigateButton b) { QTest::mouseClick(nav.button(b), Qt::LeftButton); }

    TDBNavigator nav{nullptr};
    FakeLink* link = nullptr;
};

TEST_F(Navigator, FollowsTheDatasetState) {
    EXPECT_EQ(enabledOf(nav), "0000000000");
    link->open();
    EXPECT_EQ(enabledOf(nav), "1100111001");
    click(NavigateButton::First);
    EXPECT_EQ(link->currentRow(), 0);
    EXPECT_EQ(enabledOf(nav), "0011111001");
    click(NavigateButton::Edit);
    EXPECT_EQ(link->state(), TDataSetState::dsEdit);
    EXPECT_EQ(enabledOf(nav), "0011110111");
    click(NavigateButton::Cancel);
    EXPECT_EQ(link->state(), TDataSetState::dsBrowse);
    click(NavigateButton::Insert);
    EXPECT_EQ(link->state(), TDataSetState::dsInsert);
    click(NavigateButton::Post);
    EXPECT_EQ(link->rowCount(), 3);
}

TEST_F(Navigator, ButtonsAreFlat36WideWithNorwegianHints) {
    nav.setFlat(true);
    const char* hints[] = {"Første post",      "Forrige post", "Neste post",   "Siste post",
                           "Sett inn post",    "Slett post",   "Rediger post", "Lagre post",
                           "Avbryt endringer", "Oppdater"};
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        QToolButton* b = nav.button(static_cast<NavigateButton>(i));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hints[i]));
        EXPECT_EQ(b->geometry(), QRect(36 * i, 0, 36, 25));
        EXPECT_TRUE(b->autoRaise());
        EXPECT_FALSE(b->icon().isNull());
    }
}

TEST_F(Navigator, DeleteAsksFirst) {
    link->open();
    QStringList asked;
    bool answer = false;
    testing::controlsApplication()->setConfirm([&](const QString& q) {
        asked << q;
        return answer;
    });
    click(NavigateButton::Delete);
    EXPECT_EQ(link->rowCount(), 2);
    answer = true;
    click(NavigateButton::Delete);
    EXPECT_EQ(link->rowCount(), 1);
    EXPECT_EQ(asked, QStringList({"Slette posten?", "Slette posten?"}));
}

TEST(NavigatorErrors, RefusedOperationGoesToTheErrorReport) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    struct Unreachable : FakeLink {
        Unreachable() : FakeLink(std::vector<QStringList>{QStringList{"1", "10"}}) {}
        void refresh() override { throw std::runtime_error("Ingen tilgang til filen."); }
    };
    auto owned = std::make_unique<Unreachable>();
    owned->open();
    TDBNavigator nav(nullptr);
    nav.setDataLink(std::move(owned));
    nav.resize(360, 25);
    nav.show();
    testing::ReportRecorder recorder;
    QTest::mouseClick(nav.button(NavigateButton::Refresh), Qt::LeftButton);
    QTest::mouseClick(nav.button(NavigateButton::Refresh), Qt::LeftButton);
    EXPECT_EQ(recorder.texts(),
              QStringList({"Ingen tilgang til filen.", "Ingen tilgang til filen."}));
}

}  // namespace
}  // namespace tavrin::platform

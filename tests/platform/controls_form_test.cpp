// The form: key preview ahead of the focused control, and aligned children.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <vector>

#include "controls_application.h"
#include "platform/controls/form.h"
#include "platform/controls/panel.h"

namespace tavrin::platform {
namespace {

struct SeenKey {
    std::uint16_t key;
    ShiftState shift;
    QString editTextBefore;
};

class FormKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(testing::controlsApplication(), nullptr);
        form.setKeyPreview(true);
        edit = new QLineEdit(&form);
        form.setOnKeyDown([this](std::uint16_t& key, ShiftState shift) {
            seen.push_back({key, shift, edit->text()});
            if (key == vk::kF2) key = 0;  // this test's handler takes F2 from the control
        });
    }
    TForm form;
    QLineEdit* edit = nullptr;
    std::vector<SeenKey> seen;
};

TEST_F(FormKeys, FormSeesEachKeyOnceBeforeTheControlAndLeavesItToTheControl) {
    QTest::keyClicks(edit, "ab");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].key, 'A');
    EXPECT_EQ(seen[0].editTextBefore, "");
    EXPECT_EQ(seen[1].editTextBefore, "a");
    EXPECT_EQ(edit->text(), "ab");
}

TEST_F(FormKeys, VirtualKeysAndShiftStates) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::uint16_t vk;
        ShiftState shift;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 27, {}},
        {Qt::Key_F2, Qt::NoModifier, 113, {}},
        {Qt::Key_F3, Qt::ControlModifier, 114, ShiftKey::Ctrl},
        {Qt::Key_F4, Qt::AltModifier, 115, ShiftKey::Alt},
        {Qt::Key_F9, Qt::ShiftModifier, 120, ShiftKey::Shift},
        {Qt::Key_F9, Qt::ShiftModifier | Qt::ControlModifier, 120,
         ShiftKey::Shift | ShiftKey::Ctrl},
        {Qt::Key_Down, Qt::KeypadModifier, vk::kDown, {}},
        {Qt::Key_Delete, Qt::NoModifier, vk::kDelete, {}},
    };
    for (const Case& c : cases) {
        seen.clear();
        QTest::keyClick(edit, c.key, c.mods);
        ASSERT_EQ(seen.size(), 1u) << c.vk;
        EXPECT_EQ(seen[0].key, c.vk);
        EXPECT_EQ(seen[0].shift, c.shift) << c.vk;
    }
}

TEST_F(FormKeys, KeySetToZeroIsTakenFromTheControl) {
    bool reachedEdit = false;
    struct Spy : QObject {
        bool* reached;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) *reached = true;
            return false;
        }
    } spy;
    spy.reached = &reachedEdit;
    edit->installEventFilter(&spy);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_FALSE(reachedEdit);
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_TRUE(reachedEdit);
}

TEST(FormAlign, ClientChildFillsBetweenTopAndBottomAndGetsHiddenHeightBack) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    TForm form;
    auto* top = new TPanel(&form);
    auto* client = new TPanel(&form);
    auto* bottom = new TPanel(&form);
    top->resize(10, 57);
    bottom->resize(10, 74);
    setAlign(*top, Align::Top);
    setAlign(*client, Align::Client);
    setAlign(*bottom, Align::Bottom);
    form.resize(522, 346);
    form.show();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 522, 57));
    EXPECT_EQ(client->geometry(), QRect(0, 57, 522, 215));
    EXPECT_EQ(bottom->geometry(), QRect(0, 272, 522, 74));

    bottom->hide();
    EXPECT_EQ(client->geometry(), QRect(0, 57, 522, 289));
    bottom->show();
    EXPECT_EQ(client->height(), 215);

    form.resize(600, 446);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 600, 57));
    EXPECT_EQ(client->geometry(), QRect(0, 57, 600, 315));
    EXPECT_EQ(bottom->geometry(), QRect(0, 372, 600, 74));
}

TEST(FormAlign, PanelHiddenBeforeTheFormIsShownLeavesTheRoomToTheClient) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    TForm form;
    auto* client = new TPanel(&form);
    auto* bottom = new TPanel(&form);
    bottom->resize(10, 74);
    setAlign(*client, Align::Client);
    setAlign(*bottom, Align::Bottom);
    bottom->hide();
    form.resize(522, 346);
    form.show();
    EXPECT_EQ(client->geometry(), QRect(0, 0, 522, 346));
    bottom->show();
    EXPECT_EQ(client->height(), 272);
}

}  // namespace
}  // namespace tavrin::platform

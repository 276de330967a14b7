// The application object's error report: exceptions leaving handlers are shown, not fatal.
#include "controls_application.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <stdexcept>

#include "platform/controls/bit_btn.h"
#include "platform/controls/form.h"
#include "platform/controls/speed_button.h"

namespace tavrin::platform {
namespace {

using testing::ReportRecorder;

class ThrowingObject : public QObject {
  public:
    int events = 0;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++events;
        throw std::runtime_error("Ugyldig dato.");
    }
};

TEST(ControlsApplication, ExceptionThatReachesTheEventLoopIsReportedAndTheLoopCarriesOn) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    ReportRecorder recorder;
    ThrowingObject object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(object.events, 2);
    EXPECT_EQ(recorder.texts(), QStringList({"Ugyldig dato.", "Ugyldig dato."}));
}

TEST(ControlsApplication, ExceptionFromAButtonHandlerIsReported) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    ReportRecorder recorder;
    QWidget parent;
    TBitBtn button(&parent);
    TSpeedButton toggle(&parent);
    toggle.setGroupIndex(1, true);
    int runs = 0;
    button.setOnClick([&] {
        ++runs;
        throw std::logic_error("Tabellen er ikke åpen.");
    });
    toggle.setOnClick([] { throw 42; });
    parent.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(toggle.down());
    ASSERT_EQ(recorder.texts().size(), 3);
    EXPECT_EQ(recorder.texts()[0], QString::fromUtf8("Tabellen er ikke åpen."));
    EXPECT_FALSE(recorder.texts()[2].isEmpty());
}

TEST(ControlsApplication, SpeedButtonDownStateSetInCodeRunsNoHandler) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    TSpeedButton toggle(nullptr);
    toggle.setGroupIndex(1, true);
    int runs = 0;
    toggle.setOnClick([&] { ++runs; });
    toggle.setDown(true);
    EXPECT_TRUE(toggle.down());
    toggle.setDown(false);
    EXPECT_EQ(runs, 0);
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.down());
    EXPECT_EQ(runs, 1);
}

TEST(ControlsApplication, ExceptionFromAFormsKeyHandlerKeepsTheKeyFromTheControl) {
    ASSERT_NE(testing::controlsApplication(), nullptr);
    ReportRecorder recorder;
    TForm form;
    form.setKeyPreview(true);
    auto* edit = new QLineEdit(&form);
    form.setOnKeyDown([](std::uint16_t& key, ShiftState) {
        if (key == 'X') throw std::runtime_error("Feil.");
    });
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(recorder.texts(), QStringList({"Feil."}));
}

}  // namespace
}  // namespace tavrin::platform

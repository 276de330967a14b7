#include "controls_application.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrin::platform::testing {
namespace {

// Owns the application the control tests create, and ends it after the last test.
class ControlsEnvironment : public ::testing::Environment {
  public:
    TApplication* application() {
        static int argc = 1;
        static char name[] = "controls_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) {
            app_ = std::make_unique<TApplication>(argc, argv);
        }
        return TApplication::instance();
    }
    // Every control test needs the application, also when ctest runs it on its own.
    void SetUp() override { application(); }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<TApplication> app_;
};

ControlsEnvironment* const environment =
    static_cast<ControlsEnvironment*>(::testing::AddGlobalTestEnvironment(new ControlsEnvironment));

}  // namespace

TApplication* controlsApplication() { return environment->application(); }

ReportRecorder::ReportRecorder() {
    controlsApplication()->setErrorReport([this](const QString& text) { texts_ << text; });
}

ReportRecorder::~ReportRecorder() { controlsApplication()->setErrorReport({}); }

}  // namespace tavrin::platform::testing

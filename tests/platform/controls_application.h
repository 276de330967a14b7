// The application object the control tests run under, created once for the whole binary, with
// the error report replaced by a recorder.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/controls/application.h"

namespace tavrin::platform::testing {

// The running TApplication, created on first use; nullptr if another kind of application runs.
TApplication* controlsApplication();

// Records what the error report would have shown, for as long as it lives.
class ReportRecorder {
  public:
    ReportRecorder();
    ~ReportRecorder();
    const QStringList& texts() const { return texts_; }

  private:
    QStringList texts_;
};

}  // namespace tavrin::platform::testing

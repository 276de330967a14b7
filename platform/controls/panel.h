// A panel: a raised frame that holds other controls and gives them its font and font colour.
#pragma once

#include <QFrame>

namespace tavrin::platform {

class TPanel : public QFrame {
  public:
    explicit TPanel(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    }
};

}  // namespace tavrin::platform

// A speed button: a flat tool button with a glyph. In a group that allows all up it is a toggle:
// a click flips its down state and then runs the click handler; setting the down state in code
// runs no handler. An exception from the handler goes to the application's error report.
#pragma once

#include <QToolButton>
#include <functional>

namespace tavrin::platform {

class TSpeedButton : public QToolButton {
  public:
    explicit TSpeedButton(QWidget* parent);

    void setFlat(bool on) { setAutoRaise(on); }
    // A group index above 0 with all up allowed makes the button a toggle.
    void setGroupIndex(int group, bool allowAllUp);
    void setGlyph(const QIcon& glyph);

    bool down() const { return isChecked(); }
    void setDown(bool down) { setChecked(down); }

    void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

  private:
    std::function<void()> onClick_;
};

}  // namespace tavrin::platform

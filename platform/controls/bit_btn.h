// A button with a caption and a glyph above it. Enter, Space or a click runs the click handler;
// an exception from the handler goes to the application's error report.
#pragma once

#include <QToolButton>
#include <functional>

namespace tavrin::platform {

class TBitBtn : public QToolButton {
  public:
    explicit TBitBtn(QWidget* parent);

    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    void setGlyph(const QIcon& glyph) { setIcon(glyph); }

    void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<void()> onClick_;
};

}  // namespace tavrin::platform

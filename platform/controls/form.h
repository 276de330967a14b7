// The form class windows are written against: a top-level widget with a caption, a colour, key
// preview (the form's key handler sees every key before the focused control), the show, close and
// key-down events, and the aligned children of its client area (top and bottom panels keep their
// heights, the client child fills what is left) laid out again whenever one is shown or hidden.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/controls/shift_state.h"

class QKeyEvent;

namespace tavrin::platform {

enum class Align { None, Top, Bottom, Client };

// Marks a child of a form as aligned; the form places it on its next layout.
void setAlign(QWidget& control, Align align);
Align alignOf(const QWidget& control);

enum class CloseAction { None, Hide, Free, Minimize };

class TForm : public QWidget {
  public:
    using ShowHandler = std::function<void()>;
    using CloseHandler = std::function<void(CloseAction& action)>;
    // key may be changed by the handler; 0 means the key is consumed.
    using KeyDownHandler = std::function<void(std::uint16_t& key, ShiftState shift)>;

    explicit TForm(QWidget* parent = nullptr);

    void setCaption(const QString& caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }
    void setColor(const QColor& color);

    void setKeyPreview(bool on) { keyPreview_ = on; }
    bool keyPreview() const { return keyPreview_; }

    void setOnShow(ShowHandler handler) { onShow_ = std::move(handler); }
    void setOnClose(CloseHandler handler) { onClose_ = std::move(handler); }
    void setOnKeyDown(KeyDownHandler handler) { onKeyDown_ = std::move(handler); }

    // Called by the application object with every key pressed anywhere in the form, before the
    // focused control gets it. False when the control must not get the key: the handler set it
    // to 0, or failed (its error then went to the error report).
    bool previewKey(QKeyEvent& event);

    // Places the aligned children in the client area.
    void realign();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool keyPreview_ = false;
    ShowHandler onShow_;
    CloseHandler onClose_;
    KeyDownHandler onKeyDown_;
};

}  // namespace tavrin::platform

#include "platform/controls/shift_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tavrin::platform {

std::uint16_t virtualKey(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return static_cast<std::uint16_t>(vk::kF1 + (key - Qt::Key_F1));
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return static_cast<std::uint16_t>(key);  // Qt numbers these as ASCII, like the codes
    }
    switch (key) {
        case Qt::Key_Backspace:
            return vk::kBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vk::kTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::kReturn;
        case Qt::Key_Escape:
            return vk::kEscape;
        case Qt::Key_Space:
            return vk::kSpace;
        case Qt::Key_PageUp:
            return vk::kPrior;
        case Qt::Key_PageDown:
            return vk::kNext;
        case Qt::Key_End:
            return vk::kEnd;
        case Qt::Key_Home:
            return vk::kHome;
        case Qt::Key_Left:
            return vk::kLeft;
        case Qt::Key_Up:
            return vk::kUp;
        case Qt::Key_Right:
            return vk::kRight;
        case Qt::Key_Down:
            return vk::kDown;
        case Qt::Key_Insert:
            return vk::kInsert;
        case Qt::Key_Delete:
            return vk::kDelete;
        default:
            return 0;
    }
}

ShiftState shiftState(const QKeyEvent& event) {
    ShiftState state;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Back-tab arrives with Shift already folded into the key; it still counts as held.
    if (mods & Qt::ShiftModifier) state |= ShiftKey::Shift;
    if (mods & Qt::AltModifier) state |= ShiftKey::Alt;
    if (mods & Qt::ControlModifier) state |= ShiftKey::Ctrl;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) state |= ShiftKey::Left;
    if (buttons & Qt::RightButton) state |= ShiftKey::Right;
    if (buttons & Qt::MiddleButton) state |= ShiftKey::Middle;
    return state;
}

}  // namespace tavrin::platform

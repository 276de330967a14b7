// The keys and modifiers an event handler of a form sees: a virtual-key code as the farm's
// older programs number keys (Esc 27, F2 113 ... F9 120), and the set of modifier keys and mouse
// buttons held when the key went down.
#pragma once

#include <QFlags>
#include <cstdint>

class QKeyEvent;

namespace tavrin::platform {

enum class ShiftKey {
    Shift = 0x01,
    Alt = 0x02,
    Ctrl = 0x04,
    Left = 0x08,
    Right = 0x10,
    Middle = 0x20,
    Double = 0x40,
};
Q_DECLARE_FLAGS(ShiftState, ShiftKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShiftState)

namespace vk {
inline constexpr std::uint16_t kBack = 8, kTab = 9, kReturn = 13, kEscape = 27, kSpace = 32;
inline constexpr std::uint16_t kPrior = 33, kNext = 34, kEnd = 35, kHome = 36;
inline constexpr std::uint16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
inline constexpr std::uint16_t kInsert = 45, kDelete = 46;
inline constexpr std::uint16_t kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF9 = 120;
}  // namespace vk

// The virtual-key code of a key event; 0 for a key that has none.
std::uint16_t virtualKey(const QKeyEvent& event);

// Shift, Ctrl and Alt from the event, the mouse buttons from the application's state.
ShiftState shiftState(const QKeyEvent& event);

}  // namespace tavrin::platform

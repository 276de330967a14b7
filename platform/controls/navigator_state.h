// Which navigator buttons are enabled in which state of the dataset: the one rule the navigator
// and its tests share, kept apart from the widgets.
#pragma once

#include <QString>
#include <array>

namespace tavrin::platform {

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
inline constexpr int kNavigateButtonCount = 10;

struct NavigatorState {
    bool active = false;   // the table is open
    bool editing = false;  // a row is being edited or inserted
    bool bof = false;      // standing on the first row (or the table is empty)
    bool eof = false;      // standing on the last row (or the table is empty)
    bool empty = false;    // the table has no rows
};

std::array<bool, kNavigateButtonCount> enabledButtons(const NavigatorState& state);

// The hint of a button, in the words the farm staff know.
QString navigatorHint(NavigateButton which);

}  // namespace tavrin::platform

#include "platform/controls/navigator_state.h"

namespace tavrin::platform {

std::array<bool, kNavigateButtonCount> enabledButtons(const NavigatorState& s) {
    std::array<bool, kNavigateButtonCount> on{};
    if (!s.active) return on;
    auto set = [&on](NavigateButton b, bool value) { on[static_cast<int>(b)] = value; };
    set(NavigateButton::First, !s.bof);
    set(NavigateButton::Prior, !s.bof);
    set(NavigateButton::Next, !s.eof);
    set(NavigateButton::Last, !s.eof);
    set(NavigateButton::Insert, true);
    set(NavigateButton::Delete, !s.empty);
    set(NavigateButton::Edit, !s.editing && !s.empty);
    set(NavigateButton::Post, s.editing);
    set(NavigateButton::Cancel, s.editing);
    set(NavigateButton::Refresh, true);
    return on;
}

QString navigatorHint(NavigateButton which) {
    switch (which) {
        case NavigateButton::First:
            return QStringLiteral("Første post");
        case NavigateButton::Prior:
            return QStringLiteral("Forrige post");
        case NavigateButton::Next:
            return QStringLiteral("Neste post");
        case NavigateButton::Last:
            return QStringLiteral("Siste post");
        case NavigateButton::Insert:
            return QStringLiteral("Sett inn post");
        case NavigateButton::Delete:
            return QStringLiteral("Slett post");
        case NavigateButton::Edit:
            return QStringLiteral("Rediger post");
        case NavigateButton::Post:
            return QStringLiteral("Lagre post");
        case NavigateButton::Cancel:
            return QStringLiteral("Avbryt endringer");
        case NavigateButton::Refresh:
            return QStringLiteral("Oppdater");
    }
    return {};
}

}  // namespace tavrin::platform

#include "platform/controls/speed_button.h"

#include "platform/controls/application.h"

namespace tavrin::platform {

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, [this] {
        if (onClick_) runHandler(onClick_);
    });
}

void TSpeedButton::setGroupIndex(int group, bool allowAllUp) {
    setCheckable(group > 0 && allowAllUp);
}

void TSpeedButton::setGlyph(const QIcon& glyph) { setIcon(glyph); }

}  // namespace tavrin::platform

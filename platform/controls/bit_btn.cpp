#include "platform/controls/bit_btn.h"

#include <QKeyEvent>

#include "platform/controls/application.h"

namespace tavrin::platform {

TBitBtn::TBitBtn(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(16, 16));
    connect(this, &QToolButton::clicked, this, [this] {
        if (onClick_) runHandler(onClick_);
    });
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QToolButton::keyPressEvent(event);
}

}  // namespace tavrin::platform

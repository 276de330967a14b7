#include "platform/controls/appearance.h"

#include <QPalette>
#include <QWidget>

namespace tavrin::platform {

QFont makeFont(const QString& family, int pixelHeight, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void setFontColor(QWidget& control, const QColor& color) {
    QPalette p = control.palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    }
    control.setPalette(p);
}

QColor fontColor(const QWidget& control) {
    return control.palette().color(QPalette::Active, QPalette::WindowText);
}

void setBackground(QWidget& control, const QColor& color) {
    QPalette p = control.palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        p.setColor(role, color);
    }
    control.setPalette(p);
    control.setAutoFillBackground(true);
}

}  // namespace tavrin::platform

// A picture control: shows its picture at the top left of its box, unscaled.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace tavrin::platform {

class TImage : public QLabel {
  public:
    explicit TImage(QWidget* parent) : QLabel(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void setPicture(const QPixmap& picture) { setPixmap(picture); }
    QPixmap picture() const { return pixmap(); }
};

}  // namespace tavrin::platform

// A label: a caption on its parent, drawn in the parent's font unless given its own, optionally
// centred vertically in its box.
#pragma once

#include <QLabel>

namespace tavrin::platform {

class TLabel : public QLabel {
  public:
    explicit TLabel(QWidget* parent) : QLabel(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    void setVerticallyCentred(bool on) {
        setAlignment(Qt::AlignLeft | (on ? Qt::AlignVCenter : Qt::AlignTop));
    }
};

}  // namespace tavrin::platform

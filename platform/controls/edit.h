// An edit box: one line of text. A box that is no tab stop is passed over by Tab but can still
// be clicked and typed into.
#pragma once

#include <QLineEdit>

namespace tavrin::platform {

class TEdit : public QLineEdit {
  public:
    explicit TEdit(QWidget* parent) : QLineEdit(parent) {}

    void setTabStop(bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }
    bool tabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
};

}  // namespace tavrin::platform

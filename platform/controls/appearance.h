// Fonts and colours the way the window's stored layout gives them: a font by family, pixel height
// and weight, a font colour, and a control's own background colour. The standard colours of the
// sixteen-colour palette the layout names are here too.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace tavrin::platform {

namespace colors {
inline const QColor kMaroon{0x80, 0x00, 0x00};
inline const QColor kGray{0x80, 0x80, 0x80};
inline const QColor kOlive{0x80, 0x80, 0x00};
inline const QColor kYellow{0xFF, 0xFF, 0x00};
}  // namespace colors

QFont makeFont(const QString& family, int pixelHeight, bool bold = false);

// The colour of the control's text (and of its children's, which inherit it).
void setFontColor(QWidget& control, const QColor& color);
QColor fontColor(const QWidget& control);

// The control's background: the face of a panel or a button, the inside of an edit box.
void setBackground(QWidget& control, const QColor& color);

}  // namespace tavrin::platform

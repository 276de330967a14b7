// Button glyphs: a picture strip of one or more equal images side by side (the first for the
// normal state, the second, when present, for the disabled state). The colour of the bottom-left
// pixel is the transparent colour.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace tavrin::platform {

// The image at index of a strip of count images, with the transparent colour cleared.
QImage glyphImage(const QImage& strip, int count, int index);

// An icon of the strip's images; without a disabled image Qt greys the normal one.
QIcon glyphIcon(const QImage& strip, int count);
QIcon glyphIcon(const QString& path, int count);

}  // namespace tavrin::platform

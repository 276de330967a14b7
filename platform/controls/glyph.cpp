#include "platform/controls/glyph.h"

#include <QPixmap>

namespace tavrin::platform {

QImage glyphImage(const QImage& strip, int count, int index) {
    if (strip.isNull() || count < 1 || index < 0 || index >= count) return {};
    const int width = strip.width() / count;
    const QRgb transparent = strip.pixel(0, strip.height() - 1);
    QImage image =
        strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

QIcon glyphIcon(const QImage& strip, int count) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(glyphImage(strip, count, 0)), QIcon::Normal);
    if (count >= 2) {
        icon.addPixmap(QPixmap::fromImage(glyphImage(strip, count, 1)), QIcon::Disabled);
    }
    return icon;
}

QIcon glyphIcon(const QString& path, int count) { return glyphIcon(QImage(path), count); }

}  // namespace tavrin::platform

// Writes the program icon, kept as XPM text beside the program, as the PNG file the desktop's
// icon theme wants: icon_png IN.xpm OUT.png. Run at build time on the build machine.
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "bruk: icon_png IN.xpm OUT.png\n");
        return 1;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "XPM");
    if (icon.isNull() || !icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "icon_png: kunne ikke gjøre %s om til %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}

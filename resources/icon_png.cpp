// Writes the program icon, kept as XPM text beside the program, as the PNG files of the desktop's
// icon theme: icon_png IN.xpm OUTDIR SIZE... makes OUTDIR/<SIZE>x<SIZE>/apps/tavrin.png for each
// size. Whole multiples of the drawing are scaled pixel for pixel, so that they stay sharp; other
// sizes are smoothed. Run at build time on the build machine.
#include <QDir>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "bruk: icon_png INN.xpm MAPPE STØRRELSE...\n");
        return 1;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "XPM");
    if (icon.isNull()) {
        std::fprintf(stderr, "icon_png: kunne ikke lese %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const bool whole = size >= icon.width() && size % icon.width() == 0;
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio,
                        whole ? Qt::FastTransformation : Qt::SmoothTransformation);
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (size < 1 || !QDir().mkpath(folder) ||
            !scaled.save(folder + QStringLiteral("/tavrin.png"), "PNG")) {
            std::fprintf(stderr, "icon_png: kunne ikke skrive ikonet i %d x %d\n", size, size);
            return 1;
        }
    }
    return 0;
}

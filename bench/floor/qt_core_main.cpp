// tavrin_qt_core: the floor of tavrin-tool's start, a program linked only to Qt Core that prints
// a line made with it, as `tavrin-tool --version` prints its version.
#include <QString>
#include <cstdio>

int main() {
    const QString line = QStringLiteral("tavrin-tool %1\n").arg(QStringLiteral("0"));
    std::fputs(line.toUtf8().constData(), stdout);
    return 0;
}

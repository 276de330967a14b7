#include "tools/drawing.h"

#include <QLibrary>
#include <string>
#include <vector>

#include "engine/error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavrin::tools {

namespace {

// The folder of this program's file, from the system (the tool has no Qt application object).
QString programFolder() {
#ifdef _WIN32
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) return QString::fromWCharArray(path.data(), static_cast<int>(n)).section(u'\\', 0, -2);
        path.resize(path.size() * 2);
    }
#else
    std::vector<char> path(4096);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(n)).section(u'/', 0, -2);
#endif
}

const Drawing& load() {
    const QString folder = programFolder();
    const QString name = QStringLiteral(TAVRIN_DRAWING_FILE);
    QString why;
    for (const QString& place : {folder + u'/' + name,
                                 folder + QStringLiteral("/../" TAVRIN_DRAWING_INSTALLED "/") + name}) {
        QLibrary library(place);
        if (!library.load()) {
            if (why.isEmpty()) why = library.errorString();
            continue;
        }
        using Entry = const Drawing* (*)();
        if (auto entry = reinterpret_cast<Entry>(library.resolve(kDrawingEntry))) return *entry();
        why = library.errorString();
    }
    throw engine::EngineError(engine::ErrorKind::Io, "",
                              "Finner ikke tegnebiblioteket " + name.toStdString() +
                                  " ved siden av tavrin-tool (" + why.toStdString() + ").");
}

}  // namespace

const Drawing& drawing() {
    static const Drawing& loaded = load();
    return loaded;
}

}  // namespace tavrin::tools
